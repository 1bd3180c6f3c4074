#pragma once
// The node interfaces of the tree units: a node knows its children, its
// parent, the index of a child and whether it is a leaf, compares itself
// with another node and carries a value. A tree path answers its last
// component.

#include <string>

#include "platform/core/BaseObject.h"
#include "platform/core/Variant.h"

namespace vt {

struct INode : virtual IInterface {
  // The child at an index (what an index out of range gives is the node's
  // choice).
  virtual Ptr<INode> GetChildAt(int index) = 0;
  virtual int GetChildCount() = 0;
  // Nil at the top.
  virtual Ptr<INode> GetParent() = 0;
  // -1 when the node is not a child of this one.
  virtual int GetIndex(INode* child) = 0;
  virtual bool IsLeaf() = 0;
  virtual bool NodeEquals(INode* other) = 0;
};

struct ITreeNode : virtual INode {
  virtual Variant GetUserObject() = 0;
  virtual void SetUserObject(const Variant& value) = 0;
};

struct ITreePath : virtual IInterface {
  virtual Ptr<INode> GetLastPathComponent() = 0;
};

}  // namespace vt
