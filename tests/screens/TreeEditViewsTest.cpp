// Tree views with their delegates, the tree model, the edit, list and
// button views, and the split-pane layout manager, without a database.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "lib/screens/EditViews.h"
#include "lib/screens/LayerLayouts.h"
#include "lib/screens/TreeModelDef.h"
#include "lib/screens/TreeViews.h"
#include "platform/controls/SplitPanel.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/grid/Grid.h"

namespace vt {
namespace {

// The comma expression makes setenv part of a static initialiser, which puts the offscreen
// platform in place before main can construct a QApplication.
const bool kOffscreenTreeEditViewsTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Records the bags it gets (and the node of a tree event as it reads while
// the event runs) and answers through a function.
class TRecorderTreeEditViewsTest : public TBaseObject, public virtual IController {
 public:
  std::vector<Ptr<IParamValues>> bags;
  // Runs parallel to bags: entry i is the node of bag i, or null for an event without a node.
  std::vector<TTreeView::TTreeNode*> nodes;
  std::function<void(IParamValues*)> answer;
  void Perform(IParamValues* p) override {
    // The copy is taken before answer runs, so a recorded bag shows the values as they arrived,
    // not what this recorder wrote into them.
    bags.push_back(p->CloneBag());
    // The node is resolved now because it may be deleted by the time the test looks at the bag.
    // CheckValue guards events that carry no "Узел"; null is pushed for them to keep both lists
    // the same length.
    nodes.push_back(p->CheckValue("Узел") ? ObjectOf<TTreeView::TTreeNode>(p->Get_Value("Узел")) : nullptr);
    if (answer) answer(p);
  }
};

// Drops a recorder's bags when the test ends: a bag of a model's event holds
// the model, and the model holds the recorder through its delegate.
struct TForgetBags {
  // The counted pointer keeps the recorder alive until the destructor has cleared its bags,
  // whatever the order of the test's other locals.
  Ptr<TRecorderTreeEditViewsTest> recorder;
  ~TForgetBags() { recorder->bags.clear(); }
};

// Walks the property rows, taking the name from the first column and the value from the third.
// found tells a missing property from one whose value is null, since both return an empty Variant.
Variant PropOf(IList* props, const std::string& name, bool& found) {
  found = false;
  for (int i = 0; i < props->Count(); ++i) {
    auto row = props->Get(i).AsItf<IParamValues>();
    if (row && row->AsString(accPropParams[0]) == name) {
      found = true;
      return row->Get_Value(accPropParams[2]);
    }
  }
  return Variant();
}

// ---------------------------------------------------------------------------
// Trees

struct Tree {
  // Members are initialised in the order they are declared: the tree has to precede the view and
  // the nodes, and a has to precede its child a1.
  TTreeView* tree = new TTreeView();
  Ptr<TStdTreeView> view = Make<TStdTreeView>(tree, true);
  TTreeView::TTreeNode* a = tree->AddNode(nullptr, "a", 11);
  TTreeView::TTreeNode* b = tree->AddNode(nullptr, "b", 22);
  TTreeView::TTreeNode* a1 = tree->AddNode(a, "a1", 33);
};

// The second controller's refusal is enough, though the first one left the action allowed.
TEST(StdTreeView, ChangeIsRefusedWhenAnyControllerRefuses) {
  Tree t;
  auto first = Make<TRecorderTreeEditViewsTest>();
  auto second = Make<TRecorderTreeEditViewsTest>();
  second->answer = [](IParamValues* p) { p->Set_Value("РазрешитьДействие", Variant(false)); };
  t.view->ConnectController("ЗапросНаСменуУзла", first);
  t.view->ConnectController("ЗапросНаСменуУзла", second);
  EXPECT_FALSE(t.tree->SelectNode(t.b));
  EXPECT_NE(t.tree->Selected(), t.b);
  ASSERT_EQ(first->bags.size(), 1u);
  EXPECT_EQ(first->nodes[0], t.b);
  EXPECT_EQ(ObjectOf<TTreeView>(first->bags[0]->Get_Value("Объект")), t.tree);
  // The first controller ran before the refusal was written, and its bag was copied on arrival, so
  // it still reads true.
  EXPECT_TRUE(first->bags[0]->AsBoolean("РазрешитьДействие"));
}

TEST(StdTreeView, ChangeIsAllowedWithoutControllersAndByADisabledDelegate) {
  Tree t;
  EXPECT_TRUE(t.tree->SelectNode(t.b));
  EXPECT_EQ(t.tree->Selected(), t.b);
  // A disabled delegate answers nothing: the action stays allowed and the
  // typed text stays.
  auto refuse = Make<TRecorderTreeEditViewsTest>();
  refuse->answer = [](IParamValues* p) {
    p->Set_Value("РазрешитьДействие", Variant(false));
    p->Set_Value("Текст", Variant("чужой"));
  };
  t.view->ConnectController("ЗапросНаСменуУзла", refuse);
  t.view->ConnectController("ИменениеТекстаУзла", refuse);
  // Both delegates are disabled after the controller is connected. The empty bags at the end show
  // that it isn't called at all, rather than called and ignored.
  t.view->GetDelegate("ЗапросНаСменуУзла")->SetDisabled(true);
  t.view->GetDelegate("ИменениеТекстаУзла")->SetDisabled(true);
  // b is selected at this point, so going to a is a real change of node that a working controller
  // would have refused.
  EXPECT_TRUE(t.tree->SelectNode(t.a));
  EXPECT_TRUE(t.tree->EditNodeText(t.a, "набранный"));
  EXPECT_EQ(TTreeView::NodeText(t.a), "набранный");
  EXPECT_TRUE(refuse->bags.empty());
}

TEST(StdTreeView, EditedTextIsReplacedByTheLastControllerThatWritesIt) {
  Tree t;
  auto silent = Make<TRecorderTreeEditViewsTest>();
  t.view->ConnectController("ИменениеТекстаУзла", silent);
  // A controller that leaves "Текст" alone leaves the typed text in force.
  EXPECT_TRUE(t.tree->EditNodeText(t.a, "typed"));
  EXPECT_EQ(TTreeView::NodeText(t.a), "typed");
  ASSERT_EQ(silent->bags.size(), 1u);
  EXPECT_EQ(silent->bags[0]->AsString("Текст"), "typed");
  auto writer = Make<TRecorderTreeEditViewsTest>();
  // Builds its text from the one in the bag: typing "x" gives "x!". The silent controller stays
  // connected and doesn't affect the result.
  writer->answer = [](IParamValues* p) { p->Set_Value("Текст", Variant(p->AsString("Текст") + "!")); };
  t.view->ConnectController("ИменениеТекстаУзла", writer);
  EXPECT_TRUE(t.tree->EditNodeText(t.a, "x"));
  EXPECT_EQ(TTreeView::NodeText(t.a), "x!");
  // Editing refused.
  auto no = Make<TRecorderTreeEditViewsTest>();
  // The refusal comes through a separate event that asks for permission to edit, so the node keeps
  // "x!" and "y" is lost.
  no->answer = [](IParamValues* p) { p->Set_Value("РазрешитьДействие", Variant(false)); };
  t.view->ConnectController("ЗапросНаРедактирование", no);
  EXPECT_FALSE(t.tree->EditNodeText(t.a, "y"));
  EXPECT_EQ(TTreeView::NodeText(t.a), "x!");
}

TEST(StdTreeView, ExpandCollapseDeleteAndChangeEvents) {
  Tree t;
  auto log = Make<TRecorderTreeEditViewsTest>();
  // One recorder listens to four events, so the positions in its lists give the order across all
  // of them.
  for (const char* e : {"РаскрытиеУзла", "ЗакрытиеУзла", "УдалениеУзла", "СменаУзла"}) t.view->ConnectController(e, log);
  auto veto = Make<TRecorderTreeEditViewsTest>();
  veto->answer = [](IParamValues* p) { p->Set_Value("РазрешитьДействие", Variant(false)); };
  EXPECT_TRUE(t.tree->ExpandNode(t.a));
  EXPECT_TRUE(t.a->isExpanded());
  // The veto is connected only after the node has been expanded. The refused collapse sends no
  // "ЗакрытиеУзла", which is why the count below has no entry for it.
  t.view->ConnectController("ЗапросНаЗакрытиеУзла", veto);
  EXPECT_FALSE(t.tree->CollapseNode(t.a));
  EXPECT_TRUE(t.a->isExpanded());
  // Moves the selection to b before a is deleted, so the deletion needn't change the selected node
  // and add another "СменаУзла".
  t.tree->SelectNode(t.b);
  t.tree->DeleteNode(t.a);
  ASSERT_EQ(log->bags.size(), 4u) << "expanded a, changed to b, deleted a1 and a";
  // The node is gone by now; the pointer serves only for comparing addresses and must not be
  // dereferenced.
  TTreeView::TTreeNode* a = t.a;
  EXPECT_EQ(log->nodes[0], a);
  EXPECT_EQ(log->nodes[1], t.b);
  // Entry 2 belongs to the child a1: children are reported before their parent.
  EXPECT_EQ(log->nodes[3], a) << "the deleted node reads while its deletion runs";
  // Object values, never numbers: a node deleted since reads as none.
  EXPECT_EQ(ObjectOf<TTreeView::TTreeNode>(log->bags[3]->Get_Value("Узел")), nullptr);
  EXPECT_EQ(ObjectOf<TTreeView::TTreeNode>(log->bags[1]->Get_Value("Узел")), t.b);
  // A plain number is refused with an exception instead of being taken for an address.
  EXPECT_THROW(ObjectOf<TTreeView::TTreeNode>(Variant(12345LL)), EIllegalArgumentException);
}

TEST(StdTreeView, CustomDrawPassesTheRectangleAsTopBottomLeftRight) {
  Tree t;
  auto draw = Make<TRecorderTreeEditViewsTest>();
  draw->answer = [](IParamValues* p) { p->Set_Value("РазрешитьДействие", Variant(false)); };
  t.view->ConnectController("ПрорисовкаДерева", draw);
  bool defaultDraw = true;
  // The bounds are left 5, top 7, width 100 and height 50. The event carries edges instead, so the
  // bottom is 7 + 50 = 57 and the right is 5 + 100 = 105.
  t.tree->OnCustomDraw(t.tree, TBounds{5, 7, 100, 50}, defaultDraw);
  EXPECT_FALSE(defaultDraw);
  ASSERT_EQ(draw->bags.size(), 1u);
  auto names = draw->bags[0]->GetNames();
  std::vector<std::string> area(names.begin(), names.end());
  const std::vector<std::string> order = {"Область.Верх", "Область.Низ", "Область.Лево", "Область.Право"};
  std::vector<std::string> seen;
  // rfind with position 0 matches only at the start of the name, so this keeps the names with the
  // prefix "Область." in the order the bag lists them.
  for (auto& n : area)
    if (n.rfind("Область.", 0) == 0) seen.push_back(n);
  EXPECT_EQ(seen, order);
  EXPECT_EQ(draw->bags[0]->AsInteger("Область.Верх"), 7);
  EXPECT_EQ(draw->bags[0]->AsInteger("Область.Низ"), 57);
  EXPECT_EQ(draw->bags[0]->AsInteger("Область.Лево"), 5);
  EXPECT_EQ(draw->bags[0]->AsInteger("Область.Право"), 105);
}

TEST(StdTreeView, DataOfTheSelectedNodeAndThePropertyList) {
  Tree t;
  bool found = false;
  // Without a selected node the property reads 0 when asked for directly, while the property list
  // leaves it out altogether.
  EXPECT_EQ(t.view->Get_PropValue("Данные").AsInt64(), 0);
  PropOf(t.view->EnumProps().get(), "Данные", found);
  EXPECT_FALSE(found) << "no selected node, no entry";
  t.tree->SelectNode(t.b);
  // 22 is the data value b was given when it was added.
  EXPECT_EQ(t.view->Get_PropValue("Данные").AsInt64(), 22);
  EXPECT_EQ(PropOf(t.view->EnumProps().get(), "Данные", found).AsInt64(), 22);
  EXPECT_TRUE(found);
  t.view->Set_PropValue("РежимБуксировки", Variant(1));
  EXPECT_EQ(t.tree->DragMode(), dmAutomatic);
  TImageList images;
  t.view->Set_PropValue("КартинкиДляУзлов", ObjectValue(&images));
  // Compares addresses: the tree uses the caller's image list itself, not a copy.
  EXPECT_EQ(t.tree->Images(), &images);
  // The view's own event list, in its order.
  auto names = t.view->EventNames();
  // The count and the three positions pin the order of the list, so an event inserted in the
  // middle shifts the later names and fails here.
  ASSERT_EQ(names.size(), 24u);
  EXPECT_EQ(names[7], "СменаУзла");
  EXPECT_EQ(names[12], "ИменениеТекстаУзла");
  EXPECT_EQ(names[23], "ПарковкаУзла");
}

TEST(BlockTreeView, ClickOnABlockAndTheCurrentBlock) {
  auto* tree = new TBlockTree();
  auto view = Make<TBlockTreeView>(tree, true);
  auto* first = tree->AddNode(nullptr, "Первый", 1);
  auto* second = tree->AddNode(nullptr, "Второй", 2);
  auto clicks = Make<TRecorderTreeEditViewsTest>();
  view->ConnectController("Клик", clicks);
  tree->ClickBlock(second);
  ASSERT_EQ(clicks->bags.size(), 1u);
  // The event carries the block twice, as its text and as an object.
  EXPECT_EQ(clicks->bags[0]->AsString("ИмяБлока"), "Второй");
  EXPECT_EQ(ObjectOf<TTreeView::TTreeNode>(clicks->bags[0]->Get_Value("Блок")), second);
  view->Set_PropValue("ТекущийБлок", ObjectValue(first));
  EXPECT_EQ(ObjectOf<TTreeView::TTreeNode>(view->Get_PropValue("ТекущийБлок")), first);
  // The current block has to be given as an object value. The number 1, although it is the data
  // value of the first block, raises an error.
  EXPECT_THROW(view->Set_PropValue("ТекущийБлок", Variant(1LL)), EIllegalArgumentException) << "no numbers";
}

// ---------------------------------------------------------------------------
// Tree model

class TTestNode : public TBaseObject, public virtual ITreeNode {
 public:
  // A plain pointer, because the parent already owns its children through counted pointers; a
  // counted one here would close a cycle and neither would be freed.
  TTestNode* parent = nullptr;
  std::vector<Ptr<TTestNode>> children;
  Variant value;
  // When false, GetIndex on the parent answers -1 although the node is still in its list.
  bool knownByParent = true;
  // Counts calls of GetChildAt and GetIndex, so a test can prove that the model didn't consult the
  // node.
  int asked = 0;
  // Sets the link in both directions; a node pushed into children by hand would have no parent.
  Ptr<TTestNode> Add() {
    auto c = Make<TTestNode>();
    c->parent = this;
    children.push_back(c);
    return c;
  }
  Ptr<INode> GetChildAt(int index) override {
    ++asked;
    // at() throws for an index out of range. A negative index turns into a huge unsigned value and
    // throws as well.
    return children.at(static_cast<std::size_t>(index));
  }
  int GetChildCount() override { return static_cast<int>(children.size()); }
  // Gives an empty pointer for a node without a parent, which is how the root looks.
  Ptr<INode> GetParent() override { return Ptr<INode>(parent); }
  int GetIndex(INode* child) override {
    ++asked;
    // The pointers are compared as INode, since one object may have different addresses through
    // its different bases.
    for (std::size_t i = 0; i < children.size(); ++i)
      if (static_cast<INode*>(children[i].get()) == child && children[i]->knownByParent) return static_cast<int>(i);
    return -1;
  }
  bool IsLeaf() override { return children.empty(); }
  bool NodeEquals(INode* other) override { return other == static_cast<INode*>(this); }
  Variant GetUserObject() override { return value; }
  void SetUserObject(const Variant& v) override { value = v; }
};

TEST(TreeModel, EventsOfNodeChanges) {
  auto model = Make<TDefaultTreeModel>();
  auto root = Make<TTestNode>();
  auto c0 = root->Add();
  auto c1 = root->Add();
  auto c2 = root->Add();
  model->SetRoot(root);
  auto log = Make<TRecorderTreeEditViewsTest>();
  TForgetBags forget{log};
  model->ConnectController("ИзменениеУзла", log);

  EXPECT_EQ(model->GetIndexOfChild(nullptr, c0.get()), -1);
  EXPECT_EQ(model->GetIndexOfChild(root.get(), nullptr), -1);
  EXPECT_EQ(root->asked, 0) << "no node is asked for a nil argument";

  // The root has no parent in which to look up an index, yet the change is announced, with two
  // empty arrays.
  model->NodeChanged(root.get());
  ASSERT_EQ(log->bags.size(), 1u);
  EXPECT_EQ(log->bags[0]->Get_Value("ДочерниеУзлы").ArrayCount(), 0);
  EXPECT_EQ(log->bags[0]->Get_Value("ИдексыУзлов").ArrayCount(), 0);

  c1->knownByParent = false;
  model->NodeChanged(c1.get());
  EXPECT_EQ(log->bags.size(), 1u) << "a parent that does not know the node announces nothing";

  // The order of the request is kept, not sorted: index 2 comes first with child c2, then 0 with
  // c0, then 1.
  model->NodesChanged(root.get(), {2, 0, 1});
  ASSERT_EQ(log->bags.size(), 2u);
  const Variant kids = log->bags[1]->Get_Value("ДочерниеУзлы");
  ASSERT_EQ(kids.ArrayCount(), 3);
  const Variant indices = log->bags[1]->Get_Value("ИдексыУзлов");
  ASSERT_EQ(indices.ArrayCount(), 3) << "one index per child";
  // Offsets are counted from ArrayLow, so the test doesn't depend on the lower bound of the array.
  EXPECT_EQ(indices.At(indices.ArrayLow()).AsInt(), 2);
  EXPECT_EQ(indices.At(indices.ArrayLow() + 2).AsInt(), 1);
  // The cast goes through INode to name the same interface pointer that the array holds.
  EXPECT_EQ(kids.At(kids.ArrayLow()).AsInterface().get(), static_cast<IInterface*>(static_cast<INode*>(c2.get())));
  EXPECT_EQ(kids.At(kids.ArrayLow() + 1).AsInterface().get(),
            static_cast<IInterface*>(static_cast<INode*>(c0.get())));

  // Like the root it has no parent, but it isn't the model's root, so lacking a parent is not
  // enough for an announcement.
  auto stranger = Make<TTestNode>();
  model->NodeChanged(stranger.get());
  EXPECT_EQ(log->bags.size(), 2u) << "another parentless node announces nothing";

  // The clone starts without a root rather than sharing the nodes of the original.
  auto clone = Query<ITreeModel>(model->Clone());
  ASSERT_TRUE(clone);
  EXPECT_FALSE(clone->GetRoot());
}

// ---------------------------------------------------------------------------
// Edit, list and button views

TEST(ListBoxView, SelectedTextsJoinedByComma) {
  auto* lb = new TListBox();
  auto view = Make<TListBoxView>(lb, true);
  // One string separated by commas becomes three items.
  view->Set_PropValue("Элементы", Variant("a,b,c"));
  // Must come before the two selections below: in single-selection mode the list could not hold
  // items 0 and 2 together.
  lb->SetMultiSelect(true);
  EXPECT_EQ(view->Get_PropValue("ТекстВыбранногоЭлемента").AsString(), "");
  lb->SetSelected(0, true);
  lb->SetSelected(2, true);
  // The unselected "b" between them is skipped and leaves no empty place.
  EXPECT_EQ(view->Get_PropValue("ТекстВыбранногоЭлемента").AsString(), "a,c");
  EXPECT_EQ(view->Get_PropValue("ВыбранныйЭлемент").AsInt(), lb->ItemIndex());
  // The items of one control go to a combo box by reference.
  auto* cb = new TComboBox();
  auto cview = Make<TComboBoxView>(cb, true);
  cview->Set_PropValue("Элементы", view->Get_PropValue("Элементы"));
  EXPECT_EQ(cb->Items(), (std::vector<std::string>{"a", "b", "c"}));
  cview->Set_PropValue("ИндексВыбранногоЭлемента", Variant(2));
  EXPECT_EQ(cb->ItemIndex(), 2);
}

TEST(CheckBoxListView, NoCurrentItemReadsZero) {
  auto* cl = new TCheckListBox();
  auto view = Make<TCheckBoxListView>(cl, true);
  // The quotes keep the space inside one item, so the string gives two items, not three.
  view->Set_PropValue("Элементы", Variant("\"один пункт\",второй"));
  ASSERT_EQ(cl->ItemCount(), 2);
  // With no current item, both properties must read 0 instead of asking the list about item -1.
  cl->SetItemIndex(-1);
  EXPECT_EQ(view->Get_PropValue("ItemIndexChecked").AsInt(), 0);
  EXPECT_EQ(view->Get_PropValue("ItemIndexState").AsInt(), 0);
  bool found = false;
  EXPECT_EQ(PropOf(view->EnumProps().get(), "ItemIndexChecked", found).AsInt(), 0);
  EXPECT_TRUE(found);
  EXPECT_EQ(PropOf(view->EnumProps().get(), "ItemIndexState", found).AsInt(), 0);
  // Done before the click controller is connected, so it isn't among the recorded clicks.
  cl->SetChecked(1, true);
  cl->SetItemIndex(1);
  EXPECT_TRUE(view->Get_PropValue("ItemIndexChecked").AsBool());
  EXPECT_EQ(view->Get_PropValue("ItemIndexState").AsInt(), 1);
  auto clicks = Make<TRecorderTreeEditViewsTest>();
  view->ConnectController("КликЧек", clicks);
  // Checks item 0 while item 1 is current: the event fires for a change made in code and for an
  // item that isn't the current one.
  cl->SetChecked(0, true);
  EXPECT_EQ(clicks->bags.size(), 1u);
  EXPECT_EQ(view->EventNames().back(), "КликЧек");
}

TEST(MemoView, ScrollBarsByWordAndText) {
  auto* memo = new TMemo();
  auto view = Make<TMemoView>(memo, true);
  view->Set_PropValue("ПанелиПрокрутки", Variant("Обе"));
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // "Нет" has to switch both bars off explicitly, as "Обе" has just turned them on.
  view->Set_PropValue("ПанелиПрокрутки", Variant("Нет"));
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  try {
    view->Set_PropValue("ПанелиПрокрутки", Variant("Косые"));
    // Reached only if the unknown word is accepted. The message checked below names the property,
    // the class and the rejected word.
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Неверное значение свойства \"ПанелиПрокрутки\" для класса \"РедакторТекста\": Косые");
  }
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << "left as they were";
  view->Set_PropValue("Текст", Variant("one\r\ntwo"));
  EXPECT_EQ(memo->Lines(), (std::vector<std::string>{"one", "two"}));
  // Reading ends every line with CR LF, the last one included, so the text comes back two
  // characters longer than it was set.
  EXPECT_EQ(view->Get_PropValue("Текст").AsString(), "one\r\ntwo\r\n");
}

TEST(SpeedButtonView, AutoSizeWidthIsCaptionPlusGlyphPlusFive) {
  auto* button = new TSpeedButton();
  auto view = Make<TSpeedButtonView>(button, true);
  EXPECT_EQ(view->ImageIndex(), -1);
  EXPECT_FALSE(view->AutoSize());
  // A width far from the automatic one, so that the check below shows whether setting the caption
  // resized the button.
  button->SetWidth(40);
  view->Set_PropValue("Подпись", Variant("Обновить данные"));
  EXPECT_EQ(button->Width(), 40) << "without AutoSize the width stays";
  TImageList images(16, 16);
  // Gives the list its image 0, which the index set below refers to.
  images.AddGlyph(0x00FF00, "A");
  view->Set_PropValue("НаборКартинок", ObjectValue(&images));
  view->Set_PropValue("ИндексКартинки", Variant(0));
  // Switched on last, so turning it on must itself recalculate the width from the caption and
  // glyph already present.
  view->Set_PropValue("АвтоРазмер", Variant(true));
  // The caption is measured with the button's own font, so the expected width follows the fonts of
  // the machine: text width, 16 for the glyph and 5 extra.
  const int text = QFontMetrics(button->font()).horizontalAdvance(QString::fromUtf8("Обновить данные"));
  EXPECT_EQ(button->Width(), text + 16 + 5);
  view->Set_PropValue("ИндексКартинки", Variant(-1));
  EXPECT_EQ(view->GlyphWidth(), 16) << "-1 leaves the glyph";
  view->Set_PropValue("Подпись", Variant(""));
  // Recalculating for an empty caption would give 16 + 5 = 21 here.
  EXPECT_EQ(button->Width(), text + 16 + 5) << "an empty caption keeps the width";
}

// ---------------------------------------------------------------------------
// Split-pane layout

struct Pane {
  // Declared before the container, which is constructed from it.
  TSplitPane* pane = new TSplitPane();
  Ptr<TLayoutContainer> container = Make<TLayoutContainer>(pane, true);
  Ptr<TSplitPaneLayout> layout = Make<TSplitPaneLayout>();
  // Creates a panel inside the pane and wraps it in a layout control with its preferred size and
  // minimum width. The part still has to be passed to AddLayoutControl with a constraint to take
  // part in the layout.
  Ptr<TLayoutControl> Part(const std::string& name, int prefW, int prefH, int minW = 0) {
    auto* p = NewControl<TPanel>(pane, name);
    auto lc = Make<TLayoutControl>(p, false);
    lc->Get_PreferredSize()->Set_Width(prefW);
    lc->Get_PreferredSize()->Set_Height(prefH);
    lc->Get_MinimumSize()->Set_Width(minW);
    return lc;
  }
  // 500 by 300 leaves room for the preferred sizes used in the tests, so the docked part gets its
  // full size.
  Pane() { pane->SetBounds(0, 0, 500, 300); }
};

TEST(SplitPaneLayout, LeftAndRightMainShowAButtonPointingLeft) {
  Pane p;
  auto left = p.Part("L", 120, 50, 40);
  // The preferred width of 10 has no effect, because the main part is aligned to fill what the
  // other leaves.
  auto right = p.Part("R", 10, 10);
  p.layout->AddLayoutControl(left, "LEFT");
  p.layout->AddLayoutControl(right, "RIGHT_MAIN");
  p.layout->LayoutContainer(p.container.get());
  TSplitPanel* bar = p.pane->SplitPanel();
  EXPECT_EQ(left->Get_Control()->Align(), alLeft);
  EXPECT_EQ(left->Get_Control()->Width(), 120);
  EXPECT_EQ(left->Get_Control()->Constraints().MinWidth, 40);
  EXPECT_EQ(right->Get_Control()->Align(), alClient);
  // The bar is 9 pixels thick when it carries the button and 6 when no part is marked as main.
  EXPECT_EQ(bar->Width(), 9);
  EXPECT_TRUE(bar->SplitButton()->Visible());
  EXPECT_EQ(bar->SplitButton()->Vector(), sbtLeft);
  // A click collapses the left component.
  bar->SetSlowResize(false);
  // The minimum width of 40 set by the layout would keep the panel from shrinking to 0.
  left->Get_Control()->SetConstraints({});
  TSplitButton* b = bar->SplitButton();
  // Press and release happen at the same point inside the button, so this is a click and not a
  // drag of the bar.
  bar->MouseDown(mbLeft, 0, b->Left(), b->Top());
  bar->MouseUp(mbLeft, 0, b->Left(), b->Top());
  EXPECT_EQ(left->Get_Control()->Width(), 0);
  // A second fill changes nothing.
  left->Get_PreferredSize()->Set_Width(300);
  p.layout->LayoutContainer(p.container.get());
  EXPECT_EQ(left->Get_Control()->Width(), 0);
}

TEST(SplitPaneLayout, TopMainAndBottomDockTheLowerOneToTheBottom) {
  Pane p;
  auto upper = p.Part("U", 50, 50);
  // Docked at the bottom, this part takes its height of 80 from the preferred size; its preferred
  // width of 50 is not used to place it.
  auto lower = p.Part("D", 50, 80);
  p.layout->AddLayoutControl(upper, "TOP_MAIN");
  p.layout->AddLayoutControl(lower, "BOTTOM");
  p.layout->LayoutContainer(p.container.get());
  EXPECT_EQ(lower->Get_Control()->Align(), alBottom);
  EXPECT_EQ(lower->Get_Control()->Height(), 80);
  EXPECT_EQ(upper->Get_Control()->Align(), alClient);
  EXPECT_EQ(p.pane->SplitPanel()->Height(), 9);
  // The button points towards the part that isn't main, here the lower one.
  EXPECT_EQ(p.pane->SplitPanel()->SplitButton()->Vector(), sbtBottom);
}

TEST(SplitPaneLayout, WithoutMainTheBarIsSixPixelsAndHasNoButton) {
  Pane p;
  // Written in lower case on purpose: constraint words are accepted in either case.
  p.layout->AddLayoutControl(p.Part("L", 100, 10), "left");
  p.layout->AddLayoutControl(p.Part("R", 100, 10), "RIGHT");
  p.layout->LayoutContainer(p.container.get());
  EXPECT_EQ(p.pane->SplitPanel()->Width(), 6);
  EXPECT_FALSE(p.pane->SplitPanel()->SplitButton()->Visible());
}

TEST(SplitPaneLayout, UnknownConstraintAndMissingComponent) {
  Pane p;
  auto l = p.Part("L", 100, 10);
  try {
    p.layout->AddLayoutControl(l, "X");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Не могу добавить элемент раскладки, неизвестное ограничение \"X\"");
  }
  // The rejected control was not stored, so the layout is still empty and the same control can be
  // added again below.
  EXPECT_FALSE(p.layout->First());
  p.layout->AddLayoutControl(l, "LEFT");
  p.layout->LayoutContainer(p.container.get());
  // LaidOut stays false after an attempt with a single part, unlike a finished layout, which a
  // second call leaves alone.
  EXPECT_FALSE(p.layout->LaidOut()) << "one component: the pane stays as it is";
  EXPECT_EQ(p.pane->LeftComponent(), nullptr);
  // Not a split pane.
  auto* panel = new TPanel();
  auto other = Make<TLayoutContainer>(panel, true);
  // The container is valid but wraps a plain panel, so the layout fails on the type of the
  // control.
  EXPECT_THROW(p.layout->LayoutContainer(other.get()), EVariantTypeCast);
}

}  // namespace
}  // namespace vt
