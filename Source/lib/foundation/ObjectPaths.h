#pragma once
// Object paths: reading and writing a value at a textual path that starts
// from any value, such as a property of a property of a container, an
// element of a named collection or a variable of the host's variables
// object.
//
// Syntax: segments separated by "."; blanks around the path and around the
// remainder after each split are dropped. A segment is a property name,
// optionally followed by an index in square brackets (name "[" index "]"):
// the index is itself a property name, read from the object that the name
// yields; brackets nest and a "." inside them does not end the segment. A
// segment may be enclosed in double quotes (a "." inside does not end it);
// the quotes are removed. An empty path denotes the starting value.
//
// Every step reads through an IPropsAccessor: the one given, else the
// default accessor of the current value (GetDefaultPropsAccessor). A
// missing property or intermediate object yields null on reading and
// writes nothing on writing; malformed paths raise vt::Exception with the
// texts "Неверно задан путь к объекту [...]: " + path.

#include <string>

#include "lib/foundation/PropsAccessor.h"

namespace vt {

struct IObjectFactory;
struct IVariables;
struct IParamValues;
struct IConnectionPoints;

// The value at the path (null when something on the way is missing).
Variant FindValueInObjects(const Variant& value, const std::string& path, IPropsAccessor* accessor = nullptr);
// Writes the value at the path; nothing when something on the way is missing.
void SetValueInObjects(const Variant& target, const std::string& path, const Variant& value,
                       IPropsAccessor* accessor = nullptr);

// The first segment of a path (head) and the remainder after its "."
// (rest, empty for the last segment). A quoted head is given without its
// quotes.
void SplitPath(const std::string& path, std::string& rest, std::string& head);
// Name and bracket index of a segment ("a[b]" gives name a, index b; no
// brackets: the name is the head, the index empty).
void SplitIndexedAttr(const std::string& head, std::string& index, std::string& name);
// The path before its last segment (owner, as written; empty for a single
// segment) and that last segment's name and bracket index as
// SplitIndexedAttr gives them: "a.\"b.c\"" gives owner a and name b.c,
// "a.b[c]" owner a, name b and index c. Writing at the path writes the
// index (or, without one, the name) of the object the owner path, followed
// by the name when there is an index, yields.
void SplitLastSegment(const std::string& path, std::string& owner, std::string& name, std::string& index);

// The accessor through which a path reads the value, nil when it has none:
//  - an object factory: a TObjectFactoryAccessor over it;
//  - an object that is its own IPropsAccessor: the object;
//  - the host's variables object: a TComVariablesAccessor;
//  - a parameter bag: its entries (TParamValuesAccessor);
//  - a list: its elements by number (TListAccessor);
//  - any other object of the model (IObject): its named properties;
//  - anything else (no object, texts, numbers): none.
Ptr<IPropsAccessor> GetDefaultPropsAccessor(const Variant& value);

// The connection points of the object a value holds, nil when it holds no
// object or the object has none.
Ptr<IConnectionPoints> FindHostForTarget(const Variant& value);

// The process-wide object factory as a value an object path can start from:
// its properties are the objects it creates by name, else its named
// objects, else its named factories.
Ptr<IObjectFactory> ObjectFactoryItf();

// The property of a factory under which its objects are reached by name in
// brackets: "Объект[Имя]" is the object the factory creates for Имя.
inline constexpr const char* kFactoryObjectProp = "Объект";

// Properties of a factory are the objects it makes by name: CreateObject,
// else GetChild; "Объект", when neither answers it, is the factory itself.
// Writing through it is refused (EIllegalArgumentException).
class TObjectFactoryAccessor : public TInterfacedObject, public virtual IPropsAccessor {
 public:
  explicit TObjectFactoryAccessor(Ptr<IObjectFactory> factory);
  ~TObjectFactoryAccessor() override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  bool CheckOverridingAccessor(const std::string& name, Ptr<IPropsAccessor>& accessor) override;
  Ptr<IList> EnumProps() override;

 private:
  Ptr<IObjectFactory> factory_;
};

// The variables of the host's variables object (absent: empty). Values are
// written in the form scripts see (NativeTypeToDispatch).
class TComVariablesAccessor : public TInterfacedObject, public virtual IPropsAccessor {
 public:
  explicit TComVariablesAccessor(Ptr<IVariables> variables);
  ~TComVariablesAccessor() override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  bool CheckOverridingAccessor(const std::string& name, Ptr<IPropsAccessor>& accessor) override;
  // For every variable in index order: its name, type pkInterface, its value.
  Ptr<IList> EnumProps() override;

 private:
  Ptr<IVariables> variables_;
};

// The entries of a parameter bag (absent: null).
class TParamValuesAccessor : public TInterfacedObject, public virtual IPropsAccessor {
 public:
  explicit TParamValuesAccessor(Ptr<IParamValues> params);
  ~TParamValuesAccessor() override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  bool CheckOverridingAccessor(const std::string& name, Ptr<IPropsAccessor>& accessor) override;
  Ptr<IList> EnumProps() override;

 private:
  Ptr<IParamValues> params_;
};

// The elements of a list by their number from 0 ("Count" and "Количество":
// the number of elements). A number outside the list reads as null; writing
// there raises the list's own error; other names read as null and cannot
// be written (EIllegalArgumentException).
class TListAccessor : public TInterfacedObject, public virtual IPropsAccessor {
 public:
  explicit TListAccessor(Ptr<IList> list);
  ~TListAccessor() override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  bool CheckOverridingAccessor(const std::string& name, Ptr<IPropsAccessor>& accessor) override;
  Ptr<IList> EnumProps() override;

 private:
  Ptr<IList> list_;
};

// The named properties of an object of the model (IObject); its errors for
// unknown names pass to the caller.
class TObjectPropsAccessor : public TInterfacedObject, public virtual IPropsAccessor {
 public:
  explicit TObjectPropsAccessor(Ptr<IObject> object);
  ~TObjectPropsAccessor() override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  bool CheckOverridingAccessor(const std::string& name, Ptr<IPropsAccessor>& accessor) override;
  Ptr<IList> EnumProps() override;

 private:
  Ptr<IObject> object_;
};

}  // namespace vt
