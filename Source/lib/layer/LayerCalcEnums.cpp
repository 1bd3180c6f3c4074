// TLayer::CalcEnums: the layer's rows with enumeration values by name.

#include <map>

#include "lib/layer/EnumStore.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerFieldTypes.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

namespace {

// The names of one enumeration by value.
using TEnumNames = std::map<std::int64_t, std::string>;

TEnumNames NamesOf(TEnumStore& store, int enumId) {
  TEnumNames out;
  Ptr<TStaticSet> values = store.GetEnum(enumId);
  TField* val = values->FindField("Val");
  TField* name = values->FindField("Name");
  if (!val || !name) return out;
  for (values->First(); !values->Eof(); values->Next()) out[val->AsInteger()] = name->AsString();
  return out;
}

struct TDereference {
  TSector* From;
  TSector* To;
  bool Multi;
  TEnumNames Names;

  void Run(TRecordBuffer from, TRecordBuffer to) const {
    if (From->BufIsNull(from)) {
      To->BufClear(to);
      return;
    }
    const std::int64_t v = From->GetBufInt64(from);
    if (!Multi) {
      auto it = Names.find(v);
      To->SetBufString(to, it == Names.end() ? std::string() : it->second);
      return;
    }
    std::string text;
    for (const auto& [bit, name] : Names) {
      if (bit == 0 || (v & bit) != bit) continue;
      if (!text.empty()) text += "; ";
      text += name;
    }
    To->SetBufString(to, text);
  }
};

}  // namespace

void TLayer::CalcEnums(TStaticSet* target) {
  if (!target) throw Exception("TLayer.CalcEnums: в ss требуется TStaticSet");
  // The target gets the layer's fields, enumerations as strings. Its own
  // fields are made here: the customizer's hooks stay on the layer's data.
  target->Close();
  target->ClearFields();
  Ptr<ILayerFieldsDescription> fields = description_ ? description_->GetFieldsDescription() : nullptr;
  TStaticSet* fds = fields ? fields->GetData() : nullptr;
  if (fds && fds->Active()) {
    for (fds->First(); !fds->Eof(); fds->Next()) {
      TLayerFieldAttrs attrs = ReadLayerFieldAttrs(*fds);
      if (attrs.FieldName.empty() || target->FindField(attrs.FieldName)) continue;
      if (data_ && !data_->FindField(attrs.FieldName)) continue;
      if (attrs.FieldType == 21 || !LayerFieldTypes().FindFieldType(attrs.FieldType)) attrs.FieldType = 3;
      if (attrs.FieldType == 8 || attrs.FieldType == 18) {
        attrs.FieldType = 3;
        attrs.FieldSize = 255;
      }
      CreateLayerField(*target, attrs);
    }
  }
  target->Open();
  if (!data_ || !data_->Active()) return;

  TRelation& from = data_->Relation();
  TRelation& to = target->Relation();
  std::vector<TDereference> derefs;
  std::vector<std::pair<TSector*, TSector*>> plain;
  Ptr<TLayersManager> manager = FindLayersManager();
  for (int i = 0; i < from.SectorCount(); ++i) {
    TSector& s = from.Sector(i);
    TSector* t = to.FindSector(s.Name());
    if (!t) continue;
    const int type = fields && fields->Find(s.Name()) ? fields->GetFieldType() : 0;
    if ((type == 8 || type == 18) && manager) {
      derefs.push_back({&s, t, type == 18, NamesOf(manager->GetEnumStore(), fields->GetEnumId())});
    } else {
      plain.emplace_back(&s, t);
    }
  }
  target->BeginUpdate();
  try {
    for (int i = 0; i < from.RecordCount(); ++i) {
      const TRecordBuffer b = from.Buffer(i);
      const TRecordBuffer nb = target->AppendBuffer(usUnmodified);
      for (auto& [s, t] : plain) {
        if (s->DataType() == t->DataType())
          s->CopyTo(b, *t, nb);
        else
          t->SetBufVariant(nb, s->GetBufVariant(b));
      }
      for (const TDereference& d : derefs) d.Run(b, nb);
    }
  } catch (...) {
    target->EndUpdate();
    throw;
  }
  target->EndUpdate();
  target->First();
}

}  // namespace vt
