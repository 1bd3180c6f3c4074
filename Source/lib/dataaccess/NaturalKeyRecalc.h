#pragma once
// Recalculation of the stored natural keys of a whole layer. The stored
// "NaturalKey" of a record goes stale when what it is made of changes (the
// keys of the handbook records it refers to); these controllers compute it
// again with the natural-key query of the save and save the records whose
// key changed, through the layer's own save and its checks:
//
//   "Платформа.Слои.ОбновитьНатуральныеКлючиДляСлоя" (by "Алиас"): the
//   layers the key refers to first, then every data version of the layer
//   (or only the current one with "ПоТекущейВерсии");
//   "Платформа.Слои.ОбновитьНатуральныеКлючиОткрытогоСлоя" (by "Слой"): the
//   records of a layer the caller has opened.
//
// The records are saved group by group of "UpdateGroupIndex". Errors of
// single records go to "ЛогОшибок" and to the log window "ОкноЛога" (any
// object answering ILogLineOutput); with "ОстановитьсяНаОшибке" (the
// default) the first one ends the run. A reference cycle between layers is
// walked once: a layer met again on the way is skipped with a log line.

#include <string>

#include "lib/dataaccess/VersionsHelper.h"
#include "platform/core/Collections.h"
#include "platform/host/Output.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;

inline constexpr const char* kReCalculateNaturalKeyName = "Платформа.Слои.ОбновитьНатуральныеКлючиДляСлоя";
inline constexpr const char* kReCalculateNaturalKeyInOpenedName = "Платформа.Слои.ОбновитьНатуральныеКлючиОткрытогоСлоя";
inline constexpr const char* kNsiUpdateKeysController = "НСИ.ОбновитьНатуральныеКлючиПоДаннымСлоя";
inline constexpr const char* kNsiRequestsCaptionAlias = "НСИ.Заявки.Заголовок";
inline constexpr const char* kNoNsiKeyRecalcProperty = "Квилл.НеПересчитыватьНатуральныйКлючНСИ";

// The lines of a log written to an output window (one line each).
Ptr<ILogLineOutput> LogLinesToOutput(Ptr<IOutputWindow> output);

class TReCalculateNaturalKeyController : public TBaseObject, public virtual IController {
 public:
  TReCalculateNaturalKeyController();
  void Perform(IParamValues* params) override;

 private:
  Ptr<TVersionsHelper> helper_;
};

class TReCalculateNaturalKeyInOpenedLayerController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The group update of a layer in its current open state: errors appended
// to errors ("\r\n" before each).
void UpdateNaturalKeysByGroups(ILayer& layer, bool stopOnError, ILogLineOutput* log, std::string& errors);

inline constexpr const char* kNsiKeysEvent = "ПередЗакрытиемТранзакции";

// Connects the upkeep of the reference-data requests' natural keys
// (kNsiUpdateKeysController) to the layer's "ПередЗакрытиемТранзакции",
// when the requests exist in the database and the upkeep is not switched
// off; a layer that has it already gets nothing more. Answers the
// connections made (nil when none), which DisconnectControllers undoes.
Ptr<IList> ConnectNsiKeys(ILayer& layer);
// Whether the layer's event has the upkeep connected.
bool NsiKeysConnected(ILayer& layer);

// Registers the two controllers.
void InitModule_uInsertNaturalKeyObject();

}  // namespace vt
