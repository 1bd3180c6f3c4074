/*
 * Resolves what a layer record points at: its referenced record, its owner, a nested detail or a
 * blob. The reference and owner handlers read their inputs from the parameter bag and write the
 * found layer back into it, leaving "Ссылка" or "Заголовок" unset when there is nothing to give. A
 * field is chosen by moving the cursor of the fields description, and the type and aggregation
 * getters then speak of the row it stands on. Links travel as pairs of own and linked names, which
 * two of the handlers turn into "$Layer." variables for opening another layer.
 */
#include "lib/exchange/ReferenceControllers.h"

#include "lib/exchange/BlobText.h"
#include "lib/exchange/SynchronizationDef.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerDetails.h"
#include "lib/layer/LayerFieldTypes.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/QueryHot.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/servers/DataSetStream.h"
#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"

namespace vt {

namespace {

// Type codes as GetFieldType reports them. AnswersFor and Perform test the same codes, so a new
// reference or detail type has to reach both through these two definitions.
constexpr int kRefType = 13;
bool IsDetailKind(int type) { return type == 14 || type == 19; }

// A missing bag or parameter gives nil instead of raising, so the caller chooses the error text.
Ptr<ILayer> LayerOf(IParamValues* params, const char* name) {
  return params && params->CheckValue(name) ? params->AsItf<ILayer>(name) : nullptr;
}

Variant BagLayerValue(const Ptr<ILayer>& layer) { return Variant(static_cast<IInterface*>(layer.get())); }

// The fields linked through a field, as (own name, linked name) pairs.
std::vector<std::pair<std::string, std::string>> LinkedThrough(ILayerFieldsDescription& fields,
                                                               const std::string& name) {
  // A nil list gives an empty result, and items that are not field descriptions are skipped. The
  // callers read the own name from the current record and set the value under "$Layer." plus the
  // linked name: own field A holding 7 and linked to B becomes "$Layer.B" = 7.
  std::vector<std::pair<std::string, std::string>> out;
  Ptr<IList> list = fields.GetLinkedFieldList(name);
  for (int i = 0; list && i < list->Count(); ++i)
    if (Ptr<ILayerFieldDescription> f = list->Get(i).AsItf<ILayerFieldDescription>())
      out.emplace_back(f->GetFieldName(), f->GetLinkedName());
  return out;
}

}  // namespace

// ---- TGetLayerLinkData --------------------------------------------------------------------

Ptr<ILayer> TGetLayerLinkData::LocateReferenced(ILayer& layer, const std::string& field) {
  Ptr<ILayerCustomizer> customizer = layer.GetCustomizer();
  Ptr<ILayerHandbookObject> handbook =
      customizer ? Query<ILayerHandbookObject>(customizer->GetLinkedFieldInfo(field)) : nullptr;
  // A missing handbook is raised before any value is looked at, so even an empty reference fails
  // here.
  if (!handbook)
    throw Exception("Не удалось получить справочник \"" + field + "\" для слоя \"" + layer.GetAlias() + "\"");
  Ptr<ILayer> source = handbook->GetSourceLayer();
  TStaticSet* data = layer.GetData();
  const std::vector<THandbookFieldPair> pairs = handbook->GetFieldsInfo();
  // A field absent from the data counts as null too. One filled value is enough to go on: with
  // pairs A = null and B = 5 the lookup runs, and a miss is then an integrity error.
  bool allNull = true;
  for (const THandbookFieldPair& p : pairs)
    if (TField* f = data ? data->FindField(p.DataField) : nullptr; f && !f->IsNull()) allNull = false;
  // Leaves before the lookup, so an empty reference is a normal nil and not a broken one. It also
  // guards the source->GetAlias() call in the message below.
  if (allNull || !source) return nullptr;
  if (handbook->LocateForStoredFields()) return source;
  std::string message = "Нарушение ссылочной целостности: не найдена запись в слое [" + source->GetAlias() + "]:";
  for (const THandbookFieldPair& p : pairs) {
    // The message names just the key pairs, as these identify the record that was not found.
    if (!p.Key) continue;
    TField* f = data ? data->FindField(p.DataField) : nullptr;
    message += "\r\n" + p.HandbookField + " = " + (f ? f->AsString() : std::string());
  }
  throw Exception(message);
}

// Must stay in step with the switch in Perform: a false here makes Perform return before writing.
// Under aggregation 1 a deep export answers for a field of any type, because Perform then creates
// "Объекты" even if it adds nothing. So type 14 with aggregation 1 gives false normally and true
// when deep, while with aggregation 2 it gives true either way.
bool TGetLayerLinkData::AnswersFor(ILayerFieldsDescription& fields, bool deep) {
  const int type = fields.GetFieldType();
  switch (fields.GetAggregateType()) {
    case 1:
      return type == kRefType || deep;
    case 2:
      return type == kRefType || IsDetailKind(type);
    case 3:
      return type == kRefType;
    default:
      return false;
  }
}

void TGetLayerLinkData::Perform(IParamValues* params) {
  // Asked for every field of every record exported: the layer is found in
  // its object by the class's known place.
  const Variant given = params ? params->Get_Value(kLayerParam) : Variant();
  Ptr<ILayer> layer(QueryHot<ILayer>(given.InterfaceRaw()));
  if (!layer) throw EBaseException(this, "Perform", "не задан слой (\"Слой\")");
  const std::string name = params->AsString(kFieldParam);
  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  // Find also puts the cursor on the field, and AnswersFor and the getters below rely on that
  // position. An unknown name leaves the bag as it came.
  if (!fields || !fields->Find(name)) return;
  const bool deep = params->CheckValue("ГлубокаяВыгрузка") && params->AsBoolean("ГлубокаяВыгрузка");
  if (!AnswersFor(*fields, deep)) return;
  const int type = fields->GetFieldType();
  const int aggregation = fields->GetAggregateType();
  const bool reference = type == kRefType;
  const bool detail = IsDetailKind(type);
  // Sets "Ссылка" just when a record was found, so a null reference adds no key. The exceptions of
  // LocateReferenced pass through to the caller.
  auto reference_ = [&]() -> Ptr<ILayer> {
    Ptr<ILayer> found = LocateReferenced(*layer, name);
    if (found) params->Set_Value("Ссылка", BagLayerValue(found));
    return found;
  };
  switch (aggregation) {
    case 1: {
      Ptr<ILayer> found = reference ? reference_() : nullptr;
      if (!deep) return;
      // A list already in the bag is reused, so calls made with the same bag add to one
      // collection.
      Ptr<IList> objects = params->CheckValue("Объекты") ? params->AsItf<IList>("Объекты") : nullptr;
      if (!objects) {
        objects = Make<TArrayList>();
        params->Set_Value("Объекты", Variant(static_cast<IInterface*>(objects.get())));
      }
      // A field cannot be both reference and detail, so this never replaces a found reference. In
      // a deep export a reference ends up both in "Ссылка" and in "Объекты".
      if (detail) found = layer->GetDetail(name);
      if (found) objects->Add(BagLayerValue(found));
      return;
    }
    case 2:
      if (reference)
        reference_();
      else if (detail)
        if (Ptr<ILayer> d = layer->GetDetail(name)) params->Set_Value("Свойства", BagLayerValue(d));
      return;
    case 3:
      if (reference) reference_();
      return;
    default:
      return;
  }
}

// ---- TGetLayerFieldLinkedDataWithNaturalKey ----------------------------------------------------

void TGetLayerFieldLinkedDataWithNaturalKey::Perform(IParamValues* params) {
  Ptr<ILayer> layer = LayerOf(params, kLayerParam);
  Ptr<ISynchronizationManager> manager =
      params && params->CheckValue("Менеджер") ? params->AsItf<ISynchronizationManager>("Менеджер") : nullptr;
  if (!layer || !manager) throw EBaseException(this, "Perform", "не заданы \"Слой\" и \"Менеджер\"");
  const std::string name = params->AsString(kFieldParam);
  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  if (!fields || !fields->Find(name)) return;
  // Two kinds of field get through: a reference itself, or a field linked through another one.
  if (fields->GetFieldType() != kRefType && fields->GetLinkedField() < 1) return;
  const std::string alias = fields->GetSubTypeName();
  Ptr<TLayersManager> layers = FindLayersManager();
  if (!layers) return;
  Ptr<ILayer> prototype = layers->GetLayerPrototype(Variant(alias));
  if (!prototype) return;
  // Null values are left out here, unlike in TGetLayerRecordParent, which passes them on as Null.
  Ptr<IVariables> context = CoVariables::Create();
  TStaticSet* data = layer->GetData();
  for (const auto& [own, linked] : LinkedThrough(*fields, name))
    if (TField* f = data ? data->FindField(own) : nullptr; f && !f->IsNull())
      context->SetValue("$Layer." + linked, f->Value());
  // Without a single link value there is no key to search by, so the reference stays unset.
  if (context->Count() == 0) return;
  prototype->Open(context, true);
  // The cache is asked under the prototype's own alias, with the same variables the prototype was
  // opened with.
  if (Ptr<ILayer> found = manager->GetCachedData(prototype->GetAlias(), context.get()))
    params->Set_Value("Ссылка", BagLayerValue(found));
}

// ---- TGetLayerRecordParent ------------------------------------------------------------------

void TGetLayerRecordParent::Perform(IParamValues* params) {
  Ptr<ILayerDescription> description =
      params && params->CheckValue("Описание") ? params->AsItf<ILayerDescription>("Описание") : nullptr;
  Ptr<ILayer> layer = LayerOf(params, kLayerParam);
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  if (!fields || !layer) throw EBaseException(this, "Perform", "не заданы \"Описание\" и \"Слой\"");
  TStaticSet* rows = fields->GetData();
  // The search below moves the description's cursor, so its place is kept for restore. Zero means
  // there was no open data set and nothing to put back.
  const int recNo = rows && rows->Active() ? rows->RecNo() : 0;
  auto restore = [&] {
    if (rows && rows->Active() && recNo > 0) rows->SetRecNo(recNo);
  };
  std::string linkName, cls;
  // The first field with aggregation 3 is taken as the owner link; later ones are not looked at.
  for (fields->First(); !fields->GetEOF(); fields->Next())
    if (fields->GetAggregateType() == 3) {
      linkName = fields->GetFieldName();
      cls = fields->GetClsName();
      break;
    }
  // A record without an owner link is no error: "Заголовок" stays unset.
  if (linkName.empty()) {
    restore();
    return;
  }
  Ptr<TLayersManager> layers = FindLayersManager();
  if (!layers) {
    restore();
    throw EBaseException(this, "Perform", "нет менеджера слоёв");
  }
  Ptr<ILayer> owner;
  layers->CreateLayer(Variant(cls), 0, owner);
  Ptr<IVariables> context = CoVariables::Create();
  TStaticSet* data = layer->GetData();
  for (const auto& [own, linked] : LinkedThrough(*fields, linkName)) {
    TField* f = data ? data->FindField(own) : nullptr;
    // A missing field goes in as Null, so each linked name is present in the context when the
    // owner is opened.
    context->SetValue("$Layer." + linked, f ? f->Value() : Variant::Null());
  }
  // The description is last used in the loop above, so its cursor goes back before the owner is
  // opened.
  restore();
  if (!owner) return;
  owner->Open(context, true);
  params->Set_Value("Заголовок", BagLayerValue(owner));
}

// ---- TSaveBlobValueToXML --------------------------------------------------------------------

void TSaveBlobValueToXML::Perform(IParamValues* params) {
  CheckRequiredParams("TSaveBlobValueToXML", params, {"ХМЛЭлемент", kLayerParam, "ИмяПоля"});
  Ptr<IXmlElement> element = params->AsItf<IXmlElement>("ХМЛЭлемент");
  Ptr<ILayer> layer = params->AsItf<ILayer>(kLayerParam);
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  TField* field = data ? data->FindField(params->AsString("ИмяПоля")) : nullptr;
  // A field found implies that data is set, which makes the Active() call valid. A closed data set
  // has no current record to read, so the element is left alone.
  if (!element || !field || !data->Active()) return;
  if (field->DataType() != TFieldType::ftBlob && field->DataType() != TFieldType::ftMemo) return;
  // A null blob clears the element's text, whereas a field of another type leaves it untouched.
  if (field->IsNull()) {
    element->SetText("");
    return;
  }
  Ptr<IDataStream> stream = NewDataStream(field->AsString());
  std::string text;
  StreamToText(stream.get(), text);
  element->SetText(text);
}

// ---- exchange::TOnCreateDetailController ---------------------------------------------------------

namespace exchange {

void TOnCreateDetailController::Perform(IParamValues* params) {
  CheckRequiredParams("Создание детализации", params, {kDetailParam});
  Ptr<ILayer> detail = params->AsItf<ILayer>(kDetailParam);
  if (!detail) return;
  if (TStaticSet* data = detail->GetData()) {
    // The data set is closed while fields are added and reopened just if it was open before. When
    // both fields exist already, nothing is closed.
    const bool active = data->Active();
    if (!data->FindField("$FieldProcessedNum") || !data->FindField("$FieldProcessed")) {
      if (active) data->Close();
      // Each field is tested again on its own, since one of the two may be there already and must
      // not be created twice.
      if (!data->FindField("$FieldProcessedNum"))
        LayerFieldTypes().GetFieldType(1).CreateFieldDefault(*data, "$FieldProcessedNum");
      if (!data->FindField("$FieldProcessed"))
        LayerFieldTypes().GetFieldType(7).CreateFieldDefault(*data, "$FieldProcessed");
      if (active) data->Open();
    }
  }
  // The handler connects itself to the new detail, so details created under that one get the same
  // treatment, to any depth.
  detail->ConnectController("СозданиеДетализации", Ptr<IController>(this));
  if (Ptr<ILayerCalcFieldsServices> calc = Query<ILayerCalcFieldsServices>(detail->GetCustomizer()))
    calc->CreateCalcFields();
}

}  // namespace exchange

// ---- the import's standard handlers ----------------------------------------------------------

void InitSynchronizationManagerForImport(ISynchronizationManager* manager) {
  // Raised up front, as the connections below would use the manager without a test.
  if (!manager)
    throw EIllegalArgumentException("uSynchronizationDef", "InitSynchronizationManagerForImport",
                                    "не задан менеджер синхронизации");
  auto byName = [&](const char* event, const std::string& name) {
    // The name is tested first because a handler may not be registered; its event is then left
    // without this handler. The field-list controller is registered as a prototype, so the manager
    // gets an instance with a cache of its own.
    if (ControllerRegistered(name)) manager->ConnectController(event, CreateController(name));
  };
  byName("ПолучитьКлюч", kNaturalKeyControllerName);
  byName("ПолучитьСписокПолей", kFieldListControllerName);
  // Made directly, as this class has no row in the registration table and could not be found by
  // name.
  manager->ConnectController("ОбработатьСсылку", Make<TGetLayerFieldLinkedDataWithNaturalKey>());
  byName("ЗагрузкаОписаний", std::string(kExchangePrefix) + "ЗагрузитьКомпонентСДиска");
  byName("ПолучениеПараметра", "Платформа.ФайловаяСистема.ДиалогВыбораКаталога");
}

}  // namespace vt
