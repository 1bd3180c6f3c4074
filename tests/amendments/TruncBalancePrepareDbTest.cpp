// Preparation of a basis of the amendment balancing table over the demo
// chains of bases and the demo request 8671150: the option strings of its
// groupings, the column families of "…ПодготовитьСлой", the manager's
// preparation with the other requests of the amendment, and the regrouping
// of the operation data ("…ГруппироватьДанныеОперацииКБазису").

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/amendments/TruncBalance.h"
#include "lib/behaviour/LayerFieldsConditions.h"
#include "lib/com/CoreBaseModule.h"
#include "lib/com/LayersMan.h"
#include "lib/com/VozadiTypeLib.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/SystemFields.h"
#include "platform/conditions/Conditions.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ProjectItem.h"
#include "platform/automation/TypeLibrary.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/ClsMasks.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

constexpr const char* kPrepRequests = "РеестрПоправок.ПоправкиКЗакону.Заявки";
constexpr const char* kPrepBindings = "Платформа.Поправки.Операции.ПривязкаКСлоям";
// Pairs of names, target on the left and source on the right. Here both are the same, so every
// expected sum column has one of these names plus a suffix such as Upd or EndAfter.
constexpr const char* kPrepSums = "Сумма=Сумма,Сумма1=Сумма1,Сумма2=Сумма2";
const std::string kPrepPrefix = kTruncBalancePrefix;

// Gives the message of a failing call, or a marker that matches no expected message when the call
// succeeds, so a missing exception fails the comparison.
std::string ErrorOfPrep(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// ---- Option strings ---------------------------------------------------------------------

TEST(TruncBalanceOptionStrings, RoutinesGiveTheirTexts) {
  // Pairs may be split by commas or semicolons and may have blanks around the names. A key listed
  // as hidden leaves the keys= list and is replaced by its constant: "K=K,H=H" with "H=0" gives
  // "K;K=K;H=0". The running totals build on each other: EndBefore is the sum plus UpdBefore, End
  // adds Upd, EndAfter adds UpdAfter, and NotDist is EndAfter less Dist. The order of the parts
  // matters too, as whole strings are compared.
  struct Case {
    std::string got, want;
  } cases[] = {
      {ParsingKeys("A=B,C=D"), "B,D"},
      {ParsingKeys("A=B;C=D", "H=0"), "B,D;H=0"},
      {ParsingKeys(""), ""},
      {ParsingSums("A=B,C=D"), "A=Sum(B);C=Sum(D)"},
      {ParsingSums(" A = B ;"), "A=Sum(B)"},
      {GetKeysGroupMapping("K=K,H=H", "H=0"), "K;K=K;H=0"},
      {GetKeysGroupMapping("A=X,B=Y", ""), "A,B;A=X;B=Y"},
      {GenerateMap({{"A", "B"}, {"C", "D"}}, 0, "|"), "A|C"},
      {GenerateMap({{"A", "B"}, {"C", "D"}}, 1), "A=Sum(A);C=Sum(C)"},
      {GenerateMap({{"A", "B"}, {"C", "D"}}, 2), "A=Sum(B);C=Sum(D)"},
      {GenerateMap({{"A", "B"}}, 3), ""},
      {GenerateMap({}, 2), ""},
      {PrepareSumMapping("Сумма=Сумма,Сумма1=Сумма1"), "СуммаUpd=Sum(Сумма);Сумма1Upd=Sum(Сумма1)"},
      {PrepareSumMapping("Сумма=Сумма;Сумма1=Сумма1"), "СуммаUpd=Sum(Сумма);Сумма1Upd=Sum(Сумма1)"},
      // A name inside another name is not rewritten twice.
      {PrepareSumMapping("ДопСумма=Сумма,Сумма=ДопСумма"), "ДопСуммаUpd=Sum(Сумма);СуммаUpd=Sum(ДопСумма)"},
      {PrepareSumMappingEx("Сумма=Сумма", "%sDist", "%sEndAfter"), "СуммаDist=Sum(СуммаEndAfter)"},
      {ActionGroupOptions("K=K,H=H", "H=0", "S=S", "UpdBefore"),
       "default=false;insert=true;keys=K;K=K;H=0;SUpdBefore=Sum(S);Count=Sum(1)"},
      {ActionGroupOptions("K=K", "", "S=T", "UpdAfter"), "default=false;insert=true;keys=K;K=K;SUpdAfter=Sum(T);Count=Sum(1)"},
      {"insert=false;default=false;keys=" + GetGroupMapping("K=K", "Сумма=Сумма", false),
       "insert=false;default=false;keys=K;K=K;СуммаEndBefore=Sum(Сумма+СуммаUpdBefore);СуммаEnd=Sum(Сумма+"
       "СуммаUpdBefore+СуммаUpd);СуммаEndAfter=Sum(Сумма+СуммаUpdBefore+СуммаUpd+СуммаUpdAfter)"},
      {GetGroupMapping("K=K", "A=A,B=B", true),
       "K;K=K;AEndBefore=Sum(A+AUpdBefore);BEndBefore=Sum(B+BUpdBefore);AEnd=Sum(A+AUpdBefore+AUpd);"
       "BEnd=Sum(B+BUpdBefore+BUpd);AEndAfter=Sum(A+AUpdBefore+AUpd+AUpdAfter);BEndAfter=Sum(B+BUpdBefore+BUpd+"
       "BUpdAfter);ANotDist=Sum(A+AUpdBefore+AUpd+AUpdAfter-ADist);BNotDist=Sum(B+BUpdBefore+BUpd+BUpdAfter-BDist)"},
      {OperDataGroupOptions("A=X,B=Y", "", "Сумма=Сумма"),
       "default=false;keys=A,B;A=X;B=Y;СуммаUpd=Sum(Сумма);Count=Sum(1);ID=ID;LayerVersion=LayerVersion;"
       "LayerRef=LayerRef;UpdateGroupIndex=UpdateGroupIndex"},
      {LowerBasisGroupOptions("A=X,B=Y", "A=A,B=B", "Сумма=Сумма"),
       "default=false;keys=A,B;A=A;B=B;СуммаDist=Sum(СуммаEndAfter);Count=Sum(Count);CntRecFromNextBasis=Sum(Count)"},
      {LowerBasisGroupOptions("A=A", "", "Сумма=Сумма"),
       "default=false;keys=A;A=A;СуммаDist=Sum(СуммаEndAfter);Count=Sum(Count);CntRecFromNextBasis=Sum(Count)"},
  };
  int n = 0;
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << "case " << n++;
}

// A table manager reduced to what the regrouping reads: no cursor (so no
// lower basis), the operations list as given.
class TRegroupManager : public TBaseObject, public virtual ITruncBalanceManItf {
 public:
  TRegroupManager(Ptr<ILayer> basis, Ptr<ILayer> opers) : basis_(std::move(basis)), opers_(std::move(opers)) {}
  Ptr<ILayer> Get_Correction() override { return nullptr; }
  Ptr<ILayer> Get_OpersList() override { return opers_; }
  Ptr<ILayer> Get_BasisCurrent() override { return basis_; }
  // Rows are matched by section alone, with no separate mapping for grouping, so an operation row
  // for section 2 lands on the basis row of section 2.
  std::string Get_KeysMapping() override { return "Раздел=Раздел"; }
  std::string Get_SumMapping() override { return kPrepSums; }
  std::string Get_HiddenKeyFields() override { return ""; }
  Ptr<ILayer> Get_OpersDescription() override { return nullptr; }
  std::string Get_KeysMappingForGroup() override { return ""; }
  std::string Get_SumsMappingForGroup() override { return kPrepSums; }
  bool Get_IsUseFacialAccClsCondition() override { return false; }
  bool Get_IsCombineAfterBeforeAction() override { return false; }
  // An empty value for the cursor tells the regrouping that there is no lower basis to merge.
  // Other property names go on to TBaseObject.
  Variant Get_PropValue(const std::string& name) override {
    return name == "КурсорПоБазисам" ? Variant() : TBaseObject::Get_PropValue(name);
  }

 private:
  Ptr<ILayer> basis_, opers_;
};

// ---- Through the demo database ----------------------------------------------------------

class TruncBalancePrepareDbTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("trunc-balance-prepare"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    // The test works on OwnCopy of the template, as several tests change rows directly in the
    // database. The registrations are passed as a function for Start to call, since conditions and
    // layer saving have to be installed for the engine it brings up.
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
  }
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    // Parameters set by an earlier query are cleared first, so they cannot be applied to this
    // statement.
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  // The rows are written past the layers, so the engine is restarted to read them anew. Layers,
  // managers and workplaces obtained before the call belong to the old session, and a test has to
  // get them again afterwards.
  void Change(const std::vector<std::string>& sqls) {
    for (const std::string& sql : sqls) Exec(sql);
    Restart();
  }
  // The optional name and value become a variable for the layer's condition, for example the
  // amendment whose requests are wanted. Without a name the layer opens with an empty set of
  // variables.
  Ptr<ILayer> Open(const std::string& alias, const std::string& name = {}, const Variant& value = {}) {
    Ptr<ILayer> layer = Layer(alias);
    Ptr<IVariables> vars = CoVariables::Create();
    if (!name.empty()) vars->SetValue(name, value);
    layer->Open(vars, false);
    return layer;
  }
  // Type 0 gives the expenditure chain, whose upper basis has a lower one below it. Tests that
  // need a basis without a lower one pass 1.
  Ptr<IBasisesCursor> Cursor(int basisType) {
    Ptr<IParamValues> bag = NewParams({{"ТипБазиса", Variant(basisType)}});
    Ptr<IBasisesCursor> cursor;
    CreateTruncBalanceObject(kBasisesCursorName, bag.get(), cursor);
    return cursor;
  }
  Ptr<ILayer> Request(std::int64_t id = 8671150) {
    Ptr<ILayer> requests = Open(kPrepRequests, "$Layer.Поправка_ИД", Variant(std::int64_t{8671140}));
    // Where this layer stands is part of the result: the manager takes the current row as the
    // request to prepare for. EXPECT is used because ASSERT returns without a value and does not
    // compile in a function that returns one.
    EXPECT_TRUE(requests->GetData()->LocateInt("ИД", id));
    return requests;
  }
  Ptr<TTruncBalanceMan> Man(int basisType, const Ptr<ILayer>& request) {
    Ptr<ITruncBalanceManItf> itf;
    EXPECT_TRUE(CreateTruncBalanceObject(kTruncBalanceManName, nullptr, itf));
    // The concrete class is needed for Get_Cache and Get_AmendmentsBuild. Nothing is prepared
    // here; that happens when a test reads "ТекущийБазис", so further settings such as
    // "ОграничитьПоЛС" can still be made on the returned manager.
    Ptr<TTruncBalanceMan> man(dynamic_cast<TTruncBalanceMan*>(itf.get()));
    man->Set_PropValue("Поправка", Variant(Ptr<IInterface>(request)));
    man->Set_PropValue("ОперацииПоСлоям", Variant(Ptr<IInterface>(Open(kPrepBindings))));
    man->Set_PropValue("ТипБазиса", Variant(basisType));
    return man;
  }
  // Runs the table preparation by its registered name.
  void Prepare(const Ptr<ILayer>& table, const Ptr<IBasisesCursor>& cursor, const std::string& sums,
               bool combined, const Ptr<ILayer>& request = nullptr) {
    Ptr<IController> c = CreateController(kPrepPrefix + "ПодготовитьСлой");
    ASSERT_TRUE(c);
    Ptr<IParamValues> bag = NewParams({{"Таблица", Variant(Ptr<IInterface>(table))},
                                       {"КурсорПоБазисам", Variant(Ptr<IInterface>(cursor))},
                                       {"ПоляСумм", Variant(sums)},
                                       {"ОбъединитьЗаявкиДоИПосле", Variant(combined)}});
    // The request is added only when there is one, so a test can run the preparation with the
    // parameter missing from the bag and check the default titles.
    if (request) bag->Set_Value("Заявка", Variant(Ptr<IInterface>(request)));
    c->Perform(bag.get());
  }
  // The deployment's script controllers ("ПрименитьПоправки",
  // "ПрименитьЗаявки") call controllers through the platform's script
  // module and meet layers through the project's LayersMan, as in the
  // workplace: the library's classes are registered as the host loads it.
  struct TWorkplace {
    Ptr<IProject> project;
    Ptr<IProjectItem> item;
    // Undoes Workplace(): the item is told to finish while the project still knows it, then the
    // service is withdrawn. When the item could not be created there is nothing to undo. A test
    // must keep the returned object for as long as it prepares bases.
    ~TWorkplace() {
      if (!item) return;
      item->ExecAction(paDone, AutoVariant());
      project->SetService("ILayersMan", nullptr);
    }
  };
  // The order matters: the type library and the classes are registered before the object is
  // created by its class name, the item gets its project before paInit, and it is published as a
  // service once it is initialised.
  std::unique_ptr<TWorkplace> Workplace() {
    RegisterTypeLibrary(&vz::TypeLibrary());
    vz::RegisterLayersManClasses();
    vz::RunComClassRegistrations();
    RegisterCoreBaseModule();
    auto w = std::make_unique<TWorkplace>();
    w->project = project_;
    w->item = Query<IProjectItem>(ClassRegistry().CreateObject("Vozadi.LayersMan"));
    EXPECT_TRUE(w->item);
    w->item->Set_Project(project_);
    w->item->ExecAction(paInit, AutoVariant());
    project_->SetService("ILayersMan", Ptr<IInterface>(w->item));
    return w;
  }
  // Requests of the amendment 8671140 beside the current 8671150
  // (Приоритет 1, Номер 1): one before, one after, one rejected; each with
  // an operation on "Демо.Расходы.ГРБС" whose rows add to its sums. The
  // current request's own operation 8671160 is shown and changes Раздел 2.
  void OtherRequests(const std::vector<std::string>& more = {}) {
  // The three prefixes keep the column lists in one place: requests, their operations, and rows of
  // the basis layer. A basis row points to its operation through UpdateGroupIndex, and an
  // operation to its request through IntField01.
  const std::string req = "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, "
                          "IntField03, DateField00, DateField01, IntField05, StrField01, NaturalKey) VALUES ";
  const std::string op = "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, "
                         "IntField04, StrField00, StrField01, StrField02, IntField06, NaturalKey) VALUES ";
  const std::string row = "INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, FloatField01, FloatField02, "
                          "UpdateStatus, UpdateGroupIndex) VALUES ";
    // The priorities 0 and 2 put the first two requests around the current one with 1, while their
    // numbers 2 and 1 run the other way, so ordering by number would swap them. The amounts 100,
    // 7, 50 and 40 are all different, which shows in a wrong total whose row was taken or missed.
    std::vector<std::string> sqls = {req + "(8705010, 8664200, 8705010, 8671140, 2, 'До', 0, NULL, NULL, 1, 'Поправка 4: балансировка', '8705010')",
          req + "(8705011, 8664200, 8705011, 8671140, 1, 'После', 2, NULL, NULL, 1, 'Поправка 4: балансировка', '8705011')",
          req + "(8705012, 8664200, 8705012, 8671140, 3, 'Отклонена', 0, NULL, '2026-11-02', 1, 'Поправка 4: балансировка', '8705012')",
          op + "(8705020, 8664300, 8705020, 8705010, 2, 0, 1, 'До', 'Демо.Расходы.ГРБС', 'Демо.Расходы.ГРБС', 1, '8705020')",
          op + "(8705021, 8664300, 8705021, 8705011, 2, 0, 1, 'После', 'Демо.Расходы.ГРБС', 'Демо.Расходы.ГРБС', 1, '8705021')",
          op + "(8705022, 8664300, 8705022, 8705012, 2, 0, 1, 'Отклонена', 'Демо.Расходы.ГРБС', 'Демо.Расходы.ГРБС', 1, '8705022')",
          row + "(8705030, 8671040, 1, 100, 0, 0, 2, 8705020)",
          row + "(8705031, 8671040, 1, 7, 0, 0, 2, 8705021)",
          row + "(8705032, 8671040, 2, 50, 0, 0, 2, 8705022)",
          row + "(8705033, 8671040, 2, 40, 0, 0, 2, 8671160)",
          "UPDATE LayerData SET IntField06 = 1 WHERE ID = 8671160"};
    // The extra statements run last, so they can update the rows inserted above as well as add new
    // ones.
    sqls.insert(sqls.end(), more.begin(), more.end());
    Change(sqls);
  }

  // The description works like a cursor: a successful Find moves it to that field, and the getters
  // called afterwards answer for it. A getter used before the next Find still describes the
  // previous field.
  static Ptr<ILayerFieldsDescription> Fields(const Ptr<ILayer>& layer) {
    return layer->GetDescription()->GetFieldsDescription();
  }
  static std::vector<std::string> GeneratedNames(const Ptr<ILayer>& layer) {
    std::vector<std::string> out;
    Ptr<ILayerFieldsDescription> f = Fields(layer);
    // Generated columns have positions from 990000000 upwards, far above those of the layer's own
    // fields, such as 30 for "Сумма". The names are sorted, so the comparison does not depend on
    // the order in which columns were added.
    for (f->First(); !f->GetEOF(); f->Next())
      if (f->GetFieldPosition() >= 990000000) out.push_back(f->GetFieldName());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Gives a missing row, a missing field and an empty value each its own text, so none of them can
  // be taken for "0". Locating the row moves the layer's cursor.
  static std::string Cell(const Ptr<ILayer>& layer, const char* key, int value, const char* field) {
    TStaticSet* data = layer->GetData();
    if (!data->Locate(key, Variant(value))) return "<no row>";
    TField* f = data->FindField(field);
    if (!f) return "<no field>";
    return f->IsNull() ? "null" : f->AsString();
  }
  static std::string template_;
};
std::string TruncBalancePrepareDbTest::template_;

TEST_F(TruncBalancePrepareDbTest, ColumnFamiliesWithALowerBasis) {
  Ptr<IBasisesCursor> cursor = Cursor(0);  // on "Демо.Расходы.ГРБС", above "Демо.Расходы"
  Ptr<ILayer> basis = Open("Демо.Расходы.ГРБС");
  Prepare(basis, cursor, kPrepSums, false, Request());
  Ptr<ILayerFieldsDescription> f = Fields(basis);
  // The linked value is the id of the column that a column feeds, and the operand says as which
  // value. "СуммаUpdBefore" and "Сумма" both point to -990103010, the id of "СуммаEndBefore",
  // which adds them by ActiveSum. That total and "СуммаUpd" feed "СуммаEnd", and so on to
  // "СуммаEndAfter". At the end "СуммаNotDist" subtracts by ActiveSub, with EndAfter as Value1 and
  // Dist as Value2. The last digits tell the sums apart: 010, 020 and 030.
  struct Col {
    const char* name;
    int position, id, linked;
    const char* operand;
    bool readOnly, hidden;
    const char* handler;
  } cols[] = {
      {"СуммаUpdBefore", 990101010, -990101011, -990103010, "Value1", true, false, ""},
      {"СуммаEndBefore", 990102010, -990103010, -990203010, "Value2", true, false, "ActiveSum"},
      {"Сумма", 30, 8671042, -990103010, "Value2", true, false, ""},
      {"Сумма1UpdBefore", 990101020, -990101021, -990103020, "Value1", true, false, ""},
      {"СуммаUpd", 990201010, -990201011, -990203010, "Value1", false, false, ""},
      {"СуммаEnd", 990202010, -990203010, -990303010, "Value2", false, false, "ActiveSum"},
      {"Сумма2End", 990202030, -990203030, -990303030, "Value2", false, false, "ActiveSum"},
      {"СуммаUpdAfter", 990301010, -990301011, -990303010, "Value1", true, false, ""},
      {"СуммаEndAfter", 990302010, -990303010, -990305010, "Value1", true, false, "ActiveSum"},
      {"СуммаDist", 990403010, -990304011, -990305010, "Value2", true, false, ""},
      {"СуммаNotDist", 990504010, -990305010, 0, "", true, false, "ActiveSub"},
  };
  for (const Col& c : cols) {
    SCOPED_TRACE(c.name);
    // Asserted and not just expected, because after a failed Find the getters below would not
    // describe the column being checked.
    ASSERT_TRUE(f->Find(c.name));
    EXPECT_EQ(f->GetFieldPosition(), c.position);
    EXPECT_EQ(f->GetId(), c.id);
    TField* linked = f->FindField("LinkedField");
    // The last column of the chain feeds nothing and its link is empty, which the table writes as
    // 0; the operand is then left unchecked.
    EXPECT_EQ(linked->IsNull() ? 0 : linked->AsInteger(), c.linked);
    if (c.linked) EXPECT_EQ(f->FindField("LinkedName")->AsString(), c.operand);
    EXPECT_EQ(f->GetReadOnly(), c.readOnly);
    EXPECT_EQ(f->GetHidden(), c.hidden);
    EXPECT_EQ(f->FindField("HandlerName")->AsString(), c.handler);
    // The layer's own "Сумма" is in the table as well, with its normal position 30, so the type is
    // checked for generated columns alone.
    if (c.position > 990000000) EXPECT_EQ(f->GetFieldType(), 4);
  }
  // Several of these share a position or an id, for instance "Count" and "ЗаписьВставлена", so
  // they have to be looked up by name. The labels show data put in from the request: its number in
  // "Заявка №1" and the amendment's text over the whole table.
  struct Title {
    const char* name;
    int position, id, type;
    const char* label;
    bool hidden;
  } titles[] = {
      {"ИзменениеСуммыДо", 990101000, -990101001, 4, "Изменение суммы", false},
      {"ЗаявкиДо", 990100000, -990100001, 4, "Заявки до", false},
      {"Заявка", 990200000, -990200001, 4, "Заявка №1", false},
      {"CntRecFromNextBasis", 990000000, -990000005, 1, "Количество записей 1", true},
      {"Поправка1", 990000000, -990000001, 4, "Поправка 4: балансировка", false},
      {"Count", 990000000, -990000005, 1, "Количество записей", true},
      {"ЗаписьВставлена", 990000000, -990000005, 1, "ЗаписьВставлена", true},
      {"ЗаявкиПосле", 990300000, -990300001, 4, "Заявки после", false},
      {"РаспредСумма", 990400000, -990400001, 4, "Распределенная сумма", false},
      {"НеРаспредСумма", 990500000, -990500001, 4, "Не распределенная сумма", false},
  };
  for (const Title& t : titles) {
    SCOPED_TRACE(t.name);
    ASSERT_TRUE(f->Find(t.name));
    EXPECT_EQ(f->GetFieldPosition(), t.position);
    EXPECT_EQ(f->GetId(), t.id);
    EXPECT_EQ(f->GetFieldType(), t.type);
    EXPECT_EQ(f->GetDisplayLabel(), t.label);
    EXPECT_EQ(f->GetHidden(), t.hidden);
  }
  // The same rows, every one counted once; filtering on, edit mode 2.
  TStaticSet* data = basis->GetData();
  ASSERT_TRUE(data->Active());
  EXPECT_EQ(data->RecordCount(), 2);
  // Before any other rows are merged in, each row stands for itself alone, so Count starts at 1;
  // grouping later adds the counts up.
  for (data->First(); !data->Eof(); data->Next()) EXPECT_EQ(data->FieldByName("Count")->AsInteger(), 1);
  EXPECT_EQ(Cell(basis, "Раздел", 1, "Сумма"), "1500");
  EXPECT_TRUE(data->Filtered());
  EXPECT_EQ(static_cast<int>(basis->GetCustomizer()->GetEditMode()), 2);

  // A second run adds nothing.
  const std::vector<std::string> first = GeneratedNames(basis);
  Prepare(basis, cursor, kPrepSums, false, Request());
  EXPECT_EQ(GeneratedNames(basis), first);
  EXPECT_EQ(basis->GetData()->RecordCount(), 2);
}

TEST_F(TruncBalancePrepareDbTest, CombinedModeWithoutALowerBasisAndWithoutARequest) {
  // Two more fields show how the layer's own columns are treated: "Примечание" is neither a key
  // nor a sum and stays editable, "Author" is taken out of the table, and the key "КодДохода"
  // becomes read-only.
  Change({"INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
          "FieldPosition, Width, FieldSize) VALUES (8705001, 8671050, 'Примечание', 'Примечание', 'StrField00', 3, 2, "
          "60, 20, 255)",
          "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
          "FieldPosition, Width) VALUES (8705002, 8671050, 'Author', 'Автор', 'IntField05', 1, 2, 70, 8)"});
  Ptr<ILayer> basis = Open("Демо.Доходы");
  // The sums are separated by a semicolon here and by commas in the other tests, and both forms
  // must work. "Сумма2" is left out, so no "Сумма2Upd" may appear.
  Prepare(basis, Cursor(1), "Сумма=Сумма;Сумма1=Сумма1", true);
  Ptr<ILayerFieldsDescription> f = Fields(basis);
  // With requests before and after combined, the columns of the "after" group still exist and are
  // just hidden, so calculations that use them keep working. The columns of the lower basis, in
  // contrast, are not created at all.
  for (const char* hidden : {"СуммаUpdAfter", "СуммаEndAfter", "ИзменениеСуммыПосле", "ЗаявкиПосле", "КонечнаяСуммаПосле"}) {
    ASSERT_TRUE(f->Find(hidden)) << hidden;
    EXPECT_TRUE(f->GetHidden()) << hidden;
  }
  for (const char* absent : {"СуммаDist", "СуммаNotDist", "CntRecFromNextBasis", "РаспредСумма", "НеРаспредСумма",
                             "Сумма2Upd", "Author"})
    EXPECT_FALSE(f->Find(absent)) << absent;
  ASSERT_TRUE(f->Find("ЗаявкиДо"));
  // In this mode the "before" group holds all other changes, so its title changes as well. The
  // titles for the request and the amendment fall back to "Заявка" and an empty text, as no
  // request was passed.
  EXPECT_EQ(f->GetDisplayLabel(), "Иные изменения");
  ASSERT_TRUE(f->Find("Заявка"));
  EXPECT_EQ(f->GetDisplayLabel(), "Заявка");
  ASSERT_TRUE(f->Find("Поправка1"));
  EXPECT_EQ(f->GetDisplayLabel(), "");
  ASSERT_TRUE(f->Find("Примечание"));
  EXPECT_FALSE(f->GetReadOnly());
  ASSERT_TRUE(f->Find("КодДохода"));
  EXPECT_TRUE(f->GetReadOnly());
  EXPECT_EQ(basis->GetData()->RecordCount(), 2);
}

TEST_F(TruncBalancePrepareDbTest, EmptySumsAddOnlyTitlesAndCountsAndAMissingSumStops) {
  Ptr<ILayer> basis = Open("Демо.Доходы");
  Prepare(basis, Cursor(1), "", false);
  // With no sums there is nothing to calculate, but the headings and the counting fields are still
  // added. "CntRecFromNextBasis" is not among them, because this basis has no lower one.
  std::vector<std::string> titles = {"Count", "ИзменениеСуммы", "ИзменениеСуммыДо", "ИзменениеСуммыПосле",
                                     "Заявка", "ЗаявкиДо", "ЗаявкиПосле", "ЗаписьВставлена", "КонечнаяСумма",
                                     "КонечнаяСуммаДо", "КонечнаяСуммаПосле", "Поправка1"};
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(GeneratedNames(basis), titles);

  Ptr<ILayer> other = Open("Демо.Доходы");
  // The first sum exists and the second does not. The preparation has to stop and name the missing
  // field instead of skipping it.
  EXPECT_EQ(ErrorOfPrep([&] { Prepare(other, Cursor(1), "Сумма=Сумма,Нет=Нет", false); }),
            "uTruncTable.AppendColumnForOperData: не найдено поле Нет");
  // The bag holds just the table. The error text must begin with the controller's class name,
  // hence the comparison of the found position with 0.
  EXPECT_EQ(ErrorOfPrep([&] {
              Ptr<IParamValues> bag = NewParams({{"Таблица", Variant(Ptr<IInterface>(other))}});
              CreateController(kPrepPrefix + "ПодготовитьСлой")->Perform(bag.get());
            }).find("TPrepareTruncBalanceTable"),
            0u);
}

TEST_F(TruncBalancePrepareDbTest, PreparedBasisTakesTheOtherRequestsAndItsOwnOperations) {
  // A hidden operation of the request (Показать_Скрыть 0) is not merged.
  OtherRequests({"INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, "
                 "StrField00, StrField01, StrField02, IntField06, NaturalKey) VALUES (8705023, 8664300, 8705023, "
                 "8671150, 2, 0, 4, 'Скрытая', 'Демо.Расходы.ГРБС', 'Демо.Расходы.ГРБС', 0, '8705023')",
                 "INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, FloatField01, FloatField02, "
                 "UpdateStatus, UpdateGroupIndex) VALUES (8705035, 8671040, 1, 9, 0, 0, 2, 8705023)"});
  auto workplace = Workplace();
  Ptr<TTruncBalanceMan> man = Man(0, Request());
  // Reading this property prepares the basis: the columns are added, and then the other requests,
  // the request's own operations and the lower basis are merged in.
  Ptr<ILayer> basis = man->Get_PropValue("ТекущийБазис").AsItf<ILayer>();
  ASSERT_TRUE(basis);
  // No shown operation of the request touches section 1, and the empty change is filled with 0.
  // The hidden operation's 9 would show up here if it were merged.
  EXPECT_EQ(Cell(basis, "Раздел", 1, "СуммаUpd"), "0");
  EXPECT_EQ(basis->GetAlias(), "Демо.Расходы.ГРБС");
  struct Want {
    int section;
    const char* field;
    const char* value;
  } wants[] = {
      {1, "Сумма", "1500"},          {1, "СуммаUpdBefore", "100"}, {1, "СуммаUpdAfter", "7"},
      {1, "СуммаEndBefore", "1600"}, {1, "СуммаEnd", "1600"},      {1, "СуммаEndAfter", "1607"},
      {2, "СуммаUpd", "40"},         {2, "СуммаUpdBefore", "0"}, {2, "СуммаEnd", "340"},
      {2, "СуммаEndAfter", "340"},
      // The lower basis "Демо.Расходы" (1.1 1000, 1.2 500, 2.1 300) in Dist.
      {1, "СуммаDist", "1500"},      {1, "СуммаNotDist", "107"},   {2, "СуммаDist", "300"},
      // Its own row, the rows of the requests before and after, the lower
      // rows; of them from the lower basis.
      {1, "Count", "5"},             {2, "Count", "3"},            {1, "CntRecFromNextBasis", "2"},
  };
  // Section 1 runs 1500 + 100 = 1600 before, 1600 with no change of its own, 1600 + 7 = 1607
  // after, and 1607 - 1500 = 107 not distributed. Its count is 1 + 1 + 1 + 2 = 5. Section 2 is 300
  // + 40 = 340, and its count of 3 is its own row, the operation's row and one lower row. The
  // rejected request's 50 appears nowhere.
  for (const Want& w : wants) EXPECT_EQ(Cell(basis, "Раздел", w.section, w.field), w.value) << w.section << " " << w.field;
  // The cursor is back on the basis being prepared.
  EXPECT_EQ(man->Get_BasisCurrent().get(), basis.get());
  Ptr<IObjectCache> cache = man->Get_Cache();
  // The manager leaves the ids it worked with in its cache as text. Other tests read the list of
  // applied amendments from the same place.
  EXPECT_EQ(cache->Get("ПоправкаИД").AsString(), "8671140");
  EXPECT_EQ(cache->Get("ЗаявкаИД").AsString(), "8671150");
  EXPECT_EQ(cache->Get("КодСборки").AsString(), "1");

  // An open basis is not prepared again.
  basis->GetData()->FieldByName("Count");
  const int rows = basis->GetData()->RecordCount();
  // A second preparation would merge the other requests again and turn the 100 into 200, so the
  // unchanged amount proves that the open basis was simply handed back.
  man->Get_PropValue("ТекущийБазис");
  EXPECT_EQ(basis->GetData()->RecordCount(), rows);
  EXPECT_EQ(Cell(basis, "Раздел", 1, "СуммаUpdBefore"), "100");
}

TEST_F(TruncBalancePrepareDbTest, RegroupingWithoutAListFilterVisitsTheShownOperationsAndRestoresTheList) {
  OtherRequests();
  Ptr<ILayer> basis = Open("Демо.Расходы.ГРБС");
  // Type 1 keeps the columns of a lower basis out, which matches TRegroupManager, whose cursor is
  // empty.
  Prepare(basis, Cursor(1), kPrepSums, false);
  // The operations of the request, the list with no filter of its own.
  Ptr<ILayer> opers = Open("РеестрПоправок.ПоправкиКЗакону.Операции", "$Layer.Заявка_ИД", Variant(std::int64_t{8671150}));
  TStaticSet& list = *opers->GetData();
  // The filter is removed to see what the controller does with a list that has none. It has to
  // choose the shown operations by itself and afterwards put the list back as it was, without a
  // filter and with filtering off.
  list.SetFilter("");
  list.SetFiltered(false);
  auto man = Make<TRegroupManager>(basis, opers);
  Ptr<IController> c = CreateController(kPrepPrefix + "ГруппироватьДанныеОперацииКБазису");
  ASSERT_TRUE(c);
  c->Perform(NewParams({{"Модель", Variant(Ptr<IInterface>(static_cast<ITruncBalanceManItf*>(man.get())))}}).get());
  EXPECT_EQ(Cell(basis, "Раздел", 2, "СуммаUpd"), "40");
  // The basis row and the operation's row make 2. Section 1 has no operation row, so its change
  // stays empty here, while the manager's full preparation turns it into 0.
  EXPECT_EQ(Cell(basis, "Раздел", 2, "Count"), "2");
  EXPECT_EQ(Cell(basis, "Раздел", 1, "СуммаUpd"), "null");
  EXPECT_EQ(list.Filter(), "");
  EXPECT_FALSE(list.Filtered());
  // Without the model the controller names its class.
  EXPECT_NE(ErrorOfPrep([&] { c->Perform(NewParams().get()); }).find("TGroupOperDataToBasisController"),
            std::string::npos);
}

TEST_F(TruncBalancePrepareDbTest, CombinedModeTakesEveryOtherLiveRequestBefore) {
  OtherRequests();
  auto workplace = Workplace();
  Ptr<TTruncBalanceMan> man = Man(0, Request());
  // Set after the manager is built and before the basis is first read, because the reading uses
  // it.
  man->Set_PropValue("ОбъединитьЗаявкиДоИПосле", Variant(1));
  Ptr<ILayer> basis = man->Get_PropValue("ТекущийБазис").AsItf<ILayer>();
  // 100 from the earlier request and 7 from the later one come together as 107, leaving nothing
  // for "after". The final amount is still 1500 + 107 = 1607, the same as when the two are kept
  // apart.
  EXPECT_EQ(Cell(basis, "Раздел", 1, "СуммаUpdBefore"), "107");
  EXPECT_EQ(Cell(basis, "Раздел", 1, "СуммаUpdAfter"), "0");
  EXPECT_EQ(Cell(basis, "Раздел", 1, "СуммаEndAfter"), "1607");
  EXPECT_EQ(Cell(basis, "Раздел", 2, "СуммаUpdBefore"), "0");  // the rejected request's 50 stays out
  ASSERT_TRUE(Fields(basis)->Find("ЗаявкиДо"));
  EXPECT_EQ(Fields(basis)->GetDisplayLabel(), "Иные изменения");
}

TEST_F(TruncBalancePrepareDbTest, FirstRequestCollectsNothingBeforeAndTheLastNothingAfter) {
  struct Case {
    std::int64_t request;
    const char* before;
    const char* after;
  } cases[] = {
      {8705010, "0", "107"},  // first by Приоритет: the current 8671150 and 8705011 after it
      {8705011, "100", "0"},  // last: 8705010 and the current request's own before it
  };
  // The current request's operation gets 1000 on section 1, an amount big enough to show clearly
  // on which side of the prepared request it was counted.
  OtherRequests({"INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, FloatField01, FloatField02, "
                 "UpdateStatus, UpdateGroupIndex) VALUES (8705034, 8671040, 1, 1000, 0, 0, 2, 8671160)"});
  auto workplace = Workplace();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    Ptr<TTruncBalanceMan> man = Man(0, Request(c.request));
    Ptr<ILayer> basis = man->Get_PropValue("ТекущийБазис").AsItf<ILayer>();
    // The current request's own operation counts as another request's
    // here: 1000 on Раздел 1.
    const std::string before = c.request == 8705011 ? "1100" : c.before;
    // Preparing for 8705010 puts 1000 + 7 = 1007 after it, and preparing for 8705011 puts 100 +
    // 1000 = 1100 before it. The request's own amount, 100 or 7, is in neither group, as it
    // belongs to its own change column.
    const std::string after = c.request == 8705010 ? "1007" : c.after;
    EXPECT_EQ(Cell(basis, "Раздел", 1, "СуммаUpdBefore"), before);
    EXPECT_EQ(Cell(basis, "Раздел", 1, "СуммаUpdAfter"), after);
  }
}

TEST_F(TruncBalancePrepareDbTest, PersonalAccountRangeOrdersAndBoundsTheOtherRequests) {
  // The current request's account 102.00.000.0 covers 102.01.000.0 (the
  // request 8705010, now after the current one by account) but not
  // 103.00.000.0 (8705011).
  OtherRequests({"UPDATE LayerData SET IntField04 = 102000000 WHERE ID = 8671150",
                 "UPDATE LayerData SET IntField04 = 102010000 WHERE ID = 8705010",
                 "UPDATE LayerData SET IntField04 = 103000000 WHERE ID = 8705011"});
  auto workplace = Workplace();
  Ptr<TTruncBalanceMan> man = Man(0, Request());
  // Switches on the limit by account. The other requests are then kept only when their account
  // lies in the range of the current one, and are ordered by account.
  man->Set_PropValue("ОграничитьПоЛС", Variant(1));
  Ptr<ILayer> basis = man->Get_PropValue("ТекущийБазис").AsItf<ILayer>();
  EXPECT_EQ(Cell(basis, "Раздел", 1, "СуммаUpdBefore"), "0");
  // By priority 8705010 comes before the current request, but its account 102010000 is greater
  // than 102000000, so its 100 is now counted after. The 7 of 8705011 is gone, since 103000000
  // lies outside the range.
  EXPECT_EQ(Cell(basis, "Раздел", 1, "СуммаUpdAfter"), "100");
  EXPECT_EQ(FormatClsStr("102000000", kFacialAccClsMask), "102.00.000.0");
  // The upper end of the range is the code with its trailing zero groups filled with nines.
  // 102000000 covers everything up to 102999999, which takes in 102010000 and leaves out
  // 103000000.
  EXPECT_EQ(UpLastNullsClsVal(102000000, kFacialAccClsMask), 102999999);
}

TEST_F(TruncBalancePrepareDbTest, OtherAmendmentsOfTheDocumentByTheApprovalSetting) {
  // Amendments of the document 8671001 beside the current 8671140: one
  // approved, one not; one approved of another document.
  const std::string amendment = "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, "
                                "DateField00, IntField04, NaturalKey) VALUES ";
  const std::vector<std::string> amendments = {
      amendment + "(8705040, 8664100, 8705040, 8671001, 5, 'Утверждённая', '2026-11-01', 1, '8705040')",
      amendment + "(8705041, 8664100, 8705041, 8671001, 6, 'Не утверждённая', NULL, 1, '8705041')",
      amendment + "(8705042, 8664100, 8705042, 8705099, 1, 'Другого проекта', '2026-11-01', 1, '8705042')"};
  // The setting "1" applies approved amendments alone and "0" the unapproved ones too; without the
  // row the result is the same as for "1". The deleting case has to come last, because the others
  // update a row that must still exist.
  struct Case {
    const char* setting;  // nullptr: no setting row
    const char* applied;
  } cases[] = {{"1", "8705040"}, {"0", "8705040,8705041"}, {nullptr, "8705040"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n++);
    std::vector<std::string> sqls = amendments;
    // The database keeps its rows from one pass to the next, so the amendments are inserted in the
    // first pass alone; the later ones change just the setting.
    if (n > 1) sqls.clear();
    if (c.setting)
      sqls.push_back(std::string("UPDATE LayerData SET StrField01 = '") + c.setting + "' WHERE ID = 8664962");
    else
      sqls.push_back("DELETE FROM LayerData WHERE ID = 8664962");
    Change(sqls);
    auto workplace = Workplace();
    Ptr<TTruncBalanceMan> man = Man(0, Request());
    // The value itself is not needed: reading it runs the preparation, which puts the ids of the
    // applied amendments into the cache. The amendment of the other document must not be among
    // them under any setting.
    man->Get_PropValue("ТекущийБазис");
    EXPECT_EQ(man->Get_Cache()->Get("ПоправкиИД").AsString(), c.applied);
  }
}

TEST_F(TruncBalancePrepareDbTest, MissingCurrentAmendmentAppliesNoneAndTheLayerFollowsTheRequest) {
  // The request 8705010 is moved to build 2 while the current one stays in build 1, so going from
  // one to the other has to be noticed by the manager.
  OtherRequests({"UPDATE LayerData SET IntField05 = 2 WHERE ID = 8705010",
                 "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, DateField00, "
                 "IntField04, NaturalKey) VALUES (8705040, 8664100, 8705040, 8671001, 5, 'Утверждённая', '2026-11-01', 1, "
                 "'8705040')"});
  auto workplace = Workplace();
  Ptr<ILayer> requests = Request();
  Ptr<TTruncBalanceMan> man = Man(0, requests);
  Ptr<ILayer> basis = man->Get_PropValue("ТекущийБазис").AsItf<ILayer>();
  EXPECT_EQ(man->Get_Cache()->Get("ПоправкиИД").AsString(), "8705040");
  EXPECT_EQ(man->Get_AmendmentsBuild(), 1);
  // Another request of another build: the amendments layer is opened again
  // for it.
  basis->GetData()->Close();
  // The manager holds the same requests layer, so moving its cursor is enough to change the
  // request; the property "Поправка" is not set again.
  ASSERT_TRUE(requests->GetData()->LocateInt("ИД", 8705010));
  man->Get_PropValue("ТекущийБазис");
  EXPECT_EQ(man->Get_AmendmentsBuild(), 2);
  EXPECT_TRUE(basis->GetData()->Active());

  // Without its amendment in the register no other amendment is applied.
  Change({"DELETE FROM LayerData WHERE ID = 8671140"});
  // The change above restarted the engine, so the workplace, the request and the manager are all
  // created again for the new session.
  auto again = Workplace();
  std::vector<std::string> warnings;
  // The level is forced so that warnings reach the sink whatever is configured, and the value -1
  // below ends the forcing. The sink keeps just the warnings about applying amendments, as other
  // messages would upset the count.
  ForceLayerLogLevel(llWarning);
  SetLogSink([&](const std::string& text, int level, int) {
    if (level == llWarning && text.find("Применение поправок к базису") != std::string::npos) warnings.push_back(text);
  });
  Ptr<TTruncBalanceMan> lost = Man(0, Request());
  lost->Get_PropValue("ТекущийБазис");
  // The sink refers to the local list of warnings, so it is removed as soon as the preparation is
  // over. This comes before the assertion on the size, which would leave the test early when it
  // fails.
  SetLogSink(nullptr);
  ForceLayerLogLevel(-1);
  // One per basis prepared: the upper one and, merged into it, the lower.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "Применение поправок к базису Демо.Расходы.ГРБС: поправка 8671140 не найдена в реестре "
                         "поправок, иные поправки не применяются");
  EXPECT_NE(warnings[1].find("базису Демо.Расходы:"), std::string::npos) << warnings[1];
  // The list of applied amendments is empty although the approved 8705040 is still in the
  // register. Without the row of the current amendment none of the others is applied, while the id
  // of the missing one is still recorded, as it is known from the request.
  EXPECT_EQ(lost->Get_Cache()->Get("ПоправкиИД").AsString(), "");
  EXPECT_EQ(lost->Get_Cache()->Get("ПоправкаИД").AsString(), "8671140");
}


}  // namespace
}  // namespace vt
