// Applied types of layer fields (field type 21) as the layers manager
// resolves them: the applied types and their variants per context are read
// once (until RefreshCache), a variant once found for a context is kept
// for every field and layer, and a description is substituted for a
// context or put back to its stored applied types.

#include <exception>

#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/AppliedTypes.h"
#include "lib/layer/LayerDescription.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Turns fields of an abstract type into concrete ones by taking field type, mask, size and regular
// expression from a variant chosen by context. Lookups by id run through GetFieldTypeFromCache,
// which draws on the shared appliedTypes_ and appliedTypeContexts_; the mask lookup by alias goes
// through a layer instead and leaves both alone. Substitution marks each field it changes with a
// flag bit, and reverting later finds its rows by that bit. The description methods work on the
// current row of a fields cursor, so they move it and leave it moved.
constexpr int kAppliedFieldType = 21;
// Bit in the field flags. Substitution overwrites type 21, so this bit is what still tells that
// the field had it: flags 4 become 5, and reverting gives 4 again.
constexpr int kSubstitutedFlag = 1;
constexpr const char* kAppliedTypesLayerAlias = "Платформа.ПрикладныеТипы.ПрикладныеТипы";

// Doubles inner apostrophes, so O'K is shown as 'O''K'.
std::string QuotedAlias(const std::string& alias) { return "'" + ReplaceAll(alias, "'", "''") + "'"; }

// Opens a dataset-backed applied-type object with the query manager
// attached for the read only.
template <class T>
void OpenWith(T& object, TStaticSet& data, const Ptr<TQueryManager>& qm, int id) {
  data.SetQueryManager(qm);
  try {
    object.Open(id);
  } catch (...) {
    // The manager must be detached on failure too, hence the catch and rethrow around Open.
    data.SetQueryManager(nullptr);
    throw;
  }
  data.SetQueryManager(nullptr);
}

}  // namespace

void TLayersManager::loadAppliedTypes() {
  appliedTypeContextsMade_ = true;
  if (appliedTypes_) return;
  auto types = Make<TLayerAppliedType>();
  OpenWith(*types, types->DataSet(), queryManager_, -1);
  // Assigned only after the open succeeded: if it throws, the pointer stays null and the next call
  // tries again.
  appliedTypes_ = Ptr<ILayerAppliedType>(types.get());
}

// Context "-1" means the current user's context. An explicit context without a variant falls back
// to the empty one, while "-1" gets no such second try. The result is never null, since a final
// miss raises.
Ptr<ILayerAppliedTypeDetail> TLayersManager::GetFieldTypeFromCache(int appliedTypeId, const std::string& context) {
  loadAppliedTypes();
  Ptr<ILayerAppliedType> type;
  try {
    auto* all = dynamic_cast<TLayerAppliedType*>(appliedTypes_.get());
    // Narrows the loaded set to one id. A failure here is not final: the type is then opened by
    // itself below, and that copy is not kept in appliedTypes_.
    if (all) type = Ptr<ILayerAppliedType>(new TLayerAppliedType(*all, appliedTypeId));
  } catch (const std::exception&) {
    type = nullptr;
  }
  if (!type) {
    auto one = Make<TLayerAppliedType>();
    OpenWith(*one, one->DataSet(), queryManager_, appliedTypeId);
    type = Ptr<ILayerAppliedType>(one.get());
  }
  const std::string effective = context == "-1" ? GetContextForCurrentUser() : context;
  auto fetch = [&](const std::string& ctx) {
    // Context "A" and alias "Phone" give "A|Phone"; the empty context gives "|Phone".
    const std::string key = ctx + "|" + type->GetAlias();
    auto it = appliedTypeContexts_.find(key);
    if (it != appliedTypeContexts_.end()) return it->second;
    Ptr<ILayerAppliedTypeDetail> detail;
    type->GetAppliedTypeWithContext(ctx, detail);
    appliedTypeContexts_[key] = detail;  // a miss is remembered too
    return detail;
  };
  Ptr<ILayerAppliedTypeDetail> detail = fetch(effective);
  if (!detail && context != "-1") detail = fetch("");
  if (!detail)
    throw Exception("TLayersManager.GetFieldTypeFromCache: Не удалось найти контекст прикладного типа " +
                    QuotedAlias(type->GetAlias()) + ", контекст - " +
                    (effective.empty() ? std::string("по умолчанию(\"\")") : effective));
  return detail;
}

// Answers for the current user's context. An unknown property name gives Null, but a missing
// variant raises before any name is compared.
Variant TLayersManager::GetAppliedTypeProperty(int appliedTypeId, const std::string& name) {
  Ptr<ILayerAppliedTypeDetail> d = GetFieldTypeFromCache(appliedTypeId, "-1");
  if (name == "ContextAlias") return Variant(d->GetAlias());
  if (name == "Mask") return Variant(d->GetMask());
  if (name == "FieldSize") return Variant(d->GetFieldSize());
  if (name == "RegExp") return Variant(d->GetRegExp());
  if (name == "FieldType") return Variant(d->GetMasterFieldType());
  if (name == "Context") return Variant(d->GetContext());
  return Variant::Null();
}

// Scans the record buffers directly, so the dataset's cursor stays put. The comparison is exact,
// the first match wins, and 0 means not found or no open data.
int TLayersManager::GetAppliedTypeIDByName(const std::string& alias) {
  loadAppliedTypes();
  TStaticSet* data = appliedTypes_->Data();
  if (!data || !data->Active()) return 0;
  TRelation& r = data->Relation();
  TSector* id = r.FindSector("ID");
  TSector* name = r.FindSector("Alias");
  if (!id || !name) return 0;
  for (int i = 0; i < r.RecordCount(); ++i)
    if (name->GetBufString(r.Buffer(i)) == alias) return id->GetBufInteger(r.Buffer(i));
  return 0;
}

// An empty result covers an empty or unknown alias, missing layer fields and a context without a
// variant; there is no fallback to the empty context here. Failing to create the layer raises.
std::string TLayersManager::GetMaskForAppliedType(const std::string& alias, const std::string& context) {
  if (alias.empty()) return "";
  Ptr<ILayer> layer;
  try {
    CreateLayer(Variant(std::string(kAppliedTypesLayerAlias)), layer);
  } catch (const std::exception&) {
    layer = nullptr;
  }
  if (!layer) throw Exception("TLayersManager.GetMaskForApplyedType: Ошибка при обращении к слою прикладных типов");
  const std::string effective = context == "-1" ? GetContextForCurrentUser() : context;
  layer->Open(nullptr, false);
  TStaticSet* data = layer->GetData();
  TField* aliasField = data ? data->FindField("АлиасТипа") : nullptr;
  TField* idField = data ? data->FindField("ID") : nullptr;
  if (!aliasField || !idField) return "";
  for (data->First(); !data->Eof(); data->Next()) {
    if (aliasField->AsString() != alias) continue;
    auto details = Make<TLayerAppliedTypeDetail>();
    OpenWith(*details, details->DataSet(), queryManager_, idField->AsInteger());
    Ptr<ILayerAppliedTypeDetail> detail;
    details->GetApplyedTypeWithContext(effective, detail);
    // The first row with the alias decides, even when it has no variant for the context.
    return detail ? detail->GetMask() : "";
  }
  return "";
}

// Works on the row the cursor stands on. Once the type is replaced by another, a repeated call
// returns at the first check.
void TLayersManager::ChangeAppliedTypeInDescriptor(ILayerFieldsDescription& fields, const std::string& layerText,
                                                   const std::string& context) {
  if (fields.GetFieldType() != kAppliedFieldType) return;
  try {
    Ptr<ILayerAppliedTypeDetail> detail = GetFieldTypeFromCache(fields.GetAppliedTypeID(), context);
    fields.SetFieldType(detail->GetMasterFieldType());
    // The field's own mask and size win over the variant's: size 20 stays 20, size 0 becomes the
    // variant's 50. The regular expression below is always overwritten.
    if (fields.GetMask().empty()) fields.SetMask(detail->GetMask());
    if (fields.GetFieldSize() == 0) fields.SetFieldSize(detail->GetFieldSize());
    fields.SetRegExp(detail->GetRegExp());
    fields.SetFieldFlags(fields.GetFieldFlags() | kSubstitutedFlag);
    if (TStaticSet* data = fields.GetData()) data->CheckBrowseMode();
  } catch (const std::exception& e) {
    std::string layer = layerText;
    // Without a layer name the message identifies the layer by the row's RecordIndex.
    if (layer.empty()) {
      TField* index = fields.GetData() ? fields.GetData()->FindField("RecordIndex") : nullptr;
      layer = "ИД=" + (index ? index->AsString() : std::string());
    }
    throw Exception("TLayersManager.ChangeAppliedTypesInDescriptor: Ошибка во время подмены прикладных типов в "
                    "дескрипторе.\r\nСлой: " +
                    layer + ", поле: " + fields.GetFieldName() + "\r\n" + e.what());
  }
}

// The first field that fails ends the loop with an exception, and fields before it stay
// substituted.
void TLayersManager::ChangeAppliedTypesInDescriptor(ILayerDescription& description, const std::string& context) {
  Ptr<ILayerFieldsDescription> fields = description.GetFieldsDescription();
  if (!fields) return;
  const std::string alias = description.GetAlias();
  for (fields->First(); !fields->GetEOF(); fields->Next())
    if (fields->GetFieldType() == kAppliedFieldType) ChangeAppliedTypeInDescriptor(*fields, alias, context);
}

// Returns how many rows were chosen; at 0 the saved set is not touched. When saved is given, it
// receives the rows as they were before reverting, appended to whatever it already holds.
int TLayersManager::RevertAppliedTypes(ILayerDescription& description, int layerId, Ptr<TStaticSet>* saved) {
  Ptr<ILayerFieldsDescription> fields = description.GetFieldsDescription();
  TStaticSet* data = fields ? fields->GetData() : nullptr;
  if (!data) return 0;
  // Rows are gathered as buffers first, so the edits below do not disturb the walk that selects
  // them.
  std::vector<TRecordBuffer> rows;
  for (fields->First(); !fields->GetEOF(); fields->Next())
    if ((fields->GetFieldFlags() & kSubstitutedFlag) != 0 || fields->GetFieldType() == kAppliedFieldType)
      rows.push_back(data->CurrentBuffer());
  const int count = static_cast<int>(rows.size());
  if (count <= 0) return count;
  if (saved) {
    if (!*saved) *saved = Make<TStaticSet>();
    TStaticSet& out = **saved;
    if (!out.Active()) {
      out.AssignFields(*data);
      out.Open();
    }
    TRelation& from = data->Relation();
    TRelation& to = out.Relation();
    for (TRecordBuffer b : rows) {
      TRecordBuffer nb = out.AppendBuffer(usUnmodified);
      // Values are copied by column name, so a column that an already open saved set lacks is
      // skipped.
      for (int c = 0; c < from.SectorCount(); ++c)
        if (TSector* t = to.FindSector(from.Sector(c).Name())) from.Sector(c).CopyTo(b, *t, nb);
    }
  }
  // Substitution may have filled in mask and size, and the row does not show which were its own,
  // so both come from the stored description.
  Ptr<ILayerDescription> stored = DescriptionCopy(layerId, false);
  Ptr<ILayerFieldsDescription> storedFields = stored ? stored->GetFieldsDescription() : nullptr;
  data->CheckBrowseMode();
  for (TRecordBuffer b : rows) {
    if (!data->SetCurrentBuffer(b)) continue;
    fields->SetFieldType(kAppliedFieldType);
    fields->SetFieldFlags(fields->GetFieldFlags() & ~kSubstitutedFlag);
    // Find also positions the stored cursor on the field of that name, which the getters below
    // read. If it is absent, mask and size keep their present values.
    if (storedFields && storedFields->Find(fields->GetFieldName())) {
      fields->SetMask(storedFields->GetMask());
      fields->SetFieldSize(storedFields->GetFieldSize());
    }
    data->CheckBrowseMode();
  }
  return count;
}

}  // namespace vt
