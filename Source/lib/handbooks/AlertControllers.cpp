/*
 * Shows a message at once, or gathers messages under a context and hands them over later as one
 * text. The save, get and flush controllers hold no state: each passes its parameters to the one
 * object GetLayerAlertManager finds, whose store_ maps a context to numbered entries. Saving
 * creates the store and the context on demand; reading joins the entries and by default drops the
 * context, so a second read gives an empty text.
 */
#include "lib/handbooks/AlertControllers.h"

#include "lib/screens/ShowAlert.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kDefaultContext = "Default";

// A parameter that is present but clear counts as not given, so TextOr and FlagOr use their
// fallbacks for it too.
bool Given(IParamValues* params, const char* name) {
  return params->CheckValue(name) && !params->Get_Value(name).IsClear();
}

std::string TextOr(IParamValues* params, const char* name, const std::string& fallback = std::string()) {
  return Given(params, name) ? params->Get_Value(name).AsString() : fallback;
}

bool FlagOr(IParamValues* params, const char* name, bool fallback) {
  return Given(params, name) ? params->Get_Value(name).AsBool() : fallback;
}

// SaveAlert and GetAlert both name the context through this, so what is saved under an empty name
// is found again under an empty name.
std::string ContextName(const std::string& context) { return context.empty() ? kDefaultContext : context; }

Ptr<IVariables> Child(IVariables& parent, const std::string& name) {
  if (!parent.Has(name)) return nullptr;
  const Variant v = parent.Value(name);
  return v.IsInterface() ? Query<IVariables>(v.AsInterface()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// TShowAlertController

void TShowAlertController::Perform(IParamValues* params) {
  CheckRequiredParams("TShowAlertController", params, {"Текст"});
  const int time = Given(params, "Время") ? params->Get_Value("Время").AsInt() : 5000;
  ShowAlert(params->Get_Value("Текст").AsString(), TextOr(params, "Заголовок"), time,
            FlagOr(params, "ВызватьОшибку", false));
}

void TShowAlertController::SaveAlert(const std::string& text, const std::string& context, bool noDuplicates,
                                     const std::string& source) {
  if (!store_) store_ = CoVariables::Create();
  const std::string name = ContextName(context);
  Ptr<IVariables> entries = Child(*store_, name);
  if (!entries) {
    entries = CoVariables::Create();
    store_->SetValue(name, Variant(Ptr<IInterface>(entries)));
  }
  // Text and source must both match: after "x" from "A", an "X" from "a" is dropped, but "x" from
  // "B" is added.
  if (noDuplicates)
    for (int i = 0; i < entries->Count(); ++i) {
      const Variant v = entries->ValueAt(i);
      Ptr<IVariables> entry = v.IsInterface() ? Query<IVariables>(v.AsInterface()) : nullptr;
      if (entry && SameText(entry->Value("Text").AsString(), text) &&
          SameText(entry->Value("Source").AsString(), source))
        return;
    }
  Ptr<IVariables> entry = CoVariables::Create();
  entry->SetValue("Text", Variant(text));
  entry->SetValue("Source", Variant(source));
  // The key is the count before the insert: "0", then "1". Entries are not removed singly, so that
  // number is free and GetAlert can walk from 0 to Count() - 1 in saving order.
  entries->SetValue(std::to_string(entries->Count()), Variant(Ptr<IInterface>(entry)));
}

void TShowAlertController::GetAlert(const std::string& context, bool reset, std::string& text) {
  text.clear();
  if (!store_) return;
  const std::string name = ContextName(context);
  Ptr<IVariables> entries = Child(*store_, name);
  if (!entries) return;
  if (entries->Count() == 0) return;
  for (int i = 0; i < entries->Count(); ++i) {
    Ptr<IVariables> entry = Child(*entries, std::to_string(i));
    if (!entry) continue;
    if (i > 0) text += "\n\r";
    text += entry->Value("Text").AsString();
  }
  // The whole context goes, so the next SaveAlert under this name numbers its entries from "0"
  // again.
  if (reset) store_->Remove(name);
}

void TShowAlertController::FlushContext(const std::string& context) {
  if (store_ && store_->Has(context)) store_->Remove(context);
}

void TShowAlertController::DoFinalize() {
  store_ = nullptr;
  TBaseObject::DoFinalize();
}

// ---------------------------------------------------------------------------
// The other three

Ptr<ILayerAlertManager> GetLayerAlertManager() {
  Ptr<IController> shared = CreateController(kShowAlertControllerName);
  // The query gives null when the registered controller lacks the alert interface; raising here
  // lets the callers use the result without a test.
  Ptr<ILayerAlertManager> manager = Query<ILayerAlertManager>(shared);
  if (!manager)
    throw Exception(std::string("GetLayerAlertManager: контроллер \"") + kShowAlertControllerName +
                    "\" не хранит предупреждений");
  return manager;
}

void TSaveAlertController::Perform(IParamValues* params) {
  CheckRequiredParams("TSaveAlertController", params, {"Текст"});
  GetLayerAlertManager()->SaveAlert(params->Get_Value("Текст").AsString(), TextOr(params, "Контекст"),
                                    FlagOr(params, "БезДублирования", false), TextOr(params, "Источник"));
}

void TGetAlertController::Perform(IParamValues* params) {
  std::string text;
  GetLayerAlertManager()->GetAlert(TextOr(params, "Контекст"), FlagOr(params, "Сбросить", true), text);
  // Written even when no alert was saved; the result is then an empty text.
  params->SetAsString("Результат", text);
}

void TFlushAlertController::Perform(IParamValues* params) {
  CheckRequiredParams("TFlushAlertController", params, {"Контекст"});
  GetLayerAlertManager()->FlushContext(params->Get_Value("Контекст").AsString());
}

}  // namespace vt
