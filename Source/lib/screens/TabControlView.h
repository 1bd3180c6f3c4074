#pragma once
// The tab control view ("Платформа.Представления.ПанельЗакладок"): a row of
// tabs over child views. A tab keeps an object of its own ("ТекущийОбъект"
// of the current tab), held counted until it is replaced or the tab goes.
// Its events ask controllers whether the tab may change
// ("ЗапросНаПереключениеЗакладки", answer "РазрешитьДействие"), which
// picture a tab shows ("ПолучениеИндексаКартинки", answer
// "ИндексКартинки") and tell them a tab was drawn ("ПрорисовкаЗакладки").

#include "lib/screens/ButtonViews.h"

namespace vt {

// "ЗапросНаПереключениеЗакладки": the tab changes only when no controller
// refused.
class TTCChangingEventWrapper : public TBoolResultControllerDelegate {
 public:
  explicit TTCChangingEventWrapper(std::string eventName)
      : TBoolResultControllerDelegate(std::move(eventName), "РазрешитьДействие", 1) {}
};

// "ПолучениеИндексаКартинки": each controller answers on a copy of the bag;
// the last answer of "ИндексКартинки" is copied back. A disabled delegate
// or no answer leaves the bag as it came.
class TTCGetImageIndexEventWrapper : public TControllerDelegate {
 public:
  using TControllerDelegate::TControllerDelegate;
  void Perform(IParamValues* params) override;
};

// "ПрорисовкаЗакладки".
class TTCDrawTabEventWrapper : public TControllerDelegate {
 public:
  using TControllerDelegate::TControllerDelegate;
};

class TTabControlView : public TControlCompositeView {
 public:
  using TControlCompositeView::TControlCompositeView;
  ~TTabControlView() override = default;
  TTabControl* Get_Obj() { return ViewControlAs<TTabControl>(this, "TTabControlView"); }
  std::vector<std::string> EventNames() override;
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  THandlerRestorer hooks_;
};

}  // namespace vt
