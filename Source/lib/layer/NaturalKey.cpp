/*
 * Turns a fields description into the natural key of its layer and reads that key from a record.
 * ComputeNaturalKey copies the description's records into plain rows, sorts pointers to them and
 * builds three comma lists from the same walk, so a field's place agrees between the key list and
 * the marked one. The record functions below do not compute anything of the key: they take the
 * stored list from the layer's description and read those fields from the current record of the
 * layer's data.
 */
#include "lib/layer/NaturalKey.h"

#include <algorithm>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerFieldsDescription.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

struct TFieldRow {
  TRecordBuffer Buf;
  int Id;
  std::string Name;
  int Type;
  int Role;
  int AggregationType;
  bool LinkedNull;
  int LinkedField;
  bool PositionNull;
  int Position;
  int NaturalKey;
};

// A missing column, one without a sector and a null value all read as 0. Where 0 must be told from
// null, as for the linked field and the position, the caller asks for isNull; a null role
// therefore counts as role 0 and passes qualifiesForStoring.
int intAt(TField* f, TRecordBuffer b, bool* isNull = nullptr) {
  const bool n = !f || !f->Sector() || f->Sector()->BufIsNull(b);
  if (isNull) *isNull = n;
  return n ? 0 : static_cast<int>(f->Sector()->GetBufInt64(b));
}

bool qualifiesForStoring(const TFieldRow& r) { return r.Role == 0 || r.Role == 1 || r.Role == 2; }

void add(std::string& list, const std::string& item) {
  if (!list.empty()) list += ',';
  list += item;
}

}  // namespace

TNaturalKeyLists ComputeNaturalKey(TLayerFieldsDescription& fields, bool captionContext) {
  TNaturalKeyLists out;
  TStaticSet& ds = fields.DataSet();
  if (!ds.Active()) return out;
  // All records of the description in its own order, filter and range off.
  std::vector<TFieldRow> rows;
  // The view is popped on the normal path and in the catch, so the caller's filter and range come
  // back even when reading a record throws.
  ds.PushView();
  try {
    ds.ResetView(vrFilter | vrRange);
    rows.reserve(static_cast<std::size_t>(ds.VisibleCount()));
    for (int i = 0; i < ds.VisibleCount(); ++i) {
      const TRecordBuffer b = ds.VisibleBuffer(i);
      TFieldRow r{};
      r.Buf = b;
      r.Id = intAt(fields.Column(lfcID), b);
      if (TField* f = fields.Column(lfcFieldName); f && f->Sector()) r.Name = f->Sector()->GetBufString(b);
      r.Type = intAt(fields.Column(lfcFieldType), b);
      r.Role = intAt(fields.Column(lfcFieldRole), b);
      r.AggregationType = intAt(fields.Column(lfcAggregationType), b);
      r.LinkedField = intAt(fields.Column(lfcLinkedField), b, &r.LinkedNull);
      r.Position = intAt(fields.Column(lfcFieldPosition), b, &r.PositionNull);
      r.NaturalKey = intAt(fields.Column(lfcNaturalKey), b);
      rows.push_back(std::move(r));
    }
  } catch (...) {
    ds.PopView();
    throw;
  }
  ds.PopView();

  // A null link is tested by its flag, since its value 0 could equal an id. The result keeps the
  // order of the list passed in.
  auto linkedTo = [&rows](int id, const std::vector<const TFieldRow*>& order) {
    std::vector<const TFieldRow*> res;
    for (const TFieldRow* r : order)
      if (!r->LinkedNull && r->LinkedField == id) res.push_back(r);
    (void)rows;
    return res;
  };

  // The pointers stay valid because rows no longer grows from here on.
  std::vector<const TFieldRow*> inOrder;
  for (const auto& r : rows) inOrder.push_back(&r);

  std::string K, M, S;
  if (captionContext) {
    // Caption-context parts in position order.
    std::vector<const TFieldRow*> byPos = inOrder;
    // Fields without a position come first, and equal positions keep description order: positions
    // 2, null, 1 become null, 1, 2.
    std::stable_sort(byPos.begin(), byPos.end(), [](const TFieldRow* a, const TFieldRow* b) {
      if (a->PositionNull != b->PositionNull) return a->PositionNull;
      return a->Position < b->Position;
    });
    // A reference part is stored through the fields linked to it. With reference A of id 5 and
    // field B of role 0 linked to 5, Key gets "A", Marked "*A" and Store "B".
    for (const TFieldRow* r : byPos) {
      if (r->Type != 13 || r->AggregationType != 3) continue;
      add(K, r->Name);
      add(M, "*" + r->Name);
      for (const TFieldRow* l : linkedTo(r->Id, byPos))
        if (qualifiesForStoring(*l)) add(S, l->Name);
    }
    // A second pass, so parts of aggregation type 4 follow those of type 3 whatever their
    // positions.
    for (const TFieldRow* r : byPos) {
      if (r->AggregationType != 4) continue;
      add(K, r->Name);
      add(M, r->Name);
      if (qualifiesForStoring(*r)) add(S, r->Name);
    }
  }
  // Key fields by NaturalKey, equal numbers in description order.
  std::vector<const TFieldRow*> keys;
  // Null, zero and negative numbers leave a field out of the key.
  for (const TFieldRow* r : inOrder)
    if (r->NaturalKey > 0) keys.push_back(r);
  std::stable_sort(keys.begin(), keys.end(),
                   [](const TFieldRow* a, const TFieldRow* b) { return a->NaturalKey < b->NaturalKey; });
  for (const TFieldRow* r : keys) {
    add(K, r->Name);
    if (r->Type == 13) {
      add(M, "*" + r->Name);
      for (const TFieldRow* l : linkedTo(r->Id, inOrder))
        if (qualifiesForStoring(*l)) add(S, l->Name);
    } else {
      add(M, r->Name);
      if (qualifiesForStoring(*r)) add(S, r->Name);
    }
  }
  out.Key = std::move(K);
  out.Marked = std::move(M);
  out.Store = std::move(S);
  return out;
}

namespace {

std::vector<std::string> naturalKeyFieldsOfLayer(ILayer* layer, const char* method) {
  if (!layer) throw EIllegalArgumentException("uLayerControllers", method, "не задан слой");
  Ptr<ILayerDescription> description = layer->GetDescription();
  if (!description) throw EIllegalArgumentException("uLayerControllers", method, "у слоя нет описания");
  return CommaTextToStrings(description->GetNaturalKeyStoreList());
}

TStaticSet& layerDataOfNaturalKey(ILayer* layer, const char* method) {
  TStaticSet* data = layer->GetData();
  if (!data) throw Exception(std::string("uLayerControllers.") + method + ": у слоя нет данных");
  return *data;
}

}  // namespace

// The data is asked for only when the key has fields, so a layer with an empty key gives an empty
// array even without data.
Variant GetNaturalKeyValues(ILayer* layer) {
  const std::vector<std::string> fields = naturalKeyFieldsOfLayer(layer, "GetNaturalKeyValues");
  std::vector<Variant> values;
  if (!fields.empty()) {
    TStaticSet& data = layerDataOfNaturalKey(layer, "GetNaturalKeyValues");
    for (const std::string& f : fields) values.emplace_back(data.FieldByName(f)->AsString());
  }
  return Variant::ArrayOf(std::move(values), 0);
}

std::string GetDocName(ILayer* layer) {
  const std::vector<std::string> fields = naturalKeyFieldsOfLayer(layer, "GetDocName");
  if (fields.empty()) return {};
  TStaticSet& data = layerDataOfNaturalKey(layer, "GetDocName");
  std::string name;
  // Walking backwards and prepending gives the fields in list order: for A and B the text grows
  // from "B=2; " to "A=1; B=2; ".
  for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
    TField* f = data.FieldByName(*it);
    name = f->DisplayLabel() + "=" + f->DisplayText() + "; " + name;
  }
  // The list is not empty here, so the text ends in a blank that can be dropped.
  name.pop_back();
  return name;
}

}  // namespace vt
