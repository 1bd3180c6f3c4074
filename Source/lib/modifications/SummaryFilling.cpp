// Filling summary forms: a full refill from all sources, a partial refill
// from one source (the rows that carry its designation), the copy of the
// computed rows with their record links, and the display computation whose
// rows are shown but never saved; the three controllers over them.

#include <functional>
#include <unordered_map>
#include <vector>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/LayerRecordLinks.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "lib/modifications/SummaryLayers.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

std::string SummaryFillNotFound(const std::string& alias) {
  return "Не найдено описание сводной формы \"" + alias + "\"";
}

std::string SummaryFillNoPartial(const std::string& alias) {
  return "В сводной форме \"" + alias +
         "\" не поддерживается частичное обновление данных из источника: не определено поле с именем источника";
}

// Prefers the manager of the given layer, so a source opened for a form comes from the form's own
// manager. The current manager is the fallback, and with neither it throws.
Ptr<TLayersManager> SummaryFillManager(ILayer* like = nullptr) {
  Ptr<TLayersManager> m = like ? Query<TLayersManager>(like->GetManager()) : nullptr;
  if (!m) m = FindLayersManager();
  if (!m) throw Exception("TSummaryLayersHelper: нет менеджера слоёв");
  return m;
}

Ptr<ILayer> SummaryFillLayerParam(IParamValues* params, const char* place) {
  CheckRequiredParams(place, params, {"Слой"});
  return ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
}

std::string SummaryFillFilterParam(IParamValues* params) {
  if (!ParamPresent(params, "Фильтр")) return std::string();
  return Trim(params->Get_Value("Фильтр").AsString());
}

void SummaryFillAnswer(IParamValues* params, const char* name, const Ptr<ILayer>& layer) {
  params->Set_Value(name, layer ? Variant(Ptr<IInterface>(layer)) : Variant::Null());
}

// The text NULL stands for a missing field as well as for a null value; CopyDataImpl compares with
// it and then clears the link field.
std::string SummaryFillFieldText(TField* f) { return f && !f->IsNull() ? f->AsString() : std::string("NULL"); }

// Fields made writable for the system's own copy, read-only again after.
struct TSummaryWritable {
  // Holds just the fields that were read-only when lifted, so the destructor does not lock one
  // that was writable before. It must be destroyed while the dataset's fields still exist.
  std::vector<TField*> lifted;
  void Lift(TField* f) {
    if (!f->ReadOnly()) return;
    f->SetReadOnly(false);
    lifted.push_back(f);
  }
  void LiftAll(TStaticSet& d) {
    for (int i = 0; i < d.FieldCount(); ++i) Lift(d.Fields(i));
  }
  ~TSummaryWritable() {
    for (TField* f : lifted) f->SetReadOnly(true);
  }
};

// What the refill changed in the form's dataset, to be undone when it fails.
class TSummaryRefillUndo {
 public:
  explicit TSummaryRefillUndo(TStaticSet& data) : data_(data) {}

  // Step 1 of the refill: every row in view deleted; an unsaved row goes
  // at once (its values are kept here), a saved row stays as a deletion.
  void DeleteRowsInView() {
    data_.CheckBrowseMode();
    // With all record types in view, rows deleted before the refill are met too. They are passed
    // over and not recorded, so Undo leaves them deleted.
    data_.SetUpdateRecordTypes(rtAll);
    data_.First();
    while (!data_.Eof()) {
      const TRecordBuffer row = data_.CurrentBuffer();
      const int status = data_.UpdateStatus();
      if (status == usDeleted) {
        data_.Next();
        continue;
      }
      // Deleting an inserted row removes it and brings the next one under the cursor, hence no
      // Next here.
      if (status == usInserted) {
        std::vector<Variant> values;
        for (int i = 0; i < data_.FieldCount(); ++i) values.push_back(data_.Fields(i)->Value());
        unsaved_.push_back(std::move(values));
        data_.Delete();
        continue;
      }
      data_.Delete();
      // Recorded after Delete, so a delete that throws leaves no entry. The cursor may still stand
      // on the deleted row or already on the following one; Next is called only in the first case,
      // or a row would be skipped. An unmodified row A, an unsaved B and an earlier deleted C end
      // as one entry in deleted_, one in unsaved_ and none.
      deleted_.emplace_back(row, status);
      if (data_.CurrentBuffer() == row) data_.Next();
    }
    data_.SetUpdateRecordTypes(rtAllButDeleted);
  }

  void Added(TRecordBuffer row) { added_.push_back(row); }

  // The form's rows as they were before the refill.
  void Undo() noexcept {
    // Runs inside the caller's catch block and is noexcept, so an error here is swallowed; letting
    // it out would end the program.
    try {
      // Drops a row still being edited. The filter and the limit on record types are then lifted,
      // so that added and deleted rows outside the view can be reached.
      data_.Cancel();
      const bool filtered = data_.Filtered();
      data_.SetFiltered(false);
      data_.SetUpdateRecordTypes(rtAll);
      TSummaryWritable writable;
      writable.LiftAll(data_);
      for (TRecordBuffer row : added_)
        if (data_.SetCurrentBuffer(row) && data_.UpdateStatus() == usInserted) data_.Delete();
      // A saved row needs only its old status back, as its buffer stayed in the dataset. Unsaved
      // rows have no buffer any more and are appended anew from their values, calculated fields
      // left out.
      for (const auto& [row, status] : deleted_) data_.SetUpdateStatus(row, status);
      for (const std::vector<Variant>& values : unsaved_) {
        data_.Append();
        for (std::size_t i = 0; i < values.size() && static_cast<int>(i) < data_.FieldCount(); ++i)
          if (!data_.Fields(static_cast<int>(i))->Calculated()) data_.Fields(static_cast<int>(i))->SetValue(values[i]);
        data_.Post();
      }
      data_.SetUpdateRecordTypes(rtAllButDeleted);
      data_.SetFiltered(filtered);
      data_.RefreshView();
    } catch (...) {
    }
  }

 private:
  TStaticSet& data_;
  std::vector<std::pair<TRecordBuffer, int>> deleted_;
  // Values of each removed unsaved row by field index; Undo relies on the field order staying the
  // same.
  std::vector<std::vector<Variant>> unsaved_;
  std::vector<TRecordBuffer> added_;
};

// The fields copied into the form: the key and summed fields of the
// calculation layer, in description order; both sides must have them.
std::vector<std::pair<TField*, TField*>> SummaryFillPairs(TStaticSet& calc, TStaticSet& summary,
                                                          ILayerFieldsDescription& calcFields) {
  // Pairs fields by name. FieldByName is used because it throws on a missing field, where
  // FindField gives null; UpdateSummaryDataInternal calls this once ahead of the refill for that
  // effect alone. The walk runs on a clone, so the current row of calcFields stays put.
  std::vector<std::pair<TField*, TField*>> pairs;
  Ptr<ILayerFieldsDescription> fields = calcFields.CloneDescription();
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const int role = fields->GetFieldRole();
    if (role != 1 && role != 2) continue;
    const std::string name = fields->GetFieldName();
    pairs.emplace_back(calc.FieldByName(name), summary.FieldByName(name));
  }
  return pairs;
}

// Appends one form row per computed row in view, then moves the record links from the computed
// rows to the new ones; links and undo may be null. If computed row 7 becomes form row 901 with
// version 3, moves maps 7 to (901, 3), and each link with LeftID 7 gets LeftID 901 and LeftVersion
// 3.
void CopyDataImpl(TStaticSet& calc, TStaticSet& summary, TStaticSet* links, ILayerFieldsDescription& calcFields,
                  TSummaryRefillUndo* undo) {
  const auto pairs = SummaryFillPairs(calc, summary, calcFields);
  // The copy writes the form's own columns, a read-only one (such as a
  // column the user never edits) included.
  TSummaryWritable writable;
  for (const auto& [from, to] : pairs) writable.Lift(to);
  std::string version = "NULL";
  TField* calcId = calc.FindField("ID");
  TField* summaryId = summary.FindField("ID");
  // The links of each computed row move onto its new row: computed ID ->
  // (new ID, version), applied in one pass over the links at the end.
  std::unordered_map<std::string, std::pair<std::string, std::string>> moves;
  for (calc.First(); !calc.Eof(); calc.Next()) {
    summary.Append();
    try {
      for (const auto& [from, to] : pairs)
        if (!from->IsNull()) to->SetAsString(from->AsString());
      if (links) {
        // A row without a version (the field null) gives none: the links
        // keep NULL rather than a version 0 that no row has.
        if (version == "NULL")
          if (TField* v = summary.FindField("LayerVersion"); v && !v->IsNull()) version = std::to_string(v->AsInteger());
        // The ID is read before Post, so the new row must have it from Append on.
        moves[SummaryFillFieldText(calcId)] = {SummaryFillFieldText(summaryId), version};
      }
      summary.Post();
    } catch (...) {
      // Cancel drops the half-filled row, so that the caller's undo has only posted rows to
      // remove.
      summary.Cancel();
      throw;
    }
    if (undo) undo->Added(summary.CurrentBuffer());
  }
  if (!links || moves.empty()) return;
  TField* leftId = links->FieldByName("LeftID");
  TField* leftVersion = links->FieldByName("LeftVersion");
  TSummaryWritable writable2;
  writable2.Lift(leftId);
  writable2.Lift(leftVersion);
  links->CheckBrowseMode();
  // The rows to change first: a changed row may move in the view's order.
  std::vector<std::pair<TRecordBuffer, const std::pair<std::string, std::string>*>> rows;
  // The pointers into moves stay valid because the map is not changed after the copy loop. Links
  // whose LeftID belongs to no copied row are left as they are.
  for (links->First(); !links->Eof(); links->Next())
    if (auto it = moves.find(SummaryFillFieldText(leftId)); it != moves.end())
      rows.emplace_back(links->CurrentBuffer(), &it->second);
  for (const auto& [row, move] : rows) {
    if (!links->SetCurrentBuffer(row)) continue;
    links->Edit();
    if (move->first == "NULL") leftId->Clear();
    else leftId->SetAsString(move->first);
    if (move->second == "NULL") leftVersion->Clear();
    else leftVersion->SetAsString(move->second);
    links->Post();
  }
}

Ptr<TSummaryTableInfoDef> SummaryFillInfoOf(ILayer& layer) { return FindSummaryInfo(layer.GetAlias()); }

// The view, row and update bracket of a dataset, kept while a refill works
// on it and given back however it ends.
struct TSummaryViewKeeper {
  TStaticSet& data;
  TBookmark mark;
  explicit TSummaryViewKeeper(TStaticSet& d) : data(d) {
    data.CheckBrowseMode();
    mark = data.GetBookmark();
    data.PushView();
    data.ResetView(vrAll);
    data.BeginUpdate();
  }
  // Undoes the constructor's steps in reverse order. The bookmark is tested because its row may
  // have been deleted meanwhile, and errors stay inside the destructor.
  ~TSummaryViewKeeper() {
    try {
      data.EndUpdate();
      data.PopView();
      if (data.BookmarkValid(mark)) data.GotoBookmark(mark);
    } catch (...) {
    }
  }
};

}  // namespace

// ---- the grouping mapping of one source ------------------------------------------------

std::string GetGroupMappingForSource(TSummaryTableInfoDef& info, TSummaryTableSourceDef& source) {
  // Builds the text by which GroupData sums a source into the calculation layer: the key pairs,
  // the designation set to the source's token as a constant, then the sums. A sum mapping item
  // S=Amount adds ;S=sum(Amount). Without a designation field the constant is left out; blank
  // items are skipped.
  std::string keys = source.GetSourceKeyMapping();
  const std::string designation = info.GetSourceFieldName();
  if (!designation.empty()) keys += "," + designation + "=" + GetFilterValueText(Variant(source.GetSourceToken()));
  std::string mapping = FormatKeys(keys);
  for (const std::string& item : CommaTextToStrings(source.GetSourceSumMapping())) {
    if (Trim(item).empty()) continue;
    mapping += ";" + Trim(GetStrName(item)) + "=sum(" + Trim(GetStrValue(item, false)) + ")";
  }
  return mapping;
}

// ---- copying rows and links --------------------------------------------------------------

void CopyData(TStaticSet& calc, TStaticSet& summary, TStaticSet* links, ILayerFieldsDescription& calcFields) {
  CopyDataImpl(calc, summary, links, calcFields, nullptr);
}

void SetRecordLinks(ILayer& calc, ILayer& summary) {
  // Takes the links of the computed rows over to the form. A missing piece ends it quietly: no
  // held links, no link data, or a form that is no TLayer.
  Ptr<ILayer> calcLinks = HeldRecordLinksOf(calc);
  if (!calcLinks || !calcLinks->GetData()) return;
  auto* summaryLayer = dynamic_cast<TLayer*>(&summary);
  if (!summaryLayer) return;
  Ptr<ILayer> summaryLinks = summaryLayer->GetRecordLinks(true);
  if (!summaryLinks || !summaryLinks->GetData()) return;
  TStaticSet& from = *calcLinks->GetData();
  TStaticSet& to = *summaryLinks->GetData();
  from.CheckBrowseMode();
  // For calculation layer 1200 and form 600 the filter picks the links with LeftLayer 1200 and the
  // mapping gives LeftLayer 600. The refill calls this after CopyDataImpl, so LeftID already names
  // form rows. The filter is switched off on both ways out.
  from.SetFilter("LeftLayer=" + std::to_string(calc.GetLayerID()));
  from.SetFiltered(true);
  try {
    from.GroupData(nullptr, "LeftLayer=" + std::to_string(summary.GetLayerID()));
  } catch (...) {
    from.SetFiltered(false);
    throw;
  }
  from.SetFiltered(false);
  const int types = from.UpdateRecordTypes();
  from.SetUpdateRecordTypes(rtInserted);
  TSummaryWritable writable;
  writable.LiftAll(to);
  try {
    // Columns are matched by position, so both link sets must list them in the same order; the
    // shorter set gives the count.
    const int n = std::min(from.FieldCount(), to.FieldCount());
    for (from.First(); !from.Eof(); from.Next()) {
      to.Append();
      for (int i = 0; i < n; ++i)
        if (!to.Fields(i)->Calculated()) to.Fields(i)->SetValue(from.Fields(i)->Value());
      to.Post();
    }
  } catch (...) {
    to.Cancel();
    from.SetUpdateRecordTypes(types);
    throw;
  }
  from.SetUpdateRecordTypes(types);
}

// ---- refills ----------------------------------------------------------------------------------

void TSummaryLayersHelper::UpdateSummaryData(const std::string& summaryAlias, IVariables* params,
                                             const std::string& sourceAlias, Ptr<ILayer>& calcLayer) {
  // Refills a form the caller has not opened: creates the layer, opens it on the rows to replace,
  // refills and saves. An empty sourceAlias means all sources; a single one needs the designation
  // field, which tells its rows from the others'. A failed refill throws before the Commit, so
  // nothing is saved.
  Ptr<TSummaryTableInfoDef> info = FindSummaryInfo(summaryAlias);
  if (!info) throw Exception(SummaryFillNotFound(summaryAlias));
  const std::string designation = info->GetSourceFieldName();
  if (!sourceAlias.empty() && designation.empty()) throw Exception(SummaryFillNoPartial(summaryAlias));
  Ptr<TLayersManager> manager = SummaryFillManager();
  Ptr<ILayer> summary;
  manager->CreateLayer(Variant(summaryAlias), 1, summary);
  // The parameters go into a new context, so the conditions added below do not reach the caller's
  // variables.
  Ptr<IVariables> context = CoVariables::Create();
  if (params)
    for (int i = 0; i < params->Count(); ++i) context->SetValue(params->NameAt(i), params->ValueAt(i));
  Ptr<TSummaryTableSourceDef> sourceInfo;
  if (!designation.empty()) {
    if (!sourceAlias.empty()) {
      sourceInfo = GetSourceInfo(info->GetLayerAlias(), sourceAlias);
      // The value reaches the query as a bound parameter: the token as it
      // stands, without apostrophes around it.
      context->SetValue("$Layer." + designation, Variant(sourceInfo->GetSourceToken()));
    } else {
      context->SetValue("Condition", Variant(designation + " is not null"));
    }
  }
  summary->Open(context, true);
  UpdateSummaryDataInternal(*summary, *info, "", calcLayer, nullptr, sourceInfo.get());
  summary->Commit(false);
}

void TSummaryLayersHelper::UpdateSummaryData(ILayer& summary, Ptr<ILayer>& calcLayer, const std::string& filter,
                                             const Ptr<TInterfaceMap>& sources, const std::string& sourceAlias) {
  // Refills a form the caller already has open and leaves saving to the caller. calcLayer returns
  // the computed layer; sources may hold open source layers to use, or be null.
  Ptr<TSummaryTableInfoDef> info = SummaryFillInfoOf(summary);
  if (!info) throw Exception(SummaryFillNotFound(summary.GetAlias()));
  const std::string designation = info->GetSourceFieldName();
  if (!sourceAlias.empty() && designation.empty()) throw Exception(SummaryFillNoPartial(info->GetLayerAlias()));
  TStaticSet* data = summary.GetData();
  if (!data) throw Exception("TSummaryLayersHelper.UpdateSummaryData: слой \"" + summary.GetAlias() + "\" не открыт");
  TSummaryViewKeeper keep(*data);
  Ptr<TSummaryTableSourceDef> sourceInfo;
  if (!designation.empty()) {
    std::string own;
    if (!sourceAlias.empty()) {
      sourceInfo = GetSourceInfo(info->GetLayerAlias(), sourceAlias);
      own = designation + " = " + GetFilterValueText(Variant(sourceInfo->GetSourceToken()));
    } else {
      own = designation + " is not null";
    }
    // This picks the rows the refill will delete; rows without a designation stay outside and
    // survive. The parentheses keep an or in the caller's filter within its own part: (D is not
    // null)and(K = 1 or K = 2).
    data->SetFilter(filter.empty() ? own : "(" + own + ")and(" + filter + ")");
    data->SetFiltered(true);
  }
  UpdateSummaryDataInternal(summary, *info, filter, calcLayer, sources, sourceInfo.get());
}

void TSummaryLayersHelper::UpdateSummaryDataInternal(ILayer& summary, TSummaryTableInfoDef& info,
                                                     const std::string& filter, Ptr<ILayer>& calcLayer,
                                                     const Ptr<TInterfaceMap>& sources,
                                                     TSummaryTableSourceDef* sourceInfo) {
  TStaticSet& data = *summary.GetData();
  // The computed rows come first: a computation that fails has touched
  // nothing of the form.
  Ptr<ILayer> calc = CreateSummaryCalcLayer(info.GetLayerAlias());
  calcLayer = calc;
  if (sourceInfo) {
    const std::string sourceAlias = sourceInfo->GetSourceAlias();
    // A source layer handed in by the caller is used as it is. Otherwise one is created, opened in
    // a context made from the form's and, if it is a calculated layer, calculated before its rows
    // are summed.
    Ptr<ILayer> source = sources ? Query<ILayer>(sources->Get(sourceAlias)) : nullptr;
    if (!source) {
      SummaryFillManager(&summary)->CreateLayer(Variant(sourceAlias), 1, source);
      source->Open(CreateSummaryContextForSource(summary, *source), false);
      if (auto* layer = dynamic_cast<TLayer*>(source.get()); layer && source->IsCalculatedLayer()) {
        bool used = false;
        layer->Calculate(nullptr, sources ? sources : Make<TInterfaceMap>(), false, used);
      }
    }
    // OpenEmpty gives a layer without rows for GroupData to fill. The defaults follow because they
    // go into the grouped rows, and the after-open event comes last so that its handlers see both.
    calc->OpenEmpty();
    TStaticSet& from = *source->GetData();
    {
      // The keeper ends with this block, so a source layer of the caller gets its view back before
      // the form is changed.
      TSummaryViewKeeper keepSource(from);
      // The source's own filter holds here as in its take-from formula.
      if (const std::string own = Trim(sourceInfo->GetFilter()); !own.empty()) {
        from.SetFilter(own);
        from.SetFiltered(true);
      }
      calc->GetData()->GroupData(&from, GetGroupMappingForSource(info, *sourceInfo));
      if (Ptr<ILayerCustomizerEx> customizer = Query<ILayerCustomizerEx>(calc->GetCustomizer()))
        customizer->FillDefaultValuesForAll(*calc->GetData());
      Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(calc))},
                                         {"Форма", Variant(Ptr<IInterface>(static_cast<IInterface*>(&summary)))}});
      calc->FireEvent(kAfterOpenLayerDataEvent, bag.get());
    }
  } else {
    ComputeSummaryCalcLayer(summary, *calc, TSummaryCalcCaller::FullRefill, sources ? sources : Make<TInterfaceMap>());
  }
  TStaticSet& calcData = *calc->GetData();
  // The computed rows are narrowed by the filter too, so that rows outside it are not added to the
  // form.
  if (!Trim(filter).empty()) {
    calcData.SetFilter(filter);
    calcData.SetFiltered(true);
  }
  Ptr<ILayerFieldsDescription> calcFields = calc->GetDescription()->GetFieldsDescription();
  // Every field to copy must be there before a row is touched.
  (void)SummaryFillPairs(calcData, data, *calcFields);

  TSummaryRefillUndo undo(data);
  data.CheckBrowseMode();
  const TBookmark mark = data.GetBookmark();
  data.BeginUpdate();
  try {
    // The order matters: the old rows go first, so that the new ones are not deleted with them,
    // and SetRecordLinks comes last because it needs the links that CopyDataImpl has turned to the
    // new IDs.
    undo.DeleteRowsInView();
    Ptr<ILayer> links = HeldRecordLinksOf(*calc);
    CopyDataImpl(calcData, data, links ? links->GetData() : nullptr, *calcFields, &undo);
    SetRecordLinks(*calc, summary);
  } catch (...) {
    undo.Undo();
    data.EndUpdate();
    if (data.BookmarkValid(mark)) data.GotoBookmark(mark);
    throw;
  }
  data.EndUpdate();
  if (data.BookmarkValid(mark)) data.GotoBookmark(mark);
}

// ---- controllers ------------------------------------------------------------------------------

namespace {

// Refills the open form from all its sources, which the empty last argument asks for, and answers
// with the computed layer. Nothing is committed here; VtSummaryCalculate does that after the run.
class TUpdateSummaryDataForLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    Ptr<ILayer> layer = SummaryFillLayerParam(params, "TUpdateSummaryDataForLayer");
    const std::string filter = SummaryFillFilterParam(params);
    Ptr<TSummaryTableInfoDef> info = SummaryFillInfoOf(*layer);
    if (!info) {
      MessageDlg("Слой \"" + layer->GetAlias() + "\" не является сводной таблицей", TMsgDlgType::Information, mbOK);
      return;
    }
    Ptr<TInterfaceMap> sources = GetSourcesFromParams(params, info.get());
    Ptr<ILayer> calc;
    Make<TSummaryLayersHelper>()->UpdateSummaryData(*layer, calc, filter, sources, "");
    SummaryFillAnswer(params, "Вычислитель", calc);
  }
};

// Refills only the rows that carry the designation of the given source layer. The form to change
// must come in the list of sources, and without it this throws; saving it is left to the caller.
class TUpdateSummaryDataFromLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    Ptr<ILayer> layer = SummaryFillLayerParam(params, "TUpdateSummaryDataFromLayer");
    const std::string filter = SummaryFillFilterParam(params);
    const std::string summaryAlias = SummaryFormOfLayer(layer->GetAlias());
    if (summaryAlias.empty()) {
      MessageDlg("Cлой \"" + layer->GetAlias() + "\" не связан ни с одной сводной таблицей",
                 TMsgDlgType::Information, mbOK);
      return;
    }
    Ptr<TSummaryTableInfoDef> info = FindSummaryInfo(summaryAlias);
    Ptr<ILayer> summary = GetSingleSource(params, summaryAlias);
    if (!summary)
      throw Exception("TUpdateSummaryDataFromLayer.Perform: сводный слой \"" + summaryAlias +
                      "\" не передан в параметрах (\"Источники\")");
    Ptr<TInterfaceMap> sources = GetSourcesFromParams(params, info.get());
    Ptr<ILayer> calc;
    Make<TSummaryLayersHelper>()->UpdateSummaryData(*summary, calc, filter, sources, layer->GetAlias());
    SummaryFillAnswer(params, "Вычислитель", calc);
  }
};

// Computes the form's rows for show. It uses the calculation layer directly, without the delete,
// undo and link steps of a refill.
class TCalcSummaryDataFromLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    Ptr<ILayer> layer = SummaryFillLayerParam(params, "TCalcSummaryDataFromLayer");
    Ptr<TSummaryTableInfoDef> info = SummaryFillInfoOf(*layer);
    if (!info) {
      MessageDlg("Слой \"" + layer->GetAlias() + "\" не является сводной таблицей", TMsgDlgType::Information, mbOK);
      return;
    }
    Ptr<ILayer> calc = Make<TSummaryLayersHelper>()->CreateSummaryCalcLayer(info->GetLayerAlias());
    ComputeSummaryCalcLayer(*layer, *calc, TSummaryCalcCaller::Display, GetSourcesFromParams(params, info.get()));
    SummaryFillAnswer(params, "Вычислитель", calc);
    TStaticSet& data = *layer->GetData();
    data.CheckBrowseMode();
    // The rows arrive with the status unmodified, so they do not count as changes to save.
    data.PumpData(*calc->GetData(), usUnmodified);
  }
};

}  // namespace

void RegisterSummaryFillControllers() {
  RegisterController(kSummaryUpdateName, Make<TUpdateSummaryDataForLayer>());
  RegisterController(kSummaryUpdateFromLayerName, Make<TUpdateSummaryDataFromLayer>());
  RegisterController(kSummaryCalcDataName, Make<TCalcSummaryDataFromLayer>());
}

}  // namespace vt
