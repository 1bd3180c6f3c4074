/*
 * Flattens the nested lists lazily, with a stack of levels in place of recursion. HasNext has
 * advance park one leaf in next_ and set ready_; Next hands it out and clears the flag, so
 * repeated HasNext calls skip nothing.
 */
#include "platform/core/VersionsTree.h"

#include "platform/core/Exceptions.h"

namespace vt {

TVersionsTreeIterator::TVersionsTreeIterator(Ptr<IInterface> list, Ptr<IIterator> items) {
  if (Ptr<IVersionsTreeNode> root = Query<IVersionsTreeNode>(list)) visited_.insert(root->GetNodeKey());
  if (items) stack_.push_back({std::move(items), nullptr, 0});
}

void TVersionsTreeIterator::advance() {
  ready_ = false;
  while (!stack_.empty()) {
    Level& top = stack_.back();
    Variant item;
    if (top.items) {
      if (!top.items->HasNext()) {
        stack_.pop_back();
        continue;
      }
      item = top.items->Next();
    } else {
      if (top.next >= top.list->Count()) {
        stack_.pop_back();
        continue;
      }
      // The position moves on before any descent, so this level resumes after the node once the
      // deeper level is popped.
      item = top.list->Get(top.next++);
    }
    Ptr<IVersionsTreeNode> node = item.IsInterface() ? Query<IVersionsTreeNode>(item.AsInterface()) : nullptr;
    if (!node) {
      next_ = item;
      ready_ = true;
      return;
    }
    if (!visited_.insert(node->GetNodeKey()).second) continue;
    // push_back may reallocate the stack and leave top dangling; the loop takes back() afresh
    // before using it.
    if (Ptr<IList> items = node->GetNodeItems()) stack_.push_back({nullptr, std::move(items), 0});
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
