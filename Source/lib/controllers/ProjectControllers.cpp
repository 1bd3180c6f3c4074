/*
 * Moves parts of the host's registry to and from files by way of the data exchange service of the
 * current project. The export of controller scripts takes the longest path: each name is split
 * into a registry key and an entry, a folder is worked out from the block descriptors, the target
 * is checked against the export root, and only then is the file written. The node export and the
 * import hand their work to the exchange almost directly. The controllers keep no state of their
 * own; a static initialiser at the end hands over the routine that registers them.
 */
#include "lib/controllers/ProjectControllers.h"

#include <filesystem>
#include <vector>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/controls/Forms.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Project.h"
#include "platform/host/RegistryExchange.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"

namespace vt {

namespace {

constexpr const char* kProjectDescriptorsAlias = "Платформа.ДескрипторыБлоков";

// Gives null without a current project, and callers differ in what they make of a null result: the
// node export raises, while the script export and the import return quietly.
Ptr<IRegistryDataExchange> ProjectDataExchange() {
  Ptr<IProject> p = GetProjectItf();
  return p ? p->GetServiceAs<IRegistryDataExchange>(kRegistryDataExchangeService) : nullptr;
}

// A parameter that ParamPresent does not accept reads as false, so flags are off unless given.
bool ProjectBoolParam(IParamValues* params, const char* name) {
  if (!ParamPresent(params, name)) return false;
  return params->Get_Value(name).AsBool();
}

std::string ProjectTextParam(IParamValues* params, const char* name) {
  return ParamPresent(params, name) ? params->Get_Value(name).AsString() : std::string();
}

// Replaces the first occurrence of what (ignoring case) by with.
std::string ProjectReplaceFirstNoCase(const std::string& text, const std::string& what, const std::string& with) {
  const std::size_t at = UpperCase(text).find(UpperCase(what));
  if (at == std::string::npos) return text;
  // Upper-casing keeps the byte length of "%root%", so the position holds.
  return text.substr(0, at) + with + text.substr(at + what.size());
}

std::string ProjectDotsToBackslashes(std::string s) {
  for (char& c : s)
    if (c == '.') c = '\\';
  return s;
}

// The name without its last dotted component ("" when it has one only).
std::string ProjectWithoutLast(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

}  // namespace

// ---------------------------------------------------------------------------

std::vector<std::pair<std::string, int>> ProjectDescriptors() {
  // Each early return gives an empty list, which GetComponentDecscriptorDir takes as "no
  // descriptor matches" and answers with its general folder.
  std::vector<std::pair<std::string, int>> out;
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) return out;
  Ptr<ILayer> layer;
  manager->CreateLayer(Variant(kProjectDescriptorsAlias), 1, layer);
  if (!layer) return out;
  layer->Open(CoVariables::Create(), false);
  TStaticSet* data = layer->GetData();
  if (!data) return out;
  TField* name = data->FindField("Имя");
  TField* scope = data->FindField("ОбластьПрименения");
  if (!name) return out;
  for (int i = 0; i < data->VisibleCount(); ++i) {
    const TRecordBuffer b = data->VisibleBuffer(i);
    const Variant n = name->GetBufValue(b);
    // Nameless records are left out, since an empty name could not serve as a prefix.
    if (n.IsClear() || n.AsString().empty()) continue;
    const Variant s = scope ? scope->GetBufValue(b) : Variant();
    out.emplace_back(n.AsString(), s.IsClear() ? 0 : static_cast<int>(s.AsInt64()));
  }
  return out;
}

// Works on the text of the paths alone, so neither the root nor the target has to exist yet. Root
// "C:\out" and relative "Драво\A.xml" become "C:/out" and "Драво/A.xml" before they are joined.
std::string ConfinedExportPath(const std::string& root, const std::string& relative) {
  constexpr const char* kPlace = "TDravoContrExportController.ExportController";
  std::string rel = relative;
  for (char& c : rel)
    if (c == '\\') c = '/';
  if (Trim(rel).empty()) throw EIllegalArgumentException(kPlace, "", "пустой путь выгрузки");
  if (rel.front() == '/' || (rel.size() >= 2 && std::isalpha(static_cast<unsigned char>(rel[0])) && rel[1] == ':'))
    throw EIllegalArgumentException(kPlace, "", "путь выгрузки " + relative + " не может быть абсолютным");
  // Stricter than staying under the root needs: "a/../b.xml" would resolve to a place inside it,
  // yet is refused for its ".." part. Looking at each part also catches a drive letter further
  // down, as in "a/c:/b".
  for (const std::string& part : Split(rel, '/'))
    if (part == ".." || (part.size() >= 2 && part[1] == ':'))
      throw EIllegalArgumentException(kPlace, "", "путь выгрузки " + relative + " выходит за корень выгрузки");
  std::string base = root;
  for (char& c : base)
    if (c == '\\') c = '/';
  namespace fs = std::filesystem;
  // Both paths are normalised before the comparison, so that "." parts and doubled separators
  // cannot make a target under the root look foreign to it.
  const fs::path rootPath = fs::path(base).lexically_normal();
  const fs::path target = (rootPath / fs::path(rel)).lexically_normal();
  const fs::path back = target.lexically_relative(rootPath);
  // An empty relative path means that the two have no common base; one that begins with ".." leads
  // out of the root.
  if (back.empty() || *back.begin() == "..")
    throw EIllegalArgumentException(kPlace, "", "путь выгрузки " + relative + " выходит за корень выгрузки");
  return target.string();
}

// Only the folder is built here; the last component of the name is left to the caller as the file
// name. With a descriptor "A" of scope 0, "A.B.C" gives "A\Драво\Контроллеры\A\B\"; with no
// descriptor it gives "Драво\A\B\".
std::string GetComponentDecscriptorDir(const std::string& name) {
  const auto descriptors = ProjectDescriptors();
  auto find = [&](const std::string& prefix) -> const std::pair<std::string, int>* {
    for (const auto& d : descriptors)
      if (SameText(d.first, prefix)) return &d;
    return nullptr;
  };
  // The longest dotted prefix that is a descriptor's name.
  const std::pair<std::string, int>* found = nullptr;
  std::string rest;
  // Cuts from the right, so longer prefixes are tried first: "A.B.C" tries "A.B", then "A". The
  // full name is not tried, as its last component names the script.
  for (std::size_t at = name.rfind('.'); at != std::string::npos && at > 0; at = name.rfind('.', at - 1)) {
    if ((found = find(name.substr(0, at)))) {
      rest = ProjectWithoutLast(name.substr(at + 1));
      break;
    }
    if (at == 0) break;
  }
  std::string folder;
  if (found) {
    const std::string& d = found->first;
    // Scope 1 puts the folder under "_Клиенты"; any other value, including the 0 of a missing
    // scope, uses the descriptor's name undivided, dots included.
    if (found->second != 1) {
      folder = d + "\\Драво\\Контроллеры\\" + d + "\\";
    } else if (d.find('.') == std::string::npos) {
      folder = "_Клиенты\\" + d + "\\Драво\\Контроллеры\\";
    } else {
      // Only the first dot separates folders: "A.B.C" gives "A" and "B.C".
      const std::string a = d.substr(0, d.find('.')), b = d.substr(d.find('.') + 1);
      folder = "_Клиенты\\" + a + "\\" + b + "\\Драво\\Контроллеры\\" + a + "\\" + b + "\\";
    }
  } else {
    folder = "Драво\\";
    rest = ProjectWithoutLast(name);
  }
  if (!rest.empty()) folder += ProjectDotsToBackslashes(rest) + "\\";
  return folder;
}

// ---------------------------------------------------------------------------

void TRegistryExportController::Perform(IParamValues* params) {
  CheckRequiredParams("TRegistryExportController", params, {"Узел"});
  const std::vector<std::string> nodes = CommaTextToStrings(params->Get_Value("Узел").AsString());
  std::string file = ProjectTextParam(params, "Файл");
  if (file.empty()) {
    TSaveDialog dialog;
    dialog.Filter = "XML-files|*.xml";
    dialog.DefaultExt = "xml";
    dialog.Title = "Export registry node to...";
    if (!dialog.Execute()) return;
    file = dialog.FileName;
  }
  Ptr<IRegistryDataExchange> exchange = ProjectDataExchange();
  if (!exchange) throw Exception("Не удалось получить интерфейс обмена данных с реестром");
  // The first node is written with remNewFile and the later ones with remAddNode, so that "X,Y"
  // ends up as two nodes in one file.
  bool first = true;
  for (const std::string& node : nodes) {
    exchange->ExportToFile(file, node, "", first ? remNewFile : remAddNode);
    first = false;
  }
}

void TDravoContrExportController::Perform(IParamValues* params) {
  CheckRequiredParams("TDravoContrExportController", params, {"ИмяКонтроллера"});
  const std::vector<std::string> names = CommaTextToStrings(params->Get_Value("ИмяКонтроллера").AsString());
  std::vector<std::string> files;
  const std::string fileText = ProjectTextParam(params, "ИмяФайла");
  if (!fileText.empty()) {
    files = CommaTextToStrings(fileText);
    // Files belong to names by position, so a difference in count is refused before anything is
    // written.
    if (files.size() != names.size())
      throw Exception("TDravoContrExportController: количество переданных имён файлов не совпадает с количеством имён "
                      "контроллеров");
  }
  const bool isPath = ProjectBoolParam(params, "ПереданПуть");
  // The replacement works on root in place, so the test for emptiness has to follow it.
  std::string root = SystemProperties::Get(kComponentExportRootProperty);
  ReplacePathToXQuillIfNeeded(root);
  if (Trim(root).empty())
    throw Exception("TDravoContrExportController: не задан корень выгрузки (свойство " +
                    std::string(kComponentExportRootProperty) + ")");
  // Scripts go out one at a time; an exception at a later name leaves the files already written
  // where they are.
  for (std::size_t i = 0; i < names.size(); ++i) ExportController(root, names[i], files.empty() ? "" : files[i], isPath);
}

// Splits the name into the registry key and the entry that holds the script, checks both, then
// writes the entry to its file. A given file name replaces the folder layout but passes through
// the same root check.
void TDravoContrExportController::ExportController(const std::string& root, const std::string& name,
                                                   const std::string& fileName, bool isPath) {
  std::string folder;
  if (fileName.empty()) folder = GetComponentDecscriptorDir(name);
  std::string key, value, prefix;
  // A backslash marks a registry path even when isPath is false. "%root%\X\Y" gives a key that
  // ends in "\X" and the entry "Y", with the prefix left empty because the path is already
  // complete.
  if (isPath || name.find('\\') != std::string::npos) {
    const std::string path = ProjectReplaceFirstNoCase(name, "%root%", GetRemoteReestrRootName());
    const std::size_t cut = path.rfind('\\');
    key = cut == std::string::npos ? std::string() : path.substr(0, cut);
    value = cut == std::string::npos ? path : path.substr(cut + 1);
  } else {
    // A dotted name is relative to the controllers' node: "A.B.C" gives key "A\B" and entry "C". A
    // name without dots gives an empty key and is looked up directly under the prefix.
    const std::string path = ProjectDotsToBackslashes(name);
    const std::size_t cut = path.rfind('\\');
    key = cut == std::string::npos ? std::string() : path.substr(0, cut);
    value = cut == std::string::npos ? path : path.substr(cut + 1);
    prefix = GetRemoteReestrRootName() + "\\Объекты\\Контроллеры\\";
  }
  Ptr<IProject> project = GetProjectItf();
  Ptr<IRegistry> registry = project ? project->Registry() : nullptr;
  if (!registry) throw Exception("uProjectUtils.EditDravoMacros: Не могу получить интерфейс IRegistry");
  // A missing node or entry only warns and returns, so the loop in Perform goes on with the next
  // name.
  if (!registry->NodeExists(prefix + key)) {
    MessageDlg("Не найден путь в реестре: " + prefix + key, TMsgDlgType::Warning, mbOK, kRegistryExportErrorCaption);
    return;
  }
  if (!registry->EntryExists(prefix + key, value)) {
    MessageDlg("Макрос не найден в реестре: " + key + "\\" + value, TMsgDlgType::Warning, mbOK,
               kRegistryExportErrorCaption);
    return;
  }
  Ptr<IRegistryDataExchange> exchange = ProjectDataExchange();
  if (!exchange) return;
  // The target lies under the root whatever the names hold.
  const std::string target = ConfinedExportPath(root, fileName.empty() ? folder + value + ".xml" : fileName);
  std::error_code ec;
  // Runs after the root check, so no folder is made for a refused target. Folders that already
  // exist set no error code.
  std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
  if (ec) throw Exception("TDravoContrExportController: не удалось создать папку для " + target + ": " + ec.message());
  exchange->ExportToFile(target, prefix + key, value, remEntry);
}

void TRegFileImportController::Perform(IParamValues* params) {
  Ptr<IRegistryDataExchange> exchange = ProjectDataExchange();
  if (!exchange) return;
  const std::string file = ProjectTextParam(params, "ИмяФайла");
  // A file name takes precedence: "XMLDOM" is not looked at when both are given, and with neither
  // nothing is imported.
  if (!file.empty()) {
    exchange->ImportFromFile(file);
    return;
  }
  if (!ParamPresent(params, "XMLDOM")) return;
  const Variant doc = params->Get_Value("XMLDOM");
  // The document's XML text, through a stream over it.
  if (Ptr<IXmlNode> node = doc.IsInterface() ? doc.AsItf<IXmlNode>() : nullptr)
    exchange->ImportFromStream(node->Xml());
  else
    exchange->ImportFromStream(ItfCast<IXmlNode>(doc, "IXMLDOMDocument", true)->Xml());
}

// ---------------------------------------------------------------------------

void InitModule_uProjectControllers() {
  // One object is registered per name; the classes have no fields, so calls of the same controller
  // share nothing through it.
  RegisterController(kRegistryExportController, Make<TRegistryExportController>());
  RegisterController(kDravoExportController, Make<TDravoContrExportController>());
  RegisterController(kRegFileImportController, Make<TRegFileImportController>());
}

namespace {
// The comma expression exists for its side effect: the routine is handed over during static
// initialisation, and the constant merely receives true.
const bool kRoutineSetProjectControllers =
    (SetModuleInitRoutine("uProjectControllers", &InitModule_uProjectControllers), true);
}  // namespace

}  // namespace vt
