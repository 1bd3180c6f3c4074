#pragma once
// Joined layers: a caption layer keeps, in its context under "JoinedLayers"
// (a variables object: layer alias -> layer), further layers that are
// edited with it and saved or cancelled with it. Three controllers keep that
// set; a fourth puts the description query of layers into a dataset.
//
// "Платформа.Слои.СохранениеОбъединенныхСлоев" works on the joined layers
// one by one, without a transaction around them: an error stops the walk,
// the layers before it keep their new state. On a caption without changes
// it fires "ПослеОтменыИзменений" after the walk whatever the operation was,
// a commit included, so that handlers of that event see the caption as
// settled.

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kAddLayerToJoinedController = "Платформа.Слои.ДобавитьСлойВОбъединенные";
inline constexpr const char* kRemoveLayerFromJoinedController = "Платформа.Слои.УдалитьСлойИзОбъединенных";
inline constexpr const char* kCommitJoinedLayersController = "Платформа.Слои.СохранениеОбъединенныхСлоев";
inline constexpr const char* kLayerDescriptionQueryController = "Платформа.Слои.ПостроитьЗапросОписанияСлоев";
// The context variable of the joined set.
inline constexpr const char* kJoinedLayersVariable = "JoinedLayers";

// "Слой" and "Заголовок", or with "СоздатьСлой" true "АлиасСлоя" and
// "Заголовок". Answers "Слой" (the layer registered under the alias, the
// first one when the alias was there already) and "СозданСлой" true when
// the layer was made here by its alias.
class TAddLayerToJoinedController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Заголовок", "АлиасСлоя": the alias leaves the set; the layer is left as is.
class TRemoveLayerFromJoinedController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Слой" (the caption); optional "Операция" (0 commit, 1 roll back, 2
// commit data updates) and "Принудительно". A changed caption (pending
// updates or changed details) has its joined layers processed only with
// "Принудительно" true, and no event fires; an unchanged one always has
// them processed and then fires "ПослеОтменыИзменений".
class TCommitJoinedLayersController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Данные" (a dataset), optional "AllDescr": the dataset's query becomes the
// description query of all layers, or of the identifiers of its parameter.
// The dataset is not opened.
class TLayerDescriptionBuildQueryController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
