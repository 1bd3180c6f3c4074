/*
 * Turns the layout of a grid (column order, widths, flags, sorting, grouping) into one comma text
 * and back, and works out the registry node and entry name belonging to a layer's grid. On saving,
 * each column with a field name becomes one or more "name=key:value\key:value" lines, and the
 * grouping goes into a line named by a single backslash. Restoring looks lines up by name, splits
 * their attributes with the same key table and applies them inside one layout bracket. Separate
 * helpers read and rewrite single "name=value" lines within a registry entry's text. These parts
 * share no mutable state; a caller joins them by passing the text along.
 */
#include "lib/screens/ControlState.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/GeneralUtils.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "platform/grid/Grid.h"
#include "platform/grid/Inspector.h"
#include "platform/host/Registry.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kGrouping = "Группировка";
constexpr const char* kPickListKey = "СписокВозможныхЗначений";
// Column attributes in the order they are written.
const std::vector<std::string>& ColumnKeys() {
  // The parser knows only these keys, so an attribute added to ColumnState must be added here too.
  // With "Ширина:80\X:1" and X not listed, the width's value would be read as "80\X:1", fail as a
  // number and be skipped.
  static const std::vector<std::string> keys = {"Индекс",
                                                "Видимость",
                                                "Ширина",
                                                "Марка",
                                                "ТекстовоеЗначениеПоУмолчанию",
                                                "ЗначениеОтметкиПоУмолчанию",
                                                "Свернуто",
                                                "Зафиксировано",
                                                "СтильШрифтаЗаголовка",
                                                "Сортировка",
                                                kPickListKey};
  return keys;
}

std::string NameOf(const std::string& line) {
  const auto eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

// Cuts at the first "=", so a value may itself contain "=": "a=b=c" gives "b=c".
std::string ValueOf(const std::string& line) {
  const auto eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// The value of the first line of the name (case ignored); empty when none.
std::string LookUp(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& l : lines)
    if (l.find('=') != std::string::npos && SameText(NameOf(l), name)) return ValueOf(l);
  return {};
}

// Sets a line: replaces the first line of the name or appends one; an
// empty value deletes the first line of the name.
void SetLine(std::vector<std::string>& lines, const std::string& name, const std::string& value) {
  // Lines without "=" are never matched and stay as they are. A replaced line takes the caller's
  // spelling of the name: "width=5" set with "Width" and "7" becomes "Width=7".
  auto it = std::find_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find('=') != std::string::npos && SameText(NameOf(l), name); });
  if (value.empty()) {
    if (it != lines.end()) lines.erase(it);
  } else if (it != lines.end()) {
    *it = name + "=" + value;
  } else {
    lines.push_back(name + "=" + value);
  }
}

// The whole text must be a number. For "12px" the result is false although out already holds 12,
// so callers have to test the result before using out. Empty text and overflow also give false.
bool ToInt(const std::string& text, int& out) {
  const char* b = text.data();
  const char* e = b + text.size();
  // std::from_chars does not accept a leading plus sign, so it is stepped over here.
  if (b != e && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && p == e && b != e;
}

// The columns a state names: every column of the grid in its order, the
// hidden ones too (hiding a column is part of the arrangement), so that
// "Индекс" is a column's position among them all.
std::vector<TColumn*> StateColumns(const TCoolGrid& grid) {
  std::vector<TColumn*> out;
  out.reserve(static_cast<std::size_t>(grid.ColumnCount()));
  for (int i = 0; i < grid.ColumnCount(); ++i) out.push_back(grid.Columns(i));
  return out;
}

// Writes flags as 1 or 0 and joins the attributes with backslashes, so the third column, visible
// and 80 wide, starts "Индекс:2\Видимость:1\Ширина:80".
std::string ColumnState(const TColumn& c, int index) {
  std::vector<std::string> a = {
      "Индекс:" + std::to_string(std::max(index, 0)),
      std::string("Видимость:") + (c.Visible() ? "1" : "0"),
      "Ширина:" + std::to_string(c.Width),
      std::string("Марка:") + (c.Title.Marked ? "1" : "0"),
      "ТекстовоеЗначениеПоУмолчанию:" + c.DefaultText,
      "ЗначениеОтметкиПоУмолчанию:" + std::to_string(MultiCheckToInt(IntToMultiCheck(c.DefaultCheckState))),
      std::string("Свернуто:") + (c.Title.Collapsed ? "1" : "0"),
      std::string("Зафиксировано:") + (c.Fixed ? "1" : "0"),
      "СтильШрифтаЗаголовка:" + std::to_string(c.Title.FontStyle & 15u),
      "Сортировка:" + std::to_string(static_cast<int>(c.Title.Sort)),
  };
  // The list is left out when the column lacks the option or has no lines; a restore then finds no
  // such attribute and keeps the list the column has at that time.
  if ((c.Options & coPickList) && !c.PickList.empty()) {
    std::string text;
    for (const std::string& line : c.PickList) text += line + "\r\n";
    a.push_back(std::string(kPickListKey) + ":" + StrToSlash(text));
  }
  return Join(a, "\\");
}

// Splits "key:value\key:value..." into pairs: a value runs up to the next
// backslash that starts one of the keys followed by ":"; the pick list,
// written last, runs to the end.
std::vector<std::pair<std::string, std::string>> Attributes(const std::string& text,
                                                           const std::vector<std::string>& keys) {
  // Example: "ТекстовоеЗначениеПоУмолчанию:a\b\Ширина:80" gives the text "a\b" and the width "80",
  // because "b" after the first backslash starts no key.
  std::vector<std::pair<std::string, std::string>> out;
  // The key that starts at p followed by ":" (empty when none).
  auto keyAt = [&](std::size_t p) -> std::string {
    for (const std::string& k : keys)
      if (text.compare(p, k.size(), k) == 0 && p + k.size() < text.size() && text[p + k.size()] == ':') return k;
    return {};
  };
  // The next backslash from p on that starts "key:".
  auto nextItem = [&](std::size_t p) {
    for (std::size_t q = text.find('\\', p); q != std::string::npos; q = text.find('\\', q + 1))
      if (!keyAt(q + 1).empty()) return q;
    return text.size();
  };
  std::size_t p = 0;
  while (p < text.size()) {
    const std::string key = keyAt(p);
    if (key.empty()) {  // not an attribute: skipped
      const std::size_t end = nextItem(p);
      p = end + 1;
      continue;
    }
    const std::size_t start = p + key.size() + 1;
    const std::size_t end = key == kPickListKey ? text.size() : nextItem(start);
    out.emplace_back(key, text.substr(start, end - start));
    // Steps over the separating backslash. After the last value p becomes the text's size plus
    // one, which ends the loop.
    p = end + 1;
  }
  return out;
}

// Moves a column to a position among the state's columns; a position at
// or beyond their number makes it the last.
void MoveToActiveIndex(TCoolGrid& grid, TColumn* c, int position) {
  const int last = grid.ColumnCount() - 1;
  // With three columns, position 5 becomes 2 and -4 becomes 0; the inner max keeps the upper bound
  // from falling below zero in a grid without columns.
  grid.MoveColumn(c, std::clamp(position, 0, std::max(last, 0)));
}

// Applies attributes in the order they stand in the text; one that is absent leaves that property
// of the column unchanged.
void ApplyColumnState(TCoolGrid& grid, TColumn* c, const std::string& state) {
  for (const auto& [key, value] : Attributes(state, ColumnKeys())) {
    if (SameText(key, kPickListKey)) {
      std::vector<std::string> lines;
      const std::string text = SlashToStr(value);
      std::size_t p = 0;
      // Each line was written with a closing line break, so the break at the end adds no empty
      // last line. An empty value clears the list.
      while (p < text.size()) {
        std::size_t e = text.find("\r\n", p);
        if (e == std::string::npos) e = text.size();
        lines.push_back(text.substr(p, e - p));
        p = e + 2;
      }
      c->PickList = std::move(lines);
      continue;
    }
    if (SameText(key, "ТекстовоеЗначениеПоУмолчанию")) {
      c->DefaultText = value;
      continue;
    }
    int n = 0;
    const bool number = ToInt(value, n);
    if (SameText(key, "ЗначениеОтметкиПоУмолчанию")) {
      // Unlike the numeric attributes below, a bad number here is not skipped but counts as 0. The
      // two conversions are the same as on writing.
      c->DefaultCheckState = MultiCheckToInt(IntToMultiCheck(number ? n : 0));
      continue;
    }
    if (!number) continue;  // a bad number skips its attribute only
    if (SameText(key, "Индекс")) {
      MoveToActiveIndex(grid, c, n);
    } else if (SameText(key, "Видимость")) {
      c->SetVisible(n > 0);
    } else if (SameText(key, "Ширина")) {
      c->Width = std::max(n, 0);
    } else if (SameText(key, "Марка")) {
      c->Title.Marked = n > 0;
    } else if (SameText(key, "Свернуто")) {
      c->Title.Collapsed = n > 0;
    } else if (SameText(key, "Зафиксировано")) {
      c->Fixed = n > 0;
    } else if (SameText(key, "СтильШрифтаЗаголовка")) {
      // Only the low four bits are kept, as on writing: 17 becomes 1.
      c->Title.FontStyle = static_cast<unsigned>(n) & 15u;
    } else if (SameText(key, "Сортировка")) {
      // A number outside the enumeration's range leaves the present sorting alone instead of being
      // cast to an invalid value.
      if (n >= sdNone && n <= sdDescending) c->Title.Sort = static_cast<TSortDirection>(n);
    }
  }
}

// Every part non-empty and neither "." nor "..".
bool SafeParts(const std::string& text, char sep) {
  for (const std::string& part : Split(text, sep, false, false)) {
    // A part containing either slash is refused as well. GetNodeByAlias turns dots into
    // backslashes, so "A.B\C.D" would otherwise add a node level the alias does not have.
    const std::string t = Trim(part);
    if (t.empty() || t == "." || t == ".." || part.find_first_of("\\/") != std::string::npos) return false;
  }
  return true;
}

}  // namespace

std::string SerializeCoolGridState(TCoolGrid* grid, const std::string& mapping) {
  if (!grid) return {};
  std::vector<std::string> grouping;
  for (const TGroupingItem& g : grid->GroupingList())
    grouping.push_back((g.Sign ? std::string(1, g.Sign) : std::string()) + g.FieldName);
  std::vector<std::string> lines;
  // The grouping's commas become semicolons because the whole state is itself a comma text;
  // RestoreCoolGridState turns them back.
  lines.push_back("\\=" + std::string(kGrouping) + ":" +
                  ReplaceAll(grouping.empty() ? std::string() : StringsToCommaText(grouping), ",", ";"));
  std::vector<std::string> map;
  // The mapping renames columns on writing. "A=X,Y;B=Z" becomes two lines, so column A is written
  // twice, as X and as Y, and B as Z. A column the mapping does not name keeps its own field name.
  if (!mapping.empty())
    for (const std::string& l : Split(ReplaceAll(mapping, ";", "\r\n"), '\n', false, false))
      map.push_back(l.empty() || l.back() != '\r' ? l : l.substr(0, l.size() - 1));
  const std::vector<TColumn*> columns = StateColumns(*grid);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const TColumn* c = columns[i];
    // A column without a field name could not be found again, so it gets no line, but i still
    // counts it and the other indexes stay true grid positions.
    if (c->FieldName.empty()) continue;
    const std::string state = ColumnState(*c, static_cast<int>(i));
    const std::string targets = map.empty() ? std::string() : LookUp(map, c->FieldName);
    if (targets.empty()) {
      lines.push_back(c->FieldName + "=" + state);
      continue;
    }
    for (const std::string& t : CommaTextToStrings(targets)) lines.push_back(t + "=" + state);
  }
  return StringsToCommaText(lines);
}

void RestoreCoolGridState(TCoolGrid* grid, const std::string& text) {
  if (!grid || text.empty()) return;
  const std::vector<std::string> lines = CommaTextToStrings(text);
  // Must be matched by EndLayout on every way out, hence the call in the handler before
  // rethrowing. ResortColumns runs only after a complete restore, once the layout is closed.
  grid->BeginLayout();
  try {
    const std::string gridLine = LookUp(lines, "\\");
    for (const auto& [key, value] : Attributes(gridLine, {kGrouping})) {
      if (!SameText(key, kGrouping)) continue;
      std::vector<std::string> kept;
      for (const std::string& name : CommaTextToStrings(ReplaceAll(value, ";", ","))) {
        const std::string field = !name.empty() && (name[0] == '+' || name[0] == '-') ? name.substr(1) : name;
        // Fields the grid no longer has are dropped and signs are kept: "+A;-B" without a column B
        // gives "+A". If nothing remains, the grid's present grouping is left as it is.
        if (!field.empty() && grid->ColumnByFieldName(field)) kept.push_back(name);
      }
      if (!kept.empty()) grid->SetGroupingText(Join(kept, ","));
    }
    for (const std::string& line : lines) {
      const std::string name = NameOf(line);
      if (name.empty() || name == "\\") continue;
      // Saved lines run in column order, so columns are placed from left to right: C,A,B with
      // saved order A,B,C becomes A,C,B and then A,B,C. When a name occurs twice, its first line
      // is applied both times.
      if (TColumn* c = grid->ColumnByFieldName(name)) ApplyColumnState(*grid, c, LookUp(lines, name));
    }
  } catch (...) {
    grid->EndLayout();
    throw;
  }
  grid->EndLayout();
  grid->ResortColumns();
}

// Appends to the path the caller passes in: "P" with alias "A.B.C" gives path "P\A\B" and entry
// "C". An alias without dots leaves the path alone. On failure neither output is changed.
bool GetNodeByAlias(std::string& path, std::string& entryName, const std::string& alias) {
  if (alias.empty() || !SafeParts(alias, '.')) return false;
  const auto dot = alias.rfind('.');
  entryName = dot == std::string::npos ? alias : alias.substr(dot + 1);
  if (dot != std::string::npos) path += "\\" + ReplaceAll(alias.substr(0, dot), ".", "\\");
  return true;
}

std::string GetEntryName(ILayer* layer) {
  const std::string master = layer ? layer->GetMasterLayerAlias() : std::string();
  // Without a layer the result is just "@".
  return "@" + master;
}

namespace {
// The caller must pass a non-null entry. A closing line break yields no extra empty line, so
// reading and rewriting an entry does not make it grow.
std::vector<std::string> EntryLines(IRegistryEntry* entry) {
  std::vector<std::string> lines;
  const std::string text = entry->AsString();
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t e = text.find("\r\n", p);
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(p, e - p));
    p = e + 2;
  }
  return lines;
}
}  // namespace

// Rewrites the entry's whole text to change one line. An empty value removes the line; removing
// the last one stores an empty string and leaves the entry itself in place.
void SetSubEntryByName(IRegistryEntry* entry, const std::string& name, const std::string& value) {
  if (!entry) return;
  std::vector<std::string> lines = EntryLines(entry);
  SetLine(lines, name, value);
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  entry->SetString(text);
}

// An absent name and a missing entry both give an empty string.
std::string GetSubEntryByName(IRegistryEntry* entry, const std::string& name) {
  return entry ? LookUp(EntryLines(entry), name) : std::string();
}

// Options path "R", branch "X\Y" and alias "A.B" give node "R\X\Y\A" and entry "B". The path is
// built in a local copy, so both outputs stay untouched when the result is false.
bool GridStatePlace(ILayer* layer, const std::string& branch, std::string& nodePath, std::string& entryName) {
  if (!layer) return false;
  std::string path = GetRegistryOptionsPath();
  if (path.empty()) return false;
  if (!branch.empty()) {
    if (!SafeParts(branch, '\\')) return false;
    path += "\\" + branch;
  }
  Ptr<ILayerDescription> d = layer->GetDescription();
  // The description's alias takes precedence; the layer's own is used only when there is no
  // description.
  const std::string alias = d ? d->GetAlias() : layer->GetAlias();
  if (!GetNodeByAlias(path, entryName, alias)) return false;
  nodePath = path;
  return true;
}

}  // namespace vt
