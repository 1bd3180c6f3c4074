// Personal-account rights over the demo database: the service, the
// condition every layer over the layer data gets and the check before
// saving, all reached through the layers manager's own wiring.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../controllers/DemoDbSuite.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/layer/LayerCommit.h"
#include "lib/foundation/FacialAccRightsItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "lib/params/FacialAccFilter.h"
#include "lib/workflow/FacialAccRights.h"
#include "lib/workflow/RightSystemInfo.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

constexpr const char* kEstimates = "Демо.Сметы";
constexpr std::int64_t kIvanov = 8780101;
constexpr std::int64_t kSidorova = 8780103;
// Users of the tests (rows added to the users layer of the copy).
constexpr std::int64_t kAll = 8849001;       // accounts 0 and 1010000
constexpr std::int64_t kLate = 8849002;      // 1010000, later also 2010000
constexpr std::int64_t kGeneral = 8849003;   // accounts for the generalized cases
constexpr std::int64_t kNoRowUser = 8849004; // a rights row without an account

std::vector<std::int64_t> Accounts(const Ptr<IList>& list) {
  std::vector<std::int64_t> out;
  for (int i = 0; list && i < list->Count(); ++i) {
    Ptr<TIntegerValue> v = Query<TIntegerValue>(list->Get(i).AsInterface());
    out.push_back(v ? v->Value() : -1);
  }
  return out;
}

Ptr<IList> ListOf(const std::vector<std::int64_t>& codes) {
  Ptr<IList> list(Make<TArrayList>());
  for (std::int64_t c : codes) list->Add(Variant(Ptr<IInterface>(Make<TIntegerValue>(c))));
  return list;
}

// The account of the current record: a system field, read-only for the
// user, written here as the layer's own code writes it.
void SetAccount(TStaticSet& data, std::int64_t code) {
  TField* f = data.FieldByName("FacialAccCls");
  f->SetReadOnly(false);
  f->SetAsLargeInt(code);
  f->SetReadOnly(true);
}

class FacialAccRightsDbTest : public demotest::DemoDbSuite {
 protected:
  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    const char* users[][2] = {{"8849001", "acc_all"}, {"8849002", "acc_late"}, {"8849003", "acc_general"},
                              {"8849004", "acc_norow"}};
    for (auto& u : users)
      Exec(std::string("INSERT INTO LayerData (ID, LayerRef, StrField00) VALUES (") + u[0] + ", 8780000, '" + u[1] +
           "')");
    struct Row {
      int id;
      const char* login;
      const char* account;
    };
    const Row rows[] = {
        {8849101, "acc_all", "1010000"},    {8849102, "acc_all", "0"},          {8849103, "acc_late", "1010000"},
        {8849104, "acc_general", "1010010"}, {8849105, "acc_general", "1010000"}, {8849106, "acc_general", "2000000"},
        {8849107, "acc_general", "3333333"}, {8849108, "acc_general", "0"},       {8849109, "acc_general", "2010000"},
        {8849110, "acc_norow", "NULL"},
    };
    for (const Row& r : rows)
      Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00) VALUES (" + std::to_string(r.id) +
           ", 8840000, '" + r.login + "', " + r.account + ")");
    // acc_late, in no group, may change the requests (and says nothing of
    // viewing them): the layer's own rights leave the accounts to decide.
    Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField01, IntField02) "
         "VALUES (8849201, 8239100, 'Бюджет.Заявки', 'acc_late', 1, 2)");
  }

  void SetUp() override {
    SetModuleInitRoutine("uRightSystemInfo", &InitModule_uRightSystemInfo);
    SetModuleInitRoutine("uFacialAccRights", &InitModule_uFacialAccRights);
    SystemProperties::Set(kFacialAccAlgorithmProperty, "");
    savedSave_ = LayerSaveHooks();
    InstallLayerSaveAccess();
    InstallSaveBuilders();
    DemoDbSuite::SetUp();
    provider_ = ObjectFactory().GetObjectAs<IFacialAccsRightInfoProvider>(kFacialAccsRightInfoProviderName);
    ASSERT_TRUE(provider_);
  }
  void TearDown() override {
    provider_ = nullptr;
    SystemProperties::Set(kFacialAccAlgorithmProperty, "");
    DemoDbSuite::TearDown();
    LayerSaveHooks() = savedSave_;
  }

  void LoginAs(const std::string& login, std::int64_t id) {
    project_->SetRightInfo(Ptr<IRightInfo>(NewRightInfo(login, id, false)));
  }

  Ptr<ILayer> Open(const std::string& alias, bool disable = false) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), layer);
    Ptr<IVariables> context;
    if (disable) {
      context = NewPlainVariables();
      context->SetValue(kFacialAccRightsDisableParam, Variant(false));
    }
    layer->Open(context, false);
    return layer;
  }

  static std::vector<std::string> Names(ILayer& layer) {
    std::vector<std::string> out;
    TStaticSet* data = layer.GetData();
    for (data->First(); !data->Eof(); data->Next()) out.push_back(data->FieldByName("Наименование")->AsString());
    std::sort(out.begin(), out.end());
    return out;
  }

  static std::string CommitError(ILayer& layer) {
    try {
      layer.Commit(true);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  Ptr<IFacialAccsRightInfoProvider> provider_;
  TLayerSaveHooks savedSave_;
};

TEST(FacialAccRights, UpperValues) {
  const struct {
    std::int64_t code, upper;
  } cases[] = {
      {0, 999999},         {1000000, 1999999}, {101000000, 101999999}, {1010000, 1019999}, {20000, 29999},
      {1010010, 1010019},  {10, 19},           {1010011, 1010011},     {5, 5},             {1010015, 1010015},
  };
  for (const auto& c : cases) EXPECT_EQ(GetFacialUpperValue(c.code), c.upper) << c.code;
}

TEST(FacialAccRights, RangesFilterText) {
  EXPECT_EQ(FacialAccRangesFilter(ListOf({}).get()), "(FACIALACCCLS is NULL)");
  EXPECT_EQ(FacialAccRangesFilter(ListOf({1010000, 5}).get()),
            "(FACIALACCCLS is NULL) or (FACIALACCCLS between 1010000 and 1019999) or (FACIALACCCLS between 5 and 5)");
  EXPECT_EQ(FacialAccRangesFilter(ListOf({1010000, 0, 5}).get()), "0");
}

// Who sees which demo estimates: sidorova her subtree and the record
// without an account; an unlimited user, an own account 0 and the switch
// "$FacialAccRights.Disable" (even false) everything.
TEST_F(FacialAccRightsDbTest, ConditionOnOpen) {
  const std::vector<std::string> all = {"Общая смета", "Смета отдела учёта", "Смета управления казначейства",
                                        "Смета школы № 1"};
  const std::vector<std::string> own = {"Общая смета", "Смета отдела учёта", "Смета управления казначейства"};
  const struct {
    const char* name;
    const char* login;
    std::int64_t id;
    bool disable;
    std::vector<std::string> seen;
  } cases[] = {
      {"limited user", "sidorova", kSidorova, false, own},
      {"limited user, switch set to false", "sidorova", kSidorova, true, all},
      {"user without rows", "ivanov", kIvanov, false, all},
      {"own account 0", "acc_all", kAll, false, all},
      {"a row without an account grants nothing", "acc_norow", kNoRowUser, false, {"Общая смета"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    LoginAs(c.login, c.id);
    Ptr<ILayer> layer = Open(kEstimates, c.disable);
    EXPECT_EQ(Names(*layer), c.seen);
  }
}

// The rights layer itself is neither filtered nor checked.
TEST_F(FacialAccRightsDbTest, RightsLayerIsFree) {
  LoginAs("sidorova", kSidorova);
  Ptr<ILayer> rights = Open(kFacialAccRightsAlias);
  TStaticSet* data = rights->GetData();
  EXPECT_GE(data->RecordCount(), 11);
  data->Append();
  data->FieldByName("ЛогинПользователя")->SetAsString("acc_free");
  data->FieldByName("ЛицевойСчет")->SetAsLargeInt(7);
  SetAccount(*data, 2010000);
  data->Post();
  EXPECT_EQ(CommitError(*rights), "");
}

// Algorithms "1" and "2" and the handbook's managing-body account; an
// account missing from the handbook, and one below 1000000 under "1",
// widen nothing; an own 0 stops the walk.
TEST_F(FacialAccRightsDbTest, GeneralizedAccounts) {
  const struct {
    const char* algorithm;
    std::vector<std::int64_t> given, expected;
  } cases[] = {
      // 1010010: ЛСРаспорядителя 0; 1010000: 1000000; 2000000: null;
      // 2010000: 2000000; 3333333: no handbook row.
      {"1", {1010010, 1010000, 2000000, 3333333}, {1010010, 1010000, 2000000, 3333333, 1000000, 1000000, 2000000}},
      {"2", {1010010, 1010000, 2000000, 3333333}, {1010010, 1010000, 2000000, 3333333, 1010010, 1000000, 2000000}},
      {"2", {2010000}, {2010000, 2000000}},
      {"другой", {1010010, 2010000}, {1010010, 2010000, 1000000, 2000000}},
      {"1", {1010010, 0, 2010000}, {1010010, 0, 2010000, 1000000}},
      {"1' or '1'='1", {1010010}, {1010010, 1000000}},
  };
  LoginAs("acc_general", kGeneral);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.algorithm);
    SystemProperties::Set(kFacialAccAlgorithmProperty, c.algorithm);
    Query<IRefreshable>(provider_)->Refresh();
    Ptr<IList> list = ListOf(c.given);
    provider_->SetLayerGeneralizeRightInfo(list, "Бюджет.Заявки");
    EXPECT_EQ(Accounts(list), c.expected);
    Ptr<IList> plain = ListOf(c.given);
    provider_->SetLayerGeneralizeRightInfo(plain, kEstimates);
    EXPECT_EQ(Accounts(plain), c.given);
  }
  EXPECT_EQ(Accounts(provider_->GetUserRightInfo("acc_general")),
            (std::vector<std::int64_t>{1010010, 1010000, 2000000, 3333333, 0, 2010000}));
  EXPECT_FALSE(provider_->GetUserRightInfo("ivanov"));
}

// A generalized layer admits the generalized account's range: acc_late
// (1010000) sees a request of 1500000 (1000000 under algorithm "1") but
// not one of 2010000, and may save it; a request of an account missing
// from the handbook gives no wider view.
TEST_F(FacialAccRightsDbTest, GeneralizedLayerConditionAndCheck) {
  Exec("UPDATE LayerData SET FacialAccCls = 1500000 WHERE ID = 11001");
  Exec("UPDATE LayerData SET FacialAccCls = 2010000 WHERE ID = 11002");
  SystemProperties::Set(kFacialAccAlgorithmProperty, "1");
  LoginAs("acc_late", kLate);
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  TStaticSet* data = requests->GetData();
  ASSERT_EQ(data->RecordCount(), 1);
  EXPECT_EQ(data->FieldByName("Номер")->AsString(), "З-001");
  data->Edit();
  SetAccount(*data, 1600000);
  data->Post();
  EXPECT_EQ(CommitError(*requests), "");
  Exec("UPDATE LayerData SET FacialAccCls = NULL WHERE ID IN (11001, 11002)");
}

// The check before saving: a changed record outside the ranges is refused
// with the view and position restored; null accounts and deleted records
// pass; after the user's new row and Refresh the check follows.
TEST_F(FacialAccRightsDbTest, CheckBeforeSave) {
  LoginAs("acc_late", kLate);
  Ptr<ILayer> layer = Open(kEstimates, true);
  TStaticSet* data = layer->GetData();
  ASSERT_EQ(data->RecordCount(), 4);
  // Two records of the test, one outside and one without an account.
  data->Append();
  data->FieldByName("Наименование")->SetAsString("Смета теста 1");
  data->Post();
  data->Append();
  data->FieldByName("Наименование")->SetAsString("Смета теста 2");
  SetAccount(*data, 1010001);
  data->Post();
  ASSERT_EQ(CommitError(*layer), "");

  ASSERT_TRUE(data->Locate("Наименование", Variant(std::string("Смета теста 2"))));
  data->Edit();
  SetAccount(*data, 5);
  data->Post();
  ASSERT_TRUE(data->Locate("Наименование", Variant(std::string("Общая смета"))));
  const std::string before = data->FieldByName("Наименование")->AsString();
  EXPECT_EQ(CommitError(*layer), "Вам не разрешена запись по лицевому счёту 5!");
  EXPECT_EQ(data->FieldByName("Наименование")->AsString(), before);
  EXPECT_FALSE(data->Filtered());
  EXPECT_EQ(data->RecordCount(), 6);

  // Deleting a record outside the ranges passes.
  Exec("UPDATE LayerData SET FacialAccCls = 2010005 WHERE StrField00 = 'Смета теста 2'");
  Ptr<ILayer> again = Open(kEstimates, true);
  TStaticSet* d2 = again->GetData();
  ASSERT_TRUE(d2->Locate("Наименование", Variant(std::string("Смета теста 2"))));
  d2->Delete();
  ASSERT_TRUE(d2->Locate("Наименование", Variant(std::string("Смета теста 1"))));
  d2->Edit();
  d2->FieldByName("Сумма")->SetAsFloat(10);
  d2->Post();
  EXPECT_EQ(CommitError(*again), "");

  // A new row of the user counts after Refresh.
  again = Open(kEstimates, true);
  d2 = again->GetData();
  ASSERT_TRUE(d2->Locate("Наименование", Variant(std::string("Смета теста 1"))));
  d2->Edit();
  SetAccount(*d2, 2010005);
  d2->Post();
  EXPECT_EQ(CommitError(*again), "Вам не разрешена запись по лицевому счёту 2010005!");
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00) VALUES (8849120, 8840000, 'acc_late', 2010000)");
  EXPECT_EQ(CommitError(*again), "Вам не разрешена запись по лицевому счёту 2010005!");
  // The object factory's Refresh reaches the service.
  ObjectFactory().Refresh();
  EXPECT_EQ(CommitError(*again), "");
  Exec("DELETE FROM LayerData WHERE ID = 8849120 OR StrField00 = 'Смета теста 1'");
}

// The rights filter of personal-account parameters: the handbook records
// within the subtrees of the user's accounts; nothing filtered for a user
// without rows, with an account 0 and without the service; rows without an
// account grant no record.
TEST_F(FacialAccRightsDbTest, ParameterRightsFilter) {
  const struct {
    const char* login;
    std::int64_t id;
    const char* filter;
    std::vector<std::int64_t> shown;
  } cases[] = {
      {"sidorova", kSidorova, "[ID] BETWEEN 1010000 AND 1019999", {1010000, 1010010}},
      {"acc_late", kLate, "[ID] BETWEEN 1010000 AND 1019999", {1010000, 1010010}},
      {"acc_all", kAll, "", {1000000, 1010000, 1010010, 2000000, 2010000, 3000000}},
      {"acc_general", kGeneral, "", {1000000, 1010000, 1010010, 2000000, 2010000, 3000000}},
      {"acc_norow", kNoRowUser, "[ID] IS NULL", {}},
      {"ivanov", kIvanov, "", {1000000, 1010000, 1010010, 2000000, 2010000, 3000000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.login);
    TearDown();
    SetUp();
    LoginAs(c.login, c.id);
    const std::string filter = GetFilter();
    EXPECT_EQ(filter, c.filter);
    Ptr<ILayer> handbook = Open(kFacialAccHandbookAlias, true);
    TStaticSet* data = handbook->GetData();
    data->SetFilter(filter);
    data->SetFiltered(!filter.empty());
    std::vector<std::int64_t> shown;
    for (data->First(); !data->Eof(); data->Next()) shown.push_back(data->FieldByName("ID")->AsLargeInt());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, c.shown);
  }
  // Two accounts: one range each, in the order of the rights.
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00) VALUES (8849130, 8840000, 'acc_late', 2000000)");
  TearDown();
  SetUp();
  LoginAs("acc_late", kLate);
  EXPECT_EQ(GetFilter(), "([ID] BETWEEN 1010000 AND 1019999) OR ([ID] BETWEEN 2000000 AND 2999999)");
  Exec("DELETE FROM LayerData WHERE ID = 8849130");
  ObjectFactory().UnregisterObject(kFacialAccsRightInfoProviderName);
  EXPECT_EQ(GetFilter(), "");
}

TEST_F(FacialAccRightsDbTest, NoUsersServiceRaises) {
  ObjectFactory().UnregisterObject(kUserAndGroupsManagerName);
  try {
    provider_->GetCurrentUserRightInfo();
    FAIL() << "no error";
  } catch (const EBaseException& e) {
    EXPECT_EQ(e.MethodName(), "GetCurrentUserRightInfo");
    EXPECT_EQ(e.BareMessage(), "Менеджер пользователей и групп не зарегистрирован в фабрике как сервис");
  }
}

}  // namespace
}  // namespace vt
