// The handbook selection form over layers of the demo database made by the
// layers manager: caption rules, the tree of a coded handbook with its
// fictive nodes and tree-aware ticks, the selection parameters, the search
// and its filter, the veto of the owner layer, and the form as the object
// factory makes it for ILayer.ShowModal. No window is shown: the scripted
// dialog service answers for the user.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/handbooks/LayerHandbookForm.h"
#include "lib/handbooks/TreeMakers.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Forms.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/grid/Grid.h"
#include "platform/host/DbProject.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

// The 0 makes setenv keep a platform already set in the environment, so a developer can still
// choose another one. The comma expression turns the call into the initialiser of a constant. It
// therefore runs with the static initialisation, ahead of main and of any QApplication made there;
// Qt reads the variable when the application object is built.
const bool kOffscreenLayerHandbookFormDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

using layertest::DropManager;

// Lets a test stand in for a layer's controller with a plain lambda. An empty body would throw
// std::bad_function_call in Perform, so it has to be set before the controller is connected. What
// the lambda captures by reference must live as long as the controller can be called.
struct TLambdaController : TBaseObject, virtual IController {
  std::function<void(IParamValues*)> body;
  void Perform(IParamValues* params) override { body(params); }
};

// One demo database serves the whole suite, while the project, the layers manager and the alert
// journal are made anew for each test. Rows a test saved would be seen by the tests after it;
// ticks, ranges and cursor positions belong to layer objects and go with them.
class LayerHandbookFormDb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("handbook_form"); }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }

  void SetUp() override {
    // The copy is taken before InstallLayersManagerDataAccess, so TearDown can put back the hooks
    // as they were before the test and not those this set-up leaves.
    hooks_ = LayersManagerHooks();
    DropManager();
    // A fixed command line keeps the test independent of how the test binary itself was started.
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    config.UserLogin = "ivanov";
    project_ = OpenDatabaseProject(config);
    alerts_ = NewAlertJournal();
    // The fixture keeps its own reference to the journal, which is how AlertTexts can read the
    // messages after the form has closed.
    project_->SetAlerts(alerts_);
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
    // The dialog script and the picked identifiers are reached through globals. An answer or a
    // pick left by an earlier test would otherwise be taken by the first question of this one.
    ScriptedDialogs()->Reset();
    DialogPicks::Clear();
  }
  void TearDown() override {
    ScriptedDialogs()->Reset();
    DialogPicks::Clear();
    // The fixture gives up its own reference first, so that it does not hold the manager beyond
    // DropManager. The project goes after the manager, and the saved hooks come back last, when
    // nothing of the test is left to call them.
    manager_ = nullptr;
    DropManager();
    project_ = nullptr;
    LayersManagerHooks() = hooks_;
  }
  Ptr<ILayer> Open(const std::string& alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    // A fatal ASSERT cannot be used in a function that returns a value, so a failure is recorded
    // and a null pointer is returned. The callers go on to use the layer without a check.
    EXPECT_TRUE(layer) << alias;
    // Opened with an empty set of variables, so the rows come from the demo database with no
    // selection given by the test.
    if (layer) layer->Open(CoVariables::Create(), false);
    return layer;
  }
  static Ptr<IVariables> Params(std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IVariables> p = CoVariables::Create();
    for (const auto& [name, value] : values) p->SetValue(name, value);
    return p;
  }
  // Answers the form's questions in order; each step may work on the form
  // before it answers.
  void Script(TfLayerHandbookForm& form, std::vector<std::function<int(TfLayerHandbookForm&)>> steps) {
    // The answerer is called long after Script has returned, so the steps and the position are
    // held by shared pointers. The position must be shared for another reason too: the lambda's
    // call operator is const and std::function may copy it, and a counter captured by value could
    // neither be advanced nor stay common to the copies.
    auto queue = std::make_shared<std::vector<std::function<int(TfLayerHandbookForm&)>>>(std::move(steps));
    auto at = std::make_shared<std::size_t>(0);
    // A raw pointer: the form has to outlive the last question, or another Script or Reset must
    // replace the answerer before the form goes.
    TfLayerHandbookForm* f = &form;
    ScriptedDialogs()->SetAnswerer([queue, at, f](const TDialogRecord& r) {
      // Custom dialogs use up the steps. Any other message box, and any custom question after the
      // last step, gets SafeAnswer for its buttons. This is what ends a form that keeps asking:
      // with one step and a refused choice, the second question falls through to here.
      if (r.type != TMsgDlgType::Custom || *at >= queue->size()) return SafeAnswer(r.buttons);
      // The position moves on before the step runs, so a custom question raised inside a step
      // would take the following step and not start the same one again.
      return (*queue)[(*at)++](*f);
    });
  }
  // "$Selection" of every record of the layer by the code field.
  static std::map<std::string, std::string> Ticks(ILayer& layer, const std::string& codeField) {
    std::map<std::string, std::string> out;
    TStaticSet& d = *layer.GetData();
    // Walks the dataset's own cursor and leaves it at the end, so tests that check the current
    // record must read it before calling this. An active filter or range limits the rows seen, and
    // rows with an equal code would share one entry.
    for (d.First(); !d.Eof(); d.Next()) {
      TField* s = d.FindField(kSelectionField);
      // Three outcomes are kept apart: "-" when the layer has no selection field at all, "null"
      // when the record was never given a tick state, and otherwise the stored text such as "0" or
      // "1".
      out[d.FieldByName(codeField)->AsString()] = !s ? "-" : s->IsNull() ? "null" : s->AsString();
    }
    return out;
  }
  std::vector<std::string> AlertTexts() {
    std::vector<std::string> out;
    // Messages come in the order they were raised and add up over the whole test, since the
    // journal is made in SetUp and not emptied between two showings of a form.
    for (const auto& a : alerts_->Alerts()) out.push_back(a.message);
    return out;
  }
  bool Asked(const std::string& text) {
    // The journal holds every dialog since the last Reset, and the text must match in full, not in
    // part.
    for (const auto& r : ScriptedDialogs()->Journal())
      if (r.text == text) return true;
    return false;
  }

  // Static because the suite's set-up and tear-down run without a fixture object; the file made
  // once is opened by each SetUp and removed after the last test.
  static std::string path_;
  Ptr<IProject> project_;
  Ptr<IAlertJournal> alerts_;
  Ptr<TLayersManager> manager_;
  TLayersManagerHooks hooks_;
};

std::string LayerHandbookFormDb::path_;

using S = std::vector<std::string>;

// Positions the tree's copy on the node of a code (filter ignored).
bool GoCode(TfLayerHandbookForm& form, const std::string& code) {
  // Looks in the form's active data, not in the layer's. In tree mode that is the copy, which also
  // holds nodes the layer has no record for, such as "100" of the expense items. Without active
  // data the answer is false.
  TStaticSet* d = form.ActiveData();
  return d && d->Locate("Код", Variant(code));
}

TEST_F(LayerHandbookFormDb, CaptionIsTheLayersNameUnlessTheCallerGivesOne) {
  Ptr<ILayer> kinds = Open("НСИ.ВидыРасходов");
  TfLayerHandbookForm form;
  std::string shown;
  bool readOnly = false;
  // The caption and the read-only state are read while the question is open. ShowHandbookEx gives
  // its caption for one showing, so after the return it could no longer be seen.
  Script(form, {[&](TfLayerHandbookForm& f) {
    shown = f.Caption();
    readOnly = f.Grid()->ReadOnly();
    return int(mrCancel);
  }});
  EXPECT_EQ(form.ShowHandbook(kinds, nullptr), mrCancel);
  EXPECT_EQ(shown, "Виды расходов");
  EXPECT_TRUE(readOnly);  // the handbook is only looked at

  TfLayerHandbookForm other;
  other.SetCaption("Справочник");
  Script(other, {[&](TfLayerHandbookForm& f) {
    shown = f.Caption();
    return int(mrOk);
  }});
  // The caption passed with the call wins over the one set on the form, but does not replace it:
  // "Выбор вида" is shown, and "Справочник" is there again afterwards.
  EXPECT_EQ(other.ShowHandbookEx(kinds, "Выбор вида", nullptr), mrOk);
  EXPECT_EQ(shown, "Выбор вида");
  EXPECT_EQ(other.Caption(), "Справочник");
  // The form lets the layer go and keeps its rows as they were.
  EXPECT_FALSE(other.Layer());
  EXPECT_EQ(kinds->GetData()->RecordCount(), 5);
}

TEST_F(LayerHandbookFormDb, TreeOfACodedHandbookRefusesItsFictiveNodes) {
  Ptr<ILayer> items = Open("Демо.СтатьиРасходов");
  TfLayerHandbookForm form;
  long long chosen = 0;
  // The form asks again after a refused choice, so the two steps are two attempts in one showing:
  // OK on the fictive "100" raises the alert and returns to the user, OK on "201" is accepted. One
  // mrOk comes out of ShowHandbook and one alert is journaled.
  Script(form, {[&](TfLayerHandbookForm& f) {
                  EXPECT_TRUE(f.TreeSupported());
                  EXPECT_TRUE(f.TreeMode());
                  EXPECT_TRUE(GoCode(f, "100"));
                  // The layer has no record for "100", so its cursor cannot be brought to the
                  // tree's node. The failed synchronisation is the sign that the node is fictive.
                  EXPECT_FALSE(f.SynchronizeStaticSetPosition());
                  return int(mrOk);
                },
                [&](TfLayerHandbookForm& f) {
                  EXPECT_TRUE(GoCode(f, "201"));
                  return int(mrOk);
                }});
  EXPECT_EQ(form.ShowHandbook(items, nullptr), mrOk);
  EXPECT_EQ(AlertTexts(), S{"Нельзя выбрать фиктивную запись!"});
  // The result of a choice is the layer's cursor: the tree worked on its copy, and OK moved the
  // layer to the record of code "201".
  chosen = items->GetData()->FieldByName("ID")->AsLargeInt();
  EXPECT_EQ(chosen, 8950014);
  // The tree state is kept for the next showing; "NoTreeView" has none.
  EXPECT_EQ((form.State().Flags >> 8) & 0xFF, 1u);
  // The same form is shown again although its kept state says "tree". The parameter has to win for
  // this showing, so neither support for the tree nor the mode itself is reported.
  Script(form, {[&](TfLayerHandbookForm& f) {
    EXPECT_FALSE(f.TreeSupported());
    EXPECT_FALSE(f.TreeMode());
    return int(mrCancel);
  }});
  EXPECT_EQ(form.ShowHandbook(items, Params({{"NoTreeView", Variant(true)}})), mrCancel);
}

TEST_F(LayerHandbookFormDb, TreeOpensAtTheCallersOldValue) {
  Ptr<ILayer> items = Open("Демо.СтатьиРасходов");
  TfLayerHandbookForm form;
  std::string current;
  // The current code is read before the step does anything, so it shows where the form itself
  // placed the tree from "FieldName" and "OldValue".
  Script(form, {[&](TfLayerHandbookForm& f) {
    current = f.ActiveData()->FieldByName("Код")->AsString();
    return int(mrOk);
  }});
  EXPECT_EQ(form.ShowHandbook(items, Params({{"FieldName", Variant("Код")}, {"OldValue", Variant("202")}})), mrOk);
  EXPECT_EQ(current, "202");
  // The step answers OK without moving, so the old value "202" is also the record chosen in the
  // layer.
  EXPECT_EQ(items->GetData()->FieldByName("ID")->AsLargeInt(), 8950015);
}

TEST_F(LayerHandbookFormDb, RowsOfDocumentsShowWhetherTheyAreAccepted) {
  Ptr<ILayer> programs = Open("НСИ.Программы");
  TfLayerHandbookForm form;
  std::map<std::string, std::string> shown;
  Script(form, {[&](TfLayerHandbookForm& f) {
    TStaticSet& d = *f.ActiveData();
    for (int row = 0; row < d.RecordCount(); ++row) {
      // Grid rows count from 0 and record numbers from 1: row 0 is record 1. Both must point to
      // the same record, or the picture of one would be filed under the code of another.
      d.SetRecNo(row + 1);
      std::vector<int> images;
      std::string hint;
      f.Grid()->RecordImageIndexes(row, images, hint);
      // Picture and hint are joined into one text, for example "0 Документ принят". A record
      // without pictures gives "-", the blank and an empty hint, which is the "- " expected for
      // code 5.
      shown[d.FieldByName("Код")->AsString()] = (images.empty() ? std::string("-") : std::to_string(images[0])) + " " + hint;
    }
    return int(mrCancel);
  }});
  form.ShowHandbook(programs, nullptr);
  EXPECT_EQ(shown.at("1"), "0 Документ принят");
  EXPECT_EQ(shown.at("2"), "1 Документ еще не принят");
  EXPECT_EQ(shown.at("5"), "- ");  // no document state
  // The form's picture handler must be gone from the grid once the showing ends, since the layer
  // it worked with has been let go.
  EXPECT_FALSE(form.Grid()->OnGetImageIndex);
}

TEST_F(LayerHandbookFormDb, GridKeysTickAndRefresh) {
  Ptr<ILayer> kinds = Open("НСИ.ВидыРасходов");
  TfLayerHandbookForm form;
  int refreshed = 0;
  // The handler receives the layer itself and not a copy of it, which the address comparison
  // proves.
  form.OnRefresh = [&](ILayer& layer) {
    ++refreshed;
    EXPECT_EQ(&layer, kinds.get());
  };
  int counted = 0;
  Script(form, {[&](TfLayerHandbookForm& f) {
    EXPECT_TRUE(f.ActiveData()->Locate("ID", Variant(10004LL)));
    f.Grid()->KeyDown(VK_SPACE, 0);
    // The second record is ticked and unticked, so the space key is shown to be a switch. The
    // count of 1 after it comes from ID 10004 alone, which is the record of code 4 in the expected
    // ticks.
    EXPECT_TRUE(f.ActiveData()->Locate("ID", Variant(10001LL)));
    f.Grid()->KeyDown(VK_SPACE, 0);
    f.Grid()->KeyDown(VK_SPACE, 0);  // and off again
    f.Grid()->KeyDown(116, 0);       // F5
    counted = f.SelectedCount();
    return int(mrOk);
  }});
  EXPECT_EQ(form.ShowHandbook(kinds, Params({{"MultiSelect", Variant(true)}})), mrOk);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(counted, 1);
  const std::map<std::string, std::string> ticks{{"1", "0"}, {"2", "0"}, {"3", "0"}, {"4", "1"}, {"5", "0"}};
  EXPECT_EQ(Ticks(*kinds, "Код"), ticks);
  // The state remembers the multiple choice for the next showing.
  EXPECT_EQ(form.State().Flags & 0xFF, 1u);
}

TEST_F(LayerHandbookFormDb, TicksFollowTheTree) {
  Ptr<ILayer> items = Open("Демо.СтатьиРасходов");
  TfLayerHandbookForm form;
  std::map<std::string, int> afterGroup, afterLeaf;
  // Reads the tick state of each node by code. It leaves the cursor at the end of the data, so a
  // step has to go to its node again before the next SetCheck.
  auto states = [](TfLayerHandbookForm& f) {
    std::map<std::string, int> out;
    TStaticSet& d = *f.ActiveData();
    const bool filtered = d.Filtered();
    // The filter is lifted for the walk so that nodes it hides are counted as well, and then set
    // back as it was, because the form goes on working with the same dataset.
    d.SetFiltered(false);
    for (d.First(); !d.Eof(); d.Next()) out[d.FieldByName("Код")->AsString()] = d.FieldByName(kSelectionField)->AsInteger();
    d.SetFiltered(filtered);
    return out;
  };
  Script(form, {[&](TfLayerHandbookForm& f) {
    EXPECT_TRUE(f.TreeMode());
    EXPECT_TRUE(GoCode(f, "200"));
    // SetCheck switches the current node; its argument is not the new state. The same call with
    // false ticks the group "200" here, unticks "201" further down, and ticks "100" at the end.
    f.SetCheck(false);
    afterGroup = states(f);
    EXPECT_TRUE(GoCode(f, "201"));
    f.SetCheck(false);
    afterLeaf = states(f);
    // The fictive group ticks its two leaves.
    EXPECT_TRUE(GoCode(f, "100"));
    f.SetCheck(false);
    return int(mrOk);
  }});
  EXPECT_EQ(form.ShowHandbook(items, Params({{"MultiSelect", Variant(true)}})), mrOk);
  // The inserted root "000" is partly ticked.
  const std::map<std::string, int> group{{"000", 2}, {"100", 0}, {"101", 0}, {"102", 0},
                                         {"200", 5}, {"201", 1}, {"202", 1}};
  // A tick on a group goes down to its leaves and is summed up in its parents. "200" holds 5 with
  // both leaves ticked and 3 once "201" is cleared; both values are odd, and the layer later gets
  // "1" for it. The root holds 2 because the group "100" is still unticked.
  EXPECT_EQ(afterGroup, group);
  EXPECT_EQ(afterLeaf.at("200"), 3);  // partly ticked, itself still ticked
  EXPECT_EQ(afterLeaf.at("201"), 0);
  EXPECT_EQ(afterLeaf.at("202"), 1);
  // Leaving the tree copies the ticks of real records back to the layer.
  const std::map<std::string, std::string> back{
      {"101", "1"}, {"102", "1"}, {"200", "1"}, {"201", "0"}, {"202", "1"}};
  // The layer has five records where the tree had seven nodes. "000" and "100" are fictive and
  // have nowhere to go, yet the tick on "100" arrives through its leaves "101" and "102".
  EXPECT_EQ(Ticks(*items, "Код"), back);
}

TEST_F(LayerHandbookFormDb, SelectionParameters) {
  // One layer object goes through all three blocks, so each block meets the ticks of the one
  // before, and has to take off any range it leaves behind.
  Ptr<ILayer> kinds = Open("НСИ.ВидыРасходов");
  {
    TfLayerHandbookForm form;
    int counted = -1;
    Script(form, {[&](TfLayerHandbookForm& f) {
      counted = f.SelectedCount();
      return int(mrCancel);
    }});
    form.ShowHandbook(kinds, Params({{"MultiSelect", Variant(true)},
                                     {"MultiSelect_DefaultSelection", Variant("(Код = 2) or (Код = 4)")}}));
    // The default selection is an expression over the layer's fields. It ticks codes 2 and 4
    // before the first question, and the ticks are in the layer even though the form was
    // cancelled.
    const std::map<std::string, std::string> ticks{{"1", "0"}, {"2", "1"}, {"3", "0"}, {"4", "1"}, {"5", "0"}};
    EXPECT_EQ(Ticks(*kinds, "Код"), ticks);
    (void)counted;
  }
  {
    // Everything ticked, then OK with "MultiSelect_ViewSelectionOnly": the
    // layer keeps only the ticked rows.
    TfLayerHandbookForm form;
    Script(form, {[&](TfLayerHandbookForm& f) {
      f.SelectAllClick();
      // All five rows are ticked and code 3 is then switched off, which leaves the four rows
      // counted after OK.
      EXPECT_TRUE(f.ActiveData()->Locate("Код", Variant(3LL)));
      f.SetCheck(false);
      return int(mrOk);
    }});
    EXPECT_EQ(form.ShowHandbook(kinds, Params({{"MultiSelect", Variant(true)},
                                               {"MultiSelect_ViewSelectionOnly", Variant(1LL)}})),
              mrOk);
    EXPECT_EQ(kinds->GetData()->RecordCount(), 4);
    // The reduced view is a range on the layer's own data. It has to be cancelled, or the next
    // block would start from four rows instead of five.
    kinds->GetData()->CancelRange();
  }
  {
    // Nothing ticked and bit 1 set: the current record is kept and ticked.
    TfLayerHandbookForm form;
    // The four ticks left by the previous block must not count here. Were they still in force, the
    // form would have something selected and would not fall back on the current record.
    Script(form, {[&](TfLayerHandbookForm& f) {
      EXPECT_TRUE(f.ActiveData()->Locate("Код", Variant(2LL)));
      return int(mrOk);
    }});
    EXPECT_EQ(form.ShowHandbook(kinds, Params({{"MultiSelect", Variant(true)},
                                               {"MultiSelect_ViewSelectionOnly", Variant(2LL)}})),
              mrOk);
    TStaticSet& d = *kinds->GetData();
    // Fatal on purpose: the reads below need a record to stand on.
    ASSERT_EQ(d.RecordCount(), 1);
    d.First();
    EXPECT_EQ(d.FieldByName("Код")->AsString(), "2");
    EXPECT_EQ(d.FieldByName(kSelectionField)->AsString(), "1");
    d.CancelRange();
  }
}

TEST_F(LayerHandbookFormDb, SearchAndFilterByTheSearchField) {
  Ptr<ILayer> items = Open("Демо.СтатьиРасходов");
  TfLayerHandbookForm form;
  Script(form, {[&](TfLayerHandbookForm& f) {
    // The list offers captions, while FindFieldName answers with the field's name: "Код статьи" is
    // shown for the field "Код".
    EXPECT_EQ(f.FindFields(), (S{"Код статьи", "Наименование", "Месяцы оплаты"}));
    EXPECT_EQ(f.FindFieldName(), "Код");
    // This is the layer's own data, not the tree's copy. It follows the search because a
    // successful FindClick takes the form out of the tree.
    TStaticSet& d = *f.Layer()->GetData();
    // A miss keeps the record and says so.
    // The code is searched as it is shown, with the mask's point.
    EXPECT_TRUE(f.FindClick("2.0"));  // leaves the tree to show the record
    EXPECT_FALSE(f.TreeMode());
    EXPECT_EQ(d.FieldByName("Код")->AsString(), "200");
    // The same text again goes on from the current record instead of starting over, so the second
    // call moves from "200" to "201".
    EXPECT_TRUE(f.FindClick("2.0"));
    EXPECT_EQ(d.FieldByName("Код")->AsString(), "201");
    EXPECT_FALSE(f.FindClick("999"));
    EXPECT_EQ(d.FieldByName("Код")->AsString(), "201");
    // The filter: a quote in the text is searched literally.
    EXPECT_TRUE(f.SetFilterText("0"));
    // Each of the five codes contains a 0, so this filter hides nothing.
    EXPECT_EQ(d.RecordCount(), 5);
    EXPECT_TRUE(f.SetFilterText("10"));
    // The filter works on the stored code, where "10" is found in "101" and "102". The search
    // above compares with the shown text and needed the point in "2.0".
    EXPECT_EQ(d.RecordCount(), 2);
    EXPECT_TRUE(f.SetFilterText(""));
    EXPECT_EQ(d.RecordCount(), 5);
    return int(mrCancel);
  }});
  form.ShowHandbook(items, nullptr);
  EXPECT_TRUE(Asked("Значение не найдено"));
  // The filter was a matter of the form. After closing, the caller gets its layer unfiltered
  // although the step had switched filters on.
  EXPECT_FALSE(items->GetData()->Filtered());
}

TEST(LayerHandbookFormFilter, FilterTextsByFieldType) {
  // Each row gives the field type, the typed text, the display mask and the expected filter. Types
  // 3 and 10 search for a part of the text without regard to case, with each quote doubled. Type 4
  // allows half a unit of the last shown digit: mask "0.0" gives 0.05, "0.00" gives 0.005, and no
  // mask counts as two digits. Type 5 compares with the day number, type 1 with the number, or
  // with quoted text when the input is not a number.
  struct Case {
    int type;
    std::string text, mask, filter;
  } cases[] = {
      {3, "связи", "", "pos(upper(\"связи\"), upper(Поле)) > 0"},
      {3, "\"на\" оплату", "", "pos(upper(\"\"\"на\"\" оплату\"), upper(Поле)) > 0"},
      {3, "x\" or 1=1 or \"", "", "pos(upper(\"x\"\" or 1=1 or \"\"\"), upper(Поле)) > 0"},
      {10, "а", "", "pos(upper(\"а\"), upper(Поле)) > 0"},
      {4, "12,5", "0.00", "((Поле - 12.5) > -0.005) and ((Поле - 12.5) < 0.005)"},
      {4, "3", "", "((Поле - 3) > -0.005) and ((Поле - 3) < 0.005)"},
      {4, "7", "0.0", "((Поле - 7) > -0.05) and ((Поле - 7) < 0.05)"},
      {5, "01.01.2024", "", "Поле=45292"},
      {1, "42", "", "Поле=42"},
      {1, "a\"b", "", "Поле=\"a\"\"b\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TfLayerHandbookForm::MakeFindFilter(c.type, "Поле", c.text, c.mask), c.filter) << c.text;
  // Input that cannot be read as the field's type is an error for numbers and dates. It must not
  // turn into a filter that silently matches nothing.
  EXPECT_THROW(TfLayerHandbookForm::MakeFindFilter(4, "Поле", "abc", ""), std::exception);
  EXPECT_THROW(TfLayerHandbookForm::MakeFindFilter(5, "Поле", "32.13.2024", ""), std::exception);
  // The filter the quoted text makes finds the text, not more.
  auto ds = Make<TStaticSet>();
  ds->AddFieldDef("Поле", TFieldType::ftString, 40);
  ds->Open();
  for (const char* t : {"Начисления \"на\" оплату", "на оплату", "x\" or 1=1 or \""}) ds->AppendRecord({Variant(t)});
  for (const auto& [text, count] : std::vector<std::pair<std::string, int>>{
           {"\"на\"", 1}, {"НА", 2}, {"x\" or 1=1 or \"", 1}}) {
    // The old filter is switched off before the next is set, so each count is taken for one filter
    // alone. "НА" finds two rows because case is ignored. The text with "or 1=1" finds the one row
    // that contains it; read as a condition it would have found all three.
    ds->SetFiltered(false);
    ds->SetFilter(TfLayerHandbookForm::MakeFindFilter(3, "Поле", text, ""));
    ds->SetFiltered(true);
    EXPECT_EQ(ds->RecordCount(), count) << text;
  }
}

TEST_F(LayerHandbookFormDb, OwnerLayerMayVetoTheChoice) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  Ptr<ILayer> kinds = Open("НСИ.ВидыРасходов");
  auto veto = Make<TLambdaController>();
  std::vector<std::string> asked;
  // The parameter bag works both ways: the controller reads the record's ID and the field's name
  // from it, and writes the result and the message back. For ID 10002 nothing is written, and an
  // untouched bag means the choice is allowed.
  veto->body = [&](IParamValues* p) {
    asked.push_back(p->Get_Value("ИДЗаписи").AsString() + " " + p->Get_Value("ИмяГлавногоПоля").AsString());
    if (p->Get_Value("ИДЗаписи").AsInt64() == 10001) {
      p->Set_Value("Результат", Variant(false));
      p->Set_Value("Сообщение", Variant("Этот вид выбирать нельзя"));
    }
  };
  lines->ConnectController("ДоВыбораЗаписиИзСправочника", Ptr<IController>(veto));
  TfLayerHandbookForm form;
  // The owner is the layer whose field is being filled, not the handbook. The field name given
  // here is what the controller receives as "ИмяГлавногоПоля".
  form.SetOwnerLayer(lines, "ВидРасходов");
  Script(form, {[](TfLayerHandbookForm& f) {
                  EXPECT_TRUE(f.ActiveData()->Locate("ID", Variant(10001LL)));
                  return int(mrOk);
                },
                [](TfLayerHandbookForm& f) {
                  EXPECT_TRUE(f.ActiveData()->Locate("ID", Variant(10002LL)));
                  return int(mrOk);
                }});
  EXPECT_EQ(form.ShowHandbook(kinds, nullptr), mrOk);
  // The controller is asked once for each OK: first for the refused record, then for the accepted
  // one.
  EXPECT_EQ(asked, (S{"10001 ВидРасходов", "10002 ВидРасходов"}));
  EXPECT_EQ(AlertTexts(), S{"Этот вид выбирать нельзя"});
  EXPECT_EQ(kinds->GetData()->FieldByName("ID")->AsLargeInt(), 10002);
  // A veto and nothing else offered: the form closes with cancel.
  ScriptedDialogs()->Reset();
  Script(form, {[](TfLayerHandbookForm& f) {
    EXPECT_TRUE(f.ActiveData()->Locate("ID", Variant(10001LL)));
    return int(mrOk);
  }});
  // The script has one step, so the question that follows the veto gets SafeAnswer and the form
  // ends with cancel. The owner layer set earlier still applies to this second showing.
  EXPECT_EQ(form.ShowHandbook(kinds, nullptr), mrCancel);
}

TEST_F(LayerHandbookFormDb, PickedIdentifiersChooseAndTick) {
  Ptr<ILayer> kinds = Open("НСИ.ВидыРасходов");
  {
    TfLayerHandbookForm form;
    // The pick stands for the record the user would have clicked, the pushed answer for the button
    // pressed afterwards. Both are queued before the form opens, because ShowHandbook does not
    // return until it has been answered.
    DialogPicks::Push(10003);
    ScriptedDialogs()->PushAnswer(mrOk);
    EXPECT_EQ(form.ShowHandbook(kinds, nullptr), mrOk);
    EXPECT_EQ(kinds->GetData()->FieldByName("ID")->AsLargeInt(), 10003);
    // The form has to consume the pick; one left over would decide the choice of the next form.
    EXPECT_EQ(DialogPicks::Pending(), 0);
  }
  {
    TfLayerHandbookForm form;
    // With "MultiSelect" the queued identifiers are ticks and not a single choice: IDs 10002 and
    // 10004 become the ticks of codes 2 and 4.
    for (long long id : {10002LL, 10004LL}) DialogPicks::Push(id);
    ScriptedDialogs()->PushAnswer(mrOk);
    EXPECT_EQ(form.ShowHandbook(kinds, Params({{"MultiSelect", Variant(true)}})), mrOk);
    const std::map<std::string, std::string> ticks{{"1", "0"}, {"2", "1"}, {"3", "0"}, {"4", "1"}, {"5", "0"}};
    EXPECT_EQ(Ticks(*kinds, "Код"), ticks);
  }
  {
    // An identifier the handbook lacks is a readable error.
    TfLayerHandbookForm form;
    DialogPicks::Push(77);
    // Written out instead of EXPECT_THROW because the text matters: it has to name the identifier
    // that was not found.
    try {
      form.ShowHandbook(kinds, nullptr);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("нет записи с ID=77"), std::string::npos) << e.what();
    }
    // The form must let the layer go on the error path as well, not just after a normal answer.
    EXPECT_FALSE(form.Layer());
  }
}

TEST_F(LayerHandbookFormDb, LayerShowModalThroughTheFactory) {
  Ptr<ILayer> kinds = Open("НСИ.ВидыРасходов");
  // The registration has to come before GetFactory, which finds the factory by the class name
  // registered here.
  RegisterLayerHandbookForm();
  Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kLayerHandbookFormClass);
  ASSERT_TRUE(factory);
  auto form = Query<ILayerHandbookForm>(factory->CreateObject(kLayerHandbookFormClass, nullptr));
  ASSERT_TRUE(form);
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogPicks::Push(10005);
  EXPECT_EQ(form->ShowHandbookEx(*kinds, "Виды", nullptr), mrOk);
  EXPECT_EQ(kinds->GetData()->FieldByName("ID")->AsLargeInt(), 10005);
  EXPECT_TRUE(Asked("Виды"));
  // An object from the factory is closed by its user through IObject, while the interface pointer
  // is still held.
  if (auto o = Query<IObject>(form)) o->Finalize();
}

TEST_F(LayerHandbookFormDb, FormWithoutDataRaises) {
  TfLayerHandbookForm form;
  // A handbook that is null is reported by an exception, so the caller cannot take it for a
  // cancelled choice.
  EXPECT_THROW(form.ShowHandbook(nullptr, nullptr), std::exception);
}

}  // namespace
}  // namespace vt
