#pragma once
// The two balance tables of the amendment balancing table, one row per plan
// year (all names after "РеестрПоправок.ТаблицаБалансировкиПоправок."):
//
//   "СоздатьДатаСетОбщиеОстатки" ("ИмяСлоя") makes the general balances
//       layer, open and empty, answered as "ОбщиеОстатки";
//   "ВычислитьОбщиеОстатки" ("Доходы", "Расходы", "Источники", "Результат")
//       sums the three sources' "EndAfter" columns by year, with
//       Остаток = Источники + Доходы - Расходы;
//   "ВычислитьОстаткиПоЛимитам" ("Доходы", "Источники", "Расходы",
//       "результат", "МенеджерТаблицы", "Пересчитать") under an upper basis,
//       the limit of the upper row of the current expenditure row against
//       the sum of the expenditure rows of the same keys; at the top basis
//       (when "Пересчитать" is non-zero) revenues plus sources against
//       expenditures;
//   "ПодготовитьОстаткиГрид" ("Грид") draws the column "Остаток" green at 0
//       or more and red below;
//   "СвязатьОстаткиПоЛимитамСБазисом" puts its entries into the bind
//       "Связь" and connects it;
//   "ОтразитьИзменияВПредыдущемБазисе" ("Базис", "ВерхнийБазис",
//       "МаппингКлючи", "МаппингПараметры") a lower basis row being posted
//       moves the Dist columns and the counts of its upper row (made on
//       insert when missing);
//   "ОтразитьИзмененияБазисаВОбщихОстатках" and
//       "ОтразитьИзмененияБазисаВОстаткахПоЛимитам" ("Базис", the balance
//       layer, "ТипБазиса" 0..2) carry its change of each year's end column
//       into the balance row of the year;
//   "НастроитьОбъектыИнтерфейсаПоПравам" ("Представление", "Расходы",
//       "Доходы", "Источники") dresses the screen by the user's right to
//       change each type's current basis: the tabs of closed types go, the
//       expenditures go one level down when only the lower basis is open,
//       the general balances hide when neither revenues nor sources are
//       open, and a screen with no type open is refused.

#include <string>

#include "platform/itf/Controller.h"

namespace vt {

class TStaticSet;

namespace truncbalance {

// The filter of the rows sharing the current row's values of the names of
// the mapping ("A=B,..."): " (A=v) and ..."; a field without a value is
// tested for null, texts are written as filter constants. "" for an empty
// mapping.
std::string GetFilterForRecords(TStaticSet& data, const std::string& mapping);

// Groups the source into the target by keyField with the item
// ("Год=<year>;<field>=Sum(<column>)"): a new key makes its row, an existing
// row adds the aggregate to the field.
void GroupSums(TStaticSet& target, TStaticSet& source, const std::string& keyField, const std::string& item);

// "Остаток" of every row: Источники + Доходы - Расходы for the general
// balances, Лимит - Сумма for the balances on limits (an empty value
// counting as 0).
void CalcBalanceSum(TStaticSet& data, bool general);

}  // namespace truncbalance

// The shared instances of the unit's controllers by class name (nil for a
// name it does not make).
Ptr<IController> MakeTruncBalanceBalancesController(const std::string& className);

}  // namespace vt
