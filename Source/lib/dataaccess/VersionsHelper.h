#pragma once
// Data versions and version assemblies as the rest of the system asks about
// them. The versions helper reads the five description layers of the
// namespace "Платформа.Версионность" through the named entity manager
// "LayersEntityManager" (so it always sees that manager's cached records):
// the current version of a layer, the version of a layer in an assembly,
// look-ups, parent and child assemblies; and it writes new versions and
// assemblies by copying. The default select strategy picks one version out
// of several. The version locker, the process-wide named object
// "VersionLocker", tells whether a version of a layer is locked and records
// locks in "Платформа.Блокировки.БлокировкиВерсий".
//
// A copy (CopyVersionWithNewNum, CopyAssemblyWithNewNum,
// ReplaceVersionInAssembly) runs in one update bracket of the layers
// manager's query manager that the commits of the version layers join: it
// is written whole or not at all. When it fails, the version lists of the
// entity manager are read again, so that they show what the database holds.

#include <string>

#include "lib/foundation/VersionsDef.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayerJoins.h"  // ECurrentVersionNotFound
#include "platform/core/Exceptions.h"

namespace vt {

inline constexpr const char* kVersionLocksAlias = "Платформа.Блокировки.БлокировкиВерсий";
inline constexpr const char* kVersionLockerName = "VersionLocker";

class TField;
class TStaticSet;

// Writes a value into a field of a layer's dataset also when the field is
// shown read-only: the system writing a layer's own stored data.
void WriteLayerField(TField& field, const Variant& value);
// Appends a record to a layer's dataset with a new identifier of the shared
// generator in "ID" (when the dataset has the field and it is empty).
void AppendLayerRecord(TStaticSet& data);

// Errors of the helper (their text is the message alone).
VT_DECLARE_EXCEPTION(EDoubleCurrentVersion, Exception)
VT_DECLARE_EXCEPTION(EDoubleVersionInAssembly, Exception)

// Options of CopyAssemblyWithNewNum.
inline constexpr int kCopyAssemblyChildren = 1;
inline constexpr int kCopyAssemblyVersions = 2;

struct ISelectVersionStrategy : virtual IInterface {
  // One version (IVersionDef items) of the list.
  virtual int SelectVersion(IList* versions) = 0;
};

// The version marked current; with none, the greatest number; two current
// ones raise EDoubleCurrentVersion naming the second one's layer.
class TDefaultSelectVersionStrategy : public TBaseObject, public virtual ISelectVersionStrategy {
 public:
  // The current version of the list (nil when none); raises for two.
  virtual Ptr<IVersionDef> FindCurrentVersion(IList* versions);
  int SelectVersion(IList* versions) override;
};

struct IVersionsHelper : virtual IInterface {
  virtual int GetVersionForAssembly(const std::string& layerAlias, int assemblyCode) = 0;
  virtual void GetVersionsList(const std::string& layerAlias, Ptr<IList>& list) = 0;
  virtual int GetCurrentVersion(const std::string& layerAlias) = 0;
  virtual void GetVersionDef(const std::string& layerAlias, int number, Ptr<IVersionDef>& def) = 0;
  virtual void FindVersionsByChildVersion(const std::string& layerAlias, const std::string& childLayerAlias,
                                          int childVersion, Ptr<IList>& list) = 0;
  virtual void GetAssemblyDef(int code, Ptr<IAssemblyDef>& def) = 0;
  virtual void CopyVersionWithNewNum(const std::string& layerAlias, int number, const std::string& name,
                                     Ptr<IVersionDef>& def) = 0;
  virtual void CopyAssemblyWithNewNum(int code, const std::string& note, int options, Ptr<IAssemblyDef>& def) = 0;
  virtual void ReplaceVersionInAssembly(int assemblyCode, const std::string& layerAlias, int newVersion,
                                        Ptr<IVersionDef>& def) = 0;
  virtual void GetAllAssemblies(Ptr<IList>& list) = 0;
  virtual bool IsLayerInAssembly(int assemblyCode, const std::string& layerAlias, int version) = 0;
  virtual void FindAssemblyByChild(int childCode, const std::string& contextNames, int assemblyType, bool recursive,
                                   Ptr<IList>& list) = 0;
  virtual void FindAssemblyByParent(int parentCode, int assemblyType, bool recursive, Ptr<IAssemblyDef>& def) = 0;
};

class TVersionsHelper : public TBaseObject, public virtual IVersionsHelper {
 public:
  // Takes "LayersEntityManager" from the object factory (nil: every
  // look-up finds nothing, every copy raises).
  TVersionsHelper();
  explicit TVersionsHelper(Ptr<ILayersEntityManager> manager);

  int GetVersionForAssembly(const std::string& layerAlias, int assemblyCode) override;
  void GetVersionsList(const std::string& layerAlias, Ptr<IList>& list) override;
  int GetCurrentVersion(const std::string& layerAlias) override;
  void GetVersionDef(const std::string& layerAlias, int number, Ptr<IVersionDef>& def) override;
  void FindVersionsByChildVersion(const std::string& layerAlias, const std::string& childLayerAlias, int childVersion,
                                  Ptr<IList>& list) override;
  void GetAssemblyDef(int code, Ptr<IAssemblyDef>& def) override;
  void CopyVersionWithNewNum(const std::string& layerAlias, int number, const std::string& name,
                             Ptr<IVersionDef>& def) override;
  void CopyAssemblyWithNewNum(int code, const std::string& note, int options, Ptr<IAssemblyDef>& def) override;
  void ReplaceVersionInAssembly(int assemblyCode, const std::string& layerAlias, int newVersion,
                                Ptr<IVersionDef>& def) override;
  void GetAllAssemblies(Ptr<IList>& list) override;
  bool IsLayerInAssembly(int assemblyCode, const std::string& layerAlias, int version) override;
  void FindAssemblyByChild(int childCode, const std::string& contextNames, int assemblyType, bool recursive,
                           Ptr<IList>& list) override;
  void FindAssemblyByParent(int parentCode, int assemblyType, bool recursive, Ptr<IAssemblyDef>& def) override;

  // A copy of the version: number -1 takes the next free number, an empty
  // name the copied version's, a nil source assembly the copied version's
  // own. Commits the versions layer (inside the bracket of the caller).
  Ptr<IVersionDef> CopyVersion(const Ptr<IVersionDef>& version, const std::string& name,
                               const Ptr<IAssemblyDef>& sourceAssembly, int number);

 private:
  Ptr<ILayerEntityListEx> list(const char* alias);
  template <class F>
  void inBracket(F&& work);
  Ptr<IAssemblyDef> copyAssembly(const Ptr<IAssemblyDef>& source, std::string note, int options);
  Ptr<ILayersEntityManager> manager_;
};

struct IVersionLocker : virtual IInterface {
  virtual bool GetLockByAliasNVersion(const std::string& alias, int version) = 0;
  virtual void GetLockedVersionsByAlias(const std::string& alias, std::string& versions) = 0;
  virtual void SetLockByAliasNVersion(const std::string& alias, int version, bool lock) = 0;
};

// Locks of versions. Its two layers (the locks and the versions in
// assemblies) are made through the layers manager on first use and kept
// open; Refresh reads them again. Aliases are compared as values, ignoring
// case; nothing from outside is put into a filter text.
class TVersionLocker : public TBaseObject, public virtual IVersionLocker, public virtual IRefreshable {
 public:
  // True when the version belongs to an assembly that is locked as a whole
  // (a lock row without alias) or for this alias.
  bool GetLockByAliasNVersion(const std::string& alias, int version) override;
  // The locked versions of the alias's own lock rows, "3,5".
  void GetLockedVersionsByAlias(const std::string& alias, std::string& versions) override;
  // Sets or inserts the alias's own lock row of the version (without an
  // assembly code: GetLockByAliasNVersion never reads such a row) and
  // commits at once.
  void SetLockByAliasNVersion(const std::string& alias, int version, bool lock) override;
  void Refresh() override;

 protected:
  void DoFinalize() override;

 private:
  ILayer& locks();
  ILayer& versionsInAssemblies();
  Ptr<ILayer> locks_, inAssemblies_;
};

// The process-wide locker (nil before registration).
Ptr<IVersionLocker> GetVersionLocker();

}  // namespace vt
