#pragma once
// The data-forming pipeline of a layer and its steps.
//
// TFormCalcPipeDescription is the standard handler of a layer's
// "ФормированиеОписанияКонвейераДляВычисленияНаСлое": from the layer's
// description, options and context it fills the pipeline description with
// the steps the layer needs (versions, dereferences, formulas, scripts,
// post-filter, version stamp, classifier level codes, stored handbook
// fields), each with its priority and parameter passing.
//
// The steps are registered controllers (prefix
// "Платформа.Слои.ФормированиеДанных."): "ВычислитьФормулы"
// (TLayerCalculateController), "ВыполнитьРазыменовки" and
// "ВыполнитьРазыменовкиСОбновлениемКэша" (TLayerDereferenceController),
// "ВызватьДравоОбработчик" (TLayerScriptController),
// "ВычислитьОбобщенныеКодыКлассификаторов" (TLayerCalcClsLevelController),
// "ЗакачатьПоляХранимогоСправочника" (TCalcHandbookController); the
// post-filter is TLayerFilterController; the two version steps are the
// versions unit's controllers (kMultiVersionsCalcControllerName,
// kSetVersionControllerName). Beside them:
// "Платформа.Слои.СгруппироватьПоКлючам" (TLayerInnerGroupDataController),
// "Платформа.УстановитьФильтрСлояПоОграничению" (TSetLayerFilterByCondition)
// and "Платформа.Слои.ВычислитьСлойИзПараметраЗаголовка"
// (TLayerCalculateFromCaptionParam).
//
// The groupings (inner grouping, classifier level codes) are tried on a
// copy first: a mapping that fails leaves the layer's rows as they were.

#include <string>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;
struct ILayerDescription;
struct ILayerFieldsDescription;
struct IVariables;

inline constexpr const char* kFormulasStepName = "Платформа.Слои.ФормированиеДанных.ВычислитьФормулы";
inline constexpr const char* kDereferenceStepName = "Платформа.Слои.ФормированиеДанных.ВыполнитьРазыменовки";
inline constexpr const char* kScriptsStepName = "Платформа.Слои.ФормированиеДанных.ВызватьДравоОбработчик";
inline constexpr const char* kClsLevelStepName =
    "Платформа.Слои.ФормированиеДанных.ВычислитьОбобщенныеКодыКлассификаторов";
inline constexpr const char* kStoredHandbookStepName =
    "Платформа.Слои.ФормированиеДанных.ЗакачатьПоляХранимогоСправочника";
inline constexpr const char* kInnerGroupControllerName = "Платформа.Слои.СгруппироватьПоКлючам";
inline constexpr const char* kSetFilterByConditionName = "Платформа.УстановитьФильтрСлояПоОграничению";
inline constexpr const char* kCalculateFromCaptionName = "Платформа.Слои.ВычислитьСлойИзПараметраЗаголовка";
inline constexpr const char* kStoredHandbookContextVar = "$System.АлиасХранимогоСправочника";
inline constexpr const char* kStoredHandbookFieldsMapping =
    "NaturalKey=NaturalKey;DateOpen=DateOpen;DateClose=DateClose;AcceptDate=AcceptDate;RejectDate=RejectDate;"
    "DocStateRef=DocStateRef";

class TFormCalcPipeDescription : public TBaseObject, public virtual IController {
 public:
  // Bag: "Описание" (the list to fill), "Слой".
  void Perform(IParamValues* params) override;
  // A field with a formula that is not empty and does not begin with "@".
  static bool NeedCalc(ILayerDescription& description);
  // The context holds name with a value whose text is not empty.
  static bool CheckStrContextParam(IVariables* context, const std::string& name);
};

class TLayerCalculateController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TLayerDereferenceController : public TBaseObject, public virtual IController {
 public:
  explicit TLayerDereferenceController(bool refreshCache = false) : refreshCache_(refreshCache) {}
  void Perform(IParamValues* params) override;

 private:
  bool refreshCache_;
};

class TLayerScriptController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TLayerInnerGroupDataController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // "default=false;insert=true;update=true;keys=" + keys + ";" + the own
  // field mapping with aggregates.
  static std::string GetDefaultMapping(ILayerDescription& description);
};

class TLayerCalcClsLevelController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // "keys=*" and ";name=formula" (the formula without its first and last
  // character) for every field whose name holds ".Уровень", in row order.
  static std::string GetMapping(ILayerFieldsDescription& fields);
};

class TCalcHandbookController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // "a=a;b=b" for the key list "a,b"; empty for an empty list.
  static std::string GetKeyMapping(const std::string& keyList);
  // The whole grouping mapping for a natural-key list.
  static std::string GetMapping(const std::string& keyList);
};

class TSetLayerFilterByCondition : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Bag: "Слой", optional "РазрешитьСоздание" and "ИмяПараметра" (the name of
// the caption's context variable to look for, "$DetailContent::" and the
// caption's detail field name when not given). The value found may be the
// layer, its script adapter or the dataset adapter over its data.
class TLayerCalculateFromCaptionParam : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Puts TFormCalcPipeDescription into the layers' standard handlers.
void RegisterCalcPipeDescriptionHandler();

}  // namespace vt
