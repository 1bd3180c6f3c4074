/*
 * Gives the records of a grid small pictures with hints by joining the icons of several sources
 * into one image list. A TSidePicture is built from a description, gets its controllers connected,
 * then asks them by event for its images and later for an index into them. TSidePictures joins
 * those lists behind the grid's own record images and shifts each local index to match. The
 * controllers attach a schema to a grid, keep its binds and old images in an object cache, put the
 * old images back, or pick an index from record fields. TSidePicturesFactory builds schemas by
 * name.
 */
#include "lib/screens/SidePictures.h"

#include <algorithm>

#include <QDate>
#include <QIcon>

#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ObjectsBindDef.h"
#include "lib/screens/GridViews.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/PictureCollections.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"

namespace vt {

namespace {

constexpr const char* kPrefix = "Платформа.Интерфейсы.РедакторДокументов.";

std::function<int()>& clockFn() {
  // A function-local static exists from its first use, whatever the order in which modules are
  // initialized. While the function is empty, SidePicturesToday takes the system date.
  static std::function<int()> today;
  return today;
}

void appendImages(TImageList& to, TImageList* from) {
  if (!from) return;
  for (int i = 0; i < from->Count(); ++i) to.Add(from->Icon(i));
}

template <class T>
Ptr<T> itfParam(IParamValues* params, const char* name, const char* owner) {
  // Throws when the value does not give a T, so callers may use the result without a null check;
  // owner and name go into the error.
  Ptr<T> p = params->Get_Value(name).AsItf<T>();
  if (!p) throw EVariantTypeCast(owner, "Perform", std::string("параметр \"") + name + "\": Interface not supported");
  return p;
}

// The dataset of the grid in "Грид", when it has records.
TStaticSet* gridRecords(IParamValues* params) {
  auto* grid = ObjectOf<TCoolGrid>(params->Get_Value("Грид"));
  TStaticSet* data = grid ? grid->DataSet() : nullptr;
  // Null covers no grid, no dataset, a closed one and one without records. The callers then give
  // no answer, and without "Индекс" GetImageIndexAndHint returns false.
  if (!data || !data->Active() || data->IsEmpty()) return nullptr;
  return data;
}

// A date field as yyyymmdd; an integer field as it stands.
int dayNumberOf(TField& f) {
  if (f.DataType() == TFieldType::ftDate || f.DataType() == TFieldType::ftDateTime) {
    int y = 0, m = 0, d = 0;
    DecodeDate(f.AsDateTime(), y, m, d);
    // For y = 2024, m = 3, d = 5 this is 20240000 + 300 + 5 = 20240305. Later days give larger
    // numbers, so plain integer comparison with SidePicturesToday, which uses the same form, is
    // enough.
    return y * 10000 + m * 100 + d;
  }
  return f.AsInteger();
}

// GetImageIndexAndHint reads these two entries back. The controllers that look at record fields
// pass an index into the picture's own images, while TGetImageIndexController passes one already
// shifted to the joined list.
void answer(IParamValues* params, int index, const std::string& hint) {
  params->Set_Value("Индекс", Variant(index));
  params->Set_Value("Хинт", Variant(hint));
}

}  // namespace

int SidePicturesToday() {
  if (clockFn()) return clockFn()();
  const QDate d = QDate::currentDate();
  return d.year() * 10000 + d.month() * 100 + d.day();
}

void SetSidePicturesClock(std::function<int()> today) { clockFn() = std::move(today); }

// ---- TSidePicture -------------------------------------------------------------

TSidePicture::TSidePicture(std::string name, bool ownsImages, TImageList* images)
    : name_(std::move(name)), images_(images), owns_(ownsImages) {}

TSidePicture::TSidePicture(std::string name) : name_(std::move(name)) {}

Ptr<TSidePicture> TSidePicture::FromDef(ISidePictureDef* def) {
  auto picture = Make<TSidePicture>(def->GetName());
  Ptr<IList> controllers = def->GetControllers();
  // The picture is the root of its connections but not their owner: a
  // caller holding its picture back would keep the two alive for ever.
  ConnectControllers(Ptr<IInterface>(static_cast<ISidePicture*>(picture.get())), nullptr, controllers.get());
  // Must follow ConnectControllers: the images come from an event, and before the connection none
  // of the described controllers could answer it.
  picture->TakeImagesFromEvent();
  return picture;
}

int TSidePictureDef::GetPosition() {
  Variant v = Get_AttributeValue("Позиция");
  return (v.IsEmpty() || v.IsNull()) ? 0 : v.AsInt();
}

Ptr<IList> TSidePictureDef::GetControllers() {
  return controllers_.Get(this, kConnectionDefAlias, "ИДЗаголовка");
}

void TSidePictureDef::DoFinalize() {
  controllers_.Clear();
  TDefRecord::DoFinalize();
}

void TSidePictureSchemaDef::DoFinalize() {
  pictures_.Clear();
  TDefRecord::DoFinalize();
}

void TSidePictureDefList::InitSectors(const std::string& alias) {
  TIDIndexedLayerEntityList::InitSectors(alias);
  DataSet()->SetIndexFieldNames("Позиция");
}

void TSidePicture::TakeImagesFromEvent() {
  // An owned list from an earlier call goes first; images_ is then cleared so that no stale
  // pointer is left if a handler throws.
  if (owns_) delete images_;
  images_ = nullptr;
  Ptr<IParamValues> bag = NewParams();
  FireEvent(kSidePictureImagesEvent, bag.get());
  if (bag->CheckValue("Результат")) images_ = ObjectOf<TImageList>(bag->Get_Value("Результат"));
  if (images_) {
    // The picture deletes the list only when the answer carries this entry. Otherwise the list is
    // borrowed and must outlive its use here, as a schema reads it again in SetFirstImageList.
    owns_ = bag->CheckValue("УдалятьСписокКартинокПриОсвобождении");
  } else {
    // When the event gives no list, an empty one is made and owned, so the picture adds no icons
    // to the joined list.
    images_ = new TImageList();
    owns_ = true;
  }
}

TSidePicture::~TSidePicture() {
  if (owns_) delete images_;
}

bool TSidePicture::GetImageIndexAndHint(TCoolGrid* grid, int& index, std::string& hint) {
  Ptr<IParamValues> bag =
      NewParams({{"Грид", grid ? ObjectValue(static_cast<TControl*>(grid)) : Variant::Null()}});
  FireEvent(kSidePictureIndexEvent, bag.get());
  // No index means no picture: index and hint keep the caller's values. A missing hint, by
  // contrast, becomes an empty string.
  if (!bag->CheckValue("Индекс")) return false;
  index = bag->Get_Value("Индекс").AsInt();
  hint = bag->CheckValue("Хинт") ? bag->Get_Value("Хинт").AsString() : std::string();
  return true;
}

Ptr<IList> TSidePicture::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  AddConnectionPointRow(list.get(), kSidePictureIndexEvent);
  AddConnectionPointRow(list.get(), kSidePictureImagesEvent);
  return list;
}

// ---- TSidePictures ------------------------------------------------------------

TSidePictures::TSidePictures() : images_(std::make_unique<TImageList>()) {}
TSidePictures::~TSidePictures() = default;

Ptr<TSidePictures> TSidePictures::FromDefs(IList* pictureDefs) {
  auto schema = Make<TSidePictures>();
  for (int i = 0, n = pictureDefs ? pictureDefs->Count() : 0; i < n; ++i)
    if (auto def = pictureDefs->Get(i).AsItf<ISidePictureDef>())
      schema->AddSidePicture(Ptr<ISidePicture>(TSidePicture::FromDef(def.get())));
  return schema;
}

Ptr<ISidePicture> TSidePictures::GetPictureByName(const std::string& name) {
  for (const auto& p : pictures_) {
    std::string n;
    p->GetName(n);
    // Exact match, case included; of equal names the first added wins. An unknown name ends in
    // null, which Get_PropValue turns into an empty Variant.
    if (n == name) return p;
  }
  return nullptr;
}

Ptr<ISidePicture> TSidePictures::GetPictureByIndex(int index) {
  // With 3 pictures, 0 to 2 are valid. The check precedes the cast, which would turn -1 into a
  // huge number.
  if (index < 0 || index >= GetCount())
    throw EIndexOutOfBoundsException("TSidePictures", "GetPictureByIndex",
                                     "индекс списка вне границ (" + std::to_string(index) + ")");
  return pictures_[static_cast<std::size_t>(index)];
}

void TSidePictures::AddSidePicture(Ptr<ISidePicture> picture) {
  if (!picture) return;
  // The offset is the count before the icons are added: with 4 record images and a first picture
  // of 2, that picture starts at 4 and the next at 6. offsets_ and pictures_ must stay parallel,
  // entry for entry.
  offsets_.push_back(images_->Count());
  appendImages(*images_, picture->GetImages());
  pictures_.push_back(picture);
  Ptr<IParamValues> bag = NewParams({{"БоковыеКартинки", Variant(Ptr<IInterface>(static_cast<ISidePicturesSchema*>(this)))},
                                     {"БоковаяКартинка", Variant(Ptr<IInterface>(picture))}});
  // Fired last, so a handler finds the picture already counted; TShowNewPictureOnAppendInSchema
  // relies on that when it takes GetCount() - 1 as the position.
  FireEvent(kSidePictureAddedEvent, bag.get());
}

bool TSidePictures::GetGlobalImageIndexAndHint(TCoolGrid* grid, ISidePicture* picture, int& index,
                                               std::string& hint) {
  const bool answered = picture && picture->GetImageIndexAndHint(grid, index, hint);
  for (std::size_t i = 0; i < pictures_.size(); ++i)
    if (pictures_[i].get() == picture) {
      // An offset of 6 turns local index 1 into 7. The shift is made even without an answer, so
      // the index counts only when the result is true.
      index += offsets_[i];
      return answered;
    }
  // A null picture ends here too, as AddSidePicture stores none.
  throw EBaseException("TSidePictures", "GetGlobalImageIndexAndHint", "Передана некорректная коллекция боковых картинок");
}

void TSidePictures::SetFirstImageList(TImageList* images) {
  firstImages_ = images;
  // The same TImageList object is emptied and refilled, so pointers to it stay valid. Every offset
  // depends on the size of the first list, so all are rebuilt.
  images_->Clear();
  offsets_.clear();
  appendImages(*images_, images);
  for (const auto& p : pictures_) {
    offsets_.push_back(images_->Count());
    appendImages(*images_, p->GetImages());
  }
}

Variant TSidePictures::Get_PropValue(const std::string& name) {
  Ptr<ISidePicture> picture = GetPictureByName(name);
  return picture ? Variant(Ptr<IInterface>(picture)) : Variant();
}

Ptr<IList> TSidePictures::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  auto pictures = Make<TArrayList>();
  for (const auto& p : pictures_) pictures->Add(Variant(Ptr<IInterface>(p)));
  AddPropRow(list.get(), "Элементы", pkList, Variant(Ptr<IList>(pictures)));
  return list;
}

Ptr<IList> TSidePictures::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  AddConnectionPointRow(list.get(), kSidePictureAddedEvent);
  return list;
}

// ---- The controllers ----------------------------------------------------------

namespace sidepictures {

void TGetPicturesFromRegister::Perform(IParamValues* params) {
  CheckRequiredParams("TGetPicturesFromRegister", params, {"ПутьВРеестре"});
  TPictureResource* pictures = PictureCollection(params->Get_Value("ПутьВРеестре").AsString());
  params->Set_Value("Результат", ObjectValue(pictures->Images()));
}

void TGetImageIndexController::Perform(IParamValues* params) {
  CheckRequiredParams("TGetImageIndexController", params, {"БоковаяКартинка", "БоковыеКартинки"});
  Ptr<ISidePicture> picture = itfParam<ISidePicture>(params, "БоковаяКартинка", "TGetImageIndexController");
  Ptr<ISidePicturesSchema> schema = itfParam<ISidePicturesSchema>(params, "БоковыеКартинки", "TGetImageIndexController");
  auto* grid = params->CheckValue("Грид") ? ObjectOf<TCoolGrid>(params->Get_Value("Грид")) : nullptr;
  int index = -1;
  std::string hint;
  if (schema->GetGlobalImageIndexAndHint(grid, picture.get(), index, hint)) answer(params, index, hint);
}

namespace {

constexpr const char* kAspectName = "Платформа.Интерфейсы.РедакторДокументов.АспектБоковыхКартинокВнутренний";

// The bind of one picture of a schema on a grid view, kept in the cache.
void bindPicture(const Ptr<IObjectsBind>& bind, IObjectCache* cache, int position, const Ptr<IInterface>& view,
                 ISidePicturesSchema* schema, const Ptr<ISidePicture>& picture) {
  // The key carries the position, so pictures 0 and 1 go under "SidePicturesBind0" and
  // "SidePicturesBind1". The callers hold the bind only in a local, so the cache is what keeps it
  // after they return.
  cache->Put("SidePicturesBind" + std::to_string(position), Variant(Ptr<IInterface>(bind)), true);
  bind->Set_Obj("Объект", view);
  bind->Set_Obj("БоковыеКартинки", Ptr<IInterface>(schema));
  bind->Set_Obj("БоковаяКартинка", Ptr<IInterface>(picture));
  bind->Connect();
}

}  // namespace

void TAfterInitInterfaceController::Perform(IParamValues* params) {
  CheckRequiredParams("TAfterInitInterfaceController", params, {"БоковыеКартинки", "Грид", "Кэш"});
  Ptr<IObject> view = params->Get_Value("Грид").AsItf<IObject>();
  if (!view) {
    // "Грид" may hold a view object or the grid itself; a bare grid is wrapped in a view, since
    // the images are read and set as a view property.
    auto* grid = ObjectOf<TCoolGrid>(params->Get_Value("Грид"));
    if (!grid)
      throw EVariantTypeCast("TAfterInitInterfaceController", "Perform", "параметр \"Грид\": Interface not supported");
    view = Make<TCoolGridView>(grid, false);
  }
  Ptr<ISidePicturesSchema> schema = itfParam<ISidePicturesSchema>(params, "БоковыеКартинки", "TAfterInitInterfaceController");
  Ptr<IObjectCache> cache = itfParam<IObjectCache>(params, "Кэш", "TAfterInitInterfaceController");
  const Variant old = view->Get_PropValue("КартинкиДляЗаписей");
  if (auto* images = old.IsClear() ? nullptr : ObjectOf<TImageList>(old)) {
    // Order matters: the grid's own images are copied to the front of the joined list before the
    // property is overwritten, so indexes its records already use still point at the same icons.
    // The old value is cached for TBeforeDisconnectSidePictures.
    schema->SetFirstImageList(images);
    cache->Put("OldImages", old, false);
  }
  view->Set_PropValue("КартинкиДляЗаписей", ObjectValue(schema->GetImages()));
  Ptr<IObjectsBindDef> def;
  if (Ptr<ILayerEntityListEx> list = SystemEntityList(kObjectsBindDefAlias))
    list->FindEntityAs<IObjectsBindDef>("Имя", {Variant(kAspectName)}, def);
  // The name is compared again, so a find that is not an exact match is refused.
  if (!def || def->Get_Name() != kAspectName)
    throw EBaseException(this, "Perform", std::string("Не удалось найти связь ") + kAspectName);
  Ptr<IInterface> viewItf(view);
  for (int i = 0; i < schema->GetCount(); ++i)
    bindPicture(Ptr<IObjectsBind>(TStdObjectsBind::Create(def.get())), cache.get(), i, viewItf, schema.get(),
                schema->GetPictureByIndex(i));
}

void TShowNewPictureOnAppendInSchema::Perform(IParamValues* params) {
  CheckRequiredParams("TShowNewPictureOnAppendInSchema", params, {"БоковыеКартинки", "БоковаяКартинка", "Грид", "Кэш"});
  Ptr<IInterface> view = itfParam<IObject>(params, "Грид", "TShowNewPictureOnAppendInSchema");
  Ptr<ISidePicturesSchema> schema = itfParam<ISidePicturesSchema>(params, "БоковыеКартинки", "TShowNewPictureOnAppendInSchema");
  Ptr<ISidePicture> picture = itfParam<ISidePicture>(params, "БоковаяКартинка", "TShowNewPictureOnAppendInSchema");
  Ptr<IObjectCache> cache = itfParam<IObjectCache>(params, "Кэш", "TShowNewPictureOnAppendInSchema");
  Ptr<IObjectsBind> bind;
  try {
    bind = Query<IObjectsBind>(ObjectFactory().CreateObject(kAspectName, nullptr));
  } catch (const std::exception&) {
    bind = nullptr;
  }
  if (!bind) throw EBaseException(this, "Perform", std::string("Не удалось создать связь ") + kAspectName);
  // The new picture is the last one: after a third is added the count is 3 and the key is
  // "SidePicturesBind2", which continues the numbering of TAfterInitInterfaceController.
  bindPicture(bind, cache.get(), schema->GetCount() - 1, view, schema.get(), picture);
}

void TBeforeDisconnectSidePictures::Perform(IParamValues* params) {
  CheckRequiredParams("TBeforeDisconnectSidePictures", params, {"БоковыеКартинки", "Грид", "Кэш"});
  Ptr<IObject> view = itfParam<IObject>(params, "Грид", "TBeforeDisconnectSidePictures");
  // Called for its check only: a value that is no schema throws here, before the view is changed.
  itfParam<ISidePicturesSchema>(params, "БоковыеКартинки", "TBeforeDisconnectSidePictures");
  Ptr<IObjectCache> cache = itfParam<IObjectCache>(params, "Кэш", "TBeforeDisconnectSidePictures");
  // "OldImages" is cached only when the view had an image list before, so without it the property
  // goes back to Null.
  view->Set_PropValue("КартинкиДляЗаписей", cache->Contains("OldImages") ? cache->Get("OldImages") : Variant::Null());
}

void TAddSidePictureToSchema::Perform(IParamValues* params) {
  CheckRequiredParams("TAddSidePictureToSchema", params, {"Схема", "Картинки"});
  Ptr<ISidePicturesSchema> to = itfParam<ISidePicturesSchema>(params, "Схема", "TAddSidePictureToSchema");
  Ptr<ISidePicturesSchema> from = itfParam<ISidePicturesSchema>(params, "Картинки", "TAddSidePictureToSchema");
  // The picture objects are shared by both schemas, not copied, and each addition fires the target
  // schema's event.
  for (int i = 0; i < from->GetCount(); ++i) to->AddSidePicture(from->GetPictureByIndex(i));
}

void TGetImageIndexByDate::Perform(IParamValues* params) {
  CheckRequiredParams("TGetImageIndexByDate", params, {"Слой"});
  Ptr<ILayer> layer = itfParam<ILayer>(params, "Слой", "TGetImageIndexByDate");
  TStaticSet* data = layer->GetData();
  if (!data || !data->Active() || data->IsEmpty()) return;
  // Gives null for an entry that is absent or clear or names no field; the tests below then pass
  // over it.
  auto fieldOf = [&](const char* entry) -> TField* {
    if (!params->CheckValue(entry) || params->Get_Value(entry).IsClear()) return nullptr;
    return data->FindField(params->Get_Value(entry).AsString());
  };
  TField* accepted = fieldOf("ПолеДатаПринятия");
  TField* rejected = fieldOf("ПолеДатаОтклонения");
  // Acceptance is looked at first, so a document with both dates shows as accepted, index 1.
  if (accepted && !accepted->IsNull())
    answer(params, 1, "Документ принят");
  else if (rejected && !rejected->IsNull())
    answer(params, 0, "Документ отклонен");
}

void TGetImageIndexByDateOpen::Perform(IParamValues* params) {
  CheckRequiredParams("TGetImageIndexByDateOpen", params, {"Грид"});
  TStaticSet* data = gridRecords(params);
  if (!data) return;
  TField* open = data->FindField("DateOpen");
  TField* close = data->FindField("DateClose");
  if (!open || !close) return;
  const int today = SidePicturesToday();
  // With an opening day of 20240305, a today of 20240304 answers and 20240305 does not: the value
  // is in force from its opening day.
  if (!open->IsNull() && today < dayNumberOf(*open)) answer(params, 0, "Значение классификатора еще не вступило в действие");
  // The closing day itself already counts as closed. This check runs second, so its answer
  // replaces the one above when both hold.
  if (!close->IsNull() && today >= dayNumberOf(*close)) answer(params, 0, "Значение классификатора закрыто");
}

void TGetImageIndexForFileAttach::Perform(IParamValues* params) {
  CheckRequiredParams("TGetImageIndexForFileAttach", params, {"Грид"});
  TStaticSet* data = gridRecords(params);
  if (!data) return;
  TField* files = data->FindField("AttachedFiles");
  if (files && !files->IsNull() && files->AsInteger() > 0) answer(params, 0, "Документ имеет прикрепленные файлы");
}

}  // namespace sidepictures

std::vector<std::string> TSidePicturesFactory::GetSupportedClassNames() {
  std::vector<std::string> names = TDynamicObjectFactory::GetSupportedClassNames();
  for (auto& n : DescriptionNames(kSidePictureSchemasAlias, "Название")) names.push_back(n);
  return names;
}

Ptr<IInterface> TSidePicturesFactory::GetChild(const std::string& name) {
  Ptr<ISidePictureSchemaDef> def;
  if (Ptr<ILayerEntityListEx> list = SystemEntityList(kSidePictureSchemasAlias)) {
    list->FindEntityAs<ISidePictureSchemaDef>("Название", {Variant(name)}, def);
    if (def && def->GetName() != name) def = nullptr;
  }
  if (!def) throw EBaseException(this, "GetChild", "Не удалось найти схему боковых картинок");
  Ptr<IList> pictures = def->GetSidePictures();
  Ptr<ISidePicturesSchema> schema(TSidePictures::FromDefs(pictures.get()));
  // Every request builds its own schema (each grid joins its own record
  // images in); the last one built stays registered under the name.
  RegisterInstance(name, Ptr<IInterface>(schema));
  // A name is kept once however often it is requested, so Refresh unregisters it once.
  if (std::find(built_.begin(), built_.end(), name) == built_.end()) built_.push_back(name);
  return Ptr<IInterface>(schema);
}

void TSidePicturesFactory::Refresh() {
  std::vector<std::string> built;
  // The names move to a local first, so the loop does not depend on built_, which is empty from
  // here on and fills again with the next GetChild.
  built.swap(built_);
  for (const auto& name : built) Unregister(name);
}

void TSidePicturesFactory::DoFinalize() {
  built_.clear();
  TDynamicObjectFactory::DoFinalize();
}

void InitModule_uSidePictures() {
  using namespace sidepictures;
  ObjectFactory().RegisterFactory("System.SidePictures", Make<TSidePicturesFactory>(), "БоковыеКартинки");
  RegisterEntityListClass<TSidePictureDefList>(kSidePictureDefsAlias);
  RegisterEntityListClass<TSidePictureSchemaDefList>(kSidePictureSchemasAlias);
  const std::string p = kPrefix;
  RegisterController(p + "ПодключитьБоковыеКартинки", Make<TAfterInitInterfaceController>());
  RegisterController(p + "ПолучитьКартинкиИзРеестра", Make<TGetPicturesFromRegister>());
  RegisterController(p + "ПолучитьИндексКартинки", Make<TGetImageIndexController>());
  RegisterController(p + "ОтключитьБоковыеКартинки", Make<TBeforeDisconnectSidePictures>());
  RegisterController(p + "ПоказатьНовуюБоковуюКартинку", Make<TShowNewPictureOnAppendInSchema>());
  RegisterController(p + "ДобавитьБоковыеКартинкиВСхему", Make<TAddSidePictureToSchema>());
  RegisterController(p + "ПолучитьИндексКартинкиПоДате", Make<TGetImageIndexByDate>());
  RegisterController(p + "ПолучитьИндексКартинкиПоДатеОткрытия", Make<TGetImageIndexByDateOpen>());
  RegisterController(p + "ПолучитьИндексКартинкиДляПрикрепленныхФайлов", Make<TGetImageIndexForFileAttach>());
}

namespace {
// This initializer runs when the module is loaded and hands over the routine's address; the comma
// expression then gives the constant its value, true. The registrations themselves wait until
// InitModule_uSidePictures is called.
const bool kRoutineSetSidePictures = (SetModuleInitRoutine("uSidePictures", &InitModule_uSidePictures), true);
}

}  // namespace vt
