// The handbook edited inside a request over the demo database: the
// preparation hook of the header's detail "Редактор", the bookkeeping up
// the owner chain and of the change records after a save, the undo of what
// the request says about a record, and the locks of a requested and of a
// decided request.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>
#include <functional>
#include <string>
#include <vector>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/referencedata/HandBookCommit.h"
#include "lib/referencedata/LoadRequest.h"
#include "lib/referencedata/NciRequestData.h"
#include "lib/referencedata/NormativeReferenceInfo.h"
#include "lib/referencedata/RequestEditor.h"
#include "lib/workflow/LockLayerCtrls.h"
#include "lib/workflow/Locks.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/Controls.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ObjectsBind.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// A flat handbook whose records the tests find by "Код". The same alias, put behind a prefix, also
// names the lock schema and the state that the hook keeps in the header's context.
constexpr const char* kEdTypes = "НСИ.ТипыУчреждений";
// The nested handbook: its detail "Мероприятия" holds the activities, and one test hangs the
// stages of kEdStages under them, which gives an owner chain of three levels.
constexpr const char* kEdPrograms = "НСИ.ГосПрограммы";

// A third level under the activities, stages of an activity (a handbook
// without a settings record), with one stage of activity 01.1.
const char* const kEdStages[] = {
    "insert into Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) values "
    "(8703100, 'Этапы мероприятий', 3, 'LayerData', 0, 0, 'НСИ.ГосПрограммы.Мероприятия.Этапы', 0)",
    "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
    "AggregationType, FieldPosition, Hidden, Required) values (8703101, 8703100, 'Мероприятие', 'Мероприятие', "
    "'IntField00', 13, 1, 'НСИ.ГосПрограммы.Мероприятия', 3, 10, 2, 1)",
    "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition, Width, Required, NaturalKey) values (8703102, 8703100, 'Код', 'Код', 'StrField00', 3, 1, 20, 20, 8, "
    "1, 1)",
    "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition, Width) values (8703103, 8703100, 'Наименование', 'Наименование', 'StrField01', 3, 2, 255, 30, 40)",
    "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
    "LinkedName, AggregationType, FieldPosition, Hidden) values (8703104, 8672010, 'Этапы', 'Этапы', NULL, 14, 3, "
    "'НСИ.ГосПрограммы.Мероприятия.Этапы', 'Мероприятие', 2, 50, 0)",
    "insert into LayerData (ID, LayerRef, IntField00, StrField00, StrField01, NaturalKey) values (8703110, 8703100, "
    "8672110, '1', 'Проект', '1')",
};

// Every test starts the program on its own copy of a database built once for the suite, so a test
// may save requests or run raw SQL without the next one noticing. The usual order is Header, then
// Editor, then Locate on the record to work on, because the undo, the locks and the details all go
// by the current record. The caller has to keep the header it got: what the hook ties to the
// header is finalized when the header goes.
class RequestEditorTest : public layertest::TDemoManagerCase {
 protected:
  // The demo database is built once and only copied per test. The Qt platform is set here, ahead
  // of any EnsureApplication call in a test, because Qt reads the variable when the application
  // object is made; with "offscreen" the grids need no display.
  static void SetUpTestSuite() {
    template_ = dbtest::CreateDemoDatabase("requesteditor");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
  }

  // The query manager is the manager's own and is used by the other helpers too, so parameters
  // left by an earlier statement are dropped first. The SQL goes past the layers: run it before
  // the layer that must see the rows is opened, or call Restart after it.
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  // Gives the first column of the first row as a number. No row gives 0 as well, so a query that
  // must tell Null from 0 has to say so itself, as the version check of the upgrade test does with
  // coalesce(..., -1).
  int Count(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, sql);
    Ptr<TStaticSet> rows = qm->GetSource();
    rows->First();
    return rows->Eof() ? 0 : rows->Fields(0)->AsInteger();
  }

  // Whether the header's detail creation reaches the hook (the demo
  // connects it by metadata).
  static bool HookConnected(ILayer& header) {
    // The delegate may be missing altogether when nothing was connected to the event, which counts
    // as not connected and is no failure here.
    Ptr<IControllerDelegate> d = header.GetDelegate("СозданиеДетализации");
    return d && d->ListenerCount() > 0;
  }
  // The header of a request number on its record: an existing one, or a
  // new one of the alias (saved, as the document editor saves it).
  Ptr<ILayer> Header(int number, const std::string& alias = "") {
    Ptr<ILayer> h = Layer(kNciHeaderLayer);
    // The document editor opens its header for changes.
    h->SetEditMode(1);
    h->Open(CoVariables::Create(), true);
    TStaticSet& d = *h->GetData();
    // A number that exists is used as the demo data has it, and the alias argument then has no
    // effect. A new number gets a bare header record with just the number and the alias, so it
    // starts without any change record.
    if (!d.Locate(kNciRequestNumberField, Variant(number))) {
      d.Append();
      SetNciField(d, kNciRequestNumberField, Variant(number));
      SetNciField(d, kNciLayerAliasField, Variant(alias));
      d.Post();
      h->Commit(false);
      // After the commit the cursor must stand on the new record again: the callers take the
      // editor and the change records off the header at once, and these must be the ones of this
      // request.
      EXPECT_TRUE(d.Locate(kNciRequestNumberField, Variant(number)));
    }
    return h;
  }
  // The editor of the header, the request loaded.
  Ptr<ILayer> Editor(ILayer& header) {
    Ptr<ILayer> e = header.GetDetail(kNciEditorDetail);
    EXPECT_TRUE(e);
    Ptr<IVariables> c = e->GetContextParams();
    // The history variable in the editor's context marks a request that is already loaded. Asking
    // for the same editor again therefore doesn't run the load a second time over records the test
    // may have changed.
    if (!c->Has(kNciHistoryVar)) {
      Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(e))}});
      CreateController(kNciLoadRequestController)->Perform(bag.get());
    }
    return e;
  }
  // Counts the listeners of an event whose class name equals cls exactly; a derived class with a
  // name of its own is not counted. An event without a delegate gives 0, through the check of d in
  // the loop condition, and a listener that is no IObject is passed over.
  static int Listeners(ILayer& layer, const std::string& event, const std::string& cls) {
    Ptr<IControllerDelegate> d = layer.GetDelegate(event);
    int n = 0;
    for (int i = 0; d && i < d->ListenerCount(); ++i)
      if (auto* o = dynamic_cast<IObject*>(d->GetListener(i).get()); o && o->GetClass() == cls) ++n;
    return n;
  }
  // Null reads as 0. For the status and count fields the tests thus treat "never set" and "set
  // back to 0" as the same thing; where the difference matters, look at the field itself.
  static int IntOf(TStaticSet& d, const char* field) {
    TField* f = d.FieldByName(field);
    return f->IsNull() ? 0 : f->AsInteger();
  }
  static std::vector<std::string> LockNames(ILockSchema& schema) {
    std::vector<std::string> out;
    for (int i = 0; i < schema.GetLockCount(); ++i) out.push_back(schema.GetLock(i)->GetName());
    return out;
  }
  // Asks the layer's customizer, which is where the locks have their say, and not the field's own
  // flags. The answer is for the current record, so position the layer first: the same key field
  // is locked on a stored record and open on an appended one.
  static bool CanModify(ILayer& layer, const std::string& field) {
    Ptr<ILayerCustomizerServices> s = Query<ILayerCustomizerServices>(layer.GetCustomizer());
    return s->CanModifyField(field, layer.GetData(), true);
  }
  // Returns the message of what the action threw, or "no error" when it ran through, so a test can
  // search the text for the expected part. Only exceptions derived from std::exception are caught;
  // others leave the helper and fail the test.
  static std::string ErrorOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  }
  // "key status" of the change records of a request, in key order.
  std::string Changes(int number) {
    // Reads the database and not the layers, so it shows only what has been saved. The inner
    // select turns the request number into its header record, the outer one takes the change
    // records pointing at it. One requested deletion of key 30 gives "30 1" and a line end; a
    // request without changes gives an empty string.
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, "select StrField01, IntField01 from LayerData where LayerRef = 8672030 and IntField00 in "
                           "(select ID from LayerData where LayerRef = 8672020 and IntField00 = " +
                               std::to_string(number) + ") order by StrField01");
    Ptr<TStaticSet> rows = qm->GetSource();
    std::string out;
    for (rows->First(); !rows->Eof(); rows->Next())
      out += rows->Fields(0)->AsString() + " " + rows->Fields(1)->AsString() + "\n";
    return out;
  }

  static inline std::string template_;
};

// ---- The hook ----------------------------------------------------------------------------

TEST_F(RequestEditorTest, TheEditorIsPreparedWithColumnsControllersAndLocks) {
  Ptr<ILayer> header = Header(4);
  ASSERT_TRUE(HookConnected(*header));
  // Asked before the editor exists, so the answer comes from the header's own locks: request 4 has
  // no decision yet and its number can still be changed.
  EXPECT_TRUE(CanModify(*header, kNciRequestNumberField)) << "a request being written";
  Ptr<ILayer> editor = Editor(*header);
  TStaticSet& d = *editor->GetData();
  // These columns exist in the data set only because the hook added them. Some of them must also
  // be in the layer's description, which is checked separately below, since a data set field and a
  // described field are two different things.
  for (const char* f : {kNciRequestNoteField, kNciRequestAdminNoteField, kNciDecisionField, kNciRecordCaptionKeyField,
                        kNciRecordContextField, kNciDetailCountField, kNciLockStatusPrimaryField})
    EXPECT_TRUE(d.FindField(f)) << f;
  Ptr<ILayerFieldsDescription> fields = editor->GetDescription()->GetFieldsDescription();
  for (const char* f : {kNciRequestNoteField, kNciRequestAdminNoteField, kNciRecordContextField})
    EXPECT_TRUE(fields->Find(f)) << f;
  // Find also makes the found field the current one of the description, and GetHidden and
  // GetDisplayLabel below speak about that one. Keep this call directly before them, or they would
  // answer for another field.
  ASSERT_TRUE(fields->Find(kNciRecordContextField));
  EXPECT_TRUE(fields->GetHidden());
  EXPECT_EQ(fields->GetDisplayLabel(), kNciContextLabel);
  EXPECT_EQ(d.UpdateRecordTypes(), rtAll);
  // Event, class of the listener, and the least number of listeners expected. It is a lower bound
  // because the layer may bring further listeners of the same class. The edit check has 0 here and
  // gets an expectation of its own after the loop. "ПослеПринятияИзменений" stands twice since two
  // controllers listen to it.
  const std::vector<std::tuple<const char*, const char*, int>> connected = {
      {"ДоСохраненияИзменений", "TCancelHistoryLayerUpdatesAfterError", 1},
      {"НоваяЗапись", "TNCIOnNewRecordController", 1},
      {"ПослеУдаленияЗаписи", "TCalcModifedRecordForCaption", 1},
      {"ПослеПринятияИзменений", "TCalcModifedRecordForCaption", 1},
      {"ПослеПринятияИзменений", "TNCIPostNewRecordController", 1},
      {"ПослеОтменыИзмененийЗаписи", "TCalcModifedRecordForCaption", 1},
      {"СозданиеДетализации", "TBeforeOpenLayerHandBookController", 1},
      {"ДоПримененияИзмененийВСлое", "TSkipLayerUpdateStatusController", 1},
      {"ФормированиеОписанияКонвейераДляВычисленияНаСлое", "TAddCalcToPipeLineController", 1},
      {"ФормированиеЗапросовНаВставку", "TCreateCommitQueryForLayer", 1},
      {"ПолучениеОграниченийДляСлоя", "TSendLayerUserRightToDetailLayer", 1},
      {locks::kCanModifyFieldEvent, "TCanModifyFieldController", 0},
  };
  for (const auto& [event, cls, n] : connected) EXPECT_GE(Listeners(*editor, event, cls), n) << event << " " << cls;
  EXPECT_EQ(Listeners(*editor, locks::kCanModifyFieldEvent, "TCanModifyFieldController") > 0, true)
      << "the schema's own edit check comes with the bind";
  // The schema of the request is kept in the header's context.
  Ptr<ILockSchema> schema =
      Query<ILockSchema>(header->GetContextParams()->Value(std::string(kNciLockPrefix) + kEdTypes).AsInterface());
  ASSERT_TRUE(schema);
  // Exactly one of each name is wanted, not at least one: the same schema object serves every
  // editor under the header, and a lock added again would show up as 2.
  const std::vector<std::string> names = LockNames(*schema);
  for (const char* n : {kNciNaturalKeyLock, kNciLockAllActions, kNciUnlockAll, kNciUnlockInsertDelete})
    EXPECT_EQ(std::count(names.begin(), names.end(), n), 1) << n;
  // The request's records are shown: 40 added, 20 modified, 30 deleted.
  ASSERT_TRUE(d.Locate("Код", Variant("30")));
  // A record the request deletes stays in the editor and can be located. The request's status
  // field says that it is to go; the data set's own update status is a separate matter.
  EXPECT_EQ(IntOf(d, kNciUpdateStatusField), nusDeleted);
}

TEST_F(RequestEditorTest, OtherDetailsOnlyLoseTheFuidRestriction) {
  Ptr<ILayer> programs = Layer(kEdPrograms);
  programs->Open(CoVariables::Create(), true);
  // The number of fields before the hook runs is the yardstick: for a detail that is not the
  // editor the hook must not add a single column.
  const int fields = programs->GetData()->FieldCount();
  for (const char* name : {"Мероприятия", "Изменения"}) {
    // Both passes work on the same context. The first one, for the activities, takes the two
    // variables out, so they are set anew here before "Изменения" is tried, whose variables must
    // still be there afterwards.
    Ptr<IVariables> context = programs->GetContextParams();
    context->SetValue("$Layer.FUID", Variant(7));
    context->SetValue("$Layer.FUID.Ограничение", Variant(std::string("=")));
    Ptr<IParamValues> bag = NewParams({{"ИмяДетализации", Variant(std::string(name))},
                                       {"Детализация", Variant(Ptr<IInterface>(programs))},
                                       {"Контекст", Variant(Ptr<IInterface>(context))}});
    // The hook is called directly with a hand-made bag instead of through GetDetail. It goes by
    // the name in "ИмяДетализации", so one open layer can play the part of either detail.
    CreateController(kNciPrepareEditorController)->Perform(bag.get());
    const bool keeps = std::string(name) == "Изменения";
    EXPECT_EQ(context->Has("$Layer.FUID"), keeps) << name;
    EXPECT_EQ(context->Has("$Layer.FUID.Ограничение"), keeps) << name;
    EXPECT_EQ(programs->GetData()->FieldCount(), fields) << name;
    EXPECT_EQ(Listeners(*programs, "НоваяЗапись", "TNCIOnNewRecordController"), 0) << name;
  }
}

TEST_F(RequestEditorTest, AnEditorOutsideARequestGetsTheSaveGuardButNoLocks) {
  // The owner is a plain handbook and not a request header. The hook has no request to take a lock
  // schema or a state from, yet the columns and the bookkeeping controllers must still be put on
  // the editor.
  Ptr<ILayer> owner = Layer(kEdTypes);
  owner->Open(CoVariables::Create(), true);
  Ptr<ILayer> editor = Layer(kEdTypes);
  editor->Open(CoVariables::Create(), true);
  Ptr<IParamValues> bag = NewParams({{"ИмяДетализации", Variant(std::string(kNciEditorDetail))},
                                     {"Детализация", Variant(Ptr<IInterface>(editor))},
                                     {"Слой", Variant(Ptr<IInterface>(owner))},
                                     {"Контекст", Variant(Ptr<IInterface>(editor->GetContextParams()))}});
  CreateController(kNciPrepareEditorController)->Perform(bag.get());
  EXPECT_EQ(Listeners(*editor, "ДоСохраненияИзменений", "TCancelHistoryLayerUpdatesAfterError"), 1);
  EXPECT_EQ(Listeners(*editor, "ПолучениеОграниченийДляСлоя", "TSendLayerUserRightToDetailLayer"), 0);
  EXPECT_EQ(Listeners(*editor, "НоваяЗапись", "TNCIOnNewRecordController"), 1);
  EXPECT_TRUE(editor->GetData()->FindField(kNciLockStatusPrimaryField));
  // Under a request header the hook would leave the schema under the first name. Both names are
  // looked for in the owner's context, since that is where a later editor would pick them up.
  for (const std::string& n : {std::string(kNciLockPrefix) + kEdTypes, std::string(kNciStatePrefix) + kEdTypes})
    EXPECT_FALSE(owner->GetContextParams()->Has(n)) << n;
}

TEST_F(RequestEditorTest, ASecondEditorUnderOneHeaderReusesTheSchemaAndAddsNoUnlockTwice) {
  Ptr<ILayer> header = Header(4);
  Ptr<ILayer> editor = Editor(*header);
  const std::string key = std::string(kNciLockPrefix) + kEdTypes;
  // Kept as the plain interface pointer, so that the comparison below is one of identity: the
  // second editor must find the very same schema object, not an equal one built again.
  Ptr<IInterface> first = header->GetContextParams()->Value(key).AsInterface();
  Ptr<ILayer> second = Layer(kEdTypes);
  second->Open(CoVariables::Create(), true);
  Ptr<IParamValues> bag = NewParams({{"ИмяДетализации", Variant(std::string(kNciEditorDetail))},
                                     {"Детализация", Variant(Ptr<IInterface>(second))},
                                     {"Слой", Variant(Ptr<IInterface>(header))},
                                     {"Контекст", Variant(Ptr<IInterface>(second->GetContextParams()))}});
  // The second run meets a schema that already holds the unlocks from the first editor. Adding
  // them without looking would give a count of 2 for each name in the loop below.
  CreateController(kNciPrepareEditorController)->Perform(bag.get());
  Ptr<ILockSchema> schema = Query<ILockSchema>(header->GetContextParams()->Value(key).AsInterface());
  EXPECT_EQ(Ptr<IInterface>(schema).get(), first.get());
  const std::vector<std::string> names = LockNames(*schema);
  for (const char* n : {kNciUnlockAll, kNciUnlockInsertDelete})
    EXPECT_EQ(std::count(names.begin(), names.end(), n), 1) << n;
}

// The editor's lock bind holds on to itself through its connections on the
// editor, so only finalizing lets it go: it is the header's and is
// finalized when the header goes, for a request being written (4) and a
// decided one (5); then nothing the hook made holds the editor.
TEST_F(RequestEditorTest, TheEditorsLockBindGoesWithItsHeader) {
  for (const int number : {4, 5}) {
    Ptr<ILayer> header = Header(number);
    Ptr<ILayer> editor = Layer(kEdTypes);
    editor->Open(CoVariables::Create(), true);
    // Taken before the hook runs, so everything the hook connects to the editor counts on top of
    // it and the test can demand the exact number back at the end.
    const int refs = editor->RefCount();
    // An own cache passed as "СвязьКэш" receives the bind the hook makes. It is the test's only
    // way to get hold of that object and watch its finalizing.
    Ptr<IObjectCache> binds(Make<TObjectCache>());
    Ptr<IParamValues> bag = NewParams({{"ИмяДетализации", Variant(std::string(kNciEditorDetail))},
                                       {"Детализация", Variant(Ptr<IInterface>(editor))},
                                       {"Слой", Variant(Ptr<IInterface>(header))},
                                       {"Контекст", Variant(Ptr<IInterface>(editor->GetContextParams()))},
                                       {"СвязьКэш", Variant(Ptr<IInterface>(binds))}});
    CreateController(kNciPrepareEditorController)->Perform(bag.get());
    ASSERT_EQ(binds->Get_Count(), 1) << number;
    Ptr<IObject> bind = binds->Get_Objects(0);
    EXPECT_FALSE(bind->Finalized()) << number;
    // The bag holds references to the header, the editor and the cache. It has to go before the
    // header pointer is cleared; otherwise the header would live on, the bind would not be
    // finalized, and the editor's count could not come back to its old value.
    bag = nullptr;
    header = nullptr;
    EXPECT_TRUE(bind->Finalized()) << number;
    // The bind object itself still exists here, as both the cache and the local pointer hold it.
    // The count is back all the same, which shows that finalizing cuts the connections to the
    // editor and does not wait for the bind to be destroyed.
    EXPECT_EQ(editor->RefCount(), refs) << number << ": nothing the hook made holds the editor any more";
  }
}

// The change records of a request are a detail with details of their own,
// so their grid gets the copy commands; the commands' handler refers to
// the layer and goes with the grid, never kept by the layer's customizer
// (that would hold the layer, its header and the manager forever).
TEST_F(RequestEditorTest, TheChangeGridsCopyCommandsGoWithTheGrid) {
  Ptr<ILayer> header = Header(4);
  Ptr<ILayer> changes = header->GetDetail(kNciChangesDetail);
  ASSERT_TRUE(changes);
  ASSERT_TRUE(changes->GetCaption());
  ASSERT_GT(changes->GetDetailsCount(), 0);
  Ptr<ILayerCustomizerServices> services = Query<ILayerCustomizerServices>(changes->GetCustomizer());
  ASSERT_TRUE(services);
  // Measured after the customizer's services were fetched, so that only references taken by the
  // grid and its menu make the difference checked below.
  const int refs = changes->RefCount();
  auto* grid = NewControl<TCoolGrid>(nullptr);
  grid->SetDataSet(changes->GetData());
  services->CustomizeGrid(*grid);
  ASSERT_TRUE(grid->PopupMenu());
  EXPECT_EQ(grid->PopupMenu()->Items().Count(), 2);
  EXPECT_GT(changes->RefCount(), refs);  // the menu's commands refer to it
  // The grid was made without an owner, so the test must free it. With the grid go its menu and
  // the commands' handler, and the count must be exactly what it was; one reference left over
  // would mean that something outside the grid kept the handler.
  FreeControl(grid);
  EXPECT_EQ(changes->RefCount(), refs);
}

TEST_F(RequestEditorTest, SchemaNamesComeFromTheSettingsOrTheEmptyStandardSchema) {
  Ptr<IVariables> context = CoVariables::Create();
  // Gives the settings record of the first handbook a schema name of its own. The other aliases
  // have no name to offer, and so each of them must come out as the empty standard schema.
  Exec("update LayerData set StrField01 = 'Демо.БлокировкиЗаявок' where ID = 8678113");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {kEdTypes, "Демо.БлокировкиЗаявок"},
      {kEdPrograms, kNciEmptyLockSchema},
      {"НСИ.Организации", kNciEmptyLockSchema},  // no settings record
      {"x' or '1'='1", kNciEmptyLockSchema},
  };
  // One context serves all the calls, so the settings layer opened by the first is found again by
  // the others. The alias with quote marks must be matched as plain text: no record has that name,
  // and the result is the same as for an unknown handbook.
  for (const auto& [alias, schema] : cases) EXPECT_EQ(GetLockSchemaNameForLayer(alias, context.get()), schema) << alias;
  // The settings layer is opened once and kept.
  Ptr<IInterface> kept = context->Value(kNciSettingsLayer).AsInterface();
  // Asking again gives back the layer stored in the context, the same object and not a second one
  // opened over the same settings.
  EXPECT_EQ(GetNCIConfigLayer(context.get()).get(), Query<ILayer>(kept).get());
}

TEST_F(RequestEditorTest, NestedDetailsAreTheEditorsToo) {
  for (const char* sql : kEdStages) Exec(sql);
  // The inserts add a layer and a detail field to the activities, that is, descriptions as well as
  // data. The start from scratch makes sure that no description read before the inserts is still
  // in use.
  Restart();
  // Request 7 is new and has no changes, so the counts up the chain start from 0 and the single
  // edit below accounts for the whole result.
  Ptr<ILayer> header = Header(7, kEdPrograms);
  Ptr<ILayer> editor = Editor(*header);
  ASSERT_TRUE(editor->GetData()->Locate("Код", Variant("01")));
  Ptr<ILayer> activities = editor->GetDetail("Мероприятия");
  ASSERT_TRUE(activities->GetData()->Locate("Код", Variant("01.1")));
  Ptr<ILayer> stages = activities->GetDetail("Этапы");
  // The hook ran for the editor only by way of the header. Each level connects the detail
  // controller for the one below it, so the stages, two levels down, must have the same columns
  // and controllers as the activities.
  for (ILayer* l : {activities.get(), stages.get()}) {
    for (const char* f : {kNciRequestNoteField, kNciRecordCaptionKeyField, kNciDetailCountField, kNciLockStatusPrimaryField})
      EXPECT_TRUE(l->GetData()->FindField(f)) << l->GetAlias() << " " << f;
    EXPECT_TRUE(l->GetDescription()->GetFieldsDescription()->Find(kNciRequestAdminNoteField)) << l->GetAlias();
    EXPECT_EQ(Listeners(*l, "СозданиеДетализации", "TBeforeOpenLayerHandBookController"), 1) << l->GetAlias();
    EXPECT_EQ(Listeners(*l, "ФормированиеЗапросовНаУдаление", "TCreateCommitQueryForLayer"), 1) << l->GetAlias();
  }
  // One changed stage raises the activity's count and the programme's: a
  // single changed record reaches the grand-owner.
  TStaticSet& s = *stages->GetData();
  ASSERT_TRUE(s.Locate("Код", Variant("1")));
  s.Edit();
  s.FieldByName("Наименование")->SetValue(Variant(std::string("Проект сметы")));
  s.Post();
  // The count was never asked for: posting the stage has to carry it up. The activity counts its
  // changed stage, and the programme counts the activity below which something changed, although
  // neither record was edited itself.
  EXPECT_EQ(IntOf(*activities->GetData(), kNciDetailCountField), 1);
  EXPECT_EQ(IntOf(*editor->GetData(), kNciDetailCountField), 1);
  // Taken back, the counts come back to 0 up the chain.
  s.Edit();
  s.FieldByName("Наименование")->SetValue(Variant(std::string("Проект")));
  s.Post();
  // Writing the old text back is still an edit to the data set and leaves the stage marked as
  // changed. The status is therefore reset by hand, and UpdateCaption is called to count again
  // from the stages upward; without the call both owners would keep their 1.
  s.SetUpdateStatus(usUnmodified);
  UpdateCaption(stages.get());
  EXPECT_EQ(IntOf(*activities->GetData(), kNciDetailCountField), 0);
  EXPECT_EQ(IntOf(*editor->GetData(), kNciDetailCountField), 0);
}

// ---- Bookkeeping --------------------------------------------------------------------------

TEST_F(RequestEditorTest, DeletedRecordStaysRequestedAndAnAddedOneThatIsDeletedVanishes) {
  Ptr<ILayer> header = Header(8, kEdTypes);
  Ptr<ILayer> editor = Editor(*header);
  TStaticSet& d = *editor->GetData();
  ASSERT_TRUE(d.Locate("Код", Variant("30")));
  // Two deletions with different outcomes. Record 30 exists in the handbook, so its deletion has
  // to be remembered as a request; record 60 was added in the same session and never saved, so
  // nothing about it is worth keeping.
  d.Delete();
  d.Append();
  d.FieldByName("Код")->SetValue(Variant(std::string("60")));
  d.FieldByName("Наименование")->SetValue(Variant(std::string("Фонд")));
  d.Post();
  ASSERT_TRUE(d.Locate("Код", Variant("60")));
  d.Delete();
  SaveRequest(*header, *editor);
  ASSERT_TRUE(d.Locate("Код", Variant("30")));
  EXPECT_EQ(IntOf(d, kNciUpdateStatusField), nusDeleted);
  // After the save the data set considers record 30 settled while the request's status still says
  // deleted. The two must not be mixed up: a pending data set deletion would be sent out again
  // with the next save.
  EXPECT_EQ(d.UpdateStatus(), usUnmodified);
  EXPECT_FALSE(d.Locate("Код", Variant("60")));
  EXPECT_EQ(Changes(8), "30 1\n");
  // The handbook table still has its three records 10, 20 and 30. Saving the request writes the
  // change records only.
  EXPECT_EQ(Count("select count(*) from LayerData where LayerRef = 8678100"), 3);
}

TEST_F(RequestEditorTest, AChangeRecordKeptForItsDetailsGoesWithTheLastOfThem) {
  Ptr<ILayer> header = Header(1);
  Ptr<ILayer> editor = Editor(*header);
  Ptr<ILayer> changes = header->GetDetail(kNciChangesDetail);
  TStaticSet& c = *changes->GetData();
  // 01 is kept (status 0) for activity 01.3 below it.
  ASSERT_TRUE(c.Locate(kNciNaturalKeyField, Variant("01")));
  // With status 0 the change record of 01 asks for nothing itself. What keeps it is the count of
  // changed details below it, and that count is what the recalculation has to work out.
  c.Edit();
  SetNciField(c, kNciStatusField, Variant(0));
  c.Post();
  UpdateforCaptionModifedDetails(editor.get());
  ASSERT_TRUE(c.Locate(kNciNaturalKeyField, Variant("01")));
  EXPECT_EQ(IntOf(c, kNciDetailCountField), 1);
  ASSERT_TRUE(c.Locate(kNciNaturalKeyField, Variant("01.3")));
  // With activity 01.3 gone the count of 01 falls from 1 to 0. Status 0 and count 0 together leave
  // no reason to keep the record, so the next recalculation removes it; 02 has a status of its own
  // and must stay.
  c.Delete();
  UpdateforCaptionModifedDetails(editor.get());
  EXPECT_FALSE(c.Locate(kNciNaturalKeyField, Variant("01")));
  EXPECT_TRUE(c.Locate(kNciNaturalKeyField, Variant("02")));
}

TEST_F(RequestEditorTest, ANewDetailRecordHasItsOwnerChainBeforeTypingAndItsKeyAfterPosting) {
  Ptr<ILayer> header = Header(9, kEdPrograms);
  Ptr<ILayer> editor = Editor(*header);
  ASSERT_TRUE(editor->GetData()->Locate("Код", Variant("02")));
  Ptr<ILayer> activities = editor->GetDetail("Мероприятия");
  TStaticSet& a = *activities->GetData();
  // Nothing has been typed yet, but the new activity must already carry the key of programme 02,
  // its owner. The record's own key can only be formed once its code is known, which is why it is
  // checked after the post.
  a.Append();
  EXPECT_EQ(a.FieldByName(kNciRecordCaptionKeyField)->AsString(), "02");
  a.FieldByName("КодБК")->SetValue(Variant(std::string("0909")));
  a.FieldByName("Код")->SetValue(Variant(std::string("02.2")));
  a.FieldByName("Наименование")->SetValue(Variant(std::string("Скорая помощь")));
  a.Post();
  EXPECT_EQ(a.FieldByName(kNciRecordKeyField)->AsString().find("02.2") != std::string::npos, true)
      << a.FieldByName(kNciRecordKeyField)->AsString();
}

TEST_F(RequestEditorTest, SideImageByDecision) {
  Ptr<ILayer> types = Layer(kEdTypes);
  types->Open(CoVariables::Create(), true);
  TStaticSet& d = *types->GetData();
  // The layer was opened without the editor's hook and so lacks the decision column that the
  // controller reads.
  NciAddDataSetField(d, kNciDecisionField, TFieldType::ftInteger);
  EnsureApplication();
  TCoolGrid grid;
  grid.SetDataSet(&d);
  // Decision, expected picture index, expected hint; "-" stands for a parameter the controller did
  // not set. No decision gives neither. A value other than 0 or 1, such as 5, shows the same
  // picture as a rejection but with an empty hint.
  const std::vector<std::tuple<Variant, const char*, const char*>> cases = {
      {Variant::Null(), "-", "-"}, {Variant(1), "1", "Принята"}, {Variant(0), "0", "Отклонена"}, {Variant(5), "0", ""}};
  for (const auto& [state, index, hint] : cases) {
    d.First();
    d.Edit();
    SetNciField(d, kNciDecisionField, state);
    d.Post();
    // A fresh bag for each case: the controller answers by writing into it, and an index left from
    // the case before would hide that nothing was set this time.
    Ptr<IParamValues> bag = NewParams({{"Грид", ObjectValue(&grid)}});
    CreateController(kNciSideImageController)->Perform(bag.get());
    EXPECT_EQ(bag->CheckValue("Индекс") ? bag->AsString("Индекс") : "-", index) << index;
    EXPECT_EQ(bag->CheckValue("Хинт") ? bag->AsString("Хинт") : "-", hint) << index;
  }
}

TEST_F(RequestEditorTest, RightsOfADetailNeedTheUserService) {
  Ptr<ILayer> types = Layer(kEdTypes);
  Ptr<IVariables> context = CoVariables::Create();
  Ptr<IParamValues> bag = NewParams({{"Контекст", Variant(Ptr<IInterface>(context))},
                                     {"Слой", Variant(Ptr<IInterface>(types))}});
  Ptr<IInterface> users = ObjectFactory().GetObject(kUserAndGroupsManagerName);
  // The service may or may not be registered in this run. If it is, the call must succeed first;
  // then the service is taken out to provoke the error, with the local pointer keeping the object
  // alive meanwhile.
  if (users) {
    EXPECT_EQ(ErrorOf([&] { CreateController(kNciUserRightController)->Perform(bag.get()); }), "no error");
    ObjectFactory().UnregisterObject(kUserAndGroupsManagerName);
  }
  const std::string error = ErrorOf([&] { CreateController(kNciUserRightController)->Perform(bag.get()); });
  // The factory serves the whole process, so the service is put back before anything is checked.
  // Later tests then find it again whatever the expectations below come to.
  if (users) ObjectFactory().RegisterObject(kUserAndGroupsManagerName, users, false);
  EXPECT_NE(error.find(kNciNoUserServiceMessage), std::string::npos) << error;
  Ptr<IParamValues> empty = NewParams();
  EXPECT_NE(ErrorOf([&] { CreateController(kNciUserRightController)->Perform(empty.get()); }).find("Контекст"),
            std::string::npos);
}

// ---- Undo -----------------------------------------------------------------------------------

TEST_F(RequestEditorTest, UndoTakesBackAddedModifiedAndDeletedRecords) {
  // Adds an old-value row to the change record of key 20 for a field named "Пропавшее", which the
  // handbook doesn't have. The undo must pass over it and still restore the fields that exist.
  Exec("insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, "
       "StrField03, StrField04, StrField05, StrField06, IntField02) values (8703120, 8672050, NULL, 8678122, "
       "'Пропавшее', 'X', 'Y', 2, 'НСИ.ТипыУчреждений', '20', '', '', 4)");
  Ptr<ILayer> header = Header(4);
  Ptr<ILayer> editor = Editor(*header);
  TStaticSet& d = *editor->GetData();
  ASSERT_TRUE(d.Locate("Код", Variant("40")));
  CancelDetailUpdates(editor.get(), false, false);
  // Undoing an addition deletes the record, and the data set may still show it with the status of
  // a deleted one. Both are accepted: not to be found, or found as deleted.
  EXPECT_TRUE(!d.Locate("Код", Variant("40")) || d.UpdateStatus() == usDeleted);
  // The modified record gets every old value back; the row of a field the
  // layer no longer has is passed over.
  ASSERT_TRUE(d.Locate("Код", Variant("20")));
  CancelDetailUpdates(editor.get(), false, false);
  ASSERT_TRUE(d.Locate("Код", Variant("20")));
  EXPECT_EQ(d.FieldByName("Наименование")->AsString(), "Бюджетное");
  EXPECT_EQ(IntOf(d, kNciUpdateStatusField), 0);
  // A modified record keeps a trace of the undo. Its request status goes back to 0, and the
  // decision field says cancelled and not rejected or empty.
  EXPECT_EQ(IntOf(d, kNciDecisionField), kNciDecisionCancelled);
  ASSERT_TRUE(d.Locate("Код", Variant("30")));
  CancelDetailUpdates(editor.get(), false, false);
  EXPECT_EQ(IntOf(d, kNciUpdateStatusField), 0);
  // Up to here the undo lives in the editor alone. The stored change records disappear with the
  // save that follows, after which the request has none left.
  EXPECT_TRUE(editor->GetUpdatesPending());
  SaveRequest(*header, *editor);
  EXPECT_EQ(Changes(4), "");
}

TEST_F(RequestEditorTest, UndoOfARequestedDeletionTakesBackItsDetailsWithAndWithoutCascade) {
  // Nothing is saved in the loop, so the second pass opens request 1 as it is stored, with
  // activity 01.3 still added, and not as the first pass left it.
  for (const bool cascade : {false, true}) {
    Ptr<ILayer> header = Header(1);
    Ptr<ILayer> editor = Editor(*header);
    TStaticSet& d = *editor->GetData();
    ASSERT_TRUE(d.Locate("Код", Variant("01")));
    Ptr<ILayer> activities = editor->GetDetail("Мероприятия");
    ASSERT_TRUE(activities->GetData()->Locate("Код", Variant("01.3"))) << cascade;
    // 01 stands as a requested deletion.
    d.FieldByName(kNciUpdateStatusField)->Sector()->SetBufVariant(d.CurrentBuffer(), Variant(nusDeleted));
    // The status was written straight into the current record's buffer, without Edit and Post. The
    // record thus looks like a requested deletion while no posting event has run and no count has
    // been touched before the undo starts.
    CancelDetailUpdates(editor.get(), false, cascade);
    TStaticSet& a = *activities->GetData();
    EXPECT_TRUE(!a.Locate("Код", Variant("01.3")) || a.UpdateStatus() == usDeleted) << cascade;
    EXPECT_EQ(IntOf(d, kNciUpdateStatusField), 0) << cascade;
  }
  // Cascade over a record whose details hold no change is the plain undo.
  Ptr<ILayer> header = Header(1);
  Ptr<ILayer> editor = Editor(*header);
  TStaticSet& d = *editor->GetData();
  ASSERT_TRUE(d.Locate("Код", Variant("02")));
  CancelDetailUpdates(editor.get(), false, true);
  // Request 1 changes the name of programme 02. The stored name is back even with cascade asked
  // for, so having nothing to undo in the details doesn't keep the record itself from being
  // undone.
  EXPECT_EQ(d.FieldByName("Наименование")->AsString(), "Развитие здравоохранения");
}

TEST_F(RequestEditorTest, SwitchedOffEventsAreOnAgainAfterAFailingUndo) {
  Ptr<ILayer> header = Header(4);
  Ptr<ILayer> editor = Editor(*header);
  // Throws out of the event after posting, which the undo sets off itself. The undo is thereby
  // broken off in the middle, while the events it switches off are still off.
  struct TFails : TBaseObject, IController {
    void Perform(IParamValues*) override { throw Exception("сбой после поста"); }
  };
  // Does nothing; it is connected so that each of the three events has a delegate whose disabled
  // flag can be read at the end.
  struct TNothing : TBaseObject, IController {
    void Perform(IParamValues*) override {}
  };
  for (const char* e : {"ВыборЗаписиИзСправочника", "ПроверкаЗначенияВПоле", "ИзменениеЗначенияВПоле"})
    editor->ConnectController(e, Make<TNothing>());
  editor->ConnectController("ПослеПринятияИзменений", Make<TFails>());
  ASSERT_TRUE(editor->GetData()->Locate("Код", Variant("20")));
  // The error must reach the caller of RollBackRecord and not be swallowed, and yet the events
  // have to be on again. An event left off would silently disable the checks on every later edit
  // in this editor.
  EXPECT_NE(ErrorOf([&] { RollBackRecord(editor.get()); }).find("сбой после поста"), std::string::npos);
  for (const char* e : {"ВыборЗаписиИзСправочника", "ПроверкаЗначенияВПоле", "ИзменениеЗначенияВПоле"})
    EXPECT_FALSE(editor->GetDelegate(e)->Get_Disabled()) << e;
}

TEST_F(RequestEditorTest, TheMenuOffersBothUndosAndCtrlShiftZRunsThePlainOne) {
  Ptr<ILayer> header = Header(1);
  Ptr<ILayer> editor = Editor(*header);
  // The state variable decides whether the menu is offered: 1 here gives it, and the same editor
  // with 0 further down gives none.
  editor->GetContextParams()->SetValue(kNciHeaderStateVar, Variant(1));
  EnsureApplication();
  TCoolGrid grid;
  grid.SetDataSet(editor->GetData());
  Ptr<IController> menu = CreateController(kNciUndoMenuController);
  Ptr<IParamValues> bag = NewParams({{"Грид", ObjectValue(&grid)},
                                     {"Слой", Variant(Ptr<IInterface>(editor))},
                                     {"Представление", ObjectValue(&grid)}});
  menu->Perform(bag.get());
  ASSERT_TRUE(grid.PopupMenu());
  EXPECT_TRUE(grid.PopupMenu()->Items().Find(kNciUndoItem));
  EXPECT_TRUE(grid.PopupMenu()->Items().Find(kNciUndoCascadeItem));
  TStaticSet& d = *editor->GetData();
  ASSERT_TRUE(d.Locate("Код", Variant("02")));
  // The code of the Z key. The handler is called directly in place of a real key press, with Ctrl
  // and Shift given as the shift state.
  int key = 90;
  ASSERT_TRUE(grid.OnKeyUp);
  grid.OnKeyUp(nullptr, key, ssCtrl | ssShift);
  // The undo may leave the cursor elsewhere, so the record is looked up again before its name is
  // read.
  ASSERT_TRUE(d.Locate("Код", Variant("02")));
  EXPECT_EQ(d.FieldByName("Наименование")->AsString(), "Развитие здравоохранения");
  // Made by name it needs its layer.
  Ptr<IParamValues> none = NewParams();
  EXPECT_NE(ErrorOf([&] { CreateController(kNciUndoController)->Perform(none.get()); }).find("Слой"), std::string::npos);
  // A request that is not editable gets no menu.
  TCoolGrid other;
  // A second grid is needed for the refusal, because the first one already has its menu and would
  // prove nothing.
  other.SetDataSet(editor->GetData());
  editor->GetContextParams()->SetValue(kNciHeaderStateVar, Variant(0));
  Ptr<IParamValues> bag2 = NewParams({{"Грид", ObjectValue(&other)},
                                      {"Слой", Variant(Ptr<IInterface>(editor))},
                                      {"Представление", ObjectValue(&other)}});
  CreateController(kNciUndoMenuController)->Perform(bag2.get());
  EXPECT_FALSE(other.PopupMenu());
}

// ---- Locks ------------------------------------------------------------------------------------

TEST_F(RequestEditorTest, ADecidedRequestTakesNoInsertionDeletionOrChange) {
  for (const char* date : {"AcceptDate", "RejectDate", ""}) {
    // Both dates are cleared at the start of each pass, so a request never has more than the one
    // date its pass sets.
    Exec("update LayerData set AcceptDate = NULL, RejectDate = NULL where ID = 8703010");
    if (*date) Exec(std::string("update LayerData set ") + date + " = '2026-02-01' where ID = 8703010");
    // The dates were changed by SQL, past the layers. The header has to be read anew, as the locks
    // of the editor follow from its decision.
    Restart();
    Ptr<ILayer> header = Header(5);
    Ptr<ILayer> editor = Editor(*header);
    Ptr<ILayerCustomizerServices> s = Query<ILayerCustomizerServices>(editor->GetCustomizer());
    ASSERT_TRUE(editor->GetData()->Locate("Код", Variant("10")));
    // What the three permissions must be in this pass: all granted when no date was set, all
    // refused for an accepted as well as for a rejected request.
    const bool free = *date == 0;
    EXPECT_EQ(s->CanInsertRecords(), free) << date;
    EXPECT_EQ(s->CanDeleteRecords(), free) << date;
    EXPECT_EQ(CanModify(*editor, "Наименование"), free) << date;
  }
}

TEST_F(RequestEditorTest, KeyFieldsAreEditableOnANewRecordOnly) {
  Ptr<ILayer> header = Header(4);
  Ptr<ILayer> editor = Editor(*header);
  TStaticSet& d = *editor->GetData();
  ASSERT_TRUE(d.Locate("Код", Variant("10")));
  // Record 10 already exists in the handbook, and a change record finds its target by the key. The
  // key is therefore fixed while the name stays open; the appended record below has no such tie
  // yet.
  EXPECT_FALSE(CanModify(*editor, "Код"));
  EXPECT_TRUE(CanModify(*editor, "Наименование"));
  d.Append();
  EXPECT_TRUE(CanModify(*editor, "Код"));
  d.Cancel();
  // The lock's field entries: the key, once, also for a nested layer.
  Ptr<ILockInfo> lock(Make<TSimpleLockInfo>("k", 1, Ptr<IList>(Make<TArrayList>()), Ptr<IList>(Make<TArrayList>()),
                                            Ptr<IInterface>(Make<TLockCtrls>())));
  // The second argument is the path before the field name, empty for the layer itself. The details
  // are entered with their own path, so the activities' key becomes "Мероприятия.Код" and stays
  // apart from the programme's "Код". A count of 1 also shows that no field was entered twice.
  AddLocksByDescr(Layer(kEdPrograms)->GetDescription().get(), "", *lock);
  std::vector<std::string> names;
  for (int i = 0; i < lock->GetFieldCount(); ++i) names.push_back(lock->GetField(i)->GetFieldName());
  EXPECT_EQ(std::count(names.begin(), names.end(), "Код"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Мероприятия.Код"), 1);
}

TEST_F(RequestEditorTest, TheUnitsNamesOfTheEditorAreRegistered) {
  for (const char* name : {kNciPrepareEditorController, kNciSystemFieldsController, kNciSideImageController,
                           kNciDisableFuidController, kNciUserRightController, kNciFacialAccController,
                           kNciDestroyInCacheController, "Платформа.ПередатьОграничениеПоПравам",
                           "Платформа.ПередатьОграничениеПоЛицевомуСчету"})
    EXPECT_TRUE(ControllerRegistered(name)) << name;
  // Classes: every creation by name a new instance.
  for (const char* name : {kNciUndoMenuController, kNciUndoController})
    EXPECT_NE(CreateController(name).get(), CreateController(name).get()) << name;
  // The FUID filter is switched off by name.
  Ptr<ILayer> types = Layer(kEdTypes);
  types->GetContextParams()->SetValue("$Layer.FUID", Variant(3));
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(types))}});
  CreateController(kNciDisableFuidController)->Perform(bag.get());
  // Two things are needed: the restriction goes out of the context, and the flag checked next
  // tells the layer not to filter, so the loss of the variable is not simply a missing value.
  EXPECT_FALSE(types->GetContextParams()->Has("$Layer.FUID"));
  EXPECT_EQ(types->GetContextParams()->Value("НеФильтроватьFUID").AsInt(), 1);
}


// ---- The editor's refresh and the upgrade of old requests ----------------------------------

// A bind of the document editor as the refresh sees it: its layer, its
// elements and its cache; connecting and disconnecting are journalled.
class TRefreshBind : public TAbstractObjectsBind {
 public:
  // The base class gets the names of the objects the bind works with, and two of them are filled
  // at once with empty variables. The journal is held by reference and must outlive the bind,
  // hence its declaration before the binds in the test.
  TRefreshBind(std::vector<std::string>& journal, std::string name)
      : TAbstractObjectsBind({"Модель", "Элемент", "Кэш"}), journal_(journal), name_(std::move(name)) {
    elements_ = CoVariables::Create();
    cache_ = CoVariables::Create();
    Set_Obj("Элемент", elements_);
    Set_Obj("Кэш", cache_);
  }
  // Public so that the test can hang a level or a detail bind into a bind that is already set up;
  // the bind's own objects are these same variables, so the refresh sees the change.
  Ptr<IVariables> elements_, cache_;

 protected:
  // An empty name means the bind as a whole, any other a single object of it. Only the former is
  // journalled, so setting or reconnecting one object doesn't disturb the expected sequence.
  void InternalConnect(const std::string& name) override {
    if (name.empty()) journal_.push_back("connect " + name_);
  }
  void InternalDisconnect(const std::string& name) override {
    if (name.empty()) journal_.push_back("disconnect " + name_);
  }

 private:
  std::vector<std::string>& journal_;
  std::string name_;
};

// Under this name the elements of the top bind hold the bind of the level; it is where the refresh
// starts to walk down.
constexpr const char* kEdLevelEntry = "НСИ.Заявки.РедакторДокументов.СвязьУровняСоСлоем";

TEST_F(RequestEditorTest, RefreshReadsTheDeepestConnectedLevelAgain) {
  Ptr<ILayer> types = Layer(kEdTypes);
  types->Open(CoVariables::Create(), true);
  Ptr<ILayer> programs = Layer(kEdPrograms);
  programs->Open(CoVariables::Create(), true);
  std::vector<std::string> journal;
  auto top = Make<TRefreshBind>(journal, "top");
  auto level = Make<TRefreshBind>(journal, "level");
  auto detail = Make<TRefreshBind>(journal, "detail");
  top->Set_Obj("Модель", types);
  level->Set_Obj("Модель", types);
  detail->Set_Obj("Модель", programs);
  // Runs the refresh by name with just the bind as parameter, as a Variant, so that Null, a text
  // or a broken bind can be passed the same way.
  auto run = [&](const Variant& link) {
    Ptr<IParamValues> bag = NewParams({{"Связь", link}});
    CreateController("НСИ.Заявки.ОбновитьТекущуюДеталь")->Perform(bag.get());
  };
  const Variant topLink{Ptr<IInterface>(top)};
  // A Null bind does nothing; a missing one is the required-parameter error.
  run(Variant::Null());
  EXPECT_NE(ErrorOf([&] { CreateController("НСИ.Заявки.ОбновитьТекущуюДеталь")->Perform(NewParams().get()); }),
            "no error");
  // A plain bind without a level: it is read again and reconnected.
  top->Connect();
  // Clears away the test's own connecting, so the journal shows only what the refresh does.
  journal.clear();
  run(topLink);
  // The order matters: the bind is let go before its layer is read again and connected only
  // afterwards, so it doesn't follow a data set that is being reopened.
  EXPECT_EQ(journal, (std::vector<std::string>{"disconnect top", "connect top"}));
  EXPECT_TRUE(top->Connected());
  EXPECT_TRUE(types->GetData()->Active());
  // The caller's parameters reopen the top bind's layer.
  Ptr<IVariables> given = CoVariables::Create();
  // The value is a mere marker. Finding the variable in the layer's context afterwards proves that
  // the caller's parameters were used for the reopening.
  given->SetValue("НСИ.Тест.Метка", Variant(8703011));
  CreateController("НСИ.Заявки.ОбновитьТекущуюДеталь")
      ->Perform(NewParams({{"Связь", topLink}, {"Параметры", Variant(Ptr<IInterface>(given))}}).get());
  EXPECT_TRUE(types->GetContextParams()->Has("НСИ.Тест.Метка"));
  // A connected level without a detail bind stands for the top bind.
  top->elements_->SetValue(kEdLevelEntry, Variant(Ptr<IInterface>(level)));
  // The level is connected but its cache holds no detail bind yet, so there is nothing deeper to
  // read and the top bind is the one disconnected and connected again.
  level->Connect();
  journal.clear();
  run(topLink);
  EXPECT_EQ(journal, (std::vector<std::string>{"disconnect top", "connect top"}));
  // The level's connected detail bind (and its own) is the one read again.
  auto deeper = Make<TRefreshBind>(journal, "deeper");
  deeper->Set_Obj("Модель", programs);
  // The chain is now top, level by its elements, detail by the level's cache, deeper by the
  // detail's cache. The walk follows "СвязьДетали" from one cache to the next for as long as the
  // bind it stands on is connected.
  level->cache_->SetValue("СвязьДетали", Variant(Ptr<IInterface>(detail)));
  detail->cache_->SetValue("СвязьДетали", Variant(Ptr<IInterface>(deeper)));
  detail->Connect();
  journal.clear();
  // The bind "deeper" was not connected before, so there is no disconnect in the journal, just the
  // connect. Top, level and detail stay as they are and leave no entry.
  run(topLink);
  // The deeper bind is not connected: the walk stops there and reads it.
  EXPECT_EQ(journal, (std::vector<std::string>{"connect deeper"}));
  EXPECT_TRUE(deeper->Connected());
  EXPECT_TRUE(programs->GetData()->Active());
  // Broken editors.
  for (const auto& [where, value, message] : std::vector<std::tuple<int, Variant, std::string>>{
           {0, Variant(std::string("не связь")), kNciNoBindMessage},
           {1, Variant(Ptr<IInterface>(CoVariables::Create())), kNciNoBindMessage},
           {2, Variant(), kNciNoLayerMessage}}) {
    // The number says where the fault is put: 0 a text in place of the level's bind, 1 an
    // interface in the cache that is no bind, 2 nothing at all, which leaves the bind without its
    // layer. The first two must give the message about the bind, the last the one about the layer.
    SCOPED_TRACE(message + " " + std::to_string(where));
    auto bare = Make<TRefreshBind>(journal, "bare");
    if (where == 0) bare->elements_->SetValue(kEdLevelEntry, value);
    if (where == 1) {
      bare->Set_Obj("Модель", types);
      // Connected, because the walk looks into the cache for the next bind only from a connected
      // one.
      bare->Connect();
      bare->cache_->SetValue("СвязьДетали", value);
    }
    EXPECT_EQ(ErrorOf([&] { run(Variant(Ptr<IInterface>(bare))); }).find(message) != std::string::npos, true)
        << ErrorOf([&] { run(Variant(Ptr<IInterface>(bare))); });
  }
  EXPECT_NE(ErrorOf([&] { run(Variant(std::string("текст"))); }).find(kNciNoBindMessage), std::string::npos);
}

// "context / version" of change record 8672142 (an activity under programme
// 01 of request 1) and the contexts of its field rows.
TEST_F(RequestEditorTest, UpgradeFillsTheContextOfOldChangeRecordsByItsFlags) {
  // Puts context and version of the change record before the bar and the contexts of its field
  // rows, by ID, after it. "-" and -1 stand for Null, so a cleared record with version 1 and four
  // field rows reads "- 1 | - - - -".
  auto state = [&] {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, "select coalesce(StrField04, '-'), coalesce(LayerVersion, -1) from LayerData where ID = 8672142");
    Ptr<TStaticSet> r = qm->GetSource();
    r->First();
    std::string out = r->Fields(0)->AsString() + " " + r->Fields(1)->AsString() + " |";
    qm->ResetParams();
    qm->ProcessQuery(true, "select coalesce(StrField06, '-') from LayerData where LayerRef = 8672050 and IntField00 = "
                           "8672142 order by ID");
    r = qm->GetSource();
    for (r->First(); !r->Eof(); r->Next()) out += " " + r->Fields(0)->AsString();
    return out;
  };
  const std::string stored = state();
  ASSERT_EQ(stored, "0705,01.3 1 | 0705,01.3 0705,01.3 0705,01.3 0705,01.3");
  // Passes only the entries named, so an empty list tests the controller's defaults: fill the
  // context, leave the version alone.
  auto upgrade = [&](std::vector<std::pair<std::string, Variant>> entries) {
    Ptr<IParamValues> bag = NewParams();
    for (auto& [k, v] : entries) bag->Set_Value(k, v);
    CreateController("НСИ.Заявки.ПроставитьКонтекстЗаголовкаИВерсию")->Perform(bag.get());
  };
  // Rows already filled stay as they are.
  upgrade({});
  // The upgrade can be run again over data that has been upgraded: filled contexts are not
  // computed anew or written twice.
  EXPECT_EQ(state(), stored);
  // Old rows: no context anywhere.
  Exec("update LayerData set StrField04 = NULL where ID = 8672142");
  Exec("update LayerData set StrField06 = NULL where LayerRef = 8672050 and IntField00 = 8672142");
  const std::string old = state();
  EXPECT_EQ(old, "- 1 | - - - -");
  // With the context switched off nothing is written.
  upgrade({{"КонтекстЗаголовка", Variant(false)}});
  EXPECT_EQ(state(), old);
  // The default fills the change record and its field rows.
  upgrade({});
  EXPECT_EQ(state(), stored);
  // The version (of modified programme 01's change record 8672141) is
  // replaced only when asked for, by the record's own (Null here).
  auto version = [&] { return Count("select coalesce(LayerVersion, -1) from LayerData where ID = 8672141"); };
  // A version the handbook record doesn't have, so the two runs below can be told apart: the
  // default keeps the 7, and with "Версия" it gives way to the record's Null, read as -1.
  Exec("update LayerData set LayerVersion = 7 where ID = 8672141");
  upgrade({});
  EXPECT_EQ(version(), 7);
  EXPECT_EQ(state(), stored);
  upgrade({{"Версия", Variant(true)}});
  EXPECT_EQ(version(), -1);  // the handbook keeps no versions: Null
  // Headers given as "Слой": only theirs are visited.
  Exec("update LayerData set StrField04 = NULL where ID = 8672142");
  // A header layer narrowed to one record by its ID, and not the header that change record 8672142
  // belongs to. If the upgrade went over all requests regardless, the context cleared above would
  // be filled again.
  Ptr<ILayer> others = Layer(kNciHeaderLayer);
  Ptr<IVariables> c = CoVariables::Create();
  c->SetValue("$Layer.ID", Variant(8672131));
  others->Open(c, true);
  upgrade({{"Слой", Variant(Ptr<IInterface>(others))}});
  // Just the beginning is compared, "-" for the context still missing and the version 1: the field
  // rows were not cleared this time and keep their contexts after the bar.
  EXPECT_EQ(state().substr(0, 4), "- 1 ");
}

}  // namespace
}  // namespace vt
