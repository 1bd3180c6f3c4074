#pragma once
// Controllers that act on a handbook field of a layer by its name: narrow
// the records its handbook offers, drop the handbook's cached data, hand
// out the handbook's source layer; show a layer modally in the handbook
// form; and the parameter-assignment controller that hands a user
// condition down from a layer to the layers it is calculated from.
//
// A field F names its handbook entry in the customizer's linked-field list
// as follows: F itself when F has a handler; the master field when F is a
// field mapped from a link; F otherwise.

#include <string>

#include "lib/foundation/ConditionEvents.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;

inline constexpr const char* kSetHandbookSourceFilterController = "Платформа.Слои.УстановитьФильтрИсточникаДляСправочника";
inline constexpr const char* kRefreshHandbookController = "Платформа.Слои.ОбновитьДанныеСправочника";
inline constexpr const char* kHandbookSourceLayerController = "Платформа.Слои.ПолучитьСлойСправочника";
inline constexpr const char* kShowHandbookModalController = "Платформа.ПоказатьСправочникМодально";
// The bag entry the handbook form's factory finds when the control-feature
// form is wanted.
inline constexpr const char* kHandbookFormControlParam = "Контрольная";

// "ОбработчикСправочника" (a linked-field info), "ИмяПоля", "Фильтр": a
// handbook link whose own field is "ИмяПоля" (ignoring case) gets the
// source filter; any other link is left alone.
class TLayerLinkedFieldSetSourceFilter : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Слой", "ИмяПоля": the handbook of the field drops its cached data.
class TRefreshLayerHBO : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Слой", "ИмяПоля": answers "СлойИсточник", the handbook's opened layer.
class TGetSourceLayerHBO : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Слой", "Заголовок"; optional "Контрольная": answers "Результат", the
// modal result of the handbook form showing the layer.
class THandbookFormShower : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Shows the layer in the handbook form under the caption and answers the
// modal result. The form is the one the object factory makes under
// "TfLayerHandbookForm" (asked with "Контрольная" for the control-feature
// form); without such a factory, a modal form over the layer's grid with
// OK and Cancel. Whatever happens, the form is freed, the focus goes back
// to where it was, the layer's edit mode is put back and its dataset is
// editable again.
int ShowHandbookModal(ILayer& layer, const std::string& caption, bool controlFeature);

// Hands "$Source.Condition" of the event's source parameters, when it is
// not empty, to the destination as "Condition"; nothing else is copied.
class TDownUserConditionToSource : public TAssignParamsController {
 public:
  void AssignParams(IAssignParamsEvent* event) override;
};

}  // namespace vt
