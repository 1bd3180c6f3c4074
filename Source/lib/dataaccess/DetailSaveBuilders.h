#pragma once
// Save builders around details: the query that passes a document's system
// fields down to its details, the guard of a detail record's save (its
// caption record must still exist with the detail's linking values), and
// the aspect that gives a layer the long-string builder.

#include <functional>
#include <string>
#include <vector>

#include "lib/dataaccess/UpdateQuery.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;
struct IModifyRecordQuery;
struct IStringKeyMap;

inline constexpr const char* kDetailsSystemFieldsQueryName = "ОбновлениеСистемныхПолейДет";
inline constexpr const char* kCaptionCheckNote = "Проверка записи заголовка на наличие и корректность: ";
inline constexpr const char* kDetailSaveFailedMessage = "Не удалось сохранить данные детализации: ";
inline constexpr const char* kDetailSaveFailedTail = ". Возможно, документ был изменен или удален другим пользователем";
inline constexpr const char* kLongFieldsAspectController = "Платформа.Слои.ВключитьПоддержкуДлинныхПолей";

// One link item of a detail: the caption's field and the detail's field
// holding its value. Only field links that are not left out take part.
struct TDetailSaveLinkItem {
  std::string CaptionField;
  std::string DetailField;
  bool IsFieldLink = true;
  bool Excluded = false;
};

// What these builders need of the layer model's detail machinery.
struct TDetailSaveHooks {
  // The processor that writes the document system fields of a record into
  // the records of the layer's details (layerObject: the bag's
  // "ОбъектСлоя"). Unset, or answering nil: the details query is not built.
  std::function<Ptr<IUpdateQueryProcessor>(ILayer& layer, const Variant& layerObject, int mode, bool insert)>
      NewUpdateSystemFieldsDetailsProcessor;
  // Positions the caption on the record the detail belongs to. Unset: the
  // caption's current record is taken.
  std::function<void(ILayer& caption, ILayer& detail)> LocateForDetail;
};
TDetailSaveHooks& DetailSaveHooks();

// The fields passed down to details, in order ("SenderID" too when the
// dataset has it).
const std::vector<std::string>& DetailSystemFieldNames();

// Builds "ОбновлениеСистемныхПолейДет" (insert switch: on the insert event).
class TCreateModifyQueryForDetailsLayer : public TBaseObject, public virtual IController {
 public:
  explicit TCreateModifyQueryForDetailsLayer(bool insert) : insert_(insert) {}
  void Perform(IParamValues* params) override;
  bool Insert() const noexcept { return insert_; }

 private:
  bool insert_;
};

// The caption check of a detail record, on the main query's
// "МожноВыполнятьЗапрос".
class TRunCheckHasCaptionQuery : public TBaseObject, public virtual IController {
 public:
  // Builds the check query now (the caption's current ID is taken now).
  TRunCheckHasCaptionQuery(ILayer& detail, const std::vector<TDetailSaveLinkItem>& links);
  static Ptr<IModifyRecordQuery> GetQuery(ILayer& detail, const std::vector<TDetailSaveLinkItem>& links);
  void Perform(IParamValues* params) override;
  const Ptr<IModifyRecordQuery>& CheckQuery() const noexcept { return query_; }

 protected:
  void DoFinalize() override;

 private:
  Ptr<IModifyRecordQuery> query_;
  Ptr<IStringKeyMap> fieldNames_, nullConstraints_, equalConstraints_;
  std::string alias_;
};

// Connects a caption check to the main query of a detail layer.
class TCreateModifyQueryForDetailLayer : public TBaseObject, public virtual IController {
 public:
  explicit TCreateModifyQueryForDetailLayer(std::vector<TDetailSaveLinkItem> links) : links_(std::move(links)) {}
  void Perform(IParamValues* params) override;

 private:
  std::vector<TDetailSaveLinkItem> links_;
};

// "Платформа.Слои.ВключитьПоддержкуДлинныхПолей": gives a layer without long
// fields the long-string builder on its insert and modify events.
class TConnectLongFieldsAspect : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
