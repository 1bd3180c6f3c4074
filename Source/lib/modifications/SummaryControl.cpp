// The control layer of a summary form (alias "<form>.$Control"): for each
// summed field the value stored in the form beside the value its sources
// give now, and one control rule per summed field requiring the two to
// agree; the two controllers that run a control of a form or of a source
// layer against its form.

#include <memory>

#include "lib/behaviour/LayerChecker.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/handbooks/ControlForm.h"
#include "lib/layer/GroupDataSet.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/LayersManager.h"
#include "lib/modifications/SummaryLayers.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Positions stand ten million apart, which leaves room beside each sum for the offsets 100000 and
// 200000 that fillRules adds. The first sum gets (50 + 1) x 10000000 = 510000000, so up to fifty
// keys stay in front of the sums, and an int holds the positions up to the 164th sum.
constexpr int kControlKeyStep = 10000000;
constexpr int kControlSumBase = 50;

std::string SummaryControlNotFound(const std::string& alias) {
  return "Не найдено описание сводной формы \"" + alias + "\"";
}

Ptr<TLayersManager> SummaryControlManager() {
  Ptr<TLayersManager> m = FindLayersManager();
  if (!m) throw Exception("TSummaryLayersHelper: нет менеджера слоёв");
  return m;
}

// The rule of one summed field. The tolerance is the number 0.005 of the
// expression language; the difference is rounded to six places first, so
// that a difference of exactly 0.005 passes at any magnitude.
std::string SummaryControlRule(const std::string& x, const std::string& designation) {
  // For x = S and designation D the rule reads (((round(S - S_Calc, 6)) <= 0.005) and ((round(S -
  // S_Calc, 6)) >= -0.005)) or (D is null). Stored 10.00 against computed 10.01 gives -0.01 and
  // fails the second half. The last clause lets rows without a designation pass.
  const std::string diff = "round(" + x + " - " + x + "_Calc, 6)";
  std::string rule = "(((" + diff + ") <= 0.005) and ((" + diff + ") >= -0.005))";
  if (!designation.empty()) rule += " or (" + designation + " is null)";
  return rule;
}

// Tells whether the checker still holds one rule per summed field. No checker, no rules or another
// count answers false; so does expected = 0, so a form without summed fields is built again on
// each check.
bool SummaryControlRulesReady(int controlId, int expected) {
  Ptr<TLayerChecker> checker = FindLayerChecker();
  if (!checker) return false;
  TLayerControlRules* rules = checker->GetLayerControlRules(controlId);
  return rules && rules->RecordCount() == expected && expected > 0;
}

// One build of a control layer description.
class TSummaryControlBuild {
 public:
  TSummaryControlBuild(TLayersManager& manager, TSummaryTableInfoDef& info) : manager_(manager), info_(info) {
    alias_ = info_.GetLayerAlias();
  }

  // The steps depend on each other: changeDescription sets the layer ID under which fillRules
  // writes, and positions collects keys_ and sums_ for its formulas and rules. The work is done on
  // a clone, so the calculation layer's prototype keeps its own fields. Registration comes last:
  // an exception before it leaves an already registered control prototype in place.
  void Run() {
    Ptr<ILayer> calcPrototype = manager_.GetPrototypeByID(Variant(TSummaryLayersHelper::CalcAlias(alias_)));
    if (!calcPrototype) throw Exception(SummaryControlNotFound(alias_));
    description_ = calcPrototype->GetDescription()->CloneDescription();
    fields_ = description_->GetFieldsDescription();
    changeDescription(calcPrototype->GetLayerID());
    removeIntermediate();
    positions();
    fillRules();

    Ptr<ILayer> prototype;
    const bool replace = manager_.GetPrototypeByID(Variant(controlAlias())) != nullptr;
    manager_.RegisterPrototype(description_, replace, true, prototype);
  }

 private:
  std::string controlAlias() const { return TSummaryLayersHelper::ControlAlias(alias_); }

  void changeDescription(int calcId) {
    TStaticSet* rows = description_->GetData();
    const std::string alias = controlAlias();
    // The Alias column may be too short for the control alias, so it is widened before the value
    // is set.
    if (auto* group = dynamic_cast<TGroupDataSet*>(description_.get()))
      if (TField* f = rows->FindField("Alias"); f && f->Size() > 0 && f->Size() < static_cast<int>(Utf8Length(alias)))
        group->EnlargeStrField(f, static_cast<int>(Utf8Length(alias)));
    rows->First();
    rows->Edit();
    rows->FieldByName("Alias")->SetAsString(alias);
    // The control layer's ID is derived: a calculation layer 1200 gives 2400. The checker files
    // the rules under this number and SummaryControlRulesReady asks for them by the prototype's
    // ID, so the two must stay equal.
    controlId_ = calcId * 2;
    rows->FieldByName("ID")->SetAsInteger(controlId_);
    rows->Post();
  }

  void commitFields() {
    if (TStaticSet* data = fields_->GetData(); data && data->CachedUpdates()) data->CommitUpdates();
  }

  // Drops the fields of role 3. The names are gathered before deleting, since a delete moves the
  // current row and the walk could then skip a field.
  void removeIntermediate() {
    std::vector<std::string> names;
    for (fields_->First(); !fields_->GetEOF(); fields_->Next())
      if (fields_->GetFieldRole() == 3) names.push_back(fields_->GetFieldName());
    for (const std::string& name : names)
      if (fields_->Find(name)) fields_->Delete();
    commitFields();
  }

  // Keys at k x 10000000, summed fields listed and placed at (50 + n) x
  // 10000000, in the fields' natural order.
  void positions() {
    TStaticSet* data = fields_->GetData();
    const std::string index = data ? data->IndexFieldNames() : std::string();
    if (data) data->SetIndexFieldNames("");
    // Names first: a changed position may move a field in the order.
    std::vector<std::pair<std::string, int>> order;
    for (fields_->First(); !fields_->GetEOF(); fields_->Next())
      order.emplace_back(fields_->GetFieldName(), fields_->GetFieldRole());
    int k = 0;
    // Keys A and B and sums S and T get 10000000, 20000000, 510000000 and 520000000; keys_ becomes
    // A=A,B=B and sums_ holds S and T. Fields of other roles keep their position.
    for (const auto& [name, role] : order) {
      if ((role != 1 && role != 2) || !fields_->Find(name)) continue;
      int position = 0;
      if (role == 1) {
        keys_ += (keys_.empty() ? "" : ",") + name + "=" + name;
        position = ++k * kControlKeyStep;
      } else {
        sums_.push_back(name);
        position = (kControlSumBase + static_cast<int>(sums_.size())) * kControlKeyStep;
      }
      fields_->Edit();
      fields_->SetFieldPosition(position);
      fields_->Post();
    }
    if (data) data->SetIndexFieldNames(index);
    commitFields();
  }

  // Rewrites the rule set from nothing and adds the display columns of each sum in the same pass.
  // Needs controlId_, keys_ and sums_ to be complete. The rules end up as many as the sums, the
  // number SummaryControlRulesReady compares with.
  void fillRules() {
    TLayerControlRules* rules = GetLayerChecker().GetLayerControlRules(controlId_);
    rules->CheckBrowseMode();
    rules->EmptyDataSet();
    const std::string ruleOrder = rules->IndexFieldNames();
    rules->SetIndexFieldNames("");
    // The rule set is the checker's read-only cache; this build is its
    // only writer.
    std::vector<TField*> lifted;
    for (int i = 0; i < rules->FieldCount(); ++i)
      if (TField* f = rules->Fields(i); f->ReadOnly()) {
        f->SetReadOnly(false);
        lifted.push_back(f);
      }
    // Makes the lifted fields read-only again on every way out, an exception included. relock is
    // declared after lifted and so destroyed before it, while the list still exists.
    struct TRelock {
      std::vector<TField*>& fields;
      ~TRelock() {
        for (TField* f : fields) f->SetReadOnly(true);
      }
    } relock{lifted};
    const std::string designation = info_.GetSourceFieldName();
    const bool soft = info_.GetSoftControl();
    int id = 0;
    for (const std::string& x : sums_) {
      // Moves fields_ to the summed field, which customizeColumnsForSumField takes as its current
      // row. The search is repeated on each pass because that method appends rows and so leaves
      // another one current.
      if (!fields_->Locate("FieldName", Variant(x), loCaseInsensitive))
        throw Exception("Не найдено поле \"" + x + "\" в сводной форме \"" + alias_ + "\"");
      customizeColumnsForSumField();
      rules->Append();
      rules->FieldByName("ID")->SetAsInteger(++id);
      rules->FieldByName("ControlRule")->SetAsString(SummaryControlRule(x, designation));
      rules->FieldByName("ControlMessage")->SetAsString(kSummaryControlMessage);
      if (soft) rules->FieldByName("SoftControl")->SetAsInteger(1);
      rules->Post();
    }
    if (rules->CachedUpdates()) rules->CommitUpdates();
    rules->SetIndexFieldNames(ruleOrder);
    rules->RefreshView();
    commitFields();
  }

  // Turns one summed column into three. For S at 510000000 the field S$Caption takes over the
  // label and that place, S itself moves to 510100000 as the stored value, and S_Calc follows at
  // 510200000 with the value from the sources. Label and position are read first because the edit
  // overwrites them.
  void customizeColumnsForSumField() {
    const std::string name = fields_->GetFieldName();
    const std::string label = fields_->GetDisplayLabel();
    const int position = fields_->GetFieldPosition();
    const int type = fields_->GetFieldType();
    const int width = fields_->GetWidth();
    fields_->Edit();
    fields_->SetFieldPosition(position + 100000);
    fields_->SetDisplayLabel("Свод");
    fields_->SetFormula(takeFrom(alias_, name));
    fields_->Post();
    append(name + "$Caption", label, 1, 5, position, 0, "");
    append(name + "_Calc", "Источники", type, 2, position + 200000, width,
           takeFrom(TSummaryLayersHelper::CalcAlias(alias_), name));
  }

  // Builds the take-from formula of both value columns, which differ only in the layer. For S of
  // form F with keys A and B it is ВзятьИз("F","S","A=A,B=B",1).
  std::string takeFrom(const std::string& alias, const std::string& field) const {
    return "ВзятьИз(\"" + alias + "\",\"" + field + "\",\"" + keys_ + "\",1)";
  }

  // Adds one generated field. IDs count down from -1001, so no two appended fields of a build
  // share one. A width of 0, as the caption passes, leaves the width unset.
  void append(const std::string& name, const std::string& label, int type, int role, int position, int width,
              const std::string& formula) {
    fields_->Append();
    fields_->SetID(--generatedId_);
    fields_->SetFieldName(name);
    fields_->SetDisplayLabel(label);
    fields_->SetDBName(name);
    fields_->SetFieldType(type);
    fields_->SetFieldRole(role);
    fields_->SetFieldPosition(position);
    if (width > 0) fields_->SetWidth(width);
    fields_->SetFormula(formula);
    fields_->Post();
  }

  TLayersManager& manager_;
  TSummaryTableInfoDef& info_;
  std::string alias_, keys_;
  std::vector<std::string> sums_;
  Ptr<ILayerDescription> description_;
  Ptr<ILayerFieldsDescription> fields_;
  int controlId_ = 0, generatedId_ = -1000;
};

int SummarySumCount(ILayer& calcPrototype) {
  int n = 0;
  Ptr<ILayerFieldsDescription> f = calcPrototype.GetDescription()->GetFieldsDescription()->CloneDescription();
  for (f->First(); !f->GetEOF(); f->Next())
    if (f->GetFieldRole() == 2) ++n;
  return n;
}

// The form is shown unless the caller passes false; a missing parameter counts as true.
bool SummaryShowFormParam(IParamValues* params) {
  return !ParamPresent(params, "ПоказыватьФорму") || params->Get_Value("ПоказыватьФорму").AsBool();
}

}  // namespace

// ---- the helper -------------------------------------------------------------------------

Ptr<ILayer> TSummaryLayersHelper::CreateSummaryControlLayer(const std::string& summaryAlias) {
  Ptr<TSummaryTableInfoDef> info = FindSummaryInfo(summaryAlias);
  if (!info) throw Exception(SummaryControlNotFound(summaryAlias));
  CheckControlLayerInLayersManager(*info);
  Ptr<ILayer> layer;
  SummaryControlManager()->CreateLayer(Variant(ControlAlias(info->GetLayerAlias())), 0, layer);
  return layer;
}

// The calculation layer goes first because TSummaryControlBuild clones its prototype and throws
// without it. The build is skipped only when the control prototype is registered, the object
// factory knows its alias and the rules are complete; if one of these is missing, everything is
// built again.
void TSummaryLayersHelper::CheckControlLayerInLayersManager(TSummaryTableInfoDef& info) {
  CheckCalcLayerInLayersManager(info);
  Ptr<TLayersManager> manager = SummaryControlManager();
  const std::string controlAlias = ControlAlias(info.GetLayerAlias());
  Ptr<ILayer> calcPrototype = manager->GetPrototypeByID(Variant(CalcAlias(info.GetLayerAlias())));
  // The rules live in the checker's cache, which the manager's refresh
  // empties: a description whose rules are gone is built again.
  if (Ptr<ILayer> prototype = manager->GetPrototypeByID(Variant(controlAlias));
      prototype && ObjectFactory().ClassSupported(controlAlias) && calcPrototype &&
      SummaryControlRulesReady(prototype->GetLayerID(), SummarySumCount(*calcPrototype)))
    return;
  TSummaryControlBuild(*manager, info).Run();
}

// ---- the form's context for the calculation layer ------------------------------------

void TAssignSourceParamsForControl::Perform(IParamValues* params) {
  // Acts only on a transfer into a calculation layer, told by the suffix in its alias. Any other
  // receiver, and a call that lacks a parameter or an interface, is left untouched.
  if (!params || !params->CheckValue("ПринимающийСлой") || !params->CheckValue("ОписаниеПередачи")) return;
  Ptr<ILayer> receiver = Query<ILayer>(params->Get_Value("ПринимающийСлой").AsItf<IInterface>());
  Ptr<IAssignParamsEvent> event = Query<IAssignParamsEvent>(params->Get_Value("ОписаниеПередачи").AsItf<IInterface>());
  if (!receiver || !event) return;
  if (receiver->GetAlias().find(kSummaryCalcSuffix) == std::string::npos) return;
  Ptr<IVariables> dest = event->Get_DestParams();
  if (!dest) return;
  // The form's context is copied first, so that the two solver settings below win over values of
  // the same name in it.
  CopyFieldContext(dest.get(), context_.get());
  dest->SetValue("$Solver.ОтключитьОптимизацию", Variant(1));
  dest->SetValue("$Solver.ПроставитьЗначенияПоУмолчанию", Variant(1));
}

// ---- controllers ----------------------------------------------------------------------

namespace {

// Controls a summary form against its own control layer and answers in params with the verdict
// and, when the checker gives one, the computed layer. For a layer that is no summary form a
// message is shown and neither is set.
class TControlSummaryLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TControlSummaryLayer", params, {"Слой"});
    Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
    const bool show = SummaryShowFormParam(params);
    Ptr<TSummaryTableInfoDef> info = FindSummaryInfo(layer->GetAlias());
    if (!info) {
      MessageDlg("Проверяемый слой \"" + layer->GetAlias() + "\" не является сводной таблицей",
                 TMsgDlgType::Information, mbOK);
      return;
    }
    Ptr<ILayer> control = Make<TSummaryLayersHelper>()->CreateSummaryControlLayer(info->GetLayerAlias());
    Ptr<TLayersManager> manager = SummaryControlManager();
    Ptr<ILayer> prototype = manager->GetPrototypeByID(Variant(control->GetLayerID()));
    // The handler passes this form's context to the calculation layers opened during the control.
    // It hangs on the manager's prototype, not on the layer of this call, so it has to come off
    // again.
    Ptr<IController> handler(Make<TAssignSourceParamsForControl>(layer->GetContextParams()));
    if (prototype) prototype->ConnectController(kPassParamsEvent, handler);
    // Disconnects on return and on an exception alike. Errors are swallowed because one thrown
    // from a destructor during unwinding would end the program.
    struct TDisconnect {
      Ptr<ILayer> prototype;
      Ptr<IController> handler;
      ~TDisconnect() {
        try {
          if (prototype) prototype->DisconnectController(kPassParamsEvent, handler);
        } catch (...) {
        }
      }
    } disconnect{prototype, handler};
    Ptr<TControlFormObject> form = show ? Make<TControlFormObject>() : nullptr;
    Ptr<TInterfaceMap> sources = GetSourcesFromParams(params, info.get());
    const int editMode =
        ParamPresent(params, "РежимРедактирования") ? params->Get_Value("РежимРедактирования").AsInt() : 2;
    Ptr<ILayer> computed;
    const bool ok = GetLayerChecker().ControlLayerData(layer, control->GetLayerID(), form ? form->Form() : nullptr,
                                                       show, sources, editMode, &computed);
    params->Set_Value("Результат", Variant(ok));
    if (computed) params->Set_Value("Вычислитель", Variant(Ptr<IInterface>(computed)));
  }
};

// Controls a source layer against the form it belongs to: the rows checked are the source's, the
// rules those of the form's control layer. Unlike the form's controller it connects no context
// handler and asks for no computed layer. A layer tied to no form gets a message and no verdict.
class TControlSourceLayerWithSummary : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TControlSourceLayerWithSummary", params, {"Слой"});
    Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
    const bool show = SummaryShowFormParam(params);
    const std::string summaryAlias = SummaryFormOfLayer(layer->GetAlias());
    if (summaryAlias.empty()) {
      MessageDlg("Проверяемый слой \"" + layer->GetAlias() + "\" не связан ни с одной сводной таблицей",
                 TMsgDlgType::Information, mbOK);
      return;
    }
    Ptr<TSummaryTableInfoDef> info = FindSummaryInfo(summaryAlias);
    Ptr<ILayer> control = Make<TSummaryLayersHelper>()->CreateSummaryControlLayer(summaryAlias);
    Ptr<TControlFormObject> form = show ? Make<TControlFormObject>() : nullptr;
    Ptr<TInterfaceMap> sources = GetSourcesFromParams(params, info.get());
    const bool ok = GetLayerChecker().ControlLayerData(layer, control->GetLayerID(), form ? form->Form() : nullptr,
                                                       show, sources, 2, nullptr);
    params->Set_Value("Результат", Variant(ok));
  }
};

}  // namespace

// The two classes have no fields; what a run needs and answers travels in params.
void RegisterSummaryControlControllers() {
  RegisterController(kSummaryControlName, Make<TControlSummaryLayer>());
  RegisterController(kSummaryControlSourceName, Make<TControlSourceLayerWithSummary>());
}

}  // namespace vt
