#pragma once
// The host's adapter over a dataset: what controllers hand to scripts and to
// the host in place of a dataset (a layer's or a temporary one). The adapter
// holds the dataset and, when it owns it, closes and finalizes it when the
// adapter goes; otherwise the dataset is left as it is. The cursor and the
// values are those of the dataset itself.
//
// GetDataSetAdapter is the one way to make an adapter: once the component
// layer is loaded its adapters are dispatchable (scripts reach the dataset
// by name), before that they are plain objects with the same engine face.
//
// The COM transporter carries a whole dataset (its fields, rows and their
// update status) as one value that crosses a late-bound call: nested arrays
// of plain values, which the other side unpacks into a dataset of its own.

#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/Variant.h"

namespace vt {

class TStaticSet;

class TDataSetAdapter : public TBaseObject {
 public:
  // project: the project the adapter is made for (may be nil). keepAlive is
  // held as long as the adapter lives (the layer whose dataset it is).
  TDataSetAdapter(Ptr<TStaticSet> dataSet, bool ownsDataSet, Ptr<IInterface> project = nullptr,
                  Ptr<IInterface> keepAlive = nullptr);
  ~TDataSetAdapter() override;

  TStaticSet* DataSet() const noexcept { return dataSet_.get(); }
  bool OwnsDataSet() const noexcept { return owns_; }
  void SetOwnsDataSet(bool owns) noexcept { owns_ = owns; }
  const Ptr<IInterface>& Project() const noexcept { return project_; }
  // What the adapter holds alive (the layer whose dataset it is), nil when
  // nothing is held or the adapter has been finalized.
  const Ptr<IInterface>& KeepAlive() const noexcept { return keepAlive_; }

  // Rows of the dataset's current view (0 for a closed dataset).
  int RecordCount() const;
  std::vector<std::string> FieldNames() const;
  // The value of a field in a row of the view (0-based); raises
  // EIndexOutOfBoundsException for a row out of range and EDataSetError
  // for an unknown field.
  Variant Value(int row, const std::string& fieldName) const;

 protected:
  void DoFinalize() override;

 private:
  void release();
  Ptr<TStaticSet> dataSet_;
  bool owns_ = false;
  Ptr<IInterface> project_;
  Ptr<IInterface> keepAlive_;
};

// A new adapter over the dataset (nil for a nil dataset). Once the
// automation layer is loaded the adapter is also dispatchable (IStaticSet).
Ptr<TDataSetAdapter> GetDataSetAdapter(const Ptr<IInterface>& project, const Ptr<TStaticSet>& dataSet,
                                       bool ownsDataSet);
Ptr<TDataSetAdapter> GetDataSetAdapter(const Ptr<IInterface>& project, const Ptr<TStaticSet>& dataSet,
                                       bool ownsDataSet, const Ptr<IInterface>& keepAlive);

// The maker GetDataSetAdapter uses; the component layer sets one whose
// adapters are dispatchable. Nil restores the plain maker.
using TDataSetAdapterMaker = Ptr<TDataSetAdapter> (*)(Ptr<TStaticSet> dataSet, bool ownsDataSet,
                                                      Ptr<IInterface> project, Ptr<IInterface> keepAlive);
void SetDataSetAdapterMaker(TDataSetAdapterMaker maker);

// ---- the COM transporter -----------------------------------------------------

// A dataset packed for a late-bound call and unpacked on the other side.
// The packet is an array of three items:
//   0  the format number (1);
//   1  the fields: one array per field of name, type code (TFieldType),
//      size and required flag (0/1);
//   2  the rows of the dataset's view, in view order: one array per row of
//      the update status followed by the values of the fields in order.
// Only plain values travel: text, numbers, dates, booleans, null.
class TComTransporter : public TBaseObject {
 public:
  explicit TComTransporter(Ptr<TStaticSet> dataSet);

  TStaticSet* DataSet() const noexcept { return dataSet_.get(); }
  // The dataset as a packet (an open dataset; a closed one gives its fields
  // and no rows).
  Variant GetPacket() const;
  // Fills the dataset from a packet: a dataset without fields gets the
  // packet's fields; otherwise the packet's fields go to the fields of the
  // same name (others are dropped). The dataset is opened when closed and
  // its rows are replaced; each row keeps its update status. Raises
  // EIllegalArgumentException for a packet of another form.
  void SetPacket(const Variant& packet);

 private:
  Ptr<TStaticSet> dataSet_;
};

// A transporter over the dataset (nil for a nil dataset).
Ptr<TComTransporter> GetComTransporter(const Ptr<TStaticSet>& dataSet);

}  // namespace vt
