#pragma once
// The workplace's budget services, offered to the libraries as project
// services over its reference books (the handbook collection, no reader of
// their own):
//
//   "IOrgData"      organisations with their accounts and banks as records
//                   of named sectors (ORG_REF, INN, KPP, ORG_NAME, ...);
//   "IOrgView"      the organisation, INN and account choices;
//   "IClsSelect"    the classifier selection by classifier number, with the
//                   classifier locator (IClsLocate) and the
//                   budget-classification tree (IBudgetTree);
//   "IRightLimits"  the restrictions of the user's rights on a classifier;
//   "IProjectInfo"  the current interface (offering IAxAccess).
//
// and the routines PrjFilteredHandbook (a numbered handbook through a
// filter), PrjNeedStateWork (document states of a document class),
// FormatINN. The choices are host windows shown through the dialog
// service; without a window an identifier pushed for pickers
// (DialogPicks) chooses the record, none left cancels.
//
// Classifier numbers and their tables: 2 KFSR, 3 KVSR, 4 KVR, 5 KCSR,
// 7 KESR, 8 KESRSubCode, 11 DocumentTypes, 27 FinType, 41 Accounts (the
// personal accounts), 49 MeansType, 71 BuhOperations, 78 Budgets.
// Identifiers and filters never reach a statement's text: filters are the
// collection's safe form or the dataset filter language over the records
// read.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/Dispatch.h"
#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

namespace vt {

class TStaticSet;
struct IProject;

inline constexpr const char* kOrgDataService = "IOrgData";
inline constexpr const char* kOrgViewService = "IOrgView";
inline constexpr const char* kClsSelectService = "IClsSelect";
inline constexpr const char* kRightLimitsService = "IRightLimits";
inline constexpr const char* kProjectInfoService = "IProjectInfo";

// The record of an organisation: one row with the sectors ORG_REF (also
// read as Org_Ref), INN, KPP, ORG_NAME, Org_ShortName, ORG_CLS, Org_Type,
// ORG_CITY, SetAcc (1 when an account is set), ACC_REF, ACC, BankDepNumber,
// facialcode, bank_name, mfo, cor (the account's and its bank's; null
// without one). Nil when there is no such organisation.
struct IOrgData : virtual IInterface {
  virtual Ptr<TStaticSet> OrgByID(std::int64_t orgRef) = 0;
  // The organisation of the account, with that account's sectors.
  virtual Ptr<TStaticSet> OrgByAccount(std::int64_t accRef) = 0;
  // By INN and KPP, by INN alone when kpp is "".
  virtual Ptr<TStaticSet> OrgByInnKpp(std::int64_t inn, const std::string& kpp) = 0;
};

// The choices answer the chosen record (as IOrgData gives it; an account
// choice a record with Acc_Ref and Org_Ref), nil when cancelled. Filters
// are the handbook collection's safe form ("Org_Type<>20600").
struct IOrgView : virtual IInterface {
  virtual Ptr<TStaticSet> ChooseOrganization(const std::string& filter) = 0;
  virtual Ptr<TStaticSet> ChooseOrganizationOfInn(std::int64_t inn, const std::string& filter) = 0;
  virtual Ptr<TStaticSet> ChooseAccount(std::int64_t orgRef) = 0;
};

struct IClsLocate : virtual IInterface {
  // The classifier's record with the identifier (its columns as sectors);
  // nil when none or the classifier number is unknown.
  virtual Ptr<TStaticSet> Locate(int clsNumber, std::int64_t id) = 0;
  // Prepares the next list of the classifier: "-CurrentBudget" for the
  // budgets (78) lists every budget, not only the current one.
  virtual void Prepare(int clsNumber, const std::string& text) = 0;
  // The identifiers ("ID") of the classifier's records under the
  // condition ("Right=1": those the user has right 1 on), comma text.
  virtual std::string IDList(int clsNumber, const std::string& condition) = 0;
};

struct IBudgetTree : virtual IInterface {
  // The classifier numbers of the tree's levels, in level order.
  virtual std::vector<int> Levels() = 0;
  // Opens the tree on the values of the levels (from the first); header:
  // the personal account classifier and the organisation (Null when not
  // known). Answers 1 when a node was chosen.
  virtual int Show(const std::vector<Variant>& header, const std::vector<std::int64_t>& values, bool multi) = 0;
  // The chosen node's levels and their values.
  virtual void Chosen(std::vector<int>& levels, std::vector<Variant>& values) = 0;
};

struct IClsSelect : virtual IInterface {
  // The selection of a classifier record (flags 256: one record); filter
  // in the dataset filter language, "" none. 1 when chosen, with its ID.
  virtual int Select(int clsNumber, int flags, const std::string& filter, std::int64_t& id) = 0;
  // The check of a code: 0 when the classifier keeps a record of it (its
  // "Code", blanks around ignored), 1 when it keeps none, -1 for a
  // classifier the workplace does not keep.
  virtual int CheckCode(int clsNumber, const std::string& code) = 0;
  // The name of the classifier's record of that code, the hint of a code
  // ("" when there is none or the classifier is not kept).
  virtual std::string CodeHint(int clsNumber, const std::string& code) = 0;
  virtual Ptr<IClsLocate> ClsLocate() = 0;
  virtual Ptr<IBudgetTree> BudgetTree() = 0;
};

// The restrictions of the user's rights on a classifier's records: an
// administrator has none; otherwise the personal accounts (41) are those
// the user has right 4 on (object class 41000000).
struct IRightLimits : virtual IInterface {
  virtual bool HasRestriction(int clsNumber) = 0;
  // " and (FIELD in (1,2))" (" and (FIELD in (-1))" when none is allowed).
  virtual std::string Restriction(int clsNumber, const std::string& field) = 0;
};

// An access the user has on the current interface (by its name).
struct IAxAccess : virtual IInterface {
  virtual bool HasAccess(const std::string& name) = 0;
};
// The access to the data of other users.
inline constexpr const char* kAccessOthersData = "Просмотр данных других пользователей";
// The object class of the named accesses (right 1 on it, object = nil,
// the access's name as value).
inline constexpr std::int64_t kAccessRightClass = 90000000;

struct IProjectInfo : virtual IInterface {
  // The interface the user works in (offers IAxAccess); nil when none.
  virtual Ptr<IInterface> CurrentInterface() = 0;
  virtual void SetCurrentInterface(Ptr<IInterface> itf) = 0;
};

// The host's current interface object: IAxAccess over the project's rights.
Ptr<IInterface> NewCurrentInterface(IProject* project);

// Offers the services above on the project (over its handbook collection).
void OfferBudgetServices(IProject& project);

// The handbook number through a filter "FIELD in [1,2]" (integers only;
// "" none): 1 with the chosen record's identifier, else the cancel. Known:
// 71 the accounting operations (BuhOperations, field BuhOperationCls).
int PrjFilteredHandbook(IProject* project, int number, const std::string& filter, Variant& value);
// Whether documents of the class work with document states
// (DocumentTypes.StateWork = 1).
bool PrjNeedStateWork(IProject* project, std::int64_t docClass);
// A taxpayer number as written: 10 digits for an organisation, 12 for a
// person (leading zeros kept); other texts as they are.
std::string FormatINN(const std::string& inn);

// The workplace's context entries: 3 the current budget (integer), 28 the
// alias of the signing provider (text, the workplace's setting 28; empty
// where this workplace signs no documents). Null for another entry.
inline constexpr int kContextCurrentBudget = 3;
inline constexpr int kContextSignAlias = 28;
Variant PrjContextValue(IProject* project, int entry);

// The classifier's table, "" for a number the workplace does not keep.
std::string ClsTableOfNumber(int clsNumber);

// The users and their groups as the host keeps them (layers
// "Платформа.Права.Пользователи" and "...ПользователиВГруппах"): rows
// GroupRef, UserRef, UserName ordered by UserName, GroupRef, UserRef.
Ptr<TStaticSet> HostUsersInGroups(IProject* project);

}  // namespace vt

VT_INTERFACE_ID(vt::IOrgData, "{5A2C1E40-7B3D-4F21-9C8E-1D6A0B4F7E01}")
VT_INTERFACE_ID(vt::IOrgView, "{5A2C1E41-7B3D-4F21-9C8E-1D6A0B4F7E01}")
VT_INTERFACE_ID(vt::IClsLocate, "{5A2C1E42-7B3D-4F21-9C8E-1D6A0B4F7E01}")
VT_INTERFACE_ID(vt::IBudgetTree, "{5A2C1E43-7B3D-4F21-9C8E-1D6A0B4F7E01}")
VT_INTERFACE_ID(vt::IClsSelect, "{5A2C1E44-7B3D-4F21-9C8E-1D6A0B4F7E01}")
VT_INTERFACE_ID(vt::IRightLimits, "{5A2C1E45-7B3D-4F21-9C8E-1D6A0B4F7E01}")
VT_INTERFACE_ID(vt::IAxAccess, "{5A2C1E46-7B3D-4F21-9C8E-1D6A0B4F7E01}")
VT_INTERFACE_ID(vt::IProjectInfo, "{5A2C1E47-7B3D-4F21-9C8E-1D6A0B4F7E01}")
