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
#include <set>
#include <string>
#include <vector>

#include "lib/foundation/SynchronizationItf.h"
#include "platform/dataset/StaticSet.h"
#include "platform/xml/XmlDom.h"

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

  bool ResetRequired() const { return resetRequired_; }
  bool StopOnError() const { return stopOnError_; }

 protected:
  // Every event answers in the bag the manager passed.
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;

 private:
  void InternalExport(ILayer* layer, bool oneFile);
  Ptr<IXmlDocument> NewDocument(ILayer* layer);
  Ptr<ILayer> RecordLayer(ILayer* layer);
  void ExportLayerRecord(IXmlElement* element, ILayer* layer);
  void ExportLayerRecordField(IXmlElement* element, ILayer* layer, const std::string& name, int enumId);
  void ExportLayer(IXmlElement* element, ILayer* layer);
  std::string EnumName(int enumId, TField& field);
  void HandOver(const Ptr<IXmlDocument>& doc, const std::string* key);
  // What the export changed or left out without failing, for the notes
  // handed over after it ("Замечания", one a line).
  void Note(const std::string& text);

  Ptr<IParamValues> paramCache_;
  std::set<std::string> exportedKeys_;
  std::string errorText_;
  std::vector<std::string> notes_;
  int notesLeftOut_ = 0;
  int keyless_ = 0;  // records written without a natural key
  bool stopOnError_ = false;
  bool deepExport_ = false;
  bool excludeNonCopyable_ = false;
  bool excludeReadOnly_ = false;
  bool resetRequired_ = true;
  bool matchByNaturalKey_ = false;
  // For one export: the enumeration store and the entries read from it.
  TEnumStore* enumStore_ = nullptr;
  std::map<int, Ptr<TStaticSet>> enums_;
};

// Registers the prototype "Платформа.Синхронизация.МенеджерСинхронизации".
void InitModule_uSynchronizationManager();

}  // namespace vt
