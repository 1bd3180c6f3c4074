/*
 * Builds the rows of a parameters panel from a model and keeps rows and parameters in step. The
 * controllers are small commands: Perform reads its inputs from a bag of named values and puts
 * answers such as "Результат" back into it. A parameter's value type picks an add event, whose
 * controller makes the inspector row; child binds then tie row and parameter together and are kept
 * in the main bind's cache. Choosing a layer leaves a mark on its parameter, which later
 * controllers need before they add the layer's fields or versions. NewParamsPanelController turns
 * a class name into a controller.
 */
#include "lib/handbooks/ParamsPanelControllers.h"

#include <charconv>
#include <set>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/handbooks/HandbookLink.h"
#include "lib/handbooks/HostLinkedFields.h"
#include "platform/expr/ClsMasks.h"
#include "platform/host/HandBookCollection.h"
#include "platform/host/ModalForms.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/itf/ObjectsBind.h"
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

// Appended to a parameter's name, this gives the key of its operator row. The bind, lookup and
// removal code below find the operator row by the same suffix.
constexpr const char* kOperatorSuffix = ".Ограничение";
// The parameter that holds the layer itself; the integer, enumeration and operator rows leave it
// out.
constexpr const char* kLayerParamName = "$Layer";

// Panel value types.
enum : int {
  // These numbers are compared directly with Get_ValueType. TAddLayerParamsToModelEx repeats some
  // of them as literals in its template sets, so a change here has to be made there too.
  ptHandbook = 0,
  ptInteger = 1,
  ptFloat = 2,
  ptString = 3,
  ptMoney = 4,
  ptDate = 5,
  ptClassifier = 6,
  ptFlag = 7,
  ptEnum = 8,
  ptReference = 9,
  ptPickListEx = 13,
  ptFlagEx = 14,
  ptLayer = 15,
  ptStringClassifier = 22,
};

// The types that get a second row for the comparison operator. TAdditionPickListParamController,
// CreateChildBind and TDeletePickListParamController all ask this function, so operator rows are
// made, bound and removed for the same set of types.
bool isNumericOrString(int t) {
  return t == ptInteger || t == ptFloat || t == ptString || t == ptMoney || t == ptReference;
}

// The interface a bag entry holds; nil for anything else.
Ptr<IInterface> itfOf(IParamValues* params, const char* name) {
  const Variant v = params->Get_Value(name);
  return v.IsInterface() ? v.AsInterface() : nullptr;
}

// Joins the bag lookup and the interface query, so a missing entry and an object of another kind
// both reach the caller as one null check.
Ptr<IParamBase> paramOf(IParamValues* params, const char* name) { return Query<IParamBase>(itfOf(params, name)); }

Ptr<IParamsPropertyItf> rowOf(IParamValues* params, const char* name) {
  return Query<IParamsPropertyItf>(itfOf(params, name));
}

// The inspector row under an adapter (nil when the adapter is of another
// class or its row is gone).
TParamsProperty* rowUnder(IParamsPropertyItf* adapter) {
  // A cast of a null adapter gives null as well, so callers may pass one.
  auto* a = dynamic_cast<TParamsPropertyAdapter*>(adapter);
  return a ? a->Property() : nullptr;
}

// Goes from the view to its control and casts that; null when the view has no control or the
// control is not an object inspector.
TObjectInspector* inspectorOf(const Ptr<IInterface>& view) {
  auto control = Query<IViewControl>(view);
  return control ? dynamic_cast<TObjectInspector*>(control->Get_Control()) : nullptr;
}

// The editor buttons of a parameter's edit style (none: unchanged).
void applyStyle(IParamBase* param, TProperty* row) {
  // A parameter without a style leaves the row's buttons as they were.
  if (Ptr<IParamBaseStyle> style = param->Get_ParamStyle()) row->EditStyle = EditStyleOfText(style->Get_EditStyle());
}

// Cuts at the first "=", so "Содержит строку=containing" gives "Содержит строку" and "Равно=="
// gives "Равно". An item without "=" is its own name.
std::string pickName(const std::string& line) {
  const auto eq = line.find('=');
  return eq == std::string::npos ? line : line.substr(0, eq);
}

// Pick items of a comma text, the value the name of the first.
void applyPickList(IParamBase* param, TProperty* row) {
  // With an empty list the row's text stays as it is; otherwise the row starts on the first item's
  // name.
  row->PickItems = CommaTextToStrings(param->Get_ListValues());
  if (!row->PickItems.empty()) row->SetValueText(pickName(row->PickItems.front()));
}

// ---------------------------------------------------------------------------
// Rows of the parameters.

class TAdditionParamController : public TBaseObject, public virtual IController {
 public:
  // Keeps the pointer without copying the text, so the name must outlive the controller; the
  // classes below pass string literals.
  explicit TAdditionParamController(const char* className) : className_(className) {}
  void Perform(IParamValues* params) override {
    CheckRequiredParams(className_, params, {"Представление", "МодельПараметра"});
    Ptr<IInterface> view = itfOf(params, "Представление");
    Ptr<IParamBase> param = paramOf(params, "МодельПараметра");
    // A parameter of another kind is passed over silently and "Результат" is left alone. That lets
    // several add controllers hear the same event, each taking the types it knows.
    if (!param || !Handles(param.get())) return;
    Ptr<IParamsPropertyItf> result = AddParam(view, param);
    // Null here means that the row was made but the view keeps no parameter list and so gave no
    // adapter.
    params->Set_Value("Результат", result ? Variant(result) : Variant::Null());
  }

 protected:
  // Tells whether this controller is the one for the parameter; asked before any row is made.
  virtual bool Handles(IParamBase* param) = 0;
  // The kind's settings of a new row.
  virtual void Settle(IParamBase* param, TParamsProperty* row) = 0;
  virtual const char* FailureText() const { return "Не могу добавить параметр на Панель"; }

  // Adds the row, ties it to the parameter and lists its adapter on the view.
  virtual Ptr<IParamsPropertyItf> AddParam(const Ptr<IInterface>& view, const Ptr<IParamBase>& param) {
    // The common fields are filled before Settle, so a kind can override them. finish comes last
    // because it records the row's final index.
    try {
      TParamsProperty* row = newRow(view, param.get());
      // Tab takes the parameter's internal name, while Name takes the caption the user reads.
      row->Tab = param->Get_Name();
      row->Name = param->Get_Caption();
      row->Level = param->Get_Level();
      row->ReadOnly = param->Get_Edit();
      Settle(param.get(), row);
      return finish(view, param, row);
    } catch (const std::exception&) {
      // The caller gets the kind's own text whatever the cause was, including the exceptions
      // thrown by newRow and the settle functions.
      throw EIllegalArgumentException(className_, "AddParam", FailureText());
    }
  }

  // A row is added at the end and then moved when the parameter has a position of 0 or more. A
  // negative position, such as the -1 set for new parameters below, leaves it at the end.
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
    // Writes the real index back, so a parameter that came with -1 knows its place from here on.
    param->Set_Position(row->Index());
    // Remembering the row is optional: a parameter without this interface still gets its row.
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
  // Turns a set of value types and a settle function into a complete add controller, so the kinds
  // below differ just in these arguments. The failure text is kept as a plain pointer, like the
  // class name.
  TKindAddition(const char* className, std::set<int> types, bool noLayer, TSettle settle,
                const char* failure = "Не могу добавить параметр на Панель")
      : TAdditionParamController(className),
        types_(std::move(types)),
        noLayer_(noLayer),
        settle_(settle),
        failure_(failure) {}

 protected:
  bool Handles(IParamBase* param) override {
    // The name is tested before the type, so the layer parameter is refused even when its type is
    // in the set.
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
// The mask is taken as it stands, unlike the classifier's below.
void settleDate(IParamBase* p, TParamsProperty* row) {
  row->ValueKind = 4;
  applyStyle(p, row);
  row->EditMask = p->Get_Mask();
}
// Turns "00.00" into "99.99". In Delphi-style edit masks 0 demands a digit while 9 lets the place
// stay blank; TSetValueCLSController later turns such blanks into zeros.
void settleClassifier(IParamBase* p, TParamsProperty* row) {
  applyStyle(p, row);
  std::string mask = p->Get_Mask();
  for (char& c : mask)
    if (c == '0') c = '9';
  row->EditMask = mask;
}
// The row is enabled or disabled with its parameter at once, not just on a later change.
void settleFlag(IParamBase* p, TParamsProperty* row) {
  row->ValueKind = 1;
  applyStyle(p, row);
  row->Enabled = p->Get_Enabled();
}
// Options is assigned here, which drops the options a new row starts with, whereas
// settlePickListEx adds to them. The row starts on the first pick item.
void settleFlagEx(IParamBase* p, TParamsProperty* row) {
  row->ValueKind = 1;
  applyStyle(p, row);
  row->Options = poPickListNames;
  applyPickList(p, row);
}
// Keeps the row's starting options and adds the pick-list names to them. Enabled follows the
// parameter, and the first pick item becomes the shown value.
void settlePickListEx(IParamBase* p, TParamsProperty* row) {
  row->ValueKind = 1;
  applyStyle(p, row);
  row->Options |= poPickListNames;
  row->Enabled = p->Get_Enabled();
  applyPickList(p, row);
}
// For an enumeration the parameter's list values are not items but the enumeration's number as
// text: "12" asks the enum store for the names of enumeration 12. The items come back as comma
// text.
void settleEnum(IParamBase* p, TParamsProperty* row) {
  row->ValueKind = 1;
  row->Options = poPickListNames;
  Ptr<TLayersManager> manager = FindLayersManager();
  // Thrown inside AddParam's try block, so the caller sees the kind's failure text in its place.
  if (!manager) throw Exception("не могу получить менеждер слоев");
  row->PickItems =
      CommaTextToStrings(manager->GetEnumStore().GetNames(Variant(Variant(p->Get_ListValues()).AsInt()), false));
}
// "Очистить" is put first, and TAddLayersHistoryController inserts new layers right behind it.
// Picking it makes TSetValueLayersController clear the layer.
void settleLayer(IParamBase* p, TParamsProperty* row) {
  row->EditStyle = EditStyleOfText("ebsPickList,ebsEllipsis");
  row->Options = poPickListNames;
  row->NameFontStyle |= fsBold;
  row->PickItems = {"Очистить="};
  // A layer chosen before the row is made: its history and its name.
  Ptr<IList> history = p->Get_History();
  for (int i = 0; history && i < history->Count(); ++i) {
    const Variant line = history->Get(i);
    // The saved history may itself contain the clearing item, as TAddLayersHistoryController
    // stores the whole pick list; it is skipped so that it appears once.
    if (!line.IsClear() && line.AsString() != "Очистить=") row->PickItems.push_back(line.AsString());
  }
  const Variant value = p->Get_Value();
  // An empty value is not written, which leaves the new row's text untouched.
  if (!value.IsClear() && !value.AsString().empty()) row->SetValueText(value.AsString());
}

// References are entered as numbers and share the integer row.
class TAdditionIntParamController : public TKindAddition {
 public:
  TAdditionIntParamController()
      : TKindAddition("TAdditionIntParamController", std::set<int>{ptInteger, ptReference}, true, &settleInteger) {}
};
// Money amounts share the fractional row.
class TAdditionFloatParamController : public TKindAddition {
 public:
  TAdditionFloatParamController()
      : TKindAddition("TAdditionFloatParamController", std::set<int>{ptFloat, ptMoney}, false, &settleFloat) {}
};
class TAdditionStringParamController : public TKindAddition {
 public:
  TAdditionStringParamController()
      : TKindAddition("TAdditionStringParamController", std::set<int>{ptString}, false, &settleString) {}
};
class TAdditionDateParamController : public TKindAddition {
 public:
  TAdditionDateParamController()
      : TKindAddition("TAdditionDateParamController", std::set<int>{ptDate}, false, &settleDate,
                      "Не могу добавить Дата на Панель") {}
};
// Handbook, classifier and string classifier parameters look the same on the panel; they part ways
// when a value is stored or shown, where the string kind keeps its code as text.
class TAdditionCLSParamController : public TKindAddition {
 public:
  TAdditionCLSParamController()
      : TKindAddition("TAdditionCLSParamController", std::set<int>{ptHandbook, ptClassifier, ptStringClassifier}, false,
                      &settleClassifier) {}
};
class TAdditionFlagParamController : public TKindAddition {
 public:
  TAdditionFlagParamController()
      : TKindAddition("TAdditionFlagParamController", std::set<int>{ptFlag}, false, &settleFlag, kFlagFailure) {}
};
class TAdditionFlagParamControllerEx : public TKindAddition {
 public:
  TAdditionFlagParamControllerEx()
      : TKindAddition("TAdditionFlagParamControllerEx", std::set<int>{ptFlagEx}, false, &settleFlagEx, kFlagFailure) {}
};
class TAdditionPickListExParamController : public TKindAddition {
 public:
  TAdditionPickListExParamController()
      : TKindAddition("TAdditionPickListExParamController", std::set<int>{ptPickListEx}, false, &settlePickListEx,
                      kFlagFailure) {}
};
// Makes the enumeration's own row. The flag rows for its items are made separately by
// TBuildParamsForEnum.
class TAdditionEnumParamController : public TKindAddition {
 public:
  TAdditionEnumParamController()
      : TKindAddition("TAdditionEnumParamController", std::set<int>{ptEnum}, true, &settleEnum) {}
};
class TAdditionLayerParamController : public TKindAddition {
 public:
  TAdditionLayerParamController()
      : TKindAddition("TAdditionLayerParamController", std::set<int>{ptLayer}, false, &settleLayer) {}
};

// The operator row of a numeric or string parameter.
class TAdditionPickListParamController : public TAdditionParamController {
 public:
  TAdditionPickListParamController() : TAdditionParamController("TAdditionPickListParamController") {}

 protected:
  // Uses the shared type test, so a date, flag or classifier gets no operator row.
  bool Handles(IParamBase* param) override {
    return param->Get_Name() != kLayerParamName && isNumericOrString(param->Get_ValueType());
  }
  // Nothing to settle: the override of AddParam below does the whole work and does not call this.
  void Settle(IParamBase*, TParamsProperty*) override {}
  Ptr<IParamsPropertyItf> AddParam(const Ptr<IInterface>& view, const Ptr<IParamBase>& param) override {
    try {
      TParamsProperty* row = newRow(view, param.get());
      // The suffix keeps this row's key apart from the value row of the same parameter;
      // ParamBindDefName also reads it to pick the operator's bind.
      row->Tab = param->Get_Name() + kOperatorSuffix;
      row->Name = "Тип ограничения";
      // One level deeper than the parameter, so the operator row is nested.
      row->Level = param->Get_Level() + 1;
      row->EditStyle = EditStyleOfText("ebsPickList");
      row->Options |= poPickListNames;
      row->ReadOnly = true;
      const int t = param->Get_ValueType();
      // Text and references are searched by substring, beginning or equality; numbers get the six
      // comparisons. Items have the form name=operator, so "Больше или равно=>=" shows "Больше или
      // равно" and stands for ">=".
      if (t == ptString || t == ptReference) {
        row->PickItems = {"Содержит строку=containing", "Начинается с=starting", "Равно=="};
        row->SetValueText("Содержит строку");
      } else {
        row->PickItems = {
            "Равно==", "Больше=>", "Меньше=<", "Больше или равно=>=", "Меньше или равно=<=", "Не равно=<>"};
        row->SetValueText("Равно");
      }
      // The parameter must start with the operator the row shows. "Содержит строку" gives
      // "containing", and "Равно" gives "=". The captions in the lists above therefore have to
      // match those in ConditionTypeOfCaption.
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
  // An absent entry counts as not set, so callers need no test of their own.
  return ParamPresent(params, name) && params->Get_Value(name).AsInt() != 0;
}

// The templates panel (finalized by the guard).
struct TTemplatesPanel {
  // The panel is opened when the guard is made and finalized at the end of the guard's scope, also
  // when an exception leaves it.
  Ptr<IParamsConstraint> panel = CreateParamsConstraint(kParamTemplatesAssembly);
  ~TTemplatesPanel() {
    if (panel) panel->Finalize();
  }
};

// The first template record of a type (3 for 9); nil when none.
Ptr<IParamBaseDef> FindPrototypeForParam(int type) {
  // References have no template of their own here and borrow the string one.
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
  // Copies field by field into a new record. The connections are passed on as the template gives
  // them, so code that wants to change one has to copy it first, as MapHandbookConnection does.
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
  // The style gets its own object, because make and TAddLayerParamsToModelEx rewrite its button
  // text.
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
  // Finds or makes a parameter by name. An existing one is reused with its caption and type as
  // they are, unless "Перезаписать" is true: then it is deleted and built anew. A given "Значение"
  // is written in either case.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TAdditionCustomParamController", params,
                        {"ТипПараметра", "КоллекцияПараметров", "Имя", "Подпись"});
    Ptr<IParamsConstraint> panel = Query<IParamsConstraint>(itfOf(params, "КоллекцияПараметров"));
    // Without a parameter collection nothing happens and "Результат" is not set.
    if (!panel) return;
    int type = params->Get_Value("ТипПараметра").AsInt();
    // The handbook flag wins over the type the caller gave.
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
  static Ptr<IParamBase> make(IParamsConstraint* panel, int type, const std::string& name, const std::string& caption,
                              IParamValues* params) {
    Ptr<IParamBaseDef> tmpl = FindPrototypeForParam(type);
    Ptr<IParamBase> param;
    // No template of this type: the record is put together from the caller's entries alone. The
    // button text grows by pieces that end in a comma, so a date with a pick list gets
    // "ebsCalendar,ebsPickList,".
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
      // -1 asks newRow to leave the row at the end.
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
    // The template's own position is dropped; without "Позиция" the new parameter goes to the end.
    record->Set_Position(-1);
    record->Set_Name(name);
    record->Set_Caption(caption);
    record->Set_Enabled(true);
    record->Set_Visible(true);
    // A template may come without a style, and the button text is read from the style on the next
    // line.
    if (!record->Get_ParamStyle()) record->Set_ParamStyle(Ptr<IParamBaseStyleDef>(Make<TParamBaseStyleDefImpl>()));
    std::string editStyle = record->Get_ParamStyle()->Get_EditStyle();
    // The level is reset as well: without "Уровень" it is 0, whatever the template had.
    record->Set_Level(ParamPresent(params, "Уровень") ? params->Get_Value("Уровень").AsInt() : 0);
    if (type == ptDate) editStyle += ",ebsCalendar";
    if (ParamPresent(params, "Позиция")) record->Set_Position(params->Get_Value("Позиция").AsInt());
    if (flagSet(params, "ЭтоСправочник")) editStyle += ",ebsEllipsis";
    if (ParamPresent(params, "ПикЛист")) {
      editStyle += ",ebsPickList";
      record->Set_ListValues(params->Get_Value("ПикЛист").AsString());
    }
    // The pieces are added with a leading comma. When the template's text was empty,
    // ",ebsCalendar" is left, and the first character is cut to give "ebsCalendar".
    if (!editStyle.empty() && editStyle[0] == ',') editStyle.erase(0, 1);
    record->Get_ParamStyle()->Set_EditStyle(editStyle);
    panel->AddParam(Ptr<IParamBaseDef>(record), param);
    // The collection may give back no parameter. When it does, name, caption and state are set on
    // the live parameter too, not just on its record.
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
    if (!manager) throw EIllegalArgumentException("", "TBuildParamsForEnum.Perform", "не могу получить менеждер слоев");
    // As in settleEnum, the parameter's list values hold the enumeration's number, from which the
    // enum store gives the items.
    const std::vector<std::string> items =
        CommaTextToStrings(manager->GetEnumStore().GetNames(Variant(Variant(param->Get_ListValues()).AsInt()), false));
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Asked for inside the loop, so an enumeration without items passes even on a view that
      // takes no events.
      auto points = Query<IConnectionPoints>(view.IsInterface() ? view.AsInterface() : nullptr);
      if (!points)
        throw EIllegalArgumentException("", "TBuildParamsForEnum.Perform",
                                        "Не могу получить интерфейс IConnectionPoints");
      Ptr<IParamBase> clone = Query<IParamBase>(param->Clone());
      const std::string item = pickName(items[i]);
      // The name is parameter, dot, item: item "Новый" of "Статус" becomes "Статус.Новый".
      // TGetResultEnumFromView and TDeleteEnumParamsController rebuild this name to find the row,
      // so the three must agree.
      clone->Set_Name(clone->Get_Name() + "." + item);
      clone->Set_Caption(item);
      // The clone came from an enumeration parameter; as a flag it takes the check row and, on
      // removal or binding, the flag's path.
      clone->Set_ValueType(ptFlag);
      clone->Set_Level(clone->Get_Level() + 1);
      clone->Set_Position(clone->Get_Position() + static_cast<int>(i) + 1);
      clone->Set_ParamStyle(flagStyle);
      // The row itself is made by whoever handles the flag event on the view.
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
      // The inner scope finalizes the templates panel before the style is used. The loop does not
      // stop at a match, so the last flag template's style is taken.
      TTemplatesPanel t;
      Ptr<IList> list = t.panel ? t.panel->Get_Params() : nullptr;
      for (int i = 0; list && i < list->Count(); ++i)
        if (auto p = list->Get(i).AsItf<IParamBase>(); p && p->Get_ValueType() == ptFlag) style = p->Get_ParamStyle();
    }
    if (style) return style;
    // Stands in when no flag template has a style, so the clones still get a check button.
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
  // Gives the event whose controllers make the row for this type. The argument single matters for
  // enumerations alone: built one at a time they have their own event, in a full build they use
  // the general one. Types without a case also use the general event.
  switch (type) {
    case ptHandbook:
    case ptClassifier:
    case ptStringClassifier:
      return "ДобавлениеПараметраКлассификатор";
    case ptInteger:
    case ptReference:
      return "ДобавлениеПараметраЦелое";
    case ptFloat:
    case ptMoney:
      return "ДобавлениеПараметраДробное";
    case ptString:
      return "ДобавлениеПараметраСтрока";
    case ptDate:
      return "ДобавлениеПараметраДата";
    case ptFlag:
      return "ДобавлениеПараметраФлаг";
    case ptEnum:
      return single ? "ДобавлениеПараметраПеречисление" : "ДобавлениеПараметра";
    case ptPickListEx:
      return "ДобавлениеПараметраПикЛистРасш";
    case ptFlagEx:
      return "ДобавлениеПараметраФлагРасш";
    case ptLayer:
      return "ДобавлениеПараметраСлой";
    default:
      return "ДобавлениеПараметра";
  }
}

// Fires the parameter's add event on the view; the bag it was fired with
// (nil when the view has no connection points).
Ptr<IParamValues> FireAddParamEvent(const Variant& view, const Ptr<IParamBase>& param, bool single) {
  auto points = Query<IConnectionPoints>(view.IsInterface() ? view.AsInterface() : nullptr);
  if (!points) return nullptr;
  // The handlers write into this bag, which is why it is returned: TBuildParamViewFromModel reads
  // the new row from it.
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
    // The events run handlers that may change the model's list, so the walk goes over a copy,
    // whose counted pointers also keep the parameters alive.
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
    // Passes the new row up to the caller's bag. When no handler left one, the caller's entry
    // stays as it was.
    if (bag && bag->CheckValue("ПараметрПредставления"))
      params->Set_Value("ПараметрПредставления", bag->Get_Value("ПараметрПредставления"));
  }
};

// ---------------------------------------------------------------------------
// View events relayed to the model.

class TRedirectionController : public TBaseObject, public virtual IController {
 public:
  // Relays a view's event by name. Six standard events go straight to the parameter's own methods,
  // whose answers land in the same bag; any other name is fired on the parameter's connection
  // points. Names are compared without regard to case, and a bag without "ИмяСобытия" is ignored.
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
    // For the other events the parameter's name is also put under "ТипОграничения", as empty text
    // when there is none, so the handlers find that entry set.
    const Variant name = params->CheckValue("ИмяПараметра") ? params->Get_Value("ИмяПараметра") : Variant();
    params->Set_Value("ТипОграничения", Variant(name.IsClear() ? std::string() : name.AsString()));
    if (auto points = Query<IConnectionPoints>(param)) points->FireEvent(event, params);
  }
};

class TSetValueController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetValueController", params, {"Модель", "Текст"});
    // The value is stored as text whatever the parameter's type is.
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
    // An unknown caption raises an error and leaves the parameter's operator as it was.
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
    // Clears the mark on the way out, also when Set_Value throws; a row left marked would ignore
    // later updates.
    struct TDone {
      std::set<IParamsPropertyItf*>& busy;
      IParamsPropertyItf* row;
      ~TDone() { busy.erase(row); }
    } done{busy_, row.get()};
    row->Set_Value(params->Get_Value("Текст").AsString());
  }

 private:
  // Rows being set right now, by address, so an update of one row does not hold up another. The
  // guard works when the nested call reaches this same object; with a new controller per call the
  // set would be empty each time.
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
    // A cleared value is read as no operator, which unticks the row.
    const std::string op = v.IsClear() ? std::string() : v.AsString();
    // Shows the operator as the row's tick: none and "between" untick it, "=" ticks it, and "in"
    // ticks it and then sets the horizontal mark. Other operators, such as ">" or "containing",
    // leave the tick alone.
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
    // Here the row is passed as "Параметр", not as "Представление" as in the value and caption
    // controllers.
    ItfCast<IParamsPropertyItf>(params->Get_Value("Параметр"), "IParamsPropertyItf")
        ->Set_Index(params->Get_Value("Позиция").AsInt());
  }
};

class TSetEnableParamViewController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetEnableParamViewController", params, {"Параметр", "Значение"});
    Ptr<IParamsPropertyItf> row = ItfCast<IParamsPropertyItf>(params->Get_Value("Параметр"), "IParamsPropertyItf");
    // The inspector is reached through the row's owner. Without one the method ends here and the
    // row's state is not changed.
    TObjectInspector* insp = inspectorOf(Ptr<IInterface>(row->Get_Owner()));
    if (!insp) return;
    // Enabling a row must not move the focus to it.
    auto handler = std::move(insp->OnSelectProperty);
    // A moved-from std::function may still hold something, so it is emptied explicitly.
    insp->OnSelectProperty = nullptr;
    // Puts the handler back at the end of the scope, also when Set_Enabled throws.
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
    // The items are set on the inspector row itself, which exists under a TParamsPropertyAdapter
    // alone; other adapters are passed over.
    TParamsProperty* p = rowUnder(row.get());
    if (!p) return;
    const Variant v = params->Get_Value("СписокЗначений");
    // A cleared value empties the list.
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
    // Brings over caption, level and position; value and operator have their own controllers.
    row->Set_Caption(param->Get_Caption());
    row->Set_Level(param->Get_Level());
    row->Set_Index(param->Get_Position());
  }
};

// ---------------------------------------------------------------------------
// Child binds.

Ptr<IObjectsBind> NewBind(const std::string& defName) {
  // Makes a bind by the name of its definition, with no ends attached yet. A missing factory and
  // an unknown definition both raise an error, so callers need no null check.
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
  // A bind made again for the same parameter takes the place of the old one.
  if (cache->Contains(key)) cache->Remove(key);
  cache->Put(key, Variant(bind), true);
}

Ptr<IObjectsBind> ConnectRowBind(const Ptr<IParamsPropertyItf>& row, int valueType) {
  // The definition is picked from the row's key as well as the type, so an operator row gets a
  // different one from its value row.
  const std::string def = ParamBindDefName(row->Get_Name(), valueType);
  Ptr<IObjectsBind> bind = NewBind(def);
  // Sets the two ends and no more: despite the name, the caller still has to call Connect.
  bind->Set_Obj("Представление", Ptr<IInterface>(row));
  bind->Set_Obj("Модель", Ptr<IInterface>(row->Get_Model()));
  return bind;
}

// Binds a row to its parameter and files the bind in the main bind's cache. For a numeric or
// string parameter the operator row is bound first by a recursive call; its key already has the
// suffix, so the recursion stops after one step.
void CreateChildBind(const Variant& mainBind, const Ptr<IParamsPropertyItf>& row, const Ptr<IParamBase>& param) {
  if (!row) throw EIllegalArgumentException("", "CreateChildBind", "ParamAdapter");
  const int type = param->Get_ValueType();
  const std::string name = param->Get_Name();
  if (isNumericOrString(type) && !SameText(row->Get_Name(), name + kOperatorSuffix)) {
    auto list = Query<IParamsPropertyListItf>(Ptr<IInterface>(row->Get_Owner()));
    if (!list)
      throw EIllegalArgumentException("", "CreateChildBind", "Не могу получить список параметров представления");
    // Expects the operator row to be on the view already: a lookup that gives null ends in the
    // exception at the top of this function.
    CreateChildBind(mainBind, list->FindParam(row->Get_Name() + kOperatorSuffix), param);
  }
  Ptr<IParamBase> model = row->Get_Model();
  // The type comes from the row's model when there is one, and from the passed parameter
  // otherwise.
  const std::string def = ParamBindDefName(row->Get_Name(), model ? model->Get_ValueType() : type);
  Ptr<IObjectsBind> bind = ConnectRowBind(row, model ? model->Get_ValueType() : type);
  // The cache key joins definition and parameter name, so the value row and the operator row of
  // one parameter do not overwrite each other.
  if (bind->Connect()) AddBindInCache(mainBind, bind, def + "." + name);
  // A second cache entry, under the bare parameter name, is a map of the paths to that parameter's
  // binds. For "Цена" it lists "Кэш[….СвязьСМоделью.Цена]" and the operator's
  // "Кэш[….Ограничение.СвязьСМоделью.Цена]". TDisconnectBindParam walks this map.
  const std::string mapPath = "Кэш[" + name + "]";
  const std::string key = "Кэш[" + def + "." + name + "]";
  const Variant found = FindValueInObjects(mainBind, mapPath);
  // The first bind of a parameter makes the map, a later one adds to it. For a number the operator
  // row makes it and the value row joins.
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
    // Puts the view's row, which may be null, into CreateChildBind; that function reports the
    // missing row.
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
    // Goes through the rows the view already has and binds each one that has a model. It files the
    // binds under the parameter's name and makes no map of paths, unlike CreateChildBind.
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
      // The map that CreateChildBind filled; without it there is nothing to undo and the call
      // fails.
      auto map = FindValueInObjects(mainBind, "Кэш[" + param->Get_Name() + "]").AsItf<IStringKeyMap>();
      if (!map) throw Exception("нет связей параметра");
      // The map's keys are full paths into the main bind. Each child is disconnected, its cache
      // entry set to null, and the child finalized last; the local pointer keeps it alive until
      // then.
      for (const std::string& key : map->Keys()) {
        auto child = map->Get(key).AsItf<IObjectsBind>();
        if (child) child->Disconnect();
        SetValueInObjects(mainBind, key, Variant::Null());
        if (auto obj = Query<IObject>(child)) obj->Finalize();
      }
    } catch (const std::exception&) {
      // Whatever failed above, the caller gets this one text.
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
      throw EIllegalArgumentException("", "TGetResultEnumFromView",
                                      "Не могу получить интерфейс IParamsPropertyListItf");
    std::vector<std::string> values;
    // Looks for the flag row of each item by the name TBuildParamsForEnum gave it, and takes the
    // part after "=". With items "Новый=1" and "Закрыт=2" and the second ticked, the result is
    // "2". An item without "=" is taken whole; items without a row are skipped, and nothing ticked
    // gives empty text.
    for (const std::string& item : row->Get_PickList()) {
      Ptr<IParamsPropertyItf> flag = list->FindParam(row->Get_Name() + "." + pickName(item));
      if (flag && flag->Get_Checked())
        values.push_back(item.find('=') == std::string::npos ? item : item.substr(item.find('=') + 1));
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
    // Removes the row filed under the parameter's name; operator and flag rows have other names
    // and are removed by controllers of their own.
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
    // Not finding the parameter is no error: the answer is then Null.
    params->Set_Value("Параметр", param ? Variant(param) : Variant::Null());
  }
};

class TSetHiddenParamsViewController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetHiddenParamsViewController", params, {"ПанельЗакладок"});
    auto view = ItfCast<IViewControl>(params->Get_Value("ПанельЗакладок"), "IViewControl");
    TControl* tabs = view->Get_Control();
    // The parent of the tab control is folded, not the tab control itself.
    TWinControl* panel = tabs ? tabs->Parent() : nullptr;
    if (!panel) throw EIllegalArgumentException("", "TSetHiddenParamsViewController", "нет панели закладок");
    // Folds and unfolds in turn, with the panel's Tag as memory. A width of 250 is saved in Tag
    // and becomes 24; the next call finds 24 below 25 and restores 250. Other code must not use
    // this Tag.
    if (panel->Width() < 25) {
      panel->SetWidth(panel->Tag());
    } else {
      panel->SetTag(panel->Width());
      panel->SetWidth(24);
    }
  }
};

// ---------------------------------------------------------------------------
// Layer and classifier choice, layer parameters, history, versions and the
// results of flag and pick-list rows.

constexpr const char* kAddByLayerPath = "Кэш[ДобавлятьПараметрыПоСлою]";
constexpr const char* kNoLayersManager = "не могу получить менеждер слоев";

// The entry is "Модель" unless the caller names another.
Ptr<IParamBase> modelOf(IParamValues* params, const char* name = "Модель") {
  return ItfCast<IParamBase>(params->Get_Value(name), "IParamBase");
}

// Leaves a mark in the parameter's own cache that its layer has been chosen.
// TAddLayerParamsToModelEx and TInitVersionParamController do nothing without it.
void setAddByLayer(const Ptr<IParamBase>& param, bool on) {
  SetValueInObjects(Variant(param), kAddByLayerPath, Variant(on));
}

bool addByLayer(const Ptr<IParamBase>& param) {
  const Variant v = FindValueInObjects(Variant(param), kAddByLayerPath);
  // A missing mark or one of another type counts as off.
  return v.type() == VarType::Boolean && v.AsBool();
}

// Loosens a mask for editing: "00.AA" becomes "99.aa" with lowerA and "99.AA" without it. Other
// characters stay.
std::string nineMask(std::string mask, bool lowerA) {
  for (char& c : mask) {
    if (c == '0') c = '9';
    if (lowerA && c == 'A') c = 'a';
  }
  return mask;
}

// Cleared and null values both give empty text, so callers can test for emptiness alone.
std::string textOf(const Variant& v) { return v.IsClear() || v.IsNull() ? std::string() : v.AsString(); }

// A text that is an integer, blanks around it allowed.
bool ReadsAsInteger(const std::string& text, long long* out) {
  // The whole trimmed text has to be a number that fits: " 12 " reads as 12, while "12a", "+5",
  // empty text and an overflow are refused. On refusal *out is left alone.
  const std::string t = Trim(text);
  long long v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return false;
  *out = v;
  return true;
}

// The history lines of a parameter (name=identifier).
std::vector<std::string> historyOf(IParamBase* param) {
  std::vector<std::string> lines;
  Ptr<IList> h = param->Get_History();
  // Entries are converted through textOf, so a null entry becomes an empty line rather than an
  // error.
  for (int i = 0; h && i < h->Count(); ++i) lines.push_back(textOf(h->Get(i)));
  return lines;
}

class TEditButtonClickLayerController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TEditButtonClickController", params, {"Модель"});
    StdEditButtonClick(modelOf(params));
  }
  void StdEditButtonClick(const Ptr<IParamBase>& param) {
    int id = 0;
    std::string name;
    // When the user backs out, the mark is taken off, so the controllers that depend on it add
    // nothing; the old layer stays chosen.
    if (!ChooseLayerInHandbook(GetProjectItf().get(), IsKelv(), id, name)) {
      setAddByLayer(param, false);
      return;
    }
    // The tag holds the layer's number and is -1 while the name changes, so code reacting to the
    // new name does not pair it with the old number.
    param->Set_Tag(-1);
    param->Set_Value(Variant(name));
    param->Set_Tag(id);
    // The field parameters of the layer chosen before do not belong to the new one.
    param->ClearLayerParams();
    setAddByLayer(param, true);
  }
};

class TSetValueLayersController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetValueController", params, {"Модель", "Текст"});
    StdSetValue(modelOf(params), params->Get_Value("Текст").AsString());
  }
  // Sets a layer by its name as picked in the row. The number comes from the history line of that
  // name: "Договоры=17" gives tag 17, and a line whose number cannot be read gives -1. A name the
  // history does not know leaves the tag as it was.
  void StdSetValue(const Ptr<IParamBase>& param, std::string text) {
    if (text != "Очистить") {
      for (const std::string& line : historyOf(param.get())) {
        const auto eq = line.find('=');
        if (eq == std::string::npos || !SameText(line.substr(0, eq), text)) continue;
        long long v = 0;
        param->Set_Tag(ReadsAsInteger(line.substr(eq + 1), &v) ? static_cast<int>(v) : -1);
      }
    } else {
      // The clearing item stands for no layer: empty text and tag -1.
      text.clear();
      param->Set_Tag(-1);
    }
    param->ClearLayerParams();
    param->Set_Value(Variant(text));
    setAddByLayer(param, true);
  }
};

class TSetValueCLSController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetValueController", params, {"Модель", "Текст"});
    Ptr<IParamBase> param = modelOf(params);
    std::string text = params->Get_Value("Текст").AsString();
    // Empty text means no restriction and is stored as it is; unformatting it would turn it into a
    // code.
    if (text.empty()) return param->Set_Value(Variant(std::string()));
    // The loosened mask leaves blanks where no digit was typed; they are filled with zeros, so "1
    // .05" is read as "10.05".
    for (char& c : text)
      if (c == ' ') c = '0';
    // A string classifier keeps its code as text, others store the number.
    if (param->Get_ValueType() == ptStringClassifier)
      param->Set_Value(Variant(UnFormatClsStr(text, param->Get_Mask())));
    else
      param->Set_Value(Variant(static_cast<long long>(UnFormatCLS(text, param->Get_Mask()))));
  }
};

class TSetValueParamClsViewController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetValueParamClsViewController", params, {"Представление", "Модель", "Текст"});
    Ptr<IParamsPropertyItf> row = ItfCast<IParamsPropertyItf>(params->Get_Value("Представление"), "IParamsPropertyItf");
    Ptr<IParamBase> param = modelOf(params);
    const std::string mask = nineMask(param->Get_Mask(), true);
    std::vector<std::string> shown;
    // The text may list several codes; each is formatted by the mask on its own and the results
    // are joined again as comma text.
    for (const std::string& item : CommaTextToStrings(textOf(params->Get_Value("Текст")))) {
      if (param->Get_ValueType() == ptStringClassifier) {
        shown.push_back(FormatClsStr(item, mask));
      } else {
        long long code = 0;
        // A numeric classifier cannot format a code that is not a number, so the call stops before
        // the row is changed.
        if (!ReadsAsInteger(Trim(item), &code))
          throw EIllegalArgumentException("", "TSetValueParamClsViewController", "код классификатора не число: " + item);
        shown.push_back(FormatCLS(code, mask));
      }
    }
    row->Set_Value(StringsToCommaText(shown));
  }
};

class TGetValueParamClsViewController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TGetValueParamClsViewController", params, {"Текст"});
    std::string text = params->Get_Value("Текст").AsString();
    // Does the blank-to-zero step of TSetValueCLSController on the text in the bag, which is
    // replaced in place.
    for (char& c : text)
      if (c == ' ') c = '0';
    params->Set_Value("Текст", Variant(text));
  }
};

class TSetCheckStateCLSController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetCheckStateController", params, {"Модель", "Состояние"});
    Ptr<IParamBase> param = modelOf(params);
    // Turns the row's check state into an operator: 0 gives none, 1 gives "=", 4 gives "in". Other
    // states keep the operator the parameter has.
    switch (params->Get_Value("Состояние").AsInt()) {
      case 0:
        param->Set_ConditionType("");
        break;
      case 1:
        param->Set_ConditionType("=");
        break;
      case 4:
        param->Set_ConditionType("in");
        break;
      default:
        break;
    }
  }
};

// Layer events switched off for a while.
class TEventsOff {
 public:
  // Remembers just the events it switched off itself. One that was already off stays off after the
  // guard ends, and an event the layer does not know is passed over.
  TEventsOff(ILayer& layer, std::initializer_list<const char*> names) {
    for (const char* name : names)
      if (Ptr<IControllerDelegate> d = layer.GetDelegate(name))
        if (!d->Get_Disabled()) {
          d->SetDisabled(true);
          off_.push_back(d);
        }
  }
  ~TEventsOff() {
    for (const Ptr<IControllerDelegate>& d : off_) d->SetDisabled(false);
  }
  // A copy would switch the events on again when the first of the two ends.
  TEventsOff(const TEventsOff&) = delete;
  TEventsOff& operator=(const TEventsOff&) = delete;

 private:
  std::vector<Ptr<IControllerDelegate>> off_;
};

class TEditButtonClickCLSController : public TBaseObject, public virtual IController {
 public:
  // Lets the user choose codes for a classifier parameter and stores them. The field's link tells
  // which choice to open: a classifier answers with comma text, a handbook with records. The codes
  // are then formatted by the parameter's mask and their count decides the operator.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TEditButtonClickCLSController", params, {"Модель", "ИмяСлоя", "ИмяПоля"});
    Ptr<TLayersManager> manager = FindLayersManager();
    if (!manager) throw EIllegalArgumentException("", "TEditButtonClickCLSController", kNoLayersManager);
    Ptr<IParamBase> param = modelOf(params);
    const std::string fieldName = params->Get_Value("ИмяПоля").AsString();
    Ptr<ILayer> layer;
    manager->CreateLayer(params->Get_Value("ИмяСлоя"), 0, layer);
    if (!layer) return;
    // Declared after the layer, so the event is switched on again while the layer still exists.
    TEventsOff off(*layer, {"ФильтрацияСправочника"});
    Ptr<ILayerFieldsDescription> fields = layer->GetDescription()->GetFieldsDescription();
    std::string key = fieldName;
    Ptr<ILayerFieldsDescription> kept;
    // Find moves the description to the field, and GetLinkedField then reads from it. A positive
    // number is the ID of a parent field, whose name becomes the key for the link; kept gathers
    // the fields hanging on that parent.
    if (fields->Find(fieldName) && fields->GetLinkedField() > 0) {
      const std::string id = std::to_string(fields->GetLinkedField());
      Ptr<ILayerFieldsDescription> parent = fields->CloneFilter("ID=" + id);
      // The ID must lead to exactly one field, otherwise the key would be undefined.
      if (!parent || parent->GetRecordCount() != 1) throw Exception("Нарушение ссылочной целосности.");
      parent->First();
      key = parent->GetFieldName();
      kept = fields->CloneFilter("LinkedField=" + id);
    }
    Ptr<ILayerCustomizer> customizer = layer->GetCustomizer();
    Ptr<IInterface> info = customizer ? customizer->GetLinkedFieldInfo(key) : nullptr;
    // A field without a link has no handbook to open.
    if (!info) return;
    std::vector<std::string> codes;
    if (auto cls = Query<TClsLinkedFieldInfo>(info)) {
      Ptr<IHandBookCollection> books = cls->Collection();
      if (!books) throw Exception("TEditButtonClickCLSController: у проекта нет коллекции справочников");
      std::string answer;
      // A cancelled choice leaves the parameter untouched.
      if (!books->ChooseCodes(cls->GetMapClsName(), "", answer)) return;
      codes = CommaTextToStrings(answer);
    } else if (auto handbook = Query<TLayerDataLinkedInfo>(info)) {
      TStaticSet* data = layer->GetData();
      if (!data) return;
      // The handbook is given the layer's dataset, which therefore has to be open; no rows are
      // needed.
      if (!data->Active()) layer->OpenEmpty();
      Ptr<IList> chosen;
      const bool several = kept && kept->GetRecordCount() > 1;
      // The last argument is false when more than one field hangs on the same parent, and true
      // otherwise.
      handbook->ShowHandbookForMultiselect(*data, chosen, nullptr, !several ? true : false);
      // Find is repeated last so that the description stands on the field again when GetLinkedName
      // is read in the loop.
      const bool byKept = kept && kept->GetRecordCount() > 0 && fields->Find(fieldName);
      for (int i = 0; chosen && i < chosen->Count(); ++i) {
        Ptr<IEntity> record = chosen->Get(i).AsItf<IEntity>();
        if (!record) continue;
        // For a field that hangs on a parent the code is the attribute named by the field's own
        // link; otherwise the link found under the key names it.
        if (byKept) {
          codes.push_back(textOf(record->Get_AttributeValue(fields->GetLinkedName())));
        } else if (TFieldLinkInfo* link = handbook->GetLinkedFieldByName(key)) {
          codes.push_back(textOf(record->Get_AttributeValue(link->LinkedName)));
        }
      }
    }
    // String classifiers keep their codes as text: formatted as strings.
    const std::string mask = nineMask(param->Get_Mask(), false);
    // Gives a code as it is shown in the row; a numeric classifier refuses text that is not a
    // number.
    auto shown = [&](const std::string& code) {
      if (param->Get_ValueType() == ptStringClassifier) return FormatClsStr(code, mask);
      long long n = 0;
      if (!ReadsAsInteger(Trim(code), &n))
        throw EIllegalArgumentException("", "TEditButtonClickCLSController", "код классификатора не число: " + code);
      return FormatCLS(n, mask);
    };
    // Several codes are stored as comma text with "in". A single code gets "between", which
    // TSetConditionTypeParamViewController shows as unticked. With no codes the parameter stays as
    // it is.
    if (codes.size() > 1) {
      std::vector<std::string> out;
      for (const std::string& c : codes) out.push_back(shown(c));
      param->Set_Value(Variant(StringsToCommaText(out)));
      param->Set_ConditionType("in");
    } else if (codes.size() == 1) {
      param->Set_Value(Variant(shown(codes.front())));
      param->Set_ConditionType("between");
    }
  }
};

// The layer of a parameter's Tag through the manager; the manager checked.
Ptr<TLayersManager> layersManagerFor(const char* method) {
  Ptr<TLayersManager> manager = FindLayersManager();
  // The name passed in goes into the error, so the message tells which controller needed the
  // manager.
  if (!manager) throw EIllegalArgumentException("", method, kNoLayersManager);
  return manager;
}

// The template records of the panel in their order.
std::vector<Ptr<IParamBaseDef>> templateRecords(IParamsConstraint* panel) {
  // Entries that are not parameter definitions are left out. The order matters to
  // TAddLayerParamsToModelEx, which takes the first template that fits.
  std::vector<Ptr<IParamBaseDef>> r;
  Ptr<IList> records = panel ? panel->Get_ParamsDef() : nullptr;
  for (int i = 0; records && i < records->Count(); ++i)
    if (auto d = records->Get(i).AsItf<IParamBaseDef>()) r.push_back(d);
  return r;
}

// How a layer field becomes a parameter: the template value types that suit it, whether to keep
// the next position free for an operator row, and the error text if adding fails.
struct TFieldKind {
  std::set<int> templates;
  bool leaveGap;
  std::string failure;
};

class TAddLayerParamsToModelEx : public TBaseObject, public virtual IController {
 public:
  // Adds one parameter per visible field of the chosen layer to the panel the layer parameter
  // belongs to. It needs the mark left by choosing a layer, a non-empty value and a tag with the
  // layer's number; otherwise it ends quietly.
  void Perform(IParamValues* params) override {
    Ptr<TLayersManager> manager = layersManagerFor("TAddLayerParamsToModel.Perform");
    Ptr<IParamBase> param = Query<IParamBase>(itfOf(params, "ПараметрСлой"));
    if (!param || !addByLayer(param)) return;
    const Variant value = param->Get_Value();
    if (value.IsNull() || value.IsClear() || textOf(value).empty()) return;
    Ptr<ILayer> layer;
    manager->CreateLayer(Variant(param->Get_Tag()), 0, layer);
    if (!layer) return;
    Ptr<IParamsConstraint> owner = param->Get_Owner();
    int counter = param->Get_Position();
    TTemplatesPanel t;
    if (!t.panel || !owner) return;
    const std::vector<Ptr<IParamBaseDef>> templates = templateRecords(t.panel.get());
    Ptr<ILayerDescription> description = layer->GetDescription();
    Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription();
    Ptr<IStringKeyMap> children = param->Get_ChildParams();
    for (fields->First(); !fields->GetEOF(); fields->Next()) {
      const std::string fieldName = fields->GetFieldName();
      try {
        const std::string mask = nineMask(fields->GetMask(), true);
        const int role = fields->GetFieldRole();
        // Together with the next test this lets through the fields of role 1 that are not hidden.
        const bool hidden = role != -1 && role != 0 && fields->GetHidden();
        if (role != 1 || hidden) continue;
        const int type = fields->GetFieldType();
        TFieldKind kind;
        bool classifier = false, withMask = false, enumeration = false;
        // The cases are the layer's field types, which are numbered differently from the
        // templates' value types: field type 7 uses template type 14, and field type 9 takes a
        // classifier template. A field type without a case is skipped.
        switch (type) {
          case 1:
          case 10:
            kind = {{1, 9}, true, "не могу добавить параметр целое"};
            break;
          case 2:
          case 4:
            kind = {{2}, true, "не могу добавить параметр дробное или суммы"};
            break;
          case 3:
            kind = {{3}, true, "не могу добавить параметр строка"};
            break;
          case 5:
            kind = {{5}, false, "не могу добавить параметр дата"};
            break;
          case 6:
          case 9:
          case 22:
            kind = {{6, 22},
                    false,
                    std::string("не могу добавить параметр ") +
                        (type == 6 ? "классификатор" : type == 9 ? "ссылка" : "строковый классификатор") + " " +
                        fieldName};
            classifier = withMask = true;
            break;
          case 7:
            kind = {{14}, false, "не могу добавить параметр флаг"};
            withMask = true;
            break;
          case 8:
            kind = {{8}, false, "не могу добавить параметр перечисление"};
            withMask = enumeration = true;
            break;
          default:
            continue;
        }
        for (const Ptr<IParamBaseDef>& tmpl : templates) {
          if (!kind.templates.count(tmpl->Get_ValueType())) continue;
          // Made from an in-memory copy: the shared template stays as it is.
          Ptr<TParamBaseDefImpl> record = CopyOfTemplate(tmpl.get());
          record->Set_Name("$Layer." + fieldName);
          record->Set_Caption(fields->GetDisplayLabel());
          // Positions go on from the layer parameter's own. With that at 4, an integer field gets
          // 5; the counter then becomes 6, kept for its operator row, and the next field gets 7.
          ++counter;
          record->Set_Position(counter);
          record->Set_Level(param->Get_Level() + 1);
          if (withMask) record->Set_Mask(mask);
          // The enumeration's number is stored as text in the list values, where settleEnum reads
          // it.
          if (enumeration) record->Set_ListValues(std::to_string(fields->GetEnumId()));
          if (classifier) {
            if (!record->Get_ParamStyle())
              record->Set_ParamStyle(Ptr<IParamBaseStyleDef>(Make<TParamBaseStyleDefImpl>()));
            // A mask with a dot, meaning a code in parts, also gets the check button.
            record->Get_ParamStyle()->Set_EditStyle(mask.find('.') != std::string::npos ? "ebsEllipsis,ebsCheck"
                                                                                         : "ebsEllipsis");
            // Either classifier template may have been copied, so the type is set to fit the
            // field. For field type 9 the template's type stays.
            if (type == 22) record->Set_ValueType(ptStringClassifier);
            if (type == 6) record->Set_ValueType(ptClassifier);
            MapHandbookConnection(record.get(), description->GetAlias(), fieldName);
          }
          Ptr<IParamBase> made;
          owner->AddParam(Ptr<IParamBaseDef>(record), made);
          if (!made) throw EIllegalArgumentException("", "TAddLayAddLayerParams", kind.failure);
          // The layer parameter keeps its field parameters by name.
          if (children) children->Put(made->Get_Name(), Variant(made));
          // Counts on from the position the parameter really got, which may differ from the one
          // asked for.
          counter = made->Get_Position() + (kind.leaveGap ? 1 : 0);
          // One parameter per field: the first template of its kinds.
          break;
        }
      } catch (const std::exception& e) {
        // Adds the field's name to the error; the fields added before it stay in the panel.
        throw Exception("Параметры ограничений, добавление поля " + fieldName + " " + e.what());
      }
    }
  }

 private:
  // The handbook button of a classifier parameter opens the choice for the
  // field: the copied connection's mapping gets the layer and the field as
  // constants (the template's own connections stay as they are).
  static void MapHandbookConnection(TParamBaseDefImpl* record, const std::string& alias, const std::string& field) {
    // Builds a new list in which the connection definitions are copies, so the mapping can be
    // changed without touching the template. Just the connection to the handbook controller gets
    // the layer and the field; entries of another kind are taken over as they are.
    Ptr<IList> connections = record->GetConnections();
    auto copies = Make<TArrayList>();
    for (int i = 0; connections && i < connections->Count(); ++i) {
      auto c = connections->Get(i).AsItf<IControllerConnectionDef>();
      if (!c) {
        copies->Add(connections->Get(i));
        continue;
      }
      auto copy = Make<TControllerConnectionDefImpl>(c.get());
      if (SameText(copy->Get_ControllerName(),
                   "Платформа.ПанельПараметров.Параметр.Классификатор.МодельОбработчикХэндбук")) {
        setMapping(*copy, "ИмяСлоя", alias);
        setMapping(*copy, "ИмяПоля", field);
      }
      copies->Add(Variant(Ptr<IControllerConnectionDef>(copy)));
    }
    record->Set_Connections(Ptr<IList>(copies));
  }
  // An existing mapping of that name is turned into a constant; when there is none, a new one is
  // added, so the handbook controller finds its entry either way.
  static void setMapping(TControllerConnectionDefImpl& c, const std::string& name, const std::string& value) {
    Ptr<IList> list = c.Get_ParamsMapping();
    for (int i = 0; list && i < list->Count(); ++i)
      if (auto m = list->Get(i).AsItf<ICallerParamMappingDef>(); m && SameText(m->Get_ParamName(), name)) {
        m->Set_SourceName("Константа");
        m->Set_SourceString(value);
        return;
      }
    auto m = Make<TCallerParamMappingDefImpl>();
    m->Set_ParamName(name);
    m->Set_SourceName("Константа");
    m->Set_SourceString(value);
    list->Add(Variant(Ptr<ICallerParamMappingDef>(m)));
  }
};

// The older builder: integer fields only, announced to the view.
class TAddLayerParamsToModel : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TAddLayerParamsToModel", params, {"Модель", "Представление"});
    Ptr<TLayersManager> manager = layersManagerFor("TAddLayerParamsToModel.Perform");
    Ptr<IParamBase> param = modelOf(params);
    Ptr<IParamsPropertyItf> row = ItfCast<IParamsPropertyItf>(params->Get_Value("Представление"), "IParamsPropertyItf");
    Ptr<IInterface> view(row->Get_Owner());
    Ptr<ILayer> layer;
    manager->CreateLayer(Variant(param->Get_Tag()), 0, layer);
    if (!layer) return;
    Ptr<IParamsConstraint> owner = param->Get_Owner();
    int counter = param->Get_Position();
    TTemplatesPanel t;
    if (!t.panel || !owner) return;
    const std::vector<Ptr<IParamBaseDef>> templates = templateRecords(t.panel.get());
    Ptr<ILayerFieldsDescription> fields = layer->GetDescription()->GetFieldsDescription();
    for (fields->First(); !fields->GetEOF(); fields->Next()) {
      if (fields->GetFieldRole() != 1 || fields->GetHidden()) continue;
      // Counted before the type is tested, so a position follows the field's place among the
      // visible ones: the third gets the layer parameter's position plus 3 even if the first two
      // are not integers.
      ++counter;
      const int type = fields->GetFieldType();
      if (type != 1 && type != 10) continue;
      for (const Ptr<IParamBaseDef>& tmpl : templates) {
        const int vt = tmpl->Get_ValueType();
        if (vt != ptInteger && vt != ptString) continue;
        Ptr<TParamBaseDefImpl> record = CopyOfTemplate(tmpl.get());
        record->Set_Name("$Layer." + fields->GetFieldName());
        record->Set_Caption(fields->GetDisplayLabel());
        record->Set_Position(counter);
        record->Set_Level(param->Get_Level() + 1);
        Ptr<IParamBase> made;
        owner->AddParam(Ptr<IParamBaseDef>(record), made);
        // Just integer parameters are announced to the view; one made from a string template is
        // added to the model without an event.
        if (!made || made->Get_ValueType() != ptInteger) continue;
        if (auto points = Query<IConnectionPoints>(view))
          points->FireEvent("ДобавлениеПараметраЦелое",
                            NewParams({{"МодельПараметра", Variant(made)}, {"Представление", Variant(view)}}).get());
      }
    }
  }
};

class TAddLayersHistoryController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TAddLayersHistoryController", params, {"Представление", "Модель"});
    Ptr<IParamsPropertyItf> row = ItfCast<IParamsPropertyItf>(params->Get_Value("Представление"), "IParamsPropertyItf");
    Ptr<IParamBase> param = modelOf(params);
    const Variant value = param->Get_Value();
    if (textOf(value).empty() && value.IsNull()) return;
    const std::string name = textOf(value);
    // The format name=number is what TSetValueLayersController later searches to get the layer's
    // number back, for example "Договоры=17".
    const std::string line = name + "=" + std::to_string(param->Get_Tag());
    std::vector<std::string> list = row->Get_PickList();
    if (list.empty()) {
      list.push_back(line);
    } else {
      bool known = false;
      for (const std::string& l : list) known = known || pickName(l) == name;
      // Goes in at index 1, behind "Очистить=", so the newest layer stands first among the layers.
      // A name already listed keeps its place and its number.
      if (!known) list.insert(list.begin() + 1, line);
    }
    // The list is kept in three places: the adapter, the inspector row under it and the
    // parameter's history. They are written together, and the history lets settleLayer fill a row
    // that is made anew.
    row->Get_ValueItems().Strings = list;
    if (TParamsProperty* p = rowUnder(row.get())) {
      p->PickItems = list;
      if (p->Owner()) p->Owner()->Refresh();
    }
    if (Ptr<IList> history = param->Get_History()) {
      history->Clear();
      for (const std::string& l : list) history->Add(Variant(l));
    }
  }
};

class TInitLayerParamByLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TInitLayerParamByLayer", params, {"Слой", "ПараметрСлой"});
    Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
    Ptr<IParamBase> param = ItfCast<IParamBase>(params->Get_Value("ПараметрСлой"), "IParamBase");
    Ptr<ILayerDescription> description = layer->GetDescription();
    // The tag must hold the layer's number, because the other controllers open the layer by it.
    // The number is set before the name, so code reacting to the value finds the right tag. The
    // mark for adding fields is not set here.
    param->Set_Tag(description->GetId());
    param->Set_Value(Variant(description->GetLayerName()));
  }
};

class TInitVersionParamController : public TBaseObject, public virtual IController {
 public:
  // Fills the data version parameter from the chosen layer and enables the version parameters if
  // that layer uses versions. Like the adding of fields, it waits for the mark on the layer
  // parameter.
  void Perform(IParamValues* params) override {
    Ptr<IParamBase> param = Query<IParamBase>(itfOf(params, "ПараметрСлой"));
    if (!param || !addByLayer(param)) return;
    Ptr<TLayersManager> manager = layersManagerFor("TInitVersionParamController.Perform");
    const int tag = param->Get_Tag();
    // These defaults hold when the tag is -1 or the layer has no description: the version
    // parameters are then disabled.
    bool useVersions = false;
    std::string items;
    if (tag != -1) {
      Ptr<ILayer> prototype = manager->GetLayerPrototype(Variant(tag));
      Ptr<ILayerDescription> description = prototype ? prototype->GetDescription() : nullptr;
      if (description) {
        useVersions = description->GetUseVersions();
        // The hook may be unset; the list of versions is then empty.
        auto& versionsOf = LayersManagerHooks().DataVersionsOfLayer;
        std::vector<std::string> quoted;
        if (versionsOf)
          for (const TLayerDataVersion& v : versionsOf(description->GetAlias())) {
            const std::string n = std::to_string(v.Number);
            // The current version is listed twice, once under a fixed caption and once by name.
            // Version 7 named "Осень" gives "Текущая версия=7" and "Осень - 7=7". The quotes keep
            // captions with blanks whole in the comma text.
            if (v.Current) quoted.push_back("\"Текущая версия=" + n + "\"");
            quoted.push_back("\"" + v.Name + " - " + n + "=" + n + "\"");
          }
        for (std::size_t i = 0; i < quoted.size(); ++i) items += (i ? "," : "") + quoted[i];
      }
    }
    Ptr<IParamsConstraint> panel = param->Get_Owner();
    Ptr<IList> list = panel ? panel->Get_Params() : nullptr;
    for (int i = 0; list && i < list->Count(); ++i) {
      auto p = list->Get(i).AsItf<IParamBase>();
      if (!p) continue;
      const bool version = SameText(p->Get_Name(), "$Version.ВерсияДанных");
      // With no layer the old list and value are kept and the parameter is just disabled. With
      // one, the value goes back to the current version, as a version of the former layer means
      // nothing here.
      if (version && tag != -1) {
        p->Set_ListValues(items);
        p->Set_Enabled(useVersions);
        p->Set_Value(Variant(std::string("Текущая версия")));
      }
      if (version || SameText(p->Get_Name(), "$Version.ВыбратьБезОграничений")) p->Set_Enabled(useVersions);
    }
  }
};

class TReplaceModelInterfaceController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    Ptr<IVariables> vars = Query<IVariables>(itfOf(params, "Параметры"));
    if (!vars || !vars->Has("$Layer")) return;
    Ptr<TLayersManager> manager = FindLayersManager();
    if (!manager) throw EIllegalArgumentException("", "TTestInterfaceController", kNoLayersManager);
    Ptr<ILayer> chosen;
    // This first layer serves to find the alias; the one put on the screen is opened afresh by
    // that alias.
    manager->CreateLayer(vars->Value("$Layer"), 0, chosen);
    if (!chosen) return;
    const std::string alias = chosen->GetDescription()->GetAlias();
    Ptr<ILayer> fresh;
    manager->CreateLayer(Variant(alias), 0, fresh);
    if (!fresh) return;
    SetValueInObjects(params->Get_Value("Интерфейс"), "Модель", Variant(fresh));
    Ptr<IObjectsBind> bind = ItfCast<IObjectsBind>(params->Get_Value("Связь"), "IObjectsBind");
    // The bind is taken apart before its ends are exchanged and joined again afterwards, so its
    // connections are made to the new layer. The view stays the same, and the layer serves both as
    // model and as source of the total records.
    bind->Disconnect();
    bind->Set_Obj("Представление", itfOf(params, "Представление"));
    bind->Set_Obj("Модель", Ptr<IInterface>(fresh));
    bind->Set_Obj("ИтоговыеЗаписи", Ptr<IInterface>(fresh));
    bind->Connect();
  }
};

class TGetResultFlagExFromView : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TGetResultFlagExFromView", params, {"Представление", "Результат"});
    const std::string v =
        ItfCast<IParamsPropertyItf>(params->Get_Value("Представление"), "IParamsPropertyItf")->Get_Value();
    // Three answers: no restriction gives Null, "Да" gives 1, and any other text, also an empty
    // one, gives 0.
    if (SameText(v, "Не ограничивать"))
      params->Set_Value("Результат", Variant::Null());
    else
      params->Set_Value("Результат", Variant(SameText(v, "Да") ? 1 : 0));
  }
};

class TGetResultPicklistFromViewEx : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TGetResultPicklistFromViewEx", params, {"Представление", "Результат"});
    Ptr<IParamsPropertyItf> row = ItfCast<IParamsPropertyItf>(params->Get_Value("Представление"), "IParamsPropertyItf");
    const std::string value = row->Get_Value();
    std::string result;
    // Finds the first item with the shown name and answers the part after its first "=". No match
    // gives empty text, and so does an item without "=", unlike in TGetResultEnumFromView.
    for (const std::string& item : row->Get_PickList())
      if (pickName(item) == value) {
        const auto eq = item.find('=');
        result = eq == std::string::npos ? std::string() : item.substr(eq + 1);
        break;
      }
    params->Set_Value("Результат", Variant(result));
  }
};

class TGetResultFlagFromView : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TGetResultFlagFromView", params, {"Параметр", "Результат"});
    Ptr<IParamsPropertyItf> row = ItfCast<IParamsPropertyItf>(params->Get_Value("Параметр"), "IParamsPropertyItf");
    // An unticked flag answers Null, not 0: it then puts no restriction at all.
    params->Set_Value("Результат", row->Get_Checked() ? Variant(1) : Variant::Null());
  }
};

class TDeletePickListParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TDeletePickListParamController", params, {"Представление", "МодельПараметра"});
    Ptr<IParamBase> param = modelOf(params, "МодельПараметра");
    // The same test as when operator rows are added, so the removal is tried just for parameters
    // that could have one.
    if (!isNumericOrString(param->Get_ValueType()) || param->Get_Name() == kLayerParamName) return;
    if (auto list = Query<IParamsPropertyListItf>(itfOf(params, "Представление")))
      list->RemoveParam(param->Get_Name() + kOperatorSuffix);
  }
};

class TDeleteEnumParamsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TDeleteEnumParamsController", params, {"Параметр"});
    Ptr<IParamsPropertyItf> row = ItfCast<IParamsPropertyItf>(params->Get_Value("Параметр"), "IParamsPropertyItf");
    Ptr<IParamBase> param = row->Get_Model();
    if (!param || param->Get_ValueType() != ptEnum) return;
    auto list = Query<IParamsPropertyListItf>(Ptr<IInterface>(row->Get_Owner()));
    if (!list) return;
    const std::string name = param->Get_Name();
    // The names are rebuilt from the row's pick list, so this has to run while the enumeration's
    // row and its items are still there.
    for (const std::string& item : row->Get_PickList()) list->RemoveParam(name + "." + pickName(item));
  }
};

// Lets each line of the table below name its class once.
template <class T>
Ptr<IController> make() {
  return Ptr<IController>(Make<T>());
}

}  // namespace

// The operator row is recognised first, because it shares the parameter and the value type with
// its value row. Numbers, text, dates and handbooks have no case of their own and use the general
// definition: type 2 gives "Платформа.ПанельПараметров.Параметр.СвязьСМоделью".
std::string ParamBindDefName(const std::string& rowKey, int valueType) {
  const std::string prefix = "Платформа.ПанельПараметров.Параметр.";
  if (rowKey.find(kOperatorSuffix) != std::string::npos) return prefix + "Ограничение.СвязьСМоделью";
  switch (valueType) {
    case ptClassifier:
    case ptStringClassifier:
      return prefix + "Классификатор.СвязьСМоделью";
    case ptLayer:
      return prefix + "Слой.СвязьСМоделью";
    case ptEnum:
      return prefix + "Перечисление.СвязьСМоделью";
    case ptFlagEx:
      return prefix + "ФлагРасш.СвязьСМоделью";
    case ptFlag:
      return prefix + "Флаг.СвязьСМоделью";
    case ptPickListEx:
      return prefix + "ПикЛистРасш.СвязьСМоделью";
    default:
      return prefix + "СвязьСМоделью";
  }
}

// Compares whole captions without regard to case, so "Больше" does not catch "Больше или равно".
// When nothing fits, op is left as it was.
bool ConditionTypeOfCaption(const std::string& caption, std::string& op) {
  static const std::pair<const char*, const char*> kOps[] = {{"Равно", "="},
                                                             {"Больше", ">"},
                                                             {"Меньше", "<"},
                                                             {"Больше или равно", ">="},
                                                             {"Меньше или равно", "<="},
                                                             {"Не равно", "<>"},
                                                             {"Содержит строку", "containing"},
                                                             {"Начинается с", "starting"}};
  for (const auto& [c, o] : kOps)
    if (SameText(caption, c)) {
      op = o;
      return true;
    }
  return false;
}

// Makes a new controller on each call; sharing one instance is up to the caller, which matters for
// TSetValueParamViewController with its set of busy rows. Names are matched exactly, case
// included, and an unknown one gives null. The name itself must not be null. A new controller
// class needs its line here to be reachable by name.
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
  if (c == "TEditButtonClickLayerController") return make<TEditButtonClickLayerController>();
  if (c == "TEditButtonClickCLSController") return make<TEditButtonClickCLSController>();
  if (c == "TSetValueLayersController") return make<TSetValueLayersController>();
  if (c == "TSetValueCLSController") return make<TSetValueCLSController>();
  if (c == "TSetValueParamClsViewController") return make<TSetValueParamClsViewController>();
  if (c == "TGetValueParamClsViewController") return make<TGetValueParamClsViewController>();
  if (c == "TSetCheckStateCLSController") return make<TSetCheckStateCLSController>();
  if (c == "TAddLayerParamsToModelEx") return make<TAddLayerParamsToModelEx>();
  if (c == "TAddLayerParamsToModel") return make<TAddLayerParamsToModel>();
  if (c == "TAddLayersHistoryController") return make<TAddLayersHistoryController>();
  if (c == "TInitLayerParamByLayer") return make<TInitLayerParamByLayer>();
  if (c == "TInitVersionParamController") return make<TInitVersionParamController>();
  if (c == "TReplaceModelInterfaceController") return make<TReplaceModelInterfaceController>();
  if (c == "TGetResultFlagExFromView") return make<TGetResultFlagExFromView>();
  if (c == "TGetResultPicklistFromViewEx") return make<TGetResultPicklistFromViewEx>();
  if (c == "TGetResultFlagFromView") return make<TGetResultFlagFromView>();
  if (c == "TDeletePickListParamController") return make<TDeletePickListParamController>();
  if (c == "TDeleteEnumParamsController") return make<TDeleteEnumParamsController>();
  return nullptr;
}

}  // namespace vt
