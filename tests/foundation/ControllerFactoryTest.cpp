/*
 * These tests follow a controller name through CreateController. A registered instance answers
 * first; otherwise the description with that name decides, giving a pipeline kept until Refresh or
 * a script controller shared until the descriptions change, and a name that leads nowhere raises.
 * Most tests add rows through the fixture, request a name and compare pointers to tell a shared
 * object from a rebuilt one. The last ones read the description records directly and run the
 * loader that copies a pipeline's steps into an array.
 */
#include "ControllerDefsFixture.h"

#include "lib/foundation/ControllerDefsChanges.h"
#include "lib/foundation/ScriptControllers.h"
#include "platform/core/ObjectFactory.h"

namespace vt {
namespace {

using testing_defs::ControllerDefsFixture;
using testing_defs::TStepProbe;

class ControllerFactoryTest : public ControllerDefsFixture {
 protected:
  // A pipeline "Тест.Конвейер" (id 100) with one step of the probe
  // "Тест.Шаг" (id 1).
  void DescribeSimplePipeline() {
    // The row order matters to the tests: the probe is record 0 and the pipeline record 1, and the
    // supported names are expected in that order. Step 1000 joins them by the ids 100 and 1.
    AddProbe(1, "Тест.Шаг");
    AddController(100, "Тест.Конвейер", cdkPipeline);
    AddStep(1000, 100, 1, "Шаг", 10);
  }
};

TEST_F(ControllerFactoryTest, InstalledFactoryKeepsEarlierRegistrationsAndAnswersItsLayer) {
  // SetUp has already initialised the module, so the globals are dropped to let the registration
  // below come before the factory is installed.
  FreeGlobalVars();
  auto early = Make<TStepProbe>("ранний", nullptr);
  RegisterController("Тест.Ранний", early);
  Ptr<TControllerFactory> factory = InstallControllerFactory();
  ASSERT_TRUE(factory);
  EXPECT_EQ(RegisteredControllerFactory(), factory);
  EXPECT_EQ(ControllerFactory(), Ptr<TDynamicObjectFactory>(factory));
  // Pointer equality shows that the registered instance itself comes back, not a copy, also when
  // the name differs in case.
  EXPECT_EQ(CreateController("Тест.Ранний"), Ptr<IController>(early));
  EXPECT_EQ(CreateController("тест.ранний"), Ptr<IController>(early));
  EXPECT_TRUE(ControllerRegistered("Тест.Ранний"));
  // Installing again keeps the same factory.
  EXPECT_EQ(InstallControllerFactory(), factory);
  EXPECT_EQ(factory->Get_LayerAlias(), "Платформа.Контроллеры.ОписаниеКонтроллеров");
  EXPECT_EQ(factory->Get_IdentFieldName(), "Наименование");
}

TEST_F(ControllerFactoryTest, RegisteredNameBeatsDescription) {
  DescribeSimplePipeline();
  auto registered = Make<TStepProbe>("код", nullptr);
  RegisterController("Тест.Конвейер", registered);
  EXPECT_EQ(CreateController("Тест.Конвейер"), Ptr<IController>(registered));
  EXPECT_EQ(RegisteredControllerFactory()->CreateController("Тест.Конвейер"), Ptr<IController>(registered));
  // The pipeline description exists and could be built, so an empty list proves that it was not
  // even tried once a registered instance had answered.
  EXPECT_TRUE(RegisteredControllerFactory()->BuiltPipelineNames().empty());
}

TEST_F(ControllerFactoryTest, PipelineIsBuiltOnceAndSharedUntilRefresh) {
  DescribeSimplePipeline();
  Ptr<IController> first = CreateController("Тест.Конвейер");
  ASSERT_TRUE(Query<TPipeline2>(first));
  EXPECT_EQ(CreateController("Тест.Конвейер"), first);
  EXPECT_EQ(CreateController("ТЕСТ.КОНВЕЙЕР"), first);  // descriptions are found ignoring case
  EXPECT_TRUE(ControllerRegistered("Тест.Конвейер"));
  Ptr<TControllerFactory> factory = RegisteredControllerFactory();
  ASSERT_EQ(factory->BuiltPipelineNames().size(), 1u);

  // This local bag hides the fixture's dataset of the same name until the end of the test.
  auto params = NewParams();
  first->Perform(params.get());
  EXPECT_EQ(log, std::vector<std::string>{"Тест.Шаг"});

  // Refresh forgets built pipelines only.
  ObjectFactory().Refresh();
  EXPECT_TRUE(factory->BuiltPipelineNames().empty());
  // Building had registered the pipeline under its name, and Refresh takes that registration back.
  // The description is still there, so the next request builds again.
  EXPECT_FALSE(ControllerRegistered("Тест.Конвейер"));
  EXPECT_TRUE(ControllerRegistered("Тест.Шаг"));
  Ptr<IController> second = CreateController("Тест.Конвейер");
  EXPECT_TRUE(Query<TPipeline2>(second));
  // The comparison is reliable because first still holds the old pipeline, so the new one cannot
  // take over its address.
  EXPECT_NE(second, first);

  // A name registered by code over a built pipeline survives Refresh.
  auto coded = Make<TStepProbe>("код", nullptr);
  // Replaces the entry of a pipeline the factory built itself. Refresh must then no longer count
  // the name among its built ones, or it would drop the coded controller.
  RegisterController("Тест.Конвейер", coded);
  factory->Refresh();
  EXPECT_EQ(CreateController("Тест.Конвейер"), Ptr<IController>(coded));
}

TEST_F(ControllerFactoryTest, ScriptControllerIsSharedWhileItsDescriptionAsksTheSame) {
  // The last part of the dotted name becomes the node and the parts before it become folders:
  // "Отчеты.Бюджет.Пересчитать" gives node "Пересчитать" under "Отчеты\Бюджет".
  AddController(200, "Отчеты.Бюджет.Пересчитать", cdkScript, /*trace=*/1);
  AddParam(1, 200, "Вход", mdIn);
  AddParam(2, 200, "Итог", mdOut);
  AddParam(3, 200, "Счетчик", 7);  // any other stored direction reads as in/out
  Ptr<IController> a = CreateController("Отчеты.Бюджет.Пересчитать");
  const std::uint64_t changes = ControllerDefsChanges();
  Ptr<IController> b = CreateController("Отчеты.Бюджет.Пересчитать");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(ControllerDefsChanges(), changes);  // reading the descriptions changes nothing
  auto script = Query<TDravoController>(a);
  ASSERT_TRUE(script);
  EXPECT_EQ(script->Path(), "%root%\\Объекты\\Контроллеры\\Отчеты\\Бюджет");
  EXPECT_EQ(script->Node(), "Пересчитать");
  // Parameters 2 (out) and 3 (stored 7, read as in/out) count as outputs; parameter 1 is an input
  // and is left out.
  EXPECT_EQ(script->OutputNames(), (std::vector<std::string>{"Итог", "Счетчик"}));
  EXPECT_TRUE(script->Trace());
  // Unlike a built pipeline, a script controller is shared without being registered, so it appears
  // neither here nor among the built names.
  EXPECT_FALSE(ControllerRegistered("Отчеты.Бюджет.Пересчитать"));
  EXPECT_TRUE(RegisteredControllerFactory()->BuiltPipelineNames().empty());

  // Each change of the description or its parameters changes the number,
  // and the next request builds what the description now asks (a change of
  // the parameters noted as a layer's events note it: the description's
  // list of them is read again).
  auto current = [&] { return Query<TDravoController>(CreateController("Отчеты.Бюджет.Пересчитать")); };
  // Runs one change and checks three things: the change number moved, the next request gives a new
  // object, and the request after that shares it. Holding was keeps the old object alive, so the
  // pointers can be compared. The current() call after before is taken does not disturb the
  // number, as the check on plain reading above showed.
  auto changed = [&](const char* what, auto&& change) {
    SCOPED_TRACE(what);
    const std::uint64_t before = ControllerDefsChanges();
    Ptr<TDravoController> was = current();
    change();
    EXPECT_NE(ControllerDefsChanges(), before);
    Ptr<TDravoController> now = current();
    EXPECT_NE(now, was);
    EXPECT_EQ(current(), now);
    return now;
  };
  // Editing the controllers dataset is enough by itself to move the number, while the parameter
  // changes below also call NoteDataChange. A failed ASSERT_TRUE in these lambdas leaves just the
  // lambda, so the checks in changed still run.
  EXPECT_FALSE(changed("trace switched off", [&] {
                 ASSERT_TRUE(controllers->LocateInt("ИД", 200));
                 controllers->Edit();
                 controllers->FieldByName("Отладка")->SetValue(Variant(0));
                 controllers->Post();
               })->Trace());
  EXPECT_EQ(changed("output added", [&] {
              AddParam(4, 200, "Сумма", mdOut);
              paramList->NoteDataChange();
            })->OutputNames(),
            (std::vector<std::string>{"Итог", "Счетчик", "Сумма"}));
  EXPECT_EQ(changed("output removed", [&] {
              ASSERT_TRUE(params->LocateInt("ИД", 2));
              // Delete acts on the current record, which LocateInt has just set to parameter 2,
              // "Итог".
              params->Delete();
              paramList->NoteDataChange();
            })->OutputNames(),
            (std::vector<std::string>{"Счетчик", "Сумма"}));
  EXPECT_EQ(changed("output turned to an input", [&] {
              ASSERT_TRUE(params->LocateInt("ИД", 3));
              params->Edit();
              // Parameter 3 held 7 and so counted as an output. As mdIn it drops out, leaving
              // "Сумма" from parameter 4.
              params->FieldByName("Направление")->SetValue(Variant(mdIn));
              params->Post();
              paramList->NoteDataChange();
            })->OutputNames(),
            (std::vector<std::string>{"Сумма"}));
  // Its outputs set by someone holding it: the next request builds anew.
  Ptr<TDravoController> held = current();
  // The controller is shared, so a holder can alter it. Its outputs no longer match the
  // description, and the next request must not hand the altered object on.
  held->SetOutParams(std::vector<std::string>{"Чужое"});
  EXPECT_NE(current(), held);
  EXPECT_EQ(current()->OutputNames(), (std::vector<std::string>{"Сумма"}));
  // The factory refreshed, the list emptied: built anew, the number changed.
  const std::uint64_t before = ControllerDefsChanges();
  Ptr<TDravoController> was = current();
  // No description changes here; the refresh alone moves the number and ends the sharing.
  RegisteredControllerFactory()->Refresh();
  EXPECT_NE(ControllerDefsChanges(), before);
  EXPECT_NE(current(), was);
  const std::uint64_t beforeDelete = ControllerDefsChanges();
  ASSERT_TRUE(controllers->LocateInt("ИД", 200));
  controllers->Delete();
  EXPECT_NE(ControllerDefsChanges(), beforeDelete);
  // Once its description is gone, the controller shared so far must not answer for the name
  // either.
  EXPECT_THROW(CreateController("Отчеты.Бюджет.Пересчитать"), EControllerNotRegistered);
}

TEST_F(ControllerFactoryTest, NamesFoundNowhereRaise) {
  // Kind 0 describes a controller that code has to register. Nothing is registered under this
  // name, so the description alone cannot produce one.
  AddController(300, "Тест.Простой", 0);
  AddController(301, "Тест.БезВида", 0);
  // Last moves to the row just appended, 301, and Clear makes its kind null, a case apart from the
  // stored 0 of row 300.
  controllers->Last();
  controllers->Edit();
  controllers->FieldByName("Вид")->Clear();
  controllers->Post();

  // Covers no description, kind 0, a null kind and an empty name; all four must fail alike.
  for (const char* name : {"Тест.Неизвестный", "Тест.Простой", "Тест.БезВида", ""}) {
    SCOPED_TRACE(name);
    try {
      // Caught by hand instead of with EXPECT_THROW, so that the name carried by the exception can
      // be compared with the one requested.
      CreateController(name);
      FAIL() << "no error";
    } catch (const EControllerNotRegistered& e) {
      EXPECT_EQ(e.ControllerName(), name);
    }
    try {
      // The same miss has another type here: GetChild raises EClassNotSupported, while
      // CreateController on the same factory raises EControllerNotRegistered.
      RegisteredControllerFactory()->GetChild(name);
      FAIL() << "no error";
    } catch (const EClassNotSupported& e) {
      EXPECT_EQ(e.ClassName(), name);
    }
    EXPECT_THROW(RegisteredControllerFactory()->CreateController(name), EControllerNotRegistered);
  }
  // Without a way to the descriptions only registered names answer.
  SetSystemEntitiesSource(nullptr);
  EXPECT_THROW(CreateController("Тест.Простой"), EControllerNotRegistered);
}

TEST_F(ControllerFactoryTest, PipelineThatCannotBeBuiltRegistersNothing) {
  AddController(100, "Тест.Конвейер", cdkPipeline);
  // The step's description is found, but no controller is registered under its name, so the build
  // fails while resolving the step. The pipeline must not stay behind half built under its own
  // name.
  AddController(5, "Тест.НеЗарегистрирован", 0);
  AddStep(1000, 100, 5, "", 10);
  EXPECT_THROW(CreateController("Тест.Конвейер"), EControllerNotRegistered);
  EXPECT_FALSE(ControllerRegistered("Тест.Конвейер"));
  EXPECT_TRUE(RegisteredControllerFactory()->BuiltPipelineNames().empty());

  // A pipeline among whose steps is the pipeline itself.
  AddController(110, "Тест.Сам", cdkPipeline);
  // Step 1100 belongs to pipeline 110 and also runs controller 110. Building must detect this and
  // raise instead of recursing without end.
  AddStep(1100, 110, 110, "", 10);
  EXPECT_THROW(CreateController("Тест.Сам"), EPipelineCycleDefined);
  EXPECT_FALSE(ControllerRegistered("Тест.Сам"));
}

TEST_F(ControllerFactoryTest, NestedPipelineIsBuiltAsAStep) {
  AddProbe(1, "Тест.Шаг");
  AddController(100, "Тест.Внутренний", cdkPipeline);
  AddStep(1000, 100, 1, "", 10);
  AddController(110, "Тест.Внешний", cdkPipeline);
  AddStep(1100, 110, 100, "", 10);
  AddStep(1101, 110, 1, "", 5);
  CreateController("Тест.Внешний")->Perform(NewParams().get());
  // One entry comes from the inner pipeline and one from the probe as a direct step of the outer.
  // Both carry the same tag, so the log shows the number of runs, not their order.
  EXPECT_EQ(log, (std::vector<std::string>{"Тест.Шаг", "Тест.Шаг"}));
  // The inner pipeline comes first because it is completed as a step while the outer one is still
  // being built. It is registered under its own name as well.
  EXPECT_EQ(RegisteredControllerFactory()->BuiltPipelineNames(),
            (std::vector<std::string>{"Тест.Внутренний", "Тест.Внешний"}));
}

TEST_F(ControllerFactoryTest, SupportedNamesListRegisteredThenDescribed) {
  DescribeSimplePipeline();
  AddController(200, "Тест.Скрипт", cdkScript);
  auto names = RegisteredControllerFactory()->GetSupportedClassNames();
  auto has = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  EXPECT_TRUE(has("Тест.Шаг"));
  EXPECT_TRUE(has("Тест.Конвейер"));
  EXPECT_TRUE(has("Тест.Скрипт"));
  // Described names follow the registered ones, in list order.
  ASSERT_GE(names.size(), 3u);
  // Counted from the end, so that names registered ahead of these do not shift the positions.
  EXPECT_EQ(names[names.size() - 3], "Тест.Шаг");
  EXPECT_EQ(names[names.size() - 2], "Тест.Конвейер");
  EXPECT_EQ(names[names.size() - 1], "Тест.Скрипт");
}

TEST_F(ControllerFactoryTest, ResolverServesDescriptionsWhenAnotherFactoryHoldsTheName) {
  DescribeSimplePipeline();
  auto plain = Make<TDynamicObjectFactory>();
  auto step = Make<TStepProbe>("шаг", &log);
  plain->RegisterInstance("Тест.Шаг", step);
  // The plain factory takes the place of the one that knows descriptions, which is why
  // RegisteredControllerFactory gives null below. Pipelines must still be built from their
  // descriptions and shared.
  ObjectFactory().RegisterFactory(kControllersFactoryName, plain);
  EXPECT_FALSE(RegisteredControllerFactory());
  Ptr<IController> pipeline = CreateController("Тест.Конвейер");
  ASSERT_TRUE(Query<TPipeline2>(pipeline));
  EXPECT_EQ(CreateController("Тест.Конвейер"), pipeline);
  pipeline->Perform(NewParams().get());
  // The tag "шаг" belongs to the probe in the plain factory. The one added by
  // DescribeSimplePipeline would have logged "Тест.Шаг", so steps are resolved through the factory
  // now holding the name.
  EXPECT_EQ(log, std::vector<std::string>{"шаг"});
  EXPECT_THROW(CreateController("Тест.Неизвестный"), EControllerNotRegistered);
  // Refreshing the global factory must also forget pipelines built this way; pipeline still holds
  // the old one for the comparison.
  ObjectFactory().Refresh();
  EXPECT_NE(CreateController("Тест.Конвейер"), pipeline);
}

TEST_F(ControllerFactoryTest, DescriptionListsAreRegisteredUnderTheirAliases) {
  auto lists = EntityListFactory();
  ASSERT_TRUE(lists);
  for (const char* alias : {kControllerDefsAlias, kControllerParamDefsAlias, kPipelineStepDefsAlias,
                            kPipelineParamsPassDefsAlias}) {
    SCOPED_TRACE(alias);
    // A list class is looked up by its alias with kEntityListSuffix appended, not by the bare
    // alias.
    EXPECT_TRUE(lists->ClassSupported(std::string(alias) + kEntityListSuffix));
  }
}

TEST_F(ControllerFactoryTest, DescriptionRecordsFollowTheirKind) {
  AddController(1, "Тест.А", 0, 0);
  AddController(2, "Тест.Б", cdkPipeline, 0);
  AddController(3, "Тест.В", cdkScript, 5);
  auto a = controllerList->Get(0).AsItf<IControllerDef>();
  auto b = controllerList->Get(1).AsItf<IControllerDef>();
  auto c = controllerList->Get(2).AsItf<IControllerDef>();
  ASSERT_TRUE(a && b && c);
  // The kind decides which interfaces a record offers: with kind 0 it is a plain controller
  // definition and answers neither of the special ones.
  EXPECT_FALSE(a.as<IPipelineDef>() || a.as<IDravoControllerDef>());
  EXPECT_TRUE(b.as<IPipelineDef>());
  EXPECT_TRUE(c.as<IDravoControllerDef>());
  // The record returns the stored number 5 as it is, whereas a script controller gives its trace
  // setting as a yes or no.
  EXPECT_EQ(c->Get_Trace(), 5);
  c->Set_Name("Тест.Г");
  EXPECT_EQ(c->Get_Name(), "Тест.Г");
  // The setter writes through to the dataset. FieldByName reads the current record, so this check
  // also depends on the cursor standing on the row of c.
  EXPECT_EQ(controllers->FieldByName("Наименование")->AsString(), "Тест.Г");

  AddParam(10, 3, "П", mdOut);
  auto ps = c->Get_Params();
  ASSERT_EQ(ps->Count(), 1);
  auto p = ps->Get(0).AsItf<IControllerParamDef>();
  EXPECT_EQ(p->Get_Direction(), mdOut);
  // A number that is no known direction is accepted and reads back as mdInOut, as with the stored
  // 7 in the script test.
  p->Set_Direction(9);
  EXPECT_EQ(p->Get_Direction(), mdInOut);
  p->Set_Required(true);
  EXPECT_TRUE(p->Get_Required());
  // The flag is a boolean in the record but an integer in the dataset, so true is stored as 1.
  EXPECT_EQ(params->FieldByName("Обязательный")->AsInteger(), 1);
  p->Set_DefaultValue("0");
  p->Set_ParamType("Целое");
  EXPECT_EQ(p->Get_DefaultValue(), "0");
  EXPECT_EQ(p->Get_ParamType(), "Целое");

  // A parameter added later shows once the parameter list reports a change.
  AddParam(11, 3, "Р", mdIn);
  // Still 1 although the dataset now has two rows for controller 3: the list of parameters already
  // read is reused until NoteDataChange.
  EXPECT_EQ(c->Get_Params()->Count(), 1);
  paramList->NoteDataChange();
  EXPECT_EQ(c->Get_Params()->Count(), 2);
}

TEST_F(ControllerFactoryTest, StepRecordsResolveTheirReferences) {
  AddController(1, "Тест.Шаг", 0);
  AddController(100, "Тест.Конвейер", cdkPipeline);
  AddStep(1000, 100, 1, "Первый", 10, "А > 1");
  AddStep(1001, 100, 77, "", 5);  // refers to no description
  AddParam(50, 1, "Вход", mdIn);
  // The stored direction 4 is expected to read back as mdInOut below.
  AddPass(1, 1000, 50, "Параметры", "Значение", 4);
  auto pipeline = controllerList->Get(1).AsItf<IPipelineDef>();
  ASSERT_TRUE(pipeline);
  auto stepsOf = pipeline->Get_Controllers();
  ASSERT_EQ(stepsOf->Count(), 2);
  // Records come in the order they were added, not by priority: the step with priority 10 is at 0
  // and the one with 5 at 1.
  auto first = stepsOf->Get(0).AsItf<IPipelineControllerDef>();
  auto second = stepsOf->Get(1).AsItf<IPipelineControllerDef>();
  EXPECT_EQ(first->Get_ControllerName(), "Тест.Шаг");
  EXPECT_EQ(first->Get_Identifier(), "Первый");
  EXPECT_EQ(first->Get_Priority(), 10);
  EXPECT_EQ(first->Get_Condition(), "А > 1");
  // A controller id without a description, here 77, gives an empty name rather than an error.
  EXPECT_EQ(second->Get_ControllerName(), "");
  // The step row stores just the controller's id; the name is looked up through it and so cannot
  // be set here. The same holds for the parameter name of a mapping, found through parameter 50.
  EXPECT_THROW(first->Set_ControllerName("Другое"), ENotImplemented);

  auto mappings = first->Get_ParamsMapping();
  ASSERT_EQ(mappings->Count(), 1);
  auto m = mappings->Get(0).AsItf<ICallerParamMappingDef>();
  EXPECT_EQ(m->Get_ParamName(), "Вход");
  EXPECT_EQ(m->Get_SourceName(), "Параметры");
  EXPECT_EQ(m->Get_SourceString(), "Значение");
  EXPECT_EQ(m->Get_Direction(), mdInOut);
  EXPECT_THROW(m->Set_ParamName("Другое"), ENotImplemented);
  // The referenced name follows a renamed description.
  controllerList->Get(0).AsItf<IControllerDef>()->Set_Name("Тест.Переименован");
  // The step was read before the rename and still gives the new name, so it must not keep a copy
  // of the old one.
  EXPECT_EQ(first->Get_ControllerName(), "Тест.Переименован");
}

TEST_F(ControllerFactoryTest, LoaderAppendsTheStepsOfAPipeline) {
  DescribeSimplePipeline();
  AddStep(1001, 100, 1, "Второй", 5);
  auto loader = Make<TPipeDefLoaderController>();
  auto target = Make<TArrayList>();
  // An item present beforehand shows that the loader appends and does not clear the array: 1 + 2
  // steps = 3.
  target->Add(Variant("уже было"));
  // The name is given in lower case on purpose; the loader has to find "Тест.Конвейер" all the
  // same.
  auto bag = NewParams({{"Описание", Variant(target)}, {"НаименованиеКонтроллера", Variant("тест.конвейер")}});
  loader->Perform(bag.get());
  ASSERT_EQ(target->Count(), 3);
  EXPECT_EQ(target->Get(1).AsItf<IPipelineControllerDef>()->Get_Identifier(), "Шаг");
  // "Второй" has the lower priority number, 5, yet follows "Шаг" with 10: the loader keeps list
  // order and does not sort.
  EXPECT_EQ(target->Get(2).AsItf<IPipelineControllerDef>()->Get_Identifier(), "Второй");
  // The steps are delivered through the caller's array alone; no result value is set.
  EXPECT_FALSE(bag->CheckValue(kResultParam));

  bag->SetAsString("НаименованиеКонтроллера", "Тест.Шаг");  // not a pipeline
  EXPECT_THROW(loader->Perform(bag.get()), EClassNotSupported);
  bag->SetAsString("НаименованиеКонтроллера", "Тест.Нет");
  // A name without a description fails in the same way as one whose description is not a pipeline,
  // while a bag lacking the parameters altogether is an argument error.
  EXPECT_THROW(loader->Perform(bag.get()), EClassNotSupported);
  EXPECT_THROW(loader->Perform(NewParams().get()), EIllegalArgumentException);
}

}  // namespace
}  // namespace vt
