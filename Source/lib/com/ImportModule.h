#pragma once
// The script module "Import" (module 20011): the import schemes of the data
// exchange for reading (schemes, parities in schemes, parities, document
// parities and their areas, field mappings), and the denormalized entity
// that joins the current records of several layers under detail names and
// reads and writes their attributes by dotted paths.

#include <map>
#include <string>
#include <vector>

#include "lib/com/ScriptModuleBase.h"
#include "lib/foundation/EntityItf.h"
#include "lib/foundation/LayerItf.h"
#include "platform/automation/Guid.h"

namespace vt {

inline constexpr int kImportModule = 20011;
inline constexpr TGuid kClsidImport = TGuid::Parse("{E16929FF-683F-4643-835C-07E359F138BF}");

enum TImportType : int {
  imDenormalizedEntity = 1210,
  imHelper = 1211,
  imScheme = 1212,
  imParityInScheme = 1213,
  imParity = 1214,
  imDocsParity = 1215,
  imDocAreaParity = 1216,
  imFieldsMapping = 1217,
};

struct IDenormalizedEntity : virtual IEntity {
  // The current record of the layer's entity list, kept under the name (a
  // later record under the same name replaces it).
  virtual void Append(const std::string& name, const Ptr<ILayer>& layer) = 0;
};

// Paths: "ENTRY.ATTRIBUTE", split at the last "."; a path without "." is an
// attribute of the entry kept under the empty name; a path whose last "."
// is its first or last character, or whose entry is missing, does not
// resolve (reads, writes and null checks raise "Не удалось получить
// значение атрибута PATH").
class TDenormalizedEntity : public TBaseObject, public virtual IDenormalizedEntity {
 public:
  Variant Get_AttributeValue(const std::string& path) override;
  void Set_AttributeValue(const std::string& path, const Variant& value) override;
  Ptr<IInterface> Get_Metadata() override;
  bool IsNull(const std::string& path) override;
  // Whether the path resolves; the attribute itself is not checked.
  bool HasAttribute(const std::string& path) override;
  // No record buffer of its own.
  TRecordBuffer GetRecordBuffer() override { return -1; }
  void Append(const std::string& name, const Ptr<ILayer>& layer) override;
  // The same with the record given.
  void AppendEntity(const std::string& name, const Ptr<IEntity>& entity);

 private:
  bool resolve(const std::string& path, Ptr<IEntity>& entity, std::string& attribute);
  Ptr<IEntity> need(const std::string& path, const char* method, std::string& attribute);
  std::map<std::string, Ptr<IEntity>> entries_;
};

struct IImportHelper : virtual IInterface {
  virtual Ptr<IDenormalizedEntity> CreateDenormalizedEntity() = 0;
  virtual Ptr<IList> GetImportSchemes() = 0;
  // Nil when no scheme has the name.
  virtual Ptr<IInterface> GetImportSchemeByName(const std::string& name) = 0;
  virtual Ptr<IList> GetDocsParities() = 0;
  virtual Ptr<IInterface> GetDocsParityByName(const std::string& name) = 0;
};

class TImportHelper : public TBaseObject, public virtual IImportHelper {
 public:
  Ptr<IDenormalizedEntity> CreateDenormalizedEntity() override;
  Ptr<IList> GetImportSchemes() override;
  Ptr<IInterface> GetImportSchemeByName(const std::string& name) override;
  Ptr<IList> GetDocsParities() override;
  Ptr<IInterface> GetDocsParityByName(const std::string& name) override;
};

const std::vector<TDravoTypeRow>& ImportDeclaration();

class TImportImpl : public TBaseImpl, public virtual IDravoObjectTypes {
 public:
  int DravoTypeOf(IInterface* object) override;

 protected:
  std::uint16_t GetModuleID() override { return kImportModule; }
  void RegIdentifiers(IDravoRegistrar& registrar) override;
  bool InvokeMethod(IDravoCallContext& context, int id, int typeCode, int argCount) override;

 private:
  bool parity(IDravoCallContext& c, int id);
};

// Registers "Vozadi.Import" and the module class for the script executors.
void RegisterImportModule();

}  // namespace vt
