#include "lib/handbooks/ParamsPanelControllers.h"

#include <set>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/ObjectsBindDef.h"
#include "lib/foundation/ParamBaseDefImpl.h"
#include "lib/layer/EnumStore.h"
#include "lib/layer/LayersManager.h"
#include "lib/screens/InspectorViews.h"
#include "platform/controls/ControlViews.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/grid/Inspector.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kOperatorSuffix = ".Ограничение";
constexpr const char* kLayerParamName = "$Layer";

// Panel value types.
enum : int {
  ptHandbook = 0, ptInteger = 1, ptFloat = 2, ptString = 3, ptMoney = 4, ptDate = 5, ptClassifier = 6, ptFlag = 7,
  ptEnum = 8, ptReference = 9, ptPickListEx = 13, ptFlagEx = 14, ptLayer = 15, ptStringClassifier = 22,
};

bool isNumericOrString(int t) { return t == ptInteger || t == ptFloat || t == ptString || t == ptMoney || t == ptReference; }

// The interface a bag entry holds; nil for anything else.
Ptr<IInterface> itfOf(IParamValues* params, const char* name) {
  const Variant v = params->Get_Value(name);
  return v.IsInterface() ? v.AsInterface() : nullptr;
}

Ptr<IParamBase> paramOf(IParamValues* params, const char* name) { return Query<IParamBase>(itfOf(params, name)); }

Ptr<IParamsPropertyItf> rowOf(IParamValues* params, const char* name) {
  return Query<IParamsPropertyItf>(itfOf(params, name));
}

// The inspector row under an adapter (nil when the adapter is of another
// class or its row is gone).
TParamsProperty* rowUnder(IParamsPropertyItf* adapter) {
  auto* a = dynamic_cast<TParamsPropertyAdapter*>(adapter);
  return a ? a->Property() : nullptr;
}

TObjectInspector* inspectorOf(const Ptr<IInterface>& view) {
  auto control = Query<IViewControl>(view);
  return control ? dynamic_cast<TObjectInspector*>(control->Get_Control()) : nullptr;
}

// The editor buttons of a parameter's edit style (none: unchanged).
void applyStyle(IParamBase* param, TProperty* row) {
  if (Ptr<IParamBaseStyle> style = param->Get_ParamStyle()) row->EditStyle = EditStyleOfText(style->Get_EditStyle());
}

std::string pickName(const std::string& line) {
  const auto eq = line.find('=');
  return eq == std::string::npos ? line : line.substr(0, eq);
}

// Pick items of a comma text, the value the name of the first.
void applyPickList(IParamBase* param, TProperty* row) {
  row->PickItems = CommaTextToStrings(param->Get_ListValues());
  if (!row->PickItems.empty()) row->SetValueText(pickName(row->PickItems.front()));
}

// ---------------------------------------------------------------------------
// Rows of the parameters.

class TAdditionParamController : public TBaseObject, public virtual IController {
 public:
  explicit TAdditionParamController(const char* className) : className_(className) {}
  void Perform(IParamValues* params) override {
    CheckRequiredParams(className_, params, {"Представление", "МодельПараметра"});
    Ptr<IInterface> view = itfOf(params, "Представление");
    Ptr<IParamBase> param = paramOf(params, "МодельПараметра");
    if (!param || !Handles(param.get())) return;
    Ptr<IParamsPropertyItf> result = AddParam(view, param);
    params->Set_Value("Результат", result ? Variant(result) : Variant::Null());
  }

 protected:
  virtual bool Handles(IParamBase* param) = 0;
  // The kind's settings of a new row.
  virtual void Settle(IParamBase* param, TParamsProperty* row) = 0;
  virtual const char* FailureText() const { return "Не могу добавить параметр на Панель"; }

  // Adds the row, ties it to the parameter and lists its adapter on the view.
  virtual Ptr<IParamsPropertyItf> AddParam(const Ptr<IInterface>& view, const Ptr<IParamBase>& param) {
    try {
      TParamsProperty* row = newRow(view, param.get());
      row->Tab = param->Get_Name();
      row->Name = param->Get_Caption();
      row->Level = param->Get_Level();
      row->ReadOnly = param->Get_Edit();
      Settle(param.get(), row);
      return finish(view, param, row);
    } catch (const std::exception&) {
      throw EIllegalArgumentException(className_, "AddParam", FailureText());
    }
  }

  static TParamsProperty* newRow(const Ptr<IInterface>& view, IParamBase* param) {
    TObjectInspector* insp = inspectorOf(view);
    if (!insp) throw Exception("нет инспектора параметров");
    TParamsProperty* row = insp->Properties().Add();
    if (param->Get_Position() >= 0) insp->Properties().Move(row->Index(), param->Get_Position());
    return row;
  }

  // Position, the remembered row and the adapter of the view's list.
  static Ptr<IParamsPropertyItf> finish(const Ptr<IInterface>& view, const Ptr<IParamBase>& param,
                                        TParamsProperty* row) {
    param->Set_Position(row->Index());
    if (auto link = Query<IParamPropertyLink>(param))
      link->Set_Property(Ptr<IInterface>(static_cast<IObject*>(Make<TPropertyAccessAdapter>(row, false).get())));
    Ptr<IParamsPropertyItf> adapter;
    if (auto list = Query<IParamsPropertyListItf>(view)) adapter = list->AddParamtoList(row, param, view);
    if (row->Owner()) row->Owner()->Refresh();
    return adapter;
  }

  const char* className_;
};

// The types of a kind; with noLayer a parameter named "$Layer" is left out.
class TKindAddition : public TAdditionParamController {
 public:
  using TSettle = void (*)(IParamBase*, TParamsProperty*);
  TKindAddition(const char* className, std::set<int> types, bool noLayer, TSettle settle,
                const char* failure = "Не могу добавить параметр на Панель")
      : TAdditionParamController(className), types_(std::move(types)), noLayer_(noLayer), settle_(settle),
        failure_(failure) {}

 protected:
  bool Handles(IParamBase* param) override {
    if (noLayer_ && param->Get_Name() == kLayerParamName) return false;
    return types_.count(param->Get_ValueType()) > 0;
  }
  void Settle(IParamBase* param, TParamsProperty* row) override { settle_(param, row); }
  const char* FailureText() const override { return failure_; }

 private:
  std::set<int> types_;
  bool noLayer_;
  TSettle settle_;
  const char* failure_;
};

constexpr const char* kFlagFailure = "Не могу добавить параметр флаг на Панель";

void settleInteger(IParamBase*, TParamsProperty* row) { row->ValueKind = 1; }
void settleFloat(IParamBase*, TParamsProperty* row) { row->ValueKind = 2; }
void settleString(IParamBase*, TParamsProperty* row) { row->ValueKind = 0; }
void settleDate(IParamBase* p, TParamsProperty* row) {
  row->ValueKind = 4;
  applyStyle(p, row);
  row->EditMask = p->Get_Mask();
}
void settleClassifier(IParamBase* p, TParamsProperty* row) {
  applyStyle(p, row);
  std::string mask = p->Get_Mask();
  for (char& c : mask)
    if (c == '0') c = '9';
  row->EditMask = mask;
}
void settleFlag(IParamBase* p, TParamsProperty* row) {
  row->ValueKind = 1;
  applyStyle(p, row);
  row->Enabled = p->Get_Enabled();
}
void settleFlagEx(IParamBase* p, TParamsProperty* row) {
  row->ValueKind = 1;
  applyStyle(p, row);
  row->Options = poPickListNames;
  applyPickList(p, row);
}
void settlePickListEx(IParamBase* p, TParamsProperty* row) {
  row->ValueKind = 1;
  applyStyle(p, row);
  row->Options |= poPickListNames;
  row->Enabled = p->Get_Enabled();
  applyPickList(p, row);
}
void settleEnum(IParamBase* p, TParamsProperty* row) {
  row->ValueKind = 1;
  row->Options = poPickListNames;
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw Exception("не могу получить менеждер слоев");
  row->PickItems = CommaTextToStrings(manager->GetEnumStore().GetNames(Variant(Variant(p->Get_ListValues()).AsInt()), false));
}
void settleLayer(IParamBase*, TParamsProperty* row) {
  row->EditStyle = EditStyleOfText("ebsPickList,ebsEllipsis");
  row->Options = poPickListNames;
  row->NameFontStyle |= fsBold;
  row->PickItems = {"Очистить="};
}

class TAdditionIntParamController : public TKindAddition {
 public:
  TAdditionIntParamController() : TKindAddition("TAdditionIntParamController", std::set<int>{ptInteger, ptReference}, true, &settleInteger) {}
};
class TAdditionFloatParamController : public TKindAddition {
 public:
  TAdditionFloatParamController() : TKindAddition("TAdditionFloatParamController", std::set<int>{ptFloat, ptMoney}, false, &settleFloat) {}
};
class TAdditionStringParamController : public TKindAddition {
 public:
  TAdditionStringParamController() : TKindAddition("TAdditionStringParamController", std::set<int>{ptString}, false, &settleString) {}
};
class TAdditionDateParamController : public TKindAddition {
 public:
  TAdditionDateParamController() : TKindAddition("TAdditionDateParamController", std::set<int>{ptDate}, false, &settleDate, "Не могу добавить Дата на Панель") {}
};
class TAdditionCLSParamController : public TKindAddition {
 public:
  TAdditionCLSParamController() : TKindAddition("TAdditionCLSParamController", std::set<int>{ptHandbook, ptClassifier, ptStringClassifier}, false, &settleClassifier) {}
};
class TAdditionFlagParamController : public TKindAddition {
 public:
  TAdditionFlagParamController() : TKindAddition("TAdditionFlagParamController", std::set<int>{ptFlag}, false, &settleFlag, kFlagFailure) {}
};
class TAdditionFlagParamControllerEx : public TKindAddition {
 public:
  TAdditionFlagParamControllerEx() : TKindAddition("TAdditionFlagParamControllerEx", std::set<int>{ptFlagEx}, false, &settleFlagEx, kFlagFailure) {}
};
class TAdditionPickListExParamController : public TKindAddition {
 public:
  TAdditionPickListExParamController() : TKindAddition("TAdditionPickListExParamController", std::set<int>{ptPickListEx}, false, &settlePickListEx, kFlagFailure) {}
};
class TAdditionEnumParamController : public TKindAddition {
 public:
  TAdditionEnumParamController() : TKindAddition("TAdditionEnumParamController", std::set<int>{ptEnum}, true, &settleEnum) {}
};
class TAdditionLayerParamController : public TKindAddition {
 public:
  TAdditionLayerParamController() : TKindAddition("TAdditionLayerParamController", std::set<int>{ptLayer}, false, &settleLayer) {}
};

// The operator row of a numeric or string parameter.
class TAdditionPickListParamController : public TAdditionParamController {
 public:
  TAdditionPickListParamController() : TAdditionParamController("TAdditionPickListParamController") {}

 protected:
  bool Handles(IParamBase* param) override {
    return param->Get_Name() != kLayerParamName && isNumericOrString(param->Get_ValueType());
  }
  void Settle(IParamBase*, TParamsProperty*) override {}
  Ptr<IParamsPropertyItf> AddParam(const Ptr<IInterface>& view, const Ptr<IParamBase>& param) override {
    try {
      TParamsProperty* row = newRow(view, param.get());
      row->Tab = param->Get_Name() + kOperatorSuffix;
      row->Name = "Тип ограничения";
      row->Level = param->Get_Level() + 1;
      row->EditStyle = EditStyleOfText("ebsPickList");
      row->Options |= poPickListNames;
      row->ReadOnly = true;
      const int t = param->Get_ValueType();
      if (t == ptString || t == ptReference) {
        row->PickItems = {"Содержит строку=containing", "Начинается с=starting", "Равно=="};
        row->SetValueText("Содержит строку");
      } else {
        row->PickItems = {"Равно==", "Больше=>", "Меньше=<", "Больше или равно=>=", "Меньше или равно=<=", "Не равно=<>"};
        row->SetValueText("Равно");
      }
      std::string op;
      ConditionTypeOfCaption(row->Value(), op);
      param->Set_ConditionType(op);
      return finish(view, param, row);
    } catch (const std::exception&) {
      throw EIllegalArgumentException(className_, "AddParam", "не могу добавить параметр");
    }
  }
};

// ---------------------------------------------------------------------------
// The model side: a parameter made from the templates assembly.

bool flagSet(IParamValues* params, const char* name) {
  return ParamPresent(params, name) && params->Get_Value(name).AsInt() != 0;
}

// The templates panel (finalized by the guard).
struct TTemplatesPanel {
  Ptr<IParamsConstraint> panel = CreateParamsConstraint(kParamTemplatesAssembly);
  ~TTemplatesPanel() {
    if (panel) panel->Finalize();
  }
};

// The first template record of a type (3 for 9); nil when none.
Ptr<IParamBaseDef> FindPrototypeForParam(int type) {
  if (type == ptReference) type = ptString;
  TTemplatesPanel t;
  Ptr<IList> records = t.panel ? t.panel->Get_ParamsDef() : nullptr;
  for (int i = 0; records && i < records->Count(); ++i)
    if (auto r = records->Get(i).AsItf<IParamBaseDef>(); r && r->Get_ValueType() == type) return r;
  return nullptr;
}

// An in-memory copy of a template record and its style: what is made from
// it never reaches the template.
Ptr<TParamBaseDefImpl> CopyOfTemplate(IParamBaseDef* t) {
  auto r = Make<TParamBaseDefImpl>();
  r->Set_ID(t->Get_ID());
  r->Set_Caption(t->Get_Caption());
  r->Set_Name(t->Get_Name());
  r->Set_Value(t->Get_Value());
  r->Set_ValueType(t->Get_ValueType());
  r->Set_Level(t->Get_Level());
  r->Set_Mask(t->Get_Mask());
  r->Set_Edit(t->Get_Edit());
  r->Set_Position(t->Get_Position());
  r->Set_Enabled(t->Get_Enabled());
  r->Set_Visible(t->Get_Visible());
  r->Set_Tag(t->Get_Tag());
  r->Set_ListValues(t->Get_ListValues());
  r->Set_Connections(t->GetConnections());
  if (Ptr<IParamBaseStyleDef> s = t->Get_ParamStyle()) {
    auto style = Make<TParamBaseStyleDefImpl>();
    style->Set_Name(s->Get_Name());
    style->Set_EditStyle(s->Get_EditStyle());
    style->Set_Options(s->Get_Options());
    r->Set_ParamStyle(Ptr<IParamBaseStyleDef>(style));
  }
  return r;
}

class TAdditionCustomParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TAdditionCustomParamController", params,
                        {"ТипПараметра", "КоллекцияПараметров", "Имя", "Подпись"});
    Ptr<IParamsConstraint> panel = Query<IParamsConstraint>(itfOf(params, "КоллекцияПараметров"));
    if (!panel) return;
    int type = params->Get_Value("ТипПараметра").AsInt();
    if (flagSet(params, "ЭтоСправочник")) type = ptHandbook;
    const std::string name = params->Get_Value("Имя").AsString();
    const std::string caption = params->Get_Value("Подпись").AsString();
    Ptr<IParamBase> param;
    panel->FindParam(name, param);
    if (param && ParamPresent(params, "Перезаписать") && params->Get_Value("Перезаписать").AsBool()) {
      panel->DeleteParam(param);
      param = nullptr;
    }
    if (!param) param = make(panel.get(), type, name, caption, params);
    params->Set_Value("Результат", Variant(param));
    if (ParamPresent(params, "Значение")) param->Set_Value(params->Get_Value("Значение"));
  }

 private:
  static Ptr<IParamBase> make(IParamsConstraint* panel, int type, const std::string& name,
                              const std::string& caption, IParamValues* params) {
    Ptr<IParamBaseDef> tmpl = FindPrototypeForParam(type);
    Ptr<IParamBase> param;
    if (!tmpl) {
      auto record = Make<TParamBaseDefImpl>();
      record->Set_Name(name);
      record->Set_Caption(caption);
      record->Set_ValueType(type);
      record->Set_Enabled(true);
      record->Set_Visible(true);
      std::string editStyle;
      if (type == ptFlag) editStyle += "ebsCheck,";
      if (type == ptDate) editStyle += "ebsCalendar,";
      if (ParamPresent(params, "Значение")) record->Set_Value(params->Get_Value("Значение"));
      if (ParamPresent(params, "Уровень")) record->Set_Level(params->Get_Value("Уровень").AsInt());
      record->Set_Position(ParamPresent(params, "Позиция") ? params->Get_Value("Позиция").AsInt() : -1);
      if (ParamPresent(params, "ПикЛист")) {
        editStyle += "ebsPickList,";
        record->Set_ListValues(params->Get_Value("ПикЛист").AsString());
      }
      if (flagSet(params, "ЭтоСправочник")) editStyle += "ebsEllipsis,";
      auto style = Make<TParamBaseStyleDefImpl>();
      style->Set_EditStyle(editStyle);
      record->Set_ParamStyle(Ptr<IParamBaseStyleDef>(style));
      panel->AddParam(Ptr<IParamBaseDef>(record), param);
      return param;
    }
    Ptr<TParamBaseDefImpl> record = CopyOfTemplate(tmpl.get());
    record->Set_Position(-1);
    record->Set_Name(name);
    record->Set_Caption(caption);
    record->Set_Enabled(true);
    record->Set_Visible(true);
    if (!record->Get_ParamStyle()) record->Set_ParamStyle(Ptr<IParamBaseStyleDef>(Make<TParamBaseStyleDefImpl>()));
    std::string editStyle = record->Get_ParamStyle()->Get_EditStyle();
    record->Set_Level(ParamPresent(params, "Уровень") ? params->Get_Value("Уровень").AsInt() : 0);
    if (type == ptDate) editStyle += ",ebsCalendar";
    if (ParamPresent(params, "Позиция")) record->Set_Position(params->Get_Value("Позиция").AsInt());
    if (flagSet(params, "ЭтоСправочник")) editStyle += ",ebsEllipsis";
    if (ParamPresent(params, "ПикЛист")) {
      editStyle += ",ebsPickList";
      record->Set_ListValues(params->Get_Value("ПикЛист").AsString());
    }
    if (!editStyle.empty() && editStyle[0] == ',') editStyle.erase(0, 1);
    record->Get_ParamStyle()->Set_EditStyle(editStyle);
    panel->AddParam(Ptr<IParamBaseDef>(record), param);
    if (param) {
      param->Set_Name(name);
      param->Set_Caption(caption);
      param->Set_Enabled(true);
    }
    return param;
  }
};

// The flag rows of an enumeration: one clone of the parameter per item.
class TBuildParamsForEnum : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TBuildParamsForEnum", params, {"МодельПараметра", "Представление"});
    Ptr<IParamBase> param = ItfCast<IParamBase>(params->Get_Value("МодельПараметра"), "IParamBase");
    const Variant view = params->Get_Value("Представление");
    Ptr<IParamBaseStyle> flagStyle = FindParamFlag();
    Ptr<TLayersManager> manager = FindLayersManager();
    if (!manager)
      throw EIllegalArgumentException("", "TBuildParamsForEnum.Perform", "не могу получить менеждер слоев");
    const std::vector<std::string> items =
        CommaTextToStrings(manager->GetEnumStore().GetNames(Variant(Variant(param->Get_ListValues()).AsInt()), false));
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto points = Query<IConnectionPoints>(view.IsInterface() ? view.AsInterface() : nullptr);
      if (!points)
        throw EIllegalArgumentException("", "TBuildParamsForEnum.Perform",
                                        "Не могу получить интерфейс IConnectionPoints");
      Ptr<IParamBase> clone = Query<IParamBase>(param->Clone());
      const std::string item = pickName(items[i]);
      clone->Set_Name(clone->Get_Name() + "." + item);
      clone->Set_Caption(item);
      clone->Set_ValueType(ptFlag);
      clone->Set_Level(clone->Get_Level() + 1);
      clone->Set_Position(clone->Get_Position() + static_cast<int>(i) + 1);
      clone->Set_ParamStyle(flagStyle);
      points->FireEvent("ДобавлениеПараметраФлаг",
                        NewParams({{"МодельПараметра", Variant(clone)}, {"Представление", view}}).get());
      param->Set_Position(clone->Get_Position());
    }
  }

 private:
  // The style of the last flag template; without one an in-memory style
  // with the check button.
  static Ptr<IParamBaseStyle> FindParamFlag() {
    Ptr<IParamBaseStyle> style;
    {
      TTemplatesPanel t;
      Ptr<IList> list = t.panel ? t.panel->Get_Params() : nullptr;
      for (int i = 0; list && i < list->Count(); ++i)
        if (auto p = list->Get(i).AsItf<IParamBase>(); p && p->Get_ValueType() == ptFlag) style = p->Get_ParamStyle();
    }
    if (style) return style;
    class TCheckStyle : public TBaseObject, public virtual IParamBaseStyle {
     public:
      int Get_ID() override { return 0; }
      std::string Get_Name() override { return "Флаг"; }
      std::string Get_EditStyle() override { return "ebsCheck"; }
      std::string Get_Options() override { return ""; }
    };
    return Ptr<IParamBaseStyle>(Make<TCheckStyle>());
  }
};

// ---------------------------------------------------------------------------
// Rows built from the model.

std::string addEventOf(int type, bool single) {
  switch (type) {
    case ptHandbook: case ptClassifier: case ptStringClassifier: return "ДобавлениеПараметраКлассификатор";
    case ptInteger: case ptReference: return "ДобавлениеПараметраЦелое";
    case ptFloat: case ptMoney: return "ДобавлениеПараметраДробное";
    case ptString: return "ДобавлениеПараметраСтрока";
    case ptDate: return "ДобавлениеПараметраДата";
    case ptFlag: return "ДобавлениеПараметраФлаг";
    case ptEnum: return single ? "ДобавлениеПараметраПеречисление" : "ДобавлениеПараметра";
    case ptPickListEx: return "ДобавлениеПараметраПикЛистРасш";
    case ptFlagEx: return "ДобавлениеПараметраФлагРасш";
    case ptLayer: return "ДобавлениеПараметраСлой";
    default: return "ДобавлениеПараметра";
  }
}

// Fires the parameter's add event on the view; the bag it was fired with
// (nil when the view has no connection points).
Ptr<IParamValues> FireAddParamEvent(const Variant& view, const Ptr<IParamBase>& param, bool single) {
  auto points = Query<IConnectionPoints>(view.IsInterface() ? view.AsInterface() : nullptr);
  if (!points) return nullptr;
  Ptr<IParamValues> bag = NewParams({{"Представление", view}, {"МодельПараметра", Variant(param)}});
  points->FireEvent(addEventOf(param->Get_ValueType(), single), bag.get());
  return bag;
}

class TBuildParamsViewFromModel : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TBuildParamsViewFromModel", params, {"Модель", "Представление"});
    Ptr<IParamsConstraint> model = ItfCast<IParamsConstraint>(params->Get_Value("Модель"), "IParamsConstraint");
    Ptr<IList> list = model->Get_Params();
    std::vector<Ptr<IParamBase>> snapshot;
    for (int i = 0; list && i < list->Count(); ++i)
      if (auto p = list->Get(i).AsItf<IParamBase>()) snapshot.push_back(p);
    for (const Ptr<IParamBase>& p : snapshot) FireAddParamEvent(params->Get_Value("Представление"), p, false);
  }
};

class TBuildParamViewFromModel : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TBuildParamViewFromModel", params, {"Модель", "Представление"});
    Ptr<IParamBase> param = ItfCast<IParamBase>(params->Get_Value("Модель"), "IParamBase");
    Ptr<IParamValues> bag = FireAddParamEvent(params->Get_Value("Представление"), param, true);
    if (bag && bag->CheckValue("ПараметрПредставления"))
      params->Set_Value("ПараметрПредставления", bag->Get_Value("ПараметрПредставления"));
  }
};

// ---------------------------------------------------------------------------
// View events relayed to the model.

class TRedirectionController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TRedirectionController", params, {"Модель", "Представление"});
    if (!ParamPresent(params, "ИмяСобытия")) return;
    Ptr<IParamBase> param = ItfCast<IParamBase>(params->Get_Value("Модель"), "IParamBase");
    const std::string event = params->Get_Value("ИмяСобытия").AsString();
    if (SameText(event, "ПолучитьРезультат")) return param->StdGetResult(params);
    if (SameText(event, "ПолучитьСостояниеЧек")) return param->StdGetCheckState(params);
    if (SameText(event, "УстановитьСостояниеЧек")) return param->StdSetCheckState(params);
    if (SameText(event, "ПолучитьЗначение")) return param->StdGetValue(params);
    if (SameText(event, "УстановитьЗначение")) return param->StdSetValue(params);
    if (SameText(event, "РедактироватьПоКлику")) return param->StdEditButtonClick(params);
    const Variant name = params->CheckValue("ИмяПараметра") ? params->Get_Value("ИмяПараметра") : Variant();
    params->Set_Value("ТипОграничения", Variant(name.IsClear() ? std::string() : name.AsString()));
    if (auto points = Query<IConnectionPoints>(param)) points->FireEvent(event, params);
  }
};

class TSetValueController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetValueController", params, {"Модель", "Текст"});
    ItfCast<IParamBase>(params->Get_Value("Модель"), "IParamBase")
        ->Set_Value(Variant(params->Get_Value("Текст").AsString()));
  }
};

class TSetConditionTypeController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetConditionTypeController", params, {"Модель", "Текст"});
    Ptr<IParamBase> param = ItfCast<IParamBase>(params->Get_Value("Модель"), "IParamBase");
    const std::string text = params->Get_Value("Текст").AsString();
    std::string op;
    if (!ConditionTypeOfCaption(text, op))
      throw EIllegalArgumentException("", "TSetConditionTypeController", "операция не поддерживается:" + text);
    param->Set_ConditionType(op);
  }
};

// ---------------------------------------------------------------------------
// Model changes carried to the row.

class TSetValueParamViewController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetValueParamViewController", params, {"Представление", "Текст"});
    Ptr<IParamsPropertyItf> row = ItfCast<IParamsPropertyItf>(params->Get_Value("Представление"), "IParamsPropertyItf");
    // The row's own set-value event reaches the parameter, which may carry
    // the value back here: the row is set once.
    if (!busy_.insert(row.get()).second) return;
    struct TDone {
      std::set<IParamsPropertyItf*>& busy;
      IParamsPropertyItf* row;
      ~TDone() { busy.erase(row); }
    } done{busy_, row.get()};
    row->Set_Value(params->Get_Value("Текст").AsString());
  }

 private:
  std::set<IParamsPropertyItf*> busy_;
};

class TSetCaptionParamViewController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetCaptionParamViewController", params, {"Представление", "Текст"});
    ItfCast<IParamsPropertyItf>(params->Get_Value("Представление"), "IParamsPropertyItf")
        ->Set_Caption(params->Get_Value("Текст").AsString());
  }
};

class TSetConditionTypeParamViewController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetConditionTypeParamViewController", params, {"Представление", "ТипОграничения"});
    Ptr<IParamsPropertyItf> row = ItfCast<IParamsPropertyItf>(params->Get_Value("Представление"), "IParamsPropertyItf");
    const Variant v = params->Get_Value("ТипОграничения");
    const std::string op = v.IsClear() ? std::string() : v.AsString();
    if (op.empty() || SameText(op, "between")) {
      row->Set_Checked(false);
    } else if (op == "=") {
      row->Set_Checked(true);
    } else if (SameText(op, "in")) {
      row->Set_Checked(true);
      row->Set_CheckState(mcsHorizontal);
    }
  }
};

class TSetPositionParamViewController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetPositionParamViewController", params, {"Позиция", "Параметр"});
    ItfCast<IParamsPropertyItf>(params->Get_Value("Параметр"), "IParamsPropertyItf")
        ->Set_Index(params->Get_Value("Позиция").AsInt());
  }
};

class TSetEnableParamViewController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetEnableParamViewController", params, {"Параметр", "Значение"});
    Ptr<IParamsPropertyItf> row = ItfCast<IParamsPropertyItf>(params->Get_Value("Параметр"), "IParamsPropertyItf");
    TObjectInspector* insp = inspectorOf(Ptr<IInterface>(row->Get_Owner()));
    if (!insp) return;
    // Enabling a row must not move the focus to it.
    auto handler = std::move(insp->OnSelectProperty);
    insp->OnSelectProperty = nullptr;
    struct TRestore {
      TObjectInspector* insp;
      std::function<void(TObjectInspector*, TProperty*)> handler;
      ~TRestore() { insp->OnSelectProperty = std::move(handler); }
    } restore{insp, std::move(handler)};
    row->Set_Enabled(params->Get_Value("Значение").AsBool());
  }
};

class TSetPickListParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetPickListParamController", params, {"Параметр", "СписокЗначений"});
    Ptr<IParamsPropertyItf> row = ItfCast<IParamsPropertyItf>(params->Get_Value("Параметр"), "IParamsPropertyItf");
    TParamsProperty* p = rowUnder(row.get());
    if (!p) return;
    const Variant v = params->Get_Value("СписокЗначений");
    p->PickItems = CommaTextToStrings(v.IsClear() ? std::string() : v.AsString());
    if (p->Owner()) p->Owner()->Refresh();
  }
};

class TSynchronizePropModelToViewController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSynchronizePropModelToViewController", params, {"Представление", "Модель"});
    Ptr<IParamsPropertyItf> row = ItfCast<IParamsPropertyItf>(params->Get_Value("Представление"), "IParamsPropertyItf");
    Ptr<IParamBase> param = ItfCast<IParamBase>(params->Get_Value("Модель"), "IParamBase");
    row->Set_Caption(param->Get_Caption());
    row->Set_Level(param->Get_Level());
    row->Set_Index(param->Get_Position());
  }
};

// ---------------------------------------------------------------------------
// Child binds.

Ptr<IObjectsBind> NewBind(const std::string& defName) {
  Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kObjectBindsFactoryName);
  if (!factory) throw Exception("Фабрика " + std::string(kObjectBindsFactoryName) + " не зарегистрирована");
  Ptr<IObjectsBind> bind = Query<IObjectsBind>(factory->CreateObject(defName, nullptr));
  if (!bind) throw Exception("Связь " + defName + " не создана");
  return bind;
}

// The bind in the main bind's cache under the key, owned by the cache.
void AddBindInCache(const Variant& mainBind, const Ptr<IObjectsBind>& bind, const std::string& key) {
  auto cache = FindValueInObjects(mainBind, "Кэш").AsItf<IObjectCache>();
  if (!cache) throw Exception("у связи нет кэша");
  if (cache->Contains(key)) cache->Remove(key);
  cache->Put(key, Variant(bind), true);
}

Ptr<IObjectsBind> ConnectRowBind(const Ptr<IParamsPropertyItf>& row, int valueType) {
  const std::string def = ParamBindDefName(row->Get_Name(), valueType);
  Ptr<IObjectsBind> bind = NewBind(def);
  bind->Set_Obj("Представление", Ptr<IInterface>(row));
  bind->Set_Obj("Модель", Ptr<IInterface>(row->Get_Model()));
  return bind;
}

void CreateChildBind(const Variant& mainBind, const Ptr<IParamsPropertyItf>& row, const Ptr<IParamBase>& param) {
  if (!row) throw EIllegalArgumentException("", "CreateChildBind", "ParamAdapter");
  const int type = param->Get_ValueType();
  const std::string name = param->Get_Name();
  if (isNumericOrString(type) && !SameText(row->Get_Name(), name + kOperatorSuffix)) {
    auto list = Query<IParamsPropertyListItf>(Ptr<IInterface>(row->Get_Owner()));
    if (!list) throw EIllegalArgumentException("", "CreateChildBind", "Не могу получить список параметров представления");
    CreateChildBind(mainBind, list->FindParam(row->Get_Name() + kOperatorSuffix), param);
  }
  Ptr<IParamBase> model = row->Get_Model();
  const std::string def = ParamBindDefName(row->Get_Name(), model ? model->Get_ValueType() : type);
  Ptr<IObjectsBind> bind = ConnectRowBind(row, model ? model->Get_ValueType() : type);
  if (bind->Connect()) AddBindInCache(mainBind, bind, def + "." + name);
  const std::string mapPath = "Кэш[" + name + "]";
  const std::string key = "Кэш[" + def + "." + name + "]";
  const Variant found = FindValueInObjects(mainBind, mapPath);
  if (found.IsClear()) {
    auto map = Make<TStringKeyMap>();
    map->Put(key, Variant(bind));
    SetValueInObjects(mainBind, mapPath, Variant(Ptr<IStringKeyMap>(map)));
  } else if (auto map = found.AsItf<IStringKeyMap>()) {
    map->Put(key, Variant(bind));
    SetValueInObjects(mainBind, mapPath, found);
  }
}

class TCreateChildBindForParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TCreateChildBindForParamController", params, {"Модель", "Представление", "Связь"});
    Ptr<IParamBase> param = ItfCast<IParamBase>(params->Get_Value("Модель"), "IParamBase");
    CreateChildBind(params->Get_Value("Связь"), rowOf(params, "Представление"), param);
  }
};

class TCreateChildBindsForParamsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TCreateChildBindsForParamsController", params, {"Модель", "Представление", "Связь"});
    auto list = Query<IParamsPropertyListItf>(itfOf(params, "Представление"));
    if (!list)
      throw EIllegalArgumentException("", "TCreateChildBindsForParamsController",
                                      "не могу получить интерфейс: IParamsPropertyListItf");
    Ptr<IList> rows = list->Get_ParamsPropertyAdList();
    for (int i = 0; rows && i < rows->Count(); ++i) {
      auto row = rows->Get(i).AsItf<IParamsPropertyItf>();
      Ptr<IParamBase> model = row ? row->Get_Model() : nullptr;
      if (!model) continue;
      Ptr<IObjectsBind> bind = ConnectRowBind(row, model->Get_ValueType());
      if (bind->Connect()) AddBindInCache(params->Get_Value("Связь"), bind, model->Get_Name());
    }
  }
};

class TDisconnectBindParam : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TDisconnectBindParam", params, {"СвязьПредставления", "МодельПараметра"});
    try {
      const Variant mainBind = params->Get_Value("СвязьПредставления");
      Ptr<IParamBase> param = ItfCast<IParamBase>(params->Get_Value("МодельПараметра"), "IParamBase");
      auto map = FindValueInObjects(mainBind, "Кэш[" + param->Get_Name() + "]").AsItf<IStringKeyMap>();
      if (!map) throw Exception("нет связей параметра");
      for (const std::string& key : map->Keys()) {
        auto child = map->Get(key).AsItf<IObjectsBind>();
        if (child) child->Disconnect();
        SetValueInObjects(mainBind, key, Variant::Null());
        if (auto obj = Query<IObject>(child)) obj->Finalize();
      }
    } catch (const std::exception&) {
      throw EIllegalArgumentException("", "TDisconnectBindParam", "Не могу освоюодить связь");
    }
  }
};

// The values of an enumeration row's ticked flag rows, as comma text.
class TGetResultEnumFromView : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TGetResultEnumFromView", params, {"Представление", "Результат"});
    Ptr<IParamsPropertyItf> row = ItfCast<IParamsPropertyItf>(params->Get_Value("Представление"), "IParamsPropertyItf");
    auto list = Query<IParamsPropertyListItf>(Ptr<IInterface>(row->Get_Owner()));
    if (!list)
      throw EIllegalArgumentException("", "TGetResultEnumFromView", "Не могу получить интерфейс IParamsPropertyListItf");
    std::vector<std::string> values;
    for (const std::string& item : row->Get_PickList()) {
      Ptr<IParamsPropertyItf> flag = list->FindParam(row->Get_Name() + "." + pickName(item));
      if (flag && flag->Get_Checked()) values.push_back(item.find('=') == std::string::npos ? item : item.substr(item.find('=') + 1));
    }
    params->Set_Value("Результат", Variant(StringsToCommaText(values)));
  }
};

// ---------------------------------------------------------------------------
// Removal, search and folding.

class TDeleteParmaFromView : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TDeleteParmaFromView", params, {"Представление", "МодельПараметра"});
    auto list = Query<IParamsPropertyListItf>(itfOf(params, "Представление"));
    if (!list)
      throw EIllegalArgumentException("", "TDeleteParmaFromView", "Не могу получить интерфейс IParamsPropertyListItf");
    list->RemoveParam(ItfCast<IParamBase>(params->Get_Value("МодельПараметра"), "IParamBase")->Get_Name());
  }
};

class TFindParamInParamsConstraintController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TFindParamInParamsConstraintController", params, {"Параметры", "Имя"});
    Ptr<IParamsConstraint> panel = ItfCast<IParamsConstraint>(params->Get_Value("Параметры"), "IParamsConstraint");
    Ptr<IParamBase> param;
    panel->FindParam(params->Get_Value("Имя").AsString(), param);
    params->Set_Value("Параметр", param ? Variant(param) : Variant::Null());
  }
};

class TSetHiddenParamsViewController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetHiddenParamsViewController", params, {"ПанельЗакладок"});
    auto view = ItfCast<IViewControl>(params->Get_Value("ПанельЗакладок"), "IViewControl");
    TControl* tabs = view->Get_Control();
    TWinControl* panel = tabs ? tabs->Parent() : nullptr;
    if (!panel) throw EIllegalArgumentException("", "TSetHiddenParamsViewController", "нет панели закладок");
    if (panel->Width() < 25) {
      panel->SetWidth(panel->Tag());
    } else {
      panel->SetTag(panel->Width());
      panel->SetWidth(24);
    }
  }
};

template <class T>
Ptr<IController> make() {
  return Ptr<IController>(Make<T>());
}

}  // namespace

std::string ParamBindDefName(const std::string& rowKey, int valueType) {
  const std::string prefix = "Платформа.ПанельПараметров.Параметр.";
  if (rowKey.find(kOperatorSuffix) != std::string::npos) return prefix + "Ограничение.СвязьСМоделью";
  switch (valueType) {
    case ptClassifier: case ptStringClassifier: return prefix + "Классификатор.СвязьСМоделью";
    case ptLayer: return prefix + "Слой.СвязьСМоделью";
    case ptEnum: return prefix + "Перечисление.СвязьСМоделью";
    case ptFlagEx: return prefix + "ФлагРасш.СвязьСМоделью";
    case ptFlag: return prefix + "Флаг.СвязьСМоделью";
    case ptPickListEx: return prefix + "ПикЛистРасш.СвязьСМоделью";
    default: return prefix + "СвязьСМоделью";
  }
}

bool ConditionTypeOfCaption(const std::string& caption, std::string& op) {
  static const std::pair<const char*, const char*> kOps[] = {
      {"Равно", "="},           {"Больше", ">"},           {"Меньше", "<"},
      {"Больше или равно", ">="}, {"Меньше или равно", "<="}, {"Не равно", "<>"},
      {"Содержит строку", "containing"}, {"Начинается с", "starting"}};
  for (const auto& [c, o] : kOps)
    if (SameText(caption, c)) {
      op = o;
      return true;
    }
  return false;
}

Ptr<IController> NewParamsPanelController(const char* className) {
  const std::string c = className;
  if (c == "TAdditionIntParamController") return make<TAdditionIntParamController>();
  if (c == "TAdditionFloatParamController") return make<TAdditionFloatParamController>();
  if (c == "TAdditionStringParamController") return make<TAdditionStringParamController>();
  if (c == "TAdditionDateParamController") return make<TAdditionDateParamController>();
  if (c == "TAdditionCLSParamController") return make<TAdditionCLSParamController>();
  if (c == "TAdditionFlagParamController") return make<TAdditionFlagParamController>();
  if (c == "TAdditionFlagParamControllerEx") return make<TAdditionFlagParamControllerEx>();
  if (c == "TAdditionPickListExParamController") return make<TAdditionPickListExParamController>();
  if (c == "TAdditionEnumParamController") return make<TAdditionEnumParamController>();
  if (c == "TAdditionLayerParamController") return make<TAdditionLayerParamController>();
  if (c == "TAdditionPickListParamController") return make<TAdditionPickListParamController>();
  if (c == "TAdditionCustomParamController") return make<TAdditionCustomParamController>();
  if (c == "TBuildParamsForEnum") return make<TBuildParamsForEnum>();
  if (c == "TBuildParamsViewFromModel") return make<TBuildParamsViewFromModel>();
  if (c == "TBuildParamViewFromModel") return make<TBuildParamViewFromModel>();
  if (c == "TRedirectionController") return make<TRedirectionController>();
  if (c == "TSetValueController") return make<TSetValueController>();
  if (c == "TSetConditionTypeController") return make<TSetConditionTypeController>();
  if (c == "TSetValueParamViewController") return make<TSetValueParamViewController>();
  if (c == "TSetCaptionParamViewController") return make<TSetCaptionParamViewController>();
  if (c == "TSetConditionTypeParamViewController") return make<TSetConditionTypeParamViewController>();
  if (c == "TSetPositionParamViewController") return make<TSetPositionParamViewController>();
  if (c == "TSetEnableParamViewController") return make<TSetEnableParamViewController>();
  if (c == "TSetPickListParamController") return make<TSetPickListParamController>();
  if (c == "TSynchronizePropModelToViewController") return make<TSynchronizePropModelToViewController>();
  if (c == "TCreateChildBindsForParamsController") return make<TCreateChildBindsForParamsController>();
  if (c == "TCreateChildBindForParamController") return make<TCreateChildBindForParamController>();
  if (c == "TDisconnectBindParam") return make<TDisconnectBindParam>();
  if (c == "TGetResultEnumFromView") return make<TGetResultEnumFromView>();
  if (c == "TDeleteParmaFromView") return make<TDeleteParmaFromView>();
  if (c == "TFindParamInParamsConstraintController") return make<TFindParamInParamsConstraintController>();
  if (c == "TSetHiddenParamsViewController") return make<TSetHiddenParamsViewController>();
  return nullptr;
}

}  // namespace vt
