// The host's dataset adapter and COM transporter as a script or a peer
// meets them: adapters made by GetDataSetAdapter are dispatchable once the
// component layer is loaded, and a transported dataset crosses a late-bound
// call (automation variants) and comes back whole.

#include <gtest/gtest.h>

#include "platform/automation/AutoVariant.h"
#include "platform/automation/HostAdapters.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/DataSetAdapter.h"

namespace vt {
namespace {

// The two records are chosen for what could get lost on the way: quotes, a semicolon and Cyrillic
// text, a fraction, a date, and nulls in two typed fields of the second record.
Ptr<TStaticSet> Expenses() {
  auto ds = Make<TStaticSet>();
  ds->AddFieldDef("Код", TFieldType::ftInteger);
  // 100 is the size and true marks the field as required; the round trip test reads both back from
  // the target.
  ds->AddFieldDef("Наименование", TFieldType::ftString, 100, true);
  ds->AddFieldDef("Сумма", TFieldType::ftFloat);
  ds->AddFieldDef("Дата", TFieldType::ftDate);
  ds->AddFieldDef("Принят", TFieldType::ftBoolean);
  ds->Open();
  ds->AppendRecord({Variant(1), Variant("Канцтовары «Ёж»"), Variant(12.5), Variant::FromDate(EncodeDate(2026, 12, 14)),
                    Variant(true)});
  ds->AppendRecord({Variant(2), Variant("O'Brien; \"кавычки\""), Variant::Null(), Variant::Null(), Variant(false)});
  // Leaves the cursor on the first record, which tests that read or edit the current record count
  // on.
  ds->First();
  return ds;
}

TEST(HostDataSetAdapter, AdaptersOfTheHostAreDispatchable) {
  Ptr<TStaticSet> ds = Expenses();
  Ptr<TDataSetAdapter> adapter = GetDataSetAdapter(nullptr, ds, false);
  ASSERT_TRUE(adapter);
  auto disp = adapter.as<IDispatch>();
  ASSERT_TRUE(disp) << "the adapter is not dispatchable";
  EXPECT_EQ(DispGet(disp.get(), "RecordCount").AsInt(), 2);
  // FieldValue takes no row and answers for the current record, which is the first one thanks to
  // First() in Expenses.
  EXPECT_EQ(DispGet(disp.get(), "FieldValue", {AutoVariant(std::string("Наименование"))}).AsString(),
            "Канцтовары «Ёж»");
  // The engine face and the dispatch face see one dataset.
  EXPECT_EQ(adapter->DataSet(), ds.get());
  EXPECT_EQ(DataSetOfAdapter(adapter.get()), ds.get());
  // Rows count from zero: row 1 is the second record, whose Код is 2, and row 2 is already past
  // the end of a two-record set.
  EXPECT_EQ(adapter->Value(1, "Код").AsInt(), 2);
  EXPECT_THROW(adapter->Value(2, "Код"), EIndexOutOfBoundsException);
}

TEST(HostDataSetAdapter, OwnershipDecidesWhetherTheDatasetIsClosed) {
  struct {
    const char* name;
    bool owns;
    bool activeAfter;
  } cases[] = {{"Owning", true, false}, {"NotOwning", false, true}};
  for (const auto& c : cases) {
    Ptr<TStaticSet> ds = Expenses();
    {
      // The adapter is released at the end of this inner block while ds lives on, so Active()
      // afterwards shows what the adapter's end did to the dataset.
      Ptr<TDataSetAdapter> adapter = GetDataSetAdapter(nullptr, ds, c.owns);
      ASSERT_TRUE(adapter) << c.name;
    }
    EXPECT_EQ(ds->Active(), c.activeAfter) << c.name;
  }
  // Without a dataset the answer is an empty pointer and no exception, even when ownership is
  // asked for.
  EXPECT_FALSE(GetDataSetAdapter(nullptr, nullptr, true));
}

// One round trip: packed, carried as automation variants, unpacked.
Variant AcrossTheCall(const Variant& packet) { return FromAutoVariant(ToAutoVariant(packet)); }

TEST(ComTransporter, DatasetCrossesALateBoundCallWhole) {
  Ptr<TStaticSet> source = Expenses();
  // Switched on before the append and the edit, whose update statuses are compared row by row
  // further down.
  source->SetCachedUpdates(true);
  source->Append();
  source->FieldByName("Код")->SetValue(Variant(3));
  source->FieldByName("Наименование")->SetValue(Variant("новая"));
  source->Post();
  // Append left the cursor on the new record. Going back to the first makes the edit below replace
  // 12.5 with 99.25 in row 0.
  source->First();
  source->Edit();
  source->FieldByName("Сумма")->SetValue(Variant(99.25));
  source->Post();

  Variant packet = AcrossTheCall(GetComTransporter(source)->GetPacket());
  auto target = Make<TStaticSet>();
  // The target has no fields of its own and is not open, so names, sizes, types and the open state
  // checked below must all come from the packet.
  GetComTransporter(target)->SetPacket(packet);

  ASSERT_TRUE(target->Active());
  EXPECT_EQ(target->FieldNames(), source->FieldNames());
  EXPECT_EQ(target->FieldByName("Наименование")->Size(), 100);
  EXPECT_TRUE(target->FieldByName("Наименование")->Required());
  EXPECT_EQ(target->FieldByName("Дата")->DataType(), TFieldType::ftDate);
  // Stops the test if the counts differ, since the loop reads target rows by the source's row
  // numbers. Both should hold three: two from Expenses and the appended one.
  ASSERT_EQ(target->RecordCount(), source->RecordCount());
  for (int row = 0; row < source->RecordCount(); ++row) {
    for (const std::string& name : source->FieldNames())
      EXPECT_EQ(target->Value(row, name), source->Value(row, name)) << row << " " << name;
    // The status belongs to a record buffer, not to a row number, so the visible row is first
    // turned into its buffer on each side.
    EXPECT_EQ(target->UpdateStatusOf(target->VisibleBuffer(row)), source->UpdateStatusOf(source->VisibleBuffer(row)))
        << row;
  }
  EXPECT_EQ(target->Value(0, "Сумма").AsDouble(), 99.25);
  // A null date has to arrive as null and not as some zero date.
  EXPECT_TRUE(target->Value(1, "Дата").IsNull());
}

TEST(ComTransporter, FieldsOfTheTargetKeepTheirOwnDefinitions) {
  Variant packet = AcrossTheCall(GetComTransporter(Expenses())->GetPacket());
  auto target = Make<TStaticSet>();
  // Fields are matched by name. This one is in the packet too, so it receives values; "Прочее" is
  // not and stays null, while packet fields without a counterpart, such as "Код", are dropped.
  target->AddFieldDef("Наименование", TFieldType::ftString, 200);
  target->AddFieldDef("Прочее", TFieldType::ftString, 10);
  target->Open();
  target->AppendRecord({Variant("old row"), Variant::Null()});
  GetComTransporter(target)->SetPacket(packet);
  EXPECT_EQ(target->FieldNames(), (std::vector<std::string>{"Наименование", "Прочее"}));
  ASSERT_EQ(target->RecordCount(), 2);  // the old row is replaced
  EXPECT_EQ(target->Value(1, "Наименование").AsString(), "O'Brien; \"кавычки\"");
  EXPECT_TRUE(target->Value(1, "Прочее").IsNull());
}

TEST(ComTransporter, PacketsOfAnotherFormAreRefusedAndLeaveTheDataset) {
  // A good packet is an array of three items: the format number 1, the field list and the rows.
  // Item 1 of this one lends the "ShortRow" case a valid list of five fields, so that a row
  // holding nothing but its leading status is the one thing wrong.
  const Variant good = GetComTransporter(Expenses())->GetPacket();
  // Wraps a field list in an otherwise valid packet without rows, so that a refusal can be due to
  // the field list alone.
  auto withFields = [&](Variant fields) {
    return Variant::ArrayOf({Variant(1), std::move(fields), Variant::ArrayOf({})});
  };
  struct {
    const char* name;
    Variant packet;
  } cases[] = {
      {"NotAnArray", Variant("text")},
      {"TwoItems", Variant::ArrayOf({Variant(1), Variant::ArrayOf({})})},
      {"OtherFormat", Variant::ArrayOf({Variant(2), Variant::ArrayOf({}), Variant::ArrayOf({})})},
      {"UnknownFieldType",
       withFields(Variant::ArrayOf({Variant::ArrayOf({Variant("F"), Variant(99), Variant(0), Variant(0)})}))},
      {"EmptyFieldName",
       withFields(Variant::ArrayOf({Variant::ArrayOf({Variant(""), Variant(1), Variant(0), Variant(0)})}))},
      {"ShortRow", Variant::ArrayOf({Variant(1), good.At(1), Variant::ArrayOf({Variant::ArrayOf({Variant(0)})})})},
      {"BadStatus", Variant::ArrayOf({Variant(1), Variant::ArrayOf({}), Variant::ArrayOf({Variant::ArrayOf({Variant(7)})})})},
  };
  for (const auto& c : cases) {
    // Each case gets a new target with two records. That they are still there after the exception
    // means a packet must be checked before the old rows are given up.
    Ptr<TStaticSet> target = Expenses();
    EXPECT_THROW(GetComTransporter(target)->SetPacket(c.packet), EIllegalArgumentException) << c.name;
    EXPECT_EQ(target->RecordCount(), 2) << c.name;
  }
}

}  // namespace
}  // namespace vt
