// The administration dialogs over the demo database made by the layers
// manager: the layer attribute tree (its registered controllers), the
// natural-key window, the password dialog, the conditional-group and plain
// formula editors and the take-from editor, whose saves change the
// caller's field descriptions only when they go through. No window is
// shown: the scripted dialog service answers for the user.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "lib/admin/FormulaGetInForm.h"
#include "lib/behaviour/TakeFromText.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/handbooks/FormulaEditForm.h"
#include "lib/handbooks/GroupFormulaForm.h"
#include "lib/handbooks/NaturalKeyForm.h"
#include "lib/handbooks/SelectLayerAtrDlg.h"
#include "lib/handbooks/SetUserPasswordForm.h"
#include "lib/layer/LayersManager.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ProjectItem.h"
#include "platform/controls/Controls.h"
#include "platform/controls/ProjectSection.h"
#include "platform/grid/Grid.h"
#include "platform/host/ParamsPanel.h"
#include "platform/controls/Forms.h"
#include "platform/controls/MenuControls.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/host/DbProject.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/ModalForms.h"
#include "platform/host/Project.h"
#include "platform/itf/Controller.h"
#include "support/LayerTestSupport.h"
#include "support/LayersLibrary.h"

namespace vt {
namespace {

// Runs the administration dialogs against a real demo database while a scripted dialog service
// gives the answers. The suite creates the database once and the first test adds its own layers;
// each test then opens a fresh project and layers manager and releases both at the end. Tests fill
// a form or dataset, call the button handlers directly or send Qt events, and compare the
// resulting texts and records. Answers must be queued before the call that opens a dialog. The
// platform variable is set during static initialisation, ahead of the first application object,
// and a value already in the environment is kept.
const bool kOffscreenAdminDialogsDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

using layertest::DropManager;

// Layers whose details form a chain with a cycle: А → Детали (Б);
// Б → Назад (А) and Глубже (В).
const char* const kTreeSql[] = {
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8686201, 'Дерево А', 1, 'LayerData', 0, 0, 'Тест.Дерево.А', 0)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8686202, 'Дерево Б', 1, 'LayerData', 0, 0, 'Тест.Дерево.Б', 0)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8686203, 'Дерево В', 1, 'LayerData', 0, 0, 'Тест.Дерево.В', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition) "
    "VALUES (8686211, 8686201, 'Код', 'Код', 'IntField00', 1, 1, 10)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, "
    "Hidden) VALUES (8686212, 8686201, 'Скрытое', 'Скрытое', 'IntField01', 1, 2, 20, 1)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
    "FieldPosition) VALUES (8686213, 8686201, 'Вид', 'Вид', NULL, 13, 5, 'НСИ.ВидыРасходов', 30)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
    "LinkedName, FieldPosition, Hidden) VALUES (8686214, 8686201, 'Детали', 'Детали', NULL, 14, 5, 'Тест.Дерево.Б', "
    "'Код=Код', 40, 2)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition) "
    "VALUES (8686221, 8686202, 'Код', 'Код', 'IntField00', 1, 1, 10)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition) "
    "VALUES (8686222, 8686202, 'Сумма', 'Сумма', 'FloatField00', 2, 2, 20)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
    "LinkedName, FieldPosition, Hidden) VALUES (8686223, 8686202, 'Назад', 'Назад', NULL, 14, 5, 'Тест.Дерево.А', "
    "'Код=Код', 30, 2)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
    "LinkedName, FieldPosition, Hidden) VALUES (8686224, 8686202, 'Глубже', 'Глубже', NULL, 14, 5, 'Тест.Дерево.В', "
    "'Код=Код', 40, 2)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8686231, 8686203, 'Поле', 'Поле', 'StrField00', 3, 2, 50, 10)",
};

// Alias of the demo layer that the take-from tests read from. They rely on its fields Лимит and
// КодВида, and on its detail Виды and reference Вид staying out of the pick list.
constexpr const char* kSource = "Демо.ЛимитыПоВидам";

// Fixture for every test here. The database file and the seeded flag belong to the suite, while
// the project, manager and hooks belong to one test, so rows written to the database by one test
// are visible to the next, but objects are not shared.
class AdminDialogsDb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    path_ = dbtest::CreateDemoDatabase("admin_dialogs");
    // The flag is static and outlives a run of the suite. When the tests are repeated in one
    // process a new database is created, and without this reset the tree layers would be missing
    // from it.
    seeded_ = false;
  }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }

  void SetUp() override {
    EnsureApplication();
    // The hooks are process-wide and are copied before the data access is installed, so that
    // TearDown can put back exactly what was there before the test.
    hooks_ = LayersManagerHooks();
    // A manager left over from earlier work is dropped first, so that GetLayersManager below
    // answers one for the project opened here.
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    config.UserLogin = "ivanov";
    project_ = OpenDatabaseProject(config);
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
    // Seeding needs an open project and a manager in use, which is why it happens in the first
    // SetUp and not in SetUpTestSuite. Running it a second time would insert the same fixed IDs
    // again.
    if (!seeded_) {
      for (const char* sql : kTreeSql) {
        auto qm = manager_->GetQueryManager();
        // The query manager may still hold parameters from an earlier query; each insert is plain
        // text and starts with none.
        qm->ResetParams();
        qm->ProcessQuery(false, sql);
      }
      seeded_ = true;
      // The manager that ran the inserts is replaced, so that the tests work with one created
      // after the rows existed. The fixture's own reference goes first, because it would otherwise
      // keep the old manager alive past DropManager.
      manager_ = nullptr;
      DropManager();
      manager_ = GetLayersManager(project_);
      manager_->UseManager();
    }
    // Queued answers, picks and texts are global. One left unused by an earlier test would be
    // handed to the first dialog of this one and shift all later answers by one place.
    ScriptedDialogs()->Reset();
    DialogPicks::Clear();
    DialogTexts::Clear();
  }
  // Releases in the reverse order of SetUp: the manager before the project it was obtained for,
  // and the saved hooks last, when nothing of this test is left to use them.
  void TearDown() override {
    ScriptedDialogs()->Reset();
    DialogPicks::Clear();
    DialogTexts::Clear();
    manager_ = nullptr;
    DropManager();
    project_ = nullptr;
    LayersManagerHooks() = hooks_;
  }

  // Writes a subtree as one line by recursion: the node's text, then its children in brackets
  // separated by commas. A leaf has no brackets, so А with the child Детали, which holds Назад and
  // Глубже, gives "А(Детали(Назад,Глубже))" and one comparison checks names, order and depth.
  static std::string Dump(const TTreeView::TTreeNode* node) {
    std::string out = TTreeView::NodeText(node);
    if (node->childCount() == 0) return out;
    out += "(";
    for (int i = 0; i < node->childCount(); ++i) out += (i ? "," : "") + Dump(node->child(i));
    return out + ")";
  }
  // Depth-first search that tests the node itself before its children and answers the first match,
  // or null. A text occurring at several levels, as Код does, is therefore found nearest the start
  // of the walk and not necessarily in the layer meant.
  static const TTreeView::TTreeNode* Find(const TTreeView::TTreeNode* node, const std::string& text) {
    if (TTreeView::NodeText(node) == text) return node;
    for (int i = 0; i < node->childCount(); ++i)
      if (const auto* f = Find(node->child(i), text)) return f;
    return nullptr;
  }

  // The caller's field descriptions: name, role, type, formula.
  struct TRow {
    std::string Name;
    // Role 2 with type 2 is the pair for which the take-from editor proposes SUM, as the test of
    // the three forms checks; rows that name only the field get it.
    int Role = 2, Type = 2;
    // Empty means that the formula field of the record is not assigned at all.
    std::string Formula;
  };
  // Builds the dataset an editor receives from its caller. The rows are committed at the end, so
  // they count as unchanged and whatever an editor does later shows in their update status. The
  // cursor is left on the first record, which the editors take as the edited field unless the test
  // locates another.
  static Ptr<TStaticSet> Fields(const std::vector<TRow>& rows) {
    auto ds = Make<TStaticSet>();
    for (const char* s : {"ИмяПоля", "АгрегирующаяФункция", "НазваниеКолонки", "ИмяПоляБД", "ЗначениеПоУмолчанию",
                          "Маска"})
      ds->AddFieldDef(s, TFieldType::ftString, 255);
    ds->AddFieldDef("Формула", TFieldType::ftString, 2000);
    for (const char* s : {"РольПоля", "ТипПоля", "РазмерПоля", "ПрикладнойТипИД", "Позиция", "ШиринаКолонки"})
      ds->AddFieldDef(s, TFieldType::ftInteger);
    ds->Open();
    // Cached updates must be on before the rows are appended, since CommitUpdates and the statuses
    // read by Snapshot work on that cache.
    ds->SetCachedUpdates(true);
    for (const TRow& r : rows) {
      ds->Append();
      ds->FieldByName("ИмяПоля")->SetAsString(r.Name);
      ds->FieldByName("РольПоля")->SetAsInteger(r.Role);
      ds->FieldByName("ТипПоля")->SetAsInteger(r.Type);
      if (!r.Formula.empty()) ds->FieldByName("Формула")->SetAsString(r.Formula);
      ds->Post();
    }
    ds->CommitUpdates();
    ds->First();
    return ds;
  }
  // Every value of every record with its update status, in order.
  static std::string Snapshot(TStaticSet& ds) {
    std::string out;
    // The walk moves the cursor to the end, so the position is kept and restored. Tests can then
    // take a snapshot between steps that depend on the current record.
    const TBookmark at = ds.GetBookmark();
    for (ds.First(); !ds.Eof(); ds.Next()) {
      // The status is part of the line: a record whose values were restored but which is still
      // marked as modified compares as different, so an undo has to bring back both.
      out += std::to_string(ds.UpdateStatus()) + ":";
      for (int i = 0; i < ds.FieldCount(); ++i) out += ds.Fields(i)->AsString() + "|";
      out += "\n";
    }
    ds.GotoBookmark(at);
    return out;
  }
  // A missing field gives "<нет поля>" and not an empty string, so a cleared formula cannot be
  // mistaken for a deleted field. The search leaves the cursor on the record it finds; locate the
  // edited field again before passing the dataset to another editor.
  static std::string FormulaOf(TStaticSet& ds, const std::string& name) {
    return ds.LocateText("ИмяПоля", name, loCaseInsensitive) ? ds.FieldByName("Формула")->AsString() : "<нет поля>";
  }
  // Adds one destination row to the editor's grid. An empty current name is left unassigned, which
  // stands for a field that does not exist yet: Save then asks for a prefix and creates it under
  // the prefix plus the source name.
  static void AddDest(TfFormulaGetIn& f, const std::string& current, const std::string& source) {
    TStaticSet* d = f.DestFields();
    d->Append();
    if (!current.empty()) d->FieldByName("CurrentLayerFieldName")->SetAsString(current);
    d->FieldByName("SourceLayerFieldName")->SetAsString(source);
    d->Post();
  }
  // The usual formula of these tests: same source, key КодВида, no filter. Fields that share these
  // parts belong to one group in the editor, whichever source field they take.
  static std::string GetIn(const std::string& field) { return FormatGetIn(kSource, field, "КодВида", false, ""); }

  static inline std::string path_;
  static inline bool seeded_ = false;
  TLayersManagerHooks hooks_;
  Ptr<IProject> project_;
  Ptr<TLayersManager> manager_;
};

// --- the attribute tree ----------------------------------------------------

// A screen that keeps its named values.
class TValuesScreen : public TBaseObject, public virtual IUserInterface {
 public:
  Ptr<IView> Get_View() override { return nullptr; }
  // The name is checked first, so asking for a value that was not set gives an empty Variant and
  // does not depend on how the bag treats unknown names.
  Variant Get_PropertyValue(const std::string& n) override { return values->CheckValue(n) ? values->Get_Value(n) : Variant(); }
  void Set_PropertyValue(const std::string& n, const Variant& v) override { values->Set_Value(n, v); }
  void Install(TWinControl*, TAlign) override {}
  void InstallToLayout(const Ptr<ILayoutContainer>&, const std::string&) override {}
  void Uninstall(const Ptr<ILayoutContainer>&) override {}
  int ShowModal(const std::string&) override { return 1; }
  void Notify() override {}
  void Init(IParamValues*) override {}
  Ptr<IParamValues> values = NewParams();
};

TEST_F(AdminDialogsDb, AttributeTreeBuildsChainsLevelsAndEndsOnCycles) {
  // The levels count below the root. With limit 1 only Детали appears, with 2 its own details
  // follow, and 0 sets no limit. Назад leads back to А, which is already on the path, so it is
  // shown but not opened; without that stop the unlimited case would not end.
  struct Case {
    bool fields;
    int level;
    std::string tree;
  } cases[] = {
      {false, 0, "Тест.Дерево.А(Детали(Назад,Глубже))"},  // the detail back to А stays a leaf
      {false, 1, "Тест.Дерево.А(Детали)"},
      {false, 2, "Тест.Дерево.А(Детали(Назад,Глубже))"},
      {true, 1, "Тест.Дерево.А(Код,Детали)"},
  };
  for (const Case& c : cases) {
    // Tree and screen are new for every case, since the test expects exactly one root and a screen
    // on which no button has been pressed.
    TTreeView tree;
    auto ui = Make<TValuesScreen>();
    Ptr<IParamValues> bag = NewParams({{"АлиасСлоя", Variant(std::string("Тест.Дерево.А"))},
                                       {"Дерево", ObjectValue(&tree)},
                                       {"ПоказыватьПоля", Variant(c.fields)},
                                       {"МаксУровень", Variant(c.level)},
                                       {"Интерфейс", Variant(Ptr<IInterface>(ui))}});
    CreateController("Платформа.Интерфейсы.ДеревоПолей.КонтроллерПостроенияДереваАтрибутов")->Perform(bag.get());
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(Dump(tree.topLevelItem(0)), c.tree) << c.fields << " " << c.level;
    EXPECT_FALSE(ui->Get_PropertyValue("Выполнено").AsBool());
  }
  // With the fields and no limit: hidden fields and references stay out.
  TTreeView tree;
  // Поле lies three steps down, under Детали and Глубже, so finding it shows that the limit 0
  // reaches the end of the chain.
  BuildLayerAttributesTree(tree, "Тест.Дерево.А", true, 0);
  const auto* root = tree.topLevelItem(0);
  EXPECT_TRUE(Find(root, "Поле"));
  EXPECT_TRUE(Find(root, "Сумма"));
  EXPECT_FALSE(Find(root, "Скрытое"));
  EXPECT_FALSE(Find(root, "Вид"));
  EXPECT_EQ(Find(root, "Назад")->childCount(), 0);
}

TEST_F(AdminDialogsDb, AttributeTreeButtonsAnswerThePath) {
  TTreeView tree;
  auto ui = Make<TValuesScreen>();
  // Each call gets a new bag but the same tree and screen. What a later call still sees of an
  // earlier one has therefore travelled through these two and not through the bag.
  auto bag = [&] { return NewParams({{"Дерево", ObjectValue(&tree)}, {"Интерфейс", Variant(Ptr<IInterface>(ui))}}); };
  BuildLayerAttributesTree(tree, "Тест.Дерево.А", true, 10);
  // Presses one button, then has the result controller fill the same bag, and joins path and
  // completion flag as "path|flag". Both controllers must share the bag, because the answer is
  // read from it afterwards.
  auto result = [&](const std::string& button) {
    Ptr<IParamValues> b = bag();
    CreateController("Платформа.Интерфейсы.ДеревоПолей." + button)->Perform(b.get());
    CreateController("Платформа.Интерфейсы.ДеревоПолей.ПолучитьРезультат")->Perform(b.get());
    return b->Get_Value("Результат").AsString() + "|" + (b->Get_Value("Выполнено").AsBool() ? "true" : "false");
  };
  EXPECT_EQ(result("КонтроллерКнопкаОк"), "|true");  // nothing selected
  tree.SetSelected(tree.topLevelItem(0));
  EXPECT_EQ(result("КонтроллерКнопкаОк"), "|true");  // the root: the layer itself
  tree.SetSelected(const_cast<TTreeView::TTreeNode*>(Find(tree.topLevelItem(0), "Поле")));
  // The path is made of the node texts below the root joined by dots; the root's own alias is not
  // part of it, which is why selecting the root gave an empty path above.
  EXPECT_EQ(result("КонтроллерКнопкаОк"), "Детали.Глубже.Поле|true");
  // The screen still holds the true set by the OK button. It is cleared so that the false expected
  // next comes with Cancel after a clean start.
  ui->Set_PropertyValue("Выполнено", Variant(false));
  EXPECT_EQ(result("КонтроллерКнопкаОтмена"), "|false");
  // The required entries are checked first.
  Ptr<IParamValues> empty = NewParams();
  EXPECT_THROW(CreateController("Платформа.Интерфейсы.ДеревоПолей.КонтроллерКнопкаОк")->Perform(empty.get()),
               std::exception);
}

// The user in the attribute tree's window: chooses the node of the path
// ("" leaves the selection alone) and clicks the button of the caption.
class TTreeWindowUser : public TBaseObject, public virtual IDialogs, public virtual IModalRunner {
 public:
  TTreeWindowUser(std::string path, std::string button) : path_(std::move(path)), button_(std::move(button)) {}
  int MessageDlg(const std::string&, TMsgDlgType, unsigned buttons, const std::string&) override {
    return SafeAnswer(buttons);
  }
  void ShowMessage(const std::string&) override {}
  // Stands in for the modal loop: it receives the finished form, acts on it and returns its result
  // without showing a window. An unexpected tree or an unknown path ends in mrCancel, which the
  // test sees as a missing result.
  int RunModal(TCustomForm& form) override {
    caption = form.Caption();
    auto* tree = form.findChild<TTreeView*>();
    if (!tree || tree->topLevelItemCount() != 1) return mrCancel;
    shown = TTreeView::NodeText(tree->topLevelItem(0));
    TTreeView::TTreeNode* node = tree->topLevelItem(0);
    // Goes down one level for each part of the path, looking among direct children only. For
    // "Детали.Глубже.Поле" the parts are taken in turn while the rest shrinks to "Глубже.Поле",
    // "Поле" and an empty string. A part that is not found makes node null, which ends the loop.
    for (std::string rest = path_; node && !rest.empty();) {
      const std::size_t dot = rest.find('.');
      const std::string part = rest.substr(0, dot);
      rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
      TTreeView::TTreeNode* next = nullptr;
      for (int i = 0; i < node->childCount() && !next; ++i)
        if (TTreeView::NodeText(node->child(i)) == part) next = node->child(i);
      node = next;
    }
    if (!path_.empty()) {
      if (!node) return mrCancel;
      tree->SetSelected(node);
    }
    // The click runs the form's own handler, and it is that handler which sets the modal result
    // returned below; the user object does not choose the result itself.
    for (TButton* b : form.findChildren<TButton*>())
      if (b->Caption() == button_) b->Click();
    return form.ModalResult();
  }
  bool ChooseFile(bool, const std::string&, const std::string&, std::string&) override { return false; }
  bool ChooseFolder(const std::string&, std::string&) override { return false; }
  bool InputText(const std::string&, const std::string&, std::string&) override { return false; }
  std::string caption, shown;

 private:
  std::string path_, button_;
};

TEST_F(AdminDialogsDb, DescribedControllerShowsTheTreeAndAnswersTheChosenPath) {
  struct Case {
    std::string path, button, result;
    bool done;
  } cases[] = {
      {"Детали.Глубже.Поле", "ОК", "Детали.Глубже.Поле", true},
      {"Детали.Сумма", "ОК", "Детали.Сумма", true},
      {"", "ОК", "", true},  // nothing chosen: the layer itself
      {"Детали.Сумма", "Отмена", "", false},
  };
  Ptr<IDialogs> before = Dialogs();
  for (const Case& c : cases) {
    auto user = Make<TTreeWindowUser>(c.path, c.button);
    SetDialogs(Ptr<IDialogs>(user));
    Ptr<IParamValues> bag = NewParams({{"АлиасСлоя", Variant(std::string("Тест.Дерево.А"))},
                                       {"ИмяИнтерфейса", Variant(std::string(kAttrTreeInterfaceName))},
                                       {"ПоказыватьПоля", Variant(true)},
                                       {"МаксУровень", Variant(10)}});
    // The dialog service is global, so it has to be put back on the error path too; otherwise an
    // exception would leave the following tests with this test's user.
    try {
      CreateController(kAttrTreeShowControllerName)->Perform(bag.get());
    } catch (...) {
      SetDialogs(before);
      throw;
    }
    SetDialogs(before);
    EXPECT_EQ(user->caption, "Выбор поля слоя");
    EXPECT_EQ(user->shown, "Тест.Дерево.А");
    EXPECT_EQ(bag->Get_Value("Результат").AsString(), c.result) << c.path << " " << c.button;
    EXPECT_EQ(bag->Get_Value("Выполнено").AsBool(), c.done) << c.path << " " << c.button;
  }
}

// --- the natural-key window -------------------------------------------------

TEST_F(AdminDialogsDb, NaturalKeyPositionsAndMoves) {
  // The next position is the smallest positive number not in use: 1, 2, 4 gives 3, and 2, 3 gives
  // 1. Zero marks a field outside the key, so two zeros or no records at all also give 1.
  struct Case {
    std::vector<int> used;
    int next;
  } cases[] = {{{1, 2, 4}, 3}, {{0, 0}, 1}, {{}, 1}, {{2, 3}, 1}};
  for (const Case& c : cases) {
    auto ds = Make<TStaticSet>();
    ds->AddFieldDef("ИмяПоля", TFieldType::ftString, 50);
    ds->AddFieldDef("НатуральныйКлюч", TFieldType::ftInteger);
    ds->Open();
    for (std::size_t i = 0; i < c.used.size(); ++i) {
      ds->Append();
      ds->FieldByName("ИмяПоля")->SetAsString("П" + std::to_string(i));
      ds->FieldByName("НатуральныйКлюч")->SetAsInteger(c.used[i]);
      ds->Post();
    }
    EXPECT_EQ(GenerateNaturalKey(*ds, "НатуральныйКлюч"), c.next);
  }
  // A filter hides nothing from the count.
  auto ds = Make<TStaticSet>();
  ds->AddFieldDef("ИмяПоля", TFieldType::ftString, 50);
  ds->AddFieldDef("НатуральныйКлюч", TFieldType::ftInteger);
  ds->Open();
  for (auto [name, key] : {std::pair{"Код", 1}, std::pair{"Год", 2}, std::pair{"Сумма", 3}, std::pair{"Прим", 0}}) {
    ds->Append();
    ds->FieldByName("ИмяПоля")->SetAsString(name);
    ds->FieldByName("НатуральныйКлюч")->SetAsInteger(key);
    ds->Post();
  }
  // With this filter only Прим with its 0 is visible. Counting the visible rows alone would answer
  // 1, a position Код already has; the right answer over all rows is 4.
  ds->SetFilter("НатуральныйКлюч = 0");
  ds->SetFiltered(true);
  EXPECT_EQ(GenerateNaturalKey(*ds, "НатуральныйКлюч"), 4);
  // Turned off again because the positions listed below must cover all four records.
  ds->SetFiltered(false);

  auto positions = [&] {
    std::string out;
    for (ds->First(); !ds->Eof(); ds->Next())
      out += ds->FieldByName("ИмяПоля")->AsString() + "=" + ds->FieldByName("НатуральныйКлюч")->AsString() + " ";
    return out;
  };
  // The last of three key fields moved up twice becomes the first; Cancel
  // writes nothing, OK writes the positions back.
  ds->Locate("ИмяПоля", Variant(std::string("Сумма")));
  {
    TfrmNaturalKey form;
    form.InitData(ds.get(), "НатуральныйКлюч", "ИмяПоля", "НатуральныйКлюч");
    EXPECT_EQ(form.Caption(), "\"НатуральныйКлюч\" для \"Сумма\"");
    // Only the three fields that have a position are listed; Прим with 0 stays out while a key
    // field is being edited.
    EXPECT_EQ(form.Keys()->RecordCount(), 3);
    form.Keys()->Last();
    // The two steps turn Код, Год, Сумма into Код, Сумма, Год and then Сумма, Код, Год. Numbered
    // anew from 1, this gives Код=2, Год=3 and Сумма=1, the values checked after the write.
    form.bbUpClick();
    form.bbUpClick();
    form.Keys()->First();
    EXPECT_EQ(form.Keys()->FieldByName("FieldName")->AsString(), "Сумма");
    EXPECT_FALSE(form.bbUp->Enabled());
    ScriptedDialogs()->PushAnswer(mrCancel);
    // The way a caller uses the window: moves change only the form's own list, and UpdateDetailSS
    // copies them to the dataset. Skipping that call after Cancel is all it takes to discard them.
    if (form.ShowModal() == mrOk) form.UpdateDetailSS();
    EXPECT_EQ(positions(), "Код=1 Год=2 Сумма=3 Прим=0 ");
    form.UpdateDetailSS();
    EXPECT_EQ(positions(), "Код=2 Год=3 Сумма=1 Прим=0 ");
  }
  // A field outside the key joins it at the next free position.
  ds->Locate("ИмяПоля", Variant(std::string("Прим")));
  TfrmNaturalKey form;
  form.InitData(ds.get(), "НатуральныйКлюч", "ИмяПоля", "НатуральныйКлюч");
  form.Keys()->Last();
  EXPECT_EQ(form.Keys()->FieldByName("FieldName")->AsString() + "=" +
                form.Keys()->FieldByName("NaturalKey")->AsString(),
            "Прим=4");
  EXPECT_FALSE(form.bbDown->Enabled());
  // The handler is called directly although its button is disabled, which checks that it holds its
  // own limit and does not depend on the button.
  form.bbDownClick();  // the last row stays last
  EXPECT_EQ(form.Keys()->FieldByName("FieldName")->AsString(), "Прим");
}

// --- the password dialog -----------------------------------------------------

TEST_F(AdminDialogsDb, PasswordDialogMatchesMasksAndForgets) {
  {
    TfSetUserPassword d;
    d.SetUser("ivanov");
    EXPECT_TRUE(d.eUser->ReadOnly());
    d.ePasswd->SetText("секрет1");
    d.ePasswd2->SetText("секрет2");
    d.btnSaveClick();
    EXPECT_FALSE(d.Saved());
    // The edits themselves carry the message, so the mask is removed to make it readable. The
    // typed passwords are gone by then, and a click on either message must first clear both edits
    // and bring the mask back before new typing.
    EXPECT_EQ(d.ePasswd->Text(), kPasswordsDiffer);
    EXPECT_EQ(d.ePasswd2->Text(), kPasswordsDiffer);
    EXPECT_EQ(d.ePasswd->PasswordChar(), 0u);
    d.ePasswd2->Click();
    EXPECT_EQ(d.ePasswd->Text(), "");
    EXPECT_EQ(d.ePasswd2->Text(), "");
    EXPECT_EQ(d.ePasswd->PasswordChar(), U'*');
    EXPECT_EQ(d.ePasswd2->PasswordChar(), U'*');
    // Matching: saved, the edits emptied, the password for the caller only.
    d.ePasswd->SetText("секрет");
    d.ePasswd2->SetText("секрет");
    d.btnSaveClick();
    EXPECT_TRUE(d.Saved());
    EXPECT_EQ(d.ModalResult(), mrOk);
    EXPECT_EQ(d.GetPassword(), "секрет");
    EXPECT_EQ(d.ePasswd->Text() + d.ePasswd2->Text(), "");
  }
  {
    TfSetUserPassword d;
    d.btnSaveClick();  // two empty passwords match
    EXPECT_TRUE(d.Saved());
    EXPECT_EQ(d.GetPassword(), "");
  }
  {
    TfSetUserPassword d;
    d.ePasswd->SetText("x");
    d.ePasswd2->SetText("x");
    d.btnCancelClick();
    EXPECT_FALSE(d.Saved());
    EXPECT_EQ(d.GetPassword(), "");
    EXPECT_EQ(d.ePasswd->Text() + d.ePasswd2->Text(), "");
  }
}

// --- the formula editors ------------------------------------------------------

TEST_F(AdminDialogsDb, GroupFormulaReadsAndWritesTexts) {
  // Pairs a text with the form the editor writes back. Blanks between brackets are dropped but
  // those inside quotes stay, missing outer double quotes are added, and a bare result such as
  // (abc) becomes ('abc'). The condition x>1 is kept without quotes. A nested choice in ELSE
  // counts as part of one element, so that case expects 1.
  struct Case {
    std::string text, written;
    int elements;
  } cases[] = {
      {"\"('abc') + ((x>1)?('a'):('b'))\"", "\"('abc') + ((x>1)?('a'):('b'))\"", 2},
      {"\"( 'abc' ) + ( ( x>1 ) ?( 'a' ):( 'b' ) )\"", "\"('abc') + ((x>1)?('a'):('b'))\"", 2},
      {"\"('a b')\"", "\"('a b')\"", 1},
      {"(x>1)?('a'):((y<2)?('b'):('c'))", "\"((x>1)?('a'):((y<2)?('b'):('c')))\"", 1},
      {"\"(abc)\"", "\"('abc')\"", 1},
  };
  for (const Case& c : cases) {
    TfGroupFormula form;
    ASSERT_TRUE(form.SetCurrentFormula(c.text)) << c.text;
    EXPECT_EQ(static_cast<int>(form.Manager().Elements().size()), c.elements) << c.text;
    EXPECT_EQ(form.GetCurrentFormula(), c.written) << c.text;
  }
  {
    TfGroupFormula form;
    ASSERT_TRUE(form.SetCurrentFormula("\"('abc') + ((x>1)?('a'):('b'))\""));
    TIFStruct* value = form.Manager().Elements()[0];
    TIFStruct* structure = form.Manager().Elements()[1];
    EXPECT_EQ(value->Value(), "'abc'");
    EXPECT_EQ(structure->Part(ispIf)[0]->Value(), "x>1");
    // "<<<" on a first child does nothing; on the second element it moves
    // the element up.
    form.Manager().MoveUp(structure->Part(ispThen)[0]);
    form.Manager().MoveUp(value);
    EXPECT_EQ(form.GetCurrentFormula(), "\"('abc') + ((x>1)?('a'):('b'))\"");
    // Children of a part are written one after another with nothing between them, so the plus sign
    // has to be in the value: 'a' and +'c' give 'a'+'c'.
    structure->AddChild(ispThen, iskValue)->SetValue("+'c'");
    form.Manager().MoveDown(structure->Part(ispThen)[1]);  // the last stays
    form.Manager().MoveUp(structure);
    EXPECT_EQ(form.GetCurrentFormula(), "\"((x>1)?('a'+'c'):('b')) + ('abc')\"");
    // After the move the structure is the first element, so this deletes the structure and leaves
    // 'abc'. The pointer taken for it above must not be used from here on.
    form.Manager().DeleteStruct(form.Manager().Elements()[0]);
    EXPECT_EQ(form.GetCurrentFormula(), "\"('abc')\"");
  }
  // Unbalanced brackets: not read, the editor starts empty and says so; an
  // empty editor writes two double quotes.
  TfGroupFormula form;
  EXPECT_FALSE(form.SetCurrentFormula("\"('abc'\""));
  // The last bracket is missing. SetFormula only stores the text for the form; reading it and
  // reporting the failure happen in FormShow, as when the window opens.
  form.SetFormula("\"('abc') + ((x>1)?('a'):('b')\"");
  form.FormShow();
  EXPECT_TRUE(form.Manager().Elements().empty());
  ASSERT_FALSE(ScriptedDialogs()->Journal().empty());
  EXPECT_EQ(ScriptedDialogs()->Journal().back().text, kGroupFormulaNotShown);
  EXPECT_EQ(form.GetCurrentFormula(), "\"\"");
  form.Manager().AddElement(iskValue);  // never typed into
  EXPECT_EQ(form.GetCurrentFormula(), "\"('')\"");
}

// What a user does to the picture: clicks, right clicks, typing, leaving.
namespace gf {
void Click(TControl* c) {
  // Events are delivered straight to the widget, so no visible window or mouse is needed. The
  // point lies just inside the corner, which suits even the narrow bracket labels.
  const QPointF at(1, 1), global = c->Widget()->mapToGlobal(QPoint(1, 1));
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // In a release event the button appears as the one that changed but no longer among those held
  // down, hence NoButton in the second place.
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(c->Widget(), &press);
  QApplication::sendEvent(c->Widget(), &release);
}
void RightClick(TControl* c) {
  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(1, 1), c->Widget()->mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(c->Widget(), &e);
}
void Type(TControl* c, const std::string& text) {
  // One key press for each character, with the text in the event and no key code. Sending them
  // singly makes the edit's handling of a change run after every character, as its growing width
  // requires.
  for (QChar ch : QString::fromStdString(text)) {
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(c->Widget(), &key);
  }
}
void Leave(TControl* c) {
  // The value edits finish on losing focus, and this is what removes blank new values. The event
  // is sent by hand because the edits in an unshown form need not have had the focus.
  QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
  QApplication::sendEvent(c->Widget(), &out);
}
// Chooses a menu item by its caption as a user would: a disabled item does
// nothing. Answers whether it was enabled.
bool Choose(TPopupMenu* menu, const std::string& caption) {
  TMenuItem* item = menu ? menu->Items().Find(caption) : nullptr;
  // A missing item fails the test but does not stop it; the answer is then false, the same as for
  // a disabled item.
  if (!item) ADD_FAILURE() << "no item " << caption;
  const bool enabled = item && item->Enabled();
  // The menu has been opened by the click before it. It is closed by hand, since the item is
  // triggered directly and not through the menu.
  if (menu) menu->Menu()->hide();
  if (enabled) item->Click();
  return enabled;
}
// A node by its path: the element, then pairs of part and child index.
TIFStruct* Node(TIFStructManager& m, std::vector<int> path) {
  // The path {0, ispThen, 1} means the second child in THEN of the first element. Parts and
  // indexes must come in pairs, as the loop ignores an odd last number; a wrong index raises
  // through at.
  TIFStruct* n = m.Elements().at(static_cast<std::size_t>(path[0]));
  for (std::size_t i = 1; i + 1 < path.size(); i += 2)
    n = n->Part(path[i]).at(static_cast<std::size_t>(path[i + 1]));
  return n;
}
}  // namespace gf

TEST_F(AdminDialogsDb, GroupFormulaMenusAddDeleteAndMove) {
  const std::string one = "\"((x>1)?('a'):('b'))\"";
  struct Case {
    const char* name;
    std::string formula;
    // Path of the node acted on, in the form gf::Node reads.
    std::vector<int> node;
    int label;  // 1 IF, 2 THEN, 3 ELSE: a click (the part menu); 5 "(", 6 ")"
                // or 0 the value edit: a right click (the element menu)
    std::string item;
    bool enabled;
    std::string typed;  // into the new value, which is then left
    std::string written;
    // Optional change made after the formula is read and before the menu opens, for states that a
    // text cannot bring in, such as an emptied value.
    std::function<void(TIFStructManager&)> before = nullptr;
  } cases[] = {
      {"value into THEN", one, {0}, 2, "Value", true, "'c'", "\"((x>1)?('a''c'):('b'))\""},
      {"structure into ELSE", one, {0}, 3, "IF-THEN-ELSE", true, "", "\"((x>1)?('a'):('b'()?():()))\""},
      {"blank value left", one, {0}, 1, "Value", true, "  ", one},
      {"value never typed into", one, {0}, 1, "Value", true, "", one},
      {"element moved down", "\"('abc') + ('d')\"", {0}, 0, ">>>", true, "", "\"('d') + ('abc')\""},
      {"first element up", "\"('abc') + ('d')\"", {0}, 0, "<<<", true, "", "\"('abc') + ('d')\""},
      {"last element down", "\"('abc') + ('d')\"", {1}, 0, ">>>", true, "", "\"('abc') + ('d')\""},
      {"structure deleted", "\"('abc') + ((x>1)?('a'):('b'))\"", {1}, 5, "Delete", true, "", "\"('abc')\""},
      {"value in a part deleted", one, {0, ispThen, 0}, 0, "Delete", true, "", "\"((x>1)?():('b'))\""},
      {"first child up", one, {0, ispElse, 0}, 0, "<<<", true, "", one},
      {"inner structure up", "\"((x>1)?('a'(y)?('c'):('d')):('b'))\"", {0, ispThen, 1}, 6, "<<<", true, "",
       "\"((x>1)?((y)?('c'):('d')'a'):('b'))\""},
      {"inner structure deleted", "\"((x>1)?('a'(y)?('c'):('d')):('b'))\"", {0, ispThen, 1}, 5, "Delete", true, "",
       "\"((x>1)?('a'):('b'))\""},
      {"structure with an empty value", one, {0}, 6, "Delete", false, "", "\"((x>1)?('a'):())\"",
       [](TIFStructManager& m) { gf::Node(m, {0, ispElse, 0})->SetValue(""); }},
      {"value deleted from ELSE", one, {0, ispElse, 0}, 0, "Delete", true, "", "\"((x>1)?('a'):())\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TfGroupFormula form;
    ASSERT_TRUE(form.SetCurrentFormula(c.formula));
    if (c.before) c.before(form.Manager());
    TIFStruct* node = gf::Node(form.Manager(), c.node);
    // Labels count from 1 and parts from 0, so label 2 (THEN) belongs to part 1. The count matters
    // only for the part menu; the other cases leave it at 0 and do not compare it.
    const int childrenBefore = c.label >= 1 && c.label <= 3 ? static_cast<int>(node->Part(c.label - 1).size()) : 0;
    if (c.label >= 1 && c.label <= 3) {
      gf::Click(node->Label(c.label));
      ASSERT_TRUE(node->PartMenu());
      EXPECT_EQ(gf::Choose(node->PartMenu(), c.item), c.enabled);
      // The new child is there at once, even if it is going to stay blank; it is taken out only
      // when its edit is left. The check therefore has to come before the typing.
      ASSERT_EQ(static_cast<int>(node->Part(c.label - 1).size()), childrenBefore + 1);
      TIFStruct* added = node->Part(c.label - 1).back();
      // An added structure has no edit of its own and is left as created, which gives the ()?():()
      // in the expected text.
      if (added->Kind() == iskValue) {
        gf::Type(added->Edit(), c.typed);
        gf::Leave(added->Edit());
      }
    } else {
      // Label 0 stands for the value edit, all other numbers for a label of the structure. The
      // cast gives both branches of the choice one type.
      gf::RightClick(c.label == 0 ? static_cast<TControl*>(node->Edit()) : node->Label(c.label));
      ASSERT_TRUE(node->ElementMenu());
      EXPECT_EQ(gf::Choose(node->ElementMenu(), c.item), c.enabled);
    }
    // Only the formula is read after a menu command: following "Delete" the node pointer may no
    // longer be valid.
    EXPECT_EQ(form.GetCurrentFormula(), c.written);
  }
  // The element menu: "Delete", "<<<", ">>>"; an empty value edit has none,
  // and "Delete" follows the values inside a structure each time it shows.
  TfGroupFormula form;
  ASSERT_TRUE(form.SetCurrentFormula(one));
  TIFStruct* s = gf::Node(form.Manager(), {0});
  TIFStruct* b = gf::Node(form.Manager(), {0, ispElse, 0});
  // One emptied value serves both checks: it has no element menu itself, and it makes "Delete" of
  // the structure around it unavailable until it is filled again below.
  b->SetValue("");
  gf::RightClick(b->Edit());
  EXPECT_EQ(b->ElementMenu(), nullptr);
  gf::RightClick(s->Label(6));
  ASSERT_TRUE(s->ElementMenu());
  EXPECT_EQ(MenuItemsText(s->ElementMenu()->Items(), 0), "menu \"Delete\"\nmenu \"<<<\"\nmenu \">>>\"\n");
  EXPECT_FALSE(s->ElementMenu()->Items().Find("Delete")->Enabled());
  s->ElementMenu()->Menu()->hide();
  b->SetValue("'b'");
  gf::RightClick(s->Label(1));
  EXPECT_TRUE(s->ElementMenu()->Items().Find("Delete")->Enabled());
  s->ElementMenu()->Menu()->hide();
  gf::Click(s->Label(1));
  EXPECT_EQ(MenuItemsText(s->PartMenu()->Items(), 0), "menu \"IF-THEN-ELSE\"\nmenu \"Value\"\n");
  s->PartMenu()->Menu()->hide();
}

TEST_F(AdminDialogsDb, GroupFormulaValueBoxesGrowShrinkAndGo) {
  TfGroupFormula form;
  ASSERT_TRUE(form.SetCurrentFormula("\"((x>1)?('a'):('b'))\""));
  TIFStruct* s = form.Manager().Elements()[0];
  // IF at 2, its part from 23: "x>1" is 21 pixels wide, so a new value
  // starts at 44 and ")" follows it.
  gf::Click(s->Label(1));
  gf::Choose(s->PartMenu(), "Value");
  TIFStruct* v = s->Part(ispIf).back();
  EXPECT_TRUE(v->Editing());
  gf::Type(v->Edit(), "&y");
  EXPECT_EQ(v->Edit()->Left(), 44);
  // A character takes 7 pixels, and an edit in use keeps room for one more: "&y" is 3 × 7 = 21
  // wide, so the bracket stands at 44 + 21 = 65. After leaving, the width is 14 and the bracket
  // moves back to 58.
  EXPECT_EQ(v->Edit()->Width(), 21);  // two characters and one more
  EXPECT_EQ(s->Label(6)->Left(), 65);
  gf::Leave(v->Edit());
  EXPECT_FALSE(v->Editing());
  EXPECT_EQ(v->Edit()->Width(), 14);
  EXPECT_EQ(s->Label(6)->Left(), 58);
  EXPECT_EQ(form.GetCurrentFormula(), "\"((x>1&y)?('a'):('b'))\"");
  // A value left blank goes; a click on a part label first ends the
  // editing under way in the tree, so a new value never typed into goes
  // before the menu shows.
  gf::Click(s->Label(2));
  gf::Choose(s->PartMenu(), "Value");
  // The existing 'a' and the new empty value. The click on the ELSE label that follows ends the
  // editing, which takes the empty one out and leaves 1.
  ASSERT_EQ(s->Part(ispThen).size(), 2u);
  gf::Click(s->Label(3));
  EXPECT_EQ(s->Part(ispThen).size(), 1u);
  s->PartMenu()->Menu()->hide();
  // A top-level value: typed, widened, left; typed blank and left: gone.
  TIFStruct* top = form.Manager().AddElement(iskValue);
  gf::Type(top->Edit(), "xyz");
  // Three characters and the spare one: 4 × 7 = 28, then 21 once the edit is left.
  EXPECT_EQ(top->Edit()->Width(), 28);
  gf::Leave(top->Edit());
  EXPECT_EQ(top->Edit()->Width(), 21);
  EXPECT_EQ(form.GetCurrentFormula(), "\"((x>1&y)?('a'):('b')) + ('xyz')\"");
  TIFStruct* blank = form.Manager().AddElement(iskValue);
  gf::Type(blank->Edit(), " ");
  gf::Leave(blank->Edit());
  EXPECT_EQ(form.Manager().Elements().size(), 2u);
  EXPECT_EQ(form.GetCurrentFormula(), "\"((x>1&y)?('a'):('b')) + ('xyz')\"");
}

TEST_F(AdminDialogsDb, PlainFormulaEditorInsertsTemplatesAndFields) {
  TfrmFEdit form;
  form.lbList->SetItems({"A", "B", "C"});
  form.lbList->SetSelected(0, true);
  form.lbList->SetSelected(1, true);
  form.cbSep->SetItemIndex(1);  // " + "
  EXPECT_EQ(form.FieldList(), "A + B");
  form.mForm->SetCaption("T");
  // The first place of the template receives the text already in the editor, the second the
  // selected fields joined by the separator, so T becomes "Сложить(T, A + B)". With both check
  // boxes off, as below, the places stay empty.
  form.lbFuncDblClick(1);  // "Сложить(%s, %s)" with the whole text
  EXPECT_EQ(form.mForm->Caption(), "Сложить(T, A + B)");
  form.mForm->SetCaption("");
  form.cbWholeText->SetChecked(false);
  form.cbSecondArg->SetChecked(false);
  form.lbFuncDblClick(2);
  EXPECT_EQ(form.mForm->Caption(), "Умножить(, )");
  form.mForm->SetCaption("");
  form.lbFuncDblClick(0);
  EXPECT_EQ(form.mForm->Caption(), "ВзятьИз(\"\", \"\", \"\", 1)");
  // OK hands the text back (the form has no Cancel button).
  std::string result;
  // EditFormula creates its form inside the call, so the test can reach it only while the dialog
  // is being answered. The callback finds it among the top-level widgets by its text "X + Y",
  // since the form used above is still alive with another text.
  ScriptedDialogs()->SetAnswerer([](const TDialogRecord&) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TfrmFEdit*>(w); f && f->mForm->Caption() == "X + Y") {
        EXPECT_EQ(f->lbList->Items(), (std::vector<std::string>{"A", "B"}));
        f->mForm->SetCaption(f->mForm->Caption() + " + 1");
      }
    return static_cast<int>(mrOk);
  });
  EXPECT_TRUE(EditFormula("X + Y", "A,B", result));
  EXPECT_EQ(result, "X + Y + 1");
}

// --- the take-from editor ------------------------------------------------------

TEST_F(AdminDialogsDb, TakeFromLoadsAndWritesTheThreeForms) {
  // A field without a formula: empty grids; one destination, no keys.
  {
    Ptr<TStaticSet> ds = Fields({{"Итог"}});
    TfFormulaGetIn f(project_.get());
    f.Init(ds.get(), "РольПоля", "Формула", "ИмяПоля", "Тест");
    EXPECT_EQ(f.DestFields()->RecordCount() + f.Keys()->RecordCount(), 0);
    f.SetSource("Лимиты", kSource);
    AddDest(f, "Итог", "Лимит");
    ASSERT_TRUE(f.Save());
    EXPECT_EQ(FormulaOf(*ds, "Итог"), FormatGetIn(kSource, "Лимит", "", false, ""));
    // A filter gives the filtered form.
    f.edtFilter->SetText("КодВида > 1");
    ASSERT_TRUE(f.Save());
    EXPECT_EQ(FormulaOf(*ds, "Итог"), FormatGetIn(kSource, "Лимит", "", false, "КодВида > 1"));
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(FormulaOf(*ds, "Итог").rfind("ВзятьИзСФильтром(", 0), 0u);
  }
  // Three fields of one group made single-line: two cleared, one
  // "ВзятьИзСингл" on the edited field.
  Ptr<TStaticSet> ds = Fields({{"А", 2, 2, GetIn("Лимит")}, {"Б", 2, 2, GetIn("Лимит")}, {"В", 2, 2, GetIn("КодВида")},
                               {"Г", 2, 2, FormatGetIn(kSource, "Лимит", "Другой", false, "")}});
  // Б becomes the edited field. The editor gathers the whole group from it, and in single-line
  // form the one remaining formula is written to this record.
  ds->Locate("ИмяПоля", Variant(std::string("Б")));
  TfFormulaGetIn f(project_.get());
  f.Init(ds.get(), "РольПоля", "Формула", "ИмяПоля", "Тест");
  // А, Б and В share source and key although В takes another source field. Г uses the key Другой
  // and must come through the save untouched.
  ASSERT_EQ(f.DestFields()->RecordCount(), 3);  // Г belongs to another group
  EXPECT_EQ(f.Keys()->RecordCount(), 1);
  f.DestFields()->First();
  EXPECT_EQ(f.DestFields()->FieldByName("Aggregate")->AsString(), "SUM");  // role 2, type 2
  f.cbSingleLine->SetChecked(true);
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(FormulaOf(*ds, "А"), "");
  EXPECT_EQ(FormulaOf(*ds, "В"), "");
  EXPECT_EQ(FormulaOf(*ds, "Г"), FormatGetIn(kSource, "Лимит", "Другой", false, ""));
  const std::string single = FormulaOf(*ds, "Б");
  TGetInFormula parsed;
  ASSERT_TRUE(ParseGetInFunction(single, parsed)) << single;
  EXPECT_EQ(parsed.Kind, gikGetInSingle);
  // The mapping holds one pair for each destination, so the two fields whose formulas were cleared
  // are still filled through the formula on Б.
  EXPECT_EQ(ParseGetInFieldMapping(parsed.Fields).size(), 3u);
  // Read back, the single-line formula fills the grid again.
  ds->Locate("ИмяПоля", Variant(std::string("Б")));
  TfFormulaGetIn again(project_.get());
  again.Init(ds.get(), "РольПоля", "Формула", "ИмяПоля", "Тест");
  EXPECT_TRUE(again.cbSingleLine->Checked());
  EXPECT_EQ(again.DestFields()->RecordCount(), 3);
}

TEST_F(AdminDialogsDb, TakeFromAddsPrefixedFieldsAndUndoesFailedSaves) {
  // The prefix Ист_ adds "Ист_Лимит" with the source field's attributes.
  {
    Ptr<TStaticSet> ds = Fields({{"Итог"}});
    TfFormulaGetIn f(project_.get());
    f.Init(ds.get(), "РольПоля", "Формула", "ИмяПоля", "Тест");
    f.SetSource("Лимиты", kSource);
    // No current field is named, so Save has to create one. It asks for the prefix in a dialog
    // that takes its button from one queue and its text from another; both are filled below before
    // the call.
    AddDest(f, "", "Лимит");
    ScriptedDialogs()->PushAnswer(mrOk);
    DialogTexts::Push("Ист_");
    ASSERT_TRUE(f.Save());
    ASSERT_TRUE(ds->LocateText("ИмяПоля", "Ист_Лимит"));
    EXPECT_EQ(ds->FieldByName("НазваниеКолонки")->AsString(), "Лимит, руб.");
    EXPECT_EQ(ds->FieldByName("ИмяПоляБД")->AsString(), "FloatField00");
    EXPECT_EQ(ds->FieldByName("РольПоля")->AsInteger(), 2);
    EXPECT_EQ(ds->FieldByName("ТипПоля")->AsInteger(), 2);
    EXPECT_EQ(ds->FieldByName("Маска")->AsString(), "# ##0.00");
    EXPECT_EQ(FormulaOf(*ds, "Ист_Лимит"), FormatGetIn(kSource, "Лимит", "", false, ""));
    // Cancelling the prefix question writes nothing.
    Ptr<TStaticSet> other = Fields({{"Итог"}});
    TfFormulaGetIn g(project_.get());
    g.Init(other.get(), "РольПоля", "Формула", "ИмяПоля", "Тест");
    g.SetSource("Лимиты", kSource);
    AddDest(g, "", "Лимит");
    const std::string before = Snapshot(*other);
    ScriptedDialogs()->PushAnswer(mrCancel);
    EXPECT_FALSE(g.Save());
    EXPECT_EQ(Snapshot(*other), before);
  }
  // A failing save leaves the caller's dataset as it was: the field it
  // added goes, the formula it wrote comes back.
  struct Case {
    std::string error;
    std::vector<TRow> rows;
    std::vector<std::pair<std::string, std::string>> dest;
    bool single;
  } cases[] = {
      {"Поле Ист_Лимит уже существует и для него задана формула",
       {{"Итог"}, {"Ист_Лимит", 2, 2, "Лимит * 2"}},
       {{"Итог", "КодВида"}, {"", "Лимит"}},
       false},
      {"Ошибка денормализации однострочного ВзятьИз: в поле Занято уже задана формула вычисления!",
       {{"Итог", 2, 2, FormatGetInSingle(kSource, "Итог=Лимит", "КодВида", false, "", -1)}, {"Занято", 2, 2, "1 + 1"}},
       {{"", "КодВида"}, {"Занято", "Лимит"}},
       false},
  };
  for (const Case& c : cases) {
    Ptr<TStaticSet> ds = Fields(c.rows);
    TfFormulaGetIn f(project_.get());
    f.Init(ds.get(), "РольПоля", "Формула", "ИмяПоля", "Тест");
    f.SetSource("Лимиты", kSource);
    // For the second case this unchecks what Init set from its single-line formula, so Save has to
    // split that formula into one for each field, and meets the one already on Занято.
    f.cbSingleLine->SetChecked(c.single);
    for (const auto& [current, source] : c.dest) AddDest(f, current, source);
    // Taken after Init and the added rows, right before Save, so a difference can come only from
    // the save.
    const std::string before = Snapshot(*ds);
    ScriptedDialogs()->PushAnswer(mrOk);
    DialogTexts::Push("Ист_");
    try {
      f.Save();
      ADD_FAILURE() << "no error: " << c.error;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    EXPECT_EQ(Snapshot(*ds), before) << c.error;
    // The undo must also return to the edited record. Snapshot restores the cursor it finds, so
    // the comparison before this line does not disturb the check.
    EXPECT_EQ(ds->FieldByName("ИмяПоля")->AsString(), "Итог");
  }
  // The dialog as the editor shows it: the failed save is shown under
  // "Ошибка", the dialog comes again, and Cancel leaves the dataset as it
  // was before the dialog.
  Ptr<TStaticSet> ds = Fields({{"Итог", 2, 2, FormatGetInSingle(kSource, "Итог=Лимит", "КодВида", false, "", -1)},
                               {"Занято", 2, 2, "1 + 1"}});
  const std::string before = Snapshot(*ds);
  int shown = 0;
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord& r) {
    // The answerer also receives the message boxes; only the form itself comes as Custom and is
    // counted, and boxes get a neutral answer. On its first showing the form is set up to fail and
    // confirmed, on the second it is cancelled, so 2 showings prove that the error led back to the
    // dialog.
    if (r.type != TMsgDlgType::Custom) return SafeAnswer(r.buttons);
    if (++shown > 1) return static_cast<int>(mrCancel);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TfFormulaGetIn*>(w)) {
        f->cbSingleLine->SetChecked(false);
        AddDest(*f, "Занято", "Лимит");
      }
    return static_cast<int>(mrOk);
  });
  EXPECT_FALSE(FillFormulaGetIn(project_.get(), *ds, "РольПоля", "Формула", "ИмяПоля", "Тест"));
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(Snapshot(*ds), before);
  bool boxed = false;
  for (const auto& r : ScriptedDialogs()->Journal())
    boxed = boxed || (r.caption == "Ошибка" && r.text.find("в поле Занято уже задана формула") != std::string::npos);
  EXPECT_TRUE(boxed);
}

TEST_F(AdminDialogsDb, TakeFromChoosesTheSourceInTheLayerHandbook) {
  Ptr<TStaticSet> ds = Fields({{"Итог"}});
  TfFormulaGetIn f(project_.get());
  f.Init(ds.get(), "РольПоля", "Формула", "ИмяПоля", "Тест");
  // Without the host's modal forms.
  try {
    f.ebSourceLayerEditButtonClick();
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Не могу получить IModalFormX"), std::string::npos) << e.what();
  }
  OfferModalForms(*project_);
  layertest::LoadLayersLibrary();
  Ptr<IModalFormX> forms = project_->GetServiceAs<IModalFormX>(kModalFormService);
  std::string caption;
  forms->SetBeforeShow([&](IModalForm& form) {
    caption = form.Caption();
    // The user picks the layer: its type first when the list is by type.
    TStaticSet* detail = form.DataSet("ssDetail");
    // A layer missing from the detail list may belong to a type not selected. The type is then
    // chosen, the form refreshed and the dataset asked for again, because the one obtained before
    // need not be the one in use after the refresh.
    if (detail && !detail->Locate("ID", Variant(8877100))) {
      if (TStaticSet* types = form.DataSet("ssCaption"); types && types->Locate("ID", Variant(1))) form.Refresh();
      detail = form.DataSet("ssDetail");
      if (detail) detail->Locate("ID", Variant(8877100));
    }
  });
  // Cancel comes first, while no source is set: the button then raises. The OK run afterwards
  // starts from the same empty state.
  ScriptedDialogs()->PushAnswer(mrCancel);
  try {
    f.ebSourceLayerEditButtonClick();
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), kGetInChooseSourceError);
  }
  EXPECT_EQ(caption, "Выбор слоя");
  ScriptedDialogs()->PushAnswer(mrOk);
  f.ebSourceLayerEditButtonClick();
  EXPECT_EQ(f.SourceAlias(), kSource);
  EXPECT_EQ(f.ebSourceLayer->Text(), kSource);
  // Pick lists and the automatic proposals come from the source.
  const auto names = f.SourceFieldNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "Лимит"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "Виды"), names.end());  // a detail
  EXPECT_EQ(std::find(names.begin(), names.end(), "Вид"), names.end());   // a reference
  f.btnAutoKeysClick();
  f.btnAutoDestClick();
  EXPECT_EQ(f.Keys()->RecordCount(), 1);
  EXPECT_GE(f.DestFields()->RecordCount(), 1);
  // The callback refers to the local caption, so it must be removed before the test returns.
  forms->SetBeforeShow(nullptr);
}

// The legacy layer designer of the layers library reaches the editors of
// this library by their names: its natural-key ellipsis opens the
// natural-key window over its fields page, its "Получить данные из слоя"
// the take-from editor over the same fields as field descriptions.
TEST_F(AdminDialogsDb, TheLayerDesignerOpensTheSharedEditors) {
  OfferModalForms(*project_);
  layertest::LoadLayersLibrary();
  Ptr<IParamsCollection> panel = NewParamsPanel(true);
  project_->SetService(kParamsCollectionService, Ptr<IInterface>(panel));
  Ptr<IInterface> object = ClassRegistry().CreateObject("mirvel.TaxLayers");
  Ptr<IProjectItem> item = Query<IProjectItem>(object);
  auto* section = dynamic_cast<TProjectSection*>(object.get());
  ASSERT_TRUE(item && section);
  item->Set_Project(project_);
  // The project has to be set before any action, and the layer's alias is passed before the
  // section is initialised, activated and shown. The end of the test goes back through
  // deactivation and done.
  item->ExecAction(105, AutoVariant(std::string(kSource)));
  item->ExecAction(paInit, AutoVariant());
  item->ExecAction(paActivate, AutoVariant());
  item->ExecAction(paDoPrimary, AutoVariant());
  // Declared before it is assigned because the lambda calls itself through this variable.
  std::function<void(TControl*)> walk;
  TCoolGrid* fieldsGrid = nullptr;
  TButton* takeFrom = nullptr;
  walk = [&](TControl* c) {
    // The fields grid is recognised by its data, a dataset with a FIELDNAME column, and the button
    // by its control name. If several controls match, the last one visited is kept.
    if (auto* g = dynamic_cast<TCoolGrid*>(c); g && g->DataSet() && g->DataSet()->FindField("FIELDNAME")) fieldsGrid = g;
    if (c->Name() == "ToolButton3") takeFrom = dynamic_cast<TButton*>(c);
    if (auto* w = dynamic_cast<TWinControl*>(c))
      for (TControl* ch : w->ChildControls()) walk(ch);
  };
  walk(section->SectionControl());
  ASSERT_TRUE(fieldsGrid && takeFrom);
  TStaticSet& fields = *fieldsGrid->DataSet();
  ASSERT_GT(fields.RecordCount(), 2);
  // "Лимит" has no key yet: OK in the window gives it the next position.
  ASSERT_TRUE(fields.Locate("FIELDNAME", Variant("Лимит")));
  EXPECT_TRUE(fields.FieldByName("NaturalKey")->IsNull());
  ScriptedDialogs()->PushAnswer(mrOk);
  // The grid's handler is called as a click on the ellipsis would do. КодВида holds position 1, so
  // OK gives Лимит position 2, and the page must stay on Лимит throughout.
  fieldsGrid->OnEditButtonClick(fieldsGrid, fieldsGrid->ColumnByFieldName("NaturalKey"));
  EXPECT_EQ(fields.FieldByName("FIELDNAME")->AsString(), "Лимит");
  EXPECT_EQ(fields.FieldByName("NaturalKey")->AsString(), "2");
  ASSERT_TRUE(fields.Locate("FIELDNAME", Variant("КодВида")));
  EXPECT_EQ(fields.FieldByName("NaturalKey")->AsString(), "1");
  // Cancel in the formula editor changes nothing.
  const std::string formula = fields.FieldByName("FORMULA")->AsString();
  fieldsGrid->OnEditButtonClick(fieldsGrid, fieldsGrid->ColumnByFieldName("FORMULA"));
  EXPECT_EQ(fields.FieldByName("FORMULA")->AsString(), formula);
  // The take-from editor over the page's fields, cancelled: the page is as
  // it was, on the same field.
  const int count = fields.RecordCount();
  // The windows opened above are in the journal too; without clearing it, one of them could pass
  // for the take-from window looked for below.
  ScriptedDialogs()->ClearJournal();
  takeFrom->OnClick(takeFrom);
  bool shown = false;
  for (const TDialogRecord& r : ScriptedDialogs()->Journal()) shown = shown || r.type == TMsgDlgType::Custom;
  EXPECT_TRUE(shown) << "the take-from window was not shown";
  EXPECT_EQ(fields.RecordCount(), count);
  EXPECT_EQ(fields.FieldByName("FIELDNAME")->AsString(), "КодВида");
  item->ExecAction(paDeActivate, AutoVariant());
  item->ExecAction(paDone, AutoVariant());
  // The object is finalised while the project still has its services. They are withdrawn only
  // afterwards, and before TearDown releases the project.
  if (Ptr<IObject> o = Query<IObject>(object)) o->Finalize();
  project_->SetService(kParamsCollectionService, nullptr);
  project_->SetService(kModalFormService, nullptr);
}

}  // namespace
}  // namespace vt
