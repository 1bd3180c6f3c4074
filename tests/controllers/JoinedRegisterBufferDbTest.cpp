// Joined layers, the register controllers, the grouping of one layer's
// changes into another and the small units, through the names they are
// registered under and the layers manager of a demo database whose layers
// are saved for real.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DemoDbSuite.h"
#include "lib/behaviour/LayerRegister.h"
#include "lib/controllers/BufferControllers.h"
#include "lib/controllers/JoinedLayersControllers.h"
#include "lib/controllers/LongTimePOPControllers.h"
#include "lib/controllers/NoActionController.h"
#include "lib/controllers/RegisterControllers.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayerCache.h"
#include "lib/layer/LayerLinkEntry.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/automation/HostAdapters.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

// Runs fn and hands back the exception's text, so a test can compare the whole message or search
// it for the name of a missing parameter. "<no error>" stands for a normal return: comparing
// against it with EXPECT_NE demands a failure without fixing its wording. An exception not derived
// from std::exception goes through to the test.
std::string ErrorOfJoinedRegisterBufferDbTest(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// A controller that fails with a fixed text.
class TFail : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues*) override { throw Exception("сбой сохранения"); }
};

// Counts its runs.
class TCountJoinedRegisterBufferDbTest : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues*) override { ++runs; }
  // Read by the tests after the controller has run, so each test keeps its own Ptr to the counter
  // besides the one it connects to the layer.
  int runs = 0;
};

// The layers are described once for the suite, all over the one table LayerData and told apart by
// LayerRef. The rows of "Тест.Источник" and "Тест.Приемник" are written anew before each test,
// because several tests save into them; the rows of the input form are written once and stay.
class JoinedRegisterBufferDbTest : public demotest::DemoDbSuite {
 protected:
  // Describes one layer with four fields by plain SQL. The fields take the identifiers id + 1 to
  // id + 4, so two layers need numbers at least five apart: 8673000 uses up to 8673004, and the
  // next one starts at 8673010.
  static void Layer(int id, const char* alias) {
    Exec("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (" + std::to_string(id) + ", '" + alias +
         "', 1, 'LayerData', '" + alias + "')");
    // Код is the one field marked NaturalKey. The grouping tests rest on it: rows of the two
    // layers meet by Код, and two new rows with the same Код count as duplicates though their
    // names and sums differ.
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
         "FieldPosition, NaturalKey) values (" + std::to_string(id + 1) + ", " + std::to_string(id) +
         ", 'Код', 'Код', 'IntField00', 1, 1, 1, 1)");
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
         "FieldPosition) values (" + std::to_string(id + 2) + ", " + std::to_string(id) +
         ", 'Наименование', 'Наименование', 'StrField00', 3, 0, 40, 2)");
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
         "FieldPosition) values (" + std::to_string(id + 3) + ", " + std::to_string(id) +
         ", 'Сумма', 'Сумма', 'FloatField00', 2, 2, 3)");
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
         "FieldPosition) values (" + std::to_string(id + 4) + ", " + std::to_string(id) +
         ", 'Количество', 'Количество', 'IntField01', 1, 2, 4)");
  }
  // Наименование is an ordinary field (role 0), which the buffer treats as
  // a system field: merges leave it alone. Сумма and Количество are data.
  static void Row(int id, int layer, int code, const char* name, double sum) {
    // Количество is always stored as 1, which is why expected texts for these rows end in "/1",
    // while a row made by Add ends in "/null". The name goes between quotes as it is, so it must
    // not hold an apostrophe.
    Exec("insert into LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, IntField01) values (" +
         std::to_string(id) + ", " + std::to_string(layer) + ", " + std::to_string(code) + ", '" + name + "', " +
         std::to_string(sum) + ", 1)");
  }
  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    Layer(8673000, "Тест.Источник");
    Layer(8673010, "Тест.Приемник");
    // An input form: its caption holds the reporting year and the assembly,
    // its lines are the detail "Строки".
    auto field = [](int id, int layer, const char* name, const char* db, int type, int role, const char* cls,
                    const char* linked) {
      // A null pointer for the column, the class or the link becomes SQL NULL, not an empty
      // string. The position is taken from the identifier, id % 100, so 8673021 gets 21 and the
      // fields stand in the order of their identifiers.
      Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
           "LinkedName, FieldPosition) values (" + std::to_string(id) + ", " + std::to_string(layer) + ", '" + name +
           "', '" + name + "', " + (db ? "'" + std::string(db) + "'" : std::string("NULL")) + ", " +
           std::to_string(type) + ", " + std::to_string(role) + ", " +
           (cls ? "'" + std::string(cls) + "'" : std::string("NULL")) + ", " +
           (linked ? "'" + std::string(linked) + "'" : std::string("NULL")) + ", " + std::to_string(id % 100) + ")");
    };
    Exec("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (8673020, 'Форма', 2, 'LayerData', "
         "'Тест.Форма')");
    field(8673021, 8673020, "ОтчетныйГод", "IntField00", 1, 0, nullptr, nullptr);
    field(8673022, 8673020, "Сборка_Код", "IntField01", 1, 0, nullptr, nullptr);
    // The detail has no column of its own. It names the alias of the line layer and the field
    // "Форма" in it, which holds the ID of the caption's record.
    field(8673023, 8673020, "Строки", nullptr, 14, 3, "Тест.ФормаСтроки", "Форма");
    Exec("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (8673030, 'Строки формы', 3, "
         "'LayerData', 'Тест.ФормаСтроки')");
    // The link back to the caption: both line rows below store 8673201 here, the ID of the one
    // form record.
    field(8673031, 8673030, "Форма", "IntField00", 13, 1, "Тест.Форма", nullptr);
    field(8673032, 8673030, "ОтчетныйГод", "IntField01", 1, 0, nullptr, nullptr);
    // The form's only record: reporting year 2025 in IntField00 and assembly 77 in IntField01. The
    // input form test expects exactly these two numbers.
    Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01) values (8673201, 8673020, 2025, 77)");
    // One line carries another year, 2020, and the next has none, so the year controller has to
    // overwrite a value as well as fill an empty one.
    Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01) values (8673211, 8673030, 8673201, 2020)");
    Exec("insert into LayerData (ID, LayerRef, IntField00) values (8673212, 8673030, 8673201)");
  }
  void SetUp() override {
    // The small units are part of the process: their routines run at the
    // manager's start-up, the do-nothing unit's last.
    SetModuleInitRoutine("uBufferControllers", &InitModule_uBufferControllers);
    SetModuleInitRoutine("uLongTimePOPControllers", &InitModule_uLongTimePOPControllers);
    SetModuleInitRoutine(kLastModule, &InitModule_uNoActionController);
    // The base set-up comes after the unit routines are named and before anything that uses
    // manager_ or replaces the rows.
    DemoDbSuite::SetUp();
    RegisterConditionConstructor();
    InstallLayerSaveAccess();
    InstallSaveBuilders();
    // Tests save for real, so both layers are emptied and filled again. Only these two are named
    // in the delete: the rows of the input form must survive, as they are inserted once for the
    // suite.
    Exec("delete from LayerData where LayerRef in (8673000, 8673010)");
    Row(8673101, 8673000, 1, "один", 10);
    Row(8673102, 8673000, 2, "два", 20);
    Row(8673103, 8673000, 3, "три", 30);
    // The target differs from the source on purpose: code 1 has another sum (5 against 10), code 2
    // is absent, code 3 is the same, and code 9 exists only here. A grouped result therefore shows
    // which rows were changed, added or left alone.
    Row(8673111, 8673010, 1, "старое", 5);
    Row(8673113, 8673010, 3, "три", 30);
    Row(8673119, 8673010, 9, "девять", 90);
    // The rows were replaced by direct SQL, so the manager's cache is refreshed before a test
    // makes its layers.
    manager_->RefreshCache();
    // Reset both here and in TearDown, so that an unused answer or a journal entry of one test
    // cannot reach the next.
    if (auto d = ScriptedDialogs()) d->Reset();
  }
  void TearDown() override {
    if (auto d = ScriptedDialogs()) d->Reset();
    DemoDbSuite::TearDown();
  }

  // A layer made by the layer factory (editable, as descriptions make them),
  // opened when asked.
  Ptr<ILayer> Made(const std::string& alias, bool open = true) {
    // EXPECT_TRUE does not stop the test, so an alias that cannot be made gives a failure and a
    // null Ptr; the check before Open keeps this helper from using it. The register tests pass
    // open = false, as they hand the register over unopened.
    Ptr<ILayer> layer;
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf(alias, layer)) << alias;
    if (open && layer) layer->Open(CoVariables::Create(), true);
    return layer;
  }
  // The controller is created anew for each call and works on the caller's bag, so its answers are
  // read from that same bag afterwards.
  static void Perform(const char* name, const Ptr<IParamValues>& bag) { CreateController(name)->Perform(bag.get()); }
  // Код -> "Сумма/Количество" of the stored rows of a layer.
  std::map<int, std::string> Stored(int layerId) {
    // Reads the table by a query of its own, so it sees what was saved and not the pending changes
    // of a layer; InMemory is the counterpart for those. Sums are read as whole numbers, giving
    // texts such as "10/1". Looking up an absent code with [] yields an empty string, so such a
    // comparison fails instead of throwing.
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, "select IntField00, FloatField00, IntField01 from LayerData where LayerRef = " +
                               std::to_string(layerId));
    Ptr<TStaticSet> rows = qm->GetSource();
    std::map<int, std::string> r;
    auto text = [](TField* f) { return f->IsNull() ? std::string("null") : std::to_string(f->AsInteger()); };
    for (rows->First(); !rows->Eof(); rows->Next())
      r[rows->Fields(0)->AsInteger()] = text(rows->Fields(1)) + "/" + text(rows->Fields(2));
    return r;
  }
  // Walks the layer's own dataset, unsaved changes included. It moves the cursor and leaves it at
  // the end, so a caller must position the dataset again before reading a current record.
  static std::map<int, std::string> InMemory(ILayer& layer) {
    std::map<int, std::string> r;
    TStaticSet& d = *layer.GetData();
    auto text = [](TField* f) { return f->IsNull() ? std::string("null") : std::to_string(f->AsInteger()); };
    for (d.First(); !d.Eof(); d.Next())
      r[d.FieldByName("Код")->AsInteger()] = text(d.FieldByName("Сумма")) + "/" + text(d.FieldByName("Количество"));
    return r;
  }
  // Leaves one posted but unsaved change in the dataset, with the cursor on the changed row. A
  // missing code ends only this helper: the assertion marks the test as failed, but the test goes
  // on.
  static void Set(TStaticSet& d, int code, const char* field, const Variant& value) {
    ASSERT_TRUE(d.Locate("Код", Variant(code)));
    d.Edit();
    SetStoredValue(*d.FieldByName(field), value);
    d.Post();
  }
  // Количество is not written and stays null, so a row added with sum 40 is later expected as
  // "40/null".
  static void Add(TStaticSet& d, int code, const char* name, double sum) {
    d.Append();
    SetStoredValue(*d.FieldByName("Код"), Variant(code));
    SetStoredText(*d.FieldByName("Наименование"), name);
    SetStoredValue(*d.FieldByName("Сумма"), Variant(sum));
    d.Post();
  }
};

// ---- joined layers ------------------------------------------------------------

TEST_F(JoinedRegisterBufferDbTest, JoinedLayersAreKeptByAliasTheFirstOneStaying) {
  // first and second are different objects with the same alias, so comparing pointers shows which
  // of them the joined set has kept.
  Ptr<ILayer> caption = Made("Тест.Источник");
  Ptr<ILayer> first = Made("Тест.Приемник");
  Ptr<ILayer> second = Made("Тест.Приемник");
  auto add = [&](Ptr<IParamValues> bag) {
    Perform(kAddLayerToJoinedController, bag);
    return bag;
  };
  // By the layer's own alias.
  auto a = add(NewParams({{"Слой", Variant(first)}, {"Заголовок", Variant(caption)}}));
  EXPECT_EQ(a->Get_Value("Слой").AsItf<ILayer>().get(), first.get());
  // "СозданСлой" is put into the bag only when the controller made the layer itself; a caller
  // tells a new layer from a found one by its presence.
  EXPECT_FALSE(a->CheckValue("СозданСлой"));
  // The same alias again: the first layer answers, nothing is created.
  auto b = add(NewParams({{"Слой", Variant(second)}, {"Заголовок", Variant(caption)}}));
  EXPECT_EQ(b->Get_Value("Слой").AsItf<ILayer>().get(), first.get());
  EXPECT_FALSE(b->CheckValue("СозданСлой"));
  // The set lives in the caption's context parameters. This Ptr is kept to the end of the test, so
  // the later counts also show that the controllers go on changing the same object instead of
  // putting a new one in its place.
  Ptr<IVariables> joined = caption->GetContextParams()->Value(kJoinedLayersVariable).AsItf<IVariables>();
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->Count(), 1);
  // Created by alias once, then handed back.
  auto c = add(NewParams({{"СоздатьСлой", Variant(true)}, {"АлиасСлоя", "Тест.Источник"}, {"Заголовок", Variant(caption)}}));
  EXPECT_TRUE(c->Get_Value("СозданСлой").AsBool());
  Ptr<ILayer> created = c->Get_Value("Слой").AsItf<ILayer>();
  ASSERT_TRUE(created);
  // The caption has the alias "Тест.Источник" too, but it is no member of its own joined set: a
  // separate layer is made.
  EXPECT_NE(created.get(), caption.get());
  auto d = add(NewParams({{"СоздатьСлой", Variant(true)}, {"АлиасСлоя", "Тест.Источник"}, {"Заголовок", Variant(caption)}}));
  EXPECT_FALSE(d->CheckValue("СозданСлой"));
  EXPECT_EQ(d->Get_Value("Слой").AsItf<ILayer>().get(), created.get());
  EXPECT_EQ(joined->Count(), 2);
  // An alias no factory makes fails and changes nothing.
  EXPECT_NE(ErrorOfJoinedRegisterBufferDbTest([&] {
              add(NewParams({{"СоздатьСлой", Variant(true)}, {"АлиасСлоя", "Тест.НетТакого"}, {"Заголовок", Variant(caption)}}));
            }),
            "<no error>");
  // The failed alias leaves no empty entry behind: the set still holds the two layers added
  // before.
  EXPECT_EQ(joined->Count(), 2);
  // A "JoinedLayers" holding something else is replaced by a new set.
  Ptr<ILayer> other = Made("Тест.Приемник");
  other->GetContextParams()->SetValue(kJoinedLayersVariable, "не набор");
  add(NewParams({{"Слой", Variant(first)}, {"Заголовок", Variant(other)}}));
  EXPECT_TRUE(other->GetContextParams()->Value(kJoinedLayersVariable).AsItf<IVariables>());
  // Removing: a registered alias goes, an unknown one changes nothing.
  Perform(kRemoveLayerFromJoinedController, NewParams({{"Заголовок", Variant(caption)}, {"АлиасСлоя", "Тест.Нет"}}));
  // An unknown alias neither throws nor touches the other entries; Perform would let an exception
  // out and fail the test.
  EXPECT_EQ(joined->Count(), 2);
  Perform(kRemoveLayerFromJoinedController,
          NewParams({{"Заголовок", Variant(caption)}, {"АлиасСлоя", "Тест.Приемник"}}));
  EXPECT_EQ(joined->Count(), 1);
  EXPECT_FALSE(joined->Has("Тест.Приемник"));
  // Required entries.
  EXPECT_NE(ErrorOfJoinedRegisterBufferDbTest([&] { add(NewParams({{"Заголовок", Variant(caption)}})); }).find("Слой"), std::string::npos);
  EXPECT_NE(ErrorOfJoinedRegisterBufferDbTest([&] { add(NewParams({{"СоздатьСлой", Variant(true)}, {"Заголовок", Variant(caption)}})); })
                .find("АлиасСлоя"),
            std::string::npos);
}

TEST_F(JoinedRegisterBufferDbTest, JoinedLayersAreSettledByTheOperationOneByOne) {
  // Prepares one case: a caption with one joined layer whose code 9 has a pending change from 90
  // to 99, and a counter on the caption's cancel event. Everything is made anew, because the
  // operations settle the pending change in different ways.
  auto setUp = [&](Ptr<ILayer>& caption, Ptr<ILayer>& joined, Ptr<TCountJoinedRegisterBufferDbTest>& after) {
    caption = Made("Тест.Источник");
    joined = Made("Тест.Приемник");
    Perform(kAddLayerToJoinedController, NewParams({{"Слой", Variant(joined)}, {"Заголовок", Variant(caption)}}));
    // A value that is no layer is passed over.
    caption->GetContextParams()->Value(kJoinedLayersVariable).AsItf<IVariables>()->SetValue("Прочее", 5);
    Set(*joined->GetData(), 9, "Сумма", Variant(99));
    after = Make<TCountJoinedRegisterBufferDbTest>();
    caption->ConnectController(kAfterCancelChangesEvent, Ptr<IController>(after.get()));
  };
  // An empty operation or forced means that the entry is left out of the bag, which is not the
  // same as passing 0 or false. processed tells whether the joined layer is settled, events how
  // often the caption's cancel event is expected.
  struct Case {
    const char* what;
    Variant operation;
    bool captionChanged;
    Variant forced;
    bool processed;
    int events;
  };
  // The event and the treatment of the layers are independent. An unchanged caption fires the
  // event even for the unknown operation 7, which settles no layer; a changed caption never fires
  // it in these cases, even when "Принудительно" makes the layers be processed.
  const Case cases[] = {
      {"commit of an unchanged caption: saved, and the cancel event fires", Variant(), false, Variant(), true, 1},
      {"roll back", Variant(1), false, Variant(), true, 1},
      {"commit data updates", Variant(2), false, Variant(), true, 1},
      {"an unknown operation does nothing to the layers", Variant(7), false, Variant(), false, 1},
      {"a changed caption without Принудительно: nothing", Variant(0), true, Variant(), false, 0},
      {"a changed caption, Принудительно false: nothing", Variant(0), true, Variant(false), false, 0},
      {"a changed caption, forced: processed, no event", Variant(0), true, Variant(true), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The commit cases store 99 for code 9. Putting 90 back lets every case start from the same
    // value, whatever ran before it.
    Exec("update LayerData set FloatField00 = 90 where ID = 8673119");
    Ptr<ILayer> caption, joined;
    Ptr<TCountJoinedRegisterBufferDbTest> after;
    setUp(caption, joined, after);
    // The change is made in the caption itself, not in the joined layer; it is what turns
    // "Принудительно" from irrelevant into decisive.
    if (c.captionChanged) Set(*caption->GetData(), 1, "Наименование", Variant("тоже"));
    auto bag = NewParams({{"Слой", Variant(caption)}});
    if (!c.operation.IsClear()) bag->Set_Value("Операция", c.operation);
    if (!c.forced.IsClear()) bag->Set_Value("Принудительно", c.forced);
    Perform(kCommitJoinedLayersController, bag);
    EXPECT_EQ(after->runs, c.events);
    // A missing "Операция" is expected to act as 0, the commit to the database.
    const int op = c.operation.IsClear() ? 0 : c.operation.AsInt();
    TStaticSet& d = *joined->GetData();
    ASSERT_TRUE(d.Locate("Код", Variant(9)));
    // Not processed means both: the change is still pending in memory, and the table still has the
    // old 90.
    if (!c.processed) {
      EXPECT_TRUE(d.UpdatesPending());
      EXPECT_EQ(Stored(8673010)[9], "90/1");
    } else if (op == 0) {
      EXPECT_EQ(Stored(8673010)[9], "99/1");
    } else if (op == 1) {
      // The roll back drops the change in memory, so the sum read from the dataset is 90 again and
      // no update is left.
      EXPECT_FALSE(d.UpdatesPending());
      EXPECT_EQ(d.FieldByName("Сумма")->AsInteger(), 90);
    } else {
      // Operation 2 accepts the change in the dataset only: 99 is no longer pending there, yet the
      // table keeps 90. A later save would have no pending change to find for this row.
      EXPECT_FALSE(d.UpdatesPending());
      EXPECT_EQ(d.FieldByName("Сумма")->AsInteger(), 99);
      EXPECT_EQ(Stored(8673010)[9], "90/1");
    }
  }
  // Without any joined set an unchanged caption still fires the event.
  Ptr<ILayer> alone = Made("Тест.Источник");
  auto after = Make<TCountJoinedRegisterBufferDbTest>();
  alone->ConnectController(kAfterCancelChangesEvent, Ptr<IController>(after.get()));
  Perform(kCommitJoinedLayersController, NewParams({{"Слой", Variant(alone)}}));
  EXPECT_EQ(after->runs, 1);
}

// A failing save stops the walk: there is no transaction around the joined
// layers, those saved before stay saved, those after are not touched.
TEST_F(JoinedRegisterBufferDbTest, JoinedLayersAreSavedWithoutATransaction) {
  Ptr<ILayer> caption = Made("Тест.Источник");
  // The set is filled by hand because the joining controller keeps one layer per alias, while here
  // the first and the last layer share "Тест.Приемник".
  Ptr<IVariables> joined = CoVariables::Create();
  caption->GetContextParams()->SetValue(kJoinedLayersVariable, Variant(joined));
  Ptr<ILayer> first = Made("Тест.Приемник");
  Ptr<ILayer> failing = Made("Тест.Источник");
  Ptr<ILayer> last = Made("Тест.Приемник");
  Set(*first->GetData(), 9, "Сумма", Variant(91));
  Set(*failing->GetData(), 2, "Сумма", Variant(21));
  Set(*last->GetData(), 1, "Сумма", Variant(6));
  // The failure comes from an event that runs before the save, so the failing layer's own change,
  // 20 to 21, must not reach the table either.
  failing->ConnectController("ДоСохраненияИзменений", Ptr<IController>(Make<TFail>().get()));
  // The expectations rest on the layers being walked in the order they were added. Sorted by name,
  // "последний" would come before "сбойный" and would already be saved when the failure happens.
  joined->SetValue("первый", Variant(first));
  joined->SetValue("сбойный", Variant(failing));
  joined->SetValue("последний", Variant(last));
  auto after = Make<TCountJoinedRegisterBufferDbTest>();
  caption->ConnectController(kAfterCancelChangesEvent, Ptr<IController>(after.get()));
  EXPECT_EQ(ErrorOfJoinedRegisterBufferDbTest([&] { Perform(kCommitJoinedLayersController, NewParams({{"Слой", Variant(caption)}})); }),
            "сбой сохранения");
  // Code 9 was saved by the first layer and stays at 91. Code 2 of the failing layer is still 20,
  // and code 1, which the last layer would set to 6, is still 5.
  EXPECT_EQ(Stored(8673010)[9], "91/1");
  EXPECT_EQ(Stored(8673000)[2], "20/1");
  EXPECT_EQ(Stored(8673010)[1], "5/1");
  EXPECT_TRUE(last->GetData()->UpdatesPending());
  // The exception leaves the controller before the caption's cancel event is reached.
  EXPECT_EQ(after->runs, 0);
}

TEST_F(JoinedRegisterBufferDbTest, TheDescriptionQueryIsPutIntoTheDataset) {
  auto data = Make<TStaticSet>();
  Ptr<IInterface> adapter(NewDataSetAdapter(data, nullptr).get());
  Perform(kLayerDescriptionQueryController, NewParams({{"Данные", Variant(adapter)}}));
  EXPECT_NE(data->GetSQL().find("where ID in (@pID)"), std::string::npos) << data->GetSQL();
  // The controller only sets the query text; opening the dataset is left to the caller.
  EXPECT_FALSE(data->Active());
  Perform(kLayerDescriptionQueryController,
          NewParams({{"Данные", Variant(adapter)}, {"AllDescr", Variant(true)}}));
  // With "AllDescr" the expected closing brace follows the table name directly, so no condition on
  // ID stands between them.
  EXPECT_NE(data->GetSQL().find("from Vozadi}"), std::string::npos) << data->GetSQL();
  EXPECT_NE(ErrorOfJoinedRegisterBufferDbTest([&] { Perform(kLayerDescriptionQueryController, NewParams({{"Данные", 5}})); }), "<no error>");
}

// ---- registers ------------------------------------------------------------------

TEST_F(JoinedRegisterBufferDbTest, RegisterControllersCheckTheirRegister) {
  Ptr<ILayer> requests = Made("Бюджет.Заявки");
  Ptr<ILayer> plain = Made("Тест.Приемник");
  // Three kinds of wrong value get the same message: a layer that is no register, a number, and a
  // text. The text is the alias of a real register, so "Регистр" takes a layer object only; an
  // alias belongs in "АлиасРегистра".
  for (const Variant& notRegister : {Variant(plain), Variant(5), Variant("Демо.РегистрРасходов")}) {
    EXPECT_EQ(ErrorOfJoinedRegisterBufferDbTest([&] {
                Perform(kRegisterImportDataController,
                        NewParams({{"Слой", Variant(requests)}, {"Регистр", notRegister}}));
              }),
              "TLayerRegisterImportData: Переданный параметр не является регистром!");
  }
  EXPECT_EQ(ErrorOfJoinedRegisterBufferDbTest([&] {
              Perform(kRegisterRecalcIndexesController, NewParams({{"АлиасРегистра", "Тест.Приемник"}}));
            }),
            "Слой Тест.Приемник не является регистром!");
  EXPECT_NE(ErrorOfJoinedRegisterBufferDbTest([&] { Perform(kRegisterCollapseController, NewParams({{"АлиасРегистра", "Демо.РегистрРасходов"}})); })
                .find("ДатаПо"),
            std::string::npos);
  EXPECT_NE(ErrorOfJoinedRegisterBufferDbTest([&] { Perform(kRegisterCollapseController, NewParams({{"ДатаПо", 20240101}})); })
                .find("АлиасРегистра"),
            std::string::npos);
}

TEST_F(JoinedRegisterBufferDbTest, AnImportJoinsTheRegisterOnlyWhenItAnsweredTrue) {
  Exec("update LayerData set DocStateRef = NULL where LayerRef = 1100");
  struct Case {
    const char* what;
    int type;
    Variant join;
    bool joined;
  };
  // Joining needs both a successful import and the request. Type 1 finds no changed rows in the
  // freshly opened requests, so the request alone does not join the register; type 2 imports them
  // regardless, but joins only when asked.
  for (const Case& c : {Case{"nothing changed, type 1: false, not joined", 1, Variant(true), false},
                        Case{"type 2 imports, not asked to join", 2, Variant(), false},
                        Case{"type 2 imports and joins", 2, Variant(true), true}}) {
    SCOPED_TRACE(c.what);
    Ptr<ILayer> requests = Made("Бюджет.Заявки");
    Ptr<ILayer> reg = Made("Демо.РегистрРасходов", false);
    ASSERT_TRUE(Query<ILayerRegister>(reg));
    auto bag = NewParams({{"Слой", Variant(requests)}, {"Регистр", Variant(reg)}, {"ТипИмпорта", c.type}});
    if (!c.join.IsClear()) bag->Set_Value("ДобавитьВОбъединенные", c.join);
    Perform(kRegisterImportDataController, bag);
    Ptr<IVariables> joined = requests->GetContextParams()->Value(kJoinedLayersVariable).AsItf<IVariables>();
    // The variable need not hold a set when no layer was ever joined, so the Ptr is tested before
    // Has is called.
    EXPECT_EQ(joined && joined->Has("Демо.РегистрРасходов"), c.joined);
    if (c.joined) EXPECT_EQ(joined->Value("Демо.РегистрРасходов").AsItf<ILayer>().get(), reg.get());
    EXPECT_EQ(reg->GetUpdatesPending(), c.type == 2);
  }
}

TEST_F(JoinedRegisterBufferDbTest, IndexRepairAsksOnlyWhenToldAndNoStopsIt) {
  auto dialogs = ScriptedDialogs();
  ASSERT_TRUE(dialogs);
  // Without "БезСообщений": nothing asked, nothing shown.
  Perform(kRegisterRecalcIndexesController, NewParams({{"АлиасРегистра", "Демо.РегистрРасходов"}}));
  EXPECT_TRUE(dialogs->Journal().empty());
  // Asked, answered No: the layer is not even made (an ordinary layer's
  // alias raises nothing).
  dialogs->PushAnswer(mrNo);
  // In RegisterControllersCheckTheirRegister the same alias fails with "не является регистром"
  // when no question is asked. The quiet return here shows that the question comes before the
  // layer is checked.
  Perform(kRegisterRecalcIndexesController,
          NewParams({{"АлиасРегистра", "Тест.Приемник"}, {"БезСообщений", Variant(false)}}));
  ASSERT_EQ(dialogs->Journal().size(), 1u);
  EXPECT_EQ(dialogs->Journal()[0].text, "Обновить индексы регистра Тест.Приемник?");
  EXPECT_EQ(dialogs->Journal()[0].caption, "Подтверждение");
  EXPECT_EQ(dialogs->Journal()[0].buttons, mbYesNo);
  // Yes: repaired and told.
  dialogs->ClearJournal();
  dialogs->PushAnswer(mrYes);
  Perform(kRegisterRecalcIndexesController,
          NewParams({{"АлиасРегистра", "Демо.РегистрРасходов"}, {"БезСообщений", Variant(false)}}));
  // Two entries, the question and then the outcome, which is why the journal is cleared before
  // each run and the text is read from index 1.
  ASSERT_EQ(dialogs->Journal().size(), 2u);
  EXPECT_EQ(dialogs->Journal()[1].text, "Не обнаружено ошибок в индексах, обновление не требуется.");
  // A broken index is counted.
  Exec("update LayerData set IntField03 = 9 where ID = 19212");
  dialogs->ClearJournal();
  dialogs->PushAnswer(mrYes);
  Perform(kRegisterRecalcIndexesController,
          NewParams({{"АлиасРегистра", "Демо.РегистрРасходов"}, {"БезСообщений", Variant(false)}}));
  ASSERT_EQ(dialogs->Journal().size(), 2u);
  EXPECT_EQ(dialogs->Journal()[1].text, "Обновлена 1 запись в регистре.");
}

TEST_F(JoinedRegisterBufferDbTest, CollapseStartsAtZeroWithoutДатаОтAndAnswersInLowerCase) {
  // Counts the register's rows in the table itself, so the expected numbers show what the collapse
  // has really stored.
  auto stored = [&] {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, "select count(*) from LayerData where LayerRef = 1200");
    return qm->GetSource()->Fields(0)->AsInteger();
  };
  // The register is emptied first, so the counts below depend only on the four rows inserted here.
  // They share every value but the date, which lets them be merged with one another.
  Exec("delete from LayerData where LayerRef = 1200");
  int id = 8673500;
  // Two deltas of one combination in 2023, two in January 2024.
  for (int date : {20230105, 20230106, 20240105, 20240106})
    Exec("insert into LayerData (ID, LayerRef, DocStateRef, IntField00, IntField01, IntField02, IntField03, "
         "IntField04, FloatField00) values (" + std::to_string(++id) + ", 1200, 1, " + std::to_string(date) +
         ", 10001, 10102, 1, 1, 10)");
  // From a date: only January's pair.
  Ptr<ILayer> reg = Made("Демо.РегистрРасходов", false);
  auto from = NewParams({{"Регистр", Variant(reg)}, {"ДатаОт", 20240101}, {"ДатаПо", 20240131}});
  Perform(kRegisterCollapseController, from);
  // The answer is the number of rows that went away: January's two rows become one, so the result
  // is 1 and three of the four rows remain.
  EXPECT_EQ(from->Get_Value(kRegisterCollapseResult).AsInt(), 1);
  EXPECT_EQ(stored(), 3);
  // Without "ДатаОт" the range starts at 0: the 2023 pair and January's
  // record become one.
  auto all = NewParams({{"АлиасРегистра", "Демо.РегистрРасходов"}, {"ДатаПо", 20240131}});
  Perform(kRegisterCollapseController, all);
  EXPECT_TRUE(all->Get_Value(kRegisterCollapseResult).IsNumeric());
  // Three rows were left by the first collapse, two of 2023 and one of January. They become one,
  // so two rows go away.
  EXPECT_EQ(all->Get_Value(kRegisterCollapseResult).AsInt(), 2);
  // The list of names fixes the lower-case spelling of the answer and shows that the controller
  // adds no other entry to the bag.
  EXPECT_EQ(all->GetNames(), (std::vector<std::string>{"АлиасРегистра", "ДатаПо", "результат"}));
  EXPECT_EQ(stored(), 1);
}

// ---- grouping into another layer -------------------------------------------------

TEST_F(JoinedRegisterBufferDbTest, OnlyTheSourcesChangesReachTheTarget) {
  // Unchanged rows move nothing; the target is still given the empty
  // buffer.
  {
    Ptr<ILayer> source = Made("Тест.Источник");
    Ptr<ILayer> target = Made("Тест.Приемник");
    Perform(kGroupDataAndSaveController, NewParams({{"Слой", Variant(source)}, {"Приемник", Variant(target)}}));
    EXPECT_FALSE(target->GetData()->UpdatesPending());
  }
  // A changed, an inserted and a deleted row; saved.
  Ptr<ILayer> source = Made("Тест.Источник");
  // One change of each kind: code 1 goes from 10 to 11, code 4 is new, code 3 is deleted. Code 2
  // stays untouched, and so must not appear in the target, which lacks it.
  TStaticSet& s = *source->GetData();
  Set(s, 1, "Сумма", Variant(11));
  Add(s, 4, "четыре", 40);
  ASSERT_TRUE(s.Locate("Код", Variant(3)));
  s.Delete();
  Ptr<ILayer> target = Made("Тест.Приемник");
  Perform(kGroupDataAndSaveController,
          NewParams({{"Слой", Variant(source)}, {"Приемник", Variant(target)}, {"СохранитьВБД", Variant(true)}}));
  // Code 1 of the target goes from 5 to 11, code 4 is inserted without a quantity, and code 3 is
  // deleted there as well. Code 9, which the source does not know, is kept, and the unchanged code
  // 2 has not been carried over.
  EXPECT_EQ(Stored(8673010), (std::map<int, std::string>{{1, "11/1"}, {4, "40/null"}, {9, "90/1"}}));
  // The source's view is back as it was.
  EXPECT_EQ(s.UpdateRecordTypes(), rtAllButDeleted);
  EXPECT_EQ(s.RecordCount(), 3);
}

TEST_F(JoinedRegisterBufferDbTest, DuplicateKeysAmongTheChangesLeaveTheTargetUnchanged) {
  Ptr<ILayer> source = Made("Тест.Источник");
  TStaticSet& s = *source->GetData();
  // Both rows are new and share code 5; the differing names and sums do not save them from being
  // duplicates, as the key alone decides.
  Add(s, 5, "пять", 50);
  Add(s, 5, "тоже пять", 55);
  Ptr<ILayer> target = Made("Тест.Приемник");
  EXPECT_EQ(ErrorOfJoinedRegisterBufferDbTest([&] {
              Perform(kGroupDataAndSaveController,
                      NewParams({{"Слой", Variant(source)}, {"Приемник", Variant(target)}, {"СохранитьВБД", 1}}));
            }),
            "TGroupDataAndSaveController: В данных слоя Тест.Источник есть дубликаты");
  // The duplicates are found before the target is touched: nothing is pending in it and its three
  // stored rows are still there, although saving was asked for. The source's view is restored on
  // this failing path too.
  EXPECT_FALSE(target->GetData()->UpdatesPending());
  EXPECT_EQ(Stored(8673010).size(), 3u);
  EXPECT_EQ(s.UpdateRecordTypes(), rtAllButDeleted);
  // A deleted row and a new row of the same key are no duplicates: the
  // deletion stays out of the test.
  Ptr<ILayer> again = Made("Тест.Источник");
  TStaticSet& a = *again->GetData();
  ASSERT_TRUE(a.Locate("Код", Variant(3)));
  a.Delete();
  Add(a, 3, "новая три", 33);
  Ptr<ILayer> target2 = Made("Тест.Приемник");
  Perform(kGroupDataAndSaveController,
          NewParams({{"Слой", Variant(again)}, {"Приемник", Variant(target2)}, {"СохранитьВБД", Variant(true)}}));
  // The call must get through without the duplicate error, and code 9, which no change of the
  // source names, must still be stored.
  EXPECT_EQ(Stored(8673010).count(9), 1u);
}

TEST_F(JoinedRegisterBufferDbTest, ClearingFieldsStatusAndTargetsByAlias) {
  // A mapping that gives the sum only: the other data fields of the
  // buffer stay empty and clear the target's unless "ОчищатьПоля" is false.
  std::map<bool, std::string> row1;
  // Both runs move the sum 11 to code 1 of the target, whose quantity is 1. The mapping fills no
  // quantity in the buffer: by default that emptiness is carried over, giving "11/null", and with
  // "ОчищатьПоля" false the old quantity stays, giving "11/1".
  for (bool clear : {true, false}) {
    SCOPED_TRACE(clear ? "cleared" : "kept");
    Ptr<ILayer> source = Made("Тест.Источник");
    Set(*source->GetData(), 1, "Сумма", Variant(11));
    Ptr<ILayer> target = Made("Тест.Приемник");
    auto bag = NewParams({{"Слой", Variant(source)},
                          {"Приемник", Variant(target)},
                          {"Маппинг", "keys=Код; default=false; Сумма=Сумма;"}});
    if (!clear) bag->Set_Value("ОчищатьПоля", Variant(false));
    Perform(kGroupDataAndSaveController, bag);
    // Saving was not asked for, so the outcome is read from the target's memory and not from the
    // table.
    row1[clear] = InMemory(*target)[1];
  }
  EXPECT_EQ(row1[true], "11/null");
  EXPECT_EQ(row1[false], "11/1");
  // "ИгнорироватьСтатус": every row moves, changed or not.
  {
    Ptr<ILayer> source = Made("Тест.Источник");
    Ptr<ILayer> target = Made("Тест.Приемник");
    Perform(kGroupDataAndSaveController, NewParams({{"Слой", Variant(source)},
                                                    {"Приемник", Variant(target)},
                                                    {"ИгнорироватьСтатус", Variant(true)}}));
    // All three source rows arrive though none was changed: code 1 goes from 5 to 10, code 2 is
    // added, code 3 keeps its 30. Code 9 is still not removed, as only a deleted source row
    // deletes in the target.
    EXPECT_EQ(InMemory(*target), (std::map<int, std::string>{{1, "10/1"}, {2, "20/1"}, {3, "30/1"}, {9, "90/1"}}));
  }
  // The target by alias: made, opened with the mapped context, saved.
  {
    Ptr<ILayer> source = Made("Тест.Источник");
    source->GetContextParams()->SetValue("$Layer.Код", 9);
    Add(*source->GetData(), 7, "семь", 70);
    Perform(kGroupDataAndSaveController, NewParams({{"Слой", Variant(source)},
                                                    {"Приемник", "Тест.Приемник"},
                                                    {"МаппингКонтекста", "$Layer.Код"},
                                                    {"СохранитьВБД", Variant(true)}}));
    // The controller makes the target itself and the test holds no layer to look into, so the
    // table is the place to see the result: the three rows from SetUp and the new code 7.
    EXPECT_EQ(Stored(8673010)[7], "70/null");
    EXPECT_EQ(Stored(8673010).size(), 4u);
  }
}

// ---- the small units ---------------------------------------------------------------

TEST_F(JoinedRegisterBufferDbTest, TheDoNothingUnitRunsLastAndTheInputFormUnitOnlyOnTheServer) {
  for (std::uint8_t type : {std::uint8_t(1), std::uint8_t(2), std::uint8_t(3)}) {
    SCOPED_TRACE(int(type));
    // The order matters. The fixture lets go of its own reference before the manager is dropped,
    // and the system type is set before a new manager starts, because the start-up decides by it
    // which units run.
    manager_ = nullptr;
    demotest::DropManager();
    SetSystemType(type);
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
    const std::vector<std::string> run = LastModuleInitRun();
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(run.back(), kLastModule);
    EXPECT_TRUE(ControllerRegistered(kNoActionController));
    EXPECT_TRUE(ControllerRegistered(kGroupDataAndSaveController));
    EXPECT_EQ(ControllerRegistered(kSetYearOfAccountToDetailController), type == 3);
    EXPECT_EQ(ControllerRegistered(kAssignParamsToInputFormsController), type == 3);
    // The list of units run must name this one exactly once for type 3 and not at all for the
    // others, matching the two registrations checked above.
    EXPECT_EQ(std::count(run.begin(), run.end(), "uLongTimePOPControllers"), type == 3 ? 1 : 0);
    // Any parameters, no effect.
    auto bag = NewParams({{"Слой", 1}, {"Что-то", "x"}});
    CreateController(kNoActionController)->Perform(bag.get());
    // The controller must accept a missing bag as well, so it may not look into its parameters.
    CreateController(kNoActionController)->Perform(nullptr);
    EXPECT_EQ(bag->GetNames().size(), 2u);
  }
  // The type is a setting of the process and outlives this test, so it is put back to undecided
  // for the tests that follow.
  SetSystemType(stUndecided);
}

TEST_F(JoinedRegisterBufferDbTest, TheInputFormControllersOfTheServer) {
  // Called directly, because the start-up leaves this unit out for types 1 and 2; the test then
  // does not depend on the system type in force.
  InitModule_uLongTimePOPControllers();
  Ptr<ILayer> form = Made("Тест.Форма");
  ASSERT_EQ(form->GetData()->RecordCount(), 1);
  // The assembly is read from the form's current record, so the cursor is put on the only one
  // there is.
  form->GetData()->First();
  // The form parameters: only variant 5 writes the assembly.
  for (int variant : {4, 5, 6}) {
    SCOPED_TRACE(variant);
    Ptr<IVariables> source = CoVariables::Create();
    source->SetValue("$Version.Сборка", 1);
    Ptr<IVariables> target = CoVariables::Create();
    Perform(kAssignParamsToInputFormsController, NewParams({{"ВариантПрисвоения", variant},
                                                           {"ПараметрыИсточника", Variant(source)},
                                                           {"ПараметрыПриемника", Variant(target)},
                                                           {"Слой", Variant(form)}}));
    if (variant == 5) {
      ASSERT_EQ(target->Count(), 1);
      // The value is 77, the form's own Сборка_Код, and not the 1 that the source parameters hold
      // under the same name.
      EXPECT_EQ(target->Value("$Version.Сборка").AsInt(), 77);
    } else {
      EXPECT_EQ(target->Count(), 0);
    }
  }
  EXPECT_NE(ErrorOfJoinedRegisterBufferDbTest([&] {
              Perform(kAssignParamsToInputFormsController, NewParams({{"ВариантПрисвоения", 5}, {"Слой", Variant(form)}}));
            }).find("ПараметрыИсточника"),
            std::string::npos);
  // The caption's year reaches every line of the detail.
  Ptr<ILayer> lines = form->GetDetail("Строки");
  ASSERT_TRUE(lines);
  // Both lines are needed: one starts with the year 2020 and the other without a year.
  ASSERT_EQ(lines->GetData()->RecordCount(), 2);
  // The controller is given the detail, not the form, and finds the caption's year from there. Its
  // parameter is the Latin "Layer", unlike "Слой" elsewhere.
  Perform(kSetYearOfAccountToDetailController, NewParams({{"Layer", Variant(lines)}}));
  TStaticSet& d = *lines->GetData();
  for (d.First(); !d.Eof(); d.Next()) EXPECT_EQ(d.FieldByName("ОтчетныйГод")->AsInteger(), 2025);
  // A layer without a caption: nothing.
  Ptr<ILayer> plain = Made("Тест.Приемник");
  Perform(kSetYearOfAccountToDetailController, NewParams({{"Layer", Variant(plain)}}));
  // Without a caption there is no year to copy, and the layer must not even be marked as changed.
  EXPECT_FALSE(plain->GetData()->UpdatesPending());
  EXPECT_NE(ErrorOfJoinedRegisterBufferDbTest([&] { Perform(kSetYearOfAccountToDetailController, NewParams()); }).find("Layer"),
            std::string::npos);
}

}  // namespace
}  // namespace vt
