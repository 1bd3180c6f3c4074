// The optimiser of the value lists of a read statement: repeated items
// kept once, long lists cut into parts, everything else untouched.

#include <gtest/gtest.h>

#include <string>

#include "platform/host/SqlListOptimizer.h"

namespace vt {
namespace {

// Joins the numbers with the same ", " the optimiser writes, so expected texts match byte for
// byte: Items(1, 3) gives "1, 2, 3".
std::string Items(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += (i == from ? "" : ", ") + std::to_string(i);
  return s;
}

TEST(SqlListOptimizerTest, RepeatedItemsAreKeptOnce) {
  struct TCase {
    const char* In;
    const char* Out;
  };
  // The first occurrence keeps its place and later equal ones go. Items are compared by their
  // text, so 'a' and 'A' both stay, as do -1 and 1. The closing part of the statement is carried
  // over as it was.
  const TCase cases[] = {
      {"select * from T where ID in (1, 2, 2, 1)", "select * from T where ID in (1, 2)"},
      {"select * from T t where t.ID not in (3,3) order by 1", "select * from T t where t.ID not in (3) order by 1"},
      {"select * from T where \"Код\" in ('a', 'a', 'A', null, null)",
       "select * from T where \"Код\" in ('a', 'A', null)"},
      {"select * from T where ID in (~p, ~p, ~q)", "select * from T where ID in (~p, ~q)"},
      {"select * from T where ID in (-1, -1, 1) and X = 2", "select * from T where ID in (-1, 1) and X = 2"},
      {"select * from T where (ID in (1,1))", "select * from T where (ID in (1))"},
      {"select * from T where Вид in (1,1) or Вид is null", "select * from T where Вид in (1) or Вид is null"},
  };
  for (const TCase& c : cases) EXPECT_EQ(OptimizeSqlLists(c.In, '~'), c.Out) << c.In;
}

// What is not a plain list compared with a column alone stays as written.
TEST(SqlListOptimizerTest, OtherTextsStandAsWritten) {
  // One item that is not a plain value, such as 1 + 1, keeps the whole list as it is, repeats
  // included. Positional marks look alike but each takes a value of its own, so dropping one would
  // shift the rest. A quote or comment left open stops the change even for a complete list before
  // it.
  const char* unchanged[] = {
      "select * from T where ID in (1, 2, 3)",
      "select * from T where ID in (select ID from U where ID in (1, 2))",
      "select * from T where ID in (1 + 1, 2, 2)",
      "select * from T where ID in (@pList, 1, 1)",
      "select * from T where ID in (?, ?)",
      "select * from T where A + ID in (1, 1)",
      "select * from T where X = ID in (1, 1)",
      "select * from T where ID in (1, 1) = true",
      "select * from T where A between 0 and ID in (1, 1)",
      "select * from T where Name = 'ID in (1, 1)'",
      "select * from T where ID > 0 -- and ID in (1, 1)\n",
      "select * from T where ID > 0 /* ID in (1, 1) */",
      "select * from T where \"ID in (1, 1)\" = 1",
      "select * from T where ID in (1, 1) and Name = 'not closed",
      "select * from T where ID in (1, 1) /* not closed",
      "select * from T where ID in (1, 1",
      "select * from T where ID in ()",
      "select * from T where f(ID) in (1, 1)",
      "",
      "in (1, 1)",
  };
  for (const char* s : unchanged) EXPECT_EQ(OptimizeSqlLists(s, '~'), s) << s;
  // Another parameter character: "~p" is no parameter then.
  EXPECT_EQ(OptimizeSqlLists("select * from T where ID in (:p, :p, ~p)", ':'),
            "select * from T where ID in (:p, :p, ~p)");
  // With ':' as the parameter character, equal parameters are folded like equal constants.
  EXPECT_EQ(OptimizeSqlLists("select * from T where ID in (:p, :p)", ':'), "select * from T where ID in (:p)");
}

TEST(SqlListOptimizerTest, LongListsAreCutIntoParts) {
  // With a limit of 2, five items give parts of 2, 2 and 1, each repeating the qualified column.
  EXPECT_EQ(OptimizeSqlLists("select * from T d where d.ID in (1, 2, 3, 4, 5) order by d.ID", '~', 2),
            "select * from T d where (d.ID in (1, 2) or d.ID in (3, 4) or d.ID in (5)) order by d.ID");
  // The added parentheses keep "not" over all parts; without them it would negate the first part
  // only.
  EXPECT_EQ(OptimizeSqlLists("select * from T where not ID in (1,2,3)", '~', 2),
            "select * from T where not (ID in (1, 2) or ID in (3))");
  // Parts of "not in" are joined by "and", because a value must be absent from each part: with
  // "or", ID = 3 would pass through the first one. The second list shrinks to one item and needs
  // no cut.
  EXPECT_EQ(OptimizeSqlLists("select * from T where ID not in (1,2,3) and A in (1,1)", '~', 2),
            "select * from T where (ID not in (1, 2) and ID not in (3)) and A in (1)");
  // A list of the database's limit stands; one over it is cut.
  const std::string at = "select ID from T where ID in (" + Items(1, 1500) + ")";
  EXPECT_EQ(OptimizeSqlLists(at, '~'), at);
  const std::string over = "select ID from T where ID in (" + Items(1, 3001) + ")";
  // 3001 items are two full parts of 1500 and a last part with the single item 3001.
  EXPECT_EQ(OptimizeSqlLists(over, '~'), "select ID from T where (ID in (" + Items(1, 1500) + ") or ID in (" +
                                             Items(1501, 3000) + ") or ID in (3001))");
  // Odd bytes and a long text go through.
  const std::string tail = std::string(" and N = '") + std::string(1, '\0') + "\xff'";
  // The tail holds a zero byte and a byte that is not valid UTF-8, so the text must be handled by
  // its length and not end at the zero.
  EXPECT_EQ(OptimizeSqlLists("select * from T where ID in (1, 1)" + tail, '~'),
            "select * from T where ID in (1)" + tail);
  // Ten thousand open parentheses would cost a scanner that recurses on each of them as many stack
  // frames.
  std::string deep = "select * from T where ";
  for (int i = 0; i < 10000; ++i) deep += "(";
  deep += "ID in (1, 1)";
  for (int i = 0; i < 10000; ++i) deep += ")";
  EXPECT_NE(OptimizeSqlLists(deep, '~').find("((ID in (1))"), std::string::npos);
}

}  // namespace
}  // namespace vt
