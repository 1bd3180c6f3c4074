// The demo database through the layers manager, as the host uses it: every
// layer opens and saves, the document shows its detail lines, and the
// controllers described in the store resolve through the controller
// factory (an unknown name is the framework's not-registered error).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/dataaccess/DetailSaveBuilders.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/foundation/ControllerFactory.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/Pipelines.h"
#include "lib/foundation/ScriptControllers.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDetails.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SystemFields.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/db/QueryManager.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"
#include "platform/servers/DemoSecondDatabase.h"
#include "platform/servers/Servers.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// What a full start-up installs beyond the manager's own hooks, kept and
// put back so that later suites see the process as they expect.
struct TSavedHooks {
  TLayersManagerHooks manager = LayersManagerHooks();
  TDetailSaveHooks detailSave = DetailSaveHooks();
  TDetailServiceHooks detailService = DetailServiceHooks();
  void Restore() {
    LayersManagerHooks() = manager;
    DetailSaveHooks() = detailSave;
    DetailServiceHooks() = detailService;
  }
};

class DemoDatabaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("demo"); }
  static void TearDownTestSuite() {
    std::remove(path_.c_str());
    std::remove(SecondDemoDatabasePath(path_).c_str());
  }

  void SetUp() override {
    saved_ = TSavedHooks();
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
    // The layers of the second demo database reach it through the database
    // server and the data service, as in the host.
    RegisterOutsideServers();
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    config.UserLogin = "ivanov";
    project_ = OpenDatabaseProject(config);
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
  }
  void TearDown() override {
    manager_ = nullptr;
    DropManager();
    project_ = nullptr;
    saved_.Restore();
  }

  Ptr<ILayer> Open(const std::string& alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    EXPECT_TRUE(layer) << alias;
    if (layer) layer->Open(CoVariables::Create(), false);
    return layer;
  }

  static std::string path_;
  TSavedHooks saved_;
  Ptr<IProject> project_;
  Ptr<TLayersManager> manager_;
};

std::string DemoDatabaseTest::path_;

// The first text field of the layer's own description (role 0, no key):
// not one of the system fields every layer-data layer gets.
TField* EditableText(ILayer& layer) {
  std::vector<std::string> system;
  for (const TSystemFieldSpec& f : SystemFieldsFor(true, false, false)) system.push_back(UpperCase(f.Name));
  Ptr<ILayerFieldsDescription> fields = layer.GetDescription()->GetFieldsDescription();
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    if (fields->GetFieldRole() != 0 || fields->GetFieldType() != 3 || fields->GetNaturalKey() != 0) continue;
    if (std::find(system.begin(), system.end(), UpperCase(fields->GetFieldName())) != system.end()) continue;
    if (TField* f = layer.GetData()->FindField(fields->GetFieldName())) return f;
  }
  return nullptr;
}

TEST_F(DemoDatabaseTest, EveryLayerOpensAndSaves) {
  const std::vector<std::string> aliases = manager_->LayerAliases();
  ASSERT_GE(aliases.size(), 10u);
  int saved = 0;
  // Layers whose opening runs a controller of a unit this engine does not
  // load (the administration tools); their own suites open them.
  const std::vector<std::string> higher = {"Платформа.Компоненты.ИзмененияВДанных"};
  for (const std::string& alias : aliases) {
    SCOPED_TRACE(alias);
    if (std::find(higher.begin(), higher.end(), alias) != higher.end()) continue;
    Ptr<ILayer> layer = Open(alias);
    ASSERT_TRUE(layer);
    TStaticSet& data = *layer->GetData();
    const int layerId = layer->GetLayerID();
    // A row of the layer's own.
    bool found = false;
    for (data.First(); !data.Eof() && !found; data.Next())
      found = data.FieldByName("LayerRef")->AsInteger() == layerId;
    if (!found) continue;
    data.Prior();
    const std::int64_t id = data.FieldByName("ID")->AsLargeInt();
    TField* text = EditableText(*layer);
    if (!text) continue;
    const std::string before = text->AsString();
    try {
      data.Edit();
      // Fields the grid shows read-only are still the layer's stored data.
      text->SetReadOnly(false);
      text->SetAsString(before + "*");
      data.Post();
    } catch (const std::exception& e) {
      FAIL() << "edit: " << e.what();
    }
    try {
      layer->Commit(false);
    } catch (const std::exception& e) {
      FAIL() << "save: " << e.what();
    }

    Ptr<ILayer> again = Open(alias);
    ASSERT_TRUE(again->GetData()->Locate("ID", Variant(static_cast<long long>(id))));
    TField* changed = again->GetData()->FieldByName(text->FieldName());
    EXPECT_EQ(changed->AsString(), before + "*");
    // And back, so that the other cases see the demo as it is.
    again->GetData()->Edit();
    changed->SetReadOnly(false);
    changed->SetAsString(before);
    again->GetData()->Post();
    again->Commit(false);
    ++saved;
  }
  EXPECT_GE(saved, 8);
}

// ivanov, an economist, sees the request in state 1 (З-002).
TEST_F(DemoDatabaseTest, DocumentShowsItsDetailLines) {
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  ASSERT_TRUE(requests->GetData()->Locate("Номер", Variant("З-002")));
  EXPECT_EQ(requests->GetDetailsNames(), std::vector<std::string>{"Строки"});
  Ptr<ILayer> lines = requests->GetDetail("Строки");
  ASSERT_TRUE(lines);
  std::vector<std::int64_t> ids;
  TStaticSet& d = *lines->GetData();
  for (d.First(); !d.Eof(); d.Next())
    if (d.FieldByName("Заявка")->AsInteger() == 11002) ids.push_back(d.FieldByName("ID")->AsLargeInt());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::int64_t>{11103, 11104}));
}

// The lines' natural key (kind of expenses and unit) is unique within one
// request: a line of the second request may repeat a line of the first.
TEST_F(DemoDatabaseTest, LineKeyIsUniqueWithinItsRequestOnly) {
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  ASSERT_TRUE(requests->GetData()->Locate("Номер", Variant("З-002")));
  Ptr<ILayer> lines = requests->GetDetail("Строки");
  ASSERT_TRUE(lines);
  TStaticSet& d = *lines->GetData();
  ASSERT_TRUE(d.Locate("ID", Variant(11103LL)));
  d.Edit();
  d.FieldByName("КодВидаРасходов")->SetAsInteger(1);  // line 11101 of З-001: 1, 383
  d.Post();
  try {
    requests->Commit(false);
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
  // Within the request the key stays unique.
  ASSERT_TRUE(d.Locate("ID", Variant(11104LL)));
  d.Edit();
  d.FieldByName("КодВидаРасходов")->SetAsInteger(1);
  d.FieldByName("КодЕдиницы")->SetAsInteger(383);
  d.Post();
  try {
    requests->Commit(false);
    FAIL() << "saved";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Нарушена уникальность натурального ключа"), std::string::npos) << e.what();
  }
  requests->Rollback(false);
  // A line added to the request takes the request's number.
  Ptr<ILayer> again = Open("Бюджет.Заявки");
  ASSERT_TRUE(again->GetData()->Locate("Номер", Variant("З-002")));
  TStaticSet& l = *again->GetDetail("Строки")->GetData();
  l.Append();
  EXPECT_EQ(l.FieldByName("НомерЗаявки")->AsString(), "З-002");
  l.Cancel();
}

TEST_F(DemoDatabaseTest, PathsReachFieldsDetailsAndHandbooksOfALayer) {
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  ASSERT_TRUE(requests->GetData()->Locate("Номер", Variant("З-002")));
  const Variant self(static_cast<IInterface*>(requests.get()));
  // Fields of the current record, by either name of the property.
  EXPECT_EQ(FindValueInObjects(self, "Поле.Номер").AsString(), "З-002");
  EXPECT_EQ(FindValueInObjects(self, "Field.Номер").AsString(), "З-002");
  EXPECT_TRUE(FindValueInObjects(self, "Поле.НетТакого").IsNull());
  // Details by name.
  const Variant detail = FindValueInObjects(self, "Детализация.Строки");
  ASSERT_TRUE(detail.IsInterface());
  Ptr<ILayer> lines = detail.AsItf<ILayer>();
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines, requests->GetDetail("Строки"));
  ASSERT_TRUE(lines->GetData()->Locate("ID", Variant(11104LL)));

  // Handbooks of reference fields, positioned on the record referred to:
  // as dotted attributes and as paths.
  EXPECT_EQ(lines->Get_Attribute("ВидРасходов.Наименование").AsString(), "Приобретение основных средств");
  EXPECT_EQ(lines->Get_Attribute("Единица.Сокращение").AsString(), "шт");
  EXPECT_EQ(lines->Get_Attribute("КодВидаРасходов.Наименование").AsString(), "Приобретение основных средств");
  EXPECT_EQ(FindValueInObjects(detail, "Справочник.ВидРасходов.Поле.Наименование").AsString(),
            "Приобретение основных средств");
  EXPECT_EQ(FindValueInObjects(self, "Детализация.Строки.Справочник.Единица.Поле.Код").AsInt(), 796);
  // A field without a handbook: the accessor says so.
  try {
    lines->Get_Attribute("Примечание.Наименование");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Не удалось получить справочник Примечание для слоя Бюджет.Заявки.Строки");
  }

  // Writing through the fields accessor edits the current record (of the
  // lines opened for editing: a document's detail is read-only here).
  lines = Open("Бюджет.Заявки.Строки");
  ASSERT_TRUE(lines->GetData()->Locate("ID", Variant(11104LL)));
  lines->GetData()->FieldByName("Примечание")->SetReadOnly(false);
  lines->GetData()->FieldByName("Единица")->SetReadOnly(false);
  lines->GetData()->FieldByName("КодЕдиницы")->SetReadOnly(false);
  SetValueInObjects(Variant(static_cast<IInterface*>(lines.get())), "Поле.Примечание", Variant("через путь"));
  EXPECT_EQ(lines->GetData()->State(), TDataSetState::dsEdit);
  EXPECT_EQ(lines->GetData()->FieldByName("Примечание")->AsString(), "через путь");
  // A record that names no unit: no handbook record, unless "@" asks for
  // the handbook anyway.
  lines->GetData()->FieldByName("Единица")->Clear();
  lines->GetData()->FieldByName("КодЕдиницы")->Clear();
  auto* own = dynamic_cast<TLayer*>(lines.get());
  ASSERT_TRUE(own);
  Ptr<IPropsAccessor> handbooks;
  ASSERT_TRUE(own->CheckOverridingAccessor("Справочник", handbooks));
  EXPECT_TRUE(handbooks->Get_PropValue("Единица").IsNull());
  Ptr<ILayer> units = handbooks->Get_PropValue("@Единица").AsItf<ILayer>();
  ASSERT_TRUE(units);
  EXPECT_EQ(units->GetAlias(), "НСИ.ЕдиницыИзмерения");
  EXPECT_TRUE(lines->Get_Attribute("Единица.Сокращение").IsNull());
  lines->GetData()->Cancel();

  // The property listing names the three accessors.
  std::vector<std::string> names;
  Ptr<IList> props = Query<IObject>(requests)->EnumProps();
  for (int i = 0; i < props->Count(); ++i) {
    Ptr<IParamValues> row = props->Get(i).AsItf<IParamValues>();
    const Variant value = row->Get_Value(accPropParams[2]);
    if (value.IsInterface() && Query<IPropsAccessor>(value.AsItf<IInterface>()) &&
        !Query<ILayer>(value.AsItf<IInterface>()))
      names.push_back(row->AsString(accPropParams[0]));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Детализация", "Поле", "Справочник"}));
}

TEST_F(DemoDatabaseTest, LineNamingNoRecordOfItsHandbookIsRefused) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& d = *lines->GetData();
  // The suite shares one database: an earlier case may have saved the line.
  ASSERT_TRUE(d.Locate("ID", Variant(11103LL)));
  const int storedKind = d.FieldByName("КодВидаРасходов")->AsInteger();
  const int storedUnit = d.FieldByName("КодЕдиницы")->AsInteger();
  struct TCase {
    const char* field;
    int value;
    const char* handbook;
  };
  // A code no kind of expenses has; a code of a unit (another handbook);
  // a code of a kind of expenses given as a unit.
  const TCase cases[] = {{"КодВидаРасходов", 99, "НСИ.ВидыРасходов"},
                         {"КодВидаРасходов", 796, "НСИ.ВидыРасходов"},
                         {"КодЕдиницы", 1, "НСИ.ЕдиницыИзмерения"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + std::to_string(c.value));
    ASSERT_TRUE(d.Locate("ID", Variant(11103LL)));
    d.Edit();
    // Typed into the field the value is refused at once (the handbook's
    // validation); written past it, the save refuses it.
    EXPECT_THROW(d.FieldByName(c.field)->SetAsInteger(c.value), std::exception);
    layertest::SetUnchecked(d.FieldByName(c.field), Variant(static_cast<long long>(c.value)));
    d.Post();
    try {
      lines->Commit(false);
      FAIL() << "saved";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("Нарушение ссылочной целостности: не найдена запись в слое [") +
                                           c.handbook + "]"),
                std::string::npos)
          << e.what();
    }
    lines->Rollback(false);
  }
  // The line keeps its stored values; a code of its own handbook saves and
  // the line's natural key takes the handbook records' keys.
  Ptr<ILayer> again = Open("Бюджет.Заявки.Строки");
  TStaticSet& a = *again->GetData();
  ASSERT_TRUE(a.Locate("ID", Variant(11103LL)));
  EXPECT_EQ(a.FieldByName("КодВидаРасходов")->AsInteger(), storedKind);
  EXPECT_EQ(a.FieldByName("КодЕдиницы")->AsInteger(), storedUnit);
  a.Edit();
  a.FieldByName("КодВидаРасходов")->SetAsInteger(3);
  a.FieldByName("КодЕдиницы")->SetAsInteger(383);
  a.Post();
  again->Commit(false);
  Ptr<ILayer> saved = Open("Бюджет.Заявки.Строки");
  ASSERT_TRUE(saved->GetData()->Locate("ID", Variant(11103LL)));
  EXPECT_EQ(saved->GetData()->FieldByName("NaturalKey")->AsString(), "3,383");
  // And back.
  saved->GetData()->Edit();
  saved->GetData()->FieldByName("КодВидаРасходов")->SetAsInteger(storedKind);
  saved->GetData()->FieldByName("КодЕдиницы")->SetAsInteger(storedUnit);
  saved->GetData()->Post();
  saved->Commit(false);
}

// Every row of the shared layer-data table, each value as text: what a
// refused save must leave as it was.
std::vector<std::string> LayerDataRows(TLayersManager& manager) {
  Ptr<TQueryManager> qm = manager.GetQueryManager();
  qm->ResetParams();
  qm->ProcessQuery(true, "SELECT * FROM LayerData ORDER BY ID");
  Ptr<TStaticSet> rows = qm->GetSource();
  std::vector<std::string> out;
  for (int row = 0; row < rows->RecordCount(); ++row) {
    std::string text;
    for (int k = 0; k < rows->FieldCount(); ++k) {
      const Variant v = rows->Value(row, k);
      if (!v.IsClear()) text += rows->Fields(k)->FieldName() + "=" + v.AsString() + " ";
    }
    out.push_back(text);
  }
  return out;
}

// The rows only one of the two lists holds, each marked "-" or "+".
std::string ChangedRows(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::string text;
  for (const std::string& row : before)
    if (std::find(after.begin(), after.end(), row) == after.end()) text += "- " + row + "\n";
  for (const std::string& row : after)
    if (std::find(before.begin(), before.end(), row) == before.end()) text += "+ " + row + "\n";
  return text;
}

// A reference field holding an identifier is saved only when that names a
// record of the layer it refers to: a record of another layer and a record
// of none are refused, on a change of a line, on a new line (an orphan line
// of no request) and on a line saved with its request; nothing of the save
// reaches the database.
TEST_F(DemoDatabaseTest, ReferenceNamingNoRecordOfItsLayerIsRefused) {
  struct TCase {
    const char* what;
    const char* route;  // "modify" 11104, "insert" a line of its own, "detail" a line of request З-002
    std::vector<std::pair<const char*, long long>> values;
    const char* layer;
    long long id;
  };
  const TCase cases[] = {
      {"an organisation as kind of expenses", "modify", {{"ВидРасходов", 10102}}, "НСИ.ВидыРасходов", 10102},
      {"no record as kind of expenses", "modify", {{"ВидРасходов", 99999}}, "НСИ.ВидыРасходов", 99999},
      {"a kind of expenses as unit", "modify", {{"Единица", 10003}}, "НСИ.ЕдиницыИзмерения", 10003},
      {"a line as its own request", "modify", {{"Заявка", 11104}}, "Бюджет.Заявки", 11104},
      {"an orphan line: no request", "insert", {{"Заявка", 99999}, {"ВидРасходов", 10003}}, "Бюджет.Заявки", 99999},
      {"an organisation as request", "insert", {{"Заявка", 10101}, {"ВидРасходов", 10003}}, "Бюджет.Заявки", 10101},
      {"a new line naming no kind", "insert", {{"Заявка", 11002}, {"ВидРасходов", 99999}}, "НСИ.ВидыРасходов", 99999},
      {"a line of a request naming an organisation", "detail", {{"ВидРасходов", 10101}}, "НСИ.ВидыРасходов", 10101},
  };
  const std::vector<std::string> before = LayerDataRows(*manager_);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string route = c.route;
    Ptr<ILayer> saved = Open(route == "detail" ? "Бюджет.Заявки" : "Бюджет.Заявки.Строки");
    Ptr<ILayer> lines = saved;
    if (route == "detail") {
      ASSERT_TRUE(saved->GetData()->Locate("Номер", Variant("З-002")));
      lines = saved->GetDetail("Строки");
      ASSERT_TRUE(lines);
    }
    TStaticSet& d = *lines->GetData();
    if (route == "modify") {
      // A change of another line in the same save is not kept either.
      ASSERT_TRUE(d.Locate("ID", Variant(11103LL)));
      d.Edit();
      d.FieldByName("Количество")->SetAsFloat(7);
      d.Post();
      ASSERT_TRUE(d.Locate("ID", Variant(11104LL)));
      d.Edit();
    } else {
      d.Append();
      d.FieldByName("Количество")->SetAsFloat(1);
    }
    // Past the handbook's validation at the field change: the save's own
    // check is what is tested.
    for (const auto& [field, value] : c.values) layertest::SetUnchecked(d.FieldByName(field), Variant(value));
    d.Post();
    try {
      saved->Commit(false);
      ADD_FAILURE() << "saved";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Нарушение ссылочной целостности: не найдена запись в слое [") +
                                           c.layer + "]:\r\nID = " + std::to_string(c.id));
    }
    saved->Rollback(false);
    EXPECT_EQ(ChangedRows(before, LayerDataRows(*manager_)), "");
  }
  // With the referential checks switched off the value is not looked up.
  struct TSwitchOff {
    TSwitchOff() { SystemProperties::Set("Платформа.ОтключитьКонтрольСсылочнойЦелостности", "1"); }
    ~TSwitchOff() { SystemProperties::Set("Платформа.ОтключитьКонтрольСсылочнойЦелостности", ""); }
  };
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& d = *lines->GetData();
  ASSERT_TRUE(d.Locate("ID", Variant(11104LL)));
  const Variant kind = d.FieldByName("ВидРасходов")->Value();
  {
    TSwitchOff off;
    d.Edit();
    layertest::SetUnchecked(d.FieldByName("ВидРасходов"), Variant(99999LL));
    d.Post();
    EXPECT_NO_THROW(lines->Commit(false));
  }
  // A line whose other fields change saves although its reference names no
  // record: only the references a save changes are looked up.
  d.Edit();
  d.FieldByName("Количество")->SetAsFloat(3);
  d.Post();
  EXPECT_NO_THROW(lines->Commit(false));
  d.Edit();
  layertest::SetAny(d.FieldByName("ВидРасходов"), kind);
  d.FieldByName("Количество")->SetAsFloat(2);
  d.Post();
  lines->Commit(false);
  EXPECT_EQ(LayerDataRows(*manager_).size(), before.size());
}

// A line added on its own, naming its request and its kind of expenses,
// takes the request's number and the kind's code from them (what its
// request's detail and its natural key are built from): it is shown among
// the request's lines, and the next new line of another kind does not clash
// with it, while a second line of the same kind and unit still does.
TEST_F(DemoDatabaseTest, NewLineTakesTheValuesItsRequestAndKeyAreBuiltFrom) {
  auto append = [&](long long request, long long kind) {
    Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
    TStaticSet& d = *lines->GetData();
    d.Append();
    layertest::SetAny(d.FieldByName("Заявка"), Variant(request));
    layertest::SetAny(d.FieldByName("ВидРасходов"), Variant(kind));
    d.FieldByName("Количество")->SetAsFloat(1);
    d.Post();
    lines->Commit(false);
    return d.FieldByName("ID")->AsLargeInt();
  };
  auto linesOf = [&](const char* number) {
    std::vector<std::string> rows;
    Ptr<ILayer> requests = Open("Бюджет.Заявки");
    EXPECT_TRUE(requests->GetData()->Locate("Номер", Variant(number)));
    TStaticSet& d = *requests->GetDetail("Строки")->GetData();
    for (d.First(); !d.Eof(); d.Next())
      rows.push_back(d.FieldByName("ID")->AsString() + ":" + d.FieldByName("НомерЗаявки")->AsString() + ":" +
                     d.FieldByName("КодВидаРасходов")->AsString());
    return rows;
  };
  const std::int64_t first = append(11002, 10003);
  const std::int64_t second = append(11002, 10002);
  const std::vector<std::string> shown = linesOf("З-002");
  EXPECT_NE(std::find(shown.begin(), shown.end(), std::to_string(first) + ":З-002:3"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), std::to_string(second) + ":З-002:2"), shown.end());
  try {
    append(11002, 10003);
    ADD_FAILURE() << "a second line of the same kind and unit saved";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Нарушена уникальность натурального ключа"), std::string::npos) << e.what();
  }
  // A line moved to another request goes with its number. ivanov, an
  // economist, sees requests in state 1 only: З-001 is put there meanwhile.
  auto stateOfFirst = [&](int state) {
    Ptr<TQueryManager> qm = manager_->GetQueryManager();
    qm->BeginUpdates();
    qm->ProcessQuery(false, "UPDATE LayerData SET IntField01 = " + std::to_string(state) + " WHERE ID = 11001");
    qm->EndUpdates();
  };
  stateOfFirst(1);
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& d = *lines->GetData();
  ASSERT_TRUE(d.Locate("ID", Variant(static_cast<long long>(first))));
  d.Edit();
  layertest::SetAny(d.FieldByName("Заявка"), Variant(11001LL));
  d.Post();
  lines->Commit(false);
  const std::vector<std::string> moved = linesOf("З-001");
  EXPECT_NE(std::find(moved.begin(), moved.end(), std::to_string(first) + ":З-001:3"), moved.end());
  // The suite shares the database: the lines go again.
  for (const std::int64_t id : {first, second}) {
    ASSERT_TRUE(d.Locate("ID", Variant(static_cast<long long>(id))));
    d.Delete();
  }
  lines->Commit(false);
  stateOfFirst(2);
}

// Whether a macro's "LayerData" reaches the layer's data: the solver hands
// an adapter over the layer's dataset; without the solver the layer runs the
// macro itself and hands itself.
bool LayerDataOf(const Variant& value, ILayer& layer) {
  Ptr<IInterface> itf = value.IsInterface() ? value.AsInterface() : nullptr;
  if (!itf) return false;
  if (auto* adapter = dynamic_cast<TDataSetAdapter*>(itf.get())) return adapter->DataSet() == layer.GetData();
  return Query<ILayer>(itf).get() == &layer;
}

TEST_F(DemoDatabaseTest, ExportAndImportRunTheExchangeMacroOfTheLayer) {
  Ptr<ILayer> layer = Open("НСИ.ВидыРасходов");
  auto* own = dynamic_cast<TLayer*>(layer.get());
  ASSERT_TRUE(own);
  Ptr<IDravoScriptExecutor> executor = manager_->GetScriptExecutor();
  std::vector<std::string> seen;
  for (const char* procedure : {"Экспорт", "Импорт"})
    executor->RegisterRoutine(procedure, [&, procedure](Variant& args) {
      auto values = args.At(args.ArrayLow()).AsItf<IVariables>();
      std::string code = values->Has("ExportCode") ? "Export=" + values->Value("ExportCode").AsString()
                                                   : "Import=" + values->Value("ImportCode").AsString();
      seen.push_back(std::string(procedure) + "|" + code + "|" + values->Value("LayerAlias").AsString() + "|" +
                     (LayerDataOf(values->Value("LayerData"), *layer) ? "layer" : "?") + "|" +
                     (values->Value("LayerContext").AsItf<IVariables>() == layer->GetContextParams() ? "context"
                                                                                                  : "?"));
      return Variant();
    });
  own->ExportData(7);
  own->ImportData(3);
  EXPECT_EQ(seen, (std::vector<std::string>{"Экспорт|Export=7|НСИ.ВидыРасходов|layer|context",
                                            "Импорт|Import=3|НСИ.ВидыРасходов|layer|context"}));
  // Without a routine the script is not found: a loud error, not silence.
  executor->UnregisterRoutine("Экспорт");
  EXPECT_THROW(own->ExportData(1), EDravoScriptNotFound);
}

TEST_F(DemoDatabaseTest, DescribedControllersResolve) {
  // A pipeline is built once and shared.
  Ptr<IController> pipeline = CreateController("Демо.Отрицание");
  ASSERT_TRUE(pipeline);
  EXPECT_TRUE(dynamic_cast<TPipeline2*>(pipeline.get()));
  EXPECT_EQ(CreateController("демо.отрицание").get(), pipeline.get());
  Ptr<IParamValues> bag = NewParams({{"Значение", Variant(true)}});
  pipeline->Perform(bag.get());
  EXPECT_FALSE(bag->Get_Value("Значение").AsBool());

  // A script controller is shared while its description reads the same.
  Ptr<IController> script = CreateController("Демо.Сценарии.Приветствие");
  ASSERT_TRUE(script);
  auto* dravo = dynamic_cast<TDravoController*>(script.get());
  ASSERT_TRUE(dravo);
  EXPECT_EQ(dravo->Node(), "Приветствие");
  EXPECT_EQ(dravo->OutputNames(), std::vector<std::string>{"Приветствие"});
  EXPECT_EQ(CreateController("Демо.Сценарии.Приветствие").get(), script.get());

  // A name described nowhere: the framework's not-registered error.
  EXPECT_THROW(CreateController("Демо.НетТакого"), EControllerNotRegistered);
  // A plain description (neither pipeline nor script) names no controller
  // of its own; the registered one answers.
  EXPECT_TRUE(CreateController("Платформа.КонтроллерОтрицания"));
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// A store without the controller-description layers.
class BareStoreControllersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = TSavedHooks();
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
    path_ = dbtest::CopyTemplateDatabase("bare-controllers");
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    project_ = OpenDatabaseProject(config);
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
  }
  void TearDown() override {
    manager_ = nullptr;
    DropManager();
    project_ = nullptr;
    saved_.Restore();
    std::remove(path_.c_str());
  }
  std::string path_;
  TSavedHooks saved_;
  Ptr<IProject> project_;
  Ptr<TLayersManager> manager_;
};

TEST_F(BareStoreControllersTest, UnknownNameIsNotRegisteredNotAMissingLayer) {
  try {
    CreateController("Демо.НетТакого");
    FAIL() << "no error";
  } catch (const EControllerNotRegistered& e) {
    EXPECT_NE(std::string(e.what()).find("Демо.НетТакого"), std::string::npos) << e.what();
  }
  // Registered names still answer.
  EXPECT_TRUE(CreateController("Платформа.КонтроллерОтрицания"));
}

}  // namespace
}  // namespace vt
