#include "lib/screens/SidePictures.h"

#include <QDate>
#include <QIcon>

#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectCache.h"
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
  static std::function<int()> today;
  return today;
}

void appendImages(TImageList& to, TImageList* from) {
  if (!from) return;
  for (int i = 0; i < from->Count(); ++i) to.Add(from->Icon(i));
}

template <class T>
Ptr<T> itfParam(IParamValues* params, const char* name, const char* owner) {
  Ptr<T> p = params->Get_Value(name).AsItf<T>();
  if (!p) throw EVariantTypeCast(owner, "Perform", std::string("параметр \"") + name + "\": Interface not supported");
  return p;
}

// The dataset of the grid in "Грид", when it has records.
TStaticSet* gridRecords(IParamValues* params) {
  auto* grid = ObjectOf<TCoolGrid>(params->Get_Value("Грид"));
  TStaticSet* data = grid ? grid->DataSet() : nullptr;
  if (!data || !data->Active() || data->IsEmpty()) return nullptr;
  return data;
}

// A date field as yyyymmdd; an integer field as it stands.
int dayNumberOf(TField& f) {
  if (f.DataType() == TFieldType::ftDate || f.DataType() == TFieldType::ftDateTime) {
    int y = 0, m = 0, d = 0;
    DecodeDate(f.AsDateTime(), y, m, d);
    return y * 10000 + m * 100 + d;
  }
  return f.AsInteger();
}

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

void TSidePicture::TakeImagesFromEvent() {
  if (owns_) delete images_;
  images_ = nullptr;
  Ptr<IParamValues> bag = NewParams();
  FireEvent(kSidePictureImagesEvent, bag.get());
  if (bag->CheckValue("Результат")) images_ = ObjectOf<TImageList>(bag->Get_Value("Результат"));
  if (images_) {
    owns_ = bag->CheckValue("УдалятьСписокКартинокПриОсвобождении");
  } else {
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

Ptr<ISidePicture> TSidePictures::GetPictureByName(const std::string& name) {
  for (const auto& p : pictures_) {
    std::string n;
    p->GetName(n);
    if (n == name) return p;
  }
  return nullptr;
}

Ptr<ISidePicture> TSidePictures::GetPictureByIndex(int index) {
  if (index < 0 || index >= GetCount())
    throw EIndexOutOfBoundsException("TSidePictures", "GetPictureByIndex",
                                     "индекс списка вне границ (" + std::to_string(index) + ")");
  return pictures_[static_cast<std::size_t>(index)];
}

void TSidePictures::AddSidePicture(Ptr<ISidePicture> picture) {
  if (!picture) return;
  offsets_.push_back(images_->Count());
  appendImages(*images_, picture->GetImages());
  pictures_.push_back(picture);
  Ptr<IParamValues> bag = NewParams({{"БоковыеКартинки", Variant(Ptr<IInterface>(static_cast<ISidePicturesSchema*>(this)))},
                                     {"БоковаяКартинка", Variant(Ptr<IInterface>(picture))}});
  FireEvent(kSidePictureAddedEvent, bag.get());
}

bool TSidePictures::GetGlobalImageIndexAndHint(TCoolGrid* grid, ISidePicture* picture, int& index,
                                               std::string& hint) {
  const bool answered = picture && picture->GetImageIndexAndHint(grid, index, hint);
  for (std::size_t i = 0; i < pictures_.size(); ++i)
    if (pictures_[i].get() == picture) {
      index += offsets_[i];
      return answered;
    }
  throw EBaseException("TSidePictures", "GetGlobalImageIndexAndHint", "Передана некорректная коллекция боковых картинок");
}

void TSidePictures::SetFirstImageList(TImageList* images) {
  firstImages_ = images;
  images_->Clear();
  offsets_.clear();
  appendImages(*images_, images);
  for (const auto& p : pictures_) {
    offsets_.push_back(images_->Count());
    appendImages(*images_, p->GetImages());
  }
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

void TBeforeDisconnectSidePictures::Perform(IParamValues* params) {
  CheckRequiredParams("TBeforeDisconnectSidePictures", params, {"БоковыеКартинки", "Грид", "Кэш"});
  Ptr<IObject> view = itfParam<IObject>(params, "Грид", "TBeforeDisconnectSidePictures");
  itfParam<ISidePicturesSchema>(params, "БоковыеКартинки", "TBeforeDisconnectSidePictures");
  Ptr<IObjectCache> cache = itfParam<IObjectCache>(params, "Кэш", "TBeforeDisconnectSidePictures");
  view->Set_PropValue("КартинкиДляЗаписей", cache->Contains("OldImages") ? cache->Get("OldImages") : Variant::Null());
}

void TAddSidePictureToSchema::Perform(IParamValues* params) {
  CheckRequiredParams("TAddSidePictureToSchema", params, {"Схема", "Картинки"});
  Ptr<ISidePicturesSchema> to = itfParam<ISidePicturesSchema>(params, "Схема", "TAddSidePictureToSchema");
  Ptr<ISidePicturesSchema> from = itfParam<ISidePicturesSchema>(params, "Картинки", "TAddSidePictureToSchema");
  for (int i = 0; i < from->GetCount(); ++i) to->AddSidePicture(from->GetPictureByIndex(i));
}

void TGetImageIndexByDate::Perform(IParamValues* params) {
  CheckRequiredParams("TGetImageIndexByDate", params, {"Слой"});
  Ptr<ILayer> layer = itfParam<ILayer>(params, "Слой", "TGetImageIndexByDate");
  TStaticSet* data = layer->GetData();
  if (!data || !data->Active() || data->IsEmpty()) return;
  auto fieldOf = [&](const char* entry) -> TField* {
    if (!params->CheckValue(entry) || params->Get_Value(entry).IsClear()) return nullptr;
    return data->FindField(params->Get_Value(entry).AsString());
  };
  TField* accepted = fieldOf("ПолеДатаПринятия");
  TField* rejected = fieldOf("ПолеДатаОтклонения");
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
  if (!open->IsNull() && today < dayNumberOf(*open)) answer(params, 0, "Значение классификатора еще не вступило в действие");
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

void InitModule_uSidePictures() {
  using namespace sidepictures;
  const std::string p = kPrefix;
  RegisterController(p + "ПолучитьКартинкиИзРеестра", Make<TGetPicturesFromRegister>());
  RegisterController(p + "ПолучитьИндексКартинки", Make<TGetImageIndexController>());
  RegisterController(p + "ОтключитьБоковыеКартинки", Make<TBeforeDisconnectSidePictures>());
  RegisterController(p + "ДобавитьБоковыеКартинкиВСхему", Make<TAddSidePictureToSchema>());
  RegisterController(p + "ПолучитьИндексКартинкиПоДате", Make<TGetImageIndexByDate>());
  RegisterController(p + "ПолучитьИндексКартинкиПоДатеОткрытия", Make<TGetImageIndexByDateOpen>());
  RegisterController(p + "ПолучитьИндексКартинкиДляПрикрепленныхФайлов", Make<TGetImageIndexForFileAttach>());
}

namespace {
const bool kRoutineSet = (SetModuleInitRoutine("uSidePictures", &InitModule_uSidePictures), true);
}

}  // namespace vt
