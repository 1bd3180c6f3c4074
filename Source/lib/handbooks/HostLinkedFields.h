#pragma once
// Linked-field kinds over the workplace's own reference books (its handbook
// collection, the project service "IHandBookCollection"): organisations
// with their bank accounts and banks ("Organization"), classifiers ("Cls")
// and income codes ("KD"). The parent field holds an identifier (an
// organisation's or a classifier record's "ID"); the children receive
// attributes of that record. Without the collection the links derive no
// values, show no dialog and a classifier link accepts every value.

#include <cstdint>
#include <string>

#include "lib/foundation/LayerFieldRules.h"
#include "lib/layer/LinkedFieldDialog.h"
#include "lib/layer/LinkedFields.h"
#include "platform/host/HandBookCollection.h"

namespace vt {

class TCoolGrid;

// The handbook collection a project offers, nil when it offers none.
Ptr<IHandBookCollection> HandBookCollectionOf(const Ptr<IInterface>& project);

class TOrgLinkedFieldInfo : public TLinkedFieldInfoEx, public IHostHandbookDialog {
 public:
  using TLinkedFieldInfoEx::ShowHandbook;
  // A click on the account ("acc", "accref") of an organisation: the
  // organisation's accounts; else, with an "AccRef" link, the organisation
  // and its account; else the organisation. The organisations offered pass
  // the default filter and the workplace's setting 85.
  void ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) override;
  // "INN"/"KPP" typed: the organisation found by INN (and KPP when the
  // rule has a "KPP" link); none raises "Организация с указанными
  // атрибутами не существует".
  std::string GetParentValueByChild(TStaticSet& data, TFieldLinkInfo& link) override;
  bool GetLinkedValue(const std::string& linkName, const std::string& parentValue, TStaticSet& data,
                      std::string& value) override;
  bool InnerGetLinkedValue(const std::string& linkName, const std::string& parentValue, std::string& value) override;
  void InnerFullSynchronizeValues(TStaticSet& data) override;
  bool CanShowHandbookForParent() override { return true; }
  void SetProject(const Ptr<IInterface>& project) override;
  const Ptr<IHandBookCollection>& Collection() const noexcept { return collection_; }

  static constexpr const char* kOrgFieldMap =
      "ID=ID,INN=INN,KPP=INN20,NAME=NAME,ORGTYPE=ORGTYPECLS,CITY=CITY,FUID=FUID,ORGREF=ID,Org_ShortName=ShortName";
  static constexpr const char* kAccountFieldMap = "Acc=Acc,AccRef=ID,Bank_name=BankName,BankDepNumber=BankDepNumber";
  static bool IsAccountAttribute(const std::string& name);

 protected:
  void DoFinalize() override;

 private:
  Ptr<IHandBookCollection> collection_;
  TStaticSet* data_ = nullptr;  // the owner dataset of the lookup under way
};

class TClsLinkedFieldInfo : public TLinkedFieldInfoEx, public IHostHandbookDialog {
 public:
  using TLinkedFieldInfoEx::ShowHandbook;
  // The classifier's records, opened on the clicked field's value; the
  // chosen "ID" goes into the parent field.
  void ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) override;
  void InitInnerData(const std::string& parentValue) override;
  bool InnerGetLinkedValue(const std::string& linkName, const std::string& parentValue, std::string& value) override;
  void InnerFullSynchronizeValues(TStaticSet& data) override;
  bool CanShowHandbookForParent() override { return true; }
  bool ValidateParentChange(TStaticSet& data, std::string& message) override;
  void SetCustomAttribute(const std::string& name, const std::string& value) override;
  void SetProject(const Ptr<IInterface>& project) override;
  // The column of the classifier table a source name reads (the name itself).
  virtual std::string MapFieldNameByKind(const std::string& sourceName) { return sourceName; }

  // The table of the classifier: the workplace's own table names for the
  // classifiers it keeps under another name, else the name itself.
  static std::string GetMapClsName(const std::string& clsName);
  std::string GetMapClsName() const { return GetMapClsName(clsName_); }
  const std::string& ClsName() const noexcept { return clsName_; }
  std::int32_t RecordID() const noexcept { return recordID_; }
  const Ptr<IHandBookCollection>& Collection() const noexcept { return collection_; }

 protected:
  void DoFinalize() override;
  std::string clsName_;
  Ptr<IHandBookCollection> collection_;
  std::int32_t recordID_ = -1;
};

// Income codes: a classifier link whose child "KDValue" is written with the
// mask of classifier kind 9.
class TKDLinkedFieldInfo : public TClsLinkedFieldInfo {
 public:
  bool InnerGetLinkedValue(const std::string& linkName, const std::string& parentValue, std::string& value) override;
  void InnerFullSynchronizeValues(TStaticSet& data) override;
};

// The income code written with the mask of kind 9 ("" stays "").
std::string FormatIncomeCode(const std::string& code);

}  // namespace vt
