#pragma once
// Driving a registered object from text: the host's commands "call",
// "call-script" and "describe".
//
// One call is a line of words (quotes group words, a backslash escapes the
// next character inside double quotes):
//   MEMBER [ARG ...]               method call or property read
//   MEMBER [INDEX ...] = VALUE     property write
// An argument NAME:=VALUE is a named argument. Values: 12 (I4), -1.5 (R8),
// true / false, null, empty, missing (the argument left out), '...' or "..."
// (text, also for texts that look like numbers), anything else a text.
// A call script holds one call per line; empty lines and lines starting with
// # are skipped.
//
// Objects that calls answer can be kept and called in later steps:
//   @layer = CreateLayerByAlias НСИ.ВидыРасходов   result kept as @layer
//   @data = @layer.LayerData                        member of a kept object
//   @data.FieldValue Наименование = "Новое"         property write on it
//   @vars = new Vantor.Variables                    a new object by ProgID
//   @layer.SelectData @vars                         a kept value as argument
// An assignment prints nothing; '@x' in quotes stays a text.

#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ProjectItem.h"

namespace vt {

struct TCallStep {
  int line = 0;  // in the script, 0 for a command line
  std::string member;
  std::vector<AutoVariant> args;
  std::vector<NamedArg> named;
  bool put = false;
  AutoVariant value;  // the value of a put
  std::string target;  // kept object called ("" : the session's object)
  std::string assign;  // keep the result under this name ("" : print it)
  std::string createProgId;  // "@x = new PROGID"
  // Arguments that name kept values: (position in args, name); a put's
  // value: position -1.
  std::vector<std::pair<int, std::string>> refs;
};

// Splits a line into words; raises EIllegalArgumentException for an
// unclosed quote.
std::vector<std::string> SplitCallWords(std::string_view line);
AutoVariant ParseCallValue(std::string_view word);
// One step from words (the first is the member); raises
// EIllegalArgumentException for a put without value.
TCallStep ParseCallStep(const std::vector<std::string>& words, int line = 0);
// The steps of a script; errors name the line ("строка 3: ...").
std::vector<TCallStep> ParseCallScript(std::istream& in);

// An object created by ProgID for a sequence of calls. When it is a project
// item it gets the project and Init at creation and Done at Close (also
// when a call failed).
class TObjectSession {
 public:
  // Raises EClassNotRegistered for an unknown ProgID, EIntfCastError when
  // the object is not dispatchable, and what Set_Project or Init raises.
  TObjectSession(const std::string& progId, Ptr<IInterface> project);
  ~TObjectSession();
  TObjectSession(const TObjectSession&) = delete;
  TObjectSession& operator=(const TObjectSession&) = delete;

  IDispatch* Object() const noexcept { return obj_.get(); }
  bool IsProjectItem() const noexcept { return static_cast<bool>(item_); }
  // Runs one step and writes its output to out: the result's text (nothing
  // for a put or a method without result) and one line "NAME = value" per
  // by-reference parameter. Raises EOleException when the call fails (the
  // message names the script line).
  void Run(const TCallStep& step, std::ostream& out);
  // Done for a project item; safe to call more than once.
  void Close();

 private:
  AutoVariant kept(const std::string& name) const;
  std::string progId_;
  std::map<std::string, AutoVariant> kept_;
  std::vector<Ptr<IProjectItem>> created_;  // project items made by "new", Done at Close
  Ptr<IInterface> project_;
  Ptr<IDispatch> obj_;
  Ptr<IProjectItem> item_;
  bool open_ = false;
};

// Lists a registered class: ProgID, CLSID, description, threading, factory
// kind, whether its objects are project items, and every dispatch
// interface with its GUID and members with their DISPIDs.
void DescribeClass(const std::string& progId, std::ostream& out);
// One line per registered class: ProgID, threading, description.
void ListClasses(std::ostream& out);

}  // namespace vt
