#pragma once
// A parameter collection that is an evented object as well: every write of
// a value fires "ИзменениеЗначения" (whose handlers may replace the value)
// before the value is stored, and "ПослеИзмененияЗначения" after. Screens
// bind option check boxes to such a collection; the requests keep their
// filter options in one. One instance is the named object
// "НСИ.Заявки.КоллекцияПараметровССобытиями"; further collections are its
// clones.

#include <string>
#include <vector>

#include "platform/core/ParamValues.h"
#include "platform/itf/EventedObject.h"

namespace vt {

inline constexpr const char* kEventedParamsObjectName = "НСИ.Заявки.КоллекцияПараметровССобытиями";
// The two events, in this order.
inline constexpr const char* kParamValueChangingEvent = "ИзменениеЗначения";
inline constexpr const char* kParamValueChangedEvent = "ПослеИзмененияЗначения";
// Entries of the event bags.
inline constexpr const char* kParamNameEntry = "ИмяПараметра";
inline constexpr const char* kParamOldValueEntry = "СтароеЗначение";
inline constexpr const char* kParamNewValueEntry = "НовоеЗначение";
inline constexpr const char* kParamValueEntry = "Значение";
// Kind code of an entry in EnumProps.
inline constexpr int kEventedParamPropKind = 5;

class TEventedParamValues : public TEventedObject, public virtual IParamValues {
 public:
  TEventedParamValues();

  // -- IParamValues: values live in the inner bag.
  Variant Get_Value(const std::string& name) override;
  // The evented write: "ИзменениеЗначения" {ИмяПараметра, СтароеЗначение,
  // НовоеЗначение} (an absent entry's old value is unassigned), the value
  // the handlers left under "НовоеЗначение" stored, then
  // "ПослеИзмененияЗначения" {ИмяПараметра, Значение}. A handler's error
  // passes to the writer with nothing stored. Objects travel as themselves
  // (their interface), never as numbers.
  void Set_Value(const std::string& name, const Variant& value) override;
  bool CheckValue(const std::string& name) override;
  // Remove, Clear and Assign change values without events.
  bool Remove(const std::string& name) override;
  std::vector<std::string> GetNames() override;
  int GetCount() override;
  void Clear() override;
  // Assigns a whole bag into the inner bag, without events. (The bag
  // interface's own Assign writes entry by entry through Set_Value, each
  // write evented; callers that hold the collection use this one.)
  void Assign(IParamValues* source);
  // A clone (no connected controllers).
  Ptr<IParamValues> CloneBag() override;

  // -- IObject
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  // The base properties, then one row per entry: name, kind 5, value.
  Ptr<IList> EnumProps() override;
  // A new collection whose inner bag holds this one's values; controllers
  // are not copied.
  Ptr<IObject> Clone() override;
  // The base points, then the collection's two events.
  Ptr<IList> EnumConnectionPoints() override;
  std::string ToString() override;

  // The inner bag (values without events).
  Ptr<IParamValues> Inner() const { return inner_; }

 protected:
  // The direct delegate for the collection's two events; the base's for
  // any other name.
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  Ptr<IParamValues> inner_;
};

// The unit's creator of the named object.
Ptr<IObject> NewEventedParamValues();
// A new collection cloned from the registered one (a fresh one when none
// is registered).
Ptr<TEventedParamValues> CloneEventedParamValues();

}  // namespace vt
