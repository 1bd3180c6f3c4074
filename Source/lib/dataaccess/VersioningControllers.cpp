/*
 * Recodes classifier fields through a correspondence table, prepares such a table for editing and
 * runs the ordered steps of a transition. The controllers take layers out of a parameter bag and
 * find rows by positioning the layers' datasets, so a later read depends on the last successful
 * lookup. TVersionningEditorController attaches a
 * TLayerChangeHandBookVersionAssignParamsController to the table, which then picks the old or the
 * new assembly code field by field. Two further controllers forward to the general connecting
 * controller when a layer's alias or nesting level fits. InitModule_uVersioningController
 * registers the controllers that are created by name.
 */
#include "lib/dataaccess/VersioningControllers.h"

#include <vector>

#include "lib/dataaccess/VersionsHelper.h"
#include "lib/foundation/StandardControllers.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// assignForSource stores the chosen assembly code under this name, as text and not as a number.
constexpr const char* kAssemblyVar = "$Version.Сборка";

// A null field reads as empty text, so callers can compare and concatenate without testing for
// null.
std::string TextOf(TStaticSet& data, const char* field) {
  TField* f = data.FieldByName(field);
  return f->IsNull() ? std::string() : f->AsString();
}

// Positions data on the first record whose fields equal the texts (values
// compared, never parsed).
bool LocateTexts(TStaticSet& data, const std::vector<const char*>& fields, const std::vector<std::string>& texts) {
  // Fields are resolved once, before the scan. The texts are read by the same index, so there must
  // be at least as many of them as fields.
  std::vector<TField*> f;
  for (const char* name : fields) f.push_back(data.FieldByName(name));
  // A null field never matches, not even an empty text. Success leaves the dataset on the matching
  // record, where callers go on to read fields or fetch a detail; failure leaves it at the end.
  for (data.First(); !data.Eof(); data.Next()) {
    bool all = true;
    for (std::size_t i = 0; i < f.size() && all; ++i)
      all = !f[i]->IsNull() && f[i]->AsString() == texts[i];
    if (all) return true;
  }
  return false;
}

// Throws when there is no manager, so a caller caching the result keeps its null pointer and tries
// again next time.
Ptr<ILayer> OpenByAlias(const char* alias) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw Exception(std::string("нет менеджера слоёв для слоя ") + alias);
  Ptr<ILayer> layer;
  manager->CreateLayer(Variant(alias), layer);
  layer->Open(nullptr, false);
  return layer;
}

// Lets a list parameter be an array, a single value or nothing. Array bounds are inclusive and
// need not start at 0: bounds 1..3 give three items at positions 0..2, a plain value gives one
// item, a clear variant none.
std::vector<Variant> ArrayItems(const Variant& v) {
  std::vector<Variant> out;
  if (v.IsArray()) {
    for (int i = v.ArrayLow(); i <= v.ArrayHigh(); ++i) out.push_back(v.At(i));
  } else if (!v.IsClear()) {
    out.push_back(v);
  }
  return out;
}

// Accepts either a layer or a bare dataset and returns null for any other object. The pointer does
// not own the dataset, so the parameter it came from has to stay alive while it is used.
TStaticSet* DataSetOf(const Variant& v) {
  if (Ptr<ILayer> layer = v.AsItf<ILayer>()) return layer->GetData();
  return dynamic_cast<TStaticSet*>(v.InterfaceRaw());
}

}  // namespace

// ---------------------------------------------------------------------------

void TLayerChangeHandBookVersionAssignParamsController::Perform(IParamValues* params) {
  // The bag is kept because AssignParams reads it later. Both fields are set before the base class
  // takes over, since assignForSource returns silently when either is missing. The transitions
  // layer is opened once and reused until DoFinalize drops it.
  params_ = params ? Ptr<IParamValues>(params) : nullptr;
  if (!transitions_) transitions_ = OpenByAlias(kTransitionsAlias);
  TAssignParamsController::Perform(params);
}

void TLayerChangeHandBookVersionAssignParamsController::AssignParams(IAssignParamsEvent* event) {
  if (!event) return;
  // Variants 1, 3 and 5 share one path, 2 and 4 are refused with an exception, and other values
  // leave the event untouched.
  switch (event->Get_AssignVariant()) {
    case 1:
    case 3:
    case 5:
      assignForSource(event);
      break;
    case 2:
      throw ENotImplemented(this, "AssignForControl", "не реализовано");
    case 4:
      throw ENotImplemented(this, "AssignForSelf", "не реализовано");
    default:
      break;
  }
}

// Narrows down in three lookups: the transition by its pair of codes, the group by the table's
// alias, the field by its name. With codes 10 and 20, a field listed under "ИмяПоляИсточника" gets
// "10" and one listed under "ИмяПоляПриемника" gets "20".
void TLayerChangeHandBookVersionAssignParamsController::assignForSource(IAssignParamsEvent* event) {
  if (!params_ || !params_->CheckValue("ИмяПоля")) return;
  const std::string field = params_->Get_Value("ИмяПоля").AsString();
  Ptr<ILayer> table = Query<ILayer>(event->Get_Sender());
  Ptr<ILayer> caption = table ? table->GetCaption() : nullptr;
  Ptr<IVariables> dest = event->Get_DestParams();
  if (!table || !caption || !dest || !transitions_) return;
  TStaticSet& head = *caption->GetData();
  const std::string oldCode = TextOf(head, "СтарыйКод"), newCode = TextOf(head, "НовыйКод");
  const std::string transitionsAlias = transitions_->GetAlias();
  // Only builds the exception; each caller throws it, so the message text is put together on
  // failure alone.
  auto fail = [&] {
    return EParamNotFoundException(this, "AssignForSource",
                                   "Не верно описан слой метаданных для таблицы соответсвия: " + transitionsAlias +
                                       ", поле: " + field);
  };
  TStaticSet& descriptions = *transitions_->GetData();
  // Has to come before GetDetail: the lookup puts the transitions on the matching record, and the
  // groups fetched next belong to that record. The group lookup below prepares "Состав" in the
  // same way.
  if (!LocateTexts(descriptions, {"SourceAssembly", "DestAssembly"}, {oldCode, newCode})) throw fail();
  Ptr<ILayer> groups = transitions_->GetDetail("ГруппыКлассификаторов");
  if (!groups || !LocateTexts(*groups->GetData(), {"TransferTable"}, {table->GetAlias()})) throw fail();
  Ptr<ILayer> fields = groups->GetDetail("Состав");
  if (!fields) throw fail();
  TStaticSet& items = *fields->GetData();
  // The source column is tried first, so a field named in both columns gets the old code.
  if (LocateTexts(items, {"ИмяПоляИсточника"}, {field}))
    dest->SetValue(kAssemblyVar, Variant(oldCode));
  else if (LocateTexts(items, {"ИмяПоляПриемника"}, {field}))
    dest->SetValue(kAssemblyVar, Variant(newCode));
  else
    throw fail();
}

// Also true before the first Perform, when neither reference has been taken yet.
bool TLayerChangeHandBookVersionAssignParamsController::Finalized() { return !params_ && !transitions_; }

void TLayerChangeHandBookVersionAssignParamsController::DoFinalize() {
  params_ = nullptr;
  transitions_ = nullptr;
  TAssignParamsController::DoFinalize();
}

// ---------------------------------------------------------------------------

void TVersionningEditorController::Perform(IParamValues* params) {
  CheckRequiredParams(ClassNameOf(this), params, {"МетаДанные", "ТаблицаСоответсвия"});
  Ptr<ILayer> transitions = params->Get_Value("Метаданные").AsItf<ILayer>();
  Ptr<ILayer> table = params->Get_Value("ТаблицаСоответсвия").AsItf<ILayer>();
  Ptr<ILayer> caption = params->Get_Value("Заголовок").AsItf<ILayer>();
  // "Заголовок" is not in the required list above, so its absence is caught here.
  if (!transitions || !table || !caption)
    throw EIllegalArgumentException(this, "Perform", "\"Метаданные\", \"ТаблицаСоответсвия\" и \"Заголовок\" — слои");
  TStaticSet& head = *caption->GetData();
  const std::string oldCode = TextOf(head, "СтарыйКод"), newCode = TextOf(head, "НовыйКод");
  Ptr<ILayer> groups;
  bool found = false;
  if (LocateTexts(*transitions->GetData(), {"SourceAssembly", "DestAssembly"}, {oldCode, newCode})) {
    groups = transitions->GetDetail("ГруппыКлассификаторов");
    // The alias comes from the caption record, not from the table layer itself.
    found = groups && LocateTexts(*groups->GetData(), {"TransferTable"}, {TextOf(head, "Алиас")});
  }
  // Nothing found: the table's read-only flag stays as it was.
  if (found) {
    TField* block = groups->GetData()->FieldByName("Блокировка");
    // A null flag counts as 0. The value is inverted below: 1 makes ReadOnly 0, while 0 or null
    // makes it 1.
    const int value = block->IsNull() ? 0 : static_cast<int>(block->AsVariant().AsInt64());
    if (Ptr<ILayerDescription> d = table->GetDescription()) {
      d->Edit();
      d->FieldByName("ReadOnly")->SetValue(Variant(1 - value));
      d->Post();
    }
  }
  // Connected whether or not a group was found. The controller is a new object each time because
  // it keeps its own bag and transitions layer.
  table->ConnectController("ПередачаПараметров", Make<TLayerChangeHandBookVersionAssignParamsController>());
}

// ---------------------------------------------------------------------------

void TCopyVersionDataWithTransferTable::Perform(IParamValues* params) {
  if (!params) return;
  Ptr<ILayer> layer = params->Get_Value("СлойПриемник").AsItf<ILayer>();
  TStaticSet* table = DataSetOf(params->Get_Value("ТаблицаСоответствия"));
  TStaticSet* metadata = DataSetOf(params->Get_Value("МетаданныеТаблицыСоответствия"));
  if (!layer || !table || !metadata)
    throw EIllegalArgumentException(this, "Perform",
                                    "нужны \"СлойПриемник\", \"ТаблицаСоответствия\" и \"МетаданныеТаблицыСоответствия\"");
  const Variant fieldList = params->Get_Value("СписокПолей");
  const Variant aliasList = params->Get_Value("СписокАлиасов");
  // Field i is paired with alias i. Two arrays must agree in their bounds as well as in length:
  // 0..1 against 1..2 is refused although both hold two items.
  const std::vector<Variant> names = ArrayItems(fieldList), aliases = ArrayItems(aliasList);
  // Both lists cover the same positions, the last one included.
  if (names.size() != aliases.size() ||
      (fieldList.IsArray() && aliasList.IsArray() &&
       (fieldList.ArrayLow() != aliasList.ArrayLow() || fieldList.ArrayHigh() != aliasList.ArrayHigh())))
    throw EIllegalArgumentException(this, "Perform", "списки полей и алиасов разной длины");
  TStaticSet& data = *layer->GetData();
  struct TItem {
    TField* Field;
    TField* Source;
    TField* Dest;
  };
  std::vector<TItem> items;
  // Resolves every pair before any record is edited, so a classifier without a description stops
  // the work with the data unchanged. Metadata supplies only column names, hence it may move to
  // another row on the next turn.
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string name = names[i].AsString();
    TField* field = data.FieldByName(name);
    if (!LocateTexts(*metadata, {"Классификатор"}, {aliases[i].AsString()}))
      throw EIllegalArgumentException(this, "Perform",
                                      "нет описания классификатора " + aliases[i].AsString() + " для поля " + name);
    items.push_back({field, table->FieldByName(TextOf(*metadata, "ИмяПоляИсточника")),
                     table->FieldByName(TextOf(*metadata, "ИмяПоляПриемника"))});
  }
  if (items.empty()) return;
  std::string keys;
  // The key order must match the order of the values collected below; both follow items. Two
  // source columns A and B give "A;B".
  for (const TItem& item : items) keys += (keys.empty() ? "" : ";") + item.Source->FieldName();
  for (data.First(); !data.Eof(); data.Next()) {
    std::vector<Variant> values;
    // All old values are read before any field is written, because the match is on the whole
    // combination. If the table maps (5, 7) to (50, 70), a record (5, 7) becomes (50, 70), while
    // (5, null) is skipped entirely.
    for (const TItem& item : items) values.push_back(item.Field->AsVariant());
    bool clear = false;
    for (const Variant& v : values) clear = clear || v.IsClear();
    if (clear || !table->Locate(keys, values)) continue;  // no match: the codes stay
    data.Edit();
    try {
      // Locate has left the table on the matching row, so Dest yields that row's new codes.
      for (const TItem& item : items) WriteLayerField(*item.Field, item.Dest->AsVariant());
      data.Post();
    } catch (...) {
      // Drops the half-written record only; records posted earlier in the loop keep their new
      // codes in the dataset.
      data.Cancel();
      throw;
    }
  }
}

// ---------------------------------------------------------------------------

void TExecuteConversionController::Perform(IParamValues* params) {
  CheckRequiredParams(ClassNameOf(this), params, {"Переход"});
  Ptr<ILayer> transition = params->Get_Value("Переход").AsItf<ILayer>();
  if (!transition) throw EIllegalArgumentException(this, "Perform", "\"Переход\" не является слоем");
  Ptr<ILayer> order = transition->GetDetail("ПорядокПерехода");
  if (!order) throw EIllegalArgumentException(this, "Perform", "у перехода нет детализации \"ПорядокПерехода\"");
  TStaticSet& steps = *order->GetData();
  Ptr<IController> step = CreateController(kCopyWithRecodingName);
  Ptr<TLayersManager> manager = FindLayersManager();
  Ptr<TQueryManager> qm = manager ? manager->GetQueryManager() : nullptr;
  // The caller's sort order is remembered and put back on both paths. Aliases are copied out
  // first, so the steps run after the dataset has its own order again and do not depend on its
  // cursor.
  const std::string savedIndex = steps.IndexFieldNames();
  std::vector<std::string> aliases;
  steps.SetIndexFieldNames("ИДДействия");
  try {
    for (steps.First(); !steps.Eof(); steps.Next()) aliases.push_back(TextOf(steps, "Алиас"));
  } catch (...) {
    steps.SetIndexFieldNames(savedIndex);
    throw;
  }
  steps.SetIndexFieldNames(savedIndex);
  // The whole transition is one update bracket that the steps' saves join.
  if (qm) qm->BeginUpdates();
  try {
    Ptr<IParamValues> bag = NewParams();
    // The two inputs are set again for each step, since all steps share the bag and an earlier one
    // may have changed them.
    for (const std::string& alias : aliases) {
      bag->Set_Value("Переход", Variant(transition));
      bag->Set_Value("АлиасСлоя", Variant(alias));
      step->Perform(bag.get());
    }
    // What the steps wrote into their bag (a log and the like) goes back to
    // the caller.
    for (const std::string& name : bag->GetNames())
      if (!SameText(name, "Переход") && !SameText(name, "АлиасСлоя")) params->Set_Value(name, bag->Get_Value(name));
  } catch (...) {
    if (qm) {
      // The bracket must be closed even after the rollback. An error from closing it is swallowed
      // so that the step's own exception reaches the caller.
      qm->Rollback();
      try {
        qm->EndUpdates();
      } catch (const std::exception&) {
      }
    }
    throw;
  }
  // A false result means the save did not go through and is turned into an exception. Without a
  // query manager the steps run outside any bracket.
  if (qm && !qm->EndUpdates()) throw Exception("TExecuteConversionController: переход не сохранён, изменения отменены");
}

// ---------------------------------------------------------------------------

void TConnectControllerToLayerController::Perform(IParamValues* params) {
  CheckRequiredParams(ClassNameOf(this), params,
                      {"Слой", "Алиас", "МаппингПараметров", "ТипКонтроллера", "ИмяТочкиПодключения"});
  Ptr<ILayer> layer = params->Get_Value("Слой").AsItf<ILayer>();
  // A different alias is no error: the controller simply does nothing for that layer.
  if (!layer || layer->GetAlias() != params->Get_Value("Алиас").AsString()) return;
  // The layer travels on as "Объект", the name the connecting controller is given it under.
  Ptr<IParamValues> bag = NewParams({{"МаппингПараметров", Variant(params->Get_Value("МаппингПараметров").AsString())},
                                     {"ТипКонтроллера", Variant(params->Get_Value("ТипКонтроллера").AsString())},
                                     {"ИмяТочкиПодключения", Variant(params->Get_Value("ИмяТочкиПодключения").AsString())},
                                     {"Объект", Variant(layer)}});
  CreateController(kConnectControllerName)->Perform(bag.get());
}

// A null layer also yields 1. A layer whose caption has a caption of its own yields 3.
int GetDetailLevel(ILayer* layer) {
  int level = 1;
  for (Ptr<ILayer> caption = layer ? layer->GetCaption() : nullptr; caption; caption = caption->GetCaption()) ++level;
  return level;
}

void TConnectControllerToDetailLevevNoController::Perform(IParamValues* params) {
  CheckRequiredParams(ClassNameOf(this), params, {"Объект", "МаппингПараметров", "ТипКонтроллера", "ИмяТочкиПодключения"});
  Ptr<ILayer> layer = params->Get_Value("Объект").AsItf<ILayer>();
  // "Уровень" is optional; without it nothing is connected.
  const Variant wanted = params->Get_Value("Уровень");
  if (!layer || wanted.IsClear()) return;
  if (static_cast<int>(wanted.AsInt64()) == GetDetailLevel(layer.get()))
    CreateController(kConnectControllerName)->Perform(params);
}

// One instance serves every use of a name, which suits these classes because they hold no fields
// between calls.
void InitModule_uVersioningController() {
  RegisterController(kConnectToDetailByAliasName, Make<TConnectControllerToLayerController>());
  RegisterController(kConnectToDetailLevelName, Make<TConnectControllerToDetailLevevNoController>());
  RegisterController(kRecodeClassifiersName, Make<TCopyVersionDataWithTransferTable>());
  RegisterController(kShowTransferTableName, Make<TVersionningEditorController>());
  RegisterController(kExecuteConversionName, Make<TExecuteConversionController>());
}

namespace {
// The comma expression gives the constant a value while its initialisation hands over the routine;
// the controllers are registered only when that routine is called.
const bool kRoutineSetVersioningControllers = (SetModuleInitRoutine("uVersioningController", &InitModule_uVersioningController), true);
}  // namespace

}  // namespace vt
