/*
 * Carries new column names for layer fields into the block descriptors and the stored layer
 * description. UpdateDBFieldsInLayerDescription drives the work: for a field of the mapping it
 * queues updates of connection parameters, then tries the field extensions, and falls back to an
 * update of LAYERFIELDS when no enabled extension took the change. Two kinds of effect must be
 * kept apart: extension rows, new descriptors and log rows are committed here at once, while the
 * SQL put into TTransferStatements waits for the caller to run the list. Look-ups open a system
 * layer briefly through TLookupLayer and match its rows in memory.
 */
#include "lib/admin/DescriptorColumns.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <set>
#include <vector>

#include "lib/admin/LayerDataTransfer.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SystemFields.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Log.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Callers use the result without a null test, because a missing manager raises here.
Ptr<TLayersManager> ExtManager() {
  Ptr<TLayersManager> m = FindLayersManager();
  if (!m) throw Exception("Дескрипторы блоков: нет менеджера слоёв");
  return m;
}

// Gives the local calendar day as eight digits, year first, so texts ending in it sort by day. The
// 16-byte buffer has room for the digits and the closing zero.
std::string ExtToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &local);
  return buf;
}

std::string ExtQuoted(const std::string& s) { return "\"" + s + "\""; }

// An absent field gives an empty Variant rather than an error, so callers test it with IsClear in
// the same way as a field without a value.
Variant ExtValue(TStaticSet& ds, const char* name) {
  TField* f = ds.FindField(name);
  return f ? f->AsVariant() : Variant();
}
std::string ExtText(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

// Writes a field of a descriptor row past its read-only flag (the data
// fields of these system layers are read-only to users); nothing when the
// layer has no such field.
void ExtWrite(TStaticSet& ds, const char* name, const Variant& value) {
  if (TField* f = ds.FindField(name)) SetStoredValue(*f, value);
}

// A layer opened through the layers manager for one look-up and finalized
// afterwards (a layer with details is let go only so: they refer back to it).
class TLookupLayer {
 public:
  // Creates the layer, hands Open at most one context variable and keeps the data open for the
  // lifetime of the object. Callers still compare the rows themselves and do not rely on the
  // context value to have filtered them.
  TLookupLayer(const std::string& alias, const char* contextName = nullptr, const std::string& contextValue = "") {
    ExtManager()->CreateLayer(Variant(alias), 1, layer_);
    Ptr<IVariables> context = CoVariables::Create();
    if (contextName) context->SetValue(contextName, Variant(contextValue));
    try {
      layer_->Open(context, false);
    } catch (...) {
      // The destructor does not run for an object whose constructor throws, so the layer is
      // finalized here before the exception goes on.
      Release();
      throw;
    }
  }
  ~TLookupLayer() { Release(); }
  ILayer* Layer() { return layer_.get(); }
  TLookupLayer(const TLookupLayer&) = delete;
  TLookupLayer& operator=(const TLookupLayer&) = delete;
  TStaticSet& Data() { return *layer_->GetData(); }

 private:
  void Release() {
    if (layer_)
      if (Ptr<IObject> o = Query<IObject>(layer_)) o->Finalize();
    layer_ = nullptr;
  }
  Ptr<ILayer> layer_;
};

// A missing key reads as 0, so comparing two keys needs no null test, but two missing keys compare
// as equal.
std::int64_t ExtKey(const Variant& v) { return v.IsClear() ? 0 : v.AsInt64(); }

// The identifier of a row: its record "ID", else its key "ИД".
Variant ExtRowId(TStaticSet& ds) {
  Variant id = ExtValue(ds, "ID");
  return id.IsClear() ? ExtValue(ds, "ИД") : id;
}

// The name of the block descriptor of an identifier ("UNKNOWN" when none).
std::string ExtDescriptorName(const Variant& id) {
  if (id.IsClear()) return "UNKNOWN";
  try {
    // A failure to open or read the descriptors falls through to "UNKNOWN". The name serves the
    // log texts and the summary, so its absence does not stop the change of a column.
    TLookupLayer layer(kBlockDescriptorsLayerAlias);
    TStaticSet& d = layer.Data();
    if (d.Locate("ИД", id)) return ExtText(ExtValue(d, "Имя"));
  } catch (const std::exception&) {
  }
  return "UNKNOWN";
}

}  // namespace

// Builds one INSERT from the cached description of the log layer. When IsTableOfLayerDataClass
// accepts the table T, the text is INSERT INTO T (ID, LayerRef, time, text) VALUES
// (GEN_ID(G_Shared,1), ?, ?, ?); otherwise the LayerRef column and its question mark are left out.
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
  // Parameters are bound without names, so the CheckParamData calls must follow the order of the
  // question marks: the layer identifier when there is one, then the day, then the message.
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

// Moves the cursor of the prototype's field description and stops at the first name that matches,
// ignoring case. An unknown alias, a prototype without a description and an unknown field all give
// the same empty string.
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

// Works in three parts: choose the descriptor, make sure it extends the layer, make sure it
// extends the field. A new descriptor and a new layer extension are committed on the way. A new
// field extension is merely posted and has no column yet; GetDescriptorFieldReplacementFromDataEx
// fills the column and commits.
bool AddChangeFieldToDescriptor(const std::string& alias, const std::string& fieldName, ILayer* fieldExtensions,
                                ILayer* descriptors) {
  TStaticSet& d = *descriptors->GetData();
  // Leaves the cursor on the row found. The code after a successful call reads that row, so
  // nothing may move d in between.
  auto locateName = [&](const std::string& name) {
    for (d.First(); !d.Eof(); d.Next())
      if (SameText(ExtText(ExtValue(d, "Имя")), name)) return true;
    return false;
  };
  auto customers = [&]() {
    const Variant v = ExtValue(d, "ОбластьПрименения");
    return !v.IsClear() && v.AsInt() == 1;
  };
  const std::vector<std::string> parts = Split(alias, '.');
  bool decided = false;
  std::string prefix;
  // The last part of the alias is not tried. For "А.Б.В" the prefixes are "А" and then "А.Б", and
  // the first one that names a descriptor decides, even if the longer one would match too.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    prefix += (i ? "." : "") + parts[i];
    if (!locateName(prefix)) continue;
    decided = true;
    if (customers()) return false;
    // A customer's descriptor of the prefix, or a new one.
    const std::string own = "Клиентский." + prefix;
    bool found = false;
    // A customer's row serves when its name begins with the prefix, ignoring case, or equals the
    // "Клиентский." form. The break skips the step to the next row, so d stays on the row found.
    for (d.First(); !d.Eof() && !found; d.Next()) {
      const std::string name = ExtText(ExtValue(d, "Имя"));
      found = customers() && (UpperCase(name).rfind(UpperCase(prefix), 0) == 0 || SameText(name, own));
      if (found) break;
    }
    if (!found) {
      Ptr<ILayerCustomizerEx> customizer = Query<ILayerCustomizerEx>(descriptors->GetCustomizer());
      if (!customizer) throw Exception("Дескрипторы блоков: у слоя нет настройщика с генератором");
      d.Append();
      ExtWrite(d, "ИД", Variant(static_cast<long long>(customizer->GetGenValue("G_Shared", 1))));
      ExtWrite(d, "Имя", Variant(own));
      for (const char* text : {"Описание", "МаркетинговоеНазвание"}) ExtWrite(d, text, Variant(prefix));
      ExtWrite(d, "ОбластьПрименения", Variant(1));
      ExtWrite(d, "Версия", Variant("1.0." + ExtToday()));
      d.Post();
      // The key is taken before the commit and located after it, so that d stands on the new
      // descriptor when its key is read below, whatever the commit does to the cursor.
      const Variant id = ExtValue(d, "ИД");
      descriptors->Commit(false);
      d.Locate("ИД", id);
    }
    break;
  }
  // Reached undecided when no prefix names a descriptor. The call is more than a test: it also
  // puts d on the default descriptor for the read that follows.
  if (!decided && !locateName(kDefaultBlockDescriptorName)) return false;
  const Variant descriptor = ExtValue(d, "ИД");
  // The descriptor's extension of the layer ...
  {
    TLookupLayer layers(kDescriptorLayerExtensionsAlias, "$Layer.LAYERALIAS", alias);
    TStaticSet& l = layers.Data();
    bool found = false;
    // Just the fact of a match is used afterwards, so it does not matter that the loop has already
    // stepped past the matching row.
    for (l.First(); !l.Eof() && !found; l.Next())
      found = SameText(ExtText(ExtValue(l, "LAYERALIAS")), alias) && ExtKey(ExtValue(l, "ИДЗаголовка")) == ExtKey(descriptor);
    if (!found) {
      l.Append();
      ExtWrite(l, "LAYERALIAS", Variant(alias));
      ExtWrite(l, "ИДЗаголовка", descriptor);
      l.Post();
      layers.Layer()->Commit(false);
    }
  }
  // ... and its extension of the field, the current record of the caller's layer.
  TStaticSet& f = *fieldExtensions->GetData();
  // Returning from inside the loop keeps the cursor on the matching row, which the caller then
  // edits. A disabled row or one without a column is accepted too, so no second extension is made
  // for the same field and descriptor.
  for (f.First(); !f.Eof(); f.Next())
    if (SameText(ExtText(ExtValue(f, "LAYERALIAS")), alias) && SameText(ExtText(ExtValue(f, "FIELDNAME")), fieldName) &&
        ExtKey(ExtValue(f, "ИДЗаголовка")) == ExtKey(descriptor))
      return true;
  f.Append();
  ExtWrite(f, "LAYERALIAS", Variant(alias));
  ExtWrite(f, "FIELDNAME", Variant(fieldName));
  ExtWrite(f, "ИДЗаголовка", descriptor);
  f.Post();
  return true;
}

// Gathers the rows that are enabled and already carry a column; if there are none and addMissing
// is set, one extension is found or made instead. The result tells
// UpdateDBFieldsInLayerDescription whether an extension now governs the column: on false it goes
// on to change the layer's own field description.
bool GetDescriptorFieldReplacementFromDataEx(const std::string& alias, const std::string& fieldName,
                                             const std::string& columns, std::string& names, bool addMissing) {
  TLookupLayer extensions(kFieldExtensionsAlias, "$Layer.LAYERALIAS", alias);
  TStaticSet* d = &extensions.Data();
  TField* db = d->FindField("DBNAME");
  if (!db) return false;
  bool enabled = false;
  // Changes the current extension row to the new columns.
  auto change = [&]() {
    const Variant off = ExtValue(*d, "Extensions_Отключено");
    const std::string descriptor = ExtDescriptorName(ExtValue(*d, "ИДЗаголовка"));
    LogSyncEvent("В дескрипторе " + descriptor + " заменено поле БД в расширенном описании поля. Имя поля: " +
                 ExtQuoted(fieldName) + ". Слой: " + alias + " Старое значение: " + ExtQuoted(ExtText(db->AsVariant())) +
                 ". Новое значение: " + columns);
    d->Edit();
    ExtWrite(*d, "DBNAME", Variant(columns));
    d->Post();
    names = names.empty() ? descriptor : names + "," + descriptor;
    if (off.IsClear() || off.AsInt() == 0) enabled = true;
  };
  // Keys are collected first and the rows changed in a second pass, so posting a row cannot
  // disturb the scan.
  std::vector<Variant> rows;
  TField* id = d->FindField("ID");
  for (d->First(); !d->Eof(); d->Next()) {
    // Names are compared in memory, never put into a filter text.
    if (!SameText(ExtText(ExtValue(*d, "LAYERALIAS")), alias) || !SameText(ExtText(ExtValue(*d, "FIELDNAME")), fieldName)) continue;
    if (Trim(ExtText(db->AsVariant())).empty()) continue;
    const Variant off = ExtValue(*d, "Extensions_Отключено");
    if (!off.IsClear() && off.AsInt() != 0) continue;
    if (id) rows.push_back(id->AsVariant());
  }
  if (rows.empty()) {
    if (!addMissing) return false;
    TLookupLayer descriptors(kBlockDescriptorsLayerAlias);
    if (!AddChangeFieldToDescriptor(alias, fieldName, extensions.Layer(), descriptors.Layer())) return false;
    change();
  } else {
    for (const Variant& row : rows)
      if (d->Locate("ID", row)) change();
  }
  extensions.Layer()->Commit(false);
  return enabled;
}

// Follows keys through five layers: component extension, controller description, connection,
// parameter description, passed parameter. An empty list of extensions, controllers or connections
// ends the search early with ids empty, and names is then left as it came.
void GetDescriptorFieldReplacementIDs(const std::string& alias, const std::string& fieldName,
                                      const std::string& columns, std::string& ids, std::string& names) {
  ids.clear();
  // Component extensions of the layer: extension "ИД" -> descriptor "ИД".
  std::vector<std::pair<std::int64_t, Variant>> extensions;
  {
    TLookupLayer ext(kComponentExtensionsAlias, "$Layer.ИмяКомпонента", alias);
    TStaticSet& d = ext.Data();
    for (d.First(); !d.Eof(); d.Next())
      if (SameText(ExtText(ExtValue(d, "ИмяКомпонента")), alias) && !ExtValue(d, "ИД").IsClear())
        extensions.emplace_back(ExtKey(ExtValue(d, "ИД")), ExtValue(d, "ИДЗаголовка"));
  }
  if (extensions.empty()) return;
  // The controller and its parameters are named through their descriptions.
  std::set<std::int64_t> controllerIds;
  {
    TLookupLayer defs(kControllerDefsAlias);
    TStaticSet& d = defs.Data();
    for (d.First(); !d.Eof(); d.Next())
      if (SameText(ExtText(ExtValue(d, kControllerDefNameField)), kSetFieldDescrConnectionController))
        controllerIds.insert(ExtKey(ExtValue(d, "ИД")));
  }
  if (controllerIds.empty()) return;
  struct TConnection {
    std::int64_t id;
    Variant descriptor;
  };
  std::vector<TConnection> connections;
  {
    TLookupLayer conn(kConnectionDefAlias);
    TStaticSet& d = conn.Data();
    for (d.First(); !d.Eof(); d.Next()) {
      if (!controllerIds.count(ExtKey(ExtValue(d, "ИДКонтроллера")))) continue;
      const std::int64_t header = ExtKey(ExtValue(d, "ИДЗаголовка"));
      // The header of the connection must be one of the extensions found above. The match also
      // supplies the descriptor key, needed later for the log text and for names.
      for (const auto& [extId, descriptor] : extensions)
        if (extId == header) {
          connections.push_back({ExtKey(ExtValue(d, "ИД")), descriptor});
          break;
        }
    }
  }
  if (connections.empty()) return;
  std::map<std::int64_t, std::string> paramNames;
  {
    TLookupLayer params(kControllerParamDefsAlias);
    TStaticSet& d = params.Data();
    for (d.First(); !d.Eof(); d.Next())
      if (controllerIds.count(ExtKey(ExtValue(d, "ИДКонтроллера"))))
        paramNames[ExtKey(ExtValue(d, "ИД"))] = ExtText(ExtValue(d, kControllerDefNameField));
  }
  struct TPassing {
    std::string param, source;
    Variant rowId;
  };
  std::map<std::int64_t, std::vector<TPassing>> passing;
  {
    TLookupLayer rows(kCallerParamMappingDefAlias);
    TStaticSet& d = rows.Data();
    for (d.First(); !d.Eof(); d.Next()) {
      const std::int64_t link = ExtKey(ExtValue(d, "ИДПодключения"));
      auto name = paramNames.find(ExtKey(ExtValue(d, "ИДПараметра")));
      if (name == paramNames.end()) continue;
      passing[link].push_back({name->second, ExtText(ExtValue(d, "СтрокаИсточника")), ExtRowId(d)});
    }
  }
  for (const TConnection& c : connections) {
    const auto& rows = passing[c.id];
    // A connection counts when one of its rows passes the name of the field. With the rows "Имя" =
    // "Цена" and "ИмяПоляБД" = "PRICE", the field "Цена" selects the connection, and the
    // identifier of the second row goes into ids.
    const bool forField = std::any_of(rows.begin(), rows.end(), [&](const TPassing& p) {
      return SameText(p.param, "Имя") && SameText(p.source, fieldName);
    });
    if (!forField) continue;
    for (const TPassing& p : rows) {
      if (!SameText(p.param, "ИмяПоляБД") || p.rowId.IsClear()) continue;
      const std::string descriptor = ExtDescriptorName(c.descriptor);
      LogSyncEvent("В дескрипторе " + descriptor + " заменено полеБД в задании описания поля. Имя поля: " +
                   ExtQuoted(fieldName) + ". Слой: " + alias + " Старое значение: " + ExtQuoted(p.source) +
                   ". Новое значение: " + columns);
      ids = ids.empty() ? p.rowId.AsString() : ids + "," + p.rowId.AsString();
      names = names.empty() ? descriptor : names + "," + descriptor;
    }
  }
}

// The log entries are written while the rows are looked up, whereas the change itself is queued as
// one UPDATE for the rows found.
bool AddDescriptorParamStatements(const std::string& alias, const std::string& fieldName, const std::string& columns,
                                  std::string& names, TTransferStatements& statements) {
  std::string ids;
  GetDescriptorFieldReplacementIDs(alias, fieldName, columns, ids, names);
  if (ids.empty()) return false;
  Ptr<ILayer> prototype = ExtManager()->GetLayerPrototype(Variant(kCallerParamMappingDefAlias));
  if (!prototype) throw Exception("Не найдено описание слоя " + std::string(kCallerParamMappingDefAlias));
  const std::string table = prototype->GetDescription()->GetTableName();
  const std::string column = GetFieldDBName(kCallerParamMappingDefAlias, "СтрокаИсточника");
  TSqlNamer namer = DatabaseSqlNamer(ExtManager()->GetQueryManager());
  std::vector<Variant> values{Variant(columns)};
  // Marks and values grow together, behind the new column text. For ids "12,15" the marks are
  // "?,?" and the values are columns, 12, 15, which fits the statement because SET comes before
  // WHERE.
  std::string marks;
  for (const std::string& id : Split(ids, ',', true, true)) {
    marks += marks.empty() ? "?" : ",?";
    values.emplace_back(static_cast<long long>(std::stoll(id)));
  }
  statements.Add("UPDATE " + namer(table, "") + " SET " + namer(table, column) + "=? WHERE ID in(" + marks + ")",
                 std::move(values));
  return true;
}

// Needs exactly one stored description for the alias and raises otherwise, before a descriptor is
// touched. A mapping without items returns earlier with an empty result.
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
  // The list holds a name and its columns by turns, hence the step of two; a lone last entry is
  // ignored.
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
    const std::string& field = items[i];
    const std::string& columns = items[i + 1];
    AddDescriptorParamStatements(alias, field, columns, names, statements);
    // An enabled extension has taken the new column, so the layer's own description stays as it
    // is. The parameter statements have no such effect: they are queued whichever way this test
    // goes.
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
