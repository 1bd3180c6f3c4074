// Cascades on referring layers and the layer-link controllers, run through
// the layers manager over the embedded database: a handbook of kinds whose
// code is referred to by lines, and sub-lines referring to the lines' code.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SaveChecksTestSupport.h"
#include "lib/controllers/CascadeControllers.h"
#include "lib/dataaccess/CascadeOperations.h"
#include "lib/dataaccess/LayerLinks.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/RefCheckQueries.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDetails.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/GlobalState.h"
#include "platform/core/Log.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/host/DbProject.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// The three aliases form a chain: lines refer to kinds, sub-lines refer to lines. A change of a
// kind's code can therefore travel two hops. The alias doubles as the layer's name in the metadata
// and as the text the tests look for in questions, log lines and errors.
constexpr const char* kKinds = "Тест.КаскадВиды";
constexpr const char* kLines = "Тест.КаскадСтроки";
constexpr const char* kSubLines = "Тест.КаскадПодстроки";

// Fixture over one embedded database. The layer metadata is written once for the suite, while the
// data rows, the layers manager, the dialogs and the log are renewed for each test. A test that
// changes LayerFields or Vozadi must therefore undo it itself, because Seed restores LayerData
// only.
class CascadeDb : public dbtest::DbSuite {
 protected:
  // Runs once, before the first test, and needs the base class to have prepared the database. The
  // layers are inserted before their fields, whose RecordIndex holds the layer's ID.
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    auto qm = NewManager();
    Layer(*qm, 6500, kKinds);
    Layer(*qm, 6510, kLines);
    Layer(*qm, 6520, kSubLines);
    // The code of a kind: a modify updates the references (16), a delete
    // clears them (256).
    Field(*qm, {6501, 6500, "Код", "IntField00", 1, 1, 1, 16 + 256});
    Field(*qm, {6502, 6500, "Наименование", "StrField00", 3, 0, 0, 0});
    // The reference itself: IntField01 of a line holds the ID of a kind, and ClsName names the
    // layer it points to. The next field hangs on it through LinkedField 6511 and copies the
    // kind's code into IntField03, which is the column the cascades rewrite.
    Field(*qm, {6511, 6510, "Вид", "IntField01", 9, 1, 0, 0, kKinds});
    Field(*qm, {6512, 6510, "КодВида", "IntField03", 1, 1, 0, 0, "", 6511, "Код"});
    Field(*qm, {6513, 6510, "Примечание", "StrField00", 3, 0, 0, 0});
    Field(*qm, {6521, 6520, "Строка", "IntField01", 9, 1, 0, 0, kLines});
    // The second hop: the sub-line's copy is linked to the line's copy of the code, not to the
    // kind. A new code reaches it only after the lines have been changed.
    Field(*qm, {6522, 6520, "КодВидаСтроки", "IntField03", 1, 1, 0, 0, "", 6521, "КодВида"});
  }
  // One row of LayerFields in the order the braces above fill it. The members with defaults can be
  // left off; an empty Cls or LinkedName and a zero LinkedField or NaturalKey are stored as NULL,
  // not as empty values.
  struct TField {
    int Id, Layer;
    std::string Name, Column;
    int Type, Role, NaturalKey, Flags;
    std::string Cls{};
    int LinkedField = 0;
    std::string LinkedName{};
    int Required = 0;
  };
  // Registers a layer stored in LayerData. The layers of this suite share that one table and are
  // told apart by LayerRef, which is why Rows and Seed work with the layer's ID. The parameters
  // are bound by position, so their order must follow the question marks in the insert.
  static void Layer(TQueryManager& qm, int id, const std::string& alias) {
    qm.ResetParams();
    qm.CheckParamData("ID", TDbFieldType::Integer, 4, id);
    qm.CheckParamData("Name", TDbFieldType::String, 255, alias);
    qm.CheckParamData("Alias", TDbFieldType::String, 255, alias);
    qm.ProcessQuery(false, "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (?, ?, 1, 'LayerData', ?)");
  }
  // Inserts one field description. The calls of CheckParamData must keep the order of the column
  // list, as the values are matched by position. Some tests also call this on their own manager to
  // add a field for their duration.
  static void Field(TQueryManager& qm, const TField& f) {
    qm.ResetParams();
    qm.CheckParamData("ID", TDbFieldType::Integer, 4, f.Id);
    qm.CheckParamData("RecordIndex", TDbFieldType::Integer, 4, f.Layer);
    qm.CheckParamData("FieldName", TDbFieldType::String, 255, f.Name);
    qm.CheckParamData("DisplayLabel", TDbFieldType::String, 255, f.Name);
    qm.CheckParamData("DBName", TDbFieldType::String, 255, f.Column);
    qm.CheckParamData("FieldType", TDbFieldType::Integer, 4, f.Type);
    qm.CheckParamData("FieldRole", TDbFieldType::Integer, 4, f.Role);
    qm.CheckParamData("NaturalKey", TDbFieldType::Integer, 4, f.NaturalKey ? Variant(f.NaturalKey) : Variant::Null());
    // Fields of type 3 get a size of 100; the other types have no size at all.
    qm.CheckParamData("FieldSize", TDbFieldType::Integer, 4, f.Type == 3 ? Variant(100) : Variant::Null());
    qm.CheckParamData("ClsName", TDbFieldType::String, 255, f.Cls.empty() ? Variant::Null() : Variant(f.Cls));
    qm.CheckParamData("LinkedField", TDbFieldType::Integer, 4, f.LinkedField ? Variant(f.LinkedField) : Variant::Null());
    qm.CheckParamData("LinkedName", TDbFieldType::String, 255,
                      f.LinkedName.empty() ? Variant::Null() : Variant(f.LinkedName));
    qm.CheckParamData("Required", TDbFieldType::Integer, 4, f.Required);
    qm.CheckParamData("FieldFlags", TDbFieldType::Integer, 4, f.Flags);
    qm.ProcessQuery(false,
                    "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
                    "NaturalKey, FieldSize, ClsName, LinkedField, LinkedName, Required, FieldFlags, FieldPosition) "
                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)");
    // Tests go on with plain-text queries on the same manager, so the bound values must not be
    // left behind for them.
    qm.ResetParams();
  }

  // The rows of the three layers as every test starts with them.
  void Seed() {
    qm_->ProcessQuery(false, "delete from LayerData");
    for (const char* row :
         {"(650001, 6500, 1, NULL, NULL, 'Оплата труда')", "(650003, 6500, 3, NULL, NULL, 'Связь')",
          "(651001, 6510, NULL, 650003, 3, 'первая')", "(651002, 6510, NULL, 650003, 3, 'вторая')",
          "(651003, 6510, NULL, 650001, 1, 'третья')"})
      qm_->ProcessQuery(false,
                        std::string("insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField03, "
                                    "StrField00) values ") + row);
  }

  // The order matters: the global hooks are copied before the Install calls so TearDown can put
  // them back, and an old manager is dropped before a new one is built on this test's project.
  void SetUp() override {
    saved_ = LayersManagerHooks();
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    RegisterConditionConstructor();
    InstallLayersManagerDataAccess();
    InstallLayerSaveAccess();
    qm_ = NewManager();
    Seed();
    Ptr<IProject> p = NewProject();
    // The project works through the same query manager the tests use for direct SQL, so Rows reads
    // what a save has written and UpdatesLevel shows the state the save left.
    p->SetQueryManager(qm_);
    p->SetGenerator(NewDatabaseGenerator(qm_));
    executor_ = NewDravoScriptExecutor();
    p->SetScriptExecutor(executor_);
    manager_ = GetLayersManager(p);
    manager_->UseManager();
    // Answers remembered by an earlier cascade run would otherwise decide this test's questions
    // without a dialog.
    ResetCascadeRun();
    ScriptedDialogs()->Reset();
    logged_.clear();
    // The cascade messages are checked through the log, so the level is opened up to trace before
    // the sink starts collecting.
    SetLayerLogLevel(llTrace);
    SetLogSink([this](const std::string& text, int, int) { logged_.push_back(text); });
  }
  // The sink captures this fixture and so goes first. The test's own reference to the manager is
  // released before DropManager, and the hooks saved in SetUp come back last.
  void TearDown() override {
    SetLogSink(nullptr);
    SetLayerLogLevel(llInfo);
    ScriptedDialogs()->Reset();
    ResetCascadeRun();
    SystemProperties::Clear();
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }

  // Returns a newly opened layer without a context. Two calls with the same alias give the tests
  // two working copies, which they use to start again after a failed save or to play a handbook
  // beside the layer being saved.
  Ptr<ILayer> Opened(const std::string& alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    layer->Open(nullptr, false);
    return layer;
  }
  // Changes a code in memory only; the database sees it when the layer is committed. The fatal
  // assertion returns from this helper, not from the test that called it.
  static void SetCode(ILayer& kinds, int from, const Variant& to) {
    TStaticSet& d = *kinds.GetData();
    ASSERT_TRUE(d.Locate("Код", Variant(from)));
    d.Edit();
    d.FieldByName("Код")->SetValue(to);
    d.Post();
  }
  // Turns the outcome of a save into text: empty when Commit passed, the exception's message when
  // it failed. Tests can so compare a passing and a failing save in one expression.
  static std::string SaveError(ILayer& layer) {
    try {
      layer.Commit(false);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  // "ID:column;" of the rows of a layer, read back from the database.
  std::string Rows(int layerRef, const char* column) {
    // A new set is opened for each call, so the text shows the database and not the memory of an
    // open layer. Rows are ordered by ID to make the text comparable, and a NULL gives nothing
    // after the colon, as in "651001:;".
    auto result = Make<TStaticSet>();
    result->SetQueryManager(qm_);
    result->SetSQL("select ID, " + std::string(column) + " from LayerData where LayerRef = " +
                   std::to_string(layerRef) + " order by ID");
    result->Open();
    std::string text;
    for (result->First(); !result->Eof(); result->Next())
      text += result->Fields(0)->AsString() + ":" + result->Fields(1)->AsString() + ";";
    return text;
  }
  bool Logged(const std::string& part) const {
    // Matches a part of a line, so the tests do not depend on what the logger puts around the
    // message.
    return std::any_of(logged_.begin(), logged_.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
  }
  // The journal holds the questions asked since the last Reset of the dialogs. A test that resets
  // them in the middle counts from zero again.
  static const std::vector<TDialogRecord>& Questions() { return ScriptedDialogs()->Journal(); }

  TLayersManagerHooks saved_;
  Ptr<TQueryManager> qm_;
  Ptr<TLayersManager> manager_;
  Ptr<IDravoScriptExecutor2> executor_;
  std::vector<std::string> logged_;
};

// The codes of the lines as Seed leaves them. Comparing with this text proves that a refused or
// failed cascade has not touched a line.
constexpr const char* kLinesBefore = "651001:3;651002:3;651003:1;";

// ------------------------------------------------------------------ cascades

TEST_F(CascadeDb, YesUpdatesTheReferringRecordsInTheSameSave) {
  // The save asks its question from within Commit, so the answer has to be queued before the save
  // starts.
  ScriptedDialogs()->PushAnswer(mrYes);
  Ptr<ILayer> kinds = Opened(kKinds);
  SetCode(*kinds, 3, Variant(33));
  ASSERT_EQ(SaveError(*kinds), "");
  EXPECT_EQ(Rows(6500, "IntField00"), "650001:1;650003:33;");
  EXPECT_EQ(Rows(6510, "IntField03"), "651001:33;651002:33;651003:1;");
  // Two lines carry code 3, yet one question is enough: consent belongs to the link between the
  // layers, not to the single record.
  ASSERT_EQ(Questions().size(), 1u) << "the answer is remembered for the link";
  EXPECT_EQ(Questions()[0].caption, kCascadeDialogCaption);
  EXPECT_EQ(Questions()[0].text, std::string("Обновить данные слоя ") + kLines + " (ссылка Вид)?");
  EXPECT_EQ(Questions()[0].buttons, unsigned(mbYes | mbNo | mbCancel));
  EXPECT_TRUE(Logged(std::string("/*Старт каскадного обновления данных в слое ") + kLines + "*/"));
  EXPECT_TRUE(Logged("Изменено записей: 2"));
  EXPECT_TRUE(Logged("ID записей: 651001,651002"));
  EXPECT_TRUE(Logged(std::string("/*Каскадное обновление данных в слое ") + kLines + " завершено*/"));
}

// Three ways to a refusal with the same end: the save fails with the reference violation, and
// neither the kind's new code nor the lines' copies reach the database. With no queued answer the
// dialog answers cancel, as in a batch run, but the question still counts in the journal.
TEST_F(CascadeDb, RefusedCascadesFailTheSaveWithTheViolationAndChangeNothing) {
  struct TCase {
    const char* name;
    std::vector<int> answers;
    bool server;
    size_t questions;
  };
  // The server case queues a yes on purpose. It must stay unused: zero questions and a failed save
  // show that this edition refuses without asking.
  for (const TCase& c : {TCase{"batch run: cancel", {}, false, 1}, TCase{"cancel", {mrCancel}, false, 1},
                         TCase{"server edition", {mrYes}, true, 0}}) {
    SCOPED_TRACE(c.name);
    Seed();
    ScriptedDialogs()->Reset();
    ResetCascadeRun();
    for (int a : c.answers) ScriptedDialogs()->PushAnswer(a);
    // Set before the layer is opened and saved, so the whole pass runs as the server edition.
    if (c.server) SystemProperties::Set(kSystemTypeProperty, "СерверКельв");
    Ptr<ILayer> kinds = Opened(kKinds);
    SetCode(*kinds, 3, Variant(33));
    const std::string error = SaveError(*kinds);
    EXPECT_NE(error.find(kRefViolationHead), std::string::npos) << error;
    EXPECT_EQ(Questions().size(), c.questions);
    // The kind's own row is checked too: a refused cascade must take the main change down with it,
    // or the lines would point at a code that no longer exists.
    EXPECT_EQ(Rows(6500, "IntField00"), "650001:1;650003:3;");
    EXPECT_EQ(Rows(6510, "IntField03"), kLinesBefore);
    SystemProperties::Set(kSystemTypeProperty, "");
  }
}

// A controller connected to the changed layer can answer for the cascade through the bag entry
// "ВыполнятьОперацию". Answer 4 lets the save go on as if the references were dealt with, answer 0
// fails it; in both cases the built-in update of the lines does not run.
TEST_F(CascadeDb, HandlerOfTheCascadeEventTakesTheOperationOver) {
  for (int answer : {4, 0}) {
    SCOPED_TRACE(answer);
    Seed();
    ScriptedDialogs()->Reset();
    ResetCascadeRun();
    ScriptedDialogs()->PushAnswer(mrYes);
    Ptr<ILayer> kinds = Opened(kKinds);
    int calls = 0;
    // The handler is connected to the kinds, the layer whose key changes, and receives the
    // referring layer in the bag. Operation 1 is the update of references.
    kinds->ConnectController(kCascadeEvent, Make<savecheck::TFuncController>([&](IParamValues* bag) {
                               ++calls;
                               EXPECT_EQ(bag->AsItf<ILayer>("СлойСсылок")->GetAlias(), kLines);
                               EXPECT_EQ(bag->AsInteger("Операция"), 1);
                               bag->Set_Value("ВыполнятьОперацию", Variant(answer));
                             }));
    SetCode(*kinds, 3, Variant(33));
    const std::string error = SaveError(*kinds);
    // At least one call is required; the exact number is not part of what this test fixes.
    EXPECT_GE(calls, 1);
    EXPECT_EQ(Rows(6510, "IntField03"), kLinesBefore) << "the referring rows are never written";
    if (answer == 4) {
      // The handler's word is taken without a check of the rows: the kinds commit with 33 while
      // the lines still hold 3.
      EXPECT_EQ(error, "");
      EXPECT_EQ(Rows(6500, "IntField00"), "650001:1;650003:33;");
    } else {
      EXPECT_NE(error.find("не удалось обновить ссылки"), std::string::npos) << error;
      EXPECT_EQ(Rows(6500, "IntField00"), "650001:1;650003:3;");
    }
  }
}

TEST_F(CascadeDb, AcceptedDocumentSkippedByNoStaysReferring) {
  qm_->ProcessQuery(false, "update LayerData set AcceptDate = '2024-01-01' where ID = 651002");
  ScriptedDialogs()->PushAnswer(mrYes);  // update the lines
  ScriptedDialogs()->PushAnswer(mrNo);   // but not the accepted documents
  Ptr<ILayer> kinds = Opened(kKinds);
  SetCode(*kinds, 3, Variant(33));
  ASSERT_EQ(SaveError(*kinds), "");
  // The refusal covers just the accepted line. 651001 moves to 33, 651002 keeps 3 although its
  // kind now has 33, and the save still passes.
  EXPECT_EQ(Rows(6510, "IntField03"), "651001:33;651002:3;651003:1;");
  ASSERT_EQ(Questions().size(), 2u);
  EXPECT_NE(Questions()[1].text.find("Разрешить обновление данных по утверждённым документам"), std::string::npos);
  EXPECT_TRUE(Logged("Пропущено записей: 1"));
  EXPECT_TRUE(Logged("ID пропущенных записей: 651002"));
}

TEST_F(CascadeDb, ClearingARequiredReferringFieldFailsBeforeTheMainQuery) {
  // The lines' code required for this test only.
  qm_->ProcessQuery(false, "update LayerFields set Required = 1 where ID = 6512");
  // The field description was changed behind the manager's back, so its cached copy has to be read
  // again before a layer is opened.
  manager_->RefreshCache();
  ScriptedDialogs()->PushAnswer(mrYes);
  Ptr<ILayer> kinds = Opened(kKinds);
  ASSERT_TRUE(kinds->GetData()->Locate("Код", Variant(3)));
  kinds->GetData()->Delete();
  const std::string error = SaveError(*kinds);
  // Undone right after the save because the metadata outlives the test. The manager's cached copy
  // needs no refresh here, as TearDown drops the manager.
  qm_->ProcessQuery(false, "update LayerFields set Required = 0 where ID = 6512");
  EXPECT_NE(error.find(std::string("Невозможно сбросить значение поля КодВида в слое ") + kLines +
                       ": поле обязательно к заполнению!"),
            std::string::npos)
      << error;
  // The deleted kind is still in the database, so the failure left nothing of the main delete
  // behind.
  EXPECT_EQ(Rows(6500, "IntField00"), "650001:1;650003:3;");
  EXPECT_EQ(Rows(6510, "IntField03"), kLinesBefore);
}

TEST_F(CascadeDb, DeleteClearsTheReferences) {
  ScriptedDialogs()->PushAnswer(mrYes);
  Ptr<ILayer> kinds = Opened(kKinds);
  ASSERT_TRUE(kinds->GetData()->Locate("Код", Variant(3)));
  kinds->GetData()->Delete();
  ASSERT_EQ(SaveError(*kinds), "");
  EXPECT_EQ(Rows(6500, "IntField00"), "650001:1;");
  EXPECT_EQ(Rows(6510, "IntField03"), "651001:;651002:;651003:1;");
  EXPECT_TRUE(Logged("Обнуление поля КодВида"));
}

TEST_F(CascadeDb, ChainedCascadeWhoseSecondHopFailsLeavesEveryTableAsItWas) {
  qm_->ProcessQuery(false, "insert into LayerData (ID, LayerRef, IntField01, IntField03) values (652001, 6520, 651002, 3)");
  ScriptedDialogs()->PushAnswer(mrYes);  // kinds -> lines
  ScriptedDialogs()->PushAnswer(mrYes);  // lines -> sub-lines
  Ptr<ILayer> kinds = Opened(kKinds);
  // The second hop is refused after the lines were written.
  kinds->ConnectController(kCascadeEvent, Make<savecheck::TFuncController>([&](IParamValues* bag) {
                             // Only the hop into the sub-lines is refused. For the lines the entry
                             // is left unset and the built-in update goes ahead, so there is
                             // something written that must be undone.
                             if (bag->AsItf<ILayer>("СлойСсылок")->GetAlias() == kSubLines)
                               bag->Set_Value("ВыполнятьОперацию", Variant(0));
                           }));
  SetCode(*kinds, 3, Variant(33));
  const std::string error = SaveError(*kinds);
  EXPECT_NE(error, "");
  // Both links were asked about, which shows the chain did get to the second hop before it failed.
  EXPECT_EQ(Questions().size(), 2u);
  EXPECT_EQ(Rows(6500, "IntField00"), "650001:1;650003:3;");
  EXPECT_EQ(Rows(6510, "IntField03"), kLinesBefore);
  EXPECT_EQ(Rows(6520, "IntField03"), "652001:3;");
  // The failed save must leave no update level open on the query manager, since the rest of the
  // test saves through the same one.
  EXPECT_EQ(qm_->UpdatesLevel(), 0);

  // The same chain accepted all the way commits every table.
  ScriptedDialogs()->Reset();
  // Forgets the answers and the links of the failed run, so the second attempt asks its two
  // questions anew.
  ResetCascadeRun();
  ScriptedDialogs()->PushAnswer(mrYes);
  ScriptedDialogs()->PushAnswer(mrYes);
  // A newly opened layer has no refusing handler connected to it, so the chain can run to its end.
  Ptr<ILayer> again = Opened(kKinds);
  SetCode(*again, 3, Variant(33));
  ASSERT_EQ(SaveError(*again), "");
  EXPECT_EQ(Rows(6510, "IntField03"), "651001:33;651002:33;651003:1;");
  EXPECT_EQ(Rows(6520, "IntField03"), "652001:33;");
}

// ------------------------------------------------------------------ confirmation flags

// "Платформа.Слои.КаскадноеОбновление_Включить" keeps the confirmation
// options and the general flags in the layer and connects the reset
// controller to the end of the layer's save; at moment 3 (a referring layer
// being updated) it takes the request flags over into that layer. The
// controller of the layer controllers' unit does the work; the spy around it
// notes what each call left in its layer.
class TEnableCascadeSpy : public TBaseObject, public virtual IController {
 public:
  // What one call left behind. A confirmOnUpdate of -1 means the layer has no options or no row
  // for the field; a moment or generalFlags of 0 means the entry or the variable was absent.
  struct TCall {
    std::string alias;
    int moment, confirmOnUpdate, generalFlags;
  };
  std::vector<TCall> calls;
  Ptr<IController> real = Make<TEnableCascadeUpdates>();

  void Perform(IParamValues* bag) override {
    // The real controller runs first, so the readings below show the layer after its work.
    real->Perform(bag);
    Ptr<ILayer> layer = bag->AsItf<ILayer>("Слой");
    auto variables = Query<ILayerVariables>(layer.get());
    ASSERT_TRUE(variables);
    TCall call{layer->GetAlias(), bag->CheckValue("МоментВызова") ? bag->AsInteger("МоментВызова") : 0, -1, 0};
    if (variables->CheckVariable(kCascadeOptionsObjVar)) {
      // The options are a data set with a row per field, found here by field name: the lines are
      // looked up under their copy "КодВида", other layers under "Код".
      auto options = Query<TStaticSet>(variables->Get_VariableValue(kCascadeOptionsObjVar).AsInterface());
      if (options && options->Locate("FieldName", Variant(layer->GetAlias() == kLines ? "КодВида" : "Код")))
        call.confirmOnUpdate = options->FieldByName("ConfirmOnUpdate")->AsInteger();
    }
    if (variables->CheckVariable(kCascadeOptionsFlagsVar))
      call.generalFlags = variables->Get_VariableValue(kCascadeOptionsFlagsVar).AsInt();
    calls.push_back(call);
  }
};

TEST_F(CascadeDb, ConfirmationFlagsOfTheEnablingControllerAnswerWithoutAsking) {
  struct TCase {
    const char* name;
    // A separate call of the controller is made for each text, so a list of two shows how later
    // calls add to the stored bits.
    std::vector<const char*> answers;  // "ОбновлениеЗапрос" of each call, or-ed together
    int confirm;
    const char* lines;
    bool passes;
    size_t questions;
  };
  // The texts set these bits: "Y" gives 1, "N" gives 2, "0" gives 4. In the last case 1 and 4 make
  // 5, the always-ask bit wins over yes to all, no answer is queued, and the dialog's cancel fails
  // the save after one question.
  const TCase cases[] = {
      {"YesToAll", {"Y"}, 1, "651001:33;651002:33;651003:1;", true, 0},
      {"NoToAllLeavesTheReferences", {"N"}, 2, kLinesBefore, true, 0},
      {"AlwaysAskOverridesYesToAll", {"Y", "0"}, 4 | 1, kLinesBefore, false, 1},
  };
  auto spy = Make<TEnableCascadeSpy>();
  // Registered under the name by which the cascade looks up the enabling controller, so the spy
  // sees the test's own calls as well as those made during the save.
  RegisterController(kEnableCascadeUpdatesController, spy);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Seed();
    ScriptedDialogs()->Reset();
    ResetCascadeRun();
    // The spy is shared by the cases, so calls of the previous case must not count for this one.
    spy->calls.clear();
    Ptr<ILayer> kinds = Opened(kKinds);
    for (const char* answer : c.answers) {
      auto enable = NewParams({{"Слой", Variant(kinds)},
                               {"Поля", Variant("Код")},
                               {"ОбновлениеЗапрос", Variant(answer)},
                               {"ФлагиОбщие", Variant(4)}});
      CreateController(kEnableCascadeUpdatesController)->Perform(enable.get());
    }
    // Stops here if the controller was never reached; the next two lines read the last call.
    ASSERT_FALSE(spy->calls.empty());
    EXPECT_EQ(spy->calls.back().confirmOnUpdate, c.confirm);
    EXPECT_EQ(spy->calls.back().generalFlags, 4);

    SetCode(*kinds, 3, Variant(33));
    const std::string error = SaveError(*kinds);
    EXPECT_EQ(error.empty(), c.passes) << error;
    EXPECT_EQ(Questions().size(), c.questions);
    EXPECT_EQ(Rows(6510, "IntField03"), c.lines);
    // With no to all the kinds still take 33 while the lines keep 3; only the case that ends in a
    // cancel puts the kinds back.
    EXPECT_EQ(Rows(6500, "IntField00"), c.passes ? "650001:1;650003:33;" : "650001:1;650003:3;");
    // The lines were updated through the enabling controller at moment 3:
    // the request flags of the field went into the lines' options, the
    // general flags with them.
    const bool performed = std::any_of(spy->calls.begin(), spy->calls.end(), [&](const auto& call) {
      return call.alias == kLines && call.moment == 3 && call.confirmOnUpdate == c.confirm && call.generalFlags == 4;
    });
    // The lines are updated in the yes-to-all case alone. With no to all they are skipped, and
    // with the cancelled question the save ends before them.
    EXPECT_EQ(performed, c.confirm == 1);
    // This holds for the failing save as well, so no remembered answer is carried into the next
    // save.
    EXPECT_FALSE(CascadeRunTable()) << "the reset controller ends the run with the save";
  }
  UnregisterController(kEnableCascadeUpdatesController);
}

// ------------------------------------------------------------------ handbook keys

// The handbook a referring layer shows follows a new key value in memory:
// the record it stands on takes the value and its natural key, with no
// pending change; a save that fails later puts both back.
TEST_F(CascadeDb, HandbookOfTheReferringLayerFollowsTheNewKey) {
  struct TCase {
    const char* name;
    int operation;  // left by the cascade handler: 4 passes, 0 fails
    int code;
    const char* naturalKey;
  };
  const TCase cases[] = {{"SavePasses", 4, 33, "33"}, {"SaveFails", 0, 3, "3"}};
  // The hooks are global, so the originals are kept for putting back after each pass.
  const TDetailServiceHooks savedHooks = DetailServiceHooks();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Seed();
    ScriptedDialogs()->Reset();
    ResetCascadeRun();
    // A second open copy of the kinds, standing on the record with code 3. It is not the layer
    // being saved, so a change seen in it can only come from the cascade.
    Ptr<ILayer> handbook = Opened(kKinds);
    TStaticSet& shown = *handbook->GetData();
    ASSERT_TRUE(shown.Locate("Код", Variant(3)));
    // Written straight into the record's buffer, without Edit and Post, so that the starting key
    // is known and the set has no pending change before the save.
    shown.FieldByName("NaturalKey")->Sector()->SetBufString(shown.CurrentBuffer(), "3");
    std::vector<std::string> asked;
    // Stands in for the service that finds the handbook shown for a field. It notes who asked,
    // reports the record as found and hands out the copy opened above.
    DetailServiceHooks().GetHandbookLayer = [&](ILayer& layer, const std::string& field, bool& located) {
      asked.push_back(layer.GetAlias() + "." + field);
      located = true;
      return handbook;
    };
    ScriptedDialogs()->PushAnswer(mrYes);
    Ptr<ILayer> kinds = Opened(kKinds);
    kinds->ConnectController(kCascadeEvent, Make<savecheck::TFuncController>([&](IParamValues* bag) {
                               bag->Set_Value("ВыполнятьОперацию", Variant(c.operation));
                             }));
    SetCode(*kinds, 3, Variant(33));
    const std::string error = SaveError(*kinds);
    // Put back before anything else, because the lambda refers to variables that end with this
    // pass of the loop.
    DetailServiceHooks() = savedHooks;
    EXPECT_EQ(error.empty(), c.operation == 4) << error;
    EXPECT_NE(std::find(asked.begin(), asked.end(), std::string(kLines) + ".КодВида"), asked.end());
    // After a passing save the shown record has code 33 and key "33". When the handler fails the
    // save, both are back at 3, although they had been changed in memory on the way.
    EXPECT_EQ(shown.FieldByName("Код")->AsInteger(), c.code);
    EXPECT_EQ(shown.FieldByName("NaturalKey")->AsString(), c.naturalKey);
    // The handbook still stands on the same record; only its code and key were touched.
    EXPECT_EQ(shown.FieldByName("Наименование")->AsString(), "Связь");
    EXPECT_FALSE(shown.UpdatesPending());
  }
}

// A field shown through a key reference first updates the reference's
// handbook, when the handbook stands on the record.
TEST_F(CascadeDb, HandbookKeyChangeGoesThroughTheKeyReference) {
  // The reference of the lines to the kinds is part of the lines' key here.
  qm_->ProcessQuery(false, "update LayerFields set NaturalKey = 1 where ID = 6511");
  // The change of the key made above is seen by the layers only once the cached descriptions are
  // read again.
  manager_->RefreshCache();
  const TDetailServiceHooks savedHooks = DetailServiceHooks();
  for (bool located : {true, false}) {
    SCOPED_TRACE(located);
    Ptr<ILayer> handbook = Opened(kKinds);
    ASSERT_TRUE(handbook->GetData()->Locate("Код", Variant(3)));
    // Offers a handbook for the reference field "Вид" and none for the code itself, so the update
    // has to go through the reference. The found flag tells the caller whether the handbook stands
    // on the right record.
    DetailServiceHooks().GetHandbookLayer = [&](ILayer&, const std::string& field, bool& found) -> Ptr<ILayer> {
      if (field != "Вид") return nullptr;
      found = located;
      return handbook;
    };
    Ptr<ILayer> lines = Opened(kLines);
    TStaticSet& data = *lines->GetData();
    ASSERT_TRUE(data.Locate("ID", Variant(651001)));
    // Called directly, without a save. It changes open layers in memory only, which is why the
    // loop needs no Seed between its passes.
    UpdateHandbookNK(*lines, "КодВида", "44");
    DetailServiceHooks() = savedHooks;
    // The line's own copy takes 44 in both passes, whether the handbook could be followed or not.
    EXPECT_EQ(data.FieldByName("КодВида")->AsInteger(), 44);
    EXPECT_EQ(data.FieldByName("NaturalKey")->AsString(), "650003");
    EXPECT_FALSE(data.UpdatesPending());
    // A handbook that does not stand on the record must not be written to, or some other kind
    // would get the code: it takes 44 when located and keeps 3 otherwise.
    EXPECT_EQ(handbook->GetData()->FieldByName("Код")->AsInteger(), located ? 44 : 3);
  }
  // The key mark lives in the suite's metadata and has to be removed for the tests that follow.
  qm_->ProcessQuery(false, "update LayerFields set NaturalKey = NULL where ID = 6511");
  manager_->RefreshCache();
}

// ------------------------------------------------------------------ cache of referring records

// Only layers with a reference whose formula takes its value from the
// context ("@...") are cached; their records merge by ID, the first copy
// of a record kept.
TEST_F(CascadeDb, ReferringRecordsAreCachedForLayersWithContextReferences) {
  Ptr<ILayer> lines = Opened(kLines);
  PutRecordsInCache(lines.get());
  // The flag separates two cases that both return no layer: an alias already examined and found
  // not worth caching, and an alias not looked at yet.
  bool known = false;
  EXPECT_FALSE(ReferringRecordsCache(kLines, &known));
  EXPECT_TRUE(known) << "the alias is remembered as not cached";

  // The sub-lines get a reference filled from the context.
  Field(*qm_, {6523, 6520, "ВидКонтекста", "IntField04", 13, 1, 0, 0, kKinds});
  qm_->ProcessQuery(false, "update LayerFields set Formula1 = '@$Layer.ВидКонтекста' where ID = 6523");
  qm_->ProcessQuery(false, "insert into LayerData (ID, LayerRef, IntField01, IntField03) values (652001, 6520, 651002, 3)");
  // Both the added field and its formula become visible to new layers with this refresh.
  manager_->RefreshCache();
  Ptr<ILayer> subLines = Opened(kSubLines);
  // The formula starting with "@" makes this layer one whose records are kept, so the single
  // sub-line goes into the cache.
  PutRecordsInCache(subLines.get());
  Ptr<ILayer> cached = ReferringRecordsCache(kSubLines, &known);
  EXPECT_TRUE(known);
  ASSERT_TRUE(cached);
  EXPECT_NE(cached.get(), subLines.get()) << "the cache keeps a layer of its own";
  ASSERT_EQ(cached->GetData()->RecordCount(), 1);

  // A record opened later with other values does not replace the first copy.
  qm_->ProcessQuery(false, "update LayerData set IntField03 = 9 where ID = 652001");
  // The second opening brings one record that is already cached, now with 9 in the database, and
  // one that is new.
  qm_->ProcessQuery(false, "insert into LayerData (ID, LayerRef, IntField01, IntField03) values (652002, 6520, 651001, 3)");
  Ptr<ILayer> again = Opened(kSubLines);
  PutRecordsInCache(again.get());
  // Read through the layer obtained before the second call, so the test also shows that new
  // records are merged into the existing cache layer and not into a replacement.
  TStaticSet& rows = *cached->GetData();
  ASSERT_EQ(rows.RecordCount(), 2);
  ASSERT_TRUE(rows.Locate("ID", Variant(652001)));
  // The cached copy keeps its 3 although the database now says 9.
  EXPECT_EQ(rows.FieldByName("КодВидаСтроки")->AsInteger(), 3);
  EXPECT_TRUE(rows.Locate("ID", Variant(652002)));

  // The reset controller drops the cache.
  CreateController(kResetCascadeOptionsController)->Perform(NewParams().get());
  EXPECT_FALSE(ReferringRecordsCache(kSubLines, &known));
  // The alias itself is forgotten too, so the next opening of the layer is examined afresh.
  EXPECT_FALSE(known);
  qm_->ProcessQuery(false, "delete from LayerFields where ID = 6523");
  manager_->RefreshCache();
}

// A record of a cached referring layer that is not saved yet still refers:
// the check that finds no referring row in the database asks the cache, and
// the save fails naming the cached record.
TEST_F(CascadeDb, UnsavedCachedReferringRecordsStopTheChangeOfTheirKey) {
  Field(*qm_, {6523, 6520, "ВидКонтекста", "IntField04", 13, 1, 0, 0, kKinds});
  // The context formula is what makes the sub-lines a cached layer.
  qm_->ProcessQuery(false, "update LayerFields set Formula1 = '@$Layer.ВидКонтекста' where ID = 6523");
  // The reference to the line takes two of its fields.
  Field(*qm_, {6524, 6520, "ПримечаниеСтроки", "StrField00", 3, 1, 0, 0, "", 6521, "Примечание"});
  manager_->RefreshCache();
  Ptr<ILayer> subLines = Opened(kSubLines);
  // Seed creates no sub-lines, so no row in the database can stop the change tested below.
  ASSERT_EQ(subLines->GetData()->RecordCount(), 0);
  TStaticSet& sub = *subLines->GetData();
  sub.Append();
  // The new record has its ID as soon as it is appended; it is kept to be found in the error text
  // later.
  const std::string id = sub.FieldByName("ID")->AsString();
  sub.FieldByName("Строка")->SetValue(Variant(651003));
  sub.FieldByName("КодВидаСтроки")->SetValue(Variant(1));
  sub.FieldByName("ПримечаниеСтроки")->SetValue(Variant("третья"));
  sub.Post();
  // The record is posted in memory but never committed, so the cache is the one place where the
  // check can meet it.
  PutRecordsInCache(subLines.get());
  bool known = false;
  ASSERT_TRUE(ReferringRecordsCache(kSubLines, &known));

  Ptr<ILayer> lines = Opened(kLines);
  TStaticSet& data = *lines->GetData();
  ASSERT_TRUE(data.Locate("ID", Variant(651003)));
  data.Edit();
  // Changing the line's code from 1 to 3 would leave the cached sub-line pointing at a pair of
  // code and note that no line has.
  data.FieldByName("КодВида")->SetValue(Variant(3));
  data.Post();
  const std::string error = SaveError(*lines);
  EXPECT_NE(error.find("Нарушение ссылочной целостности"), std::string::npos) << error;
  EXPECT_NE(error.find("ID записей: " + id), std::string::npos) << error;
  EXPECT_EQ(Rows(6510, "IntField03"), kLinesBefore);
  // Drops the refused edit from the open layer.
  lines->Rollback(false);

  // Without the cached record the same change saves.
  ResetCascadeRun();
  // The reset above emptied the cache. The unsaved sub-line is still in its open layer, but that
  // alone does not hold the change back.
  Ptr<ILayer> again = Opened(kLines);
  ASSERT_TRUE(again->GetData()->Locate("ID", Variant(651003)));
  again->GetData()->Edit();
  again->GetData()->FieldByName("КодВида")->SetValue(Variant(3));
  again->GetData()->Post();
  EXPECT_EQ(SaveError(*again), "");
  EXPECT_EQ(Rows(6510, "IntField03"), "651001:3;651002:3;651003:3;");
  qm_->ProcessQuery(false, "delete from LayerFields where ID in (6523, 6524)");
  manager_->RefreshCache();
}

// ------------------------------------------------------------------ consent

TEST_F(CascadeDb, ConsentFollowsTheConfirmationBitsAndTheRememberedAnswers) {
  // One question about a link. The flags are the confirmation bits, remembered is 0 for no earlier
  // answer, 1 for an earlier yes and any other value for an earlier no. The expected results are 6
  // for go on, 5 for leave the references and 2 for cancel.
  struct TCase {
    int flags, remembered, operation;
    std::vector<int> answers;
    int expected;
    size_t questions;
  };
  // For example, flags 5 hold both yes to all and always ask: the question is put, the queued no
  // is taken, and the result is 5 after one question. With flags 2 and a remembered yes nothing is
  // asked and the result is 6.
  const TCase cases[] = {
      {1, 0, 1, {}, 6, 0},           // bit 0: yes to all without asking
      {2, 0, 1, {}, 5, 0},           // bit 1: no to all without asking
      {4 | 1, 0, 1, {mrNo}, 5, 1},   // bit 2: always ask
      {0, 0, 1, {}, 2, 1},           // asked, batch answer cancel
      {0, 0, 3, {mrYesToAll}, 6, 1}, // delete question offers the to-all buttons
      {0, 0, 4, {mrYes}, 6, 1},      // leave references
      {2, 1, 1, {}, 6, 0},           // a remembered yes wins over the bits
      {1, 3, 1, {}, 5, 0},           // a remembered no as well
      {8 | 16 | 32 | 64 | 128 | 256 | 512, 0, 1, {mrYes}, 6, 1},  // accepted-document bits play no part here
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + "/" + std::to_string(c.remembered) + "/" + std::to_string(c.operation));
    // The link started below is not finished in this loop. Without this reset the next case would
    // enter it while it is active and be stopped as a recursion.
    ResetCascadeRun();
    ScriptedDialogs()->Reset();
    StartCascadeOp("A", "x", nullptr);
    if (c.remembered) {
      ScriptedDialogs()->PushAnswer(c.remembered == 1 ? mrYes : mrNo);
      // Gives the earlier answer. Flag 4 forces the question so the queued answer is used; the
      // dialogs are then reset so that this question does not count in the case itself.
      GetUserConsentForLayerUpdate("A", "x", 4, 1);
      ScriptedDialogs()->Reset();
    }
    for (int a : c.answers) ScriptedDialogs()->PushAnswer(a);
    EXPECT_EQ(GetUserConsentForLayerUpdate("A", "x", c.flags, c.operation), c.expected);
    EXPECT_EQ(Questions().size(), c.questions);
  }

  // The consent for accepted documents has its own results: 6 for update, 1 for update together
  // with the zero date, 5 for skip and 0 for cancel.
  struct TAccepted {
    int flags, operation;
    std::vector<int> answers;
    int expected;
  };
  // For example, flags 96 hold cancel and always ask, so asking wins: the first answer allows the
  // update, the second refuses the zero date, and the result is 6. Where no answers are listed, an
  // unexpected question would be cancelled and give 0.
  const TAccepted accepted[] = {
      {8 | 256, 1, {}, 6},          // yes to all, no zero date
      {8 | 128, 1, {}, 1},          // yes to all with the zero date
      {16, 1, {}, 5},               // no to all
      {32, 1, {}, 0},               // cancel
      {64 | 32, 1, {mrYes, mrNo}, 6},  // always ask; the zero date asked and refused
      {64, 1, {mrYes, mrCancel}, 0},   // cancel at the zero-date question
      {8, 3, {}, 6},                // deletion never asks about the date
  };
  for (const TAccepted& c : accepted) {
    SCOPED_TRACE("accepted " + std::to_string(c.flags));
    ResetCascadeRun();
    ScriptedDialogs()->Reset();
    for (int a : c.answers) ScriptedDialogs()->PushAnswer(a);
    EXPECT_EQ(GetUserConsentForAcceptedDocsUpdate("A", "x", c.flags, c.operation), c.expected);
  }
}

TEST_F(CascadeDb, YesToAllSpreadsToLaterLinksYesOnceStaysWithItsLink) {
  // Yes to all on one link answers a link started later.
  StartCascadeOp("A", "x", nullptr);
  // Given on the question for a deletion, yet it also answers the update question of the second
  // link below, so the to-all answer is bound neither to the link nor to the operation.
  ScriptedDialogs()->PushAnswer(mrYesToAll);
  EXPECT_EQ(GetUserConsentForLayerUpdate("A", "x", 0, 3), 6);
  FinishCascadeOp("A", "x");
  StartCascadeOp("B", "y", nullptr);
  EXPECT_EQ(GetUserConsentForLayerUpdate("B", "y", 0, 1), 6);
  EXPECT_EQ(Questions().size(), 1u);
  FinishCascadeOp("B", "y");

  // Yes once is remembered for its link only.
  ResetCascadeRun();
  ScriptedDialogs()->Reset();
  StartCascadeOp("A", "x", nullptr);
  ScriptedDialogs()->PushAnswer(mrYes);
  EXPECT_EQ(GetUserConsentForLayerUpdate("A", "x", 0, 1), 6);
  // No second answer is queued: the same link is answered from memory.
  EXPECT_EQ(GetUserConsentForLayerUpdate("A", "x", 0, 1), 6);
  FinishCascadeOp("A", "x");
  StartCascadeOp("B", "y", nullptr);
  EXPECT_EQ(GetUserConsentForLayerUpdate("B", "y", 0, 1), 2) << "asked again and cancelled by the batch answer";
  // One question for the first link and one for the second; the repeated call on the first link
  // added none.
  EXPECT_EQ(Questions().size(), 2u);
}

TEST_F(CascadeDb, ALinkEnteredAgainWhileActiveIsRecursion) {
  // The result counts how often the link has been entered in this run, starting with 1.
  EXPECT_EQ(StartCascadeOp("A", "x", nullptr), 1);
  try {
    // Layer and field are compared without regard to case, so this is the same link and it is
    // still active.
    StartCascadeOp("a", "X", nullptr);
    FAIL() << "no recursion error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find(kCascadeRecursionMessage), std::string::npos);
  }
  FinishCascadeOp("A", "x");
  // After it is finished the link may be entered again. The count goes on to 2, so the refused
  // attempt in between was not counted.
  EXPECT_EQ(StartCascadeOp("A", "x", nullptr), 2);
  // The reset controller starts a fresh run.
  CreateController(kResetCascadeOptionsController)->Perform(NewParams().get());
  EXPECT_FALSE(CascadeRunTable());
}

// ------------------------------------------------------------------ links

// The flags of a field of the layer's description (-1 when absent).
int FlagsOf(ILayer& layer, const std::string& name) {
  Ptr<ILayerFieldsDescription> fields = layer.GetDescription()->GetFieldsDescription();
  for (fields->First(); !fields->GetEOF(); fields->Next())
    if (fields->GetFieldName() == name) return fields->GetFieldFlags();
  return -1;
}

// Gives null when the controller left no such entry, so a test can tell a missing result from an
// empty one.
Ptr<TDataSetAdapter> AdapterOf(IParamValues* bag, const char* name) {
  return bag->CheckValue(name) ? bag->AsItf<TDataSetAdapter>(name) : nullptr;
}

TEST_F(CascadeDb, LinksOfALayerAndTheirFieldFilter) {
  ASSERT_TRUE(ControllerRegistered(kEnumLayerLinksController));
  struct TCase {
    const char* fields;
    int rows;
  };
  // Only direct links are listed: the lines refer to the kinds, the sub-lines do not. The filter
  // is a comma-separated list of the layer's own fields, compared exactly: "код" and " Код" with a
  // leading space find nothing, and one matching name in the list is enough.
  for (const TCase& c : {TCase{nullptr, 1}, TCase{"Код", 1}, TCase{"код", 0}, TCase{"Наименование", 0},
                         TCase{"Наименование,Код", 1}, TCase{" Код", 0}}) {
    SCOPED_TRACE(c.fields ? c.fields : "(none)");
    auto bag = NewParams({{"Алиас", Variant(kKinds)}});
    if (c.fields) bag->Set_Value("Поля", Variant(c.fields));
    CreateController(kEnumLayerLinksController)->Perform(bag.get());
    Ptr<TDataSetAdapter> links = AdapterOf(bag.get(), "Ссылки");
    ASSERT_TRUE(links);
    // The caller gets a table that lives on its own after the controller has ended.
    EXPECT_TRUE(links->OwnsDataSet());
    ASSERT_EQ(links->RecordCount(), c.rows);
    if (c.rows) {
      EXPECT_EQ(links->Value(0, "Alias").AsString(), kLines);
      // The row is seen from the referring side: FieldNameSrc is the field in the lines,
      // LinkedName the field of the kinds it takes its value from.
      EXPECT_EQ(links->Value(0, "FieldNameSrc").AsString(), "КодВида");
      EXPECT_EQ(links->Value(0, "LinkedName").AsString(), "Код");
    }
  }
  // A context given as a number is refused.
  auto bag = NewParams({{"Алиас", Variant(kKinds)}, {"Контекст", Variant(12345)}});
  EXPECT_THROW(CreateController(kEnumLayerLinksController)->Perform(bag.get()), EIllegalArgumentException);
  // Without "Слой" and "Алиас".
  EXPECT_THROW(CreateController(kEnumLayerLinksController)->Perform(NewParams().get()), std::exception);
}

// The handler is called for each referring layer and steers the walk through the variables object
// passed along as "ПараметрыОбработчика". The kinds have one referring layer, so one call is
// normal and a request to repeat makes it two.
TEST_F(CascadeDb, HandlerRunsPerReferringLayerAndStopsOrRepeatsOnRequest) {
  struct TCase {
    const char* entry;
    int expectedCalls;
  };
  for (const TCase& c : {TCase{"", 1}, TCase{"ПрерватьОбход", 1}, TCase{"ПовторитьИтерацию", 2}}) {
    SCOPED_TRACE(c.entry);
    int calls = 0;
    Ptr<IVariables> handlerParams = CoVariables::Create();
    RegisterController("Тест.ОбработчикСсылок", Make<savecheck::TFuncController>([&](IParamValues* bag) {
                         ++calls;
                         Ptr<ILayer> ref = bag->AsItf<ILayer>("СлойСсылка");
                         ASSERT_TRUE(ref);
                         EXPECT_EQ(ref->GetAlias(), kLines);
                         // The lines arrive already opened with the three seeded rows, so the
                         // handler can work on them at once.
                         EXPECT_EQ(ref->GetData()->RecordCount(), 3) << "opened in the layer's context";
                         EXPECT_EQ(bag->AsString("ПоляСсылки"), "КодВида");
                         EXPECT_EQ(bag->AsString("ПоляСлоя"), "Код");
                         // The request is made on the first call alone, so the repeated call lets
                         // the walk end at two.
                         if (*c.entry && calls == 1)
                           bag->AsItf<IVariables>("ПараметрыОбработчика")->SetValue(c.entry, Variant(1));
                       }));
    auto bag = NewParams({{"Алиас", Variant(kKinds)},
                          {"Обработчик", Variant("Тест.ОбработчикСсылок")},
                          {"ПараметрыОбработчика", Variant(handlerParams)}});
    CreateController(kEnumLayerLinksController)->Perform(bag.get());
    EXPECT_EQ(calls, c.expectedCalls);
    ASSERT_TRUE(AdapterOf(bag.get(), "Ссылки")) << "the table is returned";
  }
}

TEST_F(CascadeDb, ScriptProcedureHandlerRunsThroughTheProjectExecutor) {
  int runs = 0;
  // The executor knows the routine by the last part of the handler's path; the parts before it
  // lead to the script.
  executor_->RegisterRoutine("Обработать", [&](Variant& args) {
    ++runs;
    return Variant();
  });
  auto bag = NewParams({{"Алиас", Variant(kKinds)}, {"Обработчик", Variant("Тест\\Ссылки\\Обработать")}});
  CreateController(kEnumLayerLinksController)->Perform(bag.get());
  EXPECT_EQ(runs, 1);
  // A script outside the edition root is never run.
  for (const char* name : {"..\\Чужое\\Обработать", "\\\\server\\share\\Обработать", "Тест\\..\\..\\x\\Обработать"}) {
    SCOPED_TRACE(name);
    auto refused = NewParams({{"Алиас", Variant(kKinds)}, {"Обработчик", Variant(name)}});
    // All three paths end in the routine registered above, so if one of them were accepted the run
    // would be counted. The refusal has to come before the executor is reached.
    EXPECT_THROW(CreateController(kEnumLayerLinksController)->Perform(refused.get()), EIllegalArgumentException);
  }
  EXPECT_EQ(runs, 1);
}

TEST_F(CascadeDb, ReferringRecordsOfTheRowsOfALayer) {
  ASSERT_TRUE(ControllerRegistered(kFetchLinkedRecordsController));
  // The line gets code 3 but its reference "Вид" still names kind 650001. It is reported below
  // under kind 650003, which shows that the search compares the linked code and not the
  // reference's ID.
  qm_->ProcessQuery(false, "update LayerData set IntField03 = 3 where ID = 651003");
  Ptr<ILayer> kinds = Opened(kKinds);
  Ptr<ILayerFieldsDescription> fields = kinds->GetDescription()->GetFieldsDescription();
  ASSERT_TRUE(fields->Find("Код"));
  // The controller changes the field flags while it works, so the value before it is kept for
  // comparison.
  const int flagsBefore = fields->GetFieldFlags();

  auto bag = NewParams({{"Слой", Variant(kinds)}});
  CreateController(kFetchLinkedRecordsController)->Perform(bag.get());
  Ptr<TDataSetAdapter> result = AdapterOf(bag.get(), "результат");
  ASSERT_TRUE(result);
  ASSERT_EQ(result->RecordCount(), 3) << "three referring records, three rows";
  std::vector<std::string> rows;
  for (int i = 0; i < 3; ++i)
    rows.push_back(result->Value(i, "RecordID").AsString() + ">" + result->Value(i, "RefID").AsString() + "@" +
                   result->Value(i, "RefLayer").AsString() + ":" + result->Value(i, "RefLayerAlias").AsString() +
                   ":" + result->Value(i, "RefLayerTable").AsString());
  // The order of the found rows is not promised, so they are sorted before being compared.
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows[0], std::string("650003>651001@6510:") + kLines + ":LayerData");
  EXPECT_EQ(rows[2], std::string("650003>651003@6510:") + kLines + ":LayerData");
  EXPECT_EQ(FlagsOf(*kinds, "Код"), flagsBefore) << "the flags are put back";

  // Only the current record; a chosen field nobody refers to finds nothing.
  ASSERT_TRUE(kinds->GetData()->Locate("Код", Variant(1)));
  // After the update above no line has code 1, so this record has no referring rows. The layer
  // does have links, and the result is therefore an empty table.
  auto current = NewParams({{"Слой", Variant(kinds)}, {"ТолькоТекущаяЗапись", Variant(true)}});
  CreateController(kFetchLinkedRecordsController)->Perform(current.get());
  ASSERT_TRUE(AdapterOf(current.get(), "результат"));
  EXPECT_EQ(AdapterOf(current.get(), "результат")->RecordCount(), 0);
  auto other = NewParams({{"Слой", Variant(kinds)}, {"Поля", Variant("Наименование")}});
  CreateController(kFetchLinkedRecordsController)->Perform(other.get());
  // With no link on the chosen field there is nothing to search, and the entry is missing
  // altogether instead of being empty.
  EXPECT_FALSE(other->CheckValue("результат"));
  EXPECT_EQ(FlagsOf(*kinds, "Код"), flagsBefore);

  // A layer nobody refers to gets no result at all.
  Ptr<ILayer> subLines = Opened(kSubLines);
  auto none = NewParams({{"Слой", Variant(subLines)}});
  CreateController(kFetchLinkedRecordsController)->Perform(none.get());
  EXPECT_FALSE(none->CheckValue("результат"));
}

TEST_F(CascadeDb, FieldFlagsAreRestoredWhenTheCheckFails) {
  Ptr<ILayer> kinds = Opened(kKinds);
  Ptr<ILayerFieldsDescription> fields = kinds->GetDescription()->GetFieldsDescription();
  ASSERT_TRUE(fields->Find("Код"));
  const int flagsBefore = fields->GetFieldFlags();
  // The referring table disappears under the check.
  qm_->ProcessQuery(false, "update Vozadi set TableName = 'NoSuchTable' where ID = 6510");
  // The layer of the kinds was opened before this refresh, but the check looks up the referring
  // layer afresh and runs into the missing table.
  manager_->RefreshCache();
  auto bag = NewParams({{"Слой", Variant(kinds)}});
  EXPECT_THROW(CreateController(kFetchLinkedRecordsController)->Perform(bag.get()), std::exception);
  // The table name is put back before the last check, since later tests need the lines and the
  // metadata is shared by the suite.
  qm_->ProcessQuery(false, "update Vozadi set TableName = 'LayerData' where ID = 6510");
  manager_->RefreshCache();
  // The search failed halfway, and the flags must still have their old value, or later saves of
  // this layer would follow the wrong rules.
  EXPECT_EQ(FlagsOf(*kinds, "Код"), flagsBefore);
}

// ------------------------------------------------------------------ order

// A second layer referring to the kinds that also refers to the lines
// through a reference field: it depends on the lines.
class CascadeOrderDb : public CascadeDb {
 protected:
  // Hides the base version, so it must call it first: the new layer's fields point at the kinds
  // and the lines created there.
  static void SetUpTestSuite() {
    CascadeDb::SetUpTestSuite();
    auto qm = NewManager();
    Layer(*qm, 6505, "Тест.КаскадСводка");
    Field(*qm, {6531, 6505, "Вид", "IntField01", 9, 1, 0, 0, kKinds});
    Field(*qm, {6532, 6505, "КодВида", "IntField03", 1, 1, 0, 0, "", 6531, "Код"});
    // This reference makes the new layer depend on the lines. Without it the two referring layers
    // would be independent and neither order would be wrong.
    Field(*qm, {6533, 6505, "Строка", "IntField04", 13, 0, 0, 0, kLines});
  }
};

// The layers' dependency sort of the layer controllers orders the checks of
// the referring layers: with the order reversed, the layer that depends on
// another comes first.
TEST_F(CascadeOrderDb, ReferringLayersAreCheckedInReversedDependencyOrder) {
  ASSERT_TRUE(ControllerRegistered(kSortLayersByDependenciesController));
  Ptr<ILayer> kinds = Opened(kKinds);
  // Builds the queries that check the references without running a save; the test looks at nothing
  // but their order in the list.
  Ptr<IList> queries = GetConstraintCheckQueries(kinds.get(), kConstraintModeModify, false, -1);
  std::vector<std::string> from;
  for (int i = 0; i < queries->Count(); ++i) {
    const std::string note = queries->Get(i).AsItf<IModifyRecordQuery>()->Get_Note();
    // The note names the referring layer after this marker. The text behind it is kept, for
    // example "Тест.КаскадСтроки].[Вид]"; a note without the marker is kept whole, so a mismatch
    // shows what was found.
    const std::size_t at = note.find("из слоя [");
    from.push_back(at == std::string::npos ? note : note.substr(at + std::string("из слоя [").size()));
  }
  // Two entries are expected: the sub-lines refer to the lines and not to the kinds, so they have
  // no check here.
  EXPECT_EQ(from, (std::vector<std::string>{"Тест.КаскадСводка].[Вид]", "Тест.КаскадСтроки].[Вид]"}));
}

}  // namespace
}  // namespace vt
