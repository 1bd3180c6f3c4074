#pragma once
// Query objects whose target is a live layer instead of a database table.
//
// A layer modify query is an ordinary one-table modify query (the table
// name is the alias of the target layer, FieldValues the values to write)
// with key values that select the target rows. Its processor runs no SQL:
// it finds the rows in the layer's in-memory dataset by the key values and
// edits them, deletes them (every written value empty, delete-when-empty
// on) or appends a row when none matches. The queries run through the
// ordinary update run of a layer's save, record after record; the target
// layer and the field mappings are built at the first record and kept in
// the query's processor data ("Слой", "КлючевыеПоля", "КопируемыеПоля").
// The rows are written in memory only; the target layer's own save takes
// them to the database. When the save that runs the queries fails, every
// row they changed, appended or deleted is put back as it was before that
// save (values and update status), so that no later save of the target
// carries the values of the failed one.

#include <string>

#include "lib/dataaccess/UpdateQuery.h"
#include "platform/automation/Dispatch.h"

namespace vt {

struct ILayer;
class TField;

// Entries of the processor data of a layer modify query.
inline constexpr const char* kLayerQueryLayerEntry = "Слой";
inline constexpr const char* kLayerQueryKeysEntry = "КлючевыеПоля";
inline constexpr const char* kLayerQueryFieldsEntry = "КопируемыеПоля";
inline constexpr const char* kLayerQueryNotSupported = "Query not support ILayerModifyQuery";

struct ILayerModifyQuery : virtual IModifyRecordQuery {
  // Target key field name -> IQueryValue, in the order of adding; the index
  // of the target dataset follows this order.
  virtual Ptr<TInterfaceMap> KeyValues() = 0;
};

// One target field and the query value written into it.
struct ISectorToValueMapping : virtual IInterface {
  virtual Ptr<IInterface> GetValue() = 0;
  virtual TField* GetField() = 0;
};

class TLayerModifyQuery : public TModifyRecordQuery, public virtual ILayerModifyQuery {
 public:
  explicit TLayerModifyQuery(std::string tableName = "");
  Ptr<TInterfaceMap> KeyValues() override { return keys_; }

 protected:
  void DoFinalize() override;

 private:
  Ptr<TInterfaceMap> keys_;
};

class TSectorToValueMapping : public TBaseObject, public virtual ISectorToValueMapping {
 public:
  // The field belongs to the dataset of the target layer, which outlives
  // the mapping (both are kept in the query's processor data).
  TSectorToValueMapping(TField* field, Ptr<IInterface> value) : field_(field), value_(std::move(value)) {}
  Ptr<IInterface> GetValue() override { return value_; }
  TField* GetField() override { return field_; }

 protected:
  void DoFinalize() override { value_ = nullptr; }

 private:
  TField* field_;
  Ptr<IInterface> value_;
};

// The text of a query value on a record: a parameter's value read from the
// buffer (empty for NULL), otherwise the value's own text.
std::string GetStringFromValue(IInterface* value, TQueryRecordBuffer record);

class TCalcLayerToSourceQueryProcessor : public TBaseObject, public virtual IUpdateQueryProcessor {
 public:
  TCalcLayerToSourceQueryProcessor() = default;

  // The target layer and the two mapping lists of the query, built at the
  // first call and kept in its processor data.
  virtual Ptr<ILayer> GetLayer(IUpdateQuery* query, Ptr<IList>& keys, Ptr<IList>& fields);
  // Edits, deletes or appends the target rows of the record's key values;
  // answers whether their number met the query's expected rows. The old
  // data is not read.
  bool ProcessQuery(IUpdateQuery* query, TQueryRecordBuffer newData, TQueryRecordBuffer oldData) override;

  // Rows whose written values are all empty are deleted (on by default).
  bool DeleteWhenEmpty = true;
};

}  // namespace vt

VT_INTERFACE_ID(vt::ILayerModifyQuery, "{3D6579F0-C3A7-4614-B369-AE39717A29DB}")
VT_INTERFACE_ID(vt::ISectorToValueMapping, "{DE111D37-235C-4791-B6AD-0FA3E9007F6B}")
