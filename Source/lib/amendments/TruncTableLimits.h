#pragma once
// General limits beside the amendments table: per plan year the incomes,
// the financing sources, the expenses and the balance "Остаток" =
// "Доходы" + "Источники" - "Расходы". The table is one of three bases
// (expenses 0, incomes 1, sources 2) of the cursor over bases; the limit
// manager opens the other two lazily in the table's version assembly with
// the accepted requests of the project applied, and the refresh controller
// groups the three into the limits layer.

#include <cstdint>
#include <string>

#include "lib/foundation/LayerItf.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kBasisCursorAlias = "РеестрПоправок.ТаблицаБалансировкиПоправок.КурсорПоБазисам";


struct ITruncTableLimitManager : virtual IObject {
  virtual Ptr<ILayer> GetReceiving() = 0;
  virtual Ptr<ILayer> GetSource() = 0;
  virtual Ptr<ILayer> GetExpence() = 0;
  virtual Ptr<ILayer> GetResult() = 0;
  virtual Ptr<ILayer> GetOpersDef() = 0;
  virtual Ptr<ILayer> GetModifs() = 0;
};

class TTruncTableLimitManager : public TBaseObject, public virtual ITruncTableLimitManager {
 public:
  // Finds the table in the cursor over bases ("Не могу найти слой в списке
  // курсора по базисам: " and the alias when it is missing).
  TTruncTableLimitManager(Ptr<ILayer> table, Ptr<ILayer> requests, Ptr<ILayer> limits, Ptr<ILayer> operationsDef);
  Ptr<ILayer> GetReceiving() override;
  Ptr<ILayer> GetSource() override;
  Ptr<ILayer> GetExpence() override;
  Ptr<ILayer> GetResult() override { return result_; }
  Ptr<ILayer> GetOpersDef() override { return opersDef_; }
  Ptr<ILayer> GetModifs() override { return modifs_; }
  int BasisType() const { return type_; }
  // Applies the accepted requests of the current project to the layer
  // (nothing when there is none).
  void ApplyModifsToLayer(const Ptr<ILayer>& layer);

 protected:
  void DoFinalize() override;

 private:
  Ptr<ILayer> opened(Ptr<ILayer>& layer);
  Ptr<ILayer> modifs_, result_, opersDef_, expence_, receiving_, source_;
  int type_ = 0;
  int version_ = 0;
};

// The click handler of the refresh button: rebuilds the limits layer.
class TCalcGeneralLimitsController : public TBaseObject, public virtual IController {
 public:
  explicit TCalcGeneralLimitsController(Ptr<TTruncTableLimitManager> manager) : manager_(std::move(manager)) {}
  void Perform(IParamValues* params) override;

 protected:
  void DoFinalize() override;

 private:
  Ptr<TTruncTableLimitManager> manager_;
};

}  // namespace vt
