#include "lib/exchange/ExportEntry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "lib/controllers/LayerFilterController.h"
#include "lib/exchange/FormatXml.h"
#include "lib/exchange/ReferenceControllers.h"
#include "lib/exchange/SynchronizationDef.h"
#include "lib/exchange/SynchronizationManager.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/LayerDataAccessItf.h"
#include "lib/foundation/Pipelines.h"
#include "lib/layer/LayerCache.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/host/Variables.h"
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

// ---------------------------------------------------------------------------
// The export's read. The layer's select reads every stored field; the
// export writes some of them and reads the record's ID and natural key.
// Where nothing else may read the other fields of the rows while the layer
// opens and the export runs, the layer reads only the fields the export
// needs: every handler of the layer is one of the built-in handlers below
// on its event (a script, a user's controller or a handler elsewhere keeps
// the whole read), the layer is a stored one read by the database's data
// access, its description has no formulas, scripts, classifier level
// fields, fields of several columns or fields of other kinds, and the
// export's field list, caption and links are answered by the built-in
// handlers alone. After the open, its rows must have been formed by the
// post-filter alone and that filter must have named only fields read;
// after the export, its records must have written only fields read.
// Otherwise the layer is opened and exported again with every field, as
// it always was.

// The class of an object, demangled, with its namespaces.
std::string FullClassName(const void* object, const std::type_info& type) {
  if (!object) return {};
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

// The built-in handlers of a layer that read nothing of its rows but its ID
// while it opens and is exported (they build conditions and pipeline
// steps, answer questions of an edit, a save, a detail or the layer's
// set-up, none of which an export asks), by event. A controller connected
// through its connection is named "TStdControllerCaller(its class)".
const std::vector<std::pair<std::string, std::vector<std::string>>>& NarrowReadHandlers() {
  static const std::vector<std::pair<std::string, std::vector<std::string>>> handlers = {
      {"ПолучениеОграниченийДляСлоя",
       {"vt::TStateConditionController", "vt::TStatesGetTaskCondition", "vt::TGetFacialAccRightsConditionController",
        "vt::TDateOpenConditionController", "vt::TGetConditionsByRights", "vt::TLayerFieldsConditionController",
        "vt::TDummyDeleteConditionController", "vt::TUserConditionController",
        "vt::TModificationCommonLayerCondition", "vt::TConstantConditionController"}},
      {"ФормированиеОписанияКонвейераДляВычисленияНаСлое",
       {"vt::TModificationGroupPipeDescription", "vt::TFormCalcPipeDescription"}},
      {"ПослеОткрытияДанныхСлоя", {"vt::TStdControllerCaller(vt::attach::TSetAttachedFilesValueForLayer)"}},
      {"ПослеНастройкиСлоя",
       {"vt::TStdControllerCaller(vt::TAfterCustomizeLayerController)",
        "vt::TStdControllerCaller(vt::TConnectRightControllers)", "vt::TStdControllerCaller(vt::TAddLocksMetaData)",
        "vt::TStdControllerCaller(vt::eds::TConnectNotadexToWorkflow)"}},
      {"ФормированиеЗапросовНаВставку",
       {"vt::TCreateInsertQueryCreateNaturalKeyForLayer", "vt::TCreateInsertQueryForLayer",
        "vt::TCreateModifyQueryForDetailsLayer", "vt::TCreateUpdateAfterModifyQuery"}},
      {"ФормированиеЗапросовНаИзменение",
       {"vt::TCreateInsertQueryCreateNaturalKeyForLayer", "vt::TCreateModifyQueryForLayer",
        "vt::TCreateModifyQueryForDetailsLayer", "vt::TCreateUpdateAfterModifyQuery"}},
      {"ФормированиеЗапросовНаУдаление", {"vt::TCreateDeleteQueryForLayer"}},
      {"ДоСохраненияИзменений",
       {"vt::TFacialAccRightsCheckController", "vt::TLayerRightsSaveCheck", "vt::TUserLocksSaveCheck",
        "vt::(anonymous namespace)::TRereadSaveController", "vt::TUpdateSenderIDController"}},
      {"ПередЗакрытиемТранзакции",
       {"vt::TRunCheckReferencedRecords", "vt::(anonymous namespace)::TRereadSaveController"}},
      {"ОшибкаСохраненияИзменений", {"vt::(anonymous namespace)::TRereadSaveController"}},
      {"ПередачаПараметров",
       {"vt::TLayerFieldsAssignParamsController", "vt::TDateAssignParamsController",
        "vt::TStateAssignParamsController", "vt::TRejectDocAssignParamsController",
        "vt::TTaskFacialAccClsAssignParamsController", "vt::TUserAssignParamsController",
        "vt::TStatesAssignParamsController", "vt::TModificationAssignParamsCommonController"}},
      {"ПрисвоениеПараметровПриПолученииДанныхПоправок", {"vt::TModificationAssignParamsController"}},
      {"МожноВставить", {"vt::TStdControllerCaller(vt::TCanInsertRecordsController)"}},
      {"МожноУдалить", {"vt::TStdControllerCaller(vt::TCanDeleteRecordsController)"}},
      {"ИзменениеЗначенияВПоле", {"vt::TStdControllerCaller(vt::TFieldChangeController)"}},
      {"ПослеПринятияИзменений",
       {"vt::TStdControllerCaller(vt::TAfterPostController)", "vt::TLayerReferenceCorrectController"}},
      {"СозданиеДетализации", {"vt::TStdControllerCaller(vt::locks::TOnCreateDetailController)"}},
      {"ДоПринятияИзменений", {"vt::TLayerReferenceCorrectController"}},
      {"ДоОтменыИзмененийЗаписи", {"vt::TLayerReferenceCorrectController"}},
      {"ДоОтменыИзменений", {"vt::TLayerReferenceCorrectController"}},
      {"ДоУдаленияЗаписи", {"vt::TDeleteCaptionController"}},
      {"МожноРедактироватьПоле", {"vt::TCanModifyFieldController"}},
  };
  return handlers;
}

// Whether every handler of the layer is one of those above on its event,
// each event served by one of the framework's own delegates.
bool OnlyNarrowReadHandlers(ILayer& layer) {
  static const std::vector<std::string> delegates = {
      "vt::TControllerDelegate",         "vt::TDirectControllerDelegate",     "vt::TLayerControllerDelegate",
      "vt::TConditionDelegate",          "vt::TBoolResultControllerDelegate", "vt::TCanModifyFieldDelegate"};
  const auto known = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  for (const std::string& event : layer.GetDelegateNames()) {
    Ptr<IControllerDelegate> delegate = layer.GetDelegate(event);
    if (!delegate || delegate->ListenerCount() == 0) continue;
    if (!known(delegates, FullClassName(delegate.get(), typeid(*delegate)))) return false;
    const auto& table = NarrowReadHandlers();
    const auto entry = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.first == event; });
    if (entry == table.end()) return false;
    for (int i = 0; i < delegate->ListenerCount(); ++i) {
      Ptr<IController> listener = delegate->GetListener(i);
      if (!listener) return false;
      std::string name = FullClassName(listener.get(), typeid(*listener));
      if (auto* caller = dynamic_cast<IStdControllerCaller*>(listener.get())) {
        Ptr<IController> inner = caller->GetInternalController();
        if (!inner) return false;
        name += "(" + FullClassName(inner.get(), typeid(*inner)) + ")";
      }
      if (!known(entry->second, name)) return false;
    }
  }
  return true;
}

// The fields the export of the layer needs read, when the layer may read
// only those (see above); empty: the whole read.
std::vector<std::string> NarrowedRead(TLayersManager& manager, ILayer& layer, TSynchronizationManager& exporter,
                                      const std::vector<std::string>& whereNames) {
  Ptr<ILayerDescription> description = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  TStaticSet* data = layer.GetData();
  if (!fields || !data || layer.IsCalculatedLayer() || description->GetLayerType() >= kFirstSystemLayerType ||
      !Trim(description->GetMacrosName()).empty() || (layer.GetLayerOptions() & lobClsLevelFields))
    return {};
  ILayerDataAccess* access = manager.GetLayerAccess(layer);
  if (!access || FullClassName(access, typeid(*access)) != "vt::TLayerDataAccess") return {};
  if (!OnlyNarrowReadHandlers(layer)) return {};
  for (int i = 0; i < data->FieldCount(); ++i)
    if (data->Fields(i)->FieldKind() != TFieldKind::fkData) return {};
  std::vector<std::string> read;
  if (!exporter.PlannedFields(&layer, read)) return {};
  read.insert(read.end(), {"ID", "NaturalKey", "LayerRef"});
  for (const std::string& name : whereNames)
    read.push_back(fields->Find(Trim(name)) ? fields->GetFieldName() : Trim(name));
  const auto isRead = [&](const std::string& name) {
    return std::any_of(read.begin(), read.end(), [&](const std::string& r) { return SameText(r, name); });
  };
  int left = 0;  // stored fields the narrowed read leaves
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const int role = fields->GetFieldRole();
    const int type = fields->GetFieldType();
    // A field of several columns is read whole only (the narrowed read
    // maps a field by its one column).
    if (!Trim(fields->GetFormula()).empty() || fields->IsLongField()) return {};
    if (role == 3 && (type == 14 || type == 19)) continue;  // a detail, never selected
    if (role < -1 || role > 2) return {};
    if (role >= 0 && !isRead(fields->GetFieldName())) ++left;
  }
  if (left == 0) return {};
  return read;
}

// Whether the rows of a narrowed read are those of the whole read (see
// above): the post-filter alone formed them and named only fields read, and
// the layer's handlers are still those the read was decided with.
bool NarrowedReadHolds(ILayer& layer, const std::vector<std::string>& read) {
  TStaticSet* data = layer.GetData();
  if (!data || !data->Active() || data->Filtered() || !OnlyNarrowReadHandlers(layer)) return false;
  const auto isRead = [&](const std::string& name) {
    return std::any_of(read.begin(), read.end(), [&](const std::string& r) { return SameText(r, name); });
  };
  Ptr<IList> steps = Make<TArrayList>();
  Ptr<IParamValues> describe =
      NewParams({{"Описание", Variant(steps)}, {kLayerParam, Variant(static_cast<IInterface*>(&layer))}});
  layer.FireEvent(kCalcPipelineEvent, describe.get());
  for (int i = 0; i < steps->Count(); ++i) {
    Ptr<IPipelineControllerDef> step = steps->Get(i).AsItf<IPipelineControllerDef>();
    if (!step || !SameText(step->Get_ControllerName(), kLayerFilterControllerName)) return false;
  }
  // The post-filter's condition, as the filter asks it.
  Ptr<IVariables> context = layer.GetContextParams();
  if (context && context->Has(kNoPostFilterParam)) return true;
  auto event = Make<TConditionEvent>(Ptr<IInterface>(static_cast<IInterface*>(&layer)), context, 0);
  Ptr<IParamValues> bag = NewParams({{kConstraintsParam, Variant(Ptr<IInterface>(event.get()))},
                                     {kContextParam, Variant(context)}});
  layer.FireEvent(kGetLayerConstraintsEvent, bag.get());
  if (!bag->CheckValue(kResultParam)) return true;
  const Variant result = bag->Get_Value(kResultParam);
  Ptr<IDocCondition> condition = result.IsInterface() ? Query<IDocCondition>(result.AsInterface()) : nullptr;
  if (!condition) return !result.IsInterface();
  Ptr<IConditionOperandFieldList> named = condition->FieldOperands();
  for (int i = 0; named && i < named->Count(); ++i)
    if (!named->Item(i) || !isRead(named->Item(i)->Get_FieldName())) return false;
  return true;
}

struct TExported {
  std::string bytes;
  int records = 0;
  std::string notes;
  // Whether the records wrote only fields of the read (narrowed: read).
  bool withinRead = true;
};

// The formatted document of the layer's rows, as it goes to a file; the
// exporter's handlers are connected.
TExported ExportOpenedLayer(const Ptr<ISynchronizationManager>& exporter, const Ptr<ILayer>& layer,
                            const std::vector<std::string>* read) {
  TExported out;
  Ptr<IXmlDocument> document;
  exporter->ConnectController("ЭкспортХМЛДокумента", Handler([&document](IParamValues* p) {
    document = p->AsItf<IXmlDocument>("ХМЛДокумент");
  }));
  exporter->ConnectController("ПослеЭкспорта", Handler([&out](IParamValues* p) {
    out.notes = p->CheckValue("Замечания") ? p->AsString("Замечания") : std::string();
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
  if (read) {
    auto* manager = dynamic_cast<TSynchronizationManager*>(exporter.get());
    out.withinRead = manager && !manager->OthersAskedForFields();
    if (manager)
      for (const std::string& name : manager->FieldsWritten())
        if (std::none_of(read->begin(), read->end(), [&](const std::string& r) { return SameText(r, name); }))
          out.withinRead = false;
    if (!out.withinRead) return out;
  }
  if (!document) {
    // No rows: the document of no record.
    document = NewXmlDocument();
    document->LoadXML(std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?><") + kComponentRoot + "/>");
    document->DocumentElement()->SetAttribute("Класс", layer->GetAlias());
    document->DocumentElement()->SetAttribute("ВерсияСинхронизатора", kExchangeFormatVersion);
  }
  Ptr<IXmlElement> root = document->DocumentElement();
  out.records = root ? CountChildElements(*root, "Объект") : 0;
  if (!FormattedXMLBytes(document, out.bytes)) throw Exception("документ обмена не отформатирован");
  return out;
}

// A synchronization manager with the export's handlers of fields, links
// and parameters connected.
Ptr<ISynchronizationManager> NewExporter() {
  Ptr<ISynchronizationManager> exporter;
  if (!ObjectFactory().CreateObjectGetItf(kSynchronizationManagerName, exporter))
    throw Exception(std::string("нет менеджера синхронизации ") + kSynchronizationManagerName);
  exporter->ConnectController("ПолучитьСписокПолей", CreateController(kFieldListControllerName));
  exporter->ConnectController("ПолучитьСписокПолей", CreateController(kSystemFieldsControllerName));
  // References as the natural keys of their records, details nested.
  exporter->ConnectController("ОбработатьСсылку", CreateController(kLinkDataControllerName));
  Ptr<IController> rootName = CreateController(kRootNameControllerName);
  exporter->ConnectController("ПолучениеПараметра", Handler([rootName](IParamValues* p) {
    p->SetAsString("ИмяКорневогоЭлемента", kComponentRoot);
    rootName->Perform(p);
  }));
  return exporter;
}

// The formatted document of the rows found, as it goes to a file.
std::string ExportRows(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
                       const std::vector<std::string>& texts, int& records, std::string& notes) {
  Ptr<ILayer> made;
  manager.CreateLayer(Variant(alias), 0, made);
  Ptr<ISynchronizationManager> exporter = NewExporter();
  auto* planner = dynamic_cast<TSynchronizationManager*>(exporter.get());
  const std::vector<std::string> read =
      made && planner ? NarrowedRead(manager, *made, *planner, names) : std::vector<std::string>();
  if (!read.empty()) {
    Ptr<IVariables> extra = CoVariables::Create();
    extra->SetValue(kSolverUsedFieldsOnlyParam, Variant(1));
    extra->SetValue(kSolverNeededFieldsParam, Variant(Join(read, ",")));
    Ptr<ILayer> layer = OpenLayerWhere(manager, made, alias, names, texts, extra.get());
    if (NarrowedReadHolds(*layer, read)) {
      TExported done = ExportOpenedLayer(exporter, layer, &read);
      if (done.withinRead) {
        records = done.records;
        notes = std::move(done.notes);
        return std::move(done.bytes);
      }
    }
    // The whole read, on a layer made anew.
    made = nullptr;
    manager.CreateLayer(Variant(alias), 0, made);
    exporter = NewExporter();
  }
  Ptr<ILayer> layer = OpenLayerWhere(manager, made, alias, names, texts, nullptr);
  TExported done = ExportOpenedLayer(exporter, layer, nullptr);
  records = done.records;
  notes = std::move(done.notes);
  return std::move(done.bytes);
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
