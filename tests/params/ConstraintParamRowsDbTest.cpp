// Constraint-parameter rows on the extended parameter inspector, over the
// demo database: rows of a whole collection and on demand, their look, the
// binds of the demo's bind description (stored by parameter name, the
// children's in their parent's bind), removal, and the row controllers that
// the bind connects (values, pick lists, check states, buttons). Every
// controller is reached by its registered name.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/params/ConstraintParamInit.h"
#include "lib/params/ConstraintParamRows.h"
#include "lib/params/ConstraintParamValues.h"
#include "lib/params/ParamsConstraintAdapter.h"
#include "lib/params/ParamsPanel.h"
#include "lib/params/ConstraintParams.h"
#include "lib/screens/InspectorViews.h"
#include "platform/controls/Controls.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/db/DbFixture.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/HostQueryManager.h"
#include "platform/controls/Forms.h"
#include "platform/host/ModalForms.h"
#include "platform/host/Project.h"
#include "platform/itf/Controller.h"
#include "platform/itf/EventedObject.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/text/Text.h"
#include "support/LayersLibrary.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

const bool kOffscreenConstraintParamRowsDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
const std::string POConstraintParamRowsDbTest = "Платформа.ПараметрыОграничений.";
const std::string POPConstraintParamRowsDbTest = "Платформа.ПараметрыОграничений.Параметр.";

// Answers the event with fixed entries.
class TAnswerWith : public TBaseObject, public virtual IController {
 public:
  explicit TAnswerWith(std::vector<std::pair<std::string, Variant>> entries) : entries_(std::move(entries)) {}
  void Perform(IParamValues* p) override {
    ++Calls;
    for (auto& [k, v] : entries_) p->Set_Value(k, v);
  }
  int Calls = 0;

 private:
  std::vector<std::pair<std::string, Variant>> entries_;
};

// Counts the collapse notifications of a row by code.
struct TCollapseLog {
  std::vector<int> codes;
};

class ConstraintParamRowsDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
  }
  void SetUp() override {
    EnsureApplication();
    saved_ = LayersManagerHooks();
    project_ = layertest::NewFullAccessProject(NewManager());
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
    insp_ = std::make_unique<TParamsObjectInspectorEx>();
    view_ = Make<TParamsObjectInspectorExView>(insp_.get(), false);
    binds_ = Make<TObjectCache>();
  }
  void TearDown() override {
    binds_->Finalize();
    binds_ = nullptr;
    for (auto& m : made_) m->Finalize();
    made_.clear();
    view_->Finalize();
    view_ = nullptr;
    insp_.reset();
    manager_ = nullptr;
    project_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
    ScriptedDialogs()->Reset();
  }
  Ptr<IParamDescription> Param(const std::string& name, std::function<void(IParamDescription&)> set = nullptr) {
    auto p = Make<TParamDescription>();
    p->Set_Name(name);
    p->Set_DisplayName("Заголовок " + name);
    if (set) set(*p);
    made_.push_back(Ptr<IObject>(p));
    return p;
  }
  static Ptr<IParamDescription> Child(const Ptr<IParamDescription>& owner, const std::string& name) {
    Ptr<IParamDescription> c = owner->CreateChildParam(name);
    c->Set_DisplayName("Заголовок " + name);
    c->Set_Level(owner->Get_Level() + 1);
    return c;
  }
  static Ptr<IController> Ctl(const std::string& name) {
    Ptr<IController> c;
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf<IController>(name, c)) << name;
    return c;
  }
  static void Run(const std::string& name, IParamValues* bag) { Ctl(name)->Perform(bag); }
  static Variant V(const Ptr<IParamDescription>& p) { return Variant(Ptr<IInterface>(p)); }
  Variant ViewValue() { return Variant(Ptr<IInterface>(view_)); }
  std::vector<std::string> Tabs() {
    std::vector<std::string> r;
    for (int i = 0; i < insp_->Properties().Count(); ++i) r.push_back(insp_->Properties().Items(i)->Tab);
    return r;
  }
  TParamsProperty* Row(const std::string& tab) { return insp_->Properties().FindByTab(tab); }
  // Builds the rows of the collection (with the bind cache unless told).
  void BuildAll(const Ptr<IConstraintParams>& c, bool withBinds = true) {
    auto bag = NewParams({{"ПараметрыОграничений", Variant(Ptr<IInterface>(c))}, {"Представление", ViewValue()}});
    if (withBinds) bag->Set_Value("Кэш", Variant(Ptr<IInterface>(Ptr<IObjectCache>(binds_))));
    Run(POConstraintParamRowsDbTest + "ПостроитьПараметрыДляПредставления", bag.get());
  }
  Ptr<IConstraintParams> Collection(std::initializer_list<Ptr<IParamDescription>> params) {
    auto c = Make<TConstraintParams>();
    for (const auto& p : params) c->AddParam(p);
    made_.push_back(Ptr<IObject>(c));
    return c;
  }
  // The bind cache of a stored bind.
  static Ptr<IObjectCache> BindCacheOf(IObjectCache* cache, const std::string& name) {
    Ptr<IObject> bind = cache->Get(DetailBindKey(name)).AsItf<IObject>();
    return bind ? bind->Get_PropValue("Кэш").AsItf<IObjectCache>() : nullptr;
  }
  static bool HiddenUnderCollapsed(TObjectInspector& insp, TProperty* row) {
    const int at = row->Index();
    int level = row->Level;
    for (int i = at - 1; i >= 0 && level > 0; --i) {
      TProperty* above = insp.Properties().Items(i);
      if (above->Level < level) {
        if (above->Collapsed) return true;
        level = above->Level;
      }
    }
    return false;
  }
  static std::string ErrorOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  TLayersManagerHooks saved_;
  Ptr<IProject> project_;
  Ptr<TLayersManager> manager_;
  std::unique_ptr<TParamsObjectInspectorEx> insp_;
  Ptr<TParamsObjectInspectorExView> view_;
  Ptr<TObjectCache> binds_;
  std::vector<Ptr<IObject>> made_;
};

// A(a1, a2), B: the rows come out A, a2, a1, B from the top (children
// before their parent, every row moved to the top), with their levels; the
// binds are stored by name, a child's in its parent bind's own cache.
TEST_F(ConstraintParamRowsDb, CollectionRowsAndBinds) {
  Ptr<IParamDescription> a = Param("A"), b = Param("B");
  Child(a, "a1");
  Child(a, "a2");
  BuildAll(Collection({a, b}));
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"A", "a2", "a1", "B"}));
  EXPECT_EQ(Row("A")->Level, 0);
  EXPECT_EQ(Row("a1")->Level, 1);
  EXPECT_EQ(Row("A")->Name, "Заголовок A");
  EXPECT_TRUE(binds_->Contains("DetailBindA"));
  EXPECT_TRUE(binds_->Contains("DetailBindB"));
  EXPECT_FALSE(binds_->Contains("DetailBinda1"));
  Ptr<IObjectCache> children = BindCacheOf(binds_.get(), "A");
  ASSERT_TRUE(children);
  EXPECT_TRUE(children->Contains("DetailBinda1"));
  EXPECT_TRUE(children->Contains("DetailBinda2"));
  // The bind is connected: the row shows and sets the parameter's value.
  auto bind = binds_->Get("DetailBindB").AsItf<IObjectsBind>();
  ASSERT_TRUE(bind);
  EXPECT_TRUE(bind->Connected());
  b->Set_Value(Variant("значение"));
  EXPECT_EQ(Row("B")->GetValue(), "значение");
  Row("B")->SetValue("другое");
  EXPECT_EQ(b->Get_Value().AsString(), "другое");
}

// An inactive parameter gets no row and no bind; its children are still
// visited (they get rows). Without "Кэш" rows are built and no bind made.
TEST_F(ConstraintParamRowsDb, InactiveParametersAndNoBindCache) {
  Ptr<IParamDescription> a = Param("A", [](IParamDescription& p) { p.Set_ActiveParam(false); });
  Child(a, "a1");
  Ptr<IParamDescription> b = Param("B");
  BuildAll(Collection({a, b}));
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"a1", "B"}));
  EXPECT_FALSE(binds_->Contains("DetailBindA"));
  EXPECT_TRUE(binds_->Contains("DetailBindB"));

  insp_->Properties().Clear();
  binds_->Clear();
  BuildAll(Collection({Param("C"), Param("D")}), false);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"C", "D"}));
  EXPECT_EQ(binds_->GetValues()->GetCount(), 0);
  EXPECT_FALSE(Row("C")->OnGetValue);
}

// How a row is customised from its parameter, one case per kind.
TEST_F(ConstraintParamRowsDb, RowsAreCustomisedFromTheirParameters) {
  struct Case {
    const char* name;
    std::function<void(IParamDescription&)> set;
    int kind;
    unsigned on, off;
    const char* mask;
  } cases[] = {
      {"text", [](IParamDescription& p) { p.Set_ValueType(0); }, 0, 0, ebsCheck | ebsCalendar | ebsPickList, ""},
      {"date", [](IParamDescription& p) { p.Set_ValueType(4); }, 4, ebsCalendar, ebsCheck, ""},
      {"flag5", [](IParamDescription& p) { p.Set_ValueType(5); }, 1, ebsCheck, ebsCalendar, ""},
      {"flag9", [](IParamDescription& p) { p.Set_ValueType(9); }, 1, ebsCheck, 0, ""},
      {"book",
       [](IParamDescription& p) {
         p.Set_PropertyValue("ЭтоСправочник", Variant(true));
         p.Set_Mask("000");
       },
       0, ebsEllipsis, ebsCheck, "999"},
      {"cls",
       [](IParamDescription& p) {
         p.Set_PropertyValue("ЭтоСправочник", Variant(true));
         p.Set_Mask("00.00");
       },
       0, ebsEllipsis | ebsCheck, 0, "99.99"},
      {"list",
       [](IParamDescription& p) {
         p.Set_PropertyValue("ЭтоСписок", Variant(true));
         p.Set_PickList("\"Один=1\",\"Два=2\"");
       },
       0, ebsPickList, 0, ""},
  };
  for (const Case& c : cases) {
    Ptr<IParamDescription> p = Param(c.name, c.set);
    p->Set_Value(Variant("v"));
    p->Set_ReadOnly(std::string(c.name) == "date");
    auto bag = NewParams({{"МодельПараметра", V(p)}, {"Представление", ViewValue()}});
    Run(POPConstraintParamRowsDbTest + "ПостроитьПараметрДляПредставления", bag.get());
    ASSERT_TRUE(bag->Get_Value("ПредставлениеПараметра").AsItf<IObject>()) << c.name;
    TParamsProperty* row = Row(c.name);
    ASSERT_TRUE(row) << c.name;
    EXPECT_EQ(row->ValueKind, c.kind) << c.name;
    EXPECT_EQ(row->EditStyle & c.on, c.on) << c.name;
    EXPECT_EQ(row->EditStyle & c.off, 0u) << c.name;
    EXPECT_EQ(row->EditMask, c.mask) << c.name;
    EXPECT_EQ(row->Value(), "v") << c.name;
    EXPECT_TRUE(row->Collapsed) << c.name;
    EXPECT_EQ(row->ReadOnly, std::string(c.name) == "date") << c.name;
  }
  EXPECT_EQ(Row("list")->PickItems, (std::vector<std::string>{"Один=1", "Два=2"}));
  // An existing row given as "Объект" is updated, no new row is made.
  Ptr<IParamDescription> p = Param("text");
  p->Set_ValueType(4);
  auto bag = NewParams({{"МодельПараметра", V(p)}, {"Объект", ObjectValue(Row("text"))}});
  const int count = insp_->Properties().Count();
  Run(POPConstraintParamRowsDbTest + "ПостроитьПараметрДляПредставления", bag.get());
  EXPECT_EQ(insp_->Properties().Count(), count);
  EXPECT_FALSE(bag->CheckValue("ПредставлениеПараметра"));
  EXPECT_EQ(Row("text")->ValueKind, 4);
}

// Name styles: a ".Ограничение" row is blue and underlined; a parent is
// bold at level 0 and bold italic deeper; an expandable parameter's row
// shows children before it has any.
TEST_F(ConstraintParamRowsDb, NameStyles) {
  Ptr<IParamDescription> x = Param("X");
  Ptr<IParamDescription> op = Child(x, "X.Ограничение");
  Ptr<IParamDescription> y = Child(x, "Y");
  Child(y, "Z");
  Ptr<IParamDescription> l = Param("L", [](IParamDescription& p) { p.Set_Expandable(true); });
  BuildAll(Collection({x, l}));
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"X", "Y", "Z", "X.Ограничение", "L"}));
  EXPECT_EQ(Row("X")->NameFontStyle, static_cast<unsigned>(fsBold));
  EXPECT_EQ(Row("Y")->NameFontStyle, static_cast<unsigned>(fsBold | fsItalic));
  EXPECT_EQ(Row("Z")->NameFontStyle, 0u);
  EXPECT_EQ(Row("X.Ограничение")->NameFontStyle, static_cast<unsigned>(fsUnderline));
  EXPECT_EQ(Row("X.Ограничение")->NameColor, static_cast<int>(clBlue));
  EXPECT_EQ(Row("X")->NameColor, static_cast<int>(clDefault));
  EXPECT_TRUE(Row("L")->HasChildren());
  EXPECT_EQ(Row("L")->NameFontStyle, static_cast<unsigned>(fsBold));
}

// A new level-1 row placed below a collapsed level-0 row stays hidden.
TEST_F(ConstraintParamRowsDb, NewRowUnderACollapsedParentStaysHidden) {
  BuildAll(Collection({Param("P"), Param("Q")}));
  ASSERT_TRUE(Row("P")->Collapsed);
  Ptr<IParamDescription> c = Param("c");
  auto bag = NewParams({{"МодельПараметра", V(c)}, {"Представление", ViewValue()}, {"Уровень", Variant(1)},
                        {"Позиция", Variant(1)}});
  Run(POPConstraintParamRowsDbTest + "ПостроитьПараметрДляПредставления", bag.get());
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"P", "c", "Q"}));
  EXPECT_TRUE(Row("P")->Collapsed);
  EXPECT_TRUE(HiddenUnderCollapsed(*insp_, Row("c")));
  // The drawn tree agrees: the parent's item is not expanded.
  insp_->Refresh();
  ASSERT_EQ(insp_->topLevelItemCount(), 2);
  EXPECT_EQ(insp_->topLevelItem(0)->childCount(), 1);
  EXPECT_FALSE(insp_->topLevelItem(0)->isExpanded());
}

// Without the bind description the collection is refused with the message
// naming it; the same for a parameter added on demand.
TEST_F(ConstraintParamRowsDb, MissingBindDescriptionIsReported) {
  Db()->ExecuteImmediate("UPDATE LayerData SET StrField00 = 'Нет.Такой.Связи' WHERE ID = 8690010");
  struct Restore {
    ~Restore() {
      dbtest::DbSuite::Db()->ExecuteImmediate(
          "UPDATE LayerData SET StrField00 = 'Платформа.ПараметрыОграничений.Параметр.СвязьПредставленияСМоделью' "
          "WHERE ID = 8690010");
    }
  } restore;
  DropManager();
  Ptr<IProject> p = layertest::NewFullAccessProject(NewManager());
  manager_ = GetLayersManager(p);
  manager_->UseManager();
  const std::string e1 = ErrorOf([&] { BuildAll(Collection({Param("A")})); });
  EXPECT_NE(e1.find(kNoParamViewBindMessage), std::string::npos) << e1;
  EXPECT_NE(e1.find("TCustomizeParamsColletcionController"), std::string::npos) << e1;
  // Without "Кэш" no description is needed.
  EXPECT_EQ(ErrorOf([&] { BuildAll(Collection({Param("B")}), false); }), "");
  const std::string e2 = ErrorOf([&] {
    auto bag = NewParams({{"Параметр", V(Param("C"))},
                          {"Представление", ViewValue()},
                          {"Кэш", Variant(Ptr<IInterface>(Ptr<IObjectCache>(binds_)))}});
    Run(POConstraintParamRowsDbTest + "ДобавитьПараметрВКоллекцию", bag.get());
  });
  EXPECT_NE(e2.find(kNoParamViewBindMessage), std::string::npos) << e2;
}

// On demand: a parameter with two children after five rows lands at 5, 6,
// 7; children c1 then c2 under the owner at row 3 end at 5 and 4; an
// inactive parameter gets nothing.
TEST_F(ConstraintParamRowsDb, RowsAndBindsOnDemand) {
  Ptr<IParamDescription> r3 = Param("r3");
  BuildAll(Collection({Param("r0"), Param("r1"), Param("r2"), r3, Param("r4")}));
  ASSERT_EQ(insp_->Properties().Count(), 5);
  Ptr<IParamDescription> n = Param("N");
  Child(n, "n1");
  Child(n, "n2");
  const Variant cache{Ptr<IInterface>(Ptr<IObjectCache>(binds_))};
  auto bag = NewParams({{"Параметр", V(n)}, {"Представление", ViewValue()}, {"Кэш", cache}});
  Run(POConstraintParamRowsDbTest + "ДобавитьПараметрВКоллекцию", bag.get());
  EXPECT_EQ(Row("N")->Index(), 5);
  EXPECT_EQ(Row("n1")->Index(), 6);
  EXPECT_EQ(Row("n2")->Index(), 7);
  EXPECT_TRUE(binds_->Contains("DetailBindN"));
  ASSERT_TRUE(BindCacheOf(binds_.get(), "N"));
  EXPECT_TRUE(BindCacheOf(binds_.get(), "N")->Contains("DetailBindn1"));
  EXPECT_TRUE(BindCacheOf(binds_.get(), "N")->Contains("DetailBindn2"));

  Ptr<IParamDescription> off = Param("Off", [](IParamDescription& p) { p.Set_ActiveParam(false); });
  Child(off, "off1");
  bag = NewParams({{"Параметр", V(off)}, {"Представление", ViewValue()}, {"Кэш", cache}});
  Run(POConstraintParamRowsDbTest + "ДобавитьПараметрВКоллекцию", bag.get());
  EXPECT_FALSE(Row("Off"));
  EXPECT_FALSE(Row("off1"));
  EXPECT_FALSE(binds_->Contains("DetailBindOff"));

  // Children under r3 (row 3), each just below its owner's row.
  Ptr<IObjectCache> r3binds = BindCacheOf(binds_.get(), "r3");
  ASSERT_TRUE(r3binds);
  Ptr<IInterface> ownerRow = view_->Get_PropValue("Параметры").AsItf<IObject>()->Get_PropValue("r3").AsInterface();
  for (const char* name : {"c1", "c2"}) {
    Ptr<IParamDescription> c = Child(r3, name);
    bag = NewParams({{"Параметр", V(c)}, {"Владелец", V(r3)}, {"Представление", Variant(ownerRow)},
                     {"Кэш", Variant(Ptr<IInterface>(r3binds))}});
    Run(POPConstraintParamRowsDbTest + "ДобавитьПодчиненныйПараметрВПредставление", bag.get());
  }
  EXPECT_EQ(Row("c2")->Index(), 4);
  EXPECT_EQ(Row("c1")->Index(), 5);
  EXPECT_EQ(Row("c1")->Level, 1);
  EXPECT_TRUE(r3binds->Contains("DetailBindc1"));
  EXPECT_TRUE(r3binds->Contains("DetailBindc2"));
}

// Removing: the stored bind is disconnected; a parameter whose bind was
// never stored is refused by name through the collection controller and
// passed over through the child controller.
TEST_F(ConstraintParamRowsDb, RemovingBinds) {
  Ptr<IParamDescription> a = Param("A");
  BuildAll(Collection({a}));
  const Variant cache{Ptr<IInterface>(Ptr<IObjectCache>(binds_))};
  auto bind = binds_->Get("DetailBindA").AsItf<IObjectsBind>();
  ASSERT_TRUE(bind && bind->Connected());
  auto bag = NewParams({{"Параметр", V(a)}, {"Кэш", cache}});
  Run(POConstraintParamRowsDbTest + "УдалитьПараметрИзКоллекции", bag.get());
  EXPECT_FALSE(bind->Connected());
  a->Set_Value(Variant("после"));
  EXPECT_NE(Row("A")->GetValue(), "после");

  Ptr<IParamDescription> never = Param("Никогда");
  bag = NewParams({{"Параметр", V(never)}, {"Кэш", cache}});
  const std::string e = ErrorOf([&] { Run(POConstraintParamRowsDbTest + "УдалитьПараметрИзКоллекции", bag.get()); });
  EXPECT_NE(e.find("\"Никогда\""), std::string::npos) << e;
  bag = NewParams({{"Параметр", V(never)}, {"Владелец", V(a)}, {"Кэш", cache}});
  EXPECT_EQ(ErrorOf([&] { Run(POPConstraintParamRowsDbTest + "РазорватьСвязьДляПодчиненногоПараметра", bag.get()); }), "");
  bag = NewParams({{"Параметр", V(never)}, {"Владелец", V(a)}});
  EXPECT_NE(ErrorOf([&] { Run(POPConstraintParamRowsDbTest + "УдалитьПодчиненныйПараметрИзПредставления", bag.get()); }).find("Представление"),
            std::string::npos);
}

// A layer parameter set from its pick list: the same layer keeps the
// children, another clears them, clearing also collapses the row.
TEST_F(ConstraintParamRowsDb, LayerPickListSetter) {
  Ptr<IParamDescription> l = Param("Слой", [](IParamDescription& p) {
    p.Set_PickList("\"Заявки=1\",\"Строки=2\"");
    p.Set_Value(Variant("1"));
  });
  BuildAll(Collection({l}));
  TParamsProperty* row = Row("Слой");
  auto refill = [&] {
    if (l->Get_ChildParamsList()->Count() == 0) Child(l, "поле");
  };
  struct Step {
    const char* text;
    const char* value;
    bool childrenKept;
    bool collapsed;
  } steps[] = {{"Заявки", "1", true, false}, {"Строки", "2", false, false}, {"", "", false, true}};
  for (const Step& s : steps) {
    refill();
    row->Collapsed = false;
    auto bag = NewParams({{"Параметр", V(l)}, {"Текст", Variant(s.text)}, {"Объект", ObjectValue(row)}});
    Run(POPConstraintParamRowsDbTest + "УстановитьЗначениеДляСлоя", bag.get());
    EXPECT_EQ(l->Get_Value().AsString(), s.value) << s.text;
    EXPECT_TRUE(bag->AsBoolean("Результат")) << s.text;
    EXPECT_EQ(l->Get_ChildParamsList()->Count() == 1, s.childrenKept) << s.text;
    EXPECT_EQ(row->Collapsed, s.collapsed) << s.text;
  }
}

// The pick-list pair, registered as classes: captions shown, codes stored;
// a value or text that is not in the list stands for itself.
TEST_F(ConstraintParamRowsDb, PickListPairTranslatesCaptionsAndCodes) {
  EXPECT_NE(Ctl(POPConstraintParamRowsDbTest + "ПолучитьЗначениеПоВыпадющемуСписку").get(), Ctl(POPConstraintParamRowsDbTest + "ПолучитьЗначениеПоВыпадющемуСписку").get());
  EXPECT_EQ(Ctl(POPConstraintParamRowsDbTest + "ПолучитьЗначение").get(), Ctl(POPConstraintParamRowsDbTest + "ПолучитьЗначение").get());
  Ptr<IParamDescription> p = Param("X", [](IParamDescription& x) { x.Set_PickList("\"Равно==\",\"Больше=>\""); });
  struct Read {
    const char* value;
    const char* caption;
  } reads[] = {{">", "Больше"}, {"=", "Равно"}, {"<>", "<>"}, {"Меньше", "Меньше"}};
  for (const Read& r : reads) {
    p->Set_Value(Variant(r.value));
    auto bag = NewParams({{"Параметр", V(p)}});
    Run(POPConstraintParamRowsDbTest + "ПолучитьЗначениеПоВыпадющемуСписку", bag.get());
    EXPECT_EQ(bag->AsString("Текст"), r.caption) << r.value;
  }
  struct Write {
    const char* text;
    const char* value;
  } writes[] = {{"Больше", ">"}, {"Равно", "="}, {"<", "<"}, {"Больше\"", "Больше\""}};
  for (const Write& w : writes) {
    auto bag = NewParams({{"Параметр", V(p)}, {"Текст", Variant(w.text)}});
    Run(POPConstraintParamRowsDbTest + "УстановитьЗначениеПоВыпадющемуСписку", bag.get());
    EXPECT_EQ(p->Get_Value().AsString(), w.value) << w.text;
    EXPECT_TRUE(bag->AsBoolean("Результат")) << w.text;
  }
  // Not a parameter: "Результат" false, nothing raised.
  auto bag = NewParams({{"Параметр", Variant(7)}, {"Текст", Variant("Больше")}});
  Run(POPConstraintParamRowsDbTest + "УстановитьЗначениеПоВыпадющемуСписку", bag.get());
  EXPECT_FALSE(bag->AsBoolean("Результат"));
}

// Values through a bound row: shown as text; a handler of the parameter
// may change the shown text, or set the value itself ("Результат" true);
// setting a value tells an expanded row (code 2), not a collapsed one.
TEST_F(ConstraintParamRowsDb, RowValuesGoThroughTheParameter) {
  Ptr<IParamDescription> p = Param("P");
  p->Set_Value(Variant(12));
  BuildAll(Collection({p}));
  TParamsProperty* row = Row("P");
  EXPECT_EQ(row->GetValue(), "12");
  row->SetValue("13");
  EXPECT_EQ(p->Get_Value().AsString(), "13");

  auto shown = Make<TAnswerWith>(std::vector<std::pair<std::string, Variant>>{{"Текст", Variant("тринадцать")}});
  Query<IConnectionPoints>(p)->ConnectController("ПолучитьЗначение", shown);
  EXPECT_EQ(row->GetValue(), "тринадцать");
  auto handled = Make<TAnswerWith>(std::vector<std::pair<std::string, Variant>>{{"Результат", Variant(true)}});
  Query<IConnectionPoints>(p)->ConnectController("УстановитьЗначение", handled);
  row->SetValue("99");
  EXPECT_EQ(p->Get_Value().AsString(), "13");
  EXPECT_EQ(handled->Calls, 1);
  Query<IConnectionPoints>(p)->DisconnectController("УстановитьЗначение", handled);
  auto declined = Make<TAnswerWith>(std::vector<std::pair<std::string, Variant>>{{"Результат", Variant(false)}});
  Query<IConnectionPoints>(p)->ConnectController("УстановитьЗначение", declined);
  row->SetValue("14");
  EXPECT_EQ(p->Get_Value().AsString(), "14");

  std::vector<int> codes;
  row->OnCollapse = [&](TProperty*, int code) { codes.push_back(code); };
  for (bool collapsed : {true, false}) {
    row->Collapsed = collapsed;
    auto bag = NewParams({{"Объект", ObjectValue(row)}, {"Текст", Variant("15")}, {"Параметр", V(p)}});
    Run(POPConstraintParamRowsDbTest + "УстановитьЗначение", bag.get());
  }
  EXPECT_EQ(codes, (std::vector<int>{2}));
  // Required entries are checked before anything is fired.
  auto bag = NewParams({{"Текст", Variant("16")}, {"Параметр", V(p)}});
  EXPECT_NE(ErrorOf([&] { Run(POPConstraintParamRowsDbTest + "УстановитьЗначение", bag.get()); }).find("Объект"), std::string::npos);
  EXPECT_EQ(p->Get_Value().AsString(), "15");
}

// Drop-down list, check states both ways and the edit button of a bound
// row.
TEST_F(ConstraintParamRowsDb, ListsCheckStatesAndButtons) {
  Ptr<IParamDescription> p = Param("P", [](IParamDescription& x) {
    x.Set_PickList("\"Один=1\",\"Два=2\"");
    x.Set_PropertyValue("ЭтоСписок", Variant(true));
    x.Set_ValueType(5);
    x.Set_CheckState(1);
  });
  BuildAll(Collection({p}));
  TParamsProperty* row = Row("P");
  EXPECT_EQ(row->DropDown()->Items, (std::vector<std::string>{"Один", "Два"}));
  auto own = Make<TAnswerWith>(std::vector<std::pair<std::string, Variant>>{{"СписокЗначений", Variant("А,Б,\"В Г\"")}});
  Query<IConnectionPoints>(p)->ConnectController("РаскрытьСписок", own);
  EXPECT_EQ(row->DropDown()->Items, (std::vector<std::string>{"А", "Б", "В Г"}));

  // Check state: the parameter's, unless a handler answers.
  EXPECT_EQ(row->GetCheckState(), 1);
  p->Set_CheckState(0);
  EXPECT_EQ(row->GetCheckState(), 0);
  auto state = Make<TAnswerWith>(std::vector<std::pair<std::string, Variant>>{{"Состояние", Variant(2)}});
  Query<IConnectionPoints>(p)->ConnectController("ПолучитьСостояниеЧек", state);
  EXPECT_EQ(row->GetCheckState(), 2);
  // Set from the row: the parameter's state, then its event with the row.
  std::vector<std::string> seen;
  class TSeen : public TBaseObject, public virtual IController {
   public:
    explicit TSeen(std::vector<std::string>& s) : s_(s) {}
    void Perform(IParamValues* b) override {
      s_.push_back(b->AsString("Состояние") + (ObjectOf<TProperty>(b->Get_Value("Объект")) ? "+row" : ""));
    }
    std::vector<std::string>& s_;
  };
  Query<IConnectionPoints>(p)->ConnectController("УстановитьСостояниеЧек", Make<TSeen>(seen));
  row->SetCheckState(1);
  EXPECT_EQ(p->Get_CheckState(), 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"1+row"}));

  // Edit button: without an answer the value stays; "Значение" sets it.
  p->Set_Value(Variant("1"));
  row->ClickButton();
  EXPECT_EQ(p->Get_Value().AsString(), "1");
  auto book = Make<TAnswerWith>(std::vector<std::pair<std::string, Variant>>{{"Значение", Variant("Два")}});
  Query<IConnectionPoints>(p)->ConnectController("ВызватьСправочник", book);
  ConnectPickListControllers(p.get());
  row->ClickButton();
  EXPECT_EQ(p->Get_Value().AsString(), "2");
  EXPECT_EQ(book->Calls, 1);
}

// The layer handbook through the project's modal forms: the chosen layer's
// name comes back and its item joins the pick list once; a cancelled form
// leaves both; a project without modal forms is refused.
TEST_F(ConstraintParamRowsDb, LayerChosenInTheLayerHandbook) {
  Ptr<IParamDescription> l = Param("Слой");
  auto bag = NewParams({{"Параметр", V(l)}});
  EXPECT_NE(ErrorOf([&] { Run(POPConstraintParamRowsDbTest + "ВызватьСправочникДляСлоя", bag.get()); }).find(kNoModalFormXMessage),
            std::string::npos);
  OfferHostQueryManager(*project_);
  OfferModalForms(*project_);
  // The layer handbook comes with the layer-administration library.
  layertest::LoadLayersLibrary();
  Ptr<IModalFormX> forms = project_->GetServiceAs<IModalFormX>(kModalFormService);
  ASSERT_TRUE(forms);
  std::string caption;
  forms->SetBeforeShow([&](IModalForm& f) { caption = f.Caption(); });
  for (int i = 0; i < 2; ++i) {
    DialogPicks::Push(1100);
    ScriptedDialogs()->PushAnswer(mrOk);
    bag = NewParams({{"Параметр", V(l)}});
    Run(POPConstraintParamRowsDbTest + "ВызватьСправочникДляСлоя", bag.get());
    EXPECT_EQ(bag->AsString("Значение"), "Бюджетные заявки");
  }
  EXPECT_EQ(caption, "Справочник слоев");
  EXPECT_EQ(l->Get_PickList(), "\"Бюджетные заявки=1100\"");
  ScriptedDialogs()->PushAnswer(mrCancel);
  bag = NewParams({{"Параметр", V(l)}});
  Run(POPConstraintParamRowsDbTest + "ВызватьСправочникДляСлоя", bag.get());
  EXPECT_EQ(bag->AsString("Значение"), "");
  EXPECT_EQ(l->Get_PickList(), "\"Бюджетные заявки=1100\"");
  forms->SetBeforeShow(nullptr);
}

// Initialisers: the condition-type child of each kind, made once.
TEST_F(ConstraintParamRowsDb, ConditionTypeChildren) {
  struct Case {
    std::string initialiser;
    std::string value;
    int choices;
  } cases[] = {{POPConstraintParamRowsDbTest + "ИнициализироватьПараметрСтрока", "containing", 3},
               {POPConstraintParamRowsDbTest + "ИнициализироватьПараметрДробное", "=", 6},
               {POPConstraintParamRowsDbTest + "ИнициализироватьПараметрДатаИнтервал", "=", 6}};
  for (const Case& c : cases) {
    Ptr<IParamDescription> x = Param("X", [](IParamDescription& p) { p.Set_Level(1); });
    for (int i = 0; i < 2; ++i) {
      auto bag = NewParams({{"Параметр", V(x)}});
      Run(c.initialiser, bag.get());
      EXPECT_EQ(bag->GetCount(), 1) << c.initialiser;
    }
    ASSERT_EQ(x->Get_ChildParamsList()->Count(), 1) << c.initialiser;
    Ptr<IParamDescription> op = x->Get_ChildParamsList()->Get(0).AsItf<IParamDescription>();
    EXPECT_EQ(op->Get_Name(), "X.Ограничение");
    EXPECT_EQ(op->Get_DisplayName(), "Тип ограничения");
    EXPECT_EQ(op->Get_Value().AsString(), c.value) << c.initialiser;
    EXPECT_EQ(op->Get_Level(), 2);
    EXPECT_TRUE(op->Get_ReadOnly());
    EXPECT_TRUE(op->Get_IsPickList());
    EXPECT_EQ(static_cast<int>(CommaTextToStrings(op->Get_PickList()).size()), c.choices) << c.initialiser;
    // Captions are shown and codes stored through the connected pair.
    auto bag = NewParams({{"Объект", Variant::Null()}, {"Параметр", V(op)}});
    Run(POPConstraintParamRowsDbTest + "ПолучитьЗначение", bag.get());
    EXPECT_FALSE(bag->AsString("Текст").empty());
    EXPECT_NE(bag->AsString("Текст"), c.value) << c.initialiser;
  }
}

// A date parameter: choosing "Интервал" adds one ".dateTo" ("и не
// позднее"), "between" again keeps it, "Ранее" takes it away.
TEST_F(ConstraintParamRowsDb, DateIntervalAddsAndRemovesTheSecondDate) {
  Ptr<IParamDescription> d = Param("Д");
  Run(POPConstraintParamRowsDbTest + "ИнициализироватьПараметрДатаИнтервал", NewParams({{"Параметр", V(d)}}).get());
  Ptr<IParamDescription> op = d->Get_ChildParams()->Get("Д.Ограничение").AsItf<IParamDescription>();
  ASSERT_TRUE(op);
  struct Step {
    const char* text;
    const char* value;
    bool second;
  } steps[] = {{"Интервал", "between", true}, {"between", "between", true}, {"Ранее", "<", false},
               {"Интервал", "between", true}};
  for (const Step& s : steps) {
    auto bag = NewParams({{"Объект", Variant::Null()}, {"Текст", Variant(s.text)}, {"Параметр", V(op)}});
    Run(POPConstraintParamRowsDbTest + "УстановитьЗначение", bag.get());
    EXPECT_EQ(op->Get_Value().AsString(), s.value) << s.text;
    EXPECT_EQ(d->Get_ChildParams()->ContainsKey("Д.dateTo"), s.second) << s.text;
    EXPECT_EQ(d->Get_ChildParamsList()->Count(), s.second ? 2 : 1) << s.text;
  }
  Ptr<IParamDescription> to = d->Get_ChildParams()->Get("Д.dateTo").AsItf<IParamDescription>();
  EXPECT_EQ(to->Get_DisplayName(), "и не позднее");
  EXPECT_EQ(to->Get_ValueType(), 4);
  EXPECT_EQ(to->Get_Level(), op->Get_Level());
}

// Acceptance date (with and without its own pick list), enumeration items
// and the layer's expandable flag.
TEST_F(ConstraintParamRowsDb, AcceptanceDateEnumerationAndLayerInitialisers) {
  for (const std::string& own : {std::string(), std::string("\"Любая=0\",\"Принятия=4\",\"Утверждения=5\"")}) {
    Ptr<IParamDescription> a = Param("A", [&](IParamDescription& p) { p.Set_PickList(own); });
    for (int i = 0; i < 2; ++i) Run(POConstraintParamRowsDbTest + "ИнициализироватьПараметрДатаПринятия", NewParams({{"Параметр", V(a)}}).get());
    Ptr<IList> list = a->Get_ChildParamsList();
    ASSERT_EQ(list->Count(), 3);
    const char* names[] = {"КонечнаяДата", "НачальнаяДата", "Даты"};
    const char* captions[] = {"По", "С", "Тип даты"};
    for (int i = 0; i < 3; ++i) {
      Ptr<IParamDescription> c = list->Get(i).AsItf<IParamDescription>();
      EXPECT_EQ(c->Get_Name(), names[i]);
      EXPECT_EQ(c->Get_DisplayName(), captions[i]);
      EXPECT_EQ(c->Get_Level(), 1);
      EXPECT_EQ(c->Get_ValueType(), i < 2 ? 4 : 1);
    }
    Ptr<IParamDescription> types = list->Get(2).AsItf<IParamDescription>();
    EXPECT_EQ(types->Get_PickList(), own.empty() ? "\"Не ограничивать=0\",\"Дата принятия=4\"" : own);
    EXPECT_EQ(list->Get(0).AsItf<IParamDescription>()->Get_Mask(), "99/99/9999");
    auto bag = NewParams({{"Параметр", V(types)}});
    Run(POPConstraintParamRowsDbTest + "ПолучитьЗначениеПоВыпадющемуСписку", bag.get());
    EXPECT_EQ(bag->AsString("Текст"), own.empty() ? "Не ограничивать" : "Любая");
  }

  Ptr<IParamDescription> e = Param("E", [](IParamDescription& p) { p.Set_PickList("\"Новая=1\",\"Принята=2\",\"Отклонена=3\""); });
  Run(POPConstraintParamRowsDbTest + "ИнициализироватьПараметрПеречисление", NewParams({{"Параметр", V(e)}}).get());
  Ptr<IList> items = e->Get_ChildParamsList();
  ASSERT_EQ(items->Count(), 3);
  const char* names[] = {"E.Новая", "E.Принята", "E.Отклонена"};
  for (int i = 0; i < 3; ++i) {
    Ptr<IParamDescription> c = items->Get(i).AsItf<IParamDescription>();
    EXPECT_EQ(c->Get_Name(), names[i]);
    EXPECT_EQ(c->Get_ValueType(), 5);
    EXPECT_EQ(c->Get_Value().AsInt(), i + 1);
    EXPECT_TRUE(c->Get_ReadOnly());
  }
  // An item whose value is no integer raises; the items before it remain.
  Ptr<IParamDescription> bad = Param("B", [](IParamDescription& p) { p.Set_PickList("\"Да=1\",\"Нет=нет\""); });
  EXPECT_NE(ErrorOf([&] { Run(POPConstraintParamRowsDbTest + "ИнициализироватьПараметрПеречисление", NewParams({{"Параметр", V(bad)}}).get()); }), "");
  EXPECT_EQ(bad->Get_ChildParamsList()->Count(), 2);

  Ptr<IParamDescription> l = Param("L");
  Run(POConstraintParamRowsDbTest + "ИнициализироватьПараметрСлой", NewParams({{"Параметр", V(l)}}).get());
  EXPECT_TRUE(l->Get_Expandable());
}

// The panel-parameter adapter relays the panel parameter's edit button and
// its result question.
TEST_F(ConstraintParamRowsDb, PanelParameterAdapter) {
  Ptr<IParamsConstraint> panel = CreateParamsConstraint("Демо.ПараметрыЗаявок");
  ASSERT_TRUE(panel);
  Ptr<IParamBase> param = panel->Get_Params()->Get(0).AsItf<IParamBase>();
  ASSERT_TRUE(param);
  param->Set_Value(Variant("было"));
  auto adapter = Make<TParamBaseAdapter>(param);
  // No handler: the value stays.
  param->StdEditButtonClick(NewParams().get());
  EXPECT_EQ(param->Get_Value().AsString(), "было");
  auto answer = Make<TAnswerWith>(std::vector<std::pair<std::string, Variant>>{{"Значение", Variant("стало")}});
  adapter->ConnectController("ВызватьСправочник", answer);
  param->StdEditButtonClick(NewParams().get());
  EXPECT_EQ(param->Get_Value().AsString(), "стало");
  adapter->DisconnectController("ВызватьСправочник", answer);
  adapter->ConnectController("ВызватьСправочник",
                             Make<TAnswerWith>(std::vector<std::pair<std::string, Variant>>{{"Значение", Variant::Null()}}));
  param->StdEditButtonClick(NewParams().get());
  EXPECT_TRUE(param->Get_Value().IsNull());
  // The result: copied when answered, absent otherwise.
  auto bag = NewParams({{"ИмяСобытия", Variant("ПолучитьРезультат")}});
  adapter->Perform(bag.get());
  EXPECT_FALSE(bag->CheckValue("Результат"));
  adapter->ConnectController("ПолучитьРезультат",
                             Make<TAnswerWith>(std::vector<std::pair<std::string, Variant>>{{"Результат", Variant(5)}}));
  adapter->Perform(bag.get());
  EXPECT_EQ(bag->AsInteger("Результат"), 5);
  // Another event name does nothing; the name is required.
  bag = NewParams({{"ИмяСобытия", Variant("Другое")}});
  adapter->Perform(bag.get());
  EXPECT_EQ(bag->GetCount(), 1);
  EXPECT_NE(ErrorOf([&] { adapter->Perform(NewParams().get()); }).find("ИмяСобытия"), std::string::npos);
  bool listed = false;
  Ptr<IList> points = adapter->EnumConnectionPoints();
  for (int i = 0; i < points->Count(); ++i)
    listed = listed || points->Get(i).AsItf<IParamValues>()->AsString("Name") == "ВызватьСправочник";
  EXPECT_TRUE(listed);
  // Gone, it no longer answers the panel parameter.
  adapter->Finalize();
  param->Set_Value(Variant("после"));
  param->StdEditButtonClick(NewParams().get());
  EXPECT_EQ(param->Get_Value().AsString(), "после");
  // Let go without finalizing: the panel parameter no longer reaches it.
  {
    auto dropped = Make<TParamBaseAdapter>(param);
    dropped->ConnectController("ВызватьСправочник", answer);
  }
  param->StdEditButtonClick(NewParams().get());
  EXPECT_EQ(param->Get_Value().AsString(), "после");
  Query<IObject>(panel)->Finalize();
}

// On the shown panel: choosing "Интервал" in a date's condition row adds
// the second date's row just below the date's, with its bind in the date
// bind's cache; choosing "Ранее" disconnects that bind.
TEST_F(ConstraintParamRowsDb, IntervalChoiceAddsTheSecondDateRow) {
  Ptr<IParamDescription> d = Param("Д", [](IParamDescription& p) { p.Set_ValueType(4); });
  Run(POPConstraintParamRowsDbTest + "ИнициализироватьПараметрДатаИнтервал", NewParams({{"Параметр", V(d)}}).get());
  BuildAll(Collection({d, Param("После")}));
  ASSERT_EQ(Tabs(), (std::vector<std::string>{"Д", "Д.Ограничение", "После"}));
  EXPECT_EQ(Row("Д.Ограничение")->GetValue(), "Равна");
  Row("Д.Ограничение")->SetValue("Интервал");
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"Д", "Д.dateTo", "Д.Ограничение", "После"}));
  EXPECT_EQ(Row("Д.dateTo")->Name, "и не позднее");
  EXPECT_EQ(Row("Д.dateTo")->Level, 1);
  EXPECT_EQ(Row("Д.dateTo")->ValueKind, 4);
  Ptr<IObjectCache> dateBinds = BindCacheOf(binds_.get(), "Д");
  ASSERT_TRUE(dateBinds);
  auto bind = dateBinds->Get("DetailBindД.dateTo").AsItf<IObjectsBind>();
  ASSERT_TRUE(bind);
  EXPECT_TRUE(bind->Connected());
  Row("Д.dateTo")->SetValue("31.12.2024");
  EXPECT_EQ(d->Get_ChildParams()->Get("Д.dateTo").AsItf<IParamDescription>()->Get_Value().AsString(), "31.12.2024");
  Row("Д.Ограничение")->SetValue("Ранее");
  EXPECT_EQ(Query<IParamDescription>(Ptr<IInterface>(d))->Get_ChildParams()->ContainsKey("Д.dateTo"), false);
  EXPECT_FALSE(bind->Connected());
}

}  // namespace
}  // namespace vt
