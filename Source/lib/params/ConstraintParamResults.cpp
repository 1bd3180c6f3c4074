/*
 * Turns the state of a constraint parameter, meaning its value, check state, mask and children,
 * into filter variables left in the bag that the call came with. The result controllers share one
 * path: ParamOf checks and casts the parameter, a fresh variables object is filled, and Store puts
 * it under the result key. An unset parameter mostly yields an empty object, so it adds no filter.
 * Nested parameters are reached through GetResult of the children, which AddChildrenResults merges
 * into the parent's object. The controllers declare no fields of their own, so state passes
 * through the bag and the parameter. A few controllers set a value, a pick list or an editor text
 * instead.
 */
#include "lib/params/ConstraintParamResults.h"

#include <cstdint>
#include <vector>

#include "lib/behaviour/LayerFieldsConditions.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/controls/ControlViews.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/ClsMasks.h"
#include "platform/grid/Inspector.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kParam = "Параметр";
// Joined to a parameter's name, this gives both the key of the child that holds the operator and
// the name of the operator variable in the result. SetPropStyle looks for the same text in a row's
// Tab, so a change here must be made there too.
constexpr const char* kOperatorSuffixConstraintParamResults = ".Ограничение";

// The presence check runs before the value is read, with the controller's name as sender; the cast
// then gives the interface the controllers work on.
Ptr<IParamDescription> ParamOf(IParamValues* params, const char* sender) {
  CheckRequiredParams(sender, params, {kParam});
  return ItfCast<IParamDescription>(params->Get_Value(kParam), "IParamDescription");
}

// A clear variant and an empty string both come out as empty text, so callers need one test for
// "nothing entered", and AsString is not reached for a clear value.
std::string TextOfConstraintParamResults(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

// Called as the last step of a controller, so an exception on the way leaves no half-filled result
// in the bag.
void Store(IParamValues* params, const Ptr<IVariables>& result) { params->Set_Value(kResultParam, Variant(result)); }

// The child of the name; nil when none.
Ptr<IParamDescription> ChildOf(IParamDescription& param, const std::string& name) {
  // A parameter may have no map of children at all, and the key is tested before Get, so a missing
  // child is an ordinary nil that callers handle with an if.
  Ptr<IStringKeyMap> children = param.Get_ChildParams();
  if (!children || !children->ContainsKey(name)) return nullptr;
  return children->Get(name).AsItf<IParamDescription>();
}

// The children in the order of the map.
std::vector<Ptr<IParamDescription>> ChildrenOf(IParamDescription& param) {
  std::vector<Ptr<IParamDescription>> out;
  Ptr<IStringKeyMap> children = param.Get_ChildParams();
  if (!children) return out;
  // Entries that do not convert to a parameter are left out, so callers can use the pointers
  // without a null test.
  for (const std::string& key : children->Keys())
    if (Ptr<IParamDescription> child = children->Get(key).AsItf<IParamDescription>()) out.push_back(child);
  return out;
}

// Merges into an object that may already hold the parameter's own value, as in the layer and
// children controllers. A child without a result adds nothing.
void AddChildrenResults(IParamDescription& param, IVariables& into) {
  for (const Ptr<IParamDescription>& child : ChildrenOf(param))
    if (Ptr<IVariables> r = child->GetResult()) into.Assign(r.get());
}

// An optional Boolean counts only when the bag holds it and it reads true.
bool OptionOn(IParamValues* params, const char* name) {
  if (!params->CheckValue(name)) return false;
  // A key that is present but clear counts as off, and the Boolean conversion is not tried on it.
  const Variant v = params->Get_Value(name);
  return !v.IsClear() && v.AsBool();
}

// The integer of a text, as the conversion routine reads it; anything else
// is the conversion error.
std::int64_t IntegerOf(const std::string& text) {
  std::int64_t value = 0;
  // Blanks around the number are accepted, but the message quotes the text as it was given.
  // Raising here keeps a failed conversion from passing on as 0.
  if (!TryTextToInt64(Trim(text), value)) throw Exception("'" + text + "' is not a valid integer value");
  return value;
}

// A classifier pattern: leading "_" become one "%", else leading zeros go.
std::string PatternOf(std::string t) {
  // Just the leading run is replaced: "__12_" gives "%12_", where the last "_" stays a pattern
  // character. Text made of "_" alone has no other character to find, so the whole of it is erased
  // and "%" is left.
  if (!t.empty() && t[0] == '_') {
    t.erase(0, t.find_first_not_of('_') == std::string::npos ? t.size() : t.find_first_not_of('_'));
    return "%" + t;
  }
  // A numeric code has no leading zeros once it is a number, so the pattern drops them too: "001_"
  // gives "1_". The npos case covers text of zeros alone, which becomes empty.
  if (!t.empty() && t[0] == '0') t.erase(0, t.find_first_not_of('0') == std::string::npos ? t.size() : t.find_first_not_of('0'));
  return t;
}

// A range "lo-hi": the "-" stands after the first character.
bool IsRange(const std::string& t, std::size_t& dash) {
  // The first "-" decides. "100-200" gives dash 3, so the bounds are the parts before and after
  // position 3; "-5" gives dash 0 and is not a range, which leaves it to be read as a single
  // negative number. After a false answer dash must not be used.
  dash = t.find('-');
  return dash != std::string::npos && dash >= 1;
}

// Takes integers, not text, so that both bounds have been converted before they enter the
// condition. Name N with 100 and 199 gives "N between 100 and 199", both ends included.
std::string Between(const std::string& name, std::int64_t lo, std::int64_t hi) {
  return name + " between " + std::to_string(lo) + " and " + std::to_string(hi);
}

}  // namespace

// ---- Plain values ------------------------------------------------------------------

void TGetResultParamStringController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ParamOf(params, "TGetResultParamStringController");
  Ptr<IVariables> result = CoVariables::Create();
  const std::string text = TextOfConstraintParamResults(param->Get_Value());
  if (!text.empty()) {
    const std::string name = param->Get_Name();
    result->SetValue(name, Variant(text));
    // A comma makes the text a list, and "in" then overrides the operator held by the child: "1,2"
    // gets "in", while "1" gets the child's value. Without the operator child no operator variable
    // is set, even for a list.
    if (Ptr<IParamDescription> op = ChildOf(*param, name + kOperatorSuffixConstraintParamResults))
      result->SetValue(name + kOperatorSuffixConstraintParamResults,
                       text.find(',') == std::string::npos ? op->Get_Value() : Variant(std::string("in")));
  }
  Store(params, result);
}

void TGetResultParamEnumController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ParamOf(params, "TGetResultParamEnumController");
  Ptr<IVariables> result = CoVariables::Create();
  std::vector<std::string> ticked;
  for (const Ptr<IParamDescription>& child : ChildrenOf(*param))
    if (child->Get_CheckState() > 0) ticked.push_back(TextOfConstraintParamResults(child->Get_Value()));
  // With nothing ticked there is no variable, rather than an empty "in" list. Ticked values 1 and
  // 3 give "1,3"; a single ticked value also goes out with "in", so the reader of the result has
  // one form to handle.
  if (!ticked.empty()) {
    const std::string name = param->Get_Name();
    result->SetValue(name, Variant(StringsToCommaText(ticked)));
    result->SetValue(name + kOperatorSuffixConstraintParamResults, Variant(std::string("in")));
  }
  Store(params, result);
}

void TGetResultParamCheckController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ParamOf(params, "TGetResultParamCheckController");
  Ptr<IVariables> result = CoVariables::Create();
  // The variable is set for both states, so "off" reaches the filter as 0 instead of being absent.
  // Negative check states also give 0.
  result->SetValue(param->Get_Name(), Variant(param->Get_CheckState() < 1 ? 0 : 1));
  Store(params, result);
}

void TGetValueFlagParamController::Perform(IParamValues* params) {
  // Called for its checks alone: a missing or wrong parameter raises before the text is written.
  ParamOf(params, "TGetValueFlagParamController");
  params->Set_Value("Текст", Variant(std::string()));
}

void TGetResultCPController::Perform(IParamValues* params) {
  CheckRequiredParams("TGetResultCPController", params, {"ПараметрыОграничений"});
  Ptr<IConstraintParams> collection =
      ItfCast<IConstraintParams>(params->Get_Value("ПараметрыОграничений"), "IConstraintParams");
  // The merging is done by the collection itself; here its object is just put under the same key
  // that the single-parameter controllers use.
  Store(params, collection->GetResult());
}

void TGetValuePropController::Perform(IParamValues* params) {
  CheckRequiredParams("TGetValuePropController", params, {"Представление"});
  Ptr<IViewControl> view = ItfCast<IViewControl>(params->Get_Value("Представление"), "IViewControl");
  auto* inspector = dynamic_cast<TParamsObjectInspector*>(view->Get_Control());
  // The view may hold some other control, in which case the cast gives null and the call raises
  // before a row is touched.
  if (!inspector) throw EBaseException("TGetValuePropController", "Perform", "Invalid class typecast");
  // An inspector without rows is not an error, and the return keeps Items(0) from being asked for
  // a row that does not exist.
  if (inspector->Properties().Count() == 0) return;
  TProperty* first = inspector->Properties().Items(0);
  std::string text;
  // The handler is optional and fills text by reference. The row's text is then set before the
  // editor is updated, so the editor works from the new text.
  if (first->OnGetValue) first->OnGetValue(first, text);
  first->SetValueText(text);
  inspector->UpdateEditor(false);
}

void TSetValueParamLayerByAliasController::Perform(IParamValues* params) {
  CheckRequiredParams("TSetValueParamLayerByAliasController", params, {kParam, "Алиас", "Представление"});
  const std::string alias = params->AsString("Алиас");
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(params->Get_Value(kParam), "IParamDescription");
  Ptr<IObject> view = ItfCast<IObject>(params->Get_Value("Представление"), "IObject");
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException("TSetValueParamLayerByAliasController", "Perform", "менеджер слоев не создан");
  Ptr<ILayer> layer;
  // Two attempts in order: a system layer of the alias, then an ordinary one if the first left
  // layer nil. Nil after both raises, so the id below is read from a real layer.
  manager->CreateSystemLayer(Variant(alias), layer);
  if (!layer) manager->CreateLayer(Variant(alias), 1, layer);
  if (!layer) throw Exception("Не удалось создать слой " + alias);
  const int id = layer->GetLayerID();
  Ptr<ILayerDescription> description = layer->GetDescription();
  const std::string caption = description ? description->GetLayerName() : std::string();
  // The item has the form caption=id, and the quotes keep a comma inside the caption from
  // splitting it: caption "A, B" with id 17 gives one item, "A, B=17". The list is set before the
  // view's value, so the item for that id is there when the value changes.
  param->Set_PickList("\"" + caption + "=" + std::to_string(id) + "\"");
  view->Set_PropValue("Значение", Variant(id));
}

// ---- Classifier, layer, reference and personal account -------------------------------

void TGetResultParamClsController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ParamOf(params, "TGetResultParamClsController");
  Ptr<IVariables> result = CoVariables::Create();
  const Variant value = param->Get_Value();
  const std::string text = TextOfConstraintParamResults(value);
  if (text.empty()) return Store(params, result);
  const std::string name = param->Get_Name(), op = name + kOperatorSuffixConstraintParamResults, mask = param->Get_Mask();
  // Value type 0 keeps codes as text; other types turn them into integers, which decides both the
  // unformatting and the pattern below.
  const bool textCodes = param->Get_ValueType() == 0;
  // The raw value goes in first, and the branches below overwrite it under the same name when it
  // needs another form.
  result->SetValue(name, value);
  const int state = param->Get_CheckState();
  if (state > 2) {
    result->SetValue(op, Variant(std::string("in")));
    std::vector<std::string> codes = CommaTextToStrings(text);
    // The mask is taken off code by code before the list is joined again, since the mask describes
    // one code. Numeric codes pass through an integer, so their leading zeros are gone from the
    // list.
    for (std::string& code : codes)
      code = textCodes ? UnFormatClsStr(code, mask) : std::to_string(UnFormatCLS(code, mask));
    result->SetValue(name, Variant(StringsToCommaText(codes)));
  } else {
    // Must come before the test for "_": a pattern in state 1 first gets "=", which the LIKE below
    // replaces. A full code in another state up to 2 goes out without an operator variable.
    if (state == 1) result->SetValue(op, Variant(std::string("=")));
    if (text.find('_') != std::string::npos) {
      result->SetValue(op, Variant(std::string("LIKE")));
      // Text codes keep their "_" in place, so the length of the code still counts. Numeric codes
      // go through PatternOf: "__5_" becomes "%5_".
      result->SetValue(name, Variant(textCodes ? text : PatternOf(text)));
    }
  }
  Store(params, result);
}

void TGetResultParamLayerController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ParamOf(params, "TGetResultParamLayerController");
  Ptr<IVariables> result = CoVariables::Create();
  const std::string text = TextOfConstraintParamResults(param->Get_Value());
  if (!text.empty()) {
    // The option drops just the layer's own identifier; the children are merged either way. Both
    // depend on a chosen layer, so an empty value leaves the children out as well. A value that is
    // not an integer raises.
    if (!OptionOn(params, "НеВозрСобствЗначение"))
      result->SetValue(param->Get_Name(), Variant(static_cast<long long>(IntegerOf(text))));
    AddChildrenResults(*param, *result);
  }
  Store(params, result);
}

void TGetResultParamRefController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ParamOf(params, "TGetResultParamRefController");
  Ptr<IVariables> result = CoVariables::Create();
  Ptr<IVariables> nested = CoVariables::Create();
  // The parameter's own value is just a switch here and does not reach the result. The nested
  // object is stored under the parameter's name if it holds at least one variable, so an empty
  // reference adds no filter.
  if (!TextOfConstraintParamResults(param->Get_Value()).empty()) AddChildrenResults(*param, *nested);
  if (nested->Count() > 0) result->SetValue(param->Get_Name(), Variant(nested));
  Store(params, result);
}

void TGetResultFromChildsController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ParamOf(params, "TGetResultFromChildsController");
  Ptr<IVariables> result = CoVariables::Create();
  // For value type 5 the state of the check box stands in for the value. Unlike the layer
  // controller, the children are merged below whether or not the parameter has a value.
  if (OptionOn(params, "ВключаяСвоеЗначение"))
    result->SetValue(param->Get_Name(),
                     param->Get_ValueType() == 5 ? Variant(param->Get_CheckState()) : param->Get_Value());
  AddChildrenResults(*param, *result);
  Store(params, result);
}

// The value reaches the condition text only as the integers read from it:
// a typed value cannot bring words of its own into the condition.
void TGetResultParamFacAccClsController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ParamOf(params, "TGetResultParamFacAccClsController");
  Ptr<IVariables> result = CoVariables::Create();
  const std::string text = TextOfConstraintParamResults(param->Get_Value());
  if (text.empty()) return Store(params, result);
  const std::string n = param->Get_Name(), mask = param->Get_Mask();
  std::string c;
  std::size_t dash = 0;
  const int state = param->Get_CheckState();
  if (state > 2) {
    std::vector<std::string> codes;
    for (const std::string& item : CommaTextToStrings(text)) {
      // Range bounds are read as plain integers, while a single code may be written with its mask
      // and is unformatted. The brackets keep the "and" of a range apart from the "or" that joins
      // the parts.
      if (IsRange(item, dash)) {
        const std::int64_t lo = IntegerOf(item.substr(0, dash)), hi = IntegerOf(item.substr(dash + 1));
        c += (c.empty() ? "" : " or ") + std::string("(") + Between(n, lo, hi) + ")";
      } else {
        codes.push_back(std::to_string(UnFormatCLS(item, mask)));
      }
    }
    // Single codes are gathered into one list after the ranges, whatever their order in the text.
    // For name N, a range 100-200 and a code that unformats to 305 give "(N between 100 and 200)
    // or N in [305]".
    if (!codes.empty()) c += (c.empty() ? "" : " or ") + n + " in [" + StringsToCommaText(codes) + "]";
  } else if (state == 1) {
    c = n + "=" + std::to_string(IntegerOf(text));
  } else {
    const std::string t = Trim(text);
    // The range test comes first, so text with a "-" after its first character does not reach the
    // pattern or single-code branches.
    if (IsRange(t, dash)) {
      c = Between(n, IntegerOf(t.substr(0, dash)), IntegerOf(t.substr(dash + 1)));
    } else if (t.find('_') != std::string::npos) {
      // A pattern cannot be turned into an integer, so it stays out of the condition text and
      // leaves as a variable with its own LIKE operator. c stays empty, so no "Condition" is set
      // in this case.
      result->SetValue("$Layer." + n, Variant(PatternOf(t)));
      result->SetValue("$Layer." + n + kOperatorSuffixConstraintParamResults, Variant(std::string("LIKE")));
    } else {
      const std::int64_t lo = IntegerOf(t);
      // A single code stands for a span: it is the lower bound, and the upper one is computed from
      // the same code and the mask.
      c = Between(n, lo, UpLastNullsClsVal(lo, mask));
    }
  }
  if (!c.empty()) result->SetValue("Condition", Variant(c));
  Store(params, result);
}

// ---- Date, version and states --------------------------------------------------------

void TGetResultParamDateRangeController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ParamOf(params, "TGetResultParamDateRangeController");
  const Variant value = param->Get_Value();
  // An empty date leaves the parameter's own default result.
  if (TextOfConstraintParamResults(value).empty()) return;
  Ptr<IVariables> result = CoVariables::Create();
  const std::string n = param->Get_Name();
  result->SetValue(n, value);
  if (Ptr<IParamDescription> op = ChildOf(*param, n + kOperatorSuffixConstraintParamResults)) {
    const Variant operation = op->Get_Value();
    result->SetValue(n + kOperatorSuffixConstraintParamResults, operation);
    if (TextOfConstraintParamResults(operation) == "between") {
      Ptr<IParamDescription> to = ChildOf(*param, n + ".dateTo");
      const std::string second = to ? TextOfConstraintParamResults(to->Get_Value()) : std::string();
      // A missing ".dateTo" child and a blank one are treated alike: the call raises instead of
      // passing on a range with one end. With both present, A and B go out as "A,B" in place of
      // the single value set above.
      if (Trim(second).empty()) throw Exception("Не задана вторая дата в ограничении по параметру " + n);
      result->SetValue(n, Variant(TextOfConstraintParamResults(value) + "," + second));
    }
  }
  Store(params, result);
}

void TGetResultParamDateTypeUnivController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ParamOf(params, "TGetResultParamDateTypeUnivController");
  Ptr<IVariables> result = CoVariables::Create();
  if (Ptr<IParamDescription> kind = ChildOf(*param, "Даты"))
    if (!kind->Get_Value().IsNull()) result->SetValue(param->Get_Name(), kind->Get_Value());
  // Each bound is independent, and a null one is simply absent from the result. The child is found
  // by its key but stored under its own name, while the kind above goes under the parent's name.
  for (const char* bound : {"НачальнаяДата", "КонечнаяДата"})
    if (Ptr<IParamDescription> date = ChildOf(*param, bound))
      if (!date->Get_Value().IsNull()) result->SetValue(date->Get_Name(), date->Get_Value());
  Store(params, result);
}

void TGetResultParamVersionController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ParamOf(params, "TGetResultParamVersionController");
  Ptr<IVariables> result = CoVariables::Create();
  if (!param->Get_Value().IsNull()) result->SetValue(param->Get_Name(), param->Get_Value());
  if (Ptr<IParamDescription> all = ChildOf(*param, kSelectAllVersionsParamName)) {
    Ptr<IVariables> own = all->GetResult();
    if (own && own->Has(kSelectAllVersionsParamName)) {
      const Variant v = own->Value(kSelectAllVersionsParamName);
      std::int64_t one = 0;
      // The flag may arrive as a number or as text, so 1, 1.0 and " 1 " all count; a clear value
      // reads as empty text and does not. Just when it is one is the child's whole result merged,
      // so a 0 leaves no trace.
      const bool isOne = v.IsNumeric() ? v.AsDouble() == 1.0 : TryTextToInt64(Trim(TextOfConstraintParamResults(v)), one) && one == 1;
      if (isOne) result->Assign(own.get());
    }
  }
  Store(params, result);
}

void TGetResultParamStateController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ParamOf(params, "TGetResultParamStateController");
  Ptr<IVariables> result = CoVariables::Create();
  std::string text;
  for (const Ptr<IParamDescription>& child : ChildrenOf(*param))
    if (child->Get_CheckState() != 0) text += TextOfConstraintParamResults(child->Get_Value()) + ",";
  // The loop leaves a comma at the end: ticked "1" and "2" give "1,2,", then "1,2". A single
  // ticked child with an empty value leaves "," alone, which the second test turns into no
  // variable. Here a negative check state counts as ticked, unlike in the enumeration.
  if (!text.empty()) {
    text.pop_back();
    if (!text.empty()) result->SetValue(param->Get_Name(), Variant(text));
  }
  Store(params, result);
}

void TInitParamModificationsDocumentController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ParamOf(params, "TInitParamModificationsDocumentController");
  param->Set_Expandable(true);
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager)
    throw EBaseException("TInitParamModificationsDocumentController", "Perform", "менеджер слоев не создан");
  Ptr<ILayer> bills;
  manager->CreateLayer(Variant(std::string(kBillsLayerAlias)), 0, bills);
  if (!bills) throw Exception(std::string("Не удалось создать слой ") + kBillsLayerAlias);
  // Opened with an empty set of variables, so no filter is passed from here.
  bills->Open(CoVariables::Create(), false);
  std::string list = "\"Не выбран=-1\"";
  TStaticSet* data = bills->GetData();
  // Without data the list keeps its first item alone. A row with name A and id 12 adds ,"A=12",
  // and the quotes hold a name with commas together as one item.
  if (data)
    for (data->First(); !data->Eof(); data->Next())
      list += ",\"" + data->FieldByName("Документ_Имя")->AsString() + "=" +
              std::to_string(data->FieldByName("ИД")->AsLargeInt()) + "\"";
  // -1 is the id of the first item in the list, so the parameter starts out as not chosen.
  param->Set_Value(Variant(-1));
  param->Set_PickList(list);
}

}  // namespace vt
