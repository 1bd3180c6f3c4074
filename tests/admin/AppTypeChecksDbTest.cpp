// The applied-type and mask checks by their registered names over the
// embedded demo database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/admin/AppTypeChecks.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/HostAdapters.h"
#include "platform/automation/OutputComponent.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/db/QueryManager.h"
#include "lib/dataaccess/SaveChecks.h"
#include "lib/layer/LayersManager.h"
#include "platform/dataset/StaticSet.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"
#include "lib/dataaccess/VersionsHelper.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "platform/db/DbFixture.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// Fixture for the checks that need the demo database. The file is built once per suite, while
// SetUp starts the manager on what OwnCopy gives for it, so rows changed by one test stay out of
// the next. The derived fixtures inherit the static pair, so googletest runs it again for each of
// their suites and path_ is assigned anew.
class AppTypeChecksDb : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("app_type_checks"); }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }
  void SetUp() override { Start(OwnCopy(path_), VANTOR_DEMO_CONFIG); }

  // A dataset of codes, its rows saved (no pending change).
  static Ptr<TStaticSet> Codes(const std::vector<std::string>& values) {
    auto ds = Make<TStaticSet>();
    ds->AddFieldDef("Код", TFieldType::ftString, 40);
    ds->AddFieldDef("Имя", TFieldType::ftString, 40);
    ds->Open();
    // Cached updates must be on before the rows are appended, and CommitUpdates must come after
    // the last Post. Only then does UpdatesPending tell of the changes made by the controller and
    // not of the rows put in here.
    ds->SetCachedUpdates(true);
    for (const std::string& v : values) {
      ds->Append();
      // An empty string leaves the code unset, which gives the cases a row without a value. Its
      // second column still gets ".x".
      if (!v.empty()) ds->FieldByName("Код")->SetAsString(v);
      ds->FieldByName("Имя")->SetAsString(v + ".x");
      ds->Post();
    }
    ds->CommitUpdates();
    return ds;
  }
  // Walks the whole dataset and leaves the cursor at the end, so a caller that needs a current
  // record must position it again. An unset field comes out as an empty string, which is what the
  // expected lists hold for it.
  static std::vector<std::string> Column(TStaticSet& ds, const char* field) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName(field)->AsString());
    return out;
  }
  // Runs the controller through its registered name with the parameters a caller would pass. An
  // empty pattern, minimum or maximum is left out of the bag altogether, so "" in a case means
  // that the parameter is absent, not that it is blank. The bounds go in as text.
  static void RunMask(const Ptr<TStaticSet>& ds, const std::string& fields, const std::string& pattern,
                      const std::string& minimum, const std::string& maximum) {
    Ptr<IParamValues> bag = NewParams();
    // The adapter wraps the caller's own dataset, so the repaired values are read back from ds
    // after Perform and nothing is returned.
    bag->Set_Value("Данные", Variant(Ptr<IInterface>(NewDataSetAdapter(ds, nullptr))));
    bag->Set_Value("Поле", Variant(fields));
    if (!pattern.empty()) bag->Set_Value("ФорматПреобразованияМаски", Variant(pattern));
    if (!minimum.empty()) bag->Set_Value("МинДлинаМаски", Variant(minimum));
    if (!maximum.empty()) bag->Set_Value("МаксДлинаМаски", Variant(maximum));
    CreateController("Платформа.ПроверитьМаскуВДанных")->Perform(bag.get());
  }

  static inline std::string path_;
};

TEST_F(AppTypeChecksDb, TheMaskControllerRepairsTheGivenDataInPlace) {
  struct Case {
    const char* name;
    const char* pattern;
    const char* minimum;
    const char* maximum;
    std::vector<std::string> values, expected;
  };
  const std::vector<Case> cases = {
      {"pad left", "", "5", "", {"7", "12.5", "123456", ""}, {"00007", "00125", "123456", ""}},
      {"pad right", "", "-5", "", {"7", "12345"}, {"70000", "12345"}},
      {"keep the first", "", "", "-3", {"12345", "12"}, {"123", "12"}},
      {"keep the last", "", "", "3", {"12345", "1.2.3.4"}, {"345", "234"}},
      {"pattern alone", " 3,2,'-',1 ", "", "", {"12345", "7", "1"}, {"34-5", "00-7", "00-1"}},
      // With both bounds set a value outside them is reformatted, one inside
      // them is left as it is.
      {"pattern within bounds", "\"LPAD 5 '0'\",4,3,2,1", "5", "8", {"123", "123456"}, {"00123", "123456"}},
      {"nothing asked", "", "", "", {"7", "1.5"}, {"7", "1.5"}},
  };
  for (const Case& c : cases) {
    Ptr<TStaticSet> ds = Codes(c.values);
    RunMask(ds, "Код", c.pattern, c.minimum, c.maximum);
    EXPECT_EQ(Column(*ds, "Код"), c.expected) << c.name;
    // Only the named field changes, and nothing is committed.
    std::vector<std::string> names;
    for (const std::string& v : c.values) names.push_back(v + ".x");
    EXPECT_EQ(Column(*ds, "Имя"), names) << c.name;
    // Changes must be pending exactly when a value of the case differs from its expected one. This
    // catches both a controller that commits by itself and one that writes to rows which were
    // already right.
    EXPECT_EQ(ds->UpdatesPending(), c.values != c.expected) << c.name;
  }
  // Several fields, separators stripped in both.
  Ptr<TStaticSet> ds = Codes({"1.2345"});
  // The field list is split at the comma and the blank after it is dropped, so the second name is
  // found as "Имя".
  RunMask(ds, "Код, Имя", "", "", "5");
  EXPECT_EQ(Column(*ds, "Код"), std::vector<std::string>{"12345"});
  // The letter has to go along with the dots here: with the x kept, the last five characters would
  // be "2345x".
  EXPECT_EQ(Column(*ds, "Имя"), std::vector<std::string>{"12345"});  // "1.2345.x": stripped, then the last 5
}

TEST_F(AppTypeChecksDb, TheMaskControllerRefusesBadInput) {
  // Gives the message of the exception, or an empty string when nothing was thrown. Comparing with
  // a full message therefore also fails if the call is accepted.
  auto errorOf = [](const std::function<void()>& run) {
    try {
      run();
    } catch (const Exception& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  Ptr<TStaticSet> ds = Codes({"7"});
  // A list made of a comma and blanks names no field, and is refused as if the fields had not been
  // given.
  EXPECT_EQ(errorOf([&] { RunMask(ds, " , ", "", "5", ""); }),
            "TCheckFieldMaskInDataController: Не заданы поля для преобразования");
  // Here the data parameter is present but holds a text where a dataset is expected. The next
  // check leaves the parameter out, and there only its name is looked for in the message.
  EXPECT_EQ(errorOf([&] {
              Ptr<IParamValues> bag = NewParams();
              bag->Set_Value("Данные", Variant("текст"));
              bag->Set_Value("Поле", Variant("Код"));
              CreateController("Платформа.ПроверитьМаскуВДанных")->Perform(bag.get());
            }),
            "TCheckFieldMaskInDataController: Не заданы данные для преобразования");
  EXPECT_NE(errorOf([&] {
              Ptr<IParamValues> bag = NewParams();
              bag->Set_Value("Поле", Variant("Код"));
              CreateController("Платформа.ПроверитьМаскуВДанных")->Perform(bag.get());
            }).find("Данные"),
            std::string::npos);
  // The bounds are compared by size without their signs: -4 allows four characters, which is less
  // than the six required.
  EXPECT_EQ(errorOf([&] { RunMask(ds, "Код", "", "6", "-4"); }),
            "Минимальная (или рассчитанная по контексту) длина маски больше максимальной заданной");
  // The length of a pattern is checked against the bounds before a value is touched: "3,2,1"
  // yields three characters where five are the minimum, and "4,3,2,1" below yields four where
  // three are the maximum.
  EXPECT_EQ(errorOf([&] { RunMask(ds, "Код", "3,2,1", "5", ""); }),
            "Строка форматирования меньше минимальной длины маски");
  EXPECT_EQ(errorOf([&] { RunMask(ds, "Код", "4,3,2,1", "", "3"); }),
            "Строка форматирования больше максимальной длины маски");
  // The message counts pattern elements from one, so the gap between the two commas is element 2.
  EXPECT_EQ(errorOf([&] { RunMask(ds, "Код", "1,,2", "", ""); }), "Не задан 2 символ в строке форматирования маски");
  EXPECT_EQ(errorOf([&] { RunMask(ds, "Код", "", "100000", ""); }), "Минимальная длина маски больше 32767");
  EXPECT_NE(errorOf([&] { RunMask(ds, "Нет", "", "5", ""); }).find("Нет"), std::string::npos);
  // The calls above share one dataset, and several of them ask for a minimum of five or more. The
  // value still being "7" shows that each refusal came before the row was changed.
  EXPECT_EQ(Column(*ds, "Код"), std::vector<std::string>{"7"});
}

// Adds a small table for the repairs that work by SQL statements. Layer 10 has two rows in version
// 1 and one in version 2, and the single row of layer 11 is there to show that other layers are
// left alone. Read returns the rows by ID, so position n in an expected list is row n.
class AppTypeTableRepairDb : public AppTypeChecksDb {
 protected:
  void SetUp() override {
    AppTypeChecksDb::SetUp();
    // The constraint on Other lets a test make the database itself refuse a repair. NULL passes
    // it, so only row 1, whose Other is '1', can break it when padded to six characters or more.
    Sql("CREATE TABLE MaskRepairCheck (ID INTEGER NOT NULL PRIMARY KEY, LayerRef INTEGER, LayerVersion INTEGER, "
        "Code VARCHAR(20), Other VARCHAR(20), CONSTRAINT CK_MaskRepairCheck CHECK (Other IS NULL OR "
        "char_length(Other) < 6))");
    Sql("INSERT INTO MaskRepairCheck VALUES (1, 10, 1, '7', '1')");
    Sql("INSERT INTO MaskRepairCheck VALUES (2, 10, 1, '123456789', NULL)");
    Sql("INSERT INTO MaskRepairCheck VALUES (3, 10, 2, '123', NULL)");
    Sql("INSERT INTO MaskRepairCheck VALUES (4, 11, 1, '7', NULL)");
  }
  void Sql(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    // The query manager is shared by the helpers and the code under test, so parameters of an
    // earlier statement are dropped before a new text is run.
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  std::vector<std::string> Read(const char* column) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, std::string("SELECT ") + column + " FROM MaskRepairCheck ORDER BY ID");
    return Column(*qm->GetSource(), column);
  }
  // The layer is fixed at 10 and the version comes from the caller, with -1 meaning that the
  // version is not restricted.
  void Repair(const TAppTypeCheckSettings& s, const std::vector<std::string>& columns, std::int64_t version) {
    RepairMaskInTable(*manager_->GetQueryManager(), s, MaskBoundsFor(s, {}), "MaskRepairCheck", columns, 10,
                      version);
  }
};

// Compares only the generated text and runs nothing against the table. The layer and the version
// stay as question marks, so whoever executes the statements has to bind the layer first and then,
// if the last argument was true, the version.
TEST_F(AppTypeTableRepairDb, StatementsAsBuilt) {
  TAppTypeCheckSettings s;
  s.Minimum = 5;
  // This comes to 8, a positive maximum that keeps the end of the value. For a text of nine
  // characters SUBSTR starts at 9-7=2 and takes eight, which drops the first character.
  s.Maximum = -3 + 11;
  EXPECT_EQ(MaskRepairStatements(s, MaskBoundsFor(s, {}), "T", "C", true),
            (std::vector<std::string>{
                "UPDATE T SET C=LPAD(C,5,'0') WHERE (C is NOT NULL) AND (LayerRef=?) AND (LayerVersion=?) AND "
                "(char_length(C)<5)",
                "UPDATE T SET C=SUBSTR(C,char_length(C)-7,8) WHERE (C is NOT NULL) AND (LayerRef=?) AND "
                "(LayerVersion=?) AND (char_length(C)>8)"}));
  // Type 2 with a pattern replaces the padding statement by one that rebuilds the value piece by
  // piece. The cut to the maximum stays a separate second statement, and with -8 it takes the
  // first eight characters.
  s.ConversionType = 2;
  s.Pattern = "\"LPAD 5 '0'\",4,3,2,1";
  s.Maximum = -8;
  const std::vector<std::string> p = MaskRepairStatements(s, MaskBoundsFor(s, {}), "T", "C", false);
  ASSERT_EQ(p.size(), 2u);
  // Searching backwards from position 0 makes this a test of the beginning of the text. For '123'
  // the padded value is '00123', so the start is 5-4=1 and the first piece is '0'; COALESCE
  // supplies '0' where SUBSTR gives NULL.
  EXPECT_EQ(p[0].rfind("UPDATE T SET C = COALESCE(SUBSTR(LPAD(C,5,'0'),char_length(LPAD(C,5,'0'))-4,1),'0') || ", 0),
            0u);
  // Outside the bounds that are set.
  EXPECT_NE(p[0].find(" WHERE (C is NOT NULL) AND (LayerRef=?) AND ((char_length(C)<5) OR (char_length(C)>8))"),
            std::string::npos);
  EXPECT_EQ(p[1], "UPDATE T SET C=SUBSTR(C,1,8) WHERE (C is NOT NULL) AND (LayerRef=?) AND (char_length(C)>8)");
}

TEST_F(AppTypeTableRepairDb, RepairsTheLayersRowsInTheTable) {
  TAppTypeCheckSettings s;
  s.Minimum = 5;
  s.Maximum = 8;
  // The property is reached through static calls and may still hold what another test left there,
  // so it gets a known value before the repair.
  SystemProperties::Set(kDisableRefIntegrityProperty, "");
  Repair(s, {"Code"}, -1);
  // '7' and '123' are shorter than five and are padded, while '123456789' has nine characters and
  // loses its first. Rows of versions 1 and 2 both change because the version passed is -1.
  EXPECT_EQ(Read("Code"), (std::vector<std::string>{"00007", "23456789", "00123", "7"}));  // layer 11 untouched
  EXPECT_EQ(SystemProperties::Get(kDisableRefIntegrityProperty), "");
}

TEST_F(AppTypeTableRepairDb, APatternWithinBothBoundsOfOneVersion) {
  TAppTypeCheckSettings s;
  s.ConversionType = 2;
  s.Pattern = "\"LPAD 5 '0'\",4,3,2,1";
  s.Minimum = 5;
  s.Maximum = 8;
  Repair(s, {"Code"}, 2);
  // Only row 3 belongs to version 2. Rows 1 and 2 are outside the bounds as well, but keep their
  // values because they are in version 1.
  EXPECT_EQ(Read("Code"), (std::vector<std::string>{"7", "123456789", "00123", "7"}));
}

TEST_F(AppTypeTableRepairDb, AFailingOrUnknownRepairChangesNothingAndClearsTheProperty) {
  TAppTypeCheckSettings s;
  s.ConversionType = 1;
  s.Minimum = 7;  // the table's check refuses Other of 6 or more
  // The property starts as "1" here, yet it has to be empty after the failure: the repair clears
  // it on the way out and does not put the former value back.
  SystemProperties::Set(kDisableRefIntegrityProperty, "1");
  // Code can be padded to '0000007', but Other of row 1 would become '0000001', seven characters
  // that the constraint refuses. The columns go as one unit, so the Code values must return to
  // what they were too.
  EXPECT_THROW(Repair(s, {"Code", "Other"}, -1), Exception);
  EXPECT_EQ(SystemProperties::Get(kDisableRefIntegrityProperty), "");
  EXPECT_EQ(Read("Code"), (std::vector<std::string>{"7", "123456789", "123", "7"}));  // rolled back
  // A column has to match a column of the table as a whole. Texts that merely contain a real name
  // are refused like the plain unknown "Nope", and the message repeats the text as given.
  for (const char* bad : {"Code=NULL, Other", "Nope", "Code) --"}) {
    try {
      Repair(s, {bad}, -1);
      ADD_FAILURE() << bad;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Поле ") + bad + " не найдено в таблице MaskRepairCheck");
    }
  }
  // The table name is held to the same rule as the column names, and the call must throw before a
  // row is changed.
  EXPECT_THROW(RepairMaskInTable(*manager_->GetQueryManager(), s, MaskBoundsFor(s, {}), "RDB$X; --", {"Code"}, 10,
                                 -1),
               Exception);
  EXPECT_EQ(Read("Code"), (std::vector<std::string>{"7", "123456789", "123", "7"}));
  EXPECT_EQ(SystemProperties::Get(kDisableRefIntegrityProperty), "");
}

// Stands in for the report window and writes the calls into one string. The markers for begin and
// show make the order of calls part of what the tests compare, and a test that runs several checks
// clears the string between them.
class TReportOutput : public TBaseObject, public virtual IOutputWindow {
 public:
  void BeginOutput() override { text += "<begin>"; }
  void ShowOutput() override { text += "<show>"; }
  void AppendText(const std::string& t) override { text += t; }
  std::string text;
};

class AppTypeCheckRunDb : public AppTypeTableRepairDb {
 protected:
  void SetUp() override {
    AppTypeTableRepairDb::SetUp();
    out_ = Make<TReportOutput>();
    Ptr<IOutputWindow> out(out_);
    // The factory returns the same window on every call, so the tests can read through out_ what
    // the controller wrote. The captured pointer keeps the window alive for as long as the
    // registration lasts.
    RegisterDravoOutPutClass([out] { return out; });
  }
  void TearDown() override {
    // The registration outlives the fixture object unless it is removed, and a later test would
    // then get this test's window.
    ClassRegistry().Unregister(kDravoOutPutProgId);
    AppTypeTableRepairDb::TearDown();
  }
  // Flags and numbers are passed as text too, so the controller has to parse them itself. Entries
  // are set in order, which lets a later pair replace an earlier one of the same name.
  void Check(const std::vector<std::pair<std::string, std::string>>& entries) {
    Ptr<IParamValues> bag = NewParams();
    for (const auto& [k, v] : entries) bag->Set_Value(k, Variant(v));
    CreateController("Платформа.ПрикладныеТипы.ПроверитьПоляВДанных")->Perform(bag.get());
  }
  // Reads the stored column directly from the table and not through a layer, so the result shows
  // what the database holds after a run.
  std::vector<std::string> Inns() {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, "SELECT StrField00 FROM LayerData WHERE LayerRef = 1010 ORDER BY ID");
    return Column(*qm->GetSource(), "StrField00");
  }
  Ptr<TReportOutput> out_;
};

TEST_F(AppTypeCheckRunDb, ReportsAndRepairsTheLayersOfTheType) {
  // The stored value has ten characters with its dot and nine without it. That difference is what
  // the two runs below rely on.
  Sql("INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, NaturalKey) VALUES (8733001, 1010, "
      "'77.0100004', 'Проверочная', '77.0100004')");
  SystemProperties::Set(kDisableRefIntegrityProperty, "");
  Check({{"АлиасПриклТипа", "ИНН"}, {"ВнестиИсправления", "true"}, {"МинДлинаМаски", "11"}});
  EXPECT_EQ(out_->text,
            "<begin><show>Начало проверки прикладного типа ИНН\r\n\r\n"
            "\r\nПроверка слоя НСИ.Организации\r\n"
            "Значения не соответствуют маске в 4 записях слоя (поля ИНН)\r\n"
            "\r\n\r\nПроверка прикладных типов завершена.\r\n");
  // In the table, with the referential checks off meanwhile: padded on the
  // left (the separators of the stored value stay: statements only pad).
  EXPECT_EQ(Inns(), (std::vector<std::string>{"07701000001", "07701000002", "07701000003", "077.0100004"}));
  EXPECT_EQ(SystemProperties::Get(kDisableRefIntegrityProperty), "");

  // A second run starts a new report and finds only the separators, which
  // the statements of the table do not take out.
  out_->text.clear();
  // "077.0100004" now has eleven characters, so the condition of the statement, a length below 11,
  // no longer selects it. The check of the record drops the dot first, sees ten characters and
  // counts the row again.
  Check({{"АлиасПриклТипа", "ИНН"}, {"ВнестиИсправления", "true"}, {"МинДлинаМаски", "11"}});
  EXPECT_EQ(out_->text,
            "<begin><show>Начало проверки прикладного типа ИНН\r\n\r\n"
            "\r\nПроверка слоя НСИ.Организации\r\n"
            "Значения не соответствуют маске в 1 записях слоя (поля ИНН)\r\n"
            "\r\n\r\nПроверка прикладных типов завершена.\r\n");
}

TEST_F(AppTypeCheckRunDb, UnknownTypesAndAssemblies) {
  try {
    // One known type does not help: a single missing name refuses the whole list, and the message
    // gives the list as it was asked for.
    Check({{"АлиасПриклТипа", "ИНН,Нет"}, {"ВнестиИсправления", "true"}, {"МинДлинаМаски", "11"}});
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Найдены не все прикладные типы из: ИНН,Нет");
  }
  // Only layers in the assembly, and no assembly: no layer is examined.
  Check({{"АлиасПриклТипа", "ИНН"}, {"ВнестиИсправления", "true"}, {"МинДлинаМаски", "11"}, {"ТолькоИзСборки", "1"}});
  // The text was not cleared after the refused run above, so this exact match also shows that the
  // refusal came before the report was begun.
  EXPECT_EQ(out_->text,
            "<begin><show>Начало проверки прикладного типа ИНН\r\n\r\n\r\n\r\nПроверка прикладных типов завершена.\r\n");
  EXPECT_EQ(Inns(), (std::vector<std::string>{"7701000001", "7701000002", "7701000003"}));
  // Layers named: none described is an error; a described one without the
  // type is not checked.
  try {
    // Aliases are separated by blanks as well as commas, so the text falls into five names. They
    // are looked up as names, none is found, and the message joins them with commas.
    Check({{"АлиасПриклТипа", "ИНН"}, {"ВнестиИсправления", "true"}, {"МинДлинаМаски", "11"},
           {"АлиасСлоя", "НСИ.Нет,'; DELETE FROM Vozadi"}});
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Не найдено описание слоя НСИ.Нет,';,DELETE,FROM,Vozadi");
  }
  out_->text.clear();
  Check({{"АлиасПриклТипа", "ИНН"}, {"ВнестиИсправления", "true"}, {"МинДлинаМаски", "11"},
         {"АлиасСлоя", "Демо.КодыБК"}});
  EXPECT_EQ(out_->text,
            "<begin><show>Начало проверки прикладного типа ИНН\r\n\r\n\r\n\r\nПроверка прикладных типов завершена.\r\n");
}

TEST_F(AppTypeCheckRunDb, TheTypesOfTheGridsSelectedRows) {
  Ptr<ILayer> types;
  manager_->CreateLayer(Variant("Платформа.ПрикладныеТипы.ПрикладныеТипы"), types);
  ASSERT_TRUE(types);
  types->Open(CoVariables::Create(), true);
  TStaticSet& ds = *types->GetData();
  TCoolGrid grid;
  grid.SetDataSet(&ds);
  grid.CreateDefaultColumns();
  // Several rows can only be selected together with this option, so it is set before the loop that
  // selects them.
  grid.SetOptions(grid.Options() | cgoMultiSelect);
  for (ds.First(); !ds.Eof(); ds.Next()) grid.SelectBookmark(ds.GetBookmark());
  ASSERT_EQ(grid.SelectionCount(), 2);
  // The bag has no list of type names. The controller takes them from the selected rows of the
  // grid, and the names then appear in quotes in the report and in the error.
  auto run = [&] {
    Ptr<IParamValues> bag = NewParams({{"Грид", ObjectValue(&grid)}});
    bag->Set_Value("ВнестиИсправления", Variant("true"));
    bag->Set_Value("МинДлинаМаски", Variant("11"));
    CreateController("Платформа.ПрикладныеТипы.ПроверитьПоляВДанных")->Perform(bag.get());
  };
  run();
  EXPECT_EQ(out_->text.substr(0, out_->text.find("\r\n")),
            "<begin><show>Начало проверки прикладного типа \"ИНН\",\"КодБК\"");
  EXPECT_NE(out_->text.find("(поля ИНН)"), std::string::npos);
  // One of them gone from the handbook: not all are found.
  ds.First();
  // The detail rows are deleted before the type they point to. The grid's dataset is not read
  // again, so its selection still names both types while the handbook now holds one.
  Sql("DELETE FROM LayerFieldTypesDetail WHERE RecordIndex = 8733001");
  Sql("DELETE FROM LayerFieldTypes WHERE ID = 8733001");
  try {
    run();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Найдены не все прикладные типы из: \"ИНН\",\"КодБК\"");
  }
  if (Ptr<IObject> o = Query<IObject>(types)) o->Finalize();
}


TEST(AppTypeStorage, TheColumnAFieldMovesTo) {
  // The order matters, because the first column that is free and fits wins when the recommendation
  // cannot be used. The text blob has size 0 and still counts as big enough.
  const std::vector<TDbColumn> cols = {{"IntField00", TDbFieldType::Integer, 4},
                                       {"StrField01", TDbFieldType::String, 255},
                                       {"StrField02", TDbFieldType::String, 255},
                                       {"StrField10", TDbFieldType::String, 20},
                                       {"Note", TDbFieldType::Memo, 0}};
  struct TCase {
    std::vector<std::string> used;
    int size;
    std::string recommended, expected;
  };
  const std::string percents(300, '%');
  // An empty expected name means that no column fits. Names are compared without regard to case,
  // so "STRFIELD02" in use blocks "strfield02". A recommendation may be a LIKE pattern, where %
  // stands for a run of characters and _ for a single one, but a match must still suit the type
  // and size: "StrField1%" finds StrField10 for 20 characters, but not for 30. The text with a
  // zero character is compared at its full length and matches nothing.
  const std::vector<TCase> cases = {
      {{}, 20, "StrField02", "StrField02"},             // the recommended one
      {{"STRFIELD02"}, 20, "strfield02", "StrField01"}, // used: the first free one
      {{}, 20, "StrField1%", "StrField10"},             // no such name: the first LIKE it
      {{}, 30, "StrField1%", "StrField01"},             // LIKE it but too small
      {{}, 20, "IntField00", "StrField01"},             // named, does not fit
      {{}, 300, "", "Note"},                            // only the text blob is big enough
      {{"StrField01", "StrField02", "StrField10", "Note"}, 1, "", ""},
      {{}, 20, percents + "x", "StrField01"},           // hostile: a long pattern matches nothing
      {{}, 20, std::string("Str\0Field01", 12), "StrField01"},
      {{}, 20, "Str_ield02", "StrField02"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FindStorageColumn(cols, c.used, 3, c.size, c.recommended), c.expected) << c.recommended;
  // The % takes "Str" and the _ takes the final 5, with the case of the F ignored.
  EXPECT_TRUE(ColumnNameLike("StrField05", "%field0_"));
  EXPECT_FALSE(ColumnNameLike("StrField05", std::string(5000, '%') + "Z"));
  // What counts here is that the call returns at all. A matcher that tried every way to divide 200
  // letters among 100 percent signs would not finish in useful time.
  EXPECT_FALSE(ColumnNameLike(std::string(200, 'a'), std::string(100, '%') + "b"));
}

class AppTypeCheckMoreDb : public AppTypeCheckRunDb {
 protected:
  // Hides the static Codes of the base fixture, which builds a dataset. In this class and its
  // tests the name means the stored values of one column of layer 8900010.
  std::vector<std::string> Codes(const char* column) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, std::string("SELECT ") + column + " FROM LayerData WHERE LayerRef = 8900010 ORDER BY ID");
    return Column(*qm->GetSource(), column);
  }
  std::string Value(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, sql);
    TStaticSet& r = *qm->GetSource();
    r.First();
    return r.Eof() ? std::string("<none>") : r.Fields(0)->AsString();
  }
};

TEST_F(AppTypeCheckMoreDb, AnUnsuitableColumnMovesWithItsData) {
  Check({{"АлиасПриклТипа", "КодБК"}, {"ВнестиИсправления", "true"}});
  EXPECT_EQ(out_->text,
            "<begin><show>Начало проверки прикладного типа КодБК\r\n\r\n"
            "\r\nПроверка слоя Демо.КодыБК\r\n"
            "Поле IntField05 не подходит для хранения значений прикладного типа КодБК\r\n"
            "Данные из поля слоя Код переносятся в поле БД StrField05\r\n"
            "Обновлено описание слоя Демо.КодыБК\r\n"
            "\r\n\r\nПроверка прикладных типов завершена.\r\n");
  // A move has three parts that must agree: the description names the new column, the values are
  // in it as text, and the old column is emptied. If one were left out, the layer would read from
  // the wrong place or the data would be stored twice.
  EXPECT_EQ(Value("SELECT DBName FROM LayerFields WHERE ID = 8900011"), "StrField05");
  EXPECT_EQ(Codes("StrField05"), (std::vector<std::string>{"1001", "20202", "709"}));
  EXPECT_EQ(Codes("IntField05"), (std::vector<std::string>{"", "", ""}));
  // The layer reads its codes from the new column.
  Ptr<ILayer> layer;
  // The layer is created after the run, so reading the codes here also shows that the manager
  // hands out the changed description and not one it held before.
  manager_->CreateLayer(Variant("Демо.КодыБК"), layer);
  ASSERT_TRUE(layer);
  layer->Open(CoVariables::Create(), true);
  EXPECT_EQ(Column(*layer->GetData(), "Код"), (std::vector<std::string>{"1001", "20202", "709"}));
  if (Ptr<IObject> o = Query<IObject>(layer)) o->Finalize();
  // Moved once: the next run finds nothing to move.
  out_->text.clear();
  Check({{"АлиасПриклТипа", "КодБК"}, {"ВнестиИсправления", "true"}});
  // StrField05 suits the type, so the second run has no reason to report the column. Otherwise the
  // data would wander to another column on every run.
  EXPECT_EQ(out_->text.find("не подходит"), std::string::npos) << out_->text;
}

TEST_F(AppTypeCheckMoreDb, IntegerSettingsThatAreNone) {
  // A setting must be an integer from its first character to its last. "1e3" and "5; --" only
  // begin with one, 99999999999 does not fit into 32 bits, and the last value has a zero character
  // after the 1, kept by the explicit length 2. For ВнестиИсправления the pair added last replaces
  // the "true" before it.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"Проверять", "abc"}, {"МинДлинаМаски", "1e3"}, {"Сборка", "99999999999"}, {"МаксДлинаМаски", "5; --"},
           {"ВнестиИсправления", "да"}, {"ТолькоИзСборки", std::string("1\0", 2)}}) {
    try {
      Check({{"АлиасПриклТипа", "ИНН"}, {"ВнестиИсправления", "true"}, {name, value}});
      ADD_FAILURE() << name;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()),
                "TCheckAppTypeFieldController: значение \"" + name + "\" не является целым числом");
    }
  }
  // Even the begin marker is absent, so the settings are read before the report window is used.
  EXPECT_EQ(out_->text, "");
  EXPECT_EQ(Inns(), (std::vector<std::string>{"7701000001", "7701000002", "7701000003"}));
}

TEST_F(AppTypeCheckMoreDb, TheTableColumnsCache) {
  TTableColumnsCache cache;
  TImplQueryManager& qm = *manager_->GetQueryManager();
  const std::vector<TDbColumn>* cols = cache.Columns(qm, "LayerData");
  ASSERT_TRUE(cols);
  EXPECT_TRUE(std::any_of(cols->begin(), cols->end(), [](const TDbColumn& c) { return SameText(c.Name, "StrField05"); }));
  // The same pointer must come back, not merely equal columns. The lookup therefore ignores case
  // and surrounding blanks, and the returned list belongs to the cache.
  EXPECT_EQ(cache.Columns(qm, " layerdata "), cols);  // read once
  // Names the database lacks (or that would change the statement) give no table.
  for (const std::string& bad : {std::string("LayerData WHERE 1=1; --"), std::string("Нет"), std::string("Layer\0Data", 10),
                                 std::string(5000, 'x'), std::string()})
    EXPECT_EQ(cache.Columns(qm, bad), nullptr) << bad.size();
}

TEST_F(AppTypeCheckMoreDb, NoFreeColumnStopsTheRunAndMovesNothing) {
  // The size is raised so that no free column of the table can take the field. The run then stops
  // with an error, and the description and the values must both stay as they were.
  Sql("UPDATE LayerFields SET FieldSize = 300 WHERE ID = 8900011");
  try {
    Check({{"АлиасПриклТипа", "КодБК"}, {"ВнестиИсправления", "true"}});
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Нет свободных полей для переноса поля Код в слое Демо.КодыБК");
  }
  EXPECT_EQ(Value("SELECT DBName FROM LayerFields WHERE ID = 8900011"), "IntField05");
  EXPECT_EQ(Codes("IntField05"), (std::vector<std::string>{"1001", "20202", "709"}));
}

TEST_F(AppTypeCheckMoreDb, NaturalKeysThatWouldChange) {
  // The key deliberately differs from the code of the record, while the three organizations of the
  // demo have keys that match. So the count must be exactly 1.
  Sql("INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, NaturalKey) VALUES (8900090, 1010, "
      "'7701000009', 'Проверочная', 'старый')");
  // Counted, the record left as it was.
  Ptr<ILayer> layer;
  manager_->CreateLayer(Variant("НСИ.Организации"), layer);
  ASSERT_TRUE(layer);
  layer->Open(CoVariables::Create(), true);
  TStaticSet& ds = *layer->GetData();
  TNaturalKeyCheck check;
  std::vector<std::string> errors;
  int changed = 0;
  for (ds.First(); !ds.Eof(); ds.Next())
    if (CheckNaturalKeyInRecord(*layer, check, [&](const std::string& e) { errors.push_back(e); })) ++changed;
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(errors.empty());
  ASSERT_TRUE(ds.Locate("ID", Variant(8900090), {}));
  EXPECT_EQ(ds.FieldByName("NaturalKey")->AsString(), "старый");
  // The check works out the key the record ought to have and compares, but must leave neither a
  // new value nor an edit in progress behind.
  EXPECT_FALSE(ds.Modified());
  if (Ptr<IObject> o = Query<IObject>(layer)) o->Finalize();

  // The run counts it and, fixing, recalculates it.
  Check({{"АлиасПриклТипа", "ИНН"}, {"ВнестиИсправления", "true"}, {"МинДлинаМаски", "10"}, {"ПроверитьНК", "true"}});
  // The codes have exactly ten characters, so with a minimum of 10 there is no line about the mask
  // and only the stale key is reported and renewed.
  EXPECT_EQ(out_->text,
            "<begin><show>Начало проверки прикладного типа ИНН\r\n\r\n"
            "\r\nПроверка слоя НСИ.Организации\r\n"
            "Натуральный ключ требуется обновить в 1 записях слоя\r\n"
            "Запуск обновления натуральных ключей в слое НСИ.Организации\r\n"
            "Обновление натуральных ключей завершено\r\n"
            "\r\n\r\nПроверка прикладных типов завершена.\r\n");
  EXPECT_EQ(Value("SELECT NaturalKey FROM LayerData WHERE ID = 8900090"), "7701000009");

  // Values repaired in the table: their keys follow them.
  out_->text.clear();
  Check({{"АлиасПриклТипа", "ИНН"}, {"ВнестиИсправления", "true"}, {"МинДлинаМаски", "11"}, {"ПроверитьНК", "true"}});
  // Padding to eleven changes all four codes, so all four keys are out of date as well, including
  // the one renewed by the previous run. The keys have to be checked against the repaired values,
  // or this count would be 0.
  EXPECT_NE(out_->text.find("Значения не соответствуют маске в 4 записях слоя (поля ИНН)\r\n"
                            "Натуральный ключ требуется обновить в 4 записях слоя\r\n"),
            std::string::npos)
      << out_->text;
  EXPECT_EQ(Value("SELECT NaturalKey FROM LayerData WHERE ID = 8900090"), "07701000009");
  EXPECT_EQ(Value("SELECT NaturalKey FROM LayerData WHERE ID = 10101"), "07701000001");
}

TEST_F(AppTypeCheckMoreDb, ARepairByPatternIsOneTransaction) {
  // A second layer of the type whose column cannot take the pattern's text:
  // its repair fails after the organizations' one ran.
  Sql("INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
      "VALUES (8900095, 'Проверка', 1, 'LayerData', 0, 0, 'Проверка.ИННЧислом', 0)");
  // The field has the same applied type as the organizations' one but is stored in an integer
  // column. The pattern turns 12345 into "34-5", which such a column cannot take.
  Sql("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldTypeRef, FieldRole, "
      "FieldSize, FieldPosition, Width) VALUES (8900096, 8900095, 'ИНН', 'ИНН', 'IntField06', 21, 4000, 1, 12, 10, 12)");
  Sql("INSERT INTO LayerData (ID, LayerRef, IntField06) VALUES (8900097, 8900095, 12345)");
  // The layer and its field were inserted by plain SQL, past the manager, so its cached
  // descriptions must be read again before the run can find them.
  manager_->RefreshCache();
  EXPECT_THROW(Check({{"АлиасПриклТипа", "ИНН"}, {"ВнестиИсправления", "true"}, {"Проверять", "1"},
                      {"ТипПреобразованияМаски", "2"}, {"ФорматПреобразованияМаски", "3 2 '-' 1"}}),
               Exception);
  // The report is not part of the transaction: the line about the first layer stays although its
  // repair is undone.
  EXPECT_NE(out_->text.find("Значения не соответствуют маске в 3 записях слоя (поля ИНН)"), std::string::npos)
      << out_->text;
  EXPECT_EQ(Inns(), (std::vector<std::string>{"7701000001", "7701000002", "7701000003"}));
  EXPECT_EQ(Value("SELECT IntField06 FROM LayerData WHERE ID = 8900097"), "12345");
  EXPECT_EQ(SystemProperties::Get(kDisableRefIntegrityProperty), "");
  // The count of open updates must be back at 0 after the failure; otherwise later work would join
  // a transaction that is never completed.
  EXPECT_EQ(manager_->GetQueryManager()->UpdatesLevel(), 0);
}

TEST_F(AppTypeCheckMoreDb, TheVersionOfAnAssembly) {
  Sql("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldTypeRef, FieldRole, "
      "FieldSize, FieldPosition, Width) VALUES (8900098, 8160000, 'КодБК', 'КодБК', 'StrField05', 21, 8733001, 2, 20, "
      "50, 20)");
  Sql("UPDATE LayerData SET StrField05 = '12' WHERE LayerRef = 8160000");
  manager_->RefreshCache();
  // Rows come back by ID, and the two of version 1 precede the three of version 2. The expected
  // lists depend on this order.
  auto codes = [&] {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, "SELECT StrField05 FROM LayerData WHERE LayerRef = 8160000 ORDER BY ID");
    return Column(*qm->GetSource(), "StrField05");
  };
  // Only layers in assembly 1001: the plan's first version, its rows alone.
  Check({{"АлиасПриклТипа", "КодБК"}, {"ВнестиИсправления", "true"}, {"МинДлинаМаски", "5"}, {"Сборка", "1001"},
         {"ТолькоИзСборки", "1"}});
  // Assembly 1001 holds version 1 of the plan, so two of the five rows are counted and the other
  // three keep "12".
  EXPECT_EQ(out_->text,
            "<begin><show>Начало проверки прикладного типа КодБК\r\n\r\n"
            "\r\nПроверка слоя Демо.ПланРасходов\r\n(версия 1)\r\n"
            "Значения не соответствуют маске в 2 записях слоя (поля КодБК)\r\n"
            "\r\n\r\nПроверка прикладных типов завершена.\r\n");
  EXPECT_EQ(codes(), (std::vector<std::string>{"00012", "00012", "12", "12", "12"}));
  // The current version (2): its rows alone, by the version of the first one read.
  out_->text.clear();
  Check({{"АлиасПриклТипа", "КодБК"}, {"ВнестиИсправления", "true"}, {"МинДлинаМаски", "5"}, {"Сборка", "-2"},
         {"АлиасСлоя", "Демо.ПланРасходов"}});
  // Three rows are counted, not five. The two of version 1 belong to another version and were
  // padded by the first run already.
  EXPECT_NE(out_->text.find("\r\nПроверка слоя Демо.ПланРасходов\r\n(текущая версия)\r\n"
                            "Значения не соответствуют маске в 3 записях слоя (поля КодБК)"),
            std::string::npos)
      << out_->text;
  EXPECT_EQ(codes(), (std::vector<std::string>{"00012", "00012", "00012", "00012", "00012"}));
  // Every version: the stored rows as they are (assembly 1002 holds two
  // versions of the plan through its subordinate one).
  Sql("UPDATE LayerData SET StrField05 = '7' WHERE LayerRef = 8160000");
  out_->text.clear();
  // All rows were set back to '7' beforehand, so a count of 5 shows that both versions were read
  // and that no row was counted twice.
  Check({{"АлиасПриклТипа", "КодБК"}, {"ВнестиИсправления", "true"}, {"МинДлинаМаски", "5"}, {"Сборка", "-1"},
         {"АлиасСлоя", "Демо.ПланРасходов"}});
  EXPECT_NE(out_->text.find("\r\nПроверка слоя Демо.ПланРасходов\r\n(все версии)\r\n"
                            "Значения не соответствуют маске в 5 записях слоя (поля КодБК)"),
            std::string::npos)
      << out_->text;
  EXPECT_EQ(codes(), (std::vector<std::string>{"00007", "00007", "00007", "00007", "00007"}));
}

TEST_F(AppTypeCheckMoreDb, ATableThatCannotBeRead) {
  // The layer points to a table that the database does not have, while its field is of the checked
  // type, so the run does reach it.
  Sql("INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
      "VALUES (8900099, 'Проверка', 1, 'LayerData7', 0, 0, 'Проверка.БезТаблицы', 0)");
  Sql("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldTypeRef, FieldRole, "
      "FieldSize, FieldPosition, Width) VALUES (8900100, 8900099, 'Код', 'Код', 'StrField00', 21, 8733001, 1, 20, 10, 20)");
  manager_->RefreshCache();
  Check({{"АлиасПриклТипа", "КодБК"}, {"ВнестиИсправления", "true"}, {"АлиасСлоя", "Проверка.БезТаблицы"}});
  // An unreadable table is a line in the report and not an exception. Check is called without a
  // try block here, so a throw would fail the test.
  EXPECT_NE(out_->text.find("Не удалось открыть таблицу LayerData7!"), std::string::npos) << out_->text;
}

TEST_F(AppTypeCheckMoreDb, CustomizingPutsTheAppliedTypesIntoTheDescription) {
  Ptr<ILayer> layer;
  manager_->CreateLayer(Variant("Демо.КодыБК"), 65, layer);
  ASSERT_TRUE(layer);
  // Put back to the applied type (as a description read anew holds it).
  ASSERT_EQ(manager_->RevertAppliedTypes(*layer->GetDescription(), 8900010), 1);
  Ptr<ILayerFieldsDescription> fields = layer->GetDescription()->GetFieldsDescription();
  ASSERT_TRUE(fields->Find("Код"));
  // 21 is the type stored for a field that refers to an applied type, the same number the inserted
  // field descriptions of the other tests carry.
  ASSERT_EQ(fields->GetFieldType(), 21);
  PerformCustomizeLayer(*layer);
  // The description works like a cursor: the type and size are those of the field found last.
  // Customizing may have moved it, so the field is looked up again.
  ASSERT_TRUE(fields->Find("Код"));
  EXPECT_EQ(fields->GetFieldType(), 3);  // the type's text of twenty characters
  EXPECT_EQ(fields->GetFieldSize(), 20);
  if (Ptr<IObject> o = Query<IObject>(layer)) o->Finalize();
}

TEST_F(AppTypeCheckMoreDb, AssembliesOfTheDemo) {
  Ptr<IVersionsHelper> helper;
  const std::string plan = "Демо.ПланРасходов";
  // False means that the layer is in the assembly. The same helper variable, empty at first, is
  // passed to all of these calls.
  EXPECT_FALSE(LayerNotInAssembly(plan, true, 1001, false, helper));
  // The alias is written in lower case and must still be found.
  EXPECT_FALSE(LayerNotInAssembly("демо.планрасходов", true, 2001, true, helper));
  EXPECT_TRUE(LayerNotInAssembly("НСИ.Организации", true, 1001, true, helper));
  EXPECT_TRUE(LayerNotInAssembly(plan, false, 1001, false, helper));
  // Zero, the negative values and an unknown number name no real assembly, so the layer counts as
  // outside them.
  for (int a : {0, -1, -2, 999999}) EXPECT_TRUE(LayerNotInAssembly(plan, true, a, true, helper)) << a;
  EXPECT_EQ(GetLayerVersionFromAssembly(plan, true, 1001, helper), 1);
  EXPECT_EQ(GetLayerVersionFromAssembly(plan, true, 2001, helper), 1);
  // With false for the second argument the assembly is not used, and the result is -1, the value
  // for every version.
  EXPECT_EQ(GetLayerVersionFromAssembly(plan, false, 1001, helper), -1);
  // Values that are not assembly numbers pass through unchanged, so -1 and -2 keep their meaning
  // of all versions and the current version.
  for (int a : {0, -1, -2}) EXPECT_EQ(GetLayerVersionFromAssembly(plan, true, a, helper), a);
  // A run over an assembly names the version only for layers in it.
  Check({{"АлиасПриклТипа", "ИНН"}, {"ВнестиИсправления", "true"}, {"Сборка", "1001"}});
  // The organizations are not in assembly 1001, but the run was not limited to layers of the
  // assembly, so the layer is still checked and reported with its current version.
  EXPECT_NE(out_->text.find("\r\nПроверка слоя НСИ.Организации\r\n(текущая версия)\r\n"), std::string::npos)
      << out_->text;
}

}  // namespace
}  // namespace vt
