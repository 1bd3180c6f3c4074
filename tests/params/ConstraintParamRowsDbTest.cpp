// Constraint-parameter rows on the extended parameter inspector, over the
// demo database: rows of a whole collection and on demand, their look, the
// binds of the demo's bind description (stored by parameter name, the
// children's in their parent's bind), removal, and the row controllers that
// the bind connects (values, pick lists, check states, buttons). Every
// controller is reached by its registered name.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/params/ConstraintParamRows.h"
#include "lib/params/ConstraintParams.h"
#include "lib/screens/InspectorViews.h"
#include "platform/controls/Controls.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/db/DbFixture.h"
#include "platform/host/HostEnvironment.h"
#include "platform/itf/Controller.h"
#include "platform/itf/EventedObject.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/text/Text.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
const std::string PO = "Платформа.ПараметрыОграничений.";
const std::string POP = "Платформа.ПараметрыОграничений.Параметр.";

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
    Ptr<IProject> p = layertest::NewFullAccessProject(NewManager());
    manager_ = GetLayersManager(p);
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
    DropManager();
    LayersManagerHooks() = saved_;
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
    Run(PO + "ПостроитьПараметрыДляПредставления", bag.get());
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
    Run(POP + "ПостроитьПараметрДляПредставления", bag.get());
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
  Run(POP + "ПостроитьПараметрДляПредставления", bag.get());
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
  Run(POP + "ПостроитьПараметрДляПредставления", bag.get());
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
    Run(PO + "ДобавитьПараметрВКоллекцию", bag.get());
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
  Run(PO + "ДобавитьПараметрВКоллекцию", bag.get());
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
  Run(PO + "ДобавитьПараметрВКоллекцию", bag.get());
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
    Run(POP + "ДобавитьПодчиненныйПараметрВПредставление", bag.get());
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
  Run(PO + "УдалитьПараметрИзКоллекции", bag.get());
  EXPECT_FALSE(bind->Connected());
  a->Set_Value(Variant("после"));
  EXPECT_NE(Row("A")->GetValue(), "после");

  Ptr<IParamDescription> never = Param("Никогда");
  bag = NewParams({{"Параметр", V(never)}, {"Кэш", cache}});
  const std::string e = ErrorOf([&] { Run(PO + "УдалитьПараметрИзКоллекции", bag.get()); });
  EXPECT_NE(e.find("\"Никогда\""), std::string::npos) << e;
  bag = NewParams({{"Параметр", V(never)}, {"Владелец", V(a)}, {"Кэш", cache}});
  EXPECT_EQ(ErrorOf([&] { Run(POP + "РазорватьСвязьДляПодчиненногоПараметра", bag.get()); }), "");
  bag = NewParams({{"Параметр", V(never)}, {"Владелец", V(a)}});
  EXPECT_NE(ErrorOf([&] { Run(POP + "УдалитьПодчиненныйПараметрИзПредставления", bag.get()); }).find("Представление"),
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
    Run(POP + "УстановитьЗначениеДляСлоя", bag.get());
    EXPECT_EQ(l->Get_Value().AsString(), s.value) << s.text;
    EXPECT_TRUE(bag->AsBoolean("Результат")) << s.text;
    EXPECT_EQ(l->Get_ChildParamsList()->Count() == 1, s.childrenKept) << s.text;
    EXPECT_EQ(row->Collapsed, s.collapsed) << s.text;
  }
}

}  // namespace
}  // namespace vt
