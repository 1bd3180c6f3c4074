#pragma once
// The plain formula editor: a field's formula as free text, with the
// layer's field names and a few function templates to insert.
//
//   std::string result;
//   if (EditFormula(formula, "Поле1,Поле2", result) && result != formula) ...

#include <string>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"

namespace vt {

class TfrmFEdit : public TForm {
 public:
  TfrmFEdit();

  // The selected names of lbList in list order joined by cbSep's text.
  std::string FieldList() const;
  // "Добавить" and a double click on lbList: the field list at the caret.
  void btnAddClick();
  // A double click on the template of that index of lbFunc.
  void lbFuncDblClick(int index);

  TMemo* mForm = nullptr;
  TListBox *lbList = nullptr, *lbFunc = nullptr;
  TComboBox* cbSep = nullptr;
  TCheckBox *cbSecondArg = nullptr, *cbWholeText = nullptr;
  TButton *btnOk = nullptr, *btnAdd = nullptr;

 private:
  void InsertAtCaret(const std::string& text);
};

// Shows the editor on the formula with the field names (a comma text);
// result is the memo's text when the user confirmed with OK, else the
// formula. True on OK.
bool EditFormula(const std::string& formula, const std::string& fieldNames, std::string& result);

}  // namespace vt
