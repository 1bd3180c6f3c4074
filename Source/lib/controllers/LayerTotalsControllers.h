#pragma once
// Total lines under a layer, kept in a second layer (the totals layer) with
// the source's fields plus the integer "_total_type": 1 the sums over all
// lines, 2 the sums over the lines that pass the source's filter. Summed
// fields are the money fields (type 4) whose aggregate is "sum". Registered
// by name (shared instances):
//
//   "Платформа.Слои.РасчетИтогов.ПодготовитьСлойИтогов"   TPrepareTotalsLayer
//       "Слой", "СлойИтогов": the totals layer gets the source's fields.
//   "Платформа.Слои.РасчетИтогов.ВычислитьСтрокиИтогов"   TCalcTotalsByLayer
//       "Слой", "СлойИтогов", "ТипыИтогов" (bits 1 and 2): the lines.
//   "Платформа.Слои.РасчетИтогов.ОбновитьСтрокиИтоговНаИзменениеЗаписи"
//                                                          TRecalcTotalsByLayerOnPost
//       "Слой", "СлойИтогов", optional "ОменаИзменений": the lines follow
//       the change of the source's current record (or its cancel).
//
// Group header rows of a grid grouping ("_AutoGroupData" rows with the
// fictive mark) are never summed.

#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

class TStaticSet;
class TField;
struct ILayerFieldsDescription;

inline constexpr const char* kPrepareTotalsLayerName = "Платформа.Слои.РасчетИтогов.ПодготовитьСлойИтогов";
inline constexpr const char* kCalcTotalsByLayerName = "Платформа.Слои.РасчетИтогов.ВычислитьСтрокиИтогов";
inline constexpr const char* kRecalcTotalsOnPostName =
    "Платформа.Слои.РасчетИтогов.ОбновитьСтрокиИтоговНаИзменениеЗаписи";
inline constexpr const char* kTotalTypeField = "_total_type";
inline constexpr const char* kTotalsLayerParam = "СлойИтогов";
inline constexpr const char* kTotalTypesParam = "ТипыИтогов";
// Spelled as the descriptions pass it.
inline constexpr const char* kTotalsCancelParam = "ОменаИзменений";

// "default=false;A=sum(A);B=sum(B)" over the rows of the fields list (its
// cursor walks them); sumFields receives the totals' fields of those names.
std::string BuildTotalGroupMapping(ILayerFieldsDescription& fields, TStaticSet& totals,
                                   std::vector<TField*>& sumFields);
// Every summed field that is null becomes 0, on every totals record.
void FillEmptySum(TStaticSet& totals, const std::vector<TField*>& sumFields);

class TPrepareTotalsLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCalcTotalsByLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // The line filter: false for a grid's group header row.
  static bool LineFilterRecord(TStaticSet& data, int buffer);
};

class TRecalcTotalsByLayerOnPost : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
