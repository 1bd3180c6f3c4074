// The mapping strings, filters and index texts that the engine's callers
// hand the in-memory dataset, exactly as those callers compose them, each
// over a small fixture shaped like the caller's data, with the rows the
// caller relies on: handbook dereference and organisation links, the field
// descriptions merge, the control check, identifiers, the solver's
// operation tables and operations, record links and record sources, the
// layer buffer and its merge, the accounting register, tree makers and
// grid grouping.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

using Rows = std::vector<std::vector<Variant>>;
// The null cell of the fixture tables. It is Variant::Null(), not the default Variant(), which
// compares as a different value.
const Variant NGroup_callers_tests = Variant::Null();

// A dataset from "Name:t,..." (t: i integer, s text, f float, d date-time),
// its rows committed (read, not modified) when cached.
Ptr<TStaticSet> MakeSet(const std::string& spec, const Rows& rows, bool cached = true) {
  // Fields are defined before Open, caching is switched on before the rows arrive, and the commit
  // comes last. Because of that order a fresh fixture shows status 0 for its rows, and any other
  // digit in a later status string comes from what the test did.
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  for (const std::string& item : Split(spec, ',', true, true)) {
    // Searches from the end, so the kind letter is taken after the last colon even if the field
    // name holds one.
    const std::size_t colon = item.rfind(':');
    const std::string name = item.substr(0, colon);
    const char kind = item[colon + 1];
    // An unknown letter records a failure but does not stop the test; the dataset then goes on
    // without that field.
    switch (kind) {
      case 'i': ds->AddFieldDef(name, TFieldType::ftInteger); break;
      case 's': ds->AddFieldDef(name, TFieldType::ftString, 255); break;
      case 'f': ds->AddFieldDef(name, TFieldType::ftFloat); break;
      case 'd': ds->AddFieldDef(name, TFieldType::ftDateTime); break;
      default: ADD_FAILURE() << "field kind " << item;
    }
  }
  ds->Open();
  if (cached) ds->SetCachedUpdates(true);
  // Values go in by position, so a row lists them in the order of the field list.
  for (const auto& r : rows) ds->AppendRecord(r);
  if (cached) ds->CommitUpdates();
  return ds;
}

// Rows of the view: values joined by "|", rows by ";"; null "~", a date
// as its day number.
std::string Dump(TStaticSet& ds, const std::string& fieldList) {
  // The field list also sets the column order of the text, so an expected string can show a few
  // fields of a wide dataset and leave out the rest.
  std::vector<std::string> names = Split(fieldList, ',', true, true);
  std::string out;
  for (int i = 0; i < ds.VisibleCount(); ++i) {
    // The index counts rows in view, so the filter, the index order and the shown status kinds in
    // force at this moment decide what is printed and in what order.
    TRecordBuffer b = ds.VisibleBuffer(i);
    if (i) out += ";";
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (k) out += "|";
      // A null prints as "~", but an empty string prints as nothing between its bars. In the
      // control check, "1|изменена|1||1" therefore says that the message was set to empty text,
      // while "2|b|0|~|~" says it was never set.
      Variant v = ds.FieldByName(names[k])->GetBufValue(b);
      if (v.IsClear())
        out += "~";
      else if (v.type() == VarType::Date)
        out += FloatToText(v.AsDouble());
      else
        out += v.AsString();
    }
  }
  return out;
}

// Update statuses of every row (deleted ones included), in view order.
std::string Statuses(TStaticSet& ds) {
  // The shown kinds are saved here and put back below, so that asking for statuses leaves the view
  // as the test had it.
  const int types = ds.UpdateRecordTypes();
  ds.SetUpdateRecordTypes(rtAll);
  std::string out;
  // One digit per row: 0 unmodified, 1 modified, 2 inserted, 3 deleted. "102" thus reads as a
  // changed row, an untouched one and a new one.
  for (int i = 0; i < ds.VisibleCount(); ++i) out += std::to_string(ds.UpdateStatusOf(ds.VisibleBuffer(i)));
  ds.SetUpdateRecordTypes(types);
  return out;
}

// One caller's use: the datasets it holds, then its groupings in order.
struct Step {
  int from;  // index of the source dataset, -1 for a grouping without one
  // A step writes into this dataset and a later step may read from it, so the result of one
  // grouping can feed the next. The buffer cases even write a grouped copy back into the dataset
  // it came from.
  int into;  // index of the target dataset
  // Items are separated by semicolons, and empty ones are allowed. "keys" lists the target fields
  // that match rows; the other items are "target=expression" over the source, or options.
  // insert=false drops source rows without a match, update=false leaves matched rows alone, and
  // default=false stops the copying of fields with the same name, which otherwise happens.
  // $updatestatus sets the status of the rows written. The order of items is free: one mapping
  // names its assignments before its keys.
  std::string mapping;
  // Gets the whole list, so it can set up the source or the target. A filter on the source chooses
  // the rows that are read; one on the target chooses the rows that may be matched.
  std::function<void(std::vector<Ptr<TStaticSet>>&)> before = nullptr;  // the caller's view set-up
  // When it is left null, what before did stays in force. That is harmless for a source that is
  // not used again, but a filtered target has to be restored before its rows are compared.
  std::function<void(std::vector<Ptr<TStaticSet>>&)> after = nullptr;   // and its restoring
};

struct CallerCase {
  const char* title;
  // Each pair is a field list for MakeSet with its rows; an empty list of rows gives an empty
  // dataset of that shape.
  std::vector<std::pair<std::string, Rows>> sets;  // dataset 0, 1, ...
  // The order matters, because a step sees what the earlier ones left. In the control-flag case
  // the first step creates the rows and the second adds max(0) to those picked by its own filter:
  // row 13 keeps 0 and row 12 stays null.
  std::vector<Step> steps;
  int shown;           // the dataset whose rows are compared
  const char* fields;  // and its fields
  // In the form Dump gives. Rows the target already held come first and inserted ones follow in
  // the order their groups first appear in the source, as in "2|02|6;1|01|5".
  const char* expected;
  // Deleted rows count here although the row text does not show them, so this string can be longer
  // than the list of expected rows.
  const char* statuses = nullptr;  // its update statuses, when the caller relies on them
};

// googletest finds this by argument type and prints the title for a failing parameter; without it
// the struct would be shown as raw bytes.
void PrintTo(const CallerCase& c, std::ostream* os) { *os << c.title; }
// Adds nothing to the base class: there is no shared set-up, and each case builds its own datasets
// in the test body.
class CallerMappingTest : public ::testing::TestWithParam<CallerCase> {};

// Builds the case's datasets, runs its steps in order and compares one dataset as text. Nothing is
// carried over from one case to the next, so a case can be added or removed without touching its
// neighbours.
TEST_P(CallerMappingTest, GivesTheRowsTheCallerReliesOn) {
  const CallerCase& c = GetParam();
  std::vector<Ptr<TStaticSet>> sets;
  // The position in this list is the number that steps and filters use, so the datasets must be
  // created in the order given.
  for (const auto& [spec, rows] : c.sets) sets.push_back(MakeSet(spec, rows));
  for (const Step& s : c.steps) {
    // The view has to be set before the grouping reads it and restored after. In the handbook case
    // the filter hides owner rows with a null reference, so row 3 keeps its text "пусто"; once the
    // filter is off, the row is shown again.
    if (s.before) s.before(sets);
    // A negative index passes a null source, and the mapping then works on the target's own
    // visible rows: "__BUF_ID__=NULL;" clears that field throughout. With a source, an aggregate
    // on a matched row starts from the value held there. Code A holds 100 and receives 10 and 5,
    // which gives 115, while C finds no source row and stays 1.
    sets[s.into]->GroupData(s.from < 0 ? nullptr : sets[s.from].get(), s.mapping);
    if (s.after) s.after(sets);
  }
  TStaticSet& shown = *sets[c.shown];
  // Read after the last step's restoring, so a filter that a case leaves on the shown dataset
  // limits these rows too. One merge case uses this on purpose: it filters for repeated or null
  // identifiers after grouping and compares just those.
  EXPECT_EQ(Dump(shown, c.fields), c.expected) << c.title;
  // A null pointer means the case says nothing about statuses. This check reaches the deleted
  // rows, which the comparison above cannot see.
  if (c.statuses) EXPECT_EQ(Statuses(shown), c.statuses) << c.title;
}

// The closure captures by value, so it owns its copy of the text; the step runs long after the
// argument of this call is gone.
auto Filter(int set, const std::string& text) {
  return [=](std::vector<Ptr<TStaticSet>>& s) {
    // The text goes in before filtering is switched on, so the view is not filtered by an earlier
    // text in between.
    s[set]->SetFilter(text);
    s[set]->SetFiltered(true);
  };
}
// Undoes Filter in reverse: filtering goes off first, then the text is cleared. It resets to no
// filter at all and does not bring back one that was set before Filter, so it suits datasets that
// start unfiltered.
auto Unfilter(int set) {
  return [=](std::vector<Ptr<TStaticSet>>& s) {
    s[set]->SetFiltered(false);
    s[set]->SetFilter("");
  };
}

// The handbook's state item for today = 14.12.2026: 2 rejected, 1 not yet
// accepted, 4 outside the validity dates (dates as yyyymmdd integers).
const std::string kStateItem =
    "Ед$State=(((RejectDate is null)?(0):(2)) + (((DocStateRef is null)or(AcceptDate is not null))?(0):(1)) + "
    "(((DateOpen is null) and (DateClose is null))?(0):((DateOpen is null)?((20261214 > DateClose)?(4):(0)):"
    "((DateClose is null)?((20261214 < DateOpen)?(4):(0)):(((20261214 > DateOpen) and (20261214 < DateClose))?(0):"
    "(4))))))";

// The last five fields are the ones kStateItem reads, with dates as integers that compare directly
// with 20261214. The parts add up: row 20 is rejected (2) and has a state but no acceptance (1),
// which gives 3. Row 30 is accepted but opens on 20270101, which gives 4, as does row 50, closed
// on 20260601. Row 40 lies between its two dates and gets 0.
const char* kHandbook = "ID:i,Название:s,RejectDate:i,DocStateRef:i,AcceptDate:i,DateOpen:i,DateClose:i";
// Joins a calculated row (ID, LayerRef, LayerVersion) to a source row (the __Right fields). The
// key case fills it in two steps. The first inserts one row per source row, with ID still null.
// The second leaves __RightID__ out of its keys, so one calculated row matches several links and
// writes its ID into each: links 11 and 12, both of code A, get 101.
const char* kLinksTable = "ID:i,Code:s,LayerRef:i,LayerVersion:i,__RightID__:i,__RightLayer__:i,__RightVersion__:i";
// The stored form of a link. Saving takes three steps: the first marks links 1 and 2 as deleted,
// since they share LeftID 101 and type 4 with the new set; the second returns link 1 to status 0,
// because its pair 101 and 11 is still wanted; the third inserts the missing pairs with status 2.
// Link 3 has another type and link 4 another left record, so both stay as they were, and the
// statuses read 030022.
const char* kRecordLinks = "ID:i,LeftID:i,RightID:i,LinkType:i,LeftLayer:i,RightLayer:i,LeftVersion:i,RightVersion:i";
// A layer's fields plus the buffer's own working columns. In the case that groups inside the
// buffer, the three rows of code "a" sum to 13 under the least __BUF_ID__, 1. The helper dataset
// first flags all four numbers with 1 and then resets 1 and 2, the group leaders, to 0. The sums
// go back to the leaders by number, and rows 3 and 4, still flagged 1, are marked 147. The last
// step clears the numbers.
const char* kBuffer = "ID:i,Код:s,Сумма:f,__SRC_ID__:i,__IsSrc__:i,__BUF_ID__:i,_DeleteRecord_:i,__minID__:i";
// In the import case the new movement of 100 on account 01 meets an earlier one of 40. The earlier
// row is copied, negated by sum(-Сумма) and added under the same account, which leaves 60. Account
// 02 has nothing to reverse and keeps 30. When totals are written, update and insert run as two
// separate steps so that each can set its own status: 1 for the changed total of 70, 2 for the new
// account 03.
const char* kRegister = "ID:i,Счёт:s,DocStateRef:i,REG_DATE:i,Сумма:f,_Register_Delta:i";

// The cases also fix how keys and aggregates behave. An empty key list makes one group of all
// rows, and "*" adds each source row without matching. Null keys are equal to each other, so they
// form a group of their own. A second "keys" item replaces the first. max skips nulls and count
// leaves them out, so a null identifier is counted as 0. sum joins text in source order:
// "Сумма$Кол$" comes from two rows with "$" added to each. A quoted literal or a number can stand
// for a key's value.
INSTANTIATE_TEST_SUITE_P(
    Callers, CallerMappingTest,
    ::testing::Values(
        // ------------------------------------------------------------ handbooks
        CallerCase{"handbook: last update of the loaded rows",
                   {{"ID:i,UpdateDate:d", {{1, Variant::FromDate(46000.25)}, {2, Variant::FromDate(46001.5)},
                                           {3, NGroup_callers_tests}, {4, Variant::FromDate(45999.0)}}},
                    {"UpdateDate:d", {}},
                    {"dt:d", {}}},
                   {{0, 1, "keys=; UpdateDate=max(UpdateDate);"}, {0, 2, "keys=; dt=max(UpdateDate);"}},
                   1, "UpdateDate", "46001.5"},
        CallerCase{"handbook: the same maximum under another name",
                   {{"ID:i,UpdateDate:d", {{1, Variant::FromDate(46000.25)}, {2, Variant::FromDate(46001.5)}}},
                    {"dt:d", {}}},
                   {{0, 1, "keys=; dt=max(UpdateDate);"}},
                   1, "dt", "46001.5"},
        CallerCase{"handbook: dereference of the owner's records with the state item",
                   {{kHandbook,
                     {{10, "Штука", NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests},
                      {20, "Метр", 20260101, 1, NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests},
                      {30, "Литр", NGroup_callers_tests, 1, 20260101, 20270101, NGroup_callers_tests},
                      {40, "Кг", NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests, 20250101, 20271231},
                      {50, "Тонна", NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests, 20260601},
                      {60, "Ящик", NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests, 20261215, 20270101}}},
                    {"ID:i,Ед:i,ЕдНазвание:s,Ед$State:i",
                     {{1, 10, "старое", NGroup_callers_tests}, {2, 20, NGroup_callers_tests, NGroup_callers_tests}, {3, NGroup_callers_tests, "пусто", NGroup_callers_tests}, {4, 99, "нет", NGroup_callers_tests},
                      {5, 30, NGroup_callers_tests, NGroup_callers_tests}, {6, 40, NGroup_callers_tests, NGroup_callers_tests}, {7, 50, NGroup_callers_tests, NGroup_callers_tests}, {8, 60, NGroup_callers_tests, NGroup_callers_tests}, {9, 10, NGroup_callers_tests, 7}}}},
                   {{0, 1, "insert=false;default=false;keys=Ед;Ед=ID;ЕдНазвание=Название;;" + kStateItem,
                     Filter(1, "not ((Ед is null))"), Unfilter(1)}},
                   1, "ID,Ед,ЕдНазвание,Ед$State",
                   "1|10|Штука|0;2|20|Метр|3;3|~|пусто|~;4|99|нет|~;5|30|Литр|4;6|40|Кг|0;7|50|Тонна|4;8|60|Ящик|4;"
                   "9|10|Штука|0"},
        CallerCase{"handbook: the null-key filter joined to the owner's own filter",
                   {{kHandbook, {{10, "Штука", NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests}, {20, "Метр", NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests}}},
                    {"ID:i,Ед:i,ЕдНазвание:s,Ед$State:i", {{1, 10, NGroup_callers_tests, NGroup_callers_tests}, {2, 20, NGroup_callers_tests, NGroup_callers_tests}, {3, NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests}}}},
                   {{0, 1, "insert=false;default=false;keys=Ед;Ед=ID;ЕдНазвание=Название;",
                     Filter(1, "(ID <> 2) and not ((Ед is null))"), Unfilter(1)}},
                   1, "ID,ЕдНазвание", "1|Штука;2|~;3|~"},
        CallerCase{"organisation link: the owner's rows take the organisation's columns",
                   {{"ID:i,Name:s,INN:s", {{5, "ООО Ромашка", "7701"}, {6, "ИП Петров", "7702"}}},
                    {"Орг:i,ОргНазвание:s,ОргИНН:s,Прочее:s",
                     {{5, NGroup_callers_tests, NGroup_callers_tests, "a"}, {6, "старое", NGroup_callers_tests, "b"}, {7, "x", "y", "c"}, {5, NGroup_callers_tests, NGroup_callers_tests, "d"}}}},
                   {{0, 1, "insert=false;default=false;keys=Орг;Орг=ID;ОргНазвание=Name;ОргИНН=INN"}},
                   1, "Орг,ОргНазвание,ОргИНН,Прочее",
                   "5|ООО Ромашка|7701|a;6|ИП Петров|7702|b;7|x|y|c;5|ООО Ромашка|7701|d"},
        CallerCase{"organisation link: the distinct parent values",
                   {{"Орг:i,ОргНазвание:s", {{5, "a"}, {6, "b"}, {5, "c"}, {NGroup_callers_tests, "d"}}},
                    {"Орг:i,ОргНазвание:s", {}}},
                   {{0, 1, "default=false;keys=Орг;Орг=Орг"}},
                   1, "Орг,ОргНазвание", "5|~;6|~;~|~"},
        CallerCase{"field descriptions merged into the descriptions layer, its own rows kept",
                   {{"FieldName:s,FieldRole:i,FieldType:i,DisplayLabel:s",
                     {{"Код", 1, 1, "Код"}, {"Сумма", 2, 2, "Сумма, руб."}, {"Имя", 2, 3, "Наименование"}}},
                    {"ИмяПоля:s,РольПоля:i,ТипПоля:i,НазваниеКолонки:s", {{"Сумма", 2, 2, "Своя подпись"}}}},
                   {{0, 1,
                     "keys=ИмяПоля; update=false; ИмяПоля=FieldName; РольПоля=FieldRole; ТипПоля=FieldType; "
                     "НазваниеКолонки=DisplayLabel;"}},
                   1, "ИмяПоля,РольПоля,ТипПоля,НазваниеКолонки",
                   "Сумма|2|2|Своя подпись;Код|1|1|Код;Имя|2|3|Наименование"},
        // ------------------------------------------------------------ control check
        CallerCase{"control check: the copy filled from an open source layer",
                   {{"ID:i,Код:s,ControlResult:i,ControlMessage:s", {{1, "a", 0, NGroup_callers_tests}, {2, "b", 0, NGroup_callers_tests}}},
                    {"ID:i,Код:s,ControlResult:i,ControlMessage:s,_ControlRecordFlag:i", {}}},
                   {{0, 1, "keys=ID"}},
                   1, "ID,Код,ControlResult,_ControlRecordFlag", "1|a|0|~;2|b|0|~"},
        CallerCase{"control check: the checked records marked in the copy and reset in the layer",
                   {{"ID:i,Код:s,ControlResult:i,ControlMessage:s",
                     {{1, "изменена", 2, "старая ошибка"}, {4, "новая", NGroup_callers_tests, NGroup_callers_tests}}},
                    {"ID:i,Код:s,ControlResult:i,ControlMessage:s,_ControlRecordFlag:i",
                     {{1, "a", 0, NGroup_callers_tests, NGroup_callers_tests}, {2, "b", 0, NGroup_callers_tests, NGroup_callers_tests}, {3, "c", 0, NGroup_callers_tests, NGroup_callers_tests}}}},
                   {{0, 1, "keys=ID;ControlResult=1;ControlMessage=\"\";_ControlRecordFlag=1"},
                    {1, 0, "keys=ID;insert=false;default=false;ControlResult=1;ControlMessage=\"\""}},
                   1, "ID,Код,ControlResult,ControlMessage,_ControlRecordFlag",
                   "1|изменена|1||1;2|b|0|~|~;3|c|0|~|~;4|новая|1||1"},
        CallerCase{"control check: the checked layer takes the copy's results",
                   {{"ID:i,ControlResult:i,ControlMessage:s", {{1, 1, ""}, {4, 1, ""}}},
                    {"ID:i,ControlResult:i,ControlMessage:s,_ControlRecordFlag:i",
                     {{1, 2, "Ошибка А", 1}, {2, 0, NGroup_callers_tests, NGroup_callers_tests}, {4, 1, NGroup_callers_tests, 1}}}},
                   {{1, 0,
                     "keys=ID;insert=false;default=false;ControlResult=max(ControlResult);ControlMessage=sum("
                     "ControlMessage)"}},
                   0, "ID,ControlResult,ControlMessage", "1|2|Ошибка А;4|1|"},
        // ------------------------------------------------------------ identifiers
        CallerCase{"identifiers: the smallest identifier present",
                   {{"ID:i,Код:s", {{-5, "a"}, {3, "b"}, {-7, "c"}, {10, "d"}}}, {"ID:i", {}}},
                   {{0, 1, "keys=;ID=min(ID);"}},
                   1, "ID", "-7"},
        // ------------------------------------------------------------ solver
        CallerCase{"solver: one row per source, key list and insert flag",
                   {{"OperationType:i,Keys:s,SourceLayerName:s,InsertFlag:i,FieldName:s",
                     {{1, "Код", "Бюджет", 1, "Сумма"},
                      {1, "Код", "Бюджет", 1, "Кол"},
                      {1, "*", "Бюджет", 1, "X"},
                      {3, "Код", "Бюджет", 1, "Y"},
                      {1, "", "Б", 0, "Z"},
                      {1, "Код", "План", 0, "Сумма"}}},
                    {"SourceLayerName:s,Keys:s,InsertFlag:i,FieldsMapping:s", {}}},
                   {{0, 1, "keys=SourceLayerName,Keys,InsertFlag;FieldsMapping=sum(FieldName+\"$\")",
                     Filter(0, "(OperationType = 1) and (Keys <> \"*\") and (Keys <> \"\")")}},
                   1, "SourceLayerName,Keys,InsertFlag,FieldsMapping", "Бюджет|Код|1|Сумма$Кол$;План|Код|0|Сумма$"},
        CallerCase{"solver: operations of one level merged, empty operands alike",
                   {{"Position:i,OperationType:i,GroupLevel:i,CheckZeroFieldName:s,SourceLayerName:s,Keys:s,"
                     "InsertFlag:i,Operand1:s,Operand2:s,Operand3:s,FieldsMapping:s,FieldName:s,SourceFieldName:s",
                     {{3, 1, 1, NGroup_callers_tests, "Бюджет", "Код", 1, NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests, "Сумма=sum(Сумма)", "Сумма", "Сумма"},
                      {2, 2, 1, "Сумма", NGroup_callers_tests, NGroup_callers_tests, 0, NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests, "Сумма", NGroup_callers_tests},
                      {1, 1, 1, NGroup_callers_tests, "Бюджет", "Код", 1, NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests, "Кол=sum(Кол)", "Кол", "Кол"},
                      {4, 1, 0, NGroup_callers_tests, "План", "*", 1, "Год=2026", NGroup_callers_tests, NGroup_callers_tests, "Итог=Итог", "Итог", "Итог"}}},
                    {"Position:i,OperationType:i,GroupLevel:i,CheckZeroFieldName:s,SourceLayerName:s,Keys:s,"
                     "InsertFlag:i,Operand1:s,Operand2:s,Operand3:s,FieldsMapping:s,FieldName:s,SourceFieldName:s",
                     {}}},
                   {{0, 1,
                     "keys=OperationType,GroupLevel,CheckZeroFieldName,SourceLayerName,Keys,InsertFlag,Operand1,"
                     "Operand2,Operand3;Position=min(Position);FieldsMapping=sum(FieldsMapping+\"$\");FieldName=sum("
                     "FieldName+\"$\");SourceFieldName=sum(SourceFieldName+\"$\")",
                     [](std::vector<Ptr<TStaticSet>>& s) { s[0]->SetIndexFieldNames("GroupLevel;OperationType"); }}},
                   1, "Position,OperationType,GroupLevel,SourceLayerName,Operand1,FieldsMapping,FieldName",
                   "4|1|0|План|Год=2026|Итог=Итог$|Итог$;1|1|1|Бюджет|~|Сумма=sum(Сумма)$Кол=sum(Кол)$|Сумма$Кол$;"
                   "2|2|1|~|~|~|Сумма$"},
        CallerCase{"solver: calculated fields cleared in every record",
                   {{"ID:i,Код:s,Сумма:f,Итого:f", {{1, "a", 5.5, 10.0}, {2, "b", NGroup_callers_tests, 3.0}}},
                    {"ID:i,Код:s,Сумма:f,Итого:f", {{1, "a", 5.5, 10.0}, {2, "b", NGroup_callers_tests, 3.0}}}},
                   {{0, 1, "Сумма=0;Итого=0;keys=ID;insert=false;default=false"}},
                   1, "ID,Код,Сумма,Итого", "1|a|0|0;2|b|0|0"},
        CallerCase{"operations: a keyed grouping without insertion adds to the held sums",
                   {{"Code:s,Amount:f", {{"A", 10.0}, {"A", 5.0}, {"B", 7.0}}},
                    {"Code:s,Sum:f", {{"A", 100.0}, {"C", 1.0}}}},
                   {{0, 1, "default=false;keys=Code;Code=Code;insert=false;Sum=Sum(Amount)"}},
                   1, "Code,Sum", "A|115;C|1"},
        CallerCase{"operations: one for one with defaults",
                   {{"Code:s,Amount:f,Other:s", {{"A", 10.0, "x"}, {"A", 5.0, NGroup_callers_tests}}},
                    {"Code:s,Sum:f,Other:s", {{"Z", 1.0, "z"}}}},
                   {{0, 1, "default=true;keys=*;Sum=Amount"}},
                   1, "Code,Sum,Other", "Z|1|z;A|10|x;A|5|~"},
        CallerCase{"operations: inserted groups of a calculated table keep their natural key",
                   {{"Code:s,Amount:f,NaturalKey:s", {{"A", 10.0, "nk-A"}, {"B", 7.0, "nk-B"}, {"A", 5.0, "nk-A"}}},
                    {"Code:s,Sum:f,NaturalKey:s", {{"A", 1.0, "nk-A"}}}},
                   {{0, 1, "default=false;keys=Code;Code=Code;Sum=Sum(Amount);NaturalKey=NaturalKey"}},
                   1, "Code,Sum,NaturalKey", "A|16|nk-A;B|7|nk-B"},
        CallerCase{"operations: intermediate results keep their update group",
                   {{"UpdateGroupIndex:i,Code:s,Amount:f", {{1, "A", 10.0}, {2, "A", 5.0}, {1, "A", 1.0}}},
                    {"UpdateGroupIndex:i,Code:s,Sum:f", {{2, "A", 100.0}}}},
                   {{0, 1,
                     "default=false;keys=UpdateGroupIndex,Code;UpdateGroupIndex=UpdateGroupIndex;Code=Code;Sum=Sum("
                     "Amount)"}},
                   1, "UpdateGroupIndex,Code,Sum", "2|A|105;1|A|11"},
        CallerCase{"operations: the working rows go into the layer's data",
                   {{"ID:i,Code:s,Sum:f,LayerRef:i", {{-1, "A", 15.0, NGroup_callers_tests}, {-2, "B", 7.0, 3}}},
                    {"ID:i,Code:s,Sum:f,LayerRef:i", {}}},
                   {{0, 1, "keys=*;LayerRef=7"}},
                   1, "ID,Code,Sum,LayerRef", "-1|A|15|7;-2|B|7|7"},
        // ------------------------------------------------------------ record links
        CallerCase{"record links: new working rows take the least identifier of their sources",
                   {{"ID:i,Code:s", {{11, "A"}, {12, "A"}, {13, "B"}, {14, "C"}}},
                    {"ID:i,Code:s", {{-1, "A"}, {-2, "B"}, {50, "A"}}}},
                   {{0, 1, ";keys=Code;Code=Code; default=false; insert=false; ID=min(ID);", Filter(1, "ID<=0"),
                     Unfilter(1)}},
                   1, "ID,Code", "11|A;13|B;50|A"},
        CallerCase{"record links: source rows linked to the calculated rows by key",
                   {{"ID:i,Code:s,LayerVersion:i", {{11, "A", 1}, {12, "A", 1}, {13, "B", 2}}},
                    {"ID:i,Code:s", {{101, "A"}, {102, "B"}}},
                    {kLinksTable, {}}},
                   {{0, 2,
                     "keys=Code,LayerRef,__RightID__,__RightLayer__; Code=Code; default=true; __RightID__=ID;"
                     "__RightLayer__=5; __RightVersion__=NULL; LayerRef=7;"},
                    {1, 2,
                     "keys=Code,LayerRef,__RightLayer__; insert=false; default=false; ID=ID;__RightLayer__=5; "
                     "LayerRef=7;"}},
                   2, "ID,Code,LayerRef,__RightID__,__RightLayer__,__RightVersion__",
                   "101|A|7|11|5|~;101|A|7|12|5|~;102|B|7|13|5|~"},
        CallerCase{"record links: one for one, and the source's own pending links carried over",
                   {{"ID:i,Code:s,LayerRef:i,LayerVersion:i", {{101, "A", 7, 1}, {102, "B", 7, 1}}},
                    {kRecordLinks, {{1, 11, 900, 4, 5, 9, 1, 1}, {2, 12, 901, 4, 5, 9, 1, 1}}},
                    {kLinksTable, {}}},
                   {{0, 2,
                     "keys=ID,LayerRef,__RightLayer__,__RightID__; default=true; __RightID__=ID; ID=ID; "
                     "__RightLayer__=5; __RightVersion__=LayerVersion;"},
                    {1, 2,
                     "keys=ID,LayerRef,__RightID__,__RightLayer__; default=false; ID=LeftID; LayerRef=LeftLayer; "
                     "__RightID__=RightID; __RightLayer__=RightLayer;LayerVersion=LeftVersion; "
                     "__RightVersion__=RightVersion;",
                     [](std::vector<Ptr<TStaticSet>>& s) {
                       // One pending link (modified); the other is stored.
                       TStaticSet& links = *s[1];
                       // Edit works on the current record, so the cursor has to be on link 1
                       // first.
                       links.First();
                       links.Edit();
                       links.FieldByName("RightVersion")->SetValue(Variant(2));
                       // Posting under cached updates turns the committed row into a modified one,
                       // which is what makes this link pending; link 2 keeps status 0.
                       links.Post();
                       // Saves the view before it is narrowed; the step's after function pops it.
                       // Each push needs its pop, or the dataset would go on hiding its unmodified
                       // rows.
                       links.PushView();
                       // A mask of the kinds to show. The grouping reads visible rows, so link 2
                       // is passed over and a single row, with right record 900 and version 2,
                       // joins the two made by the first step.
                       links.SetUpdateRecordTypes(rtModified | rtInserted);
                     },
                     [](std::vector<Ptr<TStaticSet>>& s) { s[1]->PopView(); }}},
                   2, "ID,Code,LayerRef,LayerVersion,__RightID__,__RightLayer__,__RightVersion__",
                   "101|A|7|1|101|5|1;102|B|7|1|102|5|1;11|~|5|1|900|9|2"},
        CallerCase{"record links: saved links of a type: stale deleted, held kept, new inserted",
                   {{kLinksTable, {{101, "A", 7, 1, 11, 5, 1}, {101, "A", 7, 1, 12, 5, 1}, {102, "B", 7, 1, 13, 5, 2}}},
                    {kRecordLinks,
                     {{1, 101, 11, 4, 7, 5, 1, 1},
                      {2, 101, 99, 4, 7, 5, 1, 1},
                      {3, 101, 11, 5, 7, 5, 1, 1},
                      {4, 300, 1, 4, 7, 5, 1, 1}}}},
                   {{0, 1, "keys=LeftID,LinkType; insert=false; default=false; LeftID=ID; LinkType=4; $updatestatus=3;"},
                    {0, 1,
                     "keys=LeftID,RightID,LinkType; insert=false; update=true; default=false; LeftID=ID; "
                     "RightID=__RightID__; LinkType=4; $updatestatus=0; "},
                    {0, 1,
                     "keys=LeftID,RightID,LinkType; insert=true; update=false; default=false; LeftID=ID; "
                     "RightID=__RightID__; LeftLayer=LayerRef; RightLayer=__RightLayer__; LeftVersion=LayerVersion; "
                     "RightVersion=__RightVersion__; LinkType=4; $updatestatus=2; "}},
                   1, "ID,LeftID,RightID,LinkType,RightLayer,RightVersion",
                   "1|101|11|4|5|1;3|101|11|5|5|1;4|300|1|4|5|1;~|101|12|4|5|1;~|102|13|4|5|2", "030022"},
        CallerCase{"record sources: source rows take their calculated record",
                   {{"ID:i,Code:s", {{101, "A"}, {102, "B"}}},
                    {"ID:i,Code:s,_CalcRecordID:i", {{11, "A", NGroup_callers_tests}, {12, "A", NGroup_callers_tests}, {13, "B", NGroup_callers_tests}, {14, "C", NGroup_callers_tests}}}},
                   {{0, 1, "insert=false;default=false;keys=;keys=Code;Code=Code;_CalcRecordID=max(ID)"}},
                   1, "ID,Code,_CalcRecordID", "11|A|101;12|A|101;13|B|102;14|C|~"},
        CallerCase{"record sources: listed per source, calculated record and control flag",
                   {{"ID:i,Code:s,_CalcRecordID:i,_ControlRecordFlag:i",
                     {{11, "A", 101, 1}, {12, "A", 101, NGroup_callers_tests}, {13, "B", 102, 0}, {14, "C", NGroup_callers_tests, 1}}},
                    {"Source:s,SourceRecordID:i,CalcRecordID:i,ControlRecordFlag:i", {}}},
                   {{0, 1,
                     "keys=Source,SourceRecordID,CalcRecordID;Source=\"Бюджет.Строки\";SourceRecordID=ID;"
                     "CalcRecordID=_CalcRecordID;ControlRecordFlag=max(_ControlRecordFlag)",
                     Filter(0, "_CalcRecordID is not null")},
                    {0, 1,
                     "keys=Source,SourceRecordID,CalcRecordID;Source=\"Бюджет.Строки\";SourceRecordID=ID;"
                     "CalcRecordID=_CalcRecordID;ControlRecordFlag=max(0)",
                     Filter(0, "Code = 'B'")}},
                   1, "Source,SourceRecordID,CalcRecordID,ControlRecordFlag",
                   "Бюджет.Строки|11|101|1;Бюджет.Строки|12|101|~;Бюджет.Строки|13|102|0"},
        CallerCase{"record sources: control flags of a source's own sources pass up",
                   {{"Source:s,SourceRecordID:i,CalcRecordID:i,ControlRecordFlag:i",
                     {{"План", 1, 11, 1}, {"План", 2, 11, 0}, {"План", 3, 13, 0}}},
                    {"Source:s,SourceRecordID:i,CalcRecordID:i,ControlRecordFlag:i",
                     {{"Бюджет.Строки", 11, 101, 0}, {"Бюджет.Строки", 13, 102, 0}, {"Другой", 11, 103, 0}}}},
                   {{0, 1,
                     "insert=false;default=false;keys=Source,SourceRecordID;Source=\"Бюджет.Строки\";"
                     "SourceRecordID=CalcRecordID;ControlRecordFlag=max(ControlRecordFlag)"}},
                   1, "Source,SourceRecordID,CalcRecordID,ControlRecordFlag",
                   "Бюджет.Строки|11|101|1;Бюджет.Строки|13|102|0;Другой|11|103|0"},
        // ------------------------------------------------------------ layer buffer
        CallerCase{"buffer: appending by identity keeps the buffer's numbers, by star adds",
                   {{"ID:i,Код:s,Сумма:f", {{1, "a", 1.0}, {3, "c", 3.0}}},
                    {kBuffer, {{1, "old", 9.0, 7, 0, NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests}, {2, "b", 2.0, 8, 0, NGroup_callers_tests, NGroup_callers_tests, NGroup_callers_tests}}}},
                   {{0, 1, "keys=ID; __SRC_ID__=NULL;__IsSrc__=1;"}, {0, 1, "keys=*; __IsSrc__=1;"}},
                   1, "ID,Код,Сумма,__SRC_ID__,__IsSrc__",
                   "1|a|1|~|1;2|b|2|8|0;3|c|3|~|1;1|a|1|~|1;3|c|3|~|1"},
        CallerCase{"buffer: grouping inside the buffer keeps the first record of each group",
                   {{kBuffer,
                     {{1, "a", 1.0, NGroup_callers_tests, NGroup_callers_tests, 1, NGroup_callers_tests, NGroup_callers_tests},
                      {2, "b", 2.0, NGroup_callers_tests, NGroup_callers_tests, 2, NGroup_callers_tests, NGroup_callers_tests},
                      {3, "a", 4.0, NGroup_callers_tests, NGroup_callers_tests, 3, NGroup_callers_tests, NGroup_callers_tests},
                      {4, "a", 8.0, NGroup_callers_tests, NGroup_callers_tests, 4, NGroup_callers_tests, NGroup_callers_tests}}},
                    {kBuffer, {}},
                    {"__BUF_ID__:i,_DeleteRecord_:i", {}}},
                   {{0, 1, "keys=Код; Сумма=sum(Сумма); __BUF_ID__=min(__BUF_ID__)"},
                    {0, 2, "keys=__BUF_ID__; default=false; __BUF_ID__=__BUF_ID__; _DeleteRecord_=1;"},
                    {1, 2, "keys=__BUF_ID__; default=false; __BUF_ID__=__BUF_ID__; _DeleteRecord_=0;"},
                    {1, 0, "keys=__BUF_ID__; default=true; "},
                    {2, 0, "keys=__BUF_ID__; default=false; _DeleteRecord_=147;", Filter(2, "_DeleteRecord_=1"),
                     Unfilter(2)},
                    {-1, 0, "__BUF_ID__=NULL;"}},
                   0, "ID,Код,Сумма,__BUF_ID__,_DeleteRecord_", "1|a|13|~|~;2|b|2|~|~;3|a|4|~|147;4|a|8|~|147"},
        CallerCase{"buffer: duplicate check counts each key group",
                   {{kBuffer, {{1, "a", 1.0, NGroup_callers_tests, NGroup_callers_tests, 1, NGroup_callers_tests, NGroup_callers_tests}, {2, "b", 2.0, NGroup_callers_tests, NGroup_callers_tests, 2, NGroup_callers_tests, NGroup_callers_tests}, {3, "a", 4.0, NGroup_callers_tests, NGroup_callers_tests, 3, NGroup_callers_tests, NGroup_callers_tests}}},
                    {"ID:i,Код:s,Сумма:f,__BUF_ID__:i,__BUF_CNT__:i", {}}},
                   {{0, 1, "keys=Код; ; __BUF_ID__=min(__BUF_ID__); __BUF_CNT__=count(__BUF_ID__);"}},
                   1, "ID,Код,__BUF_ID__,__BUF_CNT__", "1|a|1|2;2|b|2|1"},
        CallerCase{"buffer merge: repeated or empty identifiers are seen",
                   {{"ID:i,Код:s,Сумма:f", {{1, "a", 1.0}, {2, "a", 2.0}, {2, "b", 3.0}, {NGroup_callers_tests, "c", 4.0}}},
                    {kBuffer, {}}},
                   {{0, 1, "keys=ID; default=false; ID=ID; __minID__=count(ID);",
                     nullptr, Filter(1, "(__minID__>1) or (ID is NULL)")}},
                   1, "ID,__minID__", "2|2;~|0"},
        CallerCase{"buffer merge: layer rows grouped by their key, the least identifier kept",
                   {{"ID:i,Код:s,Сумма:f", {{5, "a", 1.0}, {2, "a", 2.0}, {7, "b", 3.0}}},
                    {kBuffer, {}},
                    {kBuffer, {}}},
                   {{0, 1, "keys=Код;Сумма=sum(Сумма); ID=min(ID);"},
                    {0, 2, "keys=*; default=true; insert=true; __IsSrc__=1;"},
                    {1, 2, "keys=ID; default=true; __minID__=1;"},
                    {-1, 2, "_DeleteRecord_=1", Filter(2, "__minID__<>1 or __minID__ is NULL"), Unfilter(2)}},
                   2, "ID,Код,Сумма,__IsSrc__,__minID__,_DeleteRecord_", "5|a|1|1|~|1;2|a|3|~|1|~;7|b|3|~|1|~"},
        // ------------------------------------------------------------ register
        CallerCase{"register: the storage layer's rows into the data",
                   {{"ID:i,Счёт:s,Сумма:f", {{1, "01", 5.0}, {2, "02", 6.0}}},
                    {"ID:i,Счёт:s,Сумма:f", {{2, "02", 1.0}}}},
                   {{0, 1, "keys=ID;insert=true"}},
                   1, "ID,Счёт,Сумма", "2|02|6;1|01|5"},
        CallerCase{"register import: new, reversed and changed movements summed per dimension",
                   {{kRegister, {{1, "01", 1, 20261201, 100.0, NGroup_callers_tests}, {2, "02", 1, 20261201, 30.0, NGroup_callers_tests}}},   // 0 new
                    {kRegister, {{3, "01", 1, 20261130, 40.0, NGroup_callers_tests}}},                                     // 1 (Neg)
                    {kRegister, {}},                                                                    // 2 (Diff0)
                    {kRegister, {}},                                                                    // 3 (Diff1)
                    {kRegister, {}}},                                                                   // 4 (Self)
                   {{0, 4,
                     "keys=Счёт;insert=true;default=true;DocStateRef=3;REG_DATE=20261214;;_Register_Delta=0;"
                     "Сумма=sum(Сумма)"},
                    {1, 2, "keys=*;insert=true;default=true;DocStateRef=3;REG_DATE=20261214;"},
                    {2, 3, "keys=*;insert=true;Сумма=sum(-Сумма)"},
                    {3, 4, "keys=Счёт;insert=true;default=true;Сумма=sum(Сумма);_Register_Delta=0"}},
                   4, "Счёт,DocStateRef,REG_DATE,Сумма,_Register_Delta", "01|3|20261214|60|0;02|3|20261214|30|0"},
        CallerCase{"register import: totals changed, then new combinations inserted",
                   {{kRegister, {{NGroup_callers_tests, "01", 3, 20261214, 60.0, 0}, {NGroup_callers_tests, "03", 3, 20261214, 5.0, 0}}},
                    {kRegister, {{1, "01", 3, 20261214, 10.0, NGroup_callers_tests}, {2, "02", 3, 20261214, 20.0, NGroup_callers_tests}}}},
                   {{0, 1, "keys=Счёт;insert=false;update=true;default=true;$UpdateStatus=1;Сумма=sum(Сумма)"},
                    {0, 1, "keys=Счёт;insert=true;update=false;default=true;$UpdateStatus=2;Сумма=sum(Сумма)"}},
                   1, "Счёт,Сумма", "01|70;02|20;03|5", "102"},
        CallerCase{"register: a negated copy of the current totals",
                   {{kRegister, {{1, "01", 3, 20261201, 60.0, NGroup_callers_tests}, {2, "02", 3, 20261201, -5.0, NGroup_callers_tests}}},
                    {kRegister, {}},
                    {kRegister, {}}},
                   {{0, 1, "keys=*;insert=true;default=true;REG_DATE=20261214;"},
                    {1, 2, "keys=*;insert=true;Сумма=sum(-Сумма)"}},
                   2, "ID,Счёт,REG_DATE,Сумма", "1|01|20261214|-60;2|02|20261214|5"}));

// ---------------------------------------------------------------------------
// Filters, orders and pumping of the tree makers, grid grouping and the
// other callers: the rows left in view.

struct ViewCase {
  const char* title;
  // One dataset is enough here, since nothing is grouped: the case checks what a filter or an
  // order leaves in view.
  const char* spec;
  Rows rows;
  // An empty string means no filter. It must not be null, because the test reads its first
  // character.
  const char* filter;
  // Fields separated by semicolons, most significant first; a leading minus reverses the order, so
  // "-__BUF_ID__" lists 3, 2, 1. An empty string keeps the order in which the rows were added, and
  // null is not allowed here either.
  const char* index;
  const char* fields;
  // An exact text, so it checks the order of the rows as well as which ones are left.
  const char* expected;
};

// Gives failing view cases a readable name, as for the mapping cases.
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.title; }
class CallerViewTest : public ::testing::TestWithParam<ViewCase> {};

// Applies the order and then the filter to a fresh dataset and compares what is visible. Either
// may be absent, and the cases use one or the other.
TEST_P(CallerViewTest, ShowsTheRowsTheCallerReliesOn) {
  const ViewCase& c = GetParam();
  Ptr<TStaticSet> ds = MakeSet(c.spec, c.rows);
  if (*c.index) ds->SetIndexFieldNames(c.index);
  if (*c.filter) {
    // The text is set before filtering is switched on, in the same order as Filter does it.
    ds->SetFilter(c.filter);
    ds->SetFiltered(true);
  }
  EXPECT_EQ(Dump(*ds, c.fields), c.expected) << c.title;
}

// In the tree filter ":" divides without a remainder and "^" takes the remainder, so the
// expression picks the tens digit: 1111 gives 111 and then 1, 2110 gives 211 and then 1, while
// 2301 gives 230 and then 0. The grid case sorts by three fields in turn: within group "a" the row
// with 1048579 comes first, and the two rows with 3145731 are ordered by their sums, 1 before 7.
INSTANTIATE_TEST_SUITE_P(
    Callers, CallerViewTest,
    ::testing::Values(
        ViewCase{"tree maker: the group records it inserted (tens digit 1)", "Код:s,_Tree:i",
                 {{"0000", 201}, {"1000", 1111}, {"1230", 2110}, {"1234", 3300}, {"1990", 2301}, {"2000", 1301}},
                 "((_Tree : 10) ^ 10) = 1", "", "Код", "1000;1230"},
        ViewCase{"tree maker: the top records by parent", "ID_:i,ParentID:i,Имя:s",
                 {{1, NGroup_callers_tests, "a"}, {2, 1, "b"}, {3, NGroup_callers_tests, "c"}, {4, 3, "d"}}, "ParentID is NULL", "", "ID_,Имя", "1|a;3|c"},
        ViewCase{"grid grouping: grouping fields, then node data, then the sort fields",
                 "Группа:s,_AutoGroupData:i,Сумма:f",
                 {{"b", 3145731, 5.0}, {"a", 3145731, 7.0}, {"a", 1048579, NGroup_callers_tests}, {"a", 3145731, 1.0},
                  {"b", 1048579, NGroup_callers_tests}},
                 "", "Группа;_AutoGroupData;Сумма", "Группа,_AutoGroupData,Сумма",
                 "a|1048579|~;a|3145731|1;a|3145731|7;b|1048579|~;b|3145731|5"},
        ViewCase{"buffer: records marked for removal", "ID:i,_DeleteRecord_:i", {{1, 0}, {2, 147}, {3, NGroup_callers_tests}, {4, 147}},
                 "_DeleteRecord_=147", "", "ID", "2;4"},
        ViewCase{"buffer: duplicate groups", "Код:s,__BUF_CNT__:i", {{"a", 2}, {"b", 1}, {"c", 3}},
                 "__BUF_CNT__>1", "", "Код", "a;c"},
        ViewCase{"buffer: the reversed numbering range order", "__BUF_ID__:i,Код:s",
                 {{1, "a"}, {3, "c"}, {2, "b"}}, "", "-__BUF_ID__", "__BUF_ID__", "3;2;1"},
        ViewCase{"organisation link: the parents to read", "ID:i,Name:s", {{5, "a"}, {6, "b"}, {7, "c"}},
                 "ID in (5,7)", "", "ID", "5;7"},
        ViewCase{"register: movements that cancel out", "Счёт:s,_Register_Delta:i", {{"01", 0}, {"02", 11}},
                 "_Register_Delta=11", "", "Счёт", "02"}));

// Rows marked deleted are found again only by a grouping that sets the
// update status itself; the view keeps the kinds it showed.
TEST(CallerStatuses, DeletedRowsAreFoundOnlyByStatusGroupings) {
  // Its one row matches LeftID 1 and carries a different note, so the results below show whether
  // the note was taken from here.
  Ptr<TStaticSet> src = MakeSet("LeftID:i,Note:s", {{1, "x"}});
  Ptr<TStaticSet> links = MakeSet("LeftID:i,Note:s", {{1, "a"}, {2, "b"}});
  // No field is assigned: the matched row just gets status 3, and insert=false keeps the source
  // row from being added where nothing matches.
  links->GroupData(src.get(), "keys=LeftID; insert=false; default=false; $updatestatus=3;");
  EXPECT_EQ(links->UpdateRecordTypes(), rtAllButDeleted);
  // The row is hidden, not gone; the grouping further down finds it again.
  EXPECT_EQ(Dump(*links, "LeftID,Note"), "2|b");
  // A plain grouping does not see the deleted row: the key is new to it.
  Ptr<TStaticSet> copy = MakeSet("LeftID:i,Note:s", {{1, "a"}, {2, "b"}});
  // Brings a second dataset to the same state, so that the plain and the status grouping each
  // start from one deleted row.
  copy->GroupData(src.get(), "keys=LeftID; insert=false; default=false; $updatestatus=3;");
  copy->GroupData(src.get(), "keys=LeftID; default=false; Note=Note;");
  // The inserted row comes last and has the source's note. If the deleted row had been matched
  // instead, there would be no third row.
  EXPECT_EQ(Dump(*copy, "LeftID,Note"), "2|b;1|x");
  // In row order: the deleted original, the untouched row 2, and the newly inserted row. Two rows
  // with LeftID 1 now exist, one of them deleted.
  EXPECT_EQ(Statuses(*copy), "302");
  // A status grouping revives it.
  links->GroupData(src.get(), "keys=LeftID; insert=false; default=false; Note=Note; $updatestatus=1;");
  // The row returns at its old place with the source's note, and no second row for key 1 is made.
  EXPECT_EQ(Dump(*links, "LeftID,Note"), "1|x;2|b");
  // The status is the one the mapping asked for, 1, and no trace of the deletion is left.
  EXPECT_EQ(Statuses(*links), "10");
  EXPECT_EQ(links->UpdateRecordTypes(), rtAllButDeleted);
}

// Grid grouping puts the saved real records back unmodified.
TEST(CallerPumping, SavedRecordsGoBackUnmodified) {
  Ptr<TStaticSet> saved = MakeSet("ID:i,Группа:s,_AutoGroupData:i", {{1, "a", 3145731}, {2, "b", 3145731}});
  // Empty, with one field more than the saved set, so the transfer has to match fields by name and
  // leave the extra one null.
  Ptr<TStaticSet> grid = MakeSet("ID:i,Группа:s,_AutoGroupData:i,_AutoGroupDataNote:s", {});
  // The second argument is the status the added rows receive. With the inserted status they would
  // count as pending changes, though they are merely records being put back.
  grid->PumpData(*saved, usUnmodified);
  EXPECT_EQ(Dump(*grid, "ID,Группа,_AutoGroupData,_AutoGroupDataNote"), "1|a|3145731|~;2|b|3145731|~");
  EXPECT_EQ(Statuses(*grid), "00");
  // Grouping and ungrouping the grid must not by itself leave the dataset with something to save.
  EXPECT_FALSE(grid->UpdatesPending());
}

}  // namespace
}  // namespace vt
