#pragma once
// Pipelines: a controller made of described steps. Each step names a
// controller, an identifier, a priority, a call condition and a parameter
// mapping; the pipeline runs the steps' callers one after another, giving
// every step a bag of its own and letting a step read the bags of earlier
// steps by their names. Also the step-description lists of the system
// layers and the controller that copies a pipeline's steps into a list.

#include <string>
#include <vector>

#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/ControllersDef.h"

namespace vt {

class TInterfaceMap;

// Bag entries a pipeline sets while it runs: the map of the step bags (a
// TInterfaceMap, step name -> IParamValues) and the bag of the running step.
inline constexpr const char* kPipelineParamsEntry = "$Pipeline.Params";
inline constexpr const char* kPipelineControllerParamsEntry = "$Pipeline.ControllerParams";

// ---------------------------------------------------------------------------
// "Платформа.Контроллеры.Конвейеры.ОписаниеСтруктурыКонвейера" (detail of a
// pipeline's description through "ИДЗаголовка").

class TPipelineControllerDefList;

class TPipelineControllerDef : public TRecordAdapter, public virtual IPipelineControllerDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  // "ИДКонтроллера" read as the referenced description's "Наименование"
  // (EUnresolvRef "Get_ControllerName[ИД=<ИД>]" when it must be filled and
  // is not found).
  std::string Get_ControllerName() override;
  void Set_ControllerName(const std::string& v) override;
  std::string Get_Identifier() override;
  void Set_Identifier(const std::string& v) override;
  int Get_Priority() override;
  void Set_Priority(int v) override;
  Ptr<IList> Get_ParamsMapping() override;
  void Set_Condition(const std::string& v) override;
  std::string Get_Condition() override;

 protected:
  void DoFinalize() override;

 private:
  TPipelineControllerDefList* Own();
  Ptr<IEntity> controllerRef_;
  std::int64_t controllerKey_ = 0;
  TDetailCache mappings_;
};

// A step description made in code (not a record): the steps a layer adds to
// its calculation pipeline.
class TPipelineControllerDefImpl : public TBaseObject, public virtual IPipelineControllerDef {
 public:
  TPipelineControllerDefImpl(std::string controllerName, std::string identifier, int priority);
  std::string Get_ControllerName() override { return controllerName_; }
  void Set_ControllerName(const std::string& v) override { controllerName_ = v; }
  std::string Get_Identifier() override { return identifier_; }
  void Set_Identifier(const std::string& v) override { identifier_ = v; }
  int Get_Priority() override { return priority_; }
  void Set_Priority(int v) override { priority_ = v; }
  // The step's parameter passing (ICallerParamMappingDef), empty at first.
  Ptr<IList> Get_ParamsMapping() override { return mappings_; }
  void Set_Condition(const std::string& v) override { condition_ = v; }
  std::string Get_Condition() override { return condition_; }

 private:
  std::string controllerName_, identifier_, condition_;
  int priority_;
  Ptr<IList> mappings_;
};

class TPipelineControllerDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;
  TSector *header = nullptr, *controllerID = nullptr, *identifier = nullptr, *priority = nullptr,
          *condition = nullptr;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

// "Платформа.Контроллеры.Конвейеры.ОписаниеПередачиПараметров": parameter
// passing of a step, linked through "ИДДействия".
class TPipelineParamsPassDef : public TParamMappingDef {
 public:
  using TParamMappingDef::TParamMappingDef;
};

class TPipelineParamsPassDefList : public TParamMappingDefList {
 public:
  explicit TPipelineParamsPassDefList(ILayer* layer) : TParamMappingDefList(layer, "ИДДействия") {}
  explicit TPipelineParamsPassDefList(TStaticSet* dataSet) : TParamMappingDefList(dataSet, "ИДДействия") {}

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};

// ---------------------------------------------------------------------------
// The pipeline.

// The caller of one step: the standard caller whose controller is performed
// with the step's own bag ("$Pipeline.ControllerParams"), and whose mapping
// sources may name earlier steps (their bags).
class TPipelineControllerCaller : public TStdControllerCaller {
 public:
  // mappings: list of ICallerParamMappingDef (nil: none); a blank
  // condition adds none.
  TPipelineControllerCaller(Ptr<IInterface> owner, const std::string& condition, IList* mappings,
                            Ptr<IController> controller);

  // The step's bag; nil when the pipeline does not run (the bag itself
  // then, as for a caller without mappings).
  Ptr<IParamValues> GetParamsForCall(IParamValues* params) override;
  // A source name that names a step: that step's entry named by the
  // source string (false when its bag lacks it). Other names: the
  // standard caller's sources.
  bool GetValueFromSource(IParamValues* params, const std::string& sourceName, Variant& value,
                          const std::string& sourceString) override;
};

// A controller running the steps of a description.
class TPipeline2 : public TBaseObject, public virtual IController {
 public:
  // steps: list of IPipelineControllerDef. The steps are ordered by
  // descending priority (equal priorities keep the list's order), a step
  // that takes values from a named step comes after it, and every step's
  // controller is created by name (CreateController). A step that depends
  // on itself, directly or through others, raises EPipelineCycleDefined;
  // a controller that cannot be created raises the lookup's error. The
  // owner (an evented object or nil) is every caller's owner; the
  // pipeline keeps it until it is finalized.
  TPipeline2(IList* steps, Ptr<IInterface> owner);

  // Runs the steps in order on the bag: every step gets a new empty bag
  // of its own; "$Pipeline.Params" and "$Pipeline.ControllerParams" are
  // set while the steps run and set to null afterwards, also when a step
  // fails (its error passes; later steps do not run).
  void Perform(IParamValues* params) override;

  // Step names in execution order.
  std::vector<std::string> StepNames() const;
  int StepCount() const;
  // The caller of a step (nil when absent).
  Ptr<TPipelineControllerCaller> StepCaller(const std::string& name) const;

  // The order of SortControllers: descending priority, stable.
  static std::vector<Ptr<IPipelineControllerDef>> SortControllers(IList* steps);

 protected:
  void DoFinalize() override;

 private:
  void createCallers(const std::vector<Ptr<IPipelineControllerDef>>& sorted);
  Ptr<IInterface> owner_;
  Ptr<TInterfaceMap> callers_;
};

// "Платформа.Контроллеры.Конвейеры.ЗагрузчикОписанийКонвейеров": appends
// the step descriptions of the pipeline "НаименованиеКонтроллера" to the
// list "Описание". A name without a pipeline description raises
// EClassNotSupported ("TPipeDefLoaderController"); no list in "Описание"
// raises EIllegalArgumentException.
class TPipeDefLoaderController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

inline constexpr const char* kPipeDefLoaderControllerName =
    "Платформа.Контроллеры.Конвейеры.ЗагрузчикОписанийКонвейеров";

}  // namespace vt
