#pragma once
// Routines used around layers by many subsystems: splitting key lists and
// building the key part of the dataset's grouping and pumping mappings,
// copying context values by a mapping, tolerant conversions of parameter
// values, the comparison of values that may hold interfaces, joining SQL
// conditions, loading a layer's dataset from a transported dataset, sums of
// fields over records or over the selected rows of a grid (TCalcSumms), the
// host's main window and the offer to redirect export paths.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

namespace vt {

class TStaticSet;
class TField;
struct IParamValues;
struct IVariables;
struct IProject;
struct TSqlCondition;
struct ILayer;

// ---- Key lists and mappings ---------------------------------------------------

// Splits a list whose items may hold the delimiter inside quotes (single or
// double) or parentheses, and keeps blanks inside and at the start of items.
// With a delimiter other than "," neither quotes nor parentheses protect
// anything and every "," stays inside its item. An item written whole in
// double quotes loses them (as in comma text, "" inside stands for one
// quote); single quotes are kept.
//   FillCommaText("Sum(a,b),'x,y',c d") -> Sum(a,b) | 'x,y' | c d
std::vector<std::string> FillCommaText(std::string_view text, char delimiter = ',');

// The key part of a grouping or pumping mapping. Empty keys give "", "*"
// gives ";keys=*". Otherwise every item (split by FillCommaText) is
// "name=value" (both trimmed) or a name standing for name=name:
//   FormatKeys("A=B,C") -> ";keys=A,C;A=B;C=C".
// With skipConstants the mapping is turned round and items whose value
// begins with a quote, "(" or a digit are left out:
//   FormatKeys("A=B,C='1'", true) -> ";keys=B;B=A".
std::string FormatKeys(std::string_view keys, bool skipConstants = false);

// Splits "name=value" items (FillCommaText) into the key names joined by ","
// and the key map, every item of it ending with ";" (a bare item stands for
// item=item): "A=B,C" -> keys "A,C", key map "A=B;C=C;".
void GetKeysAndKeyMap(std::string_view text, std::string& keys, std::string& keyMap);

// Copies values of one host variables object into another by a mapping:
// "" does nothing, "*" copies every value; otherwise the mapping is comma
// text whose items are "*" (copy everything first), a name (copied under
// the same name), name=source (renamed) or name='constant' / name="constant"
// (the text between the quotes). Raises EIllegalArgumentException when a
// mapping with work to do lacks the source or the target.
void AssignContextByMapping(IVariables* source, IVariables* target, std::string_view mapping);

// ---- Layer datasets -------------------------------------------------------------

// The layer's dataset receives every row of the transported dataset
// (grouping with "keys=*"); then every row of the layer's dataset is marked
// inserted, so that saving the layer inserts them.
void SetLayerData(TStaticSet& layerData, TStaticSet& transported);
// Opens a closed layer dataset empty, with its fields, without running its
// query: the SQL text and the script lines are put aside while it opens and
// put back afterwards (also when opening fails). An open dataset is left as
// it is.
void OpenLayerData(TStaticSet& layerData);

// ---- SQL conditions ---------------------------------------------------------------

// Joins two condition texts made by code: other when the trimmed condition
// is empty, condition when the trimmed other is empty, else
// "(" + condition + ") " + op + " (" + other + ")". Values from outside reach
// a condition only as bound parameters of the condition constructor; the
// overload below joins rendered conditions with their parameters.
std::string ConcatSQL(std::string_view condition, std::string_view other, std::string_view op);
// The same over conditions rendered by the condition constructor: the texts
// are joined as above and the parameters of both kept in text order. The two
// must use different parameter names (render the second with another prefix,
// or with firstIndex = the first one's nextIndex); a name in both raises
// EIllegalArgumentException.
TSqlCondition ConcatSQL(const TSqlCondition& condition, const TSqlCondition& other, std::string_view op);

// ---- Tolerant conversions ---------------------------------------------------------
// The integer-valued and string-valued parameter objects are the core's
// TIntegerValue and TStringValue. None of these raises.

// Null: false. Interfaces: nil false; an integer object when not 0; a string
// object false when blank, true for "true" (any case, blanks around
// ignored), else true when its text is an integer above 0 (a text that is no
// integer gives false); any other interface true. Integer, float, currency,
// date and boolean values: not 0. Any other value (texts, empty): its text
// is not empty, so the text "0" is true.
bool VarToBoolean(const Variant& value) noexcept;
// VarToBoolean of the bag's value of the name; false without a bag or on any
// error.
bool ItfParamIntStringToBoolean(IParamValues* bag, const std::string& name) noexcept;
// "" for null and empty; an integer object's value as decimal text, a string
// object's value, "" for other interfaces; numbers, dates and booleans as
// their text; texts as they are; "" for arrays.
std::string VarToString(const Variant& value) noexcept;
// 0 for null and empty; an integer object's value, a string object's text as
// an integer, 0 for other interfaces; numbers and dates rounded to an
// integer, booleans 1 or 0; a text as an integer. 0 for a text that is no
// integer, a value beyond 32 bits and arrays.
int VarToInteger(const Variant& value) noexcept;

// Order of two values of which at least one may hold an interface (-1, 0,
// 1; 0 means equal):
// 1. both interfaces: 0 exactly when they are the same object;
// 2. one null: 1 when a is, -1 when b is;
// 3. an integer and an interface: the integer against the interface's
//    reference taken as a number (so 0 equals a nil interface);
// 4. otherwise VarToBoolean(a) - VarToBoolean(b).
// When neither holds an interface the values are compared as values: 0 when
// equal, numbers (booleans, dates) by value, texts by bytes, a missing value
// (empty, null) first, anything else by its text.
int VarUnkEqual(const Variant& a, const Variant& b) noexcept;

// Sets or clears the bits of mask in flags by VarToBoolean(value); flags of
// -1 ("not given") become 0 first. A missing value (null or empty) changes
// nothing.
void SetFlagStateFromParameter(const Variant& value, int mask, int& flags);

// ---- Host ------------------------------------------------------------------------

// The host's main window, owner of message boxes: the handle the host
// registered (0 when none).
using TWindowHandle = std::uintptr_t;
TWindowHandle GetProcessMainWnd();
void SetProcessMainWnd(TWindowHandle window);

// The folder to which export paths may be redirected; empty (the default)
// switches the offer off. Setting it clears the user's earlier answer.
void SetExportRedirectFolder(const std::string& folder);
std::string ExportRedirectFolder();
// Offers once per process to replace an export path by the redirect folder:
// while the user was not asked, the path (upper-cased) does not contain the
// folder (upper-cased) and the folder exists, the user is asked "Заменить
// путь экспорта на <folder>?" (caption "Есть идея", Yes/No). The answer is
// kept; whenever it is Yes the path becomes the folder.
void ReplacePathToXQuillIfNeeded(std::string& path);

// The edition test of the project utilities (ProjectUtils.h); the project
// is not consulted.
bool IsKelv(IProject* project);

// ---- Sums of fields -------------------------------------------------------------

// Sums of named fields over records of one dataset (not owned).
//   TCalcSumms s(&ds); s.AddField("Сумма"); s.StartCalc();
//   for each record: s.ProcessRecord(); ... s.PumpCalcSummsToDataSet(t); s.EndCalc();
// Dataset errors pass to the caller.
class TCalcSumms {
 public:
  explicit TCalcSumms(TStaticSet* dataSet);
  ~TCalcSumms();
  TCalcSumms(const TCalcSumms&) = delete;
  TCalcSumms& operator=(const TCalcSumms&) = delete;

  // Adds a field to sum: only while not summing, when the dataset has the
  // field and the name (ignoring case) is not listed yet.
  void AddField(const std::string& name);
  // With a dataset and at least one field: every sum becomes 0 and summing
  // starts.
  void StartCalc();
  // While summing: adds every field's value (AsFloat) of the current record.
  void ProcessRecord();
  // Stops summing and drops the sums.
  void EndCalc();
  // Sums the fields over the selected rows of a grid (record buffers of the
  // dataset): a new bag with one value per field, named like the field; nil
  // when there is no selection or nothing to sum. Summing ends in any case.
  Ptr<IParamValues> CalcBySelectedRecords(const std::vector<std::int32_t>& selectedRows);
  // While summing: reopens the target and writes one record whose fields
  // take the sums of the fields of the same name (edits the first record
  // when the target loads one). A target field that is not summed raises
  // EIllegalArgumentException, as does a call while not summing.
  void PumpCalcSummsToDataSet(TStaticSet& target);

  bool Summing() const noexcept { return summing_; }
  const std::vector<std::string>& FieldNames() const noexcept { return names_; }
  // The running sum of a listed field (ignoring case); raises
  // EIllegalArgumentException while not summing or for an unlisted name.
  double Summ(std::string_view name) const;

 private:
  int indexOf(std::string_view name) const;
  TStaticSet* dataSet_;
  std::vector<std::string> names_;
  std::vector<TField*> fields_;  // resolved while summing
  std::vector<double> sums_;     // only while summing
  bool summing_ = false;
};

// ---- Captions -----------------------------------------------------------------

// The last layer of the caption (header) chain of a layer: the layer itself
// without a caption; at most 64 levels are walked.
Ptr<ILayer> TopmostHeader(ILayer& layer);

}  // namespace vt
