/*
 * Shows a layer's records in a modal form where the user picks one or ticks several, either as a
 * flat list or as a tree. ShowHandbook attaches the layer to the view, sorts it, applies the
 * caller's parameters, runs the form and then takes its changes to filter and grid back. Tree mode
 * works on a copy of the records, treeData_; ActiveData tells which dataset is on screen, and
 * DoneTree carries the ticks from the copy back to the layer. Choices made by button, key or
 * double click pass through Choose, which can refuse them. A derived form builds its tree over
 * several key fields, and the end of the code registers both forms for callers.
 */
#include "lib/handbooks/LayerHandbookForm.h"

#include "lib/handbooks/ClsTreeHandbook.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/handbooks/LayerClsUtils.h"
#include "lib/handbooks/LayerView.h"
#include "lib/handbooks/TreeMakers.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/screens/ShowAlert.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kBeforeChoiceEvent = "ДоВыбораЗаписиИзСправочника";
constexpr const char* kTreeField = "_Tree";
constexpr int kVkF5 = 116;

Ptr<ILayerFieldsDescription> FieldsOf(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  return d ? d->GetFieldsDescription() : nullptr;
}

// Keeps the position of a fields description.
class TKeepFields {
 public:
  // Holds a plain pointer to the description's dataset, so the description must outlive this
  // object. Callers declare their Ptr first, and C++ then destroys this object before it.
  explicit TKeepFields(ILayerFieldsDescription* f) : ds_(f ? f->GetData() : nullptr) {
    if (ds_ && ds_->Active()) mark_ = ds_->GetBookmark();
  }
  ~TKeepFields() {
    // Exceptions are swallowed because this destructor may run while another exception is
    // unwinding, where a second one would end the program.
    try {
      if (ds_ && ds_->Active() && mark_ != NoBuffer && ds_->BookmarkValid(mark_)) ds_->GotoBookmark(mark_);
    } catch (...) {
    }
  }
  TKeepFields(const TKeepFields&) = delete;
  TKeepFields& operator=(const TKeepFields&) = delete;

 private:
  TStaticSet* ds_;
  TBookmark mark_ = NoBuffer;
};

// Reads a switch that a caller may pass in several forms. A missing or cleared value is false, a
// number is true when it is not 0, and text is true only as "TRUE", "1", "-1" or "ДА" in any case,
// so "yes" gives false.
bool ParamTrue(IVariables& params, const char* name) {
  if (!params.Has(name)) return false;
  const Variant v = params.Value(name);
  if (v.IsClear()) return false;
  if (v.type() == VarType::Boolean) return v.AsBool();
  if (v.IsNumeric()) return v.AsDouble() != 0;
  const std::string t = UpperCase(Trim(v.AsString()));
  return t == "TRUE" || t == "1" || t == "-1" || t == "ДА";
}

// A tick value is a base of 0, 2 or 4 plus 1 when the record itself is ticked, so the odd values
// are the ticked ones. CorrectCheck computes the base from the records below: 2 for a mix, 4 when
// all are ticked.
bool Ticked(std::int64_t v) { return v == 1 || v == 3 || v == 5; }

TStaticSet& StaticDataOf(ILayer& layer, const char* where) {
  TStaticSet* data = layer.GetData();
  if (!data) throw Exception(std::string("TfLayerHandbookForm.") + where + ": в Layer.Data требуется TStaticSet");
  return *data;
}

// Every live record of a dataset in view order, the filter ignored.
std::vector<TRecordBuffer> AllRecords(TStaticSet& data) {
  // The hook is switched off along with the filter, since the tree can hide records through it.
  // The walk moves the cursor, so a caller that needs its place saves it first, as DoneTree does
  // with a bookmark. The order follows the current index, and SetCheck and CorrectCheck depend on
  // that to find a node's children right after it.
  std::vector<TRecordBuffer> out;
  const bool filtered = data.Filtered();
  const TFilterRecordHook hook = data.OnFilterRecord();
  data.SetOnFilterRecord(nullptr);
  data.SetFiltered(false);
  for (data.First(); !data.Eof(); data.Next()) out.push_back(data.CurrentBuffer());
  data.SetOnFilterRecord(hook);
  data.SetFiltered(filtered);
  return out;
}

// The tree's node field "_Tree" ("Уровень").
void addTreeField(TStaticSet& data) {
  auto field = std::make_unique<TIntegerField>();
  field->SetFieldName(kTreeField);
  field->SetDisplayLabel("Уровень");
  data.AddField(std::move(field));
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation

TfLayerHandbookForm::TfLayerHandbookForm() {
  SetName("fLayerHandbookForm");
  SetCaption("Справочник");
  SetBounds(0, 0, 1024, 480);
  SetPosition(poDesktopCenter);
  SetKeyPreview(true);
  tbTools = NewControl<TToolBar>(this, "tbTools");
  tbTools->SetAlign(alTop);
  tbTools->SetFlat(true);
  tbTools->SetList(true);
  tbTools->SetShowCaptions(true);
  tbTools->SetButtonSize(75, 22);
  auto button = [&](const char* name, const char* caption, TToolButtonStyle style) {
    auto* b = NewControl<TToolButton>(tbTools, name);
    b->SetCaption(caption);
    b->SetStyle(style);
    return b;
  };
  tbOK = button("tbOK", "OK", tbsButton);
  tbCancel = button("tbCancel", "Отмена", tbsButton);
  btnTree = button("btnTree", "Дерево", tbsCheck);
  btnMultiCheck = button("btnMultiCheck", "Выбор", tbsCheck);
  btnSelectAll = button("btnSelectAll", "Все", tbsButton);
  btnSelectAll->SetHint("Выделить все");
  lbFindBy = NewControl<TLabel>(tbTools, "lbFindBy");
  lbFindBy->SetCaption("   Поиск по   ");
  cbFieldByFind = NewControl<TComboBox>(tbTools, "cbFieldByFind");
  cbFieldByFind->SetBounds(0, 0, 160, 22);
  lbValue = NewControl<TLabel>(tbTools, "lbValue");
  lbValue->SetCaption("   Значение   ");
  ebTextByFind = NewControl<TButtonEdit>(tbTools, "ebTextByFind");
  ebTextByFind->SetEditStyle(0);
  ebTextByFind->SetBounds(0, 0, 160, 22);
  btnFind = button("btnFind", "Найти", tbsButton);
  btnFiltered = button("btnFiltered", "Фильтр", tbsCheck);
  btnEdit = button("btnEdit", "Редактор", tbsCheck);
  btnEdit->SetVisible(false);
  pView = NewControl<TPanel>(this, "pView");
  pView->SetAlign(alClient);
  pView->SetBevelOuter(bvNone);
  view_ = new TfLayerView();
  view_->SetParentControl(pView);
  view_->SetVisible(true);
  btnSelectAll->SetVisible(false);
  // The tree button stays hidden until ShowHandbook has found a field to build a tree from.
  SetSupportTreeMode(false);

  tbOK->OnClick = [this](TControl*) {
    if (Choose(true)) {
      // chosen_ must be set before the modal result: OnCloseQuery sees it and does not run Choose,
      // with its questions and event, a second time.
      chosen_ = true;
      SetModalResult(mrOk);
    }
  };
  tbCancel->OnClick = [this](TControl*) { SetModalResult(mrCancel); };
  btnTree->OnClick = [this](TControl*) { SetTreeMode(btnTree->Down()); };
  btnMultiCheck->OnClick = [this](TControl*) {
    SetMultiSelect(btnMultiCheck->Down());
    btnMultiCheck->SetImageIndex(btnMultiCheck->Down() ? 9 : 10);
  };
  btnSelectAll->OnClick = [this](TControl*) { SelectAllClick(); };
  btnFind->OnClick = [this](TControl*) { FindClick(ebTextByFind->Caption()); };
  btnFiltered->OnClick = [this](TControl*) {
    // While the filter is on, typing in the edit refilters at once through OnChange, and the
    // separate search button is disabled.
    btnFind->SetEnabled(!btnFiltered->Down());
    SetFilterText(btnFiltered->Down() ? ebTextByFind->Caption() : std::string());
  };
  cbFieldByFind->OnChange = [this](TControl*) {
    // The combo box items and findList_ are filled together by initFinder, so an item's index is
    // also its index in findList_.
    const int i = cbFieldByFind->ItemIndex();
    if (i >= 0 && i < static_cast<int>(findList_.size())) SetFindField(findList_[static_cast<std::size_t>(i)].first);
  };
  ebTextByFind->OnChange = [this](TControl*) {
    if (btnFiltered->Down()) SetFilterText(ebTextByFind->Caption());
  };
  OnShow = [this](TControl*) { formShow(); };
  OnCloseQuery = [this](TControl*, bool& canClose) {
    // The dialog service's OK (no window) runs the choice as the button does.
    if (ModalResult() == mrOk && !chosen_) {
      canClose = Choose(true);
      chosen_ = canClose;
    }
  };
  OnKeyDown = [this](TControl*, int& key, unsigned) {
    if (key == VK_ESCAPE) {
      key = 0;
      SetModalResult(mrCancel);
    }
  };
  TCoolGrid* grid = view_->cgLayerView;
  grid->OnDblClick = [this](TControl*) {
    Ptr<ILayer> layer = view_->Layer();
    // A double click chooses only while the layer's edit mode is 0. It passes false to Choose, so
    // there is no question about unsaved changes here.
    if (layer && layer->GetEditMode() == 0 && Choose(false)) {
      chosen_ = true;
      SetModalResult(mrOk);
    }
  };
}

TfLayerHandbookForm::~TfLayerHandbookForm() {
  try {
    // The tree goes first because DoneTree still needs the layer that view_ gives up on the next
    // line.
    if (treeMode_) DoneTree();
    if (view_) view_->Init(nullptr, 0);
  } catch (...) {
  }
}

std::unique_ptr<TfLayerHandbookForm> TfLayerHandbookForm::CreateControlFeature() {
  auto form = std::make_unique<TfLayerHandbookForm>();
  // The flag makes ShowHandbook leave the grid's image handler alone while it prepares the view.
  form->controlFeature_ = true;
  return form;
}

const Ptr<ILayer>& TfLayerHandbookForm::Layer() const { return view_->Layer(); }
TCoolGrid* TfLayerHandbookForm::Grid() const { return view_->cgLayerView; }
TStaticSet* TfLayerHandbookForm::ActiveData() const {
  // Both conditions count: InitTree fills treeData_ before SetTreeMode sets treeMode_, and until
  // then the layer's own dataset is the active one.
  if (treeMode_ && treeData_) return treeData_.get();
  return Layer() ? Layer()->GetData() : nullptr;
}

// ---------------------------------------------------------------------------
// Showing

int TfLayerHandbookForm::ShowHandbookEx(const Ptr<ILayer>& layer, const std::string& caption,
                                        const Ptr<IVariables>& params) {
  // ShowHandbook may replace the caption with the layer's name and add a version, so the old text
  // is put back on the normal path and on an exception.
  const std::string old = Caption();
  SetCaption(caption);
  try {
    const int result = ShowHandbook(layer, params);
    SetCaption(old);
    return result;
  } catch (...) {
    SetCaption(old);
    throw;
  }
}

void TfLayerHandbookForm::editModeView() {
  Ptr<ILayer> layer = view_->Layer();
  TStaticSet& data = StaticDataOf(*layer, "EditModeView");
  (void)data;
  btnTree->SetEnabled(true);
  // Puts back the edit mode that ShowHandbook read before it attached the layer to the view, so
  // this must run after both steps.
  layer->SetEditMode(static_cast<TLayerEditMode>(savedEditMode_));
}

// Runs one whole showing and returns the modal result. The form can be used again afterwards:
// state_ keeps the search field, the text and the mode flags for the next call, while the layer,
// the filter and the grid handler are released. The order matters, because the tree needs the
// view's layer, applyParams may rebuild the tree, and the ticks must be back in the layer before
// the view lets it go.
int TfLayerHandbookForm::ShowHandbook(const Ptr<ILayer>& layer, const Ptr<IVariables>& params) {
  if (!layer || !layer->GetData()) throw Exception("TfLayerHandbookForm.ShowHandbook: в Layer.Data требуется TStaticSet");
  TStaticSet& data = *layer->GetData();
  chosen_ = false;
  savedEditMode_ = static_cast<int>(layer->GetEditMode());
  // A filter that is set but switched off counts as none. The remembered text is joined to the
  // user's filter by setDataFilter and restored when the form closes.
  baseFilter_ = data.Filtered() ? data.Filter() : std::string();
  Ptr<IVariables> context = layer->GetContextParams();
  view_->Init(layer, 0);
  editModeView();
  // The rows of a handbook of documents show whether they are accepted
  // (a control layer keeps the frame's own images).
  if (!controlFeature_) {
    Grid()->OnGetImageIndex = [this](TCoolGrid*, const TCoolGrid::TImageIndexGiveBack& giveBack) {
      // The image is read from the current record of the layer's dataset, which does not follow
      // the tree's copy, so tree mode shows none.
      if (treeMode_) return;
      int image = -1;
      std::string hint;
      if (GetAcceptedImageIndex(image, hint)) giveBack({image}, hint);
    };
  }
  if (Trim(Caption()).empty() || UpperCase(Caption()) == UpperCase("Справочник")) {
    Ptr<ILayerDescription> d = layer->GetDescription();
    SetCaption(d ? d->GetLayerName() : layer->GetAlias());
  }
  if (context && context->Has("$Version.ВерсияДанных"))
    SetCaption(Caption() + " [Версия " + context->Value("$Version.ВерсияДанных").AsString() + "]");
  btnEdit->SetVisible(false);
  const bool noTree = params && ParamTrue(*params, "NoTreeView");
  stdSortRecords();
  treeFieldName_ = noTree ? std::string() : GetTreeFieldName();
  SetSupportTreeMode(!treeFieldName_.empty());

  int viewSelectionOnly = 0;
  int result = mrCancel;
  try {
    selectionMode_ = 0;
    initFinder();
    // The second byte of Flags remembers the tree mode: 0 is not yet known, 1 is tree, 2 is flat.
    // Values below 2 open the tree, so a handbook that can show one starts with it. For example,
    // 0x0201 gives 2 and opens flat.
    if (!treeFieldName_.empty() && ((state_.Flags >> 8) & 0xFF) < 2) SetTreeMode(true);
    if (!state_.FindField.empty()) SetFindField(state_.FindField);
    // Comes after SetFindField, which clears the search text.
    ebTextByFind->SetCaption(state_.FindText);
    std::string selectionFilter;
    applyParams(params, selectionFilter, viewSelectionOnly);
    if (!selectionFilter.empty() && multiSelect_) {
      TStaticSet& target = *ActiveData();
      TField* sel = data.FindField(kSelectionField);
      if (sel && selectionMode_ == 0) {
        // Mode 1 tells formShow that the ticks were prepared here, so it does not reset them to 0.
        // Null values become 0 first, which leaves each record with a definite tick value.
        selectionMode_ = 1;
        TSector* sector = sel->Sector();
        for (TRecordBuffer b : AllRecords(data))
          if (sector->BufIsNull(b)) sector->SetBufInteger(b, 0);
      }
      if (sel) {
        (void)target;
        data.PushView();
        try {
          data.SetFiltered(false);
          // Ticks are set by running the selection as a filter over the layer's records. With a
          // base filter A=1 and the selection 1=1 the text is "(A=1) AND (1=1)", so records
          // outside the base filter are not ticked. PopView runs on both paths to undo the
          // temporary view.
          data.SetFilter(baseFilter_.empty() ? selectionFilter : "(" + baseFilter_ + ") AND (" + selectionFilter + ")");
          data.SetFiltered(true);
          for (data.First(); !data.Eof(); data.Next()) sel->Sector()->SetBufInteger(data.CurrentBuffer(), 1);
        } catch (...) {
          data.PopView();
          throw;
        }
        data.PopView();
        if (treeMode_) {
          // The tree's copy takes the ticks anew.
          SetTreeMode(false);
          SetTreeMode(true);
        }
        updateSelectedCount();
      }
    }
    if (treeMode_ && params && params->Has("FieldName") && params->Has("OldValue") && treeData_) {
      const std::string field = params->Value("FieldName").AsString();
      if (treeData_->FindField(field)) {
        const TFilterRecordHook hook = treeData_->OnFilterRecord();
        // The filter is off during the search so that a record under a collapsed node can be
        // found; ExpandToCurrentRecord then opens the way to it.
        treeData_->SetFiltered(false);
        const bool found = treeData_->Locate(field, params->Value("OldValue"), loCaseInsensitive);
        treeData_->SetFiltered(true);
        if (found && treeMaker_) treeMaker_->ExpandToCurrentRecord();
        (void)hook;
      }
    }
    result = ShowModal();
    if (result == mrOk && viewSelectionOnly != 0) {
      // Leaving the tree copies its ticks to the layer, and SetScopeForSelection reads them there.
      // Any non-zero viewSelectionOnly narrows the layer; bit 2 also keeps the current record when
      // nothing is ticked, so 1 does not keep it while 2 and 3 do.
      if (treeMode_) SetTreeMode(false);
      SetScopeForSelection(*layer, (viewSelectionOnly & 2) != 0);
    }
  } catch (...) {
    state_.Flags = (state_.Flags & ~0xFF00u) | ((treeMode_ ? 1u : 2u) << 8);
    // Errors during this clean-up are dropped so that the caller gets the exception that ended the
    // showing.
    try {
      if (treeMode_) SetTreeMode(false);
      Grid()->OnGetImageIndex = nullptr;
      view_->Init(nullptr, 0);
    } catch (...) {
    }
    checkColumn_ = nullptr;
    throw;
  }
  // Replaces one byte of Flags and leaves the others: 0x0002 becomes 0x0102 in tree mode. The low
  // byte holds the multiple choice in the same way, 1 for on and 2 for off, and is written only
  // when its button was visible, so a showing without that choice keeps the earlier value.
  state_.Flags = (state_.Flags & ~0xFF00u) | ((treeMode_ ? 1u : 2u) << 8);
  if (btnMultiCheck->Visible()) state_.Flags = (state_.Flags & ~0xFFu) | (multiSelect_ ? 1u : 2u);
  state_.FindText = ebTextByFind->Caption();
  const int fi = cbFieldByFind->ItemIndex();
  // The caption of the field is stored, not its identifier, because SetFindField looks fields up
  // by caption.
  state_.FindField = fi >= 0 && fi < static_cast<int>(findList_.size()) ? findList_[static_cast<std::size_t>(fi)].first
                                                                          : std::string();
  cbFieldByFind->SetItems({});
  ebTextByFind->SetCaption("");
  if (treeMode_) SetTreeMode(false);
  // The layer keeps the ticks: the caller reads them.
  if (!baseFilter_.empty() || data.Filtered()) {
    // Filtering is switched off while the text changes and on again only if the layer came with an
    // active filter.
    data.SetFiltered(false);
    data.SetFilter(baseFilter_);
    data.SetFiltered(!baseFilter_.empty());
  }
  Grid()->OnGetImageIndex = nullptr;
  view_->Init(nullptr, 0);
  checkColumn_ = nullptr;
  return result;
}

// Turns the caller's named values into the state of the form. It changes multiple choice itself
// but hands the selection filter and viewSelectionOnly back to ShowHandbook, which uses them
// before and after the modal run. Without "MultiSelect" the other names that begin with it are
// ignored.
void TfLayerHandbookForm::applyParams(const Ptr<IVariables>& params, std::string& selectionFilter,
                                      int& viewSelectionOnly) {
  Ptr<ILayer> layer = view_->Layer();
  TStaticSet& data = *layer->GetData();
  // The handbook is only looked at unless the caller says otherwise.
  Grid()->SetReadOnly(true);
  if (!params) return;
  if (params->Has("PlaneView")) {
    if (ParamTrue(*params, "PlaneView"))
      Grid()->SetPlaneView();
    else
      Grid()->ResetPlaneView();
  }
  Grid()->SetReadOnly(params->Has("ReadOnly") ? ParamTrue(*params, "ReadOnly") : true);
  if (!params->Has("MultiSelect")) return;
  const bool multi = ParamTrue(*params, "MultiSelect");
  // The field must exist before the check column and the ticking code use it. It is added once;
  // later showings of the same layer find it.
  if (multi && !data.FindField(kSelectionField)) {
    AddSelectionField(*layer);
    // The tree's copy takes the new field.
    if (treeMode_) {
      SetTreeMode(false);
      SetTreeMode(true);
    }
  }
  // Set before SetMultiSelect, which clears existing ticks when a check column is present unless
  // the mode is 2.
  if (ParamTrue(*params, "MultiSelect_KeepSelection")) selectionMode_ = 2;
  if (params->Has("MultiSelect_ViewSelectionOnly")) {
    const Variant v = params->Value("MultiSelect_ViewSelectionOnly");
    viewSelectionOnly = v.IsClear() ? 0 : static_cast<int>(v.AsInt64());
  }
  SetMultiSelect(multi);
  if (ParamTrue(*params, "MultiSelect_SelectAll")) selectionFilter = "1=1";
  if (params->Has("MultiSelect_DefaultSelection")) {
    const Variant v = params->Value("MultiSelect_DefaultSelection");
    // A non-blank default selection replaces the "1=1" of "MultiSelect_SelectAll"; a blank one
    // leaves it in force.
    if (!v.IsClear() && !Trim(v.AsString()).empty()) selectionFilter = v.AsString();
  }
}

void TfLayerHandbookForm::formShow() {
  Grid()->SetFocus();
  // A nudge of the width lays the frame out once more.
  SetWidth(Width() + 10);
  SetWidth(Width() - 10);
  if (multiSelect_) btnMultiCheck->SetVisible(true);
  btnSelectAll->SetVisible(multiSelect_);
  Grid()->OnKeyDown = [this](TControl*, int& key, unsigned shift) { gridKeyDown(key, shift); };
  Ptr<ILayer> layer = view_->Layer();
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  const bool hasSelection = data && data->FindField(kSelectionField);
  if (multiSelect_ && hasSelection && !checkColumn_) {
    makeCheckColumn();
    // Mode 0 means that nobody prepared or asked to keep ticks, so old ones left in the layer are
    // cleared. Modes 1 and 2 leave them.
    if (selectionMode_ == 0) FillCheckZero();
  }
  // The user switched multiple choice off at an earlier showing. This comes after the column is
  // made, so SetMultiSelect has a column to hide and the button can bring it back.
  if ((state_.Flags & 0xFF) == 2 && multiSelect_) SetMultiSelect(false);
  view_->UpdateRecordCountIndicator();
  updateSelectedCount();
  takePicks();
}

void TfLayerHandbookForm::makeCheckColumn() {
  TCoolGrid* grid = Grid();
  checkColumn_ = grid->AddColumn(kSelectionField, "Выбор", 50);
  checkColumn_->Options |= coCheckBox;
  checkColumn_->Title.Color = clBtnFace;
  checkColumn_->OnGetCheckState = [](TColumn* c, int& state) {
    TField* f = c->Field();
    const std::int64_t v = f && !f->IsNull() ? f->AsLargeInt() : 0;
    // Odd values show a tick and 2 shows the separate state 8 for a mix below. A 4 shows no tick:
    // all records below are ticked but this one is not.
    state = Ticked(v) ? 1 : (v == 2 ? 8 : 0);
  };
  checkColumn_->OnSetCheckState = [this](TColumn*, int) { SetCheck(false); };
  // The check column is first; InitTree relies on this when it puts the tree column at position 1.
  grid->MoveColumn(checkColumn_, 0);
  grid->ColumnsChanged();
}

// Identifiers pushed for pickers choose (or tick) the records when no
// window is shown.
void TfLayerHandbookForm::takePicks() {
  if (Query<IModalRunner>(Dialogs())) return;
  if (DialogPicks::Pending() == 0) return;
  // Several identifiers for a form that offers "Выбор": a multiple choice.
  Ptr<ILayer> layer = view_->Layer();
  // With two or more identifiers waiting, the form switches to multiple choice by itself, but only
  // if its button is offered and the layer has the selection field.
  if (DialogPicks::Pending() > 1 && !multiSelect_ && btnMultiCheck->Visible() && layer && layer->GetData() &&
      layer->GetData()->FindField(kSelectionField)) {
    SetMultiSelect(true);
    if (!checkColumn_) makeCheckColumn();
    FillCheckZero();
  }
  TStaticSet* data = ActiveData();
  if (!data) return;
  std::int64_t id = 0;
  while (DialogPicks::Pop(id)) {
    bool found = data->Locate("ID", Variant(static_cast<long long>(id)));
    if (!found && treeMode_) {
      // The record may lie under a collapsed node.
      data->SetFiltered(false);
      found = data->Locate("ID", Variant(static_cast<long long>(id)));
      data->SetFiltered(true);
      if (found && treeMaker_) treeMaker_->ExpandToCurrentRecord();
    }
    // An unknown identifier is an error, not a skipped entry. In single choice the loop stops
    // after the first record, and identifiers after it stay pending.
    if (!found)
      throw Exception("TfLayerHandbookForm.ShowHandbook: в справочнике нет записи с ID=" + std::to_string(id));
    if (!multiSelect_) break;
    TField* sel = data->FindField(kSelectionField);
    // SetCheck toggles, so a record that is already ticked must be left out or it would lose its
    // tick.
    if (sel && !Ticked(sel->IsNull() ? 0 : sel->AsLargeInt())) SetCheck(false);
  }
}

// Setting key to 0 marks it as handled. Enter is consumed even when the edit mode or Choose
// refuses the choice, Space ticks only in multiple choice, and Ctrl with Space limits the tick to
// one tree node.
void TfLayerHandbookForm::gridKeyDown(int& key, unsigned shift) {
  Ptr<ILayer> layer = view_->Layer();
  if (key == VK_RETURN) {
    key = 0;
    if (layer && layer->GetEditMode() == 0 && Choose(false)) {
      chosen_ = true;
      SetModalResult(mrOk);
    }
  } else if (key == VK_ESCAPE) {
    key = 0;
    SetModalResult(mrCancel);
  } else if (key == VK_SPACE && multiSelect_) {
    key = 0;
    SetCheck((shift & ssCtrl) != 0);
  } else if (key == kVkF5) {
    key = 0;
    RefreshData();
  } else if (key == 'P' && (shift & ssCtrl) && (shift & ssAlt) && layer) {
    try {
      Ptr<IController> c = CreateController("Платформа.Интерфейсы.ПоказатьСвойстваОбъекта");
      Ptr<IParamValues> bag = NewParams({{"Объект", Variant(Ptr<IInterface>(layer))}});
      c->Perform(bag.get());
    } catch (const EControllerNotRegistered&) {
    }
  }
}

// ---------------------------------------------------------------------------
// Modes

void TfLayerHandbookForm::SetMultiSelect(bool value) {
  if (value == multiSelect_) return;
  multiSelect_ = value;
  btnMultiCheck->SetDown(value);
  btnSelectAll->SetVisible(value && btnMultiCheck->Visible());
  if (checkColumn_) {
    checkColumn_->SetVisible(value);
    // Switching the choice on or off starts from no ticks, unless the caller asked to keep the
    // selection (mode 2).
    if (selectionMode_ != 2) FillCheckZero();
  }
}

void TfLayerHandbookForm::SetSupportTreeMode(bool value) {
  treeSupported_ = value;
  btnTree->SetVisible(value);
}

// Switches between the layer's dataset and the tree's copy. The flag changes after InitTree or
// DoneTree has finished, so if InitTree throws the form still counts as flat. The copied ticks say
// nothing about the nodes above them, so CorrectCheck computes those once the tree stands.
void TfLayerHandbookForm::SetTreeMode(bool value) {
  if (value == treeMode_) return;
  if (value) {
    InitTree();
    treeMode_ = true;
    if (multiSelect_) CorrectCheck();
  } else {
    DoneTree();
    treeMode_ = false;
  }
  btnTree->SetDown(treeMode_);
  updateSelectedCount();
}

void TfLayerHandbookForm::RefreshData() {
  Ptr<ILayer> layer = view_->Layer();
  if (!OnRefresh || !layer) return;
  const bool tree = treeMode_;
  // The tree is a copy and would keep the old records, so it is taken down before the refresh and
  // built again from the new ones. In flat mode both SetTreeMode calls return at once.
  SetTreeMode(false);
  OnRefresh(*layer);
  stdSortRecords();
  SetTreeMode(tree);
}

// Decides whether the layer can be shown as a tree and by which field; an empty name means it
// cannot. "__poskey__" wins when present. Otherwise the layer needs "Name", and the first field
// that is not hidden and has a role other than 0 and -1 decides alone: with a listed type and a
// mask such as "##.##" it is used, and if it does not fit, later fields are not tried.
std::string TfLayerHandbookForm::GetTreeFieldName() {
  Ptr<ILayer> layer = view_->Layer();
  Ptr<ILayerFieldsDescription> fields = layer ? FieldsOf(*layer) : nullptr;
  if (!fields) return {};
  TKeepFields keep(fields.get());
  if (fields->Find("__poskey__")) return "__poskey__";
  if (!fields->Find("Name")) return {};
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const int role = fields->GetFieldRole();
    if (role == 0 || role == -1 || fields->GetHidden()) continue;
    const int type = fields->GetFieldType();
    const bool coded = type == 1 || type == 2 || type == 3 || type == 6 || type == 10 || type == 22;
    if (coded && fields->GetMask().find('.') != std::string::npos) return fields->GetFieldName();
    return {};
  }
  return {};
}

// Builds the tree on a separate dataset so that the node field and the tree's index never touch
// the layer. Fields are assigned and the node field added before the copy is opened; the records
// are then copied, the grid is given the copy, and the tree maker fills the node column.
void TfLayerHandbookForm::InitTree() {
  Ptr<ILayer> layer = view_->Layer();
  TStaticSet& data = StaticDataOf(*layer, "InitTree");
  std::string mask;
  if (Ptr<ILayerFieldsDescription> fields = FieldsOf(*layer)) {
    TKeepFields keep(fields.get());
    if (fields->Find(treeFieldName_)) mask = fields->GetMask();
  }
  treeData_ = Make<TStaticSet>();
  treeData_->AssignFields(data);
  addTreeField(*treeData_);
  treeData_->Open();
  treeData_->SetCachedUpdates(true);
  // AllRecords ignores the layer's filter, so the copy is not limited by it. Values go from sector
  // to sector by field name; the node field has no source in the layer and stays for the tree
  // maker.
  for (TRecordBuffer b : AllRecords(data)) {
    treeData_->Append();
    for (int i = 0; i < data.FieldCount(); ++i) {
      TField* from = data.Fields(i);
      TField* to = treeData_->FindField(from->FieldName());
      if (to && from->Sector() && to->Sector()) to->Sector()->SetBufVariant(treeData_->ActiveBuffer(), from->GetBufValue(b));
    }
    treeData_->Post();
  }
  // Accepts the copied rows, so that loading them does not count as pending changes of the copy.
  treeData_->CommitUpdates();
  treeData_->SetIndexFieldNames(treeFieldName_);
  TCoolGrid* grid = Grid();
  grid->SetDataSet(treeData_.get());
  treeColumn_ = grid->AddNodeColumn(kTreeField, "Уровень", 60);
  grid->MoveColumn(treeColumn_, checkColumn_ ? 1 : 0);
  treeMaker_ = std::make_unique<TTreeMaker>(treeColumn_, treeData_->FieldByName(kTreeField), mask);
  treeMaker_->CodeFieldName = treeFieldName_;
  // A layer with "__poskey__" may lack "Name"; its nodes are then named by the tree field itself.
  treeMaker_->NameFieldName = treeData_->FindField("Name") ? "Name" : treeFieldName_;
  treeMaker_->BuildTree(true);
  expandTree();
  grid->ColumnsChanged();
}

// Every node open, every record shown.
void TfLayerHandbookForm::expandTree() {
  if (!treeData_) return;
  TSector& node = *treeData_->FieldByName(kTreeField)->Sector();
  for (TRecordBuffer b : AllRecords(*treeData_)) {
    const std::int64_t v = node.GetBufInt64(b);
    // State 1 becomes 2 and other states stay. The value is put together from its parts again,
    // with the last digit 1 for a shown record: level 2, state 1 and kind 0 give 2*1000 + 2*100 +
    // 0*10 + 1 = 2201.
    const int state = TTreeMakerBase::NodeState(v) == 1 ? 2 : TTreeMakerBase::NodeState(v);
    node.SetBufInteger(b, TTreeMakerBase::Level(v) * 1000 + state * 100 + TTreeMakerBase::Kind(v) * 10 + 1);
  }
  // The node values were written straight into the buffers, so the view has to be refreshed before
  // it shows the newly opened records.
  treeData_->RefreshView();
  treeData_->First();
}

// Takes the tree down and hands its ticks to the layer. Records are matched by "ID", so nodes
// without one leave no tick. The layer receives plain 0 and 1 instead of the tree's values up to
// 5, and selectedCount_ is counted again from the records actually found.
void TfLayerHandbookForm::DoneTree() {
  Ptr<ILayer> layer = view_->Layer();
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  TCoolGrid* grid = Grid();
  if (multiSelect_ && data && treeData_ && data->FindField(kSelectionField) && treeData_->FindField(kSelectionField)) {
    TSector* own = data->FindField(kSelectionField)->Sector();
    TSector* tree = treeData_->FindField(kSelectionField)->Sector();
    TSector* treeId = treeData_->FindField("ID") ? treeData_->FindField("ID")->Sector() : nullptr;
    // Taken before AllRecords and Locate move the cursor, so that the layer returns to the record
    // it stood on. An empty dataset has no bookmark to take.
    const TBookmark mark = data->IsEmpty() ? NoBuffer : data->GetBookmark();
    selectedCount_ = 0;
    for (TRecordBuffer b : AllRecords(*data)) own->SetBufInteger(b, 0);
    // The buffers are collected before the loop starts, and the Locate calls move the layer's
    // dataset, not the tree's, so the walk is not disturbed.
    for (TRecordBuffer b : AllRecords(*treeData_)) {
      if (!treeId || treeId->BufIsNull(b) || !Ticked(tree->GetBufInt64(b))) continue;
      if (data->Locate("ID", treeId->GetBufVariant(b))) {
        own->SetBufInteger(data->CurrentBuffer(), 1);
        ++selectedCount_;
      }
    }
    if (mark != NoBuffer && data->BookmarkValid(mark)) data->GotoBookmark(mark);
  }
  // The maker works with the tree column and the node field, so it goes before both. The grid is
  // then given the layer's dataset before treeData_ is released and does not keep pointing at a
  // dropped copy.
  treeMaker_.reset();
  if (treeColumn_) {
    for (int i = 0; i < grid->ColumnCount(); ++i)
      if (grid->Columns(i) == treeColumn_) {
        grid->DeleteColumn(i);
        break;
      }
    treeColumn_ = nullptr;
  }
  grid->SetDataSet(data);
  treeData_ = nullptr;
  grid->ColumnsChanged();
}

bool TfLayerHandbookForm::GetAcceptedImageIndex(int& image, std::string& hint) const {
  Ptr<ILayer> layer = view_->Layer();
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  TField* accepted = data ? data->FindField("AcceptDate") : nullptr;
  TField* state = data ? data->FindField("DocStateRef") : nullptr;
  // Only a layer with both fields has these images, and a record without a state gets none.
  // Otherwise the date alone decides: 0 with a date, 1 without.
  if (!accepted || !state || state->IsNull()) return false;
  if (accepted->IsNull()) {
    image = 1;
    hint = "Документ еще не принят";
  } else {
    image = 0;
    hint = "Документ принят";
  }
  return true;
}

// ---------------------------------------------------------------------------
// Choosing

bool TfLayerHandbookForm::SynchronizeStaticSetPosition() {
  // Moves the layer's dataset to the record chosen in the tree, because the caller reads the
  // choice from the layer. In flat mode the grid already works on that dataset. Nodes of kind 1
  // exist only in the tree and give false, as does an empty tree or a record without an "ID".
  if (!treeMode_ || !treeData_) return true;
  TField* node = treeData_->FindField(kTreeField);
  if (!node || treeData_->IsEmpty()) return false;
  if (TTreeMakerBase::Kind(node->AsLargeInt()) == 1) return false;
  TField* id = treeData_->FindField("ID");
  TStaticSet* data = view_->Layer() ? view_->Layer()->GetData() : nullptr;
  return id && data && !id->IsNull() && data->Locate("ID", id->Value());
}

// Lets the owner layer refuse the choice. "Результат" starts as true, so an event that nobody
// answers accepts it, and so does an answer that was cleared. "Сообщение" is shown only with a
// refusal. Without an owner layer there is nobody to ask.
bool TfLayerHandbookForm::fireBeforeChoice() {
  if (!ownerLayer_) return true;
  Ptr<ILayer> layer = view_->Layer();
  TStaticSet* data = layer->GetData();
  TField* id = data ? data->FindField("ID") : nullptr;
  Ptr<IParamValues> bag = NewParams({{"ИДЗаписи", id ? id->Value() : Variant::Null()},
                                     {"СлойСправочника", Variant(Ptr<IInterface>(layer))},
                                     {"Результат", Variant(true)},
                                     {"ИмяГлавногоПоля", Variant(mainFieldName_)}});
  ownerLayer_->FireEvent(kBeforeChoiceEvent, bag.get());
  const Variant answer = bag->Get_Value("Результат");
  if (answer.IsClear() || answer.AsBool()) return true;
  if (bag->CheckValue("Сообщение")) {
    const Variant text = bag->Get_Value("Сообщение");
    if (!text.IsClear()) ShowAlert(text.AsString(), "", 5000, false);
  }
  return false;
}

// The common gate for every way of choosing. The question about unsaved changes comes first, then
// the move to the chosen record, then the owner's event. The last two cannot be swapped, because
// the event sends the "ID" of the layer's current record.
bool TfLayerHandbookForm::Choose(bool askUnsaved) {
  Ptr<ILayer> layer = view_->Layer();
  if (!layer) return false;
  if (askUnsaved) {
    Ptr<ILayerDescription> d = layer->GetDescription();
    const bool calc = d && SameText(Trim(d->GetTableName()), "CalcData");
    TStaticSet* data = layer->GetData();
    const bool pending = data && data->CachedUpdates() && data->UpdatesPending();
    // Layers on the table "CalcData" are not asked about. For others, any answer but Yes keeps the
    // form open.
    if (!calc && pending &&
        Dialogs()->MessageDlg("Изменённые данные не были сохранены.\n\r\n\rПродолжить?", TMsgDlgType::Warning,
                              mbYesNo) != mrYes)
      return false;
  }
  if (!SynchronizeStaticSetPosition()) {
    ShowAlert("Нельзя выбрать фиктивную запись!", "", 5000, false);
    return false;
  }
  return fireBeforeChoice();
}

// ---------------------------------------------------------------------------
// Ticks

void TfLayerHandbookForm::updateSelectedCount() {
  TStatusBar* bar = view_->sbLayerView;
  // The frame's "Выделено" panel shows the ticked records.
  bar->SetPanelText(3, selectedCount_ < 1 ? std::string("---") : std::to_string(selectedCount_));
}

void TfLayerHandbookForm::FillCheckZero() {
  TStaticSet* data = ActiveData();
  TField* sel = data ? data->FindField(kSelectionField) : nullptr;
  // Works on the dataset on screen. In tree mode that is the copy, and the layer's own ticks
  // follow when DoneTree runs.
  if (sel)
    for (TRecordBuffer b : AllRecords(*data)) sel->Sector()->SetBufInteger(b, 0);
  selectedCount_ = 0;
  updateSelectedCount();
  Grid()->Repaint();
}

// Toggles the tick of the current record. In the flat list this is a plain switch between 0 and 1.
// In the tree a normal toggle takes the whole branch along, while ctrl changes this node alone;
// either way CorrectCheck then brings the nodes above in line.
void TfLayerHandbookForm::SetCheck(bool ctrl) {
  TStaticSet* data = ActiveData();
  TField* sel = data ? data->FindField(kSelectionField) : nullptr;
  if (!sel || data->IsEmpty()) return;
  TSector& s = *sel->Sector();
  const TRecordBuffer current = data->CurrentBuffer();
  if (!treeMode_) {
    const std::int64_t v = s.GetBufInt64(current);
    s.SetBufInteger(current, v >= 1 ? 0 : 1);
    selectedCount_ += v >= 1 ? -1 : 1;
    updateSelectedCount();
    Grid()->Repaint();
    return;
  }
  if (!multiSelect_) return;
  TSector& node = *data->FieldByName(kTreeField)->Sector();
  const std::int64_t nodeValue = node.GetBufInt64(current);
  // A kind 1 node stands for its branch and not for a record, so it cannot be ticked alone. A real
  // node without an "ID" is refused below, since DoneTree could not find it in the layer.
  if (ctrl && TTreeMakerBase::Kind(nodeValue) == 1) return;
  TField* id = data->FindField("ID");
  if (id && id->IsNull() && TTreeMakerBase::Kind(nodeValue) != 1) return;
  if (ctrl) {
    // Flips the record's own tick and keeps the base: 4 becomes 5 and 5 becomes 4.
    s.SetBufInteger(current, s.GetBufInt64(current) ^ 1);
  } else {
    const std::vector<TRecordBuffer> all = AllRecords(*data);
    auto at = std::find(all.begin(), all.end(), current);
    if (at == all.end()) return;
    const bool wasTicked = Ticked(s.GetBufInt64(current));
    const int level = TTreeMakerBase::Level(nodeValue);
    for (auto it = at; it != all.end(); ++it) {
      // Children follow their parent in view order, so the branch ends at the first record of the
      // same or a higher level. With levels 1, 2, 3, 2, 1 and the cursor on the first record, four
      // records change.
      if (it != at && TTreeMakerBase::Level(node.GetBufInt64(*it)) <= level) break;
      const std::int64_t v = s.GetBufInt64(*it);
      if (wasTicked) {
        if (Ticked(v)) --selectedCount_;
        s.SetBufInteger(*it, 0);
      } else {
        if (v == 0 || v == 2) ++selectedCount_;
        // State 3 is a node without children and gets 1. Others get 5, which is 4 for a fully
        // ticked branch plus 1 for their own tick.
        s.SetBufInteger(*it, TTreeMakerBase::NodeState(node.GetBufInt64(*it)) == 3 ? 1 : 5);
      }
    }
  }
  CorrectCheck();
  updateSelectedCount();
  Grid()->Repaint();
}

// Recomputes each node's tick value from the records below it in one walk from the last record to
// the first, so children are met before their parent. For each level, ticked and unticked remember
// whether such a record was seen in the group being read. One ticked and one unticked child at
// level 2 set both marks, so their parent at level 1 gets base 2; two ticked children give base 4.
void TfLayerHandbookForm::CorrectCheck() {
  if (!treeData_) return;
  TField* sel = treeData_->FindField(kSelectionField);
  TField* nodeField = treeData_->FindField(kTreeField);
  if (!sel || !nodeField) return;
  TSector& s = *sel->Sector();
  TSector& node = *nodeField->Sector();
  const std::vector<TRecordBuffer> all = AllRecords(*treeData_);
  constexpr int kLevels = 256;
  // One entry more than there are levels, because a node reads the marks at level + 1. Levels are
  // clamped to 0 to 255, so the highest index used is 256.
  std::vector<bool> ticked(kLevels + 1, false), unticked(kLevels + 1, false);
  int previous = -1;
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    const std::int64_t nv = node.GetBufInt64(*it);
    const int level = std::clamp(TTreeMakerBase::Level(nv), 0, kLevels - 1);
    if (previous >= 0 && level > previous) {
      // Deeper again: the marks of the levels in between are stale.
      for (int l = previous + 1; l <= level; ++l) ticked[l] = unticked[l] = false;
    } else if (previous >= 0 && level < previous) {
      // Back to a parent: carry the marks of its children one level up.
      for (int l = previous; l > level + 1; --l) {
        ticked[l - 1] = ticked[l - 1] || ticked[l];
        unticked[l - 1] = unticked[l - 1] || unticked[l];
        ticked[l] = unticked[l] = false;
      }
    }
    const std::int64_t v = s.GetBufInt64(*it);
    const bool own = Ticked(v);
    int base = 0;
    // A record met just before at a deeper level lies below this node. The marks are cleared after
    // use so that they do not count for the next node of this level.
    if (previous > level && TTreeMakerBase::NodeState(nv) != 3) {
      const bool t = ticked[level + 1], u = unticked[level + 1];
      base = t && !u ? 4 : (t && u ? 2 : 0);
      ticked[level + 1] = unticked[level + 1] = false;
    }
    if (base == 4 && v == 2) base = 2;
    const bool fictive = TTreeMakerBase::Kind(nv) == 1;
    // A kind 1 node has no tick of its own to wait for, so it becomes ticked (5) when its whole
    // branch is. A real record in the same place stays at 4 until the user ticks it.
    const bool endTicked = own || (base == 4 && fictive);
    s.SetBufInteger(*it, base + (endTicked ? 1 : 0));
    if (endTicked) ticked[level] = true;
    else unticked[level] = true;
    // A mix below must reach the ancestors too, so the node counts as both ticked and unticked for
    // its parent.
    if (base == 2) ticked[level] = unticked[level] = true;
    previous = level;
  }
}

// Works as a switch: if all records are ticked they are cleared, otherwise all become ticked. It
// goes over AllRecords, so records hidden by a filter or a collapsed node are included. After
// clearing, each tree value is 0 and needs no correction.
void TfLayerHandbookForm::SelectAllClick() {
  TStaticSet* data = ActiveData();
  TField* sel = data ? data->FindField(kSelectionField) : nullptr;
  if (!sel) return;
  const std::vector<TRecordBuffer> all = AllRecords(*data);
  const bool every = std::all_of(all.begin(), all.end(),
                                 [&](TRecordBuffer b) { return Ticked(sel->Sector()->GetBufInt64(b)); });
  selectedCount_ = 0;
  for (TRecordBuffer b : all) {
    sel->Sector()->SetBufInteger(b, every ? 0 : 1);
    if (!every) ++selectedCount_;
  }
  if (treeMode_ && !every) CorrectCheck();
  updateSelectedCount();
  Grid()->Repaint();
}

// ---------------------------------------------------------------------------
// Search and filter

void TfLayerHandbookForm::stdSortRecords() {
  Ptr<ILayer> layer = view_->Layer();
  Ptr<ILayerFieldsDescription> fields = FieldsOf(*layer);
  if (!fields || !fields->GetData()) throw Exception("TfLayerHandbookForm.StdSortRecords: в FieldsInfo.Data требуется TStaticSet");
  TStaticSet& data = StaticDataOf(*layer, "StdSortRecords");
  std::string keys;
  {
    TKeepFields keep(fields.get());
    std::vector<std::pair<int, std::string>> ordered;
    for (fields->First(); !fields->GetEOF(); fields->Next())
      if (fields->GetFieldRole() == 1 && data.FindField(fields->GetFieldName()))
        ordered.push_back({fields->GetFieldPosition(), fields->GetFieldName()});
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [pos, name] : ordered) keys += (keys.empty() ? "" : ";") + name;
  }
  if (!keys.empty()) data.SetIndexFieldNames(keys);
}

// Fills the list of searchable fields from the description: those of role 1, 2 or 4 that are not
// hidden. The first field of type 3 becomes the starting choice; without one nothing is
// preselected. With an empty list the search controls disappear.
void TfLayerHandbookForm::initFinder() {
  findList_.clear();
  findFieldName_.clear();
  findFieldType_ = 0;
  findFieldMask_.clear();
  Ptr<ILayer> layer = view_->Layer();
  Ptr<ILayerFieldsDescription> fields = layer ? FieldsOf(*layer) : nullptr;
  std::vector<std::string> captions;
  int first = -1;
  if (fields) {
    TKeepFields keep(fields.get());
    for (fields->First(); !fields->GetEOF(); fields->Next()) {
      const int role = fields->GetFieldRole();
      if ((role != 1 && role != 2 && role != 4) || fields->GetHidden()) continue;
      if (first < 0 && fields->GetFieldType() == 3) first = static_cast<int>(findList_.size());
      findList_.push_back({fields->GetDisplayLabel(), fields->GetId()});
      captions.push_back(fields->GetDisplayLabel());
    }
  }
  cbFieldByFind->SetItems(captions);
  const bool any = !findList_.empty();
  for (TControl* c : std::initializer_list<TControl*>{lbFindBy, lbValue, cbFieldByFind, ebTextByFind, btnFind, btnFiltered})
    c->SetVisible(any);
  // Must follow SetItems, because SetFindField selects an item of the combo box.
  if (first >= 0) SetFindField(findList_[static_cast<std::size_t>(first)].first);
}

std::vector<std::string> TfLayerHandbookForm::FindFields() const {
  std::vector<std::string> out;
  for (const auto& [caption, id] : findList_) out.push_back(caption);
  return out;
}

// Makes the field with this caption the one to search and filter by. Captions are the key, so of
// two equal ones the first is used. An unknown caption returns false and changes nothing, while a
// listed field that the layer's description no longer has is an error.
bool TfLayerHandbookForm::SetFindField(const std::string& caption) {
  auto it = std::find_if(findList_.begin(), findList_.end(), [&](const auto& p) { return p.first == caption; });
  if (it == findList_.end()) return false;
  Ptr<ILayer> layer = view_->Layer();
  Ptr<ILayerFieldsDescription> fields = layer ? FieldsOf(*layer) : nullptr;
  bool found = false;
  if (fields) {
    TKeepFields keep(fields.get());
    for (fields->First(); !fields->GetEOF(); fields->Next())
      if (fields->GetId() == it->second) {
        findFieldName_ = fields->GetFieldName();
        findFieldType_ = fields->GetFieldType();
        findFieldMask_ = fields->GetMask();
        found = true;
        break;
      }
  }
  if (!found)
    throw Exception("TfLayerHandbookForm.btnFindClick: не найдено поле для поиска в текущем слое: ID = " +
                    std::to_string(it->second));
  cbFieldByFind->SetItemIndex(static_cast<int>(it - findList_.begin()));
  // The old text and filter belonged to the previous field, so both are dropped. The search button
  // is enabled again because an active filter had disabled it.
  ebTextByFind->SetCaption("");
  if (btnFiltered->Down()) {
    btnFiltered->SetDown(false);
    setDataFilter("");
  }
  btnFind->SetEnabled(true);
  ebTextByFind->SetEditStyle(findFieldType_ == 5 ? ebsCalendar : 0);
  ebTextByFind->setStyleSheet(QString());
  ebTextByFind->SetHint("");
  return true;
}

bool TfLayerHandbookForm::FindClick(const std::string& typed) {
  const std::string text = Trim(typed);
  if (text.empty() || findFieldName_.empty()) return false;
  Ptr<ILayer> layer = view_->Layer();
  if (!layer || !layer->GetData())
    throw Exception("TfLayerHandbookForm.btnFindClick: в fView.Layer.Data требуется TStaticSet");
  TStaticSet& data = *layer->GetData();
  std::string search = text;
  // For type 22 the dots are removed from the typed text: "01.02" is searched as "0102".
  if (findFieldType_ == 22) search.erase(std::remove(search.begin(), search.end(), '.'), search.end());
  search = UpperCase(search);
  TField* field = data.FindField(findFieldName_);
  if (!field || data.IsEmpty()) return false;
  const TBookmark start = data.GetBookmark();
  const int count = data.RecordCount();
  // In the flat list the search starts after the current record and wraps round, so repeated
  // clicks go from hit to hit. On record 3 of 5 it starts at 4, on record 5 at 1, and it tests the
  // current record last. The check for an empty dataset above keeps count from being 0 in the
  // division.
  int pos = treeMode_ ? 1 : data.RecNo() % count + 1;
  for (int step = 0; step < count; ++step) {
    data.SetRecNo(pos);
    if (UpperCase(field->DisplayText()).find(search) != std::string::npos) {
      if (treeMode_) {
        // The search runs over the layer's dataset, so the form leaves the tree to show the hit.
        // The bookmark is taken before the switch and used after it, because DoneTree may move the
        // cursor.
        const TBookmark found = data.GetBookmark();
        SetTreeMode(false);
        data.GotoBookmark(found);
      }
      Grid()->SyncCurrent();
      return true;
    }
    pos = pos % count + 1;
  }
  data.GotoBookmark(start);
  MessageBox("Значение не найдено", Caption(), mbOK);
  return false;
}

// Builds a filter condition from what the user typed, by field type. An empty result means no
// condition, and text that cannot be read as a number or a date throws; SetFilterText catches that
// and marks the edit.
std::string TfLayerHandbookForm::MakeFindFilter(int fieldType, const std::string& fieldName, const std::string& text,
                                                const std::string& mask) {
  auto quoted = [](const std::string& s) { return "\"" + ReplaceAll(s, "\"", "\"\"") + "\""; };
  switch (fieldType) {
    case 3:
    case 10:
      // The field contains the text, case ignored (the filter language's
      // "in" asks for an item of a comma list).
      return "pos(upper(" + quoted(text) + "), upper(" + fieldName + ")) > 0";
    case 4: {
      double number = 0;
      if (!TryTextToFloat(ReplaceAll(Trim(text), ",", "."), number))
        throw Exception("TfLayerHandbookForm.btnFilteredClick: \"" + text + "\" не число");
      // The tolerance is half a unit of the mask's last place, written as
      // the filter language reads numbers (a point, whatever the locale).
      std::string tolerance = "0.005";
      // With the mask "#.##" the text becomes "#.##5" and then "0.005", so 12,5 finds values
      // between 12.495 and 12.505, both ends excluded. Spaces in the mask are removed because the
      // result must read as one number.
      if (!mask.empty() && mask.find('.') != std::string::npos) tolerance = mask + "5";
      for (char& c : tolerance)
        if (c == '#') c = '0';
      tolerance.erase(std::remove(tolerance.begin(), tolerance.end(), ' '), tolerance.end());
      const std::string n = FloatToText(number);
      return "((" + fieldName + " - " + n + ") > -" + tolerance + ") and ((" + fieldName + " - " + n + ") < " +
             tolerance + ")";
    }
    case 5: {
      double day = 0;
      if (!TryTextToDate(Trim(text), day)) throw Exception("TfLayerHandbookForm.btnFilteredClick: \"" + text + "\" не дата");
      // The date is compared as a whole day number; floor drops a time part of the typed value.
      return fieldName + "=" + std::to_string(static_cast<long long>(std::floor(day)));
    }
    case 6:
    case 22: {
      // Text without a digit holds no part of a code yet, so it adds no condition.
      if (text.find_first_of("0123456789") == std::string::npos) return {};
      return MakeFilterConditionForCls(text, mask, fieldName, fieldType);
    }
    default: {
      std::int64_t n = 0;
      double d = 0;
      // An integer is tried first, then a fraction, then quoted text: "007" gives =7 and "abc"
      // gives ="abc".
      if (TryTextToInt64(Trim(text), n)) return fieldName + "=" + std::to_string(n);
      if (TryTextToFloat(Trim(text), d)) return fieldName + "=" + FloatToText(d);
      return fieldName + "=" + quoted(text);
    }
  }
}

void TfLayerHandbookForm::setDataFilter(const std::string& filter) {
  Ptr<ILayer> layer = view_->Layer();
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  if (!data) return;
  // The layer's own filter always stays in force. With A=1 as the base and B=2 typed, the text is
  // "(A=1)and(B=2)"; with nothing typed the base remains alone.
  std::string text = filter.empty() ? baseFilter_
                                    : (baseFilter_.empty() ? filter : "(" + baseFilter_ + ")and(" + filter + ")");
  data->SetFiltered(false);
  data->SetFilter(text);
  data->SetFiltered(!Trim(text).empty());
}

bool TfLayerHandbookForm::SetFilterText(const std::string& text) {
  Ptr<ILayer> layer = view_->Layer();
  if (!layer) return false;
  try {
    if (Trim(text).empty() || findFieldName_.empty()) {
      setDataFilter("");
    } else {
      // The filter acts on the layer's dataset, while the tree shows a copy, so the form goes flat
      // first. Clearing the text later does not bring the tree back.
      if (treeMode_) SetTreeMode(false);
      setDataFilter(MakeFindFilter(findFieldType_, findFieldName_, Trim(text), findFieldMask_));
    }
  } catch (const std::exception&) {
    // This runs on each change of the text, when the input may be half typed, so an error is shown
    // by colour and hint instead of an exception. The list falls back to the base filter, and the
    // next valid text removes the mark.
    try {
      setDataFilter("");
    } catch (...) {
    }
    std::string caption = findFieldName_;
    const int i = cbFieldByFind->ItemIndex();
    if (i >= 0 && i < static_cast<int>(findList_.size())) caption = findList_[static_cast<std::size_t>(i)].first;
    ebTextByFind->setStyleSheet("background-color: #ff8080;");
    ebTextByFind->SetHint("Ошибка в строке фильтра для поля \"" + caption + "\"");
    return false;
  }
  ebTextByFind->setStyleSheet(QString());
  ebTextByFind->SetHint("");
  view_->UpdateRecordCountIndicator();
  Grid()->SyncCurrent();
  return true;
}

// ---------------------------------------------------------------------------
// Selection helpers

void TfLayerHandbookForm::SetScopeForSelection(ILayer& layer, bool keepCurrent) {
  TStaticSet* data = layer.GetData();
  if (!data || data->IsEmpty()) return;
  TField* id = data->FindField("ID");
  // Read before the index and scope change, since both can move the cursor.
  const Variant current = id ? id->Value() : Variant::Null();
  TField* sel = data->FindField(kSelectionField);
  if (!sel) {
    if (!id) return;
    data->SetIndexFieldNames("ID");
    data->SetScope({current});
    return;
  }
  data->SetIndexFieldNames(kSelectionField);
  data->SetScope({Variant(1LL)});
  if (data->IsEmpty() && keepCurrent && id) {
    // The scope on 1 is empty here, so it is lifted before Locate can find the current record.
    // That record is ticked as well, so a caller reading ticks sees it.
    data->CancelRange();
    if (data->Locate("ID", current)) sel->Sector()->SetBufInteger(data->CurrentBuffer(), 1);
    data->SetIndexFieldNames("ID");
    data->SetScope({current});
  }
}

// Adds the tick field to the dataset and to the layer's description, each only if it is missing,
// so a repeated call adds nothing.
void TfLayerHandbookForm::AddSelectionField(ILayer& layer) {
  TStaticSet* data = layer.GetData();
  if (!data) return;
  if (!data->FindField(kSelectionField)) {
    auto field = std::make_unique<TIntegerField>();
    field->SetFieldName(kSelectionField);
    field->SetVisible(false);
    data->AddField(std::move(field));
  }
  Ptr<ILayerFieldsDescription> fields = FieldsOf(layer);
  if (!fields) return;
  TKeepFields keep(fields.get());
  if (fields->Find(kSelectionField)) return;
  fields->Append();
  fields->SetFieldName(kSelectionField);
  fields->SetDBName(kSelectionField);
  fields->SetDisplayLabel(kSelectionField);
  // Role -1 together with the hidden mark keeps the field out of the search list and out of the
  // choice of a tree field.
  fields->SetFieldRole(-1);
  fields->SetFieldType(1);
  fields->SetHidden(true);
  fields->Post();
}

// ---------------------------------------------------------------------------
// The classifier-tree form

void TfClsTreeHandbookForm::Init(const std::string& fieldList, const std::string& nameFields,
                                 const std::string& masks) {
  fieldList_ = fieldList;
  nameFields_ = nameFields;
  masks_ = masks;
}

std::string TfClsTreeHandbookForm::GetTreeFieldName() {
  Ptr<ILayer> layer = Layer();
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  // The presence of "_Name" decides whether there is a tree. The name returned only has to be
  // non-empty: this class builds its levels from fieldList_, not from the tree field.
  return data && data->FindField("_Name") ? "ID" : std::string();
}

// Does the same work as the base version, but the index and the tree maker use all the key fields,
// so each field gives levels of its own. It also takes over the hints of the level columns, which
// DoneTree gives back.
void TfClsTreeHandbookForm::InitTree() {
  Ptr<ILayer> layer = Layer();
  TStaticSet& data = StaticDataOf(*layer, "InitTree");
  treeData_ = Make<TStaticSet>();
  treeData_->AssignFields(data);
  addTreeField(*treeData_);
  treeData_->Open();
  for (TRecordBuffer b : AllRecords(data)) {
    treeData_->Append();
    for (int i = 0; i < data.FieldCount(); ++i) {
      TField* from = data.Fields(i);
      TField* to = treeData_->FindField(from->FieldName());
      if (to && from->Sector() && to->Sector()) to->Sector()->SetBufVariant(treeData_->ActiveBuffer(), from->GetBufValue(b));
    }
    treeData_->Post();
  }
  treeData_->SetIndexFieldNames(fieldList_);
  TCoolGrid* grid = Grid();
  grid->SetDataSet(treeData_.get());
  treeColumn_ = grid->AddNodeColumn(kTreeField, "Уровень", 60);
  grid->MoveColumn(treeColumn_, CheckColumn() ? 1 : 0);
  treeMaker_ = std::make_unique<TTreeMakerByManyFields>(treeColumn_, treeData_->FieldByName(kTreeField), fieldList_,
                                                       nameFields_, masks_);
  treeMaker_->BuildTree(true);
  expandTree();
  // The columns of the levels hint through the layer's record.
  if (hintedColumns_.empty()) {
    for (const std::string& name : Split(fieldList_, ';', true, true)) {
      TColumn* column = grid->ColumnByFieldName(name);
      if (!column) continue;
      // Only the handler of the first level column is kept, and levelHint and DoneTree use it for
      // all of them, so the level columns have to share one handler.
      if (hintedColumns_.empty()) previousHint_ = column->OnGetHint;
      column->OnGetHint = [this](TColumn* c, std::string& hint) { levelHint(c, hint); };
      hintedColumns_.push_back(name);
    }
  }
  grid->ColumnsChanged();
}

void TfClsTreeHandbookForm::DoneTree() {
  // Outside tree mode the level columns hint as they did before.
  if (TCoolGrid* grid = Grid()) {
    for (const std::string& name : hintedColumns_)
      if (TColumn* column = grid->ColumnByFieldName(name)) column->OnGetHint = previousHint_;
  }
  // Cleared so that the next InitTree installs the hints again; it does so only while this list is
  // empty.
  hintedColumns_.clear();
  previousHint_ = nullptr;
  TfLayerHandbookForm::DoneTree();
}

void TfClsTreeHandbookForm::levelHint(TColumn* column, std::string& hint) {
  if (!previousHint_ || !column) return;
  if (!TreeMode()) {
    previousHint_(column, hint);
    return;
  }
  TField* value = column->Field();
  Ptr<ILayer> layer = Layer();
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  if (!value || !data || !data->FindField(column->FieldName)) return;
  // The cell's record is being read: its value, compared as a value.
  const Variant v = value->Value();
  // The earlier handler reads the layer's current record, which does not follow the tree. The
  // layer is therefore moved to a record with the same value in this column, and if there is none
  // the hint stays as it was.
  if (v.IsClear() || !data->Locate(column->FieldName, v)) return;
  previousHint_(column, hint);
}

// ---------------------------------------------------------------------------
// The factory face

namespace {

class TLayerHandbookFormObject : public TBaseObject, public virtual ILayerHandbookForm {
 public:
  int ShowHandbookEx(ILayer& layer, const std::string& caption, IVariables* params) override {
    // The form is created at the first call and kept, so its remembered search and modes last from
    // one showing to the next. An empty caption means the form's present one.
    if (!form_) form_ = std::make_unique<TfLayerHandbookForm>();
    Ptr<ILayer> shown(&layer);
    return form_->ShowHandbookEx(shown, caption.empty() ? form_->Caption() : caption, Ptr<IVariables>(params));
  }

 protected:
  void DoFinalize() override {
    // The form goes first, while the rest of the object is still in place.
    form_.reset();
    TBaseObject::DoFinalize();
  }

 private:
  std::unique_ptr<TfLayerHandbookForm> form_;
};

}  // namespace

void RegisterLayerHandbookForm() {
  auto factory = Make<TDynamicObjectFactory>();
  factory->RegisterClass(kLayerHandbookFormClass,
                         [](IParamValues*) -> Ptr<IInterface> { return Ptr<IInterface>(Make<TLayerHandbookFormObject>()); });
  ObjectFactory().RegisterFactory(kLayerHandbookFormClass, factory, "Форма справочника слоя");
  // The budget-classification tree handbook picks its records in the tree
  // form over the levels of its key fields.
  ClsTreeFormRoutine() = [](TClsTreeFormRequest& request) -> int {
    // A new form for each request, so nothing is remembered between them. The condition is
    // assigned to a fresh set of values, and "MultiSelect" is added there and not to the request's
    // own.
    TfClsTreeHandbookForm form;
    form.Init(request.KeyFields, request.KeyNameFields, request.KeyMasks);
    Ptr<IVariables> params = CoVariables::Create();
    if (request.Condition) params->Assign(request.Condition.get());
    if (request.MultiSelect) params->SetValue("MultiSelect", Variant(true));
    return form.ShowHandbook(request.View, params);
  };
}

}  // namespace vt
