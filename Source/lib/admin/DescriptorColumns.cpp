#include "lib/admin/DescriptorColumns.h"

#include <ctime>

#include "lib/admin/LayerDataTransfer.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SystemFields.h"
#include "platform/core/Log.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

Ptr<TLayersManager> ExtManager() {
  Ptr<TLayersManager> m = FindLayersManager();
  if (!m) throw Exception("Дескрипторы блоков: нет менеджера слоёв");
  return m;
}

std::string ExtToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &local);
  return buf;
}

std::string ExtQuoted(const std::string& s) { return "\"" + s + "\""; }

Variant ExtValue(TStaticSet& ds, const char* name) {
  TField* f = ds.FindField(name);
  return f ? f->AsVariant() : Variant();
}
std::string ExtText(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

// The name of the block descriptor of an identifier ("UNKNOWN" when none).
std::string ExtDescriptorName(const Variant& id) {
  if (id.IsClear()) return "UNKNOWN";
  try {
    Ptr<ILayer> layer;
    ExtManager()->CreateLayer(Variant(kBlockDescriptorsLayerAlias), 1, layer);
    layer->Open(CoVariables::Create(), false);
    TStaticSet* d = layer->GetData();
    if (d->Locate("ИД", id)) return ExtText(ExtValue(*d, "Имя"));
  } catch (const std::exception&) {
  }
  return "UNKNOWN";
}

}  // namespace

void LogSyncEvent(const std::string& message) {
  LogEvent(message, llInfo);
  Ptr<TLayersManager> manager = ExtManager();
  Ptr<ILayer> prototype = manager->GetLayerPrototype(Variant(kSyncEventsAlias));
  if (!prototype) throw Exception("Не найдено описание слоя " + std::string(kSyncEventsAlias));
  Ptr<ILayerDescription> d = prototype->GetDescription();
  const std::string timeColumn = GetFieldDBName(kSyncEventsAlias, "Время");
  const std::string textColumn = GetFieldDBName(kSyncEventsAlias, "Текст");
  Ptr<TQueryManager> main = manager->GetQueryManager();
  if (!main || !main->Database()) throw Exception("Журнал синхронизации: нет соединения с базой данных");
  // The row is committed on a connection of its own: it stays whatever
  // becomes of the save under way.
  auto db = Make<TDatabase>(main->Database()->Settings());
  db->Open();
  auto qm = Make<TQueryManager>(db);
  TSqlNamer namer = DatabaseSqlNamer(qm);
  const std::string table = d->GetTableName();
  std::string sql = "INSERT INTO " + namer(table, "") + " (ID, ";
  std::string values = "VALUES (GEN_ID(G_Shared,1), ";
  qm->ResetParams();
  if (IsTableOfLayerDataClass(table)) {
    sql += "LayerRef, ";
    values += "?, ";
    qm->CheckParamData("", TDbFieldType::Integer, 0, Variant(static_cast<long long>(d->GetId())));
  }
  sql += namer(table, timeColumn) + ", " + namer(table, textColumn) + ") ";
  values += "?, ?)";
  qm->CheckParamData("", TDbFieldType::String, 32, Variant(ExtToday()));
  qm->CheckParamData("", TDbFieldType::String, 4096, Variant(message));
  qm->ProcessQuery(false, sql + values);
  qm->Finalize();
  db->Close();
}

std::string GetFieldDBName(const std::string& alias, const std::string& fieldName) {
  Ptr<ILayer> prototype = ExtManager()->GetLayerPrototype(Variant(alias));
  if (!prototype) return {};
  Ptr<ILayerDescription> d = prototype->GetDescription();
  if (!d) return {};
  Ptr<ILayerFieldsDescription> f = d->GetFieldsDescription();
  for (f->First(); !f->GetEOF(); f->Next())
    if (SameText(f->GetFieldName(), fieldName)) return f->GetDbName();
  return {};
}

bool GetDescriptorFieldReplacementFromDataEx(const std::string& alias, const std::string& fieldName,
                                             const std::string& columns, std::string& names, bool addMissing) {
  (void)addMissing;
  Ptr<ILayer> layer;
  ExtManager()->CreateLayer(Variant(kFieldExtensionsAlias), 1, layer);
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Layer.LAYERALIAS", Variant(alias));
  layer->Open(context, false);
  TStaticSet* d = layer->GetData();
  bool enabled = false, changed = false;
  TField* db = d->FindField("DBNAME");
  if (!db) return false;
  for (d->First(); !d->Eof(); d->Next()) {
    // Names are compared in memory, never put into a filter text.
    if (!SameText(ExtText(ExtValue(*d, "LAYERALIAS")), alias) || !SameText(ExtText(ExtValue(*d, "FIELDNAME")), fieldName)) continue;
    if (Trim(ExtText(db->AsVariant())).empty()) continue;
    const Variant off = ExtValue(*d, "Extensions_Отключено");
    if (!off.IsClear() && off.AsInt() != 0) continue;
    const std::string descriptor = ExtDescriptorName(ExtValue(*d, "ИДЗаголовка"));
    LogSyncEvent("В дескрипторе " + descriptor + " заменено поле БД в расширенном описании поля. Имя поля: " +
                 ExtQuoted(fieldName) + ". Слой: " + alias + " Старое значение: " + ExtQuoted(ExtText(db->AsVariant())) +
                 ". Новое значение: " + columns);
    d->Edit();
    db->SetValue(Variant(columns));
    d->Post();
    names = names.empty() ? descriptor : names + "," + descriptor;
    enabled = true;
    changed = true;
  }
  if (changed) layer->Commit(false);
  return enabled;
}

void UpdateDBFieldsInLayerDescription(const std::string& alias, const std::string& mapping, bool addMissing,
                                      std::string& result, TTransferStatements& statements) {
  result.clear();
  const auto items = GetNameAndDBNameFromMapping(mapping);
  if (items.empty()) return;
  Ptr<TQueryManager> qm = ExtManager()->GetQueryManager();
  qm->ResetParams();
  qm->CheckParamData("", TDbFieldType::String, 255, Variant(alias));
  qm->ProcessQuery(true, "SELECT ID FROM Vozadi WHERE Alias=?");
  Ptr<TStaticSet> found = qm->GetSource();
  if (!found || found->RecordCount() != 1) throw Exception("Не найдено описание слоя " + alias);
  found->First();
  const std::int64_t layerId = found->Fields(0)->AsVariant().AsInt64();
  qm->ResetParams();
  qm->CheckParamData("", TDbFieldType::Integer, 0, Variant(static_cast<long long>(layerId)));
  qm->ProcessQuery(true, "SELECT ID,FieldName FROM LayerFields WHERE (RecordIndex=?)");
  std::vector<std::pair<std::int64_t, std::string>> fields;
  Ptr<TStaticSet> rows = qm->GetSource();
  for (rows->First(); !rows->Eof(); rows->Next())
    fields.emplace_back(rows->Fields(0)->AsVariant().AsInt64(), ExtText(rows->Fields(1)->AsVariant()));

  std::string names;
  bool layerChanged = false;
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
    const std::string& field = items[i];
    const std::string& columns = items[i + 1];
    if (GetDescriptorFieldReplacementFromDataEx(alias, field, columns, names, addMissing)) continue;
    for (const auto& [id, name] : fields)
      if (SameText(name, field)) {
        statements.Add("UPDATE LAYERFIELDS SET DBNAME=? WHERE ID=?",
                       {Variant(columns), Variant(static_cast<long long>(id))});
        layerChanged = true;
        break;
      }
  }
  if (layerChanged) result = "Обновлено описание слоя " + alias;
  if (!names.empty()) result += (result.empty() ? "" : ", ") + std::string(" дескрипторы блоков ") + names;
}

}  // namespace vt
