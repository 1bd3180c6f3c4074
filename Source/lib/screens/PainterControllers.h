#pragma once
// Checks of the painting namespace ("Платформа.Покраски."): whether a cell
// of a layer may be edited and whether a record may be deleted or
// inserted. Each asks the layer through its own Boolean event and answers
// "Результат" = true when the action is blocked; a layer on which nothing
// answers is never blocked. Registered at start (not on the server), one
// shared instance each.

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

// "Слой", "Поле": fires "МожноРедактироватьПоле" {"Слой", "ИмяПоля"} and
// reads its "Результат".
class TIfCellEditBlockedController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
// "Слой": fires "МожноУдалить" {"Слой"} and reads "УдалениеРазрешено".
class TIfRecordDeleteBlockedController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
// "Слой": fires "МожноВставить" {"Слой"} and reads "ВставкаРазрешена".
class TIfRecordInsertBlockedController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

void InitModule_uPainterControllers();

}  // namespace vt
