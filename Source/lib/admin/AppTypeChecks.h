#pragma once
// Checks of stored data against applied types and classifier masks: the
// mask-pattern language shared by the two check controllers, and the
// controllers themselves ("Платформа.ПрикладныеТипы.ПроверитьПоляВДанных",
// "Платформа.ПроверитьМаскуВДанных").
//
// A pattern is a comma text of elements, each one character of the output:
// a position (1 = last character of the value), a literal ('-' or "' '" or
// any other item's first character; "0" is a literal), and at most one
// padding item "LPAD n 'c'" / "RPAD n 'c'" whose n is also a position.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// The parsed form of a pattern.
struct TMaskPattern {
  std::vector<int> Positions;           // per element: position, or 0 for a literal
  std::vector<std::string> Characters;  // per element: the literal (one character), or empty
  int PadKind = 0;                      // 0 none, 1 left, 2 right
  std::string PadChar;                  // one character, empty when none
  int PadLength = 0;
  std::string LengthFunction = "char_length";  // "length" on Oracle
};

// The SQL function giving a text's length in characters.
std::string MaskLengthFunction(bool oracle);

// Parses a pattern; raises Exception with the system's texts on a bad one.
TMaskPattern ParsePattern(const std::string& pattern);
// The value formatted by the pattern (characters, not bytes).
std::string FormatByPattern(const TMaskPattern& p, const std::string& value);
// "column = <expression>" formatting the column by the pattern in SQL. The
// column must be a name the caller's metadata knows; literal and pad
// characters are written as SQL literals with their quotes doubled.
std::string GetFormatSQL(const TMaskPattern& p, const std::string& column);
// The value with every character removed that is not a digit or a Cyrillic
// letter (А..я, Ё, ё).
std::string StripChar(const std::string& value);
// count copies of ch (empty for count <= 0).
std::string FillChar(int count, const std::string& ch);

}  // namespace vt

#include "platform/automation/Dispatch.h"
#include "platform/core/BaseObject.h"
#include "platform/db/QueryManager.h"
#include "platform/itf/Controller.h"

namespace vt {

class TStaticSet;

// One description of an applied type as the check uses it.
struct TAppTypeDescription {
  int BaseType = 0;  // "БазовыйТип"
  std::string Mask;  // "Маска"
};

// Settings of one run of the checks.
struct TAppTypeCheckSettings {
  int Flags = 3;            // 1 mask, 2 storage, 4 natural keys, 8 descriptors on a move
  int ConversionType = 0;   // 0 pad left, 1 pad right with "0", 2 by pattern, 3 no minimum
  int Minimum = 0;
  int Maximum = 0;          // negative: keep the first characters of a long value
  std::string Pattern;      // conversion type 2
  bool Fix = false;
  bool IntegrityOff = false;
};

// The bounds a run checks values against (after the type's descriptions).
struct TMaskBounds {
  int MinLen = 0;
  int MaxLen = 0;
  std::string MaskText;  // ">" and MinLen letters "a", or a description's mask
  TMaskPattern Pattern;
};

// What the data check of one dataset found.
struct TMaskDataResult {
  int BadValues = 0;                // values, not records
  std::vector<std::string> Fields;  // fields with a bad value, each once
  int RepairedRecords = 0;
};

// Bounds from the settings and the type's descriptions; raises the texts of
// bad bounds and patterns.
TMaskBounds MaskBoundsFor(const TAppTypeCheckSettings& s, const std::vector<TAppTypeDescription>& descriptions);

// Checks the named fields of every record of ds against the bounds and, with
// repair, brings each bad value to them in place (records posted, nothing
// committed). A value is reformatted by the pattern when no bound is set or
// its length lies outside the bounds that are set, and the pattern changes
// it.
TMaskDataResult CheckMaskInDataSet(TStaticSet& ds, const std::vector<std::string>& fields,
                                   const TAppTypeCheckSettings& s, const TMaskBounds& b, bool repair);

class TImplQueryManager;

// Sets the system property that switches the referential checks off ("1")
// and clears it when the object goes, however the work in between ends.
class TRefIntegrityOff {
 public:
  TRefIntegrityOff();
  ~TRefIntegrityOff();
  TRefIntegrityOff(const TRefIntegrityOff&) = delete;
  TRefIntegrityOff& operator=(const TRefIntegrityOff&) = delete;
};

// The repair statements of one column of a layer's table, as the mask check
// runs them: "?" marks the layer's ID and, with a version, its version.
// Names must be ones the database knows (see RepairMaskInTable).
std::vector<std::string> MaskRepairStatements(const TAppTypeCheckSettings& s, const TMaskBounds& b,
                                              const std::string& table, const std::string& column,
                                              bool withVersion);

// Repairs the columns of the layer's rows in the table by statements, in one
// update bracket of the query manager, with the referential checks off
// meanwhile. The table and every column must be names the database's
// metadata knows (else an error, nothing run). A failing statement rolls
// back and is raised again. version < 0: rows of every version.
void RepairMaskInTable(TImplQueryManager& qm, const TAppTypeCheckSettings& s, const TMaskBounds& b,
                       const std::string& table, const std::vector<std::string>& columns, std::int64_t layerRef,
                       std::int64_t version);

struct ILayer;
struct IUpdateQuery;
struct IVersionsHelper;

// The natural-key query of one layer, made on first use.
struct TNaturalKeyCheck {
  ILayer* Layer = nullptr;
  Ptr<IUpdateQuery> Query;
};

// Whether the natural key of the layer's current record would change: the
// key is computed into the edit buffer and the edit cancelled, so the
// record stays as it was. An error goes to log and gives false.
bool CheckNaturalKeyInRecord(ILayer& layer, TNaturalKeyCheck& check,
                             const std::function<void(const std::string&)>& log);

// Assemblies: 0 none given, -1 all versions, -2 the current one. A layer
// without versions is in no assembly; with subordinate the assembly's
// subordinate assemblies count too. The helper is made on first use.
bool LayerNotInAssembly(const std::string& alias, bool versions, int assembly, bool subordinate,
                        Ptr<IVersionsHelper>& helper);
// -1 for a layer without versions, the assembly for 0, -1 and -2, else the
// layer's version in the assembly (its current one when it has none there).
int GetLayerVersionFromAssembly(const std::string& alias, bool versions, int assembly,
                                Ptr<IVersionsHelper>& helper);
// The layer's applied types put in its description and the layer
// customized again; an error is shown as a warning and the work goes on.
void PerformCustomizeLayer(ILayer& layer);

// Field types stored as texts (storage kind 3).
bool IsStringFieldType(int fieldType);
// LIKE of a column name (case ignored), in memory.
bool ColumnNameLike(const std::string& name, const std::string& pattern);
// A free column that fits the storage kind: the recommended one when the
// table has it and it is free and fits; when the table has no column of
// that name, the first free fitting one LIKE it; otherwise the first free
// fitting one in column order. "" when none.
std::string FindStorageColumn(const std::vector<TDbColumn>& columns, const std::vector<std::string>& used,
                              int storageKind, int fieldSize, const std::string& recommended);

// The columns of tables, read once per run ("SELECT * ... WHERE 2=1"; only
// tables the database has are named). Nil for a table that cannot be read.
class TTableColumnsCache {
 public:
  const std::vector<TDbColumn>* Columns(TImplQueryManager& qm, const std::string& table);

 private:
  std::map<std::string, std::optional<std::vector<TDbColumn>>> tables_;
};

// The dialog script of the check's settings.
inline constexpr const char* kAppTypeCheckDialogFolder = "%root%\\Объекты\\Контроллеры\\Платформа\\Интерфейсы";
inline constexpr const char* kAppTypeCheckDialogName = "ПроверкаПрикладныхТипов_Диалог";

// The question of the settings dialog script: "Заголовок", "Текст" and the
// line "Значение" (given as the default, given back as typed); "Результат"
// 1 when confirmed, 0 when cancelled.
inline constexpr const char* kAppTypeCheckAskName = "Платформа.ПрикладныеТипы.ВвестиНастройкиПроверки";
class TAskAppTypeCheckSettingsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.ПрикладныеТипы.ПроверитьПоляВДанных".
// The report goes to the script language's output window (the component of
// that class, kept between runs); without one nothing is written.
class TCheckAppTypeFieldController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

 protected:
  void StartOutput();
  void LogOutput(const std::string& text);
  // The settings of the dialog script; false when the user cancelled.
  bool ReadDialogSettings(TAppTypeCheckSettings& s, int& assembly, int& assemblyFlags);

 private:
  Ptr<IDispatch> output_;
};

// "Платформа.ПроверитьМаскуВДанных": "Данные" (a dataset adapter), "Поле"
// (comma list), "ФорматПреобразованияМаски", "МинДлинаМаски", "МаксДлинаМаски".
class TCheckFieldMaskInDataController : public TCheckAppTypeFieldController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
