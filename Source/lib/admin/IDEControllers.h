#pragma once
// uIDEControllers: developer controllers. Registered by
// InitModule_uIDEControllers (the layers manager's row "uIDEControllers",
// not on the server), one shared instance each, in this order:
//   "Платформа.Контроллеры.РедактироватьДравоКонтроллер" (TEditDravoController):
//     "ИмяКонтроллера" (a dotted name), "ТипКонтроллера" (only 2),
//     "ИмяШаблона": opens the controller's script under
//     "%root%\Объекты\Контроллеры\…", made through the described controller
//     "Платформа.Контроллеры.ИнициализироватьДравоКонтроллер" when missing;
//   "Платформа.Контроллеры.РедактироватьДравоМакрос" (TEditDravoMacro): "Путь";
//   "Платформа.Разработка.ПолучитьИменаЗарегистрированныхКлассов"
//     (TGetClassNamesList): "Карта" and "ИменаКлассов" (a dataset adapter
//     over "Имя" and "Вид");
//   "Платформа.Разработка.ПоказатьДеревоЗарегистрированныхКлассов"
//     (TBuildAndShowClassFactoriesMap): the class tree window;
//   "Платформа.Компоненты.ПолучитьИнформациюОбОписанииКомпонента"
//     (TGetClassDefInfo): "ИмяКомпонента" → "АлиасСлоя", "ИмяПоляИдентификатора";
//   "Платформа.Контроллеры.ВыполнитьМакрос" (TRunDravoMacro): "Путь", "Параметры";
//   "Платформа.Контроллеры.ИмпортироватьМакросыНаКельв" (TImportMacrosesToKelv):
//     imports the pending records of "Платформа.Контроллеры.Макросы"
//     ("Проект": the host project; the layers manager's when absent).
//
// The import runs what the records bring as they are, asking nothing:
// macros and scripts in the script engine (which has no file, process or
// network access), registry XML through the registry's exchange, file
// packages installed into the workplace folders, the installer started with
// an argument vector and the user's own rights. Each record's mark is
// saved as soon as the record is done, so that a failing record does not
// make the records before it run again.

#include <map>
#include <string>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Collections.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kMacrosLayerAlias = "Платформа.Контроллеры.Макросы";
inline constexpr const char* kInitDravoControllerName = "Платформа.Контроллеры.ИнициализироватьДравоКонтроллер";
inline constexpr const char* kImportMacrosController = "Платформа.Контроллеры.ИмпортироватьМакросыНаКельв";
inline constexpr const char* kClassTreeController = "Платформа.Разработка.ПоказатьДеревоЗарегистрированныхКлассов";
inline constexpr const char* kClassNamesController = "Платформа.Разработка.ПолучитьИменаЗарегистрированныхКлассов";

class TEditDravoController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TEditDravoMacro : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TRunDravoMacro : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TGetClassFactoriesMap : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TShowClassFactoriesMap : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TBuildAndShowClassFactoriesMap : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TGetClassNamesList : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TGetClassDefInfo : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TImportMacrosesToKelv : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The class map: class name → the names of the factories that offer it.
using TClassFactoriesMap = std::map<std::string, std::vector<std::string>>;
// The map of the object factory as it stands.
TClassFactoriesMap BuildClassFactoriesMap();
// The map's names in ascending order (letter case ignored; equal names
// keep their order).
std::vector<std::string> GetSortedClassNames(const TClassFactoriesMap& map);
// The parts of a dotted name.
std::vector<std::string> ParsePath(const std::string& name);

// The class tree window over a map.
class TfClassFactoriesTree : public TForm {
 public:
  explicit TfClassFactoriesTree(const TClassFactoriesMap& map);
  TTreeView* Tree() const { return tree_; }
  TMemo* Memo() const { return memo_; }
  // The picture index given to a node; the full name of a leaf (empty for
  // a group).
  int NodeImage(const QTreeWidgetItem* node) const;
  std::string LeafName(const QTreeWidgetItem* node) const;
  // The tree as text: one line per node, two blanks per level, the
  // picture index in brackets.
  std::string TreeText() const;

 private:
  void nodeSelected(QTreeWidgetItem* node);
  TTreeView* tree_ = nullptr;
  TMemo* memo_ = nullptr;
  TClassFactoriesMap map_;
  std::map<const QTreeWidgetItem*, int> images_;
  std::map<const QTreeWidgetItem*, std::string> leaves_;
};

void InitModule_uIDEControllers();

}  // namespace vt
