#pragma once
// The component layer: interfaces by GUID and late-bound dispatch.
//
// HOW TO MAKE AN OBJECT DISPATCHABLE
//   1. Declare the C++ interface and give it its GUID (at global scope):
//        struct ISample : virtual vt::IDispatch {
//          virtual int Add(int a, int b, int c) = 0;
//          virtual void Twice(int& value) = 0;                 // by reference
//          virtual std::string Get_Name() = 0;
//          virtual void Set_Name(const std::string& v) = 0;
//          virtual vt::AutoVariant Get_Item(int index) = 0;     // indexed property
//          virtual void Set_Item(int index, const vt::AutoVariant& v) = 0;
//        };
//        VT_INTERFACE_ID(ISample, "{...}")
//   2. Describe it ONCE (members, DISPIDs, parameter names, optional
//      arguments and their defaults); argument and result kinds come from
//      the C++ signatures:
//        const vt::DispInterface& SampleItf() {
//          static const vt::DispInterface d = vt::DescribeInterface<ISample>("ISample",
//              vt::Method("Add", 1, &ISample::Add, {vt::Arg("A"), vt::Arg("B"), vt::Opt("C", 0)}),
//              vt::Method("Twice", 2, &ISample::Twice, {vt::Arg("Value")}),
//              vt::Property("Name", 3, &ISample::Get_Name, &ISample::Set_Name),
//              vt::Property("Item", 4, &ISample::Get_Item, &ISample::Set_Item, {vt::Arg("Index")}));
//          return d;
//        }
//      The GUID is taken from VT_INTERFACE_ID; the dispatch tables (by DISPID
//      and by case-insensitive name, Cyrillic included) are built once here.
//   3. Implement it on TDispatchImpl, which answers GetIDsOfNames, Invoke,
//      the type description and the query by GUID:
//        class TSample : public vt::TBaseObject, public vt::TDispatchImpl, public virtual ISample {
//         public:
//          TSample() : TDispatchImpl(SampleItf()) {}
//          ...
//        };
//      Every member called through Invoke is a safe call: an exception raised
//      inside becomes a failing result (kException) whose ExcepInfo carries
//      the source (ErrorSource(), the class name unless overridden) and the
//      message as description.
//   An object without a fixed C++ interface (a script object, an adapter)
//   builds a DispInterface at run time from MemberDesc values whose invokers
//   are closures, and derives from TDispatchImpl the same way, or implements
//   IDispatch itself.
//
// HOW TO CALL ONE
//   Ptr<IDispatch> d = obj.as<vt::IDispatch>();
//   AutoVariant r = vt::DispCall(d.get(), "Add", {1, 2, 3});
//   AutoVariant x = 5;
//   vt::DispCall(d.get(), "Twice", {AutoVariant::ByRef(&x)});      // x is now 10
//   vt::DispCall(d.get(), "Add", {1}, {{"C", 7}, {"B", 2}});         // named arguments
//   vt::DispPut(d.get(), "Item", "text", {2});  AutoVariant v = vt::DispGet(d.get(), "Item", {2});
// These raise EOleException (code, source, description) on failure. The raw
// protocol is GetIDsOfNames (names -> DISPIDs; further names are parameter
// names whose ids are their positions) and Invoke (DISPID, kind of call,
// DispParams, result, ExcepInfo). A caller that calls often resolves the
// DISPID once and calls DispInvoke.
//
// Interfaces by GUID: QueryInterface(obj, IidOf<ISample>(), out) answers the
// interface or kNoInterface; QueryInterfaceOrRaise raises EIntfCastError
// naming the interface and the object's class.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/automation/AutoVariant.h"
#include "platform/automation/Guid.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Interface.h"

namespace vt {

// --- Results ----------------------------------------------------------------

using HResult = std::int32_t;
using DispId = std::int32_t;

inline constexpr HResult kOk = 0;
inline constexpr HResult kFalse = 1;
inline constexpr HResult kNotImpl = static_cast<HResult>(0x80004001u);
inline constexpr HResult kNoInterface = static_cast<HResult>(0x80004002u);
inline constexpr HResult kPointer = static_cast<HResult>(0x80004003u);
inline constexpr HResult kFail = static_cast<HResult>(0x80004005u);
inline constexpr HResult kUnexpected = static_cast<HResult>(0x8000FFFFu);
inline constexpr HResult kMemberNotFound = static_cast<HResult>(0x80020003u);
inline constexpr HResult kParamNotFound = static_cast<HResult>(0x80020004u);
inline constexpr HResult kTypeMismatch = static_cast<HResult>(0x80020005u);
inline constexpr HResult kUnknownName = static_cast<HResult>(0x80020006u);
inline constexpr HResult kNoNamedArgs = static_cast<HResult>(0x80020007u);
inline constexpr HResult kException = static_cast<HResult>(0x80020009u);
inline constexpr HResult kBadIndex = static_cast<HResult>(0x8002000Bu);
inline constexpr HResult kBadParamCount = static_cast<HResult>(0x8002000Eu);
inline constexpr HResult kParamNotOptional = static_cast<HResult>(0x8002000Fu);
inline constexpr HResult kClassNotRegistered = static_cast<HResult>(0x80040154u);
inline constexpr HResult kNoConnection = static_cast<HResult>(0x80040200u);
inline constexpr HResult kCannotConnect = static_cast<HResult>(0x80040202u);

inline constexpr bool Succeeded(HResult h) noexcept { return h >= 0; }
inline constexpr bool Failed(HResult h) noexcept { return h < 0; }
// "0x80020006" followed by a short meaning when the code is one of the above.
std::string HResultText(HResult h);

// Special DISPIDs.
inline constexpr DispId kDispIdUnknown = -1;
inline constexpr DispId kDispIdValue = 0;
inline constexpr DispId kDispIdPropertyPut = -3;
inline constexpr DispId kDispIdNewEnum = -4;

// Kinds of an Invoke call (may be combined: a caller that does not know
// whether a name is a method or a property passes both).
enum InvokeKind : std::uint16_t {
  dispMethod = 1,
  dispPropertyGet = 2,
  dispPropertyPut = 4,
  dispPropertyPutRef = 8,
};

// Error information of a failed call.
struct ExcepInfo {
  HResult code = kOk;
  std::string source;
  std::string description;
  int argError = -1;  // the argument (position in DispParams::args) at fault
  void Clear() {
    code = kOk;
    source.clear();
    description.clear();
    argError = -1;
  }
};

// Arguments of one Invoke call. The positional arguments come first in call
// order, then the named ones: named[i] is the parameter number (the id
// GetIDsOfNames gives for the parameter name) of
// args[args.size() - named.size() + i]. For a property put the value is the
// last positional argument, or the named argument kDispIdPropertyPut.
// A by-reference parameter is written back into its argument: into the
// target when the argument is AutoVariant::ByRef, else into the argument
// itself. An argument AutoVariant::Missing() counts as left out.
struct DispParams {
  std::span<AutoVariant> args;
  std::span<const DispId> named;
};

// Exception raised by the callers' helpers when a call fails. Its message is
// the description of the error information (or a text made from the code).
class EOleException : public EBaseException {
 public:
  EOleException(HResult code, const std::string& source, const std::string& description);
  HResult Code() const noexcept { return code_; }
  const std::string& Source() const noexcept { return source_; }
  const std::string& Description() const noexcept { return description_; }

 private:
  HResult code_;
  std::string source_, description_;
};

VT_DECLARE_EXCEPTION(EIntfCastError, EBaseException)

// --- Interfaces by GUID ------------------------------------------------------

// Specialized for every interface by VT_INTERFACE_ID.
template <class T>
struct InterfaceIdOf;

template <class T>
constexpr const TGuid& IidOf() noexcept {
  return InterfaceIdOf<T>::iid;
}
template <class T>
constexpr const char* InterfaceNameOf() noexcept {
  return InterfaceIdOf<T>::name;
}

using TInterfaceCast = IInterface* (*)(IInterface*);
// Records the interface for the query by GUID (done by VT_INTERFACE_ID).
bool RegisterInterfaceId(const TGuid& iid, const char* name, TInterfaceCast cast);
// The registered name of an interface, or the GUID text.
std::string InterfaceName(const TGuid& iid);

// Gives an interface its GUID; use at global namespace scope with the
// interface's qualified name.
#define VT_INTERFACE_ID(Itf, guidText)                                                                 \
  template <>                                                                                         \
  struct vt::InterfaceIdOf<Itf> {                                                                     \
    static constexpr ::vt::TGuid iid = ::vt::TGuid::Parse(guidText);                                  \
    static constexpr const char* name = #Itf;                                                         \
    static ::vt::IInterface* cast(::vt::IInterface* p) {                                              \
      return p ? static_cast<::vt::IInterface*>(dynamic_cast<Itf*>(p)) : nullptr;                     \
    }                                                                                                 \
    static inline const bool registered = ::vt::RegisterInterfaceId(iid, name, &cast);                \
  };

// Objects that answer interfaces by GUID beyond their C++ interfaces (script
// objects, objects whose dispatch interfaces exist only as descriptions).
struct IGuidQuery : virtual IInterface {
  virtual bool QueryByGuid(const TGuid& iid, Ptr<IInterface>& out) = 0;
};

// The object seen through the interface of that GUID: kOk and out set, or
// kNoInterface and out nil (kPointer for a nil object).
HResult QueryInterface(IInterface* obj, const TGuid& iid, Ptr<IInterface>& out) noexcept;
bool SupportsGuid(IInterface* obj, const TGuid& iid) noexcept;
// As QueryInterface, raising EIntfCastError
// "Интерфейс ISample {GUID} не поддерживается классом TFoo".
Ptr<IInterface> QueryInterfaceOrRaise(IInterface* obj, const TGuid& iid);
template <class T>
Ptr<T> QueryOrRaise(IInterface* obj) {
  return Query<T>(QueryInterfaceOrRaise(obj, IidOf<T>()));
}

// --- Descriptions ------------------------------------------------------------

enum ParamFlags : unsigned {
  pfIn = 1,
  pfOut = 2,  // by reference: written back
  pfRetval = 8,
  pfOptional = 16,
  pfHasDefault = 32,
};

struct ParamDesc {
  std::string name;
  AutoType type = AutoType::Variant;
  unsigned flags = pfIn;
  AutoVariant defaultValue;  // with pfHasDefault
  bool IsByRef() const noexcept { return (flags & pfOut) != 0; }
  bool IsOptional() const noexcept { return (flags & (pfOptional | pfHasDefault)) != 0; }
};

enum class MemberKind : std::uint8_t {
  Method,
  Property,     // read and write
  PropertyGet,  // read only
  PropertyPut,  // write only
};

// Calls one member on the object. self is what the interface's cast gave;
// args holds one pointer per parameter of the description (a left-out
// optional argument points at its default or at Missing); a property put
// gets one more, the value, last. The result pointer may be nil.
using MemberInvoker = std::function<void(void* self, std::span<AutoVariant* const> args, AutoVariant* result)>;

struct MemberDesc {
  std::string name;
  DispId id = 0;
  MemberKind kind = MemberKind::Method;
  AutoType resultType = AutoType::Void;  // a property: the type of its value
  std::vector<ParamDesc> params;         // a property: its index arguments
  std::string help;
  MemberInvoker invoke;  // method call or property get
  MemberInvoker put;     // property put

  bool IsProperty() const noexcept { return kind != MemberKind::Method; }
  bool CanGet() const noexcept { return kind != MemberKind::PropertyPut; }
  bool CanPut() const noexcept { return kind == MemberKind::Property || kind == MemberKind::PropertyPut; }
  int RequiredCount() const noexcept;
  // "function Add(A: I4; B: I4; C: I4 = 0): I4" style text for listings.
  std::string Signature() const;
};

// The description of one dispatch interface: its name, GUID and members,
// with the lookup tables of the dispatcher (built once, at construction).
class DispInterface {
 public:
  // cast: gives the pointer that the members' invokers expect, nil when the
  // object does not implement the interface. Without a cast the object
  // pointer itself (as IInterface*) is passed.
  using SelfCast = void* (*)(IInterface*);

  // Raises std::logic_error for two members with one DISPID or one name.
  DispInterface(std::string name, const TGuid& iid, std::vector<MemberDesc> members, SelfCast cast = nullptr,
                std::string help = {});
  DispInterface(const DispInterface&) = delete;
  DispInterface& operator=(const DispInterface&) = delete;
  DispInterface(DispInterface&&) noexcept;

  const std::string& Name() const noexcept { return name_; }
  const TGuid& Iid() const noexcept { return iid_; }
  const std::string& Help() const noexcept { return help_; }
  // Members in the order of the description.
  const std::vector<MemberDesc>& Members() const noexcept { return members_; }
  const MemberDesc* FindMember(DispId id) const noexcept;
  // By name, ignoring case (Cyrillic included); nil when none.
  const MemberDesc* FindMember(std::string_view name) const;
  DispId IdOfName(std::string_view name) const;  // kDispIdUnknown when none
  // The parameter number of a parameter name of the member, -1 when none.
  static int ParamIndex(const MemberDesc& m, std::string_view name);
  void* Cast(IInterface* obj) const noexcept;

 private:
  std::string name_;
  TGuid iid_;
  std::vector<MemberDesc> members_;
  SelfCast cast_;
  std::string help_;
  std::unordered_map<DispId, std::size_t> byId_;
  std::unordered_map<std::string, std::size_t> byName_;  // folded names
};

// Runs one Invoke on an object through a description: maps positional and
// named arguments onto the member's parameters, fills left-out optional
// ones with their defaults, calls the member and catches what it raises
// (kException with the message as description, source as given).
// excep may be nil.
HResult InvokeDescribed(const DispInterface& itf, void* self, DispId id, unsigned kind, DispParams& params,
                        AutoVariant* result, ExcepInfo* excep, const std::string& source);
// GetIDsOfNames through a description.
HResult IdsOfNamesDescribed(const DispInterface& itf, std::span<const std::string> names, std::span<DispId> ids);

// --- The dispatch interface --------------------------------------------------

struct IDispatch : virtual IInterface {
  // Description of the object's default dispatch interface; nil when it has
  // none. Valid as long as the object lives.
  virtual const DispInterface* GetTypeDescription() = 0;
  // names[0] is a member name, further names are names of its parameters;
  // ids receives one id per name (kDispIdUnknown for names not found, and
  // the result is then kUnknownName).
  virtual HResult GetIDsOfNames(std::span<const std::string> names, std::span<DispId> ids) = 0;
  // Calls a member by DISPID. result may be nil; it is cleared on entry.
  // excep may be nil; it is filled when the call fails.
  virtual HResult Invoke(DispId id, unsigned kind, DispParams& params, AutoVariant* result, ExcepInfo* excep) = 0;
};

// Implementation of IDispatch (and IGuidQuery for the described interfaces)
// over descriptions; the first description is the default interface.
class TDispatchImpl : public virtual IDispatch, public virtual IGuidQuery {
 public:
  const DispInterface* GetTypeDescription() override { return default_; }
  HResult GetIDsOfNames(std::span<const std::string> names, std::span<DispId> ids) override;
  HResult Invoke(DispId id, unsigned kind, DispParams& params, AutoVariant* result, ExcepInfo* excep) override;
  bool QueryByGuid(const TGuid& iid, Ptr<IInterface>& out) override;

  // Every described interface of the object, the default first.
  const std::vector<const DispInterface*>& DispInterfaces() const noexcept { return all_; }
  // A dispatch object that calls this object through another of its
  // described interfaces; nil when the GUID is none of them.
  Ptr<IDispatch> DispatchFor(const TGuid& iid);

 protected:
  explicit TDispatchImpl(const DispInterface& defaultItf, std::vector<const DispInterface*> more = {});
  TDispatchImpl(const TDispatchImpl& o) : IInterface(), IDispatch(), IGuidQuery(), default_(o.default_), all_(o.all_) {}
  ~TDispatchImpl() override = default;
  // The source named in the error information of failed calls.
  virtual std::string ErrorSource();

 private:
  void* selfFor(std::size_t index);
  const DispInterface* default_;
  std::vector<const DispInterface*> all_;
  std::vector<void*> selfCache_;
};

// The interfaces an object describes: those of TDispatchImpl, else the
// default description alone, else nothing.
std::vector<const DispInterface*> DescribedInterfaces(IInterface* obj);

// --- Callers' helpers (raise EOleException) -----------------------------------

struct NamedArg {
  std::string name;
  AutoVariant value;
};

// DISPID of a member name; raises EOleException (kUnknownName)
// "Неизвестное имя \"Foo\" (ISample)".
DispId DispIdOf(IDispatch* obj, std::string_view member);
// Calls by DISPID; the arguments may be changed by by-reference parameters.
AutoVariant DispInvoke(IDispatch* obj, DispId id, unsigned kind, std::span<AutoVariant> args,
                       std::span<const DispId> named = {});
// A method call (or a property read with arguments) by name.
AutoVariant DispCall(IDispatch* obj, std::string_view member, std::vector<AutoVariant> args = {},
                     std::vector<NamedArg> named = {});
AutoVariant DispGet(IDispatch* obj, std::string_view property, std::vector<AutoVariant> index = {});
void DispPut(IDispatch* obj, std::string_view property, AutoVariant value, std::vector<AutoVariant> index = {});

// --- Error information of safe calls ------------------------------------------

struct ErrorInfo {
  std::string source;
  std::string description;
};
// The error information of the last failed safe call of this thread.
void SetErrorInfo(ErrorInfo info);
// Takes the information (it is cleared); empty texts when there is none.
ErrorInfo GetErrorInfo();

// Runs f as a safe call: kOk, or the failing result of what f raised with
// its message kept as the thread's error information.
HResult SafeCallImpl(const std::string& source, const std::function<void()>& f) noexcept;
template <class F>
HResult SafeCall(const std::string& source, F&& f) noexcept {
  return SafeCallImpl(source, std::function<void()>(std::forward<F>(f)));
}
// Raises EOleException from a failing result and the thread's error
// information; does nothing for a success.
void CheckResult(HResult h);

}  // namespace vt

VT_INTERFACE_ID(vt::IInterface, "{00000000-0000-0000-C000-000000000046}")
VT_INTERFACE_ID(vt::IDispatch, "{00020400-0000-0000-C000-000000000046}")

#include "platform/automation/DispatchBinding.h"
