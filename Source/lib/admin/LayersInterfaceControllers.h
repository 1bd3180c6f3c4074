#pragma once
// The controllers of the layer-description editor: the screens over
// "Платформа.Слои.ОписанияСлоев" and its fields detail
// "Платформа.Слои.ОписанияПолей" connect them to grid set-up, field
// changes, cell buttons, commands, lock checks and saving.
//
//   column tuning     drop-downs of database columns, classifiers,
//                     dereference handlers, dereferenced fields and
//                     inclusion types; the natural-key check box; paste
//                     handling of the field grid
//   value setters     field type from the database column, edit mask from
//                     the classifier, the applied-type code (idle while the
//                     grid pastes: dataset parameter "InPasteMode" = "1")
//   lock checks       "Результат" true = the attribute is locked
//   editors, checks   cell editors, natural keys, formula, main fields, the
//                     link editor, the aspect of the fields detail
//
// Registered by InitModule_uLayersInterfaceControllers (the layers
// manager's row "uLayersInterfaceControllers", not on the server).

#include <string>
#include <vector>

#include "lib/foundation/LayerFieldRules.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;

inline constexpr const char* kFieldsDescrAlias = "Платформа.Слои.ОписанияПолей";
inline constexpr const char* kLayersDescrAlias = "Платформа.Слои.ОписанияСлоев";
inline constexpr const char* kClearItem = "Очистить";

// "РольПоля" and "ТипПоля" of the current record; -1 when null or absent.
int DescrFieldRole(TStaticSet& data);
int DescrFieldType(TStaticSet& data);
// Whether an attribute of the current field record may be edited (the
// role × type table; a name outside the ten lockable attributes always
// may). Not to be confused with the grid column check of the customizer.
bool CanModifyDescrColumn(const std::string& attribute, TStaticSet& data);
// The ten lockable attributes.
const std::vector<std::string>& DescrLockableAttributes();

// The field-type code of a database column (false: no code, leave the type
// alone).
bool MapDataSetFieldTypeAndNameIntoLayerFieldType(TFieldType dataType, const std::string& columnName, int& code);

// The inclusion-type captions by stored value (1..6), "" for others.
std::string AggregationTypeText(const Variant& value);

// ---- controllers -----------------------------------------------------------

class TDescrController : public TBaseObject, public virtual IController {
 public:
  explicit TDescrController(const char* className) : className_(className) {}
  const char* ControllerClass() const { return className_; }

 protected:
  const char* className_;
};

// The ten lock checks: "Результат" true unless the layer is the
// fields-description layer and the attribute may be edited there.
class TLockFieldController : public TDescrController {
 public:
  TLockFieldController(const char* className, const char* attribute)
      : TDescrController(className), attribute_(attribute) {}
  void Perform(IParamValues* params) override;

 private:
  const char* attribute_;
};

#define VT_DESCR_CONTROLLER(Name)                          \
  class Name : public TDescrController {                   \
   public:                                                 \
    Name() : TDescrController(#Name) {}                    \
    void Perform(IParamValues* params) override;           \
  };

VT_DESCR_CONTROLLER(TFillDBFieldNamesListController)
VT_DESCR_CONTROLLER(TSetFieldTypeByDBFieldNameController)
VT_DESCR_CONTROLLER(TTuneColumnNatutalKeyController)
VT_DESCR_CONTROLLER(TTuneColumnSubTypeNameController)
VT_DESCR_CONTROLLER(TSetMaskByClsController)
VT_DESCR_CONTROLLER(TShowFormEditController)
VT_DESCR_CONTROLLER(TTuneColumnHandlerNameController)
VT_DESCR_CONTROLLER(TTuneColumnLinkedNameController)
VT_DESCR_CONTROLLER(TTuneColumnAggregationTypeController)
VT_DESCR_CONTROLLER(TClearLockedFieldsController)
VT_DESCR_CONTROLLER(TCheckNaturalKeyController)
VT_DESCR_CONTROLLER(TShowFormConventionalGroupController)
VT_DESCR_CONTROLLER(TCheckFormulaController)
VT_DESCR_CONTROLLER(TShowFormGetInController)
VT_DESCR_CONTROLLER(TConnectAspectToDetailController)
VT_DESCR_CONTROLLER(TSetFieldTypeForAppliedTypeController)
VT_DESCR_CONTROLLER(TCheckLinkedFieldInDescr)
VT_DESCR_CONTROLLER(TLayersLinkEditor)

#undef VT_DESCR_CONTROLLER

// Paste handling of the field grid; a class (a fresh instance per use).
class TTuneGridForLayerFieldsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  Ptr<IObject> Clone() override;
};

// Re-links the pasted (inserted) records by "ГлавноеПолеИмя": the "ID" of
// the not-deleted record of that name goes into "ГлавноеПолеИД"; a name no
// record has clears both. Filter text and visible kinds are kept.
void RelinkPastedMainFields(TStaticSet& data);

// The replacement of a main field that points at a missing record: the
// "ID" of the not-deleted record of the layer record layerId named as the
// old main field; 0 when none.
std::int64_t FindNewLinkedID(ILayer& layer, std::int64_t layerId, std::int64_t oldId);

// The messages of the checks.
inline constexpr const char* kDuplicateNaturalKeys =
    "Невозможно сохранить описание слоя, т.к. присутствуют одинаковые натуральные ключи!";
inline constexpr const char* kFormulaCorrect = "Формула корректна";
inline constexpr const char* kNoFormula = "Текущее поле не содержит формулы";

void InitModule_uLayersInterfaceControllers();

}  // namespace vt
