// The names this subsystem's units publish once their classes are written.
// Until then a unit's registration routine has nothing to put under them and
// `vantor info --pending` lists them, unit by unit; a unit that comes takes
// its rows from here into its own source.

#include "lib/layer/ModuleRegistry.h"

namespace vt {

namespace {
const bool kNamesToComeAdmin = (SetPendingNamesTable({
    {"uLayersInterfaceControllers", "Платформа.Контроллеры.Макросы_РаспаковатьАрхив", "TUnpackUpdaterFilesFromBlob"},
    {"uLayersInterfaceControllers", "Платформа.Контроллеры.Макросы_СформироватьАрхив", "TPackUpdaterFilesToBlob"},
    {"uIDEControllers", "Платформа.Контроллеры.РедактироватьДравоКонтроллер", "TEditDravoController"},
    {"uIDEControllers", "Платформа.Контроллеры.РедактироватьДравоМакрос", "TEditDravoMacro"},
    {"uIDEControllers", "Платформа.Разработка.ПолучитьИменаЗарегистрированныхКлассов", "TGetClassNamesList"},
    {"uIDEControllers", "Платформа.Разработка.ПоказатьДеревоЗарегистрированныхКлассов", "TBuildAndShowClassFactoriesMap"},
    {"uIDEControllers", "Платформа.Компоненты.ПолучитьИнформациюОбОписанииКомпонента", "TGetClassDefInfo"},
    {"uIDEControllers", "Платформа.Контроллеры.ВыполнитьМакрос", "TRunDravoMacro"},
    {"uIDEControllers", "Платформа.Контроллеры.ИмпортироватьМакросыНаКельв", "TImportMacrosesToKelv"},
}), true);
}  // namespace

}  // namespace vt
