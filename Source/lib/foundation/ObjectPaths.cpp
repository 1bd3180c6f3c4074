/*
 * Resolves textual object paths by taking one segment off the front at a time and reading it
 * through an accessor chosen for the value reached so far. The reading and the writing walk both
 * recurse on the remainder, handing on an overriding accessor when the current one names it;
 * without one, the next call picks a default from the interfaces the value answers. The splitting
 * functions work on text alone and are shared by both walks. The adapter classes at the end give
 * factories, host variables, bags, lists and model objects one property interface, so the walks
 * need no code per kind of value.
 */
#include "lib/foundation/ObjectPaths.h"

#include "lib/foundation/Implementator.h"
#include "lib/foundation/VariablesObject.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Variables.h"
#include "platform/itf/EventedObject.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Common start of the splitters' error texts; each adds its reason in brackets and then the path
// or segment it was given.
const char* const kPathError = "Неверно задан путь к объекту ";

// The object a value holds, nil for every other value.
Ptr<IInterface> ObjectOfObjectPaths(const Variant& v) {
  return v.IsInterface() ? Ptr<IInterface>(v.InterfaceRaw()) : nullptr;
}

// Null, or an interface value holding no object: the walk ends there. An
// empty value goes on, so that an overriding accessor named for it is used.
bool IsNothing(const Variant& v) { return v.IsNull() || (v.IsInterface() && !v.InterfaceRaw()); }

// Nil means that there is no override, and callers then fall back to the default accessor. The
// out-parameter counts only when the call returns true.
Ptr<IPropsAccessor> OverridingAccessor(IPropsAccessor* accessor, const std::string& name) {
  Ptr<IPropsAccessor> result;
  if (!accessor || !accessor->CheckOverridingAccessor(name, result)) return nullptr;
  return result;
}

// The accessor of a value read under a name: the overriding one the
// current accessor names for it, else the value's default one.
Ptr<IPropsAccessor> AccessorOfValue(IPropsAccessor* accessor, const std::string& name, const Variant& value) {
  Ptr<IPropsAccessor> result = OverridingAccessor(accessor, name);
  return result ? result : GetDefaultPropsAccessor(value);
}

// The accessor behind a wrapped object: the object its GetObject gives, when
// that is another object that answers IPropsAccessor.
Ptr<IPropsAccessor> WrappedAccessor(const Variant& value) {
  // Used only after GetDefaultPropsAccessor found nothing for the outer object. A wrapper that
  // gives itself back counts as wrapping nothing.
  Ptr<IInterface> own = ObjectOfObjectPaths(value);
  Ptr<IImplementator> wrapper = Query<IImplementator>(own);
  if (!wrapper) return nullptr;
  Ptr<IInterface> inner = ObjectOfObjectPaths(wrapper->GetObject());
  if (!inner || inner == own) return nullptr;
  return Query<IPropsAccessor>(inner);
}

Ptr<IParamValues> PropRow(const std::string& name, int kind, const Variant& value) {
  return NewParams({{accPropParams[0], name}, {accPropParams[1], kind}, {accPropParams[2], value}});
}

// A whole non-negative decimal number (an element number of a list).
bool ParseIndex(const std::string& text, int& index) {
  // Nine digits at most keep the result within a 32-bit int (999999999). On "12" index goes 0, 1,
  // 12. After a failure index may hold a partial number, so callers must not use it then.
  if (text.empty() || text.size() > 9) return false;
  index = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    index = index * 10 + (c - '0');
  }
  return true;
}

// The process-wide object factory seen as one IObjectFactory.
class TProcessObjectFactory : public TBaseObject, public virtual IObjectFactory {
 public:
  bool ClassSupported(const std::string& className) override { return ObjectFactory().ClassSupported(className); }
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override {
    return ObjectFactory().CreateObject(className, params);
  }
  std::vector<std::string> GetSupportedClassNames() override { return ObjectFactory().GetFactoryNames(); }
  // Named objects win over factories of the same name.
  Ptr<IInterface> GetChild(const std::string& name) override {
    if (auto obj = ObjectFactory().GetObject(name)) return obj;
    return ObjectFactory().GetFactory(name);
  }
};

}  // namespace

void SplitPath(const std::string& pathIn, std::string& rest, std::string& head) {
  const std::string path = Trim(pathIn);
  const bool quoted = !path.empty() && path[0] == '"';
  // expected is a stack whose front is the character awaited next; "[" pushes a "]" on it. For
  // "a[b.c].d" it goes from "." to "]." at the first bracket, so the inner dot does not match; the
  // "]" brings it back to "." and the dot at position 6 empties it. That gives head "a[b.c]" and
  // rest "d".
  std::string expected = quoted ? "\"." : ".";
  // Starts past the opening quote, which would otherwise be taken for the closing one. Brackets
  // are tracked inside quotes too, so they have to balance there.
  std::size_t i = quoted ? 1 : 0;
  std::size_t stop = std::string::npos;
  for (; i < path.size() && !expected.empty(); ++i) {
    const char c = path[i];
    if (c == expected[0]) {
      expected.erase(0, 1);
      if (expected.empty()) stop = i;
    } else if (c == '[') {
      expected.insert(expected.begin(), ']');
    }
  }
  if (expected.empty()) {
    head = path.substr(0, stop);
    rest = Trim(std::string_view(path).substr(stop + 1));
  } else if (expected == ".") {
    // Only the separator is still awaited, so this is the last segment and nothing was left open.
    // An empty path ends here too, with an empty head.
    head = path;
    rest.clear();
  } else {
    // A bracket or quote was left open: "a[b" stops with "]" at the front, and that is the
    // character reported.
    throw Exception(std::string(kPathError) + "[ожидается символ \"" + expected[0] + "\"]: " + path);
  }
  // The head must end with its closing quote, so the index of a quoted segment belongs inside the
  // quotes: "\"a.b[c]\"" is accepted, while "\"a.b\"[c]" raises.
  if (quoted) {
    if (head.size() < 2 || head.back() != '"')
      throw Exception(std::string(kPathError) + "[ожидается закрывающая кавычка в конце]: " + path);
    head = head.substr(1, head.size() - 2);
  }
}

// Cuts at the first "[" and the final "]", so nested brackets stay whole in the index: "a[b[c]]"
// gives name a and index "b[c]". With "a[]" the index is empty and callers treat the segment as
// plain "a".
void SplitIndexedAttr(const std::string& head, std::string& index, std::string& name) {
  const std::size_t open = head.find('[');
  if (open == std::string::npos) {
    name = head;
    index.clear();
    return;
  }
  if (head.back() != ']')
    throw Exception(std::string(kPathError) + "[ожидается закрывающая скобка в конце]: " + head);
  name = head.substr(0, open);
  index = head.substr(open + 1, head.size() - open - 2);
}

void SplitLastSegment(const std::string& pathIn, std::string& owner, std::string& name, std::string& index) {
  const std::string path = Trim(pathIn);
  std::string current = path, rest, head;
  // Each remainder is shorter by at least the separator, so the loop ends. On leaving, current is
  // the last segment as written, quotes included; its length is needed below, where the unquoted
  // head would give a wrong cut. For "a.b[c]" the cut is at 6 - 4 = 2, leaving "a.".
  for (;;) {
    SplitPath(current, rest, head);
    if (rest.empty()) break;
    current = rest;
  }
  // The remainder is a suffix of the trimmed path; the owner is what stands
  // before it, without the separating ".".
  std::string before = Trim(std::string_view(path).substr(0, path.size() - current.size()));
  if (!before.empty() && before.back() == '.') before.pop_back();
  // Trimmed again because a blank may stand before the separator, as in "a .b".
  owner = Trim(before);
  SplitIndexedAttr(head, index, name);
}

// The order of the tests decides how an object answering several of these interfaces is read: a
// list or bag that is also an IObject is read by its elements or entries, not by its named
// properties.
Ptr<IPropsAccessor> GetDefaultPropsAccessor(const Variant& value) {
  Ptr<IInterface> obj = ObjectOfObjectPaths(value);
  if (!obj) return nullptr;
  if (auto factory = Query<IObjectFactory>(obj)) return Make<TObjectFactoryAccessor>(factory);
  if (auto accessor = Query<IPropsAccessor>(obj)) return accessor;
  if (auto vars = Query<IVariables>(obj)) return Make<TComVariablesAccessor>(vars);
  if (auto params = Query<IParamValues>(obj)) return Make<TParamValuesAccessor>(params);
  if (auto list = Query<IList>(obj)) return Make<TListAccessor>(list);
  if (auto object = Query<IObject>(obj)) return Make<TObjectPropsAccessor>(object);
  return nullptr;
}

// The tests before the split matter: a value holding no object gives null even for an empty path,
// and an empty path gives the value back without needing an accessor.
Variant FindValueInObjects(const Variant& value, const std::string& path, IPropsAccessor* accessor) {
  if (value.IsInterface() && !value.InterfaceRaw()) return Variant::Null();
  if (Trim(path).empty()) return value;

  Ptr<IPropsAccessor> current(accessor);
  if (!current) current = GetDefaultPropsAccessor(value);
  if (!current) {
    // Passes the same value with the inner accessor given, so the repeated call cannot come back
    // to this branch.
    if (auto inner = WrappedAccessor(value)) return FindValueInObjects(value, path, inner.get());
    return Variant::Null();
  }

  std::string rest, head, index, name;
  SplitPath(path, rest, head);
  SplitIndexedAttr(head, index, name);
  Variant result = current->Get_PropValue(name);
  if (!index.empty() && !IsNothing(result)) {
    Ptr<IPropsAccessor> indexed = AccessorOfValue(current.get(), name, result);
    result = indexed ? indexed->Get_PropValue(index) : Variant::Null();
    // The element now stands for the whole segment: for "a[b].c" the override for the step to "c"
    // is asked of the accessor that gave "b", under the name "b".
    current = indexed;
    name = index;
  }
  if (!IsNothing(result) && !rest.empty()) {
    // A nil next is normal: the recursive call then takes the default accessor of result.
    Ptr<IPropsAccessor> next = OverridingAccessor(current.get(), name);
    return FindValueInObjects(result, rest, next.get());
  }
  return result;
}

// Walks like FindValueInObjects but stops one name short, so that the last name or index is
// written instead of read. Missing steps end it silently, while errors raised by an accessor's own
// Set_PropValue reach the caller.
void SetValueInObjects(const Variant& targetIn, const std::string& path, const Variant& value,
                       IPropsAccessor* accessor) {
  if (!accessor && !ObjectOfObjectPaths(targetIn)) return;

  Ptr<IPropsAccessor> current(accessor);
  if (!current) current = GetDefaultPropsAccessor(targetIn);
  if (!current) {
    if (auto inner = WrappedAccessor(targetIn)) SetValueInObjects(targetIn, path, value, inner.get());
    return;
  }

  Variant target = targetIn;
  std::string rest, head, index, name;
  SplitPath(path, rest, head);
  SplitIndexedAttr(head, index, name);
  if (!index.empty()) {
    target = current->Get_PropValue(name);
    current = IsNothing(target) ? nullptr : AccessorOfValue(current.get(), name, target);
    // From here the index is the property to write and the object yielded by the name is the
    // target: writing "a[b]" reads "a" and sets "b" on it.
    name = index;
  }
  if (IsNothing(target) || !current) return;
  if (!rest.empty()) {
    Variant inner = current->Get_PropValue(name);
    Ptr<IPropsAccessor> next = OverridingAccessor(current.get(), name);
    SetValueInObjects(inner, rest, value, next.get());
  } else {
    current->Set_PropValue(name, value);
  }
}

Ptr<IConnectionPoints> FindHostForTarget(const Variant& value) { return Query<IConnectionPoints>(ObjectOfObjectPaths(value)); }

Ptr<IObjectFactory> ObjectFactoryItf() { return Make<TProcessObjectFactory>(); }

// ---- TObjectFactoryAccessor ------------------------------------------------

TObjectFactoryAccessor::TObjectFactoryAccessor(Ptr<IObjectFactory> factory) : factory_(std::move(factory)) {}
TObjectFactoryAccessor::~TObjectFactoryAccessor() = default;

// The factory is asked anew on each read and nothing is kept here, so reading the same path twice
// may call CreateObject twice.
Variant TObjectFactoryAccessor::Get_PropValue(const std::string& name) {
  if (!factory_) return Variant::Null();
  Ptr<IInterface> obj = factory_->CreateObject(name, nullptr);
  if (!obj) obj = factory_->GetChild(name);
  // "Объект[Имя]": the object the factory creates for the name, when
  // nothing of its own answers "Объект".
  if (!obj && name == kFactoryObjectProp) obj = factory_;
  return obj ? Variant(obj) : Variant::Null();
}

void TObjectFactoryAccessor::Set_PropValue(const std::string& name, const Variant&) {
  throw EIllegalArgumentException("TObjectFactoryAccessor", "Set_PropValue",
                                  "объекты фабрики доступны только для чтения: \"" + name + "\"");
}

// Declines every name, as the other adapters below do, so a path goes on with the default accessor
// of the value that was read.
bool TObjectFactoryAccessor::CheckOverridingAccessor(const std::string&, Ptr<IPropsAccessor>& accessor) {
  accessor = nullptr;
  return false;
}

// The value column stays empty so that listing the names creates no objects.
Ptr<IList> TObjectFactoryAccessor::EnumProps() {
  auto list = Make<TArrayList>();
  if (factory_)
    for (const auto& name : factory_->GetSupportedClassNames()) list->Add(Variant(PropRow(name, pkInterface, Variant())));
  return list;
}

// ---- TComVariablesAccessor -------------------------------------------------

TComVariablesAccessor::TComVariablesAccessor(Ptr<IVariables> variables) : variables_(std::move(variables)) {}
TComVariablesAccessor::~TComVariablesAccessor() = default;

Variant TComVariablesAccessor::Get_PropValue(const std::string& name) { return variables_->Value(name); }

void TComVariablesAccessor::Set_PropValue(const std::string& name, const Variant& value) {
  variables_->SetValue(name, NativeTypeToDispatch(value));
}

bool TComVariablesAccessor::CheckOverridingAccessor(const std::string&, Ptr<IPropsAccessor>& accessor) {
  accessor = nullptr;
  return false;
}

Ptr<IList> TComVariablesAccessor::EnumProps() {
  auto list = Make<TArrayList>();
  for (int i = 0, n = variables_->Count(); i < n; ++i)
    list->Add(Variant(PropRow(variables_->NameAt(i), pkInterface, variables_->ValueAt(i))));
  return list;
}

// ---- TParamValuesAccessor --------------------------------------------------

TParamValuesAccessor::TParamValuesAccessor(Ptr<IParamValues> params) : params_(std::move(params)) {}
TParamValuesAccessor::~TParamValuesAccessor() = default;

Variant TParamValuesAccessor::Get_PropValue(const std::string& name) {
  return params_->CheckValue(name) ? params_->Get_Value(name) : Variant::Null();
}

void TParamValuesAccessor::Set_PropValue(const std::string& name, const Variant& value) {
  params_->Set_Value(name, value);
}

bool TParamValuesAccessor::CheckOverridingAccessor(const std::string&, Ptr<IPropsAccessor>& accessor) {
  accessor = nullptr;
  return false;
}

Ptr<IList> TParamValuesAccessor::EnumProps() {
  auto list = Make<TArrayList>();
  for (const auto& name : params_->GetNames()) list->Add(Variant(PropRow(name, pkVariant, params_->Get_Value(name))));
  return list;
}

// ---- TListAccessor ---------------------------------------------------------

TListAccessor::TListAccessor(Ptr<IList> list) : list_(std::move(list)) {}
TListAccessor::~TListAccessor() = default;

Variant TListAccessor::Get_PropValue(const std::string& name) {
  int index = 0;
  // Digits are tried before the names, and leading zeros are accepted ("007" is element 7). A
  // number of ten or more digits is not parsed and reads as null like an unknown name.
  if (ParseIndex(name, index)) return index < list_->Count() ? list_->Get(index) : Variant::Null();
  if (SameText(name, "Count") || SameText(name, "Количество")) return list_->Count();
  return Variant::Null();
}

void TListAccessor::Set_PropValue(const std::string& name, const Variant& value) {
  int index = 0;
  if (!ParseIndex(name, index))
    throw EIllegalArgumentException("TListAccessor", "Set_PropValue", "ожидается номер элемента: \"" + name + "\"");
  list_->Set(index, value);
}

bool TListAccessor::CheckOverridingAccessor(const std::string&, Ptr<IPropsAccessor>& accessor) {
  accessor = nullptr;
  return false;
}

// Lists only the count; the elements can still be read by number.
Ptr<IList> TListAccessor::EnumProps() {
  auto list = Make<TArrayList>();
  list->Add(Variant(PropRow("Count", pkInteger, list_->Count())));
  return list;
}

// ---- TObjectPropsAccessor --------------------------------------------------

TObjectPropsAccessor::TObjectPropsAccessor(Ptr<IObject> object) : object_(std::move(object)) {}
TObjectPropsAccessor::~TObjectPropsAccessor() = default;

Variant TObjectPropsAccessor::Get_PropValue(const std::string& name) { return object_->Get_PropValue(name); }

void TObjectPropsAccessor::Set_PropValue(const std::string& name, const Variant& value) {
  object_->Set_PropValue(name, value);
}

bool TObjectPropsAccessor::CheckOverridingAccessor(const std::string&, Ptr<IPropsAccessor>& accessor) {
  accessor = nullptr;
  return false;
}

Ptr<IList> TObjectPropsAccessor::EnumProps() { return object_->EnumProps(); }

}  // namespace vt
