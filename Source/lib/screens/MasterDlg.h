#pragma once
// Wizards: modal dialogs that lead the user through numbered steps, each
// step a user interface and a row of buttons, inside the common wizard
// window "Платформа.Мастера.ИнтерфейсМастера" (a form whose "Фрейм" holds
// the step's area "Подложка", the button panel "ПанельУправления" and the
// help "Справка").
//
// Wizards are described in three layers of "Платформа.Мастера." (wizards,
// their steps, the steps' buttons) and made by name through the object
// factory ("System.MasterDlg"), or filled step by step by controllers.
// The wizard fires named events around its navigation; the system buttons
// Ок, Отмена, Вперед>, <Назад are added to every step and placed by the
// handlers of "ДобавлениеСистемныхКнопок".

#include <functional>
#include <string>

#include "lib/foundation/EntityLists.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/screens/UserInterfacesDef.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/core/ObjectFactory.h"
#include "platform/itf/Controller.h"
#include "platform/itf/EventedObject.h"

namespace vt {

class TCustomForm;

inline constexpr const char* kMasterDlgDefAlias = "Платформа.Мастера.ОписаниеМастеров";
inline constexpr const char* kMasterDlgStepDefAlias = "Платформа.Мастера.ОписаниеШаговМастера";
inline constexpr const char* kMasterDlgBtnDefAlias = "Платформа.Мастера.ОписаниеКнопок";
inline constexpr const char* kMasterDlgInterfaceName = "Платформа.Мастера.ИнтерфейсМастера";
inline constexpr const char* kButtonViewName = "Платформа.Представления.Кнопка";

// Events of a wizard, in their order.
inline constexpr const char* kMasterBeforeNextStep = "ПередСледующимШагом";
inline constexpr const char* kMasterAfterNextStep = "ПослеСледующегоШага";
inline constexpr const char* kMasterBeforePrevStep = "ПередПредыдущимШагом";
inline constexpr const char* kMasterAfterPrevStep = "ПослеПредыдущегоШага";
inline constexpr const char* kMasterBeforeShow = "ДоПоказа";
inline constexpr const char* kMasterBeforeCancel = "ПередОтменой";
inline constexpr const char* kMasterAfterCancel = "ПослеОтмены";
inline constexpr const char* kMasterBeforeClose = "ДоЗакрытия";
inline constexpr const char* kMasterAfterClose = "ПослеЗакрытия";
inline constexpr const char* kMasterAddSysButtons = "ДобавлениеСистемныхКнопок";
inline constexpr const char* kMasterBeforeFinish = "ПередЗавершением";
inline constexpr const char* kMasterAfterFinish = "ПослеЗавершения";

// The system buttons and their captions.
inline constexpr const char* kBtnOk = "КнопкаОк";
inline constexpr const char* kBtnCancel = "КнопкаОтмена";
inline constexpr const char* kBtnNext = "КнопкаВперед";
inline constexpr const char* kBtnBack = "КнопкаНазад";

struct IMasterDlgStep : virtual IObject {
  virtual void SetName(const std::string& v) = 0;
  virtual std::string GetName() = 0;
  virtual void SetStepItf(const Ptr<IUserInterface>& v) = 0;
  virtual Ptr<IUserInterface> GetStepItf() = 0;
  virtual void SetButtons(const Ptr<IObjectCache>& v) = 0;
  virtual Ptr<IObjectCache> GetButtons() = 0;
  virtual void SetStepNumber(int v) = 0;
  virtual int GetStepNumber() = 0;
  virtual void SetHelpTxt(const std::string& v) = 0;
  virtual std::string GetHelpTxt() = 0;
};

struct IMasterDlg : virtual IObject {
  virtual int ShowMasterModal() = 0;
  // Copies the entries of the bag (nil: none) into the named values.
  virtual void Init(IParamValues* params) = 0;
  virtual void NextStep() = 0;
  virtual void PreviousStep() = 0;
  virtual void Cancel() = 0;
  virtual void Ok() = 0;
  // The first step (in the map's order) of the number; nil when none.
  virtual Ptr<IMasterDlgStep> GetStep(int number) = 0;
  virtual void BuildSysButtons() = 0;
  virtual void SetSteps(const Ptr<IStringKeyMap>& v) = 0;
  virtual Ptr<IStringKeyMap> GetSteps() = 0;
  virtual void SetCaption(const std::string& v) = 0;
  virtual std::string GetCaption() = 0;
  virtual void SetSizeble(bool v) = 0;
  virtual bool GetSizeble() = 0;
  virtual void SetHeight(int v) = 0;
  virtual int GetHeight() = 0;
  virtual void SetWidth(int v) = 0;
  virtual int GetWidth() = 0;
  virtual int GetCountSteps() = 0;
  // Only a number not above the number of steps is taken.
  virtual void SetCurStep(int v) = 0;
  virtual int GetCurStep() = 0;
  virtual void SetMasterDlgItf(const Ptr<IUserInterface>& v) = 0;
  virtual Ptr<IUserInterface> GetMasterDlgItf() = 0;
  virtual void SetBtnsContainer(const Ptr<IView>& v) = 0;
  virtual Ptr<IView> GetBtnsContainer() = 0;
  virtual void SetConnections(const Ptr<IList>& v) = 0;
  virtual Ptr<IList> GetConnections() = 0;
};

class TMasterDlgStep : public TEventedObject, public virtual IMasterDlgStep {
 public:
  TMasterDlgStep();
  ~TMasterDlgStep() override;
  void SetName(const std::string& v) override { name_ = v; }
  std::string GetName() override { return name_; }
  // The step owns its screen: a replaced one and the last one are
  // finalized.
  void SetStepItf(const Ptr<IUserInterface>& v) override;
  Ptr<IUserInterface> GetStepItf() override { return itf_; }
  void SetButtons(const Ptr<IObjectCache>& v) override { buttons_ = v; }
  Ptr<IObjectCache> GetButtons() override { return buttons_; }
  void SetStepNumber(int v) override { number_ = v; }
  int GetStepNumber() override { return number_; }
  void SetHelpTxt(const std::string& v) override { help_ = v; }
  std::string GetHelpTxt() override { return help_; }

  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;

 protected:
  void DoFinalize() override;

 private:
  std::string name_;
  int number_ = 0;
  Ptr<IUserInterface> itf_;
  Ptr<IObjectCache> buttons_;
  std::string help_;
};

class TMasterDlg : public TEventedObject, public virtual IMasterDlg {
 public:
  TMasterDlg();
  ~TMasterDlg() override;

  int ShowMasterModal() override;
  void Init(IParamValues* params) override;
  void NextStep() override;
  void PreviousStep() override;
  void Cancel() override;
  void Ok() override;
  Ptr<IMasterDlgStep> GetStep(int number) override;
  void BuildSysButtons() override;
  void SetSteps(const Ptr<IStringKeyMap>& v) override { steps_ = v; }
  Ptr<IStringKeyMap> GetSteps() override { return steps_; }
  void SetCaption(const std::string& v) override { caption_ = v; }
  std::string GetCaption() override { return caption_; }
  void SetSizeble(bool v) override { sizeble_ = v; }
  bool GetSizeble() override { return sizeble_; }
  void SetHeight(int v) override { height_ = v; }
  int GetHeight() override { return height_; }
  void SetWidth(int v) override { width_ = v; }
  int GetWidth() override { return width_; }
  int GetCountSteps() override { return steps_ ? steps_->Count() : 0; }
  void SetCurStep(int v) override;
  int GetCurStep() override { return curStep_; }
  void SetMasterDlgItf(const Ptr<IUserInterface>& v) override { itf_ = v; }
  Ptr<IUserInterface> GetMasterDlgItf() override { return itf_; }
  void SetBtnsContainer(const Ptr<IView>& v) override { btns_ = v; }
  Ptr<IView> GetBtnsContainer() override { return btns_; }
  void SetConnections(const Ptr<IList>& v) override { connections_ = v; }
  Ptr<IList> GetConnections() override { return connections_; }

  Ptr<IObjectCache> Cache() const { return cache_; }
  // Called with the wizard's form after the first step is shown and before
  // the modal show (the host draws the window there).
  void SetOnModal(std::function<void(TCustomForm*)> hook) { onModal_ = std::move(hook); }

  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
  Ptr<IList> EnumConnectionPoints() override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  Ptr<IParamValues> masterBag();
  void ShowStep(const Ptr<IMasterDlgStep>& step);
  void HideStep(const Ptr<IMasterDlgStep>& step);
  void Finish(const char* event, const char* result);
  Ptr<IView> AddSysBtn(const std::string& name);

  Ptr<IStringKeyMap> steps_;
  std::string caption_;
  bool sizeble_ = false;
  int height_ = 0;
  int width_ = 0;
  Ptr<IUserInterface> itf_;
  Ptr<IView> btns_;
  Ptr<IList> connections_;
  int curStep_ = 0;
  Ptr<IObjectCache> cache_;
  std::function<void(TCustomForm*)> onModal_;
};

// ---- Descriptions ---------------------------------------------------------

class TMasterDlgBtnDef : public TRecordAdapter {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_Name();
  void Set_Name(const std::string& v);
  std::string Get_Caption();
  void Set_Caption(const std::string& v);
  int Get_Width();
  void Set_Width(int v);
  int Get_Height();
  void Set_Height(int v);
  int Get_Left();
  void Set_Left(int v);
  int Get_Top();
  void Set_Top(int v);
  Ptr<IList> Get_Listeners();

 protected:
  void DoFinalize() override;

 private:
  Ptr<IList> listeners_;
};

class TMasterDlgStepDef : public TRecordAdapter {
 public:
  using TRecordAdapter::TRecordAdapter;
  // The screen description of "ИДИнтерфейса"; nil when it names none and
  // the column may be empty (EUnresolvRef when it must be filled).
  Ptr<IUserInterfaceDef> Get_UserItfStep();
  void Set_UserItfStep(const Ptr<IUserInterfaceDef>& v);
  int Get_StepNumber();
  void Set_StepNumber(int v);
  std::string Get_StepName();
  void Set_StepName(const std::string& v);
  std::string Get_StepHelp();
  void Set_StepHelp(const std::string& v);
  Ptr<IList> Get_Buttons();

 protected:
  void DoFinalize() override;

 private:
  Ptr<IUserInterfaceDef> itf_;
  Ptr<IList> buttons_;
};

class TMasterDlgDef : public TRecordAdapter {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_Name();
  void Set_Name(const std::string& v);
  std::string Get_Caption();
  void Set_Caption(const std::string& v);
  int Get_Height();
  void Set_Height(int v);
  int Get_Width();
  void Set_Width(int v);
  int Get_Sizeble();
  void Set_Sizeble(int v);
  Ptr<IList> Get_Steps();
  Ptr<IList> Get_Listeners();

 protected:
  void DoFinalize() override;

 private:
  Ptr<IList> steps_, listeners_;
};

class TMasterDlgDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};
class TMasterDlgStepDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};
class TMasterDlgBtnDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};

// "System.MasterDlg": described wizards by their "Наименование".
class TMasterDlgFactory : public TDynamicObjectFactory, public virtual IDescriptionSourceFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> GetChild(const std::string& name) override;
  // Raises "Описание мастера отсутвует" for an empty or unknown name.
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
  std::string GetComponentClassName() override { return kMasterDlgDefAlias; }
  std::string GetComponentNameAttribute() override { return "Наименование"; }
};

// ---- Controllers ----------------------------------------------------------

#define VT_MASTER_CONTROLLER(Name)                               \
  class Name : public TBaseObject, public virtual IController { \
   public:                                                       \
    void Perform(IParamValues* params) override;                 \
  };
VT_MASTER_CONTROLLER(TMasterDlgCreate)
VT_MASTER_CONTROLLER(TMasterDlgShow)
VT_MASTER_CONTROLLER(TMasterDlgCommandExec)
VT_MASTER_CONTROLLER(TMasterDlgTuneSysBtns)
VT_MASTER_CONTROLLER(TMasterDlgAddStep)
VT_MASTER_CONTROLLER(TSplitFieldsDef)
VT_MASTER_CONTROLLER(TBuildViewByFields)
VT_MASTER_CONTROLLER(TBuildLayerMaster)
VT_MASTER_CONTROLLER(TSaveFieldsValue)
VT_MASTER_CONTROLLER(TRestoreFieldsValue)
VT_MASTER_CONTROLLER(TShowMasterMenu)
// The parameter model of a screen ("МодельПараметров", a collection of
// constraint parameters) and its panel ("ПанельПараметров"):
//   TAddParamInModel: {"Представление", "Имя", "Идентификатор"} and
//     optionally "Тип" (Целое, Вещественное, Дата, Флаг, Папка, Файл,
//     Список), "Маска", "ТолькоЧтение", "Расширение", "Значение",
//     "Владелец" (a parameter of the model to add the new one under);
//   TInitConnectViewToModelParam: {"Представление"}: initialises the model
//     and ties it to the panel by the screen's "СвязьПараметров";
//   TEditButtonClickFolderController, TEditButtonClickFileController: the
//     choose button of a folder or file parameter ("Значение" answers the
//     choice, "" when cancelled; the file filter is the parameter's
//     "МаскаФайлов").
VT_MASTER_CONTROLLER(TAddParamInModel)
VT_MASTER_CONTROLLER(TInitConnectViewToModelParam)
VT_MASTER_CONTROLLER(TEditButtonClickFolderController)
VT_MASTER_CONTROLLER(TEditButtonClickFileController)
#undef VT_MASTER_CONTROLLER

inline constexpr const char* kFlagParamPrototype = "Платформа.ПараметрыОграничений.Параметр.Флаг";
inline constexpr const char* kEmptyParamPrototype = "Платформа.ПараметрыОграничений.Параметр.ПустойПараметр";

void InitModule_uMasterDlg();

}  // namespace vt
