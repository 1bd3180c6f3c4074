#pragma once
// The state text of a layer grid: the user's arrangement of the columns
// (order, widths, visibility, fixing, sort marks, title marks and fonts,
// default values, pick lists) and the grouping of the rows as one line of
// comma text, and its place in the host's configuration registry.
//
// Text: comma text of name=value lines. First "\=Группировка:<grouping>"
// (the grouping list as comma text with "," turned into ";"), then one
// line per active column: field name (or each target of a column mapping),
// "=", the column's attributes "key:value" joined by "\":
//   Индекс, Видимость, Ширина, Марка, ТекстовоеЗначениеПоУмолчанию,
//   ЗначениеОтметкиПоУмолчанию, Свернуто, Зафиксировано,
//   СтильШрифтаЗаголовка, Сортировка[, СписокВозможныхЗначений]
// The last only for a column with the option coPickList and a pick list,
// whose lines are escaped by StrToSlash.
//
// The reader is the writer's exact inverse: an attribute's value runs up to
// the next "\" that starts a known key and ":", so a default text keeps its
// blanks, commas and quotes and a pick list (always last) keeps its escapes.
// Only a default text that itself holds "\<key>:" of a later attribute is
// cut there. A value that is not a number where a number is due skips that
// attribute; the others are still applied.
//
// Registry place: node "<root>\Пользователи\<login>[\<branch>]\<alias up
// to its last dot, dots as "\">", entry the alias's last part (kind 3),
// holding name=value lines separated by CR LF: "@" + the master layer's
// alias (or "@") = the state text. A login, branch or alias that would
// leave the user's node (a ".." or an empty part) gives no place: nothing
// is kept or read.

#include <string>

#include "platform/core/Interface.h"

namespace vt {

class TCoolGrid;
struct ILayer;
struct IRegistryEntry;

// The state text of the grid; empty without grid. mapping: name=value
// lines separated by ";" (field name = comma text of target names).
std::string SerializeCoolGridState(TCoolGrid* grid, const std::string& mapping);
// Applies a state text; nothing without grid or with an empty text.
void RestoreCoolGridState(TCoolGrid* grid, const std::string& text);

// Appends the node part of the alias (up to its last dot, dots as "\") to
// path and gives the entry name (the part after the last dot, or the whole
// alias). False when the alias has an empty part or a ".." part.
bool GetNodeByAlias(std::string& path, std::string& entryName, const std::string& alias);
// "@" followed by the master layer's alias.
std::string GetEntryName(ILayer* layer);
// The entry's text read as name=value lines (CR LF): sets the line (an
// empty value deletes it) and writes the text back.
void SetSubEntryByName(IRegistryEntry* entry, const std::string& name, const std::string& value);
std::string GetSubEntryByName(IRegistryEntry* entry, const std::string& name);

// The registry place of a layer's grid state under the user's node: node
// path and entry name. False when there is no safe one.
bool GridStatePlace(ILayer* layer, const std::string& branch, std::string& nodePath, std::string& entryName);

}  // namespace vt
