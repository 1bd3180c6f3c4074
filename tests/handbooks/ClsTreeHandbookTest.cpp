// The classifier-tree link of a demo layer, made by the layer's customizer
// from the field's formula: its mapping (hidden columns ignored, the
// account a filter source only), the parameters of the tree form, the
// filters of the offered records (account bindings, rights) and the copy
// of a chosen record; hostile rights.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/handbooks/ClsTreeHandbook.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Dialogs.h"
#include "lib/handbooks/LayerHandbookForm.h"
#include "platform/grid/Grid.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
const std::string kOwner = "Демо.РасходыПоБК";

class ClsTreeHandbook : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("cls-tree-link"); }
  void SetUp() override {
    ResetClsTreeStructure();
    config_.UserID = 8780101;  // the demo user "ivanov"
    Start(path_, VANTOR_DEMO_CONFIG);
    // Each case starts without a tree form (the start-up sets one when the
    // layer views' unit is linked) and registers it where it needs it.
    ClsTreeFormRoutine() = nullptr;
  }
  void TearDown() override {
    ScriptedDialogs()->Reset();
    DialogPicks::Clear();
    ClsTreeFormRoutine() = nullptr;
    ResetClsTreeStructure();
    TDemoManagerCase::TearDown();
  }
  void Exec(const std::string& sql) {
    Ptr<TQueryManager> qm = manager_->GetQueryManager();
    qm->BeginUpdates();
    qm->ProcessQuery(false, sql);
    qm->EndUpdates();
  }
  // The owner layer open, with its link of "БК".
  Ptr<TClsTreeHandbookObject> Link(Ptr<ILayer>& owner) {
    owner = Layer(kOwner);
    owner->Open(CoVariables::Create(), false);
    auto link = Query<TClsTreeHandbookObject>(owner->GetCustomizer()->GetLinkedFieldInfo("БК"));
    EXPECT_TRUE(link);
    return link;
  }
  void SetAccount(ILayer& owner, const Variant& account) {
    TStaticSet& d = *owner.GetData();
    d.First();
    d.Edit();
    d.FieldByName("Счет")->SetAsVariant(account);
    d.Post();
  }
  static int Offered(ILayer& view) {
    int n = 0;
    TStaticSet& d = *view.GetData();
    for (d.First(); !d.Eof(); d.Next()) ++n;
    return n;
  }
  Ptr<ILayer> View(TClsTreeHandbookObject& link) {
    Ptr<ILayer> view = Layer(kClsTreeAlias);
    view->OpenEmpty();
    link.PumpHandbookDataForView(*view);
    return view;
  }
  static inline std::string path_;
};

TEST_F(ClsTreeHandbook, CustomizerMakesTheLinkFromTheFormula) {
  Ptr<ILayer> owner;
  Ptr<TClsTreeHandbookObject> link = Link(owner);
  ASSERT_TRUE(link);
  EXPECT_EQ(LinkedFieldClassName(*link), "TClsTreeHandbookObject");
  EXPECT_EQ(link->Alias(), kClsTreeAlias);
  // "Косгу=КОСГУ" maps a hidden column: ignored; "Счет=ЛицевойСчет" is the
  // account field, not a link.
  std::vector<std::string> links;
  for (const auto& l : link->Links()) links.push_back(l->FieldName + "=" + l->LinkedName);
  EXPECT_EQ(links, (std::vector<std::string>{"Раздел=Раздел", "ЦС=ЦелеваяСтатья", "ВР=ВидРасходов"}));
  EXPECT_EQ(link->AccountField(), "Счет");
  EXPECT_EQ(link->KeyFields(), "Раздел;ЦелеваяСтатья;ВидРасходов");
  EXPECT_EQ(link->KeyNameFields(), "НаимРаздела;НаимЦС;");
  EXPECT_EQ(link->KeyMasks(), "0000;0000000;000");
}

TEST_F(ClsTreeHandbook, MappingErrorsNameTheField) {
  Ptr<ILayer> owner = Layer(kOwner);
  owner->Open(CoVariables::Create(), false);
  auto link = Make<TClsTreeHandbookObject>();
  link->SetParentField("БК");
  try {
    link->Init(*owner, kClsTreeAlias, "НетТакого=Раздел");
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Поле с именем НетТакого не найдено в слое Демо.РасходыПоБК");
  }
  try {
    link->Init(*owner, kClsTreeAlias, "Раздел=НетТакого");
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Поле с именем НетТакого не найдено в справочнике бюджетной классификации");
  }
  link->Finalize();
}

TEST_F(ClsTreeHandbook, AccountBindingsChooseTheOfferedRecords) {
  Ptr<ILayer> owner;
  Ptr<TClsTreeHandbookObject> link = Link(owner);
  EXPECT_EQ(link->GetFacialAccFilter(501), "ID in [8960502,8960503]");
  EXPECT_EQ(link->GetFacialAccFilter(504), "ID in [-1]");
  EXPECT_EQ(Offered(*View(*link)), 2);  // the owner's account is 501
  SetAccount(*owner, Variant(std::int64_t(504)));
  EXPECT_EQ(Offered(*View(*link)), 0);  // bound to nothing
  SetAccount(*owner, Variant::Null());
  EXPECT_EQ(Offered(*View(*link)), 5);  // every record
}

TEST_F(ClsTreeHandbook, ChosenRecordIsCopiedButTheAccountIsNeverWritten) {
  Ptr<ILayer> owner;
  Ptr<TClsTreeHandbookObject> link = Link(owner);
  Ptr<ILayer> source = link->GetSourceLayer();
  Ptr<IEntity> record;
  ASSERT_TRUE(source->GetEntityList()->FindEntity("ID", {Variant(std::int64_t(8960504))}, record));
  link->SetValues(record);
  TStaticSet& d = *owner->GetData();
  EXPECT_EQ(d.FieldByName("Раздел")->AsString(), "709");
  EXPECT_EQ(d.FieldByName("ЦС")->AsString(), "4210000");
  EXPECT_EQ(d.FieldByName("ВР")->AsString(), "0");
  EXPECT_EQ(d.FieldByName("Счет")->AsString(), "501");
  EXPECT_TRUE(d.FieldByName("Косгу")->IsNull());
}

TEST_F(ClsTreeHandbook, FormIsShownThroughItsRoutineAndConfirmingChoosesTheCurrentRecord) {
  Ptr<ILayer> owner;
  Ptr<TClsTreeHandbookObject> link = Link(owner);
  // Unset, showing raises; the layer views' registration sets the tree form,
  // which the batch dialog service closes without a choice.
  EXPECT_THROW(link->ShowHandbook(), Exception);
  RegisterLayerHandbookForm();
  ASSERT_TRUE(ClsTreeFormRoutine());
  const std::string before = owner->GetData()->FieldByName("ВР")->AsString();
  EXPECT_NO_THROW(link->ShowHandbook());
  EXPECT_EQ(owner->GetData()->FieldByName("ВР")->AsString(), before);
  TClsTreeFormRequest seen;
  ClsTreeFormRoutine() = [&](TClsTreeFormRequest& r) {
    seen = r;
    r.View->GetData()->Locate("ID", Variant(std::int64_t(8960503)));
    return static_cast<int>(mrOk);
  };
  Ptr<IList> chosen;
  link->ShowHandbookForMultiselect(*owner->GetData(), chosen, nullptr, true);
  EXPECT_EQ(seen.KeyFields, "Раздел;ЦелеваяСтатья;ВидРасходов");
  EXPECT_TRUE(seen.MultiSelect);
  ASSERT_TRUE(chosen);
  ASSERT_EQ(chosen->Count(), 1);  // nothing marked: the current record
  EXPECT_EQ(owner->GetData()->FieldByName("ВР")->AsString(), "121");
  seen.View = nullptr;
  seen.Refresh = nullptr;
}

TEST_F(ClsTreeHandbook, TreeFormOfTheRegistrationChoosesTicksAndHintsThroughTheLayer) {
  Ptr<ILayer> owner;
  Ptr<TClsTreeHandbookObject> link = Link(owner);
  SetAccount(*owner, Variant::Null());  // every record offered
  RegisterLayerHandbookForm();
  struct Seen {
    bool tree = false;
    bool nodes = false;
    std::string hint, missingHint, plainHint;
    std::string located;
  } seen;
  auto tooltip = [](TCoolGrid& grid, const char* field) {
    TColumn* c = grid.ColumnByFieldName(field);
    if (!c) return std::string("<нет колонки>");
    const QModelIndex at = grid.View()->model()->index(grid.CurrentRow(), c->ActiveIndex());
    return at.data(Qt::ToolTipRole).toString().toStdString();
  };
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord& r) {
    if (r.type != TMsgDlgType::Custom) return SafeAnswer(r.buttons);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* form = dynamic_cast<TfClsTreeHandbookForm*>(w);
      if (!form || !form->Layer()) continue;
      seen.tree = form->TreeMode();
      TCoolGrid& grid = *form->Grid();
      seen.nodes = grid.ColumnByFieldName("_Tree") != nullptr;
      // The hint of a level's cell: the layer's record of the value is
      // found first (the layer's cursor follows it).
      TStaticSet& layerData = *form->Layer()->GetData();
      layerData.First();
      seen.hint = tooltip(grid, "ВидРасходов");
      seen.located = layerData.FieldByName("ВидРасходов")->AsString();
      // A value the layer does not hold: no hint.
      TField* kind = form->ActiveData()->FieldByName("ВидРасходов");
      const TRecordBuffer row = form->ActiveData()->ActiveBuffer();
      const Variant was = kind->GetBufValue(row);
      kind->Sector()->SetBufVariant(row, Variant(999LL));
      seen.missingHint = tooltip(grid, "ВидРасходов");
      kind->Sector()->SetBufVariant(row, was);
      // Outside tree mode the previous hint answers directly.
      form->SetTreeMode(false);
      seen.plainHint = tooltip(grid, "ВидРасходов");
      form->SetTreeMode(true);
      form->ActiveData()->Locate("ID", Variant(std::int64_t(8960503)));
    }
    return int(mrOk);
  });
  DialogPicks::Push(8960503);
  link->ShowHandbook();
  EXPECT_TRUE(seen.tree);
  EXPECT_TRUE(seen.nodes);
  EXPECT_EQ(seen.hint, "121");
  EXPECT_EQ(seen.located, "121");
  EXPECT_EQ(seen.missingHint, "");
  EXPECT_FALSE(seen.plainHint.empty());
  TStaticSet& d = *owner->GetData();
  EXPECT_EQ(d.FieldByName("Раздел")->AsString(), "104");
  EXPECT_EQ(d.FieldByName("ЦС")->AsString(), "1020000");
  EXPECT_EQ(d.FieldByName("ВР")->AsString(), "121");
  // Two picks tick the records in the tree; both come back, nothing is
  // copied.
  ScriptedDialogs()->SetAnswerer([](const TDialogRecord& r) {
    return r.type == TMsgDlgType::Custom ? int(mrOk) : SafeAnswer(r.buttons);
  });
  DialogPicks::Push(8960504);
  DialogPicks::Push(8960501);
  Ptr<IList> chosen;
  link->ShowHandbookForMultiselect(d, chosen, nullptr, true);
  ASSERT_TRUE(chosen);
  std::vector<std::string> ids;
  for (int i = 0; i < chosen->Count(); ++i)
    ids.push_back(chosen->Get(i).AsItf<IEntity>()->Get_AttributeValue("ID").AsString());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"8960501", "8960504"}));
  EXPECT_EQ(d.FieldByName("ВР")->AsString(), "121");
  ScriptedDialogs()->SetAnswerer(nullptr);
}

TEST_F(ClsTreeHandbook, RightsOfTheUserAndTheirAccountForm) {
  // Rights of the demo user on the tree: 2 changes nothing, 1 narrows to
  // the records bound to an account; a hostile account list is refused.
  Exec("insert into LayerData (ID, LayerRef, StrField00, StrField01, IntField00, StrField02) values "
       "(8960901, 8239100, 'Классификаторы.СтруктураБК.ДеревоБК', 'ivanov', 2, 'ID = 8960501')");
  {
    Ptr<ILayer> owner;
    Ptr<TClsTreeHandbookObject> link = Link(owner);
    EXPECT_EQ(link->GetFilterByRights(), "");
  }
  Exec("update LayerData set IntField00 = 1, StrField02 = 'ЛицевойСчет in (503, 502)' where ID = 8960901");
  Restart();
  {
    Ptr<ILayer> owner;
    Ptr<TClsTreeHandbookObject> link = Link(owner);
    EXPECT_EQ(link->GetFilterByRights(), "(ID in [8960504]) or (ID in [8960503])");
    SetAccount(*owner, Variant::Null());
    EXPECT_EQ(Offered(*View(*link)), 2);
  }
  Exec("update LayerData set StrField02 = 'ЛицевойСчет = 1 or 1=1' where ID = 8960901");
  Restart();
  {
    Ptr<ILayer> owner;
    Ptr<TClsTreeHandbookObject> link = Link(owner);
    EXPECT_THROW(link->GetFilterByRights(), Exception);
  }
  Exec("delete from LayerData where ID = 8960901");
}

}  // namespace
}  // namespace vt
