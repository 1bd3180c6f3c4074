/*
 * Builds a resizable window with a word-wrapped memo above a strip of two buttons, and runs it
 * modally to edit a string. The caller's string is changed only when ShowModal ends with mrOk.
 */
#include "platform/grid/EnterTextDialog.h"

#include "platform/host/Dialogs.h"
#include "platform/text/Text.h"

namespace vt {

Tdl_EnterText::Tdl_EnterText() {
  SetName("dl_EnterText");
  SetBorderStyle(bsSizeable);
  SetPosition(poScreenCenter);
  pButtons = NewControl<TPanel>(this, "pButtons");
  pButtons->SetAlign(alBottom);
  pButtons->SetBounds(0, 0, 500, 36);
  pButtons->SetBevelOuter(bvNone);
  btnOK = NewControl<TButton>(pButtons, "btnOK");
  btnOK->SetCaption("Ок");
  btnOK->SetModalResult(mrOk);
  btnOK->SetDefault(true);
  btnOK->SetBounds(320, 6, 80, 24);
  btnCancel = NewControl<TButton>(pButtons, "btnCancel");
  btnCancel->SetCaption("Отмена");
  btnCancel->SetModalResult(mrCancel);
  btnCancel->SetCancel(true);
  btnCancel->SetBounds(408, 6, 80, 24);
  mText = NewControl<TMemo>(this, "mText");
  mText->SetAlign(alClient);
  mText->SetWordWrap(true);
}

bool Tdl_EnterText::Execute(std::string& text, int maxLength, const std::string& caption, int width, int height) {
  SetCaption(caption);
  SetBounds(0, 0, width, height);
  mText->SetCaption(text);
  // Runs before the window closes, so a pushed text is in the memo by the time Execute reads it
  // back. The memo is left alone when the dialog service is itself a modal runner.
  OnCloseQuery = [this](TControl*, bool&) {
    // The scripted service's OK takes a pushed text.
    if (ModalResult() != mrOk || Query<IModalRunner>(Dialogs())) return;
    std::string pushed;
    if (DialogTexts::Pop(pushed)) mText->SetCaption(pushed);
  };
  if (ShowModal() != mrOk) return false;
  std::string result = mText->Caption();
  // The limit counts characters, not bytes: with maxLength 3, "абвг" (8 bytes) becomes "абв" and
  // no letter is split.
  if (maxLength > 0 && static_cast<int>(Utf8Length(result)) > maxLength)
    result = Utf8Copy(result, 0, static_cast<std::size_t>(maxLength));
  text = result;
  return true;
}

}  // namespace vt
