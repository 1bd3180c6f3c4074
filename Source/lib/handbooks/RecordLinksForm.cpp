/*
 * Collects the web of records joined by links and shows it as a tree. Filling starts from the
 * given records that occur in the given links, widens level by level with further reads of the
 * links layer, and writes the result into a model numbered parent before child. The window takes
 * that model from a described screen or makes its own, fills it, binds a grid to it and only then
 * builds the tree. The exported function opens a layer, builds the same window and hands it to the
 * host's callback.
 */
#include "lib/handbooks/RecordLinksForm.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "lib/foundation/ObjectPaths.h"
#include "lib/handbooks/TreeMakers.h"
#include "lib/layer/LayerRecordLinks.h"
#include "lib/layer/LayersManager.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/itf/Controller.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// One record of the web: how it was reached.
struct TLinkedRecord {
  std::int64_t Id = 0;
  // False for the records the walk starts from; Parent means something only when this is true.
  bool HasParent = false;
  std::int64_t Parent = 0;
  Variant Layer, Version, Type, Date, User, Direction;
  // Set for the starting records. It reaches the model as UpdateGroupIndex = -1, by which the
  // window finds the user's record again.
  bool Pointed = false;
};

// A missing field and a null both read as 0, so callers cannot tell them from a stored 0.
std::int64_t IntOf(TField* f) { return f && !f->IsNull() ? f->AsVariant().AsInt64() : 0; }
Variant ValueOf(TStaticSet& ds, const char* name) {
  TField* f = ds.FindField(name);
  return f && !f->IsNull() ? f->AsVariant() : Variant::Null();
}

// The links layer opened empty, its rows taken from the reads.
Ptr<ILayer> NewLinksLayer() {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw Exception("TfrmRecordLinks: нет менеджера слоёв");
  Ptr<ILayer> layer;
  manager->CreateLayer(Variant(std::string(kRecordLinksAlias)), 0, layer);
  if (!layer) throw Exception(std::string("TfrmRecordLinks: не создан слой ") + kRecordLinksAlias);
  return layer;
}

// One level of the web: the records linked to the level's records and not
// yet visited, then the levels below them.
void LoadRecordLinksRecursive(std::vector<TLinkedRecord>& level, TStaticSet* links, std::set<std::int64_t>& visited,
                              int* queries, std::vector<TLinkedRecord>& out) {
  // The whole level is marked before the scan, so a link between two of its records has both ends
  // seen and adds nothing.
  for (const TLinkedRecord& r : level) visited.insert(r.Id);
  Ptr<TStaticSet> read;
  // Only the first level gets its links from the caller. Deeper levels read their own, and read
  // keeps those rows alive while the bare pointer links is in use.
  if (!links) {
    std::vector<std::int64_t> ids;
    for (const TLinkedRecord& r : level) ids.push_back(r.Id);
    read = ReadRecordLinksForIDs(ids, queries);
    links = read.get();
  }
  std::vector<TLinkedRecord> added;
  if (links && links->Active()) {
    const TBookmark mark = links->GetBookmark();
    for (links->First(); !links->Eof(); links->Next()) {
      const std::int64_t left = IntOf(links->FindField("LeftID")), right = IntOf(links->FindField("RightID"));
      const bool leftSeen = visited.count(left) > 0, rightSeen = visited.count(right) > 0;
      // Exactly one end must be known: that end becomes the parent and the other the new record.
      // With 10 visited, a link 10-20 adds 20 under 10, and a link 20-30 later in the same scan
      // adds 30 under 20. Had 20-30 come first, it would be skipped here and found when the next
      // level is read.
      if (leftSeen == rightSeen) continue;
      TLinkedRecord r;
      r.HasParent = true;
      if (rightSeen) {
        r.Id = left;
        r.Parent = right;
        r.Layer = ValueOf(*links, "LeftLayer");
        r.Version = ValueOf(*links, "LeftVersion");
        r.Direction = Variant(std::string("Порожденная"));
      } else {
        r.Id = right;
        r.Parent = left;
        r.Layer = ValueOf(*links, "RightLayer");
        r.Version = ValueOf(*links, "RightVersion");
        r.Direction = Variant(std::string("Исходная"));
      }
      r.Type = ValueOf(*links, "LinkType");
      r.Date = ValueOf(*links, "CreateDate");
      r.User = ValueOf(*links, "CreaterUser");
      // Marked at once, so a record reachable by several links appears once, under the link met
      // first. This also keeps cycles out of the tree.
      visited.insert(r.Id);
      added.push_back(r);
    }
    // Puts the caller's dataset back on the row it stood on, since the scan moved its cursor.
    if (mark != NoBuffer && links->BookmarkValid(mark)) links->GotoBookmark(mark);
  }
  out.insert(out.end(), level.begin(), level.end());
  // The recursion ends when a pass adds no new record; visited is shared by all levels, so a
  // record never enters a level twice.
  if (!added.empty()) LoadRecordLinksRecursive(added, nullptr, visited, queries, out);
}

// The read-only fields of a dataset made writable for as long as it lives.
class TWritableFields {
 public:
  // Remembers only the fields that were read-only, so the destructor does not lock the others. The
  // pointers are bare: the fields must stay in the dataset for the life of this object.
  explicit TWritableFields(TStaticSet& data) {
    for (int i = 0; i < data.FieldCount(); ++i)
      if (TField* f = data.Fields(i); f->ReadOnly()) {
        f->SetReadOnly(false);
        fields_.push_back(f);
      }
  }
  ~TWritableFields() {
    for (TField* f : fields_) f->SetReadOnly(true);
  }
  TWritableFields(const TWritableFields&) = delete;
  TWritableFields& operator=(const TWritableFields&) = delete;

 private:
  std::vector<TField*> fields_;
};

// The layer of a record by its alias, the link by its kind, the day of the
// link: what the model's columns show, whoever made the grid.
void ShowLinkValuesByName(TCoolGrid& grid) {
  // Only the link's own columns: the system columns of the model's layer
  // mean nothing here.
  static const std::set<std::string> kShown = {"_Tree", "ID", "ИДСлоя", "Версия", "ТипСвязи", "Дата", "Пользователь",
                                               "Направление"};
  bool hidden = false;
  for (TColumn* c : grid.ActiveColumns())
    if (c->Visible() && !kShown.count(c->FieldName)) {
      c->SetVisible(false);
      hidden = true;
    }
  // The grid is told once after the loop, and only if some column was hidden.
  if (hidden) grid.ColumnsChanged();
  // The single root is no record of its own.
  if (TColumn* c = grid.ColumnByFieldName("ID")) c->OnGetText = [](TColumn* column, std::string& text) {
    TStaticSet* data = column->Field() ? column->Field()->DataSet() : nullptr;
    TField* layer = data ? data->FindField("ИДСлоя") : nullptr;
    TField* parent = data ? data->FindField("ParentID") : nullptr;
    // The root row is recognised by lacking both a layer and a ParentID; a starting record has
    // ParentID 1, so its number stays visible.
    if (layer && parent && layer->IsNull() && parent->IsNull()) text.clear();
  };
  // Shared with the callback, which outlives this function and keeps the cache for later cells.
  auto aliases = std::make_shared<std::map<std::int64_t, std::string>>();
  if (TColumn* c = grid.ColumnByFieldName("ИДСлоя")) c->OnGetText = [aliases](TColumn* column, std::string& text) {
    TField* f = column->Field();
    if (!f || f->IsNull()) return;
    const std::int64_t id = f->AsVariant().AsInt64();
    auto it = aliases->find(id);
    // The cache is filled on the first miss only; once it holds aliases, an unknown identifier
    // does not start another read.
    if (it == aliases->end() && aliases->empty()) {
      // The aliases of all layers by their identifiers, read once.
      if (Ptr<TLayersManager> m = FindLayersManager())
        for (const std::string& alias : m->LayerAliases()) (*aliases)[m->GetLayerIDByAlias(alias, false)] = alias;
      it = aliases->find(id);
    }
    // An unknown layer keeps the text the grid already has.
    if (it == aliases->end()) return;
    if (!it->second.empty()) text = it->second;
  };
  // The day of the link.
  if (TColumn* c = grid.ColumnByFieldName("Дата")) c->OnGetText = [](TColumn*, std::string& text) {
    // Keeps the first ten characters, so 05.03.2020 14:10:00 becomes 05.03.2020; shorter text is
    // left alone.
    if (text.size() > 10) text.resize(10);
  };
  if (TColumn* c = grid.ColumnByFieldName("ТипСвязи")) c->OnGetText = [](TColumn* column, std::string& text) {
    TField* f = column->Field();
    if (!f || f->IsNull()) return;
    static const char* const kinds[] = {"", "Расчёт из источников", "Предыдущая версия", "Ссылка",
                                        "Изменение через НСИ", "Регистр", "Поправка"};
    const int kind = f->AsInteger();
    // The bound guards the array index; a kind outside 1 to 6 keeps its original text.
    if (kind >= 1 && kind <= 6) text = kinds[kind];
  };
}

}  // namespace

// Reads the links touching the identifiers on either side, in batches, and gathers them in one
// detached dataset. A link whose ends fall into different batches is read twice and stays twice in
// the rows; the walk tolerates this because both ends are visited by the second copy.
Ptr<TStaticSet> ReadRecordLinksForIDs(const std::vector<std::int64_t>& ids, int* queries) {
  std::vector<std::int64_t> distinct = ids;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  Ptr<TStaticSet> rows;
  for (std::size_t from = 0; from < distinct.size(); from += kRecordLinksBatch) {
    std::vector<std::string> batch;
    for (std::size_t i = from; i < std::min(distinct.size(), from + kRecordLinksBatch); ++i)
      batch.push_back(std::to_string(distinct[i]));  // integers only reach the condition
    const std::string list = Join(batch, ",");
    Ptr<ILayer> layer = NewLinksLayer();
    Ptr<IVariables> context = CoVariables::Create();
    context->SetValue("Condition", Variant("LeftID in (" + list + ") OR RightID in (" + list + ")"));
    layer->Open(context, false);
    // The counter is optional and grows by one for each batch opened.
    if (queries) ++*queries;
    TStaticSet& data = *layer->GetData();
    // The gathered dataset copies its fields from the first batch; later batches come from the
    // same kind of layer and are copied by field name.
    if (!rows) {
      rows = Make<TStaticSet>();
      for (int f = 0; f < data.FieldCount(); ++f)
        rows->AddFieldDef(data.Fields(f)->FieldName(), data.Fields(f)->DataType(), data.Fields(f)->Size());
      rows->Open();
    }
    for (data.First(); !data.Eof(); data.Next()) {
      rows->Append();
      for (int f = 0; f < data.FieldCount(); ++f)
        if (!data.Fields(f)->IsNull()) rows->FieldByName(data.Fields(f)->FieldName())->SetAsVariant(data.Fields(f)->AsVariant());
      rows->Post();
    }
  }
  // Null when no identifiers were given, since no batch ran; the walk checks for it.
  return rows;
}

// Two pairs describe the tree. ID_ is a row's running number and ParentID its parent's number; ID
// is the record's own identifier and ParentID_ its parent's identifier.
void AddRecordLinksModelFields(TStaticSet& model) {
  for (const char* name : {"ID", "ParentID", "ИДСлоя", "Версия", "ТипСвязи", "UpdateGroupIndex", "LayerRef", "ID_",
                           "ParentID_", "_Tree"})
    model.AddFieldDef(name, TFieldType::ftInteger);
  model.AddFieldDef("Дата", TFieldType::ftDateTime);
  model.AddFieldDef("Пользователь", TFieldType::ftString, 100);
  model.AddFieldDef("Направление", TFieldType::ftString, 20);
}

// Appends the web to an open model. Records without a link in the given set are left out, so with
// no matching links the model gets the root row alone.
void FillRecordLinksModel(TStaticSet& model, TStaticSet& records, TStaticSet& links, int* queries) {
  // The pointed records that take part in a given link, with the data of
  // one of their links.
  std::set<std::int64_t> pointed;
  {
    const TBookmark mark = records.GetBookmark();
    for (records.First(); !records.Eof(); records.Next()) pointed.insert(IntOf(records.FindField("ID")));
    // The position matters beyond courtesy: the window reads the user's current record from this
    // cursor after the filling.
    if (mark != NoBuffer && records.BookmarkValid(mark)) records.GotoBookmark(mark);
  }
  std::map<std::int64_t, TLinkedRecord> top;
  if (links.Active()) {
    const TBookmark mark = links.GetBookmark();
    for (links.First(); !links.Eof(); links.Next())
      for (const char* side : {"Left", "Right"}) {
        const std::string s(side);
        const std::int64_t id = IntOf(links.FindField(s + "ID"));
        if (!pointed.count(id)) continue;
        // Each further link of the same record overwrites the details, so the last one scanned
        // stays. The map also puts the starting records in ascending order of identifier.
        TLinkedRecord& r = top[id];
        r.Id = id;
        r.Pointed = true;
        r.Layer = ValueOf(links, (s + "Layer").c_str());
        r.Version = ValueOf(links, (s + "Version").c_str());
        r.Type = ValueOf(links, "LinkType");
        r.Date = ValueOf(links, "CreateDate");
        r.User = ValueOf(links, "CreaterUser");
      }
    if (mark != NoBuffer && links.BookmarkValid(mark)) links.GotoBookmark(mark);
  }
  std::vector<TLinkedRecord> level;
  for (auto& [id, r] : top) level.push_back(r);
  std::vector<TLinkedRecord> all;
  std::set<std::int64_t> visited;
  if (!level.empty()) LoadRecordLinksRecursive(level, &links, visited, queries, all);

  // The single root and the numbering: parents before their children,
  // children in the order they were loaded.
  std::map<std::int64_t, std::vector<std::size_t>> children;
  std::vector<std::size_t> roots;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].HasParent) children[all[i].Parent].push_back(i);
    else roots.push_back(i);
  }
  std::vector<std::pair<std::size_t, int>> order;  // record (npos: the root), parent's number
  order.emplace_back(std::string::npos, 0);
  // Walks depth first. A row's number is the length of the list just after it is added: the root
  // is 1, a first record 2, its child 3 with parent 2, and the next starting record 4 with parent
  // 1.
  std::function<void(std::size_t, int)> walk = [&](std::size_t i, int parentNumber) {
    order.emplace_back(i, parentNumber);
    const int number = static_cast<int>(order.size());
    auto it = children.find(all[i].Id);
    if (it != children.end())
      for (std::size_t c : it->second) walk(c, number);
  };
  for (std::size_t r : roots) walk(r, 1);

  // The root needs an identifier that no record uses, so it takes the smallest one less 1: records
  // 7, 12 and 9 give 6. With no records it is -1.
  std::int64_t rootId = 0;
  for (const TLinkedRecord& r : all) rootId = std::min(rootId == 0 ? r.Id : rootId, r.Id);
  rootId -= 1;
  const bool withLayerRef = model.FindField("LayerRef") != nullptr;
  for (std::size_t n = 0; n < order.size(); ++n) {
    const auto [i, parentNumber] = order[n];
    model.Append();
    model.FieldByName("ID_")->SetAsVariant(Variant(static_cast<int>(n + 1)));
    // The root gets no layer and no ParentID; the text callback of the ID column depends on both
    // being null.
    if (i == std::string::npos) {
      model.FieldByName("ID")->SetAsVariant(Variant(rootId));
      model.FieldByName("ParentID_")->SetAsVariant(Variant::Null());
    } else {
      const TLinkedRecord& r = all[i];
      model.FieldByName("ID")->SetAsVariant(Variant(r.Id));
      model.FieldByName("ParentID")->SetAsVariant(Variant(parentNumber));
      // A starting record hangs under the root's made-up identifier, matching the number 1 it got
      // as ParentID.
      model.FieldByName("ParentID_")->SetAsVariant(Variant(r.HasParent ? r.Parent : rootId));
      model.FieldByName("ИДСлоя")->SetAsVariant(r.Layer);
      model.FieldByName("Версия")->SetAsVariant(r.Version);
      model.FieldByName("ТипСвязи")->SetAsVariant(r.Type);
      model.FieldByName("Дата")->SetAsVariant(r.Date);
      model.FieldByName("Пользователь")->SetAsVariant(r.User);
      model.FieldByName("Направление")->SetAsVariant(r.Direction);
      if (r.Pointed) model.FieldByName("UpdateGroupIndex")->SetAsVariant(Variant(-1));
    }
    if (withLayerRef) model.FieldByName("LayerRef")->SetAsVariant(Variant::Null());
    model.Post();
  }
  // Ordering by the running number keeps the depth-first order, parents ahead of their children.
  model.SetIndexFieldNames("ID_");
}

// ---- the window ------------------------------------------------------------------------

TfrmRecordLinks::TfrmRecordLinks(TStaticSet& records, TStaticSet& links) {
  SetCaption("Связи записей");
  SetBounds(0, 0, 791, 390);
  SetPosition(poMainFormCenter);
  // The described screen gives the model when there is one; otherwise the
  // window keeps a model of its own.
  Ptr<IInterface> described = ObjectFactory().ClassSupported(kRecordLinksInterface)
                                  ? ObjectFactory().CreateObject(kRecordLinksInterface)
                                  : nullptr;
  itf_ = Query<IUserInterface>(described);
  Ptr<ILayer> layer = itf_ ? itf_->Get_PropertyValue("Модель").AsItf<ILayer>() : nullptr;
  if (layer) {
    // Opening the layer empty gives access to its dataset, which is then closed so that missing
    // tree fields can be added before it opens for filling.
    layer->OpenEmpty();
    model_ = Ptr<TStaticSet>(layer->GetData());
    model_->Close();
    for (const char* name : {"ID_", "ParentID_", "_Tree"})
      if (!model_->FindField(name)) {
        std::unique_ptr<TField> field = CreateFieldOfType(TFieldType::ftInteger);
        field->SetFieldName(name);
        model_->AddField(std::move(field));
      }
    model_->Open();
  } else {
    ownModel_ = Make<TStaticSet>();
    AddRecordLinksModelFields(*ownModel_);
    ownModel_->Open();
    // From here on model_ is used whichever way it was made; ownModel_ stays null when the
    // screen's layer supplies the model, and the destructor checks that.
    model_ = ownModel_;
  }
  {
    // The window writes the model's system fields too; they are read-only
    // again once it is filled, also on failure.
    TWritableFields writable(*model_);
    FillRecordLinksModel(*model_, records, links);
    // The filling left LayerRef null in every row; with the screen's layer it now gets that
    // layer's identifier, the root row included. This must happen while the fields are still
    // writable.
    if (layer && model_->FindField("LayerRef")) {
      for (model_->First(); !model_->Eof(); model_->Next()) {
        model_->Edit();
        model_->FieldByName("LayerRef")->SetAsVariant(Variant(layer->GetLayerID()));
        model_->Post();
      }
    }
  }
  if (itf_) {
    itf_->Install(this, alClient);
    const Variant g = FindValueInObjects(Variant(Ptr<IInterface>(itf_)),
                                         "Представление.Элемент[КорневойЭлемент].Элемент[РедакторТаблицы].Элемент[Грид]");
    if (auto vc = g.IsInterface() ? g.AsItf<IViewControl>() : nullptr) grid_ = dynamic_cast<TCoolGrid*>(vc->Get_Control());
    // The screen's grid shows the model as the model's layer sets it up.
    if (grid_ && layer) {
      Ptr<IParamValues> bag = NewParams({{"Грид", g}, {"Слой", Variant(Ptr<IInterface>(layer))}});
      CreateController("Платформа.Слои.Грид.СвязатьСлойСГридом")->Perform(bag.get());
    }
  }
  // Covers both a missing screen and a screen in which no suitable grid was found.
  if (!grid_) {
    grid_ = new TCoolGrid();
    grid_->SetName("Грид");
    grid_->SetParent(this);
    grid_->SetAlign(alClient);
    grid_->SetDataSet(model_.get());
    grid_->ClearColumns();
    const struct {
      const char* field;
      const char* caption;
      int width;
    } columns[] = {{"ID", "Запись", 60},         {"ИДСлоя", "Слой", 175},          {"Версия", "Версия", 50},
                   {"ТипСвязи", "Тип связи", 150}, {"Дата", "Дата", 85}, {"Пользователь", "Пользователь", 95},
                   {"Направление", "Направление", 95}};
    for (const auto& c : columns) grid_->AddColumn(c.field, c.caption, c.width);
  }
  // The column callbacks are set for either grid, before the tree column is added.
  ShowLinkValuesByName(*grid_);
  InitTree();
  // On the record the user pointed at.
  const std::int64_t current = IntOf(records.FindField("ID"));
  // Searches by identifier and by the starting-record mark, because the same dataset also holds
  // records reached only through links.
  for (model_->First(); !model_->Eof(); model_->Next())
    if (IntOf(model_->FindField("ID")) == current && IntOf(model_->FindField("UpdateGroupIndex")) == -1) break;
  // The user's record is missing when it has no links; the cursor then goes to the first row, the
  // root.
  if (model_->Eof()) model_->First();
  // Closing frees the form, which is why ShowRecordLinksWindow keeps no pointer to it.
  OnClose = [](TControl*, TCloseAction& action) { action = caFree; };
}

// Needs a filled model with a _Tree field and a grid already bound: the tree is built from the
// rows present now, then fully expanded.
void TfrmRecordLinks::InitTree() {
  TNodeColumn* node = grid_->AddNodeColumn("_Tree", "...", 45);
  grid_->MoveColumn(node, 0);
  node->ReadOnly = false;
  treeMaker_ = std::make_unique<TIDParentIDTreeMaker>(node, model_->FieldByName("_Tree"));
  treeMaker_->BuildTree(true);
  treeMaker_->FullExpand(true);
}

TfrmRecordLinks::~TfrmRecordLinks() {
  // The tree maker goes first because it was made over the grid's column and a field of the model.
  treeMaker_.reset();
  // The grid is detached from the window's own model before the window's reference to it goes; a
  // model of the screen's layer is left attached.
  if (grid_ && ownModel_) grid_->SetDataSet(nullptr);
  if (itf_) {
    // An exception leaving a destructor would end the program, so a failure to finalize the screen
    // is swallowed.
    try {
      itf_->Finalize();
    } catch (const std::exception&) {
      // The window goes anyway.
    }
  }
}

void ShowRecordLinksWindow(const Ptr<TStaticSet>& records, const Ptr<TStaticSet>& links) {
  if (!records || !links) return;
  // No owner is kept here; the form lives until its close handler asks for it to be freed.
  auto* form = new TfrmRecordLinks(*records, *links);
  form->ShowForm();
  form->setFocus();
}

}  // namespace vt

#include "lib/layer/Layer.h"
#include "lib/handbooks/RecordLinksEntry.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayersManagerEntry.h"

// C linkage keeps the exported name unmangled, and default visibility keeps it exported even when
// the library is built with hidden symbols.
#define VT_EXPORT extern "C" __attribute__((visibility("default")))

VT_EXPORT int VtShowRecordLinks(void* project, int edition, const char* layerAlias, const char* const* whereFields,
                                const char* const* whereValues, int whereCount, VtViewCallback callback, void* context,
                                char* error, int errorSize) {
  using namespace vt;
  // Exceptions must not cross the C interface, so the handlers below turn them into text in the
  // caller's buffer and the answer -1.
  try {
    if (!layerAlias || !*layerAlias) {
      CopyEntryError(error, errorSize, "no layer alias given");
      return -1;
    }
    if (BadEntryFieldList(whereFields, whereValues, whereCount, error, errorSize)) return -1;
    // With no callback there is nobody to take the window, so the answer is 0 and no layer is
    // opened; the arguments have been checked by then.
    if (!callback) return 0;
    int rc = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& manager) {
      Ptr<ILayer> layer =
          OpenLayerWhere(manager, layerAlias, EntryTexts(whereFields, whereCount), EntryTexts(whereValues, whereCount));
      auto* live = dynamic_cast<TLayer*>(layer.get());
      Ptr<ILayer> links = live ? live->GetRecordLinks(true) : nullptr;
      if (!links || !links->GetData()) throw Exception("У слоя нет связей записей: " + std::string(layerAlias));
      Ptr<TStaticSet> records(layer->GetData());
      // The window selects the record under this cursor, so for the host it is the first one
      // found.
      records->First();
      auto form = std::make_unique<TfrmRecordLinks>(*records, *links->GetData());
      // The host takes the form over, so the handler that frees it on closing is removed.
      form->OnClose = nullptr;
      // release gives up ownership before the call, so nothing here deletes the form afterwards,
      // whatever the callback answers.
      rc = callback(static_cast<TControl*>(form.release()), "Связи записей", context);
    });
    return rc;
  } catch (const EBaseException& e) {
    CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.what());
    return -1;
  } catch (const std::exception& e) {
    CopyEntryError(error, errorSize, e.what());
    return -1;
  }
}
