// The in-memory dataset: fields, cursor, cached updates, order, lookups,
// filter, views, hooks and the SQL seam.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

// Exercises an in-memory dataset through its public calls and compares visible rows, cursor
// position and update log with hand-worked results. The fixture opens a new three-column set for
// each test. Load appends rows with cached updates off, so they count as read, and then turns
// caching on, so that later edits, inserts and deletes become pending changes. The helpers share
// the dataset's one cursor: Goto moves it by ID, SetName edits the record under it, and Ids walks
// the view and then returns to where it stood. Separate tests build their own sets or arrays for
// column storage and for SQL loading through a fake loader.
struct Row {
  int id;
  const char* name;
  double sum;
};

// A dataset ID / Name / Сумма with read rows (update status 0) and cached
// updates on.
class StaticSetTest : public ::testing::Test {
 protected:
  // The test framework runs this before each test, and RowsAppendedUnderAnOrderStandOnce also
  // calls it by hand to swap in a new set between its two passes.
  void SetUp() override {
    ds = Make<TStaticSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("Name", TFieldType::ftString, 50);
    ds->AddFieldDef("Сумма", TFieldType::ftFloat);
    ds->Open();
  }
  // Caching ends up switched on whatever it was before, and the cursor ends on the first record. A
  // test that wants uncached behaviour must therefore switch caching off after loading, as
  // CursorAfterDelete does.
  void Load(std::initializer_list<Row> rows) {
    ds->SetCachedUpdates(false);
    for (const Row& r : rows) ds->AppendRecord({r.id, r.name, r.sum});
    ds->SetCachedUpdates(true);
    ds->First();
  }
  void LoadFive() {
    Load({{1, "Иванов", 10}, {2, "Петров", 20}, {3, "Сидоров", 30}, {4, "Smith", 40}, {5, "ИВАНОВА", 50}});
  }
  int Id() const { return ds->FieldByName("ID")->AsInteger(); }
  // IDs of the records in view, in view order.
  std::vector<int> Ids() {
    std::vector<int> out;
    // The walk below leaves the cursor past the last record, so the position is saved first.
    // NoBuffer means there was no current record to return to.
    TRecordBuffer keep = ds->GetBookmark();
    for (ds->First(); !ds->Eof(); ds->Next()) out.push_back(Id());
    if (keep != NoBuffer) ds->GotoBookmark(keep);
    return out;
  }
  // A failed ASSERT leaves just this helper, not the calling test, so after a missed ID the test
  // runs on with the cursor wherever Locate left it.
  void Goto(int id) { ASSERT_TRUE(ds->Locate("ID", Variant(id))); }
  // One complete edit cycle on the current record. With cached updates on it leaves a pending
  // modification, which the update log tests count on.
  void SetName(const char* name) {
    ds->Edit();
    ds->FieldByName("Name")->SetAsString(name);
    ds->Post();
  }

  Ptr<TStaticSet> ds;
};

// ---- fields -------------------------------------------------------------------

TEST_F(StaticSetTest, FieldLookupIgnoresCaseAndNamesMissingField) {
  EXPECT_EQ(ds->FieldByName("id"), ds->FieldByName("ID"));
  // Case folding has to work for Cyrillic names too, not just for ASCII ones.
  EXPECT_EQ(ds->FieldByName("СУММА"), ds->FieldByName("сумма"));
  EXPECT_EQ(ds->FindField("Нет"), nullptr);
  try {
    ds->FieldByName("Отсутствует");
    FAIL() << "FieldByName accepted an unknown name";
  } catch (const EBaseException& e) {
    EXPECT_NE(std::string(e.what()).find("Отсутствует"), std::string::npos) << e.what();
  }
}

TEST_F(StaticSetTest, AddFieldToDataSetAndAssignFields) {
  auto target = Make<TStaticSet>();
  TField* f = AddFieldToDataSet<TIntegerField>(*target, "DownloadData");
  EXPECT_EQ(f->FieldKind(), TFieldKind::fkData);
  TField* s = AddFieldToDataSet<TStringField>(*target, "ControlMessage", 8192);
  EXPECT_EQ(s->Size(), 8192);
  // The name differs from the first field in case alone, so the duplicate check has to fold case
  // just as field lookup does.
  EXPECT_THROW(AddFieldToDataSet<TIntegerField>(*target, "downloaddata"), EDataSetError);

  auto copy = Make<TStaticSet>();
  copy->AssignFields(*ds);
  ASSERT_EQ(copy->FieldCount(), 3);
  EXPECT_EQ(copy->Fields(2)->FieldName(), "Сумма");
  EXPECT_EQ(copy->FieldByName("Name")->Size(), 50);
  // A second call replaces the field list instead of adding to it, and the name list decides the
  // order: three fields become two, with Name first although the source has ID first.
  copy->AssignFields(*ds, "Name;ID");
  ASSERT_EQ(copy->FieldCount(), 2);
  EXPECT_EQ(copy->Fields(0)->FieldName(), "Name");
}

TEST_F(StaticSetTest, ValuesConvertAndNullReadsAsZero) {
  ds->Append();
  EXPECT_TRUE(ds->FieldByName("ID")->IsNull());
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 0);
  ds->FieldByName("ID")->SetAsString("42");
  ds->FieldByName("Сумма")->SetAsString("1.5");
  ds->Post();
  EXPECT_EQ(Id(), 42);
  EXPECT_DOUBLE_EQ(ds->FieldByName("Сумма")->AsFloat(), 1.5);
  // Post has ended the edit, so a field write is refused until the next Edit or Append.
  EXPECT_THROW(ds->FieldByName("ID")->SetAsInteger(1), EDataSetError);  // not in edit mode
  ds->Edit();
  // The failed conversion leaves the edit open, so Cancel is needed to get back to browsing, and
  // the posted 42 must still be there.
  EXPECT_ANY_THROW(ds->FieldByName("ID")->SetAsString("не число"));
  ds->Cancel();
  EXPECT_EQ(Id(), 42);
}

TEST_F(StaticSetTest, ExpressionFieldComputesFromOtherFields) {
  auto set = Make<TStaticSet>();
  AddFieldToDataSet<TFloatField>(*set, "A");
  AddFieldToDataSet<TFloatField>(*set, "B");
  auto e = std::make_unique<TExpressionField>();
  e->SetFieldName("C");
  e->SetExpression("A + B * 2");
  set->AddField(std::move(e));
  set->Open();
  // Two values are given for three fields because C is computed: 1 + 2 * 2 = 5, which also shows
  // that multiplication binds tighter than addition.
  set->AppendRecord({1.0, 2.0});
  EXPECT_DOUBLE_EQ(set->FieldByName("C")->AsFloat(), 5.0);
}

// ---- cached updates -----------------------------------------------------------------

TEST_F(StaticSetTest, CachedUpdateLifeCycle) {
  LoadFive();
  EXPECT_FALSE(ds->UpdatesPending());
  Goto(2);
  SetName("Петренко");
  EXPECT_EQ(ds->UpdateStatus(), usModified);
  EXPECT_EQ(ds->GetCacheValue("Name").AsString(), "Петров");
  EXPECT_EQ(ds->FieldByName("Name")->OldValue().AsString(), "Петров");
  ds->Append();
  ds->FieldByName("ID")->SetAsInteger(6);
  ds->Post();
  EXPECT_EQ(ds->UpdateStatus(), usInserted);
  Goto(3);
  ds->Delete();
  EXPECT_TRUE(ds->UpdatesPending());

  // The log lists records in the order they were first touched: 2 modified, 6 inserted, 3 deleted.
  // The checks by index below depend on that order.
  auto log = ds->UpdateLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].Kind, ukModified);
  // Before and After are record buffers, not values, so the old and the new text are read through
  // the column's sector.
  EXPECT_EQ(ds->Relation().SectorByName("Name").GetBufString(log[0].Before), "Петров");
  EXPECT_EQ(ds->Relation().SectorByName("Name").GetBufString(log[0].After), "Петренко");
  EXPECT_EQ(log[1].Kind, ukInserted);
  EXPECT_EQ(log[1].Before, NoBuffer);
  EXPECT_EQ(log[2].Kind, ukDeleted);

  // Undoes the three kinds at once: the insert of 6 disappears, 3 comes back in its old place and
  // 2 gets its old name.
  ds->CancelUpdates();
  EXPECT_FALSE(ds->UpdatesPending());
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 4, 5}));
  Goto(2);
  EXPECT_EQ(ds->FieldByName("Name")->AsString(), "Петров");
  EXPECT_EQ(ds->UpdateStatus(), usUnmodified);

  // Again, and this time accept.
  SetName("Петренко");
  Goto(3);
  ds->Delete();
  ds->Append();
  ds->FieldByName("ID")->SetAsInteger(6);
  ds->Post();
  ds->CommitUpdates();
  EXPECT_FALSE(ds->UpdatesPending());
  // The default view hides records deleted in the cache, so the view is widened to show that
  // CommitUpdates really dropped record 3 and did not just hide it.
  ds->SetUpdateRecordTypes(rtAll);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 4, 5, 6}));  // the deleted record vanished
  for (ds->First(); !ds->Eof(); ds->Next()) EXPECT_EQ(ds->UpdateStatus(), usUnmodified);
  Goto(2);
  // After a commit the accepted value becomes the old value that a later edit will be compared
  // with.
  EXPECT_EQ(ds->GetCacheValue("Name").AsString(), "Петренко");
}

TEST_F(StaticSetTest, RevertRecordUndoesOneRecord) {
  LoadFive();
  Goto(1);
  SetName("X");
  Goto(4);
  SetName("Y");
  ds->Append();
  ds->FieldByName("ID")->SetAsInteger(7);
  ds->Post();
  std::vector<int> ops;
  // Moving by Goto may report codes of its own, so the test below searches the list for dsoRevert
  // and does not compare the whole sequence.
  ds->SetOnOperation([&](TStaticSet&, int op, bool after) {
    if (after) ops.push_back(op);
  });
  Goto(1);
  ds->RevertRecord();
  EXPECT_EQ(ds->FieldByName("Name")->AsString(), "Иванов");
  EXPECT_EQ(ds->UpdateStatus(), usUnmodified);
  Goto(7);
  // Reverting an insert has no earlier version to go back to, so record 7 leaves the view
  // altogether.
  ds->RevertRecord();
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_NE(std::find(ops.begin(), ops.end(), dsoRevert), ops.end());
  ASSERT_EQ(ds->UpdateLog().size(), 1u);  // only record 4 is still changed
}

// The pending changes keep the order in which records first changed: a
// reverted record changed again goes last, a changed record deleted keeps
// its place, a reverted insert leaves nothing behind for the record that
// takes its slot.
TEST_F(StaticSetTest, PendingChangesKeepTheirOrderThroughRevertsAndReuse) {
  LoadFive();
  // Starts the log as 1, 2, 3, 4. Reverting 2 gives 1, 3, 4, and changing it again gives 1, 3, 4,
  // 2. Deleting 3 changes its kind but not its place, and the reverted insert 6 leaves no entry,
  // so 7 comes last.
  for (int id : {1, 2, 3, 4}) {
    Goto(id);
    SetName("X");
  }
  Goto(2);
  ds->RevertRecord();
  Goto(2);
  SetName("Y");
  Goto(3);
  ds->Delete();
  ds->Append();
  ds->FieldByName("ID")->SetAsInteger(6);
  ds->Post();
  Goto(6);
  ds->RevertRecord();
  ds->Append();
  ds->FieldByName("ID")->SetAsInteger(7);
  ds->Post();
  auto logged = [&] {
    std::vector<std::pair<int, int>> out;  // kind, ID
    for (const auto& e : ds->UpdateLog())
      out.emplace_back(e.Kind, ds->Relation().SectorByName("ID").GetBufInteger(e.After));
    return out;
  };
  using P = std::pair<int, int>;
  EXPECT_EQ(logged(), (std::vector<P>{{ukModified, 1}, {ukDeleted, 3}, {ukModified, 4}, {ukModified, 2}, {ukInserted, 7}}));
  ds->CancelUpdates();
  EXPECT_TRUE(logged().empty());
  Goto(4);
  SetName("Z");
  Goto(1);
  SetName("Z");
  // Record 4 was changed before record 1, so the log follows the time of change and not the record
  // order. Nothing from before CancelUpdates may influence it.
  EXPECT_EQ(logged(), (std::vector<P>{{ukModified, 4}, {ukModified, 1}}));
  ds->CommitUpdates();
  Goto(1);
  SetName("W");
  EXPECT_EQ(logged(), (std::vector<P>{{ukModified, 1}}));
}

// Texts of every length and byte, NUL included (kept in the record or in
// the column's pages), read back as written through edits, reverts,
// deletes, cancelled changes and the growth of the store, also when a text
// is set from a part of itself or of another record's text.
TEST_F(StaticSetTest, TextsOfEveryLengthSurviveEditsAndGrowth) {
  // The lengths 15 and 16 stand next to each other to catch off-by-one errors in storing short
  // texts. The text with a NUL inside is built with an explicit length, since a plain literal
  // would end at the NUL.
  const std::vector<std::string> samples = {"", "я", std::string(15, 'a'), std::string(16, 'b'),
                                            "Значение 12 34567", std::string(300, 'c'),
                                            std::string(20000, 'd') + "конец", std::string("a\0b", 3),
                                            std::string(40, '\0') + "\xff\xfe"};
  // Picks one of nine samples and appends the ID, so a text that ends up in the wrong record is
  // noticed. Record 2 in round 0 gets fifteen 'a' plus "2", 16 bytes. Record 9 in round 0 gets
  // sample 0 and stays empty.
  auto textOf = [&](int id, int round) {
    const std::string& base = samples[static_cast<std::size_t>(id + round) % samples.size()];
    return base.empty() ? base : base + std::to_string(id);
  };
  ds = Make<TStaticSet>();
  ds->AddFieldDef("ID", TFieldType::ftInteger);
  ds->AddFieldDef("Name", TFieldType::ftMemo);
  ds->AddFieldDef("Сумма", TFieldType::ftFloat);
  ds->Open();
  // The model is a plain map changed in step with the dataset. After each phase check() walks the
  // set and compares both the count and each text with it.
  std::map<int, std::string> model;
  ds->SetCachedUpdates(false);
  for (int id = 1; id <= 3000; ++id) {
    model[id] = textOf(id, 0);
    ds->AppendRecord({id, model[id], 0});
  }
  ds->SetCachedUpdates(true);
  TField* name = ds->FieldByName("Name");
  auto check = [&](const char* when) {
    ASSERT_EQ(ds->RecordCount(), static_cast<int>(model.size())) << when;
    for (ds->First(); !ds->Eof(); ds->Next()) {
      const int id = Id();
      ASSERT_EQ(name->AsString(), model.at(id)) << when << ", record " << id;
    }
  };
  check("loaded");
  for (int round = 1; round <= 3; ++round) {
    // Each round takes the IDs that are a further step of three apart, so after three rounds each
    // of the 3000 records has been edited exactly once, with a text of another length than it was
    // loaded with.
    for (int id = round; id <= 3000; id += 3) {
      Goto(id);
      if (!model.count(id)) continue;
      ds->Edit();
      model[id] = textOf(id, round);
      name->SetAsString(model[id]);
      ds->Post();
    }
  }
  check("edited");
  // A part of the record's own text, and another record's text.
  for (int id : {7, 14, 21}) {
    Goto(id);
    ds->Edit();
    // The model is cut by the same byte count as the field. Record 7 holds 43 bytes after its edit
    // (40 NULs, two high bytes and "7"), so 21 are dropped and 22 remain.
    model[id] = model[id].substr(model[id].size() / 2);
    name->SetAsString(name->AsString().substr(name->AsString().size() / 2));
    ds->Post();
  }
  Goto(2);
  const std::string other = name->AsString();
  Goto(8);
  ds->Edit();
  name->SetAsString(other);
  ds->Post();
  model[8] = other;
  check("copied");
  // These records were edited in round 3, so reverting must bring back the loaded round 0 text,
  // which for record 9 is the empty one.
  for (int id : {3, 6, 9}) {
    Goto(id);
    ds->RevertRecord();
    model[id] = textOf(id, 0);
  }
  for (int id = 10; id <= 3000; id += 10) {
    Goto(id);
    ds->Delete();
    model.erase(id);
  }
  // The model is left alone here on purpose: the cancelled text must leave no trace. Record 11 is
  // not a multiple of ten, so the deletes above spared it.
  Goto(11);
  ds->Edit();
  name->SetAsString(std::string(50, 'z'));
  ds->Cancel();
  check("reverted and deleted");
  ds->CommitUpdates();
  for (int id = 3001; id <= 9000; ++id) {
    model[id] = textOf(id, 1);
    ds->AppendRecord({id, model[id], 0});
  }
  check("grown");
  ds->SetCachedUpdates(false);
  // There is no Next in this loop because, with caching off, Delete removes the record at once and
  // the cursor lands on the following one. Adding a Next would leave records behind.
  for (ds->First(); !ds->Eof();) ds->Delete();
  model.clear();
  check("emptied");
  ds->AppendRecord({1, samples.back(), 0});
  model[1] = samples.back();
  check("refilled");
}

// A column's storage keeps its values as it grows past the size from which
// it is mapped and shrinks below it again; elements added read zero, also
// where earlier values stood before a shrink.
TEST(PodArrayTest, GrowthKeepsValuesAndNewElementsAreZero) {
  TPodArray<std::int64_t> a;
  // Elements below kept must hold i * 7 + 1, which is never zero, and the rest must read zero, so
  // a lost value and a leftover one both fail the check.
  auto check = [&](std::size_t kept, const char* when) {
    for (std::size_t i = 0; i < a.size(); ++i)
      ASSERT_EQ(a[i], i < kept ? static_cast<std::int64_t>(i * 7 + 1) : 0) << when << ", element " << i;
  };
  std::size_t n = 0;
  for (std::size_t next : {16, 4096, 30000, 32768, 40000, 200000, 700000}) {
    a.reserve(next);
    a.resize(next);
    // Runs before the new elements are written: the first n values must have survived the growth,
    // and those from n on must already read zero.
    check(n, "grown");
    for (std::size_t i = n; i < next; ++i) a[i] = static_cast<std::int64_t>(i * 7 + 1);
    n = next;
  }
  check(n, "written");
  // Down within the mapped size, then up: the dropped elements come back zero.
  a.resize(150000);
  // The array was full up to 700000, so nonzero values stood beyond 150000 before the cut. They
  // must not show up again when it grows to 500000.
  a.shrink_to_fit();
  EXPECT_EQ(a.capacity(), 150000u);
  a.resize(500000);
  check(150000, "shrunk and regrown (mapped)");
  // Down into the heap and up again, and the same without moving.
  for (std::size_t i = 150000; i < a.size(); ++i) a[i] = static_cast<std::int64_t>(i * 7 + 1);
  // The loop above has filled the array again first. Without that the dropped elements would be
  // zero anyway and the next check would prove nothing.
  a.resize(1000);
  a.shrink_to_fit();
  a.resize(3000);
  check(1000, "shrunk into the heap and regrown");
  for (std::size_t i = 1000; i < a.size(); ++i) a[i] = static_cast<std::int64_t>(i * 7 + 1);
  // No shrink_to_fit stands between the two resizes, so elements 10 to 2999 may still lie in the
  // same storage with their old values and have to be cleared.
  a.resize(10);
  a.resize(60000);
  check(10, "resized without moving");
  a.clear();
  a.shrink_to_fit();
  EXPECT_EQ(a.capacity(), 0u);
  a.resize(5);
  check(0, "emptied and refilled");
}

// Texts and numbers of a store grown past that size read as written.
TEST(PodArrayTest, LargeStoreKeepsEveryColumn) {
  auto ds = Make<TStaticSet>();
  ds->AddFieldDef("ID", TFieldType::ftInteger);
  ds->AddFieldDef("Name", TFieldType::ftString, 40);
  ds->AddFieldDef("Сумма", TFieldType::ftFloat);
  ds->AddFieldDef("Флаг", TFieldType::ftBoolean);
  ds->Open();
  const int n = 60000;
  // Mixes three shapes of text: row 10 is empty, row 7 is "к7", and row 4 is twenty 'x' followed
  // by "4". Neighbouring rows thus differ in length as well as in content.
  auto nameOf = [](int i) { return i % 5 == 0 ? std::string() : (i % 2 ? "к" : std::string(20, 'x')) + std::to_string(i); };
  ds->SetCachedUpdates(false);
  for (int i = 0; i < n; ++i) {
    // Every seventh row gets a null sum, so the null marks have to stay lined up with the rows
    // while the store grows.
    if (i % 7 == 0)
      ds->AppendRecord({i, nameOf(i), Variant::Null(), i % 3 == 0});
    else
      ds->AppendRecord({i, nameOf(i), i * 0.5, i % 3 == 0});
  }
  ASSERT_EQ(ds->RecordCount(), n);
  int i = 0;
  for (ds->First(); !ds->Eof(); ds->Next(), ++i) {
    ASSERT_EQ(ds->FieldByName("ID")->AsInteger(), i);
    ASSERT_EQ(ds->FieldByName("Name")->AsString(), nameOf(i)) << i;
    ASSERT_EQ(ds->FieldByName("Сумма")->IsNull(), i % 7 == 0) << i;
    if (i % 7) ASSERT_EQ(ds->FieldByName("Сумма")->AsFloat(), i * 0.5);
    ASSERT_EQ(ds->FieldByName("Флаг")->AsBoolean(), i % 3 == 0) << i;
  }
  // After emptying, a row of nulls must read as null, whatever the 60000 earlier rows had stored
  // in these columns.
  ds->EmptyDataSet();
  ds->AppendRecord({1, Variant::Null(), Variant::Null(), Variant::Null()});
  ds->First();
  EXPECT_TRUE(ds->FieldByName("Name")->IsNull());
  EXPECT_TRUE(ds->FieldByName("Сумма")->IsNull());
}

TEST_F(StaticSetTest, UpdateRecordTypesChooseVisibleKinds) {
  LoadFive();
  Goto(1);
  SetName("Изменён");
  Goto(2);
  ds->Delete();
  ds->Append();
  ds->FieldByName("ID")->SetAsInteger(9);
  ds->Post();
  struct Case {
    int types;
    std::vector<int> ids;
  } cases[] = {
      {rtAllButDeleted, {1, 3, 4, 5, 9}}, {rtModified, {1}}, {rtInserted, {9}}, {rtDeleted, {2}},
      {rtUnmodified, {3, 4, 5}},           {rtAll, {1, 2, 3, 4, 5, 9}},
  };
  // The changes above leave 1 modified, 2 deleted, 9 inserted and 3, 4, 5 untouched, so each
  // record belongs to one kind. With rtAll the deleted 2 shows up again in its old place between 1
  // and 3.
  for (const auto& c : cases) {
    ds->SetUpdateRecordTypes(c.types);
    EXPECT_EQ(Ids(), c.ids) << "types " << c.types;
  }
}

// ---- the cursor after a delete --------------------------------------------------------------

TEST_F(StaticSetTest, CursorAfterDelete) {
  struct Case {
    const char* what;
    bool cached;
    bool insertedInCache;
    int expectCurrent;          // ID under the cursor right after Delete
    int expectAfterNext;        // ID after a following Next
    std::vector<int> expectIds;  // records in view afterwards
  } cases[] = {
      {"read record, cached", true, false, 3, 4, {1, 2, 4, 5}},
      {"cached insert", true, true, 4, 5, {1, 2, 4, 5}},
      {"no cached updates", false, false, 4, 5, {1, 2, 4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Closing and opening empties the set, so each case starts with just the rows it loads.
    ds->Close();
    ds->Open();
    if (c.insertedInCache) {
      Load({{1, "a", 0}, {2, "b", 0}, {4, "d", 0}, {5, "e", 0}});
      Goto(2);
      ds->Insert();  // placed before record 4 once posted
      // Moving off the insert that received no values leaves no record behind, as the expected
      // list {1, 2, 4, 5} shows. The insert made at 4 is filled in and posted, so 3 stands between
      // 2 and 4.
      Goto(4);
      ds->Insert();
      ds->FieldByName("ID")->SetAsInteger(3);
      ds->Post();
      ASSERT_EQ(ds->UpdateStatus(), usInserted);
    } else {
      LoadFive();
      Goto(3);
    }
    // Load has switched caching on, so the case's own setting has to be applied after loading and
    // before the delete under test.
    ds->SetCachedUpdates(c.cached);
    ASSERT_EQ(Id(), 3);
    ds->Delete();
    // A read record deleted in the cache stays under the cursor, marked as deleted, until the
    // cursor moves. A record that existed just in the cache, or one deleted without caching, is
    // gone at once and the cursor stands on 4.
    EXPECT_EQ(Id(), c.expectCurrent);
    if (c.cached && !c.insertedInCache) {
      EXPECT_EQ(ds->UpdateStatus(), usDeleted);
    }
    ds->Next();
    EXPECT_EQ(Id(), c.expectAfterNext);
    EXPECT_EQ(Ids(), c.expectIds);
  }
}

TEST_F(StaticSetTest, DeleteThenMoveLoopVisitsEveryRecord) {
  LoadFive();
  std::vector<int> seen;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    seen.push_back(Id());
    // Relies on the cached delete keeping the cursor on the deleted record, so Next reaches its
    // neighbour. With caching off the cursor would already stand on the neighbour and Next would
    // skip it: the walk would see 1, 2, 4.
    if (Id() % 2 == 0) ds->Delete();
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(ds->RecordCount(), 3);
  ds->CommitUpdates();
  ds->SetUpdateRecordTypes(rtAll);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 5}));
}

// ---- order and lookups ------------------------------------------------------------------------

TEST_F(StaticSetTest, IndexOrdersAndFindKeyOnDescendingIndex) {
  LoadFive();
  ds->SetIndexFieldNames("-ID");
  EXPECT_EQ(Ids(), (std::vector<int>{5, 4, 3, 2, 1}));
  EXPECT_TRUE(ds->FindKey({3}));
  EXPECT_EQ(Id(), 3);
  // RecNo counts from one in view order, so in 5, 4, 3 the record with ID 3 is the third.
  EXPECT_EQ(ds->RecNo(), 3);
  EXPECT_FALSE(ds->FindKey({42}));
  EXPECT_EQ(Id(), 3);  // cursor kept
  ds->FindNearest({0});
  EXPECT_EQ(Id(), 1);  // past the end in descending order: the last one

  // An edit moves the record to its place.
  Goto(1);
  ds->Edit();
  ds->FieldByName("ID")->SetAsInteger(10);
  ds->Post();
  EXPECT_EQ(Id(), 10);
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_EQ(Ids(), (std::vector<int>{10, 5, 4, 3, 2}));

  ds->SetIndexFieldNames("Name;-ID");
  // A key may give fewer values than the index has fields. Here the name alone is matched.
  EXPECT_TRUE(ds->FindKey({"Сидоров"}));
  EXPECT_EQ(Id(), 3);
  EXPECT_THROW(ds->SetIndexFieldNames("Нет"), EDataSetError);
  ds->SetIndexFieldNames("");
  // Without an index the stored order returns. The record now numbered 10 still comes first, where
  // 1 was loaded, because the edit moved it in the index and not in the store.
  EXPECT_EQ(Ids(), (std::vector<int>{10, 2, 3, 4, 5}));
}

TEST_F(StaticSetTest, LocateCyrillicCaseInsensitiveAndPartial) {
  LoadFive();
  struct Case {
    const char* value;
    unsigned options;
    int expect;  // 0: not found
  } cases[] = {
      {"иванов", loCaseInsensitive, 1},
      {"ИВАНОВ", 0, 0},
      {"Иванов", 0, 1},
      {"иванова", loCaseInsensitive, 5},
      {"ива", loCaseInsensitive | loPartialKey, 1},
      {"Ива", loPartialKey, 1},
      {"ива", loPartialKey, 0},
      {"SMITH", loCaseInsensitive, 4},
      {"сидор", loCaseInsensitive, 0},
  };
  for (const auto& c : cases) {
    // Starting from the last record makes a miss visible: the cursor must still stand on 5. A hit
    // must be the first match, so the partial "ива" finds 1 and not 5.
    ds->Last();
    bool found = ds->Locate("Name", Variant(c.value), c.options);
    EXPECT_EQ(found, c.expect != 0) << c.value;
    EXPECT_EQ(Id(), c.expect ? c.expect : 5) << c.value;
  }
  EXPECT_TRUE(ds->Locate("Name;ID", Variant::ArrayOf({"ИВАНОВА", 5})));
  EXPECT_FALSE(ds->Locate("name;id", std::vector<Variant>{"ИВАНОВА", 1}));
  // The same answers through an index.
  ds->SetIndexFieldNames("ID;Name");
  // The fields are named in another order than in the index, so the values must be paired with
  // fields by name and not by index position.
  EXPECT_TRUE(ds->Locate("Name;ID", std::vector<Variant>{"Петров", 2}));
  EXPECT_EQ(Id(), 2);
  // Lookup reads from another record without moving the cursor, which the next check confirms by
  // still finding 2.
  EXPECT_EQ(ds->Lookup("ID", {4}, "Name").AsString(), "Smith");
  EXPECT_EQ(Id(), 2);
}

TEST_F(StaticSetTest, RangeAndScopeKeepCurrentRecord) {
  Load({{1, "a", 1}, {2, "b", 1}, {3, "c", 2}, {4, "d", 2}, {5, "e", 3}});
  ds->SetIndexFieldNames("Сумма;ID");
  // The scope fixes the leading key alone, so it takes in each record with Сумма 2 whatever its
  // ID.
  ds->SetScope({2.0});
  EXPECT_EQ(Ids(), (std::vector<int>{3, 4}));
  // Both bounds are inclusive and are compared key by key. In (Сумма, ID) order, (1,1) lies below
  // the lower bound, (1,2) and (2,3) are the bounds themselves, and (2,4) lies above, which leaves
  // records 2 and 3. The range also replaces the scope set before.
  ds->SetRange({1.0, 2}, {2.0, 3});
  EXPECT_EQ(Ids(), (std::vector<int>{2, 3}));
  Goto(3);
  ds->CancelRange();
  EXPECT_EQ(Id(), 3);
  EXPECT_EQ(ds->RecordCount(), 5);
}

// ---- filter and views --------------------------------------------------------------------------

TEST_F(StaticSetTest, FilterClearAndClearHide) {
  LoadFive();
  ds->SetFilter("Сумма > 20");
  ds->SetFiltered(true);
  EXPECT_EQ(Ids(), (std::vector<int>{3, 4, 5}));
  // A filter naming an unknown field is refused as a whole, and the previous one stays in force.
  EXPECT_THROW(ds->SetFilter("Нет = 1"), EDataSetError);
  EXPECT_EQ(ds->Filter(), "Сумма > 20");
  // The callback narrows the expression filter instead of replacing it: 3, 4, 5 becomes 3, 5. It
  // reads the ID through the dataset's fields, so during filtering these must show the record
  // being tested.
  ds->SetOnFilterRecord([this](TStaticSet&, TRecordBuffer) { return Id() != 4; });
  EXPECT_EQ(Ids(), (std::vector<int>{3, 5}));
  ds->SetOnFilterRecord(nullptr);

  // The copy takes the filter with it but has its own records: clearing the original below takes
  // nothing from the copy.
  auto copy = ds->Clone().as<TStaticSet>();
  ASSERT_TRUE(copy);
  ds->Clear();  // removes the records the filter shows
  ds->SetFiltered(false);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2}));
  // Clear takes records out directly and does not log them as pending deletes, even though caching
  // is on.
  EXPECT_FALSE(ds->UpdatesPending());

  copy->ClearHide();  // removes the records the filter hides
  copy->SetFiltered(false);
  std::vector<int> ids;
  for (copy->First(); !copy->Eof(); copy->Next()) ids.push_back(copy->FieldByName("ID")->AsInteger());
  EXPECT_EQ(ids, (std::vector<int>{3, 4, 5}));
}

TEST_F(StaticSetTest, ViewsRestoreOrderFilterAndRange) {
  LoadFive();
  ds->SetIndexFieldNames("-ID");
  ds->SetFilter("Сумма >= 20");
  ds->SetFiltered(true);
  // The bounds follow the index direction: under -ID the range starts at 5 and ends at 3.
  ds->SetRange({5}, {3});
  EXPECT_EQ(Ids(), (std::vector<int>{5, 4, 3}));
  ds->PushView();
  ds->ResetView(vrAll);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 4, 5}));
  ds->SetIndexFieldNames("Name");
  ds->PushView();
  ds->ResetView(vrOrder);
  // Added while two views are saved. The record passes the saved filter, as 100 >= 20, but lies
  // outside the range from 5 to 3, so it stays unseen after the second PopView and appears last
  // once the range is cancelled.
  ds->Append();
  ds->FieldByName("ID")->SetAsInteger(0);
  ds->FieldByName("Сумма")->SetAsFloat(100);
  ds->Post();
  ds->PopView();
  EXPECT_EQ(ds->IndexFieldNames(), "Name");
  ds->PopView();
  EXPECT_EQ(ds->IndexFieldNames(), "-ID");
  EXPECT_TRUE(ds->Filtered());
  EXPECT_TRUE(ds->HasRange());
  EXPECT_EQ(Ids(), (std::vector<int>{5, 4, 3}));
  ds->CancelRange();
  EXPECT_EQ(Ids(), (std::vector<int>{5, 4, 3, 2, 0}));
  // Each PopView undoes one PushView, so a third one finds nothing saved and is refused.
  EXPECT_THROW(ds->PopView(), EDataSetError);
}

TEST_F(StaticSetTest, DirectBufferWritesSettleAtEndUpdate) {
  LoadFive();
  ds->SetIndexFieldNames("ID");
  ds->BeginUpdate();
  TRecordBuffer b = ds->AppendBuffer(usInserted);
  // Writing through the sector bypasses the fields and the order. The index is allowed to be out
  // of step until EndUpdate puts it right.
  ds->Relation().SectorByName("ID").SetBufInteger(b, 0);
  EXPECT_TRUE(ds->SetCurrentBuffer(b));
  EXPECT_EQ(Id(), 0);
  ds->Locate("ID", Variant(2));
  // Must come before the write: it keeps the old version, from which the status usModified and the
  // cached value 2 checked below are obtained.
  ds->BeginBufferChange(ds->CurrentBuffer());
  ds->Relation().SectorByName("ID").SetBufInteger(ds->CurrentBuffer(), 9);
  ds->EndUpdate();
  // The cursor follows the record and not the position: ID 2 became 9 and moved to the end of the
  // order.
  EXPECT_EQ(Id(), 9);
  EXPECT_EQ(Ids(), (std::vector<int>{0, 1, 3, 4, 5, 9}));
  EXPECT_EQ(ds->UpdateStatus(), usModified);
  EXPECT_EQ(ds->GetCacheValue("ID").AsInt(), 2);
  EXPECT_TRUE(ds->CheckDataOrder());
}

// A value written into the edit buffer past the fields is kept by Post only
// when the record is marked changed; the old value goes to the update log.
TEST_F(StaticSetTest, EditBufferWrittenPastTheFieldsIsPostedWhenMarked) {
  for (bool marked : {false, true}) {
    SCOPED_TRACE(marked ? "marked" : "not marked");
    LoadFive();
    Goto(2);
    EXPECT_FALSE(ds->Modified());
    ds->SetModified();  // outside an edit: nothing
    EXPECT_FALSE(ds->Modified());
    ds->Edit();
    // Writing to the edit buffer directly does not mark the record as changed, unlike a write
    // through a field. SetModified has to tell Post about it, otherwise Post drops the text.
    ds->Relation().SectorByName("Name").SetBufString(ds->ActiveBuffer(), "Петренко");
    if (marked) ds->SetModified();
    EXPECT_EQ(ds->Modified(), marked);
    ds->Post();
    EXPECT_EQ(ds->FieldByName("Name")->AsString(), marked ? "Петренко" : "Петров");
    EXPECT_EQ(ds->UpdateStatus(), marked ? usModified : usUnmodified);
    if (marked) EXPECT_EQ(ds->GetCacheValue("Name").AsString(), "Петров");
    // Empties the set for the second pass, which would otherwise append five more rows to the same
    // ones.
    ds->Close();
    ds->Open();
  }
}

// ---- hooks ---------------------------------------------------------------------------------------

TEST_F(StaticSetTest, OperationHookReportsCodesBeforeAndAfter) {
  LoadFive();
  std::vector<std::pair<int, bool>> ops;
  ds->SetOnOperation([&](TStaticSet&, int op, bool after) { ops.emplace_back(op, after); });
  int moves = 0;
  ds->SetOnCursorMove([&](TStaticSet&) { ++moves; });
  ds->Next();
  ds->Edit();
  ds->Cancel();
  ds->Append();
  ds->FieldByName("ID")->SetAsInteger(6);
  ds->Post();
  // Switches off the operation codes but not the cursor hook, so First adds nothing to ops and
  // still counts as a move.
  ds->DisableEvents({ekOperation});
  ds->First();
  ds->EnableEvents({ekOperation});
  ds->Delete();
  // The scroll pair caused by Post lies between its before and after codes, so a handler sees the
  // cursor move before the post is reported as finished.
  std::vector<std::pair<int, bool>> expect = {
      {dsoScroll, false}, {dsoScroll, true}, {dsoEdit, false},   {dsoEdit, true},   {dsoCancel, false},
      {dsoCancel, true},  {dsoInsert, false}, {dsoInsert, true}, {dsoPost, false},  {dsoScroll, false},
      {dsoScroll, true},  {dsoPost, true},    {dsoDelete, false}, {dsoDelete, true},
  };
  EXPECT_EQ(ops, expect);
  // Two scroll pairs are recorded above, and the third move is the First made while the codes were
  // off.
  EXPECT_EQ(moves, 3);
}

TEST_F(StaticSetTest, CompareHookDecidesOrder) {
  Load({{1, "b", 0}, {2, "A", 0}, {3, "a", 0}});
  // The hook returns true when it has put its result into r, and false for sectors that are not
  // strings, which it leaves undecided.
  ds->SetOnCompareSectors([](const TSector& s, TRecordBuffer a, TRecordBuffer b, int& r) {
    if (s.DataType() != sdtString) return false;
    r = CompareLocale(s.GetBufString(a), s.GetBufString(b));
    return true;
  });
  ds->SetIndexFieldNames("Name");
  auto ids = Ids();
  EXPECT_EQ(ids.back(), 1);  // "b" after both "a"s whatever their case
}

// ---- SQL seam ------------------------------------------------------------------------------------

class FakeLoader : public TBaseObject, public virtual IDataLoader {
 public:
  std::vector<std::string> seen;
  // Notes each statement and adds one row numbered by the count so far. The ID field is created
  // just on the first call, since a second field of that name would be refused, and usUnmodified
  // makes the rows count as read.
  void LoadInto(TStaticSet& target, const std::string& sql, IParamValues*) override {
    seen.push_back(sql);
    if (!target.FindField("ID")) AddFieldToDataSet<TIntegerField>(target, "ID");
    TRecordBuffer b = target.AppendBuffer(usUnmodified);
    target.Relation().SectorByName("ID").SetBufInteger(b, static_cast<int>(seen.size()));
  }
};

TEST(StaticSetSqlTest, PlaceholdersScriptAndLoader) {
  auto ds = Make<TStaticSet>();
  ds->SetSQL("select * from T @pJoins where 1=1 @pFilter");
  ds->SetParam("pJoins", "");
  // The parameter is set in capitals and still fills @pFilter. The empty pJoins is replaced by
  // nothing, which leaves two spaces after T in the expanded text.
  ds->SetParam("PFILTER", "and A = ?");
  EXPECT_EQ(ds->ExpandSQL(), "select * from T  where 1=1 and A = ?");
  EXPECT_EQ(ds->GetSQL(), "select * from T @pJoins where 1=1 @pFilter");
  // The script lines are joined with line breaks before the sections are cut, so a statement may
  // run over several lines. Blanks next to the braces are dropped.
  ds->GetSQLScript() = {"[PumpData] {select 1", "from X}", "[PumpData]{ select 2 }"};
  EXPECT_EQ(ds->PumpDataSelects(), (std::vector<std::string>{"select 1\nfrom X", "select 2"}));
  ds->GetSQLParams()->Set_Value("A", 5);

  auto loader = Make<FakeLoader>();
  ds->SetQueryManager(loader);
  ds->Open();
  // Three loads: the main SQL and the two pump selects. Each adds one row.
  ASSERT_EQ(loader->seen.size(), 3u);
  EXPECT_EQ(ds->RecordCount(), 3);
  ds->Reopen();
  // Reopen drops the old rows before loading again, so the count stays 3 while the loader has now
  // been called six times.
  EXPECT_EQ(ds->RecordCount(), 3);
  EXPECT_EQ(loader->seen.size(), 6u);
}

TEST(StaticSetSqlTest, CommitWithoutManagerAcceptsLocally) {
  auto ds = Make<TStaticSet>();
  AddFieldToDataSet<TIntegerField>(*ds, "ID");
  ds->SetCachedUpdates(true);
  ds->Open();
  ds->AppendRecord({1});
  int applied = 0;
  // The handler runs before the changes are accepted, so it still finds the one pending insert in
  // the log. Once it returns, ApplyUpdates leaves nothing pending.
  ds->SetApplyUpdatesHandler([&](TStaticSet& s) { applied = static_cast<int>(s.UpdateLog().size()); });
  ds->ApplyUpdates();
  EXPECT_EQ(applied, 1);
  EXPECT_FALSE(ds->UpdatesPending());
}

// A read-only dataset refuses the user's edits, one line each, and keeps
// its records; grouping into it still works; switched back it edits again.
TEST_F(StaticSetTest, ReadOnlyRefusesEditsButNotGrouping) {
  LoadFive();
  ds->SetReadOnly(true);
  const std::pair<const char*, std::function<void()>> edits[] = {
      {"Edit", [&] { ds->Edit(); }},
      {"Append", [&] { ds->Append(); }},
      {"Insert", [&] { ds->Insert(); }},
      {"Delete", [&] { ds->Delete(); }},
  };
  for (const auto& [what, edit] : edits) {
    try {
      edit();
      ADD_FAILURE() << what << " accepted";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << what << ": " << e.what();
    }
    // The refusal must come before the state changes, or the set would be stuck in an edit that
    // was never allowed.
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse) << what;
  }
  EXPECT_EQ(ds->RecordCount(), 5);
  EXPECT_FALSE(ds->UpdatesPending());
  ds->GroupData(nullptr, "Сумма=1");
  ds->First();
  EXPECT_EQ(ds->FieldByName("Сумма")->AsInteger(), 1);
  ds->SetReadOnly(false);
  ds->Edit();
  ds->FieldByName("Name")->SetAsString("Другой");
  ds->Post();
  EXPECT_EQ(ds->FieldByName("Name")->AsString(), "Другой");
}

// Rows posted into an ordered set whose order is built afresh (after it was
// emptied, or the first rows under a new order) stand in it once, after the
// cache is committed too.
TEST_F(StaticSetTest, RowsAppendedUnderAnOrderStandOnce) {
  for (bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "emptied after rows" : "emptied without rows");
    SetUp();
    ds->SetCachedUpdates(true);
    ds->SetIndexFieldNames("ID");
    if (loaded) LoadFive();
    ds->EmptyDataSet();
    for (int id : {1, 2}) {
      ds->Append();
      ds->FieldByName("ID")->SetAsInteger(id);
      ds->Post();
    }
    ds->CommitUpdates();
    // A row entered twice, once by the fresh build of the order and once by its own post, would
    // show here as a repeated ID.
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2}));
    ds->RefreshView();
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2}));
  }
}

// A post that leaves the order keys alone writes the record in place; one that
// fails the filter leaves the view; the order and the view stay whole after
// either (they are rebuilt from scratch and compared).
TEST_F(StaticSetTest, PostsKeepingTheKeysStayInPlaceOrLeaveTheView) {
  LoadFive();
  ds->SetIndexFieldNames("Name;-ID");
  ds->SetFilter("Сумма < 45");
  ds->SetFiltered(true);
  const std::vector<int> order = Ids();  // Иванов, Петров, Сидоров, Smith
  ASSERT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  Goto(2);
  ds->Edit();
  // Сумма is not part of the order and 25 still passes the filter, so neither the place nor the
  // cursor may change.
  ds->FieldByName("Сумма")->SetAsFloat(25);
  ds->Post();
  EXPECT_EQ(Id(), 2);
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_EQ(Ids(), order);
  ds->Edit();
  ds->FieldByName("Сумма")->SetAsFloat(99);  // out of the filter
  ds->Post();
  EXPECT_EQ(Id(), 3);  // the next record
  EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 4}));
  ds->SetFiltered(false);
  // Record 2 has left the filtered view but not the order, so it is back in its place by name.
  // Record 5, hidden until now because of its 50, stands between 1 and 2.
  EXPECT_EQ(Ids(), (std::vector<int>{1, 5, 2, 3, 4}));
  Goto(5);
  SetName("Абрамова");  // a new key: the record moves
  EXPECT_EQ(Id(), 5);
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_EQ(Ids(), (std::vector<int>{5, 1, 2, 3, 4}));
  // Dropping the order and setting it again builds it from scratch, and the result must equal the
  // one that the single posts kept up step by step.
  ds->SetIndexFieldNames("");
  ds->SetIndexFieldNames("Name;-ID");
  EXPECT_EQ(Ids(), (std::vector<int>{5, 1, 2, 3, 4}));
  EXPECT_TRUE(ds->FindKey({"Петров"}));
  EXPECT_EQ(Id(), 2);
}

}  // namespace
}  // namespace vt
