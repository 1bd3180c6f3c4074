/*
 * These controllers act on live controls and on a layer's dataset, taking all their input from the
 * named entries of the parameter bag. Each Perform first checks its required entries, then turns
 * them into a concrete control through ControlOfView or a dataset through DataOf, and raises when
 * the kind is wrong. Nothing is kept between calls, so the bag, the controls and the dataset carry
 * all the state.
 */
#include "lib/handbooks/EditorControllers.h"

#include <QListWidgetItem>

#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/LayerItf.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The entry may hold a view or a reference to the control itself; the view's control wins when the
// value answers to IViewControl. Callers cast the result and decide themselves what a null or a
// wrong class means.
TControl* ControlOfView(IParamValues* params, const char* entry) {
  const Variant v = params->Get_Value(entry);
  if (v.IsInterface())
    if (Ptr<IViewControl> view = Query<IViewControl>(v.AsInterface())) return view->Get_Control();
  return ObjectOf<TControl>(v);
}

// The result is not null: a missing layer and a layer without a dataset both raise, with place
// naming the controller that asked.
TStaticSet* DataOf(IParamValues* params, const char* place) {
  Ptr<ILayer> layer = params->Get_Value("Слой").AsItf<ILayer>();
  if (!layer) throw EVariantTypeCast(place, "Perform", "параметр \"Слой\" не содержит слоя");
  TStaticSet* data = layer->GetData();
  if (!data) throw EBaseException(place, "Perform", "у слоя " + layer->GetAlias() + " нет набора данных");
  return data;
}

}  // namespace

void TCoolGridRefreshView::Perform(IParamValues* params) {
  CheckRequiredParams("TCoolGridRefreshView", params, {"Таблица"});
  auto* grid = dynamic_cast<TCoolGrid*>(ControlOfView(params, "Таблица"));
  if (!grid) throw EBaseException("TCoolGridRefreshView", "Таблица", "Invalid class typecast");
  if (TStaticSet* data = grid->DataSet()) {
    // No data changes here; the pair is run for the notice that bound controls get when they are
    // enabled again.
    data->DisableControls();
    data->EnableControls();
  }
}

void TUnVisibleButtons::Perform(IParamValues* params) {
  CheckRequiredParams("TUnVisibleButtons", params, {"Представление", "Имена"});
  auto* bar = dynamic_cast<TToolBar*>(ControlOfView(params, "Представление"));
  if (!bar) throw Exception("Невозможно получить панель инструментов");
  for (const std::string& name : Split(params->Get_Value("Имена").AsString(), ',', true, true)) {
    // The caller writes names in the language of the screen while components bear transliterated
    // ones, so the conversion must come before the comparison, and trimming before both.
    const std::string wanted = TransliterateText(Trim(name));
    for (int i = 0; i < bar->ControlCount(); ++i) {
      auto* button = dynamic_cast<TToolButton*>(bar->Controls(i));
      if (button && button->Name() == wanted) {
        button->Hide();
        // Only the search for this name ends; the next name starts again from the first control. A
        // name without a matching button is passed over silently.
        break;
      }
    }
  }
}

void TSetTextInLayer::Perform(IParamValues* params) {
  CheckRequiredParams("TSetTextInLayer", params, {"Слой", "Текст", "ИмяПоля", "КодКлавиши"});
  // Other keys leave before the layer is looked up, so the controller can be called on every key
  // press.
  if (params->Get_Value("КодКлавиши").AsInt() != 13) return;
  TStaticSet* data = DataOf(params, "TSetTextInLayer");
  TField* field = data->FieldByName(params->Get_Value("ИмяПоля").AsString());
  const std::string text = params->Get_Value("Текст").IsClear() ? "" : params->Get_Value("Текст").AsString();
  // An unchanged text must not open an edit, or Enter alone would post the record.
  if (field->AsString() == text) return;
  // Edit stays outside the try: if it fails, no edit of ours has begun and there is nothing to
  // cancel.
  data->Edit();
  try {
    field->SetAsString(text);
    data->Post();
  } catch (...) {
    // Cancelling drops the half-made change, so a refused value does not leave the record in edit
    // state; the caller still gets the error.
    data->Cancel();
    throw;
  }
}

void TSetMemoTextFromLayer::Perform(IParamValues* params) {
  CheckRequiredParams("TSetMemoTextFromLayer", params, {"Слой", "РедакторТекста", "ИмяПоля"});
  auto* memo = dynamic_cast<TMemo*>(ControlOfView(params, "РедакторТекста"));
  if (!memo) throw EBaseException("TSetMemoTextFromLayer", "РедакторТекста", "Invalid class typecast");
  TStaticSet* data = DataOf(params, "TSetMemoTextFromLayer");
  // Bof and Eof both true mean an empty dataset, which has no current record to read a field from.
  if (!data->Active() || (data->Bof() && data->Eof())) {
    if (!memo->Caption().empty()) memo->SetCaption("");
    return;
  }
  const std::string text = data->FieldByName(params->Get_Value("ИмяПоля").AsString())->AsString();
  if (memo->Caption() != text) memo->SetCaption(text);
}

void TCreateCheckListController::Perform(IParamValues* params) {
  CheckRequiredParams("TCreateCheckListController", params, {"Строки", "ОкноСпискаЧек"});
  Ptr<IObject> view = params->Get_Value("ОкноСпискаЧек").AsItf<IObject>();
  if (!view) throw EVariantTypeCast("TCreateCheckListController", "Perform", "параметр \"ОкноСпискаЧек\" не является представлением");
  auto* list = ObjectOf<TListBox>(view->Get_PropValue("Элементы"));
  if (!list) throw EBaseException("TCreateCheckListController", "Элементы", "у представления нет списка элементов");
  // Items may hold blanks: they travel as "$" through the comma text.
  std::string text = params->Get_Value("Строки").AsString();
  for (char& c : text)
    if (c == ' ') c = '$';
  // A list without check boxes is accepted too and gets plain items.
  auto* checks = dynamic_cast<TCheckListBox*>(list);
  for (const std::string& item : CommaTextToStrings(text)) {
    if (checks) checks->AddCheckItem(item);
    else list->AddItem(item);
  }
  // For example, "red wine,tea" was split as "red$wine,tea" into two items, and the first gets its
  // blank back here.
  for (int i = 0; i < list->ItemCount(); ++i)
    if (QListWidgetItem* it = list->item(i)) {
      QString s = it->text();
      s.replace(QLatin1Char('$'), QLatin1Char(' '));
      it->setText(s);
    }
  // Size and colour belong to the view's outer control; the inner list stands in only when the
  // view yields none.
  TControl* control = ControlOfView(params, "ОкноСпискаЧек");
  if (!control) control = list;
  if (ParamPresent(params, "Ширина")) control->SetWidth(params->Get_Value("Ширина").AsInt());
  if (ParamPresent(params, "Высота")) control->SetHeight(params->Get_Value("Высота").AsInt());
  if (ParamPresent(params, "Цвет")) control->SetColor(StringToColor(params->Get_Value("Цвет").AsString()));
}

}  // namespace vt
