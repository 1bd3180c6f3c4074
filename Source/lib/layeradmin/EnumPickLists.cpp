/*
 * Turns grid columns into drop-down choosers over a field: one enumeration value, a set of
 * enumeration entries kept as bits, or a period tied to a year field. The shared base holds the
 * list as parallel names and values and puts handlers on the column and, if given, on the second
 * grid's column of the same field. Each derived constructor sets the column's style and list first
 * and hooks last, because hooking copies them to the second column. Handlers read and write the
 * field directly and do nothing once their object's life token has expired.
 */
#include "lib/layeradmin/EnumPickLists.h"

#include <chrono>
#include <cstdint>
#include <ctime>

#include "lib/layer/EnumStore.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt::la {

namespace {

// The period names as one comma text (each quarter in quotes: it holds a
// blank).
constexpr const char* kPeriodNames =
    "Год=000,\"I квартал=100\",Январь=101,Февраль=102,Март=103,\"II квартал=200\",Апрель=204,Май=205,Июнь=206,"
    "\"III квартал=300\",Июль=307,Август=308,Сентябрь=309,\"IV квартал=400\",Октябрь=410,Ноябрь=411,Декабрь=412";

// A line without "=" becomes a name with an empty second part.
std::pair<std::string, std::string> SplitLine(const std::string& line) {
  const std::size_t eq = line.find('=');
  return {line.substr(0, eq), eq == std::string::npos ? std::string() : line.substr(eq + 1)};
}

std::vector<std::pair<std::string, int>> EnumNames(Ptr<IInterface> queryManager, const std::string& enumName) {
  // A store of its own: the names are read once, when the column is set up.
  auto store = Make<TEnumStore>();
  store->SetQueryManager(std::move(queryManager));
  std::vector<std::pair<std::string, int>> names = store->GetAllNames(enumName);
  store->Finalize();
  return names;
}

void SystemToday(int& year, int& month) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0.
  year = local.tm_year + 1900;
  month = local.tm_mon + 1;
}

}  // namespace

// The order matters to Period2Index and the TPeriodEnums constructor: the year at 0, then groups
// of four, a quarter followed by its three months. Quarters thus stand at 1, 5, 9 and 13, and
// December at 16.
const std::vector<std::pair<std::string, std::string>>& PeriodNames() {
  static const std::vector<std::pair<std::string, std::string>> names = [] {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& line : CommaTextToStrings(kPeriodNames)) out.push_back(SplitLine(line));
    return out;
  }();
  return names;
}

// ---------------------------------------------------------------------------
// TEnumColumnHooks

TEnumColumnHooks::TEnumColumnHooks(TColumn* column) : column_(column) {
  if (!column_) throw Exception("TEnumColumnHooks: не задана колонка грида");
}

// A column may be freed before this object, so its life token is tested before the pointer is
// touched.
TEnumColumnHooks::~TEnumColumnHooks() {
  for (auto& [column, life] : hooked_) {
    if (life.expired()) continue;
    column->OnCloseUpList = nullptr;
    column->OnSetText = nullptr;
    column->OnGetText = nullptr;
    column->OnGetListCheckState = nullptr;
    column->OnSetListCheckState = nullptr;
  }
}

// Must be called from a derived constructor's body: during the base's own constructor the virtual
// hook would not yet reach the derived version.
void TEnumColumnHooks::hookColumns(TCoolGrid* secondGrid) {
  hook(column_);
  hooked_.emplace_back(column_, column_->LifeToken());
  if (!secondGrid) return;
  TColumn* other = secondGrid->ColumnByFieldName(column_->FieldName);
  // The same column must not be hooked and recorded twice.
  if (!other || other == column_) return;
  other->PickList = column_->PickList;
  other->ButtonStyle = column_->ButtonStyle;
  other->ReadOnly = column_->ReadOnly;
  // Only the check-list bit is taken over; the second column's other options stay as they were.
  other->Options = (other->Options & ~static_cast<unsigned>(coCheckList)) | (column_->Options & coCheckList);
  hook(other);
  hooked_.emplace_back(other, other->LifeToken());
}

// Keeps names_ and values_ in step, so an index from the drop-down list addresses both.
void TEnumColumnHooks::setList(std::vector<std::pair<std::string, int>> entries) {
  names_.clear();
  values_.clear();
  for (auto& [name, value] : entries) {
    names_.push_back(std::move(name));
    values_.push_back(value);
  }
  column_->PickList = names_;
}

TField* TEnumColumnHooks::fieldOf(TColumn* column) { return column ? column->Field() : nullptr; }

// Puts a browsing dataset into edit state before a field is written; a dataset already in another
// state is left alone.
void TEnumColumnHooks::editing(TField* field) {
  TStaticSet* ds = field ? field->DataSet() : nullptr;
  if (ds && ds->State() == TDataSetState::dsBrowse) ds->Edit();
}

// ---------------------------------------------------------------------------
// TPickListEnums

TPickListEnums::TPickListEnums(Ptr<IInterface> queryManager, TColumn* column, const std::string& enumName,
                               TCoolGrid* secondGrid)
    : TEnumColumnHooks(column) {
  // Only the list edits the value.
  column_->ButtonStyle = cbsDropDown;
  column_->ReadOnly = true;
  setList(EnumNames(std::move(queryManager), enumName));
  hookColumns(secondGrid);
}

TPickListEnums::~TPickListEnums() = default;

// Each handler captures a weak token beside this, so a call arriving after the object's end
// returns before using it.
void TPickListEnums::hook(TColumn* column) {
  std::weak_ptr<char> alive = life_;
  column->OnCloseUpList = [this, alive](TColumn* c, const std::vector<std::string>&, int index) {
    if (!alive.expired()) CloseUpList(c, index);
  };
  column->OnSetText = [this, alive](TColumn* c, const std::string& text, bool& handled) {
    if (!alive.expired()) SetText(c, text, handled);
  };
  column->OnGetText = [this, alive](TColumn* c, std::string& text) {
    if (!alive.expired()) GetText(c, text);
  };
}

// A null field, or a value that has no name in the list, shows as empty text.
void TPickListEnums::GetText(TColumn* column, std::string& text) {
  text.clear();
  TField* f = fieldOf(column);
  if (!f || f->IsNull()) return;
  const int v = f->AsInteger();
  for (std::size_t i = 0; i < values_.size(); ++i)
    if (values_[i] == v) {
      text = names_[i];
      return;
    }
}

// Reports the text as handled even when no name matches; the field then keeps its value. Letter
// case is ignored.
void TPickListEnums::SetText(TColumn* column, const std::string& text, bool& handled) {
  handled = true;
  TField* f = fieldOf(column);
  if (!f) return;
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (SameText(names_[i], text)) {
      editing(f);
      f->SetAsInteger(values_[i]);
      return;
    }
}

void TPickListEnums::CloseUpList(TColumn* column, int index) {
  TField* f = fieldOf(column);
  // An index outside the list, such as -1, leaves the field and the dataset's state untouched.
  if (!f || index < 0 || index >= static_cast<int>(values_.size())) return;
  editing(f);
  f->SetAsInteger(values_[static_cast<std::size_t>(index)]);
}

// ---------------------------------------------------------------------------
// TCheckPickListEnums

namespace {
// The bit comes from the entry's position in the list, not from its enumeration value: index 3
// gives 8. Reordering the names would therefore change the meaning of stored values. The remainder
// keeps the shift count below 32, as the language requires.
std::uint32_t BitOf(int index) { return 1u << (static_cast<unsigned>(index) % 32u); }
// A missing or null field counts as nothing ticked.
std::uint32_t BitsOf(TField* f) { return f && !f->IsNull() ? static_cast<std::uint32_t>(f->AsInteger()) : 0u; }
void StoreBits(TField* f, std::uint32_t bits) { f->SetAsInteger(static_cast<std::int32_t>(bits)); }
}  // namespace

TCheckPickListEnums::TCheckPickListEnums(Ptr<IInterface> queryManager, TColumn* column, const std::string& enumName,
                                         TCoolGrid* secondGrid)
    : TEnumColumnHooks(column) {
  column_->ButtonStyle = cbsDropDown;
  column_->Options |= coCheckList;
  column_->ReadOnly = true;
  setList(EnumNames(std::move(queryManager), enumName));
  hookColumns(secondGrid);
}

TCheckPickListEnums::~TCheckPickListEnums() = default;

void TCheckPickListEnums::hook(TColumn* column) {
  std::weak_ptr<char> alive = life_;
  column->OnCloseUpList = [this, alive](TColumn* c, const std::vector<std::string>&, int index) {
    if (!alive.expired()) CloseUpList(c, index);
  };
  column->OnSetText = [this, alive](TColumn* c, const std::string& text, bool& handled) {
    if (!alive.expired()) SetText(c, text, handled);
  };
  column->OnGetText = [this, alive](TColumn* c, std::string& text) {
    if (!alive.expired()) GetText(c, text);
  };
  column->OnGetListCheckState = [this, alive](TColumn* c, int index, int& state) {
    if (!alive.expired()) state = GetListCheckState(c, index);
  };
  column->OnSetListCheckState = [this, alive](TColumn* c, int index, int state) {
    if (!alive.expired()) SetListCheckState(c, index, state);
  };
}

// Nothing is left to store on closing, because SetListCheckState has already written each tick to
// the field.
void TCheckPickListEnums::CloseUpList(TColumn*, int) {}

// Joins the names of the set bits in list order: a stored 5 (bits 0 and 2) shows the first and
// third names with "; " between them.
void TCheckPickListEnums::GetText(TColumn* column, std::string& text) {
  text.clear();
  TField* f = fieldOf(column);
  if (!f || f->IsNull() || f->AsInteger() <= 0) return;
  const std::uint32_t bits = BitsOf(f);
  std::vector<std::string> set;
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (bits & BitOf(static_cast<int>(i))) set.push_back(names_[i]);
  text = Join(set, "; ");
}

// Reverses GetText: splits at ";" and trims the blank that the join added. Unknown names are
// passed over, and a text with no known name stores 0, not null.
void TCheckPickListEnums::SetText(TColumn* column, const std::string& text, bool& handled) {
  handled = true;
  TField* f = fieldOf(column);
  if (!f) return;
  std::uint32_t bits = 0;
  for (const std::string& piece : Split(text, ';')) {
    const std::string name = Trim(piece);
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (SameText(names_[i], name)) bits |= BitOf(static_cast<int>(i));
  }
  editing(f);
  StoreBits(f, bits);
}

int TCheckPickListEnums::GetListCheckState(TColumn* column, int index) {
  // The "&" binds tighter than "?:", so the masked bit is what is tested.
  return BitsOf(fieldOf(column)) & BitOf(index) ? 1 : 0;
}

// Changes one bit and keeps the rest: with 5 stored, ticking index 1 gives 7 and unticking index 0
// gives 4. A state other than 0 or 1 writes nothing.
void TCheckPickListEnums::SetListCheckState(TColumn* column, int index, int state) {
  TField* f = fieldOf(column);
  if (!f) return;
  editing(f);
  const std::uint32_t bits = BitsOf(f);
  if (state == 0) StoreBits(f, bits & ~BitOf(index));
  else if (state == 1) StoreBits(f, bits | BitOf(index));
}

// ---------------------------------------------------------------------------
// TPeriodEnums

TPeriodEnums::TPeriodEnums(TColumn* column, const std::string& yearFieldName, int periodKind, TCoolGrid* secondGrid)
    : TEnumColumnHooks(column), Today(SystemToday), periodKind_(periodKind) {
  column_->ButtonStyle = cbsDropDown;
  column_->ReadOnly = true;
  for (const auto& [name, code] : PeriodNames()) periodNames_.push_back(name + "=" + code);
  // The list: the year, then each quarter followed by its months.
  std::vector<std::pair<std::string, int>> entries;
  const auto& names = PeriodNames();
  // The list may leave out entries of PeriodNames, so codes_ grows in step with it and a list
  // index finds the right code. With quarters only, index 1 is "200".
  const auto add = [&](std::size_t i) {
    entries.emplace_back(names[i].first, static_cast<int>(i));
    codes_.push_back(names[i].second);
  };
  // periodKind_ is a set of bits: 1 offers the year, 2 the quarters, 4 the months. Kind 5 gives
  // the year and twelve months, 13 entries.
  if (periodKind_ & 1) add(0);
  for (std::size_t q = 0; q < 4; ++q) {
    const std::size_t quarter = 1 + q * 4;
    if (periodKind_ & 2) add(quarter);
    if (periodKind_ & 4)
      for (std::size_t m = 1; m <= 3; ++m) add(quarter + m);
  }
  setList(std::move(entries));
  TStaticSet* ds = column_->Grid() ? column_->Grid()->DataSet() : nullptr;
  // When the column has a field, that field's dataset takes precedence over the grid's.
  if (TField* f = column_->Field()) ds = f->DataSet();
  yearField_ = ds ? ds->FindField(yearFieldName) : nullptr;
  // Thrown before any handler is installed, so a failed construction leaves none behind on the
  // columns or the year field.
  if (!yearField_) throw Exception("TPeriodEnums.Create: не найдено поле " + yearFieldName);
  hookColumns(secondGrid);
  yearDataSet_ = Ptr<TStaticSet>(ds);
  previousYearChange_ = yearField_->OnChange;
  std::weak_ptr<char> alive = life_;
  // A copy for the handler to capture: the earlier handler must still run after this object is
  // gone, when its members can't be read.
  TFieldChangeHook previous = previousYearChange_;
  yearField_->OnChange = [this, alive, previous](TField& f) {
    if (previous) previous(f);
    if (!alive.expired()) YearChange(f);
  };
}

TPeriodEnums::~TPeriodEnums() {
  // Puts back the handler found at construction. Objects sharing one year field must therefore be
  // freed in reverse order of creation.
  if (yearField_) yearField_->OnChange = previousYearChange_;
}

void TPeriodEnums::hook(TColumn* column) {
  std::weak_ptr<char> alive = life_;
  column->OnCloseUpList = [this, alive](TColumn* c, const std::vector<std::string>&, int index) {
    if (!alive.expired()) CloseUpList(c, index);
  };
  if (column->Field())
    column->OnGetText = [this, alive](TColumn* c, std::string& text) {
      if (!alive.expired()) GetText(c, text);
    };
}

// Turns a period value, year * 1000 + code, into its index in PeriodNames. For 2024205 the month
// is 5, and 5 + 4 / 3 + 1 = 7, which is May. For 2024300 it is 3 * 4 - 3 = 9, the third quarter;
// 2024000 gives 0, the whole year. The result is not bounded, so the caller must check it.
int TPeriodEnums::Period2Index(int value) {
  const int m = value % 100;
  if (m != 0) return m + (m - 1) / 3 + 1;
  if (value % 1000 != 0) return (value % 1000) / 100 * 4 - 3;
  return 0;
}

void TPeriodEnums::GetText(TColumn* column, std::string& text) {
  text.clear();
  TField* f = fieldOf(column);
  if (!f || f->IsNull()) return;
  const int v = f->AsInteger();
  // Without this test a zero would map to index 0 and show as the whole year.
  if (v == 0) return;
  const int i = Period2Index(v);
  const auto& names = PeriodNames();
  if (i >= 0 && i < static_cast<int>(names.size())) text = names[static_cast<std::size_t>(i)].first;
}

void TPeriodEnums::CloseUpList(TColumn* column, int index) {
  TField* f = fieldOf(column);
  if (!f || index < 0 || index >= static_cast<int>(codes_.size())) return;
  // A period can't be composed without its year, so the old value is cleared before the error is
  // raised.
  if (yearField_->IsNull()) {
    editing(f);
    f->Clear();
    throw Exception("Необходимо ввести значение в поле \"" + yearField_->DisplayLabel() + "\"");
  }
  editing(f);
  // The parts are joined as text, so the code must keep its three digits: "2024" and "000" give
  // 2024000.
  f->SetAsString(yearField_->AsString() + codes_[static_cast<std::size_t>(index)]);
}

void TPeriodEnums::YearChange(TField& yearField) {
  TField* period = column_->Field();
  if (!period) return;
  const int year = yearField.IsNull() ? 0 : yearField.AsInteger();
  if (!period->IsNull()) {
    // Swaps the year and keeps the last three digits: 2023204 becomes 2024204 when the year
    // changes to 2024. The product is widened first so that it can't overflow an int.
    period->SetAsInteger(static_cast<std::int64_t>(year) * 1000 + period->AsInteger() % 1000);
    return;
  }
  int thisYear = 0, thisMonth = 1;
  Today(thisYear, thisMonth);
  int code = 0;
  // An empty period gets a default: the current quarter or month in the current year, else the
  // first one. The month test comes second, so months win when both are offered. In May the
  // quarter is (5 - 1) / 3 + 1 = 2, giving 200 or 205; with neither offered the code stays 0, the
  // whole year.
  if (year == thisYear) {
    const int quarter = (thisMonth - 1) / 3 + 1;
    if (periodKind_ & 2) code = quarter * 100;
    // A month always carries its quarter digit.
    if (periodKind_ & 4) code = quarter * 100 + thisMonth;
  } else {
    if (periodKind_ & 2) code = 100;
    if (periodKind_ & 4) code = 101;
  }
  period->SetAsInteger(static_cast<std::int64_t>(year) * 1000 + code);
}

}  // namespace vt::la
