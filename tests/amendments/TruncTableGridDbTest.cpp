// The grid of the amendments table and the general limits beside it, over
// the demo register and "Демо.Расходы", through the registered names:
// column titles and record hints, the toolbar buttons for the current
// column (amendment 8669100: blocks of the requests 8669110 with the
// operations 8669121-8669123, 8669111 with 8669124 and 8669113 with
// 8669126), totals, the selection, detail levels, the year selector, the
// limit manager over the cursor of bases and the limits grid with its
// buttons; and the demo screen "Демо.ТаблицаПоправок" at work: the other
// amendments of the bill laid on as its table opens, the buttons' rules,
// its year list, its operation, request, approval, indexing and detail
// buttons, a rebuild after a saved edit and the save of its table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/amendments/TruncTable.h"
#include "lib/amendments/TruncTableData.h"
#include "lib/amendments/TruncTableEntry.h"
#include "lib/amendments/TruncTableLimits.h"
#include "lib/com/CoreBaseModule.h"
#include "lib/com/LayersMan.h"
#include "lib/com/VozadiTypeLib.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/handbooks/GroupingManager.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/ButtonViews.h"
#include "lib/screens/EditViews.h"
#include "lib/workflow/LockDefs.h"
#include "lib/workflow/LockLayerCtrls.h"
#include "lib/workflow/Locks.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ProjectItem.h"
#include "platform/automation/TypeLibrary.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Project.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

const bool kTruncGridOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

constexpr const char* kGridTable = "Демо.Расходы";
constexpr std::int64_t kGridAmendment = 8669100;
constexpr const char* kPrefixTruncGrid = "РеестрПоправок.ТаблицаПоправок.";

std::string ErrorOfTruncGrid(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

Variant ItfOfTruncGrid(const Ptr<IInterface>& p) { return Variant(p); }

bool IsNothingTruncGrid(const Variant& v) { return v.IsClear() || v.IsNull() || (v.IsInterface() && !v.InterfaceRaw()); }

// Stands for a registered controller while a test runs and counts the
// calls with their bags.
class TCountingApply : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    ++Calls;
    Lists.push_back(params->CheckValue("Заявки.Список") ? params->Get_Value("Заявки.Список").AsString() : "<none>");
    Amendments += params->CheckValue("Поправки.Список") ? 1 : 0;
  }
  int Calls = 0;
  int Amendments = 0;
  std::vector<std::string> Lists;
};

class TSwapTruncGrid {
 public:
  TSwapTruncGrid(const std::string& name, Ptr<IController> stand) : name_(name), old_(CreateController(name)) {
    RegisterController(name_, std::move(stand));
  }
  ~TSwapTruncGrid() { RegisterController(name_, old_); }

 private:
  std::string name_;
  Ptr<IController> old_;
};

class TClickCounter : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues*) override { ++Calls; }
  int Calls = 0;
};

class TruncTableGridDbTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("trunc-table-grid"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    ASSERT_TRUE(kTruncGridOffscreen);
    SetModuleInitRoutine("ULocks", &InitModule_ULocks);
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
  }
  void TearDown() override {
    form_.reset();
    table_ = requests_ = bindings_ = nullptr;
    TDemoManagerCase::TearDown();
  }
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  std::vector<std::string> Select(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, sql);
    Ptr<TStaticSet> rows = qm->GetSource();
    std::vector<std::string> out;
    for (rows->First(); !rows->Eof(); rows->Next()) {
      std::string line;
      for (int i = 0; i < rows->FieldCount(); ++i) line += (i ? "|" : "") + rows->Fields(i)->AsString();
      out.push_back(line);
    }
    return out;
  }
  Ptr<ILayer> Open(const std::string& alias) {
    Ptr<ILayer> layer = Layer(alias);
    layer->Open(CoVariables::Create(), false);
    return layer;
  }
  void Prepare(const std::string& sums = "Сумма") {
    TTruncEntryTable t = PrepareTruncTableForEntry(*manager_, kGridTable, kGridAmendment, sums, true);
    table_ = t.Table;
    requests_ = t.Requests;
    bindings_ = Open("Платформа.Поправки.Операции.ПривязкаКСлоям");
    Run("ПрименитьПоправки", {{kTruncRequestsParam, ItfOfTruncGrid(requests_)},
                              {kTruncTableParam, ItfOfTruncGrid(table_)},
                              {kTruncBindingsParam, ItfOfTruncGrid(bindings_)},
                              {kTruncShownSumsParam, Variant(sums)},
                              {kTruncHiddenFieldsParam, Variant(std::string())}});
  }
  static Ptr<IParamValues> Run(const std::string& name, std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IParamValues> bag = NewParams(values);
    const std::string full = name.rfind("Платформа.", 0) == 0 ? name : kPrefixTruncGrid + name;
    CreateController(full)->Perform(bag.get());
    return bag;
  }
  TForm& Form() {
    if (!form_) {
      form_ = std::make_unique<TForm>();
      form_->SetBounds(0, 0, 900, 400);
    }
    return *form_;
  }
  // A grid over the table in a control view.
  Ptr<TControlView> GridView(TStaticSet* data) {
    auto* grid = NewControl<TCoolGrid>(&Form(), "Грид");
    grid->SetAlign(alClient);
    grid->SetDataSet(data);
    return NewControlView(grid, false);
  }
  static TCoolGrid* GridOf(const Ptr<TControlView>& v) { return dynamic_cast<TCoolGrid*>(v->Get_Control()); }

  Ptr<ILayer> table_, requests_, bindings_;
  std::unique_ptr<TForm> form_;
  static inline std::string template_;
};

TEST_F(TruncTableGridDbTest, TheNamesAreRegisteredAndNoLongerPending) {
  for (const char* name : {"ПодготовитьГрид", "ОбновитьКнопки", "УстановитьПодсветкуИтогов",
                           "ПолучитьИДВыделенныхЗаписей", "ДетализацияВниз", "ДетализацияВверх",
                           "УстановитьСелекторГода", "УстановитьГод", "ДобавитьГрилПоОстаткам", "УдалитьОбщиеОстатки",
                           "Платформа.Интерфейсы.ДанныеЛинейно.ПересчитатьИтоговыеСуммы"}) {
    const std::string full = std::string(name).rfind("Платформа.", 0) == 0 ? name : kPrefixTruncGrid + std::string(name);
    EXPECT_TRUE(ControllerRegistered(full)) << full;
    for (const TPendingName& p : PendingNames()) EXPECT_NE(p.Name, full);
  }
}

// ---- columns and hints --------------------------------------------------------------------

TEST_F(TruncTableGridDbTest, TitlesOfRequestAndOperationColumnsGetTheirOptionsAndRecordHints) {
  Prepare();
  Ptr<TControlView> view = GridView(table_->GetData());
  TCoolGrid* grid = GridOf(view);
  for (int i = 0; i < grid->ColumnCount(); ++i) grid->Columns(i)->Options |= coAutoWidth;
  Run("ПодготовитьГрид", {{"Грид", ItfOfTruncGrid(view)},
                          {kTruncTableParam, ItfOfTruncGrid(table_)},
                          {kTruncRequestsParam, ItfOfTruncGrid(requests_)},
                          {kTruncBindingsParam, ItfOfTruncGrid(bindings_)},
                          {kTruncShownSumsParam, Variant(std::string("Сумма"))}});
  struct TCase {
    const char* column;
    unsigned titleOptions;
    bool hint;
  };
  const TCase cases[] = {
      {"Сумма_opd_8669121", ctoWordWrap | ctoFiltered | ctoFieldColumn, true},
      {"Сумма_opd_8669126", ctoWordWrap | ctoFiltered | ctoFieldColumn, true},
      {"_oper_titleСумма_8669110", ctoWordWrap | ctoFiltered, false},
      {"_mod8669110", ctoFieldColumn, true},
      {"_mod8669113", ctoFieldColumn, true},
  };
  for (const TCase& c : cases) {
    TColumn* col = grid->ColumnByFieldName(c.column);
    ASSERT_TRUE(col) << c.column;
    EXPECT_EQ(col->Title.Options & (ctoWordWrap | ctoFiltered | ctoFieldColumn), c.titleOptions) << c.column;
    EXPECT_EQ(col->Options & coAutoWidth, 0u) << c.column;
    EXPECT_EQ(!col->Title.Hint.empty(), c.hint) << c.column;
  }
  // A layer's own column keeps its options.
  EXPECT_NE(grid->ColumnByFieldName("Раздел")->Options & coAutoWidth, 0u);
  // The request's hint: its author and dates, lines joined by CR LF, no
  // line break at the end.
  TStaticSet& r = *requests_->GetData();
  ASSERT_TRUE(r.Locate("ИД", Variant(8669110)));
  auto text = [&](const char* f) { return r.FieldByName(f)->DisplayText(); };
  ASSERT_FALSE(text("CreaterUser").empty());
  std::string expected = "Автор: " + text("CreaterUser") + "\r\nДата создания: " + text("CreateDate");
  if (!r.FieldByName("UpdaterUser")->IsNull() && !text("UpdaterUser").empty())
    expected += "\r\nАвтор последних изменений: " + text("UpdaterUser") + "\r\nДата последнего изменения: " +
                text("UpdateDate");
  const std::string request = grid->ColumnByFieldName("_mod8669110")->Title.Hint;
  EXPECT_EQ(request, expected);
  EXPECT_NE(request.back(), '\n');
  const std::string op = grid->ColumnByFieldName("Сумма_opd_8669121")->Title.Hint;
  EXPECT_EQ(op.rfind("Автор: ", 0), 0u) << op;
  EXPECT_NE(op.find("\r\nДата создания: "), std::string::npos) << op;
}

// ---- buttons ---------------------------------------------------------------------------------

TEST_F(TruncTableGridDbTest, TheSeventeenButtonsFollowTheCurrentColumn) {
  Prepare();
  const char* names[] = {"Кнопка_ДобавитьПоправку",   "Кнопка_УдалитьПоправку",
                         "Кнопка_ПоправкаВлево",      "Кнопка_ПоправкаВправо",
                         "Кнопка_ПринятьПоправку",    "Кнопка_ОтменитьПоправку",
                         "Кнопка_ДобавитьОперацию",   "Кнопка_ДобавитьОперациюИндексации",
                         "Кнопка_ОперацияИндексации", "Кнопка_УдалитьОперацию",
                         "Кнопка_ОперацияВлево",      "Кнопка_ОперацияВправо",
                         "Кнопка_ОбновитьДанныеОперации", "Кнопка_ДетализацияВниз",
                         "Кнопка_ДетализацияВверх",   "Кнопка_ПринятьЗаявку",
                         "Кнопка_ОтменитьЗаявку"};
  std::map<std::string, TToolButton*> buttons;
  std::map<std::string, Ptr<TControlView>> views;
  for (const char* n : names) {
    buttons[n] = NewControl<TToolButton>(&Form(), "");
    views[n] = Make<TToolButtonView>(buttons[n], false);
  }
  // The buttons enabled after a refresh, as a sorted list of short names.
  auto refresh = [&](const std::string& column, std::initializer_list<std::pair<std::string, Variant>> more) {
    for (auto& [n, b] : buttons) b->SetEnabled(true);
    Ptr<IParamValues> bag = NewParams({{kTruncTableParam, ItfOfTruncGrid(table_)}, {"ИмяПоля", Variant(column)}});
    for (const char* n : names) bag->Set_Value(n, ItfOfTruncGrid(views[n]));
    for (const auto& [n, v] : more) bag->Set_Value(n, v);
    CreateController(std::string(kPrefixTruncGrid) + "ОбновитьКнопки")->Perform(bag.get());
    std::vector<std::string> on;
    for (const char* n : names)
      if (buttons[n]->Enabled()) on.push_back(std::string(n).substr(std::string("Кнопка_").size()));
    return Join(on, ",");
  };
  const Variant version = ItfOfTruncGrid(requests_);
  // A request title column: no operation button and no deletion, whatever
  // the rights; block 1 cannot move left.
  EXPECT_EQ(refresh("_mod8669110", {{"ВерсияДокумента", version}}),
            "ДобавитьПоправку,ПоправкаВправо,ПринятьПоправку,ОтменитьПоправку,ПринятьЗаявку,ОтменитьЗаявку");
  // The last block cannot move right.
  EXPECT_EQ(refresh("_oper_titleСумма_8669113", {}),
            "ПоправкаВлево,ПринятьПоправку,ОтменитьПоправку,ПринятьЗаявку,ОтменитьЗаявку");
  // The middle operation of the first block, with the request layer's rights.
  EXPECT_EQ(refresh("Сумма_opd_8669122", {{"ВерсияДокумента", version}}),
            "ДобавитьПоправку,УдалитьПоправку,ПоправкаВправо,ПринятьПоправку,ОтменитьПоправку,ДобавитьОперацию,"
            "ДобавитьОперациюИндексации,ОперацияИндексации,УдалитьОперацию,ОперацияВлево,ОперацияВправо,"
            "ОбновитьДанныеОперации,ПринятьЗаявку,ОтменитьЗаявку");
  // Without the version no request or operation may be added or removed.
  EXPECT_EQ(refresh("Сумма_opd_8669121", {}),
            "ПоправкаВправо,ПринятьПоправку,ОтменитьПоправку,ОперацияВправо,ОбновитьДанныеОперации,ПринятьЗаявку,"
            "ОтменитьЗаявку");
  // A read-only left neighbour blocks the move left; a read-only right one
  // does not block the move right.
  Ptr<ILayerFieldsDescription> f = table_->GetDescription()->GetFieldsDescription();
  auto lock = [&](const char* column) {
    f->First();
    ASSERT_TRUE(f->Find(column)) << column;
    f->SetReadOnly(true);
  };
  lock("Сумма_opd_8669121");
  lock("Сумма_opd_8669123");
  const std::string middle = refresh("Сумма_opd_8669122", {});
  EXPECT_EQ(middle.find("ОперацияВлево"), std::string::npos) << middle;
  EXPECT_NE(middle.find("ОперацияВправо"), std::string::npos) << middle;
  // A read-only block's title locks its operations.
  lock("_mod8669110");
  EXPECT_EQ(refresh("Сумма_opd_8669122", {}),
            "ПоправкаВправо,ПринятьПоправку,ОтменитьПоправку,ОтменитьЗаявку");
  // Outside the blocks: the detail buttons by level and detail.
  EXPECT_EQ(refresh("Раздел", {{"Уровень", Variant(1)}, {"ЕстьДетализация", Variant(true)}}),
            "ДетализацияВниз,ДетализацияВверх");
  EXPECT_EQ(refresh("Раздел", {{"Уровень", Variant(0)}, {"ЕстьДетализация", Variant(false)}}), "");
  // Missing and null button entries are skipped.
  Ptr<IParamValues> bag = NewParams({{kTruncTableParam, ItfOfTruncGrid(table_)},
                                     {"ИмяПоля", Variant(std::string("_mod8669111"))},
                                     {"Кнопка_ПринятьПоправку", Variant::Null()},
                                     {"Кнопка_ОтменитьЗаявку", ItfOfTruncGrid(views["Кнопка_ОтменитьЗаявку"])}});
  buttons["Кнопка_ОтменитьЗаявку"]->SetEnabled(false);
  EXPECT_EQ(ErrorOfTruncGrid([&] { CreateController(std::string(kPrefixTruncGrid) + "ОбновитьКнопки")->Perform(bag.get()); }),
            "<no error>");
  EXPECT_TRUE(buttons["Кнопка_ОтменитьЗаявку"]->Enabled());
  // A button entry that is no tool button fails the class check.
  bag->Set_Value("Кнопка_ПринятьПоправку", ItfOfTruncGrid(GridView(table_->GetData())));
  EXPECT_NE(ErrorOfTruncGrid([&] { CreateController(std::string(kPrefixTruncGrid) + "ОбновитьКнопки")->Perform(bag.get()); }),
            "<no error>");
}

// ---- totals and selection --------------------------------------------------------------------

TEST_F(TruncTableGridDbTest, TotalsAreBoldAndTotalRowsHighlightedButNullCellsStayPlain) {
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  ds->AddFieldDef("ID", TFieldType::ftInteger);
  ds->AddFieldDef("Сумма", TFieldType::ftFloat);
  ds->AddFieldDef("_total_type", TFieldType::ftInteger);
  ds->Open();
  ds->AppendRecord({Variant(1), Variant(10.0), Variant::Null()});
  ds->AppendRecord({Variant(2), Variant(30.0), Variant(2)});
  ds->AppendRecord({Variant(3), Variant::Null(), Variant(2)});
  ds->AppendRecord({Variant(4), Variant(5.0), Variant(1)});
  Ptr<TControlView> view = GridView(ds.get());
  Run("УстановитьПодсветкуИтогов", {{"Грид", ItfOfTruncGrid(view)}});
  TColumn* sum = GridOf(view)->ColumnByFieldName("Сумма");
  ASSERT_TRUE(sum && sum->OnGetDrawInfo);
  std::vector<std::string> seen;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    TCellDrawInfo info;
    sum->OnGetDrawInfo(sum, info);
    seen.push_back(std::to_string(info.FontStyle & fsBold) + "/" + (info.Color == clHighlight ? "h" : "-") +
                   (info.TextColor == clHighlightText ? "h" : "-"));
  }
  EXPECT_EQ(Join(seen, " "), "1/-- 1/hh 0/-- 1/--");
}

TEST_F(TruncTableGridDbTest, TheIdentifiersOfTheSelectedRecordsComeAsCommaText) {
  Prepare();
  Ptr<TControlView> view = GridView(table_->GetData());
  TCoolGrid* grid = GridOf(view);
  grid->SetOptions(grid->Options() | cgoMultiSelect);
  TStaticSet& d = *table_->GetData();
  std::vector<std::string> expected;
  d.First();
  for (int i = 0; i < 3 && !d.Eof(); ++i, d.Next()) {
    if (i == 1) continue;
    grid->SelectBookmark(d.GetBookmark());
    expected.push_back(d.FieldByName("ID")->AsString());
  }
  Ptr<IParamValues> bag = Run("ПолучитьИДВыделенныхЗаписей", {{"Грид", ItfOfTruncGrid(view)}});
  EXPECT_EQ(bag->Get_Value("СписокИД").AsString(), Join(expected, ","));
  // Without a selection: the current record.
  grid->ClearSelection();
  d.First();
  bag = Run("ПолучитьИДВыделенныхЗаписей", {{"Грид", ItfOfTruncGrid(view)}});
  EXPECT_EQ(bag->Get_Value("СписокИД").AsString(), d.FieldByName("ID")->AsString());
}

// ---- detail levels ----------------------------------------------------------------------------

TEST_F(TruncTableGridDbTest, GoingDownPumpsTheFoundHeadsAndGoingUpRestoresTheLevel) {
  Ptr<ILayer> model = Open("РеестрПоправок.ПоправкиКЗакону.Заявки");
  TStaticSet& m = *model->GetData();
  ASSERT_TRUE(m.Locate("ИД", Variant(8669110)));
  auto cache = Make<TObjectCache>();
  cache->Put("Модель", ItfOfTruncGrid(model), false);
  auto down = [&](const std::string& heads) {
    Ptr<IParamValues> bag = NewParams({{"КэшСлоев", ItfOfTruncGrid(cache)},
                                       {"Уровень", Variant(0)},
                                       {"ИмяДетализации", Variant(std::string("Операции"))}});
    if (!heads.empty()) bag->Set_Value("СписокИДЗаголовков", Variant(heads));
    CreateController(std::string(kPrefixTruncGrid) + "ДетализацияВниз")->Perform(bag.get());
    return bag;
  };
  auto ids = [](ILayer& layer) {
    std::vector<std::string> out;
    TStaticSet& d = *layer.GetData();
    for (d.First(); !d.Eof(); d.Next()) out.push_back(d.FieldByName("ИД")->AsString());
    std::sort(out.begin(), out.end());
    return Join(out, ",");
  };
  // Identifiers the model lacks and hostile texts are passed over.
  Ptr<IParamValues> bag = down("8669110,999999,8669113,'1 or 1=1',");
  EXPECT_EQ(bag->Get_Value("Уровень").AsInt(), 1);
  Ptr<ILayer> detail = cache->Get("Модель").AsItf<ILayer>();
  ASSERT_TRUE(detail);
  EXPECT_EQ(ids(*detail), "8669121,8669122,8669123,8669126");
  EXPECT_EQ(cache->Get("Уровень0").AsItf<ILayer>().get(), model.get());
  // Going up from level 1 restores level 0 and clears its key.
  Ptr<IParamValues> up = NewParams({{"КэшСлоев", ItfOfTruncGrid(cache)}, {"Уровень", Variant(1)}});
  CreateController(std::string(kPrefixTruncGrid) + "ДетализацияВверх")->Perform(up.get());
  EXPECT_EQ(up->Get_Value("Уровень").AsInt(), 0);
  EXPECT_EQ(cache->Get("Модель").AsItf<ILayer>().get(), model.get());
  EXPECT_TRUE(cache->Get("Уровень0").IsClear());
  // An empty list keeps the detail of the current record.
  ASSERT_TRUE(m.Locate("ИД", Variant(8669111)));
  down("");
  EXPECT_EQ(ids(*cache->Get("Модель").AsItf<ILayer>()), "8669124");
}

// ---- year selector -------------------------------------------------------------------------------

TEST_F(TruncTableGridDbTest, TheYearSelectorListsTheLayersSumFieldsAndGivesTheChoiceInFieldOrder) {
  Ptr<ILayer> table = Open(kGridTable);
  auto* edit = NewControl<TButtonEdit>(&Form(), "Год");
  Ptr<TControlView> view = Make<TButtonEditView>(edit, false);
  const std::string all = "Сумма,НетТакого,Сумма1,Сумма2";
  Ptr<IParamValues> bag = Run("УстановитьСелекторГода", {{"БазовыйГод", Variant(2025)},
                                                          {"КоличествоЛетПланирования", Variant(3)},
                                                          {"ГодПланирования", Variant(2025)},
                                                          {"ОбъектВыбора", ItfOfTruncGrid(view)},
                                                          {"Слой", ItfOfTruncGrid(table)},
                                                          {kTruncAllSumsParam, Variant(all)}});
  EXPECT_EQ(bag->Get_Value(kTruncShownSumsParam).AsString(), "Сумма,Сумма1,Сумма2");
  ASSERT_EQ(edit->Items.size(), 3u);
  // The values keep the places in "ПоляСумм": the missing field leaves a gap.
  EXPECT_EQ(edit->Items[0].substr(edit->Items[0].rfind('=')), "=1");
  EXPECT_EQ(edit->Items[1].substr(edit->Items[1].rfind('=')), "=3");
  EXPECT_EQ(edit->Items[2].substr(edit->Items[2].rfind('=')), "=4");
  EXPECT_EQ(edit->Text(), Join(edit->Items, ","));
  auto choose = [&](const std::string& text) {
    edit->SetText(text);
    return Run("УстановитьГод", {{"ОбъектВыбора", ItfOfTruncGrid(view)},
                                 {"Слой", ItfOfTruncGrid(table)},
                                 {kTruncAllSumsParam, Variant(all)}});
  };
  // The third year and the first, chosen in that order.
  Ptr<IParamValues> r = choose(edit->Items[2] + "," + edit->Items[0]);
  EXPECT_EQ(r->Get_Value(kTruncShownSumsParam).AsString(), "Сумма,Сумма2");
  EXPECT_EQ(r->Get_Value("Текст").AsString(), edit->Items[2] + "," + edit->Items[0]);
  EXPECT_TRUE(r->Get_Value("Обработано").AsBool());
  r = choose("");
  EXPECT_EQ(r->Get_Value(kTruncShownSumsParam).AsString(), "");
  EXPECT_EQ(r->Get_Value("Текст").AsString(), "");
  EXPECT_NE(ErrorOfTruncGrid([&] { choose("Год=x1"); }), "<no error>");
  // A selection object that is no button edit fails the class check.
  EXPECT_NE(ErrorOfTruncGrid([&] {
              Run("УстановитьГод", {{"ОбъектВыбора", ItfOfTruncGrid(GridView(table->GetData()))},
                                    {"Слой", ItfOfTruncGrid(table)},
                                    {kTruncAllSumsParam, Variant(all)}});
            }),
            "<no error>");
}

// ---- limits ----------------------------------------------------------------------------------------

class TruncTableLimitsDbTest : public TruncTableGridDbTest {
 protected:
  // The limits as "year:income/sources/expenses/balance".
  static std::string Limits(ILayer& limits) {
    std::vector<std::string> out;
    TStaticSet& d = *limits.GetData();
    auto v = [&](const char* n) {
      TField* f = d.FieldByName(n);
      return f->IsNull() ? std::string("~") : FormatFloatG(f->AsFloat());
    };
    for (d.First(); !d.Eof(); d.Next())
      out.push_back(d.FieldByName("Год")->AsString() + ":" + v("Доходы") + "/" + v("Источники") + "/" + v("Расходы") +
                    "/" + v("Остаток"));
    std::sort(out.begin(), out.end());
    return Join(out, " ");
  }
  static double Sum(ILayer& layer, const std::string& field) {
    double s = 0;
    TStaticSet& d = *layer.GetData();
    for (d.First(); !d.Eof(); d.Next())
      if (!d.FieldByName(field)->IsNull()) s += d.FieldByName(field)->AsFloat();
    return s;
  }
  static std::string FormatFloatG(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }
  // The expected limits of a year from the three layers' sums.
  static std::string Expected(int year, double income, double sources, double expenses) {
    return std::to_string(year) + ":" + FormatFloatG(income) + "/" + FormatFloatG(sources) + "/" +
           FormatFloatG(expenses) + "/" + FormatFloatG(income + sources - expenses);
  }
};

TEST_F(TruncTableLimitsDbTest, ExpensesComeFromTheRunningSumsOfTheLastOperation) {
  auto apply = Make<TCountingApply>();
  TSwapTruncGrid swap(kApplyAcceptedModificationsName, apply);
  Prepare("Сумма,Сумма1,Сумма2");
  // A change typed into the first operation runs through to the last one.
  TStaticSet& d = *table_->GetData();
  d.First();
  d.Edit();
  d.FieldByName("Сумма_opd_8669121")->SetAsFloat(100);
  d.Post();
  Ptr<ILayer> limits = Open("Демо.ОбщиеОстатки");
  auto manager = Make<TTruncTableLimitManager>(table_, requests_, limits, bindings_);
  EXPECT_EQ(manager->BasisType(), 0);
  Make<TCalcGeneralLimitsController>(Ptr<TTruncTableLimitManager>(manager))->Perform(nullptr);
  // No accepted request: the other bases open without the apply controller.
  EXPECT_EQ(apply->Calls, 0);
  Ptr<ILayer> income = Open("Демо.Доходы"), sources = Open("Демо.Источники");
  const char* sums[] = {"Сумма", "Сумма1", "Сумма2"};
  std::vector<std::string> expected;
  for (int i = 0; i < 3; ++i)
    expected.push_back(Expected(2025 + i, Sum(*income, sums[i]), Sum(*sources, sums[i]),
                                Sum(*table_, std::string("_op_sum") + sums[i] + "_8669126")));
  EXPECT_EQ(Limits(*limits), Join(expected, " "));
  EXPECT_EQ(Sum(*table_, "_op_sumСумма_8669126"), Sum(*table_, "Сумма") + 100);
  // Rebuilt from empty on every refresh.
  Make<TCalcGeneralLimitsController>(Ptr<TTruncTableLimitManager>(manager))->Perform(nullptr);
  EXPECT_EQ(Limits(*limits), Join(expected, " "));
  manager->Finalize();
}

TEST_F(TruncTableLimitsDbTest, WithoutOperationsTheSumFieldsCountAndAcceptedRequestsAreAppliedOnce) {
  auto apply = Make<TCountingApply>();
  TSwapTruncGrid swap(kApplyAcceptedModificationsName, apply);
  // The table as it stands, no request block prepared.
  Ptr<ILayer> table = Open(kGridTable);
  Ptr<ILayer> requests = Open("РеестрПоправок.ПоправкиКЗакону.Заявки");
  bindings_ = Open("Платформа.Поправки.Операции.ПривязкаКСлоям");
  Ptr<ILayer> limits = Open("Демо.ОбщиеОстатки");
  // One accepted request (in memory).
  TStaticSet& r = *requests->GetData();
  ASSERT_TRUE(r.Locate("ИД", Variant(8669110)));
  r.Edit();
  r.FieldByName("AcceptDate")->SetAsString("05.11.2026");
  r.Post();
  auto manager = Make<TTruncTableLimitManager>(table, requests, limits, bindings_);
  Make<TCalcGeneralLimitsController>(Ptr<TTruncTableLimitManager>(manager))->Perform(nullptr);
  Make<TCalcGeneralLimitsController>(Ptr<TTruncTableLimitManager>(manager))->Perform(nullptr);
  // Incomes and sources, each applied once, as requests.
  EXPECT_EQ(apply->Calls, 2);
  EXPECT_EQ(apply->Amendments, 0);
  ASSERT_EQ(apply->Lists.size(), 2u);
  EXPECT_NE(("," + apply->Lists[0] + ",").find(",8669110,"), std::string::npos) << apply->Lists[0];
  Ptr<ILayer> income = Open("Демо.Доходы"), sources = Open("Демо.Источники");
  EXPECT_EQ(Split(Limits(*limits), ' ')[0], Expected(2025, Sum(*income, "Сумма"), Sum(*sources, "Сумма"), Sum(*table, "Сумма")));
  manager->Finalize();

  // A table of the sources: the expense layer is opened with the accepted
  // requests applied once and summed by its own fields.
  apply->Calls = 0;
  Ptr<ILayer> own = Open("Демо.Источники");
  auto second = Make<TTruncTableLimitManager>(own, requests, limits, bindings_);
  EXPECT_EQ(second->BasisType(), 2);
  Make<TCalcGeneralLimitsController>(Ptr<TTruncTableLimitManager>(second))->Perform(nullptr);
  Make<TCalcGeneralLimitsController>(Ptr<TTruncTableLimitManager>(second))->Perform(nullptr);
  EXPECT_EQ(apply->Calls, 2);
  EXPECT_EQ(Split(Limits(*limits), ' ')[0], Expected(2025, Sum(*income, "Сумма"), Sum(*own, "Сумма"), Sum(*table, "Сумма")));
  second->Finalize();
}

TEST_F(TruncTableLimitsDbTest, FailuresNameTheLayerOrTheBasisType) {
  Ptr<ILayer> requests = Open("РеестрПоправок.ПоправкиКЗакону.Заявки");
  bindings_ = Open("Платформа.Поправки.Операции.ПривязкаКСлоям");
  Ptr<ILayer> limits = Open("Демо.ОбщиеОстатки");
  EXPECT_EQ(ErrorOfTruncGrid([&] { Make<TTruncTableLimitManager>(Open("Демо.Сметы"), requests, limits, bindings_); }),
            "Не могу найти слой в списке курсора по базисам: Демо.Сметы");
  auto incomes = Make<TTruncTableLimitManager>(Open("Демо.Доходы"), requests, limits, bindings_);
  EXPECT_NE(ErrorOfTruncGrid([&] { Make<TCalcGeneralLimitsController>(Ptr<TTruncTableLimitManager>(incomes))->Perform(nullptr); })
                .find("базиса типа 1"),
            std::string::npos);
  incomes->Finalize();
  // No binding of the expense layer.
  bindings_->GetData()->EmptyDataSet();
  auto expenses = Make<TTruncTableLimitManager>(Open(kGridTable), requests, limits, bindings_);
  EXPECT_EQ(ErrorOfTruncGrid([&] { Make<TCalcGeneralLimitsController>(Ptr<TTruncTableLimitManager>(expenses))->Perform(nullptr); }),
            "не могу получить маппинг полей сумм для слоя: Демо.Расходы");
  expenses->Finalize();
}

TEST_F(TruncTableLimitsDbTest, TheLimitsGridIsAddedShownHiddenAndRemoved) {
  auto* panel = NewControl<TPanel>(&Form(), "Экран");
  panel->SetBounds(0, 0, 800, 300);
  Ptr<TControlView> screen = NewControlView(panel, false);
  auto composite = Query<ICompositeView>(Ptr<IInterface>(screen));
  ASSERT_TRUE(composite);
  Ptr<ILayer> table = Open(kGridTable);
  Ptr<ILayer> requests = Open("РеестрПоправок.ПоправкиКЗакону.Заявки");
  bindings_ = Open("Платформа.Поправки.Операции.ПривязкаКСлоям");
  Ptr<ILayer> limits = Open("Демо.ОбщиеОстатки");
  Ptr<IParamValues> bag = Run("ДобавитьГрилПоОстаткам", {{"Представление", ItfOfTruncGrid(screen)},
                                                          {kTruncRequestsParam, ItfOfTruncGrid(requests)},
                                                          {kTruncTableParam, ItfOfTruncGrid(table)},
                                                          {"ОбщиеОстатки", ItfOfTruncGrid(limits)},
                                                          {"Операции", ItfOfTruncGrid(bindings_)}});
  Ptr<IView> gridView = composite->FindView("CoolGridLimits");
  Ptr<IView> show = composite->FindView("buttonLimits");
  Ptr<IView> refresh = composite->FindView("buttonRefresh");
  ASSERT_TRUE(gridView && show && refresh);
  EXPECT_EQ(bag->Get_Value("ОстаткиГрид").AsItf<IView>().get(), gridView.get());
  auto* grid = dynamic_cast<TCoolGrid*>(Query<IViewControl>(Ptr<IInterface>(gridView))->Get_Control());
  auto* button = dynamic_cast<TToolButton*>(Query<IViewControl>(Ptr<IInterface>(show))->Get_Control());
  auto* refreshButton = dynamic_cast<TToolButton*>(Query<IViewControl>(Ptr<IInterface>(refresh))->Get_Control());
  ASSERT_TRUE(grid && button && refreshButton);
  EXPECT_EQ(button->Style(), tbsCheck);
  EXPECT_EQ(button->Hint(), "показать/скрыть остатки");
  EXPECT_EQ(button->ImageIndex(), 2);
  EXPECT_EQ(refreshButton->Hint(), "обновить остатки");
  EXPECT_EQ(refreshButton->ImageIndex(), 1);
  // Show and hide: the grid's area collapsed first.
  TControl* area = grid->Parent();
  ASSERT_TRUE(area);
  area->SetHeight(0);
  button->Click();
  EXPECT_EQ(area->Height(), 90);
  EXPECT_EQ(grid->Width(), 465);
  EXPECT_EQ(button->ImageIndex(), 0);
  button->Click();
  EXPECT_EQ(area->Height(), 0);
  EXPECT_EQ(button->ImageIndex(), 2);
  // The refresh button fills the limits layer.
  refreshButton->Click();
  EXPECT_EQ(limits->GetData()->RecordCount(), 3);
  // Another controller on a button stays connected after the removal.
  auto other = Make<TClickCounter>();
  show->Get_EventedObject()->ConnectController("Клик", other);
  auto refs = Make<TObjectCache>();
  auto link = Make<TObjectCache>();
  refs->Put("СвязьОбщиеОстатки", ItfOfTruncGrid(link), false);
  refs->Put("ОстаткиГрид", ItfOfTruncGrid(gridView), false);
  Run("УдалитьОбщиеОстатки", {{"Представление", ItfOfTruncGrid(screen)}, {"СсылкаНаИнтерфейс", ItfOfTruncGrid(refs)}});
  EXPECT_FALSE(composite->FindView("CoolGridLimits"));
  EXPECT_FALSE(composite->FindView("buttonLimits"));
  EXPECT_FALSE(composite->FindView("buttonRefresh"));
  EXPECT_TRUE(link->Finalized());
  EXPECT_TRUE(refs->Get("СвязьОбщиеОстатки").IsClear());
  EXPECT_TRUE(refs->Get("ОстаткиГрид").IsClear());
  Ptr<IControllerDelegate> click = show->Get_EventedObject()->GetDelegate("Клик");
  ASSERT_TRUE(click);
  ASSERT_EQ(click->ListenerCount(), 1);
  EXPECT_EQ(click->GetListener(0).get(), static_cast<IController*>(other.get()));
  Query<IObject>(Ptr<IInterface>(show))->Finalize();
  Query<IObject>(Ptr<IInterface>(refresh))->Finalize();

  // Removal without a grid finds nothing and still finalizes the entries
  // present; a missing entry is skipped.
  auto again = Make<TObjectCache>();
  auto link2 = Make<TObjectCache>();
  again->Put("СвязьОбщиеОстатки", ItfOfTruncGrid(link2), false);
  Run("УдалитьОбщиеОстатки", {{"Представление", ItfOfTruncGrid(screen)}, {"СсылкаНаИнтерфейс", ItfOfTruncGrid(again)}});
  EXPECT_TRUE(link2->Finalized());
  EXPECT_EQ(Query<ICompositeView>(Ptr<IInterface>(screen))->FindView("CoolGridLimits"), nullptr);
  screen->Finalize();
}


// ---- the demo screen -------------------------------------------------------------------------

class TruncTableScreenDbTest : public TruncTableGridDbTest {
 protected:
  // The screen lays the bill's other amendments onto its table through the
  // register's scripts, which call controllers through the platform's
  // script module and meet layers through the project's LayersMan, as in
  // the workplace.
  void SetUp() override {
    TruncTableGridDbTest::SetUp();
    RegisterTypeLibrary(&vz::TypeLibrary());
    vz::RegisterLayersManClasses();
    vz::RunComClassRegistrations();
    RegisterCoreBaseModule();
    AttachLayersMan();
  }
  void TearDown() override {
    if (ui_) ui_->Finalize();
    ui_ = nullptr;
    screenRequests_ = nullptr;
    DetachLayersMan();
    TruncTableGridDbTest::TearDown();
  }
  // A new manager over the database as it is now, with a LayersMan of its
  // own project (the project and its LayersMan hold each other until the
  // LayersMan is done).
  void RestartWithLayersMan() {
    DetachLayersMan();
    Restart();
    AttachLayersMan();
  }
  void AttachLayersMan() {
    layersMan_ = Query<IProjectItem>(ClassRegistry().CreateObject("Vozadi.LayersMan"));
    ASSERT_TRUE(layersMan_);
    layersMan_->Set_Project(project_);
    layersMan_->ExecAction(paInit, AutoVariant());
    project_->SetService("ILayersMan", Ptr<IInterface>(layersMan_));
  }
  void DetachLayersMan() {
    if (!layersMan_) return;
    layersMan_->ExecAction(paDone, AutoVariant());
    project_->SetService("ILayersMan", nullptr);
    layersMan_ = nullptr;
  }
  // "Демо.ТаблицаПоправок" over the requests of the amendment, as show
  // opens it with --layer and --where.
  void OpenScreen(std::int64_t amendment = kGridAmendment) {
    screenRequests_ = Layer("РеестрПоправок.ПоправкиКЗакону.Заявки");
    Ptr<IVariables> context = CoVariables::Create();
    context->SetValue("$Layer.Поправка_ИД", Variant(amendment));
    screenRequests_->Open(context, false);
    // Opened as show opens them: the screen itself opens the requests, their
    // operations and the operations' data for editing.
    Ptr<IParamValues> init = NewParams({{"Слой", ItfOfTruncGrid(screenRequests_)}});
    ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IUserInterface>("Демо.ТаблицаПоправок", ui_, init.get()));
    ASSERT_TRUE(ui_);
  }
  Ptr<ILayer> ScreenTable() { return ui_->Get_PropertyValue("Таблица").AsItf<ILayer>(); }
  Ptr<IView> View(const std::string& name) {
    auto composite = Query<ICompositeView>(ui_->Get_View());
    return composite ? composite->FindView(name) : nullptr;
  }
  template <class T>
  T* ControlOf(const Ptr<IView>& view) {
    auto control = Query<IViewControl>(Ptr<IInterface>(view));
    return control ? dynamic_cast<T*>(control->Get_Control()) : nullptr;
  }
  TToolButton* Button(const std::string& name) {
    auto bar = Query<ICompositeView>(Ptr<IInterface>(View("Инструменты")));
    return bar ? ControlOf<TToolButton>(bar->FindView(name)) : nullptr;
  }
  TCoolGrid* Grid() { return ControlOf<TCoolGrid>(View("grid")); }
  // The position of a table column (-1 when the table has none).
  int Position(const std::string& field) {
    Ptr<ILayerFieldsDescription> f = ScreenTable()->GetDescription()->GetFieldsDescription();
    return f->Find(field) ? f->GetFieldPosition() : -1;
  }
  void SelectColumn(const std::string& field) {
    TCoolGrid* grid = Grid();
    ASSERT_TRUE(grid);
    TColumn* column = grid->ColumnByFieldName(field);
    ASSERT_TRUE(column) << field;
    grid->SetSelectedColumn(column);
  }

  Ptr<ILayer> screenRequests_;
  Ptr<IUserInterface> ui_;
  Ptr<IProjectItem> layersMan_;
};

TEST_F(TruncTableScreenDbTest, TheOtherAmendmentsOfTheBillAreLaidOntoTheTableAsItOpens) {
  // The register's controller that lays amendments onto a layer, counted.
  auto apply = Make<TCountingApply>();
  {
    TSwapTruncGrid swap("РеестрПоправок.ПоправкиКЗакону.ПрименитьПоправки", apply);
    OpenScreen();
  }
  // The requests of amendment 8669100 name their amendment only; its bill
  // 8669001 has the other amendment 8669010, which the table's open
  // parameters carry into its context.
  Ptr<IVariables> context = ScreenTable()->GetContextParams();
  ASSERT_TRUE(context);
  EXPECT_EQ(context->Value("Документ.ИД").AsString(), "8669001");
  EXPECT_EQ(context->Value("Поправки.Список").AsString(), "8669010");
  Ptr<IVariables> open = ui_->Get_PropertyValue("ПараметрыОткрытияТаблицы").AsItf<IVariables>();
  ASSERT_TRUE(open);
  EXPECT_EQ(open->Value("Поправки.Список").AsString(), "8669010");
  // The aspect laid them on once, when the table's data were opened.
  EXPECT_EQ(apply->Calls, 1);
  EXPECT_EQ(apply->Amendments, 1);
}

TEST_F(TruncTableScreenDbTest, TheBlocksAreHeadedByTheAmendmentsNameAndNoGridShowsTheControlResult) {
  // The requests are opened by their amendment's identifier, without the
  // amendment as their caption: the name comes from the register.
  OpenScreen();
  ASSERT_FALSE(screenRequests_->GetCaption());
  TColumn* title = Grid()->ColumnByFieldName("_modifications_title");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->Title.Caption, "Правка таблицы поправок");
  TColumn* control = Grid()->ColumnByFieldName("ControlMessage");
  EXPECT_TRUE(!control || !control->Visible());
  auto* limits = ControlOf<TCoolGrid>(View("CoolGridLimits"));
  ASSERT_TRUE(limits);
  ASSERT_TRUE(limits->ColumnByFieldName("Остаток"));
  control = limits->ColumnByFieldName("ControlMessage");
  EXPECT_TRUE(!control || !control->Visible());
}

TEST_F(TruncTableScreenDbTest, TheYearListShowsTheChosenYearsAndPreparesTheTableAgain) {
  OpenScreen();
  EXPECT_EQ(ui_->Get_PropertyValue(kTruncShownSumsParam).AsString(), "Сумма,Сумма1,Сумма2");
  EXPECT_GT(Position("Сумма_opd_8669121"), 0);
  auto* years = ControlOf<TButtonEdit>(View("ВыборГода"));
  ASSERT_TRUE(years);
  ASSERT_EQ(years->Items.size(), 3u);
  // The check list marks the chosen items; closing it keeps the third and
  // the first year, in the order of the sum fields.
  years->SetText("");
  years->DropDown();
  years->SetItemChecked(2, true);
  years->SetItemChecked(0, true);
  EXPECT_EQ(years->Text(), years->Items[2] + "," + years->Items[0]);
  years->CloseUp(-1);
  EXPECT_EQ(ui_->Get_PropertyValue(kTruncShownSumsParam).AsString(), "Сумма,Сумма2");
  EXPECT_GT(Position("Сумма2_opd_8669121"), 0);
  EXPECT_EQ(Position("Сумма1_opd_8669121"), -1);
  ASSERT_TRUE(Grid()->ColumnByFieldName("Сумма2_opd_8669121"));
  EXPECT_FALSE(Grid()->ColumnByFieldName("Сумма1_opd_8669121"));
  // The grouping handlers follow the columns shown now.
  auto grouping = ui_->Get_PropertyValue(kTruncGroupingManagerParam).AsItf<IGroupingManager>();
  ASSERT_TRUE(grouping);
  EXPECT_TRUE(grouping->Get_ChangeFictiveValueHandler("Сумма2_opd_8669121"));
  EXPECT_FALSE(grouping->Get_ChangeFictiveValueHandler("Раздел"));
}

TEST_F(TruncTableScreenDbTest, TheOperationAndRequestButtonsActOnTheColumnAndPrepareTheTableAgain) {
  OpenScreen();
  ASSERT_LT(Position("Сумма_opd_8669121"), Position("Сумма_opd_8669122"));
  SelectColumn("Сумма_opd_8669121");
  TToolButton* right = Button("Кнопка_ОперацияВправо");
  ASSERT_TRUE(right);
  ASSERT_TRUE(right->Enabled());
  right->Click();
  EXPECT_GT(Position("Сумма_opd_8669121"), Position("Сумма_opd_8669122"));
  // The grid shows the new order and the buttons follow the column.
  ASSERT_TRUE(Grid()->ColumnByFieldName("Сумма_opd_8669121"));
  SelectColumn("Сумма_opd_8669121");
  Button("Кнопка_ОперацияВлево")->Click();
  EXPECT_LT(Position("Сумма_opd_8669121"), Position("Сумма_opd_8669122"));
  // The last request's block moves left: it comes before the one on its left.
  const int before = Position("_mod8669113");
  ASSERT_GT(before, Position("_mod8669111"));
  SelectColumn("_mod8669113");
  Button("Кнопка_ПоправкаВлево")->Click();
  EXPECT_LT(Position("_mod8669113"), Position("_mod8669111"));
}

TEST_F(TruncTableScreenDbTest, TheWiredButtonsAreEnabledByTheColumnAsTheRulesSay) {
  OpenScreen();
  struct TCase {
    const char* column;
    std::vector<std::pair<const char*, bool>> buttons;
  };
  const TCase cases[] = {
      // A request's title, first block: its request buttons, no operation.
      {"_mod8669110",
       {{"Кнопка_ДобавитьПоправку", true}, {"Кнопка_УдалитьПоправку", false}, {"Кнопка_ПоправкаВлево", false},
        {"Кнопка_ПоправкаВправо", true}, {"Кнопка_ПринятьПоправку", true}, {"Кнопка_ОтменитьПоправку", true},
        {"Кнопка_ПринятьЗаявку", true}, {"Кнопка_ОтменитьЗаявку", true}, {"Кнопка_ДобавитьОперацию", false},
        {"Кнопка_ДобавитьОперациюИндексации", false}, {"Кнопка_ОперацияИндексации", false},
        {"Кнопка_УдалитьОперацию", false}, {"Кнопка_ДетализацияВниз", true}, {"Кнопка_ДетализацияВверх", false}}},
      // An operation of the first block: the operation buttons too.
      {"Сумма_opd_8669122",
       {{"Кнопка_УдалитьПоправку", true}, {"Кнопка_ДобавитьОперацию", true},
        {"Кнопка_ДобавитьОперациюИндексации", true}, {"Кнопка_ОперацияИндексации", true},
        {"Кнопка_УдалитьОперацию", true}, {"Кнопка_ОперацияВлево", true}, {"Кнопка_ОперацияВправо", true},
        {"Кнопка_ОбновитьДанныеОперации", true}, {"Кнопка_ПринятьЗаявку", true}}},
      // The last block never moves right.
      {"Сумма_opd_8669126", {{"Кнопка_ПоправкаВлево", true}, {"Кнопка_ПоправкаВправо", false}}},
      // A column of the layer itself: no request, no operation.
      {"Раздел",
       {{"Кнопка_ПринятьЗаявку", false}, {"Кнопка_ОтменитьЗаявку", false}, {"Кнопка_ПринятьПоправку", false},
        {"Кнопка_ПоправкаВправо", false}, {"Кнопка_ДобавитьОперациюИндексации", false},
        {"Кнопка_ДетализацияВниз", true}, {"Кнопка_ДобавитьПоправку", true}}},
  };
  for (const TCase& c : cases) {
    SelectColumn(c.column);
    for (const auto& [button, enabled] : c.buttons) {
      TToolButton* b = Button(button);
      ASSERT_TRUE(b) << button;
      EXPECT_EQ(b->Enabled(), enabled) << c.column << ": " << button;
    }
  }
}

// The buttons prepare the table again: the operations' data are laid once,
// not added onto what the columns held.
TEST_F(TruncTableScreenDbTest, ARebuildAfterASavedEditKeepsTheOperationsData) {
  OpenScreen();
  TStaticSet& d = *ScreenTable()->GetData();
  ASSERT_TRUE(d.Locate("Раздел;Статья", std::vector<Variant>{Variant(1), Variant(1)}));
  d.Edit();
  d.FieldByName("Сумма_opd_8669121")->SetValue(Variant(10.0));
  d.Post();
  ScreenTable()->Commit(false);
  SelectColumn("Сумма_opd_8669121");
  Button("Кнопка_ОперацияВправо")->Click();
  TStaticSet& again = *ScreenTable()->GetData();
  ASSERT_TRUE(again.Locate("Раздел;Статья", std::vector<Variant>{Variant(1), Variant(1)}));
  EXPECT_DOUBLE_EQ(again.FieldByName("Сумма_opd_8669121")->AsFloat(), 10.0);
}

TEST_F(TruncTableScreenDbTest, TheAcceptButtonsMoveTheColumnsRequestThroughItsScheme) {
  OpenScreen();
  auto state = [&](std::int64_t id) {
    Ptr<ILayer> again = Layer("РеестрПоправок.ПоправкиКЗакону.Заявки");
    Ptr<IVariables> context = CoVariables::Create();
    context->SetValue("$Layer.ИД", Variant(id));
    again->Open(context, false);
    TStaticSet& d = *again->GetData();
    return d.Locate("ИД", Variant(id)) ? d.FieldByName("DocStateRef")->AsString() : std::string("<none>");
  };
  ASSERT_EQ(state(8669111), "8860201");
  // The request of the column is approved and saved; the cancel takes it
  // back to draft. The other requests stay where they were.
  SelectColumn("_mod8669111");
  TToolButton* accept = Button("Кнопка_ПринятьЗаявку");
  TToolButton* cancel = Button("Кнопка_ОтменитьЗаявку");
  ASSERT_TRUE(accept && cancel);
  ASSERT_TRUE(accept->Enabled());
  ASSERT_TRUE(cancel->Enabled());
  accept->Click();
  EXPECT_EQ(state(8669111), "8860202");
  EXPECT_EQ(state(8669110), "8860201");
  // An approved request is not approved again: the scheme has no jump
  // from its state.
  accept->Click();
  EXPECT_EQ(state(8669111), "8860202");
  cancel->Click();
  EXPECT_EQ(state(8669111), "8860201");
  // The amendment buttons act on the request the button refresh made
  // current (that of the column), the approval asked first.
  ScriptedDialogs()->Reset();
  SelectColumn("Сумма_opd_8669126");
  ScriptedDialogs()->PushAnswer(mrNo);
  Button("Кнопка_ПринятьПоправку")->Click();
  EXPECT_EQ(state(8669113), "8860201");
  ScriptedDialogs()->PushAnswer(mrYes);
  Button("Кнопка_ПринятьПоправку")->Click();
  EXPECT_EQ(state(8669113), "8860202");
  Button("Кнопка_ОтменитьПоправку")->Click();
  EXPECT_EQ(state(8669113), "8860201");
  ScriptedDialogs()->Reset();
}

TEST_F(TruncTableScreenDbTest, TheDetailButtonsShowTheSubArticlesOfTheSelectedRowsAndTheTableAgain) {
  OpenScreen();
  TToolButton* down = Button("Кнопка_ДетализацияВниз");
  TToolButton* up = Button("Кнопка_ДетализацияВверх");
  ASSERT_TRUE(down && up);
  EXPECT_TRUE(down->Enabled());
  EXPECT_FALSE(up->Enabled());
  Ptr<ILayer> table = ScreenTable();
  TStaticSet& d = *table->GetData();
  auto keys = [](TStaticSet& set) {
    std::vector<std::string> out;
    for (set.First(); !set.Eof(); set.Next())
      out.push_back(set.FieldByName("Раздел")->AsString() + "." + set.FieldByName("Статья")->AsString() + "." +
                    set.FieldByName("Подстатья")->AsString());
    std::sort(out.begin(), out.end());
    return out;
  };
  // Two rows selected: the sub-articles of both.
  TCoolGrid* grid = Grid();
  grid->SetOptions(grid->Options() | cgoMultiSelect);
  ASSERT_TRUE(d.Locate("Раздел;Статья", std::vector<Variant>{Variant(1), Variant(1)}));
  grid->SelectBookmark(d.GetBookmark());
  ASSERT_TRUE(d.Locate("Раздел;Статья", std::vector<Variant>{Variant(2), Variant(1)}));
  grid->SelectBookmark(d.GetBookmark());
  down->Click();
  EXPECT_EQ(ui_->Get_PropertyValue("Уровень").AsInt(), 1);
  TStaticSet* shown = Grid()->DataSet();
  ASSERT_TRUE(shown);
  ASSERT_NE(shown, &d);
  EXPECT_EQ(keys(*shown), (std::vector<std::string>{"1.1.1", "1.1.2", "2.1.1"}));
  EXPECT_EQ(ui_->Get_PropertyValue("Уровень0").AsItf<ILayer>().get(), table.get());
  // The sub-articles have no detail of their own: only the way up is open.
  EXPECT_FALSE(down->Enabled());
  EXPECT_TRUE(up->Enabled());
  up->Click();
  EXPECT_EQ(ui_->Get_PropertyValue("Уровень").AsInt(), 0);
  EXPECT_EQ(Grid()->DataSet(), &d);
  EXPECT_EQ(ui_->Get_PropertyValue("Модель").AsItf<ILayer>().get(), table.get());
  EXPECT_TRUE(IsNothingTruncGrid(ui_->Get_PropertyValue("Уровень0")));
  // The table's grid is dressed again: request blocks, no control column.
  ASSERT_TRUE(Grid()->ColumnByFieldName("_mod8669110"));
  TColumn* control = Grid()->ColumnByFieldName("ControlMessage");
  EXPECT_TRUE(!control || !control->Visible());
  EXPECT_TRUE(down->Enabled());
  EXPECT_FALSE(up->Enabled());
  // No selection: the sub-articles of the current row.
  grid = Grid();
  grid->ClearSelection();
  ASSERT_TRUE(d.Locate("Раздел;Статья", std::vector<Variant>{Variant(1), Variant(2)}));
  down->Click();
  ASSERT_TRUE(Grid()->DataSet());
  EXPECT_EQ(keys(*Grid()->DataSet()), std::vector<std::string>{"1.2.1"});
}

TEST_F(TruncTableScreenDbTest, TheIndexingButtonsIndexTheSelectedRowsAndComputeTheOperationAgain) {
  OpenScreen();
  ScriptedDialogs()->Reset();
  DialogTexts::Clear();
  Ptr<ILayer> table = ScreenTable();
  TStaticSet& d = *table->GetData();
  auto select = [&] {
    TCoolGrid* grid = Grid();
    grid->SetOptions(grid->Options() | cgoMultiSelect);
    grid->ClearSelection();
    ASSERT_TRUE(d.Locate("Раздел;Статья", std::vector<Variant>{Variant(1), Variant(2)}));
    grid->SelectBookmark(d.GetBookmark());
  };
  auto operations = [&] {
    return Select("select IntField00 from LayerData where LayerRef = 8664300 and IntField01 = 8669110 "
                  "order by IntField00");
  };
  const std::vector<std::string> before = operations();
  // Without a selected row the operation is refused before any dialog.
  SelectColumn("Сумма_opd_8669123");
  Grid()->ClearSelection();
  TToolButton* append = Button("Кнопка_ДобавитьОперациюИндексации");
  ASSERT_TRUE(append && append->Enabled());
  EXPECT_ANY_THROW(append->Click());
  EXPECT_TRUE(ScriptedDialogs()->Journal().empty());
  EXPECT_EQ(operations(), before);
  // Row 1/2 selected, 10 percent of the plan year: the running sum before
  // the new operation (after 8669123) gives its amount.
  SelectColumn("Сумма_opd_8669123");
  select();
  const double base = d.FieldByName("_op_sumСумма_8669123")->AsFloat();
  ScriptedDialogs()->PushAnswer(mrOk);
  for (const char* t : {"Индексация", "10", "0", "0"}) DialogTexts::Push(t);
  append->Click();
  const std::vector<std::string> after = operations();
  ASSERT_EQ(after.size(), before.size() + 1);
  const std::string id = after.back();
  const std::string column = "Сумма_opd_" + id;
  ASSERT_GT(Position(column), 0);
  // Only the selected row is indexed, and the amount is saved in the
  // operation's data.
  TStaticSet& shown = *ScreenTable()->GetData();
  ASSERT_TRUE(shown.Locate("Раздел;Статья", std::vector<Variant>{Variant(1), Variant(2)}));
  EXPECT_DOUBLE_EQ(shown.FieldByName(column)->AsFloat(), base / 10);
  ASSERT_TRUE(shown.Locate("Раздел;Статья", std::vector<Variant>{Variant(1), Variant(1)}));
  EXPECT_TRUE(shown.FieldByName(column)->IsNull() || shown.FieldByName(column)->AsFloat() == 0);
  // The amounts are in the operation's data, which the requests' save
  // stores.
  screenRequests_->Commit(false);
  const std::vector<std::string> stored =
      Select("select IntField00 || '/' || IntField01, FloatField00 from LayerData where LayerRef = 8990000 and "
             "UpdateGroupIndex = " + id);
  ASSERT_EQ(stored.size(), 1u);
  ASSERT_EQ(stored[0].substr(0, 4), "1/2|") << stored[0];
  EXPECT_NEAR(std::stod(stored[0].substr(4)), base / 10, 0.005);
  // "%" computes the column's indexing operation again.
  ASSERT_TRUE(shown.Locate("Раздел;Статья", std::vector<Variant>{Variant(1), Variant(2)}));
  shown.Edit();
  shown.FieldByName(column)->SetValue(Variant(1.0));
  shown.Post();
  SelectColumn(column);
  TToolButton* again = Button("Кнопка_ОперацияИндексации");
  ASSERT_TRUE(again && again->Enabled());
  again->Click();
  TStaticSet& last = *ScreenTable()->GetData();
  ASSERT_TRUE(last.Locate("Раздел;Статья", std::vector<Variant>{Variant(1), Variant(2)}));
  EXPECT_DOUBLE_EQ(last.FieldByName(column)->AsFloat(), base / 10);
  ScriptedDialogs()->Reset();
}

TEST_F(TruncTableScreenDbTest, TheNewRequestButtonAsksForTheRequestAndShowsItsBlock) {
  OpenScreen();
  ScriptedDialogs()->Reset();
  DialogTexts::Clear();
  TToolButton* add = Button("Кнопка_ДобавитьПоправку");
  ASSERT_TRUE(add);
  ASSERT_TRUE(add->Enabled());
  const int requestsBefore = screenRequests_->GetData()->RecordCount();
  // A cancelled dialog appends nothing.
  ScriptedDialogs()->PushAnswer(mrCancel);
  EXPECT_ANY_THROW(add->Click());
  EXPECT_EQ(screenRequests_->GetData()->RecordCount(), requestsBefore);
  // The basis, the operation's name and an open personal account.
  ScriptedDialogs()->PushAnswer(mrOk);
  for (const char* text : {"Письмо", "Рост", "002.01.000.0"}) DialogTexts::Push(text);
  add->Click();
  TStaticSet& r = *screenRequests_->GetData();
  ASSERT_EQ(r.RecordCount(), requestsBefore + 1);
  ASSERT_TRUE(r.Locate("Основание", Variant("Письмо")));
  const std::int64_t id = r.FieldByName("ИД")->AsLargeInt();
  EXPECT_EQ(r.FieldByName("Номер")->AsInteger(), 5);
  // Shown as a block of its own.
  EXPECT_GT(Position("_mod" + std::to_string(id)), 0);
  TColumn* block = Grid()->ColumnByFieldName("_mod" + std::to_string(id));
  ASSERT_TRUE(block);
  EXPECT_NE(block->Title.Caption.find("Письмо"), std::string::npos);
  ScriptedDialogs()->Reset();
}

TEST_F(TruncTableScreenDbTest, TheSaveOfTheTableWritesIntoTheOperationsData) {
  // Amendment 8669010: its operations 8669031 and 8669032 have data rows.
  OpenScreen(8669010);
  Ptr<ILayer> table = ScreenTable();
  TStaticSet& d = *table->GetData();
  ASSERT_TRUE(d.Locate("Раздел;Статья", std::vector<Variant>{Variant(1), Variant(1)}));
  d.Edit();
  d.FieldByName("Сумма_opd_8669032")->SetValue(Variant(777.0));
  d.Post();
  // The table's save lays the columns into the operations' data, which the
  // requests' save stores.
  table->Commit(false);
  screenRequests_->Commit(false);
  // A table prepared anew, by a manager started again, reads the value from
  // the operation's data.
  ui_->Finalize();
  ui_ = nullptr;
  table = nullptr;
  screenRequests_ = nullptr;
  RestartWithLayersMan();
  TTruncEntryTable t = PrepareTruncTableForEntry(*manager_, kGridTable, 8669010, "Сумма", false);
  table_ = t.Table;
  requests_ = t.Requests;
  bindings_ = Open("Платформа.Поправки.Операции.ПривязкаКСлоям");
  Run("ПрименитьПоправки", {{kTruncRequestsParam, ItfOfTruncGrid(requests_)},
                            {kTruncTableParam, ItfOfTruncGrid(table_)},
                            {kTruncBindingsParam, ItfOfTruncGrid(bindings_)},
                            {kTruncShownSumsParam, Variant(std::string("Сумма"))},
                            {kTruncHiddenFieldsParam, Variant(std::string())}});
  TStaticSet& again = *table_->GetData();
  ASSERT_TRUE(again.Locate("Раздел;Статья", std::vector<Variant>{Variant(1), Variant(1)}));
  EXPECT_EQ(again.FieldByName("Сумма_opd_8669032")->AsFloat(), 777.0);
}

}  // namespace
}  // namespace vt
