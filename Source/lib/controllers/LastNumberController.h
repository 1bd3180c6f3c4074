#pragma once
// "Платформа.Слои.ПроставитьПоследнийНомерВЗаписиСлоя" (TSetLastNumberInLayer,
// shared): fills an integer field with the next number of the record's
// group: one more than the largest number of the group stored in the
// database or held by the layer's records in memory.
//
//   "Слой", "ИмяПоля"        the layer (in-memory data) and the field;
//   "ПоляОграничений"        comma text of the key fields forming a group (a
//                            key whose value is null does not restrict);
//   "Множитель"              above 1: the numbers are shifted to start at it
//                            (written: Множитель + N - 1);
//   "ПроверитьВсеЗаписи"     true: every unnumbered record instead of the
//                            current one (one database read per group).
//
// Values reach the statement bound; the table and column names come from
// the description and must be plain identifiers. Inside a save (the layer's
// query manager in an update bracket, as on "ДоСохраненияИзменений") the
// group's row in the table LayerNumberLocks is written first, in the save's
// transaction: a second workplace numbering the same group waits for the
// first save to end, and its own save then fails on the update conflict
// instead of storing the same number twice.

#include <map>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;

inline constexpr const char* kSetLastNumberControllerName = "Платформа.Слои.ПроставитьПоследнийНомерВЗаписиСлоя";
inline constexpr const char* kNumberLocksTable = "LayerNumberLocks";

class TSetLastNumberInLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

  // The largest number of the current record's group.
  int GetLastNumber(ILayer& layer, const std::string& fieldName, const std::vector<std::string>& keys);
  // The next number of the current record's group within one run.
  int GenNumberInContext(ILayer& layer, const std::string& fieldName, std::map<std::string, int>& cache,
                         const std::vector<std::string>& keys);
  static std::vector<std::string> CreateArrayListFromString(const std::string& text);
};

}  // namespace vt
