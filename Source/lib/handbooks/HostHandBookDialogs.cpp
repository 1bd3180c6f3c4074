/*
 * Lets the user pick an organisation, an account, both together, or a classifier record from a
 * modal grid. The Select functions at the end build a form on the stack, run it and copy the
 * chosen ID to the caller's variable after OK. The base form's constructor captions the columns,
 * sizes the grid and window, then places the cursor; derived forms supply the dataset and rename
 * the grid. When the form is shown, queued identifiers may move the cursor before the host's hook
 * runs. The dataset cursor is the selection itself, so the result is read from the current row.
 */
#include "lib/handbooks/HostHandBookDialogs.h"

#include <algorithm>
#include <utility>

#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The modal result also decides the keyboard role: mrOk makes the button the default one, mrCancel
// the one that cancels.
TButton* NewButton(TWinControl* parent, const char* name, const char* caption, int left, int top, int result) {
  auto* b = new TButton();
  b->SetName(name);
  b->SetParent(parent);
  b->SetBounds(left, top, 75, 25);
  b->SetCaption(caption);
  b->SetModalResult(result);
  if (result == mrOk) b->SetDefault(true);
  if (result == mrCancel) b->SetCancel(true);
  return b;
}

// The columns of the workplace's reference books headed as a user reads
// them (the tables name their columns in Latin).
void CaptionColumns(TStaticSet* data) {
  // "NAME" and "Name" carry the same caption, so it does not matter which entry matches last; the
  // loop does not stop at the first match.
  static const std::pair<const char*, const char*> captions[] = {
      {"INN", "ИНН"},           {"INN20", "КПП"},           {"NAME", "Наименование"},  {"ShortName", "Краткое наименование"},
      {"ORGTYPECLS", "Тип"},    {"Org_Type", "Вид"},        {"CITY", "Город"},         {"FUID", "Код учреждения"},
      {"Deleted", "Удалена"},   {"Org_Ref", "Организация"}, {"Acc", "Счёт"},           {"Bank_Ref", "Банк (ID)"},
      {"BankName", "Банк"},     {"BankDepNumber", "Отделение банка"}, {"FacialCode", "Лицевой счёт"},
      {"Closed", "Закрыт"},     {"Code", "Код"},            {"KDValue", "Код"},        {"Name", "Наименование"},
      {"MFO", "БИК"},           {"Cor", "Корр. счёт"}};
  if (!data) return;
  for (int i = 0; i < data->FieldCount(); ++i) {
    TField* f = data->Fields(i);
    for (const auto& [name, caption] : captions)
      if (SameText(f->FieldName(), name)) f->SetDisplayLabel(caption);
  }
}

// Every column as wide as its longest value or its caption: a number (a
// tax number, a code) shows whole, a text column takes no more room than
// its texts need (up to a limit, past which a long name is cut as a table
// cuts it). The cursor goes to the first row.
void FitColumns(TCoolGrid& grid, TStaticSet* data) {
  if (!data || !data->Active()) return;
  constexpr int kCharWidth = 8, kPadding = 16, kWidestText = 320;
  bool changed = false;
  for (int i = 0; i < data->FieldCount(); ++i) {
    TField* f = data->Fields(i);
    TColumn* column = grid.ColumnByFieldName(f->FieldName());
    if (!column) continue;
    // Starting from the caption's length keeps the heading readable over short values. Lengths are
    // taken by Utf8Length because a Cyrillic letter occupies two bytes.
    std::size_t longest = Utf8Length(f->DisplayLabel().empty() ? f->FieldName() : f->DisplayLabel());
    // The dataset is walked once per column and its cursor moves, so callers must position on a
    // record after this function, not before.
    for (data->First(); !data->Eof(); data->Next())
      if (!f->IsNull()) longest = std::max(longest, Utf8Length(f->DisplayText()));
    // Ten characters give 10 * 8 + 16 = 96. A string column of 50 characters would need 416 and is
    // held to 320; other types are not limited.
    int width = static_cast<int>(longest) * kCharWidth + kPadding;
    if (f->DataType() == TFieldType::ftString) width = std::min(width, kWidestText);
    if (width != column->Width) column->Width = width, changed = true;
  }
  data->First();
  if (changed) grid.ColumnsChanged();
}

// The width of a dialog whose grid shows every column whole: the columns,
// the row indicator, the vertical scroll bar and the margins; never less
// than asked and no wider than a screen is.
int WidthForColumns(const TCoolGrid& grid, int asked) {
  constexpr int kIndicatorScrollBarAndMargins = 12 + 20 + 16 + 8;
  constexpr int kWidest = 1200;
  int columns = 0;
  for (TColumn* c : grid.ActiveColumns()) columns += c->Width;
  // With 640 asked, columns of 700 give 756 and columns of 1300 give 1200. The upper bound is
  // raised to the asked width when that exceeds 1200, since std::clamp needs its bounds in order.
  return std::clamp(columns + kIndicatorScrollBarAndMargins, asked, std::max(asked, kWidest));
}

// Zero stands for "no record": no dataset, a closed or empty one, a cursor past the end, or a
// missing or null ID.
std::int64_t IdOf(TStaticSet* data) {
  if (!data || !data->Active() || data->IsEmpty() || data->Eof()) return 0;
  TField* id = data->FindField("ID");
  return id && !id->IsNull() ? id->AsVariant().AsInt64() : 0;
}

}  // namespace

// One hook shared by the whole program, returned by reference so that the host can assign it.
std::function<void(TCustomForm& form)>& HostHandBookDialogShown() {
  static std::function<void(TCustomForm&)> hook;
  return hook;
}

TfHostHandBookSelect::TfHostHandBookSelect(const std::string& name, const std::string& caption,
                                           Ptr<TStaticSet> data, std::int64_t current, int width, int height)
    : data_(std::move(data)) {
  SetName(name);
  SetCaption(caption);
  SetBounds(200, 150, width, height);
  auto* grid = grid_ = new TCoolGrid();
  grid->SetName("cgRecords");
  grid->SetParent(this);
  grid->SetBounds(8, 8, width - 16, height - 51);
  grid->SetReadOnly(true);
  // Captions are set before FitColumns, which measures them.
  CaptionColumns(data_.get());
  grid->SetDataSet(data_.get());
  FitColumns(*grid, data_.get());
  // The width can grow but not shrink, and the grid is laid out again to match. The buttons are
  // created afterwards, so they use the final width.
  if (const int fit = WidthForColumns(*grid, width); fit != width) {
    width = fit;
    SetBounds(200, 150, width, height);
    grid->SetBounds(8, 8, width - 16, height - 51);
  }
  // The answers side by side under the grid, at its right.
  NewButton(this, "btOK", "Ок", width - 168, height - 35, mrOk);
  NewButton(this, "btCancel", "Отмена", width - 85, height - 35, mrCancel);
  // The result of Locate is not checked: an initial ID absent from the list is no error here,
  // unlike in Pick.
  data_->First();
  if (current != 0) data_->Locate("ID", Variant(current));
  // Picks wait until the form is shown because TakePicks is virtual: by then the derived
  // constructor has finished and its override can use the second grid.
  OnShow = [this](TControl*) {
    // Drawing the dialog may show it again: picks and the host once.
    if (shown_) return;
    // Set before the calls below, so that a hook which shows the form again while drawing it finds
    // the work done.
    shown_ = true;
    TakePicks();
    if (auto& shown = HostHandBookDialogShown()) shown(*this);
  };
}

TfHostHandBookSelect::~TfHostHandBookSelect() {
  // The grid lets its dataset go before the dataset goes.
  if (grid_) grid_->SetDataSet(nullptr);
}

std::int64_t TfHostHandBookSelect::Chosen() const { return IdOf(data_.get()); }

// Takes one identifier from the queue; with none pending the cursor stays where it is.
void TfHostHandBookSelect::Pick(TStaticSet& data, const std::string& caption) {
  std::int64_t id = 0;
  if (!DialogPicks::Pop(id)) return;
  if (!data.Locate("ID", Variant(static_cast<long long>(id))))
    throw Exception(caption + ": нет записи с ID=" + std::to_string(id));
}

// When the dialog service is itself a modal runner, the queue is left untouched and the choice
// comes from the window.
void TfHostHandBookSelect::TakePicks() {
  if (Query<IModalRunner>(Dialogs())) return;
  if (data_) Pick(*data_, Caption());
}

TfOrganizationSelect::TfOrganizationSelect(IHandBookCollection& collection, const std::string& filter,
                                           std::int64_t current)
    : TfHostHandBookSelect("fOrganizationSelect", "Выбор организации",
                           collection.Organizations()->RecordsByFilter(filter), current) {
  grid_->SetName("cgOrganizations");
}

TfAccountSelect::TfAccountSelect(IHandBookCollection& collection, const std::string& filter, std::int64_t current)
    : TfHostHandBookSelect("fAccountSelect", "Выбор счета", collection.Accounts()->RecordsByFilter(filter), current,
                           640, 300) {
  grid_->SetName("cgAccounts");
}

TfClassifierSelect::TfClassifierSelect(IHandBookCollection& collection, const std::string& clsName,
                                       const std::string& table, std::int64_t current)
    : TfHostHandBookSelect("fClassifierSelect", "Выбор из классификатора " + clsName,
                           collection.Classifier(table)->Records(), current, 560, 360) {
  grid_->SetName("cgClassifier");
}

TfOrgAccountSelect::TfOrgAccountSelect(IHandBookCollection& collection, const std::string& orgFilter,
                                       const std::string& accFilter, std::int64_t organization, std::int64_t account)
    : TfHostHandBookSelect("fOrgAccountSelect", "Выбор организации и счета",
                           collection.Organizations()->RecordsByFilter(orgFilter), organization, 640, 500),
      collection_(collection),
      accFilter_(accFilter) {
  grid_->SetName("cgOrganizations");
  // Width() is used because the base constructor may have widened the form beyond 640.
  grid_->SetBounds(8, 8, Width() - 16, 250);
  auto* label = new TLabel();
  label->SetName("lbAccounts");
  label->SetParent(this);
  label->SetBounds(8, 266, 300, 16);
  label->SetCaption("Счета организации");
  accGrid_ = new TCoolGrid();
  accGrid_->SetName("cgAccounts");
  accGrid_->SetParent(this);
  accGrid_->SetBounds(8, 286, Width() - 16, 163);
  accGrid_->SetReadOnly(true);
  // Needs accGrid_ to exist and the organisation cursor to be placed, which the base constructor
  // has done.
  LoadAccounts();
  if (account > 0 && accounts_) accounts_->Locate("ID", Variant(account));
  // The accounts follow the current organisation. The grid over the
  // organisations chains its own cursor hook behind this one.
  grid_->SetDataSet(nullptr);
  // Comparing with shownFor_ avoids reading the accounts again when the cursor moves but the
  // organisation stays the same.
  data_->SetOnCursorMove([this](TStaticSet&) {
    if (IdOf(data_.get()) != shownFor_) LoadAccounts();
  });
  grid_->SetDataSet(data_.get());
}

// The cursor hook captures this form, and data_ belongs to the base class and outlives the derived
// part, so the hook is cleared here, after the grids are detached.
TfOrgAccountSelect::~TfOrgAccountSelect() {
  if (accGrid_) accGrid_->SetDataSet(nullptr);
  if (grid_) grid_->SetDataSet(nullptr);
  if (data_) data_->SetOnCursorMove(nullptr);
}

// For organisation 12 and a blank account filter the condition is "(org_ref = 12)".
void TfOrgAccountSelect::LoadAccounts() {
  const std::int64_t org = IdOf(data_.get());
  shownFor_ = org;
  const std::string filter =
      "(org_ref = " + std::to_string(org) + ")" + (Trim(accFilter_).empty() ? "" : " and " + accFilter_);
  Ptr<TStaticSet> next = collection_.Accounts()->RecordsByFilter(filter);
  CaptionColumns(next.get());
  // The grid is switched to the new dataset before accounts_ releases the old one, so it does not
  // point at a released dataset.
  accGrid_->SetDataSet(next.get());
  FitColumns(*accGrid_, next.get());
  accounts_ = std::move(next);
}

std::int64_t TfOrgAccountSelect::ChosenAccount() const {
  const std::int64_t id = IdOf(accounts_.get());
  return id == 0 ? -1 : id;
}

void TfOrgAccountSelect::TakePicks() {
  if (Query<IModalRunner>(Dialogs())) return;
  if (DialogPicks::Pending() == 0) return;
  Pick(*data_, Caption());
  // The accounts must belong to the organisation just picked before the second identifier is
  // looked up; if the cursor hook has already loaded them, this does nothing.
  if (IdOf(data_.get()) != shownFor_) LoadAccounts();
  if (accounts_) Pick(*accounts_, Caption());
}

// The variable gives the starting row and is changed only when true is returned; OK on an empty
// list counts as no choice.
bool SelectOrganization(IHandBookCollection& collection, const std::string& filter, std::int64_t& organization) {
  TfOrganizationSelect form(collection, filter, organization);
  if (form.ShowModal() != mrOk) return false;
  const std::int64_t chosen = form.Chosen();
  if (chosen == 0) return false;
  organization = chosen;
  return true;
}

bool SelectAccount(IHandBookCollection& collection, const std::string& filter, std::int64_t& account) {
  TfAccountSelect form(collection, filter, account);
  if (form.ShowModal() != mrOk) return false;
  const std::int64_t chosen = form.Chosen();
  if (chosen == 0) return false;
  account = chosen;
  return true;
}

bool SelectOrgAccount(IHandBookCollection& collection, const std::string& orgFilter, const std::string& accFilter,
                      std::int64_t& organization, std::int64_t& account) {
  TfOrgAccountSelect form(collection, orgFilter, accFilter, organization, account);
  if (form.ShowModal() != mrOk) return false;
  const std::int64_t chosen = form.Chosen();
  if (chosen == 0) return false;
  organization = chosen;
  // An organisation without accounts is still a valid choice: the function returns true and the
  // account becomes -1.
  account = form.ChosenAccount();
  return true;
}

bool SelectClassifierRecord(IHandBookCollection& collection, const std::string& clsName, const std::string& table,
                            std::int64_t& id) {
  TfClassifierSelect form(collection, clsName, table, id);
  if (form.ShowModal() != mrOk) return false;
  const std::int64_t chosen = form.Chosen();
  if (chosen == 0) return false;
  id = chosen;
  return true;
}

// The text begins with " and ", so it is meant to be appended to an existing condition. An unset
// value gives the empty string.
std::string OrganizationSettingFilter(IHandBookCollection& collection) {
  const Variant v = collection.Setting(85, -1);
  return !v.IsClear() && Trim(v.AsString()) == "1" ? " and Org_Type<>20600" : "";
}

}  // namespace vt
