#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/NearestNames.h"

namespace vt {
namespace {

using Names = std::vector<std::string>;

TEST(NearestNames, FewEditsAwayOrHoldingItNearestFirst) {
  const Names names = {"Бюджет.Заявки", "Бюджет.Заявки.Строки", "Бюджет.Лимиты", "НСИ.ВидыРасходов",
                       "Демо.Регистр", "Демо.РегистрРасходов", "Демо.РегистрРасходов.Хранение"};
  struct Case {
    const char* given;
    Names nearest;
  } cases[] = {
      // A letter too many, a letter wrong, letter case.
      {"Бюджет.Заявкии", {"Бюджет.Заявки"}},
      {"Бюджет.Заявки.Стр", {"Бюджет.Заявки.Строки", "Бюджет.Заявки"}},
      {"бюджет.лимиты", {"Бюджет.Лимиты"}},
      {"НСИ.ВидыРасходв", {"НСИ.ВидыРасходов"}},
      // Of those as near, the closest in length first.
      {"Демо.Регистрр", {"Демо.Регистр", "Демо.РегистрРасходов", "Демо.РегистрРасходов.Хранение"}},
      // A part of a name.
      {"ВидыРасходов", {"НСИ.ВидыРасходов"}},
      // Nothing near.
      {"Совсем.Другое", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(NearestNames(c.given, names), c.nearest) << c.given;
}

TEST(NearestNames, EachNameOnceAndAtMostTheGivenNumber) {
  const Names names = {"Слой1", "Слой2", "Слой1", "Слой3", "Слой4", "Слой5", "Слой6"};
  const Names near = NearestNames("Слой", names, 3);
  EXPECT_EQ(near, (Names{"Слой1", "Слой2", "Слой3"}));
}

TEST(NearestNames, OddBytesAndLongTexts) {
  const Names names = {"Бюджет.Заявки", "A.B"};
  // Cut and stray UTF-8 bytes, a NUL: compared as they are, never read past.
  EXPECT_EQ(NearestNames(std::string("Бюджет.Заявк\xd0", 24), names), (Names{"Бюджет.Заявки"}));
  EXPECT_NO_THROW(NearestNames(std::string("\xff\xfe\x80\0A.B", 7), names));
  EXPECT_NO_THROW(NearestNames(std::string(5, '\xf0'), names));
  // A text far longer than any name is near none.
  EXPECT_TRUE(NearestNames(std::string(100000, 'A') + ".B", names).empty());
}

}  // namespace
}  // namespace vt
