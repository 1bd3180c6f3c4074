#pragma once
// The project section that hosts screens: one user interface at a time in
// its client panel. Its control is named "axVizaZover" (class
// "TaxVizaZover") and holds the client panel "pVizaZover".
//
//   auto section = Make<TaxVizaZover>();
//   section->Start("Демо.ЭкранАнкеты");   // creates and installs the screen
//   section->DoPrimary();                 // Refresh of the current screen
//   section->SwitchTo("");                // uninstalls the current one
//   section->End();                       // uninstalls and finalizes all
//
// Window messages reach the section as events of its control: 1025 (the
// detail tab of a grid, posted) calls KeyEvent_ChangeTab with the grid and
// the offset; 1026 (sent) shows the properties of the installed screen when
// the user option "InterfaceProperties" is on.

#include <QPointer>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/StdCtrls.h"
#include "platform/controls/UserInterfaceItf.h"

namespace vt {

class TaxVizaZover;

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

class TaxVizaZover : public TBaseObject, public virtual IRefreshable {
 public:
  TaxVizaZover();
  ~TaxVizaZover() override;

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

  // The section starts with the remembered screen; an error is shown as
  // "Ошибка инициализации интерфейса: " and the message. False on error.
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
};

}  // namespace vt
