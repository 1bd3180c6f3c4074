// Results of constraint parameters over a demo database file, through the
// registered names: each result controller is connected to a parameter's
// event "ПолучитьРезультат" (or performed with its bag where an optional
// entry is tested) and the parameter's GetResult is read; the data-version,
// state and collapse controllers; the personal-account condition with
// hostile values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/foundation/FacialAccRightsItf.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/foundation/StateItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/params/ConstraintParams.h"
#include "lib/params/ConstraintParamsControllers.h"
#include "lib/params/FacialAccFilter.h"
#include "lib/screens/InspectorViews.h"
#include "platform/controls/Controls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/db/QueryManager.h"
#include "platform/grid/Inspector.h"
#include "platform/itf/Controller.h"
#include "platform/itf/EventedObject.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// Parameters are built by hand or by component name, given values, check states and children, and
// then asked for their result, which the helpers flatten into "NAME=TEXT" lines for comparison.
// Wire connects a registered controller so that GetResult reaches it; Run performs a controller
// directly, for tests that must see the bag itself. In between stand small stand-alone services
// for rights, workflow schemes and recording calls. The manager starts anew for every test, but
// the database file is shared by the suite, so inserted rows have to be deleted again. The later
// tests go through whole collections, inspector rows and the panel.
const bool kOffscreenConstraintParamResultsDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
const std::string PO = "Платформа.ПараметрыОграничений.";
// This prefix goes one level deeper than PO. The names registered under one are not repeated under
// the other, so a test has to pick the right one.
const std::string POP = "Платформа.ПараметрыОграничений.Параметр.";
const std::string kDemo = "Демо.ОграниченияЗаявок";
constexpr int kPlanLayerId = 8160000;     // "Демо.ПланРасходов": versions 1 and 2 (current)
constexpr int kRequestsLayerId = 1100;    // "Бюджет.Заявки": no versions

// Keeps the bags it is given.
class TRecorder : public TBaseObject, public virtual IController {
 public:
  // Only the entry names are kept, not the values. That is enough to see what was passed on, and
  // the recorder holds no references to the objects in the bag.
  void Perform(IParamValues* params) override { bags.push_back(params->GetNames()); ++calls; }
  int calls = 0;
  std::vector<std::vector<std::string>> bags;
};

// A rights service with a fixed list of accounts.
class TFixedRights : public TBaseObject, public virtual IFacialAccsRightInfoProvider {
 public:
  explicit TFixedRights(std::vector<long long> codes) : codes_(std::move(codes)) {}
  // The user name is ignored, so both queries answer the same accounts.
  Ptr<IList> GetUserRightInfo(const std::string&) override { return GetCurrentUserRightInfo(); }
  Ptr<IList> GetCurrentUserRightInfo() override {
    // Each call builds a new list, so a caller that changes its copy leaves codes_ as it was.
    auto list = Make<TArrayList>();
    for (long long c : codes_) list->Add(Variant(c));
    return list;
  }
  void SetLayerGeneralizeRightInfo(const Ptr<IList>&, const std::string&) override {}

 private:
  std::vector<long long> codes_;
};

// A running scheme with the states S "1", S2, S3 (codes 1..n), in order.
class TStateItem : public TBaseObject, public virtual IState {
 public:
  TStateItem(std::string name, int code) : name_(std::move(name)), code_(code) {}
  std::string GetName() override { return name_; }
  std::string GetPictureName() override { return ""; }
  int Code() override { return code_; }

 private:
  std::string name_;
  int code_;
};
class TScheme : public TBaseObject, public virtual IStateWorkflow {
 public:
  // A count of 0 makes a scheme without states, which the state parameter test uses to see the
  // pick list left alone.
  explicit TScheme(int count = 3) : count_(count) {}
  std::string GetName() override { return "Схема"; }
  // The states come in rising order of their codes, which lets the test see that the pick list
  // turns them round. The first name holds quotes, so the list's quoting is tested too.
  Ptr<IList> GetStates() override {
    auto list = Make<TArrayList>();
    for (int i = 1; i <= count_; ++i)
      list->Add(Variant(Ptr<IState>(Make<TStateItem>(i == 1 ? "S \"1\"" : "S" + std::to_string(i), i))));
    return list;
  }
  Ptr<IList> GetActions() override { return Make<TArrayList>(); }
  bool CheckAction(const Ptr<IStatefulDocument>&, const std::string&) override { return false; }
  bool CheckActionForDocuments(IList*, const std::string&) override { return false; }
  // The jump and action members exist to make the class concrete. The tests look at nothing but
  // the states.
  Ptr<IList> GetAvailableJumps(const Ptr<IStatefulDocument>&) override { return nullptr; }
  Ptr<IList> GetAllAvailableJumps() override { return nullptr; }
  Ptr<IList> GetJumps() override { return nullptr; }
  void MakeAction(const Ptr<IStatefulDocument>&, const std::string&) override {}
  void MakeActionForDocuments(IList*, const std::string&) override {}
  Ptr<IState> GetStateByCode(int) override { return nullptr; }
  Ptr<IAction> GetActionByName(const std::string&) override { return nullptr; }
  Ptr<IJump> GetJump(int, int) override { return nullptr; }
  void SetBeginState(const Ptr<IStatefulDocument>&) override {}

 private:
  int count_;
};
// A scheme record with two state records.
class TStateRecord : public TBaseObject, public virtual IStateDef {
 public:
  TStateRecord(int id, std::string name) : id_(id), name_(std::move(name)) {}
  int GetId() override { return id_; }
  std::string GetName() override { return name_; }
  std::string GetPictureName() override { return ""; }

 private:
  int id_;
  std::string name_;
};
// Its states are records with an id instead of running states with a code, so the same controller
// must read its numbers from GetId here.
class TSchemeDef : public TBaseObject, public virtual IWorkflowDef {
 public:
  std::string GetName() override { return "Схема"; }
  Ptr<IList> GetStates() override {
    auto list = Make<TArrayList>();
    list->Add(Variant(Ptr<IStateDef>(Make<TStateRecord>(8890201, "Черновик"))));
    list->Add(Variant(Ptr<IStateDef>(Make<TStateRecord>(8890203, "Утверждён"))));
    return list;
  }
  Ptr<IList> GetActions() override { return nullptr; }
  Ptr<IList> GetJumps() override { return nullptr; }
  Ptr<IList> GetDocClasses() override { return nullptr; }
};

// One file serves the whole suite, while each test gets its own manager. Objects put into made_
// are finalized at the end of the test, before the base fixture comes down.
class ConstraintParamResults : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("constraint-param-results"); }
  void SetUp() override { Start(path_, VANTOR_DEMO_CONFIG); }
  void TearDown() override {
    for (auto& m : made_) m->Finalize();
    made_.clear();
    TDemoManagerCase::TearDown();
  }
  void Exec(const std::string& sql) {
    Ptr<TQueryManager> qm = manager_->GetQueryManager();
    qm->BeginUpdates();
    qm->ProcessQuery(false, sql);
    qm->EndUpdates();
  }
  // The value is set even when it is left out, as null, and the check state starts at 0 unless the
  // test says otherwise.
  Ptr<IParamDescription> Bare(const std::string& name, const Variant& value = Variant::Null(), int state = 0) {
    auto made = Make<TParamDescription>();
    Ptr<IParamDescription> p(made);
    p->Set_Name(name);
    p->Set_Value(value);
    p->Set_CheckState(state);
    made_.push_back(Ptr<IObject>(p));
    return p;
  }
  // The registered controller of the name answers the parameter's result.
  static void Wire(const Ptr<IParamDescription>& p, const std::string& name) {
    Ptr<IController> c = CreateController(name);
    // A failed ASSERT leaves only this helper, and the calling test goes on with an unconnected
    // parameter.
    ASSERT_TRUE(c) << name;
    Query<IConnectionPoints>(p)->ConnectController("ПолучитьРезультат", c);
  }
  static Ptr<IParamDescription> Child(const Ptr<IParamDescription>& owner, const std::string& name,
                                      const Variant& value, int state = 0) {
    // The name is used exactly as given. Where a test wants the owner's name as a prefix, it has
    // to write it out.
    Ptr<IParamDescription> c = owner->CreateChildParam(name);
    c->Set_Value(value);
    c->Set_CheckState(state);
    return c;
  }
  // "NAME=TEXT" lines of a result, in its order.
  static std::vector<std::string> Lines(const Ptr<IVariables>& r) {
    std::vector<std::string> out;
    // A null result gives no lines, just like an empty one. Tests that must tell them apart look
    // at Count or at the bag.
    for (int i = 0; r && i < r->Count(); ++i) out.push_back(r->NameAt(i) + "=" + r->ValueAt(i).AsString());
    return out;
  }
  // Performs the registered name with the bag; the bag afterwards.
  static Ptr<IParamValues> Run(const std::string& name, Ptr<IParamValues> bag) {
    // The bag goes in and comes back as the same object, so a caller can read "Результат" from it.
    // An error from the controller passes through to the caller.
    CreateController(name)->Perform(bag.get());
    return bag;
  }
  static std::string ErrorOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      return e.what();
    }
    // Nothing was thrown. Tests compare with this empty text when they expect success.
    return "";
  }
  // An unknown name gives an empty pointer, so the callers assert on it before use.
  Ptr<IConstraintParams> Collection(const std::string& name) {
    Ptr<IConstraintParams> c;
    ObjectFactory().CreateObjectGetItf<IConstraintParams>(name, c);
    if (c) made_.push_back(Ptr<IObject>(c));
    return c;
  }

  static std::string path_;
  std::vector<Ptr<IObject>> made_;
};

std::string ConstraintParamResults::path_;

using Strings = std::vector<std::string>;

TEST_F(ConstraintParamResults, RowsOfTheFamilyAreRegistered) {
  for (const std::string& name :
       {POP + "СвернутьРазвернутьПараметры", POP + "ПолучитьЗначениеДляФлаг",
        POP + "ИнициализироватьПараметрПоправкаДокумент", PO + "ДобавитьПараметрВерсия", PO + "ДобавитьПараметрСостояние",
        POP + "СтрокаПолучитьРезультат", POP + "ПеречислениеПолучитьРезультат", POP + "СлойПолучитьРезультат",
        POP + "ФлагПолучитьРезультат", POP + "КлассификаторПолучитьРезультат", POP + "ТипДатыУниверПолучитьРезультат",
        POP + "СостоянияПолучитьРезультат", POP + "ЛицСчетПолучитьРезультат", POP + "СсылкаПолучитьРезультат",
        POP + "ПолучитьРезультатПодчиненных", POP + "ДатаИнтервалПолучитьРезультат",
        POP + "УстановитьЗначениеПараметраСлойПоАлиасу", PO + "ПолучитьРезультат",
        POP + "ПредставлениеПолучитьЗначение"})
    EXPECT_TRUE(ControllerRegistered(name)) << name;
  // Every result controller checks its parameter first.
  for (const char* name : {"СтрокаПолучитьРезультат", "КлассификаторПолучитьРезультат", "ЛицСчетПолучитьРезультат",
                           "ДатаИнтервалПолучитьРезультат", "СостоянияПолучитьРезультат"}) {
    // The bag lives outside the lambda so that it can still be read after the controller has
    // thrown.
    Ptr<IParamValues> bag = NewParams();
    EXPECT_NE(ErrorOf([&] { Run(POP + name, bag); }).find("Параметр"), std::string::npos) << name;
    EXPECT_FALSE(bag->CheckValue("Результат")) << name;
  }
}

// ---- Plain values -------------------------------------------------------------------

TEST_F(ConstraintParamResults, StringsEnumerationsAndFlags) {
  // A comma in the value forces the operator "in", even over the child's "=", but without an
  // operator child no operator line is written. A line such as "С.Ограничение==" is the name, the
  // separator and the operator "=" itself.
  struct Case {
    const char* title;
    Variant value;
    bool withOperator;
    Strings lines;
  } strings[] = {
      {"a list becomes in", Variant("a,b"), true, {"С=a,b", "С.Ограничение=in"}},
      {"one value keeps the child's operator", Variant("a"), true, {"С=a", "С.Ограничение=="}},
      {"no operator child", Variant("a,b"), false, {"С=a,b"}},
      {"a number is written as text", Variant(12), true, {"С=12", "С.Ограничение=="}},
      {"an empty text stores an empty result", Variant(""), true, {}},
      {"null stores an empty result", Variant::Null(), true, {}},
  };
  for (const Case& c : strings) {
    SCOPED_TRACE(c.title);
    Ptr<IParamDescription> p = Bare("С", c.value);
    // When the flag is false the child does not exist at all, which is not the same as a child
    // with an empty value.
    if (c.withOperator) Child(p, "С.Ограничение", Variant("="));
    Wire(p, POP + "СтрокаПолучитьРезультат");
    EXPECT_EQ(Lines(p->GetResult()), c.lines);
    Ptr<IVariables> r = p->GetResult();
    // Had the controller stored nothing, GetResult would fall back to a default that carries the
    // own value. A count of 0 therefore shows that an empty result was stored.
    if (c.lines.empty()) EXPECT_EQ(r->Count(), 0) << "no default result";
    // Lines turns values into text, so the number 12 would look the same there either way. The
    // stored type has to be checked by itself.
    if (c.lines.size() > 0) EXPECT_TRUE(r->Value("С").IsString());
  }

  Ptr<IParamDescription> e = Bare("Е");
  Child(e, "Е.1", Variant(1), 1);
  Child(e, "Е.2", Variant("не отмечен"), 0);
  // Check state 4 counts as ticked like 1. The blank in the value makes the list put it in quotes,
  // giving 1,"x y".
  Child(e, "Е.3", Variant("x y"), 4);
  Wire(e, POP + "ПеречислениеПолучитьРезультат");
  EXPECT_EQ(Lines(e->GetResult()), (Strings{"Е=1,\"x y\"", "Е.Ограничение=in"}));
  Ptr<IParamDescription> none = Bare("Н", Variant("значение"));
  Child(none, "Н.1", Variant(1), 0);
  // State -1 does not count as ticked for an enumeration, whereas the states parameter further
  // down takes it. With no child ticked, the own value does not show through either.
  Child(none, "Н.2", Variant(2), -1);
  Wire(none, POP + "ПеречислениеПолучитьРезультат");
  EXPECT_EQ(none->GetResult()->Count(), 0);

  // The two positive states give 1, while 0 and -1 give 0. The flag answers from its check state,
  // since its value is null here.
  for (const auto& [state, flag] : std::vector<std::pair<int, int>>{{-1, 0}, {0, 0}, {1, 1}, {4, 1}}) {
    Ptr<IParamDescription> f = Bare("Ф", Variant::Null(), state);
    Wire(f, POP + "ФлагПолучитьРезультат");
    Ptr<IVariables> r = f->GetResult();
    EXPECT_EQ(Lines(r), (Strings{"Ф=" + std::to_string(flag)})) << state;
  }
  // A flag shows no value text.
  Ptr<IParamValues> text = Run(POP + "ПолучитьЗначениеДляФлаг",
                               NewParams({{"Параметр", Variant(Bare("Ф", Variant(1)))}, {"Текст", Variant("было")}}));
  // The entry started as "было" and the parameter has the value 1, so the controller has to clear
  // the text actively.
  EXPECT_EQ(text->AsString("Текст"), "");
}

// ---- Classifier, layer, reference, children ------------------------------------------------

TEST_F(ConstraintParamResults, ClassifierCodes) {
  // In state 4 the codes form a list and lose the dot of the mask: 01.02 becomes 0102 as text and
  // 102 as a number. In state 1 a single code stays as typed, "01.02", with "=". An underscore
  // turns the operator into LIKE in both states 0 and 1.
  struct Case {
    const char* title;
    // Value type 1 makes the code a number and 0 keeps it as text. That decides whether a pattern
    // is shortened: "__12" becomes "%12" and "0012_" becomes "12_" for numbers, while the text
    // pattern stays "__12".
    int state, valueType;
    const char* value;
    Strings lines;
  } cases[] = {
      {"several numeric codes", 4, 1, "01.02,03.40", {"К=102,340", "К.Ограничение=in"}},
      {"several text codes", 4, 0, "01.02,03.40", {"К=0102,0340", "К.Ограничение=in"}},
      {"one code with =", 1, 1, "01.02", {"К=01.02", "К.Ограничение=="}},
      {"a pattern", 1, 1, "1_0", {"К=1_0", "К.Ограничение=LIKE"}},
      {"leading blanks become %", 1, 1, "__12", {"К=%12", "К.Ограничение=LIKE"}},
      {"leading zeros go", 1, 1, "0012_", {"К=12_", "К.Ограничение=LIKE"}},
      {"a text pattern is kept", 0, 0, "__12", {"К=__12", "К.Ограничение=LIKE"}},
      {"state 0 without _ writes no operator", 0, 1, "0102", {"К=0102"}},
      {"empty", 4, 1, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Ptr<IParamDescription> p = Bare("К", Variant(c.value), c.state);
    p->Set_ValueType(c.valueType);
    // The mask has the same dot as the codes typed above.
    p->Set_Mask("99.99");
    Wire(p, POP + "КлассификаторПолучитьРезультат");
    EXPECT_EQ(Lines(p->GetResult()), c.lines);
  }
  // A numeric code that is no number.
  Ptr<IParamDescription> bad = Bare("К", Variant("01.0x,1"), 4);
  // With the numeric type, the letter in "01.0x" is a conversion error, and the valid second code
  // does not save the list.
  bad->Set_ValueType(1);
  bad->Set_Mask("99.99");
  Wire(bad, POP + "КлассификаторПолучитьРезультат");
  EXPECT_FALSE(ErrorOf([&] { bad->GetResult(); }).empty());
}

TEST_F(ConstraintParamResults, LayerReferenceAndChildren) {
  // Every use gets a new parameter with the same child, so no run sees the result of the one
  // before.
  const auto layerParam = [&](const Variant& value) {
    Ptr<IParamDescription> p = Bare("$Layer", value);
    Child(p, "$Layer.Номер", Variant("З-001"));
    return p;
  };
  Ptr<IParamValues> own = Run(POP + "СлойПолучитьРезультат", NewParams({{"Параметр", Variant(layerParam(Variant("1100")))}}));
  Ptr<IVariables> r = own->AsItf<IVariables>("Результат");
  EXPECT_EQ(Lines(r), (Strings{"$Layer=1100", "$Layer.Номер=З-001"}));
  // The value went in as the text "1100" and has to come out as a number, a difference that the
  // lines above do not show.
  EXPECT_TRUE(r->Value("$Layer").IsNumeric());
  // True leaves the layer's own value out and keeps the child's. False and null both behave as if
  // the entry were absent.
  struct Option {
    Variant value;
    Strings lines;
  } options[] = {{Variant(true), {"$Layer.Номер=З-001"}},
                 {Variant(false), {"$Layer=1100", "$Layer.Номер=З-001"}},
                 {Variant::Null(), {"$Layer=1100", "$Layer.Номер=З-001"}}};
  for (const Option& o : options) {
    Ptr<IParamValues> bag = Run(POP + "СлойПолучитьРезультат",
                                NewParams({{"Параметр", Variant(layerParam(Variant("1100")))},
                                           {"НеВозрСобствЗначение", o.value}}));
    EXPECT_EQ(Lines(bag->AsItf<IVariables>("Результат")), o.lines) << o.value.AsString();
  }
  Ptr<IParamValues> empty = Run(POP + "СлойПолучитьРезультат", NewParams({{"Параметр", Variant(layerParam(Variant("")))}}));
  // An empty layer value silences the child as well, although the child has a value of its own.
  EXPECT_EQ(empty->AsItf<IVariables>("Результат")->Count(), 0);
  EXPECT_FALSE(
      ErrorOf([&] { Run(POP + "СлойПолучитьРезультат", NewParams({{"Параметр", Variant(layerParam(Variant("x")))}})); })
          .empty());

  // A reference: its children's variables as one nested object.
  Ptr<IParamDescription> ref = Bare("$Layer.Организация", Variant("10102"));
  Child(ref, "$Layer.Код", Variant("101"));
  Wire(ref, POP + "СсылкаПолучитьРезультат");
  // The own value "10102" is not written. What stands under the parameter's name is an object with
  // the children's variables.
  Ptr<IVariables> nested = ref->GetResult()->Value("$Layer.Организация").AsItf<IVariables>();
  ASSERT_TRUE(nested);
  EXPECT_EQ(Lines(nested), (Strings{"$Layer.Код=101"}));
  Ptr<IParamDescription> quiet = Bare("$Layer.Организация", Variant("10102"));
  // A child with a null value writes no variable, so there is nothing to nest.
  Child(quiet, "Пусто", Variant::Null());
  Wire(quiet, POP + "СсылкаПолучитьРезультат");
  EXPECT_EQ(quiet->GetResult()->Count(), 0) << "children that give nothing write nothing";
  Ptr<IParamDescription> unset = Bare("$Layer.Организация", Variant(""));
  // The child has a value this time, but the reference itself is empty, and that alone is enough
  // to write nothing.
  Child(unset, "$Layer.Код", Variant("101"));
  Wire(unset, POP + "СсылкаПолучитьРезультат");
  EXPECT_EQ(unset->GetResult()->Count(), 0);

  // The children, with or without the own value (a check state for kind 5).
  for (const auto& [include, valueType, lines] :
       std::vector<std::tuple<Variant, int, Strings>>{{Variant(true), 5, {"Г=1", "Г.а=x"}},
                                                      {Variant(true), 3, {"Г=свое", "Г.а=x"}},
                                                      {Variant(false), 3, {"Г.а=x"}}}) {
    // The check state is 1 and the value "свое", so the line "Г=1" for kind 5 can only have come
    // from the check state.
    Ptr<IParamDescription> g = Bare("Г", Variant("свое"), 1);
    g->Set_ValueType(valueType);
    Child(g, "Г.а", Variant("x"));
    Ptr<IParamValues> bag =
        Run(POP + "ПолучитьРезультатПодчиненных", NewParams({{"Параметр", Variant(g)}, {"ВключаяСвоеЗначение", include}}));
    EXPECT_EQ(Lines(bag->AsItf<IVariables>("Результат")), lines);
  }
}

// ---- Personal accounts --------------------------------------------------------------------

TEST_F(ConstraintParamResults, PersonalAccountConditions) {
  struct Case {
    const char* title;
    int state;
    const char* value;
    // A pattern does not fit a numeric condition, so it is written under the layer field's name
    // with LIKE, and no "Condition" line appears.
    Strings lines;
  } cases[] = {
      {"a range", 0, "100-200", {"Condition=ЛС between 100 and 200"}},
      {"one code and its subtree", 0, "1010000", {"Condition=ЛС between 1010000 and 1019999"}},
      {"one code, blanks around", 0, " 1010010 ", {"Condition=ЛС between 1010010 and 1010019"}},
      {"= for state 1", 1, "1010010", {"Condition=ЛС=1010010"}},
      {"several", 4, "100-200,1.01.001.0", {"Condition=(ЛС between 100 and 200) or ЛС in [1010010]"}},
      {"several ranges", 4, "100-200,300-400", {"Condition=(ЛС between 100 and 200) or (ЛС between 300 and 400)"}},
      {"codes only", 4, "1.01.001.0,2.00.000.0", {"Condition=ЛС in [1010010,2000000]"}},
      {"a pattern", 0, "__12", {"$Layer.ЛС=%12", "$Layer.ЛС.Ограничение=LIKE"}},
      {"a pattern without leading zeros", 0, "001_", {"$Layer.ЛС=1_", "$Layer.ЛС.Ограничение=LIKE"}},
      {"empty", 4, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Ptr<IParamDescription> p = Bare("ЛС", Variant(c.value), c.state);
    p->Set_Mask("9.99.999.9");
    Wire(p, POP + "ЛицСчетПолучитьРезультат");
    EXPECT_EQ(Lines(p->GetResult()), c.lines);
  }
  // Typed values that would bring words of their own into the condition
  // are conversion errors; nothing is stored.
  struct Hostile {
    int state;
    // Besides added words, the list tries a range without an upper end, a number too large for 64
    // bits, two numbers inside one pair of quotes, a control character and hexadecimal notation.
    const char* value;
  } hostile[] = {{0, "1 or 1=1"},         {1, "1 or 1=1"},      {4, "1 or 1=1"},      {0, "100-200 or 1=1"},
                 {4, "100-200) or (1=1"}, {1, "1;"},            {0, "1-"},            {1, "99999999999999999999"},
                 {4, "\"1,2\""},          {0, "1\001"},         {1, "0x10"}};
  for (const Hostile& h : hostile) {
    Ptr<IParamDescription> p = Bare("ЛС", Variant(h.value), h.state);
    p->Set_Mask("9.99.999.9");
    // The controller is performed directly, because the test must look into the bag after the
    // error to see that no partial condition was left there.
    Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(p)}});
    EXPECT_FALSE(ErrorOf([&] { Run(POP + "ЛицСчетПолучитьРезультат", bag); }).empty()) << h.value;
    EXPECT_FALSE(bag->CheckValue("Результат")) << h.value;
  }
}

TEST_F(ConstraintParamResults, PersonalAccountRightsFilter) {
  const struct {
    // The upper end replaces trailing zeros by nines: 1234 has none and stays, 1230 gives 1239 and
    // 10000 gives 19999. Code 0 has no digit to keep and gives 999999.
    long long code, upper;
  } uppers[] = {{1234, 1234}, {1230, 1239}, {10000, 19999}, {0, 999999}, {1200000, 1209999}};
  for (const auto& u : uppers) EXPECT_EQ(GetFacialUpperValue(u.code), u.upper) << u.code;
  // The object factory is shared by the whole process, so the present provider is remembered and
  // registered again at the end.
  Ptr<IInterface> saved = ObjectFactory().GetObject(kFacialAccsRightInfoProviderName);
  struct Case {
    // A 0 among the codes lifts the restriction entirely, wherever it stands in the list.
    // Otherwise each code adds one bracketed range, joined by OR, as with 20000 up to 29999.
    std::vector<long long> codes;
    const char* filter;
  } cases[] = {{{1010000, 0, 5}, ""},
               {{0}, ""},
               {{1010000, 20000}, "([ID] BETWEEN 1010000 AND 1019999) OR ([ID] BETWEEN 20000 AND 29999)"}};
  for (const Case& c : cases) {
    // Each turn registers its provider under the same name, so GetFilter has to ask the factory
    // afresh for every call.
    ObjectFactory().RegisterObject(kFacialAccsRightInfoProviderName,
                                   Ptr<IInterface>(static_cast<IObject*>(Make<TFixedRights>(c.codes).get())));
    EXPECT_EQ(GetFilter(), c.filter);
  }
  ObjectFactory().UnregisterObject(kFacialAccsRightInfoProviderName);
  EXPECT_EQ(GetFilter(), "") << "no service, no filter";
  if (saved) ObjectFactory().RegisterObject(kFacialAccsRightInfoProviderName, saved);
}

// ---- Dates, versions, states ------------------------------------------------------------------

TEST_F(ConstraintParamResults, DateRangesAndKinds) {
  // With "between" the two dates are joined by a comma and the second one is required. Another
  // operator, or no operator child, leaves the second date out of the result, even when it is
  // filled in.
  struct Case {
    const char* title;
    const char* op;      // nullptr: no operator child
    const char* dateTo;  // nullptr: no second date
    Strings lines;
    // An empty text means that no error is expected, since that is what ErrorOf returns when
    // nothing was thrown.
    const char* error;
  } cases[] = {
      {"between", "between", "31.12.2020", {"$Layer.Дата=01.01.2020,31.12.2020", "$Layer.Дата.Ограничение=between"}, ""},
      {"another operator ignores the second date", ">=", "   ", {"$Layer.Дата=01.01.2020", "$Layer.Дата.Ограничение=>="}, ""},
      {"no operator child", nullptr, "31.12.2020", {"$Layer.Дата=01.01.2020"}, ""},
      {"blank second date", "between", "   ", {}, "Не задана вторая дата в ограничении по параметру $Layer.Дата"},
      {"no second date", "between", nullptr, {}, "Не задана вторая дата в ограничении по параметру $Layer.Дата"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Ptr<IParamDescription> p = Bare("$Layer.Дата", Variant("01.01.2020"));
    if (c.op) Child(p, "$Layer.Дата.Ограничение", Variant(c.op));
    // A missing child and one holding only blanks are separate cases, and both lead to the same
    // message.
    if (c.dateTo) Child(p, "$Layer.Дата.dateTo", Variant(c.dateTo));
    Wire(p, POP + "ДатаИнтервалПолучитьРезультат");
    // The lines are filled inside the lambda, so they stay empty when GetResult throws, which
    // matches the empty list in the error cases.
    std::vector<std::string> lines;
    EXPECT_EQ(ErrorOf([&] { lines = Lines(p->GetResult()); }), c.error);
    EXPECT_EQ(lines, c.lines);
  }
  // An empty date stores nothing: the default result carries the empty text.
  Ptr<IParamDescription> empty = Bare("$Layer.Дата", Variant(""));
  Child(empty, "$Layer.Дата.Ограничение", Variant("between"));
  Ptr<IParamValues> bag = Run(POP + "ДатаИнтервалПолучитьРезультат", NewParams({{"Параметр", Variant(empty)}}));
  // Performing the controller directly shows that it left the bag without a result. The connected
  // call below then shows what the parameter answers on its own.
  EXPECT_FALSE(bag->CheckValue("Результат"));
  Wire(empty, POP + "ДатаИнтервалПолучитьРезультат");
  EXPECT_EQ(Lines(empty->GetResult()), (Strings{"$Layer.Дата="}));

  // The date kind with its start and end; missing or null children give nothing.
  Ptr<IParamDescription> kind = Bare("ТипДаты");
  // The children are found by these names, without the owner's prefix. The first one's value is
  // written under the parameter's own name and the end date under the child's name; the start date
  // is missing and gives no line.
  Child(kind, "Даты", Variant("AcceptDate"));
  Child(kind, "КонечнаяДата", Variant("31.12.2020"));
  Wire(kind, POP + "ТипДатыУниверПолучитьРезультат");
  EXPECT_EQ(Lines(kind->GetResult()), (Strings{"ТипДаты=AcceptDate", "КонечнаяДата=31.12.2020"}));
  // The own value must not step in when the children are null.
  Ptr<IParamDescription> nulls = Bare("ТипДаты", Variant("свое"));
  Child(nulls, "Даты", Variant::Null());
  Child(nulls, "НачальнаяДата", Variant::Null());
  Wire(nulls, POP + "ТипДатыУниверПолучитьРезультат");
  EXPECT_EQ(nulls->GetResult()->Count(), 0);
}

TEST_F(ConstraintParamResults, TickedStates) {
  Ptr<IParamDescription> s = Bare("Сост");
  Child(s, "Сост.3", Variant(3), 1);
  Child(s, "Сост.4", Variant(4), 0);
  // State -1 is taken along with 1, so 3 and 5 are joined although one is a number and the other a
  // text. No operator line is written.
  Child(s, "Сост.5", Variant("5"), -1);
  Wire(s, POP + "СостоянияПолучитьРезультат");
  EXPECT_EQ(Lines(s->GetResult()), (Strings{"Сост=3,5"}));
  // With nothing ticked the result is empty, and the own value stays out of it.
  Ptr<IParamDescription> none = Bare("Сост", Variant("свое"));
  Child(none, "Сост.3", Variant(3), 0);
  Wire(none, POP + "СостоянияПолучитьРезультат");
  EXPECT_EQ(none->GetResult()->Count(), 0);
}

TEST_F(ConstraintParamResults, DataVersionParameterOfALayerParameter) {
  Ptr<IConstraintParams> c = Collection(kDemo);
  ASSERT_TRUE(c);
  Ptr<IParamDescription> layer = Bare("$Layer", Variant(std::to_string(kPlanLayerId)));
  // The lambda reads the layer parameter at the time of the call, so each later change of its
  // value takes effect with the next add().
  auto add = [&] {
    Run(PO + "ДобавитьПараметрВерсия",
        NewParams({{"ПараметрСлой", Variant(layer)}, {"КоллекцияПараметров", Variant(c)}}));
  };
  add();
  Ptr<IParamDescription> version = c->Get_PropertyValue("$Version.ВерсияДанных").AsItf<IParamDescription>();
  ASSERT_TRUE(version);
  EXPECT_EQ(version->Get_DisplayName(), "Версия данных");
  // Each item is a caption, "=" and the version number, in quotes as a whole because the captions
  // hold blanks. The current version is marked in its caption and is also the starting value.
  EXPECT_EQ(version->Get_PickList(), "\"Версия 1 - 1=1\",\"Текущая версия: Версия 2=2\"");
  EXPECT_EQ(version->Get_Value().AsInt(), 2);
  // The layer parameter keeps a way to the version parameter in its context, and it must be the
  // same object as the one in the collection.
  EXPECT_EQ(layer->Get_Context()->Value("ПараметрВерсия").AsItf<IParamDescription>(), version);
  Ptr<IParamDescription> all = version->Get_ChildParams()->Get("$Version.ВыбратьБезОграничений").AsItf<IParamDescription>();
  ASSERT_TRUE(all);
  EXPECT_EQ(all->Get_DisplayName(), "Не ограничивать по версии");
  // The flag answers its check state (the demo's flag description); it
  // counts only when ticked.
  all->Set_CheckState(0);
  // An unticked flag would answer 0 by itself, but the version leaves it out.
  EXPECT_EQ(Lines(version->GetResult()), (Strings{"$Version.ВерсияДанных=2"}));
  all->Set_CheckState(1);
  EXPECT_EQ(Lines(version->GetResult()), (Strings{"$Version.ВерсияДанных=2", "$Version.ВыбратьБезОграничений=1"}));
  version->Set_Value(Variant::Null());
  // The flag's line does not depend on the version value: with null there, it stands alone.
  EXPECT_EQ(Lines(version->GetResult()), (Strings{"$Version.ВыбратьБезОграничений=1"}));
  // The whole collection's result holds it.
  Ptr<IParamValues> merged = Run(PO + "ПолучитьРезультат", NewParams({{"ПараметрыОграничений", Variant(c)}}));
  EXPECT_TRUE(merged->AsItf<IVariables>("Результат")->Has("$Version.ВыбратьБезОграничений"));

  // A layer without versions, or no layer, leaves none, even one made before.
  for (const Variant& v : {Variant(std::to_string(kRequestsLayerId)), Variant(""), Variant::Null()}) {
    add();
    // Without this check the test could pass for the wrong reason, with no version parameter there
    // to remove.
    ASSERT_TRUE(c->Get_PropertyValue("$Version.ВерсияДанных").AsItf<IParamDescription>());
    layer->Set_Value(v);
    add();
    EXPECT_FALSE(c->Get_PropertyValue("$Version.ВерсияДанных").AsItf<IParamDescription>()) << v.AsString();
    // The versioned layer is put back so that the first add() of the next turn can make a version
    // parameter again.
    layer->Set_Value(Variant(std::to_string(kPlanLayerId)));
  }
  // A value that is no integer, or no layer's: the error comes after the
  // old parameter went.
  for (const char* bad : {"план", "1 or 1=1", "99999999"}) {
    add();
    // The three values fail in different ways: a word, digits followed by more text, and a proper
    // integer that is no layer's id.
    layer->Set_Value(Variant(bad));
    EXPECT_FALSE(ErrorOf(add).empty()) << bad;
    // The old parameter is gone although the call failed, so a wrong layer value does not leave
    // the version list of the former layer behind.
    EXPECT_FALSE(c->Get_PropertyValue("$Version.ВерсияДанных").AsItf<IParamDescription>()) << bad;
    layer->Set_Value(Variant(std::to_string(kPlanLayerId)));
  }
  EXPECT_NE(ErrorOf([&] { Run(PO + "ДобавитьПараметрВерсия", NewParams({{"ПараметрСлой", Variant(layer)}})); })
                .find("КоллекцияПараметров"),
            std::string::npos);
}

TEST_F(ConstraintParamResults, StateParameterFromAWorkflowScheme) {
  Ptr<IConstraintParams> c = Collection(kDemo);
  ASSERT_TRUE(c);
  // The collection goes in under "ПараметраОграничений", the spelling the controller requires. The
  // answer is whatever now stands under "Состояние" in the collection, possibly nothing.
  const auto add = [&](const Variant& scheme, const std::string& component) {
    Run(PO + "ДобавитьПараметрСостояние", NewParams({{"СхемаСостояний", scheme},
                                                     {"ПараметраОграничений", Variant(c)},
                                                     {"ИмяКомпонента", Variant(component)}}));
    return c->Get_PropertyValue("Состояние").AsItf<IParamDescription>();
  };
  // The running scheme and its description record: the states, last first.
  const Variant running(Ptr<IStateWorkflow>(Make<TScheme>()));
  Ptr<IParamDescription> p = add(running, POP + "Состояние");
  ASSERT_TRUE(p);
  // The states went in as 1, 2, 3 and come out in reverse. The quotes inside the first name are
  // doubled because the whole item is quoted.
  EXPECT_EQ(p->Get_PickList(), "\"S3=3\",\"S2=2\",\"S \"\"1\"\"=1\"");
  p = add(Variant(Ptr<IWorkflowDef>(Make<TSchemeDef>())), POP + "Состояние");
  ASSERT_TRUE(p);
  // The numbers are the record ids, again with the last state first.
  EXPECT_EQ(p->Get_PickList(), "\"Утверждён=8890203\",\"Черновик=8890201\"");
  // A scheme without states leaves the description's list.
  p = add(Variant(Ptr<IStateWorkflow>(Make<TScheme>(0))), POP + "Состояние");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Get_PickList(), "");
  // The collection under the other spelling fails the required check.
  Ptr<IParamValues> misspelt = NewParams({{"СхемаСостояний", running},
                                          {"ПараметрыОграничений", Variant(c)},
                                          {"ИмяКомпонента", Variant(POP + "Состояние")}});
  EXPECT_NE(ErrorOf([&] { Run(PO + "ДобавитьПараметрСостояние", misspelt); }).find("ПараметраОграничений"),
            std::string::npos);
  // An unknown description adds nothing; no scheme is a cast error.
  c->DeleteParam("Состояние");
  // The parameter from the calls before was deleted first; otherwise the lookup would find it and
  // hide that nothing was added.
  EXPECT_FALSE(add(running, "Нет.Такого"));
  // A plain text is no scheme object, so the cast fails before a parameter is made.
  EXPECT_FALSE(ErrorOf([&] { add(Variant("схема"), POP + "Состояние"); }).empty());
}

// The descriptions connect their results: parameters made by component
// name answer through the registered controllers.
TEST_F(ConstraintParamResults, DescriptionsConnectTheirResults) {
  // The component's short name is completed with the parameter prefix. A failed creation is
  // reported and gives an empty pointer, so the callers assert once more.
  const auto made = [&](const std::string& component) {
    Ptr<IParamDescription> p;
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf<IParamDescription>(POP + component, p)) << component;
    if (p) made_.push_back(Ptr<IObject>(p));
    return p;
  };
  Ptr<IParamDescription> cls = made("Классификатор");
  ASSERT_TRUE(cls);
  EXPECT_EQ(cls->Get_ValueType(), 6);
  cls->Set_Mask("99.99");
  cls->Set_Value(Variant("01.02,03.04"));
  cls->Set_CheckState(4);
  // Value type 6 comes from the description, and the codes lose their leading zeros as the numeric
  // ones do, so 01.02 and 03.04 give 102,304.
  EXPECT_EQ(Lines(cls->GetResult()), (Strings{"Классификатор=102,304", "Классификатор.Ограничение=in"}));
  Ptr<IParamDescription> ref = made("Ссылка");
  ASSERT_TRUE(ref);
  ref->Set_Value(Variant("1"));
  EXPECT_EQ(ref->GetResult()->Count(), 0) << "no children, nothing";
  Ptr<IParamDescription> states = made("Состояние");
  ASSERT_TRUE(states);
  // The child's name plays no part in the answer; its value and its tick do.
  Child(states, "а", Variant(8890202), 1);
  EXPECT_EQ(Lines(states->GetResult()), (Strings{"Состояние=8890202"}));
  Ptr<IParamDescription> kind = made("ТипДатыУнивер");
  ASSERT_TRUE(kind);
  Child(kind, "Даты", Variant("Дата"));
  Child(kind, "НачальнаяДата", Variant("01.01.2024"));
  EXPECT_EQ(Lines(kind->GetResult()), (Strings{"ТипДаты=Дата", "НачальнаяДата=01.01.2024"}));
  Ptr<IParamDescription> pick = made("ВыпадающийСписок");
  ASSERT_TRUE(pick);
  EXPECT_TRUE(pick->Get_IsPickList());
}

// The demo collection's classifier, state and version parameters answer
// through its descriptions; the collection's result merges them.
TEST_F(ConstraintParamResults, DemoCollectionMergesItsKinds) {
  Ptr<IConstraintParams> c = Collection(kDemo);
  ASSERT_TRUE(c);
  // The collection is asked anew each time, so the checks and the changes below reach the objects
  // it holds at that moment.
  const auto param = [&](const std::string& name) { return c->Get_PropertyValue(name).AsItf<IParamDescription>(); };
  for (const char* name : {"ИННОрганизации", "СостояниеДокумента", "$Version.ВерсияДанных"})
    ASSERT_TRUE(param(name)) << name;
  // The states come last first, as in the scheme test, this time from the demo's own records.
  EXPECT_EQ(param("СостояниеДокумента")->Get_PickList(),
            "\"Отклонён=8890204\",\"Утверждён=8890203\",\"На рассмотрении=8890202\",\"Черновик=8890201\"");
  const auto merged = [&] {
    return Lines(Run(PO + "ПолучитьРезультат", NewParams({{"ПараметрыОграничений", Variant(c)}}))
                     ->AsItf<IVariables>("Результат"));
  };
  // Besides: the requests' layer parameter and the empty grouping.
  EXPECT_EQ(merged(), (Strings{"СлойЗаявок=1100", "$Layer.Организация=10102", "$GroupClause="}))
      << "kinds without a value give nothing";
  // The trailing underscore makes the value a pattern, which accounts for the LIKE line in the
  // merged result.
  param("ИННОрганизации")->Set_Value(Variant("770100000_"));
  param("$Version.ВерсияДанных")->Set_Value(Variant(2));
  // The ticked children are added by hand. The pick list alone ticks nothing, which is why the
  // first merged result has no state line.
  Child(param("СостояниеДокумента"), "Черновик", Variant(8890201), 1);
  Child(param("СостояниеДокумента"), "Утверждён", Variant(8890203), 1);
  std::vector<std::string> lines = merged();
  // Sorting takes the merging order out of the comparison. By bytes "$" comes before the Cyrillic
  // names, and "." before "=", so the operator line precedes the value line of the same parameter.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (Strings{"$GroupClause=", "$Layer.Организация=10102", "$Version.ВерсияДанных=2",
                            "ИННОрганизации.Ограничение=LIKE", "ИННОрганизации=770100000_", "СлойЗаявок=1100",
                            "СостояниеДокумента=8890201,8890203"}));
  EXPECT_NE(ErrorOf([&] { Run(PO + "ПолучитьРезультат", NewParams({{"Параметры", Variant(c)}})); })
                .find("ПараметрыОграничений"),
            std::string::npos);
}

// The collapse relay reaches what is connected to the parameter.
TEST_F(ConstraintParamResults, CollapseIsPassedToTheParameter) {
  Ptr<IParamDescription> p = Bare("П");
  auto recorder = Make<TRecorder>();
  Query<IConnectionPoints>(p)->ConnectController("СвернутьРазвернутьПараметры", Ptr<IController>(recorder));
  // The extra entry shows that the relay builds a bag of its own: the recorder sees "Параметр" and
  // not "Лишнее".
  Run(POP + "СвернутьРазвернутьПараметры", NewParams({{"Параметр", Variant(p)}, {"Лишнее", Variant(1)}}));
  ASSERT_EQ(recorder->calls, 1);
  EXPECT_EQ(recorder->bags[0], (Strings{"Параметр"}));
  EXPECT_FALSE(ErrorOf([&] { Run(POP + "СвернутьРазвернутьПараметры", NewParams()); }).empty());
}

// A row of the extended inspector, tied to its parameter by the demo's bind,
// passes the user's collapsing on to the parameter; the parameter's own
// listeners answer.
TEST_F(ConstraintParamResults, RowCollapseReachesItsParameter) {
  // The inspector is a widget, so the application object has to exist before it is made.
  EnsureApplication();
  auto inspector = std::make_unique<TParamsObjectInspectorEx>();
  auto view = Make<TParamsObjectInspectorExView>(inspector.get(), false);
  auto binds = Make<TObjectCache>();
  Ptr<IParamDescription> p = Bare("P");
  // The child gives the row something to collapse.
  p->CreateChildParam("p1");
  auto c = Make<TConstraintParams>();
  c->AddParam(p);
  // This collection does not come from the Collection helper, so it has to be put on the list for
  // finalizing by hand.
  made_.push_back(Ptr<IObject>(c));
  Ptr<IParamValues> bag = NewParams({{"ПараметрыОграничений", Variant(Ptr<IInterface>(Ptr<IConstraintParams>(c)))},
                                     {"Представление", Variant(Ptr<IInterface>(view))},
                                     {"Кэш", Variant(Ptr<IInterface>(Ptr<IObjectCache>(binds)))}});
  Run(PO + "ПостроитьПараметрыДляПредставления", bag);
  // The builder names the row's tab after the parameter, which is how the test finds it.
  TParamsProperty* row = inspector->Properties().FindByTab("P");
  ASSERT_TRUE(row);
  // The handler is called directly further down, so the test stops here if the bind did not set
  // one.
  ASSERT_TRUE(row->OnCollapse);
  auto recorder = Make<TRecorder>();
  // The recorder is connected after the row was built, so the row has to reach the parameter's
  // listeners at the time of the collapse.
  Query<IConnectionPoints>(p)->ConnectController("СвернутьРазвернутьПараметры", Ptr<IController>(recorder));
  // The second argument tells the origin of the change: 1 is dropped and 2, the user's, is passed
  // on.
  row->OnCollapse(row, 1);
  EXPECT_EQ(recorder->calls, 0) << "only the user's collapsing is passed on";
  row->OnCollapse(row, 2);
  ASSERT_EQ(recorder->calls, 1);
  EXPECT_EQ(recorder->bags[0], (Strings{"Параметр"}));
  // The binds and the view are finalized while the inspector is still alive, since its unique_ptr
  // releases it at the end of the test.
  binds->Finalize();
  view->Finalize();
}

TEST_F(ConstraintParamResults, BillsOfAnAmendmentDocumentParameter) {
  Ptr<IParamDescription> p = Bare("Документ");
  Run(POP + "ИнициализироватьПараметрПоправкаДокумент", NewParams({{"Параметр", Variant(p)}}));
  // The demo's bill.
  EXPECT_EQ(p->Get_PickList(), "\"Не выбран=-1\",\"Закон о бюджете на 2027 год=8664001\"");
  // The starting value matches the list's first item, "Не выбран".
  EXPECT_EQ(p->Get_Value().AsInt(), -1);
  EXPECT_TRUE(p->Get_Expandable());
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8612191, 8612180, 8612191, 'Закон \"О бюджете\"')");
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8612192, 8612180, 8612192, 'Поправки')");
  // A new parameter is initialized, so its list comes from the rows as they are now and not from
  // the first call.
  Ptr<IParamDescription> q = Bare("Документ");
  Run(POP + "ИнициализироватьПараметрПоправкаДокумент", NewParams({{"Параметр", Variant(q)}}));
  // The added bills follow the demo's one although their ids are smaller, so the list is not in
  // order of id.
  EXPECT_EQ(q->Get_PickList(), "\"Не выбран=-1\",\"Закон о бюджете на 2027 год=8664001\",\"Закон \"О бюджете\"=8612191\","
                              "\"Поправки=8612192\"");
  // The rows are deleted because the file is shared, and the first check of this test expects
  // exactly one bill.
  Exec("DELETE FROM LayerData WHERE ID IN (8612191, 8612192)");
}

// ---- The panel's side --------------------------------------------------------------------------

TEST_F(ConstraintParamResults, LayerByAliasAndTheFirstRowsText) {
  Ptr<IParamDescription> p = Bare("$Layer");
  // A plain parameter takes the place of the view here: the controller sets its value, and that is
  // all the test needs to read.
  Ptr<IParamDescription> view = Bare("Представление");
  Run(POP + "УстановитьЗначениеПараметраСлойПоАлиасу",
      NewParams({{"Параметр", Variant(p)}, {"Алиас", Variant("Бюджет.Заявки")}, {"Представление", Variant(view)}}));
  EXPECT_EQ(p->Get_PickList(), "\"Бюджетные заявки=1100\"");
  // One alias feeds both: the list gets the layer's caption and id, and the view's value gets the
  // id alone.
  EXPECT_EQ(view->Get_Value().AsInt(), kRequestsLayerId);
  const std::string error = ErrorOf([&] {
    Run(POP + "УстановитьЗначениеПараметраСлойПоАлиасу",
        NewParams({{"Параметр", Variant(p)}, {"Алиас", Variant("Нет.Слоя")}, {"Представление", Variant(view)}}));
  });
  EXPECT_FALSE(error.empty());
  // The unknown alias fails before anything is written, so both keep what the successful call gave
  // them.
  EXPECT_EQ(p->Get_PickList(), "\"Бюджетные заявки=1100\"");
  EXPECT_EQ(view->Get_Value().AsInt(), kRequestsLayerId);

  EnsureApplication();
  // No delete follows in this test. The pointer goes to the view with the flag true, whereas the
  // collapse test keeps a unique_ptr and passes false.
  auto inspector = new TParamsObjectInspectorEx();
  auto panel = Make<TParamsObjectInspectorView>(inspector, true);
  made_.push_back(Ptr<IObject>(panel));
  Ptr<IParamValues> bag = NewParams({{"Представление", Variant(Ptr<IInterface>(static_cast<IObject*>(panel.get())))}});
  Run(POP + "ПредставлениеПолучитьЗначение", bag);  // no rows: nothing
  TParamsProperty* first = inspector->Properties().Add();
  TParamsProperty* second = inspector->Properties().Add();
  first->SetValueText("старое");
  second->SetValueText("второе");
  // The handler appends on purpose. The expected "новое", and not "староеновое", shows that it is
  // handed an empty text instead of the row's old one.
  first->OnGetValue = [](TProperty*, std::string& text) { text += "новое"; };
  Run(POP + "ПредставлениеПолучитьЗначение", bag);
  EXPECT_EQ(first->Value(), "новое");
  // The second row has no handler and keeps its text.
  EXPECT_EQ(second->Value(), "второе");
}

}  // namespace
}  // namespace vt
