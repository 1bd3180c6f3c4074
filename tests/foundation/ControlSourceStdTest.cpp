// The default control source: controls by display name and class name,
// kept in a storage, wrapped for layouts; the registered classes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "lib/foundation/ControlSourceStd.h"
#include "platform/controls/Forms.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

// Runs during static initialisation, before a test can create the application. The 0 leaves a
// platform already chosen in the environment alone, and the comma expression makes the constant
// true.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// The factory starts without a storage; tests that depend on controls being found again set one
// first.
class ControlSourceStdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    EnsureApplication();
    factory_ = Make<TControlDefaultFactory>();
  }
  Ptr<TControlDefaultFactory> factory_;
};

TEST_F(ControlSourceStdTest, TheThirtyFourClassesAreRegisteredOnLoad) {
  ASSERT_EQ(StdControlClassNames().size(), 34u);
  for (const auto& n : StdControlClassNames()) EXPECT_TRUE(ControlClasses::IsRegistered(n)) << n;
  for (const char* n : {"TStatusPanel", "TCoolBand", "TMainMenu"}) EXPECT_FALSE(ControlClasses::IsControlClass(n)) << n;
}

// The storage finds a control by its name but doesn't own it. The test holds the widget itself,
// and deleting that widget is what frees the control.
TEST_F(ControlSourceStdTest, WithAStorageTheSameNameGivesTheSameControl) {
  auto storage = Make<TControlStorage>();
  factory_->SetStorage(storage);
  TControl* a = factory_->GetControl("Панель заголовка", "TPanel");
  std::unique_ptr<QWidget> owner(a->Widget());
  EXPECT_EQ(factory_->GetControl("Панель заголовка", "TPanel"), a);
  EXPECT_EQ(storage->Count(), 1);
  EXPECT_EQ(a->ClassName(), std::string("TPanel"));
  EXPECT_EQ(a->Name(), TransliterateText("Панель заголовка"));
  // The search goes byte by byte, so the name fails if it contains a single byte out of these
  // letters: transliteration has to replace them all.
  EXPECT_EQ(a->Name().find_first_of("абвгдежзийклмнопрстуфхцчшщъыьэюяАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"),
            std::string::npos);
  auto* panel = dynamic_cast<TPanel*>(a);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Caption(), "");
  EXPECT_EQ(panel->BevelOuter(), bvNone);
  EXPECT_EQ(panel->BevelInner(), bvNone);
  // A freed control drops out of the storage: a new one is made.
  owner.reset();
  TControl* b = factory_->GetControl("Панель заголовка", "TPanel");
  owner.reset(b->Widget());
  // Compared with null and not with the first control, since the new one may well be placed at the
  // address just freed.
  EXPECT_NE(b, nullptr);
}

// Nothing remembers the controls here, so both have to be freed by the test.
TEST_F(ControlSourceStdTest, WithoutAStorageEveryCallMakesANewControl) {
  TControl* a = factory_->GetControl("Кнопка", "TButton");
  TControl* b = factory_->GetControl("Кнопка", "TButton");
  EXPECT_NE(a, b);
  FreeControl(a);
  FreeControl(b);
}

// An unregistered name and a known class that is no control fail with different messages.
TEST_F(ControlSourceStdTest, UnknownClassesAndClassesThatAreNotControlsRaise) {
  struct Case {
    const char* cls;
    const char* message;
  };
  for (const Case& c : {Case{"TNoSuchClass", "TControlDefaultFactory.CreateControlInstance: класс TNoSuchClass не найден."},
                        Case{"TStatusPanel",
                             "TControlDefaultFactory.CreateControlInstance: класс TStatusPanel не является элементом "
                             "управления."},
                        Case{"TCoolBand",
                             "TControlDefaultFactory.CreateControlInstance: класс TCoolBand не является элементом "
                             "управления."}}) {
    try {
      factory_->GetControl("x", c.cls);
      ADD_FAILURE() << c.cls;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST_F(ControlSourceStdTest, AClassRegisteredElsewhereStaysRegistered) {
  int made = 0;
  // The replacement answers with a TEdit, so the class name of the result shows whose maker was
  // used. It refers to a local counter and must not stay registered after the test.
  ControlClasses::Register("TMemo", [&]() -> TControl* {
    ++made;
    return new TEdit();
  });
  RegisterClassesIfItIsNotExist(StdControlClassNames());
  TControl* c = factory_->GetControl("Примечание", "TMemo");
  EXPECT_EQ(made, 1);
  EXPECT_EQ(c->ClassName(), std::string("TEdit"));
  FreeControl(c);
  // The registry outlives this test, so an ordinary maker is put back before the captured counter
  // goes out of scope.
  ControlClasses::Register("TMemo", [] { return static_cast<TControl*>(new TMemo()); });
}

// A panel can hold other controls and its adapter is a container; a label cannot, and its adapter
// is not.
TEST_F(ControlSourceStdTest, LayoutAdapterIsAContainerForWindowedControls) {
  auto storage = Make<TControlStorage>();
  factory_->SetStorage(storage);
  Ptr<ILayoutControl> panel = factory_->GetControlLayoutAdapter("Панель", "TPanel");
  Ptr<ILayoutControl> label = factory_->GetControlLayoutAdapter("Метка", "TLabel");
  EXPECT_TRUE(Query<ILayoutContainer>(panel));
  EXPECT_FALSE(Query<ILayoutContainer>(label));
  EXPECT_EQ(panel->Get_Control(), storage->FindControl(TransliterateText("Панель")));
  // Taken while the adapters still exist, as the controls must be freed by hand once those are
  // gone.
  TControl* p = panel->Get_Control();
  TControl* l = label->Get_Control();
  panel = nullptr;
  label = nullptr;
  EXPECT_EQ(storage->Count(), 2) << "adapters do not own their controls";
  FreeControl(p);
  FreeControl(l);
  EXPECT_EQ(storage->Count(), 0);
}

}  // namespace
}  // namespace vt
