#include "lib/controllers/LayerTotalsControllers.h"

#include <cstdio>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/handbooks/GroupHelper.h"
#include "lib/handbooks/GroupNodes.h"
#include "lib/layer/LayerFieldTypes.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr int kTotalsMoneyFieldType = 4;

Ptr<ILayer> TotalsBagLayer(IParamValues* params, const char* name) {
  return ItfCast<ILayer>(params->Get_Value(name), "ILayer");
}

TStaticSet& TotalsDataOf(ILayer& layer, const char* sender, const char* what) {
  TStaticSet* data = layer.GetData();
  if (!data) throw Exception(std::string(sender) + ".Perform: в " + what + " требуется TStaticSet");
  return *data;
}

bool IsTotalsFloatField(const TField& f) {
  return f.DataType() == TFieldType::ftFloat || f.DataType() == TFieldType::ftCurrency;
}

double TotalsNumberOr0(const Variant& v) { return v.IsClear() || (v.IsString() && v.StringRef().empty()) ? 0.0 : v.AsDouble(); }

// The buffer holding the values the current record was read with (NoBuffer
// for a record that was inserted or is unchanged).
TRecordBuffer TotalsEarlierBuffer(TStaticSet& data) {
  const TRecordBuffer current = data.CurrentBuffer();
  for (const auto& entry : data.UpdateLog())
    if (entry.After == current) return entry.Before;
  return NoBuffer;
}

}  // namespace

std::string BuildTotalGroupMapping(ILayerFieldsDescription& fields, TStaticSet& totals,
                                   std::vector<TField*>& sumFields) {
  std::string mapping;
  sumFields.clear();
  for (fields.First(); !fields.GetEOF(); fields.Next()) {
    if (fields.GetFieldType() != kTotalsMoneyFieldType || LowerCase(fields.GetAggregateFunc()) != "sum") continue;
    const std::string name = fields.GetFieldName();
    mapping += ";" + name + "=sum(" + name + ")";
    if (TField* f = totals.FindField(name)) sumFields.push_back(f);
  }
  return "default=false" + mapping;
}

// Total lines are no records of the source: their values are written
// straight into their buffers, past the checks (required fields) that the
// source's field descriptions give the totals' fields.
void FillEmptySum(TStaticSet& totals, const std::vector<TField*>& sumFields) {
  if (sumFields.empty() || !totals.Active()) return;
  for (int i = 0; i < totals.VisibleCount(); ++i) {
    const TRecordBuffer b = totals.VisibleBuffer(i);
    for (TField* f : sumFields)
      if (f->Sector() && f->Sector()->BufIsNull(b)) f->Sector()->SetBufFloat(b, 0.0);
  }
  totals.Relation().Touch();
}

// ---- TPrepareTotalsLayer -------------------------------------------------------------

void TPrepareTotalsLayer::Perform(IParamValues* params) {
  constexpr const char* kSender = "TPrepareTotalsLayer";
  CheckRequiredParams(kSender, params, {kLayerParam, kTotalsLayerParam});
  Ptr<ILayer> source = TotalsBagLayer(params, kLayerParam);
  Ptr<ILayer> totals = TotalsBagLayer(params, kTotalsLayerParam);
  Ptr<ILayerDescription> totalsDescription = totals->GetDescription();
  Ptr<ILayerFieldsDescription> totalsFields = totalsDescription ? totalsDescription->GetFieldsDescription() : nullptr;
  TStaticSet* fieldsData = totalsFields ? totalsFields->GetData() : nullptr;
  if (!fieldsData)
    throw Exception(std::string(kSender) + ".Perform: в TotalLayer.Description.Fields.Data требуется TStaticSet");
  TStaticSet& data = TotalsDataOf(*totals, kSender, "TotalLayer.Data");
  data.Close();
  // The source's field rows, as unchanged rows.
  fieldsData->EmptyDataSet();
  Ptr<ILayerDescription> sourceDescription = source->GetDescription();
  if (sourceDescription)
    if (TStaticSet* sourceRows = sourceDescription->GetFieldsDescription()->GetData())
      fieldsData->PumpData(*sourceRows, usUnmodified);
  totals->Customize(static_cast<TLayerOptions>(totals->GetLayerOptions() | lobNoLinkedFields));
  if (!data.FindField(kTotalTypeField)) {
    if (data.Active()) data.Close();
    LayerFieldTypes().GetFieldType(1).CreateFieldDefault(data, kTotalTypeField);
  }
  data.Open();
  if (Ptr<ILayerCustomizer> customizer = totals->GetCustomizer()) customizer->SetEditMode(0);
}

// ---- TCalcTotalsByLayer ----------------------------------------------------------------

bool TCalcTotalsByLayer::LineFilterRecord(TStaticSet& data, int buffer) {
  TField* node = data.FindField(kAutoGroupDataField);
  if (!node || !node->Sector() || node->Sector()->BufIsNull(buffer)) return true;
  return GetGroupNodeInfo(node->Sector()->GetBufInt64(buffer), gniFictive) == 0;
}

void TCalcTotalsByLayer::Perform(IParamValues* params) {
  constexpr const char* kSender = "TCalcTotalsByLayer";
  CheckRequiredParams(kSender, params, {kLayerParam, kTotalsLayerParam, kTotalTypesParam});
  Ptr<ILayer> source = TotalsBagLayer(params, kLayerParam);
  Ptr<ILayer> totals = TotalsBagLayer(params, kTotalsLayerParam);
  TStaticSet& data = TotalsDataOf(*source, kSender, "Layer.Data");
  TStaticSet& totalData = TotalsDataOf(*totals, kSender, "TotalLayer.Data");
  const int types = params->AsInteger(kTotalTypesParam);

  totalData.Close();
  totalData.Open();
  std::vector<TField*> sumFields;
  Ptr<ILayerDescription> description = source->GetDescription();
  if (!description) throw Exception(std::string(kSender) + ".Perform: у слоя нет описания");
  Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription()->CloneDescription();
  const std::string mapping = BuildTotalGroupMapping(*fields, totalData, sumFields);

  const bool grouped = UseGroupingOnGrid(&data);
  TFilterRecordHook savedHook;
  if (grouped) savedHook = data.OnFilterRecord();
  data.DisableEvents({ekPumpRecord, ekCreateRecord, ekCursorMove});
  data.DisableControls();
  const TBookmark bookmark = data.GetBookmark();
  totals->BeginUpdates();
  auto restore = [&] {
    if (grouped) data.SetOnFilterRecord(savedHook);
    if (bookmark != NoBuffer && data.BookmarkValid(bookmark)) data.GotoBookmark(bookmark);
    data.EnableEvents({ekPumpRecord, ekCreateRecord, ekCursorMove});
    data.EnableControls();
    totals->EndUpdates();
    totalData.SetIndexFieldNames(kTotalTypeField);
  };
  try {
    if (grouped) data.SetOnFilterRecord([](TStaticSet& ds, TRecordBuffer b) { return LineFilterRecord(ds, b); });
    auto mappingOf = [&](int type) {
      return std::string("keys=") + kTotalTypeField + ";" + kTotalTypeField + "=" + std::to_string(type) + ";" + mapping;
    };
    if ((types & 2) && !Trim(data.Filter()).empty() && data.Filtered()) totalData.GroupData(&data, mappingOf(2));
    if (types & 1) {
      const std::string filter = data.Filter();
      const bool filtered = data.Filtered();
      try {
        data.SetFilter("");
        data.SetFiltered(true);
        totalData.GroupData(&data, mappingOf(1));
      } catch (...) {
        data.SetFiltered(filtered);
        data.SetFilter(filter);
        throw;
      }
      data.SetFiltered(filtered);
      data.SetFilter(filter);
    }
    FillEmptySum(totalData, sumFields);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// ---- TRecalcTotalsByLayerOnPost ------------------------------------------------------------

// The record's change moves every type-1 line. A type-2 line holds only the
// records that pass the source's filter: it loses the record's earlier value
// when the earlier record passed, and gains the new value when the record
// passes now, so a record outside the filter leaves it as it is.
void TRecalcTotalsByLayerOnPost::Perform(IParamValues* params) {
  constexpr const char* kSender = "TRecalcTotalsByLayerOnPost";
  CheckRequiredParams(kSender, params, {kLayerParam, kTotalsLayerParam});
  Ptr<ILayer> source = TotalsBagLayer(params, kLayerParam);
  Ptr<ILayer> totals = TotalsBagLayer(params, kTotalsLayerParam);
  TStaticSet& data = TotalsDataOf(*source, kSender, "Layer.Data");
  TStaticSet* totalData = totals->GetData();
  if (!totalData || !totalData->Active()) return;
  const bool cancel = ParamPresent(params, kTotalsCancelParam) && params->AsBoolean(kTotalsCancelParam);
  TField* typeField = totalData->FindField(kTotalTypeField);

  const TRecordBuffer current = data.CurrentBuffer();
  if (current == NoBuffer) return;
  TRecordBuffer earlier = TotalsEarlierBuffer(data);
  // An unchanged record read from the database is its own earlier value; a
  // new record has none.
  if (earlier == NoBuffer && !cancel && data.UpdateStatusOf(current) != usInserted) earlier = current;
  // With a cancel the record goes back to its earlier values: nothing to do
  // for a record whose earlier values are not kept.
  if (cancel && earlier == NoBuffer) return;
  // The type-2 line holds the records that pass the filter text (whether
  // the filter is switched on at this moment or not).
  const bool filterOn = !Trim(data.Filter()).empty();
  auto passes = [&](TRecordBuffer b) { return b != NoBuffer && (!filterOn || data.RecordPasses(b)); };
  // Before and after as this change sees them.
  const TRecordBuffer before = cancel ? current : earlier;
  const TRecordBuffer after = cancel ? earlier : current;
  const bool beforePasses = passes(before);
  const bool afterPasses = passes(after);

  for (int row = 0; row < totalData->VisibleCount(); ++row) {
    const TRecordBuffer line = totalData->VisibleBuffer(row);
    const bool filteredLine =
        typeField && typeField->Sector() && typeField->Sector()->GetBufInteger(line) == 2;
    for (int i = 0; i < totalData->FieldCount(); ++i) {
      TField* total = totalData->Fields(i);
      if (!IsTotalsFloatField(*total) || !total->Sector() || total->Sector()->BufIsNull(line)) continue;
      TField* s = data.FindField(total->FieldName());
      if (!s || !s->Sector()) continue;
      const double oldValue = before == NoBuffer ? 0.0 : TotalsNumberOr0(s->GetBufValue(before));
      const double newValue = after == NoBuffer ? 0.0 : TotalsNumberOr0(s->GetBufValue(after));
      double delta;
      if (filteredLine)
        delta = (afterPasses ? newValue : 0.0) - (beforePasses ? oldValue : 0.0);
      else
        delta = newValue - oldValue;
      if (delta == 0.0) continue;
      total->Sector()->SetBufFloat(line, total->Sector()->GetBufFloat(line) + delta);
    }
  }
  totalData->Relation().Touch();
}

}  // namespace vt
