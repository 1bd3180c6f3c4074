#pragma once
// The base of the script modules: the host's module interface turned into a
// few virtual operations, declarations made from tables, and the check for
// a member called on a missing object, which replays the module's
// declaration to name the type and the member in its message.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/script/DravoModules.h"

namespace vt {

// One declared member: a method (MapIdent2 with its parameters) or a
// property (MapIdent).
struct TDravoMemberRow {
  int Id;
  const char* Name;
  int ResultType;
  int ArgCounts;  // required * 256 + total (methods)
  std::vector<std::pair<const char*, int>> Params;
  int Assignable = dravoReadOnly;
  bool Property = false;
};
struct TDravoTypeRow {
  const char* Name;  // "" for the global functions
  int Code;
  int Parent;
  std::vector<TDravoMemberRow> Members;
};
// Declares the types in order (MapType, then each member with its
// parameters).
void DeclareDravoTypes(IDravoRegistrar& registrar, const std::vector<TDravoTypeRow>& types);

class TBaseImpl : public TBaseObject, public virtual IDravoModule {
 public:
  std::uint16_t ModuleID() override { return GetModuleID(); }
  void MapConstant(IDravoRegistrar* registrar) override;
  void MapIdentifiers(IDravoRegistrar* registrar) override;
  bool GetResult(IDravoCallContext& context, int id, int typeCode, int argCount) override {
    return InvokeMethod(context, id, typeCode, argCount);
  }
  bool SetResult(IDravoCallContext& context, int id, int typeCode, int argCount) override {
    return setProperty(context, id, typeCode, argCount);
  }
  void OnInitProcess() override {}
  void OnDoneProcess() override {}
  void SetExecutor(IInterface*) override {}

  // Raises "Драво: попытка вызвать метод у несуществующего объекта [T.M]"
  // when the context has no object.
  void CheckObjectExist(IDravoCallContext& context, int id, int typeCode);

 protected:
  virtual std::uint16_t GetModuleID() = 0;
  virtual void RegConstant(IDravoRegistrar&) {}
  virtual void RegIdentifiers(IDravoRegistrar&) {}
  virtual bool InvokeMethod(IDravoCallContext&, int, int, int) { return false; }
  virtual bool setProperty(IDravoCallContext&, int, int, int) { return false; }
};

// The registrar that replays a declaration to find the names of a type
// code and a member id.
class TSearchTypeInfoForImpl : public TBaseObject, public virtual IDravoRegistrar {
 public:
  explicit TSearchTypeInfoForImpl(Ptr<IDravoModule> module) : module_(std::move(module)) {}
  // Both names found.
  bool FindMethodInfo(int typeCode, int id);
  const std::string& GetLastTypeName() const { return typeName_; }
  const std::string& GetLastMethodName() const { return methodName_; }

  void AddParam(const std::string&, int) override {}
  void AddConst(const std::string&, const Variant&, int) override {}
  void MapType(const std::string& name, int typeCode, int parentCode, int reserved) override;
  void MapIdent(const std::string& name, int id, int typeCode, int assignable) override;
  void MapIdent2(const std::string& name, int id, int resultType, int assignable, int argCounts) override;
  void MapIdent(const std::string& name, int id, int typeCode, int assignable, int extra) override;
  int TypeIndex(const std::string&) override { return 0; }
  void EditType(int, int) override {}
  void AddComment(const std::string&) override {}

 private:
  void member(const std::string& name, int id);
  Ptr<IDravoModule> module_;
  std::string typeName_, methodName_;
  int wantedType_ = 0, wantedId_ = 0;
  bool inWanted_ = false;
};

}  // namespace vt
