/*
 * Translates between the stored value of a parameter, the text its editor shows and the result the
 * host receives. The On... methods turn the dispatch object into an IParam and pass it to virtual
 * methods, which the handlers for masks, enumerations, pick lists, users and scripts override. The
 * variant passed by reference carries the incoming text and takes the answer, so leaving it alone
 * means "no change". Init ties a handler to its project and has to come before the work that needs
 * one, such as the choice of a user.
 */
#include "lib/com/ParamEventsHandlers.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/ScriptControllers.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/ClsMasks.h"
#include "platform/host/ModalForms.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

namespace vt::vz {

namespace {
// Empty and Null both read as an empty text, so AsString is not asked of them.
std::string TextOf(const AutoVariant& v) {
  return v.IsEmpty() || v.IsNull() ? std::string() : v.AsString();
}
Ptr<IParam> ParamOf(const Ptr<IDispatch>& d) {
  Ptr<IParam> p = Query<IParam>(d);
  if (!p) throw Exception("TParamEventsHandler: параметр не поддерживает интерфейс IParam");
  return p;
}
// Accepts one optional sign followed by at least one digit: "-12" and "+7" pass, while "", "-" and
// "1a" do not.
bool IsDigits(const std::string& s) {
  if (s.empty()) return false;
  std::size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}
}  // namespace

// ---- TParamEventsHandler ------------------------------------------------------

TParamEventsHandler::TParamEventsHandler() : TDispatchImpl(ParamEventsHandlerItf()) {}
TParamEventsHandler::TParamEventsHandler(const DispInterface& itf) : TDispatchImpl(itf) {}
TParamEventsHandler::~TParamEventsHandler() { FreeQueryManager(); }

// Also runs from the destructor, where an escaping exception would end the process, so a failure
// of Finalize is swallowed. The pointer is cleared either way, which makes a second call do
// nothing.
void TParamEventsHandler::FreeQueryManager() {
  if (queryManager_) {
    try {
      queryManager_->Finalize();
    } catch (...) {
    }
    queryManager_ = nullptr;
  }
}

// The Ptr from ParamOf lives until the end of the full expression, so the reference is good for
// the length of the call and must not be stored by an override. The same holds for the methods
// below.
void TParamEventsHandler::OnEditButtonClick(Ptr<IDispatch> sender) { EditButtonClick(*ParamOf(sender)); }
void TParamEventsHandler::Init(const AutoVariant& project) { InitHandler(project); }
void TParamEventsHandler::OnGetValue(Ptr<IDispatch> prop, AutoVariant& openText) { GetValue(*ParamOf(prop), openText); }
void TParamEventsHandler::OnSetValue(Ptr<IDispatch> prop, AutoVariant& openText) { SetValue(*ParamOf(prop), openText); }
void TParamEventsHandler::OnGetResult(Ptr<IDispatch> sender, AutoVariant& result) {
  GetResult(*ParamOf(sender), result);
}
void TParamEventsHandler::OnSetCheckState(Ptr<IDispatch> prop, AutoVariant& result) {
  SetCheckState(*ParamOf(prop), result);
}

void TParamEventsHandler::InitHandler(const AutoVariant& project) {
  Ptr<IInterface> p = project.IsInterface() ? project.AsInterface() : nullptr;
  // The new manager is made before the old one is released, so if this raises, the handler keeps
  // its former project and manager.
  Ptr<TImplQueryManager> qm = NewQueryManagerOfProject(p.get(), "TParamEventsHandler.Init");
  FreeQueryManager();
  project_ = std::move(p);
  queryManager_ = std::move(qm);
}

void TParamEventsHandler::GetValue(IParam& param, AutoVariant& text) { text = AutoVariant(param.Get_Value()); }
void TParamEventsHandler::GetResult(IParam& param, AutoVariant& result) { result = AutoVariant(param.Get_Value()); }

// ---- Masks ----------------------------------------------------------------------

void TMaskParamEventsHandler::GetResult(IParam& param, AutoVariant& result) {
  const std::string value = param.Get_Value();
  // An empty value leaves the result as the caller passed it in, so no code is made up for it.
  if (value.empty()) return;
  result = AutoVariant(static_cast<long long>(UnFormatCLS(value, param.Get_EditMask())));
}

void TMaskParamEventsHandler::SetValue(IParam& param, AutoVariant& text) {
  const std::string t = TextOf(text);
  const std::string mask = param.Get_EditMask();
  // Text with a dot is taken as already formatted and stays as typed, as does empty text or a
  // parameter without a mask.
  if (t.empty() || t.find('.') != std::string::npos || mask.empty()) return;
  const std::string digits = Trim(t);
  // Text that is not a number counts as code 0 and is still formatted: " 42 " is trimmed and gives
  // 42, "abc" gives 0.
  const std::int64_t code = IsDigits(digits) ? std::stoll(digits) : 0;
  text = AutoVariant(FormatCLS(code, mask));
}

// Replaces spaces with underscores, so "AB 12" becomes "AB_12"; the parameter itself is not
// consulted.
void TStrMaskParamEventsHandler::SetValue(IParam&, AutoVariant& text) {
  std::string t = TextOf(text);
  for (char& c : t)
    if (c == ' ') c = '_';
  text = AutoVariant(t);
}

// ---- Enumerations and pick lists ------------------------------------------------

void TEnumParamEventsHandler::GetResult(IParam& param, AutoVariant& result) {
  result = AutoVariant(CheckedMemberTags(param));
}

void TEnumParamEventsHandler::SetValue(IParam& param, AutoVariant& text) {
  // Commas around the list and around each name make the search match whole names. For "A,BC" the
  // list is ",A,BC,", in which ",BC," is found and ",B," is not. Spaces count: in "A, B" the name
  // "B" is not found.
  const std::string list = "," + TextOf(text) + ",";
  Ptr<IStrings> pick = param.Get_PickList();
  Ptr<IParamsCollection> coll = param.Get_Collection();
  for (int i = 0; pick && coll && i < pick->Count(); ++i) {
    const std::string item = PickName(pick->Item(i));
    if (Ptr<IParam> m = coll->ParamByName(param.Get_Name() + "." + item))
      m->Set_Checked(list.find("," + item + ",") != std::string::npos);
  }
  // The choice now lives in the checked marks of the members, so the text is handed back empty.
  text = AutoVariant(std::string());
}

// Looks the stored name up in the pick list and answers the value paired with it. The first match
// wins; no match or no pick list gives an empty text.
void TPickListValParamEventsHandler::GetResult(IParam& param, AutoVariant& result) {
  const std::string value = param.Get_Value();
  Ptr<IStrings> pick = param.Get_PickList();
  std::string out;
  for (int i = 0; pick && i < pick->Count(); ++i)
    if (SameText(PickName(pick->Item(i)), value)) {
      out = PickValue(pick->Item(i));
      break;
    }
  result = AutoVariant(out);
}

// The way back from value to name: an item has to end in "=" plus the text. For "North=12" and the
// text "12" the tail "=12" is found at 5, and 5 + 3 is the item's length 8, so the text becomes
// "North". The text "1" gives 5 + 2 = 7 and is refused. Without a match the text stays as it was.
void TPickListValParamEventsHandler::SetValue(IParam& param, AutoVariant& text) {
  const std::string t = TextOf(text);
  Ptr<IStrings> pick = param.Get_PickList();
  const std::string tail = "=" + t;
  for (int i = 0; pick && i < pick->Count(); ++i) {
    const std::string item = pick->Item(i);
    const std::size_t at = item.find(tail);
    if (at != std::string::npos && at + tail.size() == item.size()) {
      text = AutoVariant(item.substr(0, at));
      return;
    }
  }
}

// ---- The choice of a user -------------------------------------------------------

void TUserParamEventsHandler::EditButtonClick(IParam& param) {
  // The dialog may outlive the widget that had the focus; QPointer turns nil when the widget is
  // destroyed. Without an application object there is no focus to ask for.
  QPointer<QWidget> focused = qApp ? QApplication::focusWidget() : nullptr;
  // Gives the focus back on whichever way the method ends, be it a choice, a cancelled dialog or
  // an exception.
  struct TRestoreFocus {
    QPointer<QWidget>& w;
    ~TRestoreFocus() {
      if (w) w->setFocus();
    }
  } restore{focused};
  // The project itself is asked first, and its modal form service is the fallback.
  Ptr<IModalFormX> forms = Query<IModalFormX>(Project());
  if (!forms)
    if (auto project = Query<IProject>(Project())) forms = project->GetServiceAs<IModalFormX>(kModalFormService);
  if (!forms) throw Exception("TUserParamEventsHandler.EditButtonClick: Не могу получить IModalFormX");
  Ptr<IModalForm> form = forms->CreateForm(Class_fUserHandbook_Tolvar);
  form->SetCaption(kUserHandbookCaption);
  TStaticSet* users = form->DataSet("ssCaption");
  if (!users || !users->Active()) {
    // The form reads its users.
    form->Refresh();
    // The data set is asked for again after the refresh, so the pointer used from here on is the
    // form's current one.
    users = form->DataSet("ssCaption");
  }
  // Any result but 1 leaves the parameter untouched, as does a form whose users are still not
  // open.
  if (form->ShowModal() != 1 || !users || !users->Active()) return;
  param.Set_Value(Trim(users->FieldByName("FullName")->AsString()) + Trim(users->FieldByName("OrgName")->AsString()));
  // The value holds the text to show, while the tag holds the user's ID, which GetResult answers.
  param.Set_Tag(users->FieldByName("ID")->AsInteger());
}

void TUserParamEventsHandler::GetResult(IParam& param, AutoVariant& result) {
  const int tag = param.Get_Tag();
  // A tag of -1 stands for "no user"; SetValue writes it when the choice is cleared.
  result = tag == -1 ? AutoVariant(std::string()) : AutoVariant(tag);
}

void TUserParamEventsHandler::SetValue(IParam& param, AutoVariant& text) {
  // Other typed text is ignored: a user is set through the dialog, and the text field can do no
  // more than clear the choice.
  if (TextOf(text) != kClearText) return;
  param.Set_Tag(-1);
  text = AutoVariant(std::string());
}

// ---- Scripts ----------------------------------------------------------------------

TDravoParamEventsHandler::TDravoParamEventsHandler() : TParamEventsHandler(DravoParamEventsHandlerItf()) {}
TDravoParamEventsHandler::~TDravoParamEventsHandler() = default;

void TDravoParamEventsHandler::InitPath(const std::string& path) {
  struct TSlot {
    Ptr<TControllerDelegate>* target;
    const char* event;
    const char* out;
  };
  // Ties each delegate field to the script folder of its event and to the name under which the
  // script leaves its answer. The names must equal those the overrides below pass to Exchange; the
  // button has none because it answers nothing.
  const TSlot folders[] = {{&editButton_, "ВызовСправочника", ""},
                         {&setValue_, "УстановкаЗначения", "Текст"},
                         {&getValue_, "ПолучениеЗначения", "Текст"},
                         {&getResult_, "ПолучениеРезультата", "Результат"},
                         {&setCheck_, "УстановкаЗначенияЧек", "Результат"}};
  // The scripts are looked up in the macro tree of the project given to
  // Init while no project is the process's yet (a host calls InitPath
  // before its layers manager binds the project).
  struct TScopedProject {
    // Records whether the project was bound here, so that the destructor undoes just that binding,
    // also when an exception leaves the method.
    bool set = false;
    ~TScopedProject() {
      if (set) SetProjectItf(nullptr);
    }
  } scoped;
  if (!GetProjectItf())
    if (Ptr<IProject> own = Query<IProject>(Project())) {
      SetProjectItf(own);
      scoped.set = true;
    }
  // The delegates are gathered here first and assigned after the loop. If one of the five paths is
  // refused, the handler keeps its earlier set whole.
  Ptr<TControllerDelegate> made[5];
  for (int i = 0; i < 5; ++i) {
    std::string folder;
    const std::string name = path + "\\" + folders[i].event;
    if (!ScriptFolderUnderRoot(name, folder))
      throw EIllegalArgumentException(this, "InitPath", "недопустимый путь сценариев \"" + path + "\"");
    made[i] = Make<TDravoControllerDelegate>(folders[i].event, folder, folders[i].out);
  }
  for (int i = 0; i < 5; ++i) *folders[i].target = made[i];
}

// Runs one script with a fresh bag of values. The parameter goes in under "Параметр" and the
// current value under the given name, so the script can see it and replace it. Without a delegate,
// as before InitPath, the value stays as it is; with a nil name nothing is passed in or read back.
void TDravoParamEventsHandler::Exchange(TControllerDelegate* delegate, IParam& param, const char* name,
                                        AutoVariant& value) {
  if (!delegate) return;
  Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(Ptr<IInterface>(static_cast<IDispatch*>(&param)))}});
  if (name) bag->Set_Value(name, FromAutoVariant(value));
  delegate->Perform(bag.get());
  if (name) value = ToAutoVariant(bag->Get_Value(name));
}

void TDravoParamEventsHandler::EditButtonClick(IParam& param) {
  AutoVariant none;
  Exchange(editButton_.get(), param, nullptr, none);
}
void TDravoParamEventsHandler::SetValue(IParam& param, AutoVariant& text) {
  // The base method runs first and the script second, here and in the methods below. In the
  // opposite order the base GetValue and GetResult would overwrite the script's answer with the
  // stored value.
  TParamEventsHandler::SetValue(param, text);
  Exchange(setValue_.get(), param, "Текст", text);
}
void TDravoParamEventsHandler::GetValue(IParam& param, AutoVariant& text) {
  TParamEventsHandler::GetValue(param, text);
  Exchange(getValue_.get(), param, "Текст", text);
}
void TDravoParamEventsHandler::GetResult(IParam& param, AutoVariant& result) {
  TParamEventsHandler::GetResult(param, result);
  Exchange(getResult_.get(), param, "Результат", result);
}
void TDravoParamEventsHandler::SetCheckState(IParam& param, AutoVariant& result) {
  TParamEventsHandler::SetCheckState(param, result);
  Exchange(setCheck_.get(), param, "Результат", result);
}

// ---- Registration -----------------------------------------------------------------

namespace {
// One factory for the handlers that are handed out through IParamEventsHandler. The function's
// address is what the type library receives, so it takes no arguments.
template <class T>
Ptr<IInterface> NewHandler() {
  return Ptr<IInterface>(static_cast<IParamEventsHandler*>(Make<T>().get()));
}
}  // namespace

void RegisterParamEventsHandlers() {
  const TTypeLibrary& lib = TypeLibrary();
  lib.RegisterClass("MaskParamEventsHandler", &NewHandler<TMaskParamEventsHandler>);
  lib.RegisterClass("StrMaskParamEventsHandler", &NewHandler<TStrMaskParamEventsHandler>);
  lib.RegisterClass("EnumParamEventsHandler", &NewHandler<TEnumParamEventsHandler>);
  lib.RegisterClass("PickListValParamEventsHandler", &NewHandler<TPickListValParamEventsHandler>);
  lib.RegisterClass("UserParamEventHandler", &NewHandler<TUserParamEventsHandler>);
  // This class is handed out through its own interface, IDravoParamEventsHandler, so the common
  // factory above does not fit it.
  lib.RegisterClass("DravoParamEventsHandler", [] {
    return Ptr<IInterface>(static_cast<IDravoParamEventsHandler*>(Make<TDravoParamEventsHandler>().get()));
  });
}

}  // namespace vt::vz
