/*
 * Implements a small automation object whose members each exercise one feature of the component
 * layer, and registers it under a given server name. Calls arrive by DISPID through the interface
 * description built in ComProbeInterface, which ties each number to a method of the class. The
 * object keeps one value, a map of indexed items and its project and parent links. Setting the
 * value or an item fires event 1 on the connection point made in the constructor. The project has
 * to be set before ExecAction is used, and paInit has to run before the other actions.
 */
#include "lib/com/ComProbe.h"

#include <cstdint>
#include <limits>
#include <map>

#include "platform/core/BaseObject.h"
#include "platform/host/Project.h"

namespace vt {

namespace {

constexpr TGuid kComProbeEventsIid = TGuid::Parse("{7D3E1A53-96B4-4C0F-A8E1-3B5F2D9C6A70}");

class TComProbe : public TBaseObject,
                  public TDispatchImpl,
                  public TConnectionPointContainerImpl,
                  public virtual IComProbe,
                  public virtual IProjectItem {
 public:
  explicit TComProbe(std::string serverName)
      : TDispatchImpl(ComProbeInterface(), {&ComProbeEventsInterface()}), server_(std::move(serverName)) {
    // The point is made here because Set_Value and Set_Item fire through events_ without testing
    // it for null.
    events_ = AddConnectionPoint(kComProbeEventsIid, &ComProbeEventsInterface());
  }

  // IComProbe
  std::string Get_ServerName() override { return server_; }
  int Add(int a, int b, int c) override {
    // The sum is taken in 64 bits, where three 32-bit numbers cannot overflow. For 2147483647 + 1
    // + 0 it is 2147483648, which the check below turns into an error instead of a wrapped
    // negative number.
    const std::int64_t sum = std::int64_t{a} + b + c;
    if (sum < std::numeric_limits<int>::min() || sum > std::numeric_limits<int>::max())
      throw EVariantTypeCast("TComProbe", "Add", "значение " + std::to_string(sum) + " вне диапазона 32-битного целого");
    return static_cast<int>(sum);
  }
  void Swap(AutoVariant& a, AutoVariant& b) override { std::swap(a, b); }
  AutoVariant Echo(const AutoVariant& value) override { return value; }
  void Raise(const std::string& message) override { throw EBaseException("TComProbe", "Raise", message); }
  Ptr<IDispatch> CreateObject(const std::string& progId) override { return ClassRegistry().CreateDispatch(progId); }
  AutoVariant CallOther(const std::string& progId, const std::string& member, const AutoVariant& arg) override {
    auto other = ClassRegistry().CreateDispatch(progId);
    std::vector<AutoVariant> args;
    // An argument left out by the caller is left out of the inner call as well, so members without
    // parameters and property reads can be reached through here.
    if (!arg.IsMissing()) args.push_back(arg);
    return DispCall(other.get(), member, std::move(args));
  }
  std::string Get_ProjectName() override {
    auto p = Query<IProject>(project_);
    return p ? p->ProjectName() : std::string();
  }
  bool Get_Initialized() override { return initialized_; }
  AutoVariant Get_Value() override { return value_; }
  void Set_Value(const AutoVariant& v) override {
    // The value is stored before the event goes out, so a listener that reads Value from its
    // handler gets the new one. Set_Item keeps the same order.
    value_ = v;
    events_->FireDispatch(1, {AutoVariant("Value")});
  }
  AutoVariant Get_Item(int index) override {
    // A lookup with find keeps reading free of side effects: an index that was not set gives an
    // empty value and adds no entry to the map.
    auto it = items_.find(index);
    return it == items_.end() ? AutoVariant() : it->second;
  }
  void Set_Item(int index, const AutoVariant& v) override {
    items_[index] = v;
    events_->FireDispatch(1, {AutoVariant("Item")});
  }
  AutoVariant Grid(int rows, int cols) override {
    if (rows < 0 || cols < 0) throw EIllegalArgumentException("TComProbe", "Grid", "отрицательный размер");
    // Both dimensions count from 1, and a cell holds row * 10 + column, so cell (2,1) is 21 and a
    // transposed array shows at once. From 11 columns on the numbers repeat: (1,11) is 21 too. A
    // zero size passes the check above and leaves the loops with nothing to fill.
    AutoVariant a = AutoVariant::Array({{1, rows}, {1, cols}});
    for (int i = 1; i <= rows; ++i)
      for (int j = 1; j <= cols; ++j) a.SetAt({i, j}, AutoVariant(i * 10 + j));
    return a;
  }

  // IProjectItem: the least of the workplace's protocol the probe needs.
  Ptr<IProjectItem> Get_Project() override { return Query<IProjectItem>(project_); }
  // Whatever object is given is stored; which interfaces it has is asked when it is used, so
  // Get_ProjectName gives an empty text for an object that is no IProject.
  void Set_Project(Ptr<IInterface> value) override { project_ = std::move(value); }
  Ptr<IProjectItem> Get_Parent() override { return Query<IProjectItem>(parent_); }
  void Set_Parent(Ptr<IInterface> value) override { parent_ = std::move(value); }
  bool CanAction(int action, const AutoVariant&) override {
    return project_ && (initialized_ || action == paInit || action == paDone);
  }
  AutoVariant ExecAction(int action, const AutoVariant&) override {
    if (!project_) throw EBaseException("TComProbe", "ExecAction", "Не установлена ссылка на project");
    // paInit is handled before the initialized test because it is the action that sets the flag;
    // running it again simply succeeds.
    if (action == paInit) {
      initialized_ = true;
      return AutoVariant(true);
    }
    if (!initialized_) throw EBaseException("", "", "Объект не был инициализирован [TComProbe]");
    if (action == paDone) {
      initialized_ = false;
      return AutoVariant(true);
    }
    // Once initialized, an action other than paInit and paDone is accepted without effect and
    // gives an empty value.
    return AutoVariant();
  }

 protected:
  std::string ErrorSource() override { return server_ + ".ComProbe"; }

 private:
  std::string server_;
  Ptr<IInterface> project_, parent_;
  bool initialized_ = false;
  AutoVariant value_;
  std::map<int, AutoVariant> items_;
  Ptr<TConnectionPoint> events_;
};

}  // namespace

// The numbers are the DISPIDs that late-bound callers use, so a member keeps its number when
// others are added. Defaults are filled in from here: Add without C sums with 0, and Grid without
// arguments gives a 2 by 2 array holding 11, 12, 21 and 22.
const DispInterface& ComProbeInterface() {
  static const DispInterface d = DescribeInterfaceWithHelp<IComProbe>(
      "IComProbe", "Probe of the component server",
      PropertyGet("ServerName", 1, &IComProbe::Get_ServerName),
      Method("Add", 2, &IComProbe::Add, {Arg("A"), Arg("B"), Opt("C", 0)}),
      Method("Swap", 3, &IComProbe::Swap, {Arg("A"), Arg("B")}),
      Method("Echo", 4, &IComProbe::Echo, {Arg("Value")}),
      Method("Raise", 5, &IComProbe::Raise, {Arg("Message")}),
      Method("CreateObject", 6, &IComProbe::CreateObject, {Arg("ProgID")}),
      Method("CallOther", 7, &IComProbe::CallOther, {Arg("ProgID"), Arg("Member"), Opt("Arg")}),
      PropertyGet("ProjectName", 8, &IComProbe::Get_ProjectName),
      PropertyGet("Initialized", 9, &IComProbe::Get_Initialized),
      Property("Value", 10, &IComProbe::Get_Value, &IComProbe::Set_Value),
      Property("Item", 11, &IComProbe::Get_Item, &IComProbe::Set_Item, {Arg("Index")}),
      Method("Grid", 12, &IComProbe::Grid, {Opt("Rows", 2), Opt("Cols", 2)}));
  return d;
}

const DispInterface& ComProbeEventsInterface() {
  static const DispInterface d = [] {
    MemberDesc changed;
    changed.name = "Changed";
    // This id must equal the first argument of the FireDispatch calls in Set_Value and Set_Item.
    changed.id = 1;
    changed.params = {ParamDesc{"Member", AutoType::Text, pfIn, {}}};
    return DispInterface("IComProbeEvents", kComProbeEventsIid, {changed});
  }();
  return d;
}

void RegisterComProbe(const std::string& serverName, const TGuid& clsid) {
  TClassInfo c;
  c.serverName = serverName;
  c.className = "ComProbe";
  c.clsid = clsid;
  c.description = "ComProbe Object";
  c.threading = ThreadingModel::Apartment;
  c.kind = FactoryKind::Automation;
  c.interfaces = {&ComProbeInterface(), &ComProbeEventsInterface()};
  // The server name is captured by value because the registry keeps this function after
  // RegisterComProbe has returned.
  c.create = [serverName] { return Ptr<IInterface>(static_cast<IComProbe*>(new TComProbe(serverName))); };
  ClassRegistry().Register(std::move(c));
}

}  // namespace vt
