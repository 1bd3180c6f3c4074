#pragma once
// Links to a document: which records of which layers refer to a document
// record (a reference field holding its key values) or are owned by it (a
// detail), and the top documents of such records.
//
// "Платформа.Слои.ЛинкиКДокументу.НайтиЛинки" (TFindLinksOnDocument):
//   searches every layer the field descriptions name; "Документ" (a layer
//   on the document record, or a record adapter of one); optional
//   "НайтиВсе", "Рекурсивно", "ТолькоДеталь", "ТолькоТранзитивные",
//   "СлойПоиска", "ИсключитьСлои"; answers "Линки" (a list of IDocLinkInfo).
// "Платформа.Слои.ЛинкиКДокументу.ЗаписатьЛинкиВСлой" (TFillLinksInLayer):
//   "Линки" and "Слой": the layer opened empty, one record per link.
// "Платформа.Слои.ЛинкиКДокументу.ПоказМодальногоОкна"
//   (TShowLinksModalController): "ИмяИнтерфейса", "ИмяФормы", "Линки",
//   optional "ПоказатьОтклоненные": the interface shown modally with the
//   links; "Результат" the modal result.
// "Платформа.Слои.ЛинкиКДокументу.НайтиЗаголовкиДокументов"
//   (TFindDocumentsCaptions): "Линки", optional "ТипСсылок" and
//   "LayerCache": one link per input link describing its top document, with
//   a readable path down to the linked record; answers "Заголовки".
//
// Filters on the found layers are dataset filters whose values are written
// as literals (GetFilterValueText): a key value never changes the shape of
// a filter.

#include <cstdint>
#include <string>

#include "platform/core/BaseObject.h"
#include "platform/core/Variant.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kFindLinksController = "Платформа.Слои.ЛинкиКДокументу.НайтиЛинки";
inline constexpr const char* kFillLinksController = "Платформа.Слои.ЛинкиКДокументу.ЗаписатьЛинкиВСлой";
inline constexpr const char* kShowLinksController = "Платформа.Слои.ЛинкиКДокументу.ПоказМодальногоОкна";
inline constexpr const char* kFindCaptionsController = "Платформа.Слои.ЛинкиКДокументу.НайтиЗаголовкиДокументов";
// The system layer of the field descriptions of all layers.
inline constexpr const char* kFieldDescriptionsAlias = "Платформа.Слои.ОписанияПолей";

// One found link to a document record.
struct IDocLinkInfo : virtual IInterface {
  virtual std::string Get_DocType() = 0;
  virtual void Set_DocType(const std::string& v) = 0;
  virtual std::string Get_KeysNames() = 0;
  virtual void Set_KeysNames(const std::string& v) = 0;
  virtual Variant Get_KeysValues() = 0;
  virtual void Set_KeysValues(const Variant& v) = 0;
  virtual std::string Get_LinkType() = 0;
  virtual void Set_LinkType(const std::string& v) = 0;
  // 0 the record refers to the document, 1 it is a detail of it, 2 found
  // among the details of a referring record.
  virtual std::int32_t Get_LinkCode() = 0;
  virtual void Set_LinkCode(std::int32_t v) = 0;
  virtual std::string Get_LayerAlias() = 0;
  virtual void Set_LayerAlias(const std::string& v) = 0;
  virtual std::int32_t Get_RecordID() = 0;
  virtual void Set_RecordID(std::int32_t v) = 0;
  virtual std::string Get_DocPath() = 0;
  virtual void Set_DocPath(const std::string& v) = 0;
  virtual std::int32_t Get_LayerID() = 0;
  virtual void Set_LayerID(std::int32_t v) = 0;
  // -1 when not set.
  virtual std::int32_t Get_Version() = 0;
  virtual void Set_Version(std::int32_t v) = 0;
  virtual bool Get_IsRejected() = 0;
  virtual void Set_IsRejected(bool v) = 0;
};

class TDocLinkInfo : public TBaseObject, public virtual IDocLinkInfo {
 public:
  std::string Get_DocType() override { return docType_; }
  void Set_DocType(const std::string& v) override { docType_ = v; }
  std::string Get_KeysNames() override { return keysNames_; }
  void Set_KeysNames(const std::string& v) override { keysNames_ = v; }
  Variant Get_KeysValues() override { return keysValues_; }
  void Set_KeysValues(const Variant& v) override { keysValues_ = v; }
  std::string Get_LinkType() override { return linkType_; }
  void Set_LinkType(const std::string& v) override { linkType_ = v; }
  std::int32_t Get_LinkCode() override { return linkCode_; }
  void Set_LinkCode(std::int32_t v) override { linkCode_ = v; }
  std::string Get_LayerAlias() override { return layerAlias_; }
  void Set_LayerAlias(const std::string& v) override { layerAlias_ = v; }
  std::int32_t Get_RecordID() override { return recordId_; }
  void Set_RecordID(std::int32_t v) override { recordId_ = v; }
  std::string Get_DocPath() override { return docPath_; }
  void Set_DocPath(const std::string& v) override { docPath_ = v; }
  std::int32_t Get_LayerID() override { return layerId_; }
  void Set_LayerID(std::int32_t v) override { layerId_ = v; }
  std::int32_t Get_Version() override { return version_; }
  void Set_Version(std::int32_t v) override { version_ = v; }
  bool Get_IsRejected() override { return rejected_; }
  void Set_IsRejected(bool v) override { rejected_ = v; }

 private:
  std::string docType_, keysNames_, linkType_, layerAlias_, docPath_;
  Variant keysValues_;
  std::int32_t linkCode_ = 0, recordId_ = 0, layerId_ = 0, version_ = -1;
  bool rejected_ = false;
};

class TFindLinksOnDocument : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TFillLinksInLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TShowLinksModalController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TFindDocumentsCaptions : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
