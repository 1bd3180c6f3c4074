/*
 * Saves rows of layers into a shared backup table under a copy id, opens a copy as a layer,
 * compares it with the current rows and writes chosen rows back. CreateBackupLayer is the base: it
 * clones a layer's description, points it at the backup table and stores the field-to-column
 * mapping with the copy or reads it back. Backups_ApplyBackupToLayer lays a copy over the current
 * rows and gives them a status, which the comparison counts, the grid colours and the restore
 * turns into pending changes. Whole copies and restores run between BeginUpdates and EndUpdates,
 * so a failure rolls them back.
 */
#include "lib/admin/LayerBackup.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>

#include "lib/admin/AppTypeChecks.h"
#include "lib/admin/ComponentChanges.h"
#include "lib/admin/LayerDataTransfer.h"
#include "lib/dataaccess/LayerDataAccess.h"
#include "lib/dataaccess/RefCheckQueries.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/layer/LayerDetails.h"
#include "lib/layer/LayerFieldTypes.h"
#include "lib/layer/LayerRecordLinks.h"
#include "platform/host/Dialogs.h"
#include "lib/dataaccess/BlobQueries.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/GroupDataSet.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/layer/SystemFields.h"
#include "platform/controls/Forms.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/grid/Grid.h"
#include "platform/host/DbProject.h"
#include "platform/host/Progress.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"
#include "platform/text/Words.h"

namespace vt {

namespace {

constexpr const char* kBkUnit = kDeveloperInterfaceUnit;
constexpr const char* kBkWho = "Резервное копирование";
constexpr const char* kBkCaptionVar = "Backup_IsCaption";
constexpr const char* kBkSourceLayerVar = "Backup_SourceLayer";
constexpr const char* kBkStatusField = "Backup_СтатусИД";
constexpr const char* kBkCaptionContextField = "Backup_КонтекстЗаголовка";
// Detail layers opened as sources share the run's stack with the backup layers, which are kept
// under the bare alias of their source. The prefix keeps the two kinds of entry apart when a layer
// is both copied and used as a detail.
constexpr const char* kBkDetailSourcePrefix = "DetailSource:";
// Progress positions are parts of this range. With 4 layers TBackupLayersController gives each a
// step of 1000 / 4 = 250.
constexpr int kBkProgressRange = 1000;

// BkColumns of a table of its own that hold system values of the backup.
const char* const kBkReservedFirst = "ID,TaskRef,LayerVersion,FacialAccCls,OwnerUser,ExecuterUser,RVersion,DocStateRef";
// Both lists are reserved only when the source layer has a table of its own. A stored field whose
// column bears one of these names then has to move to another column, unless its role is 0.
const char* const kBkReservedSecond =
    "BudgetRef,LayerRef,UpdateRecordIndex,UpdateGroupIndex,UpdateStatus,CreateDate,UpdateDate,AcceptDate,RejectDate,"
    "DateOpen,DateClose,RejectCause,LockStatus,LockInfo,NaturalKey,CreaterUser,UpdaterUser,CRYPTOSTATUS,SenderID,"
    "SenderRecordID,SenderID_forCheck";
// BkColumns of LayerData_Backup that keep the backup's own values: never
// offered to a field.
const char* const kBkBackupOwnColumns = "ID,SourceID,DocumentID,LayerRef,OwnerUser,BackupDate,NaturalKey";

Ptr<TLayersManager> BkManager() {
  Ptr<TLayersManager> m = FindLayersManager();
  if (!m) throw Exception(std::string(kBkWho) + ": нет менеджера слоёв");
  return m;
}

Ptr<TQueryManager> BkQueries() {
  Ptr<TQueryManager> qm = BkManager()->GetQueryManager();
  if (!qm) throw Exception(std::string(kBkWho) + ": нет соединения с базой данных");
  return qm;
}

// Answers the layer created but not opened, since callers differ in whether they open it with a
// context, without one, or empty. The caller releases it with BkFinalizeLayer.
Ptr<ILayer> BkNewLayer(const std::string& alias) {
  Ptr<ILayer> layer;
  BkManager()->CreateLayer(Variant(alias), 0, layer);
  if (!layer) throw Exception(std::string(kBkWho) + ": не удалось создать слой " + alias);
  return layer;
}

// Swallows exceptions because it runs in guard destructors and in catch blocks, where a second
// exception would end the process or hide the first one. Nil is accepted, so guards may be set up
// before their layer exists.
void BkFinalizeLayer(const Ptr<ILayer>& layer) {
  if (!layer) return;
  try {
    if (Ptr<IObject> o = Query<IObject>(Ptr<IInterface>(layer))) o->Finalize();
  } catch (...) {
  }
}

// Null and values that do not convert both become 0. Identifiers, statuses and flags in this unit
// are read this way, so 0 stands for "no value" in the tests that follow.
std::int64_t BkIntOf(const Variant& v) {
  if (v.IsClear()) return 0;
  try {
    return v.AsInt64();
  } catch (...) {
    return 0;
  }
}
std::string BkTextOf(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }
std::int64_t BkIntField(TStaticSet& d, const char* name) {
  TField* f = d.FindField(name);
  return f ? BkIntOf(f->Value()) : 0;
}
std::string BkTextField(TStaticSet& d, const char* name) {
  TField* f = d.FindField(name);
  return f ? BkTextOf(f->Value()) : std::string();
}
// A field the dataset does not have is passed over silently. That lets the same code write to
// descriptions and lists whose sets of columns differ.
void BkSetField(TStaticSet& d, const std::string& name, const Variant& v) {
  if (TField* f = d.FindField(name)) f->SetValue(v);
}

// One field may lie in several columns, named with commas in its DBName. More than one item in the
// result is what marks a field as a long string further down.
std::vector<std::string> BkColumns(const std::string& dbName) { return Split(dbName, ',', true, true); }
bool BkListed(const std::set<std::string>& set, const std::string& name) { return set.count(UpperCase(name)) > 0; }
// Names go in upper case because BkListed looks them up in upper case; a name inserted as it
// stands would not be found again.
void BkAddAll(std::set<std::string>& set, const std::string& list) {
  for (const std::string& c : BkColumns(list)) set.insert(UpperCase(c));
}

double BkNowDayNumber() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// The condition is never true, so the query brings no rows and serves only to learn the names,
// types and sizes of the table's columns.
std::vector<TDbColumn> BkTableShape(TImplQueryManager& qm, const std::string& sqlTable) {
  qm.ResetParams();
  qm.ProcessQuery(true, "SELECT * FROM " + sqlTable + " WHERE 2=1");
  return qm.GetSourceColumns();
}

bool BkHasColumn(const std::vector<TDbColumn>& shape, const std::string& name) {
  for (const TDbColumn& c : shape)
    if (SameText(c.Name, name)) return true;
  return false;
}

// The progress the bag holds, nil when none.
Ptr<IProgress> BkProgressOf(const Variant& v) { return v.IsInterface() ? v.AsItf<IProgress>() : nullptr; }

// Finishes the progress before raising, so the window does not stay behind. The exception is what
// makes TBackupLayersController roll the copy back.
void BkCheckCancel(IProgress* progress) {
  if (progress && progress->Cancelled()) {
    progress->Finish();
    throw Exception(kBackupCancelledMessage);
  }
}

Ptr<ILayer> BkLayerOf(const Variant& v) { return v.IsInterface() ? v.AsItf<ILayer>() : nullptr; }

// Whether some description of the system has the identifier.
bool BkDescriptionExists(std::int64_t id) {
  // The list of descriptions in memory is asked first. Only when it does not know the id is the
  // table queried, which also finds a description the list does not hold.
  Ptr<TStaticSet> all = BkManager()->GetLayersDescription();
  if (all && all->Active() && all->FindField("ID") && all->LocateInt("ID", id)) return true;
  Ptr<TQueryManager> qm = BkQueries();
  qm->ResetParams();
  qm->CheckParamData("", TDbFieldType::Integer, 0, Variant(static_cast<long long>(id)));
  qm->ProcessQuery(true, "SELECT COUNT(*) FROM Vozadi WHERE ID=?");
  Ptr<TStaticSet> r = qm->GetSource();
  return r && r->Active() && !r->IsEmpty() && r->FieldCount() > 0 && BkIntOf(r->Fields(0)->Value()) > 0;
}

// Draws generator values until one is no layer description's id, because the value becomes the ID
// of the cloned description and the LayerRef of the copied rows. The number of attempts is
// bounded, so a generator that gives nothing but taken ids ends in an error instead of an endless
// loop.
std::int64_t BkNextBackupLayerId(ILayer& source) {
  for (int attempt = 0; attempt < 100000; ++attempt) {
    std::int64_t b = 0;
    if (Ptr<ILayerCustomizerEx> c = Query<ILayerCustomizerEx>(source.GetCustomizer()))
      b = c->GetGenValue(kBackupGenerator, 1);
    else
      b = NextGeneratorValue(*BkQueries(), kBackupGenerator, 1);
    if (!BkDescriptionExists(b)) return b;
  }
  throw Exception(std::string(kBkWho) + ": генератор " + kBackupGenerator + " не дал свободного идентификатора");
}

// The pointer is allocated once and not deleted, so no destructor of the cached layer runs at
// program exit. DropAppTypeCache is what releases the layer.
Ptr<ILayer>& BkAppTypesLayer() {
  static Ptr<ILayer>* layer = new Ptr<ILayer>;
  return *layer;
}

// The alias of an applied type, "" when the list has no such row.
std::string BkAppTypeAlias(std::int64_t id) {
  if (id == 0) return {};
  TStaticSet* list = GetAppTypeCache();
  if (!list || !list->Active() || !list->FindField("ID")) return {};
  // The list is shared, so its current row is kept and put back after the search; a caller walking
  // the list would otherwise lose its place.
  TRecordBuffer keep = list->CurrentBuffer();
  std::string r;
  if (list->LocateInt("ID", id)) r = BkTextField(*list, "АлиасТипа");
  list->SetCurrentBuffer(keep);
  return r;
}

// Turns the alias stored with a copy back into the id the type has in this database. 0 means the
// alias is unknown here, and CreateBackupLayer then leaves the field's type as it was stored. The
// search moves the shared list's current row.
std::int64_t BkAppTypeByAlias(const std::string& alias) {
  TStaticSet* list = GetAppTypeCache();
  if (!list || !list->Active()) return 0;
  for (list->First(); !list->Eof(); list->Next())
    if (SameText(BkTextField(*list, "АлиасТипа"), alias)) return BkIntField(*list, "ID");
  return 0;
}

// The row of the field description with that name (case-insensitive).
bool BkFindFieldRow(TStaticSet& fd, const std::string& name) {
  // On success the view stays on the row found, and callers rely on it: they call Edit or read
  // fields right after. A search for another name moves the view away, so values needed later must
  // be taken first.
  for (fd.First(); !fd.Eof(); fd.Next())
    if (SameText(BkTextField(fd, "FieldName"), name)) return true;
  return false;
}

// Adds a field with role 0 bound to the column. It does not look for an existing row of that name,
// so callers check first where the source layer may already have the field.
void BkAppendField(TStaticSet& fd, std::int64_t layerId, const std::string& name, const std::string& label,
                 const std::string& column, bool hidden) {
  fd.Append();
  BkSetField(fd, "RecordIndex", Variant(static_cast<long long>(layerId)));
  BkSetField(fd, "FieldName", Variant(name));
  BkSetField(fd, "DisplayLabel", Variant(label));
  BkSetField(fd, "DBName", Variant(column));
  BkSetField(fd, "FieldType", Variant(1));
  BkSetField(fd, "FieldRole", Variant(0));
  BkSetField(fd, "SaveIntoDB", Variant(1));
  if (hidden) BkSetField(fd, "Hidden", Variant(1));
  fd.Post();
}

// Deletes the rows of the view that answer yes (buffers taken first: a
// deleted row may stay in a view that shows every row).
void BkDeleteRows(TStaticSet& d, const std::function<bool()>& doomed) {
  std::vector<TRecordBuffer> rows;
  for (d.First(); !d.Eof(); d.Next())
    if (doomed()) rows.push_back(d.CurrentBuffer());
  // A buffer the view no longer accepts is skipped, and so is a row already marked as deleted, so
  // no row is deleted twice.
  for (TRecordBuffer b : rows)
    if (d.SetCurrentBuffer(b) && d.UpdateStatus() != usDeleted) d.Delete();
}

std::string BkSqlComment(const std::string& text) { return ReplaceAll(ReplaceAll(text, "*/", "* /"), "/*", "/ *"); }

// Gives the day number as "dd.mm.yyyy hh:mm:ss", for instance "05.03.2020 09:07:00". For a
// four-digit year that is 19 characters, which fits the 30 declared for the BackupDate parameter;
// milliseconds are dropped.
std::string BkDateTimeText(double day) {
  int y, m, d, h, n, s, ms;
  DecodeDate(day, y, m, d);
  DecodeTime(day, h, n, s, ms);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", d, m, y, h, n, s);
  return buf;
}

}  // namespace

// ---- helpers -------------------------------------------------------------------

std::string AggregSetToStr(int kinds) {
  // Each of the four low bits names one kind, in the order of the array. For kinds = 5 bits 0 and
  // 2 are set and the result is "Объект, Владелец". Higher bits are ignored and 0 gives an empty
  // string.
  static const char* const kNames[4] = {"Объект", "Элемент", "Владелец", "Контекст"};
  std::string r;
  for (int i = 0; i < 4; ++i)
    if (kinds & (1 << i)) {
      if (!r.empty()) r += ", ";
      r += kNames[i];
    }
  return r;
}

// Alias "A" and copy 12 give "A[резервная копия 12 ]", with the space before the bracket. The id
// in the text keeps backup layers of the same source in different copies apart by name.
std::string BackupLayerAlias(const std::string& alias, std::int64_t copyId) {
  return alias + "[резервная копия " + std::to_string(copyId) + " ]";
}

// Opens the list on the first call and keeps it until DropAppTypeCache. The dataset belongs to the
// cached layer, so the pointer must not be used after the cache is dropped, and its current row is
// shared by its users.
TStaticSet* GetAppTypeCache() {
  Ptr<ILayer>& layer = BkAppTypesLayer();
  if (!layer) {
    layer = BkNewLayer(kAppTypesListAlias);
    layer->Open(nullptr, false);
  }
  return layer->GetData();
}

// The cache is emptied before the layer is finalized, so a call that reaches the cache meanwhile
// finds it empty, not a layer half gone. Dropping an empty cache does nothing.
void DropAppTypeCache() {
  Ptr<ILayer> layer = BkAppTypesLayer();
  BkAppTypesLayer() = nullptr;
  BkFinalizeLayer(layer);
}

// ---- the backup layer ------------------------------------------------------------

Ptr<ILayer> CreateBackupLayer(ILayer& source, std::int64_t copyId, bool openOnly, bool& isCaption) {
  // There are three outcomes. A copy that holds a field list for this exact alias has the list
  // applied to the clone; without one, openOnly gives nil; otherwise a new mapping is worked out
  // and stored with the copy. isCaption is an output in the first case and an input in the last.
  // The layer answered is not opened yet.
  Ptr<ILayerDescription> sourceDescription = source.GetDescription();
  if (!sourceDescription) throw Exception(std::string(kBkWho) + ": у слоя нет описания");
  const std::string alias = source.GetAlias();
  const std::string sourceTable = sourceDescription->GetTableName();
  const bool sharedTable = IsTableOfLayerDataClass(sourceTable);
  // The changes below go into this clone, so the source layer goes on working with its own table
  // and columns.
  Ptr<ILayerDescription> description = sourceDescription->CloneDescription();
  Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription();
  TStaticSet* fdp = fields ? fields->GetData() : nullptr;
  TStaticSet* rows = description->GetData();
  if (!fdp || !rows) throw Exception(std::string(kBkWho) + ": у слоя " + alias + " нет описания полей");
  TStaticSet& fd = *fdp;
  // A filter or view left on the field description would hide rows, and the hidden fields would
  // silently be missing from the copy.
  fd.ResetView(vrAll);
  fd.SetUpdateRecordTypes(rtAllButDeleted);

  // The stored field list of the layer in this copy (names compared equal).
  Ptr<ILayer> list = BkNewLayer(kBackupLayersAlias);
  // Releases the list on each way out, including the early nil for openOnly and the exception when
  // no column fits.
  struct TListGuard {
    Ptr<ILayer> l;
    ~TListGuard() { BkFinalizeLayer(l); }
  } listGuard{list};
  Ptr<IVariables> context = NewPlainVariables();
  context->SetValue("$Layer.DocumentID", Variant(static_cast<long long>(copyId)));
  context->SetValue("$Layer.LayerAlias", Variant(alias));
  list->Open(context, false);
  TStaticSet& stored = *list->GetData();
  // The query may compare without regard to case: only the exact alias counts.
  BkDeleteRows(stored, [&] { return BkTextField(stored, "LayerAlias") != alias; });
  // Makes the deletion final in memory only. Without it the rows would stay pending, and the later
  // commit of the list would delete the field list of another alias from the database.
  stored.CommitUpdates();

  std::int64_t b = 0;
  bool longStrings = false;
  if (!stored.IsEmpty()) {
    stored.First();
    // RecordIndex holds the backup layer id chosen when the copy was made. It has to be used
    // again, because the copied rows carry it in LayerRef and are read by it.
    b = BkIntField(stored, "RecordIndex");
    isCaption = BkIntField(stored, "ЗаголовокВКопии") > 0;
    // The current fields with roles 1 and 2 give way to those stored with the copy, so a field
    // added to the layer since then does not read a column the copy did not fill. Fields with
    // other roles stay as they are now.
    BkDeleteRows(fd, [&] {
      const std::int64_t role = BkIntField(fd, "FieldRole");
      return role == 1 || role == 2;
    });
    fd.CommitUpdates();
    // Stored rows keep the field's name in NaturalKey and the original key in NaturalKeyPos, so
    // the mapping moves NaturalKeyPos back. RecordIndex is set to the backup layer's id to tie the
    // rows to the description.
    fd.GroupData(&stored, "keys=FieldName; insert=true; update=true; default=true; NaturalKey=NaturalKeyPos; RecordIndex=" +
                              std::to_string(b) + ";");
    for (stored.First(); !stored.Eof(); stored.Next()) {
      const std::string name = BkTextField(stored, "FieldName");
      const std::string main = BkTextField(stored, "ГлавноеПолеИмя");
      // Links between fields travel by name, since the ids of field rows may differ now. The id of
      // the main field is read before the second search, because that search moves the view to the
      // dependent field.
      if (!main.empty() && BkFindFieldRow(fd, main)) {
        const Variant mainId = fd.FieldByName("ID")->Value();
        if (BkFindFieldRow(fd, name)) {
          fd.Edit();
          BkSetField(fd, "LinkedField", mainId);
          fd.Post();
        }
      }
      const std::string typeAlias = BkTextField(stored, "ПрикладнойТипНазвание");
      // The applied type also travels by name. An alias unknown in this database, or a field that
      // is no longer listed, leaves the row unchanged.
      if (!typeAlias.empty())
        if (const std::int64_t typeId = BkAppTypeByAlias(typeAlias); typeId != 0 && BkFindFieldRow(fd, name)) {
          fd.Edit();
          BkSetField(fd, "FIELDTYPEREF", Variant(static_cast<long long>(typeId)));
          BkSetField(fd, "FieldType", Variant(21));
          fd.Post();
        }
    }
    for (fd.First(); !fd.Eof(); fd.Next())
      if (IsStoredFieldRole(static_cast<int>(BkIntField(fd, "FieldRole"))) && BkColumns(BkTextField(fd, "DBName")).size() > 1)
        longStrings = true;
  } else if (openOnly) {
    // Nil tells callers that the copy does not hold this layer, which they treat as nothing to
    // open or compare and not as an error.
    return nullptr;
  } else {
    // A new backup layer: fit the stored fields onto columns of the table.
    Ptr<TQueryManager> qm = BkQueries();
    const std::vector<TDbColumn> shape = BkTableShape(*qm, kBackupTable);
    // The two sets differ in use: columns in used may not be offered as a replacement, while
    // columns in reserved must also be given up by a field that has them now, unless its role is
    // 0.
    std::set<std::string> used, reserved;
    // Columns of later fields are collected before the first replacement is sought. Otherwise an
    // early field could be moved onto a column that a later field still keeps.
    for (fd.First(); !fd.Eof(); fd.Next())
      if (BkIntField(fd, "FieldRole") < 3) BkAddAll(used, BkTextField(fd, "DBName"));
    BkAddAll(used, kBkBackupOwnColumns);
    if (!sharedTable) {
      BkAddAll(reserved, kBkReservedFirst);
      BkAddAll(reserved, kBkReservedSecond);
      used.insert(reserved.begin(), reserved.end());
    }
    for (fd.First(); !fd.Eof(); fd.Next()) {
      const int role = static_cast<int>(BkIntField(fd, "FieldRole"));
      const std::string dbName = BkTextField(fd, "DBName");
      const std::string name = BkTextField(fd, "FieldName");
      if (!IsStoredFieldRole(role) || IsBlobSlotColumn(dbName) || Trim(dbName).empty()) continue;
      // The backup's own columns of a table of its own are set below.
      if (!sharedTable && (SameText(name, "ID") || SameText(name, "LayerRef") || SameText(name, "OwnerUser"))) continue;
      std::vector<std::string> cols = BkColumns(dbName);
      const int n = static_cast<int>(cols.size());
      if (n > 1) longStrings = true;
      bool changed = false;
      for (std::string& c : cols) {
        // A column stays when the backup table has it and it is not reserved. A field with role 0
        // may even keep a reserved one, but still has to move when the backup table lacks the
        // column.
        if (BkHasColumn(shape, c) && (!BkListed(reserved, c) || role == 0)) continue;
        std::string replacement;
        // Each column must hold its share of the field: a size of 500 over two columns asks for at
        // least 250 in each. The max keeps the divisor from being 0.
        const int minSize = static_cast<int>(BkIntField(fd, "FieldSize")) / std::max(n, 1);
        for (const TDbColumn& col : shape)
          if (!BkListed(used, col.Name) &&
              DBFieldFitsForLayerField(col.Name, static_cast<int>(col.FieldType), col.Size,
                                       static_cast<int>(BkIntField(fd, "FieldType")), minSize)) {
            replacement = col.Name;
            break;
          }
        if (replacement.empty())
          throw Exception("Не удалось подобрать замену полям БД " + dbName + " для поля " + name + " слоя " + alias);
        c = replacement;
        // Marking the column as taken at once keeps the next part of the same field, and the
        // fields after it, from getting it too.
        used.insert(UpperCase(replacement));
        changed = true;
      }
      if (changed) {
        fd.Edit();
        BkSetField(fd, "DBName", Variant(Join(cols, ",")));
        // A moved field with role 0 becomes role 2, because only roles 1 and 2 are written to the
        // stored list below. Without that the new column would be unknown when the copy is opened
        // again.
        if (role == 0) BkSetField(fd, "FieldRole", Variant(2));
        fd.Post();
      }
    }
    b = BkNextBackupLayerId(source);

    // Store the field list with the copy.
    const std::int64_t listId = list->GetLayerID();
    for (fd.First(); !fd.Eof(); fd.Next()) {
      const std::int64_t role = BkIntField(fd, "FieldRole");
      if (role != 1 && role != 2) continue;
      // Finding the name of the linked main field moves the view, so the row is kept here and set
      // again before the loop goes on.
      const TRecordBuffer at = fd.CurrentBuffer();
      stored.Append();
      for (int i = 0; i < stored.FieldCount(); ++i) {
        TField* f = stored.Fields(i);
        static const std::set<std::string> kOwn = {"ID", "LAYERREF", "NATURALKEY", "RECORDINDEX"};
        // These four columns identify a row of the stored list itself. Copying them from the field
        // description would give it the identity of another record; they are left alone or set by
        // hand below.
        if (kOwn.count(UpperCase(f->FieldName()))) continue;
        if (TField* from = fd.FindField(f->FieldName())) f->SetValue(from->Value());
      }
      BkSetField(stored, "LayerRef", Variant(static_cast<long long>(listId)));
      BkSetField(stored, "LayerAlias", Variant(alias));
      // The original NaturalKey is moved aside to NaturalKeyPos and the field's name takes its
      // place. Opening the copy reverses this exchange.
      BkSetField(stored, "NaturalKeyPos", fd.FieldByName("NaturalKey")->Value());
      BkSetField(stored, "NaturalKey", fd.FieldByName("FieldName")->Value());
      BkSetField(stored, "OWNERUSER", Variant(0));
      BkSetField(stored, "RecordIndex", Variant(static_cast<long long>(b)));
      BkSetField(stored, "DocumentID", Variant(static_cast<long long>(copyId)));
      BkSetField(stored, "ЗаголовокВКопии", Variant(isCaption ? 1 : 0));
      const std::int64_t linked = BkIntField(fd, "LinkedField");
      const std::int64_t typeRef = BkIntField(fd, "FIELDTYPEREF");
      std::string mainName, typeAlias;
      if (linked != 0 && fd.LocateInt("ID", linked)) mainName = BkTextField(fd, "FieldName");
      fd.SetCurrentBuffer(at);
      if (typeRef != 0) typeAlias = BkAppTypeAlias(typeRef);
      if (!mainName.empty()) BkSetField(stored, "ГлавноеПолеИмя", Variant(mainName));
      if (!typeAlias.empty()) BkSetField(stored, "ПрикладнойТипНазвание", Variant(typeAlias));
      stored.Post();
    }
    list->Commit(true);
  }

  // The description of the backup layer.
  const std::string backupAlias = BackupLayerAlias(alias, copyId);
  // The backup alias is longer than the source's, so the Alias column is widened when it is too
  // short. The length is counted in characters and not in bytes, which matters for Cyrillic names.
  if (auto* group = dynamic_cast<TGroupDataSet*>(description.get())) {
    TField* a = rows->FindField("Alias");
    const int length = static_cast<int>(Utf8Length(backupAlias));
    if (a && a->Size() > 0 && a->Size() < length) group->EnlargeStrField(a, length);
  }
  rows->First();
  rows->Edit();
  BkSetField(*rows, "TableName", Variant(std::string(kBackupTable)));
  BkSetField(*rows, "ReadOnly", Variant(1));
  // The id, the TableName and the RecordIndex of the field rows must change together: the layer
  // reads its rows of the shared table by LayerRef, and that is compared with this id.
  BkSetField(*rows, "ID", Variant(static_cast<long long>(b)));
  BkSetField(*rows, "Alias", Variant(backupAlias));
  rows->Post();
  for (fd.First(); !fd.Eof(); fd.Next()) {
    fd.Edit();
    BkSetField(fd, "RecordIndex", Variant(static_cast<long long>(b)));
    fd.Post();
  }
  if (!sharedTable) {
    // A table of its own may have no LayerRef, but the backup table holds rows of many layers and
    // needs it. An existing field of that name is rebound to the column; otherwise a hidden one is
    // added.
    if (BkFindFieldRow(fd, "LayerRef")) {
      fd.Edit();
      BkSetField(fd, "FieldRole", Variant(0));
      BkSetField(fd, "DBName", Variant(std::string("LayerRef")));
      BkSetField(fd, "SaveIntoDB", Variant(1));
      fd.Post();
    } else {
      BkAppendField(fd, b, "LayerRef", "LayerRef", "LayerRef", true);
    }
    if (!BkFindFieldRow(fd, "OwnerUser")) BkAppendField(fd, b, "OwnerUser", "OwnerUser", "OwnerUser", true);
  }
  // In the backup layer the field "ID" shows the id of the source record, taken from the column
  // SourceID. The backup row's own id is offered as Backup_RecordID below, so comparing by "ID"
  // matches copied rows with current ones.
  if (BkFindFieldRow(fd, "ID")) {
    fd.Edit();
    BkSetField(fd, "FieldRole", Variant(2));
    BkSetField(fd, "DBName", Variant(std::string("SourceID")));
    fd.Post();
  }
  BkAppendField(fd, b, "Backup_RecordID", "ID записи в копии", "ID", false);
  BkAppendField(fd, b, "Backup_DocumentID", "ИД резервной копии", "DocumentID", false);

  Ptr<ILayer> layer;
  BkManager()->CreateLayer(description, layer);
  if (!layer) return nullptr;
  // The rows of all copies share the table: each backup layer reads its own
  // by LayerRef, as the layers of the shared tables do.
  if (auto* own = dynamic_cast<TLayer*>(layer.get())) own->SetLayerDataClassOverride(1);
  layer->SetLayerOptions(97);
  // Insert queries are needed only by a layer that will be written; one opened for reading gets
  // none. The long-string step is added only if some stored field lies in more than one column.
  if (!openOnly) {
    layer->ConnectController(kInsertQueriesEvent, Make<TCreateInsertQueryForLayer>());
    if (longStrings) layer->ConnectController(kInsertQueriesEvent, Make<TModifyQueryForLongStrings>());
  }
  // Drops the steps listening to this event, so they do not run over the values of the copy. For a
  // source with a table of its own one step, found under the natural-key class name, is connected
  // again.
  if (Ptr<IControllerDelegate> d = layer->GetDelegate(kCalcPipelineDescriptionEvent)) d->ClearListeners();
  if (!sharedTable)
    if (TLayerHandlerCreator creator = GetLayerHandlerCreator(kSetCalculateNaturalKeyOnPumpRecordClass))
      if (Ptr<IController> step = creator(*layer)) layer->ConnectController(kCalcPipelineDescriptionEvent, step);
  // The flag is kept in the layer's context so that code that gets only the layer can still tell
  // whether it was copied as a caption.
  if (Ptr<IVariables> c = layer->GetContextParams()) c->SetValue(kBkCaptionVar, Variant(isCaption));
  return layer;
}

std::vector<std::size_t> BackupLayerRecords(TStaticSet& backupData, ILayer& backupLayer, std::int64_t copyId,
                                            ILayer& source) {
  // Copies rows within the database by INSERT … SELECT, so the values do not travel through the
  // program. backupData supplies just the source ids of its newly inserted rows. The result lists
  // the number of ids in each statement and is empty when there is nothing to copy.
  std::vector<std::size_t> chunks;
  std::vector<Variant> ids;
  TField* idField = backupData.FindField("ID");
  if (!idField) return chunks;
  // The caller's view is put back on success and on failure alike, so this scan of all rows leaves
  // no trace in its filter or position.
  backupData.PushView();
  try {
    backupData.ResetView(vrAll);
    backupData.SetUpdateRecordTypes(rtAllButDeleted);
    // Rows saved by an earlier pass are no longer marked as inserted. When a layer is met again as
    // a detail, just the rows added since then are copied.
    for (backupData.First(); !backupData.Eof(); backupData.Next())
      if (backupData.UpdateStatus() == usInserted && !idField->IsNull()) ids.push_back(idField->Value());
  } catch (...) {
    backupData.PopView();
    throw;
  }
  backupData.PopView();
  if (ids.empty()) return chunks;

  Ptr<ILayerDescription> sd = source.GetDescription(), bd = backupLayer.GetDescription();
  Ptr<ILayerFieldsDescription> sf = sd->GetFieldsDescription(), bf = bd->GetFieldsDescription();
  TStaticSet& sfd = *sf->GetData();
  TStaticSet& bfd = *bf->GetData();
  Ptr<TQueryManager> qm = BkQueries();
  TSqlNamer namer = DatabaseSqlNamer(qm);
  const std::string sourceTable = namer(sd->GetTableName(), "");
  const std::string backupTable = namer(kBackupTable, "");

  std::vector<std::string> c, e;
  // These four are not taken from the field lists, because the fixed expressions below supply
  // them. Listing them here as well would name a column twice in the INSERT.
  static const std::set<std::string> kSkipped = {"OWNERUSER", "ID", "SOURCEID", "LAYERREF"};
  for (sfd.First(); !sfd.Eof(); sfd.Next()) {
    const int role = static_cast<int>(BkIntField(sfd, "FieldRole"));
    const std::string name = BkTextField(sfd, "FieldName");
    const std::string from = BkTextField(sfd, "DBName");
    if (!IsStoredFieldRole(role) || IsBlobSlotColumn(from) || Trim(from).empty() || kSkipped.count(UpperCase(name)))
      continue;
    if (!BkFindFieldRow(bfd, name)) continue;
    const std::vector<std::string> to = BkColumns(BkTextField(bfd, "DBName")), fromCols = BkColumns(from);
    // Columns are paired by position, so a field whose two lists differ in length cannot be
    // matched and is left out.
    if (to.size() != fromCols.size()) continue;
    // A column that two fields of the source share is written once.
    for (std::size_t i = 0; i < to.size(); ++i) {
      const std::string column = namer(kBackupTable, to[i]);
      bool seen = false;
      for (const std::string& had : c) seen = seen || SameText(had, column);
      if (seen) continue;
      c.push_back(column);
      e.push_back(namer(sd->GetTableName(), fromCols[i]));
    }
  }
  // The two lists must stay in step: the n-th expression fills the n-th column. The three question
  // marks come before those of the id list, so their parameters are added first, in the order
  // LayerRef, DocumentID, BackupDate. The CASTs give them a type, which a bare question mark in a
  // SELECT list lacks.
  c.insert(c.end(), {"OwnerUser", "SourceID", "LayerRef", "DocumentID", "BackupDate"});
  e.insert(e.end(), {"0", "ID", "CAST(? AS INTEGER)", "CAST(? AS INTEGER)", "CAST(? AS VARCHAR(30))"});
  const std::string head = "/*Резервное копирование слоя " + BkSqlComment(source.GetAlias()) + " */\r\nINSERT INTO " +
                           backupTable + " (" + Join(c, ",") + ")\r\nSELECT " + Join(e, ",") +
                           "\r\n FROM " + sourceTable + "\r\n WHERE ID in (";
  // Taken once before the loop, so rows of one call carry the same time even when they go out in
  // several statements.
  const std::string date = BkDateTimeText(BkNowDayNumber());
  // The ids go in portions of kBackupChunk, which bounds the length of the IN list. For a chunk
  // size k and 2k + 1 ids there are three statements, with k, k and 1 ids.
  for (std::size_t at = 0; at < ids.size(); at += kBackupChunk) {
    const std::size_t n = std::min(kBackupChunk, ids.size() - at);
    std::string marks;
    for (std::size_t i = 0; i < n; ++i) marks += i ? ",?" : "?";
    qm->ResetParams();
    qm->CheckParamData("", TDbFieldType::Integer, 0, Variant(static_cast<long long>(backupLayer.GetLayerID())));
    qm->CheckParamData("", TDbFieldType::Integer, 0, Variant(static_cast<long long>(copyId)));
    qm->CheckParamData("", TDbFieldType::String, 30, Variant(date));
    for (std::size_t i = 0; i < n; ++i) qm->CheckParamData("", TDbFieldType::Integer, 0, ids[at + i]);
    qm->ProcessQuery(false, head + marks + ")");
    chunks.push_back(n);
  }
  return chunks;
}

// ---- one layer -------------------------------------------------------------------

void TBackupLayerDataController::BackupLayer(ILayer& layer, const TRun& run, double step, double start,
                                             bool perRecord, bool isCaption) {
  // Copies the rows of the layer and then calls itself for its details. The first half of step
  // covers the rows and the second half the details. perRecord asks for the details of each row
  // separately; isCaption is stored with the field list when this call creates the backup layer.
  TStaticSet* src = layer.GetData();
  if (!src) return;
  bool modified = false;
  // The extensions change rows in memory and mark them. One marked row is enough to set modified,
  // which later sends the marked rows out of memory and not by a copy from the source table.
  if (run.Extensions) {
    Ptr<IController> apply = CreateController(kApplyExtensionsController);
    Ptr<IParamValues> bag = NewParams({{kLayerParam, Variant(Ptr<IInterface>(static_cast<IInterface*>(&layer)))},
                                       {"ОтметитьИзменения", true}});
    apply->Perform(bag.get());
    if (TField* mark = src->FindField("Extensions_RecordModified"))
      for (src->First(); !src->Eof() && !modified; src->Next()) modified = BkIntOf(mark->Value()) == 1;
  }

  const std::string alias = layer.GetAlias();
  // One backup layer serves an alias for the whole run. A layer met again, say as a detail of the
  // next row, adds to the same one, so its column mapping is worked out and stored just once.
  Ptr<ILayer> backup = BkLayerOf(run.Stack->Value(alias));
  if (!backup) {
    bool caption = isCaption;
    backup = CreateBackupLayer(layer, run.CopyID, false, caption);
    if (!backup) return;
    backup->OpenEmpty();
    run.Stack->SetValue(alias, Variant(Ptr<IInterface>(backup)));
  }
  TStaticSet* data = backup->GetData();

  // The rows in memory first.
  auto scratch = Make<TStaticSet>();
  // Working on a second dataset lets the filter and the deletions below leave the rows, view and
  // position of the source layer alone.
  scratch->AssignFields(*src);
  scratch->Open();
  scratch->GroupData(src, "keys=*;default=true;insert=true;update=true;");
  if (TField* id = scratch->FindField("ID")) {
    // A row without an ID has no source record to refer to and could not be matched later, so it
    // is not copied.
    BkDeleteRows(*scratch, [&] { return id->IsNull(); });
    scratch->CommitUpdates();
  }
  // Keyed by ID with insert on and update off, so a row already gathered through another caption
  // row is not added twice. For copy 12 and backup layer 40 the loop adds
  // "Backup_DocumentID=12;LayerRef=40;OwnerUser=0;", leaving out fields the dataset lacks.
  std::string mapping = "keys=ID; insert=true; update=false; default=true;";
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::int64_t>>{
           {"Backup_DocumentID", run.CopyID}, {"LayerRef", backup->GetLayerID()}, {"OwnerUser", 0}})
    if (data->FindField(name)) mapping += name + "=" + std::to_string(value) + ";";
  mapping += " $updatestatus=2;";
  if (modified) {
    scratch->SetFilter("Extensions_RecordModified=1");
    scratch->SetFiltered(true);
    // Rows changed by extensions exist in that form only in memory, so they are saved from there
    // first. After the commit they no longer count as inserted, and neither the second grouping
    // nor BackupLayerRecords writes them again with the values of the table.
    data->GroupData(scratch.get(), mapping);
    backup->Commit(true);
    scratch->SetFiltered(false);
  }
  data->GroupData(scratch.get(), mapping);

  // Then into the table.
  if (layer.IsCalculatedLayer()) {
    // A calculated layer is written from memory. The copy inside the database is used only when
    // both layers name the same database, because one statement has to reach both tables.
    backup->Commit(true);
  } else if (SameText(backup->GetDescription()->GetDbName(), layer.GetDescription()->GetDbName())) {
    BackupLayerRecords(*data, *backup, run.CopyID, layer);
    // The statements have already written these rows. Clearing their marks keeps a later commit of
    // this backup layer from inserting them a second time.
    data->CommitUpdates();
  } else {
    backup->Commit(true);
  }
  if (run.Progress) {
    run.Progress->SetPosition(static_cast<std::int64_t>(start + step / 2), kBkProgressRange);
    BkCheckCancel(run.Progress.get());
  }

  if (run.DetailKinds == 0) return;
  auto* own = dynamic_cast<TLayer*>(&layer);
  if (!own) return;
  const std::vector<std::string> names = Split(own->GetDetailsNamesText(run.DetailKinds), ',', true, true);
  if (names.empty()) return;
  // With no rows there is nothing to filter the details by, so an empty layer copied row by row
  // ends here.
  if (perRecord && src->IsEmpty()) return;
  Ptr<ILayerFieldsDescription> fields = layer.GetDescription()->GetFieldsDescription();
  const double rowCount = std::max(1, src->RecordCount());
  // Half of the step is spread over rows and details. With a step of 250, 5 details and 10 rows
  // one detail of one row moves the position by 250 / 10 / 10 = 2.5.
  const double share = step / (2.0 * static_cast<double>(names.size())) / rowCount;
  double position = start + step / 2;
  src->First();
  while (!src->Eof()) {
    // The current row is remembered because opening, filtering and copying details may move the
    // source's view; both the filter and the next step of the loop depend on it.
    const TRecordBuffer row = src->CurrentBuffer();
    for (const std::string& name : names) {
      if (!fields->Find(name)) continue;
      const int type = fields->GetFieldType();
      if (run.Progress) {
        run.Progress->SetCaption("Копирование детализации " + name);
        BkCheckCancel(run.Progress.get());
      }
      Ptr<ILayer> detail;
      // For this type the layer is named in the field description, so one opened layer serves all
      // rows. It is kept in the stack under its alias, after a possible replacement, and is
      // filtered for a row when needed.
      if (type == 14) {
        std::string detailAlias = fields->GetClsName();
        if (Ptr<IComponentReplacementService> service = ComponentReplacementService()) {
          bool useOld = false;
          detailAlias = service->GetReplacementFor(detailAlias, useOld);
        }
        detailAlias = Trim(detailAlias);
        const std::string key = kBkDetailSourcePrefix + detailAlias;
        const bool had = run.Stack->Has(key);
        if (!had) {
          Ptr<ILayer> opened = BkNewLayer(detailAlias);
          // A detail with versions is opened in the version and assembly that the layer's own
          // detail has in its context. Turning perRecord on makes the loop visit the remaining
          // rows too and filter the detail for each.
          if (opened->GetDescription() && opened->GetDescription()->GetUseVersions()) {
            Ptr<IVariables> ctx = NewPlainVariables();
            if (Ptr<ILayer> ownDetail = layer.GetDetail(name))
              if (Ptr<IVariables> dc = ownDetail->GetContextParams())
                for (const char* v : {"$Version.ВерсияДанных", "$Version.Сборка"})
                  if (dc->Has(v)) ctx->SetValue(v, dc->Value(v));
            opened->Open(ctx, false);
            perRecord = true;
          } else {
            opened->Open(nullptr, false);
          }
          run.Stack->SetValue(key, Variant(Ptr<IInterface>(opened)));
        }
        // A detail opened earlier and not split by rows has already been copied as a whole, so
        // there is nothing left to add.
        if (had && !perRecord) continue;
        detail = BkLayerOf(run.Stack->Value(key));
        if (detail && perRecord) {
          // The filter takes its values from the caption's current row, so that row has to be set
          // again first.
          src->SetCurrentBuffer(row);
          own->FilterDetailForCaption(*detail, name);
        }
      } else if (type == 19) {
        // Here the detail is asked of the layer itself for the current row, since its alias may
        // differ from row to row. Going through the rows one by one therefore becomes necessary.
        detail = layer.GetDetail(name);
        perRecord = true;
      }
      if (detail && detail->GetData() && !detail->GetData()->IsEmpty()) {
        // The detail starts with perRecord off and decides anew for its own details. What is
        // stored as its caption flag is whether it was filtered by the rows above it.
        BackupLayer(*detail, run, share, position, false, perRecord);
        // The detail layer stays in the stack and is used for the next row, so the filter of this
        // one must not remain on it.
        if (TStaticSet* dd = detail->GetData()) dd->SetFiltered(false);
      }
      position += share;
    }
    // When details are copied as wholes, the pass over the first row has covered them, and the
    // other rows would add nothing.
    if (!perRecord) break;
    src->SetCurrentBuffer(row);
    src->Next();
  }
}

void TBackupLayerDataController::Perform(IParamValues* params) {
  CheckRequiredParams(kBackupLayerDataController, params, {"ИДКопии", "Слой"});
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
  TRun run;
  run.CopyID = BkIntOf(params->Get_Value("ИДКопии"));
  run.Extensions = params->CheckValue("ПрименитьРасширения") && params->Get_Value("ПрименитьРасширения").AsBool();
  run.DetailKinds = params->CheckValue("ВключаяДетализации") ? static_cast<int>(BkIntOf(params->Get_Value("ВключаяДетализации"))) : 0;
  const int type = params->CheckValue("ТипКопии") ? static_cast<int>(BkIntOf(params->Get_Value("ТипКопии"))) : 0;
  const bool perRecord = run.Extensions || type == 1;
  if (params->CheckValue("Стек")) run.Stack = params->Get_Value("Стек").AsItf<IVariables>();
  // A stack passed in belongs to the caller, who finalizes its layers after the last one is
  // copied. A stack made here is emptied here, after success as well as after an exception.
  const bool ownStack = !run.Stack;
  if (ownStack) run.Stack = NewPlainVariables();
  if (params->CheckValue("Прогресс")) run.Progress = BkProgressOf(params->Get_Value("Прогресс"));
  const double step = ParamPresent(params, "Прогресс_Шаг") ? static_cast<double>(BkIntOf(params->Get_Value("Прогресс_Шаг"))) : kBkProgressRange;
  const double start = ParamPresent(params, "Прогресс_Старт") ? static_cast<double>(BkIntOf(params->Get_Value("Прогресс_Старт"))) : 0;
  // Dropping the list of applied types before and after the run makes each run read it afresh and
  // leaves no opened layer behind.
  DropAppTypeCache();
  struct TCacheGuard {
    ~TCacheGuard() { DropAppTypeCache(); }
  } cacheGuard;
  if (run.Extensions)
    if (Ptr<IRefreshable> r = Query<IRefreshable>(CreateController(kApplyExtensionsController))) r->Refresh();
  try {
    BackupLayer(*layer, run, step, start, perRecord, true);
  } catch (...) {
    if (ownStack) {
      for (int i = 0; i < run.Stack->Count(); ++i) BkFinalizeLayer(BkLayerOf(run.Stack->ValueAt(i)));
    }
    throw;
  }
  if (ownStack)
    for (int i = 0; i < run.Stack->Count(); ++i) BkFinalizeLayer(BkLayerOf(run.Stack->ValueAt(i)));
}

// ---- a whole copy ----------------------------------------------------------------

void TBackupLayersController::Perform(IParamValues* params) {
  // Writes the copy's header row and then runs the one-layer controller for each alias, all within
  // one update bracket. The id of the copy is set in the bag only after everything is saved; a
  // failure leaves the parameter unset.
  CheckRequiredParams(kBackupLayersController, params, {"АлиасыСлоев"});
  std::vector<std::string> aliases;
  for (std::string& a : Split(params->AsString("АлиасыСлоев"), ',', true, true))
    if (!Trim(a).empty()) aliases.push_back(Trim(a));
  Ptr<IVariables> version = NewPlainVariables();
  if (ParamPresent(params, "Версия")) version->SetValue("$Version.ВерсияДанных", params->Get_Value("Версия"));
  if (ParamPresent(params, "Сборка")) version->SetValue("$Version.Сборка", params->Get_Value("Сборка"));
  const bool extensions = ParamPresent(params, "ПрименитьРасширения") && params->Get_Value("ПрименитьРасширения").AsBool();
  const int kinds = ParamPresent(params, "ВключаяДетализации") ? static_cast<int>(BkIntOf(params->Get_Value("ВключаяДетализации"))) : 0;
  const int type = ParamPresent(params, "ТипКопии") ? static_cast<int>(BkIntOf(params->Get_Value("ТипКопии"))) : 0;
  std::string label = ParamPresent(params, "НазваниеКопии") ? params->AsString("НазваниеКопии") : std::string();
  // An empty label is asked of the user. Cancelling leaves here, before a layer is opened or an
  // update started, so nothing has to be undone.
  if (label.empty() && !InputQuery("Имя копии", "Введите метку для резервной копии данных", label)) return;

  Ptr<TQueryManager> qm = BkQueries();
  Ptr<IVariables> stack = NewPlainVariables();
  Ptr<IProgress> progress;
  std::int64_t copyId = 0;
  std::vector<Ptr<ILayer>> made;
  // Run on success and on failure. The layers in the stack go first, then the listed source layers
  // and the header. Both containers are cleared, so a second call would find nothing to release.
  auto release = [&] {
    for (int i = 0; i < stack->Count(); ++i) BkFinalizeLayer(BkLayerOf(stack->ValueAt(i)));
    stack->Clear();
    for (const Ptr<ILayer>& l : made) BkFinalizeLayer(l);
    made.clear();
    DropAppTypeCache();
  };
  qm->BeginUpdates();
  try {
    Ptr<ILayer> header = BkNewLayer(kBackupCopiesAlias);
    made.push_back(header);
    header->OpenEmpty();
    TStaticSet& h = *header->GetData();
    h.Append();
    BkSetField(h, "Название", Variant(label));
    BkSetField(h, "Дата", Variant::FromDate(BkNowDayNumber()));
    BkSetField(h, "Тип", Variant(type));
    std::string options;
    // With extensions and kinds = 3 the text is "+Применены расширения" and "+Включая детализации:
    // Объект, Элемент", each ending its own line. Without either option the field is null and not
    // an empty string.
    if (extensions) options += "+Применены расширения\r\n";
    if (kinds > 0) options += "+Включая детализации: " + AggregSetToStr(kinds) + "\r\n";
    BkSetField(h, "Опции", options.empty() ? Variant::Null() : Variant(options));
    h.Post();
    header->Commit(true);
    copyId = BkIntField(h, "ID");

    // One bag serves all aliases and only some of its values change in the loop. The common stack
    // lets the listed layers share backup layers and opened details.
    Ptr<IParamValues> bag = NewParams({{"ИДКопии", Variant(static_cast<long long>(copyId))},
                                       {"ПрименитьРасширения", extensions},
                                       {"Стек", Variant(Ptr<IInterface>(stack))},
                                       {"ВключаяДетализации", kinds},
                                       {"ТипКопии", type}});
    const int count = static_cast<int>(aliases.size());
    if (ParamPresent(params, "ПоказатьПрогресс") && params->Get_Value("ПоказатьПрогресс").AsBool())
      progress = Query<IProgress>(GetProjectProgress());
    if (progress) {
      bag->Set_Value("Прогресс", Variant(Ptr<IInterface>(progress)));
      // Integer division: three layers get 333 each and the last position is 999, after which
      // Finish closes the progress. For a single layer the value is left out and the one-layer
      // controller takes the full range.
      if (count > 1) bag->Set_Value("Прогресс_Шаг", Variant(kBkProgressRange / count));
      progress->Start("Создание резервной копии данных");
      progress->SetPosition(0, kBkProgressRange);
    }
    Ptr<IController> one = CreateController(kBackupLayerDataController);
    for (int i = 0; i < count; ++i) {
      if (progress) progress->SetCaption("Копирование данных слоя: " + aliases[i]);
      Ptr<ILayer> layer = BkNewLayer(aliases[i]);
      made.push_back(layer);
      layer->Open(version, false);
      // A layer without rows is skipped, so no field list is stored for it; opening it from the
      // copy later finds nothing and gives nil.
      if (layer->GetData() && !layer->GetData()->IsEmpty()) {
        bag->Set_Value("Слой", Variant(Ptr<IInterface>(layer)));
        one->Perform(bag.get());
      }
      if (progress) {
        const int position = (kBkProgressRange / count) * (i + 1);
        // Set after a layer is done, as the start of the next one. The first layer runs without it
        // and begins at 0.
        bag->Set_Value("Прогресс_Старт", Variant(position));
        progress->SetPosition(position, kBkProgressRange);
        BkCheckCancel(progress.get());
      }
    }
    // The bag lets go of the last layer before release finalizes it.
    bag->Set_Value("Слой", Variant::Null());
    if (progress) progress->Finish();
    // A false answer means the changes were not stored. Raising inside the try sends this case
    // through the same rollback and release as other failures.
    if (!qm->EndUpdates()) throw Exception(std::string(kBkWho) + ": копия не сохранена");
  } catch (...) {
    if (progress) progress->Finish();
    qm->Rollback();
    // If the rollback leaves the bracket open, it is closed here, so that the updates of later
    // code do not run nested in this failed one.
    if (qm->UpdatesLevel() > 0) qm->EndUpdates();
    release();
    throw;
  }
  release();
  params->Set_Value("ИДКопии", Variant(static_cast<long long>(copyId)));
}

// ---- opening and replacing -------------------------------------------------------

void TBackupLayerCreateController::Perform(IParamValues* params) {
  // The source layer serves only for its description and is not opened. CreateBackupLayer works on
  // a clone, so the source can be finalized at once. "Слой" is set only when the copy holds the
  // layer, and the caller has to open it.
  CheckRequiredParams(kBackupLayerCreateController, params, {"ИДКопии", "Алиас"});
  Ptr<ILayer> source = BkNewLayer(params->AsString("Алиас"));
  bool caption = false;
  Ptr<ILayer> backup;
  try {
    backup = CreateBackupLayer(*source, BkIntOf(params->Get_Value("ИДКопии")), true, caption);
  } catch (...) {
    BkFinalizeLayer(source);
    DropAppTypeCache();
    throw;
  }
  BkFinalizeLayer(source);
  DropAppTypeCache();
  if (backup) params->Set_Value("Слой", Variant(Ptr<IInterface>(backup)));
}

void TBackupLayerReplaceController::Perform(IParamValues* params) {
  CheckRequiredParams(kBackupLayerReplaceController, params, {"ИДКопии", "Слой"});
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
  bool caption = false;
  Ptr<ILayer> backup;
  try {
    backup = CreateBackupLayer(*layer, BkIntOf(params->Get_Value("ИДКопии")), true, caption);
  } catch (...) {
    DropAppTypeCache();
    throw;
  }
  DropAppTypeCache();
  if (!backup) return;
  // The given layer stays the same object and takes over the description of the backup layer,
  // which is needed no longer than that. Without a stored field list the method has already left,
  // with the layer unchanged.
  layer->GetDescription()->Pump(backup->GetDescription().get());
  BkFinalizeLayer(backup);
  // Listeners hang on the layer and not on its description, so the removal done for the backup
  // layer has to be repeated for this one.
  if (Ptr<IControllerDelegate> d = layer->GetDelegate(kCalcPipelineDescriptionEvent)) d->ClearListeners();
  const TLayerOptions options = static_cast<TLayerOptions>(layer->GetLayerOptions() | 1);
  layer->Customize(options);
}

// ---- comparison colours ----------------------------------------------------------

Ptr<ILayer> TBackupCellDrawController::Layer() const {
  // Going through the stub lets the handlers notice that the layer is gone and answer nil, instead
  // of using it after its end.
  return layerStub_ && !layerStub_->LayerGone() ? layerStub_->GetLayer() : nullptr;
}

Ptr<ILayer> TBackupCellDrawController::SourceLayer() {
  if (!sourceLooked_) {
    // Set before the search, so a context without a source layer is searched once and not again
    // for each cell drawn. Perform resets it when the controller is set up for a grid.
    sourceLooked_ = true;
    if (Ptr<ILayer> l = Layer())
      if (Ptr<IVariables> c = l->GetContextParams(); c && c->Has(kBkSourceLayerVar))
        if (Ptr<ILayer> s = BkLayerOf(c->Value(kBkSourceLayerVar))) sourceStub_ = s->GetLayerStub();
  }
  return sourceStub_ && !sourceStub_->LayerGone() ? sourceStub_->GetLayer() : nullptr;
}

void TBackupCellDrawController::DoFinalize() {
  layerStub_ = nullptr;
  sourceStub_ = nullptr;
  TBaseObject::DoFinalize();
}

void TBackupCellDrawController::Perform(IParamValues* params) {
  CheckRequiredParams(kBackupCellDrawController, params, {"Грид", "Слой"});
  const Variant g = params->Get_Value("Грид");
  if (g.IsClear()) return;
  TCoolGrid* grid = ObjectOf<TCoolGrid>(g);
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
  if (!grid) return;
  // What is kept from here to the end of the method describes one grid and one layer, which is why
  // the registration table has a new instance made for each request.
  layerStub_ = layer->GetLayerStub();
  sourceStub_ = nullptr;
  sourceLooked_ = false;
  alias_ = layer->GetAlias();
  TStaticSet* data = layer->GetData();
  hasStatus_ = data && data->FindField(kBkStatusField);
  hasKey_ = data && data->FindField("NaturalKey");
  hasCaptionContext_ = data && data->FindField(kBkCaptionContextField);
  hasID_ = data && data->FindField("ID");
  // The handlers hold a reference to the controller, so it lives as long as the grid keeps them.
  Ptr<TBackupCellDrawController> self(this);
  for (TColumn* column : grid->ActiveColumns()) {
    if (!column->Visible()) continue;
    column->OnGetDrawInfo = [self](TColumn* col, TCellDrawInfo& info) { self->CheckCellDrawInfo(col, info); };
    column->OnGetHint = [self](TColumn* col, std::string& hint) { self->CheckCellHintInfo(col, hint); };
  }
  grid->OnDrawRecord = [self](TCoolGrid* gr, TRecordDrawInfo& info) { self->DrawCellInfo(gr, info); };
}

void TBackupCellDrawController::DrawCellInfo(TCoolGrid* grid, TRecordDrawInfo& info) {
  TStaticSet* data = grid ? grid->DataSet() : nullptr;
  TField* status = data && hasStatus_ ? data->FindField(kBkStatusField) : nullptr;
  if (!status) return;
  // Status 1 is a row that differs from the copy, 2 a row that exists only now, 3 one that exists
  // only in the copy, and 16 an unchanged row whose details differ. Other values keep the grid's
  // own colour.
  switch (BkIntOf(status->Value())) {
    case 1: info.Color = kBackupChangedColor; break;
    case 2: info.Color = kBackupOnlyCurrentColor; break;
    case 3: info.Color = kBackupOnlyCopyColor; break;
    case 16: info.Color = kBackupDetailsChangedColor; break;
    default: break;
  }
}

// Answers true when the row is marked as changed and this column shows a different text in the
// source layer. The outputs then hold the text of the cell and the current text; after false they
// must not be used.
bool TBackupCellDrawController::CurrentText(TColumn* column, std::string& cellText, std::string& currentText) {
  if (!column || !column->Grid()) return false;
  TStaticSet* data = column->Grid()->DataSet();
  TField* status = data && hasStatus_ ? data->FindField(kBkStatusField) : nullptr;
  if (!status || BkIntOf(status->Value()) != 1) return false;
  Ptr<ILayer> source = SourceLayer();
  TStaticSet* sd = source ? source->GetData() : nullptr;
  if (!sd || !sd->Active()) return false;
  TField* cell = data->FindField(column->FieldName);
  TField* sourceField = sd->FindField(column->FieldName);
  if (!cell || !sourceField) return false;
  bool found = false;
  // With the natural key and caption context in both datasets the row is found by that pair,
  // because ids may differ between the copy and now. Otherwise the ID decides.
  if (hasCaptionContext_ && hasKey_ && sd->FindField("NaturalKey") && sd->FindField(kBkCaptionContextField)) {
    const std::string index = std::string("NaturalKey;") + kBkCaptionContextField;
    // This runs for each cell drawn, so the index is set only when it differs from the one in use.
    if (sd->IndexFieldNames() != index) sd->SetIndexFieldNames(index);
    found = sd->FindKey(std::vector<Variant>{data->FieldByName("NaturalKey")->Value(),
                                             data->FieldByName(kBkCaptionContextField)->Value()});
  } else if (hasID_ && sd->FindField("ID")) {
    found = sd->Locate("ID", data->FieldByName("ID")->Value());
  }
  if (!found) return false;
  cellText = cell->DisplayText();
  currentText = sourceField->DisplayText();
  return cellText != currentText;
}

void TBackupCellDrawController::CheckCellDrawInfo(TColumn* column, TCellDrawInfo& info) {
  std::string cell, current;
  if (CurrentText(column, cell, current)) info.Color = kBackupChangedCellColor;
}

void TBackupCellDrawController::CheckCellHintInfo(TColumn* column, std::string& hint) {
  std::string cell, current;
  if (!CurrentText(column, cell, current)) return;
  // Both texts are wrapped at 100, so long values stay readable. A hint the column already has is
  // kept and this text follows it after an empty line.
  const std::string text = WrapText(cell, 100) + "\r\n" + "Текущее значение: " + "\r\n" + WrapText(current, 100);
  if (hint.empty()) hint = text;
  else hint += "\r\n\r\n" + text;
}

// ---- comparison of a copy with the current data ----------------------------------

namespace {

constexpr const char* kBkCompareWho = "Сопоставление резервной копии";
constexpr const char* kBkDataDetail = "Данные";
constexpr const char* kBkDereferenceStep = "Платформа.Слои.ФормированиеДанных.ВыполнитьРазыменовки";

Ptr<IVariables> BkContextOf(ILayer& layer) {
  Ptr<IVariables> c = layer.GetContextParams();
  if (!c) throw Exception(std::string(kBkCompareWho) + ": у слоя " + layer.GetAlias() + " нет контекста");
  return c;
}

// A missing parameter and one that does not convert to a logical value both give the default, so a
// malformed value does not stop the operation.
bool BkSwitch(IParamValues* params, const char* name, bool byDefault) {
  if (!ParamPresent(params, name)) return byDefault;
  const Variant v = params->Get_Value(name);
  try {
    return v.AsBool();
  } catch (...) {
    return byDefault;
  }
}

// The default stands for a missing parameter only; a value that is present but no number gives 0.
int BkIntParam(IParamValues* params, const char* name, int byDefault) {
  return ParamPresent(params, name) ? static_cast<int>(BkIntOf(params->Get_Value(name))) : byDefault;
}

// Items of a comma list, trimmed, empty ones left out.
std::vector<std::string> BkItems(const std::string& text) {
  std::vector<std::string> r;
  for (const std::string& s : Split(text, ',', true, true))
    if (!Trim(s).empty()) r.push_back(Trim(s));
  return r;
}

bool BkNamed(const std::vector<std::string>& list, const std::string& alias) {
  for (const std::string& a : list)
    if (SameText(a, alias)) return true;
  return false;
}

void BkShowWarning(const std::string& text) {
  Ptr<IParamValues> bag = NewParams({{"Текст", Variant(text)}});
  CreateController(kShowWarningController)->Perform(bag.get());
}

// Sets a field of the current row keeping the row's pending change.
void BkSetKeepingStatus(TStaticSet& d, TField& f, const Variant& v) {
  // Post may mark the row as modified, so its earlier mark is taken here and put back at the end.
  // This lets the comparison write its statuses without making the rows look edited. The read-only
  // flag is lifted for the change and restored even when it fails, and an edit left open is
  // cancelled.
  const int status = d.UpdateStatus();
  const bool locked = f.ReadOnly();
  f.SetReadOnly(false);
  try {
    d.Edit();
    f.SetValue(v);
    d.Post();
  } catch (...) {
    f.SetReadOnly(locked);
    if (d.State() == TDataSetState::dsEdit) d.Cancel();
    throw;
  }
  f.SetReadOnly(locked);
  if (d.UpdateStatus() != status) d.SetUpdateStatus(status);
}

// The text a compared value shows (nulls as empty).
std::string BkCompareText(TField* f) { return !f || f->IsNull() ? std::string() : f->AsString(); }

struct TBkFieldRow {
  std::string Name, Cls;
  std::int64_t ID = 0, Linked = 0;
  int Aggregation = 0, Role = 0;
};

// Copies the field descriptions into plain structures, so callers can run nested loops without
// moving the view. Sorting by name makes the order, and with it the caption context text,
// independent of how the rows are stored.
std::vector<TBkFieldRow> BkFieldRows(ILayer& layer) {
  std::vector<TBkFieldRow> rows;
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> f = d ? d->GetFieldsDescription() : nullptr;
  TStaticSet* fd = f ? f->GetData() : nullptr;
  if (!fd || !fd->Active()) return rows;
  fd->PushView();
  try {
    fd->ResetView(vrAll);
    fd->SetUpdateRecordTypes(rtAllButDeleted);
    for (fd->First(); !fd->Eof(); fd->Next())
      rows.push_back({BkTextField(*fd, "FieldName"), Trim(BkTextField(*fd, "ClsName")), BkIntField(*fd, "ID"),
                      BkIntField(*fd, "LinkedField"), static_cast<int>(BkIntField(*fd, "AggregationType")),
                      static_cast<int>(BkIntField(*fd, "FieldRole"))});
  } catch (...) {
    fd->PopView();
    throw;
  }
  fd->PopView();
  std::stable_sort(rows.begin(), rows.end(), [](const TBkFieldRow& a, const TBkFieldRow& b) { return a.Name < b.Name; });
  return rows;
}

// A row of the field description by name: FieldRole, FieldType, DBName.
struct TBkFieldInfo {
  bool Found = false;
  int Role = 0, Type = 0;
  std::string DbName;
};
TBkFieldInfo BkFieldInfo(ILayer& layer, const std::string& name) {
  TBkFieldInfo r;
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> f = d ? d->GetFieldsDescription() : nullptr;
  // Find also positions the description on the field; the getters below read from that position.
  // For an unknown name the result has Found = false and zero values.
  if (!f || !f->Find(name)) return r;
  r.Found = true;
  r.Role = f->GetFieldRole();
  r.Type = f->GetFieldType();
  r.DbName = f->GetDbName();
  return r;
}

// Needs a digit right after the word: "Blob1" counts, while "BLOB" and "BLOBDATA" do not. Case and
// surrounding spaces do not matter.
bool BkBlobColumn(const std::string& dbName) {
  const std::string u = UpperCase(Trim(dbName));
  return u.size() > 4 && u.compare(0, 4, "BLOB") == 0 && u[4] >= '0' && u[4] <= '9';
}

// Opens a layer by alias empty.
Ptr<ILayer> BkEmptyLayer(const std::string& alias) {
  Ptr<ILayer> l = BkNewLayer(alias);
  l->OpenEmpty();
  return l;
}

void BkSetIndex(TStaticSet& d, const std::string& index) {
  if (d.IndexFieldNames() != index) d.SetIndexFieldNames(index);
}

// Finds the row of the key's values of row in data (indexed by the key).
bool BkFindByKey(TStaticSet& data, TStaticSet& row, const std::vector<std::string>& key) {
  // The data must already be indexed by the same fields in the same order as key, since FindKey
  // compares the values with the index in use. A key field missing on either side counts as not
  // found.
  std::vector<Variant> values;
  for (const std::string& k : key) {
    TField* f = row.FindField(k);
    if (!f || !data.FindField(k)) return false;
    values.push_back(f->Value());
  }
  return data.FindKey(values);
}

// Runs a restriction filter of the layer on its rows in memory.
void BkApplyRestrictions(ILayer& layer) {
  Ptr<IParamValues> bag = NewParams({{"Layer", Variant(Ptr<IInterface>(static_cast<IInterface*>(&layer)))}});
  CreateController(kApplyConstraintsFilterController)->Perform(bag.get());
}

// The target's context without the identity of its layer and version.
void BkCopyContext(IVariables& from, IVariables& to) {
  for (int i = 0; i < from.Count(); ++i) {
    const std::string name = from.NameAt(i);
    if (SameText(name, "$Layer.LayerRef") || SameText(name, "$Version.ВерсияДанных") || SameText(name, "$Version.Сборка"))
      continue;
    to.SetValue(name, from.ValueAt(i));
  }
}

// The dataset's rows shown by a view with every pending kind but deleted.
void BkShowAll(TStaticSet& d) {
  d.SetUpdateRecordTypes(rtAllButDeleted);
}

}  // namespace

// The fields linked to the first caption field with aggregation 3 come first, provided that it
// names a class; later ones of that aggregation are not looked at. Fields with aggregation 4
// follow, without repeating a name.
std::vector<std::string> GetLayerContextFields(ILayer& layer) {
  const std::vector<TBkFieldRow> rows = BkFieldRows(layer);
  std::vector<std::string> r;
  for (const TBkFieldRow& caption : rows) {
    if (caption.Aggregation != 3) continue;
    if (!caption.Cls.empty())
      for (const TBkFieldRow& f : rows)
        if (f.Linked == caption.ID && f.ID != 0 && f.Role >= 0 && f.Role <= 2) r.push_back(f.Name);
    break;
  }
  for (const TBkFieldRow& f : rows)
    if (f.Aggregation == 4 && f.Role < 3 && !BkNamed(r, f.Name)) r.push_back(f.Name);
  return r;
}

// A field missing from the dataset still takes its place between the commas: for A, B and C
// without B the text is "1,,3". Values thus keep their positions and texts of two datasets can be
// compared.
std::string GetRecordCaptionContext(TStaticSet& data, const std::vector<std::string>& fields) {
  std::string r;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) r += ",";
    if (TField* f = data.FindField(fields[i])) r += BkCompareText(f);
  }
  return r;
}

// Adds the status and context fields where they are missing and fills the context; calling it
// again adds nothing. The list of context fields comes from describing, so passing the same layer
// for both sides of a comparison gives texts built alike.
void Backups_CustomizeLayerToApply(ILayer& layer, ILayer& describing, bool addStatus, bool addContext) {
  TStaticSet* d = layer.GetData();
  if (!d) return;
  const bool needStatus = addStatus && !d->FindField(kBackupStatusField);
  const bool needContext = addContext && !d->FindField(kBackupCaptionContextField);
  if (!needStatus && !needContext) return;
  // An edit still open is posted before the structure of the dataset changes, so its values are
  // not left hanging.
  if (d->State() == TDataSetState::dsEdit || d->State() == TDataSetState::dsInsert) d->Post();
  if (needStatus) LayerFieldTypes().GetFieldType(1).CreateFieldDefault(*d, kBackupStatusField);
  if (!needContext) return;
  TLayerFieldAttrs attrs;
  attrs.FieldName = kBackupCaptionContextField;
  attrs.DisplayLabel = kBackupCaptionContextField;
  attrs.FieldType = 3;
  attrs.FieldSize = 2048;
  LayerFieldTypes().GetFieldType(3).CreateField(*d, attrs);
  const std::vector<std::string> fields = GetLayerContextFields(describing);
  if (fields.empty() || !d->Active()) return;
  TField* context = d->FieldByName(kBackupCaptionContextField);
  d->PushView();
  try {
    d->SetFiltered(false);
    BkShowAll(*d);
    // Only empty contexts are computed, so a value brought along from another dataset stays.
    for (d->First(); !d->Eof(); d->Next())
      if (context->IsNull() || context->AsString().empty())
        BkSetKeepingStatus(*d, *context, Variant(GetRecordCaptionContext(*d, fields)));
  } catch (...) {
    d->PopView();
    throw;
  }
  d->PopView();
}

// References to a main field may differ between copy and present only because the field got a new
// id. Where both ids lead to fields of the same name, the copy takes over the current id, so that
// the row does not look changed on that account.
void ProcessLayerFieldsExtensions(ILayer& snapshot, ILayer& backup) {
  TStaticSet* s = snapshot.GetData();
  TStaticSet* b = backup.GetData();
  if (!s || !b) return;
  for (const char* f : {"ИмяПоля", "СлойИД", "ГлавноеПолеИД", "ID"})
    if (!s->FindField(f) || !b->FindField(f)) return;
  auto nameOfId = [](TStaticSet& d, std::int64_t id) {
    std::string r;
    const TRecordBuffer keep = d.CurrentBuffer();
    for (d.First(); !d.Eof(); d.Next())
      if (BkIntField(d, "ID") == id) {
        r = BkTextField(d, "ИмяПоля");
        break;
      }
    d.SetCurrentBuffer(keep);
    return r;
  };
  for (b->First(); !b->Eof(); b->Next()) {
    const TRecordBuffer at = b->CurrentBuffer();
    const std::int64_t main = BkIntField(*b, "ГлавноеПолеИД");
    if (main == 0) continue;
    const std::int64_t layerId = BkIntField(*b, "СлойИД");
    const std::string name = BkTextField(*b, "ИмяПоля");
    std::int64_t current = 0;
    bool found = false;
    for (s->First(); !s->Eof() && !found; s->Next())
      if (BkIntField(*s, "СлойИД") == layerId && SameText(BkTextField(*s, "ИмяПоля"), name)) {
        found = true;
        current = BkIntField(*s, "ГлавноеПолеИД");
      }
    // With main field 15 in the copy and 27 now, both named "Код", the copy's value becomes 27.
    // Different names, or no main field now, leave the copy as it is.
    if (found && current != 0 && current != main && SameText(nameOfId(*b, main), nameOfId(*s, current))) {
      b->SetCurrentBuffer(at);
      BkSetKeepingStatus(*b, *b->FieldByName("ГлавноеПолеИД"), Variant(static_cast<long long>(current)));
    }
    b->SetCurrentBuffer(at);
  }
}

// Lays the copy's rows over the target and sets a status in each row: 0 no difference, 1 changed,
// 2 only now, 3 only in the copy. Afterwards the target holds the copy's values, so the current
// ones are kept in a snapshot first.
bool Backups_ApplyBackupToLayer(ILayer& target, ILayer& backup, int compareType, bool isCaption, bool extensions,
                                bool byNaturalKey) {
  TStaticSet* tp = target.GetData();
  TStaticSet* bp = backup.GetData();
  if (!tp || !bp) return false;
  TStaticSet& t = *tp;
  TStaticSet& b = *bp;
  // Decides whether a row that the copy lacks counts as a difference. For types 0 and 2 it does;
  // for type 1 only in layers not copied as a caption; for other types it keeps status 0.
  const bool onlyNowIsAdded = compareType == 0 || compareType == 2 || (compareType == 1 && !isCaption);
  const std::vector<std::string> key =
      byNaturalKey ? std::vector<std::string>{"NaturalKey", kBackupCaptionContextField} : std::vector<std::string>{"ID"};
  // The same key is written twice because the grouping wants its fields separated by commas and
  // the index by semicolons.
  const std::string keyMapping = byNaturalKey ? std::string("NaturalKey,") + kBackupCaptionContextField : "ID";
  const std::string keyIndex = byNaturalKey ? std::string("NaturalKey;") + kBackupCaptionContextField : "ID";

  if (extensions) {
    Ptr<IParamValues> bag = NewParams({{kLayerParam, Variant(Ptr<IInterface>(static_cast<IInterface*>(&target)))}});
    CreateController(kApplyExtensionsController)->Perform(bag.get());
  }
  if (b.IsEmpty()) {
    Backups_CustomizeLayerToApply(target, target, true, false);
    if (onlyNowIsAdded) {
      TField* status = t.FieldByName(kBackupStatusField);
      for (t.First(); !t.Eof(); t.Next()) BkSetKeepingStatus(t, *status, Variant(2));
    }
    return false;
  }
  // Both sides build the context from the target's description, so that the second part of the key
  // is made up of the same fields.
  Backups_CustomizeLayerToApply(target, target, true, byNaturalKey);
  if (byNaturalKey) Backups_CustomizeLayerToApply(backup, target, false, true);

  // The snapshot of the current rows.
  Ptr<IVariables> context = BkContextOf(target);
  // Taken before the copy's values overwrite the rows. On a repeated call the snapshot in the
  // context is used again, as the target may by then already hold values of the copy.
  Ptr<ILayer> snapshot = context->Has(kBackupSourceLayerVar) ? BkLayerOf(context->Value(kBackupSourceLayerVar)) : nullptr;
  if (!snapshot) {
    snapshot = BkEmptyLayer(target.GetAlias());
    if (byNaturalKey) Backups_CustomizeLayerToApply(*snapshot, target, false, true);
    snapshot->GetData()->PumpData(t, usUnmodified);
    context->SetValue(kBackupSourceLayerVar, Variant(Ptr<IInterface>(snapshot)));
  }
  TStaticSet& s = *snapshot->GetData();

  // The compared fields.
  std::string mapping;
  std::vector<std::pair<std::string, std::string>> pairs;
  bool missing = false;
  // These fields tell identities, versions and the backup itself. They may differ for rows that
  // are otherwise the same, so comparing them would mark unchanged rows.
  static const std::set<std::string> kNotCompared = {"ID", "LAYERVERSION", "BUDGETREF", "BACKUP_RECORDID",
                                                     "BACKUP_DOCUMENTID"};
  for (int i = 0; i < b.FieldCount(); ++i) {
    const std::string name = b.Fields(i)->FieldName();
    if (kNotCompared.count(UpperCase(name))) continue;
    const TBkFieldInfo inBackup = BkFieldInfo(backup, name);
    if (!inBackup.Found || (inBackup.Role != 1 && inBackup.Role != 2) || inBackup.Type == 16 || inBackup.Type == 17)
      continue;
    if (BkBlobColumn(BkFieldInfo(target, name).DbName)) continue;
    if (!s.FindField(name)) {
      // A field the snapshot lacks cannot be compared. The flag switches off the check for
      // equality further down, so rows matched by key then all keep status 1.
      missing = true;
      continue;
    }
    mapping += name + "=" + name + ";";
    pairs.emplace_back(name, name);
  }

  // The grouping source: the copy, or with natural keys over a table of
  // its own, the copy's rows with the keys the layer computes.
  TStaticSet* g = &b;
  Ptr<ILayer> computed;
  struct TComputedGuard {
    // Holds a reference to the variable and not a copy of it, since the layer is created only
    // further down, if at all.
    Ptr<ILayer>& l;
    ~TComputedGuard() { BkFinalizeLayer(l); }
  } computedGuard{computed};
  const std::string table = target.GetDescription() ? target.GetDescription()->GetTableName() : std::string();
  if (byNaturalKey && !IsTableOfLayerDataClass(table)) {
    computed = BkEmptyLayer(target.GetAlias());
    TStaticSet& cd = *computed->GetData();
    if (!cd.FindField("Backup_RecordID")) LayerFieldTypes().GetFieldType(1).CreateFieldDefault(cd, "Backup_RecordID");
    cd.GroupData(&b, "keys=*; default=true; LayerRef=" + std::to_string(target.GetLayerID()) + "; ");
    Backups_CustomizeLayerToApply(*computed, target, false, true);
    // The backup table does not keep the natural key of a source with a table of its own, so the
    // layer computes it from the copied values. The keys are then written back into the copy's
    // rows by Backup_RecordID, because the later search by key goes through the copy.
    computed->Calculate();
    if (b.FindField("Backup_RecordID") && cd.FindField("NaturalKey"))
      b.GroupData(&cd, "keys=Backup_RecordID; insert=false; default=false; NaturalKey=NaturalKey");
    g = &cd;
  }
  if (missing && SameText(target.GetAlias(), "Платформа.Слои.ОписанияПолей")) ProcessLayerFieldsExtensions(*snapshot, backup);

  std::string statusItem = std::string(kBackupStatusField) + "=";
  // The order of the two steps matters. The first gives rows found on both sides the copy's values
  // and status 1; the second adds the rows found only in the copy with status 3. The other way
  // round, the added rows would be matched by the first step and end with status 1.
  t.GroupData(g, "keys=" + keyMapping + ";insert=false;update=true;default=false;" + mapping + "; " + statusItem + "1");
  t.GroupData(g, "keys=" + keyMapping + ";insert=true;update=false;default=true;LayerRef=" +
                     std::to_string(target.GetLayerID()) + "; " + statusItem + "3");

  // BkFindByKey searches both datasets through these indexes. They are set after the groupings,
  // once the natural keys are in place.
  BkSetIndex(b, keyIndex);
  BkSetIndex(s, keyIndex);
  bool result = false;
  TField* status = t.FieldByName(kBackupStatusField);
  for (t.First(); !t.Eof(); t.Next()) {
    // st keeps the value from before this pass. A row reset to 0 below because it equals the copy
    // still has st = 1 here, so the last test does not take it for a row that exists only now.
    const std::int64_t st = BkIntOf(status->Value());
    if (st != 0) result = true;
    if (st == 1 && !pairs.empty() && !missing && BkFindByKey(b, t, key) && BkFindByKey(s, t, key)) {
      bool equal = true;
      // The copy is compared with the snapshot and not with the target, whose rows already carry
      // the copy's values.
      for (const auto& [bn, sn] : pairs)
        if (BkCompareText(b.FindField(bn)) != BkCompareText(s.FindField(sn))) {
          equal = false;
          break;
        }
      if (equal) BkSetKeepingStatus(t, *status, Variant(0));
    }
    // A row the copy does not hold was there only now.
    if (st == 0) BkSetKeepingStatus(t, *status, Variant(onlyNowIsAdded ? 2 : 0));
  }

  // Dereferencing runs again because the copy brought in new references, but only without the
  // lowest layer option bit. A failure becomes a warning, since the statuses are already complete.
  if (result && (static_cast<int>(target.GetLayerOptions()) & 1) == 0) {
    try {
      Ptr<IParamValues> bag = NewParams({{"Layer", Variant(Ptr<IInterface>(static_cast<IInterface*>(&target)))}});
      CreateController(kBkDereferenceStep)->Perform(bag.get());
    } catch (const std::exception& e) {
      BkShowWarning("Backups_ApplyBackupToLayer: ошибка при проставлении разыменовок в слое " + target.GetAlias() +
                    ":" + "\r\n" + e.what());
    }
  }
  return result;
}

// ---- loading a copy into a layer -------------------------------------------------

namespace {

constexpr const char* kBkGridSetUpVar = "Backup_GridSetUp";

bool BkContextSwitch(IVariables& c, const char* name) {
  if (!c.Has(name)) return false;
  const Variant v = c.Value(name);
  try {
    return !v.IsClear() && v.AsBool();
  } catch (...) {
    return false;
  }
}

// Every grid set up for the rows of a comparison gets the comparison's
// colours and, when the rows are chosen, a check column over
// "Backup_Selected" in front.
class TBkComparisonGridSetUp : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    if (!params || !ParamPresent(params, "Грид") || !ParamPresent(params, kLayerParam)) return;
    const Variant g = params->Get_Value("Грид");
    TCoolGrid* grid = g.IsClear() ? nullptr : ObjectOf<TCoolGrid>(g);
    if (!grid) return;
    CreateController(kBackupCellDrawController)->Perform(params);
    // The comparison shows the data, not who wrote it nor the copy's own
    // identifiers.
    bool hidden = false;
    for (const char* system : {"ControlMessage", "Author", "CreaterUser", "CreateDate", "UpdaterUser", "UpdateDate",
                               "ИДВКопии"})
      if (TColumn* c = grid->ColumnByFieldName(system); c && c->Visible()) {
        c->Options |= coHidden;
        hidden = true;
      }
    if (hidden) grid->ColumnsChanged();
    TStaticSet* d = grid->DataSet();
    // Leaves when the rows cannot be chosen or the column is already there, so setting up the same
    // grid again does not add a second one.
    if (!d || !d->FindField(kBackupSelectedField) || grid->ColumnByFieldName(kBackupSelectedField)) return;
    auto column = std::make_unique<TColumn>(grid);
    column->FieldName = kBackupSelectedField;
    column->Title.Caption = "Выбор";
    column->Width = 56;
    column->Options = coCheckBox | coEditable | coNoCopy;
    column->Alignment = 2;
    // A column of its own, never a title over the columns after it: as
    // deep as the deepest title.
    for (int i = 0; i < grid->ColumnCount(); ++i)
      column->Title.Level = std::max(column->Title.Level, grid->Columns(i)->Title.Level);
    column->OnGetCheckState = [](TColumn* c, int& state) {
      TField* f = c->Field();
      state = f && !f->IsNull() && BkIntOf(f->Value()) > 0 ? 1 : 0;
    };
    column->OnSetCheckState = [](TColumn* c, int state) {
      if (TField* f = c->Field()) f->SetValue(Variant(state == 1 ? 1 : 0));
    };
    grid->InsertColumn(0, std::move(column));
  }
};

// The rows of a comparison row's detail: chosen rows carry
// "Backup_Selected", preset for the rows a restore without a dialog takes
// (changed and deleted since the copy); the grids that show them are
// dressed as the comparison's.
void BkPrepareComparisonRows(ILayer& target, ILayer& comparison) {
  Ptr<IVariables> cc = BkContextOf(comparison);
  TStaticSet* d = target.GetData();
  // The selection field is created and preset once. When the detail is prepared again, the field
  // exists and the ticks made by the user stay.
  if (d && d->Active() && BkContextSwitch(*cc, "Backups_Select") && !d->FindField(kBackupSelectedField)) {
    if (d->State() == TDataSetState::dsEdit || d->State() == TDataSetState::dsInsert) d->Post();
    LayerFieldTypes().GetFieldType(1).CreateFieldDefault(*d, kBackupSelectedField);
    TField* selected = d->FieldByName(kBackupSelectedField);
    TField* status = d->FindField(kBackupStatusField);
    d->PushView();
    try {
      d->SetFiltered(false);
      BkShowAll(*d);
      for (d->First(); !d->Eof(); d->Next()) {
        const std::int64_t st = status ? BkIntOf(status->Value()) : 0;
        // Rows with status 2 start unticked: restoring them would delete current data, so in the
        // dialog that takes a deliberate tick.
        BkSetKeepingStatus(*d, *selected, Variant(st == 1 || st == 3 ? 1 : 0));
      }
    } catch (...) {
      d->PopView();
      throw;
    }
    d->PopView();
  }
  Ptr<IVariables> tc = BkContextOf(target);
  // The mark in the target's context keeps the grid setup from being connected to the same layer
  // twice.
  if (BkContextSwitch(*tc, kBkGridSetUpVar)) return;
  tc->SetValue(kBkGridSetUpVar, Variant(true));
  target.ConnectController("ПослеНастройкиГрида", Make<TBkComparisonGridSetUp>());
}

// Loads the copy into the layer of the bag (the work of the controller).
void BkLoadCopy(IParamValues* params);

}  // namespace

void TApplyBackupToLayer::Perform(IParamValues* params) {
  if (!params) throw EIllegalArgumentException("TApplyBackupToLayer", "Perform", "не задан набор параметров");
  // Connected to the detail-open event of a comparison layer the bag holds
  // the caption and the detail: the copy is the caption row's.
  if (!ParamPresent(params, kLayerParam) && ParamPresent(params, "Детализация") && ParamPresent(params, "Заголовок")) {
    Ptr<ILayer> caption = ItfCast<ILayer>(params->Get_Value("Заголовок"), "ILayer");
    TStaticSet* cd = caption->GetData();
    if (!cd || !cd->FindField("ИДКопии") || !SameText(caption->GetAlias(), kBackupCompareAlias)) return;
    Ptr<IParamValues> bag = NewParams({{kLayerParam, params->Get_Value("Детализация")},
                                       {"СлойЗаголовок", params->Get_Value("Заголовок")},
                                       {"ИДКопии", cd->FieldByName("ИДКопии")->Value()}});
    // The new bag carries the layer parameter, so this second call takes the ordinary path below
    // and goes no deeper.
    Perform(bag.get());
    return;
  }
  CheckRequiredParams(kBackupApplyController, params, {"ИДКопии", kLayerParam});
  BkLoadCopy(params);
  if (ParamPresent(params, "СлойЗаголовок"))
    if (Ptr<ILayer> comparison = BkLayerOf(params->Get_Value("СлойЗаголовок")))
      BkPrepareComparisonRows(*ItfCast<ILayer>(params->Get_Value(kLayerParam), "ILayer"), *comparison);
}

namespace {
// Works in two ways. Without a comparison layer the settings come from the bag and the copy is
// opened in the target's context. With one they come from its context, and the copy's rows come
// from a cache there, so an alias is read from the database once for all its details.
void BkLoadCopy(IParamValues* params) {
  Ptr<ILayer> target = ItfCast<ILayer>(params->Get_Value(kLayerParam), "ILayer");
  const std::int64_t copyId = BkIntOf(params->Get_Value("ИДКопии"));
  Ptr<ILayer> comparison = ParamPresent(params, "СлойЗаголовок") ? BkLayerOf(params->Get_Value("СлойЗаголовок")) : nullptr;
  int type = 0;
  bool byKey = false, extensions = false;
  Ptr<ILayer> backup;
  struct TBackupGuard {
    Ptr<ILayer>& l;
    ~TBackupGuard() { BkFinalizeLayer(l); }
  } backupGuard{backup};
  Ptr<IVariables> targetContext = BkContextOf(*target);
  if (!comparison) {
    type = BkIntParam(params, "ТипСопоставления", 0);
    byKey = BkSwitch(params, "ИспользоватьНК", false);
    extensions = BkSwitch(params, "ПрименитьРасширения", false);
    bool caption = false;
    backup = CreateBackupLayer(*target, copyId, true, caption);
    DropAppTypeCache();
    if (!backup) return;
    Ptr<IVariables> ctx = NewPlainVariables();
    BkCopyContext(*targetContext, *ctx);
    ctx->SetValue(kBkCaptionVar, Variant(caption));
    backup->Open(ctx, false);
  } else {
    Ptr<IVariables> cc = BkContextOf(*comparison);
    type = cc->Has("Backups_CompareType") ? static_cast<int>(BkIntOf(cc->Value("Backups_CompareType"))) : 0;
    byKey = cc->Has("Backups_CompareByNK") && !cc->Value("Backups_CompareByNK").IsClear() &&
            cc->Value("Backups_CompareByNK").AsBool();
    extensions = cc->Has("Backups_UseExtensions") && !cc->Value("Backups_UseExtensions").IsClear() &&
                 cc->Value("Backups_UseExtensions").AsBool();
    Ptr<IVariables> cache = cc->Has(kBackupCacheVar) ? cc->Value(kBackupCacheVar).AsItf<IVariables>() : nullptr;
    if (!cache) {
      cache = NewPlainVariables();
      cc->SetValue(kBackupCacheVar, Variant(Ptr<IInterface>(cache)));
    }
    const std::string alias = target->GetAlias();
    if (!cache->Has(alias)) {
      bool caption = false;
      Ptr<ILayer> full = CreateBackupLayer(*target, copyId, true, caption);
      DropAppTypeCache();
      if (full) {
        full->Open(nullptr, false);
        BkContextOf(*full)->SetValue(kBkCaptionVar, Variant(caption));
      }
      // An alias the copy does not hold is cached as null, so it is not looked for again with the
      // next detail.
      cache->SetValue(alias, full ? Variant(Ptr<IInterface>(full)) : Variant::Null());
    }
    Ptr<ILayer> full = BkLayerOf(cache->Value(alias));
    if (!full) return;
    bool caption = false;
    // The cached layer keeps the full set of rows. A second backup layer receives them and is cut
    // down to the current caption, so the restriction does not reach the cache.
    backup = CreateBackupLayer(*target, copyId, true, caption);
    DropAppTypeCache();
    if (!backup) return;
    backup->OpenEmpty();
    backup->GetData()->PumpData(*full->GetData(), usUnmodified);
    const bool fullCaption = BkContextOf(*full)->Has(kBkCaptionVar) && BkContextOf(*full)->Value(kBkCaptionVar).AsBool();
    Ptr<IVariables> bc = BkContextOf(*backup);
    bc->SetValue(kBkCaptionVar, Variant(fullCaption));
    if (target->GetCaption()) {
      BkCopyContext(*targetContext, *bc);
      BkApplyRestrictions(*backup);
    }
  }
  Ptr<IVariables> bc = BkContextOf(*backup);
  const bool isCaption = bc->Has(kBkCaptionVar) && !bc->Value(kBkCaptionVar).IsClear() && bc->Value(kBkCaptionVar).AsBool();
  if (Backups_ApplyBackupToLayer(*target, *backup, type, isCaption, extensions, byKey)) {
    TStaticSet& d = *target->GetData();
    const Variant version = targetContext->Has("$Version.ВерсияДанных") ? targetContext->Value("$Version.ВерсияДанных")
                                                                          : Variant();
    const bool multiBudget = target->GetDescription() && target->GetDescription()->GetMultiBudget();
    std::int64_t budget = 0;
    const bool hasBudget = targetContext->Has("$BudgetRef");
    if (hasBudget) budget = BkIntOf(targetContext->Value("$BudgetRef"));
    TField* versionField = d.FindField("LayerVersion");
    TField* budgetField = d.FindField("BudgetRef");
    for (d.First(); !d.Eof(); d.Next()) {
      // Rows from the copy get the version the target is opened in; otherwise they would not
      // belong to what is shown. An empty version leaves the field alone.
      if (versionField && !version.IsClear() && !BkTextOf(version).empty()) BkSetKeepingStatus(d, *versionField, version);
      // A budget above 0 is written into the rows, 0 or a missing one gives null, and -1 leaves
      // the values as they came.
      if (multiBudget && budgetField && budget != -1)
        BkSetKeepingStatus(d, *budgetField, budget > 0 ? Variant(static_cast<long long>(budget)) : Variant::Null());
    }
    // Clears the pending marks, so loading a copy does not by itself make the rows due for saving.
    // The restore sets its own marks later.
    d.CommitUpdates();
  }
  // Runs after the load, because the copy may have added rows outside the restriction of the
  // target.
  BkApplyRestrictions(*target);
}
}  // namespace

// ---- comparing a copy ------------------------------------------------------------

namespace {

// The aliases sorted by their dependencies (the layers others refer to
// first).
std::vector<std::string> BkSortedAliases(const std::vector<std::string>& aliases) {
  // The sorter's answer is used only for the order. Asked for A, B, C and answered "B,X,A", the
  // result is B, A, C: unknown names are dropped and names the sorter left out follow at the end.
  if (aliases.size() < 2) return aliases;
  Ptr<IParamValues> bag = NewParams({{"Слои", Variant(Join(aliases, ","))}});
  CreateController(kSortLayersByDependenciesController)->Perform(bag.get());
  std::vector<std::string> sorted = BkItems(bag->AsString("Слои"));
  std::vector<std::string> r;
  for (const std::string& a : sorted)
    if (BkNamed(aliases, a) && !BkNamed(r, a)) r.push_back(a);
  for (const std::string& a : aliases)
    if (!BkNamed(r, a)) r.push_back(a);
  return r;
}

// The data layer of a comparison row by alias (kept in the comparison's
// context); nil when none was loaded.
Ptr<ILayer> BkDataLayerOf(ILayer& comparison, const std::string& alias) {
  Ptr<IVariables> c = comparison.GetContextParams();
  if (!c) return nullptr;
  // The context is walked by index because the alias has to match without regard to case.
  for (int i = 0; i < c->Count(); ++i)
    if (SameText(c->NameAt(i), alias)) return BkLayerOf(c->ValueAt(i));
  return nullptr;
}

// The row of the comparison with the alias (case-insensitive).
bool BkLocateAlias(TStaticSet& c, const std::string& alias) {
  // Leaves the view on the row found; MarkDetailChanges reads and edits that row right after.
  for (c.First(); !c.Eof(); c.Next())
    if (SameText(BkTextField(c, "LayerAlias"), alias)) return true;
  return false;
}

void BkSetHidden(ILayer& layer, const char* field) {
  Ptr<ILayerFieldsDescription> f = layer.GetDescription()->GetFieldsDescription();
  TStaticSet* fd = f ? f->GetData() : nullptr;
  if (!fd || !BkFindFieldRow(*fd, field)) return;
  fd->Edit();
  BkSetField(*fd, "Hidden", Variant(1));
  fd->Post();
}

}  // namespace

// Gives status 16 to unchanged rows whose details differ and counts the rows that differ
// themselves or in a detail. The count and a status go to the layer's row of the comparison. The
// details are looked up among the data layers the comparison has already loaded.
void TBackupCompareController::MarkDetailChanges(ILayer& data, ILayer& comparison) {
  TStaticSet* dp = data.GetData();
  TStaticSet* cp = comparison.GetData();
  auto* own = dynamic_cast<TLayer*>(&data);
  if (!dp || !cp || !own || !dp->FindField(kBackupStatusField)) return;
  TStaticSet& d = *dp;
  const std::vector<std::string> names = data.GetDetailsNames();
  Ptr<ILayerFieldsDescription> fields = data.GetDescription()->GetFieldsDescription();
  TField* status = d.FieldByName(kBackupStatusField);
  int n = 0;
  for (d.First(); !d.Eof(); d.Next()) {
    if (BkIntOf(status->Value()) != 0) {
      // A row that differs itself is counted without looking at its details, so its own status is
      // not replaced by 16.
      ++n;
      continue;
    }
    const TRecordBuffer row = d.CurrentBuffer();
    for (const std::string& name : names) {
      if (!fields->Find(name)) continue;
      // A placeholder for field types other than the two below. It is meant to match no row of the
      // comparison, so such a detail is passed over.
      std::string alias = "NO-ALIAS";
      const int type = fields->GetFieldType();
      if (type == 14) alias = fields->GetSubTypeName();
      else if (type == 19) alias = BkTextField(d, fields->GetSubTypeName().c_str());
      if (type == 14 || type == 19)
        if (Ptr<IComponentReplacementService> service = ComponentReplacementService()) {
          bool useOld = false;
          alias = service->GetReplacementFor(alias, useOld);
        }
      Ptr<ILayer> detail = BkLocateAlias(*cp, Trim(alias)) ? BkDataLayerOf(comparison, BkTextField(*cp, "LayerAlias")) : nullptr;
      TStaticSet* dd = detail ? detail->GetData() : nullptr;
      if (dd && dd->FindField(kBackupStatusField)) {
        // Filtering the detail for a caption row may change its context. The variables are kept
        // here, and those missing afterwards are put back.
        Ptr<IVariables> kept = NewPlainVariables();
        if (Ptr<IVariables> dc = detail->GetContextParams()) kept->Assign(dc.get());
        d.SetCurrentBuffer(row);
        own->FilterDetailForCaption(*detail, name);
        // The caption's filter is joined with the test for a status, so the detail counts as
        // changed when at least one row of this caption differs. Rows with status 16 count too,
        // which carries changes up through several levels.
        const std::string filter = ConcatSQL(dd->Filtered() ? dd->Filter() : std::string(),
                                             std::string(kBackupStatusField) + ">0", "AND");
        dd->SetFilter(filter);
        dd->SetFiltered(true);
        const bool changed = !dd->IsEmpty();
        dd->SetFiltered(false);
        dd->SetFilter("");
        if (Ptr<IVariables> dc = detail->GetContextParams())
          for (int i = 0; i < kept->Count(); ++i)
            if (!dc->Has(kept->NameAt(i))) dc->SetValue(kept->NameAt(i), kept->ValueAt(i));
        d.SetCurrentBuffer(row);
        if (changed) BkSetKeepingStatus(d, *status, Variant(16));
      }
      d.SetCurrentBuffer(row);
      if (BkIntOf(status->Value()) != 0) {
        ++n;
        break;
      }
    }
    d.SetCurrentBuffer(row);
  }
  if (n > 0 && BkLocateAlias(*cp, data.GetAlias())) {
    cp->Edit();
    BkSetField(*cp, "ИзмененоДеталей", Variant(n));
    // A layer not copied as a caption gets 16 and a caption layer gets 1, the same choice Perform
    // makes for rows with changes of their own.
    BkSetField(*cp, kBackupStatusField, Variant(BkIntField(*cp, "ЗаголовокВКопии") < 1 ? 16 : 1));
    cp->Post();
  }
}

void TBackupCompareController::Perform(IParamValues* params) {
  CheckRequiredParams(kBackupCompareController, params, {"ИДКопии"});
  const std::int64_t copyId = BkIntOf(params->Get_Value("ИДКопии"));
  const int type = BkIntParam(params, "ТипСопоставления", 0);
  const int assembly = BkIntParam(params, "Сборка", 0);
  const bool dialog = BkSwitch(params, "ПоказатьДиалог", false);
  const bool byKey = BkSwitch(params, "ИспользоватьНК", false);
  const bool extensions = BkSwitch(params, "ПрименитьРасширения", false);
  const bool select = BkSwitch(params, "Выбор", false);
  const bool watch = BkSwitch(params, "ПросматриватьИзменения", false);
  const std::vector<std::string> only =
      ParamPresent(params, "АлиасыСлоев") ? BkItems(params->AsString("АлиасыСлоев")) : std::vector<std::string>{};
  if (extensions)
    if (Ptr<IRefreshable> r = Query<IRefreshable>(CreateController(kApplyExtensionsController))) r->Refresh();

  // The copy and its layers.
  struct TBkLayerRow {
    std::int64_t ID = 0;
    std::string Alias;
    int Caption = 0;
  };
  std::vector<TBkLayerRow> layers;
  {
    Ptr<ILayer> header = BkNewLayer(kBackupCopiesAlias);
    struct TGuard {
      Ptr<ILayer> l;
      ~TGuard() { BkFinalizeLayer(l); }
    } guard{header};
    header->Open(nullptr, false);
    TStaticSet& h = *header->GetData();
    // An unknown id is reported here, before a comparison layer is made.
    if (!h.FindField("ID") || !h.LocateInt("ID", copyId))
      throw Exception("Не найдена резервная копия с ИД " + std::to_string(copyId));
    Ptr<ILayer> list = header->GetDetail("Слои");
    TStaticSet& l = *list->GetData();
    for (l.First(); !l.Eof(); l.Next()) {
      const std::string alias = BkTextField(l, "LayerAlias");
      bool seen = false;
      // The alias may occur on several rows of the list. The first one supplies the id and the
      // caption flag, the others are passed over; case counts in this test.
      for (const TBkLayerRow& r : layers) seen = seen || r.Alias == alias;
      if (seen || alias.empty()) continue;
      layers.push_back({BkIntField(l, "ID"), alias, static_cast<int>(BkIntField(l, "ЗаголовокВКопии"))});
    }
  }
  if (!only.empty()) std::erase_if(layers, [&](const TBkLayerRow& r) { return !BkNamed(only, r.Alias); });
  // Caption layers first.
  std::stable_sort(layers.begin(), layers.end(), [](const TBkLayerRow& a, const TBkLayerRow& b) {
    return a.Caption != b.Caption ? a.Caption > b.Caption : a.ID < b.ID;
  });

  Ptr<ILayer> comparison = BkNewLayer(kBackupCompareAlias);
  try {
    // Each row's detail "Данные" is loaded with the copy laid over it.
    comparison->ConnectController("ОткрытиеДанныхДетализации", CreateController(kBackupApplyController));
    // Its grids are dressed as the grids of its rows' layers.
    comparison->ConnectController("ПослеНастройкиГрида", Make<TBkComparisonGridSetUp>());
    BkSetHidden(*comparison, "ИДКопии");
    if (!watch) BkSetHidden(*comparison, "ИзмененоДеталей");
    comparison->OpenEmpty();
    TStaticSet& c = *comparison->GetData();
    for (const TBkLayerRow& r : layers) {
      c.Append();
      if (TField* id = c.FindField("ID")) {
        // The id is lifted over the field's read-only flag, which is put back at once, so the row
        // can carry the id from the copy's list.
        const bool locked = id->ReadOnly();
        id->SetReadOnly(false);
        id->SetValue(Variant(static_cast<long long>(r.ID)));
        id->SetReadOnly(locked);
      }
      BkSetField(c, "ИДВКопии", Variant(static_cast<long long>(r.ID)));
      BkSetField(c, "LayerAlias", Variant(r.Alias));
      BkSetField(c, "ИДКопии", Variant(static_cast<long long>(copyId)));
      BkSetField(c, "Сборка_Код", Variant(assembly));
      BkSetField(c, "ЗаголовокВКопии", Variant(r.Caption));
      c.Post();
    }
    // The rows are no new document: their details get the layers' rows.
    c.CommitUpdates();
    Ptr<IVariables> cc = BkContextOf(*comparison);
    // These settings are read from the context when a detail is loaded, so they must be in place
    // before GetDetail is called below.
    cc->SetValue("Backups_CompareType", Variant(type));
    cc->SetValue("Backups_CompareByNK", Variant(byKey));
    cc->SetValue("Backups_UseExtensions", Variant(extensions));
    cc->SetValue("Backups_Select", Variant(select));
    {
      Ptr<IParamValues> bag = NewParams({{kLayerParam, Variant(Ptr<IInterface>(comparison))}});
      CreateController(kBackupSetupDetailsController)->Perform(bag.get());
    }
    std::vector<std::string> present;
    Ptr<TLayersManager> manager = BkManager();
    for (c.First(); !c.Eof(); c.Next()) {
      const TRecordBuffer row = c.CurrentBuffer();
      const std::string alias = BkTextField(c, "LayerAlias");
      // A layer that no longer exists is reported and skipped. Nothing is kept for it in the
      // context, so a later restore passes it over as well.
      if (!manager->LayerExistsNow(alias)) {
        BkShowWarning("Не найдено описание слоя " + alias);
        c.SetCurrentBuffer(row);
        continue;
      }
      // Opening the detail triggers the connected controller, which lays the copy over the rows.
      // The data come back with their statuses set and can be counted straight away.
      Ptr<ILayer> data = comparison->GetDetail(kBkDataDetail);
      c.SetCurrentBuffer(row);
      present.push_back(alias);
      // Kept under the alias so that MarkDetailChanges and the restore find the layer through
      // BkDataLayerOf.
      cc->SetValue(alias, Variant(Ptr<IInterface>(data)));
      TStaticSet& d = *data->GetData();
      c.Edit();
      if (Ptr<IVariables> dc = data->GetContextParams(); dc && dc->Has("$Version.ВерсияДанных"))
        BkSetField(c, "Версия", dc->Value("$Version.ВерсияДанных"));
      if (TField* status = d.FindField(kBackupStatusField)) {
        // Indexed by status; place 0 stays unused. The counts look from the copy towards now: rows
        // that exist only now are "Добавлено" and rows only in the copy are "Удалено".
        int counts[4] = {0, 0, 0, 0};
        for (d.First(); !d.Eof(); d.Next()) {
          const std::int64_t st = BkIntOf(status->Value());
          if (st >= 1 && st <= 3) ++counts[st];
        }
        BkSetField(c, "Изменено", Variant(counts[1]));
        BkSetField(c, "Добавлено", Variant(counts[2]));
        BkSetField(c, "Удалено", Variant(counts[3]));
        if (counts[1] + counts[2] + counts[3] > 0)
          BkSetField(c, kBackupStatusField, Variant(BkIntField(c, "ЗаголовокВКопии") < 1 ? 16 : 1));
      }
      c.Post();
      c.SetCurrentBuffer(row);
    }
    if (watch) {
      std::vector<std::string> sorted = BkSortedAliases(present);
      // Going backwards handles layers that refer to others before the layers they refer to. A
      // status 16 set in a detail is thus already there when the layer above it is examined.
      for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
        if (Ptr<ILayer> data = BkDataLayerOf(*comparison, *it)) MarkDetailChanges(*data, *comparison);
    }
    c.CommitUpdates();
    c.First();
    if (dialog) {
      Ptr<IParamValues> create = NewParams(
          {{"ИмяИнтерфейса", Variant(std::string(kBackupCompareInterface))},
           {"Параметры", Variant(Ptr<IInterface>(NewParams({{"Модель", Variant(Ptr<IInterface>(comparison))}})))}});
      CreateController("Платформа.Интерфейсы.СоздатьИнтерфейсПоИмени")->Perform(create.get());
      const Variant view = create->Get_Value("Представление");
      auto finalize = [&] {
        Ptr<IParamValues> bag = NewParams({{"Объект", view}});
        CreateController("Платформа.ФинализироватьОбъект")->Perform(bag.get());
      };
      Ptr<IParamValues> show = NewParams({{"ЗаголовокФормы", Variant(std::string("Данные резервной копии"))},
                                          {"ИмяФормы", Variant(std::string("Платформа.Интерфейсы.ИнтерфейсМодальногоОкна"))},
                                          {"ОбъектПредставления", view}});
      try {
        CreateController("Платформа.Интерфейсы.МодальнаяФорма.ПоказатьПредставление")->Perform(show.get());
      } catch (...) {
        // The view is finalized here too, but an error in doing so is swallowed, so the one that
        // broke the dialog reaches the caller.
        try {
          finalize();
        } catch (...) {
        }
        throw;
      }
      params->Set_Value("МодальныйРезультат", Variant(show->Get_Value("МодальныйРезультат").AsInt()));
      finalize();
    }
  } catch (...) {
    BkFinalizeLayer(comparison);
    throw;
  }
  // The layer passes to the caller, who has to finalize it. It is released in this method only
  // when something fails.
  params->Set_Value("результат", Variant(Ptr<IInterface>(comparison)));
}

// ---- restoring a copy ------------------------------------------------------------

namespace {
// Turns comparison statuses into pending changes: 1 becomes an update, 2 a deletion, 3 an
// insertion, each if its switch allows it. An empty or missing id set means no limit by id; rows
// listed in skip are left alone and not counted.
void BkMarkRestored(TStaticSet& data, bool update, bool insert, bool remove, const std::set<std::int64_t>* ids,
                    TBackupRestoreController::TCounts& counts, const std::set<TRecordBuffer>* skip) {
  TField* status = data.FindField(kBackupStatusField);
  TField* id = data.FindField("ID");
  if (!status) return;
  using TCounts = TBackupRestoreController::TCounts;
  (void)sizeof(TCounts);
  // The marks are gathered first and set after the loop, because a changed mark can take a row out
  // of the view being walked.
  std::vector<std::pair<TRecordBuffer, int>> marks;
  for (data.First(); !data.Eof(); data.Next()) {
    if (skip && skip->count(data.CurrentBuffer())) continue;
    if (ids && !ids->empty() && (!id || !ids->count(BkIntOf(id->Value())))) continue;
    switch (BkIntOf(status->Value())) {
      case 1:
        if (update) {
          marks.emplace_back(data.CurrentBuffer(), usModified);
          ++counts.Updated;
        }
        break;
      case 2:
        if (remove) {
          marks.emplace_back(data.CurrentBuffer(), usDeleted);
          ++counts.Deleted;
        }
        break;
      case 3:
        if (insert) {
          marks.emplace_back(data.CurrentBuffer(), usInserted);
          ++counts.Added;
        }
        break;
      default: break;
    }
  }
  for (const auto& [buffer, kind] : marks) data.SetUpdateStatus(buffer, kind);
}
}  // namespace

void TBackupRestoreController::SetUpdateStatusForRestored(TStaticSet& data, bool update, bool insert, bool remove,
                                                          const std::set<std::int64_t>* ids, TCounts& counts) {
  BkMarkRestored(data, update, insert, remove, ids, counts, nullptr);
}

// Runs the comparison, takes the rows to be restored from its data layers, marks them and saves
// them within one update bracket. With a dialog the user's ticks choose the rows; without one the
// three switches do. Rows of a given layer are put into that layer.
void TBackupRestoreController::Perform(IParamValues* params) {
  CheckRequiredParams(kBackupRestoreController, params, {"ИДКопии"});
  Ptr<ILayer> given = ParamPresent(params, kLayerParam) ? BkLayerOf(params->Get_Value(kLayerParam)) : nullptr;
  const bool dialog = BkSwitch(params, "ПоказатьДиалог", true);
  const bool byKey = BkSwitch(params, "ИспользоватьНК", false);
  // Deleting is off by default while inserting and updating are on, so without further parameters
  // and without a dialog no current row is removed.
  const bool remove = BkSwitch(params, "Удалять", false);
  const bool insert = BkSwitch(params, "Добавлять", true);
  const bool update = BkSwitch(params, "Обновлять", true);
  // Without a given layer the default is to save. A layer passed in is only filled, unless saving
  // is asked for.
  const bool save = BkSwitch(params, "СохранитьВБД", !given);
  const std::string aliasesText = ParamPresent(params, "АлиасыСлоев") ? Trim(params->AsString("АлиасыСлоев")) : "";
  const std::vector<std::string> aliases = BkItems(aliasesText);
  const bool allAliases = aliases.empty() || aliases.front() == "*";
  std::set<std::int64_t> ids;
  if (ParamPresent(params, "ИДЗаписей")) {
    const std::string text = params->AsString("ИДЗаписей");
    if (!Trim(text).empty()) {
      // The list is checked before the conversion, because std::stoll raises an error of its own
      // kind for text that is no number.
      CheckIntegerList(text, "ИДЗаписей");
      for (const std::string& item : BkItems(text)) ids.insert(std::stoll(item));
    }
  }

  Ptr<IParamValues> compare = NewParams({{"ИДКопии", params->Get_Value("ИДКопии")},
                                         {"ТипСопоставления", Variant(BkIntParam(params, "ТипСопоставления", 0))},
                                         {"Сборка", Variant(BkIntParam(params, "Сборка", 0))},
                                         {"ПоказатьДиалог", Variant(dialog)},
                                         {"ИспользоватьНК", Variant(byKey)},
                                         {"ПросматриватьИзменения", Variant(BkSwitch(params, "ПросматриватьИзменения", true))},
                                         {"Выбор", Variant(true)}});
  if (!aliasesText.empty()) compare->Set_Value("АлиасыСлоев", Variant(aliasesText));
  CreateController(kBackupCompareController)->Perform(compare.get());
  Ptr<ILayer> comparison = BkLayerOf(compare->Get_Value("результат"));
  if (!comparison) throw Exception(std::string(kBkCompareWho) + ": нет результата сопоставления");
  std::vector<Ptr<ILayer>> made;
  auto release = [&] {
    for (const Ptr<ILayer>& l : made) BkFinalizeLayer(l);
    made.clear();
  };
  // A modal result other than 1 ends the restore here, before an update bracket is opened.
  if (dialog && BkIntOf(compare->Get_Value("МодальныйРезультат")) != 1) {
    BkFinalizeLayer(comparison);
    return;
  }

  std::vector<std::string> present;
  TStaticSet& c = *comparison->GetData();
  for (c.First(); !c.Eof(); c.Next()) present.push_back(BkTextField(c, "LayerAlias"));
  // Layers that others refer to come first, so referenced rows are saved before the rows that
  // point to them.
  const std::vector<std::string> order = BkSortedAliases(present);

  Ptr<TQueryManager> qm = BkQueries();
  TCounts counts;
  bool cancelled = false;
  qm->BeginUpdates();
  try {
    for (const std::string& alias : order) {
      if (!allAliases && !BkNamed(aliases, alias)) continue;
      Ptr<ILayer> data = BkDataLayerOf(*comparison, alias);
      TStaticSet* dd = data ? data->GetData() : nullptr;
      if (!dd || !dd->FindField(kBackupStatusField)) continue;
      // With a dialog a row must be ticked and differ; without one each differing row passes. Rows
      // with status 16 pass too, but get no mark later and so are not written.
      const std::string filter = dialog ? std::string("(") + kBackupSelectedField + ">0) AND (" + kBackupStatusField + ">0)"
                                        : std::string(kBackupStatusField) + ">0";
      dd->SetFilter(filter);
      dd->SetFiltered(true);
      // Removes the filter at the end of each turn, also on continue and on an exception, so the
      // comparison's data are not left cut down.
      struct TFilterGuard {
        TStaticSet* d;
        ~TFilterGuard() {
          d->SetFiltered(false);
          d->SetFilter("");
        }
      } filterGuard{dd};
      if (dd->IsEmpty()) continue;
      if (given && SameText(given->GetAlias(), alias)) {
        Backups_CustomizeLayerToApply(*given, *data, true, byKey);
        if (!given->GetData()->Active()) given->OpenEmpty();
        TStaticSet& gd = *given->GetData();
        // The layer may already hold rows with statuses of their own. Remembering their buffers,
        // deleted ones included, limits the marking to the rows about to be pumped in.
        std::set<TRecordBuffer> before;
        gd.PushView();
        gd.ResetView(vrAll);
        gd.SetUpdateRecordTypes(rtAll);
        for (gd.First(); !gd.Eof(); gd.Next()) before.insert(gd.CurrentBuffer());
        gd.PopView();
        gd.PumpData(*dd, usUnmodified);
        // Only the rows just pumped are marked.
        BkMarkRestored(gd, dialog || update, dialog || insert, dialog || remove, &ids, counts, &before);
        continue;
      }
      Ptr<ILayer> layer = BkNewLayer(alias);
      made.push_back(layer);
      Backups_CustomizeLayerToApply(*layer, *data, true, byKey);
      layer->OpenEmpty();
      // Repeated because opening may set up the dataset's fields anew. If the fields are still
      // there, the call returns without doing anything.
      Backups_CustomizeLayerToApply(*layer, *data, true, byKey);
      // The new layer takes over the context of the compared data, so that it is saved under the
      // same version and settings.
      if (Ptr<IVariables> from = data->GetContextParams())
        if (Ptr<IVariables> to = layer->GetContextParams()) to->Assign(from.get());
      TStaticSet& ld = *layer->GetData();
      // Rows arrive as unmodified and only the marked ones become pending, so the commit writes
      // nothing beyond them.
      ld.PumpData(*dd, usUnmodified);
      BkMarkRestored(ld, dialog || update, dialog || insert, dialog || remove, &ids, counts, nullptr);
      layer->Commit(true);
    }
    if (save && given) given->Commit(true);
    // The question comes after the writing but before the bracket is closed, so the counts are
    // those of the rows really marked, and a refusal undoes them by the rollback below. With
    // nothing marked no question is asked.
    if (dialog && counts.Updated + counts.Added + counts.Deleted > 0) {
      std::string text = "Будет ";
      if (counts.Updated) text += "обновлено " + std::to_string(counts.Updated) + " записей" + "\r\n";
      if (counts.Added) text += "добавлено " + std::to_string(counts.Added) + " записей" + "\r\n";
      if (counts.Deleted) text += "удалено " + std::to_string(counts.Deleted) + " записей" + "\r\n";
      text += "Сохранить?";
      cancelled = MessageDlg(text, TMsgDlgType::Warning, mbYesNo, "Подтвердите сохранение") != mrYes;
    }
    if (cancelled) {
      qm->Rollback();
      if (qm->UpdatesLevel() > 0) qm->EndUpdates();
    } else if (!qm->EndUpdates()) {
      throw Exception(std::string(kBkCompareWho) + ": восстановление не сохранено");
    }
  } catch (...) {
    qm->Rollback();
    if (qm->UpdatesLevel() > 0) qm->EndUpdates();
    release();
    BkFinalizeLayer(comparison);
    throw;
  }
  release();
  params->Set_Value("результат", given ? Variant(Ptr<IInterface>(given)) : Variant(Ptr<IInterface>(comparison)));
  BkFinalizeLayer(comparison);
}

// ---- registration ----------------------------------------------------------------

namespace {

// Class chooses between a new instance for each request and a single shared one. A row without
// Create is not registered; its name is reported as pending instead.
struct BkTBackupRow {
  const char* Name;
  const char* ClassName;
  bool Class;
  std::function<Ptr<IController>()> Create;
};

// One table serves both the registration and the report of pending names, so the two cannot drift
// apart. It is built on the first call and therefore ready even when asked for during static
// initialization.
const std::vector<BkTBackupRow>& BkDeveloperInterfaceTable() {
  static const std::vector<BkTBackupRow> rows = {
      {"Платформа.ПроверитьМаскуВДанных", "TCheckFieldMaskInDataController", false,
       [] { return Ptr<IController>(Make<TCheckFieldMaskInDataController>()); }},
      {"Платформа.ПрикладныеТипы.ПроверитьПоляВДанных", "TCheckAppTypeFieldController", false,
       [] { return Ptr<IController>(Make<TCheckAppTypeFieldController>()); }},
      {kAppTypeCheckAskName, "TAskAppTypeCheckSettingsController", false,
       [] { return Ptr<IController>(Make<TAskAppTypeCheckSettingsController>()); }},
      {kBackupLayersController, "TBackupLayersController", false, [] { return Ptr<IController>(Make<TBackupLayersController>()); }},
      {kBackupLayerDataController, "TBackupLayerDataController", false,
       [] { return Ptr<IController>(Make<TBackupLayerDataController>()); }},
      {kBackupLayerReplaceController, "TBackupLayerReplaceController", false,
       [] { return Ptr<IController>(Make<TBackupLayerReplaceController>()); }},
      {kBackupCompareController, "TBackupCompareController", false,
       [] { return Ptr<IController>(Make<TBackupCompareController>()); }},
      {kBackupApplyController, "TApplyBackupToLayer", false,
       [] { return Ptr<IController>(Make<TApplyBackupToLayer>()); }},
      {kBackupRestoreController, "TBackupRestoreController", false,
       [] { return Ptr<IController>(Make<TBackupRestoreController>()); }},
      {kBackupLayerCreateController, "TBackupLayerCreateController", false,
       [] { return Ptr<IController>(Make<TBackupLayerCreateController>()); }},
      {kComponentsChangesController, "TOpenComponentsChanges", false,
       [] { return Ptr<IController>(Make<TOpenComponentsChanges>()); }},
      {kChangesAuditController, "TSysChangeLogSave", false,
       [] { return Ptr<IController>(Make<TSysChangeLogSave>()); }},
      {kBackupCellDrawController, "TBackupCellDrawController", true,
       [] { return Ptr<IController>(Make<TBackupCellDrawController>()); }},
  };
  return rows;
}

}  // namespace

void InitModule_uDeveloperInterfaceControllers() {
  for (const BkTBackupRow& row : BkDeveloperInterfaceTable()) {
    if (!row.Create) continue;
    if (row.Class) {
      auto create = row.Create;
      // A new controller is made for each request, which suits classes that keep state between
      // calls, such as the cell drawer with its grid and layer.
      ControllerFactory()->RegisterClass(row.Name, [create](IParamValues*) -> Ptr<IInterface> { return create(); });
    } else {
      // One instance serves all callers and calls itself for details, so a controller registered
      // here should pass the state of a run along, as the backup controller does with TRun, and
      // not keep it in fields.
      RegisterController(row.Name, row.Create());
    }
  }
}

namespace {
// Initializing this constant is what announces the unit: the comma expression hands over the
// registration routine and the source of pending names, then yields true. The controllers
// themselves are created only when the routine is called.
const bool kBkRoutineSetDeveloperInterface =
    (SetModuleInitRoutine(kBkUnit, &InitModule_uDeveloperInterfaceControllers),
     SetPendingNamesSource(kBkUnit,
                           [] {
                             std::vector<TPendingName> r;
                             for (const BkTBackupRow& row : BkDeveloperInterfaceTable())
                               if (!row.Create) r.push_back({kBkUnit, row.Name, row.ClassName});
                             return r;
                           }),
     true);
}  // namespace

}  // namespace vt
