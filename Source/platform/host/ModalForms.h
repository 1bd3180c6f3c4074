#pragma once
// The host's modal forms. A form class is registered once by its class name
// and class identifier in the process's class registry (server "Mergion");
// the project's service "IModalFormX" creates a form of a class by either
// and shows it modally. Showing goes through the dialog service: tests and
// batch runs answer it (the service's before-show hook lets them place the
// form's datasets first).
//
//   Ptr<IModalFormX> forms = project->GetServiceAs<IModalFormX>(kModalFormService);
//   Ptr<IModalForm> f = forms->CreateForm(Class_fLayerHandbook_Tolvar);
//   f->SetCaption("Справочник слоев");
//   if (!f->DataSet("ssCaption")->Active()) f->PerformAction(1, 0);
//   if (f->ShowModal() == 1) ... f->DataSet("ssDetail") ...
//
// The layer handbook (the form "TaxLayerHandBook" of the layer
// administration library, which registers it when it is loaded, under both
// editions' constants) keeps the layer types in "ssCaption" (field ID, the
// type code) and the layers in "ssDetail" (ID, NAME, Alias); its action 1
// reads both from the project's database and an identifier pushed for
// pickers chooses a layer and its type. The user handbook
// ("fUserHandbook_Tolvar") keeps the users of "Платформа.Права.Пользователи"
// in "ssCaption" (ID, FullName, OrgName, Login), read by Refresh or action
// 1; an identifier pushed for pickers (DialogPicks) chooses a user when no
// window is shown.

#include <functional>
#include <string>
#include <vector>

#include "platform/automation/Dispatch.h"
#include "platform/automation/Guid.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

namespace vt {

class TStaticSet;
class TCustomForm;
struct IProject;

inline constexpr const char* kModalFormService = "IModalFormX";
inline constexpr const char* kModalFormServer = "Mergion";

inline constexpr TGuid Class_fLayerHandbook_Tolvar = TGuid::Parse("{F8CD2CB1-42F9-4FA4-9627-0E0753C536AD}");
inline constexpr TGuid Class_fLayerHandbook_Kelv = TGuid::Parse("{8E2F4C62-3B7A-4D59-A1E8-6C0D2F9B4A17}");
// The user handbook: "ssCaption" with "ID", "FullName", "OrgName".
inline constexpr TGuid Class_fUserHandbook_Tolvar = TGuid::Parse("{8E2F4C63-3B7A-4D59-A1E8-6C0D2F9B4A17}");
// The same handbook in the remote-workplace edition. Both take the
// parameters "FilterByRight" (a right number), "FilterByRightObj" (the
// object's identifier), "FilterByRightObjKind" (its kind) and "KelvDefault":
// with a right only the users holding it on the object are listed.
inline constexpr TGuid Class_fUserHandbook_Kelv = TGuid::Parse("{8E2F4C64-3B7A-4D59-A1E8-6C0D2F9B4A17}");

VT_DECLARE_EXCEPTION(EModalFormError, EBaseException)

struct IModalForm : virtual IInterface {
  virtual std::string Caption() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // The form's dataset of that name; nil when it has none.
  virtual TStaticSet* DataSet(const std::string& name) = 0;
  // The form's project item performs an action (1: prepare the data).
  virtual void PerformAction(int action, int param) = 0;
  // Reads the datasets that follow the current records anew (the layers of
  // the current type for the layer handbooks).
  virtual void Refresh() = 0;
  // The form's state (0: a record was chosen in the usual way).
  virtual int State() = 0;
  // Shows the form modally; answers the modal result.
  virtual int ShowModal() = 0;
  virtual TCustomForm* Form() = 0;
  // Given by the service before the form is handed out.
  virtual void SetProject(IProject* project) = 0;
};

struct IModalFormX : virtual IInterface {
  // A new form of the class (a host form, or a component form that is a
  // modal form); raises EModalFormError "Форма класса X не
  // зарегистрирована" for an unknown class.
  virtual Ptr<IModalForm> CreateForm(const TGuid& classId) = 0;
  virtual Ptr<IModalForm> CreateFormByName(const std::string& className) = 0;
  // Called with every form just before it is shown (nil removes it).
  virtual void SetBeforeShow(std::function<void(IModalForm&)> hook) = 0;
};

using TModalFormCreator = std::function<Ptr<IModalForm>()>;
// Registers a form class (the last registration of a name wins).
void RegisterModalForm(const std::string& className, const TGuid& classId, TModalFormCreator create);
// Registers the host's own forms (the user handbook); once per process.
void RegisterHostModalForms();

// The layer choice in the layer handbook of the edition (kelv: the
// remote-workplace one) captioned "Справочник слоев": true with the chosen
// layer's "ID" and "NAME" of "ssDetail" when the user confirmed a layer;
// false when he cancelled or nothing was chosen. Raises Exception "Не
// удается получить интерфейс модальной формы IModalFormX" for a project
// without the service. The form prepares its caption data set itself when
// it is not yet open (action 1).
bool ChooseLayerInHandbook(IProject* project, bool kelv, int& id, std::string& name);

// Called with every host form that no project's service made (the
// classifier chooser of the handbook collection) just before it is shown;
// nil removes it. Tests and batch runs place the form's datasets here.
void SetHostFormsBeforeShow(std::function<void(IModalForm&)> hook);
// Puts the classifier chooser (form "fClsCodesSelect": the records in
// "ssCaption", their marks in its field "Выбран") into the handbook
// collections.
void InstallClassifierChooser();

// The service of a project; it keeps the project without a count (the
// project keeps the service).
Ptr<IModalFormX> NewModalFormService(IProject* project);
// Offers a new service as the project's "IModalFormX" (and registers the
// host's forms).
void OfferModalForms(IProject& project);

}  // namespace vt

VT_INTERFACE_ID(vt::IModalForm, "{1C5B7E90-62D4-4F0B-8A3E-97F4D2C6B815}")
VT_INTERFACE_ID(vt::IModalFormX, "{1C5B7E91-62D4-4F0B-8A3E-97F4D2C6B815}")

namespace vt {

// What a modal form may offer beside IModalForm.
// Its parameters (the messages call it ISetParams): cleared and filled
// before the form reads its data.
struct IModalFormParams : virtual IInterface {
  virtual void Clear() = 0;
  virtual void SetParam(const std::string& name, const Variant& value) = 0;
  virtual Variant Param(const std::string& name) = 0;  // Null when not set
};
// What the user chose: item 0 the master record, item i + 1 the record of
// the i-th detail; an item is a one-row dataset (nil or empty: none).
struct IModalFormSelection : virtual IInterface {
  virtual int SelectionCount() = 0;
  virtual Ptr<TStaticSet> SelectionItem(int index) = 0;
};
// The form's item in the project (IAxObject): action 1 DoPrimary (reads
// its data), 5 DeActivate.
struct IAxObject : virtual IInterface {
  virtual void DoAction(int action) = 0;
};
// The host form's event object (its form resources): fires the named event
// with the arguments, which handlers may change; false when no handler
// answered (the event's result is then an error value).
struct IFormResources : virtual IInterface {
  virtual bool DoEvent(const std::string& name, std::vector<Variant>& args, Variant& result) = 0;
};

// An interface of a form the service handed out (looked for past the
// service's before-show wrapper); nil when it offers none.
template <class T>
Ptr<T> ModalFormPart(const Ptr<IModalForm>& form);
Ptr<IModalForm> InnerModalForm(const Ptr<IModalForm>& form);
template <class T>
Ptr<T> ModalFormPart(const Ptr<IModalForm>& form) {
  if (Ptr<T> p = Query<T>(form)) return p;
  Ptr<IModalForm> inner = InnerModalForm(form);
  return inner ? Query<T>(inner) : nullptr;
}

// The host's handbook of a table: parameters "HBID" (the handbook's number)
// and "HBTable" (a table of the database, for a handbook without a number
// of its own); its action 1 reads "ssCaption". Handbook "2" is the
// yardsticks with their demands (ID, YSID, NAME, DemandID, DemandName,
// YardType 2). The choice is the current record of "ssCaption" (one item).
inline constexpr TGuid Class_HostHandbookForm = TGuid::Parse("{805EABA2-734C-4340-9985-BE1FF61E6972}");

}  // namespace vt

VT_INTERFACE_ID(vt::IModalFormParams, "{1C5B7E92-62D4-4F0B-8A3E-97F4D2C6B815}")
VT_INTERFACE_ID(vt::IModalFormSelection, "{1C5B7E93-62D4-4F0B-8A3E-97F4D2C6B815}")
VT_INTERFACE_ID(vt::IAxObject, "{1C5B7E94-62D4-4F0B-8A3E-97F4D2C6B815}")
VT_INTERFACE_ID(vt::IFormResources, "{1C5B7E95-62D4-4F0B-8A3E-97F4D2C6B815}")
