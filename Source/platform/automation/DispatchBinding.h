/*
 * Turns pointers to C++ member functions into the MemberDesc records that a DispInterface is built
 * from. Method and Property calls first produce binding objects that just hold the name, DISPID,
 * member pointer and parameter specs; DescribeInterface then has each one make its MemberDesc for
 * interface I, deducing parameter and result kinds from the signature. At call time the stored
 * invoker casts self back to I, converts the arguments through AutoArg, calls the member, stores
 * the result and writes by-reference parameters back. Name lookup, argument counting and filling
 * in of defaults happen before an invoker runs, so it relies on receiving one pointer per C++
 * parameter.
 */
#pragma once
// Binding of C++ member functions into dispatch descriptions: included by
// Dispatch.h, not on its own. The kinds of arguments and results come from
// the C++ types (AutoArg); names, optional arguments and defaults from the
// parameter specs (Arg, Opt).

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace vt {


// --- Conversion of C++ values at the boundary --------------------------------

template <class T, class = void>
struct AutoArg;  // not defined for types that cannot cross the boundary

// In this and the other scalar specializations, From tests IsMissing first: a left-out optional
// argument without default arrives as Missing and has to become the zero value here, before a
// conversion such as AsBool sees it.
template <>
struct AutoArg<bool> {
  static constexpr AutoType type = AutoType::Bool;
  static bool From(const AutoVariant& v) { return v.IsMissing() ? false : v.AsBool(); }
  static AutoVariant To(bool b) { return AutoVariant(b); }
};
template <>
struct AutoArg<std::int16_t> {
  static constexpr AutoType type = AutoType::I2;
  static std::int16_t From(const AutoVariant& v) { return v.IsMissing() ? 0 : v.AsI2(); }
  static AutoVariant To(std::int16_t x) { return AutoVariant(x); }
};
template <>
struct AutoArg<int> {
  static constexpr AutoType type = AutoType::I4;
  static int From(const AutoVariant& v) { return v.IsMissing() ? 0 : v.AsInt(); }
  static AutoVariant To(int x) { return AutoVariant(x); }
};
template <>
struct AutoArg<std::uint32_t> {
  static constexpr AutoType type = AutoType::UI4;
  static std::uint32_t From(const AutoVariant& v) { return v.IsMissing() ? 0u : v.AsUInt(); }
  static AutoVariant To(std::uint32_t x) { return AutoVariant(x); }
};
template <>
struct AutoArg<long> {
  // The width of long depends on the platform, so the kind is given as Variant rather than a fixed
  // integer kind, and reading goes through the 64-bit conversion.
  static constexpr AutoType type = AutoType::Variant;
  static long From(const AutoVariant& v) { return v.IsMissing() ? 0 : static_cast<long>(v.AsInt64()); }
  static AutoVariant To(long x) { return AutoVariant(x); }
};
template <>
struct AutoArg<long long> {
  static constexpr AutoType type = AutoType::Variant;
  static long long From(const AutoVariant& v) { return v.IsMissing() ? 0 : v.AsInt64(); }
  static AutoVariant To(long long x) { return AutoVariant(x); }
};
template <>
struct AutoArg<double> {
  static constexpr AutoType type = AutoType::R8;
  static double From(const AutoVariant& v) { return v.IsMissing() ? 0.0 : v.AsDouble(); }
  static AutoVariant To(double x) { return AutoVariant(x); }
};
template <>
struct AutoArg<std::string> {
  static constexpr AutoType type = AutoType::Text;
  static std::string From(const AutoVariant& v) { return v.IsMissing() ? std::string() : v.AsString(); }
  static AutoVariant To(const std::string& s) { return AutoVariant(s); }
};
template <>
struct AutoArg<AutoVariant> {
  static constexpr AutoType type = AutoType::Variant;
  // Missing is passed on rather than replaced by a zero value, so a member with an AutoVariant
  // parameter can tell a left-out argument from a given one. Dereferencing hands over the value,
  // not the reference to the caller's variable.
  static AutoVariant From(const AutoVariant& v) { return v.Deref(); }
  static AutoVariant To(const AutoVariant& v) { return v.Deref(); }
};
template <>
struct AutoArg<Variant> {
  static constexpr AutoType type = AutoType::Variant;
  static Variant From(const AutoVariant& v) { return FromAutoVariant(v); }
  static AutoVariant To(const Variant& v) { return ToAutoVariant(v); }
};
template <>
struct AutoArg<Ptr<IParamValues>> {
  static constexpr AutoType type = AutoType::Variant;
  static Ptr<IParamValues> From(const AutoVariant& v) { return AutoVariantToParams(v); }
  static AutoVariant To(const Ptr<IParamValues>& p) { return AutoVariant(p); }
};
template <class T>
struct AutoArg<Ptr<T>, std::enable_if_t<!std::is_same_v<T, IParamValues>>> {
  // T must be a complete type where this is instantiated, because is_base_of inspects its bases.
  // IDispatch itself counts as its own base and so gives Dispatch.
  static constexpr AutoType type = std::is_base_of_v<IDispatch, T> ? AutoType::Dispatch : AutoType::Unknown;
  static Ptr<T> From(const AutoVariant& v) { return v.IsMissing() ? Ptr<T>() : v.template AsItf<T>(); }
  static AutoVariant To(const Ptr<T>& p) { return AutoVariant(p); }
};

// --- Parameter specs -----------------------------------------------------------

struct ParamSpec {
  std::string name;
  bool optional = false;
  bool hasDefault = false;
  AutoVariant defaultValue;
};
// A required parameter.
inline ParamSpec Arg(std::string name) { return ParamSpec{std::move(name), false, false, {}}; }
// An optional parameter without default: the member gets Missing (an
// AutoVariant parameter) or the type's zero value.
inline ParamSpec Opt(std::string name) { return ParamSpec{std::move(name), true, false, {}}; }
// An optional parameter with its default.
inline ParamSpec Opt(std::string name, AutoVariant defaultValue) {
  return ParamSpec{std::move(name), true, true, std::move(defaultValue)};
}

namespace detail {

// The plain type in which an argument is held during the call: both const std::string& and
// std::string& are held as std::string.
template <class A>
using ArgValue = std::remove_cvref_t<A>;
// True for int&, false for int and const std::string&: a reference to const is input and must not
// be written back.
template <class A>
inline constexpr bool kByRef = std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>;

template <class A>
void WriteBack(AutoVariant& slot, const ArgValue<A>& value) {
  // For a by-value or const parameter this compiles to nothing. Otherwise Deref picks the target:
  // the caller's variable for a ByRef argument, the argument itself for a plain one.
  if constexpr (kByRef<A>) slot.Deref() = AutoArg<ArgValue<A>>::To(value);
}

template <class R, class Obj, class Fn, class... A, std::size_t... N>
void CallWith(Obj* obj, Fn fn, std::span<AutoVariant* const> args, AutoVariant* result, std::index_sequence<N...>) {
  // All arguments are converted, left to right, before the member runs, so a failing conversion
  // prevents the call. The member works on these copies; if it raises, neither result nor
  // arguments have been touched. With x = 5 passed ByRef to Twice(int&), the tuple holds 5, the
  // member makes it 10, and the write-back at the end stores 10 in x. If two by-reference
  // arguments share one target, the later parameter's value remains.
  std::tuple<ArgValue<A>...> vals{AutoArg<ArgValue<A>>::From(args[N]->Deref())...};
  if constexpr (std::is_void_v<R>) {
    (obj->*fn)(std::get<N>(vals)...);
    if (result) *result = AutoVariant();
  } else {
    auto r = (obj->*fn)(std::get<N>(vals)...);
    if (result) *result = AutoArg<std::remove_cvref_t<R>>::To(r);
  }
  (WriteBack<A>(*args[N], std::get<N>(vals)), ...);
}

template <class... A>
std::vector<ParamDesc> MakeParams(const std::vector<ParamSpec>& specs) {
  std::vector<ParamDesc> out;
  // The extra last element keeps both arrays non-empty for a member without parameters, since C++
  // has no zero-length arrays; the loop never reads it.
  constexpr AutoType types[] = {AutoArg<ArgValue<A>>::type..., AutoType::Void};
  constexpr bool byRef[] = {kByRef<A>..., false};
  for (std::size_t i = 0; i < sizeof...(A); ++i) {
    ParamDesc p;
    p.type = types[i];
    // Example: an int parameter with Opt("C", 0) ends up with 1 + 16 + 32 = 49, an int& with
    // Arg("Value") with 1 + 2 = 3.
    p.flags = pfIn | (byRef[i] ? pfOut : 0u);
    if (i < specs.size()) {
      p.name = specs[i].name;
      if (specs[i].optional) p.flags |= pfOptional;
      if (specs[i].hasDefault) {
        p.flags |= pfHasDefault;
        p.defaultValue = specs[i].defaultValue;
      }
    } else {
      // The signature decides the number of parameters, not the specs: with one spec for two
      // parameters the second is called "Param2", and surplus specs are ignored. Setters depend on
      // this, as their value parameter normally has no spec.
      p.name = "Param" + std::to_string(i + 1);
    }
    out.push_back(std::move(p));
  }
  return out;
}

template <class I, class T, class R, class Fn, class... A>
MemberInvoker MakeInvoker(Fn fn) {
  return [fn](void* self, std::span<AutoVariant* const> args, AutoVariant* result) {
    T* obj = static_cast<I*>(self);
    CallWith<R, T, Fn, A...>(obj, fn, args, result, std::index_sequence_for<A...>{});
  };
}

// Left undefined, so a member pointer that fits neither specialization below stops compilation.
// That includes noexcept members, since noexcept is part of the function type.
template <class Sig>
struct MemberSig;
template <class T, class R, class... A>
struct MemberSig<R (T::*)(A...)> {
  using Class = T;
  using Result = R;
  template <class I, class Fn>
  static MemberInvoker Invoker(Fn fn) {
    return MakeInvoker<I, T, R, Fn, A...>(fn);
  }
  static std::vector<ParamDesc> Params(const std::vector<ParamSpec>& specs) { return MakeParams<A...>(specs); }
  static constexpr std::size_t arity = sizeof...(A);
};
template <class T, class R, class... A>
struct MemberSig<R (T::*)(A...) const> {
  using Class = T;
  using Result = R;
  template <class I, class Fn>
  static MemberInvoker Invoker(Fn fn) {
    return [fn](void* self, std::span<AutoVariant* const> args, AutoVariant* result) {
      // A const member can only be bound through this specialization, const being part of the
      // pointer's type; the object is then passed on as const T.
      const T* obj = static_cast<I*>(self);
      CallWith<R, const T, Fn, A...>(obj, fn, args, result, std::index_sequence_for<A...>{});
    };
  }
  static std::vector<ParamDesc> Params(const std::vector<ParamSpec>& specs) { return MakeParams<A...>(specs); }
  static constexpr std::size_t arity = sizeof...(A);
};

template <class R>
constexpr AutoType ResultType() {
  // void needs its own branch because AutoArg<void> is not defined; the discarded branch is not
  // instantiated.
  if constexpr (std::is_void_v<R>) return AutoType::Void;
  else return AutoArg<std::remove_cvref_t<R>>::type;
}

}  // namespace detail

// --- Member binders -------------------------------------------------------------

template <class Fn>
struct MethodBinding {
  std::string name;
  DispId id;
  Fn fn;
  std::vector<ParamSpec> params;
  std::string help;
  template <class I>
  MemberDesc Make() const {
    using S = detail::MemberSig<Fn>;
    MemberDesc m;
    m.name = name;
    m.id = id;
    m.kind = MemberKind::Method;
    m.resultType = detail::ResultType<typename S::Result>();
    m.params = S::Params(params);
    m.help = help;
    m.invoke = S::template Invoker<I>(fn);
    return m;
  }
};

template <class Get, class Put>
struct PropertyBinding {
  std::string name;
  DispId id;
  Get get;  // nullptr_t when write-only
  Put put;  // nullptr_t when read-only
  std::vector<ParamSpec> params;
  std::string help;
  template <class I>
  MemberDesc Make() const {
    MemberDesc m;
    m.name = name;
    m.id = id;
    m.help = help;
    constexpr bool hasGet = !std::is_same_v<Get, std::nullptr_t>;
    constexpr bool hasPut = !std::is_same_v<Put, std::nullptr_t>;
    m.kind = hasGet && hasPut ? MemberKind::Property : hasGet ? MemberKind::PropertyGet : MemberKind::PropertyPut;
    if constexpr (hasGet) {
      using S = detail::MemberSig<Get>;
      m.resultType = detail::ResultType<typename S::Result>();
      // With a getter, the index parameters are described from its signature alone. The setter
      // must take the same ones plus the value; nothing here compares the two.
      m.params = S::Params(params);
      m.invoke = S::template Invoker<I>(get);
    }
    if constexpr (hasPut) {
      using P = detail::MemberSig<Put>;
      if constexpr (!hasGet) {
        // Without a getter, the setter's last parameter is the value: its type becomes the
        // property's type and it is removed from the index list. Set_Item(int, const AutoVariant&)
        // with {Arg("Index")} gives Index and Param2, of which Index stays and Variant becomes the
        // result type.
        auto all = P::Params(params);
        m.resultType = all.empty() ? AutoType::Variant : all.back().type;
        if (!all.empty()) all.pop_back();
        m.params = std::move(all);
      }
      // This invoker reads one argument more than m.params lists, the value at the end.
      m.put = P::template Invoker<I>(put);
    }
    return m;
  }
};

// A method: Method("Add", 1, &ISample::Add, {Arg("A"), Opt("B", 0)}).
template <class Fn>
MethodBinding<Fn> Method(std::string name, DispId id, Fn fn, std::vector<ParamSpec> params = {},
                         std::string help = {}) {
  return MethodBinding<Fn>{std::move(name), id, fn, std::move(params), std::move(help)};
}
// A read/write property; params are its index arguments (the setter takes
// them first and the value last).
template <class Get, class Put>
PropertyBinding<Get, Put> Property(std::string name, DispId id, Get get, Put put, std::vector<ParamSpec> params = {},
                                   std::string help = {}) {
  return PropertyBinding<Get, Put>{std::move(name), id, get, put, std::move(params), std::move(help)};
}
template <class Get>
PropertyBinding<Get, std::nullptr_t> PropertyGet(std::string name, DispId id, Get get,
                                                 std::vector<ParamSpec> params = {}, std::string help = {}) {
  return PropertyBinding<Get, std::nullptr_t>{std::move(name), id, get, nullptr, std::move(params), std::move(help)};
}
template <class Put>
PropertyBinding<std::nullptr_t, Put> PropertyPut(std::string name, DispId id, Put put,
                                                 std::vector<ParamSpec> params = {}, std::string help = {}) {
  return PropertyBinding<std::nullptr_t, Put>{std::move(name), id, nullptr, put, std::move(params), std::move(help)};
}

namespace detail {
template <class I, class B>
MemberDesc MakeMember(const B& b) {
  // A ready MemberDesc passes unchanged, so hand-written closures can stand beside bindings in one
  // description. Their self is also the I* from CastTo.
  if constexpr (std::is_same_v<B, MemberDesc>) return b;
  else return b.template Make<I>();
}
template <class I>
void* CastTo(IInterface* obj) {
  return obj ? static_cast<void*>(dynamic_cast<I*>(obj)) : nullptr;
}
}  // namespace detail

// The description of interface I (its GUID from VT_INTERFACE_ID) from its
// member bindings: DescribeInterface<ISample>("ISample", Method(...), ...).
template <class I, class... B>
DispInterface DescribeInterface(std::string name, const B&... members) {
  // The pack expands in argument order, which becomes the order of Members(). DispInterface cannot
  // be copied, but the returned temporary is constructed directly in the caller's variable.
  return DispInterface(std::move(name), IidOf<I>(), std::vector<MemberDesc>{detail::MakeMember<I>(members)...},
                       &detail::CastTo<I>);
}
// The same with a help string for listings.
template <class I, class... B>
DispInterface DescribeInterfaceWithHelp(std::string name, std::string help, const B&... members) {
  return DispInterface(std::move(name), IidOf<I>(), std::vector<MemberDesc>{detail::MakeMember<I>(members)...},
                       &detail::CastTo<I>, std::move(help));
}

}  // namespace vt
