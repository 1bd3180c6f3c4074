#pragma once
// Small pieces of the amendment balancing table's screen and basis grid:
//
//   "…ПоказатьСкрытьОперации"  ("Кнопка", "СписокОпераций", "ДанныеОпераций")
//       the operations panel shown or closed by the tool button's Down
//       state, the panel holding the operation data shown with it, and the
//       split panels around both clicked open or shut;
//   "…ПоказатьСкрытьОстатки"   ("Кнопка", "Представление")
//       the view's control visible exactly while the button is down;
//   "…ПодключитьОбработчикиГруппировки" ("Таблица", "МенеджерГруппировки",
//       "МенеджерТаблицы") for every sum N of the manager's sum mapping, a
//       value typed into a group row of N+"Upd" is spread over the group's
//       rows in proportion to their N+"EndBefore";
//   "…ПринятьИзмененияБазиса"  ("Базис") posts a pending edit of the basis;
//   "…АктивизироватьЛинкедПоляСумм" ("Базис", "ПоляСумм") checks its entries;
//
// (all after "РеестрПоправок.ТаблицаБалансировкиПоправок."), the drawing of
// the basis grid's title and sum columns (TPrepareBasisGridController::
// StdCheckDrawInfo), the notes of the basis from its note operations
// (ApplyNote), ExpandParents and VarToFloat.
//
// The classes live in their own namespace: the amendments table has
// controllers of the same names.

#include <string>

#include "lib/amendments/TruncBalance.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

class TColumn;
class TStaticSet;
struct TCellDrawInfo;

namespace truncbalance {

#define VT_TRUNC_BALANCE_CONTROLLER(Name)                        \
  class Name : public TBaseObject, public virtual IController { \
   public:                                                       \
    void Perform(IParamValues* params) override;                 \
  };

VT_TRUNC_BALANCE_CONTROLLER(TShowOpersListController)
VT_TRUNC_BALANCE_CONTROLLER(TShowHiddenBalanceTableController)
VT_TRUNC_BALANCE_CONTROLLER(TConnectGroupHandlersForTruncTable)
VT_TRUNC_BALANCE_CONTROLLER(TDoPostForBasis)
VT_TRUNC_BALANCE_CONTROLLER(TSetLinkActiveFldSumsController)

#undef VT_TRUNC_BALANCE_CONTROLLER

// The basis grid's preparation ("…ПодготовитьГридБазиса"): its title
// columns get AllSumGetText and StdCheckDrawInfo.
class TPrepareBasisGridController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // The text of a title column's cell: the values of its family column for
  // "Сумма", "Сумма1" and "Сумма2" ("0.00," each), one line per plan year;
  // the line breaks stay when a year has no column.
  static void AllSumGetText(TColumn* column, std::string& text);
  // A column that cannot be edited is drawn on the button face; a text
  // with "-" in red.
  static void StdCheckDrawInfo(TColumn* column, TCellDrawInfo& info);
};

// Fills the basis's "Примечание" from the manager's note operations (type
// 4): every note cleared first, then each note operation's data grouped in
// by the keys of its description. A basis whose note description has no
// key or parameter mapping is left alone.
void ApplyNote(ITruncBalanceManItf& manager);
// Expands the group rows above the current row of a grouped dataset and
// comes back to the row.
void ExpandParents(TStaticSet& data);
// A value as a number; empty and Null give 0.
double VarToFloat(const Variant& value);

}  // namespace truncbalance

// The classes of the unit's controllers by name (nil for a name it does
// not make).
Ptr<IController> MakeTruncBalanceGridController(const std::string& className);

}  // namespace vt
