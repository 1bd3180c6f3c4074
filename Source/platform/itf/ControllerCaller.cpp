/*
 * Calls a controller with parameters passed through mappings, and only when its conditions hold.
 * ParseParamsMapping turns text into mapping descriptions, which the caller collects. Perform then
 * checks the conditions, chooses a bag for the call, fills it from the sources, runs the
 * controller and hands the results back. The connection classes at the end describe a link between
 * a controller and a connection point, and attach or detach it.
 */
#include "platform/itf/ControllerCaller.h"

#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/text/Text.h"

namespace vt {

// ---- mapping descriptions ----

TCallerParamMappingDefImpl::TCallerParamMappingDefImpl(std::string paramName, std::string sourceName,
                                                       std::string sourceString, int direction, std::string converter)
    : paramName_(std::move(paramName)),
      sourceName_(std::move(sourceName)),
      sourceString_(std::move(sourceString)),
      converter_(std::move(converter)),
      direction_(direction) {}

TCallerParamMappingDefImpl::TCallerParamMappingDefImpl(ICallerParamMappingDef* source) {
  if (!source) return;
  paramName_ = source->Get_ParamName();
  sourceName_ = source->Get_SourceName();
  sourceString_ = source->Get_SourceString();
  direction_ = source->Get_Direction();
  converter_ = source->Get_Converter();
}

// Writes the notation ParseParamsMapping reads, leaving out the converter: parameter P with
// direction mdOut, source name S and source string x gives "P>S:x".
std::string TCallerParamMappingDefImpl::ToString() {
  const char* dir = direction_ == mdOut ? ">" : direction_ == mdInOut ? "<>" : "<";
  std::string src = sourceName_.empty() ? sourceString_ : sourceName_ + ":" + sourceString_;
  return paramName_ + dir + src;
}

// The first of "<", "=" or ">" ends the parameter name and sets the direction: "A=B" and "A<B" are
// in, "A>B" is out, "A<>B" is both. Empty items are skipped, so a trailing comma does no harm, but
// an item without a sign or without a name before it throws.
Ptr<IList> ParseParamsMapping(const std::string& text) {
  auto list = Make<TArrayList>();
  for (auto& raw : Split(text, ',')) {
    std::string item = Trim(raw);
    if (item.empty()) continue;
    auto pos = item.find_first_of("<=>");
    if (pos == std::string::npos || pos == 0)
      throw EIllegalArgumentException("", "ParseParamsMapping", "неверный элемент маппинга параметров \"" + item + "\"");
    int direction = mdIn;
    std::size_t next = pos + 1;
    if (item[pos] == '>') {
      direction = mdOut;
    } else if (item[pos] == '<' && next < item.size() && item[next] == '>') {
      direction = mdInOut;
      ++next;
    }
    std::string name = Trim(item.substr(0, pos));
    std::string source = Trim(item.substr(next));
    std::string sourceName, sourceString;
    auto colon = source.find(':');
    if (colon == std::string::npos) {
      sourceString = source;
    } else {
      sourceName = Trim(source.substr(0, colon));
      // Only the first colon splits, and blanks right after it are kept: "Константа: x" gives the
      // source string " x", so a constant may hold colons and leading blanks.
      sourceString = source.substr(colon + 1);
    }
    list->Add(Variant(Ptr<ICallerParamMappingDef>(
        Make<TCallerParamMappingDefImpl>(name, sourceName, sourceString, direction))));
  }
  return list;
}

// ---- TAbstractControllerCaller ----

TAbstractControllerCaller::TAbstractControllerCaller(Ptr<IController> controller, const std::string& mappingText)
    : controller_(std::move(controller)), mappings_(Make<TArrayList>()) {
  if (!Trim(mappingText).empty()) AddParamsMapping(ParseParamsMapping(mappingText).get());
}

void TAbstractControllerCaller::AddParamMapping(const Ptr<ICallerParamMappingDef>& mapping) {
  if (!mapping) throw EIllegalArgumentException(this, "AddParamsMapping", "описание передачи параметра не задано");
  mappings_->Add(Variant(mapping));
}

void TAbstractControllerCaller::AddParamsMapping(IList* mappings) {
  if (!mappings) return;
  for (int i = 0, n = mappings->Count(); i < n; ++i) {
    Variant v = mappings->Get(i);
    // Elements are added as they are checked: if element 2 is no mapping, 0 and 1 are already in
    // the list when this throws.
    auto m = v.IsInterface() ? v.AsItf<ICallerParamMappingDef>() : nullptr;
    if (!m)
      throw EIllegalArgumentException(this, "AddParamsMapping",
                                      "элемент " + std::to_string(i) + " не является описанием передачи параметра");
    AddParamMapping(m);
  }
}

void TAbstractControllerCaller::AddCondition(const std::string& text) {
  if (Trim(text).empty()) return;
  conditions_.push_back(text);
  // Runs parallel to conditions_, index for index; a null slot means the condition is not compiled
  // yet.
  compiled_.push_back(nullptr);
}

// All conditions must hold, and the first false one ends the check, leaving later ones uncompiled.
// Without conditions the compiler controller is not requested, so it need not be registered.
bool TAbstractControllerCaller::CheckConditions(IParamValues* params) {
  if (conditions_.empty()) return true;
  Ptr<IControllerConditionCompiler> compiler;
  for (std::size_t i = 0; i < conditions_.size(); ++i) {
    if (!compiler) {
      compiler = Query<IControllerConditionCompiler>(CreateController(kConditionCompilerName));
      if (!compiler)
        throw EBaseException(this, "CheckConditions",
                             std::string("контроллер \"") + kConditionCompilerName +
                                 "\" не поддерживает компиляцию условий вызова");
    }
    if (!compiled_[i]) {
      auto c = Make<TControllerCallerCondition>();
      compiler->CompileExpression(conditions_[i], *c);
      // Stored only after compiling succeeds, so a condition that threw is compiled again on the
      // next call.
      compiled_[i] = c;
    }
    // A reference of its own keeps the compiled condition alive during evaluation, even if
    // DoFinalize clears the slot meanwhile.
    Ptr<TControllerCallerCondition> c = compiled_[i];
    if (!compiler->ExpressionResult(this, params, *c)) return false;
  }
  return true;
}

// Without mappings the controller works on the caller's own bag and what it writes there is seen
// directly. With mappings it gets an empty bag, and only mapped values pass in or out.
Ptr<IParamValues> TAbstractControllerCaller::GetParamsForCall(IParamValues* params) {
  if (mappings_->Count() == 0) return Ptr<IParamValues>(params);
  return NewParams();
}

Variant TAbstractControllerCaller::PrepareValue(const Variant& value, ICallerParamMappingDef* mapping) {
  return value;
}

// False means there is no value, and Perform then leaves the parameter unset. An unknown source
// name also gives false, whereas SetValueToSource throws for one.
bool TAbstractControllerCaller::GetValueFromSource(IParamValues* params, const std::string& sourceName, Variant& value,
                                                   const std::string& sourceString) {
  if (sourceName.empty() || sourceName == "Параметры") {
    if (!params || !params->CheckValue(sourceString)) return false;
    value = params->Get_Value(sourceString);
    return true;
  }
  if (sourceName == "Константа") {
    value = Variant(sourceString);
    return true;
  }
  if (sourceName == "Фабрика") {
    auto obj = ObjectFactory().GetObject(sourceString);
    if (!obj) return false;
    value = Variant(obj);
    return true;
  }
  if (sourceName == "Настройки") {
    if (!SystemProperties::Has(sourceString)) return false;
    value = Variant(SystemProperties::Get(sourceString));
    return true;
  }
  if (sourceName == "Контроллер") {
    auto c = CreateController(sourceString);
    // The nested controller runs on a clone, so entries it sets do not land in the caller's bag;
    // only its result entry is taken.
    auto bag = params ? params->CloneBag() : NewParams();
    c->Perform(bag.get());
    if (!bag->CheckValue(kResultParam)) return false;
    value = bag->Get_Value(kResultParam);
    return true;
  }
  return false;
}

void TAbstractControllerCaller::SetValueToSource(IParamValues* params, const std::string& sourceName,
                                                 const Variant& value, const std::string& sourceString) {
  if (sourceName.empty() || sourceName == "Параметры") {
    if (params) params->Set_Value(sourceString, value);
    return;
  }
  if (sourceName == "Настройки") {
    SystemProperties::Set(sourceString, value.AsString());
    return;
  }
  // Constants, factory objects and controllers can only be read. An out mapping to one of them
  // throws here after the controller has already run.
  throw EIllegalArgumentException(this, "SetValueToSource",
                                  "источник \"" + sourceName + "\" не принимает значений (\"" + sourceString + "\")");
}

void TAbstractControllerCaller::Perform(IParamValues* params) {
  if (!controller_) throw EBaseException(this, "Perform", "контроллер не задан");
  Ptr<IParamValues> own;
  // The local pointer owns the new bag until the call ends, since params itself is a bare pointer.
  if (!params) params = (own = NewParams()).get();
  if (!CheckConditions(params)) return;
  Ptr<IList> mappings = mappings_;
  Ptr<IParamValues> callParams = GetParamsForCall(params);
  if (!callParams) callParams = NewParams();
  const bool separate = callParams.get() != params;
  // The mappings are copied first, so the in and out passes see the same set even if the
  // controller adds mappings to this caller while running.
  std::vector<Ptr<ICallerParamMappingDef>> items;
  for (int i = 0, n = mappings->Count(); i < n; ++i)
    if (auto m = mappings->Get(i).AsItf<ICallerParamMappingDef>()) items.push_back(m);
  for (auto& m : items) {
    int dir = m->Get_Direction();
    if (dir != mdIn && dir != mdInOut) continue;
    Variant v;
    // A source without a value leaves the entry absent instead of null, which matters to
    // controllers that test for presence.
    if (GetValueFromSource(params, m->Get_SourceName(), v, m->Get_SourceString()))
      callParams->Set_Value(m->Get_ParamName(), PrepareValue(v, m.get()));
  }
  // Holds the controller through its own call, as DoFinalize may drop the member meanwhile.
  Ptr<IController> controller = controller_;
  controller->Perform(callParams.get());
  for (auto& m : items) {
    int dir = m->Get_Direction();
    if (dir != mdOut && dir != mdInOut) continue;
    std::string name = m->Get_ParamName();
    // A result the controller did not set leaves the target's old value in place.
    if (!callParams->CheckValue(name)) continue;
    // In a shared bag a mapping such as "A<>A" would write the entry onto itself. One with a
    // converter still goes through PrepareValue.
    if (!separate && SameText(name, m->Get_SourceString()) &&
        (m->Get_SourceName().empty() || m->Get_SourceName() == "Параметры") && m->Get_Converter().empty())
      continue;  // the entry already is where it goes
    SetValueToSource(params, m->Get_SourceName(), PrepareValue(callParams->Get_Value(name), m.get()),
                     m->Get_SourceString());
  }
}

void TAbstractControllerCaller::DoFinalize() {
  controller_ = nullptr;
  // Replaced by an empty list, not null, because the mapping methods use it unchecked. The
  // compiled slots keep their number to stay in step with conditions_.
  mappings_ = Make<TArrayList>();
  compiled_.assign(compiled_.size(), nullptr);
  TBaseObject::DoFinalize();
}

// ---- TControllerConnectionDefImpl ----

TControllerConnectionDefImpl::TControllerConnectionDefImpl() : mappings_(Make<TArrayList>()) {}

// Mappings are copied one by one into new objects, so later changes to the source's descriptions
// do not show here; elements that are not mappings are dropped.
TControllerConnectionDefImpl::TControllerConnectionDefImpl(IControllerConnectionDef* source)
    : mappings_(Make<TArrayList>()) {
  if (!source) return;
  objectPath_ = source->Get_ObjectPath();
  pointName_ = source->Get_PointName();
  controllerName_ = source->Get_ControllerName();
  disabled_ = source->Get_Disabled();
  priority_ = source->Get_Priority();
  condition_ = source->Get_Condition();
  if (auto list = source->Get_ParamsMapping())
    for (int i = 0, n = list->Count(); i < n; ++i) {
      auto m = list->Get(i).AsItf<ICallerParamMappingDef>();
      if (m) mappings_->Add(Variant(Ptr<ICallerParamMappingDef>(Make<TCallerParamMappingDefImpl>(m.get()))));
    }
}

// ---- TControllerConnection ----

TControllerConnection::TControllerConnection(Ptr<IConnectionPoints> points, Ptr<IController> controller,
                                             std::string objectPath, std::string pointName)
    : points_(std::move(points)),
      controller_(std::move(controller)),
      objectPath_(std::move(objectPath)),
      pointName_(std::move(pointName)) {}

void TControllerConnection::Connect(const Ptr<IConnectionPoints>& points) {
  // Detaching first keeps the connection on at most one set of points.
  Disconnect();
  if (!points) return;
  points->ConnectController(pointName_, controller_);
  // Remembered only after ConnectController returns, so if it throws there is nothing to
  // disconnect later.
  points_ = points;
}

void TControllerConnection::Disconnect() {
  if (!points_) return;
  Ptr<IConnectionPoints> p = std::move(points_);
  // Cleared before the call out, so a nested or repeated Disconnect finds nothing left to detach.
  // Points given to the constructor count as already connected.
  points_ = nullptr;
  p->DisconnectController(pointName_, controller_);
}

void TControllerConnection::DoFinalize() {
  // Only the references are released; DisconnectController is not called from here.
  points_ = nullptr;
  controller_ = nullptr;
  TBaseObject::DoFinalize();
}

}  // namespace vt
