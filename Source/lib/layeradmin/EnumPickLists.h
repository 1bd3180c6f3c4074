#pragma once
// Integer columns of a level shown and edited as a choice from a list:
// one value of an enumeration (TPickListEnums), a set of its values kept as
// bits (TCheckPickListEnums), or a period of a year (TPeriodEnums: the whole
// year, a quarter or a month, stored as year * 1000 + code).
//
//   TPickListEnums states(queryManager, grid->ColumnByFieldName("STATE"), "СостоянияЗаявки");
//   TPeriodEnums period(grid->ColumnByFieldName("PERIOD"), "YEAR", 7);
//
// A handler hooks the column (list, typed text, shown text) and, for
// periods, the year field; freeing it unhooks all of that.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"

namespace vt::la {

// The columns a handler hooked; unhooks them when it goes.
class TEnumColumnHooks {
 public:
  virtual ~TEnumColumnHooks();
  TColumn* Column() const { return column_; }
  // The pick list: entry names and their values.
  const std::vector<std::string>& Names() const { return names_; }
  const std::vector<int>& Values() const { return values_; }

 protected:
  explicit TEnumColumnHooks(TColumn* column);
  // Configures a column (the handler's or the second grid's).
  virtual void hook(TColumn* column) = 0;
  // Hooks the own column and the second grid's column of the same field.
  void hookColumns(TCoolGrid* secondGrid);
  void setList(std::vector<std::pair<std::string, int>> entries);
  static TField* fieldOf(TColumn* column);
  static void editing(TField* field);

  TColumn* column_;
  std::vector<std::string> names_;
  std::vector<int> values_;
  std::shared_ptr<char> life_ = std::make_shared<char>(0);

 private:
  std::vector<std::pair<TColumn*, std::weak_ptr<void>>> hooked_;
};

// One value of an enumeration.
class TPickListEnums : public TEnumColumnHooks {
 public:
  TPickListEnums(Ptr<IInterface> queryManager, TColumn* column, const std::string& enumName,
                 TCoolGrid* secondGrid = nullptr);
  ~TPickListEnums() override;
  void CloseUpList(TColumn* column, int index);
  void SetText(TColumn* column, const std::string& text, bool& handled);
  void GetText(TColumn* column, std::string& text);

 protected:
  void hook(TColumn* column) override;
};

// A set of values of an enumeration: entry i is the bit 2^(i mod 32).
class TCheckPickListEnums : public TEnumColumnHooks {
 public:
  TCheckPickListEnums(Ptr<IInterface> queryManager, TColumn* column, const std::string& enumName,
                      TCoolGrid* secondGrid = nullptr);
  ~TCheckPickListEnums() override;
  void CloseUpList(TColumn* column, int index);
  void SetText(TColumn* column, const std::string& text, bool& handled);
  void GetText(TColumn* column, std::string& text);
  int GetListCheckState(TColumn* column, int index);
  void SetListCheckState(TColumn* column, int index, int state);

 protected:
  void hook(TColumn* column) override;
};

// The period names in their order with their codes.
const std::vector<std::pair<std::string, std::string>>& PeriodNames();

// A period of a year; kind bits: 1 the whole year, 2 quarters, 4 months.
class TPeriodEnums : public TEnumColumnHooks {
 public:
  TPeriodEnums(TColumn* column, const std::string& yearFieldName, int periodKind, TCoolGrid* secondGrid = nullptr);
  ~TPeriodEnums() override;
  void CloseUpList(TColumn* column, int index);
  void GetText(TColumn* column, std::string& text);
  // The year field's change handler.
  void YearChange(TField& yearField);
  // The index of a period value among all period names.
  static int Period2Index(int value);
  int PeriodKind() const { return periodKind_; }
  // "name=code" lines of the period names.
  const std::vector<std::string>& PeriodNameLines() const { return periodNames_; }
  // Today's year and month (the system clock unless set).
  std::function<void(int& year, int& month)> Today;

 protected:
  void hook(TColumn* column) override;

 private:
  TField* yearField_ = nullptr;
  TFieldChangeHook previousYearChange_;
  Ptr<TStaticSet> yearDataSet_;  // holds the year field while it is hooked
  std::vector<std::string> periodNames_;
  std::vector<std::string> codes_;  // code of each pick-list entry
  int periodKind_ = 0;
};

}  // namespace vt::la
