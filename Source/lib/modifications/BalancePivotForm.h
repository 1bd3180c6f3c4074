#pragma once
// The balancing table of summary forms (uBalancePivotForm): a screen on
// which the user spreads the sums of a summary form over its input forms.
// Per summed field X the table gets XDist (what the sources give now, the
// form's calculation layer computed for the balancing table) and XNotDist
// (X minus XDist, kept by an "ActiveSub" linked field), under the title
// columns "Распределенная сумма" and "Не распределенная сумма". Below the
// table the screen shows one tab per input form of the current row's
// source and that form's layer filtered to the row's keys; the form's own
// filter is kept in its context until the screen restores it.
//
// Form lists ("СписокФорм") are string-keyed maps (IStringKeyMap, as
// scripts make them; an interface map is read too): name -> layer, or
// name -> a nested list (a calculated form whose own sources are inside).
// The lists the controllers answer are string-keyed maps.

#include <string>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "platform/core/Collections.h"

namespace vt {

struct ILayerFieldsDescription;
class TStaticSet;

inline constexpr const char* kBalancePivotUnit = "uBalancePivotForm";

inline constexpr const char* kBPFillTabsName = "Платформа.СводныеФормы.БалансировкаСводныхФорм.ЗаполнитьТабыДетализаций";
inline constexpr const char* kBPPrepareTableName =
    "Платформа.СводныеФормы.БалансировкаСводныхФорм.ПодготовитьТаблицуБалансировки";
inline constexpr const char* kBPLayerByAliasName =
    "Платформа.СводныеФормы.БалансировкаСводныхФорм.ПолучитьСлойПоАлиасуИзСпискаФорм";
inline constexpr const char* kBALayerByAliasName = "КвиллБА.ГРБСБА.ПолучитьСлойПоАлиасуИзСпискаФорм";
// Spelled with a capital О in "ФОрме", as installations call it.
inline constexpr const char* kBPRecalcName =
    "Платформа.СводныеФормы.БалансировкаСводныхФорм.ПересчитатьРаспределенныеСуммыВСводнойФОрме";
inline constexpr const char* kBAUnionName = "КвиллБА.ГРБСБА.БалансировкаСводныхФормПересчитатьРаспределенныеСуммы";
inline constexpr const char* kBPFlatListName =
    "Платформа.СводныеФормы.БалансировкаСводныхФорм.ПолучитьСписокФормВЛинейномВиде";
inline constexpr const char* kBPRestoreFiltersName =
    "Платформа.СводныеФормы.БалансировкаСводныхФорм.ВосстановитьФильтрыИсточников";
inline constexpr const char* kBPRestoreEditModeName =
    "Платформа.СводныеФормы.БалансировкаСводныхФорм.ВосстановитьРежимРедактированияИсточников";
// Not registered by code: a described controller of the installation that
// answers "ПоляСумм" from the screen's settings "НастройкиСвФорм".
inline constexpr const char* kBPSumFieldsName =
    "Платформа.СводныеФормы.БалансировкаСводныхФорм.ПолучитьИменаПолейСуммСводнойФормы";

// The context variable of a form layer that keeps its own filter while the
// screen filters it to the current row.
inline constexpr const char* kBPSavedFilterVar = "ТаблицаБалансировкиСводныхФорм.ИсходныйФильтрИсточника";

// Positions of the generated columns.
inline constexpr int kBPDistBase = 901000000;
inline constexpr int kBPSumStep = 1000000;
inline constexpr int kBPNotDistShift = 10000000;
inline constexpr int kBPDistTitlePosition = 900000000;
inline constexpr int kBPNotDistTitlePosition = 910000000;

// The caption of the c-th summed field: "<Квилл.ПлановыйГод> год",
// "<Квилл.ПлановыйГод1> год" ...
std::string BalancePivotYearCaption(int c);

// Adds XNotDist and XDist at position a (when missing) and links X to
// XNotDist; "uTruncTable.AppendColumnForOperData: не найдено поле X" when
// the description has no X.
void AppendColumnForOperData(ILayerFieldsDescription& fields, int a, const std::string& x, const std::string& caption);

// The filter of a form layer for the current row of the table: the key
// mapping "tableField=sourceField,..." (renamed through the primary key
// mapping "sourceField=primaryField,..." when one is given) with the
// table's values, each written as a quoted constant.
std::string BalancePivotGetFilter(ILayer& table, const std::string& keyMapping, const std::string& primaryMapping);
// The primary items with the table fields put in where a table-to-source
// item names their source field.
std::vector<std::string> BalancePivotPrepareFilter(const std::vector<std::string>& items,
                                                   const std::string& primaryMapping);
// Filters a form layer to the current row of the table, keeping its own
// filter in its context the first time; nothing without a layer.
void SetFilterOnSourceLayer(ILayer* form, ILayer& table, const std::string& keyMapping,
                            const std::string& primaryMapping);

// Reopens a closed layer dataset without reading its layer again and pumps
// the rows in as unchanged rows.
void ReopenWithRows(TStaticSet& ds, TStaticSet& rows);

void InitModule_uBalancePivotForm();

}  // namespace vt
