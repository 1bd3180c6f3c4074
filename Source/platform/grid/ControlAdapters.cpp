/*
 * Wraps a control in an object that scripts reach through automation dispatch, and finds the
 * control again from such an object. One class serves plain controls and grids alike: the dispatch
 * table handed to it at creation decides which members it offers by name. Its members first check
 * that the widget still lives and only then go to the control. Selected records are copied into a
 * fresh dataset, so what a script receives does not follow later moves in the grid.
 */
#include "platform/grid/ControlAdapters.h"

#include <QPointer>
#include <QWidget>

#include "platform/automation/DispatchBinding.h"
#include "platform/automation/HostAdapters.h"
#include "platform/controls/Controls.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Field names separated by ";" or ",".
std::vector<std::string> SplitNames(const std::string& text) {
  // Empty items are dropped after trimming: "ID;;Code," gives ID and Code, and a text of
  // separators alone gives an empty list, which GetSelectedRecords takes as every field.
  std::vector<std::string> out;
  std::string item;
  auto flush = [&] {
    std::string t = Trim(item);
    if (!t.empty()) out.push_back(t);
    item.clear();
  };
  for (char c : text) {
    if (c == ';' || c == ',') flush();
    else item += c;
  }
  // The last name has no separator after it, so it is taken here.
  flush();
  return out;
}

// Implements the grid's members for every control; on a control that is no grid they throw
// EIntfCastError through G().
class TControlAdapter : public TBaseObject,
                        public TDispatchImpl,
                        public virtual IGridAdapter,
                        public virtual IControlAdapterSource {
 public:
  TControlAdapter(TControl* control, const DispInterface& itf)
      : TDispatchImpl(itf), widget_(control->Widget()), control_(control) {}

  TControl* Control() override { return widget_ ? control_ : nullptr; }

  // IControlAdapter
  std::string Get_Name() override { return C().Name(); }
  std::string Get_ClassName() override { return C().ClassName(); }
  std::string Get_Caption() override { return C().Caption(); }
  void Set_Caption(const std::string& value) override { C().SetCaption(value); }
  bool Get_Visible() override { return C().Visible(); }
  void Set_Visible(bool value) override { C().SetVisible(value); }
  bool Get_Enabled() override { return C().Enabled(); }
  void Set_Enabled(bool value) override { C().SetEnabled(value); }

  // IGridAdapter (served only when the control is a grid)
  Ptr<IDispatch> Get_Data() override {
    TStaticSet* ds = G().DataSet();
    // A grid without a dataset answers with a null dispatch here, while GetSelectedRecords throws
    // in the same case.
    return ds ? Query<IDispatch>(NewDataSetAdapter(Ptr<TStaticSet>(ds), nullptr)) : nullptr;
  }
  int Get_SelectedCount() override { return G().SelectionCount(); }
  Ptr<IDispatch> GetSelectedRecords(const std::string& fields) override {
    TCoolGrid& grid = G();
    TStaticSet* ds = grid.DataSet();
    if (!ds || !ds->Active()) throw EIllegalArgumentException("TGridAdapter", "GetSelectedRecords", "у сетки нет данных");
    std::vector<std::string> names = SplitNames(fields);
    if (names.empty()) names = ds->FieldNames();
    // Runs parallel to the fields of rows: from[i] is the source of field i. Both are filled in
    // the same loop, which keeps the indexes in step.
    std::vector<TField*> from;
    auto rows = Make<TStaticSet>();
    for (const std::string& n : names) {
      TField* f = ds->FieldByName(n);  // an unknown name fails naming it
      from.push_back(f);
      rows->AddFieldDef(f->FieldName(), f->DataType(), f->Size());
    }
    rows->Open();
    // ForSelection moves the grid's dataset from record to record, so from[i]->Value() reads the
    // record being visited. An empty dataset is not visited at all, and the result then has its
    // fields but no records.
    grid.ForSelection([&](TStaticSet&) {
      rows->Append();
      for (std::size_t i = 0; i < from.size(); ++i) rows->Fields(static_cast<int>(i))->SetValue(from[i]->Value());
      rows->Post();
    });
    // Appending left the cursor on the last copy; the script is to start at the first.
    rows->First();
    return Query<IDispatch>(NewDataSetAdapter(rows, nullptr, true));
  }

 protected:
  std::string ErrorSource() override { return grid() ? "TGridAdapter" : "TControlAdapter"; }

 private:
  // The cast is tried only while widget_ is set, because control_ points to a destroyed object
  // afterwards.
  TCoolGrid* grid() { return widget_ ? dynamic_cast<TCoolGrid*>(control_) : nullptr; }
  TControl& C() {
    if (!widget_) throw EIllegalArgumentException("TControlAdapter", "Control", "элемент управления уничтожен");
    return *control_;
  }
  TCoolGrid& G() {
    C();
    TCoolGrid* g = grid();
    if (!g) throw EIntfCastError("TControlAdapter", "Grid", "элемент управления не сетка");
    return *g;
  }
  QPointer<QWidget> widget_;  // tells whether the control still lives
  // Valid only while widget_ is not null, so use it through C(), G() or Control().
  TControl* control_;
};

}  // namespace

const DispInterface& ControlAdapterItf() {
  using I = IControlAdapter;
  // Built at the first call and shared by the adapters. Numbers 1 to 5 stand for the same members
  // in both tables, and the grid's own begin at 101.
  static const DispInterface d = DescribeInterfaceWithHelp<I>(
      "IControlAdapter", "Control adapter of the host", PropertyGet("Name", 1, &I::Get_Name),
      PropertyGet("ClassName", 2, &I::Get_ClassName), Property("Caption", 3, &I::Get_Caption, &I::Set_Caption),
      Property("Visible", 4, &I::Get_Visible, &I::Set_Visible),
      Property("Enabled", 5, &I::Get_Enabled, &I::Set_Enabled));
  return d;
}

const DispInterface& GridAdapterItf() {
  using I = IGridAdapter;
  static const DispInterface d = DescribeInterfaceWithHelp<I>(
      "IGridAdapter", "Grid adapter of the host", PropertyGet("Name", 1, &I::Get_Name),
      PropertyGet("ClassName", 2, &I::Get_ClassName), Property("Caption", 3, &I::Get_Caption, &I::Set_Caption),
      Property("Visible", 4, &I::Get_Visible, &I::Set_Visible),
      Property("Enabled", 5, &I::Get_Enabled, &I::Set_Enabled), PropertyGet("Data", 101, &I::Get_Data),
      PropertyGet("SelectedCount", 102, &I::Get_SelectedCount),
      Method("GetSelectedRecords", 103, &I::GetSelectedRecords, {Opt("Fields")}));
  return d;
}

Ptr<IDispatch> GetControlAdapter(TControl* control, const TGuid* iid) {
  if (!control) return nullptr;
  const bool isGrid = dynamic_cast<TCoolGrid*>(control) != nullptr;
  auto a = Make<TControlAdapter>(control, isGrid ? GridAdapterItf() : ControlAdapterItf());
  Ptr<IDispatch> d(static_cast<IGridAdapter*>(a.get()));
  // The C++ object has the grid interface in any case, so a plain control must be refused here
  // when IGridAdapter is asked of it.
  if (iid) {
    const bool served = *iid == IidOf<IControlAdapter>() || (isGrid && *iid == IidOf<IGridAdapter>()) ||
                        *iid == IidOf<IDispatch>();
    if (!served)
      throw EIntfCastError("", "", "GetControlAdapter: адаптер " + std::string(control->ClassName()) +
                                       " не поддерживает интерфейс " + iid->ToString());
  }
  return d;
}

TControl* ControlOfAdapter(IInterface* obj) {
  auto s = Query<IControlAdapterSource>(obj);
  return s ? s->Control() : nullptr;
}

// The cast of a null pointer is null, so a foreign object, a destroyed control and a control that
// is no grid all give null.
TCoolGrid* GridOfAdapter(IInterface* obj) { return dynamic_cast<TCoolGrid*>(ControlOfAdapter(obj)); }

}  // namespace vt
