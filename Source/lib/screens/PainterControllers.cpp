/*
 * Answers whether a cell edit, a record deletion or a record insertion is blocked by asking the
 * layer itself. Each Perform checks its parameters, gets the layer through LayerOf and gives Ask
 * an event name, a new bag and the key under which the answer is expected. The event says what is
 * permitted while the caller wants to know what is blocked, so Ask inverts the answer. The
 * controllers keep no fields of their own between calls.
 */
#include "lib/screens/PainterControllers.h"

#include "lib/foundation/LayerItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

namespace {

Ptr<ILayer> LayerOf(IParamValues* params) {
  Ptr<ILayer> layer = params->Get_Value("Слой").AsItf<ILayer>();
  if (!layer) throw EVariantTypeCast("", "", "Объект не поддерживает интерфейс ILayer");
  return layer;
}

// Fires the event on the layer and sets "Результат" to the negation of
// the answer, or to false when nothing answered.
void Ask(IParamValues* params, ILayer& layer, const char* event, Ptr<IParamValues> bag, const char* answer) {
  // Written before the event fires, so "not blocked" stands when no handler answers and a stale
  // result in the caller's bag cannot survive.
  params->Set_Value("Результат", Variant(false));
  layer.FireEvent(event, bag.get());
  // A cleared answer counts as no answer. A handler that sets the key to false (not permitted)
  // gives "Результат" = true (blocked).
  if (bag->CheckValue(answer) && !bag->Get_Value(answer).IsClear())
    params->Set_Value("Результат", Variant(!bag->Get_Value(answer).AsBool()));
}

// Wraps the layer as an interface value, the same form LayerOf unwraps with AsItf.
Variant LayerValue(const Ptr<ILayer>& layer) { return Variant(Ptr<IInterface>(static_cast<IInterface*>(layer.get()))); }

}  // namespace

void TIfCellEditBlockedController::Perform(IParamValues* params) {
  CheckRequiredParams("TIfCellEditBlockedController", params, {"Слой", "Поле"});
  Ptr<ILayer> layer = LayerOf(params);
  TField* field = FieldFromBag(params, "Поле");
  if (!field) throw EVariantTypeCast("TIfCellEditBlockedController", "Perform", "Поле: ожидается поле набора данных");
  Ask(params, *layer, "МожноРедактироватьПоле",
      NewParams({{"Слой", LayerValue(layer)}, {"ИмяПоля", Variant(field->FieldName())}}), "Результат");
}

void TIfRecordDeleteBlockedController::Perform(IParamValues* params) {
  CheckRequiredParams("TIfRecordDeleteBlockedController", params, {"Слой"});
  Ptr<ILayer> layer = LayerOf(params);
  Ask(params, *layer, "МожноУдалить", NewParams({{"Слой", LayerValue(layer)}}), "УдалениеРазрешено");
}

void TIfRecordInsertBlockedController::Perform(IParamValues* params) {
  CheckRequiredParams("TIfRecordInsertBlockedController", params, {"Слой"});
  Ptr<ILayer> layer = LayerOf(params);
  Ask(params, *layer, "МожноВставить", NewParams({{"Слой", LayerValue(layer)}}), "ВставкаРазрешена");
}

void InitModule_uPainterControllers() {
  RegisterController("Платформа.Покраски.ПроверкаБлокировкиНаРедактирование", Make<TIfCellEditBlockedController>());
  RegisterController("Платформа.Покраски.ПроверкаБлокировкиНаУдаление", Make<TIfRecordDeleteBlockedController>());
  RegisterController("Платформа.Покраски.ПроверкаБлокировкиНаВставку", Make<TIfRecordInsertBlockedController>());
}

namespace {
// The comma expression runs the registration during static initialization; the constant exists
// only to carry that call.
const bool kRoutineSetPainterControllers = (SetModuleInitRoutine("uPainterControllers", &InitModule_uPainterControllers), true);
}

}  // namespace vt
