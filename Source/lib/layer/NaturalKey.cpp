#include "lib/layer/NaturalKey.h"

#include <algorithm>

#include "lib/layer/LayerFieldsDescription.h"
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

  auto linkedTo = [&rows](int id, const std::vector<const TFieldRow*>& order) {
    std::vector<const TFieldRow*> res;
    for (const TFieldRow* r : order)
      if (!r->LinkedNull && r->LinkedField == id) res.push_back(r);
    (void)rows;
    return res;
  };

  std::vector<const TFieldRow*> inOrder;
  for (const auto& r : rows) inOrder.push_back(&r);

  std::string K, M, S;
  if (captionContext) {
    // Caption-context parts in position order.
    std::vector<const TFieldRow*> byPos = inOrder;
    std::stable_sort(byPos.begin(), byPos.end(), [](const TFieldRow* a, const TFieldRow* b) {
      if (a->PositionNull != b->PositionNull) return a->PositionNull;
      return a->Position < b->Position;
    });
    for (const TFieldRow* r : byPos) {
      if (r->Type != 13 || r->AggregationType != 3) continue;
      add(K, r->Name);
      add(M, "*" + r->Name);
      for (const TFieldRow* l : linkedTo(r->Id, byPos))
        if (qualifiesForStoring(*l)) add(S, l->Name);
    }
    for (const TFieldRow* r : byPos) {
      if (r->AggregationType != 4) continue;
      add(K, r->Name);
      add(M, r->Name);
      if (qualifiesForStoring(*r)) add(S, r->Name);
    }
  }
  // Key fields by NaturalKey, equal numbers in description order.
  std::vector<const TFieldRow*> keys;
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

}  // namespace vt
