#pragma once
// Descriptions of constraint parameters and of their collections, and the
// two factories that make them by name.
//
//  - "Платформа.ПараметрыОграничений.ОписаниеПараметров": collections by
//    "Наименование" (its cache objects, init pipeline, listeners, property
//    values and aspects in the component layers, by "ИДЗаголовка"); made by
//    "System.ConstraintParams" ("ПараметрыОграничений").
//  - "Платформа.ПараметрыОграничений.Параметр.Описание": parameters by
//    component name "НаименованиеКомпонента" (child descriptions in the same
//    layer, handler connections in the listener layer); made by
//    "System.ParamBase" ("ОписаниеПараметраОграничений"). Through the object
//    factory a parameter is also reached at the path "Объект[" + component
//    name + "]".
//
// A factory asked for a name no description bears makes nothing.

#include <string>
#include <vector>

#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/EntityLists.h"
#include "lib/foundation/ParamBaseItf.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

inline constexpr const char* kConstraintParamsDefAlias = "Платформа.ПараметрыОграничений.ОписаниеПараметров";
inline constexpr const char* kParamDescriptionDefAlias = "Платформа.ПараметрыОграничений.Параметр.Описание";
inline constexpr const char* kConstraintParamsFactoryName = "System.ConstraintParams";
inline constexpr const char* kParamDescriptionFactoryName = "System.ParamBase";

// A collection description.
struct IConstraintParamsDef : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  // Not supported: ENotImplemented.
  virtual Ptr<IList> Get_ConnectionPoints() = 0;
  // The objects the collection's cache is filled with (IObjectCompositionDef).
  virtual Ptr<IList> Get_Properties() = 0;
  // The record in its role of component settings.
  virtual Ptr<IEventedObjectDef> Get_TypeSettings() = 0;
  // The pipeline run once after creation.
  virtual Ptr<IList> Get_InitPipeline() = 0;
  // The cache objects, read anew on every call.
  virtual Ptr<IList> Get_InnerObjects() = 0;
};

// A parameter description. It has no level and no position: their readers
// answer 0 and their writers do nothing.
struct IParamDescriptionDef : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  // The handler connections of the parameter's events.
  virtual Ptr<IList> Get_ConnectionPoints() = 0;
  virtual std::string Get_NameCom() = 0;
  virtual int Get_ID() = 0;
  virtual std::string Get_DisplayName() = 0;
  virtual void Set_DisplayName(const std::string& v) = 0;
  virtual int Get_ValueType() = 0;
  virtual void Set_ValueType(int v) = 0;
  virtual std::string Get_Mask() = 0;
  virtual void Set_Mask(const std::string& v) = 0;
  virtual int Get_Level() = 0;
  virtual void Set_Level(int v) = 0;
  virtual int Get_Position() = 0;
  virtual void Set_Position(int v) = 0;
  virtual bool Get_ActiveParam() = 0;
  virtual void Set_ActiveParam(bool v) = 0;
  virtual bool Get_ReadOnly() = 0;
  virtual void Set_ReadOnly(bool v) = 0;
  virtual int Get_CheckState() = 0;
  virtual void Set_CheckState(int v) = 0;
  virtual std::string Get_PickList() = 0;
  virtual void Set_PickList(const std::string& v) = 0;
  virtual Variant Get_Value() = 0;
  virtual void Set_Value(const Variant& v) = 0;
  virtual bool Get_IsHandBook() = 0;
  virtual bool Get_IsPickList() = 0;
  // Child descriptions: records of the same layer.
  virtual Ptr<IList> Get_ChildParams() = 0;
};

// The same record under its second identifier: the same operations; the
// parameter's creation and CreateAndCustomizeParam look records up through
// it.
struct IParamDescriptionDef2 : virtual IParamDescriptionDef {};

class TConstraintParamsDef : public TRecordAdapter,
                             public virtual IConstraintParamsDef,
                             public virtual IEventedObjectDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_Name() override;
  void Set_Name(const std::string& v) override;
  Ptr<IList> Get_ConnectionPoints() override;
  Ptr<IList> Get_Properties() override;
  Ptr<IEventedObjectDef> Get_TypeSettings() override { return Ptr<IEventedObjectDef>(this); }
  Ptr<IList> Get_InitPipeline() override;
  Ptr<IList> Get_InnerObjects() override;
  Ptr<IList> Get_Listeners() override;
  Ptr<IList> Get_PropValues() override;
  Ptr<IList> Get_AspectList() override;
  Ptr<IList> Get_ExtConnectionPoints() override { return nullptr; }

 protected:
  void DoFinalize() override;

 private:
  Ptr<IList> properties_, pipeline_, listeners_, propValues_, aspects_;
};

class TParamDescriptionDef : public TRecordAdapter, public virtual IParamDescriptionDef2 {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_Name() override;
  void Set_Name(const std::string& v) override;
  Ptr<IList> Get_ConnectionPoints() override;
  std::string Get_NameCom() override;
  int Get_ID() override;
  std::string Get_DisplayName() override;
  void Set_DisplayName(const std::string& v) override;
  int Get_ValueType() override;
  void Set_ValueType(int v) override;
  std::string Get_Mask() override;
  void Set_Mask(const std::string& v) override;
  int Get_Level() override { return 0; }
  void Set_Level(int) override {}
  int Get_Position() override { return 0; }
  void Set_Position(int) override {}
  bool Get_ActiveParam() override;
  void Set_ActiveParam(bool v) override;
  bool Get_ReadOnly() override;
  void Set_ReadOnly(bool v) override;
  int Get_CheckState() override;
  void Set_CheckState(int v) override;
  std::string Get_PickList() override;
  void Set_PickList(const std::string& v) override;
  Variant Get_Value() override;
  void Set_Value(const Variant& v) override;
  bool Get_IsHandBook() override;
  bool Get_IsPickList() override;
  Ptr<IList> Get_ChildParams() override;

 protected:
  void DoFinalize() override;

 private:
  Ptr<IList> children_, connections_;
};

class TConstraintParamsDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};

class TParamDescriptionDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};

// The collection description of the name; nil when none.
Ptr<IConstraintParamsDef> FindConstraintParamsDef(const std::string& name);
// The parameter description of the component name (under the record's
// second identifier); nil when none.
Ptr<IParamDescriptionDef2> FindParamDescriptionDef(const std::string& componentName);

// "System.ConstraintParams": a new collection per description name, its
// creation bag copied into the collection's cache.
class TConstraintParamsFactory : public TDynamicObjectFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
};

// "System.ParamBase": a new parameter per component name.
class TParamDescriptionFactory : public TDynamicObjectFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
};

// Registers the two description lists and the two factories.
void InitModule_uConstraintParamsDef();

}  // namespace vt

VT_INTERFACE_ID(vt::IConstraintParamsDef, "{5F7C4309-2740-4834-9D91-53B724072D39}")
VT_INTERFACE_ID(vt::IParamDescriptionDef, "{0AEA4DA9-2C57-400C-9B6B-2B211A3D5B3A}")
VT_INTERFACE_ID(vt::IParamDescriptionDef2, "{C363983D-622F-42EC-B5EB-7F6BD92B51D3}")
