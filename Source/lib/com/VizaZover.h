#pragma once
// The project section that hosts screens: one user interface at a time in
// its client panel. Its control is named "axVizaZover" (class
// "TaxVizaZover") and holds the client panel "pVizaZover".
//
// The workplace drives it as a project item:
//
//   auto section = Make<TaxVizaZover>();
//   section->Set_Project(project);
//   section->ExecAction(vzSetScreenName, "Демо.ЭкранАнкеты");  // remembered
//   section->ExecAction(paInit, {});      // one use of the layers manager,
//                                         // the remembered screen installed
//   section->ExecAction(paDoPrimary, {}); // Refresh of the current screen
//   section->ExecAction(vzCanClose, {});  // "" or "Нельзя закрыть интерфейс"
//   section->ExecAction(paDone, {});      // every screen uninstalled and
//                                         // finalized, the use given back
//
// Errors of Init and Done are shown to the user ("Ошибка инициализации
// интерфейса: ", "Ошибка финализации интерфейса: "); the actions succeed.
// Without the protocol, SwitchTo/Start/End do the same work directly.
//
// While active the section merges into the workplace's frame (the project
// manager of its project) its menu "Слои" (cache resets, the working
// context, the current budget, hiding the commit progress) and its tool
// buttons "Бюджет" and the message window.
//
// Window messages reach the section as events of its control: 1025 (the
// detail tab of a grid, posted) calls KeyEvent_ChangeTab with the grid and
// the offset; 1026 (sent) shows the properties of the installed screen when
// the user option "InterfaceProperties" is on.

#include <QPointer>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/ProjectSection.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/UserInterfaceItf.h"

namespace vt {

class TaxVizaZover;
class TLayersManager;

// Action codes the section answers besides the project-item ones.
inline constexpr int vzMenuCommand = 20;     // a click on a merged menu item
inline constexpr int vzCanClose = 100;       // may the section close?
inline constexpr int vzSetScreenName = 105;  // the name of the screen to show

// The section's control.
class TVizaZoverControl : public TControlT<QWidget> {
  VT_CONTROL_CLASS(TaxVizaZover)
 public:
  explicit TVizaZoverControl(TaxVizaZover* section) : section_(section) {}
  void Detach() { section_ = nullptr; }

 protected:
  bool event(QEvent* e) override;

 private:
  TaxVizaZover* section_;
};

class TaxVizaZover : public TDecoratedProjectSection, public virtual IRefreshable {
 public:
  TaxVizaZover();
  ~TaxVizaZover() override;

  // Registers the section as "Vozadi.VizaZover" (single-threaded).
  static void RegisterClass();

  // IProjectItem. Actions: 1 the primary action (Refresh; answers True),
  // 2 Init (once), 3 Done (also before Init), 4 Activate, 5 DeActivate,
  // 20 a menu command (True when an item of the menu has it and was
  // clicked), 100 may the section close, 105 remember the screen name (a
  // copy of the parameter is answered). Without a project: "Не установлена
  // ссылка на project"; before Init (but for 2, 3, 100, 105): 'Объект
  // "TaxVizaZover" не был инициализирован'. Other codes answer Unassigned.
  bool CanAction(int action, const AutoVariant& params) override;
  AutoVariant ExecAction(int action, const AutoVariant& params) override;
  std::string SectionClassName() const override { return "TaxVizaZover"; }
  TControl* SectionControl() const override { return Control(); }
  // The remembered screen name (set by action 105, used by Init).
  const std::string& ScreenName() const { return screenName_; }
  // Initial values handed to screens the section creates from now on (the
  // host's "Слой" and "НаборДанных"); nil hands none.
  void SetInitialValues(Ptr<IParamValues> values) { initialValues_ = std::move(values); }
  // The message of the last failed Init (empty when it succeeded).
  const std::string& InitError() const { return initError_; }

  // The control and its client panel (nil once a form that took the control
  // has freed it).
  TWinControl* Control() const { return guard_ ? control_ : nullptr; }
  TPanel* ClientPanel() const { return guard_ ? panel_ : nullptr; }

  // The menu "Слои" and its items by name: "N1" (the menu), "miRefreshAll",
  // "miRefreshMeta", "miRefresh", "miSelectContext", "miDefaultContext",
  // "miSelectBudget" (its budget items made at Init),
  // "miHideCommitProgress"; nil for another name.
  TMainMenu* LayersMenu() const { return mmLayers_.get(); }
  TMenuItem* MenuItem(const std::string& name) const;
  // The tool buttons "btCurrentBudget" ("Бюджет") and "btMessenger".
  Ptr<TButtonList> Buttons() const { return ToolButtonList(); }
  // The budget popup (nil before the first click of "Бюджет").
  TPopupMenu* BudgetPopup() const { return budgetPopup_.get(); }
  // The column "IDExt" of the budget 0; -2 until the budget list is read.
  std::int64_t RootExternalID() const { return rootExternalID_; }

  // Makes the screen of the name current: taken from the map, else created
  // through the object factory ("Интерфейс с именем N не зарегистрирован"
  // when nothing is made), kept and given Init(nil); the current one is
  // uninstalled and the new one installed into the client panel. An empty
  // name only uninstalls the current one. Initial values are handed to a
  // screen made here.
  void SwitchTo(const std::string& name, IParamValues* initialValues = nullptr);
  Ptr<IUserInterface> Current() const { return current_; }
  std::string CurrentName() const { return currentName_; }
  // The screen kept under the name (nil when none).
  Ptr<IUserInterface> Find(const std::string& name) const;
  int ScreenCount() const { return static_cast<int>(screens_.size()); }

  // The section starts with the screen of the name (remembered): an error
  // is shown as "Ошибка инициализации интерфейса: " and the message. False
  // on error.
  bool Start(const std::string& name);
  // The primary action: Refresh of the current screen.
  void DoPrimary();
  void Refresh() override { DoPrimary(); }
  // Uninstalls and finalizes every screen kept and clears the map; errors
  // are shown as "Ошибка финализации интерфейса: " and the message.
  void End();

  // A window message of the section's control.
  void HandleMessage(int msg, std::intptr_t wParam, TControl* lParam);

 protected:
  void DoFinalize() override;
  // The section's control hears of its (de)activation as window message 6
  // (state 1 active, 0 inactive).
  void SectionActivated(bool active) override;

 private:
  TVizaZoverControl* control_ = nullptr;
  QPointer<QWidget> guard_;
  TPanel* panel_ = nullptr;
  std::vector<std::pair<std::string, Ptr<IUserInterface>>> screens_;
  Ptr<IUserInterface> current_;
  std::string currentName_;
  std::string screenName_;
  std::string initError_;
  Ptr<IParamValues> initialValues_;
  // The use of the layers manager held from Init to Done.
  Ptr<TLayersManager> manager_;
  std::int64_t rootExternalID_ = -2;
  std::unique_ptr<TMainMenu> mmLayers_;
  std::unique_ptr<TImageList> ilWaferMain_;
  std::unique_ptr<TPopupMenu> budgetPopup_;
  TMenuItem* miSelectBudget_ = nullptr;
  TMenuItem* miSelectContext_ = nullptr;
  TMenuItem* miDefaultContext_ = nullptr;
  TMenuItem* miHideCommitProgress_ = nullptr;

  void BuildForm();
  bool InitSection();
  void DoneSection();
  void ReleaseManager();
  std::string CanClose();
  void GenerateBudgetList();
  void GenerateContext();
  void CustomizeButtons();
  void ChangeContext(TMenuItem* item);
  void ChangeBudget(TMenuItem* item);
  void CheckOnly(TMenuItem* parent, TMenuItem* item);
  void RefreshMeta();
  void RefreshSettings();
  void RefreshAll();
  void HideCommitProgressClick();
  void CurrentBudgetClick();
  void MessengerClick();
  void RefreshProject();
};

}  // namespace vt
