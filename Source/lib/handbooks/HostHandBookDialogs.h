#pragma once
// Windows over the workplace's handbook collection, shown modally through
// the dialog service (a batch run or a test answers them from the
// service's script; identifiers pushed to DialogPicks choose the rows):
//   "Выбор организации"          the organisations passing a filter
//   "Выбор счета"                the accounts passing a filter
//   "Выбор организации и счета"  the organisations, and below them the
//                                accounts of the current one
//   "Выбор из классификатора X"  the records of a classifier table
// Each is a grid of the records (two for organisation and account) with OK
// and Cancel, opened on the record given.
//
//   std::int64_t org = 0;
//   if (SelectOrganization(*collection, collection->Organizations()->DefaultFilter(), org)) ...

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/controls/Forms.h"
#include "platform/host/HandBookCollection.h"

namespace vt {

class TStaticSet;
class TCoolGrid;

// A selection dialog over one dataset of the collection: a grid of the
// records on the left, OK and Cancel on the right.
class TfHostHandBookSelect : public TForm {
 public:
  TfHostHandBookSelect(const std::string& name, const std::string& caption, Ptr<TStaticSet> data,
                       std::int64_t current, int width = 640, int height = 400);
  ~TfHostHandBookSelect() override;
  // The "ID" of the current row, 0 when the list is empty.
  std::int64_t Chosen() const;
  TStaticSet* Data() const { return data_.get(); }
  TCoolGrid* Grid() const { return grid_; }

 protected:
  // Rows chosen by pushed identifiers when no window is shown: the next
  // identifier (when one is pending) positions the grid; one the list
  // lacks raises.
  virtual void TakePicks();
  static void Pick(TStaticSet& data, const std::string& caption);

  Ptr<TStaticSet> data_;
  TCoolGrid* grid_ = nullptr;  // a child of the form
  bool shown_ = false;
};

class TfOrganizationSelect : public TfHostHandBookSelect {
 public:
  // The organisations passing the filter (the collection's safe filter
  // form), positioned on the organisation given (0: the first).
  TfOrganizationSelect(IHandBookCollection& collection, const std::string& filter, std::int64_t current);
};

class TfAccountSelect : public TfHostHandBookSelect {
 public:
  TfAccountSelect(IHandBookCollection& collection, const std::string& filter, std::int64_t current);
};

class TfClassifierSelect : public TfHostHandBookSelect {
 public:
  // The records of the classifier kept in the table (a plain identifier).
  TfClassifierSelect(IHandBookCollection& collection, const std::string& clsName, const std::string& table,
                     std::int64_t current);
};

// The organisations above, the accounts of the current organisation below
// (filtered by "org_ref" and the account filter); the account is -1 when
// the organisation has none.
class TfOrgAccountSelect : public TfHostHandBookSelect {
 public:
  TfOrgAccountSelect(IHandBookCollection& collection, const std::string& orgFilter, const std::string& accFilter,
                     std::int64_t organization, std::int64_t account);
  ~TfOrgAccountSelect() override;
  std::int64_t ChosenAccount() const;
  TStaticSet* Accounts() const { return accounts_.get(); }
  TCoolGrid* AccountGrid() const { return accGrid_; }

 protected:
  // The first pushed identifier chooses the organisation, the next one its
  // account.
  void TakePicks() override;

 private:
  void LoadAccounts();

  IHandBookCollection& collection_;
  std::string accFilter_;
  Ptr<TStaticSet> accounts_;
  TCoolGrid* accGrid_ = nullptr;
  std::int64_t shownFor_ = -1;  // the organisation whose accounts are listed
};

// Shows the dialogs modally; true with the choice on OK.
bool SelectOrganization(IHandBookCollection& collection, const std::string& filter, std::int64_t& organization);
bool SelectAccount(IHandBookCollection& collection, const std::string& filter, std::int64_t& account);
bool SelectOrgAccount(IHandBookCollection& collection, const std::string& orgFilter, const std::string& accFilter,
                      std::int64_t& organization, std::int64_t& account);
bool SelectClassifierRecord(IHandBookCollection& collection, const std::string& clsName, const std::string& table,
                            std::int64_t& id);

// The extra organisation filter of the workplace's setting 85 of object -1:
// " and Org_Type<>20600" when it is 1, else "".
std::string OrganizationSettingFilter(IHandBookCollection& collection);

// Called with each of these dialogs as it is shown (after pushed
// identifiers chose its rows); the host draws them with it. Unset: nothing.
std::function<void(TCustomForm& form)>& HostHandBookDialogShown();

}  // namespace vt
