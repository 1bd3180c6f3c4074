/*
 * Plans and carries out the forming of a layer's rows. A handler reads the layer's description,
 * options and context and fills a list with named steps, their priorities and parameter mappings;
 * the steps then work on the layer's TStaticSet in place, each taking the layer from its parameter
 * bag. They share state through the layer: the formula step leaves its solve context there, and
 * the stored handbook step looks for its source in it. The remaining controllers regroup, filter
 * or fill a layer outside that list. Most rely on the small helpers at the top, which raise on a
 * missing layer or data but treat optional sources as absent.
 */
#include "lib/controllers/DataFormingControllers.h"

#include "lib/behaviour/LayerCustomizer.h"
#include "lib/behaviour/LayerLinkedFields.h"
#include "lib/behaviour/LayerSolver.h"
#include "lib/controllers/LayerFilterController.h"
#include "lib/dataaccess/LayerVersions.h"
#include "lib/foundation/Implementator.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/Pipelines.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LinkedFields.h"
#include "lib/layer/SolveContext.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "platform/itf/ControllerCaller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The bag name under which the pipeline steps receive their layer. The handler that builds the
// pipeline and the three controllers outside it read kLayerParam instead, so the two names are not
// interchangeable.
constexpr const char* kLayer = "Layer";

// Raises for a null bag before anything is read from it, then for a missing parameter; sender only
// names the caller in the messages.
Ptr<ILayer> RequireLayer(IParamValues* params, const char* sender, const char* name = kLayer) {
  if (!params) throw EIllegalArgumentException(sender, "Perform", "не задан набор параметров");
  CheckRequiredParams(sender, params, {name});
  return ItfCast<ILayer>(params->Get_Value(name), "ILayer");
}

// The reference comes from the layer and carries no ownership, so the caller must keep its layer
// pointer for as long as it uses the data.
TStaticSet& RequireStaticSet(ILayer& layer, const char* sender) {
  TStaticSet* data = layer.GetData();
  if (!data) throw Exception(std::string(sender) + ".Perform: в Layer.Data требуется TStaticSet");
  return *data;
}

// A missing or clear value gives the absent default, but a text that is present never does: " 1 ",
// "TRUE" and "да" are true, while any other text, an empty one or "2" included, is false. Values
// that are not texts go through AsBool.
bool OptionalBool(IParamValues* params, const char* name, bool absent) {
  if (!params->CheckValue(name)) return absent;
  const Variant v = params->Get_Value(name);
  if (v.IsClear()) return absent;
  if (v.IsString()) {
    const std::string t = Trim(v.AsString());
    return t == "1" || SameText(t, "true") || SameText(t, "да");
  }
  return v.AsBool();
}

Ptr<TLayerCustomizer> CustomizerOf(ILayer& layer) { return Query<TLayerCustomizer>(layer.GetCustomizer()); }

// A layer whose customizer is missing or of another class counts as having no linked fields.
bool HasLinkedFields(ILayer& layer) {
  Ptr<TLayerCustomizer> customizer = CustomizerOf(layer);
  return customizer && !customizer->GetLinkedFieldsList().empty();
}

// Groups source into the layer's data by the mapping, the data emptied
// first when clear is set. The grouping runs on a copy first, so a mapping
// that fails leaves the rows as they were.
void GroupIntoLayer(TStaticSet& data, TStaticSet& source, const std::string& mapping, bool clear) {
  {
    // The trial set mirrors what the real grouping will meet: the same fields, and the existing
    // rows only when they are to be kept. A bad mapping raises here, before data has been touched,
    // and the block frees the trial before the real run.
    auto trial = Make<TStaticSet>();
    trial->AssignFields(data);
    trial->Open();
    if (!clear) trial->PumpData(data, usUnmodified);
    trial->GroupData(&source, mapping);
  }
  // The view is saved so that the filter can be lifted while the rows are cleared. It is restored
  // exactly once on either path, and before the grouping itself. Since clearing comes before
  // source is read, source must be a separate set and not data itself.
  data.PushView();
  try {
    data.ResetView(vrFilter);
    if (clear) data.Clear();
  } catch (...) {
    data.PopView();
    throw;
  }
  data.PopView();
  data.GroupData(&source, mapping);
}

// The fields must be assigned before the set is opened and filled. The result is independent of
// data, which lets it serve as the grouping source after data has been cleared.
Ptr<TStaticSet> CopyOf(TStaticSet& data) {
  auto copy = Make<TStaticSet>();
  copy->AssignFields(data);
  copy->Open();
  copy->PumpData(data, usUnmodified);
  return copy;
}

// Absent, not an interface or of another class all give nil without an error; the callers decide
// what a missing map means.
Ptr<TInterfaceMap> SourceLayersOf(IParamValues* params) {
  if (!params->CheckValue("SourceLayers")) return nullptr;
  const Variant v = params->Get_Value("SourceLayers");
  return v.IsInterface() ? Query<TInterfaceMap>(v.AsInterface()) : nullptr;
}

// The layer a context value stands for: a layer itself, an object whose
// object access gives a layer (the layers' script adapters), or the dataset
// adapter over a layer's data (what scripts see as a layer's "LayerData").
// Nil for anything else.
Ptr<ILayer> LayerBehind(const Ptr<IInterface>& value) {
  // The cheapest and most direct reading is tried first, and a failed one falls through to the
  // next.
  if (!value) return nullptr;
  if (Ptr<ILayer> layer = Query<ILayer>(value)) return layer;
  if (Ptr<IImplementator> access = Query<IImplementator>(value)) {
    const Variant inner = access->GetObject();
    if (inner.IsInterface())
      if (Ptr<ILayer> layer = Query<ILayer>(inner.AsInterface())) return layer;
  }
  // The adapter's kept object is accepted only if it is a layer whose current data is the very set
  // the adapter shows. An adapter without a set, or over some other set, does not stand for the
  // layer.
  if (Ptr<TDataSetAdapter> adapter = Query<TDataSetAdapter>(value))
    if (Ptr<ILayer> layer = Query<ILayer>(adapter->KeepAlive()))
      if (adapter->DataSet() && layer->GetData() == adapter->DataSet()) return layer;
  return nullptr;
}

Ptr<ILayer> ControlSourceOf(IParamValues* params) {
  if (!params->CheckValue("ControlSource")) return nullptr;
  const Variant v = params->Get_Value("ControlSource");
  return v.IsInterface() ? Query<ILayer>(v.AsInterface()) : nullptr;
}

}  // namespace

// ---- the pipeline description ----------------------------------------------------

bool TFormCalcPipeDescription::NeedCalc(ILayerDescription& description) {
  // Walks the object it is given rather than a clone, and so leaves its position on the first
  // match. The formula is trimmed before the test: " @x" does not count, "a+b" does.
  Ptr<ILayerFieldsDescription> fields = description.GetFieldsDescription();
  if (!fields) return false;
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const std::string formula = Trim(fields->GetFormula());
    if (!formula.empty() && formula[0] != '@') return true;
  }
  return false;
}

// A null context is allowed and gives false; Has is asked before Value, so an absent name is never
// read.
bool TFormCalcPipeDescription::CheckStrContextParam(IVariables* context, const std::string& name) {
  return context && context->Has(name) && !context->Value(name).AsString().empty();
}

void TFormCalcPipeDescription::Perform(IParamValues* params) {
  constexpr const char* kSender = "TFormCalcPipeDescription";
  if (!params) throw EIllegalArgumentException(kSender, "Perform", "не задан набор параметров");
  CheckRequiredParams(kSender, params, {"Описание", kLayerParam});
  Ptr<IList> steps = ItfCast<IList>(params->Get_Value("Описание"), "IList");
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value(kLayerParam), "ILayer");
  Ptr<ILayerDescription> description = layer->GetDescription();
  if (!description) throw Exception("TFormCalcPipeDescription.Perform: у слоя нет описания");
  Ptr<IVariables> context = layer->GetContextParams();

  // Returns the step after it has joined the list. The list holds the same object, so the mappings
  // added through the returned pointer still reach the listed step.
  auto add = [&](const char* name, int priority) {
    auto step = Make<TPipelineControllerDefImpl>(name, "", priority);
    steps->Add(Variant(Ptr<IInterface>(step)));
    return step;
  };
  auto map = [](const Ptr<TPipelineControllerDefImpl>& step, const char* name, const char* kind, const char* source,
                int direction) {
    step->Get_ParamsMapping()->Add(
        Variant(Ptr<IInterface>(Make<TCallerParamMappingDefImpl>(name, kind, source, direction, ""))));
  };
  auto mapL = [&](const Ptr<TPipelineControllerDefImpl>& step) { map(step, kLayer, "Параметры", kLayer, mdIn); };
  // The names have to match what TLayerCalculateController::Perform reads from its bag.
  // ControlSourceUsed is the only one mapped outwards, carrying the solver's answer back.
  auto mapC = [&](const Ptr<TPipelineControllerDefImpl>& step) {
    map(step, "ConsistAnalizeMode", "Параметры", "ConsistAnalizeMode", mdIn);
    map(step, "ControlSource", "Параметры", "ControlSource", mdIn);
    map(step, "SourceLayers", "Параметры", "SourceLayers", mdIn);
    map(step, "ControlSourceUsed", "Параметры", "ControlSourceUsed", mdOut);
  };
  // The moment is passed as a constant, not as the name of a parameter. The script step reads "0"
  // as false and "1" as true and hands the solver 0 or 1.
  auto mapS = [&](const Ptr<TPipelineControllerDefImpl>& step, const char* moment) {
    map(step, "ControlSource", "Параметры", "ControlSource", mdIn);
    map(step, "SourceLayers", "Параметры", "SourceLayers", mdIn);
    map(step, "ScriptExecMoment", "Константа", moment, mdIn);
  };

  // Both the layer's description and the global switch must ask for versions; the version stamp
  // further down depends on the same flag.
  const bool versions = description->GetUseVersions() && UseNewVersions();
  if (versions && context && context->Has("$Version.ВыбратьБезОграничений") &&
      context->Value("$Version.ВыбратьБезОграничений").AsString() != "0") {
    // A calculated layer only gets the message and then goes on to the ordinary steps below. Any
    // other layer gets the multi-version step alone, because of the return.
    if (layer->IsCalculatedLayer()) {
      ShowMessage("Выборка всех версий данных для вычислимых слоев не поддерживается. Данные будут выбраны с "
                  "ограничением по версии.");
    } else {
      auto step = add(kMultiVersionsCalcControllerName, 110);
      mapL(step);
      mapC(step);
      return;
    }
  }
  // Priorities fall in the order in which the steps are added. A layer with linked fields,
  // formulas and scripts gets dereference 100, formulas 90, scripts 80 with moment 0, dereference
  // 70, scripts 60 with moment 1 and the filter 50.
  const bool linked = HasLinkedFields(*layer);
  const bool needCalc = NeedCalc(*description);
  const bool scripts = !Trim(description->GetMacrosName()).empty();
  bool calculation = false;
  if (linked) mapL(add(kDereferenceStepName, 100));
  if (needCalc) {
    auto step = add(kFormulasStepName, 90);
    mapL(step);
    mapC(step);
    calculation = true;
  }
  if (scripts) {
    auto step = add(kScriptsStepName, 80);
    mapL(step);
    mapS(step, "0");
    calculation = true;
  }
  // Formulas and scripts can change the values that linked fields depend on, so the dereference is
  // repeated once either is present. Without them the step at 100 is enough.
  if (linked && calculation) mapL(add(kDereferenceStepName, 70));
  if (scripts) {
    auto step = add(kScriptsStepName, 60);
    mapL(step);
    mapS(step, "1");
  }
  // The only step added without a condition of its own, so every layer that gets past the
  // multi-version branch has it.
  mapL(add(kLayerFilterControllerName, 50));
  if (versions && needCalc) mapL(add(kSetVersionControllerName, 40));
  if (layer->GetLayerOptions() & lobClsLevelFields) mapL(add(kClsLevelStepName, 30));
  if (CheckStrContextParam(context.get(), kStoredHandbookContextVar)) mapL(add(kStoredHandbookStepName, 0));
}

void RegisterCalcPipeDescriptionHandler() {
  // A creator is registered, not an instance: each call makes a new handler, and the layer passed
  // in is not used.
  SetLayerHandlerCreator("TFormCalcPipeDescription",
                         [](ILayer&) -> Ptr<IController> { return Make<TFormCalcPipeDescription>(); });
}

// ---- steps -----------------------------------------------------------------------------

void TLayerCalculateController::Perform(IParamValues* params) {
  Ptr<ILayer> layer = RequireLayer(params, "TLayerCalculateController");
  const bool consist = OptionalBool(params, "ConsistAnalizeMode", false);
  // Any context from an earlier run is replaced, so sources kept there do not carry over. The new
  // one is set before either calculation path starts and stays on the layer afterwards, where
  // TCalcHandbookController looks for its handbook.
  if (layer->GetSolveContext()) layer->SetSolveContext(nullptr);
  auto context = Make<TLayerSolveContext>();
  context->SetConsistAnalizeMode(consist);
  layer->SetSolveContext(Ptr<ILayerSolveContext>(context));
  if (IsServerKelv()) {
    // The remote workplace's server computes the formulas in memory.
    TStaticSet* data = layer->GetData();
    if (!data) throw Exception("TLayerCalculateController.Perform: в Layer.Data требуется TStaticSet");
    Ptr<TLayerCustomizer> customizer = CustomizerOf(*layer);
    if (!customizer) return;
    // The calculated fields must be created before their list is walked. Every row then runs
    // through the list in its own order, and entries that are not expressions are skipped.
    customizer->CreateCalcFields();
    for (data->First(); !data->Eof(); data->Next()) {
      const TRecordBuffer buffer = data->GetBookmark();
      for (const auto& [name, info] : customizer->GetCalcFieldsList())
        if (auto* expression = dynamic_cast<TExpressionListLinkedInfo*>(info.get()))
          expression->CalcBufField(*data, buffer);
    }
    return;
  }
  Ptr<TInterfaceMap> sources = SourceLayersOf(params);
  bool used = false;
  // The solver is always given a map, an empty one when the bag has none; the script step, by
  // contrast, passes on a null pointer in that case.
  GetLayerSolver().Calculate(*layer, ControlSourceOf(params), used, sources ? sources : Make<TInterfaceMap>());
  params->Set_Value("ControlSourceUsed", used);
}

void TLayerDereferenceController::Perform(IParamValues* params) {
  Ptr<ILayer> layer = RequireLayer(params, "TLayerDereferenceController");
  // Reset ahead of the early exit below, so it happens even for a layer without rows or
  // customizer.
  if (Ptr<ILayerVariables> vars = Query<ILayerVariables>(layer))
    vars->Set_VariableValue("$System.DerefFieldsDone", Variant(""));
  TStaticSet* data = layer->GetData();
  Ptr<TLayerCustomizer> customizer = CustomizerOf(*layer);
  if (!data || !customizer || !data->Active() || data->RecordCount() == 0) return;
  for (const auto& [name, info] : customizer->GetLinkedFieldsList()) {
    // The refresh comes before the synchronisation of the same field, so that the values are taken
    // after it. Entries that cannot be refreshed are synchronised all the same.
    if (refreshCache_)
      if (Ptr<IRefreshable> handbook = Query<IRefreshable>(Ptr<IInterface>(static_cast<IObject*>(info.get()))))
        handbook->Refresh();
    info->FullSynchronizeValues(*data);
  }
}

void TLayerScriptController::Perform(IParamValues* params) {
  Ptr<ILayer> layer = RequireLayer(params, "TLayerScriptController");
  const bool moment = OptionalBool(params, "ScriptExecMoment", false);
  Ptr<TInterfaceMap> sources = SourceLayersOf(params);
  Ptr<ILayer> control = ControlSourceOf(params);
  GetLayerSolver().ExecScripts(*layer, control.get(), moment ? 1 : 0, sources.get());
}

std::string TLayerInnerGroupDataController::GetDefaultMapping(ILayerDescription& description) {
  return "default=false;insert=true;update=true;keys=" + description.GetKeyList() + ";" +
         description.GetSelfFieldsMappingWithAgr();
}

void TLayerInnerGroupDataController::Perform(IParamValues* params) {
  constexpr const char* kSender = "TLayerInnerGroupDataController";
  Ptr<ILayer> layer = RequireLayer(params, kSender, kLayerParam);
  TStaticSet& data = RequireStaticSet(*layer, kSender);
  // A given mapping replaces the default one entirely; nothing is merged from the description.
  const std::string mapping = params->CheckValue("СтрокаГруппировки")
                                  ? params->AsString("СтрокаГруппировки")
                                  : GetDefaultMapping(*layer->GetDescription());
  // By default the rows are replaced by their grouped form. With false the old rows stay and the
  // copy is grouped into them.
  const bool remove = OptionalBool(params, "Удалять", true);
  Ptr<TStaticSet> copy = CopyOf(data);
  GroupIntoLayer(data, *copy, mapping, remove);
}

std::string TLayerCalcClsLevelController::GetMapping(ILayerFieldsDescription& fields) {
  std::string mapping = "keys=*";
  for (fields.First(); !fields.GetEOF(); fields.Next()) {
    const std::string name = fields.GetFieldName();
    if (name.find(".Уровень") == std::string::npos) continue;
    const std::string formula = fields.GetFormula();
    // Cuts one byte from each end, so the enclosing characters must be single-byte: "(a)" becomes
    // "a". A formula shorter than two bytes gives an empty right side, "name=".
    mapping += ";" + name + "=" + (formula.size() >= 2 ? formula.substr(1, formula.size() - 2) : std::string());
  }
  return mapping;
}

void TLayerCalcClsLevelController::Perform(IParamValues* params) {
  constexpr const char* kSender = "TLayerCalcClsLevelController";
  Ptr<ILayer> layer = RequireLayer(params, kSender);
  TStaticSet& data = RequireStaticSet(*layer, kSender);
  // GetMapping moves the position of the fields it walks, so it works on a clone and leaves the
  // layer's own description where it was.
  Ptr<ILayerFieldsDescription> fields = layer->GetDescription()->GetFieldsDescription()->CloneDescription();
  const std::string mapping = GetMapping(*fields);
  Ptr<TStaticSet> copy = CopyOf(data);
  GroupIntoLayer(data, *copy, mapping, true);
}

std::string TCalcHandbookController::GetKeyMapping(const std::string& keyList) {
  std::string r;
  std::size_t start = 0;
  // For "a,b" the first pass takes 0 to 1 and moves start to 2, the second finds no comma, takes
  // the rest and moves start to 4, past the size of 3. Names are not trimmed, and a trailing comma
  // would yield one more pair, "=", with empty names.
  while (!keyList.empty() && start <= keyList.size()) {
    std::size_t comma = keyList.find(',', start);
    if (comma == std::string::npos) comma = keyList.size();
    const std::string name = keyList.substr(start, comma - start);
    if (!r.empty()) r += ";";
    r += name + "=" + name;
    start = comma + 1;
  }
  return r;
}

std::string TCalcHandbookController::GetMapping(const std::string& keyList) {
  // For "a,b" this gives "insert=false;default=false;keys=a,b;a=a;b=b;" followed by the fixed
  // handbook fields. Unlike the inner grouping's default mapping, insertion is off.
  return "insert=false;default=false;keys=" + keyList + ";" + GetKeyMapping(keyList) + ";" +
         kStoredHandbookFieldsMapping;
}

void TCalcHandbookController::Perform(IParamValues* params) {
  Ptr<ILayer> layer = RequireLayer(params, "TCalcHandbookController");
  Ptr<IVariables> context = layer->GetContextParams();
  // The same test that decides whether the pipeline gets this step, repeated so that the
  // controller does nothing when run on its own without an alias.
  if (!TFormCalcPipeDescription::CheckStrContextParam(context.get(), kStoredHandbookContextVar)) return;
  const std::string alias = context->Value(kStoredHandbookContextVar).AsString();
  Ptr<ILayer> handbook;
  // The calculation keeps its sources under their upper-cased aliases.
  if (Ptr<ILayerSolveContext> solve = layer->GetSolveContext()) handbook = solve->GetSourceLayer(UpperCase(alias));
  // A source left by the calculation is used as it is when its data is active. One that was found
  // but is not open is only opened; a new layer is created only when none was found.
  if (!handbook || !handbook->GetData() || !handbook->GetData()->Active()) {
    if (!handbook) {
      Ptr<TLayersManager> manager = FindLayersManager();
      if (!manager) throw Exception("TCalcHandbookController.Perform: менеджер слоёв не запущен");
      manager->CreateLayer(Variant(alias), 0, handbook);
      if (!handbook) throw Exception("Не удалось создать слой: " + alias);
    }
    handbook->Open(TLayerSolver::CreateContextForSource(*layer, "", *handbook), false);
  }
  // Without natural keys there is nothing to match rows by, so the layer is left unchanged.
  const std::string keys = layer->GetDescription()->GetNaturalKeyList(false);
  if (keys.empty()) return;
  RequireStaticSet(*layer, "TCalcHandbookController").GroupData(handbook->GetData(), GetMapping(keys));
}

void TSetLayerFilterByCondition::Perform(IParamValues* params) {
  constexpr const char* kSender = "TSetLayerFilterByCondition";
  if (!params) throw EIllegalArgumentException(kSender, "Perform", "не задан набор параметров");
  CheckRequiredParams(kSender, params, {kLayerParam, "ПараметрыОграничений"});
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value(kLayerParam), "ILayer");
  Ptr<IVariables> variables = ItfCast<IVariables>(params->Get_Value("ПараметрыОграничений"), "IVariables");
  const Variant value = variables->Value("Condition");
  // No condition, or one whose text is empty, leaves the filter already on the data as it is
  // rather than clearing it.
  if (!value.IsInterface() || !value.AsInterface()) return;
  Ptr<IDocCondition> condition = ItfCast<IDocCondition>(value, "IDocCondition");
  const std::string text = GetFilterText(condition.get());
  if (text.empty()) return;
  TStaticSet& data = RequireStaticSet(*layer, kSender);
  data.SetFilter(text);
  data.SetFiltered(true);
}

void TLayerCalculateFromCaptionParam::Perform(IParamValues* params) {
  constexpr const char* kSender = "TLayerCalculateFromCaptionParam";
  Ptr<ILayer> layer = RequireLayer(params, kSender, kLayerParam);
  const bool allowCreate = OptionalBool(params, "РазрешитьСоздание", false);
  const std::string alias = layer->GetAlias();
  Ptr<ILayerFieldsDescription> own = layer->GetDescription()->GetFieldsDescription()->CloneDescription();
  Ptr<ILayer> caption = layer->GetCaption();
  // A caption counts only if this layer's description has a row of AggregationType 3 naming its
  // alias; any other caption is treated as missing. Locate moves the position, hence the clone
  // above.
  if (caption && !own->Locate("AggregationType;ClsName", Variant::ArrayOf({Variant(3), Variant(caption->GetAlias())}, 0)))
    caption = nullptr;
  if (!caption) {
    if (!allowCreate) return;
    // Locate also positions the clone on the row from which GetSubTypeName is read below, so the
    // search must come before the layer is created.
    if (!own->Locate("AggregationType", Variant(3)))
      throw Exception(std::string(kSender) + ": У слоя отсутствует заголовок, а в описании слоя " + alias +
                      " отсуствует владелец");
    Ptr<TLayersManager> manager = FindLayersManager();
    if (!manager) throw Exception(std::string(kSender) + ": менеджер слоёв не запущен");
    manager->CreateLayer(Variant(own->GetSubTypeName()), 0, caption);
    if (!caption) throw Exception("Не удалось создать слой: " + own->GetSubTypeName());
    caption->Open(layer->GetContextParams(), true);
  }
  Ptr<ILayerFieldsDescription> captionFields =
      caption->GetDescription()->GetFieldsDescription()->CloneDescription();
  // This search is required even when "ИмяПараметра" is given, and it positions captionFields on
  // the row whose field name may be needed next.
  if (!captionFields->Locate("ClsName;FieldType", Variant::ArrayOf({Variant(alias), Variant(14)}, 0)))
    throw Exception(std::string(kSender) + ": В описании слоя " + caption->GetAlias() +
                    " отсуствует детализация с алиасом " + alias);
  // "ИмяПараметра", when given, names the context variable instead.
  std::string name = params->CheckValue("ИмяПараметра") ? Trim(params->AsString("ИмяПараметра")) : std::string();
  // A blank "ИмяПараметра" counts as not given. With a detail field named "Rows" the variable
  // looked for is "$DetailContent::Rows".
  if (name.empty()) name = "$DetailContent::" + captionFields->GetFieldName();
  Ptr<ILayer> found;
  // Climbs from the nearest caption outwards and stops at the first value that leads to a layer. A
  // missing variable or an object with no layer behind it sends the search one level up, but a
  // value that is not an object raises.
  for (Ptr<ILayer> c = caption; c && !found; c = c->GetCaption()) {
    Ptr<IVariables> context = c->GetContextParams();
    if (!context || !context->Has(name)) continue;
    const Variant value = context->Value(name);
    if (!value.IsInterface()) throw Exception(std::string(kSender) + ": у " + name + " неправильный тип значения");
    found = LayerBehind(value.AsInterface());
  }
  // Finding nothing is not an error: the layer keeps its rows and the filter step is not run.
  if (!found) return;
  TStaticSet& data = RequireStaticSet(*layer, kSender);
  // The layer is not cleared beforehand. Both sets are required to exist, so a found layer without
  // data raises before any row is copied.
  data.PumpData(RequireStaticSet(*found, kSender), usUnmodified);
  // The filter controller is run directly here, as this path does not go through the pipeline that
  // would otherwise include it. It expects the layer under the pipeline's name, not the one this
  // controller was given.
  auto bag = NewParams({{kLayer, Variant(Ptr<IInterface>(layer.get()))}, {kLayerFilterKeepParam, Variant(false)}});
  CreateController(kLayerFilterControllerName)->Perform(bag.get());
}

}  // namespace vt
