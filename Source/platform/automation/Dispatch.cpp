/*
 * Calls members of objects by name or DISPID, driven by tables that describe their interfaces. The
 * callers' helpers resolve names to ids and go through IDispatch::Invoke; TDispatchImpl answers
 * from its default description, and InvokeDescribed checks the call, lays the arguments out in
 * parameter order and runs the member's invoker. Failures travel as result codes with an ExcepInfo
 * and become EOleException again at the caller. A process-wide table under a mutex maps interface
 * GUIDs to names and casts, and a per-thread ErrorInfo carries error text past calls that return
 * only a code.
 */
#include "platform/automation/Dispatch.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/text/Text.h"

namespace vt {

// --- Results --------------------------------------------------------------------

std::string HResultText(HResult h) {
  char buf[16];
  // The cast to unsigned prints codes with the top bit set as plain eight-digit hex; the text
  // takes 10 characters and the terminator, within the 16 bytes.
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(h));
  const char* meaning = nullptr;
  switch (h) {
    case kOk: meaning = "успех"; break;
    case kFalse: meaning = "ложь"; break;
    case kNotImpl: meaning = "не реализовано"; break;
    case kNoInterface: meaning = "интерфейс не поддерживается"; break;
    case kPointer: meaning = "пустая ссылка"; break;
    case kFail: meaning = "ошибка"; break;
    case kUnexpected: meaning = "непредвиденная ошибка"; break;
    case kMemberNotFound: meaning = "член не найден"; break;
    case kParamNotFound: meaning = "параметр не найден"; break;
    case kTypeMismatch: meaning = "несоответствие типа"; break;
    case kUnknownName: meaning = "неизвестное имя"; break;
    case kNoNamedArgs: meaning = "именованные аргументы не поддерживаются"; break;
    case kException: meaning = "исключение"; break;
    case kBadIndex: meaning = "неверный индекс"; break;
    case kBadParamCount: meaning = "неверное число параметров"; break;
    case kParamNotOptional: meaning = "параметр обязателен"; break;
    case kClassNotRegistered: meaning = "класс не зарегистрирован"; break;
    case kNoConnection: meaning = "нет подключения"; break;
    case kCannotConnect: meaning = "подключение невозможно"; break;
    default: break;
  }
  return meaning ? std::string(buf) + " (" + meaning + ")" : std::string(buf);
}

// An empty description is replaced by the text of the code, both in the base message and in
// Description(), so neither is left blank.
EOleException::EOleException(HResult code, const std::string& source, const std::string& description)
    : EBaseException(std::string(), std::string(), description.empty() ? HResultText(code) : description),
      code_(code),
      source_(source),
      description_(description.empty() ? HResultText(code) : description) {}

// --- Interfaces by GUID -----------------------------------------------------------

namespace {

struct InterfaceEntry {
  std::string name;
  TInterfaceCast cast;
};

struct InterfaceTable {
  std::mutex m;
  std::map<TGuid, InterfaceEntry> byGuid;
};

InterfaceTable& Interfaces() {
  static InterfaceTable* t = new InterfaceTable;  // outlives every static user
  return *t;
}

}  // namespace

// Registering a GUID again replaces its name and cast. A null name is stored as an empty string.
bool RegisterInterfaceId(const TGuid& iid, const char* name, TInterfaceCast cast) {
  auto& t = Interfaces();
  std::lock_guard lock(t.m);
  t.byGuid[iid] = InterfaceEntry{name ? name : "", cast};
  return true;
}

std::string InterfaceName(const TGuid& iid) {
  auto& t = Interfaces();
  std::lock_guard lock(t.m);
  auto it = t.byGuid.find(iid);
  if (it == t.byGuid.end()) return iid.ToString();
  std::string n = it->second.name;
  auto colons = n.rfind("::");
  // Only the part after the last scope mark is kept: "vt::IClassFactory" has it at 2, so the text
  // from 4 on, "IClassFactory", is returned.
  return colons == std::string::npos ? n : n.substr(colons + 2);
}

// Tries the registered C++ cast first and then lets the object answer for itself through
// IGuidQuery. The out pointer is cleared at the start, so it is nil after every failure.
HResult QueryInterface(IInterface* obj, const TGuid& iid, Ptr<IInterface>& out) noexcept {
  out = nullptr;
  if (!obj) return kPointer;
  // Only the cast pointer is taken out under the lock. The cast and QueryByGuid run after it is
  // released, because object code that came back to this table would otherwise lock the same
  // non-recursive mutex twice.
  TInterfaceCast cast = nullptr;
  {
    auto& t = Interfaces();
    std::lock_guard lock(t.m);
    auto it = t.byGuid.find(iid);
    if (it != t.byGuid.end()) cast = it->second.cast;
  }
  if (cast) {
    if (IInterface* p = cast(obj)) {
      out = Ptr<IInterface>(p);
      return kOk;
    }
  }
  if (auto* q = dynamic_cast<IGuidQuery*>(obj)) {
    try {
      Ptr<IInterface> r;
      if (q->QueryByGuid(iid, r) && r) {
        out = std::move(r);
        return kOk;
      }
    } catch (...) {
      // The function is noexcept, so an exception from the object's own query has to end here; it
      // counts as an unsupported interface.
      return kNoInterface;
    }
  }
  return kNoInterface;
}

bool SupportsGuid(IInterface* obj, const TGuid& iid) noexcept {
  Ptr<IInterface> out;
  return QueryInterface(obj, iid, out) == kOk;
}

Ptr<IInterface> QueryInterfaceOrRaise(IInterface* obj, const TGuid& iid) {
  Ptr<IInterface> out;
  if (QueryInterface(obj, iid, out) == kOk) return out;
  throw EIntfCastError("", "", "Интерфейс " + InterfaceName(iid) + " " + iid.ToString() +
                                   " не поддерживается классом " + ClassNameOf(obj));
}

// --- Descriptions -----------------------------------------------------------------

int MemberDesc::RequiredCount() const noexcept {
  int n = 0;
  for (auto& p : params)
    if (!p.IsOptional()) ++n;
  return n;
}

std::string MemberDesc::Signature() const {
  std::string s;
  switch (kind) {
    case MemberKind::Method: s = resultType == AutoType::Void ? "procedure " : "function "; break;
    case MemberKind::Property: s = "property "; break;
    case MemberKind::PropertyGet: s = "property readonly "; break;
    case MemberKind::PropertyPut: s = "property writeonly "; break;
  }
  s += name;
  if (!params.empty()) {
    // Index parameters of a property are shown in square brackets, parameters of a method in round
    // ones.
    s += IsProperty() ? "[" : "(";
    for (std::size_t i = 0; i < params.size(); ++i) {
      const auto& p = params[i];
      if (i) s += "; ";
      if (p.IsByRef()) s += "var ";
      // A parameter with a default gets no "[optional]" mark, as the "= value" printed after its
      // type already shows that it may be left out.
      if (p.IsOptional() && !(p.flags & pfHasDefault)) s += "[optional] ";
      s += p.name + ": " + AutoTypeName(p.type);
      if (p.flags & pfHasDefault) {
        std::string d = p.defaultValue.DisplayText();
        if (p.defaultValue.type() == AutoType::Text) d = "'" + d + "'";
        s += " = " + d;
      }
    }
    s += IsProperty() ? "]" : ")";
  }
  if (resultType != AutoType::Void) s += std::string(": ") + AutoTypeName(resultType);
  return s;
}

DispInterface::DispInterface(std::string name, const TGuid& iid, std::vector<MemberDesc> members, SelfCast cast,
                             std::string help)
    : name_(std::move(name)), iid_(iid), members_(std::move(members)), cast_(cast), help_(std::move(help)) {
  // Builds both lookup maps and enforces that DISPIDs are unique and names are unique after case
  // folding. The maps hold positions in members_, not pointers. The messages use name_ because the
  // constructor argument has already been moved from.
  for (std::size_t i = 0; i < members_.size(); ++i) {
    const auto& m = members_[i];
    if (!byId_.emplace(m.id, i).second)
      throw std::logic_error(name_ + ": DISPID " + std::to_string(m.id) + " is given twice");
    if (!byName_.emplace(FoldCase(m.name), i).second)
      throw std::logic_error(name_ + ": member " + m.name + " is given twice");
  }
}

DispInterface::DispInterface(DispInterface&& o) noexcept = default;

// The pointer returned refers to an entry of members_, so it must not be used after this
// description is gone.
const MemberDesc* DispInterface::FindMember(DispId id) const noexcept {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : &members_[it->second];
}

const MemberDesc* DispInterface::FindMember(std::string_view name) const {
  auto it = byName_.find(FoldCase(name));
  return it == byName_.end() ? nullptr : &members_[it->second];
}

DispId DispInterface::IdOfName(std::string_view name) const {
  const MemberDesc* m = FindMember(name);
  return m ? m->id : kDispIdUnknown;
}

// The position found here also serves as the parameter's id: IdsOfNamesDescribed gives it out and
// InvokeDescribed uses it to choose the slot of a named argument.
int DispInterface::ParamIndex(const MemberDesc& m, std::string_view name) {
  for (std::size_t i = 0; i < m.params.size(); ++i)
    if (SameText(m.params[i].name, name)) return static_cast<int>(i);
  return -1;
}

void* DispInterface::Cast(IInterface* obj) const noexcept {
  if (!obj) return nullptr;
  // Without a cast function the invokers receive the IInterface pointer itself as void*, so they
  // must convert it back to exactly that type.
  return cast_ ? cast_(obj) : static_cast<void*>(obj);
}

// Runs one member in stages: find it, check that the kind of call fits, bind the arguments to
// parameter slots, fill the gaps with defaults, then call the invoker. Each refusal returns
// through fail before the member has run.
HResult InvokeDescribed(const DispInterface& itf, void* self, DispId id, unsigned kind, DispParams& p,
                        AutoVariant* result, ExcepInfo* excep, const std::string& source) {
  if (result) *result = AutoVariant();
  // The exception record is optional and is filled only on failure. An argErr of -1 means that no
  // single argument is to blame; otherwise it is an index into p.args.
  auto fail = [&](HResult code, std::string text, int argErr = -1) {
    if (excep) {
      excep->code = code;
      excep->source = source;
      excep->description = std::move(text);
      excep->argError = argErr;
    }
    return code;
  };
  // An unknown id is reported before a missing self, so a caller asking for a member that does not
  // exist gets kMemberNotFound in both cases.
  const MemberDesc* m = itf.FindMember(id);
  if (!m)
    return fail(kMemberNotFound,
                "Член с номером " + std::to_string(id) + " не найден в интерфейсе " + itf.Name());
  if (!self) return fail(kNoInterface, "Объект не поддерживает интерфейс " + itf.Name());
  const bool put = (kind & (dispPropertyPut | dispPropertyPutRef)) != 0;
  if (put) {
    if (!m->CanPut()) return fail(kMemberNotFound, "Член \"" + m->name + "\" нельзя присвоить");
  } else {
    // Method and property-get are not told apart here: either flag will do, and CanGet decides.
    // DispCall relies on this by sending both flags.
    if (!(kind & (dispMethod | dispPropertyGet)))
      return fail(kMemberNotFound, "Неверный вид вызова члена \"" + m->name + "\"");
    if (!m->CanGet()) return fail(kMemberNotFound, "Свойство \"" + m->name + "\" только для записи");
  }

  const std::size_t nParams = m->params.size();
  const std::size_t total = p.args.size();
  const std::size_t nNamed = p.named.size();
  if (nNamed > total) return fail(kBadParamCount, "Именованных аргументов больше, чем аргументов");
  // Positional arguments come first in p.args and the named ones fill its tail, in the order of
  // p.named.
  std::size_t nPos = total - nNamed;
  AutoVariant* value = nullptr;
  if (put) {
    for (std::size_t k = 0; k < nNamed; ++k)
      if (p.named[k] == kDispIdPropertyPut) value = &p.args[nPos + k];
    if (!value) {
      if (nPos == 0) return fail(kBadParamCount, "Не задано значение свойства \"" + m->name + "\"");
      // With no argument marked as the value, the last positional one is taken. DispPut with index
      // {3} and value v sends {3, v}: nPos drops from 2 to 1, 3 stays as the index and v becomes
      // the value.
      value = &p.args[--nPos];
    }
  }
  if (nPos > nParams)
    return fail(kBadParamCount, "Слишком много аргументов у \"" + m->name + "\": ожидается не более " +
                                    std::to_string(nParams));

  // Slots are pointers into the caller's arguments, so nothing is copied and writes by the member
  // reach the caller's variants. Up to 16 parameters plus a property value fit in the array on the
  // stack; from 17 parameters on the vector is used.
  constexpr std::size_t kInline = 16;
  AutoVariant* inlineSlots[kInline + 1] = {};
  std::vector<AutoVariant*> heapSlots;
  AutoVariant** slots = inlineSlots;
  if (nParams + 1 > kInline + 1) {
    heapSlots.assign(nParams + 1, nullptr);
    slots = heapSlots.data();
  }
  for (std::size_t i = 0; i < nPos; ++i) slots[i] = &p.args[i];
  // For a method with three parameters, arguments {a, b} and named ids {2} give nPos = 1: a goes
  // to slot 0 and b to slot 2, while slot 1 stays empty for the default pass below.
  for (std::size_t k = 0; k < nNamed; ++k) {
    DispId pid = p.named[k];
    if (pid == kDispIdPropertyPut) continue;
    int argPos = static_cast<int>(nPos + k);
    if (pid < 0 || static_cast<std::size_t>(pid) >= nParams)
      return fail(kParamNotFound, "У \"" + m->name + "\" нет параметра с номером " + std::to_string(pid), argPos);
    // The slot is already taken by a positional argument or by an earlier named one.
    if (slots[pid])
      return fail(kParamNotFound,
                  "Параметр \"" + m->params[static_cast<std::size_t>(pid)].name + "\" задан дважды", argPos);
    slots[pid] = &p.args[nPos + k];
  }
  std::vector<AutoVariant> defaults;
  for (std::size_t i = 0; i < nParams; ++i) {
    // An argument passed explicitly as Missing is treated like one left out, so it too gets the
    // default or is refused when the parameter is required.
    if (slots[i] && !slots[i]->IsMissing()) continue;
    const ParamDesc& pd = m->params[i];
    if (!pd.IsOptional())
      return fail(kParamNotOptional, "Не задан обязательный параметр \"" + pd.name + "\" у \"" + m->name + "\"");
    // The slots point into this vector, so it must not reallocate. Room for every parameter is
    // reserved at the first use, and calls with all arguments given allocate nothing.
    if (defaults.capacity() == 0) defaults.reserve(nParams);
    defaults.push_back((pd.flags & pfHasDefault) ? pd.defaultValue : AutoVariant::Missing());
    slots[i] = &defaults.back();
  }
  std::size_t nSlots = nParams;
  // The new value follows the declared parameters, so a put invoker receives nParams + 1 arguments
  // with the value last.
  if (put) slots[nSlots++] = value;

  try {
    const MemberInvoker& call = put ? m->put : m->invoke;
    if (!call) return fail(kNotImpl, "Член \"" + m->name + "\" не реализован");
    // Exceptions of the member stop here and come back as kException, whatever code an
    // EOleException carried; its description is kept.
    call(self, std::span<AutoVariant* const>(slots, nSlots), put ? nullptr : result);
  } catch (const EOleException& e) {
    return fail(kException, e.Description());
  } catch (const std::exception& e) {
    return fail(kException, e.what());
  } catch (...) {
    return fail(kException, "Неизвестная ошибка в \"" + m->name + "\"");
  }
  return kOk;
}

// The first name is the member and the rest are its parameters. All ids are set to unknown
// beforehand, so after an early return none holds a stale value.
HResult IdsOfNamesDescribed(const DispInterface& itf, std::span<const std::string> names, std::span<DispId> ids) {
  for (auto& id : ids) id = kDispIdUnknown;
  if (names.empty() || ids.size() < names.size()) return kUnknownName;
  const MemberDesc* m = itf.FindMember(names[0]);
  if (!m) return kUnknownName;
  ids[0] = m->id;
  HResult hr = kOk;
  // The loop goes on past an unknown name so that the caller can see which ones failed. A member,
  // its second parameter and a wrong name give {member id, 1, kDispIdUnknown} with kUnknownName.
  for (std::size_t i = 1; i < names.size(); ++i) {
    int idx = DispInterface::ParamIndex(*m, names[i]);
    ids[i] = idx;
    if (idx < 0) {
      ids[i] = kDispIdUnknown;
      hr = kUnknownName;
    }
  }
  return hr;
}

// --- TDispatchImpl -------------------------------------------------------------------

namespace {

// Calls an object through one of its non-default described interfaces.
class TInterfaceDispatch : public TInterfacedObject, public virtual IDispatch {
 public:
  // self_ is computed from owner_, which works only while owner_ is declared before it, as members
  // are initialised in declaration order.
  TInterfaceDispatch(Ptr<IInterface> owner, const DispInterface* itf)
      : owner_(std::move(owner)), itf_(itf), self_(itf->Cast(owner_.get())) {}
  const DispInterface* GetTypeDescription() override { return itf_; }
  HResult GetIDsOfNames(std::span<const std::string> names, std::span<DispId> ids) override {
    return IdsOfNamesDescribed(*itf_, names, ids);
  }
  HResult Invoke(DispId id, unsigned kind, DispParams& params, AutoVariant* result, ExcepInfo* excep) override {
    return InvokeDescribed(*itf_, self_, id, kind, params, result, excep, ClassNameOf(owner_.get()));
  }

 private:
  // This reference keeps the object alive as long as the adapter, and self_ points into that
  // object.
  Ptr<IInterface> owner_;
  const DispInterface* itf_;
  void* self_;
};

}  // namespace

// The default description is always at index 0, which Invoke and DispatchFor rely on. Null entries
// and repeats of the default are dropped.
TDispatchImpl::TDispatchImpl(const DispInterface& defaultItf, std::vector<const DispInterface*> more)
    : default_(&defaultItf) {
  all_.push_back(default_);
  for (auto* d : more)
    if (d && d != default_) all_.push_back(d);
}

std::string TDispatchImpl::ErrorSource() { return ClassNameOf(static_cast<IDispatch*>(this)); }

// Casts are made on first use and remembered per interface. A null result is not remembered, so a
// failed cast is tried again at the next call.
void* TDispatchImpl::selfFor(std::size_t index) {
  if (selfCache_.size() != all_.size()) selfCache_.assign(all_.size(), nullptr);
  void*& s = selfCache_[index];
  if (!s) s = all_[index]->Cast(static_cast<IDispatch*>(this));
  return s;
}

HResult TDispatchImpl::GetIDsOfNames(std::span<const std::string> names, std::span<DispId> ids) {
  return IdsOfNamesDescribed(*default_, names, ids);
}

HResult TDispatchImpl::Invoke(DispId id, unsigned kind, DispParams& params, AutoVariant* result, ExcepInfo* excep) {
  void* self = selfFor(0);
  // Here the call is already known to fail, so the source text is built at once and
  // InvokeDescribed only words the error.
  if (!self || !default_->FindMember(id))
    return InvokeDescribed(*default_, self, id, kind, params, result, excep, ErrorSource());
  // The source text is made only when the call fails.
  ExcepInfo local;
  HResult hr = InvokeDescribed(*default_, self, id, kind, params, result, &local, std::string());
  if (Failed(hr) && excep) {
    *excep = std::move(local);
    excep->source = ErrorSource();
  }
  return hr;
}

// Answers with this same object for every described interface. Its Invoke still serves the default
// one only; to call members of another interface by DISPID, use DispatchFor.
bool TDispatchImpl::QueryByGuid(const TGuid& iid, Ptr<IInterface>& out) {
  for (auto* d : all_)
    if (d->Iid() == iid) {
      out = Ptr<IInterface>(static_cast<IDispatch*>(this));
      return true;
    }
  return false;
}

Ptr<IDispatch> TDispatchImpl::DispatchFor(const TGuid& iid) {
  for (std::size_t i = 0; i < all_.size(); ++i) {
    if (all_[i]->Iid() != iid) continue;
    if (i == 0) return Ptr<IDispatch>(static_cast<IDispatch*>(this));
    // A new adapter is made at each request, so two requests for the same interface give different
    // pointers. Its reference to this object keeps the object alive.
    return Ptr<IDispatch>(new TInterfaceDispatch(Ptr<IInterface>(static_cast<IDispatch*>(this)), all_[i]));
  }
  return nullptr;
}

std::vector<const DispInterface*> DescribedInterfaces(IInterface* obj) {
  // This check must come first: a TDispatchImpl gives its whole list, while GetTypeDescription
  // below yields a single description. A null object fails both casts and gives an empty list.
  if (auto* impl = dynamic_cast<TDispatchImpl*>(obj)) return impl->DispInterfaces();
  if (auto* d = dynamic_cast<IDispatch*>(obj))
    if (auto* t = d->GetTypeDescription()) return {t};
  return {};
}

// --- Callers' helpers ----------------------------------------------------------------

namespace {
std::string ItfNameOf(IDispatch* obj) {
  const DispInterface* t = obj->GetTypeDescription();
  return t ? t->Name() : ClassNameOf(obj);
}
[[noreturn]] void NoObject(std::string_view member) {
  throw EOleException(kPointer, std::string(), "Нет объекта для обращения к \"" + std::string(member) + "\"");
}
}  // namespace

DispId DispIdOf(IDispatch* obj, std::string_view member) {
  if (!obj) NoObject(member);
  std::string name(member);
  DispId id = kDispIdUnknown;
  HResult hr = obj->GetIDsOfNames(std::span<const std::string>(&name, 1), std::span<DispId>(&id, 1));
  // Both the result and the id are tested, so an object that reports success but leaves the id
  // unknown is refused as well.
  if (Failed(hr) || id == kDispIdUnknown)
    throw EOleException(kUnknownName, ClassNameOf(obj), "Неизвестное имя \"" + name + "\" (" + ItfNameOf(obj) + ")");
  return id;
}

// The one place where a failed Invoke turns into an exception; the other helpers end here. The
// arguments are passed as a view, so values written by the member appear in the caller's array.
AutoVariant DispInvoke(IDispatch* obj, DispId id, unsigned kind, std::span<AutoVariant> args,
                       std::span<const DispId> named) {
  if (!obj) NoObject(std::to_string(id));
  AutoVariant result;
  ExcepInfo e;
  DispParams p{args, named};
  HResult hr = obj->Invoke(id, kind, p, &result, &e);
  if (Failed(hr)) throw EOleException(hr, e.source, e.description);
  return result;
}

AutoVariant DispCall(IDispatch* obj, std::string_view member, std::vector<AutoVariant> args,
                     std::vector<NamedArg> named) {
  if (!obj) NoObject(member);
  if (named.empty()) return DispInvoke(obj, DispIdOf(obj, member), dispMethod | dispPropertyGet, args);
  std::vector<std::string> names;
  names.reserve(named.size() + 1);
  names.emplace_back(member);
  for (auto& n : named) names.push_back(n.name);
  std::vector<DispId> ids(names.size(), kDispIdUnknown);
  // The result is not needed, because every id starts as unknown and is checked below; that way
  // the message can name the member or parameter that failed.
  obj->GetIDsOfNames(names, ids);
  if (ids[0] == kDispIdUnknown)
    throw EOleException(kUnknownName, ClassNameOf(obj),
                        "Неизвестное имя \"" + std::string(member) + "\" (" + ItfNameOf(obj) + ")");
  for (std::size_t i = 1; i < ids.size(); ++i)
    if (ids[i] == kDispIdUnknown)
      throw EOleException(kUnknownName, ClassNameOf(obj),
                          "Неизвестный параметр \"" + names[i] + "\" у \"" + std::string(member) + "\" (" +
                              ItfNameOf(obj) + ")");
  // Named values go behind the positional ones, as Invoke expects. Positional {1} with b = 2
  // becomes arguments {1, 2} and one named id, that of b.
  for (auto& n : named) args.push_back(std::move(n.value));
  std::vector<DispId> namedIds(ids.begin() + 1, ids.end());
  return DispInvoke(obj, ids[0], dispMethod | dispPropertyGet, args, namedIds);
}

AutoVariant DispGet(IDispatch* obj, std::string_view property, std::vector<AutoVariant> index) {
  return DispInvoke(obj, DispIdOf(obj, property), dispPropertyGet, index);
}

void DispPut(IDispatch* obj, std::string_view property, AutoVariant value, std::vector<AutoVariant> index) {
  DispId id = DispIdOf(obj, property);
  // The value goes last, after the indexes, and carries no named id; InvokeDescribed takes it from
  // that position.
  index.push_back(std::move(value));
  DispInvoke(obj, id, dispPropertyPut, index);
}

// --- Error information -------------------------------------------------------------

namespace {
// One record per thread: the error must be fetched on the thread where the call failed, before
// another failure there overwrites it.
thread_local ErrorInfo t_errorInfo;
}

void SetErrorInfo(ErrorInfo info) { t_errorInfo = std::move(info); }

// Reading empties the record, so a second call returns blank texts and an old error is not
// reported twice.
ErrorInfo GetErrorInfo() {
  ErrorInfo r = std::move(t_errorInfo);
  t_errorInfo = ErrorInfo{};
  return r;
}

// Lets no exception of f out: the text goes into the thread's record and only a code is returned.
// CheckResult is the other half, turning the code and the record back into an EOleException.
HResult SafeCallImpl(const std::string& source, const std::function<void()>& f) noexcept {
  try {
    f();
    return kOk;
  } catch (const EOleException& e) {
    SetErrorInfo({e.Source().empty() ? source : e.Source(), e.Description()});
    // An exception that carries a success code is returned as kFail, otherwise the caller would
    // take the failed call for a good one.
    return Failed(e.Code()) ? e.Code() : kFail;
  } catch (const std::exception& e) {
    SetErrorInfo({source, e.what()});
    return kFail;
  } catch (...) {
    SetErrorInfo({source, "Неизвестная ошибка"});
    return kUnexpected;
  }
}

void CheckResult(HResult h) {
  if (Succeeded(h)) return;
  ErrorInfo info = GetErrorInfo();
  // When no text was recorded, the EOleException constructor falls back to the description of the
  // code.
  throw EOleException(h, info.source, info.description);
}

}  // namespace vt
