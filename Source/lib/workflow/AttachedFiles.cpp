/*
 * Controllers for files attached to documents: they fill a layer's "has files" flag, open the
 * viewer with the user's rights, prepare the layer of attach permissions and copy attachments to
 * another document. Each takes its input from a parameter bag, and some answer in the same bag.
 * The viewer controller first runs the possibility check and then, unless the document is
 * view-only, the rights check, which asks either the jumps of a state scheme or the layer itself.
 * Copying spans two databases, one for files and links and one for signatures, each with its own
 * transaction.
 */
#include "lib/workflow/AttachedFiles.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/StateItf.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/workflow/AttachedFilesViewer.h"
#include "lib/workflow/NotadexSupport.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ProjectItem.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

namespace vt::attach {

namespace {

constexpr const char* kNoRightsManager = "Не зарегестирован классRightSystemInfoManager";
constexpr const char* kNoUsersManager = kNoUserAndGroupsManagerMessage;
// Also compared with incoming error texts in TCopyAttachFile, so that the prefix is not put on
// twice.
constexpr const char* kConnectErrorPrefix = "Ошибка подключения к БД ЭЦП :";

Ptr<IParamValues> NewBag() { return Ptr<IParamValues>(Make<TParamValues>()); }

// Stops the controller with an error naming the bag entry when the layer is absent or has no data
// set, so callers may dereference GetData() at once.
Ptr<ILayer> LayerOf(IController* sender, IParamValues* params, const char* entry) {
  Ptr<ILayer> layer = params->AsItf<ILayer>(entry);
  if (!layer || !layer->GetData())
    throw EBaseException(sender, "Perform", std::string("в параметре \"") + entry + "\" нет слоя");
  return layer;
}

// Never returns nil: a missing layers manager and a manager without a query manager end in the
// same error.
Ptr<TQueryManager> MainQueryManager(IController* sender) {
  Ptr<TLayersManager> manager = FindLayersManager();
  Ptr<TQueryManager> qm = manager ? manager->GetQueryManager() : nullptr;
  if (!qm) throw EBaseException(sender, "Perform", "Нет менеджера запросов");
  return qm;
}

// The host project: the layers manager's, else the process's.
Ptr<IProject> CurrentProject() {
  if (Ptr<TLayersManager> m = FindLayersManager())
    if (Ptr<IProject> p = m->Project()) return p;
  return GetProjectItf();
}

// The rows of a select over the query manager; the "~Name" marks of the
// statement take their values from values (bound, never spliced).
Ptr<TStaticSet> Select(TImplQueryManager& qm, const std::string& sql,
                       const std::vector<std::pair<std::string, Variant>>& values = {}) {
  Ptr<TStaticSet> rows = Make<TStaticSet>();
  // The cast names the IDataLoader base first, which settles through which base the IInterface
  // pointer is taken.
  rows->SetQueryManager(Ptr<IInterface>(static_cast<IInterface*>(static_cast<IDataLoader*>(&qm))));
  rows->SetSQL(sql);
  // Values are set after the statement that holds their marks and before Open, which runs it.
  for (const auto& [name, value] : values) rows->GetSQLParams()->Set_Value(name, value);
  rows->Open();
  rows->First();
  return rows;
}

// Runs a statement whose "?" marks take the integers in order.
void ExecWithInts(TImplQueryManager& qm, const std::string& sql, const std::vector<std::int64_t>& values) {
  // Parameters live in the shared query manager, so they are cleared before use and again on both
  // ways out; otherwise a later statement could pick up these values. Two values, for example, are
  // passed as P0 and P1, in the order of the question marks.
  qm.ResetParams();
  for (std::size_t i = 0; i < values.size(); ++i)
    qm.CheckParamData("P" + std::to_string(i), TDbFieldType::Integer, 0, Variant(static_cast<long long>(values[i])));
  try {
    qm.ProcessQuery(false, sql);
  } catch (...) {
    qm.ResetParams();
    throw;
  }
  qm.ResetParams();
}

// The value object's text read as a Boolean; fallback for anything else.
bool TextToBool(const std::string& text, bool fallback) {
  // Spaces around the text and letter case do not matter. Both 1 and -1 count as true; an empty
  // text or a number such as 2 gives the fallback.
  const std::string t = Trim(text);
  if (SameText(t, "true") || t == "1" || t == "-1") return true;
  if (SameText(t, "false") || t == "0") return false;
  return fallback;
}

// The flag written into a record's buffer as the record is, without making
// it a changed record: the flag is not stored, and a record marked changed
// only by it would be saved again (and refused where it is locked).
void WriteFlag(TField& field, TRecordBuffer buffer, int value) {
  // Writes to the given buffer directly, so the cursor need not stand on that record. A field
  // without a sector or a missing buffer is skipped.
  if (field.Sector() && buffer != NoBuffer) field.Sector()->SetBufVariant(buffer, Variant(value));
}

}  // namespace

// ---------------------------------------------------------------------------
// The flag.

void TSetAttachedFilesValueForLayer::Perform(IParamValues* params) {
  CheckRequiredParams("TSetAttachedFilesValueForLayer", params, {"Слой"});
  Ptr<ILayer> layer = LayerOf(this, params, "Слой");
  TStaticSet& data = *layer->GetData();
  TField* flag = data.FindField(kAttachedFilesField);
  TField* id = data.FindField("ID");
  // A layer without the flag or the ID column is left as it is, without an error, and no query is
  // run.
  if (!flag || !id) return;
  Ptr<TQueryManager> qm = MainQueryManager(this);
  // Every document that has files, one row per attachment.
  Ptr<TStaticSet> rows = Select(*qm, std::string("select lr.PARENTID, 1 CNST from LinkRecords lr where lr.linktyperef in (") +
                                         kLinkTypesSubselect + ")");
  // One query serves the whole layer instead of one per record. The set folds repeated parents:
  // three attachments of document 17 leave a single entry, 17.
  std::unordered_set<std::int64_t> withFiles;
  if (TField* parent = rows->FindField("PARENTID"))
    for (rows->First(); !rows->Eof(); rows->Next())
      if (!parent->IsNull()) withFiles.insert(parent->AsVariant().AsInt64());
  TRelation& relation = data.Relation();
  // Goes through the relation's buffers rather than First and Next, so the current record of the
  // layer stays put. A record whose ID is null gets 0.
  for (int i = 0; i < relation.RecordCount(); ++i) {
    const TRecordBuffer buffer = relation.Buffer(i);
    const bool has = !id->Sector()->BufIsNull(buffer) && withFiles.count(id->Sector()->GetBufInt64(buffer)) > 0;
    WriteFlag(*flag, buffer, has ? 1 : 0);
  }
  // A record being edited reads its own copy.
  if (const TRecordBuffer active = data.ActiveBuffer(); active != NoBuffer && !id->Sector()->BufIsNull(active))
    WriteFlag(*flag, active, withFiles.count(id->Sector()->GetBufInt64(active)) ? 1 : 0);
}

void TSetAttachedFilesValueForRecord::Perform(IParamValues* params) {
  CheckRequiredParams("TSetAttachedFilesValueForRecord", params, {"Слой"});
  Ptr<ILayer> layer = LayerOf(this, params, "Слой");
  TStaticSet& data = *layer->GetData();
  TField* flag = data.FindField(kAttachedFilesField);
  TField* id = data.FindField("ID");
  // A null flag also ends the call: only a record whose flag already has a value is refreshed.
  if (!flag || !id || data.IsEmpty() || flag->IsNull() || id->IsNull()) return;
  Ptr<TQueryManager> qm = MainQueryManager(this);
  Ptr<TStaticSet> rows =
      Select(*qm,
             std::string("select lr.ID from LinkRecords lr where lr.linktyperef in (") + kLinkTypesSubselect +
                 ") and lr.parentid = ~ParentID",
             {{"ParentID", Variant(static_cast<long long>(id->AsVariant().AsInt64()))}});
  // Any number of links gives 1 and none gives 0; the rows themselves are not used.
  WriteStoredQuietly(*flag, Variant(rows->RecordCount() < 1 ? 0 : 1));
}

// ---------------------------------------------------------------------------
// The viewer.

void TCheckPossibilityFileAttachForDocument::Perform(IParamValues* params) {
  CheckRequiredParams("TCheckPossibilityFileAttachForDocument", params, {"Документ"});
  Ptr<ILayer> layer = LayerOf(this, params, "Документ");
  // The three answers are reset first, so a bag used before cannot show an old error or an old
  // view-only mark. Refusals are reported through these entries, and the caller decides whether to
  // raise.
  params->Set_Value("ЕстьОшибка", Variant(0));
  params->Set_Value("ТолькоПросмотрФайлов", Variant(0));
  params->Set_Value("ТекстОшибки", Variant(std::string()));
  TStaticSet& data = *layer->GetData();
  // Tested before the state and the dates, which are read from the current record and mean nothing
  // without one.
  if (!(data.RecordCount() > 0)) {
    params->Set_Value("ТекстОшибки", Variant(std::string("Не выбран документ")));
    params->Set_Value("ЕстьОшибка", Variant(1));
    return;
  }
  // A record not yet saved: in insert, or posted into the cache and not
  // written (files linked to it would hang on an ID the database may never
  // hold).
  if (data.State() == TDataSetState::dsInsert ||
      (data.CachedUpdates() && data.UpdateStatus() == usInserted)) {
    params->Set_Value("ТекстОшибки", Variant(std::string("Сначала нужно сохранить документ")));
    params->Set_Value("ЕстьОшибка", Variant(1));
    return;
  }
  // Either date is enough: an accepted or a rejected document still shows its files, but they may
  // not be changed. This is not an error, so "ЕстьОшибка" stays 0.
  if (!data.FieldByName("AcceptDate")->IsNull() || !data.FieldByName("RejectDate")->IsNull())
    params->Set_Value("ТолькоПросмотрФайлов", Variant(1));
}

void TShowLinkFiles::Perform(IParamValues* params) {
  CheckRequiredParams("TShowLinkFiles", params, {"Документ"});
  Ptr<ILayer> layer = LayerOf(this, params, "Документ");
  bool sign = false;
  // The wish to sign may come as a plain value or as an object, whose text is read then. A missing
  // or clear entry, an object without IObject and an unknown text all mean no signing.
  if (params->CheckValue("Подписать")) {
    const Variant v = params->Get_Value("Подписать");
    if (!v.IsClear()) {
      if (v.IsInterface()) {
        if (Ptr<IObject> o = v.AsItf<IObject>()) sign = TextToBool(o->ToString(), false);
      } else {
        sign = TextToBool(v.AsString(), false);
      }
    }
  }
  // The check writes its answers into a bag of its own, so the caller's parameters do not gain its
  // entries.
  Ptr<IParamValues> check = NewBag();
  check->Set_Value("Документ", Variant(Ptr<IInterface>(layer)));
  Make<TCheckPossibilityFileAttachForDocument>()->Perform(check.get());
  // Here the reported refusal becomes an exception, before any viewer is created.
  if (check->Get_Value("ЕстьОшибка").AsInt64() != 0)
    throw Exception("TShowLinkFiles.Perform: " + check->Get_Value("ТекстОшибки").AsString());
  TStaticSet& data = *layer->GetData();
  const std::int64_t id = data.FieldByName("ID")->AsVariant().AsInt64();
  const Variant facialAcc = data.FieldByName("FacialAccCls")->AsVariant();

  Ptr<IInterface> object = ClassRegistry().CreateObject(kViewerProgId);
  Ptr<IAttachedFilesViewer> viewer = Query<IAttachedFilesViewer>(object);
  Ptr<IProjectItem> item = Query<IProjectItem>(object);
  // Both interfaces are needed: one takes the project, the other shows the files.
  if (!viewer || !item)
    throw EBaseException(this, "Perform", "просмотрщик прикреплённых файлов не поддерживает свой интерфейс");
  // The project first; a refusal raises.
  item->Set_Project(Ptr<IInterface>(CurrentProject()));

  Ptr<IParamValues> rights = NewBag();
  rights->Set_Value("Слой", Variant(Ptr<IInterface>(layer)));
  // The scheme is handed on only when the caller gave one, because its presence decides in
  // TCheckRigthFileAttach whether jumps or the layer are asked.
  if (params->CheckValue("СхемаСостояний")) rights->Set_Value("СхемаСостояний", params->Get_Value("СхемаСостояний"));
  if (check->Get_Value("ТолькоПросмотрФайлов").AsInt64() != 0) {
    // For an accepted or rejected document the rights are not asked at all. The last argument is
    // false too, so a request to sign is dropped here.
    viewer->Show(kDocumentClass, id, facialAcc, false, false, false, false);
    return;
  }
  Make<TCheckRigthFileAttach>()->Perform(rights.get());
  // The viewer gets the three rights as plain flags taken at this moment; sign is passed as the
  // caller wished it, independent of them.
  viewer->Show(kDocumentClass, id, facialAcc, rights->Get_Value(kMayAttach).AsBool(),
               rights->Get_Value(kMayDetach).AsBool(), rights->Get_Value(kMayReject).AsBool(), sign);
}

// ---------------------------------------------------------------------------
// Attach rights.

namespace {

struct TRightsServices {
  Ptr<IRightSystemInfoManager> rights;
  std::string login;
};

// Both managers are looked up for each check, and a missing one raises: without it no answer could
// be told from a refusal.
TRightsServices RightsServices(IController* sender) {
  TRightsServices s;
  s.rights = ObjectFactory().GetObjectAs<IRightSystemInfoManager>(kRightSystemInfoManagerName);
  if (!s.rights) throw EBaseException(sender, "Perform", kNoRightsManager);
  Ptr<IUserAndGroupsManager> users = ObjectFactory().GetObjectAs<IUserAndGroupsManager>(kUserAndGroupsManagerName);
  if (!users) throw EBaseException(sender, "Perform", kNoUsersManager);
  s.login = users->GetCurrentUserLogin();
  return s;
}

// Asks the three rights separately, so none implies another, and overwrites all three entries of
// out. For a jump, out is the very bag passed as object, so the later questions find the earlier
// answers in it.
void AskThree(IRightSystemInfoManager& rights, const std::string& type, const Variant& object,
              const std::string& login, IParamValues* out) {
  out->Set_Value(kMayAttach, Variant(rights.CheckRights(type, object, login, kAttachRight)));
  out->Set_Value(kMayDetach, Variant(rights.CheckRights(type, object, login, kDetachRight)));
  out->Set_Value(kMayReject, Variant(rights.CheckRights(type, object, login, kRejectRight)));
}

}  // namespace

void TCheckRigthFileAttach::Perform(IParamValues* params) {
  CheckRequiredParams("TCheckRigthFileAttach", params, {"Слой"});
  // Everything starts as refused; a right has to be granted by one of the two ways below.
  bool attach = false, detach = false, reject = false;
  // An entry that is present but clear counts as no scheme and leads to the layer's own rights. An
  // entry that holds something else than a scheme is an error.
  if (params->CheckValue("СхемаСостояний") && !params->Get_Value("СхемаСостояний").IsClear()) {
    Ptr<IStateWorkflow> scheme = params->AsItf<IStateWorkflow>("СхемаСостояний");
    if (!scheme) throw EBaseException(this, "Perform", "в параметре \"СхемаСостояний\" нет схемы состояний");
    Ptr<ILayer> layer = LayerOf(this, params, "Слой");
    TField* stateField = layer->GetData()->FieldByName("DocStateRef");
    // A document without a state is looked up under code -1. If the scheme knows no state for the
    // code, the loop below does not run and all three rights stay refused.
    const int code = stateField->IsNull() ? -1 : static_cast<int>(stateField->AsVariant().AsInt64());
    Ptr<IState> current = scheme->GetStateByCode(code);
    // One bag serves all jumps: alias and scheme stay, only "Переход" is replaced before each
    // call. Old answers cannot leak from jump to jump, since each call overwrites all three.
    Ptr<IParamValues> jumpBag = NewBag();
    Ptr<ILayerDescription> description = layer->GetDescription();
    jumpBag->Set_Value("АлиасСлоя", Variant(description ? description->GetAlias() : layer->GetAlias()));
    jumpBag->Set_Value("СхемаСостояний", Variant(Ptr<IInterface>(scheme)));
    Ptr<IList> jumps = scheme->GetJumps();
    Ptr<IController> forJump(Make<TCheckRigthFileAttachForJump>());
    for (int i = 0; current && jumps && i < jumps->Count(); ++i) {
      Ptr<IJump> jump = jumps->Get(i).AsItf<IJump>();
      if (!jump) continue;
      Ptr<IState> start = jump->GetStartState();
      // Only available jumps leaving the current state count. States are compared by object
      // identity, so this relies on the scheme giving the same object from GetStateByCode and
      // GetStartState.
      if (!start || start.get() != current.get() || !jump->IsAvailable()) continue;
      jumpBag->Set_Value("Переход", Variant(Ptr<IInterface>(jump)));
      forJump->Perform(jumpBag.get());
      // Once granted by one jump a right stays granted.
      attach = attach || jumpBag->Get_Value(kMayAttach).AsBool();
      detach = detach || jumpBag->Get_Value(kMayDetach).AsBool();
      // The result is the union over the jumps: if one grants only attaching and another only
      // detaching, the user gets both, and rejecting stays refused.
      reject = reject || jumpBag->Get_Value(kMayReject).AsBool();
    }
  } else {
    // Without a scheme the layer itself is the object asked about. The separate bag holds just the
    // layer, and the answers are carried over below.
    Ptr<IParamValues> layerBag = NewBag();
    layerBag->Set_Value("Слой", params->Get_Value("Слой"));
    Make<TCheckRigthFileAttachForLayer>()->Perform(layerBag.get());
    attach = layerBag->Get_Value(kMayAttach).AsBool();
    detach = layerBag->Get_Value(kMayDetach).AsBool();
    reject = layerBag->Get_Value(kMayReject).AsBool();
  }
  // Written once at the end, so a check that raises halfway leaves no partial rights in the
  // caller's bag.
  params->Set_Value(kMayAttach, Variant(attach));
  params->Set_Value(kMayDetach, Variant(detach));
  params->Set_Value(kMayReject, Variant(reject));
}

void TCheckRigthFileAttachForJump::Perform(IParamValues* params) {
  CheckRequiredParams("TCheckRigthFileAttachForJump", params, {"СхемаСостояний", "Переход", "АлиасСлоя"});
  TRightsServices s = RightsServices(this);
  // The whole parameter bag is the object of the check, so the rights manager can read the scheme,
  // the jump and the layer alias together.
  const Variant bag(Ptr<IInterface>(static_cast<IInterface*>(params)));
  // The kind tied to a layer is preferred when the rights manager supports it for this bag;
  // otherwise the general kind for jumps is asked.
  const std::string type = s.rights->Supports("ПереходПоСлою", bag) ? "ПереходПоСлою" : "Переход";
  AskThree(*s.rights, type, bag, s.login, params);
}

void TCheckRigthFileAttachForLayer::Perform(IParamValues* params) {
  CheckRequiredParams("TCheckRigthFileAttachForLayer", params, {"Слой"});
  TRightsServices s = RightsServices(this);
  // The layer is handed on as the variant it came in, without unpacking; the answers go back into
  // the same bag.
  AskThree(*s.rights, "Слой", params->Get_Value("Слой"), s.login, params);
}

// ---------------------------------------------------------------------------
// The settings layer of attach permissions.

void TShowRigthForDocuments::Perform(IParamValues* params) {
  CheckRequiredParams("TShowRigthForDocuments", params, {"Слой"});
  Ptr<ILayer> layer = LayerOf(this, params, "Слой");
  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  if (!fields) throw EBaseException(this, "Perform", "у слоя нет описания полей");
  // The fields are hidden rather than removed, so they stay in the description for code that reads
  // them.
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const std::string name = fields->GetFieldName();
    if (SameText(name, "ВыводитьВОтчет") || SameText(name, "Значение") || SameText(name, "Ключ"))
      fields->SetHidden(true);
  }
  // Wraps each new field in Append and Post. When a setter or Post raises, Cancel drops the
  // half-filled entry before the error goes on, so the description is not left in the middle of an
  // append; fields posted earlier remain.
  auto appendField = [&](const std::function<void()>& set) {
    fields->Append();
    try {
      set();
      fields->Post();
    } catch (...) {
      fields->Cancel();
      throw;
    }
  };
  appendField([&] {
    fields->SetFieldName("СправочникСлоев");
    fields->SetDisplayLabel("СправочникСлоев");
    fields->SetHidden(true);
    fields->SetFieldPosition(0);
    fields->SetFieldType(13);
    fields->SetFieldRole(5);
    fields->SetClsName("Платформа.Слои.ОписанияСлоев");
    // This ID is what the "Документ" field refers to in SetLinkedField, so the two values must
    // change together. The referenced field is appended first.
    fields->SetID(-200);
    fields->SetAggregateType(1);
  });
  appendField([&] {
    fields->SetFieldName("Документ");
    fields->SetDisplayLabel("Документ");
    fields->SetHidden(false);
    fields->SetReadOnly(false);
    fields->SetFieldPosition(0);
    fields->SetFieldType(3);
    fields->SetFieldRole(4);
    fields->SetDBName("STRFIELD09");
    fields->SetWidth(450);
    fields->SetID(-100);
    fields->SetLinkedField(-200);
    // Names the attribute of the linked layer directory used for the link; the field's own value
    // is kept in the column given by SetDBName.
    fields->SetLinkedName("АлиасСлоя");
  });
  appendField([&] {
    fields->SetFieldName("Разрешить");
    fields->SetDisplayLabel("Разрешить прикрепление?");
    fields->SetHidden(false);
    fields->SetReadOnly(false);
    fields->SetFieldPosition(0);
    fields->SetFieldType(7);
    fields->SetFieldRole(2);
    fields->SetDBName("INTFIELD15");
    // A new row starts with 0, so attaching has to be allowed explicitly.
    fields->SetDefaultValue("0");
    fields->SetWidth(100);
    fields->SetID(-300);
  });
  // Called last, when the hidden and the new fields are all in the description; the layer keeps
  // its present options.
  layer->Customize(layer->GetLayerOptions());
}

// ---------------------------------------------------------------------------
// Copy to another document.

void TCopyAttachFile::Perform(IParamValues* params) {
  CheckRequiredParams("TCopyAttachFile", params, {"ИДДокументаИсточника", "ИДДокументаПриемника"});
  const std::int64_t source = params->Get_Value("ИДДокументаИсточника").AsInt64();
  const std::int64_t target = params->Get_Value("ИДДокументаПриемника").AsInt64();
  Ptr<TQueryManager> main = MainQueryManager(this);
  Ptr<TStaticSet> links =
      Select(*main,
             std::string("select lr.* from LinkRecords lr where lr.linktyperef in (") + kLinkTypesSubselect +
                 ") and lr.parentid = ~ParentID order by lr.id",
             {{"ParentID", Variant(static_cast<long long>(source))}});
  // A source without files ends here, before the signature database is contacted, so that case
  // works even when it cannot be reached.
  if (links->RecordCount() == 0) return;

  // The signature database, as the signatures reach it.
  eds::TConnectParams connectParams;
  std::string error;
  // Missing connection settings raise at once; no connection exists yet that would need closing.
  if (!eds::GetConnectParamsToCryptoBase(CurrentProject().get(), connectParams, error)) throw Exception(error);
  Ptr<TImplQueryManager> sign;
  const bool connected = eds::ConnectToCryptoBase(eds::ParamsToCommaText(connectParams), sign, error);
  // The connection is closed on every way out.
  struct TCloser {
    // Held by reference: closer is declared after sign and so is destroyed before it, while the
    // pointer is still valid. It is set up before the test of connected, so a half-made connection
    // is closed as well.
    Ptr<TImplQueryManager>& qm;
    ~TCloser() {
      if (auto* fb = dynamic_cast<TQueryManager*>(qm.get())) {
        try {
          if (fb->Database()) fb->Database()->Close();
        } catch (...) {
        }
      }
      qm = nullptr;
    }
  } closer{sign};
  if (!connected || !sign) {
    if (!StartsWithText(error, kConnectErrorPrefix)) error = kConnectErrorPrefix + error;
    throw Exception(error);
  }

  // When the caller already has a transaction open, the copy joins it and leaves both commit and
  // rollback to the caller. Otherwise the copy begins and ends its own.
  const bool ownMain = !main->InTransaction();
  // These mark the transactions the catch block still has to end. Each is raised only after
  // BeginUpdates succeeded and lowered just before the regular EndUpdates, so none is ended twice.
  bool mainOpen = false, signOpen = false;
  try {
    if (ownMain) {
      main->BeginUpdates();
      mainOpen = true;
    }
    sign->BeginUpdates();
    signOpen = true;
    TField* childField = links->FieldByName("CHILDID");
    TField* linkField = links->FieldByName("ID");
    // Works per link, in order of link ID. Say link 5 ties document 10 to file 30 and the target
    // is 20: with new ID 41, row 30 is copied as 41, a link from 20 to 41 is added, and the
    // signatures of 30 are copied for 41. A file linked twice is copied twice.
    for (links->First(); !links->Eof(); links->Next()) {
      const std::int64_t child = childField->AsVariant().AsInt64();
      const std::int64_t link = linkField->AsVariant().AsInt64();
      // The ID is drawn before the inserts because the file row, the link and the signatures must
      // all carry it. Generator values are not given back on rollback, so a failed copy leaves
      // gaps in the numbering.
      Ptr<TStaticSet> next = Select(*main, "select gen_id(G_SHARED, 1) NEWID from rdb$database");
      // In the statements below this value stands in a select list, where Firebird cannot tell the
      // type of a bare question mark; hence the CAST around it. The marks are filled in the order
      // of the list that follows each statement.
      const std::int64_t newId = next->FieldByName("NEWID")->AsVariant().AsInt64();
      // CopyDataPacket
      ExecWithInts(*main,
                   "INSERT INTO datapacket (id,clientcode,packetid,recipientcode,packetcreatedate,rejectdate,"
                   "packetdeliverydate,rejectdeliverydate,createdate,updatedate,createruser,updateruser,primarydocref,"
                   "note,rversion,progindex,cryptostatus,documentdata,signdata,packetstate,docstateref,archivedoctype,"
                   "name,docparams,binarydocdata,budgetref,rsfo,docnumber,rejectcause,binarydatasize,datalocation,"
                   "packettypecls,facialacc_cls,reportdate) SELECT CAST(? AS INTEGER),dp.clientcode,null,"
                   "dp.recipientcode,dp.packetcreatedate,dp.rejectdate,dp.packetdeliverydate,dp.rejectdeliverydate, "
                   "null,null,null,null,dp.primarydocref,dp.note,dp.rversion,dp.progindex,dp.cryptostatus,"
                   "dp.documentdata,dp.signdata,dp.packetstate,dp.docstateref,dp.archivedoctype,dp.name,dp.docparams,"
                   "dp.binarydocdata,dp.budgetref,dp.rsfo,dp.docnumber,dp.rejectcause,dp.binarydatasize,"
                   "dp.datalocation,dp.packettypecls,dp.facialacc_cls,dp.reportdate FROM datapacket dp WHERE "
                   "dp.id = ?",
                   {newId, child});
      // CopyLinkRecord
      ExecWithInts(*main,
                   "INSERT INTO linkrecords (id,linktyperef,parentid,childid,createruser,createdate,senderid,"
                   "senderrecordid,isrejected,updatedate,updateruser) SELECT null,lr.linktyperef,CAST(? AS INTEGER),"
                   "CAST(? AS INTEGER),null,null,lr.senderid,lr.senderrecordid,lr.isrejected,null,null FROM "
                   "linkrecords lr WHERE lr.id = ?",
                   {target, newId, link});
      // CopySignDocRecords: each copy gets its own row key (UUID) as a
      // stored signature does.
      ExecWithInts(*sign,
                   "INSERT INTO signdocrecords (id,documentdata,signdata,fuid,uniquenumber,documenttype,state,flag,"
                   "senderid,beginstate,createruser,createdate,prevdata, binarydocdataref,formattype,compressionflags,"
                   "uuid) SELECT null,sdr.documentdata,sdr.signdata,CAST(? AS INTEGER),sdr.uniquenumber,"
                   "sdr.documenttype,sdr.state,sdr.flag,sdr.senderid,sdr.beginstate,sdr.createruser,null,sdr.prevdata, "
                   "sdr.binarydocdataref,sdr.formattype,sdr.compressionflags,UUID_TO_CHAR(GEN_UUID()) FROM "
                   "signdocrecords sdr WHERE sdr.fuid = ?",
                   {newId, child});
    }
    // Two commits, the main database's first.
    if (ownMain) {
      mainOpen = false;
      // A false result is turned into an exception, so that the catch block runs. The signature
      // transaction is still open at this point and is rolled back there.
      if (!main->EndUpdates()) throw EBaseException(this, "Perform", "не удалось сохранить копии файлов");
    }
    signOpen = false;
    if (!sign->EndUpdates()) throw EBaseException(this, "Perform", "не удалось сохранить копии подписей файлов");
  } catch (...) {
    // Nothing of a failed copy stays: both transactions go back (the main
    // one only when this copy began it; its owner decides otherwise).
    if (signOpen) {
      try {
        // The error mark has to be set before EndUpdates, which then rolls back instead of
        // committing. Failures during the rollback are swallowed so that the first error reaches
        // the caller.
        sign->SetUpdateError(true);
        sign->EndUpdates();
      } catch (...) {
      }
    }
    if (mainOpen) {
      try {
        main->SetUpdateError(true);
        main->EndUpdates();
      } catch (...) {
      }
    }
    // Rethrows the original exception; closer then closes the signature connection while the stack
    // unwinds.
    throw;
  }
}

// ---------------------------------------------------------------------------

void InitModule_uAttachedFilesControllers() {
  // Only controllers called by name from elsewhere are registered here. The possibility check and
  // the rights checks are created directly by the controllers that use them.
  RegisterController(kSetValueForLayer, Make<TSetAttachedFilesValueForLayer>());
  RegisterController(kSetValueForRecord, Make<TSetAttachedFilesValueForRecord>());
  RegisterController(kShowLinkFiles, Make<TShowLinkFiles>());
  RegisterController(kShowRightsForDocuments, Make<TShowRigthForDocuments>());
  RegisterController(kCopyAttachFile, Make<TCopyAttachFile>());
}

namespace {
// The constant exists for its initializer: loading the program hands over the routine's address,
// and the comma expression yields true. The controllers themselves are made only when that routine
// is called.
const bool kRoutineSetAttachedFiles =
    (SetModuleInitRoutine("uAttachedFilesControllers", &InitModule_uAttachedFilesControllers), true);
}  // namespace

}  // namespace vt::attach
