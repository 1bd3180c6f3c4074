#pragma once
// The report dereference object of the layers ("TTabuloDereferences"): the
// report engine's IDereference over layer codes
//   Слои[ALIAS].FIELD                 the record whose role-1 fields equal the value
//   Слои[ALIAS@K1,K2].FIELD[p=v,...]  the record whose K1,K2 equal the value's
//                                     comma-separated parts, in the layer
//                                     opened with the context values p=v
// Every other code goes to the engine's own dereference object, which the
// object wraps. The layers manager makes it through the object factory
// (GetMapper); RegisterReportDereferences installs the factory.

#include <map>
#include <memory>
#include <string>

#include "platform/automation/ReportEngine.h"
#include "platform/host/Variables.h"

namespace vt {

struct ILayersEntityManager;
struct ILayerEntityList;
struct ILayer;
class TField;

// A parsed layer code; Valid when the alias and the field name are not empty.
struct TReportCode {
  std::string alias;
  std::string keys;  // as written: comma-separated
  std::string field;
  std::string params;  // comma text of name=value
  bool Valid() const { return !alias.empty() && !field.empty(); }
};
// Parses a code beginning "Слои["; a code of another form gives an invalid one.
TReportCode ParseReportCode(const std::string& code);

class TTabuloDereferences : public TBaseObject, public TDispatchImpl, public virtual IDereference {
 public:
  // Raises "Немогу загрузить библиотеку типов: <GUID>" when the report
  // engine's library is not registered.
  TTabuloDereferences(Ptr<IInterface> inner, Ptr<IVariables> context);
  ~TTabuloDereferences() override;

  AutoVariant Get_Code() override;
  void Set_Code(const AutoVariant& value) override;
  AutoVariant Dereference(const AutoVariant& value) override;
  void SetCode(const AutoVariant& value, bool& success) override;
  Ptr<IDereference> NewInstance() override;
  void Reset() override;
  bool GetValueType(const AutoVariant& value, AutoVariant& valueType) override;
  AutoVariant GetAttr(const AutoVariant& value, const AutoVariant& attribute) override;
  AutoVariant ParamDeref(const AutoVariant& value, const AutoVariant& param) override;
  AutoVariant Dereference2(const AutoVariant& value, const AutoVariant& param) override;

  // The number of cached codes (for tests and listings).
  int CachedCodes() const { return static_cast<int>(cache_.size()); }
  // The layer of the current code; nil when there is no current code.
  ILayer* CurrentLayer() const;

 private:
  struct TCodeInfo;
  struct TLessNoCase {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  std::unique_ptr<TCodeInfo> BuildCodeInfo(const std::string& code, IVariables* ctx);
  void ApplyParams(TCodeInfo& info, IVariables& ctx2);

  std::map<std::string, std::unique_ptr<TCodeInfo>, TLessNoCase> cache_;
  TCodeInfo* current_ = nullptr;
  Ptr<IDereference> inner_;
  Ptr<IVariables> context_;
  Ptr<ILayersEntityManager> entities_;
};

// Registers the object factory's class kReportDereferencesClass (again
// after the factory was emptied).
void RegisterReportDereferences();

}  // namespace vt
