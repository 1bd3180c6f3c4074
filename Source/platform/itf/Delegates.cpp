/*
 * Implements event firing: a delegate hands one parameter bag to its listeners in turn and, in the
 * joining variants, folds their separate answers into a single entry. Both joining loops follow
 * the same path: take the entry out of the bag, clear it before each listener, read what that
 * listener left, then write the combined value or put the old entry back. The all-errors delegate
 * reuses the Boolean loop by passing it a vector for messages and reports them once the loop has
 * ended.
 */
#include "platform/itf/Delegates.h"

#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Compares addresses after conversion to IInterface; two nulls compare equal.
bool SameObject(IInterface* a, IInterface* b) {
  return dynamic_cast<IInterface*>(a) == dynamic_cast<IInterface*>(b);
}

// Takes an entry out of a bag for the time of a run and puts it back when
// nobody answered.
struct SavedEntry {
  // Kept apart from the value so that an entry holding an empty value is still told from an absent
  // one.
  bool had = false;
  Variant value;
  void Take(IParamValues* params, const std::string& name) {
    had = params->CheckValue(name);
    if (had) {
      value = params->Get_Value(name);
      params->Remove(name);
    }
  }
  void Restore(IParamValues* params, const std::string& name) {
    // Without a saved entry the name is removed, because a listener may have left something under
    // it during the run.
    if (had)
      params->Set_Value(name, value);
    else
      params->Remove(name);
  }
};

}  // namespace

// ---- TControllerDelegate ----

TControllerDelegate::TControllerDelegate(std::string eventName, int kind)
    : eventName_(std::move(eventName)), kind_(kind) {}

void TControllerDelegate::AddListener(const Ptr<IController>& listener) {
  if (!listener) throw EIllegalArgumentException(this, "AddListener", "контроллер не задан");
  // Duplicates are accepted: a controller added twice runs twice per firing and needs two
  // removals.
  listeners_.push_back(listener);
}

bool TControllerDelegate::RemoveListener(const Ptr<IController>& listener) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
    if (SameObject(it->get(), listener.get())) {
      // Erasing invalidates the iterator, so the loop must be left at once.
      listeners_.erase(it);
      return true;
    }
  return false;
}

Ptr<IController> TControllerDelegate::GetListener(int index) {
  if (index < 0 || index >= ListenerCount())
    throw EIndexOutOfBoundsException(this, "GetListener", "индекс " + std::to_string(index) + " вне границ");
  return listeners_[index];
}

void TControllerDelegate::Perform(IParamValues* params) {
  if (disabled_) return;
  Ptr<IParamValues> own;
  // The local pointer keeps the substitute bag alive until the method ends; whatever listeners
  // write there is dropped with it.
  if (!params) params = (own = NewParams()).get();
  // Iterating over a copy keeps the loop valid when a listener adds or removes listeners of this
  // same delegate.
  auto snapshot = listeners_;
  for (auto& l : snapshot) l->Perform(params);
}

// ---- TBoolResultControllerDelegate ----

TBoolResultControllerDelegate::TBoolResultControllerDelegate(std::string eventName, std::string resultName, int kind)
    : TControllerDelegate(std::move(eventName), kind), resultName_(std::move(resultName)) {}

void TBoolResultControllerDelegate::Perform(IParamValues* params) { Join(params, nullptr); }

void TBoolResultControllerDelegate::Join(IParamValues* params, std::vector<std::string>* errors) {
  if (Get_Disabled()) return;
  Ptr<IParamValues> own;
  if (!params) params = (own = NewParams()).get();
  auto snapshot = Listeners();
  if (snapshot.empty()) return;
  // Tests one bit only: kind 3 (1 | 2) stops at a refusal, kind 1 does not.
  const bool stopOnRefusal = (Get_Kind() & dkStopOnRefusal) != 0;
  SavedEntry saved;
  saved.Take(params, resultName_);
  bool answered = false, joined = true;
  try {
    for (auto& l : snapshot) {
      // Without this, the previous listener's answer would be counted again for one that stays
      // silent.
      params->Remove(resultName_);
      bool allowed = true, gave = false;
      if (errors) {
        try {
          l->Perform(params);
        } catch (const std::exception& e) {
          errors->push_back(e.what());
          allowed = false;
          // Marking the failure as an answer also skips reading the entry, so a value written
          // before the exception is ignored.
          gave = true;
        }
      } else {
        l->Perform(params);
      }
      if (!gave && params->CheckValue(resultName_)) {
        Variant v = params->Get_Value(resultName_);
        if (!v.IsClear()) {
          allowed = v.AsBool();
          gave = true;
        }
      }
      if (gave) {
        answered = true;
        // Answers true, none, false join to false; true, none join to true, since a silent
        // listener never reaches this line.
        joined = joined && allowed;
        if (!joined && stopOnRefusal) break;
      }
    }
  } catch (...) {
    // The bag gets its former entry back, not a half-joined answer, before the error goes on.
    saved.Restore(params, resultName_);
    throw;
  }
  if (answered)
    params->Set_Value(resultName_, joined);
  else
    saved.Restore(params, resultName_);
}

// ---- TBoolResultAllErrorsControllerDelegate ----

TBoolResultAllErrorsControllerDelegate::TBoolResultAllErrorsControllerDelegate(std::string eventName,
                                                                               std::string resultName,
                                                                               std::string errorsName, int kind)
    : TBoolResultControllerDelegate(std::move(eventName), std::move(resultName), kind),
      errorsName_(std::move(errorsName)) {}

void TBoolResultAllErrorsControllerDelegate::Perform(IParamValues* params) {
  if (Get_Disabled()) return;
  Ptr<IParamValues> own;
  if (!params) params = (own = NewParams()).get();
  std::vector<std::string> errors;
  // The joined answer is in the bag before errors are reported, so it stays there even when they
  // are raised below. Under dkStopOnRefusal a failure ends the loop too, leaving at most one
  // message.
  Join(params, &errors);
  if (!errorsName_.empty()) {
    if (errors.empty()) {
      // Clears a list left by an earlier firing with the same bag.
      params->Remove(errorsName_);
    } else {
      auto list = Make<TArrayList>();
      for (auto& e : errors) list->Add(Variant(e));
      params->Set_Value(errorsName_, Variant(Ptr<IList>(list)));
    }
    return;
  }
  // The handlers' own messages, one per line: each already names its place.
  if (!errors.empty()) throw EBaseException(std::string(), std::string(), vt::Join(errors, "\r\n"));
}

// ---- TMergeListsControllerDelegate ----

TMergeListsControllerDelegate::TMergeListsControllerDelegate(std::string eventName, std::string listName, int kind)
    : TControllerDelegate(std::move(eventName), kind), listName_(std::move(listName)) {}

void TMergeListsControllerDelegate::Perform(IParamValues* params) {
  if (Get_Disabled()) return;
  Ptr<IParamValues> own;
  if (!params) params = (own = NewParams()).get();
  auto snapshot = Listeners();
  if (snapshot.empty()) return;
  SavedEntry saved;
  saved.Take(params, listName_);
  auto merged = Make<TArrayList>();
  bool answered = false;
  // Returns whether the value counts as an answer. An empty list does, although it adds no items;
  // a clear value or a null interface does not.
  auto addItems = [&](const Variant& v) -> bool {
    if (v.IsClear()) return false;
    Ptr<IList> list;
    if (v.IsInterface()) list = v.AsItf<IList>();
    if (!list && !(v.IsInterface() && !v.InterfaceRaw()))
      throw EIllegalArgumentException(this, "Perform", "значение \"" + listName_ + "\" не является списком");
    if (!list) return false;
    for (int i = 0, n = list->Count(); i < n; ++i) merged->Add(list->Get(i));
    return true;
  };
  try {
    // The result is not recorded as an answer: if no listener gives a list, the caller's original
    // list object goes back instead of a copy. With [a] from the caller and [b, c] and [] from
    // listeners, the bag ends with a new list [a, b, c].
    if (saved.had) addItems(saved.value);
    for (auto& l : snapshot) {
      params->Remove(listName_);
      l->Perform(params);
      if (params->CheckValue(listName_) && addItems(params->Get_Value(listName_))) answered = true;
    }
  } catch (...) {
    saved.Restore(params, listName_);
    throw;
  }
  if (answered)
    params->Set_Value(listName_, Variant(Ptr<IList>(merged)));
  else
    saved.Restore(params, listName_);
}

}  // namespace vt
