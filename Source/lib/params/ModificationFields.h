#pragma once
// The amendment columns of a layer shown for a document: for each
// amendment row (its UpdateGroupIndex names an operation of the amendment
// register) the amendment, the request and the operation it belongs to, in
// three read-only text columns added once to the layer's dataset, to its
// field description and to its grid, and filled from the register.
//
// "Платформа.Поправки.ЗаполнитьПоляПоправокВСлое" {"Слой"; "Грид"}: nothing
// happens unless the layer's context holds "Документ.ИД" and its dataset
// has rows and a field "UpdateGroupIndex". With "Поправки.Список" in the
// context the register is read for those amendments, otherwise for the
// UpdateGroupIndex values of the rows. The texts are written straight into
// the records: the records keep their update status, so the shown texts
// never count as changes of the layer.

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kAddModificationFieldsName = "Платформа.Поправки.ЗаполнитьПоляПоправокВСлое";

inline constexpr const char* kModifFieldAmendment = "UpdateGroup_Amendment";
inline constexpr const char* kModifFieldRequest = "UpdateGroup__RequestNum";
inline constexpr const char* kModifFieldOperation = "UpdateGroup__Operation";

inline constexpr int kModifFieldsColor = 0xBBFFBB;  // light green (blue, green, red bytes)

class TAddModificationFieldsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
