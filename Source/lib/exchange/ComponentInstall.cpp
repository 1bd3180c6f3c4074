/*
 * Drives a synchronization manager by hooking controllers to its named connection points and
 * handing it documents or a layer. In the folder import two helper controllers share the run's
 * state through their owner: one moves the progress before an import, the other records the file
 * name belonging to the imported component, and the file loop skips names already recorded. The
 * single-file loader supplies a component's document by its natural key. The two external
 * controllers keep a manager between calls, so what was connected when it was built stays in force
 * until a cache reset or finalization.
 */
#include "lib/exchange/ComponentInstall.h"

#include <filesystem>
#include <memory>

#include "lib/exchange/ComponentFiles.h"
#include "lib/exchange/ExchangeDialogs.h"
#include "lib/exchange/ReferenceControllers.h"
#include "lib/exchange/SynchronizationDef.h"
#include "lib/controllers/ProjectControllers.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/FileUtils.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Progress.h"
#include "platform/xml/XmlDom.h"

namespace vt {

namespace {

// A registry file: values under a node of "registry" (the registry's own
// files write them as "entry").
constexpr const char* kRegistryNodePaths[] = {"//registry/node/value", "//registry/node/entry",
                                              "//registry/node/node"};

bool IsRegistryFile(IXmlDocument& doc) {
  for (const char* path : kRegistryNodePaths)
    if (doc.SelectSingleNode(path)) return true;
  return false;
}

// A controller entry: a controller, or the registered name of one.
Ptr<IController> ControllerEntry(IParamValues* params, const char* name) {
  // An absent parameter gives null, which the callers take as nothing to connect. A value that is
  // not an interface is read as a controller name.
  if (!ParamPresent(params, name)) return nullptr;
  const Variant v = params->Get_Value(name);
  if (v.IsInterface()) return ItfCast<IController>(v, "IController", true);
  return CreateController(v.AsString());
}

Ptr<ISynchronizationManager> NewManager(const IInterface* sender, const char* method, const char* message) {
  Ptr<ISynchronizationManager> manager;
  if (!ObjectFactory().CreateObjectGetItf(kSynchronizationManagerName, manager) || !manager)
    throw EBaseException(sender, method, message);
  return manager;
}

// Detaches the connected controllers before letting the manager go. With no manager kept it does
// nothing, so a first call and finalization can both use it.
void DropManager(Ptr<ISynchronizationManager>& manager) {
  if (!manager) return;
  manager->ClearConnectionPoints();
  manager = nullptr;
}

}  // namespace

// ---- the first import ----------------------------------------------------------------------------

std::string TFirstImportController::FileKey(const std::string& path) {
  // Makes names comparable that reach the run by two routes, the folder iterator and
  // ComponentReadPath. The work is on the text alone: the file need not exist, links are not
  // resolved and letter case stays. For example "/data/A\B\..\C.xml" becomes "/data/A/C.xml".
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  return std::filesystem::path(p).lexically_normal().string();
}

void TFirstImportController::Perform(IParamValues* params) {
  Ptr<ISynchronizationManager> manager;
  if (!ObjectFactory().CreateObjectGetItf(kSynchronizationManagerName, manager) || !manager)
    throw EBaseException(this, "Первичный импорт", "Невозможно создать объект импорта.");
  // The set lives on this stack frame while the helper controllers reach it through Processed, so
  // the pointer must be cleared before Perform returns; cleanUp does that on both ways out.
  std::map<std::string, bool> processed;
  Progress = Query<IProgress>(GetProjectProgress());
  Processed = &processed;
  FileCount = 0;
  auto cleanUp = [&] {
    FileCount = 0;
    processed.clear();
    Processed = nullptr;
    if (Progress) Progress->Finish();
    Progress = nullptr;
    manager->ClearConnectionPoints();
  };
  try {
    if (Progress) Progress->Start("Импорт");
    InitSynchronizationManagerForImport(manager.get());
    // Called for the counting pass and again for the importing pass. Normalizing keeps a trailing
    // separator, so it is cut here, while a lone "/" stays: "/data/base/" gives "/data/base".
    auto folder = [&] {
      std::string path = manager->GetParam("Путь").AsString();
      if (path.empty()) throw EBaseException(this, "Первичный импорт", "Не выбран каталог импорта.");
      path = FileKey(path);
      while (path.size() > 1 && path.back() == '/') path.pop_back();
      return path;
    };
    // A pass of its own, since the progress needs the total before the first document is imported.
    for (auto count = Make<TFilesIterator>(folder(), true); count->HasNext(); count->Next()) ++FileCount;
    Ptr<TFilesIterator> files = Make<TFilesIterator>(folder(), true);
    manager->ConnectController("ПередИмпортом", Make<TBeforeImportController>(Ptr<TFirstImportController>(this)));
    manager->ConnectController("ПослеИмпортa", Make<TAfterImportController>(Ptr<TFirstImportController>(this)));
    if (Ptr<IController> transform = ControllerEntry(params, "Трансформация"))
      manager->ConnectController("Трансформация", transform);
    while (files->HasNext()) {
      const std::string file = files->Next().AsString();
      // If A refers to B, B may be loaded on demand while A is imported; the after-import
      // controller has then recorded B's file, and the loop passes it by here. The test needs
      // FileKey on both sides.
      if (processed.count(FileKey(file))) continue;
      Ptr<IXmlDocument> doc = NewXmlDocument();
      // A file that does not read ends the run: the import would take it
      // for an empty document and report success.
      if (!doc->Load(file) || !doc->DocumentElement())
        throw EBaseException(this, "Первичный импорт",
                             "Файл " + file + " не прочитан" +
                                 (doc->ParseError().empty() ? std::string() : ": " + doc->ParseError()));
      // Registry files go to their own controller and past this manager, so the before and after
      // controllers connected to it do not see them.
      if (IsRegistryFile(*doc)) {
        CreateController(kRegFileImportController)->Perform(NewParams({{"ИмяФайла", Variant(file)}}).get());
        continue;
      }
      manager->ImportData(NewParams({{"ХМЛДокумент", Variant(static_cast<IInterface*>(doc.get()))},
                                     {"ЗапускСИнтерфейса", Variant(1)}})
                              .get());
    }
  } catch (...) {
    cleanUp();
    throw;
  }
  // Finishes the progress before the message box appears.
  cleanUp();
  MessageDlg(kImportSuccessText, TMsgDlgType::Information, mbOK);
}

void TBeforeImportController::Perform(IParamValues* params) {
  Ptr<IXmlElement> element = params->AsItf<IXmlElement>("ХМЛДокумент");
  Ptr<ISynchronizationManager> manager = params->AsItf<ISynchronizationManager>("Менеджер");
  Ptr<ILayer> layer = ParamPresent(params, "Слой") ? params->AsItf<ILayer>("Слой") : nullptr;
  // The ID is taken from the first child element and serves the caption alone; with no layer,
  // manager or child it stays empty and the import goes on.
  std::string id;
  if (layer && manager && element)
    if (std::vector<Ptr<IXmlElement>> children = element->ChildElements(); !children.empty())
      id = manager->GetRecordID(children.front().get(), layer.get());
  if (owner_ && owner_->Progress) {
    // counter_ is raised after this, so the position tells how many documents came before: with a
    // total of 10, the third one shows 2 of 10.
    owner_->Progress->SetPosition(counter_, owner_->FileCount);
    owner_->Progress->SetCaption("Импорт документа: " + id);
  }
  ++counter_;
}

void TBeforeImportController::DoFinalize() {
  owner_ = nullptr;
  TBaseObject::DoFinalize();
}

void TAfterImportController::Perform(IParamValues* params) {
  Ptr<ILayer> layer = ParamPresent(params, "Слой") ? params->AsItf<ILayer>("Слой") : nullptr;
  if (!layer || !owner_ || !owner_->Processed) return;
  TStaticSet* data = layer->GetData();
  TField* key = data && data->Active() ? data->FindField("NaturalKey") : nullptr;
  if (!key) return;
  // The name is worked out from the natural key and not from the document that was read, so a
  // component is recorded under the name its own file would have.
  Ptr<ISynchronizationManager> manager = params->AsItf<ISynchronizationManager>("Менеджер");
  (*owner_->Processed)[TFirstImportController::FileKey(ComponentReadPath(manager.get(), key->AsString()))] = true;
}

void TAfterImportController::DoFinalize() {
  owner_ = nullptr;
  TBaseObject::DoFinalize();
}

// ---- one component from its file -----------------------------------------------------------------

void TFileStreamSourceDocumentImportController::Perform(IParamValues* params) {
  CheckRequiredParams("", params, {"Менеджер", "НатуральныйКлюч"});
  Ptr<ISynchronizationManager> manager = params->AsItf<ISynchronizationManager>("Менеджер");
  std::string file;
  try {
    file = ComponentReadPath(manager.get(), params->AsString("НатуральныйКлюч"));
  } catch (const EBaseException& e) {
    // No folder chosen: no file to read, as for a missing one; the import
    // reports the missing reference itself.
    if (e.BareMessage() == "Операция отменена") return;
    throw;
  }
  std::error_code ec;
  // The error_code overload does not throw; a missing file leaves "ХМЛДокумент" unset, while an
  // existing file that fails to load raises.
  if (!std::filesystem::is_regular_file(std::filesystem::path(file), ec)) return;
  Ptr<IXmlDocument> doc = NewXmlDocument();
  if (!doc->Load(file)) throw EBaseException(this, "Perform", "Файл " + file + " не прочитан: " + doc->ParseError());
  params->Set_Value("ХМЛДокумент", Variant(static_cast<IInterface*>(doc.get())));
}

// ---- installing and reading components for a caller -------------------------------------------

void TInstallComponentsExternal::Perform(IParamValues* params) {
  CheckRequiredParams("TInstallComponentsExternal", params, {"ХМЛДокумент"});
  // Controllers named in the parameters are looked at only while a manager is being built; a later
  // call that names others without "СброситьКэш" goes on with the old ones.
  if (!manager_ || (ParamPresent(params, "СброситьКэш") && params->AsBoolean("СброситьКэш"))) {
    DropManager(manager_);
    Ptr<ISynchronizationManager> fresh =
        NewManager(this, "Perform", "Невозможно создать объект импорта.");
    fresh->ConnectController("ПолучитьСписокПолей", CreateController(kFieldListControllerName));
    if (Ptr<IController> c = ControllerEntry(params, "ЗапросКомпонента"))
      fresh->ConnectController("ЗагрузкаОписаний", c);
    if (Ptr<IController> c = ControllerEntry(params, "СохранениеСсылкиНаКомпонент"))
      fresh->ConnectController("ИдентификацияСсылкиНаКомпонент", c);
    // Kept only once everything is connected: if a controller cannot be created, manager_ stays
    // null and the next call builds again.
    manager_ = fresh;
  }
  manager_->ImportData(params);
}

void TInstallComponentsExternal::DoFinalize() {
  DropManager(manager_);
  TBaseObject::DoFinalize();
}

void TReadComponentsExternal::Perform(IParamValues* params) {
  CheckRequiredParams("TReadComponentsExternal", params, {"Слой"});
  if (!manager_ || (ParamPresent(params, "СброситьКэш") && params->AsBoolean("СброситьКэш"))) {
    DropManager(manager_);
    Ptr<ISynchronizationManager> fresh = NewManager(this, "Perform", "Невозможно создать объект экспорта.");
    fresh->ConnectController("ПолучитьСписокПолей", CreateController(kFieldListControllerName));
    fresh->ConnectController("ОбработатьСсылку", CreateController(kLinkDataControllerName));
    fresh->ConnectController(
        "ПолучениеПараметра",
        Make<TStdControllerCaller>(nullptr, CreateController(kRootNameControllerName),
                                   "ИмяПараметра<Параметры:ИмяПараметра,ИмяКорневогоЭлемента<Константа:Компонент,"
                                   "Результат>Параметры:Результат"));
    // Adds a second controller to the same connection point, beside the one that supplies the root
    // name.
    if (ParamPresent(params, "ИспользоватьФайловуюСистему") && params->AsBoolean("ИспользоватьФайловуюСистему"))
      fresh->ConnectController(
          "ПолучениеПараметра",
          Make<TStdControllerCaller>(nullptr, CreateController(kFolderDialogControllerName),
                                     "ИмяПараметра<Параметры:ИмяПараметра,ПутьКПараметрам<Константа:"
                                     "Платформа.Разработка.ПутьЭкспортаОписанийКомпонентов,"
                                     "СпрашиватьПутьЕслиЗначениеОтсутсвует<Константа:0,Результат>Параметры:"
                                     "Результат"));
    if (Ptr<IController> c = ControllerEntry(params, "СохранениеКомпонента"))
      fresh->ConnectController("ЭкспортХМЛДокумента", c);
    manager_ = fresh;
  }
  // Written into the caller's own parameters, replacing an export type given there.
  params->SetAsInteger("ТипЭкспорта", 0);
  manager_->ExportData(params);
}

void TReadComponentsExternal::DoFinalize() {
  DropManager(manager_);
  TBaseObject::DoFinalize();
}

}  // namespace vt
