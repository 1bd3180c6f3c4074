/*
 * Finds which layers refer to a given layer, and which of their records do. One controller
 * collects the links of a layer into a dataset, narrows them by field names and, when a handler is
 * named, opens each referring layer and passes it to that handler. The other runs the constraint
 * check queries over the records of an open layer and gathers the ids of the referring records.
 * Both read their options from the parameter bag through the same small helpers and put their
 * result back into that bag as a dataset adapter.
 */
#include "lib/dataaccess/LayerLinks.h"

#include <algorithm>
#include <map>
#include <vector>

#include "lib/dataaccess/LayersManagerAccess.h"
#include "lib/dataaccess/NaturalKeyQueries.h"
#include "platform/host/Project.h"
#include "lib/dataaccess/RefCheckQueries.h"
#include "lib/dataaccess/SaveChecks.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/ScriptControllers.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerItf.h"
#include "platform/core/Collections.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kEnumClass = "TEnumLayerLinksController";
constexpr const char* kFetchClass = "TFetchLinkedRecords";

// An absent or cleared entry reads as false, so callers need no check of their own.
bool boolOf(IParamValues* params, const char* name) {
  if (!params->CheckValue(name)) return false;
  const Variant v = params->Get_Value(name);
  return !v.IsClear() && v.AsBool();
}

// A variables object of the bag. An absent or empty entry (or 0 where
// zeroIsAbsent) gives nil; anything but an object is refused.
Ptr<IVariables> variablesOf(IParamValues* params, const char* name, const char* place) {
  if (!params->CheckValue(name)) return nullptr;
  const Variant v = params->Get_Value(name);
  if (v.IsClear()) return nullptr;
  if (v.IsInterface()) {
    if (!v.InterfaceRaw()) return nullptr;
    if (Ptr<IVariables> vars = v.AsItf<IVariables>()) return vars;
  }
  // Reached by plain values, 0 among them, and by objects that do not give IVariables. A caller
  // that takes 0 as "absent" has to test for it before the call.
  throw EIllegalArgumentException(place, "Perform",
                                  std::string("параметр \"") + name + "\" должен быть объектом переменных");
}

// The aggregation types of the options: "ТипыАгрегации", else 3 or 0 by
// "СсылкиНаВладельца", else every type (-1).
int aggregationOf(IParamValues* params) {
  // The explicit entry wins: with "ТипыАгрегации" = 5 the result is 5, whatever
  // "СсылкиНаВладельца" says.
  if (params->CheckValue("ТипыАгрегации") && !params->Get_Value("ТипыАгрегации").IsClear())
    return params->AsInteger("ТипыАгрегации");
  // A false flag differs from a missing one: false gives 0, while an absent or cleared entry falls
  // through to -1.
  if (params->CheckValue("СсылкиНаВладельца") && !params->Get_Value("СсылкиНаВладельца").IsClear())
    return boolOf(params, "СсылкиНаВладельца") ? 3 : 0;
  return -1;
}

// A column the dataset lacks reads as empty text instead of raising.
std::string fieldText(TStaticSet& ds, const char* name) {
  TField* f = ds.FindField(name);
  return f ? f->AsString() : std::string();
}

// Restores the saved field flags of a layer's description when it goes.
class TFieldFlagsKeeper {
 public:
  // Saves name and flags in the order of the fields' own cursor, which the destructor walks again.
  // The walk moves that cursor and leaves it at the end.
  explicit TFieldFlagsKeeper(Ptr<ILayerFieldsDescription> fields) : fields_(std::move(fields)) {
    if (!fields_) return;
    for (fields_->First(); !fields_->GetEOF(); fields_->Next())
      saved_.emplace_back(fields_->GetFieldName(), fields_->GetFieldFlags());
  }
  // Writes flags back by position, and just where the field at that position still has the saved
  // name. A field list changed meanwhile thus gets no flags of another field.
  ~TFieldFlagsKeeper() {
    if (!fields_) return;
    // An exception leaving a destructor ends the program, so a failed restore is swallowed.
    try {
      std::size_t i = 0;
      for (fields_->First(); !fields_->GetEOF() && i < saved_.size(); fields_->Next(), ++i)
        if (fields_->GetFieldName() == saved_[i].first && fields_->GetFieldFlags() != saved_[i].second)
          fields_->SetFieldFlags(saved_[i].second);
    } catch (...) {
    }
  }
  TFieldFlagsKeeper(const TFieldFlagsKeeper&) = delete;
  TFieldFlagsKeeper& operator=(const TFieldFlagsKeeper&) = delete;

 private:
  Ptr<ILayerFieldsDescription> fields_;
  std::vector<std::pair<std::string, int>> saved_;
};

}  // namespace

// A name without a backslash is that of a registered controller; otherwise the last part is the
// procedure and the rest the script. "A\B\C" splits into path "A", macro "B" and procedure "C";
// "B\C" has an empty path.
Ptr<IController> CreateLinksHandler(const std::string& name) {
  const std::size_t slash = name.rfind('\\');
  if (slash == std::string::npos) return CreateController(name);
  const std::string script = name.substr(0, slash);
  const std::string procedure = name.substr(slash + 1);
  std::string folder;
  // The script is "folder\macro" below the edition root.
  const std::size_t macroAt = script.rfind('\\');
  const std::string path = macroAt == std::string::npos ? std::string() : script.substr(0, macroAt);
  const std::string macro = macroAt == std::string::npos ? script : script.substr(macroAt + 1);
  // Every part is checked before a controller is made from it. The call also fills folder, which
  // the executor's path below is built from.
  if (!ScriptFolderUnderRoot(path, folder) || !IsSafeRegistryName(macro) || !IsSafeRegistryName(procedure) ||
      procedure.find('\\') != std::string::npos)
    throw EIllegalArgumentException(kEnumClass, "CreateDravoController", "недопустимый путь сценария \"" + name + "\"");
  // The procedure of the script: the executor finds it as "folder\macro\procedure".
  return Make<TDravoController>(folder + "\\" + macro, procedure);
}

// ---------------------------------------------------------------- enumeration

void TEnumLayerLinksController::Perform(IParamValues* params) {
  if (!params) throw EIllegalArgumentException(this, "Perform", "Params = nil");
  Ptr<IVariables> context = variablesOf(params, "Контекст", kEnumClass);
  if (!context) context = CoVariables::Create();

  Ptr<ILayer> layer = params->CheckValue("Слой") ? params->AsItf<ILayer>("Слой") : nullptr;
  std::string alias;
  Ptr<ILayersManagerDataAccess> manager;
  // A given layer brings its own manager, and its description's alias is preferred to its own.
  // Without a layer "Алиас" is required and the layer is created from it, not yet opened.
  if (layer) {
    manager = LayersManagerDataAccess(layer.get());
    Ptr<ILayerDescription> d = layer->GetDescription();
    alias = d ? d->GetAlias() : layer->GetAlias();
  } else {
    CheckRequiredParams(kEnumClass, params, {"Алиас"});
    alias = params->AsString("Алиас");
    manager = LayersManagerDataAccess(nullptr);
    if (!manager) throw EIllegalArgumentException(this, "Perform", "менеджер слоёв не задан");
    layer = manager->CreateLayer(Variant(alias), 0x80);
  }
  if (!manager) throw EIllegalArgumentException(this, "Perform", "менеджер слоёв не задан");

  const std::string fieldsText = params->CheckValue("Поля") ? params->AsString("Поля") : std::string();
  // Kept apart from the text: an entry that is present but cleared means no narrowing by field.
  const bool byFields = params->CheckValue("Поля") && !params->Get_Value("Поля").IsClear();
  // The commas on both ends let whole names match: "ID,Name" becomes ",ID,Name,", where ",Name,"
  // is found and ",Na," is not. Names are compared exactly, so a blank after a comma would become
  // part of the name.
  const std::string fieldList = "," + fieldsText + ",";
  const std::string handlerName = params->CheckValue("Обработчик") ? params->AsString("Обработчик") : std::string();
  Ptr<IVariables> handlerParams;
  if (!handlerName.empty() && params->CheckValue("ПараметрыОбработчика")) {
    const Variant v = params->Get_Value("ПараметрыОбработчика");
    // Here a plain 0 stands for "no parameters"; it has to be caught first because variablesOf
    // refuses it.
    if (!(v.IsClear() || (!v.IsInterface() && v.AsString() == "0")))
      handlerParams = variablesOf(params, "ПараметрыОбработчика", kEnumClass);
  }
  const bool freeLinks = boolOf(params, "СвободныеСсылки");
  const int aggregation = aggregationOf(params);

  // These entries must be in context before it is assigned to the layer's context below, since the
  // opens work with the latter. When the caller passed "Контекст", they are written into that
  // object.
  if (params->CheckValue("КодСборки") && !params->Get_Value("КодСборки").IsClear() &&
      params->AsInteger("КодСборки") != 0)
    context->SetValue("$Version.Сборка", Variant(params->AsInteger("КодСборки")));
  if (boolOf(params, "ТолькоИзСборки")) context->SetValue("$Version.Сборка.ТолькоИзСборки", Variant(1));
  if (boolOf(params, "ВклПодчиненные")) context->SetValue("$Version.Сборка.ВклПодчиненные", Variant(1));

  Ptr<IVariables> layerContext = layer->GetContextParams();
  if (layerContext) layerContext->Assign(context.get());
  // The layer's data is needed for a handler alone; a plain listing of links does not open it. A
  // layer that is already active stays as it is and is not reopened with the new context.
  if (!handlerName.empty() && !(layer->GetData() && layer->GetData()->Active())) layer->Open(layerContext, false);

  Ptr<TStaticSet> links = GetLayerConstraintsSS(*manager, alias, freeLinks, aggregation);
  // Only the rows that really refer to the layer stay.
  // (A row for which the filter is undetermined, a null compared, does not
  // refer to the layer either.)
  links->SetFiltered(true);
  // Removes the rows the filter hides, so it has to run while the filter is on. Afterwards the
  // filter is switched off and emptied, and the walks below see all rows that were kept.
  links->ClearHide();
  links->SetFiltered(false);
  links->SetFilter("");

  if (byFields) {
    // The step forward is in the else branch because Delete already leaves the cursor on the
    // following row; advancing after it too would skip a row.
    for (links->First(); !links->Eof();) {
      if (fieldList.find("," + fieldText(*links, "LinkedName") + ",") == std::string::npos)
        links->Delete();
      else
        links->Next();
    }
  }

  if (!handlerName.empty()) {
    // The ids are collected before the handler loop because that loop filters the same dataset and
    // moves its cursor. Each layer comes once, in order of first appearance: rows with 5, 7, 5
    // give 5, 7.
    std::vector<int> layerIds;
    for (links->First(); !links->Eof(); links->Next()) {
      const int id = links->FieldByName("LayerID")->AsInteger();
      if (std::find(layerIds.begin(), layerIds.end(), id) == layerIds.end()) layerIds.push_back(id);
    }
    Ptr<IController> handler = CreateLinksHandler(handlerName);
    // The index moves at the end of the body, so that a repeat request can run the same layer
    // again.
    for (std::size_t i = 0; i < layerIds.size();) {
      links->SetFilter("LayerID=" + std::to_string(layerIds[i]));
      links->SetFiltered(true);
      // The two lists run in parallel: links ID to OwnerID and Code to OwnerCode give "ID,Code"
      // and "OwnerID,OwnerCode". The handler pairs them by position.
      std::string layerFields, refFields;
      for (links->First(); !links->Eof(); links->Next()) {
        layerFields += (layerFields.empty() ? "" : ",") + fieldText(*links, "LinkedName");
        refFields += (refFields.empty() ? "" : ",") + fieldText(*links, "FieldNameSrc");
      }
      // The referring layer and its context are made anew on every pass, a repeated one included,
      // so nothing set in refContext carries over to the next layer.
      Ptr<ILayer> refLayer = manager->CreateLayer(Variant(layerIds[i]), layer->GetLayerOptions());
      Ptr<IVariables> refContext = CoVariables::Create();
      if (layerContext) refContext->Assign(layerContext.get());
      refContext->SetValue("$System.ControlLayerAlias", Variant(refLayer->GetAlias()));
      auto assign = Make<TAssignParamsEvent>(Query<IObject>(layer), layerContext, refContext, 7);
      // Fired before the open below, so that what the event's handlers put into refContext takes
      // part in opening the referring layer.
      layer->FireEvent(kAssignParamsEventName,
                       NewParams({{kAssignParamsEventParam, Variant(Ptr<IInterface>(assign))}}).get());
      refLayer->Open(refContext, false);
      auto bag = NewParams({{"СлойСсылка", Variant(refLayer)},
                            {"Слой", Variant(layer)},
                            {"ПоляСсылки", Variant(refFields)},
                            {"ПоляСлоя", Variant(layerFields)},
                            {"ПараметрыОбработчика", handlerParams ? Variant(handlerParams) : Variant()}});
      handler->Perform(bag.get());
      // The same parameters object goes to every call, and the handler answers through it. Without
      // it the walk can be neither stopped nor repeated.
      if (handlerParams) {
        // Tested first, so stopping wins when both entries are set. The entry is not removed:
        // reusing the object for another walk would stop that one after its first layer.
        if (handlerParams->Has("ПрерватьОбход") && handlerParams->Value("ПрерватьОбход").AsString() != "0" &&
            !handlerParams->Value("ПрерватьОбход").IsClear())
          break;
        if (handlerParams->Has("ПовторитьИтерацию") && handlerParams->Value("ПовторитьИтерацию").AsString() != "0" &&
            !handlerParams->Value("ПовторитьИтерацию").IsClear()) {
          // Removed before the repeat, otherwise a handler that sets it once would be called for
          // this layer without end.
          handlerParams->Remove("ПовторитьИтерацию");
          continue;
        }
      }
      ++i;
    }
  }
  params->Set_Value("Ссылки", Variant(Ptr<IInterface>(GetDataSetAdapter(Ptr<IInterface>(GetProjectItf()), links, true))));
}

// ---------------------------------------------------------------- referring records

void TFetchLinkedRecords::Perform(IParamValues* params) {
  CheckRequiredParams(kFetchClass, params, {"Слой"});
  Ptr<ILayer> layer = params->AsItf<ILayer>("Слой");
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  if (!data) throw EIllegalArgumentException(this, "Perform", "параметр \"Слой\" должен быть открытым слоем");
  std::string fieldsText = params->CheckValue("Поля") ? Trim(params->AsString("Поля")) : std::string();
  const bool currentOnly = boolOf(params, "ТолькоТекущаяЗапись");
  const bool freeLinks = boolOf(params, "СвободныеСсылки");
  const int aggregation = aggregationOf(params);

  Ptr<IList> queries = GetConstraintCheckQueries(layer.get(), kConstraintModeModify, freeLinks, aggregation);
  // With nothing to check, the method returns without touching "результат"; the caller has to
  // allow for the entry being absent.
  if (!queries || queries->Count() == 0) return;

  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  std::vector<Ptr<TRunCheckConstraintQuery>> checks;
  Ptr<TStaticSet> result;
  {
    // The flags changed below must hold while the checks are created and run. The block's end puts
    // them back, as do the early return and an exception inside it.
    TFieldFlagsKeeper keep(fields);
    std::vector<std::string> chosen = CommaTextToStrings(fieldsText);
    for (fields->First(); fields && !fields->GetEOF(); fields->Next()) {
      // Every field loses the cleared flags, and the picked ones then get the chosen flag. An
      // empty "Поля" picks all fields; "Code" picks just that one.
      int flags = fields->GetFieldFlags() & ~kFetchLinksClearedFlags;
      bool pick = chosen.empty();
      for (const std::string& c : chosen)
        if (c == fields->GetFieldName()) pick = true;
      if (pick) flags |= kFetchLinksChosenFlag;
      fields->SetFieldFlags(flags);
    }
    for (int i = 0; i < queries->Count(); ++i) {
      auto check = Make<TRunCheckConstraintQuery>(queries->Get(i).AsItf<IModifyRecordQuery>(), layer.get(), Variant(),
                                                   0, true);
      // Checks without the cascade flag are finalized at once, the others after the result is
      // handed over, so on a normal run each is finalized once.
      if (check->IsCascadeFlagOn())
        checks.push_back(check);
      else
        check->Finalize();
    }
    if (checks.empty()) return;

    // One row per pair of a record of the layer and a record referring to it.
    result = Make<TStaticSet>();
    result->AddFieldDef("RecordID", TFieldType::ftInteger);
    result->AddFieldDef("RefID", TFieldType::ftInteger);
    result->AddFieldDef("RefLayer", TFieldType::ftInteger);
    result->AddFieldDef("RefLayerAlias", TFieldType::ftString, 256);
    result->AddFieldDef("RefLayerTable", TFieldType::ftString, 256);
    result->Open();

    Ptr<ILayersManagerDataAccess> manager = LayersManagerDataAccess(layer.get());
    std::map<std::string, Ptr<ILayerDescription>> refDescriptions;
    // Keeps the description per alias, a nil one too, so a referring layer is created once and not
    // again for every record.
    auto describe = [&](const std::string& alias) -> Ptr<ILayerDescription> {
      auto it = refDescriptions.find(alias);
      if (it != refDescriptions.end()) return it->second;
      Ptr<ILayer> ref = manager ? manager->CreateLayer(Variant(alias), 1) : nullptr;
      return refDescriptions[alias] = ref ? ref->GetDescription() : nullptr;
    };
    // The same buffer goes in as new and as old data, so the checks see a record without changes;
    // the bag asks them to return the references found. One bag serves all checks of the record.
    auto record = [&](TRecordBuffer buffer) {
      auto bag = NewParams({{kQueryNewData, Variant(static_cast<long long>(buffer))},
                            {kQueryOldData, Variant(static_cast<long long>(buffer))},
                            {kIgnoreReferencesParam, Variant(true)},
                            {kReturnReferencesParam, Variant(true)}});
      // Read from the buffer and not from the current row, because the walk over the visible rows
      // does not move the cursor.
      const Variant id = data->FieldByName("ID")->GetBufValue(buffer);
      for (const Ptr<TRunCheckConstraintQuery>& check : checks) {
        check->Perform(bag.get());
        const std::string list = bag->CheckValue(kReferencesListParam) ? bag->AsString(kReferencesListParam) : "";
        if (list.empty()) continue;
        // Emptied because the next check uses the same bag: if it wrote no list, it would be
        // credited with the references of this one.
        bag->Set_Value(kReferencesListParam, Variant(""));
        Ptr<ILayerDescription> ref = describe(check->RefLayerAlias());
        // For record 10 the list "4,7" gives the rows (10, 4) and (10, 7); blank items are
        // skipped.
        for (const std::string& refId : CommaTextToStrings(list)) {
          if (Trim(refId).empty()) continue;
          result->Append();
          result->FieldByName("RecordID")->SetValue(id);
          result->FieldByName("RefID")->SetAsString(refId);
          // Without a description the layer's id and table stay unset, but the row is still added
          // and carries the alias.
          if (ref) {
            result->FieldByName("RefLayer")->SetAsInteger(ref->GetId());
            result->FieldByName("RefLayerTable")->SetAsString(ref->GetTableName());
          }
          result->FieldByName("RefLayerAlias")->SetAsString(check->RefLayerAlias());
          result->Post();
        }
      }
    };
    if (currentOnly) {
      // With no current row nothing is recorded, and the caller gets an empty dataset.
      if (data->CurrentBuffer() != NoBuffer) record(data->CurrentBuffer());
    } else {
      for (int i = 0; i < data->VisibleCount(); ++i) record(data->VisibleBuffer(i));
    }
  }
  params->Set_Value("результат", Variant(Ptr<IInterface>(GetDataSetAdapter(Ptr<IInterface>(GetProjectItf()), result, true))));
  // The checks were declared outside the block so that they outlive it; they are finalized once
  // the flags are restored and the result is set.
  for (const Ptr<TRunCheckConstraintQuery>& check : checks) check->Finalize();
}

}  // namespace vt
