#pragma once

#include "platform/controls/CheckState.h"
// The field-type table: every numeric field-type code of a layer field
// (FieldType of LayerFields) maps to a type object that makes the dataset
// field of that code, the grid column of that field and stores a value given
// as text. Every place that builds a layer's dataset, a grid over a layer or
// an auxiliary dataset asks this table; nothing else decides which field
// class a layer field gets.
//
// Codes 1-20 and 22-24; 21 (applied type) is resolved from the applied type
// before the table is asked, and asking for it raises.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Interface.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

// Code points of a UTF-8 text (an ill-formed sequence gives U+FFFD).
std::u32string Utf8ToCodePoints(std::string_view utf8);
std::string CodePointsToUtf8(std::u32string_view text);

// ---------------------------------------------------------------------------
// A set of characters (Unicode code points) that a field accepts when typed.
class TCharSet {
 public:
  TCharSet() = default;
  void Add(char32_t c) { AddRange(c, c); }
  // low..high inclusive; nothing when high < low.
  void AddRange(char32_t low, char32_t high);
  // Every character of a UTF-8 text.
  void AddChars(std::string_view utf8);
  void Merge(const TCharSet& other);
  bool Contains(char32_t c) const;
  // Every character of a UTF-8 text is in the set.
  bool ContainsAll(std::string_view utf8) const;
  bool Empty() const noexcept { return ranges_.empty(); }
  void Clear() noexcept { ranges_.clear(); }
  std::size_t Count() const;
  // Sorted, non-overlapping, non-adjacent ranges.
  const std::vector<std::pair<char32_t, char32_t>>& Ranges() const noexcept { return ranges_; }
  bool operator==(const TCharSet& o) const = default;

 private:
  std::vector<std::pair<char32_t, char32_t>> ranges_;
};

// ---------------------------------------------------------------------------
// Attributes of one field record of a fields description that the field
// types read (the current record of the description).
struct TLayerFieldAttrs {
  std::string FieldName;
  std::string DisplayLabel;
  int FieldType = 0;
  int FieldRole = 0;
  std::string DefaultValue;
  bool ReadOnly = false;        // ReadOnly code 1
  bool Required = false;
  bool Hidden = false;          // Hidden code 1
  int FieldSize = 0;
  std::string Mask;
  std::string ClsName;
  int EnumId = 0;               // column EnumRef
  std::string AggregateFunc;
  int Width = 0;
  bool ValidateValues = false;
  bool ReadOnlyManual = false;  // ReadOnly codes 1 and 2; role 4 unless code 3
};

// Reads the attributes above from the current record of a fields
// description's dataset (columns of LayerFields: FieldName, DisplayLabel,
// FieldType, FieldRole, DefaultValue, ReadOnly, Required, Hidden, FieldSize,
// Mask, ClsName, EnumRef, AggregateFunc, Width, ValidateValues). A column the
// dataset lacks gives the default value.
TLayerFieldAttrs ReadLayerFieldAttrs(const TStaticSet& fieldsData);

// ---------------------------------------------------------------------------
// Settings of a layer field that the dataset's own field classes do not
// carry: edit mask, default expression, display and edit formats, valid
// characters, classifier name, date check and blob type.
struct TLayerFieldSettings {
  std::string EditMask;
  std::string DefaultExpression;
  std::string DisplayFormat;
  std::string EditFormat;
  std::string StoredMask;  // money masks: the mask without trailing "#"
  std::string ClsName;
  TCharSet ValidChars;     // empty: every character
  int DateCheck = 0;       // date fields: 2 when values are validated
  bool BinaryBlob = false; // memo fields stored as binary blobs
};

// Implemented by every field the field types make.
class ILayerFieldSettings {
 public:
  virtual ~ILayerFieldSettings() = default;
  virtual TLayerFieldSettings& LayerSettings() noexcept = 0;
  virtual const TLayerFieldSettings& LayerSettings() const noexcept = 0;
};

// The settings of a field made by the field types; nil for other fields.
TLayerFieldSettings* LayerFieldSettings(TField* field) noexcept;
const TLayerFieldSettings* LayerFieldSettings(const TField* field) noexcept;
// True when the field accepts the character when typed (no valid-character
// set: every character).
bool IsValidFieldChar(const TField& field, char32_t c);

// A dataset field class with the layer settings. It keeps the class name of
// its base ("TIntegerField", ...), so it is that field class for everybody.
template <class Base>
class TLayerField : public Base, public ILayerFieldSettings {
 public:
  TLayerField() = default;
  const char* ClassName() const noexcept override { return Base::ClassName(); }
  TLayerFieldSettings& LayerSettings() noexcept override { return settings_; }
  const TLayerFieldSettings& LayerSettings() const noexcept override { return settings_; }

 protected:
  std::unique_ptr<TField> NewInstance() const override { return std::make_unique<TLayerField<Base>>(); }
  void AssignDef(const TField& source) override {
    Base::AssignDef(source);
    if (auto s = dynamic_cast<const ILayerFieldSettings*>(&source)) settings_ = s->LayerSettings();
  }

 private:
  TLayerFieldSettings settings_;
};

// Money field of codes 2 and 4. A double holds 15 significant digits for
// certain: a number with more than that at the field's scale (its decimals)
// is refused when set, as a text longer than its field is.
class TLayerSummaField : public TLayerField<TFltFormatedField> {
 public:
  void SetValue(const Variant& v) override;

 protected:
  std::unique_ptr<TField> NewInstance() const override { return std::make_unique<TLayerSummaField>(); }
};

// Masked string field of string layer fields (code 3 with a mask). With a
// "blank-zero" edit mask (blank character "0", literals not saved: the suffix
// ";0;0") the text shows every blank as "0", and a text set is formatted
// through the mask and stored as digits only, unfilled positions as "0".
// Other masks behave as a plain string field.
class TLayerStrFormatedField : public TStringField, public ILayerFieldSettings {
  VT_FIELD_CLASS_BODY(TLayerStrFormatedField)
 public:
  TLayerStrFormatedField() = default;
  TLayerFieldSettings& LayerSettings() noexcept override { return settings_; }
  const TLayerFieldSettings& LayerSettings() const noexcept override { return settings_; }
  std::string DisplayText() const override;
  void SetAsString(std::string_view v) override;
  bool BlankZeroMask() const;

 protected:
  void AssignDef(const TField& source) override;

 private:
  TLayerFieldSettings settings_;
};

// Integer classifier code (code 6 with a mask of up to 9 digit positions):
// shown through the classifier mask; NameOf (code text) may add the name.
class TLayerClsField : public TIntegerField, public ILayerFieldSettings {
  VT_FIELD_CLASS_BODY(TLayerClsField)
 public:
  TLayerClsField() = default;
  TLayerFieldSettings& LayerSettings() noexcept override { return settings_; }
  const TLayerFieldSettings& LayerSettings() const noexcept override { return settings_; }
  std::function<std::string(const std::string& code)> NameOf;
  std::string DisplayText() const override;

 protected:
  void AssignDef(const TField& source) override;

 private:
  TLayerFieldSettings settings_;
};

// Applies an edit mask ("!999;0;0": body, literal-saving flag, blank
// character) to a text as the grid's masked editor does. Exposed for tests
// and for the grid.
std::string FormatMaskText(std::string_view editMask, std::string_view text);

// ---------------------------------------------------------------------------
// Grid columns: a plain description of a column of the layer grid. The grid
// reads it; handlers work on the column's Field, which the grid binds.

using TLayerCheckState = TCheckBoxState;

// Title option bits.
enum : unsigned {
  toTitleBit0 = 1u << 0,  // key and data fields
  toTitleBit2 = 1u << 2,
  toTitleBit3 = 1u << 3,
  toTitleBit5 = 1u << 5,
};
// Column option bits.
enum : unsigned {
  coEditing = 1u << 0,
  coBit5 = 1u << 5,
  lcoHidden = 1u << 7,
};
// Edit style bits.
enum : unsigned {
  esCheckBox = 1u << 0,
  esDropDown = 1u << 1,
  esEditButton = 1u << 2,
  esCheckList = 1u << 4,
  esCalendar = 1u << 7,
};
// Summary kinds (the grid's own ordinals); lskNone when no summary.
enum TLayerSummaryKind : int { lskNone = -1, lskAvg = 0, lskCount = 1, lskMax = 2, lskMin = 3, lskSum = 5 };

enum class TLayerColumnKind : std::uint8_t { Plain, Memo };

struct TLayerPickItem {
  std::string Text;
  int Value = 0;
};

struct TLayerColumn {
  TLayerColumnKind Kind = TLayerColumnKind::Plain;
  std::string FieldName;
  std::string Name;         // component name
  std::string Caption;      // title caption
  unsigned TitleOptions = 0;
  unsigned Options = coEditing;
  unsigned EditStyle = 0;
  bool ReadOnly = false;
  int Width = 0;            // 0: the grid's default
  int SummaryKind = lskNone;
  std::vector<TLayerPickItem> PickList;
  // The column's field, bound by the grid (nil until then).
  TField* Field = nullptr;

  // Handlers (empty when the kind installs none).
  std::function<std::string()> GetText;
  std::function<TLayerCheckState()> GetCheckState;
  std::function<void(TLayerCheckState)> SetCheckState;
  std::function<bool(int index)> CloseUpList;
  std::function<TLayerCheckState(int index)> GetListCheckState;
  std::function<void(TLayerCheckState, int index)> SetListCheckState;
};

// The columns of a grid. Columns keep their address while the list grows.
class TLayerColumns {
 public:
  TLayerColumn& Add();
  int Count() const noexcept { return static_cast<int>(items_.size()); }
  TLayerColumn& operator[](int i) const { return *items_.at(static_cast<std::size_t>(i)); }
  // By field name ignoring case; nil when absent.
  TLayerColumn* FindByFieldName(std::string_view fieldName) const;
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TLayerColumn>> items_;
};

// What the enumeration kinds need of the layers manager's enum store.
class ILayerEnumSource {
 public:
  virtual ~ILayerEnumSource() = default;
  // A new dataset of the values of an enumeration (columns Val, Name),
  // ordered by Val; owned by the caller.
  virtual Ptr<TStaticSet> GetEnum(int enumId) = 0;
  virtual Ptr<TStaticSet> GetEnum(const std::string& enumName) = 0;
  // The name of an enumeration, empty when unknown.
  virtual std::string GetEnumNameByID(int enumId) = 0;
};

// Whether the Ctrl key is held (flag columns clear optional fields with it).
// The host installs the query; without one the key counts as released.
void SetCtrlKeyQuery(std::function<bool()> query);
bool CtrlKeyDown();

// ---------------------------------------------------------------------------
// Type objects. They hold no state: one object serves every layer.
class TLayerFieldTypeBase {
 public:
  virtual ~TLayerFieldTypeBase() = default;
  virtual const char* ClassName() const noexcept = 0;

  // A field with default settings for a name only (auxiliary fields such as
  // "$EntityIndex"), attached to the dataset.
  virtual TField* CreateFieldDefault(TStaticSet& dataSet, const std::string& name) const;
  // The field of a field record, attached to the dataset.
  virtual TField* CreateField(TStaticSet& dataSet, const TLayerFieldAttrs& description) const = 0;
  // The field of the current record of a fields description's dataset.
  TField* CreateField(TStaticSet& dataSet, const TStaticSet& fieldsData) const {
    return CreateField(dataSet, ReadLayerFieldAttrs(fieldsData));
  }
  // Appends and sets up the grid column of a field record; the enum source
  // is used by the enumeration kinds only (may be nil for the others).
  virtual TLayerColumn& CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& description,
                                     ILayerEnumSource* enums) const;
  // Stores a value given as text into a field of this type.
  virtual void SetValueFromString(TField& field, std::string_view text) const;

 protected:
  // Attaches the field under the name (CustomizeCommonFieldAttributeDefault).
  static TField* AttachField(TStaticSet& dataSet, std::unique_ptr<TField> field, const std::string& name,
                             int size = 0);
  // Name, label, required, read-only (CustomizeCommonFieldAttribute); attaches.
  static TField* AttachField(TStaticSet& dataSet, std::unique_ptr<TField> field, const TLayerFieldAttrs& d,
                             int size = 0);
  static void CustomizeCommonColumnAttribute(TLayerColumn& column, const TLayerFieldAttrs& d);
};

class TLayerIntegerFieldType : public TLayerFieldTypeBase {
 public:
  const char* ClassName() const noexcept override { return "TLayerIntegerFieldType"; }
  TField* CreateFieldDefault(TStaticSet& dataSet, const std::string& name) const override;
  TField* CreateField(TStaticSet& dataSet, const TLayerFieldAttrs& d) const override;
};
class TLayerFlagFieldType : public TLayerIntegerFieldType {
 public:
  const char* ClassName() const noexcept override { return "TLayerFlagFieldType"; }
  TLayerColumn& CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& d, ILayerEnumSource* enums) const override;
  void SetValueFromString(TField& field, std::string_view text) const override;
};
class TLayerEnumFieldType : public TLayerIntegerFieldType {
 public:
  const char* ClassName() const noexcept override { return "TLayerEnumFieldType"; }
  TLayerColumn& CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& d, ILayerEnumSource* enums) const override;
};
class TLayerRefFieldType : public TLayerIntegerFieldType {
 public:
  const char* ClassName() const noexcept override { return "TLayerRefFieldType"; }
};
class TLayerReferenceFieldType : public TLayerIntegerFieldType {
 public:
  const char* ClassName() const noexcept override { return "TLayerReferenceFieldType"; }
  TLayerColumn& CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& d, ILayerEnumSource* enums) const override;
};
class TLayerDetailFieldType : public TLayerIntegerFieldType {
 public:
  const char* ClassName() const noexcept override { return "TLayerDetailFieldType"; }
  TLayerColumn& CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& d, ILayerEnumSource* enums) const override;
};
class TLayerMultiEnumFieldType : public TLayerIntegerFieldType {
 public:
  const char* ClassName() const noexcept override { return "TLayerMultiEnumFieldType"; }
  TLayerColumn& CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& d, ILayerEnumSource* enums) const override;
};

class TLayerStringFieldType : public TLayerFieldTypeBase {
 public:
  const char* ClassName() const noexcept override { return "TLayerStringFieldType"; }
  TField* CreateField(TStaticSet& dataSet, const TLayerFieldAttrs& d) const override;
};
class TLayerIntToStrFieldType : public TLayerStringFieldType {
 public:
  const char* ClassName() const noexcept override { return "TLayerIntToStrFieldType"; }
  TField* CreateFieldDefault(TStaticSet& dataSet, const std::string& name) const override;
  TField* CreateField(TStaticSet& dataSet, const TLayerFieldAttrs& d) const override;
};
class TLayerDocumentNumberFieldType : public TLayerStringFieldType {
 public:
  const char* ClassName() const noexcept override { return "TLayerDocumentNumberFieldType"; }
  TField* CreateFieldDefault(TStaticSet& dataSet, const std::string& name) const override;
  TField* CreateField(TStaticSet& dataSet, const TLayerFieldAttrs& d) const override;
};
class TLayerMultiNumericFieldType : public TLayerStringFieldType {
 public:
  const char* ClassName() const noexcept override { return "TLayerMultiNumericFieldType"; }
  TField* CreateFieldDefault(TStaticSet& dataSet, const std::string& name) const override;
  TField* CreateField(TStaticSet& dataSet, const TLayerFieldAttrs& d) const override;
  TLayerColumn& CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& d, ILayerEnumSource* enums) const override;
};

class TLayerStringClsFieldType : public TLayerFieldTypeBase {
 public:
  const char* ClassName() const noexcept override { return "TLayerStringClsFieldType"; }
  TField* CreateFieldDefault(TStaticSet& dataSet, const std::string& name) const override;
  TField* CreateField(TStaticSet& dataSet, const TLayerFieldAttrs& d) const override;
  void SetValueFromString(TField& field, std::string_view text) const override;
};

class TLayerSummaFieldType : public TLayerFieldTypeBase {
 public:
  const char* ClassName() const noexcept override { return "TLayerSummaFieldType"; }
  TField* CreateFieldDefault(TStaticSet& dataSet, const std::string& name) const override;
  TField* CreateField(TStaticSet& dataSet, const TLayerFieldAttrs& d) const override;
};
class TLayerBCDFieldType : public TLayerSummaFieldType {
 public:
  const char* ClassName() const noexcept override { return "TLayerBCDFieldType"; }
  TField* CreateFieldDefault(TStaticSet& dataSet, const std::string& name) const override;
  TField* CreateField(TStaticSet& dataSet, const TLayerFieldAttrs& d) const override;
};

class TLayerNewDateFieldType : public TLayerFieldTypeBase {
 public:
  const char* ClassName() const noexcept override { return "TLayerNewDateFieldType"; }
  TField* CreateFieldDefault(TStaticSet& dataSet, const std::string& name) const override;
  TField* CreateField(TStaticSet& dataSet, const TLayerFieldAttrs& d) const override;
  TLayerColumn& CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& d, ILayerEnumSource* enums) const override;
  void SetValueFromString(TField& field, std::string_view text) const override;
};
class TLayerClsFieldType : public TLayerFieldTypeBase {
 public:
  const char* ClassName() const noexcept override { return "TLayerClsFieldType"; }
  TField* CreateFieldDefault(TStaticSet& dataSet, const std::string& name) const override;
  TField* CreateField(TStaticSet& dataSet, const TLayerFieldAttrs& d) const override;
  void SetValueFromString(TField& field, std::string_view text) const override;
};
class TLayerDateTimeFieldType : public TLayerFieldTypeBase {
 public:
  const char* ClassName() const noexcept override { return "TLayerDateTimeFieldType"; }
  TField* CreateFieldDefault(TStaticSet& dataSet, const std::string& name) const override;
  TField* CreateField(TStaticSet& dataSet, const TLayerFieldAttrs& d) const override;
};
class TLayerBlobFieldType : public TLayerFieldTypeBase {
 public:
  const char* ClassName() const noexcept override { return "TLayerBlobFieldType"; }
  TField* CreateFieldDefault(TStaticSet& dataSet, const std::string& name) const override;
  TField* CreateField(TStaticSet& dataSet, const TLayerFieldAttrs& d) const override;
  TLayerColumn& CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& d, ILayerEnumSource* enums) const override;
};
class TLayerTextBlobFieldType : public TLayerFieldTypeBase {
 public:
  const char* ClassName() const noexcept override { return "TLayerTextBlobFieldType"; }
  TField* CreateFieldDefault(TStaticSet& dataSet, const std::string& name) const override;
  TField* CreateField(TStaticSet& dataSet, const TLayerFieldAttrs& d) const override;
};
class TLayerMemoFieldType : public TLayerFieldTypeBase {
 public:
  const char* ClassName() const noexcept override { return "TLayerMemoFieldType"; }
  TField* CreateFieldDefault(TStaticSet& dataSet, const std::string& name) const override;
  TField* CreateField(TStaticSet& dataSet, const TLayerFieldAttrs& d) const override;
  TLayerColumn& CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& d, ILayerEnumSource* enums) const override;
};

// ---------------------------------------------------------------------------
// The table.
class TLayerFieldTypes {
 public:
  TLayerFieldTypes() = default;
  TLayerFieldTypes(const TLayerFieldTypes&) = delete;
  TLayerFieldTypes& operator=(const TLayerFieldTypes&) = delete;

  // The type object of a code. An unknown code raises Exception
  // "TLayerFieldTypes.GetFieldType: Неизвестный тип поля <code>".
  const TLayerFieldTypeBase& GetFieldType(int code) const;
  // Nil for an unknown code.
  const TLayerFieldTypeBase* FindFieldType(int code) const noexcept;
  // Enters a type object under a code, replacing an existing entry.
  void SetFieldType(int code, std::unique_ptr<TLayerFieldTypeBase> type);
  // The codes in the table, ascending.
  std::vector<int> Codes() const;

 private:
  std::map<int, std::unique_ptr<TLayerFieldTypeBase>> types_;
};

// The process-wide table, built on first use with the 23 standard entries.
const TLayerFieldTypes& LayerFieldTypes();

// Shortcuts over the global table.
inline TField* CreateLayerField(TStaticSet& dataSet, const TLayerFieldAttrs& d) {
  return LayerFieldTypes().GetFieldType(d.FieldType).CreateField(dataSet, d);
}

// ---------------------------------------------------------------------------
// Mask routines used by the kinds.

// The mask with every trailing "#" removed ("#" only gives "").
std::string ClearMask(std::string_view mask);
// Money masks: empty clears the formats and the stored mask; otherwise the
// stored mask is ClearMask(mask), DisplayFormat "," + mask, EditFormat mask.
// A TFltFormatedField also gets its decimals and thousands separator.
void SetExpressionFieldMask(TField& field, const std::string& mask);
// Length of the mask without its "." (in characters).
int MaskLength(std::string_view mask);
// The characters low..high (empty when high < low).
TCharSet GetRangeSet(char32_t low, char32_t high);
// The characters a mask allows: blanks, "," and "-" are skipped; "\" escapes
// the next character, which names a range ("9" digits, "A" A-Z, "a" a-z,
// Cyrillic "А" А-Я, "а" а-я); any other character stands for itself.
TCharSet StringToFieldChars(std::string_view mask);

}  // namespace vt
