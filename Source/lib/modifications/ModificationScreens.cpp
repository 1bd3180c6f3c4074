// The screens documents of the amendment register open over amended data:
// the modal editor of one change group and the view of one version build's
// data, modal or as the content of a detail tab. The screens are user
// interfaces made by name; these controllers choose one, hand it the layer
// alias and a prepared layer context, and show it.

#include "lib/modifications/ModificationHelpers.h"

#include "lib/dataaccess/LayerVersions.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Variables.h"

namespace vt {

namespace {

constexpr const char* kScreensAliasParam = "АлиасСлоя";
constexpr const char* kScreensContextParam = "ПараметрыСлоя";
constexpr const char* kScreensInterfaceParam = "Интерфейс";
constexpr const char* kScreensBuildParam = "Сборка";
constexpr const char* kScreensNameParam = "ИмяИнтерфейса";

void FinalizeScreen(const Ptr<IUserInterface>& ui) noexcept {
  try {
    if (ui) ui->Finalize();
  } catch (...) {
    // The error that brought us here is the one to report.
  }
}

// The user interface of that name made with the bag; raises when no factory
// offers it.
Ptr<IUserInterface> ModificationScreenByName(const std::string& name, IParamValues* bag) {
  Ptr<IUserInterface> ui;
  if (!name.empty())
    if (Ptr<IObjectFactory> screens = ObjectFactory().GetFactory("System.UserInterfaces"))
      if (screens->ClassSupported(name)) {
        Ptr<IInterface> made = screens->CreateObject(name, bag);
        ui = Query<IUserInterface>(made);
        if (!ui)
          if (auto o = Query<IObject>(made)) o->Finalize();
      }
  if (!ui) throw Exception("Интерфейс с именем \"" + name + "\" не поддерживается");
  return ui;
}

void ShowModificationScreen(const Ptr<IUserInterface>& ui) {
  try {
    ui->ShowModal(kModificationScreenCaption);
  } catch (...) {
    FinalizeScreen(ui);
    throw;
  }
  FinalizeScreen(ui);
}

int ScreensIntOf(IParamValues* params, const char* name) { return params->Get_Value(name).AsInt(); }

}  // namespace

void TModificationShowEditor::Perform(IParamValues* params) {
  CheckRequiredParams("TModificationShowEditor", params, {kScreensAliasParam, "ИДГруппыИзменений", "НомерВерсии"});
  Ptr<IVariables> context = CoVariables::Create();
  SetVersionParam(context.get(), ScreensIntOf(params, "НомерВерсии"));
  std::string name;
  if (params->CheckValue(kScreensInterfaceParam)) {
    const Variant v = params->Get_Value(kScreensInterfaceParam);
    if (!v.IsClear()) name = v.AsString();
  }
  context->SetValue("ИДГруппыИзменений", Variant(params->Get_Value("ИДГруппыИзменений").AsInt64()));
  Ptr<IParamValues> bag = NewParams({{kScreensAliasParam, Variant(params->Get_Value(kScreensAliasParam).AsString())},
                                     {kScreensContextParam, Variant(Ptr<IInterface>(context))}});
  ShowModificationScreen(ModificationScreenByName(name, bag.get()));
}

void TModificationCreateItfForResult::Perform(IParamValues* params) {
  CheckRequiredParams("TModificationCreateItfForResult", params,
                      {kScreensBuildParam, kScreensNameParam, kScreensAliasParam});
  const std::string name = params->Get_Value(kScreensNameParam).AsString();
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Version.Сборка", Variant(params->Get_Value(kScreensBuildParam).AsInt64()));
  Ptr<IParamValues> bag = params->CloneBag();
  bag->Set_Value(kScreensContextParam, Variant(Ptr<IInterface>(context)));
  Ptr<IUserInterface> ui = ModificationScreenByName(name, bag.get());
  try {
    params->Set_Value(kScreensInterfaceParam, Variant(Ptr<IInterface>(static_cast<IInterface*>(ui.get()))));
  } catch (...) {
    FinalizeScreen(ui);
    throw;
  }
}

void TModificationShowResult::Perform(IParamValues* params) {
  CheckRequiredParams("TModificationShowResult", params, {kScreensBuildParam, kScreensNameParam, kScreensAliasParam});
  Make<TModificationCreateItfForResult>()->Perform(params);
  Ptr<IUserInterface> ui = params->Get_Value(kScreensInterfaceParam).AsItf<IUserInterface>();
  if (!ui) throw EBaseException("TModificationShowResult", "Perform", "интерфейс не создан");
  ShowModificationScreen(ui);
}

void TModificationCreateItfAsDetail::Perform(IParamValues* params) {
  CheckRequiredParams("TModificationCreateItfAsDetail", params,
                      {kScreensBuildParam, kScreensNameParam, kScreensAliasParam, "ИДДетализации", "ТребуемыйИД",
                       "ДетализацияОткрыта"});
  const bool open = params->Get_Value("ДетализацияОткрыта").AsBool();
  const bool wanted = params->Get_Value("ИДДетализации").AsInt64() == params->Get_Value("ТребуемыйИД").AsInt64();
  const Variant alias = params->Get_Value(kScreensAliasParam);
  if (open && wanted && !alias.IsClear() && !alias.AsString().empty())
    Make<TModificationCreateItfForResult>()->Perform(params);
  else
    params->Set_Value(kScreensInterfaceParam, Variant::Null());
}

}  // namespace vt
