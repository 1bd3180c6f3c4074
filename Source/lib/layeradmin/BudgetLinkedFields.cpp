/*
 * Links fields of a budget document to organizations, classifiers, the budget tree and
 * BuhOperationCls values. SetProject must come first, as it fetches the services the other methods
 * use, and DoFinalize releases them. Values then travel two ways: InnerGetLinkedValue derives a
 * linked field's text from the record a reference names, and ShowHandbook lets the user choose and
 * writes the choice back into the document. ShowHandbook opens the record for editing only after a
 * choice was made and leaves posting to others. RegisterBudgetLinkedFields makes the classes
 * available by type name.
 */
#include "lib/layeradmin/BudgetLinkedFields.h"

#include <algorithm>

#include "lib/foundation/GeneralUtils.h"
#include "lib/layeradmin/LinkedFieldsModal.h"
#include "platform/core/Exceptions.h"
#include "platform/grid/Grid.h"
#include "platform/host/HandBookCollection.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

namespace vt::la {

namespace {

// Searched in both directions, and the first match wins, so names and numbers must each stay
// unique. The search by name ignores case; the search by number returns the spelling given here.
const struct {
  const char* name;
  int number;
} kClsNames[] = {{"KFSR", 2},      {"KVSR", 3},         {"KCSR", 5},       {"KVR", 4},        {"KESR", 7},
                 {"SubKESR", 8},   {"Region", 12},      {"Fact", 28},      {"FinType", 27},   {"DirectionCls", 69},
                 {"MeansType", 49}, {"FinSource", 13},  {"DocTypes", 11}};

// Each item maps a link kind, on the left, to a column of the organization record, on the right.
// The text is split at commas and then at the first "=", so a comma cannot be part of a name.
constexpr const char* kOrgSectors =
    "ID=ORG_REF,INN=INN,KPP=KPP,NAME=ORG_NAME,ORGTYPE=ORG_CLS,SUBINN=SUBINN,GOSNI=GOSNI,CITY=ORG_CITY,COUNTRY=COUNTRY,"
    "PHONE=PHONE,ADDRESS=ADDRESS,REGION=REGIONCLS,ACCREF=ACC_REF,ACC=ACC,ShortName=Org_ShortName,OrgRef=Org_Ref,"
    "BankDepNumber=BankDepNumber";
// Kinds read from the record found by account and not from the one found by organization. A kind
// may also stand in kOrgSectors, as "acc" does: this list selects the record, that one the column.
const char* const kBankKinds[] = {"accref", "acc", "bank_name", "BankDepNumber", "facialcode", "cor", "mfo"};

// A service of the project, or the interface-request error naming it.
template <class T>
Ptr<T> ProjectService(const Ptr<IInterface>& project, const char* service, const std::string& name) {
  // A project that is no IProject and a project without the service end in the same error, so
  // callers use the result without a null test.
  Ptr<IProject> p = Query<IProject>(project);
  Ptr<T> s = p ? p->GetServiceAs<T>(service) : nullptr;
  if (!s) RaiseNoInterface(project.get(), name, typeid(T));
  return s;
}

// The pointer is borrowed: the temporary Ptr is gone on return, so the project must be kept alive
// by its owner while the result is used.
IProject* ProjectOf(const Ptr<IInterface>& project) { return Query<IProject>(project).get(); }

bool IntOf(const std::string& text, std::int64_t& v) { return TryTextToInt64(Trim(text), v); }

void editBudgetRecord(TStaticSet& data) {
  // A record already being edited or inserted is left in that state.
  if (data.State() == TDataSetState::dsBrowse) data.Edit();
}

// A missing column and a null value both give empty text; callers that must tell them apart need
// FindField.
std::string textOf(TStaticSet& rec, const char* field) {
  TField* f = rec.FindField(field);
  return f && !f->IsNull() ? f->AsString() : std::string();
}

}  // namespace

int ClsNumberOfName(const std::string& clsName) {
  for (const auto& c : kClsNames)
    if (SameText(c.name, Trim(clsName))) return c.number;
  // Callers test for this negative result: the Cls attribute raises on it, and the budget tree
  // goes on to try the field's own name.
  return -1;
}

std::string ClsNameOfNumber(int clsNumber) {
  for (const auto& c : kClsNames)
    if (c.number == clsNumber) return c.name;
  return {};
}

// "name" gives ORG_NAME and "ID" gives ORG_REF. A kind that is not listed comes back unchanged and
// is then used as a column name itself.
std::string OrgSectorOfKind(const std::string& kind) {
  for (const std::string& item : CommaTextToStrings(kOrgSectors)) {
    const auto eq = item.find('=');
    if (eq != std::string::npos && SameText(item.substr(0, eq), kind)) return item.substr(eq + 1);
  }
  return kind;
}

bool IsBankKind(const std::string& kind) {
  return std::any_of(std::begin(kBankKinds), std::end(kBankKinds), [&](const char* k) { return SameText(k, kind); });
}

// ---- Organization ---------------------------------------------------------------

void TOrgLinkedFieldInfo::SetProject(const Ptr<IInterface>& project) {
  TLinkedFieldInfoEx::SetProject(project);
  orgData_ = ProjectService<IOrgData>(project, kOrgDataService, "IOrgData");
  orgView_ = ProjectService<IOrgView>(project, kOrgViewService, "IOrgView");
}

void TOrgLinkedFieldInfo::DoFinalize() {
  // The own services go before the inherited part, the reverse of SetProject.
  orgData_ = nullptr;
  orgView_ = nullptr;
  TLinkedFieldInfoEx::DoFinalize();
}

bool TOrgLinkedFieldInfo::GetLinkedValue(const std::string& linkName, const std::string& parentValue,
                                         TStaticSet& data, std::string& value) {
  // InnerGetLinkedValue has no dataset parameter but needs one to read the account field, so data_
  // carries it during the call. The former pointer is put back on both exits; nested calls keep
  // working and no pointer to the caller's dataset is left behind.
  TStaticSet* before = data_;
  data_ = &data;
  try {
    const bool ok = TLinkedFieldInfoEx::GetLinkedValue(linkName, parentValue, data, value);
    data_ = before;
    return ok;
  } catch (...) {
    data_ = before;
    throw;
  }
}

bool TOrgLinkedFieldInfo::InnerGetLinkedValue(const std::string& linkName, const std::string& parentValue,
                                              std::string& value) {
  if (!orgData_) return false;
  const std::string sector = OrgSectorOfKind(linkName);
  Ptr<TStaticSet> org;
  if (!IsBankKind(linkName)) {
    std::int64_t id = 0;
    // Text that is no integer answers false, meaning no value, while an integer that names no
    // organization raises further down.
    if (!IntOf(parentValue, id)) return false;
    org = orgData_->OrgByID(id);
  } else {
    // Bank kinds do not use parentValue. The account comes from the document field linked as
    // accref, and without such a link, or with that field null, there is no value.
    TFieldLinkInfo* acc = GetLinkedFields("accref");
    TField* f = acc && data_ ? data_->FindField(acc->FieldName) : nullptr;
    std::int64_t id = 0;
    if (!f || f->IsNull() || !IntOf(f->AsString(), id)) return false;
    org = orgData_->OrgByAccount(id);
  }
  if (!org) throw Exception("Ошибка. Значение отсутствует в справочнике");
  TField* f = org->FindField(sector);
  if (!f) throw EBaseException("TOrgLinkedFieldInfo", "InnerGetLinkedValue",
                               "Сектор \"" + sector + "\" не найден в справочнике организаций");
  // A null column counts as found and gives empty text. The INN is the one column that passes
  // through FormatINN.
  value = f->IsNull() ? std::string() : SameText(sector, "inn") ? FormatINN(f->AsString()) : f->AsString();
  return true;
}

std::string TOrgLinkedFieldInfo::GetParentValueByChild(TStaticSet& data, TFieldLinkInfo& link) {
  // An organization can be looked up from its INN and KPP only; for other kinds the inherited
  // search applies.
  if (!SameText(link.LinkedName, "INN") && !SameText(link.LinkedName, "KPP"))
    return TLinkedFieldInfoEx::GetParentValueByChild(data, link);
  TFieldLinkInfo* innLink = GetLinkedFields("INN");
  if (!innLink) throw Exception("TOrgLinkedFieldInfo.GetParentValueByChild: не найдено поле ИНН");
  TField* inn = data.FieldByName(innLink->FieldName);
  if (inn->IsNull()) return {};
  TFieldLinkInfo* kppLink = GetLinkedFields("KPP");
  TField* kpp = kppLink ? data.FieldByName(kppLink->FieldName) : nullptr;
  // Compares the current text with the old value, where null and empty both count as "": going
  // from null to blank is no change, going from null to "77" is.
  auto changed = [](TField* f) {
    const Variant old = f->OldValue();
    const std::string before = old.IsNull() || old.IsEmpty() ? std::string() : old.AsString();
    return f->AsString() != before;
  };
  const bool change = changed(inn) || (kpp && changed(kpp));
  TField* parent = data.FieldByName(parent_);
  // While INN and KPP are unchanged the stored parent is kept and no lookup is made. An empty
  // parent is looked up even without a change.
  if (!change && !parent->AsString().empty()) return parent->AsString();
  std::int64_t innValue = 0;
  if (!IntOf(inn->AsString(), innValue)) throw Exception("Организация с указанными атрибутами не существует");
  // Without a KPP link the search is made with an empty KPP.
  Ptr<TStaticSet> org = orgData_ ? orgData_->OrgByInnKpp(innValue, kpp ? Trim(kpp->AsString()) : std::string())
                                 : nullptr;
  if (!org) throw Exception("Организация с указанными атрибутами не существует");
  return textOf(*org, "ORG_REF");
}

void TOrgLinkedFieldInfo::ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) {
  Ptr<IHandBookCollection> handBooks =
      ProjectService<IHandBookCollection>(project_, kHandBookCollectionService, "IOrgView");
  if (!orgView_ || !CanShowHandbook(fieldName)) return;
  const Variant setting = handBooks->Setting(85, -1);
  std::string filter;
  // The filter applies only when the setting, once trimmed, is exactly "1"; null, empty or other
  // text leaves it blank.
  if (!setting.IsNull() && !setting.IsEmpty() && Trim(setting.AsString()) == "1") filter = "Org_Type<>20600";
  TFieldLinkInfo* link = GetLinkedFieldByName(fieldName);
  const std::string kind = link ? link->LinkedName : std::string();
  TFieldLinkInfo* innLink = GetLinkedFields("INN");
  TField* inn = innLink ? data.FindField(innLink->FieldName) : nullptr;
  const bool noInn = !inn || inn->IsNull();
  TFieldLinkInfo* accRef = GetLinkedFields("AccRef");
  Ptr<TStaticSet> org;
  // The kind of the field decides what is offered: for KPP the organizations of the INN already
  // entered, for ACC the accounts of the parent organization, otherwise the general list. Without
  // a usable INN, KPP falls back to the general list too.
  if (SameText(kind, "KPP")) {
    std::int64_t innValue = 0;
    org = noInn || !IntOf(inn->AsString(), innValue) ? orgView_->ChooseOrganization(filter)
                                                      : orgView_->ChooseOrganizationOfInn(innValue, filter);
  } else if (SameText(kind, "ACC")) {
    if (noInn) {
      org = orgView_->ChooseOrganization("");
    } else {
      if (!accRef) throw Exception("TOrgLinkedFieldInfo.ShowHandbook: не найдено поле счета (AccRef)");
      std::int64_t owner = 0;
      // The parent must already hold an organization number, since the accounts offered are those
      // of that owner; otherwise nothing is shown.
      if (!IntOf(data.FieldByName(parent_)->AsString(), owner)) return;
      Ptr<TStaticSet> acc = orgView_->ChooseAccount(owner);
      if (!acc) return;
      editBudgetRecord(data);
      // AccRef is written before the parent, so linked values worked out after the parent changes
      // already find the new account.
      WriteChosenValue(data, grid, accRef->FieldName, textOf(*acc, "Acc_Ref"));
      WriteChosenValue(data, grid, parent_, textOf(*acc, "Org_Ref"));
      return;
    }
  } else {
    org = orgView_->ChooseOrganization(filter);
  }
  if (!org) return;
  editBudgetRecord(data);
  if (accRef) {
    // The account is taken over only when SetAcc is "1" and ACC_REF has text. Otherwise AccRef is
    // emptied, so that an account of the previously chosen organization does not remain beside the
    // new one.
    const bool set = textOf(*org, "SetAcc") == "1" && !textOf(*org, "ACC_REF").empty();
    WriteChosenValue(data, grid, accRef->FieldName, set ? textOf(*org, "ACC_REF") : std::string());
  }
  WriteChosenValue(data, grid, parent_, textOf(*org, "ORG_REF"));
}

// ---- Cls and FacialAcc ----------------------------------------------------------------

void TClsLinkedFieldInfo::SetProject(const Ptr<IInterface>& project) {
  TLinkedFieldInfoEx::SetProject(project);
  clsSelect_ = ProjectService<IClsSelect>(project, kClsSelectService, "IClsSelect");
  rightLimits_ = ProjectService<IRightLimits>(project, kRightLimitsService, "IRightLimits");
}

void TClsLinkedFieldInfo::DoFinalize() {
  clsSelect_ = nullptr;
  rightLimits_ = nullptr;
  inner_ = nullptr;
  TLinkedFieldInfoEx::DoFinalize();
}

void TClsLinkedFieldInfo::SetCustomAttribute(const std::string& name, const std::string& value) {
  if (!SameText(name, "ClsName")) return;
  const int number = ClsNumberOfName(value);
  // An unknown name raises before clsNumber_ is assigned, so the former classifier stays in force.
  if (number < 0) throw Exception("Классификатор \"" + Trim(value) + "\" (ClsName) не найден в таблице классификаторов");
  clsNumber_ = number;
}

void TClsLinkedFieldInfo::InitInnerData(const std::string& parentValue) {
  // The old record is dropped before anything can return, so after an empty, non-numeric or
  // unknown parent InnerGetLinkedValue answers false and not the values of the previous one.
  innerReady_ = false;
  inner_ = nullptr;
  std::int64_t id = 0;
  if (parentValue.empty() || !clsSelect_ || !IntOf(parentValue, id)) return;
  Ptr<IClsLocate> locate = clsSelect_->ClsLocate();
  if (!locate) return;
  inner_ = locate->Locate(clsNumber_, id);
  innerReady_ = inner_ != nullptr;
}

void TClsLinkedFieldInfo::DoneInnerData() {
  innerReady_ = false;
  inner_ = nullptr;
}

// The parent value passed in is ignored; the answer comes from inner_, so InitInnerData must have
// run for that parent.
bool TClsLinkedFieldInfo::InnerGetLinkedValue(const std::string& linkName, const std::string&, std::string& value) {
  if (!inner_) return false;
  TField* f = inner_->FindField(MapFieldNameByKind(linkName));
  if (!f) return false;
  value = f->IsNull() ? std::string() : f->AsString();
  return true;
}

void TClsLinkedFieldInfo::ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) {
  if (!clsSelect_ || !CanShowHandbook(fieldName)) return;
  std::int64_t id = 0;
  // Any result other than 1 leaves the record unedited.
  if (clsSelect_->Select(clsNumber_, 256, GetHandbookFilter(), id) != 1) return;
  editBudgetRecord(data);
  WriteChosenValue(data, grid, parent_, std::to_string(id));
}

// Ignores all attributes, so a ClsName given for this type cannot change clsNumber_ as it would in
// the base class.
void TFacialLinkedFieldInfo::SetCustomAttribute(const std::string&, const std::string&) {}

std::string TFacialLinkedFieldInfo::GetHandbookFilter() {
  if (!rightLimits_ || !rightLimits_->HasRestriction(clsNumber_)) return {};
  // The restriction is appended directly to a condition that is true for every row, so its text
  // must bring its own leading connective.
  return "(1 = 1)" + rightLimits_->Restriction(clsNumber_, "Id");
}

bool TFacialLinkedFieldInfo::CanShowHandbookForLink(TFieldLinkInfo& link) {
  return SameText(link.LinkedName, "FacialCode");
}

// ---- BudTree --------------------------------------------------------------------------

void TBudTreeLinkedFieldInfo::SetProject(const Ptr<IInterface>& project) {
  TLinkedFieldInfoEx::SetProject(project);
  Ptr<IProject> p = Query<IProject>(project);
  Ptr<IClsSelect> select = p ? p->GetServiceAs<IClsSelect>(kClsSelectService) : nullptr;
  tree_ = select ? select->BudgetTree() : nullptr;
  if (!tree_) throw Exception("Не могу получить интерфейс дерева бюджетной классификации IHandbook");
  // Cleared first, so that a second call does not append to the old list. Levels 2, 3, 5 build
  // "KFSR,KVSR,KCSR,", and the last comma is then removed.
  clsList_.clear();
  for (int number : tree_->Levels()) clsList_ += ClsNameOfNumber(number) + ",";
  if (!clsList_.empty()) clsList_.pop_back();
}

void TBudTreeLinkedFieldInfo::DoFinalize() {
  tree_ = nullptr;
  TLinkedFieldInfoEx::DoFinalize();
}

std::string TBudTreeLinkedFieldInfo::GetVisibleExpandedColumnLinkedFieldList(const std::string&) {
  // The argument is not used: the answer is the same list of level names for whichever field is
  // asked about.
  return UpperCase(clsList_);
}

void TBudTreeLinkedFieldInfo::ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) {
  if (!tree_ || !CanShowHandbook(fieldName)) return;
  // The grid's dataset, when there is one, takes the place of the one passed in, both for reading
  // the fields and for writing the choice.
  TStaticSet& ds = grid && grid->DataSet() ? *grid->DataSet() : data;
  const std::vector<int> levels = tree_->Levels();
  // Position 0 is for the FacialAcc_Cls field and position 1 for ORG_REF; one without a field in
  // the dataset stays Null.
  std::vector<Variant> header{Variant::Null(), Variant::Null()};
  constexpr std::size_t kSlots = 16;
  // Slot i belongs to levels[i], with at most 16 slots. With levels 2, 3, 5 a KCSR field, number
  // 5, lands in slot 2, and a level without a field keeps a null slot.
  std::vector<TField*> slotFields(std::min(kSlots, levels.size()), nullptr);
  for (const auto& link : links_) {
    TField* f = ds.FindField(link->FieldName);
    if (!f) continue;
    if (SameText(link->LinkedName, "FacialAcc_Cls")) {
      header[0] = f->AsVariant();
      continue;
    }
    if (SameText(link->LinkedName, "ORG_REF")) {
      header[1] = f->AsVariant();
      continue;
    }
    // A classifier field: its classifier by the kind's name, else by the field's.
    int number = ClsNumberOfName(link->LinkedName);
    if (number < 0) number = ClsNumberOfName(link->FieldName);
    if (number < 0) continue;
    for (std::size_t i = 0; i < slotFields.size(); ++i)
      if (levels[i] == number) slotFields[i] = f;
  }
  std::vector<std::int64_t> values;
  // Only the unbroken run from the first level is passed on: slots holding 10, null and 30 give
  // just {10}, because the first missing, null or non-integer slot ends the loop.
  for (TField* f : slotFields) {
    std::int64_t v = 0;
    if (!f || f->IsNull() || !IntOf(f->AsString(), v)) break;
    values.push_back(v);
  }
  if (tree_->Show(header, values, false) != 1) return;
  std::vector<int> chosenLevels;
  std::vector<Variant> chosen;
  tree_->Chosen(chosenLevels, chosen);
  editBudgetRecord(ds);
  // Slot i receives chosen[i], and a null choice empties the field. Levels without a field are
  // passed over, and fields beyond the end of chosen keep their values.
  for (std::size_t i = 0; i < slotFields.size() && i < chosen.size(); ++i)
    if (slotFields[i])
      WriteChosenValue(ds, grid, slotFields[i]->FieldName(), chosen[i].IsNull() ? std::string() : chosen[i].AsString());
}

// ---- BuhOperationCls ----------------------------------------------------------------------

void TBuhOpLinkedField::SetProject(const Ptr<IInterface>& project) {
  TLinkedFieldInfoEx::SetProject(project);
  dbTools_ = ProjectDBTools(ProjectOf(project));
  if (!dbTools_) throw Exception("TBuhOpLinkedField.Create: не удается получить интерфейс IDBTools");
}

void TBuhOpLinkedField::DoFinalize() {
  dbTools_ = nullptr;
  // The set is finalized before its reference is dropped, here and when an attribute changes.
  if (operations_) operations_->Finalize();
  operations_ = nullptr;
  TLinkedFieldInfoEx::DoFinalize();
}

void TBuhOpLinkedField::SetCustomAttribute(const std::string& name, const std::string& value) {
  // Text that is no integer or does not fit an int gives the default: "12" gives 12, "3000000000"
  // gives -2. The class reads -2 as "not set".
  auto intOr = [&](int def) {
    std::int64_t v = 0;
    return IntOf(value, v) && v >= INT32_MIN && v <= INT32_MAX ? static_cast<int>(v) : def;
  };
  if (SameText(name, "DocID")) docID_ = intOr(-2);
  if (SameText(name, "DetailNumber")) detailNumber_ = intOr(-2);
  // The cached rows were queried for the former attributes; dropping them makes the next
  // Operations call query again.
  if (operations_) operations_->Finalize();
  operations_ = nullptr;
}

TStaticSet* TBuhOpLinkedField::Operations() {
  // Without a document number or a query manager there is nothing to ask, and callers must accept
  // the null pointer.
  if (docID_ == -2 || !queryManager_) return nullptr;
  if (!operations_) {
    operations_ = Make<TStaticSet>();
    operations_->SetQueryManager(queryManager_);
    // Both texts are integers of the attributes.
    operations_->SetParam("ItfCls", std::to_string(docID_));
    if (detailNumber_ != -2) operations_->SetParam("DetNumber", std::to_string(detailNumber_));
    // The rows are opened once and reused. Their ascending priority order matters to
    // SetDefaultValues, which looks at row 0 alone.
    operations_->SetSQL(
        "[PumpData]{select BuhOperationCls, DetailNumber, BuhOperationPriority  from InterfacesBuhOp  where "
        "(InterfaceCls = @ItfCls)[$DetNumber and (DetailNumber = @DetNumber) ]  order by BuhOperationPriority ASC}");
    operations_->Open();
  }
  return operations_.get();
}

bool TBuhOpLinkedField::SetDefaultValues(TStaticSet& data) {
  TField* parent = data.FindField(parent_);
  // Only a null parent gets a default, so a value already entered is not overwritten. True is
  // returned only when a value was written.
  if (!parent || !parent->IsNull()) return false;
  std::string value;
  TStaticSet* ops = docID_ != -2 ? Operations() : nullptr;
  // Row 0 supplies the default if it has a priority. With no rows, or a null priority there, the
  // project setting is used instead.
  if (ops && !ops->IsEmpty() && !ops->Value(0, "BuhOperationPriority").IsNull())
    value = ops->Value(0, "BuhOperationCls").AsString();
  else if (dbTools_)
    value = dbTools_->Setting(60, 15);
  if (Trim(value).empty()) return false;
  editBudgetRecord(data);
  parent->SetAsString(Trim(value));
  return true;
}

std::string TBuhOpLinkedField::HandbookFilter() {
  std::string list;
  // Each row adds its value and a comma, and the fixed ending closes the list: rows 5 and 7 give
  // "BuhOperationCls in [5,7,0,99999]". Without rows it is "[0,99999]", so the brackets are never
  // empty.
  if (TStaticSet* ops = Operations())
    for (int i = 0; i < ops->VisibleCount(); ++i) list += ops->Value(i, "BuhOperationCls").AsString() + ",";
  return "BuhOperationCls in [" + list + "0,99999]";
}

void TBuhOpLinkedField::ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) {
  if (!CanShowHandbook(fieldName)) return;
  Variant value;
  // A result other than 1 leaves the document unchanged; a chosen null is written as empty text.
  if (PrjFilteredHandbook(ProjectOf(project_), 71, HandbookFilter(), value) != 1) return;
  editBudgetRecord(data);
  WriteChosenValue(data, grid, parent_, value.IsNull() ? std::string() : value.AsString());
}

bool TBuhOpLinkedField::ValidateParentChange(TStaticSet& data, std::string& message) {
  TField* parent = data.FieldByName(parent_);
  // An empty parent is accepted. Any other value must equal the text of one of the rows exactly.
  if (parent->IsNull()) return true;
  if (TStaticSet* ops = Operations())
    for (int i = 0; i < ops->VisibleCount(); ++i)
      if (ops->Value(i, "BuhOperationCls").AsString() == parent->AsString()) return true;
  message = "Неверное значение бух. операции.";
  return false;
}

// ---- the factory --------------------------------------------------------------------------

void RegisterBudgetLinkedFields(TLinkedFieldInfoFactory& factory) {
  // Each entry registers a function that makes a new object, so state such as clsNumber_, docID_
  // or the cached rows is not shared between the objects the factory hands out.
  factory.RegisterLinkedFieldInfo("Organization", [] { return Ptr<TLinkedFieldInfo>(Make<TOrgLinkedFieldInfo>()); });
  factory.RegisterLinkedFieldInfo("Cls", [] { return Ptr<TLinkedFieldInfo>(Make<TClsLinkedFieldInfo>()); });
  factory.RegisterLinkedFieldInfo("FacialAcc", [] { return Ptr<TLinkedFieldInfo>(Make<TFacialLinkedFieldInfo>()); });
  factory.RegisterLinkedFieldInfo("BudTree", [] { return Ptr<TLinkedFieldInfo>(Make<TBudTreeLinkedFieldInfo>()); });
  factory.RegisterLinkedFieldInfo("BuhOperationCls", [] { return Ptr<TLinkedFieldInfo>(Make<TBuhOpLinkedField>()); });
  factory.RegisterLinkedFieldInfo("HandBook", [] { return Ptr<TLinkedFieldInfo>(Make<THBLinkedFieldInfo>()); });
}

}  // namespace vt::la
