/*
 * Lets a user build a conditional formula as a tree of IF-THEN-ELSE structures and values, drawn
 * with labels and edits on a form, and turns that tree into text and back. The manager owns the
 * tree and lays it out again after changes; each node owns its controls and calls the manager from
 * their handlers. Parsing normalizes the text first, since the bracket helpers expect no blanks
 * between groups. A deleted node is only hidden and put on a list, because its own handler may
 * still be running, and is freed by a later add, load or read of the formula.
 */
#include "lib/handbooks/GroupFormulaForm.h"

#include <QCursor>
#include <QEnterEvent>
#include <QPalette>
#include <algorithm>
#include <functional>

#include "platform/host/Dialogs.h"

namespace vt {

namespace {

// The layout is a character grid of 7 by 13 pixels, which the offsets of LayoutStruct follow: 14
// is the width of "IF", 21 adds the bracket, and 42 is the indent, "THEN" and one blank.
constexpr int kCharWidth = 7;
constexpr int kLineHeight = 13;

// Characters, not bytes: the grid is one pitch per character.
int Chars(const std::string& s) {
  int n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a two-byte Cyrillic
  // letter adds one.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The closing bracket of the group opening at pos; npos when it does not close.
std::size_t GroupEnd(const std::string& s, std::size_t pos) {
  if (pos >= s.size() || s[pos] != '(') return std::string::npos;
  // In "((a)b)" from 0 the depth runs 1, 2, 1, 0 and the answer is 5. A pos past the end was
  // answered with npos above, so callers may pass a computed position unchecked.
  int depth = 0;
  for (std::size_t i = pos; i < s.size(); ++i) {
    if (s[i] == '(') ++depth;
    if (s[i] == ')' && --depth == 0) return i;
  }
  return std::string::npos;
}

void ColourText(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::Text, c);
  w->setPalette(p);
}

const QColor kLabelColour(2, 2, 185);
const QColor kHotColour(0, 100, 210);
const QColor kUnderMouse(183, 0, 0);

}  // namespace

// ---------------------------------------------------------------------------
std::string TStringHelper::NormalizeString(const std::string& s) {
  // Blank runs that touch a bracket are dropped and others are copied whole: "( a b ) ? (c)"
  // becomes "(a b)?(c)". The parsing helpers rely on this, as they look for "?" and ":" right
  // after a closing bracket.
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (IsBlank(s[i])) {
      // Blanks before a bracket, or after one, go.
      std::size_t j = i;
      while (j < s.size() && IsBlank(s[j])) ++j;
      const bool afterBracket = !out.empty() && (out.back() == '(' || out.back() == ')');
      const bool beforeBracket = j < s.size() && (s[j] == '(' || s[j] == ')');
      if (!afterBracket && !beforeBracket) out.append(s, i, j - i);
      i = j - 1;
      continue;
    }
    out += s[i];
  }
  return out;
}

bool TStringHelper::CheckBracketStruct(const std::string& s) {
  // Counts brackets only: order and balance matter, so "ab" passes and ")(" fails. Brackets inside
  // quoted text count like any others.
  if (s.size() <= 1) return false;
  int depth = 0;
  for (char c : s) {
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) return false;
  }
  return depth == 0;
}

bool TStringHelper::GetStingBetweenBorderBrackets(const std::string& s, std::string& out) {
  out.clear();
  if (s.size() <= 1) return false;
  const std::size_t first = s.find('(');
  if (first == std::string::npos) return false;
  const std::size_t last = s.rfind(')');
  // With an opening bracket but no closing one after it, out stays empty while the answer is still
  // true, so the caller has to test both.
  if (last != std::string::npos && last > first) out = s.substr(first, last - first + 1);
  return true;
}

bool TStringHelper::GetStringBetweenBrackets(const std::string& s, std::size_t pos, std::string& inside,
                                             std::size_t& close) {
  if (pos + 1 >= s.size() || s[pos] != '(') return false;
  close = GroupEnd(s, pos);
  if (close == std::string::npos) return false;
  inside = s.substr(pos + 1, close - pos - 1);
  return true;
}

bool TStringHelper::GetIFTHENELSEPart(const std::string& s, std::size_t pos, std::string& part, std::size_t& next) {
  const std::size_t close = GroupEnd(s, pos);
  if (close == std::string::npos) return false;
  part = s.substr(pos, close - pos + 1);
  // Skips the closing bracket and the separator: in "(a)?(b):(c)" the first group closes at 2 and
  // the next opens at 4. After the last group this may lie past the end.
  next = close + 2;
  return true;
}

bool TStringHelper::IsCorrectIFTHENELSEStruct(const std::string& s, std::size_t pos) {
  // Tests the shape (…)?(…):(…) from pos on; text after the third group is not looked at, which
  // lets a structure be found in the middle of a longer part.
  std::size_t end = GroupEnd(s, pos);
  if (end == std::string::npos || end + 1 >= s.size() || s[end + 1] != '?') return false;
  end = GroupEnd(s, end + 2);
  if (end == std::string::npos || end + 1 >= s.size() || s[end + 1] != ':') return false;
  return GroupEnd(s, end + 2) != std::string::npos;
}

bool TStringHelper::IsStringCorrect(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return !IsBlank(c); });
}

std::string TStringHelper::QuotedStrZ(const std::string& s) {
  // Adds just the quotes that are missing: abc and 'abc' both give 'abc', and a lone quote becomes
  // a pair. A top-level value read in and written out therefore does not gather quotes.
  if (s.empty()) return "''";
  std::string out = s;
  if (out.front() != '\'') out.insert(out.begin(), '\'');
  if (out.size() == 1 || out.back() != '\'') out += '\'';
  return out;
}

// ---------------------------------------------------------------------------
void TLeaveEnterLabel::enterEvent(QEnterEvent* e) {
  TLabel::enterEvent(e);
  if (OnMouseEnter) OnMouseEnter(this);
}
void TLeaveEnterLabel::leaveEvent(QEvent* e) {
  TLabel::leaveEvent(e);
  if (OnMouseLeave) OnMouseLeave(this);
}
void TLeaveEnterEdit::enterEvent(QEnterEvent* e) {
  TEdit::enterEvent(e);
  if (OnMouseEnter) OnMouseEnter(this);
}
void TLeaveEnterEdit::leaveEvent(QEvent* e) {
  TEdit::leaveEvent(e);
  if (OnMouseLeave) OnMouseLeave(this);
}

// ---------------------------------------------------------------------------
TIFStruct::TIFStruct(TIFStructManager& manager, TIFStructKind kind, TIFStruct* parent)
    : manager_(manager), kind_(kind), parent_(parent) {
  TWinControl* form = manager.Form();
  const QFont font("Courier New", 8);
  // A value node has the edit alone, a structure the five labels alone; code that handles both
  // kinds tests the pointers.
  if (kind == iskValue) {
    edit_ = NewControl<TLeaveEnterEdit>(form);
    edit_->setFont(font);
    edit_->setFrame(false);
    edit_->SetColor(clBtnFace);
    edit_->SetBounds(0, 0, kCharWidth, kLineHeight);
    // Typing widens the edit by one character and moves what follows.
    edit_->OnChange = [this](TControl*) {
      // setting_ keeps SetValue's own change from counting as typing, and gone_ keeps a deleted
      // node out of the layout.
      if (setting_ || gone_) return;
      editing_ = true;
      manager_.CalculateAllLabelPosition();
    };
    edit_->OnEnter = [this](TControl*) { BeginEdit(); };
    edit_->OnExit = [this](TControl*) { EndEdit(); };
    edit_->OnClick = [this](TControl*) { edit_->SetFocus(); };
    edit_->OnContextPopup = [this](TControl*, int, int, bool& handled) {
      if (Value().empty()) return;
      ShowElementMenu();
      handled = true;
    };
    edit_->OnMouseEnter = [this](TControl*) { ColourText(edit_, kHotColour); };
    edit_->OnMouseLeave = [this](TControl*) { ColourText(edit_, Qt::black); };
    edit_->Show();
    return;
  }
  auto label = [&](const char* text, int tag) {
    auto* l = NewControl<TLeaveEnterLabel>(form);
    l->setFont(font);
    l->SetCaption(text);
    l->SetTag(tag);
    ColourText(l, kLabelColour);
    l->OnMouseEnter = [this, l](TControl*) {
      for (TLeaveEnterLabel* b : {open_, close_}) {
        ColourText(b, Qt::red);
        b->SetFontStyle(1);
      }
      for (TLeaveEnterLabel* k : {if_, then_, else_}) ColourText(k, kHotColour);
      l->SetFontStyle(1);
      if (l != open_ && l != close_) ColourText(l, kUnderMouse);
    };
    l->OnMouseLeave = [this](TControl*) {
      for (TLeaveEnterLabel* k : {if_, then_, else_, open_, close_}) {
        ColourText(k, kLabelColour);
        k->SetFontStyle(0);
      }
    };
    // Tags 1 to 3 are parts 0 to 2, from IF to ELSE; the brackets have tags 5 and 6 and open no
    // part menu.
    if (tag >= 1 && tag <= 3) l->OnClick = [this, tag](TControl*) { ShowPartMenu(tag - 1); };
    l->OnContextPopup = [this](TControl*, int, int, bool& handled) {
      ShowElementMenu();
      handled = true;
    };
    l->Show();
    return l;
  };
  if_ = label("IF", 1);
  then_ = label("THEN", 2);
  else_ = label("ELSE", 3);
  open_ = label("(", 5);
  close_ = label(")", 6);
}

TIFStruct::~TIFStruct() {
  ClearChildren();
  for (TControl* c : std::initializer_list<TControl*>{edit_, if_, then_, else_, open_, close_})
    if (c) FreeControl(c);
}

std::string TIFStruct::Value() const { return edit_ ? edit_->Text() : std::string(); }
void TIFStruct::SetValue(const std::string& text) {
  if (!edit_) return;
  setting_ = true;
  edit_->SetText(text);
  setting_ = false;
}

int TIFStruct::ValueWidth() const {
  // While edited, the field has one spare cell for the next character: "abc" takes 28 pixels
  // instead of 21. An empty value takes 7 either way, so it can still be clicked.
  const int chars = Chars(Value());
  return editing_ ? kCharWidth * (chars + 1) : kCharWidth * std::max(1, chars);
}

TIFStruct* TIFStruct::Root() {
  TIFStruct* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

bool TIFStruct::HasEmptyValue() const {
  if (kind_ == iskValue) return Value().empty();
  for (const auto& part : parts_)
    for (const TIFStruct* c : part)
      if (c->HasEmptyValue()) return true;
  return false;
}

void TIFStruct::MarkGone() {
  // Set before the controls are hidden, because hiding a focused edit can fire its exit, and
  // EndEdit must then return at once.
  gone_ = true;
  editing_ = false;
  for (TControl* c : std::initializer_list<TControl*>{edit_, if_, then_, else_, open_, close_})
    if (c) c->Hide();
  for (auto& part : parts_)
    for (TIFStruct* c : part) c->MarkGone();
}

void TIFStruct::BeginEdit() {
  if (gone_ || editing_) return;
  editing_ = true;
  manager_.CalculateAllLabelPosition();
}

void TIFStruct::EndEdit() {
  if (gone_ || !editing_) return;
  // Cleared first, so that a second exit during the deletion or layout finds nothing to end. A
  // value left blank is removed from the tree.
  editing_ = false;
  if (!TStringHelper::IsStringCorrect(Value()))
    manager_.DeleteStruct(this);
  else
    manager_.CalculateAllLabelPosition();
}

void TIFStruct::ShowPartMenu(int part) {
  if (gone_ || kind_ != iskStructure || part < ispIf || part > ispElse) return;
  // The edit being typed into in this tree is done with first.
  std::vector<TIFStruct*> open;
  // The nodes are collected before any is ended, since EndEdit may take a blank one out of the
  // very lists being walked.
  std::function<void(TIFStruct*)> collect = [&](TIFStruct* n) {
    if (n->kind_ == iskValue && n->editing_) open.push_back(n);
    for (auto& p : n->parts_)
      for (TIFStruct* c : p) collect(c);
  };
  collect(Root());
  for (TIFStruct* n : open) {
    n->EndEdit();
    // The node may be on the deleted list by now but is not freed yet, so its edit can still be
    // used.
    n->edit_->Widget()->clearFocus();
  }
  // The menu is built once and its items read menuPart_ when clicked, so each showing has to set
  // the part.
  menuPart_ = part;
  if (!partMenu_) {
    partMenu_ = std::make_unique<TPopupMenu>();
    auto add = [this](TIFStructKind kind) {
      if (gone_) return;
      TIFStruct* child = AddChild(menuPart_, kind);
      manager_.CalculateAllLabelPosition();
      if (kind == iskValue) {
        child->BeginEdit();
        child->edit_->SetFocus();
      }
    };
    partMenu_->Items().Add("IF-THEN-ELSE")->OnClick = [add](TControl*) { add(iskStructure); };
    partMenu_->Items().Add("Value")->OnClick = [add](TControl*) { add(iskValue); };
  }
  TControl* at = Label(part + 1);
  partMenu_->SetPopupComponent(at);
  const QPoint p = at->Widget()->mapToGlobal(QPoint(0, at->Height()));
  partMenu_->Popup(p.x(), p.y());
}

void TIFStruct::ShowElementMenu() {
  if (gone_) return;
  if (!elementMenu_) {
    elementMenu_ = std::make_unique<TPopupMenu>();
    elementMenu_->Items().Add("Delete")->OnClick = [this](TControl*) {
      // A structure with an empty value somewhere below it cannot be deleted. The item's state is
      // set at each showing, and the test is repeated at the click.
      if (!gone_ && (kind_ == iskValue || !HasEmptyValue())) manager_.DeleteStruct(this);
    };
    elementMenu_->Items().Add("<<<")->OnClick = [this](TControl*) {
      if (!gone_) manager_.MoveUp(this);
    };
    elementMenu_->Items().Add(">>>")->OnClick = [this](TControl*) {
      if (!gone_) manager_.MoveDown(this);
    };
  }
  elementMenu_->Items().Find("Delete")->SetEnabled(kind_ == iskValue || !HasEmptyValue());
  TControl* at = kind_ == iskValue ? static_cast<TControl*>(edit_) : if_;
  elementMenu_->SetPopupComponent(at);
  const QPoint p = QCursor::pos();
  elementMenu_->Popup(p.x(), p.y());
}

TLeaveEnterLabel* TIFStruct::Label(int tag) const {
  switch (tag) {
    case 1: return if_;
    case 2: return then_;
    case 3: return else_;
    case 5: return open_;
    case 6: return close_;
    default: return nullptr;
  }
}

std::string TIFStruct::Text() const {
  if (kind_ == iskValue) return Value();
  // A part's children are joined without a separator, and a part without children gives "()". IF
  // a, THEN b, ELSE c reads (a)?(b):(c).
  std::string parts[3];
  for (int p = 0; p < 3; ++p)
    for (const TIFStruct* c : parts_[p]) parts[p] += c->Text();
  return "(" + parts[0] + ")?(" + parts[1] + "):(" + parts[2] + ")";
}

TIFStruct* TIFStruct::AddChild(int part, TIFStructKind kind) {
  // Frees nodes deleted earlier, so this must not be reached from a handler of such a node. The
  // caller runs the layout itself, which lets BuildPart add many children first.
  manager_.FreeAllDeletedStruct();
  auto* child = new TIFStruct(manager_, kind, this);
  parts_[part].push_back(child);
  return child;
}

void TIFStruct::ClearChildren() {
  for (auto& part : parts_) {
    for (TIFStruct* c : part) delete c;
    part.clear();
  }
}

// ---------------------------------------------------------------------------
TIFStructManager::TIFStructManager(TWinControl* form, int left, int top) : form_(form), left_(left), top_(top) {}

TIFStructManager::~TIFStructManager() {
  ClearStruct();
  FreeAllDeletedStruct();
}

TIFStruct* TIFStructManager::AddElement(TIFStructKind kind) {
  FreeAllDeletedStruct();
  auto* node = new TIFStruct(*this, kind, nullptr);
  elements_.push_back(node);
  CalculateAllLabelPosition();
  return node;
}

void TIFStructManager::ClearStruct() {
  for (TIFStruct* e : elements_) delete e;
  elements_.clear();
}

void TIFStructManager::FreeAllDeletedStruct() {
  for (TIFStruct* d : deleted_) delete d;
  deleted_.clear();
}

std::vector<TIFStruct*>* TIFStructManager::SiblingsOf(TIFStruct* node) {
  // A top-level node gets the list without a search, so callers still have to look the node up in
  // it; null means the parent no longer holds it.
  if (!node->parent_) return &elements_;
  for (auto& part : node->parent_->parts_)
    if (std::find(part.begin(), part.end(), node) != part.end()) return &part;
  return nullptr;
}

void TIFStructManager::DeleteStruct(TIFStruct* node) {
  if (node->gone_) return;
  std::vector<TIFStruct*>* list = SiblingsOf(node);
  if (!list || std::find(list->begin(), list->end(), node) == list->end()) return;
  list->erase(std::remove(list->begin(), list->end(), node), list->end());
  // Hidden now with its children, freed later: the node's own handlers
  // (its menu, its edit's exit) may still be running.
  node->MarkGone();
  deleted_.push_back(node);
  CalculateAllLabelPosition();
}

void TIFStructManager::MoveUp(TIFStruct* node) {
  std::vector<TIFStruct*>* list = SiblingsOf(node);
  if (!list) return;
  auto at = std::find(list->begin(), list->end(), node);
  if (at == list->begin() || at == list->end()) return;
  std::iter_swap(at, at - 1);
  CalculateAllLabelPosition();
}

void TIFStructManager::MoveDown(TIFStruct* node) {
  std::vector<TIFStruct*>* list = SiblingsOf(node);
  if (!list) return;
  auto at = std::find(list->begin(), list->end(), node);
  if (at == list->end() || at + 1 == list->end()) return;
  std::iter_swap(at, at + 1);
  CalculateAllLabelPosition();
}

// Places a part's children from x on line y; answers the width taken on
// that line and raises bottom to the lowest line used.
int TIFStructManager::LayoutPart(TIFStruct* node, int part, int x, int y, int& bottom) {
  int cx = x;
  for (TIFStruct* c : node->parts_[part]) {
    if (c->kind_ == iskValue) {
      const int w = c->ValueWidth();
      c->edit_->SetBounds(cx, y, w, kLineHeight);
      cx += w;
    } else {
      // Only the IF line of a nested structure widens this line; its THEN and ELSE lines lie below
      // and raise bottom, so that the outer structure's next line clears them.
      bottom = std::max(bottom, LayoutStruct(c, cx, y));
      // On this line: "IF (", its IF part and ")".
      cx = c->close_->Left() + kCharWidth;
    }
  }
  return cx - x;
}

// Lays a structure out at (x, y); answers the top of its lowest line.
int TIFStructManager::LayoutStruct(TIFStruct* node, int x, int y) {
  // For x 2, y 33 and an IF part "abc": IF at 2, bracket at 16, part at 23, closing bracket at 44.
  // THEN goes to x 9, y 46 with its part at 44, ELSE to y 59, and the answer is 59.
  node->if_->SetBounds(x, y, 2 * kCharWidth, kLineHeight);
  node->open_->SetBounds(x + 14, y, kCharWidth, kLineHeight);
  int bottom = y;
  const int ifWidth = LayoutPart(node, ispIf, x + 21, y, bottom);
  node->close_->SetBounds(x + 21 + ifWidth, y, kCharWidth, kLineHeight);
  const int thenY = bottom + kLineHeight;
  node->then_->SetBounds(x + 7, thenY, 4 * kCharWidth, kLineHeight);
  bottom = thenY;
  LayoutPart(node, ispThen, x + 42, thenY, bottom);
  const int elseY = bottom + kLineHeight;
  node->else_->SetBounds(x + 7, elseY, 4 * kCharWidth, kLineHeight);
  bottom = elseY;
  LayoutPart(node, ispElse, x + 42, elseY, bottom);
  return bottom;
}

void TIFStructManager::CalculateAllLabelPosition() {
  int y = top_;
  for (TIFStruct* e : elements_) {
    if (e->kind_ == iskValue) {
      e->edit_->SetBounds(left_, y, e->ValueWidth(), kLineHeight);
      y += kLineHeight;
    } else {
      y = LayoutStruct(e, left_, y) + kLineHeight;
    }
    // One free line parts the elements: after a value at 33 the next starts at 59.
    y += kLineHeight;
  }
}

std::string TIFStructManager::GetFormula() {
  FreeAllDeletedStruct();
  std::string out;
  // Top-level values are quoted, those within structures go out as typed. A value abc and a
  // structure of a, b, c give "('abc') + ((a)?(b):(c))"; the last " + " is cut off, and an empty
  // tree gives a bare pair of double quotes.
  for (TIFStruct* e : elements_)
    out += "(" + (e->kind_ == iskValue ? TStringHelper::QuotedStrZ(e->Value()) : e->Text()) + ") + ";
  if (!out.empty()) out.resize(out.size() - 3);
  return "\"" + out + "\"";
}

void TIFStructManager::BuildPart(TIFStruct* node, int part, const std::string& inside) {
  std::string run;
  std::size_t i = 0;
  while (i < inside.size()) {
    // A bracket that opens no full structure is plain text, so "f(x)" stays one value.
    // "x(a)?(b):(c)y" gives value x, a structure and value y, in that order.
    if (inside[i] == '(' && TStringHelper::IsCorrectIFTHENELSEStruct(inside, i)) {
      if (!run.empty()) node->AddChild(part, iskValue)->SetValue(run);
      run.clear();
      TIFStruct* child = node->AddChild(part, iskStructure);
      std::size_t pos = i;
      for (int p = 0; p < 3; ++p) {
        std::string group, in;
        std::size_t next = 0, close = 0;
        TStringHelper::GetIFTHENELSEPart(inside, pos, group, next);
        TStringHelper::GetStringBetweenBrackets(inside, pos, in, close);
        BuildPart(child, p, in);
        i = close + 1;
        pos = next;
      }
      continue;
    }
    run += inside[i++];
  }
  if (!run.empty()) node->AddChild(part, iskValue)->SetValue(run);
}

bool TIFStructManager::CreateStructBasedOnString(TIFStruct* node, const std::string& text) {
  const std::string s = TStringHelper::NormalizeString(text);
  // The shortest structure, "()?():()", has 8 characters. The old children go only after all
  // checks, so a refusal leaves the node as it was.
  if (s.size() <= 7 || !TStringHelper::CheckBracketStruct(s)) return false;
  const std::size_t first = s.find('(');
  if (first == std::string::npos || !TStringHelper::IsCorrectIFTHENELSEStruct(s, first)) return false;
  node->ClearChildren();
  std::size_t pos = first;
  for (int p = 0; p < 3; ++p) {
    std::string in;
    std::size_t close = 0;
    TStringHelper::GetStringBetweenBrackets(s, pos, in, close);
    BuildPart(node, p, in);
    pos = close + 2;
  }
  return true;
}

bool TIFStructManager::CreateFullStructBasedOnString(const std::string& text) {
  std::string span;
  if (!TStringHelper::GetStingBetweenBorderBrackets(TStringHelper::NormalizeString(text), span) || span.empty())
    return false;
  // A list of balanced groups joined by "+".
  std::vector<std::string> groups;
  // Two readings are tried: groups joined by "+", then one bare structure. "('a')+((x)?(y):(z))"
  // yields the groups 'a' and (x)?(y):(z); in "(x)?(y):(z)" the "?" after the first group ends the
  // first reading. When both fail the present tree is untouched.
  bool list = TStringHelper::CheckBracketStruct(span);
  for (std::size_t pos = 0; list && pos < span.size();) {
    const std::size_t close = GroupEnd(span, pos);
    if (close == std::string::npos) {
      list = false;
      break;
    }
    groups.push_back(span.substr(pos + 1, close - pos - 1));
    pos = close + 1;
    if (pos == span.size()) break;
    if (span[pos] != '+' || pos + 1 >= span.size() || span[pos + 1] != '(') list = false;
    ++pos;
  }
  if (list && !groups.empty()) {
    ClearStruct();
    FreeAllDeletedStruct();
    for (const std::string& g : groups) {
      if (!g.empty() && g[0] == '(' && TStringHelper::IsCorrectIFTHENELSEStruct(g, 0)) {
        // Added directly rather than by AddElement, so the layout runs once, after all groups are
        // in.
        auto* node = new TIFStruct(*this, iskStructure, nullptr);
        elements_.push_back(node);
        if (!CreateStructBasedOnString(node, g)) {
          // Too short to be a structure after all: its text is the value.
          elements_.pop_back();
          delete node;
          auto* value = new TIFStruct(*this, iskValue, nullptr);
          value->SetValue(g);
          elements_.push_back(value);
        }
      } else {
        auto* node = new TIFStruct(*this, iskValue, nullptr);
        node->SetValue(g);
        elements_.push_back(node);
      }
    }
    CalculateAllLabelPosition();
    return true;
  }
  if (TStringHelper::CheckBracketStruct(span) && TStringHelper::IsCorrectIFTHENELSEStruct(span, 0)) {
    auto* node = new TIFStruct(*this, iskStructure, nullptr);
    if (!CreateStructBasedOnString(node, span)) {
      delete node;
      return false;
    }
    ClearStruct();
    elements_.push_back(node);
    CalculateAllLabelPosition();
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
TfGroupFormula::TfGroupFormula() {
  SetName("fGroupFormula");
  SetCaption("Редактор формул условной группировки");
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 590, 580);
  setMinimumWidth(590);
  auto* bar = NewControl<TPanel>(this, "tbTools");
  bar->SetBevelOuter(bvNone);
  bar->SetCaption("");
  bar->SetBounds(0, 0, 590, 29);
  bar->SetAlign(alTop);
  int left = 2;
  auto button = [&](const char* name, const char* caption, int width) {
    auto* b = NewControl<TButton>(bar, name);
    b->SetCaption(caption);
    b->SetBounds(left, 2, width, 25);
    left += width + 2;
    return b;
  };
  button("tbClear", "Очистить", 80)->OnClick = [this](TControl*) {
    manager_->ClearStruct();
    manager_->CalculateAllLabelPosition();
  };
  button("tbAddIf", "Добавить условие", 136)->OnClick = [this](TControl*) { manager_->AddElement(iskStructure); };
  button("tbAddValue", "Добавить значение", 142)->OnClick = [this](TControl*) {
    manager_->AddElement(iskValue)->Edit()->SetFocus();
  };
  button("tbOk", "Принять", 80)->SetModalResult(mrOk);
  button("tbCancel", "Отмена", 80)->SetModalResult(mrCancel);
  manager_ = std::make_unique<TIFStructManager>(this, 2, 29 + 4);
  OnShow = [this](TControl*) { FormShow(); };
}

// The nodes free their controls, which sit on this form, so the manager has to go before the
// form's own parts do.
TfGroupFormula::~TfGroupFormula() { manager_.reset(); }

bool TfGroupFormula::SetCurrentFormula(const std::string& text) { return manager_->CreateFullStructBasedOnString(text); }

std::string TfGroupFormula::GetCurrentFormula() { return manager_->GetFormula(); }

void TfGroupFormula::FormShow() {
  // The formula given is read once, when the form is first shown.
  if (shown_) return;
  shown_ = true;
  // An empty formula opens an empty editor without a message; a text that cannot be read opens an
  // empty one with it.
  if (formula_.empty() || SetCurrentFormula(formula_)) return;
  manager_->ClearStruct();
  ShowMessage(kGroupFormulaNotShown);
}

}  // namespace vt
