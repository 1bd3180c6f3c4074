// The refresh of the document editor's current level under a request, and
// the upgrade of change records written before they carried the handbook's
// version and the owner context.

#include <string>
#include <vector>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/LayersManager.h"
#include "lib/referencedata/LoadRequest.h"
#include "lib/referencedata/NciRequestData.h"
#include "lib/referencedata/NormativeReferenceInfo.h"
#include "lib/referencedata/RecordStatus.h"
#include "lib/referencedata/RequestEditor.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ObjectsBind.h"

namespace vt {

namespace {

constexpr const char* kRefreshLevelPath = "Элемент[НСИ.Заявки.РедакторДокументов.СвязьУровняСоСлоем]";

// A cleared variant and one holding no interface both give null, so the upgrade treats such a
// parameter as if no layer had been passed.
Ptr<ILayer> layerOfRm(const Variant& v) {
  if (v.IsClear() || !v.IsInterface()) return nullptr;
  return Query<ILayer>(v.AsInterface());
}
// A cleared value reads as empty text here, and replaceRm relies on that to treat the two as
// equal.
std::string textOfRm(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }
int intOfRm(const Variant& v) { return v.IsClear() ? 0 : static_cast<int>(v.AsInt64()); }

// The bind at a path of a bind: nil when the path leads nowhere; anything
// else than a bind there is a broken editor.
Ptr<IObjectsBind> bindAtRm(const Ptr<IObjectsBind>& from, const std::string& path) {
  Variant v;
  // A lookup that throws counts as a path that leads nowhere, just like a cleared result. Callers
  // get null and either stop descending or fall back to the bind they already hold.
  try {
    v = FindValueInObjects(Variant(Ptr<IInterface>(from)), path);
  } catch (const std::exception&) {
    return nullptr;
  }
  if (v.IsClear()) return nullptr;
  Ptr<IObjectsBind> bind = v.IsInterface() ? Query<IObjectsBind>(v.AsInterface()) : nullptr;
  if (!bind) throw EBaseException("TNCIRefreshCurrentDetail", "Perform", kNciNoBindMessage);
  return bind;
}

// Replaces a field's value when it differs; true when it did.
bool replaceRm(TStaticSet& d, const char* name, const Variant& value) {
  TField* f = d.FindField(name);
  if (!f) return false;
  // Null and an empty text are the same absent value.
  if (textOfRm(f->Value()) == textOfRm(value)) return false;
  // Editing starts only at the first real difference and is left open, so several fields can share
  // one edit. The caller has to post, and does so by testing for dsEdit.
  if (d.State() != TDataSetState::dsEdit) d.Edit();
  // System columns (the version) are read-only to users, not to the upgrade.
  const bool readOnly = f->ReadOnly();
  f->SetReadOnly(false);
  f->SetValue(value);
  f->SetReadOnly(readOnly);
  return true;
}

// Which of the two values the upgrade writes. The same flags go unchanged through all detail
// levels.
struct TUpgradeFlags {
  bool version = false;
  bool context = true;
};

// Walks one editor level and copies values into the matching change records, then calls itself for
// the details of each record. All levels write to the same changes set, and each lookup moves its
// cursor, so no position in it can be relied on across the recursive call. A null owner marks the
// top level.
void fillNecessaryFields(ILayer* editor, ILayer* owner, ILayer* changes, const std::string& ownerKey,
                         const TUpgradeFlags& flags) {
  // Only the top level may need the request loaded, and only when its context does not yet hold
  // the history variable. Nested calls have an owner and skip this.
  if (!owner) {
    Ptr<IVariables> c = editor->GetContextParams();
    if (!c || !c->Has(kNciHistoryVar)) {
      Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(editor))}});
      CreateController(kNciLoadRequestController)->Perform(bag.get());
    }
  }
  TStaticSet* ed = editor->GetData();
  TStaticSet* cd = changes->GetData();
  if (!ed || !ed->Active() || !cd || !cd->Active()) return;
  TField* status = ed->FindField(kNciUpdateStatusField);
  const std::vector<std::string> details = RequestDetailFieldNames(editor);
  const std::string contextFields = NCIGetLayerContextFields(editor);
  for (ed->First(); !ed->Eof(); ed->Next()) {
    // Unchanged records and those whose stored record was not found stay out.
    const int s = status ? intOfRm(status->Value()) : 0;
    if (s == 0 || s == 6) continue;
    // A successful search leaves the changes set on the matching record, which the replacements
    // and the post below then work on. When nothing matches, the details are still visited.
    if (NCILocateHistoryForRecord(*cd, editor)) {
      bool replaced = false;
      if (flags.version && ed->FindField(kNciLayerVersionField))
        replaced |= replaceRm(*cd, kNciLayerVersionField, ed->FieldByName(kNciLayerVersionField)->Value());
      if (flags.context && ed->FindField(kNciRecordContextField)) {
        // A record added by the request has no stored context: it is the
        // one its context fields give.
        std::string context = textOfRm(ed->FieldByName(kNciRecordContextField)->Value());
        if (context.empty()) context = NCIGetRecordContext(contextFields, *ed);
        replaced |= replaceRm(*cd, kNciCaptionContextField, Variant(context));
      }
      // The set is in edit only if a replacement took place, so an already correct record is not
      // posted.
      if (cd->State() == TDataSetState::dsEdit) cd->Post();
      if (replaced) {
        // Both values are read back from the change record, so its rows receive what it now holds
        // even if just one of the two was replaced. Rows of a record that needed no replacement
        // are left alone.
        TField* version = cd->FindField(kNciLayerVersionField);
        TField* context = cd->FindField(kNciCaptionContextField);
        if (Ptr<ILayer> rows = changes->GetDetail(kNciFieldRowsDetail); rows && rows->GetData() && rows->GetData()->Active()) {
          TStaticSet& rd = *rows->GetData();
          for (rd.First(); !rd.Eof(); rd.Next()) {
            if (version) replaceRm(rd, kNciLayerVersionField, version->Value());
            if (context && !NciRequestContextFieldAdded()) replaceRm(rd, kNciCaptionContextField, context->Value());
            if (rd.State() == TDataSetState::dsEdit) rd.Post();
          }
        }
      }
    }
    const std::string key = textOfRm(ed->FieldByName(kNciRecordKeyField)->Value());
    const std::string detailKey = ownerKey.empty() ? key : ownerKey + ";" + key;
    for (const std::string& name : details) {
      Ptr<ILayer> detail = editor->GetDetail(name);
      TStaticSet* dd = detail ? detail->GetData() : nullptr;
      if (dd && dd->Active() && !dd->IsEmpty()) fillNecessaryFields(detail.get(), editor, changes, detailKey, flags);
    }
  }
}

// The default covers a missing bag, a missing name and a cleared value; an explicit false still
// overrides a default of true.
bool flagOfRm(IParamValues* params, const char* name, bool absent) {
  if (!params || !params->CheckValue(name)) return absent;
  const Variant v = params->Get_Value(name);
  return v.IsClear() ? absent : v.AsBool();
}

}  // namespace

// Finds the deepest connected level below the given bind, disconnects it, reopens its layer and
// connects it again. A cleared link is a quiet no-op, while a link that is not a bind raises an
// exception.
void TNCIRefreshCurrentDetail::Perform(IParamValues* params) {
  CheckRequiredParams("TNCIRefreshCurrentDetail", params, {"Связь"});
  const Variant link = params->Get_Value("Связь");
  if (link.IsClear()) return;
  Ptr<IObjectsBind> top = link.IsInterface() ? Query<IObjectsBind>(link.AsInterface()) : nullptr;
  if (!top) throw EBaseException("TNCIRefreshCurrentDetail", "Perform", kNciNoBindMessage);
  Ptr<IObjectsBind> level = bindAtRm(top, kRefreshLevelPath);
  Ptr<IObjectsBind> bind = level ? level : top;
  // Follows cached detail binds downwards: from A through B to C, it stops at C if C is
  // disconnected, has no further bind or points to itself. The limit of 64 steps ends the walk if
  // binds form a longer cycle.
  for (int guard = 0; guard < 64 && bind->Connected(); ++guard) {
    Ptr<IObjectsBind> next = bindAtRm(bind, "Кэш[СвязьДетали]");
    if (!next || next.get() == bind.get()) break;
    bind = next;
  }
  // If the walk never got below the level bind, the refresh applies to the bind that was passed
  // in.
  if (level && bind.get() == level.get()) bind = top;
  if (bind->Connected()) bind->Disconnect();
  Ptr<ILayer> layer = Query<ILayer>(bind->Get_Obj("Модель"));
  if (!layer) throw EBaseException("TNCIRefreshCurrentDetail", "Perform", kNciNoLayerMessage);
  Ptr<IVariables> given;
  // Passed parameters belong to the top bind only. A deeper level is reopened with a copy of its
  // own layer's context parameters, or with an empty set if it has none.
  if (bind.get() == top.get() && params->CheckValue("Параметры")) {
    const Variant v = params->Get_Value("Параметры");
    if (v.IsInterface()) given = Query<IVariables>(v.AsInterface());
  }
  if (!given) {
    given = CoVariables::Create();
    if (Ptr<IVariables> own = layer->GetContextParams()) given->Assign(own.get());
  }
  layer->Open(given, true);
  bind->Connect();
  if (layer->GetAlias() != kNciHeaderLayer) {
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer))}});
    TUpdateFilterRecords().Perform(bag.get());
  }
}

// Goes through the request headers and upgrades the change records of each one. Without a layer in
// the parameters it opens the header layer itself with an empty context.
void TNCIUpdate20140909::Perform(IParamValues* params) {
  Ptr<ILayer> headers = params && params->CheckValue("Слой") ? layerOfRm(params->Get_Value("Слой")) : nullptr;
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) manager = GetLayersManager();
  if (!headers) {
    manager->CreateLayer(Variant(std::string(kNciHeaderLayer)), headers);
    headers->Open(CoVariables::Create(), true);
  }
  TUpgradeFlags flags;
  flags.version = flagOfRm(params, "Версия", false);
  flags.context = flagOfRm(params, "КонтекстЗаголовка", true);
  TStaticSet* hd = headers->GetData();
  if (!hd || !hd->Active()) return;
  for (hd->First(); !hd->Eof(); hd->Next()) {
    // Each request is opened in a layer of its own, selected by the ID of the current header, so
    // the outer loop keeps its position in the header list.
    Ptr<ILayer> header;
    manager->CreateLayer(Variant(std::string(kNciHeaderLayer)), header);
    header->SetEditMode(1);
    Ptr<IVariables> context = CoVariables::Create();
    context->SetValue("$Layer.ID", hd->FieldByName("ID")->Value());
    header->Open(context, true);
    // The controller is connected before the editor and changes details are requested below.
    header->ConnectController(kPassParamsEvent, Make<TSendLayerVersionToDetailLayer>());
    TStaticSet* one = header->GetData();
    if (!one || !one->Active() || one->IsEmpty()) continue;
    Ptr<ILayer> editor = header->GetDetail(kNciEditorDetail);
    Ptr<ILayer> changes = header->GetDetail(kNciChangesDetail);
    TStaticSet* cd = changes ? changes->GetData() : nullptr;
    // A request with no change records has nothing to upgrade, so its editor is not walked.
    if (!editor || !cd || !cd->Active() || cd->IsEmpty()) continue;
    fillNecessaryFields(editor.get(), nullptr, changes.get(), std::string(), flags);
    // Changes are committed request by request, and only where some are pending.
    if (changes->GetUpdatesPending()) changes->Commit(true);
  }
}

Ptr<IObject> NewNCIRefreshCurrentDetail() { return Make<TNCIRefreshCurrentDetail>(); }
Ptr<IObject> NewNCIUpdate20140909() { return Make<TNCIUpdate20140909>(); }

}  // namespace vt
