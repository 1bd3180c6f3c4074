// The classifier-tree link of a demo layer, made by the layer's customizer
// from the field's formula: its mapping (hidden columns ignored, the
// account a filter source only), the parameters of the tree form, the
// filters of the offered records (account bindings, rights) and the copy
// of a chosen record; hostile rights.

#include <gtest/gtest.h>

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
    ClsTreeFormRoutine() = nullptr;
    config_.UserID = 8780101;  // the demo user "ivanov"
    Start(path_, VANTOR_DEMO_CONFIG);
  }
  void TearDown() override {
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
