/*
 * A modal editor for a formula kept as free text. The constructor builds the controls and ties the
 * two lists and the add button to handlers, and the handlers write into the memo through one
 * insertion routine at its caret. A function template is filled from the memo's own text and from
 * the fields selected in the list, so a formula grows by wrapping what is already there.
 * EditFormula is the way in: it fills a fresh form, shows it and hands the text back only when OK
 * closed it.
 */
#include "lib/handbooks/FormulaEditForm.h"

#include <QTextCursor>

#include "platform/text/Text.h"

namespace vt {

namespace {

// The same list fills lbFunc, so a row index there is an index here. Entry 0 has no "%s" and is
// inserted as it stands; the others have two places to fill.
const std::vector<std::string> kTemplates = {"ВзятьИз(\"\", \"\", \"\", 1)", "Сложить(%s, %s)", "Умножить(%s, %s)",
                                             "Вычесть(%s, %s)",           "Разделить(%s, %s)", "Процент(%s, %s)"};

// Each "%s" in turn takes the next argument.
std::string FormatTemplate(const std::string& t, const std::vector<std::string>& args) {
  std::string out;
  // "Сложить(%s, %s)" with {"A", "B"} gives "Сложить(A, B)". A place without an argument is left
  // blank, and inserted arguments are not scanned again, so a "%s" inside the user's text
  // survives.
  std::size_t next = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '%' && i + 1 < t.size() && t[i + 1] == 's') {
      if (next < args.size()) out += args[next];
      ++next;
      ++i;
    } else {
      out += t[i];
    }
  }
  return out;
}

}  // namespace

TfrmFEdit::TfrmFEdit() {
  SetName("frmFEdit");
  SetCaption("Редактор формул");
  SetBounds(0, 0, 614, 456);
  SetShowHint(true);
  auto* bar = NewControl<TPanel>(this, "tbTools");
  bar->SetBevelOuter(bvNone);
  bar->SetCaption("");
  bar->SetBounds(0, 0, 614, 30);
  bar->SetAlign(alTop);
  btnOk = NewControl<TButton>(bar, "tbOk");
  btnOk->SetCaption("OK");
  btnOk->SetBounds(4, 3, 60, 24);
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrOk);
  auto* bottom = NewControl<TPanel>(this, "pnBottom");
  bottom->SetBevelOuter(bvNone);
  bottom->SetCaption("");
  bottom->SetBounds(0, 276, 614, 180);
  bottom->SetAlign(alBottom);
  mForm = NewControl<TMemo>(this, "mForm");
  mForm->SetAlign(alClient);
  auto* own = NewControl<TGroupBox>(bottom, "gbFields");
  own->SetCaption("Свои поля");
  own->SetBounds(4, 2, 290, 174);
  lbList = NewControl<TListBox>(own, "lbList");
  lbList->SetBounds(8, 20, 180, 146);
  lbList->SetMultiSelect(true);
  lbList->SetHint("DoubleClick me");
  lbList->OnDblClick = [this](TControl*) { btnAddClick(); };
  btnAdd = NewControl<TButton>(own, "btnAdd");
  btnAdd->SetCaption("Добавить");
  btnAdd->SetHint("Добавить список полей");
  btnAdd->SetBounds(196, 20, 86, 25);
  btnAdd->OnClick = [this](TControl*) { btnAddClick(); };
  auto* sepLabel = NewControl<TLabel>(own, "lbSep");
  sepLabel->SetCaption("Разделитель");
  sepLabel->SetBounds(196, 54, 86, 17);
  cbSep = NewControl<TComboBox>(own, "cbSep");
  cbSep->SetBounds(196, 74, 86, 23);
  cbSep->SetHint("Разделитель для полей в списке");
  cbSep->setFont(QFont("Courier New"));
  cbSep->SetItems({"", " + ", " * ", " / ", " - ", ","});
  cbSep->SetItemIndex(0);
  lbFunc = NewControl<TListBox>(bottom, "lbFunc");
  lbFunc->SetBounds(300, 8, 190, 166);
  lbFunc->SetHint("DoubleClick me");
  lbFunc->SetItems(kTemplates);
  lbFunc->OnDblClick = [this](TControl*) { lbFuncDblClick(lbFunc->ItemIndex()); };
  cbSecondArg = NewControl<TCheckBox>(bottom, "cbSecondArg");
  cbSecondArg->SetCaption("Второй арг");
  cbSecondArg->SetHint("Список полей вторым аргументом");
  cbSecondArg->SetChecked(true);
  cbSecondArg->SetBounds(498, 8, 110, 20);
  cbWholeText = NewControl<TCheckBox>(bottom, "cbWholeText");
  cbWholeText->SetCaption("Весь текст");
  cbWholeText->SetHint("Весь текст первым аргументом, иначе только выделенный");
  cbWholeText->SetChecked(true);
  cbWholeText->SetBounds(498, 32, 110, 20);
}

std::string TfrmFEdit::FieldList() const {
  std::vector<std::string> names;
  for (int i = 0; i < lbList->ItemCount(); ++i)
    if (lbList->Selected(i)) names.push_back(lbList->Item(i));
  // With A and C selected out of A, B, C and " + " as the separator, the answer is "A + C".
  return Join(names, cbSep->Caption());
}

void TfrmFEdit::InsertAtCaret(const std::string& text) {
  // textCursor() returns a copy, so the moved cursor has to be set back on the memo. insertText
  // replaces a selection if there is one.
  QTextCursor c = mForm->textCursor();
  c.insertText(QString::fromStdString(text));
  mForm->setTextCursor(c);
}

void TfrmFEdit::btnAddClick() { InsertAtCaret(FieldList()); }

void TfrmFEdit::lbFuncDblClick(int index) {
  // The list may report no current row, which arrives here as a negative index.
  if (index < 0 || index >= static_cast<int>(kTemplates.size())) return;
  if (index == 0) {
    InsertAtCaret(kTemplates[0]);
    return;
  }
  QTextCursor c = mForm->textCursor();
  std::string first = c.selectedText().toStdString();
  // A selection wins over the check box: it becomes the first argument, and the later insertion
  // overwrites it with the call around it. Without a selection the whole memo is taken and emptied
  // first, or the old text would remain beside the new call. Memo "A" with field B selected
  // becomes "Сложить(A, B)".
  if (!c.hasSelection() && cbWholeText->Checked()) {
    first = mForm->Caption();
    mForm->SetCaption("");
  }
  const std::string second = cbSecondArg->Checked() ? FieldList() : std::string();
  InsertAtCaret(FormatTemplate(kTemplates[index], {first, second}));
}

bool EditFormula(const std::string& formula, const std::string& fieldNames, std::string& result) {
  TfrmFEdit form;
  form.mForm->SetCaption(formula);
  form.lbList->SetItems(Split(fieldNames, ',', true, true));
  // Set before the form is shown, so a cancelled edit gives back the formula unchanged.
  result = formula;
  if (form.ShowModal() != mrOk) return false;
  result = form.mForm->Caption();
  return true;
}

}  // namespace vt
