#include "lib/handbooks/HostHandBookDialogs.h"

#include "platform/controls/StdCtrls.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/text/Text.h"

namespace vt {

TfOrganizationSelect::TfOrganizationSelect(IHandBookCollection& collection, const std::string& filter,
                                           std::int64_t current) {
  SetName("fOrganizationSelect");
  SetCaption("Выбор организации");
  SetBounds(200, 150, 640, 400);
  data_ = collection.Organizations()->RecordsByFilter(filter);
  auto* grid = grid_ = new TCoolGrid();
  grid->SetName("cgOrganizations");
  grid->SetParent(this);
  grid->SetBounds(8, 8, 530, 380);
  grid->SetDataSet(data_.get());
  auto* ok = new TButton();
  ok->SetName("btOK");
  ok->SetParent(this);
  ok->SetBounds(550, 10, 75, 25);
  ok->SetCaption("OK");
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  auto* cancel = new TButton();
  cancel->SetName("btCancel");
  cancel->SetParent(this);
  cancel->SetBounds(550, 40, 75, 25);
  cancel->SetCaption("Cancel");
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  data_->First();
  if (current != 0) data_->Locate("ID", Variant(current));
}

TfOrganizationSelect::~TfOrganizationSelect() {
  // The grid lets its dataset go before the dataset goes.
  if (grid_) grid_->SetDataSet(nullptr);
}

std::int64_t TfOrganizationSelect::Chosen() const {
  if (!data_ || data_->IsEmpty() || data_->Eof()) return 0;
  TField* id = data_->FindField("ID");
  return id && !id->IsNull() ? id->AsVariant().AsInt64() : 0;
}

bool SelectOrganization(IHandBookCollection& collection, const std::string& filter, std::int64_t& organization) {
  TfOrganizationSelect form(collection, filter, organization);
  if (form.ShowModal() != mrOk) return false;
  const std::int64_t chosen = form.Chosen();
  if (chosen == 0) return false;
  organization = chosen;
  return true;
}

std::string OrganizationSettingFilter(IHandBookCollection& collection) {
  const Variant v = collection.Setting(85, -1);
  return !v.IsClear() && Trim(v.AsString()) == "1" ? " and Org_Type<>20600" : "";
}

}  // namespace vt
