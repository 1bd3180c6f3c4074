/*
 * Works out which fields of a layer an exchange document carries, and registers the exchange
 * controllers. The handlers walk the fields description by its cursor and pass comma-joined names
 * through the parameter bag. TGetLayerRecordProperty overwrites "Поля" while
 * TAppendSystemFieldsForExport extends it, so the second has to run after the first. The table at
 * the end feeds both the registration and the list of pending names, and a static initializer
 * hooks the two to the module registry.
 */
#include "lib/exchange/SynchronizationDef.h"

#include "lib/exchange/ComponentFiles.h"
#include "lib/exchange/ComponentInstall.h"
#include "lib/exchange/DocumentSets.h"
#include "lib/exchange/ExchangeDialogs.h"
#include "lib/exchange/FtpTransport.h"
#include "lib/exchange/ReferenceControllers.h"

#include <set>
#include <vector>

#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/QueryHot.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr int kReferenceType = 13;
// Fields of this type are kept out of passes 2 and 3 of TGetLayerRecordProperty, so they never
// reach "Поля".
constexpr int kSecondIntegerType = 15;

bool IsDetailType(int type) { return type == 14 || type == 19; }
// Aggregations 3 and 4 both count as owner links, but pass 3 below still lets a data field with 3
// through when its class is not the caption's.
bool IsOwnerLink(int aggregation) { return aggregation == 3 || aggregation == 4; }

// Keeps the cursor of a fields description where it stood.
class TCursorKeeper {
 public:
  // The description must outlive the keeper, which holds a plain reference. A closed data set
  // leaves recNo_ at 0, and the destructor then restores nothing.
  explicit TCursorKeeper(ILayerFieldsDescription& fields) : fields_(fields) {
    if (TStaticSet* data = fields.GetData(); data && data->Active()) recNo_ = data->RecNo();
  }
  ~TCursorKeeper() {
    // The destructor may run while another exception is unwinding, and one escaping from here
    // would end the program. A failed restore is therefore swallowed.
    try {
      if (TStaticSet* data = fields_.GetData(); data && data->Active() && recNo_ > 0) data->SetRecNo(recNo_);
    } catch (...) {
    }
  }

 private:
  ILayerFieldsDescription& fields_;
  int recNo_ = 0;
};

// Puts the comma between names and skips empty ones, so no empty item arises: "A" with "ID" gives
// "A,ID", and an empty list gives "ID".
void AppendName(std::string& list, const std::string& name) {
  if (name.empty()) return;
  if (!list.empty()) list += ',';
  list += name;
}

// A layer without a caption gives an empty alias. That matches no named class, so none of its
// references is taken for the link to its own caption.
std::string CaptionAlias(ILayer* layer) {
  if (!layer) return {};
  Ptr<ILayer> caption = layer->GetCaption();
  Ptr<ILayerDescription> d = caption ? caption->GetDescription() : nullptr;
  return d ? d->GetAlias() : std::string();
}

}  // namespace

void TLayerDescriptionKey::Perform(IParamValues* params) {
  Ptr<ILayerDescription> description = params ? params->AsItf<ILayerDescription>("Описание") : nullptr;
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  if (!fields) throw EBaseException(this, "Perform", "не задано описание слоя (\"Описание\")");
  std::vector<std::string> names;
  {
    // The inner block ends the keeper's life before the result is judged, so the cursor is back in
    // place even when the missing key is raised.
    TCursorKeeper keep(*fields);
    for (fields->First(); !fields->GetEOF(); fields->Next())
      if (fields->GetNaturalKey() != 0) names.push_back(fields->GetFieldName());
  }
  if (names.empty())
    throw EBaseException(this, "Perform", "Для слоя: " + description->GetAlias() + " не определенн натуральный ключ.");
  params->SetAsString("Ключ", Join(names, ","));
}

void TGetLayerRecordProperty::Perform(IParamValues* params) {
  // Asked for every record exported: the objects are found in their
  // classes' known places.
  Ptr<ILayerDescription> description(
      params ? QueryHot<ILayerDescription>(params->Get_Value("Описание").InterfaceRaw()) : nullptr);
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  if (!fields) throw EBaseException(this, "Perform", "не задано описание слоя (\"Описание\")");
  const std::string alias = description->GetAlias();
  // A hit returns before "Слой" is read, so the layer matters for the first answer under an alias
  // alone.
  if (cache_)
    if (auto it = cache_->find(alias); it != cache_->end()) {
      params->SetAsString("Поля", it->second);
      return;
    }
  Ptr<ILayer> layer = params->AsItf<ILayer>("Слой");
  const std::string captionAlias = CaptionAlias(layer.get());

  // The service is optional; without it the class names are used as the description gives them.
  Ptr<IComponentReplacementService> replacements = Query<IComponentReplacementService>(ObjectFactory().GetCustomization());
  std::vector<std::string> list;
  std::map<std::string, Ptr<ILayer>> layers;  // alias folded -> layer made in this call
  // IDs of fields that stand for a value themselves. Pass 1 enters the references, pass 2 adds
  // some linked fields, and pass 3 reads the set to tell which linked fields to drop, so the order
  // of the passes matters.
  std::set<int> valueCarrying;
  {
    TCursorKeeper keep(*fields);
    // Pass 1: the references, but the link to the own caption.
    for (fields->First(); !fields->GetEOF(); fields->Next()) {
      if (fields->GetFieldType() != kReferenceType) continue;
      std::string target = fields->GetSubTypeName();
      if (replacements) {
        bool useOld = false;
        // The replacement is applied before the comparison with the caption's alias, so a replaced
        // class is compared under its new name.
        target = replacements->GetReplacementFor(target, useOld);
      }
      if (!(fields->GetAggregateType() == 3 && SameText(target, captionAlias))) list.push_back(fields->GetFieldName());
      // Entered even when the link to the caption was just left out of the list. Pass 3 then also
      // drops the plain fields linked through it.
      valueCarrying.insert(fields->GetId());
    }
    // Pass 2: linked fields that show a reference of the referenced record
    // carry a value of their own.
    for (fields->First(); !fields->GetEOF(); fields->Next()) {
      const int linked = fields->GetLinkedField();
      const int role = fields->GetFieldRole(), type = fields->GetFieldType();
      if (linked == 0 || (role != 1 && role != 2) || type == kReferenceType || type == kSecondIntegerType) continue;
      // Everything needed from this row is copied before Locate moves the cursor away.
      const int ownId = fields->GetId();
      const int ownAggregation = fields->GetAggregateType();
      const std::string linkedName = fields->GetLinkedName();
      // Each way out of the loop body after the Locate must return here. Otherwise Next would go
      // on from the reference's row and skip fields or visit them again.
      auto back = [&] { fields->Locate("ID", Variant(ownId)); };
      if (!fields->Locate("ID", Variant(linked))) {
        back();
        continue;
      }
      // The cursor now stands on the reference, so class, type and aggregation are those of the
      // reference and not of the linked field.
      const std::string cls = fields->GetSubTypeName();
      if (fields->GetFieldType() != kReferenceType || cls.empty()) {
        back();
        continue;
      }
      if (IsOwnerLink(fields->GetAggregateType()) && SameText(cls, captionAlias)) {
        back();
        continue;
      }
      // A reference into the map, so CreateLayer fills the entry itself and later fields of the
      // same class reuse that layer. Folding the case keeps two spellings of one class from making
      // two layers.
      Ptr<ILayer>& referenced = layers[FoldCase(cls)];
      if (!referenced) {
        Ptr<TLayersManager> manager = FindLayersManager();
        if (!manager) throw EBaseException(this, "Perform", "нет менеджера слоёв");
        manager->CreateLayer(Variant(cls), 0, referenced);
      }
      back();
      Ptr<ILayerDescription> rd = referenced ? referenced->GetDescription() : nullptr;
      Ptr<ILayerFieldsDescription> rf = rd ? rd->GetFieldsDescription() : nullptr;
      // Find places the referenced layer's cursor on the field shown. A field of that layer's
      // natural key is passed over, so the linked field does not count as carrying a value.
      if (rf && rf->Find(linkedName) && rf->GetNaturalKey() == 0) {
        // Follows one link further: if the shown field is itself linked, the field it goes through
        // is tested. Say field 7 shows N through reference 5, and N is linked through field 3 of
        // the referenced layer. If field 3 is a reference, 7 joins the set and pass 3 keeps it,
        // though 5 is in the set as well.
        if (const int next = rf->GetLinkedField(); next != 0) rf->Locate("ID", Variant(next));
        if (rf->GetFieldType() == kReferenceType && !IsOwnerLink(ownAggregation)) valueCarrying.insert(ownId);
      }
      back();
    }
    // Pass 3: the data fields in description order, and every detail.
    for (fields->First(); !fields->GetEOF(); fields->Next()) {
      const int role = fields->GetFieldRole(), type = fields->GetFieldType();
      const int linked = fields->GetLinkedField(), aggregation = fields->GetAggregateType();
      // A plain field linked through a reference is dropped, as the reference already stands for
      // it. With linked = 5 and 5 in the set, the field stays only if its own ID is there too. An
      // unlinked field passes this test at once.
      const bool data = (role == 1 || role == 2) && type != kReferenceType && type != kSecondIntegerType &&
                        (linked == 0 || !valueCarrying.count(linked) || valueCarrying.count(fields->GetId()));
      const bool notOwner =
          !IsOwnerLink(aggregation) || (aggregation == 3 && !SameText(fields->GetSubTypeName(), captionAlias));
      // Details go in whatever their role or aggregation. References fail the data test and are no
      // details, so the names from pass 1 are not added a second time.
      if ((data && notOwner) || IsDetailType(type)) list.push_back(fields->GetFieldName());
    }
  }
  const std::string result = Join(list, ",");
  // The map is made on the first answer; until then cache_ is nil, which the lookup at the top
  // tests for.
  if (!cache_) cache_ = std::make_unique<std::map<std::string, std::string>>();
  (*cache_)[alias] = result;
  params->SetAsString("Поля", result);
}

void TAppendSystemFieldsForExport::Perform(IParamValues* params) {
  Ptr<ILayer> layer(params ? QueryHot<ILayer>(params->Get_Value("Слой").InterfaceRaw()) : nullptr);
  if (!layer) throw EBaseException(this, "Perform", "не задан слой (\"Слой\")");
  // The incoming list is kept at the front and extended, so whatever filled "Поля" earlier is
  // preserved.
  std::string list = params->AsString("Поля");
  Ptr<ILayerDescription> d = layer->GetDescription();
  // Having a caption is what marks a layer as a detail here. For a multi-budget detail with "A" in
  // the list and option bit 0 clear, the result is "A,ID,FUID,BudgetRef".
  if (layer->GetCaption()) {
    AppendName(list, "ID");
    AppendName(list, "FUID");
  } else {
    for (const char* name : {"ID", "FacialAccCls", "DocStateRef", "AcceptDate", "RejectDate", "RejectCause",
                             "LockStatus", "LockInfo", "FUID", "DateOpen", "DateClose"})
      AppendName(list, name);
    if (d && d->GetUseVersions()) AppendName(list, "LayerVersion");
  }
  if (d && d->GetMultiBudget()) AppendName(list, "BudgetRef");
  if (options_ & 1u) AppendName(list, "NaturalKey");
  params->SetAsString("Поля", list);
}

void TGetExportRootElementName::Perform(IParamValues* params) {
  CheckRequiredParams("TGetExportRootElementName", params, {"ИмяПараметра", "ИмяКорневогоЭлемента"});
  // A request for another parameter leaves the result unset, though the bag is checked for both
  // names before the request is compared.
  if (SameText(params->AsString("ИмяПараметра"), "ИмяКорневогоЭлемента"))
    params->SetAsString(kResultParam, params->AsString("ИмяКорневогоЭлемента"));
}

void TCreateByteValue::Perform(IParamValues* params) {
  CheckRequiredParams("TCreateByteValue", params, {"ИмяПараметра", "ОпцииСлоя"});
  // Same pattern as TGetExportRootElementName, but the value is converted to an integer on the
  // way.
  if (SameText(params->AsString("ИмяПараметра"), "ОпцииСлоя"))
    params->SetAsInteger(kResultParam, params->AsInteger("ОпцииСлоя"));
}

namespace {

// Gives each class a plain function of one signature, which is what the Create pointer of a table
// row can hold.
template <class T>
Ptr<IObject> New() {
  return Make<T>();
}
// Has its own creator because this class takes options. With 0, the registered instance does not
// add "NaturalKey".
Ptr<IObject> NewSystemFields() { return Make<TAppendSystemFieldsForExport>(0); }

constexpr auto S = TSynchronizationDefKind::Shared;
constexpr auto P = TSynchronizationDefKind::Prototype;

}  // namespace

// Built on the first call and handed out by reference afterwards. Rows hold bare character
// pointers, so names must be literals or constants that live as long as the table.
// TGetLayerRecordProperty is the one Prototype row, because it keeps a cache: as Shared, a single
// cache would serve every caller.
const std::vector<TSynchronizationDefRow>& SynchronizationDefTable() {
  static const std::vector<TSynchronizationDefRow> rows = {
      {kNaturalKeyControllerName, "TLayerDescriptionKey", S, &New<TLayerDescriptionKey>},
      {kOwnerControllerName, "TGetLayerRecordParent", S, &New<TGetLayerRecordParent>},
      {kFieldListControllerName, "TGetLayerRecordProperty", P, &New<TGetLayerRecordProperty>},
      {kLinkDataControllerName, "TGetLayerLinkData", S, &New<TGetLayerLinkData>},
      {"Платформа.Синхронизация.ЭкспортИмпорт.ЗагрузитьКомпонентСДиска", "TFileStreamSourceDocumentImportController", S, &New<TFileStreamSourceDocumentImportController>},
      {"Платформа.Синхронизация.ЭкспортИмпорт.Импорт", "TFirstImportController", S, &New<TFirstImportController>},
      {"Платформа.Синхронизация.ЭкспортИмпорт.ВнешняяУстановкаКомпонентов", "TInstallComponentsExternal", S, &New<TInstallComponentsExternal>},
      {"Платформа.Синхронизация.ЭкспортИмпорт.ВнешнееЧтениеКомпонентов", "TReadComponentsExternal", S, &New<TReadComponentsExternal>},
      {"Платформа.Синхронизация.ЭкспортИмпорт.ФорматироватьКомпонентПередВыгрузкой", "TFormatComponentXML", S, &New<TFormatComponentXML>},
      {"Платформа.ОперационнаяСистема.ПоместитьОбъектВБуферОбмена", "TPutToClipboardController", S, &New<TPutToClipboardController>},
      {"Платформа.ОперационнаяСистема.ПолучитьОбъектИзБуфераОбмена", "TGetToClipboardController", S, &New<TGetToClipboardController>},
      {"Платформа.Синхронизация.ЭкспортИмпорт.ИмпортСИнтерфейса", "TImportFromInterfaceController", S, &New<TImportFromInterfaceController>},
      {"Платформа.Синхронизация.ЭкспортИмпорт.СформироватьНаборДокументов", "TCreateInterfaceCollection", S, &New<TCreateInterfaceCollection>},
      {"Платформа.ФайловаяСистема.ДиалогВыбораКаталога", "TCreateFileSelectDialog", S, &New<TCreateFileSelectDialog>},
      {"Платформа.ФайловаяСистема.ДиалогВыбораФайла", "TShowFileOpenDialog", S, &New<TShowFileOpenDialog>},
      {"Платформа.Синхронизация.ЭкспортИмпорт.ЭкспортДокументаВФайл", "TExportComponentToFile", S, &New<TExportComponentToFile>},
      {"Платформа.Синхронизация.ЭкспортИмпорт.СформироватьИмяФайлаКомпонента", "TExportImportFormatComponentFileName", S, &New<TExportImportFormatComponentFileName>},
      {"Платформа.Синхронизация.ЭкспортИмпорт.Экспорт", "TExportController", S, &New<TExportController>},
      {"Платформа.Синхронизация.ЭкспортИмпорт.ЭкспортДокументаВФайлДляДескрипторов", "TExportComponentToFileDescriptiors", S, &New<TExportComponentToFileDescriptiors>},
      {"Платформа.Синхронизация.ЭкспортИмпорт.СообщитьОбОшибке", "TExportImportErrorsAlarm", S, &New<TExportImportErrorsAlarm>},
      {kRootNameControllerName, "TGetExportRootElementName", S, &New<TGetExportRootElementName>},
      {kOpenOptionsControllerName, "TCreateByteValue", S, &New<TCreateByteValue>},
      {"Платформа.Синхронизация.ЭкспортИмпорт.СохранитьДокументВВыбранныйФайл", "TSaveDocumentToFile", S, &New<TSaveDocumentToFile>},
      {kSaveBlobControllerName, "TSaveBlobValueToXML", S, &New<TSaveBlobValueToXML>},
      {kSystemFieldsControllerName, "TAppendSystemFieldsForExport", S, &NewSystemFields},
      {"Платформа.Синхронизация.ЭкспортИмпорт.СохранитьДокументНаСерверЧерезFTP", "TSaveDocumentToFileFTP", S, &New<TSaveDocumentToFileFTP>},
      {"Платформа.Синхронизация.ЭкспортИмпорт.ЗакачатьФайлНаСерверЧерезFTP", "TUploadFileToServerFTP", S, &New<TUploadFileToServerFTP>},
      {"Платформа.Синхронизация.ЭкспортИмпорт.СкачатьФайлFTPСервера", "TDownloadFileServerFTP", S, &New<TDownloadFileServerFTP>},
      {"Платформа.Интерфейсы.РедакторДокументов.ПолучитьИменаФайловДляИмпортаFTP", "TGetNamesFilesToImportFTP", S, &New<TGetNamesFilesToImportFTP>},
      {"Платформа.Синхронизация.ОпределитьПутьВыгрузкиДляБлока", "TGetBlockExportPath", S, &New<TGetBlockExportPath>},
  };
  return rows;
}

void InitModule_uSynchronizationDef() {
  // In the order of the table; a row without a class registers nothing.
  for (const TSynchronizationDefRow& row : SynchronizationDefTable()) {
    if (!row.Create) continue;
    Ptr<IObject> object = row.Create();
    // A prototype is registered as a plain object and skips the controller test that the shared
    // rows go through.
    if (row.Kind == TSynchronizationDefKind::Prototype) {
      RegisterControllerPrototype(row.Name, object);
      continue;
    }
    // A class that does not offer IController stops the registration with its name in the message;
    // the rows before it stay registered.
    Ptr<IController> controller = Query<IController>(object);
    if (!controller)
      throw EIllegalArgumentException("uSynchronizationDef", "InitModule",
                                      std::string(row.ClassName) + " не является контроллером");
    RegisterController(row.Name, controller);
  }
}

namespace {
// The comma expression runs both calls while static objects are initialized and then yields true,
// a value that just gives the constant something to hold. No controller is created at this point:
// the two functions are merely handed over.
const bool kRoutineSetSynchronizationDef =
    (SetModuleInitRoutine("uSynchronizationDef", &InitModule_uSynchronizationDef),
     SetPendingNamesSource("uSynchronizationDef",
                           [] {
                             // Runs when the list is asked for and reads the same table, so a row
                             // given a creator leaves the pending names by itself.
                             std::vector<TPendingName> r;
                             for (const TSynchronizationDefRow& row : SynchronizationDefTable())
                               if (!row.Create) r.push_back({"uSynchronizationDef", row.Name, row.ClassName});
                             return r;
                           }),
     true);
}  // namespace

}  // namespace vt
