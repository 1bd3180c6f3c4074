// System keys of a layer screen hosted by the project section: the
// routines find the screen's parts by their control names, the tab change
// goes to the section as a posted message and the properties request as a
// sent one.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "lib/com/VizaZover.h"
#include "lib/handbooks/LayerModalForm.h"
#include "lib/screens/HostMessages.h"
#include "lib/screens/UserInterfacesStd.h"
#include "lib/screens/ViewSysKeyEvent.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/GlobalState.h"

namespace vt {
namespace {

// The initialiser runs setenv as a side effect of static initialisation, so the variable is set
// before a QApplication built in main reads it. The last argument, 0, means no overwrite: a
// platform already chosen in the environment wins.
const bool kOffscreenSystemKeysTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// A layer screen inside the section's client panel:
//   Y > Z > W > { E "ryedaktortablicy" > { T "panyeltminstrymyentov" > B, M "grid" },
//                 DP "panyeltmdyetalizacij" > S "syelyektordyetalizacii" >
//                   C > MP "glavnayapanyeltm" > E2 "ryedaktortablicy" > D "grid" }
struct TLayerScreen {
  Ptr<TaxVizaZover> section = Make<TaxVizaZover>();
  TPanel *Y, *Z, *W, *E, *DP, *C, *MP, *E2;
  TToolBar* T;
  TToolButton* B;
  TEdit *M, *D;
  TTabControl* S;
  int clicks = 0, changes = 0;
  bool refuse = false;

  TLayerScreen() {
    Y = NewControl<TPanel>(section->ClientPanel(), "Y");
    Y->SetAlign(alClient);
    Z = NewControl<TPanel>(Y, "Z");
    Z->SetAlign(alClient);
    W = NewControl<TPanel>(Z, "W");
    W->SetAlign(alClient);
    // kTableEditorName and kGridName are each used twice in this tree: for E and E2, and for M and
    // D. A lookup by name alone is therefore ambiguous, and the tests depend on the nesting to
    // tell the main grid from the detail grid.
    E = NewControl<TPanel>(W, kTableEditorName);
    E->SetAlign(alTop);
    T = NewControl<TToolBar>(E, kToolPanelName);
    B = NewControl<TToolButton>(T, kShowDetailsButtonName);
    B->SetStyle(tbsCheck);
    // The three handlers capture this, so a TLayerScreen must stay at its address while its
    // controls live; don't copy or move it.
    B->OnClick = [this](TControl*) { ++clicks; };
    M = NewControl<TEdit>(E, kGridName);
    DP = NewControl<TPanel>(W, kDetailPanelName);
    DP->SetAlign(alClient);
    S = NewControl<TTabControl>(DP, kDetailSelectorName);
    S->SetAlign(alClient);
    S->SetTabs({"Первая", "Вторая", "Третья"});
    S->OnChange = [this](TControl*) { ++changes; };
    // refuse is read at the moment of the attempted change, so a test may switch the veto on after
    // the screen is built.
    S->OnChanging = [this](TControl*, bool& allow) { allow = !refuse; };
    C = NewControl<TPanel>(S, "C");
    C->SetAlign(alClient);
    MP = NewControl<TPanel>(C, kMainPanelName);
    MP->SetAlign(alClient);
    E2 = NewControl<TPanel>(MP, kTableEditorName);
    E2->SetAlign(alClient);
    D = NewControl<TEdit>(E2, kGridName);
    // Qt gives focus only to widgets in a shown window, so the tests that check Focused() need the
    // show and one round of messages first.
    section->Control()->Widget()->show();
    ProcessMessages();
  }
  // The destructor body runs before the members are destroyed, so section still holds the object
  // while it is finalized.
  ~TLayerScreen() { section->Finalize(); }
};

TEST(SystemKeys, HostIsFoundByExactNameAndClass) {
  TLayerScreen s;
  EXPECT_EQ(GetWaferObj(s.D), s.section->Control());
  EXPECT_EQ(GetWaferHandle(s.M), s.section->Control());
  s.section->Control()->SetName("AXVIZAZOVER");
  EXPECT_EQ(GetWaferObj(s.D), nullptr) << "the host's name is compared exactly";
  s.section->Control()->SetName(kWaferName);
  EXPECT_EQ(GetChildControlI(s.T, kShowDetailsButtonName), s.B);
  EXPECT_EQ(GetChildControlI(s.T, "Knopka_Pokazdyetalizacii"), nullptr);
}

TEST(SystemKeys, TabChangeIsPostedAndStopsAtTheEnds) {
  TLayerScreen s;
  // Rows give the start tab, the key, the tab and number of changes expected, and the veto. From 0
  // the closing bracket leads to 1 with one change; from 2 it stays at 2 with none, so there is no
  // wrap-around. The last row would go from 1 to 2 but is refused.
  struct Case {
    int start, key, expected, changes;
    bool refuse;
  } cases[] = {
      {0, kKeyCloseBracket, 1, 1, false}, {0, kKeyOpenBracket, 0, 0, false}, {2, kKeyCloseBracket, 2, 0, false},
      {2, kKeyOpenBracket, 1, 1, false},  {1, kKeyCloseBracket, 1, 0, true},
  };
  for (const auto& c : cases) {
    // The start tab is set before the counter is cleared and before this row's veto applies, so
    // the setup can't add to the count.
    s.S->SetTabIndex(c.start);
    s.changes = 0;
    s.refuse = c.refuse;
    // The key counts as handled even in the rows where the tab can't move.
    EXPECT_TRUE(HandleSystemKey(s.D, c.key, ssCtrl));
    EXPECT_EQ(s.S->TabIndex(), c.start) << "posted: nothing before the key handler returns";
    ProcessMessages();
    EXPECT_EQ(s.S->TabIndex(), c.expected) << c.start << " " << c.key;
    EXPECT_EQ(s.changes, c.changes) << c.start << " " << c.key;
  }
}

TEST(SystemKeys, TheLayerModalFormHostsTheTabChangeOfItsScreen) {
  TLayerScreen s;
  auto* form = new TLayerModalForm();
  // Moving Y takes the whole screen out of the section's client panel, so the search upwards from
  // D now ends at the form.
  s.Y->SetParent(form);
  EXPECT_EQ(GetWaferObj(s.D), form);
  s.S->SetTabIndex(0);
  EXPECT_TRUE(HandleSystemKey(s.D, kKeyCloseBracket, ssCtrl));
  ProcessMessages();
  EXPECT_EQ(s.S->TabIndex(), 1);
  EXPECT_EQ(s.changes, 1);
  FreeControl(form);
}

TEST(SystemKeys, DetailButtonTogglesAndMovesTheFocus) {
  TLayerScreen s;
  s.M->SetFocus();
  EXPECT_TRUE(HandleSystemKey(s.M, kKeyL, ssCtrl));
  EXPECT_TRUE(s.B->Down());
  EXPECT_EQ(s.clicks, 1);
  EXPECT_TRUE(s.D->Focused()) << "opened: the detail grid";
  // The key is sent on behalf of M although D has the focus: the handler works from the control it
  // is given.
  EXPECT_TRUE(HandleSystemKey(s.M, kKeyL, ssCtrl));
  EXPECT_FALSE(s.B->Down());
  EXPECT_TRUE(s.M->Focused()) << "closed: back to the grid";
  // Round 0 disables the button, round 1 enables but hides it. Either way the key is still taken,
  // the button stays up and clicks keeps the 2 from the presses above.
  for (int round = 0; round < 2; ++round) {
    if (round == 0) s.B->SetEnabled(false);
    else {
      s.B->SetEnabled(true);
      s.B->SetVisible(false);
    }
    EXPECT_TRUE(HandleSystemKey(s.M, kKeyL, ssCtrl));
    EXPECT_FALSE(s.B->Down());
    EXPECT_EQ(s.clicks, 2);
  }
}

TEST(SystemKeys, LevelsSwitchBetweenTheMainAndTheDetailGrid) {
  TLayerScreen s;
  s.M->SetFocus();
  EXPECT_TRUE(HandleSystemKey(s.M, kKeyQuote, ssCtrl));
  EXPECT_TRUE(s.D->Focused());
  EXPECT_TRUE(HandleSystemKey(s.D, kKeySemicolon, ssCtrl));
  EXPECT_TRUE(s.M->Focused());
}

TEST(SystemKeys, KeysOutsideTheTableOrWithoutCtrlArePassedOn) {
  TLayerScreen s;
  EXPECT_FALSE(HandleSystemKey(s.M, kKeyL, 0));
  EXPECT_FALSE(HandleSystemKey(s.M, kKeyP, ssCtrl)) << "Ctrl+P without Alt";
  EXPECT_FALSE(HandleSystemKey(s.M, VK_CONTROL, ssCtrl));
  EXPECT_FALSE(HandleSystemKey(s.M, 'Q', ssCtrl));
  // A grid in no layer screen: the key is taken and nothing happens.
  auto* form = new TForm();
  auto* lone = NewControl<TEdit>(form, kGridName);
  for (int key : {kKeyL, kKeySemicolon, kKeyOpenBracket, kKeyCloseBracket, kKeyQuote})
    EXPECT_TRUE(HandleSystemKey(lone, key, ssCtrl)) << key;
  EXPECT_TRUE(HandleSystemKey(lone, kKeyP, ssCtrl | ssAlt));
  // Runs whatever the keys may have posted while the lone grid still exists.
  ProcessMessages();
  FreeControl(form);
}

TEST(SystemKeys, APostedMessageForAGridFreedMeanwhileDoesNothing) {
  TLayerScreen s;
  auto* extra = NewControl<TEdit>(s.E2, "lost");
  EXPECT_TRUE(PostHostMessage(s.section->Control(), kMsgChangeTab, 1, extra));
  // The grid is freed between posting and delivery, so the message arrives with a sender that is
  // gone. The tab stays at 0, where a delivered step of 1 would have given 1.
  FreeControl(extra);
  ProcessMessages();
  EXPECT_EQ(s.S->TabIndex(), 0);
  EXPECT_FALSE(PostHostMessage(nullptr, kMsgChangeTab, 1, s.D));
}

}  // namespace
}  // namespace vt
