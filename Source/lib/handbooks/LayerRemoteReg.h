#pragma once
// The look of a layer's grid kept per user in the host's configuration
// registry: node "Толвар\Пользователи\<login>\Слои\<alias, dots as \>",
// entries "<grid>_State" (the grid's state text, SerializeCoolGridState)
// and "<grid>_Sort" (the sorted columns as comma text of quoted
// "field=direction" items, in column order). A login or alias that would
// leave the user's node (".." or a backslash in the login, an empty or ".."
// part of the alias) gives no node: nothing is kept or read.
//
//   TLayerRemoteReg reg;
//   reg.SetLayer(layer);
//   reg.SaveCustom(grid);   // raises without a registry
//   reg.LoadCustom(grid);   // nothing without a registry

#include <string>

#include "lib/foundation/LayerItf.h"
#include "platform/host/Registry.h"

namespace vt {

class TCoolGrid;

class TLayerRemoteReg {
 public:
  // A nil layer keeps the previous one.
  void SetLayer(const Ptr<ILayer>& layer);
  const Ptr<ILayer>& Layer() const { return layer_; }
  // With messages on, saving shows "Настройки сохранены" and deleting
  // "Настройки удалены".
  bool Messages = false;

  void SaveCustom(TCoolGrid* grid);
  void LoadCustom(TCoolGrid* grid);
  void DeleteLayerRegNode(const Ptr<ILayer>& layer);

  static void SaveGridRegNode(IRegistryNode* node, TCoolGrid* grid);
  static void LoadGridRegNode(IRegistryNode* node, TCoolGrid* grid);
  static std::string GetSortedColumns(TCoolGrid* grid);
  static void SetSortedColumns(TCoolGrid* grid, const std::string& text);
  static void SetSortedColumn(TCoolGrid* grid, const std::string& text);

  // "Толвар\Пользователи\<login>"; empty when the login is no safe name.
  static std::string GetRemouteRegBaseUserPath();
  // "Слои\<alias, dots as \>"; empty without layer or for an unsafe alias.
  std::string GetRemouteRegLayerPath() const;
  // Both joined; empty when either is.
  std::string GetRemouteRegUserOptPath() const;
  // The node of the layer's settings (created when create); raises
  // "Ошибка обращения к удаленному реестру, возможно реестр не
  // иницилизирован" without project, registry or root node; nil when there
  // is no safe path.
  Ptr<IRegistryNode> OpenRegNodeUserOpt(bool create = true) const;

 private:
  Ptr<ILayer> layer_;
};

}  // namespace vt
