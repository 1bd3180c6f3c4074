#pragma once
// The workplace's frame around project sections: a window with a menu bar,
// a tool bar, a client area holding the sections and a status bar. It is
// the project manager the sections find on the project: while a section is
// active its menu variant is merged into the menu bar (after the frame's
// own "Окно"), its tool buttons stand in the tool bar and its status panels
// in the status bar. A click on a merged item reaches the section as
// ExecAction(20, the item's command); project action 6, and the frame's own
// tool button "Обновить", refresh the open sections (their primary action).
//
//   auto frame = Make<TSectionFrame>("Экран");
//   project->SetService(kProjectManagerService, frame);
//   section->Set_Project(project); ... Init, Activate ...
//   frame->Embed(section->Control());          // into the client area
//   frame->Form()->SaveToPng("x.png");
//
// The messenger (TAlertMessenger) is the message window over the alerts the
// project's alert service received.

#include <QPointer>
#include <map>
#include <string>
#include <vector>

#include "platform/automation/ProjectManager.h"
#include "platform/controls/ButtonList.h"
#include "platform/controls/Forms.h"
#include "platform/core/BaseObject.h"
#include "platform/host/Dialogs.h"

namespace vt {

class TSectionFrame : public TBaseObject, public virtual IProjectManager {
 public:
  explicit TSectionFrame(const std::string& caption);
  ~TSectionFrame() override;

  // The frame's window (nil once it has been freed); the caller frees it.
  TCustomForm* Form() const { return form_; }
  // Puts a section's window into the client area, filling it.
  void Embed(TControl* section);
  // A section that project action 6 refreshes (sections that merged a menu
  // are known already).
  void AddSection(Ptr<IProjectItem> section);
  // Builds the bars now (changes made during a menu click are built after
  // the click).
  void Rebuild();

  // What is merged: the menus by handle, the button lists, the status.
  int MenuCount() const { return static_cast<int>(menus_.size()); }
  AutoVariant MenuVariant(int handle) const;
  int ButtonListCount() const { return static_cast<int>(buttons_.size()); }
  TMainMenu* MenuBar() const { return menu_.get(); }
  TToolBar* ToolBar() const;
  TStatusBar* StatusBar() const;
  int Refreshes() const { return refreshes_; }

  void AddToolButtons(Ptr<IInterface> buttons) override;
  void RemoveToolButtons(Ptr<IInterface> buttons) override;
  int InstallMenu(Ptr<IProjectItem> handler, const AutoVariant& menu) override;
  void UpdateMenu(Ptr<IProjectItem> handler, const AutoVariant& menu, int handle) override;
  void RemoveMenu(const AutoVariant& handle) override;
  void SetStatusBar(const AutoVariant& status) override;
  AutoVariant ExecProjectAction(int action, const AutoVariant& params) override;

 protected:
  void DoFinalize() override;

 private:
  struct TMerged {
    Ptr<IProjectItem> handler;
    AutoVariant menu;
  };
  QPointer<TCustomForm> form_;
  std::unique_ptr<TMainMenu> menu_;
  std::unique_ptr<TImageList> images_;
  TToolBar* toolBar_ = nullptr;
  TStatusBar* statusBar_ = nullptr;
  TPanel* client_ = nullptr;
  std::map<int, TMerged> menus_;
  int nextHandle_ = 1;
  std::vector<Ptr<IToolButtonList>> buttons_;
  std::vector<Ptr<IProjectItem>> sections_;
  int refreshes_ = 0;
  int clicking_ = 0;
  bool pending_ = false;

  void Changed();
  void BuildMenu();
  void BuildButtons();
  void AddItems(TMenuItem* parent, const AutoVariant& items, const Ptr<IProjectItem>& handler, int depth);
};

// The messenger over the alerts of a project: every alert is kept, and
// Show(5) opens the message window listing them.
class TAlertMessenger : public TBaseObject,
                        public virtual IMessengerHost,
                        public virtual IMessenger,
                        public virtual IAlertService {
 public:
  TAlertMessenger() = default;
  ~TAlertMessenger() override;
  Ptr<IInterface> Messenger() override { return Ptr<IInterface>(static_cast<IMessenger*>(this)); }
  bool Available() override { return true; }
  void Show(int what) override;
  void ShowAlert(const std::string& message, int flags, int timeMs) override;
  const std::vector<std::string>& Messages() const { return messages_; }
  // The message window (nil until shown).
  TCustomForm* Window() const { return window_; }

 private:
  std::vector<std::string> messages_;
  QPointer<TCustomForm> window_;
};

}  // namespace vt
