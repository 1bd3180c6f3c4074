/*
 * Checks TRegExpr on UTF-8 text: compiling a pattern, searching, reading groups, replacing and
 * raising errors. The object carries state from call to call: Exec keeps the text and its match,
 * Match and MatchPos read that result, and ExecNext and ExecPos go on in the same text. Exec
 * therefore has to come first, and after a failed search the match reads as empty, at npos.
 */
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/text/RegExpr.h"

namespace vt {
namespace {

TEST(RegExpr, MatchAnywhereAndGroups) {
  TRegExpr r("(\\d{2})\\.(\\d{2})\\.(\\d{4})");
  ASSERT_TRUE(r.Exec("Дата: 31.12.2024 г."));
  EXPECT_EQ(r.SubExprMatchCount(), 3);
  EXPECT_EQ(r.Match(0), "31.12.2024");
  EXPECT_EQ(r.Match(3), "2024");
  // Positions and lengths are in characters: "Дата: " is six characters.
  EXPECT_EQ(r.MatchPos(0), 6u);
  EXPECT_EQ(r.MatchLen(0), 10u);
  // Each Cyrillic letter takes two bytes, so the byte position is 4 * 2 + 2 = 10 where the
  // character position is 6.
  EXPECT_EQ(r.MatchPosBytes(0), std::string("Дата: ").size());
  EXPECT_FALSE(r.Exec("нет даты"));
  EXPECT_EQ(r.Match(0), "");
  EXPECT_EQ(r.MatchPos(0), TRegExpr::npos);
}

TEST(RegExpr, CyrillicCharactersAndCaseModifier) {
  TRegExpr r("^[а-яё]+$");
  EXPECT_TRUE(r.Exec("ёлка"));
  EXPECT_FALSE(r.Exec("ЁЛКА"));
  r.SetModifierI(true);
  EXPECT_TRUE(r.ModifierI());
  EXPECT_TRUE(r.Exec("ЁЛКА"));
  EXPECT_TRUE(TRegExpr::ExecRegExpr("слой", "Новый СЛОЙ данных", true));
  EXPECT_FALSE(TRegExpr::ExecRegExpr("слой", "Новый СЛОЙ данных"));
  // One character class item matches one Cyrillic character, not a byte.
  TRegExpr one("^.{4}$");
  EXPECT_TRUE(one.Exec("Слой"));
}

TEST(RegExpr, ExecNextWalksAllMatches) {
  TRegExpr r("\\w+");
  std::vector<std::string> words;
  std::vector<std::size_t> pos;
  for (bool ok = r.Exec("один, два три"); ok; ok = r.ExecNext()) {
    words.push_back(r.Match(0));
    pos.push_back(r.MatchPos(0));
  }
  EXPECT_EQ(words, (std::vector<std::string>{"один", "два", "три"}));
  EXPECT_EQ(pos, (std::vector<std::size_t>{0, 6, 10}));

  // Empty matches advance by one character and end.
  TRegExpr e("x*");
  int n = 0;
  // The matches at 0, 1 and the end, 2, make three; the bound of 10 ends the loop should the
  // search stop advancing.
  for (bool ok = e.Exec("аб"); ok && n < 10; ok = e.ExecNext()) ++n;
  EXPECT_EQ(n, 3);
  TRegExpr fresh("a");
  EXPECT_FALSE(fresh.ExecNext());
}

TEST(RegExpr, ExecPosStartsAtCharacter) {
  TRegExpr r("я");
  r.Exec("яблоко и я");
  // Searches the text kept from Exec: starting at character 1 passes over the я at 0 and finds the
  // one at 9.
  ASSERT_TRUE(r.ExecPos(1));
  EXPECT_EQ(r.MatchPos(0), 9u);
  EXPECT_FALSE(r.ExecPos(100));
}

TEST(RegExpr, ReplaceWithGroupsOrLiterally) {
  TRegExpr r("(\\w+)@(\\w+)");
  EXPECT_EQ(r.Replace("иван@почта и петр@сайт", "$2:$1"), "почта:иван и сайт:петр");
  EXPECT_EQ(r.Replace("a@b", "$1$$"), "a$");
  EXPECT_EQ(r.Replace("a@b", "$2:$1", false), "$2:$1");
  EXPECT_EQ(TRegExpr::ReplaceRegExpr("\\s+", "  много   пробелов ", " "), " много пробелов ");
  EXPECT_EQ(TRegExpr::ReplaceRegExpr("ё", "Ёлка ёж", "е", true, true), "елка еж");
  // The pattern has two groups, so $7 refers to none and raises instead of inserting nothing.
  EXPECT_THROW(r.Replace("a@b", "$7"), EBaseException);
}

TEST(RegExpr, BadPatternRaisesClearError) {
  TRegExpr r;
  try {
    r.SetExpression("([а-я]+");
    FAIL() << "no error";
  } catch (const EBaseException& e) {
    EXPECT_EQ(e.SenderClass(), "TRegExpr");
    EXPECT_EQ(e.MethodName(), "SetExpression");
    EXPECT_NE(std::string(e.what()).find("([а-я]+"), std::string::npos);
  }
  EXPECT_THROW(TRegExpr("a{2,1}"), EBaseException);
  EXPECT_THROW(r.Exec("x"), EBaseException);  // nothing compiled
  TRegExpr ok("a");
  EXPECT_THROW(ok.Exec("\xFF"), EBaseException);  // not UTF-8
  EXPECT_EQ(ok.Expression(), "a");
}

}  // namespace
}  // namespace vt
