/*
 * Builds a modal dialog that edits a text of numbers as a single value, a range or a list.
 * EditValue picks the mode from the separators in the text, fills the controls, shows the form
 * and, on OK, has ResultText turn the active mode back into text. The radio buttons hold the mode,
 * SetEnabling makes the inputs follow it, and the list lives in a data set behind the grid. One
 * set of allowed characters governs typed texts, texts set by code and list values, so it must be
 * in place before anything is filled.
 */
#include "lib/screens/MultiNumericForm.h"

#include <QLineEdit>
#include <QValidator>

#include "lib/foundation/ConditionEvents.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Refuses typed characters the form does not allow.
class TAllowedCharsValidator : public QValidator {
 public:
  // Keeps a pointer to the form and asks it at each check, so a set replaced later by EditValue
  // applies without a new validator.
  explicit TAllowedCharsValidator(const TfMultiNumericForm* form) : QValidator(nullptr), form_(form) {}
  // Tests UTF-8 bytes, so a non-ASCII letter passes only if each of its bytes is allowed. An empty
  // text is acceptable, which lets the user clear a field.
  State validate(QString& input, int&) const override {
    const std::string text = input.toStdString();
    for (unsigned char c : text)
      if (!form_->IsValidChar(c)) return Invalid;
    return Acceptable;
  }

 private:
  const TfMultiNumericForm* form_;
};

template <class C>
C* Place(TWinControl* parent, const char* name, int left, int top, int width, int height) {
  C* c = NewControl<C>(parent, name);
  c->SetBounds(left, top, width, height);
  return c;
}

// Accepts digits only, so signs and blanks fail, and leaves value untouched on failure. Any number
// of 18 digits fits into long long, so neither the conversion nor a later step by one can
// overflow.
bool WholeNumber(const std::string& text, long long& value) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoll(text);
  return true;
}

}  // namespace

TfMultiNumericForm::TfMultiNumericForm() {
  SetName("fMultiNumericForm");
  SetCaption("Ввод числовых значений");
  SetBorderStyle(bsDialog);
  SetClientSize(280, 288);
  // The digits are the default; EditValue replaces them only with a set that is not empty.
  for (int c = '0'; c <= '9'; ++c) AllowedChars.set(static_cast<std::size_t>(c));
  Panel4 = Place<TPanel>(this, "Panel4", 4, 4, 273, 217);
  Panel4->SetBevelInner(bvRaised);
  Panel4->SetBevelOuter(bvLowered);
  Panel4->SetBorderWidth(2);
  Panel4->SetCaption("");
  rbSingle = Place<TRadioButton>(Panel4, "rbSingle", 12, 12, 133, 21);
  rbSingle->SetCaption("Одиночное значение");
  rbSingle->SetChecked(true);
  edSingle = Place<TButtonEdit>(Panel4, "edSingle", 176, 12, 81, 21);
  Panel1 = Place<TPanel>(Panel4, "Panel1", 3, 44, 267, 5);
  Panel1->SetCaption("");
  rbRange = Place<TRadioButton>(Panel4, "rbRange", 12, 72, 133, 21);
  rbRange->SetCaption("Диапазон");
  Label1 = Place<TLabel>(Panel4, "Label1", 156, 64, 12, 13);
  Label1->SetCaption("C");
  edRangeFirst = Place<TButtonEdit>(Panel4, "edRangeFirst", 176, 60, 81, 21);
  Label2 = Place<TLabel>(Panel4, "Label2", 156, 88, 16, 13);
  Label2->SetCaption("По");
  edRangeLast = Place<TButtonEdit>(Panel4, "edRangeLast", 176, 84, 81, 21);
  Panel2 = Place<TPanel>(Panel4, "Panel2", 3, 116, 267, 5);
  Panel2->SetCaption("");
  rbMulti = Place<TRadioButton>(Panel4, "rbMulti", 12, 160, 133, 17);
  rbMulti->SetCaption("Перечисление");
  cgMulti = Place<TCoolGrid>(Panel4, "cgMulti", 176, 130, 61, 75);
  btnUp = Place<TSpeedButton>(Panel4, "btnUp", 236, 128, 20, 20);
  btnUp->SetCaption("▲");
  btnAdd = Place<TSpeedButton>(Panel4, "btnAdd", 236, 148, 20, 20);
  btnAdd->SetCaption("+");
  btnDel = Place<TSpeedButton>(Panel4, "btnDel", 236, 168, 20, 20);
  btnDel->SetCaption("−");
  btnDown = Place<TSpeedButton>(Panel4, "btnDown", 236, 188, 20, 20);
  btnDown->SetCaption("▼");
  Panel3 = Place<TPanel>(this, "Panel3", 4, 224, 273, 61);
  Panel3->SetBevelInner(bvRaised);
  Panel3->SetBevelOuter(bvLowered);
  Panel3->SetBorderWidth(2);
  Panel3->SetCaption("");
  btnOK = Place<TButton>(Panel3, "btnOK", 34, 16, 75, 25);
  btnOK->SetCaption("ОК");
  btnOK->SetModalResult(mrOk);
  btnCancel = Place<TButton>(Panel3, "btnCancel", 167, 16, 75, 25);
  btnCancel->SetCaption("Отмена");
  btnCancel->SetModalResult(mrCancel);

  ssMulti = Make<TStaticSet>();
  ssMulti->AddFieldDef("Value", TFieldType::ftString, 2048);
  ssMulti->Open();
  // List values pass the same check as the edits, which is how a bad item makes FillMultiValue
  // fail.
  ssMulti->FieldByName("Value")->OnValidate = [this](TField& f) { CheckNewVal(f.AsString()); };
  cgMulti->SetDataSet(ssMulti.get());
  cgMulti->AddColumn("Value", "", 80);
  // Matches the single mode checked above; SetEnabling opens the grid for editing in list mode.
  cgMulti->SetReadOnly(true);

  // Typed and pasted characters outside the set are refused by the edits;
  // texts set by code are checked by SetEditText.
  for (TButtonEdit* e : {edSingle, edRangeFirst, edRangeLast}) e->setValidator(new TAllowedCharsValidator(this));
  for (TRadioButton* rb : {rbSingle, rbRange, rbMulti}) rb->OnClick = [this](TControl*) { SetEnabling(); };
  btnUp->OnClick = [this](TControl*) { ListUp(); };
  btnDown->OnClick = [this](TControl*) { ListDown(); };
  btnAdd->OnClick = [this](TControl*) { ListAdd(); };
  btnDel->OnClick = [this](TControl*) { ListDelete(); };
  // OK in range mode needs both bounds; the form then stays open.
  OnCloseQuery = [this](TControl*, bool& canClose) {
    // Cancel and the other two modes close without a check.
    if (ModalResult() != mrOk || Mode() != mdRange) return;
    if (edRangeFirst->Caption().empty() || edRangeLast->Caption().empty()) {
      vt::MessageDlg("Необходимо задать границы диапазона", TMsgDlgType::Warning, mbOK);
      canClose = false;
    }
  };
}

TfMultiNumericForm::~TfMultiNumericForm() {
  // Detaches the grid first, so that it does not keep pointing at a data set about to be released.
  if (cgMulti) cgMulti->SetDataSet(nullptr);
}

// Single is also the answer when no button is checked.
TfMultiNumericForm::TMode TfMultiNumericForm::Mode() const {
  if (rbRange->Checked()) return mdRange;
  if (rbMulti->Checked()) return mdMulti;
  return mdSingle;
}

void TfMultiNumericForm::SetMode(TMode mode) {
  (mode == mdRange ? rbRange : mode == mdMulti ? rbMulti : rbSingle)->SetChecked(true);
  // Called explicitly, so the inputs follow the mode without relying on a click event from
  // SetChecked.
  SetEnabling();
}

void TfMultiNumericForm::CheckNewVal(const std::string& value) const {
  // Reading the bytes as unsigned keeps those above 127 from becoming negative indexes.
  for (unsigned char c : value)
    if (!AllowedChars[c]) throw Exception("Значение содержит недопустимые символы");
}

void TfMultiNumericForm::SetEditText(TEdit* edit, const std::string& text) {
  CheckNewVal(text);
  // The validator would drop a text it refuses; the check above raised first.
  edit->SetCaption(text);
}

void TfMultiNumericForm::SetEnabling() {
  const TMode mode = Mode();
  edSingle->SetEnabled(mode == mdSingle);
  edRangeFirst->SetEnabled(mode == mdRange);
  edRangeLast->SetEnabled(mode == mdRange);
  // The grid is switched by read-only and focus policy instead of being disabled like the edits.
  cgMulti->SetReadOnly(mode != mdMulti);
  cgMulti->setFocusPolicy(mode == mdMulti ? Qt::StrongFocus : Qt::NoFocus);
  edSingle->SetColor(mode == mdSingle ? clWindow : clBtnFace);
  edRangeFirst->SetColor(mode == mdRange ? clWindow : clBtnFace);
  edRangeLast->SetColor(mode == mdRange ? clWindow : clBtnFace);
  cgMulti->SetColor(mode == mdMulti ? clWindow : clBtnFace);
  cgMulti->update();
}

// The range bounds get the value too, so a user who changes the mode starts from it.
void TfMultiNumericForm::FillSingleValue(const std::string& text) {
  SetEditText(edSingle, text);
  SetEditText(edRangeFirst, text);
  SetEditText(edRangeLast, text);
  rbSingle->SetChecked(true);
}

// Splits at the first dash: "10-20" gives "10" and "20". Further dashes stay in the second part,
// so "1-2-3" gives "2-3", which raises unless the dash is an allowed character. The parts are not
// trimmed.
void TfMultiNumericForm::FillRangeValue(const std::string& text) {
  const std::size_t dash = text.find('-');
  const std::string first = text.substr(0, dash);
  const std::string last = dash == std::string::npos ? std::string() : text.substr(dash + 1);
  SetEditText(edSingle, first);
  SetEditText(edRangeFirst, first);
  SetEditText(edRangeLast, last);
  // The lower bound also becomes the first list record, ready for a change to list mode.
  ssMulti->Append();
  ssMulti->FieldByName("Value")->SetAsString(first);
  ssMulti->Post();
  rbRange->SetChecked(true);
}

// For "5,7,9" the data set gets three records and all three edits get "5".
void TfMultiNumericForm::FillMultiValue(const std::string& text) {
  const std::vector<std::string> items = CommaTextToStrings(text);
  for (const std::string& item : items) {
    ssMulti->Append();
    ssMulti->FieldByName("Value")->SetAsString(item);
    ssMulti->Post();
  }
  const std::string first = items.empty() ? std::string() : items.front();
  SetEditText(edSingle, first);
  SetEditText(edRangeFirst, first);
  SetEditText(edRangeLast, first);
  // Appending left the cursor on the last record.
  ssMulti->First();
  rbMulti->SetChecked(true);
}

int TfMultiNumericForm::EditValue(std::string& text, const TByteSet& allowed) {
  // An empty set means that the current one stays.
  if (allowed.any()) AllowedChars = allowed;
  ssMulti->EmptyDataSet();
  const std::string trimmed = Trim(text);
  try {
    // The comma is tested before the dash, so "1-3,5" is a list whose item "1-3" needs the dash to
    // be allowed. A text with neither, the empty one included, is a single value.
    if (text.find(',') != std::string::npos) FillMultiValue(trimmed);
    else if (text.find('-') == std::string::npos) FillSingleValue(trimmed);
    else FillRangeValue(trimmed);
  } catch (const std::exception&) {
    // A value refused while a record is being appended leaves that record open; cancelling drops
    // it before the error is reported with the caller's text.
    if (ssMulti->State() != TDataSetState::dsBrowse && ssMulti->Active()) ssMulti->Cancel();
    throw Exception("Неверный формат строки: " + text);
  }
  SetEnabling();
  const int result = ShowModal();
  // The caller's text changes only on OK.
  if (result != mrOk) return result;
  text = ResultText();
  return mrOk;
}

std::string TfMultiNumericForm::ResultText() {
  switch (Mode()) {
    case mdMulti: {
      // Includes a value that was typed but not yet posted.
      PostPending();
      std::string out;
      for (ssMulti->First(); !ssMulti->Eof(); ssMulti->Next()) {
        const std::string v = ssMulti->FieldByName("Value")->AsString();
        // Empty records add neither value nor comma: "5", "", "7" gives "5,7".
        if (v.empty()) continue;
        if (!out.empty()) out += ",";
        out += v;
      }
      return out;
    }
    case mdRange: {
      const std::string first = edRangeFirst->Caption(), last = edRangeLast->Caption();
      // Equal bounds shrink to one value: "5" and "5" give "5", not "5-5".
      return first == last ? first : first + "-" + last;
    }
    default: return edSingle->Caption();
  }
}

// Steps a whole number by one and leaves other texts alone. Going down from 1 gives 0, and 0
// itself is not stepped either way. Leading zeros are lost: "007" goes up to "8".
void TfMultiNumericForm::UpDownButtonClick(TEdit* edit, bool up) {
  long long n = 0;
  if (!WholeNumber(edit->Caption(), n) || n <= 0) return;
  const std::string next = std::to_string(up ? n + 1 : n - 1);
  // The result may need a digit outside the set: with only 1 and 2 allowed, 2 does not go up to 3.
  for (unsigned char c : next)
    if (!AllowedChars[c]) return;
  edit->SetCaption(next);
}

void TfMultiNumericForm::PostPending() {
  const TDataSetState s = ssMulti->State();
  if (s == TDataSetState::dsEdit || s == TDataSetState::dsInsert) ssMulti->Post();
}

void TfMultiNumericForm::ListUp() {
  if (Mode() != mdMulti) return;
  PostPending();
  if (ssMulti->IsEmpty() || ssMulti->RecNo() <= 1) return;
  TField* f = ssMulti->FieldByName("Value");
  // Swaps the values of two neighbours, not the records. With 3 and 7 and the cursor on 7, 7 is
  // written over 3, then 3 into the lower record, and the last Prior returns to the moved 7. The
  // field f reads whichever record is current.
  const std::string here = f->AsString();
  ssMulti->Prior();
  const std::string above = f->AsString();
  ssMulti->Edit();
  f->SetAsString(here);
  ssMulti->Post();
  ssMulti->Next();
  ssMulti->Edit();
  f->SetAsString(above);
  ssMulti->Post();
  ssMulti->Prior();
}

void TfMultiNumericForm::ListDown() {
  if (Mode() != mdMulti) return;
  PostPending();
  // The mirror of ListUp: the last record cannot move, and the cursor ends on the moved value.
  if (ssMulti->IsEmpty() || ssMulti->RecNo() >= ssMulti->RecordCount()) return;
  TField* f = ssMulti->FieldByName("Value");
  const std::string here = f->AsString();
  ssMulti->Next();
  const std::string below = f->AsString();
  ssMulti->Edit();
  f->SetAsString(here);
  ssMulti->Post();
  ssMulti->Prior();
  ssMulti->Edit();
  f->SetAsString(below);
  ssMulti->Post();
  ssMulti->Next();
}

void TfMultiNumericForm::ListAdd() {
  if (Mode() != mdMulti) return;
  // The new record stays unposted; PostPending stores it at the next move or on OK.
  ssMulti->Insert();
}

void TfMultiNumericForm::ListDelete() {
  if (Mode() != mdMulti || ssMulti->IsEmpty()) return;
  ssMulti->Delete();
}

}  // namespace vt
