/*
 * Turns the user-options path and a layer's alias into one registry path, opens the node there and
 * moves a grid's state and sort through it as two text entries. A layer must be set before saving
 * or loading: without one the path is empty, the node is nil and the grid is left as it was.
 * Saving asks for the node to be created, while loading and deleting only open it.
 */
#include "lib/handbooks/LayerRemoteReg.h"

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/screens/ControlState.h"
#include "platform/core/Exceptions.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Project.h"

namespace vt {

namespace {

constexpr const char* kNoRegistry = "Ошибка обращения к удаленному реестру, возможно реестр не иницилизирован";
constexpr const char* kUsersRoot = "Толвар";

std::string entryText(IRegistryNode* node, const std::string& name) {
  Ptr<IRegistryEntry> e = node->GetEntry(name);
  return e ? e->AsString() : std::string();
}

void writeEntry(IRegistryNode* node, const std::string& name, const std::string& value) {
  Ptr<IRegistryEntry> e = node->GetEntry(name, true);
  if (!e) return;
  e->SetKind(rkString);
  e->SetString(value);
}

}  // namespace

void TLayerRemoteReg::SetLayer(const Ptr<ILayer>& layer) {
  if (layer) layer_ = layer;
}

std::string TLayerRemoteReg::GetRemouteRegBaseUserPath() {
  // The user's node by the same rule as the user options, under the root
  // every edition shares.
  const std::string options = GetRegistryOptionsPath();
  const std::size_t users = options.find("\\Пользователи\\");
  return users == std::string::npos ? std::string() : kUsersRoot + options.substr(users);
}

std::string TLayerRemoteReg::GetRemouteRegLayerPath() const {
  if (!layer_) return {};
  Ptr<ILayerDescription> d = layer_->GetDescription();
  const std::string alias = d ? d->GetAlias() : layer_->GetAlias();
  std::string path = "Слои";
  std::size_t p = 0;
  // The bound is <= so that an empty last part is still examined: for "А." p ends at 2, the size,
  // the part is empty and the alias is refused. "А.Б" gives "Слои\А\Б".
  while (p <= alias.size()) {
    std::size_t e = alias.find('.', p);
    if (e == std::string::npos) e = alias.size();
    const std::string part = alias.substr(p, e - p);
    if (part.empty() || part.find('\\') != std::string::npos || !IsSafeRegistryName(part)) return {};
    path += "\\" + part;
    p = e + 1;
  }
  return path;
}

std::string TLayerRemoteReg::GetRemouteRegUserOptPath() const {
  const std::string base = GetRemouteRegBaseUserPath(), layer = GetRemouteRegLayerPath();
  return base.empty() || layer.empty() ? std::string() : base + "\\" + layer;
}

Ptr<IRegistryNode> TLayerRemoteReg::OpenRegNodeUserOpt(bool create) const {
  Ptr<IProject> project = GetProjectItf();
  Ptr<IRegistry> registry = project ? project->Registry() : nullptr;
  Ptr<IRegistryNode> root = registry ? registry->Root() : nullptr;
  // The registry is checked before the path, so a lacking registry raises even when the path would
  // be empty.
  if (!root) throw Exception(kNoRegistry);
  const std::string path = GetRemouteRegUserOptPath();
  return path.empty() ? nullptr : root->OpenNode(path, create);
}

void TLayerRemoteReg::SaveCustom(TCoolGrid* grid) {
  Ptr<IRegistryNode> node = OpenRegNodeUserOpt();
  SaveGridRegNode(node.get(), grid);
  if (Messages) ShowMessage("Настройки сохранены");
}

void TLayerRemoteReg::LoadCustom(TCoolGrid* grid) {
  Ptr<IProject> project = GetProjectItf();
  // OpenRegNodeUserOpt raises without a registry, so loading tests for one first and leaves
  // quietly.
  if (!project || !project->Registry() || !project->Registry()->Root()) return;
  Ptr<IRegistryNode> node = OpenRegNodeUserOpt(false);
  LoadGridRegNode(node.get(), grid);
}

void TLayerRemoteReg::DeleteLayerRegNode(const Ptr<ILayer>& layer) {
  // The given layer stays set afterwards; a nil one means the layer set before.
  SetLayer(layer);
  if (Ptr<IRegistryNode> node = OpenRegNodeUserOpt(false)) node->Clear();
  if (Messages) ShowMessage("Настройки удалены");
}

void TLayerRemoteReg::SaveGridRegNode(IRegistryNode* node, TCoolGrid* grid) {
  if (!node || !grid) return;
  // The grid's name prefixes both entries, so grids with different names can share a node, and
  // renaming a grid loses its stored look.
  writeEntry(node, grid->Name() + "_State", SerializeCoolGridState(grid, ""));
  writeEntry(node, grid->Name() + "_Sort", GetSortedColumns(grid));
}

void TLayerRemoteReg::LoadGridRegNode(IRegistryNode* node, TCoolGrid* grid) {
  if (!node || !grid) return;
  RestoreCoolGridState(grid, entryText(node, grid->Name() + "_State"));
  // A lacking sort entry reads as empty text, which clears the sort marks of the active columns.
  SetSortedColumns(grid, entryText(node, grid->Name() + "_Sort"));
}

std::string TLayerRemoteReg::GetSortedColumns(TCoolGrid* grid) {
  std::string out;
  if (!grid) return out;
  for (TColumn* c : grid->ActiveColumns()) {
    if (c->FieldName.empty() || c->Title.Sort == sdNone) continue;
    if (!out.empty()) out += ",";
    // Writes the direction as the enum's number, as in "A=1","B=2"; SetSortedColumn reads these
    // numbers back, so they must stay the same for stored texts.
    out += "\"" + c->FieldName + "=" + std::to_string(static_cast<int>(c->Title.Sort)) + "\"";
  }
  return out;
}

void TLayerRemoteReg::SetSortedColumns(TCoolGrid* grid, const std::string& text) {
  if (!grid) return;
  std::string list;
  for (const std::string& item : FillCommaText(text)) {
    if (!list.empty()) list += ",";
    list += "\"" + item + "\"";
  }
  SetSortedColumn(grid, list);
}

void TLayerRemoteReg::SetSortedColumn(TCoolGrid* grid, const std::string& text) {
  if (!grid) return;
  // Marks are cleared first, so a column the text does not name ends up unsorted.
  for (TColumn* c : grid->ActiveColumns()) c->Title.Sort = sdNone;
  for (const std::string& item : FillCommaText(text)) {
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    TColumn* c = grid->ColumnByFieldName(item.substr(0, eq));
    if (!c) continue;
    int dir = 0;
    try {
      std::size_t used = 0;
      dir = std::stoi(item.substr(eq + 1), &used);
      // The whole tail must be a number: "A=1x" has a tail of 2 characters but stoi uses 1, so the
      // direction becomes 0, unsorted.
      if (used != item.size() - eq - 1) dir = 0;
    } catch (const std::exception&) {
      dir = 0;
    }
    c->Title.Sort = dir == 1 ? sdAscending : dir == 2 ? sdDescending : sdNone;
  }
  // The grid re-sorts once, after the last mark is set.
  grid->ResortColumns();
}

}  // namespace vt
