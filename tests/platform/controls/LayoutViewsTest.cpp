// Layout elements, managers by name, control sources, layout descriptions;
// control views with their properties and the event wrappers that fire
// named delegates.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cstdlib>
#include <memory>

#include "platform/controls/ControlViews.h"
#include "platform/itf/Controller.h"

namespace vt {
namespace {

// The zero keeps a platform already set in the environment, and the comma makes the constant true
// whatever setenv returns. Being a namespace constant, it is set before the tests run, so Qt finds
// the variable when the application object is made.
const bool kOffscreenLayoutViewsTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// A controller that keeps the bags it was given and may answer.
class TRecorder : public TBaseObject, public virtual IController {
 public:
  std::vector<Ptr<IParamValues>> bags;
  std::function<void(IParamValues*)> answer;
  void Perform(IParamValues* params) override {
    // The copy is taken before the answer runs, so a stored bag shows what the listener received,
    // while the answer changes the live bag that the sender reads back.
    bags.push_back(params->CloneBag());
    if (answer) answer(params);
  }
};

// Drops a recorder's bags when the test ends: a bag of a view's event holds
// the view, and the view holds the recorder through its delegate.
struct TForgetBags {
  Ptr<TRecorder> recorder;
  // Emptying the bags breaks the ring of references from recorder to bag to view to delegate and
  // back; with it intact, none of them would reach a count of zero.
  ~TForgetBags() { recorder->bags.clear(); }
};

// A manager that docks its controls by the constraint's Align name.
class TAlignNameLayout : public TLayoutManager {
 public:
  void AddLayoutControl(const Ptr<ILayoutControl>& control, const std::string& constraint) override {
    // The base class keeps the list that LayoutControls() reports, so this call must stay; the
    // align step only adds docking on top. An element without a control is still listed but not
    // docked.
    TLayoutManager::AddLayoutControl(control, constraint);
    if (TControl* c = control->Get_Control()) c->SetAlign(AlignOfName(constraint));
  }
  // A clone shares only the type: context parameters and listed controls are not carried over.
  Ptr<ILayoutManager> CloneManager() override { return Make<TAlignNameLayout>(); }
};

class LayoutViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreenLayoutViewsTest);
    // Qt needs its application object before the first widget exists, so this comes ahead of the
    // form.
    EnsureApplication();
    form_ = std::make_unique<TForm>();
    form_->SetBounds(0, 0, 300, 200);
  }
  // The fixture owns the form, which outlives the locals of a test body; containers and views
  // there may hold it as a plain pointer.
  std::unique_ptr<TForm> form_;
};

TEST_F(LayoutViewsTest, ContainerTakesControlsThroughItsManager) {
  auto factory = Make<TLayoutFactory>();
  factory->RegisterLayoutManager("ByAlign", Make<TAlignNameLayout>());
  Ptr<ILayoutManager> m;
  // An unknown name returns false and leaves the pointer empty. Names match without regard to
  // case, as "byalign" below finds "ByAlign".
  EXPECT_FALSE(factory->CreateLayoutManager("Нет", m));
  EXPECT_FALSE(m);
  ASSERT_TRUE(factory->CreateLayoutManager("byalign", m));
  // Pairs are split at semicolons and blanks around the equals sign are dropped: "Gap = 4" reads
  // back as "4" under "gap". A missing name gives an empty string.
  m->SetContextParams("Gap = 4; Orientation=ltr");
  EXPECT_EQ(m->ContextParam("gap"), "4");
  EXPECT_EQ(m->ContextParam("none"), "");

  auto container = Make<TLayoutContainer>(form_.get());
  container->Set_LayoutManager(m);
  auto top = Make<TLayoutControl>(new TPanel(), true);
  auto client = Make<TLayoutControl>(new TPanel(), true);
  // Only the height matters to the check below: 40 of the form's 200 go to the top panel, which
  // leaves the client 160, starting at 40.
  top->SetSize(10, 40);
  container->AddControl(top, "alTop");
  container->AddControl(client, "alClient");
  container->DoLayout();
  EXPECT_EQ(top->Get_Control()->Parent(), form_.get());
  EXPECT_EQ(client->Get_Control()->Bounds(), (TBounds{0, 40, 300, 160}));
  EXPECT_EQ(dynamic_cast<TLayoutManager*>(m.get())->LayoutControls().size(), 2u);
  // Removal takes the control off the form and out of the manager's list but does not free it,
  // since the element is still held here.
  container->RemoveControl(top);
  EXPECT_EQ(top->Get_Control()->Parent(), nullptr);
  EXPECT_EQ(dynamic_cast<TLayoutManager*>(m.get())->LayoutControls().size(), 1u);
  EXPECT_DOUBLE_EQ(m->GetLayoutAlignmentX(container.get()), 0.5);

  // Size limits are dimensions the caller fills.
  client->Get_MinimumSize()->Set_Width(50);
  EXPECT_EQ(client->Get_MinimumSize()->Get_Width(), 50);
  // An owning element frees its control.
  QPointer<QWidget> w = top->Get_Control()->Widget();
  // This has to be the last reference, which is why the element left the container first. The
  // QPointer turns null once the widget is destroyed.
  top = nullptr;
  EXPECT_TRUE(w.isNull());
}

TEST_F(LayoutViewsTest, DescriptionsCloneWithTheirNestedLayouts) {
  auto d = Make<TLayoutDescription>();
  d->Set_LayoutManager("Border");
  d->SetContextParams("x=1");
  auto item = d->AddItem("Грид", "CENTER");
  item->Set_ControlSource("Стандартные");
  item->Set_ControlClass("TPanel");
  item->Set_MinHeight(20);
  auto nested = Make<TLayoutDescription>();
  nested->AddItem("Кнопка", "NORTH");
  item->Set_LayoutDescription(nested);
  Ptr<ILayoutDescription> c = d->CloneDescription();
  ASSERT_EQ(c->Get_Items()->Count(), 1);
  auto ci = c->Get_Items()->Get(0).AsItf<ILayoutContainerItem>();
  ASSERT_TRUE(ci);
  EXPECT_EQ(ci->Get_Name(), "Грид");
  EXPECT_EQ(ci->Get_LayoutProperties(), "CENTER");
  EXPECT_EQ(ci->Get_ControlClass(), "TPanel");
  EXPECT_EQ(ci->Get_MinHeight(), 20);
  // Limits and alignments that were never set read as -1, which keeps them apart from a real zero.
  EXPECT_EQ(ci->Get_MaxHeight(), -1);
  EXPECT_DOUBLE_EQ(ci->Get_AlignmentX(), -1.0);
  ASSERT_TRUE(ci->Get_LayoutDescription());
  EXPECT_NE(ci->Get_LayoutDescription().get(), nested.get()) << "a deep copy";
  EXPECT_EQ(ci->Get_LayoutDescription()->Get_Items()->Count(), 1);
  EXPECT_EQ(c->Get_LayoutManager(), "Border");
  EXPECT_EQ(c->Get_ContextParams(), "x=1");
  auto style = Make<TLayoutStyle>();
  // Assign takes over the items of a plain description; the style name is the style's own and is
  // set separately.
  style->Assign(d.get());
  style->Set_StyleName("Стиль");
  EXPECT_EQ(style->Get_Items()->Count(), 1);
  EXPECT_EQ(style->Get_StyleName(), "Стиль");
}

TEST_F(LayoutViewsTest, ControlsManagerFindsSourcesByName) {
  // A stub whose answers don't matter: the test compares only the identity of the registered
  // object.
  struct TSource : TBaseObject, IControlSource {
    TControl* GetControl(const std::string&, const std::string&) override { return nullptr; }
    Ptr<ILayoutControl> GetControlLayoutAdapter(const std::string&, const std::string&) override { return nullptr; }
    void SetStorage(const Ptr<IControlStorage>&) override {}
  };
  auto m = Make<TLayoutControlsManager>();
  auto s = Make<TSource>();
  m->RegisterControlSource("Стандартные", s);
  // The lookup must fold case for Cyrillic too, so a plain ASCII comparison would not do.
  EXPECT_EQ(m->GetControlSource("стандартные").get(), static_cast<IControlSource*>(s.get()));
  EXPECT_FALSE(m->GetControlSource("Другие"));
  EXPECT_TRUE(m->UnregisterControlSource("СТАНДАРТНЫЕ"));
  EXPECT_FALSE(m->GetControlSource("Стандартные"));
}

TEST_F(LayoutViewsTest, ViewReadsAndWritesPropertiesByEitherName) {
  auto* edit = NewControl<TEdit>(form_.get(), "NameEdit");
  Ptr<TControlView> view = NewControlView(edit, false);
  EXPECT_TRUE(Query<TControlCompositeView>(view));
  view->Set_PropValue("Подпись", Variant("Текст заявки"));
  EXPECT_EQ(edit->Text(), "Текст заявки");
  EXPECT_EQ(view->Get_PropValue("Caption").AsString(), "Текст заявки");
  view->Set_PropValue("Выравнивание", Variant("alTop"));
  EXPECT_EQ(edit->Align(), alTop);
  // Docking to the top stretches the edit to the form's width of 300.
  EXPECT_EQ(edit->Width(), 300);
  view->Set_PropValue("Height", Variant(30));
  EXPECT_EQ(view->Get_PropValue("Высота").AsInt(), 30);
  // A dotted name reaches a member of a nested property, here the style within the font.
  view->Set_PropValue("Шрифт.Стиль", Variant(int(fsBold)));
  EXPECT_EQ(edit->FontStyle(), unsigned(fsBold));
  view->Set_PropValue("Ограничения.МаксШирина", Variant(120));
  EXPECT_EQ(edit->Constraints().MaxWidth, 120);
  EXPECT_EQ(view->MapPropertyName("Видимость"), "Visible");
  EXPECT_EQ(view->Get_PropValue("ObjectName").AsString(), "NameEdit");
  EXPECT_THROW(view->Get_PropValue("НетТакого"), EBaseException);
  // The control reference can be read but not written.
  EXPECT_THROW(view->Set_PropValue("Control", Variant(1)), EBaseException);
  // Rows hold the current values: the caption as text, the control as the
  // object value of its reference (kind 6).
  auto rowOf = [](IList* props, const std::string& name) -> Ptr<IParamValues> {
    // Column 0 of a row holds the name, 1 the kind and 2 the value. The search gives null when no
    // row matches.
    for (int i = 0; i < props->Count(); ++i)
      if (auto row = props->Get(i).AsItf<IParamValues>(); row && row->AsString(accPropParams[0]) == name) return row;
    return nullptr;
  };
  edit->SetCaption("Текст поля");
  Ptr<IList> props = view->EnumProps();
  Ptr<IParamValues> caption = rowOf(props.get(), "Подпись");
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->AsInteger(accPropParams[1]), pkString);
  EXPECT_EQ(caption->AsString(accPropParams[2]), "Текст поля");
  Ptr<IParamValues> control = rowOf(props.get(), "Control");
  ASSERT_TRUE(control);
  EXPECT_EQ(control->AsInteger(accPropParams[1]), 6);
  EXPECT_EQ(ObjectOf<TControl>(control->Get_Value(accPropParams[2])), ObjectOf<TControl>(view->Get_PropValue("Control")));
  EXPECT_EQ(ObjectOf<TControl>(view->Get_PropValue("Control")), static_cast<TControl*>(edit));
  // Compared with the live width, not a fixed number, because docking and the maximum of 120 set
  // above both bear on it.
  EXPECT_EQ(rowOf(props.get(), "Ширина")->Get_Value(accPropParams[2]), Variant(edit->Width()));

  // The control freed under the view: reading fails cleanly, the listing
  // shows no values.
  FreeControl(edit);
  // The view notices that its control is gone and answers null instead of keeping a dangling
  // pointer. The rows themselves stay in the listing, only their values are null.
  EXPECT_EQ(view->Get_Control(), nullptr);
  EXPECT_THROW(view->Get_PropValue("Подпись"), EBaseException);
  EXPECT_TRUE(rowOf(view->EnumProps().get(), "Подпись")->Get_Value(accPropParams[2]).IsNull());
}

TEST_F(LayoutViewsTest, EventWrappersFireNamedDelegatesWithTheirBags) {
  auto* panel = NewControl<TPanel>(form_.get(), "P");
  Ptr<TControlView> view = NewControlView(panel, false);
  auto clicks = Make<TRecorder>();
  auto keys = Make<TRecorder>();
  auto popup = Make<TRecorder>();
  auto drag = Make<TRecorder>();
  view->ConnectController("Клик", clicks);
  view->ConnectController("НажатиеКнопки", keys);
  view->ConnectController("ВызовМеню", popup);
  view->ConnectController("Перетаскивание", drag);
  // One recorder serves both drag events, so its bags show their order across the two names.
  view->ConnectController("Бросание", drag);

  panel->Click();
  ASSERT_EQ(clicks->bags.size(), 1u);
  EXPECT_EQ(ObjectOf<TControl>(clicks->bags[0]->Get_Value("Sender")), static_cast<TControl*>(panel));
  EXPECT_EQ(clicks->bags[0]->AsString("Event"), "Клик");
  EXPECT_TRUE(clicks->bags[0]->AsItf<IView>("View"));

  keys->answer = [](IParamValues* p) {
    // Writing zero into the live bag is how a listener swallows a key: the wrapper copies the
    // value back into the handler's reference argument.
    if (p->AsInteger("Key") == VK_F2) p->SetAsInteger("Key", 0);
  };
  int key = VK_F2;
  panel->OnKeyDown(panel, key, ssCtrl);
  EXPECT_EQ(key, 0) << "the listener swallowed the key";
  EXPECT_EQ(keys->bags[0]->AsInteger("Shift"), int(ssCtrl));

  popup->answer = [](IParamValues* p) { p->SetAsBoolean("Handled", true); };
  bool handled = false;
  panel->OnContextPopup(panel, 5, 6, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(popup->bags[0]->AsInteger("X"), 5);

  drag->answer = [](IParamValues* p) {
    // Not every drag bag need carry Accept, so its presence is checked before it is written.
    if (p->HasValue("Accept")) p->SetAsBoolean("Accept", true);
  };
  auto* src = NewControl<TListBox>(form_.get(), "Src");
  EXPECT_TRUE(src->DragTo(panel, 1, 2));
  ASSERT_EQ(drag->bags.size(), 3u) << "enter, move, drop";
  EXPECT_EQ(drag->bags[2]->AsString("Event"), "Бросание");

  // Events switched off reach nobody; a finalized view unhooks the control.
  view->DisableEvents();
  panel->Click();
  EXPECT_EQ(clicks->bags.size(), 1u);
  // Events go back on before the view is finalized, so the silence of the next click comes from
  // the unhooking and not from the switch.
  view->EnableEvents();
  view->Finalize();
  EXPECT_FALSE(panel->OnClick);
  panel->Click();
  EXPECT_EQ(clicks->bags.size(), 1u);

  Ptr<TControlView> other = NewControlView(panel, false);
  Ptr<IList> points = other->EnumConnectionPoints();
  EXPECT_EQ(points->Count(), static_cast<int>(other->EventNames().size()));
}

TEST_F(LayoutViewsTest, FormViewFiresCloseQueryAndItsAnswerCounts) {
  Ptr<TControlView> view = NewControlView(form_.get(), false);
  auto q = Make<TRecorder>();
  // Declared after the view and the recorder, so it is destroyed first and clears the bags while
  // both still exist.
  TForgetBags forget{q};
  q->answer = [](IParamValues* p) { p->SetAsBoolean("CanClose", false); };
  view->ConnectController("ЗапросНаЗакрытие", q);
  // The false written by the listener travels back through the bag and becomes the form's answer.
  EXPECT_FALSE(form_->CloseQuery());
  ASSERT_EQ(q->bags.size(), 1u);
  EXPECT_TRUE(q->bags[0]->AsBoolean("CanClose")) << "the listener saw the default";
}

TEST_F(LayoutViewsTest, CompositeViewHoldsChildViews) {
  auto* panel = NewControl<TPanel>(form_.get(), "Outer");
  auto composite = Make<TControlCompositeView>(panel, false);
  auto* label = new TLabel();
  label->SetName("Метка");
  Ptr<TControlView> child = NewControlView(label, true);
  composite->AddView(child);
  // Adding the same view twice is harmless: the count stays at 1.
  composite->AddView(child);
  EXPECT_EQ(composite->ViewCount(), 1);
  // The label had no parent until its view was added; AddView also places the control on the
  // composite's panel.
  EXPECT_EQ(label->Parent(), panel);
  // Child views are found by their control's name, again without regard to case.
  EXPECT_EQ(composite->FindView("метка").get(), static_cast<IView*>(child.get()));
  composite->RemoveView(child);
  EXPECT_EQ(composite->ViewCount(), 0);
}

}  // namespace
}  // namespace vt
