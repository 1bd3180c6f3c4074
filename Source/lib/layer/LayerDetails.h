#pragma once
// Details of a layer: the link entries of a detail, the controllers a
// caption connects to its details (change hook, new-record and system-field
// listeners, detail conditions, empty detail of a new document, caption
// listener, cascade delete, detail reference correction) and the seams
// through which the data access plugs in its detail query builders.
//
// The detail operations themselves are TLayer members (Layer.h); their
// bodies live in LayerDetails.cpp, LayerCaption.cpp and DetailSync.cpp.

#include <functional>
#include <string>

#include "lib/layer/LayerItf.h"
#include "platform/core/ParamValues.h"
#include "platform/itf/Controller.h"

namespace vt {

class TLayer;
struct IUpdateQuery;

// Bag names of the detail events.
inline constexpr const char* kCaptionParam = "Заголовок";
inline constexpr const char* kDetailParam = "Детализация";
inline constexpr const char* kDetailNameParam = "ИмяДетализации";
inline constexpr const char* kDetailPathParam = "ПутьДетализации";
inline constexpr const char* kLayerContextParam = "КонтекстСлоя";
inline constexpr const char* kLinkInfoParam = "ОписаниеПривязки";
inline constexpr const char* kByOldValuesParam = "ПоСтарымЗначениям";
inline constexpr const char* kCaptionRefNameParam = "ИмяСсылкиЗаголовка";

// Document attributes a caption passes to its details, in their order
// ("SenderID" follows when the dataset has it).
inline constexpr const char* kDocSystemFields[] = {"DocStateRef", "FacialAccCls", "AcceptDate",
                                                   "RejectDate",  "DateOpen",     "DateClose"};
inline constexpr const char* kSenderIdField = "SenderID";

// One link entry of a detail: the detail field and where its value comes
// from (kind 0: the caption field named by the source; kind 1: the source
// is a constant). Filter: the entry takes part in the detail's filter.
struct IDetailRefFieldInfo : virtual IInterface {
  virtual std::string GetFieldName() = 0;
  virtual int GetSourceKind() = 0;
  virtual std::string GetSourceName() = 0;
  virtual bool GetFilter() = 0;
};

class TDetailRefFieldInfo : public TBaseObject, public virtual IDetailRefFieldInfo {
 public:
  TDetailRefFieldInfo(std::string fieldName, int sourceKind, std::string sourceName, bool filter)
      : fieldName_(std::move(fieldName)), sourceName_(std::move(sourceName)), kind_(sourceKind), filter_(filter) {}
  std::string GetFieldName() override { return fieldName_; }
  int GetSourceKind() override { return kind_; }
  std::string GetSourceName() override { return sourceName_; }
  bool GetFilter() override { return filter_; }
  std::string ToString() override;

 private:
  std::string fieldName_, sourceName_;
  int kind_;
  bool filter_;
};

// The entry at an index of a link list (nil when it is no link entry).
Ptr<IDetailRefFieldInfo> DetailLinkAt(IList* links, int index);

// The controller of a role for a layer (the built-in classes of the detail
// module); nil for a role without one.
Ptr<IController> NewStandardLayerController(TLayer& layer, TLayerControllerRole role);

// A field's value as a condition text: operation "=" and its text, or
// value "1" with operation "null" for a null value.
void GetStringFieldValue(TField& field, bool byOldValues, std::string& operation, std::string& value);

// ---------------------------------------------------------------------------
// Seams of the data access and of the layer behaviour (each optional).
struct TDetailServiceHooks {
  // The query builder a caption connects to a stored detail's
  // "ФормированиеЗапросовНаВставку" and "ФормированиеЗапросовНаИзменение"
  // (one each), made over the detail's link entries.
  std::function<Ptr<IController>(ILayer& detail, const Ptr<IList>& links)> NewDetailModifyQueryBuilder;
  // Mass updates of the listed records of a layer's table: sets the
  // changed parameters (name -> query parameter), the record version and
  // the change stamps; extra: explicit values by name (nil: read from the
  // dataset). Answers the queries (nil: nothing to write).
  std::function<Ptr<IList>(ILayer& layer, TInterfaceMap& changed, IUpdateQuery* query, const std::string& ids,
                           const std::string& versions, IParamValues* extra)>
      GenerateModifySystemFieldsQuery;
  // The customizer's handbook layer of a field and whether it stands on the
  // stored value.
  std::function<Ptr<ILayer>(ILayer& layer, const std::string& fieldName, bool& located)> GetHandbookLayer;
};
TDetailServiceHooks& DetailServiceHooks();

// Name of the controller that applies a layer's conditions as an
// in-memory filter (answers "Фильтр").
inline constexpr const char* kApplyConstraintsFilterController =
    "Платформа.Слои.ФормированиеДанных.ПрименитьФильтрПоОграничениям";

}  // namespace vt
