#pragma once
// What the parameter panel's model offers the layers below the parameter
// subsystem: the link between a parameter and the view row that shows it,
// the in-memory parameter and style records (no metadata row behind them),
// and the panel model of a parameter assembly made by name through the
// factory "System.ParamsConstraint".

#include <string>

#include "lib/foundation/ParamBaseItf.h"

namespace vt {

inline constexpr const char* kParamsConstraintFactoryName = "System.ParamsConstraint";
inline constexpr const char* kParamTemplatesAssembly = "Платформа.ПанельПараметров.СистемныеШаблоныПараметров";

// Interface of the view property shown for a parameter.
struct IParamPropertyLink : virtual IInterface {
  virtual void Set_Property(const Ptr<IInterface>& property) = 0;
  virtual Ptr<IInterface> Get_Property() = 0;
};

// A parameter record no metadata row describes: it keeps what it is given;
// no operator, no variables or assembly; connections only when given.
class TParamBaseDefImpl : public TBaseObject, public virtual IParamBaseDef {
 public:
  int Get_ID() override { return id_; }
  void Set_ID(int v) override { id_ = v; }
  std::string Get_Caption() override { return caption_; }
  void Set_Caption(const std::string& v) override { caption_ = v; }
  std::string Get_Name() override { return name_; }
  void Set_Name(const std::string& v) override { name_ = v; }
  Variant Get_Value() override { return value_; }
  void Set_Value(const Variant& v) override { value_ = v; }
  int Get_ValueType() override { return valueType_; }
  void Set_ValueType(int v) override { valueType_ = v; }
  int Get_Level() override { return level_; }
  void Set_Level(int v) override { level_ = v; }
  std::string Get_Mask() override { return mask_; }
  void Set_Mask(const std::string& v) override { mask_ = v; }
  bool Get_Edit() override { return edit_; }
  void Set_Edit(bool v) override { edit_ = v; }
  int Get_Position() override { return position_; }
  void Set_Position(int v) override { position_ = v; }
  bool Get_Enabled() override { return enabled_; }
  void Set_Enabled(bool v) override { enabled_ = v; }
  bool Get_Visible() override { return visible_; }
  void Set_Visible(bool v) override { visible_ = v; }
  int Get_Tag() override { return tag_; }
  void Set_Tag(int v) override { tag_ = v; }
  std::string Get_ListValues() override { return listValues_; }
  void Set_ListValues(const std::string& v) override { listValues_ = v; }
  Ptr<IParamBaseStyleDef> Get_ParamStyle() override { return style_; }
  void Set_ParamStyle(const Ptr<IParamBaseStyleDef>& v) override { style_ = v; }
  Ptr<IInterface> Get_Variables() override { return nullptr; }
  void Set_Variables(const Ptr<IInterface>&) override {}
  Ptr<IInterface> Get_AssemblyRef() override { return nullptr; }
  void Set_AssemblyRef(const Ptr<IInterface>&) override {}
  // The connections given (none: a new empty list per call).
  Ptr<IList> GetConnections() override;
  void Set_Connections(const Ptr<IList>& v) { connections_ = v; }
  std::string Get_ConditionType() override { return ""; }
  void Set_ConditionType(const std::string&) override {}

 private:
  int id_ = 0, valueType_ = 0, level_ = 0, position_ = 0, tag_ = 0;
  std::string caption_, name_, mask_, listValues_;
  Variant value_;
  bool edit_ = false, enabled_ = false, visible_ = false;
  Ptr<IParamBaseStyleDef> style_;
  Ptr<IList> connections_;
};

class TParamBaseStyleDefImpl : public TBaseObject, public virtual IParamBaseStyleDef {
 public:
  int Get_ID() override { return 0; }
  std::string Get_Name() override { return name_; }
  void Set_Name(const std::string& v) override { name_ = v; }
  std::string Get_EditStyle() override { return editStyle_; }
  void Set_EditStyle(const std::string& v) override { editStyle_ = v; }
  std::string Get_Options() override { return options_; }
  void Set_Options(const std::string& v) override { options_ = v; }

 private:
  std::string name_, editStyle_, options_;
};

// The panel model of the assembly, made through the object factory; raises
// when no assembly bears the name, nil when the factory is not registered.
Ptr<IParamsConstraint> CreateParamsConstraint(const std::string& assembly);

}  // namespace vt

VT_INTERFACE_ID(vt::IParamPropertyLink, "{B1DA1320-D573-4363-9DD5-9C600398B2BD}")
