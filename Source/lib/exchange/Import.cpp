/*
 * Generates script controllers for import schemes and document parities, taking the current record
 * of a layer in the parameters. Both Perform methods follow one path: the record's name gives the
 * controller, procedure and macro names, a controller description is made when there is none, the
 * macro element is fetched or made, and the record is looked up by name. The scheme then has its
 * script composed from its parities and stored in the macro; for a parity no script text is
 * written. Descriptions are committed before their parameter rows, and the entity managers are
 * refreshed after both.
 */
#include "lib/exchange/Import.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>

#include "lib/dataaccess/VersionsHelper.h"
#include "lib/exchange/ImportDef.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/ImportItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/ScriptControllers.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Registry.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kSchemeLayerParam = "СлойСхемИмпорта";
constexpr const char* kParityLayerParam = "СлойСоответствий";
constexpr const char* kControllerSuffix = "Контроллер";

// One parameter row of a generated description; required < 0 leaves
// "Обязательный" at the layer's default.
struct TParamRow {
  const char* Type;
  const char* Name;
  int Required;
};

std::string NameOfCurrentRecord(IParamValues* params, const char* entry) {
  Ptr<ILayer> layer = params->Get_Value(entry).AsItf<ILayer>();
  if (!layer) throw EIllegalArgumentException("TGenerateImport", "Perform", std::string("параметр \"") + entry + "\" не является слоем");
  // A cleared name is answered as an empty string, so the callers derive names from it without a
  // conversion of an empty value.
  const Variant v = layer->Get_Attribute("Название");
  return v.IsClear() ? std::string() : v.AsString();
}

void WriteField(TStaticSet& data, const char* name, const Variant& value) {
  WriteLayerField(*data.FieldByName(name), value);
}

// Appends a record with a new identifier as its "ID" and "ИД"; answers it.
std::int64_t AppendWithIdentifier(TStaticSet& data) {
  // The append may already have filled "ID"; that value is then taken over into "ИД", otherwise
  // one is generated. The record is still being edited on return: the caller has to post or cancel
  // it.
  AppendLayerRecord(data);
  const std::int64_t id = data.FieldByName("ID")->IsNull() ? GenerateIdentifier() : data.FieldByName("ID")->AsVariant().AsInt64();
  WriteField(data, "ИД", Variant(static_cast<long long>(id)));
  return id;
}

Ptr<ILayer> OpenedLayer(TLayersManager& manager, const char* alias) {
  Ptr<ILayer> layer = manager.CreateLayer(alias, 0);
  layer->Open(CoVariables::Create(), false);
  return layer;
}

// The description of the script controller, made when no description of
// that name (letter case significant) exists; its parameters are kept in
// their own layer by the description's "ИД".
void EnsureDescription(IInterface* sender, const std::string& controller, const std::vector<TParamRow>& rows) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException(sender, "Perform", "менеджер слоёв не создан");
  Ptr<ILayer> defs = OpenedLayer(*manager, kControllerDefsAlias);
  TStaticSet& data = *defs->GetData();
  // A description found here is left as it is together with its parameter rows, so generating
  // again makes no duplicates and changes no edits made to them.
  if (data.Locate(kControllerDefNameField, Variant(controller), 0)) return;
  std::int64_t id = 0;
  // The appended record is open for editing until Post. On failure Cancel drops it before the
  // exception goes on, so no half-filled record stays in the set.
  try {
    id = AppendWithIdentifier(data);
    WriteField(data, kControllerDefNameField, Variant(controller));
    WriteField(data, "Вид", Variant(static_cast<int>(cdkScript)));
    data.Post();
  } catch (...) {
    data.Cancel();
    throw;
  }
  // The description is committed first because the rows below refer to its identifier.
  defs->Commit(false);

  Ptr<ILayer> params = OpenedLayer(*manager, kControllerParamDefsAlias);
  TStaticSet& rowsData = *params->GetData();
  // Each row gets an identifier of its own, while "ИДКонтроллера" repeats the description's. Rows
  // are posted one at a time, so a failure cancels the row in hand only.
  for (const TParamRow& row : rows) {
    try {
      AppendWithIdentifier(rowsData);
      WriteField(rowsData, "ИДКонтроллера", Variant(static_cast<long long>(id)));
      WriteField(rowsData, "Тип", Variant(row.Type));
      WriteField(rowsData, "Наименование", Variant(row.Name));
      if (row.Required >= 0) WriteField(rowsData, "Обязательный", Variant(row.Required));
      rowsData.Post();
    } catch (...) {
      rowsData.Cancel();
      throw;
    }
  }
  params->Commit(false);

  // The controller factory reads the descriptions through the entity
  // managers: they read the layers again.
  for (Ptr<ILayersEntityManager> m :
       {SystemEntities(), ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerName)})
    if (m) {
      m->RefreshCache(kControllerDefsAlias);
      m->RefreshCache(kControllerParamDefsAlias);
    }
}

// The macro element of the controller's procedure, made when missing.
Ptr<IRegistryEntry> MacroOf(const TImportControllerNames& names) {
  return CheckMacrosInReg(names.MacroKey, names.Procedure, nullptr);
}

}  // namespace

TImportControllerNames ImportControllerNames(const std::string& name) {
  TImportControllerNames out;
  // The suffix goes on before the split, so it ends up on the procedure and not on the folder:
  // "Импорт.Заказы" gives the controller "Импорт.ЗаказыКонтроллер" and the procedure
  // "ЗаказыКонтроллер".
  out.Controller = name + kControllerSuffix;
  std::string path;
  TDravoController::SplitControllerName(out.Controller, path, out.Procedure);
  out.MacroKey = ReplaceRegRoot(path);
  return out;
}

// Walks code points, not bytes, so a Cyrillic letter of two bytes counts as one letter. "Заказ_2"
// passes, "2Заказ" fails at its first character and "Заказ 2" at the space. Empty text and
// malformed UTF-8 are refused.
bool IsPlainIdentifier(const std::string& name) {
  if (name.empty() || !IsValidUtf8(name)) return false;
  const auto* s = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto length = static_cast<std::int32_t>(name.size());
  std::int32_t i = 0;
  bool first = true;
  while (i < length) {
    UChar32 c = 0;
    // U8_NEXT moves the index past the whole code point itself, so the loop has no step of its
    // own.
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
    const bool letter = c == '_' || u_isalpha(c);
    if (!letter && (first || !u_isdigit(c))) return false;
    first = false;
  }
  return true;
}

// Works on bytes: those of multibyte characters are copied unchanged, apart from the two
// separators below, so Cyrillic names stay readable in the script. Quotes and backslashes are
// escaped, so a name cannot end its literal early.
std::string JsStringLiteral(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", c);
          out += buf;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
          // The line and paragraph separators end a line of the text.
          out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          // The separator takes three bytes: two are skipped here and the loop's own step passes
          // the third.
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string ImportSchemeMacroText(const std::string& procedure, const std::vector<std::string>& parities) {
  // The procedure goes into the text unquoted, in the function's heading and in the closing call,
  // where escaping cannot help; hence the check before any line is built.
  if (!IsPlainIdentifier(procedure))
    throw EIllegalArgumentException("TGenerateImport4Scheme", "Perform",
                                    "имя процедуры " + JsStringLiteral(procedure) +
                                        " не является идентификатором: назовите схему так, чтобы часть её названия "
                                        "после последней точки состояла из букв, цифр и \"_\"");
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
  // Four lines per parity: the bag is new for each call, the pool and the user parameters are
  // shared. Two parities make 15 + 8 + 6 = 29 lines; with none the bracket is still opened and
  // closed.
  for (const std::string& parity : parities) {
    lines.push_back("    ПараметрыВызова = {};");
    lines.push_back("    ПараметрыВызова[\"ПулПриемников\"] = ПулПриемников;");
    lines.push_back("    ПараметрыВызова[\"ПользовательскиеПараметры\"] = ПользовательскиеПараметры;");
    // The called name has to equal the Controller that ImportControllerNames derives for the
    // parity, so both take the same suffix constant.
    lines.push_back("    ВызватьКонтроллер(" + JsStringLiteral(parity + kControllerSuffix) + ", ПараметрыВызова);");
  }
  for (const char* line : {"  } finally {", "    // Закрываем транзакцию с применением изменений.",
                           "    ОбъектВетрица.ЗавершитьИзменения();", "  }", "}"})
    lines.emplace_back(line);
  // Defining the function runs nothing; this last line calls it and hands on its result.
  lines.push_back("return " + procedure + "(Параметры);");
  // JavaScript takes a lone carriage return as a line end, so the "//" lines of the text stop
  // where they should.
  return Join(lines, "\r");
}

// For a name that is no identifier the script builder is called just for the exception it raises,
// which keeps the wording of the message in one place.
void TGenerateImport4Scheme::Perform(IParamValues* params) {
  CheckRequiredParams("TGenerateImport4Scheme", params, {kSchemeLayerParam});
  const std::string name = NameOfCurrentRecord(params, kSchemeLayerParam);
  const TImportControllerNames names = ImportControllerNames(name);
  // The procedure becomes the script's function: refused before anything
  // is written.
  if (!IsPlainIdentifier(names.Procedure)) ImportSchemeMacroText(names.Procedure, {});
  // The user parameters are marked as not required, matching the script, which puts an empty
  // object in their place.
  EnsureDescription(this, names.Controller, {{"Объект", "ПользовательскиеПараметры", 0}});
  Ptr<IRegistryEntry> macro = MacroOf(names);
  // The scheme is found by its name as a value: a name holding quotes
  // matches only itself.
  Ptr<IList> found = FindImportRecordsByName(kImportSchemesAlias, name);
  // Exactly one match is accepted: two schemes of the same name end in the same message as none.
  Ptr<IImportSchemeDef> scheme = found->Count() == 1 ? found->Get(0).AsItf<IImportSchemeDef>() : nullptr;
  if (!scheme) throw EBaseException(this, "Perform", "Схема под названием " + name + " не найдена");
  std::vector<std::string> parities;
  Ptr<IList> list = scheme->GetParities();
  for (int i = 0; i < list->Count(); ++i)
    if (auto p = list->Get(i).AsItf<IDocsParityDef>()) parities.push_back(p->Get_Name());
  // The text is replaced on every successful run, even when the description already existed, so a
  // change in the scheme's entries reaches the script by generating again.
  macro->SetData(ImportSchemeMacroText(names.Procedure, parities));
}

void TGenerateImport4Parity::Perform(IParamValues* params) {
  CheckRequiredParams("TGenerateImport4Parity", params, {kParityLayerParam});
  const std::string name = NameOfCurrentRecord(params, kParityLayerParam);
  const TImportControllerNames names = ImportControllerNames(name);
  EnsureDescription(this, names.Controller,
                    {{"Объект", "ПулПриемников", -1}, {"Объект", "ПользовательскиеПараметры", 0}});
  // Called for its effect of making the element; the answer is dropped and no text is set here.
  MacroOf(names);
  Ptr<IList> found = FindImportRecordsByName(kDocsParitiesAlias, name);
  // The message reads as it always did, its last letter a Latin "o".
  if (found->Count() != 1) throw EBaseException(this, "Perform", "Соотвествие под названием " + name + " не найденo");
}

void InitModule_uImport() {
  RegisterController(kGenerateImport4SchemeName, Make<TGenerateImport4Scheme>());
  RegisterController(kGenerateImport4ParityName, Make<TGenerateImport4Parity>());
}

namespace {
// Evaluated during static initialisation: the routine is handed over under the module's name, and
// the comma operator gives the constant its value.
const bool kRoutineSet = (SetModuleInitRoutine("uImport", &InitModule_uImport), true);
}  // namespace

}  // namespace vt
