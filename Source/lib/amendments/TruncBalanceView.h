#pragma once
// The amendment balancing table's screen pieces (all names after
// "РеестрПоправок.ТаблицаБалансировкиПоправок."):
//
//   "ПодготовитьГридБазиса" ("Грид") the basis grid: title columns show the
//       three plan-year values of their column family stacked in one cell;
//   "ДетализироватьСумму" ("Таблица", "ПоправкиИД", "ПоправкаИД",
//       "ЗаявкаИД", "ДоИПосле", "КодСборки") explains a sum of the current
//       basis row operation by operation (a choice dialog, then the text);
//   "ПодготовитьПредаствление" ("ПанельЗакладок") one tab per basis type;
//   "СвязатьПредставлениеСМенеджеромТаблицы", "СвязатьСписокОперацийСДаннымиОпераций",
//   "СвязатьДанныеОперацииСПредставлением" fill and connect the screen's
//       object binds;
//   "БазисПолучитьИндексКартинки" ("КоллекцияКартинок", "Слой") the side
//       picture of a basis row ("Индекс", "Хинт");
//   "ПолучитьФильтрПоВыделеннымЗаписямБазиса" ("Грид", "МаппингКлючи",
//       "СледующийБазис", optional "УдалитьФильтр") restricts the lower
//       basis to the rows selected in the upper grid;
//   "ПолучитьСледующийБазис" does nothing.
//
// The selection filter is a counted object kept with the lower basis's
// dataset (TStaticSet::TagObject); the dataset's record filter lets through
// the rows whose keys are among the selected ones, every row when it holds
// none.

#include <string>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

class TStaticSet;
class TColumn;

namespace truncbalance {

// The three plan years of a layer (the contextual properties
// "Квилл.ПлановыйГод", "…1", "…2" in its extended context); a property
// that is not defined gives "".
std::vector<std::string> GetQuillYears(ILayer* layer);
// The caption with its plan-year token ("<Квилл.ПлановыйГод>",
// "<Квилл.ПлановыйГодN>", the first one found decides which) replaced by
// the year; a caption without the token comes back unchanged.
std::string InsertYear(const std::string& caption, ILayer* layer);

// The items of the detail dialog: separate before and after blocks or one
// combined block.
std::vector<std::string> DetailSummItems(bool separate);

// What GetBaseSumm explains.
struct TBaseSummQuery {
  // Identifiers of amendments as comma text; every item must be an integer.
  std::string Amendments;
  std::int64_t Build = 0;
  std::string Title;
  bool Current = false, After = false, Before = false;
  // The request (0: none).
  std::int64_t Request = 0;
};
// The detail text of the basis row current in data (its layer is basis):
// per operation of the chosen requests that has rows for the row's keys,
// its amendment, request and operation numbers and its first three sums.
// Base mode (none of the flags) counts accepted requests only and starts
// with the basis's own sums.
std::string GetBaseSumm(TStaticSet& data, const TBaseSummQuery& query);
// The whole text of a detail item ("Исходная сумма", "Сумма заявок ДО", …).
std::string DetailSummText(TStaticSet& data, const std::string& item, const std::string& amendments,
                           const std::string& amendment, std::int64_t request, bool combined, std::int64_t build);

class TFilterRecordQueryEx;

}  // namespace truncbalance

// The shared instances of the unit's screen controllers by class name (nil
// for a name it does not make).
Ptr<IController> MakeTruncBalanceViewController(const std::string& className);

}  // namespace vt
