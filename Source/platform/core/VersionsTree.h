#pragma once
// The versions-tree iterator: walks a list whose items are leaves (yielded
// as they are) or nodes that stand for another list (walked in their place,
// depth first). A node is walked once: a node reached a second time, or
// through a cycle back to a list being walked, is skipped. The root list
// counts as visited when it is itself a node.
//
//   Ptr<IIterator> it = Make<TVersionsTreeIterator>(tree, tree->PlainIterator());
//   while (it->HasNext()) Use(it->Next());

#include <set>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/Collections.h"

namespace vt {

// An item that stands for another list of items.
struct IVersionsTreeNode : virtual IInterface {
  // What identifies the node (an assembly code): equal keys are one node.
  virtual std::string GetNodeKey() = 0;
  // The items the node stands for (nil: none), walked by position.
  virtual Ptr<IList> GetNodeItems() = 0;
};

class TVersionsTreeIterator : public TBaseObject, public virtual IIterator {
 public:
  // list: the root (marked visited when it is a node); items: its plain
  // iterator.
  TVersionsTreeIterator(Ptr<IInterface> list, Ptr<IIterator> items);
  bool HasNext() override;
  Variant Next() override;

 private:
  void advance();
  struct Level {
    Ptr<IIterator> items;  // the root's own iterator
    Ptr<IList> list;       // a node's items, walked by position
    int next = 0;
  };
  std::vector<Level> stack_;
  std::set<std::string> visited_;
  Variant next_;
  bool ready_ = false;
};

}  // namespace vt
