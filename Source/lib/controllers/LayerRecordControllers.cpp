/*
 * Each controller here does one small job on a layer or its current record, and everything it
 * needs and answers travels in the parameter bag passed to Perform. Four of them take the layer
 * from the bag; the three that work on a record then reach the layer's data set through DataOf and
 * act on the row it stands on, without moving it. The constructor controller goes the other way:
 * it builds a layer through the layers manager and puts it into the bag. The classes declare no
 * fields of their own, so nothing is carried from one call to the next.
 */
#include "lib/controllers/LayerRecordControllers.h"

#include <charconv>
#include <string>

#include "lib/behaviour/LayerCustomizer.h"
#include "lib/controllers/LayerFormulaControllers.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/DateUtils.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The layer of the bag; a bag without "Слой" is refused by the framework's
// required-parameter check under the class name.
Ptr<ILayer> LayerOfLayerRecordControllers(IParamValues* params, const char* sender) {
  if (!params) throw EIllegalArgumentException(sender, "Perform", "не задан набор параметров");
  CheckRequiredParams(sender, params, {kLayerParam});
  return ItfCast<ILayer>(params->Get_Value(kLayerParam), "ILayer");
}

// The set comes from the layer as a plain pointer, so a caller keeps its Ptr to the layer for as
// long as it uses the reference.
TStaticSet& DataOf(ILayer& layer, const char* sender) {
  TStaticSet* data = layer.GetData();
  if (!data) throw Exception(std::string(sender) + ".Perform: в Layer.Data требуется TStaticSet");
  return *data;
}

}  // namespace

// ---- TInitLayerRecordController --------------------------------------------------

void TInitLayerRecordController::Perform(IParamValues* params) {
  constexpr const char* kSender = "TInitLayerRecordController";
  Ptr<ILayer> layer = LayerOfLayerRecordControllers(params, kSender);
  TStaticSet& data = DataOf(*layer, kSender);
  Ptr<ILayerDescription> description = layer->GetDescription();
  if (!description) throw Exception(std::string(kSender) + ".Perform: у слоя нет описания");
  // A copy keeps the description's own position.
  Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription()->CloneDescription();
  // May be nil: a layer without this interface is refused further down, and only if an identifier
  // really has to be filled.
  Ptr<ILayerCustomizerEx> customizer = Query<ILayerCustomizerEx>(layer->GetCustomizer());

  fields->FindByName("ID");  // a description without "ID" fails here
  // The role is read from the field FindByName has just positioned on, so the two calls must stay
  // together in this order.
  if (fields->GetFieldRole() == 0) {
    TField* id = data.FindField("ID");
    // An identifier already present is kept, so running the controller again on the same record
    // does not renumber it.
    if (id && id->IsNull()) {
      if (!customizer) throw Exception(std::string(kSender) + ".Perform: у слоя нет настройщика записей");
      customizer->FillID(data);
    }
  }
  if (TField* ref = data.FindField("LayerRef")) SetStoredValue(*ref, Variant(description->GetId()));
  if (fields->Find("Lock"))
    if (TField* lock = data.FindField("Lock")) SetStoredValue(*lock, Variant(0));
  // Each link to the user may be missing (customizer, project, rights info); the field then keeps
  // its value.
  if (TField* owner = data.FindField("OwnerUser")) {
    Ptr<TLayerCustomizer> full = Query<TLayerCustomizer>(layer->GetCustomizer());
    Ptr<IProject> project = full ? full->GetProject() : nullptr;
    if (Ptr<IRightInfo> user = project ? project->RightInfo() : nullptr)
      SetStoredValue(*owner, Variant(static_cast<long long>(user->UserID())));
  }
}

// ---- TSetCreateDateInNewRecord ---------------------------------------------------

void TSetCreateDateInNewRecord::Perform(IParamValues* params) {
  // Unlike its neighbours, this controller treats a missing bag or layer as nothing to do, because
  // "Слой" is optional here.
  if (!params || !params->CheckValue(kLayerParam)) return;
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value(kLayerParam), "ILayer");
  TStaticSet& data = DataOf(*layer, "TSetCreateDateInNewRecord");
  TField* date = data.FieldByName(kCreateDateField);
  // Zero counts as empty too: 0 becomes today's number, while 20240131 stays.
  if (date->IsNull() || date->AsInteger() == 0) SetStoredValue(*date, Variant(TodayIntDate()));
}

// ---- TLayerCheckRecordForFilterOnPost ---------------------------------------------

void TLayerCheckRecordForFilterOnPost::Perform(IParamValues* params) {
  constexpr const char* kSender = "TLayerCheckRecordForFilterOnPost";
  Ptr<ILayer> layer = LayerOfLayerRecordControllers(params, kSender);
  const std::string filter = layer->GetInnerFilter();
  if (Trim(filter).empty()) {
    params->Set_Value(kResultParam, true);
    return;
  }
  TStaticSet& data = DataOf(*layer, kSender);
  // Bof and Eof together mean a set without rows, so there is nothing to check; a record being
  // inserted is not among the rows yet and is still checked.
  if (data.Bof() && data.Eof() && data.State() != TDataSetState::dsInsert) {
    params->Set_Value(kResultParam, true);
    return;
  }
  Variant value;
  auto calculator = Make<TLayerExpressionCalculator>(layer);
  calculator->CalcExpression(filter, value);
  calculator->Finalize();
  // Only a numeric 1 passes: a filter that yields 2, a text or Null fails. A pass leaves
  // "Результат" as the bag had it, whereas the early exits above write true.
  if (value.IsNumeric() && value.AsDouble() == 1.0) return;
  if (params->CheckValue("СообщениеОбОшибке")) throw Exception(params->AsString("СообщениеОбОшибке"));
  params->Set_Value(kResultParam, false);
}

// ---- TAddContextParamsController --------------------------------------------------

void TAddContextParamsController::Perform(IParamValues* params) {
  Ptr<ILayer> layer = LayerOfLayerRecordControllers(params, "TAddContextParamsController");
  const Variant values = params->Get_Value("Значения");
  if (values.IsClear()) return;
  Ptr<IVariables> context = layer->GetContextParams();
  for (const std::string& item : CommaTextToStrings(values.AsString())) {
    // The first "=" divides the item: "A=1=2" sets A to the text "1=2", and "A=" sets an empty
    // text.
    const auto eq = item.find('=');
    // An item without a name names no variable.
    if (eq == std::string::npos || eq == 0) continue;
    context->SetValue(item.substr(0, eq), Variant(item.substr(eq + 1)));
  }
}

// ---- TLayerConstructorController --------------------------------------------------

void TLayerConstructorController::Perform(IParamValues* params) {
  if (!params || !params->CheckValue("Идентификатор"))
    throw Exception("TLayerConstructorController.Perform : Не задан идентификатор слоя");
  Variant id = params->Get_Value("Идентификатор");
  // Only the low eight bits are kept, so 257 gives 1; a missing or empty entry gives 0.
  const int options = params->CheckValue("Опции") && !params->Get_Value("Опции").IsClear()
                          ? params->AsInteger("Опции") & 0xFF
                          : 0;
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException("TLayerConstructorController", "Perform", "менеджер слоёв не создан");
  // A text that is no alias but a whole number is the layer's identifier
  // (values typed by a user come as texts).
  if (id.IsString() && manager->GetLayerIDByAlias(id.AsString(), true) == -1) {
    const std::string text = Trim(id.AsString());
    int number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The number must use up the whole trimmed text and fit an int: " 42 " becomes 42, while "42a"
    // or an overflowing number stays a text and goes to CreateLayer as it is.
    if (!text.empty() && ec == std::errc() && end == text.data() + text.size()) id = Variant(number);
  }
  Ptr<ILayer> layer;
  manager->CreateLayer(id, options, layer);
  // Stored as the general interface; a reader gets the layer back with ItfCast, as the controllers
  // above do.
  params->Set_Value(kLayerParam, Variant(Ptr<IInterface>(static_cast<IInterface*>(layer.get()))));
}

}  // namespace vt
