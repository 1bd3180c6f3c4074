/*
 * Checks which hidden fields with negative identifiers AddSystemFields puts into a layer
 * description, and in what order. The list tests build a description for a table name, call
 * AddSystemFields and pass the result to ExpectList, which reads it back and compares it row by
 * row with an expected list. The class of the table picks that list: LayerData, CalcData or a
 * plain table, the latter two with BudgetRef at the end when the last argument of MakeDescription
 * is 1. The remaining tests cover fields described beforehand and the texts made from the fields.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "DescriptionTestHelpers.h"
#include "lib/layer/SystemFields.h"
#include "platform/core/ObjectFactory.h"

namespace vt {
namespace {

using desctest::AddField;
using desctest::FieldNames;
using desctest::MakeDescription;

struct TExpected {
  const char* name;
  int type;
  int role;
  int save;
};

// ReadBack fills this by aggregate initialisation, so the members must stay in the order name,
// type, role, save.
struct TGot {
  std::string name;
  int type, role, save;
};

// The system fields (negative identifiers) in the order they were added.
std::vector<TGot> ReadBack(TLayerDescription& d) {
  // The key is the negated identifier: -1 sorts as 1 and comes before -2. The sort below is not
  // stable, so the order is defined only while the identifiers are distinct.
  std::vector<std::pair<int, TGot>> rows;
  auto& f = d.Fields();
  for (f.First(); !f.GetEOF(); f.Next()) {
    // Fields a test describes itself carry identifiers such as 101 and drop out here.
    if (f.GetId() >= 0) continue;
    EXPECT_TRUE(f.GetHidden()) << f.GetFieldName();
    EXPECT_EQ(f.GetDbName(), f.GetFieldName());
    rows.push_back({-f.GetId(), {f.GetFieldName(), f.GetFieldType(), f.GetFieldRole(), f.GetSaveIntoDB() ? 1 : 0}});
  }
  std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<TGot> out;
  for (auto& r : rows) out.push_back(r.second);
  return out;
}

void ExpectList(TLayerDescription& d, const std::vector<TExpected>& expected) {
  auto got = ReadBack(d);
  // A fatal check, because the loop indexes got by the size of expected and would run past its end
  // if fields were missing.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(got[i].name, expected[i].name);
    EXPECT_EQ(got[i].type, expected[i].type);
    EXPECT_EQ(got[i].role, expected[i].role);
    EXPECT_EQ(got[i].save, expected[i].save);
  }
}

// Has 32 rows; the count in DescribedFieldsAreKeptAndNothingIsAddedTwice relies on that number.
const std::vector<TExpected> kLayerData = {
    {"ID", 1, 0, 1},
    {"TaskRef", 1, 0, 1},
    {"LayerVersion", 1, 0, 1},
    {"FacialAccCls", 6, 0, 1},
    {"OwnerUser", 1, 0, 1},
    {"ExecuterUser", 1, 0, 1},
    {"RVersion", 1, 0, 1},
    {"DocStateRef", 1, 0, 1},
    {"ControlResult", 1, -1, 1},
    {"ControlMessage", 3, -1, 1},
    {"UpdateStatus", 1, 0, 1},
    {"UpdateGroupIndex", 1, 0, 1},
    {"Author", 3, -1, 1},
    {"CreateDate", 11, 0, 0},
    {"UpdateDate", 11, 0, 0},
    {"CreaterUser", 3, 0, 0},
    {"UpdaterUser", 3, 0, 0},
    {"CRYPTOSTATUS", 1, 0, 1},
    {"SenderID", 1, 0, 1},
    {"SenderRecordID", 1, 0, 1},
    {"SenderID_forCheck", 1, 0, 1},
    {"LayerRef", 1, 0, 1},
    {"AcceptDate", 5, 0, 1},
    {"RejectDate", 5, 0, 1},
    {"DateOpen", 5, 0, 1},
    {"DateClose", 5, 0, 1},
    {"RejectCause", 3, 0, 1},
    {"LockStatus", 1, 0, 1},
    {"LockInfo", 3, 0, 1},
    {"NaturalKey", 3, 0, 1},
    {"AttachedFiles", 1, -1, 0},
    {"BudgetRef", 1, 0, 1},
};

// The first twelve rows equal those of kLayerData. LayerRef and NaturalKey have role -1 here but 0
// there.
const std::vector<TExpected> kCalcData = {
    {"ID", 1, 0, 1},           {"TaskRef", 1, 0, 1},          {"LayerVersion", 1, 0, 1},  {"FacialAccCls", 6, 0, 1},
    {"OwnerUser", 1, 0, 1},    {"ExecuterUser", 1, 0, 1},     {"RVersion", 1, 0, 1},      {"DocStateRef", 1, 0, 1},
    {"ControlResult", 1, -1, 1}, {"ControlMessage", 3, -1, 1}, {"UpdateStatus", 1, 0, 1}, {"UpdateGroupIndex", 1, 0, 1},
    {"LayerRef", 1, -1, 1},    {"AcceptDate", 5, 0, 1},       {"RejectDate", 5, 0, 1},    {"DateOpen", 5, 0, 1},
    {"DateClose", 5, 0, 1},    {"NaturalKey", 3, -1, 1},      {"AttachedFiles", 1, -1, 0},
};

const std::vector<TExpected> kPlain = {
    {"ID", 1, 0, 1},        {"ControlResult", 1, -1, 1}, {"ControlMessage", 3, -1, 1},
    {"LayerRef", 1, -1, 1}, {"NaturalKey", 3, -1, 1},    {"AttachedFiles", 1, -1, 0},
};

// Case does not matter, and neither an "A_" prefix nor a trailing digit changes the class, while
// "LayerData_Backup" falls out of it. A bare "A_" and an empty name belong to neither class.
TEST(SystemFields, TableClasses) {
  struct Case {
    const char* table;
    bool layerData, calc;
  } cases[] = {{"LayerData", true, false},  {"layerdata", true, false}, {"LayerData2", true, false},
               {"A_LayerData", true, false}, {"a_LAYERDATA", true, false}, {"LayerData_Backup", false, false},
               {"CalcData", false, true},   {"CALCDATA", false, true},   {"Budgets", false, false},
               {"A_", false, false},        {"", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(IsLayerDataTable(c.table), c.layerData);
    EXPECT_EQ(IsCalcDataTable(c.table), c.calc);
  }
}

TEST(SystemFields, LayerDataLayerGetsTheFullListInOrder) {
  // A qualified name such as "DB.12@LayerData" must be classed by the part after the "@".
  for (const char* table : {"LayerData", "DB.12@LayerData", "A_LayerData"}) {
    SCOPED_TRACE(table);
    auto d = MakeDescription(10, table);
    d->AddSystemFields();
    ExpectList(*d, kLayerData);
  }
}

TEST(SystemFields, CalcDataLayer) {
  auto d = MakeDescription(11, "CalcData");
  d->AddSystemFields();
  ExpectList(*d, kCalcData);
  auto m = MakeDescription(12, "calcdata", false, 1);
  m->AddSystemFields();
  auto withBudget = kCalcData;
  withBudget.push_back({"BudgetRef", 1, 0, 1});
  ExpectList(*m, withBudget);
}

TEST(SystemFields, PlainTable) {
  auto d = MakeDescription(13, "Budgets");
  d->AddSystemFields();
  ExpectList(*d, kPlain);
  auto m = MakeDescription(14, "Budgets", false, 1);
  m->AddSystemFields();
  auto withBudget = kPlain;
  withBudget.push_back({"BudgetRef", 1, 0, 1});
  ExpectList(*m, withBudget);
}

TEST(SystemFields, FacialAccClsIsAHiddenStoredClassifierWithMask) {
  auto d = MakeDescription(15, "LayerData");
  d->AddSystemFields();
  auto& f = d->Fields();
  // Find moves the cursor to the field and the getters below read that record, so a miss has to
  // end the test.
  ASSERT_TRUE(f.Find("FacialAccCls"));
  EXPECT_EQ(f.GetFieldType(), 6);
  EXPECT_EQ(f.GetMask(), "999.99.999.9");
  EXPECT_TRUE(f.GetHidden());
  EXPECT_TRUE(f.GetSaveIntoDB());
}

TEST(SystemFields, DescribedFieldsAreKeptAndNothingIsAddedTwice) {
  auto d = MakeDescription(16, "LayerData");
  AddField(*d, {101, "RVersion", 3, 2});
  AddField(*d, {102, "budgetref", 3, 4});
  AddField(*d, {103, "Сумма", 4, 2});
  d->AddSystemFields();
  auto& f = d->Fields();
  ASSERT_TRUE(f.Find("RVersion"));
  EXPECT_EQ(f.GetId(), 101);
  EXPECT_EQ(f.GetFieldType(), 3);
  EXPECT_EQ(f.GetFieldRole(), 2);
  ASSERT_TRUE(f.Find("BudgetRef"));
  EXPECT_EQ(f.GetId(), 102);
  const int count = f.GetRecordCount();
  // Three described fields plus 32 system fields, less RVersion and BudgetRef, which were
  // described already; "budgetref" counts as BudgetRef because names match without regard to case.
  // That makes 33.
  EXPECT_EQ(count, 3 + 32 - 2);
  d->AddSystemFields();
  EXPECT_EQ(f.GetRecordCount(), count);
}

TEST(SystemFields, ListsLeaveOutRoleMinusOne) {
  auto d = MakeDescription(17, "Budgets", true);
  AddField(*d, {201, "Код", 1, 1});
  d->AddSystemFields();
  // The key list separates names with commas and has none at the end, while the mapping closes
  // each pair with a semicolon.
  EXPECT_EQ(d->GetKeyList(), "Код,LayerVersion,LayerRef");
  EXPECT_EQ(d->GetSelfMapping(), "Код=Код;LayerVersion=LayerVersion;LayerRef=LayerRef;");
}

}  // namespace
}  // namespace vt
