// Layout managers, the layout constructor's sizes, areas and value strings,
// without a database.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "lib/screens/LayerLayouts.h"
#include "lib/screens/ViewStd.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"

namespace vt {
namespace {

// Checks how toolbar, cool bar, border and area layouts place controls, how the layout constructor
// applies sizes and nested descriptions, and how value strings are parsed. The tests build live
// controls, wrap them in layout adapters or containers, run the layout and read the geometry back
// from the controls. Controls with adapters that do not own them are freed by hand at the end,
// usually through their parent. The platform variable is set while statics are initialised, before
// a test can create a control, and the zero argument leaves a value already in the environment
// alone.
const bool kOffscreenLayoutManagersTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// The adapter does not own the button, so freeing the parent bar is what ends it. Only the width
// is described; the height is left to the layout under test.
Ptr<TLayoutControl> Button(TWinControl* parent, const std::string& name, double alignX) {
  auto* b = NewControl<TToolButton>(parent, name);
  auto lc = Make<TLayoutControl>(b, false);
  lc->Set_AlignmentX(alignX);
  lc->Get_PreferredSize()->Set_Width(30);
  return lc;
}

// Ends each name with ";", the last one included, so expected strings need the trailing separator
// too.
std::string Names(const std::vector<Ptr<ILayoutControl>>& items) {
  std::string s;
  for (auto& c : items) s += c->Get_Control()->Name() + ";";
  return s;
}

// The words "divider_before" and "DIVIDER_AFTER" both work, so their case does not matter here.
// Items sort by alignment 0, 1, 2; a2 and c2 tie at 2 and stay in the order they were added, and
// each divider stays beside its own button.
TEST(ToolBarLayout, OrdersByAlignmentKeepingArrivalAndAddsDividers) {
  auto* bar = new TToolBar();
  auto layout = Make<TToolBarLayout>();
  layout->AddLayoutControl(Button(bar, "a2", 2), "");
  layout->AddLayoutControl(Button(bar, "b1", 1), "divider_before");
  layout->AddLayoutControl(Button(bar, "c2", 2), "DIVIDER_AFTER");
  layout->AddLayoutControl(Button(bar, "d0", 0), "");
  EXPECT_EQ(Names(layout->Items()), "d0;b1_divider;b1;a2;c2;c2_divider;");
  // Index 1 is b1_divider. It carries b1's alignment of 1, which keeps it in b1's group when the
  // items are ordered.
  auto divider = layout->Items()[1];
  EXPECT_EQ(divider->Get_PreferredSize()->Get_Width(), 8);
  EXPECT_EQ(divider->Get_AlignmentX(), 1.0);
  FreeControl(bar);
}

TEST(ToolBarLayout, ButtonHeightFollowsTheBarDockedTopAndStaysDockedLeft) {
  // Docked top: the client height less 4, less 2 for each of the top and
  // bottom edges the bar shows.
  struct Case {
    TAlign align;
    unsigned edges;
    // Pixels taken off the client height: ebTop gives 4 + 2 = 6, top and bottom together give 4 +
    // 2 + 2 = 8, and side edges add nothing to the 4. The -1 of the left-docked row is a filler,
    // since that branch does not read it.
    int less;
  } cases[] = {{alTop, 0, 4}, {alTop, ebTop, 6}, {alTop, ebTop | ebBottom, 8}, {alTop, ebLeft | ebRight, 4},
               {alLeft, ebTop | ebBottom, -1}};
  for (const auto& c : cases) {
    auto* form = new TForm();
    form->SetBounds(0, 0, 300, 200);
    auto* bar = NewControl<TToolBar>(form, "Bar");
    bar->SetAlign(c.align);
    bar->SetHeight(30);
    bar->SetWidth(30);
    bar->SetEdgeBorders(c.edges);
    // The 22 set here is the height that the left-docked case must still find after the layout has
    // run.
    bar->SetButtonSize(23, 22);
    auto container = Make<TLayoutContainer>(bar, false);
    container->Set_LayoutManager(Make<TToolBarLayout>());
    container->AddControl(Button(bar, "b", 0), "");
    // Repeated passes must settle on one result. A layout that took its deduction from its own
    // previous outcome would shrink the bar or its buttons a little more on each pass.
    for (int pass = 0; pass < 3; ++pass) container->DoLayout();
    if (c.align == alTop) {
      EXPECT_EQ(bar->Height(), 30) << "the bar keeps its height";
      EXPECT_EQ(bar->ButtonHeight(), bar->ClientHeight() - c.less) << c.edges;
    } else {
      EXPECT_EQ(bar->ButtonHeight(), 22) << "a bar docked left keeps its button height";
      EXPECT_EQ(bar->Width(), 30) << "and its width";
    }
    FreeControl(form);
  }
}

// A bar inside a bordered screen is laid out while the screen is still
// small (its own layout runs first); docked by the screen's layout it lays
// itself out again, so its buttons follow the height it is given.
TEST(ToolBarLayout, ANestedBarSizesItsButtonsToTheHeightTheBorderGivesIt) {
  auto* form = new TForm();
  // Only 16 high, less than the 30 the bar prefers, so the first layout of the nested bar works
  // with too little room.
  form->SetBounds(0, 0, 100, 16);
  auto outer = Make<TLayoutContainer>(form, false);
  outer->Set_LayoutManager(Make<TBorderLayout>());
  auto* bar = NewControl<TToolBar>(form, "Bar");
  // Without edges only the fixed 4 comes off the client height, which is the figure the last check
  // uses.
  bar->SetEdgeBorders(0);
  auto nested = Make<TLayoutContainer>(bar, false);
  // The NORTH slot takes this preferred height for the bar, so 30 is what the outer layout must
  // give it once the form is large enough.
  nested->Get_PreferredSize()->Set_Height(30);
  nested->Set_LayoutManager(Make<TToolBarLayout>());
  nested->AddControl(Button(bar, "b", 0), "");
  outer->AddControl(nested, "NORTH");
  auto center = Make<TLayoutControl>(NewControl<TPanel>(form, "c"), false);
  outer->AddControl(center, "CENTER");
  // Running the inner layout first, on the small form, leaves button sizes that are out of date.
  // The test then requires the outer layout alone to correct them; nested is not laid out by hand
  // again.
  nested->DoLayout();
  form->SetBounds(0, 0, 400, 300);
  outer->DoLayout();
  EXPECT_EQ(bar->Height(), 30);
  EXPECT_EQ(bar->ButtonHeight(), bar->ClientHeight() - 4);
  FreeControl(form);
}

// Docked top, the layout gives the bar's controls their preferred widths
// and their own heights (the preferred one when described), and the bar
// keeps them within its room; a control cut to a low bar grows back when the
// bar grows.
TEST(ToolBarLayout, ControlsKeepTheirOwnHeightWithinTheBar) {
  auto* form = new TForm();
  form->SetBounds(0, 0, 400, 300);
  auto* bar = NewControl<TToolBar>(form, "Bar");
  // The top edge costs 2 pixels. In a bar 40 high that leaves 38 for a control, starting at 2 and
  // ending at 40.
  bar->SetEdgeBorders(ebTop);
  auto container = Make<TLayoutContainer>(bar, false);
  container->Get_PreferredSize()->Set_Height(40);
  bar->SetHeight(40);
  container->Set_LayoutManager(Make<TToolBarLayout>());
  container->AddControl(Button(bar, "b", 0), "");
  struct Case {
    const char* name;
    // A preferredHeight of -1 means none is described, so the control's own height counts.
    // "described" takes 30 over its own 21, and "tall" is cut from 97 to the 38 that fit.
    int own, preferredHeight, height;
  } cases[] = {{"low", 21, -1, 21}, {"described", 21, 30, 30}, {"tall", 97, -1, 38}};
  std::vector<TControl*> controls;
  for (const Case& c : cases) {
    auto* e = NewControl<TEdit>(nullptr, c.name);
    e->SetHeight(c.own);
    auto lc = Make<TLayoutControl>(e, false);
    // Alignment 1 puts the edits after the button, which has alignment 0.
    lc->Set_AlignmentX(1);
    lc->Get_PreferredSize()->Set_Width(60);
    if (c.preferredHeight > 0) lc->Get_PreferredSize()->Set_Height(c.preferredHeight);
    container->AddControl(lc, "");
    // Kept in the order of the cases, because the checks below pair the two arrays by index.
    controls.push_back(e);
  }
  for (int pass = 0; pass < 3; ++pass) container->DoLayout();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    EXPECT_EQ(controls[i]->Height(), cases[i].height) << cases[i].name;
    EXPECT_EQ(controls[i]->Width(), 60) << cases[i].name;
    EXPECT_GE(controls[i]->Top(), 2) << cases[i].name;
    EXPECT_LE(controls[i]->Top() + controls[i]->Height(), bar->Height()) << cases[i].name << ": clipped";
  }
  // At 120 high there is room for the full 97. The layout must therefore remember the control's
  // own height and not take the cut 38 for it.
  bar->SetHeight(120);
  container->DoLayout();
  EXPECT_EQ(controls[2]->Height(), 97) << "the tall one grows back to its own height";
  EXPECT_EQ(controls[0]->Height(), 21);
  FreeControl(form);
}

// The type of the container's control is checked when the layout runs: a plain panel is refused
// with a cast error instead of being laid out as a bar.
TEST(ToolBarLayout, RefusesAContainerThatIsNoToolBar) {
  auto* panel = new TPanel();
  auto container = Make<TLayoutContainer>(panel, false);
  EXPECT_THROW(Make<TToolBarLayout>()->LayoutContainer(container.get()), EVariantTypeCast);
  FreeControl(panel);
}

// Unlike the divider words of the toolbar layout, this word is matched with its case.
// "BREAK_LAYOUT" sets the vertical alignment to 1.0, while the lower-case spelling leaves the
// default 0.5 and is no error.
TEST(CoolBarLayout, OnlyTheExactBreakWordStartsARow) {
  auto* bar = new TCoolBar();
  auto layout = Make<TCoolBarLayout>();
  auto a = Make<TLayoutControl>(NewControl<TPanel>(bar, "a"), false);
  auto b = Make<TLayoutControl>(NewControl<TPanel>(bar, "b"), false);
  layout->AddLayoutControl(a, "BREAK_LAYOUT");
  layout->AddLayoutControl(b, "break_layout");
  EXPECT_EQ(a->Get_AlignmentY(), 1.0);
  EXPECT_EQ(b->Get_AlignmentY(), 0.5);
  auto container = Make<TLayoutContainer>(bar, false);
  layout->LayoutContainer(container.get());
  // Must be an ASSERT, since the lines after it index both bands.
  ASSERT_EQ(bar->Bands().size(), 2u);
  EXPECT_TRUE(bar->Bands()[0].Break);
  EXPECT_FALSE(bar->Bands()[1].Break);
  FreeControl(bar);
}

// The bar is realigned after its control is gone, so a band still pointing at the freed panel
// would be used here. The band itself has to disappear, not just lose its control.
TEST(CoolBarLayout, AFreedControlLeavesItsBand) {
  auto* bar = new TCoolBar();
  auto* p = NewControl<TPanel>(nullptr, "p");
  bar->AddBand(p);
  FreeControl(p);
  bar->Realign();
  EXPECT_TRUE(bar->Bands().empty());
  FreeControl(bar);
}

TEST(BorderLayout, DocksSlotsAndRefusesUnknownConstraints) {
  auto* form = new TForm();
  form->SetBounds(0, 0, 400, 300);
  auto container = Make<TLayoutContainer>(form, false);
  auto layout = Make<TBorderLayout>();
  container->Set_LayoutManager(layout);
  auto north1 = Make<TLayoutControl>(NewControl<TPanel>(form, "n1"), false);
  auto north2 = Make<TLayoutControl>(NewControl<TPanel>(form, "n2"), false);
  auto first = Make<TLayoutControl>(NewControl<TPanel>(form, "first"), false);
  auto center = Make<TLayoutControl>(NewControl<TPanel>(form, "c"), false);
  // This height and the centre's 100 are the only ones described, so the preferred size checked
  // later can be summed by hand.
  north2->Get_PreferredSize()->Set_Height(40);
  center->Get_PreferredSize()->Set_Height(100);
  container->AddControl(north1, "NORTH");
  // A slot holds one control: n2 takes NORTH over from n1, which is then no longer docked.
  container->AddControl(north2, "NORTH");
  // An empty constraint means the centre, as the alClient check below shows.
  container->AddControl(center, "");
  container->DoLayout();
  EXPECT_EQ(north2->Get_Control()->Align(), alTop);
  EXPECT_EQ(north2->Get_Height(), 40);
  EXPECT_EQ(north1->Get_Control()->Align(), alNone) << "a replaced control is left as it was";
  EXPECT_EQ(center->Get_Control()->Align(), alClient);
  container->AddControl(first, "BEFORE_FIRST_LINE");
  // Undocked by hand to see what the next layout does with it. With a first-line control present,
  // that layout docks the new control to the top and leaves n2 undocked.
  north2->Get_Control()->SetAlign(alNone);
  container->DoLayout();
  EXPECT_EQ(first->Get_Control()->Align(), alTop);
  EXPECT_EQ(north2->Get_Control()->Align(), alNone);
  try {
    layout->AddLayoutControl(center, "MIDDLE");
    // FAIL returns from the test, so the size checks below run only when the unknown constraint
    // was refused.
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Не могу добавить элеамент раскладки, неизвестное ограничение \"MIDDLE\"");
  }
  // The first-line slot does not count; the dimension follows the slots.
  Ptr<TDimension> preferred = layout->PrefferedLayoutSize(container.get());
  // 40 for n2 plus 100 for the centre.
  EXPECT_EQ(preferred->Get_Height(), 140);
  layout->RemoveLayoutControl(north2);
  // Read from the dimension obtained before the removal, without asking the layout again: the
  // object already handed out has to change from 140 to 100.
  EXPECT_EQ(preferred->Get_Height(), 100);
  FreeControl(form);
}

// Exposes the size step of the constructor.
class SizesConstructor : public TLayoutConstructor {
 public:
  // The size step is called directly on a control and an item, so it needs neither a layout
  // factory nor a controls manager.
  SizesConstructor() : TLayoutConstructor(nullptr, nullptr) {}
  using TLayoutConstructor::SetSizesForControl;
};

TEST(LayoutConstructor, ASizeNoControlCanHaveIsRefused) {
  struct Case {
    // A value of -1 stands for a size that is not given and passes the range check. 16777215 is
    // the largest size accepted and 16777216 the first one refused.
    int minWidth, maxHeight, preferredWidth;
    // Null marks the case that must be accepted.
    const char* message;
  } cases[] = {
      {2147483647, -1, -1, "Размер 2147483647 элемента раскладки \"Поле\" вне пределов 0..16777215"},
      {-1, 16777216, -1, "Размер 16777216 элемента раскладки \"Поле\" вне пределов 0..16777215"},
      {-1, -1, 16777215, nullptr},
  };
  for (const auto& c : cases) {
    auto lc = Make<TLayoutControl>(new TPanel(), true);
    auto item = Make<TLayoutDescriptionItem>();
    item->Set_Name("Поле");
    item->Set_MinWidth(c.minWidth);
    item->Set_MaxHeight(c.maxHeight);
    item->Set_PreferredWidth(c.preferredWidth);
    if (!c.message) {
      Make<SizesConstructor>()->SetSizesForControl(lc.get(), item.get());
      EXPECT_EQ(lc->Get_PreferredSize()->Get_Width(), c.preferredWidth);
      continue;
    }
    try {
      Make<SizesConstructor>()->SetSizesForControl(lc.get(), item.get());
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << c.message;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(LayoutConstructor, AppliesOnlyGivenSizesAndAlignments) {
  struct Case {
    int minWidth;
    double alignX;
    int expectMinWidth;
    double expectAlignX;
  } cases[] = {{-1, -1.0, 7, 0.5}, {0, -0.5, 0, -0.5}, {12, 0.25, 12, 0.25}};
  for (const auto& c : cases) {
    auto* panel = new TPanel();
    auto lc = Make<TLayoutControl>(panel, true);
    // A preset that differs from every size given in the cases shows whether the constructor wrote
    // the field or left it.
    lc->Get_MinimumSize()->Set_Width(7);
    auto item = Make<TLayoutDescriptionItem>();
    item->Set_MinWidth(c.minWidth);
    item->Set_AlignmentX(c.alignX);
    Make<SizesConstructor>()->SetSizesForControl(lc.get(), item.get());
    EXPECT_EQ(lc->Get_MinimumSize()->Get_Width(), c.expectMinWidth);
    EXPECT_EQ(lc->Get_AlignmentX(), c.expectAlignX);
  }
}

TEST(LayoutConstructor, UnknownManagerFailsBeforeTheContainerChanges) {
  // No manager is registered in this factory, so the name in the description cannot be found.
  auto factory = Make<TLayoutFactory>();
  auto* panel = new TPanel();
  auto container = Make<TLayoutContainer>(panel, false);
  auto kept = Make<TBorderLayout>();
  container->Set_LayoutManager(kept);
  auto d = Make<TLayoutDescription>();
  d->Set_LayoutManager("Нет.Такого");
  auto c = Make<TLayoutConstructor>(factory, Make<TLayoutControlsManager>());
  try {
    c->FillLayout(container.get(), d, true);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TLayoutConstructor.CreateLayoutManager: неизвестный раскладчик \"Нет.Такого\"");
  }
  // The cast makes both sides pointers to the same interface, so the comparison is about object
  // identity. The container must still hold the manager it had before the failed fill.
  EXPECT_EQ(container->Get_LayoutManager().get(), static_cast<ILayoutManager*>(kept.get()));
  FreeControl(panel);
}

// New panels, each one a container for its item.
class PanelSource : public TBaseObject, public virtual IControlSource {
 public:
  TControl* GetControl(const std::string& name, const std::string&) override { return NewControl<TPanel>(nullptr, name); }
  // Offers no ready adapter; the controls come from GetControl alone.
  Ptr<ILayoutControl> GetControlLayoutAdapter(const std::string&, const std::string&) override { return nullptr; }
  void SetStorage(const Ptr<IControlStorage>&) override {}
};

Ptr<TLayoutStyle> NamedLayout(const std::string& name) {
  auto d = Make<TLayoutStyle>();
  // The style name is what the cycle message prints for each layout on the way.
  d->Set_StyleName(name);
  d->Set_LayoutManager(kBorderLayoutName);
  return d;
}

// A container item of the layout whose panel is laid out by nested.
Ptr<TLayoutDescriptionItem> Nest(const Ptr<TLayoutStyle>& layout, const Ptr<ILayoutDescription>& nested) {
  auto item = layout->AddItem("Панель", "CENTER");
  // Must equal the name under which the test registers PanelSource, or the item's panel could not
  // be made.
  item->Set_ControlSource("Панели");
  item->Set_LayoutDescription(nested);
  return item;
}

TEST(LayoutConstructor, ALayoutThatNestsItselfEndsInAnErrorNamingTheCycle) {
  auto factory = Make<TLayoutFactory>();
  factory->RegisterLayoutManager(kBorderLayoutName, Make<TBorderLayout>());
  auto controls = Make<TLayoutControlsManager>();
  controls->RegisterControlSource("Панели", Make<PanelSource>());
  auto outer = NamedLayout("Внешняя"), inner = NamedLayout("Внутренняя"), self = NamedLayout("Сама");
  Nest(outer, inner);
  // The item is kept so that the loop outer, inner, outer can be cut later without rebuilding the
  // layouts.
  auto back = Nest(inner, outer);
  auto selfItem = Nest(self, self);
  struct Case {
    Ptr<ILayoutDescription> layout;
    const char* message;
  } cases[] = {
      {outer, "Циклическое вложение раскладки \"Внешняя\" → \"Внутренняя\" → \"Внешняя\""},
      {inner, "Циклическое вложение раскладки \"Внутренняя\" → \"Внешняя\" → \"Внутренняя\""},
      {self, "Циклическое вложение раскладки \"Сама\" → \"Сама\""},
  };
  // The plain constructor, the one with areas (it looks for areas first)
  // and the search for areas alone.
  auto plain = Make<TLayoutConstructor>(factory, controls);
  auto withAreas = Make<TAreaLayoutConstructor>(factory, controls);
  for (const auto& c : cases) {
    // Both constructors must report the same text, which starts at the layout being filled and
    // ends where its name comes round again. The cast gives the two list elements one common type.
    for (TLayoutConstructor* constructor : {plain.get(), static_cast<TLayoutConstructor*>(withAreas.get())}) {
      auto* panel = new TPanel();
      // Each attempt gets its own container, so whatever a failed fill left behind cannot affect
      // the next one.
      auto container = Make<TLayoutContainer>(panel, false);
      try {
        constructor->FillLayout(container.get(), c.layout, true);
        ADD_FAILURE() << c.message;
      } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), c.message);
      }
      FreeControl(panel);
    }
    try {
      // The search for areas walks the nested descriptions by itself and so needs the same
      // protection against endless descent.
      AreasExist(c.layout.get());
      ADD_FAILURE() << c.message;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // With the cycle broken the same constructor fills the layout: nothing
  // of the failed runs is left on its way.
  back->Set_LayoutDescription(nullptr);
  auto* panel = new TPanel();
  auto container = Make<TLayoutContainer>(panel, false);
  EXPECT_NO_THROW(plain->FillLayout(container.get(), outer, true));
  EXPECT_FALSE(AreasExist(outer.get()));
  // The same layout twice side by side is no cycle.
  auto twice = NamedLayout("Дважды");
  Nest(twice, inner);
  // Nest puts every item in CENTER, where a second one would replace the first, so this one is
  // moved to NORTH. Both lead to inner, so the check must look at the path down to a layout and
  // not at all layouts met so far.
  Nest(twice, inner)->Set_LayoutProperties("NORTH");
  EXPECT_NO_THROW(plain->FillLayout(container.get(), twice, true));
  FreeControl(panel);
  // Cuts the last remaining loop, so that this layout does not end the test still nested in
  // itself.
  selfItem->Set_LayoutDescription(nullptr);
}

// The horizontal increment gives 0.5 + 0.25 = 0.75. The vertical one is -1.0, which means none, so
// 0.5 stays and does not become -0.5. The area is also found by a lower-case Cyrillic name.
TEST(AreaLayout, AreaIncrementAddsToTheControlsAlignment) {
  auto* panel = new TPanel();
  auto container = Make<TLayoutContainer>(panel, false);
  auto areas = Make<TAreaLayoutManager>();
  areas->Init(Make<TBorderLayout>());
  container->Set_LayoutManager(areas);
  areas->AddArea("Кнопки", false, "EAST", container.get(), 0.25, -1.0);
  auto lc = Make<TLayoutControl>(NewControl<TPanel>(nullptr, "x"), false);
  lc->Set_AlignmentX(0.5);
  areas->AddLayoutControl(lc, "кнопки");
  EXPECT_DOUBLE_EQ(lc->Get_AlignmentX(), 0.75);
  EXPECT_DOUBLE_EQ(lc->Get_AlignmentY(), 0.5);
  EXPECT_EQ(lc->Get_Control()->Parent(), panel);
  auto other = Make<TLayoutControl>(NewControl<TPanel>(nullptr, "y"), false);
  areas->AddLayoutControl(other, "Кнопки");
  EXPECT_EQ(lc->Get_Control()->Parent(), nullptr) << "a single area holds one control";
  // Pushed out of the area, this panel has no parent left to free it, and its adapter does not own
  // it.
  FreeControl(lc->Get_Control());
  FreeControl(panel);
}

TEST(AreaLayout, AContainerWithAnAreaOfItsOwnGoesWithItsLastReference) {
  // The container owns its panel: the panel goes when the container goes.
  auto* panel = new TPanel();
  // A reference that can be asked later whether the panel still exists; the raw pointer could not
  // be used for that once the panel is freed.
  const Variant panelRef = ObjectValue(panel);
  {
    auto container = Make<TLayoutContainer>(panel, true);
    auto areas = Make<TAreaLayoutManager>();
    areas->Init(Make<TBorderLayout>());
    container->Set_LayoutManager(areas);
    // The container holds the manager and the manager's area is given the container. If the area
    // counted as an owner, the two would keep each other alive beyond this block.
    areas->AddArea("Кнопки", false, "EAST", container.get(), 0, 0);
    auto lc = Make<TLayoutControl>(NewControl<TPanel>(nullptr, "x"), false);
    areas->AddLayoutControl(lc, "Кнопки");
    EXPECT_EQ(lc->Get_Control()->Parent(), panel);
  }
  EXPECT_EQ(ObjectOf<TPanel>(panelRef), nullptr) << "the area keeps its own container alive";
}

// The manager is declared outside the inner block on purpose: it must outlive the container it was
// attached to.
TEST(AreaLayout, AnAreaForgetsTheContainerThatLetsItsManagerGo) {
  auto areas = Make<TAreaLayoutManager>();
  areas->Init(Make<TBorderLayout>());
  {
    auto container = Make<TLayoutContainer>(new TPanel(), true);
    container->Set_LayoutManager(areas);
    areas->AddArea("Кнопки", false, "EAST", container.get(), 0, 0);
    // Replacing the manager is the moment when the area has to drop its container, before the
    // container goes at the end of the block.
    container->Set_LayoutManager(Make<TBorderLayout>());
  }
  // The container and its panel are gone; the area must not reach them.
  auto* x = NewControl<TPanel>(nullptr, "x");
  auto lc = Make<TLayoutControl>(x, true);
  // With no container left the control is accepted without an error but gets no parent. The area
  // itself stays listed under its name.
  areas->AddLayoutControl(lc, "Кнопки");
  EXPECT_EQ(x->Parent(), nullptr);
  EXPECT_EQ(areas->AreaNames(), std::vector<std::string>{"Кнопки"});
}

TEST(ValueStrings, ParsesPlainTextAndReportsMalformedObjectNames) {
  EXPECT_EQ(ParseValueString("  слово  ", nullptr).AsString(), "слово");
  EXPECT_EQ(ParseValueString("   ", nullptr).AsString(), "");
  // The text after ">" is split at the colon into source and object. Spaces there are kept, so "
  // Фабрика" is an unknown source. A bracket that closes before it opens counts as unclosed, and
  // inner brackets belong to the name: "Нет.(Такого)" is looked up whole.
  struct Case {
    const char* value;
    const char* message;
  } cases[] = {
      {">Фабрика", "Неверный формат строки значения: >Фабрика"},
      {">Представление:", "Не указано имя объекта в строке значения: >Представление:"},
      {"> Фабрика:X", "Неизвестный источник \" Фабрика\" в строке значения: > Фабрика:X"},
      {">Фабрика:Представление(X", "Ошибка разбора строки: \"Представление(X\" [отсутствует закрывающая скобка]"},
      {">Фабрика:Объект)X(", "Ошибка разбора строки: \"Объект)X(\" [отсутствует закрывающая скобка]"},
      {">Фабрика:Представление(Нет.(Такого)) хвост",
       "Ошибка разбора строки: \"Представление(Нет.(Такого)) хвост\" [объект с именем \"Нет.(Такого)\" не "
       "зарегистрирован]"},
  };
  for (const auto& c : cases) {
    try {
      ParseValueString(c.value, nullptr);
      ADD_FAILURE() << c.value;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace vt
