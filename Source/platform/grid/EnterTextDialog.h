#pragma once
// The grid package's dialog for a long text: a memo with OK and Cancel.
// Execute shows it modally (through the dialog service) with the text and
// gives the edited text back on OK. Without a window the scripted service
// answers; an answer OK takes the next text pushed to DialogTexts (none
// left: the text is confirmed as it was).
//
//   Tdl_EnterText dialog;
//   std::string text = field->AsString();
//   if (dialog.Execute(text, 255, "Редактирование: \"Примечание\"")) ...

#include <string>

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"

namespace vt {

class Tdl_EnterText : public TForm {
 public:
  Tdl_EnterText();
  const char* ClassName() const override { return "Tdl_EnterText"; }
  // True when confirmed (text holds the new text, cut to maxLength
  // characters when maxLength > 0).
  bool Execute(std::string& text, int maxLength, const std::string& caption, int width = 500, int height = 300);

  TMemo* mText;
  TPanel* pButtons;
  TButton *btnOK, *btnCancel;
};

}  // namespace vt
