/*
 * Carries the change or deletion of a record over to the records of other layers that refer to it.
 * Through the installed hooks, a constraint check calls PutCascadeOperationInQueue, which asks for
 * consent and queues one operation; PerformCascadeOperation then opens the referring layer, edits
 * or deletes its rows, commits it and checks the references again. That commit can start further
 * cascades, so one process-wide run keeps the answers per link, the links now active and a cache
 * of referring records. A link's row must be made by StartCascadeOp before an answer can be
 * remembered for it; ResetCascadeRun forgets everything.
 */
#include "lib/dataaccess/CascadeOperations.h"

#include <set>

#include "lib/dataaccess/LayersManagerAccess.h"
#include "lib/dataaccess/NaturalKeyOnSave.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/dataaccess/NaturalKeyQueries.h"
#include "lib/dataaccess/QueryProcessors.h"
#include "lib/dataaccess/RefCheckQueries.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerCommit.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayersEntityManager.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"
#include "platform/dataset/FieldWrite.h"

namespace vt {

namespace {

constexpr int kReferenceFieldType = 13;

// Process-wide state of a cascade run (one saving thread).
struct TCascadeRun {
  // One row per (alias, link) pair, made on first use by runTable. Rows stay after the link is
  // finished, with Active back at 0, because they carry the user's answers for the rest of the
  // run.
  Ptr<TStaticSet> table;
  // The checked layers that started the links ($Layer holds the index).
  std::vector<Ptr<ILayerStub>> layers;
  // Alias -> open layer holding records of that alias, or an empty value.
  Ptr<IParamValues> cache;
  Ptr<IInterface> entityManager;
  // Tells "not looked up yet" from "looked up and not there", so that a missing entity manager is
  // searched for once per run and not for each cascade.
  bool entityManagerLooked = false;
};

// The state is allocated once and never deleted, so no destructor of it runs at process exit, when
// objects it points to could already be gone. ResetCascadeRun empties it instead.
TCascadeRun& run() {
  static TCascadeRun* r = new TCascadeRun;
  return *r;
}

// Creates the table on first use; the reference holds until ResetCascadeRun drops the table. Both
// consent columns use the codes of CascadeConsentDialog: 0 no answer, 1 yes, 2 yes to all, 3 no, 4
// no to all. ConsentAcceptDateUpdate also takes 5 and 6, which are 1 and 2 plus 4: yes with the
// zero reject date.
TStaticSet& runTable() {
  TCascadeRun& r = run();
  if (!r.table) {
    auto t = Make<TStaticSet>();
    t->AddFieldDef("Alias", TFieldType::ftString, 256);
    t->AddFieldDef("LinkName", TFieldType::ftString, 256);
    t->AddFieldDef("Active", TFieldType::ftInteger);
    t->AddFieldDef("ConsentLayerUpdate", TFieldType::ftInteger);
    t->AddFieldDef("ConsentAcceptDateUpdate", TFieldType::ftInteger);
    t->AddFieldDef("$Layer", TFieldType::ftInteger);
    t->Open();
    r.table = t;
  }
  return *r.table;
}

// Moves the table's cursor to the row it finds, and the callers then read or edit the current row.
// The comparison ignores case, so "Docs" and "DOCS" share one row and one set of answers.
bool locateRow(TStaticSet& t, const std::string& alias, const std::string& link) {
  return t.Locate("Alias;LinkName", std::vector<Variant>{Variant(alias), Variant(link)}, loCaseInsensitive);
}

// The remembered answer of a column of the (alias, link) row; 0 when none.
int remembered(const std::string& alias, const std::string& link, const char* column) {
  TCascadeRun& r = run();
  if (!r.table || !locateRow(*r.table, alias, link)) return 0;
  return r.table->FieldByName(column)->AsInteger();
}

// Does nothing when the pair has no row, so the answer is lost and would be asked again. The
// callers rely on StartCascadeOp having run for the pair earlier in the same run.
void remember(const std::string& alias, const std::string& link, const char* column, int answer) {
  TCascadeRun& r = run();
  if (!r.table || !locateRow(*r.table, alias, link)) return;
  r.table->Edit();
  r.table->FieldByName(column)->SetAsInteger(answer);
  r.table->Post();
}

int intOf(const Variant& v) { return v.IsClear() ? 0 : v.AsInt(); }

Ptr<ILayersManagerDataAccess> managerOf(TRunCheckConstraintQuery& check) {
  return LayersManagerDataAccess(check.CheckedLayer().get());
}

// The checked layer's field that a found referring field takes over.
std::string checkedFieldOf(TRunCheckConstraintQuery& check, const TCascadeFieldPair& pair) {
  // The link map is tried first: its names are fields of the checked layer and its values fields
  // of the referring layer, matched with the second name of the pair. Only when that gives nothing
  // is the first name of the pair looked up among the values of RefFieldNames. An empty result
  // makes paramText return an empty text.
  Ptr<IVariables> linkMap = check.LinkMap();
  Ptr<IVariables> refNames = check.RefFieldNames();
  for (int i = 0; linkMap && i < linkMap->Count(); ++i)
    if (SameText(linkMap->ValueAt(i).AsString(), pair.second)) return linkMap->NameAt(i);
  for (int i = 0; refNames && i < refNames->Count(); ++i)
    if (SameText(refNames->ValueAt(i).AsString(), pair.first)) return refNames->NameAt(i);
  return "";
}

// Gives an empty text for an unknown name, a missing parameter or NoBuffer, so callers can't tell
// these cases from a field that is really empty.
std::string paramText(TRunCheckConstraintQuery& check, const std::string& name, TQueryRecordBuffer buffer) {
  Ptr<IStringKeyMap> names = check.FieldNames();
  if (!names || name.empty() || !names->ContainsKey(name) || buffer == NoBuffer) return "";
  auto param = names->Get(name).AsItf<IQueryParam>();
  return param ? param->GetValueAsString(buffer) : std::string();
}

// The description has a current field: Find, Locate, First and Next move it, and the getters and
// setters work on the field it stands on. Null when the layer has no description.
Ptr<ILayerFieldsDescription> fieldsOf(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  return d ? d->GetFieldsDescription() : nullptr;
}

// ORs flags into the field flags of the named fields (every field when
// names is empty).
void orFieldFlags(ILayer& layer, int flags, const std::vector<std::string>& names) {
  Ptr<ILayerFieldsDescription> fields = fieldsOf(layer);
  if (!fields || flags == 0) return;
  if (names.empty()) {
    for (fields->First(); !fields->GetEOF(); fields->Next()) fields->SetFieldFlags(fields->GetFieldFlags() | flags);
    return;
  }
  // Names the layer doesn't have are skipped without an error. Flags are only added here; bits
  // that a field already has are kept.
  for (const std::string& name : names)
    if (fields->Find(name)) fields->SetFieldFlags(fields->GetFieldFlags() | flags);
}

// Writes a value into a field whatever its grid read-only state.
void setFieldValue(TField& field, const Variant& value) { SetStoredValue(field, value); }

void setFieldText(TField& field, const std::string& text) { SetStoredText(field, text); }

// The same manager is given to each referring layer opened during the run. The result may be null,
// and the caller then leaves the layer's own manager as it is.
Ptr<IInterface> keptEntityManager() {
  TCascadeRun& r = run();
  if (!r.entityManagerLooked) {
    r.entityManager = ObjectFactory().GetObject(kLayersEntityManagerName);
    r.entityManagerLooked = true;
  }
  return r.entityManager;
}

// The final check of a performed operation under the check's effective
// condition (the query's own condition restored afterwards).
bool checkAgain(TRunCheckConstraintQuery& check, TQueryRecordBuffer newData, TQueryRecordBuffer oldData) {
  // Without a query, an effective condition or a processor the check counts as failed, so false
  // means "not confirmed" as well as "references still wrong".
  const Ptr<IModifyRecordQuery>& query = check.CheckQuery();
  if (!query || !check.EffectiveCondition()) return false;
  Ptr<IDocCondition> kept = query->Get_Condition();
  query->Set_Condition(check.EffectiveCondition());
  query->Set_ProcessorData(nullptr);
  bool result = false;
  try {
    Ptr<IUpdateQueryProcessor> processor = query->Get_Processor();
    result = processor && processor->ProcessQuery(query.get(), newData, oldData);
  } catch (...) {
    // The query belongs to the check and is used again after this call, so its own condition has
    // to come back on the error path too. The processor data, cleared above together with the
    // change of condition, isn't restored.
    query->Set_Condition(kept);
    throw;
  }
  query->Set_Condition(kept);
  return result;
}

// Bookkeeping of one link around a piece of work.
class TCascadeOpScope {
 public:
  // If StartCascadeOp throws because the link is already active, the object was never constructed
  // and its destructor doesn't run. The Active mark set by the outer scope therefore stays until
  // that scope ends.
  TCascadeOpScope(const std::string& alias, const std::string& link, ILayer* checked) : alias_(alias), link_(link) {
    StartCascadeOp(alias, link, checked);
  }
  ~TCascadeOpScope() { FinishCascadeOp(alias_, link_); }
  TCascadeOpScope(const TCascadeOpScope&) = delete;
  TCascadeOpScope& operator=(const TCascadeOpScope&) = delete;

 private:
  std::string alias_, link_;
};

// The first name of the first pair stands for the whole link, also when the reference has several
// fields. Queuing and performing must both take it from the same pairs, or the remembered answer
// isn't found.
std::string firstLink(const std::vector<TCascadeFieldPair>& pairs) { return pairs.empty() ? "" : pairs.front().first; }

}  // namespace

// ---------------------------------------------------------------- dialog and consent

int CascadeConsentDialog(const std::string& text, int kind) {
  // A kind outside 1 to 3 shows only the OK button, and OK counts as a plain yes.
  unsigned buttons = mbOK;
  switch (kind) {
    case 1: buttons = mbYes | mbNo | mbCancel; break;
    case 2: buttons = mbYes | mbNo | mbCancel | mbNoToAll | mbYesToAll; break;
    case 3: buttons = mbYes | mbCancel | mbYesToAll; break;
    default: break;
  }
  // Turns the button into the consent code that is stored in the run table. Cancel and closing the
  // window give 0, which is also the code for "not asked yet", so a cancelled question is put
  // again the next time.
  switch (MessageDlg(text, TMsgDlgType::Confirmation, buttons, kCascadeDialogCaption)) {
    case mrOk:
    case mrYes: return 1;
    case mrNo: return 3;
    case mrNoToAll: return 4;
    case mrYesToAll: return 2;
    default: return 0;
  }
}

Ptr<TStaticSet> CascadeRunTable() { return run().table; }

// Marks the link as active and returns 1 for a new row, 2 for a row known from earlier in the run.
// Throws when the link is active already, which is how a cascade that comes back to itself is
// stopped. Each successful start needs one FinishCascadeOp; TCascadeOpScope pairs them.
int StartCascadeOp(const std::string& alias, const std::string& link, ILayer* checkedLayer) {
  TStaticSet& t = runTable();
  // The to-all answers given so far spread to the links started later.
  int layerUpdate = 0, acceptUpdate = 0;
  bool any2 = false, any4 = false, acc2 = false, acc4 = false, acc6 = false;
  for (t.First(); !t.Eof(); t.Next()) {
    const int c = t.FieldByName("ConsentLayerUpdate")->AsInteger();
    const int a = t.FieldByName("ConsentAcceptDateUpdate")->AsInteger();
    any2 = any2 || c == 2;
    any4 = any4 || c == 4;
    acc2 = acc2 || a == 2;
    acc4 = acc4 || a == 4;
    acc6 = acc6 || a == 6;
  }
  // Yes to all wins over no to all when both occur among the links. Plain answers 1 and 3 don't
  // spread: with rows holding 1 and 4, a new link starts with 4; with 1 and 3 it starts with 0 and
  // the user is asked.
  layerUpdate = any2 ? 2 : any4 ? 4 : 0;
  acceptUpdate = acc2 ? 2 : acc4 ? 4 : acc6 ? 6 : 0;
  int result = 1;
  // The search comes after the loop above, which leaves the cursor at the end of the table. A row
  // that is found keeps its own answers unless a to-all answer replaces them further down.
  if (locateRow(t, alias, link)) {
    if (t.FieldByName("Active")->AsInteger() != 0) throw Exception(kCascadeRecursionMessage);
    t.Edit();
    result = 2;
  } else {
    t.Append();
    t.FieldByName("Active")->SetAsInteger(0);
    t.FieldByName("ConsentLayerUpdate")->SetAsInteger(0);
    t.FieldByName("ConsentAcceptDateUpdate")->SetAsInteger(0);
  }
  t.FieldByName("Alias")->SetAsString(alias);
  t.FieldByName("LinkName")->SetAsString(link);
  t.FieldByName("Active")->SetAsInteger(1);
  TCascadeRun& r = run();
  // The list only grows until the reset, so the index written to $Layer stays valid for rows made
  // earlier. A null stub is added when there is no checked layer, to keep index and list in step.
  r.layers.push_back(checkedLayer ? checkedLayer->GetLayerStub() : nullptr);
  t.FieldByName("$Layer")->SetAsInteger(static_cast<std::int64_t>(r.layers.size()) - 1);
  if (layerUpdate) t.FieldByName("ConsentLayerUpdate")->SetAsInteger(layerUpdate);
  if (acceptUpdate) t.FieldByName("ConsentAcceptDateUpdate")->SetAsInteger(acceptUpdate);
  t.Post();
  return result;
}

// Clears only the Active mark and keeps the answers. It is quiet when the table or the row is
// gone, so a scope can still end after ResetCascadeRun.
void FinishCascadeOp(const std::string& alias, const std::string& link) {
  TCascadeRun& r = run();
  if (!r.table || !locateRow(*r.table, alias, link)) return;
  r.table->Edit();
  r.table->FieldByName("Active")->SetAsInteger(0);
  r.table->Post();
}

// Returns 6 to go on, 5 to leave the referring layer alone and 2 for cancel. A remembered answer
// comes first, then the flags, then the dialog. Flag 1 means yes to all and flag 2 no to all, but
// flag 4 makes both ineffective: flags 1 give consent 2 and return 6 without a question, flags 5
// open the dialog.
int GetUserConsentForLayerUpdate(const std::string& alias, const std::string& link, int flags, int operation) {
  int consent = remembered(alias, link, "ConsentLayerUpdate");
  if (consent == 0 && (flags & 4) == 0) {
    if (flags & 1)
      consent = 2;
    else if (flags & 2)
      consent = 4;
  }
  if (consent == 0) {
    const std::string where = alias + " (ссылка " + link + ")";
    // Deleting offers the to-all buttons. Operation 4 has no "no": the user either accepts that
    // the references stay as they are or cancels. Other operations offer plain yes, no and cancel.
    if (operation == 3)
      consent = CascadeConsentDialog("Удалить данные из слоя " + where + "?", 2);
    else if (operation == 4)
      consent = CascadeConsentDialog(
          "Ссылки из слоя " + where + " не будут обновлены и вероятно станут ошибочными. Продолжить?", 3);
    else
      consent = CascadeConsentDialog("Обновить данные слоя " + where + "?", 1);
  }
  remember(alias, link, "ConsentLayerUpdate", consent);
  if (consent == 1 || consent == 2) return 6;
  if (consent == 3 || consent == 4) return 5;
  return 2;
}

// Returns 6 to update the record, 1 to update it and write the zero reject date, 5 to skip it and
// 0 to cancel. Flag 64 switches off the preset answers: 8 for yes to all, 16 for no to all and 32
// for cancel. The cancel by flag returns at once and leaves the remembered answer untouched.
int GetUserConsentForAcceptedDocsUpdate(const std::string& alias, const std::string& link, int flags, int operation) {
  int consent = remembered(alias, link, "ConsentAcceptDateUpdate");
  if (consent == 0 && (flags & 64) == 0) {
    if (flags & 8)
      consent = 2;
    else if (flags & 16)
      consent = 4;
    else if (flags & 32)
      return 0;
  }
  if (consent == 0) {
    consent = CascadeConsentDialog(
        "Разрешить обновление данных по утверждённым документам в слое " + alias + "?" + "\r\n" +
            "Да - обновить данные. Будут обновлены ссылки, то есть изменено содержание уже утверждённых документов; " +
            "\r\n" + "Нет - оставить данные без изменений. В таком случае в слоях будет нарушена ссылочная целостность; " +
            "\r\n" + "Отмена - отменить сохранение данных",
        2);
  }
  {
    // A deleted record needs no reject date, so operation 3 leaves this out, as do refusals and
    // the codes 5 and 6, which already include the date. Flag 512 forces the question even if 128
    // (yes) or 256 (no) is set.
    if (operation != 3 && (consent == 1 || consent == 2)) {
      int zeroDate = 0;  // 1 yes, 3 no, 0 cancel
      if (flags & 512)
        zeroDate = CascadeConsentDialog(
            "Проставить нулевую дату отклонения в изменяемых записях утверждённых документов?", 1);
      else if (flags & 128)
        zeroDate = 1;
      else if (flags & 256)
        zeroDate = 3;
      else
        zeroDate = CascadeConsentDialog(
            "Проставить нулевую дату отклонения в изменяемых записях утверждённых документов?", 1);
      // Adding 4 keeps the difference between once and to all: 1 becomes 5 and 2 becomes 6. Both
      // return 1, but only 6 spreads to links started later. Cancel at this second question
      // cancels the whole update and remembers nothing.
      if (zeroDate == 1)
        consent += 4;
      else if (zeroDate != 3)
        return 0;
    }
  }
  remember(alias, link, "ConsentAcceptDateUpdate", consent);
  if (consent == 1 || consent == 2) return 6;
  if (consent == 3 || consent == 4) return 5;
  if (consent == 5 || consent == 6) return 1;
  return 0;
}

// ---------------------------------------------------------------- queuing

bool PutCascadeOperationInQueue(TRunCheckConstraintQuery& check, TQueryRecordBuffer newData, TQueryRecordBuffer oldData,
                                int confirmFlags, const std::vector<TCascadeFieldPair>& fieldPairs,
                                const std::string& refIDs, int modifiers, int operation) {
  // On the server no cascade is queued, and the result is the same as a refusal.
  if (IsServerKelv()) return false;
  const std::string alias = check.RefLayerAlias();
  const std::string link = firstLink(fieldPairs);
  Ptr<ILayer> checked = check.CheckedLayer();
  int consent = 0;
  {
    // The scope makes the link's row, so that the answer can be remembered, and throws if this
    // link is already being worked on. It closes right after the question; the row stays, and the
    // accepted-documents question below writes to it.
    TCascadeOpScope scope(alias, link, checked.get());
    consent = GetUserConsentForLayerUpdate(alias, link, confirmFlags, operation);
  }
  // Operation 4 changes no records, so nothing is queued and the consent itself is the result. For
  // the others a "no" (5) also returns true, without an entry in the queue, while cancel returns
  // false.
  if (operation == 4) return consent == 6;
  if (consent == 5) return true;
  if (consent != 6) return false;

  // Accepted documents among the referring records.
  bool ok = false;
  const std::string accepted = check.SelectReferringIDs(
      "Проверка наличия принятых документов, ссылающихся на запись проверяемого слоя",
      "((AcceptDate is NOT NULL) AND (RejectDate is NULL)) AND ", oldData, ok);
  // Only cancel stops here. With a "no" (5) the operation is still queued, and the walk in
  // PerformCascadeOperation leaves the accepted records out one by one.
  if (ok && !accepted.empty() && GetUserConsentForAcceptedDocsUpdate(alias, link, confirmFlags, operation) == 0)
    return false;

  // Operation 2 writes null into the found fields. A required field with a blank default is
  // refused now, before an operation is queued or a referring record is touched.
  if (operation == 2) {
    Ptr<ILayersManagerDataAccess> manager = managerOf(check);
    Ptr<ILayer> refLayer = manager ? manager->CreateLayer(Variant(alias), kCascadeLayerOptions) : nullptr;
    Ptr<ILayerFieldsDescription> fields = refLayer ? fieldsOf(*refLayer) : nullptr;
    for (const TCascadeFieldPair& pair : fieldPairs)
      if (fields && fields->Find(pair.second) && fields->GetRequired() && Trim(fields->GetDefaultValue()).empty())
        throw Exception("Невозможно сбросить значение поля " + pair.second + " в слое " + alias +
                        ": поле обязательно к заполнению!");
  }

  auto op = Make<TLayerCascadeOperation>();
  op->NewData = newData;
  op->OldData = oldData;
  op->Operation = operation;
  op->Modifiers = modifiers;
  op->ConfirmFlags = confirmFlags;
  op->RefIDs = refIDs;
  op->FieldPairs = fieldPairs;
  // The key is the new record's buffer in decimal. The operation keeps plain buffer values and not
  // copies of the records, so both buffers must still hold their records when it is performed.
  check.CascadeQueue()->Set_Value(std::to_string(newData), Variant(Ptr<IInterface>(op)));
  return true;
}

// ---------------------------------------------------------------- performing

bool PerformCascadeOperation(TRunCheckConstraintQuery& check, TQueryRecordBuffer newData, TQueryRecordBuffer oldData,
                             const Variant& queued) {
  Ptr<TLayerCascadeOperation> op = queued.IsInterface() ? Query<TLayerCascadeOperation>(queued.AsInterface()) : nullptr;
  // Nothing queued counts as success: there was no work for this record, or the user chose to
  // leave the referring layer alone.
  if (!op) return true;
  const std::string alias = check.RefLayerAlias();
  const std::string link = firstLink(op->FieldPairs);
  const int consent = GetUserConsentForLayerUpdate(alias, link, op->ConfirmFlags, op->Operation);
  if (consent == 5) return true;
  if (consent != 6) return false;
  int operation = op->Operation;
  const bool deleteMode = check.DeleteMode();

  LogEvent("", llTrace);
  LogEvent(operation == 3 ? "/*Старт каскадного удаления данных в слое " + alias + "*/"
                          : "/*Старт каскадного обновления данных в слое " + alias + "*/",
           llTrace);

  // The referring layer on the referring records.
  Ptr<ILayersManagerDataAccess> manager = managerOf(check);
  if (!manager) throw EIllegalArgumentException("", "PerformCascadeOperation", "менеджер слоёв не задан");
  Ptr<ILayer> refLayer = manager->CreateLayer(Variant(alias), kCascadeLayerOptions);
  if (Ptr<IInterface> entities = keptEntityManager()) refLayer->Set_EntityManager(entities);
  Ptr<IVariables> context = CoVariables::Create();
  // Together with the "in" restriction this opens just the referring records found by the check:
  // RefIDs "5,9" opens the records 5 and 9.
  context->SetValue("$Layer.ID", Variant(op->RefIDs));
  context->SetValue("$Layer.ID.Ограничение", Variant("in"));
  context->SetValue("$Version.ВыбратьБезОграничений", Variant(1));
  context->SetValue("$BudgetRef", Variant(-1));
  context->SetValue("$Modification.ВыбратьПоправкиСОсновнымиДанными", Variant(1));
  context->SetValue("$Filter.ОтключитьФильтрациюСправочниковПоСостоянию", Variant("*"));
  context->SetValue("$System.ВсегдаОбновлятьДеталь", Variant(1));
  context->SetValue("$System.НеСбрасыватьСсылки", Variant(1));
  // Rights on the referring layer, when the rights module is there.
  if (ControllerRegistered(kAddRightsParamsController)) AddRightsCondition(context.get(), alias, 2);

  const int markFlags = CascadeOperationToFieldFlags(operation);
  const int detailFlags = (op->Modifiers & 0x100) ? 0 : markFlags;
  // Must be connected before Open, so that details announced during the opening already get their
  // flags and have their records cached. With modifier 0x100 the flags are 0 and orFieldFlags
  // leaves the detail's fields as they are.
  refLayer->ConnectController(kCascadeDetailEvent, Make<TRunCheckConstraintWriteChangesInCache>(detailFlags));
  refLayer->Open(context, false);
  TStaticSet& data = *refLayer->GetData();

  // Versions of the opened records.
  Ptr<ILayerDescription> refDescription = refLayer->GetDescription();
  // Collects the distinct, non-empty versions in the order they are met and puts them into the
  // layer's own context: rows with versions 3, 3 and 4 give "3,4". It can only be done after the
  // opening, since the versions are read from the opened rows.
  if (refDescription && refDescription->GetUseVersions() && data.FindField("LayerVersion")) {
    std::vector<std::string> versions;
    std::set<std::string> seen;
    for (data.First(); !data.Eof(); data.Next()) {
      const std::string v = data.FieldByName("LayerVersion")->AsString();
      if (!v.empty() && seen.insert(v).second) versions.push_back(v);
    }
    std::string list;
    for (const std::string& v : versions) list += (list.empty() ? "" : ",") + v;
    if (Ptr<IVariables> own = refLayer->GetContextParams()) {
      own->SetValue("$Layer.LayerVersion", Variant(list));
      own->SetValue("$Layer.LayerVersion.Ограничение", Variant("in"));
    }
  }

  // Further cascades from the referring layer.
  std::vector<std::string> found;
  for (const TCascadeFieldPair& pair : op->FieldPairs) found.push_back(pair.second);
  // Without modifiers every field of the referring layer gets the flags. With modifiers other than
  // 0x100 only the found reference fields do, and with 0x100 none do, and the check's detail flags
  // aren't set either.
  if (op->Modifiers == 0) orFieldFlags(*refLayer, markFlags, {});
  if ((op->Modifiers & 0x100) == 0) {
    check.SetDetailFlags(NewParams({{"Flags", Variant(markFlags)}}));
    orFieldFlags(*refLayer, markFlags, found);
  }

  if (op->ConfirmFlags != 0) {
    auto bag = NewParams({{"Слой", Variant(refLayer)},
                          {"МоментВызова", Variant(3)},
                          {"ФлагиЗапроса", Variant(op->ConfirmFlags)},
                          {"ФлагиОбщие", Variant(check.CascadeFlags())}});
    CreateController(kEnableCascadeUpdatesController)->Perform(bag.get());
  }

  data.SetIndexFieldNames("ID");
  // Done before the walk, so the cache gets the rows with their old reference values.
  // GetRecordIDsFromCache compares with old key values and would miss rows cached after the
  // change.
  if (operation != 3 && operation != 4) PutRecordsInCache(refLayer.get());

  // The values per field pair.
  struct TPairValues {
    std::string Found, NewText, OldText;
  };
  std::vector<TPairValues> values;
  for (const TCascadeFieldPair& pair : op->FieldPairs) {
    const std::string checkedName = checkedFieldOf(check, pair);
    TPairValues v{pair.second, paramText(check, checkedName, newData), paramText(check, checkedName, oldData)};
    // When the checked record is being deleted it has no new value to pass on, so the reference
    // takes the default of the referring field, in the form the field itself gives it.
    if (deleteMode && operation == 1) v.NewText = GetNewValFormatted(*refLayer, pair.second);
    if (operation == 1)
      LogEvent("Обновление поля " + v.Found + ". Старое значение: " + v.OldText + "; новое значение: " + v.NewText,
               llTrace);
    else if (operation == 2)
      LogEvent("Обнуление поля " + v.Found, llTrace);
    // The handbook the referring layer shows for the reference follows the
    // new key value in memory, so that keys computed from it agree.
    if (!deleteMode && operation == 1 && data.RecordCount() > 0) {
      if (auto* owner = dynamic_cast<TLayer*>(refLayer.get())) {
        bool located = false;
        if (Ptr<ILayer> handbook = owner->GetHandbookForRecord(pair.second, located))
          UpdateHandbookNK(*handbook, checkedName, v.NewText);
      }
    }
    values.push_back(std::move(v));
    // A deletion works on whole rows, so one entry is enough to make the walk delete each row
    // once.
    if (operation == 3) break;
  }

  // The walk over the referring records.
  data.SetOptions(data.Options() & ~0x20u);
  std::string processed, skipped;
  int processedCount = 0, skippedCount = 0;
  TField* idField = data.FindField("ID");
  TField* acceptField = data.FindField("AcceptDate");
  TField* rejectField = data.FindField("RejectDate");
  data.First();
  // Visits each opened row once. A row counts as processed unless it is an accepted document the
  // user chose to skip, even when its fields already held the wanted values.
  while (!data.Eof()) {
    const std::string id = idField ? idField->AsString() : std::string();
    bool editing = false;
    if (acceptField && !acceptField->IsNull() && (!rejectField || rejectField->IsNull())) {
      const int answer = GetUserConsentForAcceptedDocsUpdate(alias, link, op->ConfirmFlags, operation);
      // Cancel in the middle of the walk: rows changed so far were changed only in this layer's
      // data set, which hasn't been committed.
      if (answer == 0) return false;
      if (answer == 5) {
        skipped += (skipped.empty() ? "" : ",") + id;
        ++skippedCount;
        data.Next();
        continue;
      }
      // The row stays in edit mode, and the editing flag lets the reference fields below go into
      // the same edit, closed by a single Post.
      if (answer == 1 && rejectField) {
        data.Edit();
        editing = true;
        setFieldValue(*rejectField, Variant::FromDate(0));
      }
    }
    bool deleted = false;
    for (const TPairValues& v : values) {
      TField* field = data.FindField(v.Found);
      if (operation == 1) {
        // Rows that already hold the new text aren't put into edit mode for this field.
        if (field && field->AsString() != v.NewText) {
          if (!editing) data.Edit();
          editing = true;
          setFieldText(*field, v.NewText);
        }
      } else if (operation == 2) {
        if (field && !field->IsNull()) {
          if (!editing) data.Edit();
          editing = true;
          setFieldValue(*field, Variant::Null());
        }
      } else if (operation == 3) {
        // An edit can be open here, because a to-all answer 6 taken over from another link writes
        // the reject date for deletions too. It is closed before the row is deleted.
        if (editing) data.Post();
        editing = false;
        data.Delete();
        deleted = true;
        break;
      }
    }
    processed += (processed.empty() ? "" : ",") + id;
    ++processedCount;
    if (editing) data.Post();
    // After Delete the cursor already stands on the following row, so another step would leave a
    // record out.
    if (!deleted) data.Next();
  }

  // Handlers of the cascade may take the operation over.
  auto bag = NewParams({{"СлойСсылок", Variant(refLayer)},
                        {"Операция", Variant(operation)},
                        {"ДляУдаления", Variant(deleteMode)}});
  if (Ptr<TStaticSet> t = run().table) {
    // The layers are gathered before any event is fired, because a handler may start or finish
    // links and so move the cursor of this table. Stubs whose layer no longer exists are left out.
    // This link isn't active at this point, which is why the checked layer gets its event
    // separately.
    std::vector<Ptr<ILayer>> active;
    for (t->First(); !t->Eof(); t->Next()) {
      if (t->FieldByName("Active")->AsInteger() == 0) continue;
      const int index = t->FieldByName("$Layer")->AsInteger();
      const auto& stubs = run().layers;
      if (index >= 0 && index < static_cast<int>(stubs.size()) && stubs[index])
        if (Ptr<ILayer> layer = stubs[index]->GetLayer()) active.push_back(layer);
    }
    for (const Ptr<ILayer>& layer : active) layer->FireEvent(kCascadeEvent, bag.get());
  }
  if (Ptr<ILayer> checked = check.CheckedLayer()) checked->FireEvent(kCascadeEvent, bag.get());
  // A handler's verdict: 4 ends with success and 0 with failure, both without committing the
  // referring layer. The walk is already over, so another number doesn't repeat it; it only
  // affects the wording of the log below.
  if (bag->CheckValue("ВыполнятьОперацию")) {
    operation = bag->AsInteger("ВыполнятьОперацию");
    if (operation == 4) return true;
    if (operation == 0) return false;
  }

  // The referring layer's save joins the bracket of the save that runs now.
  if (refLayer->GetUpdatesPending()) {
    {
      // The link is active just for the commit. If the commit leads through other layers back to
      // the same alias and link, StartCascadeOp throws instead of recursing without end.
      TCascadeOpScope scope(alias, link, check.CheckedLayer().get());
      refLayer->Commit(false);
    }
    LogEvent((operation == 3 ? "Удалено записей: " : "Изменено записей: ") + std::to_string(processedCount), llTrace);
    LogEvent("ID записей: " + processed, llTrace);
    if (skippedCount > 0) {
      LogEvent("Пропущено записей: " + std::to_string(skippedCount), llTrace);
      LogEvent("ID пропущенных записей: " + skipped, llTrace);
    }
  }
  LogEvent("/*Каскадное обновление данных в слое " + alias + " завершено*/", llTrace);

  // The skipped accepted documents still hold the old reference, and an ordinary check would fail
  // on them. Their IDs are therefore passed as exceptions.
  if (skippedCount > 0) return check.CheckLinksWithExclusions(oldData, skipped);
  return checkAgain(check, newData, oldData);
}

// ---------------------------------------------------------------- cache

void PutRecordsInCache(ILayer* layer) {
  // Adds the layer's rows to the run's cache for its alias, if that alias is worth caching. An
  // empty text as the entry means the alias was examined and isn't, so later calls return at once.
  if (!layer || !layer->GetData()) return;
  TCascadeRun& r = run();
  if (!r.cache) r.cache = NewParams();
  const std::string alias = layer->GetAlias();
  Ptr<ILayer> cached;
  if (r.cache->CheckValue(alias)) {
    const Variant v = r.cache->Get_Value(alias);
    if (!v.IsInterface()) return;
    cached = v.AsItf<ILayer>();
    if (!cached) return;
  } else {
    Ptr<ILayersManagerDataAccess> manager = LayersManagerDataAccess(layer);
    if (!manager) return;
    cached = manager->CreateLayer(Variant(alias), kCascadeLayerOptions | 1);
    cached->OpenEmpty();
    Ptr<ILayerFieldsDescription> fields = fieldsOf(*cached);
    // Only layers with a reference field whose Formula1 begins with "@" are cached. The fields are
    // examined on the new empty layer, once per alias and run.
    Ptr<ILayerFieldsDescription> contextRefs =
        fields ? fields->CloneFilter("(FieldType=" + std::to_string(kReferenceFieldType) + ") AND (Formula1 LIKE '@%')")
               : nullptr;
    if (!contextRefs || contextRefs->GetRecordCount() == 0) {
      r.cache->Set_Value(alias, Variant(""));
      return;
    }
    r.cache->Set_Value(alias, Variant(cached));
  }
  // Rows are matched by ID, and a row already in the cache isn't updated. The values that were put
  // in first remain, even if the same record is opened again after a cascade has changed it.
  cached->GetData()->GroupData(layer->GetData(), "keys=ID; insert=true; update=false; default=true;");
}

Ptr<ILayer> ReferringRecordsCache(const std::string& alias, bool* known) {
  TCascadeRun& r = run();
  const bool has = r.cache && r.cache->CheckValue(alias);
  // Separates the two meanings of a null result: known is false when the alias was never examined,
  // and true when it was examined but no layer is kept for it.
  if (known) *known = has;
  if (!has) return nullptr;
  const Variant v = r.cache->Get_Value(alias);
  return v.IsInterface() ? v.AsItf<ILayer>() : nullptr;
}

// Finds the referring records in memory by the old key values. Returns false when the cache can't
// answer: fewer than two key fields, no cached layer for the alias, no changed reference field or
// no matching row. The ids count only when the result is true.
bool GetRecordIDsFromCache(TRunCheckConstraintQuery& check, TQueryRecordBuffer newData, TQueryRecordBuffer oldData,
                           const Ptr<IDocCondition>& keptCondition, std::string& ids) {
  ids.clear();
  Ptr<IStringKeyMap> names = check.FieldNames();
  if (!names || names->Keys().size() < 2) return false;
  TCascadeRun& r = run();
  if (!r.cache || !r.cache->CheckValue(check.RefLayerAlias())) return false;
  const Variant v = r.cache->Get_Value(check.RefLayerAlias());
  Ptr<ILayer> cached = v.IsInterface() ? v.AsItf<ILayer>() : nullptr;
  if (!cached || !cached->GetData()) return false;
  auto cc = RequireConditionConstructor();
  Ptr<IVariables> linkMap = check.LinkMap();
  Ptr<IVariables> refNames = check.RefFieldNames();
  bool changed = false;
  Ptr<IDocCondition> condition;
  for (const std::string& name : names->Keys()) {
    if (!linkMap || !linkMap->Has(name)) continue;
    auto param = names->Get(name).AsItf<IQueryParam>();
    // One changed field is enough, but each linked field goes into the condition with its old
    // text. If A goes from 1 to 2 while B stays 7, the search is for A equal to 1 and B equal to
    // 7.
    if (refNames && refNames->Has(name) && IsParamChanged(param.get(), newData, oldData)) changed = true;
    const std::string oldText = param && oldData != NoBuffer ? param->GetValueAsString(oldData) : std::string();
    condition = AppendCondition(
        condition, cc->Operation(coEqual, {Variant(cc->FieldOperand(ColumnText(linkMap->Value(name).AsString()))),
                                           Variant(cc->ValueOperand(Variant(oldText)))}));
  }
  if (!changed || !condition) return false;
  condition = AppendCondition(condition, keptCondition);
  TStaticSet& data = *cached->GetData();
  bool any = false;
  try {
    // The cached rows are filtered in memory: the values go into the filter
    // text as literals of the filter language.
    data.SetFilter(GetFilterText(condition.get()));
    data.SetFiltered(true);
    for (data.First(); !data.Eof(); data.Next()) {
      TField* id = data.FindField("ID");
      if (!id || id->IsNull()) continue;
      ids += (ids.empty() ? "" : ",") + id->AsString();
      any = true;
    }
  } catch (...) {
    // The cached layer is shared by the whole run, so the filter has to be removed on each way
    // out. Left on, it would hide rows from the next search. An error while filtering counts as
    // "not found".
    data.SetFiltered(false);
    data.SetFilter("");
    return false;
  }
  data.SetFiltered(false);
  data.SetFilter("");
  return any;
}

std::string GetNewValFormatted(ILayer& refLayer, const std::string& fieldName) {
  Ptr<ILayerFieldsDescription> fields = fieldsOf(refLayer);
  if (!fields || !fields->Find(fieldName)) return "";
  const std::string defaultValue = fields->GetDefaultValue();
  TStaticSet* data = refLayer.GetData();
  TField* field = data ? data->FindField(fieldName) : nullptr;
  if (!field || data->RecordCount() == 0 || Trim(defaultValue).empty()) return "";
  const Variant previous = field->Value();
  const int status = data->UpdateStatus();
  // The default is written into the current row only to let the field convert it, then read back
  // as text, and Cancel restores the row. Call it while no edit is open, as
  // PerformCascadeOperation does before its walk.
  data->Edit();
  std::string text;
  try {
    setFieldText(*field, defaultValue);
    text = field->AsString();
  } catch (...) {
    data->Cancel();
    throw;
  }
  data->Cancel();
  (void)previous;
  (void)status;
  return text;
}

// Puts a new key value into the current record of a handbook and recomputes its natural key. If
// the field is itself shown from another handbook, that one is updated first, so the inner key is
// ready before the key built on it.
void UpdateHandbookNK(ILayer& layer, const std::string& fieldName, const std::string& value) {
  bool keyField = false;
  Ptr<ILayerFieldsDescription> fields = fieldsOf(layer);
  if (fields && fields->Find(fieldName)) {
    keyField = fields->GetNaturalKey() > 0;
    // The linked field, its name and the role must be read before Locate in the condition below.
    // Locate moves the description to the reference field, and the later calls then describe that
    // field.
    const int linkedField = fields->GetLinkedField();
    const std::string linkedName = fields->GetLinkedName();
    if (linkedField != 0 && fields->GetFieldRole() < 3 && fields->Locate("ID", Variant(linkedField))) {
      // A field shown from a handbook: the reference it comes through.
      keyField = keyField || fields->GetNaturalKey() > 0;
      const std::string referenceName = fields->GetFieldName();
      Ptr<ILayer> handbook;
      bool located = false;
      if (auto* owner = dynamic_cast<TLayer*>(&layer)) {
        handbook = owner->GetHandbookForRecord(referenceName, located);
        if (!handbook && (layer.GetLayerOptions() & 2)) {
          // The customizer makes the reference's linked-field information
          // on request; then the handbook can be asked again.
          if (Ptr<ILayerCustomizer> customizer = layer.GetCustomizer()) customizer->GetLinkedFieldInfo(referenceName);
          handbook = owner->GetHandbookForRecord(referenceName, located);
        }
      }
      // Goes down only with a handbook standing on the right record and a field that takes part in
      // a natural key, directly or through its reference. The comparison with the layer stops a
      // handbook that refers to itself from recursing.
      if (handbook && located && keyField && !linkedName.empty() && handbook.get() != &layer)
        UpdateHandbookNK(*handbook, linkedName, value);
    }
  }

  // The value goes into the current record as it is stored already: written
  // in place (no pending change), through the field's own text conversion.
  TStaticSet* data = layer.GetData();
  TField* field = data ? data->FindField(fieldName) : nullptr;
  if (!field || !data->Active() || data->RecordCount() == 0) return;
  // A record already in edit or insert mode is written through the field and stays in that mode.
  // Otherwise the sector writes straight into the record buffer, so the layer has nothing to
  // commit because of it.
  if (data->State() == TDataSetState::dsEdit || data->State() == TDataSetState::dsInsert) {
    setFieldText(*field, value);
  } else if (TSector* sector = field->Sector()) {
    const bool text = field->DataType() == TFieldType::ftString || field->DataType() == TFieldType::ftMemo;
    // The sector reads the text as its own type.
    const Variant converted = value.empty() && !text ? Variant::Null() : Variant(value);
    const TRecordBuffer buffer = data->CurrentBuffer();
    RememberSaveWrite(*data, sector->Index(), buffer);
    sector->SetBufVariant(buffer, converted);
  }
  if (!keyField) return;

  // The natural key of the current record again.
  Ptr<IParamValues> queries = NewParams();
  // Runs the ordinary save builder with a private list of queries, takes just the natural-key
  // query from it and runs that on the current record. When the builder makes no such query, the
  // value stays written and the key is left alone.
  Ptr<IParamValues> bag = NewParams({{kSaveLayerEntry, Variant(Ptr<ILayer>(&layer))},
                                     {kSaveQueriesEntry, Variant(queries)},
                                     {kSaveRecordStatusEntry, Variant(2)},
                                     {kCreateQueryEntry, Variant(1)}});
  Make<TCreateInsertQueryCreateNaturalKeyForLayer>()->Perform(bag.get());
  Ptr<IUpdateQuery> query = queries->CheckValue(kNaturalKeyQueryName) ? queries->AsItf<IUpdateQuery>(kNaturalKeyQueryName) : nullptr;
  Ptr<IUpdateQueryProcessor> processor = query ? Query<IUpdateQueryProcessor>(query->Get_Processor()) : nullptr;
  if (!processor) return;
  const TRecordBuffer buffer = data->State() == TDataSetState::dsInsert ? data->ActiveBuffer() : data->CurrentBuffer();
  // The same buffer serves as new and old data, since the value was written in place and there is
  // no separate earlier record.
  processor->ProcessQuery(query.get(), buffer, buffer);
}

// Forgets the answers, the layer list, the cache and the entity manager, so the next run asks the
// user again and reads its rows anew. A link that is active now loses its mark, and with it the
// protection against recursion.
void ResetCascadeRun() {
  TCascadeRun& r = run();
  r.table = nullptr;
  r.layers.clear();
  r.cache = nullptr;
  r.entityManager = nullptr;
  r.entityManagerLooked = false;
}

// ---------------------------------------------------------------- controllers

void TRunCheckConstraintWriteChangesInCache::Perform(IParamValues* params) {
  if (!params) return;
  // One object serves two events. Called with a detail, it marks the detail's fields and connects
  // itself to the detail's after-open event; called by that event, without a detail, it goes on
  // below and caches the opened rows.
  if (params->CheckValue("Детализация")) {
    Ptr<ILayer> detail = params->AsItf<ILayer>("Детализация");
    if (!detail) return;
    if (!detail->IsCalculatedLayer()) orFieldFlags(*detail, detailFlags_, {});
    detail->ConnectController("ПослеОткрытияДанныхСлоя", Ptr<IController>(this));
    if (params->CheckValue("Слой")) {
      Ptr<ILayer> top = params->AsItf<ILayer>("Слой");
      // Climbs from layer to layer through GetCaption up to the topmost one. The set ends the
      // climb if the chain comes back to a layer already visited.
      std::set<ILayer*> seen;
      while (top && seen.insert(top.get()).second) {
        Ptr<ILayer> caption = top->GetCaption();
        if (!caption) break;
        top = caption;
      }
      if (top && top->GetAlias() == "КвиллБА.ГРБСБА.БюджетныеАссигнованияГРБС")
        detail->ConnectController("ДобавлениеПараметровВКонтектСлоя", Make<TAddAllModificationsParam>());
    }
    return;
  }
  Ptr<ILayer> layer = params->AsItf<ILayer>("Слой");
  if (layer && layer->GetData() && layer->GetData()->RecordCount() > 0) PutRecordsInCache(layer.get());
}

void TRunCheckConstraintResetOptions::Perform(IParamValues*) { ResetCascadeRun(); }

void TAddAllModificationsParam::Perform(IParamValues* params) {
  CheckRequiredParams("TAddAllModificationsParam", params, {"Слой"});
  Ptr<ILayer> layer = params->AsItf<ILayer>("Слой");
  if (Ptr<IVariables> context = layer ? layer->GetContextParams() : nullptr)
    context->SetValue("$Modification.ВыбратьПоправкиСОсновнымиДанными", Variant(1));
}

// ---------------------------------------------------------------- installation

void InstallCascadeOperations() {
  TConstraintCascadeHooks& hooks = ConstraintCascadeHooks();
  hooks.GetRecordIDsFromCache = &GetRecordIDsFromCache;
  hooks.PutCascadeOperationInQueue = &PutCascadeOperationInQueue;
  hooks.PerformCascadeOperation = &PerformCascadeOperation;
  hooks.FlushQueue = [](TRunCheckConstraintQuery&) {};
}

}  // namespace vt
