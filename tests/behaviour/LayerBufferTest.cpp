// The layer buffer through the component layer, as scripts use it: made by
// a layer adapter of LayersMan over a layer of a real embedded database,
// filled, checked, merged into the layer and saved.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManagerDbSuite.h"
#include "lib/behaviour/LayerBuffer.h"
#include "lib/com/LayerAdapters.h"
#include "lib/com/LayersMan.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/HostAdapters.h"
#include "platform/host/Project.h"

namespace vt {
namespace {

// Layer 7300 "Тест.Буфер": Код (natural key), Сумма and Примечание (data). Layer 7310 "Тест.БезКлюча":
// the same without a natural key.
class LayerBufferTest : public ManagerDbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    vz::RegisterLayersManClasses();
    auto qm = NewManager();
    for (int layer : {7300, 7310}) {
      const std::string id = std::to_string(layer);
      qm->ProcessQuery(false, "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (" + id +
                                  ", 'Буфер', 1, 'LayerData', '" + (layer == 7300 ? "Тест.Буфер" : "Тест.БезКлюча") +
                                  "')");
      qm->ProcessQuery(false,
                       "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, "
                       "FieldRole, FieldPosition, NaturalKey) values (" +
                           id + "1, " + id + ", 'Код', 'Код', 'IntField00', 1, 1, 1, " + (layer == 7300 ? "1" : "0") +
                           ")");
      qm->ProcessQuery(false,
                       "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, "
                       "FieldRole, FieldPosition) values (" +
                           id + "2, " + id + ", 'Сумма', 'Сумма', 'FloatField00', 2, 2, 2)");
      qm->ProcessQuery(false,
                       "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, "
                       "FieldRole, FieldSize, FieldPosition) values (" +
                           id + "3, " + id + ", 'Примечание', 'Примечание', 'StrField00', 3, 2, 40, 3)");
    }
  }

  void SetUp() override {
    ManagerDbSuite::SetUp();
    auto qm = NewManager();
    qm->ProcessQuery(false, "delete from LayerData where LayerRef in (7300, 7310)");
    const char* rows[] = {"(730001, 7300, 1, 10, 'а')", "(730002, 7300, 2, 20, 'б')", "(730003, 7300, 3, 30, 'а')",
                          "(731001, 7310, 1, 1, 'x')", "(731002, 7310, 1, 2, 'x')"};
    for (const char* r : rows)
      qm->ProcessQuery(false,
                       std::string("insert into LayerData (ID, LayerRef, IntField00, FloatField00, StrField00) values ") + r);
    man_ = NewLayersMan();
  }
  void TearDown() override {
    if (man_) Query<IProjectItem>(man_)->ExecAction(paDone, AutoVariant());
    man_ = nullptr;
    ManagerDbSuite::TearDown();
  }
  Ptr<IDispatch> NewLayersMan() {
    auto obj = ClassRegistry().CreateObject("Vozadi.LayersMan");
    auto item = Query<IProjectItem>(obj);
    item->Set_Project(project_);
    item->ExecAction(paInit, AutoVariant());
    return Query<IDispatch>(obj);
  }
  // An opened layer adapter.
  Ptr<IDispatch> OpenLayer(const std::string& alias) {
    auto layer = DispCall(man_.get(), "CreateLayerByAlias", {AutoVariant(alias)}).AsDispatch();
    DispCall(layer.get(), "SelectData", {AutoVariant(CoVariables::Create())});
    return layer;
  }
  static Ptr<IDispatch> NewBuffer(IDispatch* layer, int copyData) {
    return DispCall(layer, "CreateBuffer", {AutoVariant(copyData)}).AsDispatch();
  }
  static TStaticSet& DataOf(IDispatch* layerAdapter) { return *vz::UnwrapLayer(layerAdapter)->GetData(); }
  static TStaticSet& BufferData(IDispatch* buffer) { return *Query<ILayerBufferInternal>(buffer)->GetStaticSet(); }
  static std::string CallError(IDispatch* obj, const std::string& member, std::vector<AutoVariant> args) {
    try {
      DispCall(obj, member, std::move(args));
    } catch (const EOleException& e) {
      return e.Description();
    }
    return "no error";
  }
  // Values of a field in the rows of the layer table, in key order.
  static std::string Column(int layer, const std::string& column) {
    Variant v = Scalar("select list(v, ';') from (select " + column +
                       " as v from LayerData where LayerRef = " + std::to_string(layer) + " order by IntField00, ID)");
    return v.IsClear() ? std::string() : v.AsString() + ";";
  }
  // No record of the buffer keeps a working number or a transient mark.
  static void ExpectClean(TStaticSet& b) {
    for (b.First(); !b.Eof(); b.Next()) {
      EXPECT_TRUE(b.FieldByName("__BUF_ID__")->IsNull());
      EXPECT_NE(b.FieldByName("_DeleteRecord_")->AsInteger(), 147);
    }
  }

  Ptr<IDispatch> man_;
};

TEST_F(LayerBufferTest, CopiedKeysEditedInTheBufferReachTheRecordsTheyCameFrom) {
  auto layer = OpenLayer("Тест.Буфер");
  auto empty = NewBuffer(layer.get(), 0);
  EXPECT_EQ(DispCall(empty.get(), "RecordCount").AsInt(), 0);
  EXPECT_EQ(DispCall(empty.get(), "GetKeys").AsString(), "Код");

  auto buffer = NewBuffer(layer.get(), 3);
  ASSERT_EQ(DispCall(buffer.get(), "RecordCount").AsInt(), 3);
  auto data = DispGet(buffer.get(), "Data").AsDispatch();
  ASSERT_TRUE(DispCall(buffer.get(), "LocateByKeys", {AutoVariant(2)}).AsBool());
  EXPECT_EQ(DispGet(buffer.get(), "Attribute", {AutoVariant("__IsSrc__")}).AsInt(), 1);
  DispPut(buffer.get(), "Attribute", AutoVariant(22), {AutoVariant("Код")});
  DispCall(data.get(), "Post");
  // The key as it was copied, and as it is now.
  EXPECT_EQ(FromAutoVariant(DispCall(buffer.get(), "GetKeyValues", {AutoVariant(true)})),
            Variant::ArrayOf({Variant(2)}));
  EXPECT_EQ(FromAutoVariant(DispCall(buffer.get(), "GetKeyValues")), Variant::ArrayOf({Variant(22)}));
  // The layer finds the record the buffer's record came from.
  EXPECT_TRUE(DispCall(layer.get(), "LocateForBuffer", {AutoVariant(buffer)}).AsBool());
  EXPECT_EQ(DataOf(layer.get()).FieldByName("Код")->AsInteger(), 2);

  // Merge flag 2 ignores where the records came from: a new one is inserted.
  DispCall(layer.get(), "GroupDataFromBuffer", {AutoVariant(buffer), AutoVariant(2)});
  EXPECT_EQ(DataOf(layer.get()).RecordCount(), 4);
  DispCall(layer.get(), "Rollback");
  DispCall(layer.get(), "SelectData", {AutoVariant(CoVariables::Create())});

  // Flags 0: the edited key moves into its own record; nothing is inserted.
  DispCall(layer.get(), "GroupDataFromBuffer", {AutoVariant(buffer), AutoVariant(0)});
  EXPECT_EQ(DataOf(layer.get()).RecordCount(), 3);
  DispCall(layer.get(), "Commit");
  EXPECT_EQ(Column(7300, "ID"), "730001;730003;730002;");
  EXPECT_EQ(Column(7300, "IntField00"), "1;3;22;");
}

TEST_F(LayerBufferTest, MergeWritesOnlyRealChangesAndFollowsTheDeleteMarks) {
  auto layer = OpenLayer("Тест.Буфер");
  auto buffer = NewBuffer(layer.get(), 0);
  TStaticSet& b = BufferData(buffer.get());
  auto add = [&](int code, Variant sum, int mark, int isSrc) {
    b.Append();
    b.FieldByName("Код")->SetValue(Variant(code));
    b.FieldByName("Сумма")->SetValue(sum);
    b.FieldByName("_DeleteRecord_")->SetValue(Variant(mark));
    if (isSrc) b.FieldByName("__IsSrc__")->Sector()->SetBufInteger(b.ActiveBuffer(), 1);
    b.Post();
  };
  add(1, Variant(10.00000001), 0, 0);  // within the tolerance: untouched
  add(2, Variant(20.000001), 0, 0);    // beyond it: rewritten
  add(3, Variant(), 1, 0);             // delete mark without "__IsSrc__": ignored
  add(4, Variant(40.0), 0, 0);         // new
  DispCall(layer.get(), "GroupDataFromBuffer", {AutoVariant(buffer), AutoVariant(0)});
  TStaticSet& t = DataOf(layer.get());
  ASSERT_EQ(t.RecordCount(), 4);
  ASSERT_TRUE(t.Locate("Код", Variant(1)));
  EXPECT_EQ(t.UpdateStatus(), usUnmodified);
  EXPECT_DOUBLE_EQ(t.FieldByName("Сумма")->AsFloat(), 10.0);
  ASSERT_TRUE(t.Locate("Код", Variant(2)));
  EXPECT_EQ(t.UpdateStatus(), usModified);
  ASSERT_TRUE(t.Locate("Код", Variant(3)));
  // An empty buffer value never empties the layer's field by itself.
  EXPECT_EQ(t.FieldByName("Примечание")->AsString(), "а");

  // With "__IsSrc__" the mark deletes the match; flag 32 alone (update)
  // skips it.
  b.EmptyDataSet();
  add(3, Variant(), 1, 1);
  DispCall(layer.get(), "GroupDataFromBuffer", {AutoVariant(buffer), AutoVariant(32)});
  EXPECT_TRUE(t.Locate("Код", Variant(3)));
  DispCall(layer.get(), "GroupDataFromBuffer", {AutoVariant(buffer), AutoVariant(0)});
  EXPECT_FALSE(t.Locate("Код", Variant(3)));

  // No match for a record to delete: the error names the record; the target
  // is left browsing.
  std::string err = CallError(layer.get(), "GroupDataFromBuffer", {AutoVariant(buffer), AutoVariant(0)});
  EXPECT_EQ(err,
            "TLayerBuffer::GroupDataFromBuffer: ошибка при загрузке данных буфера в слой. \r\nНе найдена запись для "
            "удаления\r\n\r\nЗапись: \tКод: 3\r\n");
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);

  // Flag 2048: records without a mark are inserted beside their key.
  b.EmptyDataSet();
  add(1, Variant(5.0), 0, 0);
  DispCall(layer.get(), "GroupDataFromBuffer", {AutoVariant(buffer), AutoVariant(2048)});
  int ones = 0;
  for (t.First(); !t.Eof(); t.Next()) ones += t.FieldByName("Код")->AsInteger() == 1;
  EXPECT_EQ(ones, 2);

  // Flag 256 asks the customizer: in edit mode 2 nothing may change.
  vz::UnwrapLayer(layer.get())->SetEditMode(2);
  b.EmptyDataSet();
  add(9, Variant(9.0), 0, 0);
  DispCall(layer.get(), "GroupDataFromBuffer", {AutoVariant(buffer), AutoVariant(256)});
  EXPECT_FALSE(t.Locate("Код", Variant(9)));
  DispCall(layer.get(), "GroupDataFromBuffer", {AutoVariant(buffer), AutoVariant(0)});
  EXPECT_TRUE(t.Locate("Код", Variant(9)));
}

TEST_F(LayerBufferTest, ClearingUpdatableFieldsAndTheirChecks) {
  auto layer = OpenLayer("Тест.Буфер");
  auto buffer = NewBuffer(layer.get(), 3);
  TStaticSet& b = BufferData(buffer.get());
  // Blank out "Примечание" in the buffer; with an updatable list the merge
  // writes only the fields it names.
  auto strings = DispCall(buffer.get(), "UpdatableFields").AsDispatch();
  DispCall(strings.get(), "Add", {AutoVariant("Примечание")});
  DispCall(strings.get(), "Add", {AutoVariant("Сумма")});
  for (b.First(); !b.Eof(); b.Next()) {
    b.Edit();
    b.FieldByName("Примечание")->Clear();
    b.Post();
  }
  // For all records; the record of key 1 gets a list of its own that does
  // not name the field.
  DispCall(buffer.get(), "ClearFields", {AutoVariant("Примечание"), AutoVariant(false), AutoVariant(2)});
  ASSERT_TRUE(DispCall(buffer.get(), "LocateByKeys", {AutoVariant(1)}).AsBool());
  DispCall(buffer.get(), "ClearFields", {AutoVariant("Сумма"), AutoVariant(false), AutoVariant(0)});
  ASSERT_TRUE(DispCall(buffer.get(), "LocateByKeys", {AutoVariant(2)}).AsBool());
  DispCall(buffer.get(), "ClearFields", {AutoVariant("Примечание"), AutoVariant(false), AutoVariant(0)});
  DispCall(buffer.get(), "ClearFields", {AutoVariant("Примечание"), AutoVariant(true), AutoVariant(0)});
  DispCall(layer.get(), "GroupDataFromBuffer", {AutoVariant(buffer), AutoVariant(0)});
  DispCall(layer.get(), "Commit");
  // Key 1: its own list wins, so it keeps its text. Key 2: its entry was
  // emptied and dropped, so the list for all records clears it; key 3 had
  // none of its own.
  EXPECT_EQ(Column(7300, "coalesce(StrField00, '-')"), "а;-;-;");

  // A listed field missing on one side stops the merge before any change.
  DispCall(strings.get(), "Add", {AutoVariant("НетТакого")});
  EXPECT_EQ(CallError(layer.get(), "GroupDataFromBuffer", {AutoVariant(buffer), AutoVariant(0)}),
            "TLayerBuffer::GroupDataFromBuffer: в слое-приёмнике или в буфере отсутствуют следующие обновляемые поля: "
            "НетТакого\r\nЛибо скорректируйте список обновляемых полей, либо отключите проверку их наличия");
  DispCall(layer.get(), "GroupDataFromBuffer", {AutoVariant(buffer), AutoVariant(8)});
}

TEST_F(LayerBufferTest, DuplicatesAndGroupingInsideTheBuffer) {
  auto noKey = OpenLayer("Тест.БезКлюча");
  auto plain = NewBuffer(noKey.get(), 1);
  EXPECT_EQ(CallError(plain.get(), "CheckForDuplicates", {}),
            "TLayerBuffer::CheckForDuplicates - у слоя отсутствует натуральный ключ, проверка дубликатов невозможна. ");

  auto layer = OpenLayer("Тест.Буфер");
  auto buffer = NewBuffer(layer.get(), 1);
  TStaticSet& b = BufferData(buffer.get());
  // No repeated keys: no answer, nothing changed.
  EXPECT_FALSE(DispCall(buffer.get(), "CheckForDuplicates", {AutoVariant(2)}).AsDispatch());
  EXPECT_EQ(b.RecordCount(), 3);
  ExpectClean(b);

  // Two more records of key 1: action 2 keeps the earliest of the group.
  for (double sum : {11.0, 12.0}) {
    EXPECT_TRUE(DispCall(buffer.get(), "CreateRecord",
                         {AutoVariant::ArrayOf({AutoVariant("Код"), AutoVariant(1), AutoVariant("Сумма"),
                                                AutoVariant(sum)}),
                          AutoVariant(1)})
                    .AsBool());
  }
  auto dups = DispCall(buffer.get(), "CheckForDuplicates", {AutoVariant(2)}).AsDispatch();
  ASSERT_TRUE(dups);
  EXPECT_EQ(DispGet(dups.get(), "RecordCount").AsInt(), 2);
  EXPECT_EQ(b.RecordCount(), 3);
  ASSERT_TRUE(b.Locate("Код", Variant(1)));
  EXPECT_DOUBLE_EQ(b.FieldByName("Сумма")->AsFloat(), 10.0);
  ExpectClean(b);

  // Grouping by the text with the sums added, the others removed.
  DispCall(buffer.get(), "GroupDataInternal",
           {AutoVariant("keys=Примечание; Сумма=sum(Сумма)"), AutoVariant(true)});
  EXPECT_EQ(b.RecordCount(), 2);
  ASSERT_TRUE(b.Locate("Примечание", Variant("а")));
  EXPECT_DOUBLE_EQ(b.FieldByName("Сумма")->AsFloat(), 40.0);
  ExpectClean(b);
}

TEST_F(LayerBufferTest, SingleRecords) {
  auto layer = OpenLayer("Тест.Буфер");
  auto buffer = NewBuffer(layer.get(), 1);
  TStaticSet& b = BufferData(buffer.get());
  auto values = [](int code, double sum) {
    return AutoVariant::ArrayOf({AutoVariant("Код"), AutoVariant(code), AutoVariant("Сумма"), AutoVariant(sum)});
  };
  EXPECT_EQ(CallError(buffer.get(), "CreateRecord",
                      {AutoVariant::ArrayOf({AutoVariant("Код"), AutoVariant(1), AutoVariant("Сумма")}),
                       AutoVariant(0)}),
            "TLayerBuffer::CreateRecord: в FieldValues ожидается либо IVariables, либо вариантный массив с "
            "поочередными именем/значением");
  // 4: edit only when found.
  EXPECT_TRUE(DispCall(buffer.get(), "CreateRecord", {values(9, 1.0), AutoVariant(4)}).AsBool());
  EXPECT_EQ(b.RecordCount(), 3);
  EXPECT_FALSE(DispCall(buffer.get(), "CreateRecord", {values(2, 7.0), AutoVariant(4)}).AsBool());
  ASSERT_TRUE(b.Locate("Код", Variant(2)));
  EXPECT_DOUBLE_EQ(b.FieldByName("Сумма")->AsFloat(), 7.0);
  // 0: add only when not found; 3: add or edit.
  EXPECT_FALSE(DispCall(buffer.get(), "CreateRecord", {values(2, 8.0), AutoVariant(0)}).AsBool());
  EXPECT_TRUE(DispCall(buffer.get(), "CreateRecord", {values(5, 5.0), AutoVariant(3)}).AsBool());
  EXPECT_EQ(b.RecordCount(), 4);
  // Named values as a variables object.
  Ptr<IVariables> vars = CoVariables::Create();
  vars->SetValue("Код", Variant(5));
  vars->SetValue("Сумма", Variant(6.0));
  EXPECT_FALSE(DispCall(buffer.get(), "CreateRecord", {AutoVariant(vars), AutoVariant(3)}).AsBool());
  EXPECT_DOUBLE_EQ(b.FieldByName("Сумма")->AsFloat(), 6.0);
  // RemoveRecord leaves no delete mark behind (the record is gone).
  DispCall(buffer.get(), "RemoveRecord");
  EXPECT_EQ(b.RecordCount(), 3);
  // A delete through the dataset marks the record first.
  int marked = 0;
  b.SetOnOperation([&marked, prev = b.OnOperation()](TStaticSet& ds, int op, bool after) {
    if (prev) prev(ds, op, after);
    if (op == dsoDelete && !after) marked = ds.FieldByName("_DeleteRecord_")->AsInteger();
  });
  b.First();
  b.Delete();
  EXPECT_EQ(marked, 1);
}

TEST_F(LayerBufferTest, InternalGroupingOfALayerAndGroupingFromAnotherDataSet) {
  auto layer = OpenLayer("Тест.Буфер");
  DispCall(layer.get(), "GroupDataInternal", {AutoVariant("keys=Примечание; Сумма=sum(Сумма)")});
  DispCall(layer.get(), "Commit");
  // The record with the least ID of each text keeps the group's sum.
  EXPECT_EQ(Column(7300, "ID"), "730001;730002;");
  EXPECT_EQ(Column(7300, "cast(FloatField00 as integer)"), "40;20;");

  // A record without an ID stops the grouping before anything changes.
  TStaticSet& t = DataOf(layer.get());
  t.Append();
  t.FieldByName("Код")->SetValue(Variant(7));
  t.Post();
  if (t.FieldByName("ID")->IsNull()) {
    EXPECT_EQ(CallError(layer.get(), "GroupDataInternal", {AutoVariant("keys=Примечание")}),
              "ILayerBuffer: В переданных данных есть записи с повторяющимися или незаполненными ID. Внутренняя "
              "группировка невозможна");
    EXPECT_EQ(t.RecordCount(), 3);
  }
  DispCall(layer.get(), "Rollback");

  // GroupDataAuto: rows of another dataset merged by the natural key (a sum
  // adds to what the copied record holds: 40 + 1 + 2).
  auto other = OpenLayer("Тест.БезКлюча");
  DispCall(layer.get(), "SelectData", {AutoVariant(CoVariables::Create())});
  DispCall(layer.get(), "GroupDataAuto",
           {DispGet(other.get(), "LayerData"), AutoVariant("keys=Код; Сумма=sum(Сумма)")});
  ASSERT_TRUE(DataOf(layer.get()).Locate("Код", Variant(1)));
  EXPECT_DOUBLE_EQ(DataOf(layer.get()).FieldByName("Сумма")->AsFloat(), 43.0);
}

}  // namespace
}  // namespace vt
