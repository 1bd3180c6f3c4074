/*
 * Turns a flat dataset into a foldable tree by keeping a level, a fold state and a visibility
 * digit in one integer per record. A build takes the records in index order, computes the digits
 * from codes or parent identifiers and installs a record filter that reads them. Folding later
 * rewrites the same digits, and the column handlers draw from them, so the state field ties data,
 * view and grid together. Parents must stand before their children, with each subtree in one run,
 * because folding walks the records that follow a node.
 */
#include "lib/handbooks/TreeMakers.h"

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

#include "platform/grid/Grid.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kNoName = "Неуказанное значение";
// TTreeMaker2 clears this bit in the dataset's options when it is constructed; the other makers
// leave the options as they are.
constexpr unsigned kTreeMaker2DroppedOption = 1u << 5;

// Empty parts are dropped, so "К1;;К2" gives two names and an empty text gives an empty list.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep))
    if (!part.empty()) out.push_back(part);
  return out;
}

std::string upper(const std::string& s) { return UpperCase(s); }

// A numeric sector loses leading zeros, "01000" being stored as 1000; appendZeros puts them back
// when the code is read. An empty code is stored as 0, and std::stoll throws on text that does not
// begin with a number.
void writeCode(TSector& sector, TRecordBuffer b, const std::string& code) {
  if (sector.StorageKind() == TSector::Store::Text)
    sector.SetBufString(b, code);
  else
    sector.SetBufInteger(b, code.empty() ? 0 : std::stoll(code));
}

// The node image handler of a maker, told apart from others by its type.
struct TNodeImageHook {
  const TTreeMakerBase* maker;
  TField* field;
  void operator()(TNodeColumn*, int& image) const {
    // The root has image 0 whatever its state. A collapsed ordinary node (1101) gets 1, a
    // collapsed group (1111) gets 4, and leaves of either kind get 3.
    const std::int64_t v = field->AsInteger();
    const int s = TTreeMakerBase::NodeState(v);
    if (TTreeMakerBase::Level(v) == 0)
      image = 0;
    else if (TTreeMakerBase::Kind(v) == 1)
      image = s == 1 ? 4 : s == 2 ? 5 : 3;
    else
      image = s == 1 ? 1 : s == 2 ? 2 : 3;
  }
};

}  // namespace

// The handlers read the state field at each call, so a fold needs no message to the column. Clicks
// on a node come back through NodeSetNodeState by way of a captured pointer to the maker, which is
// why the destructor has to clear that handler.
TTreeMakerBase::TTreeMakerBase(TNodeColumn* column, TField* stateField, const std::string& mask)
    : column_(column), stateField_(stateField), mask_(mask) {
  if (column_) {
    TField* f = stateField_;
    column_->OnGetLevel = [f](TNodeColumn*, int& level) { level = Level(f->AsInteger()); };
    // An image handler set by the caller is kept, and ownImageHandler_ then stays false so that
    // the destructor leaves it in place.
    if (!column_->OnGetNodeImage) {
      column_->OnGetNodeImage = TNodeImageHook{this, f};
      ownImageHandler_ = true;
    }
    column_->OnGetNodeState = [f](TNodeColumn*, bool& hasChildren, bool& expanded) {
      const int s = NodeState(f->AsInteger());
      hasChildren = s == 1 || s == 2;
      expanded = s == 2;
    };
    column_->OnNodeStateChange = [this](TNodeColumn*, bool expanded) { NodeSetNodeState(expanded ? 2 : 1); };
    column_->OnGetNodeText = [](TNodeColumn*, std::string& text) { text.clear(); };
  }
  if (!mask_.empty()) {
    // One level per "."-separated group; the cuts from the end.
    std::vector<std::string> groups = split(mask_, '.');
    levelCount_ = static_cast<int>(groups.size());
    cuts_.assign(static_cast<std::size_t>(levelCount_), 0);
    // cuts_[j] counts the characters to the right of the j-th group, so a code of level j ends in
    // at least that many zeros. For "000.00.000" the walk from the end meets the dots after 3 and
    // 5 characters, giving cuts_[2] = 3, cuts_[1] = 5 and cuts_[0] = 0, with a width of 8.
    int count = 0, level = levelCount_ - 1;
    for (auto it = mask_.rbegin(); it != mask_.rend(); ++it) {
      if (*it != '.') {
        ++count;
      } else if (level >= 1) {
        cuts_[static_cast<std::size_t>(level--)] = count;
      }
    }
    for (char c : mask_)
      if (c != '.' && c != '>' && c != '<') ++width_;
  }
  if (stateField_ && stateField_->DataSet()) CheckDataFieldInIndexFieldNames();
}

// The handlers and the record filter use this object or its field, so they are taken off before it
// goes. The dataset loses its filter text and hook even if the maker did not set them. Destructors
// are noexcept by default, so without the catch a throwing dataset would end the program.
TTreeMakerBase::~TTreeMakerBase() {
  if (column_) {
    column_->OnGetLevel = nullptr;
    column_->OnGetNodeState = nullptr;
    column_->OnNodeStateChange = nullptr;
    column_->OnGetNodeText = nullptr;
    if (ownImageHandler_) {
      // Another maker may have put its own hook on the column since; the type and the maker
      // pointer together show whether the handler is still this one's.
      const auto* hook = column_->OnGetNodeImage.target<TNodeImageHook>();
      if (hook && hook->maker == this) column_->OnGetNodeImage = nullptr;
    }
  }
  if (TStaticSet* ds = stateField_ ? stateField_->DataSet() : nullptr) {
    try {
      ds->SetFiltered(false);
      ds->SetFilter("");
      ds->SetOnFilterRecord(nullptr);
    } catch (...) {
      // A dataset that cannot drop its filter keeps it.
    }
  }
}

TStaticSet& TTreeMakerBase::GetStaticSet() const {
  TStaticSet* ds = stateField_ ? stateField_->DataSet() : nullptr;
  if (!ds) throw Exception("TTreeMaker.GetStaticSet: nil");
  return *ds;
}

// Both texts are wrapped in ";" and compared in upper case, so "_Tree" is not taken as present in
// "_Tree2". An index of "Код" becomes "Код;_Tree", where the state only breaks ties between equal
// codes.
void TTreeMakerBase::CheckDataFieldInIndexFieldNames() {
  TStaticSet& ds = GetStaticSet();
  // A state field without values of its own in the records (an expression)
  // cannot be indexed; building the tree refuses it (StateSector).
  if (!stateField_->Sector()) return;
  const std::string name = stateField_->FieldName();
  const std::string index = ds.IndexFieldNames();
  if (index.empty())
    ds.SetIndexFieldNames(name);
  else if ((";" + upper(index) + ";").find(";" + upper(name) + ";") == std::string::npos)
    ds.SetIndexFieldNames(index + ";" + name);
}

TSector& TTreeMakerBase::StateSector() const {
  TStaticSet& ds = GetStaticSet();
  TSector* s = ds.Relation().FindSector(stateField_->FieldName());
  if (!s) throw Exception("Дерево не создано : сектор с именем " + stateField_->FieldName() + " не найден");
  return *s;
}

// The result is a snapshot: records appended afterwards are not in it, and deleted ones are left
// out. The sort follows the dataset's index by hand, a leading "-" meaning descending and names
// without a sector being skipped. It is stable, so records with equal keys, or an index without
// usable keys, keep the relation's order.
std::vector<TRecordBuffer> TTreeMakerBase::Ordered() const {
  TStaticSet& ds = GetStaticSet();
  TRelation& rel = ds.Relation();
  // The record list holds the records in view: without the record filter
  // it holds them all.
  TFilterRecordHook hook = ds.OnFilterRecord();
  if (hook) ds.SetOnFilterRecord(nullptr);
  std::vector<TRecordBuffer> list;
  for (int i = 0; i < rel.RecordCount(); ++i) {
    TRecordBuffer b = rel.Buffer(i);
    if (rel.UpdateStatus(b) != usDeleted) list.push_back(b);
  }
  if (hook) ds.SetOnFilterRecord(std::move(hook));
  std::vector<std::pair<TSector*, bool>> keys;
  for (std::string name : split(ds.IndexFieldNames(), ';')) {
    const bool desc = !name.empty() && name[0] == '-';
    if (desc) name.erase(0, 1);
    if (TSector* s = rel.FindSector(name)) keys.emplace_back(s, desc);
  }
  std::stable_sort(list.begin(), list.end(), [&](TRecordBuffer a, TRecordBuffer b) {
    for (const auto& [s, desc] : keys) {
      const int c = s->Compare(a, b);
      if (c != 0) return desc ? c > 0 : c < 0;
    }
    return false;
  });
  return list;
}

// Looks the sector up by name on each call, and so throws when the state field has none.
std::int64_t TTreeMakerBase::Value(TRecordBuffer b) const { return StateSector().GetBufInt64(b); }
void TTreeMakerBase::SetValue(TRecordBuffer b, std::int64_t v) { StateSector().SetBufInteger(b, v); }

// A record whose state is 0 is hidden. Without a state sector the records are shown, where
// StateSector would throw.
bool TTreeMakerBase::FilterRecord(TRecordBuffer buffer) const {
  TSector* s = GetStaticSet().Relation().FindSector(stateField_->FieldName());
  return !s || Shown(s->GetBufInt64(buffer)) != 0;
}

// Zeros go on the left: with width 8, "1200000" becomes "01200000". A longer code is left as it
// is.
std::string TTreeMakerBase::appendZeros(std::string code) const {
  if (static_cast<int>(code.size()) < width_) code.insert(0, static_cast<std::size_t>(width_) - code.size(), '0');
  return code;
}

// Gives the part of a code that a whole branch shares. With "000.00.000", "12345678" gives "123"
// at level 1 and "12345" at level 2; at level 3 nothing is cut.
std::string TTreeMakerBase::prefix(const std::string& code, int level) const {
  const int cut = level >= 0 && level < levelCount_ ? cuts_[static_cast<std::size_t>(level)] : 0;
  return code.substr(0, code.size() > static_cast<std::size_t>(cut) ? code.size() - static_cast<std::size_t>(cut) : 0);
}

// The trailing zeros decide the level. With "000.00.000", "12345000" has 3 of them, fewer than
// cuts_[1] = 5 but enough for cuts_[2] = 3, so it is level 2; "12345678" passes no cut and gets
// the last level. A code of zeros alone is the root, and without a mask the result is 0.
int TTreeMakerBase::GetLevelByValue(const std::string& value) const {
  const std::string code = appendZeros(value);
  std::size_t t = 0;
  while (t < code.size() && code[code.size() - 1 - t] == '0') ++t;
  if (t == code.size()) return 0;
  for (int j = 1; j < levelCount_; ++j)
    if (static_cast<int>(t) >= cuts_[static_cast<std::size_t>(j)]) return j;
  return levelCount_;
}

// A record filter already present stays and decides what is shown, so a second build does not
// replace the first one's hook.
void TTreeMakerBase::installFilter() {
  TStaticSet& ds = GetStaticSet();
  if (!ds.OnFilterRecord()) ds.SetOnFilterRecord([this](TStaticSet&, TRecordBuffer b) { return FilterRecord(b); });
  ds.SetFiltered(true);
}

// Leaves the view as it is between BeginUpdate and EndUpdate, so that a batch of changes does not
// rebuild it at each step.
void TTreeMakerBase::refresh() {
  TStaticSet& ds = GetStaticSet();
  if (ds.UpdateCount() == 0) ds.RefreshView();
}

void TTreeMakerBase::BuildTree(bool goFirst) {
  buildByCodes();
  if (goFirst) GetStaticSet().First();
}

// String codes are first brought to full width; then the records are read from last to first, so
// that the record after the current one already tells whether it has children. Numeric codes keep
// the caller's index, which must therefore sort by code. An empty set returns before the filter is
// installed.
void TTreeMakerBase::buildByCodes() {
  TStaticSet& ds = GetStaticSet();
  TRelation& rel = ds.Relation();
  TField* codeField = ds.FindField(CodeFieldName);
  // 1. String codes are padded with zeros and the set ordered by them.
  if (codeField && codeField->DataType() == TFieldType::ftString) {
    // The index is taken off so that no order depends on codes while they are rewritten;
    // afterwards the code field replaces whatever index the caller had. Putting the update status
    // back keeps the padding from counting as an edit.
    ds.SetIndexFieldNames("");
    if (TSector* code = rel.FindSector(CodeFieldName)) {
      for (TRecordBuffer b : Ordered()) {
        const int status = ds.UpdateStatusOf(b);
        code->SetBufString(b, appendZeros(code->GetBufString(b)));
        ds.SetUpdateStatus(b, status);
      }
    }
    ds.SetIndexFieldNames(CodeFieldName);
  }
  // 2., 3.
  CheckDataFieldInIndexFieldNames();
  TSector& state = StateSector();
  TSector* code = rel.FindSector(CodeFieldName);
  if (!code) throw Exception("Немогу построить дерево классификатора : не найдено поле " + CodeFieldName);
  TSector* name = rel.FindSector(NameFieldName);
  // 4.
  std::vector<TRecordBuffer> list = Ordered();
  if (list.empty()) return;
  ds.BeginUpdate();
  try {
    if (levelCount_ > 0) {
      const std::string zeros(static_cast<std::size_t>(width_), '0');
      // 6. The root.
      const bool hasRoot = std::any_of(list.begin(), list.end(),
                                       [&](TRecordBuffer b) { return appendZeros(code->GetBufString(b)) == zeros; });
      // The snapshot does not see the appended root, so it is put in front by hand and the
      // backward pass reaches it last. 201 is level 0, expanded and shown. Its K digit is 0, so
      // ResetTree does not remove it and a later build finds it again.
      if (!hasRoot) {
        TRecordBuffer b = ds.AppendBuffer(usUnmodified);
        writeCode(*code, b, zeros);
        if (name) name->SetBufString(b, kNoName);
        state.SetBufInteger(b, 201);
        list.insert(list.begin(), b);
      }
      // 7. From the last record to the first.
      std::string remCode = zeros, remName;
      // The rem variables describe the record handled before this one, which is the next in index
      // order. Starting from level 0 makes the last record a leaf.
      int remLevel = 0;
      for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const TRecordBuffer b = *it;
        const std::string c = appendZeros(code->GetBufString(b));
        const int l = GetLevelByValue(c);
        // A record is a parent only if the next one is deeper and shares its prefix; the root
        // skips the prefix test, as it stands above all codes. A root with children starts
        // expanded and other parents collapsed, which is why levels 0 and 1 are shown: a parent
        // gets 1101 at level 1 and 2100 at level 2.
        int s;
        if (l >= remLevel || (l > 0 && prefix(c, l) != prefix(remCode, l)))
          s = 3;
        else
          s = l > 0 ? 1 : 2;
        state.SetBufInteger(b, s * 100 + l * 1000 + (l < 2 ? 1 : 0));
        // Fills the levels missing between this record and the next, deepest first. With
        // "000.00.000", "12300000" followed by "12345678" lacks level 2, so "12345000" is added
        // with state 2110; at level 1 both share "123" and the loop stops. A group takes the name
        // of the record that revealed the gap.
        for (int i = remLevel - 1; i >= 1; --i) {
          if (l >= i && prefix(c, i) == prefix(remCode, i)) break;
          std::string groupCode = prefix(remCode, i);
          groupCode.append(static_cast<std::size_t>(std::max(0, width_ - static_cast<int>(groupCode.size()))), '0');
          TRecordBuffer g = ds.AppendBuffer(usUnmodified);
          writeCode(*code, g, groupCode);
          if (name) name->SetBufString(g, remName);
          state.SetBufInteger(g, i * 1000 + 110 + (i < 2 ? 1 : 0));
        }
        remCode = c;
        remLevel = l;
        remName = name ? name->GetBufString(b) : std::string();
      }
    }
  } catch (...) {
    installFilter();
    ds.EndUpdate();
    throw;
  }
  // Here and in the catch the filter is set before the update ends, so the view comes back already
  // filtered.
  installFilter();
  ds.EndUpdate();
}

// Replaces the S digit alone, 1101 becoming 1201 on expanding, and then passes the new visibility
// down. list must be in index order, since a subtree is read as the run of deeper records after
// the node.
void TTreeMakerBase::setNodeState(const std::vector<TRecordBuffer>& list, std::size_t p, int newState) {
  const std::int64_t v = Value(list[p]);
  SetValue(list[p], v - NodeState(v) * 100 + newState * 100);
  const int shown = newState == 2 ? 1 : 0;
  // Walks the subtree of the node at position node; answers the position
  // after it.
  std::function<std::size_t(std::size_t, bool)> walk = [&](std::size_t node, bool visit) -> std::size_t {
    const int level = Level(Value(list[node]));
    std::size_t q = node + 1;
    while (q < list.size() && Level(Value(list[q])) > level) {
      const std::int64_t cv = Value(list[q]);
      // Visibility passes on only through children that are themselves expanded. A collapsed child
      // is shown or hidden but its own subtree is skipped, and inner S digits are not touched, so
      // reopening a node brings its subtree back as it was.
      if (visit && Level(cv) == level + 1) {
        SetValue(list[q], cv - Shown(cv) + shown);
        q = walk(q, NodeState(cv) == 2);
      } else {
        q = walk(q, false);
      }
    }
    return q;
  };
  walk(p, true);
}

// Acts on the dataset's current record and does nothing if that is not among the live ones. The
// position is set again at the end because refreshing the view may move it.
void TTreeMakerBase::NodeSetNodeState(int newState) {
  if (newState != 1 && newState != 2) return;
  TStaticSet& ds = GetStaticSet();
  const TRecordBuffer cur = ds.CurrentBuffer();
  const std::vector<TRecordBuffer> list = Ordered();
  auto it = std::find(list.begin(), list.end(), cur);
  if (it == list.end()) return;
  setNodeState(list, static_cast<std::size_t>(it - list.begin()), newState);
  refresh();
  ds.GotoBookmark(cur);
}

// Climbs from the record to its parents. For a hidden 3300 under 2100 under 1101, the first step
// makes the parent 2200 and the record 3301, the second makes 1201 and 2201, and the loop ends
// because 1201 is shown. Opening the lower node first works because the upper one passes
// visibility on through expanded children.
void TTreeMakerBase::ExpandToCurrentRecord() {
  TStaticSet& ds = GetStaticSet();
  const std::vector<TRecordBuffer> list = Ordered();
  auto it = std::find(list.begin(), list.end(), ds.CurrentBuffer());
  if (it == list.end()) return;
  std::size_t p = static_cast<std::size_t>(it - list.begin());
  TRecordBuffer last = NoBuffer;
  ds.BeginUpdate();
  try {
    while (Shown(Value(list[p])) == 0) {
      const int want = Level(Value(list[p])) - 1;
      std::size_t q = p;
      bool found = false;
      while (q > 0) {
        --q;
        // The nearest earlier record one level up is the parent. If there is none, as for a root,
        // the climb ends with what has been expanded so far.
        if (Level(Value(list[q])) == want) {
          found = true;
          break;
        }
      }
      if (!found) break;
      setNodeState(list, q, 2);
      last = list[q];
      p = q;
    }
  } catch (...) {
    ds.EndUpdate();
    throw;
  }
  ds.EndUpdate();
  // The dataset ends on the topmost ancestor that was expanded, not on the record it started from;
  // if nothing was expanded it does not move.
  if (last != NoBuffer) ds.GotoBookmark(last);
}

// ---------------------------------------------------------------------------

void TTreeMaker::ResetTree(bool filtered) {
  TStaticSet& ds = GetStaticSet();
  ds.SetOnFilterRecord(nullptr);
  if (levelCount_ > 0 && ds.Active()) {
    TSector* state = ds.Relation().FindSector(stateField_->FieldName());
    if (state) {
      // The inserted group records are the ones the filter shows; clearing
      // removes them.
      ds.SetOnFilterRecord([state](TStaticSet&, TRecordBuffer b) { return Kind(state->GetBufInt64(b)) == 1; });
      try {
        ds.SetFiltered(true);
        ds.Clear();
      } catch (...) {
        ds.SetOnFilterRecord(nullptr);
        throw;
      }
      ds.SetOnFilterRecord(nullptr);
    }
  }
  ds.SetFiltered(filtered);
}

// ---------------------------------------------------------------------------

namespace {
// "0;00;0" -> "0.00.0": each field one group.
std::string combinedMask(const std::string& maskList) {
  // Dots inside a field's own mask are dropped, so "0.0;00" becomes "00.00" and a field stays one
  // level.
  std::string out;
  for (char c : maskList)
    if (c == ';')
      out += '.';
    else if (c != '.')
      out += c;
  return out;
}
}  // namespace

TTreeMakerByManyFields::TTreeMakerByManyFields(TNodeColumn* column, TField* stateField,
                                               const std::string& codeFieldNames, const std::string& nameFieldNames,
                                               const std::string& maskList)
    : TTreeMaker(column, stateField, combinedMask(maskList)), codeFields_(codeFieldNames), nameFields_(nameFieldNames) {
  // The base leaves cuts_[0] at 0; here it has to be the full width so that BuildTree can take the
  // first field's width as a difference of cuts.
  if (!cuts_.empty()) cuts_[0] = width_;
}

// Follows the same backward pass as buildByCodes over a code joined from several fields. The
// fields are not padded in the records and the caller's index is only extended, so that index must
// already sort by the code fields in order.
void TTreeMakerByManyFields::BuildTree(bool goFirst) {
  TStaticSet& ds = GetStaticSet();
  TRelation& rel = ds.Relation();
  CheckDataFieldInIndexFieldNames();
  TSector& state = StateSector();
  TSector* name = rel.FindSector("_Name");
  std::vector<TSector*> codes, names;
  for (const std::string& f : split(codeFields_, ';')) {
    TSector* s = rel.FindSector(f);
    if (!s) throw Exception("Не могу построить дерево классификации: не найдено поле " + f);
    codes.push_back(s);
  }
  // A name field the set lacks gives empty names at its level.
  for (const std::string& f : split(nameFields_, ';')) names.push_back(rel.FindSector(f));
  // The width of each code field from the cuts.
  std::vector<int> widths;
  // Masks "0;00;0" give cuts 4, 3, 1 and so widths 4-3 = 1, 3-1 = 2 and, for the last field, 1.
  for (std::size_t k = 0; k < codes.size(); ++k) {
    const int cut = k < cuts_.size() ? cuts_[k] : 0;
    const int next = k + 1 < cuts_.size() ? cuts_[k + 1] : 0;
    widths.push_back(k + 1 < codes.size() ? cut - next : cut);
  }
  auto pad = [](std::string v, int w) {
    if (static_cast<int>(v.size()) < w) v.insert(0, static_cast<std::size_t>(w) - v.size(), '0');
    return v;
  };
  // With widths 1, 2, 1 the values "1", "2", "0" join to "1020", which GetLevelByValue puts at
  // level 2. Padding each field keeps the digits at the places the cuts expect.
  auto fullCode = [&](TRecordBuffer b) {
    std::string c;
    for (std::size_t k = 0; k < codes.size(); ++k) c += pad(codes[k]->GetBufString(b), widths[k]);
    return c;
  };
  // The reverse of fullCode: "1020" is stored as "1", "02" and "0". Fields beyond the end of the
  // code get zeros.
  auto writeCodes = [&](TRecordBuffer b, const std::string& full) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < codes.size(); ++k) {
      const std::size_t w = static_cast<std::size_t>(std::max(0, widths[k]));
      writeCode(*codes[k], b, at < full.size() ? full.substr(at, w) : std::string(w, '0'));
      at += w;
    }
  };
  std::vector<TRecordBuffer> list = Ordered();
  if (!list.empty() && levelCount_ > 0) {
    ds.BeginUpdate();
    try {
      const std::string zeros(static_cast<std::size_t>(width_), '0');
      if (std::none_of(list.begin(), list.end(), [&](TRecordBuffer b) { return fullCode(b) == zeros; })) {
        TRecordBuffer b = ds.AppendBuffer(usUnmodified);
        writeCodes(b, zeros);
        if (name) name->SetBufString(b, kNoName);
        state.SetBufInteger(b, 201);
        list.insert(list.begin(), b);
      }
      std::string remCode = zeros;
      std::vector<std::string> remNames(names.size());
      int remLevel = 0;
      for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const TRecordBuffer b = *it;
        const std::string c = fullCode(b);
        const int l = GetLevelByValue(c);
        int s;
        if (l >= remLevel || (l > 0 && prefix(c, l) != prefix(remCode, l)))
          s = 3;
        else
          s = l > 0 ? 1 : 2;
        state.SetBufInteger(b, s * 100 + l * 1000 + (l < 2 ? 1 : 0));
        for (int i = remLevel - 1; i >= 1; --i) {
          if (l >= i && prefix(c, i) == prefix(remCode, i)) break;
          std::string groupCode = prefix(remCode, i);
          groupCode.append(static_cast<std::size_t>(std::max(0, width_ - static_cast<int>(groupCode.size()))), '0');
          TRecordBuffer g = ds.AppendBuffer(usUnmodified);
          writeCodes(g, groupCode);
          // A group at level i is named from the i-th name field of the record that revealed it,
          // so each level keeps its own names. With fewer name fields than levels the deeper
          // groups get no name.
          if (name && static_cast<std::size_t>(i) <= remNames.size()) name->SetBufString(g, remNames[static_cast<std::size_t>(i - 1)]);
          state.SetBufInteger(g, i * 1000 + 110 + (i < 2 ? 1 : 0));
        }
        remCode = c;
        remLevel = l;
        for (std::size_t k = 0; k < names.size(); ++k) remNames[k] = names[k] ? names[k]->GetBufString(b) : std::string();
      }
    } catch (...) {
      installFilter();
      ds.EndUpdate();
      throw;
    }
    installFilter();
    ds.EndUpdate();
  }
  if (goFirst) ds.First();
}

// ---------------------------------------------------------------------------

TTreeMaker2::TTreeMaker2(TNodeColumn* column, TField* stateField, const std::string& mask)
    : TTreeMakerBase(column, stateField, mask) {
  if (TStaticSet* ds = stateField ? stateField->DataSet() : nullptr) ds->SetOptions(ds->Options() & ~kTreeMaker2DroppedOption);
}

// Runs front to back: expanding a node shows its children, and the loop then meets them as shown
// and collapsed and expands them too, so one pass opens all levels. The position is kept if its
// bookmark is still valid.
void TTreeMaker2::FullExpand(bool whole) {
  TStaticSet& ds = GetStaticSet();
  const TBookmark bm = ds.GetBookmark();
  ds.DisableControls();
  try {
    const std::vector<TRecordBuffer> list = Ordered();
    std::size_t from = 0, to = list.size();
    if (!whole) {
      auto it = std::find(list.begin(), list.end(), ds.CurrentBuffer());
      // On a leaf the range is empty and only the refresh runs. Otherwise the node itself is
      // opened first, so that its children are shown when the loop starts after it.
      if (it == list.end() || (NodeState(Value(*it)) != 1 && NodeState(Value(*it)) != 2)) to = 0;
      else {
        from = static_cast<std::size_t>(it - list.begin());
        const int level = Level(Value(*it));
        to = from + 1;
        while (to < list.size() && Level(Value(list[to])) > level) ++to;
        if (NodeState(Value(list[from])) == 1) setNodeState(list, from, 2);
        ++from;
      }
    }
    for (std::size_t p = from; p < to; ++p) {
      const std::int64_t v = Value(list[p]);
      if (Shown(v) && NodeState(v) == 1) setNodeState(list, p, 2);
    }
    refresh();
  } catch (...) {
    ds.EnableControls();
    throw;
  }
  if (ds.BookmarkValid(bm)) ds.GotoBookmark(bm);
  ds.EnableControls();
}

// Runs back to front, the reverse of FullExpand. Collapsing a parent first would hide its
// children, and the test for shown nodes would then pass them over and leave them expanded.
void TTreeMaker2::FullCollapse(bool whole) {
  TStaticSet& ds = GetStaticSet();
  ds.DisableControls();
  try {
    const std::vector<TRecordBuffer> list = Ordered();
    TRecordBuffer end = NoBuffer;
    if (whole) {
      for (std::size_t p = list.size(); p-- > 0;) {
        const std::int64_t v = Value(list[p]);
        if (Shown(v) && NodeState(v) == 2) setNodeState(list, p, 1);
      }
      // The root has been collapsed as well (201 becomes 101), so the cursor goes to the first
      // record instead of one that may now be hidden.
      refresh();
      ds.First();
    } else {
      auto it = std::find(list.begin(), list.end(), ds.CurrentBuffer());
      if (it != list.end() && (NodeState(Value(*it)) == 1 || NodeState(Value(*it)) == 2)) {
        const std::size_t node = static_cast<std::size_t>(it - list.begin());
        const int level = Level(Value(*it));
        std::size_t last = node;
        while (last + 1 < list.size() && Level(Value(list[last + 1])) > level) ++last;
        for (std::size_t p = last; p > node; --p) {
          const std::int64_t v = Value(list[p]);
          if (Shown(v) && NodeState(v) == 2) setNodeState(list, p, 1);
        }
        // The node comes last, after its descendants, and is collapsed even if it was so already;
        // the cursor ends on it.
        setNodeState(list, node, 1);
        end = list[node];
        refresh();
        ds.GotoBookmark(end);
      }
    }
  } catch (...) {
    ds.EnableControls();
    throw;
  }
  ds.EnableControls();
}

// An expanded node at level 0 shows level 1, hence the + 1. An expanded node inside a collapsed
// branch is hidden and does not count.
int TTreeMaker2::GetMaximumVisibleTreeLevel() const {
  int result = 0;
  for (TRecordBuffer b : Ordered()) {
    const std::int64_t v = Value(b);
    if (Shown(v) && NodeState(v) == 2) result = std::max(result, Level(v) + 1);
  }
  return result;
}

// ---------------------------------------------------------------------------

TIDParentIDTreeMaker::TIDParentIDTreeMaker(TNodeColumn* column, TField* stateField)
    : TTreeMaker2(column, stateField, "") {}

// The first record becomes the root whatever its ParentID says, and levels spread from it in index
// order. A parent must come before its children: one reached only after its own turn passes
// nothing on, and its children stay at 0, hidden.
void TIDParentIDTreeMaker::BuildTree(bool goFirst) {
  TStaticSet& ds = GetStaticSet();
  CheckDataFieldInIndexFieldNames();
  TSector& state = StateSector();
  TRelation& rel = ds.Relation();
  TSector* id = rel.FindSector("ID_");
  TSector* parent = rel.FindSector("ParentID");
  if (!id || !parent) throw Exception("Немогу построить дерево, т.к. не заданы поля ID, ParentID");
  const std::vector<TRecordBuffer> list = Ordered();
  if (!list.empty()) {
    ds.DisableControls();
    ds.BeginUpdate();
    try {
      // Keyed by the parent's identifier as text, so that ID_ and ParentID are compared in the
      // same form. Records without a parent are not entered and, apart from the root, stay hidden.
      std::multimap<std::string, TRecordBuffer> children;
      for (TRecordBuffer b : list) {
        state.SetBufInteger(b, 0);
        if (!parent->BufIsNull(b)) children.emplace(parent->GetBufString(b), b);
      }
      state.SetBufInteger(list.front(), 201);
      for (TRecordBuffer x : list) {
        // Records never reached are no parents either.
        if (id->BufIsNull(x) || state.GetBufInt64(x) == 0) continue;
        const int level = Level(state.GetBufInt64(x));
        auto [lo, hi] = children.equal_range(id->GetBufString(x));
        for (auto it = lo; it != hi; ++it) {
          const TRecordBuffer y = it->second;
          // The root may name itself or a descendant as its parent; it must keep 201 and not be
          // given a deeper level.
          if (y == list.front()) continue;
          // A child with children of its own starts collapsed, otherwise it is a leaf. Under the
          // root that gives 1101 or 1301, one level further down 2100 or 2300.
          const int h = !id->BufIsNull(y) && children.count(id->GetBufString(y)) ? 1 : 3;
          state.SetBufInteger(y, (level + 1) * 1000 + h * 100 + (level == 0 ? 1 : 0));
        }
      }
    } catch (...) {
      installFilter();
      ds.EndUpdate();
      ds.EnableControls();
      throw;
    }
    installFilter();
    ds.EndUpdate();
    ds.EnableControls();
  }
  if (goFirst) ds.First();
}

}  // namespace vt
