/*
 * Provides two modal developer dialogs and registers them when the program starts. The structure
 * form walks a list of objects once, on its first showing, and gives each node a number that ties
 * its row in a calculated layer to a tree record holding the live object; the grid shows a copy of
 * those rows. The property form keeps its nodes and a PropertyList in step, a node storing its
 * record's position plus one, and loads a node without children when it is expanded. Loading lets
 * window messages through, so flags guard it against a second load and a closing window.
 */
#include "lib/admin/DeveloperForms.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QMetaProperty>
#include <QPixmap>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LockItf.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/StateItf.h"
#include "lib/handbooks/TreeMakers.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescription.h"
#include "lib/layer/LayersManager.h"
#include "lib/screens/UserInterfacesStd.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/itf/EventedObject.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Red lies in the lowest byte, so Rgb(0xFF, 0xBB, 0x40) is 0x40BBFF. QColorOf takes the bytes
// apart in the same order; the two must change together.
constexpr int Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }
QColor QColorOf(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The names of an object's connection points: those it offers and those
// that have a delegate (a controller connected), each once.
std::vector<std::string> PointNames(IConnectionPoints* points) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  // The upper-case form is the key, so two spellings that differ in case give one entry, and the
  // spelling met first is kept. Empty names are dropped.
  auto add = [&](const std::string& n) {
    if (!n.empty() && seen.insert(UpperCase(n)).second) names.push_back(n);
  };
  try {
    if (Ptr<IList> rows = points->EnumConnectionPoints())
      for (int k = 0; k < rows->Count(); ++k)
        if (auto row = rows->Get(k).AsItf<IParamValues>()) add(row->Get_Value(kConnectionPointName).AsString());
  } catch (const std::exception&) {
    // The delegates still tell the points in use.
  }
  for (const std::string& n : points->GetDelegateNames()) add(n);
  return names;
}

// The caption of an object, when it has one.
std::string CaptionOf(IObject* obj) {
  // A negative index from MapPropName means there is no such property. A getter that raises counts
  // as no caption, so one faulty object does not break the whole tree.
  try {
    if (obj->MapPropName("Caption") >= 0) return obj->Get_PropValue("Caption").AsString();
  } catch (const std::exception&) {
  }
  return {};
}

// Each call makes its own form and blocks until it is closed. The deleter sits in the unique_ptr,
// so the form is freed through FreeControl even when ShowModal raises.
class TDeveloperDialogs : public TBaseObject, public virtual IDeveloperDialogs {
 public:
  int ShowComponentsList(const Ptr<IList>& objects) override {
    std::unique_ptr<TfControlsListForm, void (*)(TfControlsListForm*)> form(
        new TfControlsListForm(), [](TfControlsListForm* f) { FreeControl(f); });
    form->SetObjectList(objects);
    return form->ShowModal();
  }
  int ShowPropertyTree(int selectionMode, const Ptr<IObject>& root) override {
    std::unique_ptr<TfPropView, void (*)(TfPropView*)> form(new TfPropView(selectionMode), [](TfPropView* f) {
      // The root is dropped first, which empties the tree and its records before the form itself
      // is freed.
      f->SetRootObject(nullptr);
      FreeControl(f);
    });
    form->SetRootObject(root);
    return form->ShowModal();
  }
};

}  // namespace

// ===========================================================================
// The structure form.

TfControlsListForm::TfControlsListForm() {
  // Lays out the controls without reading an object. The tree is made on showing, so SetObjectList
  // has to be called before ShowModal.
  SetName("fControlsListForm");
  SetCaption("Структура интерфейса");
  SetBounds(0, 0, 900, 600);
  SetPosition(poScreenCenter);
  auto* tlb1 = NewControl<TToolBar>(this, "tlb1");
  tlb1->SetFlat(true);
  tlb1->SetShowHint(true);
  tlb1->SetAlign(alTop);
  tlb1->SetHeight(28);
  // The action is captured by value, because the click handler outlives this constructor while the
  // parameter does not.
  auto button = [&](const char* name, const char* caption, const char* hint, std::function<void()> fn) {
    auto* b = NewControl<TToolButton>(tlb1, name);
    b->SetCaption(caption);
    b->SetHint(hint);
    b->SetShowHint(true);
    b->OnClick = [fn](TControl*) { fn(); };
    return b;
  };
  button("btnClose", "Ок", "Закрыть", [this] { SetModalResult(mrOk); });
  button("btnShowDravoCode", "DRAVO", "Редактировать DRAVO контроллер", [this] { ShowDravoEditor(); });
  button("btn3", "+", "Развернуть всю структуру", [this] { ExpandAll(); });
  button("btn2", "−", "Свернуть всю структуру", [this] { CollapseAll(); });
  edtSearch_ = NewControl<TEdit>(tlb1, "edtSearch");
  edtSearch_->SetBounds(0, 0, 200, 22);
  // A changed text starts the next search from the first row again.
  edtSearch_->OnChange = [this](TControl*) { searchFrom_ = 0; };
  button("btnSearch", "Найти", "Найти", [this] { Search(); });
  pnl1_ = NewControl<TPanel>(this, "pnl1");
  pnl1_->SetBevelOuter(bvNone);
  pnl1_->SetCaption("");
  pnl1_->SetAlign(alClient);
  stat1_ = NewControl<TStatusBar>(pnl1_, "stat1");
  stat1_->SetAlign(alBottom);
  stat1_->AddPanel("", 175);
  stat1_->AddPanel("", 350);
  stat1_->AddPanel("", 50);
  pmExpandCollapseNode_ = new TPopupMenu();
  pmExpandCollapseNode_->Items().Add("Развернуть узел")->OnClick = [this](TControl*) {
    if (treeMaker_) treeMaker_->FullExpand(false);
    UpdateTreeColumnWidth();
  };
  pmExpandCollapseNode_->Items().Add("Свернуть узел")->OnClick = [this](TControl*) {
    if (treeMaker_) treeMaker_->FullCollapse(false);
    UpdateTreeColumnWidth();
  };
  lockItem_ = pmExpandCollapseNode_->Items().Add("Заблокировать событие");
  lockItem_->OnClick = [this](TControl*) { LockUnlockEvent(); };
  ilTree_ = new TImageList(16, 16);
  // Build leaves at once when the tree is there already, so showing the form again costs nothing.
  OnShow = [this](TControl*) { Build(); };
}

// The order matters. The tree maker works on the grid's column and goes first; the grid is then
// detached from the menu, the pictures and the data set; the layer and the records are finalized;
// the menu and the picture list are deleted last, when nothing here refers to them.
TfControlsListForm::~TfControlsListForm() {
  treeMaker_.reset();
  if (grid_) {
    grid_->SetPopupMenu(nullptr);
    grid_->SetRecordImages(nullptr);
    grid_->SetDataSet(nullptr);
  }
  if (treeColumn_) treeColumn_->NodeImages = nullptr;
  if (layer_) {
    try {
      if (Ptr<IObject> o = Query<IObject>(layer_)) o->Finalize();
    } catch (const std::exception&) {
      // The form goes anyway.
    }
    layer_ = nullptr;
  }
  for (auto& r : records_) r->Finalize();
  records_.clear();
  delete pmExpandCollapseNode_;
  delete ilTree_;
}

// Just keeps the list. A list set after the first showing has no effect on the tree, since Build
// runs once.
void TfControlsListForm::SetObjectList(const Ptr<IList>& objects) { topObjects_ = objects; }

TStaticSet* TfControlsListForm::Structure() const { return layer_ ? layer_->GetData() : nullptr; }

// The records keep the objects referenced as long as the form lives. Group nodes pass a null
// object. The same number may be recorded twice, and then the earlier record is the one
// GetObjectByID finds.
Ptr<ITreeRecord> TfControlsListForm::CreateNewTreeRecordInfo(int id, const Ptr<IInterface>& object, int kind) {
  Ptr<ITreeRecord> r(Make<TTreeRecord>(id, object, kind));
  records_.push_back(r);
  return r;
}

// Numbers below 1 are refused, so the 0 that CurrentInt gives without a current row finds nothing.
// Null is also the answer for a group node.
Ptr<IInterface> TfControlsListForm::GetObjectByID(int id) const {
  if (id < 1) return nullptr;
  for (const auto& r : records_)
    if (r->GetRecordID() == id) return r->GetRecordObject();
  return nullptr;
}

// ParentID joins the row to its parent's number, and -1 marks the root. The parent's row may be
// written later than its children, since the rows are put in order in SetupGrid.
void TfControlsListForm::AddNewRecord(int id, int parentId, const std::string& value, int locked, int kind,
                                      const std::string& name) {
  TStaticSet* data = Structure();
  data->Append();
  // The record identifier is set when Append has not filled it. The form itself finds rows by
  // "ID_", which is written in either case.
  if (TField* rid = data->FindField("ID"); rid && rid->IsNull()) rid->SetAsInteger(id);
  data->FieldByName("ID_")->SetAsInteger(id);
  data->FieldByName("ParentID")->SetAsInteger(parentId);
  data->FieldByName("Значение")->SetAsString(value);
  data->FieldByName("Имя")->SetAsString(name);
  data->FieldByName("ТипОбъекта")->SetAsInteger(kind);
  data->FieldByName("Заблокировано")->SetAsInteger(locked);
  data->Post();
}

// Moves the cursor of the layer's data although the method is const: on true it stands on the row,
// ready for Edit.
bool TfControlsListForm::LocateStructureRow(int id) const {
  TStaticSet* data = Structure();
  for (data->First(); !data->Eof(); data->Next())
    if (!data->FieldByName("ID_")->IsNull() && data->FieldByName("ID_")->AsInteger() == id) return true;
  return false;
}

// A negative number or an empty text means that the field stays as it is. UpdateOrAddRecord(id,
// -1, text, -1, -1, name) thus replaces the two texts and keeps parent, lock state and kind. If
// the row does not exist, it is added, and a negative lock state becomes 0.
void TfControlsListForm::UpdateOrAddRecord(int id, int parentId, const std::string& value, int locked, int kind,
                                           const std::string& name) {
  if (!LocateStructureRow(id)) {
    AddNewRecord(id, parentId, value, std::max(locked, 0), kind, name);
    return;
  }
  TStaticSet* data = Structure();
  data->Edit();
  if (parentId >= 0) data->FieldByName("ParentID")->SetAsInteger(parentId);
  if (!value.empty()) data->FieldByName("Значение")->SetAsString(value);
  if (!name.empty()) data->FieldByName("Имя")->SetAsString(name);
  if (kind >= 0) data->FieldByName("ТипОбъекта")->SetAsInteger(kind);
  if (locked >= 0) data->FieldByName("Заблокировано")->SetAsInteger(locked);
  data->Post();
}

// The prototype is described and registered the first time; later forms find it by its alias and
// go straight to creating the layer.
void TfControlsListForm::BuildStructureLayer() {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw Exception("TfControlsListForm.BuildStructureLayer: менеджер слоёв не создан");
  Ptr<ILayer> prototype = manager->GetPrototypeByID(Variant(std::string(kStructureLayerAlias)));
  if (!prototype) {
    Ptr<ILayerDescription> description = Query<ILayerDescription>(Ptr<IInterface>(Make<TLayerDescription>()));
    TStaticSet* rows = description->GetData();
    rows->Open();
    // The alias column is widened when it is shorter than the alias, counted in characters and not
    // in bytes, because Cyrillic letters take two bytes each in UTF-8.
    if (auto* group = dynamic_cast<TGroupDataSet*>(description.get()))
      if (TField* alias = rows->FindField("Alias");
          alias && alias->Size() > 0 && alias->Size() < static_cast<int>(Utf8Length(kStructureLayerAlias)))
        group->EnlargeStrField(alias, static_cast<int>(Utf8Length(kStructureLayerAlias)));
    rows->Append();
    rows->FieldByName("ID")->SetAsInteger(TLayersManager::GenPrototypeID());
    rows->FieldByName("Alias")->SetAsString(kStructureLayerAlias);
    rows->FieldByName("TableName")->SetAsString("CalcData");
    rows->FieldByName("UseVersions")->SetAsInteger(0);
    rows->Post();
    Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription();
    if (!fields->GetData()->Active()) fields->GetData()->Open();
    const struct {
      const char* name;
      int type;
      bool hidden;
      const char* label;
      int position;
    } defs[] = {// The record identifier is the node's own: no generator is drawn
                // for rows that never reach a table.
                {"ID", 1, true, "ID", 0},
                {"ID_", 1, true, "ID", 0},
                {"ParentID", 1, true, "ParentID", 0},
                {"Значение", 3, false, "Значение", 10000000},
                {"Имя", 3, false, "Имя", 20000000},
                {"ТипОбъекта", 1, true, "", 10000000},
                {"Заблокировано", 1, true, "", 10000000}};
    for (const auto& d : defs) {
      fields->Append();
      fields->SetFieldName(d.name);
      fields->SetDBName(d.name);
      fields->SetFieldType(d.type);
      if (d.type == 3) fields->SetFieldSize(1000);
      fields->SetFieldRole(1);
      fields->SetHidden(d.hidden);
      if (*d.label) fields->SetDisplayLabel(d.label);
      fields->SetFieldPosition(d.position);
      fields->Post();
    }
    manager->RegisterPrototype(description, false, false, prototype);
  }
  manager->CreateLayer(Variant(std::string(kStructureLayerAlias)), layer_);
  if (!layer_) throw Exception("TfControlsListForm.BuildStructureLayer: слой структуры не создан");
}

// The flag is set before the work begins, so an attempt that failed is not repeated on the next
// showing. The status bar is brought up to date on both ways out and then shows the counts
// reached.
void TfControlsListForm::Build() {
  if (built_) return;
  built_ = true;
  seq_ = std::make_unique<TSequence>(0);
  objects_ = points_ = lockedPoints_ = controllers_ = 0;
  for (auto& r : records_) r->Finalize();
  records_.clear();
  try {
    BuildStructureLayer();
    layer_->OpenEmpty();
    TStaticSet* data = Structure();
    // Screen updates are held back while the rows are added. Both the normal way and the catch
    // block undo the two calls in reverse order, since a missed EndUpdates or EnableControls would
    // leave the data frozen.
    data->DisableControls();
    layer_->BeginUpdates();
    try {
      // The root takes the first number of the fresh sequence. ExtractObject compares parentId
      // with 1 to recognise objects right under the root, so no number may be drawn before this
      // one.
      const int root = seq_->NextValue();
      AddNewRecord(root, -1, "Список объектов интерфейса", 0, skRoot, "Список объектов интерфейса");
      CreateNewTreeRecordInfo(root, nullptr, skRoot);
      for (int i = 0; topObjects_ && i < topObjects_->Count(); ++i) {
        const Variant v = topObjects_->Get(i);
        if (auto obj = v.IsInterface() ? v.AsItf<IObject>() : nullptr) ExtractObject(obj, root);
      }
    } catch (...) {
      layer_->EndUpdates();
      data->EnableControls();
      throw;
    }
    layer_->EndUpdates();
    data->EnableControls();
    data->First();
    SetupGrid();
  } catch (...) {
    UpdateStatusBar();
    throw;
  }
  UpdateStatusBar();
}

// Adds the object with its points, controllers and children, and returns the number of its row. An
// object without connection points is left out with -1; a lock schema also gives -1, though its
// rows have been added.
int TfControlsListForm::ExtractObject(const Ptr<IObject>& obj, int parentId) {
  auto points = Query<IConnectionPoints>(obj);
  if (!obj || !points) return -1;
  // The first test that fits decides: an object that is both a view and a layer is shown as a
  // view, and one that fits none of them stays a plain evented object.
  int kind = skEvented;
  if (dynamic_cast<TControlView*>(obj.get())) kind = skControlView;
  else if (Query<ILockSchema>(obj)) kind = skLockSchema;
  else if (Query<ILayer>(obj)) kind = skLayer;
  else if (Query<IStateWorkflow>(obj)) kind = skWorkflow;
  int id = -1;
  switch (kind) {
    case skLayer: id = AddInfoForLayer(Query<ILayer>(obj), parentId); break;
    // Returns at once, so neither the children nor the current interface of a lock schema is
    // looked for.
    case skLockSchema: AddInfoForLockSchema(obj, seq_->NextValue(), parentId); return -1;
    case skWorkflow: id = AddInfoForWorkflow(obj, seq_->NextValue(), parentId); break;
    default:
      id = seq_->NextValue();
      AddInfoForEventedObject(obj, id, parentId, kind);
  }
  // Children: the items of a composite view, or the owned objects of an
  // owner that does not hang directly under the root.
  if (auto* composite = dynamic_cast<TControlCompositeView*>(obj.get())) {
    for (int i = 0; i < composite->ViewCount(); ++i) {
      Ptr<IObject> child = Query<IObject>(composite->Views(i));
      if (child && child.get() != obj.get()) ExtractObject(child, id);
    }
  } else if (kind != skLayer && parentId != 1) {
    if (auto owner = Query<IInternalObjectsOwner>(obj))
      if (Ptr<IList> children = owner->GetInternalObjects())
        for (int i = 0; i < children->Count(); ++i) {
          const Variant v = children->Get(i);
          Ptr<IObject> child = v.IsInterface() ? v.AsItf<IObject>() : nullptr;
          if (child && child.get() != obj.get()) ExtractObject(child, id);
        }
  }
  // A user interface: its current interface under the same parent, and
  // that one's view under it.
  if (Query<IUserInterface>(obj)) {
    // A path that cannot be resolved leaves the Variant empty, and the step is then skipped
    // without a message.
    Variant current;
    try {
      current = FindValueInObjects(Variant(Ptr<IInterface>(obj)), "Связь.Кэш[ТекущийИнтерфейс]");
    } catch (const std::exception&) {
    }
    if (auto cur = current.IsInterface() ? current.AsItf<IObject>() : nullptr) {
      if (cur.get() != obj.get()) {
        const int curId = ExtractObject(cur, parentId);
        Variant view;
        try {
          view = FindValueInObjects(current, "Представление");
        } catch (const std::exception&) {
        }
        if (auto v = view.IsInterface() ? view.AsItf<IObject>() : nullptr) ExtractObject(v, curId);
      }
    }
  }
  return id;
}

// An unnamed controller is shown by its class, but its "Имя" stays empty. That empty field later
// gives the row its warning picture and makes ShowDravoEditor refuse it.
void TfControlsListForm::AddControllerRow(const Ptr<IController>& controller, int parentId) {
  ++controllers_;
  Ptr<IObject> c = Query<IObject>(controller);
  const std::string name = c ? c->Get_ObjectName() : std::string();
  const std::string text = name.empty() ? (c ? c->GetClass() : std::string("?")) : name;
  const int id = seq_->NextValue();
  AddNewRecord(id, parentId, text, 0, skController, name);
  CreateNewTreeRecordInfo(id, Ptr<IInterface>(controller), skController);
}

// Adds one row per connection point, the connected controllers below it, and last the object's own
// row. The caller must have drawn id beforehand, so that the object's number is lower than those
// of its points.
void TfControlsListForm::AddInfoForEventedObject(const Ptr<IObject>& obj, int id, int parentId, int kind) {
  ++objects_;
  CreateNewTreeRecordInfo(id, Ptr<IInterface>(obj), skEvented);
  auto points = Query<IConnectionPoints>(obj);
  const std::vector<std::string> names = points ? PointNames(points.get()) : std::vector<std::string>();
  for (const std::string& point : names) {
    ++points_;
    // A point can be offered without having a delegate. It is then shown as unlocked with no
    // controllers, and its tree record holds null.
    Ptr<IControllerDelegate> d = points->GetDelegate(point);
    const bool locked = d && d->Get_Disabled();
    if (locked) ++lockedPoints_;
    const int p = seq_->NextValue();
    CreateNewTreeRecordInfo(p, Ptr<IInterface>(d), skConnectionPoint);
    const int count = d ? d->ListenerCount() : 0;
    for (int l = 0; l < count; ++l)
      if (Ptr<IController> c = d->GetListener(l)) AddControllerRow(c, p);
    AddNewRecord(p, id, "Точка подключения: " + point + ". Подключено контроллеров: " + std::to_string(count) + " ",
                 locked ? 1 : 0, skConnectionPoint, point);
  }
  // Joins caption, name and class. With the caption Сохранить, the name btnSave and the class
  // TButton the text begins: "Сохранить" btnSave  компонент типа: TButton. Without caption and
  // name it starts with a capital: Компонент типа: TButton.
  std::string text = obj->Get_ObjectName();
  const std::string caption = CaptionOf(obj.get());
  if (!Trim(caption).empty()) text = "\"" + caption + "\" " + text;
  AddNewRecord(id, parentId,
               text + (text.empty() ? "К" : "  к") + "омпонент типа: " + obj->GetClass() +
                   "  . Задействованных точек подключения: " + std::to_string(names.size()),
               0, kind, obj->Get_ObjectName());
}

// Adds the layer like another evented object and then calls itself for the details, so details of
// details hang one level deeper. Anything but an open TLayer with an "ID" field and a detail cache
// ends after its own row.
int TfControlsListForm::AddInfoForLayer(const Ptr<ILayer>& layer, int parentId) {
  const int id = seq_->NextValue();
  Ptr<IObject> obj = Query<IObject>(layer);
  AddInfoForEventedObject(obj, id, parentId, skLayer);
  // The details the layer has made for its records (none is made here);
  // the records are read where they lie, the cursor is not moved.
  auto* live = dynamic_cast<TLayer*>(layer.get());
  TStaticSet* data = layer->GetData();
  TField* idField = data && data->Active() ? data->FindField("ID") : nullptr;
  if (!live || !idField || !live->HasDetailCache()) return id;
  const std::vector<std::string> names = layer->GetDetailsNames();
  // One detail layer can be returned for several records or names; the set keeps it from being
  // listed twice under this layer.
  std::set<const void*> seen;
  TRelation& rel = data->Relation();
  for (int i = 0; i < rel.RecordCount(); ++i) {
    // Reads the key from the record's buffer, which leaves the current record of a layer that may
    // be on screen untouched. Records without a key are passed over.
    const Variant v = idField->GetBufValue(rel.Buffer(i));
    if (v.IsClear()) continue;
    for (const std::string& name : names)
      if (Ptr<ILayer> detail = live->GetDetailByID(v.AsInt(), name))
        if (seen.insert(detail.get()).second) AddInfoForLayer(detail, id);
  }
  return id;
}

namespace {

// The three known texts are padded to 16 characters, so whatever follows them starts at the same
// place.
std::string LockModeText(int mode) {
  switch (mode) {
    case 1: return "Блокировать:    ";
    case 2: return "Разблокировать: ";
    case 3: return "Не влиять:      ";
    default: return "unknow         ";
  }
}

std::string LockActionText(int action) {
  switch (action) {
    case 1: return "Вставка   ";
    case 2: return "Удаление  ";
    case 3: return "Все       ";
    case 4: return "Изменение ";
    default: return "unknow    ";
  }
}

}  // namespace

// A rule is shown with up to three groups: fields, actions and handlers. The groups for fields and
// actions appear when the rule has entries of that kind, the group for handlers when the rule's
// controllers offer connection points.
void TfControlsListForm::AddInfoForLockSchema(const Ptr<IObject>& schemaObj, int id, int parentId) {
  Ptr<ILockSchema> schema = Query<ILockSchema>(schemaObj);
  for (int i = 0; schema && i < schema->GetLockCount(); ++i) {
    Ptr<ILockInfo> rule = schema->GetLock(i);
    if (!rule) continue;
    const int r = seq_->NextValue();
    CreateNewTreeRecordInfo(r, Ptr<IInterface>(rule), skLockRule);
    if (rule->GetFieldCount() > 0) {
      const int g = seq_->NextValue();
      AddNewRecord(g, r, "Блокируемые поля", 0, skGroup, "Блокируемые поля");
      CreateNewTreeRecordInfo(g, nullptr, skGroup);
      for (int f = 0; f < rule->GetFieldCount(); ++f) {
        Ptr<IFieldInfo> field = rule->GetField(f);
        if (!field) continue;
        const int fid = seq_->NextValue();
        CreateNewTreeRecordInfo(fid, Ptr<IInterface>(field), skGroup);
        AddNewRecord(fid, g, LockModeText(field->GetLockType()) + field->GetFieldName(), 0, skLockItem,
                     field->GetFieldName());
      }
    }
    if (rule->GetActionCount() > 0) {
      const int g = seq_->NextValue();
      AddNewRecord(g, r, "Блокируемые действия", 0, skGroup, "Блокируемые действия");
      CreateNewTreeRecordInfo(g, nullptr, skGroup);
      for (int a = 0; a < rule->GetActionCount(); ++a) {
        Ptr<IActionInfo> action = rule->GetAction(a);
        if (!action) continue;
        const int aid = seq_->NextValue();
        CreateNewTreeRecordInfo(aid, Ptr<IInterface>(action), skGroup);
        // The head alone goes into the name column, while the value column also shows the path of
        // the action.
        const std::string head = LockModeText(action->GetLockType()) + LockActionText(action->GetLayerAction());
        AddNewRecord(aid, g, head + action->GetPath(), 0, skLockItem, head);
      }
    }
    if (auto handlers = Query<IConnectionPoints>(rule->GetCtrls())) {
      const int g = seq_->NextValue();
      AddNewRecord(g, r, "Подключенные обработчики", 0, skGroup, "Подключенные обработчики");
      CreateNewTreeRecordInfo(g, nullptr, skGroup);
      // These controllers are listed without their points and enter the controller count through
      // AddControllerRow; the points themselves are not added to the point count.
      for (const std::string& point : PointNames(handlers.get()))
        if (Ptr<IControllerDelegate> d = handlers->GetDelegate(point))
          for (int l = 0; l < d->ListenerCount(); ++l)
            if (Ptr<IController> c = d->GetListener(l)) AddControllerRow(c, g);
    }
    AddNewRecord(r, id, rule->GetName(), 0, skLockRule, rule->GetName());
  }
  AddNewRecord(id, parentId, schemaObj->Get_ObjectName(), 0, skLockSchema, schemaObj->Get_ObjectName());
  CreateNewTreeRecordInfo(id, Ptr<IInterface>(schemaObj), skLockSchema);
}

// Lists states, actions and jumps in three groups under the workflow. A group is made whenever its
// list exists, even an empty one, and then reports 0. A jump can show up twice: under an action
// that uses it and in the common list.
int TfControlsListForm::AddInfoForWorkflow(const Ptr<IObject>& obj, int id, int parentId) {
  Ptr<IStateWorkflow> wf = Query<IStateWorkflow>(obj);
  const std::string wfName = obj->Get_ObjectName();
  AddNewRecord(id, parentId, wfName, 0, skWorkflow, wfName);
  CreateNewTreeRecordInfo(id, Ptr<IInterface>(obj), skWorkflow);
  auto count = [](const Ptr<IList>& l) { return l ? l->Count() : 0; };
  if (Ptr<IList> states = wf->GetStates()) {
    const int g = seq_->NextValue();
    AddNewRecord(g, id, "Состояния: " + std::to_string(count(states)) + " возможных", 0, skWorkflow,
                 wfName + " состояния");
    CreateNewTreeRecordInfo(g, nullptr, skWorkflow);
    for (int i = 0; i < states->Count(); ++i)
      if (auto s = states->Get(i).AsItf<IState>()) {
        const int sid = seq_->NextValue();
        AddNewRecord(sid, g, s->GetName(), 0, skWorkflow, s->GetName());
        CreateNewTreeRecordInfo(sid, Ptr<IInterface>(s), skWorkflow);
      }
  }
  if (Ptr<IList> actions = wf->GetActions()) {
    const int g = seq_->NextValue();
    AddNewRecord(g, id, "Действия: " + std::to_string(count(actions)) + " возможных", 0, skWorkflow,
                 wfName + " действия");
    CreateNewTreeRecordInfo(g, nullptr, skWorkflow);
    for (int i = 0; i < actions->Count(); ++i) {
      auto a = actions->Get(i).AsItf<IAction>();
      if (!a) continue;
      const int aid = seq_->NextValue();
      // Recorded before AddInfoForEventedObject records the same number again. The first record
      // wins in GetObjectByID, and both hold the action.
      CreateNewTreeRecordInfo(aid, Ptr<IInterface>(a), skWorkflowAction);
      int parent = g;
      Ptr<IList> jumps = a->GetJumps();
      if (jumps && jumps->Count() > 0) {
        const int jg = seq_->NextValue();
        AddNewRecord(jg, aid, "Всего переходов в действии: " + std::to_string(jumps->Count()), 0, skWorkflowAction,
                     a->GetName() + " переходы");
        CreateNewTreeRecordInfo(jg, nullptr, skWorkflowAction);
        for (int j = 0; j < jumps->Count(); ++j)
          if (auto jump = jumps->Get(j).AsItf<IJump>()) {
            const int jid = seq_->NextValue();
            AddNewRecord(jid, jg, jump->GetName(), 0, skWorkflowJump, jump->GetName());
            CreateNewTreeRecordInfo(jid, Ptr<IInterface>(jump), skWorkflowJump);
          }
      }
      AddInfoForEventedObject(Query<IObject>(a), aid, parent, skWorkflowAction);
      // AddInfoForEventedObject has written the general component text; this replaces it with the
      // plain name of the action and leaves parent, lock state and kind alone.
      UpdateOrAddRecord(aid, -1, a->GetName(), -1, -1, a->GetName());
    }
  }
  if (Ptr<IList> jumps = wf->GetJumps()) {
    const int g = seq_->NextValue();
    AddNewRecord(g, id, "Переходы: " + std::to_string(count(jumps)) + " возможных", 0, skWorkflow,
                 wfName + " переходы");
    CreateNewTreeRecordInfo(g, nullptr, skWorkflow);
    for (int i = 0; i < jumps->Count(); ++i) {
      auto jump = jumps->Get(i).AsItf<IJump>();
      if (!jump) continue;
      const int jid = seq_->NextValue();
      CreateNewTreeRecordInfo(jid, Ptr<IInterface>(jump), skWorkflowJump);
      AddInfoForEventedObject(Query<IObject>(jump), jid, g, skWorkflowJump);
      auto stateName = [](const Ptr<IState>& s) { return s ? s->GetName() : std::string(); };
      // Stays false when the check raises, so a jump whose condition cannot be evaluated is shown
      // as unavailable.
      bool available = false;
      try {
        available = jump->IsAvailable();
      } catch (const std::exception&) {
      }
      // A jump Утвердить from Черновик to Готов reads: Утвердить - Переход из "Черновик" в
      // "Готов". A missing state leaves the quotes empty. The lock state 2 written below means
      // unavailable and is told apart from 1, a locked point.
      const std::string text = jump->GetName() + " - Переход из \"" + stateName(jump->GetStartState()) + "\" в \"" +
                               stateName(jump->GetFinalState()) + "\"";
      UpdateOrAddRecord(jid, -1, text, available ? 0 : 2, -1, jump->GetName());
    }
  }
  return id;
}

// The grid works on a copy of the layer's rows, because the tree needs an additional "_Tree"
// field. From here on two sets hold the same rows, joined by "ID_", and a change of the lock state
// has to reach both.
void TfControlsListForm::SetupGrid() {
  TStaticSet* data = Structure();
  model_ = Make<TStaticSet>();
  for (int f = 0; f < data->FieldCount(); ++f)
    model_->AddFieldDef(data->Fields(f)->FieldName(), data->Fields(f)->DataType(), data->Fields(f)->Size());
  model_->AddFieldDef("_Tree", TFieldType::ftInteger);
  model_->Open();
  for (data->First(); !data->Eof(); data->Next()) {
    model_->Append();
    // Null fields are skipped and so stay null in the copy.
    for (int f = 0; f < data->FieldCount(); ++f)
      if (!data->Fields(f)->IsNull())
        model_->FieldByName(data->Fields(f)->FieldName())->SetAsVariant(data->Fields(f)->AsVariant());
    model_->Post();
  }
  // Numbers are drawn for a parent before its children, so this order puts parents ahead of their
  // children even though many rows were written the other way round.
  model_->SetIndexFieldNames("ID_");
  model_->FieldByName("_Tree")->SetDisplayLabel("...");
  grid_ = new TCoolGrid();
  grid_->SetName("cgStructure");
  grid_->SetParent(pnl1_);
  grid_->SetAlign(alClient);
  grid_->SetReadOnly(true);
  grid_->SetDataSet(model_.get());
  grid_->ClearColumns();
  const int wide = std::max(Width(), 400) * 2;
  TColumn* value = grid_->AddColumn("Значение", "Значение", wide);
  TColumn* name = grid_->AddColumn("Имя", "Имя", wide);
  // Both text columns share this look. It is taken from the record the model stands on while a
  // cell is drawn, not from the cell's own value.
  auto font = [this](TColumn*, TCellDrawInfo& info) {
    const int kind = CurrentInt("ТипОбъекта");
    if (CurrentInt("Заблокировано") == 1 || kind > 9) info.FontStyle |= fsBold;
    switch (kind) {
      // Fixed colours have blue in the highest byte, as Rgb lays them out, so 0x800000 is a dark
      // blue and 0x000080 a dark red.
      case skController: info.TextColor = 0x800000; break;  // navy
      case skConnectionPoint:
      case skLockRule: info.TextColor = 0x000080; break;  // maroon
      case skLayer: info.TextColor = clRed; break;
      case skControlView: info.TextColor = clBlue; break;
      case skLockSchema: info.TextColor = 0x008080; break;  // olive
      case skWorkflow: info.TextColor = Rgb(0x10, 0x60, 0x10); break;
      case skWorkflowAction: info.TextColor = Rgb(0x20, 0x20, 0x60); break;
      case skWorkflowJump: info.TextColor = Rgb(0x60, 0x60, 0x20); break;
      default: break;
    }
  };
  value->OnGetDrawInfo = font;
  name->OnGetDrawInfo = font;
  // Row pictures with their hints.
  for (int i = 0; i < 8; ++i) {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(i == 6 ? QColor(200, 40, 40) : i == 7 ? QColor(230, 180, 40) : QColor(120, 120, 200));
    ilTree_->Add(QIcon(QPixmap::fromImage(img)));
  }
  grid_->SetRecordImages(ilTree_);
  // The first condition that holds gives the picture: a locked point, an unavailable jump, then a
  // missing name. Other rows get none.
  grid_->OnGetImageIndex = [this](TCoolGrid*, const TCoolGrid::TImageIndexGiveBack& giveBack) {
    const int locked = CurrentInt("Заблокировано");
    if (locked == 1) giveBack({6}, "Точка подключения заблокирована");
    else if (locked == 2) giveBack({6}, "Переход недоступен");
    else if (model_->FieldByName("Имя")->AsString().empty()) giveBack({7}, "Имя объекта не определено");
  };
  grid_->SetPopupMenu(pmExpandCollapseNode_);
  // Runs before the menu opens. The lock entry is offered for connection points alone, and its
  // caption names the opposite of the present state.
  grid_->OnContextPopup = [this](TControl*, int, int, bool&) {
    const bool point = CurrentInt("ТипОбъекта") == skConnectionPoint;
    lockItem_->SetVisible(point);
    lockItem_->SetCaption(CurrentInt("Заблокировано") == 1 ? "Разблокировать событие" : "Заблокировать событие");
  };
  grid_->OnDblClick = [this](TControl*) {
    const int kind = CurrentInt("ТипОбъекта");
    if (kind == skConnectionPoint) LockUnlockEvent();
    else if (kind == skController) ShowDravoEditor();
  };
  // The node column is created last and moved to the front, ahead of "Значение" and "Имя".
  treeColumn_ = grid_->AddNodeColumn("_Tree", "...", 45);
  grid_->MoveColumn(treeColumn_, 0);
  treeColumn_->Fixed = true;
  treeColumn_->NodeImages = ilTree_;
  treeMaker_ = std::make_unique<TIDParentIDTreeMaker>(treeColumn_, model_->FieldByName("_Tree"));
  treeMaker_->BuildTree(true);
  // A handler that is already on the column is kept and called first; replacing it outright would
  // lose what it does when a node opens or closes.
  auto chained = treeColumn_->OnNodeStateChange;
  treeColumn_->OnNodeStateChange = [this, chained](TNodeColumn* c, bool expanded) {
    if (chained) chained(c, expanded);
    UpdateTreeColumnWidth();
  };
  treeMaker_->FullExpand(true);
  model_->First();
  UpdateTreeColumnWidth();
}

// Gives 0 for a missing model, an empty one, an unknown field and a null value, so callers can
// compare the result without further tests.
int TfControlsListForm::CurrentInt(const char* field) const {
  if (!model_ || !model_->Active() || model_->RecordCount() == 0) return 0;
  TField* f = model_->FindField(field);
  return f && !f->IsNull() ? f->AsInteger() : 0;
}

int TfControlsListForm::TreeColumnWidth() const { return treeColumn_ ? treeColumn_->Width : 0; }

// The width follows the deepest level in view: level 3 gives 3 * 16 + 37 = 85. It has to be called
// after whatever opens or closes nodes.
void TfControlsListForm::UpdateTreeColumnWidth() {
  if (!treeMaker_ || !treeColumn_) return;
  treeColumn_->Width = treeMaker_->GetMaximumVisibleTreeLevel() * 16 + 37;
  if (grid_) grid_->Repaint();
}

void TfControlsListForm::ExpandAll() {
  if (!treeMaker_) return;
  treeMaker_->FullExpand(true);
  UpdateTreeColumnWidth();
}

void TfControlsListForm::CollapseAll() {
  if (!treeMaker_) return;
  treeMaker_->FullCollapse(true);
  UpdateTreeColumnWidth();
}

// On success the model's cursor stays on the row, which makes it the grid's current record. On
// failure the cursor has run to the end.
bool TfControlsListForm::GotoID(int id) {
  if (!model_) return false;
  for (model_->First(); !model_->Eof(); model_->Next())
    if (CurrentInt("ID_") == id) return true;
  return false;
}

void TfControlsListForm::UpdateStatusBar() {
  stat1_->SetPanelText(0, "Объектов: " + std::to_string(objects_));
  stat1_->SetPanelText(1, "Точек подключения: " + std::to_string(points_) + ". Из них " + std::to_string(lockedPoints_) +
                              " заблокированно");
  stat1_->SetPanelText(2, "Контроллеров: " + std::to_string(controllers_));
}

// Switches the delegate itself, so the event is really disabled or enabled for the running object,
// and then brings both copies of the row, the counter and the grid into line.
void TfControlsListForm::LockUnlockEvent() {
  if (CurrentInt("ТипОбъекта") != skConnectionPoint) {
    ShowMessage("Блокировать можно только события");
    return;
  }
  // The number is read before the loops below move the model's cursor.
  const int id = CurrentInt("ID_");
  auto d = Query<IControllerDelegate>(GetObjectByID(id));
  if (!d) throw Exception("TfControlsListForm.EventLock : не удалость получить интерфейс IControllerDelegate");
  try {
    const bool lock = !d->Get_Disabled();
    d->SetDisabled(lock);
    for (TStaticSet* set : {Structure(), model_.get()}) {
      if (!set) continue;
      // The scan moves the cursor, so the current record is remembered and restored; for the model
      // this keeps the user's selection in the grid.
      const TBookmark mark = set->GetBookmark();
      for (set->First(); !set->Eof(); set->Next())
        if (!set->FieldByName("ID_")->IsNull() && set->FieldByName("ID_")->AsInteger() == id) {
          set->Edit();
          set->FieldByName("Заблокировано")->SetAsInteger(lock ? 1 : 0);
          set->Post();
          break;
        }
      if (mark != NoBuffer && set->BookmarkValid(mark)) set->GotoBookmark(mark);
    }
    lockedPoints_ += lock ? 1 : -1;
    if (grid_) grid_->Repaint();
  } catch (const std::exception&) {
    // The switch itself failing changes nothing shown.
  }
  UpdateStatusBar();
}

// Passes the controller on by name, which is why an unnamed one is refused with a message.
void TfControlsListForm::ShowDravoEditor() {
  if (CurrentInt("ТипОбъекта") != skController) {
    ShowMessage("Выбранное значение не является контроллером");
    return;
  }
  const std::string name = model_->FieldByName("Имя")->AsString();
  if (name.empty()) {
    ShowMessage("Не задано имя контроллера");
    return;
  }
  Ptr<IParamValues> bag = NewParams({{"ИмяКонтроллера", Variant(name)}});
  CreateController("Платформа.Контроллеры.РедактироватьДравоКонтроллер")->Perform(bag.get());
}

// Looks for the text anywhere in the field, ignoring case, and goes on from the last hit when
// called again. The tree is opened first so that a row found is not hidden in a closed node.
bool TfControlsListForm::Search() {
  if (!model_ || !grid_) return false;
  ExpandAll();
  const std::string text = UpperCase(edtSearch_->Caption());
  if (text.empty()) return false;
  std::vector<TColumn*> columns = grid_->ActiveColumns();
  // The field searched is that of the third active column, or "Имя" when there are fewer than
  // three columns.
  const std::string field = columns.size() > 2 ? columns[2]->FieldName : std::string("Имя");
  int pos = 0;
  for (model_->First(); !model_->Eof(); model_->Next(), ++pos) {
    if (pos < searchFrom_) continue;
    if (UpperCase(model_->FieldByName(field)->AsString()).find(text) != std::string::npos) {
      // A hit in row 4, counted from 0, makes the next search begin at row 5. With no further hit
      // the position returns to 0, so the search after that starts from the top.
      searchFrom_ = pos + 1;
      return true;
    }
  }
  searchFrom_ = 0;
  model_->First();
  return false;
}

// Writes the "Значение" texts as indented lines, two spaces per level. Children are sorted by
// number, which is the order in which they were found. The scan moves the cursor of the layer's
// data.
std::string TfControlsListForm::TreeText() const {
  TStaticSet* data = Structure();
  if (!data) return {};
  std::map<int, std::vector<std::pair<int, std::string>>> children;
  for (data->First(); !data->Eof(); data->Next())
    children[data->FieldByName("ParentID")->AsInteger()].emplace_back(data->FieldByName("ID_")->AsInteger(),
                                                                        data->FieldByName("Значение")->AsString());
  for (auto& [p, list] : children) std::sort(list.begin(), list.end());
  std::string out;
  std::function<void(int, int)> walk = [&](int parent, int depth) {
    auto it = children.find(parent);
    if (it == children.end()) return;
    for (const auto& [id, text] : it->second) {
      out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + text + "\n";
      walk(id, depth + 1);
    }
  };
  // Starts from the parent number -1 of the root. Rows whose chain of parents does not lead there
  // are not written.
  walk(-1, 0);
  return out;
}

// ===========================================================================
// The property form.

int PropertyList::Add(const PropertyRec& rec) {
  // The storage grows by kGrowBy places at a time, so it can be longer than count_, and places
  // from count_ on are unused. The position returned stays valid until Clear.
  if (static_cast<std::size_t>(count_) >= items_.size()) items_.resize(items_.size() + kGrowBy);
  items_[static_cast<std::size_t>(count_)] = rec;
  return count_++;
}

// The used places are overwritten, because resetting the count alone would keep the objects in the
// old values referenced. The storage itself is kept.
void PropertyList::Clear() {
  for (int i = 0; i < count_; ++i) items_[static_cast<std::size_t>(i)] = PropertyRec();
  count_ = 0;
}

// Out-of-range positions give null, including the -1 that the finders return for nothing found, so
// their results can be passed on unchecked.
PropertyRec* PropertyList::Get(int index) {
  return index >= 0 && index < count_ ? &items_[static_cast<std::size_t>(index)] : nullptr;
}

int PropertyList::GetByTreeNode(const QTreeWidgetItem* node) const {
  for (int i = 0; i < count_; ++i)
    if (items_[static_cast<std::size_t>(i)].node == node) return i;
  return -1;
}

namespace {

// Two different interface pointers can belong to one object, so both are brought to IObject before
// they are compared; Equals then has the final word. A comparison that raises counts as different.
bool SameObject(const Variant& a, const Variant& b) {
  if (!a.IsInterface() || !b.IsInterface()) return false;
  Ptr<IInterface> ia = a.AsInterface(), ib = b.AsInterface();
  if (!ia || !ib) return false;
  Ptr<IObject> oa = Query<IObject>(ia), ob = Query<IObject>(ib);
  if (oa && ob) {
    if (oa.get() == ob.get()) return true;
    try {
      return oa->Equals(ob.get());
    } catch (const std::exception&) {
      return false;
    }
  }
  return ia.get() == ib.get();
}

}  // namespace

// Counts the records of type 5 that hold the object. The callers ask after adding their own
// record, so a result above 1 means the object was in the tree before.
int PropertyList::HasObject(const Variant& value) const {
  int n = 0;
  for (int i = 0; i < count_; ++i) {
    const PropertyRec& r = items_[static_cast<std::size_t>(i)];
    if (r.type == 5 && SameObject(r.value, value)) ++n;
  }
  return n;
}

// Returns the earliest record with the same object, which can be the given one itself when there
// is no other.
int PropertyList::FindOriginal(int index) const {
  if (index < 0 || index >= count_) return -1;
  const Variant& v = items_[static_cast<std::size_t>(index)].value;
  for (int i = 0; i < count_; ++i) {
    const PropertyRec& r = items_[static_cast<std::size_t>(i)];
    if (r.type == 5 && SameObject(r.value, v)) return i;
  }
  return -1;
}

// Takes the records from the selected node up to the root. For the root with "Поля" (type 12), its
// item "2" and the property "Полное имя", the result is Поля[2]."Полное имя". The root's own name
// is left out of longer paths.
std::string PropertyList::GetFullPath(const std::vector<const PropertyRec*>& upToRoot) {
  const std::size_t n = upToRoot.size();
  if (n == 0) return {};
  if (n == 1) return "Объект";
  if (n == 2) return upToRoot[0]->type == 13 ? "Объект" : "Объект." + upToRoot[0]->name;
  // Turns the path round to run downwards and drops the root, which was the last entry.
  std::vector<const PropertyRec*> down(upToRoot.rbegin() + 1, upToRoot.rend());
  std::size_t from = 0;
  bool afterCollection = false;
  // A collection right below the root is left out; its item is still
  // written in brackets.
  if (!down.empty() && down[0]->type == 13) {
    from = 1;
    afterCollection = true;
  }
  std::string out;
  int open = 0;
  for (std::size_t i = from; i < down.size(); ++i) {
    const PropertyRec* r = down[i];
    // Connection points are not part of a path, so for a point below X the result is the path of
    // X.
    if (r->type == 14) break;
    if (afterCollection) {
      out += "[" + r->name;
      ++open;
      out += std::string(static_cast<std::size_t>(open), ']');
      open = 0;
    } else {
      if (!out.empty()) out += ".";
      const std::string trimmed = Trim(r->name);
      // A name with a dot or an inner blank is quoted, because a dot also separates the parts of
      // the path.
      const bool quote = trimmed.find('.') != std::string::npos || trimmed.find(' ') != std::string::npos;
      out += quote ? "\"" + r->name + "\"" : r->name;
    }
    afterCollection = r->type == 12 || r->type == 13;
  }
  return out;
}

// The position in the table is the type number used throughout the property form: 5 is Interface,
// 12 List, 13 Collection, 14 ConnectionPoints. Inserting a name in the middle would shift the ones
// after it.
std::string PropertyTypeName(int type) {
  static const char* const kNames[] = {"None",   "Float",         "Integer", "String",     "Boolean",
                                       "Interface", "Object",       "Method",  "Event",      "Set",
                                       "Variant",   "EventedObject", "List",    "Collection", "ConnectionPoints"};
  return type >= 0 && type < static_cast<int>(std::size(kNames)) ? kNames[type] : "Unknown";
}

// Builds the node's text as name, type in braces and value: "Ширина", type 2 and 120 give Ширина
// {Integer}: 120, and an object of type 5 is shown by its quoted name. Types without a branch here
// show no value. The flag error is set on failure and not cleared, so the caller must start it as
// false.
std::string PropertyNodeText(const std::string& name, int type, const Variant& value, bool& error) {
  std::string text;
  try {
    if (type == 5) {
      if (value.IsInterface()) {
        Ptr<IObject> o = value.AsItf<IObject>();
        text = " \"" + (o ? o->Get_ObjectName() : std::string()) + "\"";
      } else if (value.IsEmpty()) {
        text = ": Unassigned";
      } else if (value.IsNull()) {
        text = ": NULL";
      } else if (value.IsString()) {
        text = " ожидался объект, получена строка " + value.AsString();
      } else if (value.type() == VarType::Integer || value.type() == VarType::Boolean) {
        text = " ожидался объект, получено целое " + value.AsString();
      } else {
        text = " ожидался объект, получено число " + value.AsString();
      }
    } else if (type == 1 || type == 2 || type == 3 || type == 4 || type == 10 || type == 14) {
      if (value.IsEmpty()) text = ": Unassigned";
      else if (value.IsNull()) text = ": NULL";
      else if (type == 1) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%0.000f", value.AsDouble());
        text = std::string(": ") + buf;
      } else if (type == 2) text = ": " + std::to_string(value.AsInt64());
      else if (type == 4) text = value.AsBool() ? ": да" : ": нет";
      else text = ": " + value.AsString();
    } else if (type == 6) {
      if (value.IsEmpty() || value.IsNull() || (!value.IsInterface() && value.AsInt64() == 0)) text = ": NULL";
    }
  } catch (const std::exception&) {
    // What has been written so far is kept, and the node says that the value could not be read.
    text += " - ошибка при получении значения!";
    error = true;
  }
  std::string out = name + " {" + PropertyTypeName(type) + "}" + text;
  // Texts of 256 characters or more are cut to 255, counted in characters so that a Cyrillic
  // letter is not split.
  if (Utf8Length(out) >= 256) out = Utf8Copy(out, 0, 255);
  return out;
}

TfPropView::TfPropView(int selectionMode) : mode_(selectionMode) {
  // Builds the controls, while the tree waits for the form to be activated. In mode 1 the row for
  // loading another object stays hidden.
  SetName("fPropView");
  SetCaption("Свойства объекта");
  SetBounds(100, 100, 703, 548);
  label1_ = NewControl<TLabel>(this, "Label1");
  label1_->SetCaption("Полное имя выбранного");
  label1_->SetFontStyle(fsBold);
  label1_->SetBounds(8, 10, 180, 16);
  edtSelFullName_ = NewControl<TEdit>(this, "edtSelFullName");
  edtSelFullName_->SetBounds(190, 6, 703 - 198, 22);
  propTree_ = NewControl<TTreeView>(this, "PropTree");
  propTree_->SetBounds(8, 36, 703 - 35, 548 - 120);
  cbConn_ = NewControl<TCheckBox>(this, "cbConn");
  cbConn_->SetCaption("точки подключения");
  cbProps_ = NewControl<TCheckBox>(this, "cbProps");
  cbProps_->SetCaption("свойства");
  cbHier_ = NewControl<TCheckBox>(this, "cbHier");
  cbHier_->SetCaption("объекты");
  // The boxes get their state before their click handlers are assigned, so setting it does not
  // start a rebuild.
  cbConn_->SetChecked(showConn_);
  cbProps_->SetChecked(showProps_);
  cbHier_->SetChecked(showObjects_);
  int x = 8;
  for (auto [box, colour] : {std::pair{cbConn_, Rgb(0xFF, 0xBB, 0x40)}, std::pair{cbProps_, Rgb(0xCC, 0xFF, 0xCC)},
                             std::pair{cbHier_, Rgb(0xDD, 0xCC, 0xFF)}}) {
    box->SetFontStyle(fsBold);
    box->SetColor(colour);
    box->SetBounds(x, 548 - 60, 180, 20);
    box->OnClick = [this](TControl*) { SwitchesChanged(); };
    x += 188;
  }
  cbType_ = NewControl<TComboBox>(this, "cbType");
  cbType_->SetStyle(csDropDownList);
  cbType_->SetItems({"Слой", "Интерфейс", "Схема состояний", "Схема блокировок", "Регистр"});
  cbType_->SetBounds(8, 548 - 32, 150, 22);
  cbType_->OnChange = [this](TControl*) { ChooseKind(cbType_->ItemIndex()); };
  cbAlias_ = NewControl<TComboBox>(this, "cbAlias");
  cbAlias_->SetBounds(166, 548 - 32, 380, 22);
  btNewObject_ = NewControl<TButton>(this, "btNewObject");
  btNewObject_->SetCaption("Загрузить");
  btNewObject_->SetFontStyle(fsBold);
  btNewObject_->SetBounds(554, 548 - 33, 100, 25);
  btNewObject_->OnClick = [this](TControl*) { LoadChosen(); };
  // Hidden here and made visible on showing unless the mode is 1.
  for (TControl* c : std::initializer_list<TControl*>{cbType_, cbAlias_, btNewObject_}) c->SetVisible(false);
  vclProp_ = NewControl<TPanel>(this, "VCLProp");
  vclProp_->SetBevelOuter(bvLowered);
  vclProp_->SetCaption("");
  vclProp_->SetBounds(40, 60, 360, 240);
  vclProp_->SetVisible(false);
  vclPropList_ = NewControl<TMemo>(vclProp_, "VCLPropList");
  vclPropList_->SetAlign(alClient);
  vclPropList_->SetReadOnly(true);
  // The panel with a control's properties closes when its text loses the focus or on key 27, the
  // Escape key.
  vclPropList_->OnExit = [this](TControl*) { vclProp_->SetVisible(false); };
  vclPropList_->OnKeyDown = [this](TControl*, int& key, unsigned) {
    if (key == 27) vclProp_->SetVisible(false);
  };
  fTreePopupMenu_ = new TPopupMenu();
  TMenuItem* show = fTreePopupMenu_->Items().Add("Показать свойства");
  show->OnClick = [this](TControl*) { ShowObjectData(propTree_->Selected()); };
  TMenuItem* handlers = fTreePopupMenu_->Items().Add("Обработчики");
  handlers->OnClick = [this](TControl*) { ShowHandlers(propTree_->Selected()); };
  propTree_->SetPopupMenu(fTreePopupMenu_);
  // Setting handled suppresses the menu on nodes that hold no object. Otherwise the entry for
  // handlers appears for evented objects alone.
  propTree_->OnContextPopup = [this, show, handlers](TControl*, int, int, bool& handled) {
    bool withHandlers = false;
    if (!PopupOffered(propTree_->Selected(), withHandlers)) {
      handled = true;
      return;
    }
    show->SetVisible(true);
    handlers->SetVisible(withHandlers);
  };
  // Messages are processed during a load, so the user can click another node meanwhile; opening it
  // is refused until the load is over. A node that has children already is not read again.
  propTree_->OnExpanding = [this](TControl*, QTreeWidgetItem* node, bool& allow) {
    if (extracting_) {
      allow = false;
      return;
    }
    if (node && node->childCount() == 0) ExtractObjectProperties(node);
  };
  // Catches expansions that did not pass through OnExpanding. When OnExpanding has filled the
  // node, the child count is no longer 0 and nothing happens here.
  QObject::connect(propTree_, &QTreeWidget::itemExpanded, propTree_, [this](QTreeWidgetItem* node) {
    if (!extracting_ && node && node->childCount() == 0) ExtractObjectProperties(node);
  });
  propTree_->OnNodeChange = [this](TControl*, QTreeWidgetItem* node) { SelectionChanged(node); };
  QObject::connect(propTree_, &QTreeWidget::itemDoubleClicked, propTree_,
                   [this](QTreeWidgetItem* node, int) { NodeDblClick(node); });
  OnShow = [this](TControl*) {
    // Once per showing: a window system that shows the form again (a
    // picture of it) keeps the tree built.
    if (shown_) return;
    shown_ = true;
    propTree_->ClearNodes();
    lastSelected_ = nullptr;
    activationPending_ = true;
    extracting_ = false;
    closing_ = false;
    if (mode_ != 1)
      for (TControl* c : std::initializer_list<TControl*>{cbType_, cbAlias_, btNewObject_}) c->SetVisible(true);
  };
  OnActivate = [this](TControl*) { Activate(); };
  // The closing flag ends the loading loops at their next item, for a close can arrive while they
  // process messages.
  OnCloseQuery = [this](TControl*, bool& canClose) {
    closing_ = true;
    canClose = true;
  };
  // Clearing the list releases the values held by the records. The nodes left behind then have no
  // record, and the next showing removes them.
  OnHide = [this](TControl*) {
    shown_ = false;
    list_.Clear();
  };
  // Repeats the margins of the constructor: 35 and 120 for the tree, 198 for the path field, 60
  // from the bottom for the boxes.
  OnResize = [this](TControl*) {
    propTree_->SetBounds(propTree_->Left(), propTree_->Top(), Width() - 35, Height() - 120);
    edtSelFullName_->SetBounds(edtSelFullName_->Left(), edtSelFullName_->Top(), Width() - 198,
                               edtSelFullName_->Height());
    for (TCheckBox* box : {cbConn_, cbProps_, cbHier_}) box->SetBounds(box->Left(), Height() - 60, 180, 20);
  };
}

TfPropView::~TfPropView() {
  // The menu is taken off the tree before it is deleted, because the tree still exists at this
  // point.
  closing_ = true;
  propTree_->SetPopupMenu(nullptr);
  delete fTreePopupMenu_;
  list_.Clear();
}

// Nodes refer to records by position, so both are cleared together; the remembered selection would
// otherwise point to a deleted node. Nothing is read here, and null is accepted as a way to let go
// of the object.
void TfPropView::SetRootObject(const Ptr<IObject>& root) {
  root_ = root;
  propTree_->ClearNodes();
  lastSelected_ = nullptr;
  list_.Clear();
}

// Builds the tree once per request: whoever wants a rebuild sets activationPending_ first. A later
// activation of the window finds it cleared and changes nothing.
void TfPropView::Activate() {
  if (activationPending_ && root_) {
    ExtractObjectProperties(nullptr);
    if (propTree_->topLevelItemCount() > 0) propTree_->ExpandNode(propTree_->topLevelItem(0));
  }
  activationPending_ = false;
}

// Node data is the position plus one, so the third record is stored as 3 and read as position 2. A
// node with data 0 asks for position -1 and gets null.
PropertyRec* TfPropView::RecordOf(QTreeWidgetItem* node) {
  if (!node) return nullptr;
  return list_.Get(static_cast<int>(TTreeView::NodeData(node)) - 1);
}

// Joins the two sides: the node gets the record's position plus one, and the record gets the node.
// ApplyLook looks the record up through the node and must therefore come last.
QTreeWidgetItem* TfPropView::AddNode(QTreeWidgetItem* parent, PropertyRec rec) {
  bool error = false;
  const std::string text = PropertyNodeText(rec.name, rec.type, rec.value, error);
  rec.error = rec.error || error;
  const int index = list_.Add(rec);
  QTreeWidgetItem* node = propTree_->AddNode(parent, text, index + 1);
  list_.Get(index)->node = node;
  ApplyLook(node, false);
  return node;
}

// Works out the whole look anew from the record and the children, so it has to be called again
// after a change of the repeated or error mark or of the children.
void TfPropView::ApplyLook(QTreeWidgetItem* node, bool selected) {
  PropertyRec* r = RecordOf(node);
  if (!r) return;
  QFont font = propTree_->font();
  int back = clNone, fore = clNone;
  switch (r->type) {
    case 0: back = Rgb(0xEE, 0xEE, 0xEE); break;
    case 1: back = Rgb(0xAA, 0xFF, 0xBB); break;
    case 2: back = Rgb(0xCC, 0xFF, 0xCC); break;
    case 3: back = Rgb(0xEE, 0xEE, 0xFF); break;
    case 14:
      back = Rgb(0xFF, 0xBB, 0x40);
      fore = clBlack;
      font.setBold(node->childCount() > 0);
      break;
    case 4: back = Rgb(0xFF, 0xEE, 0xEE); break;
    case 6: back = Rgb(0xFF, 0xFF, 0xDD); break;
    case 10: back = Rgb(0xFF, 0xCC, 0xCC); break;
    case 13:
      back = Rgb(0xDD, 0xCC, 0xFF);
      font.setBold(node->childCount() > 0 || node->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
      break;
    default: break;
  }
  // Italics mark an object that already stands elsewhere in the tree; a double click leads there.
  if (r->type == 5 && r->repeated) font.setItalic(true);
  if (r->error) {
    back = clRed;
    fore = clWhite;
  }
  // Types outside this set, such as 5, look the same whether they are selected or not.
  static const std::set<int> kMarked = {1, 2, 3, 4, 6, 10, 13, 14};
  if (selected && kMarked.count(r->type)) {
    fore = clRed;
    font.setUnderline(true);
  }
  node->setFont(0, font);
  node->setBackground(0, back == clNone ? QBrush() : QBrush(QColorOf(back)));
  node->setForeground(0, fore == clNone ? QBrush() : QBrush(QColorOf(fore)));
}

// Wraps one load. The boxes are disabled and extracting_ is set because the load lets messages
// through, and a rebuild started in the middle would clear the list in use. An exception ends in a
// message box, after which everything is restored.
void TfPropView::ExtractObjectProperties(QTreeWidgetItem* node) {
  for (TCheckBox* box : {cbConn_, cbProps_, cbHier_}) box->SetEnabled(false);
  // The activation handler is taken off for the time of the load, so that regaining the focus does
  // not call Activate again from inside.
  auto activate = OnActivate;
  OnActivate = nullptr;
  SetCursor(crAppStart);
  propTree_->SetCursor(crAppStart);
  const std::string caption = Caption();
  SetCaption(caption + " [ЗАГРУЗКА]");
  extracting_ = true;
  try {
    DoExtraction(node);
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
  extracting_ = false;
  SetCaption(caption);
  SetCursor(crDefault);
  propTree_->SetCursor(crDefault);
  OnActivate = activate;
  for (TCheckBox* box : {cbConn_, cbProps_, cbHier_}) box->SetEnabled(true);
  propTree_->Repaint();
}

namespace {

// Hands the enumerated rows back through the optional pointer, which spares the caller a second
// EnumProps.
bool HasProps(const Ptr<IObject>& obj, Ptr<IList>* rows = nullptr) {
  if (!obj) return false;
  Ptr<IList> list = obj->EnumProps();
  if (rows) *rows = list;
  return list && list->Count() > 0;
}

}  // namespace

// Null stands for the root and creates the top node; another node gets its children added. One
// call loads one level and merely marks deeper objects as expandable.
void TfPropView::DoExtraction(QTreeWidgetItem* node) {
  if (!node) {
    PropertyRec rec;
    rec.name = "Корневой объект";
    rec.type = 5;
    rec.value = Variant(Ptr<IInterface>(root_));
    QTreeWidgetItem* top = AddNode(nullptr, rec);
    if (HasProps(root_)) {
      DescribeItemEx(root_, top);
      ExtractProperties(root_, top, false);
    }
    return;
  }
  PropertyRec* r = RecordOf(node);
  // A repeated object is not opened again. Objects often refer to each other, and without this
  // stop the tree could be opened without end.
  if (!r || r->repeated) return;
  const Variant value = r->value;
  if (!value.IsInterface()) return;
  Ptr<IList> items = value.AsItf<IList>();
  Ptr<IObject> obj = value.AsItf<IObject>();
  // An object that is also a list is shown through its items and not through its properties.
  if (!items && obj && HasProps(obj)) {
    ExtractProperties(obj, node, false);
    return;
  }
  // A list: its items, written in brackets in the path.
  if (items) {
    for (int i = 0; i < items->Count() && !closing_; ++i) {
      PropertyRec item;
      item.name = std::to_string(i);
      item.value = items->Get(i);
      // The items carry no declared type, so it is derived from the value: a string gives 3, an
      // integer 2, an interface 5, and whatever has no case here, such as a fraction, 10.
      const VarType vt = item.value.type();
      item.type = vt == VarType::Interface ? 5
                  : vt == VarType::String  ? 3
                  : vt == VarType::Boolean ? 4
                  : vt == VarType::Integer ? 2
                                           : 10;
      QTreeWidgetItem* child = AddNode(node, item);
      if (item.type == 5) {
        PropertyRec* cr = RecordOf(child);
        // The item's own record is already in the list, so more than one means an earlier
        // occurrence.
        if (list_.HasObject(cr->value) > 1) {
          cr->repeated = true;
          ApplyLook(child, false);
        } else if (showObjects_) {
          Ptr<IObject> co = cr->value.AsItf<IObject>();
          if (co && HasProps(co)) child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
      }
      // Keeps the window responsive during long lists. A close handled here sets closing_, which
      // the loop condition tests next.
      ProcessMessages();
    }
  }
}

// Adds a group with the names of the connection points. Its value is their number as text, so
// three points read: Точки подключения {ConnectionPoints}: 3.
void TfPropView::DescribeItemEx(const Ptr<IObject>& obj, QTreeWidgetItem* node) {
  if (!showConn_) return;
  auto points = Query<IConnectionPoints>(obj);
  if (!points) return;
  const std::vector<std::string> names = PointNames(points.get());
  if (names.empty()) return;
  PropertyRec group;
  group.name = "Точки подключения";
  group.type = 14;
  group.value = Variant(std::to_string(names.size()));
  QTreeWidgetItem* g = AddNode(node, group);
  for (const std::string& n : names) {
    PropertyRec p;
    p.name = n;
    p.type = 3;
    p.value = Variant(std::string());
    AddNode(g, p);
  }
  // The group is bold when it has children, and it had none when AddNode first drew it.
  ApplyLook(g, false);
}

// With onlyMark the node merely gets the sign that it can be opened, which keeps the load to one
// level. Otherwise one child is added for each property that passes the filter.
void TfPropView::ExtractProperties(const Ptr<IObject>& obj, QTreeWidgetItem* node, bool onlyMark) {
  Ptr<IList> rows;
  if (!HasProps(obj, &rows)) return;
  if (onlyMark) {
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    ApplyLook(node, false);
    return;
  }
  for (int i = 0; i < rows->Count(); ++i) {
    if (closing_) break;
    auto row = rows->Get(i).AsItf<IParamValues>();
    if (!row) continue;
    PropertyRec rec;
    rec.name = row->Get_Value(accPropParams[0]).AsString();
    // A row without a type is treated as 10, Variant.
    rec.type = row->CheckValue(accPropParams[1]) ? row->Get_Value(accPropParams[1]).AsInt() : 10;
    // With the box for properties off, the types 1 to 4 and 7 to 10 are left out; interfaces,
    // object references, lists and collections remain.
    if (!showProps_ && ((rec.type >= 1 && rec.type <= 4) || (rec.type >= 7 && rec.type <= 10))) continue;
    bool readError = false;
    // The value may come with the row; if not, it is read from the object, which runs the getter.
    // A getter that raises must not end the list, so the node is kept with a null value and an
    // error mark.
    try {
      rec.value = row->CheckValue(accPropParams[2]) ? row->Get_Value(accPropParams[2]) : obj->Get_PropValue(rec.name);
      if (rec.value.IsEmpty() && !row->CheckValue(accPropParams[2])) rec.value = obj->Get_PropValue(rec.name);
    } catch (const std::exception&) {
      readError = true;
      rec.value = Variant::Null();
      rec.error = true;
    }
    QTreeWidgetItem* child = AddNode(node, rec);
    PropertyRec* cr = RecordOf(child);
    // The node's text was built from the null value without an error, so the note is appended here
    // and the look applied again.
    if (readError) {
      const bool objectLike = rec.type == 5 || (rec.type >= 11 && rec.type <= 13);
      child->setText(0, child->text(0) + QString::fromStdString(objectLike ? " - ошибка при получении объекта!"
                                                                            : " - ошибка при получении значения!"));
      ApplyLook(child, false);
    }
    ProcessMessages();
    // From here on the loop deals with nodes that may have children. Failed reads, missing values
    // and types other than 5 and 11 to 13 are finished.
    if (!cr || cr->error || cr->value.IsNull() || cr->value.IsEmpty()) continue;
    if (cr->type != 5 && (cr->type < 11 || cr->type > 13)) continue;
    if (!cr->value.IsInterface()) continue;
    Ptr<IObject> value;
    try {
      value = cr->value.AsItf<IObject>();
    } catch (const std::exception&) {
      child->setText(0, child->text(0) + QString::fromStdString(" - ошибка при получении объекта!"));
      cr->value = Variant::Null();
      cr->error = true;
      ApplyLook(child, false);
      continue;
    }
    Ptr<IList> items = cr->value.AsItf<IList>();
    bool withProps = false;
    try {
      withProps = !items && value && HasProps(value);
    } catch (const std::exception&) {
    }
    // Neither properties nor items: the node stays a leaf and is not checked for repetition.
    if (!withProps && !(items && items->Count() > 0)) continue;
    // Decided before the node is marked as expandable, so a second occurrence gets no sign for
    // opening.
    if (cr->type == 5 && list_.HasObject(cr->value) > 1) {
      cr->repeated = true;
      ApplyLook(child, false);
      continue;
    }
    if (withProps && (cr->type == 5 || cr->type == 11)) DescribeItemEx(value, child);
    if (showObjects_) {
      try {
        if (withProps) ExtractProperties(value, child, true);
        else child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
      } catch (const std::exception&) {
        child->setText(0, child->text(0) + QString::fromStdString(" - ошибка при извлечении свойств!"));
        cr->error = true;
        ApplyLook(child, false);
      }
    }
  }
}

// Gives the previous node its normal look back, marks the new one and writes its path into the
// field on top. The panel with control properties belonged to the old node and is hidden.
void TfPropView::SelectionChanged(QTreeWidgetItem* node) {
  if (lastSelected_ && RecordOf(lastSelected_)) ApplyLook(lastSelected_, false);
  lastSelected_ = node;
  vclProp_->SetVisible(false);
  if (!node) return;
  ApplyLook(node, true);
  // Collected from the node up to the root, the order GetFullPath expects.
  std::vector<const PropertyRec*> path;
  for (QTreeWidgetItem* n = node; n; n = n->parent()) {
    const PropertyRec* r = RecordOf(n);
    if (!r) return;
    path.push_back(r);
  }
  edtSelFullName_->SetCaption(PropertyList::GetFullPath(path));
}

// Two cases: a repeated object leads to its first occurrence, and an object reference of type 6
// opens a panel with the properties of the control it points to.
void TfPropView::NodeDblClick(QTreeWidgetItem* node) {
  PropertyRec* r = RecordOf(node);
  if (!r) return;
  if (r->repeated) {
    const int original = list_.FindOriginal(list_.GetByTreeNode(node));
    if (PropertyRec* o = list_.Get(original); o && o->node && o->node != node) {
      propTree_->scrollToItem(o->node);
      propTree_->SelectNode(o->node);
    }
    return;
  }
  if (r->type != 6 || r->value.IsEmpty() || r->value.IsNull()) return;
  if (r->value.type() != VarType::Integer) return;
  // The reference is trusted only when it is a live control of this
  // program; any other number shows nothing.
  const auto address = static_cast<std::intptr_t>(r->value.AsInt64());
  // The number is compared with the addresses of the existing controls and not used as a pointer
  // itself, so a stale value finds no match.
  TControl* control = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (TControl* c = TControl::Of(w); c && reinterpret_cast<std::intptr_t>(c) == address) control = c;
  if (!control) return;
  // The control's class and its readable properties (the meta-object's).
  std::string text = "Класс объекта: " + std::string(control->ClassName()) + "\r\n";
  QWidget* widget = control->Widget();
  const QMetaObject* meta = widget->metaObject();
  for (int i = 0; i < meta->propertyCount(); ++i) {
    // Properties that cannot be read are passed over. One whose type has no text form is listed
    // with an empty value, as QVariant::toString returns an empty string for it.
    const QMetaProperty p = meta->property(i);
    if (!p.isReadable()) continue;
    const QVariant v = p.read(widget);
    text += std::string(p.name()) + "{" + p.typeName() + "}: " + v.toString().toStdString() + "\r\n";
  }
  vclPropList_->SetCaption(text);
  // Places the panel just under the node, moved 20 to the right.
  const QPoint at = propTree_->mapTo(this, propTree_->visualItemRect(node).bottomLeft());
  vclProp_->SetBounds(at.x() + 20, at.y(), vclProp_->Width(), vclProp_->Height());
  vclProp_->SetVisible(true);
  vclProp_->raise();
}

// The menu is offered for types 5 and 11 with a live interface behind them. handlers is set to
// false first, so it has a defined value on each way out.
bool TfPropView::PopupOffered(QTreeWidgetItem* node, bool& handlers) const {
  handlers = false;
  PropertyRec* r = const_cast<TfPropView*>(this)->RecordOf(node);
  if (!r || (r->type != 5 && r->type != 11) || !r->value.IsInterface() || !r->value.AsInterface()) return false;
  handlers = Query<IEventedObject>(r->value.AsInterface()) != nullptr;
  return true;
}

void TfPropView::ShowObjectData(QTreeWidgetItem* node) {
  PropertyRec* r = RecordOf(node);
  if (!r || !r->value.IsInterface()) return;
  Ptr<IObject> obj = r->value.AsItf<IObject>();
  if (!obj) return;
  // The data viewer of this program is the property form itself: a new
  // one over the object.
  Ptr<ILayer> layer = Query<ILayer>(obj);
  // A layer is held in update mode while its viewer is open. The catch block repeats EndUpdates,
  // because a missing call would leave the layer in that mode after an error.
  if (layer) layer->BeginUpdates();
  try {
    TfPropView viewer(1);
    viewer.SetRootObject(obj);
    viewer.ShowModal();
    // Releases the object and empties the viewer before the layer's updates are resumed.
    viewer.SetRootObject(nullptr);
  } catch (...) {
    if (layer) layer->EndUpdates();
    throw;
  }
  if (layer) layer->EndUpdates();
}

// Hands the object over under the parameter name "Интерфейс" and leaves the display to the
// controller.
void TfPropView::ShowHandlers(QTreeWidgetItem* node) {
  PropertyRec* r = RecordOf(node);
  if (!r || !r->value.IsInterface()) return;
  Ptr<IParamValues> bag = NewParams({{"Интерфейс", r->value}});
  CreateController(kShowComponentsListName)->Perform(bag.get());
}

// The boxes act while nodes are being made, so a changed box means a rebuild from the root, and
// nodes opened before are closed again. Without a root the new settings are just remembered.
void TfPropView::SwitchesChanged() {
  showConn_ = cbConn_->Checked();
  showProps_ = cbProps_->Checked();
  showObjects_ = cbHier_->Checked();
  if (!root_) return;
  list_.Clear();
  propTree_->ClearNodes();
  lastSelected_ = nullptr;
  activationPending_ = true;
  Activate();
}

// The entries must stand in the order of the items in cbType_: index 1, "Интерфейс", reads the
// field "Наименование" of the second layer.
void TfPropView::ChooseKind(int index) {
  static const struct {
    const char* layer;
    const char* field;
  } kKinds[] = {{"Платформа.Слои.ОписанияСлоев", "АлиасСлоя"},
                {"Платформа.Интерфейсы.ОписаниеИнтерфейсов", "Наименование"},
                {"Платформа.Состояния.СхемыДокументооборота", "Название"},
                {"Платформа.Блокировки.Схемы", "ИмяСхемы"},
                {"Платформа.Слои.Регистры.Регистры", "Алиас"}};
  // Emptied first, so an index out of range leaves no names of the former kind behind.
  cbAlias_->SetItems({});
  if (index < 0 || index >= static_cast<int>(std::size(kKinds))) return;
  std::vector<std::string> names;
  if (Ptr<TLayersManager> manager = FindLayersManager()) {
    Ptr<ILayer> layer;
    manager->CreateSystemLayer(Variant(std::string(kKinds[index].layer)), layer);
    if (layer) {
      layer->Open(CoVariables::Create(), false);
      TStaticSet* data = layer->GetData();
      if (TField* f = data->FindField(kKinds[index].field))
        for (data->First(); !data->Eof(); data->Next())
          if (!f->IsNull()) names.push_back(f->AsString());
      // The names are copied out beforehand, since the layer's data is not to be used after
      // Finalize.
      if (Ptr<IObject> o = Query<IObject>(layer)) o->Finalize();
    }
  }
  std::sort(names.begin(), names.end());
  cbAlias_->SetItems(names);
}

// The old object is released before the new one is created. If nothing can be made from the name,
// the form stays empty and no message appears.
void TfPropView::LoadChosen() {
  const std::string name = Trim(cbAlias_->Caption());
  if (name.empty()) return;
  SetRootObject(nullptr);
  Ptr<IObject> obj;
  try {
    // The name is first tried as a class of the object factory, whatever kind is chosen. Just for
    // the first kind, the layers, is it then tried as an alias.
    if (ObjectFactory().ClassSupported(name)) obj = Query<IObject>(ObjectFactory().CreateObject(name, nullptr));
  } catch (const std::exception&) {
    obj = nullptr;
  }
  // A layer is made by the layers manager from its alias.
  if (!obj && cbType_->ItemIndex() == 0)
    if (Ptr<TLayersManager> manager = FindLayersManager()) {
      Ptr<ILayer> layer;
      try {
        manager->CreateLayer(Variant(name), layer);
      } catch (const std::exception&) {
      }
      obj = Query<IObject>(layer);
    }
  if (!obj) return;
  // Set directly, because SetRootObject has already cleared the tree and the list above. The
  // button stays disabled during the load, which processes messages and could otherwise take a
  // second click.
  root_ = obj;
  btNewObject_->SetEnabled(false);
  activationPending_ = true;
  Activate();
  btNewObject_->SetEnabled(true);
}

// Writes the nodes that exist at this moment; branches that have not been opened are missing from
// the text. Two spaces stand for one level.
std::string TfPropView::TreeText() const {
  std::string out;
  std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* n, int depth) {
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + TTreeView::NodeText(n) + "\n";
    for (int i = 0; i < n->childCount(); ++i) walk(n->child(i), depth + 1);
  };
  for (int i = 0; i < propTree_->topLevelItemCount(); ++i) walk(propTree_->topLevelItem(i), 0);
  return out;
}

void InstallDeveloperDialogs() { SetDeveloperDialogs(Make<TDeveloperDialogs>()); }

namespace {
// Initialising this constant registers the dialogs as the program loads, so no other code has to
// call InstallDeveloperDialogs. The comma expression supplies the value true after the call.
const bool kInstalled = (InstallDeveloperDialogs(), true);
}

}  // namespace vt
