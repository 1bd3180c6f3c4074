/*
 * Wraps an in-memory dataset with cached updates and reacts to what happens in it. TGroupDataSet
 * puts two hooks on data_: opening leads to InitFields and pumped records go to PumpRecord, while
 * navigation and editing calls pass straight through. With generating on, data_ is a
 * TGenStaticSet, whose own insert hook numbers new records. The hooks hold a bare pointer to the
 * group, so they are taken off before it dies. Two free functions copy rows between datasets and
 * restore the source's view afterwards.
 */
#include "lib/layer/GroupDataSet.h"

#include "platform/text/Text.h"

namespace vt {

// ---------------------------------------------------------------------------
// TGenStaticSet

TGenStaticSet::TGenStaticSet() {
  SetOnOperation([this](TStaticSet&, int operation, bool after) {
    if (after && operation == dsoInsert) initNewRecord();
  });
}

// Counts down: with counter_ at 0, two new records get -1 and -2. An ID already set is kept.
void TGenStaticSet::initNewRecord() {
  TField* id = FindField("ID");
  if (!id || !id->IsNull()) return;
  --counter_;
  id->SetAsInteger(counter_);
}

// ---------------------------------------------------------------------------
// TGroupDataSet

TGroupDataSet::TGroupDataSet(bool useGenerating) {
  if (useGenerating)
    data_ = Make<TGenStaticSet>();
  else
    data_ = Make<TStaticSet>();
  data_->SetCachedUpdates(true);
  // SetOnOperation hands back the hook it replaces. Calling that one first keeps the numbering of
  // TGenStaticSet working, with the ID set before the group reacts.
  chained_ = data_->SetOnOperation([this](TStaticSet& ds, int operation, bool after) {
    if (chained_) chained_(ds, operation, after);
    DataSetOperation(operation, after);
  });
  data_->SetOnPumpRecord([this](TStaticSet&, TRecordBuffer buffer) { PumpRecord(buffer); });
}

TGroupDataSet::~TGroupDataSet() { DisconnectHooks(); }

void TGroupDataSet::DisconnectHooks() {
  if (!data_) return;
  data_->SetOnOperation(chained_);
  data_->SetOnPumpRecord(nullptr);
}

void TGroupDataSet::DoFinalize() {
  DisconnectHooks();
  TBaseObject::DoFinalize();
}

void TGroupDataSet::InitFields() { fieldsInitialised_ = true; }

void TGroupDataSet::DataSetOperation(int operation, bool after) {
  if (operation == dsoOpen && after)
    InitFields();
  else if (operation == dsoClose && !after)
    fieldsInitialised_ = false;
}

// Resizes a text field by parking the rows in a copy, closing the dataset, reopening it with the
// new size and pumping them back. The current row is found again through its ID, if it has one.
void TGroupDataSet::EnlargeStrField(TField* field, int newSize) {
  if (!field) throw EIllegalArgumentException("TGroupDataSet", "EnlargeStrField", "AField = nil");
  TStaticSet& ds = *data_;
  const TDataSetState state = ds.State();
  if (state == TDataSetState::dsInsert) ds.Post();
  Variant id;
  if (TField* idField = ds.FindField("ID"); idField && ds.Active()) id = idField->Value();
  const std::string name = field->FieldName();
  auto tmp = Make<TStaticSet>();
  tmp->AssignFields(ds);
  tmp->Open();
  if (ds.Active()) {
    // An edit in progress goes into the copy as it stands.
    if (state == TDataSetState::dsEdit) ds.Post();
    tmp->PumpData(ds, usUnmodified);
  }
  ds.Close();
  ds.SetSQL("");
  field->SetSize(newSize);
  for (auto& def : ds.FieldDefs())
    if (SameText(def.Name, name)) def.Size = newSize;
  ds.Open();
  ds.PumpData(*tmp, usUnmodified);
  if (!id.IsClear()) ds.Locate("ID", id);
  // A record being inserted was posted above, so it comes back in edit state.
  if (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) ds.Edit();
}

bool TGroupDataSet::GetEOF() { return data_->Eof(); }
int TGroupDataSet::GetRecordCount() { return data_->RecordCount(); }
void TGroupDataSet::First() { data_->First(); }
void TGroupDataSet::Next() { data_->Next(); }
void TGroupDataSet::Prior() { data_->Prior(); }
void TGroupDataSet::Insert() { data_->Insert(); }
void TGroupDataSet::Edit() { data_->Edit(); }
void TGroupDataSet::Append() { data_->Append(); }
void TGroupDataSet::Delete() { data_->Delete(); }
void TGroupDataSet::Post() { data_->Post(); }
void TGroupDataSet::Cancel() { data_->Cancel(); }
TField* TGroupDataSet::FieldByName(const std::string& name) { return data_->FieldByName(name); }
void TGroupDataSet::GroupData(TStaticSet* source, const std::string& mapping) { data_->GroupData(source, mapping); }
TField* TGroupDataSet::FindField(const std::string& name) { return data_->FindField(name); }
bool TGroupDataSet::Locate(const std::string& keyFields, const Variant& values, unsigned options) {
  return data_->Locate(keyFields, values, options);
}

// ---------------------------------------------------------------------------

void CopyRowsOfKey(TStaticSet& target, TStaticSet& source, const std::string& keyField, const Variant& key) {
  target.Close();
  target.AssignFields(source);
  target.FieldDefs() = source.FieldDefs();
  target.Open();
  // The target is already open with the source's columns, so the caller gets an empty dataset
  // here.
  if (!source.Active() || !source.FindField(keyField)) return;
  source.PushView();
  try {
    // The caller's filter and range could hide rows of the key; PushView has kept them for
    // PopView.
    source.ResetView(vrFilter | vrRange);
    // The scope applies to the index fields, so keyField has to be the index.
    if (!SameText(source.IndexFieldNames(), keyField)) source.SetIndexFieldNames(keyField);
    source.SetScope({key});
    target.PumpData(source, usUnmodified);
  } catch (...) {
    source.PopView();
    throw;
  }
  source.PopView();
}

void CopyDataSet(TStaticSet& target, TStaticSet& source, bool allRows) {
  target.Close();
  target.AssignFields(source);
  target.FieldDefs() = source.FieldDefs();
  target.Open();
  if (!source.Active()) return;
  // With no filter or range nothing is hidden, so both modes copy the same rows and no view needs
  // saving.
  if (!allRows || (!source.Filtered() && !source.HasRange())) {
    target.PumpData(source, usUnmodified);
    return;
  }
  source.PushView();
  try {
    source.ResetView(vrFilter | vrRange);
    target.PumpData(source, usUnmodified);
  } catch (...) {
    source.PopView();
    throw;
  }
  source.PopView();
}

}  // namespace vt
