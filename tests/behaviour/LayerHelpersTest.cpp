/*
 * Checks that ConditionConstructor() returns the object registered in the global factory and
 * raises one fixed error when that entry is missing or of another kind.
 */
#include <gtest/gtest.h>

#include "lib/foundation/ConditionEvents.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"

namespace vt {
namespace {

class LayerHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override { FreeGlobalVars(); }
  void TearDown() override { FreeGlobalVars(); }
};

TEST_F(LayerHelpersTest, ConditionConstructorIsTheRegisteredOne) {
  RegisterConditionConstructor();
  auto cc = ConditionConstructor();
  ASSERT_TRUE(cc);
  EXPECT_TRUE(cc == ObjectFactory().GetObject("DocumentConditions.ConditionConstructor"));
  // Building a condition shows that the returned object works, beyond being the same pointer.
  EXPECT_EQ(cc->Operation(coIsNull, {Variant(cc->FieldOperand("TaskRef"))})->GetSQLText(), "TaskRef IS NULL");
}

TEST_F(LayerHelpersTest, MissingOrForeignConstructorRaises) {
  // The order matters: the first pass needs the name unregistered, and the second puts a
  // parameters object under it.
  for (bool foreign : {false, true}) {
    if (foreign) ObjectFactory().RegisterObject("DocumentConditions.ConditionConstructor", Ptr<IInterface>(NewParams()));
    try {
      ConditionConstructor();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "uLayerHelpers.ConditionConstructor = nil");
    }
  }
}

}  // namespace
}  // namespace vt
