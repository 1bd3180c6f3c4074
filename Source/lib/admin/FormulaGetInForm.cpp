/*
 * Edits a take-from formula in a modal dialog and writes the result into the caller's dataset of
 * field descriptions. FillFormulaGetIn creates the form, and Init parses the formula of the
 * current field into two datasets the form owns, one with destination rows and one with key pairs,
 * which the user changes through bound grids. Saving runs the other way: CreateFields names and
 * adds missing fields, then SetInFunction turns the rows back into formula text. Loading and
 * saving both move the caller's cursor, so the position is bookmarked first and put back. Changes
 * made by a save are recorded in TUndo, which takes them back when the save fails or its prefix
 * question is cancelled.
 */
#include "lib/admin/FormulaGetInForm.h"

#include <QGuiApplication>
#include <algorithm>
#include <set>

#include "lib/behaviour/TakeFromText.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/handbooks/LayerHandbookForm.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/ModalForms.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// These strings name both the dataset fields and the grid columns bound to them, so the two sides
// must stay the same.
constexpr const char* kDestCurrent = "CurrentLayerFieldName";
constexpr const char* kDestSource = "SourceLayerFieldName";
constexpr const char* kKeyCurrent = "CurrentLayerField";
constexpr const char* kKeySource = "SourceLayerField";

// Source fields of these types are left out of the pick list, the automatic fills and the
// selection dialog. A formula that already names one keeps it, because CheckForMissingFields
// compares names only.
bool ExcludedType(int type) { return type == 13 || type == 14 || type == 19; }

// A missing column, a null and an empty string all read as empty text, so columns the caller's
// dataset may lack need no test of their own.
std::string ColumnText(TStaticSet& ds, const char* column) {
  TField* f = ds.FindField(column);
  return f && !f->IsNull() ? f->AsString() : std::string();
}

// Only plain names are looked up in the source: no quotes, no operators.
bool PlainName(const std::string& s) { return s.find_first_of("\"'%&()*+-/:?^|") == std::string::npos; }

}  // namespace

// Changes the dialog makes to datasets during a save, undone in reverse
// order when the save does not go through.
class TfFormulaGetIn::TUndo {
 public:
  // Changes one column of the record the dataset stands on. The entry is stored before Edit, so a
  // Post that throws can still be undone. The update status is read before the change as well,
  // because it decides how Undo restores the record; -1 marks a dataset without cached updates.
  void Set(TStaticSet& ds, const std::string& column, const Variant& value) {
    TField* f = ds.FieldByName(column);
    entries_.push_back({&ds, ds.GetBookmark(), false, column, f->AsVariant(), ds.CachedUpdates() ? ds.UpdateStatus() : -1});
    ds.Edit();
    f->SetValue(value);
    ds.Post();
  }
  // The dataset must already stand on the new record, since the bookmark taken here is what Undo
  // deletes.
  void Appended(TStaticSet& ds) { entries_.push_back({&ds, ds.GetBookmark(), true, {}, {}, -1}); }
  // Going backwards restores the columns written on an added record before that record is deleted,
  // and brings a column written twice back to its first value. Each entry has its own try, so one
  // that fails does not stop the others.
  void Undo() noexcept {
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) {
      try {
        TStaticSet& ds = *e->ds;
        // A Post that threw can leave the dataset in edit or insert state; that pending change is
        // dropped before moving to the bookmark.
        if (ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert) ds.Cancel();
        if (!ds.GotoBookmark(e->at)) continue;
        if (e->appended) {
          ds.Delete();
          continue;
        }
        // The record had no pending changes before the save, so it is reverted as a whole and does
        // not stay marked as modified.
        if (e->status == usUnmodified) {
          ds.RevertRecord();
          continue;
        }
        // Here the record already carried changes, or updates are not cached, so just the one
        // column is put back and the other edits survive. When a save writes the formula and then
        // the aggregate of an untouched record under cached updates, the aggregate entry takes
        // this path and the formula entry then reverts the record.
        ds.Edit();
        ds.FieldByName(e->column)->SetValue(e->old);
        ds.Post();
      } catch (...) {
      }
    }
    entries_.clear();
  }

 private:
  // The dataset pointer is not owned, so the datasets must outlive the undo list. Column and old
  // value stay empty for an appended record, which is deleted rather than restored.
  struct TEntry {
    TStaticSet* ds;
    TBookmark at;
    bool appended;
    std::string column;
    Variant old;
    int status;
  };
  std::vector<TEntry> entries_;
};

// The column name is matched without regard to case and the first match wins. An unknown column
// gives Null, the same as a column that holds Null.
Variant TGetInSourceField::Value(const std::string& column) const {
  for (const auto& [name, value] : Values)
    if (SameText(name, column)) return value;
  return Variant::Null();
}

TfFormulaGetIn::TfFormulaGetIn(IProject* project) : project_(project) {
  SetName("fFormulaGetIn");
  SetCaption("Получить данные из слоя");
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 950, 430);
  auto label = [this](TWinControl* parent, const char* caption, int left, int top, int width) {
    auto* l = NewControl<TLabel>(parent);
    l->SetCaption(caption);
    l->SetBounds(left, top, width, 17);
    return l;
  };
  auto button = [](TWinControl* parent, const char* name, const char* caption, int left, int top, int width) {
    auto* b = NewControl<TButton>(parent, name);
    b->SetCaption(caption);
    b->SetBounds(left, top, width, 25);
    return b;
  };
  label(this, "Слой-источник:   ", 8, 12, 110);
  ebSourceLayer = NewControl<TButtonEdit>(this, "ebSourceLayer");
  ebSourceLayer->SetBounds(120, 8, 400, 23);
  ebSourceLayer->SetReadOnly(true);
  ebSourceLayer->OnButtonClick = [this](TControl*) { ebSourceLayerEditButtonClick(); };

  ssDestFields = Make<TStaticSet>();
  ssDestFields->AddFieldDef("Number", TFieldType::ftInteger);
  ssDestFields->AddFieldDef(kDestCurrent, TFieldType::ftString, 255);
  ssDestFields->AddFieldDef(kDestSource, TFieldType::ftString, 255);
  ssDestFields->AddFieldDef("CurrentCanInsert", TFieldType::ftInteger);
  ssDestFields->AddFieldDef("Aggregate", TFieldType::ftString, 10);
  ssDestFields->Open();
  ssKeys = Make<TStaticSet>();
  ssKeys->AddFieldDef("Number", TFieldType::ftInteger);
  ssKeys->AddFieldDef(kKeyCurrent, TFieldType::ftString, 255);
  ssKeys->AddFieldDef(kKeySource, TFieldType::ftString, 255);
  ssKeys->Open();
  // The hook covers every way a row can appear, typed in the grid or appended by code, so
  // numbering and defaults sit in NewRecord alone.
  for (TStaticSet* ds : {ssDestFields.get(), ssKeys.get()})
    ds->SetOnOperation([this](TStaticSet& d, int operation, bool after) {
      if (after && operation == dsoInsert) NewRecord(d);
    });

  // The pick lists: the current layer's fields, the source's fields.
  auto picks = [this](TColumn* column, bool current) {
    column->ButtonStyle = cbsDropDown;
    column->OnDropDownList = [this, current](TColumn*, std::vector<std::string>& list) {
      // Reading the source fields raises when the layer or its description is missing. The error
      // is shown here and the list left empty instead of letting the exception leave the grid's
      // event.
      try {
        list = current ? CurrentFieldNames() : SourceFieldNames();
      } catch (const std::exception& e) {
        list.clear();
        MessageDlg(e.what(), TMsgDlgType::Error, mbOK, "Ошибка");
      }
    };
    column->OnCloseUpList = [column](TColumn*, const std::vector<std::string>& list, int index) {
      TStaticSet* ds = column->Grid() ? column->Grid()->DataSet() : nullptr;
      // An index outside the list means nothing was picked, so the row is left alone.
      if (!ds || index < 0 || index >= static_cast<int>(list.size())) return;
      // Edit is called only when the row is not already being edited or inserted, so a new row
      // keeps its insert state. The value is not posted here.
      if (ds->State() != TDataSetState::dsEdit && ds->State() != TDataSetState::dsInsert) ds->Edit();
      ds->FieldByName(column->FieldName)->SetAsString(list[index]);
    };
  };
  auto* dest = NewControl<TGroupBox>(this, "gbDest");
  dest->SetCaption("Куда закачивать данные");
  dest->SetBounds(8, 40, 560, 300);
  cgDestFields = NewControl<TCoolGrid>(dest, "cgDestFields");
  cgDestFields->SetBounds(8, 20, 544, 238);
  cgDestFields->AddColumn("Number", "Номер", 50)->ReadOnly = true;
  TColumn* c = cgDestFields->AddColumn(kDestCurrent, "Поля текущего слоя", 140);
  // The cell cannot be typed into: its value comes from the pick list, or from CreateFields during
  // a save when it was left empty. The source column next to it stays open for typing, so it can
  // hold an expression.
  c->ReadOnly = true;
  picks(c, true);
  picks(cgDestFields->AddColumn(kDestSource, "Поля слоя источника", 140), false);
  c = cgDestFields->AddColumn("CurrentCanInsert", "Разрешена вставка", 136);
  c->Options |= coCheckBox;
  // Anything but 1, a null included, shows as unchecked.
  c->OnGetCheckState = [this](TColumn*, int& state) {
    state = ColumnText(*ssDestFields, "CurrentCanInsert") == "1" ? 1 : 0;
  };
  c->OnSetCheckState = [this](TColumn*, int state) {
    if (ssDestFields->State() != TDataSetState::dsEdit && ssDestFields->State() != TDataSetState::dsInsert)
      ssDestFields->Edit();
    ssDestFields->FieldByName("CurrentCanInsert")->SetAsInteger(state == 1 ? 1 : 0);
    ssDestFields->Post();
  };
  c = cgDestFields->AddColumn("Aggregate", "Агрегат", 60);
  c->PickList = {"SUM", "last", "MAX", "MIN", "COUNT", "AVG", "MUL"};
  c->ButtonStyle = cbsDropDown;
  cgDestFields->SetDataSet(ssDestFields.get());
  btnAutoDest = button(dest, "btnAutoDest", "Автоматически", 8, 266, 120);
  btnSelectDest = button(dest, "btnSelectDest", "Выбрать поля", 136, 266, 120);
  btnAutoDest->OnClick = [this](TControl*) { btnAutoDestClick(); };
  btnSelectDest->OnClick = [this](TControl*) { btnSelectDestClick(); };

  auto* keys = NewControl<TGroupBox>(this, "gbKeys");
  keys->SetCaption("Как сопоставить слои");
  keys->SetBounds(576, 40, 366, 300);
  cgKeys = NewControl<TCoolGrid>(keys, "cgKeys");
  cgKeys->SetBounds(8, 20, 350, 238);
  cgKeys->AddColumn("Number", "Номер", 50)->ReadOnly = true;
  c = cgKeys->AddColumn(kKeyCurrent, "Поля текущего слоя", 140);
  c->ReadOnly = true;
  picks(c, true);
  picks(cgKeys->AddColumn(kKeySource, "Поля слоя источника", 140), false);
  cgKeys->SetDataSet(ssKeys.get());
  btnAutoKeys = button(keys, "btnAutoKeys", "Автоматически", 8, 266, 120);
  btnSelectKeys = button(keys, "btnSelectKeys", "Выбрать поля", 136, 266, 120);
  btnAutoKeys->OnClick = [this](TControl*) { btnAutoKeysClick(); };
  btnSelectKeys->OnClick = [this](TControl*) { btnSelectKeysClick(); };

  label(this, "Фильтр данных", 8, 352, 100);
  edtFilter = NewControl<TEdit>(this, "edtFilter");
  edtFilter->SetBounds(110, 348, 458, 23);
  cbSingleLine = NewControl<TCheckBox>(this, "cbSingleLine");
  cbSingleLine->SetCaption("Однострочный");
  cbSingleLine->SetBounds(576, 350, 130, 20);
  cbSingleLine->OnClick = [this](TControl*) { cbSingleLineClick(); };
  lblPriority = label(this, "Приоритет", 716, 352, 80);
  edtPriority = NewControl<TEdit>(this, "edtPriority");
  edtPriority->SetBounds(800, 348, 50, 23);
  edtPriority->SetMaxLength(3);
  edtPriority->SetText("-1");
  btnSave = button(this, "btnSave", "Сохранить", 766, 394, 84);
  // The button only closes the dialog with mrOk; the saving itself is done by FillFormulaGetIn
  // after ShowModal returns.
  btnSave->SetModalResult(mrOk);
  btnSave->SetDefault(true);
  btnCancel = button(this, "btnCancel", "Отмена", 858, 394, 84);
  btnCancel->SetModalResult(mrCancel);
  btnCancel->SetCancel(true);
  // Brings the priority controls in line with the unchecked box, so they start hidden.
  cbSingleLineClick();
}

// The two datasets are members and are destroyed before the TForm base, so the grids are detached
// while the datasets still exist. The operation hooks capture this form and are cleared for the
// same reason.
TfFormulaGetIn::~TfFormulaGetIn() {
  cgDestFields->SetDataSet(nullptr);
  cgKeys->SetDataSet(nullptr);
  ssDestFields->SetOnOperation(nullptr);
  ssKeys->SetOnOperation(nullptr);
}

// The number is taken from the record count at the moment of insertion and is not adjusted later.
// SUM is only a starting value: GetInFunction overwrites it with the aggregate it read, even an
// empty one.
void TfFormulaGetIn::NewRecord(TStaticSet& ds) {
  ds.FieldByName("Number")->SetAsInteger(ds.RecordCount());
  if (&ds == ssDestFields.get()) ds.FieldByName("Aggregate")->SetAsString("SUM");
}

// The dataset must stand on the edited field, because its name and formula are read from the
// current record. Both are kept as they were on opening: Save compares other fields' formulas with
// formula_ to find those of the same take-from. The dataset is not owned and must outlive the
// form.
void TfFormulaGetIn::Init(TStaticSet* fields, const std::string& roleColumn, const std::string& formulaColumn,
                          const std::string& nameColumn, const std::string& layerAlias) {
  fields_ = fields;
  roleColumn_ = roleColumn;
  formulaColumn_ = formulaColumn;
  nameColumn_ = nameColumn;
  layerAlias_ = layerAlias;
  fieldName_ = ColumnText(*fields, nameColumn.c_str());
  formula_ = ColumnText(*fields, formulaColumn.c_str());
  GetInFunction(formula_);
  cbSingleLineClick();
}

void TfFormulaGetIn::cbSingleLineClick() {
  lblPriority->SetVisible(cbSingleLine->Checked());
  edtPriority->SetVisible(cbSingleLine->Checked());
}

// Rebuilds both grids from formula text. A single-line formula carries its whole field mapping,
// while the other kind describes one field, so its companions have to be collected from the rest
// of the dataset.
void TfFormulaGetIn::GetInFunction(const std::string& formula) {
  // Clearing comes before parsing, so text that is not a take-from formula leaves empty grids and
  // the single-line mark off rather than the rows of an earlier load.
  ssDestFields->EmptyDataSet();
  ssKeys->EmptyDataSet();
  loadedSingleLine_ = false;
  TGetInFormula f;
  if (!ParseGetInFunction(formula, f)) return;
  for (const auto& [current, source] : ParseGetInKeyMapping(f.KeyMapping)) {
    ssKeys->Append();
    ssKeys->FieldByName(kKeyCurrent)->SetAsString(current);
    ssKeys->FieldByName(kKeySource)->SetAsString(source);
    ssKeys->Post();
  }
  // The formula holds only the alias, so it also serves as the name that the error messages show.
  SetSource(f.SourceAlias, f.SourceAlias);
  auto add = [&](const std::string& target, const std::string& source, const std::string& aggregate) {
    ssDestFields->Append();
    ssDestFields->FieldByName(kDestCurrent)->SetAsString(target);
    ssDestFields->FieldByName(kDestSource)->SetAsString(source);
    ssDestFields->FieldByName("Aggregate")->SetAsString(aggregate);
    ssDestFields->FieldByName("CurrentCanInsert")->SetAsInteger(f.InsertFlag);
    ssDestFields->Post();
  };
  if (f.Kind == gikGetInSingle) {
    loadedSingleLine_ = true;
    const auto items = ParseGetInFieldMapping(f.Fields);
    for (const TGetInFieldItem& item : items) add(item.Target, item.Source, item.Aggregate);
    // SetInFunction reads the insert flag from the destination rows. A formula without a field
    // mapping therefore gets one blank row to carry the flag, which would otherwise be lost on the
    // next save.
    if (items.empty()) {
      ssDestFields->Append();
      ssDestFields->FieldByName("CurrentCanInsert")->SetAsInteger(f.InsertFlag);
      ssDestFields->Post();
    }
    cbSingleLine->SetChecked(true);
    edtPriority->SetText(std::to_string(f.Priority));
  } else {
    // Walks the whole dataset and makes one row for each field whose formula SameGetIn matches
    // with the loaded one. The cursor must return to the edited field afterwards, because Save
    // takes its position as that field.
    const TBookmark at = fields_->GetBookmark();
    fields_->DisableControls();
    for (fields_->First(); !fields_->Eof(); fields_->Next()) {
      const std::string own = ColumnText(*fields_, formulaColumn_.c_str());
      TGetInFormula g;
      if (!SameGetIn(formula, own) || !ParseGetInFunction(own, g)) continue;
      std::string aggregate = ColumnText(*fields_, "АгрегирующаяФункция");
      // SetInFunction stores SUM as an empty aggregate, so an empty one is shown as SUM again
      // where role and type fit. With role 2 and type 1 the row shows SUM; with role 1 it stays
      // empty, and both are saved back as empty.
      if (aggregate.empty()) {
        TField* role = fields_->FindField(roleColumn_);
        TField* type = fields_->FindField("ТипПоля");
        const int r = role && !role->IsNull() ? role->AsInteger() : 0;
        const int t = type && !type->IsNull() ? type->AsInteger() : 0;
        if ((r == 2 || r == 3) && (t == 1 || t == 2 || t == 4 || t == 23)) aggregate = "SUM";
      }
      const std::string target = ColumnText(*fields_, nameColumn_.c_str());
      add(target, g.Fields, aggregate);
    }
    fields_->GotoBookmark(at);
    fields_->EnableControls();
    cbSingleLine->SetChecked(false);
    edtPriority->SetText("-1");
  }
  edtFilter->SetText(f.Filter);
  ssDestFields->First();
  ssKeys->First();
}

// Leaves the grid rows as they are, so a caller that switches to another layer has to check or
// clear them. The alias shown in the edit is also the text SetInFunction writes into the formula.
void TfFormulaGetIn::SetSource(const std::string& name, const std::string& alias) {
  sourceName_ = name;
  sourceAlias_ = alias;
  ebSourceLayer->SetText(alias);
}

void TfFormulaGetIn::ebSourceLayerEditButtonClick() {
  Ptr<IModalFormX> forms = project_ ? project_->GetServiceAs<IModalFormX>(kModalFormService) : nullptr;
  if (!forms) throw EBaseException("TfFormulaGetIn", "GetModalFormEx", "Не могу получить IModalFormX");
  Ptr<IModalForm> form = forms->CreateForm(Class_fLayerHandbook_Tolvar);
  form->SetCaption("Выбор слоя");
  form->PerformAction(1, 0);
  // Any result other than 1 counts as no choice and raises; the source and the grids are still
  // unchanged at this point.
  if (form->ShowModal() != 1) throw Exception(kGetInChooseSourceError);
  TStaticSet* detail = form->DataSet("ssDetail");
  if (!detail || !detail->Active() || detail->IsEmpty()) return;
  const std::string old = sourceAlias_;
  std::string name = ColumnText(*detail, "Name"), alias = ColumnText(*detail, "Alias");
  if (alias.empty() && detail->FindField("ID") && !detail->FieldByName("ID")->IsNull()) {
    // A list without the alias: the layer of the identifier says it.
    Ptr<TLayersManager> manager = GetLayersManager();
    Ptr<ILayer> prototype = manager ? manager->GetLayerPrototype(Variant(detail->FieldByName("ID")->AsInteger())) : nullptr;
    if (Ptr<ILayerDescription> d = prototype ? prototype->GetDescription() : nullptr) alias = d->GetAlias();
  }
  SetSource(name, alias);
  // Changing from one known layer to another keeps the rows and blanks only the source names the
  // new layer lacks. On a first choice, or when the new alias stays unknown, there is nothing to
  // compare with and both grids are emptied.
  if (!old.empty() && !alias.empty()) {
    CheckForMissingFields();
  } else {
    ssDestFields->EmptyDataSet();
    ssKeys->EmptyDataSet();
  }
}

// Only the source name is cleared; the row, its current field and its aggregate stay, so the user
// can pick a replacement.
void TfFormulaGetIn::CheckForMissingFields() {
  const std::vector<TGetInSourceField> source = GetLayerFieldsDescription(sourceAlias_);
  auto has = [&](const std::string& name) {
    return std::any_of(source.begin(), source.end(), [&](const TGetInSourceField& f) { return SameText(f.Name, name); });
  };
  for (auto [ds, column] : {std::pair{ssDestFields.get(), kDestSource}, std::pair{ssKeys.get(), kKeySource}}) {
    for (ds->First(); !ds->Eof(); ds->Next()) {
      const std::string v = ColumnText(*ds, column);
      // Expressions are kept because they cannot be looked up as a name: a+b stays as it is, while
      // Qty is set to null when the new source has no such field.
      if (v.empty() || !PlainName(v) || has(v)) continue;
      ds->Edit();
      ds->FieldByName(column)->SetValue(Variant::Null());
      ds->Post();
    }
    ds->First();
  }
}

// Copies the descriptions out, so callers do not depend on the position of the layer's dataset.
// Without a layers manager the result is empty; a missing layer, description or field data raises.
std::vector<TGetInSourceField> TfFormulaGetIn::GetLayerFieldsDescription(const std::string& alias) const {
  std::vector<TGetInSourceField> out;
  Ptr<TLayersManager> manager = GetLayersManager();
  if (!manager) return out;
  if (manager->GetLayerIDByAlias(alias, true) == -1) throw Exception("Слоя " + sourceName_ + "не существует.");
  Ptr<ILayer> prototype = manager->GetLayerPrototype(Variant(alias));
  Ptr<ILayerDescription> description = prototype ? prototype->GetDescription() : nullptr;
  if (!description) throw Exception("Описание слоя " + sourceName_ + "не существует.");
  Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription();
  TStaticSet* data = fields ? fields->GetData() : nullptr;
  if (!data) throw Exception("Описание полей слоя" + sourceName_ + "не существует.");
  const TBookmark at = data->GetBookmark();
  for (data->First(); !data->Eof(); data->Next()) {
    TGetInSourceField f;
    f.Name = ColumnText(*data, "FieldName");
    TField* role = data->FindField("FieldRole");
    TField* type = data->FindField("FieldType");
    f.Role = role && !role->IsNull() ? role->AsInteger() : 0;
    f.Type = type && !type->IsNull() ? type->AsInteger() : 0;
    // Every column is copied with its name, because AddFieldToDataSet later asks for several of
    // them when the cursor has moved on.
    for (int i = 0; i < data->FieldCount(); ++i) f.Values.emplace_back(data->Fields(i)->FieldName(), data->Fields(i)->AsVariant());
    out.push_back(std::move(f));
  }
  data->GotoBookmark(at);
  return out;
}

// Init must have run, as the caller's dataset is read without a test. A missing or null role
// counts as 0, and roles 0 and -1 are left out.
std::vector<std::string> TfFormulaGetIn::CurrentFieldNames() const {
  std::vector<std::string> out;
  const TBookmark at = fields_->GetBookmark();
  for (fields_->First(); !fields_->Eof(); fields_->Next()) {
    TField* role = fields_->FindField(roleColumn_);
    const int r = role && !role->IsNull() ? role->AsInteger() : 0;
    if (r != -1 && r != 0) out.push_back(ColumnText(*fields_, nameColumn_.c_str()));
  }
  fields_->GotoBookmark(at);
  return out;
}

std::vector<std::string> TfFormulaGetIn::SourceFieldNames() const {
  std::vector<std::string> out;
  if (sourceAlias_.empty()) return out;
  // Without this test a missing manager would look like a source layer with no fields, since
  // GetLayerFieldsDescription returns an empty list then.
  if (!GetLayersManager()) throw Exception("Не могу получить манеджер слоев.");
  for (const TGetInSourceField& f : GetLayerFieldsDescription(sourceAlias_))
    if (f.Role != -1 && f.Role != 0 && !ExcludedType(f.Type)) out.push_back(f.Name);
  return out;
}

// Rows are read by index, so neither grid's cursor moves. The whole cell is compared: a row with
// a+b does not make a count as used.
bool TfFormulaGetIn::UsedAsSource(const std::string& name) const {
  for (auto [ds, column] : {std::pair{ssDestFields.get(), kDestSource}, std::pair{ssKeys.get(), kKeySource}})
    for (int i = 0; i < ds->RecordCount(); ++i)
      if (SameText(ds->Value(i, column).AsString(), name)) return true;
  return false;
}

// Adds the source fields of role 1 and fills only the source side; CreateFields supplies the
// current side on saving. UsedAsSource looks at both grids, so the order of the two automatic
// buttons matters: pressed first, this one takes the role 1 fields as keys, while after
// btnAutoDestClick they are already destinations and are skipped here.
void TfFormulaGetIn::btnAutoKeysClick() {
  if (sourceAlias_.empty()) return;
  for (const TGetInSourceField& f : GetLayerFieldsDescription(sourceAlias_)) {
    if (f.Role != 1 || ExcludedType(f.Type) || UsedAsSource(f.Name)) continue;
    ssKeys->Append();
    ssKeys->FieldByName(kKeySource)->SetAsString(f.Name);
    ssKeys->Post();
  }
}

// Takes every positive role, so role 1 fields not yet used as keys become destinations too. A
// second press adds nothing, because the rows of the first already count as used.
void TfFormulaGetIn::btnAutoDestClick() {
  if (sourceAlias_.empty()) return;
  for (const TGetInSourceField& f : GetLayerFieldsDescription(sourceAlias_)) {
    if (f.Role <= 0 || ExcludedType(f.Type) || UsedAsSource(f.Name)) continue;
    ssDestFields->Append();
    ssDestFields->FieldByName(kDestSource)->SetAsString(f.Name);
    ssDestFields->Post();
  }
}

void TfFormulaGetIn::btnSelectKeysClick() { SelectFields(*ssKeys, kKeySource); }
void TfFormulaGetIn::btnSelectDestClick() { SelectFields(*ssDestFields, kDestSource); }

// Opens the field description layer for the source layer, filters it down to the candidates, lets
// the user tick records and appends one row per ticked name.
void TfFormulaGetIn::SelectFields(TStaticSet& grid, const char* sourceColumn) {
  if (sourceAlias_.empty()) return;
  Ptr<TLayersManager> manager = GetLayersManager();
  if (!manager) throw Exception("Не могу получить манеджер слоев.");
  const int sourceId = manager->GetLayerIDByAlias(sourceAlias_, true);
  // Raises when the manager does not know the alias, so an identifier of -1 does not reach the
  // layer opened below.
  std::vector<TGetInSourceField> source = GetLayerFieldsDescription(sourceAlias_);
  Ptr<ILayer> layer;
  manager->CreateLayer(Variant(std::string(kFieldDescriptionsAlias)), 1, layer);
  if (!layer) throw Exception(std::string("Слоя ") + kFieldDescriptionsAlias + "не существует.");
  Ptr<IVariables> context = CoVariables::Create();
  // The variable must be set before Open, which receives this context.
  context->SetValue("$Layer.СлойИД", Variant(sourceId));
  layer->Open(context, false);
  TStaticSet* data = layer->GetData();
  // The candidates: plain fields (with Shift also those of role 0 and
  // below) not yet taken in either grid.
  const bool shift = (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0;
  // Names are stored in upper case and the filter converts its side too, so the match ignores
  // case.
  std::set<std::string> candidates;
  for (const TGetInSourceField& f : source)
    if (!ExcludedType(f.Type) && (shift || f.Role > 0) && !UsedAsSource(f.Name)) candidates.insert(UpperCase(f.Name));
  data->SetOnFilterRecord([&candidates](TStaticSet& ds, TRecordBuffer buffer) {
    // The filter is asked about a record that need not be the current one, so the read buffer is
    // switched to it for the lookup and then put back. Otherwise the field would give the name of
    // another record.
    const TRecordBuffer before = ds.SetReadBuffer(buffer);
    TField* name = ds.FindField("ИмяПоля");
    const bool accept = name && candidates.count(UpperCase(name->AsString())) > 0;
    ds.SetReadBuffer(before);
    return accept;
  });
  data->SetFiltered(true);
  // Removes the filter on every way out, exceptions included. It is declared after candidates and
  // so destroyed before it, which matters because the filter holds a reference to that set.
  struct TUnfilter {
    TStaticSet* d;
    ~TUnfilter() {
      d->SetFiltered(false);
      d->SetOnFilterRecord(nullptr);
    }
  } unfilter{data};
  if (data->IsEmpty()) {
    MessageDlg("Все поля выбраны", TMsgDlgType::Information, mbOK, "Сообщение");
    return;
  }
  if (Ptr<ILayerDescription> d = layer->GetDescription())
    if (Ptr<ILayerFieldsDescription> f = d->GetFieldsDescription(); f && f->Find("СлойАлиас")) f->SetHidden(true);
  Ptr<IVariables> params = CoVariables::Create();
  params->SetValue("MultiSelect", Variant(1));
  params->SetValue("MultiSelect_ViewSelectionOnly", Variant(3));
  TfLayerHandbookForm form;
  form.SetMultiSelect(true);
  if (form.ShowHandbookEx(layer, "Добавляемые поля", params) != 1) return;
  std::vector<std::string> chosen;
  for (data->First(); !data->Eof(); data->Next()) {
    TField* s = data->FindField(kSelectionField);
    // Only the lowest bit marks a ticked record: 1 and 3 are taken, 2 is not.
    if (s && !s->IsNull() && (s->AsInteger() & 1)) chosen.push_back(ColumnText(*data, "ИмяПоля"));
  }
  for (const std::string& name : chosen) {
    grid.Append();
    grid.FieldByName(sourceColumn)->SetAsString(name);
    grid.Post();
  }
}

// The new record takes its name from newName and the rest from the source description. A role of 1
// to 3 is kept unless the type is 4, and anything else becomes 3: role 2 with type 1 stays 2,
// while role 5, or role 1 with type 4, gives 3.
void TfFormulaGetIn::AddFieldToDataSet(TStaticSet& fields, const std::vector<TGetInSourceField>& source,
                                       const std::string& newName, const std::string& sourceName) {
  auto it = std::find_if(source.begin(), source.end(),
                         [&](const TGetInSourceField& f) { return SameText(f.Name, sourceName); });
  if (it == source.end()) return;
  auto set = [&](const char* column, const Variant& v) {
    // Columns the target dataset lacks are skipped, so datasets with fewer columns can be filled
    // too.
    if (TField* f = fields.FindField(column)) f->SetValue(v);
  };
  fields.Append();
  set("ИмяПоля", Variant(newName));
  const std::pair<const char*, const char*> copied[] = {
      {"НазваниеКолонки", "DisplayLabel"}, {"ИмяПоляБД", "DBName"}, {"ЗначениеПоУмолчанию", "DefaultValue"},
      {"РазмерПоля", "FieldSize"},         {"Позиция", "FieldPosition"}, {"ШиринаКолонки", "Width"}};
  for (const auto& [to, from] : copied) set(to, it->Value(from));
  set("РольПоля", Variant(it->Role >= 1 && it->Role <= 3 && it->Type != 4 ? it->Role : 3));
  // The lowest flag bit decides where the type comes from. Flags 3 give type 21 with the reference
  // from FIELDTYPEREF and no mask; flags 2, or none, copy the field's own type and mask.
  const Variant flags = it->Value("FieldFlags");
  if (!flags.IsClear() && (flags.AsInt() & 1)) {
    set("ТипПоля", Variant(21));
    set("ПрикладнойТипИД", it->Value("FIELDTYPEREF"));
  } else {
    set("ТипПоля", Variant(it->Type));
    set("Маска", it->Value("Mask"));
  }
  fields.Post();
}

// Gives a current field to each row that has only a source, adding the field to the caller's
// dataset when no field has that name. Prefix and asked belong to Save and pass through both
// calls, so the question comes at most once per save. False means only that the question was
// cancelled.
bool TfFormulaGetIn::CreateFields(TStaticSet& grid, const char* currentColumn, const char* sourceColumn,
                                  bool destination, std::string& prefix, bool& asked, TUndo& undo) {
  std::vector<TGetInSourceField> source;
  bool loaded = false;
  for (grid.First(); !grid.Eof(); grid.Next()) {
    const std::string src = ColumnText(grid, sourceColumn);
    if (src.empty() || !ColumnText(grid, currentColumn).empty()) continue;
    if (!asked) {
      asked = true;
      if (!InputQuery("Добавление полей", "Использовать префикс для добавляемых полей:", prefix)) return false;
    }
    const std::string name = prefix + src;
    // With prefix x_ and source Qty the name is x_Qty. An existing field of that name, in any
    // case, is reused instead of added. The search moves the caller's cursor, which Save puts
    // back.
    if (!fields_->LocateText(nameColumn_, name, loCaseInsensitive)) {
      // The descriptions are read once, and only when a field really has to be added.
      if (!loaded) {
        source = GetLayerFieldsDescription(sourceAlias_);
        loaded = true;
      }
      AddFieldToDataSet(*fields_, source, name, src);
      // Searching again puts the cursor on the new record for its bookmark, and also shows whether
      // there is one: nothing is appended when the source lacks the field.
      if (fields_->LocateText(nameColumn_, name, loCaseInsensitive)) undo.Appended(*fields_);
    } else if (destination && !cbSingleLine->Checked() && !ColumnText(*fields_, formulaColumn_.c_str()).empty()) {
      // Without the single-line form each destination gets its own formula, so reusing this field
      // would overwrite the one it has.
      throw Exception("Поле " + name + " уже существует и для него задана формула");
    }
    // The grid change is recorded too, so after a failed save the cell is empty again and the next
    // attempt asks for a prefix anew.
    undo.Set(grid, currentColumn, Variant(name));
  }
  return true;
}

// Builds the text from the grid rows and moves only the cursors of the form's own datasets. In
// single-line mode the result is the same for any field name, and the separate aggregate stays
// empty because the aggregates are part of the formula.
void TfFormulaGetIn::SetInFunction(const std::string& fieldName, std::string& aggregate, std::string& formula) {
  aggregate.clear();
  formula.clear();
  const bool single = cbSingleLine->Checked();
  std::string field;
  bool insert = false;
  if (!single) {
    // A field without a destination row gets an empty formula and aggregate; Save uses this to
    // clear the edited field once it is no longer a destination.
    if (!ssDestFields->LocateText(kDestCurrent, fieldName, loCaseInsensitive)) return;
    field = ColumnText(*ssDestFields, kDestSource);
    aggregate = ColumnText(*ssDestFields, "Aggregate");
    // SUM is stored as an empty aggregate; GetInFunction reverses this when loading.
    if (SameText(aggregate, "SUM")) aggregate.clear();
    insert = ColumnText(*ssDestFields, "CurrentCanInsert") == "1";
  } else {
    std::vector<std::string> targets, sources, aggregates;
    bool found = false;
    for (ssDestFields->First(); !ssDestFields->Eof(); ssDestFields->Next()) {
      // Empty cells are added as well, so the three lists keep the same length and stay matched by
      // position.
      targets.push_back(ColumnText(*ssDestFields, kDestCurrent));
      sources.push_back(ColumnText(*ssDestFields, kDestSource));
      aggregates.push_back(ColumnText(*ssDestFields, "Aggregate"));
      // The formula has one insert flag for all its fields, so a single ticked row is enough to
      // set it.
      if (!found && ColumnText(*ssDestFields, "CurrentCanInsert") == "1") insert = found = true;
    }
    field = ConcatenateListThroughSymbol(Join(targets, ","), Join(sources, ","), Join(aggregates, ","));
  }
  // Key pairs: current=source, or the one name when they are equal or one
  // side is not given.
  std::vector<std::string> pairs;
  for (ssKeys->First(); !ssKeys->Eof(); ssKeys->Next()) {
    const std::string current = ColumnText(*ssKeys, kKeyCurrent), source = ColumnText(*ssKeys, kKeySource);
    if (current.empty() && source.empty()) continue;
    // The comparison is exact, so names that differ only in case are written as a pair: Code and
    // code give Code=code.
    if (current.empty() || source.empty() || current == source)
      pairs.push_back(current.empty() ? source : current);
    else
      pairs.push_back(current + "=" + source);
  }
  const std::string keys = Join(pairs, ",");
  const std::string alias = ebSourceLayer->Text();
  if (single) {
    int priority = -1;
    try {
      priority = std::stoi(edtPriority->Text());
    } catch (const std::exception&) {
      throw Exception("Приоритет должен быть целым числом: " + edtPriority->Text());
    }
    formula = FormatGetInSingle(alias, field, keys, insert, edtFilter->Text(), priority);
  } else {
    formula = FormatGetIn(alias, field, keys, insert, edtFilter->Text());
  }
}

// Adds missing fields first, since formulas can only be written to fields that exist, then writes
// the formulas. The caller's dataset must stand on the edited field, whose bookmark is also the
// position restored on each way out.
bool TfFormulaGetIn::Save() {
  TUndo undo;
  const TBookmark at = fields_->GetBookmark();
  try {
    std::string prefix;
    bool asked = false;
    if (!CreateFields(*ssDestFields, kDestCurrent, kDestSource, true, prefix, asked, undo) ||
        !CreateFields(*ssKeys, kKeyCurrent, kKeySource, false, prefix, asked, undo)) {
      // Undo moves the cursor through its own bookmarks, so the return to the edited field has to
      // follow it.
      undo.Undo();
      fields_->GotoBookmark(at);
      return false;
    }
    const bool single = cbSingleLine->Checked();
    bool wroteCurrent = false;
    // Writes to the record the caller's dataset stands on, so each use is preceded by a search or
    // a bookmark jump.
    auto write = [&](const std::string& name) {
      std::string aggregate, formula;
      SetInFunction(name, aggregate, formula);
      undo.Set(*fields_, formulaColumn_, Variant(formula));
      if (fields_->FindField("АгрегирующаяФункция")) undo.Set(*fields_, "АгрегирующаяФункция", Variant(aggregate));
    };
    // A formula that was single-line and stays so lives in the edited field alone, so the
    // destination fields are not touched.
    if (!(single && loadedSingleLine_)) {
      // The names are collected first because write calls SetInFunction, which moves the cursor of
      // the same destination dataset.
      std::vector<std::string> names;
      for (ssDestFields->First(); !ssDestFields->Eof(); ssDestFields->Next())
        names.push_back(ColumnText(*ssDestFields, kDestCurrent));
      for (const std::string& name : names) {
        if (name.empty() || !fields_->LocateText(nameColumn_, name, loCaseInsensitive)) continue;
        const std::string own = ColumnText(*fields_, formulaColumn_.c_str());
        if (single) {
          // Turning separate formulas into a single-line one clears those of the same take-from in
          // the listed fields; formulas of other kinds stay. The edited field may be cleared here
          // too and gets the new formula further down.
          if (SameGetIn(formula_, own)) undo.Set(*fields_, formulaColumn_, Variant(std::string()));
          continue;
        }
        // When a single-line formula is split up, the edited field may be overwritten, since its
        // formula is the one being split. Any other destination that already has a formula stops
        // the save.
        if (SameText(name, fieldName_)) {
          wroteCurrent = true;
        } else if (!own.empty() && loadedSingleLine_) {
          throw Exception("Ошибка денормализации однострочного ВзятьИз: в поле " + name +
                          " уже задана формула вычисления!");
        }
        write(name);
      }
    }
    if (single || loadedSingleLine_) {
      fields_->GotoBookmark(at);
      // In single-line mode this is where the formula is written. After a split it runs only if
      // the edited field was not among the destinations, and then clears its old formula.
      if (!wroteCurrent) write(fieldName_);
    }
  } catch (...) {
    undo.Undo();
    fields_->GotoBookmark(at);
    throw;
  }
  fields_->GotoBookmark(at);
  return true;
}

// The same form is shown again after a failed save or a cancelled prefix question, so the user's
// entries are still there. Any result other than mrOk ends the loop without saving.
bool FillFormulaGetIn(IProject* project, TStaticSet& fields, const std::string& roleColumn,
                      const std::string& formulaColumn, const std::string& nameColumn, const std::string& layerAlias) {
  const TBookmark at = fields.GetBookmark();
  TfFormulaGetIn form(project);
  form.Init(&fields, roleColumn, formulaColumn, nameColumn, layerAlias);
  bool saved = false;
  for (;;) {
    if (form.ShowModal() != mrOk) break;
    try {
      if (form.Save()) {
        saved = true;
        break;
      }
    } catch (const std::exception& e) {
      const std::string message = e.what();
      // An exception with an empty text brings the dialog back without a message.
      if (!message.empty()) MessageDlg(message, TMsgDlgType::Error, mbOK, "Ошибка");
    }
  }
  fields.GotoBookmark(at);
  return saved;
}

}  // namespace vt
