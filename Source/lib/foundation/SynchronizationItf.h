#pragma once
// The synchronization manager as its callers see it: the engine that writes
// layer records as exchange documents and reads them back. Callers hand it
// a bag, connect controllers to its named events and fire their own through
// it. A fresh manager comes from the object factory's prototype
// "Платформа.Синхронизация.МенеджерСинхронизации".

#include <string>

#include "lib/foundation/LayerItf.h"
#include "platform/itf/EventedObject.h"

namespace vt {

struct IXmlElement;
struct IVariables;

inline constexpr const char* kSynchronizationManagerName = "Платформа.Синхронизация.МенеджерСинхронизации";

struct ISynchronizationManager : virtual IEventedObject {
  // Fires the named event with the bag to the controllers connected to
  // the manager.
  virtual void FireOperation(const std::string& eventName, IParamValues* params) = 0;
  // The field "NaturalKey" of the layer's current record as text (a layer
  // without the field raises the dataset's field-not-found error).
  virtual std::string GetRecordID(ILayer* layer) = 0;
  // The identity of an "Объект" element for the layer, as a reader
  // computes it.
  virtual std::string GetRecordID(IXmlElement* element, ILayer* layer) = 0;
  virtual void ImportData(IParamValues* params) = 0;
  virtual void ExportData(IParamValues* params) = 0;
  // A parameter of the run: cached, else asked once through the event
  // "ПолучениеПараметра"; null when nobody answers.
  virtual Variant GetParam(const std::string& name) = 0;
  virtual Variant GetParam(const std::string& name, const Variant& defaultValue) = 0;
  virtual Ptr<ILayer> GetCachedData(const std::string& alias, IVariables* context) = 0;
};

}  // namespace vt
