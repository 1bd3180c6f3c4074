#pragma once
// The default tree model "МодельДерева": a tree of nodes seen through one
// interface; listeners connect controllers to its event "ИзменениеУзла".

#include <vector>

#include "lib/foundation/TreeModelItf.h"
#include "platform/itf/EventedObject.h"

namespace vt {

struct ITreeModel : virtual IInterface {
  virtual Ptr<INode> GetRoot() = 0;
  virtual void SetRoot(const Ptr<INode>& root) = 0;
  virtual Ptr<INode> GetChild(INode* parent, int index) = 0;
  virtual int GetChildCount(INode* parent) = 0;
  virtual bool IsLeaf(INode* node) = 0;
  virtual void ValueForPathChanged(ITreePath* path, const Variant& value) = 0;
  virtual int GetIndexOfChild(INode* parent, INode* child) = 0;
  virtual void AddTreeModelListener(const Ptr<IInterface>& listener) = 0;
  virtual void RemoveTreeModelListener(const Ptr<IInterface>& listener) = 0;
};

inline constexpr const char* kTreeModelName = "МодельДерева";
inline constexpr const char* kNodeChangedEvent = "ИзменениеУзла";

class TDefaultTreeModel : public TEventedObject, public virtual ITreeModel {
 public:
  Ptr<INode> GetRoot() override { return root_; }
  void SetRoot(const Ptr<INode>& root) override { root_ = root; }
  Ptr<INode> GetChild(INode* parent, int index) override;
  int GetChildCount(INode* parent) override;
  bool IsLeaf(INode* node) override;
  void ValueForPathChanged(ITreePath* path, const Variant& value) override;
  int GetIndexOfChild(INode* parent, INode* child) override;
  // Listeners connect controllers to "ИзменениеУзла" instead.
  void AddTreeModelListener(const Ptr<IInterface>&) override {}
  void RemoveTreeModelListener(const Ptr<IInterface>&) override {}
  // Announces a change of the node (through its parent's indices).
  void NodeChanged(INode* node);
  // Announces changes of the node's children at the indices (none: the
  // node itself, only for the root).
  void NodesChanged(INode* node, const std::vector<int>& indices);
  // The nodes from the root down to node.
  Variant GetPathToRoot(INode* node, int depth);
  Ptr<IObject> Clone() override { return Make<TDefaultTreeModel>(); }

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override {
    return Make<TControllerDelegate>(eventName);
  }
  void DoFinalize() override;

 private:
  Ptr<INode> root_;
};

void InitModule_uTreeModelDef();

}  // namespace vt
