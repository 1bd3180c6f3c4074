/*
 * Maintains the budget-classification tree: works out which code columns are tree keys and which
 * are hidden, merges records that the hidden columns no longer tell apart, and supplies
 * controllers that apply this to layers and grids. The key list comes from the structure layer,
 * and the hidden list is what remains of the tree's role-1 fields; both stay cached in contextual
 * properties until they are reset. A change of the structure therefore runs in a fixed order:
 * commit, reset, defragment. Defragmentation and the cleanup of bindings both take the data
 * version from the layer's context. The controllers are registered by name in a module routine
 * handed over during static initialization.
 */
#include "lib/handbooks/ClsTreeStructure.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/handbooks/LayerView.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/itf/Delegates.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Marks a cached list as not computed. It is compared through SameText, so its letter case does
// not matter.
constexpr const char* kNull = "Null";
constexpr const char* kHintControllerName = "Платформа.СтруктураБК.ПодключитьОбработчикХинтаККолонкам";

// Items are trimmed and blank ones dropped, so "A, ,B " gives A and B and an empty text gives an
// empty list.
std::vector<std::string> List(const std::string& commaText) {
  std::vector<std::string> r;
  for (const std::string& s : Split(commaText, ',', true, true)) {
    const std::string t = Trim(s);
    if (!t.empty()) r.push_back(t);
  }
  return r;
}

bool Contains(const std::vector<std::string>& list, const std::string& name) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return SameText(s, name); });
}

std::string JoinClsTreeStructure(const std::vector<std::string>& items, const char* sep) {
  std::string r;
  for (const std::string& s : items) r += (r.empty() ? "" : sep) + s;
  return r;
}

// Raises instead of answering null, so callers dereference the result without a check of their
// own.
Ptr<TLayersManager> Manager() {
  Ptr<TLayersManager> m = FindLayersManager();
  if (!m) throw Exception("Дерево БК: менеджер слоев не определен");
  return m;
}

Ptr<ILayer> NewLayer(const std::string& alias) {
  Ptr<ILayer> layer;
  Manager()->CreateLayer(Variant(alias), 0, layer);
  if (!layer) throw Exception("Не удалось создать слой " + alias);
  return layer;
}

// Passes null through at every stage: no layer, no description or no fields all give null, and
// callers have to test the result.
Ptr<ILayerFieldsDescription> FieldsOfClsTreeStructure(ILayer* layer) {
  Ptr<ILayerDescription> d = layer ? layer->GetDescription() : nullptr;
  return d ? d->GetFieldsDescription() : nullptr;
}

Ptr<ILayerFieldsDescription> TreePrototypeFields() {
  Ptr<ILayer> prototype = Manager()->GetLayerPrototype(Variant(std::string(kClsTreeAlias)));
  Ptr<ILayerFieldsDescription> fields = FieldsOfClsTreeStructure(prototype.get());
  if (!fields) throw Exception("Слой " + std::string(kClsTreeAlias) + " не найден");
  return fields;
}

// Keeps the position of a fields description (restored on every path).
class TKeepPosition {
 public:
  // Takes a null description, and then does nothing. Bookmark and index are noted only when the
  // dataset is active.
  explicit TKeepPosition(ILayerFieldsDescription* f) : ds_(f ? f->GetData() : nullptr) {
    if (ds_ && ds_->Active()) {
      mark_ = ds_->GetBookmark();
      index_ = ds_->IndexFieldNames();
    }
  }
  ~TKeepPosition() {
    // The destructor also runs while another exception unwinds, so nothing may escape from it. The
    // index goes back before the bookmark, so the record is located again under the order the
    // caller had.
    try {
      if (!ds_ || !ds_->Active()) return;
      if (ds_->IndexFieldNames() != index_) ds_->SetIndexFieldNames(index_);
      if (mark_ != NoBuffer && ds_->BookmarkValid(mark_)) ds_->GotoBookmark(mark_);
    } catch (...) {
    }
  }
  TKeepPosition(const TKeepPosition&) = delete;
  TKeepPosition& operator=(const TKeepPosition&) = delete;

 private:
  TStaticSet* ds_;
  TBookmark mark_ = NoBuffer;
  std::string index_;
};

// A missing field and a null value both read as an empty text, so callers cannot tell these two
// cases apart.
std::string FieldText(TStaticSet& data, const std::string& name) {
  TField* f = data.FindField(name);
  return f && !f->IsNull() ? f->AsString() : std::string();
}

Ptr<ILayer> LayerParam(IParamValues* params) {
  Ptr<ILayer> layer = params->Get_Value("Слой").AsItf<ILayer>();
  if (!layer) throw Exception("Параметр \"Слой\" не является слоем");
  return layer;
}

TCoolGrid* GridParam(IParamValues* params) {
  const Variant v = params->Get_Value("Грид");
  Ptr<IViewControl> vc = Query<IViewControl>(v.IsInterface() ? v.AsInterface() : nullptr);
  auto* grid = vc ? dynamic_cast<TCoolGrid*>(vc->Get_Control()) : nullptr;
  if (!grid) throw Exception("Параметр \"Грид\" не является гридом");
  return grid;
}

// A text literal of a filter: in single quotes, a quote doubled.
std::string Quoted(const std::string& text) {
  // Doubling the quote keeps the value inside its literal: O'Neil becomes 'O''Neil'.
  std::string r = "'";
  for (char c : text) r += c == '\'' ? std::string("''") : std::string(1, c);
  return r + "'";
}

// True only for a value whose trimmed text is the integer 1; a missing context, a missing name, a
// clear value or a text such as "yes" all count as off.
bool ContextFlag(IVariables* context, const char* name) {
  if (!context || !context->Has(name)) return false;
  const Variant v = context->Value(name);
  std::int64_t n = 0;
  return !v.IsClear() && TryTextToInt64(Trim(v.AsString()), n) && n == 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Structure lists

std::string GetKeysInClsTree() {
  // The marker is also the default of the lookup, so a property never set and one that was reset
  // both lead to a new computation.
  const Variant cached = ContextualProperties::Lookup(kClsTreeKeysProperty, Variant(), Variant(std::string(kNull)));
  if (!cached.IsClear() && !SameText(cached.AsString(), kNull)) return cached.AsString();
  Ptr<ILayer> structure = NewLayer(kClsTreeFieldsAlias);
  structure->Open(CoVariables::Create(), false);
  TStaticSet& rows = *structure->GetData();
  // This order becomes the order of the keys. Defragmentation sorts by it, THideColumnsInTree lays
  // columns out by it, and TSetNameField takes the last non-zero key in it as the deepest one.
  rows.SetIndexFieldNames("Порядок");
  Ptr<ILayerFieldsDescription> tree = TreePrototypeFields();
  std::vector<std::string> keys;
  {
    TKeepPosition keep(tree.get());
    for (rows.First(); !rows.Eof(); rows.Next()) {
      // Despite its name, the column "ИмяПоля" is matched against the display label of the tree's
      // fields, not the field name. The first field with that label supplies the key, and a row
      // whose label no field has adds nothing. Renaming a label in the tree's description
      // therefore changes the key list.
      const std::string label = FieldText(rows, "ИмяПоля");
      for (tree->First(); !tree->GetEOF(); tree->Next())
        if (SameText(tree->GetDisplayLabel(), label)) {
          keys.push_back(tree->GetFieldName());
          break;
        }
    }
  }
  const std::string result = JoinClsTreeStructure(keys, ",");
  ContextualProperties::Set(kClsTreeKeysProperty, Variant(), Variant(result));
  return result;
}

// Hidden are the fields of role 1 that are not keys, in the order of the tree's description. With
// role-1 fields A, B and C and keys A and C the result is "B".
std::string GetHiddenColumnsInClsTree() {
  const Variant cached = ContextualProperties::Lookup(kClsTreeHiddenProperty, Variant(), Variant(std::string(kNull)));
  if (!cached.IsClear() && !SameText(cached.AsString(), kNull)) return cached.AsString();
  const std::vector<std::string> keys = List(GetKeysInClsTree());
  Ptr<ILayerFieldsDescription> tree = TreePrototypeFields();
  std::vector<std::string> hidden;
  {
    TKeepPosition keep(tree.get());
    for (tree->First(); !tree->GetEOF(); tree->Next())
      if (tree->GetFieldRole() == 1 && !Contains(keys, tree->GetFieldName())) hidden.push_back(tree->GetFieldName());
  }
  const std::string result = JoinClsTreeStructure(hidden, ",");
  ContextualProperties::Set(kClsTreeHiddenProperty, Variant(), Variant(result));
  return result;
}

// Both lists are reset together because the hidden one is derived from the keys; resetting the
// keys alone would leave a hidden list that belongs to the former structure.
void ResetClsTreeStructure() {
  ContextualProperties::Set(kClsTreeHiddenProperty, Variant(), Variant(std::string(kNull)));
  ContextualProperties::Set(kClsTreeKeysProperty, Variant(), Variant(std::string(kNull)));
}

// Answers -1 when the context names no usable version, and callers treat -1 as no restriction to
// an assembly. A value that is not an integer is passed over like a missing one.
int GetAssemblyFromContext(IVariables* context) {
  if (!context) return -1;
  int result = -1;
  std::int64_t n = 0;
  if (context->Has("$Version.Сборка")) {
    const Variant v = context->Value("$Version.Сборка");
    if (!v.IsClear() && TryTextToInt64(Trim(v.AsString()), n)) result = static_cast<int>(n);
  }
  // A data version takes precedence over the assembly read above: with "$Version.Сборка" 12 and
  // "$Version.ВерсияДанных" 3, the result is what the routine answers for 3, not 12. The routine
  // is required only in this case, so a context without a data version works while it is unset.
  if (context->Has("$Version.ВерсияДанных")) {
    const Variant v = context->Value("$Version.ВерсияДанных");
    if (!v.IsClear() && TryTextToInt64(Trim(v.AsString()), n)) {
      auto& routine = LayersManagerHooks().SourceAssemblyOfVersion;
      if (!routine) throw Exception("Дерево БК: версии данных недоступны");
      result = routine(kClsTreeAlias, static_cast<int>(n));
    }
  }
  return result;
}

// Reads pairs of code field and name field from the formula of "_Name": "@A=B;@C=D" gives (A, B)
// and (C, D). Items without "=" are skipped, and without a "_Name" field the map is empty. The
// cursor of the description moves to "_Name" on the way and is put back on return.
std::vector<std::pair<std::string, std::string>> ClsTreeNameMap(ILayerFieldsDescription& fields) {
  std::vector<std::pair<std::string, std::string>> map;
  TKeepPosition keep(&fields);
  if (!fields.Find("_Name")) return map;
  std::string formula = fields.GetFormula();
  formula.erase(std::remove(formula.begin(), formula.end(), '@'), formula.end());
  for (const std::string& item : Split(formula, ';', true, true)) {
    const auto eq = item.find('=');
    if (eq == std::string::npos) continue;
    map.emplace_back(Trim(item.substr(0, eq)), Trim(item.substr(eq + 1)));
  }
  return map;
}

// ---------------------------------------------------------------------------
// Defragmentation

void DefragmentClsTree(bool silent, ILayer& layer) {
  Ptr<IVariables> context = CoVariables::Create();
  Ptr<IVariables> own = layer.GetContextParams();
  const int assembly = GetAssemblyFromContext(own.get());
  // Duplicates are recognized by their key codes alone, so records of several versions loaded
  // together would look like duplicates of each other. Hence the refusal when the layer was opened
  // without limits and no assembly can be determined.
  if (assembly == -1 && ContextFlag(own.get(), "$Version.ВыбратьБезОграничений"))
    throw Exception("Выбраны данные нескольких версий! Дефрагментация невозможна!");
  if (assembly != -1) context->SetValue("$Version.Сборка", Variant(std::int64_t(assembly)));

  const std::vector<std::string> hidden = List(GetHiddenColumnsInClsTree());
  if (hidden.empty()) return;

  Ptr<ILayer> tree = NewLayer(kClsTreeAlias);
  Ptr<ILayer> bind = NewLayer(kClsTreeBindAlias);
  // The tree step deletes records whose bindings the later step still has to redirect, so the
  // after-delete handler of this layer is kept from reacting to those deletes.
  if (Ptr<IControllerDelegate> d = tree->GetDelegate("ПослеУдаленияЗаписи")) d->SetDisabled(true);
  tree->Open(context, false);
  TStaticSet& rows = *tree->GetData();

  // The defaults of the hidden fields; the records holding another value.
  std::map<std::string, std::string> defaults;
  std::vector<std::string> conditions;
  {
    Ptr<ILayerFieldsDescription> fields = FieldsOfClsTreeStructure(tree.get());
    TKeepPosition keep(fields.get());
    for (const std::string& n : hidden) {
      if (!fields || !fields->Find(n))
        throw Exception("Поле " + n + " не найдено в слое " + std::string(kClsTreeAlias));
      // The default decides how a hidden column is neutralized. With a default the column must
      // equal it; without one it must be null, which the map notes as "null" for the tree step
      // below.
      const std::string d = Trim(fields->GetDefaultValue());
      if (!d.empty()) {
        std::int64_t number = 0;
        // The default is compared as a value: a number stands as itself, a
        // text as a quoted literal.
        const std::string literal = TryTextToInt64(d, number) ? std::to_string(number) : Quoted(d);
        defaults[UpperCase(n)] = d;
        conditions.push_back("(" + n + "=" + literal + ")");
      } else {
        defaults[UpperCase(n)] = "null";
        conditions.push_back("(" + n + " is null)");
      }
    }
  }
  // Looks for a record in which at least one hidden column departs from its default. For A with
  // default 0 and B without a default the filter is "not ((A=0) and (B is null))". The filter
  // serves this test only and is removed again, because the tree step has to walk the unfiltered
  // rows.
  rows.SetFilter("not (" + JoinClsTreeStructure(conditions, " and ") + ")");
  rows.SetFiltered(true);
  const bool any = !rows.IsEmpty();
  rows.SetFiltered(false);
  rows.SetFilter("");
  // When every hidden column already holds its default, the work ends here, before the question
  // and before any update is opened.
  if (!any) return;
  // A caller that has already asked passes silent, as TDefragmentClsTree does;
  // TUpdateHiddenColumnsProperty leaves the question to this place.
  if (!silent && MessageDlg("Будет произведена дефрагментация, в результате данные об исключенных классификаторах "
                            "будут удалены.\r\nПродолжить?",
                            TMsgDlgType::Confirmation, mbYesNo) != mrYes)
    return;

  const std::vector<std::string> keys = List(GetKeysInClsTree());
  Ptr<TQueryManager> qm = Manager()->GetQueryManager();
  if (!qm) throw Exception("Дерево БК: нет менеджера запросов");
  qm->BeginUpdates();
  try {
    // Tree step.
    std::map<std::int64_t, std::int64_t> moved;
    // With the keys leading the index, records that differ only in hidden columns stand side by
    // side. The comparison with a single previous combination relies on this.
    std::vector<std::string> order = keys;
    order.insert(order.end(), hidden.begin(), hidden.end());
    rows.SetIndexFieldNames(JoinClsTreeStructure(order, ";"));
    std::vector<std::string> minusOnes(keys.size(), "-1");
    std::string previous = JoinClsTreeStructure(minusOnes, ",");
    std::int64_t keptID = 0;
    rows.First();
    while (!rows.Eof()) {
      if (rows.UpdateStatus() == usDeleted) {
        rows.Next();
        continue;
      }
      std::vector<std::string> values;
      for (const std::string& k : keys) values.push_back(FieldText(rows, k));
      const std::string combination = JoinClsTreeStructure(values, ",");
      const std::int64_t id = rows.FieldByName("ID")->AsVariant().AsInt64();
      if (SameText(combination, previous)) {
        moved[id] = keptID;
        rows.Delete();
        rows.Next();
        continue;
      }
      previous = combination;
      keptID = id;
      // Edit is called once, before the first differing column, and Post only after a change, so a
      // record that already holds the defaults is not touched.
      bool changed = false;
      for (const std::string& n : hidden) {
        TField* f = rows.FieldByName(n);
        const std::string& d = defaults[UpperCase(n)];
        if (d == "null") {
          if (f->IsNull()) continue;
          if (!changed) rows.Edit();
          SetStoredValue(*f, Variant::Null());
          changed = true;
        } else if (!SameText(f->IsNull() ? std::string() : f->AsString(), d)) {
          if (!changed) rows.Edit();
          SetStoredText(*f, d);
          changed = true;
        }
      }
      if (changed) rows.Post();
      rows.Next();
    }

    // Binding step: every binding of a removed record goes to the kept one;
    // an account keeps one binding of a tree record.
    bind->Open(context, false);
    TStaticSet& links = *bind->GetData();
    links.SetIndexFieldNames("ЛицевойСчет;БК");
    // This start value differs from any ordinary account text, including the empty text of a null
    // account, so the first row opens a fresh set.
    std::string account = "\x01";
    std::set<std::int64_t> bound;
    links.First();
    while (!links.Eof()) {
      if (links.UpdateStatus() == usDeleted) {
        links.Next();
        continue;
      }
      const std::string acc = FieldText(links, "ЛицевойСчет");
      if (acc != account) {
        account = acc;
        bound.clear();
      }
      TField* bk = links.FieldByName("БК");
      // A null binding counts as 0 in the duplicate check, but the test before the edit below
      // keeps 0 from being written into a null field.
      std::int64_t target = bk->IsNull() ? 0 : bk->AsVariant().AsInt64();
      if (auto it = moved.find(target); it != moved.end()) target = it->second;
      // The check uses the redirected ID, not the stored one. If 7 was merged into 3 and an
      // account is bound to 3 and then 7, the second row also arrives as 3, the insert fails and
      // the row is deleted.
      if (!bound.insert(target).second) {
        links.Delete();
        links.Next();
        continue;
      }
      if (!bk->IsNull() && bk->AsVariant().AsInt64() != target) {
        links.Edit();
        SetStoredValue(*bk, Variant(target));
        links.Post();
      }
      links.Next();
    }
    // Both layers are committed only after both steps have gone through, so a failure in the
    // binding step does not leave a committed tree whose bindings point to removed records.
    tree->Commit(false);
    bind->Commit(false);
  } catch (...) {
    // An error during rollback is swallowed so that the update is still flagged as failed,
    // EndUpdates still pairs with BeginUpdates, and the caller receives the original exception.
    try {
      tree->Rollback(false);
      bind->Rollback(false);
    } catch (...) {
    }
    qm->SetUpdateError(true);
    qm->EndUpdates();
    throw;
  }
  qm->EndUpdates();
}

// ---------------------------------------------------------------------------
// Controllers

TCustomForm* NewClsTreeStructureDialog(const Ptr<ILayer>& structure) {
  auto* form = new TForm();
  form->SetName("fClsTreeStructure");
  form->SetBounds(180, 195, 386, 275);
  form->SetClientSize(386, 275);
  form->SetCaption("Список колонок для отображения в дереве");
  auto* panel = new TPanel();
  panel->SetName("pnLayer");
  panel->SetParent(form);
  panel->SetBounds(0, 0, 262, 275);
  auto* view = new TfLayerView();
  view->SetName("fLayerView");
  view->SetParentControl(panel);
  view->Init(structure, 0);
  // The grid's save key (its own actions count as handled by the grid)
  // saves the structure layer.
  view->cgLayerView->OnKeyMission = [view](TCoolGrid*, int action) {
    return view->StdKeyMission(action, action != gkmSave) == 1;
  };
  auto* ok = new TButton();
  ok->SetName("btOK");
  ok->SetParent(form);
  ok->SetBounds(270, 40, 75, 25);
  ok->SetCaption("OK");
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  auto* cancel = new TButton();
  cancel->SetName("btCancel");
  cancel->SetParent(form);
  cancel->SetBounds(270, 70, 75, 25);
  cancel->SetCaption("Cancel");
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  // The frame lets its layer go before the form goes.
  form->OnDestroy = [view](TControl*) { view->Init(nullptr, 0); };
  return form;
}

void TUpdateHiddenColumnsProperty::Perform(IParamValues* params) {
  CheckRequiredParams("TUpdateHiddenColumnsProperty", params, {"Слой"});
  Ptr<ILayer> layer = LayerParam(params);
  Ptr<ILayer> structure = NewLayer(kClsTreeFieldsAlias);
  structure->Open(CoVariables::Create(), false);
  std::unique_ptr<TCustomForm> form(NewClsTreeStructureDialog(structure));
  Ptr<TQueryManager> qm = Manager()->GetQueryManager();
  if (!qm) throw Exception("Дерево БК: нет менеджера запросов");
  int result = mrCancel;
  // The bracket opens before the dialog because the grid's save key can save the structure layer
  // while the form is still shown. Closing without OK then flags the whole update as failed, those
  // saves included.
  qm->BeginUpdates();
  try {
    result = form->ShowModal();
    if (result == mrOk)
      structure->Commit(false);
    else
      qm->SetUpdateError(true);
  } catch (...) {
    qm->SetUpdateError(true);
    qm->EndUpdates();
    throw;
  }
  qm->EndUpdates();
  form.reset();
  if (result != mrOk) return;
  // Defragmentation reads the cached lists, so the reset has to come first; otherwise it would
  // work with the former hidden columns. The new structure is already committed here, and
  // declining the question in DefragmentClsTree does not take it back.
  ResetClsTreeStructure();
  DefragmentClsTree(false, *layer);
}

void TDefragmentClsTree::Perform(IParamValues* params) {
  CheckRequiredParams("TDefragmentClsTree", params, {"Слой"});
  Ptr<ILayer> layer = LayerParam(params);
  if (MessageDlg("Вы уверены, что хотите дефрагментировать дерево бюджетной классификации?",
                 TMsgDlgType::Confirmation, mbYesNo) == mrYes)
    DefragmentClsTree(true, *layer);
}

void THideColumnsInTree::Perform(IParamValues* params) {
  CheckRequiredParams("THideColumnsInTree", params, {"Слой"});
  Ptr<ILayer> layer = LayerParam(params);
  const std::vector<std::string> hidden = List(GetHiddenColumnsInClsTree());
  if (hidden.empty()) return;
  const std::vector<std::string> keys = List(GetKeysInClsTree());
  Ptr<ILayerFieldsDescription> fields = FieldsOfClsTreeStructure(layer.get());
  if (!fields) return;
  TKeepPosition keep(fields.get());
  TStaticSet* ds = fields->GetData();
  // Setting a property can leave the description's dataset in an edit state; the change is posted
  // at once, before the next Find moves the cursor.
  auto post = [ds] {
    if (ds->State() != TDataSetState::dsBrowse) ds->Post();
  };
  ds->SetIndexFieldNames("FIELDPOSITION");
  std::vector<int> positions;
  std::vector<std::string> toHide;
  // This pass only collects. Writing positions here would reorder the very index the loop is
  // walking.
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const std::string name = fields->GetFieldName();
    if (Contains(keys, name))
      positions.push_back(fields->GetFieldPosition());
    else if (Contains(hidden, name))
      toHide.push_back(name);
  }
  for (const std::string& n : toHide)
    if (fields->Find(n)) {
      fields->SetHidden(true);
      post();
    }
  // The keys share out the positions they already occupy, so other columns keep their places. If B
  // stands at 2, A at 5 and C at 7 and the key order is A, B, C, then A gets 2, B gets 5 and C
  // stays at 7.
  std::sort(positions.begin(), positions.end());
  for (std::size_t i = 0; i < keys.size() && i < positions.size(); ++i)
    if (fields->Find(keys[i])) {
      fields->SetFieldPosition(positions[i]);
      post();
    }
}

// Deletes the bindings of the layer's current record, but only inside the binding layer, which is
// attached to the context under "JoinedLayers". Nothing is committed here.
void TDeleteLinksFromBind::Perform(IParamValues* params) {
  CheckRequiredParams("TDeleteLinksFromBind", params, {"Слой"});
  Ptr<ILayer> layer = LayerParam(params);
  TStaticSet* data = layer->GetData();
  if (!data || data->IsEmpty()) return;
  const Variant x = data->FieldByName("ID")->AsVariant();
  Ptr<IVariables> own = layer->GetContextParams();
  Ptr<IVariables> joined;
  if (own && own->Has("JoinedLayers")) {
    const Variant v = own->Value("JoinedLayers");
    if (v.IsInterface()) joined = Query<IVariables>(v.AsInterface());
  }
  if (!joined) joined = CoVariables::Create();
  Ptr<ILayer> bind;
  // A binding layer attached by an earlier call is used again, so deletions for several tree
  // records gather in one layer. A newly opened one would not contain the earlier deletions.
  if (joined->Has(kClsTreeBindAlias)) {
    const Variant v = joined->Value(kClsTreeBindAlias);
    if (v.IsInterface()) bind = Query<ILayer>(v.AsInterface());
  }
  if (!bind) {
    Ptr<IVariables> context = CoVariables::Create();
    const int assembly = GetAssemblyFromContext(own.get());
    if (assembly != -1) {
      context->SetValue("$Version.Сборка", Variant(std::int64_t(assembly)));
    } else if (ContextFlag(own.get(), "$Version.ВыбратьБезОграничений")) {
      // Without a determined assembly the matching bindings cannot be limited to one version, so
      // the pending changes of the tree layer are undone before the error is raised.
      layer->Rollback(false);
      throw Exception("Выбраны данные нескольких версий! Невозможно удалить записи!");
    }
    bind = NewLayer(kClsTreeBindAlias);
    bind->Open(context, false);
  }
  TStaticSet& links = *bind->GetData();
  for (links.First(); !links.Eof(); links.Next()) {
    if (links.UpdateStatus() == usDeleted) continue;
    TField* bk = links.FieldByName("БК");
    if (!bk->IsNull() && !x.IsClear() && bk->AsVariant().AsInt64() == x.AsInt64()) links.Delete();
  }
  // Puts the layer back where the next call looks for it; the context's reference also keeps it
  // alive after this method returns.
  joined->SetValue(kClsTreeBindAlias, Variant(Ptr<IInterface>(bind)));
  if (own) own->SetValue("JoinedLayers", Variant(Ptr<IInterface>(joined)));
}

// Fills "_Name" with the name belonging to the deepest code in use. Each record is judged from its
// own codes, and the cursor returns to its starting record at the end.
void TSetNameField::Perform(IParamValues* params) {
  CheckRequiredParams("TSetNameField", params, {"Слой"});
  Ptr<ILayer> layer = LayerParam(params);
  TStaticSet* data = layer->GetData();
  Ptr<ILayerFieldsDescription> fields = FieldsOfClsTreeStructure(layer.get());
  if (!data || !fields || !data->FindField("_Name")) return;
  const std::vector<std::string> keys = List(GetKeysInClsTree());
  const auto names = ClsTreeNameMap(*fields);
  auto nameOf = [&](const std::string& key) -> std::string {
    for (const auto& [code, name] : names)
      if (SameText(code, key)) return name;
    return {};
  };
  data->BeginUpdate();
  try {
    const TBookmark mark = data->GetBookmark();
    for (data->First(); !data->Eof(); data->Next()) {
      std::string nameField;
      bool found = false;
      for (const std::string& k : keys) {
        std::string text = FieldText(*data, k);
        // A code made up of zeros counts as unused: "0200" leaves "2" and is in use, "000" leaves
        // nothing. For codes "01", "0200" and "000" in key order the second one decides. The loop
        // runs on without a break because a later code in use replaces an earlier one, even when
        // the later key has no name field; such a record is then skipped.
        text.erase(std::remove(text.begin(), text.end(), '0'), text.end());
        if (Trim(text).empty()) continue;
        nameField = nameOf(k);
        found = true;
      }
      if (!found || nameField.empty() || !data->FindField(nameField)) continue;
      const std::string value = FieldText(*data, nameField);
      // Records that already carry the right name are not edited, so they do not become changed
      // records of the layer.
      if (FieldText(*data, "_Name") == value) continue;
      data->Edit();
      SetStoredText(*data->FieldByName("_Name"), value);
      data->Post();
    }
    if (data->BookmarkValid(mark)) data->GotoBookmark(mark);
  } catch (...) {
    data->EndUpdate();
    throw;
  }
  data->EndUpdate();
}

void TAddPickListToColumn::Perform(IParamValues* params) {
  CheckRequiredParams("TAddPickListToColumn", params, {"Грид", "ИмяПоля"});
  TCoolGrid* grid = GridParam(params);
  TColumn* column = grid->ColumnByFieldName(params->Get_Value("ИмяПоля").AsString());
  if (!column) return;
  column->ButtonStyle = cbsDropDown;
  column->ReadOnly = true;
  // Cleared first, so connecting the same column again does not double the entries.
  column->PickList.clear();
  Ptr<ILayerFieldsDescription> tree = TreePrototypeFields();
  TKeepPosition keep(tree.get());
  // Offers display labels rather than field names, the same form in which GetKeysInClsTree expects
  // the column "ИмяПоля".
  for (const std::string& n : List(GetHiddenColumnsInClsTree()))
    if (tree->Find(n)) column->PickList.push_back(tree->GetDisplayLabel());
  grid->ColumnsChanged();
}

void TConnectHintControllerToColumns::Perform(IParamValues* params) {
  CheckRequiredParams("TConnectHintControllerToColumns", params, {"Грид", "Слой"});
  TCoolGrid* grid = GridParam(params);
  // Only the stub is held, not the layer, so HintFor must ask whether the layer is gone before
  // using it.
  layer_ = LayerParam(params)->GetLayerStub();
  // The handler reaches this shared controller through a weak path: the
  // registered name, so a grid never keeps the controller alive.
  for (const std::string& k : List(GetKeysInClsTree()))
    if (TColumn* column = grid->ColumnByFieldName(k))
      column->OnGetHint = [name = k](TColumn*, std::string& hint) {
        // With the controller no longer registered, the hint text stays as the grid passed it in.
        if (!ControllerRegistered(kHintControllerName)) return;
        Ptr<TConnectHintControllerToColumns> self =
            Query<TConnectHintControllerToColumns>(CreateController(kHintControllerName));
        if (self) hint = self->HintFor(name);
      };
}

// Answers the classifier name for one key column of the layer's current record. A layer that is
// gone, empty data or a key without an existing name field gives an empty hint.
std::string TConnectHintControllerToColumns::HintFor(const std::string& fieldName) {
  // The classifier names stand in the tree record of the current codes.
  Ptr<ILayer> layer = layer_ && !layer_->LayerGone() ? layer_->GetLayer() : nullptr;
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  Ptr<ILayerFieldsDescription> fields = FieldsOfClsTreeStructure(layer.get());
  if (!data || !fields || data->IsEmpty()) return {};
  for (const auto& [code, name] : ClsTreeNameMap(*fields)) {
    if (!SameText(code, fieldName) || !data->FindField(name)) continue;
    const std::string text = FieldText(*data, name);
    std::string wrapped;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      // Counts UTF-8 characters, not bytes: continuation bytes have the form 10xxxxxx and are
      // copied without counting, so a break never splits a Cyrillic letter. The break is written
      // before the character that follows each full hundred; 250 characters get breaks before the
      // 101st and the 201st, and exactly 100 get none.
      if ((c & 0xC0) != 0x80) {
        if (count > 0 && count % 100 == 0) wrapped += "\r\n";
        ++count;
      }
      wrapped += text[i];
    }
    return wrapped;
  }
  return {};
}

void InitModule_uClsTreeHandbookObject() {
  RegisterController("Платформа.СтруктураБК.ДобавитьРаскрывающийсяСписок", Make<TAddPickListToColumn>());
  RegisterController("Платформа.СтруктураБК.ИзменитьСписокПолейВДереве", Make<TUpdateHiddenColumnsProperty>());
  RegisterController("Платформа.СтруктураБК.ДефрагментироватьДерево", Make<TDefragmentClsTree>());
  RegisterController("Платформа.СтруктураБК.СкрытьЛишниеКолонки", Make<THideColumnsInTree>());
  RegisterController("Платформа.СтруктураБК.УдалитьСсылкиНаУдаляемыеЗаписи", Make<TDeleteLinksFromBind>());
  RegisterController("Платформа.СтруктураБК.ЗаполнитьПолеНаименование", Make<TSetNameField>());
  // Registered through the constant because the hint handlers look the controller up by the same
  // name; the two must not drift apart.
  RegisterController(kHintControllerName, Make<TConnectHintControllerToColumns>());
}

namespace {
// Runs during static initialization and only hands over the routine; the controllers come into
// being when the routine is called. The comma expression merely gives the constant a value.
const bool kRoutineSet = (SetModuleInitRoutine("uClsTreeHandbookObject", &InitModule_uClsTreeHandbookObject), true);
}

}  // namespace vt
