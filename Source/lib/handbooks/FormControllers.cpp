/*
 * Controllers that show forms and file dialogs, create user interfaces, and connect or disconnect
 * aspects, reading their input from a parameter bag and writing answers back into it.
 * InitModule_uFormControllers registers one shared instance of seven of them by name, while
 * NewDialogController makes the two dialog ones by class name. None has fields, so what must
 * outlive a call travels in the bag: the list that TAspectConnection leaves there is what
 * TAspectDisconnection later walks. The factory "System.Controllers" must exist before the
 * registration runs.
 */
#include "lib/handbooks/FormControllers.h"

#include "lib/foundation/ConditionEvents.h"

#include "lib/handbooks/LayerModalForm.h"
#include "lib/screens/FormView.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// "Платформа.Интерфейсы.МодальнаяФорма.ПоказатьФормуМодально".
class TShowModalForm : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TShowModalForm", params, {"Форма"});
    Ptr<IUserInterface> ui = ItfCast<IUserInterface>(params->Get_Value("Форма"), "IUserInterface", true);
    auto vc = Query<IViewControl>(ui->Get_View());
    // Without a control there is nothing to show, and "МодальныйРезультат" is left unwritten, so a
    // caller must not take an older value there for an answer.
    if (!vc) return;
    auto* form = dynamic_cast<TCustomForm*>(vc->Get_Control());
    if (!form) throw EBaseException("TShowModalForm", "Perform", "Invalid class typecast");
    auto* layerForm = dynamic_cast<TLayerModalForm*>(form);
    // The form knows its user interface only while it is shown. Both ways out, normal and by
    // exception, must reset it, or the form would go on referring to that interface after the
    // call.
    if (layerForm) layerForm->SetUserInterface(ui);
    int result = mrNone;
    try {
      result = form->ShowModal();
    } catch (...) {
      if (layerForm) layerForm->SetUserInterface(nullptr);
      throw;
    }
    if (layerForm) layerForm->SetUserInterface(nullptr);
    params->SetAsInteger("МодальныйРезультат", result);
  }
};

// "Платформа.Интерфейсы.СоздатьИнтерфейсПоИмени".
class TInterfaceCreate : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TInterfaceCreate", params, {"ИмяИнтерфейса"});
    const std::string name = params->AsString("ИмяИнтерфейса");
    // The start parameters are optional; without them the factory receives a null pointer.
    Ptr<IParamValues> init;
    if (ParamPresent(params, "Параметры")) init = ItfCast<IParamValues>(params->Get_Value("Параметры"), "IParamValues", true);
    Ptr<IUserInterface> ui;
    if (!ObjectFactory().CreateObjectGetItf<IUserInterface>(name, ui, init.get()))
      throw Exception("Интерфейс с именем \"" + name + "\" не зарегистрирован");
    // The entry receives the user interface itself, not the view behind its Get_View. It is
    // written only after a successful creation.
    params->Set_Value("Представление", Variant(Ptr<IInterface>(ui)));
  }
};

// "Платформа.Интерфейсы.МодальнаяФорма.УстановитьЗаголовокФормы".
class TSetFormCaption : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetFormCaption", params, {"Форма", "Заголовок"});
    const Variant v = params->Get_Value("Форма");
    Ptr<IView> view;
    // "Форма" may be a user interface or a plain view. The interface is tried first, and the value
    // itself is queried as a view only when that gave none.
    if (auto ui = v.IsInterface() ? v.AsItf<IUserInterface>() : nullptr) view = ui->Get_View();
    if (!view && v.IsInterface()) view = v.AsItf<IView>();
    if (!view) throw Exception("Не могу установить заголовок формы: " + Describe(v));
    auto vc = Query<IViewControl>(view);
    // A value with no view raises above, but a view with no control is passed over quietly.
    if (!vc) return;
    // Every standard exception in this block, from the cast as well as from setting the caption,
    // reaches the caller as the one message below.
    try {
      auto* form = dynamic_cast<TCustomForm*>(vc->Get_Control());
      if (!form) throw Exception("not a form");
      form->SetCaption(params->AsString("Заголовок"));
    } catch (const std::exception&) {
      throw Exception("Переданный параметр \"Форма\" не является потомком класса TForm");
    }
  }

 private:
  // Builds the text for an exception message, so a value that cannot be converted gets a fixed
  // phrase instead of a second error that would hide the first.
  static std::string Describe(const Variant& v) {
    if (v.IsInterface()) {
      if (auto o = v.AsItf<IObject>()) return o->ToString();
      return "объект без представления";
    }
    try {
      return v.AsString();
    } catch (const std::exception&) {
      return "значение, не приводимое к тексту";
    }
  }
};

// "Платформа.Интерфейсы.ПодключитьАспекты".
class TAspectConnection : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    // This test comes before the required check on purpose of order: without a list of aspects the
    // call ends quietly, even if "Интерфейс" is absent too, and the output entry is not touched.
    if (!params->CheckValue("СписокАспектов")) return;
    CheckRequiredParams("TAspectConnection", params, {"СписокАспектов", "Интерфейс"});
    const std::vector<std::string> names = CommaTextToStrings(params->AsString("СписокАспектов"));
    if (names.empty()) {
      // Null replaces whatever an earlier call left in the entry, so old binds are not taken for
      // the result of this one.
      params->Set_Value("СписокПодключенныхАспектов", Variant::Null());
      return;
    }
    Ptr<IList> list = Make<TArrayList>();
    const Variant target = params->Get_Value("Интерфейс");
    try {
      for (const std::string& name : names) {
        Ptr<IObjectsBind> bind;
        if (!ObjectFactory().CreateObjectGetItf<IObjectsBind>(name, bind, nullptr))
          throw Exception("Аспект \"" + name + "\" не зарегистрирован");
        // The target must be set before Connect, which has no arguments and can know it only from
        // the bind. A target that is not an interface is passed as null.
        bind->Set_Obj("Объект", target.IsInterface() ? target.AsInterface() : nullptr);
        bind->Connect();
        // A bind joins the list only after Connect has returned. With names "A,B,C" and a failure
        // in B, the list holds A alone, C is not tried, and A stays connected until the caller
        // disconnects it.
        list->Add(Variant(Ptr<IInterface>(bind)));
      }
    } catch (...) {
      // The caller learns which aspects were connected before the failure.
      params->Set_Value("СписокПодключенныхАспектов", Variant(Ptr<IInterface>(list)));
      throw;
    }
    params->Set_Value("СписокПодключенныхАспектов", Variant(Ptr<IInterface>(list)));
  }
};

// "Платформа.Интерфейсы.ОтключитьАспекты".
class TAspectDisconnection : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TAspectDisconnection", params, {"СписокПодключенныхАспектов"});
    const Variant v = params->Get_Value("СписокПодключенныхАспектов");
    // A value that is not a list counts as nothing to disconnect.
    Ptr<IList> list = v.IsInterface() ? v.AsItf<IList>() : nullptr;
    if (!list) return;
    for (int i = 0; i < list->Count(); ++i) {
      // An element that is not a bind raises and leaves the ones after it connected.
      Ptr<IObjectsBind> bind = ItfCast<IObjectsBind>(list->Get(i), "IObjectsBind", true);
      bind->Disconnect();
      // Finalize comes after Disconnect, so the bind lets go of its target while still whole. The
      // list is neither emptied nor removed from the bag, so a second call would walk the same
      // binds again.
      if (auto object = Query<IObject>(bind)) object->Finalize();
    }
  }
};

// "Платформа.Интерфейсы.МодальнаяФорма.УстановитьМодальныйРезультат".
class TReturnModalResult : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TReturnModalResult", params, {"Представление", "МодальныйРезультат"});
    Ptr<IView> view = ItfCast<IView>(params->Get_Value("Представление"), "IView", true);
    auto vc = Query<IViewControl>(view);
    // A view without a control returns here, before the result text is checked.
    if (!vc || !vc->Get_Control()) return;
    // The order carries the meaning: the result is the index plus one, so "ОК" gives 1, "Отмена" 2
    // and "Нет" 7, as in the VCL's modal results. Entries must not be reordered, and the bound of
    // the loop below must match their count.
    static const char* const kResults[] = {"ОК", "Отмена", "Прервать", "Повторить", "Игнорировать", "Да", "Нет"};
    const std::string text = params->AsString("МодальныйРезультат");
    int result = 0;
    for (int i = 0; i < 7; ++i)
      if (text == kResults[i]) result = i + 1;
    // Zero means that no entry matched; the comparison is exact, letter case included.
    if (!result) throw Exception("Неверное значение для свойства \"МодальныйРезультат\": " + text);
    TControl* c = vc->Get_Control();
    // The view may be the form itself or a control somewhere inside one, so the parent form is the
    // second choice.
    TCustomForm* form = dynamic_cast<TCustomForm*>(c);
    if (!form) form = c->GetParentForm();
    // A view that sits in no form has no result to give.
    if (form) form->SetModalResult(result);
  }
};

// "Платформа.Интерфейсы.ЗаменитьХинтыНаИмена".
class TInterfaceReplaceHints : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TInterfaceReplaceHints", params, {"Форма"});
    const bool reverse = ParamPresent(params, "Обратить") && params->AsBoolean("Обратить");
    const Variant v = params->Get_Value("Форма");
    auto composite = v.IsInterface() ? Query<TControlCompositeView>(v.AsInterface()) : nullptr;
    // Only a composite view has children to walk; anything else is ignored without an error.
    if (!composite) return;
    for (int i = 0; i < composite->ViewCount(); ++i) {
      Ptr<IView> child = composite->Views(i);
      if (auto nested = Query<TControlCompositeView>(child)) {
        // A nested composite is handled by calling Perform again with a bag of its own, so the
        // caller's bag stays unchanged and the flag reaches every depth. The nested view then goes
        // on below to get its own hint; only the outermost view gets none.
        Ptr<IParamValues> bag = NewParams();
        bag->Set_Value("Форма", Variant(Ptr<IInterface>(child)));
        bag->SetAsBoolean("Обратить", reverse);
        Perform(bag.get());
      } else if (!Query<IViewControl>(child)) {
        // A child that is neither a composite nor a control has no hint to show.
        continue;
      }
      auto object = Query<IObject>(child);
      if (!object) continue;
      // With the flag set the hint comes from the object's own name, otherwise from the view's
      // name, and an empty view name leaves the existing hint alone. ShowHint is switched on as
      // well, since the text by itself does not make a hint appear.
      if (reverse) {
        object->Set_PropValue("Hint", Variant(object->Get_ObjectName()));
        object->Set_PropValue("ShowHint", Variant(true));
      } else if (const std::string name = child->Get_Name(); !name.empty()) {
        object->Set_PropValue("Hint", Variant(name));
        object->Set_PropValue("ShowHint", Variant(true));
      }
    }
  }
};

// "Платформа.Интерфейсы.ПоказатьДиалогВыбораКаталога": "Путь" is the chosen
// folder, empty when the choice was cancelled.
class TShowDirDialog : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    std::string folder;
    // Clearing the variable drops anything the dialog may have left in it before the choice was
    // cancelled.
    if (!SelectDirectory("", folder)) folder.clear();
    params->SetAsString("Путь", folder);
  }
};

// "Платформа.Интерфейсы.ПоказатьДиалогВыбораФайлов": the answers are written
// also when the choice was cancelled (an empty name and list).
class TShowOpenFileDialog : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TShowOpenFileDialog", params,
                        {"РасширениеПоУмолчанию", "Фильтр", "НачальнаяДиректория", "ЗаголовокОкна",
                         "ФайлДолженСуществовать", "МножественныйВыбор"});
    TOpenDialog dialog;
    dialog.DefaultExt = params->AsString("РасширениеПоУмолчанию");
    dialog.Filter = params->AsString("Фильтр");
    dialog.InitialDir = params->AsString("НачальнаяДиректория");
    dialog.Title = params->AsString("ЗаголовокОкна");
    params->AsBoolean("ФайлДолженСуществовать");
    const bool multiple = params->AsBoolean("МножественныйВыбор");
    Ptr<IList> files = Make<TArrayList>();
    if (dialog.Execute()) {
      // Several files come as one text, separated by line breaks.
      std::vector<std::string> chosen;
      std::string rest = dialog.FileName;
      // Cuts the text at each line break and skips empty pieces. "a\n\nb" gives "a", then a break
      // at position 0 that adds nothing, and the remaining "b" is added after the loop; a trailing
      // break leaves no empty entry.
      for (std::size_t at; (at = rest.find('\n')) != std::string::npos; rest.erase(0, at + 1))
        if (at) chosen.push_back(rest.substr(0, at));
      if (!rest.empty()) chosen.push_back(rest);
      // When one file is asked for, the first is kept, so "ИмяФайла" and the list agree.
      if (!multiple && chosen.size() > 1) chosen.resize(1);
      for (const auto& f : chosen) files->Add(Variant(f));
      dialog.FileName = chosen.empty() ? std::string() : chosen.front();
    } else {
      // A cancelled dialog must not hand back a name still held in its field.
      dialog.FileName.clear();
    }
    params->SetAsInteger("НомерПримененногоФильтра", 1);
    params->SetAsString("ИмяФайла", dialog.FileName);
    params->Set_Value("СписокФайлов", Variant(Ptr<IInterface>(files)));
  }
};

// Raises when the factory is not registered yet, so a wrong start order shows at once instead of
// as a null registrator later.
Ptr<IClassRegistrator> Controllers() {
  auto ctl = ObjectFactory().GetFactoryAs<IDynamicObjectFactory>("System.Controllers");
  if (!ctl) throw Exception("Фабрика \"System.Controllers\" не зарегистрирована");
  return ctl->GetClassRegistrator();
}

}  // namespace

// Each name gets a single instance that serves all its callers, and Perform may be entered again
// while a modal form is open. A controller added here should therefore keep its working data in
// locals and in the bag.
void InitModule_uFormControllers() {
  auto reg = Controllers();
  reg->RegisterInstance("Платформа.Интерфейсы.МодальнаяФорма.ПоказатьФормуМодально", Make<TShowModalForm>());
  reg->RegisterInstance("Платформа.Интерфейсы.СоздатьИнтерфейсПоИмени", Make<TInterfaceCreate>());
  reg->RegisterInstance("Платформа.Интерфейсы.МодальнаяФорма.УстановитьЗаголовокФормы", Make<TSetFormCaption>());
  reg->RegisterInstance("Платформа.Интерфейсы.ПодключитьАспекты", Make<TAspectConnection>());
  reg->RegisterInstance("Платформа.Интерфейсы.ОтключитьАспекты", Make<TAspectDisconnection>());
  reg->RegisterInstance("Платформа.Интерфейсы.МодальнаяФорма.УстановитьМодальныйРезультат", Make<TReturnModalResult>());
  reg->RegisterInstance("Платформа.Интерфейсы.ЗаменитьХинтыНаИмена", Make<TInterfaceReplaceHints>());
}

// Makes a new instance on each call and knows only the two dialog classes. A null name becomes an
// empty string, matches neither and raises like any unknown name.
Ptr<IController> NewDialogController(const char* className) {
  const std::string c = className ? className : "";
  if (c == "TShowDirDialog") return Make<TShowDirDialog>();
  if (c == "TShowOpenFileDialog") return Make<TShowOpenFileDialog>();
  throw EClassNotSupported(c);
}

}  // namespace vt
