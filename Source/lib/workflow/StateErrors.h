#pragma once
// The state-errors interface: whether the errors left by a jump or an
// action must be shown (the interface itself is a described screen behind
// "Платформа.Состояния.Ошибки.СоздатьИПоказатьИнтерфейсОшибок"), the side
// picture of the error layer and the picture and hint of one error row by
// its "УровеньОшибки" (0 a system error, 1 an error, 2 a warning).

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

namespace stateerrors {
inline constexpr const char* kGetImageIndex = "Платформа.Состояния.Ошибки.ПолучитьИндексКартинки";
inline constexpr const char* kGetSidePicture = "Платформа.Состояния.Ошибки.ПолучитьКоллекциюБоковыхКартинок";
inline constexpr const char* kCheckCreateAndShow = "Платформа.Состояния.Ошибки.НеобходимоСоздатьИПоказатьИнтерфейсОшибок";
inline constexpr const char* kCreateAndShow = "Платформа.Состояния.Ошибки.СоздатьИПоказатьИнтерфейсОшибок";
inline constexpr const char* kSidePicturesBindDef = "Платформа.Состояния.Ошибки.АспектыБоковыеКартинкиВнутренний";
}  // namespace stateerrors

class TGetImageIndexControllerForItfErrors : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TGetSidePictureForItfErrors : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCheckCreateAndShowItfErrors : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

void InitModule_uStateErrorsControllers();

}  // namespace vt
