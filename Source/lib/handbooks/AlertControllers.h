#pragma once
// Alerts: short messages for the user, shown at once in the host's alert
// window or collected under a context name while a longer operation runs
// and handed over later as one text. Four controllers share one store, kept
// by the shared "Платформа.Подсказки.ПоказатьПредупреждение"; the other
// three find it by that name (GetLayerAlertManager).
//
//   Perform("Платформа.Подсказки.СохранитьТекст", {"Текст": "...", "Контекст": "Импорт"});
//   Perform("Платформа.Подсказки.ПолучитьТекст", {"Контекст": "Импорт"});  // "Результат"
//
// Store: context name ("Default" for an empty one) -> entries "0", "1", ...
// -> "Text" and "Source"; all levels are host named-values objects.

#include <string>

#include "platform/core/BaseObject.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kShowAlertControllerName = "Платформа.Подсказки.ПоказатьПредупреждение";
inline constexpr const char* kSaveAlertControllerName = "Платформа.Подсказки.СохранитьТекст";
inline constexpr const char* kGetAlertControllerName = "Платформа.Подсказки.ПолучитьТекст";
inline constexpr const char* kFlushAlertControllerName = "Платформа.Подсказки.СброситьКонтекст";

struct ILayerAlertManager : virtual IInterface {
  // Adds the text under the context; with noDuplicates an entry of the same
  // text and source (case ignored) keeps it from being added again.
  virtual void SaveAlert(const std::string& text, const std::string& context, bool noDuplicates,
                         const std::string& source) = 0;
  // The texts of the context in order joined by LF CR; empty when there is
  // no such context. reset removes the context afterwards.
  virtual void GetAlert(const std::string& context, bool reset, std::string& text) = 0;
  // Removes the context named exactly so (an empty name is not "Default").
  virtual void FlushContext(const std::string& context) = 0;
};

// "Платформа.Подсказки.ПоказатьПредупреждение": requires "Текст"; optional
// "Заголовок", "Время" (5000 ms), "ВызватьОшибку" (false). Shows the text
// through the host's alert service (ShowAlert); keeps the alert store.
class TShowAlertController : public TBaseObject, public virtual IController, public virtual ILayerAlertManager {
 public:
  void Perform(IParamValues* params) override;
  void SaveAlert(const std::string& text, const std::string& context, bool noDuplicates,
                 const std::string& source) override;
  void GetAlert(const std::string& context, bool reset, std::string& text) override;
  void FlushContext(const std::string& context) override;
  // The number of contexts in the store (0 before the first save).
  int ContextCount() { return store_ ? store_->Count() : 0; }

 protected:
  void DoFinalize() override;

 private:
  Ptr<IVariables> store_;
};

// "Платформа.Подсказки.СохранитьТекст": requires "Текст"; optional
// "Контекст", "Источник", "БезДублирования" (false).
class TSaveAlertController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Подсказки.ПолучитьТекст": optional "Контекст", "Сбросить"
// (true); writes "Результат".
class TGetAlertController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Подсказки.СброситьКонтекст": requires "Контекст".
class TFlushAlertController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The shared alert store: the registered "Платформа.Подсказки.
// ПоказатьПредупреждение" as its alert interface. Raises when that name
// is not registered or does not offer the interface.
Ptr<ILayerAlertManager> GetLayerAlertManager();

}  // namespace vt
