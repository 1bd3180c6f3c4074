/*
 * Keeps the host project, query manager, budget handler and system type of the process behind one
 * mutex, and builds on them the identifier, script, macro and user option calls. A host must call
 * SetProjectItf first: without a project the registry helpers answer nil, option reads fall back
 * to defaults, and script or macro calls raise. The edition test IsKelv picks the registry root,
 * so it decides where option paths and "%root%" lead. Script, macro and option paths pass through
 * IsSafeRegistryPath and IsSafeRegistryName before the registry or the script executor sees them,
 * after placeholders are replaced where a routine replaces them.
 */
#include "lib/foundation/ProjectUtils.h"

#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/core/QueryHot.h"
#include "platform/db/QueryManager.h"
#include "platform/host/DbProject.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kUnit = "uProjectUtils";

// Process-wide state of the unit.
struct State {
  // Guards the other fields. It is not recursive, so nothing that may call back into this unit
  // should run while it is held.
  std::mutex lock;
  Ptr<IProject> project;
  // Takes precedence over the project's own manager; nil means that GetProjectQueryManager falls
  // back to the project.
  Ptr<TQueryManager> queryManager;
  TBudgetChangedHandler budgetChanged;
  // A plain byte, because SetSystemType takes values that TSystemType does not name.
  std::uint8_t systemType = stUndecided;
};

// The static is initialised once, so both reset callbacks are registered once as well. The State
// is never deleted: the callbacks keep the pointer p, and calls made late in process shutdown
// still find a live mutex.
State& state() {
  static State* s = [] {
    auto* p = new State;
    RegisterGlobalReset([p] {
      Ptr<IProject> project;
      Ptr<TQueryManager> queryManager;
      {
        // The references are swapped into locals declared outside this block, so the final
        // releases happen after the lock is given up. A destructor that called GetProjectItf under
        // the lock would deadlock.
        std::lock_guard<std::mutex> g(p->lock);
        project.swap(p->project);
        queryManager.swap(p->queryManager);
        p->budgetChanged = nullptr;
      }
    });
    // Decided once per process; it outlives the layers manager.
    RegisterSettingReset([p] {
      std::lock_guard<std::mutex> g(p->lock);
      p->systemType = stUndecided;
    });
    return p;
  }();
  return *s;
}

// Position of the first ASCII word (upper case) in the text ignoring the
// case of ASCII letters (no other letter folds to one of the words used).
std::size_t findAsciiIgnoringCase(std::string_view text, std::string_view upperWord) {
  // Written as a sum because text.size() - upperWord.size() would wrap around for a text shorter
  // than the word; here such a text simply ends the loop and gives npos.
  for (std::size_t i = 0; i + upperWord.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < upperWord.size()) {
      char c = text[i + k];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != upperWord[k]) break;
      ++k;
    }
    if (k == upperWord.size()) return i;
  }
  return std::string::npos;
}

// Position of the first "%root%" ignoring case.
std::size_t findRootMacro(const std::string& path) { return findAsciiIgnoringCase(path, "%ROOT%"); }

// Matches exact bytes, so GetValueFromRegistry upper-cases the path before it relies on this.
void replaceFirst(std::string& s, const std::string& from, const std::string& to) {
  auto pos = s.find(from);
  if (pos != std::string::npos) s.replace(pos, from.size(), to);
}

// A ".." segment ("\" and "/" separate, blanks around a segment ignored).
bool hasParentSegment(std::string_view path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i - start >= 2 && TrimView(path.substr(start, i - start)) == "..") return true;
      start = i + 1;
    }
  return false;
}

// The cast matters: isalpha is undefined for negative values, which bytes of non-ASCII letters
// have where char is signed. "C:x" counts as a drive path even without a separator.
bool hasDrive(std::string_view path) {
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

Ptr<IRegistry> projectRegistry() {
  Ptr<IProject> p = GetProjectItf();
  return p ? p->Registry() : nullptr;
}

// The user options folder (or its subfolder); empty when no safe one.
std::string optionsFolder(const std::string& subfolder) {
  std::string folder = GetRegistryOptionsPath();
  if (folder.empty()) return {};
  if (!subfolder.empty()) {
    if (!IsSafeRegistryName(subfolder)) return {};
    folder = JoinRegistryPath(folder, subfolder);
  }
  return folder;
}

// The option item, made with its folder when missing; nil without registry
// or without a safe folder.
Ptr<IRegistryEntry> makeUserOption(const std::string& name, const std::string& subfolder) {
  Ptr<IRegistry> reg = projectRegistry();
  std::string folder = optionsFolder(subfolder);
  if (!reg || folder.empty() || !IsSafeRegistryName(name)) return nullptr;
  return reg->GetEntry(folder, name, true);
}

[[noreturn]] void refusePath(const char* method, const std::string& path, const std::string& name) {
  throw EIllegalArgumentException(kUnit, method, "недопустимый путь \"" + path + "\\" + name + "\"");
}

}  // namespace

// ---- Project and edition ------------------------------------------------------

Ptr<IProject> GetProjectItf() {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.project;
}

// After the swap the parameter holds the previous project. Parameters are destroyed after the lock
// guard, so the old project is released with the mutex already free.
void SetProjectItf(Ptr<IProject> project) {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.project.swap(project);
}

// The inner block ends the lock before GetProjectItf takes the same mutex; holding it across that
// call would deadlock.
Ptr<TQueryManager> GetProjectQueryManager() {
  {
    auto& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.queryManager) return s.queryManager;
  }
  Ptr<IProject> p = GetProjectItf();
  return ProjectQueryManager(p.get());
}

void SetProjectQueryManager(Ptr<TQueryManager> queryManager) {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.queryManager.swap(queryManager);
}

Ptr<IInterface> GetProjectProgress() {
  Ptr<IProject> p = GetProjectItf();
  return p ? p->GetService(kProjectProgressService) : nullptr;
}

// Both are asked on every controller call: each answer is kept per thread
// until what it was worked out from changes.
bool IsKelv() {
  // Starts at the largest value, so that the first call on a thread finds a difference and works
  // the answer out.
  thread_local std::uint64_t seen = ~std::uint64_t(0);
  thread_local bool kelv = false;
  // The counter is read before the command line. If the line changes in between, the older number
  // is stored and the next call computes again; read afterwards, the number could mark a stale
  // answer as current.
  const std::uint64_t changes = ProcessCommandLineChanges();
  if (changes != seen) {
    kelv = findAsciiIgnoringCase(ProcessCommandLine(), "QWARTA.EXE") != std::string::npos;
    seen = changes;
  }
  return kelv;
}

// Works like IsKelv, with the change counter of the system properties. The comparison is exact, so
// another letter case or an added blank gives false.
bool IsServerKelv() {
  thread_local std::uint64_t seen = ~std::uint64_t(0);
  thread_local bool server = false;
  const std::uint64_t changes = SystemProperties::Changes();
  if (changes != seen) {
    server = SystemProperties::Get(kSystemTypeProperty) == "СерверКельв";
    seen = changes;
  }
  return server;
}

void SetSystemType(std::uint8_t type) {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.systemType = type;
}

std::uint8_t GetSystemType() {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.systemType;
}

// A type set beforehand is returned unchanged. The decision itself yields only stKelv or stTolvar;
// stServerKelv has to come from SetSystemType, as IsServerKelv is not asked here.
std::uint8_t DecideSystemType() {
  std::uint8_t t = GetSystemType();
  if (t != stUndecided) return t;
  t = IsKelv() ? stKelv : stTolvar;
  SetSystemType(t);
  return t;
}

std::string SystemTypeName(std::uint8_t type) {
  switch (type) {
    case stTolvar:
      return "Толвар";
    case stKelv:
      return "Кельв";
    case stServerKelv:
      return "СерверКельв";
    default:
      return {};
  }
}

std::string GetRemoteReestrRootName() { return IsKelv() ? "Кельв" : "Толвар"; }

std::string ReplaceRegRoot(const std::string& path) {
  std::string r = path;
  auto pos = findRootMacro(r);
  // 6 is the length of "%root%". Outside the remote-workplace edition "%Root%\A" becomes
  // "Толвар\A"; a second macro in the same path stays as it is.
  if (pos != std::string::npos) r.replace(pos, 6, GetRemoteReestrRootName());
  return r;
}

bool IsProjectDatabaseOracle(IProject* project) { return project && project->DatabaseKind() == 1; }

bool CtrlDown() { return KeyboardState::CtrlDown(); }

// A login that is too long is dropped, not cut, because a cut name could coincide with another
// user's options folder. GetRegistryOptionsPath then answers empty as well.
std::string GetWindowsLoginName() {
  std::string login = OsLoginName();
  return Utf8Length(login) > 63 ? std::string() : login;
}

namespace {

// Reserves count values of G_Shared at once and answers the last of them.
std::int64_t DrawSharedIdentifiers(TQueryManager* qm, int count) {
  if (IsKelv()) {
    if (!qm) throw Exception("Не могу получить интерфейс IQueryManager");
    // Collects the result while the query runs. Columns finds the position of "Gen" by name; a row
    // without that column still adds an empty value, so the row count stays right and the two
    // checks below can tell a wrong count from a missing field.
    struct Sink : TQueryManager::TRowSink {
      int genColumn = -1;
      std::vector<Variant> values;
      void Columns(const std::vector<TDbColumn>& columns) override {
        for (std::size_t i = 0; i < columns.size(); ++i)
          if (SameText(columns[i].Name, "Gen")) genColumn = static_cast<int>(i);
      }
      void Row(const std::vector<Variant>& row) override {
        values.push_back(genColumn >= 0 && genColumn < static_cast<int>(row.size()) ? row[genColumn] : Variant());
      }
    } sink;
    qm->ProcessQuery("select Gen_Id(G_Shared, " + std::to_string(count) + ") Gen from Single", sink);
    if (sink.values.size() != 1) throw Exception("uProjectUtils.GenerateIdentifier: RecordCount <> 1");
    if (sink.genColumn < 0) throw Exception("uProjectUtils.GenerateIdentifier: нет поля Gen");
    return sink.values.front().AsInt64();
  }
  Ptr<IProject> p = GetProjectItf();
  Ptr<IGEN> gen = p ? p->Generator() : nullptr;
  if (!gen) throw Exception("Не могу получить интерфейс IGEN");
  Variant values = gen->Gen("G_Shared", count);
  if (!values.IsArray() || values.ArrayCount() < 1) throw Exception("генератор вернул не массив значений");
  // Takes the last element by the array's own upper bound, so the lower bound need not be 0.
  return values.At(values.ArrayHigh()).AsInt64();
}

}  // namespace

std::int64_t GenerateIdentifier() {
  try {
    // Many new records in a row (an import, copied versions) cost a few
    // draws: the values come from a block the project's connection
    // reserved. A sequence gives one value per draw, so there each is drawn
    // alone.
    Ptr<TQueryManager> qm = GetProjectQueryManager();
    // Without a manager there is no block to draw from, so a single value is requested. In the
    // remote-workplace edition that request raises, since the query needs a manager; otherwise the
    // project's generator answers it.
    if (!qm || qm->GetDialect() == TSqlDialect::Oracle || IsProjectDatabaseOracle(GetProjectItf().get()))
      return DrawSharedIdentifiers(qm.get(), 1);
    // The lambda carries a plain pointer; qm holds the manager alive until Next returns.
    TQueryManager* raw = qm.get();
    return qm->NewRecordIds().Next("G_Shared", [raw](int count) { return DrawSharedIdentifiers(raw, count); });
  } catch (const std::exception& e) {
    // Failures of either route are raised again under one prefix with the inner text appended, so
    // a message from the query route may show the unit name twice.
    throw Exception(std::string("uProjectUtils.GenerateIdentifier: ошибка получения значения генератора G_Shared. ") +
                    e.what());
  }
}

// ---- Paths --------------------------------------------------------------------

bool IsSafeRegistryPath(std::string_view path) {
  if (hasDrive(path) || hasParentSegment(path)) return false;
  if (StartsWith(path, "/") || StartsWith(path, "\\\\")) return false;
  return true;
}

bool IsSafeRegistryName(std::string_view name) {
  // Must come first: front() on an empty name is undefined.
  if (TrimView(name).empty()) return false;
  if (name.front() == '\\' || name.front() == '/') return false;
  return IsSafeRegistryPath(name);
}

// ---- Scripts and macros -------------------------------------------------------

namespace {
Variant execDravo(IDravoScriptExecutor2* executor, const std::string& full, std::vector<Variant> items, bool debug) {
  return executor->Exec(full, Variant::ArrayOf(std::move(items)), debug ? dravoRunDebug : dravoRunNormal);
}
}  // namespace

Variant ExecDravo(const std::string& path, const std::string& name, const Variant& args, bool debug) {
  debug = debug || (KeyboardState::ShiftDown() && KeyboardState::CtrlDown());
  Ptr<IProject> p = GetProjectItf();
  Ptr<IDravoScriptExecutor> executor = p ? p->ScriptExecutor() : nullptr;
  if (!executor) throw Exception("uProjectUtils.ExecDravo: Не могу получить интерфейс IDravoScriptExecutor");
  // A plain pointer, so executor has to stay in scope until the script has returned.
  IDravoScriptExecutor2* executor2 = QueryHot<IDravoScriptExecutor2>(executor.get());
  if (!executor2) throw Exception("uProjectUtils.ExecDravo: Не могу получить интерфейс IDravoScriptExecutor2");

  std::vector<Variant> items;
  if (args.IsArray()) {
    const int low = args.ArrayLow(), high = args.ArrayHigh();
    items.reserve(high >= low ? static_cast<std::size_t>(high - low) + 2 : 1);
    // The script's own arguments start at index 1, after this 0. The array [5, 7] is passed as [0,
    // 5, 7], a single 5 as [0, 5], and a clear value or an empty array as [0].
    items.emplace_back(0);
    for (int i = low; i <= high; ++i) items.push_back(args.At(i));
  } else {
    items.reserve(2);
    items.emplace_back(0);
    if (!args.IsClear()) items.push_back(args);
  }
  // Controllers run the same script over and over: the full name last
  // built and found safe is kept for the thread, with the edition that
  // "%root%" stood for (the one thing it depends on: its root's name). The
  // name is shared, so that a nested run may replace it while it is used.
  thread_local std::string lastPath, lastName;
  thread_local std::shared_ptr<const std::string> lastFull;
  thread_local bool lastHasRoot = false, lastKelv = false;
  // The edition is compared only for a path with the macro, because other paths give the same full
  // name in both editions.
  if (!lastFull || path != lastPath || name != lastName || (lastHasRoot && lastKelv != IsKelv())) {
    // Also covers failure: when the path is refused or a copy throws further down, lastPath and
    // lastName may no longer belong together, and the empty lastFull forces the next call to build
    // the name again.
    lastFull.reset();  // nothing kept while the name is checked
    lastHasRoot = findRootMacro(path) != std::string::npos;
    // Read before ReplaceRegRoot asks for the edition itself; the second reading below then shows
    // whether it changed in between.
    lastKelv = lastHasRoot && IsKelv();
    std::string folder = ReplaceRegRoot(path);
    if (!IsSafeRegistryPath(folder) || !IsSafeRegistryName(name)) refusePath("ExecDravo", folder, name);
    std::string full = folder + "\\" + name;
    lastPath = path;
    lastName = name;
    // Kept only when the edition did not change while the name was built.
    if (!lastHasRoot || lastKelv == IsKelv()) lastFull = std::make_shared<const std::string>(full);
    // Passes the local string and not lastFull, which may have been left empty and which a nested
    // run may replace.
    return execDravo(executor2, full, std::move(items), debug);
  }
  const std::shared_ptr<const std::string> full = lastFull;
  return execDravo(executor2, *full, std::move(items), debug);
}

// The path is used literally, so "%root%" must be replaced beforehand, as EditDravoMacros does.
Ptr<IRegistryEntry> CheckMacrosInReg(const std::string& path, const std::string& name, IController* controller) {
  Ptr<IRegistry> reg = projectRegistry();
  if (!reg) throw Exception("uProjectUtils.EditDravoMacros: Не могу получить интерфейс IRegistry");
  if (!IsSafeRegistryPath(path) || !IsSafeRegistryName(name)) refusePath("CheckMacrosInReg", path, name);
  // An item that already exists is returned untouched: its kind is not set again and the
  // controller is not called, so existing content is not filled a second time.
  if (Ptr<IRegistryNode> folder = reg->OpenNode(path))
    if (Ptr<IRegistryEntry> item = folder->GetEntry(name)) return item;
  Ptr<IRegistryEntry> item = reg->OpenNode(path, true)->GetEntry(name, true);
  // The kind is set before the controller runs, so the controller receives an item that is already
  // a macro.
  item->SetKind(rkMacro);
  if (controller) {
    auto params = Make<TParamValues>();
    params->SetAsInterface(kDravoItemParam, item.get());
    controller->Perform(params.get());
  }
  return item;
}

void EditDravoMacros(const std::string& path, const std::string& name, const std::string& /*fullPath*/,
                     IController* controller, bool create) {
  if (Trim(name).empty()) return;
  Ptr<IProject> p = GetProjectItf();
  Ptr<IDravoScriptExecutor> executor = p ? p->ScriptExecutor() : nullptr;
  if (!executor) throw Exception("uProjectUtils.EditDravoMacros: Не могу получить интерфейс IDravoScriptExecutor");
  std::string folder = ReplaceRegRoot(path);
  if (!IsSafeRegistryPath(folder) || !IsSafeRegistryName(name)) refusePath("EditDravoMacros", folder, name);
  // Has to precede SetScript, so that the item exists when the executor is pointed at it. The
  // folder already has its root replaced here.
  if (create) CheckMacrosInReg(folder, name, controller);
  executor->SetScript(folder, name);
  // Only a failure of EditScript is reworded as a macro that was not found; errors from creating
  // the item or from SetScript reach the caller as they are.
  try {
    executor->EditScript(1);
  } catch (const std::exception& e) {
    throw Exception("Не найден указанный макрос: \"" + folder + "\\" + name + "\": [" + e.what() + "]");
  }
}

// No macro is replaced in the path: a caller with "%root%" must pass it through ReplaceRegRoot
// first.
void SaveMacroToRegistry(const std::string& path, const std::string& name, const std::string& content) {
  Ptr<IRegistry> reg = projectRegistry();
  if (!reg) throw Exception("uProjectUtils.EditDravoMacros: Не могу получить интерфейс IRegistry");
  if (!IsSafeRegistryPath(path) || !IsSafeRegistryName(name)) refusePath("SaveMacroToRegistry", path, name);
  reg->WriteData(path, name, content, rkMacro);
}

// Does not raise: a refused path or an absent registry leaves folder_ nil, and the walk is then
// empty.
TDravoScriptIterator::TDravoScriptIterator(const std::string& path) {
  std::string folder = ReplaceRegRoot(path);
  if (!IsSafeRegistryPath(folder)) return;
  if (Ptr<IRegistry> reg = projectRegistry()) folder_ = reg->OpenNode(folder);
}

// Looks ahead without moving index_, which lets HasNext be repeated; Next alone advances. With
// entries of the kinds macro, text, macro and index_ at 0, it answers 2. The count is read anew on
// each call.
int TDravoScriptIterator::findNext() {
  if (!folder_) return -1;
  int n = folder_->EntryCount();
  for (int i = index_ + 1; i < n; ++i) {
    Ptr<IRegistryEntry> e = folder_->EntryAt(i);
    if (e && e->Kind() == rkMacro) return i;
  }
  return -1;
}

bool TDravoScriptIterator::HasNext() { return findNext() >= 0; }

Variant TDravoScriptIterator::Next() {
  int i = findNext();
  if (i < 0) throw EIndexOutOfBoundsException(static_cast<IIterator*>(this), "Next", "нет следующего сценария");
  index_ = i;
  return Variant(folder_->EntryAt(i)->Name());
}

void TDravoScriptIterator::Remove() { throw ENotImplemented(static_cast<IIterator*>(this), "", "Remove"); }

// Lets go of the folder before the base class finalizes; findNext answers -1 from then on.
void TDravoScriptIterator::DoFinalize() {
  folder_ = nullptr;
  TBaseObject::DoFinalize();
}

// ---- Texts --------------------------------------------------------------------

bool ReplaceConstsInText(std::string& text, const Variant& context) {
  // Marks a failed lookup. A property whose value equals this text is treated as missing and keeps
  // its brackets.
  static const Variant kMissing("@#$");
  std::string out;
  bool found = false;
  std::size_t pos = 0;
  while (true) {
    std::size_t lt = text.find('<', pos);
    if (lt == std::string::npos) break;
    found = true;
    out.append(text, pos, lt - pos);
    std::size_t gt = text.find('>', lt + 1);
    if (gt == std::string::npos) {
      out.append(text, lt, std::string::npos);
      // An unclosed "<" keeps the rest of the text as it stands; moving pos to the end stops the
      // code after the loop from adding that rest twice.
      pos = text.size();
      break;
    }
    std::string name = text.substr(lt + 1, gt - lt - 1);
    Variant v = ContextualProperties::Lookup(name, context, kMissing);
    if (v == kMissing)
      out += "<" + name + ">";
    else
      out += v.AsString();
    pos = gt + 1;
  }
  if (pos < text.size()) out.append(text, pos, std::string::npos);
  text = std::move(out);
  return found;
}

// ---- User options -------------------------------------------------------------

std::string GetRegistryOptionsPath() {
  std::string login = GetWindowsLoginName();
  // Stricter than IsSafeRegistryName, which allows several names joined by separators: the login
  // must be exactly one folder name, so a separator inside it is refused too.
  if (!IsSafeRegistryName(login) || login.find_first_of("\\/") != std::string::npos || Trim(login) == ".")
    return {};
  return GetRemoteReestrRootName() + "\\Пользователи\\" + login;
}

// The create flag applies to the item only. When OpenNode gives no folder the answer is nil even
// with create set; the setters go through makeUserOption for that reason.
Ptr<IRegistryEntry> GetRegistryUserOption(const std::string& name, const std::string& subfolder, bool create) {
  Ptr<IRegistry> reg = projectRegistry();
  std::string folder = optionsFolder(subfolder);
  if (!reg || folder.empty() || !IsSafeRegistryName(name)) return nullptr;
  Ptr<IRegistryNode> node = reg->OpenNode(folder);
  if (!node) return nullptr;
  return node->GetEntry(name, create);
}

std::string GetContextForCurrentUser() {
  Ptr<IRegistryEntry> e = GetRegistryUserOption("Контекст");
  return e ? e->AsString() : std::string();
}

void SetContextForCurrentUser(const std::string& context) {
  if (Ptr<IRegistryEntry> e = makeUserOption("Контекст", "")) e->SetString(context);
}

std::int64_t GetBudgetForCurrentUser() {
  Ptr<IRegistryEntry> e = GetRegistryUserOption("ТекущийБюджет");
  return e ? e->AsInteger() : -1;
}

// The option and both properties are written before the handler is told, so a handler that reads
// them finds the new budget. Without a registry or options folder the option is skipped, but the
// properties are still set and the handler still runs.
void SetBudgetForCurrentUser(std::int64_t budget, std::int64_t externalID) {
  if (Ptr<IRegistryEntry> e = makeUserOption("ТекущийБюджет", "")) e->SetInteger(budget);
  SystemProperties::Set("Платформа.ТекущийБюджет", std::to_string(budget));
  SystemProperties::Set("Платформа.ТекущийБюджетВнешнийИД", std::to_string(externalID));
  TBudgetChangedHandler handler;
  {
    auto& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    // Copied under the lock and called outside it, so the handler may use this unit's functions,
    // and replacing it from another thread does not disturb the running call.
    handler = s.budgetChanged;
  }
  if (handler) handler(budget);
}

void SetBudgetChangedHandler(TBudgetChangedHandler handler) {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.budgetChanged = std::move(handler);
}

bool GetUserOptionFromRegistryBool(const std::string& name, const std::string& subfolder) {
  Ptr<IRegistryEntry> e = GetRegistryUserOption(name, subfolder);
  return e && e->AsBoolean();
}

void SetUserOptionInRegistryBool(const std::string& name, bool value, const std::string& subfolder) {
  if (Ptr<IRegistryEntry> e = makeUserOption(name, subfolder)) e->SetBoolean(value);
}

bool IsDBCompatibilityOn() { return GetUserOptionFromRegistryBool("РежимСовместимостиБД"); }

bool IsLockHintsOn() { return GetUserOptionFromRegistryBool("ПодсказкиБлокировок"); }

// showParams is written in every case and becomes false when its option is missing.
int GetLogLevelForCurrentUser(bool& showParams) {
  showParams = GetUserOptionFromRegistryBool("УровеньЛогаПоказатьПараметры");
  Ptr<IRegistryEntry> e = GetRegistryUserOption("УровеньЛога");
  return e ? static_cast<int>(e->AsInteger()) : 0;
}

Variant GetValueFromRegistry(const std::string& path, const std::string& name) {
  std::string folder = path;
  if (!folder.empty()) {
    // Makes the placeholders match in any letter case, but also upper-cases the rest of the path;
    // the replacement texts go in afterwards and keep their case. "%ОПЦИИ%\abc" becomes "<options
    // folder>\ABC". One kind of placeholder is replaced per path, at its first occurrence, and
    // "%root%" is not handled here.
    folder = UpperCase(folder);
    if (folder.find("%ПРОЕКТ%") != std::string::npos) {
      replaceFirst(folder, "%ПРОЕКТ%", GetRemoteReestrRootName());
    } else if (folder.find("%ОПЦИИ%") != std::string::npos) {
      std::string options = GetRegistryOptionsPath();
      // Without an options folder the placeholder cannot be resolved, so the lookup ends here.
      if (options.empty()) return Variant::Null();
      replaceFirst(folder, "%ОПЦИИ%", options);
    } else if (folder.find("%НАСТРОЙКИ%") != std::string::npos) {
      replaceFirst(folder, "%НАСТРОЙКИ%", GetRemoteReestrRootName() + "\\Настройки");
    }
  }
  // Checked after the replacement, so the inserted text is covered as well. A refused path gives
  // Null here, where the script and macro routines raise.
  if (!IsSafeRegistryPath(folder) || !IsSafeRegistryName(name)) return Variant::Null();
  Ptr<IRegistry> reg = projectRegistry();
  if (!reg) return Variant::Null();
  Ptr<IRegistryEntry> e = reg->GetEntry(folder, name);
  if (!e) return Variant::Null();
  switch (e->Kind()) {
    case rkInteger:
      return Variant(static_cast<long long>(e->AsInteger()));
    case rkFloat:
      return Variant(e->AsFloat());
    case rkString:
    case rkText:
      return Variant(e->AsString());
    case rkBoolean:
      return Variant(e->AsBoolean());
    default:
      return Variant::Null();
  }
}

}  // namespace vt
