/*
 * Lets a user pick a record in a modal form of the host and writes the choice into a dataset, and
 * fills linked fields from SQL by parent value. A dialog runs from ShowHandbook through
 * RunReferenceDialog, which opens the form, hands it parameters, shows it and reads the selection;
 * form_ holds the form meanwhile and is dropped afterwards. Linked values come from GetSQL
 * scripts, for one parent value (InitInnerData, InnerGetLinkedValue, DoneInnerData) or in batches
 * for a whole dataset (InnerFullSynchronizeValues). SetProject must come before a dialog, and
 * without a query manager no linked values are read.
 */
#include "lib/layeradmin/LinkedFieldsModal.h"

#include "lib/foundation/GeneralUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/db/Database.h"
#include "platform/db/QueryManager.h"
#include "platform/grid/Grid.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

namespace vt::la {

namespace {

constexpr const char* kNoModalForms = "Не удается получить интерфейс модальной формы IModalFormX";
constexpr const char* kNoSetParams =
    "TLinkedFieldInfoRef.ShowHandbookForReference: не могу получить интерфейс модальной формы ISetParams";
// Raised by ShowHandbookMDReference and THBLinkedFieldInfo::ShowHandbook when the form offers no
// IModalFormParams.
constexpr const char* kNoSerParams =
    "TLinkedFieldInfoRef.ShowHandbookForReference: не могу получить интерфейс модальной формы ISerParams";
constexpr int kBatchSize = 100;

// Acts only in the browse state, so a record already being edited or inserted keeps its pending
// changes.
void editModalRecord(TStaticSet& data) {
  if (data.State() == TDataSetState::dsBrowse) data.Edit();
}

bool emptyRecord(const Ptr<TStaticSet>& r) { return !r || !r->Active() || r->IsEmpty() || r->FieldCount() == 0; }

// Copies the field definitions of a dataset into an empty one and opens it.
void takeFields(TStaticSet& target, TStaticSet& source) {
  for (int i = 0; i < source.FieldCount(); ++i) {
    TField* f = source.Fields(i);
    target.AddFieldDef(f->FieldName(), f->DataType(), f->Size());
  }
  target.Open();
}

}  // namespace

// With a matching grid column only the column's view text changes here and the dataset field is
// left alone; without a grid, or without such a column, the field itself is written.
void WriteChosenValue(TStaticSet& data, TCoolGrid* grid, const std::string& fieldName, const std::string& text) {
  if (grid)
    if (TColumn* column = grid->ColumnByFieldName(fieldName)) {
      column->SetViewText(text);
      return;
    }
  editModalRecord(data);
  TField* f = data.FieldByName(fieldName);
  if (text.empty())
    f->Clear();
  else
    f->SetAsString(text);
}

// ---- TLinkedFieldInfoModal ----------------------------------------------------

void TLinkedFieldInfoModal::SetProject(const Ptr<IInterface>& project) {
  TLinkedFieldInfoEx::SetProject(project);
  Ptr<IProject> p = Query<IProject>(project);
  forms_ = p ? p->GetServiceAs<IModalFormX>(kModalFormService) : nullptr;
  if (!forms_) throw Exception(kNoModalForms);
}

// Reuses form_ while it is set, so several steps of one dialog work on the same form. The dialog
// methods reset form_ when they finish, which makes the next dialog create a new one.
const Ptr<IModalForm>& TLinkedFieldInfoModal::OpenModalForm() {
  if (!forms_) throw Exception(kNoModalForms);
  if (!form_) form_ = forms_->CreateForm(GetObjectGUID());
  return form_;
}

void TLinkedFieldInfoModal::DoPrimary() {
  if (!form_) return;
  if (Ptr<IAxObject> item = ModalFormPart<IAxObject>(form_)) item->DoAction(kItemDoPrimary);
}

bool TLinkedFieldInfoModal::FireModalFormSetParamEvent(const std::string& fieldName) {
  if (!resources_) return false;
  Ptr<IModalFormParams> params = form_ ? ModalFormPart<IModalFormParams>(form_) : nullptr;
  // The third element is the handler's answer, read back from args after the event.
  std::vector<Variant> args{Variant(fieldName), params ? Variant(params) : Variant::Null(), Variant(0)};
  Variant result;
  if (!resources_->DoEvent(kModalFormLimitsEvent, args, result)) {
    DoPrimary();
    return false;
  }
  bool run = true;
  // Only a value that reads as 0 holds DoPrimary back; a null, an empty or an unconvertible answer
  // counts as consent.
  if (args.size() > 2 && !args[2].IsNull() && !args[2].IsEmpty()) {
    try {
      run = args[2].AsInt() != 0;
    } catch (const std::exception&) {
      run = true;
    }
  }
  if (run) DoPrimary();
  return true;
}

void TLinkedFieldInfoModal::DeactivateModalForm() {
  if (!remote_ || !form_) return;
  if (Ptr<IAxObject> item = ModalFormPart<IAxObject>(form_)) item->DoAction(kItemDeActivate);
}

void TLinkedFieldInfoModal::DoFinalize() {
  // The interfaces are released before the base finalizes.
  form_ = nullptr;
  forms_ = nullptr;
  resources_ = nullptr;
  TLinkedFieldInfoEx::DoFinalize();
}

// ---- TLinkedFieldInfoRef ------------------------------------------------------

std::string TLinkedFieldInfoRef::GetSQL(TStaticSet&, const std::string&) { return {}; }

// Binds the integers to the query and returns the marks for an "in (...)" list. For "5,x,7" it
// sets pID0=5 and pID1=7 and returns "~pID0,~pID1": the number advances only for parts that parse,
// so the names have no gaps. With no integer at all, "-1" keeps the list from being empty, which
// would break the statement.
std::string TLinkedFieldInfoRef::SetBatchParams(TStaticSet& query, const std::string& values) {
  Ptr<IParamValues> params = query.GetSQLParams();
  std::string marks;
  int n = 0;
  for (const std::string& part : CommaTextToStrings(values)) {
    std::int64_t v = 0;
    if (!TryTextToInt64(Trim(part), v)) continue;
    const std::string name = "pID" + std::to_string(n++);
    params->Set_Value(name, Variant(static_cast<long long>(v)));
    marks += (marks.empty() ? "~" : ",~") + name;
  }
  return marks.empty() ? std::string("-1") : marks;
}

// Returns false when the dialog is not confirmed or the selection does not fit, and the callers
// then leave the data unchanged. It does not release the form: the caller has to do that on
// success and on failure alike.
bool TLinkedFieldInfoRef::RunReferenceDialog(TStaticSet& data, const std::string& fieldName, int detailIndex,
                                             const char* paramsMessage, Ptr<TStaticSet>& master,
                                             Ptr<TStaticSet>& record) {
  const Ptr<IModalForm>& form = OpenModalForm();
  Ptr<IModalFormParams> params = ModalFormPart<IModalFormParams>(form);
  if (!params) throw Exception(paramsMessage);
  // Parameters from an earlier use of the same form must go before the new ones are set.
  params->Clear();
  SetHandbookParams(data, *params);
  form->SetCaption(HandbookCaption());
  // The form is refreshed only when the event step reports true; the base version returns false
  // without form resources or without an answering handler.
  if (FireModalFormSetParamEvent(fieldName)) form->Refresh();
  if (form->ShowModal() != 1) return false;
  Ptr<IModalFormSelection> selection = ModalFormPart<IModalFormSelection>(form);
  if (!selection) return false;
  const int count = selection->SelectionCount();
  // A detail index asks for an exact depth: index 1 needs two items, item 0 as the master and item
  // 1 as the record. With -1 several items are accepted, and item 0 serves as both.
  if (!(count == detailIndex + 1 || (detailIndex == -1 && count >= 1))) return false;
  master = selection->SelectionItem(0);
  // The record of the detail index is the selection's last item.
  record = selection->SelectionItem(detailIndex < 0 ? 0 : detailIndex);
  return !emptyRecord(master) && !emptyRecord(record);
}

void TLinkedFieldInfoRef::ShowHandbookForReference(TStaticSet& data, const std::string& fieldName, int detailIndex,
                                                   const std::string& keyField, TCoolGrid* grid) {
  // The form must be deactivated before form_ is cleared, because DeactivateModalForm works on
  // form_. Both the normal and the exception path run this.
  auto finish = [&] {
    DeactivateModalForm();
    form_ = nullptr;
  };
  try {
    Ptr<TStaticSet> master, record;
    if (RunReferenceDialog(data, fieldName, detailIndex, kNoSetParams, master, record)) {
      editModalRecord(data);
      TField* key = record->FieldByName(keyField);
      // The key goes into the parent field parent_, not into fieldName, which serves only the
      // event.
      WriteChosenValue(data, grid, parent_, key->AsString());
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TLinkedFieldInfoRef::ShowHandbookMDReference(TStaticSet& data, const std::string& fieldName, int detailIndex,
                                                  const std::string& keyField, const std::string& valueKind) {
  auto finish = [&] {
    DeactivateModalForm();
    form_ = nullptr;
  };
  try {
    Ptr<TStaticSet> master, record;
    if (RunReferenceDialog(data, fieldName, detailIndex, kNoSerParams, master, record)) {
      editModalRecord(data);
      data.FieldByName(parent_)->SetAsString(master->FieldByName(keyField)->AsString());
      // valueKind plays two parts: it finds the link, whose FieldName is the target in data, and
      // it names the source field in the detail record. Without such a link only the parent
      // changes.
      if (TFieldLinkInfo* link = GetLinkedFields(valueKind)) {
        TField* source = record->FieldByName(valueKind);
        TField* target = data.FieldByName(link->FieldName);
        // A null source clears the target, so null does not turn into text.
        if (source->IsNull())
          target->Clear();
        else
          target->SetAsString(source->AsString());
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TLinkedFieldInfoRef::ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) {
  ShowHandbookForReference(data, fieldName, -1, "ID", grid);
}

void TLinkedFieldInfoRef::InitInnerData(const std::string& parentValue) {
  if (!queryManager_) return;
  TLinkedFieldInfoEx::InitInnerData(parentValue);
  inner_ = Make<TStaticSet>();
  inner_->SetQueryManager(queryManager_);
  // An empty parent value becomes "-1" because an empty list means no restriction:
  // THBLinkedFieldInfo::GetSQL would then select the whole table. GetSQL also binds its parameters
  // to inner_, so it must get the dataset that runs the script.
  inner_->SetSQL(GetSQL(*inner_, parentValue.empty() ? std::string("-1") : parentValue));
  inner_->Open();
}

void TLinkedFieldInfoRef::DoneInnerData() {
  TLinkedFieldInfoEx::DoneInnerData();
  if (inner_) inner_->Finalize();
  inner_ = nullptr;
}

// The parent value is ignored, since InitInnerData has already read the rows for it. False means
// there is no row or no such field, and value stays untouched.
bool TLinkedFieldInfoRef::InnerGetLinkedValue(const std::string& linkName, const std::string&, std::string& value) {
  if (!inner_ || !inner_->Active() || inner_->IsEmpty()) return false;
  TField* f = inner_->FindField(linkName);
  if (!f) return false;
  value = f->AsString();
  return true;
}

void TLinkedFieldInfoRef::InnerFullSynchronizeValues(TStaticSet& data) {
  if (!queryManager_) return;
  TField* parent = data.FieldByName(parent_);
  batches_.clear();
  auto grouping = Make<TStaticSet>();
  auto query = Make<TStaticSet>();
  auto inner = Make<TStaticSet>();
  data.DisableControls();
  // Undoes DisableControls and finalizes the three work datasets; it has to run on every way out,
  // or the controls of data stay disabled.
  auto done = [&] {
    data.EnableControls();
    for (auto* s : {grouping.get(), query.get(), inner.get()}) s->Finalize();
  };
  try {
    // The distinct parent values.
    grouping->AddFieldDef(parent->FieldName(), parent->DataType(), parent->Size());
    grouping->Open();
    // Grouping by the parent field leaves one row per distinct value, so records sharing a parent
    // cost one lookup.
    grouping->GroupData(&data, "insert=True;default=False;Keys=" + parent_ + ";" + parent_ + "=" + parent_);
    query->SetQueryManager(queryManager_);
    // Batches of up to 100 of them, each its own bound list.
    const int rows = grouping->VisibleCount();
    // 250 distinct values give windows of 100, 100 and 50 rows. A null row uses up a place in its
    // window but is not counted, so a window may send 99 values.
    for (int start = 0; start < rows; start += kBatchSize) {
      std::string values;
      int n = 0;
      for (int r = start; r < rows && r < start + kBatchSize; ++r) {
        const Variant v = grouping->Value(r, 0);
        if (v.IsNull() || v.IsEmpty()) continue;
        values += (values.empty() ? "" : ",") + v.AsString();
        ++n;
      }
      if (n == 0) continue;
      batches_.push_back(n);
      query->Close();
      query->ClearFields();
      // The old parameters must be cleared before GetSQL binds the new ones; a shorter last batch
      // would otherwise keep names such as pID99 from the batch before.
      query->ClearParams();
      query->SetSQL(GetSQL(*query, values));
      query->Open();
      // The first result sets the structure of inner; later batches are only appended, so each
      // batch must yield the same fields.
      if (inner->FieldCount() == 0) takeFields(*inner, *query);
      inner->PumpData(*query);
    }
    // The merge back into data runs once, after all batches, matching on "ID" through the mapping
    // of the linked fields.
    if (inner->Active() && !inner->IsEmpty())
      data.GroupData(inner.get(), "insert=false;default=false;" + CreateMapping("ID"));
  } catch (...) {
    done();
    throw;
  }
  done();
}

void TLinkedFieldInfoRef::DoFinalize() {
  if (inner_) inner_->Finalize();
  inner_ = nullptr;
  TLinkedFieldInfoModal::DoFinalize();
}

// ---- THBLinkedFieldInfo -------------------------------------------------------

void THBLinkedFieldInfo::SetCustomAttribute(const std::string& name, const std::string& value) {
  // Presence is kept apart from the text, so an attribute given as an empty string still counts as
  // present in ReadCustomAttributes.
  if (SameText(name, "HBTable")) {
    table_ = Trim(value);
    hasTable_ = true;
  } else if (SameText(name, "HBID")) {
    id_ = Trim(value);
    hasID_ = true;
  } else if (SameText(name, "HBTitle")) {
    title_ = Trim(value);
    hasTitle_ = true;
  }
}

void THBLinkedFieldInfo::ReadCustomAttributes() {
  const std::pair<const char*, bool> required[] = {{"HBTable", hasTable_}, {"HBID", hasID_}, {"HBTitle", hasTitle_}};
  for (const auto& [name, has] : required)
    if (!has) throw Exception(std::string("THBLinkedFieldInfo: отсутствует обязательный атрибут ") + name + ".");
}

std::string THBLinkedFieldInfo::GetSQL(TStaticSet& data, const std::string& values) {
  const std::string head =
      "select cast(ys.ID || ys2.id as varchar(20)) as ID, ys.ID as YSID, ys.NAME, ys2.id as DemandID, ys2.NAME as "
      "DemandName from YardSticks ys left join YardSticks ys2 on (ys2.ConditionRef=ys.Id) where (ys.YardType = 2)";
  const std::string single =
      "select cast(ys.ID as varchar(20)) as ID, ys.ID as YSID, ys.NAME, ys2.id as DemandID, ys2.NAME as DemandName "
      "from YardSticks ys left join YardSticks ys2 on (ys2.ConditionRef=ys.Id) where (ys.YardType = 2)";
  // In this mode ID joins two keys as text: yardstick 12 with demand 5 gives "125", and a
  // yardstick without demands keeps "12". The two parts of the script cover these cases separately
  // and share one set of bound parameters.
  if (id_ == "2") {
    if (values.empty()) return "[PumpData]{" + head + " and (ys2.id is not null)}{" + single + " and (ys2.id is null)}";
    const std::string marks = SetBatchParams(data, values);
    return "[PumpData]{" + head + " and (ys2.id is not null) and (cast(ys.ID || ys2.id as varchar(20)) in (" + marks +
           "))}{" + single + " and (ys2.id is null) and (ys.ID in (" + marks + "))}";
  }
  // The table goes into the text: a plain name of one of the database's tables.
  Ptr<TQueryManager> qm = Query<TQueryManager>(queryManager_);
  // A table name cannot be a bound parameter, so it must pass both checks before it is joined into
  // the text. A missing query manager or database ends in the same exception.
  if (!IsPlainSqlIdentifier(table_) || !qm || !qm->Database() || !qm->Database()->TableExists(table_))
    throw Exception("THBLinkedFieldInfo: таблица \"" + table_ + "\" не найдена в базе данных");
  if (values.empty()) return "[PumpData]{select * from " + table_ + "}";
  return "[PumpData]{select * from " + table_ + " where (id in (" + SetBatchParams(data, values) + "))}";
}

void THBLinkedFieldInfo::SetHandbookParams(TStaticSet&, IModalFormParams& params) {
  params.SetParam("HBID", Variant(id_));
  // A handbook without a number of its own is the table.
  params.SetParam("HBTable", Variant(table_));
}

// Replaces the event of the form resources: no handler is asked, and DoPrimary runs
// unconditionally. The result true makes RunReferenceDialog refresh the form.
bool THBLinkedFieldInfo::FireModalFormSetParamEvent(const std::string&) {
  if (!form_ || !ModalFormPart<IAxObject>(form_))
    throw EBaseException("THBLinkedFieldInfo", "FireModalFormSetParamEvent",
                         NoInterfaceMessage(form_ ? dynamic_cast<IInterface*>(form_.get()) : nullptr, "IAxObject"));
  DoPrimary();
  return true;
}

// Prepares the form first, then the base dialog finds form_ set and reuses it, setting the
// parameters and running DoPrimary again. A failure during preparation releases the form here,
// because the base's own cleanup has not been reached.
void THBLinkedFieldInfo::ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) {
  try {
    const Ptr<IModalForm>& form = OpenModalForm();
    Ptr<IModalFormParams> params = ModalFormPart<IModalFormParams>(form);
    if (!params) throw Exception(kNoSerParams);
    SetHandbookParams(data, *params);
    FireModalFormSetParamEvent(fieldName);
  } catch (...) {
    DeactivateModalForm();
    form_ = nullptr;
    throw;
  }
  TLinkedFieldInfoRef::ShowHandbook(data, fieldName, grid);
}

}  // namespace vt::la
