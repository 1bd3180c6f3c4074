#pragma once
// Objects of the class library that are not interfaces themselves
// (controls, image lists, menus and menu items, tree nodes, grid columns)
// travel in parameter bags and view properties as object values: a counted
// reference that answers the object while it lives and nil once it is gone.
// An integer never stands for an object: reading a number where an object
// is expected raises.
//
//   bag->Set_Value("Объект", ObjectValue(grid));
//   TCoolGrid* g = ObjectOf<TCoolGrid>(bag->Get_Value("Объект"));  // nil: Null or gone
//
// The value of a control also answers IViewControl, and a view (or any
// object answering IViewControl) is accepted where a control is read.

#include <memory>
#include <typeinfo>

#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

class QTreeWidgetItem;

namespace vt {

class TControl;

// Gives an object that is not a widget a life token, so that its object
// values learn when it goes. Copies get a token of their own.
class TTrackedObject {
 public:
  TTrackedObject() = default;
  TTrackedObject(const TTrackedObject&) : TTrackedObject() {}
  TTrackedObject& operator=(const TTrackedObject&) { return *this; }
  virtual ~TTrackedObject() = default;
  std::weak_ptr<void> LifeToken() const { return life_; }

 private:
  std::shared_ptr<char> life_ = std::make_shared<char>(0);
};

// The face of an object value.
struct IObjectRef : virtual IInterface {
  // False once the object is gone.
  virtual bool Alive() = 0;
  // The object while it lives (nil once gone); its kind: a control, a
  // tracked object or a tree node.
  virtual TControl* Get_ControlObject() = 0;
  virtual TTrackedObject* Get_TrackedObject() = 0;
  virtual QTreeWidgetItem* Get_TreeNode() = 0;
};

// Object values; Null for nil.
Variant ObjectValue(TControl* control);
Variant ObjectValue(TTrackedObject* object);
// A node of a tree view (the node must be inside its tree).
Variant ObjectValue(QTreeWidgetItem* node);

namespace objrefs {
// The reference of a value: nil for Empty and Null; raises for any other
// value that is not an object.
Ptr<IObjectRef> RefOf(const Variant& v, const char* expected);
TControl* ControlOf(const Variant& v);
[[noreturn]] void WrongClass(const char* expected);
}  // namespace objrefs

// The object of a value, of class T: nil for Empty, Null or an object that
// is gone; raises for a number or text, and for an object of another class.
template <class T>
T* ObjectOf(const Variant& v) {
  if constexpr (std::is_base_of_v<TControl, T>) {
    TControl* c = objrefs::ControlOf(v);
    if (!c) return nullptr;
    if (auto* t = dynamic_cast<T*>(c)) return t;
    objrefs::WrongClass(typeid(T).name());
  } else if constexpr (std::is_base_of_v<TTrackedObject, T>) {
    Ptr<IObjectRef> r = objrefs::RefOf(v, typeid(T).name());
    if (!r || !r->Alive()) return nullptr;
    if (auto* t = dynamic_cast<T*>(r->Get_TrackedObject())) return t;
    objrefs::WrongClass(typeid(T).name());
  } else {
    static_assert(std::is_same_v<T, QTreeWidgetItem>, "no object values of this class");
    Ptr<IObjectRef> r = objrefs::RefOf(v, "QTreeWidgetItem");
    if (!r || !r->Alive()) return nullptr;
    if (QTreeWidgetItem* n = r->Get_TreeNode()) return n;
    objrefs::WrongClass("QTreeWidgetItem");
  }
}

}  // namespace vt

