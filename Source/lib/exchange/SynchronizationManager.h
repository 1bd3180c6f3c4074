#pragma once
// The synchronization manager: writes the records of a layer as exchange
// documents (one per record, or one for all) and hands each finished
// document to the controllers connected to "ЭкспортХМЛДокумента". Which
// fields travel, which record stands for a record (a caption), how a
// reference is written and every parameter of the run are answered by the
// controllers connected to its events.
//
//   Ptr<ISynchronizationManager> m;
//   ObjectFactory().CreateObjectGetItf(kSynchronizationManagerName, m);
//   m->ConnectController("ПолучитьСписокПолей", CreateController(kFieldListControllerName));
//   m->ConnectController("ПолучениеПараметра", rootName);
//   m->ConnectController("ЭкспортХМЛДокумента", saver);
//   m->ExportData(NewParams({{"Слой", Variant(layer.get())}, {"ЭкспортироватьВОдинФайл", Variant(true)}}).get());

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/SynchronizationItf.h"
#include "platform/dataset/StaticSet.h"
#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlText.h"

namespace vt {

class TEnumStore;

// The format version every root carries ("ВерсияСинхронизатора").
inline constexpr const char* kExchangeFormatVersion = "100";

class TSynchronizationManager : public TEventedObject, public virtual ISynchronizationManager {
 public:
  // resetRequired: the datasets of layers opened for import get no
  // required fields (every caller passes true).
  explicit TSynchronizationManager(bool resetRequired = true);
  ~TSynchronizationManager() override;

  // -- the object model: "Параметры" (the parameter cache) and
  // "СохраненныеПараметры" (its names) after the inherited properties; a
  // clone is a fresh manager (no state, no connected controllers).
  Ptr<IList> EnumProps() override;
  Ptr<IObject> Clone() override;

  // -- ISynchronizationManager
  void FireOperation(const std::string& eventName, IParamValues* params) override;
  std::string GetRecordID(ILayer* layer) override;
  std::string GetRecordID(IXmlElement* element, ILayer* layer) override;
  void ImportData(IParamValues* params) override;
  void ExportData(IParamValues* params) override;
  Variant GetParam(const std::string& name) override;
  Variant GetParam(const std::string& name, const Variant& defaultValue) override;
  Ptr<ILayer> GetCachedData(const std::string& alias, IVariables* context) override;

  // Keeps what an export finds for its own use (the built-in handlers'
  // field lists, the field plans, the enumerations' names and the
  // parameters' answers) from one ExportData to the next while on: for a
  // caller that exports records one at a time with the same handlers (the
  // documents of one signing run), as one export of them all would keep it.
  // An export with other options drops it; off drops it.
  void KeepSetUp(bool keep);

  // The fields a record of the layer writes, as the next export will plan
  // them, where the export reads nothing else of the record but its ID and
  // natural key: the built-in field list and system fields alone answer
  // the field list, nobody answers the caption, and the link handler, if
  // any, is the built-in one and answers for none of the fields. False
  // otherwise, and for a list the export would refuse (it raises then).
  bool PlannedFields(ILayer* layer, std::vector<std::string>& names);
  // What the last export read of its records: the fields its plans wrote;
  // others: a handler beside the built-in link handler was asked for them
  // (it may read any field).
  const std::set<std::string>& FieldsWritten() const { return fieldsWritten_; }
  bool OthersAskedForFields() const { return othersAsked_; }

  bool ResetRequired() const { return resetRequired_; }
  bool StopOnError() const { return stopOnError_; }

  // -- the import layer cache
  void SetCachedData(const Ptr<ILayer>& layer, IVariables* context);
  void SetCaptionLayer(const Ptr<ILayer>& caption, IXmlElement* root);
  Ptr<ILayer> CheckLayerData(const std::string& alias, IXmlElement* element);
  void FixContextHash(ILayer* master, ILayer* detail, const std::string& fieldName);
  void ResetRequiredFields(TStaticSet& data);
  // Files a detail opened by a cached layer under its context.
  void CacheDetail(const Ptr<ILayer>& detail, IVariables* context);
  // Applies "$Version.Сборка" to key values (the data version of the layer
  // in that assembly) and drops what never tells two layers apart.
  void NormalizeKey(const std::string& alias, IVariables& values);
  void ClearCache();
  int CachedCount() const { return static_cast<int>(cache_.size()); }
  // The entity manager the layers of the cache are made with (made on
  // first use, kept for the manager's life).
  Ptr<ILayersEntityManager> EntityManager();
  // The layers saved by the last import (or that it would save), in order.
  const std::vector<Ptr<ILayer>>& CommitList() const { return commitList_; }

 protected:
  // Every event answers in the bag the manager passed.
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;

 private:
  // What one document sets for its own reading; a document read for a
  // missing reference has its own and the outer one's come back after.
  struct TDocumentSettings {
    bool noNaturalKeyControl = false;
    int version = 0;
    bool matchByNaturalKey = false;
    bool matchByFUID = false;
    bool insertOnly = false;
    int counter = 0;
    std::string rootName;
  };
  Ptr<ILayer> InternalImport(IXmlDocument* document, bool insertOnly);
  void ConnectHelpersForSystemLayers(ILayer* layer, IXmlElement* root);
  void IterateObjects(IXmlElement* element, const Ptr<ILayer>& layer, int pass, int depth);
  void ImportLayerRecord(IXmlElement* element, ILayer* layer, int pass);
  void FindAndImportDetailLayer(IXmlElement* owner, ILayer* layer, int pass, const std::string& fieldName);
  void ImportDetailLayer(IXmlElement* element, ILayer* detail, int pass);
  bool ImportLayerRefField(IXmlElement* element, ILayer* layer, const std::string& fieldName);
  void SaveCommitList();
  [[noreturn]] void RaisePassFailure(const char* method, const std::exception& e);
  void AddToCommitList(const Ptr<ILayer>& layer);
  std::string CacheKeyText(IVariables& values);

  // The records of the layer in view, or (currentOnly) its current record.
  void InternalExport(ILayer* layer, bool oneFile, bool currentOnly = false);
  Ptr<IXmlDocument> NewDocument(ILayer* layer);
  Ptr<ILayer> RecordLayer(ILayer* layer);
  void ExportLayerRecord(IXmlElement* element, ILayer* layer);
  // The fields a record writes, as the handlers of "ПолучитьСписокПолей"
  // answer. The built-in field list and system fields answer from the
  // description, whether the layer has a caption and what they answered
  // before: while they alone listen, an answer of theirs serves again for
  // the same description and caption.
  // builtIn: whether the built-in handlers alone answered.
  std::string FieldList(ILayer* layer, const Ptr<ILayerDescription>& description, bool* builtIn = nullptr);
  // One field of the plan; nulls gathers the names of the record's empty
  // fields, written after the last field.
  struct TPlannedField;
  void ExportLayerRecordField(IXmlElement* element, TNewAttributes& attributes, ILayer* layer,
                              const TPlannedField& planned, bool askLinks, std::string& nulls);
  // The field's own value (no handler asked): an attribute, a child
  // element of a blob, or its name added to nulls.
  // attributes: the element's new attributes.
  void WriteFieldValue(IXmlElement* element, TNewAttributes& attributes, ILayer* layer, const TPlannedField& planned,
                       std::string& nulls);
  // The dataset's field of the planned field (nil: none).
  static TField* PlannedFieldOf(TStaticSet& data, const TPlannedField& planned);
  // Whether firing the event runs nothing but listeners of the class T
  // (or nothing at all; T void: nothing at all): its delegate is the
  // framework's own, which runs its listeners and does nothing else.
  template <class T>
  bool OnlyListenersOf(const char* eventName);
  // The fields of the list a record writes, checked (each an XML name and
  // no other's); raises as the record's export would.
  struct TFieldPlan;
  TFieldPlan FieldPlan(ILayer* layer, const Ptr<ILayerFieldsDescription>& fields, const std::string& list,
                       const std::vector<std::string>& nonCopyable);
  void ExportLayer(IXmlElement* element, ILayer* layer);
  // The entry name of the value whose text is given (the text itself
  // when no entry has it).
  std::string EnumName(int enumId, const std::string& text);
  void HandOver(const Ptr<IXmlDocument>& doc, const std::string* key);
  // What the export changed or left out without failing, for the notes
  // handed over after it ("Замечания", one a line).
  void Note(const std::string& text);

  Ptr<IParamValues> paramCache_;
  std::set<std::string> exportedKeys_;
  // Field names already found fit to be written (an XML name, not the
  // null list's): checked once each.
  std::set<std::string, std::less<>> xmlNames_;
  std::string errorText_;
  std::vector<std::string> notes_;
  int notesLeftOut_ = 0;
  int keyless_ = 0;  // records written without a natural key
  std::set<std::string> fieldsWritten_;
  bool othersAsked_ = false;
  bool stopOnError_ = false;
  bool deepExport_ = false;
  bool excludeNonCopyable_ = false;
  bool excludeReadOnly_ = false;
  bool resetRequired_ = true;
  bool matchByNaturalKey_ = false;
  // For one export: the enumeration store and the entries read from it.
  TEnumStore* enumStore_ = nullptr;
  std::map<int, Ptr<TStaticSet>> enums_;
  // The names of each enumeration read, by value (the first entry of a
  // value names it).
  std::map<int, std::unordered_map<std::int64_t, std::string>> enumNames_;
  // For one export: the fields a record of a description writes (name and
  // enumeration), found once for each field list its handlers answer; the
  // description is held, so that its address names no other.
  struct TPlannedField {
    std::string name;
    int enumId = 0;
    // Whether the built-in link handler may answer for the field (it
    // tells from the description); a handler of any other class is
    // always asked.
    bool linkAnswers = true;
    // The field found in a dataset before, at its index there.
    mutable const TStaticSet* data = nullptr;
    mutable TField* field = nullptr;
    mutable int index = -1;
  };
  struct TFieldPlan {
    Ptr<ILayerFieldsDescription> fields;
    std::vector<TPlannedField> written;
  };
  std::map<std::pair<ILayerFieldsDescription*, std::string>, TFieldPlan> plans_;
  // For one export: the field lists the built-in handlers gave.
  struct TFieldListAnswer {
    Ptr<ILayerDescription> description;
    bool hasCaption = false;
    std::vector<Ptr<IController>> handlers;
    std::string list;
  };
  std::vector<TFieldListAnswer> fieldLists_;
  // KeepSetUp: whether it is on, whether the set-up above (and the
  // parameters' answers) came from an earlier export, and that export's
  // options and enumeration store, which the kept set-up depends on.
  struct TSetUpOptions {
    bool deep = false, readOnly = false, nonCopyable = false;
    TEnumStore* enums = nullptr;
    bool operator==(const TSetUpOptions&) const = default;
  };
  bool keepSetUp_ = false;
  bool setUpKept_ = false;
  TSetUpOptions keptOptions_;
  void DropSetUp();
  // The bag of "ОбработатьСсылку", used again while no handler answered in
  // it (taken while in use, so that a nested record makes its own).
  Ptr<IParamValues> fieldBag_;

  // The import.
  TDocumentSettings doc_;
  int nextCounter_ = 0;  // the first number free for the next document
  int nestedDocuments_ = 0;
  bool allowDuplicates_ = false;
  bool fromInterface_ = false;
  std::vector<std::string> importStack_;
  std::vector<Ptr<ILayer>> commitList_;
  // The cache: key text -> key values and layer. The alive token tells
  // the controllers the cache connects to its layers whether the manager
  // is still there.
  struct TCacheEntry {
    Ptr<IVariables> key;
    Ptr<ILayer> layer;
  };
  std::map<std::string, TCacheEntry> cache_;
  Ptr<ILayersEntityManager> entityManager_;
  std::shared_ptr<TSynchronizationManager*> alive_;
};

// Connected by the import layer cache to "ОткрытиеДанныхДетализации" of its
// layers: files each detail they open in the manager's cache.
class TOnAfterOpenDetailController : public TBaseObject, public virtual IController {
 public:
  explicit TOnAfterOpenDetailController(std::weak_ptr<TSynchronizationManager*> manager);
  void Perform(IParamValues* params) override;

 private:
  std::weak_ptr<TSynchronizationManager*> manager_;
};

// Connected by the import layer cache to "ПолучениеИсточникаДляВычисления"
// of a calculated layer: its sources come from the cache, so the solver
// computes from the imported data.
class TCachedLayersCalcSourceController : public TBaseObject, public virtual IController {
 public:
  explicit TCachedLayersCalcSourceController(std::weak_ptr<TSynchronizationManager*> manager)
      : manager_(std::move(manager)) {}
  void Perform(IParamValues* params) override;

 private:
  std::weak_ptr<TSynchronizationManager*> manager_;
};

// Registers the prototype "Платформа.Синхронизация.МенеджерСинхронизации".
void InitModule_uSynchronizationManager();

}  // namespace vt
