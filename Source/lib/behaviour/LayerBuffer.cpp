/*
 * Turns one layer into an editable staging dataset, data_, and works on that copy through
 * GroupData mapping strings. The constructor clones the layer's fields, adds system columns,
 * derives the natural key and then, if asked, copies the rows; this order matters because
 * numbering the copied rows saves their keys. Append, GroupData and CreateRecord then feed the
 * same data_. GroupDataInternal and CheckForDuplicates number its rows temporarily, collapse them
 * in a working dataset, and write the outcome back by those numbers. One counter, counter_,
 * supplies both the lasting source numbers and the temporary ones.
 */
#include "lib/behaviour/LayerBuffer.h"

#include <algorithm>
#include <unordered_map>

#include "lib/com/LayerAdapters.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/expr/ClsMasks.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// These five column names are also spelled out literally inside the mapping and filter strings
// below, so changing a constant means changing those strings as well.
constexpr const char* kDeleteMark = "_DeleteRecord_";
constexpr const char* kBufId = "__BUF_ID__";
constexpr const char* kIsSrc = "__IsSrc__";
constexpr const char* kSrcId = "__SRC_ID__";
constexpr const char* kBufCnt = "__BUF_CNT__";

// Option bits of the dataset the buffer switches.
constexpr unsigned kOptionConstraints = 32;
// Set on every buffer, whereas bit 32 is cleared unless lbcKeepConstraints is passed.
constexpr unsigned kOptionBuffer = 64;

// Blank means null or an empty string. A number 0 or a string of spaces counts as a value, so a
// key holding 0 is not replaced by its default.
bool IsBlank(const Variant& v) { return v.IsClear() || (v.IsString() && v.StringRef().empty()); }

std::string Text(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

std::vector<std::string> CommaList(const std::string& text) { return Split(text, ',', true, true); }

// Every occurrence of what, compared ignoring (Latin) case.
std::string ReplaceIgnoreCase(const std::string& s, const std::string& what, const std::string& with) {
  // An empty pattern would be found at every position without advancing, and the loop below would
  // not end.
  if (what.empty()) return s;
  // The search runs on lowered copies and the text is cut from s. Lowering byte by byte keeps the
  // length, so an offset found in lower is also valid in s.
  std::string lower = s, lw = what;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::transform(lw.begin(), lw.end(), lw.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t at = lower.find(lw, pos);
    if (at == std::string::npos) break;
    out.append(s, pos, at - pos);
    out += with;
    // Moves past the match in the source text, so inserted text is not searched again even if it
    // contains the pattern.
    pos = at + what.size();
  }
  out.append(s, pos, std::string::npos);
  return out;
}

// Writes a value into a field of the current record without the field's
// checks (read-only system columns of the buffer).
void WriteRaw(TStaticSet& ds, TField* f, const Variant& v) {
  TRecordBuffer buf = ds.CurrentBuffer();
  // A missing field or the absence of a current record makes the write a silent no-op.
  if (!f || buf == NoBuffer) return;
  // The change is announced before the value is stored and the relation is touched afterwards. No
  // Edit or Post is called here, so the dataset's state is left as it is.
  ds.BeginBufferChange(buf);
  f->Sector()->SetBufVariant(buf, v);
  ds.Relation().Touch();
}

// Saves the view of a dataset and restores it on every path.
class TViewGuard {
 public:
  // Callers create the guard before walking or filtering, so their own filter, order and position
  // do not disturb the view that was active. The guard holds only a reference, so the dataset must
  // outlive it.
  explicit TViewGuard(TStaticSet& ds, int reset = vrAll) : ds_(ds) {
    ds_.PushView();
    ds_.ResetView(reset);
  }
  ~TViewGuard() {
    // A destructor may run while another exception is unwinding, and one that escaped from here
    // would end the program, so a failed restore is swallowed.
    try {
      ds_.PopView();
    } catch (...) {
    }
  }

 private:
  TStaticSet& ds_;
};

// A working dataset with the structure of another one.
Ptr<TStaticSet> NewLike(TStaticSet& model) {
  // The result is returned closed so that the caller can still add columns, as CheckForDuplicates
  // does. Modelled on data_, it also has the system columns, and lifting the read-only and
  // required flags lets grouping write partial rows and those columns.
  auto w = Make<TStaticSet>();
  w->AssignFields(model);
  for (int i = 0; i < w->FieldCount(); ++i) {
    w->Fields(i)->SetRequired(false);
    w->Fields(i)->SetReadOnly(false);
  }
  return w;
}

// The dataset M of the grouping: "__BUF_ID__" and "_DeleteRecord_".
Ptr<TStaticSet> NewMarks() {
  // Returned already open, since the two columns are all it needs: a row's temporary number, and
  // whether that row was folded away (1) or survived (0).
  auto m = Make<TStaticSet>();
  AddFieldToDataSet<TIntegerField>(*m, kBufId);
  AddFieldToDataSet<TIntegerField>(*m, kDeleteMark);
  m->Open();
  return m;
}

// --- IStrings over a name list ------------------------------------------------

struct IStringsDispatch : virtual IDispatch {
  virtual std::string Get_ControlDefault(int index) = 0;
  virtual void Set_ControlDefault(int index, const std::string& value) = 0;
  virtual int Get_Count() = 0;
  virtual std::string Get_Item(int index) = 0;
  virtual void Set_Item(int index, const std::string& value) = 0;
  virtual void Remove(int index) = 0;
  virtual void Clear() = 0;
  virtual int Add(const std::string& item) = 0;
};

}  // namespace
}  // namespace vt

VT_INTERFACE_ID(vt::IStringsDispatch, "{EE05DFE2-5549-11D0-9EA9-0020AF3D82DA}")

namespace vt {
namespace {

const DispInterface& StringsItf() {
  using I = IStringsDispatch;
  // Built on the first call and kept as a static, because every adapter is constructed with this
  // same description.
  static const DispInterface d = DescribeInterface<I>(
      "IStrings", Property("ControlDefault", 0, &I::Get_ControlDefault, &I::Set_ControlDefault, {Arg("Index")}),
      PropertyGet("Count", 1, &I::Get_Count), Property("Item", 2, &I::Get_Item, &I::Set_Item, {Arg("Index")}),
      Method("Remove", 3, &I::Remove, {Arg("Index")}), Method("Clear", 4, &I::Clear),
      Method("Add", 5, &I::Add, {Arg("Item")}));
  return d;
}

// Shares ownership of the name list with the buffer. A change made through the adapter is seen by
// the buffer at once, and the list stays valid if the adapter outlives the buffer. Bad indexes
// raise from TNameList.
class TStringsAdapter : public TBaseObject, public TDispatchImpl, public virtual IStringsDispatch {
 public:
  explicit TStringsAdapter(std::shared_ptr<TNameList> list) : TDispatchImpl(StringsItf()), list_(std::move(list)) {}
  std::string Get_ControlDefault(int index) override { return Get_Item(index); }
  void Set_ControlDefault(int index, const std::string& value) override { Set_Item(index, value); }
  int Get_Count() override { return list_->Count(); }
  std::string Get_Item(int index) override { return list_->At(index); }
  void Set_Item(int index, const std::string& value) override { list_->SetAt(index, value); }
  void Remove(int index) override { list_->RemoveAt(index); }
  void Clear() override { list_->Clear(); }
  int Add(const std::string& item) override { return list_->Add(item); }

 protected:
  std::string ErrorSource() override { return "TStringsAdapter"; }

 private:
  std::shared_ptr<TNameList> list_;
};

}  // namespace

// --- TNameList ----------------------------------------------------------------

int TNameList::IndexOf(const std::string& name) const {
  // A linear scan that ignores case, used for unsorted lists too; -1 means absent.
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (SameText(items_[i], name)) return static_cast<int>(i);
  return -1;
}

// Returns the position of the name. A sorted list returns the existing position for a repeat,
// while an unsorted one appends it again and keeps the caller's order. Adding "b" to a sorted "A",
// "C" inserts it at 1; adding "c" afterwards returns 2 and changes nothing.
int TNameList::Add(const std::string& name) {
  int at = IndexOf(name);
  if (at >= 0 && sorted_) return at;  // duplicates ignored
  if (!sorted_) {
    items_.push_back(name);
    return Count() - 1;
  }
  auto it = std::lower_bound(items_.begin(), items_.end(), name,
                             [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  it = items_.insert(it, name);
  return static_cast<int>(it - items_.begin());
}

// In an unsorted list with repeats, one call removes only the first occurrence.
bool TNameList::Remove(const std::string& name) {
  int at = IndexOf(name);
  if (at < 0) return false;
  items_.erase(items_.begin() + at);
  return true;
}

void TNameList::RemoveAt(int index) {
  if (index < 0 || index >= Count())
    throw EIndexOutOfBoundsException("TNameList", "Delete", "индекс " + std::to_string(index) + " вне списка");
  items_.erase(items_.begin() + index);
}

const std::string& TNameList::At(int index) const {
  if (index < 0 || index >= Count())
    throw EIndexOutOfBoundsException("TNameList", "Get", "индекс " + std::to_string(index) + " вне списка");
  return items_[static_cast<std::size_t>(index)];
}

void TNameList::SetAt(int index, const std::string& value) {
  // Called only for its range check, which raises before anything is changed.
  At(index);
  // A sorted list cannot be overwritten in place without risking its order, so the entry is taken
  // out and the value added anew. It may land at another index, and if the value is already
  // present the list becomes one shorter.
  if (sorted_) {
    RemoveAt(index);
    Add(value);
  } else {
    items_[static_cast<std::size_t>(index)] = value;
  }
}

// --- Source objects -------------------------------------------------------------

TStaticSet* GetDataSetFromIUnknown(IInterface* src) {
  // Null passes through as null, so GroupData can be called without a source. Otherwise dataset
  // adapters are tried first, then the internal layer, then the type library's layer. The result
  // is a plain pointer that takes no ownership.
  if (!src) return nullptr;
  if (Query<IStaticSet>(src) || Query<IStaticSetAdapter>(src)) return DataSetOfAdapter(src);
  if (auto layer = Query<ILayer>(src)) return layer->GetData();
  if (auto com = Query<vz::ILayer>(src)) return DataSetOfAdapter(com->Get_LayerData().get());
  throw Exception("GetDataSetFromIUnknown: В Src передан неподходящий объект");
}

// --- Creation -------------------------------------------------------------------

TLayerBuffer::TLayerBuffer(const Ptr<ILayer>& layer, int copyFlags)
    : TDispatchImpl(vz::LayerBufferItf()),
      systemFields_(std::make_shared<TNameList>(true)) {
  // Both checks come before any work, because the structure is read from the layer's dataset right
  // away.
  if (!layer) throw EIllegalArgumentException("TLayerBuffer", "Create", "не передан слой");
  TStaticSet* layerData = layer->GetData();
  if (!layerData) throw EIllegalArgumentException("TLayerBuffer", "Create", "у слоя нет данных");
  layerAlias_ = layer->GetAlias();

  // 1. Structure and handlers.
  data_ = Make<TStaticSet>();
  data_->AssignFields(*layerData);
  // The hook captures this and reads the key vectors when it fires, so it can be installed before
  // determineKeys fills them.
  data_->SetOnOperation([this](TStaticSet& ds, int operation, bool after) {
    if (after) return;
    if (operation == dsoDelete) {
      // Deleting through the dataset first writes 1 into _DeleteRecord_. RemoveRecord switches
      // this hook off to delete without the mark.
      WriteRaw(ds, deleteField_, Variant(1));
    } else if (operation == dsoPost) {
      // Blank key fields receive their default before the row is stored, so rows entered without a
      // key part still match on it. With a default of "0", an empty key is posted as "0", while a
      // key of 7 is left alone.
      for (std::size_t k = 0; k < keyFields_.size(); ++k)
        if (keyFields_[k] && !keyDefaults_[k].empty() && IsBlank(keyFields_[k]->Value()))
          keyFields_[k]->SetAsString(keyDefaults_[k]);
    }
  });
  data_->SetOptions(data_->Options() | kOptionBuffer);

  // 3. Without the constraints.
  if (!(copyFlags & lbcKeepConstraints)) {
    // Without the constraints a row may be staged with only some of the layer's required fields
    // filled.
    data_->SetOptions(data_->Options() & ~kOptionConstraints);
    for (int i = 0; i < data_->FieldCount(); ++i) data_->Fields(i)->SetRequired(false);
  }

  // 4. System columns.
  data_->Close();
  // The columns are added while the dataset is closed and it is opened again afterwards. The field
  // pointers are kept for direct access, so these columns must stay in data_ for the buffer's
  // lifetime.
  deleteField_ = AddFieldToDataSet<TIntegerField>(*data_, kDeleteMark);
  bufIdField_ = AddFieldToDataSet<TIntegerField>(*data_, kBufId);
  isSrcField_ = AddFieldToDataSet<TIntegerField>(*data_, kIsSrc);
  // Read-only also keeps the column out of ClearFields with "*", which skips read-only fields;
  // __SRC_ID__ below is treated the same way.
  isSrcField_->SetReadOnly(true);
  // Without this flag srcIdField_ stays null, and the other methods test for that to fall back on
  // ID as the record's identity.
  if (copyFlags & lbcSourceNumbers) {
    srcIdField_ = AddFieldToDataSet<TIntegerField>(*data_, kSrcId);
    srcIdField_->SetReadOnly(true);
  }
  // Null when the layer has no ID field; ClearFields for single records then needs __SRC_ID__.
  idField_ = data_->FindField("ID");
  data_->Open();

  // 5. Keys, defaults, system fields, self-mappings.
  determineKeys(*layer);

  // 6. The copy of the layer's rows.
  if (copyFlags & lbcCopyRows) {
    // Must be set before Append, which saves each new row's key values only when this flag is on.
    // It requires a natural key, since otherwise there would be nothing to save.
    hasSourceKeyMap_ = (copyFlags & lbcSourceNumbers) && !keyNames_.empty();
    Append(layerData, false);
  }
}

TLayerBuffer::~TLayerBuffer() {
  if (data_) {
    // The dataset may live on through an adapter handed out by Get_Data, and its hooks point into
    // this object, so they are removed here.
    data_->SetOnOperation(nullptr);
    data_->SetOnPumpRecord(nullptr);
  }
}

// Fills keys_, its split form keyNames_, and keyFields_ and keyDefaults_, which run parallel to
// keyNames_ by index. Other methods use the text and the vectors interchangeably, so they must
// describe the same keys in the same order.
void TLayerBuffer::determineKeys(ILayer& layer) {
  Ptr<ILayerDescription> description = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fieldsDesc = description ? description->GetFieldsDescription() : nullptr;
  TStaticSet* fds = fieldsDesc ? fieldsDesc->GetData() : nullptr;
  Ptr<IVariables> context = layer.GetContextParams();
  Ptr<ILayer> caption = layer.GetCaption();

  // 1. Whose natural key: a layer owned by its caption keeps its own.
  bool owned = false;
  if (caption && fds && fds->Active() && fds->FindField("AggregationType") && fds->FindField("FieldType")) {
    TViewGuard view(*fds);
    for (fds->First(); !fds->Eof(); fds->Next()) {
      if (fds->FieldByName("AggregationType")->IsNull() || fds->FieldByName("FieldType")->IsNull()) continue;
      // The first row with aggregation type 3 and field type 13 settles the question, and the loop
      // stops there. Its subtype name is compared with the caption's alias after the customization
      // has had a chance to replace it.
      if (fds->FieldByName("AggregationType")->AsInteger() != 3 || fds->FieldByName("FieldType")->AsInteger() != 13)
        continue;
      std::string subtype = fieldsDesc->GetSubTypeName();
      std::string replaced = subtype;
      if (auto custom = ObjectFactory().GetCustomization()) replaced = custom->ReplaceClassName(subtype);
      owned = SameText(replaced, caption->GetAlias());
      break;
    }
  }
  if (description)
    keys_ = owned ? description->GetNaturalKeyStoreList() : description->GetNaturalKeyStoreListWithCaptionContext();

  // 2. Extra keys of the context.
  TStaticSet* layerData = layer.GetData();
  auto has = [&](const char* name) { return context && context->Has(name); };
  // Only a layer that already has a key gets extra parts; a keyless one stays keyless. Each part
  // also needs its field in the layer's data. With keys "A" and $BudgetRef equal to -1, the result
  // is "A,BudgetRef".
  if (!keys_.empty() && context) {
    if (has("$BudgetRef") && Text(context->Value("$BudgetRef")) == "-1" && layerData->FindField("BudgetRef"))
      keys_ += ",BudgetRef";
    if (has("$Modification.ВыбратьПоправкиСОсновнымиДанными") && layerData->FindField("UpdateGroupIndex"))
      keys_ += ",UpdateGroupIndex";
    if (has("$Version.ВыбратьБезОграничений") && !Text(context->Value("$Version.ВыбратьБезОграничений")).empty() &&
        layerData->FindField("LayerVersion"))
      keys_ += ",LayerVersion";
  }

  // 3. Keys that the caption's context fixes are dropped.
  keyNames_ = CommaList(keys_);
  if (caption && !owned && context) {
    bool dropped = false;
    // Walking backwards keeps the positions still to be visited valid after an erase. With "A,B,C"
    // and "$Layer.B" in the context, "A,C" remains. Keys added in the previous step can be dropped
    // here too.
    for (std::size_t i = keyNames_.size(); i-- > 0;) {
      if (context->Has("$Layer." + keyNames_[i])) {
        keyNames_.erase(keyNames_.begin() + static_cast<std::ptrdiff_t>(i));
        dropped = true;
      }
    }
    // Rebuilds the text so that it agrees with the shortened vector.
    if (dropped) keys_ = Join(keyNames_, ",");
  }

  // 4. Key fields, defaults and the key self-mapping.
  for (const std::string& k : keyNames_) {
    // A null is stored when the buffer lacks the field, which keeps the indexes aligned with
    // keyNames_; readers of keyFields_ check for it.
    keyFields_.push_back(data_->FindField(k));
    std::string def;
    if (fieldsDesc && fds && fds->Active() && fieldsDesc->Locate("FieldName", Variant(k), loCaseInsensitive)) {
      def = fieldsDesc->GetDefaultValue();
      std::string mask = fieldsDesc->GetMask();
      // Type 22 defaults are passed through UnFormatClsStr with the field's mask first, because
      // the kept text is later written straight into key fields.
      if (fieldsDesc->GetFieldType() == 22 && !mask.empty() && !def.empty()) def = UnFormatClsStr(def, mask);
      keySelfMap_ += k + "=" + k + "; ";
    }
    // Pushed for every key, even one the description does not know, whereas keySelfMap_ takes only
    // the keys that were found. For found keys A and B it becomes "A=A; B=B; ".
    keyDefaults_.push_back(def);
  }

  // 5, 6. System fields and the sum self-mapping, straight from the rows of
  // the fields description.
  if (fds && fds->Active() && fds->FindField("FieldRole") && fds->FindField("FieldType") &&
      fds->FindField("FieldName")) {
    TViewGuard view(*fds);
    for (fds->First(); !fds->Eof(); fds->Next()) {
      // A null role counts as 0, so a field without a role ends up among the system fields.
      const int role = fds->FieldByName("FieldRole")->IsNull() ? 0 : fds->FieldByName("FieldRole")->AsInteger();
      const int type = fds->FieldByName("FieldType")->IsNull() ? 0 : fds->FieldByName("FieldType")->AsInteger();
      const std::string name = fds->FieldByName("FieldName")->AsString();
      if (role == 0 || role == -1 || type == 15) systemFields_->Add(name);
      // A type 4 field "Total" with role 1 adds "Total=sum(Total); ". The roles and types required
      // here exclude those of the line above, so no row feeds both lists.
      if ((type == 4 || type == 23) && (role == 1 || role == 2)) sumSelfMap_ += name + "=sum(" + name + "); ";
    }
  }
}

// --- Appending ---------------------------------------------------------------------

void TLayerBuffer::Append(TStaticSet* source, bool byId) {
  // With source numbers and byId false this gives "keys=*; __SRC_ID__=NULL;__IsSrc__=1;". The NULL
  // makes incoming rows arrive unnumbered, so the pass at the end can recognise them.
  std::string mapping = std::string("keys=") + (byId ? "ID" : "*") + "; " + (srcIdField_ ? "__SRC_ID__=NULL;" : "") +
                        kIsSrc + "=1;";
  // A record already in the buffer keeps its number.
  std::unordered_map<TRecordBuffer, Variant> numbers;
  // The mapping would also wipe the number of an existing row that gets matched, so the numbers
  // are remembered per record buffer and put back by the hook.
  if (srcIdField_) {
    TViewGuard view(*data_);
    for (int i = 0; i < data_->VisibleCount(); ++i) {
      TRecordBuffer b = data_->VisibleBuffer(i);
      if (!srcIdField_->Sector()->BufIsNull(b)) numbers[b] = srcIdField_->Sector()->GetBufVariant(b);
    }
  }
  // The hook refers to the local map, so it must not outlast this call. Both the normal and the
  // failing path reinstall the previous hook.
  TPumpRecordHook previous = data_->SetOnPumpRecord([&numbers, this](TStaticSet&, TRecordBuffer b) {
    auto it = numbers.find(b);
    if (it != numbers.end()) srcIdField_->Sector()->SetBufVariant(b, it->second);
  });
  try {
    data_->GroupData(source, mapping);
  } catch (...) {
    data_->SetOnPumpRecord(std::move(previous));
    throw;
  }
  data_->SetOnPumpRecord(std::move(previous));

  if (!srcIdField_) return;
  TViewGuard view(*data_);
  for (data_->First(); !data_->Eof(); data_->Next()) {
    // Rows that already have a number keep it, so repeated appends number only the newcomers.
    if (!srcIdField_->IsNull()) continue;
    const std::int64_t number = counter_++;
    WriteRaw(*data_, srcIdField_, Variant(static_cast<long long>(number)));
    // Saves the keys as they are on arrival, so that KeyValues(true) can still return them after
    // the row has been edited.
    if (hasSourceKeyMap_) sourceKeys_[std::to_string(number)] = KeyValues(false);
  }
}

void TLayerBuffer::AppendData(Ptr<IDispatch> data, int flags) {
  TStaticSet* source = DataSetOfAdapter(data.get());
  if (!source) throw EIllegalArgumentException("TLayerBuffer", "AppendData", "не передан набор данных");
  // Only bit 1 is looked at: it matches incoming rows by ID instead of "*".
  Append(source, (flags & 1) != 0);
}

// --- Keys ------------------------------------------------------------------------------

Variant TLayerBuffer::KeyValues(bool original) {
  // Returns the keys saved when the row was numbered, if there are any, and otherwise falls
  // through to the current ones. If a row arrived with key 5 and was changed to 7, original gives
  // 5 and the plain call gives 7.
  if (original && hasSourceKeyMap_ && srcIdField_ && !srcIdField_->IsNull()) {
    auto it = sourceKeys_.find(srcIdField_->AsString());
    if (it != sourceKeys_.end()) return it->second;
  }
  std::vector<Variant> values;
  // The array has one entry per key, in keyNames_ order, with an empty value where the buffer
  // lacks the field.
  for (std::size_t k = 0; k < keyNames_.size(); ++k)
    values.push_back(keyFields_[k] ? keyFields_[k]->Value() : Variant());
  return Variant::ArrayOf(std::move(values));
}

AutoVariant TLayerBuffer::GetKeyValues(bool original) { return ToAutoVariant(KeyValues(original)); }

bool TLayerBuffer::LocateByKeys(const AutoVariant& keyValues) {
  if (keyNames_.empty()) return false;
  Variant values = FromAutoVariant(keyValues);
  // With a single key the value goes to Locate as it came; several keys need an array with exactly
  // one entry per key.
  if (keyNames_.size() == 1) return data_->Locate(keys_, values, loCaseInsensitive);
  if (!values.IsArray() || values.ArrayCount() != static_cast<int>(keyNames_.size()))
    throw Exception("Ожидался массив ключей (" + keys_ + ")");
  // Locate takes field names separated by semicolons, while keys_ holds them with commas.
  return data_->Locate(ReplaceAll(keys_, ",", ";"), values, loCaseInsensitive);
}

// --- Fields of the current record -------------------------------------------------------

AutoVariant TLayerBuffer::Get_Attribute(const std::string& name) {
  return ToAutoVariant(data_->FieldByName(name)->Value());
}

void TLayerBuffer::Set_Attribute(const std::string& name, const AutoVariant& value) {
  TField* f = data_->FieldByName(name);
  // Edit is called only from browse state, so a row being inserted or edited carries on. Nothing
  // is posted here; that is left to the caller.
  if (data_->State() == TDataSetState::dsBrowse) data_->Edit();
  f->SetValue(FromAutoVariant(value));
}

Ptr<IDispatch> TLayerBuffer::Get_Data() {
  // Created on first use and cached, so repeated calls hand out the same adapter.
  if (!dataAdapter_) dataAdapter_ = NewDataSetAdapter(data_, nullptr, false);
  return Query<IDispatch>(dataAdapter_);
}

Ptr<IDispatch> TLayerBuffer::SystemFields() {
  if (!systemFieldsAdapter_) systemFieldsAdapter_ = Make<TStringsAdapter>(systemFields_);
  return systemFieldsAdapter_;
}

TNameList& TLayerBuffer::UpdatableFieldList() {
  // Created on demand and unsorted, so it keeps the caller's order and repeats.
  if (!updatableFields_) updatableFields_ = std::make_shared<TNameList>(false);
  return *updatableFields_;
}

Ptr<IDispatch> TLayerBuffer::UpdatableFields() {
  // Called for its side effect: the list must exist before the adapter takes a share of it.
  UpdatableFieldList();
  if (!updatableFieldsAdapter_) updatableFieldsAdapter_ = Make<TStringsAdapter>(updatableFields_);
  return updatableFieldsAdapter_;
}

void TLayerBuffer::SystemFields_Remove(const std::string& names) {
  // Names that are not in the list are skipped without an error.
  for (const std::string& n : CommaList(names)) systemFields_->Remove(n);
}

// --- Placeholders -------------------------------------------------------------------------

std::string TLayerBuffer::ExpandMapping(const std::string& mapping) const {
  std::string s = mapping;
  // The replacements run one after another on the same string. With keys_ equal to "A,B", the text
  // "keys=%LayerNKFields%; %MakeSrc%" becomes "keys=A,B; __IsSrc__=1".
  if (s.find("%LayerNKFields%") != std::string::npos) s = ReplaceIgnoreCase(s, "%LayerNKFields%", keys_);
  if (s.find("%SumSelfMap%") != std::string::npos) s = ReplaceAll(s, "%SumSelfMap%", sumSelfMap_);
  if (s.find("%KeySelfMap%") != std::string::npos) s = ReplaceAll(s, "%KeySelfMap%", keySelfMap_);
  if (s.find("%MakeSrc%") != std::string::npos) s = ReplaceAll(s, "%MakeSrc%", "__IsSrc__=1");
  if (s.find("%MakeDelete%") != std::string::npos) s = ReplaceAll(s, "%MakeDelete%", "_DeleteRecord_=1");
  if (s.find("%MakeUndelete%") != std::string::npos) s = ReplaceAll(s, "%MakeUndelete%", "_DeleteRecord_=0");
  return s;
}

void TLayerBuffer::GroupData(Ptr<IInterface> src, const std::string& mapStr) {
  TStaticSet* source = GetDataSetFromIUnknown(src.get());
  data_->GroupData(source, ExpandMapping(mapStr));
}

// --- Clearing fields ----------------------------------------------------------------------

Variant TLayerBuffer::identityOfCurrent() const {
  // The same choice as in ClearFields, so that FieldClears looks up the key under which the names
  // were stored.
  TField* f = srcIdField_ ? srcIdField_ : idField_;
  return f ? f->Value() : Variant();
}

void TLayerBuffer::ClearFields(const std::string& fieldNames, bool revert, int allRecords) {
  // The low four bits choose the scope: 0 the current record, 1 each record, 2 a common list for
  // the whole buffer. Bit 16 additionally empties the fields in the buffer now. So 17 empties the
  // fields in each record and also notes the names for each.
  const int scope = allRecords & 15;
  const bool emptyInBuffer = (allRecords & 16) != 0;
  std::vector<std::string> names = CommaList(fieldNames);
  auto emptyFields = [&]() {
    if (data_->State() == TDataSetState::dsBrowse) data_->Edit();
    for (const std::string& n : names) {
      if (n == "*") {
        for (int i = 0; i < data_->FieldCount(); ++i)
          if (data_->Fields(i)->Sector() && !data_->Fields(i)->ReadOnly()) data_->Fields(i)->Clear();
      } else {
        data_->FieldByName(n)->Clear();
      }
    }
    // Posting runs the operation hook, so a cleared key field that has a default gets that default
    // back.
    data_->Post();
  };
  auto emptyInAll = [&]() {
    TViewGuard view(*data_);
    for (data_->First(); !data_->Eof(); data_->Next()) emptyFields();
  };

  if (scope == 2) {
    if (emptyInBuffer) emptyInAll();
    if (!clearForAll_) clearForAll_ = std::make_unique<TNameList>(true);
    hasRecordClearMap_ = true;
    for (const std::string& n : names) revert ? void(clearForAll_->Remove(n)) : void(clearForAll_->Add(n));
    return;
  }
  // Other scope values are ignored without an error.
  if (scope != 0 && scope != 1) return;
  TField* identity = srcIdField_ ? srcIdField_ : idField_;
  if (!identity) throw Exception("В данных нет поля ID, обнуление отдельных записей невозможно");
  hasRecordClearMap_ = true;

  auto forRecord = [&]() {
    // The names are stored under the record's identity, so a record without one is given the next
    // counter value. __SRC_ID__ is read-only and has to be written raw, while a writable ID goes
    // through Edit and Post.
    if (identity->IsNull()) {
      const long long number = counter_++;
      if (identity->ReadOnly()) {
        WriteRaw(*data_, identity, Variant(number));
      } else {
        data_->Edit();
        identity->SetValue(Variant(number));
        data_->Post();
      }
    }
    const std::string key = identity->AsString();
    // Indexing creates an empty entry for a new key; the end of this function either fills it or
    // erases it.
    std::vector<std::string> list = CommaList(recordClears_[key]);
    for (const std::string& n : names) {
      const std::string up = UpperCase(n);
      auto it = std::find(list.begin(), list.end(), up);
      if (revert) {
        if (it != list.end()) list.erase(it);
      } else if (it == list.end()) {
        list.push_back(up);
      }
    }
    // An empty entry must not remain, because FieldClears treats an existing entry as final.
    // Reverting B in "A,B" leaves "A"; reverting A as well erases the entry, and the common list
    // applies to the record again.
    if (list.empty())
      recordClears_.erase(key);
    else
      recordClears_[key] = Join(list, ",");
  };

  if (scope == 1) {
    if (emptyInBuffer) emptyInAll();
    TViewGuard view(*data_);
    for (data_->First(); !data_->Eof(); data_->Next()) forRecord();
  } else {
    if (data_->IsEmpty()) return;
    if (emptyInBuffer) emptyFields();
    forRecord();
  }
}

bool TLayerBuffer::FieldClears(const std::string& fieldName) const {
  // A record's own entry replaces the common list rather than adding to it. If the record's entry
  // is "A" and the common list has "B", then A clears and B does not.
  if (hasRecordClearMap_) {
    Variant id = identityOfCurrent();
    if (!id.IsClear()) {
      auto it = recordClears_.find(Text(id));
      if (it != recordClears_.end()) {
        const std::string up = UpperCase(fieldName);
        for (const std::string& n : CommaList(it->second))
          if (n == up) return true;
        return false;
      }
    }
  }
  return clearForAll_ && (clearForAll_->Contains(fieldName) || clearForAll_->Contains("*"));
}

// --- Grouping inside the buffer -------------------------------------------------------------

void TLayerBuffer::emptyBufIds() {
  TViewGuard view(*data_);
  data_->GroupData(nullptr, std::string(kBufId) + "=NULL;");
}

void TLayerBuffer::numberForGrouping(int& firstNumber) {
  // Old numbers are wiped first, because only rows with a null number are numbered below.
  emptyBufIds();
  firstNumber = static_cast<int>(counter_);
  TViewGuard view(*data_);
  // Values go straight into the record buffers, so neither Edit nor Post is called per row; the
  // relation is touched once at the end. If three copied rows took source numbers 1 to 3, the
  // temporary ones start at 4.
  for (int i = 0; i < data_->VisibleCount(); ++i) {
    TRecordBuffer b = data_->VisibleBuffer(i);
    if (bufIdField_->Sector()->BufIsNull(b)) bufIdField_->Sector()->SetBufInteger(b, counter_++);
  }
  data_->Relation().Touch();
}

// Collapses rows in w by the mapping, each group keeping its least number, then finds the folded
// rows through m. If rows 1 and 2 agree and 3 differs, w holds 1 and 3, m ends with marks 0, 1 and
// 0, and row 2 is the one marked or removed.
void TLayerBuffer::GroupDataInternal(const std::string& mapping, bool removeRecords) {
  try {
    int n0 = 0;
    numberForGrouping(n0);
    const std::string expanded = ExpandMapping(mapping);
    Ptr<TStaticSet> w = NewLike(*data_);
    w->Open();
    Ptr<TStaticSet> m = NewMarks();
    {
      TViewGuard view(*data_);
      data_->SetIndexFieldNames("-__BUF_ID__");
      w->GroupData(data_.get(), expanded + "; __BUF_ID__=min(__BUF_ID__)");
      // Every row is first marked as folded, then the next line resets the mark for the numbers
      // that survived in w. The order of the two calls matters.
      m->GroupData(data_.get(), "keys=__BUF_ID__; default=false; __BUF_ID__=__BUF_ID__; _DeleteRecord_=1;");
      m->GroupData(w.get(), "keys=__BUF_ID__; default=false; __BUF_ID__=__BUF_ID__; _DeleteRecord_=0;");
    }
    // Brings the grouped values back into the surviving rows, matched by number. The temporary
    // order of the block above has been undone by then.
    data_->GroupData(w.get(), "keys=__BUF_ID__; default=true; ");
    m->SetFilter("_DeleteRecord_=1");
    m->SetFiltered(true);
    if (removeRecords) {
      // A separate value is used instead of 1 so that rows which already carried a delete mark are
      // not removed along with the ones folded here.
      data_->GroupData(m.get(), "keys=__BUF_ID__; default=false; _DeleteRecord_=147;");
      TViewGuard view(*data_);
      data_->SetFilter("_DeleteRecord_=147");
      data_->SetFiltered(true);
      data_->Clear();
    } else {
      data_->GroupData(m.get(), "keys=__BUF_ID__; default=false; _DeleteRecord_=1;");
    }
  } catch (...) {
    // The numbers mean something only during one grouping, so they are emptied on failure as well
    // as on success.
    emptyBufIds();
    throw;
  }
  emptyBufIds();
}

// --- Duplicate check ---------------------------------------------------------------------------

Ptr<IDispatch> TLayerBuffer::CheckForDuplicates(int action, const std::string& mapping) {
  // Without a natural key there is nothing to group by. Otherwise the result is null when no key
  // repeats. Action 1 marks the surplus rows for deletion and action 2 removes them, while other
  // values only report them.
  if (keyNames_.empty())
    throw Exception(
        "TLayerBuffer::CheckForDuplicates - у слоя отсутствует натуральный ключ, проверка дубликатов невозможна. ");
  Ptr<IDispatch> result;
  try {
    int n0 = 0;
    numberForGrouping(n0);
    const std::string expanded = ExpandMapping(mapping);
    Ptr<TStaticSet> w = NewLike(*data_);
    // The group size column exists only in the working set and has to be added before it is
    // opened.
    AddFieldToDataSet<TIntegerField>(*w, kBufCnt);
    w->Open();
    Ptr<TStaticSet> m = NewMarks();
    {
      TViewGuard view(*data_);
      data_->SetIndexFieldNames("-__BUF_ID__");
      w->GroupData(data_.get(), "keys=" + keys_ + "; " + expanded + "; __BUF_ID__=min(__BUF_ID__); " + kBufCnt +
                                    "=count(__BUF_ID__);");
      m->GroupData(data_.get(), "keys=__BUF_ID__; default=false; __BUF_ID__=__BUF_ID__; _DeleteRecord_=1;");
      m->GroupData(w.get(), "keys=__BUF_ID__; default=false; __BUF_ID__=__BUF_ID__; _DeleteRecord_=0;");
    }
    m->SetFilter("_DeleteRecord_=1");
    m->SetFiltered(true);
    // The filter leaves only the rows folded into another one, so zero means all keys are unique,
    // and data_ receives neither values nor marks.
    if (m->RecordCount() > 0) {
      if ((action == 1 || action == 2) && !Trim(expanded).empty()) {
        // Only real groups are written back. If rows 1 and 2 share a key and 3 stands alone, w has
        // counts 2 and 1, and just row 1 receives the mapped values.
        w->SetFilter("__BUF_CNT__>1");
        w->SetFiltered(true);
        data_->GroupData(w.get(), "keys=__BUF_ID__; default=true; ");
        w->SetFiltered(false);
      }
      // The working set is reused for the report: its grouped rows are dropped and the buffer's
      // rows loaded. This happens before action 1 or 2 touches data_, so the surplus rows are
      // still there to be reported.
      w->EmptyDataSet();
      w->GroupData(data_.get(), "keys=*");
      // A value other than 1 keeps the duplicates distinct from rows that brought a delete mark
      // along from the buffer.
      w->GroupData(m.get(), "keys=__BUF_ID__; default=false; _DeleteRecord_=149;");
      w->SetFilter("_DeleteRecord_=149");
      w->SetFiltered(true);
      w->ClearHide();
      w->SetFiltered(false);
      result = Query<IDispatch>(NewDataSetAdapter(w, nullptr, true));
      if (action == 1) {
        data_->GroupData(m.get(), "keys=__BUF_ID__; default=false; _DeleteRecord_=1;");
      } else if (action == 2) {
        // As in GroupDataInternal, the special mark and the filter confine the removal to the rows
        // found here.
        data_->GroupData(m.get(), "keys=__BUF_ID__; default=false; _DeleteRecord_=147;");
        TViewGuard view(*data_);
        data_->SetFilter("_DeleteRecord_=147");
        data_->SetFiltered(true);
        data_->Clear();
      }
    }
  } catch (...) {
    emptyBufIds();
    throw;
  }
  emptyBufIds();
  return result;
}

// --- Single records ------------------------------------------------------------------------------

bool TLayerBuffer::CreateRecord(const AutoVariant& fieldValues, int alwaysCreate) {
  static const char* kBadValues =
      "TLayerBuffer::CreateRecord: в FieldValues ожидается либо IVariables, либо вариантный массив с поочередными "
      "именем/значением";
  Variant v = FromAutoVariant(fieldValues);
  Ptr<IVariables> values;
  if (v.IsInterface()) {
    values = v.AsItf<IVariables>();
    if (!values) throw Exception(kBadValues);
  } else if (v.IsArray() && v.ArrayCount() % 2 == 0) {
    // A flat array alternates names and values: "A", 1, "B", 2 sets A to 1 and B to 2. An odd
    // number of entries raises.
    values = CoVariables::Create();
    for (int i = v.ArrayLow(); i + 1 <= v.ArrayHigh(); i += 2) values->SetValue(Text(v.At(i)), v.At(i + 1));
  } else {
    throw Exception(kBadValues);
  }

  // Defaults are filled in before the search, so it uses the same key the row would be posted
  // with. When the caller passed an IVariables, the defaults are written into that object.
  for (std::size_t k = 0; k < keyNames_.size(); ++k) {
    if (keyDefaults_[k].empty()) continue;
    if (!values->Has(keyNames_[k]) || Text(values->Value(keyNames_[k])).empty())
      values->SetValue(keyNames_[k], Variant(keyDefaults_[k]));
  }

  // Also the return value: true means no match was found, not that a row was written. Mode 1 skips
  // the search and so returns true, and mode 4 returns true after doing nothing.
  bool notFound = true;
  if (alwaysCreate != 1) {
    // An ID among the values takes precedence over the natural key.
    if (!keyNames_.empty() && !values->Has("ID")) {
      std::vector<Variant> kv;
      for (const std::string& k : keyNames_) kv.push_back(values->Has(k) ? values->Value(k) : Variant());
      notFound = !data_->Locate(ReplaceAll(keys_, ",", ";"), kv, loCaseInsensitive);
    } else {
      if (!values->Has("ID"))
        throw Exception(
            "TLayerBuffer::CreateRecord: Отсутствует натуральный ключ в слое. Либо передавайте в параметрах ID для "
            "сопоставления, либо всегда добавляйте запись с AlwaysCreate==1.");
      notFound = !data_->Locate("ID", values->Value("ID"), 0);
    }
  }

  auto write = [&]() {
    for (int i = 0; i < values->Count(); ++i) data_->FieldByName(values->NameAt(i))->SetValue(values->ValueAt(i));
    data_->Post();
  };
  try {
    // Mode 1 appends, 3 updates the match or appends, 0 appends only if there is no match, and 4
    // only updates. Edit relies on the search above having left the cursor on the matching row.
    switch (alwaysCreate) {
      case 1:
        data_->Append();
        write();
        break;
      case 3:
        notFound ? data_->Append() : data_->Edit();
        write();
        break;
      case 0:
        if (notFound) {
          data_->Append();
          write();
        }
        break;
      case 4:
        if (!notFound) {
          data_->Edit();
          write();
        }
        break;
      default:
        break;
    }
  } catch (...) {
    // A failed write leaves the row half filled in edit or insert state, so it is cancelled before
    // the error goes on.
    if (data_->State() == TDataSetState::dsEdit || data_->State() == TDataSetState::dsInsert) data_->Cancel();
    throw;
  }
  return notFound;
}

void TLayerBuffer::RemoveRecord() {
  if (data_->IsEmpty()) return;
  // Turns off the operation hook so the row is deleted without receiving a delete mark. The events
  // are enabled again on both paths, since otherwise later deletes and key defaults would bypass
  // the hook.
  data_->DisableEvents({ekOperation});
  try {
    data_->Delete();
  } catch (...) {
    data_->EnableEvents({ekOperation});
    throw;
  }
  data_->EnableEvents({ekOperation});
}

// Builds one tabbed line per key. A value passed in is preferred; positions beyond the end of the
// vector use the current record's display text. Without keys, the first value or the record's ID
// is shown instead.
std::string TLayerBuffer::recordText(const std::vector<Variant>& keyValues) const {
  if (keyNames_.empty()) {
    Variant id = !keyValues.empty() ? keyValues[0] : (idField_ ? idField_->Value() : Variant());
    return "\tID: " + Text(id) + "\r\n";
  }
  std::string text;
  for (std::size_t k = 0; k < keyNames_.size(); ++k) {
    std::string value = k < keyValues.size() ? Text(keyValues[k]) : (keyFields_[k] ? keyFields_[k]->DisplayText() : "");
    text += "\t" + keyNames_[k] + ": " + value + "\r\n";
  }
  return text;
}

// --- The services for the layer adapter -------------------------------------------------------------

Ptr<vz::ILayerBuffer> NewLayerBuffer(const Ptr<ILayer>& layer, int copyFlags) {
  return Make<TLayerBuffer>(layer, copyFlags);
}

namespace {
// The layer adapter reaches the buffer through its services once this
// library is loaded.
const bool kServicesSet = [] {
  vz::LayerBufferServices().NewBuffer = [](const Ptr<ILayer>& layer, int copyFlags) {
    return NewLayerBuffer(layer, copyFlags);
  };
  vz::LayerBufferServices().GroupDataInternal = [](const Ptr<ILayer>& layer, const std::string& mapping) {
    PerformLayerGroupDataInternal(layer, mapping);
  };
  // The value itself carries no information; it gives the static initialiser something to store so
  // that the assignments above run at load time.
  return true;
}();
}  // namespace

}  // namespace vt
