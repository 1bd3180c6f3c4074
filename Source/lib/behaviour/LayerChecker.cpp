/*
 * Checks layer records against control rules, which are expressions over record fields, and runs
 * control layers over a copy of a checked layer. Rule sets are cached per layer in the checker; an
 * executer compiles them, writes a result code and message into the records, and then answers from
 * the written codes. DoControl takes a longer path: it copies the layer, merges its records in,
 * opens and calculates the control layer, lets that layer's own check decide, and merges the
 * results back by ID. One checker sits in a process-wide slot bound to the current layers manager,
 * and LayerSolverHooks reaches it through lambdas installed at static initialisation.
 */
#include "lib/behaviour/LayerChecker.h"

#include <algorithm>

#include "lib/behaviour/LayerSolver.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/handbooks/ControlForm.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerFieldTypes.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SolveContext.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ParamValues.h"
#include "platform/db/QueryManager.h"
#include "platform/expr/Expression.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kAssignParamsEvent = "ПередачаПараметров";
constexpr const char* kAfterOpenEvent = "ПослеОткрытияДанныхСлоя";

// Attributes not set here keep the defaults of TLayerFieldAttrs.
TLayerFieldAttrs RuleField(const char* name, int type, int size) {
  TLayerFieldAttrs a;
  a.FieldName = name;
  a.FieldType = type;
  a.FieldSize = size;
  return a;
}

// Fields whose values a rule sees as text; every other field is a number.
bool IsTextField(const TField& field) {
  // Memo and blob fields count as text too, because Evaluate reads text operands with AsString and
  // other plain operands with AsFloat.
  switch (field.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftBlob:
      return true;
    default:
      return false;
  }
}

// A rule is kept when its value equals 1 (true counts as 1).
bool RuleKept(const Variant& value) {
  // A null result counts as a broken rule. Numbers must equal 1, so 2 breaks the rule. Text is
  // compared as text after trimming: " 1 " keeps the rule, "1.0" does not, although the number 1.0
  // does.
  if (value.IsClear()) return false;
  if (value.type() == VarType::Boolean) return value.AsBool();
  if (value.IsNumeric()) return value.AsDouble() == 1.0;
  const std::string text = Trim(value.AsString());
  return text == "1";
}

// Fires "ПередачаПараметров" on the layer with a parameter-passing event of
// the variant from the layer's context into target.
void PassParams(ILayer& layer, int assignVariant, const Ptr<IVariables>& target) {
  // The event object gives handlers both the source context and the target. FireEvent receives a
  // raw pointer, so the local bag has to hold the parameters until the call returns.
  auto event = Make<TAssignParamsEvent>(Query<IObject>(Ptr<ILayer>(&layer)), layer.GetContextParams(), target,
                                        assignVariant);
  Ptr<IParamValues> bag = NewParams({{kAssignParamsEventParam, Variant(Ptr<IInterface>(event))}});
  layer.FireEvent(kAssignParamsEvent, bag.get());
}

// Tests that the entry is present, not what it holds, so an entry set to 0 counts as well. A layer
// without a context answers false.
bool ContextHas(ILayer& layer, const char* name) {
  Ptr<IVariables> context = layer.GetContextParams();
  return context && context->Has(name);
}

}  // namespace

// ---------------------------------------------------------------------------
// TLayerControlRules

TLayerControlRules::TLayerControlRules() {
  SetCachedUpdates(true);
  // The field names must match the columns selected in Open and the names the executer looks up in
  // Init.
  CreateLayerField(*this, RuleField("ID", 1, 0));
  CreateLayerField(*this, RuleField("ControlRule", 3, 2048));
  CreateLayerField(*this, RuleField("ControlMessage", 3, 1024));
  CreateLayerField(*this, RuleField("SoftControl", 1, 0));
}

void TLayerControlRules::Open(int layerID) {
  // Tested before Close, so a call without a query manager leaves an already open rule set as it
  // was.
  if (!QueryManager()) throw Exception("TLayerControlRules.Open: объект не соединенен с базой данных");
  Close();
  GetSQLParams()->SetAsInteger("pLayerID", layerID);
  SetSQL("[PumpData] {select ID,ControlRule,ControlMessage,SoftControl from LayerControlRules where RecordIndex = "
         "~pLayerID}");
  // The qualified call picks the base's parameterless Open, which runs the query set above. The
  // layer ID is stored after it, so if the read throws, LayerID() still reports the former value,
  // -1 on a fresh object.
  TStaticSet::Open();
  layerID_ = layerID;
  // The index gives the order in which rules are compiled, and so the order of the joined messages
  // in Evaluate.
  SetIndexFieldNames("ID");
}

int TLayerControlRules::GetId() { return FieldByName("ID")->AsInteger(); }
std::string TLayerControlRules::GetCountrolRule() { return FieldByName("ControlRule")->AsString(); }
std::string TLayerControlRules::GetControlMessage() { return FieldByName("ControlMessage")->AsString(); }
int TLayerControlRules::GetSoftControl() { return FieldByName("SoftControl")->AsInteger(); }

// ---------------------------------------------------------------------------
// TLayerControlRulesExecuter

struct TLayerControlRulesExecuter::TCompiledRule {
  // Fields holds plain pointers into the checked layer's dataset, which owns the fields. After
  // that dataset's fields are rebuilt, Init must run again before the compiled rules are used.
  std::unique_ptr<TExpressionList> List;
  std::vector<TField*> Fields;  // by identifier index; nil for constants
  std::string Message;
  bool Soft = false;
};

// Both are defined here because TCompiledRule is only forward-declared in the header, and
// destroying the unique_ptr elements needs the complete type.
TLayerControlRulesExecuter::TLayerControlRulesExecuter() = default;
TLayerControlRulesExecuter::~TLayerControlRulesExecuter() = default;

TStaticSet* TLayerControlRulesExecuter::GetLayerData() {
  if (!layer_) throw Exception("TLayerControlRulesExecuter.GetLayerData: fLayer = nil");
  TStaticSet* data = layer_->GetData();
  if (!data) throw Exception("TLayerControlRulesExecuter.GetLayerData: у слоя " + layer_->GetAlias() + " нет данных");
  return data;
}

void TLayerControlRulesExecuter::Init(const Ptr<ILayer>& layer, TStaticSet* rules) {
  layer_ = layer;
  rules_ = rules;
  compiled_.clear();
  // Without an open rule set nothing is compiled. CheckData still goes on to Evaluate, which then
  // writes code 0 and an empty message into the records.
  if (!rules_ || !rules_->Active()) return;
  TStaticSet& data = *GetLayerData();
  TField* id = rules_->FieldByName("ID");
  TField* rule = rules_->FieldByName("ControlRule");
  TField* message = rules_->FieldByName("ControlMessage");
  TField* soft = rules_->FieldByName("SoftControl");
  for (rules_->First(); !rules_->Eof(); rules_->Next()) {
    auto compiled = std::make_unique<TCompiledRule>();
    // The callback resolves identifiers while the expression is compiled, so an unknown field is
    // reported here and not in the middle of writing results to records.
    compiled->List = CreateExpressionList(rule->AsString(), [&](TExprIdentifier& ident) {
      const std::string upper = UpperCase(ident.Name);
      // The two constants are tested before the field lookup and in any letter case, so a field
      // named True cannot be used in a rule.
      if (upper == "TRUE" || upper == "FALSE") {
        ident.IsConstant = true;
        ident.Value = Variant(upper == "TRUE" ? 1 : 0);
        return;
      }
      TField* field = data.FindField(ident.Name);
      if (!field)
        throw Exception("Неверно указано контрольное соотношение для слоя: поле с именем " + ident.Name +
                        " не найдено");
      // These kinds are already set when the callback runs and have their own branches in
      // Evaluate. Overwriting them with Text or Number would lose the null test or the boolean
      // reading.
      if (ident.Kind == TExprOperandKind::Boolean || ident.Kind == TExprOperandKind::NullTest) return;
      ident.Kind = IsTextField(*field) ? TExprOperandKind::Text : TExprOperandKind::Number;
    });
    // One slot per identifier, addressed by its index, so Evaluate needs no lookup by name for
    // each record. Slots of constants stay nil.
    compiled->Fields.assign(static_cast<std::size_t>(compiled->List->Count()), nullptr);
    for (int i = 0; i < compiled->List->Count(); ++i) {
      const TExprIdentifier& ident = compiled->List->Identifier(i);
      if (!ident.IsConstant) compiled->Fields[static_cast<std::size_t>(i)] = data.FindField(ident.Name);
    }
    compiled->Message = message->AsString();
    // A null SoftControl makes the rule hard; a nonzero number makes it soft.
    compiled->Soft = !soft->IsNull() && soft->AsInteger() != 0;
    compiled_.emplace_back(id->AsString(), std::move(compiled));
  }
}

// Writes the worst code over the rules and the messages of the broken ones. If a record keeps rule
// A, breaks soft rule B and breaks hard rule C, the codes 1, 2 and 3 give 3, and the text is B's
// message, "; " and C's message. With no rules the code stays 0.
void TLayerControlRulesExecuter::Evaluate(TStaticSet& data) {
  TField* result = data.FieldByName("ControlResult");
  TField* message = data.FieldByName("ControlMessage");
  const bool resultReadOnly = result->ReadOnly(), messageReadOnly = message->ReadOnly();
  result->SetReadOnly(false);
  message->SetReadOnly(false);
  // Puts the read-only flags back on return and on an exception alike, since a calculation or a
  // post below may throw.
  struct TRestore {
    TField* r;
    TField* m;
    bool rr, mr;
    ~TRestore() {
      r->SetReadOnly(rr);
      m->SetReadOnly(mr);
    }
  } restore{result, message, resultReadOnly, messageReadOnly};
  for (data.First(); !data.Eof(); data.Next()) {
    int code = 0;
    std::string text;
    for (const auto& [id, rule] : compiled_) {
      const Variant value = CalcExpressionList(*rule->List, [&](const TExprIdentifier& ident) -> Variant {
        TField* field = rule->Fields[static_cast<std::size_t>(ident.Index)];
        if (!field) return Variant::Null();
        if (ident.Kind == TExprOperandKind::Text) return Variant(field->AsString());
        // A null test needs to know only whether there is a value, so any stored value, 0
        // included, is passed as 1.
        if (ident.Kind == TExprOperandKind::NullTest) return field->IsNull() ? Variant::Null() : Variant(1);
        if (ident.Kind == TExprOperandKind::Boolean) return Variant(field->AsFloat() != 0 ? 1 : 0);
        return Variant(field->AsFloat());
      });
      const int ruleCode = RuleKept(value) ? 1 : (rule->Soft ? 2 : 3);
      code = std::max(code, ruleCode);
      if (ruleCode > 1) {
        if (!text.empty()) text += "; ";
        text += rule->Message;
      }
    }
    data.Edit();
    try {
      result->SetValue(Variant(code));
      message->SetAsString(text);
      data.Post();
    } catch (...) {
      // Takes the record out of edit mode before the error goes on to the caller.
      data.Cancel();
      throw;
    }
  }
}

// Decides from the codes written by Evaluate, so it must run after it. Codes 0, 1 and 2 and null
// pass, the first 3 ends the scan with false, and a view without records passes.
bool TLayerControlRulesExecuter::Answer(TStaticSet& data) {
  const bool filtered = data.Filtered();
  const bool onlyControlling = layer_->GetOnlyControllingRecords();
  struct TRestore {
    ILayer& layer;
    TStaticSet& data;
    bool filtered, only;
    // Filtered is restored last, so the saved state holds whatever the layer's setter did to the
    // view. Exceptions are swallowed because one leaving a destructor during unwinding would end
    // the program.
    ~TRestore() {
      try {
        layer.SetOnlyControllingRecords(only);
        data.SetFiltered(filtered);
      } catch (...) {
      }
    }
  } restore{*layer_, data, filtered, onlyControlling};
  layer_->SetOnlyControllingRecords(!ContextHas(*layer_, kControlAllRecordsParam));
  TField* result = data.FieldByName("ControlResult");
  for (data.First(); !data.Eof(); data.Next())
    if (!result->IsNull() && result->AsInteger() == 3) return false;
  return true;
}

// Evaluate runs before Answer switches the layer to the records under control, so results are
// written under the view the caller had set.
bool TLayerControlRulesExecuter::CheckData(const Ptr<ILayer>& layer, TStaticSet* rules) {
  Init(layer, rules);
  TStaticSet& data = *GetLayerData();
  Evaluate(data);
  return Answer(data);
}

// ---------------------------------------------------------------------------
// TLayerChecker

TLayerChecker::TLayerChecker(TLayersManager* manager) : manager_(manager) {}

// Clearing twice, here and in DoFinalize, does no harm: the second pass finds an empty cache.
TLayerChecker::~TLayerChecker() { ClearCache(); }

void TLayerChecker::DoFinalize() {
  ClearCache();
  sources_ = nullptr;
  queryManager_ = nullptr;
  TBaseObject::DoFinalize();
}

// The returned pointer belongs to the cache and must not be kept across ClearCache, which
// finalizes the set. A set without rules is cached as well, while a read that throws stores
// nothing, so the next request reads again.
TLayerControlRules* TLayerChecker::GetLayerControlRules(int layerID) {
  for (const Ptr<TLayerControlRules>& rules : cache_)
    if (rules->LayerID() == layerID) return rules.get();
  auto rules = Make<TLayerControlRules>();
  rules->SetQueryManager(queryManager_);
  rules->Open(layerID);
  // The rules stay in memory: no query manager is kept with them.
  rules->SetQueryManager(nullptr);
  cache_.push_back(rules);
  return rules.get();
}

void TLayerChecker::ClearCache() {
  for (const Ptr<TLayerControlRules>& rules : cache_) rules->Finalize();
  cache_.clear();
}

// Compiled rules live for this one check; only the rule set itself is cached between checks.
bool TLayerChecker::CheckLayerData(ILayer& layer, int layerID) {
  TLayerControlRulesExecuter executer;
  return executer.CheckData(Ptr<ILayer>(&layer), GetLayerControlRules(layerID));
}

bool TLayerChecker::DoControl(bool showForm, const Ptr<ILayer>& layer, const Ptr<ILayer>& controlLayer,
                              const Ptr<TInterfaceMap>& sources) {
  // With either layer absent there is nothing to control, and the control counts as passed.
  if (!layer || !controlLayer) return true;
  TLayersManager* manager = manager_;
  // Holds a reference to a looked-up manager for the whole call, because the code below works
  // through the plain pointer.
  Ptr<TLayersManager> found;
  if (!manager) {
    found = FindLayersManager();
    manager = found.get();
  }
  if (!manager) throw Exception("TLayerChecker.DoControl: менеджер слоёв не создан");
  TStaticSet* layerData = layer->GetData();
  if (!layerData) throw Exception("TLayerChecker.DoControl: у слоя " + layer->GetAlias() + " нет данных");

  // 1. The copy of the checked layer, with the data-forming pipeline and
  // the version listeners.
  Ptr<ILayer> copy;
  manager->CreateLayer(layer->GetDescription(), copy);
  // The copy goes on without the pipeline when no creator is registered or the creator returns
  // nil. The same registration is tested again below to choose how the control layer is
  // calculated.
  if (TLayerHandlerCreator pipeline = GetLayerHandlerCreator("TFormCalcPipeDescription"))
    if (Ptr<IController> c = pipeline(*copy)) copy->ConnectController(layerevents::kCalcPipeDescription, c);
  if (TLayerHandlerRoutine versions = GetLayerHandlerRoutine("ConnectVersionSystemToLayer")) versions(*copy);

  Ptr<IVariables> ctx = CoVariables::Create();
  // These parameters are used when the copy is opened from the database; records taken from a
  // source layer do not need them.
  PassParams(*layer, 4, ctx);

  TStaticSet* copyData = copy->GetData();
  // The dataset is closed before the field is added. The merge of the checked records below writes
  // 1 into it.
  if (!copyData->FindField(kControlRecordFlagField)) {
    copyData->Close();
    CreateLayerField(*copyData, RuleField(kControlRecordFlagField, 1, 0));
  }

  // 2. The copy's records: an open layer of its alias among the sources,
  // else the database.
  Ptr<ILayer> given;
  if (sources && sources->Contains(copy->GetAlias())) given = Query<ILayer>(sources->Get(copy->GetAlias()));
  if (given && given->GetData() && given->GetData()->Active()) {
    copy->OpenEmpty();
    copyData->GroupData(given->GetData(), "keys=ID");
  } else {
    copy->Open(ctx, true);
  }
  // The checked records, unsaved edits included, marked as under control.
  copyData->GroupData(layerData, "keys=ID;ControlResult=1;ControlMessage=\"\";_ControlRecordFlag=1");
  // Resets the checked layer to "kept, no message" before the control runs, so results of an
  // earlier run do not survive. With insert=false, a copy holding IDs 5, 6 and 7 updates 5 and 7
  // of a layer that has just those two and does not add 6.
  layerData->GroupData(copyData, "keys=ID;insert=false;default=false;ControlResult=1;ControlMessage=\"\"");

  // 3. The control layer over the copy.
  Ptr<IVariables> ctx2 = CoVariables::Create();
  ctx2->SetValue(kControlLayerAliasParam, Variant(controlLayer->GetAlias()));
  PassParams(*layer, 2, ctx2);
  auto* control = dynamic_cast<TLayer*>(controlLayer.get());
  if (!control) throw EIllegalArgumentException("TLayerChecker", "DoControl", "контрольный слой не является слоем TLayer");
  // The event is held back while the control layer opens, since its records are not calculated
  // yet. It is fired by hand after the calculation, once the former disabled state is back on both
  // the normal and the exception path.
  Ptr<IControllerDelegate> afterOpen = controlLayer->GetDelegate(kAfterOpenEvent);
  const bool wasDisabled = afterOpen && afterOpen->Get_Disabled();
  if (afterOpen) afterOpen->SetDisabled(true);
  try {
    controlLayer->Open(ctx2, false);
    bool used = false;
    // The calculation gets an empty map rather than nil when the caller has no sources.
    const Ptr<TInterfaceMap> map = sources ? sources : Make<TInterfaceMap>();
    if (GetLayerHandlerCreator("TFormCalcPipeDescription") || !controlLayer->IsCalculatedLayer()) {
      control->Calculate(copy, map, showForm, used);
    } else {
      // Without the data-forming pipeline a calculated control layer is
      // calculated as the pipeline's formulas step does it: by the solver,
      // in a fresh solve context.
      auto context = Make<TLayerSolveContext>();
      // Analysis is switched on when a form is to be shown. The context stays with the control
      // layer after this call, and ControlLayerData empties its source list later.
      context->SetConsistAnalizeMode(showForm);
      controlLayer->SetSolveContext(Ptr<ILayerSolveContext>(context));
      GetLayerSolver().Calculate(*controlLayer, copy, used, map);
    }
  } catch (...) {
    if (afterOpen) afterOpen->SetDisabled(wasDisabled);
    throw;
  }
  if (afterOpen) afterOpen->SetDisabled(wasDisabled);
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(controlLayer))}});
  controlLayer->FireEvent(kAfterOpenEvent, bag.get());

  // 4. The control layer's own rules decide; their results go back into
  // the copy and from there into the checked layer.
  if (ContextHas(*layer, kControlAllRecordsParam))
    controlLayer->GetContextParams()->SetValue(kControlAllRecordsParam, Variant(1));
  // The answer is kept aside so that results are merged back whether or not the control passed.
  const bool ok = controlLayer->CheckData();
  // Rows are matched by ID again without inserting. Taking the maximum keeps the worst code: if
  // rows of one ID carry 1 and 3, the result is 3.
  layerData->GroupData(copyData,
                       "keys=ID;insert=false;default=false;ControlResult=max(ControlResult);"
                       "ControlMessage=sum(ControlMessage)");
  return ok;
}

bool TLayerChecker::ControlLayerData(const Ptr<ILayer>& layer, int controlLayerID, TfControlForm* form,
                                     bool alwaysShow, const Ptr<TInterfaceMap>& sources, int editMode,
                                     Ptr<ILayer>* controlLayerOut) {
  TLayersManager* manager = manager_;
  Ptr<TLayersManager> found;
  if (!manager) {
    found = FindLayersManager();
    manager = found.get();
  }
  if (!manager) throw Exception("TLayerChecker.ControlLayerData: менеджер слоёв не создан");
  Ptr<ILayer> control;
  manager->CreateLayer(Variant(controlLayerID), control);
  if (!control)
    throw Exception("TLayerChecker.ControlLayerData: контрольный слой " + std::to_string(controlLayerID) +
                    " не создан");
  // The answer returned at the end is that of this first run; refreshes made from the form do not
  // change it.
  const bool ok = DoControl(form != nullptr, layer, control, sources);
  if (form && (alwaysShow || !ok)) {
    control->SetEditMode(0);
    const TLayerEditMode kept = layer->GetEditMode();
    form->OnRefresh = [this](TfControlForm& f) { RefreshControl(f); };
    // The refresh callback receives nothing but the form, so the sources wait in a member for
    // RefreshControl while the form is shown.
    sources_ = sources;
    struct TRestore {
      TLayerChecker& checker;
      ILayer& layer;
      TLayerEditMode mode;
      TfControlForm& form;
      // The callback captures this checker, so it is taken off the form once ShowControlForm
      // returns or throws, together with the kept sources and the temporary edit mode.
      ~TRestore() {
        checker.sources_ = nullptr;
        try {
          layer.SetEditMode(mode);
        } catch (...) {
        }
        form.OnRefresh = nullptr;
      }
    } restore{*this, *layer, kept, *form};
    // A layer that was not editable (mode 0) stays so, whatever editMode asks for.
    if (kept != 0) layer->SetEditMode(static_cast<TLayerEditMode>(editMode));
    form->ShowControlForm(control, layer);
  }
  // A caller that takes the control layer gets it with its solve context intact. Otherwise the
  // context's source list is emptied, as the layer is not handed out.
  if (controlLayerOut) {
    *controlLayerOut = control;
  } else if (Ptr<ILayerSolveContext> context = control->GetSolveContext()) {
    context->ClearSourceLayersList();
  }
  return ok;
}

void TLayerChecker::RefreshControl(TfControlForm& form) {
  DoControl(true, form.GetSourceLayer(), form.GetControlLayer(), sources_);
}

// ---------------------------------------------------------------------------
// The checker of the process

namespace {

// The owner pointer is compared with the current manager and not dereferenced, so it may outlast
// the manager it names.
struct TCheckerSlot {
  Ptr<TLayerChecker> checker;
  TLayersManager* owner = nullptr;
};

TCheckerSlot& Slot() {
  static TCheckerSlot slot;
  // The comma expression turns the registration into the initialiser of a static, so it happens
  // once, on the first use of the slot.
  static const bool reset = (RegisterGlobalReset([] {
                               if (slot.checker) slot.checker->Finalize();
                               slot.checker = nullptr;
                               slot.owner = nullptr;
                             }),
                             true);
  (void)reset;
  return slot;
}

}  // namespace

TLayerChecker& GetLayerChecker() {
  TCheckerSlot& s = Slot();
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw Exception("GetLayerChecker: менеджер слоёв не создан");
  // A manager made where a freed one was is another manager: its query
  // manager tells them apart.
  const bool stale = s.checker && s.owner == manager.get() &&
                     s.checker->QueryManager().get() != Ptr<IInterface>(manager->GetQueryManager()).get();
  if (!s.checker || s.owner != manager.get() || stale) {
    // The old checker is finalized first, which drops its cached rules and its query manager
    // before the slot is given the new one.
    if (s.checker) s.checker->Finalize();
    s.checker = Make<TLayerChecker>(manager.get());
    s.owner = manager.get();
    s.checker->SetQueryManager(Ptr<IInterface>(manager->GetQueryManager()));
    // The manager's refresh drops the rule sets; a new query manager is
    // the checker's from then on.
    auto& hooks = LayersManagerHooks();
    // The former handler is copied into the new one and called first, so other services keep
    // receiving the event. The lambda looks the checker up when it runs instead of capturing it,
    // because the slot may hold another one by then.
    auto refresh = hooks.RefreshServices;
    hooks.RefreshServices = [refresh](TLayersManager& m) {
      if (refresh) refresh(m);
      if (Ptr<TLayerChecker> checker = FindLayerChecker()) checker->ClearCache();
    };
    auto changed = hooks.QueryManagerChanged;
    hooks.QueryManagerChanged = [changed](TLayersManager& m, const Ptr<TQueryManager>& qm) {
      if (changed) changed(m, qm);
      if (Ptr<TLayerChecker> checker = FindLayerChecker()) checker->SetQueryManager(Ptr<IInterface>(qm));
    };
  }
  return *s.checker;
}

// Creates nothing, unlike GetLayerChecker, and answers nil when the slot's checker belongs to
// another manager. The manager's hooks rely on this to avoid making a checker just to clear it.
Ptr<TLayerChecker> FindLayerChecker() {
  TCheckerSlot& s = Slot();
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!s.checker || !manager || s.owner != manager.get()) return nullptr;
  return s.checker;
}

// ---------------------------------------------------------------------------
// What the layer, the layer operations and the type library ask of the
// checker.

namespace {

// Parameters that are not interfaces, or whose interface is not a layer, are left out. Nil
// parameters give an empty map, not nil.
Ptr<TInterfaceMap> SourcesOf(IParamValues* params) {
  auto map = Make<TInterfaceMap>();
  if (!params) return map;
  for (const std::string& name : params->GetNames()) {
    const Variant v = params->Get_Value(name);
    if (!v.IsInterface()) continue;
    if (Ptr<ILayer> layer = Query<ILayer>(v.AsInterface())) map->Put(name, layer);
  }
  return map;
}

// Runs during static initialisation, when no manager need exist, so the lambdas look it up at call
// time. Without one, a data check passes and the rule count is 0, while the other three hooks
// raise through GetLayerChecker.
const bool kCheckerHooksSet = [] {
  TLayerSolverHooks& hooks = LayerSolverHooks();
  hooks.CheckLayerData = [](ILayer& layer, int layerId) {
    if (!FindLayersManager()) return true;
    return GetLayerChecker().CheckLayerData(layer, layerId);
  };
  hooks.ControlRulesCount = [](int layerId) {
    if (!FindLayersManager()) return 0;
    return GetLayerChecker().GetLayerControlRules(layerId)->RecordCount();
  };
  hooks.GetLayerControlRules = [](int layerId) -> TStaticSet* {
    return GetLayerChecker().GetLayerControlRules(layerId);
  };
  hooks.DoControl = [](bool analyse, ILayer& layer, const std::vector<std::pair<std::string, Ptr<ILayer>>>& sources,
                       ILayer& controlLayer) {
    auto map = Make<TInterfaceMap>();
    for (const auto& [name, source] : sources) map->Put(name, source);
    return GetLayerChecker().DoControl(analyse, Ptr<ILayer>(&layer), Ptr<ILayer>(&controlLayer), map);
  };
  hooks.ControlLayerData = [](ILayer& layer, int controlLayerId, int mode, IParamValues* params, bool showForm,
                              const Ptr<IInterface>& form) {
    // Stays nil when no form is given or the object is not a TControlFormObject; the control then
    // runs and nothing is shown.
    TfControlForm* shown = nullptr;
    if (form)
      if (auto* object = dynamic_cast<TControlFormObject*>(Query<IControlForm>(form).get())) shown = object->Form();
    return GetLayerChecker().ControlLayerData(Ptr<ILayer>(&layer), controlLayerId, shown, showForm,
                                              SourcesOf(params), mode);
  };
  return true;
}();

}  // namespace

}  // namespace vt
