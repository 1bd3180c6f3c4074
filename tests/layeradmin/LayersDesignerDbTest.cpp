// The legacy layer designer on a copy of the demo database, made by the
// library as the host makes it: the filter of the parameter panel, the
// field pages' pick lists and rules, the formula split, the natural keys,
// the handbook picks and the rights of users and groups on a layer.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/layeradmin/Layers.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ProjectItem.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/ObjectFactory.h"
#include "platform/controls/Forms.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/DbFixture.h"
#include "platform/db/QueryManager.h"
#include "platform/expr/ClsMasks.h"
#include "platform/itf/Controller.h"
#include "platform/core/ParamValues.h"
#include "platform/grid/Grid.h"
#include "platform/host/DbProject.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostQueryManager.h"
#include "platform/host/ModalForms.h"
#include "platform/host/ParamsPanel.h"
#include "platform/host/Project.h"
#include "support/LayersLibrary.h"

namespace vt {
namespace {

const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

constexpr std::int64_t kLayer = 8721001;      // "Проба'Конструктора", table G8Budget
constexpr std::int64_t kUserRights = 8721100;  // the users' own rights rows

class LayersDesignerDbTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    path_ = dbtest::CreateDemoDatabase("layersdesigner");
    auto db = Make<TDatabase>(dbtest::SettingsFor(path_));
    db->Open();
    db->ExecuteScript(
        "create table G8Budget (ID integer not null primary key, KESR integer, STRSUM double precision, "
        "DATEPAY double precision, NAME varchar(40), PAID boolean, NOTE blob sub_type 1);\n"
        "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (8721001, 'Проба''Конструктора', 2, "
        "'G8Budget', 'Проба.Кон''структор');\n"
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition) values "
        "(8721011, 8721001, 'Ид', 'ID', 1, 1, 1);\n"
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition, "
        "HandlerName) values (8721012, 8721001, 'Сумма', 'STRSUM', 4, 2, 2, 'Cls');\n"
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition, "
        "LinkedField) values (8721013, 8721001, 'Имя', 'NAME', 3, 4, 3, 8721012);\n");
    db->Close();
  }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }

  void SetUp() override {
    EnsureApplication();
    layertest::LoadLayersLibrary();
    ScriptedDialogs()->Reset();
    SetDialogs(ScriptedDialogs());
    DialogPicks::Clear();
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    config.UserLogin = "ivanov";
    project_ = OpenDatabaseProject(config);
    OfferModalForms(*project_);
    panel_ = NewParamsPanel(true);
    project_->SetService(kParamsCollectionService, Ptr<IInterface>(panel_));
  }
  void TearDown() override {
    if (form_) {
      form_->ExecAction(paDeActivate, AutoVariant());
      form_->ExecAction(paDone, AutoVariant());
      designer_->Finalize();
      designer_ = nullptr;
      form_ = nullptr;
    }
    project_->SetService(kParamsCollectionService, nullptr);
    project_->SetService(kModalFormService, nullptr);
    panel_ = nullptr;
    DialogPicks::Clear();
    ScriptedDialogs()->Reset();
    project_ = nullptr;
  }
  // The designer by its registered name, as the workplace opens it.
  la::TaxLayers& Open() {
    Ptr<IInterface> object = ClassRegistry().CreateObject("mirvel.TaxLayers");
    form_ = Query<IProjectItem>(object);
    designer_ = dynamic_cast<la::TaxLayers*>(object.get());
    EXPECT_TRUE(designer_);
    form_->Set_Project(project_);
    form_->ExecAction(paInit, AutoVariant());
    form_->ExecAction(paActivate, AutoVariant());
    form_->ExecAction(paDoPrimary, AutoVariant());
    return *designer_;
  }
  void Panel(const char* name, const std::string& value) { panel_->ParamByName(name)->Set_Value(value); }
  // Opens the designer on the test layer.
  la::TaxLayers& OnLayer() {
    la::TaxLayers& f = Open();
    EXPECT_TRUE(f.CaptionSet()->Locate("ID", Variant(static_cast<long long>(kLayer))));
    return f;
  }
  Ptr<TStaticSet> Select(const std::string& sql, std::vector<Variant> values = {}) {
    Ptr<IQueryManager> qm = project_->GetServiceAs<IQueryManager>(kHostQueryManagerService);
    auto rows = vt::Make<TStaticSet>();
    rows->Open();
    TDataSetLoader loader(*rows);
    qm->QM_Execute(sql, values, &loader);
    loader.Finish();
    if (!rows->Active()) rows->Open();
    return rows;
  }
  void Exec(const std::string& sql) {
    Ptr<IQueryManager> qm = project_->GetServiceAs<IQueryManager>(kHostQueryManagerService);
    qm->QM_Execute(sql, {}, nullptr);
  }
  static bool LocateField(TStaticSet& ds, const char* name) { return ds.Locate("FIELDNAME", Variant(name)); }

  static std::string path_;
  Ptr<IProject> project_;
  Ptr<IParamsCollection> panel_;
  Ptr<IProjectItem> form_;
  la::TaxLayers* designer_ = nullptr;
};
std::string LayersDesignerDbTest::path_;

// The filter texts are bound: an apostrophe finds the layer; the type
// range takes the type's lower levels; the texts are kept between
// activations.
TEST_F(LayersDesignerDbTest, FilterByNameAliasAndType) {
  la::TaxLayers& f = Open();
  ASSERT_TRUE(panel_->Exists("СлоиИмя"));
  ASSERT_TRUE(panel_->Exists("СлоиАлиас"));
  EXPECT_EQ(panel_->ParamByName("СлоиАлиас")->Get_Caption(), "Адиас слоя");
  const struct {
    const char* name;
    const char* alias;
    const char* type;
    int rows;
  } cases[] = {{"ба'Кон", "", "", 1},
               {"", "Кон'стр", "", 1},
               {"Проба'", "Кон'", "00.00.00.02", 1},
               {"Проба'", "", "00.00.00.03", 0},
               {"'); delete from Vozadi; --", "", "", 0},
               {"", "", "99.00.00.00", -1}};
  for (const auto& c : cases) {
    Panel("СлоиИмя", c.name);
    Panel("СлоиАлиас", c.alias);
    Panel("СлоиТип", c.type);
    f.OpenCaption();
    TStaticSet& layers = *f.CaptionSet();
    if (c.rows >= 0) {
      EXPECT_EQ(layers.RecordCount(), c.rows) << c.name << "|" << c.alias;
      if (c.rows == 1) EXPECT_EQ(layers.FieldByName("ID")->AsLargeInt(), kLayer);
    } else {
      const auto all = Select("select count(*) from Vozadi where LayerType between 99000000 and 99999999");
      EXPECT_EQ(layers.RecordCount(), all->Value(0, 0).AsInt64());
    }
  }
  EXPECT_GT(Select("select count(*) from Vozadi")->Value(0, 0).AsInt64(), 100);
  // Remembered on leaving, given back to a panel that lost them.
  Panel("СлоиИмя", "Проба'");
  form_->ExecAction(paDeActivate, AutoVariant());
  panel_->DeleteParam("СлоиИмя");
  panel_->DeleteParam("СлоиАлиас");
  form_->ExecAction(paActivate, AutoVariant());
  EXPECT_EQ(panel_->ValueByName("СлоиИмя").AsString(), "Проба'");
}

// The fields page: the DBNAME list of the layer's table (none for a name
// with a schema), the type from a chosen column, the formula split at 512
// characters, the handler, classifier, main-field and aggregation lists.
TEST_F(LayersDesignerDbTest, FieldPickListsAndFormula) {
  la::TaxLayers& f = OnLayer();
  TStaticSet& fields = *f.DataSetNo(la::TaxLayers::dnFields);
  ASSERT_EQ(fields.RecordCount(), 3);
  const auto columns = f.PickList("DBNAME");
  EXPECT_EQ(columns, (std::vector<std::string>{"ID", "KESR", "STRSUM", "DATEPAY", "NAME", "PAID", "NOTE"}));
  // A new field without a type takes it from the chosen column.
  const struct {
    const char* column;
    int type;
  } types[] = {{"KESR", 6}, {"ID", 1}, {"STRSUM", 4}, {"DATEPAY", 5}, {"NAME", 3}, {"PAID", 7}, {"NOTE", 15}};
  for (const auto& t : types) {
    f.NavigatorNo(la::TaxLayers::dnFields)->BtnClick(nbInsert);
    fields.FieldByName("FIELDNAME")->SetAsString(std::string("Новое") + t.column);
    const auto list = f.PickList("DBNAME");
    f.PickItem("DBNAME", static_cast<int>(std::find(list.begin(), list.end(), t.column) - list.begin()));
    EXPECT_EQ(fields.FieldByName("FIELDTYPE")->AsInteger(), t.type) << t.column;
    EXPECT_EQ(fields.FieldByName("RECORDINDEX")->AsLargeInt(), kLayer);
    fields.Cancel();
  }
  // A field that has a type keeps it.
  ASSERT_TRUE(LocateField(fields, "Имя"));
  f.PickItem("DBNAME", 1);
  EXPECT_EQ(fields.FieldByName("FIELDTYPE")->AsInteger(), 3);
  fields.Cancel();

  // Formulas: 512 characters stay in FORMULA1, the 513th goes on.
  const std::string f512(512, 'a');
  const std::string cyr = std::string(511, 'b') + "жё";
  const struct {
    std::string text;
    std::string second;
  } formulas[] = {{f512, ""}, {f512 + "z", "z"}, {cyr, "ё"}, {"", ""}};
  for (const auto& c : formulas) {
    ASSERT_TRUE(LocateField(fields, "Сумма"));
    fields.Edit();
    fields.FieldByName("FORMULA")->SetAsString(c.text);
    EXPECT_EQ(fields.FieldByName("FORMULA2")->AsString(), c.second);
    EXPECT_EQ(fields.FieldByName("FORMULA2")->IsNull(), c.second.empty());
    fields.Post();
    f.ApplyUpdates();
    f.OpenDetail(0);
    ASSERT_TRUE(LocateField(fields, "Сумма"));
    EXPECT_EQ(fields.FieldByName("FORMULA")->AsString(), c.text);
  }
  // The pick lists of the current field.
  ASSERT_TRUE(LocateField(fields, "Имя"));
  EXPECT_EQ(f.PickList("HANDLERNAME").front(), "Очистить");
  EXPECT_EQ(f.PickList("HANDLERNAME").size(), 8u);
  EXPECT_EQ(f.PickList("LinkedFieldName"), (std::vector<std::string>{"Сумма", "Очистить"}));
  EXPECT_EQ(f.PickList("CLSNAME"), (std::vector<std::string>{"Очистить"}));
  f.PickItem("LinkedFieldName", 1);
  EXPECT_TRUE(fields.FieldByName("LINKEDFIELD")->IsNull());
  f.PickItem("LinkedFieldName", 0);
  EXPECT_EQ(fields.FieldByName("LINKEDFIELD")->AsLargeInt(), 8721012);
  EXPECT_EQ(fields.FieldByName("LinkedFieldName")->AsString(), "Сумма");
  fields.FieldByName("FIELDTYPE")->SetValue(Variant(6));
  fields.FieldByName("FIELDROLE")->SetValue(Variant(1));
  const auto cls = f.PickList("CLSNAME");
  ASSERT_EQ(cls.size(), 26u);
  EXPECT_EQ(f.PickList("AGGREGATIONTYPE"), (std::vector<std::string>{"Очистить", "Объект", "Элемент", "Владелец"}));
  SystemProperties::Set("Классификаторы.Маска.7", "999.99");
  f.PickItem("CLSNAME", static_cast<int>(std::find(cls.begin(), cls.end(), "KESR") - cls.begin()));
  EXPECT_EQ(fields.FieldByName("CLSNAME")->AsString(), "KESR");
  EXPECT_EQ(fields.FieldByName("MASK")->AsString(), "000.00");
  f.PickItem("CLSNAME", 0);
  EXPECT_TRUE(fields.FieldByName("CLSNAME")->IsNull());
  EXPECT_TRUE(fields.FieldByName("MASK")->IsNull());
  SystemProperties::Set("Классификаторы.Маска.7", "");
  fields.FieldByName("FIELDTYPE")->SetValue(Variant(3));
  EXPECT_EQ(f.PickList("AGGREGATIONTYPE"), (std::vector<std::string>{"Очистить", "Контекст"}));
  f.PickItem("AGGREGATIONTYPE", 1);
  EXPECT_EQ(fields.FieldByName("AGGREGATIONTYPE")->AsInteger(), 4);
  fields.Cancel();
  // A table with a schema prefix, and CalcData read as LayerData.
  TStaticSet& caption = *f.CaptionSet();
  caption.Edit();
  caption.FieldByName("TableName")->SetAsString("other.G8Budget");
  f.OpenDetail(0);
  EXPECT_TRUE(f.PickList("DBNAME").empty());
  caption.FieldByName("TableName")->SetAsString("CalcData");
  f.OpenDetail(0);
  EXPECT_FALSE(f.PickList("DBNAME").empty());
  caption.FieldByName("TableName")->SetAsString("G8Budget; drop table Vozadi");
  f.OpenDetail(0);
  EXPECT_TRUE(f.PickList("DBNAME").empty());
  caption.Cancel();
}

// Which columns a field's role and type open, and a change of them empties
// the columns that became locked.
TEST_F(LayersDesignerDbTest, CanModifyColumnByRoleAndType) {
  la::TaxLayers& f = OnLayer();
  TStaticSet& fields = *f.DataSetNo(la::TaxLayers::dnFields);
  const char* columns[] = {"ReadOnly",   "Required",        "FieldSize",  "Mask",         "EnumName",
                           "AggregateFunc", "ClsName",      "AGGREGATIONTYPE", "NaturalKey", "ClsStoredName"};
  const struct {
    int role, type;
    const char* open;
  } cases[] = {{1, 1, "1101000110"},  {2, 3, "1111010110"}, {0, 8, "0000100000"}, {3, 13, "0000011111"},
               {4, 14, "1000001100"}, {0, 15, "0000001000"}, {1, 21, "1100000010"}, {0, 22, "0000000000"},
               {2, 6, "1101011110"}};
  ASSERT_TRUE(LocateField(fields, "Имя"));
  for (const auto& c : cases) {
    fields.Edit();
    fields.FieldByName("FIELDROLE")->SetValue(Variant(c.role));
    fields.FieldByName("FIELDTYPE")->SetValue(Variant(c.type));
    std::string got;
    for (const char* col : columns) got += f.CanModifyColumn(la::TaxLayers::dnFields, col) ? '1' : '0';
    EXPECT_EQ(got, c.open) << c.role << "/" << c.type;
    EXPECT_TRUE(f.CanModifyColumn(la::TaxLayers::dnFields, "FIELDNAME"));
  }
  fields.Cancel();
  // A string key with a size and a mask becomes a flag: both are emptied.
  fields.Edit();
  fields.FieldByName("FIELDROLE")->SetValue(Variant(1));
  fields.FieldByName("FIELDTYPE")->SetValue(Variant(3));
  fields.FieldByName("FIELDSIZE")->SetValue(Variant(40));
  fields.FieldByName("MASK")->SetAsString("000");
  fields.FieldByName("REQUIRED")->SetValue(Variant(1));
  fields.FieldByName("FIELDTYPE")->SetValue(Variant(7));
  // The grid follows: a flag has no size, a key may be required.
  EXPECT_TRUE(f.GridNo(la::TaxLayers::dnFields)->ColumnByFieldName("FIELDSIZE")->ReadOnly);
  EXPECT_FALSE(f.GridNo(la::TaxLayers::dnFields)->ColumnByFieldName("REQUIRED")->ReadOnly);
  EXPECT_FALSE(f.GridNo(la::TaxLayers::dnFields)->ColumnByFieldName("FIELDNAME")->ReadOnly);
  EXPECT_TRUE(fields.FieldByName("FIELDSIZE")->IsNull());
  EXPECT_TRUE(fields.FieldByName("MASK")->IsNull());
  EXPECT_EQ(fields.FieldByName("REQUIRED")->AsInteger(), 1);
  fields.FieldByName("FIELDROLE")->SetValue(Variant(0));
  EXPECT_TRUE(fields.FieldByName("REQUIRED")->IsNull());
  fields.Cancel();
}

// Natural keys by check box, repeated keys refused before the save; a new
// layer's version; an unknown type; deleting a field clears the links to it.
TEST_F(LayersDesignerDbTest, SaveRules) {
  la::TaxLayers& f = OnLayer();
  TStaticSet& fields = *f.DataSetNo(la::TaxLayers::dnFields);
  ASSERT_TRUE(LocateField(fields, "Ид"));
  f.SetCheckState(la::TaxLayers::dnFields, "NaturalKey", 1);
  EXPECT_EQ(fields.FieldByName("NaturalKey")->AsInteger(), 1);
  ASSERT_TRUE(LocateField(fields, "Сумма"));
  f.SetCheckState(la::TaxLayers::dnFields, "NaturalKey", 1);
  EXPECT_EQ(fields.FieldByName("NaturalKey")->AsInteger(), 2);
  fields.Edit();
  fields.FieldByName("NaturalKey")->SetValue(Variant(3));
  fields.Post();
  ASSERT_TRUE(LocateField(fields, "Ид"));
  fields.Edit();
  fields.FieldByName("NaturalKey")->SetValue(Variant(3));
  fields.Post();
  EXPECT_EQ(ErrorOf([&] { f.ApplyUpdates(); }), la::kSameNaturalKeys);
  EXPECT_TRUE(f.UpdatesPending());
  f.SetCheckState(la::TaxLayers::dnFields, "NaturalKey", 0);
  EXPECT_TRUE(fields.FieldByName("NaturalKey")->IsNull());
  // Deleting the main field of "Имя" clears its link in the database.
  ASSERT_TRUE(LocateField(fields, "Сумма"));
  fields.Delete();
  f.ApplyUpdates();
  EXPECT_TRUE(Select("select LinkedField from LayerFields where ID = 8721013")->Value(0, 0).IsNull());
  EXPECT_EQ(Select("select count(*) from LayerFields where ID = 8721012")->Value(0, 0).AsInt64(), 0);
  // A new layer saved without a version; an unknown type refused.
  TStaticSet& caption = *f.CaptionSet();
  f.NavigatorNo(0)->BtnClick(nbInsert);
  caption.FieldByName("NAME")->SetAsString("Новый'слой");
  caption.FieldByName("Alias")->SetAsString("Проба.Новый");
  EXPECT_EQ(ErrorOf([&] { caption.FieldByName("LAYERTYPE")->SetValue(Variant(777)); }), la::kBadLayerType);
  caption.FieldByName("LAYERTYPE")->SetValue(Variant(2));
  EXPECT_EQ(caption.FieldByName("LayerTypeName")->AsString(), "Документы");
  caption.Post();
  EXPECT_EQ(caption.FieldByName("Version")->AsString(), "1.00");
  f.ApplyUpdates();
  EXPECT_EQ(Select("select Version from Vozadi where Alias = 'Проба.Новый'")->Value(0, 0).AsString(), "1.00");
  // The check of formulas is gone.
  f.CheckFormula();
  ASSERT_FALSE(ScriptedDialogs()->Journal().empty());
  EXPECT_EQ(ScriptedDialogs()->Journal().back().text, la::kCheckFormulaGone);
}

// The handbook buttons: a layer from the layer handbook's detail, a type
// alone refused where a layer is asked for, a layer type by its code.
TEST_F(LayersDesignerDbTest, HandbookPicks) {
  la::TaxLayers& f = OnLayer();
  TStaticSet& controls = *f.DataSetNo(la::TaxLayers::dnControls);
  f.NavigatorNo(la::TaxLayers::dnControls)->BtnClick(nbInsert);
  EXPECT_EQ(controls.FieldByName("LayerRef")->AsLargeInt(), kLayer);
  DialogPicks::Push(1100);
  ScriptedDialogs()->PushAnswer(mrOk);
  f.HandBook(la::TaxLayers::dnControls, "LayerName");
  EXPECT_EQ(controls.FieldByName("ControlRef")->AsLargeInt(), 1100);
  EXPECT_EQ(controls.FieldByName("LayerName")->AsString(), "Бюджетные заявки");
  // A type without layers: no layer to take.
  DialogPicks::Push(0);
  ScriptedDialogs()->PushAnswer(mrOk);
  EXPECT_EQ(ErrorOf([&] { f.HandBook(la::TaxLayers::dnControls, "LayerName"); }), la::kPickFromDetail);
  controls.Cancel();
  // Cancelled: nothing taken.
  TStaticSet& caption = *f.CaptionSet();
  ScriptedDialogs()->PushAnswer(mrCancel);
  f.HandBook(0, "LayerType");
  EXPECT_EQ(caption.FieldByName("LAYERTYPE")->AsInteger(), 2);
  DialogPicks::Push(3);
  ScriptedDialogs()->PushAnswer(mrOk);
  f.HandBook(0, "LayerType");
  EXPECT_EQ(caption.FieldByName("LAYERTYPE")->AsInteger(), 3);
  EXPECT_EQ(caption.FieldByName("LayerTypeName")->AsString(), "Детализации документов");
  caption.Cancel();
}

// Rights: a right inherited from a group shows checked with its note;
// excluding it on a user's row that has his own grant runs only the
// exclusion's update; granting runs only the insert; groups likewise; the
// headers; the grants the project reads honour the exclusion.
TEST_F(LayersDesignerDbTest, RightsOfUsersAndGroups) {
  // petrov (an economist) is granted 7 on the layer himself too, and the
  // economists hold 7 on it.
  Exec("insert into GroupsRights (ID, GroupRef, RightRef, ObjectID) values (8721101, 8780201, 8674002, 8721001)");
  Exec("insert into UsersRights (ID, UserRef, RightRef, ObjectID, IsReject) values (8721100, 8780102, 8674002, "
       "8721001, 0)");
  la::TaxLayers& f = OnLayer();
  TStaticSet& users = *f.DataSetNo(la::TaxLayers::dnUsers);
  TStaticSet& groups = *f.DataSetNo(la::TaxLayers::dnGroups);
  ASSERT_EQ(users.RecordCount(), 3);
  ASSERT_TRUE(users.Locate("UserRef", Variant(8780102LL)));
  EXPECT_EQ(f.CheckState(la::TaxLayers::dnUsers, "CheckModifyData"), 1);
  EXPECT_EQ(f.CheckText(la::TaxLayers::dnUsers, "InheritedModifyDataRights"), la::kInheritedNote);
  EXPECT_FALSE(f.CanModifyColumn(la::TaxLayers::dnUsers, "CheckModifyData"));
  EXPECT_TRUE(f.CanModifyColumn(la::TaxLayers::dnUsers, "ModifyDataIsReject"));
  EXPECT_FALSE(f.CanModifyColumn(la::TaxLayers::dnUsers, "ExecTaskIsReject"));
  EXPECT_EQ(f.HeaderText("CollapsAll"), "Управление задачами - Нет и Изменение данных - Да");
  EXPECT_TRUE(f.GridNo(la::TaxLayers::dnUsers)->ColumnByFieldName("CheckModifyData")->ReadOnly);
  // A row per user: none added, none deleted.
  EXPECT_NE(ErrorOf([&] { users.Append(); }), "(no error)");
  EXPECT_NE(ErrorOf([&] { groups.Delete(); }), "(no error)");
  EXPECT_EQ(users.RecordCount(), 3);
  // ivanov is an administrator: task management on every layer, inherited.
  ASSERT_TRUE(users.Locate("UserRef", Variant(8780101LL)));
  EXPECT_EQ(f.HeaderText("CollapsAll"), "Управление задачами - Да и Изменение данных - Да");
  // Exclude petrov: only the IsReject update.
  ASSERT_TRUE(users.Locate("UserRef", Variant(8780102LL)));
  f.SetCheckState(la::TaxLayers::dnUsers, "ModifyDataIsReject", 1);
  EXPECT_EQ(f.HeaderText("CollapsModify"), "Изменение данных - Нет");
  // sidorova gets task management: only its insert.
  ASSERT_TRUE(users.Locate("UserRef", Variant(8780103LL)));
  EXPECT_EQ(f.CheckState(la::TaxLayers::dnUsers, "CheckExecTask"), 0);
  EXPECT_NE(ErrorOf([&] { f.SetCheckState(la::TaxLayers::dnUsers, "ExecTaskIsReject", 1); }), "(no error)");
  f.SetCheckState(la::TaxLayers::dnUsers, "CheckExecTask", 1);
  EXPECT_EQ(f.HeaderText("CollapsAll"), "Управление задачами - Да и Изменение данных - Нет");
  EXPECT_EQ(f.CheckText(la::TaxLayers::dnUsers, "CheckExecTask"), "Да");
  // The observers' group gets data changes; the economists lose theirs.
  ASSERT_TRUE(groups.Locate("GroupRef", Variant(8780203LL)));
  f.SetCheckState(la::TaxLayers::dnGroups, "CheckModifyData", 1);
  ASSERT_TRUE(groups.Locate("GroupRef", Variant(8780201LL)));
  EXPECT_EQ(f.CheckState(la::TaxLayers::dnGroups, "CheckModifyData"), 1);
  f.ApplyUpdates();
  auto rows = Select("select ID, UserRef, RightRef, IsReject from UsersRights where ObjectID = 8721001 order by UserRef");
  ASSERT_EQ(rows->RecordCount(), 2);
  EXPECT_EQ(rows->Value(0, "ID").AsInt64(), kUserRights);
  EXPECT_EQ(rows->Value(0, "ISREJECT").AsInt64(), 1);
  EXPECT_EQ(rows->Value(1, "USERREF").AsInt64(), 8780103);
  EXPECT_EQ(rows->Value(1, "RIGHTREF").AsInt64(), 8674001);
  EXPECT_EQ(rows->Value(1, "ISREJECT").AsInt64(), 0);
  rows = Select("select GroupRef, RightRef from GroupsRights where ObjectID = 8721001 order by GroupRef");
  ASSERT_EQ(rows->RecordCount(), 2);
  EXPECT_EQ(rows->Value(1, "GROUPREF").AsInt64(), 8780203);
  // The rights the project reads for petrov: excluded despite his group.
  Ptr<TQueryManager> qm = ProjectQueryManager(project_.get());
  const auto petrov = DatabaseRightGrants(*qm, "petrov");
  EXPECT_FALSE(GrantsHold(petrov, 7, kLayer, 14000000));
  EXPECT_TRUE(GrantsHold(petrov, 7, 1010, 14000000));
  // Read back: petrov's box stays checked (inherited) with the exclusion.
  f.OpenDetail(3);
  ASSERT_TRUE(users.Locate("UserRef", Variant(8780102LL)));
  EXPECT_EQ(f.CheckState(la::TaxLayers::dnUsers, "ModifyDataIsReject"), 1);
  // Lifting the exclusion runs its update back.
  f.SetCheckState(la::TaxLayers::dnUsers, "ModifyDataIsReject", 0);
  f.ApplyUpdates();
  EXPECT_EQ(Select("select IsReject from UsersRights where ID = 8721100")->Value(0, 0).AsInt64(), 0);
  // Taking the group's right back deletes its row.
  f.OpenDetail(4);
  ASSERT_TRUE(groups.Locate("GroupRef", Variant(8780201LL)));
  f.SetCheckState(la::TaxLayers::dnGroups, "CheckModifyData", 0);
  f.ApplyUpdates();
  EXPECT_EQ(Select("select count(*) from GroupsRights where ID = 8721101")->Value(0, 0).AsInt64(), 0);
}

// The owner's facial account on the panel: a code with its lower levels,
// or with the exact mark the code alone.
TEST_F(LayersDesignerDbTest, FilterByFacialAccount) {
  const std::int64_t account = UnFormatCLS("001.02.003.4", "999.99.999.9");
  Exec("update Vozadi set FacialAccCls = " + std::to_string(account) + " where ID = 8721001");
  la::TaxLayers& f = Open();
  ASSERT_TRUE(panel_->Exists(la::kFacialAccParam));
  EXPECT_EQ(panel_->ParamByName(la::kFacialAccParam)->Get_EditMask(), "999.99.999.9");
  const struct {
    const char* code;
    bool exact;
    int rows;
  } cases[] = {{"001.02.000.0", false, 1}, {"001.00.000.0", false, 1}, {"001.03.000.0", false, 0},
               {"001.02.000.0", true, 0},  {"001.02.003.4", true, 1},  {"x'; --", false, -1}};
  const std::int64_t all = Select("select count(*) from Vozadi")->Value(0, 0).AsInt64();
  for (const auto& c : cases) {
    Panel(la::kFacialAccParam, c.code);
    panel_->ParamByName(la::kFacialAccParam)->Set_Checked(c.exact);
    f.OpenCaption();
    TStaticSet& layers = *f.CaptionSet();
    if (c.rows < 0) {
      EXPECT_EQ(layers.RecordCount(), all) << "an unreadable code filters nothing";
      continue;
    }
    EXPECT_EQ(layers.RecordCount(), c.rows) << c.code << " " << c.exact;
    if (c.rows == 1) {
      EXPECT_EQ(layers.FieldByName("ID")->AsLargeInt(), kLayer);
    }
  }
  // Remembered between activations like the texts.
  Panel(la::kFacialAccParam, "001.02.000.0");
  form_->ExecAction(paDeActivate, AutoVariant());
  panel_->DeleteParam(la::kFacialAccParam);
  form_->ExecAction(paActivate, AutoVariant());
  EXPECT_EQ(panel_->ValueByName(la::kFacialAccParam).AsString(), "001.02.000.0");
}

// The shared editors are reached by their registered names over the rows
// of the fields page; what they change comes back to the page.
class TRecordingEditor : public TBaseObject, public virtual IController {
 public:
  std::function<void(IParamValues*)> Run;
  void Perform(IParamValues* params) override { Run(params); }
};

TEST_F(LayersDesignerDbTest, EditorsOfTheFieldsPage) {
  la::TaxLayers& f = OnLayer();
  TStaticSet& fields = *f.DataSetNo(la::TaxLayers::dnFields);
  TCoolGrid* grid = f.GridNo(la::TaxLayers::dnFields);
  auto editor = Make<TRecordingEditor>();
  std::vector<std::string> seen;
  std::string formula;
  for (int i = 0; i < 600; ++i) formula += "ф";
  editor->Run = [&](IParamValues* params) {
    TStaticSet* rows = dynamic_cast<TStaticSet*>(params->AsInterface("ДатаСет").get());
    ASSERT_TRUE(rows);
    const std::string kind = params->AsString("ИмяПоля");
    seen.push_back(kind + ":" + rows->FieldByName("ИмяПоля")->AsString() + "/" + std::to_string(rows->RecordCount()));
    rows->Edit();
    if (kind == "Формула") {
      rows->FieldByName("Формула")->SetAsString(formula);
    } else {
      // The window puts the current field first in the key.
      const TBookmark at = rows->GetBookmark();
      for (rows->First(); !rows->Eof(); rows->Next())
        if (!rows->FieldByName("НатуральныйКлюч")->IsNull()) {
          rows->Edit();
          rows->FieldByName("НатуральныйКлюч")->SetAsInteger(rows->FieldByName("НатуральныйКлюч")->AsInteger() + 1);
          rows->Post();
        }
      rows->GotoBookmark(at);
      rows->Edit();
      rows->FieldByName("НатуральныйКлюч")->SetAsInteger(1);
    }
    rows->Post();
  };
  RegisterController("Платформа.Слои.Интерфейс.ПоказатьФормуРедактирования", Ptr<IController>(editor));
  struct TUnregister {
    ~TUnregister() { UnregisterController("Платформа.Слои.Интерфейс.ПоказатьФормуРедактирования"); }
  } unregister;
  // The formula's edit button: the page's field names, the current field.
  // (The suite's earlier cases change the fields: their names are read.)
  ASSERT_GE(fields.RecordCount(), 2);
  fields.First();
  const std::int64_t firstId = fields.FieldByName("ID")->AsLargeInt();
  fields.Next();
  const std::string second = fields.FieldByName("FIELDNAME")->AsString();
  const std::int64_t secondId = fields.FieldByName("ID")->AsLargeInt();
  const std::string count = std::to_string(fields.RecordCount());
  grid->OnEditButtonClick(grid, grid->ColumnByFieldName("FORMULA"));
  EXPECT_EQ(fields.FieldByName("FIELDNAME")->AsString(), second) << "the current field stays";
  EXPECT_EQ(fields.FieldByName("FORMULA1")->AsString(), formula.substr(0, 512 * 2));
  EXPECT_EQ(fields.FieldByName("FORMULA2")->AsString(), formula.substr(512 * 2));
  f.ApplyUpdates();
  EXPECT_EQ(Select("select Formula2 from LayerFields where ID = " + std::to_string(secondId))->Value(0, 0).AsString(),
            formula.substr(1024));
  // The natural key's ellipsis: the first field already has 1; the second
  // goes first.
  Exec("update LayerFields set NaturalKey = null where RecordIndex = 8721001");
  Exec("update LayerFields set NaturalKey = 1 where ID = " + std::to_string(firstId));
  f.OpenDetail(0);
  ASSERT_TRUE(fields.Locate("ID", Variant(static_cast<long long>(secondId))));
  grid->OnEditButtonClick(grid, grid->ColumnByFieldName("NaturalKey"));
  EXPECT_EQ(fields.FieldByName("NaturalKey")->AsString(), "1");
  EXPECT_EQ(fields.FieldByName("ID")->AsLargeInt(), secondId) << "the current field stays";
  ASSERT_TRUE(fields.Locate("ID", Variant(static_cast<long long>(firstId))));
  EXPECT_EQ(fields.FieldByName("NaturalKey")->AsString(), "2");
  EXPECT_EQ(seen, (std::vector<std::string>{"Формула:" + second + "/" + count, "НатуральныйКлюч:" + second + "/" + count}));
  f.ApplyUpdates();
  auto keys = Select("select NaturalKey from LayerFields where ID in (" + std::to_string(firstId) + ", " +
                     std::to_string(secondId) + ") order by NaturalKey");
  ASSERT_EQ(keys->RecordCount(), 2);
  EXPECT_EQ(keys->Value(0, 0).AsString() + keys->Value(1, 0).AsString(), "12");
  EXPECT_EQ(Select("select count(*) from LayerFields where RecordIndex = 8721001 and NaturalKey is not null")
                ->Value(0, 0).AsInt64(),
            2);
  // The take-from editor needs the field descriptions of the data engine,
  // which this process lacks: one line.
  std::function<TControl*(TControl*)> find = [&](TControl* c) -> TControl* {
    if (c->Name() == "ToolButton3") return c;
    if (auto* w = dynamic_cast<TWinControl*>(c))
      for (TControl* ch : w->ChildControls())
        if (TControl* r = find(ch)) return r;
    return nullptr;
  };
  TControl* button = find(f.Form());
  ASSERT_TRUE(button);
  EXPECT_EQ(button->Caption(), "Получить данные из слоя");
  EXPECT_EQ(ErrorOf([&] { f.TakeFromLayer(); }), "Не удалось создать слой Платформа.Слои.ОписанияПолей");
}

// The users' rights stand under two levels of headers; a folded header
// shows the state of its rights.
TEST_F(LayersDesignerDbTest, RightsHeaders) {
  la::TaxLayers& f = OnLayer();
  TCoolGrid* g = f.GridNo(la::TaxLayers::dnUsers);
  std::vector<std::string> titles;
  for (TColumn* c : g->ActiveColumns()) titles.push_back(std::to_string(c->Title.Level) + " " + c->Title.Caption);
  EXPECT_EQ(titles, (std::vector<std::string>{"0 Код клиента (Кельв)", "0 Организация (Кельв)", "0 Имя пользователя",
                                              "0 Права", "1 Управление задачами", "2 Управление задачами",
                                              "2 Искл. право", "2 Примечание", "1 Изменение данных",
                                              "2 Изменение данных", "2 Искл. право", "2 Примечание"}));
  TStaticSet& users = *f.DataSetNo(la::TaxLayers::dnUsers);
  ASSERT_TRUE(users.Locate("UserRef", Variant(8780101LL)));
  TColumn* all = g->ColumnByFieldName("CollapsAll");
  ASSERT_TRUE(all);
  EXPECT_TRUE(all->Options & coTitleOverSubColumns);
  EXPECT_EQ(g->CellText(users.RecNo() - 1, all), f.HeaderText("CollapsAll"));
}

// The cache menu without the project's layers manager says so.
TEST_F(LayersDesignerDbTest, CacheMenu) {
  la::TaxLayers& f = Open();
  EXPECT_EQ(ErrorOf([&] { f.ClearLayersCache(); }), "модуль TaxLayerTasks немогу получить интерфейс ILayerMan");
  f.ClearSettingsCache();
  EXPECT_EQ(f.DetailPageControl()->Pages(3)->Caption(), "Права пользователей на слой");
}

}  // namespace
}  // namespace vt
