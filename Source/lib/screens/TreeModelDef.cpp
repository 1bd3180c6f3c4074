/*
 * Serves a tree of nodes through one interface and announces node changes as an event. Reads go
 * straight to the nodes, while a change enters through ValueForPathChanged or NodeChanged, becomes
 * child indices under a parent, and leaves NodesChanged as a parameter bag with the source, path,
 * indices and children.
 */
#include "lib/screens/TreeModelDef.h"

#include "lib/layer/ModuleRegistry.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"

namespace vt {

Ptr<INode> TDefaultTreeModel::GetChild(INode* parent, int index) { return parent ? parent->GetChildAt(index) : nullptr; }

int TDefaultTreeModel::GetChildCount(INode* parent) { return parent ? parent->GetChildCount() : 0; }

bool TDefaultTreeModel::IsLeaf(INode* node) { return node ? node->IsLeaf() : true; }

// Gives -1 for a null argument, the value NodeChanged also treats as not found.
int TDefaultTreeModel::GetIndexOfChild(INode* parent, INode* child) {
  if (!parent || !child) return -1;
  return parent->GetIndex(child);
}

// The value is stored before the event fires, so listeners read the new one.
void TDefaultTreeModel::ValueForPathChanged(ITreePath* path, const Variant& value) {
  if (!path) return;
  Ptr<INode> node = path->GetLastPathComponent();
  if (auto tn = Query<ITreeNode>(node)) tn->SetUserObject(value);
  NodeChanged(node.get());
}

void TDefaultTreeModel::NodeChanged(INode* node) {
  if (!node) return;
  if (Ptr<INode> parent = node->GetParent()) {
    // A third child is announced as its parent with indices {2}; a parentless node counts only if
    // it is the root.
    const int index = parent->GetIndex(node);
    if (index != -1) NodesChanged(parent.get(), {index});
    return;
  }
  if (root_ && node->NodeEquals(root_.get())) NodesChanged(node, {});
}

Variant TDefaultTreeModel::GetPathToRoot(INode* node, int depth) {
  // The nodes from the root down to node (the root first).
  std::vector<Variant> chain;
  for (Ptr<INode> n(node); n; n = n->GetParent()) {
    chain.insert(chain.begin(), Variant(Ptr<IInterface>(n)));
    // Bounds the walk, which would otherwise never end on cyclic parents.
    if (static_cast<int>(chain.size()) > 100000) break;  // a cycle of parents
  }
  (void)depth;
  return Variant::ArrayOf(std::move(chain));
}

void TDefaultTreeModel::NodesChanged(INode* node, const std::vector<int>& indices) {
  if (!node) return;
  // Without indices the event would name no child, so only the root may pass.
  if (indices.empty() && !(root_ && node->NodeEquals(root_.get()))) return;
  std::vector<Variant> children;
  for (int i : indices) children.push_back(Variant(Ptr<IInterface>(node->GetChildAt(i))));
  // The indices travel as an array of integers, as many as the children.
  std::vector<Variant> indexArray;
  for (int i : indices) indexArray.push_back(Variant(i));
  auto bag = NewParams();
  bag->Set_Value("Источник", Variant(Ptr<IInterface>(static_cast<ITreeModel*>(this))));
  bag->Set_Value("Путь", GetPathToRoot(node, 0));
  bag->Set_Value("ИдексыУзлов", Variant::ArrayOf(std::move(indexArray)));
  bag->Set_Value("ДочерниеУзлы", Variant::ArrayOf(std::move(children)));
  FireEvent(kNodeChangedEvent, bag.get());
}

void TDefaultTreeModel::DoFinalize() {
  root_ = nullptr;
  TEventedObject::DoFinalize();
}

void InitModule_uTreeModelDef() {
  ObjectFactory().RegisterPrototype(kTreeModelName, Make<TDefaultTreeModel>());
}

namespace {
const bool kRoutineSetTreeModelDef = (SetModuleInitRoutine("uTreeModelDef", &InitModule_uTreeModelDef), true);
}

}  // namespace vt
