#pragma once
// Event delegates: the object behind one event of an evented object. It
// holds the controllers connected to the event (its listeners) and performs
// them, in the order they were added, with the bag of the firing code.

#include <string>
#include <vector>

#include "platform/itf/Controller.h"

namespace vt {

// Kind bits of a delegate (the second argument of every delegate
// constructor). Bits not listed are kept (Get_Kind) and change nothing.
enum TDelegateKind : int {
  dkPlain = 1,  // an ordinary delegate
  // Boolean delegates stop asking listeners at the first refusal; without
  // it every listener is asked (and, for the all-errors delegate, every
  // error gathered).
  dkStopOnRefusal = 2,
};

// Marker of listeners that script delegates make (condition and
// parameter-passing listeners derive from it).
struct IEventListener : virtual IInterface {};

struct IControllerDelegate : virtual IController {
  virtual std::string Get_EventName() = 0;
  virtual int Get_Kind() = 0;
  virtual void AddListener(const Ptr<IController>& listener) = 0;
  // Removes the first connection of the listener (identity); false when it
  // was not connected.
  virtual bool RemoveListener(const Ptr<IController>& listener) = 0;
  virtual int ListenerCount() = 0;
  virtual Ptr<IController> GetListener(int index) = 0;
  virtual void ClearListeners() = 0;
  // A disabled delegate performs nothing and leaves the bag as it came.
  virtual bool Get_Disabled() = 0;
  virtual void SetDisabled(bool disabled) = 0;
};

// Runs the listeners one after another on the caller's own bag: what a
// listener writes is seen by the next one and by the firing code. Errors of
// a listener pass to the firing code; later listeners do not run. A
// listener connected or disconnected while the event runs takes effect
// from the next firing.
class TControllerDelegate : public TBaseObject, public virtual IControllerDelegate {
 public:
  explicit TControllerDelegate(std::string eventName, int kind = dkPlain);

  void Perform(IParamValues* params) override;

  std::string Get_EventName() override { return eventName_; }
  int Get_Kind() override { return kind_; }
  void AddListener(const Ptr<IController>& listener) override;
  bool RemoveListener(const Ptr<IController>& listener) override;
  int ListenerCount() override { return static_cast<int>(listeners_.size()); }
  Ptr<IController> GetListener(int index) override;
  void ClearListeners() override { listeners_.clear(); }
  bool Get_Disabled() override { return disabled_; }
  void SetDisabled(bool disabled) override { disabled_ = disabled; }

  // The listeners as they are now (a copy).
  std::vector<Ptr<IController>> Listeners() const { return listeners_; }

 protected:
  void DoFinalize() override { listeners_.clear(); }

 private:
  std::string eventName_;
  int kind_;
  bool disabled_ = false;
  std::vector<Ptr<IController>> listeners_;
};

// The delegate an object fires itself; the listeners' answers stay in the
// caller's bag (the behaviour of the plain delegate).
class TDirectControllerDelegate : public TControllerDelegate {
 public:
  using TControllerDelegate::TControllerDelegate;
};

// Joins the listeners' Boolean answers under the result name: the result is
// true only when every listener that answered allowed (AND). Each listener
// is performed on the caller's bag with the result entry taken out, so that
// it answers afresh; an empty or null answer does not count. When no
// listener answers, the bag keeps the entry it had (or has none); otherwise
// the entry holds the joined answer. With dkStopOnRefusal the listeners
// after the first refusal are not asked.
class TBoolResultControllerDelegate : public TControllerDelegate {
 public:
  TBoolResultControllerDelegate(std::string eventName, std::string resultName, int kind = dkPlain);
  void Perform(IParamValues* params) override;
  const std::string& ResultName() const { return resultName_; }

 protected:
  // The join itself. With errors given, an error of a listener counts as a
  // refusal, its message is added there and the run goes on; without, it
  // passes to the caller.
  void Join(IParamValues* params, std::vector<std::string>* errors);

 private:
  std::string resultName_;
};

// The Boolean join that asks every listener even when one fails: an error
// of a listener counts as a refusal and its message is gathered. After the
// run the joined answer is written; then, with an errors name, the messages
// are written under it as a list of texts (the entry is removed when there
// were none), and without one the gathered messages are raised together
// (EBaseException, one message a line) so that no failure passes silently.
class TBoolResultAllErrorsControllerDelegate : public TBoolResultControllerDelegate {
 public:
  TBoolResultAllErrorsControllerDelegate(std::string eventName, std::string resultName, std::string errorsName = "",
                                         int kind = dkPlain);
  void Perform(IParamValues* params) override;
  const std::string& ErrorsName() const { return errorsName_; }

 private:
  std::string errorsName_;
};

// Joins the lists the listeners answer under the list name into one new
// list (IList, items in listener order). A list the caller put under the
// name comes first. Each listener runs with the entry taken out; an empty
// or null answer adds nothing; an answer that is no list raises
// EIllegalArgumentException. With no listener answering, the bag keeps what
// it had.
class TMergeListsControllerDelegate : public TControllerDelegate {
 public:
  TMergeListsControllerDelegate(std::string eventName, std::string listName, int kind = dkPlain);
  void Perform(IParamValues* params) override;
  const std::string& ListName() const { return listName_; }

 private:
  std::string listName_;
};

}  // namespace vt
