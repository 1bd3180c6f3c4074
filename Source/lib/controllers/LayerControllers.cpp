/*
 * Binds the names under which layer controllers are called to the classes that carry them out. One
 * table holds a row per controller with its name, class name, kind, creator and the systems it is
 * meant for; registration walks it, makes each object and passes it to the controller registry. A
 * constant at the end hands the module registry the init routine, which registers the table first
 * and then the handlers and the rights provider that build on it. A separate routine finds the
 * versions of a layer that are calculated from a given version of a source layer.
 */
#include "lib/controllers/LayerControllers.h"

#include "lib/controllers/AmendmentOperationControllers.h"
#include "lib/controllers/CascadeControllers.h"
#include "lib/controllers/ControllerConditionCompiler.h"
#include "lib/controllers/DataFormingControllers.h"
#include "lib/controllers/DescriptionEditControllers.h"
#include "lib/controllers/DocumentLinks.h"
#include "lib/controllers/FixedLineControllers.h"
#include "lib/controllers/HandbookControllers.h"
#include "lib/controllers/JoinedLayersControllers.h"
#include "lib/controllers/LastNumberController.h"
#include "lib/controllers/LayerExtensionControllers.h"
#include "lib/controllers/LayerDependencyControllers.h"
#include "lib/controllers/LayerFilterController.h"
#include "lib/controllers/LayerFormulaControllers.h"
#include "lib/controllers/LayerRecordControllers.h"
#include "lib/controllers/LayerRightsControllers.h"
#include "lib/controllers/LayerTotalsControllers.h"
#include "lib/controllers/ParamConditionControllers.h"
#include "lib/controllers/PositionKeyController.h"
#include "lib/controllers/RefIntegrityController.h"
#include "lib/controllers/RegisterControllers.h"
#include "lib/controllers/ReportRegistryErrorControllers.h"
#include "lib/controllers/ValueCheckControllers.h"
#include "lib/controllers/UserFieldControllers.h"
#include "lib/dataaccess/CascadeOperations.h"
#include "lib/dataaccess/RefCheckQueries.h"
#include "lib/dataaccess/VersionsHelper.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/VersionsDef.h"
#include "lib/layer/LayerCache.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ControllerCaller.h"

namespace vt {

namespace {

// Makes a controller and returns it through its object interface. Having no arguments gives each
// class a creator of the same signature, so its address can stand in the table.
template <class T>
Ptr<IObject> New() {
  // The returned pointer takes its own hold on the object while this one still keeps it, so the
  // object does not die on the way out.
  Ptr<T> p = Make<T>();
  return Ptr<IObject>(static_cast<IObject*>(p.get()));
}

// Turns the constructor's argument into a template parameter, because a creator in the table takes
// none. The two dereference rows use the same class and differ only in their name and in this
// flag.
template <bool refresh>
Ptr<IObject> NewDereference() {
  Ptr<TLayerDereferenceController> p = Make<TLayerDereferenceController>(refresh);
  return Ptr<IObject>(static_cast<IObject*>(p.get()));
}

// Shorthands for the table: S registers one ready object that callers share, P registers a
// prototype, and A puts no condition on the system type.
constexpr auto S = TLayerControllerKind::Shared;
constexpr auto P = TLayerControllerKind::Prototype;
constexpr auto A = TLayerControllerWhen::Always;

}  // namespace

// The row's creator decides which class is made, while the class name is mere text for messages
// and reports: the first row says TLayerManagerCacheThrowDownController and makes a
// TLayerEntityManagerCacheThrowDownController. The two are not compared, so renaming a class means
// changing both places by hand. A new controller becomes callable through a row here.
const std::vector<TLayerControllerRow>& LayerControllerTable() {
  // Built on the first call and kept until the program ends. Other code holds pointers to single
  // rows, so the vector must stay constant: growing it later could move the rows and leave those
  // pointers dangling.
  static const std::vector<TLayerControllerRow> rows = {
      {kCacheThrowDownController, "TLayerManagerCacheThrowDownController", S,
       &New<TLayerEntityManagerCacheThrowDownController>, A},
      {"Платформа.Слои.ФормированиеДанных.ВычислитьФормулы", "TLayerCalculateController", S, &New<TLayerCalculateController>, A},
      {"Платформа.Слои.ФормированиеДанных.ВыполнитьРазыменовки", "TLayerDereferenceController", S,
       &NewDereference<false>, A},
      {"Платформа.Слои.ФормированиеДанных.ВыполнитьРазыменовкиСОбновлениемКэша", "TLayerDereferenceController", S,
       &NewDereference<true>, A},
      {"Платформа.Слои.ФормированиеДанных.ВызватьДравоОбработчик", "TLayerScriptController", S, &New<TLayerScriptController>, A},
      {kLayerFilterControllerName, "TLayerFilterController", S, &New<TLayerFilterController>, A},
      {"Платформа.Слои.ФормированиеДанных.ВычислитьОбобщенныеКодыКлассификаторов", "TLayerCalcClsLevelController", S,
       &New<TLayerCalcClsLevelController>, A},
      {"Платформа.Слои.ФормированиеДанных.ЗакачатьПоляХранимогоСправочника", "TCalcHandbookController", S, &New<TCalcHandbookController>, A},
      {"Платформа.Слои.ВычислитьФормулу", "TCalcFormulaInLayers", P, &New<TCalcFormulaInLayers>, A},
      {"Платформа.Слои.ВычислитьФормулуВиртуальногоПоля", "TCalcFormulaCalcField", S, &New<TCalcFormulaCalcField>, A},
      {"Платформа.Слои.СгруппироватьПоКлючам", "TLayerInnerGroupDataController", S, &New<TLayerInnerGroupDataController>, A},
      {"Платформа.Слои.СтандартнаяИнициализацияЗаписи", "TInitLayerRecordController", S, &New<TInitLayerRecordController>, A},
      {"Платформа.Слои.ДобавитьПараметрыВКонтекстСлоя", "TAddContextParamsController", S, &New<TAddContextParamsController>, A},
      {"Платформа.Слои.СоздатьСлой", "TLayerConstructorController", S, &New<TLayerConstructorController>, A},
      {"Платформа.Слои.ПроверитьТекущуюЗаписьПоФильтру", "TLayerCheckRecordForFilterOnPost", S,
       &New<TLayerCheckRecordForFilterOnPost>, A},
      {"Платформа.Слои.ВычислитьСлойИзПараметраЗаголовка", "TLayerCalculateFromCaptionParam", S, &New<TLayerCalculateFromCaptionParam>, A},
      {"Платформа.Слои.РасчетИтогов.ВычислитьСтрокиИтогов", "TCalcTotalsByLayer", S, &New<TCalcTotalsByLayer>, A},
      {"Платформа.Слои.РасчетИтогов.ОбновитьСтрокиИтоговНаИзменениеЗаписи", "TRecalcTotalsByLayerOnPost", S, &New<TRecalcTotalsByLayerOnPost>,
       A},
      {"Платформа.Слои.РасчетИтогов.ПодготовитьСлойИтогов", "TPrepareTotalsLayer", S, &New<TPrepareTotalsLayer>, A},
      {"Платформа.Слои.ПолучитьАлиасыСлоевИсточников", "TGetDependenciesForLayer", S, &New<TGetDependenciesForLayer>, A},
      {"Платформа.Слои.ПолучитьДанныеИсточников", "TGetLayerCalcSources", S, &New<TGetLayerCalcSources>, A},
      {"Платформа.Слои.ПолучитьАлгоритмВычисленияСлоя", "TGetLayerCalcSolveInfo", S, &New<TGetLayerCalcSolveInfo>, A},
      {kConvertParamsToConditionController, "TConvertLayerParamsToConditionWithNull", S,
       &New<TConvertLayerParamsToConditionWithNull>, A},
      {kFillNullKeysInDetailController, "TFillNullKeysInDetailFromCaption", S,
       &New<TFillNullKeysInDetailFromCaption>, A},
      {kIsBlockedLayerController, "TIsBlockedLayer", S, &New<TIsBlockedLayer>, A},
      {kAddLockRightController, "TAddLockRightToLayer", S, &New<TAddLockRightToLayer>, A},
      {kGenerateRightParamsController, "TGenerateRightParams", S, &New<TGenerateRightParams>, A},
      {kCheckOperationRightsController, "TCheckOperationRights", S, &New<TCheckOperationRights>, A},
      {kSetHandbookSourceFilterController, "TLayerLinkedFieldSetSourceFilter", S,
       &New<TLayerLinkedFieldSetSourceFilter>, A},
      {"Платформа.Слои.ПроставитьПоследнийНомерВЗаписиСлоя", "TSetLastNumberInLayer", S, &New<TSetLastNumberInLayer>, A},
      {"Платформа.Слои.ПересчитатьВычислимыеПоля", "TLayerRecalcFieldsController", S, &New<TLayerRecalcFieldsController>, A},
      {"Платформа.Слои.ПодключитьАспектКДетализацииПоИмени", "TConnectAspectToLayerDetail", S, &New<TConnectAspectToLayerDetail>, A},
      {"Платформа.Слои.УдалитьДетализацииИзОписанияСлоя", "TDeleteDetailsFromLayerDescription", S, &New<TDeleteDetailsFromLayerDescription>, A},
      {"Платформа.Слои.ЗадатьОписаниеПоля", "TSetFieldDescrForLayerField", S, &New<TSetFieldDescrForLayerField>, A},
      {"Платформа.Слои.ЗадатьОписаниеСлоя", "TSetLayerDescr", S, &New<TSetLayerDescr>, A},
      {"Платформа.Слои.ЗаменитьСлойДетализацииВОписанииСлоя", "TReplaceDetailInCaptionDescription", S, &New<TReplaceDetailInCaptionDescription>, A},
      {kFindLinksController, "TFindLinksOnDocument", S, &New<TFindLinksOnDocument>, A},
      {kFillLinksController, "TFillLinksInLayer", S, &New<TFillLinksInLayer>, A},
      {kShowLinksController, "TShowLinksModalController", S, &New<TShowLinksModalController>, A},
      {kFindCaptionsController, "TFindDocumentsCaptions", S, &New<TFindDocumentsCaptions>, A},
      {"Платформа.Слои.ПолучитьСписокПолейОграниченияДетализации", "TGetLinkedFieldsByDetailFieldName", S, &New<TGetLinkedFieldsByDetailFieldName>, A},
      {kShowHandbookModalController, "THandbookFormShower", S, &New<THandbookFormShower>, A},
      {kConditionsByRightsController, "TGetConditionsByRights", S, &New<TGetConditionsByRights>, A},
      {kRefreshHandbookController, "TRefreshLayerHBO", S, &New<TRefreshLayerHBO>, A},
      {kHandbookSourceLayerController, "TGetSourceLayerHBO", S, &New<TGetSourceLayerHBO>, A},
      {kCheckConstrainController, "TCheckConstrainController", S, &New<TCheckConstrainController>, A},
      {"Платформа.Слои.ПроставитьДатуСозданияВНовойЗаписи", "TSetCreateDateInNewRecord", S, &New<TSetCreateDateInNewRecord>, A},
      {"Платформа.УстановитьФильтрСлояПоОграничению", "TSetLayerFilterByCondition", S, &New<TSetLayerFilterByCondition>, A},
      {"Платформа.Слои.МногострочныеСлои.ЗапретитьВычисления", "TLayerFixedLineLockCalcController", S,
       &New<TLayerFixedLineLockCalcController>, A},
      {"Платформа.Слои.ПроверитьАктуальностьЗначения", "TCheckHandbookValueController", S, &New<TCheckHandbookValueController>, A},
      {"Платформа.Слои.ПодключитьКонтроллерПроверкиАктуальностиЗначения", "TConnectCheckHBValueController", S, &New<TConnectCheckHBValueController>,
       A},
      {"Платформа.Слои.ПроверитьДатуОткрытияИлиЗакрытия", "TCheckDateOpenCloseController", S, &New<TCheckDateOpenCloseController>, A},
      {"Платформа.Слои.ПроверитьДатуНаВхождениеВДиапазон", "TCheckDateInIntervalController", S, &New<TCheckDateInIntervalController>, A},
      {"Платформа.Слои.ПроверкаУникальностиЗаписиПоАтрибутам", "TCheckUniqueOnAttributs", S, &New<TCheckUniqueOnAttributs>, A},
      {"Платформа.Слои.ВыполнитьКонтрольныеСоотношения", "TRunCheckDataController", S, &New<TRunCheckDataController>, A},
      {kLayerDescriptionQueryController, "TLayerDescriptionBuildQueryController", S,
       &New<TLayerDescriptionBuildQueryController>, A},
      {kSortLayersByDependenciesController, "TLayerSortByDependencyController", S,
       &New<TLayerSortByDependencyController>, A},
      {kApplyExtensionsController, "TApplyExtensionsToLayerController", S, &New<TApplyExtensionsToLayerController>, A},
      {kAddLayerToJoinedController, "TAddLayerToJoinedController", S, &New<TAddLayerToJoinedController>, A},
      {kRemoveLayerFromJoinedController, "TRemoveLayerFromJoinedController", S, &New<TRemoveLayerFromJoinedController>,
       A},
      {kCommitJoinedLayersController, "TCommitJoinedLayersController", S, &New<TCommitJoinedLayersController>, A},
      {kReportPanelContextControllerName, "TGetCustomConditionFromSPLayer", S, &New<TGetCustomConditionFromSPLayer>,
       A},
      {kConditionCompilerName, "TCompileControllerCondition", S, &New<TCompileControllerCondition>, A},
      {kRegistryValueControllerName, "TGetRegistryValue", S, &New<TGetRegistryValue>, A},
      {kThrowExceptionControllerName, "TThrowExceptionController", S, &New<TThrowExceptionController>, A},
      {kEnableCascadeUpdatesController, "TEnableCascadeUpdates", S, &New<TEnableCascadeUpdates>, A},
      {kRegisterImportDataController, "TLayerRegisterImportData", S, &New<TLayerRegisterImportData>, A},
      {kRegisterRecalcIndexesController, "TLayerRegisterRecalcIndexes", S, &New<TLayerRegisterRecalcIndexes>, A},
      {kRegisterCollapseController, "TLayerRegisterCollapse", S, &New<TLayerRegisterCollapse>, A},
      {kSetUserPasswordController, "TSetUserPassword", S, &New<TSetUserPassword>, A},
      {kGenPositionKeyController, "TGenPositionKey", S, &New<TGenPositionKey>, A},
      {kSetFieldValidCharsController, "TSetFieldValidChars", S, &New<TSetFieldValidChars>, A},
      {kAssignParamsToFormControllerName, "TAssignParamsToFormController", S, &New<TAssignParamsToFormController>,
       TLayerControllerWhen::ServerOnly},
      {kFillSystemFieldsForNewOperControllerName, "TFillSystemFieldsForNewOper", S, &New<TFillSystemFieldsForNewOper>,
       A},
  };
  return rows;
}

// Registers the rows in table order for the given system type. An exception stops the walk, and
// the names registered before it stay registered, since nothing here takes them back.
void RegisterLayerControllers(std::uint8_t systemType) {
  for (const TLayerControllerRow& row : LayerControllerTable()) {
    // Checked before the creator runs, so a row meant for the server alone does not even get its
    // object made elsewhere. In the table this concerns TAssignParamsToFormController.
    if (row.When == TLayerControllerWhen::ServerOnly && systemType != stServerKelv) continue;
    // A row may declare a name before it has a creator; it is passed over here without an error
    // and listed by PendingLayerControllers instead.
    if (!row.Create) continue;
    Ptr<IObject> object = row.Create();
    if (row.Kind == TLayerControllerKind::Prototype) {
      // A prototype is handed over as a plain object and skips the interface check below, so a
      // wrong class in such a row would not be noticed at this point. TCalcFormulaInLayers is the
      // row that takes this path.
      RegisterControllerPrototype(row.Name, object);
    } else {
      Ptr<IController> controller = Query<IController>(object);
      // The creator returns only an object interface, so nothing at compile time proves that the
      // class is a controller. Checking here makes a wrong row fail during startup with its class
      // name, rather than later when somebody calls the name.
      if (!controller)
        throw EIllegalArgumentException("uLayerControllers", "InitModule",
                                        std::string(row.ClassName) + " не является контроллером");
      RegisterController(row.Name, controller);
    }
  }
}

// The init routine of the unit, run through the module registry. The table is registered first, so
// the handlers and providers installed afterwards can count on the names being present. An
// exception from the table leaves the later steps undone.
void InitModule_uLayerControllers() {
  RegisterLayerControllers(GetSystemType());
  RegisterCalcPipeDescriptionHandler();
  RegisterFixedLineHandlers();
  // The cascade delete inside a layer, for every prototype that declares one.
  InstallCascadeDeleteCreator();
  // The rights provider of layers, after every name is registered, and the
  // check of saved changes the layers manager connects to every layer.
  RegisterLayerRightsProvider();
  // Registered directly and not through a row, so it does not depend on the system type and does
  // not appear in what LayerControllerTable returns.
  RegisterController(kRightsSaveCheckController, Make<TLayerRightsSaveCheck>());
}

// Lists the rows that have a name but no creator. The system type plays no part, so a server-only
// row without a creator would be listed on other systems too. With a creator in every row, as the
// table has now, the list is empty.
std::vector<const TLayerControllerRow*> PendingLayerControllers() {
  std::vector<const TLayerControllerRow*> r;
  for (const TLayerControllerRow& row : LayerControllerTable())
    if (!row.Create) r.push_back(&row);
  return r;
}

// ---- Shared routines ---------------------------------------------------------

Ptr<IList> GetVersionListForLayer(const std::string& layerAlias, const std::string& sourceAlias, int sourceVersion) {
  // Collects the numbers of those versions of the layer whose source assembly contains the source
  // layer in exactly the wanted version. The result is a list even when nothing matches, so
  // callers may get an empty list but not a null one.
  auto result = Make<TArrayList>();
  auto helper = Make<TVersionsHelper>();
  Ptr<IList> versions;
  helper->GetVersionsList(layerAlias, versions);
  // The helper may leave the list unset; that counts as a layer without versions.
  const int n = versions ? versions->Count() : 0;
  for (int i = 0; i < n; ++i) {
    Ptr<IVersionDef> version = versions->Get(i).AsItf<IVersionDef>();
    // An entry that is not a version definition is skipped silently, unlike a version without an
    // assembly, which is an error.
    if (!version) continue;
    // A single version without a source assembly fails the whole call, and the numbers found so
    // far are lost with it, so the caller does not take a partial list for a complete one.
    Ptr<IAssemblyDef> assembly = version->Get_SourceAssembly();
    if (!assembly)
      throw Exception("Не задана сборка для источников в версии " + std::to_string(version->Get_Number()) + " слоя " +
                      layerAlias);
    const int code = assembly->Get_Code();
    // Both conditions must hold: the assembly includes the source in that version, and it is also
    // the version the assembly resolves the alias to. If versions 1, 2 and 3 of the layer have
    // assemblies that resolve the source to 4, 5 and 5, asking for 5 gives 2 and 3.
    if (helper->IsLayerInAssembly(code, sourceAlias, sourceVersion) &&
        helper->GetVersionForAssembly(sourceAlias, code) == sourceVersion)
      result->Add(Variant(Ptr<IInterface>(Make<TIntegerValue>(version->Get_Number()))));
  }
  // The numbers are wrapped in TIntegerValue objects and stored as interfaces, so a reader has to
  // take each item as an interface, not as a plain integer. They keep the order in which the
  // helper listed the versions.
  return Ptr<IList>(result);
}

namespace {
// The value of this constant is of no interest; its initialization is what counts. The comma
// operator runs both calls in turn and then yields true. This happens during static
// initialization, so it only hands over the routines, and no controller is made yet. In a static
// library the linker may leave out an object file that nothing refers to, and these calls would
// then not run.
const bool kRoutineSetLayerControllers = (SetModuleInitRoutine(kLayerControllersUnit, &InitModule_uLayerControllers),
                          SetPendingNamesSource(kLayerControllersUnit,
                                                [] {
                                                  // Passed as a function so that the table is read
                                                  // when the pending names are asked for, not during
                                                  // static initialization. Each entry carries the
                                                  // unit, the controller's name and its class name.
                                                  std::vector<TPendingName> r;
                                                  for (const TLayerControllerRow* row : PendingLayerControllers())
                                                    r.push_back({kLayerControllersUnit, row->Name, row->ClassName});
                                                  return r;
                                                }),
                          true);
}  // namespace

}  // namespace vt
