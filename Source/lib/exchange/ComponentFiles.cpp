/*
 * Turns a component's dotted key into a folder and file under an export root and saves the
 * component's XML document there. The path functions only compute; the controllers create folders
 * and write. Controllers pass results to each other through the parameter bag:
 * TExportComponentToFile performs the file name controller, which leaves "ИмяФайла", then stamps
 * the root attributes and saves. Keys are cleaned with ReplaceInvalidPathChars before being split
 * into folders, and PathUnder joins the result to the root, so both must stay on the way from a
 * key to a file.
 */
#include "lib/exchange/ComponentFiles.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "lib/controllers/ProjectControllers.h"
#include "lib/exchange/FormatXml.h"
#include "lib/foundation/LayerUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/host/Dialogs.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kComponentsFolder = "Компоненты";
constexpr const char* kClientsFolder = "_Клиенты";
constexpr int kClientScope = 1;
constexpr std::size_t kErrorTextLimit = 300;

Ptr<ISynchronizationManager> ManagerParam(IParamValues* params) {
  if (!params->CheckValue("Менеджер")) return nullptr;
  return params->AsItf<ISynchronizationManager>("Менеджер");
}

// A missing manager is reported here, with the caller's name as the place, so ManagerParam may
// simply return nil.
std::string ManagerPath(ISynchronizationManager* manager, const char* place) {
  if (!manager) throw EBaseException(place, "Perform", "не задан менеджер синхронизации (\"Менеджер\")");
  return manager->GetParam("Путь").AsString();
}

void MakeFolder(const std::string& folder) {
  // A folder that already exists is no error. The error code form is used so that the exception
  // raised can name the folder.
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(folder), ec);
  if (ec) throw Exception("не удалось создать папку " + folder + ": " + ec.message());
}

Ptr<IXmlDocument> DocumentParam(IParamValues* params) {
  Ptr<IXmlDocument> doc = params->AsItf<IXmlDocument>("ХМЛДокумент");
  // Past this test the callers use DocumentElement() without checking it again.
  if (!doc || !doc->DocumentElement()) throw Exception("документ компонента пуст (\"ХМЛДокумент\")");
  return doc;
}

// The formatted document written to the file.
void SaveFormatted(Ptr<IXmlDocument> doc, const std::string& file) {
  std::string text;
  FormatXMLDocument(doc, text);
  doc->Save(file);
}

void SetRootAttributes(IXmlDocument& doc, const std::string& name) {
  Ptr<IXmlElement> root = doc.DocumentElement();
  if (!root) return;
  const bool hasClass = root->HasAttribute("Класс");
  const std::string cls = root->GetAttribute("Класс");
  // "Класс" is taken off and put back after "Владелец" is set, so the two are added in that order.
  // The flag keeps a root that had no "Класс" from getting an empty one.
  root->RemoveAttribute("Класс");
  root->SetAttribute("Владелец", kComponentOwner);
  if (hasClass) root->SetAttribute("Класс", cls);
  root->SetAttribute("Имя", name);
}

// The block descriptor named exactly (ignoring case); false when none.
bool FindBlock(const std::vector<std::pair<std::string, int>>& blocks, const std::string& name,
               std::pair<std::string, int>& found) {
  for (const auto& b : blocks)
    if (SameText(b.first, name)) {
      found = b;
      return true;
    }
  return false;
}

}  // namespace

// ---- paths -------------------------------------------------------------------------------------

std::string ReplaceInvalidPathChars(const std::string& key) {
  std::string out = key;
  for (char& c : out) {
    // The cast matters: with a signed char the bytes of Cyrillic letters in UTF-8 are negative and
    // would pass for control characters. Dots are left alone, because ComponentFolderAndFile
    // splits the key at them.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '"' || c == '*' || c == '/' || c == ':' || c == '>' || c == '?' ||
        c == '\\' || c == '|')
      c = '_';
  }
  return out;
}

void ComponentFolderAndFile(const std::string& key, const std::string& extension, std::string& folder,
                            std::string& file) {
  folder.clear();
  std::string k = key;
  // Each part before a dot becomes a folder and the last one the file: "A.B.C" gives folder "A\B\"
  // and file "C.xml", while "A." gives folder "A\" and file "A..xml".
  for (;;) {
    const std::size_t dot = k.find('.');
    if (dot == std::string::npos) {
      file = k + "." + extension;
      return;
    }
    folder += k.substr(0, dot) + "\\";
    const std::string rest = k.substr(dot + 1);
    if (rest.empty()) {
      // A key ending in a dot: the file keeps the dot, in the folder of
      // its last part (never glued to that folder's name).
      file = k + "." + extension;
      return;
    }
    k = rest;
  }
}

std::string ComponentDescriptorFolder(const std::string& key) {
  const std::vector<std::pair<std::string, int>> blocks = ProjectDescriptors();
  std::pair<std::string, int> found;
  bool matched = false;
  // From the second-to-last character down to the first: the longest
  // prefix before a dot that names a block.
  for (std::size_t i = key.size() >= 2 ? key.size() - 1 : 0; i-- > 0;) {
    if (key[i] != '.') continue;
    if ((matched = FindBlock(blocks, key.substr(0, i), found))) break;
  }
  if (!matched) return kComponentsFolder;
  const std::string& name = found.first;
  if (found.second == kClientScope) {
    std::string path = name;
    // Only the first dot of a client block separates folders: "A.B.C" becomes
    // "_Клиенты\A\B.C\Компоненты".
    if (const std::size_t dot = path.find('.'); dot != std::string::npos) path[dot] = '\\';
    return std::string(kClientsFolder) + "\\" + path + "\\" + kComponentsFolder;
  }
  return name + "\\" + kComponentsFolder;
}

std::string PathUnder(const std::string& root, const std::string& relative) {
  namespace fs = std::filesystem;
  std::string base = root;
  // Both separators are accepted in the root and in the relative path, so keys joined with
  // backslashes also work where only "/" separates folders.
  for (char& c : base)
    if (c == '\\') c = '/';
  fs::path out = fs::path(base);
  std::string part;
  auto flush = [&] {
    // Empty parts and "." add nothing, so "a\\.\b" and "a\b" lead to the same place, and a leading
    // separator does not restart the path.
    if (part.empty() || part == ".") {
      part.clear();
      return;
    }
    // A step up is refused outright, even where a later part would lead back under the root.
    if (part == "..")
      throw EIllegalArgumentException("ComponentFiles", "PathUnder",
                                      "путь " + relative + " выходит за папку " + root);
    for (char c : part)
      if (static_cast<unsigned char>(c) < 0x20)
        throw EIllegalArgumentException("ComponentFiles", "PathUnder",
                                        "путь под папкой " + root + " содержит управляющий символ");
    out /= part;
    part.clear();
  };
  for (char c : relative) {
    if (c == '\\' || c == '/')
      flush();
    else
      part += c;
  }
  // The last part has no separator after it and is added here.
  flush();
  return out.string();
}

// The key's folders go directly under the manager's path, without the block folder that
// TExportImportFormatComponentFileName puts between them. The manager's path must therefore
// already point to where those folders begin.
std::string ComponentReadPath(ISynchronizationManager* manager, const std::string& key) {
  const std::string root = ManagerPath(manager, "ComponentReadPath");
  std::string folder, file;
  ComponentFolderAndFile(ReplaceInvalidPathChars(key), "xml", folder, file);
  return PathUnder(root, folder + file);
}

std::string ShortenExportError(const std::string& text) {
  if (Utf8Length(text) <= kErrorTextLimit) return text;
  // Characters are the code points of the UTF-8 text, counted from 1.
  std::size_t position = 0;
  // Looks for the first blank, tab or carriage return from character 300 on, so a word is not cut
  // and the result can exceed the limit: with a blank at character 305 the first 305 characters
  // stay, then "...". Without such a place the whole text is kept. The variable at counts bytes,
  // position counts characters.
  for (std::size_t at = 0; at < text.size();) {
    ++position;
    const auto u = static_cast<unsigned char>(text[at]);
    const std::size_t len = u < 0x80 ? 1 : (u >> 5) == 6 ? 2 : (u >> 4) == 14 ? 3 : (u >> 3) == 30 ? 4 : 1;
    const char c = text[at];
    if (position >= kErrorTextLimit && (c == '\t' || c == '\r' || c == ' ')) return text.substr(0, at + 1) + "...";
    at += len;
  }
  return text + "...";
}

// ---- controllers -----------------------------------------------------------------------------

void TExportImportFormatComponentFileName::Perform(IParamValues* params) {
  CheckRequiredParams(kComponentFileNameControllerName, params, {"Менеджер", "НатуральныйКлюч", "Класс"});
  Ptr<ISynchronizationManager> manager = ManagerParam(params);
  std::string root = ManagerPath(manager.get(), "TExportImportFormatComponentFileName");
  const std::string key = ReplaceInvalidPathChars(params->AsString("НатуральныйКлюч"));
  std::string folderPart, file;
  ComponentFolderAndFile(key, "xml", folderPart, file);
  ReplacePathToXQuillIfNeeded(root);
  // For key "A.B" and a block "A" outside the client scope the file is "A\Компоненты\A\B.xml"
  // under the root: the block's folder first, then the key's own.
  const std::string folder = PathUnder(root, ComponentDescriptorFolder(key) + "\\" + folderPart);
  MakeFolder(folder);
  params->SetAsString("ИмяФайла", (std::filesystem::path(folder) / file).string());
}

void TExportComponentToFile::Perform(IParamValues* params) {
  CheckRequiredParams(kComponentToFileControllerName, params, {"Менеджер", "ХМЛДокумент", "НатуральныйКлюч"});
  Ptr<IXmlDocument> doc = DocumentParam(params);
  // The file name controller requires "Класс" in the bag, so it is taken from the document's root
  // before that controller runs.
  params->SetAsString("Класс", doc->DocumentElement()->GetAttribute("Класс"));
  CreateController(kComponentFileNameControllerName)->Perform(params);
  CheckRequiredParams(kComponentToFileControllerName, params, {"ИмяФайла"});
  // Must come before the save, as it sets the owner, class and name on the root that is written.
  Make<TFormatComponentXML>()->Perform(params);
  SaveFormatted(doc, params->AsString("ИмяФайла"));
}

void TExportComponentToFileDescriptiors::Perform(IParamValues* params) {
  CheckRequiredParams(kComponentToFileControllerName, params, {"ХМЛДокумент", "НатуральныйКлюч"});
  Ptr<ISynchronizationManager> manager = ManagerParam(params);
  const std::string key = params->AsString("НатуральныйКлюч");
  // The member remembers the reply: 0 not asked yet, 1 yes, 2 no. One instance exporting many
  // components asks once.
  if (answer_ == 0)
    answer_ = MessageDlg("Выгружать дескрипторы по стандартному пути экспорта?", TMsgDlgType::Confirmation, mbYesNo,
                         "Выгрузка") == mrYes
                  ? 1
                  : 2;
  std::string folder;
  if (answer_ == 1) {
    Ptr<IParamValues> bag = NewParams({{"ИмяБлока", Variant(key)}});
    CreateController(kBlockExportPathControllerName)->Perform(bag.get());
    // No result means the key is not a known block; the manager's path is then used, as after a
    // "no". Only in that case must a manager be given.
    if (bag->CheckValue("результат")) folder = bag->AsString("результат");
  }
  if (folder.empty()) folder = ManagerPath(manager.get(), "TExportComponentToFileDescriptiors");
  const std::string name = ReplaceInvalidPathChars(key);
  Ptr<IXmlDocument> doc = DocumentParam(params);
  std::string text;
  FormatXMLDocument(doc, text);
  // The dots of the key stay in the file name here, so "A.B" becomes "A.B.xml" directly in the
  // folder, without folders for its parts.
  const std::string target = PathUnder(folder, name + ".xml");
  MakeFolder(std::filesystem::path(target).parent_path().string());
  SetRootAttributes(*doc, name);
  doc->Save(target);
}

void TFormatComponentXML::Perform(IParamValues* params) {
  CheckRequiredParams("TFormatComponentXML", params, {"ХМЛДокумент", "НатуральныйКлюч"});
  Ptr<IXmlDocument> doc = DocumentParam(params);
  // A root without "Класс" is no component: it is left as it is.
  if (!doc->DocumentElement()->HasAttribute("Класс")) return;
  SetRootAttributes(*doc, params->AsString("НатуральныйКлюч"));
}

void TGetBlockExportPath::Perform(IParamValues* params) {
  CheckRequiredParams("TGetBlockExportPath", params, {"ИмяБлока"});
  const std::string blockName = params->AsString("ИмяБлока");
  std::pair<std::string, int> block;
  // An unknown block is no error: "результат" stays unset, and the caller chooses another folder.
  if (!FindBlock(ProjectDescriptors(), blockName, block)) return;
  const std::string& name = block.first;
  // The block's name becomes folders: it may not climb out of the root.
  if (ReplaceInvalidPathChars(name) != name)
    throw EBaseException(this, "Perform", "имя блока \"" + name + "\" не годится для пути выгрузки");
  // Names such as "A..B" or ".A" are refused, because a dot can become a folder boundary below and
  // an empty part would make a folder without a name.
  for (const std::string& part : Split(name, '.'))
    if (part.empty())
      throw EBaseException(this, "Perform", "имя блока \"" + name + "\" не годится для пути выгрузки");
  std::string root = SystemProperties::Get(kComponentExportRootProperty);
  ReplacePathToXQuillIfNeeded(root);
  std::string result = root + "\\";
  if (block.second == kClientScope) {
    result += std::string(kClientsFolder) + "\\";
    // A client block is split at its first dot only: "A.B.C" gives "_Клиенты\A\B.C\" under the
    // root.
    if (const std::size_t dot = name.find('.'); dot != std::string::npos)
      result += name.substr(0, dot) + "\\" + name.substr(dot + 1);
    else
      result += name + "\\";
  } else {
    result += name + "\\";
  }
  params->SetAsString("результат", result);
}

void TExportImportErrorsAlarm::Perform(IParamValues* params) {
  // Without a true "Статус" nothing happens. With one the exception is raised even when there is
  // no message, and its text then ends after the heading.
  if (!params || !params->CheckValue("Статус") || !params->AsBoolean("Статус")) return;
  const std::string text = params->CheckValue("СообщениеОбОшибке") ? params->AsString("СообщениеОбОшибке") : "";
  throw EBaseException(this, "ЭкспортДанных",
                       "Процесс выгрузки компонентов завершенн не полностью: \r\n" + ShortenExportError(text));
}

}  // namespace vt
