#pragma once
// The budget-classification tree: one record per combination of classifier
// codes in "Классификаторы.СтруктураБК.ДеревоБК"; the structure layer
// "Классификаторы.СтруктураБК.СписокПолей" names the tree's key columns in
// order (by their captions, "ИмяПоля", ordered by "Порядок"); the other
// classifier columns (field role 1) are hidden; the binding layer
// "Классификаторы.СтруктураБК.ПривязкаБКкЛицевымСчетам" binds tree records
// ("БК") to personal accounts ("ЛицевойСчет").
//
// The two structure lists are computed once per process and kept in the
// contextual properties "Классификаторы.СписокКлючейБК" and
// "Классификаторы.СписокСкрытыхПолейБК" ("Null": not computed yet).
//
// The named controllers that maintain the structure (registered by
// InitModule_uClsTreeHandbookObject in "System.Controllers"):
//   "Платформа.СтруктураБК.ДобавитьРаскрывающийсяСписок"        (Грид, ИмяПоля)
//   "Платформа.СтруктураБК.ИзменитьСписокПолейВДереве"           (Слой)
//   "Платформа.СтруктураБК.ДефрагментироватьДерево"              (Слой)
//   "Платформа.СтруктураБК.СкрытьЛишниеКолонки"                  (Слой)
//   "Платформа.СтруктураБК.УдалитьСсылкиНаУдаляемыеЗаписи"       (Слой)
//   "Платформа.СтруктураБК.ЗаполнитьПолеНаименование"            (Слой)
//   "Платформа.СтруктураБК.ПодключитьОбработчикХинтаККолонкам"   (Грид, Слой)

#include <string>
#include <utility>
#include <vector>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "platform/core/BaseObject.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"

namespace vt {

class TCustomForm;
class TCoolGrid;

inline constexpr const char* kClsTreeAlias = "Классификаторы.СтруктураБК.ДеревоБК";
inline constexpr const char* kClsTreeFieldsAlias = "Классификаторы.СтруктураБК.СписокПолей";
inline constexpr const char* kClsTreeBindAlias = "Классификаторы.СтруктураБК.ПривязкаБКкЛицевымСчетам";
inline constexpr const char* kClsTreeKeysProperty = "Классификаторы.СписокКлючейБК";
inline constexpr const char* kClsTreeHiddenProperty = "Классификаторы.СписокСкрытыхПолейБК";

// The key fields of the tree, comma-separated, in the structure's order.
std::string GetKeysInClsTree();
// The hidden columns of the tree, comma-separated.
std::string GetHiddenColumnsInClsTree();
// Both lists are computed again by their next reader.
void ResetClsTreeStructure();
// The assembly of a context: "$Version.Сборка", or the source assembly of
// the tree's data version "$Version.ВерсияДанных"; -1 when neither.
int GetAssemblyFromContext(IVariables* context);
// The items "CodeField=NameField" of the formula of the description field
// "_Name" ("@" removed, ";"-separated); none without the field.
std::vector<std::pair<std::string, std::string>> ClsTreeNameMap(ILayerFieldsDescription& fields);

// Removes the records of the tree that differ only in hidden columns (the
// first by its hidden values is kept, the hidden columns of kept records
// get their defaults) and moves the bindings of removed records to the kept
// ones, in one update bracket: both layers are saved together or not at
// all. Unless silent, asks before changing anything. The layer gives the
// context (its assembly).
void DefragmentClsTree(bool silent, ILayer& layer);

// The structure dialog of "Платформа.СтруктураБК.ИзменитьСписокПолейВДереве"
// over an open structure layer (owned by the caller).
TCustomForm* NewClsTreeStructureDialog(const Ptr<ILayer>& structure);

class TAddPickListToColumn : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TUpdateHiddenColumnsProperty : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TDefragmentClsTree : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class THideColumnsInTree : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TDeleteLinksFromBind : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TSetNameField : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TConnectHintControllerToColumns : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // The hint of a key column for the current record of the kept layer.
  std::string HintFor(const std::string& fieldName);

 private:
  // The layer of the last call, held weakly: the controller lives for the
  // process.
  Ptr<ILayerStub> layer_;
};

void InitModule_uClsTreeHandbookObject();

}  // namespace vt
