// The layers manager's report dereference object: made by the object
// factory over the default dereference object of the project's report path
// provider, with the context a layer passes to related layers.

#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "lib/layer/LayerJoins.h"

namespace vt {

Ptr<IInterface> TLayersManager::GetMapper(ILayer* layer) {
  Ptr<IProject> project = Project();
  Ptr<IReportPather> pather = Query<IReportPather>(project);
  if (!pather && project) pather = project->GetServiceAs<IReportPather>(kReportPatherService);
  if (!pather) throw Exception("TLayersMan.Get_Derefernce: Не могу получить Pather");
  Ptr<IVariables> context;
  if (layer) {
    // What the layer hands related layers, copied from its context.
    context = CoVariables::Create();
    auto event = Make<TAssignParamsEvent>(Query<IObject>(layer), layer->GetContextParams(), context, 0);
    layer->FireEvent(kPassParamsEvent,
                     NewParams({{kAssignParamsEventParam, Variant(Ptr<IInterface>(event))}}).get());
  }
  Ptr<IInterface> inner = pather->GetDispatch(4);
  Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kReportDereferencesClass);
  if (!factory)
    throw ENotImplemented("", "",
                          "TLayersManager.GetMapper: объект разыменования отчётов (TTabuloDereferences) не подключен");
  Ptr<IParamValues> bag = NewParams({{kReportDereferencesInnerParam, Variant(inner)},
                                     {kReportDereferencesContextParam, context ? Variant(context) : Variant()}});
  Ptr<IInterface> mapper = factory->CreateObject(kReportDereferencesClass, bag.get());
  if (!mapper) throw Exception("TLayersManager.GetMapper: объект разыменования отчётов не создан");
  return mapper;
}

}  // namespace vt
