/*
 * Wraps a raw pointer to a control, tracked object or tree node in a counted reference stored in a
 * Variant, and unwraps it again. Beside the pointer, each reference keeps a witness of its life: a
 * guarded widget pointer, a weak token or the owning tree. The getters consult that witness first,
 * so a stale value reads as nil instead of a dangling pointer.
 */
#include "platform/controls/ObjectRefs.h"

#include <QPointer>
#include <QTreeWidget>
#include <functional>

#include "platform/controls/ControlViews.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"

namespace vt {

namespace {

class TObjectRef : public TBaseObject, public virtual IObjectRef, public virtual IViewControl {
 public:
  static Ptr<TObjectRef> OfControl(TControl* c) {
    auto r = Make<TObjectRef>();
    r->control_ = c;
    r->widget_ = c->Widget();
    return r;
  }
  static Ptr<TObjectRef> OfTracked(TTrackedObject* o) {
    auto r = Make<TObjectRef>();
    r->tracked_ = o;
    r->life_ = o->LifeToken();
    return r;
  }
  static Ptr<TObjectRef> OfNode(QTreeWidgetItem* n) {
    auto r = Make<TObjectRef>();
    r->node_ = n;
    r->tree_ = n->treeWidget();
    return r;
  }

  bool Alive() override {
    // Each factory sets one of the three pointers, and it stays set after the object dies; it
    // therefore tells the kind, while the witness tells the life.
    if (control_) return !widget_.isNull();
    if (tracked_) return !life_.expired();
    if (node_) return tree_ && InTree();
    return false;
  }
  TControl* Get_ControlObject() override { return control_ && Alive() ? control_ : nullptr; }
  TTrackedObject* Get_TrackedObject() override { return tracked_ && Alive() ? tracked_ : nullptr; }
  QTreeWidgetItem* Get_TreeNode() override { return node_ && Alive() ? node_ : nullptr; }
  TControl* Get_Control() override { return Get_ControlObject(); }

 private:
  // A freed node is never touched: it is looked for among the tree's nodes.
  bool InTree() {
    std::function<bool(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
      // Only addresses are compared, so node_ is not dereferenced. A node taken out of its tree
      // counts as gone, and a check may visit the whole tree.
      if (item == node_) return true;
      for (int i = 0; i < item->childCount(); ++i)
        if (walk(item->child(i))) return true;
      return false;
    };
    return walk(tree_->invisibleRootItem());
  }

  TControl* control_ = nullptr;
  QPointer<QWidget> widget_;
  TTrackedObject* tracked_ = nullptr;
  std::weak_ptr<void> life_;
  QTreeWidgetItem* node_ = nullptr;
  QPointer<QTreeWidget> tree_;
};

std::string Shown(const Variant& v) {
  // The text goes into an error message, so a value that cannot be converted is shown by its type
  // name rather than raising a different exception.
  try {
    return v.AsString();
  } catch (const std::exception&) {
    return VarTypeName(v.type());
  }
}

}  // namespace

Variant ObjectValue(TControl* control) {
  if (!control) return Variant::Null();
  return Variant(Ptr<IInterface>(static_cast<IObjectRef*>(TObjectRef::OfControl(control).get())));
}

Variant ObjectValue(TTrackedObject* object) {
  if (!object) return Variant::Null();
  return Variant(Ptr<IInterface>(static_cast<IObjectRef*>(TObjectRef::OfTracked(object).get())));
}

Variant ObjectValue(QTreeWidgetItem* node) {
  if (!node) return Variant::Null();
  return Variant(Ptr<IInterface>(static_cast<IObjectRef*>(TObjectRef::OfNode(node).get())));
}

namespace objrefs {

Ptr<IObjectRef> RefOf(const Variant& v, const char* expected) {
  if (v.IsClear()) return nullptr;
  if (v.type() != VarType::Interface)
    throw EIllegalArgumentException("", "ObjectOf",
                                    std::string("Вместо объекта (") + expected + ") передано значение \"" + Shown(v) + "\"");
  Ptr<IInterface> itf = v.AsInterface();
  if (!itf) return nullptr;
  Ptr<IObjectRef> r = Query<IObjectRef>(itf);
  if (!r) WrongClass(expected);
  return r;
}

TControl* ControlOf(const Variant& v) {
  if (v.IsClear()) return nullptr;
  if (v.type() == VarType::Interface) {
    Ptr<IInterface> itf = v.AsInterface();
    if (!itf) return nullptr;
    if (auto r = Query<IObjectRef>(itf)) {
      // This test must precede the class check: a dead control also answers nil below and would
      // otherwise raise as a wrong class.
      if (!r->Alive()) return nullptr;
      if (TControl* c = r->Get_ControlObject()) return c;
      WrongClass("TControl");
    }
    // Views come second because a TObjectRef answers IViewControl too: asked this way, a live tree
    // node would give nil instead of raising.
    if (auto vc = Query<IViewControl>(itf)) return vc->Get_Control();
  }
  // Values that are neither references nor views end here, and RefOf raises for them: the number 5
  // is quoted in the message, a foreign interface is reported as a wrong class.
  Ptr<IObjectRef> r = RefOf(v, "TControl");
  return r ? r->Get_ControlObject() : nullptr;
}

void WrongClass(const char* expected) {
  throw EIllegalArgumentException("", "ObjectOf", std::string("Передан объект другого класса (ожидается ") + expected + ")");
}

}  // namespace objrefs

}  // namespace vt
