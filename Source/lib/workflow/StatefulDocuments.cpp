/*
 * Wraps dataset records of a layer as documents with a readable and writable state code, and
 * serves workflow schemes by name through the object factory. A document stays bound to its record
 * while other code moves the shared dataset cursor, so a write first makes sure the cursor stands
 * on that record. Schemes are built from their stored definitions on request, and a weak registry
 * remembers the last one made under each name without keeping it alive. The factory has to be
 * registered by the module routine before GetStateWorkflow can succeed.
 */
#include "lib/workflow/StatefulDocuments.h"

#include <algorithm>
#include <map>
#include <memory>

#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/workflow/StateDefs.h"
#include "lib/workflow/StateWorkflow.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Called from the constructor's initializer list, so a nil layer or one without a dataset raises
// before the base adapter gets a null pointer.
TStaticSet* DataOf(const Ptr<ILayer>& layer) {
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  if (!data) throw EIllegalArgumentException("TLayerStatefulDocument", "Create", "слой без набора данных");
  return data;
}

}  // namespace

// ---------------------------------------------------------------------------
// TLayerStatefulDocument

TLayerStatefulDocument::TLayerStatefulDocument(const std::string& stateFieldName, Ptr<ILayer> layer)
    : TRecordAdapter(DataOf(layer), -1), stateFieldName_(stateFieldName), layer_(std::move(layer)) {
  // A layer without the field cannot be wrapped.
  stateField_ = DataSet()->FieldByName(stateFieldName);
  // The ID is kept as text because the record buffer may go away later; it stays empty for a
  // record that has no ID yet.
  const Variant id = Get_AttributeValue("ID");
  if (!id.IsClear()) createdId_ = id.AsString();
}

// -1 stands both for a lost record buffer and for an empty state field, so callers cannot tell the
// two apart.
int TLayerStatefulDocument::GetState() {
  if (GetRecordBuffer() < 0) return -1;
  const Variant v = Get_AttributeValue(stateFieldName_);
  if (v.IsClear()) return -1;
  return static_cast<int>(v.AsInt64());
}

// Writes in place when the cursor is already on this record, otherwise moves there first, and the
// cursor is not moved back afterwards. For example, a document with ID 7 while the cursor is on ID
// 9 compares "9" with "7" and takes the moving branch.
void TLayerStatefulDocument::SetState(int state) {
  TStaticSet* data = DataSet();
  TField* idField = data->FindField("ID");
  const Variant ownId = Get_AttributeValue("ID");
  // A missing ID field, no active buffer and a null ID all give an empty text, so a new record
  // without an ID still matches its own document and is written in place.
  const std::string currentId = idField && data->ActiveBuffer() >= 0 && !idField->IsNull() ? idField->AsString() : "";
  // A record whose buffer went away is named by the ID it had.
  const std::string boundId = ownId.IsClear() ? createdId_ : ownId.AsString();
  if (currentId != boundId || data->ActiveBuffer() < 0) {
    // The record still in its own buffer is gone to directly (a search by
    // the ID over the whole dataset, and the view rebuilt after it, would
    // make the moves of all a layer's documents grow with their square).
    const TRecordBuffer own = GetRecordBuffer();
    if (own >= 0 && !ownId.IsClear() && data->GotoBookmark(own)) {
      data->Edit();
      try {
        SetStoredValue(*stateField_, Variant(state));
        data->Post();
      } catch (...) {
        // Cancel is called only while the edit is still open; the error goes on to the caller
        // either way.
        if (data->State() == TDataSetState::dsEdit) data->Cancel();
        throw;
      }
      return;
    }
    data->BeginUpdate();
    try {
      // Raised inside the try so that EndUpdate still balances BeginUpdate when the record is not
      // found.
      if (ownId.IsClear() || !data->Locate("ID", ownId))
        throw Exception("Не удалось перейти к записи [ID=" + boundId + "] для изменения состояния");
      data->Edit();
      SetStoredValue(*stateField_, Variant(state));
      data->Post();
    } catch (...) {
      if (data->State() == TDataSetState::dsEdit) data->Cancel();
      data->EndUpdate();
      throw;
    }
    data->EndUpdate();
    return;
  }
  // An edit or insert the caller already opened is reused. Post then also stores the caller's
  // other pending changes when the state was dsEdit.
  const TDataSetState s = data->State();
  if (s != TDataSetState::dsEdit && s != TDataSetState::dsInsert) data->Edit();
  SetStoredValue(*stateField_, Variant(state));
  // A record being inserted stays open.
  if (data->State() != TDataSetState::dsInsert) data->Post();
}

// The layer alias serves as the document class, by which a jump picks its per-layer handlers; it
// is empty without a layer or description.
std::string TLayerStatefulDocument::GetDocClassName() {
  Ptr<ILayerDescription> d = layer_ ? layer_->GetDescription() : nullptr;
  return d ? d->GetAlias() : std::string();
}

void TLayerStatefulDocument::DoFinalize() {
  layer_ = nullptr;
  stateField_ = nullptr;
  TRecordAdapter::DoFinalize();
}

// ---------------------------------------------------------------------------
// Documents of a layer.

std::string GetStateNameForLayer(const std::string&, IStateWorkflow*) { return kDocStateField; }

Ptr<IStatefulDocument> GetStatefulDocumentForLayer(const Ptr<ILayer>& layer, IStateWorkflow*) {
  return Make<TLayerStatefulDocument>(kDocStateField, layer);
}

// The walk moves the layer's own cursor and leaves it at the end; an empty dataset gives an empty
// list. Controls and events are switched back on in reverse order on both the normal and the
// failing path.
Ptr<IList> GetAllStatefulDocumentsForLayer(const Ptr<ILayer>& layer, IStateWorkflow*) {
  auto out = Make<TArrayList>();
  TStaticSet* data = DataOf(layer);
  data->DisableEvents({1, 2});
  data->DisableControls();
  try {
    for (data->First(); !data->Eof(); data->Next())
      out->Add(Variant(static_cast<IInterface*>(
          static_cast<IObject*>(Make<TLayerStatefulDocument>(kDocStateField, layer).get()))));
  } catch (...) {
    data->EnableControls();
    data->EnableEvents({1, 2});
    throw;
  }
  data->EnableControls();
  data->EnableEvents({1, 2});
  return Ptr<IList>(out);
}

// ---------------------------------------------------------------------------
// "System.Workflows"

namespace {

// The scheme object made last for each name (upper case), held weakly: its
// anchor is emptied when the scheme goes.
std::map<std::string, std::weak_ptr<TStateWorkflow*>>& lastSchemes() {
  // Allocated once and never freed, so the map outlives other static objects during shutdown.
  static auto* schemes = new std::map<std::string, std::weak_ptr<TStateWorkflow*>>;
  return *schemes;
}

// A later scheme of the same name replaces the earlier entry, though the earlier object lives on
// with its holders. If Create gives nil, the old entry stays and nil is returned.
Ptr<IInterface> NewScheme(IWorkflowDef* def) {
  Ptr<TStateWorkflow> w = TStateWorkflow::Create(def);
  if (w) lastSchemes()[UpperCase(w->GetName())] = w->Anchor();
  return Ptr<IInterface>(static_cast<IObject*>(w.get()));
}

}  // namespace

bool TStatesWorkflowFactory::ClassSupported(const std::string& className) {
  if (TDynamicObjectFactory::ClassSupported(className)) return true;
  // Asked for every name the object factory looks for: a store without the
  // workflow layers supports nothing.
  try {
    return static_cast<bool>(FindWorkflowDef(className));
  } catch (const std::exception&) {
    return false;
  }
}

// Builds a new scheme on each call for a workflow name and ignores params; an unknown name gives
// nil, whereas GetChild raises.
Ptr<IInterface> TStatesWorkflowFactory::CreateObject(const std::string& className, IParamValues* params) {
  if (TDynamicObjectFactory::ClassSupported(className)) return TDynamicObjectFactory::CreateObject(className, params);
  Ptr<IWorkflowDef> def = FindWorkflowDef(className);
  return def ? NewScheme(def.get()) : nullptr;
}

std::vector<std::string> TStatesWorkflowFactory::GetSupportedClassNames() {
  std::vector<std::string> names = TDynamicObjectFactory::GetSupportedClassNames();
  if (Ptr<ILayerEntityListEx> list = SystemEntityList(kWorkflowDefsAlias))
    for (int i = 0; i < list->Count(); ++i)
      if (auto e = list->Get(i).AsItf<IEntity>()) {
        // A set: each name once.
        std::string name = RecordText(e.get(), kWorkflowNameColumn);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
      }
  return names;
}

Ptr<IInterface> TStatesWorkflowFactory::GetChild(const std::string& name) {
  Ptr<IWorkflowDef> def = FindWorkflowDef(name);
  if (!def)
    throw EBaseException(static_cast<IObjectFactory*>(this), "GetChild",
                         "Схема состояний под названием " + name + " отсутствует");
  return Ptr<IInterface>(static_cast<IObject*>(Make<TSingletoneBasedFactory>(NewScheme(def.get())).get()));
}

std::string TStatesWorkflowFactory::GetComponentClassName() { return kWorkflowDefsAlias; }
std::string TStatesWorkflowFactory::GetComponentNameAttribute() { return kWorkflowNameColumn; }

// Raises instead of returning nil at each failing step. GetChild builds the scheme anew, so two
// calls do not share one object; LastStateWorkflow finds an existing one.
Ptr<IStateWorkflow> GetStateWorkflow(const std::string& name) {
  Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kWorkflowsFactoryName);
  if (!factory) throw Exception("фабрика " + std::string(kWorkflowsFactoryName) + " не зарегистрирована");
  Ptr<IObjectFactory> child = Query<IObjectFactory>(factory->GetChild(name));
  Ptr<IStateWorkflow> scheme = child ? Query<IStateWorkflow>(child->CreateObject(name, nullptr)) : nullptr;
  if (!scheme) throw Exception("не удалось получить схему состояний " + name);
  return scheme;
}

Ptr<IStateWorkflow> LastStateWorkflow(const std::string& name) {
  auto it = lastSchemes().find(UpperCase(name));
  if (it == lastSchemes().end()) return nullptr;
  std::shared_ptr<TStateWorkflow*> anchor = it->second.lock();
  // Both tests are needed: an action that outlives its scheme still holds the anchor, so the lock
  // succeeds while the pointer inside is already cleared.
  if (!anchor || !*anchor) {
    lastSchemes().erase(it);
    return nullptr;
  }
  return Ptr<IStateWorkflow>(static_cast<IStateWorkflow*>(*anchor));
}

void InitModule_uStateForLayers() {
  ObjectFactory().RegisterFactory(kWorkflowsFactoryName, Make<TStatesWorkflowFactory>());
  ObjectFactory().SetFactoryCaption(kWorkflowsFactoryName, kWorkflowsFactoryCaption);
}

namespace {
// The comma expression only gives the constant a value; its initialization at program start
// records the routine, and the factory is registered when that routine runs.
const bool kRoutineSetStatefulDocuments = (SetModuleInitRoutine("uStateForLayers", &InitModule_uStateForLayers), true);
}  // namespace

}  // namespace vt
