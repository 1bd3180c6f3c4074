#pragma once
// The layer handbook and the enumerations, two master/detail forms of the
// library that other screens open modally as pick lists (by class
// identifier through the host's modal forms) and that the workplace shows
// as sections.
//
// TaxLayerHandBook: read-only. "ssCaption" holds the layer types
// (LAYERTYPES) as a tree by their classifier codes, "ssDetail" every layer
// (Vozadi); on the tab "Дерево" the layers of the current type are shown,
// on the tab "Линейно" all of them as one flat list, sortable by columns.
// After a modal result of 1 the caller reads "ssCaption" (a type: "ID") or
// "ssDetail" (a layer: "ID", "Name", "Alias").
//
// TaxEnums: the enumerations (ENUMS) and their values (ENUMVALUES),
// edited and saved together; a new value belongs to the current
// enumeration. Names and values travel as bound parameters.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/MasterDetail.h"

namespace vt {
class TTabControl;
class TNodeColumn;
class TTreeMaker;
class TColumn;
}  // namespace vt

namespace vt::la {

inline constexpr TGuid kClsidLayerHandBook = TGuid::Parse("{F8CD2CB1-42F9-4FA4-9627-0E0753C536AD}");
inline constexpr TGuid kClsidEnums = TGuid::Parse("{61426807-E252-446A-AAEE-9FC961637075}");

class TaxLayerHandBook : public TaxMasterDetail {
 public:
  explicit TaxLayerHandBook(TComServerObject* server);
  ~TaxLayerHandBook() override;

  static void Register(TComServerObject& server);

  void GetAxInfo(TGuid& clsid) override { clsid = kClsidLayerHandBook; }
  std::string SectionClassName() const override { return "TaxLayerHandBook"; }
  bool CanModify() override { return false; }

  int CountDetail() override { return detailCount_; }
  // 0 while the flat list is shown (a pick there is a pick of the detail).
  int ActiveDetailNumber() override;
  // Raises "GetDetailGrid: Выход индекса за диапазон значений! (N)" for an
  // index below -1 or at or above the detail count (index 0 with a count
  // of 0 answers).
  void GetDetailGrid(int index, TStaticSet*& dataSet, TCoolGrid*& grid) override;
  void OpenCaption() override;
  void OpenDetail(int index) override;
  // The layers' filter text; filtering is on exactly when it is not empty.
  void SetLayersFilter(const std::string& filter);
  // The bottom tabs: 0 "Дерево" (the tree and its layers), 1 "Линейно".
  void ChangeTab(int tab);
  // The flat list ordered by the columns.
  void SortLinear(const std::vector<TColumn*>& columns);
  // Editing the current record: no detail is counted while the base's
  // handler (edit) runs; then the layers are filtered again.
  void EditCurrent(const std::function<void()>& edit = {});
  TTabControl* Tabs() const { return tabs_; }
  TCoolGrid* LinearGrid() const { return linear_; }
  TTreeMaker* TreeMaker() const { return tree_.get(); }

 protected:
  void InitializeItf() override;
  void TemplatePrimary(AutoVariant& result) override;
  // A layer's identifier chooses its type in the tree and the layer.
  void TakePick(std::int64_t id) override;

 private:
  void defineFields();
  void labelFields();
  void filterLayers();
  void ExpandTypes();
  TTabControl* tabs_ = nullptr;
  TCoolGrid* linear_ = nullptr;
  TNodeColumn* treeColumn_ = nullptr;
  std::unique_ptr<TTreeMaker> tree_;
  int detailCount_ = 1;
  bool viewActive_ = false;
};

class TaxEnums : public TaxMasterDetail {
 public:
  explicit TaxEnums(TComServerObject* server);

  static void Register(TComServerObject& server);

  void GetAxInfo(TGuid& clsid) override { clsid = kClsidEnums; }
  std::string SectionClassName() const override { return "TaxEnums"; }

 protected:
  void InitPKDetail(int number, TStaticSet& detail) override;
};

// The library's forms in the host's modal forms: the layer handbook under
// both editions' class identifiers (and the form classes by name).
void RegisterLayerAdminModalForms();

}  // namespace vt::la
