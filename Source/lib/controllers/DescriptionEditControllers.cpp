/*
 * Controllers that change a layer's description in memory or work from it: they set field and
 * layer attributes, remove or redirect details, recompute formula fields, report a detail's field
 * mapping and pass an aspect on to one named detail. They keep no state of their own; input, and
 * results where there are any, travel in the parameter bag. The fields description works like a
 * cursor over a dataset, so a row must be found or appended before its setters are called. The
 * setters may leave that row in edit or insert state, which is why the field edits end with a
 * post.
 */
#include "lib/controllers/DescriptionEditControllers.h"

#include "lib/behaviour/LayerCustomizer.h"
#include "lib/behaviour/LayerSolver.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectsBindDef.h"
#include "lib/handbooks/NaturalKeyForm.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDetails.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LinkedFields.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// A field of this type must also get an applied type, looked up by name in the layers manager.
constexpr int kEditedAppliedFieldType = 21;
// A detail whose layer alias stands in the description itself, as the sub type name.
constexpr int kEditedDetailFieldType = 14;
// A detail whose layer alias is read from the layer's data: the linked name tells which field of
// the current record holds it.
constexpr int kEditedDynamicDetailFieldType = 19;

// Call it once the layer parameter is known to be in the bag, as the Perform methods here do.
Ptr<ILayer> EditedLayerOfBag(IParamValues* params) { return ItfCast<ILayer>(params->Get_Value(kLayerParam), "ILayer"); }

// Raises an error in the sender's name when there is no description, so that callers can chain on
// the result without a null test.
Ptr<ILayerDescription> EditedDescriptionOf(ILayer& layer, const char* sender) {
  Ptr<ILayerDescription> description = layer.GetDescription();
  if (!description) throw EBaseException(sender, "Perform", "у слоя нет описания");
  return description;
}

// Posts when the dataset is in edit or insert state and otherwise does nothing, so it may be
// called after setters that did not run. Both arguments must belong to the same description: the
// state is read from one and the post goes through the other.
void PostPendingFieldRow(IGroupDataSet& rows, TStaticSet* data) {
  if (data && (data->State() == TDataSetState::dsEdit || data->State() == TDataSetState::dsInsert)) rows.Post();
}

// The next free natural-key position of a field-description dataset.
int NextNaturalKeyPosition(TStaticSet& fieldRows) { return GenerateNaturalKey(fieldRows, "NaturalKey"); }

}  // namespace

// ---- TSetFieldDescrForLayerField -------------------------------------------------------

void TSetFieldDescrForLayerField::Perform(IParamValues* params) {
  constexpr const char* kSender = "TSetFieldDescrForLayerField";
  CheckRequiredParams(kSender, params, {kLayerParam, "Имя"});
  Ptr<ILayer> layer = EditedLayerOfBag(params);
  Ptr<ILayerDescription> description = EditedDescriptionOf(*layer, kSender);
  Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription();
  TStaticSet* rows = fields->GetData();
  if (!rows) throw EBaseException(kSender, "Perform", "у описания полей нет данных");
  const std::string name = params->AsString("Имя");
  const bool insert = ParamPresent(params, "Вставить") && params->AsBoolean("Вставить");
  auto has = [&](const char* p) { return ParamPresent(params, p); };
  // An empty text counts as given for the master field.
  const bool masterGiven = params->CheckValue("ГлавноеПоле");
  const std::string master = masterGiven ? params->Get_Value("ГлавноеПоле").AsString() : std::string();

  // The master is resolved before the edited field is found or appended, because Locate moves the
  // current row of the same dataset the setters write to.
  int masterId = 0;
  if (masterGiven && !master.empty()) {
    if (!rows->Locate("FieldName", Variant(master), loCaseInsensitive))
      throw EBaseException(kSender, "Perform", "Не удалость найти главное поле с именем " + master);
    // The link between the fields is stored as the master's id, not its name.
    masterId = rows->FieldByName("id")->AsInteger();
  }
  int naturalKey = 0;
  // The presence of the parameter is what counts: its value is not read, and the position comes
  // from the generator. It is taken before the append, while the new row is not yet among the
  // rows.
  if (params->CheckValue("НатуральныйКлюч")) naturalKey = NextNaturalKeyPosition(*rows);

  if (insert) {
    fields->Append();
    fields->SetFieldName(name);
    fields->SetFieldFlags(kFieldInsertedAtRunTime);
  } else {
    // The found row is accepted when its name equals the requested one apart from case, so a
    // looser match is not edited by mistake. A field inserted earlier has flags 4 and gets 4 | 8 =
    // 12, and it stays at 12 on further changes.
    if (!fields->Find(name) || !SameText(fields->GetFieldName(), name))
      throw EBaseException(kSender, "Perform", "Не удалость найти поле " + name);
    // A bit, not a sum: a second change leaves the flags as the first did.
    fields->SetFieldFlags(fields->GetFieldFlags() | kFieldChangedAtRunTime);
  }
  // Label, read-only and required are also set on the field of the layer's data, so that they take
  // effect there too. Without data or without such a field, the description alone changes.
  TStaticSet* data = layer->GetData();
  TField* dataField = data ? data->FindField(name) : nullptr;

  if (has("Заголовок")) {
    fields->SetDisplayLabel(params->AsString("Заголовок"));
    if (dataField) dataField->SetDisplayLabel(params->AsString("Заголовок"));
  }
  // Written on each call, unlike the attributes around it: a change that does not mention
  // "Показать" makes a hidden field visible.
  fields->SetHidden(has("Показать") ? !params->AsBoolean("Показать") : false);
  if (has("Позиция")) fields->SetFieldPosition(params->AsInteger("Позиция"));
  if (has("Ширина")) fields->SetWidth(params->AsInteger("Ширина"));
  // The value goes to SetReadOnly as it is, so true makes the field read-only.
  if (has("Редактируемость")) {
    fields->SetReadOnly(params->AsBoolean("Редактируемость"));
    if (dataField) dataField->SetReadOnly(params->AsBoolean("Редактируемость"));
  }
  if (has("РучнойВвод")) fields->SetReadOnlyManual(params->AsBoolean("РучнойВвод"));
  if (has("ЗначениеПоУмолчанию")) fields->SetDefaultValue(params->AsString("ЗначениеПоУмолчанию"));
  if (has("Обязательность")) {
    fields->SetRequired(params->AsBoolean("Обязательность"));
    if (dataField) dataField->SetRequired(params->AsBoolean("Обязательность"));
  }
  if (has("АгрегирующаяФункция")) fields->SetAggregateFunc(params->AsString("АгрегирующаяФункция"));
  if (has("АлиасСлоя")) fields->SetClsName(params->AsString("АлиасСлоя"));
  if (masterGiven) {
    // An empty master name removes the link, while leaving the parameter out keeps the link as it
    // was.
    if (master.empty()) {
      if (TField* linked = fields->FindField("LinkedField")) {
        // The column is cleared directly and not through a setter, so the row must be put into
        // edit state here. An appended row is already in insert state and must not be switched.
        if (rows->State() == TDataSetState::dsBrowse) rows->Edit();
        linked->Clear();
      }
    } else {
      fields->SetLinkedField(masterId);
    }
  }
  if (params->CheckValue("НатуральныйКлюч")) fields->SetNaturalKey(naturalKey);
  if (has("ИмяПеречисления")) {
    const std::string enumName = params->AsString("ИмяПеречисления");
    Ptr<TLayersManager> manager = FindLayersManager();
    Ptr<ILayer> enums;
    if (manager) manager->CreateSystemLayer(Variant(std::string(kEnumDescriptionsAlias)), enums);
    TStaticSet* enumRows = nullptr;
    if (enums) {
      Ptr<IVariables> context = CoVariables::Create();
      context->SetValue("$Layer.Имя", Variant(enumName));
      enums->Open(context, false);
      enumRows = enums->GetData();
    }
    // The context restricts the rows; the name is compared here as well, so
    // that a layer that ignores the context still names the right one.
    if (!enumRows || enumRows->IsEmpty() || !enumRows->FindField("Имя") ||
        !enumRows->Locate("Имя", Variant(enumName), loCaseInsensitive))
      throw EBaseException(kSender, "Perform", "Не найдено перечисление с именем " + enumName);
    // The enumeration is given by name but stored by id, hence the lookup above.
    fields->SetEnumID(enumRows->FieldByName("id")->AsInteger());
  }
  if (has("ИмяПоляБД")) fields->SetDBName(params->AsString("ИмяПоляБД"));
  if (has("Маска")) fields->SetMask(params->AsString("Маска"));
  if (has("ИД")) fields->SetID(params->AsInteger("ИД"));
  if (has("ОбработчикРазыменовок")) fields->SetHandlerName(params->AsString("ОбработчикРазыменовок"));
  if (has("ПроверятьЗначение")) fields->SetValidateValues(params->AsBoolean("ПроверятьЗначение"));
  if (has("РазмерПоля")) fields->SetFieldSize(params->AsInteger("РазмерПоля"));
  if (has("РольПоля")) fields->SetFieldRole(params->AsInteger("РольПоля"));
  if (has("ТипВключения")) fields->SetAggregateType(params->AsInteger("ТипВключения"));
  if (has("ТипПоля")) {
    fields->SetFieldType(params->AsInteger("ТипПоля"));
    // The type is read back from the description, so the checks below follow what was really
    // stored.
    if (fields->GetFieldType() == kEditedAppliedFieldType) {
      if (!has("ИмяПрикладногоТипа")) throw Exception("Не задано имя прикладного типа при задании описания поля!");
      const std::string typeName = params->AsString("ИмяПрикладногоТипа");
      Ptr<TLayersManager> manager = FindLayersManager();
      // A missing manager gives 0 just like an unknown name. The check below thus also guarantees
      // a manager for the call after it.
      const int typeId = manager ? manager->GetAppliedTypeIDByName(typeName) : 0;
      if (typeId == 0) throw Exception("Не найден прикладной тип с именем " + typeName);
      fields->SetAppliedTypeID(typeId);
      manager->ChangeAppliedTypeInDescriptor(*fields, layer->GetAlias(), "-1");
    } else if (fields->GetFieldFlags() & lffAppliedTypeTexts) {
      // With another type the applied-type flag no longer holds; the mask clears this one bit and
      // keeps the run-time edit flags.
      fields->SetFieldFlags(fields->GetFieldFlags() & ~lffAppliedTypeTexts);
    }
  }
  if (has("ТипРазыменовки")) fields->SetLinkedName(params->AsString("ТипРазыменовки"));
  if (has("Формула")) fields->SetFormula(params->AsString("Формула"));
  // Only stored roles are saved into the database.
  if (insert) {
    // Read after "РольПоля" has been applied: role 1 gives true, role 5 gives false. A changed
    // field keeps the setting it had.
    const int role = fields->GetFieldRole();
    fields->SetSaveIntoDB(role >= 0 && role <= 2);
  }
  // One post closes all the setters above. It comes before the order check, the formula rebuild
  // and the customizing, so that these meet a finished row.
  PostPendingFieldRow(*fields, rows);
  if (has("Позиция")) rows->CheckDataOrder();

  if (has("ВыполнитьПерекомпиляциюФормул") && params->AsBoolean("ВыполнитьПерекомпиляциюФормул")) {
    TLayerSolver& solver = GetLayerSolver();
    // The old solve info is dropped first, so that the request below cannot be answered from it.
    // The request is made for its effect; its result is not used.
    solver.RemoveSolveInfo(description->GetId());
    solver.GetLayerSolveInfoByLayer(*layer);
  }
  // The layer is customized with the options it already has, so what changes is the description
  // behind it.
  if (has("ВыполнитьПеренастройкуСлоя") && params->AsBoolean("ВыполнитьПеренастройкуСлоя"))
    layer->Customize(layer->GetLayerOptions());

  // The personal-account classifier field.
  if (SameText(name, "FacialAccCls") && has("Показать") && params->AsBoolean("Показать")) {
    // The field is found again because the steps above may have moved the current row. The fixed
    // type, role, layer alias and handler override what the bag gave for them.
    if (fields->Find(name)) {
      fields->SetFieldType(6);
      fields->SetFieldRole(1);
      fields->SetClsName("FacialAccCls");
      fields->SetHandlerName("FacialAcc");
      // A second post is needed: the first one ended the earlier edit, and the setters above have
      // started another.
      PostPendingFieldRow(*fields, rows);
    }
    if (Ptr<ILayerCustomizer> customizer = layer->GetCustomizer()) customizer->GetLinkedFieldInfo("FacialAccCls");
  }
}

// ---- TSetLayerDescr --------------------------------------------------------------------------

void TSetLayerDescr::Perform(IParamValues* params) {
  constexpr const char* kSender = "TSetLayerDescr";
  CheckRequiredParams(kSender, params, {kLayerParam});
  Ptr<ILayer> layer = EditedLayerOfBag(params);
  Ptr<ILayerDescription> description = EditedDescriptionOf(*layer, kSender);
  TStaticSet* data = description->GetData();
  // A description without data is passed over in silence, unlike a layer without a description.
  if (!data) return;
  // Copies one parameter into one column. An absent parameter leaves its column alone, and the row
  // goes into edit state at the first parameter present, so an empty set of attributes touches
  // nothing.
  auto write = [&](const char* param, const char* column, bool integer) {
    if (!ParamPresent(params, param)) return;
    TField* f = data->FieldByName(column);
    if (data->State() == TDataSetState::dsBrowse) data->Edit();
    if (integer)
      f->SetAsInteger(params->AsInteger(param));
    else
      f->SetAsString(params->AsString(param));
  };
  write("Наименование", "NAME", false);
  write("ТаблицаВБД", "TABLENAME", false);
  write("ТипСлоя", "LAYERTYPE", true);
  write("ТолькоЧтение", "READONLY", true);
  // When no attribute was given the state is still browse and there is nothing to post.
  if (data->State() == TDataSetState::dsEdit) data->Post();
}

// ---- TDeleteDetailsFromLayerDescription ----------------------------------------------------

void TDeleteDetailsFromLayerDescription::Perform(IParamValues* params) {
  constexpr const char* kSender = "TDeleteDetailsFromLayerDescription";
  CheckRequiredParams(kSender, params, {kLayerParam, "ИменаДетализаций"});
  Ptr<ILayer> layer = EditedLayerOfBag(params);
  Ptr<ILayerFieldsDescription> fields = EditedDescriptionOf(*layer, kSender)->GetFieldsDescription();
  TStaticSet* rows = fields->GetData();
  for (const std::string& name : CommaTextToStrings(params->AsString("ИменаДетализаций"))) {
    // Unknown names and fields that are not details are skipped without an error, so the list may
    // name more than the description holds.
    if (fields->Find(name)) {
      const int type = fields->GetFieldType();
      if (type == kEditedDetailFieldType || type == kEditedDynamicDetailFieldType) fields->Delete();
    }
    // With cached updates on, the deletion is committed before the next name is looked up instead
    // of staying pending.
    if (rows && rows->CachedUpdates()) rows->CommitUpdates();
  }
}

// ---- TReplaceDetailInCaptionDescription ----------------------------------------------------

void TReplaceDetailInCaptionDescription::Perform(IParamValues* params) {
  constexpr const char* kSender = "TReplaceDetailInCaptionDescription";
  CheckRequiredParams(kSender, params, {kLayerParam, "ИмяДетализации", "НовыйАлиасСлоя"});
  Ptr<ILayer> layer = EditedLayerOfBag(params);
  Ptr<ILayerFieldsDescription> fields = EditedDescriptionOf(*layer, kSender)->GetFieldsDescription();
  // A dynamic detail is left alone, since its alias comes from the data and not from the sub type.
  // A name that is not found also ends the call without an error.
  if (!fields->Find(params->AsString("ИмяДетализации")) || fields->GetFieldType() != kEditedDetailFieldType) return;
  fields->SetSubTypeName(params->AsString("НовыйАлиасСлоя"));
  if (ParamPresent(params, "НовыйТипВключения")) fields->SetAggregateType(params->AsInteger("НовыйТипВключения"));
  if (ParamPresent(params, "ТолькоЧтение")) fields->SetReadOnly(params->AsBoolean("ТолькоЧтение"));
  PostPendingFieldRow(*fields, fields->GetData());
}

// ---- TLayerRecalcFieldsController ----------------------------------------------------------

void TLayerRecalcFieldsController::Perform(IParamValues* params) {
  // A missing bag or layer is no error here, while a layer without data is one.
  if (!params || !params->CheckValue(kLayerParam)) return;
  Ptr<ILayer> layer = EditedLayerOfBag(params);
  TStaticSet* data = layer->GetData();
  if (!data) throw Exception("TLayerRecalcFieldsController.Perform: в Layer.Data требуется TStaticSet");
  // The list of calculated fields belongs to the concrete customizer class, so with another
  // customizer, or with closed data, there is nothing to compute.
  Ptr<TLayerCustomizer> customizer = Query<TLayerCustomizer>(layer->GetCustomizer());
  if (!customizer || !data->Active()) return;
  // Done before the list is fetched below, so that the loop runs over the new fields.
  if (ParamPresent(params, "ПересоздатьВычПоля") && params->AsBoolean("ПересоздатьВычПоля"))
    customizer->CreateCalcFields();
  // Every record, whatever the view shows.
  data->PushView();
  std::vector<TRecordBuffer> buffers;
  try {
    // Lifts filter and range so that the visible buffers cover every record. They are copied
    // because PopView changes what is visible again.
    data->ResetView(vrFilter | vrRange);
    buffers.assign(data->VisibleBuffers(), data->VisibleBuffers() + data->VisibleCount());
  } catch (...) {
    // The pushed view must be popped on this path as well, or the layer would keep showing
    // unfiltered records.
    data->PopView();
    throw;
  }
  data->PopView();
  // Values are computed straight into the record buffers, so the dataset neither moves nor enters
  // edit state. Linked fields that are not expressions are skipped.
  const TLinkedFieldList& list = customizer->GetCalcFieldsList();
  for (TRecordBuffer b : buffers)
    for (const auto& [name, info] : list)
      if (auto* expression = dynamic_cast<TExpressionListLinkedInfo*>(info.get())) expression->CalcBufField(*data, b);
}

// ---- TGetLinkedFieldsByDetailFieldName ------------------------------------------------------

void TGetLinkedFieldsByDetailFieldName::Perform(IParamValues* params) {
  constexpr const char* kSender = "TGetLinkedFieldsByDetailFieldName";
  CheckRequiredParams(kSender, params, {kLayerParam, kFieldNameParam});
  Ptr<ILayer> layer = EditedLayerOfBag(params);
  const std::string name = params->AsString(kFieldNameParam);
  // Works on a clone, so that Find does not move the current row of the layer's own description.
  Ptr<ILayerFieldsDescription> fields = EditedDescriptionOf(*layer, kSender)->GetFieldsDescription()->CloneDescription();
  // Stays empty when the field is unknown, is no detail, or names a data field that does not
  // exist.
  std::string alias;
  if (fields->Find(name)) {
    if (fields->GetFieldType() == kEditedDetailFieldType) {
      alias = fields->GetSubTypeName();
    } else if (fields->GetFieldType() == kEditedDynamicDetailFieldType) {
      // The answer depends on the layer's current record: another record may name another detail
      // layer.
      TStaticSet* data = layer->GetData();
      TField* source = data ? data->FindField(fields->GetLinkedName()) : nullptr;
      if (source) alias = source->AsString();
    }
  }
  Ptr<IVariables> mapping = CoVariables::Create();
  // Detail links are kept by TLayer; for another kind of layer the mapping stays empty. Links not
  // marked as filter are left out.
  if (auto* full = dynamic_cast<TLayer*>(layer.get())) {
    Ptr<IList> links = full->GetDetailLinkInfo(name);
    for (int i = 0; links && i < links->Count(); ++i)
      if (Ptr<IDetailRefFieldInfo> info = DetailLinkAt(links.get(), i); info && info->GetFilter())
        mapping->SetValue(info->GetFieldName(), Variant(info->GetSourceName()));
  }
  // Both results are set even when empty, so the caller can tell "no mapping" from a call that
  // failed.
  params->Set_Value("МаппингПолей", Variant(Ptr<IInterface>(static_cast<IInterface*>(mapping.get()))));
  params->Set_Value("АлиасСлоя", Variant(alias));
}

// ---- TConnectAspectToLayerDetail ---------------------------------------------------------------

void TConnectAspectToLayerDetail::Perform(IParamValues* params) {
  CheckRequiredParams("TConnectAspectToLayerDetail", params, {"ИмяДетализации", "ИмяТекущейДетализации"});
  // A different detail is a normal case: the call ends without doing anything.
  if (!SameText(params->AsString("ИмяДетализации"), params->AsString("ИмяТекущейДетализации"))) return;
  // The whole bag is handed on, so it must also hold the entries which that controller needs.
  CreateController(kConnectAspectControllerName)->Perform(params);
}

}  // namespace vt
