#pragma once
// Version and assembly descriptions: the five description layers of the
// namespace "Платформа.Версионность" read as entities, the assembly tree
// that gathers an assembly's versions with those of its subordinate
// assemblies, and the factory "System.PacketClassificationChanges" of the
// descriptions of batch changes of classifications.
//
// Assembly codes are type × 1000 + number; the lists are keyed by codes
// (not by "ИД"), each by its own columns.

#include <string>

#include "lib/foundation/EntityLists.h"
#include "platform/core/LayerBackedFactory.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/VersionsTree.h"

namespace vt {

inline constexpr const char* kAssemblyTypesAlias = "Платформа.Версионность.ОписаниеТиповСборок";
inline constexpr const char* kAssembliesAlias = "Платформа.Версионность.ОписаниеСборок";
inline constexpr const char* kVersionsAlias = "Платформа.Версионность.ОписаниеВерсий";
inline constexpr const char* kVersionsInAssembliesAlias = "Платформа.Версионность.ОписаниеВерсийВСборках";
inline constexpr const char* kSubordinateAssembliesAlias = "Платформа.Версионность.ОписаниеПодчиненныхСборок";
inline constexpr const char* kClassificationChangesAlias = "Платформа.Версионность.Формирование.ОписаниеПереходов";
inline constexpr const char* kClassificationChangesFactoryName = "System.PacketClassificationChanges";
inline constexpr const char* kClassificationChangesCaption = "ПакетнаяЗаменаКлассификации";

struct IAssemblyDef;
struct IVersionDef;

struct IAssemblyTypeDef : virtual IEntity {
  virtual int Get_Code() = 0;
  virtual void Set_Code(int v) = 0;
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
};

struct IAssemblyDef : virtual IEntity {
  virtual int Get_Code() = 0;
  virtual Ptr<IAssemblyTypeDef> Get_AssemblyType() = 0;
  virtual void Set_AssemblyType(const Ptr<IAssemblyTypeDef>& v) = 0;
  virtual int Get_Number() = 0;
  virtual void Set_Number(int v) = 0;
  virtual std::string Get_Note() = 0;
  virtual void Set_Note(const std::string& v) = 0;
  // The assembly tree (its versions, then its subordinate links); kept and
  // built again when either list changed.
  virtual Ptr<IList> Get_Versions() = 0;
  virtual Ptr<IList> Get_SelfVersions() = 0;
  virtual Ptr<IList> Get_Childs() = 0;
  virtual std::string Get_Context() = 0;
  virtual void Set_Context(const std::string& v) = 0;
};

struct IVersionDef : virtual IEntity {
  virtual std::string Get_ObjName() = 0;
  virtual void Set_ObjName(const std::string& v) = 0;
  virtual int Get_Number() = 0;
  virtual void Set_Number(int v) = 0;
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  // True exactly when "ТекущаяВерсия" holds 1.
  virtual bool Get_IsCurrentVersion() = 0;
  virtual void Set_IsCurrentVersion(bool v) = 0;
  virtual Ptr<IAssemblyDef> Get_SourceAssembly() = 0;
  virtual void Set_SourceAssembly(const Ptr<IAssemblyDef>& v) = 0;
  virtual Variant Get_Context() = 0;
  virtual void Set_Context(const Variant& v) = 0;
};

struct IVersionInAssemblyDef : virtual IEntity {
  virtual Ptr<IAssemblyDef> Get_Assembly() = 0;
  virtual void Set_Assembly(const Ptr<IAssemblyDef>& v) = 0;
  virtual Ptr<IVersionDef> Get_Version() = 0;
  virtual void Set_Version(const Ptr<IVersionDef>& v) = 0;
};

struct IAssemblyTreeDef : virtual IEntity {
  virtual Ptr<IAssemblyDef> Get_Parent() = 0;
  virtual void Set_Parent(const Ptr<IAssemblyDef>& v) = 0;
  virtual Ptr<IAssemblyDef> Get_Child() = 0;
  virtual void Set_Child(const Ptr<IAssemblyDef>& v) = 0;
};

// The versions of one assembly: its own version-in-assembly records, then
// its subordinate-assembly links. Its iterator walks the subordinate
// assemblies' versions in place of the links (each assembly once).
class TVersionsInAssemblyTree : public TArrayList, public virtual IVersionsTreeNode {
 public:
  TVersionsInAssemblyTree(Ptr<ILayersEntityManager> manager, int assemblyCode);
  Ptr<IIterator> Iterator() override;
  // The items as stored (links not walked).
  Ptr<IIterator> PlainIterator() { return TArrayList::Iterator(); }
  std::string GetNodeKey() override { return std::to_string(code_); }
  Ptr<IList> GetNodeItems() override { return Ptr<IList>(this); }

 private:
  int code_;
};

// "System.PacketClassificationChanges": GetChild(name) hands out the
// record of "Платформа.Версионность.Формирование.ОписаниеПереходов" named so.
class TPacketClassificationChangeFactory : public TDynamicObjectFactory, public virtual ILayerBackedFactory {
 public:
  // Raises "Описание пакетной смены классификаторов под названием <name>
  // отсутствует" for an unknown name.
  Ptr<IInterface> GetChild(const std::string& name) override;
  std::vector<std::string> GetSupportedClassNames() override;
  std::string GetComponentClassName() override { return kClassificationChangesAlias; }
  std::string GetComponentNameAttribute() override { return "Имя"; }
};

// Registers the five lists and the factory.
void InitModule_uVersionsDef();

}  // namespace vt
