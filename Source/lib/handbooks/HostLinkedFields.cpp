/*
 * Derives field values from the project's handbook collection and lets the user pick them in
 * dialogs. Each link object takes the collection in SetProject and drops it in DoFinalize. There
 * are two ways to fill children: one value at a time through InnerGetLinkedValue, and a whole
 * dataset through InnerFullSynchronizeValues, which groups a reference table into the data by the
 * parent identifier. For classifiers the single path depends on InitInnerData having found the
 * record first; for organisations, account attributes depend on data_ pointing at the owner
 * dataset. Values that reach filter text are parsed as integers first, and table and column names
 * of classifiers pass CheckedName.
 */
#include "lib/handbooks/HostLinkedFields.h"

#include <set>

#include "lib/handbooks/HostHandBookDialogs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/expr/ClsMasks.h"
#include "platform/grid/Grid.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Accepts a whole number with optional blanks around it: " 12 " gives 12, while "12a" fails
// because stoll used 2 of 3 characters. Overflow fails too. On failure id may already have been
// overwritten, so use it only after true.
bool ParseId(const std::string& text, std::int64_t& id) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  std::size_t used = 0;
  try {
    id = std::stoll(t, &used);
  } catch (const std::exception&) {
    return false;
  }
  return used == t.size();
}

std::string ValueText(const Variant& v) { return v.IsNull() || v.IsEmpty() ? std::string() : v.AsString(); }

// A name that goes into a statement's text: a plain identifier only.
const std::string& CheckedName(const std::string& name, const std::string& what) {
  if (!IsPlainSqlIdentifier(name))
    throw Exception("Недопустимое имя " + what + " классификатора: \"" + name + "\"");
  return name;
}

// The dialogs open for the parent and the fields of the link (the
// customizer gives them all the edit button) while the link shows its
// handbook at all.
bool ShowsHandbookFor(TLinkedFieldInfo& info, const std::string& fieldName) {
  if (!info.IsParentField(fieldName) && !info.GetLinkedFieldByName(fieldName)) return false;
  return info.CanShowHandbook(info.ParentField());
}

// 0 stands for no identifier: the field is missing, null or not an integer. The dialogs below
// receive it as the starting choice.
std::int64_t IdIn(TStaticSet& data, const std::string& fieldName) {
  TField* f = data.FindField(fieldName);
  std::int64_t id = 0;
  if (!f || f->IsNull() || !ParseId(f->AsString(), id)) return 0;
  return id;
}

void EnsureEdit(TStaticSet& data) {
  if (data.State() != TDataSetState::dsEdit && data.State() != TDataSetState::dsInsert) data.Edit();
}

// A chosen value: the view text of the field's grid column when a grid
// shows it, else the field's value ("" clears it).
void WriteChosen(TStaticSet& data, TCoolGrid* grid, const std::string& fieldName, const std::string& text) {
  // With a grid the text takes the route of a typed cell, so the grid's column has to be selected
  // first. A field that is neither shown nor present in the dataset is skipped without an error.
  if (grid)
    if (TColumn* column = grid->ColumnByFieldName(fieldName)) {
      grid->SetSelectedColumn(column);
      grid->SetCellText(grid->CurrentRow(), column, text);
      return;
    }
  TField* f = data.FindField(fieldName);
  if (!f) return;
  EnsureEdit(data);
  if (text.empty())
    f->Clear();
  else
    f->SetAsString(text);
}

}  // namespace

Ptr<IHandBookCollection> HandBookCollectionOf(const Ptr<IInterface>& project) {
  Ptr<IProject> p = Query<IProject>(project);
  return p ? p->GetServiceAs<IHandBookCollection>(kHandBookCollectionService) : nullptr;
}

// ---------------------------------------------------------------------------
// Organisations

void TOrgLinkedFieldInfo::SetProject(const Ptr<IInterface>& project) {
  TLinkedFieldInfoEx::SetProject(project);
  collection_ = HandBookCollectionOf(project);
}

// The collection is released before the base class finalizes the link.
void TOrgLinkedFieldInfo::DoFinalize() {
  collection_ = nullptr;
  TLinkedFieldInfoEx::DoFinalize();
}

// Decides which record an attribute comes from: a name listed here is read through the chosen
// account, any other from the organisation itself.
bool TOrgLinkedFieldInfo::IsAccountAttribute(const std::string& name) {
  for (const char* a : {"accref", "acc", "bank_name", "BankDepNumber", "facialcode", "cor", "mfo"})
    if (SameText(name, a)) return true;
  return false;
}

// Reverse lookup, from a typed attribute to the organisation's ID. The INN link is required even
// when the KPP was typed, since the search always includes the INN; the KPP narrows it when the
// rule has such a link.
std::string TOrgLinkedFieldInfo::GetParentValueByChild(TStaticSet& data, TFieldLinkInfo& link) {
  if (!SameText(link.LinkedName, "INN") && !SameText(link.LinkedName, "KPP"))
    return TLinkedFieldInfoEx::GetParentValueByChild(data, link);
  TFieldLinkInfo* inn = GetLinkedFields("INN");
  if (!inn) throw Exception("TOrgLinkedFieldInfo.GetParentValueByChild: не найдено поле ИНН");
  TFieldLinkInfo* kpp = GetLinkedFields("KPP");
  std::string found;
  try {
    std::int64_t innValue = 0;
    TField* innField = data.FieldByName(inn->FieldName);
    // The INN is compared as a number, so "0712" is looked up as 712. Without a collection, or
    // with a text that is no integer, found stays empty and the call ends in the exception below.
    if (collection_ && ParseId(innField->AsString(), innValue)) {
      Variant id;
      // The organisations keep the KPP in column INN20, the same pairing as in kOrgFieldMap.
      if (kpp)
        id = collection_->Organizations()->Lookup({"INN", "INN20"},
                                                  {Variant(innValue), Variant(data.FieldByName(kpp->FieldName)->AsString())},
                                                  "ID");
      else
        id = collection_->Organizations()->Lookup({"INN"}, {Variant(innValue)}, "ID");
      found = ValueText(id);
    }
  } catch (const std::exception&) {
    found.clear();
  }
  if (found.empty()) throw Exception("Организация с указанными атрибутами не существует");
  return found;
}

// InnerGetLinkedValue has no dataset parameter, yet account attributes need the owner's record.
// data_ lends it for the duration of the base call, and the former value returns on both exits so
// that nested calls do not lose theirs.
bool TOrgLinkedFieldInfo::GetLinkedValue(const std::string& linkName, const std::string& parentValue,
                                         TStaticSet& data, std::string& value) {
  TStaticSet* before = data_;
  data_ = &data;
  try {
    const bool r = TLinkedFieldInfoEx::GetLinkedValue(linkName, parentValue, data, value);
    data_ = before;
    return r;
  } catch (...) {
    data_ = before;
    throw;
  }
}

// True with an empty value means there is nothing to show: no collection, no account chosen, or a
// record that does not exist. Only a column absent from the account or bank record raises an
// error.
bool TOrgLinkedFieldInfo::InnerGetLinkedValue(const std::string& linkName, const std::string& parentValue,
                                              std::string& value) {
  value.clear();
  if (!collection_) return true;
  if (IsAccountAttribute(linkName)) {
    // The account comes from the AccRef field of the current record and not from parentValue,
    // because one organisation may have several accounts.
    TFieldLinkInfo* accref = GetLinkedFields("accref");
    TField* accField = accref && data_ ? data_->FindField(accref->FieldName) : nullptr;
    if (!accField || accField->IsNull()) return true;
    std::int64_t accID = 0;
    if (!ParseId(accField->AsString(), accID)) return true;
    Ptr<TStaticSet> record = collection_->Accounts()->RecordsByFilter("(id = " + std::to_string(accID) + ")");
    if (record->IsEmpty()) return true;
    // These two live in the bank's record, so a second step follows the account's bank_ref.
    // Account 15 with bank_ref 7 is read with "(id = 15)" and then "(id = 7)".
    if (SameText(linkName, "cor") || SameText(linkName, "mfo")) {
      TField* bankRef = record->FindField("bank_ref");
      std::int64_t bankID = 0;
      if (!bankRef || bankRef->IsNull() || !ParseId(bankRef->AsString(), bankID)) return true;
      record = collection_->Banks()->RecordsByFilter("(id = " + std::to_string(bankID) + ")");
      if (record->IsEmpty()) return true;
    }
    const std::string column = MapFieldName(kAccountFieldMap, linkName);
    TField* f = record->FindField(column);
    if (!f)
      throw EBaseException(this, "InnerGetLinkedValue", "поле \"" + column + "\" не найдено в справочнике счетов");
    value = f->IsNull() ? std::string() : f->AsString();
    return true;
  }
  std::int64_t id = 0;
  if (ParseId(parentValue, id))
    value = ValueText(collection_->Organizations()->FieldValue(id, MapFieldName(kOrgFieldMap, linkName)));
  return true;
}

// Fills the children of all records in two passes: organisation attributes with one GroupData
// call, account attributes record by record. The cursor of data is moved and not put back.
void TOrgLinkedFieldInfo::InnerFullSynchronizeValues(TStaticSet& data) {
  if (!collection_) return;
  TField* parent = data.FindField(parent_);
  if (!parent) return;
  // The distinct organisations of the records; only integers reach the
  // filter.
  std::set<std::int64_t> ids;
  for (data.First(); !data.Eof(); data.Next()) {
    std::int64_t id = 0;
    if (!parent->IsNull() && ParseId(parent->AsString(), id)) ids.insert(id);
  }
  // An empty set would give the invalid condition "ID in ()". Otherwise the set yields sorted
  // distinct identifiers, such as "3,7,12".
  if (ids.empty()) return;
  std::string list;
  for (std::int64_t id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
  // The organisations' own attributes in one grouping; the attributes of
  // the chosen account are not columns of the organisations and come from
  // the account of each record (the account reference itself is chosen, not
  // derived).
  std::string mapping = "insert=false;default=false;keys=" + parent_ + ";" + parent_ + "=ID;";
  bool orgLinks = false, accountLinks = false;
  for (const auto& l : links_) {
    if (IsAccountAttribute(l->LinkedName)) {
      // A link to the account reference alone needs no second pass, as that field is the input of
      // the lookup.
      accountLinks = accountLinks || !SameText(l->LinkedName, "accref");
      continue;
    }
    mapping += l->FieldName + "=" + MapFieldName(kOrgFieldMap, l->LinkedName) + ";";
    orgLinks = true;
  }
  mapping.pop_back();
  if (orgLinks) {
    Ptr<TStaticSet> orgs = collection_->SelectFromTable("Organizations", "ID in (" + list + ")");
    if (orgs && !orgs->IsEmpty()) data.GroupData(orgs.get(), mapping);
  }
  if (!accountLinks) return;
  TStaticSet* before = data_;
  // InnerGetLinkedValue is called directly here, without GetLinkedValue around it, so data_ has to
  // be set by hand or the account field would not be found.
  data_ = &data;
  try {
    for (data.First(); !data.Eof(); data.Next())
      for (const auto& l : links_) {
        if (!IsAccountAttribute(l->LinkedName) || SameText(l->LinkedName, "accref")) continue;
        TField* f = data.FindField(l->FieldName);
        if (!f) continue;
        std::string value;
        InnerGetLinkedValue(l->LinkedName, parent->AsString(), value);
        // Equal values are left alone, which spares the record an edit and a post.
        if (value == (f->IsNull() ? std::string() : f->AsString())) continue;
        // The status is read before Edit. A record that was unmodified is marked so again, because
        // a derived value is not a user's change; inserted or modified records keep the status
        // Post leaves them.
        const int status = data.UpdateStatus();
        data.Edit();
        if (value.empty()) f->Clear();
        else f->SetAsString(value);
        data.Post();
        if (status == usUnmodified) data.SetUpdateStatus(usUnmodified);
      }
  } catch (...) {
    data_ = before;
    throw;
  }
  data_ = before;
}

// The selection functions take org and account as the starting choice and return the new choice in
// the same variables. Each returns false when nothing was chosen, and then the dataset is not even
// put into edit mode.
void TOrgLinkedFieldInfo::ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) {
  if (!collection_ || !ShowsHandbookFor(*this, fieldName)) return;
  IHandBookCollection& c = *collection_;
  const std::string orgFilter = c.Organizations()->DefaultFilter() + OrganizationSettingFilter(c);
  const std::string accFilter = c.Accounts()->DefaultFilter();
  TFieldLinkInfo* clicked = IsParentField(fieldName) ? nullptr : GetLinkedFieldByName(fieldName);
  TFieldLinkInfo* accRef = GetLinkedFields("AccRef");
  std::int64_t org = IdIn(data, parent_);
  std::int64_t account = accRef ? IdIn(data, accRef->FieldName) : 0;
  if (clicked && (SameText(clicked->LinkedName, "acc") || SameText(clicked->LinkedName, "accref")) && org != 0) {
    // A blank default filter is left out so that no dangling "and" remains: organisation 5 then
    // gives just "(org_ref=5)".
    const std::string filter =
        "(org_ref=" + std::to_string(org) + ")" + (Trim(accFilter).empty() ? "" : " and " + accFilter);
    if (!SelectAccount(c, filter, account)) return;
    EnsureEdit(data);
    if (!accRef) return;
    WriteChosen(data, grid, accRef->FieldName, std::to_string(account));
    // The owner is read back from the accounts by organisation and account number. An empty result
    // becomes "", which clears the parent.
    const std::string owner =
        ValueText(c.Accounts()->Lookup({"Org_ref", "Acc"}, {Variant(org), Variant(c.AccountNumber(account))}, "Org_Ref"));
    WriteChosen(data, grid, parent_, owner);
    if (TFieldLinkInfo* orgRef = GetLinkedFields("OrgRef")) WriteChosen(data, grid, orgRef->FieldName, owner);
    return;
  }
  if (accRef) {
    if (!SelectOrgAccount(c, orgFilter, accFilter, org, account)) return;
    EnsureEdit(data);
    // Account -1 means an organisation was picked without an account, so the reference is cleared
    // and not written as "-1".
    WriteChosen(data, grid, accRef->FieldName, account == -1 ? std::string() : std::to_string(account));
    WriteChosen(data, grid, parent_, std::to_string(org));
    return;
  }
  if (!SelectOrganization(c, orgFilter, org)) return;
  EnsureEdit(data);
  WriteChosen(data, grid, parent_, std::to_string(org));
}

// ---------------------------------------------------------------------------
// Classifiers

void TClsLinkedFieldInfo::ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) {
  if (!collection_ || !ShowsHandbookFor(*this, fieldName)) return;
  std::int64_t id = IdIn(data, fieldName);
  if (!SelectClassifierRecord(*collection_, clsName_, CheckedName(GetMapClsName(), "таблицы"), id)) return;
  EnsureEdit(data);
  // The identifier goes into the field itself, also under a grid: the
  // grid's column of the field shows and takes the classifier's code.
  (void)grid;
  WriteChosen(data, nullptr, parent_, std::to_string(id));
}

// Names compare without regard to case: "fintypecls" gives "FinType". A name not in the list is
// returned unchanged.
std::string TClsLinkedFieldInfo::GetMapClsName(const std::string& clsName) {
  static const std::pair<const char*, const char*> kTables[] = {
      {"FacialAccCls", "FacialAcc_Cls"}, {"FinTypeCls", "FinType"},       {"MeansTypeCls", "MeansType"},
      {"FactCls", "Fact"},               {"FinSourceCls", "NotifyTypes"}, {"SubKESR", "KESRSubCode"}};
  for (const auto& [name, table] : kTables)
    if (SameText(clsName, name)) return table;
  return clsName;
}

void TClsLinkedFieldInfo::SetProject(const Ptr<IInterface>& project) {
  TLinkedFieldInfoEx::SetProject(project);
  collection_ = HandBookCollectionOf(project);
}

void TClsLinkedFieldInfo::DoFinalize() {
  collection_ = nullptr;
  TLinkedFieldInfoEx::DoFinalize();
}

// The base class sees each attribute first; ClsName is also kept here because the table name is
// derived from it.
void TClsLinkedFieldInfo::SetCustomAttribute(const std::string& name, const std::string& value) {
  TLinkedFieldInfoEx::SetCustomAttribute(name, value);
  if (SameText(name, "ClsName")) clsName_ = value;
}

// Must run before InnerGetLinkedValue, which reads recordID_ and ignores the parent value it is
// given. The state is reset first, so a bad or unknown value leaves no earlier record behind. The
// range check protects the narrowing to 32 bits.
void TClsLinkedFieldInfo::InitInnerData(const std::string& parentValue) {
  innerReady_ = false;
  recordID_ = -1;
  std::int64_t id = 0;
  if (!collection_ || !ParseId(parentValue, id) || id < INT32_MIN || id > INT32_MAX) return;
  if (collection_->Classifier(CheckedName(GetMapClsName(), "таблицы"))->RecordExists(id)) {
    recordID_ = static_cast<std::int32_t>(id);
    innerReady_ = true;
  }
}

bool TClsLinkedFieldInfo::InnerGetLinkedValue(const std::string& linkName, const std::string&, std::string& value) {
  value.clear();
  if (recordID_ == -1 || !collection_) return true;
  const std::string column = CheckedName(MapFieldNameByKind(linkName), "поля");
  value = ValueText(collection_->Classifier(CheckedName(GetMapClsName(), "таблицы"))->FieldValue(recordID_, column));
  return true;
}

// Reads the classifier table with one query and groups it into the data by the parent identifier.
// With no links there is nothing to fill, and the column list would be empty.
void TClsLinkedFieldInfo::InnerFullSynchronizeValues(TStaticSet& data) {
  if (links_.empty()) return;
  const std::string table = CheckedName(GetMapClsName(), "таблицы");
  std::string columns;
  for (const auto& l : links_) {
    const std::string column = CheckedName(RemoteWorkplace() ? MapFieldNameByKind(l->LinkedName) : l->LinkedName, "поля");
    // Each column is aliased to its linked name, so the mapping below can use LinkedName whatever
    // the real column is called. Links Code and Name on table Fact give "select ID,Code Code,Name
    // Name from Fact".
    columns += column + " " + CheckedName(l->LinkedName, "поля") + ",";
  }
  columns.pop_back();
  auto cls = Make<TStaticSet>();
  cls->SetCachedUpdates(true);
  cls->SetSQL("[PumpData]{select ID," + columns + " from " + table + "}");
  // The link's own query manager comes first; the project's is the fallback.
  Ptr<IInterface> qm = queryManager_;
  if (!qm)
    if (Ptr<IProject> p = Query<IProject>(project_)) qm = p->QueryManager();
  cls->SetQueryManager(qm);
  cls->Open();
  std::string mapping = "insert=false;default=false;keys=" + parent_ + ";" + parent_ + "=ID;";
  for (const auto& l : links_) mapping += l->FieldName + "=" + l->LinkedName + ";";
  mapping.pop_back();
  data.GroupData(cls.get(), mapping);
}

// An empty parent is valid, since clearing the field is allowed. A text that is no integer, or an
// identifier without a record, is refused with a message that names the field by its label, or by
// its field name if the label is empty.
bool TClsLinkedFieldInfo::ValidateParentChange(TStaticSet& data, std::string& message) {
  if (!collection_) return true;
  TField* parent = data.FindField(parent_);
  if (!parent || parent->IsNull() || Trim(parent->AsString()).empty()) return true;
  std::int64_t id = 0;
  if (ParseId(parent->AsString(), id) &&
      collection_->Classifier(CheckedName(GetMapClsName(), "таблицы"))->RecordExists(id))
    return true;
  std::string caption = parent->DisplayLabel();
  if (caption.empty()) caption = parent->FieldName();
  message = "Неверное значение классификатора. Поле: " + caption;
  return false;
}

// ---------------------------------------------------------------------------
// Income codes


std::string FormatIncomeCode(const std::string& code) {
  const std::string t = Trim(code);
  if (t.empty()) return t;
  const std::string mask = ClsMaskOfKind(9);
  // The mask is taken off before it is applied, so a code that already carries it is not masked
  // twice. Without a mask the trimmed code is returned.
  return mask.empty() ? t : FormatClsStr(UnFormatClsStr(t, mask), mask, true);
}

bool TKDLinkedFieldInfo::InnerGetLinkedValue(const std::string& linkName, const std::string& parentValue,
                                             std::string& value) {
  const bool r = TClsLinkedFieldInfo::InnerGetLinkedValue(linkName, parentValue, value);
  if (SameText(linkName, "KDValue")) value = FormatIncomeCode(value);
  return r;
}

// The base class copies the codes as the table stores them, so a second pass has to put the mask
// on. It does nothing when the rule has no KDValue link or the dataset lacks its field.
void TKDLinkedFieldInfo::InnerFullSynchronizeValues(TStaticSet& data) {
  TClsLinkedFieldInfo::InnerFullSynchronizeValues(data);
  TFieldLinkInfo* kd = GetLinkedFields("KDValue");
  TField* f = kd ? data.FindField(kd->FieldName) : nullptr;
  if (!f) return;
  for (data.First(); !data.Eof(); data.Next()) {
    if (f->IsNull()) continue;
    const std::string formatted = FormatIncomeCode(f->AsString());
    if (formatted == f->AsString()) continue;
    // Formatting alone must not make an unmodified record count as changed, so its status is put
    // back after the post.
    const int status = data.UpdateStatus();
    data.Edit();
    f->SetAsString(formatted);
    data.Post();
    if (status == usUnmodified) data.SetUpdateStatus(usUnmodified);
  }
}

}  // namespace vt
