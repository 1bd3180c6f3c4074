// The user's grid state text and its registry place, through the
// registered controllers of the control views over the demo database, and
// the small controllers of grids, status bars, tabs, trees and buttons.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/handbooks/GroupNodes.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/screens/ButtonViews.h"
#include "lib/screens/ControlState.h"
#include "lib/screens/CoolGridControllers.h"
#include "lib/screens/GridViews.h"
#include "lib/screens/TabControlView.h"
#include "lib/screens/TreeViews.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/db/DbFixture.h"
#include "platform/grid/Grid.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// Runs while the program's globals are set up, before a test can create the application object,
// which reads the variable once. The 0 keeps a platform already chosen in the environment. The
// comma expression yields true, so the fixture can assert the constant and thereby use it.
const bool kOffscreenGridStateDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Wraps a view as the interface value that the controllers expect in their bags. The two casts
// name one path to IInterface, through IObject, and the same path is used below for datasets and
// interface maps.
template <class T>
Variant ViewValue(const Ptr<T>& view) {
  return Variant(static_cast<IInterface*>(static_cast<IObject*>(view.get())));
}

// The whole state of a grid with one shown column "ID" of width 64 and nothing else set. The first
// item, named by a backslash, holds the grouping; each further item is a column whose attributes
// are parted by backslashes. Nothing in it needs quoting, so the items are joined by a bare comma.
constexpr const char* kExactLine =
    "\\=Группировка:,ID=Индекс:0\\Видимость:1\\Ширина:64\\Марка:0\\ТекстовоеЗначениеПоУмолчанию:\\"
    "ЗначениеОтметкиПоУмолчанию:0\\Свернуто:0\\Зафиксировано:0\\СтильШрифтаЗаголовка:0\\Сортировка:0";

// ---- the text alone --------------------------------------------------------------

class GridStateText : public ::testing::Test {
 protected:
  // The application has to exist before the grid, since the grid is a widget.
  void SetUp() override {
    ASSERT_TRUE(kOffscreenGridStateDbTest);
    EnsureApplication();
    grid_ = std::make_unique<TCoolGrid>();
  }
  // The default width of 64 is the one written in kExactLine, so a column added without a width
  // matches that text.
  TColumn* Add(const std::string& field, int width = 64) { return grid_->AddColumn(field, field, width); }
  std::unique_ptr<TCoolGrid> grid_;
};

// Pins the full text, so a change in the order, the names or the defaults of the attributes shows
// up here. A null grid gives an empty text and no error.
TEST_F(GridStateText, OneColumnGivesTheExactLine) {
  Add("ID");
  EXPECT_EQ(SerializeCoolGridState(grid_.get(), ""), kExactLine);
  EXPECT_EQ(SerializeCoolGridState(nullptr, ""), "");
}

// The blank sits in one attribute only, yet the quotes go round the whole item, name and all,
// because the item is the unit of the comma text.
TEST_F(GridStateText, ADefaultTextWithABlankQuotesTheWholeItem) {
  Add("ID")->DefaultText = "a b";
  const std::string text = SerializeCoolGridState(grid_.get(), "");
  // Cuts the grouping item and its comma off kExactLine, which leaves the bare column item.
  const std::string item = std::string(kExactLine).substr(std::string("\\=Группировка:,").size());
  std::string expected = item;
  // The backslash in the search text matters: it finds the empty text default, which is followed
  // directly by the next attribute. The check default has a 0 after its colon and does not match.
  expected.replace(expected.find("ПоУмолчанию:\\") + std::string("ПоУмолчанию:").size(), 0, "a b");
  EXPECT_EQ(text, "\\=Группировка:,\"" + expected + "\"");
}

// Values with backslashes, commas, blanks and quotes come back whole.
TEST_F(GridStateText, TextsRoundTrip) {
  // Each value holds a sign that the format itself uses, or an edge: the attribute separator, the
  // item separator, a quote, a lone backslash, an empty text, and a backslash followed by "n",
  // which must not turn into the line mark of pick lists.
  const std::vector<std::string> defaults = {"a\\b", "a,b", "a b", "\"q\" x", "\\", "", "x\\n,\"", "  lead"};
  // The same signs inside list entries, among them an entry that is a single blank and one that
  // ends in a backslash, right before the mark that closes the entry.
  const std::vector<std::vector<std::string>> picks = {
      {"один", "два, три"}, {"a\\b", "c\\n"}, {"©®•", "\\c"}, {"\"q\"", " "}, {"end\\"}};
  // Eight defaults with five lists give 40 pairs, so the escaping of one attribute is also tried
  // next to that of the other.
  for (const std::string& d : defaults)
    for (const auto& pick : picks) {
      SCOPED_TRACE(d + " | " + pick[0]);
      TCoolGrid src;
      TColumn* c = src.AddColumn("Имя", "", 70);
      c->DefaultText = d;
      c->Options |= coPickList;
      c->PickList = pick;
      TCoolGrid dst;
      // The target starts with width 10 and without coPickList. The width of 70 proves that the
      // item was applied, and the list comes back although the option was set on the source only.
      TColumn* e = dst.AddColumn("Имя", "", 10);
      RestoreCoolGridState(&dst, SerializeCoolGridState(&src, ""));
      EXPECT_EQ(e->DefaultText, d);
      EXPECT_EQ(e->PickList, pick);
      EXPECT_EQ(e->Width, 70);
    }
}

// Each case is the attribute part of one saved item for column A, the first of three. The expected
// values cover all the attributes checked, so a case also shows what its text must leave alone.
TEST_F(GridStateText, AttributesOfAColumn) {
  struct Case {
    const char* state;
    int width, index;
    unsigned font;
    bool visible, marked, collapsed, fixed;
    int check, sort;
  };
  // Limits to keep: font style 15 is taken but 16 ends as 0, index 99 stops at 2, the last of
  // three places, and any "Свернуто" number such as 2 counts as true. An unknown name or a part
  // without a colon is passed over. The bad width "abc" leaves 64, while the bad check value "x"
  // ends as 0.
  const Case cases[] = {
      {"Ширина:100", 100, 0, 0, true, false, false, false, 0, 0},
      {"СтильШрифтаЗаголовка:15", 64, 0, 15, true, false, false, false, 0, 0},
      {"СтильШрифтаЗаголовка:16", 64, 0, 0, true, false, false, false, 0, 0},
      {"Индекс:99", 64, 2, 0, true, false, false, false, 0, 0},
      {"Индекс:1\\Марка:1\\Свернуто:2\\Зафиксировано:1", 64, 1, 0, true, true, true, true, 0, 0},
      // A bad number skips its attribute, the others still apply.
      {"Ширина:abc\\Марка:1\\Сортировка:2", 64, 0, 0, true, true, false, false, 0, 2},
      {"ЗначениеОтметкиПоУмолчанию:x\\Ширина:7", 7, 0, 0, true, false, false, false, 0, 0},
      {"ЗначениеОтметкиПоУмолчанию:1\\Видимость:1\\Неизвестно:5\\безключа", 64, 0, 0, true, false, false, false, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.state);
    TCoolGrid g;
    TColumn* a = g.AddColumn("A", "", 64);
    g.AddColumn("B", "", 64);
    g.AddColumn("C", "", 64);
    // Start values that are not 0, so that an expected 0 can only come from the restore. The two
    // lines below take them back for cases whose text does not name the attribute, since there the
    // column would rightly keep 3 or 4.
    a->Title.FontStyle = 3;
    a->DefaultCheckState = 4;
    if (std::string(k.state).find("Стиль") == std::string::npos) a->Title.FontStyle = 0;
    if (std::string(k.state).find("Отметки") == std::string::npos) a->DefaultCheckState = 0;
    // The quotes make one item of the whole text. No grouping item is given, so a state may hold
    // columns alone, and B and C are not named in it either.
    RestoreCoolGridState(&g, std::string("\"A=") + k.state + "\"");
    EXPECT_EQ(a->Width, k.width);
    EXPECT_EQ(a->ActiveIndex(), k.index);
    EXPECT_EQ(a->Title.FontStyle, k.font);
    EXPECT_EQ(a->Visible(), k.visible);
    EXPECT_EQ(a->Title.Marked, k.marked);
    EXPECT_EQ(a->Title.Collapsed, k.collapsed);
    EXPECT_EQ(a->Fixed, k.fixed);
    EXPECT_EQ(a->DefaultCheckState, k.check);
    EXPECT_EQ(static_cast<int>(a->Title.Sort), k.sort);
  }
}

// A column hidden in the state (any number not above 0) is written again
// as hidden at its place among all the grid's columns, and comes back so.
TEST_F(GridStateText, HiddenColumnsStayHiddenInTheirPlace) {
  // Gives the field names in grid order with a "-" after each hidden one, so "C-AB" means C hidden
  // in front, then A and B shown.
  auto order = [](const TCoolGrid& g) {
    std::string names;
    for (int i = 0; i < g.ColumnCount(); ++i) names += g.Columns(i)->FieldName + (g.Columns(i)->Visible() ? "" : "-");
    return names;
  };
  for (const char* hidden : {"0", "-1"}) {
    SCOPED_TRACE(hidden);
    TCoolGrid g;
    for (const char* f : {"A", "B", "C"}) g.AddColumn(f, "", 64);
    // Only C is named: it moves from place 2 to 0 and is hidden, and A and B slide behind it in
    // their old order.
    RestoreCoolGridState(&g, std::string("\"C=Индекс:0\\Видимость:") + hidden + "\"");
    EXPECT_EQ(order(g), "C-AB");
    const std::string text = SerializeCoolGridState(&g, "");
    // The state read may have said -1, but the text written says 0. The hidden column still holds
    // index 0, so A follows with index 1.
    EXPECT_NE(text.find(",C=Индекс:0\\Видимость:0\\Ширина:64"), std::string::npos) << text;
    EXPECT_NE(text.find(",A=Индекс:1\\Видимость:1"), std::string::npos) << text;
    // Read into a grid of another order, all shown: the same arrangement.
    TCoolGrid again;
    for (const char* f : {"B", "A", "C"}) again.AddColumn(f, "", 10);
    RestoreCoolGridState(&again, text);
    EXPECT_EQ(order(again), "C-AB");
    // This grid began with width 10 and another order, so equal texts show that widths, places and
    // visibility all came across.
    EXPECT_EQ(SerializeCoolGridState(&again, ""), text);
  }
}

// The list is written only when the option is set and the list is not empty. The three steps try
// the list without the option, the option without a list, and then both.
TEST_F(GridStateText, PickListOnlyWithOptionBit8) {
  TColumn* c = Add("ID");
  c->PickList = {"x"};
  EXPECT_EQ(SerializeCoolGridState(grid_.get(), "").find("СписокВозможныхЗначений"), std::string::npos);
  c->Options |= coPickList;
  c->PickList.clear();
  EXPECT_EQ(SerializeCoolGridState(grid_.get(), "").find("СписокВозможныхЗначений"), std::string::npos);
  c->PickList = {"x", "y"};
  // Each entry is closed by a backslash and an "n", two plain characters and not a line break, and
  // the last entry has them too.
  EXPECT_NE(SerializeCoolGridState(grid_.get(), "").find("СписокВозможныхЗначений:x\\ny\\n"), std::string::npos);
}

// Restoring can replace the grouping but not empty it: an empty saved grouping, or one of which no
// name is left, keeps what the grid has.
TEST_F(GridStateText, GroupingIsKeptDroppedAndNeverCleared) {
  Add("ID");
  Add("Name");
  grid_->SetGroupingText("Name");
  // An empty saved grouping leaves the grid's own.
  RestoreCoolGridState(grid_.get(), kExactLine);
  EXPECT_EQ(grid_->GroupingText(), "Name");
  // Names no column has are dropped, signs stay.
  RestoreCoolGridState(grid_.get(), "\\=Группировка:-Name;Нет;+ID");
  // "Нет" is no column and drops out. The grid's own text parts names by commas, while the saved
  // item uses ";", because a comma would end the item.
  EXPECT_EQ(grid_->GroupingText(), "-Name,+ID");
  EXPECT_EQ(SerializeCoolGridState(grid_.get(), "").rfind("\\=Группировка:-Name;+ID,ID=Индекс:0", 0), 0u);
  RestoreCoolGridState(grid_.get(), "\\=Группировка:Нет");
  // The only saved name is unknown, so nothing is left to apply and the earlier grouping stays.
  EXPECT_EQ(grid_->GroupingText(), "-Name,+ID");
}

// A mapping line "А=Б,В" writes column А twice, once under each target and not under its own name,
// while Г has no line and keeps its name. The column with the empty field name gives no item. That
// makes four items: the grouping, Б, В and Г.
TEST_F(GridStateText, MappingWritesTheTargetsAndEmptyFieldNamesNothing) {
  Add("А");
  Add("Г");
  Add("");
  const std::string text = SerializeCoolGridState(grid_.get(), "А=Б,В");
  const auto lines = CommaTextToStrings(text);
  ASSERT_EQ(lines.size(), 4u);
  // Three bytes cover the name and the equals sign, as a Cyrillic letter takes two bytes in UTF-8.
  EXPECT_EQ(lines[1].substr(0, 3), "Б=");
  EXPECT_EQ(lines[2].substr(0, 3), "В=");
  // Behind the differing names the attributes are equal, since both items describe the same
  // column.
  EXPECT_EQ(lines[1].substr(3), lines[2].substr(3));
  EXPECT_EQ(lines[3].substr(0, 3), "Г=");
  // Lines separated by ";" in the mapping.
  EXPECT_NE(SerializeCoolGridState(grid_.get(), "Х=Y;Г=Д").find(",Д=Индекс:1"), std::string::npos);
}

// The last part of the dotted alias is the entry and the parts before it become nodes under the
// given path, so "А.Б.В" under "Р" gives node "Р\А\Б" and entry "В". An alias is refused when it
// is empty, has an empty part, or has a part with a backslash in it.
TEST(GridStatePlace, AliasGivesNodeAndEntry) {
  struct Case {
    const char* alias;
    bool ok;
    const char* path;
    const char* entry;
  };
  const Case cases[] = {{"А.Б.В", true, "Р\\А\\Б", "В"},
                        {"В", true, "Р", "В"},
                        {"А..В", false, "", ""},
                        {"А...В", false, "", ""},
                        {".В", false, "", ""},
                        {"", false, "", ""},
                        {"А.\\..\\x.В", false, "", ""}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.alias);
    // The path goes in as the start node and comes back extended, so it is set anew for each case.
    std::string path = "Р", entry;
    EXPECT_EQ(GetNodeByAlias(path, entry, k.alias), k.ok);
    // After a refusal the path and the entry are not checked, so callers should not count on their
    // contents.
    if (k.ok) {
      EXPECT_EQ(path, k.path);
      EXPECT_EQ(entry, k.entry);
    }
  }
}

// One registry entry holds several values as "name=value" lines, each ended by CR LF. Writing a
// name again replaces its line in place, and writing an empty value removes the line. Lookup
// ignores case, Cyrillic included, and a missing name reads as an empty text.
TEST(GridStatePlace, SubEntriesAreNameValueLines) {
  Ptr<IRegistry> r = NewRegistry();
  Ptr<IRegistryEntry> e = r->Root()->GetEntry("В", true);
  SetSubEntryByName(e.get(), "@", "один");
  SetSubEntryByName(e.get(), "@М", "два");
  SetSubEntryByName(e.get(), "@", "три");
  EXPECT_EQ(e->AsString(), "@=три\r\n@М=два\r\n");
  EXPECT_EQ(GetSubEntryByName(e.get(), "@м"), "два");
  SetSubEntryByName(e.get(), "@", "");
  EXPECT_EQ(e->AsString(), "@М=два\r\n");
  EXPECT_EQ(GetSubEntryByName(e.get(), "@"), "");
}


// ---- the controllers over the demo database ---------------------------------------

class GridStateDb : public dbtest::DbSuite {
 protected:
  // The demo script runs once for each suite built on this fixture, not once per test. The base
  // set-up comes first because it provides Db().
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
  }
  // Builds a fresh project, registry and manager for every test, then one open layer and a grid
  // bound to its data. The login "u1" becomes part of the registry path, so Entry() depends on it.
  void SetUp() override {
    // The hooks are global to the process, so they are kept here and put back in TearDown.
    saved_ = LayersManagerHooks();
    SetOsLoginName("u1");
    Ptr<IProject> p = layertest::NewFullAccessProject(NewManager());
    registry_ = NewRegistry();
    // The project gets its registry before the manager is made from it. The tests keep their own
    // reference to look at what was written.
    p->SetRegistry(registry_);
    manager_ = GetLayersManager(p);
    // Starting the manager registers the controllers that the tests create by name, so no
    // controller can be run before this.
    manager_->UseManager();
    SetOsLoginName("u1");
    manager_->CreateLayer(Variant("Бюджет.Заявки"), 0, layer_);
    ASSERT_TRUE(layer_);
    layer_->Open(nullptr, true);
    form_ = std::make_unique<TForm>();
    grid_ = NewControl<TCoolGrid>(form_.get(), "grid");
    view_ = Make<TCoolGridView>(grid_, false);
    view_->Set_PropValue("Dataset", Variant(static_cast<IInterface*>(static_cast<IObject*>(layer_->GetData()))));
    // The tests count and order columns, so any columns that came with the dataset are dropped and
    // five known ones of width 50 are added.
    grid_->ClearColumns();
    for (const char* f : {"Номер", "Дата", "Организация", "Состояние", "Сумма"}) grid_->AddColumn(f, f, 50);
  }
  // Works from the user back to the source: the view lets go of the grid before the form destroys
  // it, and the layer is rolled back before the manager goes. The checks for null are needed
  // because googletest also calls this when the assertion in SetUp stopped it early.
  void TearDown() override {
    if (view_) view_->Finalize();
    view_ = nullptr;
    form_.reset();
    if (layer_) layer_->Rollback(false);
    layer_ = nullptr;
    // The fixture's own reference has to go before DropManager, or it would keep the manager alive
    // past that call.
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
    SetOsLoginName("u1");
  }
  // The bag shared by the save, load and reset controllers: the grid's view, the layer whose alias
  // gives the place, and the registry branch below the user's node.
  Ptr<IParamValues> Bag(const std::string& branch = "Слои") {
    return NewParams({{"Грид", ViewValue(view_)},
                      {"Слой", Variant(Ptr<IInterface>(layer_))},
                      {"ВеткаРеестра", Variant(branch)}});
  }
  // The described width of "Номер".
  int NumberWidth() {
    // The description is itself a dataset, and the field getters read its current row, so the
    // search moves that row. It stops on the match, or gives -1 after the last one.
    auto fields = layer_->GetDescription()->GetFieldsDescription();
    for (fields->GetData()->First(); !fields->GetData()->Eof(); fields->GetData()->Next())
      if (fields->GetFieldName() == "Номер") return fields->GetWidth();
    return -1;
  }
  // Takes the caller's bag, so results that the controller writes can be read afterwards. The
  // overload below builds its own bag and drops it, for controllers judged by their effect on a
  // control.
  void Run(const std::string& name, IParamValues* bag) { CreateController(name)->Perform(bag); }
  void Run(const std::string& name, const std::vector<std::pair<std::string, Variant>>& entries) {
    Ptr<IParamValues> bag = NewParams();
    for (const auto& [k, v] : entries) bag->Set_Value(k, v);
    CreateController(name)->Perform(bag.get());
  }
  // The path is the user's node, the branch, and the alias "Бюджет.Заявки" split at its dot:
  // "Бюджет" is the last node and "Заявки" the entry.
  std::string Entry() { return registry_->ReadString("Толвар\\Пользователи\\u1\\Слои\\Бюджет", "Заявки"); }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
  Ptr<ILayer> layer_;
  Ptr<IRegistry> registry_;
  std::unique_ptr<TForm> form_;
  TCoolGrid* grid_ = nullptr;
  Ptr<TCoolGridView> view_;
};

constexpr const char* kSave = "Платформа.Представления.Грид.СохранитьСостояние";
constexpr const char* kLoad = "Платформа.Представления.Грид.ЗагрузитьСостояние";
constexpr const char* kReset = "Платформа.Представления.Грид.СброситьСостояние";

// Follows one entry through its life: written, replaced, joined by a second line for a master
// layer, loaded, and reset.
TEST_F(GridStateDb, SaveWritesOneLinePerMasterAndLoadAppliesIt) {
  ASSERT_EQ(GetRegistryOptionsPath(), "Толвар\\Пользователи\\u1");
  ASSERT_TRUE(GetProjectItf());
  ASSERT_EQ(GetProjectItf()->Registry(), registry_);
  Run(kSave, Bag().get());
  const std::string first = Entry();
  // Without a master layer the line is named "@" alone. A master's alias follows the "@", so one
  // layer can hold a separate state for each master it is shown under.
  EXPECT_EQ(first, "@=" + SerializeCoolGridState(grid_, "") + "\r\n");
  EXPECT_EQ(registry_->GetEntry("Толвар\\Пользователи\\u1\\Слои\\Бюджет", "Заявки")->Kind(), rkString);
  grid_->ColumnByFieldName("Номер")->Width = 200;
  Run(kSave, Bag().get());  // replaces its line
  EXPECT_EQ(Entry(), "@=" + SerializeCoolGridState(grid_, "") + "\r\n");
  // With a master set, the save adds a second line. The line break in the searched text proves
  // that another line still stands before it.
  layer_->SetMasterLayerAlias("Бюджет.Свод");
  Run(kSave, Bag().get());
  EXPECT_NE(Entry().find("\r\n@Бюджет.Свод="), std::string::npos);
  // Back to no master, so the load picks the "@" line, in which the width is 200, and not the
  // master's line.
  layer_->SetMasterLayerAlias("");
  grid_->ColumnByFieldName("Номер")->Width = 5;
  Run(kLoad, Bag().get());
  EXPECT_EQ(grid_->ColumnByFieldName("Номер")->Width, 200);
  // The reset deletes its own line only and lays the columns out anew.
  grid_->MoveColumn(grid_->ColumnByFieldName("Сумма"), 0);
  TStaticSet* rows = layer_->GetDescription()->GetFieldsDescription()->GetData();
  // The index of the description's rows is noted, because the reset must leave it as it was
  // whatever order it reads them in.
  const std::string index = rows->IndexFieldNames();
  grid_->AddColumn("DocStateRef", "", 20);
  grid_->AddColumn("Строки", "", 20)->Fixed = true;  // described width 0
  Run(kReset, Bag().get());
  // The searched text can't match the master's line, since there the alias stands between "@" and
  // "=".
  EXPECT_EQ(Entry().find("@="), std::string::npos);
  EXPECT_NE(Entry().find("@Бюджет.Свод="), std::string::npos);
  auto active = grid_->ActiveColumns();
  // Five columns from SetUp and the two added above; the reset lays out what the grid has and
  // removes none.
  ASSERT_EQ(active.size(), 7u);
  EXPECT_EQ(active[6]->FieldName, "Строки");
  // A described width of 0 is not used as it stands; the column gets 65 instead. The reset also
  // takes back the fixed mark set above.
  EXPECT_EQ(active[6]->Width, 65);
  EXPECT_FALSE(active[6]->Fixed);
  EXPECT_EQ(active[0]->FieldName, "DocStateRef");
  EXPECT_EQ(active[0]->Width, 110);
  EXPECT_EQ(active[1]->FieldName, "Номер");
  // The described width, or the narrowest the grid's header allows.
  EXPECT_EQ(active[1]->Width, std::max(NumberWidth(), grid_->View()->horizontalHeader()->minimumSectionSize()));
  EXPECT_EQ(active[5]->FieldName, "Сумма");
  EXPECT_EQ(rows->IndexFieldNames(), index);
}

// The extra branch goes between the branch and the alias nodes, giving "Слои\Доп\Бюджет". The
// column mapping is read from a second bag nested under "Контекст"; "Номер=N1,N2" writes the first
// column under both names and not under its own.
TEST_F(GridStateDb, ExtraBranchAndMappingFromTheContext) {
  Ptr<IParamValues> bag = Bag("Слои");
  bag->Set_Value("ДополнительнаяВеткаРеестра", Variant("\\Доп"));
  bag->Set_Value("Контекст", Variant(Ptr<IInterface>(NewParams({{"МаппингКолонок", Variant("Номер=N1,N2")}}))));
  Run(kSave, bag.get());
  const std::string text = registry_->ReadString("Толвар\\Пользователи\\u1\\Слои\\Доп\\Бюджет", "Заявки");
  EXPECT_NE(text.find(",N1=Индекс:0"), std::string::npos);
  EXPECT_NE(text.find(",N2=Индекс:0"), std::string::npos);
  EXPECT_EQ(text.find("Номер="), std::string::npos);
}

// No path leaves the user's node: a bad branch or login keeps nothing.
TEST_F(GridStateDb, UnsafePlacesKeepAndReadNothing) {
  // A parent step alone, parent steps after a good node, an empty node name in the middle, and a
  // bare separator. Both save and load must end quietly, without an exception.
  for (const char* branch : {"..", "Слои\\..\\..", "Слои\\\\x", "\\"}) {
    SCOPED_TRACE(branch);
    Run(kSave, Bag(branch).get());
    Run(kLoad, Bag(branch).get());
  }
  // The login is a node name too, so a parent step, a separator inside it and a blank name are
  // refused in the same way.
  for (const char* login : {"..", "a\\b", " "}) {
    SCOPED_TRACE(login);
    SetOsLoginName(login);
    Run(kSave, Bag().get());
  }
  // Not even an empty node may be left behind by a refused save.
  EXPECT_EQ(registry_->Root()->NodeCount(), 0);
  // The reset still lays the columns out.
  grid_->ColumnByFieldName("Номер")->Width = 3;
  // Laying out the columns does not depend on the registry place, so the width goes from 3 back to
  // the described one while nothing is written.
  Run(kReset, Bag("..").get());
  EXPECT_EQ(grid_->ColumnByFieldName("Номер")->Width, NumberWidth());
  EXPECT_EQ(registry_->Root()->NodeCount(), 0);
  // A bag without the layer is an error of the caller and raises, unlike a bad place, which is
  // passed over in silence.
  EXPECT_THROW(Run(kSave, NewParams({{"Грид", ViewValue(view_)}}).get()), ERequiredParamMissing);
}

// Two ways to have no state: no entry at all, and an entry that holds only the line of master "М",
// while the layer has no master and looks for "@". In both the width of 33 stays.
TEST_F(GridStateDb, LoadWithoutStateChangesNothing) {
  grid_->ColumnByFieldName("Номер")->Width = 33;
  Run(kLoad, Bag().get());
  EXPECT_EQ(grid_->ColumnByFieldName("Номер")->Width, 33);
  registry_->WriteString("Толвар\\Пользователи\\u1\\Слои\\Бюджет", "Заявки", "@М=x\r\n");
  Run(kLoad, Bag().get());
  EXPECT_EQ(grid_->ColumnByFieldName("Номер")->Width, 33);
}

// The count is written into the same bag that names the grid. Once the data is detached the answer
// is -1, which keeps "no dataset" apart from an empty one, and it overwrites the earlier count.
TEST_F(GridStateDb, RecordCountOfTheGridsDataset) {
  Ptr<IParamValues> bag = NewParams({{"Грид", ViewValue(view_)}});
  Run("Платформа.Представления.Грид.ПолучитьЧислоЗаписей", bag.get());
  EXPECT_EQ(bag->Get_Value("ЧислоЗаписей").AsInt(), layer_->GetData()->RecordCount());
  // The navigator's detach controller is given the grid's view under its own entry name, and it
  // unbinds the grid.
  Run("Платформа.Представления.Навигатор.ОтвязкаДанных", NewParams({{"Навигатор", ViewValue(view_)}}).get());
  Run("Платформа.Представления.Грид.ПолучитьЧислоЗаписей", bag.get());
  EXPECT_EQ(bag->Get_Value("ЧислоЗаписей").AsInt(), -1);
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// ---- controllers of other control views ------------------------------------------

// Through the layers manager's start, which registers them.
class ControlViewControllers : public GridStateDb {};

// The whole text reaches the panel, blanks, commas and quotes included.
TEST_F(ControlViewControllers, StatusTextArrivesWhole) {
  auto* bar = NewControl<TStatusBar>(form_.get(), "bar");
  auto view = Make<TStatusBarView>(bar, false);
  view->Set_PropValue("ЧислоПанелей", Variant(2));
  // The empty text comes last, after "x=y", so it also shows that an empty text clears the panel.
  for (const std::string text : {"Записей: 12", "a,b", "\"в кавычках\"", "x=y", ""}) {
    SCOPED_TRACE(text);
    Run("Платформа.Представления.ПанельСтатуса.УстановкаТекста",
        {{"ПанельСтатуса", ViewValue(view)}, {"Текст", Variant(text)}, {"ИндексПанели", Variant(1)}});
    EXPECT_EQ(bar->Panels()[1].Text, text);
  }
  // Without an index the text goes to panel 0.
  Run("Платформа.Представления.ПанельСтатуса.УстановкаТекста", {{"ПанельСтатуса", ViewValue(view)}, {"Текст", Variant("первая панель")}});
  EXPECT_EQ(bar->Panels()[0].Text, "первая панель");
  // The view is local to the test, so it is finalized here, before TearDown destroys the form and
  // the bar with it.
  view->Finalize();
}

// A tab name is added once whatever its case, so "СТРОКИ" after "Строки" adds nothing. An object
// handed over is kept with its tab, and a tab without one holds a clear value.
TEST_F(ControlViewControllers, TabsAreAddedOnceAndLit) {
  auto* tabs = NewControl<TTabControl>(form_.get(), "tabs");
  auto view = Make<TTabControlView>(tabs, false);
  const char* add = "Платформа.Представления.ПанельЗакладок.ДобавитьЗакладку";
  Run(add, {{"ПанельЗакладок", ViewValue(view)}, {"ИмяЗакладки", Variant("Строки")}});
  Run(add, {{"ПанельЗакладок", ViewValue(view)}, {"ИмяЗакладки", Variant("СТРОКИ")}});
  Run(add, {{"ПанельЗакладок", ViewValue(view)}, {"ИмяЗакладки", Variant("Итоги")}, {"Объект", Variant(Ptr<IInterface>(NewParams()))}});
  EXPECT_EQ(tabs->Tabs(), (std::vector<std::string>{"Строки", "Итоги"}));
  EXPECT_TRUE(tabs->TabObject(1).IsInterface());
  EXPECT_TRUE(tabs->TabObject(0).IsClear());
  tabs->SetTabIndex(1);
  const char* light = "Платформа.Представления.ПанельЗакладок.ПодсветкаВкладки";
  // With two tabs the valid indexes are 0 and 1. Any of these three falls back to the current tab,
  // which is tab 1, and leaving the index out does the same.
  for (int index : {-1, 256, 2}) {
    SCOPED_TRACE(index);
    Run(light, {{"ПанельЗакладок", ViewValue(view)}, {"Подсветка", Variant(true)}, {"ИндексЗакладки", Variant(index)}});
    EXPECT_TRUE(tabs->TabHighlighted(1));
    EXPECT_FALSE(tabs->TabHighlighted(0));
    Run(light, {{"ПанельЗакладок", ViewValue(view)}, {"Подсветка", Variant(false)}});
    EXPECT_FALSE(tabs->TabHighlighted(1));
  }
  // A valid index lights that tab although another one is current.
  Run(light, {{"ПанельЗакладок", ViewValue(view)}, {"Подсветка", Variant(true)}, {"ИндексЗакладки", Variant(0)}});
  EXPECT_TRUE(tabs->TabHighlighted(0));
  // A tab control without parent gets no tab.
  auto* loose = new TTabControl();
  auto looseView = Make<TTabControlView>(loose, true);
  Run(add, {{"ПанельЗакладок", ViewValue(looseView)}, {"ИмяЗакладки", Variant("Строки")}});
  EXPECT_TRUE(loose->Tabs().empty());
  looseView->Finalize();
  view->Finalize();
}

// "Нажать" decides whether anything happens at all, and "Нажата" gives the state wanted
// afterwards. The click counter is shared by both buttons, so each step must raise it by exactly
// one or not at all.
TEST_F(ControlViewControllers, PressingAToolButton) {
  auto* bar = NewControl<TToolBar>(form_.get(), "bar");
  auto* plain = NewControl<TToolButton>(bar, "plain");
  auto* check = NewControl<TToolButton>(bar, "check");
  check->SetStyle(tbsCheck);
  int clicks = 0;
  QObject::connect(plain, &QToolButton::clicked, [&] { ++clicks; });
  QObject::connect(check, &QToolButton::clicked, [&] { ++clicks; });
  auto plainView = Make<TToolButtonView>(plain, false);
  auto checkView = Make<TToolButtonView>(check, false);
  const char* press = "Платформа.Представления.ПанельИнструментов.Кнопка.НажатьКнопку";
  // With "Нажать" false the wanted state is ignored as well: no click, and the button stays up.
  Run(press, {{"Кнопка", ViewValue(checkView)}, {"Нажать", Variant(false)}, {"Нажата", Variant(true)}});
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(check->Down());
  // A missing "Нажать" means press. The plain button is clicked but does not stay down, since it
  // has no check style.
  Run(press, {{"Кнопка", ViewValue(plainView)}, {"Нажата", Variant(true)}});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(plain->Down());
  // Null counts as missing, so this presses too. The count goes from 1 to 2 only, so bringing the
  // button down costs no second click.
  Run(press, {{"Кнопка", ViewValue(checkView)}, {"Нажать", Variant::Null()}, {"Нажата", Variant(true)}});
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(check->Down());
  EXPECT_THROW(Run(press, {}), ERequiredParamMissing);
  plainView->Finalize();
  checkView->Finalize();
}

// The two controllers switch the "ЕстьИзменения" mark of a grid button on and off; the rest of the
// test loads pictures from the registry into a tool bar.
TEST_F(ControlViewControllers, PendingMarkAndToolBarPictures) {
  auto* button = new TGridToolButton();
  auto buttonView = Make<TGridToolButtonView>(button, true);
  Run("Платформа.Представления.Грид.КнопкаУправления.ЗажечьКристалл", {{"Кнопка", ViewValue(buttonView)}});
  EXPECT_TRUE(buttonView->Get_PropValue("ЕстьИзменения").AsBool());
  Run("Платформа.Представления.Грид.КнопкаУправления.ПогаситьКристалл", {{"Кнопка", ViewValue(buttonView)}});
  EXPECT_FALSE(buttonView->Get_PropValue("ЕстьИзменения").AsBool());
  buttonView->Finalize();
  // The tool bar takes the image list of a picture collection.
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  // The picture is stored as raw BMP bytes. The length is passed on its own because the data
  // contains zero bytes, at which a plain C string would end.
  registry_->WriteData("Толвар\\Ресурсы\\Наборы картинок\\Грид", "Сохранить",
                       std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  auto* bar = NewControl<TToolBar>(form_.get(), "bar");
  auto barView = Make<TToolBarView>(bar, false);
  Run("Платформа.Представления.ПанельИнструментов.ЗагрузитьКартинки",
      {{"ПанельИнструментов", ViewValue(barView)}, {"ПутьВРеестре", Variant("%root%\\Ресурсы\\Наборы картинок\\Грид")}});
  // "%root%" in the path asked for stands for "Толвар", the first node of the path written above.
  // One stored picture gives a list of one.
  ASSERT_TRUE(bar->Images());
  EXPECT_EQ(bar->Images()->Count(), 1);
  barView->Finalize();
}

// The grid sits on a panel that belongs to no form, so these controllers must work without one.
TEST_F(ControlViewControllers, GridCountModifyStatusAndDetach) {
  auto* frame = new TPanel();  // a frame without a form
  auto* grid = NewControl<TCoolGrid>(frame, "grid");
  auto view = Make<TCoolGridView>(grid, false);
  Ptr<IParamValues> bag = NewParams({{"Грид", ViewValue(view)}});
  CreateController("Платформа.Представления.Грид.ПолучитьЧислоЗаписей")->Perform(bag.get());
  EXPECT_EQ(bag->Get_Value("ЧислоЗаписей").AsInt(), -1);
  auto ds = Make<TStaticSet>();
  ds->AddFieldDef("ID", TFieldType::ftInteger);
  ds->Open();
  for (int i = 1; i <= 3; ++i) ds->AppendRecord({Variant(i)});
  view->Set_PropValue("Dataset", Variant(static_cast<IInterface*>(static_cast<IObject*>(ds.get()))));
  CreateController("Платформа.Представления.Грид.ПолучитьЧислоЗаписей")->Perform(bag.get());
  EXPECT_EQ(bag->Get_Value("ЧислоЗаписей").AsInt(), 3);
  std::vector<int> kinds;
  // Records the kinds asked about. The status controller asks twice, first with 0 and then with 1.
  grid->OnModifyQuery = [&](TCoolGrid*, int kind, bool&) { kinds.push_back(kind); };
  CreateController("Платформа.Представления.Грид.УточнитьСтатусИзменения")->Perform(bag.get());
  EXPECT_EQ(kinds, (std::vector<int>{0, 1}));
  grid->OnModifyQuery = nullptr;
  // Set before the detach to show that detaching drops the dataset and the columns but keeps the
  // plane view.
  grid->SetPlaneView();
  CreateController("Платформа.Представления.Грид.ОтвязатьОтДанных")->Perform(bag.get());
  EXPECT_TRUE(grid->PlaneView());
  EXPECT_EQ(grid->ColumnCount(), 0);
  EXPECT_EQ(frame->Parent(), nullptr);
  CreateController("Платформа.Представления.Грид.ПолучитьЧислоЗаписей")->Perform(bag.get());
  EXPECT_EQ(bag->Get_Value("ЧислоЗаписей").AsInt(), -1);
  view->Finalize();
  // Nothing else owns the panel. Deleting it also deletes the grid on it, so the view is finalized
  // first.
  delete frame;
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// ---- grid controllers: further grids, column filters, painting by ID -----------------

class GridControllers : public GridStateDb {
 protected:
  // Adds to the base fixture a dataset of 12 records, with IDs 1 to 12 in order, and two grids on
  // the same form. Only the main grid gets the dataset and columns; the further one stays bare for
  // the controllers to fill.
  void SetUp() override {
    GridStateDb::SetUp();
    ds_ = Make<TStaticSet>();
    ds_->AddFieldDef("ID", TFieldType::ftInteger);
    ds_->AddFieldDef("Name", TFieldType::ftString, 40);
    ds_->Open();
    for (int i = 1; i <= 12; ++i) ds_->AppendRecord({Variant(i), Variant("Строка " + std::to_string(i))});
    main_ = NewControl<TCoolGrid>(form_.get(), "main");
    further_ = NewControl<TCoolGrid>(form_.get(), "further");
    mainView_ = Make<TCoolGridView>(main_, false);
    furtherView_ = Make<TCoolGridView>(further_, false);
    mainView_->Set_PropValue("Dataset", Variant(static_cast<IInterface*>(static_cast<IObject*>(ds_.get()))));
    main_->ClearColumns();
    main_->AddColumn("ID", "Код", 60);
    main_->AddColumn("Name", "Имя", 120);
  }
  // The two views are finalized before the base class destroys the form that holds their grids.
  void TearDown() override {
    mainView_->Finalize();
    furtherView_->Finalize();
    mainView_ = furtherView_ = nullptr;
    GridStateDb::TearDown();
  }
  Ptr<IParamValues> Pair() {
    return NewParams({{"ГлавныйГрид", ViewValue(mainView_)}, {"ДобавочныйГрид", ViewValue(furtherView_)}});
  }
  std::vector<std::string> Order(TCoolGrid* g) {
    std::vector<std::string> out;
    for (TColumn* c : g->ActiveColumns()) out.push_back(c->FieldName);
    return out;
  }
  Ptr<TStaticSet> ds_;
  TCoolGrid *main_ = nullptr, *further_ = nullptr;
  Ptr<TCoolGridView> mainView_, furtherView_;
};

TEST_F(GridControllers, FurtherGridFollowsTheMainGrid) {
  // Sets the two bits that the further grid must not take over, 1 and 8388608, and also 64, which
  // it must.
  main_->SetOptions(main_->Options() | 1u | 8388608u | 64u);
  Run("Платформа.Представления.Грид.СинхронизацияГридов.ПодготовитьДобавочныйГрид", Pair().get());
  EXPECT_EQ(Order(further_), Order(main_));
  EXPECT_EQ(further_->Options(), main_->Options() & ~(1u | 8388608u));
  EXPECT_EQ(further_->TitleHeight(), 5);
  TCellDrawInfo info;
  ASSERT_TRUE(further_->Columns(0)->OnGetDrawInfo);
  // Each call of the column's draw handler fills in the cell's look; here it must turn the default
  // colour into that of button faces.
  further_->Columns(0)->OnGetDrawInfo(further_->Columns(0), info);
  EXPECT_EQ(info.Color, clBtnFace);
  // A main grid without bit 0 keeps its other bits in the further grid.
  main_->SetOptions(64u | 2u);
  main_->MoveColumn(main_->ColumnByFieldName("Name"), 0);
  main_->ColumnByFieldName("ID")->Options |= coPickList;
  Run("Платформа.Представления.Грид.СинхронизацияГридов.СинхронизироватьГрид", Pair().get());
  // 64 and 2 make 66. Neither bit is one of the two removed, so the options arrive unchanged.
  EXPECT_EQ(further_->Options(), 66u);
  EXPECT_EQ(Order(further_), (std::vector<std::string>{"Name", "ID"}));
  EXPECT_EQ(further_->ColumnByFieldName("ID")->Options & coPickList, unsigned(coPickList));
  // The same rule on the bare text: 8388609 is 8388608 + 1, so both bits go and 0 is left. The
  // title size becomes 5 whatever it was, and the rest of the text is untouched. A text without
  // "Options" raises.
  EXPECT_EQ(PrepareStateForFurtherGrid("TitleSize=20,Options=8388609,Columns=x"), "TitleSize=5,Options=0,Columns=x");
  EXPECT_THROW(PrepareStateForFurtherGrid("TitleSize=20"), EBaseException);
  EXPECT_THROW(PrepareStateForFurtherGrid("Options=abc"), EBaseException);
}

// A filter is stored only if its column is marked filtered and the text is more than blanks. The
// first save meets one column failing each rule and stores an empty map; after " 5" is set, "ID"
// alone is stored.
TEST_F(GridControllers, ColumnFiltersAreStoredAndApplied) {
  const auto bag = NewParams({{"Грид", ViewValue(mainView_)}});
  TColumn* id = main_->ColumnByFieldName("ID");
  TColumn* name = main_->ColumnByFieldName("Name");
  id->Title.Options |= ctoFiltered;
  id->Title.Filter = "   ";
  name->Title.Filter = "x";  // not marked filtered
  Run("Платформа.Представления.Грид.СохранитьФильтрНаКолонках", bag.get());
  auto* stored = dynamic_cast<TInterfaceMap*>(bag->Get_Value("Фильтры").AsInterface().get());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Count(), 0);
  id->Title.Filter = " 5";
  Run("Платформа.Представления.Грид.СохранитьФильтрНаКолонках", bag.get());
  // Fetched again and not reused, as the bag may hold another map after the second save. The
  // pointer is borrowed and relies on the bag to keep the map alive.
  stored = dynamic_cast<TInterfaceMap*>(bag->Get_Value("Фильтры").AsInterface().get());
  ASSERT_EQ(stored->Count(), 1);
  EXPECT_EQ(stored->NameAt(0), "ID");
  // Back into a grid: an unknown name is passed over, the rest applies.
  auto filters = Make<TInterfaceMap>();
  filters->Put("Нет", PackValue(Variant("1")));
  filters->Put("ID", PackValue(Variant("7")));
  // Fresh titles carry neither text nor mark, so what is found on them later was put there by the
  // controller.
  id->Title = TColumnTitle();
  name->Title = TColumnTitle();
  std::string told;
  main_->OnFilterByColumns = [&](TCoolGrid*, const std::string& f) { told = f; };
  Run("Платформа.Представления.Грид.УстановитьФильтрНаКолонках",
      {{"Грид", ViewValue(mainView_)}, {"Фильтры", Variant(static_cast<IInterface*>(static_cast<IObject*>(filters.get())))}});
  EXPECT_TRUE(id->Title.Options & ctoFiltered);
  EXPECT_EQ(id->Title.Filter, "7");
  EXPECT_TRUE(ds_->Filtered());
  // The filter on ID 7 leaves one of the 12 records, and the grid's handler is told the same
  // filter text that the dataset received.
  EXPECT_EQ(ds_->RecordCount(), 1);
  EXPECT_EQ(told, ds_->Filter());
  Run("Платформа.Представления.Грид.УстановитьФильтрНаКолонку",
      {{"Грид", ViewValue(mainView_)}, {"ИмяПоля", Variant("ID")}, {"Фильтр", Variant("")}});
  // An empty text takes the column's filter away, and with no filter left the dataset shows all 12
  // records again.
  EXPECT_FALSE(ds_->Filtered());
  EXPECT_EQ(ds_->RecordCount(), 12);
  Run("Платформа.Представления.Грид.УстановитьФильтрНаКолонку",
      {{"Грид", ViewValue(mainView_)}, {"ИмяПоля", Variant("Нет")}, {"Фильтр", Variant("1")}});
  // A field name the grid does not have changes nothing and raises nothing.
  EXPECT_EQ(ds_->RecordCount(), 12);
  // Hostile filter texts stay in the dataset's own filter language.
  EXPECT_ANY_THROW(Run("Платформа.Представления.Грид.УстановитьФильтрНаКолонку",
                       {{"Грид", ViewValue(mainView_)}, {"ИмяПоля", Variant("ID")}, {"Фильтр", Variant("1; drop table LayerData")}}));
  // The reset clears every filter and hides its button.
  auto* button = new TGridToolButton();
  auto buttonView = Make<TGridToolButtonView>(button, true);
  // Gives the reset something to clear. Afterwards the handler must have been told an empty
  // filter.
  id->Title.Filter = "3";
  Run("Платформа.Представления.Грид.СброситьФильтр", {{"Грид", ViewValue(mainView_)}, {"Кнопка", ViewValue(buttonView)}});
  EXPECT_EQ(id->Title.Filter, "");
  EXPECT_EQ(told, "");
  EXPECT_FALSE(button->Visible());
  buttonView->Finalize();
}

// The list names values of the "ID" field, not row numbers. IDs 1, 5 and 10 lie in rows 0, 4 and
// 9, because the fixture numbers its records from 1.
TEST_F(GridControllers, RowsArePaintedByIdentifier) {
  const char* paint = "Платформа.Представления.Грид.ПодсветитьЗаписиПоID";
  Run(paint, {{"Грид", ViewValue(mainView_)}, {"СписокID", Variant("1,5,10")}, {"Цвет", Variant("clRed")}});
  for (int row = 0; row < 12; ++row) {
    SCOPED_TRACE(row);
    const bool listed = row == 0 || row == 4 || row == 9;
    EXPECT_EQ(main_->RecordDrawInfo(row).FontColor, listed ? clRed : clDefault);
  }
  // One painter for all its grids: the next call changes them all.
  Run(paint, {{"Грид", ViewValue(furtherView_)}, {"СписокID", Variant("2")}, {"Цвет", Variant("$00FF00")}});
  // The main grid was not named in this call, yet ID 2 in row 1 takes the new colour and row 0
  // loses the old one, since the list and the colour are shared.
  EXPECT_EQ(main_->RecordDrawInfo(1).FontColor, 0x00FF00);
  EXPECT_EQ(main_->RecordDrawInfo(0).FontColor, clDefault);
  Run(paint, {{"Грид", Variant::Null()}, {"СписокID", Variant("3")}, {"Цвет", Variant("clBlue")}});
  // A null grid makes the call do nothing: had the new list been taken, row 1 would have lost its
  // colour.
  EXPECT_EQ(main_->RecordDrawInfo(1).FontColor, 0x00FF00);
  // A colour text that is neither a known name nor a number raises and is not replaced by a
  // default.
  EXPECT_ANY_THROW(Run(paint, {{"Грид", ViewValue(mainView_)}, {"СписокID", Variant("4")}, {"Цвет", Variant("красный")}}));
  main_->OnDrawRecord = nullptr;
  further_->OnDrawRecord = nullptr;
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// ---- painting checks ----------------------------------------------------------------

class TAnswer : public TBaseObject, public virtual IController {
 public:
  TAnswer(std::string name, bool value) : name_(std::move(name)), value_(value) {}
  void Perform(IParamValues* p) override {
    // Copied before the answer is written, so the copy shows just what the check handed over.
    seen = p->CloneBag();
    p->Set_Value(name_, Variant(value_));
  }
  // Stays null until the handler has been called, which lets a test tell "not asked" from "asked
  // and allowed".
  Ptr<IParamValues> seen;

 private:
  std::string name_;
  bool value_;
};

class PaintingChecks : public GridStateDb {
 protected:
  // Runs one check on the layer and gives its "Результат", where true means blocked. The edit
  // check also needs the field, here always "Номер".
  bool Check(const char* name, bool withField = false) {
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer_))}});
    if (withField) bag->Set_Value("Поле", Variant(Ptr<IInterface>(NewLayerFieldRef(*layer_->GetData()->FindField("Номер")))));
    CreateController(name)->Perform(bag.get());
    return bag->Get_Value("Результат").AsBool();
  }
};

constexpr const char* kEditCheck = "Платформа.Покраски.ПроверкаБлокировкиНаРедактирование";
constexpr const char* kDeleteCheck = "Платформа.Покраски.ПроверкаБлокировкиНаУдаление";
constexpr const char* kInsertCheck = "Платформа.Покраски.ПроверкаБлокировкиНаВставку";

// The events ask whether something is allowed and the checks report whether it is blocked, so an
// answer of false comes out as true.
TEST_F(PaintingChecks, AnswersComeFromTheLayersEvents) {
  struct Case {
    const char* check;
    const char* event;
    const char* answer;
    bool value, blocked, field;
  };
  // Each check reads its own entry name: the edit check "Результат", the delete check
  // "УдалениеРазрешено". A false under a name that the check does not read counts as no answer,
  // and the operation is not blocked.
  const Case cases[] = {
      {kEditCheck, "МожноРедактироватьПоле", "Результат", false, true, true},
      {kEditCheck, "МожноРедактироватьПоле", "Результат", true, false, true},
      {kDeleteCheck, "МожноУдалить", "УдалениеРазрешено", false, true, false},
      {kDeleteCheck, "МожноУдалить", "УдалениеРазрешено", true, false, false},
      {kInsertCheck, "МожноВставить", "ВставкаРазрешена", false, true, false},
      // The insert check reads "ВставкаРазрешена" only.
      {kInsertCheck, "МожноВставить", "Результат", false, false, false},
      {kDeleteCheck, "МожноУдалить", "Результат", false, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.check) + " " + k.answer);
    auto answer = Make<TAnswer>(k.answer, k.value);
    Ptr<IController> c(answer);
    layer_->ConnectController(k.event, c);
    EXPECT_EQ(Check(k.check, k.field), k.blocked);
    // Disconnected in every round, so the next case meets its own handler only.
    layer_->DisconnectController(k.event, c);
    // Without this, the cases that expect "not blocked" would also pass if the event had never
    // been raised.
    ASSERT_TRUE(answer->seen);
    EXPECT_TRUE(answer->seen->Get_Value("Слой").AsItf<ILayer>());
    // The bag given to the edit check holds a field object under "Поле"; the handler gets the
    // field's name under "ИмяПоля".
    if (k.field) {
      EXPECT_EQ(answer->seen->Get_Value("ИмяПоля").AsString(), "Номер");
    }
  }
}

TEST_F(PaintingChecks, NothingAnsweringIsNotBlockedAndMissingEntriesRaise) {
  // Whatever the layer's own handlers say, a layer without a forbidding
  // answer is not blocked; no handler leaves "Результат" false.
  for (const char* check : {kDeleteCheck, kInsertCheck}) EXPECT_FALSE(Check(check));
  EXPECT_FALSE(Check(kEditCheck, true));
  Ptr<IParamValues> empty = NewParams();
  // A missing layer raises even though an unanswered check does not: an incomplete bag must not
  // read as "not blocked".
  EXPECT_THROW(CreateController(kDeleteCheck)->Perform(empty.get()), ERequiredParamMissing);
  Ptr<IParamValues> noField = NewParams({{"Слой", Variant(Ptr<IInterface>(layer_))}});
  EXPECT_THROW(CreateController(kEditCheck)->Perform(noField.get()), ERequiredParamMissing);
  Ptr<IParamValues> notLayer = NewParams({{"Слой", Variant(Ptr<IInterface>(NewParams()))}});
  // The entry is there and is an interface, but not a layer, so the error is the failed cast and
  // not the missing entry.
  EXPECT_THROW(CreateController(kInsertCheck)->Perform(notLayer.get()), EVariantTypeCast);
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// ---- report copy of a table -------------------------------------------------------------

constexpr const char* kCopy = "Платформа.Отчеты.КопироватьДанныеТаблицыДляВыводаВОтчет";

class ReportCopy : public GridStateDb {
 protected:
  // The copy comes back as a layer of its own, which the tests roll back when they are done with
  // it.
  Ptr<ILayer> Copy(const Ptr<ILayer>& layer) {
    Ptr<IParamValues> bag = NewParams({{"Таблица", Variant(Ptr<IInterface>(layer))}});
    CreateController(kCopy)->Perform(bag.get());
    return bag->Get_Value("КопияТаблицы").AsItf<ILayer>();
  }
};

TEST_F(ReportCopy, APlainLayerIsCopiedWhole) {
  TStaticSet* data = layer_->GetData();
  ASSERT_GT(data->RecordCount(), 1);
  // Moves off the first record, so the later comparison of IDs shows that copying brings the
  // source back to where it stood.
  data->Last();
  const Variant id = data->FieldByName("ID")->Value();
  Ptr<ILayer> copy = Copy(layer_);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetData()->RecordCount(), data->RecordCount());
  // The records were added to the copy by code, yet they must not count as changes waiting to be
  // saved.
  EXPECT_FALSE(copy->GetUpdatesPending());
  EXPECT_EQ(data->FieldByName("ID")->Value().AsInt64(), id.AsInt64());
  EXPECT_THROW(CreateController(kCopy)->Perform(NewParams().get()), ERequiredParamMissing);
  copy->Rollback(false);
}

// Uses a second layer of the same kind, because the extra node field has to be added before the
// layer is opened. The copy must leave out the group row and give the source back its position,
// its records and its filter.
TEST_F(ReportCopy, AGroupedLayerLosesItsGroupRows) {
  Ptr<ILayer> grouped;
  manager_->CreateLayer(Variant("Бюджет.Заявки"), 0, grouped);
  ASSERT_TRUE(grouped);
  TStaticSet* data = grouped->GetData();
  // The grouping's node field, as a grouped grid adds it.
  std::unique_ptr<TField> nodes = CreateFieldOfType(TFieldType::ftInteger);
  nodes->SetFieldName(kAutoGroupDataField);
  data->AddField(std::move(nodes));
  grouped->Open(nullptr, true);
  ASSERT_TRUE(data->FindField(kAutoGroupDataField));
  const int all = data->RecordCount();
  ASSERT_GE(all, 2);
  // The first record becomes a group row, the others real records.
  int n = 0;
  for (data->First(); !data->Eof(); data->Next(), ++n) {
    // An ordinary node: level 1 in the bits from 20 up, with the low part that the GroupNodes test
    // below reads as a real record. The first record is instead marked fictive and as a group row.
    std::int64_t node = (1 << 20) + 0x40003;
    if (n == 0) node = SetGroupNodeInfo(SetGroupNodeInfo(1, gniFictive, 1), gniGroupRow, 1);
    data->Edit();
    data->FieldByName(kAutoGroupDataField)->SetValue(Variant(static_cast<long long>(node)));
    data->Post();
  }
  int ownFilterCalls = 0;
  // Stands for a filter that the layer already has. It lets every record through and only counts
  // its calls, so it does not change the record counts below.
  data->SetOnFilterRecord([&](TStaticSet&, TRecordBuffer) {
    ++ownFilterCalls;
    return true;
  });
  data->SetFiltered(true);
  struct Case {
    const char* index;
    const char* copied;
  };
  // The node field's name is taken out of the index only in the first case, where it has this
  // exact spelling and follows another field. Written in lower case, or standing first, it stays
  // in the copied index.
  const Case cases[] = {{"Номер;_AutoGroupData;Дата", "Номер;Дата"},
                        {"Номер;_autogroupdata", "Номер;_autogroupdata"},
                        {"_AutoGroupData;Номер", "_AutoGroupData;Номер"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.index);
    data->SetIndexFieldNames(k.index);
    // Goes to the second record, so that a source left on its first or last record would be
    // noticed.
    data->First();
    data->Next();
    const std::int64_t id = data->FieldByName("ID")->AsInteger();
    Ptr<ILayer> copy = Copy(grouped);
    ASSERT_TRUE(copy);
    // One less than the source, for the one group row. The source itself must still have all its
    // records, as checked below.
    EXPECT_EQ(copy->GetData()->RecordCount(), all - 1);
    EXPECT_EQ(copy->GetData()->IndexFieldNames(), k.copied);
    EXPECT_FALSE(copy->GetUpdatesPending());
    EXPECT_EQ(data->FieldByName("ID")->AsInteger(), id);
    EXPECT_EQ(data->RecordCount(), all);
    copy->Rollback(false);
  }
  // The layer's own record filter is back.
  ownFilterCalls = 0;
  // Switching the filter off and on makes the dataset ask its handler again; with the counter set
  // to 0 before, a count above 0 proves which handler is in place.
  data->SetFiltered(false);
  data->SetFiltered(true);
  EXPECT_GT(ownFilterCalls, 0);
  // The handler refers to the local counter, so it is removed before the layer is rolled back and
  // the counter goes out of scope.
  data->SetOnFilterRecord(nullptr);
  grouped->Rollback(false);
}

// Null and ordinary nodes are not group rows; a node marked fictive is, even without the group row
// mark used in the test above.
TEST(GroupNodes, RealRecordsAndGroupRows) {
  EXPECT_FALSE(IsGroupRow(Variant::Null()));
  EXPECT_FALSE(IsGroupRow(Variant((2LL << 20) + 0x40003)));
  EXPECT_FALSE(IsGroupRow(Variant((2LL << 20) + 0x50003)));
  // Each call returns the number with one part changed, so calls are nested to set several. The
  // level must still read 1 next to the fictive mark.
  const std::int64_t group = SetGroupNodeInfo(SetGroupNodeInfo(0, gniFictive, 1), gniLevel, 1);
  EXPECT_TRUE(IsGroupRow(Variant(static_cast<long long>(group))));
  EXPECT_EQ(GetGroupNodeInfo(group, gniLevel), 1);
  // The parts are read back independently from one number: 3 shifted up by 20 bits is the level,
  // and the low part gives node state 3 and visible 1.
  EXPECT_EQ(GetGroupNodeInfo((3LL << 20) + 0x40003, gniLevel), 3);
  EXPECT_EQ(GetGroupNodeInfo((3LL << 20) + 0x40003, gniNodeState), 3);
  EXPECT_EQ(GetGroupNodeInfo((3LL << 20) + 0x40003, gniVisible), 1);
}

}  // namespace
}  // namespace vt
