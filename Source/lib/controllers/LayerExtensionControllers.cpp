/*
 * Lays extensions over the rows of a layer that is already open, so that lists of layers, fields,
 * handlers, aspects and property values show the extended state. Perform first applies system-data
 * extensions to a listed layer and then picks a further step by the layer's alias. The steps share
 * description and extension layers cached in the controller until Refresh drops them. Changes are
 * merged with GroupData, whose text argument names the keys and the column mapping. ProcessLayers,
 * ProcessLayerFields and ProcessConnections then accept the merged rows as unchanged, with the
 * query manager detached, so the merge is not treated as edits to be saved.
 */
#include "lib/controllers/LayerExtensionControllers.h"

#include <array>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "lib/dataaccess/LayerDataAccess.h"
#include "lib/dataaccess/NaturalKeyOnSave.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/handbooks/HandbookLink.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerExtensions.h"
#include "lib/layer/LayerFieldsDescription.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kExtSender = "TApplyExtensionsToLayerController";
constexpr const char* kExtLayerDescriptionsAlias = "Платформа.Слои.ОписанияСлоев";
constexpr const char* kExtFieldDescriptionsAlias = "Платформа.Слои.ОписанияПолей";
constexpr const char* kExtHandlersAlias = "Платформа.Компоненты.ОписаниеПодключенийОбработчиков";
constexpr const char* kExtAspectsAlias = "Платформа.Компоненты.ОписаниеПодключенийАспектов";
constexpr const char* kExtPropertiesAlias = "Платформа.Компоненты.ОписаниеНастроекСвойств";
constexpr const char* kExtHandlersDetail = "ПодключениеОбработчиков";
constexpr const char* kExtDerefController = "Платформа.Слои.ФормированиеДанных.ВыполнитьРазыменовки";

// Null turns into empty text, so the comparisons below do not tell a null from an empty string.
std::string ExtText(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

Ptr<ILayer> ExtCreateLayer(const std::string& alias, int options) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException(kExtSender, "CreateLayer", "нет менеджера слоёв");
  Ptr<ILayer> layer;
  manager->CreateLayer(Variant(alias), options, layer);
  if (!layer) throw EBaseException(kExtSender, "CreateLayer", "не удалось создать слой " + alias);
  return layer;
}

// Without a context the layer opens with a fresh, empty set of variables, so no restriction is
// passed to it.
Ptr<ILayer> ExtOpenLayer(const std::string& alias, int options, Ptr<IVariables> context = nullptr) {
  Ptr<ILayer> layer = ExtCreateLayer(alias, options);
  layer->Open(context ? context : CoVariables::Create(), false);
  return layer;
}

// Tests by creating the layer without opening it. A standard exception on the way counts as
// absence and does not reach the caller.
bool ExtLayerExists(const std::string& alias) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) return false;
  try {
    Ptr<ILayer> layer;
    manager->CreateLayer(Variant(alias), 1, layer);
    return static_cast<bool>(layer);
  } catch (const std::exception&) {
    return false;
  }
}

TStaticSet& ExtDataOf(ILayer& layer) {
  TStaticSet* data = layer.GetData();
  if (!data) throw Exception(std::string(kExtSender) + ".Perform: в Layer.Data требуется TStaticSet");
  return *data;
}

// The visible rows' values of a field.
std::vector<Variant> ExtColumn(TStaticSet& data, const std::string& name) {
  // Reads through the record buffers, so the cursor stays where it is. A missing field gives the
  // same empty result as a dataset without rows.
  std::vector<Variant> out;
  TField* f = data.FindField(name);
  if (!f) return out;
  for (int i = 0; i < data.VisibleCount(); ++i) out.push_back(f->GetBufValue(data.VisibleBuffer(i)));
  return out;
}

void ExtAddModifiedField(ILayer& layer) { AddExtensionsModifiedField(ExtDataOf(layer)); }

// The rows an extension step changed become the layer's unchanged state:
// nothing of it is ever saved.
void ExtAcceptLocally(TStaticSet& data) {
  // The query manager is taken off during the commit, so that CommitUpdates has nothing to send
  // the rows through and merely settles their state. It is put back afterwards for the layer's
  // later use. Without cached updates there is nothing to settle.
  if (!data.CachedUpdates()) return;
  Ptr<IInterface> qm = data.QueryManager();
  data.SetQueryManager(nullptr);
  data.CommitUpdates();
  data.SetQueryManager(qm);
}

void ExtDereference(ILayer& layer) {
  auto bag = NewParams({{"Layer", Variant(Ptr<IInterface>(&layer))}});
  CreateController(kExtDerefController)->Perform(bag.get());
}

// Gives null when the layer has no description, no field list or a field list of another class;
// callers then skip the layer.
TStaticSet* ExtFieldsDataOf(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> f = d ? d->GetFieldsDescription() : nullptr;
  auto* fields = dynamic_cast<TLayerFieldsDescription*>(f.get());
  return fields ? fields->GetData() : nullptr;
}

// ExtGetFieldMapping: FieldName=DBName for every stored field of F (role 1 or
// 2) whose column S has; the layers form ends with the natural key by
// alias, the fields form with the formula and the natural key by name.
std::string ExtGetFieldMapping(TStaticSet& S, TStaticSet& F, bool fieldsForm) {
  std::string out;
  TField* role = F.FindField("FieldRole");
  TField* db = F.FindField("DBName");
  TField* name = F.FindField("FieldName");
  if (role && db && name)
    for (int i = 0; i < F.VisibleCount(); ++i) {
      const TRecordBuffer b = F.VisibleBuffer(i);
      const Variant r = role->GetBufValue(b);
      // A field without a role counts as 0 and is left out like other roles besides 1 and 2.
      const int rl = r.IsClear() ? 0 : static_cast<int>(r.AsInt64());
      const std::string column = Trim(ExtText(db->GetBufValue(b)));
      // A column the source lacks must not enter the mapping, or GroupData would be told to read a
      // field that is not there. A field "Title" stored in "CAPTION" adds "Title=CAPTION;".
      if ((rl != 1 && rl != 2) || column.empty() || !S.FindField(column)) continue;
      out += ExtText(name->GetBufValue(b)) + "=" + column + ";";
    }
  out += fieldsForm ? "Формула=FORMULA1+FORMULA2; NaturalKey=FieldName; " : " NaturalKey=Alias; ";
  return out;
}

// A copy of the rows of a dataset that pass the test, with its stored
// fields.
Ptr<TStaticSet> ExtCopyRows(TStaticSet& from, const std::function<bool(TRecordBuffer)>& keep) {
  auto to = Make<TStaticSet>();
  std::vector<TField*> fields;
  for (int i = 0; i < from.FieldCount(); ++i) {
    TField* f = from.Fields(i);
    // Fields without a sector are not carried over, and the values below are copied for the same
    // list of fields that was defined here.
    if (!f->Sector()) continue;
    to->AddFieldDef(f->FieldName(), f->DataType(), f->DataType() == TFieldType::ftString ? f->Size() : 0);
    fields.push_back(f);
  }
  to->Open();
  for (int i = 0; i < from.VisibleCount(); ++i) {
    const TRecordBuffer b = from.VisibleBuffer(i);
    if (!keep(b)) continue;
    to->Append();
    for (TField* f : fields) to->FieldByName(f->FieldName())->SetValue(f->GetBufValue(b));
    to->Post();
  }
  return to;
}

// The loops call this from their catch blocks, so one layer that cannot be built costs a warning
// and the remaining layers are still processed.
void ExtWarn(const std::string& alias, const std::string& message) {
  ShowWarning(kLayerCreateErrorPrefix + alias + "\r\n" + message);
}

}  // namespace

// ---------------------------------------------------------------------------

void TApplyExtensionsToLayerController::Refresh() {
  // The layers are opened again when next needed. The flag has to be cleared with them, or an
  // extension layer found missing once would stay missing after a refresh.
  descriptions_ = nullptr;
  componentExtensions_ = nullptr;
  layerExtensions_ = nullptr;
  layerConnections_ = nullptr;
  fieldConnections_ = nullptr;
  layerExtensionsLooked_ = false;
}

// Must run before HasExtension and the connection steps, which use componentExtensions_ without a
// check. That layer is mandatory and a failure to open it reaches the caller. The layer extensions
// are optional, and the flag remembers an unsuccessful look so that it is not repeated on each
// call.
void TApplyExtensionsToLayerController::GetExtensions() {
  if (!componentExtensions_) componentExtensions_ = ExtOpenLayer(kComponentExtensionsAlias, 1);
  if (!layerExtensions_ && !layerExtensionsLooked_) {
    layerExtensionsLooked_ = true;
    if (ExtLayerExists(kLayerExtensionsAlias)) layerExtensions_ = ExtOpenLayer(kLayerExtensionsAlias, 1);
  }
}

Ptr<ILayer> TApplyExtensionsToLayerController::Connections(bool fieldControllers) {
  // A reference to the member itself, so the assignment at the end fills the cache for the kind
  // asked for.
  Ptr<ILayer>& cached = fieldControllers ? fieldConnections_ : layerConnections_;
  if (cached) return cached;
  // Names are folded here and again when they are compared, so differences in case do not matter.
  const std::set<std::string> names =
      fieldControllers ? std::set<std::string>{FoldCase("Платформа.Слои.ЗадатьОписаниеПоля"),
                                               FoldCase("Платформа.Слои.ИзменитьАтрибутыКолонки")}
                       : std::set<std::string>{FoldCase("Платформа.Слои.ЗадатьОписаниеСлоя"),
                                               FoldCase("Платформа.Слои.ИзменитьПараметрыСлоя")};
  // The controller descriptions of those names (compared as values).
  std::vector<std::string> ids;
  Ptr<ILayer> controllers = ExtOpenLayer("Платформа.Контроллеры.ОписаниеКонтроллеров", 1);
  TStaticSet& data = ExtDataOf(*controllers);
  TField* id = data.FindField("ИД");
  TField* name = data.FindField("Наименование");
  if (id && name)
    for (int i = 0; i < data.VisibleCount(); ++i) {
      const TRecordBuffer b = data.VisibleBuffer(i);
      if (names.count(FoldCase(ExtText(name->GetBufValue(b))))) ids.push_back(ExtText(id->GetBufValue(b)));
    }
  Ptr<IVariables> context = CoVariables::Create();
  // No controller: a list that matches nothing.
  context->SetValue("$Layer.ИДКонтроллера", ids.empty() ? std::string("-1") : Join(ids, ","));
  // Turns the value into a list restriction: ids 5 and 8 are passed as "5,8" and select the
  // connections of both controllers.
  context->SetValue("$Layer.ИДКонтроллера.Ограничение", "in");
  cached = ExtOpenLayer(kExtHandlersAlias, 1, context);
  return cached;
}

// A layer counts as extended in either of two ways: the layer extensions name its alias, ignoring
// case, or a component extension with exactly this name owns a connection to one of the relevant
// controllers. The first test runs before the connections are needed, so a hit there avoids
// opening them.
bool TApplyExtensionsToLayerController::HasExtension(const std::string& alias, bool fieldControllers) {
  if (layerExtensions_) {
    TStaticSet& ext = ExtDataOf(*layerExtensions_);
    for (const Variant& v : ExtColumn(ext, "LAYERALIAS"))
      if (SameText(ExtText(v), alias)) return true;
  }
  TStaticSet& comps = ExtDataOf(*componentExtensions_);
  TField* name = comps.FindField("ИмяКомпонента");
  TField* id = comps.FindField("ИД");
  if (!name || !id) return false;
  std::set<std::string> captions;
  // The ids of the extension records that own such a connection; a component matches when its own
  // id is among them.
  for (const Variant& v : ExtColumn(ExtDataOf(*Connections(fieldControllers)), "ИДЗаголовка")) captions.insert(ExtText(v));
  for (int i = 0; i < comps.VisibleCount(); ++i) {
    const TRecordBuffer b = comps.VisibleBuffer(i);
    // The component's name compared as a value, whatever it holds.
    if (ExtText(name->GetBufValue(b)) != alias) continue;
    if (captions.count(ExtText(id->GetBufValue(b)))) return true;
  }
  return false;
}

// Builds each listed layer that has an extension and copies the description of the built layer
// over its row in the list. Layers without an extension are not built, which keeps the cost down
// to the rows that can differ.
void TApplyExtensionsToLayerController::ProcessLayers(ILayer& layer, bool mark) {
  if (!descriptions_) descriptions_ = ExtOpenLayer(kExtLayerDescriptionsAlias, 1);
  TStaticSet& L = ExtDataOf(layer);
  std::set<std::string> present;
  // The description layer may hold more layers than the list shows, so ids outside the list are
  // passed over before the costly steps.
  for (const Variant& v : ExtColumn(L, "ID")) present.insert(ExtText(v));
  GetExtensions();
  std::string mapping;
  bool marked = false;
  TStaticSet& D = ExtDataOf(*descriptions_);
  TField* idField = D.FindField("ID");
  TField* aliasField = D.FindField("АлиасСлоя");
  if (!idField || !aliasField) return;
  bool changed = false;
  for (int i = 0; i < D.VisibleCount(); ++i) {
    const TRecordBuffer b = D.VisibleBuffer(i);
    if (!present.count(ExtText(idField->GetBufValue(b)))) continue;
    const std::string alias = ExtText(aliasField->GetBufValue(b));
    if (!HasExtension(alias, false)) continue;
    try {
      Ptr<ILayer> created = ExtCreateLayer(alias, 1);
      // A layer replaced by another component does not count.
      if (!SameText(created->GetAlias(), alias)) continue;
      Ptr<ILayerDescription> description = created->GetDescription();
      TStaticSet* S = description ? description->GetData() : nullptr;
      if (!S) continue;
      // Built from the first usable description and reused for the later layers, because the
      // mapping depends on column names and not on a layer's values.
      if (mapping.empty()) {
        TStaticSet* F = ExtFieldsDataOf(layer);
        if (!F) continue;
        mapping = ExtGetFieldMapping(*S, *F, false);
      }
      if (mark && !marked) {
        // The marker field has to exist before the mapping that writes to it is used. The flag
        // keeps the assignment from being appended to the mapping twice.
        ExtAddModifiedField(layer);
        mapping += " Extensions_RecordModified=1;";
        marked = true;
      }
      // With insert=false a row can only be updated, so this step never makes the list longer.
      L.GroupData(S, "keys=ID; insert=false; update=true; default=false; " + mapping + " ID=ID;" +
                         " LayerRef=" + std::to_string(layer.GetLayerID()) + "; ");
      changed = true;
    } catch (const std::exception& e) {
      ExtWarn(alias, e.what());
    }
  }
  if (changed) ExtAcceptLocally(L);
}

// Works like ProcessLayers one level down: the rows are fields, and the built layer supplies those
// its extensions added or changed. Added fields have no row yet, so this step inserts as well as
// updates, and it extends the handbook behind "ГлавноеПоле" too.
void TApplyExtensionsToLayerController::ProcessLayerFields(ILayer& layer, bool mark) {
  if (!descriptions_) descriptions_ = ExtOpenLayer(kExtLayerDescriptionsAlias, 1);
  TStaticSet& L = ExtDataOf(layer);
  std::set<std::string> present;
  for (const Variant& v : ExtColumn(L, "СлойИД")) present.insert(ExtText(v));
  GetExtensions();
  std::string mapping;
  bool marked = false, handbookUsed = false, changed = false;
  TStaticSet& D = ExtDataOf(*descriptions_);
  TField* idField = D.FindField("ID");
  TField* aliasField = D.FindField("АлиасСлоя");
  if (!idField || !aliasField) return;
  for (int i = 0; i < D.VisibleCount(); ++i) {
    const TRecordBuffer b = D.VisibleBuffer(i);
    if (!present.count(ExtText(idField->GetBufValue(b)))) continue;
    const std::string alias = ExtText(aliasField->GetBufValue(b));
    if (!HasExtension(alias, true)) continue;
    try {
      Ptr<ILayer> created = ExtCreateLayer(alias, 1);
      if (!SameText(created->GetAlias(), alias)) continue;
      TStaticSet* fields = ExtFieldsDataOf(*created);
      if (!fields) continue;
      // The fields the extensions changed or added (the flags the layer
      // model's extensions set).
      TField* flags = fields->FindField("FieldFlags");
      if (!flags) continue;
      // Copying the flagged rows keeps untouched fields out of the merge and lets the loop below
      // rewrite values without altering the built layer's own description. A row with null flags
      // is not copied.
      Ptr<TStaticSet> F2 = ExtCopyRows(*fields, [&](TRecordBuffer rb) {
        const Variant v = flags->GetBufValue(rb);
        return !v.IsClear() && (v.AsInt64() & (kFieldAddedByExtensionFlag | kFieldChangedByExtensionFlag)) != 0;
      });
      const int createdId = created->GetLayerID();
      TField* recordIndex = F2->FindField("RECORDINDEX");
      TField* type = F2->FindField("FieldType");
      TField* flags2 = F2->FindField("FieldFlags");
      for (F2->First(); !F2->Eof(); F2->Next()) {
        F2->Edit();
        // Each copied row is given the id of the layer it was taken from.
        if (recordIndex) recordIndex->SetAsInteger(createdId);
        if (type && (flags2->AsLargeInt() & 1) != 0) type->SetAsInteger(21);
        F2->Post();
      }
      if (mapping.empty()) {
        TStaticSet* F = ExtFieldsDataOf(layer);
        if (!F) continue;
        mapping = ExtGetFieldMapping(*F2, *F, true);
      }
      if (mark && !marked) {
        ExtAddModifiedField(layer);
        mapping += " Extensions_RecordModified=1;";
        marked = true;
      }
      // The key joins the field name with the layer id because the same field name may occur in
      // several layers of the list.
      L.GroupData(F2.get(), "keys=ИмяПоля,СлойИД; insert=true; update=true; default=false; " + mapping + " ID=ID;" +
                                " LayerRef=" + std::to_string(layer.GetLayerID()) + "; ");
      changed = true;
      // The handbook of "ГлавноеПоле" learns the added fields too.
      if ((layer.GetLayerOptions() & 1) == 0)
        if (auto* own = dynamic_cast<TLayer*>(&layer); own && L.FindField("ГлавноеПоле")) {
          bool located = false;
          if (Ptr<ILayer> H = own->GetHandbookForRecord("ГлавноеПоле", located))
            if (TStaticSet* HD = H->GetData()) {
              // Here update=false leaves entries the handbook already has as they are and only
              // adds the missing ones.
              HD->GroupData(F2.get(), "keys=ИмяПоля,СлойИД; insert=true; update=false; default=false; "
                                      "ИмяПоля=FieldName; NaturalKey=FieldName; ID=ID; LayerRef=" +
                                          std::to_string(H->GetLayerID()) + ";" + "СлойИД=" +
                                          std::to_string(createdId) + ";" + "ТипПоля=FieldType; ");
              ExtAcceptLocally(*HD);
              handbookUsed = true;
            }
        }
    } catch (const std::exception& e) {
      ExtWarn(alias, e.what());
    }
  }
  if (changed) ExtAcceptLocally(L);
  // Done once after the loop. The linked object's entity list is dropped before the dereferencing,
  // so that the lookup does not work from a list made before the handbook grew.
  if (handbookUsed) {
    if (Ptr<ILayerCustomizer> customizer = layer.GetCustomizer())
      if (Ptr<IInterface> info = customizer->GetLinkedFieldInfo("ГлавноеПоле"))
        if (auto* hbo = dynamic_cast<TLayerHandbookObject*>(info.get())) hbo->DropEntityList();
    ExtDereference(layer);
  }
}

// Finds the name of the component that owns the connection rows through the layer's caption, using
// a table of which field holds the name in which caption layer. An empty result means no single
// component is known: there is no caption, its alias is not in the table, or it has no data or
// name.
std::string GetComponentName(ILayer& layer) {
  Ptr<ILayer> caption = layer.GetCaption();
  if (!caption) return {};
  // Places the caption on the record the detail belongs to. ProcessConnections later reads the id
  // from that same current record.
  if (auto* own = dynamic_cast<TLayer*>(caption.get())) own->LocateForDetail(layer);
  static const std::vector<std::pair<const char*, const char*>> kNames = {
      {"Платформа.Слои.ОписанияСлоев", "АлиасСлоя"},
      {"Платформа.Контроллеры.ОписаниеКонтроллеров", "Наименование"},
      {"Платформа.Компоненты.Соединения.ОписаниеСоединений", "Имя"},
      {"Платформа.Интерфейсы.ОписаниеИнтерфейсов", "Наименование"},
      {"Платформа.Состояния.СхемыДокументооборота", "Название"},
      {"Платформа.ДескрипторыБлоков", ""},
      {"Платформа.Блокировки.Схемы", "ИмяСхемы"},
      {"Платформа.Слои.Регистры.Регистры", "Алиас"},
  };
  const std::string alias = caption->GetAlias();
  for (const auto& [a, field] : kNames) {
    if (!SameText(alias, a)) continue;
    // An empty field name in the table marks a kind without a name of its own, which gets a
    // constant instead.
    if (!*field) return kNoAliasComponentName;
    TStaticSet* data = caption->GetData();
    TField* f = data ? data->FindField(field) : nullptr;
    return f && !data->IsEmpty() ? f->AsString() : std::string();
  }
  return {};
}

// Handles one kind of component when the list has no single owner. Extension records are matched
// by name with the components of the kind, and their detail rows are merged under the matching
// component's key. Returns whether anything was merged.
bool TApplyExtensionsToLayerController::GetComponentExtensions(ILayer& layer, bool mark, const std::string& detailName,
                                                               const std::string& alias, const std::string& keyField,
                                                               const std::string& nameField) {
  Ptr<ILayer> component;
  try {
    component = ExtOpenLayer(alias, 1);
  } catch (const std::exception&) {
    // A kind whose layer cannot be opened is passed over, so the other kinds still get their turn.
    return false;
  }
  TStaticSet& C = ExtDataOf(*component);
  TField* cName = C.FindField(nameField);
  TField* cKey = C.FindField(keyField);
  if (!cName || !cKey) return false;
  std::map<std::string, std::string> keyOf;  // folded name -> key
  for (int i = 0; i < C.VisibleCount(); ++i) {
    const TRecordBuffer b = C.VisibleBuffer(i);
    // emplace keeps the first key when two names differ only in case.
    keyOf.emplace(FoldCase(ExtText(cName->GetBufValue(b))), ExtText(cKey->GetBufValue(b)));
  }
  TStaticSet& E = ExtDataOf(*componentExtensions_);
  TField* eName = E.FindField("ИмяКомпонента");
  if (!eName) return false;
  TStaticSet& L = ExtDataOf(layer);
  bool found = false;
  // This loop moves the real cursor instead of reading buffers, because GetDetail is given no
  // record and is asked again for each one.
  for (E.First(); !E.Eof(); E.Next()) {
    auto it = keyOf.find(FoldCase(eName->AsString()));
    if (it == keyOf.end()) continue;
    // For key 15, with marking on and the handlers detail, the text becomes "ИДЗаголовка=15;
    // Extensions_RecordModified=1; Тип=1;". These constants tie the merged rows to the component
    // and not to the extension record.
    std::string K = "ИДЗаголовка=" + it->second + ";";
    if (mark) K += " Extensions_RecordModified=1;";
    if (SameText(detailName, kExtHandlersDetail)) K += " Тип=1;";
    Ptr<ILayer> detail = componentExtensions_->GetDetail(detailName);
    TStaticSet* DD = detail ? detail->GetData() : nullptr;
    if (!DD || DD->IsEmpty()) continue;
    ExtAddModifiedField(layer);
    found = true;
    // With insert=false, rows already in the list are updated and the others from the extension
    // are ignored, unlike in the single-component case of ProcessConnections.
    L.GroupData(DD, "keys=ID; update=true; insert=false; " + K);
  }
  return found;
}

// With a known component name, the details of its extension records are merged under the caption's
// id. Without one, the kinds in the table are tried in turn. The accepting, renumbering and
// dereferencing at the end run only if something was merged.
void TApplyExtensionsToLayerController::ProcessConnections(ILayer& layer, bool mark, const std::string& detailName) {
  GetExtensions();
  const std::string N = GetComponentName(layer);
  TStaticSet& L = ExtDataOf(layer);
  bool found = false;
  if (!N.empty()) {
    TStaticSet& E = ExtDataOf(*componentExtensions_);
    TField* eName = E.FindField("ИмяКомпонента");
    Ptr<ILayer> caption = layer.GetCaption();
    TStaticSet* CD = caption ? caption->GetData() : nullptr;
    if (eName && CD) {
      // Caption layers name their key either "ИД" or "ID". The value comes from the record
      // GetComponentName has just located, so that call must come first.
      TField* captionId = CD->FindField("ИД") ? CD->FindField("ИД") : CD->FindField("ID");
      std::string K = "ИДЗаголовка=" + (captionId ? captionId->AsString() : std::string()) + ";";
      if (SameText(detailName, kExtHandlersDetail)) K += " Тип=1; ";
      if (mark) K += " Extensions_RecordModified=1;";
      for (E.First(); !E.Eof(); E.Next()) {
        // The component's name compared as a value.
        if (eName->AsString() != N) continue;
        Ptr<ILayer> detail = componentExtensions_->GetDetail(detailName);
        TStaticSet* DD = detail ? detail->GetData() : nullptr;
        if (!DD || DD->IsEmpty()) continue;
        ExtAddModifiedField(layer);
        // The list shows one component, so rows that exist only in the extension are inserted here
        // as well.
        L.GroupData(DD, "keys=ID; default=true; insert=true; update=true;" + K);
        found = true;
      }
    }
  } else {
    // Each entry gives the layer alias, its key field and its name field.
    static const std::vector<std::array<const char*, 3>> kKinds = {
        {"Платформа.Слои.Регистры.Регистры", "ИД", "Алиас"},
        {"Платформа.Блокировки.Схемы", "ИД", "ИмяСхемы"},
        {"Платформа.Состояния.СхемыДокументооборота", "ИД", "Название"},
        {"Платформа.Интерфейсы.ОписаниеИнтерфейсов", "ИД", "Наименование"},
        {"Платформа.Компоненты.Соединения.ОписаниеСоединений", "ИД", "Имя"},
        {"Платформа.Контроллеры.ОписаниеКонтроллеров", "ИД", "Наименование"},
        {"Платформа.Слои.ОписанияСлоев", "ID", "АлиасСлоя"},
    };
    // The loop does not stop at the first success, since a mixed list may hold connections of
    // several kinds.
    for (const auto& kind : kKinds)
      if (GetComponentExtensions(layer, mark, detailName, kind[0], kind[1], kind[2])) found = true;
  }
  if (!found) return;
  ExtAcceptLocally(L);
  if (SameText(detailName, kExtHandlersDetail)) {
    // Merged handlers may repeat a priority already used under the same natural key and caption.
    // The renumbering edits rows again, hence the second accept after it.
    FixPriorities("ПриоритетПодключения", "NaturalKey,ИДЗаголовка", layer);
    ExtAcceptLocally(L);
  }
  ExtDereference(layer);
}

// Makes repeated priorities within a group distinct and returns how many rows were moved. For
// priorities 1, 1, 2 the highest is 2, so the first 1 stays and the second becomes 2 + 1 = 3. The
// counter runs on across groups: a following group 5, 5 ends as 5 and 5 + 2 = 7.
int FixPriorities(const std::string& priorityField, const std::string& groupKeys, ILayer& layer) {
  TStaticSet& L = ExtDataOf(layer);
  TField* P = L.FieldByName(priorityField);
  TField* id = L.FieldByName("ID");
  std::vector<TField*> G;
  for (const std::string& k : Split(groupKeys, ','))
    if (!Trim(k).empty()) G.push_back(L.FieldByName(Trim(k)));
  auto groupOf = [&](TRecordBuffer b) {
    std::string key;
    // The separator after each value keeps different key combinations apart, such as "a" with "bc"
    // and "ab" with "c".
    for (TField* f : G) key += ExtText(f->GetBufValue(b)) + '\x1f';
    return key;
  };
  // Each group's highest priority, and the rows of each priority within a
  // group, in the rows' order.
  std::map<std::string, double> top;
  std::vector<std::pair<std::string, std::vector<Variant>>> sets;  // group + priority -> IDs
  std::map<std::string, std::size_t> setIndex;
  for (int i = 0; i < L.VisibleCount(); ++i) {
    const TRecordBuffer b = L.VisibleBuffer(i);
    const std::string g = groupOf(b);
    const Variant p = P->GetBufValue(b);
    // A null priority counts as 0 for the group's maximum, but its empty text puts it in a
    // different set from rows holding 0.
    const double pv = p.IsClear() ? 0 : p.AsDouble();
    auto t = top.find(g);
    if (t == top.end() || pv > t->second) top[g] = pv;
    const std::string key = g + '\x1e' + ExtText(p);
    auto at = setIndex.find(key);
    if (at == setIndex.end()) {
      setIndex.emplace(key, sets.size());
      // The ids are gathered in full before the first edit, so the renumbering does not change the
      // data while it is being scanned.
      sets.push_back({g, {id->GetBufValue(b)}});
    } else {
      sets[at->second].second.push_back(id->GetBufValue(b));
    }
  }
  // The counter starts at 1: every renumbered row lands above its group's
  // highest priority, none shares it.
  int n = 1;
  const TBookmark here = L.GetBookmark();
  // The priorities of a layer opened for reading are read-only to users,
  // not to this step.
  const bool readOnly = P->ReadOnly();
  P->SetReadOnly(false);
  // The destructor puts the read-only state back even if an edit or a post raises.
  struct TRestore {
    TField* field;
    bool value;
    ~TRestore() { field->SetReadOnly(value); }
  } restore{P, readOnly};
  for (const auto& [g, ids] : sets) {
    if (ids.size() < 2) continue;
    // Starts at 1 because the first row of a set keeps its priority; a set with a single row has
    // been skipped already.
    for (std::size_t k = 1; k < ids.size(); ++k) {
      if (!L.Locate("ID", ids[k])) continue;
      L.Edit();
      P->SetAsFloat(top[g] + n);
      L.Post();
      ++n;
    }
  }
  L.GotoBookmark(here);
  const int moved = n - 1;
  // The natural keys are recalculated only if a row really changed its priority.
  if (moved > 0) {
    auto bag = NewParams({{"Слой", Variant(Ptr<IInterface>(&layer))}});
    CreateController(kCalculateNaturalKeysController)->Perform(bag.get());
  }
  return moved;
}

// Ties the cached layers to the current layers manager. With the same manager, or none, it does
// nothing, so calling it on each Perform is cheap.
void TApplyExtensionsToLayerController::Bind() {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager || manager.get() == owner_) return;
  // Another manager: what was cached came from the one before; its
  // refresh drops the cache from now on.
  Refresh();
  owner_ = manager.get();
  auto& hooks = LayersManagerHooks();
  // The earlier hook is kept and called first, so whatever was attached to the manager's refresh
  // goes on working.
  auto refresh = hooks.RefreshServices;
  hooks.RefreshServices = [refresh](TLayersManager& m) {
    if (refresh) refresh(m);
    try {
      // The controller is looked up by name at refresh time, so the hook does not hold a pointer
      // to this object. An exception here is swallowed so that it cannot break off the manager's
      // refresh.
      if (Ptr<IRefreshable> r = Query<IRefreshable>(CreateController(kApplyExtensionsController))) r->Refresh();
    } catch (const std::exception&) {
    }
  };
}

void TApplyExtensionsToLayerController::Perform(IParamValues* params) {
  CheckRequiredParams(kExtSender, params, {"Слой"});
  // Comes before any step that reads the cached layers, since it may have to drop them.
  Bind();
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
  TStaticSet* data = layer->GetData();
  if (!data) return;
  bool mark = false;
  if (params->CheckValue("ОтметитьИзменения")) {
    const Variant v = params->Get_Value("ОтметитьИзменения");
    // A null value counts as not asked for, the same as a missing parameter.
    mark = !v.IsClear() && v.AsBool();
  }
  const std::string alias = layer->GetAlias();
  // System-data extensions of a listed layer (the handbook read anew on
  // every call).
  {
    Ptr<ILayer> listed = ExtOpenLayer(kSystemDataExtensionsRefAlias, 0);
    bool found = false;
    for (const Variant& v : ExtColumn(ExtDataOf(*listed), "АлиасСлоя"))
      if (SameText(ExtText(v), alias)) found = true;
    if (found) {
      if (mark) ExtAddModifiedField(*layer);
      const Ptr<IInterface> own = data->QueryManager();
      // A dataset with its own query manager is customized directly. Otherwise the manager's one
      // is lent to it for the call and removed on both the normal and the failing path, which
      // restores the state it came in with.
      if (own) {
        CustomizeLayerDescription_Extensions(-1, *data, alias, mark);
      } else {
        Ptr<TLayersManager> manager = FindLayersManager();
        Ptr<TQueryManager> qm = manager ? manager->GetQueryManager() : nullptr;
        if (qm) {
          data->SetQueryManager(Ptr<IInterface>(static_cast<IInterface*>(qm.get())));
          try {
            CustomizeLayerDescription_Extensions(-1, *data, alias, mark);
          } catch (...) {
            data->SetQueryManager(nullptr);
            throw;
          }
          data->SetQueryManager(nullptr);
        }
      }
    }
  }
  // At most one of these steps runs, after the system-data extensions above. A layer with another
  // alias is finished at this point.
  if (SameText(alias, kExtLayerDescriptionsAlias))
    ProcessLayers(*layer, mark);
  else if (SameText(alias, kExtFieldDescriptionsAlias))
    ProcessLayerFields(*layer, mark);
  else if (SameText(alias, kExtHandlersAlias))
    ProcessConnections(*layer, mark, kExtHandlersDetail);
  else if (SameText(alias, kExtAspectsAlias))
    ProcessConnections(*layer, mark, "ПодключениеАспектов");
  else if (SameText(alias, kExtPropertiesAlias))
    ProcessConnections(*layer, mark, "ЗначенияСвойств");
}

}  // namespace vt
