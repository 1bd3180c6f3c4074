// Subtree ends of classifier codes and the values of IN lists: what the
// field conditions bind for classifier masks and enumeration lists.

#include <gtest/gtest.h>

#include <string>

#include "BehaviourTestHelpers.h"
#include "lib/behaviour/LayerFieldsConditions.h"
#include "platform/core/GlobalState.h"

namespace vt {
namespace {

using namespace behaviourtest;

// The mask's digit counts split the code into groups from the right, and trailing groups that are
// wholly zero become nines. 10200 under 99.99.99 is 01.02.00, so it ends at 10299; 10102003 ends
// in 003 and stays as it is, as does a code with an empty mask.
TEST(ClassifierSubtreeTest, UpperEndFillsTrailingZeroGroups) {
  struct IntCase {
    std::int64_t code;
    const char* mask;
    std::int64_t end;
  } ints[] = {
      {10200, "99.99.99", 10299},
      {10102000, "999.99.999", 10102999},
      {10000000, "999.99.999", 10099999},
      {10102003, "999.99.999", 10102003},
      {0, "99.99", 9999},
      {10200, "", 10200},
  };
  for (const IntCase& c : ints) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(UpLastNullsClsVal(c.code, c.mask), c.end);
  }
  // Text codes may be shorter than the mask: the missing groups are filled too, with 9 at a digit
  // place and Я at a letter place, so "1Б" under 9A.99 gives "1Б99". Zeros in a letter group count
  // as empty as well.
  struct StrCase {
    const char* code;
    const char* mask;
    const char* end;
  } strs[] = {
      {"12", "99.99", "1299"},
      {"АБ00", "AA.AA", "АБЯЯ"},
      {"А", "A.AA", "АЯЯ"},
      {"1Б", "9A.99", "1Б99"},
      {"АБВГ", "AA.AA", "АБВГ"},
  };
  for (const StrCase& c : strs) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(UpLastNullsClsStr(c.code, c.mask), c.end);
  }
}

class FieldListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeGlobalVars();
    RegisterConditionConstructor();
    layer = NewLayer("Тест.Списки", {{"Вид", 8, 0}, {"Код", 6, 1, "999.99.999"}, {"Сумма", 2, 2}, {"Имя", 3, 0},
                                     {"Заявка", 13, 1}});
  }
  void TearDown() override {
    // The layer is released before the global state goes, so its destruction doesn't run after
    // that state is freed.
    layer = nullptr;
    FreeGlobalVars();
  }
  std::string Of(const TValues& values, int mode = 1) {
    TLayerFieldsConditionController c;
    return ConditionOf(c, layer, values, mode);
  }
  Ptr<ILayer> layer;
};

TEST_F(FieldListsTest, ListItemsAreBoundByTheFieldsType) {
  EXPECT_EQ(Of({{"$Layer.Вид", Variant("1, 2,3")}}), "Вид IN (:p1, :p2, :p3) | 1 | 2 | 3");
  EXPECT_EQ(Of({{"$Layer.Сумма", Variant("1.5,2")}, {"$Layer.Сумма.Ограничение", Variant("in")}}),
            "Сумма IN (:p1, :p2) | 1.5 | 2");
  // Text items split at blanks as well as commas, which makes five of them here. Each reaches the
  // SQL as a bound value, and none becomes part of its text.
  EXPECT_EQ(Of({{"$Layer.Имя", Variant("a,'b')) OR 1=1 --")}, {"$Layer.Имя.Ограничение", Variant("IN")}}),
            "Имя IN (:p1, :p2, :p3, :p4, :p5) | a | 'b')) | OR | 1=1 | --");
  EXPECT_EQ(ErrorOf([&] { Of({{"$Layer.Вид", Variant("1,2) OR (1=1")}}); }),
            "TLayerFieldsConditionController.GetFieldCondition: значение \"2)\" списка поля Вид не является числом");
  EXPECT_EQ(ErrorOf([&] { Of({{"$Layer.Вид", Variant(1)}, {"$Layer.Вид.Ограничение", Variant("ABOUT")}}); }),
            "TLayerFieldsConditionController.GetFieldCondition: операция \"ABOUT\" не поддерживается");
}

TEST_F(FieldListsTest, ClassifierSubtreesAndReferences) {
  // The dots are dropped to get the number 10102000; its last group is zero, so the condition
  // spans the whole subtree. In the next check the underscores select LIKE instead, and the value
  // keeps its dots.
  EXPECT_EQ(Of({{"$Layer.Код", Variant("101.02.000")}}), "Код BETWEEN :p1 AND :p2 | 10102000 | 10102999");
  EXPECT_EQ(Of({{"$Layer.Код", Variant("101.__.000")}}), "Код LIKE :p1 | 101.__.000");
  // A plain value of a reference field restricts its own column (the lines
  // of one caption row); a nested variables object needs the layer the
  // field refers to (none here: no manager knows "Заявка").
  EXPECT_EQ(Of({{"$Layer.Заявка", Variant("11001")}}), "Заявка = :p1 | 11001");
  EXPECT_EQ(Of({{"$Layer.Заявка", Variant("11001")}}, 0), "Заявка = :p1 | 11001");
  Ptr<IVariables> nested = CoVariables::Create();
  nested->SetValue("$Layer.Номер", Variant("З-001"));
  // Mode 1 raises when the source layer can't be found, while mode 0 answers with no condition for
  // the same nested value.
  EXPECT_EQ(ErrorOf([&] { Of({{"$Layer.Заявка", Variant(nested)}}); }),
            "Не определен слой-источник для разыменовки поля Заявка");
  EXPECT_EQ(Of({{"$Layer.Заявка", Variant(nested)}}, 0), "-");
}

}  // namespace
}  // namespace vt
