#pragma once
// Controllers between descriptions and the outside of the layer model.
//
// "Платформа.Отчеты.ПолучитьКонтекстИзПанелиОтчета"
// (TGetCustomConditionFromSPLayer): "Префикс" (text) and "SPLayer" (the
// parameter panel) required, "Переименовать" (boolean) optional. Writes
// the panel's conditions for the prefix under "Контекст" (a host variables
// object); with "Переименовать" true the names that begin with the prefix
// are written with "$Layer" in its place («Отчет.Год» becomes
// «$Layer.Год»). A blank prefix or no panel writes nothing. A value that is
// no panel, or a panel that fails, raises
// "TGetCustomConditionFromSPLayer.Perform: " and the cause: a report never
// runs unfiltered without a word.
//
// "Платформа.ПолучитьЗначениеИзРеестра" (TGetRegistryValue): "Ветвь" and
// "Имя" required; writes the value of the configuration registry under
// "Результат" (null when the branch or the value is missing). "%ПРОЕКТ%",
// "%ОПЦИИ%" and "%НАСТРОЙКИ%" in the branch stand for the project root, the
// user's options and the project's settings.
//
// "Платформа.ВызватьОшибку" (TThrowExceptionController): "ТекстОшибки"
// required; raises an error with exactly that text.

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kReportPanelContextControllerName = "Платформа.Отчеты.ПолучитьКонтекстИзПанелиОтчета";
inline constexpr const char* kRegistryValueControllerName = "Платформа.ПолучитьЗначениеИзРеестра";
inline constexpr const char* kThrowExceptionControllerName = "Платформа.ВызватьОшибку";

inline constexpr const char* kPanelPrefixParam = "Префикс";
inline constexpr const char* kPanelParam = "SPLayer";
inline constexpr const char* kPanelRenameParam = "Переименовать";
inline constexpr const char* kPanelContextParam = "Контекст";
inline constexpr const char* kRegistryBranchParam = "Ветвь";
inline constexpr const char* kRegistryNameParam = "Имя";
inline constexpr const char* kErrorTextParam = "ТекстОшибки";

class TGetCustomConditionFromSPLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TGetRegistryValue : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TThrowExceptionController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
