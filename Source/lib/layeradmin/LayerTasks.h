#pragma once
// The layer tasks form: each caption record is a task (table LayerTasks)
// asking a user to fill or change the data of one layer; detail page 1
// ("Наполнение") shows that layer in the layer view frame, opened with the
// task as context and editable by the task's owner, executer, document
// state, right 7 on the layer and the administrator mode. The form is the
// hierarchical form over its own description under
// "...\КвиллТолвара\Задачи" and reaches the data engine only through the
// project's ILayersMan and IspLayer and the shared object factory.
//
//   host: Set_Project, Init (ILayersMan, the versions layer, the frame),
//         Activate (the panel's parameters), DoPrimary (the tasks), ...
//   form->ApplyTaskAndLayer();   // the task and its layer in one bracket
//
// The filter of the panel reaches the caption's statement as code-built
// text whose values are bound ("~tp_..."): the description's statement
// holds the marks "@Params", "@DetailParams" and "@CurrentUserGroups".

#include <QMetaObject>
#include <string>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "lib/layeradmin/Hierarchical.h"
#include "lib/layeradmin/LinkedFieldsModal.h"
#include "platform/itf/Controller.h"

namespace vt {
struct ILayerViewFrame;
class TToolBar;
class TToolButton;
namespace vz {
struct ILayersMan;
struct IspLayer;
}  // namespace vz
}  // namespace vt

namespace vt::la {

inline constexpr TGuid kClsidLayerTasks = TGuid::Parse("{9470AC61-80BE-4ADF-A98E-F3251D44F957}");
inline constexpr const char* kLayerTasksRegNode = "КвиллТолвара\\Задачи";
// Right 6 (tasks on a layer) beside right 7 (LayersLinear.h).
inline constexpr int kLayerTaskRight = 6;
inline constexpr const char* kVersionsLayerAlias = "Платформа.Версионность.ОписаниеВерсий";
inline constexpr const char* kRejectRightName = "Отклонение документов";
// The detail numbers the document states name the task's names under:
// "ControlName" (the controls) at 1, "LayerData", "LayerDataForOwner",
// "LayerDataForExecuter" and "Lock" (the layer) at 2.
inline constexpr int kControlsStateDetail = 1;
inline constexpr int kLayerStateDetail = 2;
// The masks of task numbers, layer types and personal accounts.
inline constexpr const char* kTaskNumberMask = "999.999.999.99.9";
inline constexpr const char* kLayerTypeMask = "99.99.99.99";
inline constexpr const char* kFacialAccMask = "999.99.999.9";  // the engine's mask of accounts
// The detail page of the layer.
inline constexpr int kLayerDetailPage = 1;
// The panel's parameters by number.
enum TLayerTasksParam : int {
  ltpUserName = 20101,
  ltpFacialAcc = 241,
  ltpLayerType = 3601,
  ltpLayerVersion = 3603,
  ltpDocStates = 30402,
  ltpRejectCls = 250,
  ltpRejected = 30200,
};

inline constexpr const char* kFacialMismatch =
    "Указанный лицевой счет не соответствует лицевому счету в заголовке задачи.";
inline constexpr const char* kNoTaskRight = "У вас нет прав на создание задач по данному слою";

// The highest code under a mask of the code's level: the groups after the
// last group that holds a digit other than 0 become all 9 ("99.99.99.99",
// 1020000 -> 1029999). Without a mask, or for 0, the code itself.
std::int64_t CodeUpperBound(std::int64_t code, const std::string& mask);

class TaxLayerTasks;

// The base of the two controllers the form connects to the layer it shows.
class TLayerTaskController : public TBaseObject, public virtual IController {
 public:
  explicit TLayerTaskController(TaxLayerTasks* form) : form_(form) {}
  void Forget() { form_ = nullptr; }

 protected:
  TaxLayerTasks* form_;
};

// "НоваяЗапись": "TaskRef" takes the task's "ID"; a null "FacialAccCls"
// (when the layer has "TaskRef" too) the task's; "LayerVersion",
// "OwnerUser" and "ExecuterUser" the task's values.
class TLayerNewRecordController : public TLayerTaskController {
 public:
  using TLayerTaskController::TLayerTaskController;
  void Perform(IParamValues* params) override;
};

// "ПроверкаЗначенияВПоле": a "FacialAccCls" outside the task's account and
// its level raises kFacialMismatch.
class TLayerValidateController : public TLayerTaskController {
 public:
  using TLayerTaskController::TLayerTaskController;
  void Perform(IParamValues* params) override;
};

// The kinds "Layer", "User" and "ExecuterUser" of the form's descriptions.
class TLayerLinkedInfo : public TLinkedFieldInfoRef {
 public:
  TGuid GetObjectGUID() override;
  std::string HandbookCaption() override { return "Справочник слоев"; }
  std::string GetSQL(TStaticSet& data, const std::string& values) override;
  void ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) override;
};

class TUserLinkedFieldInfo : public TLinkedFieldInfoRef {
 public:
  TGuid GetObjectGUID() override;
  std::string HandbookCaption() override { return "Справочник пользователей"; }
  // The users of the users' layer: "ID", "USERNAME" (the login),
  // "FullName", "OrgName" (none kept: empty).
  std::string GetSQL(TStaticSet& data, const std::string& values) override;
  void ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) override;
};

class TTaskExecuterUserLinkedFieldInfo : public TUserLinkedFieldInfo {
 public:
  // With a "LayerRef": only the users holding right 7 on that layer.
  void SetHandbookParams(TStaticSet& data, IModalFormParams& params) override;
};

void RegisterLayerTaskLinkedFields(TLinkedFieldInfoFactory& factory);

// The script form of the tasks form: its object lookup is the form's.
class TLayerTasksDravoForm : public TBaseObject {
 public:
  explicit TLayerTasksDravoForm(TaxLayerTasks* form) : form_(form) {}
  // S_OK with the object (nil when the name gives none), or the failure
  // of the lookup's error.
  HResult FindObject(const std::string& name, Ptr<IInterface>& object);
  void Forget() { form_ = nullptr; }

 private:
  TaxLayerTasks* form_;
};

class TaxLayerTasks : public TaxHierarchical {
 public:
  explicit TaxLayerTasks(TComServerObject* server);
  ~TaxLayerTasks() override;

  static void Register(TComServerObject& server);

  void GetAxInfo(TGuid& clsid) override { clsid = kClsidLayerTasks; }
  std::string SectionClassName() const override { return "TaxLayerTasks"; }

  std::string GetRemoteRegPath() const override;
  std::unique_ptr<TLinkedFieldInfoFactory> CreateLinkedFieldInfoFactory() override;
  void GetSQLParametr(TSQLParam& param, int detailNumber) override;
  void PrepareView(TSingleViewInfo& level) override;
  bool CanModifyColumn(TColumn* column) override;
  bool CanInsertRow(TStaticSet* dataSet) override;
  bool CanDeleteRow(TStaticSet* dataSet) override;
  void OpenCaption() override;
  void OpenDetail(int index) override;
  // Leaving the layer's page leaves the layer's edits open: they are
  // checked and saved with the task (or dropped with it), not when the
  // user looks at another page.
  void pcDetailChanging(TControl* sender, bool& allow) override;

  // ---- the task and its layer ----
  void InitCurrentLayer();
  void UpdateLayerEditMode();
  // Whether the layer of the task may be edited now (the rule above).
  bool LayerEditable();
  const Ptr<ILayer>& CurrentLayer() const { return layer_; }
  const Ptr<ILayer>& VersionsLayer() const { return versions_; }
  ILayerViewFrame* LayerView() const { return view_.get(); }
  Variant GetCurrentLayerIdent() const { return panelLayerID_; }
  // The layer the panel has chosen now (Null without a panel or a layer).
  Variant PanelLayerID();
  std::int64_t SavedRecordID() const { return savedRecordID_; }
  const std::string& CurrentLayerAlias() const { return currentAlias_; }
  // The task's field of the caption's current record (Null without one).
  Variant TaskValue(const std::string& field) const;

  // ---- saving ----
  // The task's changes and its layer's in one update bracket of the shared
  // query manager (one transaction): the task, then the layer (its current
  // record remembered). Whatever fails, nothing is written and both
  // keep their changes; a record another user changed or deleted meanwhile
  // (a change or deletion that finds no row) saves nothing either and
  // shows kRecordConflictText as an alert (UpdateConflict()). The
  // workplace hears wpnBeforeApply before and wpnAfterApply after a save
  // that ran to its end.
  void ApplyTaskAndLayer();
  void CancelTaskAndLayer();
  bool UpdateConflict() const { return conflict_; }

  // ---- users and rights ----
  std::int64_t CurrentUserID();
  // "-1" and the user's groups, comma-separated.
  std::string GetCurrentUserGroups();
  // The user whose login is name (letter case ignored); -1 when none or
  // several.
  std::int64_t GetUserIDByName(const std::string& name);
  bool HasLayerRight(int right, const Variant& layerRef);
  // Whether the document-state control lets the name be modified at
  // detNumber in the task's state ("DocStateRef"); false without states or
  // without a state.
  bool StateAllows(const std::string& name, int detNumber);

  // ---- commands ----
  // The control and approval of the layer by the control layer of the
  // current control record; false when there is nothing to control.
  bool btnControlClick();
  void miFixedColumnClick();
  void miUnFixedColumnClick();
  void SaveLayerSettings();
  void DeleteLayerSettings();
  TToolButton* ControlButton() const { return control_; }

  // ---- versions ----
  std::vector<std::string> LayerVersionDropDownList();
  void LayerVersionCloseUpList(const std::string& item);
  std::string LayerVersionNameText();

  // ---- scripts ----
  Ptr<IInterface> FindObject(const std::string& name);
  TLayerTasksDravoForm* GetDravoForm();

 protected:
  void InitializeItf() override;
  void ActivateInterface() override;
  void CloseConnections() override;
  void InitPK(TStaticSet& caption) override;
  void DataSetOperation(int number, TStaticSet& ds, int operation, bool after) override;
  // Within ApplyTaskAndLayer the task is saved in the bracket of the shared
  // query manager.
  Ptr<IQueryManager> UpdatesQueryManager() const override;

 private:
  void notifyWorkPlace(int value);
  void detachLayer();
  void openTaskLayer();
  void resolveCaptionScript();
  std::string buildParams();
  std::string panelText(int number, bool* exact = nullptr);
  void ensurePanelParams();
  std::string layerAliasOf(const Variant& layerRef);
  Ptr<IRightInfo> rights();

  Ptr<vz::ILayersMan> man_;
  Ptr<vz::IspLayer> panel_;
  Ptr<IInterface> queryManager_;
  Ptr<ILayer> versions_;
  Ptr<ILayer> layer_;
  Ptr<ILayerViewFrame> view_;
  Ptr<TLayerNewRecordController> newRecord_;
  Ptr<TLayerValidateController> validate_;
  Ptr<TLayerTasksDravoForm> dravo_;
  Variant panelLayerID_;
  std::string currentAlias_;
  std::int64_t savedRecordID_ = 0;
  bool haveSavedRecord_ = false;
  std::string captionScript_;
  TToolBar* controlBar_ = nullptr;
  TToolButton* control_ = nullptr;
  std::unique_ptr<TPopupMenu> layerMenu_;
  TMenuItem* fixItem_ = nullptr;
  TMenuItem* unfixItem_ = nullptr;
  TMenuItem* saveItem_ = nullptr;
  TMenuItem* deleteItem_ = nullptr;
  int paramCounter_ = 0;
  Ptr<IQueryManager> groupQM_;  // the task's statements while the bracket is open
  bool conflict_ = false;
  QMetaObject::Connection pageChanged_;
};

}  // namespace vt::la
