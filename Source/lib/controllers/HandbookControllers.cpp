/*
 * Finds the handbook behind a layer field and works on it: sets its source filter, refreshes it,
 * hands out its source layer, or shows a layer in a modal form. The field controllers go through
 * HandbookOf, which first turns the field name into a list key and then searches the layer's
 * customizer. Showing goes from THandbookFormShower to ShowHandbookModal, which picks a form, runs
 * it and puts back focus, edit mode and the writable state of the dataset. The form's result code
 * returns to the caller through the parameter bag.
 */
#include "lib/controllers/HandbookControllers.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "lib/behaviour/LayerCustomizer.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/handbooks/HandbookLink.h"
#include "lib/handbooks/LayerModalForm.h"
#include "lib/handbooks/LayerView.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LinkedFields.h"
#include "platform/automation/Dispatch.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The list key of the handbook of a field (see the header).
std::string HandbookKey(ILayer& layer, const std::string& fieldName) {
  Ptr<ILayerDescription> description = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  // Find also moves the description to the field, and the calls below read from that position.
  if (!fields || !fields->Find(fieldName)) return fieldName;
  // Tested before the linked field: a field with a handler of its own keeps its own name as the
  // key, even if it has a link too.
  if (!fields->GetHandlerName().empty()) return fieldName;
  // FindLinkedField moves the description on, so GetFieldName now gives the name of the linked
  // field and not the one asked for.
  if (fields->FindLinkedField()) return fields->GetFieldName();
  return fieldName;
}

// The handbook link of a field, nil when the field has none.
TLayerHandbookObject* HandbookOf(ILayer& layer, const std::string& fieldName, Ptr<TLinkedFieldInfo>& keep) {
  // The result is a bare pointer into the object held by keep, so the caller must hold keep for as
  // long as it uses the result.
  const std::string key = HandbookKey(layer, fieldName);
  Ptr<ILayerCustomizer> customizer = layer.GetCustomizer();
  if (auto* full = dynamic_cast<TLayerCustomizer*>(customizer.get())) {
    for (const auto& [name, info] : full->GetLinkedFieldsList())
      if (SameText(name, key)) {
        // The first name that matches ends the search; if its info is not a handbook, the answer
        // is null although keep is set.
        keep = info;
        return dynamic_cast<TLayerHandbookObject*>(info.get());
      }
    // With a TLayerCustomizer its list is final, and GetLinkedFieldInfo is not tried afterwards.
    return nullptr;
  }
  if (!customizer) return nullptr;
  Ptr<IInterface> info = customizer->GetLinkedFieldInfo(key);
  // A dynamic_cast of null gives null, so a field without info leaves keep empty and the result
  // null.
  keep = Ptr<TLinkedFieldInfo>(dynamic_cast<TLinkedFieldInfo*>(info.get()));
  return dynamic_cast<TLayerHandbookObject*>(keep.get());
}

// The handbook form made from what every screen has: a modal form over the
// layer's grid frame with OK and Cancel. The dataset is read-only while the
// form shows it, as in the handbook form proper.
class TModalHandbookForm : public TBaseObject, public virtual ILayerHandbookForm {
 public:
  explicit TModalHandbookForm(bool controlFeature) : control_(controlFeature) {
    form_ = new TLayerModalForm();
    form_->SetName("fLayerHandbookForm");
    form_->SetBounds(0, 0, 640, 420);
    auto* buttons = NewControl<TPanel>(form_, "pButtons");
    buttons->SetAlign(alBottom);
    buttons->SetBounds(0, 0, 640, 36);
    buttons->SetCaption("");
    auto* ok = NewControl<TButton>(buttons, "btnOK");
    ok->SetCaption("Ок");
    ok->SetModalResult(mrOk);
    // The buttons sit at the right of the 640 wide form: OK takes 460 to 540, Cancel 548 to 628,
    // which leaves a margin of 12.
    ok->SetBounds(460, 6, 80, 24);
    auto* cancel = NewControl<TButton>(buttons, "btnCancel");
    cancel->SetCaption("Отмена");
    cancel->SetModalResult(mrCancel);
    cancel->SetBounds(548, 6, 80, 24);
    auto* client = NewControl<TPanel>(form_, "pClient");
    client->SetAlign(alClient);
    client->SetCaption("");
    view_ = new TfLayerView();
    view_->SetParentControl(client);
  }
  // Only the form is freed here; the panels, the buttons and the view are placed inside it.
  ~TModalHandbookForm() override { FreeControl(form_); }

  // Runs the form once and then detaches the layer and puts the old caption back, on failure as
  // well, so the form can be shown again. The variables argument is ignored. The read-only flag
  // set here is not cleared here: ShowHandbookModal does that after the form has closed.
  int ShowHandbookEx(ILayer& layer, const std::string& caption, IVariables*) override {
    const std::string savedCaption = form_->Caption();
    TStaticSet* data = layer.GetData();
    auto restore = [&] {
      view_->Init(nullptr, 0);
      form_->SetCaption(savedCaption);
    };
    try {
      view_->Init(Ptr<ILayer>(&layer), control_ ? lvoControlMessage : 0u);
      form_->SetCaption(caption);
      if (data) data->SetReadOnly(true);
      const int result = form_->ShowModal();
      restore();
      return result;
    } catch (...) {
      restore();
      throw;
    }
  }

 private:
  bool control_;
  TLayerModalForm* form_;
  TfLayerView* view_;
};

Ptr<ILayerHandbookForm> NewHandbookForm(bool controlFeature) {
  // A registered factory takes precedence, and the built-in form serves only when there is none. A
  // factory object without ILayerHandbookForm raises and does not fall back to the built-in form.
  if (Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kLayerHandbookFormClass)) {
    Ptr<IParamValues> bag = NewParams({{kHandbookFormControlParam, Variant(controlFeature)}});
    auto form = Query<ILayerHandbookForm>(factory->CreateObject(kLayerHandbookFormClass, bag.get()));
    if (!form)
      throw EIntfCastError("", "", "THandbookFormShower.ShowModal: TfLayerHandbookForm не поддерживает показ справочника");
    return form;
  }
  return Make<TModalHandbookForm>(controlFeature);
}

}  // namespace

// The handler must be an interface over a TLinkedFieldInfo, otherwise the call raises. Info that
// belongs to another parent field, or that is not a handbook, is passed over silently, so one call
// can be offered to several handlers and only the matching one takes the filter.
void TLayerLinkedFieldSetSourceFilter::Perform(IParamValues* params) {
  CheckRequiredParams("TLayerLinkedFieldSetSourceFilter", params, {"ОбработчикСправочника", "ИмяПоля", "Фильтр"});
  const Variant value = params->Get_Value("ОбработчикСправочника");
  auto* info = value.IsInterface() ? dynamic_cast<TLinkedFieldInfo*>(value.InterfaceRaw()) : nullptr;
  if (!info) throw EVariantTypeCast("", "", "Объект не является TLinkedFieldInfo");
  if (!SameText(info->ParentField(), params->Get_Value("ИмяПоля").AsString())) return;
  if (auto* handbook = dynamic_cast<TLayerHandbookObject*>(info))
    handbook->SetSourceFilter(params->Get_Value("Фильтр").AsString());
}

void TRefreshLayerHBO::Perform(IParamValues* params) {
  CheckRequiredParams("TRefreshLayerHBO", params, {"Слой", "ИмяПоля"});
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
  Ptr<TLinkedFieldInfo> keep;
  if (TLayerHandbookObject* handbook = HandbookOf(*layer, params->Get_Value("ИмяПоля").AsString(), keep))
    handbook->Refresh();
}

void TGetSourceLayerHBO::Perform(IParamValues* params) {
  CheckRequiredParams("TGetSourceLayerHBO", params, {"Слой", "ИмяПоля"});
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
  Ptr<TLinkedFieldInfo> keep;
  // Without a handbook the output parameter is not written, so the caller finds whatever was in
  // the bag before.
  if (TLayerHandbookObject* handbook = HandbookOf(*layer, params->Get_Value("ИмяПоля").AsString(), keep))
    params->Set_Value("СлойИсточник", Variant(Query<IInterface>(handbook->GetSourceLayer())));
}

int ShowHandbookModal(ILayer& layer, const std::string& caption, bool controlFeature) {
  // QPointer turns null when the widget is destroyed while the form is open, which makes the focus
  // test in restore valid.
  QPointer<QWidget> focused = QApplication::focusWidget();
  Ptr<ILayerHandbookForm> form;
  Ptr<ILayerCustomizer> customizer = layer.GetCustomizer();
  // Read before the form opens, since the form may change the mode; the default value is never
  // written back, because restore needs a customizer too.
  const TLayerEditMode mode = customizer ? customizer->GetEditMode() : TLayerEditMode{};
  auto restore = [&] {
    // Finalize has to come before the reference is dropped, while the form object is still held.
    if (auto o = Query<IObject>(form)) o->Finalize();
    form = nullptr;
    if (focused) focused->setFocus();
    if (customizer) customizer->SetEditMode(mode);
    // Ends the read-only state that the built-in form leaves on the dataset.
    if (TStaticSet* data = layer.GetData()) data->SetReadOnly(false);
  };
  try {
    form = NewHandbookForm(controlFeature);
    const int result = form->ShowHandbookEx(layer, caption, nullptr);
    restore();
    return result;
  } catch (...) {
    // Also runs when creating the form fails, so the focus and mode are put back before the
    // exception goes on.
    restore();
    throw;
  }
}

void THandbookFormShower::Perform(IParamValues* params) {
  CheckRequiredParams("THandbookFormShower", params, {"Слой", "Заголовок"});
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
  // The flag is optional: a missing or cleared parameter counts as false, and AsBool is called
  // only on a value that is present.
  const bool control = params->CheckValue(kHandbookFormControlParam) &&
                       !params->Get_Value(kHandbookFormControlParam).IsClear() &&
                       params->Get_Value(kHandbookFormControlParam).AsBool();
  const int result = ShowHandbookModal(*layer, params->Get_Value("Заголовок").AsString(), control);
  params->Set_Value(kResultParam, Variant(result));
}

// Copies the user's condition from the source variables to the destination under the name
// "Condition". A missing, cleared or empty string value leaves the destination as it was, so a
// condition already there is not wiped; a value of another type is copied unchanged.
void TDownUserConditionToSource::AssignParams(IAssignParamsEvent* event) {
  if (!event) return;
  Ptr<IVariables> source = event->Get_SourceParams();
  Ptr<IVariables> dest = event->Get_DestParams();
  if (!source || !dest || !source->Has("$Source.Condition")) return;
  const Variant value = source->Value("$Source.Condition");
  if (value.IsClear()) return;
  if (value.IsString() && value.AsString().empty()) return;
  dest->SetValue("Condition", value);
}

}  // namespace vt
