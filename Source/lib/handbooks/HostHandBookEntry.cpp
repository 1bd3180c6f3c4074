/*
 * Gives the host two C entry points that open handbook windows and report failures as -1 plus a
 * text in the error buffer. Both do their work inside a lambda run by WithHostLayersManager, and
 * the lambda leaves its result in a local rc. The first builds a form itself and hands it over to
 * the callback. The second drives a real grid click on a temporary layer view and catches the
 * resulting dialog through the shared hook HostHandBookDialogShown. Exceptions derived from
 * std::exception are turned into error text here, because the caller sits behind a C interface.
 */
#include "lib/handbooks/HostHandBookEntry.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/handbooks/ClsTreeStructure.h"
#include "lib/handbooks/HostHandBookDialogs.h"
#include "lib/handbooks/HostLinkedFields.h"
#include "lib/handbooks/LayerView.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/layer/LinkedFields.h"
#include "platform/controls/Forms.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

// Arguments are checked before the layers manager is set up, so a wrong name or alias costs
// nothing. Null strings count as empty, and names compare without regard to case.
VT_EXPORT int VtShowHandBookDialog(void* project, int edition, const char* name, const char* layerAlias,
                                   VtViewCallback callback, void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    const std::string n = name ? name : "";
    const std::string alias = layerAlias ? layerAlias : "";
    if (!SameText(n, "bk-structure") && !SameText(n, "organisations")) {
      CopyEntryError(error, errorSize, "unknown handbook window: " + n);
      return -1;
    }
    // The alias matters for the tree structure window; for "organisations" it is accepted and
    // ignored.
    if (SameText(n, "bk-structure") && !SameText(alias, kClsTreeAlias)) {
      CopyEntryError(error, errorSize, std::string("bk-structure needs --layer ") + kClsTreeAlias);
      return -1;
    }
    // Without a callback nobody could take the form, so the call ends with 0 after the checks and
    // builds nothing.
    if (!callback) return 0;
    int rc = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& manager) {
      std::unique_ptr<TCustomForm> form;
      if (SameText(n, "bk-structure")) {
        Ptr<ILayer> structure;
        // The dialog edits the layer that describes the tree's fields, so that layer is created
        // here and not the one named by layerAlias.
        manager.CreateLayer(Variant(std::string(kClsTreeFieldsAlias)), 0, structure);
        structure->Open(CoVariables::Create(), false);
        form.reset(NewClsTreeStructureDialog(structure));
      } else {
        Ptr<IHandBookCollection> collection =
            HandBookCollectionOf(Ptr<IInterface>(static_cast<IProject*>(project)));
        if (!collection) throw Exception("the project has no handbook collection");
        form = std::make_unique<TfOrganizationSelect>(
            *collection, collection->Organizations()->DefaultFilter() + OrganizationSettingFilter(*collection), 0);
      }
      // release() passes ownership of the form to the callback's side; the unique_ptr frees it
      // only when something throws earlier.
      rc = callback(static_cast<TControl*>(form.release()), n.c_str(), context);
    });
    return rc;
  } catch (const std::exception& e) {
    CopyEntryError(error, errorSize, e.what());
    return -1;
  }
}

VT_EXPORT int VtShowFieldHandbook(void* project, int edition, const char* layerAlias, const char* const* whereFields,
                                  const char* const* whereValues, int whereCount, const char* fieldName,
                                  VtViewCallback callback, void* context, VtLineSink sink, void* sinkContext,
                                  char* error, int errorSize) {
  using namespace vt;
  // The hook is a slot shared with other code and will hold a lambda that refers to locals of this
  // call. The former value is kept so that both the normal and the failing path can put it back
  // before those locals could be used too late.
  auto& shownHook = HostHandBookDialogShown();
  const auto savedHook = shownHook;
  try {
    const std::string alias = layerAlias ? layerAlias : "";
    const std::string field = fieldName ? fieldName : "";
    if (alias.empty() || field.empty()) {
      CopyEntryError(error, errorSize, "a layer alias and a field are needed");
      return -1;
    }
    // A count of 0 is valid with null arrays and means no conditions; a positive count needs both
    // arrays.
    if (whereCount < 0 || (whereCount > 0 && (!whereFields || !whereValues))) {
      CopyEntryError(error, errorSize, "bad field list");
      return -1;
    }
    int rc = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& manager) {
      Ptr<ILayer> layer =
          OpenLayerWhere(manager, alias, EntryTexts(whereFields, whereCount), EntryTexts(whereValues, whereCount));
      TStaticSet* data = layer->GetData();
      if (!data || data->IsEmpty()) throw Exception("В слое " + alias + " не найдено ни одной записи");
      data->First();
      // The user edits the layer: the grid takes what the dialog chose.
      layer->SetEditMode(static_cast<TLayerEditMode>(1));
      TfLayerView view;
      view.Init(layer, 0);
      // Declared after view, so its destructor runs first and detaches the layer while the frame
      // still exists, also when a later check throws.
      struct TUnbind {
        TfLayerView& view;
        ~TUnbind() { view.Init(nullptr, 0); }
      } unbind{view};
      TCoolGrid* grid = view.cgLayerView;
      TColumn* column = grid->ColumnByFieldName(field);
      if (!column) throw Exception("Слой " + alias + " не показывает поле " + field);
      // The link of the field: its own, or the one whose field it is.
      Ptr<TLinkedFieldInfo> info;
      if (Ptr<ILayerCustomizer> customizer = layer->GetCustomizer()) {
        Ptr<ILayerDescription> description = layer->GetDescription();
        Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
        std::string parent = field;
        // Find leaves the description on the field. If that field has no handler of its own but
        // names a linked field, the link belongs to the field with that id: a field with linked
        // field 12 takes the link of the field whose GetId() is 12. The id is read before First()
        // because the walk moves the same cursor.
        if (fields && fields->Find(field) && Trim(fields->GetHandlerName()).empty() && fields->GetLinkedField() != 0) {
          const int id = fields->GetLinkedField();
          for (fields->First(); !fields->GetEOF(); fields->Next())
            if (fields->GetId() == id) {
              parent = fields->GetFieldName();
              break;
            }
        }
        info = Query<TLinkedFieldInfo>(customizer->GetLinkedFieldInfo(parent));
      }
      // The workplace's own dialogs only (a layer's handbook: show handbook).
      if (!info || !dynamic_cast<IHostHandbookDialog*>(info.get()) || !info->CanShowHandbook(info->ParentField()))
        throw Exception("У поля " + field + " слоя " + alias + " нет справочника рабочего места");
      bool shown = false;
      int modal = 0;
      // Runs while the click below is being handled. The form stays owned by the dialog code, so
      // the callback gets a plain pointer and must not free it.
      shownHook = [&](TCustomForm& form) {
        shown = true;
        modal = mrCancel;
        // The answer is known when the dialog is hidden.
        form.OnHide = [&modal, hidden = form.OnHide](TControl* sender) {
          if (hidden) hidden(sender);
          if (auto* f = dynamic_cast<TCustomForm*>(sender)) modal = f->ModalResult();
        };
        if (callback) rc = callback(static_cast<TControl*>(&form), form.Name().c_str(), context);
      };
      // The click goes through the grid, so the value is written the way it is for a user. The
      // lines after it rely on the dialog being finished by then.
      grid->EditButtonClick(column);
      shownHook = savedHook;
      if (!shown) throw Exception("Поле " + field + " слоя " + alias + " не открыло справочник");
      // A cancelled dialog may leave the row in browse state, where there is nothing to post.
      if (data->State() == TDataSetState::dsEdit || data->State() == TDataSetState::dsInsert) data->Post();
      auto line = [&](const std::string& text) {
        if (sink) sink(text.c_str(), sinkContext);
      };
      line("modal result: " + std::to_string(modal));
      line(info->ParentField() + " = " + data->FieldByName(info->ParentField())->AsString());
      for (const auto& l : info->Links())
        if (TField* f = data->FindField(l->FieldName)) line(l->FieldName + " = " + f->AsString());
    });
    shownHook = savedHook;
    return rc;
  } catch (const std::exception& e) {
    shownHook = savedHook;
    CopyEntryError(error, errorSize, e.what());
    return -1;
  }
}
