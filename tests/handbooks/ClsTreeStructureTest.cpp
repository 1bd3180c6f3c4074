// The budget-classification tree over a demo database through the layers
// manager: its structure lists and their caches, the named structure
// controllers (defragmentation with its question, its one-transaction save
// and its refusals, hidden columns, binding cleanup, record names) and the
// structure dialog.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/handbooks/ClsTreeStructure.h"
#include "lib/layer/LayersManager.h"
#include "lib/screens/GridViews.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/db/QueryManager.h"
#include "platform/controls/Forms.h"
#include "platform/host/Dialogs.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// Drives the tree's structure functions and named controllers over a demo database and compares
// the records, names and questions that result. A case opens a layer through the fixture, hands it
// to a controller in a parameter bag, then reads the open layer or, through Rows, the database
// after a restart. Dialog answers are queued before the call and the shown texts are read from the
// journal after it. The structure lists are cached outside the fixture, so they are reset around
// each case. The database is shared, so a raw update is undone at the end or made after
// OwnDatabase.
const bool kOffscreenClsTreeStructureTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
const std::string kDefragment = "Платформа.СтруктураБК.ДефрагментироватьДерево";
// Asked by DefragmentClsTree itself when its first argument is false. The controller has a
// different question of its own, so comparing whole texts tells which of the two was shown.
const std::string kQuestion =
    "Будет произведена дефрагментация, в результате данные об исключенных классификаторах будут удалены.\r\n"
    "Продолжить?";

class ClsTreeStructure : public layertest::TDemoManagerCase {
 protected:
  // One database serves the whole suite, so a change left in it would be seen by the cases that
  // follow.
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("cls-tree"); }
  void SetUp() override {
    // The lists kept by an earlier case would otherwise be returned here without reading this
    // case's structure.
    ResetClsTreeStructure();
    ScriptedDialogs()->Reset();
    Start(path_, VANTOR_DEMO_CONFIG);
  }
  void TearDown() override {
    ScriptedDialogs()->Reset();
    ResetClsTreeStructure();
    TDemoManagerCase::TearDown();
  }
  // A case that changes the data works on a database of its own.
  void OwnDatabase(const std::string& name) {
    TearDown();
    SetUp();
    // SetUp has just started the manager on the shared path, so the settings are replaced after it
    // and Restart makes the manager use the new database. Calling this later in a case would leave
    // earlier layers tied to the old one.
    config_.Database = dbtest::SettingsFor(dbtest::CreateDemoDatabase(name));
    Restart();
  }
  // Changes the tables directly, past the layers. Neither an open layer nor the cached structure
  // lists notice, so a case reopens the layer or resets the lists to see the change.
  void Exec(const std::string& sql) {
    Ptr<TQueryManager> qm = manager_->GetQueryManager();
    qm->BeginUpdates();
    qm->ProcessQuery(false, sql);
    qm->EndUpdates();
  }
  Ptr<ILayer> Open(const std::string& alias, Ptr<IVariables> context = nullptr) {
    Ptr<ILayer> l = Layer(alias);
    l->Open(context ? context : CoVariables::Create(), false);
    return l;
  }
  // "ID:field=value" of every record as the database holds it now.
  std::map<std::int64_t, std::string> Rows(const std::string& alias, const std::vector<std::string>& fields) {
    // Restarting first makes the values come from the database and not from unsaved changes in an
    // open layer. Layers taken before the call belong to the earlier start, so cases open a new
    // one after it.
    Restart();
    Ptr<ILayer> l = Open(alias);
    std::map<std::int64_t, std::string> r;
    TStaticSet& d = *l->GetData();
    for (d.First(); !d.Eof(); d.Next()) {
      std::string text;
      // Null is written as a word, which keeps it apart from an empty text and from 0, as in
      // "КОСГУ=null;ДопКласс=0;".
      for (const auto& f : fields) text += f + "=" + (d.FieldByName(f)->IsNull() ? "null" : d.FieldByName(f)->AsString()) + ";";
      r[d.FieldByName("ID")->AsVariant().AsInt64()] = text;
    }
    return r;
  }
  // Controllers take their input by entry name, so the layer travels under "Слой" as a plain
  // interface. An exception of the controller passes through to the case.
  void Perform(const std::string& name, const Ptr<ILayer>& layer) {
    Ptr<IParamValues> p = NewParams({{"Слой", Variant(Ptr<IInterface>(layer))}});
    CreateController(name)->Perform(p.get());
  }
  // Texts come in the order shown. A form shown as a dialog is in the journal too, under its
  // caption, so one list covers messages and forms.
  std::vector<std::string> Questions() {
    std::vector<std::string> r;
    for (const auto& rec : ScriptedDialogs()->Journal()) r.push_back(rec.text);
    return r;
  }
  static inline std::string path_;
};

TEST_F(ClsTreeStructure, UnitRegistersItsSevenControllers) {
  for (const char* name : {"Платформа.СтруктураБК.ДобавитьРаскрывающийсяСписок",
                           "Платформа.СтруктураБК.ИзменитьСписокПолейВДереве", "Платформа.СтруктураБК.ДефрагментироватьДерево",
                           "Платформа.СтруктураБК.СкрытьЛишниеКолонки",
                           "Платформа.СтруктураБК.УдалитьСсылкиНаУдаляемыеЗаписи",
                           "Платформа.СтруктураБК.ЗаполнитьПолеНаименование",
                           "Платформа.СтруктураБК.ПодключитьОбработчикХинтаККолонкам"})
    EXPECT_TRUE(ControllerRegistered(name)) << name;
  // Required parameters are checked first.
  Ptr<IParamValues> none = NewParams();
  // The bag has no "Слой" entry, and the specific exception type shows that the missing parameter
  // stopped the run, not a later failure on a null layer.
  EXPECT_THROW(CreateController(kDefragment)->Perform(none.get()), ERequiredParamMissing);
}

TEST_F(ClsTreeStructure, StructureListsAreComputedOnceAndKept) {
  EXPECT_EQ(GetKeysInClsTree(), "Раздел,ЦелеваяСтатья,ВидРасходов");
  EXPECT_EQ(GetHiddenColumnsInClsTree(), "КОСГУ,ДопКласс");
  // The list is stored under a null key, so the same lookup gives the cached value without
  // computing it.
  EXPECT_EQ(ContextualProperties::Lookup(kClsTreeKeysProperty, Variant()).AsString(), "Раздел,ЦелеваяСтатья,ВидРасходов");
  // The order comes from "Порядок"; a changed structure shows after a reset.
  Exec("update LayerData set IntField00 = 9 where ID = 8960601");
  // The database already has the new order, yet the old list is returned: this is the cache
  // answering.
  EXPECT_EQ(GetKeysInClsTree(), "Раздел,ЦелеваяСтатья,ВидРасходов");
  ResetClsTreeStructure();
  // "Раздел" moved from order 1 to 9, behind the other two, which keep their relative order.
  EXPECT_EQ(GetKeysInClsTree(), "ЦелеваяСтатья,ВидРасходов,Раздел");
  // Puts the shared row back for later cases. The checks above are EXPECT, so a failed one still
  // lets the run reach this line.
  Exec("update LayerData set IntField00 = 1 where ID = 8960601");
}

TEST_F(ClsTreeStructure, AssemblyOfTheContext) {
  Ptr<IVariables> c = CoVariables::Create();
  EXPECT_EQ(GetAssemblyFromContext(c.get()), -1);
  // A null context is accepted and gives the same -1 as a context without the variable.
  EXPECT_EQ(GetAssemblyFromContext(nullptr), -1);
  c->SetValue("$Version.Сборка", Variant(std::int64_t(12)));
  EXPECT_EQ(GetAssemblyFromContext(c.get()), 12);
  c->SetValue("$Version.Сборка", Variant("x"));
  // Text that is no number counts as no assembly and raises nothing.
  EXPECT_EQ(GetAssemblyFromContext(c.get()), -1);
}

TEST_F(ClsTreeStructure, SeveralVersionsRefuseDefragmentation) {
  Ptr<IVariables> c = CoVariables::Create();
  c->SetValue("$Version.ВыбратьБезОграничений", Variant(std::int64_t(1)));
  Ptr<ILayer> tree = Open(kClsTreeAlias, c);
  // A Yes is queued so that the refusal can't be mistaken for the dialog's default No, which would
  // also leave the tree unchanged.
  ScriptedDialogs()->PushAnswer(mrYes);
  try {
    Perform(kDefragment, tree);
    // Returning normally must fail the case, as otherwise the catch block with its check would
    // just be skipped.
    ADD_FAILURE() << "defragmented";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Выбраны данные нескольких версий! Дефрагментация невозможна!");
  }
}

TEST_F(ClsTreeStructure, NothingInExcludedColumnsAsksNothingChangesNothing) {
  OwnDatabase("cls-tree-clean");
  // Clears the column before the snapshots are taken, so "before" already describes a tree with
  // nothing to merge.
  Exec("update LayerData set IntField03 = null where LayerRef = 8960000");
  const auto before = Rows(kClsTreeAlias, {"КОСГУ", "ДопКласс"});
  const auto bindsBefore = Rows(kClsTreeBindAlias, {"ЛицевойСчет", "БК"});
  // False permits the question, so an empty journal means that the function found no reason to
  // ask, not that it was told to keep silent.
  DefragmentClsTree(false, *Open(kClsTreeAlias));
  EXPECT_TRUE(Questions().empty());
  EXPECT_EQ(Rows(kClsTreeAlias, {"КОСГУ", "ДопКласс"}), before);
  EXPECT_EQ(Rows(kClsTreeBindAlias, {"ЛицевойСчет", "БК"}), bindsBefore);
}

TEST_F(ClsTreeStructure, DefragmentationKeepsOneRecordAndMovesItsBindings) {
  OwnDatabase("cls-tree-defrag");
  // "No" to the controller's question: nothing changes.
  ScriptedDialogs()->PushAnswer(mrNo);
  Perform(kDefragment, Open(kClsTreeAlias));
  // A single entry shows that a No ends the run before DefragmentClsTree can put its own question.
  EXPECT_EQ(Questions(), (std::vector<std::string>{
                             "Вы уверены, что хотите дефрагментировать дерево бюджетной классификации?"}));
  EXPECT_EQ(Rows(kClsTreeAlias, {"КОСГУ"}).size(), 5u);

  // Empties the journal as well, so the next list of questions starts from nothing.
  ScriptedDialogs()->Reset();
  DefragmentClsTree(false, *Open(kClsTreeAlias));  // the safe answer is No
  EXPECT_EQ(Questions(), std::vector<std::string>{kQuestion});
  EXPECT_EQ(Rows(kClsTreeAlias, {"КОСГУ"}).size(), 5u);

  // Yes to the controller: no second question.
  ScriptedDialogs()->Reset();
  ScriptedDialogs()->PushAnswer(mrYes);
  Perform(kDefragment, Open(kClsTreeAlias));
  EXPECT_EQ(Questions().size(), 1u);
  const auto tree = Rows(kClsTreeAlias, {"КОСГУ", "ДопКласс"});
  // Five records become four: 8960502 and 8960503 are merged, and the first of them stays with its
  // hidden value cleared.
  ASSERT_EQ(tree.size(), 4u);
  EXPECT_FALSE(tree.count(8960503));  // ordered after 8960502 by its hidden value
  EXPECT_EQ(tree.at(8960502), "КОСГУ=null;ДопКласс=0;");
  // Bindings: account 501 had both records and keeps one; 502 moved.
  const auto binds = Rows(kClsTreeBindAlias, {"ЛицевойСчет", "БК"});
  // A multiset ignores the binding IDs, which don't matter here, but still counts equal texts, so
  // a duplicate binding left behind would fail the comparison.
  std::multiset<std::string> got;
  for (const auto& [id, text] : binds) got.insert(text);
  // Four bindings become three. 501 pointed to 8960502 and 8960503, which are now one record, so
  // one binding goes; 502 is moved from 8960503 to 8960502; 503 keeps 8960504.
  EXPECT_EQ(got, (std::multiset<std::string>{"ЛицевойСчет=501;БК=8960502;", "ЛицевойСчет=502;БК=8960502;",
                                             "ЛицевойСчет=503;БК=8960504;"}));
}

TEST_F(ClsTreeStructure, FailureWhileSavingLeavesBothLayersAsTheyWere) {
  OwnDatabase("cls-tree-fail");
  Exec("CREATE EXCEPTION E_BIND_LOCKED 'bindings locked'");
  // Merging has to delete the second binding of account 501, and the trigger makes just that step
  // fail, in the middle of the save. Deletes in other layers pass.
  Exec("CREATE TRIGGER BIND_LOCKED FOR LayerData ACTIVE BEFORE DELETE POSITION 10 AS BEGIN "
       "IF (OLD.LayerRef = 8960200) THEN EXCEPTION E_BIND_LOCKED; END");
  const auto tree = Rows(kClsTreeAlias, {"КОСГУ", "ДопКласс"});
  const auto binds = Rows(kClsTreeBindAlias, {"ЛицевойСчет", "БК"});
  // True skips the question. With false the default No would end the run before the save, and the
  // checks below would pass without testing the rollback.
  EXPECT_THROW(DefragmentClsTree(true, *Open(kClsTreeAlias)), std::exception);
  EXPECT_EQ(Rows(kClsTreeAlias, {"КОСГУ", "ДопКласс"}), tree);
  EXPECT_EQ(Rows(kClsTreeBindAlias, {"ЛицевойСчет", "БК"}), binds);
}

TEST_F(ClsTreeStructure, NamesComeFromTheLastFilledKeyAndZerosKeepTheirs) {
  Ptr<ILayer> tree = Open(kClsTreeAlias);
  // The names are written into the open layer, so they are read from the same object below. Rows
  // would restart and lose them unless saved.
  Perform("Платформа.СтруктураБК.ЗаполнитьПолеНаименование", tree);
  std::map<std::int64_t, std::string> names;
  TStaticSet& d = *tree->GetData();
  for (d.First(); !d.Eof(); d.Next()) names[d.FieldByName("ID")->AsVariant().AsInt64()] = d.FieldByName("_Name")->AsString();
  EXPECT_EQ(names[8960501], "Общегосударственные вопросы");  // the section is the last filled key
  // Its keys are 709, 4210000 and 0. Zero counts as not filled, so the second key gives the name.
  EXPECT_EQ(names[8960504], "Учреждения образования");       // the target item
  EXPECT_EQ(names[8960502], "");                             // its last key has no name field
  EXPECT_EQ(names[8960505], "Итого");                        // all keys zero
}

TEST_F(ClsTreeStructure, HiddenColumnsAreHiddenAndKeysTakeTheirOrder) {
  Exec("update LayerData set IntField00 = 9 where ID = 8960601");  // Раздел last
  Ptr<ILayer> tree = Open(kClsTreeAlias);
  // The controller reads the structure anew here, because SetUp dropped the lists before the
  // update above was made.
  Perform("Платформа.СтруктураБК.СкрытьЛишниеКолонки", tree);
  Ptr<ILayerFieldsDescription> f = tree->GetDescription()->GetFieldsDescription();
  std::map<std::string, std::pair<int, bool>> seen;
  for (f->First(); !f->GetEOF(); f->Next()) seen[f->GetFieldName()] = {f->GetFieldPosition(), f->GetHidden()};
  EXPECT_TRUE(seen["КОСГУ"].second);
  EXPECT_TRUE(seen["ДопКласс"].second);
  EXPECT_FALSE(seen["Раздел"].second);
  // Key positions go up in tens by the structure's order: 10, 20, then 30 for the section that was
  // moved to the end.
  EXPECT_EQ(seen["ЦелеваяСтатья"].first, 10);
  EXPECT_EQ(seen["ВидРасходов"].first, 20);
  EXPECT_EQ(seen["Раздел"].first, 30);
  Exec("update LayerData set IntField00 = 1 where ID = 8960601");
}

TEST_F(ClsTreeStructure, DeletedTreeRecordTakesItsBindingsAlong) {
  Ptr<ILayer> tree = Open(kClsTreeAlias);
  // The controller works on the current record, so a failed search must stop the case here;
  // otherwise the bindings of some other record would be removed.
  ASSERT_TRUE(tree->GetData()->Locate("ID", Variant(std::int64_t(8960503))));
  Perform("Платформа.СтруктураБК.УдалитьСсылкиНаУдаляемыеЗаписи", tree);
  // The controller leaves the binding layer in the tree's own context under its alias. That is
  // where a second call finds it again.
  Ptr<IVariables> joined = Query<IVariables>(tree->GetContextParams()->Value("JoinedLayers").AsInterface());
  ASSERT_TRUE(joined);
  Ptr<ILayer> bind = Query<ILayer>(joined->Value(kClsTreeBindAlias).AsInterface());
  ASSERT_TRUE(bind);
  // Of the four bindings, those of accounts 501 and 502 pointed to 8960503, which leaves two.
  EXPECT_EQ(bind->GetData()->RecordCount(), 2);
  // A second deletion uses the same binding layer.
  ASSERT_TRUE(tree->GetData()->Locate("ID", Variant(std::int64_t(8960504))));
  Perform("Платформа.СтруктураБК.УдалитьСсылкиНаУдаляемыеЗаписи", tree);
  // Counted on the pointer taken before the second call: a new binding layer would leave this one
  // at 2. What remains is the binding of 501 to 8960502.
  EXPECT_EQ(bind->GetData()->RecordCount(), 1);

  Ptr<IVariables> c = CoVariables::Create();
  c->SetValue("$Version.ВыбратьБезОграничений", Variant(std::int64_t(1)));
  Ptr<ILayer> many = Open(kClsTreeAlias, c);
  try {
    Perform("Платформа.СтруктураБК.УдалитьСсылкиНаУдаляемыеЗаписи", many);
    ADD_FAILURE() << "bindings deleted";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Выбраны данные нескольких версий! Невозможно удалить записи!");
  }
}

TEST_F(ClsTreeStructure, CancellingTheStructureDialogKeepsTheCaches) {
  // Both lists are computed now, since the lookups after the dialog read the cache without filling
  // it.
  EXPECT_EQ(GetKeysInClsTree(), "Раздел,ЦелеваяСтатья,ВидРасходов");
  EXPECT_EQ(GetHiddenColumnsInClsTree(), "КОСГУ,ДопКласс");
  Perform("Платформа.СтруктураБК.ИзменитьСписокПолейВДереве", Open(kClsTreeAlias));  // the safe answer: Cancel
  ASSERT_EQ(Questions(), std::vector<std::string>{"Список колонок для отображения в дереве"});
  EXPECT_EQ(ContextualProperties::Lookup(kClsTreeKeysProperty, Variant()).AsString(), "Раздел,ЦелеваяСтатья,ВидРасходов");
  EXPECT_EQ(ContextualProperties::Lookup(kClsTreeHiddenProperty, Variant()).AsString(), "КОСГУ,ДопКласс");

  // OK resets both caches and asks before defragmenting.
  ScriptedDialogs()->Reset();
  ScriptedDialogs()->PushAnswer(mrOk);
  // A wrong value is planted in the cache. Without it the list would look the same before and
  // after OK, and a missing reset would go unnoticed.
  ContextualProperties::Set(kClsTreeKeysProperty, Variant(), Variant("Раздел"));
  Perform("Платформа.СтруктураБК.ИзменитьСписокПолейВДереве", Open(kClsTreeAlias));
  // No second answer is queued, so the defragmentation question gets its default No and the tree
  // stays as it is.
  EXPECT_EQ(Questions(), (std::vector<std::string>{"Список колонок для отображения в дереве", kQuestion}));
  EXPECT_EQ(ContextualProperties::Lookup(kClsTreeKeysProperty, Variant()).AsString(), "Раздел,ЦелеваяСтатья,ВидРасходов");
}

// The dialog's grid: its save key (Ctrl+S) saves the structure layer at
// once; the grid's own actions stay the grid's.
TEST_F(ClsTreeStructure, SaveKeyOfTheStructureDialogSavesTheStructure) {
  OwnDatabase("cls-tree-save-key");
  Ptr<ILayer> structure = Open(kClsTreeFieldsAlias);
  std::unique_ptr<TCustomForm> form(NewClsTreeStructureDialog(structure));
  TCoolGrid* grid = nullptr;
  for (QWidget* w : form->findChildren<QWidget*>())
    if (auto* g = dynamic_cast<TCoolGrid*>(w)) grid = g;
  ASSERT_TRUE(grid);
  ASSERT_TRUE(grid->OnKeyMission);
  // False means that the handler did not take the action and leaves it to the grid.
  EXPECT_FALSE(grid->OnKeyMission(grid, gkmCopy));
  EXPECT_FALSE(grid->OnKeyMission(grid, gkmCancelEdit));
  TStaticSet& d = *structure->GetData();
  ASSERT_TRUE(d.Locate("ИмяПоля", Variant(std::string("Вид расходов"))));
  // Kept because Rows is keyed by ID and the layer is gone by the time of the last check.
  const std::int64_t id = d.FieldByName("ID")->AsVariant().AsInt64();
  d.Edit();
  // The record is deliberately left in edit state with no Post, so the key has to post it before
  // it can save the layer.
  d.FieldByName("Порядок")->SetAsInteger(7);
  EXPECT_TRUE(grid->KeyDown('S', ssCtrl));
  EXPECT_EQ(d.State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(structure->GetUpdatesPending());
  // The form and the layer are let go before Rows restarts the manager they came from.
  form.reset();
  structure = nullptr;
  EXPECT_EQ(Rows(kClsTreeFieldsAlias, {"Порядок"})[id], "Порядок=7;");
}

TEST_F(ClsTreeStructure, PickListOffersTheHiddenColumnsAndHintsNameTheCodes) {
  Ptr<ILayer> tree = Open(kClsTreeAlias);
  auto* grid = new TCoolGrid();
  grid->SetDataSet(tree->GetData());
  auto view = Make<TCoolGridView>(grid, true);
  ASSERT_TRUE(grid->ColumnByFieldName("КОСГУ"));
  Ptr<IParamValues> p = NewParams({{"Грид", Variant(Ptr<IInterface>(view))}, {"ИмяПоля", Variant("КОСГУ")},
                                   {"Слой", Variant(Ptr<IInterface>(tree))}});
  CreateController("Платформа.СтруктураБК.ДобавитьРаскрывающийсяСписок")->Perform(p.get());
  TColumn* column = grid->ColumnByFieldName("КОСГУ");
  EXPECT_EQ(column->ButtonStyle, cbsDropDown);
  EXPECT_TRUE(column->ReadOnly);
  // The list offers column captions, not field names: the field "ДопКласс" appears as "Доп.
  // класс".
  EXPECT_EQ(column->PickList, (std::vector<std::string>{"КОСГУ", "Доп. класс"}));

  CreateController("Платформа.СтруктураБК.ПодключитьОбработчикХинтаККолонкам")->Perform(p.get());
  // The hint is taken from the current record, so the cursor is placed before the handler is
  // called.
  ASSERT_TRUE(tree->GetData()->Locate("ID", Variant(std::int64_t(8960504))));
  std::string hint;
  ASSERT_TRUE(grid->ColumnByFieldName("ЦелеваяСтатья")->OnGetHint);
  grid->ColumnByFieldName("ЦелеваяСтатья")->OnGetHint(nullptr, hint);
  EXPECT_EQ(hint, "Учреждения образования");
  EXPECT_FALSE(grid->ColumnByFieldName("КОСГУ")->OnGetHint);  // not a key column
  // Detaches the grid from the layer's data before the local objects are destroyed.
  grid->SetDataSet(nullptr);
}

}  // namespace
}  // namespace vt
