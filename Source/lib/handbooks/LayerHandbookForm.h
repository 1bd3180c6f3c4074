#pragma once
// The handbook selection form ("Справочник"): a modal window over a layer
// frame in which the user picks one record of a handbook layer, or ticks
// several ("Выбор"). It adds a tree mode for handbooks with a coded field
// (the tree maker builds the groups), a search box with find-next and a
// filter by the search field's type, tree-aware ticks kept in the integer
// field "$Selection" (bit 0 ticked; in tree mode +2 some and +4 all of a
// node's descendants ticked) and a veto: before a record is chosen the
// owner layer fires "ДоВыбораЗаписиИзСправочника", whose handlers may
// refuse it ("Результат" false, "Сообщение" shown).
//
//   TfLayerHandbookForm form;
//   form.SetMultiSelect(true);
//   if (form.ShowHandbookEx(layer, "Виды расходов", params) == mrOk) ...
//
// Without a screen the dialog service answers for the user: an answer OK
// runs the choice (a veto keeps the form open and the service is asked
// again); identifiers pushed to DialogPicks choose the record first (a
// multiple choice ticks every pending one).
//
// The form is also made by the object factory under kLayerHandbookFormClass
// (ILayerHandbookForm), which is how ILayer.ShowModal shows a layer.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerServicesItf.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/host/Variables.h"

namespace vt {

class TfLayerView;
class TCoolGrid;
class TColumn;
class TNodeColumn;
class TTreeMaker;
class TStaticSet;
class TField;

inline constexpr const char* kSelectionField = "$Selection";

class TfLayerHandbookForm : public TForm {
 public:
  TfLayerHandbookForm();
  ~TfLayerHandbookForm() override;
  const char* ClassName() const override { return "TfLayerHandbookForm"; }

  // The grid keeps the frame's own record images (a control layer).
  static std::unique_ptr<TfLayerHandbookForm> CreateControlFeature();

  // --- showing
  // 1 OK, 2 cancel. Raises when the layer has no in-memory data.
  int ShowHandbook(const Ptr<ILayer>& layer, const Ptr<IVariables>& params);
  // The same under the caption; the form's own caption comes back after.
  int ShowHandbookEx(const Ptr<ILayer>& layer, const std::string& caption, const Ptr<IVariables>& params);

  // --- modes
  void SetMultiSelect(bool value);
  bool MultiSelect() const { return multiSelect_; }
  void SetSupportTreeMode(bool value);
  bool TreeSupported() const { return treeSupported_; }
  void SetTreeMode(bool value);
  bool TreeMode() const { return treeMode_; }
  // The caller's refresh of the shown layer (F5).
  std::function<void(ILayer& layer)> OnRefresh;
  void RefreshData();
  // The layer whose handlers are asked before a record is chosen, and the
  // field name they are given.
  void SetOwnerLayer(const Ptr<ILayer>& owner, const std::string& mainFieldName) {
    ownerLayer_ = owner;
    mainFieldName_ = mainFieldName;
  }
  TLayerHandbookFormState& State() { return state_; }
  void SetState(const TLayerHandbookFormState& state) { state_ = state; }

  // --- choosing (what OK, Enter and a double click do)
  // True when the record may be taken (the veto and the fictive node
  // checked); askUnsaved: the unsaved-data question first.
  bool Choose(bool askUnsaved);
  // Outside tree mode true; in tree mode false on a fictive node, else
  // whether the node's record was found in the layer.
  bool SynchronizeStaticSetPosition();
  // The picture and hint of the current row of a handbook of documents
  // (outside the tree): 1 "Документ еще не принят", 0 "Документ принят";
  // false for a row without a document state.
  bool GetAcceptedImageIndex(int& image, std::string& hint) const;

  // --- ticks
  // Toggles the tick of the current record (in tree mode of its subtree;
  // ctrl: the node alone).
  void SetCheck(bool ctrl);
  // Recomputes the partial marks of the whole tree.
  void CorrectCheck();
  // Ticks every record, or unticks all when all are ticked.
  void SelectAllClick();
  void FillCheckZero();
  int SelectedCount() const { return selectedCount_; }

  // --- search and filter
  // Field captions offered for the search.
  std::vector<std::string> FindFields() const;
  // Chooses the search field by its caption (false when not offered).
  bool SetFindField(const std::string& caption);
  const std::string& FindFieldName() const { return findFieldName_; }
  // Finds the next record whose search field contains the text; the
  // message "Значение не найдено" when none does (the record kept).
  bool FindClick(const std::string& text);
  // Filters by the text (empty removes the filter); false when the filter
  // failed (the search box is marked).
  bool SetFilterText(const std::string& text);
  // The filter of a search text for a field of a type.
  static std::string MakeFindFilter(int fieldType, const std::string& fieldName, const std::string& text,
                                    const std::string& mask);

  // --- the shown layer
  const Ptr<ILayer>& Layer() const;
  TfLayerView* View() const { return view_; }
  TCoolGrid* Grid() const;
  // The dataset the grid shows (the tree's copy in tree mode).
  TStaticSet* ActiveData() const;
  TColumn* CheckColumn() const { return checkColumn_; }

  // Limits the layer's dataset to the ticked records (to the current one
  // when nothing is ticked and keepCurrent, ticking it).
  static void SetScopeForSelection(ILayer& layer, bool keepCurrent);
  // Gives the layer's dataset the integer "$Selection" and describes it.
  static void AddSelectionField(ILayer& layer);

  TToolBar* tbTools;
  TToolButton *tbOK, *tbCancel, *btnTree, *btnMultiCheck, *btnSelectAll, *btnFind, *btnFiltered, *btnEdit;
  TLabel *lbFindBy, *lbValue;
  TComboBox* cbFieldByFind;
  TButtonEdit* ebTextByFind;
  TPanel* pView;

 protected:
  virtual void InitTree();
  virtual void DoneTree();
  virtual std::string GetTreeFieldName();
  void expandTree();
  bool controlFeature_ = false;
  TTreeMaker* treeMaker() const { return treeMaker_.get(); }
  std::unique_ptr<TTreeMaker> treeMaker_;
  Ptr<TStaticSet> treeData_;
  TNodeColumn* treeColumn_ = nullptr;
  std::string treeFieldName_;

 private:
  void formShow();
  void initFinder();
  void stdSortRecords();
  void editModeView();
  void applyParams(const Ptr<IVariables>& params, std::string& selectionFilter, int& viewSelectionOnly);
  void makeCheckColumn();
  void updateSelectedCount();
  void takePicks();
  void gridKeyDown(int& key, unsigned shift);
  bool fireBeforeChoice();
  void setDataFilter(const std::string& filter);

  TfLayerView* view_ = nullptr;
  bool multiSelect_ = false;
  TColumn* checkColumn_ = nullptr;
  bool treeSupported_ = false;
  bool treeMode_ = false;
  int selectedCount_ = 0;
  int savedEditMode_ = 0;
  std::string findFieldName_;
  int findFieldType_ = 0;
  std::string findFieldMask_;
  std::vector<std::pair<std::string, int>> findList_;  // caption, description id
  std::string baseFilter_;
  int selectionMode_ = 0;
  TLayerHandbookFormState state_;
  Ptr<ILayer> ownerLayer_;
  std::string mainFieldName_;
  bool chosen_ = false;
  std::unique_ptr<TImageList> checkImages_;
};

// The classifier-tree form: the tree is made over several code fields, one
// per level, by Init's texts.
class TfClsTreeHandbookForm : public TfLayerHandbookForm {
 public:
  const char* ClassName() const override { return "TfClsTreeHandbookForm"; }
  // The fields of the levels (";"-separated), the name fields and the masks.
  void Init(const std::string& fieldList, const std::string& nameFields, const std::string& masks);

 protected:
  void InitTree() override;
  void DoneTree() override;
  std::string GetTreeFieldName() override;

 private:
  // The hint of a cell of a level's column: in tree mode the layer's
  // record of the hinted value is found first, and the previous handler
  // asked only when there is one.
  void levelHint(TColumn* column, std::string& hint);

  std::string fieldList_, nameFields_, masks_;
  // The hint handler the first level's column had, and the columns that
  // got the level hint (by field name).
  std::function<void(TColumn* column, std::string& hint)> previousHint_;
  std::vector<std::string> hintedColumns_;
};

// Registers the form with the object factory under kLayerHandbookFormClass.
void RegisterLayerHandbookForm();

}  // namespace vt
