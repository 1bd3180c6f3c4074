#pragma once
// The document framer: a window with a title bar, a menu bar and a tool bar
// around an empty document area. The three switches show and hide the bars.
// It opens no document and runs nothing.

#include <QFrame>

#include "platform/controls/Controls.h"

class QLabel;
class QMenuBar;
class QToolBar;

namespace vt {

class TFramerControl : public TControlT<QFrame> {
 public:
  TFramerControl();
  const char* ClassName() const override { return "TFramerControl"; }
  bool Titlebar() const { return titlebar_; }
  void SetTitlebar(bool v);
  bool Menubar() const { return menubar_; }
  void SetMenubar(bool v);
  bool Toolbars() const { return toolbars_; }
  void SetToolbars(bool v);
  void SetCaption(const std::string& text) override;

 private:
  QLabel* title_ = nullptr;
  QMenuBar* menu_ = nullptr;
  QToolBar* tools_ = nullptr;
  bool titlebar_ = true, menubar_ = true, toolbars_ = true;
};

}  // namespace vt
