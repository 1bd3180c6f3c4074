// The calculation of a calculated layer: which operations a caller's
// required fields need, which source layers they read and where each
// source's data comes from (the caller, a handler of
// "ПолучениеИсточникаДляВычисления", the caption, the entity manager's cache,
// or the source opened and calculated in turn), the contexts handed to the
// sources, and the identifiers and defaults of the new rows.

#include <algorithm>

#include "platform/host/Project.h"
#include "lib/behaviour/LayerCustomizer.h"
#include "lib/behaviour/LayerLinkedFields.h"
#include "lib/behaviour/LayerSolver.h"
#include "lib/behaviour/LayerSolverSupport.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SolveContext.h"
#include "platform/dataset/StaticSet.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Variables.h"
#include "platform/itf/Delegates.h"
#include "platform/text/Text.h"
#include "lib/behaviour/StandardConditions.h"
#include "lib/layer/LayerJoins.h"

namespace vt {

std::string ReplaceFormulaSubst(const std::string& text);
std::string GetSourceFieldsFromFormula(const std::string& formula);

namespace {

constexpr const char* kNoCaching = "$Solver.ОтключитьКэширование";
constexpr const char* kRequiredFields = "$Solver.НеобходимыеПоля";
constexpr const char* kNoOptimization = "$Solver.ОтключитьОптимизацию";
constexpr const char* kSetDefaults = "$Solver.ПроставитьЗначенияПоУмолчанию";
constexpr const char* kAllowUnaccepted = "$Solver.РазрешитьВыборНепринятых";
constexpr const char* kDontRegisterExternal = "$Solver.НеРегистрироватьВнешнийСлой";
constexpr const char* kAliasUsed = "$Solver.AliasUsed";
constexpr const char* kGetSourceEvent = "ПолучениеИсточникаДляВычисления";
constexpr const char* kSetUpSourceEvent = "НастройкаСлояИсточника";

std::string TextOf(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

int IntOf(const Variant& v) {
  if (v.IsClear()) return 0;
  try {
    return v.AsInt();
  } catch (const std::exception&) {
    return 0;
  }
}

// The layer's constants and the formula substitutions put into a text.
std::string PrepareText(ILayer& layer, const std::string& text) {
  std::string s = text;
  if (s.find('<') != std::string::npos)
    if (auto* l = dynamic_cast<TLayer*>(&layer)) s = l->ReplaceConstsInText(s);
  return ReplaceFormulaSubst(s);
}

bool HasValue(const Ptr<IVariables>& ctx, const char* name) { return ctx && ctx->Has(name); }

// The identifiers of an expression (functions left out).
std::vector<std::string> IdentifiersOf(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& s : Split(GetSourceFieldsFromFormula(text), ','))
    if (!Trim(s).empty()) out.push_back(Trim(s));
  return out;
}

// Adds a needed field name once; empty names and literals are skipped.
void AddNeeded(std::vector<std::string>& names, const std::string& raw) {
  const std::string name = Trim(raw);
  if (name.empty()) return;
  const unsigned char c = static_cast<unsigned char>(name[0]);
  if (c == '\'' || c == '"' || (c >= '0' && c <= '9')) return;
  for (const std::string& n : names)
    if (SameText(n, name)) return;
  names.push_back(name);
}

// Switches an event of a layer off for a while and on again on every path.
class TEventPause {
 public:
  TEventPause(ILayer& layer, const char* event) : delegate_(layer.GetDelegate(event)) {
    if (delegate_) {
      was_ = delegate_->Get_Disabled();
      delegate_->SetDisabled(true);
    }
  }
  ~TEventPause() { Resume(); }
  void Resume() {
    if (delegate_) delegate_->SetDisabled(was_);
    delegate_ = nullptr;
  }

 private:
  Ptr<IControllerDelegate> delegate_;
  bool was_ = false;
};

}  // namespace

namespace {

// How a source that the calculation opens itself is read. A source that
// computes nothing of its own (no formulas, macros, filters or handlers of
// its open and calculation; stored linked fields keep their stored values)
// is read with only the fields the operations use. When moreover every operation over it
// is a grouping by stored key fields with sums of stored number fields, the
// database groups the rows by those keys first: the operations then group
// the database's groups again and come to the same sums (texts are grouped
// by their exact characters). Rows the calculation must see unsaved never
// come this way: a source given by the caller, a handler, the caption or the
// cache is used as it is. "$Solver.ОтключитьОптимизацию" reads every source
// whole.
struct TSourceReadPlan {
  std::vector<std::string> Fields;  // read only these (and ID); empty: all
  std::vector<std::string> GroupKeys, Sums;
};

bool IsPlainIdentifier(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (unsigned char c : s)
    if (!(c == '_' || std::isalnum(c) || c >= 0x80)) return false;
  return true;
}

void AddName(std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (SameText(n, name)) return;
  names.push_back(name);
}

TSourceReadPlan PlanSourceRead(ILayer& layer, TLayerSolveInfo& info, int last, const std::string& key,
                               ILayer& source, ILayerSolveContext& context, const std::vector<std::string>& needed) {
  TSourceReadPlan none;
  Ptr<IVariables> ctx = layer.GetContextParams();
  if (ctx && (ctx->Has(kNoOptimization) || ctx->Has("Поправки.СохранятьПромежуточныеРезультаты"))) return none;
  if (source.IsCalculatedLayer() || !source.GetInnerFilter().empty() || source.GetOnlyControllingRecords())
    return none;
  for (const char* event : {kAfterOpenEvent, kCalculateEvent, kAddContextParamsEvent})
    if (Ptr<IControllerDelegate> d = source.GetDelegate(event); d && d->ListenerCount() > 0) return none;
  // One listener of the pipeline is the layers' standard data-forming
  // pipeline: for a source with no formulas, macros or level codes (checked
  // here) it only filters by the layer's conditions, which the select has
  // applied already. Any further listener may compute something.
  if (Ptr<IControllerDelegate> d = source.GetDelegate(kCalcPipelineEvent); d && d->ListenerCount() > 1) return none;
  if (source.GetLayerOptions() & lobClsLevelFields) return none;
  if (Ptr<IVariables> own = source.GetContextParams(); own && own->Count() > 0) return none;
  Ptr<ILayerDescription> description = source.GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  TStaticSet* data = source.GetData();
  if (!fields || !data || !Trim(description->GetMacrosName()).empty()) return none;
  fields = fields->CloneDescription();
  for (fields->First(); !fields->GetEOF(); fields->Next())
    if (!Trim(fields->GetFormula()).empty()) return none;
  // A field read as the table stores it.
  auto stored = [&](const std::string& name) {
    if (!IsPlainIdentifier(name) || !fields->Find(name) || !data->FindField(name)) return false;
    const int role = fields->GetFieldRole();
    const std::string column = Trim(fields->GetDbName());
    return role >= 0 && role <= 2 && !column.empty() && column.find(',') == std::string::npos &&
           !fields->IsLongField() && !fields->IsBlobField() && fields->GetSaveIntoDB();
  };
  auto number = [&](const std::string& name) {
    TField* f = data->FindField(name);
    const TSector* sector = f ? f->Sector() : nullptr;
    return sector && (sector->DataType() == sdtInteger || sector->DataType() == sdtFloat) &&
           (f->DataType() == TFieldType::ftInteger || f->DataType() == TFieldType::ftLargeint ||
            f->DataType() == TFieldType::ftFloat);
  };

  TSourceReadPlan plan;
  for (const std::string& n : needed) {
    if (!stored(n)) return none;
    AddName(plan.Fields, n);
  }
  bool groups = !context.GetConsistAnalizeMode() && !(ctx && ctx->Has("$Solver.УстановитьСвязи"));
  bool any = false;
  TLayerSolveOperations& ops = info.Operations();
  for (int i = 0; i < ops.VisibleCount(); ++i) {
    const int id = IntOf(ops.Value(i, "OperationID"));
    if (SameText(TextOf(ops.Value(i, "SourceLayerName")), key)) {
      any = true;
      const std::string keys = Trim(PrepareSolverText(layer, TextOf(ops.Value(i, "Keys"))));
      // Every same-named field of the source goes over one for one.
      if (keys == "*") return none;
      const bool insert = IntOf(ops.Value(i, "InsertFlag")) != 0;
      if (insert && !keys.empty() && IsCalcDataLayer(layer) && fields->Find("NaturalKey") && stored("NaturalKey"))
        AddName(plan.Fields, "NaturalKey");
      // The mapping's names of the source are read too.
      std::vector<std::pair<std::string, std::string>> items;
      for (const std::string& raw : Split(PrepareSolverText(layer, TextOf(ops.Value(i, "FieldsMapping"))), ';')) {
        if (Trim(raw).empty()) continue;
        const std::size_t eq = raw.find('=');
        if (eq == std::string::npos) return none;
        const std::string expr = Trim(raw.substr(eq + 1));
        for (const std::string& n : IdentifiersOf(expr))
          if (fields->Find(n)) {
            if (!stored(n)) return none;
            AddName(plan.Fields, n);
          }
        items.emplace_back(Trim(raw.substr(0, eq)), expr);
      }
      if (!groups) continue;
      if (IntOf(ops.Value(i, "OperationType")) != sotGroup || keys.empty() ||
          !Trim(TextOf(ops.Value(i, "Operand1"))).empty()) {
        groups = false;
        continue;
      }
      for (const std::string& item : Split(keys, ',')) {
        const std::size_t eq = item.find('=');
        const std::string from = Trim(eq == std::string::npos ? item : item.substr(eq + 1));
        if (!stored(from)) {
          groups = false;
          break;
        }
        AddName(plan.GroupKeys, from);
      }
      for (const auto& [target, expr] : items) {
        const std::string lower = LowerCase(expr);
        const std::string inner = expr.size() > 5 ? Trim(expr.substr(4, expr.size() - 5)) : std::string();
        if (lower.rfind("sum(", 0) != 0 || expr.back() != ')' || !stored(inner) || !number(inner)) {
          groups = false;
          break;
        }
        AddName(plan.Sums, inner);
      }
    }
    if (last > 0 && id == last) break;
  }
  if (!any) return none;
  if (!groups || plan.GroupKeys.empty() || plan.Sums.empty()) {
    plan.GroupKeys.clear();
    plan.Sums.clear();
  } else {
    // A field both summed and grouped by cannot be both in one select.
    for (const std::string& k : plan.GroupKeys)
      for (const std::string& f : plan.Sums)
        if (SameText(k, f)) {
          plan.GroupKeys.clear();
          plan.Sums.clear();
          return plan;
        }
  }
  return plan;
}

// The plan's entries in the source's context (before the cache is asked, so
// that a narrowed or grouped read is found only by the same plan).
void ApplySourceReadPlan(IVariables& context, const TSourceReadPlan& plan) {
  if (plan.Fields.empty()) return;
  context.SetValue(kSolverUsedFieldsOnlyParam, Variant(1));
  // The rows come from the select, under the layer's conditions; a narrowed
  // read lacks the fields an in-memory filter by them would test.
  context.SetValue(kNoPostFilterParam, Variant(1));
  context.SetValue(kSolverNeededFieldsParam, Variant(Join(plan.Fields, ",")));
  if (plan.GroupKeys.empty()) return;
  context.SetValue(kGroupByFieldsParam, Variant(Join(plan.GroupKeys, ",")));
  for (const std::string& f : plan.Sums)
    context.SetValue(std::string(kLayerParamPrefix) + f + kAggregateSuffix, Variant("sum"));
}

// The fields that the inserting take-from operations of this run fill, in
// the working rows, cleared. Such an operation adds its sums into the rows it
// finds by key: a layer calculated again would get them added a second time.
// A key field the operation also fills keeps its value: the rows are found
// by it.
void ClearTakeFromTargets(ILayer& layer, TLayerSolveOperations& ops, int last, TStaticSet& work) {
  std::vector<TSector*> targets;
  for (int i = 0; i < ops.VisibleCount(); ++i) {
    const int type = IntOf(ops.Value(i, "OperationType"));
    if ((type == sotGroup || type == sotGroupLevel) && IntOf(ops.Value(i, "InsertFlag")) != 0 &&
        !Trim(TextOf(ops.Value(i, "SourceLayerName"))).empty()) {
      std::vector<std::string> keys;
      const std::string keyText = Trim(TextOf(ops.Value(i, "Keys")));
      if (keyText != "*")
        for (const std::string& item : Split(PrepareText(layer, keyText), ',')) {
          const std::size_t eq = item.find('=');
          keys.push_back(Trim(eq == std::string::npos ? item : item.substr(0, eq)));
        }
      for (const std::string& raw : Split(TextOf(ops.Value(i, "FieldName")), ',')) {
        const std::string name = Trim(raw);
        if (name.empty() || std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return SameText(k, name); }))
          continue;
        TField* field = work.FindField(name);
        TSector* sector = field ? field->Sector() : nullptr;
        if (sector && std::find(targets.begin(), targets.end(), sector) == targets.end()) targets.push_back(sector);
      }
    }
    if (last > 0 && IntOf(ops.Value(i, "OperationID")) == last) break;
  }
  if (targets.empty() || work.VisibleCount() == 0) return;
  std::vector<TRecordBuffer> rows;
  for (int i = 0; i < work.VisibleCount(); ++i) rows.push_back(work.VisibleBuffer(i));
  for (TRecordBuffer b : rows) {
    work.BeginBufferChange(b);
    for (TSector* s : targets) s->BufClear(b);
  }
  work.Relation().Touch();
}

}  // namespace

// ---------------------------------------------------------------------------

bool TLayerSolver::InCalculation(const ILayer& layer) const {
  for (const TStackRow& r : stack_)
    if (r.Object == static_cast<const void*>(&layer)) return true;
  return false;
}

int TLayerSolver::GetLastRequiredOperationID(TLayerSolveOperations& ops, const std::string& requiredFields) {
  const std::string required = "," + requiredFields + ",";
  for (int i = ops.VisibleCount() - 1; i >= 0; --i) {
    const bool inserting = IntOf(ops.Value(i, "InsertFlag")) != 0;
    const std::string source = TextOf(ops.Value(i, "SourceLayerName"));
    if (inserting && !source.empty()) return IntOf(ops.Value(i, "OperationID"));
    for (const std::string& f : Split(TextOf(ops.Value(i, "FieldName")), ',')) {
      const std::string name = Trim(f);
      if (!name.empty() && required.find("," + name + ",") != std::string::npos)
        return IntOf(ops.Value(i, "OperationID"));
    }
  }
  return -1;
}

TLayerSolver::TRequiredSources TLayerSolver::GetRequiredSourcesInfo(ILayer& layer, TLayerSolveOperations& ops,
                                                                   int last) {
  TRequiredSources out;
  auto slot = [&](const std::string& alias) -> std::vector<std::string>& {
    for (auto& s : out)
      if (SameText(s.first, alias)) return s.second;
    out.emplace_back(alias, std::vector<std::string>{});
    return out.back().second;
  };
  for (int i = 0; i < ops.VisibleCount(); ++i) {
    const std::string source = TextOf(ops.Value(i, "SourceLayerName"));
    const int id = IntOf(ops.Value(i, "OperationID"));
    if (!source.empty()) {
      std::vector<std::string>& names = slot(source);
      const std::string keys = TextOf(ops.Value(i, "Keys"));
      if (!keys.empty() && keys != "*") {
        for (const std::string& item : FillCommaText(PrepareText(layer, keys), ',')) {
          const std::size_t eq = item.find('=');
          if (eq == std::string::npos) {
            AddNeeded(names, item);
            continue;
          }
          const std::string v = Trim(item.substr(eq + 1));
          if (v.find_first_of(" (,+") != std::string::npos) {
            for (const std::string& n : IdentifiersOf(v)) AddNeeded(names, n);
          } else {
            AddNeeded(names, v);
          }
        }
      }
      for (const std::string& f : Split(TextOf(ops.Value(i, "SourceFieldName")), ',')) AddNeeded(names, f);
      const int type = IntOf(ops.Value(i, "OperationType"));
      const std::string filter = TextOf(ops.Value(i, "Operand1"));
      if ((type == sotGroup || type == sotGroupLevel) && !Trim(filter).empty())
        for (const std::string& n : IdentifiersOf(PrepareText(layer, filter))) AddNeeded(names, n);
    }
    if (last > 0 && id == last) break;
  }
  return out;
}

Ptr<IVariables> TLayerSolver::CreateContextForSource(ILayer& layer, const std::string& renames, ILayer& source) {
  Ptr<IVariables> context = CoVariables::Create();
  Ptr<IVariables> own = layer.GetContextParams();
  auto event = Make<TAssignParamsEvent>(Query<IObject>(Ptr<ILayer>(&layer)), own, context, 1);
  event->SetRenameMapping(renames);
  Ptr<IParamValues> bag = NewParams({{"ОписаниеПередачи", Variant(Ptr<IInterface>(event))},
                                     {"ПринимающийСлой", Variant(Ptr<ILayer>(&source))}});
  layer.FireEvent(kPassParamsEvent, bag.get());
  if (HasValue(own, kAllowUnaccepted)) {
    const Variant v = own->Value(kAllowUnaccepted);
    const int mode = IntOf(v);
    if (mode == 1) {
      context->Remove(kStateParam);
      context->SetValue("ТипДатыУнивер", Variant(0));
    } else if (mode >= 2 && mode <= 4) {
      context->SetValue(kStateParam, Variant(mode));
    }
    context->SetValue(kAllowUnaccepted, v);
  }
  return context;
}

void TLayerSolver::ClearCalculatedFields(ILayer& layer, TStaticSet& data) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  if (!fields || !data.Active() || !data.FindField("ID")) return;
  std::string items;
  fields = fields->CloneDescription();
  for (fields->First(); !fields->GetEOF(); fields->Next())
    if (fields->GetFieldRole() == 3 && data.FindField(fields->GetFieldName()))
      items += fields->GetFieldName() + "=0;";
  if (items.empty()) return;
  Ptr<TStaticSet> copy = Make<TStaticSet>();
  copy->AssignFields(data);
  copy->Open();
  copy->PumpData(data, usUnmodified);
  data.GroupData(copy.get(), items + "keys=ID;insert=false;default=false");
}

void TLayerSolver::GenNewIDs(ILayer& layer, TStaticSet& data, ILayerSolveContext& context) {
  data.CheckBrowseMode();
  TField* idField = data.FindField("ID");
  if (idField && idField->Sector() && data.VisibleCount() > 0) {
    Ptr<ILayerDescription> d = layer.GetDescription();
    std::int32_t n;
    if ((d && d->GetReadOnly()) || layer.GetEditMode() != 1 || layer.IsCalculatedLayer()) {
      n = context.GetSolverValue() - 1;
      context.SetSolverValue(n);
    } else {
      n = 0;  // an editable layer in edit mode 1 numbers its records itself
    }
    std::vector<TRecordBuffer> rows;
    for (int i = 0; i < data.VisibleCount(); ++i) rows.push_back(data.VisibleBuffer(i));
    TSector* id = idField->Sector();
    for (TRecordBuffer b : rows) {
      if (n == 0) break;
      if (!id->NullAt(b)) continue;
      data.BeginBufferChange(b);
      id->SetBufInteger(b, n);
      --n;
    }
    data.Relation().Touch();
    if (n < 0) context.SetSolverValue(n);
  }
  if (data.CachedUpdates() && data.UpdatesPending()) data.CommitUpdates();
}

// ---------------------------------------------------------------------------

namespace {

// Where the data of one source comes from (the steps of the calculation
// that lean on the calculated layer and the caller's arguments).
struct TSourceRequest {
  TLayerSolver& solver;
  ILayer& layer;
  ILayerSolveContext& context;
  const Ptr<ILayer>& controlSource;
  const Ptr<TInterfaceMap>& sourceLayers;
  bool caching;
  bool& controlUsed;
  const TSourceReadPlan* plan = nullptr;
};

Ptr<ILayer> CaptionCopy(ILayer& layer, ILayer& source) {
  Ptr<ILayer> caption = layer.GetCaption();
  if (!caption || !SameText(caption->GetAlias(), source.GetAlias()) || caption->IsCalculatedLayer()) return nullptr;
  Ptr<ILayerSolveContext> cc = caption->GetSolveContext();
  if (!cc) {
    cc = Ptr<ILayerSolveContext>(Make<TLayerSolveContext>());
    caption->SetSolveContext(cc);
  }
  const std::string key = UpperCase(caption->GetAlias());
  if (Ptr<ILayer> held = cc->GetSourceLayer(key)) return held;
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw Exception("TLayerSolver.Calculate: нет менеджера слоёв");
  Ptr<ILayer> copy;
  manager->CreateLayer(Variant(caption->GetAlias()), 0, copy);
  if (!copy) throw Exception("Не удалось создать слой: " + caption->GetAlias());
  copy->OpenEmpty();
  TStaticSet* from = caption->GetData();
  TStaticSet* to = copy->GetData();
  if (from && to && from->Active()) {
    const TPumpRecordHook hook = from->SetOnPumpRecord(nullptr);
    const TBookmark mark = from->RecordCount() > 0 ? from->GetBookmark() : NoBuffer;
    to->BeginUpdate();
    try {
      to->PumpData(*from, usUnmodified);
    } catch (...) {
      to->EndUpdate();
      from->SetOnPumpRecord(hook);
      throw;
    }
    to->EndUpdate();
    from->SetOnPumpRecord(hook);
    if (mark != NoBuffer && from->BookmarkValid(mark)) from->GotoBookmark(mark);
  }
  cc->AddSourceLayer(copy, caption->GetAlias());
  return copy;
}

}  // namespace

// The layer whose data a source of the calculation uses.
static Ptr<ILayer> GetOrCreateSourceLayerData(TSourceRequest& r, const std::string& aliasUsed,
                                              const Ptr<IVariables>& sourceContext, const std::string& needed,
                                              const Ptr<ILayer>& source) {
  ILayer& layer = r.layer;
  Ptr<ILayer> answer;
  {
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<ILayer>(&layer))},
                                       {"Контекст", Variant(sourceContext)},
                                       {"НеобходимыеПоля", Variant(needed)},
                                       {"ТекущийИсточник", Variant(source)}});
    layer.FireEvent(kGetSourceEvent, bag.get());
    if (bag->CheckValue("Источник")) answer = bag->AsItf<ILayer>("Источник");
  }
  if (!answer) answer = CaptionCopy(layer, *source);
  Ptr<ILayersEntityManager> entities = r.caching ? layer.GetEntityManager() : nullptr;
  auto cached = [&] {
    answer = entities->FindCachedData(source->GetAlias(), Variant(sourceContext));
    // A cached layer whose own calculation is still running is this very
    // calculation needed again: its data is not there yet.
    if (answer && r.solver.InCalculation(*answer))
      throw Exception("Рекурсия при вычислении слоя " + answer->GetAlias());
  };
  if (!answer && entities) {
    sourceContext->SetValue(kRequiredFields, Variant(needed));
    cached();
  }
  // Only a source read anew follows the plan; a cached layer of a whole read
  // is used as before. The database's groups are not kept in the cache: the
  // cache's check of a layer's freshness reads as many rows as the grouping
  // itself, and the groups fit this plan only.
  if (!answer && r.plan) {
    ApplySourceReadPlan(*sourceContext, *r.plan);
    if (!r.plan->GroupKeys.empty()) entities = nullptr;
    if (entities) cached();
  }
  if (answer) {
    if (Ptr<TInterfaceMap> sources = r.context.GetSourceLayers()) sources->Put(UpperCase(aliasUsed), answer);
    return answer;
  }
  if (entities) {
    Ptr<IVariables> copy = CoVariables::Create();
    copy->Assign(sourceContext.get());
    if (Ptr<IVariables> own = source->GetContextParams()) own->Assign(copy.get());
    entities->PutDataToCache(source->GetAlias(), Variant(copy), source);
  }
  TStaticSet* data = source->GetData();
  if (!data || !data->Active()) {
    sourceContext->SetValue(kDontRegisterExternal, Variant(true));
    if (!needed.empty())
      if (auto* customizer = dynamic_cast<TLayerCustomizer*>(source->GetCustomizer().get()))
        customizer->LinkedFields().CreateSpecifiedLinkedFields(needed);
    TEventPause pause(*source, kAfterOpenEvent);
    source->Open(sourceContext, false);
    Ptr<IVariables> own = source->GetContextParams();
    Ptr<IVariables> callerContext = layer.GetContextParams();
    own->SetValue(kRequiredFields, Variant(needed));
    if (HasValue(callerContext, kNoOptimization)) own->SetValue(kNoOptimization, Variant(1));
    if (!r.caching) own->SetValue(kNoCaching, Variant(1));
    bool used = false;
    const bool consist = r.context.GetConsistAnalizeMode();
    if (auto* live = dynamic_cast<TLayer*>(source.get()))
      live->Calculate(r.controlSource, r.sourceLayers ? r.sourceLayers : Make<TInterfaceMap>(), consist, used);
    else
      source->Calculate();
    if (used) r.controlUsed = true;
    pause.Resume();
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(source)}});
    source->FireEvent(kAfterOpenEvent, bag.get());
  }
  return source;
}

void TLayerSolver::Calculate(ILayer& layer, const Ptr<ILayer>& controlSource, bool& controlSourceUsed,
                             const Ptr<TInterfaceMap>& sourceLayers) {
  controlSourceUsed = false;
  ResetStackReported();
  const std::string alias = layer.GetAlias();
  Ptr<ILayerSolveContext> context = layer.GetSolveContext();
  if (!context) throw Exception("TLayerSolver.Calculate: у слоя " + alias + " нет контекста вычисления");
  Ptr<IVariables> ctx = layer.GetContextParams();
  const std::int32_t counter = context->GetSolverValue();
  bool started = false;
  try {
    Ptr<TLayerSolveInfo> info = GetLayerSolveInfoOfLayer(layer, true);
    const bool caching = !HasValue(ctx, kNoCaching);
    if (IsKelv() && HasValue(ctx, "$Layer.IsDeleted"))
      for (int i = 0; i < info->SourceLayerCount(); ++i)
        info->AddParamsRenameMapping(info->SourceLayerKey(i), "IsDeleted");
    StackListingOn();

    TLayerSolveOperations& ops = info->Operations();
    std::string required;
    int last = ops.VisibleCount() > 0 ? IntOf(ops.Value(ops.VisibleCount() - 1, "OperationID")) : 0;
    {
      const std::string r = HasValue(ctx, kRequiredFields) ? Trim(TextOf(ctx->Value(kRequiredFields))) : "";
      Ptr<ILayerDescription> d = layer.GetDescription();
      const std::string macros = d ? Trim(d->GetMacrosName()) : "";
      if (!r.empty() && macros.empty() && !HasValue(ctx, kNoOptimization)) {
        last = GetLastRequiredOperationID(ops, r);
        required = r;
      }
    }
    if (last == -1) return;  // nothing of the required fields is calculated
    LogEx(required.empty() ? alias + ": начало вычисления слоя."
                           : alias + ": начало вычисления слоя. Требуются поля: " + required);
    StartedLayerCalculation(layer, required);
    started = true;
    const bool clearCalculated = layer.GetCalculated();
    const TRequiredSources needed = GetRequiredSourcesInfo(layer, ops, last);
    auto neededOf = [&](const std::string& key) -> const std::vector<std::string>* {
      for (const auto& n : needed)
        if (SameText(n.first, key)) return &n.second;
      return nullptr;
    };

    if (!context->GetControlSources()) context->SetControlSources(Make<TInterfaceListEx>());
    for (int i = 0; i < info->SourceLayerCount(); ++i) {
      const std::string key = info->SourceLayerKey(i);
      const std::vector<std::string>* fields = neededOf(key);
      if (!fields) continue;
      if (controlSource && SameText(controlSource->GetAlias(), key)) {
        context->AddSourceLayer(controlSource, controlSource->GetAlias());
        context->GetControlSources()->Add(Ptr<IInterface>(controlSource));
        controlSourceUsed = true;
        LogEx(alias + ": в источники вычисления добавлен контролируемый слой " + controlSource->GetAlias());
        continue;
      }
      Ptr<ILayer> prototype = info->GetSourceLayerByIndex(i);
      const std::string p = prototype ? prototype->GetAlias() : key;
      Ptr<ILayer> source = sourceLayers ? Query<ILayer>(sourceLayers->Get(key)) : nullptr;
      if (!source) {
        Ptr<IParamValues> bag = NewParams({{kLayerOptionsParam, Variant(1)}});
        if (Ptr<ILayersEntityManager> entities = layer.GetEntityManager())
          bag->Set_Value(kDataManagerParam, Variant(Ptr<IInterface>(entities)));
        source = Query<ILayer>(ObjectFactory().CreateObject(p, bag.get()));
        if (!source) throw Exception("Не удалось создать слой: " + p);
        if (Ptr<ILayerVariables> vars = Query<ILayerVariables>(source)) vars->Set_VariableValue(kAliasUsed, Variant(p));
        Ptr<IParamValues> setUp = NewParams({{"Источник", Variant(source)}});
        layer.FireEvent(kSetUpSourceEvent, setUp.get());
      }
      context->AddSourceLayer(source, p);
      LogEx(alias + ": для вычисления требуются данные слоя " + source->GetAlias() + ", поля " + Join(*fields, ","));
    }

    TStaticSet* layerData = layer.GetData();
    TStaticSet* work = context->GetData();
    if (!layerData || !work) throw Exception("TLayerSolver.Calculate: нет данных слоя " + alias);
    if (work->Active()) work->Close();
    work->AssignFields(info->ExtraFields() ? info->SolveData() : *layerData);
    for (const std::string& f : work->FieldNames()) work->FieldByName(f)->SetRequired(false);
    work->SetCachedUpdates(true);
    work->Open();

    bool controlUsed = false;
    TSourceRequest request{*this, layer, *context, controlSource, sourceLayers, caching, controlUsed};
    Ptr<TInterfaceMap> sources = context->GetSourceLayers();
    std::vector<std::string> keys;
    for (int i = 0; sources && i < sources->Count(); ++i) keys.push_back(sources->NameAt(i));
    for (const std::string& key : keys) {
      Ptr<ILayer> s = Query<ILayer>(sources->Get(key));
      if (!s || (controlSource && s.get() == controlSource.get())) continue;
      bool given = false;
      for (int i = 0; sourceLayers && i < sourceLayers->Count() && !given; ++i)
        given = sourceLayers->ItemAt(i).get() == static_cast<IInterface*>(s.get());
      if (!given) {
        LogEx(alias + ": формируются данные слоя " + s->GetAlias());
        IncLogOffset();
        try {
          std::string aliasUsed = s->GetAlias();
          if (Ptr<ILayerVariables> vars = Query<ILayerVariables>(s); vars && vars->CheckVariable(kAliasUsed))
            aliasUsed = TextOf(vars->Get_VariableValue(kAliasUsed));
          Ptr<IVariables> sourceContext = CreateContextForSource(layer, info->GetParamsRenameMapping(key), *s);
          const std::vector<std::string>* fields = neededOf(key);
          const std::string neededText = fields ? Join(*fields, ",") : std::string();
          const TSourceReadPlan plan =
              PlanSourceRead(layer, *info, last, key, *s, *context, fields ? *fields : std::vector<std::string>{});
          request.plan = &plan;
          Ptr<ILayer> data = GetOrCreateSourceLayerData(request, aliasUsed, sourceContext, neededText, s);
          request.plan = nullptr;
          sources->Put(key, data);
          s = data;
        } catch (...) {
          DecLogOffset();
          throw;
        }
        DecLogOffset();
      }
      if (controlUsed) {
        context->GetControlSources()->Add(Ptr<IInterface>(s));
        controlSourceUsed = true;
      }
    }

    // The layer's rows as the operations start from them (calculated fields
    // cleared in the copy, so a failure leaves the layer's rows untouched).
    layerData->CheckBrowseMode();
    work->PumpData(*layerData, usUnmodified);
    if (clearCalculated) {
      ClearCalculatedFields(layer, *work);
      ClearTakeFromTargets(layer, ops, last, *work);
    }
    ExecOperations(layer, *info, last, *context);
    GenNewIDs(layer, *layerData, *context);
    if (HasValue(ctx, kSetDefaults) && IntOf(ctx->Value(kSetDefaults)) != 0)
      if (Ptr<ILayerCustomizerEx> customizer = Query<ILayerCustomizerEx>(layer.GetCustomizer()))
        customizer->FillDefaultValuesForAll(*layerData);
    LogEx(alias + ": окончание вычисления слоя");
  } catch (const std::exception& e) {
    context->SetSolverValue(counter);
    const std::string message = DecorateCalcError(e.what());
    if (started) FinishedLayerCalculation(layer);
    throw Exception(message);
  }
  FinishedLayerCalculation(layer);
}

}  // namespace vt
