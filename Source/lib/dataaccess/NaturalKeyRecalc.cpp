/*
 * Recalculates the stored natural keys of a layer and saves the records whose key changed. The
 * alias controller first runs itself for the layers that the key's reference fields name, then
 * opens its own layer once, or once per version, and hands it to UpdateNaturalKeysByGroups; the
 * opened-layer controller goes straight to that routine. There the records are filtered by
 * UpdateGroupIndex, recomputed by the save's own key processor and committed group by group. A
 * per-thread list of aliases ends reference cycles, and error texts gather in one string returned
 * as "ЛогОшибок".
 */
#include "lib/dataaccess/NaturalKeyRecalc.h"

#include <optional>
#include <vector>

#include "lib/dataaccess/LayerVersions.h"
#include "lib/dataaccess/NaturalKeyOnSave.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/layer/SolveContext.h"
#include "lib/layer/SystemFields.h"
#include "platform/core/Collections.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/itf/ControllerCaller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kRequiredPlace = "Пересчет натуральных ключей";
// The grouping specification and the filter texts spell this name out themselves, so a rename has
// to reach them too.
constexpr const char* kGroupField = "UpdateGroupIndex";
constexpr const char* kGroupVar = "$Layer.UpdateGroupIndex";
constexpr int kRecalcLayerOptions = 0x91;

// An entry that is absent and one that is present but empty both give the default.
bool BoolEntry(IParamValues* params, const char* name, bool byDefault) {
  if (!params || !params->CheckValue(name)) return byDefault;
  const Variant v = params->Get_Value(name);
  return v.IsClear() ? byDefault : v.AsBool();
}

// The aliases whose recalculation is under way on this thread (a reference
// cycle between natural keys ends at the layer met again).
std::vector<std::string>& UnderWay() {
  thread_local std::vector<std::string> aliases;
  return aliases;
}

// The log window is optional; without one the line is dropped.
void Log(ILogLineOutput* log, const std::string& line) {
  if (log) log->AddLine(line);
}

// The natural-key query of the save, built once per group.
Ptr<IUpdateQuery> NaturalKeyQuery(ILayer& layer) {
  auto queries = NewParams();
  // Imitates the bag of a save: the builder takes the layer and an insert status from it and
  // leaves its query in the queries collection, from which it is fetched by name. The caller must
  // test the result for nil.
  auto bag = NewParams({{kSaveLayerEntry, Variant(Ptr<IInterface>(&layer))},
                        {kSaveQueriesEntry, Variant(queries)},
                        {kSaveRecordStatusEntry, Variant(kSaveStatusInsert)},
                        {kCreateQueryEntry, Variant(1)}});
  Make<TCreateInsertQueryCreateNaturalKeyForLayer>()->Perform(bag.get());
  return queries->AsItf<IUpdateQuery>(kNaturalKeyQueryName);
}

// Works on the records the current filter lets through. Each record has its own try block, so with
// stopOnError false a failing record is logged and the loop goes on to the next.
void RecomputeGroup(ILayer& layer, bool stopOnError, ILogLineOutput* log, std::string& errors) {
  TStaticSet& data = *layer.GetData();
  Ptr<IUpdateQuery> query;
  TField* key = data.FindField(kNaturalKeyField);
  TField* version = data.FindField("LayerVersion");
  for (data.First(); !data.Eof(); data.Next()) {
    try {
      // Built at the first record, so an empty group costs nothing, and inside the try block, so a
      // failure to build is reported like a failure of the record.
      if (!query) {
        query = NaturalKeyQuery(layer);
        if (!query || !query->Get_Processor()) throw Exception("слой " + layer.GetAlias() + " без натурального ключа");
      }
      // A null key reads as empty text, so going from null to an empty string does not count as a
      // change.
      const std::string before = key && !key->IsNull() ? key->AsString() : std::string();
      data.Edit();
      try {
        const TRecordBuffer buffer = data.ActiveBuffer();
        // The same edit buffer is given for both record arguments, since there is no separate old
        // record here.
        query->Get_Processor()->ProcessQuery(query.get(), buffer, buffer);
        const std::string after = key && !key->IsNull() ? key->AsString() : std::string();
        if (after != before) {
          // The processor wrote the key into the edit buffer, past the
          // fields: without the mark, Post would drop it and the save would
          // write the old key.
          data.SetModified();
          data.Post();
          // The key alone changed: the record is marked for the save.
          if (data.CachedUpdates() && data.UpdateStatus() == usUnmodified) data.SetUpdateStatus(usModified);
        } else {
          // An unchanged key leaves the record unmodified, so the commit has nothing to write for
          // it.
          data.Cancel();
        }
      } catch (...) {
        // The record must leave edit mode before the error travels on, because the outer handler
        // may continue with Next.
        data.Cancel();
        throw;
      }
    } catch (const std::exception& e) {
      const std::string message = "Ошибка при обновлении натурального ключа в слое " + layer.GetAlias() + "(вер." +
                                  (version && !version->IsNull() ? version->AsString() : std::string()) + "):" +
                                  "\r\n" + e.what();
      Log(log, message);
      errors += "\r\n" + message;
      // By now the message is in the log and in errors; the rethrow ends the whole run, including
      // the groups still to come.
      if (stopOnError) throw;
    }
  }
}

}  // namespace

// Returns the connections it made, for the caller to disconnect later. Nil means nothing was
// connected here, including the case where the upkeep was already there, so a caller never undoes
// a connection made by someone else.
Ptr<IList> ConnectNsiKeys(ILayer& layer) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager || !manager->LayerExistsNow(kNsiRequestsCaptionAlias)) return nullptr;
  // The value "1" turns the upkeep off; an unset property or any other text leaves it on.
  const Variant off = ContextualProperties::Lookup(kNoNsiKeyRecalcProperty, Variant(), Variant(""));
  if (!off.IsClear() && off.AsString() == "1") return nullptr;
  // A layer gets the upkeep once, whoever connected it first.
  if (NsiKeysConnected(layer)) return nullptr;
  // The upkeep of the stored requests' keys is its controller's: until a
  // unit registers it (or a description makes it), nothing is connected and
  // the layer's own keys are recalculated all the same.
  if (!ControllerRegistered(kNsiUpdateKeysController)) {
    // A controller that cannot be created is treated like one that is absent, so the layer's own
    // recalculation does not fail because of it.
    try {
      if (!CreateController(kNsiUpdateKeysController)) return nullptr;
    } catch (const std::exception&) {
      return nullptr;
    }
  }
  auto def = Make<TControllerConnectionDefImpl>();
  def->Set_PointName(kNsiKeysEvent);
  def->Set_ControllerName(kNsiUpdateKeysController);
  Ptr<IList> mapping = ParseParamsMapping("Слой=Параметры:Слой");
  for (int i = 0; i < mapping->Count(); ++i) def->Get_ParamsMapping()->Add(mapping->Get(i));
  auto list = Make<TArrayList>();
  list->Add(Variant(Ptr<IInterface>(static_cast<IControllerConnectionDef*>(def.get()))));
  // No owner: the layer comes with the event's parameters, and a caller
  // holding its own layer would keep it alive through its own event.
  return ConnectControllers(Ptr<IInterface>(&layer), nullptr, list.get());
}

// A listener may be the shared controller itself, a caller wrapping it, or a caller known only by
// the controller name in its definition; each form is tested, since missing one would connect the
// upkeep twice.
bool NsiKeysConnected(ILayer& layer) {
  Ptr<IControllerDelegate> d = layer.GetDelegate(kNsiKeysEvent);
  if (!d || d->ListenerCount() == 0) return false;
  // The registered upkeep is one shared instance: its callers are found by it.
  Ptr<IController> shared;
  if (ControllerRegistered(kNsiUpdateKeysController)) shared = CreateController(kNsiUpdateKeysController);
  for (int i = 0, n = d->ListenerCount(); i < n; ++i) {
    Ptr<IController> listener = d->GetListener(i);
    if (shared && listener.get() == shared.get()) return true;
    auto caller = Query<IStdControllerCaller>(listener);
    if (!caller) continue;
    if (shared && caller->GetInternalController().get() == shared.get()) return true;
    Ptr<IControllerConnectionDef> def = caller->GetConnectionDef();
    if (def && SameText(def->Get_ControllerName(), kNsiUpdateKeysController)) return true;
  }
  return false;
}

void UpdateNaturalKeysByGroups(ILayer& layer, bool stopOnError, ILogLineOutput* log, std::string& errors) {
  TStaticSet* data = layer.GetData();
  if (!data) throw Exception("TReCalculateNaturalKeyController: не удалось обновить кэш запросов");
  auto groups = Make<TStaticSet>();
  groups->AddFieldDef(kGroupField, TFieldType::ftInteger);
  groups->Open();
  groups->GroupData(data, "keys=UpdateGroupIndex;UpdateGroupIndex=UpdateGroupIndex;default=false");
  // The group values are copied out before the loop below begins to filter, edit and commit the
  // data. A null group is kept as an empty optional, distinct from group 0.
  std::vector<std::optional<std::int64_t>> values;
  TField* g = groups->FieldByName(kGroupField);
  for (groups->First(); !groups->Eof(); groups->Next())
    values.push_back(g->IsNull() ? std::nullopt : std::optional<std::int64_t>(g->AsVariant().AsInt64()));
  Ptr<IVariables> context = layer.GetContextParams();
  // The upkeep holds the layer as its parameter: disconnected when the run
  // ends, so that the layer is not kept alive by its own event.
  Ptr<IList> upkeep;
  // Declared after upkeep and therefore destroyed before it, so the reference is still good. It
  // runs on exceptions too, and swallows its own errors because a destructor must not throw during
  // unwinding.
  struct TDisconnectAtEnd {
    Ptr<IList>& connections;
    ~TDisconnectAtEnd() {
      try {
        if (connections) DisconnectControllers(connections.get(), false);
      } catch (...) {
      }
    }
  } disconnectAtEnd{upkeep};
  bool first = true;
  for (const auto& value : values) {
    // Integer values only: nothing else is put into the filter text.
    std::string filter;
    // Null needs its own filter text, as "= null" would match nothing. The context variable is
    // kept in step with the filter, so the group being saved is also the group the layer's context
    // names.
    if (!value) {
      filter = "UpdateGroupIndex is null";
      if (context) context->Remove(kGroupVar);
    } else {
      filter = "UpdateGroupIndex = " + std::to_string(*value);
      if (context) context->SetValue(kGroupVar, Variant(static_cast<long long>(*value)));
    }
    // For such layers rows without an ID are left out: group 3 gives "(UpdateGroupIndex = 3) AND
    // (ID is NOT NULL)". The brackets keep the group test whole.
    if (IsFixedLineLayer(layer)) filter = "(" + filter + ") AND (ID is NOT NULL)";
    data->SetFilter(filter);
    data->SetFiltered(true);
    RecomputeGroup(layer, stopOnError, log, errors);
    // Connected once, after the first group is recomputed but before its commit, so that commit
    // already runs with the upkeep in place.
    if (first) upkeep = ConnectNsiKeys(layer);
    first = false;
    layer.Commit(false);
    // The dataset is asked for again after the commit, and the next group's filter goes to this
    // one; the earlier pointer is not relied on.
    data = layer.GetData();
    if (!data) throw Exception("TReCalculateNaturalKeyController: не удалось обновить кэш запросов");
    // The layer drops its cached save queries; the next save builds them anew.
    if (auto* live = dynamic_cast<ILayerCustomizerEvents*>(&layer)) live->StdBeforeOperation(*data, 1);
  }
}

TReCalculateNaturalKeyController::TReCalculateNaturalKeyController() : helper_(Make<TVersionsHelper>()) {}

void TReCalculateNaturalKeyController::Perform(IParamValues* params) {
  CheckRequiredParams(kRequiredPlace, params, {"Алиас"});
  const std::string alias = params->Get_Value("Алиас").AsString();
  // By default every version is processed and the first error stops the run.
  const bool current = BoolEntry(params, "ПоТекущейВерсии", false);
  const bool stop = BoolEntry(params, "ОстановитьсяНаОшибке", true);
  Ptr<ILogLineOutput> log = params->Get_Value("ОкноЛога").AsItf<ILogLineOutput>();
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw Exception("TReCalculateNaturalKeyController: нет менеджера слоёв");

  auto& underWay = UnderWay();
  for (const std::string& a : underWay)
    if (SameText(a, alias)) {
      // The chain makes the loop readable: with A and B under way and A met again, the log shows
      // "A -> B -> A". A skipped layer is not an error and sets no "ЛогОшибок".
      std::string cycle;
      for (const std::string& b : underWay) cycle += b + " -> ";
      Log(log.get(), "Пересчет натуральных ключей: слой " + alias + " пропущен, ссылки натуральных ключей образуют цикл " +
                         cycle + alias);
      return;
    }

  Ptr<ILayer> layer;
  manager->CreateLayer(Variant(alias), kRecalcLayerOptions, layer);
  // The layer is this run's own: finalized when the run ends, so that what
  // its saves connected to it (the upkeep of the requests' keys, holding
  // the layer as its parameter) lets it go.
  struct TFinalizeAtEnd {
    Ptr<ILayer> own;
    ~TFinalizeAtEnd() {
      try {
        if (Ptr<IObject> o = Query<IObject>(own)) o->Finalize();
      } catch (...) {
      }
    }
  } finalizeAtEnd{layer};
  Ptr<ILayerDescription> description = layer->GetDescription();
  // Layers without a natural key, calculated layers and those not backed by layer data are left
  // alone. This return comes before the alias is pushed, so no pop is owed.
  if (!description || !description->IsDefineNaturalKey() || layer->IsCalculatedLayer() || !layer->FromLayerData())
    return;
  underWay.push_back(alias);
  std::string errors;
  try {
    Ptr<IList> versions;
    if (description->GetUseVersions()) Make<TVersionsHelper>()->GetVersionsList(alias, versions);
    // Referenced layers first.
    std::vector<std::string> referenced;
    Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription();
    // The names are gathered first and the recursion starts after the walk, so the fields cursor
    // is not in use while other layers are processed.
    for (fields->First(); !fields->GetEOF(); fields->Next()) {
      if (fields->GetFieldType() != 13) continue;
      TField* nk = fields->FindField("NaturalKey");
      // A null, blank or "0" mark means the reference takes no part in the key, so its layer need
      // not be recalculated first.
      if (!nk || nk->IsNull() || Trim(nk->AsString()).empty() || Trim(nk->AsString()) == "0") continue;
      referenced.push_back(fields->GetClsName());
    }
    for (const std::string& other : referenced) {
      auto bag = NewParams({{"Алиас", Variant(other)},
                            {"ПоТекущейВерсии", Variant(current)},
                            {"ОстановитьсяНаОшибке", Variant(stop)},
                            {"ОкноЛога", log ? Variant(Ptr<IInterface>(log.get())) : Variant()}});
      Perform(bag.get());
      // The entry is missing when the referenced layer was skipped, hence the test before reading
      // it.
      if (bag->CheckValue("ЛогОшибок")) {
        const std::string text = bag->Get_Value("ЛогОшибок").AsString();
        if (!text.empty()) errors += "\r\n" + text;
      }
    }
    // Opens the same layer object again with a fresh context for each version, so no variable set
    // during one version is carried into the next.
    auto openIn = [&](const std::optional<int>& version) {
      Ptr<IVariables> context = CoVariables::Create();
      context->SetValue("LayerAliasParam", Variant(alias));
      if (version) context->SetValue(kVerDataVersion, Variant(*version));
      context->SetValue("$Modification.ВыбратьПоправкиСОсновнымиДанными", Variant("1"));
      context->SetValue("$BudgetRef", Variant(-1));
      context->SetValue("$Filter.ОтключитьФильтрациюСправочниковПоСостоянию", Variant("*"));
      layer->Open(context, false);
      UpdateNaturalKeysByGroups(*layer, stop, log.get(), errors);
    };
    // One opening without a version number serves layers without versions and the current-version
    // mode; otherwise the layer is opened once for each number in the list.
    if (!versions || current) {
      openIn(std::nullopt);
    } else {
      std::vector<int> numbers;
      for (int i = 0; i < versions->Count(); ++i)
        if (Ptr<IVersionDef> v = versions->Get(i).AsItf<IVersionDef>()) numbers.push_back(v->Get_Number());
      for (int n : numbers) openIn(n);
    }
  } catch (...) {
    // Popped on failure as well: an alias left behind would make a later run on this thread take
    // the layer for part of a cycle and skip it.
    underWay.pop_back();
    throw;
  }
  underWay.pop_back();
  params->Set_Value("ЛогОшибок", Variant(errors));
}

// Works on the caller's open layer as it stands: referenced layers are not recalculated, versions
// are not switched and the layer is not finalized. If an error stops the run, the exception passes
// through and "ЛогОшибок" is not set.
void TReCalculateNaturalKeyInOpenedLayerController::Perform(IParamValues* params) {
  CheckRequiredParams(ClassNameOf(this), params, {"Слой"});
  Ptr<ILayer> layer = params->Get_Value("Слой").AsItf<ILayer>();
  if (!layer) throw EIllegalArgumentException(ClassNameOf(this), "Perform", "\"Слой\" не является слоем");
  std::string errors;
  UpdateNaturalKeysByGroups(*layer, BoolEntry(params, "ОстановитьсяНаОшибке", true),
                            params->Get_Value("ОкноЛога").AsItf<ILogLineOutput>().get(), errors);
  params->Set_Value("ЛогОшибок", Variant(errors));
}

void InitModule_uInsertNaturalKeyObject() {
  RegisterController(kReCalculateNaturalKeyName, Make<TReCalculateNaturalKeyController>());
  RegisterController(kReCalculateNaturalKeyInOpenedName, Make<TReCalculateNaturalKeyInOpenedLayerController>());
}

namespace {
// The comma expression exists for its side effect: initializing this constant at program start
// hands over the routine, and the controllers are registered when that routine is run.
const bool kRoutineSetNaturalKeyRecalc = (SetModuleInitRoutine("uInsertNaturalKeyObject", &InitModule_uInsertNaturalKeyObject), true);
}  // namespace

namespace {
class TOutputLogLines : public TBaseObject, public virtual ILogLineOutput {
 public:
  explicit TOutputLogLines(Ptr<IOutputWindow> output) : output_(std::move(output)) {}
  void AddLine(const std::string& line) override {
    // Without an output window the lines are discarded, so LogLinesToOutput may be given nil and
    // still returns a usable object.
    if (output_) output_->AppendText(line + "\r\n");
  }

 private:
  Ptr<IOutputWindow> output_;
};
}  // namespace

Ptr<ILogLineOutput> LogLinesToOutput(Ptr<IOutputWindow> output) {
  return Ptr<ILogLineOutput>(Make<TOutputLogLines>(std::move(output)));
}

}  // namespace vt
