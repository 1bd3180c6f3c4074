#pragma once
// Windows over the workplace's handbook collection: the organisation
// selection dialog ("Выбор организации": the organisations passing a filter
// in a grid, OK and Cancel), shown modally through the dialog service (a
// batch run or a test answers it from the service's script).
//
//   std::int64_t org = 0;
//   if (SelectOrganization(*collection, collection->Organizations()->DefaultFilter(), org)) ...

#include <cstdint>
#include <memory>
#include <string>

#include "platform/controls/Forms.h"
#include "platform/host/HandBookCollection.h"

namespace vt {

class TStaticSet;
class TCoolGrid;

class TfOrganizationSelect : public TForm {
 public:
  // The dialog over the organisations passing the filter (the collection's
  // safe filter form), positioned on the organisation given (0: the first).
  TfOrganizationSelect(IHandBookCollection& collection, const std::string& filter, std::int64_t current);
  ~TfOrganizationSelect() override;
  // The organisation of the current row, 0 when the list is empty.
  std::int64_t Chosen() const;
  TStaticSet* Data() const { return data_.get(); }

 private:
  Ptr<TStaticSet> data_;
  TCoolGrid* grid_ = nullptr;  // a child of the form
};

// Shows the dialog modally; true with the chosen organisation on OK.
bool SelectOrganization(IHandBookCollection& collection, const std::string& filter, std::int64_t& organization);

// The extra organisation filter of the workplace's setting 85 of object -1:
// " and Org_Type<>20600" when it is 1, else "".
std::string OrganizationSettingFilter(IHandBookCollection& collection);

}  // namespace vt
