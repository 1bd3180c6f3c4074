#pragma once
// The document-state control of a document class: its states
// (State_DocStates of the class, each with its kind and whether it is the
// start state) and the names that may be modified in a state at a detail
// number (State_ModifiableNames: StateRef, DetNumber, Name).
//
//   TDocStateControl states(project, 8910001);
//   states.BeginState();                          // -1 without a start state
//   states.CanModify(8910012, 0, "Отчетность");  // the names of that state
//
// A state of kind 0 (in work) or 4 (returned for changes) that lists no name
// for a detail number lets every name of it be modified; a state of another
// kind lets only the names it lists. An unknown state lets nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"

namespace vt {

struct IProject;

// The kinds of states in which a document takes changes and new details.
inline constexpr int kStateKindInWork = 0;
inline constexpr int kStateKindReturned = 4;

struct TDocStateInfo {
  std::int64_t ID = 0;
  std::string Name;
  int Kind = 0;
  bool Begin = false;
};

class TDocStateControl : public TBaseObject {
 public:
  // Reads the states of the class and their names; raises when the database
  // cannot be read.
  TDocStateControl(IProject& project, int docClass);

  int DocClass() const noexcept { return docClass_; }
  const std::vector<TDocStateInfo>& States() const noexcept { return states_; }
  // The start state of new documents; -1 when the class has none.
  std::int64_t BeginState() const;
  // The state of that ID; nil for an unknown one.
  const TDocStateInfo* State(std::int64_t id) const;
  // The kind of a state; -1 for an unknown one.
  int StateKind(std::int64_t id) const;
  // Whether name (case ignored) may be modified at detNumber in the state.
  bool CanModify(std::int64_t state, int detNumber, const std::string& name) const;

 private:
  struct TName {
    std::int64_t State;
    int DetNumber;
    std::string Name;
  };
  int docClass_;
  std::vector<TDocStateInfo> states_;
  std::vector<TName> names_;
};

}  // namespace vt
