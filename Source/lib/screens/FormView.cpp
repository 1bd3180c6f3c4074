/*
 * Presents a form control as a view whose properties and events are reached by name. A property
 * name in either language becomes an index into one table, and that index picks the branch that
 * reads or writes the form; unknown names go on to the base classes. A control placed on the form
 * is marked with a tag, which is how it is found again later. Event names go through a second
 * table that says which form event to hook.
 */
#include "lib/screens/FormView.h"

#include "lib/screens/LayerLayouts.h"
#include "lib/screens/TreeViews.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/ParamValues.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

struct TFormProp {
  const char* ru;
  const char* en;
};
// The order is fixed: formProp returns the row number, and the switches below use it as a literal
// (0 caption, 1 content, 2 position, 3 height, 4 width, 5 modal result). Moving a row means
// changing those cases too.
const TFormProp kFormProps[] = {{"Заголовок", "Caption"},        {"Представление", "Control"},
                                {"ПозицияНаЭкране", "Position"}, {"Высота", "Height"},
                                {"Ширина", "Width"},             {"МодальныйРезультат", "ModalResult"}};
// Added to the row number in MapPropName, so "Height", row 3, maps to 5003.
constexpr int kFormPropBase = 5000;

int formProp(const std::string& name) {
  int i = 0;
  for (const auto& p : kFormProps) {
    if (SameText(name, p.ru) || SameText(name, p.en)) return i;
    ++i;
  }
  return -1;
}

// The 25 events: the form event each one hooks, or -1 when the frame
// handles the name.
struct TFormEvent {
  const char* name;
  // An int rather than TControlEventKind, so that -1 can stand beside the real kinds.
  int kind;
};
const TFormEvent kFormEvents[] = {
    {"Клик", ceClick},
    {"НажатиеКнопкиМыши", ceMouseDown},
    {"ОтпусканиеКнопкиМыши", ceMouseUp},
    {"ПеремещениеМыши", ceMouseMove},
    {"ОтпусканиеКнопки", ceKeyUp},
    {"НажатиеКнопки", ceKeyDown},
    {"ПечатьСимвола", ceKeyPress},
    {"ДвойнойКлик", ceDblClick},
    {"ВызовМеню", ceContextPopup},
    {"Изменение", -1},
    {"СкрытиеФормы", ceFormHide},
    {"ОтображениеФормы", ceFormShow},
    {"ЗакрытиеФормы", ceFormClose},
    {"ПолучениеФокуса", ceFormActivate},
    {"ВозможностьИмененияРазмеров", -1},
    {"ЗапросНаЗакрытие", ceFormCloseQuery},
    {"ИзменениеРазмеровЭлементов", -1},
    {"ПриСоздании", ceFormCreate},
    {"ПриУдалении", ceFormDestroy},
    // The name is as the descriptions have always written it.
    {"ПотереяФокуса", ceFormDeactivate},
    {"КолесоМыши", -1},
    {"НажатиеНаКолесоМыши", -1},
    {"ОтпусканиеКолесаМыши", -1},
    {"Отрисовка", -1},
    {"ИзменениеРазмеров", ceResize},
};

}  // namespace

TCustomForm* TFormView::Get_Obj() { return ViewControlAs<TCustomForm>(this, "TFormView"); }

// Looks at direct children and takes the first one with the tag; a tagged control nested deeper is
// not found.
TControl* TFormView::FindFormControl() {
  for (TControl* c : Get_Obj()->ChildControls())
    if (c->Tag() == kFormContentTag) return c;
  return nullptr;
}

const std::vector<std::string>& TFormView::FormEventNames() {
  // Built once, on the first call, so the returned reference stays good for the rest of the
  // program.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& e : kFormEvents) out.push_back(e.name);
    return out;
  }();
  return names;
}

// Turns either spelling into the English one: "Высота" and "Height" both give "Height".
std::string TFormView::MapPropertyName(const std::string& name) {
  const int i = formProp(name);
  return i >= 0 ? kFormProps[i].en : TControlCompositeView::MapPropertyName(name);
}

int TFormView::MapPropName(const std::string& name) {
  const int i = formProp(name);
  return i >= 0 ? kFormPropBase + i : TControlCompositeView::MapPropName(name);
}

Variant TFormView::Get_PropValue(const std::string& name) {
  const int i = formProp(name);
  // Position, height and width have no case here; they are read through the base view, as are
  // names outside the table.
  switch (i) {
    case 0: return Variant(Get_Obj()->Caption());
    case 1: {
      TControl* content = FindFormControl();
      return content ? ObjectValue(content) : Variant(0);
    }
    case 5: return Variant(Get_Obj()->ModalResult());
    default: return TControlCompositeView::Get_PropValue(name);
  }
}

void TFormView::Set_PropValue(const std::string& name, const Variant& value) {
  const int i = formProp(name);
  if (i < 0 || i == 5) return TControlView::Set_PropValue(name, value);
  TCustomForm* form = Get_Obj();
  switch (i) {
    case 0: form->SetCaption(value.AsString()); break;
    case 1: {
      // Only a control's value places content; texts, numbers and Null
      // leave the form as it is.
      if (!value.IsInterface()) break;
      TControl* c = objrefs::ControlOf(value);
      if (!c) break;
      // The parent puts the control on the form, and the tag is what FindFormControl looks for;
      // without it "Представление" would read as 0.
      c->SetParent(form);
      c->SetTag(kFormContentTag);
      break;
    }
    case 2: {
      const std::string text = value.AsString();
      // The index of the name is the TPosition value, so "ЦентрЭкрана", at index 4, gives
      // TPosition(4). The match is exact, and a text that matches no name leaves the position
      // alone.
      for (int p = 0; p < static_cast<int>(std::size(kFormPositionNames)); ++p)
        if (text == kFormPositionNames[p]) form->SetPosition(static_cast<TPosition>(p));
      break;
    }
    case 3: form->SetBounds(form->Left(), form->Top(), form->Width(), value.AsInt()); break;
    // What remains here is index 4, the width; the height is passed back unchanged.
    default: form->SetBounds(form->Left(), form->Top(), value.AsInt(), form->Height()); break;
  }
}

Ptr<IList> TFormView::EnumProps() {
  Ptr<IList> list = TControlCompositeView::EnumProps();
  // Cast directly rather than through Get_Obj, so a view without a form still returns the base
  // rows instead of raising an error.
  TCustomForm* form = dynamic_cast<TCustomForm*>(Get_Control());
  if (!form) return list;
  AddPropRow(list.get(), "Заголовок", pkObject, Variant(form->Caption()));
  TControl* content = FindFormControl();
  AddPropRow(list.get(), "Представление", pkObject, content ? ObjectValue(content) : Variant(0));
  AddPropRow(list.get(), "МодальныйРезультат", pkInteger, Variant(form->ModalResult()));
  return list;
}

Ptr<IList> TFormView::EnumConnectionPoints() {
  Ptr<IList> list = TControlCompositeView::EnumConnectionPoints();
  for (const auto& e : kFormEvents) AddConnectionPointRow(list.get(), e.name);
  return list;
}

Ptr<IControllerDelegate> TFormView::CreateDelegateForEvent(const std::string& eventName) {
  for (const auto& e : kFormEvents)
    if (SameText(eventName, e.name)) {
      // Leaves the loop so that the base view makes the delegate for this name.
      if (e.kind < 0) break;
      // Called for its check alone: a control that is not a form raises the cast error before
      // anything is hooked.
      Get_Obj();
      return HookStdEvent(eventName, static_cast<TControlEventKind>(e.kind));
    }
  return TControlCompositeView::CreateDelegateForEvent(eventName);
}

void TFormView::Init() {
  TControlCompositeView::Init();
  // The layout is set only when the view itself answers as a layout container.
  if (auto container = Query<ILayoutContainer>(Ptr<IInterface>(static_cast<IView*>(this))))
    container->Set_LayoutManager(Make<TBorderLayout>());
}

}  // namespace vt
