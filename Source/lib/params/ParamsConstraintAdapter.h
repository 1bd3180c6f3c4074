#pragma once
// TParamBaseAdapter stands between a parameter of the parameter panel and
// the controllers of a constraint parameter shown there: a click on the
// panel parameter's edit button ("РедактироватьПоКлику") is fired again as
// the adapter's own "ВызватьСправочник" {"Объект": the parameter's row},
// and an answered "Значение" becomes the panel parameter's value; the
// adapter's "ПолучитьРезультат" {"Параметр": the row} answers
// "ПолучитьРезультат" the same way. Controllers connect to the adapter's two
// events instead of a constraint parameter's.

#include "lib/foundation/ParamBaseItf.h"
#include "platform/itf/Controller.h"
#include "platform/itf/EventedObject.h"

namespace vt {

class TParamBaseAdapter : public TEventedObject, public virtual IController {
 public:
  explicit TParamBaseAdapter(const Ptr<IParamBase>& param);
  ~TParamBaseAdapter() override;
  // {"ИмяСобытия"}: "РедактироватьПоКлику" or "ПолучитьРезультат".
  void Perform(IParamValues* params) override;
  Ptr<IList> EnumConnectionPoints() override;
  const Ptr<IParamBase>& Param() const { return param_; }

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  // Disconnects from the panel parameter and lets it go.
  void DoFinalize() override;

 private:
  Variant rowOf();
  // Takes the relay off the panel parameter's event.
  void detach();
  Ptr<IParamBase> param_;
  Ptr<IController> caller_;
};

}  // namespace vt
