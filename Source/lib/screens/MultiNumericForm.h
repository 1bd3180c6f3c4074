#pragma once
// The dialog that edits a multi-numeric value: one number ("5"), a range
// ("3-7") or an enumeration ("1,4,9"). EditValue fills the form from the
// text, shows it modally (through the dialog service) and, on OK, gives back
// the text in the canonical form of the chosen mode.
//
//   TfMultiNumericForm form;
//   std::string text = "1, 4,9";
//   if (form.EditValue(text, {}) == mrOk) ...   // text is "1,4,9"

#include <bitset>
#include <memory>
#include <string>

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"

namespace vt {

class TCoolGrid;
class TStaticSet;

using TByteSet = std::bitset<256>;

class TfMultiNumericForm : public TForm {
 public:
  TfMultiNumericForm();
  ~TfMultiNumericForm() override;
  const char* ClassName() const override { return "TfMultiNumericForm"; }

  // Fills, shows and answers the modal result (1 OK, 2 Cancel); on OK the
  // text is the chosen mode's canonical text. An empty set of allowed
  // characters means the digits. A text that cannot be filled raises
  // "Неверный формат строки: " and the text before the form is shown.
  int EditValue(std::string& text, const TByteSet& allowed);

  enum TMode { mdSingle, mdRange, mdMulti };
  TMode Mode() const;
  void SetMode(TMode mode);
  // Every character of the value in the allowed set (empty passes), else
  // "Значение содержит недопустимые символы".
  void CheckNewVal(const std::string& value) const;
  bool IsValidChar(unsigned char c) const { return AllowedChars[c]; }
  // The up-down buttons of an edit: a whole number above 0 steps by one
  // when the new text is allowed.
  void UpDownButtonClick(TEdit* edit, bool up);
  // The list buttons (enumeration mode only).
  void ListUp();
  void ListDown();
  void ListAdd();
  void ListDelete();
  // The canonical text of the current mode.
  std::string ResultText();

  TByteSet AllowedChars;
  TPanel *Panel4, *Panel1, *Panel2, *Panel3;
  TRadioButton *rbSingle, *rbRange, *rbMulti;
  TButtonEdit *edSingle, *edRangeFirst, *edRangeLast;
  TLabel *Label1, *Label2;
  TCoolGrid* cgMulti;
  TSpeedButton *btnUp, *btnAdd, *btnDel, *btnDown;
  TButton *btnOK, *btnCancel;
  Ptr<TStaticSet> ssMulti;

 private:
  void SetEnabling();
  void SetEditText(TEdit* edit, const std::string& text);
  void FillSingleValue(const std::string& text);
  void FillRangeValue(const std::string& text);
  void FillMultiValue(const std::string& text);
  void PostPending();
};

}  // namespace vt
