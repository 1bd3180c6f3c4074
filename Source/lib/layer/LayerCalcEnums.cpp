// TLayer::CalcEnums: the layer's rows with enumeration values by name.

#include <memory>

#include "lib/layer/EnumDereference.h"
#include "lib/layer/EnumStore.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerFieldTypes.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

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
        attrs.FieldSize = attrs.FieldType == 8 ? 255 : 8192;
        attrs.FieldType = 3;
      }
      CreateLayerField(*target, attrs);
    }
  }
  target->Open();
  if (!data_ || !data_->Active()) return;

  TRelation& from = data_->Relation();
  TRelation& to = target->Relation();
  // Enumeration fields get their names by the dereference objects (a
  // multi-enumeration lists the item at position i when bit i is set);
  // the other fields are copied as they stand.
  TEnumList derefs;
  std::vector<std::pair<TSector*, TSector*>> plain;
  Ptr<TLayersManager> manager = FindLayersManager();
  for (int i = 0; i < from.SectorCount(); ++i) {
    TSector& s = from.Sector(i);
    TSector* t = to.FindSector(s.Name());
    if (!t) continue;
    const int type = fields && fields->Find(s.Name()) ? fields->GetFieldType() : 0;
    TField* source = data_->FindField(s.Name());
    TField* text = target->FindField(s.Name());
    if ((type == 8 || type == 18) && manager && source && text) {
      Ptr<TStaticSet> items = manager->GetEnumStore().GetEnum(fields->GetEnumId());
      if (type == 8)
        derefs.Add(std::make_unique<TEnumDereference>(type, source, text, items));
      else
        derefs.Add(std::make_unique<TMultiEnumDereference>(type, source, text, items));
    } else {
      plain.emplace_back(&s, t);
    }
  }
  const TRecordBuffer readBefore = data_->SetReadBuffer(NoBuffer);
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
      if (derefs.Empty()) continue;
      // The layer's fields read this record; the names go into the new one.
      data_->SetReadBuffer(b);
      for (int k = 0; k < derefs.Count(); ++k) derefs.Item(k).SetTargetBuffer(nb);
      derefs.CalcValues(*target);
    }
  } catch (...) {
    data_->SetReadBuffer(readBefore);
    target->EndUpdate();
    throw;
  }
  data_->SetReadBuffer(readBefore);
  target->EndUpdate();
  target->First();
}

}  // namespace vt
