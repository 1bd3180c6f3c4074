// The layer painter over a live layer: fonts, seeking cells, writing with
// the special record IDs and "*", the properties' null and modified sets,
// the undo snapshot and a call through the automation interface by name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DescriptionTestHelpers.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerPainter.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/HostAdapters.h"
#include "platform/itf/Delegates.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

using desctest::AddField;
using desctest::MakeDescription;

// Sets up an open layer with records 5, 7 and 9, where Код holds 50, 70 and 90 and Имя stays null.
// Expected cells name the fields by id: 501 is Код and 502 is Имя.
class LayerPainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the layer is created, so that GetPainterObj below can supply a TLayerPainter.
    InstallLayerPainterHooks();
    auto d = MakeDescription(51, "LayerData", false, 0, "Тест.Раскраска");
    AddField(*d, {.Id = 501, .Name = "Код", .Type = 1, .Role = 1});
    AddField(*d, {.Id = 502, .Name = "Имя", .Type = 3, .Role = 2});
    layer = TLayer::Create(d);
    layer->OpenEmpty();
    TStaticSet& data = *layer->GetData();
    // The test chooses the record ids itself, so the ID field has to accept writes.
    data.FieldByName("ID")->SetReadOnly(false);
    for (int id : {5, 7, 9}) {
      data.Append();
      data.FieldByName("ID")->SetAsInteger(id);
      data.FieldByName("Код")->SetAsInteger(id * 10);
      data.Post();
    }
    // The cast yields null if the layer supplies another kind of painter. The assertion after it
    // then fails in SetUp, and the test body is not run with a null pointer.
    painter = Ptr<TLayerPainter>(dynamic_cast<TLayerPainter*>(layer->GetPainterObj().get()));
    ASSERT_TRUE(painter);
  }
  void TearDown() override {
    // Painter and layer are released before the hooks are reset and the global variables freed, so
    // they are torn down while that state still exists.
    painter = nullptr;
    layer = nullptr;
    LayerServiceHooks() = TLayerServiceHooks();
    FreeGlobalVars();
  }
  // Painted cells "record:field=bg/text/font/style" ("-" for null).
  std::vector<std::string> Cells() {
    std::vector<std::string> out;
    // Walks the live paint table and leaves its cursor at the end. A test that reads PaintTable
    // afterwards has to call Seek again first.
    TStaticSet& t = painter->PaintTable();
    for (t.First(); !t.Eof(); t.Next()) {
      auto v = [&](const char* n) { return t.FieldByName(n)->IsNull() ? std::string("-") : t.FieldByName(n)->AsString(); };
      out.push_back(v("RecordID") + ":" + v("FieldID") + "=" + v("BgColor") + "/" + v("TextColor") + "/" +
                    v("TextFont") + "/" + v("TextOptions"));
    }
    return out;
  }
  // The cast reaches the class behind the interface, because the tests also read NullSet and
  // ModifiedSet directly.
  Ptr<TLayerPaintProps> Props() { return Ptr<TLayerPaintProps>(dynamic_cast<TLayerPaintProps*>(painter->PropsNew().get())); }
  Ptr<TLayer> layer;
  Ptr<TLayerPainter> painter;
};

TEST_F(LayerPainterTest, FontsSeekAndTheLayerKeepsOnePainter) {
  EXPECT_EQ(painter->Get_Font("Arial"), 1);
  EXPECT_EQ(painter->Get_Font("arial"), 1);
  EXPECT_EQ(painter->Get_Font("Courier"), 2);
  // Seek returns whether the cell was already there and adds an empty row if not: false the first
  // time, true the second, with one row to show for both. FindRecord below only looks, and returns
  // false for an unpainted cell or an unknown field.
  EXPECT_FALSE(painter->Seek(5, "Имя"));
  EXPECT_TRUE(painter->Seek(5, "Имя"));
  EXPECT_EQ(Cells(), (std::vector<std::string>{"5:502=-/-/-/-"}));
  // The cast goes through ILayerPainter to pick the interface base whose address is compared;
  // equal addresses mean the layer gave out the same painter again.
  EXPECT_EQ(layer->GetPainterObj().get(), static_cast<IInterface*>(static_cast<ILayerPainter*>(painter.get())));
  EXPECT_FALSE(painter->FindRecord(7, "Имя"));
  EXPECT_FALSE(painter->FindRecord(5, "Нет"));
  EXPECT_TRUE(painter->FindRecord(5, "Имя"));
  // A name that is no field becomes a pseudo-field from -1000 down.
  EXPECT_EQ(painter->GetFieldID("Итог"), -1000);
  EXPECT_EQ(painter->GetFieldID("Итог"), -1000);
  EXPECT_EQ(painter->GetFieldID("Другой"), -1001);
}

TEST_F(LayerPainterTest, WriteAllRecordsAllFieldsAndNullProperties) {
  auto p = Props();
  p->Set_BgColor(255);
  p->Set_TextFont("Arial");
  p->Set_TextOptions("fsBold,fsStrikeOut");
  painter->Write(lpAllRecords, "*", p);
  // "*": every field of the field list (system fields included) of every record.
  EXPECT_EQ(Cells().size(), 3u * static_cast<unsigned>(painter->FieldList().RecordCount()));
  // Positions the table on the cell, which the lines below then read.
  ASSERT_TRUE(painter->Seek(5, "Код"));
  EXPECT_EQ(painter->PaintTable().FieldByName("BgColor")->AsInteger(), 255);
  EXPECT_EQ(painter->PaintTable().FieldByName("TextFont")->AsInteger(), 1);
  // The styles are packed as bits in the order fsBold, fsItalic, fsUnderline, fsStrikeOut, so bold
  // and strike-out give 1 + 8 = 9.
  EXPECT_EQ(painter->PaintTable().FieldByName("TextOptions")->AsInteger(), 9);
  // An empty font clears the column; a null TextOptions clears only its column.
  auto q = Props();
  q->Set_TextFont("");
  // Here 8 is the mask bit of TextOptions in the property set, not a font style.
  q->Clear(8);
  painter->Write(7, "Код", q);
  painter->Seek(7, "Код");
  EXPECT_EQ(painter->PaintTable().FieldByName("TextFont")->IsNull(), true);
  EXPECT_EQ(painter->PaintTable().FieldByName("TextOptions")->IsNull(), true);
  // The second write did not set BgColor, so the 255 from the first one stays: a property that was
  // not modified leaves its column alone.
  EXPECT_EQ(painter->PaintTable().FieldByName("BgColor")->AsInteger(), 255);
  // Clear 2 resets the text colour and marks it null and modified.
  auto r = Props();
  r->Set_TextColor(7);
  r->Clear(2);
  EXPECT_EQ(r->Get_TextColor(), 0);
  // Both bits are needed: modified makes Write touch the column, and null makes it store null
  // there instead of the value 0.
  EXPECT_TRUE(r->NullSet & 2);
  EXPECT_TRUE(r->ModifiedSet & 2);
  auto bad = Props();
  bad->Set_TextOptions("fsBold,fsBlink");
  // The unknown style name is accepted by the setter and raises only when Write converts the text
  // to bits.
  EXPECT_THROW(painter->Write(5, "Код", bad), Exception);
  // The cell overrides the grid takes.
  TCellPaint cell;
  // This cell was painted by "*" alone. No text colour was ever set for it, hence the false flag,
  // and the stored font number 1 is turned back into its name.
  ASSERT_TRUE(GetCellPaint(painter.get(), 9, "Имя", cell));
  EXPECT_TRUE(cell.HasBgColor);
  EXPECT_FALSE(cell.HasTextColor);
  EXPECT_EQ(cell.Font, "Arial");
  EXPECT_EQ(cell.Style, 9);
}

TEST_F(LayerPainterTest, CancelRecordChangeRestoresOnlyThatRecordAndRollbackTheSnapshot) {
  auto p = Props();
  p->Set_BgColor(1);
  painter->Write(lpAllRecords, "Код", p);
  // Fixes the state to return to while all three cells have colour 1; the next write turns them to
  // 2.
  painter->StartUpdates();
  auto q = Props();
  q->Set_BgColor(2);
  painter->Write(lpAllRecords, "Код", q);
  // Brings back the snapshot's colour for record 7 only, so the cells read 2, 1, 2.
  painter->CancelRecordChange(7);
  EXPECT_EQ(Cells(), (std::vector<std::string>{"5:501=2/-/-/-", "7:501=1/-/-/-", "9:501=2/-/-/-"}));
  layer->CommitDataUpdates();  // the snapshot is taken anew
  // Record 5 goes to colour 1 after the commit, so there is a painted change to undo; the edit
  // below gives the layer a data change as well.
  painter->Write(5, "Код", p);
  TStaticSet& data = *layer->GetData();
  data.First();
  data.Edit();
  data.FieldByName("Код")->SetAsInteger(1);
  data.Post();
  // The result tells the two snapshots apart: the one from StartUpdates would give 1, 1, 1, and
  // the one taken at the commit gives 2, 1, 2.
  layer->Rollback(false);
  EXPECT_EQ(Cells(), (std::vector<std::string>{"5:501=2/-/-/-", "7:501=1/-/-/-", "9:501=2/-/-/-"}));
}

TEST_F(LayerPainterTest, AutomationCallsByNameWriteACell) {
  Ptr<IDispatch> d(static_cast<ILayerPainter*>(painter.get()));
  // The property object travels as a variant. The puts through pd change the same object that
  // Write later receives in props.
  AutoVariant props = DispCall(d.get(), "PropsNew", {});
  Ptr<IDispatch> pd = props.AsItf<IDispatch>();
  ASSERT_TRUE(pd);
  DispPut(pd.get(), "BgColor", 4242);
  DispPut(pd.get(), "TextFont", "Arial");
  DispCall(d.get(), "Write", {9, "Имя", props});
  // True because Write has already created the row. The seek also makes it current, which matters
  // for Fetch: it takes no arguments and cannot be told which cell to load.
  EXPECT_TRUE(DispCall(d.get(), "Seek", {9, "Имя"}).AsBool());
  EXPECT_EQ(DispGet(d.get(), "Font", {"ARIAL"}).AsInt(), 1);
  DispCall(d.get(), "Fetch", {});
  EXPECT_EQ(DispGet(pd.get(), "BgColor").AsInt(), 4242);
  EXPECT_EQ(painter->PropsBuf()->Get_BgColor(), 4242);
  EXPECT_EQ(DispGet(pd.get(), "Attribute", {"RecordID"}).AsInt(), 9);
  // Data and Fields: the host's dataset adapters over the paint table and
  // the field list, made once.
  auto data = DispGet(d.get(), "Data").AsDispatch();
  ASSERT_TRUE(data);
  EXPECT_EQ(DispGet(d.get(), "Data").AsDispatch().get(), data.get());
  // Unwraps the adapter to show that it works on the painter's own table, not on a copy.
  EXPECT_EQ(DataSetOfAdapter(data.get()), &painter->PaintTable());
  EXPECT_FALSE(DispGet(data.get(), "OwnsData").AsBool());
  ASSERT_TRUE(DispCall(data.get(), "Locate", {"RecordID", 9}).AsBool());
  EXPECT_EQ(DispGet(data.get(), "FieldValue", {"BgColor"}).AsInt(), 4242);
  auto fields = DispGet(d.get(), "Fields").AsDispatch();
  ASSERT_TRUE(DispCall(fields.get(), "Locate", {"FieldName", "Имя"}).AsBool());
  // The field list is itself a table, so a field's id is found by locating its name and reading
  // the ID column.
  EXPECT_EQ(DispGet(fields.get(), "FieldValue", {"ID"}).AsInt(), 502);
  // The adapters leave the tables to the painter.
  data = nullptr;
  fields = nullptr;
  // Follows from OwnsData being false: releasing the adapters must not close the table under the
  // painter.
  EXPECT_TRUE(painter->PaintTable().Active());
  // The painter's automation face is what scripts get of it.
  auto impl = Query<IImplementator>(painter);
  ASSERT_TRUE(impl);
  EXPECT_EQ(impl->GetImplementator().AsItf<IDispatch>().get(), d.get());
}

TEST_F(LayerPainterTest, TheTwoEventsAreConnectionPointsCalledDirectly) {
  std::vector<std::string> points;
  Ptr<IList> list = painter->EnumConnectionPoints();
  for (int i = 0; i < list->Count(); ++i)
    points.push_back(list->Get(i).AsItf<IParamValues>()->AsString(kConnectionPointName));
  EXPECT_EQ(points, (std::vector<std::string>{kCellPropsEvent, kCellValueChangeEvent}));
  class TNop : public TBaseObject, public virtual IController {
   public:
    // Leaves a mark in the bag, so the caller can see that the handler ran and received the same
    // bag.
    void Perform(IParamValues* bag) override { bag->Set_Value("Вызван", Variant(true)); }
  };
  for (const char* event : {kCellPropsEvent, kCellValueChangeEvent, "ДругоеСобытие"}) {
    SCOPED_TRACE(event);
    painter->ConnectController(event, Make<TNop>());
    Ptr<IControllerDelegate> d = painter->GetDelegate(event);
    ASSERT_TRUE(d);
    // The third name is not among the listed points. It still gets a working delegate, but not the
    // direct kind.
    EXPECT_EQ(dynamic_cast<TDirectControllerDelegate*>(d.get()) != nullptr, std::string(event) != "ДругоеСобытие");
    Ptr<IParamValues> bag = NewParams();
    painter->FireEvent(event, bag.get());
    EXPECT_TRUE(bag->AsBoolean("Вызван"));
  }
}

TEST_F(LayerPainterTest, CloneCarriesHandlersButNoRows) {
  // Gives the source painter a row; otherwise the empty clone would prove nothing.
  painter->Seek(5, "Код");
  class TNop : public TBaseObject, public virtual IController {
   public:
    void Perform(IParamValues*) override {}
  };
  painter->ConnectController(kCellPropsEvent, Make<TNop>());
  Ptr<TLayerPainter> clone = painter->ClonePainter();
  EXPECT_TRUE(clone->PaintTable().IsEmpty());
  ASSERT_TRUE(clone->GetDelegate(kCellPropsEvent));
  EXPECT_EQ(clone->GetDelegate(kCellPropsEvent)->ListenerCount(), 1);
}

}  // namespace
}  // namespace vt
