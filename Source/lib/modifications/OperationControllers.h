#pragma once
// The operation controllers of the amendment register (unit
// uModificationControllers): relative changes, notes, indexing and the
// percent fields of indexing, with the routines they share: reading their
// parameters and the switches of the amended layer, customising mappings,
// the field-mapping table, the description rows of operations, and the
// per-record handlers that fill new rows and scale indexed values while
// content is grouped in.
//
// Every per-record handler put on a dataset gives the previous one back
// when it goes, also when the grouping fails.

#include <string>
#include <utility>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;
struct IVariables;

inline constexpr const char* kIndexingControllerName = "Платформа.Поправки.Операции.Индексирование";
inline constexpr const char* kRelativeChangesControllerName = "Платформа.Поправки.Операции.ОтносительныеИзменения";
inline constexpr const char* kCreatePercentFieldsControllerName = "Платформа.Поправки.Операции.СозданиеПроцентныхПолей";
inline constexpr const char* kNoteControllerName = "Платформа.Поправки.Операции.Примечание";

inline constexpr const char* kOpIdParam = "Операция.ИД";
inline constexpr const char* kOpSourceParam = "Операция.ИсходныеДанные";
inline constexpr const char* kOpTypeRecordParam = "Операция.ТипОперации";
inline constexpr const char* kOpBindParamsParam = "Операция.Параметры";
inline constexpr const char* kOpTypeCodeParam = "Операция.Тип";
inline constexpr const char* kOpContentAliasParam = "Операция.СлойОписания";
inline constexpr const char* kOpNoRightsParam = "ОтключитьЛицевые";
inline constexpr const char* kOpDereferenceParam = "ВыполнитьРазыменовки";
inline constexpr const char* kOpOperationsParam = "Поправки.сОперации";
inline constexpr const char* kOpRequestsParam = "Поправки.сЗаявки";

inline constexpr const char* kMapKeysParam = "Маппинг.Ключи";
inline constexpr const char* kMapDataParam = "Маппинг.Параметры";
inline constexpr const char* kMapValuesParam = "Маппинг.Значения";

// Slice of operation identifiers per opening of a content layer.
inline constexpr int kOpDescSlice = 255;

// Parameters of a binding, in their order: (name, value).
using TBindingParams = std::vector<std::pair<std::string, std::string>>;

struct TOperationRun {
  TBindingParams Params;
  std::string ContentAlias;
  Ptr<ILayer> Amended;
  std::string Operations;
  int TypeCode = 0;
};

// The switches of an operation run, read from the amended layer's context.
struct TOperationSwitches {
  int VersionBuild = -1;
  bool Fold = true;
  bool Mark = false;
  std::string KeyCustom;
  std::string DataCustom;
};

TOperationRun ReadControllerParams(const std::string& className, IParamValues* params);
TOperationSwitches ReadOperationSwitches(ILayer& amended);

// Customises a comma list of A=B items: "-NAME" drops the first item of
// that name, "-*" drops the whole map; empty items go.
std::string Modif_CustomizeMap(const std::string& map, const std::string& custom);

// The value of the last parameter of the name (compared without case).
std::string BindingParam(const TBindingParams& params, const std::string& name);

// The field-mapping table: "ПолеСлоя", "ПолеОперации", "РольПоля" (1 key, 2 data).
Ptr<TStaticSet> CreateFieldsMapping(const TBindingParams& params, const std::string& keyCustom,
                                    const std::string& dataCustom);

// Fills "Ключи" and "Параметры" of every description row.
void GetUsedKeysAndParams(TStaticSet& rows, TStaticSet& mapping);

// The description rows of the operations: the content layer's rows plus
// "Ключи" and "Параметры", loaded in slices of 255 identifiers.
Ptr<TStaticSet> GetOpDesc(const std::string& operations, const std::string& contentAlias, TStaticSet& mapping,
                          IVariables* restrictions, int build);

// The extended mapping: items naming fields of the register ("Операция.",
// "Заявка.", "Поправка.") are brought into the content; answers the rest.
// The operations and requests are layers of the register (or Null); an
// amendment item opens the amendments itself. The added fields are
// "Modif_ИДЗаявки" and "Modif_ИДПоправки" beside the items' own; errors
// carry the prefix "Ошибка при расширенной группировке данных поправок
// слоя ALIAS: ".
std::string Modif_ProcessExtMapping(ILayer& content, ILayer& amended, const Variant& operations,
                                    const std::string& mapping, const Variant& requests);

// The identifier starting at the 1-based position, after blanks and
// control characters: ".", "\", "_", digits, Latin and Cyrillic letters.
std::string GetNextStrIdentifier(const std::string& text, int start);

TField* AddStringField(const std::string& name, TStaticSet& ds);
TField* AddIntField(const std::string& name, TStaticSet& ds);
TField* AddDataField(const std::string& name, TStaticSet& ds, TFieldType type, bool required, int size);

// Grouping options of relative changes and of notes.
std::string GetGroupMapping(const TBindingParams& params, const std::string& keyCustom, const std::string& dataCustom,
                            bool budget, bool mark, int typeCode, const std::string& alias);
std::string GetNoteGroupMapping(const TBindingParams& params, const std::string& keyCustom,
                                const std::string& dataCustom, bool budget, int typeCode, const std::string& alias);
std::string GetIndexingGroupMapping(const TBindingParams& params, TStaticSet& mapping, const std::string& keys);

// Numbers new rows (ID := minus the record number) and gives their empty
// listed fields the defaults, while attached to the dataset.
class TModificationOnPumpRecord {
 public:
  TModificationOnPumpRecord(TStaticSet& data, std::vector<std::pair<TField*, Variant>> defaults);
  ~TModificationOnPumpRecord();
  TModificationOnPumpRecord(const TModificationOnPumpRecord&) = delete;
  TModificationOnPumpRecord& operator=(const TModificationOnPumpRecord&) = delete;

 private:
  void PumpRecord(TStaticSet& ds, TRecordBuffer buf);
  TStaticSet& data_;
  std::vector<std::pair<TField*, Variant>> defaults_;
  TField* id_;
  TPumpRecordHook previous_;
};

// Scales the data fields of every written record by their percent fields.
class TIndexingOnPumpRecord {
 public:
  TIndexingOnPumpRecord(TStaticSet& data, TStaticSet& mapping);
  ~TIndexingOnPumpRecord();
  TIndexingOnPumpRecord(const TIndexingOnPumpRecord&) = delete;
  TIndexingOnPumpRecord& operator=(const TIndexingOnPumpRecord&) = delete;

 private:
  void PumpRecord(TStaticSet& ds, TRecordBuffer buf);
  TStaticSet& data_;
  std::vector<std::pair<TField*, TField*>> pairs_;  // (value, percent)
  TPumpRecordHook previous_;
};

class TModificationsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TNoteController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TIndexingController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCreatePercentFieldsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

void RegisterOperationControllers();

}  // namespace vt
