// Details of a layer: finding a detail's description and link, creating and
// opening a detail for the current record, the cache of details by detail
// key, pending changes, cancel and accept of the details' data, and the
// save of the changed details for Commit.

#include <cstdio>

#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerDetails.h"
#include "lib/layer/LayerCommit.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SolveContext.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

// GetDetailBuf takes its buffer as std::int32_t and hands it on as a TRecordBuffer, so the two
// types must stay the same.
static_assert(std::is_same_v<TRecordBuffer, std::int32_t>, "record buffers are 32-bit handles");

// One set of hooks for the whole program, created on the first call. The reference is writable, so
// a module installs its hook by assigning to it; CreateDetail tests the hook before calling it.
TDetailServiceHooks& DetailServiceHooks() {
  static TDetailServiceHooks hooks;
  return hooks;
}

// Kind 1 is a constant and is printed in quotes, as in Kind="A"; otherwise the source is a field
// name, as in Ref=ID. This is the same notation FindDetailRefFields reads.
std::string TDetailRefFieldInfo::ToString() {
  return fieldName_ + "=" + (kind_ == 1 ? "\"" + sourceName_ + "\"" : sourceName_);
}

// A missing list or an index outside 0..Count()-1 gives null instead of an error, so callers can
// probe for a link.
Ptr<IDetailRefFieldInfo> DetailLinkAt(IList* links, int index) {
  if (!links || index < 0 || index >= links->Count()) return nullptr;
  return links->Get(index).AsItf<IDetailRefFieldInfo>();
}

namespace {

// Wraps the layer as IInterface. Bag entries and the IndexOf searches in changedDetails_ use this
// one form, so the values compared are built alike.
Variant layerValue(ILayer* layer) { return Variant(static_cast<IInterface*>(layer)); }


std::vector<std::string> splitComma(const std::string& text) {
  std::vector<std::string> out;
  std::string item;
  for (char c : text) {
    if (c == ',') {
      out.push_back(Trim(item));
      item.clear();
    } else {
      item += c;
    }
  }
  // A trailing comma leaves an empty last item: "a, b," gives "a", "b" and "". Blank text gives no
  // items at all. Callers have to skip empty items themselves.
  if (!Trim(item).empty() || !out.empty()) out.push_back(Trim(item));
  return out;
}

// Drops the first and last character without looking at them, so the caller checks for the opening
// quote. Text shorter than two characters gives an empty string.
std::string stripQuotes(const std::string& s) { return s.size() >= 2 ? s.substr(1, s.size() - 2) : std::string(); }

std::string format2(const char* pattern, const std::string& a, const std::string& b, const std::string& c = {}) {
  // Patterns of this unit hold "%s" placeholders only.
  std::string out;
  const std::string args[3] = {a, b, c};
  int n = 0;
  for (const char* p = pattern; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      // Arguments are used in the order of the placeholders; a fourth "%s" would become empty
      // text.
      out += n < 3 ? args[n++] : std::string();
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// The fields of a description that are details, in the order of the
// fields description.
struct TDetailFieldRow {
  std::string Name;
  int Type = 0;
  int Aggregation = 0;
};

// Lists the detail fields (types 14 and 19) or, with recordFields, the fields of type 13. It reads
// record buffers, so the cursor of the shared fields description stays where a caller left it. No
// description, an inactive dataset or a missing name or type column gives an empty list.
std::vector<TDetailFieldRow> detailFieldRows(ILayerDescription* description, bool recordFields = false) {
  std::vector<TDetailFieldRow> rows;
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  TStaticSet* fds = fields ? fields->GetData() : nullptr;
  if (!fds || !fds->Active()) return rows;
  TField* name = fds->FindField("FieldName");
  TField* type = fds->FindField("FieldType");
  TField* aggr = fds->FindField("AggregationType");
  if (!name || !type) return rows;
  TRelation& rel = fds->Relation();
  for (int i = 0; i < rel.RecordCount(); ++i) {
    const TRecordBuffer buf = rel.Buffer(i);
    const Variant t = type->GetBufValue(buf);
    const int code = t.IsClear() ? 0 : t.AsInt();
    const bool wanted = recordFields ? code == 13 : (code == 14 || code == 19);
    if (!wanted) continue;
    const Variant a = aggr ? aggr->GetBufValue(buf) : Variant();
    rows.push_back({name->GetBufValue(buf).AsString(), code, a.IsClear() ? 0 : a.AsInt()});
  }
  return rows;
}

int idOfBuffer(TStaticSet& data, TRecordBuffer buf) {
  TField* f = data.FindField("ID");
  if (!f) return 0;
  const Variant v = f->GetBufValue(buf);
  return v.IsClear() ? 0 : v.AsInt();
}

}  // namespace

// ---------------------------------------------------------------------------
// Detail keys

std::string TLayer::FormatDetailID(int id, TStaticSet* data, const std::string& name) {
  // Builds the cache key of a detail. A saved record uses its number: 5 and "Lines" give
  // "5_LINES". Records without a number would collide at 0, so the values of the role 1 fields are
  // added: "A_1" and "7" give "0,A-1,7_LINES".
  const std::string upper = UpperCase(name);
  if (id == 0 && data && data->Active() && description_) {
    Ptr<ILayerFieldsDescription> fields = description_->GetFieldsDescription();
    TStaticSet* fds = fields ? fields->GetData() : nullptr;
    TField* fname = fds ? fds->FindField("FieldName") : nullptr;
    TField* frole = fds ? fds->FindField("FieldRole") : nullptr;
    if (fname && frole && fds->Active()) {
      std::string keys;
      bool any = false;
      TRelation& rel = fds->Relation();
      // An empty dataset has no values to read unless a record is being inserted; without one the
      // key parts are left empty.
      const bool hasRecord = !data->IsEmpty() || data->State() == TDataSetState::dsInsert;
      for (int i = 0; i < rel.RecordCount(); ++i) {
        const TRecordBuffer buf = rel.Buffer(i);
        const Variant role = frole->GetBufValue(buf);
        if (role.IsClear() || role.AsInt() != 1) continue;
        TField* f = data->FindField(fname->GetBufValue(buf).AsString());
        std::string text = (f && hasRecord) ? f->AsString() : std::string();
        // The first "_" in a key separates the number part from the name, and ExtractDetailName
        // relies on that, so underscores in key values are replaced.
        for (char& c : text)
          if (c == '_') c = '-';
        keys += text + ",";
        any = true;
      }
      if (any) {
        keys.pop_back();
        return "0," + keys + "_" + upper;
      }
    }
  }
  // Also reached for id 0 when no data is passed or the layer has no key fields; the key is then
  // "0_NAME".
  return std::to_string(id) + "_" + upper;
}

void TLayer::ExtractDetailName(const std::string& key, int& id, std::string& name) {
  const std::size_t us = key.find('_');
  if (us == std::string::npos) throw Exception("Неверный формат идентификатора детализации: " + key);
  name = key.substr(us + 1);
  std::string head = key.substr(0, us);
  // For keys of the form "0,A-1,7_LINES" the number ends at the first comma. A comma after the
  // underscore belongs to the name and is ignored.
  const std::size_t comma = key.find(',');
  if (comma != std::string::npos && comma < us) head = key.substr(0, comma);
  try {
    id = std::stoi(head);
  } catch (const std::exception&) {
    // stoi throws for text that isn't a number and for one out of range; both end as the same
    // format error.
    throw Exception("Неверный формат идентификатора детализации: " + key);
  }
}

bool TLayer::FindCurrentDetailName(const ILayer* detail, int& id, std::string& name) {
  name.clear();
  id = 0;
  if (!details_ || !detail) return false;
  // Searches the cache by object identity, so a detail created in a mode that isn't cached isn't
  // found. Then the result is false, with id 0 and an empty name.
  for (int i = 0; i < details_->Count(); ++i) {
    Ptr<ILayer> d = Query<ILayer>(details_->ItemAt(i));
    if (d.get() == detail) {
      ExtractDetailName(details_->NameAt(i), id, name);
      name = UpperCase(name);
      return true;
    }
  }
  return false;
}

Ptr<TInterfaceMap> TLayer::GetCurrentDetailsMap(int id) {
  auto map = Make<TInterfaceMap>();
  if (!details_) return map;
  for (const TDetailFieldRow& row : detailFieldRows(description_.get())) {
    // No data is passed, so the key has the plain form "<id>_NAME". The result maps field names as
    // the description spells them to the details already in the cache; nothing is created.
    const std::string key = FormatDetailID(id, nullptr, row.Name);
    if (details_->Contains(key)) map->Put(row.Name, details_->Get(key));
  }
  return map;
}

// Moves the cached details of a new record to the number it has received: "0,A_LINES" becomes
// "57_LINES". The old key is rebuilt from the current key fields, so these must still hold the
// values they had when the detail was cached.
void TLayer::RegenerateDetailID() {
  if (!details_ || !data_->Active()) return;
  TField* idField = data_->FindField("ID");
  const int id = idField && !idField->IsNull() ? idField->AsInteger() : 0;
  const std::string oldPrefix = FormatDetailID(0, data_.get(), "");
  const std::string newPrefix = FormatDetailID(id, data_.get(), "");
  // Equal prefixes mean the record still has no number of its own, and the details stay under
  // their present keys.
  if (oldPrefix == newPrefix) return;
  for (const TDetailFieldRow& row : detailFieldRows(description_.get())) {
    const std::string oldKey = oldPrefix + UpperCase(row.Name);
    if (!details_->Contains(oldKey)) continue;
    // This reference keeps the detail alive between its removal under the old key and its return
    // under the new one.
    Ptr<IInterface> detail = details_->Get(oldKey);
    details_->Remove(oldKey);
    details_->Put(newPrefix + UpperCase(row.Name), detail);
  }
}

// ---------------------------------------------------------------------------
// Link of a detail

std::string TLayer::FindDetailRefName(ILayerDescription& detailDescription, const std::string& linkName,
                                      int fieldType) {
  // With no link named, the first type 13 field of the detail that refers to this layer's alias is
  // taken; if there is none, the empty result means a detail without links.
  if (Trim(linkName).empty()) {
    Ptr<ILayerFieldsDescription> fields = detailDescription.GetFieldsDescription();
    if (!fields) return {};
    const std::string alias = GetAlias();
    for (fields->First(); !fields->GetEOF(); fields->Next())
      if (fields->GetFieldType() == 13 && SameText(fields->GetClsName(), alias)) return fields->GetFieldName();
    return {};
  }
  if (fieldType == 14) return linkName;
  // For type 19 the link is either a quoted constant or the name of a field in the current record
  // that holds the link text. The second form depends on the cursor position.
  if (linkName[0] == '"') return stripQuotes(linkName);
  TField* f = data_->FindField(linkName);
  return f ? f->AsString() : std::string();
}

// Turns the link text into a list of field pairs. A bare name such as "Ref" stands for Ref=ID plus
// the fields linked to that reference; a text with "=" is read as a list such as Ref=ID,Kind="A",
// where quotes mark a constant.
Ptr<IList> TLayer::FindDetailRefFields(ILayerDescription& detailDescription, const std::string& refName,
                                       bool hideLinkFields, ILayer* detail) {
  auto links = Make<TArrayList>();
  if (refName.empty()) return links;
  Ptr<ILayerFieldsDescription> fields = detailDescription.GetFieldsDescription();
  TStaticSet* detailData = detail ? detail->GetData() : nullptr;
  auto hide = [&](const std::string& name) {
    if (!hideLinkFields || !detailData) return;
    if (TField* f = detailData->FindField(name)) f->SetVisible(false);
  };
  const std::string detailAlias = detailDescription.GetAlias();
  if (refName.find('=') == std::string::npos) {
    // Find also moves the fields cursor to the field, so the type read right after it belongs to
    // refName. A field that isn't a reference is refused just like a missing one.
    if (!fields || !fields->Find(refName) || fields->GetFieldType() != 13)
      throw Exception(format2("Ошибка получения детализации \"%s\" слоя \"%s\": в слое детализации не найдено "
                              "описание поля-ссылки",
                              detailAlias, GetAlias()));
    links->Add(Variant(Make<TDetailRefFieldInfo>(refName, 0, "ID", false)));
    Ptr<IList> linked = fields->GetLinkedFieldList(refName);
    for (int i = 0; linked && i < linked->Count(); ++i) {
      Ptr<ILayerFieldDescription> lf = linked->Get(i).AsItf<ILayerFieldDescription>();
      if (!lf) continue;
      // The last argument is true for roles below 3; the link to ID itself is added with false.
      links->Add(Variant(Make<TDetailRefFieldInfo>(lf->GetFieldName(), 0, lf->GetLinkedName(), lf->GetFieldRole() < 3)));
      hide(lf->GetFieldName());
    }
    return links;
  }
  // The split knows nothing of quotes, so a constant in this form can't contain a comma. Empty
  // items, such as the one after a trailing comma, are skipped.
  for (const std::string& pair : splitComma(refName)) {
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    const std::string name = Trim(pair.substr(0, eq));
    const std::string value = eq == std::string::npos ? std::string() : Trim(pair.substr(eq + 1));
    if (!fields || !fields->Find(name))
      throw Exception(format2("Ошибка получения детализации \"%s\" слоя \"%s\": в слое детализации не найдено "
                              "описание поля-ссылки %s",
                              detailAlias, GetAlias(), name));
    // Read straight after Find, while the cursor stands on this field.
    const bool filter = fields->GetFieldRole() < 3;
    if (!value.empty() && value[0] == '"')
      links->Add(Variant(Make<TDetailRefFieldInfo>(name, 1, stripQuotes(value), filter)));
    else
      links->Add(Variant(Make<TDetailRefFieldInfo>(name, 0, value, filter)));
    hide(name);
  }
  return links;
}

Ptr<IList> TLayer::GetDetailLinkInfo(const std::string& name) {
  Ptr<ILayerFieldsDescription> fields = description_ ? description_->GetFieldsDescription() : nullptr;
  if (!fields || !fields->Find(name)) return nullptr;
  const int type = fields->GetFieldType();
  if (type != 14 && type != 19) return nullptr;
  const std::string sub = fields->GetSubTypeName();
  const std::string linkName = fields->GetLinkedName();
  std::string alias = sub;
  // For type 19 the subtype names a field of the current record, and that field's value is the
  // alias. The answer can therefore differ from record to record.
  if (type == 19) {
    TField* f = data_->FindField(sub);
    alias = f ? f->AsString() : std::string();
  }
  Ptr<ILayerDescription> detailDescription;
  if (auto* manager = dynamic_cast<TLayersManager*>(manager_.get())) {
    // The prototype is enough here, since the link needs the description and not an opened layer.
    if (Ptr<ILayer> proto = manager->GetLayerPrototype(Variant(alias))) detailDescription = proto->GetDescription();
  } else {
    // Without a layers manager the factory that serves the alias is asked.
    Ptr<ILayer> made;
    if (ObjectFactory().CreateObjectGetItf<ILayer>(alias, made)) detailDescription = made->GetDescription();
  }
  if (!detailDescription) return nullptr;
  return FindDetailRefFields(*detailDescription, FindDetailRefName(*detailDescription, linkName, type), false);
}

// ---------------------------------------------------------------------------
// Creating a detail

Ptr<ILayer> TLayer::CreateDetail(const std::string& name, int mode, bool byOldValues) {
  // Builds and opens a detail for the current record without caching it. Mode 0 is the full detail
  // with change listeners; mode 1 leaves the link fields visible and skips the modify queries and
  // caption listeners. An unknown or non-detail name gives null, while a layer that can't be
  // created throws.
  Ptr<ILayerFieldsDescription> fields = description_ ? description_->GetFieldsDescription() : nullptr;
  if (!fields || !fields->Find(name)) return nullptr;
  const int fieldType = fields->GetFieldType();
  if (fieldType != 14 && fieldType != 19) return nullptr;
  // The settings are copied while the cursor stands on the field, because handlers called further
  // down may move the shared fields description.
  const std::string subType = fields->GetSubTypeName();
  const std::string linkName = fields->GetLinkedName();
  const int aggregation = fields->GetAggregateType();
  const bool fieldReadOnly = fields->GetReadOnly();

  std::string alias = subType, aliasField;
  if (fieldType == 19) {
    aliasField = subType;
    alias = data_->FieldByName(subType)->AsString();
  }
  // Aggregation 5 makes a detail virtual anywhere; inside a virtual layer the others become
  // virtual too, except aggregation 6. Virtual details are read-only, and modify queries remain
  // for aggregation 2 in a layer that isn't virtual.
  const bool isVirtual = aggregation == 5 || (virtualDetail_ && aggregation != 6);
  const bool readOnly = fieldReadOnly || isVirtual;
  const bool noModifyQueries = aggregation != 2 || virtualDetail_ || isVirtual;

  Ptr<IParamValues> bag = NewParams();
  bag->Set_Value(kLayerOptionsParam, static_cast<int>(options_));
  Ptr<ILayersEntityManager> em = GetEntityManager();
  bag->Set_Value(kDataManagerParam, em ? Variant(static_cast<IInterface*>(em.get())) : Variant::Null());
  if (options_ & 0x80) bag->Set_Value(kCustomizeComponentParam, 6);
  Ptr<ILayer> detail;
  if (!ObjectFactory().CreateObjectGetItf<ILayer>(alias, detail, bag.get()))
    throw Exception("Не удалось создать детализацию " + name + " слоя " + GetAlias());

  detail->Set_IsVirtualDetail(isVirtual);
  // The chain of masters is written from the inside out: a layer B whose own master is A passes
  // "B@A" to its details.
  detail->SetMasterLayerAlias(masterLayerAlias_.empty() ? GetAlias() : GetAlias() + "@" + masterLayerAlias_);
  if (TStaticSet* dd = detail->GetData()) dd->SetUpdateRecordTypes(data_->UpdateRecordTypes());
  if (fieldType == 19) {
    if (Ptr<IObject> o = detail.as<IObject>()) o->Set_PropValue("CaptionAliasField", aliasField);
  }

  Ptr<ILayerDescription> detailDescription = detail->GetDescription();
  Ptr<IList> links;
  if (detailDescription)
    links = FindDetailRefFields(*detailDescription, FindDetailRefName(*detailDescription, linkName, fieldType),
                                mode != 1, detail.get());
  else
    links = Make<TArrayList>();

  // The context: the caption's handlers pass their parameters, then the
  // link conditions are written into it.
  Ptr<IVariables> context = CoVariables::Create();
  auto assign = Make<TAssignParamsEvent>(Ptr<IObject>(static_cast<IObject*>(this)), contextParams_, context, 5);
  FireEvent("ПередачаПараметров",
            NewParams({{kAssignParamsEventParam, Variant(Ptr<IAssignParamsEvent>(assign.get()))}}).get());
  if (Ptr<IController> condition = RoleController(TLayerControllerRole::DetailCondition)) {
    Ptr<IParamValues> p = NewParams({{kLayerParam, layerValue(detail.get())},
                                     {kLayerContextParam, Variant(static_cast<IInterface*>(context.get()))},
                                     {kLinkInfoParam, Variant(static_cast<IInterface*>(links.get()))},
                                     {kByOldValuesParam, byOldValues},
                                     {kCaptionRefNameParam, name}});
    condition->Perform(p.get());
  }

  if (readOnly)
    detail->SetEditMode(0);
  else if (!virtualDetail_ || isVirtual == virtualDetail_)
    detail->SetEditMode(GetEditMode());

  if (mode != 1 && !noModifyQueries && DetailServiceHooks().NewDetailModifyQueryBuilder) {
    // Each of the two events gets a builder of its own, and an event for which the hook returns
    // null stays without one.
    for (const char* ev : {"ФормированиеЗапросовНаВставку", "ФормированиеЗапросовНаИзменение"})
      if (Ptr<IController> b = DetailServiceHooks().NewDetailModifyQueryBuilder(*detail, links))
        detail->ConnectController(ev, b);
  }

  // Called before Open, so handlers can still change the detail and the context it is opened with.
  OnCreateDetail(name, *detail, context);

  if (mode != 1) {
    if (Ptr<IController> c = RoleController(TLayerControllerRole::CaptionListener))
      detail->ConnectController("ПолучитьСлойЗаголовка", c);
    // Connected when both layers report FromLayerData and the detail either has modify queries or
    // is a non-virtual one inside a virtual layer.
    if (FromLayerData() && detail->FromLayerData() && (!noModifyQueries || (virtualDetail_ && !isVirtual)))
      if (Ptr<IController> c = RoleController(TLayerControllerRole::DetailSystemFieldListener))
        detail->ConnectController("НоваяЗапись", c);
  }

  // This restriction is meant for the first opening alone, so it is connected just around Open and
  // taken off on both paths. Left connected, it would also act on later requests for restrictions.
  Ptr<IController> empty = RoleController(TLayerControllerRole::EmptyDetailForNewDocument);
  if (empty) detail->ConnectController("ПолучениеОграниченийДляСлоя", empty);
  try {
    detail->Open(context, true);
  } catch (...) {
    if (empty) detail->DisconnectController("ПолучениеОграниченийДляСлоя", empty);
    throw;
  }
  if (empty) detail->DisconnectController("ПолучениеОграниченийДляСлоя", empty);

  FireEvent("ОткрытиеДанныхДетализации",
            NewParams({{kCaptionParam, layerValue(this)},
                       {kDetailParam, layerValue(detail.get())},
                       {kDetailNameParam, name},
                       {"ОписаниеСвязи", Variant(static_cast<IInterface*>(links.get()))},
                       {"ИсходныйКонтекст", Variant(static_cast<IInterface*>(context.get()))}})
                .get());

  // These listeners are connected after Open, so the events raised by opening the detail don't
  // reach them. Other modes return a detail that doesn't report its changes here.
  if (mode == 0) {
    if (Ptr<IController> c = RoleController(TLayerControllerRole::DetailChangeHook))
      for (const char* ev : {"ПослеПринятияИзменений", "ПослеУдаленияЗаписи", "ПослеОтменыИзмененийЗаписи",
                             "ДетальИзменена"})
        detail->ConnectController(ev, c);
    if (Ptr<IController> c = RoleController(TLayerControllerRole::DetailNewRecordListener))
      detail->ConnectController("НоваяЗапись", c);
    if (Ptr<IController> c = RoleController(TLayerControllerRole::DetailCondition))
      detail->ConnectController("ДобавлениеПараметровВКонтектСлоя", c);
  }
  return detail;
}

void TLayer::OnCreateDetail(const std::string& name, ILayer& detail, const Ptr<IVariables>& context) {
  const Variant contextValue = Variant(static_cast<IInterface*>(context.get()));
  FireEvent("СозданиеДетализации", NewParams({{kLayerParam, layerValue(this)},
                                              {kDetailParam, layerValue(&detail)},
                                              {"Контекст", contextValue},
                                              {kDetailNameParam, name}})
                                       .get());
  std::string path = name;
  Ptr<ILayer> level(static_cast<ILayer*>(this));
  // Climbs from this layer through its captions, and the path grows at the front. For a detail
  // "Lines" of a layer cached as "ROWS", this layer sees "Lines" and its caption sees
  // "ROWS.Lines".
  while (level) {
    auto* levelLayer = dynamic_cast<TLayer*>(level.get());
    if (levelLayer && levelLayer->GetDescriptionEx()) levelLayer->ProcessExtendedDescription(detail, path);
    level->FireEvent("СозданиеДетализацииКаскад", NewParams({{kLayerParam, layerValue(level.get())},
                                                       {kDetailParam, layerValue(&detail)},
                                                       {"Контекст", contextValue},
                                                       {kDetailPathParam, path}})
                                                .get());
    Ptr<ILayer> caption = level->GetCaption();
    if (!caption) break;
    int id = 0;
    std::string levelName;
    // The name comes from the cache key of the level in its caption, so it is in upper case, while
    // the first part of the path keeps the caller's spelling.
    if (auto* c = dynamic_cast<TLayer*>(caption.get())) c->FindCurrentDetailName(level.get(), id, levelName);
    path = levelName + "." + path;
    level = caption;
  }
}

void TLayer::OnCreateDetailView(ILayer& detail, const Ptr<IInterface>& view) {
  int id = 0;
  std::string path;
  // Unlike in OnCreateDetail, the name isn't passed in but looked up, so the detail must already
  // be in the cache for the path to be filled.
  FindCurrentDetailName(&detail, id, path);
  Ptr<IVariables> detailContext = detail.GetContextParams();
  Ptr<ILayer> level(static_cast<ILayer*>(this));
  while (level) {
    level->FireEvent("СозданиеПредставленияДетализации",
                     NewParams({{kLayerParam, layerValue(level.get())},
                                {kDetailParam, layerValue(&detail)},
                                {"Контекст", Variant(static_cast<IInterface*>(detailContext.get()))},
                                {kDetailPathParam, path},
                                {"Представление", Variant(view)}})
                         .get());
    Ptr<ILayer> caption = level->GetCaption();
    if (!caption) break;
    std::string levelName;
    if (auto* c = dynamic_cast<TLayer*>(caption.get())) c->FindCurrentDetailName(level.get(), id, levelName);
    path = levelName + "." + path;
    level = caption;
  }
}

std::string TLayer::VisibleDetailTabs() {
  // "*" remains when no level answers. Levels are asked from this layer outwards and a later
  // non-empty answer replaces an earlier one, so the outermost layer has the last word.
  std::string names = "*";
  Ptr<IParamValues> bag = NewParams({{kLayerParam, layerValue(this)},
                                     {"СлойНадЗакладками", layerValue(this)},
                                     {kDetailPathParam, std::string()}});
  std::string path;
  Ptr<ILayer> level(static_cast<ILayer*>(this));
  while (level) {
    bag->Set_Value(kLayerParam, layerValue(level.get()));
    bag->Set_Value(kDetailPathParam, path);
    level->FireEvent("СозданиеЗакладокДетализации", bag.get());
    if (bag->CheckValue("ИменаДеталей")) {
      const std::string answer = bag->AsString("ИменаДеталей");
      if (!answer.empty()) {
        names = answer;
        // One bag serves the whole climb, so the answer is cleared after reading; otherwise the
        // next level would find it as if it were its own.
        bag->Set_Value("ИменаДеталей", std::string());
      }
    }
    Ptr<ILayer> caption = level->GetCaption();
    if (!caption) break;
    int id = 0;
    std::string levelName;
    if (auto* c = dynamic_cast<TLayer*>(caption.get())) c->FindCurrentDetailName(level.get(), id, levelName);
    // This layer sees an empty path; the first caption gets the bare name, without a dot at its
    // end.
    path = path.empty() ? levelName : levelName + "." + path;
    level = caption;
  }
  return names;
}

// ---------------------------------------------------------------------------
// Finding details

Ptr<ILayer> TLayer::GetDetail(const std::string& name) { return GetDetail(name, 0, false); }

namespace {
constexpr const char* kEmptyCaptionMessage =
    "TLayer.GetDetail: слой не содержит записей, поэтому детализация слоя не может быть получена";
}

Ptr<ILayer> TLayer::GetDetail(const std::string& name, int mode, bool byOldValues) {
  // A detail is tied to the current record. An empty dataset is accepted only while a record is
  // being inserted.
  if (!data_->Active() || (data_->IsEmpty() && data_->State() != TDataSetState::dsInsert))
    throw Exception(kEmptyCaptionMessage);
  // Modes other than 0 give a new object at each call, outside the cache, and null for a name that
  // isn't a detail. Mode 0 throws for such a name.
  if (mode != 0) return CreateDetail(name, mode, byOldValues);
  if (!details_) details_ = Make<TInterfaceMap>();
  TField* idField = data_->FindField("ID");
  const int id = idField && !idField->IsNull() ? idField->AsInteger() : 0;
  // The data is passed so that a record without a number is keyed by its key fields. A cached
  // detail is returned as it is, whatever byOldValues says.
  const std::string key = FormatDetailID(id, data_.get(), name);
  if (details_->Contains(key)) return Query<ILayer>(details_->Get(key));
  Ptr<ILayer> detail = CreateDetail(name, 0, byOldValues);
  if (!detail) throw Exception(format2("Слой \"%s\" не имеет детализации с именем \"%s\"", GetAlias(), name));
  details_->Put(key, detail);
  return detail;
}

Ptr<ILayer> TLayer::GetDetailBuf(std::int32_t buffer, const std::string& name, bool byOldValues) {
  if (!data_->Active() || data_->IsEmpty()) throw Exception(kEmptyCaptionMessage);
  if (!details_) details_ = Make<TInterfaceMap>();
  const int id = idOfBuffer(*data_, buffer);
  // CreateDetail reads the current record, so the cursor is moved to the wanted buffer and brought
  // back later. The move hook is taken off meanwhile, so that this detour isn't reported as a
  // change of record.
  const TBookmark bm = data_->GetBookmark();
  TCursorMoveHook hook = data_->SetOnCursorMove(nullptr);
  Ptr<ILayer> detail;
  try {
    // If the buffer can't be made current, the record is looked up by its ID instead.
    if (!data_->SetCurrentBuffer(buffer)) data_->Locate("ID", Variant(id));
    const std::string key = FormatDetailID(id, data_.get(), name);
    if (details_->Contains(key)) {
      detail = Query<ILayer>(details_->Get(key));
    } else {
      detail = CreateDetail(name, 0, byOldValues);
      if (!detail) throw Exception(format2("Слой \"%s\" не имеет детализации с именем \"%s\"", GetAlias(), name));
      details_->Put(key, detail);
    }
  } catch (...) {
    // The cursor goes back before the hook does, here and on the normal path, or the return move
    // would be reported.
    if (data_->BookmarkValid(bm)) data_->GotoBookmark(bm);
    data_->SetOnCursorMove(std::move(hook));
    throw;
  }
  if (data_->BookmarkValid(bm)) data_->GotoBookmark(bm);
  data_->SetOnCursorMove(std::move(hook));
  return detail;
}

// Looks in the cache only and creates nothing. The key has the plain number form, since no data is
// passed.
Ptr<ILayer> TLayer::GetDetailByID(int id, const std::string& name) {
  if (!details_) return nullptr;
  return Query<ILayer>(details_->Get(FormatDetailID(id, nullptr, name)));
}

void TLayer::DeleteDetailByID(int id, const std::string& name) {
  if (!details_) return;
  const std::string key = FormatDetailID(id, nullptr, name);
  Ptr<ILayer> detail = Query<ILayer>(details_->Get(key));
  if (!detail) return;
  // Dropping a changed detail from the cache would lose its edits, so it is refused. Listeners are
  // disconnected before the entry goes, because other holders may keep the detail alive.
  if (changedDetails_ && changedDetails_->IndexOf(layerValue(detail.get())) >= 0)
    throw Exception("TLayer.DeleteDetailByID: деталь содержит несохраненные изменения и не будет удалена из кэша!");
  DisconnectDetailListeners(*detail);
  details_->Remove(key);
}

int TLayer::GetDetailsCount() { return static_cast<int>(detailFieldRows(description_.get()).size()); }

std::vector<std::string> TLayer::GetDetailsNames() {
  std::vector<std::string> out;
  for (const TDetailFieldRow& row : detailFieldRows(description_.get())) out.push_back(row.Name);
  return out;
}

std::string TLayer::GetDetailsNamesText(int kinds) {
  std::string text;
  for (const TDetailFieldRow& row : detailFieldRows(description_.get())) {
    if (kinds != 0) {
      if (row.Aggregation < 1 || row.Aggregation > 8) continue;
      // Bit n-1 of kinds selects aggregation n: 2 picks aggregation 2, and 18 (2 + 16) picks 2 and
      // 5. With kinds 0 there is no filter; otherwise values outside 1..8 are left out.
      if ((kinds & (1 << (row.Aggregation - 1))) == 0) continue;
    }
    if (!text.empty()) text += ",";
    text += row.Name;
  }
  return text;
}

int TLayer::GetRecordFieldsCount() { return static_cast<int>(detailFieldRows(description_.get(), true).size()); }

// ---------------------------------------------------------------------------
// Pending changes

bool TLayer::GetUpdatesPending() {
  if (!data_ || !data_->Active()) return false;
  // The own data is asked first, then the details registered as changed, each of which asks its
  // own in turn. Edits not yet posted aren't looked at here; GetUpdatesPendingAll covers them.
  if (data_->UpdatesPending()) return true;
  if (changedDetails_)
    for (int i = 0; i < changedDetails_->Count(); ++i)
      if (Ptr<ILayer> d = changedDetails_->Get(i).AsItf<ILayer>())
        if (d->GetUpdatesPending()) return true;
  return false;
}

bool TLayer::GetUpdatesPendingAll() {
  if (!data_ || !data_->Active()) return false;
  if (GetUpdatesPending()) return true;
  const TDataSetState st = data_->State();
  // An edit that is open but not posted counts as well, provided something was really modified.
  if ((st == TDataSetState::dsEdit || st == TDataSetState::dsInsert) && data_->Modified()) return true;
  if (!details_) return false;
  // An error while asking a detail passes on: answering "no changes" here
  // could make the caller drop edits.
  for (int i = 0; i < details_->Count(); ++i) {
    Ptr<ILayer> d = Query<ILayer>(details_->ItemAt(i));
    if (!d || !d->GetData() || !d->GetData()->Active()) continue;
    auto* dl = dynamic_cast<TLayer*>(d.get());
    // Goes through the cached details, not just those registered as changed, since an unposted
    // edit in a detail may not be registered yet.
    if (dl ? dl->GetUpdatesPendingAll() : d->GetUpdatesPending()) return true;
  }
  return false;
}

// An empty path asks about any changed detail, "*" about the details of the current record, a name
// about that one detail, and "Lines.Items" about Items under the records of Lines. An id of -1
// stands for the current record. Only cached details are looked at.
bool TLayer::HasChangedDetails(const std::string& path, int id) {
  if (!details_) return false;
  if (id == -1) {
    TField* f = data_->Active() ? data_->FindField("ID") : nullptr;
    id = f && !f->IsNull() ? f->AsInteger() : 0;
  }
  if (path.empty()) return changedDetails_ && changedDetails_->Count() > 0;
  if (path == "*") {
    for (const std::string& name : GetDetailsNames())
      if (HasChangedDetails(name, -1)) return true;
    return false;
  }
  const std::size_t dot = path.find('.');
  const std::string head = dot == std::string::npos ? path : path.substr(0, dot);
  Ptr<ILayer> detail = Query<ILayer>(details_->Get(FormatDetailID(id, data_.get(), head)));
  if (!detail) return false;
  if (dot == std::string::npos) return changedDetails_ && changedDetails_->IndexOf(layerValue(detail.get())) >= 0;
  auto* dl = dynamic_cast<TLayer*>(detail.get());
  TStaticSet* dd = detail->GetData();
  if (!dl || !dd || !dd->Active()) return false;
  const std::string rest = path.substr(dot + 1);
  // The rest of the path is asked for each record of the detail by its number, without moving the
  // detail's cursor.
  TRelation& rel = dd->Relation();
  for (int i = 0; i < rel.RecordCount(); ++i)
    if (dl->HasChangedDetails(rest, idOfBuffer(*dd, rel.Buffer(i)))) return true;
  return false;
}

// Returns a separate list that holds references, so callers can go through it while a commit or
// rollback changes changedDetails_.
std::vector<Ptr<ILayer>> TLayer::ChangedDetails() {
  std::vector<Ptr<ILayer>> out;
  if (changedDetails_)
    for (int i = 0; i < changedDetails_->Count(); ++i)
      if (Ptr<ILayer> d = changedDetails_->Get(i).AsItf<ILayer>()) out.push_back(d);
  return out;
}

// ---------------------------------------------------------------------------
// Cancel, accept, save

void TLayer::CancelCurrentDetailsUpdate() {
  TField* f = data_->Active() ? data_->FindField("ID") : nullptr;
  const int id = f && !f->IsNull() ? f->AsInteger() : 0;
  // Limited to the cached details of the current record; those of other records keep their
  // changes.
  Ptr<TInterfaceMap> map = GetCurrentDetailsMap(id);
  for (int i = 0; i < map->Count(); ++i)
    if (Ptr<ILayer> d = Query<ILayer>(map->ItemAt(i))) d->Rollback(true);
}

void TLayer::CancelDocumentChange() {
  // The record itself is reverted first, then its details. An empty or closed dataset has nothing
  // to revert, but the details are still asked.
  if (data_->Active() && !data_->IsEmpty()) data_->RevertRecord();
  CancelCurrentDetailsUpdate();
}

void TLayer::CommitDataUpdates() {
  if (data_->Active()) data_->CommitUpdates();
  if (painter_ && LayerSaveHooks().ApplyPainterUpdates) LayerSaveHooks().ApplyPainterUpdates(*this, *painter_);
  // Runs down the tree, since a detail accepts its own changed details in the same way. The list
  // is cleared afterwards, so GetUpdatesPending no longer asks them.
  for (const Ptr<ILayer>& d : ChangedDetails()) d->CommitDataUpdates();
  if (changedDetails_) changedDetails_->Clear();
  ProcessJoinedLayers(*this, jlaCommitUpdates);
  customizer_->SetRecordCancelLock(false);
  // System fields written into detail records during the save are now
  // accepted for good.
  detailSync_.reset();
}

void TLayer::CommitChangedDetails(const std::function<void(ILayer&, int, int)>& before,
                                  const std::function<bool(ILayer&, const std::exception&)>& onError) {
  const std::vector<Ptr<ILayer>> details = ChangedDetails();
  const int count = static_cast<int>(details.size());
  for (int i = 0; i < count; ++i) {
    ILayer& detail = *details[static_cast<std::size_t>(i)];
    try {
      // The caption is placed on the record the detail belongs to before the callback and the
      // commit run, as both may read the current record.
      LocateForDetail(detail);
      if (before) before(detail, i, count);
      detail.Commit(true);
    } catch (const std::exception& e) {
      // The handler decides: true goes on with the next detail, while false or no handler passes
      // the exception on. Errors from before() end up here as well. The list of changed details
      // isn't cleared in this method.
      if (!onError || !onError(detail, e)) throw;
    }
  }
}

void TLayer::RollbackChangedDetails() {
  // Covers changed details of any record, unlike CancelCurrentDetailsUpdate. If one rollback
  // throws, the list isn't cleared and the details stay registered as changed.
  for (const Ptr<ILayer>& d : ChangedDetails()) d->Rollback(true);
  if (changedDetails_) changedDetails_->Clear();
}

}  // namespace vt
