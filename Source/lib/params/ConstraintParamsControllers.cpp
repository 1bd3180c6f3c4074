/*
 * Puts the named actions for constraint parameters into the controller factory and carries out
 * three of them: starting a collection, and turning a pick-list value into its caption and back.
 * Control begins at load, when the last lines hand over the unit's init routine. That routine
 * walks one static table in order and registers either a shared object or a per-request creator
 * for a row. Partway through, it calls a routine that can be stored here beforehand under a mutex;
 * one stored after the walk has passed that point is not called by that walk.
 */
#include "lib/params/ConstraintParamsControllers.h"

#include <mutex>

#include "lib/foundation/ParamBaseItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/params/BudgetClsParams.h"
#include "lib/params/ConstraintFieldParams.h"
#include "lib/params/ConstraintGroupParams.h"
#include "lib/params/ConstraintParamInit.h"
#include "lib/params/ConstraintParamRows.h"
#include "lib/params/ConstraintParamValues.h"
#include "lib/params/ConstraintParams.h"
#include "lib/params/ConstraintParamResults.h"
#include "lib/params/ConstraintParamVersions.h"
#include "lib/params/ModificationsConstraintParams.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

// ---- Controllers --------------------------------------------------------------

void TInitConstraintParamsController::Perform(IParamValues* params) {
  CheckRequiredParams("TInitConstraintParamsController", params, {"ПараметрыОграничений"});
  // The controller keeps no state of its own: the collection arrives in the bag and its Init gets
  // a null argument. That is what lets one shared instance serve every request.
  ItfCast<IConstraintParams>(params->Get_Value("ПараметрыОграничений"), "IConstraintParams")->Init(nullptr);
}

// Finds the item by its value. With the list "Yes=1","No=0" and the value 0, the equals sign is
// found at position 11 and the nearest quote before it at 8, so the caption is the two characters
// between them, No. A value that has no item is answered with its own text.
void TGetValueParamPickListController::Perform(IParamValues* params) {
  CheckRequiredParams("TGetValueParamPickListController", params, {"Параметр"});
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription");
  const Variant value = param->Get_Value();
  // A cleared value is searched for as empty text, so an item with nothing after its equals sign,
  // such as "Any=", supplies the caption of an unset parameter.
  const std::string text = value.IsClear() ? std::string() : value.AsString();
  const std::string list = param->Get_PickList();
  std::string caption = text;
  // Items are written "caption=value" in double quotes.
  const std::size_t at = list.find("=" + text + "\"");
  // The search text includes both the equals sign and the closing quote, so the value 1 matches
  // neither "Ten=10" nor "Last=21".
  if (at != std::string::npos) {
    // At position 0 nothing stands before the equals sign, and at - 1 would wrap to the largest
    // size_t and make rfind search the whole list, so that case is split off first.
    const std::size_t open = at == 0 ? std::string::npos : list.rfind('"', at - 1);
    // Without an opening quote the caption runs from the start of the list. Otherwise open + 1
    // skips the quote and the length is at - open - 1, which is 11 - 8 - 1 = 2 for No.
    caption = open == std::string::npos ? list.substr(0, at) : list.substr(open + 1, at - open - 1);
  }
  params->Set_Value("Текст", Variant(caption));
}

// The reverse lookup, by caption. In the list "Yes=1","No=0" the key for No is found at position 8
// and is 4 characters long, so the value starts at 12 and ends before the quote at 13, giving 0.
// Text that is no item's caption is stored as it came.
void TSetValueParamPickListController::SetValue(IParamDescription* param, const std::string& text) {
  const std::string list = param->Get_PickList();
  std::string value = text;
  // The leading quote ties the match to the start of an item, so the caption No is not found
  // inside "CasiNo=5".
  const std::string key = "\"" + text + "=";
  const std::size_t at = list.find(key);
  if (at != std::string::npos) {
    const std::size_t from = at + key.size();
    const std::size_t close = list.find('"', from);
    // If the closing quote is missing, the value runs to the end of the list.
    value = list.substr(from, close == std::string::npos ? std::string::npos : close - from);
  }
  // The value is stored as text even when it looks like a number. The caption lookup also compares
  // as text, so it finds the same item again.
  param->Set_Value(Variant(value));
}

void TSetValueParamPickListController::Perform(IParamValues* params) {
  // This check stands outside the try, so an exception from it reaches the caller and is not
  // turned into a false result.
  CheckRequiredParams("TSetValueParamPickListController", params, {"Параметр", "Текст"});
  // Success is written first and overwritten on failure, so the bag holds an answer on both paths.
  params->Set_Value("Результат", Variant(true));
  try {
    Ptr<IParamDescription> param = ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription");
    // SetValue is virtual: a derived class can change how the text becomes a value and still keep
    // this method's error handling.
    SetValue(param.get(), params->AsString("Текст"));
  } catch (const std::exception&) {
    // The exception's text is dropped here; the caller learns only that the value was not set.
    params->Set_Value("Результат", Variant(false));
  }
}

// ---- The registration table ------------------------------------------------------

namespace {

// Each instantiation has the same plain function type, so its address fits the table's Create
// field whatever class it makes.
template <class T>
Ptr<IController> New() {
  return Ptr<IController>(Make<T>());
}

constexpr auto I = TConstraintControllerKind::Instance;
constexpr auto C = TConstraintControllerKind::Class;

// These prefixes are macros because only literals are joined by the compiler: POP
// "ПолучитьЗначение" becomes "Платформа.ПараметрыОграничений.Параметр.ПолучитьЗначение". The final
// dot belongs to the prefix.
#define PO "Платформа.ПараметрыОграничений."
#define POP "Платформа.ПараметрыОграничений.Параметр."

// The stored routine and the mutex that guards it; both the setter and the registration take the
// lock.
struct TModificationsRoutine {
  std::mutex mu;
  std::function<void()> routine;
};
// A function-local static is built on first use, so the setter works even when called from another
// unit's static initialisation.
TModificationsRoutine& Modifications() {
  static TModificationsRoutine r;
  return r;
}

}  // namespace

// Order matters. The registration uses a row index to decide when to call the amendment routine,
// so adding or removing a row among the first 58 means changing kModificationsRoutineAfterRow too.
// The names are registered exactly as spelled here. Only the two pick-list rows are of the Class
// kind.
const std::vector<TConstraintControllerRow>& ConstraintParamsControllerTable() {
  static const std::vector<TConstraintControllerRow> rows = {
      {kInitConstraintParamsControllerName, "TInitConstraintParamsController", I, &New<TInitConstraintParamsController>},
      {POP "ОбновитьПанельПараметров", "TUpdateInspectorController", I, &New<TUpdateInspectorController>},
      {PO "ПостроитьПараметрыДляПредставления", "TCustomizeParamsColletcionController", I, &New<TCustomizeParamsColletcionController>},
      {POP "ПостроитьПараметрДляПредставления", "TCustomizeParamByModelController", I, &New<TCustomizeParamByModelController>},
      {POP "ПолучитьЗначение", "TGetValueParamController", I, &New<TGetValueParamController>},
      {POP "УстановитьЗначение", "TSetValueParamController", I, &New<TSetValueParamController>},
      {POP "ВызватьСправочник", "TEditButtonClickParamController", I, &New<TEditButtonClickParamController>},
      {POP "РаскрытьВыпадающийСписок", "TDropDownListParamController", I, &New<TDropDownListParamController>},
      {POP "ПолучитьСостояниеЧек", "TGetCheckStateParamController", I, &New<TGetCheckStateParamController>},
      {POP "УстановитьСостояниеЧек", "TSetCheckStateParamController", I, &New<TSetCheckStateParamController>},
      {POP "СвернутьРазвернутьПараметры", "TSetCollapsedParamController", I, &New<TSetCollapsedParamController>},
      {POP "ПолучитьЗначениеДляФлаг", "TGetValueFlagParamController", I, &New<TGetValueFlagParamController>},
      {POP "ИнициализироватьПараметрСтрока", "TInitParamStringController", I, &New<TInitParamStringController>},
      {POP "ИнициализироватьПараметрПеречисление", "TInitParamEnumController", I, &New<TInitParamEnumController>},
      {POP "ИнициализироватьПараметрДробное", "TInitParamFloatController", I, &New<TInitParamFloatController>},
      {PO "ИнициализироватьПараметрДатаПринятия", "TInitParamAcceptDateController", I, &New<TInitParamAcceptDateController>},
      {PO "ИнициализироватьПараметрСлой", "TInitParamLayerController", I, &New<TInitParamLayerController>},
      {POP "ИнициализироватьПараметрПоправкаДокумент", "TInitParamModificationsDocumentController", I, &New<TInitParamModificationsDocumentController>},
      {POP "ИнициализироватьПараметрДатаИнтервал", "TInitParamDateRangeController", I, &New<TInitParamDateRangeController>},
      {PO "ИнициализироватьПараметрПоправка", "TInitParamModifController", I, &New<TInitParamModifController>},
      {POP "ДобавитьПараметрыПоПоправке", "TAddModifParamsController", I, &New<TAddModifParamsController>},
      {POP "ПересчитатьСостояниеЗаявок", "TGetRequestValueController", I, &New<TGetRequestValueController>},
      {"Платформа.Блокировки.БлокироватьСлойПриПримененииЗаявок", "TBlockLayerWithRequestController", I, &New<TBlockLayerWithRequestController>},
      {POP "ПолучитьЗначениеПоВыпадющемуСписку", "TGetValueParamPickListController", C,
       &New<TGetValueParamPickListController>},
      {POP "УстановитьЗначениеПоВыпадющемуСписку", "TSetValueParamPickListController", C,
       &New<TSetValueParamPickListController>},
      {POP "ВызватьСправочникДляСлоя", "TEditButtonClickLayerParamController", I, &New<TEditButtonClickLayerParamController>},
      {POP "УстановитьЗначениеДляСлоя", "TSetValueParamLayerPickListController", I, &New<TSetValueParamLayerPickListController>},
      {POP "ВызватьСправочникДляКлассификатора", "TEditButtonClickClsParamController", I, &New<TEditButtonClickClsParamController>},
      {POP "УстановитьЗначениеДляКлассификатора", "TSetValueClsParamController", I, &New<TSetValueClsParamController>},
      {POP "ПолучитьЗначениеДляКлассификатора", "TGetValueClsParamController", I, &New<TGetValueClsParamController>},
      {POP "ВызватьСправочникДляЛицСчета", "TEditButtonClickFacAccClsParamController", I, &New<TEditButtonClickFacAccClsParamController>},
      {POP "ПоказатьСправочникДляПараметра", "TEditButtonClickShowHandbookController", I, &New<TEditButtonClickShowHandbookController>},
      {PO "ДобавитьПараметрВерсия", "TAddVersionParamController", I, &New<TAddVersionParamController>},
      {PO "ДобавитьПараметрСостояние", "TCustomizeParamsStateController", I, &New<TCustomizeParamsStateController>},
      {PO "СоздатьПараметрПоОписанию", "TCreateParamOnDescriptionController", I, &New<TCreateParamOnDescriptionController>},
      {POP "ДобавитьПараметрыПоСлою", "TAddLayerParamsController", I, &New<TAddLayerParamsController>},
      {POP "ДобавитьПодчиненныйПараметрВПредставление", "TAddChildParamToViewController", I, &New<TAddChildParamToViewController>},
      {POP "УдалитьПодчиненныйПараметрИзПредставления", "TDelChildParamToViewController", I, &New<TDelChildParamToViewController>},
      {PO "ДобавитьПараметрВКоллекцию", "TAddParamToViewController", I, &New<TAddParamToViewController>},
      {PO "УдалитьПараметрИзКоллекции", "TDelParamToViewController", I, &New<TDelParamToViewController>},
      {POP "ДобавитьПараметр", "TAddParamToConstraintPanelController", I, &New<TAddParamToConstraintPanelController>},
      {POP "РазорватьСвязьДляПодчиненногоПараметра", "TDisconnectFinalizeBindForChildController", I, &New<TDisconnectFinalizeBindForChildController>},
      {POP "СтрокаПолучитьРезультат", "TGetResultParamStringController", I, &New<TGetResultParamStringController>},
      {POP "ПеречислениеПолучитьРезультат", "TGetResultParamEnumController", I, &New<TGetResultParamEnumController>},
      {POP "СлойПолучитьРезультат", "TGetResultParamLayerController", I, &New<TGetResultParamLayerController>},
      {POP "ФлагПолучитьРезультат", "TGetResultParamCheckController", I, &New<TGetResultParamCheckController>},
      {POP "КлассификаторПолучитьРезультат", "TGetResultParamClsController", I, &New<TGetResultParamClsController>},
      {POP "ТипДатыУниверПолучитьРезультат", "TGetResultParamDateTypeUnivController", I, &New<TGetResultParamDateTypeUnivController>},
      {POP "СостоянияПолучитьРезультат", "TGetResultParamStateController", I, &New<TGetResultParamStateController>},
      {POP "ЛицСчетПолучитьРезультат", "TGetResultParamFacAccClsController", I, &New<TGetResultParamFacAccClsController>},
      {POP "СсылкаПолучитьРезультат", "TGetResultParamRefController", I, &New<TGetResultParamRefController>},
      {POP "ПолучитьРезультатПодчиненных", "TGetResultFromChildsController", I, &New<TGetResultFromChildsController>},
      {POP "ДатаИнтервалПолучитьРезультат", "TGetResultParamDateRangeController", I, &New<TGetResultParamDateRangeController>},
      {POP "УстановитьЗначениеПараметраСлойПоАлиасу", "TSetValueParamLayerByAliasController", I, &New<TSetValueParamLayerByAliasController>},
      {PO "ПолучитьРезультат", "TGetResultCPController", I, &New<TGetResultCPController>},
      {kDelParamFromPCControllerName, "TDelParamFromPCController", I, &New<TDelParamFromPCController>},
      {POP "ПользовательУстановитьСостояниеЧек", "TSetCheckStateParamUserController", I, &New<TSetCheckStateParamUserController>},
      {POP "ПредставлениеПолучитьЗначение", "TGetValuePropController", I, &New<TGetValuePropController>},
      {POP "Группировка.ДобавитьПараметр", "TAddGroupParamController", I, &New<TAddGroupParamController>},
      {POP "Группировка.ПолучитьРезультат", "TGetResultGroupParamController", I,
       &New<TGetResultGroupParamController>},
      {PO "ДобавитьПараметрФормыВвода", "TAddBudgetClsParamController", I, &New<TAddBudgetClsParamController>},
      {PO "ФормыВвода.ИнициализироватьПеречень", "TInitBudgetClsParamController", I, &New<TInitBudgetClsParamController>},
      {PO "ФормыВвода.ПолучитьРезультат", "TGetBudgetClsParamController", I, &New<TGetBudgetClsParamController>},
      {PO "ФормыВвода.ФильтроватьЗаголовок", "TDoBudgetClsParamController", I, &New<TDoBudgetClsParamController>},
  };
  return rows;
}

#undef PO
#undef POP

// Replaces whatever was stored before. It registers nothing itself; the routine runs during
// RegisterConstraintParamsControllers.
void SetModificationsConstraintParamsInitRoutine(std::function<void()> routine) {
  std::lock_guard<std::mutex> g(Modifications().mu);
  Modifications().routine = std::move(routine);
}

// The null pointer becomes an empty std::function, which the registration tests for and skips.
void ResetModificationsConstraintParamsInitRoutine() { SetModificationsConstraintParamsInitRoutine(nullptr); }

void RegisterConstraintParamsControllers() {
  Ptr<TDynamicObjectFactory> factory = ControllerFactory();
  // Without a factory no row can be registered, so this stops before the table is touched.
  if (!factory)
    throw EIllegalArgumentException(kConstraintParamsControllersUnit, "InitModule",
                                    std::string("фабрика \"") + kControllersFactoryName +
                                        "\" не поддерживает регистрацию контроллеров");
  Ptr<IClassRegistrator> registrator = factory->GetClassRegistrator();
  const auto& rows = ConstraintParamsControllerTable();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Index 58 is the 59th row, so the routine runs after 58 rows and just before
    // "Группировка.ДобавитьПараметр". The test precedes the skip of empty creators, so a row
    // without a creator at this place would not suppress the call. A table of 58 rows or fewer
    // would never reach it.
    if (i == kModificationsRoutineAfterRow) {
      std::function<void()> routine;
      {
        std::lock_guard<std::mutex> g(Modifications().mu);
        // The routine is copied under the lock and called after its release. If it called the
        // setter while the lock was held, it would block on a mutex its own thread already owns.
        routine = Modifications().routine;
      }
      if (routine) routine();
    }
    const TConstraintControllerRow& row = rows[i];
    if (!row.Create) continue;
    if (row.Kind == TConstraintControllerKind::Class) {
      // The lambda captures the function pointer by value and needs nothing else from the row. It
      // ignores the creation bag, since these controllers take their input in Perform.
      const TConstraintControllerCreator create = row.Create;
      registrator->RegisterClass(row.Name, [create](IParamValues*) { return Ptr<IInterface>(create()); });
    } else {
      // The creator runs once, now. Anything such an object kept in its fields would be shared by
      // all its requests.
      registrator->RegisterInstance(row.Name, Ptr<IInterface>(row.Create()));
    }
  }
}

void InitModule_uConstraintParamsControllers() { RegisterConstraintParamsControllers(); }

// The pointers lead into the static table, which is never changed after it is built, so they stay
// valid after the call. The result is empty as long as every row has a creator.
std::vector<const TConstraintControllerRow*> PendingConstraintParamsControllers() {
  std::vector<const TConstraintControllerRow*> r;
  for (const TConstraintControllerRow& row : ConstraintParamsControllerTable())
    if (!row.Create) r.push_back(&row);
  return r;
}

namespace {
// The comma expression runs both calls during static initialisation; the bool exists only to give
// them a place to run. No controller is registered at this point, only the routines are handed
// over.
const bool kRoutineSet =
    (SetModuleInitRoutine(kConstraintParamsControllersUnit, &InitModule_uConstraintParamsControllers),
     SetPendingNamesSource(kConstraintParamsControllersUnit,
                           [] {
                             // Built when the source is asked, not at load, so it reflects the
                             // table itself and needs no second list to keep in step.
                             std::vector<TPendingName> r;
                             for (const TConstraintControllerRow* row : PendingConstraintParamsControllers())
                               r.push_back({kConstraintParamsControllersUnit, row->Name, row->ClassName});
                             return r;
                           }),
     true);
}  // namespace

}  // namespace vt

#undef PO
#undef POP
