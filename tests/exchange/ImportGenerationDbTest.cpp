// Import controllers generated from import schemes over the demo database:
// the two generators called by their registered names, the descriptions
// they write, the macros they leave in the project's registry, and the
// generated controller run by its name through the controller factory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../controllers/DemoDbSuite.h"
#include "lib/com/CoreBaseModule.h"
#include "lib/com/LayersDataFlowModule.h"
#include "lib/exchange/Import.h"
#include "lib/exchange/ImportDef.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/dataaccess/VersionsHelper.h"
#include "lib/foundation/ImportItf.h"
#include "lib/foundation/LayerItf.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Registry.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

// Holds for the default command line. The parts of a controller's name before its last point
// become folders below this root, so "Импорт.ТриКонтроллер" is looked for as the entry
// "ТриКонтроллер" in kRoot + "\Импорт".
constexpr const char* kRoot = "Толвар\\Объекты\\Контроллеры";

// The scheme's script for the procedure and parities, line by line.
std::string Golden(const std::string& procedure, const std::vector<std::string>& calls) {
  std::vector<std::string> lines = {
      "// Импорт по схеме: контроллеры соответствий схемы в одной транзакции.",
      "function " + procedure + "(Параметры) {",
      "  var ПользовательскиеПараметры;",
      "  var ПулПриемников;",
      "  var ОбъектВетрица;",
      "  var ПараметрыВызова;",
      "  if (\"ПользовательскиеПараметры\" in Параметры)",
      "    ПользовательскиеПараметры = Параметры[\"ПользовательскиеПараметры\"];",
      "  else",
      "    ПользовательскиеПараметры = {};",
      "  ПулПриемников = СоздатьХэшКартуОбъектовПоСтрКлючам();",
      "  ОбъектВетрица = ПолучитьВетрицу();",
      "  // Открываем транзакцию",
      "  ОбъектВетрица.НачатьИзменения();",
      "  try {",
  };
  for (const std::string& call : calls) {
    // Each call gets a new parameter object, but the pool and the user parameters in it are the
    // same two objects throughout. That lets one parity's controller leave values for the next.
    lines.push_back("    ПараметрыВызова = {};");
    lines.push_back("    ПараметрыВызова[\"ПулПриемников\"] = ПулПриемников;");
    lines.push_back("    ПараметрыВызова[\"ПользовательскиеПараметры\"] = ПользовательскиеПараметры;");
    lines.push_back("    ВызватьКонтроллер(" + call + ", ПараметрыВызова);");
  }
  // Closing the bracket in the finally block means a parity that throws still leaves no open
  // change level behind.
  for (const char* l : {"  } finally {", "    // Закрываем транзакцию с применением изменений.",
                        "    ОбъектВетрица.ЗавершитьИзменения();", "  }", "}"})
    lines.emplace_back(l);
  // The function is declared first and then called from the script's top level, so the macro's own
  // result is the procedure's result.
  lines.push_back("return " + procedure + "(Параметры);");
  std::string text;
  // Lines are parted by a single carriage return, with none after the last line, so the text ends
  // in the semicolon of the return.
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r" : "") + lines[i];
  return text;
}

// The test suite's rows are inserted once. A test then picks a scheme or parity by its row ID,
// runs a generator over it, and reads back the description with Count and ParamRows and the script
// with Macro.
class ImportGenerationDbTest : public demotest::DemoDbSuite {
 protected:
  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    // Columns are the row ID, the layer, the ИД and the name. The entries below refer to schemes
    // by ИД (8 is "Импорт.Три"), while the tests refer to them by row ID (8839202). Two rows share
    // the name "Двойная" on purpose, and schemes 7 to 11 other than 8 have no entries.
    const char* schemes[] = {
        "(8839201, 99000400, 7, 'Загрузка')",        "(8839202, 99000400, 8, 'Импорт.Три')",
        "(8839203, 99000400, 9, 'Плохое.Имя-X')",    "(8839204, 99000400, 10, 'Двойная')",
        "(8839205, 99000400, 11, 'Двойная')",        "(8839206, 99000400, 12, 'Имп\"орт.Кавычки')",
    };
    for (const char* s : schemes) Exec(std::string("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES ") + s);
    // The last name holds a quote and ends in a single backslash once the C++ escapes are read,
    // which puts the backslash right before the added "Контроллер".
    const char* parities[] = {
        "(8839211, 99000402, 111, 'Импорт.Три.Б')",
        "(8839212, 99000402, 112, 'Импорт.Три.А')",
        "(8839213, 99000402, 113, 'Импорт.Три.В')",
        "(8839214, 99000402, 114, 'Импорт.Кав\"ычка\\')",
    };
    for (const char* p : parities) Exec(std::string("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES ") + p);
    // Stored in the order Порядок 2, 1, 3.
    const char* entries[] = {
        "(8839221, 99000401, 401, 8, 111, 2)",
        "(8839222, 99000401, 402, 8, 112, 1)",
        "(8839223, 99000401, 403, 8, 113, 3)",
        "(8839224, 99000401, 404, 12, 114, 1)",
    };
    // IntField01 is the scheme's ИД, IntField02 the parity's ИД and IntField05 the Порядок. Row
    // 8839222 therefore says that scheme 8 calls parity 112, "Импорт.Три.А", first, although it is
    // stored second.
    for (const char* e : entries)
      Exec(std::string("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField05) VALUES ") + e);
  }

  void SetUp() override {
    // The routines and modules have to be set before the base SetUp, because module routines run
    // while the layers manager starts up.
    SetModuleInitRoutine("uImport", &InitModule_uImport);
    SetModuleInitRoutine("uImportDef", &InitModule_uImportDef);
    // Layers are saved through the data access's query builders.
    SetModuleInitRoutine("uLayerDataAccess", &InitModule_uLayerDataAccess);
    RegisterCoreBaseModule();
    RegisterLayersDataFlowModule();
    DemoDbSuite::SetUp();
    // Descriptions are saved through the layers' save queries.
    InstallLayerSaveAccess();
  }

  static int Count(const std::string& sql) {
    auto qm = NewManager();
    qm->ResetParams();
    qm->ProcessQuery(true, sql);
    return qm->GetSource()->Fields(0)->AsInteger();
  }
  // Answers a count and not a yes or no, so that a generator adding a second description on a
  // repeated run shows up as 2.
  static int Descriptions(const std::string& name) {
    return Count("SELECT COUNT(*) FROM LayerData WHERE LayerRef = 99000300 AND StrField00 = '" + name + "'");
  }
  // The parameter rows of the description of the name: "Тип Наименование
  // Обязательный" each.
  static std::vector<std::string> ParamRows(const std::string& name) {
    auto qm = NewManager();
    qm->ResetParams();
    qm->ProcessQuery(true,
                     "SELECT p.StrField01, p.StrField00, p.IntField03 FROM LayerData p JOIN LayerData d ON "
                     "d.LayerRef = 99000300 AND p.IntField01 = d.IntField00 WHERE p.LayerRef = 99000301 AND "
                     "d.StrField00 = '" + name + "' AND d.IntField01 = 2 ORDER BY p.ID");
    std::vector<std::string> out;
    Ptr<TStaticSet> rows = qm->GetSource();
    // A null in the last column is written "-" to keep it apart from a stored 0; the parity test
    // expects one row of each kind. Rows come in the order of their IDs, so the expected lists
    // depend on the order in which the generator adds parameters.
    for (rows->First(); !rows->Eof(); rows->Next())
      out.push_back(rows->Fields(0)->AsString() + " " + rows->Fields(1)->AsString() + " " +
                    (rows->Fields(2)->IsNull() ? std::string("-") : rows->Fields(2)->AsString()));
    return out;
  }

  // Answers null when the folder has no such entry, which the refusal test relies on to show that
  // nothing was written.
  Ptr<IRegistryEntry> Macro(const std::string& folder, const std::string& name) {
    return project_->Registry()->GetEntry(folder, name);
  }

  // Runs a generator over the layer of the alias standing on the record of
  // the row ID; answers the error's text ("" when none).
  std::string Generate(const char* generator, const char* alias, const char* entry, int rowId) {
    Ptr<ILayer> layer = manager_->CreateLayer(alias, 0);
    layer->Open(CoVariables::Create(), false);
    // The generator takes the record the layer stands on, so the layer must be open and positioned
    // before Run. A missing row fails the test here but does not stop the run.
    EXPECT_TRUE(layer->GetData()->Locate("ID", Variant(rowId))) << rowId;
    return Run(generator, entry, layer);
  }
  // Turns a failure into "method: message", such as "Perform: Схема под названием Двойная не
  // найдена", so a test can check the place and the text in one comparison. Taking the layer as a
  // parameter lets tests pass one that stands on an unsaved record.
  std::string Run(const char* generator, const char* entry, const Ptr<ILayer>& layer) {
    Ptr<IParamValues> bag = NewParams();
    bag->Set_Value(entry, Variant(Ptr<IInterface>(layer)));
    try {
      CreateController(generator)->Perform(bag.get());
    } catch (const EBaseException& e) {
      return e.MethodName() + ": " + e.BareMessage();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  std::string Scheme(int rowId) {
    return Generate(kGenerateImport4SchemeName, kImportSchemesAlias, "СлойСхемИмпорта", rowId);
  }
  std::string Parity(int rowId) {
    return Generate(kGenerateImport4ParityName, kDocsParitiesAlias, "СлойСоответствий", rowId);
  }
};

TEST(ImportGenerationNames, ControllerProcedureAndMacroKey) {
  struct Case {
    const char* name;
    const char* commandLine;
    const char* controller;
    const char* procedure;
    const char* key;
  };
  // The controller is the name plus "Контроллер", the procedure is what follows the last point,
  // and the parts before it become folders: "А.Б.В" gives "ВКонтроллер" under "А\Б". The program
  // in the command line decides the first folder of the key.
  const Case cases[] = {
      {"Импорт.Сметы", "/opt/vantor/vantor", "Импорт.СметыКонтроллер", "СметыКонтроллер",
       "Толвар\\Объекты\\Контроллеры\\Импорт"},
      {"Импорт.Сметы", "C:\\Kelv\\QWARTA.EXE /x", "Импорт.СметыКонтроллер", "СметыКонтроллер",
       "Кельв\\Объекты\\Контроллеры\\Импорт"},
      {"Загрузка", "/opt/vantor/vantor", "ЗагрузкаКонтроллер", "ЗагрузкаКонтроллер", "Толвар\\Объекты\\Контроллеры"},
      {"А.Б.В", "/opt/vantor/vantor", "А.Б.ВКонтроллер", "ВКонтроллер", "Толвар\\Объекты\\Контроллеры\\А\\Б"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.commandLine);
    SetProcessCommandLine(c.commandLine);
    TImportControllerNames names = ImportControllerNames(c.name);
    EXPECT_EQ(names.Controller, c.controller);
    EXPECT_EQ(names.Procedure, c.procedure);
    EXPECT_EQ(names.MacroKey, c.key);
  }
  // The command line belongs to the whole process, so it is put back for the tests after this one,
  // whose expected folders start from kRoot.
  SetProcessCommandLine("/opt/vantor/vantor");
}

TEST(ImportGenerationNames, LiteralsAndIdentifiers) {
  // The control character's literal is split before "b" because a hex escape would otherwise take
  // the "b" as a further digit. The bytes E2 80 A8 and E2 80 A9 are U+2028 and U+2029 in UTF-8,
  // which older JavaScript standards treat as line ends inside a string.
  const std::pair<std::string, std::string> literals[] = {
      {"Импорт.Сметы", "\"Импорт.Сметы\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""},
      {"a\r\nb\t", "\"a\\r\\nb\\t\""},
      {std::string("a\x01" "b", 3), "\"a\\u0001b\""},
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "\"a\\u2028b\\u2029\""},
      {"\"); throw 1; (\"", "\"\\\"); throw 1; (\\\"\""},
  };
  for (const auto& [text, literal] : literals) EXPECT_EQ(JsStringLiteral(text), literal) << text;
  // Cyrillic letters count as letters, and digits are accepted except in first place. The empty
  // name is refused too.
  const std::pair<const char*, bool> names[] = {
      {"СметыКонтроллер", true}, {"_x1", true},        {"Import2Контроллер", true}, {"", false},
      {"1Контроллер", false},    {"Имя-XКонтроллер", false}, {"a b", false},        {"a\"b", false},
      {"a(b)", false},           {"a;b", false},
  };
  for (const auto& [name, plain] : names) EXPECT_EQ(IsPlainIdentifier(name), plain) << name;
  // The procedure's name stands unquoted in the script, where escaping cannot help, so an unfit
  // name is refused instead.
  EXPECT_THROW(ImportSchemeMacroText("x);alert(1", {}), EIllegalArgumentException);
}

TEST_F(ImportGenerationDbTest, ASchemesMacroCallsItsParitiesInOrder) {
  // Scheme 8 has its entries stored as Б, А, В with Порядок 2, 1, 3, so the calls must come out as
  // А, Б, В.
  ASSERT_EQ(Scheme(8839202), "");
  Ptr<IRegistryEntry> macro = Macro(std::string(kRoot) + "\\Импорт", "ТриКонтроллер");
  ASSERT_TRUE(macro);
  EXPECT_EQ(macro->Kind(), rkMacro);
  EXPECT_EQ(macro->Data(), Golden("ТриКонтроллер", {"\"Импорт.Три.АКонтроллер\"", "\"Импорт.Три.БКонтроллер\"",
                                                    "\"Импорт.Три.ВКонтроллер\""}));
  EXPECT_EQ(Descriptions("Импорт.ТриКонтроллер"), 1);
  EXPECT_EQ(ParamRows("Импорт.ТриКонтроллер"), (std::vector<std::string>{"Объект ПользовательскиеПараметры 0"}));

  // Again: the description stays one, the text is written anew.
  macro->SetData("испорчено");
  ASSERT_EQ(Scheme(8839202), "");
  EXPECT_EQ(Descriptions("Импорт.ТриКонтроллер"), 1);
  EXPECT_EQ(ParamRows("Импорт.ТриКонтроллер").size(), 1u);
  // Ten bytes cover "// " and three and a half Cyrillic letters of the script's opening comment.
  // Both sides are cut at the same byte, so the split letter does no harm.
  EXPECT_EQ(Macro(std::string(kRoot) + "\\Импорт", "ТриКонтроллер")->Data().substr(0, 10),
            Golden("ТриКонтроллер", {}).substr(0, 10));
  EXPECT_NE(Macro(std::string(kRoot) + "\\Импорт", "ТриКонтроллер")->Data(), "испорчено");

  // Without points and without parities: the controllers' root, no block.
  ASSERT_EQ(Scheme(8839201), "");
  Ptr<IRegistryEntry> plain = Macro(kRoot, "ЗагрузкаКонтроллер");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->Data(), Golden("ЗагрузкаКонтроллер", {}));
  EXPECT_NE(plain->Data().find("  try {\r  } finally {"), std::string::npos);
  EXPECT_EQ(plain->Data().back(), ';');

  // A scheme holding a quote in its name, a parity with a quote and a
  // backslash: found by value, the parity's name only in an escaped literal.
  ASSERT_EQ(Scheme(8839206), "");
  // The quote stays as it is in the folder's name. The procedure comes from "Кавычки" alone, after
  // the last point, so it is still a plain identifier and the scheme is accepted.
  EXPECT_EQ(Macro(std::string(kRoot) + "\\Имп\"орт", "КавычкиКонтроллер")->Data(),
            Golden("КавычкиКонтроллер", {"\"Импорт.Кав\\\"ычка\\\\Контроллер\""}));
}

TEST_F(ImportGenerationDbTest, RefusalsOfSchemes) {
  // Two schemes of the name: the description and the element are left.
  EXPECT_EQ(Scheme(8839204), "Perform: Схема под названием Двойная не найдена");
  EXPECT_EQ(Descriptions("ДвойнаяКонтроллер"), 1);
  ASSERT_TRUE(Macro(kRoot, "ДвойнаяКонтроллер"));
  EXPECT_EQ(Macro(kRoot, "ДвойнаяКонтроллер")->Data(), "");

  // A record not saved: not in the list.
  Ptr<ILayer> layer = manager_->CreateLayer(kImportSchemesAlias, 0);
  layer->Open(CoVariables::Create(), false);
  // The appended record is never posted. The generator can read its name from the layer, but the
  // lookup among the saved schemes fails, and cancelling the record afterwards does not take back
  // the description already made.
  layer->GetData()->Append();
  WriteLayerField(*layer->GetData()->FieldByName("Название"), Variant("Несохранённая"));
  EXPECT_EQ(Run(kGenerateImport4SchemeName, "СлойСхемИмпорта", layer),
            "Perform: Схема под названием Несохранённая не найдена");
  layer->GetData()->Cancel();
  EXPECT_EQ(Descriptions("НесохранённаяКонтроллер"), 1);

  // A procedure that is no identifier: refused before anything is written.
  const std::string bad = Scheme(8839203);
  EXPECT_NE(bad.find("не является идентификатором"), std::string::npos) << bad;
  EXPECT_EQ(Descriptions("Плохое.Имя-XКонтроллер"), 0);
  EXPECT_FALSE(Macro(std::string(kRoot) + "\\Плохое", "Имя-XКонтроллер"));

  // The layer entry is required.
  Ptr<IParamValues> bag = NewParams();
  // Perform is called directly because Run would catch the exception and turn it into text.
  EXPECT_ANY_THROW(CreateController(kGenerateImport4SchemeName)->Perform(bag.get()));
}

TEST_F(ImportGenerationDbTest, ParityControllersAndTheirMacros) {
  // An existing macro of a parity keeps its text.
  project_->Registry()->WriteMacro(std::string(kRoot) + "\\Импорт\\Три", "БКонтроллер", "// свой текст");
  // Row 8839211 is parity Б, whose macro was written just above, so this loop covers both an
  // existing macro and two that have to be created.
  for (int row : {8839211, 8839212, 8839213}) ASSERT_EQ(Parity(row), "") << row;
  EXPECT_EQ(Macro(std::string(kRoot) + "\\Импорт\\Три", "БКонтроллер")->Data(), "// свой текст");
  Ptr<IRegistryEntry> a = Macro(std::string(kRoot) + "\\Импорт\\Три", "АКонтроллер");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Kind(), rkMacro);
  // For a parity the generator leaves an empty macro as the place for a script, unlike a scheme,
  // whose text it writes itself.
  EXPECT_EQ(a->Data(), "");
  EXPECT_EQ(ParamRows("Импорт.Три.АКонтроллер"),
            (std::vector<std::string>{"Объект ПулПриемников -", "Объект ПользовательскиеПараметры 0"}));
  ASSERT_EQ(Parity(8839212), "");
  EXPECT_EQ(Descriptions("Импорт.Три.АКонтроллер"), 1);

  // A parity not saved yet: description and element made, then refused.
  Ptr<ILayer> layer = manager_->CreateLayer(kDocsParitiesAlias, 0);
  layer->Open(CoVariables::Create(), false);
  layer->GetData()->Append();
  WriteLayerField(*layer->GetData()->FieldByName("Название"), Variant("Импорт.Новое"));
  EXPECT_EQ(Run(kGenerateImport4ParityName, "СлойСоответствий", layer),
            "Perform: Соотвествие под названием Импорт.Новое не найденo");
  layer->GetData()->Cancel();
  EXPECT_EQ(Descriptions("Импорт.НовоеКонтроллер"), 1);
  EXPECT_TRUE(Macro(std::string(kRoot) + "\\Импорт", "НовоеКонтроллер"));
}

TEST_F(ImportGenerationDbTest, TheGeneratedControllerRunsItsParitiesInOneChangeBracket) {
  // The scheme's script calls the parities' controllers by name, so they must be generated before
  // it is run. Their macros are still empty here and get their scripts below.
  for (int row : {8839211, 8839212, 8839213}) ASSERT_EQ(Parity(row), "") << row;
  ASSERT_EQ(Scheme(8839202), "");
  const std::string folder = std::string(kRoot) + "\\Импорт\\Три";
  // Each parity notes itself; А writes a row, В rolls the changes back
  // when asked, which fails the whole bracket.
  project_->Registry()->WriteMacro(folder, "АКонтроллер",
                                   "ПользовательскиеПараметры.Порядок = ПользовательскиеПараметры.Порядок + \"А\";\r"
                                   "ПолучитьВетрицу().ОработатьЗапрос(\"insert into LayerData (ID, LayerRef, "
                                   "IntField00) values (\" + ПользовательскиеПараметры.Строка + \", 1000, 99)\");");
  // The typeof adds "object" to the note, which proves that the pool reached the parity as an
  // object.
  project_->Registry()->WriteMacro(folder, "БКонтроллер",
                                   "ПользовательскиеПараметры.Порядок = ПользовательскиеПараметры.Порядок + \"Б\" + "
                                   "(typeof ПулПриемников);");
  // The rollback comes after А has inserted its row, and it throws nothing: the script goes on to
  // its finally block and Perform returns normally in both cases.
  project_->Registry()->WriteMacro(folder, "ВКонтроллер",
                                   "ПользовательскиеПараметры.Порядок = ПользовательскиеПараметры.Порядок + \"В\";\r"
                                   "if (ПользовательскиеПараметры.Сбой) ПолучитьВетрицу().ОтменитьИзменения();");
  struct Case {
    int row;
    bool fail;
    int rowsAfter;
  };
  // Each case inserts under its own row ID, so the row kept by the first cannot be counted in the
  // second.
  for (const Case& c : {Case{8839901, false, 1}, Case{8839902, true, 0}}) {
    SCOPED_TRACE(c.fail ? "failed bracket" : "committed bracket");
    Ptr<IVariables> user = CoVariables::Create();
    user->SetValue("Порядок", Variant(""));
    user->SetValue("Строка", Variant(c.row));
    user->SetValue("Сбой", Variant(c.fail));
    Ptr<IParamValues> bag = NewParams();
    bag->Set_Value("ПользовательскиеПараметры", Variant(Ptr<IInterface>(user)));
    CreateController("Импорт.ТриКонтроллер")->Perform(bag.get());
    // The scripts change the very object passed in, so the note can be read here. It grows from ""
    // to "А", "АБobject" and "АБobjectВ", and is complete even when the changes were rolled back,
    // since it lives outside the database.
    EXPECT_EQ(user->Value("Порядок").AsString(), "АБobjectВ");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LayerData WHERE ID = " + std::to_string(c.row)), c.rowsAfter);
    // Level 0 shows that the bracket was closed after the rollback as well as after the commit.
    EXPECT_EQ(manager_->GetQueryManager()->UpdatesLevel(), 0);
  }
  // Without user parameters the controller makes its own.
  Ptr<IParamValues> bag = NewParams();
  // Setting a property would throw on an undefined value, so this line shows that the script's
  // else branch supplied an empty object. The other two macros are emptied because their former
  // scripts use values that a caller had to provide.
  project_->Registry()->WriteMacro(folder, "АКонтроллер", "ПользовательскиеПараметры.Было = 1;");
  project_->Registry()->WriteMacro(folder, "БКонтроллер", "");
  project_->Registry()->WriteMacro(folder, "ВКонтроллер", "");
  EXPECT_NO_THROW(CreateController("Импорт.ТриКонтроллер")->Perform(bag.get()));
  EXPECT_EQ(manager_->GetQueryManager()->UpdatesLevel(), 0);
}

}  // namespace
}  // namespace vt
