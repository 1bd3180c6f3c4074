#pragma once
// The linked fields of a layer, as its customizer keeps them: one
// linked-field info per linked field (a reference field, type 13, or a
// field with a handler name), made on first demand by the kind the field's
// description names, the map of the fields to clear when a context field
// of a handbook changes, and the handbook accessors.
//
//   TLayerLinkedFields linked(layer);
//   Ptr<TLinkedFieldInfo> info = linked.GetLinkedFieldInfo("ВидРасходов");

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib/layer/LayerItf.h"
#include "lib/layer/LinkedFields.h"
#include "platform/automation/Dispatch.h"
#include "platform/host/Variables.h"

namespace vt {

// Upper-cased field name -> clear mode (1: clear whenever the context
// field changes; 0: only when it becomes empty).
using TClearFieldsMap = std::map<std::string, int>;

class TLayerLinkedFields {
 public:
  // The layer is not counted (it owns the customizer that owns this).
  explicit TLayerLinkedFields(ILayer* layer);
  ~TLayerLinkedFields();
  TLayerLinkedFields(const TLayerLinkedFields&) = delete;
  TLayerLinkedFields& operator=(const TLayerLinkedFields&) = delete;

  void Detach() { layer_ = nullptr; }
  // The factory: the eleven standard kinds and the six handler kinds.
  void InitLinkedFieldsFactory();
  const TLinkedFieldInfoFactory& Factory() const { return *factory_; }
  // Frees every info and builds one per linked field of the description.
  void CreateLinkedFields();
  // Builds the infos the comma list of field names needs (all when empty):
  // a linked field named, and the parent of a role-4 field named. Answers
  // how many infos were asked for.
  int CreateSpecifiedLinkedFields(const std::string& fieldList);
  // The info of a field: nil when the description has no such field or it
  // is not linked. Raises for a handler name that no kind answers, naming
  // the field and the handler.
  Ptr<TLinkedFieldInfo> GetLinkedFieldInfo(const std::string& fieldName);
  // The infos in the order they were made.
  const std::vector<std::pair<std::string, Ptr<TLinkedFieldInfo>>>& List() const { return list_; }
  void ClearLinkedFieldsList();
  // Puts infos made elsewhere in place of the list (a descendant customizer
  // with kinds of its own); the infos that leave the list are not finalized.
  void ReplaceList(std::vector<std::pair<std::string, Ptr<TLinkedFieldInfo>>> list) { list_ = std::move(list); }

  TClearFieldsMap& GetClearFieldsMap(const std::string& fieldName);
  static void AddClearFieldsMap(TClearFieldsMap& inner, const std::string& fieldName, int mode);
  // The clear maps (upper-cased context field -> inner map).
  const std::map<std::string, TClearFieldsMap>& ClearFieldsMaps() const { return clear_; }

  // The handbook's source layer of a reference field and whether it was
  // positioned on the record the layer's current record names.
  Ptr<ILayer> GetHandbookLayer(const std::string& fieldName, bool& located);
  // Per linked field its handbook's source layer ("{Нет данных} F" when it
  // has no records or the field has no handbook, "{Ошибка!}F" = null when it
  // failed); nil when empty.
  Ptr<IVariables> GetHandbookCache();
  // A dataset adapter over the handbook's source data of a reference field.
  Ptr<IDispatch> GetLinkedFieldDataAdapter(const std::string& fieldName);

 private:
  ILayer* layer_;
  std::unique_ptr<TLinkedFieldInfoFactory> factory_;
  std::vector<std::pair<std::string, Ptr<TLinkedFieldInfo>>> list_;
  std::map<std::string, TClearFieldsMap> clear_;
};

// Name of the layer event fired once for every linked-field info made
// (parameter "Поле": the info object).
inline constexpr const char* kLinkedFieldCreatedEvent = "СозданиеСвязанногоПоля";

}  // namespace vt
