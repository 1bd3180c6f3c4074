// Lookups answered from hash tables over the view, filters evaluated over
// the columns, integer grouping keys, and numbers of the target row that
// hold nothing yet: each gives what the plain way gives.
#include <gtest/gtest.h>

#include "platform/dataset/SectorStream.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/Expression.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

const Variant N = Variant::Null();

// 200 rows (more than a table needs): ID 0..199 shuffled, K = ID mod 7 (null
// for every 50th), Name "Имя<ID mod 20>" in mixed case (null for ID mod 30
// = 0), Sum = ID / 4, Flag = ID odd, Money = ID / 8 as money.
Ptr<TStaticSet> Sample() {
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  ds->AddFieldDef("ID", TFieldType::ftInteger);
  ds->AddFieldDef("K", TFieldType::ftInteger);
  ds->AddFieldDef("Name", TFieldType::ftString, 40);
  ds->AddFieldDef("Sum", TFieldType::ftFloat);
  ds->AddFieldDef("Flag", TFieldType::ftBoolean);
  ds->AddFieldDef("Money", TFieldType::ftCurrency);
  ds->AddFieldDef("Day", TFieldType::ftDate);
  ds->Open();
  for (int i = 0; i < 200; ++i) {
    const int id = (i * 37) % 200;
    Variant name = id % 30 == 0 ? N : Variant((id % 2 ? "ИМЯ" : "имя") + std::to_string(id % 20));
    ds->AppendRecord({id, id % 50 == 0 ? N : Variant(id % 7), name, id / 4.0, id % 2 == 1, Variant::FromCurrency(id / 8.0),
                      Variant::FromDate(45000 + id % 10)});
  }
  return ds;
}

// The position a plain walk over the view finds (-1 when none).
int PlainFind(TStaticSet& ds, const std::string& field, const Variant& v, bool ci) {
  TField* f = ds.FieldByName(field);
  for (int i = 0; i < ds.VisibleCount(); ++i) {
    Variant x = f->GetBufValue(ds.VisibleBuffer(i));
    if (v.IsClear() ? (x.IsClear() || (x.IsString() && x.StringRef().empty()))
                    : (!x.IsClear() && (ci ? SameText(x.AsString(), v.AsString()) : x == v)))
      return i;
  }
  return -1;
}

TEST(LookupTables, RepeatedLocateAndFindKeyAgreeWithAPlainWalk) {
  Ptr<TStaticSet> ds = Sample();
  struct Probe {
    const char* field;
    Variant value;
    bool ci;
  };
  const std::vector<Probe> probes = {{"K", 3, false},         {"K", N, false},       {"K", 99, false},
                                     {"Name", "ИМЯ5", false},  {"Name", "имя5", true}, {"Name", "Имя4", true},
                                     {"Name", "нет", true},    {"Name", N, false},     {"Sum", 12.25, false},
                                     {"Flag", true, false}};
  for (const char* order : {"", "K;ID", "-K"}) {
    ds->SetIndexFieldNames(order);
    // Enough rounds for the tables to be built and used.
    for (int round = 0; round < 40; ++round)
      for (const auto& p : probes) {
        const int expected = PlainFind(*ds, p.field, p.value, p.ci);
        const bool found = ds->Locate(p.field, p.value, p.ci ? unsigned(loCaseInsensitive) : 0u);
        ASSERT_EQ(found, expected >= 0) << order << " " << p.field << " " << p.value.AsString() << " round " << round;
        if (found) {
          ASSERT_EQ(ds->RecNo() - 1, expected) << order << " " << p.field << " " << p.value.AsString();
        }
      }
  }
  ds->SetIndexFieldNames("K;ID");
  for (int round = 0; round < 200; ++round) {
    ASSERT_TRUE(ds->FindKey({round % 7}));
    EXPECT_EQ(ds->FieldByName("K")->AsInteger(), round % 7);
    // the first of the key in index order (ID 0 has no K)
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), round % 7 == 0 ? 7 : round % 7);
    ASSERT_TRUE(ds->FindKey({N}));
    EXPECT_TRUE(ds->FieldByName("K")->IsNull());
    EXPECT_FALSE(ds->FindKey({7}));
  }
}

TEST(LookupTables, ChangesAreSeenAtOnce) {
  Ptr<TStaticSet> ds = Sample();
  ds->SetIndexFieldNames("ID");
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(ds->FindKey({i % 200}));
  // Edit through a field.
  ASSERT_TRUE(ds->FindKey({10}));
  ds->Edit();
  ds->FieldByName("ID")->SetAsInteger(1000);
  ds->Post();
  EXPECT_FALSE(ds->FindKey({10}));
  ASSERT_TRUE(ds->FindKey({1000}));
  EXPECT_EQ(ds->Locate("ID", Variant(1000)), true);
  // A direct write into a buffer.
  for (int i = 0; i < 300; ++i) ds->Locate("Name", Variant("имя2"), loCaseInsensitive);
  ASSERT_TRUE(ds->Locate("Name", Variant("имя2"), loCaseInsensitive));
  TRecordBuffer b = ds->CurrentBuffer();
  ds->BeginBufferChange(b);
  ds->Relation().SectorByName("Name").SetBufString(b, "другое");
  EXPECT_TRUE(ds->Locate("Name", Variant("ДРУГОЕ"), loCaseInsensitive));
  EXPECT_EQ(ds->CurrentBuffer(), b);
  // Deleting and appending.
  ds->Delete();
  EXPECT_FALSE(ds->Locate("Name", Variant("ДРУГОЕ"), loCaseInsensitive));
  ds->AppendRecord({5000, 1, "новое", 1.0, false, 1.0, N});
  EXPECT_TRUE(ds->FindKey({5000}));
  EXPECT_EQ(ds->FieldByName("Name")->AsString(), "новое");
  // A filter hides rows from lookups.
  ds->SetFilter("ID < 100");
  ds->SetFiltered(true);
  EXPECT_FALSE(ds->FindKey({150}));
  EXPECT_TRUE(ds->FindKey({50}));
  EXPECT_EQ(ds->Lookup("ID", {Variant(51)}, "K").AsInt(), 51 % 7);
  EXPECT_TRUE(ds->Lookup("ID", {Variant(50)}, "K").IsNull());
}

// FindKeyInt and LocateInt against FindKey({key}) and Locate(field, key) on
// a twin dataset: the same answer, the same record, the same cursor events,
// before and after the tables are built, for keys that are there, that are
// not, that do not fit the field, and on fields that do not hold integers.
TEST(LookupTables, IntegerKeyFormsAgreeWithTheVariantForms) {
  Ptr<TStaticSet> fast = Sample(), plain = Sample();
  struct Events {
    int moves = 0;
    std::vector<std::pair<int, bool>> ops;
  } fastEv, plainEv;
  auto watch = [](TStaticSet& ds, Events& ev) {
    ds.SetOnCursorMove([&ev](TStaticSet&) { ++ev.moves; });
    ds.SetOnOperation([&ev](TStaticSet&, int op, bool after) { ev.ops.emplace_back(op, after); });
  };
  watch(*fast, fastEv);
  watch(*plain, plainEv);
  auto same = [&](const std::string& what, bool a, bool b) {
    ASSERT_EQ(a, b) << what;
    ASSERT_EQ(fast->RecNo(), plain->RecNo()) << what;
    ASSERT_EQ(fast->Bof(), plain->Bof()) << what;
    ASSERT_EQ(fast->Eof(), plain->Eof()) << what;
    ASSERT_EQ(fastEv.moves, plainEv.moves) << what;
    ASSERT_EQ(fastEv.ops, plainEv.ops) << what;
  };
  const std::vector<std::int64_t> keys = {0, 3, 7, 199, 6, 200, -1, 3, 3};
  for (const char* order : {"ID", "K;ID", "-ID", "Name", "Sum", ""}) {
    fast->SetIndexFieldNames(order);
    plain->SetIndexFieldNames(order);
    auto what = [&](const std::string& call, int round, std::int64_t k) {
      return call + " order " + order + " key " + std::to_string(k) + " round " + std::to_string(round);
    };
    // Repeated keys find the record the cursor is on: no move, no events.
    if (*order)
      for (int round = 0; round < 30; ++round)
        for (std::int64_t k : keys)
          same(what("FindKey", round, k), fast->FindKeyInt(k), plain->FindKey({Variant(static_cast<long long>(k))}));
    for (const char* field : {"ID", "K", "Sum", "Name"})
      for (unsigned opt : {0u, unsigned(loCaseInsensitive), unsigned(loPartialKey)})
        for (int round = 0; round < 30; ++round)
          for (std::int64_t k : keys)
            same(what(std::string("Locate ") + field + " " + std::to_string(opt), round, k), fast->LocateInt(field, k, opt),
                 plain->Locate(field, Variant(static_cast<long long>(k)), opt));
  }
  // A key that an integer field cannot hold fails the same way.
  fast->SetIndexFieldNames("ID");
  plain->SetIndexFieldNames("ID");
  const std::int64_t big = std::int64_t(1) << 40;
  EXPECT_THROW(plain->FindKey({Variant(static_cast<long long>(big))}), std::exception);
  EXPECT_THROW(fast->FindKeyInt(big), std::exception);
  EXPECT_THROW(fast->LocateInt("ID", big), std::exception);
  // Without an index FindKeyInt fails as FindKey does; unknown fields too.
  fast->SetIndexFieldNames("");
  EXPECT_THROW(fast->FindKeyInt(1), EDataSetError);
  EXPECT_THROW(fast->LocateInt("NoSuchField", 1), EDataSetError);
}

// FindKeyText and LocateText, and FindKey and Locate given a text (or a
// null) as a variant, against a twin that never builds lookup tables (a
// compare hook that decides nothing keeps it to searching): the same answer
// or the same failure, the same record, the same cursor events, before and
// after the tables are built and after a change. Keys differ from the
// stored names in case only, are empty, null, absent, or are texts looked
// up on integer fields.
TEST(LookupTables, TextKeyFormsAgreeWithASearchWithoutTables) {
  Ptr<TStaticSet> fast = Sample(), plain = Sample();
  plain->SetOnCompareSectors([](const TSector&, TRecordBuffer, TRecordBuffer, int&) { return false; });
  struct Events {
    int moves = 0;
    std::vector<std::pair<int, bool>> ops;
  } fastEv, plainEv;
  auto watch = [](TStaticSet& ds, Events& ev) {
    ds.SetOnCursorMove([&ev](TStaticSet&) { ++ev.moves; });
    ds.SetOnOperation([&ev](TStaticSet&, int op, bool after) { ev.ops.emplace_back(op, after); });
  };
  watch(*fast, fastEv);
  watch(*plain, plainEv);
  // 1 found, 0 not found, -1 raised.
  auto outcome = [](auto&& call) {
    try {
      return call() ? 1 : 0;
    } catch (const std::exception&) {
      return -1;
    }
  };
  auto same = [&](const std::string& what, int a, int b) {
    ASSERT_EQ(a, b) << what;
    ASSERT_EQ(fast->RecNo(), plain->RecNo()) << what;
    ASSERT_EQ(fast->Bof(), plain->Bof()) << what;
    ASSERT_EQ(fast->Eof(), plain->Eof()) << what;
    ASSERT_EQ(fastEv.moves, plainEv.moves) << what;
    ASSERT_EQ(fastEv.ops, plainEv.ops) << what;
  };
  const std::vector<std::string> keys = {"имя5", "ИМЯ5", "Имя5", "имя4", "ИМЯ4", "", "нет", "ИМ", "5", "x", "имя5 "};
  const std::vector<unsigned> options = {0u, unsigned(loCaseInsensitive), unsigned(loPartialKey),
                                         unsigned(loCaseInsensitive | loPartialKey)};
  auto rounds = [&](const char* order, const char* stage) {
    auto what = [&](const std::string& call, int round, const std::string& k) {
      return call + " order '" + order + "' key '" + k + "' round " + std::to_string(round) + " " + stage;
    };
    for (int round = 0; round < 30; ++round) {
      if (*order) {
        for (const std::string& k : keys) {
          same(what("FindKeyText", round, k), outcome([&] { return fast->FindKeyText(k); }),
               outcome([&] { return plain->FindKey({Variant(k)}); }));
          same(what("FindKey", round, k), outcome([&] { return fast->FindKey({Variant(k)}); }),
               outcome([&] { return plain->FindKey({Variant(k)}); }));
        }
        same(what("FindKey null", round, ""), outcome([&] { return fast->FindKey({N}); }),
             outcome([&] { return plain->FindKey({N}); }));
      }
      for (const char* field : {"Name", "ID", "K"})
        for (unsigned opt : options) {
          const std::string call = std::string(" ") + field + " " + std::to_string(opt);
          for (const std::string& k : keys) {
            same(what("LocateText" + call, round, k), outcome([&] { return fast->LocateText(field, k, opt); }),
                 outcome([&] { return plain->Locate(field, Variant(k), opt); }));
            same(what("Locate" + call, round, k), outcome([&] { return fast->Locate(field, Variant(k), opt); }),
                 outcome([&] { return plain->Locate(field, Variant(k), opt); }));
          }
          same(what("Locate null" + call, round, ""), outcome([&] { return fast->Locate(field, N, opt); }),
               outcome([&] { return plain->Locate(field, N, opt); }));
        }
    }
  };
  for (const char* order : {"Name", "Name;ID", "-Name", "ID", ""}) {
    fast->SetIndexFieldNames(order);
    plain->SetIndexFieldNames(order);
    rounds(order, "");
  }
  // A name changed in case and one emptied are found as they are now.
  fast->SetIndexFieldNames("Name");
  plain->SetIndexFieldNames("Name");
  for (TStaticSet* ds : {fast.get(), plain.get()}) {
    ASSERT_TRUE(ds->Locate("ID", Variant(5)));
    ds->Edit();
    ds->FieldByName("Name")->SetAsString("Имя4");
    ds->Post();
    ASSERT_TRUE(ds->Locate("ID", Variant(7)));
    ds->Edit();
    ds->FieldByName("Name")->SetAsString("");
    ds->Post();
  }
  rounds("Name", "after a change");
  // Without an index FindKeyText fails as FindKey does.
  fast->SetIndexFieldNames("");
  EXPECT_THROW(fast->FindKeyText("имя5"), EDataSetError);
  EXPECT_THROW(fast->LocateText("NoSuchField", "имя5"), EDataSetError);
}

TEST(LookupTables, IntegerKeyFormsSeeChanges) {
  Ptr<TStaticSet> ds = Sample();
  ds->SetIndexFieldNames("ID");
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(ds->FindKeyInt(i % 200));
  // An edit left open is posted first, and its new value is found.
  ASSERT_TRUE(ds->FindKeyInt(10));
  ds->Edit();
  ds->FieldByName("ID")->SetAsInteger(1000);
  EXPECT_FALSE(ds->FindKeyInt(10));
  EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
  ASSERT_TRUE(ds->FindKeyInt(1000));
  ASSERT_TRUE(ds->LocateInt("ID", 1000));
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 1000);
  // A direct write into a buffer, a deletion, a filter.
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(ds->LocateInt("K", i % 7));
  ASSERT_TRUE(ds->LocateInt("K", 3));
  TRecordBuffer b = ds->CurrentBuffer();
  ds->BeginBufferChange(b);
  ds->Relation().SectorByName("K").SetBufInteger(b, 77);
  ASSERT_TRUE(ds->LocateInt("K", 77));
  EXPECT_EQ(ds->CurrentBuffer(), b);
  ds->Delete();
  EXPECT_FALSE(ds->LocateInt("K", 77));
  ds->SetFilter("ID < 100");
  ds->SetFiltered(true);
  EXPECT_FALSE(ds->FindKeyInt(150));
  ASSERT_TRUE(ds->FindKeyInt(50));
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 50);
}

// Filters over the columns against the general evaluator, row by row.
TEST(FastFilter, GivesTheEvaluatorsVerdictOnEveryRow) {
  Ptr<TStaticSet> ds = Sample();
  const char* const filters[] = {
      "Sum > 20",
      "Sum >= 20 and Sum < 30.5",
      "20 < Sum",
      "K = 3",
      "K <> 3",
      "not (K = 3)",
      "K > 2.5",
      "K is null",
      "K is not null or Name is null",
      "K in [1, 2, 3]",
      "K not in (1, 2)",
      "Name = 'ИМЯ5'",
      "Name > 'имя1'",
      "Name in ('имя2', 'ИМЯ3')",
      "Flag = 1",
      "Flag = true and K = 1",
      "Money > 12.375",
      "Money = 3",
      "Day > '05.03.2023'",
      "Day between 45002 and 45004",
      "ID not between 10 and 190",
      "(K = 1 or K = NULL) and not (Sum > 10)",
      "K = '3'",                 // a text read as a number: the evaluator's way
      "Sum < '25'",              // the same against a float, a currency, an integer
      "Money > ' 12.375 '",
      "K >= '2.5'",
      "'30' > Sum",
      "Sum > '1,5'",             // no number: compared as texts
      "Sum < 'abc'",
      "Flag = '1'",
      "UPPER(Name) = 'ИМЯ5'",    // a function: the evaluator's way
  };
  for (const char* text : filters) {
    auto expr = CompileFilter(text);
    std::vector<TField*> fields;
    for (const auto& id : expr->Identifiers()) fields.push_back(ds->FieldByName(id));
    ds->SetFilter(text);
    ds->SetFiltered(false);
    std::vector<TRecordBuffer> expected;
    for (int i = 0; i < ds->VisibleCount(); ++i) {
      TRecordBuffer b = ds->VisibleBuffer(i);
      EXPECT_EQ(ds->RecordPasses(b), expr->Test([&](int k) { return fields[static_cast<std::size_t>(k)]->GetBufValue(b); }))
          << text << " at row " << i;
      if (expr->Test([&](int k) { return fields[static_cast<std::size_t>(k)]->GetBufValue(b); })) expected.push_back(b);
    }
    ds->SetFiltered(true);
    std::vector<TRecordBuffer> shown;
    for (int i = 0; i < ds->VisibleCount(); ++i) shown.push_back(ds->VisibleBuffer(i));
    EXPECT_EQ(shown, expected) << text;
    EXPECT_FALSE(expected.empty() && std::string(text) == "Sum > 20") << text;
    ds->SetFiltered(false);
  }
}

// Grouping keys of integer columns: null keys group together and are written
// back as null.
TEST(GroupDataKeys, IntegerKeysWithNulls) {
  Ptr<TStaticSet> src = Make<TStaticSet>();
  src->AddFieldDef("A", TFieldType::ftInteger);
  src->AddFieldDef("B", TFieldType::ftInteger);
  src->AddFieldDef("V", TFieldType::ftFloat);
  src->Open();
  src->AppendRecord({1, N, 1.0});
  src->AppendRecord({1, 2, 2.0});
  src->AppendRecord({1, N, 4.0});
  src->AppendRecord({N, 0, 8.0});
  src->AppendRecord({0, 0, 16.0});
  Ptr<TStaticSet> dst = Make<TStaticSet>();
  dst->AddFieldDef("A", TFieldType::ftInteger);
  dst->AddFieldDef("B", TFieldType::ftInteger);
  dst->AddFieldDef("V", TFieldType::ftFloat);
  dst->Open();
  dst->AppendRecord({0, 0, 100.0});
  dst->GroupData(src.get(), "keys=A,B;default=false;V=Sum(V)");
  std::vector<std::string> rows;
  for (int i = 0; i < dst->VisibleCount(); ++i) {
    TRecordBuffer b = dst->VisibleBuffer(i);
    std::string r;
    for (const char* f : {"A", "B", "V"}) {
      Variant v = dst->FieldByName(f)->GetBufValue(b);
      r += (v.IsClear() ? std::string("~") : v.AsString()) + "|";
    }
    rows.push_back(r);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"0|0|116|", "1|~|5|", "1|2|2|", "~|0|8|"}));
}

// "F=dest.F|N" with insert: a new row, or a row whose F is empty, takes N;
// a row that holds bits keeps them.
TEST(GroupDataDest, EmptyNumbersOfTheTargetCountAsZero) {
  Ptr<TStaticSet> fields = Make<TStaticSet>();
  fields->AddFieldDef("FieldName", TFieldType::ftString, 40);
  fields->Open();
  fields->AppendRecord({"Код"});
  fields->AppendRecord({"Имя"});
  Ptr<TStaticSet> opts = Make<TStaticSet>();
  opts->AddFieldDef("FieldName", TFieldType::ftString, 40);
  opts->AddFieldDef("ConfirmOnUpdate", TFieldType::ftInteger);
  opts->AddFieldDef("ConfirmOnDelete", TFieldType::ftInteger);
  opts->Open();
  opts->AppendRecord({"Код", 1, N});
  opts->SetIndexFieldNames("FieldName");
  opts->GroupData(fields.get(),
                  "keys=FieldName; default=false; insert=true; FieldName=FieldName; ConfirmOnUpdate=dest.ConfirmOnUpdate|32; ");
  opts->GroupData(fields.get(),
                  "keys=FieldName; default=false; insert=true; FieldName=FieldName; ConfirmOnDelete=dest.ConfirmOnDelete|4; ");
  ASSERT_EQ(opts->RecordCount(), 2);
  ASSERT_TRUE(opts->FindKey({"Код"}));
  EXPECT_EQ(opts->FieldByName("ConfirmOnUpdate")->AsInteger(), 33);
  EXPECT_EQ(opts->FieldByName("ConfirmOnDelete")->AsInteger(), 4);
  ASSERT_TRUE(opts->FindKey({"Имя"}));
  EXPECT_EQ(opts->FieldByName("ConfirmOnUpdate")->AsInteger(), 32);
  EXPECT_EQ(opts->FieldByName("ConfirmOnDelete")->AsInteger(), 4);
  // Where the formula tests the field for null, null stays null.
  opts->GroupData(fields.get(),
                  "keys=FieldName; default=false; insert=true; FieldName=FieldName; "
                  "ConfirmOnUpdate=IIF(dest.ConfirmOnDelete is null, 1, 2)");
  EXPECT_EQ(opts->FieldByName("ConfirmOnUpdate")->AsInteger(), 2);
}

TEST(LongBufSectorStream, ReadsAndSeeksTheTextOfABuffer) {
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  ds->AddFieldDef("Text", TFieldType::ftMemo);
  ds->AddFieldDef("N", TFieldType::ftInteger);
  ds->Open();
  ds->AppendRecord({"Длинный текст", 5});
  ds->AppendRecord({N, N});
  TSector& text = ds->Relation().SectorByName("Text");
  TLongBufSectorStream s(text, ds->VisibleBuffer(0));
  EXPECT_EQ(s.Size(), std::string("Длинный текст").size());
  char buf[8];
  ASSERT_EQ(s.Read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "Дл");
  EXPECT_EQ(s.Position(), 4u);
  EXPECT_EQ(s.Seek(-8, TLongBufSectorStream::soEnd), s.Size() - 8);
  EXPECT_EQ(s.ReadAll(), "екст");
  EXPECT_EQ(s.Read(buf, 8), 0u);
  EXPECT_EQ(s.Seek(100, TLongBufSectorStream::soBeginning), s.Size());  // clamped
  EXPECT_EQ(s.Seek(-100, TLongBufSectorStream::soCurrent), 0u);
  EXPECT_EQ(s.ReadAll(), "Длинный текст");

  TLongBufSectorStream empty(text, ds->VisibleBuffer(1));
  EXPECT_EQ(empty.Size(), 0u);
  EXPECT_TRUE(empty.IsNull());
  TLongBufSectorStream number(ds->Relation().SectorByName("N"), ds->VisibleBuffer(0));
  EXPECT_EQ(number.ReadAll(), "5");
}

}  // namespace
}  // namespace vt
