// The calculation layer of a summary form (alias "<form>.$Calc"): its
// description derived from the form's, the passing of the form's context to
// the sources, and the computation that filling, control and balancing of
// summary forms share.

#include <algorithm>
#include <cstdlib>

#include "lib/behaviour/CalcEntry.h"
#include "lib/behaviour/LayerSolver.h"
#include "lib/behaviour/TakeFromText.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/GeneralUtils.h"
#include "lib/layer/GroupDataSet.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/SolveContext.h"
#include "lib/modifications/SummaryLayers.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// These switches are set to 1 in the calculation layer's own context by ComputeSummaryCalcLayer:
// this one for every caller, the defaults for all but balancing, the links and the unaccepted
// choice for a full refill.
constexpr const char* kSummaryCalcSolverOff = "$Solver.ОтключитьОптимизацию";
constexpr const char* kSummaryCalcDefaults = "$Solver.ПроставитьЗначенияПоУмолчанию";
constexpr const char* kSummaryCalcLinks = "$Solver.УстановитьСвязи";
constexpr const char* kSummaryCalcUnaccepted = "$Solver.РазрешитьВыборНепринятых";
// Every field made by appendField gets this same position. The form's own positions are rounded
// down to multiples of 10000000 in fieldPass, and this value is itself such a multiple.
constexpr int kSummaryCalcGeneratedPosition = 990000000;
// Counted in characters, not bytes, and with the two quotes around the formula; reaching it makes
// checkFormulaLength move the sum to a field of its own.
constexpr std::size_t kSummaryCalcFormulaLimit = 500;

std::string SummaryCalcNotFound(const std::string& alias) {
  return "Не найдено описание сводной формы \"" + alias + "\"";
}

// A text that names a field: a quoted constant or a number stands for itself.
bool SummaryCalcIsConstant(const std::string& value) {
  // Only the first character decides: 'A', "A", 12 and -5 are constants, while КОД is a field. An
  // empty text is no constant, so an empty source field in a key mapping still goes to the field
  // check.
  if (value.empty()) return false;
  const char c = value.front();
  return c == '\'' || c == '"' || (c >= '0' && c <= '9') || c == '-';
}

bool SummaryCalcHasField(ILayerDescription& description, const std::string& name) {
  Ptr<ILayerFieldsDescription> fields = description.GetFieldsDescription();
  return fields && fields->Locate("FieldName", Variant(name), loCaseInsensitive);
}

// One build of a calculation layer description.
class TSummaryCalcBuild {
 public:
  TSummaryCalcBuild(TLayersManager& manager, TSummaryTableInfoDef& info) : manager_(manager), info_(info) {
    alias_ = info_.GetLayerAlias();
  }

  // Works on a clone of the form's description in a fixed order: rename the layer, strip and mark
  // the fields, let each source turn marked fields into keys and sums, drop those still marked,
  // then register. An exception before the registration leaves the manager's prototypes as they
  // were.
  void Run() {
    Ptr<ILayer> summary;
    manager_.CreateLayer(Variant(alias_), 0, summary);
    Ptr<ILayerDescription> own = summary->GetDescription();
    if (!own) throw Exception(SummaryCalcNotFound(alias_));
    description_ = own->CloneDescription();
    fields_ = description_->GetFieldsDescription();
    changeDescription(summary->GetLayerID());
    fieldPass();

    TAssignSourceParamsByMapping::TContextMap contextMap;
    Ptr<IList> sources = info_.GetSources();
    const std::string designationField = info_.GetSourceFieldName();
    for (int i = 0; sources && i < sources->Count(); ++i) {
      Ptr<TSummaryTableSourceDef> source = Query<TSummaryTableSourceDef>(sources->Get(i).AsItf<IInterface>());
      if (!source) continue;
      // An unknown source layer throws here. A null result means that the layer is known but has
      // no prototype or description to look into, and then the checks of its fields below are
      // skipped.
      Ptr<ILayerDescription> sourceDescription = checkSource(*source);
      for (const auto& [summaryField, sourceField] : source->GetKeyMap()) {
        checkKeyField(summaryField);
        if (sourceDescription && !SummaryCalcIsConstant(sourceField))
          checkSourceField(*sourceDescription, source->GetSourceAlias(), sourceField);
      }
      // Each pair yields one generated field that reads the source, and its name is added to the
      // formula of the form's field. With two sources for one field, the first gives S0 and the
      // second S1, and the formula ends as "S0+S1".
      for (const auto& [summaryField, sourceField] : source->GetSumMap()) {
        if (sourceDescription && !sourceField.empty())
          checkSourceField(*sourceDescription, source->GetSourceAlias(), sourceField);
        const std::string s = addSourceSumField(*source, sourceField, designationField);
        appendSum(summaryField, s);
      }
      if (!source->GetParameterMapping().empty()) {
        if (sourceDescription)
          for (const TGetInFieldItem& item : ParseGetInFieldMapping(source->GetParameterMapping()))
            if (!SummaryCalcIsConstant(item.Source))
              checkSourceField(*sourceDescription, source->GetSourceAlias(), item.Source);
        addParameterMapping(*source, designationField);
      }
      parseContextMapping(contextMap, source->GetSourceAlias(), source->GetContextMapping());
    }
    // Done after the sources, so the designation field ends with the key role even if a mapping
    // gave it another one.
    if (!designationField.empty()) checkKeyField(designationField);
    // Has to follow all the mappings: until then a marked field may still be claimed as a key or a
    // sum, and once deleted it could no longer be located.
    removeMarked();

    Ptr<ILayer> prototype;
    const std::string calcAlias = TSummaryLayersHelper::CalcAlias(alias_);
    // The prototype can be there already while the object factory does not support the alias;
    // CheckCalcLayerInLayersManager builds again in that case, and the registration then has to
    // replace it.
    const bool replace = manager_.GetPrototypeByID(Variant(calcAlias)) != nullptr;
    manager_.RegisterPrototype(description_, replace, true, prototype);
    // Without any context mapping no controller is connected. The map is moved into the
    // controller, so it must not be used after this.
    if (!contextMap.empty() && prototype)
      prototype->ConnectController(kPassParamsEvent,
                                   Ptr<IController>(Make<TAssignSourceParamsByMapping>(std::move(contextMap))));
  }

 private:
  void changeDescription(int summaryId) {
    TStaticSet* rows = description_->GetData();
    if (!rows) throw Exception(SummaryCalcNotFound(alias_));
    const std::string calcAlias = TSummaryLayersHelper::CalcAlias(alias_);
    // The alias column may be narrower than the alias with its suffix.
    if (auto* group = dynamic_cast<TGroupDataSet*>(description_.get()))
      if (TField* f = rows->FindField("Alias"); f && f->Size() > 0 && f->Size() < static_cast<int>(Utf8Length(calcAlias)))
        group->EnlargeStrField(f, static_cast<int>(Utf8Length(calcAlias)));
    rows->First();
    rows->Edit();
    rows->FieldByName("Alias")->SetAsString(calcAlias);
    // The negated identifier ties the calculation layer to its form and keeps the two apart: a
    // form with ID 120 gives -120.
    rows->FieldByName("ID")->SetAsInteger(-summaryId);
    rows->FieldByName("TableName")->SetAsString("CalcData");
    rows->FieldByName("ReadOnly")->SetAsInteger(1);
    if (TField* macros = rows->FindField("MacrosName")) macros->SetAsString("");
    rows->Post();
  }

  // Fields that cannot be computed go; the others lose their formulas and
  // links and are marked (-2) until a mapping makes them keys or sums.
  void fieldPass() {
    struct TRow {
      std::string name;
      int role, type;
    };
    // The rows are listed first because the second loop edits and deletes them, which would
    // disturb a walk over the same cursor. For the same reason each one is found again by name.
    std::vector<TRow> rows;
    for (fields_->First(); !fields_->GetEOF(); fields_->Next())
      rows.push_back({fields_->GetFieldName(), fields_->GetFieldRole(), fields_->GetFieldType()});
    for (const TRow& r : rows) {
      if (!fields_->Find(r.name)) continue;
      // The fields generated later carry roles 3 and 5 themselves; they escape this test because
      // they are appended after the pass.
      const bool dropped = r.role == 3 || r.role == 4 || r.role == 5 ||
                           (r.type >= 13 && r.type <= 17) || r.type == 19;
      if (dropped) {
        fields_->Delete();
        continue;
      }
      fields_->Edit();
      fields_->SetFormula("");
      if (TField* linked = fields_->FindField("LinkedField")) linked->Clear();
      fields_->SetHandlerName("");
      fields_->SetLinkedName("");
      fields_->SetRequired(false);
      const int position = fields_->GetFieldPosition();
      // Rounds the position down to a multiple of 10000000, for example 120000345 to 120000000.
      fields_->SetFieldPosition(position - position % 10000000);
      // A field whose role is zero or negative keeps it, so unless that role is already -2 it
      // stays in the description even when no mapping names it.
      if (r.role > 0) fields_->SetFieldRole(-2);
      fields_->Post();
    }
    commitFields();
  }

  void commitFields() {
    if (TStaticSet* data = fields_->GetData(); data && data->CachedUpdates()) data->CommitUpdates();
  }

  void removeMarked() {
    // Names are collected before deleting, so that the walk does not run over rows that vanish
    // under it.
    std::vector<std::string> marked;
    for (fields_->First(); !fields_->GetEOF(); fields_->Next())
      if (fields_->GetFieldRole() == -2) marked.push_back(fields_->GetFieldName());
    for (const std::string& name : marked)
      if (fields_->Find(name)) fields_->Delete();
    commitFields();
  }

  std::string missingField(const std::string& name) const {
    return "Не найдено поле \"" + name + "\" в сводной форме \"" + alias_ + "\"";
  }

  // Leaves the cursor on the field for the caller's Edit, so nothing that moves the cursor may
  // come between the two. An empty or unknown name throws and ends the build.
  void locate(const std::string& name) {
    if (name.empty() || !fields_->Locate("FieldName", Variant(name), loCaseInsensitive))
      throw Exception(missingField(name));
  }

  // The last call decides the role: a field made a key here and later passed to appendSum ends as
  // a sum, and the other way round.
  void checkKeyField(const std::string& name) {
    locate(name);
    fields_->Edit();
    fields_->SetFieldRole(1);
    fields_->Post();
  }

  // The source layer must exist and the fields a formula takes from it must
  // be its own: a mapping never reaches further than the layers it names.
  Ptr<ILayerDescription> checkSource(TSummaryTableSourceDef& source) {
    const std::string sourceAlias = source.GetSourceAlias();
    if (Trim(sourceAlias).empty() || manager_.GetLayerIDByAlias(sourceAlias, true) == -1)
      throw Exception("Не найден слой \"" + sourceAlias + "\" источника сводной формы \"" + alias_ + "\"");
    Ptr<ILayer> prototype = manager_.GetLayerPrototype(Variant(sourceAlias));
    return prototype ? prototype->GetDescription() : nullptr;
  }

  void checkSourceField(ILayerDescription& description, const std::string& sourceAlias, const std::string& name) {
    if (!SummaryCalcHasField(description, name))
      throw Exception("Не найдено поле \"" + name + "\" в слое \"" + sourceAlias + "\" источника сводной формы \"" +
                      alias_ + "\"");
  }

  // The key argument: the key mapping as written and, when the form marks
  // the rows of each source, the designation as a literal of the filter
  // language (its apostrophes doubled).
  static std::string keys(TSummaryTableSourceDef& source, const std::string& designationField) {
    std::string text = source.GetSourceKeyMapping();
    if (!designationField.empty())
      text += "," + designationField + "=" + GetFilterValueText(Variant(source.GetSourceToken()));
    return text;
  }

  void appendField(const std::string& name, int type, int role, const std::string& aggregate,
                   const std::string& formula, int width, bool hidden) {
    fields_->Append();
    // Counts down from zero, so the generated fields get -1, -2 and so on, distinct within one
    // build.
    fields_->SetID(--generatedId_);
    fields_->SetFieldName(name);
    fields_->SetDisplayLabel(name);
    fields_->SetDBName(name);
    fields_->SetFieldType(type);
    fields_->SetFieldRole(role);
    if (!aggregate.empty()) fields_->SetAggregateFunc(aggregate);
    fields_->SetFormula(formula);
    fields_->SetFieldPosition(kSummaryCalcGeneratedPosition);
    if (width > 0) fields_->SetWidth(width);
    if (hidden) fields_->SetHidden(true);
    fields_->Post();
  }

  std::string addSourceSumField(TSummaryTableSourceDef& source, const std::string& sourceField,
                                const std::string& designationField) {
    const std::string name = "S" + std::to_string(sCounter_++);
    // The formula takes the field from the source by the shared key text and under the source's
    // filter. The generated field sums what it gets, and the form's field then refers to it by
    // name.
    const std::string formula =
        FormatGetIn(source.GetSourceAlias(), sourceField, keys(source, designationField), true, source.GetFilter());
    appendField(name, 4, 3, "sum", formula, 100, false);
    return name;
  }

  void appendSum(const std::string& summed, const std::string& s) {
    // Located anew because appendField has just left the cursor on the generated field.
    locate(summed);
    fields_->Edit();
    fields_->SetFieldRole(2);
    std::string formula = fields_->GetFormula();
    // The formula is kept as a quoted text. A further term replaces the closing quote: "S0" loses
    // its last character, then gets +S1 and a new quote, giving "S0+S1".
    if (formula.empty()) formula = "\"" + s + "\"";
    else formula = formula.substr(0, formula.size() - 1) + "+" + s + "\"";
    fields_->SetFormula(formula);
    fields_->Post();
    checkFormulaLength(summed);
  }

  // Keeps the formula of a summed field short by moving a long sum into a new field. With a single
  // summed field, S0 to S121 make 501 characters with the quotes, so S122 takes the whole sum, the
  // field's formula becomes "S122", and the next source makes it "S122+S123".
  void checkFormulaLength(const std::string& summed) {
    locate(summed);
    const std::string formula = fields_->GetFormula();
    if (Utf8Length(formula) < kSummaryCalcFormulaLimit) return;
    const std::string inner = formula.substr(1, formula.size() - 2);
    const std::string name = "S" + std::to_string(sCounter_++);
    // Edited and posted before appendField, which moves the cursor to a new row.
    fields_->Edit();
    fields_->SetFormula("\"" + name + "\"");
    fields_->Post();
    // Gets no aggregate, unlike the fields that read a source: its terms are sums already.
    appendField(name, 4, 3, "", "\"" + inner + "\"", 0, false);
  }

  void addParameterMapping(TSummaryTableSourceDef& source, const std::string& designationField) {
    // One hidden field per source carries the whole parameter mapping, instead of one field for
    // each of its items.
    const std::string name = "D" + std::to_string(dCounter_++);
    const std::string mapping = source.GetParameterMapping();
    appendField(name, 1, 5, "sum",
                FormatGetInSingle(source.GetSourceAlias(), mapping, keys(source, designationField), false,
                                  source.GetFilter(), 1),
                0, true);
    // The left side of each item names the field of the form that is filled, and it becomes a key;
    // otherwise it would stay marked and removeMarked would delete it. Blank items are passed
    // over.
    for (const std::string& item : CommaTextToStrings(mapping))
      if (!Trim(item).empty()) checkKeyField(Trim(GetStrName(item)));
  }

  static void parseContextMapping(TAssignSourceParamsByMapping::TContextMap& map, const std::string& sourceAlias,
                                  const std::string& text) {
    // A blank mapping leaves an earlier one for the same source in place, while a filled one
    // replaces it. Aliases are compared without case, so each source has one entry at most.
    if (Trim(text).empty()) return;
    TSummaryNameMap pairs = ParseSummaryCommaTextMapping(text);
    for (auto& [alias, m] : map)
      if (SameText(alias, sourceAlias)) {
        m = std::move(pairs);
        return;
      }
    map.emplace_back(sourceAlias, std::move(pairs));
  }

  TLayersManager& manager_;
  TSummaryTableInfoDef& info_;
  std::string alias_;
  Ptr<ILayerDescription> description_;
  Ptr<ILayerFieldsDescription> fields_;
  int sCounter_ = 0, dCounter_ = 0, generatedId_ = 0;
};

Ptr<TLayersManager> SummaryCalcManager() {
  Ptr<TLayersManager> m = FindLayersManager();
  if (!m) throw Exception("TSummaryLayersHelper: нет менеджера слоёв");
  return m;
}

// Aliases being built now: a build that asks the manager for its own alias
// finds nothing instead of building again.
std::vector<std::string>& SummaryCalcBuilding() {
  static std::vector<std::string> building;
  return building;
}

// The layers manager's way to a calculation layer it does not know yet.
bool SummaryCalcBuildOnRequest(TLayersManager& manager, const std::string& alias) {
  // Answers false, so that the manager goes on without a layer, when the alias is no longer than
  // the suffix, does not end in it, is being built already, or names no known layer or summary
  // form. Errors of the build itself are thrown on to the caller.
  const std::size_t suffix = std::string_view(kSummaryCalcSuffix).size();
  if (alias.size() <= suffix || alias.compare(alias.size() - suffix, suffix, kSummaryCalcSuffix) != 0) return false;
  auto& building = SummaryCalcBuilding();
  for (const std::string& b : building)
    if (SameText(b, alias)) return false;
  const std::string summaryAlias = alias.substr(0, alias.size() - suffix);
  if (manager.GetLayerIDByAlias(summaryAlias, true) == -1) return false;
  Ptr<TSummaryTableInfoDef> info = FindSummaryInfo(summaryAlias);
  if (!info) return false;
  Make<TSummaryLayersHelper>()->CheckCalcLayerInLayersManager(*info);
  return true;
}

// Answers null alike for missing parameters, an absent value and a cleared one, so callers need a
// single test.
Ptr<IList> SummaryCalcSourcesList(IParamValues* params) {
  if (!params || !params->CheckValue("Источники")) return nullptr;
  const Variant v = params->Get_Value("Источники");
  if (v.IsClear()) return nullptr;
  return Query<IList>(v.AsItf<IInterface>());
}

Ptr<ILayer> SummaryCalcEmptyLayer(ILayer& like, const Variant& key) {
  // The manager of the given layer is preferred; the common one serves when that layer has none of
  // this type.
  Ptr<TLayersManager> manager = Query<TLayersManager>(like.GetManager());
  if (!manager) manager = SummaryCalcManager();
  Ptr<ILayer> fresh;
  manager->CreateLayer(key, 1, fresh);
  fresh->OpenEmpty();
  return fresh;
}

}  // namespace

// ---- the helper ------------------------------------------------------------------

Ptr<ILayer> TSummaryLayersHelper::CreateSummaryCalcLayer(const std::string& summaryAlias) {
  Ptr<TSummaryTableInfoDef> info = FindSummaryInfo(summaryAlias);
  if (!info) throw Exception(SummaryCalcNotFound(summaryAlias));
  // The prototype has to be registered before the manager can create a layer by the calculation
  // alias.
  CheckCalcLayerInLayersManager(*info);
  Ptr<ILayer> layer;
  SummaryCalcManager()->CreateLayer(Variant(CalcAlias(info->GetLayerAlias())), 0, layer);
  return layer;
}

void TSummaryLayersHelper::CheckCalcLayerInLayersManager(TSummaryTableInfoDef& info) {
  Ptr<TLayersManager> manager = SummaryCalcManager();
  const std::string calcAlias = CalcAlias(info.GetLayerAlias());
  // The factory is asked only when the prototype is there: asking it first
  // would send it back here for a layer not built yet.
  if (manager->GetPrototypeByID(Variant(calcAlias)) && ObjectFactory().ClassSupported(calcAlias)) return;
  auto& building = SummaryCalcBuilding();
  for (const std::string& b : building)
    if (SameText(b, calcAlias)) return;
  building.push_back(calcAlias);
  // The alias is taken off in a destructor, so it goes also when the build throws; left behind, it
  // would block every later build of that layer. Nested builds end in reverse order, so the last
  // entry is the one added here.
  struct TLeave {
    ~TLeave() { SummaryCalcBuilding().pop_back(); }
  } leave;
  TSummaryCalcBuild(*manager, info).Run();
}

// ---- passing the form's context to the sources ----------------------------------------

void TAssignSourceParamsByMapping::Perform(IParamValues* params) {
  // Missing parameters, an unmapped receiver or an absent context end the call quietly, and the
  // receiver's parameters stay untouched.
  if (!params || !params->CheckValue("ПринимающийСлой") || !params->CheckValue("ОписаниеПередачи")) return;
  Ptr<ILayer> receiver = Query<ILayer>(params->Get_Value("ПринимающийСлой").AsItf<IInterface>());
  Ptr<IAssignParamsEvent> event = Query<IAssignParamsEvent>(params->Get_Value("ОписаниеПередачи").AsItf<IInterface>());
  if (!receiver || !event) return;
  const std::string alias = receiver->GetAlias();
  const TSummaryNameMap* pairs = nullptr;
  for (const auto& [a, m] : map_)
    if (SameText(a, alias)) pairs = &m;
  if (!pairs) return;
  Ptr<IVariables> source = event->Get_SourceParams();
  Ptr<IVariables> dest = event->Get_DestParams();
  if (!source || !dest) return;
  // Each pair runs from the form's field to the source's field. A value the form's context lacks
  // is skipped, so whatever the receiver already has under that name survives.
  for (const auto& [a, b] : *pairs) {
    if (a.empty() || b.empty()) continue;
    const std::string from = kSummaryLayerVarPrefix + a;
    if (!source->Has(from)) continue;
    dest->SetValue("$Layer." + b, source->Value(from));
    // The restriction travels beside its value and is copied only when the form has one; an older
    // restriction of the receiver is not cleared.
    if (source->Has(from + ".Ограничение"))
      dest->SetValue("$Layer." + b + ".Ограничение", source->Value(from + ".Ограничение"));
  }
}

// ---- the computation ------------------------------------------------------------------

Ptr<IVariables> CreateSummaryContextForSource(ILayer& layer, ILayer& receiver) {
  return TLayerSolver::CreateContextForSource(layer, "", receiver);
}

void CopyFieldContext(IVariables* target, IVariables* source) {
  if (!target || !source) return;
  for (int i = 0; i < source->Count(); ++i) {
    const std::string name = source->NameAt(i);
    if (name.rfind("$Layer.", 0) != 0) continue;
    // Cutting six characters keeps the dot: "$Layer.Год" becomes "$SummaryLayer.Год". Restrictions
    // follow the same way, since their names start with the same prefix.
    target->SetValue("$SummaryLayer" + name.substr(6), source->ValueAt(i));
  }
}

// Opens the calculation layer under the form's context, prepares the solver's switches and
// computes. Outside balancing, the handler of the after-open event is held back until the values
// exist, because opening alone would run it on rows not yet computed.
void ComputeSummaryCalcLayer(ILayer& summary, ILayer& calc, TSummaryCalcCaller caller,
                             const Ptr<TInterfaceMap>& sources, IVariables* extra) {
  auto* layer = dynamic_cast<TLayer*>(&calc);
  if (!layer) throw Exception("ComputeSummaryCalcLayer: слой " + calc.GetAlias() + " не вычисляется");
  Ptr<IControllerDelegate> afterOpen;
  if (caller != TSummaryCalcCaller::Balancing) {
    afterOpen = calc.GetDelegate(kAfterOpenLayerDataEvent);
    // A handler that was disabled before the call is forgotten here, so it is neither enabled nor
    // fired at the end.
    if (afterOpen && afterOpen->Get_Disabled()) afterOpen = nullptr;
    if (afterOpen) afterOpen->SetDisabled(true);
  }
  // Enables the handler again if opening or calculating throws; on the normal way it is released
  // below and does nothing.
  struct TOn {
    Ptr<IControllerDelegate> d;
    ~TOn() {
      if (d) d->SetDisabled(false);
    }
  } on{afterOpen};

  Ptr<IVariables> context = CreateSummaryContextForSource(summary, calc);
  calc.Open(context, false);
  Ptr<IVariables> own = calc.GetContextParams();
  CopyFieldContext(own.get(), summary.GetContextParams().get());
  std::vector<const char*> switches{kSummaryCalcSolverOff};
  if (caller != TSummaryCalcCaller::Balancing) switches.push_back(kSummaryCalcDefaults);
  if (caller == TSummaryCalcCaller::FullRefill) {
    switches.push_back(kSummaryCalcLinks);
    switches.push_back(kSummaryCalcUnaccepted);
  }
  for (const char* s : switches) own->SetValue(s, Variant(1));
  // Applied after the switches, so a variable of the same name given by the caller overrides them.
  if (extra)
    for (int i = 0; i < extra->Count(); ++i) own->SetValue(extra->NameAt(i), extra->ValueAt(i));
  // A solve context the layer already has is kept.
  if (!calc.GetSolveContext()) calc.SetSolveContext(Ptr<ILayerSolveContext>(Make<TLayerSolveContext>()));
  bool used = false;
  layer->Calculate(nullptr, sources ? sources : Make<TInterfaceMap>(), false, used);

  if (afterOpen) {
    // The handler has to be enabled before the event is fired, or it would not run. The event gets
    // the form beside the computed layer.
    on.d = nullptr;
    afterOpen->SetDisabled(false);
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(static_cast<IInterface*>(&calc)))},
                                       {"Форма", Variant(Ptr<IInterface>(static_cast<IInterface*>(&summary)))}});
    calc.FireEvent(kAfterOpenLayerDataEvent, bag.get());
  }
}

// Merges the given layers by alias into one layer each and answers them as a map. The set of taken
// layers belongs to the caller and lets several calls share it, so that a layer object is used
// once. Null means that no sources were given and the others were not to be ignored; if all given
// layers were taken before, the map is empty.
Ptr<TInterfaceMap> GetSourcesFromParamsEx(IParamValues* params, TSummaryTableInfoDef* info,
                                          std::set<const IInterface*>& taken) {
  Ptr<TInterfaceMap> result;
  if (Ptr<IList> given = SummaryCalcSourcesList(params); given && given->Count() > 0) {
    result = Make<TInterfaceMap>();
    for (int i = 0; i < given->Count(); ++i) {
      Ptr<ILayer> layer = Query<ILayer>(given->Get(i).AsItf<IInterface>());
      if (!layer || taken.count(static_cast<IInterface*>(layer.get()))) continue;
      const std::string alias = layer->GetAlias();
      // The first layer of an alias creates an empty target and later ones are grouped into it by
      // ID, so the given layers are not used as the targets themselves.
      Ptr<ILayer> merged = Query<ILayer>(result->Get(alias));
      if (!merged) {
        merged = SummaryCalcEmptyLayer(*layer, Variant(layer->GetLayerID()));
        if (Ptr<ILayerCustomizer> c = merged->GetCustomizer()) c->SetEditMode(0);
        result->Put(alias, Ptr<IInterface>(merged));
      }
      if (TStaticSet* from = layer->GetData(); from && from->Active() && merged->GetData()) {
        // Ends an edit still open, so that its values are part of what is grouped.
        from->CheckBrowseMode();
        const TBookmark mark = from->GetBookmark();
        const bool filtered = from->Filtered();
        const int types = from->UpdateRecordTypes();
        // Rows hidden by a filter count as source data, and so do pending insertions and changes;
        // deleted rows do not.
        from->SetFiltered(false);
        from->SetUpdateRecordTypes(rtAllButDeleted);
        try {
          merged->GetData()->GroupData(from, "keys=ID");
        } catch (...) {
          from->SetUpdateRecordTypes(types);
          from->SetFiltered(filtered);
          throw;
        }
        // The view is put back before the bookmark, so that its validity is judged among the rows
        // the caller sees.
        from->SetUpdateRecordTypes(types);
        from->SetFiltered(filtered);
        if (from->BookmarkValid(mark)) from->GotoBookmark(mark);
      }
      taken.insert(static_cast<IInterface*>(layer.get()));
    }
  }
  const bool ignoreOthers = params && params->CheckValue("ИгнорироватьПрочиеИсточники") &&
                            params->Get_Value("ИгнорироватьПрочиеИсточники").AsBool();
  if (ignoreOthers && info) {
    // Without given sources there is no map yet: make one, or the empty
    // layers would reach no one and the solver would read every source.
    if (!result) result = Make<TInterfaceMap>();
    Ptr<TLayersManager> manager = SummaryCalcManager();
    // Puts an empty layer under an alias that has none yet; a source that was given keeps its
    // rows.
    auto checkLayer = [&](const std::string& alias) {
      if (result->Get(alias)) return;
      Ptr<ILayer> empty;
      manager->CreateLayer(Variant(alias), 1, empty);
      empty->OpenEmpty();
      result->Put(alias, Ptr<IInterface>(empty));
    };
    Ptr<IList> sources = info->GetSources();
    for (int i = 0; sources && i < sources->Count(); ++i) {
      Ptr<TSummaryTableSourceDef> s = Query<TSummaryTableSourceDef>(sources->Get(i).AsItf<IInterface>());
      if (!s) continue;
      // A calculated source is represented by the data layers it is computed from, so those are
      // emptied instead of the source itself. Foreign tables are left out of the map in both
      // cases.
      if (!s->GetIsCalcSource()) {
        if (!s->GetIsForeignTable()) checkLayer(s->GetSourceAlias());
        continue;
      }
      Ptr<IList> primary = s->GetDataLayers();
      for (int k = 0; primary && k < primary->Count(); ++k)
        if (Ptr<TSummaryTableDataLayerDef> d = Query<TSummaryTableDataLayerDef>(primary->Get(k).AsItf<IInterface>()))
          if (!d->GetIsForeignTable()) checkLayer(d->GetDataLayerAlias());
    }
  }
  return result;
}

Ptr<TInterfaceMap> GetSourcesFromParams(IParamValues* params, TSummaryTableInfoDef* info) {
  std::set<const IInterface*> taken;
  return GetSourcesFromParamsEx(params, info, taken);
}

// Answers the first given layer of the alias as it is, without merging or copying, unlike
// GetSourcesFromParams. Null means that none matches.
Ptr<ILayer> GetSingleSource(IParamValues* params, const std::string& alias) {
  Ptr<IList> given = SummaryCalcSourcesList(params);
  for (int i = 0; given && i < given->Count(); ++i) {
    Ptr<ILayer> layer = Query<ILayer>(given->Get(i).AsItf<IInterface>());
    if (!layer) continue;
    Ptr<ILayerDescription> d = layer->GetDescription();
    if (d && SameText(d->GetAlias(), alias)) return layer;
  }
  return nullptr;
}

// Null tells the caller that the alias is not that of a calculation layer of a known form.
// Otherwise the form is opened on its stored rows by the names and texts, and a fresh calculation
// layer is computed from it with no given sources.
Ptr<ILayer> ComputeSummaryCalcForDisplay(TLayersManager& manager, const std::string& alias,
                                         const std::vector<std::string>& names,
                                         const std::vector<std::string>& texts, IVariables* extra) {
  const std::size_t suffix = std::string_view(kSummaryCalcSuffix).size();
  if (alias.size() <= suffix || alias.compare(alias.size() - suffix, suffix, kSummaryCalcSuffix) != 0) return nullptr;
  const std::string summaryAlias = alias.substr(0, alias.size() - suffix);
  Ptr<TSummaryTableInfoDef> info = FindSummaryInfo(summaryAlias);
  if (!info) return nullptr;
  Ptr<ILayer> summary = OpenWhere(manager, summaryAlias, names, texts, nullptr, TOpenRows::Stored);
  Ptr<ILayer> calc = Make<TSummaryLayersHelper>()->CreateSummaryCalcLayer(summaryAlias);
  ComputeSummaryCalcLayer(*summary, *calc, TSummaryCalcCaller::Display, nullptr, extra);
  return calc;
}

// Connects the two ways in: the manager's request for an unknown layer, which builds only the
// description, and the routine that also computes the rows. Before this call neither leads here.
void InstallSummaryCalcLayers() {
  LayersManagerHooks().BuildDerivedLayer = &SummaryCalcBuildOnRequest;
  SetDerivedCalcRoutine([](TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
                           const std::vector<std::string>& texts, IVariables* extra) {
    return ComputeSummaryCalcForDisplay(manager, alias, names, texts, extra);
  });
}

}  // namespace vt
