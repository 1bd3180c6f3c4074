// A layer's texts and small faces: context substitution, the extended
// context, cell hints, the update brackets, the object-adapter face, the
// internal objects and the text form of a layer.

#include "lib/layer/LayerTexts.h"

#include <exception>

#include "platform/itf/Controller.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/VariablesObject.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/automation/Dispatch.h"
#include "platform/host/Project.h"
#include "platform/core/Collections.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

std::size_t GetNodeStart(const std::string& text, const std::string& pattern, std::size_t position) {
  return text.find(pattern, position);
}

// The first "--" met opens the default text and the first '>' closes the node. scanStart must lie
// past the opening "<!--", or its own dashes would be taken for the separator. For "<!--x--5-->"
// with start 0 and scanStart 6, the default begins at 7 and ends before 8, the '>' is at 10, so
// the text becomes "5" and the answer is 1.
std::size_t ReplaceNode(std::size_t start, std::size_t scanStart, const Variant& value, std::string& text) {
  std::size_t pos = scanStart;
  std::size_t defaultStart = std::string::npos;
  std::size_t end = std::string::npos;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '-' && defaultStart == std::string::npos && pos > start + 1 && pos > 0 && text[pos - 1] == '-')
      defaultStart = pos + 1;
    if (c == '>') {
      end = pos;
      break;
    }
    ++pos;
  }
  // An unclosed node reaches to the last byte, so everything from start on is replaced.
  if (end == std::string::npos) end = text.empty() ? 0 : text.size() - 1;
  std::string replacement;
  // An empty string counts as no value, like a cleared one, and gives way to the default.
  if (!value.IsClear() && !value.AsString().empty()) {
    replacement = value.AsString();
  } else if (defaultStart != std::string::npos) {
    std::size_t defaultEnd = end;
    // Cuts the closing dashes off the default. In "<!--note-->" scanned from 4 those dashes were
    // themselves taken for the separator: the default would begin at 10 and end at 8, so the check
    // below leaves the replacement empty.
    if (end >= 2 && text.compare(end - 2, 3, "-->") == 0) defaultEnd = end - 2;
    if (defaultEnd > defaultStart) replacement = text.substr(defaultStart, defaultEnd - defaultStart);
  }
  const std::size_t after = std::min(end + 1, text.size());
  text = text.substr(0, start) + replacement + text.substr(after);
  return start + replacement.size();
}

namespace {

// Replaces every "<name>" ignoring case.
void replaceMarkerIgnoringCase(std::string& text, const std::string& marker, const std::string& by) {
  const std::string upperText = UpperCase(text);
  const std::string upperMarker = UpperCase(marker);
  // Offsets found in the upper-cased copy are applied to the original, which holds only while
  // upper-casing keeps the byte length. Otherwise the search falls back to the exact case.
  if (upperText.size() != text.size() || upperMarker.size() != marker.size()) {
    for (std::size_t p = text.find(marker); p != std::string::npos; p = text.find(marker, p + by.size()))
      text.replace(p, marker.size(), by);
    return;
  }
  std::string out;
  std::size_t pos = 0;
  // The search runs over the unchanged upper-cased copy, so a value that contains the marker
  // itself is not replaced again.
  for (std::size_t p = upperText.find(upperMarker); p != std::string::npos;
       p = upperText.find(upperMarker, p + marker.size())) {
    out.append(text, pos, p - pos);
    out += by;
    pos = p + marker.size();
  }
  out.append(text, pos, std::string::npos);
  text = std::move(out);
}

// Serves both forms of a name. They differ on an empty value: the marker becomes two single
// quotes, while the comment node takes its default.
void replaceName(std::string& result, const std::string& name, const Variant& value) {
  const std::string marker = "<" + name + ">";
  if (result.find(marker) != std::string::npos) {
    const std::string v = value.IsClear() ? std::string() : value.AsString();
    replaceMarkerIgnoringCase(result, marker, v.empty() ? "''" : v);
  }
  const std::string node = "<!--" + name + "--";
  std::size_t pos = GetNodeStart(result, node, 0);
  while (pos != std::string::npos) {
    // The scan starts on the second dash after the name: four bytes of "<!--", the name, one dash.
    // One byte later the separator would be missed and the default lost.
    const std::size_t resume = ReplaceNode(pos, pos + name.size() + 5, value, result);
    pos = GetNodeStart(result, node, resume);
  }
}

}  // namespace

// The handlers get the same object that is returned, so whatever they put into it reaches the
// caller.
Ptr<IVariables> TLayer::GetExtendedContext() {
  Ptr<IVariables> context = CoVariables::Create();
  if (contextParams_) context->Assign(contextParams_.get());
  FireEvent(kExtendedContextEvent, NewParams({{kExtendedContextParam, Variant(context)}}).get());
  return context;
}

// Fires the event only while the cached context is empty; ReplaceConstsInText asks for a new
// context on every call instead.
Ptr<IVariables> TLayer::GetCachedExtendedContext() {
  if (!cachedExtendedContext_) cachedExtendedContext_ = GetExtendedContext();
  return cachedExtendedContext_;
}

// Works in passes whose order matters: context names first, so that conditions see substituted
// values, then conditional nodes, and last the leftover comment nodes, a pass that would otherwise
// swallow the conditional ones.
std::string TLayer::ReplaceConstsInText(const std::string& text) {
  std::string result = text;
  Ptr<IVariables> context = GetExtendedContext();
  if (context && context->Count() > 0) {
    vt::ReplaceConstsInText(result, Variant(Ptr<IParamValues>(Make<TVariablesObject>(context))));
    for (int i = 0; i < context->Count(); ++i) {
      const std::string name = context->NameAt(i);
      if (name.empty()) continue;
      const Variant value = context->ValueAt(i);
      replaceName(result, name, value);
      // A name such as "$A" answers to "<A>" as well as "<$A>", and likewise in comment nodes.
      if (name[0] == '$' && name.size() > 1) replaceName(result, name.substr(1), value);
    }
  }
  // Conditional nodes.
  Ptr<ICallConditionEvaluator> evaluator;
  std::size_t pos = GetNodeStart(result, "<!--%", 0);
  while (pos != std::string::npos) {
    const std::size_t close = result.find("%--", pos + 5);
    // An unterminated or empty condition is skipped here and left to the last pass, which gives
    // "<!--%%--d-->" its default "d".
    if (close == std::string::npos || close <= pos + 5) {
      pos = GetNodeStart(result, "<!--%", pos + 1);
      continue;
    }
    const std::string expression = result.substr(pos + 5, close - pos - 5);
    // The evaluator is made only when a conditional node turns up and is then kept for the
    // following ones. If it cannot be made, the node takes its default and the next node tries
    // again.
    if (!evaluator) {
      try {
        evaluator = CreateController(kCompileCallConditionController).as<ICallConditionEvaluator>();
      } catch (const std::exception&) {
        evaluator = nullptr;
      }
    }
    Variant value = Variant::Null();
    if (evaluator) {
      try {
        // The bag carries the text as it was passed in, before any substitution, while the
        // expression comes from the substituted result.
        Ptr<IParamValues> bag = NewParams({{"ПодстановкаКонстант", Variant(true)},
                                           {"Строка", Variant(text)},
                                           {kLayerParam, Variant(Ptr<ILayer>(this))}});
        value = evaluator->EvaluateCondition("=" + expression, static_cast<ILayer*>(this), bag.get());
      } catch (const std::exception&) {
        value = Variant::Null();
      }
    }
    // Scanning from the closing "%--" keeps a '>' inside the expression, as in "a>1", from ending
    // the node.
    const std::size_t resume = ReplaceNode(pos, close, value, result);
    pos = GetNodeStart(result, "<!--%", resume);
  }
  // Every other comment node takes its default.
  pos = GetNodeStart(result, "<!--", 0);
  // Also catches nodes that substituted values brought into the text; ordinary comments without a
  // default vanish.
  while (pos != std::string::npos) {
    const std::size_t resume = ReplaceNode(pos, pos + 4, Variant::Null(), result);
    pos = GetNodeStart(result, "<!--", resume);
  }
  return result;
}

// Only kinds 0 and 3 have an event, and only kind 3 passes the source on. An empty answer means no
// custom hint.
std::string TLayer::GetCustomCellHint(const std::string& fieldName, const std::string& text,
                                      const Ptr<IInterface>& source, int kind) {
  const char* event = kind == 0 ? kCellHintEvent : kind == 3 ? kHandbookCellHintEvent : nullptr;
  if (!event) return {};
  bool connected = false;
  for (const std::string& name : GetDelegateNames())
    if (SameText(name, event)) connected = true;
  // Without a connected handler the text could not change, so neither the bag nor the event is
  // needed.
  if (!connected) return {};
  Ptr<IParamValues> bag = NewParams({{kCellHintTextParam, Variant(text)},
                                     {kFieldParam, Variant(fieldName)},
                                     {kLayerParam, Variant(Ptr<ILayer>(this))}});
  if (kind == 3) bag->Set_Value(kCellHintSourceParam, Variant(source));
  FireEvent(event, bag.get());
  const Variant after = bag->Get_Value(kCellHintTextParam);
  const std::string hint = after.IsClear() ? std::string() : after.AsString();
  // A text the handler left as it was is reported as no hint, so the caller can tell it from a
  // replaced one.
  return hint != text ? hint : std::string();
}

void TLayer::BeginUpdates() { FireEvent(kBeginUpdatesEvent, NewParams({{kLayerParam, Variant(Ptr<ILayer>(this))}}).get()); }

void TLayer::EndUpdates() { FireEvent(kEndUpdatesEvent, NewParams({{kLayerParam, Variant(Ptr<ILayer>(this))}}).get()); }

Ptr<IDispatch> ProjectLayersManDispatch() {
  Ptr<TLayersManager> manager = FindLayersManager();
  Ptr<IProject> project = manager ? manager->Project() : nullptr;
  if (!project) return nullptr;
  // The project answers the LayersMan of the type library by its GUID or
  // as its service "ILayersMan".
  Ptr<IInterface> man;
  if (Failed(QueryInterface(project.get(), kLayersManIid, man)) || !man) man = project->GetService("ILayersMan");
  return Query<IDispatch>(man);
}

Ptr<IDispatch> NewProjectLayerAdapter(ILayer& layer) {
  auto dispatch = ProjectLayersManDispatch();
  if (!dispatch) return nullptr;
  AutoVariant adapter = DispCall(dispatch.get(), "CreateNewAdapter", {AutoVariant::Unknown(&layer)});
  return adapter.IsInterface() ? adapter.AsDispatch() : nullptr;
}

Ptr<IInterface> TLayer::GetObjectAdapterItf() {
  // The adapter for outside clients; its work is bracketed by the update
  // events (the release closes the bracket).
  Ptr<IDispatch> adapter = NewProjectLayerAdapter(*this);
  // The bracket is not opened for a nil adapter, so no ReleaseObjectAdapterItf is due for one.
  if (!adapter) return nullptr;
  BeginUpdates();
  return Ptr<IInterface>(adapter);
}

void TLayer::ReleaseObjectAdapterItf() { EndUpdates(); }

// Builds one entry per detail name, each fetched for the ID of the current row. The ID stays 0
// when the data is closed or empty, or when the field is absent or null.
Ptr<IList> TLayer::GetInternalObjects() {
  if (!details_) return nullptr;
  Ptr<TArrayList> list = Make<TArrayList>();
  int id = 0;
  if (data_ && data_->Active() && !data_->IsEmpty())
    if (TField* f = data_->FindField("ID"); f && !f->IsNull()) id = f->AsInteger();
  for (const std::string& name : GetDetailsNames()) list->Add(Variant(GetDetailByID(id, name)));
  return list;
}

// Every name is followed by a blank, the last one too: details A and B give "A B ".
std::string TLayer::GetInternalObjectsName() {
  if (!details_) return {};
  std::string out;
  for (int i = 0; i < details_->Count(); ++i) out += details_->NameAt(i) + " ";
  return out;
}

std::string TLayer::GetInternalObjectName() { return GetAlias(); }

}  // namespace vt
