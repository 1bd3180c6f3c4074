#pragma once
// The frame of a layer grid: a tool bar over the grid of a layer's rows and
// a status bar with the record and selection counts. Init shows a layer
// (none clears the frame) with a set of options: 1 allows the sums button
// (shown when the layer has a money field), 2 the check button (shown when
// the layer has control rules), 4 the import menu, 8 the export menu, 16
// keeps the column "Author", 32 keeps "ControlMessage", 64 shows the
// settings button, 128 keeps "LayerVersion".
//
// The export and import menus list the schemes of the configuration layers
// "Платформа.Слои.ЭкспортИмпорт.КонфигурацияЭкспорта" and
// "…КонфигурацияИмпорта" for the shown layer; an item runs the layer's own
// export (over the selected records only) or import with the scheme's code.
// The column titles follow the layer's context: a "<name>" in a field's
// display label shows the value of that contextual property, refreshed
// whenever the layer's data is opened.
//
//   auto* view = new TfLayerView();
//   view->SetParentControl(panel);     // fills the panel
//   view->Init(layer, 32);

#include <functional>
#include <string>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

class TCoolGrid;
class TGridToolButton;
class TDBNavigatorEx;
struct IParamValues;

// Keeps a grid's column titles in step with a layer's context: every shown
// column of a field takes the field's display label with its "<name>"
// parts replaced (see ReplaceConstsInText); labels without "<" are left
// alone. Perform needs the entry "Слой".
class TRefreshColumnTitlesController : public TBaseObject, public virtual IController {
 public:
  explicit TRefreshColumnTitlesController(TCoolGrid* grid) : grid_(grid) {}
  void Perform(IParamValues* params) override;
  // The frame forgets its grid before it goes.
  void SetGrid(TCoolGrid* grid) { grid_ = grid; }

 private:
  TCoolGrid* grid_;
};

inline constexpr const char* kLayerExportConfigAlias = "Платформа.Слои.ЭкспортИмпорт.КонфигурацияЭкспорта";
inline constexpr const char* kLayerImportConfigAlias = "Платформа.Слои.ЭкспортИмпорт.КонфигурацияИмпорта";

enum TLayerViewOption : unsigned {
  lvoCalculate = 1,
  lvoCheck = 2,
  lvoImport = 4,
  lvoExport = 8,
  lvoAuthor = 16,
  lvoControlMessage = 32,
  lvoRemoteRegistration = 64,
  lvoLayerVersion = 128,
};

class TfLayerView : public TPanel {
 public:
  TfLayerView();
  ~TfLayerView() override;
  const char* ClassName() const override { return "TfLayerView"; }

  void Init(const Ptr<ILayer>& layer, unsigned options);
  const Ptr<ILayer>& Layer() const { return layer_; }
  unsigned Options() const { return options_; }
  // Puts the frame into the control, filling it.
  void SetParentControl(TWinControl* control);
  // The record count (and the selection count) in the status bar, "---"
  // without a layer; the calculate button is enabled when there are rows.
  void UpdateRecordCountIndicator();
  // The grid's modify queries 0, 1 and 2 (when it has a handler), then
  // the counters.
  void Refresh();
  // The standard-key handler screens give the grid: flag false commits the
  // layer and answers 1 (handled), true answers 0.
  int StdKeyMission(int key, bool flag);
  // The IDs of the grid's selected records, comma-separated (rebuilt by
  // each call; empty without selection).
  const std::string& GetSelectionIDList();
  // The filter the export runs under: "ID in [...]" of the selected
  // records, "(1=1)" without selection.
  std::string SelectionFilter();
  // The menu items of the configuration layer's schemes for the layer,
  // ordered by "Код" (caption "Наименование", tag "Код"); an empty menu
  // when the configuration layer cannot be made.
  void FillMenuForExchange(const Ptr<ILayer>& layer, TPopupMenu& menu, const std::string& configAlias);
  // An item of the export menu exports the selected records with the
  // item's code; of the import menu imports with it ("Вставка запрещена"
  // unless the layer's edit mode is 1).
  void ExchangeClick(TMenuItem* item);
  static void ClearMenu(TPopupMenu& menu);
  // The sums of the money fields over the selected records (all without
  // selection) in the window "Суммы".
  void btnCalcClick();
  // The layer's control check.
  void btnCheckLayerClick();
  // The update button's saving and cancelling: commit or roll the layer
  // back, then the counters.
  void ApplyUpdates();
  void CancelUpdates();
  // The grid's look kept for the user in the host's registry (see
  // TLayerRemoteReg): saved on request, restored whenever a layer is bound.
  void SaveLayerRegNode();
  void LoadLayerRegNode();
  // The settings menu: save (with the message "Настройки сохранены") and
  // delete ("Настройки удалены") the shown layer's grid settings.
  void miSaveRegClick();
  void miDelRegClick();

  // The record picture and hint of the grid's current record by its
  // "ControlResult": 1 passed, 2 warned, 3 failed the control.
  void cgLayerViewGetImageIndex(const std::function<void(const std::vector<int>&, const std::string&)>& giveBack);

  TToolBar* tbLayerView;
  TGridToolButton *gtbApply, *gtbRotation;
  TToolButton *tbDivider0, *tbDivider1;
  TDBNavigatorEx* DBNavigator;
  TToolButton *btnCalc, *btnCheckLayer, *tbDivider2, *tbDivider3, *btnExportData, *btnImportData, *tbDivider4,
      *btnLayerRemoteReg;
  TCoolGrid* cgLayerView;
  TStatusBar* sbLayerView;
  TPopupMenu pmExportData, pmImportData, pumReg;

 private:
  void hookGrid();
  void unhookGrid();
  Ptr<ILayer> layer_;
  unsigned options_ = 0;
  std::string selection_;
  Ptr<TRefreshColumnTitlesController> titles_;
  // The grid's notification handler the frame chains to while bound.
  std::function<void(TCoolGrid*, int)> gridNotification_;
  bool hooked_ = false;
};

}  // namespace vt
