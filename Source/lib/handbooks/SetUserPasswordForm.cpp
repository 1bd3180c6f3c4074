/*
 * Lays out the password dialog in code and handles its save, cancel and mismatch states. Saving
 * compares the two edits: equal texts go into password_ and close the dialog, while different ones
 * are replaced in both edits by an unmasked message, with mismatch_ set. The next click or entry
 * into either edit removes the message and restores the masking. The value in password_ stays
 * until a cancel, another save or destruction.
 */
#include "lib/handbooks/SetUserPasswordForm.h"

#include <QPalette>

namespace vt {

namespace {

void SetTextColour(TEdit* e, Qt::GlobalColor colour) {
  QPalette p = e->palette();
  p.setColor(QPalette::Text, colour);
  e->setPalette(p);
}

}  // namespace

TfSetUserPassword::TfSetUserPassword() {
  SetName("fSetUserPassword");
  SetCaption("Задать пароль пользователю");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 290, 137);
  auto label = [this](const char* caption, int top) {
    auto* l = NewControl<TLabel>(this);
    l->SetCaption(caption);
    l->SetFontSize(10);
    l->SetBounds(8, top + 3, 110, 17);
  };
  auto edit = [this](const char* name, int top) {
    auto* e = NewControl<TEdit>(this, name);
    e->SetFontSize(10);
    e->SetBounds(120, top, 162, 21);
    return e;
  };
  label("Пользователь", 8);
  label("Пароль", 36);
  label("Пароль еще раз", 64);
  eUser = edit("eUser", 8);
  eUser->SetReadOnly(true);
  ePasswd = edit("ePasswd", 36);
  ePasswd2 = edit("ePasswd2", 64);
  ePasswd->SetPasswordChar(U'*');
  ePasswd2->SetPasswordChar(U'*');
  // Both events are needed: entering by keyboard makes no click, and clicking an edit that already
  // has the focus makes no enter event.
  ePasswd->OnClick = [this](TControl*) { editPasswd(); };
  ePasswd2->OnClick = [this](TControl*) { editPasswd(); };
  ePasswd->OnEnter = [this](TControl*) { editPasswd(); };
  ePasswd2->OnEnter = [this](TControl*) { editPasswd(); };
  btnSave = NewControl<TButton>(this, "btnSave");
  btnSave->SetCaption("Сохранить");
  btnSave->SetBounds(120, 100, 80, 25);
  btnSave->SetDefault(true);
  btnSave->OnClick = [this](TControl*) { btnSaveClick(); };
  btnCancel = NewControl<TButton>(this, "btnCancel");
  btnCancel->SetCaption("Отмена");
  btnCancel->SetBounds(202, 100, 80, 25);
  btnCancel->SetCancel(true);
  btnCancel->OnClick = [this](TControl*) { btnCancelClick(); };
  // However the dialog closes, the typed texts do not stay in its edits.
  OnHide = [this](TControl*) { ClearEdits(); };
}

TfSetUserPassword::~TfSetUserPassword() {
  ClearEdits();
  Wipe(password_);
}

void TfSetUserPassword::SetUser(const std::string& name) { eUser->SetText(name); }

void TfSetUserPassword::Wipe(std::string& s) {
  // The characters are overwritten first, because clear() only resets the length and need not
  // touch them.
  for (char& c : s) c = 0;
  s.clear();
}

void TfSetUserPassword::ClearEdits() {
  if (ePasswd) ePasswd->SetText("");
  if (ePasswd2) ePasswd2->SetText("");
}

void TfSetUserPassword::btnSaveClick() {
  std::string a = ePasswd->Text(), b = ePasswd2->Text();
  const bool same = a == b;
  Wipe(b);
  if (!same) {
    Wipe(a);
    for (TEdit* e : {ePasswd, ePasswd2}) {
      SetTextColour(e, Qt::darkRed);
      e->SetPasswordChar(0);
      e->SetText(kPasswordsDiffer);
    }
    mismatch_ = true;
    return;
  }
  // The old value is overwritten before the move, which would otherwise drop its buffer with the
  // characters still in it.
  Wipe(password_);
  password_ = std::move(a);
  saved_ = true;
  ClearEdits();
  SetModalResult(mrOk);
}

void TfSetUserPassword::btnCancelClick() {
  saved_ = false;
  Wipe(password_);
  ClearEdits();
  SetModalResult(mrCancel);
}

void TfSetUserPassword::editPasswd() {
  // Without this check an ordinary click or a change of focus would empty what the user has
  // already typed.
  if (!mismatch_) return;
  for (TEdit* e : {ePasswd, ePasswd2}) {
    SetTextColour(e, Qt::black);
    e->SetPasswordChar(U'*');
    e->SetText("");
  }
  mismatch_ = false;
}

}  // namespace vt
