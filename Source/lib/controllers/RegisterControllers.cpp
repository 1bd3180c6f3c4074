/*
 * Gives controllers access to the operations of a layer register: importing a layer, rebuilding
 * indexes and collapsing a period. Each one checks its parameters, gets the register either as an
 * interface or by alias through the layers manager, and calls the matching method. Results go to a
 * follow-up controller, to the user or back into the parameters.
 */
#include "lib/controllers/RegisterControllers.h"

#include "lib/behaviour/LayerRegister.h"
#include "lib/controllers/JoinedLayersControllers.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/host/Dialogs.h"
#include "platform/text/Words.h"

namespace vt {

namespace {

// Counts a null value as absent, so that callers fall back on their defaults.
bool Present(IParamValues* params, const char* name) {
  return params->CheckValue(name) && !params->Get_Value(name).IsClear();
}

// The layer of an alias made by the layers manager (creation options 0).
Ptr<ILayer> LayerByAlias(const std::string& alias, const char* place) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw Exception(std::string(place) + ": нет менеджера слоёв");
  Ptr<ILayer> layer;
  manager->CreateLayer(Variant(alias), 0, layer);
  return layer;
}

}  // namespace

void TLayerRegisterImportData::Perform(IParamValues* params) {
  CheckRequiredParams("TLayerRegisterImportData", params, {"Слой", "Регистр"});
  Ptr<ILayer> source = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
  const int importType = Present(params, "ТипИмпорта") ? params->Get_Value("ТипИмпорта").AsInt() : 1;
  const bool join = Present(params, "ДобавитьВОбъединенные") && params->Get_Value("ДобавитьВОбъединенные").AsBool();
  const Variant value = params->Get_Value("Регистр");
  Ptr<ILayerRegister> reg = value.IsInterface() ? value.AsItf<ILayerRegister>() : nullptr;
  if (!reg) throw Exception("TLayerRegisterImportData: Переданный параметр не является регистром!");
  // The register is added to the joined layers only after an import that reports success. The
  // source goes along as the value of "Заголовок".
  if (!reg->ImportData(source, importType) || !join) return;
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Query<IInterface>(reg))}, {"Заголовок", Variant(source)}});
  CreateController(kAddLayerToJoinedController)->Perform(bag.get());
}

void TLayerRegisterRecalcIndexes::Perform(IParamValues* params) {
  CheckRequiredParams("TLayerRegisterRecalcIndexes", params, {"АлиасРегистра"});
  const std::string alias = params->Get_Value("АлиасРегистра").AsString();
  // Dialogs appear only when "БезСообщений" is given and false; leaving it out means a silent run.
  const bool messages = Present(params, "БезСообщений") && !params->Get_Value("БезСообщений").AsBool();
  // Asked before the layer is created, so a refusal costs nothing and changes nothing.
  if (messages && MessageDlg("Обновить индексы регистра " + alias + "?", TMsgDlgType::Confirmation, mbYesNo,
                             "Подтверждение") != mrYes)
    return;
  Ptr<ILayerRegister> reg = Query<ILayerRegister>(LayerByAlias(alias, "TLayerRegisterRecalcIndexes"));
  if (!reg) throw Exception("Слой " + alias + " не является регистром!");
  const int changed = reg->RecalculateIndexes();
  if (!messages) return;
  // The verb agrees with the count: 1 and 21 take "Обновлена", while 5, 11 and 111 take
  // "Обновлено".
  if (changed < 1)
    ShowMessage("Не обнаружено ошибок в индексах, обновление не требуется.");
  else
    ShowMessage(std::string(changed % 10 == 1 && changed % 100 != 11 ? "Обновлена " : "Обновлено ") +
                CountText(changed, "запись", "записи", "записей") + " в регистре.");
}

void TLayerRegisterCollapse::Perform(IParamValues* params) {
  CheckRequiredParams("TLayerRegisterCollapse", params, {"ДатаПо"});
  Ptr<ILayerRegister> reg;
  // Tests presence alone, so a "Регистр" that is given but null does not fall back on the alias.
  // The alias is required only when no register is passed.
  if (params->CheckValue("Регистр")) {
    reg = ItfCast<ILayerRegister>(params->Get_Value("Регистр"), "ILayerRegister");
  } else {
    CheckRequiredParams("TLayerRegisterCollapse", params, {"АлиасРегистра"});
    const std::string alias = params->Get_Value("АлиасРегистра").AsString();
    reg = ItfCast<ILayerRegister>(Variant(Query<IInterface>(LayerByAlias(alias, "TLayerRegisterCollapse"))),
                                  "ILayerRegister");
  }
  // The start is optional and falls back to 0; both bounds are passed on as whole numbers.
  const int from = Present(params, "ДатаОт") ? params->Get_Value("ДатаОт").AsInt() : 0;
  const int to = params->Get_Value("ДатаПо").AsInt();
  params->Set_Value(kRegisterCollapseResult, Variant(reg->Collapse(from, to)));
}

}  // namespace vt
