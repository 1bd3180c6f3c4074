/*
 * Turns step descriptions into callers and runs them one after another on a shared parameter bag.
 * The TPipeline2 constructor sorts the steps by priority, puts the steps a mapping names as
 * sources ahead of the step that reads them, and keeps the callers in callers_ in that order.
 * Perform makes a bag for each step and publishes the bags under two entries of the shared bag,
 * where TPipelineControllerCaller finds its own bag and other steps' values. Descriptions come
 * from layer records or from code, and a loader controller appends those of a named pipeline to a
 * list.
 */
#include "lib/foundation/Pipelines.h"

#include <functional>

#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

// The mapping list made here is the one Get_ParamsMapping hands out, so passing entries must be
// added to it before a pipeline is built from the step.
TPipelineControllerDefImpl::TPipelineControllerDefImpl(std::string controllerName, std::string identifier,
                                                       int priority)
    : controllerName_(std::move(controllerName)),
      identifier_(std::move(identifier)),
      priority_(priority),
      mappings_(Make<TArrayList>()) {}

// ---------------------------------------------------------------------------
// Step descriptions.

TPipelineControllerDefList* TPipelineControllerDef::Own() {
  // The sectors that locate a record's fields belong to the list, so the accessors go through here
  // and raise once the list is gone instead of reading through a null pointer.
  auto* l = dynamic_cast<TPipelineControllerDefList*>(List());
  if (!l) throw EBaseException(this, "Own", "список записи уничтожен");
  return l;
}

std::string TPipelineControllerDef::Get_ControllerName() {
  // The record stores just the ID of the controller's description. The text stays open after
  // "[ИД=" because the unresolved ID completes it in the error.
  return ResolveDefReference(this, Own()->controllerID, kControllerDefsAlias, "Get_ControllerName[ИД=",
                             controllerRef_, controllerKey_);
}

void TPipelineControllerDef::Set_ControllerName(const std::string&) {
  // The name belongs to the referenced description, so this record has no field to write it to.
  throw ENotImplemented(this, "", "Set_ControllerName");
}

std::string TPipelineControllerDef::Get_Identifier() { return Own()->identifier->GetBufString(GetRecordBuffer()); }
void TPipelineControllerDef::Set_Identifier(const std::string& v) {
  Own()->identifier->SetBufString(GetRecordBuffer(), v);
}
int TPipelineControllerDef::Get_Priority() { return Own()->priority->GetBufInteger(GetRecordBuffer()); }
void TPipelineControllerDef::Set_Priority(int v) { Own()->priority->SetBufInteger(GetRecordBuffer(), v); }
std::string TPipelineControllerDef::Get_Condition() { return Own()->condition->GetBufString(GetRecordBuffer()); }
void TPipelineControllerDef::Set_Condition(const std::string& v) {
  Own()->condition->SetBufString(GetRecordBuffer(), v);
}

Ptr<IList> TPipelineControllerDef::Get_ParamsMapping() {
  TPipelineControllerDefList* l = Own();
  // Passing records are matched by their "ИДДействия" against this step's own ID, which is read
  // here as text.
  return mappings_.Get(this, kPipelineParamsPassDefsAlias, "ИДДействия",
                       l->IDSector()->GetBufString(GetRecordBuffer()), /*rebuildOnChange=*/false);
}

void TPipelineControllerDef::DoFinalize() {
  controllerRef_ = nullptr;
  mappings_.Clear();
  TRecordAdapter::DoFinalize();
}

void TPipelineControllerDefList::InitSectors(const std::string& alias) {
  // The base list sets up its own sectors first. The pointers below stay null until this has run,
  // and the record accessors use them without a check.
  TIDIndexedLayerEntityList::InitSectors(alias);
  TStaticSet* ds = DataSet();
  header = ds->FieldByName("ИДЗаголовка")->Sector();
  controllerID = ds->FieldByName("ИДКонтроллера")->Sector();
  identifier = ds->FieldByName("Идентификатор")->Sector();
  priority = ds->FieldByName("Приоритет")->Sector();
  condition = ds->FieldByName("Условие")->Sector();
}

Ptr<IEntity> TPipelineControllerDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Make<TPipelineControllerDef>(this, buffer);
}

Ptr<IEntity> TPipelineParamsPassDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Make<TPipelineParamsPassDef>(this, buffer);
}

// ---------------------------------------------------------------------------
// The caller of a step.

TPipelineControllerCaller::TPipelineControllerCaller(Ptr<IInterface> owner, const std::string& condition,
                                                     IList* mappings, Ptr<IController> controller)
    : TStdControllerCaller(std::move(owner), std::move(controller), "") {
  if (mappings) AddParamsMapping(mappings);
  if (!condition.empty()) AddCondition(condition);
}

Ptr<IParamValues> TPipelineControllerCaller::GetParamsForCall(IParamValues* params) {
  // Perform sets this entry anew before each step, so the same shared bag leads every caller to a
  // different own bag. Outside a run there is no such entry and the standard choice applies.
  Ptr<IParamValues> own = params ? params->Get_Value(kPipelineControllerParamsEntry).AsItf<IParamValues>() : nullptr;
  return own ? own : TStdControllerCaller::GetParamsForCall(params);
}

bool TPipelineControllerCaller::GetValueFromSource(IParamValues* params, const std::string& sourceName,
                                                   Variant& value, const std::string& sourceString) {
  if (!sourceName.empty() && params) {
    auto steps = Query<TInterfaceMap>(params->Get_Value(kPipelineParamsEntry).AsInterface());
    if (auto bag = steps ? Query<IParamValues>(steps->Get(sourceName)) : nullptr) {
      // Once the source names a step, the standard sources are no longer tried, even when the
      // entry is missing. Perform creates all bags up front, so a step that has not run yet is
      // found too, normally with nothing in it.
      if (!bag->CheckValue(sourceString)) return false;
      value = bag->Get_Value(sourceString);
      return true;
    }
  }
  return TStdControllerCaller::GetValueFromSource(params, sourceName, value, sourceString);
}

// ---------------------------------------------------------------------------
// The pipeline.

std::vector<Ptr<IPipelineControllerDef>> TPipeline2::SortControllers(IList* steps) {
  std::vector<Ptr<IPipelineControllerDef>> sorted;
  std::vector<int> priorities;
  const int n = steps ? steps->Count() : 0;
  for (int i = 0; i < n; ++i) {
    Variant v = steps->Get(i);
    auto step = v.IsInterface() ? v.AsItf<IPipelineControllerDef>() : nullptr;
    if (!step)
      throw EIllegalArgumentException("TPipeline2", "SortControllers",
                                      "элемент " + std::to_string(i) + " не является описанием шага конвейера");
    const int priority = step->Get_Priority();
    // Insertion goes after every entry of equal or higher priority, which keeps equal ones in list
    // order. Priorities 5, 10, 5 give first 5, then 10, 5, and the last 5 passes both and lands at
    // the end.
    std::size_t at = 0;
    while (at < sorted.size() && priorities[at] >= priority) ++at;
    sorted.insert(sorted.begin() + static_cast<std::ptrdiff_t>(at), step);
    priorities.insert(priorities.begin() + static_cast<std::ptrdiff_t>(at), priority);
  }
  return sorted;
}

TPipeline2::TPipeline2(IList* steps, Ptr<IInterface> owner)
    : owner_(std::move(owner)), callers_(Make<TInterfaceMap>()) {
  createCallers(SortControllers(steps));
}

void TPipeline2::createCallers(const std::vector<Ptr<IPipelineControllerDef>>& sorted) {
  const std::size_t n = sorted.size();
  std::vector<std::string> identifiers(n);
  for (std::size_t i = 0; i < n; ++i) identifiers[i] = sorted[i]->Get_Identifier();
  std::vector<bool> created(n, false), inProgress(n, false);

  auto indexOf = [&](const std::string& identifier) -> int {
    for (std::size_t i = 0; i < n; ++i)
      if (SameText(identifiers[i], identifier)) return static_cast<int>(i);
    return -1;
  };

  // Creates the callers of a step's sources before its own, because the order of Put is the order
  // of execution. If B (priority 10) reads from A (priority 5), sorting gives B, A, but the call
  // for B first creates A, so A runs before B. When the outer loop reaches A, created makes it
  // return at once.
  std::function<void(std::size_t)> createCaller = [&](std::size_t index) {
    if (inProgress[index]) throw EPipelineCycleDefined("", "", "[неизвестный контроллер]");
    if (created[index]) return;
    const Ptr<IPipelineControllerDef>& step = sorted[index];
    Ptr<IList> mappings = step->Get_ParamsMapping();
    for (int i = 0, m = mappings ? mappings->Count() : 0; i < m; ++i) {
      auto mapping = mappings->Get(i).AsItf<ICallerParamMappingDef>();
      if (!mapping) continue;
      const std::string source = mapping->Get_SourceName();
      if (source.empty()) continue;
      const int other = indexOf(source);
      // A source that matches no step sets no order; the caller resolves it from the standard
      // sources at run time.
      if (other < 0) continue;
      // The mark stands only while a source is being created. With A reading B and B reading A,
      // the recursion comes back to A while it is marked and raises instead of looping forever.
      inProgress[index] = true;
      createCaller(static_cast<std::size_t>(other));
      inProgress[index] = false;
    }
    std::string name = identifiers[index];
    // A nameless step still needs a key for its bag: with two callers already stored it becomes
    // "_3". The name is not written back to identifiers, so indexOf cannot find the step by it.
    if (name.empty()) name = "_" + std::to_string(callers_->Count() + 1);
    // Two steps of one name would share a bag and the first would be lost.
    if (callers_->Contains(name))
      throw EIllegalArgumentException(this, "Create", "шаг \"" + name + "\" описан в конвейере дважды");
    // Controllers are created while the pipeline is built, so an unknown name fails before any
    // step has run.
    Ptr<IController> controller = CreateController(step->Get_ControllerName());
    auto caller = Make<TPipelineControllerCaller>(owner_, step->Get_Condition(), mappings.get(), controller);
    callers_->Put(name, caller);
    created[index] = true;
  };

  for (std::size_t i = 0; i < n; ++i) createCaller(i);
}

void TPipeline2::Perform(IParamValues* params) {
  Ptr<IParamValues> own;
  // own keeps the substitute bag alive until the call ends, since params is a bare pointer.
  if (!params) params = (own = NewParams()).get();
  Ptr<TInterfaceMap> callers = callers_;
  const int n = callers->Count();
  auto bags = Make<TInterfaceMap>();
  // Bags are put under the callers' names and in their order, so index i below means the same step
  // in both maps.
  for (int i = 0; i < n; ++i) bags->Put(callers->NameAt(i), NewParams());
  auto clear = [params] {
    params->Set_Value(kPipelineParamsEntry, Variant::Null());
    params->Set_Value(kPipelineControllerParamsEntry, Variant::Null());
  };
  params->Set_Value(kPipelineParamsEntry, Variant(bags));
  try {
    for (int i = 0; i < n; ++i) {
      params->Set_Value(kPipelineControllerParamsEntry, Variant(bags->ItemAt(i)));
      Query<IController>(callers->ItemAt(i))->Perform(params);
    }
  } catch (...) {
    // The entries are reset before the error passes on, so the caller's bag does not keep this
    // run's step bags.
    clear();
    throw;
  }
  clear();
}

std::vector<std::string> TPipeline2::StepNames() const {
  std::vector<std::string> names;
  for (int i = 0, n = callers_->Count(); i < n; ++i) names.push_back(callers_->NameAt(i));
  return names;
}

int TPipeline2::StepCount() const { return callers_->Count(); }

Ptr<TPipelineControllerCaller> TPipeline2::StepCaller(const std::string& name) const {
  return Query<TPipelineControllerCaller>(callers_->Get(name));
}

void TPipeline2::DoFinalize() {
  // Callers are finalized while the pipeline still holds the owner they were given; only then are
  // the map and the owner released.
  for (int i = 0, n = callers_->Count(); i < n; ++i)
    if (auto o = Query<IObject>(callers_->ItemAt(i))) o->Finalize();
  callers_->Clear();
  owner_ = nullptr;
  TBaseObject::DoFinalize();
}

// ---------------------------------------------------------------------------
// The loader of step descriptions.

void TPipeDefLoaderController::Perform(IParamValues* params) {
  // A null bag also ends in the error below, so params can be used without a check after it.
  Ptr<IList> target = params ? params->AsItf<IList>("Описание") : nullptr;
  if (!target) throw EIllegalArgumentException(this, "Perform", "не задан список \"Описание\"");
  const std::string name = params->AsString("НаименованиеКонтроллера");
  Ptr<IControllerDef> def;
  // A missing list of controller descriptions leaves def empty, and a description that is not a
  // pipeline fails the cast below; both end in the same EClassNotSupported with the name.
  if (Ptr<ILayerEntityListEx> defs = SystemEntityList(kControllerDefsAlias))
    defs->FindEntityAs<IControllerDef>(kControllerDefNameField, {Variant(name)}, def);
  auto pipeline = def ? def.as<IPipelineDef>() : nullptr;
  if (!pipeline) throw EClassNotSupported("TPipeDefLoaderController", "Perform", name);
  Ptr<IList> steps = pipeline->Get_Controllers();
  // Steps go after whatever the target already holds, in the description's order; sorting is left
  // to TPipeline2.
  for (int i = 0, n = steps ? steps->Count() : 0; i < n; ++i) target->Add(steps->Get(i));
}

}  // namespace vt
