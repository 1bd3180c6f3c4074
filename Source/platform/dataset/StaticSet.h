#pragma once
// TStaticSet: the in-memory dataset of the system. Records live in a record
// store (TRelation) of typed columns (TSector); a record is addressed by its
// buffer handle, a small integer that stays the same for the life of the
// record. The dataset adds fields, a cursor over the current view (order,
// filter, range, visible update kinds), editing, cached updates with an
// update log, indexes, views, hooks and the SQL seam of a query manager.

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/core/Variant.h"
#include "platform/dataset/DataLoader.h"
#include "platform/dataset/PodArray.h"

namespace vt {

class TStaticSet;
class TRelation;
class TSector;
class TField;
class TCompiledExpr;

// Handle of a record buffer in a relation; NoBuffer marks none.
using TRecordBuffer = std::int32_t;
inline constexpr TRecordBuffer NoBuffer = -1;
// A bookmark is the handle of the record's buffer.
using TBookmark = TRecordBuffer;

// Error of the dataset (unknown field, wrong state, bad argument ...).
VT_DECLARE_EXCEPTION(EDataSetError, EBaseException)

// Data types of fields.
enum class TFieldType : std::uint8_t {
  ftUnknown = 0,
  ftString,
  ftInteger,
  ftLargeint,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftDate,
  ftDateTime,
  ftMemo,
  ftBlob,
  ftVariant,
};
const char* FieldTypeName(TFieldType t) noexcept;

// Data-type codes of sectors (columns of the record store).
enum TSectorDataType : int {
  sdtInteger = 3,       // 64-bit integer values
  sdtFloat = 5,         // double
  sdtCurrency = 6,      // double, four decimals
  sdtDate = 7,          // day number
  sdtBoolean = 11,
  sdtVariant = 12,      // any value
  sdtMemo = 257,        // long text
  sdtString = 16640,    // text
  sdtBlob = 24593,      // bytes
};
int SectorDataTypeOf(TFieldType t) noexcept;

enum class TFieldKind : std::uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc };

enum class TDataSetState : std::uint8_t { dsInactive, dsBrowse, dsEdit, dsInsert };

// Update status of a record under cached updates.
enum TUpdateStatus : int { usUnmodified = 0, usModified = 1, usInserted = 2, usDeleted = 3 };

// Visible update kinds (SetUpdateRecordTypes).
enum TUpdateRecordType : int {
  rtModified = 1,
  rtInserted = 2,
  rtDeleted = 4,
  rtUnmodified = 8,
  rtAllButDeleted = 11,
  rtAll = 15,
};

// Kinds of update-log entries.
enum TUpdateLogKind : int { ukInserted = 2, ukModified = 4, ukDeleted = 8 };

// Locate options (bit set).
enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };

// Codes reported by the operation hook, before and after an operation.
enum TDataSetOperation : int {
  dsoCancel = 0,      // edit or insert cancelled
  dsoOpen = 1,
  dsoClose = 2,
  dsoInsert = 3,      // insert and append
  dsoEdit = 4,
  dsoDelete = 5,
  dsoPost = 7,
  dsoScroll = 8,      // cursor moved to another record
  dsoRefresh = 9,     // view rebuilt (order, range, visible kinds)
  dsoDataLoaded = 10, // rows loaded through the query manager
  dsoFilter = 13,     // filter text or switch changed
  dsoRevert = 16,     // changes of a record cancelled
};

// Kinds of events that DisableEvents / EnableEvents switch.
enum TEventKind : int {
  ekOperation = 1,     // operation hook
  ekCursorMove = 2,    // cursor-move notification
  ekFieldChange = 3,   // field change notifications
  ekPumpRecord = 4,    // per-record pump hook
  ekCreateRecord = 5,  // record-creation handler
};

// ResetView flags (bits): 2 order, 4 filter, 8 range, 16 visible update
// kinds back to rtAllButDeleted; 30 resets all of them.
enum TViewResetFlag : int {
  vrOrder = 2,
  vrFilter = 4,
  vrRange = 8,
  vrUpdateKinds = 16,
  vrAll = 30,
};

// Hooks.
using TOperationHook = std::function<void(TStaticSet& ds, int operation, bool after)>;
using TCursorMoveHook = std::function<void(TStaticSet& ds)>;
using TPumpRecordHook = std::function<void(TStaticSet& ds, TRecordBuffer buffer)>;
// Called by grouping/pumping for every new target record (the target is
// positioned on it): target, source (may be nil), the new record's buffer.
using TCreateRecordHandler = std::function<void(TStaticSet& target, TStaticSet* source, TRecordBuffer buffer)>;
// Comparison of two buffers on one sector: true when it decided (result
// <0, 0, >0); false lets the dataset compare by itself.
using TCompareSectorsHook =
    std::function<bool(const TSector& sector, TRecordBuffer a, TRecordBuffer b, int& result)>;
// Record filter callback: true keeps the record.
using TFilterRecordHook = std::function<bool(TStaticSet& ds, TRecordBuffer buffer)>;
using TFieldChangeHook = std::function<void(TField& field)>;

// ---------------------------------------------------------------------------
// TTextColumn: the texts of a text column, one slot of 16 bytes a buffer.
// A text of up to 15 bytes lives in its slot; a longer one in the column's
// pages, packed one after another (a slot keeps its address and length).
// The bytes of a text that is cleared or replaced by a longer one stay in
// the pages until the column grows (then they are packed together when
// they outweigh the live texts) or no longer text is left.
class TTextColumn {
 public:
  TTextColumn() = default;
  TTextColumn(const TTextColumn&) = delete;
  TTextColumn& operator=(const TTextColumn&) = delete;

  std::string_view At(std::size_t slot) const noexcept {
    const Slot& s = slots_[slot];
    if (!(static_cast<unsigned char>(s.raw[15]) & kLong))
      return {s.raw, static_cast<unsigned char>(s.raw[15])};
    const char* p;
    std::uint32_t n;
    std::memcpy(&p, s.raw, sizeof p);
    std::memcpy(&n, s.raw + sizeof p, sizeof n);
    return {p, n};
  }
  // v may be a view of any text of this column.
  void Set(std::size_t slot, std::string_view v);
  void Clear(std::size_t slot) { Set(slot, {}); }
  std::size_t Size() const noexcept { return slots_.size(); }
  void Resize(std::size_t slots);
  void Release();  // no slots, no pages
  std::size_t MemoryUsage() const noexcept;

 private:
  static constexpr unsigned char kLong = 0x80;
  struct Slot {
    char raw[16] = {};
  };
  char* allocate(std::size_t n);
  void pack();

  TPodArray<Slot> slots_;
  std::vector<std::unique_ptr<char[]>> pages_;
  std::size_t pageBytes_ = 0;  // bytes of all pages
  std::size_t lastPage_ = 0;   // size of the latest shared page
  char* free_ = nullptr;       // unused end of the latest shared page
  std::size_t left_ = 0;
  std::size_t live_ = 0;       // bytes of the long texts in slots
  std::size_t dead_ = 0;       // bytes no slot refers to any more
};

// ---------------------------------------------------------------------------
// TNullBits: the null flags of a column, one bit a slot, read with a plain
// shift and mask (the columns' fast paths read them once a row).
class TNullBits {
 public:
  class Ref {
   public:
    Ref(std::uint64_t& word, std::uint64_t mask) noexcept : word_(word), mask_(mask) {}
    Ref(const Ref&) = default;
    Ref& operator=(bool v) noexcept {
      word_ = v ? word_ | mask_ : word_ & ~mask_;
      return *this;
    }
    Ref& operator=(const Ref& other) noexcept { return *this = static_cast<bool>(other); }
    operator bool() const noexcept { return (word_ & mask_) != 0; }

   private:
    std::uint64_t& word_;
    std::uint64_t mask_;
  };

  bool operator[](std::size_t i) const noexcept { return ((words_[i >> 6] >> (i & 63)) & 1u) != 0; }
  Ref operator[](std::size_t i) noexcept { return Ref(words_[i >> 6], std::uint64_t(1) << (i & 63)); }
  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return words_.capacity() * 64; }
  void reserve(std::size_t n) { words_.reserve((n + 63) / 64); }
  // Slots added take the value given.
  void resize(std::size_t n, bool value) {
    if (n > size_) {
      if (size_ % 64 != 0) {
        const std::uint64_t above = ~std::uint64_t(0) << (size_ % 64);
        std::uint64_t& w = words_[size_ / 64];
        w = value ? w | above : w & ~above;
      }
      words_.resize((n + 63) / 64, value ? ~std::uint64_t(0) : 0);
    } else {
      words_.resize((n + 63) / 64);
    }
    size_ = n;
  }
  void clear() noexcept {
    words_.clear();
    size_ = 0;
  }
  void shrink_to_fit() { words_.shrink_to_fit(); }

 private:
  std::vector<std::uint64_t> words_;
  std::size_t size_ = 0;
};

// ---------------------------------------------------------------------------
// TSector: one typed column of the record store.
class TSector {
 public:
  TSector(TRelation& relation, std::string name, int dataType, int index);
  ~TSector();
  TSector(const TSector&) = delete;
  TSector& operator=(const TSector&) = delete;

  const std::string& Name() const noexcept { return name_; }
  int DataType() const noexcept { return dataType_; }
  int Index() const noexcept { return index_; }
  TRelation& Relation() const noexcept { return *relation_; }
  // Texts compared as numbers where both are numbers (for the compare hook).
  bool NumericText() const noexcept { return numericText_; }
  void SetNumericText(bool v) noexcept { numericText_ = v; }

  bool BufIsNull(TRecordBuffer buf) const;
  void BufClear(TRecordBuffer buf);
  std::string GetBufString(TRecordBuffer buf) const;  // "" for null
  int GetBufInteger(TRecordBuffer buf) const;         // 0 for null
  std::int64_t GetBufInt64(TRecordBuffer buf) const;
  double GetBufFloat(TRecordBuffer buf) const;
  bool GetBufBoolean(TRecordBuffer buf) const;
  double GetBufDateTime(TRecordBuffer buf) const;
  Variant GetBufVariant(TRecordBuffer buf) const;  // Null for null
  void SetBufString(TRecordBuffer buf, std::string_view v);
  void SetBufInteger(TRecordBuffer buf, std::int64_t v);
  void SetBufFloat(TRecordBuffer buf, double v);
  void SetBufBoolean(TRecordBuffer buf, bool v);
  void SetBufDateTime(TRecordBuffer buf, double v);
  // Converts to the sector's type; empty and null clear.
  void SetBufVariant(TRecordBuffer buf, const Variant& v);
  // Copies one buffer's value into another (same sector).
  void CopyBuf(TRecordBuffer from, TRecordBuffer to);
  // Copies a value into a buffer of another sector of the same data type.
  void CopyTo(TRecordBuffer from, TSector& target, TRecordBuffer to) const;
  // The text of a text sector without a copy ("" for null and other types);
  // valid until the buffer changes or the store grows (new slots).
  std::string_view GetBufStringView(TRecordBuffer buf) const;

  // Own order of two buffers (null first, texts by bytes) unless the
  // dataset's compare hook decides.
  int Compare(TRecordBuffer a, TRecordBuffer b) const;
  int CompareOwn(TRecordBuffer a, TRecordBuffer b) const;
  // The own order of a text sector's buffer against a text, as CompareOwn
  // against a buffer holding that text.
  int CompareOwnText(TRecordBuffer a, std::string_view text) const;
  bool BufEquals(TRecordBuffer a, TRecordBuffer b) const { return CompareOwn(a, b) == 0; }

  // Raw data of the relation's current record (TRelation::CurrentBuffer).
  bool IsNull() const;
  Variant Value() const;

  // Storage (used by the relation).
  void Resize(std::size_t slots);
  std::size_t MemoryUsage() const;

  // Kind of the typed storage, and unchecked reads of a buffer in use (the
  // fast paths of filters, lookups and grouping read the columns directly).
  enum class Store : std::uint8_t { Int, Real, Bool, Text, Var };
  Store StorageKind() const noexcept { return store_; }
  bool NullAt(TRecordBuffer b) const { return nulls_[static_cast<std::size_t>(b)]; }
  std::int64_t IntAt(TRecordBuffer b) const { return ints_[static_cast<std::size_t>(b)]; }
  double RealAt(TRecordBuffer b) const { return reals_[static_cast<std::size_t>(b)]; }
  bool BoolAt(TRecordBuffer b) const { return bools_[static_cast<std::size_t>(b)] != 0; }
  std::string_view TextAt(TRecordBuffer b) const { return texts_.At(static_cast<std::size_t>(b)); }

 private:
  friend class TRelation;
  TRelation* relation_;
  std::string name_;
  int dataType_;
  int index_;
  bool numericText_ = false;
  Store store_;
  TNullBits nulls_;
  TPodArray<std::int64_t> ints_;
  TPodArray<double> reals_;
  TPodArray<std::uint8_t> bools_;
  TTextColumn texts_;
  std::vector<Variant> vars_;
};

// ---------------------------------------------------------------------------
// TRelation: the record store of a dataset. Buffers are column slots; the
// positional operations walk the records of the dataset's current view
// with a position of their own (the dataset's cursor is not moved).
class TRelation {
 public:
  explicit TRelation(TStaticSet& owner);
  ~TRelation();
  TRelation(const TRelation&) = delete;
  TRelation& operator=(const TRelation&) = delete;

  TStaticSet& DataSet() const noexcept { return *owner_; }

  int SectorCount() const noexcept { return static_cast<int>(sectors_.size()); }
  TSector& Sector(int index) const;
  TSector& SectorByName(std::string_view name) const;  // raises EDataSetError
  TSector* FindSector(std::string_view name) const;    // nil when absent

  // Records of the current view by position (0-based).
  int RecordCount() const;
  TRecordBuffer Buffer(int position) const;
  // Own walking position over the view.
  int Position() const noexcept { return pos_; }
  void SetPosition(int position) noexcept { pos_ = position; }
  TRecordBuffer CurrentBuffer() const;
  void First() noexcept { pos_ = 0; }
  void Next() noexcept { ++pos_; }
  bool Eof() const { return pos_ >= RecordCount(); }

  // Update status of a buffer (usUnmodified ... usDeleted).
  int UpdateStatus(TRecordBuffer buf) const;

  // One entry of the update log: kind (ukInserted, ukModified, ukDeleted),
  // the buffer with the values read (NoBuffer for inserts) and the buffer
  // with the current values.
  struct TUpdateLogEntry {
    int Kind;
    TRecordBuffer Before;
    TRecordBuffer After;
  };
  // In order of first change.
  std::vector<TUpdateLogEntry> UpdateLog() const;

  // Storage management (used by the dataset).
  TSector& AddSector(const std::string& name, int dataType);
  void RemoveSector(int index);
  TRecordBuffer AllocBuffer();
  // Makes room for count more buffers at once (growing by at least a
  // block, as AllocBuffer does); buffers come in the same order after it.
  void Reserve(std::size_t count);
  void FreeBuffer(TRecordBuffer buf);
  void CopyBuffer(TRecordBuffer from, TRecordBuffer to);
  void ClearBuffer(TRecordBuffer buf);
  bool BufferInUse(TRecordBuffer buf) const;
  std::size_t Capacity() const noexcept { return capacity_; }
  void ClearAll();  // frees every buffer
  std::size_t MemoryUsage() const;

  // Counter bumped by every write into the store and every change of the
  // dataset's view; what is derived from the data (lookup tables) is valid
  // while it stays the same.
  std::uint64_t ChangeStamp() const noexcept { return stamp_; }
  void Touch() noexcept { ++stamp_; }

 private:
  friend class TStaticSet;
  void grow(std::size_t count);  // at least count more free slots
  std::uint64_t stamp_ = 0;
  TStaticSet* owner_;
  std::vector<std::unique_ptr<TSector>> sectors_;
  std::vector<TRecordBuffer> free_;
  std::vector<std::uint8_t> inUse_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  int pos_ = 0;
};

// ---------------------------------------------------------------------------
// Field definition (before fields exist).
struct TFieldDef {
  std::string Name;
  TFieldType DataType = TFieldType::ftString;
  int Size = 0;
  bool Required = false;
};

// TField: a field of a dataset, reading and writing the dataset's active
// record through its sector.
class TField {
 public:
  TField(TFieldType type, int defaultSize = 0);
  virtual ~TField();
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  const std::string& FieldName() const noexcept { return name_; }
  void SetFieldName(const std::string& name);
  // Display label; the field name when none was set.
  const std::string& DisplayLabel() const noexcept { return label_.empty() ? name_ : label_; }
  void SetDisplayLabel(const std::string& label) { label_ = label; }
  TFieldType DataType() const noexcept { return type_; }
  int Size() const noexcept { return size_; }
  void SetSize(int size);
  bool ReadOnly() const noexcept { return readOnly_; }
  void SetReadOnly(bool v) noexcept { readOnly_ = v; }
  bool Visible() const noexcept { return visible_; }
  void SetVisible(bool v) noexcept { visible_ = v; }
  bool Required() const noexcept { return required_; }
  void SetRequired(bool v) noexcept { required_ = v; }
  TFieldKind FieldKind() const noexcept { return kind_; }
  void SetFieldKind(TFieldKind k);
  bool Calculated() const noexcept { return kind_ == TFieldKind::fkCalculated || kind_ == TFieldKind::fkInternalCalc; }
  // Position among the dataset's fields (-1 when not attached).
  int Index() const noexcept { return index_; }
  TStaticSet* DataSet() const noexcept { return dataSet_; }
  // Column of the field (nil for fields computed on read).
  TSector* Sector() const noexcept { return sector_; }
  // Class name ("TIntegerField", ...).
  virtual const char* ClassName() const noexcept = 0;

  // Values of the active record.
  bool IsNull() const;
  Variant AsVariant() const { return Value(); }
  virtual Variant Value() const;
  std::string AsString() const;
  int AsInteger() const;
  std::int64_t AsLargeInt() const;
  double AsFloat() const;
  double AsCurrency() const;
  bool AsBoolean() const;
  double AsDateTime() const;
  // Text for display (formatted fields format here).
  virtual std::string DisplayText() const;

  void SetAsVariant(const Variant& v) { SetValue(v); }
  virtual void SetValue(const Variant& v);
  virtual void SetAsString(std::string_view v);
  void SetAsInteger(std::int64_t v) { SetValue(Variant(static_cast<long long>(v))); }
  void SetAsLargeInt(std::int64_t v) { SetValue(Variant(static_cast<long long>(v))); }
  void SetAsFloat(double v) { SetValue(Variant(v)); }
  void SetAsCurrency(double v) { SetValue(Variant::FromCurrency(v)); }
  void SetAsBoolean(bool v) { SetValue(Variant(v)); }
  void SetAsDateTime(double v) { SetValue(Variant::FromDate(v)); }
  void Clear() { SetValue(Variant::Null()); }

  // Value of a given record buffer.
  virtual Variant GetBufValue(TRecordBuffer buf) const;
  // The value read from the database of a changed record (cached updates);
  // the current value when the record is unchanged.
  Variant OldValue() const;

  // Per-field change notification.
  TFieldChangeHook OnChange;
  // Per-field check of a value about to be stored (SetValue): while it runs
  // the field reads the new value and StoredValue the value the record
  // held before; an exception refuses the value and nothing is stored.
  // Silent while the dataset's field-change notifications are disabled.
  TFieldChangeHook OnValidate;
  // The value the record holds in the dataset's store: during OnValidate
  // the value before the edit, otherwise the field's value.
  Variant StoredValue() const;
  bool Validating() const noexcept { return pending_ != nullptr; }

  // A new unattached field of the same class with the same definition.
  std::unique_ptr<TField> CloneDef() const;

 protected:
  virtual std::unique_ptr<TField> NewInstance() const = 0;
  virtual void AssignDef(const TField& source);
  // False for fields computed on read (no column in the record store).
  virtual bool NeedsSector() const { return true; }
  // Converts a value to the field's type (raises EVariantTypeCast).
  virtual Variant Convert(const Variant& v) const;

 private:
  friend class TStaticSet;
  TStaticSet* dataSet_ = nullptr;
  TSector* sector_ = nullptr;
  std::string name_, label_;
  TFieldType type_;
  int size_;
  int index_ = -1;
  TFieldKind kind_ = TFieldKind::fkData;
  bool readOnly_ = false, visible_ = true, required_ = false;
  const Variant* pending_ = nullptr;  // the value being validated
};

#define VT_FIELD_CLASS_BODY(Name)                                             \
 public:                                                                      \
  const char* ClassName() const noexcept override { return #Name; }           \
                                                                              \
 protected:                                                                   \
  std::unique_ptr<TField> NewInstance() const override { return std::make_unique<Name>(); }

class TStringField : public TField {
  VT_FIELD_CLASS_BODY(TStringField)
 public:
  TStringField() : TField(TFieldType::ftString, 20) {}

 protected:
  TStringField(TFieldType type, int size) : TField(type, size) {}
};
class TIntegerField : public TField {
  VT_FIELD_CLASS_BODY(TIntegerField)
 public:
  TIntegerField() : TField(TFieldType::ftInteger) {}
};
class TLargeintField : public TField {
  VT_FIELD_CLASS_BODY(TLargeintField)
 public:
  TLargeintField() : TField(TFieldType::ftLargeint) {}
};
class TBooleanField : public TField {
  VT_FIELD_CLASS_BODY(TBooleanField)
 public:
  TBooleanField() : TField(TFieldType::ftBoolean) {}
  std::string DisplayText() const override;
};
class TFloatField : public TField {
  VT_FIELD_CLASS_BODY(TFloatField)
 public:
  TFloatField() : TField(TFieldType::ftFloat) {}

 protected:
  TFloatField(TFieldType type) : TField(type) {}
};
class TDateTimeField : public TField {
  VT_FIELD_CLASS_BODY(TDateTimeField)
 public:
  TDateTimeField() : TField(TFieldType::ftDateTime) {}
  std::string DisplayText() const override;
  void SetAsString(std::string_view v) override;

 protected:
  TDateTimeField(TFieldType type) : TField(type) {}
};
class TDateField : public TDateTimeField {
  VT_FIELD_CLASS_BODY(TDateField)
 public:
  TDateField() : TDateTimeField(TFieldType::ftDate) {}
};
class TMemoField : public TField {
  VT_FIELD_CLASS_BODY(TMemoField)
 public:
  TMemoField() : TField(TFieldType::ftMemo) {}
};
class TBlobField : public TField {
  VT_FIELD_CLASS_BODY(TBlobField)
 public:
  TBlobField() : TField(TFieldType::ftBlob) {}
};
class TVariantField : public TField {
  VT_FIELD_CLASS_BODY(TVariantField)
 public:
  TVariantField() : TField(TFieldType::ftVariant) {}
};

// Classifier code shown through an edit mask (FormatClsStr); texts set
// through SetAsString lose the literals of the mask (UnFormatClsStr).
class TStrFormatedField : public TStringField {
  VT_FIELD_CLASS_BODY(TStrFormatedField)
 public:
  TStrFormatedField() = default;
  const std::string& DisplayFormat() const noexcept { return format_; }
  void SetDisplayFormat(const std::string& mask) { format_ = mask; }
  std::string DisplayText() const override;
  void SetAsString(std::string_view v) override;

 protected:
  void AssignDef(const TField& source) override;

 private:
  std::string format_;
};

// Date field that takes the texts of StringToDateEx and shows dd.mm.yyyy.
class TNewDateField : public TDateTimeField {
  VT_FIELD_CLASS_BODY(TNewDateField)
 public:
  TNewDateField() : TDateTimeField(TFieldType::ftDate) {}
  std::string DisplayText() const override;
  void SetAsString(std::string_view v) override;
};

// Classifier code shown with its name: NameOf (code) gives the name.
class TNamedClsField : public TStrFormatedField {
  VT_FIELD_CLASS_BODY(TNamedClsField)
 public:
  TNamedClsField() = default;
  std::function<std::string(const std::string& code)> NameOf;
  std::string DisplayText() const override;

 protected:
  void AssignDef(const TField& source) override;
};

// Value computed on read from an expression over other fields of the
// record (formula language of CompileExpression).
class TExpressionField : public TField {
  VT_FIELD_CLASS_BODY(TExpressionField)
 public:
  TExpressionField();
  ~TExpressionField() override;
  const std::string& Expression() const noexcept { return text_; }
  void SetExpression(const std::string& text);
  Variant GetBufValue(TRecordBuffer buf) const override;
  Variant Value() const override;
  void SetValue(const Variant& v) override;  // raises: read only

 protected:
  void AssignDef(const TField& source) override;
  bool NeedsSector() const override { return false; }

 private:
  void bind() const;
  std::string text_;
  mutable std::shared_ptr<const TCompiledExpr> expr_;
  mutable std::vector<TField*> bound_;
  mutable bool boundOk_ = false;
};

// Number shown with a format: Decimals digits after the point, groups of
// thousands separated by ThousandSep when not empty.
class TFltFormatedField : public TFloatField {
  VT_FIELD_CLASS_BODY(TFltFormatedField)
 public:
  TFltFormatedField() = default;
  int Decimals() const noexcept { return decimals_; }
  void SetDecimals(int d) noexcept { decimals_ = d; }
  const std::string& ThousandSep() const noexcept { return thousandSep_; }
  void SetThousandSep(const std::string& s) { thousandSep_ = s; }
  std::string DisplayText() const override;

 protected:
  void AssignDef(const TField& source) override;

 private:
  int decimals_ = 2;
  std::string thousandSep_ = " ";
};

// Text without a length limit (size 0 means unlimited).
class TLongStringField : public TStringField {
  VT_FIELD_CLASS_BODY(TLongStringField)
 public:
  TLongStringField() : TStringField(TFieldType::ftString, 0) {}
};

// Money: stored with four decimals, shown with two.
class TCurrField : public TFloatField {
  VT_FIELD_CLASS_BODY(TCurrField)
 public:
  TCurrField() : TFloatField(TFieldType::ftCurrency) {}
  std::string DisplayText() const override;
};

// The field class for a data type (string -> TStringField ...).
std::unique_ptr<TField> CreateFieldOfType(TFieldType type);


// ---------------------------------------------------------------------------
class TStaticSet : public TBaseObject {
 public:
  TStaticSet();
  ~TStaticSet() override;

  // ---- fields --------------------------------------------------------------
  std::vector<TFieldDef>& FieldDefs() noexcept { return fieldDefs_; }
  void AddFieldDef(const std::string& name, TFieldType type, int size = 0, bool required = false);
  int FieldCount() const noexcept { return static_cast<int>(fields_.size()); }
  TField* Fields(int index) const;
  // Names compared ignoring case (Cyrillic included).
  TField* FieldByName(std::string_view name) const;  // raises EDataSetError naming the field
  TField* FindField(std::string_view name) const;    // nil when absent
  std::vector<std::string> FieldNames() const;
  // Attaches a field (the dataset owns it); raises on a duplicate name.
  TField* AddField(std::unique_ptr<TField> field);
  // The same at a position among the fields (clamped to the field count).
  TField* AddField(std::unique_ptr<TField> field, int position);
  void RemoveField(TField* field);
  // Detaches a field without freeing it (the caller owns it; its values go
  // with its column). Nil when the field is not this dataset's.
  std::unique_ptr<TField> ExtractField(TField* field);
  void ClearFields();  // closed datasets only
  // Gives this dataset the field structure of source (fieldList: names
  // separated by ";" or ","; empty copies all). Closes the dataset.
  void AssignFields(const TStaticSet& source, const std::string& fieldList = "");

  // ---- state ---------------------------------------------------------------
  void Open();
  void Close();
  void Reopen();  // Close + Open (runs the SQL again when a loader is set)
  bool Active() const noexcept { return state_ != TDataSetState::dsInactive; }
  void SetActive(bool v) { v ? Open() : Close(); }
  TDataSetState State() const noexcept { return state_; }
  // Options of the dataset (bit set, free for callers).
  unsigned Options() const noexcept { return options_; }
  void SetOptions(unsigned options) noexcept { options_ = options; }

  // ---- navigation ----------------------------------------------------------
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);  // the distance moved
  int RecNo() const;         // 1-based; 0 when empty
  void SetRecNo(int recNo);
  int RecordCount() const;
  bool Bof() const noexcept { return bof_; }
  bool Eof() const noexcept { return eof_; }
  bool IsEmpty() const { return RecordCount() == 0; }
  TBookmark GetBookmark() const;
  bool GotoBookmark(TBookmark bm);  // false when the record is not in view
  bool BookmarkValid(TBookmark bm) const;

  // ---- editing -------------------------------------------------------------
  // A read-only dataset refuses Append, Insert, Edit and Delete ("Cannot
  // modify a read-only dataset"); loading, grouping and pumping still work.
  bool ReadOnly() const noexcept { return readOnly_; }
  void SetReadOnly(bool v) noexcept { readOnly_ = v; }
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  void CheckBrowseMode();  // posts a pending edit
  // Appends one record with values in field order and posts it.
  void AppendRecord(const std::vector<Variant>& values);
  // Record buffer of the record being shown or edited (NoBuffer when none).
  TRecordBuffer ActiveBuffer() const;
  // Buffer of the record under the cursor (not the edit copy).
  TRecordBuffer CurrentBuffer() const;
  // Fields read the record of buf (NoBuffer: the active record again)
  // without the cursor moving or any event firing; answers the buffer read
  // before. For readers that show many records at once (grids).
  TRecordBuffer SetReadBuffer(TRecordBuffer buf) const {
    TRecordBuffer before = probeBuf_;
    probeBuf_ = buf;
    return before;
  }
  bool Modified() const noexcept { return modified_; }
  // Marks the record under edit as changed when its edit buffer was written
  // through the sectors (no field setter ran): Post then keeps the values.
  void SetModified() noexcept {
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) modified_ = true;
  }

  // ---- cached updates --------------------------------------------------------
  bool CachedUpdates() const noexcept { return cached_; }
  void SetCachedUpdates(bool v);
  int UpdateStatus() const;  // of the current record
  int UpdateStatusOf(TRecordBuffer buf) const;
  void SetUpdateStatus(int status);  // of the current record
  void SetUpdateStatus(TRecordBuffer buf, int status);
  int UpdateRecordTypes() const noexcept { return recordTypes_; }
  void SetUpdateRecordTypes(int types);
  bool UpdatesPending() const;
  // Accepts the pending changes: deleted records vanish, statuses become 0.
  void CommitUpdates();
  // Drops the pending changes: inserts vanish, read values come back.
  void CancelUpdates();
  // Writes the pending changes through the applier (the handler below, else
  // the query manager's IUpdatesApplier); with commit, accepts them after.
  void ApplyUpdates(bool commit = true);
  void SetApplyUpdatesHandler(std::function<void(TStaticSet&)> handler) { applyHandler_ = std::move(handler); }
  // Cancels the changes of the current record.
  void RevertRecord();
  // Value read before the change of the current record (GetCacheValue).
  Variant GetCacheValue(const TField* field) const;
  Variant GetCacheValue(std::string_view fieldName) const;
  Variant GetCacheValue(const TField* field, TRecordBuffer buf) const;
  std::vector<TRelation::TUpdateLogEntry> UpdateLog() const { return relation_->UpdateLog(); }

  TRelation& Relation() noexcept { return *relation_; }
  const TRelation& Relation() const noexcept { return *relation_; }

  // ---- order, lookups, ranges --------------------------------------------------
  // Names separated by ";", a leading "-" sorts that field descending;
  // empty: natural (insertion) order.
  void SetIndexFieldNames(const std::string& names);
  const std::string& IndexFieldNames() const noexcept { return indexText_; }
  // Positions on the first record of the view whose leading index fields
  // equal keys; false (cursor kept) when none.
  bool FindKey(const std::vector<Variant>& keys);
  bool FindKey(std::initializer_list<Variant> keys) { return findKey({keys.begin(), keys.size()}); }
  // Positions on the first record >= keys in index order.
  void FindNearest(const std::vector<Variant>& keys);
  // Fields separated by ";"; values: one value, or an array of values (one
  // per field); options: TLocateOption bits.
  bool Locate(const std::string& fields, const Variant& values, unsigned options = 0);
  bool Locate(const std::string& fields, const std::vector<Variant>& values, unsigned options = 0);
  // The same for one integer key, without building key values: FindKeyInt
  // searches the first index field, LocateInt one field. Repeated lookups
  // over an unchanged view go straight to the lookup table; otherwise, or
  // when the field does not hold integers, they behave exactly as
  // FindKey({key}) and Locate(field, key, options).
  bool FindKeyInt(std::int64_t key);
  bool LocateInt(const std::string& field, std::int64_t key, unsigned options = 0);
  // The same for one text key (FindKey({text}), Locate(field, text,
  // options)): a text field's ready table is read with the key as it is,
  // folded first when case is ignored.
  bool FindKeyText(std::string_view key);
  bool LocateText(const std::string& field, std::string_view key, unsigned options = 0);
  // The record's value of resultField (";"-list gives an array) or Null.
  Variant Lookup(const std::string& keyFields, const std::vector<Variant>& values, const std::string& resultField);
  // Range over the leading index fields: from start to end inclusive.
  void SetRange(const std::vector<Variant>& start, const std::vector<Variant>& end);
  // Records whose leading index fields equal values.
  void SetScope(const std::vector<Variant>& values) { SetRange(values, values); }
  // Removes the range and keeps the current record.
  void CancelRange();
  bool HasRange() const noexcept { return hasRange_; }
  // Checks that the view is in index order (values may have been written
  // straight into buffers); re-sorts, keeping the current record, when it
  // is not. True when the order was right.
  bool CheckDataOrder();
  // Rebuilds the view (order, filter, range, visible kinds), keeping the
  // current record when it stays visible.
  void RefreshView();

  // ---- filter ------------------------------------------------------------
  void SetFilter(const std::string& text);  // raises on a syntax error or unknown field
  const std::string& Filter() const noexcept { return filterText_; }
  void SetFiltered(bool v);
  bool Filtered() const noexcept { return filtered_; }
  // Record filter callback, applied when Filtered is on (with the text).
  void SetOnFilterRecord(TFilterRecordHook hook);
  const TFilterRecordHook& OnFilterRecord() const noexcept { return onFilter_; }
  // True when the record passes the filter text and callback.
  bool RecordPasses(TRecordBuffer buf) const;
  // Removes the records the filter shows (all records in view).
  void Clear();
  // Removes the records the filter hides (with cached updates: marks them
  // deleted, or drops cached inserts).
  void ClearHide();
  // Removes every record, no update log (EmptyDataSet).
  void EmptyDataSet();

  // ---- views -------------------------------------------------------------
  // Saves order, filter, range and visible kinds.
  void PushView();
  // Resets parts of the view (TViewResetFlag bits).
  void ResetView(int flags = vrAll);
  // Restores the last saved view, keeping the current record when visible.
  void PopView();
  int ViewDepth() const noexcept;

  // ---- update brackets and events ----------------------------------------------
  // Suspends view maintenance; EndUpdate of the outermost bracket re-sorts
  // and rebuilds the view.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const noexcept { return updateCount_; }
  void DisableEvents(std::initializer_list<int> kinds = {1, 2, 3, 4, 5});
  void EnableEvents(std::initializer_list<int> kinds = {1, 2, 3, 4, 5});
  bool EventsEnabled(int kind) const;
  void DisableControls() { ++controlsDisabled_; }
  void EnableControls() {
    if (controlsDisabled_ > 0) --controlsDisabled_;
  }
  bool ControlsDisabled() const noexcept { return controlsDisabled_ > 0; }

  // Hooks (the Set* operations answer the previous hook).
  TOperationHook SetOnOperation(TOperationHook hook);
  const TOperationHook& OnOperation() const noexcept { return onOperation_; }
  TCursorMoveHook SetOnCursorMove(TCursorMoveHook hook);
  const TCursorMoveHook& OnCursorMove() const noexcept { return onCursorMove_; }
  TPumpRecordHook SetOnPumpRecord(TPumpRecordHook hook);
  const TPumpRecordHook& OnPumpRecord() const noexcept { return onPump_; }
  TCreateRecordHandler SetOnCreateRecord(TCreateRecordHandler handler);
  const TCreateRecordHandler& OnCreateRecord() const noexcept { return onCreate_; }
  TCompareSectorsHook SetOnCompareSectors(TCompareSectorsHook hook);
  const TCompareSectorsHook& OnCompareSectors() const noexcept { return onCompare_; }
  TFieldChangeHook SetOnFieldChange(TFieldChangeHook hook);
  const TFieldChangeHook& OnFieldChange() const noexcept { return onFieldChange_; }

  // Fire hooks (respecting the disabled kinds); for grouping and pumping.
  void FireOperation(int operation, bool after);
  void FirePumpRecord(TRecordBuffer buf);
  void FireCreateRecord(TStaticSet* source, TRecordBuffer buf);

  // ---- fast access for grouping and pumping -----------------------------------
  int VisibleCount() const noexcept { return static_cast<int>(view_.size()); }
  TRecordBuffer VisibleBuffer(int position) const;
  // The buffers of the view in its order (VisibleCount of them); valid
  // until the view changes.
  const TRecordBuffer* VisibleBuffers() const noexcept { return view_.data(); }
  // The value of a field in a row of the view (0-based), the cursor left
  // where it is: raises EDataSetError for a closed dataset, a row out of the
  // view or an unknown field, and EIndexOutOfBoundsException for a field
  // number out of range.
  Variant Value(int row, int field) const;
  Variant Value(int row, std::string_view fieldName) const;
  // Appends a new record (all fields null) after the last one, with the
  // given update status and no events; the cursor does not move. With an
  // index the record takes its place at EndUpdate or CheckDataOrder.
  TRecordBuffer AppendBuffer(int updateStatus = usInserted);
  // Marks a record changed through direct sector writes: under cached
  // updates an unchanged record keeps its read values and becomes modified.
  void BeginBufferChange(TRecordBuffer buf);
  // Positions the cursor on a record of the view (false when not in view).
  bool SetCurrentBuffer(TRecordBuffer buf);

  // Grouping and pumping (GroupData.cpp).
  void GroupData(TStaticSet* source, const std::string& mapping);
  void PumpData(TStaticSet& source, int updateStatus = usUnmodified);
  void PumpMappedData(TStaticSet& source, const std::string& mapping, int flag, int updateStatus);

  // ---- SQL seam ------------------------------------------------------------
  void SetSQL(const std::string& text, int status = 0, int index = 0);
  std::string GetSQL(int status = 0, int index = 0) const;
  // One store per query (GetSQLParams) holds the texts of the "@name"
  // placeholders and the values of the "~name" parameters.
  // Text of an "@name" placeholder (empty text leaves nothing).
  void SetParam(const std::string& name, const std::string& text);
  std::string GetParam(const std::string& name) const;
  // Empties the store (texts and values).
  void ClearParams();
  // The SQL text with its "@name" placeholders replaced.
  std::string ExpandSQL(int status = 0, int index = 0) const;
  // The store, handed to the loader, which binds "~name" from it.
  Ptr<IParamValues> GetSQLParams();
  // Script lines; "[PumpData]{ select }" lines run on open.
  std::vector<std::string>& GetSQLScript() noexcept { return script_; }
  // The selects of the "[PumpData]" lines of the script.
  std::vector<std::string> PumpDataSelects() const;
  // An SQL text made of "[PumpData] {select}" sections is run section by
  // section on open, like the script.
  void SetQueryManager(Ptr<IInterface> manager) { queryManager_ = std::move(manager); }
  // An object the dataset's owner keeps with it (a counted reference, nil
  // when none); replacing or clearing it releases the one held before.
  void SetTagObject(Ptr<IInterface> object) { tagObject_ = std::move(object); }
  const Ptr<IInterface>& TagObject() const noexcept { return tagObject_; }
  const Ptr<IInterface>& QueryManager() const noexcept { return queryManager_; }

  // Memory held by the record store (bytes, approximate).
  std::size_t MemoryUsage() const;

  Ptr<IObject> Clone() override;

 protected:
  void DoFinalize() override;
  // Loads the rows of the SQL text and script through the loader.
  virtual void LoadData();

 private:
  friend class TField;
  friend class TSector;
  friend class TRelation;
  friend class TExpressionField;
  struct IndexKey {
    int sector;
    bool desc;
    TField* field;
  };
  struct ViewState;
  struct FilterState;
  struct LookupCache;

  [[noreturn]] void Fail(const std::string& method, const std::string& message) const;
  void CheckActive(const char* method) const;
  TRecordBuffer rowBuffer(int row) const;
  // buffers
  TRecordBuffer newBuffer();
  void freeBuffer(TRecordBuffer b);
  void rememberOld(TRecordBuffer b);
  void addChanged(TRecordBuffer b);
  void dropChanged(TRecordBuffer b);
  void clearChanged();
  void clearRows();
  // fields
  int fieldIndexOf(std::string_view name) const;
  std::vector<TField*> fieldList(const std::string& names, const char* method) const;
  void createFieldsFromDefs();
  // view machinery
  bool statusVisible(int status) const;
  int compareKeys(TRecordBuffer a, TRecordBuffer b, std::size_t nkeys) const;
  int compareRows(TRecordBuffer a, TRecordBuffer b) const;
  bool inRange(TRecordBuffer b) const;
  bool visible(TRecordBuffer b) const;
  void ensureSorted();
  void rebuildView(TRecordBuffer keep);
  int positionOf(TRecordBuffer buf) const;
  void insertNatural(TRecordBuffer b, TRecordBuffer before);
  int unplace(TRecordBuffer b);
  int place(TRecordBuffer b);
  void removeRow(TRecordBuffer b);
  void removeMarked(const std::vector<std::uint8_t>& mark);
  void dropGhost();
  void notifyMoved();
  void moveTo(TRecordBuffer from, int target);
  void beginInsert(bool append);
  void valueWritten(TField& f, TRecordBuffer buf);
  // index, lookups
  void parseIndex(const std::string& names);
  void writeRangeBuffers();
  TRecordBuffer keyBuffer();
  std::pair<int, int> keyRange(std::size_t nkeys) const;
  void prepareLookup();
  int findIndexed(const std::vector<TField*>& fields, std::span<const Variant> values, unsigned options);
  int findLinear(const std::vector<TField*>& fields, std::span<const Variant> values, unsigned options);
  int findInIndex(std::size_t nkeys);
  bool findKey(std::span<const Variant> keys);
  bool locateValues(const std::string& fields, std::span<const Variant> values, unsigned options);
  LookupCache* lookupEntry(const std::vector<const TSector*>& sectors, int mode);
  LookupCache* readyTable(const TSector* sector, int mode) const noexcept;
  LookupCache* readyIntTable(const TField& field, std::int64_t key, int mode) const noexcept;
  LookupCache* readyTextTable(const TField& field, int mode) const noexcept;
  int locateMode(const TField& field, bool text, unsigned options) const noexcept;
  // Answers from a ready table: true with found set, false when the
  // general search has to run.
  bool findKeyTextReady(std::string_view key, bool& found);
  bool locateTextReady(const std::string& field, std::string_view key, unsigned options, bool& found);
  bool foundAt(int pos);
  void noteSearch(LookupCache* lc, std::size_t cost, const std::vector<std::string>* keys);
  const std::vector<TField*>& locateFields(const std::string& names, const char* method);
  void compileFilter();
  bool filterPasses(TRecordBuffer buf) const;

  std::unique_ptr<TRelation> relation_;
  std::vector<TFieldDef> fieldDefs_;
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<std::string> fieldKeys_;  // folded names
  TDataSetState state_ = TDataSetState::dsInactive;
  unsigned options_ = 0;
  bool cached_ = false;
  int recordTypes_ = rtAllButDeleted;
  bool readOnly_ = false;

  // records
  std::vector<std::uint8_t> status_;     // per buffer
  std::vector<TRecordBuffer> oldBuf_;    // per buffer: buffer with read values
  std::vector<TRecordBuffer> changed_;   // buffers with pending changes, in order
  std::vector<std::uint8_t> inChanged_;  // per buffer: 1 while it is in changed_
  std::vector<TRecordBuffer> order_;     // natural order of all records
  std::vector<TRecordBuffer> sorted_;    // all records in index order
  bool sortedValid_ = false;
  std::vector<TRecordBuffer> view_;      // visible records in view order
  bool viewUnsorted_ = false;            // appended during an update bracket
  TRecordBuffer ghost_ = NoBuffer;       // deleted read record kept under the cursor
  int cur_ = 0;
  bool bof_ = true, eof_ = true;
  TRecordBuffer editBuf_ = NoBuffer;     // edit copy or new record
  bool modified_ = false;
  TRecordBuffer keyBuf_ = NoBuffer;
  TRecordBuffer rangeLoBuf_ = NoBuffer, rangeHiBuf_ = NoBuffer;
  mutable TRecordBuffer probeBuf_ = NoBuffer;  // record under a filter test
  TRecordBuffer insertBefore_ = NoBuffer;       // Insert: natural place
  std::vector<std::int64_t> seq_;               // per buffer: natural order
  std::vector<TRecordBuffer> pendingSorted_;    // appended, not yet in sorted_

  // index, range
  std::string indexText_;
  std::vector<IndexKey> index_;
  bool hasRange_ = false;
  std::vector<Variant> rangeLo_, rangeHi_;

  // filter
  std::string filterText_;
  bool filtered_ = false;
  std::unique_ptr<FilterState> filter_;
  TFilterRecordHook onFilter_;

  // hash tables over the view for repeated exact lookups (rebuilt lazily,
  // dropped when the data or the view changes)
  std::vector<std::unique_ptr<LookupCache>> lookups_;
  std::vector<const TSector*> lookupSectors_;
  TRecordBuffer foundBuf_ = NoBuffer;  // buffer of the position a lookup table answered
  std::string locateText_;
  std::vector<TField*> locateFields_;
  std::string foldedKey_;  // a text key of a lookup ignoring case, folded

  std::vector<ViewState> views_;
  int updateCount_ = 0;
  int disabled_[6] = {0, 0, 0, 0, 0, 0};
  int controlsDisabled_ = 0;

  TOperationHook onOperation_;
  TCursorMoveHook onCursorMove_;
  TPumpRecordHook onPump_;
  TCreateRecordHandler onCreate_;
  TCompareSectorsHook onCompare_;
  TFieldChangeHook onFieldChange_;
  std::function<void(TStaticSet&)> applyHandler_;

  // SQL
  struct SqlText {
    int status, index;
    std::string text;
  };
  std::vector<SqlText> sql_;
  Ptr<IParamValues> sqlParams_;
  std::vector<std::string> script_;
  Ptr<IInterface> queryManager_;
  Ptr<IInterface> tagObject_;
};

// Adds a stored (data) field to a dataset under the name; size 0 keeps the
// class default. Raises when the dataset already has the name.
TField* AddFieldToDataSet(TStaticSet& ds, std::unique_ptr<TField> field, const std::string& name, int size = 0);
template <class T>
T* AddFieldToDataSet(TStaticSet& ds, const std::string& name, int size = 0) {
  return static_cast<T*>(AddFieldToDataSet(ds, std::make_unique<T>(), name, size));
}

// A dataset's SQL script: sections "[PumpData]" (the selects run on open),
// "[InsertData]", "[ModifyData]", "[DeleteData]" (the statements that save
// an inserted, changed or deleted record) and "[GroupData]", each followed
// by its statements in braces ("[InsertData] {insert ...} {insert ...}").
// Marks and braces inside quoted texts and comments do not count; a mark
// not followed by "{", or a statement not closed, raises EDataSetError.
enum class TScriptSection { PumpData, InsertData, ModifyData, DeleteData, GroupData };
struct TScriptStatement {
  TScriptSection Section;
  std::string Text;  // trimmed; empty statements are left out
};
std::vector<TScriptStatement> ExtractScriptSections(const std::string& text);
// The statements of one section, in their order.
std::vector<std::string> ScriptSectionStatements(const std::string& text, TScriptSection section);
// True when the text holds a section mark in its code.
bool IsSectionedScript(const std::string& text);
// The selects of the "[PumpData] {select}" sections of a text.
std::vector<std::string> ExtractPumpDataSelects(const std::string& text);
// Optional parts "[$name text]" of a script: the text is kept (without the
// marks) when isSet answers true for the name, and dropped otherwise; parts
// nest. Marks inside quoted texts and comments do not count; a part that is
// not closed, or a mark without a name, raises EDataSetError.
std::string KeepSetParts(const std::string& text, const std::function<bool(const std::string&)>& isSet);

}  // namespace vt
