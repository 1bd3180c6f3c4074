#pragma once
// The linked-field kinds of the hierarchical form over the workplace's
// budget reference data (the project's services of
// platform/host/BudgetHost.h): organisations with their accounts
// ("Organization"), classifiers by name ("Cls"), personal accounts under
// the user's rights ("FacialAcc"), the budget-classification tree
// ("BudTree") and the accounting operations of an interface
// ("BuhOperationCls"); with "HandBook" (LinkedFieldsModal.h) the six kinds
// the form's factory takes by Type (RegisterBudgetLinkedFields). They are
// the library's own, apart from the data engine's kinds of the same names.
//
//   <LinkedField Type="Cls" ParentName="KESR_REF" ClsName="KESR">
//     <Link Kind="Code" Name="KESR_CODE"/></LinkedField>
//   <LinkedField Type="BuhOperationCls" ParentName="BUHOP" DocID="8770001" DetailNumber="0"/>
//
// Identifiers read from the records and the attributes are integers; a
// text that is no integer finds nothing and never reaches a statement.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/layer/LinkedFieldDialog.h"
#include "lib/layer/LinkedFields.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/BudgetHost.h"
#include "platform/host/DataBaseConnect.h"

namespace vt::la {

// The classifier numbers of the kinds' names (ignoring case): KFSR 2,
// KVSR 3, KCSR 5, KVR 4, KESR 7, SubKESR 8, Region 12, Fact 28, FinType 27,
// DirectionCls 69, MeansType 49, FinSource 13, DocTypes 11; -1 for another.
int ClsNumberOfName(const std::string& clsName);
// The name of a classifier number in that table ("" when none).
std::string ClsNameOfNumber(int clsNumber);
// The organisation's sector of a link Kind ("INN" INN, "NAME" ORG_NAME ...;
// a Kind not listed is the sector itself).
std::string OrgSectorOfKind(const std::string& kind);
// Whether the Kind is read through the account ("accref", "acc", "mfo" ...).
bool IsBankKind(const std::string& kind);

class TOrgLinkedFieldInfo : public TLinkedFieldInfoEx, public IHostHandbookDialog {
 public:
  using TLinkedFieldInfoEx::ShowHandbook;
  // The base's, then IOrgData and IOrgView.
  void SetProject(const Ptr<IInterface>& project) override;
  bool GetLinkedValue(const std::string& linkName, const std::string& parentValue, TStaticSet& data,
                      std::string& value) override;
  // "Ошибка. Значение отсутствует в справочнике" for an organisation not
  // found; "Сектор "X" не найден в справочнике организаций".
  bool InnerGetLinkedValue(const std::string& linkName, const std::string& parentValue, std::string& value) override;
  // INN and KPP typed: the organisation of that pair.
  std::string GetParentValueByChild(TStaticSet& data, TFieldLinkInfo& link) override;
  void ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) override;

 protected:
  void DoFinalize() override;

 private:
  Ptr<IOrgData> orgData_;
  Ptr<IOrgView> orgView_;
  TStaticSet* data_ = nullptr;  // the dataset of the look-up under way
};

class TClsLinkedFieldInfo : public TLinkedFieldInfoEx, public IHostHandbookDialog {
 public:
  using TLinkedFieldInfoEx::ShowHandbook;
  // The base's, then IClsSelect and IRightLimits.
  void SetProject(const Ptr<IInterface>& project) override;
  // "ClsName": the classifier number of the name; a name outside the
  // table raises naming it.
  void SetCustomAttribute(const std::string& name, const std::string& value) override;
  void InitInnerData(const std::string& parentValue) override;
  void DoneInnerData() override;
  bool InnerGetLinkedValue(const std::string& linkName, const std::string& parentValue, std::string& value) override;
  bool CanShowHandbookForParent() override { return true; }
  void ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) override;
  virtual std::string MapFieldNameByKind(const std::string& kind) { return kind; }
  virtual std::string GetHandbookFilter() { return {}; }

  int ClsNumber() const noexcept { return clsNumber_; }

 protected:
  void DoFinalize() override;
  int clsNumber_ = -1;
  Ptr<IClsSelect> clsSelect_;
  Ptr<IRightLimits> rightLimits_;
  Ptr<TStaticSet> inner_;
};

class TFacialLinkedFieldInfo : public TClsLinkedFieldInfo {
 public:
  TFacialLinkedFieldInfo() { clsNumber_ = 41; }
  // Always classifier 41: a ClsName is not read.
  void SetCustomAttribute(const std::string& name, const std::string& value) override;
  // "(1 = 1)" and the rights' restriction on "Id" when there is one.
  std::string GetHandbookFilter() override;
  bool CanShowHandbookForLink(TFieldLinkInfo& link) override;
};

class TBudTreeLinkedFieldInfo : public TLinkedFieldInfoEx, public IHostHandbookDialog {
 public:
  using TLinkedFieldInfoEx::ShowHandbook;
  // The base's, then the tree of IClsSelect ("Не могу получить интерфейс
  // дерева бюджетной классификации IHandbook") and its classifier list.
  void SetProject(const Ptr<IInterface>& project) override;
  bool CanShowHandbookForParent() override { return true; }
  bool CanShowHandbookForLink(TFieldLinkInfo&) override { return false; }
  // The tree's classifier names in capitals ("KFSR,KCSR,KVR").
  std::string GetVisibleExpandedColumnLinkedFieldList(const std::string& column) override;
  // Works on the grid's dataset when a grid is given.
  void ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) override;
  const std::string& ClsList() const noexcept { return clsList_; }

 protected:
  void DoFinalize() override;

 private:
  Ptr<IBudgetTree> tree_;
  std::string clsList_;
};

class TBuhOpLinkedField : public TLinkedFieldInfoEx, public IHostHandbookDialog {
 public:
  using TLinkedFieldInfoEx::SetDefaultValues;
  using TLinkedFieldInfoEx::ShowHandbook;
  // The base's, then IDBTools ("TBuhOpLinkedField.Create: не удается
  // получить интерфейс IDBTools").
  void SetProject(const Ptr<IInterface>& project) override;
  // "DocID", "DetailNumber": integers, -2 unless given.
  void SetCustomAttribute(const std::string& name, const std::string& value) override;
  bool CanShowHandbookForParent() override { return true; }
  void ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) override;
  // "Неверное значение бух. операции." for an operation the interface
  // does not offer; null is valid.
  bool ValidateParentChange(TStaticSet& data, std::string& message) override;
  // A null parent gets the interface's first operation by priority, else
  // the workplace's setting 15 of object 60; true when one was set.
  bool SetDefaultValues(TStaticSet& data);
  // "BuhOperationCls in [10,20,0,99999]".
  std::string HandbookFilter();
  // The interface's operations (made on first use; nil while DocID is -2).
  TStaticSet* Operations();
  int DocID() const noexcept { return docID_; }
  int DetailNumber() const noexcept { return detailNumber_; }

 protected:
  void DoFinalize() override;

 private:
  int docID_ = -2, detailNumber_ = -2;
  Ptr<IDBTools> dbTools_;
  Ptr<TStaticSet> operations_;
};

// Registers the six kinds of the hierarchical form ("Organization", "Cls",
// "FacialAcc", "BudTree", "BuhOperationCls", "HandBook").
void RegisterBudgetLinkedFields(TLinkedFieldInfoFactory& factory);

}  // namespace vt::la
