#include "lib/admin/LayerLinkEditor.h"

#include <algorithm>
#include <climits>
#include <map>

#include "lib/foundation/LayerItf.h"
#include "platform/core/ObjectFactory.h"
#include "platform/text/Text.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"

namespace vt {

namespace {

constexpr const char* kLayersAlias = "Платформа.Слои.ОписанияСлоев";

const std::vector<std::string> kLinkTypes = {"Объект",
                                             "Детализация [элемент]",
                                             "Детализация [объект]",
                                             "Динамическая детализация [элемент]",
                                             "Динамическая детализация [объект]",
                                             "Свободная ссылка",
                                             "Владелец"};
const std::vector<std::string> kMatchTypes = {"Ключ", "Разыменовка", "Фильтр", "Автопростановка"};

std::string LinkText(TStaticSet& ds, const char* name) {
  TField* f = ds.FindField(name);
  return f ? f->AsString() : std::string();
}
int LinkInt(TStaticSet& ds, const char* name, int absent = -1) {
  TField* f = ds.FindField(name);
  return f && !f->IsNull() ? f->AsInteger() : absent;
}
bool LinkNull(TStaticSet& ds, const char* name) {
  TField* f = ds.FindField(name);
  return !f || f->IsNull();
}
// Writes a value when it differs (an empty text clears).
void LinkPut(TStaticSet& ds, const char* name, const Variant& v) {
  TField* f = ds.FindField(name);
  if (!f) return;
  const bool empty = v.IsClear() || (v.IsString() && v.AsString().empty());
  if (empty) {
    if (!f->IsNull()) f->Clear();
    return;
  }
  if (f->IsNull() || f->AsString() != v.AsString()) f->SetValue(v);
}
void LinkEdit(TStaticSet& ds) {
  if (ds.State() != TDataSetState::dsEdit && ds.State() != TDataSetState::dsInsert) ds.Edit();
}

bool LinkIsFree(TStaticSet& ds) {
  return LinkText(ds, "Формула").rfind('@', 0) == 0 && LinkText(ds, "ОбработчикРазыменовок") == "LayerData";
}

std::string LinkQuoteItem(const std::string& s) {
  if (s.find_first_of(" ,\"") == std::string::npos) return s;
  return "\"" + ReplaceAll(s, "\"", "\"\"") + "\"";
}

}  // namespace

const std::vector<std::string>& LinkTypeCaptions() { return kLinkTypes; }
const std::vector<std::string>& MatchTypeCaptions() { return kMatchTypes; }

std::vector<TLinkListItem> ParseLinkList(const std::string& text) {
  std::vector<TLinkListItem> items;
  const std::string t = ReplaceAll(text, ";", ",");
  std::size_t i = 0;
  while (i < t.size()) {
    std::string item;
    while (i < t.size() && t[i] == ' ') ++i;
    if (i < t.size() && t[i] == '"') {
      ++i;
      while (i < t.size()) {
        if (t[i] == '"') {
          if (i + 1 < t.size() && t[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += t[i++];
      }
      while (i < t.size() && t[i] != ',') item += t[i++];
    } else {
      while (i < t.size() && t[i] != ',') item += t[i++];
    }
    ++i;  // the comma
    item = Trim(item);
    if (item.empty()) continue;
    TLinkListItem it;
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) {
      it.Source = item;
    } else {
      it.Source = Trim(item.substr(0, eq));
      it.Target = Trim(item.substr(eq + 1));
      it.HasTarget = true;
    }
    items.push_back(std::move(it));
  }
  return items;
}

std::string FormatLinkList(const std::vector<TLinkListItem>& items, char separator) {
  std::vector<TLinkListItem> keyed;
  for (const auto& it : items) {
    auto same = std::find_if(keyed.begin(), keyed.end(), [&](const TLinkListItem& k) { return k.Source == it.Source; });
    if (same != keyed.end()) *same = it;
    else keyed.push_back(it);
  }
  std::string r;
  for (const auto& it : keyed) {
    if (!r.empty()) r += separator;
    r += LinkQuoteItem(it.HasTarget && !it.Target.empty() ? it.Source + "=" + it.Target : it.Source);
  }
  return r;
}

// ---------------------------------------------------------------------------

TfrmLayersLinkEditor::TfrmLayersLinkEditor() {
  SetName("frmLayersLinkEditor");
  SetCaption("Редактор ссылок");
  SetBorderStyle(bsSingle);
  SetPosition(poDesktopCenter);
  SetBounds(0, 0, 809, 327 + 30);
  tlbStandart = NewControl<TToolBar>(this, "tlbStandart");
  tlbStandart->SetFlat(true);
  tlbStandart->SetShowCaptions(true);
  tlbStandart->SetBounds(0, 0, 809, 28);
  btOK = NewControl<TToolButton>(tlbStandart, "btOK");
  btOK->SetCaption("OK");
  btOK->SetBounds(2, 2, 60, 24);
  btCancel = NewControl<TToolButton>(tlbStandart, "btCancel");
  btCancel->SetCaption("Отмена");
  btCancel->SetBounds(64, 2, 70, 24);
  btOK->OnClick = [this](TControl*) { SetModalResult(mrOk); };
  btCancel->OnClick = [this](TControl*) { SetModalResult(mrCancel); };
  OnCloseQuery = [this](TControl*, bool& canClose) {
    if (ModalResult() == mrOk) canClose = CanSave();
  };

  ssLinks = Make<TStaticSet>();
  ssLinks->AddFieldDef("LinkName", TFieldType::ftString, 255);
  ssLinks->AddFieldDef("LinkType", TFieldType::ftInteger);
  ssLinks->AddFieldDef("Alias", TFieldType::ftString, 255);
  ssLinks->AddFieldDef("Filter", TFieldType::ftString, 4096);
  ssLinks->AddFieldDef("ID", TFieldType::ftInteger);
  ssLinks->AddFieldDef("Deref", TFieldType::ftString, 512);
  ssLinks->Open();
  // Set before the grid takes the dataset (the grid chains its own hook).
  ssLinks->SetOnOperation([this](TStaticSet& ds, int operation, bool after) {
    if (!after || loadingLinks_) return;
    if (operation == dsoInsert && ds.FieldByName("ID")->IsNull()) ds.FieldByName("ID")->SetAsInteger(NewTempID());
    if (operation == dsoPost) PostLinkRow();
    if (operation == dsoScroll) ShowLinkFields();
  });
  ssFields = Make<TStaticSet>();
  ssFields->AddFieldDef("ID", TFieldType::ftInteger);
  ssFields->AddFieldDef("MatchType", TFieldType::ftInteger);
  ssFields->AddFieldDef("TargetField", TFieldType::ftString, 1024);
  ssFields->AddFieldDef("Source", TFieldType::ftString, 2048);
  ssFields->Open();
  ssFields->SetCachedUpdates(true);

  GroupBox1 = NewControl<TGroupBox>(this, "GroupBox1");
  GroupBox1->SetCaption("Ссылки");
  GroupBox1->SetBounds(0, 30, 400, 327);
  GroupBox2 = NewControl<TGroupBox>(this, "GroupBox2");
  GroupBox2->SetCaption("Поля в связи");
  GroupBox2->SetBounds(404, 30, 405, 327);
  auto pickColumn = [](TColumn* c, const std::vector<std::string>& captions) {
    c->ReadOnly = true;
    c->ButtonStyle = cbsDropDown;
    c->PickList = captions;
    c->OnGetText = [captions](TColumn* col, std::string& text) {
      TField* f = col->Field();
      if (!f || f->IsNull()) {
        text.clear();
        return;
      }
      const int v = f->AsInteger();
      text = v >= 0 && v < static_cast<int>(captions.size()) ? captions[v] : std::to_string(v);
    };
    c->OnCloseUpList = [](TColumn* col, const std::vector<std::string>& list, int index) {
      TField* f = col->Field();
      if (!f || index < 0 || index >= static_cast<int>(list.size())) return;
      LinkEdit(*f->DataSet());
      f->SetAsInteger(index);
      f->DataSet()->Post();
    };
  };
  cgLinks = NewControl<TCoolGrid>(GroupBox1, "cgLinks");
  cgLinks->SetBounds(6, 18, 388, 300);
  cgLinks->AddColumn("LinkName", "Имя", 100);
  pickColumn(cgLinks->AddColumn("LinkType", "Тип", 140), kLinkTypes);
  cgLinks->AddColumn("Alias", "Алиас", 130)->ButtonStyle = cbsDropDown;
  cgLinks->SetDataSet(ssLinks.get());
  cgFields = NewControl<TCoolGrid>(GroupBox2, "cgFields");
  cgFields->SetBounds(6, 18, 393, 300);
  cgFields->AddColumn("Source", "Поле связанного слоя", 125)->ButtonStyle = cbsDropDown;
  cgFields->AddColumn("TargetField", "Поле текущего слоя / значение", 165)->ButtonStyle = cbsDropDown;
  pickColumn(cgFields->AddColumn("MatchType", "Тип связи", 80), kMatchTypes);
  cgFields->SetDataSet(ssFields.get());

}

TfrmLayersLinkEditor::~TfrmLayersLinkEditor() {
  cgLinks->SetDataSet(nullptr);
  cgFields->SetDataSet(nullptr);
  ssLinks->SetOnOperation(nullptr);
}

int TfrmLayersLinkEditor::ShowEditor(const Ptr<ILayer>& layer) {
  layer_ = layer;
  try {
    LoadLayer();
    const int r = ShowModal();
    layer_ = nullptr;
    return r == mrOk ? mrOk : mrCancel;
  } catch (...) {
    layer_ = nullptr;
    throw;
  }
}

void TfrmLayersLinkEditor::makeCopy(TStaticSet& source) {
  if (!fieldsCopy_) {
    fieldsCopy_ = Make<TStaticSet>();
    for (int i = 0; i < source.FieldCount(); ++i) {
      TField* f = source.Fields(i);
      if (f->Calculated()) continue;
      fieldsCopy_->AddFieldDef(f->FieldName(), f->DataType(), f->Size(), false);
    }
    fieldsCopy_->AddFieldDef("$edtLinkType", TFieldType::ftInteger);
    fieldsCopy_->AddFieldDef("NewID", TFieldType::ftInteger);
    fieldsCopy_->Open();
    fieldsCopy_->SetCachedUpdates(true);
  }
  fieldsCopy_->SetUpdateRecordTypes(rtAll);
  fieldsCopy_->EmptyDataSet();
  source.PushView();
  try {
    source.ResetView(vrAll);
    const TBookmark at = source.GetBookmark();
    for (source.First(); !source.Eof(); source.Next()) {
      fieldsCopy_->Append();
      for (int i = 0; i < fieldsCopy_->FieldCount(); ++i) {
        TField* to = fieldsCopy_->Fields(i);
        if (TField* from = source.FindField(to->FieldName())) to->SetValue(from->Value());
      }
      fieldsCopy_->Post();
    }
    if (source.BookmarkValid(at)) source.GotoBookmark(at);
  } catch (...) {
    source.PopView();
    throw;
  }
  source.PopView();
  fieldsCopy_->CommitUpdates();
  fieldsCopy_->SetUpdateRecordTypes(rtAll);
}

bool TfrmLayersLinkEditor::locateCopy(const Variant& id) {
  if (id.IsClear()) return false;
  return fieldsCopy_->LocateInt("ID", id.AsInt());
}

void TfrmLayersLinkEditor::LoadLayer() {
  if (!layer_ || !layer_->GetData()) throw Exception("TfrmLayersLinkEditor: нет слоя описаний полей");
  if (aliases_.empty()) {
    try {
      Ptr<ILayer> layers;
      if (ObjectFactory().CreateObjectGetItf(kLayersAlias, layers) && layers) {
        layers->Open(nullptr, true);
        if (TStaticSet* d = layers->GetData())
          if (TField* a = d->FindField("АлиасСлоя"))
            for (d->First(); !d->Eof(); d->Next()) aliases_.push_back(a->AsString());
        std::sort(aliases_.begin(), aliases_.end());
      }
    } catch (...) {
      // No list of aliases: the column is typed in.
    }
    if (TColumn* c = cgLinks->ColumnByFieldName("Alias")) c->PickList = aliases_;
  }
  makeCopy(*layer_->GetData());
  loadingLinks_ = true;
  ssLinks->EmptyDataSet();
  ssFields->EmptyDataSet();
  nextTempId_ = 1;
  TStaticSet& c = *fieldsCopy_;
  for (c.First(); !c.Eof(); c.Next()) {
    const int type = LinkInt(c, "ТипПоля");
    const bool free = LinkIsFree(c);
    if (!free && type != 13 && type != 14 && type != 19) continue;
    addLinkRow();
  }
  loadingLinks_ = false;
  ssLinks->First();
  if (!ssLinks->IsEmpty()) ShowLinkFields();
}

// One links row from the working copy's current record.
void TfrmLayersLinkEditor::addLinkRow() {
  TStaticSet& c = *fieldsCopy_;
  TStaticSet& l = *ssLinks;
  const std::string name = LinkText(c, "ИмяПоля");
  const int type = LinkInt(c, "ТипПоля"), incl = LinkInt(c, "ТипВключения");
  l.Append();
  l.FieldByName("ID")->SetValue(c.FieldByName("ID")->Value());
  l.FieldByName("LinkName")->SetAsString(name);
  auto linkType = [&](int v) { l.FieldByName("LinkType")->SetAsInteger(v); };
  if (type == 13) {
    if (incl == 1) linkType(0);
    else if (incl == 3) linkType(6);
    else MessageDlg("Неправильный тип включения у записи слоя " + name, TMsgDlgType::Warning, mbOK, "Предупреждение");
    l.FieldByName("Alias")->SetAsString(LinkText(c, "ИмяСубТипа"));
    std::string f = LinkText(c, "Формула");
    if (f.rfind('@', 0) == 0) f = f.substr(1);
    l.FieldByName("Filter")->SetAsString(f);
    if (!LinkText(c, "ТипРазыменовки").empty()) l.FieldByName("Deref")->SetAsString(LinkText(c, "ТипРазыменовки"));
  } else if (type == 14 || type == 19) {
    int v = -1;
    if (incl == 1) v = type == 14 ? 2 : 4;
    else if (incl == 2) v = type == 14 ? 1 : 3;
    else MessageDlg("Неправильный тип включения у детализации " + name, TMsgDlgType::Warning, mbOK, "Предупреждение");
    if (v >= 0) {
      linkType(v);
      c.Edit();
      c.FieldByName("$edtLinkType")->SetAsInteger(v);
      c.Post();
    }
    l.FieldByName("Alias")->SetAsString(LinkText(c, "ИмяСубТипа"));
    l.FieldByName("Filter")->SetAsString(LinkText(c, "ТипРазыменовки"));
  } else {
    linkType(5);
    const std::string f = LinkText(c, "Формула").substr(1);
    const std::size_t colon = f.find(':');
    l.FieldByName("Alias")->SetAsString(Trim(f.substr(0, colon)));
    l.FieldByName("Filter")->SetAsString(colon == std::string::npos ? std::string() : f.substr(colon + 1));
  }
  l.Post();
  // The editor's own mark of the link type is no change of the record.
  if (c.UpdateStatus() == usModified) c.SetUpdateStatus(usUnmodified);
}

void TfrmLayersLinkEditor::ShowLinkFields() {
  TStaticSet& l = *ssLinks;
  TStaticSet& f = *ssFields;
  fillingFields_ = true;
  f.EmptyDataSet();
  if (l.IsEmpty() || l.State() == TDataSetState::dsInsert || LinkNull(l, "ID")) {
    fillingFields_ = false;
    return;
  }
  const int linkId = LinkInt(l, "ID");
  const int linkType = LinkInt(l, "LinkType");
  TStaticSet& c = *fieldsCopy_;
  const TBookmark at = c.GetBookmark();
  for (c.First(); !c.Eof(); c.Next()) {
    if (c.UpdateStatus() == usDeleted) continue;
    const bool own = linkType == 5 && LinkInt(c, "ID") == linkId;
    if (LinkInt(c, "ГлавноеПолеИД", 0) != linkId && !own) continue;
    const int role = LinkInt(c, "РольПоля");
    int match = -1;
    if (role == 4) match = 1;
    else if (role == 1 || role == 2) match = 0;
    if (match < 0) continue;
    f.Append();
    f.FieldByName("ID")->SetValue(c.FieldByName("ID")->Value());
    f.FieldByName("MatchType")->SetAsInteger(match);
    f.FieldByName("TargetField")->SetAsString(LinkText(c, "ИмяПоля"));
    f.FieldByName("Source")->SetAsString(LinkText(c, "ТипРазыменовки"));
    f.Post();
    f.SetUpdateStatus(c.UpdateStatus());
  }
  if (c.BookmarkValid(at)) c.GotoBookmark(at);
  for (const auto& it : ParseLinkList(LinkText(l, "Filter"))) {
    f.Append();
    f.FieldByName("MatchType")->SetAsInteger(2);
    f.FieldByName("Source")->SetAsString(it.Source);
    if (it.HasTarget) f.FieldByName("TargetField")->SetAsString(it.Target);
    f.Post();
  }
  for (const auto& it : ParseLinkList(LinkText(l, "Deref"))) {
    f.Append();
    f.FieldByName("MatchType")->SetAsInteger(3);
    f.FieldByName("Source")->SetAsString(it.Source);
    f.FieldByName("TargetField")->SetAsString(it.HasTarget ? it.Target : it.Source);
    f.Post();
  }
  f.First();
  fillingFields_ = false;
}

void TfrmLayersLinkEditor::writeLinkColumns(int id, const std::string& name, const Variant& typeValue,
                                            const std::string& alias, const std::string& filter,
                                            const std::string& deref) {
  TStaticSet& c = *fieldsCopy_;
  if (!locateCopy(Variant(id))) {
    // A new link belongs to the layer of the other records.
    Variant owner;
    if (TField* f = c.FindField("СлойИД"))
      for (c.First(); !c.Eof() && owner.IsClear(); c.Next()) owner = f->Value();
    c.Append();
    c.FieldByName("ID")->SetAsInteger(id);
    if (TField* f = c.FindField("СлойИД")) f->SetValue(owner);
    c.Post();
  }
  LinkEdit(c);
  LinkPut(c, "ИмяПоля", Variant(name));
  if (LinkText(c, "НазваниеКолонки").empty()) LinkPut(c, "НазваниеКолонки", Variant(name));
  const int type = typeValue.IsClear() ? -1 : typeValue.AsInt();
  if (type >= 0 && type != LinkInt(c, "$edtLinkType")) {
    struct TRow {
      int FieldType, Incl;
    };
    static const TRow kRows[] = {{13, 1}, {14, 2}, {14, 1}, {19, 2}, {19, 1}, {1, 0}, {13, 3}};
    if (type == 5) {
      if (LinkNull(c, "ТипПоля")) c.FieldByName("ТипПоля")->SetAsInteger(1);
      LinkPut(c, "ТипВключения", Variant());
      if (LinkNull(c, "РольПоля")) c.FieldByName("РольПоля")->SetAsInteger(2);
      LinkPut(c, "ОбработчикРазыменовок", Variant(std::string("LayerData")));
    } else if (type < 7) {
      c.FieldByName("ТипПоля")->SetAsInteger(kRows[type].FieldType);
      c.FieldByName("ТипВключения")->SetAsInteger(kRows[type].Incl);
      c.FieldByName("РольПоля")->SetAsInteger(5);
      LinkPut(c, "Формула", Variant());
      LinkPut(c, "ТипРазыменовки", Variant());
      LinkPut(c, "ОбработчикРазыменовок", Variant());
    }
    c.FieldByName("$edtLinkType")->SetAsInteger(type);
  }
  if (type != 5) LinkPut(c, "ИмяСубТипа", Variant(alias));
  if (type == 5) {
    LinkPut(c, "Формула", Variant("@" + alias + (filter.empty() ? std::string() : ":" + filter)));
  } else if (type == 0 || type == 6) {
    LinkPut(c, "Формула", Variant(filter.empty() ? std::string() : "@" + filter));
    LinkPut(c, "ТипРазыменовки", Variant(deref));
  } else if (type >= 1 && type <= 4) {
    LinkPut(c, "ТипРазыменовки", Variant(filter));
  }
  c.Post();
}

void TfrmLayersLinkEditor::PostLinkRow() {
  TStaticSet& l = *ssLinks;
  if (LinkNull(l, "ID")) return;
  const TBookmark at = fieldsCopy_->GetBookmark();
  writeLinkColumns(LinkInt(l, "ID"), LinkText(l, "LinkName"), l.FieldByName("LinkType")->Value(), LinkText(l, "Alias"),
                   LinkText(l, "Filter"), LinkText(l, "Deref"));
  if (fieldsCopy_->BookmarkValid(at)) fieldsCopy_->GotoBookmark(at);
}

void TfrmLayersLinkEditor::removeFieldsRows(bool deleteDescriptions) {
  TStaticSet& f = *ssFields;
  TStaticSet& c = *fieldsCopy_;
  for (f.First(); !f.Eof(); f.Next()) {
    const int match = LinkInt(f, "MatchType");
    if ((match != 0 && match != 1) || LinkNull(f, "ID")) continue;
    if (!locateCopy(f.FieldByName("ID")->Value()) || c.UpdateStatus() == usDeleted) continue;
    if (deleteDescriptions) {
      c.Delete();
    } else {
      // The field stays: it no longer points at the deleted link.
      c.Edit();
      LinkPut(c, "ГлавноеПолеИД", Variant());
      LinkPut(c, "ГлавноеПолеИмя", Variant());
      c.Post();
    }
  }
  fillingFields_ = true;
  f.EmptyDataSet();
  fillingFields_ = false;
}

void TfrmLayersLinkEditor::DeleteLinkRow() {
  TStaticSet& l = *ssLinks;
  if (l.IsEmpty()) return;
  if (!LinkNull(l, "ID") && locateCopy(l.FieldByName("ID")->Value()) && fieldsCopy_->UpdateStatus() != usDeleted)
    fieldsCopy_->Delete();
  if (!ssFields->IsEmpty()) {
    const bool yes = MessageDlg("Удалить существующие подчинённые поля?", TMsgDlgType::Confirmation, mbYesNo,
                                "Подтверждение") == mrYes;
    removeFieldsRows(yes);
  }
  loadingLinks_ = true;
  l.Delete();
  loadingLinks_ = false;
  ShowLinkFields();
}

bool TfrmLayersLinkEditor::CanSave() {
  TStaticSet& c = *fieldsCopy_;
  if (!layer_ || !c.UpdatesPending()) return true;
  TStaticSet& ds = *layer_->GetData();
  const int kinds = ds.UpdateRecordTypes();
  try {
    ds.CheckBrowseMode();
    ds.SetUpdateRecordTypes(rtAllButDeleted);
    c.SetUpdateRecordTypes(rtAll);
    // Walked in the order of the main fields (records without one first).
    std::vector<std::pair<long long, TBookmark>> keyed;
    for (c.First(); !c.Eof(); c.Next())
      keyed.emplace_back(LinkNull(c, "ГлавноеПолеИД") ? LLONG_MIN : c.FieldByName("ГлавноеПолеИД")->AsLargeInt(),
                         c.GetBookmark());
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TBookmark> marks;
    for (const auto& k : keyed) marks.push_back(k.second);
    std::map<long long, long long> stored;  // working-copy ID -> layer record ID
    auto copyColumns = [&](bool inserted) {
      for (int i = 0; i < ds.FieldCount(); ++i) {
        TField* to = ds.Fields(i);
        const std::string& n = to->FieldName();
        if (n == "ID" || n == "ГлавноеПолеИД" || n == "ГлавноеПолеИмя" || to->Calculated() || to->ReadOnly()) continue;
        TField* from = c.FindField(n);
        if (!from) continue;
        if (inserted && from->IsNull()) continue;
        if (from->IsNull() != to->IsNull() || from->AsString() != to->AsString()) to->SetValue(from->Value());
      }
    };
    for (TBookmark bm : marks) {
      if (!c.GotoBookmark(bm)) continue;
      const int status = c.UpdateStatus();
      const long long id = c.FieldByName("ID")->AsLargeInt();
      if (status == usInserted) {
        const bool again = !LinkNull(c, "NewID") && ds.LocateInt("ID", c.FieldByName("NewID")->AsLargeInt());
        if (again) ds.Edit();
        else ds.Append();
        copyColumns(!again);
        ds.Post();
        const long long newId = ds.FieldByName("ID")->AsLargeInt();
        stored[id] = newId;
        c.Edit();
        c.FieldByName("NewID")->SetAsInteger(newId);
        c.Post();
      } else if (status == usModified) {
        if (!ds.LocateInt("ID", id)) throw Exception("Не найдена запись с ID " + std::to_string(id));
        ds.Edit();
        copyColumns(false);
        ds.Post();
        stored[id] = id;
        if (LinkInt(c, "NewID", 0) != id) {
          c.Edit();
          c.FieldByName("NewID")->SetAsInteger(id);
          c.Post();
        }
      } else if (status == usDeleted) {
        if (!ds.LocateInt("ID", id)) throw Exception("Не найдена запись с ID " + std::to_string(id));
        ds.Delete();
      }
    }
    // Main fields follow the identifiers the layer gave.
    for (TBookmark bm : marks) {
      if (!c.GotoBookmark(bm) || c.UpdateStatus() == usDeleted || LinkNull(c, "ГлавноеПолеИД")) continue;
      const auto it = stored.find(c.FieldByName("ГлавноеПолеИД")->AsLargeInt());
      if (it == stored.end() || it->first == it->second) continue;
      c.Edit();
      c.FieldByName("ГлавноеПолеИД")->SetAsInteger(it->second);
      c.Post();
    }
    for (TBookmark bm : marks) {
      if (!c.GotoBookmark(bm)) continue;
      const int status = c.UpdateStatus();
      if ((status != usInserted && status != usModified) || LinkNull(c, "NewID")) continue;
      if (!ds.LocateInt("ID", c.FieldByName("NewID")->AsLargeInt())) continue;
      const bool differs = LinkText(ds, "ГлавноеПолеИмя") != LinkText(c, "ГлавноеПолеИмя") ||
                           LinkText(ds, "ГлавноеПолеИД") != LinkText(c, "ГлавноеПолеИД");
      if (!differs) continue;
      ds.Edit();
      LinkPut(ds, "ГлавноеПолеИмя", c.FindField("ГлавноеПолеИмя") ? c.FindField("ГлавноеПолеИмя")->Value() : Variant());
      LinkPut(ds, "ГлавноеПолеИД", c.FieldByName("ГлавноеПолеИД")->Value());
      ds.Post();
    }
  } catch (const std::exception& e) {
    if (ds.State() != TDataSetState::dsBrowse) ds.Cancel();
    if (c.State() != TDataSetState::dsBrowse) c.Cancel();
    ds.SetUpdateRecordTypes(kinds);
    MessageDlg(e.what(), TMsgDlgType::Error, mbOK, "Ошибка");
    return false;
  }
  ds.SetUpdateRecordTypes(kinds);
  return true;
}

}  // namespace vt
