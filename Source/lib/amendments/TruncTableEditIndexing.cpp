// Indexing operations of the amendments table: the operation is created
// with its percentages (one per sum field) as properties, then its amounts
// are computed for the rows of its description from the running sum just
// before it and written into its data columns of the table.

#include <utility>
#include <vector>

#include "lib/amendments/TruncTable.h"
#include "lib/behaviour/LayerCustomizer.h"
#include "lib/amendments/TruncTableEdit.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "lib/modifications/ModificationHelpers.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/ControlAdapters.h"
#include "platform/grid/Grid.h"
#include "platform/grid/Inspector.h"
#include "platform/host/Dialogs.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Marks the header row of the inspector. The other rows keep a field name in Tab, so the loops
// over the rows compare with this value to leave the header out of the percentages.
constexpr const char* kIndexingHeaderTab = "Indexes";
constexpr const char* kTypesAliasTruncEditIdx = "Платформа.Поправки.Операции.Типы";

Ptr<ILayer> layerParamTruncEditIdx(IParamValues* params, const char* name) {
  return ItfCast<ILayer>(params->Get_Value(name), "ILayer");
}

// The operations detail of the requests, its request and operation made
// current; raises naming the one that is missing.
Ptr<ILayer> locateOperationTruncEditIdx(ILayer& requests, std::int64_t requestId, std::int64_t operationId) {
  // The request must become current before the operation is looked up, since the search runs in
  // the operations detail of the requests. Both cursors stay on the found records, and callers
  // rely on that when they open the operation's own details.
  TStaticSet* reqs = requests.GetData();
  if (!reqs || !reqs->Locate("ИД", Variant(requestId)))
    throw Exception("Не могу найти заявку с ИД:" + std::to_string(requestId));
  Ptr<ILayer> operations = requests.GetDetail("Операции");
  TStaticSet* ops = operations ? operations->GetData() : nullptr;
  if (!ops || !ops->Locate("ИД", Variant(operationId)))
    throw Exception("Не могу найти операцию с ИД:" + std::to_string(operationId));
  return operations;
}

// The grid of "Грид": its automation adapter or the control itself.
TCoolGrid* gridOfTruncEditIdx(const Variant& value) {
  // A value that is no interface gives null instead of an error; each caller tests for it and
  // raises its own message.
  if (!value.IsInterface()) return nullptr;
  if (TCoolGrid* grid = GridOfAdapter(value.AsInterface().get())) return grid;
  return ObjectOf<TCoolGrid>(value);
}

// The percentages dialog: the operation's name and, per indexed field, its
// percentage as text.
std::string percentagesDialogTruncEditIdx(ILayer& table, const std::string& fieldList,
                                          std::vector<std::pair<std::string, std::string>>& values) {
  TForm form;
  form.SetBorderStyle(bsToolWindow);
  form.SetPosition(poScreenCenter);
  form.SetClientSize(300, 220);
  form.SetCaption("Введите имя операции и проценты индексации");
  auto* edit = NewControl<TEdit>(&form, "OpEdit");
  edit->SetBounds(10, 10, 280, 20);
  auto* inspector = NewControl<TObjectInspector>(&form, "POI");
  inspector->SetBounds(10, 40, 280, 140);
  inspector->SetSplitSize(140);
  CustomizePOI(*inspector, table, fieldList);
  auto* ok = NewControl<TButton>(&form, "OKButton");
  ok->SetCaption("OK");
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  ok->SetBounds(10, 190, 75, 25);
  auto* cancel = NewControl<TButton>(&form, "CancelButton");
  cancel->SetCaption("Cancel");
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  cancel->SetBounds(180, 190, 75, 25);
  // Runs while the form is closing, so the pushed texts are in the controls before ShowModal
  // returns and the values are read. Any other result than OK leaves the controls alone.
  form.OnCloseQuery = [&](TControl*, bool&) {
    // The scripted service's OK takes pushed texts: the name, then the
    // percentages in the order of the rows.
    if (form.ModalResult() != mrOk || Query<IModalRunner>(Dialogs())) return;
    std::string pushed;
    if (DialogTexts::Pop(pushed)) edit->SetCaption(pushed);
    TProperties& rows = inspector->Properties();
    for (int i = 0; i < rows.Count(); ++i) {
      TProperty* row = rows.Items(i);
      if (row->Tab == kIndexingHeaderTab) continue;
      // When the pushed texts run out, the remaining rows keep the "0" that CustomizePOI gave
      // them.
      if (!DialogTexts::Pop(pushed)) break;
      row->SetValue(pushed);
    }
  };
  const int result = form.ShowModal();
  const std::string name = result == mrOk ? edit->Caption() : std::string();
  // Cancelling and confirming with an empty name end the same way, by an exception, so the caller
  // never gets an empty name.
  if (name.empty()) throw Exception("Добавление операции отменено: не указано имя операции.");
  TProperties& rows = inspector->Properties();
  for (int i = 0; i < rows.Count(); ++i) {
    TProperty* row = rows.Items(i);
    if (row->Tab == kIndexingHeaderTab) continue;
    // Each pair is the field name from Tab and the text as typed. The text is not checked here; it
    // is parsed when the amounts are computed.
    values.emplace_back(row->Tab, row->GetValue());
  }
  return name;
}

// Creates the operation record with type and subtype 2 and stores the percentages in its
// "Свойства" detail. It fills in neither rows nor amounts: TAddSelectedRecordsToIndexingOperation
// adds the rows and TCalcIndexingOperationInTruncTableController computes the amounts, both
// finding the operation by its id.
class TAppendIndexingOperationInTruncTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    static constexpr const char* kClass = "TAppendIndexingOperationInTruncTable";
    CheckRequiredParams(kClass, params,
                        {kTruncRequestsParam, kTruncBindingsParam, kTruncTableParam, "ИмяПоля",
                         "СписокПолейИндексации", "Грид"});
    TCoolGrid* grid = gridOfTruncEditIdx(params->Get_Value("Грид"));
    // The selection is not used in this step, but the operation's rows will come from it. Checking
    // first avoids asking for percentages and creating an operation with nothing to index.
    if (!grid || grid->SelectionCount() == 0)
      throw Exception("Нет выделенных записей, создание операции индексации отменено");
    // Set to false before any early exit, so that the step adding the rows sees "Результат" false
    // and does nothing unless the creation reached its end.
    params->Set_Value("Результат", Variant(false));
    Ptr<ILayer> requests = layerParamTruncEditIdx(params, kTruncRequestsParam);
    Ptr<ILayer> bindings = layerParamTruncEditIdx(params, kTruncBindingsParam);
    Ptr<ILayer> table = layerParamTruncEditIdx(params, kTruncTableParam);
    Ptr<ILayer> types;
    if (!ObjectFactory().CreateObjectGetItf<ILayer>(kTypesAliasTruncEditIdx, types) || !types)
      throw Exception(std::string(kClass) + ": внутренняя ошибка: не удалось получить слой " + kTypesAliasTruncEditIdx);
    types->Open(nullptr, false);
    if (!bindings->GetData()) throw EStaticSetExpected(kClass, "Perform", "OpersDef.Data (ОписанияОпераций)");
    const TTruncColumnIds ids = TruncColumnIds(*table, params->Get_Value("ИмяПоля").AsString());
    // A column outside the operations, or a request whose block is locked, ends the action quietly
    // with "Результат" still false.
    if (ids.Operation == -1 || ids.Request == -1 || ids.Locked) return;
    const std::string alias = table->GetAlias();
    std::string source;
    if (!LocateOperationBinding(*bindings, 2, alias, source, 0))
      throw Exception(std::string(kClass) + ": не найдена привязка операций к слою " + alias);
    // The operation's data detail opens over the layer its type describes.
    const std::string descriptionLayer = OperationDescriptionLayer(types, 2, source, kClass);
    std::vector<std::pair<std::string, std::string>> percentages;
    // The dialog comes after the lookups of the binding and description layer and before the first
    // change to the operations. A cancelled dialog therefore raises with no record added.
    const std::string name =
        percentagesDialogTruncEditIdx(*table, params->Get_Value("СписокПолейИндексации").AsString(), percentages);

    TStaticSet* reqs = requests->GetData();
    if (!reqs || !reqs->Locate("ИД", Variant(ids.Request)))
      throw Exception(std::string(kClass) + ": не найдена поправка: ИД=" + std::to_string(ids.Request));
    Ptr<ILayer> operations = requests->GetDetail("Операции");
    TStaticSet* ops = operations ? operations->GetData() : nullptr;
    if (!ops || !ops->Locate("ИД", Variant(ids.Operation)))
      throw Exception(std::string(kClass) + ": не найдена операция: ИД=" + std::to_string(ids.Operation));
    // The new operation goes to the end. With operations 1, 2, 3 the next number is 4; as 4 lies
    // beyond the three existing records, renumbering leaves them at 1, 2, 3 and the new one takes
    // 4.
    const int number = NextOperationNumber(*ops);
    RenumberRecords(*ops, "НомерОперации", number);
    ops->Append();
    ops->FieldByName("НомерОперации")->SetValue(Variant(number));
    ops->FieldByName("ТипОперации")->SetValue(Variant(2));
    ops->FieldByName("Слой_Алиас")->SetValue(Variant(source));
    ops->FieldByName("ИмяОперации")->SetValue(Variant(name));
    ops->FieldByName("ПодТипОперации")->SetValue(Variant(2));
    ops->FieldByName("СлойОписания")->SetValue(Variant(descriptionLayer));
    std::string again;
    if (!LocateOperationBinding(*bindings, 2, alias, again, 0)) {
      // The appended record is dropped before raising, so the dataset is not left in the middle of
      // an insertion.
      ops->Cancel();
      throw Exception(std::string(kClass) + ": внутренняя ошибка: не найдена привязка операций к слою " + alias);
    }
    // The operation must be posted before its "Свойства" detail is filled, because the property
    // records belong to the current operation.
    ops->Post();
    Ptr<ILayer> properties = operations->GetDetail("Свойства");
    TStaticSet* props = properties ? properties->GetData() : nullptr;
    if (!props) throw Exception(std::string(kClass) + ": у операций нет детали Свойства");
    // One property per indexed field: the field name in "Имя" and the typed percentage in
    // "Значение". The computation reads back exactly these two fields.
    for (const auto& [field, value] : percentages) {
      props->Append();
      props->FieldByName("Имя")->SetValue(Variant(field));
      props->FieldByName("Значение")->SetValue(Variant(value));
      props->Post();
    }
    // Committed once, after the operation and all its properties are posted.
    operations->Commit(false);
    // "Результат", "ЗаявкаИД" and "ОперИД" are the names under which the step adding the selected
    // rows expects its input.
    params->Set_Value("Результат", Variant(true));
    params->Set_Value("ЗаявкаИД", Variant(ids.Request));
    params->Set_Value("ОперИД", Variant(ops->FieldByName("ИД")->AsInteger()));
  }
};

// The target names of "A=B" items (the whole item when it has no "=").
std::vector<std::string> namesOfTruncEditIdx(const std::string& mapping) {
  std::vector<std::string> out;
  for (const std::string& item : Split(mapping, ',', true, true)) {
    const std::size_t eq = item.find('=');
    out.push_back(Trim(eq == std::string::npos ? item : item.substr(0, eq)));
  }
  return out;
}

// A percentage as typed: a decimal comma reads as a point.
double percentTruncEditIdx(const std::string& text) {
  const std::string t = Trim(ReplaceAll(text, ",", "."));
  if (t.empty()) return 0;
  std::size_t used = 0;
  double value = 0;
  try {
    value = std::stod(t, &used);
  } catch (...) {
    // Zero cannot equal the length of a text that is not empty, so a failed conversion falls into
    // the same error below.
    used = 0;
  }
  if (used != t.size())
    throw Exception("TCalcIndexingOperationInTruncTableController: процент индексации \"" + text + "\" не является числом");
  return value;
}

// Computes in a separate work set: the description's keys are copied into it, the base sums are
// grouped from the table, and each base is replaced by its percentage. Only then are the results
// written into the operation's "_opd_" columns, row by row by key.
class TCalcIndexingOperationInTruncTableController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TCalcIndexingOperationInTruncTableController", params,
                        {"МаппингКлючи", "СписокОпераций", kTruncRequestsParam, kTruncShownSumsParam, kTruncTableParam,
                         "МаппингСуммы", "ОписаниеОпераций", "ТекЗаявкаИД", "ОперИД", "Сохранять"});
    const std::int64_t operationId = params->Get_Value("ОперИД").AsInt64();
    // An id of -1 means there is no operation to compute, which is no error. The request's id
    // comes here as "ТекЗаявкаИД", whereas the creating step hands it on as "ЗаявкаИД".
    if (operationId == -1) return;
    const std::int64_t requestId = params->Get_Value("ТекЗаявкаИД").AsInt64();
    Ptr<ILayer> requests = layerParamTruncEditIdx(params, kTruncRequestsParam);
    Ptr<ILayer> table = layerParamTruncEditIdx(params, kTruncTableParam);
    Ptr<ILayer> bindings = layerParamTruncEditIdx(params, "ОписаниеОпераций");
    const bool save = params->Get_Value("Сохранять").AsBool();
    Ptr<ILayer> operations = locateOperationTruncEditIdx(*requests, requestId, operationId);
    TStaticSet* ops = operations->GetData();
    // Only subtype 2, which the creating step writes, is computed; other operations are left
    // untouched without a message.
    if (ops->FieldByName("ПодТипОперации")->AsInteger() != 2) return;
    // Kept so that the operation can be made current again after GetSumsMapping has walked the
    // operations.
    const Variant number = ops->FieldByName("НомерОперации")->Value();
    Ptr<ILayer> description = operations->GetDetail("ОписаниеОперации");
    TStaticSet* desc = description ? description->GetData() : nullptr;
    if (!desc) throw EStaticSetExpected("TCalcIndexingOperationInTruncTableController", "Perform", "ОписаниеОперации.Data");
    std::vector<std::pair<std::string, double>> percentages;
    Ptr<ILayer> properties = operations->GetDetail("Свойства");
    // The percentages are parsed before the table is touched, so one that is not a number stops
    // the computation with no amount written.
    if (TStaticSet* props = properties ? properties->GetData() : nullptr)
      for (props->First(); !props->Eof(); props->Next())
        percentages.emplace_back(props->FieldByName("Имя")->AsString(),
                                 percentTruncEditIdx(props->FieldByName("Значение")->AsString()));

    const std::string keyMapping = params->Get_Value("МаппингКлючи").AsString();
    const std::vector<std::string> keys = namesOfTruncEditIdx(keyMapping);
    TStaticSet* data = table->GetData();
    if (!data) throw EStaticSetExpected("TCalcIndexingOperationInTruncTableController", "Perform", "Table.Data");

    // The set takes the field structure of the description but is separate from it, so the
    // grouping and the percentages do not alter the operation's description rows.
    auto work = Make<TStaticSet>();
    work->AssignFields(*desc);
    work->Open();
    std::string pump;
    for (const std::string& item : Split(keyMapping, ',', true, true)) pump += item + ",";
    work->PumpMappedData(*desc, pump + "*=-", -1, usUnmodified);

    // For the key mapping "Код=Счет,Год" this gives
    // "default=false;Insert=false;keys=Код,Год;Код=Счет;Год". The sums are added after a further
    // ";", for example "Сумма=Sum(Сумма)".
    std::string mapping = "default=false;Insert=false;keys=" + Join(keys, ",") + ";" + ReplaceAll(keyMapping, ",", ";");
    const std::string sums = GetSumsMapping(*table, *requests, *bindings, operationId, requestId,
                                            params->Get_Value("МаппингСуммы").AsString());
    if (!sums.empty()) mapping += ";" + sums;
    // Events and controls of the table are off only while its rows are grouped. The failure path
    // switches on the same event list as the normal one, so a change to the list must be made in
    // all three places.
    data->DisableEvents({2, 4, 5});
    data->DisableControls();
    try {
      work->GroupData(data, mapping);
    } catch (...) {
      data->EnableEvents({2, 4, 5});
      data->EnableControls();
      throw;
    }
    data->EnableEvents({2, 4, 5});
    data->EnableControls();

    // The percentage replaces the base in place: a base of 2000 at 12.5 percent becomes 2000 / 100
    // * 12.5 = 250, and a null base counts as 0. As the field is read again for each pair, a
    // second property of the same name would work on the 250 and not on the 2000.
    for (work->First(); !work->Eof(); work->Next())
      for (const auto& [field, percent] : percentages) {
        TField* f = work->FieldByName(field);
        const double base = f->IsNull() ? 0.0 : f->AsFloat();
        work->Edit();
        f->SetValue(Variant(base / 100 * percent));
        work->Post();
      }

    // Returns to the computed operation by the number remembered above, since its position is not
    // relied on after the walk over the operations.
    ops->Locate("НомерОперации", number);
    const std::vector<std::string> shown = Split(params->Get_Value(kTruncShownSumsParam).AsString(), ',', true, true);
    const std::string keyFields = Join(keys, ";");
    for (work->First(); !work->Eof(); work->Next()) {
      // The values are filled in the order of keys, the same order from which keyFields is joined.
      // The two must stay in step, or Locate would compare values with the wrong fields.
      TSetctorsQueryParam key(static_cast<int>(keys.size()));
      for (std::size_t k = 0; k < keys.size(); ++k) key.AddKeyValue(static_cast<int>(k), work->FieldByName(keys[k])->Value());
      for (const std::string& s : shown) SetLinkActive(*table, s + "_opd_" + std::to_string(operationId));
      // A description row without a matching table row is passed over; no row is added to the
      // table for it.
      if (!data->Locate(keyFields, key.Values())) continue;
      data->Edit();
      for (const std::string& s : shown) {
        // For the shown sum "Сумма" and operation 15 the target is "Сумма_opd_15". A sum missing
        // from either the table or the work set is skipped.
        TField* target = data->FindField(s + "_opd_" + std::to_string(operationId));
        TField* value = work->FindField(s);
        if (!target || !value) continue;
        // The amounts are the controller's to write, whatever the edit
        // rules leave open to the user.
        const bool readOnly = target->ReadOnly();
        // The former read-only state is put back on both paths, so a failed assignment does not
        // leave the column open for editing.
        target->SetReadOnly(false);
        try {
          target->SetValue(value->Value());
        } catch (...) {
          target->SetReadOnly(readOnly);
          throw;
        }
        target->SetReadOnly(readOnly);
      }
      data->Post();
    }
    // The rows are saved together: a failure leaves none of them saved.
    if (save) table->Commit(false);
  }
};

}  // namespace

// ---- routines ---------------------------------------------------------------------------

void TSetctorsQueryParam::AddKeyValue(int index, const Variant& value) {
  // Valid indexes run from 0 to the count less one. A negative count gives no slots, so every
  // index is refused; a slot that was not filled keeps its default value.
  if (index < 0 || index >= static_cast<int>(values_.size()))
    throw EIllegalArgumentException("TSetctorsQueryParam", "AddKeyValue", "индекс ключа вне диапазона: " + std::to_string(index));
  values_[static_cast<std::size_t>(index)] = value;
}

// Walks the table's operations in iterator order and remembers the id met just before the wanted
// one, whichever request it belongs to. With operations 11, 12, 15, asking for 15 gives
// "Сумма=Sum(_op_sumСумма_12)", while 11 gives "Сумма=Sum(Сумма)". An operation the walk does not
// meet is treated like the first one.
std::string GetSumsMapping(ILayer& table, ILayer& requests, ILayer& bindings, std::int64_t operationId,
                           std::int64_t requestId, const std::string& sumsMapping) {
  auto iterator = Make<TTruncTableOperIterator>(Ptr<ILayer>(&table), Ptr<ILayer>(&requests), Ptr<ILayer>(&bindings));
  std::int64_t previous = 0;
  std::int64_t before = 0;
  while (true) {
    if (!table.GetData()) throw EStaticSetExpected("TCalcGeneralLimitsController", "Perform", "Table.Data");
    if (!iterator->HasNext()) break;
    auto info = iterator->Next().AsItf<ITruncTableOperInfo>();
    if (!info) break;
    // Both ids must match. Until then previous follows each operation passed; its starting value 0
    // stands for "none before", so 0 cannot serve as an operation's id here.
    if (info->GetOperID() == operationId && info->GetModifID() == requestId) {
      before = previous;
      break;
    }
    previous = info->GetOperID();
  }
  TStaticSet* data = table.GetData();
  std::string out;
  // Only the names before "=" are used, both as the target and as the source of the sum; the right
  // side of an item has no effect.
  for (const std::string& field : namesOfTruncEditIdx(sumsMapping)) {
    if (before == 0) {
      out += field + "=Sum(" + field + ");";
      continue;
    }
    const std::string running = "_op_sum" + field + "_" + std::to_string(before);
    if (data && data->FindField(running)) out += field + "=Sum(" + running + ");";
  }
  // Each item ends with ";", so the last one is removed. With no items the text stays empty, and
  // the caller then adds no sums to its mapping.
  if (!out.empty()) out.pop_back();
  return out;
}

void CustomizePOI(TObjectInspector& inspector, ILayer& table, const std::string& fieldList) {
  inspector.BeginUpdate();
  TProperties& rows = inspector.Properties();
  // Clearing first lets the inspector be set up again without doubling its rows.
  rows.Clear();
  TParamsProperty* header = rows.Add();
  header->Tab = kIndexingHeaderTab;
  header->Name = "Индексы";
  header->ReadOnly = true;
  Ptr<ILayerDescription> d = table.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  Ptr<IVariables> context;
  // A TLayer offers its extended context, which is preferred for the constants in the captions;
  // other layers, or one without it, fall back to the context parameters.
  if (auto* layer = dynamic_cast<TLayer*>(&table)) context = layer->GetExtendedContext();
  if (!context) context = table.GetContextParams();
  for (const std::string& name : Split(fieldList, ',', true, true)) {
    // Find also makes the field current in the description, so the label and name read below are
    // those of this field. Unknown names get no row.
    if (!fields || !fields->Find(name)) continue;
    std::string caption = fields->GetDisplayLabel();
    ReplaceConstsInText(caption, Variant(Ptr<IInterface>(context)));
    TParamsProperty* row = rows.Add();
    row->Level = 1;
    // The percentages dialog returns this value as the field's name, and it is stored with the
    // operation; the caption is for display only.
    row->Tab = fields->GetFieldName();
    row->Name = caption;
    // A row left untouched means 0 percent, which makes the computed amount 0.
    row->SetValueText("0");
  }
  inspector.EndUpdate();
}

namespace {

// The step between creating an indexing operation and computing it: the
// records selected in the grid (the current one without a selection)
// become the rows of the new operation's description, by the key mapping
// (description field = table field); the amounts follow from the
// computation. Nothing happens when the creation did not end well
// ("Результат" false) or named no operation.
class TAddSelectedRecordsToIndexingOperation : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    static constexpr const char* kClass = "TAddSelectedRecordsToIndexingOperation";
    CheckRequiredParams(kClass, params, {kTruncRequestsParam, "Грид", "ЗаявкаИД", "ОперИД", "МаппингКлючи"});
    // "Результат" is optional: when the parameter is absent the step goes ahead, and only an
    // explicit false stops it.
    if (ParamPresent(params, "Результат") && !params->Get_Value("Результат").AsBool()) return;
    const std::int64_t operationId = params->Get_Value("ОперИД").AsInt64();
    if (operationId == -1) return;
    const std::int64_t requestId = params->Get_Value("ЗаявкаИД").AsInt64();
    TCoolGrid* grid = gridOfTruncEditIdx(params->Get_Value("Грид"));
    if (!grid || !grid->DataSet()) throw Exception(std::string(kClass) + ": параметр \"Грид\" не является гридом с данными");
    Ptr<ILayer> requests = layerParamTruncEditIdx(params, kTruncRequestsParam);
    Ptr<ILayer> operations = locateOperationTruncEditIdx(*requests, requestId, operationId);
    Ptr<ILayer> description = operations->GetDetail("ОписаниеОперации");
    TStaticSet* rows = description ? description->GetData() : nullptr;
    if (!rows) throw EStaticSetExpected(kClass, "Perform", "ОписаниеОперации.Data");
    std::vector<std::pair<std::string, std::string>> keys;
    for (const std::string& item : Split(params->Get_Value("МаппингКлючи").AsString(), ',')) {
      const std::string t = Trim(item);
      if (t.empty()) continue;
      const std::size_t eq = t.find('=');
      // "Код=Счет" reads the table field "Счет" into the description field "Код"; a plain "Год" is
      // used on both sides.
      keys.emplace_back(Trim(t.substr(0, eq)), eq == std::string::npos ? Trim(t) : Trim(t.substr(eq + 1)));
    }
    // The key values first: appending moves the description, not the grid.
    std::vector<std::vector<Variant>> selected;
    // Values are collected in the order of keys, and the loop below relies on that order to put
    // each into its description field.
    grid->ForSelection([&](TStaticSet& ds) {
      std::vector<Variant> values;
      for (const auto& key : keys) values.push_back(ds.FieldByName(key.second)->Value());
      selected.push_back(std::move(values));
    });
    for (const std::vector<Variant>& values : selected) {
      rows->Append();
      for (std::size_t i = 0; i < keys.size(); ++i) rows->FieldByName(keys[i].first)->SetValue(values[i]);
      rows->Post();
    }
    // One commit after all rows are posted, made on the operations layer that owns the description
    // detail.
    operations->Commit(false);
  }
};

// The registrations run when this constant is initialised, joined by the comma operator; the
// closing true only gives it a value. The texts are the names under which the controller classes
// are known, so renaming a class does not change them.
const bool kTruncEditIdxClasses =
    (SetTruncTableControllerClass("TAppendIndexingOperationInTruncTable",
                                  [] { return Ptr<IController>(Make<TAppendIndexingOperationInTruncTable>()); }),
     SetTruncTableControllerClass("TCalcIndexingOperationInTruncTableController",
                                  [] { return Ptr<IController>(Make<TCalcIndexingOperationInTruncTableController>()); }),
     SetTruncTableControllerClass("TAddSelectedRecordsToIndexingOperation",
                                  [] { return Ptr<IController>(Make<TAddSelectedRecordsToIndexingOperation>()); }),
     true);
}  // namespace

}  // namespace vt
