/*
 * Turns text lines into calls on late-bound objects and prints what they answer. SplitCallWords
 * cuts a line into words, ParseCallStep arranges them into a TCallStep, and TObjectSession::Run
 * executes it through DispInvoke or, for a write, DispPut. Parsing only notes where @names occur;
 * Run looks them up in the session's map, so a step that keeps a value has to run before the steps
 * that use it. Close sends paDone to the project items that got paInit. The listings at the end
 * need no session.
 */
#include "platform/automation/CallScript.h"

#include <charconv>
#include <iomanip>
#include <istream>
#include <ostream>

#include "platform/automation/TypeLibrary.h"
#include "platform/core/Exceptions.h"

namespace vt {

namespace {

[[noreturn]] void BadCall(const std::string& message, int line) {
  throw EIllegalArgumentException("", "", line > 0 ? "строка " + std::to_string(line) + ": " + message : message);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The caller has checked that both ends carry the same quote. Single-quoted text is taken as it
// stands; in double quotes a backslash is dropped and the next character kept literally, so \"
// gives a quote and \n the letter n.
std::string Unquote(std::string_view w) {
  if (w.size() >= 2 && w.front() == '\'' && w.back() == '\'') return std::string(w.substr(1, w.size() - 2));
  std::string out;
  for (std::size_t i = 1; i + 1 < w.size(); ++i) {
    // The bound i + 2 keeps the closing quote from being taken as the escaped character.
    if (w[i] == '\\' && i + 2 < w.size()) ++i;
    out += w[i];
  }
  return out;
}

bool LowerEquals(std::string_view w, std::string_view lower) {
  if (w.size() != lower.size()) return false;
  for (std::size_t i = 0; i < w.size(); ++i) {
    char c = w[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

// Quotes and backslashes stay in the words, because ParseCallValue needs them to tell '12', a
// text, from 12, a number. A quote may also open inside a word: Name:="a b" is one word.
std::vector<std::string> SplitCallWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i >= line.size()) break;
    std::string w;
    char quote = 0;
    for (; i < line.size(); ++i) {
      char c = line[i];
      if (quote) {
        w += c;
        if (c == '\\' && quote == '"' && i + 1 < line.size()) w += line[++i];
        else if (c == quote) quote = 0;
      } else if (IsSpace(c)) {
        break;
      } else {
        if (c == '"' || c == '\'') quote = c;
        w += c;
      }
    }
    if (quote) BadCall("не закрыта кавычка в \"" + w + "\"", 0);
    words.push_back(std::move(w));
  }
  return words;
}

// Tries quoted text, keyword in any letter case, integer and double in that order; what fits none
// of them becomes a text, so no word is refused.
AutoVariant ParseCallValue(std::string_view w) {
  if (w.size() >= 2 && (w.front() == '"' || w.front() == '\'') && w.back() == w.front()) return AutoVariant(Unquote(w));
  if (LowerEquals(w, "true")) return AutoVariant(true);
  if (LowerEquals(w, "false")) return AutoVariant(false);
  if (LowerEquals(w, "null")) return AutoVariant::Null();
  if (LowerEquals(w, "empty")) return AutoVariant();
  if (LowerEquals(w, "missing")) return AutoVariant::Missing();
  if (!w.empty()) {
    const char* b = w.data();
    const char* e = w.data() + w.size();
    if (*b == '+') ++b;
    long long i = 0;
    auto ri = std::from_chars(b, e, i);
    // The whole word has to be used up, so 12a is no number. An integer beyond 64 bits fails here
    // with a range error and is tried as a double below.
    if (ri.ec == std::errc() && ri.ptr == e) return AutoVariant(i);
    double d = 0;
    auto rd = std::from_chars(b, e, d);
    // from_chars also reads the words inf and nan; asking for a digit, minus or point first leaves
    // these two as texts.
    if (rd.ec == std::errc() && rd.ptr == e && b != e && ((*b >= '0' && *b <= '9') || *b == '-' || *b == '.'))
      return AutoVariant(d);
  }
  return AutoVariant(std::string(w));
}

namespace {
bool IsKeptName(const std::string& w) { return w.size() > 1 && w[0] == '@' && w.find('.') == std::string::npos; }
}  // namespace

// Cuts an optional "@name =" off the front, then an optional "@name." before the member, and
// splits the rest at "=" into arguments and value. An "=" counts only as a word of its own, so it
// needs spaces around it.
TCallStep ParseCallStep(const std::vector<std::string>& input, int line) {
  if (input.empty()) BadCall("не указан член объекта", line);
  TCallStep s;
  s.line = line;
  std::vector<std::string> words = input;
  if (words.size() >= 2 && IsKeptName(words[0]) && words[1] == "=") {
    s.assign = words[0].substr(1);
    words.erase(words.begin(), words.begin() + 2);
    if (words.empty()) BadCall("после \"=\" нужен вызов", line);
    if (words[0] == "new") {
      if (words.size() != 2) BadCall("после new нужен один ProgID", line);
      s.createProgId = words[1];
      return s;
    }
  }
  if (words[0].size() > 1 && words[0][0] == '@') {
    // Neither side of the first dot may be empty. In @data.FieldValue the dot is at 5, so target
    // gets the 4 characters "data".
    auto dot = words[0].find('.');
    if (dot == std::string::npos || dot == 1 || dot + 1 == words[0].size())
      BadCall("нужно @имя.член: " + words[0], line);
    s.target = words[0].substr(1, dot - 1);
    words[0] = words[0].substr(dot + 1);
  }
  s.member = words[0];
  std::size_t end = words.size();
  for (std::size_t k = 1; k < words.size(); ++k)
    if (words[k] == "=") {
      // The value has to be the last word: in FieldValue Name = 5 the "=" has index 2 of 4 words,
      // and 2 + 2 = 4 passes.
      if (k + 2 != words.size()) BadCall("после \"=\" нужно одно значение", line);
      s.put = true;
      s.value = ParseCallValue(words[k + 1]);
      if (IsKeptName(words[k + 1])) s.refs.emplace_back(-1, words[k + 1].substr(1));
      end = k;
      break;
    }
  for (std::size_t k = 1; k < end; ++k) {
    const std::string& w = words[k];
    auto pos = w.find(":=");
    bool quoted = !w.empty() && (w[0] == '"' || w[0] == '\'');
    if (pos != std::string::npos && pos > 0 && !quoted) {
      s.named.push_back(NamedArg{w.substr(0, pos), ParseCallValue(std::string_view(w).substr(pos + 2))});
    } else {
      if (!s.named.empty()) BadCall("позиционный аргумент после именованного: " + w, line);
      if (IsKeptName(w)) s.refs.emplace_back(static_cast<int>(s.args.size()), w.substr(1));
      s.args.push_back(ParseCallValue(w));
    }
  }
  if (s.put && !s.named.empty()) BadCall("именованные аргументы при присваивании не поддерживаются", line);
  return s;
}

// The whole script is parsed before the caller gets any step, so a syntax error in the last line
// is raised before the first call runs.
std::vector<TCallStep> ParseCallScript(std::istream& in) {
  std::vector<TCallStep> steps;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    std::size_t first = 0;
    while (first < text.size() && IsSpace(text[first])) ++first;
    if (first == text.size() || text[first] == '#') continue;
    std::vector<std::string> words;
    try {
      words = SplitCallWords(text);
    } catch (const EIllegalArgumentException& e) {
      BadCall(e.BareMessage(), line);
    }
    steps.push_back(ParseCallStep(words, line));
  }
  return steps;
}

// --- Sessions ---------------------------------------------------------------------

TObjectSession::TObjectSession(const std::string& progId, Ptr<IInterface> project)
    : progId_(progId), project_(project) {
  Ptr<IInterface> obj = ClassRegistry().CreateObject(progId);
  obj_ = Query<IDispatch>(obj);
  if (!obj_)
    throw EIntfCastError("", "", "Интерфейс IDispatch не поддерживается классом " + ClassNameOf(obj.get()) + " (" +
                                     progId + ")");
  item_ = Query<IProjectItem>(obj);
  // Without a project paInit is not sent, and since open_ stays false, Close sends this object no
  // paDone either.
  if (item_ && project) {
    item_->Set_Project(project);
    item_->ExecAction(paInit, AutoVariant());
    open_ = true;
  }
}

TObjectSession::~TObjectSession() {
  try {
    Close();
  } catch (...) {
  }
}

// Kept values are released first, then items made by "new" are finished newest first, and the
// session's own object last. An error from a created item is dropped so that the others still get
// paDone.
void TObjectSession::Close() {
  kept_.clear();
  // The list is moved out and open_ cleared before the calls they guard, so a second Close repeats
  // nothing, even after one that raised.
  auto created = std::move(created_);
  created_.clear();
  for (auto it = created.rbegin(); it != created.rend(); ++it) {
    try {
      (*it)->ExecAction(paDone, AutoVariant());
    } catch (...) {
    }
  }
  if (!open_) return;
  open_ = false;
  item_->ExecAction(paDone, AutoVariant());
}

AutoVariant TObjectSession::kept(const std::string& name) const {
  auto it = kept_.find(name);
  if (it == kept_.end()) throw EOleException(kUnknownName, progId_, "Нет сохранённого значения @" + name);
  return it->second;
}

// Works on a copy because kept values are written into the step; the caller's step keeps its names
// and can run again with newer values.
void TObjectSession::Run(const TCallStep& input, std::ostream& out) {
  TCallStep step = input;
  try {
    if (!step.createProgId.empty()) {
      Ptr<IInterface> obj = ClassRegistry().CreateObject(step.createProgId);
      if (auto item = Query<IProjectItem>(obj); item && project_) {
        item->Set_Project(project_);
        item->ExecAction(paInit, AutoVariant());
        created_.push_back(item);
      }
      kept_[step.assign] = AutoVariant(obj);
      return;
    }
    for (auto& [pos, name] : step.refs) {
      if (pos < 0) step.value = kept(name);
      else step.args[static_cast<std::size_t>(pos)] = kept(name);
    }
    // target holds the object until the step ends. In @x = @x.Next, storing the result overwrites
    // the kept value that led to it.
    Ptr<IDispatch> target = obj_;
    if (!step.target.empty()) {
      target = kept(step.target).AsDispatch();
      if (!target) throw EOleException(kPointer, progId_, "@" + step.target + " не объект");
    }
    IDispatch* const callee = target.get();  // the object this step calls
    if (step.put) {
      DispPut(callee, step.member, step.value, step.args);
      return;
    }
    std::vector<std::string> names{step.member};
    for (auto& n : step.named) names.push_back(n.name);
    std::vector<DispId> ids(names.size(), kDispIdUnknown);
    callee->GetIDsOfNames(names, ids);
    if (ids[0] == kDispIdUnknown) DispIdOf(callee, step.member);  // raises the unknown-name error
    for (std::size_t i = 1; i < ids.size(); ++i)
      if (ids[i] == kDispIdUnknown)
        throw EOleException(kUnknownName, ClassNameOf(callee),
                            "Неизвестный параметр \"" + names[i] + "\" у \"" + step.member + "\"");
    // Positional values come first, then the named ones, whose DISPIDs are listed in named: M 1
    // B:=2 gives args {1, 2} and the one DISPID of B.
    std::vector<AutoVariant> args = step.args;
    for (auto& n : step.named) args.push_back(n.value);
    std::vector<DispId> named(ids.begin() + 1, ids.end());
    // Both flags are passed because the text does not tell a method call from a property read.
    AutoVariant result = DispInvoke(callee, ids[0], dispMethod | dispPropertyGet, args, named);

    const DispInterface* itf = callee->GetTypeDescription();
    const MemberDesc* m = itf ? itf->FindMember(ids[0]) : nullptr;
    if (!step.assign.empty()) {
      kept_[step.assign] = result;
      return;
    }
    // A description, when there is one, decides: a declared result is printed even if empty, as a
    // blank line. Without a description an empty result counts as none.
    if (m ? m->resultType != AutoType::Void : !result.IsEmpty()) out << result.DisplayText() << "\n";
    if (!m) return;
    const std::size_t nPos = step.args.size();
    for (std::size_t p = 0; p < m->params.size(); ++p) {
      if (!m->params[p].IsByRef()) continue;
      // The argument is found by place or, when named, by a DISPID equal to the parameter's index.
      // With one positional value, named[0] == 2 makes args[1] the value of parameter 2.
      // Parameters not given print nothing.
      const AutoVariant* given = nullptr;
      if (p < nPos) given = &args[p];
      for (std::size_t k = 0; k < named.size(); ++k)
        if (named[k] == static_cast<DispId>(p)) given = &args[nPos + k];
      if (given) out << m->params[p].name << " = " << given->DisplayText() << "\n";
    }
  } catch (const EOleException& e) {
    // Other exception types pass through without the line prefix.
    if (step.line <= 0) throw;
    throw EOleException(e.Code(), e.Source(), "строка " + std::to_string(step.line) + ": " + e.Description());
  }
}

// --- Listings ---------------------------------------------------------------------

void DescribeClass(const std::string& progId, std::ostream& out) {
  auto f = ClassRegistry().Find(progId);
  if (!f) throw EClassNotRegistered("", "", "Класс \"" + progId + "\" не зарегистрирован");
  const TClassInfo& info = f->ClassInfo();
  out << info.ProgId() << "\n";
  out << "  CLSID: " << info.clsid.ToString() << "\n";
  if (const TTypeLibrary* lib = FindTypeLibrary(info.serverName))
    out << "  library: " << lib->Name() << " " << lib->LibId().ToString() << " " << lib->MajorVersion() << "."
        << lib->MinorVersion() << (lib->Help().empty() ? "" : " \"" + lib->Help() + "\"") << "\n";
  if (!info.description.empty()) out << "  description: " << info.description << "\n";
  out << "  threading: " << ThreadingModelName(info.threading) << "\n";
  out << "  factory: " << FactoryKindName(info.kind) << (info.multipleInstances ? ", multiple instances" : "")
      << "\n";
  // Registered interfaces go first, since index 0 is listed as the default; those found only on
  // the live object are appended.
  std::vector<const DispInterface*> itfs = info.interfaces;
  Ptr<IInterface> obj;
  try {
    // A class whose creation fails still gets its listing from the registered data.
    obj = f->CreateInstance();
  } catch (const std::exception& e) {
    out << "  (object not created: " << e.what() << ")\n";
  }
  if (obj) {
    out << "  project item: " << (Query<IProjectItem>(obj) ? "yes" : "no") << "\n";
    for (auto* d : DescribedInterfaces(obj.get())) {
      bool known = false;
      for (auto* k : itfs) known = known || k->Iid() == d->Iid();
      if (!known) itfs.push_back(d);
    }
  }
  for (std::size_t i = 0; i < itfs.size(); ++i) {
    const DispInterface* d = itfs[i];
    out << "  interface " << d->Name() << " " << d->Iid().ToString() << (i == 0 ? " (default)" : "") << "\n";
    for (const auto& m : d->Members()) {
      std::string id = std::to_string(m.id);
      out << "    " << std::setw(5) << std::left << id << std::right << m.Signature() << "\n";
    }
  }
}

void ListClasses(std::ostream& out) {
  for (auto& f : ClassRegistry().Factories()) {
    const TClassInfo& c = f->ClassInfo();
    out << c.ProgId() << "  " << ThreadingModelName(c.threading) << "  " << c.description << "\n";
  }
}

}  // namespace vt
