/*
 * Edits the links of a layer on a working copy of its field descriptions and writes back only when
 * the dialog closes with OK. LoadLayer fills the copy and the links grid; moving between links
 * makes ShowLinkFields rebuild the fields grid from the copy and the row's filter and dereference
 * lists. Posts in either grid run handlers that carry the change into the copy at once. The flags
 * loadingLinks_, fillingFields_ and inFieldsHandler_ keep the code's own writes from starting
 * these handlers again. CanSave finally swaps temporary identifiers for those the layer gives.
 */
#include "lib/admin/LayerLinkEditor.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/handbooks/HandbookLink.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/ObjectFactory.h"
#include "platform/text/Text.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"

namespace vt {

namespace {

constexpr const char* kLayersAlias = "Платформа.Слои.ОписанияСлоев";

// The position in this list is the LinkType number used throughout: addLinkRow produces it, and
// writeLinkColumns uses it as the index of its table. Reordering the captions alone would show
// wrong names for the same links.
const std::vector<std::string> kLinkTypes = {"Объект",
                                             "Детализация [элемент]",
                                             "Детализация [объект]",
                                             "Динамическая детализация [элемент]",
                                             "Динамическая детализация [объект]",
                                             "Свободная ссылка",
                                             "Владелец"};
// The position is the MatchType number: 0 and 1 are rows backed by a field description, while 2
// and 3 are kept as text in the link's Filter and Deref lists.
const std::vector<std::string> kMatchTypes = {"Ключ", "Разыменовка", "Фильтр", "Автопростановка"};

std::string LinkText(TStaticSet& ds, const char* name) {
  TField* f = ds.FindField(name);
  return f ? f->AsString() : std::string();
}
// A missing field and a null both give the absent value. The default -1 is no link, match or role
// number, so tests such as "role == 4" simply fail for it.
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
  // The dataset must already be in an edit. A column the dataset lacks is skipped, and values are
  // compared as text, so an equal value causes no write and no change event.
  TField* f = ds.FindField(name);
  if (!f) return;
  const bool empty = v.IsClear() || (v.IsString() && v.AsString().empty());
  if (empty) {
    if (!f->IsNull()) f->Clear();
    return;
  }
  if (f->IsNull() || f->AsString() != v.AsString()) f->SetValue(v);
}
Variant LinkValue(TStaticSet& ds, const char* name) {
  TField* f = ds.FindField(name);
  return f ? f->Value() : Variant();
}
void LinkEdit(TStaticSet& ds) {
  if (ds.State() != TDataSetState::dsEdit && ds.State() != TDataSetState::dsInsert) ds.Edit();
}

// Both marks are needed: a formula that starts with "@" and the handler "LayerData". Callers may
// therefore cut the first character of the formula without testing its length.
bool LinkIsFree(TStaticSet& ds) {
  return LinkText(ds, "Формула").rfind('@', 0) == 0 && LinkText(ds, "ОбработчикРазыменовок") == "LayerData";
}

// The whole item is quoted, "source=target" included, and inner quotes are doubled, which is the
// form ParseLinkList undoes. For example, the item Код товара=ИД becomes "Код товара=ИД".
std::string LinkQuoteItem(const std::string& s) {
  if (s.find_first_of(" ,\"") == std::string::npos) return s;
  return "\"" + ReplaceAll(s, "\"", "\"\"") + "\"";
}

// Sets a flag for a scope.
class TLinkFlag {
 public:
  explicit TLinkFlag(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  // Puts back the former value, not false, so scopes can nest: AddAllKeyFields raises
  // fillingFields_ and calls AddLinkedField, which raises it again, and the flag must still be up
  // when the inner call returns.
  ~TLinkFlag() { flag_ = was_; }

 private:
  bool& flag_;
  bool was_;
};

// Writes a value into the current row, in or out of an edit.
void LinkSetRow(TStaticSet& ds, const char* name, const Variant& v) {
  // In browse state the write gets its own edit and post; inside an open edit it only sets the
  // value and leaves the post to whoever began the edit. The post fires the dataset's hooks, so
  // callers raise the matching flag first.
  const bool browse = ds.State() == TDataSetState::dsBrowse;
  if (browse) ds.Edit();
  if (v.IsClear()) ds.FieldByName(name)->Clear();
  else ds.FieldByName(name)->SetValue(v);
  if (browse) ds.Post();
}

// A layer the editor made goes with its details.
void LinkDropLayer(Ptr<ILayer>& layer) {
  if (layer)
    if (Ptr<IObject> o = Query<IObject>(layer)) o->Finalize();
  layer = nullptr;
}

}  // namespace

const std::vector<std::string>& LinkTypeCaptions() { return kLinkTypes; }
const std::vector<std::string>& MatchTypeCaptions() { return kMatchTypes; }

// Accepts both separators, so "Код=ИД; Имя" gives Код with the target ИД and then Имя without a
// target. A quoted item may hold commas, with a doubled quote standing for one quote.
std::vector<TLinkListItem> ParseLinkList(const std::string& text) {
  std::vector<TLinkListItem> items;
  const std::string t = ReplaceAll(text, ";", ",");
  std::size_t i = 0;
  while (i < t.size()) {
    std::string item;
    while (i < t.size() && t[i] == ' ') ++i;
    // Quotes wrap the whole pair, so the "=" is looked for only after they are removed: "a,b=c" in
    // quotes gives the source a,b and the target c. Text between the closing quote and the next
    // comma is still added to the item.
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
    // Empty items, as between two commas or after the last one, yield nothing.
    if (item.empty()) continue;
    TLinkListItem it;
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) {
      it.Source = item;
    } else {
      // The first "=" splits the item, so a target may contain further ones. "Код=" sets HasTarget
      // with an empty Target, and FormatLinkList writes such an item back as plain "Код".
      it.Source = Trim(item.substr(0, eq));
      it.Target = Trim(item.substr(eq + 1));
      it.HasTarget = true;
    }
    items.push_back(std::move(it));
  }
  return items;
}

// Each source appears once: a repeat replaces the earlier item but keeps its place, so A=1, B=2,
// A=3 comes out as "A=3,B=2". Sources are compared with case here. The separator is the caller's
// choice, as ParseLinkList reads both.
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
  SetBounds(0, 0, 900, 327 + 30);
  tlbStandart = NewControl<TToolBar>(this, "tlbStandart");
  tlbStandart->SetFlat(true);
  tlbStandart->SetShowCaptions(true);
  tlbStandart->SetBounds(0, 0, 900, 28);
  btOK = NewControl<TToolButton>(tlbStandart, "btOK");
  btOK->SetCaption("OK");
  btOK->SetBounds(2, 2, 60, 24);
  btCancel = NewControl<TToolButton>(tlbStandart, "btCancel");
  btCancel->SetCaption("Отмена");
  btCancel->SetBounds(64, 2, 70, 24);
  btOK->OnClick = [this](TControl*) { SetModalResult(mrOk); };
  btCancel->OnClick = [this](TControl*) { SetModalResult(mrCancel); };
  OnCloseQuery = [this](TControl*, bool& canClose) {
    // A false from CanSave keeps the dialog open after its message, so the user can correct the
    // data and press OK again. Cancel leaves the layer untouched because the edits are only in the
    // working copy.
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
    // The hook acts on finished operations only, and not while rows are loaded or written by the
    // editor itself.
    if (!after || loadingLinks_) return;
    if (operation == dsoInsert && ds.FieldByName("ID")->IsNull()) {
      ds.FieldByName("ID")->SetAsInteger(NewTempID());
      // A new link shows no fields and has no linked layer yet.
      ShowLinkFields();
    }
    if (operation == dsoPost) PostLinkRow();
    if (operation == dsoScroll) ShowLinkFields();
  });
  ssFields = Make<TStaticSet>();
  ssFields->AddFieldDef("ID", TFieldType::ftInteger);
  ssFields->AddFieldDef("MatchType", TFieldType::ftInteger);
  ssFields->AddFieldDef("TargetField", TFieldType::ftString, 1024);
  ssFields->AddFieldDef("Source", TFieldType::ftString, 2048);
  ssFields->Open();
  // Cached updates give the rows an update status, onto which ShowLinkFields copies the status of
  // the working-copy record behind the row.
  ssFields->SetCachedUpdates(true);
  // Set before the grid takes the dataset (the grid chains its own hooks).
  ssFields->SetOnOperation([this](TStaticSet& ds, int operation, bool after) { onFieldsOperation(ds, operation, after); });
  ssFields->SetOnFieldChange([this](TField& f) { onFieldsChange(f); });
  // Remembers the stored target text, so that targetChanged can put it back when the user refuses
  // to take a field from another link.
  ssFields->FieldByName("TargetField")->OnValidate = [this](TField& f) {
    const Variant v = f.StoredValue();
    previousTarget_ = v.IsClear() ? std::string() : v.AsString();
  };

  GroupBox1 = NewControl<TGroupBox>(this, "GroupBox1");
  GroupBox1->SetCaption("Ссылки");
  GroupBox1->SetBounds(0, 30, 400, 327);
  GroupBox2 = NewControl<TGroupBox>(this, "GroupBox2");
  GroupBox2->SetCaption("Поля в связи");
  GroupBox2->SetBounds(404, 30, 496, 327);
  // Sets up a column that stores a number and shows the caption at that position. It is read only
  // for typing; the value comes from the drop-down list.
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
      // A number outside the list is shown as digits, so an unexpected value stays visible.
      text = v >= 0 && v < static_cast<int>(captions.size()) ? captions[v] : std::to_string(v);
    };
    c->OnCloseUpList = [](TColumn* col, const std::vector<std::string>& list, int index) {
      TField* f = col->Field();
      if (!f || index < 0 || index >= static_cast<int>(list.size())) return;
      // The choice is posted at once, so the row's post handler carries the new type into the
      // working copy without waiting for the user to leave the row.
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
  cgFields->SetBounds(6, 18, 484, 300);
  cgFields->AddColumn("Source", "Поле связанного слоя", 150)->ButtonStyle = cbsDropDown;
  cgFields->AddColumn("TargetField", "Поле текущего слоя / значение", 210)->ButtonStyle = cbsDropDown;
  pickColumn(cgFields->AddColumn("MatchType", "Тип связи", 100), kMatchTypes);
  cgFields->SetDataSet(ssFields.get());
  // Ctrl+Alt+K adds the key fields of the linked layer.
  cgFields->OnKeyDown = [this](TControl*, int& key, unsigned shift) {
    if ((key != 'K' && key != 'k') || (shift & (ssCtrl | ssAlt)) != (ssCtrl | ssAlt) || !linkedLayer_) return;
    const int type = LinkInt(*ssLinks, "LinkType");
    AddAllKeyFields(*linkedLayer_, type == 0 || type == 5 || type == 6);
    key = 0;
  };
}

// The hooks hold a pointer to this form, so they are removed before its members go. The grids let
// go of the datasets first, since they chain hooks of their own onto them, and the linked layer is
// finalized last.
TfrmLayersLinkEditor::~TfrmLayersLinkEditor() {
  cgLinks->SetDataSet(nullptr);
  cgFields->SetDataSet(nullptr);
  ssLinks->SetOnOperation(nullptr);
  ssFields->SetOnOperation(nullptr);
  ssFields->SetOnFieldChange(nullptr);
  ssFields->FieldByName("TargetField")->OnValidate = nullptr;
  LinkDropLayer(linkedLayer_);
}

// The layer is held only while the dialog runs and is let go on the exception path too. CanSave
// needs it and runs inside ShowModal, while it is still set. Any result other than OK is answered
// as a cancel.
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

// Copies every record of the source, and its cursor is put back afterwards. The structure is built
// on the first call only, from the fields that are not calculated, plus two columns of the editor:
// "$edtLinkType" for the link type last written and "NewID" for the identifier the layer gave.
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
  // The source may be showing a narrowed view, so the view is reset for the walk. It has to be
  // popped on both ways out, or the caller's view would be lost.
  source.PushView();
  try {
    source.ResetView(vrAll);
    const TBookmark at = source.GetBookmark();
    for (source.First(); !source.Eof(); source.Next()) {
      fieldsCopy_->Append();
      for (int i = 0; i < fieldsCopy_->FieldCount(); ++i) {
        TField* to = fieldsCopy_->Fields(i);
        // Columns are matched by name, so the editor's own two columns, which the source does not
        // have, stay null.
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
  // The loaded records become the unmodified state. Without this each of them would count as
  // inserted, and CanSave would append them all to the layer again.
  fieldsCopy_->CommitUpdates();
  // Deleted records stay in view, because CanSave must still find them to delete their originals.
  // This is why walks over the copy test for usDeleted.
  fieldsCopy_->SetUpdateRecordTypes(rtAll);
}

// Moves the cursor of the copy, and may land on a deleted record, so callers that are going to
// change the record check its status as well.
bool TfrmLayersLinkEditor::locateCopy(const Variant& id) {
  if (id.IsClear()) return false;
  return fieldsCopy_->LocateInt("ID", id.AsInt());
}

void TfrmLayersLinkEditor::LoadLayer() {
  if (!layer_ || !layer_->GetData()) throw Exception("TfrmLayersLinkEditor: нет слоя описаний полей");
  // The alias list is read once and reused when the editor is shown again. A failure is swallowed,
  // which leaves the column without choices but still usable.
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
  // While the flag is up, the posts of addLinkRow do not run PostLinkRow, which would write the
  // freshly read rows back and mark the copy as changed. Scrolling is silenced too, so
  // ShowLinkFields is called explicitly at the end.
  loadingLinks_ = true;
  ssLinks->EmptyDataSet();
  ssFields->EmptyDataSet();
  nextTempId_ = 1;
  TStaticSet& c = *fieldsCopy_;
  for (c.First(); !c.Eof(); c.Next()) {
    const int type = LinkInt(c, "ТипПоля");
    const bool free = LinkIsFree(c);
    // Links are records of field type 13, 14 or 19, and also free links, which may have another
    // type and are known only by their formula and handler.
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
  // The field type together with the inclusion type gives the link type: 13 with inclusion 1 is
  // link type 0, and 13 with 3 is 6. Any other inclusion only brings a warning, and the row is
  // listed without a type.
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
    // The reverse of the table in writeLinkColumns, and the two must agree. For example, 14 with
    // inclusion 2 is link type 1, and 19 with inclusion 1 is link type 4.
    if (incl == 1) v = type == 14 ? 2 : 4;
    else if (incl == 2) v = type == 14 ? 1 : 3;
    else MessageDlg("Неправильный тип включения у детализации " + name, TMsgDlgType::Warning, mbOK, "Предупреждение");
    if (v >= 0) {
      linkType(v);
      c.Edit();
      // Recording the type here tells writeLinkColumns that the columns already match it, so a
      // later post of the row does not reset them.
      c.FieldByName("$edtLinkType")->SetAsInteger(v);
      c.Post();
    }
    l.FieldByName("Alias")->SetAsString(LinkText(c, "ИмяСубТипа"));
    // Details keep their filter in "ТипРазыменовки", whereas for type 13 that column is the
    // dereference list and the filter is in the formula.
    l.FieldByName("Filter")->SetAsString(LinkText(c, "ТипРазыменовки"));
  } else {
    linkType(5);
    // The formula holds alias and filter: "@Цены:Код=ИД" gives the alias Цены and the filter
    // Код=ИД. Without a colon all of it is the alias and the filter is empty. Only the first colon
    // splits.
    const std::string f = LinkText(c, "Формула").substr(1);
    const std::size_t colon = f.find(':');
    l.FieldByName("Alias")->SetAsString(Trim(f.substr(0, colon)));
    l.FieldByName("Filter")->SetAsString(colon == std::string::npos ? std::string() : f.substr(colon + 1));
  }
  l.Post();
  // The editor's own mark of the link type is no change of the record.
  if (c.UpdateStatus() == usModified) c.SetUpdateStatus(usUnmodified);
}

// Rebuilds the fields grid and the linked layer for the current links row. Rows come from three
// places: working-copy records subordinate to the link, the Filter text and the Deref text.
// fillingFields_ stays up throughout, or each appended row would be written back as if the user
// had entered it.
void TfrmLayersLinkEditor::ShowLinkFields() {
  TStaticSet& l = *ssLinks;
  TStaticSet& f = *ssFields;
  fillingFields_ = true;
  f.EmptyDataSet();
  LinkDropLayer(linkedLayer_);
  // A row being inserted or without an identifier has nothing to show, so the grid stays empty and
  // the flag is lowered before leaving.
  if (l.IsEmpty() || l.State() == TDataSetState::dsInsert || LinkNull(l, "ID")) {
    fillingFields_ = false;
    return;
  }
  const int linkId = LinkInt(l, "ID");
  const int linkType = LinkInt(l, "LinkType");
  try {
    linkedLayer_ = createLinkedLayer(LinkText(l, "Alias"));
    // The alias as the layer's description spells it.
    if (linkedLayer_)
      if (Ptr<ILayerDescription> d = linkedLayer_->GetDescription())
        if (d->GetAlias() != LinkText(l, "Alias")) {
          // Correcting the spelling posts the links row. With the flag up that post does not reach
          // PostLinkRow, which would start the handling of a changed alias.
          TLinkFlag loading(loadingLinks_);
          LinkSetRow(l, "Alias", Variant(d->GetAlias()));
        }
    FillFieldsLists();
  } catch (...) {
    fillingFields_ = false;
    throw;
  }
  TStaticSet& c = *fieldsCopy_;
  const TBookmark at = c.GetBookmark();
  for (c.First(); !c.Eof(); c.Next()) {
    if (c.UpdateStatus() == usDeleted) continue;
    // A free link is an ordinary field as well, so its own record may appear as one of its rows
    // although it does not name itself as main field.
    const bool own = linkType == 5 && LinkInt(c, "ID") == linkId;
    if (LinkInt(c, "ГлавноеПолеИД", 0) != linkId && !own) continue;
    const int role = LinkInt(c, "РольПоля");
    int match = -1;
    // Role 4 shows as a dereference and roles 1 and 2 as keys. A subordinate record with another
    // role gets no row.
    if (role == 4) match = 1;
    else if (role == 1 || role == 2) match = 0;
    if (match < 0) continue;
    f.Append();
    f.FieldByName("ID")->SetValue(c.FieldByName("ID")->Value());
    f.FieldByName("MatchType")->SetAsInteger(match);
    f.FieldByName("TargetField")->SetAsString(LinkText(c, "ИмяПоля"));
    f.FieldByName("Source")->SetAsString(LinkText(c, "ТипРазыменовки"));
    f.Post();
    // Done after the post, since posting gives the row a status of its own; the row should show
    // that of the description behind it.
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
    // A dereference item without a target means the same name on both sides, so "Имя" fills both
    // columns. A filter item without one leaves the target blank.
    f.FieldByName("TargetField")->SetAsString(it.HasTarget ? it.Target : it.Source);
    f.Post();
  }
  f.First();
  fillingFields_ = false;
}

// Writes one links row into its working-copy record, adding the record when the identifier is not
// there yet. The cursor of the copy is left on that record, so callers that need their place keep
// a bookmark.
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
  // The column caption is only a first suggestion: once it has text, renaming the link does not
  // change it.
  if (LinkText(c, "НазваниеКолонки").empty()) LinkPut(c, "НазваниеКолонки", Variant(name));
  const int type = typeValue.IsClear() ? -1 : typeValue.AsInt();
  // The columns that depend on the type are reset only when the type differs from the one last
  // written, so an ordinary post keeps them. With no type chosen, type is -1 and this step is
  // skipped.
  if (type >= 0 && type != LinkInt(c, "$edtLinkType")) {
    struct TRow {
      int FieldType, Incl;
    };
    // Indexed by link type, each row giving field type and inclusion type: link type 3 becomes 19
    // with inclusion 2. The row at index 5 is not read, because free links are handled by the
    // branch before.
    static const TRow kRows[] = {{13, 1}, {14, 2}, {14, 1}, {19, 2}, {19, 1}, {1, 0}, {13, 3}};
    if (type == 5) {
      // A free link keeps the field type and role it already has; 1 and 2 are used only where
      // these are empty.
      if (LinkNull(c, "ТипПоля")) c.FieldByName("ТипПоля")->SetAsInteger(1);
      LinkPut(c, "ТипВключения", Variant());
      if (LinkNull(c, "РольПоля")) c.FieldByName("РольПоля")->SetAsInteger(2);
      LinkPut(c, "ОбработчикРазыменовок", Variant(std::string("LayerData")));
    } else if (type < 7) {
      c.FieldByName("ТипПоля")->SetAsInteger(kRows[type].FieldType);
      c.FieldByName("ТипВключения")->SetAsInteger(kRows[type].Incl);
      // Role 5 marks a link record, and FillFieldsLists leaves out fields with this role when it
      // offers targets.
      c.FieldByName("РольПоля")->SetAsInteger(5);
      // These columns mean different things for different types, so old content is dropped here
      // and what the new type needs is written again below.
      LinkPut(c, "Формула", Variant());
      LinkPut(c, "ТипРазыменовки", Variant());
      LinkPut(c, "ОбработчикРазыменовок", Variant());
    }
    c.FieldByName("$edtLinkType")->SetAsInteger(type);
  }
  // A free link has its alias inside the formula, so this column is left as it is.
  if (type != 5) LinkPut(c, "ИмяСубТипа", Variant(alias));
  if (type == 5) {
    // With the alias Цены and the filter Код=ИД this gives "@Цены:Код=ИД"; with an empty filter
    // the colon is left out too, as addLinkRow expects.
    LinkPut(c, "Формула", Variant("@" + alias + (filter.empty() ? std::string() : ":" + filter)));
  } else if (type == 0 || type == 6) {
    LinkPut(c, "Формула", Variant(filter.empty() ? std::string() : "@" + filter));
    LinkPut(c, "ТипРазыменовки", Variant(deref));
  } else if (type >= 1 && type <= 4) {
    LinkPut(c, "ТипРазыменовки", Variant(filter));
  }
  c.Post();
}

// Runs after a links row is posted. It brings the linked layer in line with the alias, may offer
// to replace the subordinate fields by the keys of the new layer, and then writes the row into the
// copy.
void TfrmLayersLinkEditor::PostLinkRow() {
  TStaticSet& l = *ssLinks;
  if (LinkNull(l, "ID")) return;
  const std::string alias = LinkText(l, "Alias");
  Ptr<ILayerDescription> linkedDescr = linkedLayer_ ? linkedLayer_->GetDescription() : nullptr;
  const bool sameLayer = linkedDescr && linkedDescr->GetAlias() == alias;
  // The alias the working copy holds for the link (none for a new one):
  // the current row may have made the layer of the new alias already.
  bool stored = false;
  {
    TStaticSet& c = *fieldsCopy_;
    const TBookmark at = c.GetBookmark();
    if (locateCopy(l.FieldByName("ID")->Value()) && c.UpdateStatus() != usDeleted) {
      std::string was = LinkText(c, "ИмяСубТипа");
      if (LinkInt(l, "LinkType") == 5) {
        // For a free link the old alias has to be cut out of the formula: the text after "@" and
        // before the colon. An empty formula is left alone, as cutting its first character would
        // be out of range.
        was = LinkText(c, "Формула").substr(LinkText(c, "Формула").empty() ? 0 : 1);
        was = Trim(was.substr(0, was.find(':')));
      }
      stored = was == alias;
    }
    if (c.BookmarkValid(at)) c.GotoBookmark(at);
  }
  // The alias counts as changed unless both the live layer and the working copy have it already. A
  // new link whose layer was created earlier is thus still treated as changed and gets its key
  // fields.
  const bool aliasChanged = !alias.empty() && !(sameLayer && stored);
  if (alias.empty()) LinkDropLayer(linkedLayer_);
  if (aliasChanged) {
    if (!sameLayer) {
      LinkDropLayer(linkedLayer_);
      linkedLayer_ = createLinkedLayer(alias);
    }
    const int type = LinkInt(l, "LinkType");
    // Only types 0 and 6 get key fields by themselves. When the user answers No to the deletion,
    // the old rows stay, the grid is not empty and nothing is added.
    if (linkedLayer_ && (type == 0 || type == 6)) {
      if (!ssFields->IsEmpty() && MessageDlg("Удалить существующие подчинённые поля?", TMsgDlgType::Confirmation,
                                             mbYesNo, "Подтверждение") == mrYes)
        removeFieldsRows(true);
      if (ssFields->IsEmpty()) {
        // The new fields belong to this link: it goes into the working
        // copy first.
        const TBookmark at = fieldsCopy_->GetBookmark();
        writeLinkColumns(LinkInt(l, "ID"), LinkText(l, "LinkName"), l.FieldByName("LinkType")->Value(), alias,
                         LinkText(l, "Filter"), LinkText(l, "Deref"));
        if (fieldsCopy_->BookmarkValid(at)) fieldsCopy_->GotoBookmark(at);
        AddAllKeyFields(*linkedLayer_, true);
      }
    }
  }
  const TBookmark at = fieldsCopy_->GetBookmark();
  // This write serves every post, also when the alias is the same and only the name, type or lists
  // differ. The bookmark keeps the copy where it stood.
  writeLinkColumns(LinkInt(l, "ID"), LinkText(l, "LinkName"), l.FieldByName("LinkType")->Value(), LinkText(l, "Alias"),
                   LinkText(l, "Filter"), LinkText(l, "Deref"));
  if (fieldsCopy_->BookmarkValid(at)) fieldsCopy_->GotoBookmark(at);
  if (aliasChanged) FillFieldsLists();
}

// Only rows of match type 0 and 1 have a description to deal with; filter and automatic rows exist
// just as text. The grid is emptied in either case, with the flag up so that no row handler runs.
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

// The link's record goes first, before any question, so the answer decides only about its fields:
// Yes deletes them, No keeps them without a main field.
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
  // Deleting moves the links grid to another row. The flag holds back the scroll hook during that,
  // and ShowLinkFields then runs once for the row that became current.
  loadingLinks_ = true;
  l.Delete();
  loadingLinks_ = false;
  ShowLinkFields();
}

// Carries the pending changes into the layer in passes: first the records themselves, then
// main-field references inside the copy from temporary to real identifiers, and last these
// references into the layer. A reference cannot be written earlier, since the link it points at
// may not have its identifier yet.
bool TfrmLayersLinkEditor::CanSave() {
  TStaticSet& c = *fieldsCopy_;
  if (!layer_ || !c.UpdatesPending()) return true;
  TStaticSet& ds = *layer_->GetData();
  const int kinds = ds.UpdateRecordTypes();
  try {
    ds.CheckBrowseMode();
    // Records deleted in the layer must not be found by the searches below. The former setting is
    // put back on success and on failure.
    ds.SetUpdateRecordTypes(rtAllButDeleted);
    c.SetUpdateRecordTypes(rtAll);
    // Walked in the order of the main fields (records without one first).
    std::vector<std::pair<long long, TBookmark>> keyed;
    for (c.First(); !c.Eof(); c.Next())
      keyed.emplace_back(LinkNull(c, "ГлавноеПолеИД") ? LLONG_MIN : c.FieldByName("ГлавноеПолеИД")->AsLargeInt(),
                         c.GetBookmark());
    // Bookmarks are gathered before anything is edited, so the passes do not depend on the cursor
    // while records change. The stable sort keeps the copy's order among records with the same
    // main field.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TBookmark> marks;
    for (const auto& k : keyed) marks.push_back(k.second);
    std::map<long long, long long> stored;  // working-copy ID -> layer record ID
    auto copyColumns = [&](bool inserted) {
      for (int i = 0; i < ds.FieldCount(); ++i) {
        TField* to = ds.Fields(i);
        const std::string& n = to->FieldName();
        // Identifiers are given by the layer, and both main-field columns wait for the last pass.
        if (n == "ID" || n == "ГлавноеПолеИД" || n == "ГлавноеПолеИмя" || to->Calculated() || to->ReadOnly()) continue;
        TField* from = c.FindField(n);
        if (!from) continue;
        // For a new record nulls are not written, so values the layer itself put into the appended
        // record are kept.
        if (inserted && from->IsNull()) continue;
        if (from->IsNull() != to->IsNull() || from->AsString() != to->AsString()) to->SetValue(from->Value());
      }
    };
    for (TBookmark bm : marks) {
      if (!c.GotoBookmark(bm)) continue;
      const int status = c.UpdateStatus();
      const long long id = c.FieldByName("ID")->AsLargeInt();
      if (status == usInserted) {
        // A filled NewID on an inserted record means an earlier OK already added it and then
        // failed later. It is edited this time instead of being appended twice.
        const bool again = !LinkNull(c, "NewID") && ds.LocateInt("ID", c.FieldByName("NewID")->AsLargeInt());
        if (again) ds.Edit();
        else ds.Append();
        copyColumns(!again);
        ds.Post();
        const long long newId = ds.FieldByName("ID")->AsLargeInt();
        stored[id] = newId;
        // Only a record with a link type is a link; plain fields are not offered as main fields. A
        // repeated save skips this, as the entry was added the first time.
        if (!again && !LinkNull(c, "$edtLinkType")) addMainFieldChoice(ds);
        c.Edit();
        c.FieldByName("NewID")->SetAsInteger(newId);
        c.Post();
      } else if (status == usModified) {
        // The exception ends in the handler below, which shows the message and keeps the dialog
        // open.
        if (!ds.LocateInt("ID", id)) throw Exception("Не найдена запись с ID " + std::to_string(id));
        ds.Edit();
        copyColumns(false);
        ds.Post();
        stored[id] = id;
        // For an existing record NewID is its own identifier, so the last pass can find inserted
        // and modified records in the same way.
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
      // Existing records map to themselves and need no change. A new link with the temporary
      // identifier -3 that was stored as 57 makes its fields point at 57 instead of -3.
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
      // Compared as text, with null equal to empty, so a layer record whose main field is already
      // right is not edited again.
      const bool differs = LinkText(ds, "ГлавноеПолеИмя") != LinkText(c, "ГлавноеПолеИмя") ||
                           LinkText(ds, "ГлавноеПолеИД") != LinkText(c, "ГлавноеПолеИД");
      if (!differs) continue;
      ds.Edit();
      LinkPut(ds, "ГлавноеПолеИмя", c.FindField("ГлавноеПолеИмя") ? c.FindField("ГлавноеПолеИмя")->Value() : Variant());
      LinkPut(ds, "ГлавноеПолеИД", c.FieldByName("ГлавноеПолеИД")->Value());
      ds.Post();
    }
  } catch (const std::exception& e) {
    // An edit that was open when the error came is cancelled on both sides. Inserted records
    // posted before it remain in the layer, and their NewID lets the next attempt find them.
    if (ds.State() != TDataSetState::dsBrowse) ds.Cancel();
    if (c.State() != TDataSetState::dsBrowse) c.Cancel();
    ds.SetUpdateRecordTypes(kinds);
    MessageDlg(e.what(), TMsgDlgType::Error, mbOK, "Ошибка");
    return false;
  }
  ds.SetUpdateRecordTypes(kinds);
  if (handbookUsed_) {
    handbookUsed_ = false;
    if (Ptr<ILayerCustomizer> customizer = layer_->GetCustomizer())
      if (Ptr<IInterface> info = customizer->GetLinkedFieldInfo("ГлавноеПоле"))
        if (auto* hbo = dynamic_cast<TLayerHandbookObject*>(info.get())) hbo->DropEntityList();
  }
  return true;
}

// A new link is a main field other fields may choose: the handbook of
// "ГлавноеПоле" gets it (its type: the working copy's).
void TfrmLayersLinkEditor::addMainFieldChoice(TStaticSet& ds) {
  // Offering the new link is an extra: when the column, the layer class or the handbook is not
  // available, the method leaves quietly and the save goes on. The copy must stand on the record
  // just saved, because the name and type are read from it.
  if (!ds.FindField("ГлавноеПоле")) return;
  auto* own = dynamic_cast<TLayer*>(layer_.get());
  if (!own) return;
  bool located = false;
  Ptr<ILayer> handbook = own->GetHandbookForRecord("ГлавноеПоле", located);
  TStaticSet* h = handbook ? handbook->GetData() : nullptr;
  if (!h) return;
  TStaticSet& c = *fieldsCopy_;
  h->Append();
  if (TField* f = h->FindField("СлойИД")) f->SetValue(LinkValue(ds, "СлойИД"));
  if (TField* f = h->FindField("ИмяПоля")) f->SetValue(LinkValue(c, "ИмяПоля"));
  if (TField* f = h->FindField("ТипПоля")) f->SetValue(LinkValue(c, "ТипПоля"));
  h->Post();
  handbookUsed_ = true;
}

// ---------------------------------------------------------------------------
// The linked layer and the fields grid.

Ptr<ILayer> TfrmLayersLinkEditor::createLinkedLayer(const std::string& alias) {
  // An empty or unknown alias and a failed creation all give null, the last with a message, so
  // callers go on without a linked layer. The layer that is returned belongs to the editor and is
  // let go with LinkDropLayer.
  if (alias.empty()) return nullptr;
  Ptr<TLayersManager> m = FindLayersManager();
  if (!m || !m->LayerExists(alias)) return nullptr;  // kept silently
  try {
    Ptr<ILayer> layer;
    m->CreateLayer(Variant(alias), layer);
    return layer;
  } catch (const std::exception& e) {
    MessageDlg("Ошибка при создании слоя " + alias + ":\r\n" + e.what(), TMsgDlgType::Error, mbOK, "Ошибка");
    return nullptr;
  }
}

// The dataset is borrowed from linkedLayer_ and must not be kept once that layer is dropped. Null
// covers a missing layer, a missing description and a dataset that is not open.
TStaticSet* TfrmLayersLinkEditor::linkedFieldsData() const {
  if (!linkedLayer_) return nullptr;
  Ptr<ILayerDescription> d = linkedLayer_->GetDescription();
  Ptr<ILayerFieldsDescription> f = d ? d->GetFieldsDescription() : nullptr;
  TStaticSet* data = f ? f->GetData() : nullptr;
  return data && data->Active() ? data : nullptr;
}

const std::vector<std::string>& TfrmLayersLinkEditor::SourceList() const {
  return cgFields->ColumnByFieldName("Source")->PickList;
}
const std::vector<std::string>& TfrmLayersLinkEditor::TargetList() const {
  return cgFields->ColumnByFieldName("TargetField")->PickList;
}

// Fills both drop-down lists. Sources are linked fields with roles 1 to 3, and for detail links
// also those of type 13; targets are named fields of the copy that are neither deleted nor links.
// Without a linked layer the source list is empty. Both cursors are put back.
void TfrmLayersLinkEditor::FillFieldsLists() {
  std::vector<std::string> sources, targets;
  if (TStaticSet* lf = linkedFieldsData()) {
    const int type = LinkInt(*ssLinks, "LinkType");
    const bool detail = type >= 1 && type <= 4;
    const TBookmark at = lf->GetBookmark();
    for (lf->First(); !lf->Eof(); lf->Next()) {
      const int role = LinkInt(*lf, "FieldRole"), ftype = LinkInt(*lf, "FieldType");
      if ((role >= 1 && role <= 3) || (detail && ftype == 13)) sources.push_back(LinkText(*lf, "FieldName"));
    }
    if (lf->BookmarkValid(at)) lf->GotoBookmark(at);
  }
  TStaticSet& c = *fieldsCopy_;
  const TBookmark at = c.GetBookmark();
  for (c.First(); !c.Eof(); c.Next())
    if (c.UpdateStatus() != usDeleted && LinkInt(c, "РольПоля") != 5 && !LinkText(c, "ИмяПоля").empty())
      targets.push_back(LinkText(c, "ИмяПоля"));
  if (c.BookmarkValid(at)) c.GotoBookmark(at);
  std::sort(sources.begin(), sources.end());
  std::sort(targets.begin(), targets.end());
  cgFields->ColumnByFieldName("Source")->PickList = std::move(sources);
  cgFields->ColumnByFieldName("TargetField")->PickList = std::move(targets);
}

// Ignores case and skips deleted records. On success the copy is left standing on the record
// found, and bindKeyRow and targetChanged go on to read or edit it there; on failure the former
// position is lost.
bool TfrmLayersLinkEditor::locateCopyName(const std::string& name) {
  TStaticSet& c = *fieldsCopy_;
  for (c.First(); !c.Eof(); c.Next())
    if (c.UpdateStatus() != usDeleted && SameText(LinkText(c, "ИмяПоля"), name)) return true;
  return false;
}

// A new record of the working copy with a temporary identifier, in the
// layer of the other records; the copy stands on it.
int TfrmLayersLinkEditor::appendCopy() {
  TStaticSet& c = *fieldsCopy_;
  Variant owner;
  if (TField* f = c.FindField("СлойИД"))
    for (c.First(); !c.Eof() && owner.IsClear(); c.Next()) owner = f->Value();
  // The negative identifiers are how other methods tell a description made in the editor from one
  // the layer already holds.
  const int id = NewTempID();
  c.Append();
  c.FieldByName("ID")->SetAsInteger(id);
  if (TField* f = c.FindField("СлойИД")) f->SetValue(owner);
  c.Post();
  locateCopy(Variant(id));
  return id;
}

// Adds a field of the linked layer to the current link as a new description plus a grid row. It
// answers false when the source is listed already. matchType serves that check alone; the row
// added is a key row, type 0.
bool TfrmLayersLinkEditor::AddLinkedField(TStaticSet& lf, int matchType) {
  TStaticSet& f = *ssFields;
  TStaticSet& c = *fieldsCopy_;
  const std::string fieldName = LinkText(lf, "FieldName");
  {
    TLinkFlag filling(fillingFields_);
    const TBookmark at = f.GetBookmark();
    bool listed = false;
    for (f.First(); !f.Eof() && !listed; f.Next())
      listed = LinkInt(f, "MatchType") == matchType && SameText(LinkText(f, "Source"), fieldName);
    if (f.BookmarkValid(at)) f.GotoBookmark(at);
    if (listed) return false;
  }
  // Names in the copy have to differ, so underscores are added until one is free: with Код and
  // Код_ taken, the new field is Код__. The original name is kept in "ТипРазыменовки", so the
  // match to the linked field survives the renaming.
  std::string name = fieldName;
  while (locateCopyName(name)) name += "_";
  const int id = appendCopy();
  c.Edit();
  LinkPut(c, "ИмяПоля", Variant(name));
  LinkPut(c, "НазваниеКолонки", LinkValue(lf, "DisplayLabel"));
  LinkPut(c, "ТипПоля", LinkValue(lf, "FieldType"));
  LinkPut(c, "РольПоля", LinkValue(lf, "FieldRole"));
  LinkPut(c, "Маска", LinkValue(lf, "Mask"));
  LinkPut(c, "ПеречислениеИД", LinkValue(lf, "EnumRef"));
  LinkPut(c, "ПрикладнойТипИД", LinkValue(lf, "FieldTypeRef"));
  LinkPut(c, "РазмерПоля", LinkValue(lf, "FieldSize"));
  LinkPut(c, "ШиринаКолонки", LinkValue(lf, "Width"));
  LinkPut(c, "ТипРазыменовки", Variant(fieldName));
  LinkPut(c, "ТипВключения", Variant(1));
  LinkPut(c, "ГлавноеПолеИД", LinkValue(*ssLinks, "ID"));
  LinkPut(c, "ГлавноеПолеИмя", LinkValue(*ssLinks, "LinkName"));
  c.Post();
  // The description is complete at this point, so the row is added with the handlers off;
  // postFieldsRow would otherwise process it a second time.
  TLinkFlag filling(fillingFields_);
  f.Append();
  f.FieldByName("ID")->SetAsInteger(id);
  f.FieldByName("TargetField")->SetAsString(name);
  f.FieldByName("Source")->SetAsString(fieldName);
  f.FieldByName("MatchType")->SetAsInteger(0);
  f.Post();
  return true;
}

// Adds the fields that identify a record of the linked layer, in two walks by field name. A field
// may qualify more than once, but the check for listed rows lets it in only once.
void TfrmLayersLinkEditor::AddAllKeyFields(ILayer& linked, bool ownKind) {
  Ptr<ILayerDescription> d = linked.GetDescription();
  Ptr<ILayerFieldsDescription> fd = d ? d->GetFieldsDescription() : nullptr;
  TStaticSet* lfp = fd ? fd->GetData() : nullptr;
  if (!lfp || !lfp->Active()) return;
  TStaticSet& lf = *lfp;
  TLinkFlag filling(fillingFields_);
  const int check = ownKind ? 0 : 2;
  // Listed already: a key row of the field (or a filter row for details).
  auto listed = [&](const std::string& source) {
    TStaticSet& f = *ssFields;
    for (f.First(); !f.Eof(); f.Next())
      if (LinkInt(f, "MatchType") == check && SameText(LinkText(f, "Source"), source)) return true;
    return false;
  };
  auto add = [&] {
    if (listed(LinkText(lf, "FieldName"))) return;
    // AddLinkedField checks match type 0; the detail's check is above.
    const TBookmark at = lf.GetBookmark();
    AddLinkedField(lf, 0);
    if (lf.BookmarkValid(at)) lf.GotoBookmark(at);
  };
  std::vector<TBookmark> order;
  std::vector<std::pair<std::string, TBookmark>> named;
  const TBookmark at = lf.GetBookmark();
  for (lf.First(); !lf.Eof(); lf.Next()) named.emplace_back(LinkText(lf, "FieldName"), lf.GetBookmark());
  std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::set<long long> remembered;
  for (const auto& n : named) {
    if (!lf.GotoBookmark(n.second)) continue;
    const int aggregation = LinkInt(lf, "AggregationType");
    if (!LinkNull(lf, "NaturalKey")) {
      // A key field of type 13 is not added itself but remembered, to be replaced by the fields
      // that hang on it.
      if (LinkInt(lf, "FieldType") == 13) remembered.insert(lf.FieldByName("ID")->AsLargeInt());
      else add();
    }
    // Aggregation type 3 is remembered in the same way, and type 4 is added directly.
    if (aggregation == 3) remembered.insert(lf.FieldByName("ID")->AsLargeInt());
    else if (aggregation == 4) add();
  }
  if (!remembered.empty())
    for (const auto& n : named) {
      if (!lf.GotoBookmark(n.second) || LinkNull(lf, "LinkedField")) continue;
      const int role = LinkInt(lf, "FieldRole");
      // Stands in for the remembered fields: if the field with ID 7 was remembered, a field whose
      // LinkedField is 7 and whose role is 1 or 2 is added. This needs a second walk, because such
      // a field may come before the remembered one by name.
      if ((role == 1 || role == 2) && remembered.count(lf.FieldByName("LinkedField")->AsLargeInt())) add();
    }
  if (lf.BookmarkValid(at)) lf.GotoBookmark(at);
  ssFields->First();
}

void TfrmLayersLinkEditor::onFieldsOperation(TStaticSet&, int operation, bool after) {
  // Writes made by the editor itself are ignored, both while the grid is filled and while a row
  // handler is at work; otherwise the handlers would call each other again through their own
  // posts.
  if (fillingFields_ || inFieldsHandler_ || !fieldsCopy_) return;
  // The description is removed before the row goes, while the row can still be read. The lists are
  // rebuilt after it, when the row no longer counts.
  if (operation == dsoDelete && !after) deleteFieldsRow();
  else if (operation == dsoDelete && after) rebuildLinkLists();
  else if (operation == dsoPost && after) postFieldsRow();
}

void TfrmLayersLinkEditor::onFieldsChange(TField& field) {
  if (fillingFields_ || inFieldsHandler_ || !fieldsCopy_) return;
  if (field.FieldName() == "TargetField") targetChanged();
  else if (field.FieldName() == "Source") sourceChanged();
}

// Ties the current row to the description named target and makes the link its main field. It
// answers false only when the user refuses to take the field from another main field. Callers hold
// inFieldsHandler_, since the row is written here.
bool TfrmLayersLinkEditor::bindKeyRow(const std::string& target, const char* question) {
  TStaticSet& f = *ssFields;
  TStaticSet& c = *fieldsCopy_;
  const int linkId = LinkInt(*ssLinks, "ID");
  const std::string linkName = LinkText(*ssLinks, "LinkName");
  const std::string source = LinkText(f, "Source");
  if (locateCopyName(target)) {
    const int found = LinkInt(c, "ID");
    const bool isLink = found == linkId;
    const int main = LinkInt(c, "ГлавноеПолеИД");
    // The question is asked only when the field already belongs to a different link; -1 means it
    // has no main field.
    if (!isLink && main != -1 && main != linkId &&
        MessageDlg("Для поля " + target + " уже задано другое главное поле. " + question, TMsgDlgType::Confirmation,
                   mbYesNo, "Подтверждение") != mrYes)
      return false;
    if (main != linkId) {
      c.Edit();
      if (isLink) {
        // The link's own record must not become its own main field, so the reference is cleared
        // instead of being set.
        LinkPut(c, "ГлавноеПолеИД", Variant());
      } else {
        LinkPut(c, "ГлавноеПолеИД", Variant(linkId));
        LinkPut(c, "ГлавноеПолеИмя", Variant(linkName));
      }
      LinkPut(c, "ТипРазыменовки", Variant(source));
      c.Post();
    }
    LinkSetRow(f, "ID", Variant(found));
    return true;
  }
  // No field has this name yet. A row without a description gets a new one here; a row that
  // already has one is left alone, and targetChanged then renames that description.
  if (LinkNull(f, "ID")) {
    const int id = appendCopy();
    c.Edit();
    LinkPut(c, "ИмяПоля", Variant(target));
    LinkPut(c, "ТипРазыменовки", Variant(source));
    LinkPut(c, "ГлавноеПолеИД", Variant(linkId));
    LinkPut(c, "ГлавноеПолеИмя", Variant(linkName));
    c.Post();
    LinkSetRow(f, "ID", Variant(id));
  }
  return true;
}

void TfrmLayersLinkEditor::releaseDescription(const Variant& id) {
  TStaticSet& c = *fieldsCopy_;
  if (!locateCopy(id) || c.UpdateStatus() == usDeleted) return;
  // A negative identifier belongs to a description created in this session, which nothing else
  // needs, so it is deleted. One that came from the layer stays and only loses its main field.
  if (id.AsInt() < 0) {
    c.Delete();
    return;
  }
  c.Edit();
  LinkPut(c, "ГлавноеПолеИД", Variant());
  LinkPut(c, "ГлавноеПолеИмя", Variant());
  c.Post();
}

// Runs when the target text of a row changes: it finds, renames or creates the matching
// description, stores its identifier in the row and releases the one the row had before.
void TfrmLayersLinkEditor::targetChanged() {
  TLinkFlag busy(inFieldsHandler_);
  TStaticSet& f = *ssFields;
  TStaticSet& c = *fieldsCopy_;
  const int match = LinkInt(f, "MatchType");
  const bool keyRow = match == 0 || match == 1;
  // Only key and dereference rows own their description, so for other match types there is nothing
  // to release afterwards.
  const Variant oldId = keyRow ? LinkValue(f, "ID") : Variant();
  try {
    const std::string target = Trim(LinkText(f, "TargetField"));
    if (!target.empty()) {
      if (keyRow && !bindKeyRow(target, "Заменить")) {
        // The row keeps what it had.
        LinkSetRow(f, "TargetField", Variant(previousTarget_));
        return;
      }
      if (!locateCopyName(target)) {
        // With an unknown name the row's own description is located, to be renamed below. A new
        // one is made only when the row has none or it was deleted.
        if (LinkNull(f, "ID") || !locateCopy(LinkValue(f, "ID")) || c.UpdateStatus() == usDeleted) appendCopy();
      }
      c.Edit();
      LinkPut(c, "ИмяПоля", Variant(target));
      c.Post();
      LinkSetRow(f, "ID", LinkValue(c, "ID"));
      // A description without a field type is new, so its type and caption are taken over from the
      // source field if one is named. An existing type is not overwritten here.
      if (LinkNull(c, "ТипПоля") && !Trim(LinkText(f, "Source")).empty()) sourceChanged();
    } else {
      LinkSetRow(f, "ID", Variant());
    }
    const Variant newId = LinkValue(f, "ID");
    // Moving a row from description 5 to description 8 releases 5. A plain rename keeps the
    // identifier, so nothing is released.
    if (!oldId.IsClear() && (newId.IsClear() || newId.AsInt() != oldId.AsInt())) releaseDescription(oldId);
  } catch (...) {
    // The error goes no further: the open edit of the copy is dropped, and the row is left without
    // a description.
    if (c.State() != TDataSetState::dsBrowse) c.Cancel();
    LinkSetRow(f, "ID", Variant());
  }
}

// Takes type, caption and related columns from the linked field named as source into the row's
// description. Rows without a living description are left alone. It is called from targetChanged
// as well as from the change event.
void TfrmLayersLinkEditor::sourceChanged() {
  TLinkFlag busy(inFieldsHandler_);
  TStaticSet& f = *ssFields;
  TStaticSet& c = *fieldsCopy_;
  if (LinkNull(f, "ID") || !locateCopy(LinkValue(f, "ID")) || c.UpdateStatus() == usDeleted) return;
  const std::string source = Trim(LinkText(f, "Source"));
  TStaticSet* lf = linkedFieldsData();
  bool found = false;
  TBookmark at{};
  bool marked = false;
  if (lf && !source.empty()) {
    at = lf->GetBookmark();
    marked = true;
    for (lf->First(); !lf->Eof() && !found; lf->Next()) found = SameText(LinkText(*lf, "FieldName"), source);
    if (found) lf->Prior();
  }
  c.Edit();
  if (found) {
    LinkPut(c, "НазваниеКолонки", LinkValue(*lf, "DisplayLabel"));
    // When the lowest bit of FieldFlags is set, the description gets type 21 and the reference to
    // the applied type, and its size and mask stay as they were. Otherwise the type, size and mask
    // are copied.
    if (LinkInt(*lf, "FieldFlags", 0) & 1) {
      LinkPut(c, "ПрикладнойТипИД", LinkValue(*lf, "FieldTypeRef"));
      LinkPut(c, "ТипПоля", Variant(21));
    } else {
      LinkPut(c, "ТипПоля", LinkValue(*lf, "FieldType"));
      LinkPut(c, "РазмерПоля", LinkValue(*lf, "FieldSize"));
      LinkPut(c, "Маска", LinkValue(*lf, "Mask"));
    }
    LinkPut(c, "ПеречислениеИД", LinkValue(*lf, "EnumRef"));
  } else if (LinkNull(c, "ТипПоля")) {
    // A source that the linked layer does not know gives only a default, type 1 with the source
    // text as caption, and only while the description has no type.
    LinkPut(c, "НазваниеКолонки", Variant(source));
    LinkPut(c, "ТипПоля", Variant(1));
  }
  c.Post();
  if (lf && marked && lf->BookmarkValid(at)) lf->GotoBookmark(at);
}

// Runs after a fields row is posted and brings its description in line with the match type, first
// the binding and then the role. Last it rebuilds the link's texts, since a row may have entered
// or left the filter.
void TfrmLayersLinkEditor::postFieldsRow() {
  TLinkFlag busy(inFieldsHandler_);
  TStaticSet& f = *ssFields;
  TStaticSet& c = *fieldsCopy_;
  const int match = LinkInt(f, "MatchType");
  const bool keyRow = match == 0 || match == 1;
  const std::string target = Trim(LinkText(f, "TargetField"));
  const std::string source = LinkText(f, "Source");
  const int linkId = LinkInt(*ssLinks, "ID");
  const std::string linkName = LinkText(*ssLinks, "LinkName");
  const bool bound = !LinkNull(f, "ID");
  if (keyRow && !bound) {
    if (!target.empty()) bindKeyRow(target, "Заменить");  // on No the row stays unbound
  } else if (bound && !target.empty() && locateCopy(LinkValue(f, "ID")) && c.UpdateStatus() != usDeleted) {
    const int id = LinkInt(f, "ID");
    const int main = LinkInt(c, "ГлавноеПолеИД");
    if (keyRow) {
      const bool linkOwn = id == linkId;
      if (main != linkId && !linkOwn && main != -1 &&
          MessageDlg("Для поля " + target + " уже задано другое главное поле. Заменить?", TMsgDlgType::Confirmation,
                     mbYesNo, "Подтверждение") != mrYes) {
        // On No the row loses both its match type and its description, so the field stays with the
        // link it had. The early return also skips the rebuilding of the lists.
        LinkSetRow(f, "MatchType", Variant());
        LinkSetRow(f, "ID", Variant());
        return;
      }
      c.Edit();
      if (main != linkId && !linkOwn) LinkPut(c, "ГлавноеПолеИД", Variant(linkId));
      // The link's own record, listed as a row of a free link, has no main field, so its name
      // column is cleared as well.
      LinkPut(c, "ГлавноеПолеИмя", linkOwn ? Variant() : Variant(linkName));
      LinkPut(c, "ТипРазыменовки", Variant(source));
    } else {
      c.Edit();
      // A row turned into a filter is no longer a subordinate field, so a reference to this link
      // is taken away. A reference to another link is left.
      if (match == 2 && main == linkId) {
        LinkPut(c, "ГлавноеПолеИД", Variant());
        LinkPut(c, "ГлавноеПолеИмя", Variant());
      }
    }
    LinkPut(c, "ИмяПоля", Variant(target));
    c.Post();
  } else if (bound && target.empty()) {
    // With the target emptied the row points at nothing: a key or dereference row releases its
    // description, other rows just forget the identifier.
    if (keyRow) releaseDescription(LinkValue(f, "ID"));
    LinkSetRow(f, "ID", Variant());
  }
  // The role follows the match type.
  if (!LinkNull(f, "ID") && locateCopy(LinkValue(f, "ID")) && c.UpdateStatus() != usDeleted) {
    const int role = LinkInt(c, "РольПоля");
    // Roles 1 and 2 both count as key, so either is kept; only another role is changed to 1.
    if (match == 0 && role != 1 && role != 2) {
      c.Edit();
      c.FieldByName("РольПоля")->SetAsInteger(1);
      c.Post();
    } else if (match == 1 && role != 4) {
      c.Edit();
      c.FieldByName("РольПоля")->SetAsInteger(4);
      c.Post();
    } else if (match == 2) {
      // A filter row lives in the Filter text and needs no description of its own. One created in
      // this session is deleted, and one from the layer is kept and only detached from the link.
      if (LinkInt(c, "ID") < 0) {
        c.Delete();
        LinkSetRow(f, "ID", Variant());
      } else if (LinkInt(c, "ГлавноеПолеИД") == linkId) {
        c.Edit();
        LinkPut(c, "ГлавноеПолеИД", Variant());
        LinkPut(c, "ГлавноеПолеИмя", Variant());
        c.Post();
      }
    }
  }
  rebuildLinkLists();
}

void TfrmLayersLinkEditor::deleteFieldsRow() {
  TLinkFlag busy(inFieldsHandler_);
  TStaticSet& f = *ssFields;
  const int match = LinkInt(f, "MatchType");
  // The link's own record is spared, because deleting a row of a free link must not delete the
  // link itself. Rows of match type 2 and 3 have no description to remove.
  if ((match != 0 && match != 1) || LinkNull(f, "ID") || LinkInt(f, "ID") == LinkInt(*ssLinks, "ID")) return;
  if (locateCopy(LinkValue(f, "ID")) && fieldsCopy_->UpdateStatus() != usDeleted) fieldsCopy_->Delete();
}

void TfrmLayersLinkEditor::rebuildLinkLists() {
  TStaticSet& l = *ssLinks;
  TStaticSet& f = *ssFields;
  // The method edits and posts the links row itself, so it waits for browse state; otherwise it
  // would post a row the user is still filling in.
  if (l.IsEmpty() || LinkNull(l, "ID") || l.State() != TDataSetState::dsBrowse) return;
  std::vector<TLinkListItem> filter, deref;
  {
    TLinkFlag filling(fillingFields_);
    const TBookmark at = f.GetBookmark();
    for (f.First(); !f.Eof(); f.Next()) {
      const int match = LinkInt(f, "MatchType");
      if (match != 2 && match != 3) continue;
      TLinkListItem it;
      it.Source = Trim(LinkText(f, "Source"));
      it.Target = Trim(LinkText(f, "TargetField"));
      it.HasTarget = !it.Target.empty();
      // A row without a source cannot be written as a list item and is left out of the text.
      if (it.Source.empty()) continue;
      (match == 2 ? filter : deref).push_back(it);
    }
    if (f.BookmarkValid(at)) f.GotoBookmark(at);
  }
  const int type = LinkInt(l, "LinkType");
  // Type 0 joins the filter with semicolons and the others with commas: rows Код to ИД and Имя
  // without a target give "Код=ИД;Имя" for type 0. Dereferences are kept for types 0 and 6 only,
  // the ones for which writeLinkColumns stores them.
  const std::string filterText = FormatLinkList(filter, type == 0 ? ';' : ',');
  const std::string derefText = type == 0 || type == 6 ? FormatLinkList(deref, ',') : std::string();
  {
    // The flag keeps this post away from PostLinkRow and its question about the subordinate
    // fields. The copy is therefore written directly below.
    TLinkFlag loading(loadingLinks_);
    l.Edit();
    LinkPut(l, "Filter", Variant(filterText));
    LinkPut(l, "Deref", Variant(derefText));
    l.Post();
  }
  const TBookmark at = fieldsCopy_->GetBookmark();
  writeLinkColumns(LinkInt(l, "ID"), LinkText(l, "LinkName"), l.FieldByName("LinkType")->Value(), LinkText(l, "Alias"),
                   filterText, derefText);
  if (fieldsCopy_->BookmarkValid(at)) fieldsCopy_->GotoBookmark(at);
}

}  // namespace vt
