// Lock rules of a level from data: the cause in the level's own record or
// an upper level's, the cause-field prefixes, the field rules, the
// controller's answers and its per-record cache.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/layeradmin/LockObjects.h"

namespace vt::la::lock_test {
namespace {

// Asks TLocksControl which actions and fields are locked while the data behind its rules changes.
// The fixture holds an upper set with one row and a detail set with two. A test builds a control
// over them, hands it rules through AddLockInfo, then moves the detail's cursor or edits a cause
// field and asks again. Without the cache an answer follows the current rows; with it, a field's
// answer stays until refreshed. ErrorOf turns a raised error into text, so that tests can also
// check how bad rules fail.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

class LockObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    caption_ = Make<TStaticSet>();
    caption_->AddFieldDef("ID", TFieldType::ftInteger);
    caption_->AddFieldDef("CLOSED", TFieldType::ftInteger);
    caption_->AddFieldDef("Caption.X", TFieldType::ftString, 10);
    caption_->Open();
    // CLOSED and Caption.X start as null, so rules that depend on them are inactive until a test
    // sets a value.
    caption_->AppendRecord({Variant(1), Variant::Null(), Variant::Null()});
    detail_ = Make<TStaticSet>();
    detail_->AddFieldDef("ID", TFieldType::ftInteger);
    detail_->AddFieldDef("STATE", TFieldType::ftString, 10);
    detail_->AddFieldDef("NOTE", TFieldType::ftString, 40);
    detail_->AddFieldDef("SUMMA", TFieldType::ftFloat);
    detail_->Open();
    detail_->AppendRecord({Variant(10), Variant("3"), Variant("a"), Variant(1.0)});
    // "3" and "03" are equal as numbers but not as text, which lets a test show how a cause is
    // compared.
    detail_->AppendRecord({Variant(11), Variant("03"), Variant("b"), Variant(2.0)});
    // Tests rely on starting at record 10 with STATE "3"; one Next() then reaches the record where
    // that rule is inactive.
    detail_->First();
  }
  void TearDown() override {
    detail_->Finalize();
    caption_->Finalize();
  }
  // Builds a rule owned by level 1, the detail, with the caption as level 0. With hasValue false
  // the value is not compared, and the rule holds while the cause field is not empty.
  static std::unique_ptr<TLockInfo> Rule(const std::string& cause, const std::string& value, bool hasValue,
                                         bool allFields = false, bool del = false, bool ins = false, bool det = false,
                                         bool detIns = false, bool detDel = false) {
    return std::make_unique<TLockInfo>(1, cause, value, hasValue, allFields, del, ins, det, detIns, detDel);
  }
  void Set(TStaticSet& ds, const char* field, const Variant& v) {
    ds.Edit();
    ds.FieldByName(field)->SetValue(v);
    ds.Post();
  }
  // The position in this list is the level number. The pointers are borrowed from the fixture,
  // whose sets outlive the controls made inside a test.
  std::vector<TStaticSet*> Upper() { return {caption_.get()}; }

  Ptr<TStaticSet> caption_, detail_;
};

// Each leading "Caption." goes one level up, in any letter case: from level 2,
// "Caption.Caption.CLOSED" goes 2, 1, 0. "Root." goes straight to level 0 and leaves the rest as
// the field name, so "Root.Caption.X" means a field called "Caption.X". Another prefix, as in
// "Other.NOTE", is dropped and the level stays.
TEST_F(LockObjectsTest, CauseFieldsNameTheirLevel) {
  struct Case {
    int own;
    const char* text;
    const char* field;
    int level;
  } cases[] = {
      {1, "STATE", "STATE", 1},
      {1, "Caption.CLOSED", "CLOSED", 0},
      {1, "caption.CLOSED", "CLOSED", 0},
      {2, "Caption.Caption.CLOSED", "CLOSED", 0},
      {2, "Root.Caption.X", "Caption.X", 0},
      {1, "ROOT.CLOSED", "CLOSED", 0},
      {1, "Other.NOTE", "NOTE", 1},
  };
  for (const Case& c : cases) {
    TLockInfo r(c.own, c.text, "", false, false, false, true, false, false, false);
    EXPECT_EQ(r.CauseField(), c.field) << c.text;
    EXPECT_EQ(r.CauseLevel(), c.level) << c.text;
  }
}

TEST_F(LockObjectsTest, TheCauseDecidesTheRule) {
  // A value compared as text, exactly.
  TLocksControl own(detail_.get(), Upper(), false);
  own.AddLockInfo(Rule("STATE", "3", true, true, true));
  EXPECT_TRUE(own.DeleteLock());
  EXPECT_TRUE(own.FieldLock("SUMMA"));
  detail_->Next();  // "03"
  EXPECT_FALSE(own.DeleteLock());
  EXPECT_FALSE(own.FieldLock("SUMMA"));

  // Without a value: while the caption's field is not empty.
  TLocksControl closed(detail_.get(), Upper(), false);
  closed.AddLockInfo(Rule("Caption.CLOSED", "", false, false, false, true, true));
  EXPECT_FALSE(closed.InsertLock());
  EXPECT_FALSE(closed.DetailsLock(0));
  // Zero is a value, so the field is no longer empty and the rule takes hold.
  Set(*caption_, "CLOSED", Variant(0));
  EXPECT_TRUE(closed.InsertLock());
  EXPECT_TRUE(closed.DetailsLock(0));

  // Root.Caption.X: the field of that name in the top level.
  TLocksControl root(detail_.get(), Upper(), false);
  root.AddLockInfo(Rule("Root.Caption.X", "да", true, false, true));
  EXPECT_FALSE(root.DeleteLock());
  Set(*caption_, "Caption.X", Variant("да"));
  EXPECT_TRUE(root.DeleteLock());

  // An insert cannot be forbidden by the record itself.
  TLocksControl self(detail_.get(), Upper(), false);
  // NOTE holds "a", so the cause is met; the insert stays allowed only because the cause lies in
  // the detail's own record.
  self.AddLockInfo(Rule("NOTE", "", false, false, false, true));
  EXPECT_FALSE(self.InsertLock());
}

TEST_F(LockObjectsTest, FieldRulesLockAllButTheExceptFieldsOrOnlyThem) {
  for (bool all : {true, false}) {
    SCOPED_TRACE(all);
    TLocksControl c(detail_.get(), Upper(), false);
    auto rule = Rule("STATE", "3", true, all);
    // The list changes meaning with the flag: with all set, NOTE is the one field left open;
    // without it, NOTE is the one field locked. Names match in any letter case.
    rule->FieldList().push_back("NOTE");
    c.AddLockInfo(std::move(rule));
    EXPECT_EQ(c.FieldLock("note"), !all);
    EXPECT_EQ(c.FieldLock("NOTE"), !all);
    EXPECT_EQ(c.FieldLock("SUMMA"), all);
    EXPECT_EQ(c.FieldLock("STATE"), all);
    detail_->Next();  // the rule is not active
    EXPECT_FALSE(c.FieldLock("SUMMA"));
    EXPECT_FALSE(c.FieldLock("NOTE"));
    detail_->First();
  }
}

TEST_F(LockObjectsTest, DetailsLockAsksTheDetailRulesByFlags) {
  // In flags, 2 asks about inserting and 4 about deleting detail rows, and 6 asks about both,
  // where one matching rule is enough: detDel alone locks for 4 and 6 but not for 2. The general
  // det rule locks even with flags 0.
  struct Case {
    bool det, detIns, detDel;
    int flags;
    bool locked;
  } cases[] = {
      {true, false, false, 0, true},  {false, true, false, 0, false}, {false, true, false, 2, true},
      {false, false, true, 2, false}, {false, false, true, 4, true},  {false, true, false, 6, true},
      {false, false, true, 6, true},  {false, false, false, 6, false},
  };
  Set(*caption_, "CLOSED", Variant(1));
  for (const Case& c : cases) {
    TLocksControl locks(detail_.get(), Upper(), false);
    // NOTE is "a", so this rule never holds; it shows that an inactive rule does not end the
    // search for an active one.
    locks.AddLockInfo(Rule("NOTE", "zzz", true));  // never active
    locks.AddLockInfo(Rule("Caption.CLOSED", "", false, false, false, false, c.det, c.detIns, c.detDel));
    EXPECT_EQ(locks.DetailsLock(c.flags), c.locked) << c.det << c.detIns << c.detDel << " flags " << c.flags;
  }
}

TEST_F(LockObjectsTest, TheCacheKeepsTheAnswersOfARecordUntilItIsRefreshed) {
  TLocksControl c(detail_.get(), Upper(), true);
  c.AddLockInfo(Rule("STATE", "3", true, true));
  EXPECT_TRUE(c.FieldLock("SUMMA"));
  // The rule locks all fields, yet a name the dataset lacks is answered as not locked.
  EXPECT_FALSE(c.FieldLock("NOFIELD"));
  // A changed cause keeps the cached answer.
  Set(*detail_, "STATE", Variant("4"));
  EXPECT_TRUE(c.FieldLock("SUMMA"));
  // The next record has its own row.
  detail_->Next();
  EXPECT_FALSE(c.FieldLock("SUMMA"));
  detail_->First();
  c.RefreshCacheRecord();
  // Refreshing the record worked the answer out again with STATE "4", and this new answer then
  // outlasts the change back to "3".
  EXPECT_FALSE(c.FieldLock("SUMMA"));
  Set(*detail_, "STATE", Variant("3"));
  EXPECT_FALSE(c.FieldLock("SUMMA"));
  // Empties the cache for all records, so the next question is answered from the rules with STATE
  // "3".
  c.RefreshCache();
  EXPECT_EQ(c.Cache()->RecordCount(), 0);
  EXPECT_TRUE(c.FieldLock("SUMMA"));
  // The key has no cached answer: the rules give it, as without the cache.
  EXPECT_TRUE(c.FieldLock("ID"));
  Set(*detail_, "STATE", Variant("5"));
  // With STATE "5" the rule no longer holds: ID follows it at once, while SUMMA keeps its cached
  // answer.
  EXPECT_FALSE(c.FieldLock("ID"));
  EXPECT_TRUE(c.FieldLock("SUMMA"));
}

TEST_F(LockObjectsTest, BadDescriptionsFailAtTheirFirstTest) {
  auto noId = Make<TStaticSet>();
  noId->AddFieldDef("NAME", TFieldType::ftString, 10);
  noId->Open();
  // The ID field is demanded when the control is built, even with the cache switched off.
  EXPECT_NE(ErrorOf([&] { TLocksControl c(noId.get(), {}, false); }).find("ID"), std::string::npos);
  noId->Finalize();

  TLocksControl missing(detail_.get(), Upper(), false);
  // Adding a rule with an unknown field raises nothing; the error comes when the rule is first
  // evaluated.
  missing.AddLockInfo(Rule("NOFIELD", "", false, false, true));
  EXPECT_NE(ErrorOf([&] { missing.DeleteLock(); }).find("NOFIELD"), std::string::npos);

  // Two levels up from a detail of the caption: no such level.
  TLocksControl high(detail_.get(), Upper(), false);
  high.AddLockInfo(Rule("Caption.Caption.CLOSED", "", false, false, true));
  // The level is worked out as 1 - 1 - 1 = -1, and the message carries that index.
  EXPECT_EQ(ErrorOf([&] { high.DeleteLock(); }), "TLockInfo.Calculate: индекс списка вне диапазона (-1)");
}

}  // namespace
}  // namespace vt::la::lock_test
