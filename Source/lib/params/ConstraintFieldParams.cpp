/*
 * Builds the child rows of a layer parameter from the layer's fields and serves the buttons and
 * texts of classifier rows. TAddLayerParamsController::Perform settles the switches, creates the
 * layer, sorts its fields and hands them one by one to AddFieldParam, which picks a description
 * kind by field type; a kind with no description gives no row. A classifier row carries the layer
 * and its field name in its context, and the button handler later reads them from there, so the
 * two sides must agree on those keys. The button procedures return a value and a check state, and
 * false means that nothing is written. ClsTextToValue and TGetValueClsParamController convert
 * between the typed text and the masked one.
 */
#include "lib/params/ConstraintFieldParams.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "lib/behaviour/LayerRegister.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/handbooks/HandbookLink.h"
#include "lib/handbooks/HostLinkedFields.h"
#include "lib/handbooks/LayerHandbookForm.h"
#include "lib/layer/LayersManager.h"
#include "lib/params/ConstraintParams.h"
#include "lib/params/ConstraintParamsDef.h"
#include "lib/params/FacialAccFilter.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/ClsMasks.h"
#include "platform/expr/DateUtils.h"
#include "platform/grid/Inspector.h"
#include "platform/host/DataBaseConnect.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kLayerPrefixConstraintFieldParams = "$Layer";
// Replaces "$Layer" in the name of a detail row whose layer is not stored, and as a prefix it
// keeps reference fields out.
constexpr const char* kFilterPrefix = "$Filter";

// The text of a value; "" for Null and Empty.
std::string TextOfConstraintFieldParams(const Variant& v) { return v.IsNull() || v.IsClear() ? std::string() : v.AsString(); }

// The whole text is an integer (an optional sign and digits, nothing else).
bool WholeInteger(const std::string& text, std::int64_t& out) {
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars accepts a leading minus but not a plus, so the plus is stepped over by hand. A lone
  // "+" then leaves an empty range and fails.
  if (*first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, out);
  // "12A" stops at the A, so end differs from last and the text is refused although out already
  // holds 12. A number too large for 64 bits fails through ec. Callers must therefore not read out
  // after a false result.
  return ec == std::errc() && end == last && first != last;
}

// A parameter of a description of this family; nil when the description is
// missing.
Ptr<IParamDescription> NewParam(const std::string& kind) {
  return CreateAndCustomizeParam(nullptr, std::string(kParamDescriptionPrefix) + kind);
}
// Looks the description up without creating a parameter, so callers can choose another kind or
// leave out a whole group of rows.
bool HasDescription(const std::string& kind) {
  return static_cast<bool>(FindParamDescriptionDef(std::string(kParamDescriptionPrefix) + kind));
}

// One pick-list item "caption=value" in double quotes, inner quotes doubled.
std::string PickItem(const std::string& caption, const std::string& value) {
  // The quotes hold an item together in comma text: a caption such as A, B with value 1 becomes
  // "A, B=1" and is not split at its comma.
  return "\"" + ReplaceAll(caption + "=" + value, "\"", "\"\"") + "\"";
}

// Turns the zeros of a mask into nines and leaves its other characters, so "000.00" becomes
// "999.99". The argument is a copy, and the field's own mask does not change.
std::string NineMask(std::string mask) {
  std::replace(mask.begin(), mask.end(), '0', '9');
  return mask;
}

// Throws when there is no manager, with the caller's name in the message, so the result can be
// used without a nil check. HostProject below gives nil in the same case.
Ptr<TLayersManager> ManagerConstraintFieldParams(const char* place) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw Exception(std::string(place) + ": нет менеджера слоёв");
  return manager;
}

// The finishing steps of every new child: active mark, caption through the
// contextual properties, initialisation, appended to the owner.
void Finish(IParamDescription& owner, const Ptr<IParamDescription>& child, bool hidden, bool forceActive) {
  // A hidden field starts inactive unless the caller forces it. Name, level, value and context
  // must be set before this function is called, because Init runs here, ahead of the child joining
  // its owner.
  child->Set_ActiveParam(!hidden || forceActive);
  std::string caption = child->Get_DisplayName();
  if (ReplaceConstsInText(caption, Variant(child))) child->Set_DisplayName(caption);
  child->Init(nullptr);
  owner.AddChildParam(child);
}

using TSwitches = TAddLayerParamsController::TSwitches;

bool IsFilterParam(const std::string& prefix) { return StartsWithText(prefix, kFilterPrefix); }

// Plain parameter of a description; nil when the description is missing.
Ptr<IParamDescription> AddPlainParam(IParamDescription& owner, ILayerFieldDescription& field, const std::string& kind,
                                     const std::string& prefix, bool forceActive, const std::string& pickList = "") {
  Ptr<IParamDescription> p = NewParam(kind);
  if (!p) return nullptr;
  p->Set_Level(owner.Get_Level() + 1);
  p->Set_Name(prefix + "." + field.GetFieldName());
  p->Set_DisplayName(field.GetDisplayLabel());
  // An empty list is not written, so a pick list that comes with the description stays.
  if (!pickList.empty()) p->Set_PickList(pickList);
  Finish(owner, p, field.GetHidden(), forceActive);
  return p;
}

// The enumeration's items from the last record to the first, each followed
// by a comma.
std::string BuildEnumString(ILayerFieldDescription& field) {
  Ptr<TStaticSet> data = ManagerConstraintFieldParams("TAddLayerParamsController")->GetEnumStore().GetEnum(field.GetEnumId());
  std::string text;
  if (!data) return text;
  // Each item is put in front of the text so far: records A=1 and B=2 give "B=2","A=1", with the
  // comma left at the end. An unknown enumeration gives an empty text, and AddPlainParam then
  // leaves the pick list alone.
  for (data->First(); !data->Eof(); data->Next())
    text = PickItem(data->FieldByName("Name")->AsString(), data->FieldByName("Val")->AsString()) + "," + text;
  return text;
}

// A class name, a handler or a link to another field is enough for the field to be treated as a
// classifier. For integer and string fields this decides between a classifier row and a plain one.
bool IsClsLike(ILayerFieldDescription& field) {
  return !field.GetClsName().empty() || !field.GetHandlerName().empty() || field.GetLinkedField() > 0;
}

// The value type passed in matters later: 0 keeps a single chosen code as plain text, while 1 has
// it formatted by the mask in CodesToValue. The mask is stored with nines in place of zeros.
void CreateAndAddClsParam(IParamDescription& owner, ILayerFieldDescription& field, const std::string& kind,
                          int valueType, const std::string& prefix, bool forceActive, const Ptr<ILayer>& layer) {
  Ptr<IParamDescription> p = NewParam(kind);
  if (!p) return;
  p->Set_Level(owner.Get_Level() + 1);
  p->Set_PropertyValue("ЭтоСправочник", Variant(IsClsLike(field)));
  p->Set_ValueType(valueType);
  p->Set_Mask(NineMask(field.GetMask()));
  p->Set_Name(prefix + "." + field.GetFieldName());
  p->Set_DisplayName(field.GetDisplayLabel());
  // The button handler takes "Layer" and "FieldName" from this context and throws when the layer
  // is not there. The classifier rows made in one Perform run are given the same layer, so what a
  // button does to it is seen by its siblings.
  if (Ptr<IVariables> context = p->Get_Context()) {
    context->SetValue("LayerID", owner.Get_Value());
    context->SetValue("Layer", Variant(layer));
    context->SetValue("FieldName", Variant(field.GetFieldName()));
  }
  Finish(owner, p, field.GetHidden(), forceActive);
}

// A reference or detail field as a layer parameter of its own.
void AddRefParam(IParamDescription& owner, ILayerFieldDescription& field, const std::string& prefix, bool stored,
                 bool forceActive) {
  Ptr<IParamDescription> p = NewParam("Ссылка");
  if (!p) return;
  std::string name = prefix + "." + field.GetFieldName();
  // A detail whose layer is not stored moves from one name family to the other: "$Layer.Rows"
  // becomes "$Filter.Rows". References are passed as stored and keep their name.
  if (!stored && StartsWithText(prefix, kLayerPrefixConstraintFieldParams)) name = ReplaceAll(name, kLayerPrefixConstraintFieldParams, kFilterPrefix);
  p->Set_Name(name);
  p->Set_Level(owner.Get_Level() + 1);
  p->Set_DisplayName(field.GetFieldType() == 14 ? "Детализация: " + field.GetDisplayLabel() : field.GetDisplayLabel());
  Ptr<TLayersManager> manager = ManagerConstraintFieldParams("TAddLayerParamsController");
  const int id = manager->GetLayerIDByAlias(field.GetSubTypeName(), true);
  // The value is the numeric layer identifier, a form that Perform recognises through WholeInteger
  // when this row is itself given as the parameter to expand.
  p->Set_Value(Variant(id));
  Ptr<ILayer> target;
  manager->CreateSystemLayer(Variant(id), target);
  const std::string layerName = target && target->GetDescription() ? target->GetDescription()->GetLayerName() : "";
  // The list has one item, the layer's name with its identifier, so the row can show a name for a
  // numeric value. The name is empty when the layer or its description cannot be obtained.
  p->Set_PickList(PickItem(layerName, std::to_string(id)));
  Finish(owner, p, field.GetHidden(), forceActive);
}

// A reference field may become a parameter unless its handbook maps a
// calculated field of the handbook layer.
bool CheckAddRefParam(ILayerFieldDescription& field, ILayer& layer) {
  Ptr<ILayerCustomizer> customizer = layer.GetCustomizer();
  Ptr<TLayerHandbookObject> handbook =
      customizer ? Query<TLayerHandbookObject>(customizer->GetLinkedFieldInfo(field.GetFieldName())) : nullptr;
  // A field with no layer handbook behind it has nothing to check and is admitted; the same goes
  // for a handbook whose source layer has no description.
  if (!handbook) return true;
  Ptr<ILayer> source = handbook->GetSourceLayer();
  Ptr<ILayerDescription> description = source ? source->GetDescription() : nullptr;
  if (!description) return true;
  // Find moves the current position of a fields description, so the search runs on a clone and
  // leaves the position of the handbook layer's own description alone.
  Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription()->CloneFilter("");
  for (const THandbookFieldPair& pair : handbook->GetFieldsInfo())
    if (fields->Find(pair.HandbookField) && fields->GetFieldRole() == 3) return false;
  return true;
}

// The layer of a detail field is stored (not calculated).
bool IsStoredDetail(ILayerFieldDescription& field) {
  Ptr<ILayer> prototype = ManagerConstraintFieldParams("TAddLayerParamsController")->GetLayerPrototype(Variant(field.GetClsName()));
  // A class name with no prototype counts as not stored, which sends the row to the "$Filter"
  // names in AddRefParam.
  return prototype && !prototype->IsCalculatedLayer();
}

// Returns the header so that the caller can hang rows under it; their level is counted from the
// header's, one deeper. Nil means that the description is missing and the group is skipped.
Ptr<IParamDescription> AddHeader(IParamDescription& owner, const std::string& name, const std::string& caption) {
  Ptr<IParamDescription> p = NewParam("Заголовок");
  if (!p) return nullptr;
  p->Set_Name(name);
  p->Set_DisplayName(caption);
  p->Set_Value(Variant("  "));
  p->Set_ActiveParam(true);
  p->Set_ReadOnly(true);
  p->Set_Level(owner.Get_Level() + 1);
  p->Init(nullptr);
  owner.AddChildParam(p);
  return p;
}

// The counterpart of Finish for rows that do not come from a layer field: the row is active in any
// case and its caption is taken as given, without replacing constants.
void AddSimple(IParamDescription& owner, const Ptr<IParamDescription>& p, const std::string& name,
               const std::string& caption, const Variant& value) {
  p->Set_Name(name);
  p->Set_DisplayName(caption);
  p->Set_Level(owner.Get_Level() + 1);
  p->Set_Value(value);
  p->Set_ActiveParam(true);
  p->Init(nullptr);
  owner.AddChildParam(p);
}

void AddDateParam(IParamDescription& owner, const std::string& name, const std::string& caption,
                  const std::string& value) {
  if (Ptr<IParamDescription> p = NewParam("Дата")) AddSimple(owner, p, name, caption, Variant(value));
}

void AddDimensionParameter(IParamDescription& header, TLayerRegisterDimensionImpl& dimension) {
  Ptr<IParamDescription> p = NewParam("ЗаголовокЗнач");
  if (!p) return;
  p->Set_Name("$Register.Dim." + dimension.Get_Name());
  p->Set_DisplayName(dimension.Get_Name());
  p->Set_Level(header.Get_Level() + 1);
  // Default dimensions start checked; for the others the state that came with the description is
  // kept.
  if (dimension.IsDefault()) p->Set_CheckState(1);
  p->Set_ActiveParam(true);
  p->Init(nullptr);
  header.AddChildParam(p);
  if (!HasDescription("Флаг")) return;
  const std::vector<std::string> names = CommaTextToStrings(dimension.Get_FieldNames());
  // Grouping flags are offered when there is a choice to make: a dimension of one field gets none
  // unless it also has an index field. With the fields "A,B" the flags are "$Layer.A.Группировать"
  // and "$Layer.B.Группировать".
  if (names.size() <= 1 && Trim(dimension.Get_IndexField()).empty()) return;
  for (const std::string& f : names) {
    Ptr<IParamDescription> flag = NewParam("Флаг");
    if (!flag) return;
    // The flag's own value is handed back to it, so the default from its description survives
    // AddSimple.
    AddSimple(*p, flag, "$Layer." + f + ".Группировать", f, flag->Get_Value());
  }
}

// A switch already in the parameter's own set wins over the one in the call. Otherwise a missing
// or Null entry of the call means off, and with pass on the outcome is written into the set as 1
// or 0, where the next call finds it first.
bool SwitchOf(IParamDescription& param, IParamValues* params, const char* name, bool pass) {
  Ptr<IVariables> set = param.Get_ParamsSet();
  if (set && set->Has(name)) return set->Value(name).AsBool();
  const bool on = params->CheckValue(name) && !params->Get_Value(name).IsNull() && params->Get_Value(name).AsBool();
  if (pass) param.Set_ParamInSet(name, Variant(on ? 1 : 0));
  return on;
}

}  // namespace

// ---- TAddLayerParamsController ----------------------------------------------------

void TAddLayerParamsController::AddFieldParam(IParamDescription& owner, ILayerFieldDescription& field,
                                              const std::string& prefix, bool forceActive, const TSwitches& s,
                                              const Ptr<ILayer>& layer) {
  const int role = field.GetFieldRole();
  const int type = field.GetFieldType();
  // Fields of these two roles get no row, whatever the switches say.
  if (role == 0 || role == -1) return;
  // Role 1 passes by itself, role 2 needs nonKeys, and role 3 needs both nonKeys and calculated.
  // References (type 13) and details (type 14) can also pass by their own switches whatever their
  // role, which is why role 4 leaves those two types out.
  bool admitted = role == 1 || (role == 2 && s.nonKeys) || (role == 3 && s.nonKeys && s.calculated);
  admitted = admitted || (type == 13 && s.refs && !IsFilterParam(prefix)) || (type == 14 && s.details) ||
             (role == 4 && s.derefs && type != 13 && type != 14);
  if (!admitted) return;
  switch (type) {
    case 1:
    case 10:
    case 3: {
      // Type 3 is text with value type 0; types 1 and 10 are integers with value type 1. The kind
      // is the same for the plain and the classifier row, and the classifier row adds the context
      // and the mask.
      const char* kind = type == 3 ? "Строка" : "Целое";
      if (IsClsLike(field))
        CreateAndAddClsParam(owner, field, kind, type == 3 ? 0 : 1, prefix, forceActive, layer);
      else
        AddPlainParam(owner, field, kind, prefix, forceActive);
      break;
    }
    case 2:
    case 4: AddPlainParam(owner, field, "Дробное", prefix, forceActive); break;
    // The date with an interval is preferred, and the plain date is the fallback where that
    // description is not registered.
    case 5: AddPlainParam(owner, field, HasDescription("ДатаСИнтервалом") ? "ДатаСИнтервалом" : "Дата", prefix, forceActive); break;
    case 6:
    case 9: CreateAndAddClsParam(owner, field, "Классификатор", 1, prefix, forceActive, layer); break;
    // The first item has an empty value, so leaving the row on it is told apart from "Нет", whose
    // value is "0".
    case 7:
      AddPlainParam(owner, field, "ВыпадающийСписок", prefix, forceActive,
                    PickItem("Не ограничивать", "") + "," + PickItem("Да", "1") + "," + PickItem("Нет", "0"));
      break;
    case 8: {
      const std::string list = BuildEnumString(field);
      AddPlainParam(owner, field, "Перечисление", prefix, forceActive, list);
      break;
    }
    // The switch is tested again because a reference of role 1 passes the check above even with
    // refs off. The handbook test comes last, as it has to look into the handbook's layer.
    case 13:
      // Under a "$Filter" prefix a reference is never offered.
      if (s.refs && !IsFilterParam(prefix) && CheckAddRefParam(field, *layer))
        AddRefParam(owner, field, prefix, true, forceActive);
      break;
    case 14:
      // A detail admitted by its role alone is stopped here when details is off. Whether its layer
      // is stored decides the name the row gets.
      if (s.details) AddRefParam(owner, field, prefix, IsStoredDetail(field), forceActive);
      break;
    // Handled like types 6 and 9, but with value type 0, so a single chosen code stays text and is
    // not formatted as a number.
    case 22: CreateAndAddClsParam(owner, field, "Классификатор", 0, prefix, forceActive, layer); break;
    default: break;
  }
}

// Adds the rows of a register: the two accounting dates, the state limits and the dimensions. A
// layer without a register definition gets none of them, and the last two groups also need the
// header description.
void TAddLayerParamsController::AddRegisterParams(IParamDescription& owner, ILayer& layer) {
  Ptr<ILayerRegister> reg = Query<ILayerRegister>(Ptr<IInterface>(&layer));
  Ptr<ILayerRegisterDef> def = reg ? reg->GetRegDescription() : nullptr;
  if (!def) return;
  // The upper date starts at today and the lower one is empty.
  AddDateParam(owner, "$Register.Date.To", "Учетная дата до", DateToStringEx(TodayIntDate()));
  AddDateParam(owner, "$Register.Date.From", "Учетная дата от", "");
  Ptr<IList> states = def->Get_States();
  if (states && states->Count() > 0 && HasDescription("Заголовок")) {
    if (Ptr<IParamDescription> header = AddHeader(owner, "$Register.States", "Состояния")) {
      // The item with value "0" is also the starting value of both limit rows below, so neither
      // has a state selected at first.
      std::string list = PickItem("Не выбрано", "0");
      for (int i = 0; i < states->Count(); ++i) {
        Ptr<IEntity> state = states->Get(i).AsItf<IEntity>();
        if (!state) continue;
        const Variant code = state->Get_AttributeValue("Код");
        list += "," + PickItem(TextOfConstraintFieldParams(state->Get_AttributeValue("Название")),
                               std::to_string(code.IsNull() || code.IsClear() ? 0 : code.AsInt64()));
      }
      // Both limits share one list of states. If the drop-down description is missing the loop
      // ends at once, and the header stays without rows.
      for (const auto& [name, caption] : {std::pair<const char*, const char*>{"$Register.States.Max", "Не более"},
                                          {"$Register.States.Min", "Не менее"}}) {
        Ptr<IParamDescription> p = NewParam("ВыпадающийСписок");
        if (!p) break;
        p->Set_PickList(list);
        AddSimple(*header, p, name, caption, Variant("0"));
      }
    }
  }
  Ptr<IList> dimensions = def->Get_Dimensions();
  if (dimensions && dimensions->Count() > 0 && HasDescription("Заголовок")) {
    if (Ptr<IParamDescription> header = AddHeader(owner, "$Register.Dim.Header", "Измерения регистра"))
      for (int i = 0; i < dimensions->Count(); ++i)
        if (auto d = Query<TLayerRegisterDimensionImpl>(dimensions->Get(i).AsInterface()))
          AddDimensionParameter(*header, *d);
  }
}

void TAddLayerParamsController::Perform(IParamValues* params) {
  CheckRequiredParams("TAddLayerParamsController", params, {"Параметр"});
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription");
  const std::string prefix = params->CheckValue("ИмяПрефикса") ? params->AsString("ИмяПрефикса") : kLayerPrefixConstraintFieldParams;
  const bool pass = params->CheckValue("ПередаватьПараметрыПотомкам") &&
                    !params->Get_Value("ПередаватьПараметрыПотомкам").IsNull() &&
                    params->Get_Value("ПередаватьПараметрыПотомкам").AsBool();
  TSwitches s;
  // The switches are settled before the early returns below, so with passing on they are recorded
  // in the parameter's set even when no rows are added in this call.
  s.refs = SwitchOf(*param, params, "ДобавитьСсылки", pass);
  s.details = SwitchOf(*param, params, "ДобавитьПараметрыДет", pass);
  s.nonKeys = SwitchOf(*param, params, "ДобавитьНеКлючи", pass);
  s.calculated = SwitchOf(*param, params, "ДобавитьВычислимые", pass);
  s.derefs = SwitchOf(*param, params, "ДобавитьРазыменовки", pass);

  Ptr<IList> children = param->Get_ChildParamsList();
  // Existing children end the call, which keeps a repeated call from doubling the rows. It also
  // means that a changed layer value has no effect until the old children have been removed.
  if (children && children->Count() > 0) return;
  const Variant value = param->Get_Value();
  const std::string text = TextOfConstraintFieldParams(value);
  if (text.empty()) return;

  // An identifier only when the whole text is an integer: an alias that
  // begins with a digit or a letter A-F is still an alias.
  Ptr<TLayersManager> manager = ManagerConstraintFieldParams("TAddLayerParamsController");
  Ptr<ILayer> layer;
  std::int64_t id = 0;
  if (WholeInteger(text, id))
    manager->CreateLayer(Variant(id), 0, layer);
  else
    manager->CreateLayer(Variant(text), 0, layer);
  if (!layer) return;
  // This preparation is optional: a failure is dropped and the fields are listed from the layer as
  // it then stands. When Customize fails, the change of applied types is skipped too.
  try {
    layer->Customize(0);
    if (Ptr<ILayerDescription> d = layer->GetDescription()) manager->ChangeAppliedTypesInDescriptor(*d, "-1");
  } catch (...) {
  }
  // Register rows are added ahead of the field rows.
  if (Query<ILayerRegister>(Ptr<IInterface>(layer))) AddRegisterParams(*param, *layer);

  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  Ptr<IList> list = fields ? fields->GetEntityList("") : nullptr;
  // Sorting works on a separate list of pointers, so the order inside the layer's description is
  // not touched.
  std::vector<Ptr<ILayerFieldDescription>> ordered;
  for (int i = 0; list && i < list->Count(); ++i)
    if (auto f = list->Get(i).AsItf<ILayerFieldDescription>()) ordered.push_back(f);
  // Orders by role, then type, then position. The loop below walks the result backwards, so fields
  // of roles 1, 2 and 4 are added as 4, 2, 1, and within one role and type the highest position
  // comes first.
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
    if (a->GetFieldRole() != b->GetFieldRole()) return a->GetFieldRole() < b->GetFieldRole();
    if (a->GetFieldType() != b->GetFieldType()) return a->GetFieldType() < b->GetFieldType();
    return a->GetFieldPosition() < b->GetFieldPosition();
  });
  for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
    try {
      AddFieldParam(*param, **it, prefix, false, s, layer);
    } catch (const std::exception& e) {
      // Puts the field's name in front of the error. The rows added before the failing field stay
      // with the parameter.
      throw Exception("Параметры ограничений, добавление поля " + (*it)->GetFieldName() + " " + e.what());
    }
  }
}

}  // namespace vt

// ---- Buttons and texts of classifier rows ------------------------------------------

namespace vt {

namespace {

// The inspector row of a bag entry (an object value); nil when the entry is
// missing, empty or holds no row.
TProperty* RowOf(IParamValues* params) {
  if (!params->CheckValue("Объект")) return nullptr;
  const Variant v = params->Get_Value("Объект");
  if (!v.IsInterface()) return nullptr;
  return ObjectOf<TProperty>(v);
}

// Blanks around the item are allowed, so " 12 " gives 12; an empty item, or one with other
// characters in it, throws.
std::int64_t IntegerItem(const std::string& item) {
  std::int64_t n = 0;
  if (!WholeInteger(Trim(item), n)) throw Exception("\"" + item + "\" не является целым числом");
  return n;
}

// Nil when there is no layers manager, where ManagerConstraintFieldParams would throw.
Ptr<IInterface> HostProject() {
  Ptr<TLayersManager> manager = FindLayersManager();
  return manager ? Ptr<IInterface>(manager->Project()) : nullptr;
}

// Layer events switched off for a while and on again when the scope ends
// (also when a step fails).
class TSwitchedOff {
 public:
  TSwitchedOff(ILayer& layer, std::initializer_list<const char*> names) {
    for (const char* name : names)
      if (Ptr<IControllerDelegate> d = layer.GetDelegate(name))
        if (!d->Get_Disabled()) {
          // Delegates that were already disabled are not collected, so the end of the scope does
          // not switch on something that was off before it.
          d->SetDisabled(true);
          off_.push_back(d);
        }
  }
  ~TSwitchedOff() { On(); }
  void On() {
    for (const Ptr<IControllerDelegate>& d : off_) d->SetDisabled(false);
    // Clearing the list lets On be called early: the destructor then finds nothing left to switch
    // on.
    off_.clear();
  }
  // A copy would switch the events back on when it is destroyed, while the first object still
  // needs them off.
  TSwitchedOff(const TSwitchedOff&) = delete;
  TSwitchedOff& operator=(const TSwitchedOff&) = delete;

 private:
  std::vector<Ptr<IControllerDelegate>> off_;
};

// The handbook branch of the classifier button: the owner's "$Layer."
// children with a plain value fill a scratch record that restricts the
// handbook; the chosen records give the codes (and, for a field linked to a
// parent, records of the scratch layer).
void ChooseFromHandbook(IParamDescription& param, ILayer& layer, TLayerDataLinkedInfo& info,
                        const std::string& fieldName, const std::string& key,
                        const Ptr<ILayerFieldsDescription>& fields, const Ptr<ILayerFieldsDescription>& siblings,
                        std::vector<std::string>& codes) {
  TStaticSet* data = layer.GetData();
  if (!data) return;
  if (!data->Active()) data->Open();
  // A temporary record that holds the restricting values for the handbook; it is cancelled once
  // the user has chosen.
  data->Append();
  Ptr<IParamDescription> owner = param.GetOwnerParam();
  Ptr<IStringKeyMap> children = owner ? owner->Get_ChildParams() : nullptr;
  bool filled = false;
  Ptr<IList> all = fields->GetEntityList("");
  for (int i = 0; all && i < all->Count(); ++i) {
    Ptr<ILayerFieldDescription> f = all->Get(i).AsItf<ILayerFieldDescription>();
    if (!f || !children) continue;
    const std::string name = "$Layer." + f->GetFieldName();
    if (!children->ContainsKey(name)) continue;
    Ptr<IParamDescription> child = children->Get(name).AsItf<IParamDescription>();
    const std::string text = child ? TextOfConstraintFieldParams(child->Get_Value()) : "";
    // A single record field can hold one complete value. A list such as "01,02" or a pattern such
    // as "0_1" cannot be put into it, so these are passed over, as are fields of role 5.
    if (text.empty() || text.find(',') != std::string::npos || text.find('_') != std::string::npos ||
        f->GetFieldRole() == 5)
      continue;
    TField* target = data->FindField(f->GetFieldName());
    if (!target) continue;
    // Dates are read and written out again, which brings the row's text to the one form that
    // DateToStringEx produces.
    target->SetAsString(f->GetFieldType() == 5 ? DateToStringEx(StringToDateEx(text)) : text);
    filled = true;
  }
  Ptr<IList> chosen;
  {
    // Nothing to restrict the handbook by: its filtering by the record is
    // off for the call.
    std::optional<TSwitchedOff> unfiltered;
    if (!filled) unfiltered.emplace(layer, std::initializer_list<const char*>{"ФильтрацияСправочника"});
    info.ShowHandbookForMultiselect(*data, chosen, nullptr, true);
  }
  // Declared before the cancel and alive to the end of the function, so the posts below, including
  // the last one, run without these two events.
  TSwitchedOff quiet(layer, {"ДоПринятияИзменений", "ПослеПринятияИзменений"});
  if (data->State() == TDataSetState::dsInsert || data->State() == TDataSetState::dsEdit) data->Cancel();
  // Tested once, ahead of the loop, because the loop itself may add records. If records remain
  // after the cancel no codes are collected, and the caller reports that nothing was chosen.
  if (data->IsEmpty()) {
    for (int i = 0; chosen && i < chosen->Count(); ++i) {
      Ptr<IEntity> record = chosen->Get(i).AsItf<IEntity>();
      if (!record) continue;
      // Find also makes fieldName the current field, and GetLinkedName in the next statement reads
      // from that position, so nothing that moves the position may come between them.
      if (siblings && siblings->GetRecordCount() > 0 && fields->Find(fieldName)) {
        codes.push_back(TextOfConstraintFieldParams(record->Get_AttributeValue(fields->GetLinkedName())));
        // A field with a parent link gets a whole record per choice: each field that names a
        // linked attribute takes its value from the chosen record. Attributes that are absent or
        // Null are left out.
        data->Insert();
        for (int j = 0; all && j < all->Count(); ++j) {
          try {
            Ptr<ILayerFieldDescription> f = all->Get(j).AsItf<ILayerFieldDescription>();
            if (!f || f->GetLinkedName().empty()) continue;
            TField* target = data->FindField(f->GetFieldName());
            if (!target || !record->HasAttribute(f->GetLinkedName()) || record->IsNull(f->GetLinkedName())) continue;
            target->SetValue(record->Get_AttributeValue(f->GetLinkedName()));
          } catch (const std::exception&) {
            // One field that does not take its value leaves the others.
          }
        }
        data->Post();
      } else if (TFieldLinkInfo* link = info.GetLinkedFieldByName(key)) {
        // Without sibling fields the code is read through the link of the key field, and the layer
        // gets no record.
        codes.push_back(TextOfConstraintFieldParams(record->Get_AttributeValue(link->LinkedName)));
      }
    }
  }
  Ptr<ILayerDescription> description = layer.GetDescription();
  // Layers over "CalcData" are left as they are. For others, also when there is no description, a
  // pending edit is posted first so that the calculation sees it.
  if (!description || !SameText(description->GetTableName(), "CalcData")) {
    if (data->State() == TDataSetState::dsInsert || data->State() == TDataSetState::dsEdit) data->Post();
    layer.Calculate();
  }
}

// The value and state of the codes chosen; false when none was.
bool CodesToValue(IParamDescription& param, const std::vector<std::string>& codes, std::string& value, int& state) {
  // Several codes are each formatted and joined as comma text with state 4. A single one gets
  // state 0 and stays unformatted when the value type is 0. With no codes value and state are not
  // touched.
  const std::string mask = NineMask(param.Get_Mask());
  if (codes.size() > 1) {
    std::vector<std::string> shown;
    for (const std::string& c : codes) shown.push_back(FormatClsStr(c, mask, false));
    value = StringsToCommaText(shown);
    state = 4;
    return true;
  }
  if (codes.size() == 1) {
    const std::string text = StringsToCommaText(codes);
    value = param.Get_ValueType() == 0 ? text : FormatClsStr(text, mask, false);
    state = 0;
    return true;
  }
  return false;
}

}  // namespace

void TEditButtonClickClsParamController::Perform(IParamValues* params) {
  CheckRequiredParams(ClassName(), params, {"Параметр", "Объект"});
  TProperty* row = RowOf(params);
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription");
  std::string value;
  int state = 0;
  // A choice that was cancelled writes nothing: the value and the row's
  // check state stay.
  if (!EditButtonClickProc(*param, value, state)) return;
  // The value goes back through the call's own parameters; the parameter object itself is not
  // changed here. The check state has no such entry and is applied when a row was given.
  params->Set_Value("Значение", Variant(value));
  if (row) row->SetCheckState(state);
}

bool TEditButtonClickClsParamController::EditButtonClickProc(IParamDescription& param, std::string& value,
                                                             int& state) {
  Ptr<IVariables> context = param.Get_Context();
  const Variant layerValue = context && context->Has("Layer") ? context->Value("Layer") : Variant();
  Ptr<ILayer> layer = layerValue.IsInterface() ? layerValue.AsItf<ILayer>() : nullptr;
  // This also covers a parameter without a context, since layerValue is then empty; the lines
  // below may therefore use context without testing it.
  if (!layer) throw Exception(std::string(ClassName()) + ": у параметра " + param.Get_Name() + " нет слоя");
  const std::string fieldName = TextOfConstraintFieldParams(context->Value("FieldName"));

  // The layer as a scratch record: nothing required, nothing validated.
  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription();
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    fields->SetRequired(false);
    fields->SetValidateValues(false);
  }
  layer->Customize(0);
  // Clears bit 5 and keeps the other options: 35 becomes 3, for example. It is done after
  // Customize and before the layer is opened.
  if (TStaticSet* data = layer->GetData()) data->SetOptions(data->Options() & ~(1u << 5));
  layer->OpenEmpty();
  if (Ptr<IVariables> layerContext = layer->GetContextParams()) {
    if (context->Has("ПараметрВерсия"))
      if (auto version = context->Value("ПараметрВерсия").AsItf<IParamDescription>())
        layerContext->SetValue("$Version.ВерсияДанных", version->Get_Value());
    layerContext->SetValue("$Filter.ОтключитьФильтрациюСправочникаПоДатам", Variant(true));
  }

  // A field linked to a parent is looked up by the parent. With LinkedField 7 the key becomes the
  // name of the field whose ID is 7, and siblings are the fields that share the link 7. Anything
  // but exactly one parent is an error.
  std::string key = fieldName;
  Ptr<ILayerFieldsDescription> siblings;
  if (fields->Find(fieldName) && fields->GetLinkedField() > 0) {
    const std::string id = std::to_string(fields->GetLinkedField());
    Ptr<ILayerFieldsDescription> parent = fields->CloneFilter("ID=" + id);
    if (!parent || parent->GetRecordCount() != 1) throw Exception("Нарушение ссылочной целостности.");
    parent->First();
    key = parent->GetFieldName();
    siblings = fields->CloneFilter("LinkedField=" + id);
  }
  Ptr<ILayerCustomizer> customizer = layer->GetCustomizer();
  Ptr<IInterface> info = customizer ? customizer->GetLinkedFieldInfo(key) : nullptr;
  // A field without link information has nothing to choose from, which counts as no choice.
  if (!info) return false;
  std::vector<std::string> codes;
  if (auto cls = Query<TClsLinkedFieldInfo>(info)) {
    Ptr<IHandBookCollection> books = cls->Collection();
    if (!books) throw Exception(std::string(ClassName()) + ": у проекта нет коллекции справочников");
    std::string answer;
    // Codes are taken when ChooseCodes returns true. Otherwise the list stays empty and
    // CodesToValue returns false, so the old value remains.
    if (books->ChooseCodes(cls->GetMapClsName(), "", answer)) codes = CommaTextToStrings(answer);
  } else if (auto handbook = Query<TLayerDataLinkedInfo>(info)) {
    fields->Find(fieldName);
    ChooseFromHandbook(param, *layer, *handbook, fieldName, key, fields, siblings, codes);
  }
  return CodesToValue(param, codes, value, state);
}

// Needs neither a layer nor a context: it makes its own link information for "FacialAccCls" and
// lists the codes under the filter from GetFilter.
bool TEditButtonClickFacAccClsParamController::EditButtonClickProc(IParamDescription& param, std::string& value,
                                                                   int& state) {
  auto info = Make<TClsLinkedFieldInfo>();
  // Finalize has to run on each way out, including the exceptions below. info is declared first,
  // so it outlives this guard and the raw pointer stays valid.
  struct TDone {
    TClsLinkedFieldInfo* info;
    ~TDone() { info->Finalize(); }
  } done{info.get()};
  info->SetParentField("FacialAccCls");
  info->SetCustomAttribute("ClsName", "FacialAccCls");
  info->SetProject(HostProject());
  Ptr<IHandBookCollection> books = info->Collection();
  if (!books) throw Exception(std::string(ClassName()) + ": у проекта нет коллекции справочников");
  // The answer counts whether or not the user confirmed it.
  std::string answer;
  books->ChooseFilteredCodes(info->GetMapClsName(), GetFilter(), "", answer);
  const std::vector<std::string> items = CommaTextToStrings(answer);
  if (items.empty()) return false;
  const std::string mask = NineMask(param.Get_Mask());
  // Ranges ("a-b") stay as the handbook gave them.
  auto shown = [&](const std::string& item) {
    return item.find('-') != std::string::npos ? item : FormatCLS(IntegerItem(item), mask, false);
  };
  // The states match those of CodesToValue: 4 for several items, 0 for one. Here, though, a single
  // item is formatted whatever the parameter's value type is.
  if (items.size() > 1) {
    std::vector<std::string> out;
    for (const std::string& item : items) out.push_back(shown(item));
    value = StringsToCommaText(out);
    state = 4;
  } else {
    value = shown(items.front());
    state = 0;
  }
  return true;
}

void TEditButtonClickShowHandbookController::Perform(IParamValues* params) {
  CheckRequiredParams("TEditButtonClickShowHandbookController", params, {"Параметр", "Алиас", "ИмяПоля"});
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription");
  std::string value;
  if (EditButtonClickProc(*param, value, params->AsString("ИмяПоля"), params->AsString("Алиас")))
    params->Set_Value("Значение", Variant(value));
}

// Opens the layer by its alias and lets the user pick one record. The field is checked before the
// form is shown, so a wrong name throws without bothering the user.
bool TEditButtonClickShowHandbookController::EditButtonClickProc(IParamDescription&, std::string& value,
                                                                 const std::string& fieldName,
                                                                 const std::string& alias) {
  Ptr<ILayer> layer;
  ManagerConstraintFieldParams("TEditButtonClickShowHandbookController")->CreateLayer(Variant(alias), 0, layer);
  layer->Open(nullptr, false);
  layer->Calculate();
  Ptr<ILayerFieldsDescription> fields = layer->GetDescription()->GetFieldsDescription();
  if (!fields->Find(fieldName))
    throw Exception("TEditButtonClickShowHandbookController: не найдено поле " + fieldName + " в слое " + alias);
  int result = 0;
  {
    // The inner block destroys the form before the layer's data is read.
    TfLayerHandbookForm form;
    form.btnMultiCheck->SetVisible(false);
    form.SetMultiSelect(false);
    result = form.ShowHandbookEx(layer, "Выбор значения", nullptr);
  }
  TStaticSet* data = layer->GetData();
  // A form result other than 1, or a layer without records, counts as no choice. Otherwise the
  // value comes from the record that is current after the form has closed.
  if (result != 1 || !data || data->IsEmpty()) return false;
  TField* field = data->FindField(fieldName);
  value = field ? field->AsString() : std::string();
  return true;
}

// Dots are dropped as mask separators. "01.2 3" gives "012_3" normally, where the blank becomes an
// open position, and "01203" when Enter is down without Shift, which fills open positions with
// zeros.
std::string ClsTextToValue(const std::string& text, bool enterWithoutShift) {
  std::string t;
  for (char c : text) {
    if (c == '.') continue;
    if (enterWithoutShift && (c == '_' || c == ' ')) c = '0';
    else if (c == ' ') c = '_';
    t += c;
  }
  return t;
}

void TSetValueClsParamController::Perform(IParamValues* params) {
  CheckRequiredParams("TSetValueClsParamController", params, {"Параметр", "Текст"});
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription");
  // The keyboard is read at the moment of the call, so this has to run while the key that ended
  // the input is still down. The converted text goes both to the parameter and back to the caller.
  const std::string t =
      ClsTextToValue(params->AsString("Текст"), KeyboardState::EnterDown() && !KeyboardState::ShiftDown());
  param->Set_Value(Variant(t));
  params->Set_Value("Текст", Variant(t));
  params->Set_Value("Результат", Variant(true));
}

void TGetValueClsParamController::Perform(IParamValues* params) {
  CheckRequiredParams("TGetValueClsParamController", params, {"Параметр"});
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription");
  // The value may be a list, so items are formatted one by one and joined again. Without a mask
  // they pass through as they are.
  std::vector<std::string> items = CommaTextToStrings(TextOfConstraintFieldParams(param->Get_Value()));
  const std::string mask = param->Get_Mask();
  if (!mask.empty())
    for (std::string& item : items) {
      // Text codes and patterns with "_" are formatted as strings, since "_" cannot be read as a
      // number. For value type 5 an item with "-" is kept as it stands. The rest must be whole
      // numbers, or IntegerItem throws.
      if (param->Get_ValueType() == 0 || item.find('_') != std::string::npos)
        item = FormatClsStr(item, mask, true);
      else if (param->Get_ValueType() == 5 && item.find('-') != std::string::npos)
        continue;
      else
        item = FormatCLS(IntegerItem(item), mask, true);
    }
  params->Set_Value("Текст", Variant(StringsToCommaText(items)));
}

void TSetCheckStateParamUserController::Perform(IParamValues* params) {
  CheckRequiredParams("TSetCheckStateParamUserController", params, {"Состояние", "Параметр"});
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription");
  const int state = params->Get_Value("Состояние").AsInt();
  param->Set_CheckState(state);
  // A state other than 0 ties the row to the current user: it becomes read-only and stops being a
  // list. State 0 opens it again and clears the value.
  param->Set_ReadOnly(state != 0);
  param->Set_PropertyValue("ЭтоСписок", Variant(state == 0));
  if (state != 0) {
    Ptr<IProject> project = Query<IProject>(HostProject());
    if (Ptr<IDataBaseConnect> connect = ProjectDataBaseConnect(project.get())) {
      const std::string login = connect->UserName();
      // Items have the form "caption=value", and the part before "=" is compared with the login.
      // The first match wins, and its position in the list, counted from 0, is stored.
      const std::vector<std::string> items = CommaTextToStrings(param->Get_PickList());
      int index = -1;
      for (std::size_t i = 0; i < items.size() && index < 0; ++i)
        if (SameText(items[i].substr(0, items[i].find('=')), login)) index = static_cast<int>(i);
      // Stays -1 when the login is not in the list. Without a database connection this line is not
      // reached and the old value remains.
      param->Set_Value(Variant(index));
    }
  } else {
    param->Set_Value(Variant(""));
  }
  // The row is built anew when the panel's row builder is there.
  if (!params->CheckValue("Объект")) return;
  // Rebuilding is optional: a missing row builder ends the call quietly, with the parameter
  // already updated. Other errors from creating or running it go on to the caller.
  Ptr<IController> rebuild;
  try {
    rebuild = CreateController("Платформа.ПараметрыОграничений.Параметр.ПостроитьПараметрДляПредставления");
  } catch (const EControllerNotRegistered&) {
    return;
  }
  Ptr<IParamValues> bag =
      NewParams({{"МодельПараметра", Variant(param)}, {"Объект", params->Get_Value("Объект")}});
  rebuild->Perform(bag.get());
}

}  // namespace vt
