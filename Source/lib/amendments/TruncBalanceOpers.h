#pragma once
// Operations on a basis of the amendment balancing table (all names after
// "РеестрПоправок.ТаблицаБалансировкиПоправок."):
//
//   the operations list: adding an operation of type 2 to the current basis
//       (the controller behind the operation buttons, not registered),
//       "ОбработкаВставкиЗАписиВСписокОпераций",
//       "НастроитьПредставленияСпискаОпераций",
//       "ПоказатьФормуВводаДляИндексации" (the three indexes of an
//       indexing operation, rows "Индекс", "Индекс1", "Индекс2" of the
//       operation's "Свойства"),
//       "РазорватьСоединениеСвязиПриУдаленииОперации";
//   the handlers of the subtypes: "ОперацияПлюсМинус" (appends the record as
//       the button does), and the data handlers "ОперацияИдексация",
//       "ОперацияИндексацияПоГодам", "ОперацияВыравниваниеСуммПоДетализации",
//       which rewrite the new operation's data from a private copy merged
//       with the basis (and, for the indexings, the operations before it);
//   the buttons: "ДобавитьКнопкиОпераций", "УдалитьКнопкиОпераций" (one tool
//       button "button"+Код per subtype of "ПодТипыОпераций", its picture
//       from the collection appended once to the bar's image list, their
//       count kept in the cache), the click of a button (name dialog,
//       operation record, the subtype's handler and data handler) and
//       "БлокироватьКнопкуПоказаСпискаОпераций" (does nothing).
//
// Amounts are not rounded. A sum that has no index gets no change.

#include <string>

#include "lib/foundation/LayerItf.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ITruncBalanceManItf;
struct IView;

// The item names of the operation-data merges, for the key and the sum
// mapping of the basis (A=X lists).
//   base merge of indexing:     "N=Sum(NEndBefore)" per sum (GetSumBeforeEndMap);
//   base merge of by years:     the sum mapping's items as they are;
//   base merge of equalizing:   "N=NNotDist" per sum;
//   an earlier operation:       "N=Sum(N)" per sum.
std::string GetSumBeforeEndMap(const std::string& sumMapping);
std::string EqualizeMapItems(const std::string& mapping, const std::string& nameFormat,
                             const std::string& valueFormat);
// The whole option strings: kind 0 indexing, 1 indexing by years, 2
// equalizing; EarlierOperationsOptions for the operations listed before.
std::string BaseMergeOptions(int kind, const std::string& keysMapping, const std::string& sumMapping);
std::string EarlierOperationsOptions(const std::string& keysMapping, const std::string& sumMapping);

// Appends an operation of type 2 to the operations list as the operation
// buttons do (entries "Поправка", "СписокОпераций", "ИмяОперации",
// "ОписанияОпераций", "Таблица", "КодОперации").
Ptr<IController> MakeAddOperationController();
// The click of the button of a subtype.
Ptr<IController> MakeRedirectButtonClick(Ptr<ITruncBalanceManItf> manager, const std::string& handler,
                                         const std::string& dataHandler, int code, Ptr<IView> view);
// May the operation name of the list's current row be edited: the answer
// "Результат" of the handlers of the list's "МожноРедактироватьПоле"; false
// when none answers.
bool CanModifyOperationName(ILayer& opersList);

// The shared instances of the unit's operation controllers by class name
// (nil for a name it does not make).
Ptr<IController> MakeTruncBalanceOperController(const std::string& className);

}  // namespace vt
