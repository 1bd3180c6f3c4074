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
// Window messages reach the section as events of its control: 1025 (the
// detail tab of a grid, posted) calls KeyEvent_ChangeTab with the grid and
// the offset; 1026 (sent) shows the properties of the installed screen when
// the user option "InterfaceProperties" is on.

#include <QPointer>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/ProjectItem.h"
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

class TaxVizaZover : public TBaseObject, public virtual IRefreshable, public virtual IProjectItem {
 public:
  TaxVizaZover();
  ~TaxVizaZover() override;

  // IProjectItem. Actions: 1 the primary action (Refresh; answers True),
  // 2 Init (once), 3 Done (also before Init), 4 Activate, 5 DeActivate,
  // 20 a menu command (False: the section merges no menu yet), 100 may the
  // section close, 105 remember the screen name (a copy of the parameter
  // is answered). Without a project: "Не установлена ссылка на project";
  // before Init (but for 2, 3, 100, 105): 'Объект "TaxVizaZover" не был
  // инициализирован'. Other codes answer Unassigned.
  Ptr<IProjectItem> Get_Project() override;
  void Set_Project(Ptr<IInterface> value) override { project_ = std::move(value); }
  Ptr<IProjectItem> Get_Parent() override;
  void Set_Parent(Ptr<IInterface> value) override { parent_ = std::move(value); }
  bool CanAction(int action, const AutoVariant& params) override;
  AutoVariant ExecAction(int action, const AutoVariant& params) override;
  bool Initialized() const { return initialized_; }
  bool Active() const { return active_; }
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
  Ptr<IInterface> project_, parent_;
  // The use of the layers manager held from Init to Done.
  Ptr<TLayersManager> manager_;
  bool initialized_ = false;
  bool active_ = false;

  bool Init();
  void Done();
  void ReleaseManager();
  std::string CanClose();
};

}  // namespace vt
