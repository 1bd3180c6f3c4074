#pragma once
// Layers over the embedded database for the tests of the save checks: live
// layers made from descriptions built in memory, their customizer bound to
// a query manager, and a stand-in layers manager that answers the database
// kind, the all-layers and all-fields descriptions (read from the tables
// Vozadi and LayerFields) and creates the layers it was given.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lib/dataaccess/LayersManagerAccess.h"
#include "lib/dataaccess/NaturalKeyQueries.h"
#include "lib/dataaccess/QueryProcessors.h"
#include "lib/dataaccess/UpdateQuery.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerCustomizer.h"
#include "lib/layer/LayerDescription.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"

namespace vt::savecheck {

struct TFieldSpec {
  std::string Name{};
  std::string DbName{};  // empty: the name
  int Type = 1;
  int Role = 0;
  int NaturalKey = 0;
  int Id = 0;
  int LinkedField = 0;
  std::string LinkedName{};
};

inline Ptr<TLayerDescription> Describe(int id, const std::string& table, const std::string& alias,
                                       const std::vector<TFieldSpec>& fields, bool useVersions = false,
                                       int multiBudget = 0) {
  auto d = Make<TLayerDescription>();
  TStaticSet& ds = d->DataSet();
  ds.Open();
  ds.Append();
  ds.FieldByName("ID")->SetAsInteger(id);
  ds.FieldByName("Name")->SetAsString("Слой " + alias);
  ds.FieldByName("TableName")->SetAsString(table);
  ds.FieldByName("UseVersions")->SetAsInteger(useVersions ? 1 : 0);
  ds.FieldByName("IsMultiBudget")->SetAsInteger(multiBudget);
  ds.FieldByName("Alias")->SetAsString(alias);
  ds.Post();
  TLayerFieldsDescription& f = d->Fields();
  f.DataSet().Open();
  for (const auto& spec : fields) {
    f.Append();
    if (spec.Id) f.SetID(spec.Id);
    f.SetFieldName(spec.Name);
    f.SetDBName(spec.DbName.empty() ? spec.Name : spec.DbName);
    f.SetDisplayLabel("Метка " + spec.Name);
    f.SetFieldType(spec.Type);
    f.SetFieldRole(spec.Role);
    f.SetFieldSize(spec.Type == 3 ? 255 : 0);
    f.SetSaveIntoDB(true);
    f.SetFieldFlags(0);
    if (spec.NaturalKey) f.SetNaturalKey(spec.NaturalKey);
    if (spec.LinkedField) f.SetLinkedField(spec.LinkedField);
    if (!spec.LinkedName.empty()) f.SetLinkedName(spec.LinkedName);
    f.Post();
  }
  return d;
}

// Stand-in of the layers manager.
class TStandInManager : public TBaseObject, public virtual ILayersManagerDataAccess {
 public:
  int DBType() override { return dbType; }
  Ptr<TStaticSet> GetLayersDescription() override { return read("select * from Vozadi"); }
  Ptr<TStaticSet> GetLayerFieldsDescription() override { return read("select * from LayerFields order by ID"); }
  Ptr<ILayer> CreateLayer(const Variant& key, int) override {
    std::int64_t id = 0;
    if (!TryTextToInt64(key.AsString(), id)) {
      auto byAlias = aliasMakers.find(key.AsString());
      if (byAlias == aliasMakers.end()) throw Exception("Не удалось создать слой: " + key.AsString());
      return byAlias->second();
    }
    auto it = makers.find(static_cast<int>(id));
    if (it == makers.end()) throw Exception("Не удалось создать слой: " + key.AsString());
    return it->second();
  }

  int dbType = 0;
  Ptr<TQueryManager> qm;
  std::map<int, std::function<Ptr<ILayer>()>> makers;
  std::map<std::string, std::function<Ptr<ILayer>()>> aliasMakers;

 private:
  Ptr<TStaticSet> read(const std::string& sql) {
    auto ds = Make<TStaticSet>();
    ds->SetQueryManager(qm);
    ds->SetSQL(sql);
    ds->Open();
    ds->SetQueryManager(nullptr);
    return ds;
  }
};

// A live layer bound to the query manager, opened empty.
inline Ptr<TLayer> NewLayer(const Ptr<TLayerDescription>& description, const Ptr<TQueryManager>& qm) {
  Ptr<TLayer> layer = TLayer::Create(description);
  if (auto c = Query<TMinimalLayerCustomizer>(layer->GetCustomizer())) c->SetQueryManager(qm);
  layer->OpenEmpty();
  return layer;
}

// A controller running a function over the bag.
class TFuncController : public TBaseObject, public virtual IController {
 public:
  explicit TFuncController(std::function<void(IParamValues*)> f) : f_(std::move(f)) {}
  void Perform(IParamValues* params) override {
    ++Calls;
    f_(params);
  }
  int Calls = 0;

 private:
  std::function<void(IParamValues*)> f_;
};

// The statement a processor built for a query and its bound values on a
// record (texts; "NULL" for null).
inline std::string SqlOf(IUpdateQuery* q) { return q->Get_ProcessorData()->AsString(kProcessorSqlText); }
inline std::vector<std::string> BoundValues(IUpdateQuery* q, TRecordBuffer newData, TRecordBuffer oldData) {
  std::vector<std::string> out;
  auto list = q->Get_ProcessorData()->AsItf<IList>(kProcessorSqlParams);
  for (int i = 0; list && i < list->Count(); ++i) {
    auto p = list->Get(i).AsItf<IQueryParam>();
    int size = 0;
    Variant v = p->GetParamValue(p->Get_FromOldData() ? oldData : newData, size);
    out.push_back(v.IsClear() ? "NULL" : v.AsString());
  }
  return out;
}

// The metadata of the check suites: a handbook (100), a document referring
// to it by two reference fields (200) and a calculated layer referring to it
// (300).
inline void InsertCheckLayers(TDatabase& db) {
  for (const char* sql : {
             "insert into Vozadi (ID, Name, TableName, Alias) values (100, 'Справочник', 'LayerData', 'Тест.Справочник')",
             "insert into Vozadi (ID, Name, TableName, Alias) values (200, 'Документ', 'LayerData', 'Тест.Документ')",
             "insert into Vozadi (ID, Name, TableName, Alias) values (300, 'Расчет', 'CalcData', 'Тест.Расчет')",
             "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole) "
             "values (1001, 100, 'Code', 'IntField00', 1, 1)",
             "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole) "
             "values (1002, 100, 'Title', 'StrField00', 3, 2)",
             "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, ClsName, NaturalKey) "
             "values (2001, 200, 'Орг', 'IntField01', 13, 0, 'Тест.Справочник', 1)",
             "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, LinkedField, LinkedName) "
             "values (2002, 200, 'Орг.Code', 'IntField01', 1, 1, 2001, 'Code')",
             "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, LinkedField, LinkedName) "
             "values (2003, 200, 'Орг.Title', 'StrField01', 3, 2, 2001, 'Title')",
             "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, ClsName, NaturalKey) "
             "values (2004, 200, 'Орг2', 'IntField02', 13, 0, 'Тест.Справочник', 2)",
             "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, LinkedField, LinkedName) "
             "values (2005, 200, 'Орг2.Code', 'IntField02', 1, 1, 2004, 'Code')",
             "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, LinkedField, LinkedName) "
             "values (2006, 200, 'Орг2.Title', 'StrField02', 3, 3, 2004, 'Title')",
             "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, ClsName) "
             "values (3001, 300, 'Орг', 'IntField01', 13, 0, 'Тест.Справочник')",
             "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, LinkedField, LinkedName) "
             "values (3002, 300, 'Орг.Code', 'IntField01', 1, 1, 3001, 'Code')",
       })
    db.ExecuteImmediate(sql);
}

// Completes a check query's condition for a record as the check runner does
// (key fields with a value take their equality condition, empty ones their
// null condition) and runs it; lastSql/lastValues get the statement and the
// values bound. True when the query finds nothing in the way.
inline bool RunCheckQuery(IModifyRecordQuery* q, TRecordBuffer buffer, std::string& lastSql,
                          std::vector<std::string>& lastValues) {
  Ptr<IParamValues> data = q->Get_ProcessorData();
  auto names = data->AsItf<IStringKeyMap>(kCheckFieldNames);
  auto equal = data->AsItf<IStringKeyMap>(kCheckEqualConstraints);
  auto null = data->AsItf<IStringKeyMap>(kCheckNullConstraints);
  Ptr<IDocCondition> kept = q->Get_Condition();
  Ptr<IDocCondition> keys;
  for (const auto& name : names->Keys()) {
    auto param = names->Get(name).AsItf<IQueryParam>();
    auto& map = param->GetValueAsString(buffer).empty() ? null : equal;
    keys = AppendCondition(keys, map->Get(name).AsItf<IDocCondition>());
  }
  q->Set_Condition(AppendCondition(keys, kept));
  q->Set_ProcessorData(nullptr);
  const bool ok = q->Get_Processor()->ProcessQuery(q, buffer, buffer);
  lastSql = SqlOf(q);
  lastValues = BoundValues(q, buffer, buffer);
  q->Set_Condition(kept);
  q->Set_ProcessorData(data);
  return ok;
}

}  // namespace vt::savecheck
