#pragma once
// The classifier-tree link ("ClsTree", "Дерево БК"): binds fields of a
// layer to a classifier handbook shown as a tree, normally the
// budget-classification tree. The field's formula is "@" + handbook alias +
// ";" + mapping, the mapping "OwnerField=HandbookField,...". A mapping item
// to a hidden column of the tree is ignored; the tree's "ЛицевойСчет"
// mapped to an owner field makes that field a filter source only. Values
// change only through SetValues (the chosen record copied into the owner's
// current record); the link never looks up or synchronizes on its own.
//
// The records offered are filtered by validity dates, by the bindings of
// tree records to personal accounts, by the current user's and groups'
// rights and by the owner's handler of "ФильтрацияСправочника". Logins,
// aliases and groups are compared as values, never put into a filter; an
// account of a right's filter must be an integer.
//
//   auto link = Make<TClsTreeHandbookObject>();
//   link->SetParentField("БК");
//   link->Init(*owner, kClsTreeAlias, "Раздел=Раздел,ЦС=ЦелеваяСтатья");

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lib/handbooks/ClsTreeStructure.h"
#include "lib/handbooks/HandbookLink.h"

namespace vt {

// What the tree selection form is given.
struct TClsTreeFormRequest {
  Ptr<ILayer> View;             // the records offered, with "$Selection"
  std::string KeyFields;        // ";"-separated
  std::string KeyNameFields;    // ";"-separated, "" for a key without name
  std::string KeyMasks;         // ";"-separated display masks
  bool MultiSelect = false;
  Ptr<IVariables> Condition;
  std::function<void(ILayer& view)> Refresh;  // the form's refresh request
};
// The tree selection form: shows the request modally and answers the modal
// result. Unset: showing the handbook raises.
using TClsTreeFormRoutine = std::function<int(TClsTreeFormRequest& request)>;
TClsTreeFormRoutine& ClsTreeFormRoutine();

// The tree form's parameters for key fields of a handbook: the keys, their
// name fields (from the formula of "_Name", "" for a key without one) and
// their display masks, each ";"-separated.
struct TClsTreeFormKeys {
  std::string KeyFields, KeyNameFields, KeyMasks;
};
TClsTreeFormKeys ClsTreeFormKeysOf(ILayerFieldsDescription& handbook, const std::vector<std::string>& keys);
// The key fields of the budget-classification tree, in the structure's order.
std::vector<std::string> ClsTreeKeyList();
// The key columns take the positions they held, in key order.
void OrderClsTreeKeyColumns(ILayerFieldsDescription& fields, const std::vector<std::string>& keys);

class TClsTreeHandbookObject : public TLayerDataLinkedInfo {
 public:
  TClsTreeHandbookObject();

  virtual void Init(ILayer& owner, const std::string& alias, const std::string& mapping);
  // "@alias;mapping" as the field's formula holds it.
  void InitFromFormula(ILayer& owner, const std::string& formula);

  bool CanShowHandbookForParent() override { return true; }
  void ShowHandbook() override;
  void ShowHandbookForMultiselect(TStaticSet& data, Ptr<IList>& chosen, const Ptr<IVariables>& formParams,
                                  bool multiSelect) override;
  void SetValues(const Ptr<IEntity>& record) override;
  void SetCurrentDataset(TStaticSet* data) override;

  Ptr<ILayer> GetSourceLayer();
  Ptr<ILayer> GetCurLayer() const;
  void Refresh();
  void RefreshHandbookData(ILayer& view);
  // Fills the view layer with the source records and sets the filter of
  // the offered records; positions it on the owner's current values.
  void PumpHandbookDataForView(ILayer& view);
  // The filter of the offered records as PumpHandbookDataForView sets it.
  std::string ViewFilter();

  std::string GetDateFilter();
  std::string GetFacialAccFilter(std::int64_t account);
  std::string GetFilterByRights();
  std::string GetUserFilter();

  const std::string& Alias() const noexcept { return alias_; }
  const std::string& AccountField() const noexcept { return accountField_; }
  const std::vector<std::string>& HiddenColumns() const noexcept { return hidden_; }
  const std::string& KeyFields() const noexcept { return keyFields_; }
  const std::string& KeyNameFields() const noexcept { return keyNameFields_; }
  const std::string& KeyMasks() const noexcept { return keyMasks_; }
  Ptr<IHandbookFieldsInfo> FieldsInfo() const { return fieldsInfo_; }

 protected:
  void DoFinalize() override;

 private:
  Ptr<ILayer> owner() const;
  Ptr<ILayer> newView();

  Ptr<ILayerStub> sourceStub_;
  std::string alias_;
  Ptr<ILayerStub> layer_;  // the owner, held weakly
  std::vector<std::string> hidden_;
  std::string accountField_;
  std::string rightsFilter_;
  bool rightsFilterReady_ = false;
  std::map<std::int64_t, std::string> accountFilters_;
  Ptr<IHandbookFieldsInfo> fieldsInfo_;
  std::string keyFields_, keyNameFields_, keyMasks_;
};

}  // namespace vt
