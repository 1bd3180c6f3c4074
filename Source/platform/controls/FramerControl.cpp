/*
 * Builds the look of a document window from plain Qt widgets: a caption label, a menu bar and a
 * tool bar stacked above a white page. The constructor creates the stack once; the setters only
 * record a flag and show or hide the matching bar.
 */
#include "platform/controls/FramerControl.h"

#include <QLabel>
#include <QMenuBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace vt {

TFramerControl::TFramerControl() {
  setFrameShape(QFrame::StyledPanel);
  resize(320, 240);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(1, 1, 1, 1);
  box->setSpacing(0);
  title_ = new QLabel(QStringLiteral(" Документ"), this);
  title_->setAutoFillBackground(true);
  title_->setStyleSheet(QStringLiteral("background: #1f4e8c; color: white; padding: 2px;"));
  menu_ = new QMenuBar(this);
  for (const char* m : {"Файл", "Правка", "Вид"}) menu_->addMenu(QString::fromUtf8(m));
  tools_ = new QToolBar(this);
  for (const char* a : {"Открыть", "Сохранить", "Печать"}) tools_->addAction(QString::fromUtf8(a));
  auto* page = new QFrame(this);
  page->setAutoFillBackground(true);
  page->setStyleSheet(QStringLiteral("background: white;"));
  box->addWidget(title_);
  box->addWidget(menu_);
  box->addWidget(tools_);
  // The stretch of 1 gives the page all spare height, so it grows when a bar is hidden.
  box->addWidget(page, 1);
}

void TFramerControl::SetTitlebar(bool v) {
  titlebar_ = v;
  title_->setVisible(v);
}

void TFramerControl::SetMenubar(bool v) {
  menubar_ = v;
  menu_->setVisible(v);
}

void TFramerControl::SetToolbars(bool v) {
  toolbars_ = v;
  tools_->setVisible(v);
}

void TFramerControl::SetCaption(const std::string& text) {
  // The base gets the text as given; the leading space goes into the label only.
  TControl::SetCaption(text);
  title_->setText(QStringLiteral(" ") + QString::fromStdString(text));
}

}  // namespace vt
