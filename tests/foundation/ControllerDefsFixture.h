/*
 * SetUp opens four empty datasets, wraps them in typed description lists and publishes the lists
 * through SetSystemEntitiesSource, so code that looks up descriptions reads the rows a test has
 * appended. Rows link to one another by plain integer ids: a step names its pipeline and its
 * controller, a parameter its controller, and a pass its step and parameter. The Add helpers fill
 * records by position, so they must keep to the column order given in SetUp. Probes write to the
 * shared log, which lets a test see what ran and in what order.
 */
#pragma once
// The controller-description system layers kept in memory: four datasets,
// their description lists, and an entity manager of system layers that
// answers them. Helpers add descriptions, and probe controllers record the
// order they run in.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lib/foundation/ControllerFactory.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/Pipelines.h"
#include "lib/layer/LayerItf.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt::testing_defs {

// Answers the lists it was given; everything else is empty.
class TMemorySystemEntities : public TBaseObject, public virtual ILayersEntityManager {
 public:
  // Put and GetEntities both fold the alias, so case does not matter. A second list under the same
  // alias replaces the first.
  void Put(const std::string& alias, Ptr<ILayerEntityListEx> list) { lists_[FoldCase(alias)] = std::move(list); }
  // An unknown alias gives null instead of raising.
  Ptr<ILayerEntityListEx> GetEntities(const std::string& alias) override {
    auto it = lists_.find(FoldCase(alias));
    return it == lists_.end() ? nullptr : it->second;
  }
  Ptr<IList> SelectEntities(const std::string&, const Variant&) override { return nullptr; }
  void RegisterExternalLayer(ILayerStub*) override {}
  void NotifyUnsavedChanges(ILayerStub*) override {}
  Ptr<ILayer> GetCachedData(const std::string&, const Variant&) override { return nullptr; }
  void RefreshCache(const std::string&) override {}
  Ptr<ILayer> FindCachedData(const std::string&, const Variant&) override { return nullptr; }
  void PutDataToCache(const std::string&, const Variant&, const Ptr<ILayer>&) override {}
  void RefreshIfNeeded() override {}

 protected:
  void DoFinalize() override { lists_.clear(); }

 private:
  std::map<std::string, Ptr<ILayerEntityListEx>> lists_;
};

// Writes its tag under "Результат", appends it to the log and, given
// "Вход", answers "Выход" = "Вход" + 1.
class TStepProbe : public TBaseObject, public virtual IController {
 public:
  // The log is borrowed, not owned, and must outlive the probe. Null is allowed and means that
  // runs are not recorded.
  TStepProbe(std::string tag, std::vector<std::string>* log) : tag_(std::move(tag)), log_(log) {}
  void Perform(IParamValues* params) override {
    if (log_) log_->push_back(tag_);
    params->Set_Value(kResultParam, Variant(tag_));
    // With "Вход" = 4 the bag gets "Выход" = 5; without "Вход" any earlier "Выход" stays as it
    // was.
    if (params->CheckValue("Вход")) params->Set_Value("Выход", Variant(params->AsInteger("Вход") + 1));
  }

 private:
  std::string tag_;
  std::vector<std::string>* log_;
};

// Throws on every call and leaves the parameter bag untouched.
class TFailingStep : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues*) override { throw EBaseException("TFailingStep", "Perform", "шаг не выполнен"); }
};

class ControllerDefsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    log.clear();
    // NewSet puts "ИД" in front, so a record here reads id, name, kind, trace, the order
    // AddController passes.
    controllers = NewSet({{"Наименование", TFieldType::ftString, 255}, {"Вид", TFieldType::ftInteger, 0},
                          {"Отладка", TFieldType::ftInteger, 0}});
    params = NewSet({{"ИДКонтроллера", TFieldType::ftInteger, 0}, {"Наименование", TFieldType::ftString, 255},
                     {"Тип", TFieldType::ftString, 50}, {"Направление", TFieldType::ftInteger, 0},
                     {"ПоУмолчанию", TFieldType::ftString, 255}, {"Обязательный", TFieldType::ftInteger, 0}});
    // "ИДЗаголовка" holds the id of the owning pipeline, "ИДКонтроллера" the id of the controller
    // the step runs; both point into the controllers dataset.
    steps = NewSet({{"ИДЗаголовка", TFieldType::ftInteger, 0}, {"ИДКонтроллера", TFieldType::ftInteger, 0},
                    {"Идентификатор", TFieldType::ftString, 100}, {"Приоритет", TFieldType::ftInteger, 0},
                    {"Условие", TFieldType::ftString, 255}});
    // "ИДДействия" is the id of a step row and "ИДПараметра" the id of a parameter row.
    passes = NewSet({{"ИДДействия", TFieldType::ftInteger, 0}, {"ИДПараметра", TFieldType::ftInteger, 0},
                     {"ИмяИсточника", TFieldType::ftString, 100}, {"СтрокаИсточника", TFieldType::ftString, 255},
                     {"Направление", TFieldType::ftInteger, 0}, {"ИмяКонвертера", TFieldType::ftString, 255}});
    // The lists are given plain pointers; the fixture's Ptr members hold the datasets throughout
    // the test.
    controllerList = TLayerEntityList::New<TControllerDefList>(controllers.get());
    paramList = TLayerEntityList::New<TControllerParamDefList>(params.get());
    stepList = TLayerEntityList::New<TPipelineControllerDefList>(steps.get());
    passList = TLayerEntityList::New<TPipelineParamsPassDefList>(passes.get());
    manager = Make<TMemorySystemEntities>();
    manager->Put(kControllerDefsAlias, controllerList);
    manager->Put(kControllerParamDefsAlias, paramList);
    manager->Put(kPipelineStepDefsAlias, stepList);
    manager->Put(kPipelineParamsPassDefsAlias, passList);
    Ptr<ILayersEntityManager> m = manager;
    // The lambda captures its own reference, so the manager lives as long as this source is
    // installed, whatever happens to the member.
    SetSystemEntitiesSource([m] { return m; });
    InitModule_uControllersDef();
  }
  // The globals are freed first, while the manager and the lists they may still reach are alive;
  // the fixture's own references go afterwards.
  void TearDown() override {
    FreeGlobalVars();
    manager = nullptr;
    controllerList = nullptr;
    paramList = nullptr;
    stepList = nullptr;
    passList = nullptr;
  }

  struct Column {
    const char* name;
    TFieldType type;
    int size;
  };
  // Adds "ИД" before the given columns and "$EntityIndex" after them. The Add helpers pass no
  // value for that last field, so a new column has to go before it and be added to the matching
  // helper too.
  static Ptr<TStaticSet> NewSet(std::initializer_list<Column> columns) {
    auto ds = Make<TStaticSet>();
    ds->AddFieldDef("ИД", TFieldType::ftInteger);
    for (const auto& c : columns) ds->AddFieldDef(c.name, c.type, c.size);
    ds->AddFieldDef("$EntityIndex", TFieldType::ftLargeint);
    ds->Open();
    return ds;
  }

  void AddController(int id, const std::string& name, int kind, int trace = 0) {
    controllers->AppendRecord({Variant(id), Variant(name), Variant(kind), Variant(trace)});
  }
  // The type is fixed to "Строка", the default value to empty and the required flag to 0; a test
  // needing others sets them through the record.
  void AddParam(int id, int controllerId, const std::string& name, int direction) {
    params->AppendRecord({Variant(id), Variant(controllerId), Variant(name), Variant("Строка"), Variant(direction),
                          Variant(""), Variant(0)});
  }
  void AddStep(int id, int pipelineId, int controllerId, const std::string& identifier, int priority,
               const std::string& condition = "") {
    steps->AppendRecord({Variant(id), Variant(pipelineId), Variant(controllerId), Variant(identifier),
                         Variant(priority), Variant(condition)});
  }
  void AddPass(int id, int stepId, int paramId, const std::string& sourceName, const std::string& sourceString,
               int direction = mdIn) {
    passes->AppendRecord({Variant(id), Variant(stepId), Variant(paramId), Variant(sourceName),
                          Variant(sourceString), Variant(direction), Variant("")});
  }
  // A registered probe controller, with its description (kind 0) under id.
  void AddProbe(int id, const std::string& name) {
    // The name doubles as the tag, so log entries read as controller names. Registration makes the
    // probe creatable, and the description row gives steps an id to refer to.
    RegisterController(name, Make<TStepProbe>(name, &log));
    AddController(id, name, 0);
  }

  Ptr<TStaticSet> controllers, params, steps, passes;
  Ptr<TControllerDefList> controllerList;
  Ptr<TControllerParamDefList> paramList;
  Ptr<TPipelineControllerDefList> stepList;
  Ptr<TPipelineParamsPassDefList> passList;
  Ptr<TMemorySystemEntities> manager;
  // Probes made by AddProbe keep a pointer to this vector, so it must stay a fixture member and
  // not move into a test body.
  std::vector<std::string> log;
};

}  // namespace vt::testing_defs
