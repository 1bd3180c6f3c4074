/*
 * Serves a controller call that turns a grid's dataset into an independent copy fit for a report.
 * The layer from the parameters is cloned, opened empty and filled through a temporary record
 * filter, and the clone goes back in the same parameters. The source's controls, filter and
 * position are borrowed for the copying and put back on success and on failure.
 */
#include "lib/handbooks/SupportOutputReportControllers.h"

#include "lib/foundation/LayerItf.h"
#include "lib/handbooks/GroupNodes.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"

namespace vt {

void TCopyTableDataForReport::Perform(IParamValues* params) {
  CheckRequiredParams("TCopyTableDataForReport", params, {"Таблица"});
  Ptr<ILayer> layer = params->Get_Value("Таблица").AsItf<ILayer>();
  if (!layer) throw EVariantTypeCast("", "", "Объект не поддерживает интерфейс ILayer");
  Ptr<IObject> object = Query<IObject>(layer);
  Ptr<ILayer> copy = object ? Query<ILayer>(object->Clone()) : nullptr;
  if (!copy) throw EBaseException("TCopyTableDataForReport", "Perform", "копия слоя не создана");
  TStaticSet* data = layer->GetData();
  TStaticSet* target = copy->GetData();
  if (!data || !target) throw EBaseException("TCopyTableDataForReport", "Perform", "у слоя нет данных");
  // The copy keeps the grouping's node field, so that an index naming it
  // still holds for the copy.
  if (data->FindField(kAutoGroupDataField) && !target->FindField(kAutoGroupDataField)) {
    std::unique_ptr<TField> nodes = CreateFieldOfType(TFieldType::ftInteger);
    nodes->SetFieldName(kAutoGroupDataField);
    target->AddField(std::move(nodes));
  }
  copy->OpenEmpty();
  data->DisableControls();
  const TBookmark mark = data->GetBookmark();
  TFilterRecordHook saved;
  bool filterSet = false;
  // The filter goes back before the bookmark, since a mark on a group row could not be reached
  // while such rows are hidden. filterSet tells whether saved holds the old filter; until then the
  // dataset's own filter is left alone.
  auto restore = [&] {
    if (filterSet) data->SetOnFilterRecord(saved);
    if (mark != NoBuffer && data->BookmarkValid(mark)) data->GotoBookmark(mark);
    data->EnableControls();
  };
  try {
    ShowOnlyRealRecord(*data, saved);
    filterSet = true;
    target->PumpData(*data, usUnmodified);
    std::string index = data->IndexFieldNames();
    // "Код;_AutoGroupData" becomes "Код". When the node field stands first there is no ";" before
    // it, so it stays in the index.
    const std::string part = std::string(";") + kAutoGroupDataField;
    if (const auto at = index.find(part); at != std::string::npos) index.erase(at, part.size());
    target->SetIndexFieldNames(index);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  params->Set_Value("КопияТаблицы", Variant(Ptr<IInterface>(static_cast<IInterface*>(copy.get()))));
}

void InitModule_uSupportOutputReportControllers() {
  RegisterController("Платформа.Отчеты.КопироватьДанныеТаблицыДляВыводаВОтчет", Make<TCopyTableDataForReport>());
}

namespace {
// Runs while statics are initialised and only hands over the routine; the controller is registered
// when that routine is called.
const bool kRoutineSet =
    (SetModuleInitRoutine("uSupportOutputReportControllers", &InitModule_uSupportOutputReportControllers), true);
}

}  // namespace vt
