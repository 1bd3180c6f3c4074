#include "ControllerDefsFixture.h"

#include "platform/core/Collections.h"

namespace vt {
namespace {

using testing_defs::ControllerDefsFixture;
using testing_defs::TFailingStep;

class PipelinesTest : public ControllerDefsFixture {
 protected:
  // The pipeline described under id 100 as "Тест.Конвейер".
  void DescribePipeline() { AddController(100, "Тест.Конвейер", cdkPipeline); }
  Ptr<IController> Pipeline() { return CreateController("Тест.Конвейер"); }
  Ptr<TPipeline2> Built() { return Query<TPipeline2>(Pipeline()); }
};

TEST_F(PipelinesTest, StepsRunByDescendingPriorityKeepingListOrderForEqualOnes) {
  struct Case {
    std::vector<int> priorities;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{10, 30, 20}, {"Ш1", "Ш2", "Ш3"}},  // run as 30, 20, 10
      {{5, 5}, {"Ш1", "Ш2"}},
      {{5, 7, 5, 7}, {"Ш1", "Ш2", "Ш3", "Ш4"}},
  };
  const std::vector<std::vector<std::string>> order = {
      {"Ш2", "Ш3", "Ш1"},
      {"Ш1", "Ш2"},
      {"Ш2", "Ш4", "Ш1", "Ш3"},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    TearDown();
    SetUp();
    DescribePipeline();
    for (std::size_t i = 0; i < cases[c].priorities.size(); ++i) {
      const int id = static_cast<int>(i) + 1;
      AddProbe(id, cases[c].expected[i]);
      AddStep(1000 + id, 100, id, "", cases[c].priorities[i]);
    }
    Pipeline()->Perform(NewParams().get());
    EXPECT_EQ(log, order[c]);
  }
}

TEST_F(PipelinesTest, StepReadingANamedStepRunsAfterIt) {
  DescribePipeline();
  AddProbe(1, "Тест.Источник");
  AddProbe(2, "Тест.Потребитель");
  AddParam(10, 2, "Метка", mdIn);
  AddStep(1001, 100, 2, "Потребитель", 50);
  AddStep(1002, 100, 1, "Источник", 10);
  AddPass(1, 1001, 10, "Источник", kResultParam);
  auto pipeline = Built();
  ASSERT_TRUE(pipeline);
  EXPECT_EQ(pipeline->StepNames(), (std::vector<std::string>{"Источник", "Потребитель"}));
  pipeline->Perform(NewParams().get());
  EXPECT_EQ(log, (std::vector<std::string>{"Тест.Источник", "Тест.Потребитель"}));
}

TEST_F(PipelinesTest, StepBagsCarryValuesBetweenStepsAndTheCallersBag) {
  // Step "_1" takes "Значение" from the caller's bag as "Вход" and answers
  // "Выход"; the second step takes it from the bag of "_1" and writes its
  // own "Выход" back into the caller's bag as "Итог".
  DescribePipeline();
  AddProbe(1, "Тест.Плюс");
  AddParam(10, 1, "Вход", mdIn);
  AddParam(11, 1, "Выход", mdOut);
  AddStep(1001, 100, 1, "", 20);
  AddStep(1002, 100, 1, "", 10);
  AddPass(1, 1001, 10, "Параметры", "Значение");
  AddPass(2, 1002, 10, "_1", "Выход");
  AddPass(3, 1002, 11, "Параметры", "Итог", mdOut);
  auto pipeline = Built();
  EXPECT_EQ(pipeline->StepNames(), (std::vector<std::string>{"_1", "_2"}));
  auto bag = NewParams({{"Значение", Variant(5)}});
  pipeline->Perform(bag.get());
  EXPECT_EQ(bag->AsInteger("Итог"), 7);
  // Step outputs stay in the step bags; the caller's bag gets only what is mapped out.
  EXPECT_FALSE(bag->CheckValue("Выход"));
  EXPECT_FALSE(bag->CheckValue(kResultParam));
  // Every run starts from empty step bags.
  bag->SetAsInteger("Значение", 1);
  pipeline->Perform(bag.get());
  EXPECT_EQ(bag->AsInteger("Итог"), 3);
}

TEST_F(PipelinesTest, MissingValueInANamedStepsBagGivesNothing) {
  DescribePipeline();
  AddProbe(1, "Тест.Шаг");
  AddParam(10, 1, "Вход", mdIn);
  AddStep(1001, 100, 1, "Первый", 20);
  AddStep(1002, 100, 1, "Второй", 10);
  AddPass(1, 1002, 10, "Первый", "НетТакого");
  auto pipeline = Built();
  auto second = pipeline->StepCaller("Второй");
  ASSERT_TRUE(second);
  // The hook itself: the named bag lacks the entry.
  auto bags = Make<TInterfaceMap>();
  bags->Put("Первый", NewParams({{"Есть", Variant(1)}}));
  auto bag = NewParams({{kPipelineParamsEntry, Variant(bags)}});
  Variant v(42);
  EXPECT_FALSE(second->GetValueFromSource(bag.get(), "Первый", v, "НетТакого"));
  EXPECT_EQ(v.AsInt(), 42);
  EXPECT_TRUE(second->GetValueFromSource(bag.get(), "первый", v, "Есть"));
  EXPECT_EQ(v.AsInt(), 1);
  // A run: the second step gets no "Вход", so it answers no "Выход".
  auto run = NewParams();
  pipeline->Perform(run.get());
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(PipelinesTest, RunEntriesAreClearedAfterARunAndAfterAFailure) {
  DescribePipeline();
  AddProbe(1, "Тест.Шаг");
  RegisterController("Тест.Сбой", Make<TFailingStep>());
  AddController(2, "Тест.Сбой", 0);
  AddStep(1001, 100, 1, "", 30);
  AddStep(1002, 100, 2, "", 20);
  AddStep(1003, 100, 1, "", 10);

  auto bag = NewParams();
  EXPECT_THROW(Pipeline()->Perform(bag.get()), EBaseException);
  EXPECT_EQ(log.size(), 1u);  // the step after the failure did not run
  for (const char* entry : {kPipelineParamsEntry, kPipelineControllerParamsEntry}) {
    EXPECT_TRUE(bag->CheckValue(entry));
    EXPECT_TRUE(bag->Get_Value(entry).IsNull());
  }

  TearDown();
  SetUp();
  DescribePipeline();
  AddProbe(1, "Тест.Шаг");
  AddStep(1001, 100, 1, "", 30);
  bag = NewParams();
  Pipeline()->Perform(bag.get());
  EXPECT_TRUE(bag->Get_Value(kPipelineParamsEntry).IsNull());
  EXPECT_TRUE(bag->Get_Value(kPipelineControllerParamsEntry).IsNull());
  Pipeline()->Perform(nullptr);  // a nil bag runs on a bag of its own
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(PipelinesTest, StepsDependingOnEachOtherAreACycle) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> passes;  // step id, source step name
  };
  const std::vector<Case> cases = {
      {"two steps", {{1001, "Б"}, {1002, "А"}}},
      {"itself", {{1001, "А"}}},
      {"three steps", {{1001, "Б"}, {1002, "В"}, {1003, "а"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    DescribePipeline();
    AddProbe(1, "Тест.Шаг");
    AddParam(10, 1, "Вход", mdIn);
    AddStep(1001, 100, 1, "А", 30);
    AddStep(1002, 100, 1, "Б", 20);
    AddStep(1003, 100, 1, "В", 10);
    int id = 1;
    for (const auto& [step, source] : c.passes) AddPass(id++, step, 10, source, kResultParam);
    try {
      Pipeline();
      FAIL() << "no error";
    } catch (const EPipelineCycleDefined& e) {
      EXPECT_STREQ(e.what(), "[неизвестный контроллер]");
    }
    EXPECT_FALSE(ControllerRegistered("Тест.Конвейер"));
  }
}

TEST_F(PipelinesTest, StepsOfOneNameAreRefused) {
  DescribePipeline();
  AddProbe(1, "Тест.Шаг");
  AddStep(1001, 100, 1, "А", 30);
  AddStep(1002, 100, 1, "а", 20);
  EXPECT_THROW(Pipeline(), EIllegalArgumentException);
}

TEST_F(PipelinesTest, PipelineOverAListOfItsOwnWithAnOwner) {
  // Other modules build pipelines from step lists of their own and give an
  // owner: an empty source name then reads the owner.
  AddProbe(1, "Тест.Шаг");
  AddParam(10, 1, "Вход", mdIn);
  AddParam(11, 1, "Выход", mdOut);
  DescribePipeline();
  AddStep(1001, 100, 1, "Единственный", 10);
  AddPass(1, 1001, 10, "", "Число");
  AddPass(2, 1001, 11, "Параметры", "Ответ", mdOut);
  auto stepsOf = controllerList->Get(1).AsItf<IPipelineDef>()->Get_Controllers();
  auto owner = NewParams({{"Число", Variant(40)}});
  auto pipeline = Make<TPipeline2>(stepsOf.get(), owner);
  auto bag = NewParams();
  pipeline->Perform(bag.get());
  EXPECT_EQ(bag->AsInteger("Ответ"), 41);
  pipeline->Finalize();
  EXPECT_EQ(pipeline->StepCount(), 0);
  // Steps must be step descriptions.
  auto wrong = Make<TArrayList>();
  wrong->Add(Variant(1));
  EXPECT_THROW(Make<TPipeline2>(wrong.get(), nullptr), EIllegalArgumentException);
  // An empty pipeline does nothing.
  auto empty = Make<TPipeline2>(nullptr, nullptr);
  empty->Perform(bag.get());
  EXPECT_EQ(empty->StepCount(), 0);
}

}  // namespace
}  // namespace vt
