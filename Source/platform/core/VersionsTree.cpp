#include "platform/core/VersionsTree.h"

#include "platform/core/Exceptions.h"

namespace vt {

TVersionsTreeIterator::TVersionsTreeIterator(Ptr<IInterface> list, Ptr<IIterator> items) {
  if (Ptr<IVersionsTreeNode> root = Query<IVersionsTreeNode>(list)) visited_.insert(root->GetNodeKey());
  if (items) stack_.push_back(std::move(items));
}

void TVersionsTreeIterator::advance() {
  ready_ = false;
  while (!stack_.empty()) {
    Ptr<IIterator> top = stack_.back();
    if (!top->HasNext()) {
      stack_.pop_back();
      continue;
    }
    Variant item = top->Next();
    Ptr<IVersionsTreeNode> node = item.IsInterface() ? Query<IVersionsTreeNode>(item.AsInterface()) : nullptr;
    if (!node) {
      next_ = item;
      ready_ = true;
      return;
    }
    if (!visited_.insert(node->GetNodeKey()).second) continue;
    if (Ptr<IList> items = node->GetNodeItems()) stack_.push_back(items->Iterator());
  }
}

bool TVersionsTreeIterator::HasNext() {
  if (!ready_) advance();
  return ready_;
}

Variant TVersionsTreeIterator::Next() {
  if (!HasNext()) throw EIndexOutOfBoundsException("TVersionsTreeIterator", "Next", "элементов больше нет");
  ready_ = false;
  return next_;
}

}  // namespace vt
