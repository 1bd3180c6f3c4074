#pragma once
// The conditional-group formula editor: a list of elements, each a value or
// an IF-THEN-ELSE structure whose three parts hold values and further
// structures, shown as rows of labels and small edits on a 7 × 13 pixel
// grid, read from and written back to the formula text:
//
//   "('abc') + ((x>1)?('a'):('b'))"     (the double quotes belong to it)
//
// Elements are bracket groups joined by " + "; a value element is its text
// in single quotes; a structure is (IF part)?(THEN part):(ELSE part), each
// part a run of items without separators (values as typed, structures
// again as three groups). An editor without elements writes "".

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"

namespace vt {

inline constexpr const char* kGroupFormulaNotShown = "Не удалось визуализировать текущую формулу";

// Parsing helpers of formula texts (no state).
struct TStringHelper {
  // Removes blanks that directly follow or precede "(" or ")".
  static std::string NormalizeString(const std::string& s);
  static bool CheckBracketStruct(const std::string& s);
  // The text from the first "(" to the last ")" inclusive.
  static bool GetStingBetweenBorderBrackets(const std::string& s, std::string& out);
  // The inside of the balanced group opening at pos and its closing position.
  static bool GetStringBetweenBrackets(const std::string& s, std::size_t pos, std::string& inside,
                                       std::size_t& close);
  // The group at pos with its brackets, and the position two past its end.
  static bool GetIFTHENELSEPart(const std::string& s, std::size_t pos, std::string& part, std::size_t& next);
  // A group at pos, "?", a group, ":" and a group.
  static bool IsCorrectIFTHENELSEStruct(const std::string& s, std::size_t pos);
  static bool IsStringCorrect(const std::string& s);
  // The text in single quotes (added where missing; empty gives '').
  static std::string QuotedStrZ(const std::string& s);
};

// A label and an edit that report the mouse entering and leaving.
class TLeaveEnterLabel : public TLabel {
 public:
  TNotifyEvent OnMouseEnter, OnMouseLeave;

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
};
class TLeaveEnterEdit : public TEdit {
 public:
  TNotifyEvent OnMouseEnter, OnMouseLeave;

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
};

class TIFStructManager;

enum TIFStructKind : int { iskStructure = 0, iskValue = 1 };
enum TIFStructPart : int { ispIf = 0, ispThen = 1, ispElse = 2 };

// One node of the picture: a value (an edit) or a structure (labels "(",
// ")", "IF", "THEN", "ELSE" and three lists of children).
class TIFStruct {
 public:
  TIFStruct(TIFStructManager& manager, TIFStructKind kind, TIFStruct* parent);
  ~TIFStruct();

  TIFStructKind Kind() const { return kind_; }
  TIFStruct* Parent() const { return parent_; }
  std::vector<TIFStruct*>& Part(int part) { return parts_[part]; }
  std::string Value() const;
  void SetValue(const std::string& text);
  // The node's text: a value as typed, a structure as its three groups.
  std::string Text() const;
  // Appends a child to a part; the layout is recomputed by the caller.
  TIFStruct* AddChild(int part, TIFStructKind kind);
  void ClearChildren();

  TLeaveEnterEdit* Edit() const { return edit_; }
  TLeaveEnterLabel* Label(int tag) const;  // 1 IF, 2 THEN, 3 ELSE, 5 "(", 6 ")"

  // The part menu ("IF-THEN-ELSE", "Value": a child for the part whose
  // label was clicked) and the element menu ("Delete", "<<<", ">>>"); each
  // is made the first time it is shown (nil before).
  TPopupMenu* PartMenu() const { return partMenu_.get(); }
  TPopupMenu* ElementMenu() const { return elementMenu_.get(); }
  // A click on "IF", "THEN" or "ELSE": ends the editing under way in this
  // tree, then shows the part menu for that part.
  void ShowPartMenu(int part);
  // The context menu of a label or of a value edit that holds text;
  // "Delete" is offered for a structure only while no value inside it is
  // empty.
  void ShowElementMenu();
  // The value edit lost the focus: it shrinks to its text; a blank value
  // is removed.
  void EndEdit();
  // True when a value inside the node (or the node itself) is empty.
  bool HasEmptyValue() const;
  // Whether the value is being edited (its edit is one character wider).
  bool Editing() const { return editing_; }
  // The width the value edit takes in the layout.
  int ValueWidth() const;

 private:
  friend class TIFStructManager;
  TIFStruct* Root();
  void BeginEdit();
  void MarkGone();
  TIFStructManager& manager_;
  TIFStructKind kind_;
  TIFStruct* parent_;
  std::vector<TIFStruct*> parts_[3];
  TLeaveEnterEdit* edit_ = nullptr;
  TLeaveEnterLabel *if_ = nullptr, *then_ = nullptr, *else_ = nullptr, *open_ = nullptr, *close_ = nullptr;
  std::unique_ptr<TPopupMenu> partMenu_, elementMenu_;
  int menuPart_ = ispIf;
  bool editing_ = false;   // the edit has the focus or is being typed into
  bool setting_ = false;   // the text is set by the program, not typed
  bool gone_ = false;      // removed from the picture, waiting to be freed
};

class TIFStructManager {
 public:
  TIFStructManager(TWinControl* form, int left, int top);
  ~TIFStructManager();

  TIFStruct* AddElement(TIFStructKind kind);
  void ClearStruct();
  // Removes a node with its children (freed later).
  void DeleteStruct(TIFStruct* node);
  // Swaps a node with its previous (next) sibling; the first (last) stays.
  void MoveUp(TIFStruct* node);
  void MoveDown(TIFStruct* node);
  void CalculateAllLabelPosition();
  bool CreateFullStructBasedOnString(const std::string& text);
  std::string GetFormula();
  const std::vector<TIFStruct*>& Elements() const { return elements_; }
  TWinControl* Form() const { return form_; }
  void FreeAllDeletedStruct();

 private:
  bool CreateStructBasedOnString(TIFStruct* node, const std::string& text);
  void BuildPart(TIFStruct* node, int part, const std::string& inside);
  std::vector<TIFStruct*>* SiblingsOf(TIFStruct* node);
  int LayoutStruct(TIFStruct* node, int x, int y);
  int LayoutPart(TIFStruct* node, int part, int x, int y, int& bottom);

  TWinControl* form_;
  int left_, top_;
  std::vector<TIFStruct*> elements_;
  std::vector<TIFStruct*> deleted_;
};

class TfGroupFormula : public TForm {
 public:
  TfGroupFormula();
  ~TfGroupFormula() override;

  // The formula shown when the form is shown.
  void SetFormula(const std::string& text) { formula_ = text; }
  bool SetCurrentFormula(const std::string& text);
  std::string GetCurrentFormula();
  // What FormShow does: reads the formula given; a text it cannot read
  // shows "Не удалось визуализировать текущую формулу" and the editor
  // starts empty.
  void FormShow();
  TIFStructManager& Manager() { return *manager_; }

 private:
  std::unique_ptr<TIFStructManager> manager_;
  std::string formula_;
  bool shown_ = false;
};

}  // namespace vt
