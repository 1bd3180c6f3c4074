/*
 * Finds the records that refer to a document, copies such links into a layer, shows them in a
 * modal window, and climbs from linked records to the documents that own them. The search loads
 * the field descriptions of all layers, picks the link fields that point to the document's layer,
 * turns their mappings into filters and runs these on the referring layers. Links travel as a list
 * under "Линки", which the search fills and the other controllers read. Layers come from a cache
 * and are shared, and the helpers read a layer's current record, so filters and positions must be
 * set again after anything that may have moved them.
 */
#include "lib/controllers/DocumentLinks.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "lib/controllers/LayerControllers.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/EntityItf.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SystemFields.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kDocumentParam = "Документ";
constexpr const char* kLinksParam = "Линки";
constexpr const char* kCaptionsParam = "Заголовки";
constexpr const char* kLinkTypeText = "Ссылка";
constexpr const char* kVersionContext = "$Version.ВерсияДанных";
// A reference to a record of another layer; its field mapping stands in further description rows
// that name it as their main field.
constexpr int kReferenceFieldType = 13;
constexpr int kDetailFieldType = 14;
constexpr int kDynamicDetailFieldType = 19;
// The search starts from description rows with this role and ignores the others.
constexpr int kLinkFieldRole = 5;

// ---- small pieces --------------------------------------------------------

std::string Lit(const Variant& v) { return GetFilterValueText(v); }

// A field name taken from the metadata, checked before it stands in a
// filter text.
const std::string& FilterField(const std::string& name, const char* sender) {
  // The name becomes part of a filter expression, where stray characters would change its meaning,
  // so an invalid one is refused with an error.
  if (!IsValidFieldName(name))
    throw Exception(std::string(sender) + ": недопустимое имя поля в описании: \"" + name + "\"");
  return name;
}

// "(F=value)" items joined by " and ", in the order given.
std::string JoinItems(const std::vector<std::string>& items) { return Join(items, " and "); }

// Raises an error instead of returning null, so that callers can use the result directly.
Ptr<TLayersManager> Manager(const char* sender) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException(sender, "Perform", "менеджер слоев не создан");
  return manager;
}

TStaticSet& DataOf(ILayer* layer, const char* sender) {
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  if (!data) throw Exception(std::string(sender) + ".Perform: у слоя нет данных");
  return *data;
}

// A missing column and a null value are treated alike: both give `absent`.
int IntOf(TStaticSet& data, const char* field, int absent) {
  TField* f = data.FindField(field);
  return !f || f->IsNull() ? absent : f->AsInteger();
}

// -1 stands for a layer without data versions, and the layer cache reads it the same way.
int LayerVersionOf(ILayer* layer) { return IntOf(*layer->GetData(), "LayerVersion", -1); }

// Any value in RejectDate counts as rejected; a layer without that column has no rejected records.
bool IsRejectedRecord(ILayer* layer) {
  TField* f = layer->GetData()->FindField("RejectDate");
  return f && !f->IsNull();
}

// The description lists key fields with commas, a link carries them with semicolons: "A,B" becomes
// "A;B".
std::string KeysNamesOf(ILayer* layer) {
  return ReplaceAll(layer->GetDescription()->GetNaturalKeyStoreList(), ",", ";");
}

// The field descriptions of a layer as a copy the caller may move through.
Ptr<ILayerFieldsDescription> FieldsCopy(ILayer* layer) {
  return layer->GetDescription()->GetFieldsDescription()->CloneFilter("");
}

// The items "name=value" of a comma text, split at the first "=".
std::vector<std::pair<std::string, std::string>> NameValueItems(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> items;
  for (const std::string& item : CommaTextToStrings(text)) {
    const std::size_t eq = item.find('=');
    // An item without "=" maps nothing and is skipped.
    if (eq == std::string::npos) continue;
    // The name is trimmed but the value is not, so blanks after the opening quote of a constant
    // survive. "A=B=C" gives the name A and the value "B=C".
    items.emplace_back(Trim(item.substr(0, eq)), item.substr(eq + 1));
  }
  return items;
}

// A constant of a mapping: a value in double quotes, inner double quotes
// doubled.
bool IsConstant(const std::string& value) { return !value.empty() && value[0] == '"'; }
std::string ConstantText(const std::string& value) {
  // Call it after IsConstant, since the first character is dropped unseen. The text "a""b" with
  // its outer quotes loses the first and the last quote, leaving a""b, and the doubled quote then
  // becomes one: a"b.
  std::string v = value.substr(1);
  if (!v.empty() && v.back() == '"') v.pop_back();
  return ReplaceAll(v, "\"\"", "\"");
}

// Layers opened by alias and data version for one call (or for as long as
// a caller keeps the map).
class TLinkLayerCache {
 public:
  // The map may belong to a caller who keeps it between calls. withAmendments matters for layers
  // opened with a version.
  TLinkLayerCache(Ptr<IStringKeyMap> map, bool withAmendments) : map_(std::move(map)), amendments_(withAmendments) {}

  // "Orders" with version 3 gives "Orders$Version3", and with -1 plain "Orders", so versions of
  // one layer stay apart in the map.
  static std::string Key(const std::string& alias, int version) {
    return version == -1 ? alias : alias + "$Version" + std::to_string(version);
  }

  // The same alias and version give the same layer object each time. A filter or position set by
  // one user is therefore seen by the others, who must set their own before reading.
  Ptr<ILayer> Get(const std::string& alias, int version) {
    const std::string key = Key(alias, version);
    Variant cached = map_->Get(key);
    // An entry that is not a layer is ignored and replaced below.
    if (cached.IsInterface())
      if (Ptr<ILayer> layer = Query<ILayer>(cached.AsInterface())) return layer;
    Ptr<ILayer> layer;
    Manager("TFindLinksOnDocument")->CreateLayer(Variant(alias), 1, layer);
    if (!layer) throw EBaseException("TFindLinksOnDocument", "GetLayer", "не удалось создать слой " + alias);
    Ptr<IVariables> context = CoVariables::Create();
    if (version != -1) {
      context->SetValue(kVersionContext, Variant(version));
      if (amendments_) context->SetValue("$Modification.ВыбратьПоправкиСОсновнымиДанными", Variant(1));
    }
    layer->Open(context, true);
    // Stored after the opening has succeeded, so a failed one leaves no unopened layer in the map.
    map_->Put(key, Variant(Ptr<IInterface>(layer)));
    return layer;
  }

  Ptr<IStringKeyMap> Map() const { return map_; }

 private:
  Ptr<IStringKeyMap> map_;
  bool amendments_;
};

// Fills in what the search and the captions have in common. Key values and the rejected mark are
// read from the current record, so the layer must already stand on it; link type, code and path
// are left to the caller.
Ptr<TDocLinkInfo> LinkOfCurrent(ILayer* layer) {
  auto info = Make<TDocLinkInfo>();
  Ptr<ILayerDescription> d = layer->GetDescription();
  info->Set_DocType(d->GetLayerName());
  info->Set_LayerAlias(layer->GetAlias());
  info->Set_LayerID(d->GetId());
  info->Set_KeysNames(KeysNamesOf(layer));
  info->Set_KeysValues(GetNaturalKeyValues(layer));
  info->Set_IsRejected(IsRejectedRecord(layer));
  return info;
}

// Unpacks the whole list before anything is done with it: one item of the wrong kind fails the
// call, so callers never work on part of a list.
std::vector<Ptr<IDocLinkInfo>> LinksOf(const Variant& value, const char* sender) {
  Ptr<IList> list = value.IsInterface() ? Query<IList>(value.AsInterface()) : nullptr;
  if (!list) throw EBaseException(sender, "Perform", "Неверный формат параметра \"Линки\"");
  std::vector<Ptr<IDocLinkInfo>> links;
  for (int i = 0; i < list->Count(); ++i) {
    Variant item = list->Get(i);
    Ptr<IDocLinkInfo> link = item.IsInterface() ? Query<IDocLinkInfo>(item.AsInterface()) : nullptr;
    if (!link) throw EBaseException(sender, "Perform", "Неверный формат параметра \"Линки\"");
    links.push_back(link);
  }
  return links;
}

Ptr<IList> ListOf(const std::vector<Ptr<IDocLinkInfo>>& links) {
  auto list = Make<TArrayList>();
  for (const auto& link : links) list->Add(Variant(Ptr<IInterface>(link)));
  return Ptr<IList>(list);
}

// ---- the search ----------------------------------------------------------

// A row of the field descriptions.
struct TFieldRow {
  // 0 means the column was missing or null. MainFieldId ties a mapping row to the Id of the
  // reference it belongs to.
  int Id = 0, LayerId = 0, Type = 0, Role = 0, MainFieldId = 0;
  std::string Name, SubType, Dereference;
};

// Copies the current row into plain values; missing or null texts become empty strings.
TFieldRow RowOf(TStaticSet& fs) {
  auto text = [&](const char* name) {
    TField* f = fs.FindField(name);
    return f && !f->IsNull() ? f->AsString() : std::string();
  };
  TFieldRow r;
  r.Id = IntOf(fs, "ID", 0);
  r.LayerId = IntOf(fs, "СлойИД", 0);
  r.Type = IntOf(fs, "ТипПоля", 0);
  r.Role = IntOf(fs, "РольПоля", 0);
  r.MainFieldId = IntOf(fs, "ГлавноеПолеИД", 0);
  r.Name = text("ИмяПоля");
  r.SubType = text("ИмяСубТипа");
  r.Dereference = text("ТипРазыменовки");
  return r;
}

// A layer of the description of all layers: its alias and whether it keeps
// data versions. Layers stored in CalcData are left out.
struct TLayerRow {
  // Stays false for a layer that was not found, is kept in CalcData or has no alias; the search
  // skips such layers.
  bool Known = false;
  std::string Alias;
  bool MultiVersion = false;
};

struct TSearch {
  Ptr<ILayer> fieldsLayer;
  std::vector<TFieldRow> fields;  // every row, in the layer's order
  std::map<int, TLayerRow> layers;
  // Lives as long as the search, so layers are opened once and shared with the recursive step.
  // Amendments are not asked for here.
  TLinkLayerCache cache{Make<TStringKeyMap>(), false};
  bool findAll = true;
  std::string excluded;  // upper-cased
  // Shared by the nested searches, so that setting it in one ends the loops of the others too.
  bool stop = false;
};

// The layer of an identifier, read once per search from the layers
// manager's description of all layers.
const TLayerRow& LayerRowOf(TSearch& s, int layerId) {
  auto found = s.layers.find(layerId);
  if (found != s.layers.end()) return found->second;
  TLayerRow row;
  Ptr<ILayerDescription> d = Manager("TFindLinksOnDocument")->DescriptionCopy(layerId, false);
  if (d && d->GetData() && d->GetData()->RecordCount() > 0 && !IsCalcDataTable(d->GetTableName())) {
    row.Known = !d->GetAlias().empty();
    row.Alias = d->GetAlias();
    row.MultiVersion = d->GetUseVersions();
  }
  // Unknown layers are stored as well and not looked up again. The reference stays valid while
  // further layers are added, because std::map does not move its elements.
  return s.layers.emplace(layerId, row).first->second;
}

void LoadFields(TSearch& s) {
  Ptr<TLayersManager> manager = Manager("TFindLinksOnDocument");
  s.fieldsLayer = manager->CreateSystemLayer(std::string(kFieldDescriptionsAlias));
  if (!s.fieldsLayer)
    throw EBaseException("TFindLinksOnDocument", "Perform", std::string("нет слоя ") + kFieldDescriptionsAlias);
  // The system layer may already be open, in which case its rows are used as they are.
  if (!s.fieldsLayer->GetData() || !s.fieldsLayer->GetData()->Active()) s.fieldsLayer->Open(CoVariables::Create(), true);
  TStaticSet& fs = DataOf(s.fieldsLayer.get(), "TFindLinksOnDocument");
  // Other code may be using this layer with a filter of its own, so the view is saved here and put
  // back on both ways out.
  fs.PushView();
  try {
    fs.ResetView(vrFilter | vrRange);
    // The rows are copied into a vector so that nested searches can walk them at the same time
    // without sharing a cursor.
    for (fs.First(); !fs.Eof(); fs.Next()) s.fields.push_back(RowOf(fs));
  } catch (...) {
    fs.PopView();
    throw;
  }
  fs.PopView();
}

// The filter of the referring layer's records for a reference field: its
// mapped fields equal to the document's values of the fields they map.
// Empty when a key value of the document is null (nothing refers to it).
std::string RefDataFilter(TSearch& s, const TFieldRow& ref, ILayer* doc) {
  TStaticSet& d = *doc->GetData();
  std::vector<std::string> items;
  for (const TFieldRow& row : s.fields) {
    // Mapping rows are those of the same layer whose main field is the reference: Name is the
    // field in the referring layer, Dereference the document's field.
    if (row.MainFieldId != ref.Id || row.LayerId != ref.LayerId) continue;
    TField* source = d.FindField(row.Dereference);
    // A mapping to a field the document lacks adds no condition.
    if (!source) continue;
    // A single null key empties the whole filter, which the caller takes as "no links".
    if (source->IsNull()) return {};
    // Items are put in front, so the filter holds them in the reverse of the description's order.
    items.insert(items.begin(),
                 "(" + FilterField(row.Name, "TFindLinksOnDocument") + "=" + Lit(source->Value()) + ")");
  }
  return JoinItems(items);
}

// The filter of the owning layer's records for a detail declared by a
// mapping text: "document field=owner field" items, a constant in double
// quotes standing for itself.
std::string DetailDataFilter(ILayer* doc, const std::string& mapping) {
  // The items ID=DocID and Kind="A" give a filter on Kind equal to A and on DocID equal to the
  // document's ID, in this order because new items go in front.
  TStaticSet& d = *doc->GetData();
  std::vector<std::string> items;
  for (const auto& [name, value] : NameValueItems(mapping)) {
    if (IsConstant(value)) {
      // With a constant, the name on the left is the owner's field; in the other items the left
      // side is the document's field.
      items.insert(items.begin(), "(" + FilterField(name, "TFindLinksOnDocument") + "=" + Lit(Variant(ConstantText(value))) + ")");
      continue;
    }
    TField* source = d.FindField(name);
    if (!source) continue;
    if (source->IsNull()) return {};
    items.insert(items.begin(),
                 "(" + FilterField(Trim(value), "TFindLinksOnDocument") + "=" + Lit(source->Value()) + ")");
  }
  return JoinItems(items);
}

// The filter of the owning layer's records through the document's own link
// to it: the document's fields mapped to the link field.
std::string OwnerFilterByDocumentLink(ILayer* doc, const std::string& ownerAlias, bool& declared) {
  // `declared` separates two empty answers. With true, the document has its own link but a null
  // key or no usable mapping, and the caller must not fall back to the detail's mapping text; with
  // false, it should.
  declared = false;
  Ptr<ILayerFieldsDescription> f = FieldsCopy(doc);
  int linkId = 0;
  for (f->First(); !f->GetEOF(); f->Next())
    if (SameText(f->GetClsName(), ownerAlias)) {
      // The first field that points to the owner's layer decides; later ones are not considered.
      linkId = f->GetId();
      declared = true;
      break;
    }
  if (!declared) return {};
  TStaticSet& d = *doc->GetData();
  std::vector<std::string> items;
  for (f->First(); !f->GetEOF(); f->Next()) {
    // Only the rows that hang on the link field found above carry its mapping: the field name is
    // the document's side, the linked name the owner's.
    if (f->GetLinkedField() != linkId) continue;
    TField* source = d.FindField(f->GetFieldName());
    if (!source) continue;
    if (source->IsNull()) return {};
    items.insert(items.begin(),
                 "(" + FilterField(f->GetLinkedName(), "TFindLinksOnDocument") + "=" + Lit(source->Value()) + ")");
  }
  return JoinItems(items);
}

// The document describes the reference of the layer `alias` named `name`
// as one of its own links back (then it is not a reference to it).
bool DocumentDeclaresLink(ILayer* doc, const std::string& name, const std::string& alias) {
  Ptr<ILayerFieldsDescription> f = FieldsCopy(doc);
  for (f->First(); !f->GetEOF(); f->Next())
    if (SameText(f->GetLinkedName(), name) && SameText(f->GetClsName(), alias)) return true;
  return false;
}

// Builds the link from the record the layer stands on, so it must be called before the layer moves
// again.
void AddLinkInfo(std::vector<Ptr<IDocLinkInfo>>& out, ILayer* layer, int code) {
  Ptr<TDocLinkInfo> info = LinkOfCurrent(layer);
  TStaticSet& data = *layer->GetData();
  info->Set_LinkType(kLinkTypeText);
  info->Set_LinkCode(code);
  info->Set_RecordID(IntOf(data, "ID", 0));
  info->Set_DocPath(GetDocName(layer));
  info->Set_Version(LayerVersionOf(layer));
  out.push_back(Ptr<IDocLinkInfo>(info));
}

// Walks the link fields that point to the document's layer, builds a filter for the records
// holding the link and adds one link per record. Codes: 0 for a reference, 1 for an owner found
// through its detail field, 2 for such an owner when onlyDetail is set, as it is in the recursive
// step. searchLayerId -1 means every layer.
void SearchLinks(TSearch& s, ILayer* doc, bool recursive, bool onlyDetail, bool onlyTransitive, int searchLayerId,
                 std::vector<Ptr<IDocLinkInfo>>& out) {
  const std::string docAlias = doc->GetAlias();
  const int docVersion = LayerVersionOf(doc);
  for (const TFieldRow& r : s.fields) {
    if (s.stop) return;
    if (r.Role != kLinkFieldRole || !SameText(r.SubType, docAlias)) continue;
    if (searchLayerId != -1 && r.LayerId != searchLayerId) continue;
    const TLayerRow& layerRow = LayerRowOf(s, r.LayerId);
    if (!layerRow.Known) continue;
    const std::string alias = layerRow.Alias;
    // The alias is looked for anywhere in the excluded text, so the separators do not matter. A
    // text with ORDERLINES also leaves out a layer named Order.
    if (!s.excluded.empty() && s.excluded.find(UpperCase(alias)) != std::string::npos) continue;
    std::vector<int> versions;
    if (layerRow.MultiVersion) {
      // A versioned layer is searched once for each version that belongs to the document's own
      // version; another layer is searched once, without a version.
      Ptr<IList> list = GetVersionListForLayer(alias, docAlias, docVersion);
      for (int i = 0; i < list->Count(); ++i) {
        Variant v = list->Get(i);
        // The list may hold wrapped integers or plain numbers; both forms are accepted.
        Ptr<TIntegerValue> n = v.IsInterface() ? Query<TIntegerValue>(v.AsInterface()) : nullptr;
        versions.push_back(n ? static_cast<int>(n->Value()) : static_cast<int>(v.AsInt64()));
      }
    } else {
      versions.push_back(-1);
    }

    std::string filter;
    int code = 0;
    if (r.Type == kReferenceFieldType && !onlyDetail) {
      const TFieldRow* ref = nullptr;
      for (const TFieldRow& f : s.fields)
        if (f.LayerId == r.LayerId && f.Type == kReferenceFieldType && SameText(f.SubType, docAlias)) {
          ref = &f;
          break;
        }
      // The filter stays empty when the document describes this reference as its own link back,
      // and the field is then skipped below.
      if (ref && !DocumentDeclaresLink(doc, ref->Name, alias)) filter = RefDataFilter(s, *ref, doc);
      code = 0;
    } else if (r.Type == kDetailFieldType) {
      code = onlyDetail ? 2 : 1;
      bool declared = false;
      filter = OwnerFilterByDocumentLink(doc, alias, declared);
      // Else the detail declaration itself maps the document's fields.
      if (!declared) filter = DetailDataFilter(doc, r.Dereference);
    }
    // An empty filter would let every record of the layer through, so without a condition the
    // field is passed over.
    if (filter.empty()) continue;

    for (int version : versions) {
      Ptr<ILayer> found = s.cache.Get(alias, version);
      TStaticSet& data = DataOf(found.get(), "TFindLinksOnDocument");
      // Sets the filter again if something else has changed it; when it is still in place the
      // dataset is left alone.
      auto apply = [&] {
        if (data.Filter() != filter || !data.Filtered()) {
          data.SetFilter(filter);
          data.SetFiltered(true);
        }
      };
      apply();
      // The records are taken by identifier first: a recursive search may
      // filter the same layer again.
      std::vector<std::int64_t> ids;
      for (data.First(); !data.Eof(); data.Next()) ids.push_back(IntOf(data, "ID", 0));
      for (std::int64_t id : ids) {
        // The recursive step of the previous record may have put another filter on this shared
        // layer and moved it, so filter and position are restored for each identifier.
        apply();
        if (!data.LocateInt("ID", id)) continue;
        // With onlyTransitive, links of code 0 and 1 are not reported, though references are still
        // followed below.
        if (!onlyTransitive || code == 2) AddLinkInfo(out, found.get(), code);
        // Goes one level deep: the nested call searches with recursive off and onlyDetail on, so
        // it finds the owners of the referring record and cannot run in a circle.
        if (recursive && code == 0) SearchLinks(s, found.get(), false, true, onlyTransitive, -1, out);
        // Ends after the first record handled. If that was a reference in a recursive search, the
        // nested call may have added one link more.
        if (!s.findAll) {
          s.stop = true;
          return;
        }
      }
    }
  }
}

// The document layer of "Документ": a layer on the record, or a record
// adapter whose layer is moved onto the adapter's record.
Ptr<ILayer> DocumentOf(IParamValues* params) {
  Variant v = params->Get_Value(kDocumentParam);
  if (v.IsInterface()) {
    // A layer is taken as it stands: its current record is the document.
    if (Ptr<ILayer> layer = Query<ILayer>(v.AsInterface())) return layer;
    Ptr<IEntitySource> source = Query<IEntitySource>(v.AsInterface());
    Ptr<IEntity> entity = Query<IEntity>(v.AsInterface());
    if (source && entity && source->Get_SourceObject()) {
      Ptr<ILayer> layer(source->Get_SourceObject());
      Variant id = entity->Get_AttributeValue("ID");
      // This moves the adapter's own layer, not a copy. Without an ID the layer stays where it is.
      if (layer->GetData() && !id.IsClear()) layer->GetData()->LocateInt("ID", id.AsInt64());
      return layer;
    }
  }
  throw EBaseException("TFindLinksOnDocument", "Perform", "Неверный формат параметра \"Документ\"");
}

// `absent` is the answer when the parameter is not given.
bool Switch(IParamValues* params, const char* name, bool absent) {
  return ParamPresent(params, name) ? params->Get_Value(name).AsBool() : absent;
}

std::string TextParam(IParamValues* params, const char* name) {
  return ParamPresent(params, name) ? params->Get_Value(name).AsString() : std::string();
}

// ---- captions --------------------------------------------------------------

const std::string kCrLfDocumentLinks = "\r\n";

// Puts its line in front of the text below it, so calls made while climbing leave the outermost
// detail first and the starting record last.
std::string DetailLine(const std::string& caption, const std::string& docName, const std::string& below) {
  return kCrLfDocumentLinks + "-> Детализация: \"" + caption + "\" Документ: " + docName + " " + below;
}

// Gives the label under which the owner shows this detail. A field that names the detail's layer
// directly wins; otherwise the dynamic detail fields are tried, whose layer is named by the
// owner's data. The last way moves the owner layer, so position it after this call, not before.
std::string GetDetailName(ILayer* owner, ILayer* detail, const std::string& detailAlias) {
  const std::string ownerAlias = owner->GetAlias();
  Ptr<ILayerFieldsDescription> f = FieldsCopy(owner);
  for (f->First(); !f->GetEOF(); f->Next())
    if (SameText(f->GetClsName(), detailAlias)) return f->GetDisplayLabel();
  TStaticSet& data = *owner->GetData();
  std::string found;
  bool any = false;
  if (Ptr<ILayer> caption = detail->GetCaption()) {
    for (f->First(); !f->GetEOF(); f->Next()) {
      if (f->GetFieldType() != kDynamicDetailFieldType) continue;
      // With a caption layer, the owner's current record is used: the field naming the detail
      // layer must hold this alias now.
      TField* kind = data.FindField(f->GetClsName());
      if (kind && SameText(kind->AsString(), detailAlias)) return f->GetDisplayLabel();
    }
  } else {
    for (f->First(); !f->GetEOF(); f->Next()) {
      if (f->GetFieldType() != kDynamicDetailFieldType || !data.FindField(f->GetClsName())) continue;
      // Without a caption, any owner record that holds the alias will do, and Locate leaves the
      // owner standing on it.
      if (!data.Locate(f->GetClsName(), Variant(detailAlias))) continue;
      // Two dynamic detail fields that both lead to this layer leave the label undecided, so this
      // is an error and not a choice of the first.
      if (any)
        throw EBaseException("TFindDocumentsCaptions", "Perform",
                             "Слой " + detailAlias + " объявленн как детализация " + ownerAlias +
                                 "через несколько динамических детализаций");
      any = true;
      found = f->GetDisplayLabel();
    }
    if (any) return found;
  }
  throw EBaseException("TFindDocumentsCaptions", "Perform",
                       "Слой " + detailAlias + " не является детализацией слоя " + ownerAlias);
}

// The owner layer positioned on the owner record of the detail's current
// record, through the mapped fields of the link field F.
ILayer* LevelUp(ILayer* owner, ILayer* detail, int linkFieldId) {
  Ptr<ILayerFieldsDescription> f = FieldsCopy(detail);
  TStaticSet& d = *detail->GetData();
  std::string keys, shown;
  std::vector<Variant> values;
  for (f->First(); !f->GetEOF(); f->Next()) {
    if (f->GetLinkedField() != linkFieldId) continue;
    // Names collect as ";A;B", and the leading semicolon is cut off below to give the "A;B" that
    // Locate takes.
    keys += ";" + f->GetLinkedName();
    TField* source = d.FindField(f->GetFieldName());
    // A missing field adds a null, so that the values stay in step with the key names.
    values.push_back(source ? source->Value() : Variant::Null());
    shown += (source ? source->AsString() : std::string()) + "; ";
  }
  if (!keys.empty()) keys.erase(0, 1);
  TStaticSet& o = *owner->GetData();
  // Without mapped fields there is nothing to search by, and the call ends in the error below, as
  // it does when no owner record matches.
  if (!keys.empty() && o.Locate(keys, values)) return owner;
  const std::string lfcr = "\n\r";
  TField* nk = d.FindField("NaturalKey");
  throw EBaseException("TFindDocumentsCaptions", "LevelUp",
                       "[TFindDocumentsCaptions] Невозможно найти запись в родительском слое(" + owner->GetAlias() +
                           "):" + lfcr + " [" + keys + "]=\"" + shown + "\"" + lfcr + "для записи в слое " +
                           detail->GetAlias() + ", НК=" + (nk ? nk->AsString() : std::string()));
}

// The parent record through a layer's link to itself; one step.
ILayer* LevelUpForSelfReferences(ILayer* self, ILayer* layer, std::int64_t recordId, std::string& path) {
  // `self` and `layer` may be the same object, since both come from the cache. The filtering below
  // can thus move the record being climbed from, which is why its id is passed in.
  const std::string alias = layer->GetAlias();
  Ptr<ILayerFieldsDescription> f = FieldsCopy(layer);
  std::string mapping;
  for (f->First(); !f->GetEOF(); f->Next())
    if (SameText(f->GetClsName(), alias) && f->GetAggregateType() == 2) {
      mapping = f->GetLinkedName();
      break;
    }
  TStaticSet& current = *layer->GetData();
  std::vector<std::string> items;
  for (const auto& [name, value] : NameValueItems(mapping)) {
    if (IsConstant(value)) {
      // A constant is negated: the parent is a record whose field does not hold that value.
      items.insert(items.begin(),
                   "not (" + FilterField(name, "TFindDocumentsCaptions") + "=" + Lit(Variant(ConstantText(value))) + ")");
      continue;
    }
    // Here the left name is the parent's field and the right one a field of the current record.
    // The value is read before the filter is set and can move that record.
    TField* source = current.FindField(Trim(value));
    const Variant v = source ? source->Value() : Variant::Null();
    items.insert(items.begin(), "(" + FilterField(name, "TFindDocumentsCaptions") + "=" + Lit(v) + ")");
  }
  // No mapping means no link to follow, and the record itself is returned.
  if (items.empty()) return layer;
  TStaticSet& data = *self->GetData();
  std::int64_t parent = 0;
  data.SetFilter(JoinItems(items));
  data.SetFiltered(true);
  // A parent counts when it is the single match; none or several leave `parent` at 0 and the climb
  // stays on this record.
  if (data.RecordCount() == 1) {
    data.First();
    parent = IntOf(data, "ID", 0);
  }
  // Filter and position are put back before the names are read below, so that the path line
  // describes the child and not the parent.
  data.SetFilter("");
  data.SetFiltered(false);
  data.LocateInt("ID", recordId);
  // A record that is its own parent is a top record, not a step.
  if (parent == 0 || parent == recordId) return layer;
  path = DetailLine(GetDetailName(self, layer, alias), GetDocName(layer), path);
  data.LocateInt("ID", parent);
  return self;
}

}  // namespace

// ---- "НайтиЛинки" ------------------------------------------------------------

void TFindLinksOnDocument::Perform(IParamValues* params) {
  if (!params) throw EIllegalArgumentException("TFindLinksOnDocument", "Perform", "не задан набор параметров");
  CheckRequiredParams("TFindLinksOnDocument", params, {kDocumentParam});
  Ptr<ILayer> doc = DocumentOf(params);
  // Called for its check: a document layer without data fails here, before the descriptions are
  // loaded.
  DataOf(doc.get(), "TFindLinksOnDocument");
  TSearch s;
  s.findAll = Switch(params, "НайтиВсе", true);
  const bool recursive = Switch(params, "Рекурсивно", false);
  const bool onlyDetail = Switch(params, "ТолькоДеталь", false);
  const bool onlyTransitive = Switch(params, "ТолькоТранзитивные", false);
  const std::string searchLayer = TextParam(params, "СлойПоиска");
  s.excluded = UpperCase(TextParam(params, "ИсключитьСлои"));
  int searchLayerId = -1;
  if (!Trim(searchLayer).empty()) searchLayerId = Manager("TFindLinksOnDocument")->GetLayerIDByAlias(searchLayer, true);
  LoadFields(s);
  std::vector<Ptr<IDocLinkInfo>> links;
  // A named search layer that cannot be resolved gives an empty result; without this test, -1
  // would mean a search through every layer.
  if (searchLayer.empty() || searchLayerId != -1)
    SearchLinks(s, doc.get(), recursive, onlyDetail, onlyTransitive, searchLayerId, links);
  params->Set_Value(kLinksParam, Variant(Ptr<IInterface>(ListOf(links))));
}

// ---- "ЗаписатьЛинкиВСлой" ------------------------------------------------------

void TFillLinksInLayer::Perform(IParamValues* params) {
  if (!params) throw EIllegalArgumentException("TFillLinksInLayer", "Perform", "не задан набор параметров");
  CheckRequiredParams("TFillLinksInLayer", params, {kLinksParam, "Слой"});
  // The links are checked before the target is emptied, so a malformed list leaves the layer as it
  // was.
  const std::vector<Ptr<IDocLinkInfo>> links = LinksOf(params->Get_Value(kLinksParam), "TFillLinksInLayer");
  Variant v = params->Get_Value("Слой");
  Ptr<ILayer> layer = v.IsInterface() ? Query<ILayer>(v.AsInterface()) : nullptr;
  if (!layer) throw EBaseException("TFillLinksInLayer", "Perform", "Неверный формат параметра \"Слой\"");
  // Opens the layer without rows, so it holds just these links afterwards.
  layer->OpenEmpty();
  TStaticSet& data = DataOf(layer.get(), "TFillLinksInLayer");
  for (const auto& link : links) {
    data.Append();
    try {
      data.FieldByName("ВидДокумента")->SetAsString(link->Get_DocType());
      data.FieldByName("ПутьКДокументу")->SetAsString(link->Get_DocPath());
      data.FieldByName("ВидСвязи")->SetAsString(link->Get_LinkType());
      data.FieldByName("КодВидСвязи")->SetAsInteger(link->Get_LinkCode());
      data.FieldByName("Версия")->SetAsInteger(link->Get_Version());
      data.Post();
    } catch (...) {
      // Takes the dataset out of insert state before the error goes on; rows posted earlier
      // remain.
      data.Cancel();
      throw;
    }
  }
}

// ---- "ПоказМодальногоОкна" ------------------------------------------------------

void TShowLinksModalController::Perform(IParamValues* params) {
  if (!params) throw EIllegalArgumentException("TShowLinksModalController", "Perform", "не задан набор параметров");
  CheckRequiredParams("TShowLinksModalController", params, {"ИмяИнтерфейса", "ИмяФормы", kLinksParam});
  std::vector<Ptr<IDocLinkInfo>> links = LinksOf(params->Get_Value(kLinksParam), "TShowLinksModalController");
  // Rejected documents are shown unless the caller turns them off.
  if (!Switch(params, "ПоказатьОтклоненные", true))
    std::erase_if(links, [](const Ptr<IDocLinkInfo>& l) { return l->Get_IsRejected(); });
  // With nothing to show no window opens and no result is set, so callers should test for the
  // result before reading it.
  if (links.empty()) return;

  // The links go in as a nested bag under "Параметры", apart from the entries that create the
  // interface.
  Ptr<IParamValues> create = NewParams({{"ИмяИнтерфейса", params->Get_Value("ИмяИнтерфейса")},
                                        {"Параметры", Variant(Ptr<IInterface>(NewParams(
                                                          {{kLinksParam, Variant(Ptr<IInterface>(ListOf(links)))}})))}});
  CreateController("Платформа.Интерфейсы.СоздатьИнтерфейсПоИмени")->Perform(create.get());
  const Variant view = create->Get_Value("Представление");
  // The view created above must be finalized whether or not the window could be shown, so both
  // paths below call this.
  auto finalize = [&] {
    Ptr<IParamValues> bag = NewParams({{"Объект", view}});
    CreateController("Платформа.ФинализироватьОбъект")->Perform(bag.get());
  };
  Ptr<IParamValues> show = NewParams(
      {{"ЗаголовокФормы", Variant(std::string("Ссылки на документ"))},
       {"ИмяФормы", params->Get_Value("ИмяФормы")},
       {"ОбъектПредставления", view},
       {"СписокАспектов", Variant(std::string("Платформа.Интерфейсы.МодальнаяФорма.Аспекты.ФинализироватьСвязьПриЗакрытии"))}});
  try {
    CreateController("Платформа.Интерфейсы.МодальнаяФорма.ПоказатьПредставление")->Perform(show.get());
  } catch (...) {
    // An error while finalizing is swallowed here so that the first error, which tells why the
    // window failed, reaches the caller.
    try {
      finalize();
    } catch (...) {
    }
    throw;
  }
  // Stored before the view is finalized, so the user's answer is kept even if that step fails.
  params->Set_Value(kResultParam, Variant(show->Get_Value("МодальныйРезультат").AsInt()));
  finalize();
}

// ---- "НайтиЗаголовкиДокументов" --------------------------------------------------

void TFindDocumentsCaptions::Perform(IParamValues* params) {
  if (!params) throw EIllegalArgumentException("TFindDocumentsCaptions", "Perform", "не задан набор параметров");
  CheckRequiredParams("TFindDocumentsCaptions", params, {kLinksParam});
  const std::vector<Ptr<IDocLinkInfo>> links = LinksOf(params->Get_Value(kLinksParam), "TFindDocumentsCaptions");
  Ptr<IStringKeyMap> map;
  // A caller may hand in a map to reuse opened layers over several calls. An empty entry gets a
  // new map, but an object of another kind is an error.
  if (params->CheckValue("LayerCache")) {
    Variant v = params->Get_Value("LayerCache");
    if (v.IsInterface() && v.AsInterface()) {
      map = Query<IStringKeyMap>(v.AsInterface());
      if (!map) throw EBaseException("TFindDocumentsCaptions", "Perform", "Неверный формат параметра \"LayerCache\"");
    }
  }
  if (!map) map = Make<TStringKeyMap>();
  TLinkLayerCache cache(map, true);

  const bool allKinds = !ParamPresent(params, "ТипСсылок") || TextParam(params, "ТипСсылок").empty();
  int wanted = -1;
  if (!allKinds) {
    const std::string kind = TextParam(params, "ТипСсылок");
    // An unknown kind gives -2, which no link from the search above carries, so the caption list
    // comes out empty. Code 2 passes only when no kind is given.
    wanted = kind == "Ссылка" ? 0 : kind == "Детализация" ? 1 : -2;
  }

  std::vector<Ptr<IDocLinkInfo>> captions;
  for (const auto& link : links) {
    if (!allKinds && link->Get_LinkCode() != wanted) continue;
    std::string path;
    Ptr<ILayer> start = cache.Get(link->Get_LayerAlias(), link->Get_Version());
    // The cached layer may still stand on a record of an earlier link, so it is positioned anew
    // for each one.
    if (!DataOf(start.get(), "TFindDocumentsCaptions").LocateInt("ID", link->Get_RecordID()))
      throw EBaseException("TFindDocumentsCaptions", "Perform",
                           "Невозможно найти запись ссылки в слое " + link->Get_LayerAlias());
    ILayer* layer = start.get();
    std::vector<Ptr<ILayer>> held;  // keeps every layer of the climb alive
    std::set<std::string> visited;
    auto visit = [&](ILayer* l) {
      // Alias and record id together name a record, for instance "ORDERS#7". Meeting one twice
      // means the owner links form a circle, and the climb would not end.
      const std::string key = UpperCase(l->GetAlias()) + "#" + std::to_string(IntOf(*l->GetData(), "ID", 0));
      if (!visited.insert(key).second)
        throw EBaseException("TFindDocumentsCaptions", "Perform",
                             "Запись слоя " + l->GetAlias() + " встретилась дважды при поиске документа-владельца");
    };
    visit(layer);
    for (;;) {
      Ptr<ILayerFieldsDescription> f = FieldsCopy(layer);
      int linkId = 0;
      std::string ownerAlias;
      for (f->First(); !f->GetEOF(); f->Next())
        if (f->GetAggregateType() == 3) {
          linkId = f->GetId();
          ownerAlias = f->GetClsName();
          break;
        }
      if (linkId == 0) break;
      int version = -1;
      Ptr<IList> versions = GetVersionListForLayer(ownerAlias, layer->GetAlias(), LayerVersionOf(layer));
      if (versions && versions->Count() > 0) {
        // Of the owner versions that fit the current record's version, the first is used; with
        // none, the owner is opened without a version.
        Variant first = versions->Get(0);
        Ptr<TIntegerValue> n = first.IsInterface() ? Query<TIntegerValue>(first.AsInterface()) : nullptr;
        version = n ? static_cast<int>(n->Value()) : static_cast<int>(first.AsInt64());
      }
      Ptr<ILayer> owner = cache.Get(ownerAlias, version);
      held.push_back(owner);
      // The path line is built before LevelUp, because looking up the detail's label may move the
      // owner, and LevelUp then sets it on the right record.
      path = DetailLine(GetDetailName(owner.get(), layer, layer->GetAlias()), GetDocName(layer), path);
      layer = LevelUp(owner.get(), layer, linkId);
      visit(layer);
      Ptr<ILayerFieldsDescription> own = FieldsCopy(layer);
      bool selfLink = false;
      // Aggregate type 2 on a field pointing to its own layer marks a tree of records, where the
      // parent is in the same layer.
      for (own->First(); !own->GetEOF(); own->Next())
        if (SameText(own->GetClsName(), layer->GetAlias()) && own->GetAggregateType() == 2) {
          selfLink = true;
          break;
        }
      if (selfLink) {
        Ptr<ILayer> self = cache.Get(layer->GetAlias(), version);
        held.push_back(self);
        // Remembered because the returned layer may be the same object standing on another record,
        // so comparing pointers alone would miss the step.
        const int before = IntOf(*layer->GetData(), "ID", 0);
        ILayer* up = LevelUpForSelfReferences(self.get(), layer, before, path);
        // A record that stayed where it was has been visited already; visiting it again would be
        // reported as a circle.
        if (up != layer || IntOf(*up->GetData(), "ID", 0) != before) visit(up);
        layer = up;
      }
    }
    // The top document comes first, followed by the detail lines from the outermost down to the
    // linked record.
    path = "Документ: " + GetDocName(layer) + " " + path;
    Ptr<TDocLinkInfo> info = LinkOfCurrent(layer);
    info->Set_DocPath(path);
    info->Set_LinkType(kLinkTypeText);
    info->Set_LinkCode(2);
    // For a layer without versions the link's version field is left as it was created.
    if (layer->GetDescription()->GetUseVersions()) info->Set_Version(LayerVersionOf(layer));
    captions.push_back(Ptr<IDocLinkInfo>(info));
  }
  params->Set_Value(kCaptionsParam, Variant(Ptr<IInterface>(ListOf(captions))));
  // The map goes back to callers that passed the entry, even an empty one, so their next call
  // finds the layers already open.
  if (params->CheckValue("LayerCache")) params->Set_Value("LayerCache", Variant(Ptr<IInterface>(cache.Map())));
}

}  // namespace vt
