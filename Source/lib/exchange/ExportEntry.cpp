#include "lib/exchange/ExportEntry.h"

#include <functional>
#include <string>

#include "lib/exchange/FormatXml.h"
#include "lib/exchange/ReferenceControllers.h"
#include "lib/exchange/SynchronizationDef.h"
#include "lib/exchange/SynchronizationManager.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/text/Text.h"
#include "platform/xml/XmlText.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

constexpr const char* kComponentRoot = "Компонент";

class TEntryController : public TBaseObject, public virtual IController {
 public:
  explicit TEntryController(std::function<void(IParamValues*)> fn) : fn_(std::move(fn)) {}
  void Perform(IParamValues* params) override { fn_(params); }

 private:
  std::function<void(IParamValues*)> fn_;
};

Ptr<IController> Handler(std::function<void(IParamValues*)> fn) { return Make<TEntryController>(std::move(fn)); }

// The formatted document of the rows found, as it goes to a file.
std::string ExportRows(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
                       const std::vector<std::string>& texts, int& records, std::string& notes) {
  Ptr<ILayer> layer = OpenLayerWhere(manager, alias, names, texts);
  Ptr<ISynchronizationManager> exporter;
  if (!ObjectFactory().CreateObjectGetItf(kSynchronizationManagerName, exporter))
    throw Exception(std::string("нет менеджера синхронизации ") + kSynchronizationManagerName);
  Ptr<IXmlDocument> document;
  exporter->ConnectController("ПолучитьСписокПолей", CreateController(kFieldListControllerName));
  exporter->ConnectController("ПолучитьСписокПолей", CreateController(kSystemFieldsControllerName));
  // References as the natural keys of their records, details nested.
  exporter->ConnectController("ОбработатьСсылку", CreateController(kLinkDataControllerName));
  Ptr<IController> rootName = CreateController(kRootNameControllerName);
  exporter->ConnectController("ПолучениеПараметра", Handler([rootName](IParamValues* p) {
    p->SetAsString("ИмяКорневогоЭлемента", kComponentRoot);
    rootName->Perform(p);
  }));
  exporter->ConnectController("ЭкспортХМЛДокумента", Handler([&document](IParamValues* p) {
    document = p->AsItf<IXmlDocument>("ХМЛДокумент");
  }));
  exporter->ConnectController("ПослеЭкспорта", Handler([&notes](IParamValues* p) {
    notes = p->CheckValue("Замечания") ? p->AsString("Замечания") : std::string();
  }));
  try {
    exporter->ExportData(NewParams({{"Слой", Variant(static_cast<IInterface*>(layer.get()))},
                                    {"ЭкспортироватьВОдинФайл", Variant(true)},
                                    {"ОстановитьсяНаОшибку", Variant(true)}})
                             .get());
  } catch (...) {
    exporter->ClearConnectionPoints();
    throw;
  }
  exporter->ClearConnectionPoints();
  if (!document) {
    // No rows: the document of no record.
    document = NewXmlDocument();
    document->LoadXML(std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?><") + kComponentRoot + "/>");
    document->DocumentElement()->SetAttribute("Класс", layer->GetAlias());
    document->DocumentElement()->SetAttribute("ВерсияСинхронизатора", kExchangeFormatVersion);
  }
  Ptr<IXmlElement> root = document->DocumentElement();
  records = root ? CountChildElements(*root, "Объект") : 0;
  std::string bytes;
  if (!FormattedXMLBytes(document, bytes)) throw Exception("документ обмена не отформатирован");
  return bytes;
}

// Reads the document and answers the commit list with row counts.
std::vector<std::pair<std::string, int>> ImportFile(const std::string& path, bool save) {
  Ptr<IXmlDocument> document = NewXmlDocument();
  if (!document->Load(path)) throw Exception("документ обмена не прочитан: " + document->ParseError());
  Ptr<ISynchronizationManager> importer;
  if (!ObjectFactory().CreateObjectGetItf(kSynchronizationManagerName, importer))
    throw Exception(std::string("нет менеджера синхронизации ") + kSynchronizationManagerName);
  auto* manager = dynamic_cast<TSynchronizationManager*>(importer.get());
  if (!manager) throw Exception("менеджер синхронизации не читает документы");
  InitSynchronizationManagerForImport(importer.get());
  std::vector<std::pair<std::string, int>> out;
  auto finish = [&] {
    importer->ClearConnectionPoints();
    manager->ClearCache();
  };
  try {
    importer->ImportData(NewParams({{"ХМЛДокумент", Variant(static_cast<IInterface*>(document.get()))},
                                    {"СохранятьВБазуДанных", Variant(save)}})
                             .get());
    for (const Ptr<ILayer>& layer : manager->CommitList()) {
      TStaticSet* data = layer->GetData();
      out.emplace_back(layer->GetAlias(), data && data->Active() ? data->RecordCount() : 0);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return out;
}

}  // namespace
}  // namespace vt

VT_EXPORT int VtLayerImport(void* project, int edition, const char* path, int save, VtLayerCountSink layer,
                            void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!path || !*path) return CopyEntryError(error, errorSize, "no document given");
    std::vector<std::pair<std::string, int>> counts;
    WithHostLayersManager(project, edition, [&](TLayersManager&) { counts = ImportFile(path, save != 0); });
    if (layer)
      for (const auto& [alias, rows] : counts) layer(alias.c_str(), rows, context);
    return 0;
  } catch (const EBaseException& e) {
    // A failure of a pass: the pass, the message, then the import stack.
    if (e.BareMessage().rfind("\r\n", 0) == 0)
      return CopyEntryError(error, errorSize, e.MethodName() + e.BareMessage().substr(2));
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

VT_EXPORT int VtLayerExport(void* project, int edition, const char* alias, const char* const* fields,
                            const char* const* values, int whereCount, VtBytesSink sink, void* context, int* records,
                            char* error, int errorSize, VtBytesSink notes, void* notesContext) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (whereCount < 0 || (whereCount > 0 && (!fields || !values)))
      return CopyEntryError(error, errorSize, "bad field values");
    std::string bytes, noteText;
    int count = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      bytes = ExportRows(m, alias, EntryTexts(fields, whereCount), EntryTexts(values, whereCount), count, noteText);
    });
    if (records) *records = count;
    if (notes)
      for (const std::string& line : Split(noteText, '\n', true, true)) {
        const std::string one = line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
        if (!one.empty()) notes(one.data(), static_cast<long long>(one.size()), notesContext);
      }
    if (sink) sink(bytes.data(), static_cast<long long>(bytes.size()), context);
    return 0;
  } catch (const EBaseException& e) {
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
