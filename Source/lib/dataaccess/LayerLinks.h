#pragma once
// Who refers to a layer: the links to it (the fields of other layers that
// refer to its fields) and, for the records of an open layer, the records of
// other layers that refer to them. Both answer with a dataset adapter of the
// host (DataSetAdapter.h) that owns its table.
//
// "Контекст" and "ПараметрыОбработчика" are variables objects carried in the
// bag as objects; a number in their place is refused (an address is never
// taken from a number). A handler name with "\" names a script procedure
// ("script\procedure"); the script is taken only from below the edition
// root and run by the project's script executor.

#include <string>

#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kEnumLayerLinksController = "Платформа.Слои.ПеречислитьСсылкиНаСлой";
inline constexpr const char* kFetchLinkedRecordsController = "Платформа.Слои.ПолучитьСсылающиесяЗаписи";

// Bits of a field's flags that the fetch of referring records clears, and
// the one it sets on the chosen fields (delete: update the references).
inline constexpr int kFetchLinksClearedFlags = 0x17F0;
inline constexpr int kFetchLinksChosenFlag = 0x80;

// "Платформа.Слои.ПеречислитьСсылкиНаСлой": the link table of a layer
// ("Ссылки"; columns ID, LayerID, Alias, LinkedName, FieldNameSrc and those
// of the fields description), optionally a handler run once per referring
// layer opened in the enumerated layer's context.
class TEnumLayerLinksController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Слои.ПолучитьСсылающиесяЗаписи": "результат" = the referring
// records (RecordID, RefID, RefLayer, RefLayerAlias, RefLayerTable) of the
// records of the open layer "Слой"; no entry when no check applies.
class TFetchLinkedRecords : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The handler of a name: a script procedure for "script\procedure" (the
// script below the edition root, else EIllegalArgumentException), else the
// controller registered (or described) under the name.
Ptr<IController> CreateLinksHandler(const std::string& name);

}  // namespace vt
