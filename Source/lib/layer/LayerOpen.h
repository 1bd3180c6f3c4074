#pragma once
// Opening a layer (TLayer::Open, OpenEmpty, the calculation and the
// rollback, LayerOpen.cpp): the context entries the open reads and writes,
// and the seams through which later modules take part in it.
//
// Open prepares the layer's context, lets the handlers of
// "ДобавлениеПараметровВКонтектСлоя" add to it, asks the two condition
// events for the filter, builds the joins and the SQL grouping, and hands
// them to the data access the layers manager picks for the layer. The
// filter and the joins reach the SELECT as text with placeholders and their
// values: whatever a host, a script or a caller puts into the context ends
// up as a bound parameter, never in the SQL text.

#include <functional>
#include <string>
#include <vector>

#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/LayerItf.h"

namespace vt {

// Context entries of the open.
inline constexpr const char* kLayerRefParam = "$Layer.LayerRef";
inline constexpr const char* kNsiHistoryParam = "$NSI.History";
inline constexpr const char* kAttachAspectParam = "Поправки.ПодключитьАспект";
inline constexpr const char* kVersionContextParam = "$Version.Контекст";
inline constexpr const char* kSolverNeededFieldsParam = "$Solver.НеобходимыеПоля";
// Set by the solver on a source it reads itself: the data access reads only
// the fields of "$Solver.НеобходимыеПоля" (and ID).
inline constexpr const char* kSolverUsedFieldsOnlyParam = "$Solver.ТолькоНеобходимыеПоля";
inline constexpr const char* kOverrideLayerDataClassParam = "$System.OverrideLayerDataClass";
inline constexpr const char* kSelectFieldListParam = "СписокПолейДляВыборки";
inline constexpr const char* kGroupDataParam = "ГруппироватьДанные";
inline constexpr const char* kNoExternalRegistrationParam = "$Solver.НеРегистрироватьВнешнийСлой";
// "$Layer." + field + one of these.
inline constexpr const char* kLayerParamPrefix = "$Layer.";
inline constexpr const char* kAggregateSuffix = ".Агрегат";
inline constexpr const char* kGroupSuffix = ".Группировать";

// Events of the open.
inline constexpr const char* kAddContextParamsEvent = "ДобавлениеПараметровВКонтектСлоя";
inline constexpr const char* kAfterOpenEvent = "ПослеОткрытияДанныхСлоя";
inline constexpr const char* kCalculateEvent = "ВычислениеСлоя";
inline constexpr const char* kCalcPipelineEvent = "ФормированиеОписанияКонвейераДляВычисленияНаСлое";
inline constexpr const char* kAfterCalculateEvent = "ПослеВычисленияСлоя";
inline constexpr const char* kBeforeRollbackEvent = "ДоОтменыИзменений";
inline constexpr const char* kAfterRollbackEvent = "ПослеОтменыИзменений";

// Controllers the open runs when the context asks for them.
inline constexpr const char* kNsiHistoryController = "НСИ.История.ИнициализацияДетали";
inline constexpr const char* kAttachAspectController = "Платформа.ПодключитьАспект";
inline constexpr const char* kAmendmentsAspect = "РеестрПоправок.ПоправкиКЗакону.АспектПримененияПоправок";

// Seams of the open. Process-wide; an unset seam leaves the built-in answer.
struct TLayerOpenHooks {
  // Puts the description's applied types back to their defaults; answers
  // the number of fields changed (only then the open substitutes the
  // version context's types and re-customizes). Unset: 0.
  std::function<int(ILayer& layer, ILayerDescription& description)> RevertAppliedTypes;
  // Marks the description's fields whose columns the table lacks, quietly
  // (OpenEmpty with a metadata cache; the data access installs it).
  // Unset: nothing.
  std::function<void(ILayerDescription& description, Ptr<IInterface> queryManager)> CheckFieldsInTable;
  // The painter's cancel of its own updates (rollback). Unset: nothing.
  std::function<void(ILayer& layer, IInterface& painter)> CancelPainterUpdates;
};
TLayerOpenHooks& LayerOpenHooks();

}  // namespace vt
