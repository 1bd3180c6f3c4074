/*
 * Checks the dialog name and its arguments, then builds the matching dialog under the host's
 * layers manager, hands it to the caller's callback and writes the outcome as text lines to the
 * sink. The password and class-tree branches need no layer, and the link and description editors
 * open layers of their own. The rest share one path: rows are found, copied into memory,
 * positioned on a field and only then given to a form. Failures inside are thrown and turn into an
 * error text and -1 at the outer edge.
 */
#include "lib/admin/AdminDialogsEntry.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "lib/admin/FormulaGetInForm.h"
#include "lib/admin/LayerDescrEditor.h"
#include "lib/admin/LayerLinkEditor.h"
#include "lib/admin/IDEControllers.h"
#include "lib/admin/LayersInterfaceControllers.h"
#include "platform/host/Variables.h"
#include "lib/behaviour/TakeFromText.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/handbooks/FormulaEditForm.h"
#include "lib/handbooks/GroupFormulaForm.h"
#include "lib/handbooks/NaturalKeyForm.h"
#include "lib/handbooks/SetUserPasswordForm.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/controls/Forms.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "lib/handbooks/LayerView.h"
#include "platform/host/ModalForms.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

// C linkage keeps the name unmangled and default visibility keeps it in the dynamic symbol table,
// so the host can look the entry up by its plain name.
#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// The rows found, in memory: the dialogs edit them as the layer-description
// editor's dataset, and nothing goes back to the database.
Ptr<TStaticSet> CopyRows(TStaticSet& data) {
  // The columns are defined from the source in its own order before the copy is opened, so index i
  // means the same field in both sets and the value loop can copy by position.
  auto copy = Make<TStaticSet>();
  for (int i = 0; i < data.FieldCount(); ++i) {
    TField* f = data.Fields(i);
    copy->AddFieldDef(f->FieldName(), f->DataType(), f->Size());
  }
  copy->Open();
  copy->SetCachedUpdates(true);
  // This walks the source's own cursor and leaves it at the end; the callers here use only the
  // copy afterwards.
  for (data.First(); !data.Eof(); data.Next()) {
    copy->Append();
    for (int i = 0; i < data.FieldCount(); ++i) copy->Fields(i)->SetValue(data.Fields(i)->AsVariant());
    copy->Post();
  }
  copy->CommitUpdates();
  copy->First();
  return copy;
}

// A missing column, a null and an empty formula all come back as the empty string, so callers need
// only one test.
std::string Formula(TStaticSet& ds) {
  TField* f = ds.FindField("Формула");
  return f && !f->IsNull() ? f->AsString() : std::string();
}

// The edited field: the one named, else the first the dialog suits.
void Position(TStaticSet& ds, const std::string& name, const std::string& field) {
  // A field asked for by name must exist: falling back to another row here would let the user edit
  // the wrong field without noticing.
  if (!field.empty()) {
    if (!ds.LocateText("ИмяПоля", field, loCaseInsensitive))
      throw Exception("Среди найденных описаний полей нет поля " + field);
    return;
  }
  // Only take-from and group-formula have a test in this loop. For natural-key and formula no row
  // matches, the scan runs out, and the set is put back on its first row.
  for (ds.First(); !ds.Eof(); ds.Next()) {
    const std::string f = Formula(ds);
    TGetInFormula parsed;
    if (SameText(name, "take-from") && ParseGetInFunction(f, parsed)) return;
    if (SameText(name, "group-formula") && !f.empty() && f[0] == '"') return;
  }
  ds.First();
}

// Positions the layer handbook on the layer of the next pending pick
// (choosing its type first when the list holds the layers of one type);
// the pick stays pending.
void ShowPickedLayer(IModalForm& handbook) {
  // The picks are drained to see the first one, then pushed back in the order they came out,
  // before any early return can lose them.
  std::vector<std::int64_t> picks;
  for (std::int64_t id = 0; DialogPicks::Pop(id);) picks.push_back(id);
  for (std::int64_t id : picks) DialogPicks::Push(id);
  if (picks.empty()) return;
  const Variant id(static_cast<long long>(picks.front()));
  TStaticSet* detail = handbook.DataSet("ssDetail");
  // The list already loaded is tried first, so the type is left alone when the layer is in view.
  if (!detail || !detail->Active() || detail->Locate("ID", id)) return;
  TStaticSet* types = handbook.DataSet("ssCaption");
  Ptr<TLayersManager> manager = GetLayersManager();
  Ptr<ILayer> layer = manager ? manager->GetLayerPrototype(id) : nullptr;
  Ptr<ILayerDescription> d = layer ? layer->GetDescription() : nullptr;
  if (!types || !types->Active() || !d) return;
  // Each step selects a type, refreshes the handbook and asks for the detail set again instead of
  // reusing the earlier pointer. If no type holds the layer, the loop just ends and the handbook
  // opens without the pick.
  for (types->First(); !types->Eof(); types->Next()) {
    handbook.Refresh();
    detail = handbook.DataSet("ssDetail");
    if (detail && detail->Active() && detail->Locate("ID", id)) return;
  }
}

}  // namespace
}  // namespace vt

VT_EXPORT int VtShowAdminDialog(void* project, int edition, const char* name, const char* layerAlias,
                                const char* const* whereFields, const char* const* whereValues, int whereCount,
                                const char* fieldName, VtViewCallback callback, void* context, VtLineSink sink,
                                void* sinkContext, char* error, int errorSize) {
  using namespace vt;
  try {
    // Null pointers from the C side become empty strings here, so the code below compares text
    // only.
    const std::string n = name ? name : "", alias = layerAlias ? layerAlias : "", field = fieldName ? fieldName : "";
    const bool password = SameText(n, "password");
    const bool links = SameText(n, "link-editor");
    const bool descriptions = SameText(n, "layer-descriptions");
    const bool classTree = SameText(n, "class-tree");
    if (descriptions && !SameText(alias, kLayersDescrAlias)) {
      CopyEntryError(error, errorSize, n + " needs --layer " + std::string(kLayersDescrAlias));
      return -1;
    }
    if (!password && !links && !descriptions && !classTree && !SameText(n, "natural-key") && !SameText(n, "group-formula") && !SameText(n, "formula") &&
        !SameText(n, "take-from")) {
      CopyEntryError(error, errorSize, "unknown administration dialog: " + n);
      return -1;
    }
    if (!password && !links && !descriptions && !classTree && !SameText(alias, kFieldDescriptionsAlias)) {
      CopyEntryError(error, errorSize, n + " needs --layer " + std::string(kFieldDescriptionsAlias));
      return -1;
    }
    // Null arrays are accepted with a count of zero; with a positive count both must be there, as
    // they are read in step.
    if (whereCount < 0 || (whereCount > 0 && (!whereFields || !whereValues))) {
      CopyEntryError(error, errorSize, "bad field list");
      return -1;
    }
    // Without a sink the lines are dropped, but the dialog still runs.
    auto line = [&](const std::string& text) {
      if (sink) sink(text.c_str(), sinkContext);
    };
    // Without a callback the dialog is built but not shown, and the answer is 0.
    auto show = [&](TCustomForm& form) {
      return callback ? callback(static_cast<TControl*>(&form), form.Name().c_str(), context) : 0;
    };
    // A return inside the lambda leaves only the lambda, so the callback's answer travels out
    // through this captured variable.
    int rc = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& manager) {
      auto* p = static_cast<IProject*>(project);
      if (password) {
        TfSetUserPassword dialog;
        dialog.SetUser(p ? p->CurrentUserLogin() : std::string());
        rc = show(dialog);
        line(std::string("saved: ") + (dialog.Saved() ? "yes" : "no"));
        return;
      }
      if (classTree) {
        // The classes of the named factories as the tree window shows them.
        const TClassFactoriesMap map = BuildClassFactoriesMap();
        // The map is declared before the form and so outlives it.
        TfClassFactoriesTree form(map);
        std::size_t shared = 0;
        // Counts classes, not factories: factory lists of sizes 1, 2 and 3 give 2.
        for (const auto& [name, factories] : map) shared += factories.size() > 1 ? 1 : 0;
        line("classes: " + std::to_string(map.size()));
        line("offered by several factories: " + std::to_string(shared));
        if (form.Tree()->topLevelItemCount() > 0) form.Tree()->SelectNode(form.Tree()->topLevelItem(0));
        rc = show(form);
        return;
      }
      if (links) {
        // The field descriptions of the layer, edited in memory: OK writes
        // the working copy into the dataset, nothing is committed.
        Ptr<ILayer> proto = manager.GetLayerPrototype(Variant(alias));
        Ptr<ILayerDescription> d = proto ? proto->GetDescription() : nullptr;
        if (!d) throw Exception("Нет слоя " + alias);
        Ptr<ILayer> fields;
        manager.CreateLayer(Variant(std::string(kFieldsDescrAlias)), 0, fields);
        if (!fields) throw Exception(std::string("Нет слоя ") + kFieldsDescrAlias);
        Ptr<IVariables> ctx = CoVariables::Create();
        // The layer's ID must be in the context before Open, since it tells which layer's field
        // descriptions are wanted.
        ctx->SetValue("$Layer.СлойИД", Variant(d->GetId()));
        fields->Open(ctx, true);
        TfrmLayersLinkEditor form;
        form.Init(fields);
        rc = show(form);
        // On cancel nothing is listed, while the callback's answer is still returned.
        if (form.ModalResult() != mrOk) return;
        TStaticSet* l = form.Links();
        for (l->First(); !l->Eof(); l->Next()) {
          TField* type = l->FieldByName("LinkType");
          // A null link type becomes -1, and the range test below turns it, like a number beyond
          // the caption list, into an empty caption instead of a bad index.
          const int t = type->IsNull() ? -1 : type->AsInteger();
          line(l->FieldByName("LinkName")->AsString() + ": " +
               (t >= 0 && t < static_cast<int>(LinkTypeCaptions().size()) ? LinkTypeCaptions()[t] : std::string()) +
               " " + l->FieldByName("Alias")->AsString() +
               (l->FieldByName("Filter")->AsString().empty() ? std::string() : " [" + l->FieldByName("Filter")->AsString() + "]"));
        }
        return;
      }
      if (descriptions) {
        // The layer records found with their fields; the field grid as the
        // aspect of the fields detail tuned it.
        Ptr<ILayer> layers =
            OpenLayerWhere(manager, alias, EntryTexts(whereFields, whereCount), EntryTexts(whereValues, whereCount));
        TStaticSet* data = layers->GetData();
        if (!data || data->IsEmpty()) throw Exception("В слое " + alias + " не найдено ни одной записи");
        // Called on both the normal and the failing path, so the opened layer is finalized either
        // way.
        auto letGo = [&] {
          if (Ptr<IObject> o = Query<IObject>(layers)) o->Finalize();
        };
        // The form lives inside this block and is destroyed before letGo runs, so it does not
        // outlast the layer it was initialised with.
        try {
          TfrmLayerDescrEditor form;
          form.Init(layers);
          std::string lists, boxes;
          TCoolGrid* grid = form.FieldsView->cgLayerView;
          for (int i = 0; i < grid->ColumnCount(); ++i) {
            TColumn* c = grid->Columns(i);
            // A column that is both a check box and a drop-down is listed only as a check box.
            if (c->Options & coCheckBox) boxes += (boxes.empty() ? "" : ", ") + c->FieldName;
            else if (c->ButtonStyle == cbsDropDown) lists += (lists.empty() ? "" : ", ") + c->FieldName;
          }
          line("fields: " + std::to_string(form.Fields()->GetData()->RecordCount()));
          line("drop-down: " + lists);
          line("check box: " + boxes);
          rc = show(form);
          line(std::string("saved: ") + (form.Saved() ? "yes" : "no"));
          form.Release();
        } catch (...) {
          letGo();
          throw;
        }
        letGo();
        return;
      }
      Ptr<ILayer> layer =
          OpenLayerWhere(manager, alias, EntryTexts(whereFields, whereCount), EntryTexts(whereValues, whereCount));
      TStaticSet* data = layer->GetData();
      if (!data || data->IsEmpty()) throw Exception("В слое " + alias + " не найдено ни одной записи");
      Ptr<TStaticSet> rows = CopyRows(*data);
      Position(*rows, n, field);
      // Taken now because the loops below move the cursor off the edited row, and the result line
      // still has to name this field.
      const std::string current = rows->FieldByName("ИмяПоля")->AsString();
      if (SameText(n, "natural-key")) {
        TfrmNaturalKey form;
        form.InitData(rows.get(), "НатуральныйКлюч", "ИмяПоля", "НатуральныйКлюч");
        rc = show(form);
        if (form.ModalResult() != mrOk) return;
        // The rows are read back only after this call on the form, and only when the user
        // accepted.
        form.UpdateDetailSS();
        for (rows->First(); !rows->Eof(); rows->Next())
          if (rows->FieldByName("НатуральныйКлюч")->AsInteger() != 0)
            line(rows->FieldByName("ИмяПоля")->AsString() + " = " + rows->FieldByName("НатуральныйКлюч")->AsString());
      } else if (SameText(n, "group-formula")) {
        TfGroupFormula form;
        const std::string formula = Formula(*rows);
        form.SetFormula(formula);
        rc = show(form);
        if (form.ModalResult() == mrOk) line(current + ": " + form.GetCurrentFormula());
      } else if (SameText(n, "formula")) {
        TfrmFEdit form;
        // The formula travels both ways in the caption of this control: set here, read back after
        // OK.
        form.mForm->SetCaption(Formula(*rows));
        std::vector<std::string> names;
        for (rows->First(); !rows->Eof(); rows->Next()) names.push_back(rows->FieldByName("ИмяПоля")->AsString());
        form.lbList->SetItems(names);
        rc = show(form);
        if (form.ModalResult() == mrOk) line(current + ": " + form.mForm->Caption());
      } else {
        // The layer whose fields these are.
        std::string owner;
        if (TField* id = rows->FindField("СлойИД"); id && !id->IsNull())
          if (Ptr<ILayer> proto = manager.GetLayerPrototype(Variant(id->AsInteger())))
            if (Ptr<ILayerDescription> d = proto->GetDescription()) owner = d->GetAlias();
        TfFormulaGetIn form(p);
        form.Init(rows.get(), "РольПоля", "Формула", "ИмяПоля", owner);
        if (DialogPicks::Pending() > 0) {
          // The layer handbook opens on the picked layer (the picks stay for
          // a handbook that takes them itself).
          Ptr<IModalFormX> forms = p ? p->GetServiceAs<IModalFormX>(kModalFormService) : nullptr;
          if (forms) forms->SetBeforeShow([](IModalForm& handbook) { ShowPickedLayer(handbook); });
          try {
            form.ebSourceLayerEditButtonClick();
          } catch (...) {
            // The hook is removed on failure as well as on success, otherwise the next handbook
            // opened in this host would also jump to a pick.
            if (forms) forms->SetBeforeShow(nullptr);
            throw;
          }
          if (forms) forms->SetBeforeShow(nullptr);
          line("source: " + form.SourceAlias());
        }
        rc = show(form);
        if (form.ModalResult() != mrOk) return;
        // A save that throws is reported as a line with the answer 1, not as -1 with the error
        // buffer. A save that merely returns false keeps the callback's answer.
        try {
          if (!form.Save()) {
            line("saved: no");
            return;
          }
        } catch (const std::exception& e) {
          line(std::string("Ошибка: ") + e.what());
          rc = 1;
          return;
        }
        line("saved: yes");
        // Lists each row that has a formula, not just the edited one.
        for (rows->First(); !rows->Eof(); rows->Next())
          if (!Formula(*rows).empty()) line(rows->FieldByName("ИмяПоля")->AsString() + ": " + Formula(*rows));
      }
    });
    return rc;
  } catch (const std::exception& e) {
    CopyEntryError(error, errorSize, e.what());
    return -1;
  }
}
