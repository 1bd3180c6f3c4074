// The host's control and grid adapters as scripts call them: control
// members by name, the grid's selected records in their own dataset
// ordered through the dataset adapter, and an adapter whose control is gone.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/HostAdapters.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/grid/ControlAdapters.h"
#include "platform/grid/Grid.h"

namespace vt {
namespace {

const bool kOffscreenControlAdaptersTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

class ControlAdaptersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreenControlAdaptersTest);
    EnsureApplication();
    ds_ = Make<TStaticSet>();
    ds_->AddFieldDef("ID", TFieldType::ftInteger);
    ds_->AddFieldDef("Name", TFieldType::ftString, 40);
    ds_->AddFieldDef("Sum", TFieldType::ftFloat);
    ds_->Open();
    const std::vector<std::pair<const char*, double>> rows = {
        {"Оплата труда", 100}, {"Услуги связи", 20.5}, {"Транспорт", 7}, {"Аренда", 50}};
    int id = 1;
    for (auto& [name, sum] : rows) ds_->AppendRecord({Variant(id++), Variant(name), Variant(sum)});
    ds_->First();
    form_ = std::make_unique<TForm>();
    form_->SetBounds(0, 0, 500, 300);
    grid_ = NewControl<TCoolGrid>(form_.get(), "Сетка");
    grid_->SetAlign(alClient);
    grid_->SetDataSet(ds_.get());
  }
  void TearDown() override { form_.reset(); }
  TBookmark bookmarkOf(int id) {
    ds_->Locate("ID", Variant(id));
    return ds_->GetBookmark();
  }
  // "ID:Name" of every row of a dataset adapter, in its order.
  static std::vector<std::string> Rows(IDispatch* rows) {
    std::vector<std::string> out;
    for (DispCall(rows, "First"); !DispCall(rows, "Eof").AsBool(); DispCall(rows, "Next"))
      out.push_back(DispGet(rows, "FieldValue", {"ID"}).AsString() + ":" +
                    DispGet(rows, "FieldValue", {"Name"}).AsString());
    return out;
  }

  Ptr<TStaticSet> ds_;
  std::unique_ptr<TForm> form_;
  TCoolGrid* grid_ = nullptr;
};

TEST_F(ControlAdaptersTest, GridAdapterHandsOutTheSelectedRecordsOrdered) {
  Ptr<IDispatch> a = GetControlAdapter(grid_);
  ASSERT_TRUE(a);
  EXPECT_EQ(DispGet(a.get(), "Name").AsString(), "Сетка");
  EXPECT_EQ(DispGet(a.get(), "ClassName").AsString(), "TCoolGrid");
  EXPECT_EQ(GridOfAdapter(a.get()), grid_);
  Ptr<IInterface> byGuid;
  EXPECT_EQ(QueryInterface(a.get(), TGuid::Parse("{077F56B6-F0FA-11D4-9626-008048C7055B}"), byGuid), kOk);

  // No selection: the current record.
  ds_->Locate("ID", Variant(3));
  auto rows = DispCall(a.get(), "GetSelectedRecords", {"ID;Name"}).AsDispatch();
  EXPECT_EQ(Rows(rows.get()), (std::vector<std::string>{"3:Транспорт"}));
  EXPECT_EQ(DispCall(rows.get(), "FieldNames").AsString(), "ID,Name");

  grid_->SetOptions(grid_->Options() | cgoMultiSelect);
  for (int id : {4, 1, 2}) grid_->SelectBookmark(bookmarkOf(id));
  EXPECT_EQ(DispGet(a.get(), "SelectedCount").AsInt(), 3);
  rows = DispCall(a.get(), "GetSelectedRecords", {"ID,Name"}).AsDispatch();
  EXPECT_EQ(Rows(rows.get()).size(), 3u);
  DispPut(rows.get(), "IndexFieldNames", "Name");
  EXPECT_EQ(Rows(rows.get()), (std::vector<std::string>{"4:Аренда", "1:Оплата труда", "2:Услуги связи"}));
  DispPut(rows.get(), "IndexFieldNames", "-ID");
  EXPECT_EQ(Rows(rows.get()), (std::vector<std::string>{"4:Аренда", "2:Услуги связи", "1:Оплата труда"}));
  // The records are a copy owned by their adapter; the grid's data stays.
  EXPECT_TRUE(DispGet(rows.get(), "OwnsData").AsBool());
  EXPECT_EQ(ds_->RecordCount(), 4);
  // An unknown field fails naming it.
  try {
    DispCall(a.get(), "GetSelectedRecords", {"Нет"});
    ADD_FAILURE() << "no error";
  } catch (const EOleException& e) {
    EXPECT_NE(e.Description().find("Нет"), std::string::npos);
  }
  // The grid's own dataset through the adapter.
  auto data = DispGet(a.get(), "Data").AsDispatch();
  EXPECT_EQ(DataSetOfAdapter(data.get()), ds_.get());
}

TEST_F(ControlAdaptersTest, ControlAdapterAndAGoneControl) {
  TPanel* panel = NewControl<TPanel>(form_.get(), "Панель");
  Ptr<IDispatch> a = GetControlAdapter(panel);
  DispPut(a.get(), "Caption", "Итоги");
  EXPECT_EQ(panel->Caption(), "Итоги");
  DispPut(a.get(), "Enabled", false);
  EXPECT_FALSE(panel->Enabled());
  EXPECT_EQ(ControlOfAdapter(a.get()), panel);
  EXPECT_FALSE(GridOfAdapter(a.get()));
  // A plain control serves no grid members and is refused as a grid.
  EXPECT_THROW(DispCall(a.get(), "GetSelectedRecords", {""}), EOleException);
  const TGuid gridIid = TGuid::Parse("{077F56B6-F0FA-11D4-9626-008048C7055B}");
  EXPECT_THROW(GetControlAdapter(panel, &gridIid), EIntfCastError);

  Ptr<IDispatch> g = GetControlAdapter(grid_);
  form_.reset();  // the controls go with their form
  EXPECT_FALSE(ControlOfAdapter(a.get()));
  EXPECT_FALSE(GridOfAdapter(g.get()));
  for (IDispatch* gone : {a.get(), g.get()}) {
    try {
      DispGet(gone, "Name");
      ADD_FAILURE() << "no error";
    } catch (const EOleException& e) {
      EXPECT_NE(e.Description().find("уничтожен"), std::string::npos);
    }
  }
  EXPECT_FALSE(GetControlAdapter(nullptr));
}

// The host's own interface and class identifiers share one family; an
// interface that took the number of a class made an object answer a
// query for the class identifier with the wrong face.
TEST(HostIdentifiersTest, InterfaceAndClassIdentifiersOfTheHostNeverRepeat) {
  const std::vector<std::pair<const char*, TGuid>> ids = {
      {"IStaticSetAdapter", IidOf<IStaticSetAdapter>()},
      {"IVariablesDispatch", IidOf<IVariablesDispatch>()},
      {"IVariables", IidOf<IVariables>()},
      {"IControlAdapter", IidOf<IControlAdapter>()},
      {"IControlAdapterSource", IidOf<IControlAdapterSource>()},
      {"Vantor.Variables", kClsidHostVariables},
  };
  for (std::size_t i = 0; i < ids.size(); ++i)
    for (std::size_t j = i + 1; j < ids.size(); ++j)
      EXPECT_NE(ids[i].second, ids[j].second) << ids[i].first << " and " << ids[j].first;
  // The class identifier names no interface.
  EXPECT_EQ(InterfaceName(kClsidHostVariables), kClsidHostVariables.ToString());
}

}  // namespace
}  // namespace vt
