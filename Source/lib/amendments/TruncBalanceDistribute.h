#pragma once
// Distribution of an amount over the rows of an operation's data, and the
// controllers that form, recalculate and bind operation data of the
// amendment balancing table (all names after
// "РеестрПоправок.ТаблицаБалансировкиПоправок."):
//
//   "ОперацияРаспределениеСуммПоСтрокам": the data handler of the
//       distribution subtype; reads "Сумма", "Сумма1", "Сумма2",
//       "Алгоритм" (code=name, 0 equal shares, 1 proportional) and
//       "ТипСуммы" ("Конечные суммы": weights from the columns NEnd) of the
//       operation's "Свойства" and rewrites the operation's data;
//   "СформироватьДанныеОперацииПоВыделеннымЗаписямБазисаБезДельт": the
//       selected rows of the basis grid grouped into the operation's data
//       by their keys;
//   "ПересчитатьДанныеОперации": the subtype's data handler run over the
//       operation's rows stripped to their keys, the result saved;
//   "СвязатьДанныеОперацииСБазисом": the operation's data bound to a view of
//       the basis whose operations are stored in that layer.
//
// Shares are money: each is rounded to the cent and their total equals the
// amount to the cent.

#include <string>

#include "lib/foundation/LayerItf.h"
#include "platform/itf/Controller.h"

namespace vt {

class TStaticSet;

class TFieldSumDistributor {
 public:
  // Equal shares of amount added to field of every row (an empty value
  // counts as 0); the correcting cents go to the first rows.
  static void EvenBalanceSum(TStaticSet& data, const std::string& field, double amount);
  // Shares amount * weight added to field, data ordered by descending
  // weight; the remainder goes to the rows in that order. Rows of weight 0
  // never change; when every weight is 0 nothing is distributed.
  static void ProportionalBalanceSum(TStaticSet& data, const std::string& field, const std::string& weightField,
                                     double amount);
};

// The alias of the layer that stores the operations of the basis of the
// alias: "СлойОписания" of the description whose "АлиасСлоя" is the alias
// (exact match); empty when none.
std::string GetLayerAliasStoregeOpers(ILayer& descriptions, const std::string& basisAlias);

// The unit's controllers by class name (nil for a name it does not make).
Ptr<IController> MakeTruncBalanceDistributeController(const std::string& className);

}  // namespace vt
