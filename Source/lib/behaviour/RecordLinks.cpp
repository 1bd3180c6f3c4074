// What a calculation remembers of the source records behind its rows: the
// record links written into the calculated layer's record-links layer when
// "$Solver.УстановитьСвязи" asks for them, and, in consist-analysis mode,
// the records sources of the solve context (the calculated record of every
// source record and whether it came from controlled data).

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "lib/behaviour/LayerSolver.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/layer/Layer.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerRecordLinks.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kRightID = "__RightID__";
constexpr const char* kRightLayer = "__RightLayer__";
constexpr const char* kRightVersion = "__RightVersion__";
constexpr const char* kLayerVersion = "LayerVersion";
constexpr const char* kOwnID = "__OwnID__";

// Adds an integer field to a dataset that has its fields.
void AddIntegerField(TStaticSet& ds, const char* name) {
  std::unique_ptr<TField> f = CreateFieldOfType(TFieldType::ftInteger);
  f->SetFieldName(name);
  ds.AddField(std::move(f));
}

// A text as a literal of the mapping expressions.
std::string Quoted(const std::string& s) { return "\"" + ReplaceAll(s, "\"", "\"\"") + "\""; }

// Puts a dataset's view and update-record types back on every path.
class TViewKeep {
 public:
  explicit TViewKeep(TStaticSet& ds) : ds_(ds), types_(ds.UpdateRecordTypes()) { ds_.PushView(); }
  ~TViewKeep() {
    try {
      if (ds_.UpdateRecordTypes() != types_) ds_.SetUpdateRecordTypes(types_);
      ds_.PopView();
    } catch (...) {
    }
  }

 private:
  TStaticSet& ds_;
  int types_;
};

}  // namespace

void TLayerSolver::InitSourceIDs(ILayer& layer, int linkType) {
  DoneSourceIDs();
  if (linkType < 0) return;
  TStaticSet* data = layer.GetData();
  if (!data) return;
  Ptr<TStaticSet> links = Make<TStaticSet>();
  links->AssignFields(*data);
  for (const std::string& f : links->FieldNames()) links->FieldByName(f)->SetRequired(false);
  for (const char* f : {kRightID, kRightLayer, kRightVersion}) AddIntegerField(*links, f);
  if (!links->FindField(kLayerVersion)) AddIntegerField(*links, kLayerVersion);
  links->Open();
  linksOn_ = true;
  linkType_ = linkType;
  linksData_ = links;
}

void TLayerSolver::DoneSourceIDs() {
  linksOn_ = false;
  linkType_ = 0;
  linksData_ = nullptr;
}

void TLayerSolver::AddIDs(ILayer& layer, ILayer& source, TStaticSet& work, const std::string& keyList,
                          const std::string& formattedKeys) {
  TStaticSet* sourceData = source.GetData();
  TStaticSet* links = linksData_.get();
  if (!links || !sourceData || sourceData->VisibleCount() == 0) return;
  const bool allRows = keyList == "*";
  const std::string s = std::to_string(source.GetLayerID());
  const std::string c = std::to_string(layer.GetLayerID());
  if (!allRows) {
    // New working rows take identifiers of their own, never one of another
    // layer's records: the one an earlier link of this layer gave the
    // smallest of their source rows (so a calculated record keeps its
    // identifier from one calculation to the next and its links are found
    // again), else a new one of the shared generator.
    TViewKeep keep(work);
    work.SetFilter("ID<=0 or ID is null");
    work.SetFiltered(true);
    if (work.VisibleCount() > 0) {
      Ptr<ILayer> held = HeldRecordLinksOf(layer);
      TStaticSet* heldData = held ? held->GetData() : nullptr;
      if (heldData && heldData->Active() && heldData->VisibleCount() > 0) {
        Ptr<TStaticSet> earlier = Make<TStaticSet>();
        earlier->AssignFields(*sourceData);
        for (const std::string& f : earlier->FieldNames()) earlier->FieldByName(f)->SetRequired(false);
        AddIntegerField(*earlier, kOwnID);
        earlier->Open();
        earlier->PumpData(*sourceData, usUnmodified);
        TViewKeep heldKeep(*heldData);
        heldData->SetFilter("LeftLayer=" + c + " and RightLayer=" + s + " and LinkType=" + std::to_string(linkType_));
        heldData->SetFiltered(true);
        earlier->GroupData(heldData, std::string("keys=ID; insert=false; default=false; ID=RightID; ") + kOwnID +
                                         "=min(LeftID);");
        work.GroupData(earlier.get(), formattedKeys + "; default=false; insert=false; ID=min(" + kOwnID + ");");
      }
      // The rest: one block of the generator for all of them.
      TField* id = work.FindField("ID");
      std::vector<TRecordBuffer> fresh;
      for (int i = 0; id && i < work.VisibleCount(); ++i) {
        const Variant v = id->GetBufValue(work.VisibleBuffer(i));
        if (v.IsClear() || v.AsInt64() <= 0) fresh.push_back(work.VisibleBuffer(i));
      }
      if (!fresh.empty()) {
        Ptr<ILayerCustomizerEx> customizer = Query<ILayerCustomizerEx>(layer.GetCustomizer());
        if (!id->Sector() || !customizer)
          throw Exception("TLayerSolver.AddIDs: нет генератора идентификаторов записей слоя " + layer.GetAlias());
        std::int64_t next = customizer->GetGenValue("G_Shared", static_cast<int>(fresh.size())) -
                            static_cast<std::int64_t>(fresh.size()) + 1;
        for (TRecordBuffer b : fresh) {
          work.BeginBufferChange(b);
          id->Sector()->SetBufInteger(b, next++);
        }
        work.Relation().Touch();
      }
    }
  }
  Ptr<ILayerDescription> sd = source.GetDescription();
  const std::string w = sd && sd->GetUseVersions() && sourceData->FindField(kLayerVersion) ? kLayerVersion : "NULL";
  if (!allRows) {
    std::string m = formattedKeys.size() > 1 ? formattedKeys.substr(1) : std::string();
    const std::size_t semi = m.find(';');
    m = semi == std::string::npos ? std::string() : m.substr(semi + 1);
    // A source row that went into no calculated row keeps no identifier
    // here, and so gets no link.
    links->GroupData(sourceData, keyList + ",LayerRef,__RightID__,__RightLayer__; " + m +
                                     "; default=true; ID=NULL; __RightID__=ID;__RightLayer__=" + s +
                                     "; __RightVersion__=" + w + "; LayerRef=" + c + ";");
    links->GroupData(&work, keyList + ",LayerRef,__RightLayer__; insert=false; default=false; ID=ID;__RightLayer__=" +
                                s + "; LayerRef=" + c + ";");
  } else {
    const std::string version = work.FindField(kLayerVersion) ? kLayerVersion : "NULL";
    links->GroupData(&work, "keys=ID,LayerRef,__RightLayer__,__RightID__; default=true; __RightID__=ID; ID=ID; "
                            "__RightLayer__=" +
                                std::to_string(sd ? sd->GetId() : source.GetLayerID()) +
                                "; __RightVersion__=" + version + ";");
  }
  // Links the source itself holds pending are carried over.
  if (Ptr<ILayer> held = HeldRecordLinksOf(source)) {
    if (TStaticSet* heldData = held->GetData(); heldData && heldData->Active()) {
      TViewKeep keep(*heldData);
      heldData->SetUpdateRecordTypes(rtModified | rtInserted);
      links->GroupData(heldData,
                       "keys=ID,LayerRef,__RightID__,__RightLayer__; default=false; ID=LeftID; LayerRef=LeftLayer; "
                       "__RightID__=RightID; __RightLayer__=RightLayer;LayerVersion=LeftVersion; "
                       "__RightVersion__=RightVersion;");
    }
  }
}

void TLayerSolver::DoSaveIDs(ILayer& layer) {
  TStaticSet* links = linksData_.get();
  if (!links || links->VisibleCount() == 0) return;
  // Links are made for the records of the result only; those carried over
  // from a source (of its own records) stay as they are.
  if (TStaticSet* result = layer.GetData()) {
    std::unordered_set<std::int64_t> ids;
    if (TField* id = result->FindField("ID"))
      for (int i = 0; i < result->VisibleCount(); ++i)
        if (const Variant v = id->GetBufValue(result->VisibleBuffer(i)); !v.IsClear()) ids.insert(v.AsInt64());
    TField* id = links->FindField("ID");
    TField* layerRef = links->FindField("LayerRef");
    if (id && layerRef) {
      const std::int64_t own = layer.GetLayerID();
      std::vector<TRecordBuffer> drop;
      for (int i = 0; i < links->VisibleCount(); ++i) {
        const TRecordBuffer b = links->VisibleBuffer(i);
        const Variant ref = layerRef->GetBufValue(b), v = id->GetBufValue(b);
        const bool ownLink = ref.IsClear() || ref.AsInt64() == own;
        if (ownLink && (v.IsClear() || !ids.count(v.AsInt64()))) drop.push_back(b);
      }
      for (TRecordBuffer b : drop)
        if (links->SetCurrentBuffer(b)) links->Delete();
    }
    if (links->VisibleCount() == 0) return;
  }
  auto* live = dynamic_cast<TLayer*>(&layer);
  Ptr<ILayer> linksLayer = live ? live->GetRecordLinks(true) : nullptr;
  if (!linksLayer || !linksLayer->GetData())
    throw Exception("TLayerSolver.DoSaveIDs: нет слоя связей записей слоя " + layer.GetAlias());
  TStaticSet& target = *linksLayer->GetData();
  target.CheckBrowseMode();
  // Links inserted by an earlier calculation and not saved yet: found again
  // they stay inserted, not found again they are dropped (they were never
  // stored, so there is nothing to delete).
  std::vector<TRecordBuffer> pending;
  for (int i = 0; i < target.VisibleCount(); ++i)
    if (target.UpdateStatusOf(target.VisibleBuffer(i)) == usInserted) pending.push_back(target.VisibleBuffer(i));
  const std::string t = std::to_string(linkType_);
  target.GroupData(links, "keys=LeftID,LinkType; insert=false; default=false; LeftID=ID; LinkType=" + t +
                              "; $updatestatus=3;");
  target.GroupData(links, "keys=LeftID,RightID,LinkType; insert=false; update=true; default=false; LeftID=ID; "
                          "RightID=__RightID__; LinkType=" +
                              t + "; $updatestatus=0; ");
  // New links take identifiers of the shared generator as records the
  // links layer makes itself.
  TCreateRecordHandler saved = target.OnCreateRecord();
  Ptr<ILayerCustomizerEx> customizer = Query<ILayerCustomizerEx>(linksLayer->GetCustomizer());
  TField* idField = target.FindField("ID");
  target.SetOnCreateRecord([&, saved](TStaticSet& ds, TStaticSet* src, TRecordBuffer buf) {
    if (saved) saved(ds, src, buf);
    if (idField && idField->Sector() && idField->GetBufValue(buf).IsClear() && customizer)
      idField->Sector()->SetBufInteger(buf, customizer->GetGenValue("G_Shared", 1));
  });
  struct TRestore {
    TStaticSet& ds;
    TCreateRecordHandler handler;
    ~TRestore() { ds.SetOnCreateRecord(handler); }
  } restore{target, saved};
  target.GroupData(links, "keys=LeftID,RightID,LinkType; insert=true; update=false; default=false; LeftID=ID; "
                          "RightID=__RightID__; LeftLayer=LayerRef; RightLayer=__RightLayer__; "
                          "LeftVersion=LayerVersion; RightVersion=__RightVersion__; LinkType=" +
                              t + "; $updatestatus=2; ");
  std::vector<TRecordBuffer> drop;
  for (TRecordBuffer b : pending) {
    const int status = target.UpdateStatusOf(b);
    if (status == usUnmodified) target.SetUpdateStatus(b, usInserted);
    if (status == usDeleted) drop.push_back(b);
  }
  if (!drop.empty()) {
    TViewKeep keep(target);
    for (TRecordBuffer b : drop) {
      target.SetUpdateStatus(b, usInserted);  // visible again, as the insert it was
      target.RefreshView();
      if (target.SetCurrentBuffer(b)) target.Delete();
    }
  }
}

void TLayerSolver::FillRecordsSourcesList(ILayerSolveContext& context, ILayer& source, TStaticSet& work,
                                          const std::string& sourceAlias, const std::string& keys) {
  TStaticSet* sourceData = source.GetData();
  TStaticSet* records = context.GetRecordsSources();
  if (!sourceData || !records) return;
  Ptr<TStaticSet> temp = Make<TStaticSet>();
  temp->AssignFields(*sourceData);
  for (const std::string& f : temp->FieldNames()) temp->FieldByName(f)->SetRequired(false);
  AddIntegerField(*temp, "_CalcRecordID");
  temp->SetCachedUpdates(true);
  temp->Open();
  temp->PumpData(*sourceData, usUnmodified);
  bool below = false;
  if (TField* id = work.FindField("ID"); id && work.RecordCount() > 0 && !id->IsNull()) below = id->AsInteger() < 0;
  temp->GroupData(&work, "insert=false;default=false;keys=" + FormatKeys(keys, true) + ";_CalcRecordID=" +
                             (below ? "min(ID)" : "max(ID)"));
  const std::string flag = temp->FindField("_ControlRecordFlag") ? "_ControlRecordFlag" : "0";
  temp->SetFilter("_CalcRecordID is not null");
  temp->SetFiltered(true);
  records->GroupData(temp.get(), "keys=Source,SourceRecordID,CalcRecordID;Source=" + Quoted(sourceAlias) +
                                     ";SourceRecordID=ID;CalcRecordID=_CalcRecordID;ControlRecordFlag=max(" + flag +
                                     ")");
  records->CheckDataOrder();
  if (!context.IsControlSource(&source)) return;
  Ptr<ILayerSolveContext> own = source.GetSolveContext();
  TStaticSet* inner = own ? own->GetRecordsSources() : nullptr;
  if (!inner || inner == records) return;
  records->GroupData(inner, "insert=false;default=false;keys=Source,SourceRecordID;Source=" + Quoted(sourceAlias) +
                                ";SourceRecordID=CalcRecordID;ControlRecordFlag=max(ControlRecordFlag)");
}

}  // namespace vt
