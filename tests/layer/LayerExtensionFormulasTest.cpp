// The operations of system-data extension formulas.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "lib/layer/LayerExtensions.h"

namespace vt {
namespace {

// Returns the message of whatever std::exception fn throws, or an empty string when it throws
// nothing, so a formula that parses without error also fails a comparison with an expected text.
std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(LayerExtensionFormulasTest, Operations) {
  // The expected mapping starts at the second item and leaves out Прим=Прим, while the plain
  // formula Сумма=Сумма stays as written.
  auto ops = ParseLayerExtensionFormulas("РазыменоватьДо(НСИ.Слой, Код, Имя=Наим, Прим=Прим);Сумма=Сумма", "Код");
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].Kind, 1);
  EXPECT_EQ(ops[0].SourceAlias, "НСИ.Слой");
  EXPECT_EQ(ops[0].Keys, "Код");
  EXPECT_EQ(ops[0].Mapping, "Код;Имя=Наим");
  EXPECT_EQ(ops[1].Kind, 0);
  EXPECT_EQ(ops[1].Mapping, "Сумма=Сумма");

  // Without a locate key the mapping is the third item; quotes keep ";" and ",".
  ops = ParseLayerExtensionFormulas(" разыменоватьпосле (Слой, \"А,Б\", X=Y) ; ; 'a;b'", "");
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].Kind, 2);
  EXPECT_EQ(ops[0].Keys, "А,Б");
  EXPECT_EQ(ops[0].Mapping, "X=Y");
  EXPECT_EQ(ops[1].Kind, 0);
  EXPECT_EQ(ops[1].Mapping, "'a;b'");

  EXPECT_EQ(ErrorOf([] { ParseLayerExtensionFormulas("РазыменоватьДо(  ", ""); }),
            "Ошибка при разборе формулы: РазыменоватьДо(");
  // With an empty locate key two items are too few, because the mapping is then looked for in a
  // third.
  EXPECT_EQ(ErrorOf([] { ParseLayerExtensionFormulas("РазыменоватьДо(А, Б)", ""); }),
            "Недостаточно параметров в формуле: РазыменоватьДо(А, Б)");
}

}  // namespace
}  // namespace vt
