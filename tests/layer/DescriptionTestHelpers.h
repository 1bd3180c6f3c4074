#pragma once
// Descriptions built in memory for the description tests.

#include <string>

#include "lib/layer/LayerDescription.h"

namespace vt::desctest {

struct TFieldSpec {
  int Id = 0;  // 0: the dataset gives the next negative number
  std::string Name{};
  int Type = 3;
  int Role = 2;
  int NaturalKey = 0;
  int Position = 0;
  int LinkedField = 0;  // 0: none
  int AggregationType = 0;
  std::string Mask{};
};

// A description with one Vozadi row and no fields, both datasets open.
inline Ptr<TLayerDescription> MakeDescription(int id, const std::string& tableName, bool useVersions = false,
                                              int multiBudget = 0, const std::string& alias = "Тест.Слой") {
  auto d = Make<TLayerDescription>();
  TStaticSet& ds = d->DataSet();
  ds.Open();
  ds.Append();
  ds.FieldByName("ID")->SetAsInteger(id);
  ds.FieldByName("Name")->SetAsString("Слой " + std::to_string(id));
  ds.FieldByName("TableName")->SetAsString(tableName);
  ds.FieldByName("UseVersions")->SetAsInteger(useVersions ? 1 : 0);
  ds.FieldByName("IsMultiBudget")->SetAsInteger(multiBudget);
  ds.FieldByName("Alias")->SetAsString(alias);
  ds.Post();
  d->Fields().DataSet().Open();
  return d;
}

inline void AddField(TLayerDescription& d, const TFieldSpec& f) {
  TLayerFieldsDescription& fields = d.Fields();
  fields.Append();
  if (f.Id != 0) fields.SetID(f.Id);
  fields.SetFieldName(f.Name);
  fields.SetDBName(f.Name);
  fields.SetFieldType(f.Type);
  fields.SetFieldRole(f.Role);
  if (f.NaturalKey) fields.SetNaturalKey(f.NaturalKey);
  fields.SetFieldPosition(f.Position);
  if (f.LinkedField) fields.SetLinkedField(f.LinkedField);
  if (f.AggregationType) fields.SetAggregateType(f.AggregationType);
  if (!f.Mask.empty()) fields.SetMask(f.Mask);
  fields.Post();
}

// Field names of the fields description in its order.
inline std::vector<std::string> FieldNames(TLayerDescription& d) {
  std::vector<std::string> out;
  auto& f = d.Fields();
  for (f.First(); !f.GetEOF(); f.Next()) out.push_back(f.GetFieldName());
  return out;
}

}  // namespace vt::desctest
