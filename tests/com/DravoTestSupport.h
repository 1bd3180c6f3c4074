#pragma once
// What the tests of the script modules share: a registrar that records a
// module's declaration line by line, and a call context.

#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/script/DravoModules.h"

namespace vt::dravotest {

// "type NAME CODE PARENT -1", "method NAME ID RESULT ASSIGNABLE COUNTS",
// "prop NAME ID TYPE ASSIGNABLE", "  PARAM:TYPE", "const NAME=VALUE".
struct TRecorder : TBaseObject, virtual IDravoRegistrar {
  std::vector<std::string> lines;
  std::string failOn;
  void add(const std::string& line) {
    if (!failOn.empty() && line.rfind(failOn, 0) == 0) throw EBaseException("Registrar", "", "отказ регистратора");
    lines.push_back(line);
  }
  std::string Text() const {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }
  void AddParam(const std::string& n, int t) override { add("  " + n + ":" + std::to_string(t)); }
  void AddConst(const std::string& n, const Variant& v, int flag) override {
    add("const " + n + "=" + v.AsString() + " " + std::to_string(flag));
  }
  void MapType(const std::string& n, int code, int parent, int r) override {
    add("type " + n + " " + std::to_string(code) + " " + std::to_string(parent) + " " + std::to_string(r));
  }
  void MapIdent(const std::string& n, int id, int t, int a) override {
    add("prop " + n + " " + std::to_string(id) + " " + std::to_string(t) + " " + std::to_string(a));
  }
  void MapIdent2(const std::string& n, int id, int t, int a, int counts) override {
    add("method " + n + " " + std::to_string(id) + " " + std::to_string(t) + " " + std::to_string(a) + " " +
        std::to_string(counts));
  }
  void MapIdent(const std::string& n, int id, int t, int a, int) override { MapIdent(n, id, t, a); }
  int TypeIndex(const std::string&) override { return 0; }
  void EditType(int, int) override {}
  void AddComment(const std::string&) override {}
};

// A call context: the object, the arguments and the value (the result, or
// the value being assigned).
struct TContext : IDravoCallContext {
  Ptr<IInterface> self;
  std::vector<Variant> params;
  Variant value;
  bool set = false;
  IInterface* SelfObject() override { return self.get(); }
  int ValueAsInteger() override { return value.AsInt(); }
  void SetValueInteger(int v) override { value = Variant(v), set = true; }
  std::string ValueAsString() override { return value.AsString(); }
  void SetValueString(const std::string& v) override { value = Variant(v), set = true; }
  void SetValueObject(IInterface* o) override { value = Variant(Ptr<IInterface>(o)), set = true; }
  Variant Value() override { return value; }
  void SetValue(const Variant& v) override { value = v, set = true; }
  int ParamAsInteger(int i) override { return Param(i).AsInt(); }
  std::string ParamAsString(int i) override { return Param(i).AsString(); }
  Ptr<IInterface> ParamAsInterface(int i) override { return Param(i).IsInterface() ? Param(i).AsInterface() : nullptr; }
  Variant Param(int i) override { return i < static_cast<int>(params.size()) ? params[i] : Variant(); }
  int ParamCount() override { return static_cast<int>(params.size()); }
};

// Calls a module's member (Get: reading or calling, Set: assigning) with a
// fresh context; served tells whether the module answered.
inline Variant Call(IDravoModule& m, int type, int id, std::vector<Variant> params, Ptr<IInterface> self = nullptr,
                    bool* served = nullptr) {
  TContext c;
  c.self = std::move(self);
  c.params = std::move(params);
  const bool ok = m.GetResult(c, id, type, static_cast<int>(c.params.size()));
  if (served) *served = ok;
  return c.value;
}
inline bool Assign(IDravoModule& m, int type, int id, const Variant& value, Ptr<IInterface> self,
                   std::vector<Variant> params = {}) {
  TContext c;
  c.self = std::move(self);
  c.params = std::move(params);
  c.value = value;
  return m.SetResult(c, id, type, static_cast<int>(c.params.size()));
}

}  // namespace vt::dravotest
