#pragma once
// Copies a table on screen for a report: "Таблица" (the layer) is cloned
// with its records into a new layer without the group rows that a grouped
// grid adds to the data; the copy holds no pending changes and its index
// loses ";_AutoGroupData". The layer's dataset stays on its record with
// its own record filter. Answer: "КопияТаблицы".

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

class TCopyTableDataForReport : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

void InitModule_uSupportOutputReportControllers();

}  // namespace vt
