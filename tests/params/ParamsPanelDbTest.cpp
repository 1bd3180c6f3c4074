// The parameter panel over the demo database: panels made by assembly name
// through "System.ParamsConstraint", the order of their parameters, adding,
// finding and deleting, the events and operators of a parameter and the
// connections its record makes, edit styles, the panel layers' records and
// the reader "Платформа.ПанельПараметров.СчитатьОграничения".

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "lib/foundation/ParamBaseItf.h"
#include "lib/handbooks/ReadParamsFromModel.h"
#include "lib/layer/LayersManager.h"
#include "lib/params/ParamsPanel.h"
#include "lib/params/ParamsPanelDef.h"
#include "platform/controls/Controls.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/db/DbFixture.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ControllerCaller.h"
#include "platform/itf/EventedObject.h"
#include "platform/text/Text.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// Runs while the program's globals are set up, so the variable is in place before a SetUp calls
// EnsureApplication and Qt picks its platform. The last argument 0 keeps a value already present
// in the environment, and the comma expression only gives the constant something to hold.
const bool kOffscreenParamsPanelDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Counts the events it gets and keeps the last bag's entries it is told.
class TCountParamsPanelDbTest : public TBaseObject, public virtual IController {
 public:
  // The entry is read while the event runs, so key has to be set before the event fires. Setting
  // it later leaves last with whatever the bag held under the old key.
  void Perform(IParamValues* p) override {
    ++count;
    last = p->Get_Value(key);
  }
  int count = 0;
  // The default suits the events that carry "Текст"; tests of other events put their own entry
  // name here first.
  std::string key = "Текст";
  Variant last;
};

// Answers "Результат": the values in turn, the last one from then on.
class TAnswers : public TBaseObject, public virtual IController {
 public:
  // At least one value is needed, because Perform takes the index from v_.size() - 1, which wraps
  // round for an empty vector.
  explicit TAnswers(std::vector<Variant> v) : v_(std::move(v)) {}
  void Perform(IParamValues* p) override {
    // With the values 1, 2, 3, 4 the first four calls answer them in turn. The fifth has i_ = 4,
    // which min cuts to index 3, so it answers 4 again.
    p->Set_Value("Результат", v_[std::min(i_, v_.size() - 1)]);
    ++i_;
  }

 private:
  std::vector<Variant> v_;
  std::size_t i_ = 0;
};

// A record whose connections the test fills by hand, so no stored connection records are needed.
class TRecordWithConnections : public TParamBaseDefImpl {
 public:
  // Gives the same list on each call, so an entry added to connections shows at the next call.
  Ptr<IList> GetConnections() override { return connections; }
  Ptr<IList> connections = Ptr<IList>(Make<TArrayList>());
};

// The record is switched on explicitly, so a test that wants a disabled parameter has to switch it
// off itself. Leaving out value gives an empty Variant.
Ptr<IParamBaseDef> Record(const std::string& name, int position, int type = 3, const Variant& value = Variant()) {
  auto r = Make<TParamBaseDefImpl>();
  r->Set_Name(name);
  r->Set_Position(position);
  r->Set_ValueType(type);
  r->Set_Value(value);
  r->Set_Enabled(true);
  return Ptr<IParamBaseDef>(r);
}

// An assembly of in-memory records.
class TAssembly : public TBaseObject, public virtual IParamsAssemblyDef {
 public:
  int Get_ID() override { return 0; }
  void Set_ID(int) override {}
  std::string Get_Name() override { return "Тест"; }
  void Set_Name(const std::string&) override {}
  // Hands out the live list and no copy, so records added after construction are still seen by a
  // panel made from this assembly later.
  Ptr<IList> Get_Params() override { return records; }
  Ptr<IList> records = Ptr<IList>(Make<TArrayList>());
};

// Returns the message of a std::exception and "" when nothing was thrown. An exception of another
// type passes through and fails the test.
std::string ErrorOfParamsPanelDbTest(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

class ParamsPanelDb : public dbtest::DbSuite {
 protected:
  // The base class goes first because the demo script is run through Db(). This happens once for
  // the suite, so its tests all read the same loaded data.
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
  }
  void SetUp() override {
    EnsureApplication();
    // Saved before the project and the manager are made, so TearDown can put back the hooks as
    // they stood before this test.
    saved_ = LayersManagerHooks();
    Ptr<IProject> p = layertest::NewFullAccessProject(NewManager());
    manager_ = GetLayersManager(p);
    manager_->UseManager();
  }
  // The order matters: panels are finalized while the manager still stands, then the fixture's own
  // reference goes, then the manager is dropped, and the hooks are restored last.
  void TearDown() override {
    for (auto& m : made_) m->Finalize();
    made_.clear();
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }
  // Holds a second reference until TearDown, so a panel used only as a temporary in a test stays
  // alive and is still finalized. A null panel is passed through and not recorded.
  Ptr<IParamsConstraint> Keep(Ptr<IParamsConstraint> panel) {
    if (panel) made_.push_back(Ptr<IObject>(panel));
    return panel;
  }
  // Makes a panel straight from the given records, past the factory and the database, so a test
  // controls names, positions and types itself.
  Ptr<IParamsConstraint> Panel(const std::vector<Ptr<IParamBaseDef>>& records) {
    auto a = Make<TAssembly>();
    for (const auto& r : records) a->records->Add(Variant(r));
    return Keep(Ptr<IParamsConstraint>(static_cast<IParamsConstraint*>(NewParamsConstraint(Ptr<IParamsAssemblyDef>(a)).get())));
  }
  // Reads the names in the order of the panel's own list, which makes it the check for both
  // sorting and appending.
  static std::vector<std::string> Names(IParamsConstraint* panel) {
    std::vector<std::string> names;
    Ptr<IList> list = panel->Get_Params();
    for (int i = 0; i < list->Count(); ++i) names.push_back(list->Get(i).AsItf<IParamBase>()->Get_Name());
    return names;
  }
  // Gives null when the panel has no parameter of that name, so callers can test the result
  // directly.
  static Ptr<IParamBase> Find(IParamsConstraint* panel, const std::string& name) {
    Ptr<IParamBase> p;
    panel->FindParam(name, p);
    return p;
  }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
  std::vector<Ptr<IObject>> made_;
};

// Creation orders by position, equal positions in record order; adding
// appends; finding ignores letter case and takes the last match.
TEST_F(ParamsPanelDb, OrderAddFindAndDelete) {
  // Positions 3, 1, 3, 2 give b1 (1), d2 (2) and then the two at 3. Since a3 stands before c3 in
  // the records it comes first, so the sort has to be stable.
  Ptr<IParamsConstraint> panel =
      Panel({Record("a3", 3), Record("b1", 1), Record("c3", 3), Record("d2", 2)});
  EXPECT_EQ(Names(panel.get()), (std::vector<std::string>{"b1", "d2", "a3", "c3"}));
  EXPECT_EQ(panel->Get_ParamsDef()->Count(), 4);

  auto added = Make<TCountParamsPanelDbTest>();
  // The bag of the adding event carries the new parameter under this entry; the counter keeps it
  // to compare with the one AddParam returns.
  added->key = "МодельПараметра";
  Ptr<IEventedObject> events = Query<IEventedObject>(panel);
  events->ConnectController("ДобавлениеПараметраВМодель", Ptr<IController>(added));
  Ptr<IParamBase> p;
  // Position 0 is lower than that of the other parameters, so z0 coming last shows that adding
  // does not sort again.
  panel->AddParam(Record("z0", 0), p);
  ASSERT_TRUE(p);
  EXPECT_EQ(added->count, 1);
  EXPECT_EQ(added->last.AsItf<IParamBase>().get(), p.get());
  EXPECT_EQ(Names(panel.get()).back(), "z0");
  // p still holds z0 here, so the check after this call shows that a null record clears the result
  // and does not leave the old one.
  panel->AddParam(nullptr, p);
  EXPECT_FALSE(p);

  // "A3" differs from the existing "a3" by letter case alone and stands at 9 instead of 3. The
  // position found below therefore tells which of the two was taken.
  panel->AddParam(Record("A3", 9), p);
  struct {
    std::string name;
    int position;  // -1: none found
  } finds[] = {{"", -1}, {"нет", -1}, {"a3", 9}, {"B1", 1}};
  for (const auto& f : finds) {
    Ptr<IParamBase> found = Find(panel.get(), f.name);
    if (f.position < 0)
      EXPECT_FALSE(found) << f.name;
    else
      EXPECT_EQ(found ? found->Get_Position() : -1, f.position) << f.name;
  }
  // A property of each parameter's name.
  EXPECT_EQ(panel->Get_PropValue("d2").AsItf<IParamBase>().get(), Find(panel.get(), "d2").get());

  // Deleting by name: the listed entry goes, the object given is finalized.
  auto deleted = Make<TCountParamsPanelDbTest>();
  deleted->key = "МодельПараметра";
  events->ConnectController("УдалениеПараметраИзМодели", Ptr<IController>(deleted));
  // This "D2" belongs to another panel, which Keep holds alive, and matches "d2" only by name. It
  // separates deleting by name from deleting by object.
  Ptr<IParamBase> stranger = Panel({Record("D2", 5)})->Get_Params()->Get(0).AsItf<IParamBase>();
  // Taken before the deletion, since the panel can no longer find it by name afterwards.
  Ptr<IParamBase> listed = Find(panel.get(), "d2");
  // Two objects are involved: the event reports the panel's own entry, while the object passed in
  // is the one that ends up finalized.
  panel->DeleteParam(stranger);
  EXPECT_EQ(deleted->count, 1);
  EXPECT_EQ(deleted->last.AsItf<IParamBase>().get(), listed.get());
  EXPECT_TRUE(Query<IObject>(stranger)->Finalized());
  EXPECT_FALSE(Find(panel.get(), "d2"));
  panel->DeleteParam(stranger);  // no entry of the name any more
  EXPECT_EQ(deleted->count, 1);
}

// Setters fire their events with their bags; the record's operator is not
// taken; a handler of the value event changes what readers see only.
TEST_F(ParamsPanelDb, SettersFireAndReadingAsksHandlers) {
  // The value "есть" and position 1 are changed on the parameter further down; the clone at the
  // end is compared with these.
  Ptr<IParamBaseDef> rec = Record("п", 1, 3, Variant("есть"));
  Ptr<IParamsConstraint> panel = Panel({rec});
  Ptr<IParamBase> p = Find(panel.get(), "п");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Get_ConditionType(), "");
  Ptr<IEventedObject> events = Query<IEventedObject>(p);
  // Each row names the event, the bag entry to keep, the setter to call and the value expected.
  // Values are compared as text, so the number 12 given to Set_Value matches "12".
  struct Row {
    std::string event, key;
    std::function<void()> set;
    Variant expected;
  } rows[] = {
      {"УстановитьЗаголовокПараметра", "Текст", [&] { p->Set_Caption("З"); }, Variant("З")},
      {"УстановитьЗначениеПараметра", "Текст", [&] { p->Set_Value(Variant(12)); }, Variant("12")},
      {"УстановитьТипОграниченияПараметра", "ТипОграничения", [&] { p->Set_ConditionType(">="); }, Variant(">=")},
      {"Разблокировать", "Значение", [&] { p->Set_Enabled(false); }, Variant(false)},
      {"УстановитьСписокЗначенийПараметра", "СписокЗначений", [&] { p->Set_ListValues("a=1"); }, Variant("a=1")},
      {"УстановитьПозицию", "Позиция", [&] { p->Set_Position(7); }, Variant(7)},
  };
  // The rows act on one parameter in turn and their effects stay: afterwards the value is 12, the
  // operator ">=", the parameter is switched off and its position is 7. The checks below rely on
  // that.
  for (const Row& r : rows) {
    // A fresh counter for each row, so a count of 1 means that this setter fired its event exactly
    // once.
    auto c = Make<TCountParamsPanelDbTest>();
    c->key = r.key;
    events->ConnectController(r.event, Ptr<IController>(c));
    r.set();
    EXPECT_EQ(c->count, 1) << r.event;
    EXPECT_EQ(c->last.AsString(), r.expected.AsString()) << r.event;
  }
  // Set_ConditionType wrote this value, so the two accessor names read one and the same operator.
  EXPECT_EQ(p->Get_TypeConstraint(), ">=");
  // The property "Разблокировать" follows Enabled in both directions: it reads false after
  // Set_Enabled(false), and writing true switches the parameter on.
  EXPECT_FALSE(p->Get_PropValue("Разблокировать").AsBool());
  p->Set_PropValue("Разблокировать", Variant(true));
  EXPECT_TRUE(p->Get_Enabled());
  EXPECT_TRUE(p->Get_PropValue("Кэш").AsItf<IObjectCache>());

  // With a single value TAnswers gives the same answer at each reading.
  events->ConnectController("ПолучитьЗначениеПараметра", Make<TAnswers>(std::vector<Variant>{Variant("другое")}));
  EXPECT_EQ(p->Get_Value().AsString(), "другое");
  EXPECT_EQ(p->Get_Value().AsString(), "другое");
  // The property "Value" does not ask the handler and still gives the stored 12, while Get_Value
  // gives "другое".
  EXPECT_EQ(p->Get_PropValue("Value").AsInt(), 12);

  // View events: the parameter's name entry is required.
  auto v = Make<TCountParamsPanelDbTest>();
  events->ConnectController("УстановитьЗначение", Ptr<IController>(v));
  EXPECT_EQ(ErrorOfParamsPanelDbTest([&] { p->StdSetValue(NewParams().get()); }),
            "TParamBase.StdSetValue: не задано значение параметра: ИмяПараметра");
  EXPECT_NE(ErrorOfParamsPanelDbTest([&] { p->StdSetCheckState(NewParams().get()); }).find("TParamBase.StdSetCheckState"),
            std::string::npos);
  // The bag holds only "ИмяПараметра", yet the counter reads its default entry "Текст". The 5
  // therefore has been passed on under the other name.
  p->StdSetValue(NewParams({{"ИмяПараметра", Variant(5)}}).get());
  EXPECT_EQ(v->count, 1);
  EXPECT_EQ(v->last.AsString(), "5");

  // A clone has the record's values, not the current ones.
  Ptr<IParamBase> clone = Query<IParamBase>(Query<IObject>(p)->Clone());
  ASSERT_TRUE(clone);
  // The parameter itself now holds 12 at position 7, so "есть" and 1 can come only from the
  // record.
  EXPECT_EQ(clone->Get_Value().AsString(), "есть");
  EXPECT_EQ(clone->Get_Position(), 1);
  // The clone belongs to no kept panel, so TearDown would not finalize it.
  clone->Finalize();
}

// A connection whose path runs through the value follows a new value.
TEST_F(ParamsPanelDb, ConnectionsFollowTheValue) {
  auto counter = Make<TCountParamsPanelDbTest>();
  // Registered under a name because a connection record refers to its controller by name and holds
  // no object.
  RegisterController("Тест.Панель.Счёт", Ptr<IController>(counter));
  auto rec = Make<TRecordWithConnections>();
  rec->Set_Name("п");
  auto conn = Make<TControllerConnectionDefImpl>();
  // The path is resolved from the parameter, so "Value" makes the object held as its value the one
  // whose event "Пинг" is connected.
  conn->Set_ObjectPath("Value");
  conn->Set_PointName("Пинг");
  conn->Set_ControllerName("Тест.Панель.Счёт");
  rec->connections->Add(Variant(Ptr<IControllerConnectionDef>(conn)));
  Ptr<IParamsConstraint> panel = Panel({Ptr<IParamBaseDef>(rec)});
  Ptr<IParamBase> p = Find(panel.get(), "п");
  // Empty panels serve here merely as two distinct objects that can fire events.
  Ptr<IParamsConstraint> a = Panel({}), b = Panel({});
  p->Set_Value(Variant(a));
  Query<IEventedObject>(a)->FireEvent("Пинг", NewParams().get());
  EXPECT_EQ(counter->count, 1);
  p->Set_Value(Variant(b));
  // The count stays at 1, so the connection to the old value was taken away and not merely joined
  // by one to the new value.
  Query<IEventedObject>(a)->FireEvent("Пинг", NewParams().get());
  EXPECT_EQ(counter->count, 1);
  Query<IEventedObject>(b)->FireEvent("Пинг", NewParams().get());
  EXPECT_EQ(counter->count, 2);
  p->Set_ConditionType("=");  // remade again on the same value
  Query<IEventedObject>(b)->FireEvent("Пинг", NewParams().get());
  // Exactly one more than before: a connection left over from before the remaking would have
  // counted the event twice and given 4.
  EXPECT_EQ(counter->count, 3);
}

TEST_F(ParamsPanelDb, StyleNamesConvert) {
  // Each name stands for one bit and the bits are added: the first row gives 5 = 4 + 1, the third
  // 640 = 512 + 128. The blank after the comma in that row is ignored, and no names give 0.
  struct {
    std::string names;
    int edit;
    std::string error;
  } rows[] = {{"ebsEllipsis,ebsCheck", 5, ""},
              {"", 0, ""},
              {"ebsDrawList, ebsCalendar", 640, ""},
              {"ebsX", 0, "ConvParamStyletoEditStyle: Значение ebsX не поддерживается объктом TEditorButtonStyles"}};
  for (const auto& r : rows) {
    if (r.error.empty())
      EXPECT_EQ(ConvParamStyletoEditStyle(r.names), r.edit) << r.names;
    else
      EXPECT_EQ(ErrorOfParamsPanelDbTest([&] { ConvParamStyletoEditStyle(r.names); }), r.error);
  }
  // Options are bits too: 17 = 16 + 1.
  EXPECT_EQ(ConvParamStyletoOptions("poLocked,poUseDefault"), 17);
  // The two name sets are separate: "ebsCheck" is valid for the edit style and refused here, and
  // the message names the set that was asked.
  EXPECT_EQ(ErrorOfParamsPanelDbTest([] { ConvParamStyletoOptions("ebsCheck"); }),
            "ConvParamStyletoOptions: Значение ebsCheck не поддерживается объктом TPropOptions");
  auto def = Make<TParamBaseStyleDefImpl>();
  EXPECT_EQ(def->Get_EditStyle(), "");
  def->Set_EditStyle("ebsPickList");
  def->Set_Options("poMarkable");
  // The same conversion reached from a style record: its text names come out of TParamStyle as
  // numbers, 2 for "ebsPickList" and 8 for "poMarkable".
  TParamStyle style(Make<TParamBaseStyle>(def.get()).get());
  EXPECT_EQ(style.EditStyle(), 2);
  EXPECT_EQ(style.Options(), 8);
}

// The factory builds a new panel per request from the layers; a missing
// assembly is told by name.
TEST_F(ParamsPanelDb, FactoryBuildsPanelsFromTheLayers) {
  EXPECT_EQ(ErrorOfParamsPanelDbTest([] { CreateParamsConstraint("Нет такой"); }),
            "TParamsConstraintFactory.GetChild: Сборка параметров под названием Нет такой отсутствует");
  // Two requests by one name must give two objects, otherwise values set in one panel would show
  // in the other. Each is kept, as each has to be finalized.
  Ptr<IParamsConstraint> a = Keep(CreateParamsConstraint("Демо.ПараметрыЗаявок"));
  Ptr<IParamsConstraint> b = Keep(CreateParamsConstraint("Демо.ПараметрыЗаявок"));
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(Names(a.get()), (std::vector<std::string>{"$Layer.Номер", "$Layer.Дата", "$Layer.Организация",
                                                      "$Layer.Состояние", "$Layer.Сумма"}));
  Ptr<IParamBase> org = Find(a.get(), "$Layer.Организация");
  EXPECT_EQ(org->Get_ValueType(), 9);
  EXPECT_EQ(org->Get_Caption(), "Организация");
  EXPECT_TRUE(org->Get_Enabled());
  ASSERT_TRUE(org->Get_ParamStyle());
  EXPECT_EQ(org->Get_ParamStyle()->Get_EditStyle(), "ebsEllipsis");
  // A record without a style gives a null style, so callers have to test for it before reading the
  // edit style.
  EXPECT_FALSE(Find(a.get(), "$Layer.Номер")->Get_ParamStyle());
  EXPECT_TRUE(Find(a.get(), "$Layer.Номер")->Get_Value().IsNull());

  Ptr<IParamsConstraint> templates = Keep(CreateParamsConstraint(kParamTemplatesAssembly));
  ASSERT_TRUE(templates);
  // The count is that of the demo data and has to change together with the templates stored there.
  EXPECT_EQ(templates->Get_Params()->Count(), 14);
  Ptr<IList> list = templates->Get_Params();
  // Walks the real template styles and skips parameters that have none. A failure names the style
  // that could not be turned into a TParamStyle.
  for (int i = 0; i < list->Count(); ++i)
    if (Ptr<IParamBaseStyle> s = list->Get(i).AsItf<IParamBase>()->Get_ParamStyle())
      EXPECT_NO_THROW(TParamStyle(s.get())) << s->Get_Name();

  std::vector<std::string> names = ObjectFactory().GetFactory(kParamsConstraintFactoryName)->GetSupportedClassNames();
  // Searched for and not compared as a whole list, so other assemblies in the demo data do not
  // matter.
  EXPECT_NE(std::find(names.begin(), names.end(), "Демо.ПараметрыЗаявок"), names.end());

  // An assembly without records builds an empty panel.
  EXPECT_EQ(Panel({})->Get_Params()->Count(), 0);
}

// Records of the panel layer: style by code, cleared by none.
TEST_F(ParamsPanelDb, RecordStyleByCode) {
  Ptr<ILayerEntityListEx> list = SystemEntityList(kParamBaseDefAlias);
  ASSERT_TRUE(list);
  Ptr<IParamBaseDef> org, number;
  // The list holds the records of the whole alias and not of one assembly, so both are picked out
  // by name. An entry that does not give the interface is skipped by the null test.
  for (int i = 0; i < list->Count(); ++i) {
    auto r = list->Get(i).AsItf<IParamBaseDef>();
    if (r && r->Get_Name() == "$Layer.Организация") org = r;
    if (r && r->Get_Name() == "$Layer.Номер") number = r;
  }
  ASSERT_TRUE(org && number);
  EXPECT_FALSE(number->Get_ParamStyle());
  ASSERT_TRUE(org->Get_ParamStyle());
  EXPECT_EQ(org->Get_ParamStyle()->Get_Name(), "Справочник");
  // Setting none has to clear two things: the style object the record gives and the stored field
  // "КодСтиля", both checked below.
  org->Set_ParamStyle(nullptr);
  EXPECT_FALSE(org->Get_ParamStyle());
  EXPECT_TRUE(Query<IEntity>(org)->IsNull("КодСтиля"));
}

// The reader writes the value and the operator of every switched-on
// parameter with a value.
TEST_F(ParamsPanelDb, ReaderWritesConstraintVariables) {
  Ptr<IController> reader = CreateController(kReadParamsFromModelName);
  ASSERT_TRUE(reader);
  // A new bag for each reading, so no result is left from the one before. The reader is content
  // with the plain number 1 as "Представление", but the entry has to be present, as the error
  // check below shows.
  auto read = [&](const Ptr<IParamsConstraint>& panel) {
    Ptr<IParamValues> bag = NewParams({{"Представление", Variant(1)}, {"Модель", Variant(panel)}});
    reader->Perform(bag.get());
    return bag->Get_Value("Параметры").AsItf<IVariables>();
  };
  // A panel without parameters still gives a variables object with nothing in it, so callers need
  // not expect null.
  Ptr<IVariables> empty = read(Panel({}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Count(), 0);
  EXPECT_NE(ErrorOfParamsPanelDbTest([&] { reader->Perform(NewParams({{"Модель", Variant(Panel({}))}}).get()); }).find("Представление"),
            std::string::npos);

  struct Row {
    std::string name;
    int type;
    Variant value;
    std::string op;
    bool enabled;
    std::string value_written;  // "-": none
    std::string op_written;     // "-": none
  } rows[] = {
      {"$Layer.Выкл", 1, Variant("5"), "=", false, "-", "-"},
      {"$Layer.Пусто", 3, Variant(""), "=", true, "-", "-"},
      {"$Layer.Нуль", 3, Variant::Null(), "=", true, "-", "-"},
      {"$Layer.Кл", 6, Variant("01.2"), "between", true, "01.2", "-"},
      {"$Layer.КлС", 22, Variant("01"), "between", true, "01", "-"},
      {"$Layer.КлВ", 6, Variant("01,02"), "in", true, "01,02", "in"},
      {"$Layer.Стр", 3, Variant("аб"), "containing", true, "аб", "containing"},
      {"$Layer.Без", 1, Variant("3"), "", true, "3", "-"},
      {"$Layer", 15, Variant("Бюджет.Заявки"), "", true, "1100", "-"},
  };
  std::vector<Ptr<IParamBaseDef>> records;
  // The positions are all 0, which keeps the parameters in the order of the rows. A record carries
  // only name, type and value here.
  for (const Row& r : rows) records.push_back(Record(r.name, 0, r.type, r.value));
  Ptr<IParamsConstraint> panel = Panel(records);
  for (const Row& r : rows) {
    Ptr<IParamBase> p = Find(panel.get(), r.name);
    // Operator and switch are set on the made parameters, because a panel does not take the
    // operator from the record.
    p->Set_TypeConstraint(r.op);
    p->Set_Enabled(r.enabled);
    // A parameter of type 15 writes its Tag and not its value: the text "Бюджет.Заявки" is shown,
    // but the variable becomes "1100".
    if (r.type == 15) p->Set_Tag(1100);
  }
  Ptr<IVariables> vars = read(panel);
  // A switched-off, empty or Null parameter writes neither variable. "01.2" with "between" writes
  // the value without ".Ограничение", while "01,02" with "in" writes both. An empty operator
  // writes the value alone.
  for (const Row& r : rows) {
    EXPECT_EQ(vars->Has(r.name), r.value_written != "-") << r.name;
    if (r.value_written != "-") EXPECT_EQ(vars->Value(r.name).AsString(), r.value_written) << r.name;
    EXPECT_EQ(vars->Has(r.name + ".Ограничение"), r.op_written != "-") << r.name;
    if (r.op_written != "-") EXPECT_EQ(vars->Value(r.name + ".Ограничение").AsString(), r.op_written) << r.name;
  }

  // The third reading is the one written.
  Ptr<IParamsConstraint> changing = Panel({Record("$Layer.Н", 0, 1, Variant("1"))});
  Query<IEventedObject>(Find(changing.get(), "$Layer.Н"))
      ->ConnectController("ПолучитьЗначениеПараметра",
                          Make<TAnswers>(std::vector<Variant>{Variant("1"), Variant("2"), Variant("3"), Variant("4")}));
  // The answers change at each reading, so "3" fixes how often the reader asks for the value. One
  // Get_Value more or less ahead of the writing would change this result.
  EXPECT_EQ(read(changing)->Value("$Layer.Н").AsString(), "3");
}

}  // namespace
}  // namespace vt
