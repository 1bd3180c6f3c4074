#pragma once
// The parameter panel model: TParamsConstraint, the ordered parameters of a
// panel built from a parameter assembly, and TParamBase, one parameter (a
// named, typed value with an operator, caption, edit style and switches).
// Every change of a parameter fires a named event; the panel's view and the
// controllers its records connect react to them. Also the in-memory records,
// TParamStyle (style names to editor settings) and the factory
// "System.ParamsConstraint".

#include <cstdint>
#include <string>

#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ParamBaseDefImpl.h"
#include "lib/foundation/ParamBaseItf.h"
#include "platform/core/ObjectFactory.h"
#include "platform/itf/Controller.h"
#include "platform/itf/EventedObject.h"

namespace vt {

inline constexpr const char* kParamsAssemblyDefAlias = "Платформа.ПанельПараметров.СборкаПараметров";
inline constexpr const char* kParamBaseDefAlias = "Платформа.ПанельПараметров.ПараметрыОграничений";
inline constexpr const char* kParamBaseStyleDefAlias = "Платформа.ПанельПараметров.СтилиПараметров";

class TParamsConstraint;

class TParamBase : public TEventedObject, public virtual IParamBase, public virtual IParamPropertyLink {
 public:
  // Copies the record's values (not its operator) and connects the record's
  // controllers with the parameter as source and target.
  TParamBase(const Ptr<IParamBaseDef>& record, IParamsConstraint* owner);
  ~TParamBase() override;

  Ptr<IParamsConstraint> Get_Owner() override;
  std::string Get_Caption() override { return caption_; }
  void Set_Caption(const std::string& v) override;
  std::string Get_Name() override { return name_; }
  void Set_Name(const std::string& v) override { name_ = v; }
  Variant Get_Value() override;
  void Set_Value(const Variant& v) override;
  int Get_ValueType() override { return valueType_; }
  void Set_ValueType(int v) override { valueType_ = v; }
  int Get_Level() override { return level_; }
  void Set_Level(int v) override { level_ = v; }
  std::string Get_Mask() override { return mask_; }
  void Set_Mask(const std::string& v) override { mask_ = v; }
  bool Get_Edit() override { return edit_; }
  int Get_Position() override { return position_; }
  void Set_Position(int v) override;
  bool Get_Enabled() override { return enabled_; }
  void Set_Enabled(bool v) override;
  bool Get_Visible() override { return visible_; }
  int Get_Tag() override { return tag_; }
  void Set_Tag(int v) override { tag_ = v; }
  std::string Get_ListValues() override { return listValues_; }
  void Set_ListValues(const std::string& v) override;
  Ptr<IParamBaseStyle> Get_ParamStyle() override { return style_; }
  void Set_ParamStyle(const Ptr<IParamBaseStyle>& v) override { style_ = v; }
  void Refresh() override {}
  Ptr<IList> GetConnections() override { return connections_; }
  std::string Get_TypeConstraint() override { return conditionType_; }
  void Set_TypeConstraint(const std::string& v) override { conditionType_ = v; }
  std::string Get_ConditionType() override { return conditionType_; }
  void Set_ConditionType(const std::string& v) override;
  void StdEditButtonClick(IParamValues* params) override;
  void StdGetResult(IParamValues*) override {}
  void StdGetValue(IParamValues*) override {}
  void StdSetValue(IParamValues* params) override;
  void StdGetCheckState(IParamValues*) override {}
  void StdSetCheckState(IParamValues* params) override;
  Ptr<IStringKeyMap> Get_ChildParams() override { return childParams_; }
  Ptr<IList> Get_History() override { return history_; }
  void ClearLayerParams() override;

  void Set_Property(const Ptr<IInterface>& property) override { property_ = property; }
  Ptr<IInterface> Get_Property() override { return property_; }

  // A new parameter from the same record and owner (values not copied).
  Ptr<IObject> Clone() override;
  // Connects the record's controllers (once, after creation).
  void ConnectRecord();
  // The record the parameter was made from.
  Ptr<IParamBaseDef> Record() const { return record_; }
  // The object cache behind "Кэш", made on first use.
  Ptr<IObjectCache> Cache();

  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
  Ptr<IList> EnumConnectionPoints() override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  // Disconnects the made connections, runs the change, reconnects them.
  template <class Change>
  void withConnectionsRemade(Change change);

  Ptr<IParamBaseDef> record_;
  // Uncounted: the panel holds its parameters.
  IParamsConstraint* owner_;
  std::string caption_, name_, mask_, listValues_, conditionType_;
  Variant value_;
  int valueType_ = 0, level_ = 0, position_ = 0, tag_ = 0;
  bool edit_ = false, enabled_ = true, visible_ = true;
  Ptr<IParamBaseStyle> style_;
  Ptr<IList> connections_, madeConnections_, history_;
  Ptr<IStringKeyMap> childParams_;
  Ptr<IObjectCache> cache_;
  Ptr<IInterface> property_;
};

class TParamsConstraint : public TEventedObject, public virtual IParamsConstraint {
 public:
  // The panel of the assembly's records (nil: an empty panel).
  explicit TParamsConstraint(const Ptr<IParamsAssemblyDef>& assembly);
  ~TParamsConstraint() override;

  Ptr<IList> Get_Params() override { return params_; }
  Ptr<IList> Get_ParamsDef() override { return paramsDef_; }
  void AddParam(const Ptr<IParamBaseDef>& record, Ptr<IParamBase>& param) override;
  void DeleteParam(const Ptr<IParamBase>& param) override;
  void FindParam(const std::string& name, Ptr<IParamBase>& param) override;

  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  Ptr<IList> EnumProps() override;
  Ptr<IList> EnumConnectionPoints() override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  void finalizeParams();
  Ptr<IList> params_, paramsDef_;
};

// An edit style copied from its record.
class TParamBaseStyle : public TBaseObject, public virtual IParamBaseStyle {
 public:
  explicit TParamBaseStyle(IParamBaseStyleDef* def);
  int Get_ID() override { return id_; }
  std::string Get_Name() override { return name_; }
  std::string Get_EditStyle() override { return editStyle_; }
  std::string Get_Options() override { return options_; }

 private:
  int id_ = 0;
  std::string name_, editStyle_, options_;
};

// The object inspector's editor settings of a style.
class TParamStyle : public TBaseObject {
 public:
  explicit TParamStyle(IParamBaseStyle* style);
  Ptr<IParamBaseStyle> Style() const { return style_; }
  uint16_t EditStyle() const { return editStyle_; }
  uint8_t Options() const { return options_; }

 private:
  Ptr<IParamBaseStyle> style_;
  uint16_t editStyle_ = 0;
  uint8_t options_ = 0;
};

// A comma list of editor button style names (ebsCheck 1 … ebsDrawList 512)
// and of property option names (poUseDefault 1 … poAccumulating 32) as
// sets; an unknown name raises EIllegalArgumentException.
uint16_t ConvParamStyletoEditStyle(const std::string& names);
uint8_t ConvParamStyletoOptions(const std::string& names);

// "System.ParamsConstraint": a new panel model per request, by assembly
// name.
class TParamsConstraintFactory : public TDynamicObjectFactory {
 public:
  Ptr<IInterface> GetChild(const std::string& name) override;
  std::vector<std::string> GetSupportedClassNames() override;
};

// A panel model of the assembly's records, parameters ordered by position.
Ptr<TParamsConstraint> NewParamsConstraint(const Ptr<IParamsAssemblyDef>& assembly);

void InitModule_uParamsConstraintStd();

}  // namespace vt
