#pragma once
// Readers of the parameter panel's three system layers: parameter
// assemblies ("Платформа.ПанельПараметров.СборкаПараметров"), the
// parameter records of each assembly ("…ПараметрыОграничений", by
// "ИДСборки") and the edit styles records may point to ("…СтилиПараметров",
// by "КодСтиля"). The records read and write the current row's buffer;
// nothing is saved by them.

#include "lib/foundation/EntityLists.h"
#include "lib/foundation/ParamBaseItf.h"

namespace vt {

class TParamsAssemblyDef : public TRecordAdapter, public virtual IParamsAssemblyDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  int Get_ID() override;
  void Set_ID(int v) override;
  std::string Get_Name() override;
  void Set_Name(const std::string& v) override;
  Ptr<IList> Get_Params() override;
};

class TParamBaseDef : public TRecordAdapter, public virtual IParamBaseDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  int Get_ID() override;
  void Set_ID(int v) override;
  std::string Get_Caption() override;
  void Set_Caption(const std::string& v) override;
  std::string Get_Name() override;
  void Set_Name(const std::string& v) override;
  Variant Get_Value() override;
  void Set_Value(const Variant& v) override;
  int Get_ValueType() override;
  void Set_ValueType(int v) override;
  int Get_Level() override;
  void Set_Level(int v) override;
  std::string Get_Mask() override;
  void Set_Mask(const std::string& v) override;
  bool Get_Edit() override;
  void Set_Edit(bool v) override;
  int Get_Position() override;
  void Set_Position(int v) override;
  bool Get_Enabled() override;
  void Set_Enabled(bool v) override;
  bool Get_Visible() override;
  void Set_Visible(bool v) override;
  int Get_Tag() override;
  void Set_Tag(int v) override;
  std::string Get_ListValues() override;
  void Set_ListValues(const std::string& v) override;
  // The style of "КодСтиля", kept once found; none for a null code, or
  // EUnresolvRef when the layer requires the field.
  Ptr<IParamBaseStyleDef> Get_ParamStyle() override;
  // Writes the style's ID into "КодСтиля" (none: clears it) and keeps it.
  void Set_ParamStyle(const Ptr<IParamBaseStyleDef>& v) override;
  Ptr<IInterface> Get_Variables() override { return nullptr; }
  void Set_Variables(const Ptr<IInterface>&) override {}
  Ptr<IInterface> Get_AssemblyRef() override { return nullptr; }
  void Set_AssemblyRef(const Ptr<IInterface>&) override {}
  Ptr<IList> GetConnections() override;
  std::string Get_ConditionType() override;
  void Set_ConditionType(const std::string& v) override;

 protected:
  void DoFinalize() override;

 private:
  Ptr<IParamBaseStyleDef> style_;
};

class TParamBaseStyleDef : public TRecordAdapter, public virtual IParamBaseStyleDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  int Get_ID() override;
  std::string Get_Name() override;
  void Set_Name(const std::string& v) override;
  std::string Get_EditStyle() override;
  void Set_EditStyle(const std::string& v) override;
  std::string Get_Options() override;
  void Set_Options(const std::string& v) override;
};

class TParamsAssemblyDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};

class TParamBaseDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};

class TParamBaseStyleDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};

// Registers the three lists under their layers' aliases.
void InitModule_uParamsConstraintDef();

}  // namespace vt
