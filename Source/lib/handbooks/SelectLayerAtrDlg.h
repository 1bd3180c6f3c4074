#pragma once
// The layer attribute tree dialog: a user picks a field of a layer, or a
// field of one of its detail layers reached through detail fields, written
// "Детализация1.Детализация2.Поле". The dialog is a screen description
// (the user interface "Платформа.Интерфейсы.ДеревоПолей.Интерфейс"); its
// events call the four controllers registered here:
//   "Платформа.Интерфейсы.ДеревоПолей.КонтроллерПостроенияДереваАтрибутов"
//       fills the tree ("АлиасСлоя", "Дерево", "ПоказыватьПоля",
//       "МаксУровень", "Интерфейс"); "Выполнено" of the interface = false
//   "Платформа.Интерфейсы.ДеревоПолей.КонтроллерКнопкаОк"
//       "Путь" = the chosen node's path, "Выполнено" = true
//   "Платформа.Интерфейсы.ДеревоПолей.КонтроллерКнопкаОтмена"
//       "Путь" = empty
//   "Платформа.Интерфейсы.ДеревоПолей.ПолучитьРезультат"
//       "Результат" = "Путь", "Выполнено" = "Выполнено" into the bag
// A detail layer already on the path from the root is not expanded again,
// so layers whose details refer back to each other end even without a
// level limit ("МаксУровень" 0).

#include <string>

#include "platform/controls/StdCtrls.h"

namespace vt {

inline constexpr const char* kAttrTreeInterfaceName = "Платформа.Интерфейсы.ДеревоПолей.Интерфейс";
inline constexpr const char* kAttrTreeShowControllerName =
    "Платформа.Интерфейсы.ДеревоПолей.КонтроллерПоказаДереваАтрибутов";

// Fills the tree with the node of the layer (its alias as the caption);
// maxLevel 0: no limit.
void BuildLayerAttributesTree(TTreeView& tree, const std::string& layerAlias, bool showFields, int maxLevel);
// The path of a node: the captions below the root joined by "."; empty for
// the root or no node.
std::string LayerAttributePath(const TTreeView::TTreeNode* node);

// uSelectLayerAtrDlg.InitModule: registers the four controllers.
void InitModule_uSelectLayerAtrDlg();

}  // namespace vt
