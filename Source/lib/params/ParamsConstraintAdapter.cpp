/*
 * Links a panel parameter to outside handlers that supply its value and its result. On
 * construction the adapter hooks a caller onto the parameter's edit-click event; a click travels
 * through that caller and a relay into Perform, which raises an event of its own and writes the
 * handler's answer back to the parameter. A request for the result enters Perform by event name
 * and takes the same round trip, but its answer goes into the request's own bag. Detaching undoes
 * the hook and drops the parameter.
 */
#include "lib/params/ParamsConstraintAdapter.h"

#include "lib/foundation/ControllerConnections.h"
#include "lib/params/ParamsPanel.h"
#include "platform/core/ParamValues.h"
#include "platform/text/Text.h"

namespace vt {

namespace {
constexpr const char* kEditClick = "РедактироватьПоКлику";
constexpr const char* kCallHandbook = "ВызватьСправочник";
constexpr const char* kGetResultParamsConstraintAdapter = "ПолучитьРезультат";

// The caller holds the adapter without a count: the panel parameter holds
// the caller, the adapter holds the parameter.
class TAdapterRelay : public TBaseObject, public virtual IController {
 public:
  explicit TAdapterRelay(TParamBaseAdapter* adapter) : adapter_(adapter) {}
  void Perform(IParamValues* params) override {
    if (adapter_) adapter_->Perform(params);
  }
  // After this, a call arriving through a caller that is still held elsewhere does nothing instead
  // of reaching a destroyed adapter.
  void Detach() { adapter_ = nullptr; }

 private:
  TParamBaseAdapter* adapter_;
};
}  // namespace

TParamBaseAdapter::TParamBaseAdapter(const Ptr<IParamBase>& param) : param_(param) {
  auto relay = Make<TAdapterRelay>(this);
  // The constant supplies the "ИмяСобытия" that Perform requires, so a click lands in its edit
  // branch.
  caller_ = Make<TStdControllerCaller>(nullptr, Ptr<IController>(relay),
                                       "ИмяСобытия=Константа:РедактироватьПоКлику,Модель=Параметры:Модель");
  if (auto events = Query<IEventedObject>(param_)) events->ConnectController(kEditClick, caller_);
}

TParamBaseAdapter::~TParamBaseAdapter() { detach(); }

void TParamBaseAdapter::DoFinalize() {
  detach();
  TEventedObject::DoFinalize();
}

// Runs from both finalization and the destructor; a second run finds caller_ empty and skips the
// block. Both fields are cleared last because disconnecting needs param_ and the relay is reached
// through caller_.
void TParamBaseAdapter::detach() {
  if (caller_) {
    if (auto events = Query<IEventedObject>(param_)) events->DisconnectController(kEditClick, caller_);
    if (auto* caller = dynamic_cast<TStdControllerCaller*>(caller_.get()))
      if (auto relay = Query<IController>(caller->GetInternalController()))
        if (auto* r = dynamic_cast<TAdapterRelay*>(relay.get())) r->Detach();
  }
  caller_ = nullptr;
  param_ = nullptr;
}

Variant TParamBaseAdapter::rowOf() {
  auto link = Query<IParamPropertyLink>(param_);
  Ptr<IInterface> row = link ? link->Get_Property() : nullptr;
  return row ? Variant(row) : Variant::Null();
}

void TParamBaseAdapter::Perform(IParamValues* params) {
  CheckRequiredParams("TParamBaseAdapter", params, {"ИмяСобытия"});
  const std::string event = params->AsString("ИмяСобытия");
  if (event == kEditClick) {
    Ptr<IParamValues> bag = NewParams({{"Объект", rowOf()}});
    FireEvent(kCallHandbook, bag.get());
    // With no "Значение" left in the bag by a handler, the parameter keeps its value.
    if (bag->CheckValue("Значение") && param_) param_->Set_Value(bag->Get_Value("Значение"));
  } else if (event == kGetResultParamsConstraintAdapter) {
    Ptr<IParamValues> bag = NewParams({{"Параметр", rowOf()}});
    FireEvent(kGetResultParamsConstraintAdapter, bag.get());
    if (bag->CheckValue("Результат")) params->Set_Value("Результат", bag->Get_Value("Результат"));
  }
}

Ptr<IList> TParamBaseAdapter::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  AddConnectionPointRow(list.get(), kCallHandbook);
  return list;
}

Ptr<IControllerDelegate> TParamBaseAdapter::CreateDelegateForEvent(const std::string& eventName) {
  if (SameText(eventName, kCallHandbook) || SameText(eventName, kGetResultParamsConstraintAdapter))
    return Make<TDirectControllerDelegate>(eventName, 1);
  return TEventedObject::CreateDelegateForEvent(eventName);
}

}  // namespace vt
