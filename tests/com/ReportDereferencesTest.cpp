// The layers' report dereference object as the report engine reaches it:
// through ILayersMan.GetMapper of a LayersMan on the demo database, over
// the engine's default dereference object of the project's path provider.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/com/LayersMan.h"
#include "lib/com/ReportDereferences.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ProjectItem.h"
#include "platform/automation/ReportEngine.h"
#include "platform/core/Exceptions.h"
#include "platform/db/DbFixture.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

constexpr const char* kKinds = "НСИ.ВидыРасходов";

// The project's path provider: the engine's default object for kind 4.
class TTestPather : public TBaseObject, public virtual IReportPather {
 public:
  // Each requested kind is recorded before it is answered, so a test can check what the mapper
  // asked for. A kind other than 4 is recorded too, but gets null.
  Ptr<IInterface> GetDispatch(int kind) override {
    kinds.push_back(kind);
    return kind == 4 ? Ptr<IInterface>(NewDefaultDereference()) : nullptr;
  }
  std::vector<int> kinds;
};

// The parser is tested alone, with neither the fixture nor a database. In the table a dot inside
// the brackets belongs to the alias, so "Слои[Бюджет.Заявки].Сумма" gives the alias
// "Бюджет.Заявки" and the field "Сумма". A missing "]" is tolerated after the parameters, but not
// after the alias or its keys.
TEST(ReportCodeTest, CodesAreParsedAsTheReportWritesThem) {
  struct Case {
    const char* code;
    bool valid;
    const char* alias;
    const char* keys;
    const char* field;
    const char* params;
  };
  const std::vector<Case> cases = {
      {"Слои[A].F", true, "A", "", "F", ""},
      {"Слои[A@k1,k2].F[p=v]", true, "A", "k1,k2", "F", "p=v"},
      {"Слои[A].F[p=v,q=<!--NULL-->]", true, "A", "", "F", "p=v,q=<!--NULL-->"},
      {"Слои[A].F[p=v", true, "A", "", "F", "p=v"},
      {"Слои[Бюджет.Заявки].Сумма", true, "Бюджет.Заявки", "", "Сумма", ""},
      {"Слои[].F", false, "", "", "", ""},          // empty alias
      {"Слои[@k].F", false, "", "", "", ""},        // empty alias before the keys
      {"Слои[A]", false, "", "", "", ""},           // no field
      {"Слои[A].", false, "", "", "", ""},          // empty field
      {"Слои[A].[p=v]", false, "", "", "", ""},     // empty field before the parameters
      {"СлоиX[A].F", false, "", "", "", ""},        // no "[" as fifth character
      {"Слои", false, "", "", "", ""},
      {"Слои[A", false, "", "", "", ""},            // no "]"
      {"Слои[A@k1,k2.F", false, "", "", "", ""},    // keys without "]"
      {"Слои[A]F", false, "", "", "", ""},          // no "."
      {"", false, "", "", "", ""},
      {"слои[A].F", false, "", "", "", ""},         // the word as written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const TReportCode r = ParseReportCode(c.code);
    EXPECT_EQ(r.Valid(), c.valid);
    // The empty parts listed for a refused code are only fillers. What the parser leaves in them
    // is not checked, so callers have to ask Valid() first.
    if (!c.valid) continue;
    EXPECT_EQ(r.alias, c.alias);
    EXPECT_EQ(r.keys, c.keys);
    EXPECT_EQ(r.field, c.field);
    EXPECT_EQ(r.params, c.params);
  }
}

class ReportDereferencesDbTest : public ::testing::Test {
 protected:
  // One database file serves the whole suite while each test opens its own project on it, so a
  // test has to leave the rows as it found them.
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("reportderef"); }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }

  void SetUp() override {
    // The hooks are copied before the Install calls below, so that TearDown can put back what was
    // there earlier.
    saved_ = LayersManagerHooks();
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
    InstallLayerSaveAccess();
    vz::RegisterLayersManClasses();
    RegisterReportDereferences();
    RegisterReportEngineLibrary();
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    config.UserLogin = "ivanov";
    project_ = OpenDatabaseProject(config);
    auto obj = ClassRegistry().CreateObject("Vozadi.LayersMan");
    item_ = Query<IProjectItem>(obj);
    // The object gets its project before paInit, so the project is already known when it is
    // initialised. The same object is then queried for IDispatch, and the tests call it by member
    // name from there on.
    item_->Set_Project(project_);
    item_->ExecAction(paInit, AutoVariant());
    man_ = Query<IDispatch>(obj);
  }
  void TearDown() override {
    // Teardown runs from the inside out: paDone goes to the item while its project still exists,
    // then the references are let go, and only then the project and the manager. The null checks
    // cover a SetUp that stopped half way.
    if (item_) item_->ExecAction(paDone, AutoVariant());
    item_ = nullptr;
    man_ = nullptr;
    pather_ = nullptr;
    if (project_) project_->SetService(kReportPatherService, nullptr);
    project_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
    // One test takes the type library away. Registering it again here restores the process-wide
    // state even if that test ends before its own registration.
    RegisterReportEngineLibrary();
  }

  // This is not part of SetUp because one test needs a project without a pather. The typed pointer
  // stays in pather_, so that the recorded kinds can be read after the project has received the
  // interface.
  void GivePather() {
    pather_ = Make<TTestPather>();
    project_->SetService(kReportPatherService, Ptr<IInterface>(static_cast<IReportPather*>(pather_.get())));
  }
  Ptr<IDispatch> Mapper() { return DispCall(man_.get(), "GetMapper", {AutoVariant()}).AsDispatch(); }
  // The outcome comes back through the second, by-reference argument and not as a return value. It
  // starts as false, so an argument left untouched reads as a refusal.
  static bool SetCode(IDispatch* d, const std::string& code) {
    AutoVariant success(false);
    DispCall(d, "SetCode", {AutoVariant(code), AutoVariant::ByRef(&success)});
    return success.AsBool();
  }
  static AutoVariant Deref(IDispatch* d, const AutoVariant& v) { return DispCall(d, "Dereference", {v}); }
  // Only EOleException is turned into text; another exception would fail the test. A call that
  // succeeds gives "no error", which contains none of the texts searched for.
  std::string MapperError() {
    try {
      Mapper();
    } catch (const EOleException& e) {
      return e.Description();
    }
    return "no error";
  }

  static inline std::string path_;
  TLayersManagerHooks saved_;
  Ptr<IProject> project_;
  Ptr<IProjectItem> item_;
  Ptr<IDispatch> man_;
  Ptr<TTestPather> pather_;
};

// The two preconditions fail one after the other. Without a pather the library is not yet the
// complaint; with a pather given and the library unregistered, the message names the library's id.
TEST_F(ReportDereferencesDbTest, WithoutPatherOrReportLibraryTheMapperIsRefused) {
  EXPECT_NE(MapperError().find("TLayersMan.Get_Derefernce: Не могу получить Pather"), std::string::npos);
  GivePather();
  UnregisterTypeLibrary(kReportEngineLibraryName);
  const std::string e = MapperError();
  EXPECT_NE(e.find("Немогу загрузить библиотеку типов: "), std::string::npos) << e;
  EXPECT_NE(e.find(ReportEngineTypeLibrary().LibId().ToString()), std::string::npos) << e;
  RegisterReportEngineLibrary();
  EXPECT_TRUE(Mapper());
  // Only the last recorded kind is compared, because the refused attempt may have asked the pather
  // as well.
  EXPECT_EQ(pather_->kinds.back(), 4);
}

TEST_F(ReportDereferencesDbTest, LayerCodesTranslateValuesThroughTheLayersRecords) {
  GivePather();
  Ptr<IDispatch> d = Mapper();
  // The calls go through IDispatch as the report engine makes them. The cast to the class serves
  // only to look at the cache, which has no dispatch member in use here.
  auto* object = dynamic_cast<TTabuloDereferences*>(d.get());
  ASSERT_TRUE(object);
  EXPECT_EQ(DispGet(d.get(), "Code").AsString(), "");

  struct Case {
    const char* code;
    bool success;
    AutoVariant value;
    AutoVariant expected;
  };
  const std::string plain = std::string("Слои[") + kKinds + "].Наименование";
  // The rows run in order on one object, so its cache grows along the way. The eight successful
  // rows use five distinct code strings: the plain one three times, the "@ID,Код" one twice, and
  // three others once each.
  const std::vector<Case> cases = {
      // Without "@": the role-1 field "Код".
      {"Слои[НСИ.ВидыРасходов].Наименование", true, AutoVariant(3), AutoVariant("Услуги связи")},
      {"Слои[НСИ.ВидыРасходов].Наименование", true, AutoVariant("4"), AutoVariant("Коммунальные услуги")},
      {"Слои[НСИ.ВидыРасходов].Наименование", true, AutoVariant(99), AutoVariant()},
      // Two key fields: the value as two comma-separated parts.
      {"Слои[НСИ.ВидыРасходов@ID,Код].Наименование", true, AutoVariant("10004,4"), AutoVariant("Коммунальные услуги")},
      {"Слои[НСИ.ВидыРасходов@ID,Код].Наименование", true, AutoVariant("10004,5"), AutoVariant()},
      {"Слои[НСИ.ВидыРасходов@Наименование].Код", true, AutoVariant("\"Услуги связи\""), AutoVariant(3)},
      // A field the layer does not have: found, but nothing to answer.
      {"Слои[НСИ.ВидыРасходов].НетТакого", true, AutoVariant(3), AutoVariant()},
      // Invalid codes and unknown layers: the inner object answers (values unchanged).
      {"Слои[].Наименование", false, AutoVariant(3), AutoVariant(3)},
      {"Слои[НСИ.ВидыРасходов]", false, AutoVariant(3), AutoVariant(3)},
      {"Слои[Нет.ТакогоСлоя].Наименование", false, AutoVariant(3), AutoVariant(3)},
      {"Слои[НСИ.ВидыРасходов'; delete from LayerData; --].Наименование", false, AutoVariant(3), AutoVariant(3)},
      // Hostile parameter values reach the layer as context values only.
      {"Слои[НСИ.ВидыРасходов].Наименование[$Код=1' or '1'='1,\"$x=);drop table LayerData\"]", true, AutoVariant(5),
       AutoVariant("Приобретение основных средств")},
  };
  // For the first row, value 3 is looked up in "Код" and the record's "Наименование", "Услуги
  // связи", is the answer. With 99 no record matches and the answer is empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(SetCode(d.get(), c.code), c.success);
    const AutoVariant r = Deref(d.get(), c.value);
    // The types are compared before the texts, since 3 as a number and "3" as a string would give
    // equal text. An empty expectation ends with the type check.
    EXPECT_EQ(r.type(), c.expected.type());
    if (!c.expected.IsEmpty()) EXPECT_EQ(r.AsString(), c.expected.AsString());
    if (c.success) EXPECT_EQ(DispGet(d.get(), "Code").AsString(), c.code);
  }
  // The rows are untouched by the hostile codes.
  EXPECT_TRUE(SetCode(d.get(), plain));
  EXPECT_EQ(Deref(d.get(), AutoVariant(1)).AsString(), "Оплата труда");
  // Five valid codes, each cached once.
  EXPECT_EQ(object->CachedCodes(), 5);
}

TEST_F(ReportDereferencesDbTest, TheSameCodeReusesItsCacheAndOtherCodesGoInside) {
  GivePather();
  Ptr<IDispatch> d = Mapper();
  auto* object = dynamic_cast<TTabuloDereferences*>(d.get());
  ASSERT_TRUE(object);
  const std::string code = "Слои[НСИ.ВидыРасходов].Наименование";
  ASSERT_TRUE(SetCode(d.get(), code));
  // The pointer is kept only for comparison: the same address after the second SetCode shows that
  // the layer came from the cache.
  ILayer* first = object->CurrentLayer();
  ASSERT_TRUE(first);
  ASSERT_TRUE(SetCode(d.get(), code));
  EXPECT_EQ(object->CurrentLayer(), first);
  EXPECT_EQ(object->CachedCodes(), 1);
  // The code property writes through SetCode.
  DispPut(d.get(), "Code", AutoVariant(code));
  EXPECT_EQ(object->CachedCodes(), 1);
  EXPECT_EQ(Deref(d.get(), AutoVariant(2)).AsString(), "Начисления на выплаты по оплате труда");

  // A code of the report engine: the current code is cleared, the inner
  // object keeps and answers it.
  EXPECT_TRUE(SetCode(d.get(), "Справочник.Организации"));
  // The current layer is gone, but the cached entry is kept, as the unchanged count of 1 below
  // shows.
  EXPECT_FALSE(object->CurrentLayer());
  EXPECT_EQ(DispGet(d.get(), "Code").AsString(), "Справочник.Организации");
  EXPECT_EQ(Deref(d.get(), AutoVariant(2)).AsInt(), 2);
  EXPECT_EQ(object->CachedCodes(), 1);

  // The other members answer success with nothing.
  AutoVariant type;
  EXPECT_TRUE(DispCall(d.get(), "GetValueType", {AutoVariant(1), AutoVariant::ByRef(&type)}).AsBool());
  EXPECT_TRUE(type.IsEmpty());
  for (const char* m : {"GetAttr", "ParamDeref", "Dereference2"})
    EXPECT_TRUE(DispCall(d.get(), m, {AutoVariant(1), AutoVariant("x")}).IsEmpty()) << m;

  // NewInstance: the same inner object, an empty cache.
  Ptr<IDispatch> other = DispCall(d.get(), "NewInstance").AsDispatch();
  auto* second = dynamic_cast<TTabuloDereferences*>(other.get());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->CachedCodes(), 0);
  // The new instance has no current code of its own, so this answer comes from the inner object it
  // shares with the first one.
  EXPECT_EQ(DispGet(other.get(), "Code").AsString(), "Справочник.Организации");
  EXPECT_TRUE(SetCode(other.get(), code));
  EXPECT_EQ(Deref(other.get(), AutoVariant(3)).AsString(), "Услуги связи");
}

TEST_F(ReportDereferencesDbTest, ResetClearsTheCurrentCodeWithTheCache) {
  GivePather();
  Ptr<IDispatch> d = Mapper();
  auto* object = dynamic_cast<TTabuloDereferences*>(d.get());
  ASSERT_TRUE(object);
  ASSERT_TRUE(SetCode(d.get(), "Слои[НСИ.ВидыРасходов].Наименование"));
  // The same value 3 is asked for around Reset: "Услуги связи" before it, the bare 3 after it, and
  // the name again once the code is set anew.
  EXPECT_EQ(Deref(d.get(), AutoVariant(3)).AsString(), "Услуги связи");
  DispCall(d.get(), "Reset");
  EXPECT_EQ(object->CachedCodes(), 0);
  EXPECT_FALSE(object->CurrentLayer());
  // Nothing current after Reset: the inner object answers.
  EXPECT_EQ(Deref(d.get(), AutoVariant(3)).AsInt(), 3);
  ASSERT_TRUE(SetCode(d.get(), "Слои[НСИ.ВидыРасходов].Наименование"));
  EXPECT_EQ(Deref(d.get(), AutoVariant(3)).AsString(), "Услуги связи");
}

TEST_F(ReportDereferencesDbTest, CodeParametersBecomeTheLayersContext) {
  GivePather();
  Ptr<IDispatch> d = Mapper();
  auto* object = dynamic_cast<TTabuloDereferences*>(d.get());
  ASSERT_TRUE(object);
  // The code's parameters in order: a value, a value made of the context so
  // far, a value set and then removed.
  ASSERT_TRUE(SetCode(d.get(), "Слои[НСИ.ВидыРасходов].Наименование"
                               "[$Layer.Год=2026,$Layer.Отчёт=<$Layer.Год>,$Layer.Пусто=1,$Layer.Пусто=<!--NULL-->]"));
  // The context is read from the layer of the current code, so the code has to be set successfully
  // first.
  ILayer* layer = object->CurrentLayer();
  ASSERT_TRUE(layer);
  Ptr<IVariables> ctx = layer->GetContextParams();
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ctx->Value("$Layer.Год").AsString(), "2026");
  // "<$Layer.Год>" was replaced by 2026 because that parameter stands earlier in the code;
  // parameters are applied from left to right.
  EXPECT_EQ(ctx->Value("$Layer.Отчёт").AsString(), "2026");
  // The name was first given the value 1. The later "<!--NULL-->" removes it altogether instead of
  // storing an empty value, hence the check with Has and not with Value.
  EXPECT_FALSE(ctx->Has("$Layer.Пусто"));
  EXPECT_EQ(Deref(d.get(), AutoVariant(3)).AsString(), "Услуги связи");
}

}  // namespace
}  // namespace vt
