/*
 * Ties layers to data versions: settles which version a layer's context stands for, restricts
 * queries to it, stamps it on rows and passes it on to related layers. A system property chooses
 * between two schemes with their own variable names and listeners, and ConnectVersionSystemToLayer
 * attaches the matching set. The state shared by the handlers is the layer's context variables; in
 * the newer scheme PrepareVersionParams fills in the version number there before listeners read
 * it. The remaining controllers calculate layers with mixed versions group by group and register a
 * layer in versioning by copying the rows of a base layer.
 */
#include "lib/dataaccess/LayerVersions.h"

#include <algorithm>
#include <set>
#include <vector>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/VariablesUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerCache.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/layer/SystemFields.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/db/SqlDialect.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"
#include "lib/dataaccess/NaturalKeyQueries.h"

namespace vt {

namespace {

constexpr const char* kLayerVersionField = "LayerVersion";
constexpr const char* kLayerVersionVar = "$Layer.LayerVersion";
constexpr const char* kTaskRefVar = "$Layer.TaskRef";

// A value read as its text converted to an integer; a text that is no
// integer raises the conversion error.
int IntOf(const Variant& v, const std::string& name) {
  const std::string text = v.IsClear() ? std::string() : Trim(v.AsString());
  std::int64_t n = 0;
  // The range is tested before the narrowing cast, so 2147483648 raises an error instead of
  // turning into another number.
  if (!TryTextToInt64(text, n) || n < INT32_MIN || n > INT32_MAX)
    throw EVariantTypeCast("", "StrToInt", name + ": \"" + text + "\" не является целым числом");
  return static_cast<int>(n);
}

int IntParam(IVariables& vars, const std::string& name) { return IntOf(vars.Value(name), name); }

// The name exists and its value, read as an integer, is not 0 (an empty
// value counts as 0).
bool FlagSet(IVariables& vars, const std::string& name) {
  if (!vars.Has(name)) return false;
  const Variant v = vars.Value(name);
  if (v.IsClear() || Trim(v.AsString()).empty()) return false;
  return IntOf(v, name) != 0;
}

Ptr<ILayer> LayerOfBag(IParamValues* params, const char* name) {
  return params ? params->Get_Value(name).AsItf<ILayer>() : nullptr;
}

// This alias is the key for every lookup in the versions helper; the description's alias comes
// first, the layer's own only when there is no description.
std::string AliasOf(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  return d ? d->GetAlias() : layer.GetAlias();
}

bool UsesVersions(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  return d && d->GetUseVersions();
}

void Copy(IAssignParamsEvent* event, const char* name) { AssignParamValue(event, name); }

// Items of a comma text written as name=value pairs into the target as texts.
void WritePairs(IVariables& target, const std::string& text) {
  // Only the first "=" splits an item: "a=b=c" writes "b=c" under a, and "a=" writes an empty
  // text. Items without "=" or without a name are skipped, and a variable that already exists is
  // overwritten.
  for (const std::string& item : CommaTextToStrings(text)) {
    const auto eq = item.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    target.SetValue(item.substr(0, eq), Variant(item.substr(eq + 1)));
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The switch and the small helpers.

bool UseNewVersions() {
  // A missing property or any other text means the older scheme. The property is read on each
  // call, while listeners stay as they were connected, so a change of the setting does not swap
  // the handlers of a layer already wired.
  if (!SystemProperties::Has(kNewVersionsProperty)) return false;
  return SameText(SystemProperties::Get(kNewVersionsProperty), "да");
}

std::string paramVersion() { return UseNewVersions() ? kVerDataVersion : kOldVersion; }
std::string paramSelectAllVer() { return UseNewVersions() ? kVerSelectAll : kOldNoRestrict; }

void SetVersionParam(IVariables* dest, int version) {
  // -1 stands for "no version" here and in the controllers below, so it leaves the target
  // untouched.
  if (!dest || version == -1) return;
  dest->SetValue(paramVersion(), Variant(version));
}

// Settles the version in a fixed order: select-all, a number already present, the assembly's own
// entries when only those are wanted, the version for the assembly, and last the current version.
// With only kVerAssembly = 7 in the context, for example, the helper is asked for the layer's
// version in assembly 7. The result is written into the context that was passed in, so the
// caller's variables change.
void PrepareVersionParams(ILayer& layer, IVariables& context) {
  // Select-all and a version number must not stand side by side, or later readers would still
  // restrict by the number.
  if (CheckParam(&context, kVerSelectAll)) {
    context.Remove(kVerDataVersion);
    return;
  }
  if (CheckParam(&context, kVerDataVersion)) return;
  auto helper = Make<TVersionsHelper>();
  const std::string alias = AliasOf(layer);
  try {
    if (CheckParam(&context, kVerAssembly) && FlagSet(context, kVerOnlyFromAssembly)) {
      int version = -1;
      // Removes the marker of an earlier run, so that afterwards it speaks for this assembly only.
      context.Remove(kVerNotInAssembly);
      Ptr<IAssemblyDef> assembly;
      helper->GetAssemblyDef(IntParam(context, kVerAssembly), assembly);
      if (assembly) {
        // The flag decides between the assembly's full list and its own entries; the first entry
        // whose object name matches the alias wins.
        Ptr<IList> entries = FlagSet(context, kVerWithChildren) ? assembly->Get_Versions() : assembly->Get_SelfVersions();
        for (Ptr<IIterator> it = entries->Iterator(); it->HasNext();) {
          Ptr<IVersionInAssemblyDef> e = it->Next().AsItf<IVersionInAssemblyDef>();
          Ptr<IVersionDef> v = e ? e->Get_Version() : nullptr;
          if (v && SameText(v->Get_ObjName(), alias)) {
            version = v->Get_Number();
            break;
          }
        }
      }
      // An unknown assembly and one without an entry for this layer end the same way: the marker
      // is set and -1 is stored as the version. There is no fallback to the current version, since
      // the context asked for this assembly only.
      if (version == -1) context.SetValue(kVerNotInAssembly, Variant(1));
      context.SetValue(kVerDataVersion, Variant(version));
      return;
    }
    if (CheckParam(&context, kVerAssembly)) {
      context.SetValue(kVerDataVersion, Variant(helper->GetVersionForAssembly(alias, IntParam(context, kVerAssembly))));
      return;
    }
    context.SetValue(kVerDataVersion, Variant(helper->GetCurrentVersion(alias)));
  } catch (const ECurrentVersionNotFound&) {
    // A calculated layer may go without a current version; its context then simply stays without a
    // number. For other layers the error goes on to the caller.
    if (!layer.IsCalculatedLayer()) throw;
  }
}

// Builds the row filter for one group of versions: "3,5" with withNull gives "(LayerVersion in
// [3,5]) or  (LayerVersion is null)". An empty list without nulls gives an empty text, which the
// caller treats as no filter.
std::string MultiVersionGroupFilter(const std::string& versions, bool withNull) {
  std::string filter;
  if (!versions.empty()) filter = std::string("(") + kLayerVersionField + " in [" + versions + "])";
  if (withNull) {
    if (!filter.empty()) filter += " or ";
    filter = filter + " (" + kLayerVersionField + " is null)";
  }
  return filter;
}

// ---------------------------------------------------------------------------
// Conditions and the new record.

void TLayerVersionConditionListener::GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) {
  condition = nullptr;
  if (!event) return;
  Ptr<ILayer> layer = Query<ILayer>(event->Get_Sender());
  Ptr<IVariables> context = event->Get_Params();
  if (!layer || !context) return;
  // Returning with a null condition means that the query is not restricted by version.
  if (CheckParam(context.get(), kVerSelectAll)) return;
  PrepareVersionParams(*layer, *context);
  // The context gets its version number in every mode, but only mode 1 turns it into a condition.
  if (CheckParam(context.get(), kVerDataVersion) && event->Get_Mode() == 1) {
    Ptr<IAdvancedConditionConstructor> cc = ConditionConstructor();
    condition = cc->Operation(coEqual, {Variant(cc->FieldOperand(kLayerVersionField)),
                                        Variant(IntParam(*context, kVerDataVersion))});
  }
}

void TLayerOldVersionConditionListener::GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) {
  condition = nullptr;
  Ptr<IInterface> sender = event ? event->Get_Sender() : nullptr;
  if (!sender)
    throw Exception("TLayerOldVersionConditionListener.GetCodition: не задан вызывающий объект (ConditionEvent.Sender)");
  Ptr<ILayer> layer = Query<ILayer>(sender);
  if (!layer)
    throw Exception(
        "TLayerOldVersionConditionListener.GetCodition: Неправильно задан вызывающий объект (ConditionEvent.Sender <> "
        "ILayer)");
  Ptr<IVariables> context = event->Get_Params();
  if (!context) throw Exception("TLayerOldVersionConditionListener.GetConditionConditionEvent.Params = nil");
  int noRestrict = 0;
  GetIntParam(context.get(), kOldNoRestrict, noRestrict);
  Ptr<ILayerDescription> description = layer->GetDescription();
  // Each of these cases leaves the query unrestricted. The check for versioned layers has to be
  // made here, because the older scheme connects this listener without looking at the description.
  if (noRestrict != 0 || !description || !description->GetUseVersions() || !layer->FromLayerData() ||
      CheckParam(context.get(), kOldTaskVersion))
    return;
  int version = 0;
  if (CheckParam(context.get(), kOldVersion)) {
    version = IntParam(*context, kOldVersion);
  } else {
    // The greatest version among rows whose task is not rejected. The
    // table name is a checked identifier; the layer's number is bound.
    const std::string table = Trim(description->GetTableName());
    if (!IsSqlIdentifier(table))
      throw Exception("TLayerOldVersionConditionListener: недопустимое имя таблицы \"" + table + "\"");
    Ptr<TLayersManager> manager = FindLayersManager();
    Ptr<TQueryManager> qm = manager ? manager->GetQueryManager() : nullptr;
    if (!qm) throw Exception("TLayerOldVersionConditionListener: нет менеджера запросов");
    auto data = Make<TStaticSet>();
    data->AddFieldDef("MaxVersion", TFieldType::ftInteger);
    data->Open();
    Ptr<IParamValues> params = NewParams({{"pLayerRef", Variant(description->GetId())}});
    // The left join keeps rows that have no task. With version 3 without a task, 4 with a task not
    // rejected and 5 with a rejected one, the answer is 4.
    qm->LoadInto(*data,
                 "select max(ld.LayerVersion) MaxVersion from " + table +
                     " ld left join LayerTasks lt on (lt.ID = ld.TaskRef) where ((lt.RejectDate is null) or "
                     "(lt.ID is null)) and (ld.LayerRef = ~pLayerRef)",
                 params.get());
    if (data->IsEmpty()) return;
    data->First();
    TField* max = data->FieldByName("MaxVersion");
    // An aggregate over no rows still returns one row holding null; it is read as 0, so a layer
    // without data is restricted to version 0.
    version = max->IsNull() ? 0 : static_cast<int>(max->AsVariant().AsInt64());
  }
  Ptr<IAdvancedConditionConstructor> cc = ConditionConstructor();
  condition = cc->Operation(coIn, {Variant(cc->FieldOperand(kLayerVersionField)), Variant(version)});
}

// Stamps the version on a new record under both schemes, because paramVersion and
// paramSelectAllVer name the variables of the active one. A layer without a LayerVersion field is
// left alone.
void TInitVersionController::Perform(IParamValues* params) {
  Ptr<ILayer> layer = LayerOfBag(params, kLayerParam);
  if (!layer) return;
  Ptr<IVariables> context = layer->GetContextParams();
  if (!context) return;
  int version = -1;
  const std::string pv = paramVersion();
  // Under select-all there is no single version the new row could belong to, so none is taken from
  // the context.
  if (context->Has(pv) && !context->Has(paramSelectAllVer())) version = IntParam(*context, pv);
  // The assembly is a second source in the newer scheme only, used when the context gave no
  // number.
  if (UseNewVersions() && version == -1 && context->Has(kVerAssembly) && !context->Has(kVerSelectAll))
    version = Make<TVersionsHelper>()->GetVersionForAssembly(AliasOf(*layer), IntParam(*context, kVerAssembly));
  if (version == -1) return;
  if (TField* f = layer->GetData()->FindField(kLayerVersionField)) WriteLayerField(*f, Variant(version));
}

// ---------------------------------------------------------------------------
// Passing versions.

TLayerVersionAssignParamsListener::TLayerVersionAssignParamsListener(Ptr<ISelectVersionStrategy> strategy)
    : strategy_(strategy ? std::move(strategy)
                         : Ptr<ISelectVersionStrategy>(Make<TDefaultSelectVersionStrategy>().get())) {}

void TLayerVersionAssignParamsListener::AssignParams(IAssignParamsEvent* event) {
  if (!event) return;
  Ptr<IVariables> source = event->Get_SourceParams();
  Ptr<ILayer> layer = Query<ILayer>(event->Get_Sender());
  if (!source || !layer) return;
  // This must come before the dispatch: the branches read kVerDataVersion from the source and
  // count on it being settled. A missing current version of a layer that is not calculated raises
  // here and stops the passing of parameters.
  PrepareVersionParams(*layer, *source);
  switch (event->Get_AssignVariant()) {
    case 1:
    case 3:
    case 5:
      forSource(event, *layer, event->Get_AssignVariant());
      break;
    case 2:
      forControl(event, *layer);
      break;
    case 4:
    case 8:
      Make<TSelfLayerVersionAssignParamsListener>()->AssignParams(event);
      break;
    case 6:
      Copy(event, kVerDataVersion);
      Copy(event, kVerSelectAll);
      break;
    case 7:
      forConstraint(event, *layer);
      break;
    default:
      break;
  }
}

// Passes on the assembly from which this layer's version was made, not the version number, since
// another layer numbers its versions on its own. If version 12 comes from assembly 4, the target
// receives kVerAssembly = 4 and can find its own number from that.
void TLayerVersionAssignParamsListener::forSource(IAssignParamsEvent* event, ILayer& layer, int kind) {
  Ptr<IVariables> source = event->Get_SourceParams();
  Ptr<IVariables> dest = event->Get_DestParams();
  auto helper = Make<TVersionsHelper>();
  const std::string alias = AliasOf(layer);
  Ptr<IVersionDef> version;
  // The number is looked for in the data version, then in the task version, then in the current
  // row of the open data; the first one present decides.
  if (CheckParam(source.get(), kVerDataVersion)) {
    helper->GetVersionDef(alias, IntParam(*source, kVerDataVersion), version);
  } else if (CheckParam(source.get(), kVerTaskVersion)) {
    helper->GetVersionDef(alias, IntParam(*source, kVerTaskVersion), version);
  } else if (TStaticSet* data = layer.GetData(); data && data->Active() && !data->IsEmpty()) {
    TField* f = data->FindField(kLayerVersionField);
    if (f && !f->IsNull()) helper->GetVersionDef(alias, static_cast<int>(f->AsVariant().AsInt64()), version);
  }
  // Here the assembly named by the source has to be kept, so the version found above is dropped
  // and the branch below copies kVerAssembly unchanged.
  if (kind == 1 && FlagSet(*source, kVerOnlyFromAssembly)) {
    version = nullptr;
    Copy(event, kVerOnlyFromAssembly);
    Copy(event, kVerWithChildren);
  }
  if (version) {
    // A known version without a source assembly passes nothing on; the source's kVerAssembly is
    // copied only when no version was found.
    if (Ptr<IAssemblyDef> assembly = version->Get_SourceAssembly())
      if (dest) dest->SetValue(kVerAssembly, Variant(assembly->Get_Code()));
  } else {
    Copy(event, kVerAssembly);
  }
}

// Translates this layer's version into one of the control layer, whose alias the target variables
// must already hold. One match is used directly, several are left to the strategy, and with none
// the target gets the source assembly of this layer's own version, if there is one.
void TLayerVersionAssignParamsListener::forControl(IAssignParamsEvent* event, ILayer& layer) {
  Ptr<IVariables> source = event->Get_SourceParams();
  Ptr<IVariables> dest = event->Get_DestParams();
  if (!dest || !CheckParam(source.get(), kVerDataVersion)) return;
  const int v = IntParam(*source, kVerDataVersion);
  const Variant controlAlias = dest->Value(kControlLayerAliasVar);
  auto helper = Make<TVersionsHelper>();
  Ptr<IList> found;
  helper->FindVersionsByChildVersion(controlAlias.IsClear() ? std::string() : controlAlias.AsString(), AliasOf(layer),
                                     v, found);
  if (found->Count() == 1) {
    dest->SetValue(kVerDataVersion, Variant(found->Get(0).AsItf<IVersionDef>()->Get_Number()));
  } else if (found->Count() > 1) {
    dest->SetValue(kVerDataVersion, Variant(strategy_->SelectVersion(found.get())));
  } else {
    Ptr<IVersionDef> own;
    helper->GetVersionDef(AliasOf(layer), v, own);
    if (own)
      if (Ptr<IAssemblyDef> a = own->Get_SourceAssembly()) dest->SetValue(kVerAssembly, Variant(a->Get_Code()));
  }
}

// Restricts the checked layer to the versions built from this layer's version or versions. The
// result goes to the target as a comma list under kLayerVersionVar; when the source names no
// version at all, the target's variable is left as it was.
void TLayerVersionAssignParamsListener::forConstraint(IAssignParamsEvent* event, ILayer& layer) {
  Ptr<IVariables> source = event->Get_SourceParams();
  Ptr<IVariables> dest = event->Get_DestParams();
  if (!dest) return;
  if (FlagSet(*source, kVerOnlyFromAssembly)) {
    Copy(event, kVerAssembly);
    Copy(event, kVerOnlyFromAssembly);
    Copy(event, kVerWithChildren);
  }
  auto helper = Make<TVersionsHelper>();
  const std::string alias = AliasOf(layer);
  const Variant controlValue = dest->Value(kControlLayerAliasVar);
  const std::string controlAlias = controlValue.IsClear() ? std::string() : controlValue.AsString();
  // The versions of the checked layer built from version n of this one.
  auto map = [&](int n, std::vector<std::string>& numbers, bool sorted) {
    Ptr<IList> found;
    helper->FindVersionsByChildVersion(controlAlias, alias, n, found);
    // Select-all switches off the checked layer's own version condition in
    // TLayerVersionConditionListener. Without it that condition would be added to the list passed
    // here and could exclude versions that belong to it.
    dest->SetValue(kVerSelectAll, Variant(1));
    for (int i = 0; i < found->Count(); ++i) {
      const std::string text = std::to_string(found->Get(i).AsItf<IVersionDef>()->Get_Number());
      // Several versions of this layer may lead to the same version of the checked one, which must
      // appear in the list once.
      if (std::find(numbers.begin(), numbers.end(), text) != numbers.end()) continue;
      // The order is that of texts, so "10" stands before "9". The insertion relies on the list
      // being sorted already, which holds because it starts empty and only one of the two branches
      // below fills it.
      if (sorted)
        numbers.insert(std::upper_bound(numbers.begin(), numbers.end(), text), text);
      else
        numbers.push_back(text);
    }
  };
  std::vector<std::string> numbers;
  bool applied = false;
  if (CheckParam(source.get(), kVerDataVersion)) {
    map(IntParam(*source, kVerDataVersion), numbers, false);
    applied = true;
  } else if (CheckParam(source.get(), kLayerVersionVar)) {
    // The source may hold several versions, such as "3,5"; each is mapped separately and the
    // results are merged. Blank items are skipped, because IntOf would raise on text that is no
    // integer.
    for (const std::string& item : CommaTextToStrings(source->Value(kLayerVersionVar).AsString()))
      if (!Trim(item).empty()) map(IntOf(Variant(item), kLayerVersionVar), numbers, true);
    applied = true;
  }
  if (!applied) return;
  std::string text;
  for (const std::string& n : numbers) text += (text.empty() ? "" : ",") + n;
  if (!text.empty()) {
    dest->SetValue(kLayerVersionVar, Variant(text));
    // A single number is passed as a plain value; only a list such as "3,5" needs the "in"
    // restriction next to it.
    if (text.find(',') != std::string::npos)
      dest->SetValue(std::string(kLayerVersionVar) + kFieldRestrictionSuffix, Variant("in"));
    return;
  }
  // No version was found. A checked layer that uses versions then gets -1, the mark for "no
  // version", so that the restriction stays in force; for a layer without versions the variable is
  // removed, as there is nothing to compare it with.
  Ptr<TLayersManager> manager = FindLayersManager();
  Ptr<ILayer> control;
  try {
    control = manager && !controlAlias.empty() ? manager->GetLayerPrototype(Variant(controlAlias)) : nullptr;
  } catch (const std::exception&) {
    // A prototype that cannot be obtained is treated like a layer without versions, so the error
    // does not reach the caller.
    control = nullptr;
  }
  if (control && UsesVersions(*control))
    dest->SetValue(kLayerVersionVar, Variant("-1"));
  else
    dest->Remove(kLayerVersionVar);
}

void TSelfLayerVersionAssignParamsListener::AssignParams(IAssignParamsEvent* event) {
  if (!event) return;
  if (UseNewVersions()) {
    Copy(event, kVerSelectAll);
    Copy(event, kVerDataVersion);
    Copy(event, kVerAssembly);
    Ptr<IVariables> source = event->Get_SourceParams();
    Ptr<IVariables> dest = event->Get_DestParams();
    // When the source carries a task reference, the target is given the number under the field's
    // own variable as well, in addition to the copied version parameters.
    if (source && dest && source->Has(kTaskRefVar)) dest->SetValue(kLayerVersionVar, source->Value(kVerDataVersion));
  } else {
    Copy(event, kOldVersion);
  }
}

void TLayerOldVersionAssignParamsListener::AssignParams(IAssignParamsEvent* event) {
  if (!event) return;
  Ptr<IVariables> source = event->Get_SourceParams();
  Ptr<IVariables> dest = event->Get_DestParams();
  // The value changes its name on the way: kOldTaskVersion in a context makes the older condition
  // listener return without a restriction, whereas kOldVersion makes it restrict. The target is
  // therefore limited to that number although the source is not.
  if (source && dest && CheckParam(source.get(), kOldTaskVersion))
    dest->SetValue(kOldVersion, source->Value(kOldTaskVersion));
  else
    Copy(event, kOldVersion);
  Copy(event, kOldNoRestrict);
}

// ---------------------------------------------------------------------------
// Controllers.

void TSetVersionController::Perform(IParamValues* params) {
  Ptr<ILayer> layer = LayerOfBag(params, "Layer");
  if (!layer) return;
  Ptr<IVariables> context = layer->GetContextParams();
  // TMultiVersionsCalcController sets kVerDontStamp while it calculates rows that must keep the
  // versions they already have.
  if (!context || !CheckParam(context.get(), kVerDataVersion) || CheckParam(context.get(), kVerDontStamp)) return;
  const int v = IntParam(*context, kVerDataVersion);
  TStaticSet& data = *layer->GetData();
  TField* f = data.FindField(kLayerVersionField);
  if (!f) return;
  // Overwrites the version of every row the cursor visits and leaves the cursor behind the last
  // one.
  for (data.First(); !data.Eof(); data.Next()) {
    data.Edit();
    WriteLayerField(*f, Variant(v));
    data.Post();
  }
}

// Runs one calculation of the layer for one assembly, with -1 for rows that have none. The
// assembly is passed through the context variables, which are set up before Calculate and cleared
// on every way out.
void TMultiVersionsCalcController::calculate(ILayer& layer, IParamValues* params, int assembly) {
  Ptr<IVariables> context = layer.GetContextParams();
  // Presence and value are kept separately, so that a variable that was there but empty comes back
  // as such.
  const bool hadSelectAll = context->Has(kVerSelectAll);
  const Variant selectAll = context->Value(kVerSelectAll);
  // Left in place, select-all would make PrepareVersionParams drop the version number and ignore
  // the assembly.
  context->Remove(kVerSelectAll);
  // Only select-all gets its earlier value back. The other three are removed whatever they held
  // before, which keeps one group's assembly from leaking into the next run.
  auto restore = [&] {
    if (hadSelectAll) context->SetValue(kVerSelectAll, selectAll);
    context->Remove(kVerDataVersion);
    context->Remove(kVerAssembly);
    context->Remove(kVerDontStamp);
  };
  try {
    if (assembly == -1) {
      context->Remove(kVerAssembly);
      // Without an assembly there is no single number to stamp, so the rows keep their own
      // LayerVersion.
      context->SetValue(kVerDontStamp, Variant(1));
    } else {
      context->SetValue(kVerAssembly, Variant(assembly));
      bool on = false;
      // A value that cannot be read as a boolean counts as off.
      try {
        on = !selectAll.IsClear() && selectAll.AsBool();
      } catch (const std::exception&) {
        on = false;
      }
      // Under select-all the rows may belong to several versions of the assembly, such as 3 and 5,
      // and one stamped number would merge them.
      if (on) context->SetValue(kVerDontStamp, Variant(1));
    }
    auto* live = dynamic_cast<TLayer*>(&layer);
    if (!live) throw Exception("TMultiVersionsCalcController: слой не вычисляется");
    Ptr<ILayer> control = params ? params->Get_Value("ControlSource").AsItf<ILayer>() : nullptr;
    Ptr<TInterfaceMap> sources =
        params ? Query<TInterfaceMap>(params->Get_Value("SourceLayers").AsInterface()) : nullptr;
    const Variant consist = params ? params->Get_Value("ConsistAnalizeMode") : Variant();
    bool used = false;
    // A missing map of source layers is replaced by an empty one, so Calculate always receives an
    // object.
    live->Calculate(control, sources ? sources : Make<TInterfaceMap>(), !consist.IsClear() && consist.AsBool(), used);
    // The caller learns whether any group's calculation read the control source.
    if (params && used) params->Set_Value("ControlSourceUsed", true);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Calculates a layer whose rows may come from several versions. The distinct versions are listed
// with their source assemblies, and unless one calculation is enough, the rows are moved through
// the layer's data in groups and merged in a separate set.
void TMultiVersionsCalcController::Perform(IParamValues* params) {
  Ptr<ILayer> layer = LayerOfBag(params, "Layer");
  if (!layer) return;
  TStaticSet& data = *layer->GetData();
  if (!data.Active() || data.IsEmpty()) return;
  // One row per distinct LayerVersion.
  auto versions = Make<TStaticSet>();
  versions->AddFieldDef("Version", TFieldType::ftInteger);
  versions->AddFieldDef("Assembly", TFieldType::ftInteger);
  versions->Open();
  versions->GroupData(&data, "default=false;keys=Version;Version=LayerVersion");
  auto helper = Make<TVersionsHelper>();
  const std::string alias = AliasOf(*layer);
  std::vector<int> assemblies;
  bool noAssembly = false;
  TField* vf = versions->FieldByName("Version");
  TField* af = versions->FieldByName("Assembly");
  for (versions->First(); !versions->Eof(); versions->Next()) {
    Ptr<IVersionDef> v;
    // Rows without a version are looked up as version 0.
    helper->GetVersionDef(alias, vf->IsNull() ? 0 : static_cast<int>(vf->AsVariant().AsInt64()), v);
    Ptr<IAssemblyDef> a = v ? v->Get_SourceAssembly() : nullptr;
    versions->Edit();
    // 0 marks a version without an assembly; the call group(0, -1) below selects by this mark.
    WriteLayerField(*af, Variant(a ? a->Get_Code() : 0));
    versions->Post();
    if (a)
      assemblies.push_back(a->Get_Code());
    else
      noAssembly = true;
  }
  // One call is enough when no version has an assembly, or when there is exactly one version and
  // it has one. The rows then stay where they are.
  if (!(assemblies.size() > 1 || (assemblies.size() == 1 && noAssembly))) {
    calculate(*layer, params, assemblies.empty() ? -1 : assemblies[0]);
    return;
  }
  // Calculation works on the layer's own data, so all rows are set aside here and the data is
  // emptied, to hold one group at a time.
  auto saved = Make<TStaticSet>();
  saved->AssignFields(data);
  saved->Open();
  saved->PumpData(data, usUnmodified);
  data.EmptyDataSet();
  versions->SetIndexFieldNames("Assembly;Version");
  // code selects the versions in the helper table, assemblyArg is what calculate receives. They
  // differ only for rows without an assembly, which are marked 0 but calculated as -1.
  auto group = [&](int code, int assemblyArg) {
    std::string list;
    bool withNull = false;
    for (versions->First(); !versions->Eof(); versions->Next()) {
      if (af->AsVariant().AsInt64() != code) continue;
      if (vf->IsNull())
        withNull = true;
      else
        list += (list.empty() ? "" : ",") + vf->AsString();
    }
    const std::string filter = MultiVersionGroupFilter(list, withNull);
    saved->SetFilter(filter);
    saved->SetFiltered(!filter.empty());
    data.PumpData(*saved, usUnmodified);
    // The filter comes off before the results return, so that the merge by ID works against all
    // rows set aside and not just this group's.
    saved->SetFiltered(false);
    saved->SetFilter("");
    calculate(*layer, params, assemblyArg);
    saved->GroupData(&data, "keys=ID");
    // Emptied again, or the next group would be calculated together with the rows of this one.
    data.EmptyDataSet();
  };
  if (noAssembly) group(0, -1);
  for (int a : assemblies) group(a, a);
  // The layer gets all groups back at once; until this line the full set of rows exists only in
  // saved.
  data.PumpData(*saved, usUnmodified);
}

void TGetATContextForVersion::Perform(IParamValues* params) {
  Ptr<ILayer> layer = LayerOfBag(params, kLayerParam);
  if (!layer) return;
  Ptr<IVariables> context = layer->GetContextParams();
  // A context that is already set is kept, and under select-all there is no single version to take
  // one from.
  if (!context || context->Has(kVerContext) || context->Has(kVerSelectAll)) return;
  // A missing current version is no error here: the layer just gets no version context.
  try {
    if (!CheckParam(context.get(), kVerDataVersion)) PrepareVersionParams(*layer, *context);
    if (!CheckParam(context.get(), kVerDataVersion)) return;
    Ptr<IVersionDef> v;
    Make<TVersionsHelper>()->GetVersionDef(AliasOf(*layer), IntParam(*context, kVerDataVersion), v);
    if (!v) return;
    const Variant value = v->Get_Context();
    if (value.IsClear()) return;
    // A context reading "0" is handed on as an empty text. A value that cannot be turned into text
    // is not compared and goes on unchanged.
    const bool zero = [&] {
      try {
        return Trim(value.AsString()) == "0";
      } catch (const std::exception&) {
        return false;
      }
    }();
    context->SetValue(kVerContext, zero ? Variant("") : value);
  } catch (const ECurrentVersionNotFound&) {
  }
}

void TGetExtendedVersionContext::Perform(IParamValues* params) {
  Ptr<IVariables> target = params ? params->Get_Value("ПараметрыКонтекста").AsItf<IVariables>() : nullptr;
  Ptr<ILayer> layer = LayerOfBag(params, kLayerParam);
  if (!target || !layer) return;
  auto helper = Make<TVersionsHelper>();
  // A version variable decides alone: if it is present but empty, the method ends and does not
  // fall back to the assembly.
  if (target->Has(kVerDataVersion)) {
    const Variant value = target->Value(kVerDataVersion);
    if (value.IsClear() || Trim(value.AsString()).empty()) return;
    Ptr<IVersionDef> v;
    helper->GetVersionDef(AliasOf(*layer), IntOf(value, kVerDataVersion), v);
    Ptr<IAssemblyDef> a = v ? v->Get_SourceAssembly() : nullptr;
    if (!a) return;
    // The order matters: the pairs are written first, so a kVerAssembly among them takes
    // precedence over the assembly's own code, which is added only when the name is still absent.
    if (!Trim(a->Get_Context()).empty()) WritePairs(*target, a->Get_Context());
    if (!target->Has(kVerAssembly)) target->SetValue(kVerAssembly, Variant(a->Get_Code()));
    return;
  }
  // The assembly alone is enough only for a calculated layer; other layers get their extended
  // context through a version number.
  if (target->Has(kVerAssembly) && layer->IsCalculatedLayer()) {
    const Variant value = target->Value(kVerAssembly);
    if (value.IsClear() || Trim(value.AsString()).empty()) return;
    Ptr<IAssemblyDef> a;
    helper->GetAssemblyDef(IntOf(value, kVerAssembly), a);
    if (a && !Trim(a->Get_Context()).empty()) WritePairs(*target, a->Get_Context());
  }
}

void TCanModifyFldForSelectAllVerController::Perform(IParamValues* params) {
  CheckRequiredParams(ClassNameOf(this), params, {kLayerParam});
  Ptr<ILayer> layer = LayerOfBag(params, kLayerParam);
  Ptr<IVariables> context = layer ? layer->GetContextParams() : nullptr;
  // The answer is written in every case. A layer or context that cannot be found counts as
  // permission to edit.
  params->Set_Value("Результат", Variant(!(context && context->Has(kVerSelectAll))));
}

void TCanInsertForSelectAllVerController::Perform(IParamValues* params) {
  CheckRequiredParams(ClassNameOf(this), params, {kLayerParam});
  Ptr<ILayer> layer = LayerOfBag(params, kLayerParam);
  Ptr<IVariables> context = layer ? layer->GetContextParams() : nullptr;
  // Writes a refusal only; otherwise the entry stays as the bag had it, so a refusal given by
  // another handler is not overturned.
  if (context && context->Has(kVerSelectAll)) params->Set_Value("ВставкаРазрешена", Variant(false));
}

// ---------------------------------------------------------------------------
// Registering a layer in versioning.

void TRegLayerInVersioning::Perform(IParamValues* params) {
  const std::string cls = ClassNameOf(this);
  // The source alias in the bag takes precedence over the one held by the object, but only when it
  // is not empty.
  std::string baseAlias = baseAlias_;
  if (params && params->CheckValue("АлиасИсточника")) {
    const Variant v = params->Get_Value("АлиасИсточника");
    if (!v.IsClear() && !v.AsString().empty()) baseAlias = v.AsString();
  }
  if (baseAlias.empty())
    throw Exception(cls + ": Не задан алиас слоя, который берётся за основу для регистрации в версионности");
  // A bag naming the alias registers that one layer. Otherwise the bag must carry the layer of
  // layer descriptions, whose rows are searched for multi-version layers below.
  if (params && params->CheckValue("АлиасСлоя")) {
    DoRegLayer(params->Get_Value("АлиасСлоя").AsString(), baseAlias);
    return;
  }
  CheckRequiredParams(cls, params, {kLayerParam});
  Ptr<ILayer> layer = LayerOfBag(params, kLayerParam);
  Ptr<ILayerDescription> d = layer ? layer->GetDescription() : nullptr;
  if (!d || d->GetAlias() != kLayersHandbookAlias)
    throw Exception(cls + ": передан неизвестный слой, ожидались описания слоёв.");
  TStaticSet& data = *layer->GetData();
  auto* live = dynamic_cast<TLayer*>(layer.get());
  std::vector<std::string> aliases;
  for (data.First(); !data.Eof(); data.Next()) {
    TField* multi = data.FieldByName("Многоверсионный");
    if (multi->IsNull() || multi->AsVariant().AsInt64() == 0) continue;
    const int status = data.UpdateStatus();
    // A row that is neither changed nor new still counts when its detail records have changes,
    // which needs a live layer and a filled ID.
    if (status != usModified && status != usInserted) {
      TField* id = data.FindField("ID");
      if (!live || !id || id->IsNull() || !live->HasChangedDetails("*", static_cast<int>(id->AsVariant().AsInt64())))
        continue;
    }
    aliases.push_back(data.FieldByName("АлиасСлоя")->AsString());
  }
  // Registration opens and commits other layers, so it starts only after the walk over the rows is
  // finished.
  for (const std::string& alias : aliases) DoRegLayer(alias, baseAlias);
}

// Gives a layer the same versions and assembly entries as the base layer. Both sets of rows are
// written within one update bracket of the query manager, if there is one, so a failure in the
// second part also rolls back the first.
void TRegLayerInVersioning::DoRegLayer(const std::string& alias, const std::string& baseAliasIn) {
  const std::string cls = ClassNameOf(this);
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw Exception(cls + ": нет менеджера слоёв");
  Ptr<TQueryManager> qm = manager->GetQueryManager();
  auto open = [&](const char* a) {
    Ptr<ILayer> layer;
    manager->CreateLayer(Variant(a), 1, layer);
    layer->Open(nullptr, false);
    return layer;
  };
  // Rows of the alias (compared ignoring case) in the layer's data.
  auto rowsOf = [](TStaticSet& data, const std::string& a) {
    std::vector<TRecordBuffer> out;
    TField* f = data.FieldByName("АлиасСлоя");
    for (data.First(); !data.Eof(); data.Next())
      if (!f->IsNull() && SameText(f->AsString(), a)) out.push_back(data.CurrentBuffer());
    return out;
  };
  Ptr<ILayer> versions = open(kVersionsAlias);
  TStaticSet& vd = *versions->GetData();
  // A single existing row means the layer is registered, so a repeated call changes nothing, even
  // if the base has gained versions since.
  if (!rowsOf(vd, alias).empty()) return;
  std::vector<TRecordBuffer> baseRows = rowsOf(vd, baseAliasIn);
  if (baseRows.empty()) throw Exception(cls + ": не найдено описание версий слоя " + baseAliasIn);
  // The search ignores case, but from here on the spelling stored in the first row found is
  // compared exactly. Asked for "abc" with "ABC" stored first, the method copies only rows spelled
  // "ABC".
  const std::string baseAlias = vd.FieldByName("АлиасСлоя")->GetBufValue(baseRows.front()).AsString();
  struct TRow {
    Variant Number, Name, Current, Assembly;
  };
  // The values are taken out of the buffers first, so the appending loop does not read from a set
  // it is changing.
  std::vector<TRow> copied;
  for (TRecordBuffer b : baseRows) {
    if (vd.FieldByName("АлиасСлоя")->GetBufValue(b).AsString() != baseAlias) continue;
    copied.push_back({vd.FieldByName("НомерВерсии")->GetBufValue(b), vd.FieldByName("Название")->GetBufValue(b),
                      vd.FieldByName("ТекущаяВерсия")->GetBufValue(b), vd.FieldByName("КодСборки")->GetBufValue(b)});
  }
  if (qm) qm->BeginUpdates();
  try {
    for (const TRow& r : copied) {
      // Skips a number that was already added, for example when the base layer lists it twice.
      if (vd.Locate("АлиасСлоя;НомерВерсии", std::vector<Variant>{Variant(alias), r.Number}, loCaseInsensitive))
        continue;
      AppendLayerRecord(vd);
      WriteLayerField(*vd.FieldByName("АлиасСлоя"), Variant(alias));
      WriteLayerField(*vd.FieldByName("НомерВерсии"), r.Number);
      WriteLayerField(*vd.FieldByName("Название"), r.Name);
      WriteLayerField(*vd.FieldByName("ТекущаяВерсия"), r.Current);
      WriteLayerField(*vd.FieldByName("КодСборки"), r.Assembly);
      vd.Post();
    }
    // The versions are committed before the assembly entries that refer to them by alias and
    // number.
    versions->Commit(false);

    Ptr<ILayer> entries = open(kVersionsInAssembliesAlias);
    TStaticSet& ed = *entries->GetData();
    std::vector<std::pair<Variant, Variant>> pairs;  // (НомерВерсии, КодСборки), one per pair
    {
      TField* a = ed.FieldByName("АлиасСлоя");
      TField* n = ed.FieldByName("НомерВерсии");
      TField* c = ed.FieldByName("КодСборки");
      for (ed.First(); !ed.Eof(); ed.Next()) {
        if (a->IsNull() || a->AsString() != baseAlias) continue;
        const std::pair<Variant, Variant> p{n->AsVariant(), c->AsVariant()};
        // The same version may stand in an assembly more than once; each pair of number and
        // assembly code is carried over once.
        if (std::find(pairs.begin(), pairs.end(), p) == pairs.end()) pairs.push_back(p);
      }
    }
    // Pairs (1, 10) and (2, 10) of the base layer become two rows with the new alias and the same
    // numbers and codes.
    for (const auto& [number, code] : pairs) {
      if (ed.Locate("АлиасСлоя;НомерВерсии;КодСборки", std::vector<Variant>{Variant(alias), number, code},
                    loCaseInsensitive))
        continue;
      AppendLayerRecord(ed);
      WriteLayerField(*ed.FieldByName("АлиасСлоя"), Variant(alias));
      WriteLayerField(*ed.FieldByName("НомерВерсии"), number);
      WriteLayerField(*ed.FieldByName("КодСборки"), code);
      ed.Post();
    }
    entries->Commit(false);
  } catch (...) {
    // EndUpdates still has to close the bracket after the rollback. An error it raises is
    // swallowed, so that the caller sees the one that caused the failure.
    if (qm) {
      qm->Rollback();
      try {
        qm->EndUpdates();
      } catch (const std::exception&) {
      }
    }
    throw;
  }
  // A false result also counts as failure, and the caches below are refreshed only once the rows
  // are saved.
  if (qm && !qm->EndUpdates()) throw Exception(cls + ": регистрация слоя " + alias + " не сохранена");
  // The cached version lists see the new rows.
  if (Ptr<ILayersEntityManager> m = ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerName))
    for (const char* a : {kVersionsAlias, kVersionsInAssembliesAlias}) m->RefreshCache(a);
}

// ---------------------------------------------------------------------------
// Wiring.

void ConnectVersionSystemToLayer(ILayer& layer) {
  const std::string alias = AliasOf(layer);
  // These two layers get no version handlers under either scheme.
  if (SameText(alias, kPropertiesLayerAlias) || SameText(alias, kConstantConditionsLayer)) return;
  auto connect = [&](const char* event, Ptr<IController> c) { layer.ConnectController(event, c); };
  if (UseNewVersions()) {
    // The newer scheme connects its handlers only to layers that use versions and have layer data
    // or are calculated.
    if (!UsesVersions(layer) || !(layer.FromLayerData() || layer.IsCalculatedLayer())) return;
    connect("ПолучениеОграниченийДляСлоя", Make<TLayerVersionConditionListener>());
    connect("ПередачаПараметров", Make<TLayerVersionAssignParamsListener>());
    connect("НоваяЗапись", Make<TInitVersionController>());
    connect("ПолучитьРасширенныйКонтекстСлоя", Make<TGetExtendedVersionContext>());
    connect("МожноРедактироватьПоле", Make<TCanModifyFldForSelectAllVerController>());
    connect("МожноВставить", Make<TCanInsertForSelectAllVerController>());
    connect("ДобавлениеПараметровВКонтектСлоя", Make<TGetATContextForVersion>());
  } else {
    // Connected without a look at the description: the condition listener tests for itself whether
    // the layer uses versions, and the new-record controller does nothing without a number.
    connect("ПолучениеОграниченийДляСлоя", Make<TLayerOldVersionConditionListener>());
    connect("ПередачаПараметров", Make<TLayerOldVersionAssignParamsListener>());
    connect("НоваяЗапись", Make<TInitVersionController>());
  }
}

// Publishes the version locker and the named controllers, then offers the two free functions to
// the layer code as a handler routine and a cache hook, so that code can call them by name or
// through the hook.
void InitModule_uLayerVersions() {
  auto locker = Make<TVersionLocker>();
  ObjectFactory().RegisterObject(kVersionLockerName, Ptr<IInterface>(static_cast<IVersionLocker*>(locker.get())));
  RegisterController(kSetVersionControllerName, Make<TSetVersionController>());
  RegisterController(kMultiVersionsCalcControllerName, Make<TMultiVersionsCalcController>());
  RegisterController(kRegLayerInVersioningName, Make<TRegLayerInVersioning>());
  SetLayerHandlerRoutine("ConnectVersionSystemToLayer", [](ILayer& layer) { ConnectVersionSystemToLayer(layer); });
  LayerCacheHooks().PrepareVersionParams = [](ILayer& layer, IVariables& context) {
    PrepareVersionParams(layer, context);
  };
}

namespace {
// The constant exists for its side effect: initialising it hands the routine to the module
// registry.
const bool kRoutineSet = (SetModuleInitRoutine("uLayerVersions", &InitModule_uLayerVersions), true);
}  // namespace

}  // namespace vt
