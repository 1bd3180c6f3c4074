/*
 * Gives the records of the workflow metadata layers (schemes, states, jumps, actions and the links
 * between them) their typed getters, and registers the list classes that make such records.
 * Records hold no pointers to each other: a getter reads an id column as text and looks for the
 * matching records of another layer through the entity manager of its own record. Nothing found is
 * kept here, so each call searches again. A required target that is missing raises an exception,
 * while a collection without matches comes back as an empty list. The lists become known by alias
 * only when InitModule_uStateDef runs, which start-up code at the end arranges.
 */
#include "lib/workflow/StateDefs.h"

#include <initializer_list>

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/workflow/LockDefs.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Columns are found by these texts, so each literal has to be spelled exactly as the column of the
// layer is.
constexpr const char* kIdColumnStateDefs = "ИД";
constexpr const char* kNameColumn = "Название";
constexpr const char* kSchemeIdColumn = "ИДСхемы";
constexpr const char* kHeaderIdColumnStateDefs = "ИДЗаголовка";
constexpr const char* kJumpIdColumn = "ИДПерехода";
constexpr const char* kActionIdColumn = "ИДДействия";
constexpr const char* kLinkIdColumn = "ИДСвязи";
constexpr const char* kDocClassLinkColumn = "ИДЗаписиОСлое";
constexpr const char* kFirstStateColumn = "ИДНачальногоСстояния";
constexpr const char* kSecondStateColumn = "ИДКонечногоСостояния";
constexpr const char* kOrderColumnStateDefs = "Порядок";

// The records of alias whose column holds the value (given as text; an
// empty text selects the records where it is null). An empty list without
// an entity manager or without such a layer.
Ptr<IList> Select(TRecordAdapter* record, const char* alias, const char* column, const std::string& value) {
  // Each step passes a null on to the next, and the last one turns it into an empty list. Callers
  // rely on that and use Count() without a null check.
  Ptr<ILayersEntityManager> m = ManagerOfRecord(record);
  Ptr<ILayerEntityListEx> list = m ? m->GetEntities(alias) : nullptr;
  Ptr<IList> found = list ? list->MatchList(column, value) : nullptr;
  return found ? found : Ptr<IList>(Make<TArrayList>());
}

// The records of alias whose column holds this record's "ИД".
Ptr<IList> SelectByOwnId(TRecordAdapter* record, const char* alias, const char* column) {
  // Only for layers whose link column refers to "ИД". A record known by another column, such as
  // "ИДСвязи", has to call Select itself.
  return Select(record, alias, column, RecordText(record, kIdColumnStateDefs));
}

// The first record of alias whose "ИД" (or the column given) holds the
// value, as interface T; raises the message (method method, the record as
// sender) when there is none.
template <class T>
Ptr<T> FirstRecord(TRecordAdapter* record, const char* alias, const char* column, const std::string& value,
                   const char* method, const char* message) {
  Ptr<IList> found = Select(record, alias, column, value);
  // Of several matches the first is taken. A record that is found but doesn't offer T gives null
  // here and raises the same message as no record at all.
  Ptr<T> r = found->Count() > 0 ? found->Get(0).AsItf<T>() : nullptr;
  if (!r) throw EBaseException(record, method, message);
  return r;
}

// For each link record, the record its getter follows, in link order.
template <class Link, class Target>
Ptr<IList> FollowLinks(const Ptr<IList>& links, Ptr<Target> (Link::*get)()) {
  // Duplicates stay in the result. The getters used with it, GetAction and GetJump, raise when
  // their target is missing, so one link without a target fails the whole list instead of being
  // skipped.
  auto out = Make<TArrayList>();
  for (int i = 0; i < links->Count(); ++i)
    if (auto link = links->Get(i).AsItf<Link>()) out->Add(Variant(Ptr<IInterface>(((*link).*get)())));
  return Ptr<IList>(out);
}

// The locks on a record (a jump, or a jump for one layer): the link
// records, or their lock descriptions (links without one left out).
Ptr<IList> LocksOf(TRecordAdapter* record, bool records) {
  // Jumps and jumps for one layer share this link layer and its "ИДЗаголовка" column. Only the id
  // tells the owners apart; the kind of owner is not part of the search.
  Ptr<IList> links = SelectByOwnId(record, kLocksForJumpDefsAlias, kHeaderIdColumnStateDefs);
  if (records) return links;
  auto out = Make<TArrayList>();
  for (int i = 0; i < links->Count(); ++i)
    if (auto link = links->Get(i).AsItf<ILocksForJumpDef>())
      if (Ptr<ILockMetaRec> lock = link->GetLock()) out->Add(Variant(Ptr<IInterface>(lock)));
  return Ptr<IList>(out);
}

// The returned field is dropped, as the call is made for the lookup alone. A column that may be
// absent must not be listed: "Порядок" of the lock links is left out because GetOrder treats it as
// optional.
void BindColumnsStateDefs(TStaticSet* data, std::initializer_list<const char*> columns) {
  for (const char* c : columns) data->FieldByName(c);
}

}  // namespace

// ---------------------------------------------------------------------------
// Records.

std::string TWorkflowDef::GetName() { return RecordText(this, kNameColumn); }
// States, actions and jumps each carry the id of their scheme, so one search by "ИДСхемы" per
// layer is enough, with no link records between.
Ptr<IList> TWorkflowDef::GetStates() { return SelectByOwnId(this, kStateDefsAlias, kSchemeIdColumn); }
Ptr<IList> TWorkflowDef::GetActions() { return SelectByOwnId(this, kActionDefsAlias, kSchemeIdColumn); }
Ptr<IList> TWorkflowDef::GetJumps() { return SelectByOwnId(this, kJumpDefsAlias, kSchemeIdColumn); }
Ptr<IList> TWorkflowDef::GetDocClasses() {
  return SelectByOwnId(this, kWorkflowInDocClassDefsAlias, kSchemeIdColumn);
}

int TStateDef::GetId() { return RecordInt(this, kIdColumnStateDefs); }
std::string TStateDef::GetName() { return RecordText(this, kNameColumn); }
std::string TStateDef::GetPictureName() { return RecordText(this, "ИмяКартинки"); }

Ptr<IList> TJumpDef::GetLocks(bool records) { return LocksOf(this, records); }
int TJumpDef::GetId() { return RecordInt(this, kIdColumnStateDefs); }
std::string TJumpDef::GetName() { return RecordText(this, kNameColumn); }
Ptr<IStateDef> TJumpDef::GetFirstState() {
  // With "7" in the jump's start column, this returns the state whose "ИД" is 7. An empty column
  // searches for a state with a null "ИД", and raises when there is none.
  return FirstRecord<IStateDef>(this, kStateDefsAlias, kIdColumnStateDefs, RecordText(this, kFirstStateColumn), "GetFirstState",
                                "Не удалось получить начальное состояние");
}
Ptr<IStateDef> TJumpDef::GetSecondState() {
  return FirstRecord<IStateDef>(this, kStateDefsAlias, kIdColumnStateDefs, RecordText(this, kSecondStateColumn),
                                "GetSecondState", "Не удалось получить конечное состояние");
}
Ptr<IList> TJumpDef::GetActions() {
  // Two steps: the link records with this jump's id, then the action each one names.
  // TActionDef::GetJumps walks the same links from the other side.
  return FollowLinks(SelectByOwnId(this, kActionOfJumpDefsAlias, kJumpIdColumn), &IActionOfJumpDef::GetAction);
}
// Jumps, actions and jumps for one layer all find their handler connections in this layer by the
// same header column.
Ptr<IList> TJumpDef::GetConnections() { return SelectByOwnId(this, kHandlerConnectionDefAlias, kHeaderIdColumnStateDefs); }
Ptr<IList> TJumpDef::GetDocClasses() { return SelectByOwnId(this, kJumpInDocClassDefsAlias, kJumpIdColumn); }

Ptr<IWorkflowDef> TWorkflowInDocClassDef::GetWorkflow() {
  return FirstRecord<IWorkflowDef>(
      this, kWorkflowDefsAlias, kIdColumnStateDefs, RecordText(this, kSchemeIdColumn), "GetWorkflow",
      "Не удалось получить схему документооборота через связь типа документа со схемой документооборота");
}
std::string TWorkflowInDocClassDef::GetDocClassName() { return RecordText(this, "АлиасСлоя"); }
std::string TWorkflowInDocClassDef::GetStateIdFieldName() { return RecordText(this, "ИмяПоляССостоянием"); }
Ptr<IList> TWorkflowInDocClassDef::GetJumps() {
  // The jumps refer to this record by its "ИДСвязи", not by "ИД", which is why SelectByOwnId does
  // not fit here.
  return Select(this, kJumpInDocClassDefsAlias, kDocClassLinkColumn, RecordText(this, kLinkIdColumn));
}

std::string TActionDef::GetName() { return RecordText(this, kNameColumn); }
std::string TActionDef::GetDescription() { return RecordText(this, "Примечание"); }
std::string TActionDef::GetIconName() { return RecordText(this, "ИмяИконки"); }
Ptr<IList> TActionDef::GetJumps() {
  return FollowLinks(SelectByOwnId(this, kActionOfJumpDefsAlias, kActionIdColumn), &IActionOfJumpDef::GetJump);
}
Ptr<IList> TActionDef::GetConnections() { return SelectByOwnId(this, kHandlerConnectionDefAlias, kHeaderIdColumnStateDefs); }

Ptr<IActionDef> TActionOfJumpDef::GetAction() {
  return FirstRecord<IActionDef>(this, kActionDefsAlias, kIdColumnStateDefs, RecordText(this, kActionIdColumn), "GetAction",
                                 "Не удалось получить действие через связь действия с переходом");
}
Ptr<IJumpDef> TActionOfJumpDef::GetJump() {
  return FirstRecord<IJumpDef>(this, kJumpDefsAlias, kIdColumnStateDefs, RecordText(this, kJumpIdColumn), "GetJump",
                               "Не удалось получить переход через связь действия с переходом");
}

Ptr<IList> TJumpInDocClassDef::GetLocks(bool records) { return LocksOf(this, records); }
Ptr<IWorkflowInDocClassDef> TJumpInDocClassDef::GetDocClassDef() {
  // The way back from TWorkflowInDocClassDef::GetJumps: "ИДЗаписиОСлое" of this record is matched
  // with "ИДСвязи" of the link. Both methods must use the same pair of columns.
  return FirstRecord<IWorkflowInDocClassDef>(
      this, kWorkflowInDocClassDefsAlias, kLinkIdColumn, RecordText(this, kDocClassLinkColumn), "GetDocClassDef",
      "Не удалось получить связь схемы документооборота с типом документа через связь перехода с типом документа");
}
Ptr<IJumpDef> TJumpInDocClassDef::GetJumpDef() {
  return FirstRecord<IJumpDef>(this, kJumpDefsAlias, kIdColumnStateDefs, RecordText(this, kJumpIdColumn), "GetJumpDef",
                               "Не удалось получить переход через связь перехода с тппом документа");
}
Ptr<IList> TJumpInDocClassDef::GetConnections() {
  return SelectByOwnId(this, kHandlerConnectionDefAlias, kHeaderIdColumnStateDefs);
}

Ptr<ILockMetaRec> TLocksForJumpDef::GetLock() {
  // FirstRecord is not used because a missing lock is allowed here. The result is then null, which
  // LocksOf skips and GetOrder reads as order 0.
  Ptr<IList> found = Select(this, kLockDefsAlias, kIdColumnStateDefs, RecordText(this, "ИДБлокировки"));
  return found->Count() > 0 ? found->Get(0).AsItf<ILockMetaRec>() : nullptr;
}

// The order set on the link wins over that of the lock. With 5 on the link and 20 on the lock the
// result is 5; with a null or blank link value it is 20. A 0 written on the link counts as a value
// and is returned. HasAttribute comes first, so that the column is read only where the layer has
// it.
int TLocksForJumpDef::GetOrder() {
  // The column is optional; an empty value leaves the lock its own order.
  if (HasAttribute(kOrderColumnStateDefs) && !IsNull(kOrderColumnStateDefs) && !Trim(RecordText(this, kOrderColumnStateDefs)).empty())
    return RecordInt(this, kOrderColumnStateDefs);
  Ptr<ILockMetaRec> lock = GetLock();
  return lock ? lock->GetOrder() : 0;
}

// ---------------------------------------------------------------------------
// Lists.

Ptr<IEntity> TWorkflowDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TWorkflowDef>(this, buffer));
}
void TWorkflowDefList::InitSectors(const std::string& alias) {
  // The base set-up runs before the columns are looked up in the data set, an order the other
  // lists here keep too.
  TIDIndexedLayerEntityList::InitSectors(alias);
  BindColumnsStateDefs(DataSet(), {kNameColumn});
}

Ptr<IEntity> TStateDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TStateDef>(this, buffer));
}
void TStateDefList::InitSectors(const std::string& alias) {
  TIDIndexedLayerEntityList::InitSectors(alias);
  BindColumnsStateDefs(DataSet(), {kNameColumn, kSchemeIdColumn, "ИмяКартинки"});
}

Ptr<IEntity> TJumpDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TJumpDef>(this, buffer));
}
void TJumpDefList::InitSectors(const std::string& alias) {
  TIDIndexedLayerEntityList::InitSectors(alias);
  BindColumnsStateDefs(DataSet(), {kNameColumn, kFirstStateColumn, kSecondStateColumn});
}

Ptr<IEntity> TWorkflowInDocClassDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TWorkflowInDocClassDef>(this, buffer));
}
void TWorkflowInDocClassDefList::InitSectors(const std::string& alias) {
  // Unlike most lists here, this one and TActionOfJumpDefList build on the base without "ИД" in
  // its name. Their records are reached through other columns, here "ИДСвязи", and their getters
  // never read "ИД".
  TIndexedLayerEntityList::InitSectors(alias);
  BindColumnsStateDefs(DataSet(), {kSchemeIdColumn, "АлиасСлоя", "ИмяПоляССостоянием", kLinkIdColumn});
}

Ptr<IEntity> TActionDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TActionDef>(this, buffer));
}
void TActionDefList::InitSectors(const std::string& alias) {
  TIDIndexedLayerEntityList::InitSectors(alias);
  // More columns than the getters of TActionDef read. "ПозицияКнопки" is needed by the index set
  // below.
  BindColumnsStateDefs(DataSet(), {kNameColumn, "Примечание", "ИмяИконки", "ПозицияКнопки", "БезКнопки", "ИмяМакроса",
                          "Обратное", "ПринадлежитБюджету", "СобытиеНаФормированиеПараметров", kSchemeIdColumn});
  // The actions come in button order.
  DataSet()->SetIndexFieldNames("ПозицияКнопки");
}

Ptr<IEntity> TActionOfJumpDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TActionOfJumpDef>(this, buffer));
}
void TActionOfJumpDefList::InitSectors(const std::string& alias) {
  TIndexedLayerEntityList::InitSectors(alias);
  BindColumnsStateDefs(DataSet(), {kActionIdColumn, kJumpIdColumn});
}

Ptr<IEntity> TJumpInDocClassDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TJumpInDocClassDef>(this, buffer));
}
void TJumpInDocClassDefList::InitSectors(const std::string& alias) {
  TIDIndexedLayerEntityList::InitSectors(alias);
  BindColumnsStateDefs(DataSet(), {kDocClassLinkColumn, kJumpIdColumn});
}

Ptr<IEntity> TLocksForJumpDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TLocksForJumpDef>(this, buffer));
}
void TLocksForJumpDefList::InitSectors(const std::string& alias) {
  TIDIndexedLayerEntityList::InitSectors(alias);
  // Only the lock id is looked up here, although LocksOf also searches this layer by
  // "ИДЗаголовка".
  BindColumnsStateDefs(DataSet(), {"ИДБлокировки"});
}

// ---------------------------------------------------------------------------

Ptr<IWorkflowDef> FindWorkflowDef(const std::string& name) {
  // No record is at hand to supply an entity manager, so the list comes from SystemEntityList. An
  // empty name skips the search and ends in null.
  Ptr<ILayerEntityListEx> list = name.empty() ? nullptr : SystemEntityList(kWorkflowDefsAlias);
  Ptr<IWorkflowDef> found;
  // An unknown scheme name gives null and not an exception, unlike the getters that go through
  // FirstRecord, so callers have to test the result.
  if (!list || !list->FindEntityAs<IWorkflowDef>(kWorkflowNameColumn, {Variant(name)}, found)) return nullptr;
  return found;
}

void InitModule_uStateDef() {
  // The alias decides which record class the searches above get back. Each pair must fit the
  // interface the getters ask for: with another list under an alias, AsItf would find no such
  // interface, and FirstRecord would raise as if the record were missing.
  RegisterEntityListClass<TJumpDefList>(kJumpDefsAlias);
  RegisterEntityListClass<TStateDefList>(kStateDefsAlias);
  RegisterEntityListClass<TWorkflowDefList>(kWorkflowDefsAlias);
  RegisterEntityListClass<TWorkflowInDocClassDefList>(kWorkflowInDocClassDefsAlias);
  RegisterEntityListClass<TActionDefList>(kActionDefsAlias);
  RegisterEntityListClass<TActionOfJumpDefList>(kActionOfJumpDefsAlias);
  RegisterEntityListClass<TJumpInDocClassDefList>(kJumpInDocClassDefsAlias);
  RegisterEntityListClass<TLocksForJumpDefList>(kLocksForJumpDefsAlias);
}

namespace {
// The comma expression exists for its side effect: initialising this constant at program start
// hands over the routine under the name "uStateDef". The routine itself is not called here, so no
// list is registered yet at this point.
const bool kRoutineSetStateDefs = (SetModuleInitRoutine("uStateDef", &InitModule_uStateDef), true);
}  // namespace

}  // namespace vt
