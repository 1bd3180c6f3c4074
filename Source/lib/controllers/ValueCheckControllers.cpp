/*
 * Checks a layer's values and stops a bad one by raising, except for the control relations, whose
 * outcome goes into the bag. The controllers take the layer and its dataset from the bag through
 * two shared helpers, and the date checks bring their values to one integer form before comparing.
 * One controller performs no check itself: it hooks the handbook check, and itself, to events of a
 * detail layer. The uniqueness check alone alters the dataset's state, and puts the filter back
 * afterwards.
 */
#include "lib/controllers/ValueCheckControllers.h"

#include "lib/behaviour/LayerChecker.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerDetails.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/DateUtils.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

Ptr<ILayer> CheckedLayerOfBag(IParamValues* params, const char* name = kLayerParam) {
  return ItfCast<ILayer>(params->Get_Value(name), "ILayer");
}

// The reference is valid only while the caller keeps its layer pointer.
TStaticSet& CheckedDataOf(ILayer& layer, const char* sender) {
  TStaticSet* data = layer.GetData();
  if (!data) throw Exception(std::string(sender) + ".Perform: в Layer.Data требуется TStaticSet");
  return *data;
}

// The names of "ПараметрыУникальности": each ended by ";".
std::vector<std::string> UniqueParamNames(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // Only text before a semicolon becomes a name, and repeats are dropped without regard to case:
  // "A;B;a;C" gives A and B, since "a" repeats A and C has no semicolon after it.
  for (std::size_t at = text.find(';'); at != std::string::npos; at = text.find(';', start)) {
    std::string name = text.substr(start, at - start);
    bool seen = false;
    for (const std::string& n : names) seen = seen || SameText(n, name);
    if (!seen && !name.empty()) names.push_back(std::move(name));
    start = at + 1;
  }
  return names;
}

// A date value as the integer yyyymmdd (date fields hold day numbers).
int CheckedIntDate(const TField& f) {
  // Date fields hold day numbers and must be converted; a field of another type is taken to hold
  // yyyymmdd already. Callers test for null first, because a null has no meaning here.
  if (f.DataType() == TFieldType::ftDate || f.DataType() == TFieldType::ftDateTime)
    return DayNumberToIntDate(f.AsDateTime());
  return f.AsInteger();
}

}  // namespace

// ---- TCheckUniqueOnAttributs -------------------------------------------------------

std::string TCheckUniqueOnAttributs::UniqueMapping(const std::string& text, bool withValues) {
  // Builds the text that GroupData reads. "A;B;" without values gives
  // "keys=A,B;A=A;B=B;default=false;insert=true"; with values the pairs "A=A;B=B;" are left out
  // and the keys stay.
  std::string keys, names;
  for (const std::string& name : UniqueParamNames(text)) {
    keys += (keys.empty() ? "" : ",") + name;
    names += name + "=" + name + ";";
  }
  return "keys=" + keys + ";" + (withValues ? std::string() : names) + "default=false;insert=true";
}

// Groups the layer's records by the named fields into a temporary dataset and judges by the number
// of groups. Without values, each record must form its own group: five records of which two agree
// give four groups, and 4 != 5 raises. With values, the given filter first narrows the records,
// and more than one group raises.
void TCheckUniqueOnAttributs::Perform(IParamValues* params) {
  constexpr const char* kSender = "TCheckUniqueOnAttributs";
  CheckRequiredParams(kSender, params, {kLayerParam, "ПараметрыУникальности"});
  Ptr<ILayer> layer = CheckedLayerOfBag(params);
  TStaticSet& data = CheckedDataOf(*layer, kSender);
  const std::string names = params->AsString("ПараметрыУникальности");
  const bool withValues = ParamPresent(params, "ЗначенияПараметровУникальности");

  // The filter text and its switch are kept apart because both are changed below and both have to
  // be put back.
  const std::string filter = data.Filter();
  const bool filtered = data.Filtered();
  data.CheckBrowseMode();
  data.SetFilter("");
  data.BeginUpdate();
  // Runs on the normal path and on the failing one. Without it an error would leave the layer with
  // updates held back and a foreign filter.
  auto restore = [&] {
    data.EndUpdate();
    data.SetFilter(filter);
    data.SetFiltered(filtered);
  };
  try {
    auto temp = Make<TStaticSet>();
    for (const std::string& name : UniqueParamNames(names)) {
      if (temp->FindField(name)) continue;
      TField* source = data.FieldByName(name);
      std::unique_ptr<TField> f = source->CloneDef();
      // The copy becomes a plain data field whatever kind the source has, so the temporary dataset
      // can store the grouped value itself.
      f->SetFieldKind(TFieldKind::fkData);
      f->SetFieldName(name);
      temp->AddField(std::move(f));
    }
    temp->Open();
    if (withValues) {
      data.SetFilter(params->AsString("ЗначенияПараметровУникальности"));
      data.SetFiltered(true);
    }
    temp->GroupData(&data, UniqueMapping(names, withValues));
    // The filter goes off before the counts are compared, so that RecordCount of the layer is not
    // narrowed by it.
    data.SetFiltered(false);
    const std::string lead =
        "Невозможно сохранить описание слоя, т.к. присутствуют одинаковые значения проверяемых параметров: " + names;
    if (withValues && temp->RecordCount() > 1) throw Exception(lead + "(Уникальность \"Параметры+Значения\")");
    if (!withValues && temp->RecordCount() != data.RecordCount()) throw Exception(lead + "(Уникальность \"Параметры\")");
    temp->Finalize();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// ---- TCheckHandbookValueController ----------------------------------------------------

void TCheckHandbookValueController::Perform(IParamValues* params) {
  constexpr const char* kSender = "TCheckHandbookValueController";
  CheckRequiredParams(kSender, params, {"Справочник"});
  // Exactly "да" switches the check off.
  if (SystemProperties::Get(kDisableCloseDateControlProperty) == "да") return;
  Ptr<ILayer> handbook = CheckedLayerOfBag(params, "Справочник");
  TStaticSet& data = CheckedDataOf(*handbook, kSender);
  const int today = TodayIntDate();
  Ptr<ILayerDescription> description = handbook->GetDescription();
  // The name is only for the message; a handbook without a description is called by its alias.
  const std::string name = description ? description->GetLayerName() : handbook->GetAlias();
  // Called only when a message is built. A handbook without the field "NaturalKey" gets an empty
  // key in the text instead of a second error.
  auto naturalKey = [&] {
    TField* key = data.FindField("NaturalKey");
    return std::string("\r\nНатуральный ключ записи: ") + (key ? key->AsString() : std::string());
  };
  // A missing or null date sets no limit. The opening day itself is already valid, since only a
  // today before it raises.
  if (TField* open = data.FindField("DateOpen"); open && !open->IsNull() && today < CheckedIntDate(*open))
    throw Exception("Указано значение из справочника \"" + name + "\", не вступившее в силу!" + naturalKey());
  // The closing day is the first day on which the record is no longer valid: today equal to
  // DateClose raises.
  if (TField* close = data.FindField("DateClose"); close && !close->IsNull() && today >= CheckedIntDate(*close))
    throw Exception("Указано значение из справочника \"" + name + "\" с оконченным сроком действия!" + naturalKey());
}

// ---- TConnectCheckHBValueController ----------------------------------------------------

void TConnectCheckHBValueController::Perform(IParamValues* params) {
  CheckRequiredParams("TConnectCheckHBValueController", params, {kDetailParam});
  Ptr<ILayer> layer = CheckedLayerOfBag(params, kDetailParam);
  Ptr<IController> check = CreateController(kCheckHandbookValueControllerName);
  // The mapping text ties "Справочник", the parameter the check requires, to "СлойСправочника".
  auto caller = Make<TStdControllerCaller>(nullptr, check, "Справочник<Параметры:СлойСправочника");
  layer->ConnectController("ВыборЗаписиИзСправочника", Ptr<IController>(caller));
  // Every detail the layer makes later is connected the same way.
  layer->ConnectController("СозданиеДетализации", Ptr<IController>(this));
}

// ---- TCheckDateOpenCloseController -----------------------------------------------------

void TCheckDateOpenCloseController::Perform(IParamValues* params) {
  // Works from whichever of the two dates is being set and compares it with the other one in the
  // record. Another field, a null value, or a missing or null counterpart ends the check without
  // an error.
  constexpr const char* kSender = "TCheckDateOpenCloseController";
  CheckRequiredParams(kSender, params, {kLayerParam, kFieldParam});
  Ptr<ILayer> layer = CheckedLayerOfBag(params);
  TStaticSet& data = CheckedDataOf(*layer, kSender);
  TField* field = FieldFromBag(params);
  if (!field || field->IsNull()) return;
  const bool isOpen = SameText(field->FieldName(), "DateOpen");
  if (!isOpen && !SameText(field->FieldName(), "DateClose")) return;
  TField* other = data.FindField(isOpen ? "DateClose" : "DateOpen");
  if (!other || other->IsNull()) return;
  // Puts the pair in the order open, close, whichever of them the bag's field was.
  const int open = isOpen ? CheckedIntDate(*field) : CheckedIntDate(*other);
  const int close = isOpen ? CheckedIntDate(*other) : CheckedIntDate(*field);
  // Equal dates are refused too: TCheckHandbookValueController treats the closing day as expired,
  // so such a record would not be valid on any day.
  if (open >= close) throw Exception("Дата вступления в действие не может превышать или совпадать с датой закрытия.");
}

// ---- TCheckDateInIntervalController ----------------------------------------------------

void TCheckDateInIntervalController::Perform(IParamValues* params) {
  constexpr const char* kSender = "TCheckDateInIntervalController";
  CheckRequiredParams(kSender, params, {kLayerParam, kFieldParam, "ИменаПолей"});
  Ptr<ILayer> layer = CheckedLayerOfBag(params);
  const std::vector<std::string> names = CommaTextToStrings(params->AsString("ИменаПолей"));
  // An empty list is an error of the description and raises, whereas a field that is simply not
  // listed passes unchecked below.
  if (names.empty() || (names.size() == 1 && names.front().empty()))
    throw Exception(std::string(kSender) + ".Perform: Значение контролируемых полей пусто");
  TField* field = FieldFromBag(params);
  if (!field) return;
  bool listed = false;
  // Names are compared exactly here, case included, unlike the SameText comparisons of the other
  // checks.
  for (const std::string& n : names) listed = listed || n == field->FieldName();
  if (!listed) return;

  Ptr<ILayerDescription> description = layer->GetDescription();
  const std::string alias = description ? description->GetAlias() : layer->GetAlias();
  // Each border falls back to the common property by itself, so a layer may set its own start and
  // share the common end.
  std::string start = SystemProperties::Get(alias + ":НачалоДиапазона");
  if (start.empty()) start = SystemProperties::Get("ОбщееНачалоДиапазона");
  std::string end = SystemProperties::Get(alias + ":ОкончаниеДиапазона");
  if (end.empty()) end = SystemProperties::Get("ОбщееОкончаниеДиапазона");

  std::string message;
  bool failed = false;
  if (start.empty()) {
    message = "В свойсвах системы не указано начало диапазона ";
    failed = true;
  }
  if (end.empty()) {
    message += "В свойсвах системы не указано оконачание диапазона";
    failed = true;
  }
  int from = 0, to = 0;
  if (!failed) {
    // Both borders are parsed even if the first fails, so that one message can name both wrong
    // dates.
    if (!TryStringToDateEx(start, from)) {
      message += "В значениии начала диапазона указанна неверная дата " + start;
      failed = true;
    }
    if (!TryStringToDateEx(end, to)) {
      message += "В значениии окончания диапазона указанна неверная дата " + end;
      failed = true;
    }
  }
  if (!failed && to < from) {
    message = "Дата начала диапазона ограничения не может превышать дату окончания!";
    failed = true;
  }
  if (!failed) {
    // A null date counts as 0 and is refused under any start above zero. Both borders belong to
    // the range: a value equal to the start or the end passes.
    const int value = field->IsNull() ? 0 : CheckedIntDate(*field);
    if (value < from || value > to) {
      message = "Введенная дата не соответсвует диапазону " + start + " >> " + end;
      failed = true;
    }
  }
  if (failed) throw Exception(std::string(kSender) + ".Perform:" + message);
}

// ---- TRunCheckDataController ------------------------------------------------------------

void TRunCheckDataController::Perform(IParamValues* params) {
  CheckRequiredParams("TRunCheckDataController", params, {kLayerParam});
  Ptr<ILayer> layer = CheckedLayerOfBag(params);
  bool passed;
  // Rules given in the bag are run by an executer against the layer; without them the layer runs
  // its own check. Either answer is written as a boolean, and only a rules object of the wrong
  // type raises here.
  if (ParamPresent(params, "КонтрольныеСоотношения")) {
    Ptr<TStaticSet> rules = Query<TStaticSet>(params->AsObject("КонтрольныеСоотношения"));
    if (!rules) throw Exception("TRunCheckDataController.Perform: в КонтрольныеСоотношения требуется TLayerControlRules");
    TLayerControlRulesExecuter executer;
    passed = executer.CheckData(layer, rules.get());
  } else {
    passed = layer->CheckData();
  }
  params->Set_Value(kResultParam, passed);
}

}  // namespace vt
