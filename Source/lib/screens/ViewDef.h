#pragma once
// Readers of the view and style descriptions: one entity list per system
// layer, one record adapter per row, and the factories "System.Views",
// "System.StyleSheetDefs" and "System.GlobalStyleDefs".

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lib/foundation/EntityLists.h"
#include "lib/screens/ScreensItf.h"
#include "platform/core/Exceptions.h"
#include "platform/itf/ControllerCaller.h"

namespace vt {

inline constexpr const char* kViewsAlias = "Платформа.Представления.ОписаниеПредставлений";
inline constexpr const char* kViewPointsAlias = "Платформа.Представления.ОписаниеТочекПодключения";
inline constexpr const char* kViewPropsAlias = "Платформа.Представления.ОписаниеСвойств";
inline constexpr const char* kViewStructureAlias = "Платформа.Представления.ОписаниеСтруктурыПредставлений";
inline constexpr const char* kViewSettingsAlias = "Платформа.Представления.ОписаниеНастроекКомпонентов";
inline constexpr const char* kViewListenersAlias = "Платформа.Представления.ОписаниеОбработчиковКомпонентов";
inline constexpr const char* kViewParamPassAlias = "Платформа.Представления.ОписаниеПередачиПараметров";
inline constexpr const char* kStylesAlias = "Платформа.Стили.ОписаниеСтилей";
inline constexpr const char* kStyleSettingsAlias = "Платформа.Стили.ОписаниеНастроек";
inline constexpr const char* kStyleSheetsAlias = "Платформа.Стили.ОписаниеСтилевыхТаблиц";
inline constexpr const char* kGlobalStylesAlias = "Платформа.Стили.Глобальные.ОписаниеСтилей";
inline constexpr const char* kGlobalStyleSettingsAlias = "Платформа.Стили.Глобальные.ОписаниеНастроек";
inline constexpr const char* kExtPointsAlias = "Платформа.Компоненты.ОписанияТочекПодключения";
inline constexpr const char* kPipelineRowsAlias = "Платформа.Контроллеры.Конвейеры.ОписаниеСтруктурыКонвейера";

// A detail list of a record, fetched again when the detail layer changed.
class TDefDetail {
 public:
  Ptr<IList> Get(TRecordAdapter* record, const std::string& alias, const std::string& linkField);
  void Clear() { list_ = nullptr; }

 private:
  Ptr<IList> list_;
};

// The descriptions being read, from the outermost one to the one at hand.
// One met again on the way holds itself: entering it ends in an error that
// names the cycle, the message followed by the names on the way
// ("A" → "B" → "A").
class TNestingPath {
 public:
  explicit TNestingPath(std::string message) : message_(std::move(message)) {}

  class Step {
   public:
    // key tells one description from another; name is shown.
    Step(TNestingPath& path, std::string key, std::string name);
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    TNestingPath& path_;
  };

 private:
  std::string message_;
  std::vector<std::pair<std::string, std::string>> path_;
};

// Base of the description records: column access and references.
class TDefRecord : public TRecordAdapter {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Text(const char* column);
  std::string IdText();
  // The record of alias whose "ИД" equals the column (nil for null or
  // when absent; EUnresolvRef naming method when the column must be
  // filled).
  Ptr<IEntity> Reference(const char* column, const std::string& alias, const char* method);
};

class TViewDef : public TDefRecord, public virtual IViewDef, public virtual IComponentSettingsDef {
 public:
  using TDefRecord::TDefRecord;
  std::string Get_Name() override { return Text("ИмяПредставления"); }
  void Set_Name(const std::string& v) override { Set_AttributeValue("ИмяПредставления", Variant(v)); }
  Ptr<IList> Get_ConnectionPoints() override { return points_.Get(this, kViewPointsAlias, "ИДПредставления"); }
  Ptr<IList> Get_Properties() override { return props_.Get(this, kViewPropsAlias, "ИДПредставления"); }
  Ptr<IComponentSettingsDef> Get_TypeSettings() override { return Ptr<IComponentSettingsDef>(this); }
  Ptr<IList> Get_Listeners() override { return Make<TArrayList>(); }
  Ptr<IList> Get_PropValues() override { return Make<TArrayList>(); }
  Ptr<IList> Get_AspectList() override { return Make<TArrayList>(); }
  Ptr<IList> Get_ExtConnectionPoints() override { return ext_.Get(this, kExtPointsAlias, "ИДЗаголовка"); }

 protected:
  void DoFinalize() override;

 private:
  TDefDetail points_, props_, ext_;
};

class TCompositeViewDef : public TViewDef, public virtual ICompositeViewDef {
 public:
  using TViewDef::TViewDef;
  Ptr<IList> Get_ChildViews() override { return children_.Get(this, kViewStructureAlias, "ИДПредставления"); }
  Ptr<ILayoutDescription> Get_Layout() override;
  Ptr<IViewStyleSheetDef> Get_StyleSheet() override;
  Ptr<IList> Get_InitControllers() override { return init_.Get(this, kPipelineRowsAlias, "ИДЗаголовка"); }

 protected:
  void DoFinalize() override;

 private:
  TDefDetail children_, init_;
};

class TViewPropertyDef : public TDefRecord, public virtual IComponentPropertyDef {
 public:
  using TDefRecord::TDefRecord;
  std::string Get_Name() override { return Text("ИмяСвойства"); }
  std::string Get_DefaultValue() override { return Text("ЗначениеПоУмолчанию"); }
  Ptr<IViewDef> Get_Obj() override;
};

class TViewComponentDef : public TDefRecord, public virtual IViewComponentDef, public virtual IComponentSettingsDef {
 public:
  using TDefRecord::TDefRecord;
  Ptr<IViewDef> Get_Owner() override;
  std::string Get_Name() override { return Text("ИмяКомпонента"); }
  Ptr<IViewDef> Get_ComponentType() override;
  Ptr<IComponentSettingsDef> Get_ComponentSettings() override { return Ptr<IComponentSettingsDef>(this); }
  std::string Get_StyleName() override;
  Ptr<IList> Get_Listeners() override { return listeners_.Get(this, kViewListenersAlias, "ИДКомпонента"); }
  Ptr<IList> Get_PropValues() override { return values_.Get(this, kViewSettingsAlias, "ИДКомпонента"); }
  Ptr<IList> Get_AspectList() override { return Make<TArrayList>(); }
  Ptr<IList> Get_ExtConnectionPoints() override { return nullptr; }

 protected:
  void DoFinalize() override;

 private:
  TDefDetail listeners_, values_;
};

class TConnectionPointDef : public TDefRecord, public virtual IConnectionPointDef {
 public:
  using TDefRecord::TDefRecord;
  std::string Get_Name() override { return Text("ИмяТочкиПодключения"); }
  void Set_Name(const std::string& v) override { Set_AttributeValue("ИмяТочкиПодключения", Variant(v)); }
  Ptr<IViewDef> Get_Obj() override;
};

// A listener row: a controller on a connection point of a component, also
// seen as an ordinary controller connection on the component itself (empty
// object path, never disabled, priority 0, no condition).
class TViewComponentListenerDef : public TDefRecord,
                                  public virtual IListenerConnectionDef,
                                  public virtual IControllerConnectionDef {
 public:
  using TDefRecord::TDefRecord;
  // IListenerConnectionDef
  Ptr<IViewDef> Get_Target() override;
  void Set_Target(const Ptr<IViewDef>&) { throw ENotImplemented(this, "Set_Target", ""); }
  Ptr<IConnectionPointDef> Get_ConnectionPoint() override;
  void Set_ConnectionPoint(const Ptr<IConnectionPointDef>&) { throw ENotImplemented(this, "Set_ConnectionPoint", ""); }
  Ptr<IInterface> Get_Controller() override;
  void Set_Controller(const Ptr<IInterface>&) { throw ENotImplemented(this, "Set_Controller", ""); }
  Ptr<IList> Get_ParamsPass() override { return passes_.Get(this, kViewParamPassAlias, "ИДОбработчика"); }
  // IControllerConnectionDef
  std::string Get_ObjectPath() override { return std::string(); }
  void Set_ObjectPath(const std::string&) override { throw ENotImplemented(this, "Set_ObjectPath", ""); }
  std::string Get_PointName() override;
  void Set_PointName(const std::string&) override { throw ENotImplemented(this, "Set_PointName", ""); }
  std::string Get_ControllerName() override;
  void Set_ControllerName(const std::string&) override { throw ENotImplemented(this, "Set_ControllerName", ""); }
  Ptr<IList> Get_ParamsMapping() override { return Get_ParamsPass(); }
  bool Get_Disabled() override { return false; }
  void Set_Disabled(bool) override { throw ENotImplemented(this, "Set_Disabled", ""); }
  int Get_Priority() override { return 0; }
  void Set_Priority(int) override {}
  std::string Get_Condition() override { return std::string(); }
  void Set_Condition(const std::string&) override {}

 protected:
  void DoFinalize() override;

 private:
  TDefDetail passes_;
};

// A parameter passing of a listener: the controller parameter it fills,
// the value provider, the path, the converter and the direction.
class TViewListenerParamPassDef : public TDefRecord,
                                  public virtual ICallerParamMappingDef,
                                  public virtual IListenerParamPassDef {
 public:
  using TDefRecord::TDefRecord;
  // ICallerParamMappingDef
  std::string Get_ParamName() override;
  // Renames the referenced controller parameter (nothing when it does not
  // resolve).
  void Set_ParamName(const std::string& v) override;
  std::string Get_SourceName() override { return Text("ИмяПровайдераЗначения"); }
  void Set_SourceName(const std::string& v) override { Set_AttributeValue("ИмяПровайдераЗначения", Variant(v)); }
  std::string Get_SourceString() override { return Text("СтрокаПолучения"); }
  void Set_SourceString(const std::string& v) override { Set_AttributeValue("СтрокаПолучения", Variant(v)); }
  // 0 and 1 as stored, 2 for every other value.
  int Get_Direction() override;
  void Set_Direction(int v) override { Set_AttributeValue("НаправлениеПередачи", Variant(v)); }
  std::string Get_Converter() override { return Text("ИмяКонвертераТипа"); }
  void Set_Converter(const std::string& v) override { Set_AttributeValue("ИмяКонвертераТипа", Variant(v)); }
  // IListenerParamPassDef
  Ptr<IListenerConnectionDef> Get_ListenerConnection() override;
  void Set_ListenerConnection(const Ptr<IListenerConnectionDef>&) {
    throw ENotImplemented(this, "Set_ListenerConnection", "");
  }
  Ptr<IInterface> Get_DestParam() override;
  void Set_DestParam(const Ptr<IInterface>&) { throw ENotImplemented(this, "Set_DestParam", ""); }
  std::string Get_ProviderName() override { return Get_SourceName(); }
  void Set_ProviderName(const std::string& v) override { Set_SourceName(v); }
  std::string Get_TypeConverterName() override { return Get_Converter(); }
  void Set_TypeConverterName(const std::string& v) override { Set_Converter(v); }
};

class TViewComponentPropValueDef : public TDefRecord, public virtual IPropertyValueDef {
 public:
  using TDefRecord::TDefRecord;
  std::string Get_PropertyName() override;
  // The name is that of the referenced property row.
  void Set_PropertyName(const std::string&) override { throw ENotImplemented(this, "Set_PropertyName", ""); }
  std::string Get_Value() override { return Text("Значение"); }
  void Set_Value(const std::string& v) override { Set_AttributeValue("Значение", Variant(v)); }
};

// Sheet and global styles and their settings.
class TViewStyleDef : public TDefRecord, public virtual IViewStyleDef {
 public:
  TViewStyleDef(TLayerEntityList* list, TRecordBuffer buffer, const char* settingsAlias)
      : TDefRecord(list, buffer), settingsAlias_(settingsAlias) {}
  std::string Get_Name() override { return Text("ИмяСтиля"); }
  Ptr<IList> Get_PropertyValues() override { return settings_.Get(this, settingsAlias_, "ИДСтиля"); }
  Ptr<IViewStyleDef> Get_InheritFromStyle() override;
  Ptr<IList> Get_PropValuesWithInherited() override;
  // The merge, refusing a style met twice on the way up.
  Ptr<IList> MergedValues(std::set<const void*>& seen);

 protected:
  void DoFinalize() override;

 private:
  const char* settingsAlias_;
  TDefDetail settings_;
};

class TViewStyleSettingDef : public TDefRecord, public virtual IPropertyValueDef {
 public:
  using TDefRecord::TDefRecord;
  std::string Get_PropertyName() override { return Text("ИмяСвойства"); }
  void Set_PropertyName(const std::string& v) override { Set_AttributeValue("ИмяСвойства", Variant(v)); }
  std::string Get_Value() override { return Text("Значение"); }
  void Set_Value(const std::string& v) override { Set_AttributeValue("Значение", Variant(v)); }
};

class TViewStyleSheetDef : public TDefRecord, public virtual IViewStyleSheetDef {
 public:
  using TDefRecord::TDefRecord;
  std::string Get_Name() override { return Text("ИмяСтилевойТаблицы"); }
  Ptr<IList> Get_Styles() override { return styles_.Get(this, kStylesAlias, "ИДСтилевойТаблицы"); }

 protected:
  void DoFinalize() override;

 private:
  TDefDetail styles_;
};

// Finds the record of a description layer whose name column equals name
// (letter case ignored); nil when none or when no entity manager is set.
Ptr<IEntity> FindDescription(const std::string& alias, const std::string& nameColumn, const std::string& name);
// The values of a name column of a description layer, in list order.
std::vector<std::string> DescriptionNames(const std::string& alias, const std::string& nameColumn);
// Whether a record of the system layer alias may hold name in nameColumn
// (compared ignoring case, as the factories' finders compare), told before
// the layer is made: false only when nothing of the layer is held in this
// session yet (no cache of it, no layer joined to it) and none of its rows
// stored in its table holds the name in that field's column; true whenever
// that cannot be told so (the layer, read as the finders read it, decides).
// The factories asked whether they make a name ask this first.
bool StoredDescriptionMayHold(const std::string& alias, const std::string& nameColumn, const std::string& name);

// "System.Views".
class TViewsFactory : public TDynamicObjectFactory, public virtual IDescriptionSourceFactory {
 public:
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  bool ClassSupported(const std::string& className) override;
  std::vector<std::string> GetSupportedClassNames() override;
  Ptr<IInterface> GetChild(const std::string& name) override;
  std::string GetComponentClassName() override { return kViewsAlias; }
  std::string GetComponentNameAttribute() override { return "ИмяПредставления"; }

 private:
  Ptr<IObjectFactory> composite_;
};

// Builds composite views from their descriptions.
class TCompositeViewFactory : public TBaseObject, public virtual IObjectFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override { return {}; }
  Ptr<IInterface> GetChild(const std::string&) override { return nullptr; }
};

// "System.StyleSheetDefs" and "System.GlobalStyleDefs".
class TStyleDefsFactory : public TDynamicObjectFactory, public virtual IDescriptionSourceFactory {
 public:
  TStyleDefsFactory(const char* alias, const char* nameColumn) : alias_(alias), column_(nameColumn) {}
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
  std::string GetComponentClassName() override { return alias_; }
  std::string GetComponentNameAttribute() override { return column_; }

 private:
  const char* alias_;
  const char* column_;
};

// Registers the twelve lists and the three factories.
void InitModule_uViewDef();

}  // namespace vt
