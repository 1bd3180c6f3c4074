#pragma once
// Fixed-line layers: stored layers whose lines their formulas insert from
// another layer. The calculation inserts the lines (with identifiers not
// above 0), the user fills their values, and only the lines the user
// touched are saved. A line counts as unsaved while its "ID" is null or not
// above 0.
//
// The layers manager connects to every fixed-line layer:
//   "ПослеПринятияИзменений"  TLayerFixedLineLayerAfterPostController: an
//                             unsaved line that was changed becomes a new
//                             record (its identifier, "НоваяЗапись" fired
//                             once);
//   "НоваяЗапись"             TInitLayerRecordController;
//   "МожноВставить"           TLayerFixedLineCanInsertController: never;
//   "МожноУдалить"            TLayerFixedLineCanDeleteController: unsaved
//                             lines only.
// "Платформа.Слои.МногострочныеСлои.ЗапретитьВычисления"
// (TLayerFixedLineLockCalcController, by name) empties the field list of a
// fixed-line detail whose caption aggregates it by its links.

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kFixedLineLockCalcControllerName = "Платформа.Слои.МногострочныеСлои.ЗапретитьВычисления";

class TLayerFixedLineLayerAfterPostController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TLayerFixedLineCanInsertController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TLayerFixedLineCanDeleteController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TLayerFixedLineLockCalcController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Puts the creators of the fixed-line controllers (and of the record
// initialisation on "НоваяЗапись") into the layers' standard handlers.
void RegisterFixedLineHandlers();

}  // namespace vt
