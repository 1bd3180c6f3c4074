/*
 * Builds two master-detail forms on TaxMasterDetail: layers under a tree of their types, and
 * enumerations with their values. The layer form reads both sets in OpenCaption, shapes the types
 * into a tree, and then OpenDetail only changes the filter on the layers already in memory. Its
 * two tabs show that same layer set, either filtered by the current type or as a flat list, so
 * filter, order and current row are shared between them. The enumeration form instead has a script
 * that selects values by their master and writes changes back.
 */
#include "lib/layeradmin/LayerHandBook.h"

#include <set>

#include "lib/handbooks/TreeMakers.h"
#include "lib/layeradmin/ComServer.h"
#include "platform/controls/StdCtrls.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/ClsMasks.h"
#include "platform/grid/Grid.h"
#include "platform/text/Text.h"

namespace vt::la {

namespace {

// Used both to show a type's code and, through LevelMask, to split codes into tree levels, so the
// two stay in step.
constexpr const char* kTypeMask = "99.99.99.99";

// The mask's digits as zeros: the tree maker's level mask.
std::string LevelMask(std::string mask) {
  for (char& c : mask)
    if (c == '9') c = '0';
  return mask;
}

// A column's code as the classifier shows it.
void ShowAsCode(TColumn* column) {
  // Changes the displayed text alone; the field keeps its plain number, which the filters and
  // searches work with. A null code leaves the text as the grid passed it.
  column->OnGetText = [](TColumn* c, std::string& text) {
    TField* f = c->Field();
    if (f && !f->IsNull()) text = FormatCLS(f->AsLargeInt(), kTypeMask);
  };
}

// One row describes a field for both Define, which uses name, type and size, and Label, which uses
// name and label. An empty label means the field's caption is left alone.
struct TFieldSpec {
  const char* name;
  TFieldType type;
  int size;
  const char* label;
};

void Define(TStaticSet& ds, std::initializer_list<TFieldSpec> specs) {
  for (const TFieldSpec& s : specs) ds.AddFieldDef(s.name, s.type, s.size);
}

// A field the dataset does not have is passed over, so the list may name more than is there.
void Label(TStaticSet& ds, std::initializer_list<TFieldSpec> specs) {
  for (const TFieldSpec& s : specs)
    if (TField* f = ds.FindField(s.name); f && s.label[0]) f->SetDisplayLabel(s.label);
}

// The list must be static: an initializer_list only refers to its array, and a static one keeps
// that array alive for the callers that receive the reference.
const std::initializer_list<TFieldSpec>& TypeFields() {
  static const std::initializer_list<TFieldSpec> fields = {
      {"ID", TFieldType::ftInteger, 0, "Идентификатор слоя"},
      {"NAME", TFieldType::ftString, 255, "Имя"},
      {"TableName", TFieldType::ftString, 255, "Имя таблицы"},
      {"READONLY", TFieldType::ftInteger, 0, "Только чтение"},
      {"USEVERSIONS", TFieldType::ftInteger, 0, "Многоверсионный слой"},
      {"CREATEDATE", TFieldType::ftDateTime, 0, ""},
      {"CREATERUSER", TFieldType::ftString, 31, ""},
      {"UPDATEDATE", TFieldType::ftDateTime, 0, ""},
      {"UPDATERUSER", TFieldType::ftString, 31, ""},
      {"Data", TFieldType::ftInteger, 0, "Уровень"}};
  return fields;
}

const std::initializer_list<TFieldSpec>& LayerFields() {
  static const std::initializer_list<TFieldSpec> fields = {
      {"ID", TFieldType::ftInteger, 0, "Идентификатор записи"},
      {"NAME", TFieldType::ftString, 255, "Имя слоя"},
      {"LAYERTYPE", TFieldType::ftInteger, 0, "Тип слоя"},
      {"TableName", TFieldType::ftString, 255, "Имя таблицы"},
      {"READONLY", TFieldType::ftInteger, 0, "Только чтение"},
      {"USEVERSIONS", TFieldType::ftInteger, 0, "Многоверсионный слой"},
      {"MACROSNAME", TFieldType::ftString, 255, "Имя макроса"},
      {"FACIALACCCLS", TFieldType::ftInteger, 0, "Л/с владельца"},
      {"Alias", TFieldType::ftString, 255, "Алиас"},
      {"SENDERID", TFieldType::ftInteger, 0, "Код удаленного клиента"},
      {"SENDERRECORDID", TFieldType::ftInteger, 0, "Ид записи у удаленного клиента"},
      {"RVERSION", TFieldType::ftInteger, 0, "Версия записи"},
      {"CRYPTOSTATUS", TFieldType::ftInteger, 0, "Статус цифровой записи"},
      {"CREATEDATE", TFieldType::ftDateTime, 0, ""},
      {"CREATERUSER", TFieldType::ftString, 31, ""},
      {"UPDATEDATE", TFieldType::ftDateTime, 0, ""},
      {"UPDATERUSER", TFieldType::ftString, 31, ""}};
  return fields;
}

}  // namespace

// ---------------------------------------------------------------------------
// The layer handbook

TaxLayerHandBook::TaxLayerHandBook(TComServerObject* server) : TaxMasterDetail(server, 1) {
  Form()->SetName("axLayerHandBook");
  Form()->SetCaption("Справочник слоев");
  Form()->SetBounds(0, 0, 760, 540);
  defineFields();
  // Types are ordered by code. A group that the tree inserted can carry the same code as a real
  // type, and the node value in Data then settles their order.
  CaptionSet()->SetIndexFieldNames("ID;Data");
  // The query does not deliver Data, although TypeFields defines it: that field holds the node
  // value of the tree, which ExpandTypes rewrites.
  SetScript(0,
            "[PumpData] {select lt.ID, lt.NAME, lt.TableName, lt.READONLY, lt.USEVERSIONS, lt.CREATEDATE, "
            "lt.CREATERUSER, lt.UPDATEDATE, lt.UPDATERUSER from LAYERTYPES lt}");
  // The layers' table keeps no record version: the column is empty.
  SetScript(1,
            "[PumpData] {select l.ID, l.NAME, l.LAYERTYPE, l.TableName, l.READONLY, l.USEVERSIONS, l.MACROSNAME, "
            "l.FACIALACCCLS, l.Alias, l.SENDERID, l.SENDERRECORDID, cast(null as integer) as RVERSION, "
            "l.CRYPTOSTATUS, l.CREATEDATE, l.CREATERUSER, l.UPDATEDATE, l.UPDATERUSER from Vozadi l}");
  // The layers do not follow the caption by reading: all of them are read
  // once and filtered by the current type.
  TCoolGrid* captions = GridNo(0);
  captions->SetReadOnly(true);
  treeColumn_ = captions->AddNodeColumn("Data", "Уровень", 100);
  ShowAsCode(captions->AddColumn("ID", "Идентификатор слоя", 150));
  captions->AddColumn("NAME", "Имя", 300);
  TCoolGrid* detail = GridNo(1);
  detail->SetReadOnly(true);
  detail->AddColumn("NAME", "Имя слоя", 400);
  // Under a chosen type the rows shown share one LAYERTYPE, so the column stays hidden here, while
  // the flat list shows it.
  detail->AddColumn("LAYERTYPE", "Тип слоя", 80)->SetVisible(false);
  // Each navigator button is one bit at the position of its number; the set holds the four moves
  // and no editing button.
  constexpr unsigned kMoves = (1u << nbFirst) | (1u << nbPrior) | (1u << nbNext) | (1u << nbLast);
  // Nothing to save in a read-only handbook.
  ApplyButton()->SetVisible(false);
  CancelUpdatesButton()->SetVisible(false);
  NavigatorNo(0)->SetVisibleButtons(kMoves);
  NavigatorNo(1)->SetVisibleButtons(kMoves);
  // The flat list on the view page.
  linear_ = new TCoolGrid();
  linear_->SetName("cgLinear");
  linear_->SetParent(ViewPage());
  linear_->SetAlign(alClient);
  linear_->SetReadOnly(true);
  ShowAsCode(linear_->AddColumn("LAYERTYPE", "Тип слоя", 85));
  linear_->AddColumn("NAME", "Имя слоя", 420);
  linear_->AddColumn("Alias", "Алиас", 420);
  linear_->OnSortByColumns = [this](TCoolGrid*, const std::vector<TColumn*>& columns, bool& handled) {
    SortLinear(columns);
    handled = true;
  };
  // The bottom tabs, none chosen at start.
  tabs_ = new TTabControl();
  tabs_->SetName("tsMain");
  tabs_->SetParent(BottomPanel());
  tabs_->SetBounds(4, 4, 220, 30);
  tabs_->SetTabs({"Дерево", "Линейно"});
  // With -1 neither tab is marked until the user picks one or ChangeTab is called.
  tabs_->SetTabIndex(-1);
  tabs_->OnChange = [this](TControl*) { ChangeTab(tabs_->TabIndex()); };
}

// The flat grid and the tree maker refer to a dataset and a column obtained from the base form.
// The base is destroyed after this body, so both references are dropped while their targets still
// exist.
TaxLayerHandBook::~TaxLayerHandBook() {
  if (linear_) linear_->SetDataSet(nullptr);
  tree_.reset();
}

void TaxLayerHandBook::Register(TComServerObject& server) {
  TClassInfo info;
  info.className = "TaxLayerHandBook";
  info.clsid = kClsidLayerHandBook;
  info.description = "Справочник слоев";
  TaxBaseForm::Register(std::move(info), server, ThreadingModel::Single, [](TComServerObject* s) {
    // The cast names the base through which the form is handed out as IInterface; the modal
    // registration at the end of the file goes through IModalForm instead.
    return Ptr<IInterface>(static_cast<IProjectSection*>(new TaxLayerHandBook(s)));
  });
}

void TaxLayerHandBook::defineFields() {
  Define(*CaptionSet(), TypeFields());
  Define(*DataSetNo(1), LayerFields());
}

void TaxLayerHandBook::labelFields() {
  Label(*CaptionSet(), TypeFields());
  Label(*DataSetNo(1), LayerFields());
}

// The flat list has no detail of its own to choose, so it reports detail 0, which is the layer set
// it shows.
int TaxLayerHandBook::ActiveDetailNumber() { return viewActive_ ? 0 : TaxMasterDetail::ActiveDetailNumber(); }

// Accepts -1 up to detailCount_ - 1, and also 0 when detailCount_ is 0. That exception keeps the
// layer grid reachable during EditCurrent, which sets the count to 0 for the time of the edit;
// index 1 raises in both states.
void TaxLayerHandBook::GetDetailGrid(int index, TStaticSet*& dataSet, TCoolGrid*& grid) {
  if (index < -1 || (index >= detailCount_ && !(index == 0 && detailCount_ == 0)))
    throw Exception("GetDetailGrid: Выход индекса за диапазон значений! (" + std::to_string(index) + ")");
  TaxMasterDetail::GetDetailGrid(index, dataSet, grid);
}

// The order matters: the types are read, the tree is built and a type made current, and only then
// are the layers read and filtered by that type. The caption grid is disabled meanwhile and
// enabled again on failure as well as on success. The flag reading_ is likewise lowered on both
// paths around the tree work.
void TaxLayerHandBook::OpenCaption() {
  TCoolGrid* captions = GridNo(0);
  captions->SetEnabled(false);
  try {
    TStaticSet& types = *CaptionSet();
    // On a repeated opening the old tree is reset before its rows are replaced by the new read.
    if (tree_ && types.Active()) {
      reading_ = true;
      try {
        tree_->ResetTree(false);
      } catch (...) {
        reading_ = false;
        throw;
      }
      reading_ = false;
    }
    ReadDataSet(0);
    labelFields();
    // The tree maker is created on the first opening and reused later, which is why the reset
    // above tests for it.
    if (!tree_) {
      tree_ = std::make_unique<TTreeMaker>(treeColumn_, types.FieldByName("Data"), LevelMask(kTypeMask));
      tree_->CodeFieldName = "ID";
      tree_->NameFieldName = "NAME";
    }
    reading_ = true;
    try {
      tree_->BuildTree(true);
      ExpandTypes();
    } catch (...) {
      reading_ = false;
      throw;
    }
    reading_ = false;
    ReadDataSet(1);
    labelFields();
    linear_->SetDataSet(nullptr);
    linear_->SetDataSet(DataSetNo(1));
    // Applies the filter for the type that ExpandTypes left current and attaches the detail grid
    // again.
    OpenDetail(0);
  } catch (...) {
    captions->SetEnabled(true);
    throw;
  }
  captions->SetEnabled(true);
}

// Every node of the types' tree open and the first type (not a group the
// tree inserted) current: the types' codes run to the last level of the
// mask, so a tree opened to its first level alone would hide them.
void TaxLayerHandBook::ExpandTypes() {
  TStaticSet& types = *CaptionSet();
  TSector* node = types.Relation().FindSector("Data");
  if (!node) return;
  // With the filter on, hidden nodes would be missing from the walk. The buffers are collected
  // before anything is written because Data is part of the index, and changing it during the walk
  // could reorder the rows being visited.
  types.SetFiltered(false);
  std::vector<TRecordBuffer> all;
  for (int i = 0; i < types.VisibleCount(); ++i) all.push_back(types.VisibleBuffer(i));
  // Without an ID field no row counts as a twin and the search below finds no type, so the first
  // row becomes current.
  TSector* code = types.Relation().FindSector("ID");
  // A group the tree inserted under the code of a type that is there (the
  // ancestors of a type coded on the last level are all the root's code)
  // stays hidden.
  std::set<std::int64_t> real;
  for (TRecordBuffer b : all)
    if (TTreeMakerBase::Kind(node->GetBufInt64(b)) != 1 && code) real.insert(code->GetBufInt64(b));
  for (TRecordBuffer b : all) {
    const std::int64_t v = node->GetBufInt64(b);
    // State 1 turns into 2, the open state; other states are kept.
    const int state = TTreeMakerBase::NodeState(v) == 1 ? 2 : TTreeMakerBase::NodeState(v);
    const bool twin = TTreeMakerBase::Kind(v) == 1 && code && real.count(code->GetBufInt64(b)) > 0;
    // Packs the node value back into decimal digits: level in the thousands, state in the
    // hundreds, kind in the tens, visibility in the units. A type at level 2 with state 1 and kind
    // 0 becomes 2000 + 200 + 0 + 1 = 2201. An inserted group (kind 1) there that repeats a real
    // type's code becomes 2210, and its final 0 hides it.
    node->SetBufInteger(b, TTreeMakerBase::Level(v) * 1000 + state * 100 + TTreeMakerBase::Kind(v) * 10 + (twin ? 0 : 1));
  }
  // The node values were written straight into the buffers, so the filter is turned on again and
  // the view refreshed before the cursor moves over it.
  types.SetFiltered(true);
  types.RefreshView();
  // The first type of its own (not the root, not a group).
  for (types.First(); !types.Eof(); types.Next()) {
    const TRecordBuffer b = types.ActiveBuffer();
    if (TTreeMakerBase::Kind(node->GetBufInt64(b)) != 1 && code && code->GetBufInt64(b) != 0) return;
  }
  // Reached when there are only groups and the root.
  types.First();
}

// The one place that ties the layers to the page shown. The flat list drops the filter, text
// included, so that a type's filter does not linger there.
void TaxLayerHandBook::filterLayers() {
  TStaticSet& layers = *DataSetNo(1);
  if (!layers.Active()) return;
  if (viewActive_) {
    layers.SetFiltered(false);
    layers.SetFilter("");
    return;
  }
  TStaticSet& types = *CaptionSet();
  TField* id = types.Active() ? types.FindField("ID") : nullptr;
  // With no current type the filter becomes "LayerType=-1" instead of an empty text, which would
  // let the layers of other types through.
  const std::string type = id && !types.IsEmpty() && !id->IsNull() ? std::to_string(id->AsLargeInt()) : "-1";
  layers.SetFilter("LayerType=" + type);
  layers.SetFiltered(true);
}

// The common refresh after opening, a tab change, an edit or a pick. It ends on the first layer,
// so a caller that wants a certain layer must locate it afterwards.
void TaxLayerHandBook::OpenDetail(int index) {
  if (index != 0) return;
  filterLayers();
  // The grid shows the filtered rows once its data is attached again.
  TCoolGrid* grid = GridNo(1);
  grid->SetDataSet(nullptr);
  grid->SetDataSet(DataSetNo(1));
  DataSetNo(1)->First();
}

// Replaces the filter by type until the next OpenDetail sets its own again. A text of blanks alone
// turns filtering off.
void TaxLayerHandBook::SetLayersFilter(const std::string& filter) {
  TStaticSet& layers = *DataSetNo(1);
  layers.SetFilter(filter);
  layers.SetFiltered(!Trim(filter).empty());
}

void TaxLayerHandBook::ChangeTab(int tab) {
  // Set before OpenDetail, because filterLayers decides by this flag. Only tab 1 selects the flat
  // list; another value, -1 included, leads to the tree page.
  viewActive_ = tab == 1;
  MainPages()->SetActivePage(viewActive_ ? ViewPage() : EditPage());
  // A call from OnChange arrives with the tab already selected, so the index is set only when
  // ChangeTab is called from code.
  if (tabs_->TabIndex() != tab) tabs_->SetTabIndex(tab);
  OpenDetail(0);
}

// Sorts through the dataset's index: columns NAME and Alias give "NAME;Alias", and an empty
// selection clears the order. Since both pages use this dataset, the order also holds for the
// layers under a type.
void TaxLayerHandBook::SortLinear(const std::vector<TColumn*>& columns) {
  std::vector<std::string> names;
  for (TColumn* c : columns)
    if (c) names.push_back(c->FieldName);
  DataSetNo(1)->SetIndexFieldNames(Join(names, ";"));
}

// The detail count is 0 while the edit runs and returns to 1 whether it succeeds or raises. The
// layers are refreshed only after success, and an empty function goes straight to that refresh.
void TaxLayerHandBook::EditCurrent(const std::function<void()>& edit) {
  detailCount_ = 0;
  try {
    if (edit) edit();
  } catch (...) {
    detailCount_ = 1;
    throw;
  }
  detailCount_ = 1;
  OpenDetail(0);
}

void TaxLayerHandBook::InitializeItf() {
  // The bottom panel with the tab set is shown.
  BottomPanel()->SetVisible(true);
  tabs_->SetVisible(true);
}

void TaxLayerHandBook::TemplatePrimary(AutoVariant& result) {
  OpenCaption();
  // Set only once the opening has succeeded; if OpenCaption raises, the caller's result is
  // untouched.
  result = AutoVariant(true);
}

// Takes the Id of a layer or of a type. Layers are searched first, so a number found in both sets
// selects the layer. The flat list has no types to go to and accepts a layer's Id alone.
void TaxLayerHandBook::TakePick(std::int64_t id) {
  TStaticSet& types = *CaptionSet();
  TStaticSet& layers = *DataSetNo(1);
  if (!types.Active() || !layers.Active()) OpenCaption();
  const Variant key(static_cast<long long>(id));
  // The layer's type in the tree (its ancestors opened), then the layer.
  layers.SetFiltered(false);
  // Searched with the filter off, since the layer may belong to a type other than the current one.
  const bool layer = layers.Locate("ID", key);
  const Variant type = layer ? layers.FieldByName("LAYERTYPE")->AsVariant() : key;
  if (!viewActive_) {
    // The type may lie under a closed node, where the filter hides it, so it is located unfiltered
    // and its ancestors are opened.
    types.SetFiltered(false);
    const bool found = types.Locate("ID", type);
    if (found && tree_) tree_->ExpandToCurrentRecord();
    types.SetFiltered(true);
    // Located a second time because turning the filter on again can move the current row.
    if (found) types.Locate("ID", type);
    if (!found && !layer) {
      // Puts back the layer filter that was turned off for the search before the error leaves the
      // form.
      OpenDetail(0);
      throw EModalFormError("", "ShowModal", Caption() + ": нет слоя или типа слоя с ID=" + std::to_string(id));
    }
  } else if (!layer) {
    OpenDetail(0);
    throw EModalFormError("", "ShowModal", Caption() + ": нет слоя с ID=" + std::to_string(id));
  }
  OpenDetail(0);
  // Has to follow OpenDetail, which filters by the newly current type and then goes to the first
  // row.
  if (layer) layers.Locate("ID", key);
}

// ---------------------------------------------------------------------------
// The enumerations

TaxEnums::TaxEnums(TComServerObject* server) : TaxMasterDetail(server, 1) {
  Form()->SetName("axEnums");
  Form()->SetCaption("Перечисления");
  Form()->SetBounds(0, 0, 760, 520);
  // The field names must match the columns of the scripts below, and the "~" parameters there use
  // the same names.
  TStaticSet& enums = *CaptionSet();
  enums.AddFieldDef("ID", TFieldType::ftInteger);
  enums.AddFieldDef("NAME", TFieldType::ftString, 255, true);
  enums.AddFieldDef("FACIALACCCLS", TFieldType::ftInteger);
  for (const char* f : {"SENDERID", "SENDERRECORDID", "CRYPTOSTATUS"}) enums.AddFieldDef(f, TFieldType::ftInteger);
  enums.AddFieldDef("CREATEDATE", TFieldType::ftDateTime);
  enums.AddFieldDef("CREATERUSER", TFieldType::ftString, 15);
  enums.AddFieldDef("UPDATEDATE", TFieldType::ftDateTime);
  enums.AddFieldDef("UPDATERUSER", TFieldType::ftString, 15);
  TStaticSet& values = *DataSetNo(1);
  for (const char* f : {"ID", "ENUMREF"}) values.AddFieldDef(f, TFieldType::ftInteger);
  values.AddFieldDef("VAL", TFieldType::ftInteger, 0, true);
  values.AddFieldDef("NAME", TFieldType::ftString, 255, true);
  for (const char* f : {"SENDERID", "SENDERRECORDID"}) values.AddFieldDef(f, TFieldType::ftInteger);
  values.AddFieldDef("CREATEDATE", TFieldType::ftDateTime);
  values.AddFieldDef("CREATERUSER", TFieldType::ftString, 15);
  values.AddFieldDef("UPDATEDATE", TFieldType::ftDateTime);
  values.AddFieldDef("UPDATERUSER", TFieldType::ftString, 15);
  // Names and values are bound ("~"), never put into the text.
  SetScript(0,
            "[PumpData] {select ID, NAME, FACIALACCCLS, SENDERID, SENDERRECORDID, CRYPTOSTATUS, CREATEDATE, "
            "CREATERUSER, UPDATEDATE, UPDATERUSER from ENUMS order by NAME, ID}\n"
            "[InsertData] {insert into ENUMS (ID, NAME, FACIALACCCLS) values (~ID, ~NAME, ~FACIALACCCLS)}\n"
            "[ModifyData] {update ENUMS set NAME = ~NAME, FACIALACCCLS = ~FACIALACCCLS where (ID = ~ID)}\n"
            "[DeleteData] {delete from ENUMS where (ID = ~ID)}");
  // The values are read for one enumeration at a time through ~MasterID, unlike the layers above.
  // The insert and update texts write only ID, ENUMREF, VAL and NAME; the sender and audit fields
  // are just read, so a further field to be stored must be added to both texts.
  SetScript(1,
            "[PumpData] {select ID, ENUMREF, VAL, NAME, SENDERID, SENDERRECORDID, CREATEDATE, CREATERUSER, "
            "UPDATEDATE, UPDATERUSER from ENUMVALUES where ENUMREF = ~MasterID order by VAL, ID}\n"
            "[InsertData] {insert into ENUMVALUES (ID, ENUMREF, VAL, NAME) values (~ID, ~ENUMREF, ~VAL, ~NAME)}\n"
            "[ModifyData] {update ENUMVALUES set ENUMREF = ~ENUMREF, VAL = ~VAL, NAME = ~NAME where (ID = ~ID)}\n"
            "[DeleteData] {delete from ENUMVALUES where (ID = ~ID)}");
  TCoolGrid* captions = GridNo(0);
  captions->AddColumn("NAME", "Имя перечисления", 400);
  captions->AddColumn("FACIALACCCLS", "Лицевой счет владельца", 200);
  TCoolGrid* detail = GridNo(1);
  detail->AddColumn("VAL", "Значение перечисляемого типа", 220);
  detail->AddColumn("NAME", "Название значения", 300);
}

void TaxEnums::Register(TComServerObject& server) {
  TClassInfo info;
  info.className = "TaxEnums";
  info.clsid = kClsidEnums;
  info.description = "Перечисления";
  TaxBaseForm::Register(std::move(info), server, ThreadingModel::Single, [](TComServerObject* s) {
    return Ptr<IInterface>(static_cast<IProjectSection*>(new TaxEnums(s)));
  });
}

// Ties a new value to the current enumeration. Without ENUMREF the row would not match the
// condition ENUMREF = ~MasterID and would be missing from the next read.
void TaxEnums::InitPKDetail(int, TStaticSet& detail) {
  TStaticSet& enums = *CaptionSet();
  detail.FieldByName("ENUMREF")->SetValue(enums.FieldByName("ID")->AsVariant());
}

// ---------------------------------------------------------------------------

void RegisterLayerAdminModalForms() {
  // The data engine's editions open the layer handbook by their constants:
  // the one of the first edition is this form's class, the other one is
  // registered in the host's modal forms.
  RegisterModalForm("fLayerHandbook_Kelv", Class_fLayerHandbook_Kelv, [] {
    // Runs on each request, so a caller gets a new form, and ComServer() is asked at that moment
    // and not at registration.
    return Ptr<IModalForm>(static_cast<IModalForm*>(new TaxLayerHandBook(ComServer())));
  });
}

}  // namespace vt::la
