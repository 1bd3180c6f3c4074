#pragma once
// Layer extensions: records of extension layers (system layers in the
// namespace "Платформа.ДескрипторыБлоков.") that change, in memory only,
// the rows of a target after they were read:
//   mode 0  layer descriptions (Vozadi rows) from "…РасширенияСлоев";
//   mode 1  field descriptions (LayerFields rows) from "…РасширенияПолейСлоя";
//   mode -1 the data of a system layer, from the extension layer named by
//           its reference row in "…РасширенияСистемныхДанныхСправочник".
// Every enabled record ("Extensions_Отключено" 0 or null) is applied in
// descending "Extensions_Приоритет" (so a lower priority overwrites a
// higher one); the result is accepted as the target's unchanged state, so
// it is never saved. Configuration errors are shown in a message box
// "Ошибка настройки системных данных" and never stop the caller (in the
// server edition the errors of the mapping, formula and record steps are
// raised instead).
//
// Aliases are bound as parameters and column names of extension layers
// enter statements only after the identifier check.

#include <string>
#include <vector>

namespace vt {

class TStaticSet;

inline constexpr const char* kLayerExtensionsAlias = "Платформа.ДескрипторыБлоков.РасширенияСлоев";
inline constexpr const char* kFieldExtensionsAlias = "Платформа.ДескрипторыБлоков.РасширенияПолейСлоя";
inline constexpr const char* kSystemDataExtensionsRefAlias =
    "Платформа.ДескрипторыБлоков.РасширенияСистемныхДанныхСправочник";
inline constexpr const char* kExtensionErrorCaption = "Ошибка настройки системных данных";
// FieldFlags bits the field extensions set on a field description: bit 4
// on a field they added, bit 8 on one they changed.
inline constexpr int kFieldAddedByExtensionFlag = 1 << 4;
inline constexpr int kFieldChangedByExtensionFlag = 1 << 8;
// The mark of the records extensions changed (1), kept in the target.
inline constexpr const char* kExtensionsModifiedField = "Extensions_RecordModified";

// One operation of the formulas of a system-data extension.
struct TLayerExtensionOperation {
  int Kind = 0;  // 0 mapping on the target, 1 dereference before applying, 2 after
  std::string SourceAlias, Keys, Mapping;
};

// Parses the operations ("РазыменоватьДо(alias, keys, mapping)",
// "РазыменоватьПосле(...)", any other text a mapping); locateKey is the
// run's key (";"-joined target key names), empty when none. Raises
// "Ошибка при разборе формулы: ..." and "Недостаточно параметров в
// формуле: ...".
std::vector<TLayerExtensionOperation> ParseLayerExtensionFormulas(const std::string& text, const std::string& locateKey);

// Applies the extensions of the mode to the target; true when something
// changed. layerId (fields mode) names the layer of a target without the
// column RecordIndex.
bool CustomizeLayerDescription_Extensions(int mode, TStaticSet& target, const std::string& alias, bool markChanges,
                                          int layerId = 0);

// Gives an opened target the integer mark field when it lacks it; its rows
// and their state stay as they were.
void AddExtensionsModifiedField(TStaticSet& target);

// Drops the reference rows of system-data extensions (read again on the
// next system-data run).
void DropSystemDataExtensionCache();

// Puts the three seams in place: layer descriptions, field descriptions
// and the data of system layers.
void InstallLayerExtensions();

}  // namespace vt
