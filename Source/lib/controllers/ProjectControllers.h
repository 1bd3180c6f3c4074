#pragma once
// uProjectControllers: developer controllers that move parts of the host's
// configuration registry to and from files, through the registry's data
// exchange that the project offers (kRegistryDataExchangeService):
//   "Платформа.ВыгрузитьУзелРеестра" (TRegistryExportController): the
//     nodes of "Узел" (comma text) into one file, "Файл" or the one chosen
//     in the save dialog (cancel: nothing, no error);
//   "Платформа.Контроллеры.ВыгрузитьДравоКонтроллеры"
//     (TDravoContrExportController): the stored scripts of script
//     controllers ("ИмяКонтроллера", comma text; "ИмяФайла" the files of the
//     same positions; "ПереданПуть": the names are registry paths), one file
//     each under the export root "Платформа.Разработка.ПутьЭкспортаОписанийКомпонентов",
//     in folders laid out by block descriptor;
//   "Платформа.ЗагрузитьФайлРеестра" (TRegFileImportController): a registry
//     file ("ИмяФайла") or the XML text of a document ("XMLDOM") merged
//     into the registry.
// Every file the script export writes stays under its export root: a
// target with "..", an absolute path or a drive letter is refused ("\"
// counts as a folder separator).

#include <string>
#include <utility>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kRegistryExportController = "Платформа.ВыгрузитьУзелРеестра";
inline constexpr const char* kDravoExportController = "Платформа.Контроллеры.ВыгрузитьДравоКонтроллеры";
inline constexpr const char* kRegFileImportController = "Платформа.ЗагрузитьФайлРеестра";
inline constexpr const char* kComponentExportRootProperty = "Платформа.Разработка.ПутьЭкспортаОписанийКомпонентов";
inline constexpr const char* kRegistryExportErrorCaption = "Ошибка экспорта реестра";

class TRegistryExportController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TDravoContrExportController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // Exports one controller's script; the file name may be empty.
  void ExportController(const std::string& root, const std::string& name, const std::string& fileName, bool isPath);
};

class TRegFileImportController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The block descriptors, name -> "ОбластьПрименения" (0 when the layer has
// no such field or no value), in the layer's order; none without a layers
// manager.
std::vector<std::pair<std::string, int>> ProjectDescriptors();

// The folder (relative, "\"-separated, ending in "\") of a controller's
// script by the block descriptors' names (longest dotted prefix of the name)
// and their "ОбластьПрименения".
std::string GetComponentDecscriptorDir(const std::string& name);

// root joined with a relative target ("\" and "/" separate folders); raises
// when the target is empty, absolute, has a drive letter or a ".." part, so
// that the result always lies under root.
std::string ConfinedExportPath(const std::string& root, const std::string& relative);

void InitModule_uProjectControllers();

}  // namespace vt
