// The model of the amendment balancing table over the demo chains of bases
// (expenditures "Демо.Расходы.ГРБС" above "Демо.Расходы", revenues
// "Демо.Доходы", sources "Демо.Источники") and the demo request 8671150,
// through the layers manager and the named objects: the unit's registered
// and pending names, the basis cursor, the table manager with its
// mappings, its operations list, its link between an upper and a lower
// basis, its failures and its finalization.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/amendments/TruncBalance.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/layer/EnumStore.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// Alias of the layer that Request() opens. The manager takes it as "Поправка", and its enumeration
// must list that property under this alias.
constexpr const char* kBalanceRequests = "РеестрПоправок.ПоправкиКЗакону.Заявки";
// Alias of the descriptions layer that Man() opens and hands over as "ОперацииПоСлоям". One test
// also passes it unopened, to check that the manager refuses it.
constexpr const char* kBalanceBindings = "Платформа.Поправки.Операции.ПривязкаКСлоям";
// Sums mapping expected for both expenditure bases, as name=name pairs joined by commas. Tests
// compare the whole text, so the order of the pairs counts as much as the names.
constexpr const char* kBalanceSums = "Сумма=Сумма,Сумма1=Сумма1,Сумма2=Сумма2";

// Turns the outcome of a call into text, so that a test can compare or search a message in one
// line. A call that raises nothing gives "<no error>", which fails a comparison readably. Only
// exceptions derived from std::exception are caught; others pass through to the test.
std::string ErrorOfTruncBalance(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// Keeps an empty answer apart from a wrong one: a clear variant gives "<nil>", while a filled one
// that yields no ILayer gives "<not a layer>". The overload below serves typed getters and has
// only the first distinction to make.
std::string AliasOfBalance(const Variant& v) {
  if (v.IsClear()) return "<nil>";
  Ptr<ILayer> layer = v.AsItf<ILayer>();
  return layer ? layer->GetAlias() : "<not a layer>";
}
std::string AliasOfBalance(const Ptr<ILayer>& layer) { return layer ? layer->GetAlias() : "<nil>"; }

// name=value of every row of a property list, in order.
std::vector<std::string> PropRowsOfBalance(IList* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->Count(); ++i) {
    Ptr<IParamValues> row = list->Get(i).AsItf<IParamValues>();
    // Null is tested before interface, and an interface is shown by its layer alias, so one row
    // reads for example "ЕстьСледующий(5)=False" or "ТекущийБазис(5)=Демо.Расходы". The number in
    // brackets is the row's "Type" field.
    const Variant v = row->Get_Value("Value");
    std::string text = v.IsNull() ? "Null" : v.IsInterface() ? AliasOfBalance(v) : v.AsString();
    out.push_back(row->AsString("Name") + "(" + row->AsString("Type") + ")=" + text);
  }
  return out;
}

// One template database is made for the suite, and SetUp starts the manager over
// OwnCopy(template_). Tests delete description rows that others need, so changes must stay in the
// copy and not reach template_.
class TruncBalanceDbTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("trunc-balance"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
  }
  // Runs a statement that returns no rows, hence the false. The query manager comes from manager_
  // and is not created here, so parameters left by an earlier statement are cleared first.
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  // Changes the database and starts a new manager over it.
  void Change(const std::string& sql) {
    // The restart is what makes the change count: layers and managers taken before it belong to
    // the previous manager. Tests therefore call Change first and create their cursor or table
    // manager afterwards.
    Exec(sql);
    Restart();
  }
  // Opens the layer with at most one variable. With an empty name the value is ignored and the
  // variables stay empty, as for the bindings layer.
  Ptr<ILayer> Open(const std::string& alias, const std::string& name = {}, const Variant& value = {}) {
    Ptr<ILayer> layer = Layer(alias);
    Ptr<IVariables> vars = CoVariables::Create();
    if (!name.empty()) vars->SetValue(name, value);
    layer->Open(vars, false);
    return layer;
  }
  // The basis type travels in the parameter bag as "ТипБазиса", not as an argument of the cursor.
  // If creation yields no object the pointer stays null, which the walking test asserts against
  // before using it.
  Ptr<IBasisesCursor> Cursor(int basisType) {
    Ptr<IParamValues> bag = NewParams({{"ТипБазиса", Variant(basisType)}});
    Ptr<IBasisesCursor> cursor;
    CreateTruncBalanceObject(kBasisesCursorName, bag.get(), cursor);
    return cursor;
  }
  // The requests layer on the demo request.
  Ptr<ILayer> Request() {
    // Opening is not enough: LocateInt also makes row 8671150 the current one, and the layer is
    // handed to the manager in that position. A missing row is reported as a failed expectation
    // here, near its cause.
    Ptr<ILayer> requests = Open(kBalanceRequests, "$Layer.Поправка_ИД", Variant(std::int64_t{8671140}));
    EXPECT_TRUE(requests->GetData()->LocateInt("ИД", 8671150));
    return requests;
  }
  // Creates the manager by its registered name and then casts to the class, because the tests call
  // typed getters such as Get_Link and Get_OpersList besides the properties.
  Ptr<TTruncBalanceMan> NewMan() {
    Ptr<ITruncBalanceManItf> man;
    EXPECT_TRUE(CreateTruncBalanceObject(kTruncBalanceManName, nullptr, man));
    return Ptr<TTruncBalanceMan>(dynamic_cast<TTruncBalanceMan*>(man.get()));
  }
  // A manager as a screen sets it up: request, descriptions, basis type.
  Ptr<TTruncBalanceMan> Man(int basisType) {
    // "ТипБазиса" must come last, since writing it starts the initialization, which refuses to run
    // without "Поправка". "ОперацииПоСлоям" is needed later, when a basis is first read, so its
    // place before the type is only convenient.
    Ptr<TTruncBalanceMan> man = NewMan();
    man->Set_PropValue("Поправка", Variant(Ptr<IInterface>(Request())));
    man->Set_PropValue("ОперацииПоСлоям", Variant(Ptr<IInterface>(Open(kBalanceBindings))));
    man->Set_PropValue("ТипБазиса", Variant(basisType));
    return man;
  }
  // Collects the ids that pass the list's current filter, which is how tests see which basis the
  // list follows. The walk leaves the dataset at its end, not on the row it had before.
  static std::vector<std::string> OperationsOf(const Ptr<ILayer>& list) {
    std::vector<std::string> out;
    TStaticSet* data = list->GetData();
    for (data->First(); !data->Eof(); data->Next()) out.push_back(data->FieldByName("ИД")->AsString());
    return out;
  }
  // Shows one end of the link as text: a layer by its alias, another object, such as a mapping, by
  // ToString. Get_Link() is dereferenced unchecked, so call this only after a move down has made
  // the link.
  static std::string LinkEnd(TTruncBalanceMan& man, const char* name) {
    Ptr<IInterface> end = man.Get_Link()->Get_Obj(name);
    if (Ptr<ILayer> layer = Query<ILayer>(end)) return layer->GetAlias();
    Ptr<IObject> object = Query<IObject>(end);
    return object ? object->ToString() : "<nil>";
  }
  static std::string template_;
};
std::string TruncBalanceDbTest::template_;

// ---- Registration ------------------------------------------------------------------

TEST_F(TruncBalanceDbTest, UnitListsItsControllersInOrderAndRegistersBothNamedObjects) {
  std::vector<std::string> pending;
  for (const TPendingName& p : PendingNames())
    if (p.Unit == "uTruncBalanceTable") pending.push_back(p.Name + " " + p.ClassName);
  // The streamed pending.front() is evaluated by gtest only when the expectation fails, that is
  // when the list has an element, so an empty list does no harm here.
  EXPECT_TRUE(pending.empty()) << pending.front();
  const std::string prefix = kTruncBalancePrefix;
  for (const char* written : {"ПодготовитьСлой", "ГруппироватьДанныеОперацииКБазису", "НастроитьОбъектыИнтерфейсаПоПравам"})
    EXPECT_TRUE(CreateController(prefix + written)) << written;

  for (const char* name : {kBasisesCursorName, kTruncBalanceManName}) {
    SCOPED_TRACE(name);
    Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(name);
    ASSERT_TRUE(factory);
    EXPECT_TRUE(factory->ClassSupported(name));
    // Another name is not captured by the named object.
    EXPECT_FALSE(factory->ClassSupported("Демо.НетТакогоОбъекта"));
    // Being registered does not make these objects creatable the plain way: both the factory
    // itself and the common entry raise for them. The tests create them through
    // CreateTruncBalanceObject, which also takes the parameter bag.
    EXPECT_THROW(factory->CreateObject(name, nullptr), ECreateObjectNotSupported);
    EXPECT_THROW(ObjectFactory().CreateObject(name), ECreateObjectNotSupported);
  }
  // An unregistered name answers null instead of raising, so a caller can tell an unknown name
  // from a known one that refuses this way of creation.
  EXPECT_EQ(ObjectFactory().CreateObject("Демо.НетТакогоОбъекта"), nullptr);
  // The tab captions of the basis types.
  Ptr<TStaticSet> types = manager_->GetEnumStore().GetEnum(kBasisTypeEnum);
  ASSERT_TRUE(types);
  std::vector<std::string> captions;
  for (types->First(); !types->Eof(); types->Next())
    captions.push_back(types->FieldByName("Val")->AsString() + " " + types->FieldByName("Name")->AsString());
  EXPECT_EQ(captions, (std::vector<std::string>{"0 Расходы", "1 Доходы", "2 Источники"}));
  // Every request makes a new manager.
  EXPECT_NE(NewMan().get(), NewMan().get());
}

// ---- The basis cursor --------------------------------------------------------------

TEST_F(TruncBalanceDbTest, CursorWalksTheChainsOfEachBasisType) {
  // Types 0, 1 and 2 are those of the caption enumeration. Type 5 has no bases, and its cursor
  // must still exist: empty, at index -1, answering null or empty text instead of raising.
  struct Case {
    int type;
    std::vector<std::string> bases;
  };
  for (const Case& c : std::vector<Case>{{0, {"Демо.Расходы.ГРБС", "Демо.Расходы"}},
                                         {1, {"Демо.Доходы"}},
                                         {2, {"Демо.Источники"}},
                                         {5, {}}}) {
    SCOPED_TRACE(c.type);
    Ptr<IBasisesCursor> cursor = Cursor(c.type);
    ASSERT_TRUE(cursor);
    auto* man = dynamic_cast<TBasisesCursorMan*>(cursor.get());
    EXPECT_EQ(man->Count(), static_cast<int>(c.bases.size()));
    EXPECT_EQ(man->Index(), c.bases.empty() ? -1 : 0);
    EXPECT_FALSE(cursor->Get_PropValue("ЕстьПредыдущий").AsBool());
    EXPECT_EQ(cursor->Get_PropValue("ЕстьСледующий").AsBool(), c.bases.size() > 1);
    EXPECT_EQ(AliasOfBalance(cursor->Get_PropValue("ТекущийБазис")), c.bases.empty() ? "<nil>" : c.bases[0]);
    // Bases are made, not opened.
    if (!c.bases.empty()) {
      EXPECT_FALSE(cursor->GetCurrentBasis()->GetData()->Active());
    }
    // Neither neighbour of the first basis moves up; the lower one is read
    // without moving.
    EXPECT_EQ(AliasOfBalance(cursor->Get_PropValue("ПредыдущийБазис")), "<nil>");
    EXPECT_EQ(AliasOfBalance(cursor->GetNextBasis(false)), c.bases.size() > 1 ? c.bases[1] : "<nil>");
    EXPECT_EQ(man->Index(), c.bases.empty() ? -1 : 0);
    // Walking down to the end: one step per lower basis, then nothing
    // whatever Move says.
    for (std::size_t i = 1; i < c.bases.size(); ++i)
      EXPECT_EQ(AliasOfBalance(cursor->Get_PropValue("СледующийБазис")), c.bases[i]);
    // The size is cast to int before the subtraction, because an unsigned 0 - 1 would wrap. For
    // type 0 this gives 1, for types 1 and 2 it gives 0, and for the empty type -1, equal to the
    // index of an empty cursor; so only type 0 has a previous basis.
    const int last = static_cast<int>(c.bases.size()) - 1;
    EXPECT_EQ(cursor->GetNextBasis(true), nullptr);
    EXPECT_EQ(cursor->GetNextBasis(false), nullptr);
    EXPECT_EQ(AliasOfBalance(cursor->Get_PropValue("СледующийБазис")), "<nil>");
    EXPECT_EQ(man->Index(), last);
    EXPECT_FALSE(cursor->HasNextBasis());
    EXPECT_EQ(cursor->HasPreviosBasis(), last > 0);
    if (c.bases.empty()) {
      for (const char* p : {"МаппингКлючей", "МаппингСумм", "СкрытыеКлючи"})
        EXPECT_EQ(cursor->Get_PropValue(p).AsString(), "");
    }
  }
}

TEST_F(TruncBalanceDbTest, CursorMappingsFollowTheCurrentBasisAndEnumerationMovesNothing) {
  Ptr<IBasisesCursor> cursor = Cursor(0);
  auto* man = dynamic_cast<TBasisesCursorMan*>(cursor.get());
  EXPECT_EQ(cursor->Get_PropValue("МаппингКлючей").AsString(), "Раздел=Раздел");
  EXPECT_EQ(cursor->Get_PropValue("МаппингСумм").AsString(), kBalanceSums);
  // Moves the cursor to "Демо.Расходы". The mapping properties are answered for the basis the
  // cursor stands on, so the same property now returns the longer key list.
  cursor->GetNextBasis(true);
  EXPECT_EQ(cursor->Get_PropValue("МаппингКлючей").AsString(), "Раздел=Раздел,Статья=Статья");
  // At the last basis of two an enumeration leaves the cursor where it is.
  Ptr<IList> props = cursor->EnumProps();
  EXPECT_EQ(man->Index(), 1);
  std::vector<std::string> rows = PropRowsOfBalance(props.get());
  // The cursor's own eight properties close the list, and rows before them are left out of the
  // comparison. Adding a property to the cursor shifts this window, so the 8 and the expected list
  // must change together.
  std::vector<std::string> own(rows.end() - 8, rows.end());
  EXPECT_EQ(own, (std::vector<std::string>{"ТекущийБазис(5)=Демо.Расходы", "СледующийБазис(5)=Null",
                                           "ПредыдущийБазис(5)=Демо.Расходы.ГРБС", "ЕстьСледующий(5)=False",
                                           "ЕстьПредыдущий(5)=True",
                                           "МаппингКлючей(3)=Раздел=Раздел,Статья=Статья",
                                           std::string("МаппингСумм(3)=") + kBalanceSums, "СкрытыеКлючи(3)="}));
  // Read by name, the same property moves the cursor up, from index 1 to 0. The enumeration above
  // showed the same basis and left the index at 1.
  EXPECT_EQ(AliasOfBalance(cursor->Get_PropValue("ПредыдущийБазис")), "Демо.Расходы.ГРБС");
  EXPECT_EQ(man->Index(), 0);
}

TEST_F(TruncBalanceDbTest, TwoRecordsOfOneAliasGiveTwoBasesReadingTheFirstRecord) {
  // Both inserted rows copy record 8671013 under type 7. The first takes its id from 8671190 +
  // IntField00 and gets IntField00 appended to its key mapping; the second has the mapping
  // "второй". The two texts differ so that the mapping read below shows which record it came from.
  Change(
      "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, StrField03) "
      "select 8671190 + IntField00, LayerRef, IntField00, 7, StrField00, StrField01 || IntField00, StrField02, "
      "StrField03 from LayerData where ID = 8671013 "
      "union all select 8671192, LayerRef, 2, 7, StrField00, 'второй', StrField02, StrField03 "
      "from LayerData where ID = 8671013");
  Ptr<IBasisesCursor> cursor = Cursor(7);
  ASSERT_EQ(dynamic_cast<TBasisesCursorMan*>(cursor.get())->Count(), 2);
  Ptr<ILayer> first = cursor->GetCurrentBasis();
  Ptr<ILayer> second = cursor->GetNextBasis(true);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(second->GetAlias(), "Демо.Доходы");
  // The cursor stands on the second basis, yet the answer is the first record's text,
  // "КодДохода=КодДохода" with 1 appended, and not "второй". Records sharing an alias are separate
  // bases but are not told apart when the mapping is read.
  EXPECT_EQ(cursor->Get_PropValue("МаппингКлючей").AsString(), "КодДохода=КодДохода1");
}

TEST_F(TruncBalanceDbTest, MissingCursorLayerStopsTheFactoryAndTheManager) {
  Change("delete from Vozadi where ID = 8671000");
  const std::string expected = "Не удалось получить слой РеестрПоправок.ТаблицаБалансировкиПоправок.КурсорПоБазисам";
  EXPECT_NE(ErrorOfTruncBalance([&] { Cursor(0); }).find(expected), std::string::npos);
  // The manager fails with the same text because writing the basis type makes it create the
  // cursor. The search is for a part of the message, so each path may add its own words around it.
  EXPECT_NE(ErrorOfTruncBalance([&] { Man(0); }).find(expected), std::string::npos);
}

// ---- The table manager -------------------------------------------------------------

TEST_F(TruncBalanceDbTest, ManagerInitializationAndItsRefusals) {
  // The basis type before the request: refused at once, nothing changed.
  Ptr<TTruncBalanceMan> early = NewMan();
  // Written as try and catch, not through the text helper, because the exception's type is part of
  // the check.
  try {
    early->Set_PropValue("ТипБазиса", Variant(0));
    ADD_FAILURE() << "no error";
  } catch (const EIllegalArgumentException& e) {
    EXPECT_NE(std::string(e.what()).find("\"Поправка\""), std::string::npos) << e.what();
  }
  EXPECT_EQ(early->Get_BasisesCursor(), nullptr);
  EXPECT_EQ(early->Get_PropValue("ТипБазиса").AsInt(), 0);

  // "ВыводитьПоправкиДоИПосле" written before the type is set back by the
  // initialization; written after, it holds.
  Ptr<TTruncBalanceMan> man = NewMan();
  man->Set_PropValue("Поправка", Variant(Ptr<IInterface>(Request())));
  man->Set_PropValue("ВыводитьПоправкиДоИПосле", Variant(0));
  // The type is accepted as text when it reads as an integer, here "0"; "расходы" further down
  // raises.
  man->Set_PropValue("ТипБазиса", Variant("0"));
  EXPECT_TRUE(man->Get_EnableAfterBeforeAction());
  man->Set_PropValue("ВыводитьПоправкиДоИПосле", Variant(0));
  EXPECT_FALSE(man->Get_EnableAfterBeforeAction());
  // The mappings for grouping are there as soon as the type is set, although this manager was
  // given no "ОперацииПоСлоям". Get_KeysMapping differs: it stays empty until a basis has been
  // read successfully.
  EXPECT_EQ(man->Get_KeysMappingForGroup(), "Раздел=Раздел");
  EXPECT_EQ(man->Get_SumsMappingForGroup(), kBalanceSums);
  EXPECT_EQ(AliasOfBalance(man->Get_BasisCurrent()), "Демо.Расходы.ГРБС");

  // Flags: any integer but 0 is true; a text that is no integer raises.
  struct FlagCase {
    const char* value;
    bool expected;
  };
  // 256 is among the values because its low byte is zero: a conversion that narrowed to one byte
  // would answer false. -3 does the same for a test of "greater than zero".
  for (const FlagCase& f : {FlagCase{"256", true}, FlagCase{"1", true}, FlagCase{"-3", true}, FlagCase{"0", false}}) {
    SCOPED_TRACE(f.value);
    for (const char* name : {"ОграничитьПоЛС", "ОбъединитьЗаявкиДоИПосле", "ФильтрИнтерфейса"}) {
      man->Set_PropValue(name, Variant(f.value));
      EXPECT_EQ(man->Get_PropValue(name).AsBool(), f.expected) << name;
    }
  }
  EXPECT_ANY_THROW(man->Set_PropValue("ОграничитьПоЛС", Variant("да")));
  EXPECT_ANY_THROW(man->Set_PropValue("ТипБазиса", Variant("расходы")));

  // -1 is refused by the initialization itself, unlike type 5, which merely has no bases and gives
  // an empty cursor.
  EXPECT_EQ(ErrorOfTruncBalance([&] { man->Set_PropValue("ТипБазиса", Variant(-1)); }),
            "TTruncBalanceMan.Init: не зажан тип базиса в слое описаний курсора");

  // Without the cursor's named object the initialization says so.
  Ptr<IObjectFactory> cursors = ObjectFactory().GetFactory(kBasisesCursorName);
  // The object factory is shared by the whole process, so the entry is kept in a variable and
  // registered again before anything is compared. The helper turns the exception into text, which
  // lets the next line run even though the call fails.
  ObjectFactory().UnregisterFactory(kBasisesCursorName);
  const std::string error = ErrorOfTruncBalance([&] { man->Set_PropValue("ТипБазиса", Variant(0)); });
  ObjectFactory().RegisterFactory(kBasisesCursorName, cursors);
  EXPECT_EQ(error, "TTruncBalanceMan.Init: не могу создать объект: Курсор по базисам");
}

TEST_F(TruncBalanceDbTest, ManagerReadsTheBasisMappingsAndFiltersTheOperations) {
  Ptr<TTruncBalanceMan> man = Man(0);
  // The operations list follows the current basis even before it is read.
  EXPECT_EQ(OperationsOf(man->Get_PropValue("СписокОпераций").AsItf<ILayer>()), std::vector<std::string>{"8671160"});
  // Asking for the operations list needs only the current basis's alias, so it must not open the
  // basis. The property read below is what prepares it.
  EXPECT_FALSE(man->Get_BasisCurrent()->GetData()->Active());
  EXPECT_EQ(AliasOfBalance(man->Get_PropValue("ТекущийБазис")), "Демо.Расходы.ГРБС");
  // Read, the basis is prepared (opened) and its type-2 mappings taken:
  // "Маппинг.КлючиБазиса" before "Маппинг.Ключи".
  EXPECT_EQ(man->Get_BasisCurrent()->GetData()->RecordCount(), 2);
  EXPECT_EQ(man->Get_PropValue("МаппингКлючи").AsString(), "Раздел=Раздел");
  EXPECT_EQ(man->Get_PropValue("МаппингПараметры").AsString(), kBalanceSums);

  EXPECT_EQ(AliasOfBalance(man->Get_PropValue("СледующийБазис")), "Демо.Расходы");
  EXPECT_EQ(man->Get_KeysMapping(), "Раздел=Раздел,Статья=Статья");
  EXPECT_EQ(OperationsOf(man->Get_OpersList()), (std::vector<std::string>{"8671161", "8671162"}));
  // The list is narrowed by a filter on the alias of the current basis, rewritten at each
  // successful move: 8671160 belongs to the upper basis, 8671161 and 8671162 to the lower one.
  EXPECT_EQ(man->Get_OpersList()->GetData()->Filter(), "Слой_Алиас = 'Демо.Расходы'");
  // At the last basis nothing moves; at the first nothing moves up.
  EXPECT_EQ(AliasOfBalance(man->Get_PropValue("СледующийБазис")), "<nil>");
  EXPECT_EQ(AliasOfBalance(man->Get_BasisCurrent()), "Демо.Расходы");
  EXPECT_EQ(AliasOfBalance(man->Get_PropValue("ПредыдущийБазис")), "Демо.Расходы.ГРБС");
  EXPECT_EQ(AliasOfBalance(man->Get_PropValue("ПредыдущийБазис")), "<nil>");
  EXPECT_EQ(OperationsOf(man->Get_OpersList()), std::vector<std::string>{"8671160"});
}

TEST_F(TruncBalanceDbTest, EveryReadOfABasisRunsThePreparationSlot) {
  std::vector<std::string> prepared;
  SetPrepareBasisRoutine([&](TTruncBalanceMan& man, const Ptr<ILayer>& basis) {
    // The cursor has already moved when the slot is called, so a routine may rely on
    // Get_BasisCurrent() being the basis it was given.
    EXPECT_EQ(man.Get_BasisCurrent().get(), basis.get());
    prepared.push_back(basis->GetAlias());
  });
  Ptr<TTruncBalanceMan> man = Man(0);
  EXPECT_TRUE(prepared.empty());
  man->Get_PropValue("ТекущийБазис");
  man->Get_PropValue("ТекущийБазис");
  man->Get_PropValue("СледующийБазис");
  man->Get_PropValue("СледующийБазис");  // at the last basis: nothing
  man->Get_PropValue("ПредыдущийБазис");
  SetPrepareBasisRoutine(nullptr);
  // Five reads give four entries: two for the current basis, since a repeated read prepares it
  // again, one for the move down, none at the last basis and one for the move up.
  EXPECT_EQ(prepared, (std::vector<std::string>{"Демо.Расходы.ГРБС", "Демо.Расходы.ГРБС", "Демо.Расходы",
                                                "Демо.Расходы.ГРБС"}));
  // Left unopened by the slot, the lower basis was not tied to the upper.
  EXPECT_EQ(man->Get_Link(), nullptr);
}

TEST_F(TruncBalanceDbTest, MappingLookupFailures) {
  // Each step takes more of the basis's description away.
  struct Case {
    const char* sql;
    const char* error;
  };
  // The deletions add up, as the loop works on one database. In the second step the parameters
  // mapping is still missing, yet the error names the keys: keys are looked up before parameters.
  // Two key rows must go, because one name serves as a fallback for the other.
  for (const Case& c : {
           Case{"delete from LayerData where ID = 8671082",
                "В описании операции 2 для слоя \"Демо.Расходы.ГРБС\" не задан параметр \"Маппинг.Параметры\""},
           Case{"delete from LayerData where ID in (8671080, 8671081)",
                "В описании операции 2 для слоя \"Демо.Расходы.ГРБС\" не задан параметр \"Маппинг.Ключи\""},
           Case{"delete from LayerData where ID = 8671070",
                "TTruncBalanceMan.SetFieldMapping: не найдено описание операции для слоя"},
       }) {
    SCOPED_TRACE(c.sql);
    Change(c.sql);
    Ptr<TTruncBalanceMan> man = Man(0);
    EXPECT_EQ(ErrorOfTruncBalance([&] { man->Get_PropValue("ТекущийБазис"); }), c.error);
  }
}

TEST_F(TruncBalanceDbTest, ReadingABasisWithoutTheOperationDescriptionsIsRefused) {
  // "ОперацииПоСлоям" never given, then given unopened: the read is refused
  // before the basis is prepared; opened, the same manager reads it.
  Ptr<TTruncBalanceMan> man = NewMan();
  man->Set_PropValue("Поправка", Variant(Ptr<IInterface>(Request())));
  man->Set_PropValue("ТипБазиса", Variant(0));
  const std::string expected = "TTruncBalanceMan.SetFieldMapping: не задан слой \"ОперацииПоСлоям\"";
  // The order of the passes matters: "none" must run before the property is written at all. Both
  // passes expect the same type and text, so an unopened layer counts as not given.
  for (const char* given : {"none", "unopened"}) {
    SCOPED_TRACE(given);
    if (std::string(given) == "unopened")
      man->Set_PropValue("ОперацииПоСлоям", Variant(Ptr<IInterface>(Layer(kBalanceBindings))));
    try {
      man->Get_PropValue("ТекущийБазис");
      ADD_FAILURE() << "no error";
    } catch (const EIllegalArgumentException& e) {
      EXPECT_EQ(std::string(e.what()), expected);
    }
    EXPECT_FALSE(man->Get_BasisCurrent()->GetData()->Active());
    EXPECT_EQ(man->Get_KeysMapping(), "");
  }
  // Giving the opened layer afterwards is enough; the basis type is not written again, so the
  // refusals left the initialization usable.
  man->Set_PropValue("ОперацииПоСлоям", Variant(Ptr<IInterface>(Open(kBalanceBindings))));
  EXPECT_EQ(AliasOfBalance(man->Get_PropValue("ТекущийБазис")), "Демо.Расходы.ГРБС");
  EXPECT_EQ(man->Get_KeysMapping(), "Раздел=Раздел");
}

// The moves themselves, over bases opened bare (the table's preparation
// moves down and back by itself).
struct TBarePreparation {
  // Empties the preparation slot for a scope and puts PrepareBasis back in the destructor, so the
  // slot is restored even when an ASSERT leaves the test early.
  TBarePreparation() { SetPrepareBasisRoutine(nullptr); }
  ~TBarePreparation() { SetPrepareBasisRoutine(&PrepareBasis); }
};

TEST_F(TruncBalanceDbTest, MovingDownConnectsTheUpperAndTheLowerBasis) {
  TBarePreparation bare;
  Ptr<TTruncBalanceMan> man = Man(0);
  // The upper basis is read first so that it is open when the cursor goes down. One basis alone
  // makes no link, as the next line checks.
  man->Get_PropValue("ТекущийБазис");
  EXPECT_EQ(man->Get_Link(), nullptr);
  man->Get_PropValue("СледующийБазис");
  Ptr<IObjectsBind> link = man->Get_Link();
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->Connected());
  EXPECT_EQ(LinkEnd(*man, "Базис"), "Демо.Расходы");
  EXPECT_EQ(LinkEnd(*man, "ВерхнийБазис"), "Демо.Расходы.ГРБС");
  // The link carries the mappings of the upper basis: only "Раздел", not the
  // "Раздел=Раздел,Статья=Статья" of the lower one. Rows of the two levels can be matched only by
  // keys that the upper level has.
  EXPECT_EQ(LinkEnd(*man, "МаппингКлючи"), "Раздел=Раздел");
  EXPECT_EQ(LinkEnd(*man, "МаппингПараметры"), kBalanceSums);
  // Kept to compare by pointer after going up and down again: the link must hold the same lower
  // layer object, not another one with the same alias.
  Ptr<IInterface> lower = link->Get_Obj("Базис");
  // Up makes no link; down again reconnects the same bind.
  man->Get_PropValue("ПредыдущийБазис");
  EXPECT_TRUE(link->Connected());
  man->Get_PropValue("СледующийБазис");
  EXPECT_EQ(man->Get_Link().get(), link.get());
  EXPECT_TRUE(link->Connected());
  EXPECT_EQ(link->Get_Obj("Базис").get(), lower.get());
  EXPECT_EQ(LinkEnd(*man, "ВерхнийБазис"), "Демо.Расходы.ГРБС");

  // Finalizing clears the list's filter and finalizes cursor, link and cache.
  Ptr<ILayer> list = man->Get_OpersList();
  // List, cursor, link and cache are taken before Finalize, so their state can be checked
  // afterwards without asking the finalized manager for them.
  Ptr<IBasisesCursor> cursor = man->Get_BasisesCursor();
  Ptr<IObjectCache> cache = man->Get_Cache();
  man->Finalize();
  EXPECT_FALSE(list->GetData()->Filtered());
  EXPECT_EQ(list->GetData()->Filter(), "");
  EXPECT_TRUE(cursor->Finalized());
  EXPECT_FALSE(link->Connected());
  EXPECT_TRUE(Query<IObject>(link)->Finalized());
  EXPECT_TRUE(cache->Finalized());
}

TEST_F(TruncBalanceDbTest, MissingLinkDescriptionStopsTheMoveDown) {
  Change("delete from LayerData where ID = 8671035");
  {
    // The block limits the life of the bare preparation: when it ends, PrepareBasis is back in the
    // slot, and the second half of the test depends on that.
    TBarePreparation bare;
    Ptr<TTruncBalanceMan> man = Man(0);
    man->Get_PropValue("ТекущийБазис");
    const std::string error = ErrorOfTruncBalance([&] { man->Get_PropValue("СледующийБазис"); });
    EXPECT_NE(error.find("ConnectBasises"), std::string::npos) << error;
    EXPECT_NE(error.find(kBasisesLinkName), std::string::npos) << error;
  }
  // Prepared, the upper basis merges its lower basis: the failing move down
  // stops the preparation, and the cursor is back on the upper basis.
  Ptr<TTruncBalanceMan> man = Man(0);
  const std::string error = ErrorOfTruncBalance([&] { man->Get_PropValue("ТекущийБазис"); });
  EXPECT_NE(error.find(kBasisesLinkName), std::string::npos) << error;
  EXPECT_EQ(AliasOfBalance(man->Get_BasisCurrent()), "Демо.Расходы.ГРБС");
  // The index is checked besides the alias, because the preparation moves the cursor down by
  // itself and has to undo that move even when it ends in an exception.
  EXPECT_EQ(dynamic_cast<TBasisesCursorMan*>(man->Get_BasisesCursor().get())->Index(), 0);
}

TEST_F(TruncBalanceDbTest, ManagerEnumerationMovesNothingAndAnEmptyTypeAnswersNothing) {
  Ptr<TTruncBalanceMan> man = Man(0);
  std::vector<std::string> rows = PropRowsOfBalance(man->EnumProps().get());
  // The manager's own thirteen properties close the list. The checks below address them by
  // position, so inserting a property changes these indexes.
  std::vector<std::string> own(rows.end() - 13, rows.end());
  EXPECT_EQ(own[0], "Поправка(5)=РеестрПоправок.ПоправкиКЗакону.Заявки");
  EXPECT_EQ(own[3], "ТекущийБазис(5)=Демо.Расходы.ГРБС");
  // Null although a lower basis exists: here a neighbour would have to be reached by moving, so
  // the manager's listing leaves both empty. The cursor's listing differs and does show its
  // previous basis.
  EXPECT_EQ(own[4], "СледующийБазис(5)=Null");
  EXPECT_EQ(own[5], "ПредыдущийБазис(5)=Null");
  EXPECT_EQ(own[9], "ТипБазиса(2)=0");
  EXPECT_EQ(own[12], "ФильтрИнтерфейса(4)=False");
  EXPECT_EQ(dynamic_cast<TBasisesCursorMan*>(man->Get_BasisesCursor().get())->Index(), 0);
  // The current basis is listed without being prepared.
  EXPECT_FALSE(man->Get_BasisCurrent()->GetData()->Active());
  std::vector<std::string> points;
  Ptr<IList> cp = man->EnumConnectionPoints();
  for (int i = 0; i < cp->Count(); ++i) points.push_back(cp->Get(i).AsItf<IParamValues>()->AsString("Name"));
  EXPECT_EQ(points, (std::vector<std::string>{"ПолучитьСледБазис", "ПолучитьПредБазис"}));
  // "Correction" and "Поправка" share one index. "МаппингКлючи" has none and gives -1, although
  // Get_PropValue reads it by name.
  EXPECT_EQ(man->MapPropName("Correction"), man->MapPropName("Поправка"));
  EXPECT_EQ(man->MapPropName("МаппингКлючи"), -1);

  // A type without bases is a valid state of the manager: getters answer null or empty text and
  // nothing raises. The operations list must come out empty, not unfiltered, when there is no
  // basis to follow.
  Ptr<TTruncBalanceMan> none = Man(5);
  EXPECT_EQ(none->Get_BasisCurrent(), nullptr);
  for (const char* p : {"ТекущийБазис", "СледующийБазис", "ПредыдущийБазис"})
    EXPECT_EQ(AliasOfBalance(none->Get_PropValue(p)), "<nil>") << p;
  EXPECT_EQ(none->Get_KeysMapping(), "");
  EXPECT_TRUE(OperationsOf(none->Get_OpersList()).empty());
}

}  // namespace
}  // namespace vt
