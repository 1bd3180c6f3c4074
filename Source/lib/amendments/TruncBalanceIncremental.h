#pragma once
// The basis of the amendment balancing table kept right between two
// regroupings (all names after "РеестрПоправок.ТаблицаБалансировкиПоправок."):
//
//   "ГруппироватьДанныеОперацииВБазис" ("Базис", "ДанныеОперации",
//       "МенеджерТаблицы") an operation-data record being inserted or edited
//       (before its post) moves the change columns NUpd of its basis row;
//   "ВычестьДанныеОперацийИзБазиса" (+ "Событие") the current
//       operation-data record is taken out of its basis row;
//   "ПоказатьСкрытьОперацииВБазисе" ("СписокОпераций", "Базис",
//       "МаппигКлючи", "МаппингСуммы", "МенеджерТаблицы") all rows of the
//       current operation are added or taken out by its "Показать_Скрыть"
//       (called while the operation is posted, only when the post changes
//       the flag);
//   "СохранитьИзменениеБазисаВОперации" ("МенеджерТаблицы", "Базис") a value
//       typed into a change column is written into the last operation when
//       it is of subtype 1; an operation that refuses inserts refuses the
//       basis post when the row would need a new record;
//   "БазисСохранитьИзменения" ("Слой") accepts the basis's cached changes
//       and fires "ПослеСохраненияИзменений";
//   "ОтменитьИзмененияЗаписиДанныхОперацииВБазисе" ("МенеджерТаблицы",
//       "Базис", "ДанныеОперации", "Событие") takes back in the basis what
//       the pending change of the current operation-data record brought;
//   "СохранитьПримечаниеВОперации" ("МенеджерТаблицы", "Базис") the note of
//       the basis row goes into the request's note operation (made when
//       none takes inserts);
//   "ОбновитьПолеПримечаниеВБазисе" ("МенеджерТаблицы") the basis's notes
//       filled again from the note operations.
//
// All but the commit keep the edit guard, the manager's "Кэш[Редактируется]":
// set, they do nothing; otherwise they hold it while they run. Basis rows
// are found by Locate over key arrays.

#include <string>
#include <vector>

#include "platform/core/Variant.h"
#include "platform/itf/Controller.h"

namespace vt {

class TStaticSet;

namespace truncbalance {

// The key values of one Locate: indexes 0..high.
class TSetctorsQueryParam {
 public:
  explicit TSetctorsQueryParam(int high) : values_(static_cast<std::size_t>(high < 0 ? 0 : high + 1)) {}
  void AddKeyValue(int index, const Variant& value) { values_.at(static_cast<std::size_t>(index)) = value; }
  const std::vector<Variant>& Values() const noexcept { return values_; }

 private:
  std::vector<Variant> values_;
};

// The edit guard of a manager given as a value: read ("" and Null count as
// false) and written through the object path "Кэш[Редактируется]".
bool EditGuardSet(const Variant& manager);
void SetEditGuard(const Variant& manager, bool value);

}  // namespace truncbalance

// The shared instances of the unit's controllers by class name (nil for a
// name it does not make).
Ptr<IController> MakeTruncBalanceIncrementalController(const std::string& className);

}  // namespace vt
