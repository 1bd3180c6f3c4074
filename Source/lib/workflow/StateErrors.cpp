/*
 * Serves the error screen through three controllers that take their input from a parameter bag.
 * One turns the error level of the layer's current row into a picture index and a hint, one ties
 * the layer to a side picture through a binding found by name, and one decides if the screen has
 * to be built at all. That last one runs the building controller on a copy of the bag and hands
 * back only a translated answer. The controllers get their names in a module routine that is
 * handed over during static initialisation.
 */
#include "lib/workflow/StateErrors.h"

#include <string>

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ObjectsBindDef.h"
#include "lib/foundation/StateItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/SidePictures.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/ObjectsBind.h"

namespace vt {

namespace {

// A value that is no interface and an interface of another type end in the same exception, which
// names the parameter, so callers use the result without a null test.
template <class T>
Ptr<T> ErrItf(IParamValues* params, const char* name, const char* what, IObject* sender) {
  const Variant v = params->Get_Value(name);
  Ptr<T> p = v.IsInterface() ? Query<T>(v.AsInterface()) : nullptr;
  if (!p) throw EVariantTypeCast(sender, "Perform", std::string("параметр \"") + name + "\" не содержит " + what);
  return p;
}

}  // namespace

void TGetImageIndexControllerForItfErrors::Perform(IParamValues* params) {
  CheckRequiredParams("TGetImageIndexControllerForItfErrors", params, {"Слой", "БоковыеКартинки"});
  Ptr<ILayer> layer = ErrItf<ILayer>(params, "Слой", "слоя", this);
  TStaticSet* data = layer->GetData();
  // With no open data or no row the bag stays as it came, without an index or a hint.
  if (!data || !data->Active() || data->IsEmpty()) return;
  TField* level = data->FindField("УровеньОшибки");
  if (!level) return;
  const Variant v = level->Value();
  if (v.IsClear() || v.IsNull()) return;
  // Levels 0 and 1 share picture 1 and differ in the hint alone, level 2 takes picture 0, and
  // other levels set nothing.
  switch (v.AsInt()) {
    case 0:
      params->Set_Value("Индекс", Variant(1));
      params->Set_Value("Хинт", Variant("Системная ошибка"));
      break;
    case 1:
      params->Set_Value("Индекс", Variant(1));
      params->Set_Value("Хинт", Variant("Ошибка"));
      break;
    case 2:
      params->Set_Value("Индекс", Variant(0));
      params->Set_Value("Хинт", Variant("Предупреждение"));
      break;
    default:
      break;
  }
}

void TGetSidePictureForItfErrors::Perform(IParamValues* params) {
  CheckRequiredParams("TGetSidePictureForItfErrors", params, {"СхемаБоковыхКартинок", "Кэш", "Слой"});
  Ptr<ISidePicturesSchema> schema =
      ErrItf<ISidePicturesSchema>(params, "СхемаБоковыхКартинок", "схемы боковых картинок", this);
  Ptr<IObjectCache> cache = ErrItf<IObjectCache>(params, "Кэш", "кэша объектов", this);
  Ptr<ILayer> layer = ErrItf<ILayer>(params, "Слой", "слоя", this);
  Ptr<ISidePicture> picture = schema->GetPictureByName("Контроль");
  Ptr<ILayerEntityListEx> list = SystemEntityList(kObjectsBindDefAlias);
  Ptr<IObjectsBindDef> def;
  if (!list || !list->FindEntityAs<IObjectsBindDef>("Имя", {Variant(std::string(stateerrors::kSidePicturesBindDef))}, def) ||
      !def)
    throw EBaseException(this, "Perform", std::string("Не удалось найти связь ") + stateerrors::kSidePicturesBindDef);
  Ptr<IObjectsBind> bind(TStdObjectsBind::Create(def.get()));
  // The cache gets the binding because the local pointer ends with this method.
  cache->Put("SidePicturesBind", Variant(Ptr<IInterface>(bind)), true);
  bind->Set_Obj("Модель", Ptr<IInterface>(picture));
  bind->Set_Obj("Объект", Ptr<IInterface>(layer));
  if (!bind->Connect()) throw EBaseException(this, "Perform", "не могу создать связь");
}

void TCheckCreateAndShowItfErrors::Perform(IParamValues* params) {
  CheckRequiredParams("TCheckCreateAndShowItfErrors", params, {"ИмяИнтерфейса", "Документы", "ИмяФормы"});
  Ptr<IList> documents = ErrItf<IList>(params, "Документы", "списка документов", this);
  bool errors = false;
  // The first context with a non-empty error list ends the search; entries that are not contexts
  // are passed over.
  for (int i = 0; !errors && i < documents->Count(); ++i) {
    Ptr<IDocContext> context = documents->Get(i).AsItf<IDocContext>();
    Ptr<IList> list = context ? context->GetErrorList() : nullptr;
    errors = list && list->Count() > 0;
  }
  if (!errors) return;
  // The building controller writes into the copy, so its raw answer does not reach the caller's
  // bag.
  Ptr<IParamValues> clone = params->CloneBag();
  CreateController(stateerrors::kCreateAndShow)->Perform(clone.get());
  if (!clone->CheckValue("Результат")) return;
  const Variant answer = clone->Get_Value("Результат");
  bool two = false;
  try {
    // Only an answer of 2 becomes false. An answer of 1, an empty or null one, or one that fails
    // to convert to a number gives true.
    two = !answer.IsClear() && !answer.IsNull() && answer.AsInt() == 2;
  } catch (const std::exception&) {
    two = false;
  }
  params->Set_Value("Результат", Variant(!two));
}

void InitModule_uStateErrorsControllers() {
  RegisterController(stateerrors::kGetImageIndex, Make<TGetImageIndexControllerForItfErrors>());
  RegisterController(stateerrors::kGetSidePicture, Make<TGetSidePictureForItfErrors>());
  RegisterController(stateerrors::kCheckCreateAndShow, Make<TCheckCreateAndShowItfErrors>());
}

namespace {
const bool kRoutineSetStateErrors =
    (SetModuleInitRoutine("uStateErrorsControllers", &InitModule_uStateErrorsControllers), true);
}  // namespace

}  // namespace vt
