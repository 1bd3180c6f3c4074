// Handbook editing in a layer grid: the columns' edit buttons choose a value
// from the field's handbook (one record, copied into the current record and
// in plane view onto the selected rows, or several, each filling a row of its
// own), and fields without a handbook get a text editor.

#include <QRegularExpression>
#include <QString>
#include <algorithm>

#include "lib/behaviour/LayerCustomizer.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/handbooks/HandbookLink.h"
#include "lib/handbooks/HostLinkedFields.h"
#include "lib/layer/LayerFieldTypes.h"
#include "lib/screens/MultiNumericEdit.h"
#include "platform/controls/Forms.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/ControlAdapters.h"
#include "platform/grid/EnterTextDialog.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kEditButtonEvent = "НажатиеКнопкиРедактирования";
// A field of this type without a handbook gets the multi-number editor; its column's read-only
// flag is not consulted for it.
constexpr int kMultiNumberType = 20;
// Fields of this type take their values from a generator, so a copied row must not inherit the
// first row's value.
constexpr int kGeneratedType = 15;

// Null at any step (no layer, no description, no fields) comes back as null, so callers test one
// result instead of the whole chain.
Ptr<ILayerFieldsDescription> DescribedFields(ILayer* layer) {
  Ptr<ILayerDescription> d = layer ? layer->GetDescription() : nullptr;
  return d ? d->GetFieldsDescription() : nullptr;
}

// Keeps the cursor of a fields description.
class TKeepFieldsCursor {
 public:
  // The position is taken only from an open, non-empty dataset. Otherwise the mark stays NoBuffer
  // and the destructor moves nothing.
  explicit TKeepFieldsCursor(ILayerFieldsDescription* f) : ds_(f ? f->GetData() : nullptr) {
    if (ds_ && ds_->Active() && !ds_->IsEmpty()) mark_ = ds_->GetBookmark();
  }
  // The record may have gone in the meantime, hence the validity test. Exceptions are swallowed
  // because this can run while another one unwinds, where a second throw would end the process.
  ~TKeepFieldsCursor() {
    try {
      if (ds_ && mark_ != NoBuffer && ds_->BookmarkValid(mark_)) ds_->GotoBookmark(mark_);
    } catch (...) {
    }
  }
  TKeepFieldsCursor(const TKeepFieldsCursor&) = delete;
  TKeepFieldsCursor& operator=(const TKeepFieldsCursor&) = delete;

 private:
  TStaticSet* ds_;
  TBookmark mark_ = NoBuffer;
};

}  // namespace

// Rows without an "ID" field or with a null one are skipped, so the result can be shorter than the
// selection, or empty.
std::vector<Variant> GetSelectionRecordID(TCoolGrid& grid) {
  std::vector<Variant> ids;
  grid.ForSelection([&](TStaticSet& data) {
    if (TField* id = data.FindField("ID"); id && !id->IsNull()) ids.push_back(id->Value());
  });
  return ids;
}

bool HasRequiredValues(TStaticSet& data, ILayerFieldsDescription& fields, const std::string& fieldName) {
  TKeepFieldsCursor keep(&fields);
  // Zero means the field is not described; the link test below must then be off, since 0 is also
  // what an unlinked field reports.
  int handbookId = 0;
  if (fields.Find(fieldName)) handbookId = fields.GetId();
  for (fields.First(); !fields.GetEOF(); fields.Next()) {
    if (!fields.GetRequired()) continue;
    const std::string name = fields.GetFieldName();
    // These are the fields the coming choice is expected to fill, so their being empty must not
    // block it.
    if (SameText(name, fieldName) || (handbookId != 0 && fields.GetLinkedField() == handbookId)) continue;
    // A described field that the dataset does not hold counts as satisfied.
    TField* f = data.FindField(name);
    if (f && (f->IsNull() || f->AsString().empty())) return false;
  }
  return true;
}

void CopyRecordForMultiselect(TStaticSet& data, IList& selection, TLayerDataLinkedInfo& info,
                              TLayerCustomizer* customizer) {
  if (selection.Count() == 0) return;
  // Taken before the first SetValues, so the copies start from the row as it was before the
  // choice. The index is the dataset's field index, shared with the copied flags.
  std::vector<Variant> snapshot;
  for (int i = 0; i < data.FieldCount(); ++i) snapshot.push_back(data.Fields(i)->Value());
  Ptr<ILayerDescription> description = customizer ? customizer->GetDescription() : nullptr;
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  // Which fields a copy takes from the first row.
  std::vector<bool> copied(static_cast<std::size_t>(data.FieldCount()), false);
  for (int i = 0; i < data.FieldCount(); ++i) {
    TField* f = data.Fields(i);
    // Fields without a sector and calculated fields stay false and are never written in a copy.
    if (!f->Sector() || f->Calculated()) continue;
    if (!fields) {
      copied[static_cast<std::size_t>(i)] = true;
      continue;
    }
    // Find moves the shared cursor of the description, so it is put back after each field.
    TKeepFieldsCursor keep(fields.get());
    if (!fields->Find(f->FieldName()))
      copied[static_cast<std::size_t>(i)] = true;
    else
      copied[static_cast<std::size_t>(i)] = fields->GetFieldRole() > 0 && fields->GetFieldType() != kGeneratedType;
  }
  info.SetCurrentDataset(&data);
  // Runs on every way out, including the early return for one record and an exception, so the info
  // never keeps a dataset it should no longer write to. EnableControls is called only if
  // DisableControls was reached.
  struct TDone {
    TLayerDataLinkedInfo& info;
    TStaticSet& data;
    bool controls = false;
    ~TDone() {
      info.SetCurrentDataset(nullptr);
      if (controls) data.EnableControls();
    }
  } done{info, data};
  info.SetValues(selection.Get(0).AsItf<IEntity>());
  // One chosen record ends here: nothing is appended and Post is not called. With three chosen,
  // the first fills the current row, the other two get appended rows, and the single Post follows
  // the loop.
  if (selection.Count() < 2) return;
  data.DisableControls();
  done.controls = true;
  for (int r = 1; r < selection.Count(); ++r) {
    data.Append();
    {
      // With events suspended the field-change and validation handlers return at once, so copying
      // one field does not recompute or clear others half-way. The earlier flag is restored rather
      // than set to false, which keeps a suspension begun by the caller.
      const bool suspended = customizer && customizer->GetEventsSuspended();
      if (customizer) customizer->SetEventsSuspended(true);
      try {
        // Empty snapshot values are skipped, so whatever Append put into such a field stays.
        for (int i = 0; i < data.FieldCount(); ++i)
          if (copied[static_cast<std::size_t>(i)] && !snapshot[static_cast<std::size_t>(i)].IsClear())
            SetStoredValue(*data.Fields(i), snapshot[static_cast<std::size_t>(i)]);
      } catch (...) {
        if (customizer) customizer->SetEventsSuspended(suspended);
        throw;
      }
      if (customizer) customizer->SetEventsSuspended(suspended);
    }
    // Comes after the copy, so the chosen record's values win over the copied ones.
    info.SetValues(selection.Get(r).AsItf<IEntity>());
  }
  data.Post();
}

bool ChangeAllLinkedForPlaneView(TLinkedFieldInfo& info, TStaticSet& data, const std::vector<Variant>& ids) {
  // No rows to change counts as success; an info without links is the one case that answers false.
  if (ids.empty()) return true;
  if (info.Links().empty()) return false;
  // Values are held by copy next to their fields, because the fields read another record as soon
  // as Locate moves the cursor.
  std::vector<std::pair<TField*, Variant>> values;
  for (const auto& link : info.Links())
    if (TField* f = data.FindField(link->FieldName)) values.push_back({f, f->Value()});
  if (TField* parent = data.FindField(info.ParentField())) values.push_back({parent, parent->Value()});
  // During an insert the cursor must not move, so the values go into the new record alone and the
  // identifiers are ignored.
  if (data.State() == TDataSetState::dsInsert) {
    for (auto& [f, v] : values) SetStoredValue(*f, v);
    return true;
  }
  // Pending changes must be settled before Locate leaves the record.
  data.CheckBrowseMode();
  for (const Variant& id : ids) {
    // An identifier not found in the present view is passed over, which is why the caller resets
    // the view first.
    if (!data.Locate("ID", id)) continue;
    data.Edit();
    // Null is compared separately from the value, so a change between null and a value that
    // compares equal is still written.
    for (auto& [f, v] : values)
      if (!(f->Value() == v) || f->IsNull() != v.IsClear()) SetStoredValue(*f, v);
    data.Post();
  }
  return true;
}

std::string GetItemText(const std::vector<TField*>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // A nil field gives an empty part but keeps its separator, so the later parts hold their
    // places.
    std::string text = fields[i] ? fields[i]->DisplayText() : std::string();
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
    line += (i ? " - " : "") + text;
  }
  return line;
}

// For type 6, "12_4" becomes "12?4*" with mode 2; for type 3 the text comes back unchanged with
// mode 0.
std::string EllipsisSearchText(const std::string& typed, int fieldType, int& mode) {
  if (fieldType == 6 || fieldType == 22) {
    mode = 2;
    return ReplaceAll(typed, "_", "?") + "*";
  }
  mode = 0;
  return typed;
}

int FindEllipsisItem(const std::vector<std::string>& list, const std::string& typed, int fieldType) {
  if (list.empty()) return -1;
  int mode = 0;
  const std::string text = EllipsisSearchText(typed, fieldType, mode);
  if (mode == 2) {
    // Only "?" and "*" are wildcards; every other character stands for
    // itself.
    QString pattern;
    // "12?4*" becomes "12.4.*", while a typed dot is escaped and matches only a dot. Question
    // marks and asterisks typed by the user act as wildcards too.
    for (const QChar c : QString::fromStdString(text)) {
      if (c == QLatin1Char('?')) pattern += QLatin1Char('.');
      else if (c == QLatin1Char('*')) pattern += QStringLiteral(".*");
      else pattern += QRegularExpression::escape(QString(c));
    }
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const QString line = QString::fromStdString(list[i]);
      // Anchored at offset 0, the pattern must match from the start of the line, as the prefix
      // search does; without it "12" would also find "A12".
      const QRegularExpressionMatch m = re.match(line, 0, QRegularExpression::NormalMatch,
                                                 QRegularExpression::AnchorAtOffsetMatchOption);
      if (m.hasMatch()) return static_cast<int>(i);
    }
    return 0;
  }
  const std::string upper = UpperCase(text);
  // rfind with position 0 looks at the line's start only. An empty typed text matches the first
  // line.
  for (std::size_t i = 0; i < list.size(); ++i)
    if (UpperCase(list[i]).rfind(upper, 0) == 0) return static_cast<int>(i);
  return 0;
}

// Resolves the column to its reference field, loads that reference's handbook into a separate
// layer and turns each row into one line. A list that already has lines is kept and the handbook
// is not read again.
bool TLayerCustomizer::StdEditingForEllipsis(TColumn* column, std::vector<std::string>& list) {
  ILayer* layer = Layer();
  Ptr<ILayerFieldsDescription> fields = DescribedFields(layer);
  if (!column || !fields) return false;
  if (!list.empty()) return true;
  std::string displayName, reference;
  {
    TKeepFieldsCursor keep(fields.get());
    if (!fields->Find(column->FieldName)) return false;
    // Read from the column's own description before the loop below moves the cursor on to the
    // reference.
    displayName = Trim(fields->GetLinkedName());
    reference = fields->GetFieldName();
    if (const int linkedTo = fields->GetLinkedField(); linkedTo != 0)
      for (fields->First(); !fields->GetEOF(); fields->Next())
        if (fields->GetId() == linkedTo) {
          reference = fields->GetFieldName();
          break;
        }
  }
  if (displayName.empty()) displayName = "ID";
  Ptr<TLayerHandbookObject> handbook = Query<TLayerHandbookObject>(GetLinkedFieldInfo(reference));
  if (!handbook) return false;
  Ptr<ILayer> view = handbook->CreateHandbookLayer();
  view->OpenEmpty();
  TStaticSet* data = column->Grid() ? column->Grid()->DataSet() : nullptr;
  // The handbook needs the grid's dataset while it is being pumped. It is detached again on both
  // the normal and the failing path, so the handbook does not hold it longer.
  handbook->SetCurrentDataset(data);
  try {
    handbook->PumpHandbookDataForView(*view);
  } catch (...) {
    handbook->SetCurrentDataset(nullptr);
    throw;
  }
  handbook->SetCurrentDataset(nullptr);
  TStaticSet& rows = *view->GetData();
  // The display field first, then up to five more shown fields of the
  // handbook (a long plain text ends the list).
  std::vector<TField*> shown;
  // It has to lead the line, because closing the list takes the text before the first " - " as the
  // column's value.
  if (TField* f = rows.FindField(displayName)) shown.push_back(f);
  if (Ptr<ILayerFieldsDescription> own = DescribedFields(view.get())) {
    TKeepFieldsCursor keep(own.get());
    for (own->First(); !own->GetEOF() && shown.size() < 6; own->Next()) {
      const int role = own->GetFieldRole();
      TField* f = rows.FindField(own->GetFieldName());
      // Only visible fields of role 1 to 3 that exist in the handbook's dataset are shown; the
      // search below keeps the display field from appearing twice.
      if (!f || own->GetHidden() || role < 1 || role > 3) continue;
      if (std::find(shown.begin(), shown.end(), f) != shown.end()) continue;
      shown.push_back(f);
      // The long field itself is still shown; only the fields after it are dropped.
      if (own->GetFieldType() == 3 && Trim(own->GetMask()).empty() && f->Size() > 256) break;
    }
  }
  for (rows.First(); !rows.Eof(); rows.Next()) list.push_back(GetItemText(shown));
  return true;
}

void TLayerCustomizer::StdEditingForEllipsis(TColumn* column, TInplaceEditList& list) {
  if (!column) return;
  // The list may outlive the customizer, so the handler holds a weak reference and also checks
  // that the cell has not been emptied.
  std::weak_ptr<TLayerCustomizer*> self = self_;
  list.OnCloseUp = [self](TColumn* c, const std::vector<std::string>& items, int index) {
    if (auto s = self.lock(); s && *s) (*s)->CloseUpListForEllipsis(c, items, index);
  };
  if (!list.Filled()) {
    std::vector<std::string> items;
    if (!StdEditingForEllipsis(column, items)) return;
    list.SetItems(items);
  }
  if (!list.DroppedDown()) return;
  // Type 0 stands when the column is not described and leads to the plain prefix search.
  int type = 0;
  if (Ptr<ILayerFieldsDescription> fields = DescribedFields(Layer())) {
    TKeepFieldsCursor keep(fields.get());
    if (fields->Find(column->FieldName)) type = fields->GetFieldType();
  }
  list.SetItemIndex(FindEllipsisItem(list.Items(), list.Text(), type));
}

void TLayerCustomizer::CloseUpListForEllipsis(TColumn* column, const std::vector<std::string>& list, int index) {
  if (!column || index < 0 || index >= static_cast<int>(list.size())) return;
  std::string value = list[static_cast<std::size_t>(index)];
  // "12 - Main" gives "12"; a line without the separator is taken whole.
  if (const std::size_t cut = value.find(" - "); cut != std::string::npos) value.resize(cut);
  TCoolGrid* grid = column->Grid();
  if (!grid) return;
  // An open editor holds the text the user sees, so the value goes there and is marked modified
  // only if it differs. The cell is written directly only when this column has no editor open.
  if (TInplaceEditList* editor = grid->InplaceList(); editor && editor->Column() == column) {
    if (editor->Text() != value) {
      editor->SetText(value);
      editor->SetModified(true);
    }
    return;
  }
  TField* field = column->Field();
  if (!field || field->AsString() == value) return;
  grid->SetSelectedColumn(column);
  grid->SetCellText(grid->CurrentRow(), column, value);
}

void TLayerCustomizer::StdGridHandBookByCol(TColumn* column) {
  TCoolGrid* grid = column ? column->Grid() : nullptr;
  TStaticSet* data = grid ? grid->DataSet() : nullptr;
  ILayer* layer = Layer();
  if (!data || !layer) return;
  // With a view buffer the identifiers are generated first, so event handlers and the handbook
  // already find them in the record.
  if (viewBuffer_) GenerateID(*data);
  {
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer))},
                                       {"Датасет", Variant(Ptr<IInterface>(Ptr<TStaticSet>(data)))},
                                       {"ИмяПоля", Variant(column->FieldName)},
                                       {"Грид", Variant(Ptr<IInterface>(GetControlAdapter(grid)))}});
    layer->FireEvent(kEditButtonEvent, bag.get());
    // A handler that sets this answer to true replaces everything below; no answer lets the
    // built-in handling go on.
    const Variant handled = bag->Get_Value("ОбработчикСработал");
    if (!handled.IsClear() && handled.AsBool()) return;
  }
  Ptr<ILayerFieldsDescription> fields = DescribedFields(layer);
  // The handbook's field: the column's own when it has a handler, else the
  // reference that fills it.
  std::string fieldName = column->FieldName;
  int fieldType = 0, fieldSize = 0;
  std::string linkedName;
  if (fields) {
    TKeepFieldsCursor keep(fields.get());
    if (fields->Find(column->FieldName)) {
      fieldType = fields->GetFieldType();
      fieldSize = fields->GetFieldSize();
      linkedName = fields->GetLinkedName();
      const int linkedTo = fields->GetLinkedField();
      // A column with a handler of its own keeps its own name even if it is linked. The type, size
      // and linked name read above stay those of the column, not of the reference.
      if (Trim(fields->GetHandlerName()).empty() && linkedTo != 0)
        for (fields->First(); !fields->GetEOF(); fields->Next())
          if (fields->GetId() == linkedTo) {
            fieldName = fields->GetFieldName();
            break;
          }
    }
  }
  Ptr<TLinkedFieldInfo> info = Query<TLinkedFieldInfo>(GetLinkedFieldInfo(fieldName));
  TField* field = column->Field();
  if (!info) {
    if (!field) return;
    const bool readOnly = column->ReadOnly;
    const bool memo = field->DataType() == TFieldType::ftMemo;
    // Either the described size or the real one above 254 is enough; long text and memo fields
    // also need a column that is not read-only.
    const bool longText = field->DataType() == TFieldType::ftString && (fieldSize > 254 || field->Size() > 254);
    if (fieldType != kMultiNumberType && !((longText || memo) && !readOnly)) return;
    std::string text = field->AsString();
    bool changed = false;
    if (fieldType == kMultiNumberType) {
      const TField* f = field;
      changed = EditMultiNumericValue(text, [f](char c) { return IsValidFieldChar(*f, static_cast<unsigned char>(c)); }) == mrOk;
    } else {
      Tdl_EnterText dialog;
      changed = dialog.Execute(text, field->Size(), "Редактирование: \"" + column->Caption() + "\"", 500, 300);
      // Trailing blanks are cut before the comparison, so adding only those is not a change.
      text = TrimRight(text);
    }
    // The text goes in as the column's edit text (the grid's own checks);
    // a grid in multi-assign mode gives the new value to every selected row.
    if (changed && text != field->AsString()) {
      grid->SetSelectedColumn(column);
      // The rows get the field's value as read back after the cell accepted the text, not the
      // typed string; a refused text is not spread.
      if (grid->SetCellText(grid->CurrentRow(), column, text) && (grid->Options() & cgoMultiAssign) &&
          grid->HasSelection())
        grid->ForMultiAssign(field->FieldName(), field->Value());
    }
    return;
  }
  if (!info->CanShowHandbook(info->ParentField())) return;
  // An empty dataset has no record to receive the choice, so one is appended first.
  if (data->IsEmpty() && data->State() == TDataSetState::dsBrowse) data->Append();
  auto* layerData = dynamic_cast<TLayerDataLinkedInfo*>(info.get());
  // Several records mean new rows copied from this one, so its required fields must be filled
  // beforehand; a view buffer lifts that condition. Plane view always takes the single choice.
  const bool multi = layerData && !grid->PlaneView() &&
                     (viewBuffer_ || (fields && HasRequiredValues(*data, *fields, info->ParentField())));
  if (!multi) {
    std::vector<Variant> ids;
    // A record being inserted is never frozen, so its choice is not spread over other rows.
    const bool freeze = data->State() != TDataSetState::dsInsert && (grid->HasSelection() || grid->PlaneView());
    // While the choice is copied the rows stay where they are: the view is
    // kept whole (no order, filter, range or kinds) and comes back after,
    // also after a failure.
    struct TFrozen {
      // Undoes the steps in reverse: the dataset is detached, the view popped, then updates
      // resume. A failing PopView is swallowed so that EndUpdate still runs.
      TStaticSet* data = nullptr;
      TLayerDataLinkedInfo* info = nullptr;
      ~TFrozen() {
        if (info) info->SetCurrentDataset(nullptr);
        if (!data) return;
        try {
          data->PopView();
        } catch (...) {
        }
        data->EndUpdate();
      }
    } frozen;
    if (freeze) {
      // Read before ResetView changes which rows are shown and in what order.
      ids = GetSelectionRecordID(*grid);
      data->BeginUpdate();
      try {
        data->PushView();
      } catch (...) {
        data->EndUpdate();
        throw;
      }
      // Set only after PushView succeeded, so PopView always has a matching push, and before
      // ResetView, so a failure there is undone as well.
      frozen.data = data;
      data->ResetView(vrAll);
    }
    if (layerData) {
      layerData->SetCurrentDataset(data);
      frozen.info = layerData;
    }
    // The workplace's own dialogs are told the clicked column and write
    // what is chosen into the grid's cells.
    if (auto* host = dynamic_cast<IHostHandbookDialog*>(info.get()))
      host->ShowHandbook(*data, column->FieldName, grid);
    else
      info->ShowHandbook();
    // Runs while the view is still reset, so Locate can reach rows that the user's filter would
    // hide after the choice.
    if (grid->PlaneView() && freeze) ChangeAllLinkedForPlaneView(*info, *data, ids);
    grid->SetSelectedColumn(column);
    return;
  }
  Ptr<IVariables> params = CoVariables::Create();
  params->SetValue("NeedDateFilter", Variant(1LL));
  params->SetValue("OldValue", Variant(field ? field->AsString() : std::string()));
  params->SetValue("FieldName", Variant(linkedName));
  if (viewBuffer_) params->SetValue("$SourceDataset", Variant(Ptr<IInterface>(Ptr<TStaticSet>(data))));
  Ptr<IList> chosen;
  // The cast result is used without a test because multi is true only when it is not null. The
  // list stays null if nothing is returned, hence the check below.
  layerData->ShowHandbookForMultiselect(*data, chosen, params, true);
  if (chosen && chosen->Count() > 0) CopyRecordForMultiselect(*data, *chosen, *layerData, this);
  grid->SetSelectedColumn(column);
}

}  // namespace vt
