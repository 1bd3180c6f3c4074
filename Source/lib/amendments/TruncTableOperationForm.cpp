/*
 * Builds the operations panel and keeps it in step with the operations layer. The constructor
 * creates the controls and the panel's own dataset, then FormCreate loads the pictures and makes
 * the links and views. Set_OpersList leads to UpdateUI, which binds the grid on the first layer,
 * lets PrepareGrid trim it and reloads ssOperations_. From then on the grid works on the layer's
 * dataset, where moving an operation swaps order numbers, while pictures and hints are worked out
 * from the current record.
 */
#include "lib/amendments/TruncTableOperationForm.h"

#include "lib/foundation/ObjectsBindDef.h"
#include "lib/handbooks/HandbookLink.h"
#include "lib/layer/Layer.h"
#include "lib/screens/GridViews.h"
#include "lib/screens/PictureCollections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"

#include <QFontMetrics>
#include <algorithm>
#include "platform/text/Text.h"

namespace vt {

namespace {

// The title row of the operations grid: size 5 as the form sets it, never
// lower than one line of the title's text, so the titles are not cut.
int OperationsTitleHeight(const TCoolGrid& grid) {
  constexpr int kTitleSize = 5;
  // A font 15 pixels high gives max(5, 21) = 21, so the row follows the font rather than the
  // constant.
  return std::max(kTitleSize, grid.fontMetrics().height() + 6);
}


// Columns of the layer's dataset, not of ssOperations_, which has its own names. kSubTypeLink is
// no column: it is the linked field asked from the layer's customizer, while kSubTypeField holds
// the code to look up.
constexpr const char* kOrderField = "НомерОперации";
constexpr const char* kIdField = "Ид";
constexpr const char* kNameField = "ИмяОперации";
constexpr const char* kSubTypeField = "ПодТипОперации";
constexpr const char* kSubTypeLink = "ПодТипОперацииПоправки";
constexpr const char* kShownField = "Показать_Скрыть";

// The image number is a position in ilOperList_, so it has to follow the order in which the
// constructor adds the glyphs.
TToolButton* button(TToolBar* bar, const char* name, const char* caption, const char* hint, int image) {
  auto* b = NewControl<TToolButton>(bar, name);
  b->SetCaption(caption);
  b->SetHint(hint);
  b->SetShowHint(true);
  b->SetImageIndex(image);
  return b;
}

// The options both grids share; the operations grid adds its row marks.
constexpr unsigned kOperationGridOptions = cgoRowSelect | cgoMultiSelect;

// The text a column shows for the record being read.
std::string columnText(TColumn* column) {
  // A missing column gives an empty text, so callers may pass the result of a column lookup
  // unchecked. The column's own OnGetText runs last and can replace the field's display text,
  // which keeps the hint equal to what the cell shows.
  if (!column) return {};
  TField* field = column->Field();
  std::string text = field ? field->DisplayText() : std::string();
  if (column->OnGetText) column->OnGetText(column, text);
  return text;
}

}  // namespace

TTruncTableOperationForm::TTruncTableOperationForm() {
  SetName("TruncTableOperationForm");
  SetCaption("");
  SetBevelOuter(bvNone);
  SetAlign(alClient);
  SetColor(clBtnFace);
  resize(182, 562);
  panelOperations = NewControl<TPanel>(this, "panelOperations");
  panelOperations->SetCaption("");
  panelOperations->SetBevelOuter(bvNone);
  panelOperations->SetAlign(alClient);

  // Button pictures: up, down, delete, show, hide, recalculate.
  ilOperList_ = std::make_unique<TImageList>(16, 16);
  // The position in this array is the image index given to button() below: 0 is the up arrow, 5
  // the equals sign. Inserting a glyph in the middle shifts the pictures of the buttons after it.
  const struct {
    int color;
    const char* letter;
  } glyphs[] = {{clBlue, "▲"}, {clBlue, "▼"}, {clRed, "✕"}, {clGreen, "+"}, {clGray, "−"}, {clTeal, "="}};
  for (const auto& g : glyphs) ilOperList_->AddGlyph(g.color, g.letter);
  tbOperList = NewControl<TToolBar>(panelOperations, "tbOperList");
  tbOperList->SetAlign(alTop);
  tbOperList->SetFlat(true);
  tbOperList->SetEdgeBorders(ebLeft | ebTop | ebRight | ebBottom);
  tbOperList->SetImages(ilOperList_.get());
  tbOperList->SetShowHint(true);
  btnUpOper = button(tbOperList, "btnUpOper", "▲", "Поднять операцию", 0);
  btnDownOper = button(tbOperList, "btnDownOper", "▼", "Опустить операцию", 1);
  btnDelOper = button(tbOperList, "btnDelOper", "✕", "Удалить операцию", 2);
  btnShowOpers = button(tbOperList, "btnShowOpers", "Показать", "Показать операции", 3);
  btnHideOpers = button(tbOperList, "btnHideOpers", "Скрыть", "Скрыть операции", 4);
  btnRecalcOper = button(tbOperList, "btnRecalcOper", "Пересчитать", "Пересчитать операцию", 5);

  // The properties grid at the bottom, the splitter above it, the
  // operations in the rest.
  cgOpersProperties = NewControl<TCoolGrid>(panelOperations, "cgOpersProperties");
  cgOpersProperties->SetAlign(alBottom);
  cgOpersProperties->resize(cgOpersProperties->width(), 200);
  cgOpersProperties->SetOptions(kOperationGridOptions);
  Splitter1 = NewControl<TSplitter>(panelOperations, "Splitter1");
  Splitter1->SetAlign(alBottom);
  Splitter1->resize(Splitter1->width(), 3);
  cgOperations = NewControl<TCoolGrid>(panelOperations, "cgOperations");
  cgOperations->SetAlign(alClient);
  cgOperations->SetOptions(kOperationGridOptions);
  cgOperations->SetShowHint(true);
  cgOperations->SetTitleHeight(OperationsTitleHeight(*cgOperations));
  cgOperations->SetRowHeight(16);
  // The design column, until the grid is bound to the operations.
  TColumn* name = cgOperations->AddColumn("Name", "", 176);
  name->WordWrap = true;
  // Only moving is done by the form itself. Delete, show and hide get their handlers from
  // TTruncTableOperationFormView, which also replaces the recalculate handler set here.
  btnUpOper->OnClick = [this](TControl*) { MoveOperation(-1); };
  btnDownOper->OnClick = [this](TControl*) { MoveOperation(1); };
  btnRecalcOper->OnClick = [this](TControl*) { Recalculate(); };

  // The names must match the left-hand sides of kOperationsMapping, through which UpdateUI fills
  // the rows. State is not in that mapping, so a reload brings no value for it.
  ssOperations_ = Make<TStaticSet>();
  ssOperations_->AddFieldDef("ID", TFieldType::ftInteger);
  ssOperations_->AddFieldDef("Name", TFieldType::ftString, 255);
  ssOperations_->AddFieldDef("Show", TFieldType::ftInteger);
  ssOperations_->AddFieldDef("State", TFieldType::ftInteger);
  ssOperations_->AddFieldDef("Type", TFieldType::ftInteger);
  ssOperations_->AddFieldDef("OrderNumber", TFieldType::ftInteger);
  ssOperations_->SetCachedUpdates(true);
  ssOperations_->Open();
  ssOperations_->FieldByName("ID")->SetVisible(false);
  ssOperations_->FieldByName("Show")->SetVisible(false);
  FormCreate();
}

// Runs at the end of the constructor, because it needs ssOperations_ and both grids to exist
// already.
void TTruncTableOperationForm::FormCreate() {
  ssOperations_->SetIndexFieldNames("OrderNumber");

  // The form's record pictures (hidden, shown), then the collection's.
  ilRecImages_ = std::make_unique<TImageList>(16, 16);
  // The order matters: the shown flag serves directly as the picture index, so 0 must be the
  // hidden picture and 1 the shown one.
  ilRecImages_->AddGlyph(clSilver);
  ilRecImages_->AddGlyph(clGreen);
  TPictureResource* pictures = nullptr;
  try {
    pictures = PictureCollection(kOperationPicturesPath);
    pictures->CheckLoaded();
  } catch (const std::exception&) {
    // Without the collection the subtypes go without pictures.
    pictures = nullptr;
  }
  // Appending puts picture i of the collection at i + 2 of ilRecImages_. The names are kept in the
  // same order, so a position found by name can be turned into a record picture index.
  if (pictures && pictures->Images()) {
    TImageList* source = pictures->Images();
    for (int i = 0; i < source->Count(); ++i) ilRecImages_->Add(source->Icon(i));
    collectionCount_ = source->Count();
    collectionNames_ = pictures->ImageNames();
  }

  Ptr<IObjectsBindDef> def = FindObjectsBindDef(kGridLayerBindName);
  // The exception leaves the constructor, so the destructor's body will not run. Nothing that
  // needs undoing there, such as lending the pictures to the grid, may come before this check.
  if (!def)
    throw EBaseException(ClassName(), "FormCreate", std::string("Не удалось найти связь ") + kGridLayerBindName);
  gridLink_ = Ptr<IObjectsBind>(TStdObjectsBind::Create(def.get()));
  propertiesLink_ = Ptr<IObjectsBind>(TStdObjectsBind::Create(def.get()));
  // The grid takes the pictures once the form is sure to be made.
  cgOperations->SetRecordImages(ilRecImages_.get());

  gridView_ = Make<TCoolGridView>(cgOperations, false);
  propertiesView_ = Make<TCoolGridView>(cgOpersProperties, false);
  FldVisibleList.clear();
}

// The links go first, since a connected link still refers to the grid's view, then the views, and
// last what the grid itself holds. A failing Disconnect is swallowed so that Finalize and the
// remaining steps still run.
TTruncTableOperationForm::~TTruncTableOperationForm() {
  for (Ptr<IObjectsBind>* link : {&gridLink_, &propertiesLink_}) {
    if (!*link) continue;
    try {
      (*link)->Disconnect();
    } catch (const std::exception&) {
      // The grids go with the form.
    }
    if (auto o = Query<IObject>(*link)) o->Finalize();
    *link = nullptr;
  }
  FldVisibleList.clear();
  for (Ptr<TCoolGridView>* view : {&gridView_, &propertiesView_})
    if (*view) {
      (*view)->Finalize();
      *view = nullptr;
    }
  // The picture callback captures this form and the image list is a member that is destroyed right
  // after this body, so the grid has to let go of both now.
  if (cgOperations) {
    cgOperations->OnGetImageIndex = nullptr;
    cgOperations->SetRecordImages(nullptr);
    cgOperations->SetDataSet(nullptr);
  }
}

void TTruncTableOperationForm::Set_OpersList(const Ptr<ILayer>& layer) {
  opersList_ = layer;
  UpdateUI();
}

// Without a layer or its dataset nothing is touched, neither the link nor ssOperations_. The
// binding is done once, the reload on every call.
void TTruncTableOperationForm::UpdateUI() {
  TStaticSet* data = opersList_ ? opersList_->GetData() : nullptr;
  if (!data) return;
  // MoveOperation relies on this index: rows next to each other by record number are neighbours by
  // order number too.
  data->SetIndexFieldNames(kOrderField);
  if (!gridLink_->Connected()) {
    gridLink_->Set_Obj("Модель", Ptr<IInterface>(opersList_));
    gridLink_->Set_Obj("Представление", Ptr<IInterface>(static_cast<IObject*>(gridView_.get())));
    gridLink_->Connect();
    // Has to follow Connect, because it works on the columns and sizes that the binding gives the
    // grid.
    PrepareGrid();
  }
  // Reopening before the pump lets the reload start afresh instead of adding to the former rows.
  // When the layer's dataset is not active, no rows are pumped.
  ssOperations_->Close();
  ssOperations_->Open();
  if (data->Active()) ssOperations_->PumpMappedData(*data, kOperationsMapping, 0, usInserted);
  ssOperations_->ApplyUpdates();
}

void TTruncTableOperationForm::PrepareGrid() {
  // Every listed field keeps its column: a column goes only when no name
  // of the list is its field.
  if (!FldVisibleList.empty()) {
    // Names are compared without regard to case and surrounding blanks. Columns are only hidden
    // here, so listing a field does not bring back a column that was already invisible.
    for (TColumn* c : cgOperations->ActiveColumns()) {
      bool keep = false;
      for (const std::string& name : FldVisibleList) keep = keep || SameText(c->FieldName, Trim(name));
      if (!keep) c->SetVisible(false);
    }
    cgOperations->ColumnsChanged();
  }
  // The layer's grid set-up leaves the panel's own sizes.
  cgOperations->SetTitleHeight(OperationsTitleHeight(*cgOperations));
  cgOperations->SetRowHeight(16);
  // The two numbers are the subtype's picture and the shown flag. A shown operation whose subtype
  // picture has index 5 gives {5, 1}; one with an unknown subtype and an empty flag gives {-1, 0},
  // that is no subtype picture and the hidden mark.
  cgOperations->OnGetImageIndex = [this](TCoolGrid* grid, const TCoolGrid::TImageIndexGiveBack& giveBack) {
    TStaticSet* data = grid->DataSet();
    if (!data || !data->Active() || data->IsEmpty()) return;
    TField* subType = data->FindField(kSubTypeField);
    TField* shown = data->FindField(kShownField);
    giveBack({subType ? GetImageIndexByOperSubType(subType->AsVariant()) : -1,
              shown && !shown->IsNull() ? shown->AsInteger() : 0},
             "");
  };
  if (TColumn* name = cgOperations->ColumnByFieldName(kNameField))
    name->OnGetHint = [this](TColumn*, std::string& hint) { hint = NameHint(); };
}

// Goes from the code to the handbook behind the linked field, from its row to a picture name, and
// from the name to an index. A gap at any step gives -1 rather than an error, as this is called
// while the grid asks for pictures.
int TTruncTableOperationForm::GetImageIndexByOperSubType(const Variant& code) {
  if (!opersList_ || code.IsClear()) return -1;
  Ptr<ILayerCustomizer> customizer = opersList_->GetCustomizer();
  Ptr<IInterface> info = customizer ? customizer->GetLinkedFieldInfo(kSubTypeLink) : nullptr;
  auto* handbook = dynamic_cast<TLayerHandbookObject*>(info.get());
  if (!handbook) return -1;
  // The source has to be opened before its dataset is searched.
  handbook->CheckSourceOpened();
  Ptr<ILayer> source = handbook->GetSourceLayer();
  TStaticSet* codes = source ? source->GetData() : nullptr;
  if (!codes || !codes->Active() || !codes->Locate("Код", code)) return -1;
  const std::string picture = codes->FieldByName("КартинкаИмя")->AsString();
  // The first name that matches, ignoring case, wins. With 10 collection pictures ilRecImages_
  // holds 12, so the name at position 3 gives 3 + 12 - 10 = 5, past the form's own two.
  for (std::size_t i = 0; i < collectionNames_.size(); ++i)
    if (SameText(collectionNames_[i], picture))
      return static_cast<int>(i) + ilRecImages_->Count() - collectionCount_;
  return -1;
}

// A line whose column the grid lacks is left out, except the name line, which then has an empty
// text.
std::string TTruncTableOperationForm::NameHint() {
  auto column = [this](const char* field) { return cgOperations->ColumnByFieldName(field); };
  std::string hint = "Имя операции: " + columnText(column(kNameField)) + "\r\n";
  if (TColumn* author = column("CreaterUser")) hint += "Автор операции: " + columnText(author) + "\r\n";
  TColumn* created = column("CreateDate");
  if (created) hint += "Дата создания операции: " + columnText(created) + "\r\n";
  TColumn* updated = column("UpdateDate");
  if (created && updated) {
    const std::string changed = columnText(updated);
    // The dates are compared as displayed, not as values, so a change that the column's format
    // does not show counts as none and both change lines are dropped.
    if (!changed.empty() && changed != columnText(created)) {
      if (TColumn* updater = column("UpdaterUser")) hint += "Автор последнего изменения: " + columnText(updater) + "\r\n";
      hint += "Дата последнего изменения: " + changed + "\r\n";
    }
  }
  return hint;
}

// Swaps the numbers of two rows and leaves their update statuses as they were. With ids 7 and 9
// numbered 1 and 2, moving 9 up first writes 2 into row 7, then 1 into row 9, and the index shows
// 9 above 7. The cursor ends on the moved operation.
void TTruncTableOperationForm::MoveOperation(int direction) {
  TStaticSet* data = cgOperations->DataSet();
  if (!data || !data->Active() || data->IsEmpty() || !data->FindField(kOrderField)) return;
  data->DisableControls();
  data->DisableEvents({ekCursorMove});
  // Turns events and controls back on at every exit, the early returns and exceptions included.
  struct TEnableAgain {
    TStaticSet* data;
    ~TEnableAgain() {
      data->EnableEvents({ekCursorMove});
      data->EnableControls();
    }
  } enableAgain{data};
  const int row = data->RecNo();
  // Record numbers start at 1, so with 5 rows row 1 cannot go up and row 5 cannot go down.
  if (direction < 0 ? row <= 1 : row >= data->RecordCount()) return;

  TField* id = data->FieldByName(kIdField);
  TField* number = data->FieldByName(kOrderField);
  // What the two rows were, to put back when the swap fails half way.
  struct TRowState {
    std::int64_t id = 0;
    Variant number;
    int status = usUnmodified;
    // Set together with the other three values, so restore skips a row that was not read before
    // the failure.
    bool known = false;
  } first, second;
  // Finds the row by id, because its position depends on the number being changed. The status is
  // put back even when the number is already right, since the row may have been posted before.
  auto restore = [&](const TRowState& r) {
    if (!r.known || !data->LocateInt(id->FieldName(), r.id)) return;
    if (!(number->AsVariant() == r.number)) {
      data->Edit();
      number->SetValue(r.number);
      data->Post();
    }
    data->SetUpdateStatus(r.status);
  };

  // The guard above does not close this, so the refusal, the success and the failure path each
  // call EndUpdate themselves.
  data->BeginUpdate();
  try {
    first = {id->AsLargeInt(), number->AsVariant(), data->UpdateStatus(), true};
    data->SetRecNo(row + direction);
    const std::int64_t neighbour = id->AsLargeInt();
    // Only a move up asks for permission. The cursor already stands on the upper neighbour, so the
    // question is about that row, the one to be pushed down.
    if (direction < 0) {
      Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(opersList_))},
                                         {"ИмяПоля", Variant(kNameField)},
                                         {"ЭтоТекущаяЗапись", Variant(true)}});
      if (opersList_) opersList_->FireEvent("МожноРедактироватьПоле", bag.get());
      // No handler answering, the layer answers itself (a layer fires an
      // event only to the handlers connected to it).
      bool allowed = false;
      // An answer left in the bag decides. Without one a TLayer is asked directly, and any other
      // layer leaves the move refused.
      if (bag->CheckValue("Результат"))
        allowed = bag->Get_Value("Результат").AsBool();
      else if (auto* layer = dynamic_cast<TLayer*>(opersList_.get()))
        allowed = layer->CanModifyField(kNameField, true);
      if (!allowed) {
        data->EndUpdate();
        data->LocateInt(id->FieldName(), neighbour);
        return;
      }
    }
    second = {neighbour, number->AsVariant(), data->UpdateStatus(), true};
    data->Edit();
    number->SetValue(first.number);
    data->Post();
    // Posting a new number can shift the row in the index, and for a moment both rows carry the
    // same number, so each is found again by id before its status is set.
    if (!data->LocateInt(id->FieldName(), second.id))
      throw EBaseException(ClassName(), "MoveOperation", "операция " + std::to_string(second.id) + " не найдена");
    data->SetUpdateStatus(second.status);
    if (!data->LocateInt(id->FieldName(), first.id))
      throw EBaseException(ClassName(), "MoveOperation", "операция " + std::to_string(first.id) + " не найдена");
    data->Edit();
    number->SetValue(second.number);
    data->Post();
    data->SetUpdateStatus(first.status);
    data->EndUpdate();
    data->LocateInt(id->FieldName(), first.id);
  } catch (...) {
    // Only the two rows go back as they were; other pending edits stay.
    if (data->State() == TDataSetState::dsEdit || data->State() == TDataSetState::dsInsert) data->Cancel();
    // A failure while restoring is swallowed so that the caller gets the first exception, the one
    // that explains what went wrong.
    try {
      restore(second);
      restore(first);
    } catch (...) {
    }
    data->EndUpdate();
    if (first.known) data->LocateInt(id->FieldName(), first.id);
    throw;
  }
}

}  // namespace vt
