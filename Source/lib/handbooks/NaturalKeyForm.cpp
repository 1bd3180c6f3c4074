/*
 * Finds free positions in an ordered key and lets the user reorder the key in a small modal
 * window. InitData copies the keyed records of the source into a private dataset, the two arrow
 * buttons swap values between neighbouring rows, and UpdateDetailSS writes the values back by
 * name. That private dataset is sorted by the key, so a swap of values is also a move of rows.
 * InitData has to come first, as it stores the source and field names used by the write-back; the
 * source is a plain pointer and must outlive that use.
 */
#include "lib/handbooks/NaturalKeyForm.h"

#include <set>
#include <string>

#include "platform/grid/Grid.h"

namespace vt {

// Collects the keys in use, then counts up from 1 to the first gap: keys 1, 2, 4 give 3, and a
// dataset without keys gives 1. Null keys are ignored.
int GenerateNaturalKey(TStaticSet& dataset, const std::string& keyField) {
  std::set<long long> used;
  TField* key = dataset.FieldByName(keyField);
  const TBookmark at = dataset.GetBookmark();
  dataset.DisableControls();
  // The pushed view is popped on both ways out, and before the bookmark move, so the position is
  // restored under the caller's own filter and range.
  dataset.PushView();
  try {
    dataset.ResetView(vrFilter | vrRange);
    for (dataset.First(); !dataset.Eof(); dataset.Next())
      if (!key->IsNull()) used.insert(key->AsVariant().AsInt64());
  } catch (...) {
    dataset.PopView();
    dataset.GotoBookmark(at);
    dataset.EnableControls();
    throw;
  }
  dataset.PopView();
  dataset.GotoBookmark(at);
  dataset.EnableControls();
  int next = 1;
  while (used.count(next)) ++next;
  return next;
}

TfrmNaturalKey::TfrmNaturalKey() {
  SetName("frmNaturalKey");
  SetBorderStyle(bsSingle);
  SetPosition(poDesktopCenter);
  SetBounds(0, 0, 360, 274);
  ssNKeys = Make<TStaticSet>();
  ssNKeys->AddFieldDef("FieldName", TFieldType::ftString, 255);
  ssNKeys->AddFieldDef("NaturalKey", TFieldType::ftInteger);
  ssNKeys->Open();
  ssNKeys->SetCachedUpdates(true);
  // Sorting by the key makes RecNo a row's rank in the key, which the arrow buttons rely on.
  ssNKeys->SetIndexFieldNames("NaturalKey");
  ssNKeys->SetOnOperation([this](TStaticSet&, int operation, bool after) {
    if (after) ssNKeysAfterOperation(operation);
  });
  cgNKeys = NewControl<TCoolGrid>(this, "cgNKeys");
  cgNKeys->SetBounds(8, 8, 310, 220);
  cgNKeys->SetRowHeight(16);
  cgNKeys->SetReadOnly(true);
  cgNKeys->AddColumn("FieldName", "Имя поля", 160);
  cgNKeys->AddColumn("NaturalKey", "Натуральный ключ", 124);
  cgNKeys->SetDataSet(ssNKeys.get());
  auto button = [this](const char* name, const char* caption, int left, int top, int width) {
    auto* b = NewControl<TButton>(this, name);
    b->SetCaption(caption);
    b->SetBounds(left, top, width, 25);
    return b;
  };
  bbUp = button("bbUp", "▲", 322, 8, 30);
  bbDown = button("bbDown", "▼", 322, 40, 30);
  bbOk = button("bbOk", "OK", 184, 240, 80);
  bbOk->SetModalResult(mrOk);
  bbOk->SetDefault(true);
  bbCancel = button("bbCancel", "Отмена", 272, 240, 80);
  bbCancel->SetModalResult(mrCancel);
  bbCancel->SetCancel(true);
  bbUp->OnClick = [this](TControl*) { bbUpClick(); };
  bbDown->OnClick = [this](TControl*) { bbDownClick(); };
}

// The handler captures this and the grid points at the dataset, so both links are cut before the
// members go.
TfrmNaturalKey::~TfrmNaturalKey() {
  ssNKeys->SetOnOperation(nullptr);
  cgNKeys->SetDataSet(nullptr);
}

void TfrmNaturalKey::InitData(TStaticSet* source, const std::string& captionWord, const std::string& nameField,
                              const std::string& keyField) {
  source_ = source;
  nameField_ = nameField;
  keyField_ = keyField;
  TField* name = source->FieldByName(nameField);
  TField* key = source->FieldByName(keyField);
  // Read before the scan below moves the source off the record the window was opened for.
  const std::string current = name->AsString();
  SetCaption("\"" + captionWord + "\" для \"" + current + "\"");
  ssNKeys->EmptyDataSet();
  bool listed = false;
  const TBookmark at = source->GetBookmark();
  source->DisableControls();
  for (source->First(); !source->Eof(); source->Next()) {
    // Null and 0 both mean that the field is outside the key.
    if (key->IsNull() || key->AsInteger() == 0) continue;
    ssNKeys->Append();
    ssNKeys->FieldByName("FieldName")->SetAsString(name->AsString());
    ssNKeys->FieldByName("NaturalKey")->SetAsInteger(key->AsInteger());
    ssNKeys->Post();
    listed = listed || name->AsString() == current;
  }
  source->GotoBookmark(at);
  source->EnableControls();
  if (!listed) {
    // The scan above saw the source through its current filter; this call looks past it, so the
    // proposed position does not clash with a hidden record.
    const int next = GenerateNaturalKey(*source, keyField);
    ssNKeys->Append();
    ssNKeys->FieldByName("FieldName")->SetAsString(current);
    ssNKeys->FieldByName("NaturalKey")->SetAsInteger(next);
    ssNKeys->Post();
  }
  ssNKeys->CommitUpdates();
  ssNKeys->First();
  ssNKeysAfterOperation(dsoScroll);
}

// Reads both values before writing either. Bookmarks are used because a posted key re-sorts the
// dataset and shifts the rows. With a equal to b the value is rewritten unchanged.
void TfrmNaturalKey::SwitchNaturalKeys(TBookmark a, TBookmark b) {
  TField* key = ssNKeys->FieldByName("NaturalKey");
  ssNKeys->GotoBookmark(a);
  const Variant ka = key->AsVariant();
  ssNKeys->GotoBookmark(b);
  const Variant kb = key->AsVariant();
  ssNKeys->Edit();
  key->SetValue(ka);
  ssNKeys->Post();
  ssNKeys->GotoBookmark(a);
  ssNKeys->Edit();
  key->SetValue(kb);
  ssNKeys->Post();
}

// On the first row there is no step back, so the row is swapped with itself and nothing changes.
// With A=1, B=2 and the cursor on B, the result is B=1, A=2, and the cursor stays on B.
void TfrmNaturalKey::bbUpClick() {
  if (ssNKeys->IsEmpty()) return;
  const TBookmark current = ssNKeys->GetBookmark();
  if (ssNKeys->RecNo() > 1) ssNKeys->Prior();
  const TBookmark other = ssNKeys->GetBookmark();
  SwitchNaturalKeys(current, other);
  ssNKeys->GotoBookmark(current);
  ssNKeysAfterOperation(dsoScroll);
}

void TfrmNaturalKey::bbDownClick() {
  if (ssNKeys->IsEmpty()) return;
  const TBookmark current = ssNKeys->GetBookmark();
  if (ssNKeys->RecNo() < ssNKeys->RecordCount()) ssNKeys->Next();
  const TBookmark other = ssNKeys->GetBookmark();
  SwitchNaturalKeys(current, other);
  ssNKeys->GotoBookmark(current);
  ssNKeysAfterOperation(dsoScroll);
}

void TfrmNaturalKey::ssNKeysAfterOperation(int operation) {
  // The handler is installed before the constructor makes the buttons, hence the test for bbUp.
  if (operation != dsoScroll || !bbUp) return;
  const int at = ssNKeys->RecNo(), count = ssNKeys->RecordCount();
  bbUp->SetEnabled(at > 1);
  bbDown->SetEnabled(at < count);
}

// Matches records by name, so names missing from the source are skipped and source records not
// listed in the window keep their key.
void TfrmNaturalKey::UpdateDetailSS() {
  if (!source_) return;
  const TBookmark at = source_->GetBookmark(), keysAt = ssNKeys->GetBookmark();
  source_->DisableControls();
  ssNKeys->DisableControls();
  auto restore = [&] {
    source_->GotoBookmark(at);
    ssNKeys->GotoBookmark(keysAt);
    ssNKeys->EnableControls();
    source_->EnableControls();
  };
  try {
    for (ssNKeys->First(); !ssNKeys->Eof(); ssNKeys->Next()) {
      if (!source_->Locate(nameField_, ssNKeys->FieldByName("FieldName")->AsVariant())) continue;
      source_->Edit();
      source_->FieldByName(keyField_)->SetValue(ssNKeys->FieldByName("NaturalKey")->AsVariant());
      source_->Post();
    }
  } catch (...) {
    // Edit mode is left before restore moves the source to its old record.
    if (source_->State() == TDataSetState::dsEdit) source_->Cancel();
    restore();
    throw;
  }
  restore();
}

}  // namespace vt
