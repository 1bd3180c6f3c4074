#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbFixture.h"

namespace vt::dbtest {
namespace {

TEST(LockTimeoutSetting, WholeSecondsFromZeroToAnHour) {
  const struct {
    const char* text;
    int seconds;
  } good[] = {{"0", 0}, {"1", 1}, {"60", 60}, {" 5 ", 5}, {"3600", 3600}};
  for (const auto& c : good) EXPECT_EQ(ParseLockTimeout(c.text), c.seconds) << c.text;
  for (const char* bad : {"", " ", "abc", "-1", "3601", "1.5", "5s", "99999999999999999999"})
    EXPECT_THROW(ParseLockTimeout(bad), EIllegalArgumentException) << bad;
  EXPECT_EQ(TDbSettings().LockTimeout, kDefaultLockTimeout);
}

class ConnectionTransactionsTest : public DbSuite {
 protected:
  static Ptr<TQueryManager> Connect(bool readOnly, int lockTimeout = kDefaultLockTimeout) {
    TDbSettings s = SettingsFor(DbPath());
    s.ReadOnly = readOnly;
    s.LockTimeout = lockTimeout;
    return Make<TQueryManager>(Make<TDatabase>(s));
  }
  static std::int64_t Number(TQueryManager& qm, const std::string& sql) {
    qm.ProcessQuery(true, sql);
    return qm.GetSource()->Value(0, 0).AsInt64();
  }
  static void SetName(TQueryManager& qm, const std::string& name) {
    qm.ResetParams();
    qm.CheckParamData("Name", TDbFieldType::String, 255, name);
    qm.ProcessQuery(false, "update Vozadi set Name = ? where ID = 1");
    qm.ResetParams();
  }
  void SetUp() override {
    auto qm = NewManager();
    qm->ProcessQuery(false, "update or insert into Vozadi (ID, Alias, Name) values (1, 'Тест.Блокировка', 'начало') "
                            "matching (ID)");
  }
  void TearDown() override { SetDatabaseNoticeSink(nullptr); }
};

// A connection for reading runs every statement, brackets included, in one
// read-only transaction, which the engine keeps from writing.
TEST_F(ConnectionTransactionsTest, ReadingConnectionRunsOneReadOnlyTransaction) {
  auto qm = Connect(true);
  const std::int64_t first = Number(*qm, "select current_transaction from Single");
  EXPECT_EQ(Number(*qm, "select current_transaction from Single"), first);
  EXPECT_EQ(Number(*qm, "select count(*) from Vozadi where ID = 1"), 1);
  qm->BeginUpdates();
  EXPECT_EQ(Number(*qm, "select current_transaction from Single"), first);
  EXPECT_TRUE(qm->EndUpdates());
  EXPECT_EQ(Number(*qm, "select current_transaction from Single"), first);
  // Reads see what others commit meanwhile (read committed).
  SetName(*NewManager(), "другое");
  qm->ProcessQuery(true, "select Name from Vozadi where ID = 1");
  EXPECT_EQ(qm->GetSource()->Value(0, 0).AsString(), "другое");
  try {
    SetName(*qm, "запись");
    ADD_FAILURE() << "a connection for reading wrote";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("read-only transaction"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Number(*qm, "select current_transaction from Single"), first);
  EXPECT_EQ(Number(*NewManager(), "select count(*) from Vozadi where Name = 'запись'"), 0);
  // A writing connection commits every statement outside a bracket on its
  // own, each in a transaction of its own.
  auto writer = Connect(false);
  const std::int64_t w = Number(*writer, "select current_transaction from Single");
  EXPECT_GT(Number(*writer, "select current_transaction from Single"), w);
}

// While reads are shared, the selects of a writing connection outside a
// bracket read in one transaction (one state of the database); a write,
// a locking select and a bracket each run in a transaction of their own, the
// write committed at once and never in the older state of the reads (the row
// changed by another program meanwhile is written without a conflict).
TEST_F(ConnectionTransactionsTest, SharedReadsReadInOneTransactionAndWritesInTheirOwn) {
  auto qm = Connect(false);
  const Ptr<TDatabase> db = qm->Database();
  std::int64_t shared = 0;
  {
    TSharedReads sharing(db.get());
    shared = Number(*qm, "select current_transaction from Single");
    EXPECT_EQ(Number(*qm, "select current_transaction from Single"), shared);
    SetName(*NewManager(), "другое");
    qm->ProcessQuery(true, "select Name from Vozadi where ID = 1");
    EXPECT_EQ(qm->GetSource()->Value(0, 0).AsString(), "начало");
    EXPECT_GT(Number(*qm, "select current_transaction from Vozadi where ID = 1 with lock"), shared);
    const std::int64_t next = Number(*qm, "select current_transaction from Single");
    EXPECT_GT(next, shared);
    SetName(*qm, "запись");
    EXPECT_EQ(Number(*NewManager(), "select count(*) from Vozadi where Name = 'запись'"), 1);
    EXPECT_GT(Number(*qm, "select current_transaction from Single"), next);
    shared = Number(*qm, "select current_transaction from Single");
    {
      TSharedReads inner(db.get());
      EXPECT_EQ(Number(*qm, "select current_transaction from Single"), shared);
    }
    EXPECT_EQ(Number(*qm, "select current_transaction from Single"), shared);
    qm->BeginUpdates();
    EXPECT_GT(Number(*qm, "select current_transaction from Single"), shared);
    EXPECT_TRUE(qm->EndUpdates());
  }
  // Without sharing, every statement has a transaction of its own again.
  const std::int64_t after = Number(*qm, "select current_transaction from Single");
  EXPECT_GT(after, shared);
  EXPECT_GT(Number(*qm, "select current_transaction from Single"), after);
}

// A tally of what a read found holds only in the transaction that ran the
// read and only until a statement there may have written: a commit, a write
// (outside a bracket or inside one) and a failed statement drop it; a read
// whose transaction ended at once, a read begun before a drop and any read
// of a connection for reading (read committed) keep none.
TEST_F(ConnectionTransactionsTest, ReadTallyHoldsInItsReadsTransactionUntilAWrite) {
  auto qm = Connect(false);
  const Ptr<TDatabase> db = qm->Database();
  const TDatabase::TReadTally three{3, true, 1.5};
  TDatabase::TReadTally found;
  auto noteAfterRead = [&](TQueryManager& m, const std::string& key) {
    const std::uint64_t epoch = m.Database()->ReadTallyEpoch();
    Number(m, "select count(*) from Vozadi");
    m.Database()->NoteReadTally(epoch, key, three);
  };
  noteAfterRead(*qm, "alone");
  EXPECT_FALSE(db->FindReadTally("alone", found));
  {
    TSharedReads sharing(db.get());
    noteAfterRead(*qm, "shared");
    Number(*qm, "select count(*) from Single");
    ASSERT_TRUE(db->FindReadTally("shared", found));
    EXPECT_EQ(found.Rows, 3);
    EXPECT_EQ(found.Largest, 1.5);
    const std::uint64_t before = db->ReadTallyEpoch();
    SetName(*qm, "запись");
    EXPECT_FALSE(db->FindReadTally("shared", found));
    db->NoteReadTally(before, "late", three);
    EXPECT_FALSE(db->FindReadTally("late", found));
    noteAfterRead(*qm, "again");
    EXPECT_THROW(Number(*qm, "select no_such_column from Single"), EDatabaseError);
    EXPECT_FALSE(db->FindReadTally("again", found));
  }
  qm->BeginUpdates();
  noteAfterRead(*qm, "bracket");
  EXPECT_TRUE(db->FindReadTally("bracket", found));
  SetName(*qm, "в скобке");
  EXPECT_FALSE(db->FindReadTally("bracket", found));
  noteAfterRead(*qm, "bracket");
  EXPECT_TRUE(qm->EndUpdates());
  EXPECT_FALSE(db->FindReadTally("bracket", found));
  auto reader = Connect(true);
  noteAfterRead(*reader, "reading");
  EXPECT_FALSE(reader->Database()->FindReadTally("reading", found));
}

// A writer that meets rows another transaction holds says so once and,
// when its lock timeout has passed, gives up with one line saying that the
// row stayed locked and by whom; with a timeout of 0 it fails at once with
// the engine's conflict and says nothing; the holder's change stays its own.
TEST_F(ConnectionTransactionsTest, WriterBlockedBeyondItsLockTimeoutGivesUpWithTheConflict) {
  std::vector<std::string> notices;
  SetDatabaseNoticeSink([&](const std::string& text) { notices.push_back(text); });
  auto holder = Connect(false);
  holder->BeginUpdates();
  SetName(*holder, "держатель");
  const struct {
    int lockTimeout;
    std::size_t notices;
    std::string message;
  } cases[] = {{0, 0, "update conflicts with concurrent update"},
               {3, 1, "запись занята другой программой (SYSDBA) и не освободилась за 3 с: " + DbPath()}};
  for (const auto& c : cases) {
    notices.clear();
    auto writer = Connect(false, c.lockTimeout);
    try {
      SetName(*writer, "ждущий");
      ADD_FAILURE() << "a held row was written, lock timeout " << c.lockTimeout;
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    ASSERT_EQ(notices.size(), c.notices) << "lock timeout " << c.lockTimeout;
    if (!notices.empty())
      EXPECT_NE(notices[0].find("запись ждёт строк, занятых другой транзакцией (не дольше 3 с)"), std::string::npos)
          << notices[0];
  }
  EXPECT_TRUE(holder->EndUpdates());
  auto reader = Connect(true);
  reader->ProcessQuery(true, "select Name from Vozadi where ID = 1");
  EXPECT_EQ(reader->GetSource()->Value(0, 0).AsString(), "держатель");
}

}  // namespace
}  // namespace vt::dbtest
