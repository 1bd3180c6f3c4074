// The amendment columns of a layer over a demo database file, through the
// registered name: the three fields added once to the dataset, the field
// description and a grid, filled from the amendment register by the rows'
// operations or by the amendments of the layer's context.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/modifications/ModificationLoaders.h"
#include "lib/params/ModificationFields.h"
#include "platform/controls/Controls.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/db/QueryManager.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

const bool kOffscreenModifFieldsDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

class ModificationFields : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("modification-fields"); }
  void SetUp() override {
    ASSERT_TRUE(kOffscreenModifFieldsDbTest);
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG);
  }
  void Exec(const std::string& sql) {
    Ptr<TQueryManager> qm = manager_->GetQueryManager();
    qm->BeginUpdates();
    qm->ProcessQuery(false, sql);
    qm->EndUpdates();
  }
  // The amendment rows of the demo's operations in "Демо.Расходы", one base
  // row (no operation) and, with orphan, a row of an operation the register
  // lacks; the context names the demo bill unless told otherwise.
  Ptr<ILayer> Rows(bool orphan = false, bool document = true) {
    Ptr<ILayer> layer = Modif_LoadContentForOperations("Демо.Расходы", "8661101,8661102,8661104", nullptr, false);
    TStaticSet& data = *layer->GetData();
    TRecordBuffer base = data.AppendBuffer(usUnmodified);
    data.FieldByName("Раздел")->Sector()->SetBufInteger(base, 9);
    if (orphan) {
      TRecordBuffer b = data.AppendBuffer(usUnmodified);
      data.FieldByName("Раздел")->Sector()->SetBufInteger(b, 8);
      data.FieldByName("UpdateGroupIndex")->Sector()->SetBufInteger(b, 8661199);
    }
    if (document) layer->GetContextParams()->SetValue("Документ.ИД", Variant(8664001));
    return layer;
  }
  static void Fill(const Ptr<ILayer>& layer, const Variant& grid = Variant()) {
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(layer)}});
    if (!grid.IsClear()) bag->Set_Value("Грид", grid);
    CreateController(kAddModificationFieldsName)->Perform(bag.get());
  }
  // "operation/section.article" -> "amendment|request|operation" (the demo's
// requests name no personal account).
  static std::map<std::string, std::string> Texts(const Ptr<ILayer>& layer) {
    std::map<std::string, std::string> out;
    TStaticSet& d = *layer->GetData();
    for (d.First(); !d.Eof(); d.Next()) {
      const std::string key = d.FieldByName("UpdateGroupIndex")->AsString() + "/" + d.FieldByName("Раздел")->AsString() +
                              "." + d.FieldByName("Статья")->AsString();
      out[key] = d.FieldByName(kModifFieldAmendment)->AsString() + "|" + d.FieldByName(kModifFieldRequest)->AsString() +
                 "|" + d.FieldByName(kModifFieldOperation)->AsString();
    }
    return out;
  }
  static int DescribedRows(const Ptr<ILayer>& layer, const std::string& name) {
    TStaticSet& fds = *layer->GetDescription()->GetFieldsDescription()->GetData();
    int n = 0;
    for (fds.First(); !fds.Eof(); fds.Next()) n += fds.FieldByName("FieldName")->AsString() == name;
    return n;
  }

  static std::string template_;
};

std::string ModificationFields::template_;

TEST_F(ModificationFields, RowsShowTheirAmendmentRequestAndOperation) {
  EXPECT_TRUE(ControllerRegistered(kAddModificationFieldsName));
  Ptr<ILayer> layer = Rows(true);
  TStaticSet& data = *layer->GetData();
  const int fields = data.FieldCount(), rows = data.RecordCount();
  EnsureApplication();
  auto* grid = new TCoolGrid();
  grid->SetDataSet(&data);
  grid->AddColumn("Раздел");
  const std::size_t columns = grid->ActiveColumns().size();
  const std::string first = grid->ActiveColumns().front()->FieldName;
  Fill(layer, ObjectValue(grid));
  // The three fields, once, in table order; the records kept and unchanged.
  ASSERT_EQ(data.FieldCount(), fields + 3);
  EXPECT_EQ(data.Fields(fields)->FieldName(), kModifFieldAmendment);
  EXPECT_EQ(data.Fields(fields + 1)->FieldName(), kModifFieldRequest);
  EXPECT_EQ(data.Fields(fields + 2)->FieldName(), kModifFieldOperation);
  EXPECT_EQ(data.Fields(fields + 1)->DisplayLabel(), "Заявка");
  EXPECT_EQ(data.Fields(fields + 1)->Size(), 64);
  EXPECT_EQ(data.RecordCount(), rows);
  EXPECT_FALSE(data.UpdatesPending());
  const std::map<std::string, std::string> want = {
      {"8661101/1.1", "1|1 (ЛС )|1"},
      {"8661101/3.1", "1|1 (ЛС )|1"},
      {"8661102/1.2", "2|1 (ЛС )|1"},
      {"8661102/2.1", "2|1 (ЛС )|1"},
      {"8661104/2.2", "2|2 (ЛС )|1"},
      {"/9.", "||"},
      {"8661199/8.", "||!Операция не найдена!"},
  };
  EXPECT_EQ(Texts(layer), want);
  // The description's rows: read-only texts of no role.
  Ptr<ILayerFieldsDescription> fd = layer->GetDescription()->GetFieldsDescription();
  for (const char* name : {kModifFieldAmendment, kModifFieldRequest, kModifFieldOperation}) {
    ASSERT_TRUE(fd->Find(name)) << name;
    TStaticSet& fds = *fd->GetData();
    EXPECT_EQ(fds.FieldByName("FieldRole")->AsInteger(), -1);
    EXPECT_EQ(fds.FieldByName("FieldType")->AsInteger(), 3);
    EXPECT_EQ(fds.FieldByName("ReadOnly")->AsInteger(), 1);
  }
  // The grid: Поправка, Заявка, № операции first, read-only and coloured.
  auto check = [&] {
    std::vector<TColumn*> cols = grid->ActiveColumns();
    ASSERT_EQ(cols.size(), columns + 3);
    const char* captions[] = {"Поправка", "Заявка", "№ операции"};
    const int widths[] = {60, 120, 50};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(cols[i]->Title.Caption, captions[i]);
      EXPECT_EQ(cols[i]->Width, widths[i]);
      EXPECT_TRUE(cols[i]->ReadOnly);
      EXPECT_EQ(cols[i]->Options & (coEditable | coNoCopy), static_cast<unsigned>(coNoCopy));
      EXPECT_EQ(cols[i]->Title.Options & 0x2Cu, 0x2Cu);
      ASSERT_TRUE(cols[i]->OnGetDrawInfo);
      TCellDrawInfo info;
      cols[i]->OnGetDrawInfo(cols[i], info);
      EXPECT_EQ(info.Color, kModifFieldsColor);
    }
    EXPECT_EQ(cols[0]->FieldName, kModifFieldAmendment);
    EXPECT_EQ(cols[3]->FieldName, first);
  };
  check();
  // Run again: nothing is added twice; the filling runs again, and a
  // request gone from the register leaves its operation's amendment text.
  Exec("DELETE FROM LayerData WHERE ID = 8664213");
  Fill(layer, ObjectValue(grid));
  EXPECT_EQ(data.FieldCount(), fields + 3);
  EXPECT_EQ(data.RecordCount(), rows);
  for (const char* name : {kModifFieldAmendment, kModifFieldRequest, kModifFieldOperation})
    EXPECT_EQ(DescribedRows(layer, name), 1) << name;
  check();
  EXPECT_EQ(Texts(layer).at("8661104/2.2"), "2|!Заявка не найдена!|1");
  EXPECT_EQ(Texts(layer).at("8661101/1.1"), "1|1 (ЛС )|1");
  delete grid;
  // A layer of the alias made after it still opens.
  Ptr<ILayer> again = Layer("Демо.Расходы");
  again->Open(CoVariables::Create(), true);
  EXPECT_EQ(again->GetData()->RecordCount(), 3);
}

// With "Поправки.Список" only the operations of those amendments' requests
// are read; amendments without requests add the fields and leave them empty.
TEST_F(ModificationFields, ListedAmendmentsOnly) {
  Ptr<ILayer> layer = Rows();
  layer->GetContextParams()->SetValue("Поправки.Список", Variant("8664112"));
  Fill(layer);
  const std::map<std::string, std::string> want = {
      {"8661101/1.1", "||!Операция не найдена!"},
      {"8661101/3.1", "||!Операция не найдена!"},
      {"8661102/1.2", "2|1 (ЛС )|1"},
      {"8661102/2.1", "2|1 (ЛС )|1"},
      {"8661104/2.2", "2|2 (ЛС )|1"},
      {"/9.", "||"},
  };
  EXPECT_EQ(Texts(layer), want);

  Ptr<ILayer> none = Rows();
  none->GetContextParams()->SetValue("Поправки.Список", Variant("8664199"));
  Fill(none);
  for (const auto& [key, text] : Texts(none)) EXPECT_EQ(text, "||") << key;
  // A list item that is no identifier never reaches the register.
  Ptr<ILayer> bad = Rows();
  bad->GetContextParams()->SetValue("Поправки.Список", Variant("1) or (1=1"));
  EXPECT_THROW(Fill(bad), std::exception);
}

// Left unchanged: no document in the context, no rows;
// the layer is required and a "Грид" that is no grid raises.
TEST_F(ModificationFields, LeftUnchangedAndErrors) {
  Ptr<ILayer> noDocument = Rows(false, false);
  const int fields = noDocument->GetData()->FieldCount();
  Fill(noDocument);
  EXPECT_EQ(noDocument->GetData()->FieldCount(), fields);

  Ptr<ILayer> empty = Layer("Демо.Расходы");
  empty->Open(CoVariables::Create(), true);
  empty->GetData()->EmptyDataSet();
  empty->GetContextParams()->SetValue("Документ.ИД", Variant(8664001));
  const int emptyFields = empty->GetData()->FieldCount();
  Fill(empty);
  EXPECT_EQ(empty->GetData()->FieldCount(), emptyFields);
  EXPECT_FALSE(empty->GetDescription()->GetFieldsDescription()->Find(kModifFieldRequest));

  try {
    CreateController(kAddModificationFieldsName)->Perform(NewParams().get());
    ADD_FAILURE() << "no error without a layer";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Слой"), std::string::npos) << e.what();
  }
  Ptr<ILayer> layer = Rows();
  EXPECT_THROW(Fill(layer, Variant(12345)), std::exception);
}

}  // namespace
}  // namespace vt
