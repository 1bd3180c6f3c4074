/*
 * Records which layer records a save changes and later shows those changes grouped by component.
 * TSysChangeLogSave walks the modified, inserted and deleted records of a layer and writes an
 * audit row for each within the save's transaction. TOpenComponentsChanges fills a list layer: it
 * gathers changed rows and audit rows of deleted records into a working set R, then rolls detail
 * changes up to their caption records. TRun carries the list, R, the layer cache and the layer
 * facts between its methods. The methods share data set cursors, so many steps depend on R or a
 * cached layer standing on the right record.
 */
#include "lib/admin/ComponentChanges.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "lib/foundation/Implementator.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SystemFields.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/core/ParamValues.h"
#include "platform/itf/Controller.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kAuditWho = "TSysChangeLogSave";
constexpr const char* kViewerWho = "TOpenComponentsChanges";
constexpr std::size_t kMaxNameChars = 49;

// Layers whose saves are never audited.
const char* const kNotAudited[] = {"Платформа.УстановленныеКомпоненты", "Платформа.Состояния.ИсторияПереходов",
                                   kChangesAuditLayer, "Платформа.СвязиЗаписей"};

// The limit counts bytes, while a Cyrillic letter takes two in UTF-8. Thirty such letters are 60
// bytes: the resize to 49 splits the 25th letter, one byte is dropped, and 24 whole letters in 48
// bytes remain.
std::string Cut(std::string s) {
  if (s.size() <= kMaxNameChars) return s;
  s.resize(kMaxNameChars);
  // Never leave half a character behind.
  while (!s.empty() && !IsValidUtf8(s)) s.pop_back();
  return s;
}

// Raises instead of giving nil, so callers can use the result at once; who puts the calling
// controller's name in the text.
Ptr<TLayersManager> Manager(const char* who) {
  Ptr<TLayersManager> m = FindLayersManager();
  if (!m) throw Exception(std::string(who) + ": нет менеджера слоёв");
  return m;
}

Ptr<ILayer> NewLayer(const std::string& alias, const char* who) {
  Ptr<ILayer> layer;
  Manager(who)->CreateLayer(Variant(alias), 0, layer);
  if (!layer) throw Exception(std::string(who) + ": не удалось создать слой " + alias);
  return layer;
}

// Swallows every error because it also runs from destructors, where an escaping exception would
// end the program. Nil is allowed.
void FinalizeLayer(const Ptr<ILayer>& layer) {
  if (!layer) return;
  try {
    if (Ptr<IObject> o = Query<IObject>(Ptr<IInterface>(layer))) o->Finalize();
  } catch (...) {
  }
}

// Finalizes the layers put into it when the scope ends, also when an exception leaves it. A layer
// that must outlive the scope has to stay out of it.
struct TLayerKeeper {
  std::vector<Ptr<ILayer>> layers;
  ~TLayerKeeper() {
    for (const Ptr<ILayer>& l : layers) FinalizeLayer(l);
  }
};

// Empty and unconvertible values both give 0. Callers rely on this and treat 0 as "no reference".
std::int64_t IntOf(const Variant& v) {
  if (v.IsClear()) return 0;
  try {
    return v.AsInt64();
  } catch (...) {
    return 0;
  }
}
std::string TextOf(const Variant& v) { return v.IsClear() || v.IsNull() ? std::string() : v.AsString(); }
// A field the data set lacks gives a clear Variant, the same as an empty value, so layers with
// different fields can go through the same code.
Variant FieldValue(TStaticSet& d, const char* name) {
  TField* f = d.FindField(name);
  return f ? f->Value() : Variant();
}
// Skips a field the data set lacks, where FieldByName is used for fields that have to be there.
void SetIfField(TStaticSet& d, const char* name, const Variant& v) {
  if (TField* f = d.FindField(name)) f->SetValue(v);
}

// The sets the viewer fills are never stored: every field may be written.
void MakeWritable(TStaticSet* d) {
  // The set's flag and each field's flag are separate, so both have to be lifted before the viewer
  // can write system fields such as ID.
  if (!d) return;
  d->SetReadOnly(false);
  for (int i = 0; i < d->FieldCount(); ++i) d->Fields(i)->SetReadOnly(false);
}

// Restores a dataset's view on every path.
class TViewKeeper {
 public:
  // Create it before changing the filter or the visible record types: the destructor brings back
  // the view as it was at this point.
  explicit TViewKeeper(TStaticSet& d) : d_(d) { d_.PushView(); }
  ~TViewKeeper() {
    try {
      d_.PopView();
    } catch (...) {
    }
  }

 private:
  TStaticSet& d_;
};

}  // namespace

// ---------------------------------------------------------------------------
// TSysChangeLogSave

void TSysChangeLogSave::Perform(IParamValues* params) {
  CheckRequiredParams(kAuditWho, params, {"Слой"});
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
  if (!layer || layer->IsCalculatedLayer()) return;
  const std::string alias = layer->GetAlias();
  // The match is exact, case included. The audit's own layer is on the list, so saving audit rows
  // does not produce further audit rows.
  for (const char* a : kNotAudited)
    if (alias == a) return;
  Ptr<ILayerDescription> description = layer->GetDescription();
  if (description && SameText(description->GetTableName(), "LayerData_Backup")) return;
  TStaticSet* data = layer->GetData();
  if (!data || !data->Active()) return;
  // From here on a failure is logged and not raised, so an audit that cannot be written does not
  // stop the save it describes.
  try {
    TViewKeeper view(*data);
    // The caller's filter could hide changed records, so it is lifted first. Deleted records have
    // to be asked for by name in the record types to be visited at all.
    data->ResetView(vrAll);
    data->SetUpdateRecordTypes(rtModified | rtInserted | rtDeleted);
    if (data->IsEmpty()) return;
    Write(*layer, *data);
  } catch (const std::exception& e) {
    LogEvent(std::string(kChangesAuditErrorPrefix) + e.what(), llInfo);
  } catch (...) {
    LogEvent(std::string(kChangesAuditErrorPrefix) + "неизвестная ошибка", llInfo);
  }
}

void TSysChangeLogSave::Write(ILayer& layer, TStaticSet& data) {
  // The user and computer names are read once and kept in the object for later saves. While the
  // login is still empty, for instance without a project, they are read again at the next write.
  if (login_.empty()) {
    osUser_ = Cut(OsLoginName());
    computer_ = Cut(ComputerName());
    if (Ptr<IProject> project = GetProjectItf()) login_ = project->CurrentUserLogin();
  }

  // The field that links a record to its caption record, unless the
  // caption layer is the field's own handbook.
  std::string linkField;
  Ptr<ILayer> caption = layer.GetCaption();
  // The first field with aggregation type 3 and field type 13 is taken as the link. If its
  // handbook is the caption layer itself, linkField stays empty and the caption's current record
  // is used below.
  if (Ptr<ILayerDescription> d = layer.GetDescription())
    if (Ptr<ILayerFieldsDescription> fields = d->GetFieldsDescription())
      if (Ptr<IList> refs = fields->GetEntityList("(AggregationType=3) AND (FieldType=13)"); refs && refs->Count() > 0)
        if (auto f = refs->Get(0).AsItf<ILayerFieldDescription>())
          if (!caption || !SameText(caption->GetAlias(), f->GetClsName())) linkField = f->GetFieldName();
  Variant captionID;
  // Without a link field all records of this save share one caption, the record the caption layer
  // stands on now.
  if (linkField.empty() && caption && caption->GetData() && caption->GetData()->Active() &&
      !caption->GetData()->IsEmpty())
    captionID = FieldValue(*caption->GetData(), "ID");
  // Only TLayer offers the handbook lookup used below. For another implementation of ILayer this
  // is null and records with a link field get no caption.
  auto* own = dynamic_cast<TLayer*>(&layer);

  Ptr<ILayer> audit = NewLayer(kChangesAuditLayer, kAuditWho);
  TLayerKeeper keeper;
  keeper.layers.push_back(audit);
  audit->OpenEmpty();
  audit->GetContextParams()->SetValue("$System.EnableCommitProgress", Variant(-1));
  TStaticSet& a = *audit->GetData();
  const Variant layerID(static_cast<long long>(layer.GetLayerID()));
  for (data.First(); !data.Eof(); data.Next()) {
    Variant caption_;
    if (!linkField.empty()) {
      // The handbook's current record is trusted as the caption only when located is set.
      // Otherwise its cursor may stand on some other record and the caption is left empty.
      bool located = false;
      Ptr<ILayer> handbook = own ? own->GetHandbookForRecord(linkField, located) : nullptr;
      if (located && handbook && handbook->GetData()) caption_ = FieldValue(*handbook->GetData(), "ID");
    } else if (IntOf(captionID) != 0) {
      caption_ = captionID;
    }
    a.Append();
    // DateRange restricts the audit by this field when it looks for deleted records, so the stored
    // status values have to stay stable.
    a.FieldByName("Действие")->SetValue(Variant(data.UpdateStatus()));
    a.FieldByName("ИДЗаписи")->SetValue(FieldValue(data, "ID"));
    a.FieldByName("ИДЗаголовка")->SetValue(caption_);
    a.FieldByName("ИДСлоя")->SetValue(layerID);
    a.FieldByName("НК")->SetValue(FieldValue(data, "NaturalKey"));
    a.FieldByName("ПользовательОС")->SetValue(Variant(osUser_));
    a.FieldByName("Компьютер")->SetValue(Variant(computer_));
    a.FieldByName("Пользователь")->SetValue(Variant(login_));
    a.Post();
  }
  // The audit rides in the save's transaction; its own failure must not
  // mark that transaction failed.
  Ptr<TQueryManager> qm = Manager(kAuditWho)->GetQueryManager();
  // Remembers whether the transaction was already marked failed. If the audit then fails, the mark
  // is cleared only when it was not there before, so an earlier failure of the save itself is
  // kept.
  const bool failedBefore = qm && qm->GetUpdateError();
  try {
    audit->Commit(false);
  } catch (...) {
    if (qm && !failedBefore) qm->SetUpdateError(false);
    // Perform catches this and writes it to the log.
    throw;
  }
}

// ---------------------------------------------------------------------------
// Helpers of the viewer

std::vector<std::string> ParseQuotedAliases(const std::string& text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    std::string item;
    if (c == '\'' || c == '"') {
      const char q = c;
      ++i;
      while (i < n) {
        if (text[i] == q) {
          if (i + 1 < n && text[i + 1] == q) {
            item += q;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      while (i < n && text[i] != ',') item += text[i++];
      item = Trim(item);
    }
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

namespace {

// "DD.MM.YYYY" exactly (blanks around allowed).
bool ReadMaskedDate(const std::string& raw, double& day) {
  const std::string t = Trim(raw);
  // The length test comes first because the characters are then read by fixed position. The digit
  // test after it is what lets std::stoi run without an error.
  if (t.size() != 10 || t[2] != '.' || t[5] != '.') return false;
  for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (t[i] < '0' || t[i] > '9') return false;
  const int d = std::stoi(t.substr(0, 2)), m = std::stoi(t.substr(3, 2)), y = std::stoi(t.substr(6, 4));
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2024 divides by 4 and not by 100, so 29.02.2024 is accepted. 1900 divides by 100 but not by
  // 400, so 29.02.1900 is refused.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > days[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
  day = EncodeDate(y, m, d);
  return true;
}

double DateOf(const Variant& v, const std::string& who) {
  // A real date value loses its time of day, which makes it equal to the same day given as text.
  // Anything else has to pass ReadMaskedDate.
  if (v.type() == VarType::Date) return std::floor(v.AsDate());
  double day = 0;
  const std::string t = TextOf(v);
  if (!ReadMaskedDate(t, day))
    throw Exception(who + ": неверная дата \"" + t + "\" (ожидается ДД.ММ.ГГГГ)");
  return day;
}

}  // namespace

// Turns an operator and its dates into bounds in whole days. To is midnight after the last day
// wanted: "=" with 05.03.2024 gives 05.03 to 06.03, and "between" with "01.03.2024,05.03.2024"
// gives 01.03 to 06.03. In the same way ">" starts at the following midnight, while "<" ends at
// the start of the day itself.
TChangeRange ChangeRangeOf(const std::string& opText, const Variant& dates, const std::string& who) {
  const std::string op = LowerCase(Trim(opText));
  TChangeRange r;
  if (op == "between") {
    const std::string t = TextOf(dates);
    // Only the first comma splits the text. A third date would stay in the second part and be
    // refused there for its length.
    const std::size_t comma = t.find(',');
    if (comma == std::string::npos)
      throw Exception(who + ": для ограничения between нужны две даты через запятую: \"" + t + "\"");
    r.From = DateOf(Variant(t.substr(0, comma)), who);
    r.To = DateOf(Variant(t.substr(comma + 1)), who) + 1;
    return r;
  }
  // An unknown operator leaves the range at its defaults without reading the date. PutRange raises
  // an error for that case afterwards.
  if (op != "=" && op != "<=" && op != "<" && op != ">=" && op != ">") return r;
  const double d1 = DateOf(dates, who);
  if (op == "=") r = {d1, d1 + 1};
  else if (op == "<=") r = {0, d1 + 1};
  else if (op == "<") r = {0, d1};
  else if (op == ">=") r = {d1, 99999999};
  else r = {d1 + 1, 99999999};
  return r;
}

// Gives the part of a key's path below the branch, ignoring case. With the branch "%root%\Config"
// the search text becomes "CONFIG", so "Base\Config\Forms\Main" gives "Forms\Main". When the
// branch does not occur in the path, the whole path comes back without its leading backslashes.
std::string GetRelativePath(const std::string& branch, const std::string& keyPath) {
  std::string b = UpperCase(branch);
  const std::string root = "%ROOT%";
  if (std::size_t p = b.find(root); p != std::string::npos) b.erase(p, root.size());
  while (!b.empty() && b.front() == '\\') b.erase(0, 1);
  const std::string upper = UpperCase(keyPath);
  std::string rest = keyPath;
  // The position found in the upper-cased text is used to cut the original, so upper-casing has to
  // keep the byte length.
  if (!b.empty())
    if (std::size_t p = upper.find(b); p != std::string::npos) rest = keyPath.substr(p + b.size());
  while (!rest.empty() && rest.front() == '\\') rest.erase(0, 1);
  return rest;
}

// ---------------------------------------------------------------------------
// TOpenComponentsChanges

namespace {

// Working fields that PushRecord, RollUp and the ComponentID steps read and write in R. They are
// held in memory and not saved.
const char* const kExtraFields[] = {"Changed", "ChangedDetails", "Deleted", "CaptionID", "ComponentID", "ИД"};
// The fields that survive when NewChangesLayer is asked to reduce. PushRecord needs ID and
// LayerRef, and RollUp copies the dates, users and natural key.
const char* const kSystemOnly[] = {"ID", "LayerRef", "OwnerUser", "UpdateDate", "UpdaterUser",
                                   "CreateDate", "CreaterUser", "NaturalKey"};
// Maps audit rows to R: names on the left are R's fields, names on the right are the audit's, as
// Write fills them. Deleted is set to the constant 1, and CaptionID keeps the caption that can no
// longer be read from the deleted record itself.
constexpr const char* kDeletedMapping =
    "keys=ID; update=false; ID=ИДЗаписи; LayerRef=ИДСлоя; CaptionID=ИДЗаголовка; NaturalKey=НК; Deleted=1; "
    "UpdateDate=UpdateDate; UpdaterUser=Пользователь;";

// A layer of the alias with the in-memory integer fields R needs; with
// reduce, only the system fields are read.
Ptr<ILayer> NewChangesLayer(const std::string& alias, bool reduce, const std::string& dbName,
                            const std::string& table) {
  Ptr<TLayersManager> m = Manager(kViewerWho);
  // This first layer serves only to reach the description. The clone is changed below, so the
  // settings of the alias itself stay as they are.
  Ptr<ILayer> proto = NewLayer(alias, kViewerWho);
  Ptr<ILayerDescription> description = proto->GetDescription()->CloneDescription();
  FinalizeLayer(proto);
  TStaticSet* rows = description->GetData();
  TStaticSet& fd = *description->GetFieldsDescription()->GetData();
  fd.ResetView(vrAll);
  fd.SetUpdateRecordTypes(rtAllButDeleted);
  const std::int64_t id = IntOf(FieldValue(*rows, "ID"));
  if (reduce) {
    // Records are collected first and deleted afterwards, because a delete inside the walk would
    // move the cursor it depends on.
    std::vector<TRecordBuffer> doomed;
    for (fd.First(); !fd.Eof(); fd.Next()) {
      const std::string name = TextOf(FieldValue(fd, "FieldName"));
      bool keep = false;
      for (const char* s : kSystemOnly) keep = keep || SameText(name, s);
      if (!keep) doomed.push_back(fd.CurrentBuffer());
    }
    for (TRecordBuffer b : doomed)
      if (fd.SetCurrentBuffer(b)) fd.Delete();
  }
  if (!dbName.empty() || !table.empty()) {
    rows->Edit();
    if (!dbName.empty()) SetIfField(*rows, "DBName", Variant(dbName));
    if (!table.empty()) SetIfField(*rows, "TableName", Variant(table));
    rows->Post();
    // A table outside the layer data class need not have these three columns, so they are taken
    // out of what is stored. DateRange then fills LayerRef itself.
    if (!table.empty() && !IsTableOfLayerDataClass(table))
      for (fd.First(); !fd.Eof(); fd.Next()) {
        const std::string name = TextOf(FieldValue(fd, "FieldName"));
        if (SameText(name, "LayerRef") || SameText(name, "OwnerUser") || SameText(name, "NaturalKey")) {
          fd.Edit();
          SetIfField(fd, "FieldRole", Variant(-1));
          SetIfField(fd, "SaveIntoDB", Variant(0));
          fd.Post();
        }
      }
  }
  for (const char* f : kExtraFields) {
    bool present = false;
    // A layer may already have one of these fields, "ИД" for example. It is then kept as it is and
    // not added twice.
    for (fd.First(); !fd.Eof() && !present; fd.Next()) present = SameText(TextOf(FieldValue(fd, "FieldName")), f);
    if (present) continue;
    fd.Append();
    // RecordIndex ties a field's row to its layer's description by the layer's ID.
    SetIfField(fd, "RecordIndex", Variant(static_cast<long long>(id)));
    SetIfField(fd, "FieldName", Variant(std::string(f)));
    SetIfField(fd, "DisplayLabel", Variant(std::string(f)));
    SetIfField(fd, "DBName", Variant(std::string(f)));
    SetIfField(fd, "FieldType", Variant(1));
    SetIfField(fd, "FieldRole", Variant(3));
    SetIfField(fd, "SaveIntoDB", Variant(0));
    SetIfField(fd, "Hidden", Variant(1));
    fd.Post();
  }
  Ptr<ILayer> layer;
  m->CreateLayer(description, layer);
  if (!layer) throw Exception(std::string(kViewerWho) + ": не удалось создать слой " + alias);
  return layer;
}

// Whether a table of the project's database has the column; false for a
// name that is no plain table name.
bool TableHasColumn(const std::string& table, const char* column) {
  // The name is joined into the SQL text below, so one with any character besides letters, digits,
  // "_" and "$" is turned down before a query is built.
  for (char c : table)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$') return false;
  Ptr<TQueryManager> qm = Manager(kViewerWho)->GetQueryManager();
  if (!qm || table.empty()) return false;
  try {
    qm->ResetParams();
    // The condition is false for each row, so the query brings the column list and no data. A
    // table that cannot be read ends in the catch and counts as not having the column.
    qm->ProcessQuery(true, "SELECT * FROM " + table + " WHERE 2=1");
    for (const TDbColumn& c : qm->GetSourceColumns())
      if (SameText(c.Name, column)) return true;
  } catch (...) {
  }
  return false;
}

// The description of a layer identifier; nil when no layer has it.
Ptr<ILayerDescription> DescriptionOf(std::int64_t id) {
  Ptr<TLayersManager> m = Manager(kViewerWho);
  Ptr<TStaticSet> all = m->GetLayersDescription();
  if (!all) return nullptr;
  {
    TViewKeeper view(*all);
    // The shared set may carry someone else's filter, which would hide the layer. The keeper's
    // block ends before the copy is made, so the view is already restored by then.
    all->ResetView(vrAll);
    if (!all->Locate("ID", Variant(static_cast<long long>(id)))) return nullptr;
  }
  try {
    // A failed copy gives nil just as an unknown identifier does, and InfoOf shows both as a layer
    // that no longer exists.
    return m->DescriptionCopy(static_cast<int>(id), false);
  } catch (...) {
    return nullptr;
  }
}

Ptr<IVariables> ContextWith(std::initializer_list<std::pair<const char*, Variant>> values) {
  Ptr<IVariables> c = CoVariables::Create();
  for (const auto& [k, v] : values) c->SetValue(k, v);
  return c;
}

// The date operator of the list's context; "=" when none is given.
std::string OperatorOf(IVariables& ctx) {
  const std::string op = ctx.Has("$Layer.Дата.Ограничение") ? Trim(TextOf(ctx.Value("$Layer.Дата.Ограничение"))) : "";
  return op.empty() ? std::string("=") : op;
}

// Puts the range into a context as a restriction of the field.
void PutRange(IVariables& c, const std::string& field, const std::string& op, const Variant& dates,
              const std::string& who) {
  // The operator may change on the way because stored dates carry a time. "=" for 05.03.2024
  // becomes "between" 05.03.2024 and 06.03.2024, and "> 05.03.2024" becomes ">= 06.03.2024".
  const TChangeRange r = ChangeRangeOf(op, dates, who);
  const std::string name = "$Layer." + field;
  const std::string lop = LowerCase(Trim(op));
  if (lop == "=" || lop == "between") {
    c.SetValue(name, Variant(DateToText(r.From) + "," + DateToText(r.To)));
    c.SetValue(name + ".Ограничение", Variant(std::string("between")));
  } else if (lop == "<=" || lop == "<") {
    c.SetValue(name, Variant::FromDate(r.To));
    c.SetValue(name + ".Ограничение", Variant(std::string(lop == "<=" ? "<=" : "<")));
  } else if (lop == ">=" || lop == ">") {
    c.SetValue(name, Variant::FromDate(r.From));
    c.SetValue(name + ".Ограничение", Variant(std::string(">=")));
  } else {
    // This is where an unknown operator is reported, as ChangeRangeOf accepts it silently.
    throw Exception(who + ": неизвестное ограничение по дате \"" + op + "\"");
  }
}

}  // namespace

// Chooses between three ways of filling the list: registry changes, one component by alias and
// key, or all changes in a date range. DateRange calls it again for each further table, passing
// the same list and cache.
void TOpenComponentsChanges::Perform(IParamValues* params) {
  CheckRequiredParams(kViewerWho, params, {"Слой"});
  TRun run;
  run.List = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
  run.Params = params;
  if (params->CheckValue("КэшСлоев")) run.Cache = params->Get_Value("КэшСлоев").AsItf<IVariables>();
  // Layers cached by this call are let go when it ends; a cache passed in
  // belongs to the caller.
  struct TCacheOwner {
    Ptr<IVariables> cache;
    ~TCacheOwner() {
      if (!cache) return;
      for (int i = 0; i < cache->Count(); ++i) {
        const Variant v = cache->ValueAt(i);
        // The cache can hold values of other kinds, so the interface test comes before the cast.
        if (v.IsInterface()) FinalizeLayer(v.AsItf<ILayer>());
      }
      cache->Clear();
    }
  } owner;
  // The owner gets the cache only when it was created here. In a nested call it stays empty, so
  // layers of the outer call are not finalized early.
  if (!run.Cache) owner.cache = run.Cache = CoVariables::Create();
  if (run.List->GetData() && !run.List->GetData()->Active()) run.List->OpenEmpty();
  MakeWritable(run.List->GetData());
  Ptr<IVariables> ctx = run.List->GetContextParams();
  auto value = [&](const char* name) { return ctx && ctx->Has(name) ? ctx->Value(name) : Variant(); };
  const std::string date = TextOf(value("$Layer.Дата"));
  const std::string alias = Trim(TextOf(value("$Layer.СлойКомпонента")));
  const std::string key = TextOf(value("$Layer.НК"));
  // Only the stems "КОМП" and "РЕЕС" are looked for, in upper case, so one text can ask for both
  // kinds of changes.
  const std::string type = UpperCase(TextOf(value("$Layer.Тип")));
  // A list opened with no kind of changes asked for (a plain open of the
  // layer) stays empty.
  if (type.find("КОМП") == std::string::npos && type.find("РЕЕС") == std::string::npos) return;
  // Without a date both the alias and the natural key are required, since together they point to
  // one component.
  if (Trim(date).empty() && (alias.empty() || key.empty()))
    throw Exception(std::string(kViewerWho) + ": не задано ограничение по дате");
  std::string dbName, table = params->CheckValue("ИмяТаблицы") ? TextOf(params->Get_Value("ИмяТаблицы")) : "";
  // Splits at the first dot: "DB1.ORDERS" gives the database "DB1" and the table "ORDERS".
  if (std::size_t p = table.find('.'); p != std::string::npos) {
    dbName = table.substr(0, p);
    table = table.substr(p + 1);
  }
  const bool dateMode = !Trim(date).empty();
  // With no table given, a type that names the registry ends here, even if it names components
  // too. Registry changes need a date; without one nothing is added.
  if (SameText(table, "<Реестр>") || (table.empty() && type.find("РЕЕС") != std::string::npos)) {
    if (dateMode && type.find("РЕЕС") != std::string::npos) LoadRegistryChanges(run);
    return;
  }
  if (type.find("КОМП") == std::string::npos) return;
  // A date takes precedence: alias and key select a single component only when no date is given.
  if (!dateMode)
    SingleComponent(run, alias, key);
  else
    DateRange(run, dbName, table);
}

// Opens a layer without restrictions on first use and keeps it under its alias. All callers get
// the same object with the same cursor, so a Locate by one of them moves it for the others.
Ptr<ILayer> TOpenComponentsChanges::CachedLayer(TRun& run, const std::string& alias) {
  if (run.Cache->Has(alias)) return run.Cache->Value(alias).AsItf<ILayer>();
  Ptr<ILayer> l = NewLayer(alias, kViewerWho);
  // The run built in FindCaptionByID2 has no RLayer, hence the test. Otherwise the new layer
  // shares the entity manager of the changes layer.
  if (run.RLayer)
    if (Ptr<ILayersEntityManager> em = run.RLayer->GetEntityManager()) l->Set_EntityManager(em);
  l->Open(nullptr, false);
  run.Cache->SetValue(alias, Variant(Ptr<IInterface>(l)));
  return l;
}

// Works out once per layer how its records reach their caption, and remembers the answer for the
// run. The first linking field decides: type 13 names a reference to a handbook, any other a field
// holding the caption's identifier.
const TOpenComponentsChanges::TLayerInfo& TOpenComponentsChanges::InfoOf(TRun& run, std::int64_t layerRef) {
  auto it = run.Infos.find(layerRef);
  if (it != run.Infos.end()) return it->second;
  TLayerInfo info;
  Ptr<ILayerDescription> d = DescriptionOf(layerRef);
  if (!d) {
    info.Alias = "Слой уже не существует";
    info.NonExistent = true;
  } else {
    info.Alias = d->GetAlias();
    Ptr<IList> links = d->GetFieldsDescription()->GetEntityList(
        "(AggregationType = 4) or (FieldType=13 AND AggregationType=3)");
    if (links && links->Count() > 0) {
      // A layer with any linking field is a detail. PushRecord then tries to roll its changes up
      // before it lists the record itself.
      info.IsACaption = false;
      auto f = links->Get(0).AsItf<ILayerFieldDescription>();
      if (f->GetFieldType() == 13)
        info.OwnerField = f->GetFieldName();
      else
        info.CaptionIDField = f->GetFieldName();
    }
  }
  return run.Infos.emplace(layerRef, info).first->second;
}

// Adds R's current record to the list or updates the row with the same ID. R has to stand on the
// record meant; x supplies only the natural key and may be the live component data.
void TOpenComponentsChanges::AddToList(TRun& run, TStaticSet* x, const std::string& alias) {
  TStaticSet& r = *run.R;
  TStaticSet& list = *run.List->GetData();
  const Variant id = FieldValue(r, "ID");
  if (!list.Locate("ID", id)) {
    list.Append();
    list.FieldByName("ID")->SetValue(id);
    SetIfField(list, "СлойКомпонента", Variant(alias));
    if (x && x->FindField("NaturalKey")) SetIfField(list, "НК", FieldValue(*x, "NaturalKey"));
    const Variant when = FieldValue(r, "UpdateDate");
    // "Дата" keeps the day alone, while "ДатаВремя" beside it keeps the time as well.
    SetIfField(list, "Дата", when.IsClear() ? when : Variant::FromDate(std::floor(when.AsDate())));
    SetIfField(list, "ДатаВремя", when);
    SetIfField(list, "UpdateDate", when);
    SetIfField(list, "UpdaterUser", FieldValue(r, "UpdaterUser"));
    SetIfField(list, "CreateDate", FieldValue(r, "CreateDate"));
    SetIfField(list, "CreaterUser", FieldValue(r, "CreaterUser"));
    SetIfField(list, "Удалена", Variant(IntOf(FieldValue(r, "Deleted"))));
    SetIfField(list, "Тип", Variant(std::string("Компонент")));
    SetIfField(list, "ИзмененияДеталей", Variant(0));
  } else {
    list.Edit();
  }
  // Own changes are overwritten but detail changes are added up: a row showing 2 that is pushed
  // again with 3 ends at 5.
  SetIfField(list, "СобственныеИзменения", Variant(IntOf(FieldValue(r, "Changed"))));
  SetIfField(list, "ИзмененияДеталей",
             Variant(IntOf(FieldValue(list, "ИзмененияДеталей")) + IntOf(FieldValue(r, "ChangedDetails"))));
  list.Post();
  // The row only displays a result, so it is marked as unchanged and does not look like an edit
  // waiting to be saved.
  list.SetUpdateStatus(usUnmodified);
}

// Finds the master record of a detail when only the caption's identifier is known. The layer
// returned is the cached one standing on that record, so callers should read it before anything
// else moves its cursor.
Ptr<ILayer> TOpenComponentsChanges::FindCaptionByID2(const Variant& v, const std::string& detailAlias,
                                                     IVariables& cache) {
  Ptr<TLayersManager> m = Manager(kViewerWho);
  Ptr<TStaticSet> all = m->GetLayerFieldsDescription();
  if (!all) return nullptr;
  // The masters that hold the alias as a detail, in the fields' order.
  std::vector<std::int64_t> masters;
  {
    TViewKeeper view(*all);
    all->ResetView(vrAll);
    for (all->First(); !all->Eof(); all->Next())
      if (IntOf(FieldValue(*all, "FieldType")) == 14 && TextOf(FieldValue(*all, "ClsName")) == detailAlias)
        masters.push_back(IntOf(FieldValue(*all, "RecordIndex")));
  }
  // A bare run holding just the cache is enough for CachedLayer, and layers opened here stay
  // available to the caller's run.
  TRun run;
  run.Cache = Ptr<IVariables>(&cache);
  for (std::int64_t masterId : masters) {
    Ptr<ILayerDescription> d = DescriptionOf(masterId);
    if (!d) return nullptr;
    Ptr<ILayer> master = CachedLayer(run, d->GetAlias());
    TStaticSet& data = *master->GetData();
    // A master with its own "ИД" field is searched by that, otherwise by "ID". The first master
    // that holds the value wins.
    const bool byKey = data.FindField("ИД") != nullptr;
    if (data.Locate(byKey ? "ИД" : "ID", v)) return master;
  }
  return nullptr;
}

// Counts one detail change on the caption's row in R. captionLayer must stand on the caption. A
// caption missing from R is appended, and DateRange's loop later reaches that row and rolls it up
// in turn, so deeper nesting is handled level by level.
void TOpenComponentsChanges::RollUp(TRun& run, ILayer& captionLayer) {
  TStaticSet& r = *run.R;
  TStaticSet& c = *captionLayer.GetData();
  const Variant cid = FieldValue(c, "ID");
  const TBookmark here = r.GetBookmark();
  // Copied before the Append below, because afterwards R's current record is the new row and these
  // values would be read from it. A caption added here takes the detail's dates and users.
  const Variant upd = FieldValue(r, "UpdateDate"), updUser = FieldValue(r, "UpdaterUser"),
                cre = FieldValue(r, "CreateDate"), creUser = FieldValue(r, "CreaterUser");
  if (r.Locate("ID", cid)) {
    r.Edit();
    r.FieldByName("ChangedDetails")->SetValue(Variant(IntOf(FieldValue(r, "ChangedDetails")) + 1));
    r.Post();
  } else {
    r.Append();
    r.FieldByName("ID")->SetValue(cid);
    r.FieldByName("LayerRef")->SetValue(Variant(static_cast<long long>(captionLayer.GetLayerID())));
    r.FieldByName("ChangedDetails")->SetValue(Variant(1));
    SetIfField(r, "NaturalKey", FieldValue(c, "NaturalKey"));
    SetIfField(r, "UpdateDate", upd);
    SetIfField(r, "UpdaterUser", updUser);
    SetIfField(r, "CreateDate", cre);
    SetIfField(r, "CreaterUser", creUser);
    r.Post();
  }
  // The caller goes on to write CaptionID into the detail's row, so R has to stand on it again.
  r.GotoBookmark(here);
}

// Decides where R's current row is shown. A record of a vanished layer, a caption, or a detail
// whose caption cannot be found goes to the list itself; other details are counted on their
// caption. On the way the row gets its missing ID, its natural key, the deleted mark and its
// caption's ID.
void TOpenComponentsChanges::PushRecord(TRun& run) {
  TStaticSet& r = *run.R;
  const std::int64_t layerRef = IntOf(FieldValue(r, "LayerRef"));
  const TLayerInfo info = InfoOf(run, layerRef);
  if (info.NonExistent) {
    AddToList(run, &r, info.Alias);
    return;
  }
  Ptr<ILayer> comp = CachedLayer(run, info.Alias);
  TStaticSet& cd = *comp->GetData();
  Variant id = FieldValue(r, "ID");
  bool found = false;
  // A row without ID is identified by "ИД", which is matched against the component's "ИД" field
  // or, if it has none, its "ID". The match has to be unique, so the whole layer is walked and the
  // hits are counted.
  if (id.IsClear()) {
    const Variant ид = FieldValue(r, "ИД");
    if (ид.IsClear()) throw Exception("Запись не имеет ни ID ни ИД");
    const bool hasИД = cd.FindField("ИД") != nullptr;
    const std::string field = hasИД ? "ИД" : "ID";
    int count = 0;
    TRecordBuffer hit = NoBuffer;
    for (cd.First(); !cd.Eof(); cd.Next())
      if (cd.FieldByName(field)->Value() == ид) {
        ++count;
        hit = cd.CurrentBuffer();
      }
    if (count == 0) throw Exception("Не найдена запись с ID/ИД " + TextOf(ид) + " в слое " + info.Alias);
    if (count > 1)
      throw Exception("Не удалось однозначно идентифицировать запись с ID/ИД " + TextOf(ид) + " в слое " + info.Alias);
    // The walk has left the cursor at the end, so the data set is put back on the record that
    // matched.
    cd.SetCurrentBuffer(hit);
    id = FieldValue(cd, "ID");
    r.Edit();
    r.FieldByName("ID")->SetValue(id);
    r.Post();
    found = true;
  } else {
    found = cd.Locate("ID", id);
  }

  // A record in R that its layer no longer holds is treated as deleted. Its links cannot be read
  // from live data, so the caption comes from CaptionID, which the audit mapping fills.
  if (!found) {
    r.Edit();
    r.FieldByName("Deleted")->SetValue(Variant(1));
    r.Post();
    const Variant captionID = FieldValue(r, "CaptionID");
    if (info.IsACaption || captionID.IsClear() || (info.OwnerField.empty() && info.CaptionIDField.empty())) {
      AddToList(run, &r, info.Alias);
      return;
    }
    Ptr<ILayer> master;
    if (!info.OwnerField.empty()) {
      // The handbook of the reference field, positioned on the caption.
      Ptr<ILayerDescription> d = comp->GetDescription();
      Ptr<ILayerFieldsDescription> f = d->GetFieldsDescription();
      if (f->Find(info.OwnerField)) {
        const std::string handbook = f->GetCurrentFieldDescription()->GetClsName();
        // The alias is checked first because CachedLayer raises an error for a layer that cannot
        // be created. Here an unknown handbook just leaves master empty.
        if (!handbook.empty() && Manager(kViewerWho)->GetLayerIDByAlias(handbook, false) != -1) {
          Ptr<ILayer> h = CachedLayer(run, handbook);
          if (h->GetData()->Locate("ID", captionID)) master = h;
        }
      }
    } else {
      master = FindCaptionByID2(captionID, info.Alias, *run.Cache);
      if (!master) {
        const TBookmark here = r.GetBookmark();
        // The caption may be gone from its layer too and still have a row in R. The change is then
        // counted on that row, and the detail is not listed separately.
        if (r.Locate("ID", captionID)) {
          r.Edit();
          r.FieldByName("ChangedDetails")->SetValue(Variant(IntOf(FieldValue(r, "ChangedDetails")) + 1));
          r.Post();
          r.GotoBookmark(here);
          return;
        }
        r.GotoBookmark(here);
      }
    }
    if (master)
      RollUp(run, *master);
    else
      AddToList(run, &r, info.Alias);
    return;
  }

  r.Edit();
  // The live record's key replaces whatever R held, so later copies out of R carry the current
  // one.
  SetIfField(r, "NaturalKey", FieldValue(cd, "NaturalKey"));
  r.Post();
  if (info.IsACaption) {
    AddToList(run, &cd, info.Alias);
    return;
  }
  if (!info.CaptionIDField.empty()) {
    const Variant v = FieldValue(cd, info.CaptionIDField.c_str());
    // A detail that refers to no caption has nothing to roll up to and is shown as a component of
    // its own.
    if (IntOf(v) == 0) {
      AddToList(run, &cd, info.Alias);
      return;
    }
    Ptr<ILayer> master = FindCaptionByID2(v, info.Alias, *run.Cache);
    if (master) {
      // RollUp comes first and returns R to this row; only then is the caption's ID written.
      // DateRange follows CaptionID from row to row when it assigns ComponentID.
      RollUp(run, *master);
      r.Edit();
      r.FieldByName("CaptionID")->SetValue(FieldValue(*master->GetData(), "ID"));
      r.Post();
    } else {
      // The warning is optional: without the controller, or if it fails, the record is still
      // listed below.
      if (ControllerRegistered("Платформа.Подсказки.ПоказатьПредупреждение"))
        try {
          auto bag = NewParams({{"Текст", Variant(std::string(kViewerWho) + ": не найдена запись заголовка по ИД " +
                                                  TextOf(v) + " по ссылке из записи ID=" + TextOf(id) +
                                                  " из слоя " + info.Alias)}});
          CreateController("Платформа.Подсказки.ПоказатьПредупреждение")->Perform(bag.get());
        } catch (...) {
        }
      AddToList(run, &cd, info.Alias);
    }
    return;
  }
  // By the reference field to the caption's handbook.
  const Variant v = FieldValue(cd, info.OwnerField.c_str());
  Ptr<ILayer> master;
  if (IntOf(v) != 0) {
    Ptr<ILayerFieldsDescription> f = comp->GetDescription()->GetFieldsDescription();
    // Find also positions the description on the field, which GetCurrentFieldDescription depends
    // on.
    if (f->Find(info.OwnerField)) {
      const std::string handbook = f->GetCurrentFieldDescription()->GetClsName();
      if (!handbook.empty() && Manager(kViewerWho)->GetLayerIDByAlias(handbook, false) != -1) {
        Ptr<ILayer> h = CachedLayer(run, handbook);
        if (h->GetData()->Locate("ID", v)) master = h;
      }
    }
  }
  if (master) {
    RollUp(run, *master);
    r.Edit();
    r.FieldByName("CaptionID")->SetValue(FieldValue(*master->GetData(), "ID"));
    r.Post();
  } else {
    AddToList(run, &cd, info.Alias);
  }
}

// Merges the audit's rows that match the context into R, marked as deleted. A project without the
// audit layer is no error: R then shows only records that still exist.
void TOpenComponentsChanges::AddAuditRows(TRun& run, const Ptr<IVariables>& context) {
  if (Manager(kViewerWho)->GetLayerIDByAlias(kChangesAuditLayer, false) == -1) return;
  Ptr<ILayer> audit = NewLayer(kChangesAuditLayer, kViewerWho);
  TLayerKeeper keep;
  keep.layers.push_back(audit);
  audit->Open(context, false);
  if (!audit->GetData()->IsEmpty()) run.R->GroupData(audit->GetData(), kDeletedMapping);
}

// Shows one component with all its details, whatever their dates. Each row with the key is listed
// as changed, then the details are pulled into R below it.
void TOpenComponentsChanges::SingleComponent(TRun& run, const std::string& alias, const std::string& key) {
  Ptr<TLayersManager> m = Manager(kViewerWho);
  const int layerId = m->GetLayerIDByAlias(alias, false);
  if (layerId == -1)
    throw Exception("Не найден слой с алиасом " + alias +
                    " Если вы хотите вывести историю изменений конкретного компонента, алиас должен быть задан "
                    "точно. Если нет - задайте ограничение по дате");
  // The layer keeps its full set of fields here, unlike in DateRange, because its details have to
  // be opened through it.
  run.RLayer = NewChangesLayer(alias, false, "", "");
  run.RLayer->Open(ContextWith({{"$Layer.NaturalKey", Variant(key)}}), false);
  run.R = run.RLayer->GetData();
  MakeWritable(run.R);
  AddAuditRows(run, ContextWith({{"$Layer.НК", Variant(key)},
                                 {"$Layer.ИДСлоя", Variant(static_cast<long long>(layerId))}}));
  TStaticSet& r = *run.R;
  // Tested after the audit rows are added, so a component that has been deleted can still be shown
  // by its key.
  if (r.IsEmpty()) throw Exception("Не найден компонент с натуральным ключом " + key);
  TStaticSet& list = *run.List->GetData();
  list.BeginUpdate();
  try {
    for (r.First(); !r.Eof(); r.Next()) {
      r.Edit();
      r.FieldByName("Changed")->SetValue(Variant(1));
      r.Post();
      AddToList(run, &r, alias);
    }
  } catch (...) {
    // BeginUpdate has to be matched on the error path as well, or the list would stay locked for
    // updates.
    list.EndUpdate();
    throw;
  }
  list.EndUpdate();
  // Does two jobs before R grows: it fixes the record whose ID becomes the ComponentID of all
  // rows, and it sets the current record that PushAllDetails takes as master.
  r.Last();
  const Variant top = FieldValue(r, "ID");
  PushAllDetails(run, *run.RLayer, true);
  for (r.First(); !r.Eof(); r.Next()) {
    r.Edit();
    r.FieldByName("ComponentID")->SetValue(top);
    r.Post();
  }
  SaveAllRecordsToCtx(run);
}

// Copies the details of one or all records of a layer into R, level by level. Each detail row gets
// its master's ID as CaptionID; for master 17 the mapping reads "keys=ID; CaptionID=17;".
void TOpenComponentsChanges::PushAllDetails(TRun& run, ILayer& layer, bool currentOnly) {
  TStaticSet& data = *layer.GetData();
  for (const std::string& name : layer.GetDetailsNames()) {
    // The masters are collected up front, because the steps below may move this layer's cursor,
    // above all when the layer is the one that holds R.
    std::vector<TRecordBuffer> masters;
    if (currentOnly)
      masters.push_back(data.CurrentBuffer());
    else
      for (data.First(); !data.Eof(); data.Next()) masters.push_back(data.CurrentBuffer());
    for (TRecordBuffer b : masters) {
      // GetDetail goes by the layer's current record, so the master has to be made current before
      // its detail is asked for.
      if (!data.SetCurrentBuffer(b)) continue;
      const Variant masterId = FieldValue(data, "ID");
      Ptr<ILayer> detail = layer.GetDetail(name);
      if (!detail || !detail->GetData()) continue;
      if (!detail->GetData()->IsEmpty())
        run.R->GroupData(detail->GetData(), "keys=ID; CaptionID=" + TextOf(masterId) + ";");
      // Deleted detail records are missing from the detail layer, so they are fetched from the
      // audit by layer and caption.
      AddAuditRows(run, ContextWith({{"$Layer.ИДСлоя", Variant(static_cast<long long>(detail->GetLayerID()))},
                                     {"$Layer.ИДЗаголовка", masterId}}));
      // One level down each record is a master in its own right, hence false.
      PushAllDetails(run, *detail, false);
    }
  }
}

// Publishes R in the list's context as "$Changes_All". The first call hands over its layer; later
// ones, such as those for further tables, are merged into it.
void TOpenComponentsChanges::SaveAllRecordsToCtx(TRun& run) {
  Ptr<IVariables> ctx = run.List->GetContextParams();
  if (ctx->Has("$Changes_All")) {
    Ptr<ILayer> all = ctx->Value("$Changes_All").AsItf<ILayer>();
    // The comparison with R keeps a set from being merged into itself.
    if (all && all->GetData() && all->GetData() != run.R) {
      // The merge takes two passes: the first adds rows with new IDs and leaves existing ones
      // alone, the second adds no rows and combines the counters and marks by ID.
      all->GetData()->GroupData(run.R, "keys=ID; update=false; ");
      all->GetData()->GroupData(run.R,
                                "keys=ID; insert=false; default=false; Changed=max(Changed); "
                                "ChangedDetails=sum(ChangedDetails); Deleted=max(Deleted);");
      return;
    }
  }
  ctx->SetValue("$Changes_All", Variant(Ptr<IInterface>(run.RLayer)));
  Ptr<IImplementator> face = Query<IImplementator>(Ptr<IInterface>(run.RLayer));
  ctx->SetValue("$Changes_AllDisp", face ? face->GetImplementator() : Variant(Ptr<IInterface>(run.RLayer)));
}

// Collects all changes in a date range. It lists the layers to look at, reads changed rows and
// deleted records into R, pushes each row up to its component, assigns ComponentID, and then
// repeats the work for tables outside the shared layer data.
void TOpenComponentsChanges::DateRange(TRun& run, const std::string& dbName, const std::string& table) {
  Ptr<TLayersManager> m = Manager(kViewerWho);
  Ptr<IVariables> listCtx = run.List->GetContextParams();
  const Variant dates = listCtx->Value("$Layer.Дата");
  const std::string op = OperatorOf(*listCtx);
  // In shared tables each row names its layer in LayerRef. In a table of its own the layer has to
  // be found from the descriptions below.
  const bool shared = table.empty() || IsTableOfLayerDataClass(table);
  run.RLayer = NewChangesLayer(kOneRecordAlias, true, dbName, table);
  // RLayer is not put in this keeper, because SaveAllRecordsToCtx may hand it to the list's
  // context, where it has to outlive this call.
  TLayerKeeper keep;

  // The descriptions looked at.
  Ptr<ILayer> descriptions = NewLayer(kLayersHandbookAlias, kViewerWho);
  keep.layers.push_back(descriptions);
  const long long layerType = run.Params->CheckValue("ТипСлоев") ? IntOf(run.Params->Get_Value("ТипСлоев")) : 99000000;
  Ptr<IVariables> dctx = CoVariables::Create();
  // A "ТипСлоев" of 0 leaves the type restriction out, so layers of all types are read.
  if (layerType != 0) dctx->SetValue("$Layer.ТипСлояКод", Variant(layerType));
  descriptions->Open(dctx, false);
  TStaticSet& dl = *descriptions->GetData();
  const std::string skipText =
      run.Params->CheckValue("НеПроверятьСлои")
          ? TextOf(run.Params->Get_Value("НеПроверятьСлои"))
          : std::string("'Платформа.УстановленныеКомпоненты','Платформа.Состояния.ИсторияПереходов',"
                        "'Платформа.РезервноеКопирование.АудитИзменений'");
  std::set<std::string> skip;
  for (const std::string& a : ParseQuotedAliases(skipText)) skip.insert(a);
  std::set<std::int64_t> listed;
  std::int64_t tableLayer = 0;
  std::set<std::string> otherTables;
  const std::string oneTable = UpperCase(run.RLayer->GetDescription()->GetTableName());
  for (dl.First(); !dl.Eof(); dl.Next()) {
    const std::string alias = TextOf(FieldValue(dl, "АлиасСлоя"));
    if (skip.count(alias)) continue;
    const std::int64_t id = IntOf(FieldValue(dl, "ID"));
    listed.insert(id);
    const std::string t = TextOf(FieldValue(dl, "ТаблицаБД"));
    const std::string up = UpperCase(t);
    // The first layer whose table matches is taken, with or without a database prefix. "ORDERS"
    // matches "DB1.ORDERS" because its last seven characters are ".ORDERS", but it does not match
    // "MYORDERS".
    if (!table.empty() && tableLayer == 0 &&
        (up == UpperCase(table) ||
         (up.size() > table.size() && up.compare(up.size() - table.size() - 1, std::string::npos,
                                                  "." + UpperCase(table)) == 0)))
      tableLayer = id;
    // Gathers tables that need a run of their own. The set keeps a table used by several layers
    // from being processed more than once.
    if (!t.empty() && up != oneTable && up != "CALCDATA" && up != "LAYERDATA_BACKUP" && up != "DELRECINDEXES" &&
        up != "LAYERSYSHISTORY" && !IsTableOfLayerDataClass(t))
      otherTables.insert(t);
  }

  Ptr<IVariables> ctx = CoVariables::Create();
  // Works on a copy, so the restrictions changed below do not show up in the list's own context.
  ctx->Assign(listCtx.get());
  ctx->Remove("$Layer.LayerRef");
  ctx->SetValue("$System.OverrideLayerDataClass", Variant(-1));
  PutRange(*ctx, "UPDATEDATE", op, dates, kViewerWho);
  run.RLayer->Open(ctx, false);
  run.R = run.RLayer->GetData();
  MakeWritable(run.R);
  TStaticSet& r = *run.R;

  Ptr<IVariables> actx = CoVariables::Create();
  PutRange(*actx, "UPDATEDATE", op, dates, kViewerWho);
  actx->SetValue("$Layer.Действие", Variant(3));
  // For a table of its own only the audit of its layer is wanted; for shared tables the audit of
  // all layers is read and filtered by the listed layers later.
  if (!shared) actx->SetValue("$Layer.ИДСлоя", Variant(static_cast<long long>(tableLayer)));
  AddAuditRows(run, actx);

  if (!r.IsEmpty()) {
    if (!shared) {
      // No listed layer uses this table, so its rows cannot be assigned to a component and are
      // dropped.
      if (tableLayer == 0) {
        while (!r.IsEmpty()) {
          r.First();
          r.Delete();
        }
      } else {
        // Such rows have no LayerRef of their own, since NewChangesLayer took the field out of
        // storage. It must be set before the check against the listed layers, which would drop
        // them otherwise.
        for (r.First(); !r.Eof(); r.Next()) {
          r.Edit();
          r.FieldByName("LayerRef")->SetValue(Variant(static_cast<long long>(tableLayer)));
          r.Post();
        }
      }
    }
    // Only rows of the listed layers stay.
    {
      std::vector<TRecordBuffer> doomed;
      for (r.First(); !r.Eof(); r.Next()) {
        if (listed.count(IntOf(FieldValue(r, "LayerRef")))) {
          r.Edit();
          // Marks rows that changed themselves. Captions that RollUp appends later come without
          // this mark and carry only a count of detail changes.
          r.FieldByName("Changed")->SetValue(Variant(1));
          r.Post();
        } else {
          doomed.push_back(r.CurrentBuffer());
        }
      }
      for (TRecordBuffer b : doomed)
        if (r.SetCurrentBuffer(b)) r.Delete();
    }
    // The row rule over every row, those appended by roll-ups included.
    for (r.First(); !r.Eof(); r.Next()) {
      // PushRecord may leave R on another row, so the position is restored before Next; otherwise
      // rows could be skipped or taken twice.
      const TBookmark here = r.GetBookmark();
      PushRecord(run);
      r.GotoBookmark(here);
    }
    // The step is on by default and is left out only when the parameter is given as 0.
    const bool captions =
        !run.Params->CheckValue("ПроставитьИДЗаголовка") || IntOf(run.Params->Get_Value("ПроставитьИДЗаголовка")) != 0;
    if (captions) {
      // ComponentID: top rows take their own ID, then each level takes its
      // caption's, until nothing changes.
      const auto scratch = [&r] {
        // GroupData is later called on R itself, so its source has to be a separate set with the
        // same fields.
        auto set = Make<TStaticSet>();
        set->AssignFields(r);
        set->Open();
        return set;
      };
      Ptr<TStaticSet> s = scratch();
      r.SetFilter("CaptionID is NULL");
      r.SetFiltered(true);
      s->GroupData(&r, "keys=*; default=false; ID=ID; ComponentID=ID;");
      r.SetFiltered(false);
      r.SetFilter("");
      r.GroupData(s.get(), "keys=CaptionID; default=false; insert=false; CaptionID=ID; ComponentID=ID");
      int before = -1;
      for (int guard = 0; guard < 64; ++guard) {
        s = scratch();
        s->GroupData(&r, "keys=*; default=false; ID=ID; ComponentID=ComponentID;");
        r.SetFilter("(CaptionID is NOT NULL) AND (ComponentID is NULL)");
        r.SetFiltered(true);
        const int count = r.RecordCount();
        r.SetFiltered(false);
        r.SetFilter("");
        // Stops when all rows have a component or a pass brought no progress. Two rows whose
        // captions are missing from R are counted as 2 twice and end the loop; the guard limits it
        // to 64 passes in any case.
        if (count == 0 || count == before) break;
        before = count;
        r.GroupData(s.get(), "keys=CaptionID; default=false; insert=false; CaptionID=ID; ComponentID=ComponentID;");
      }
      // The latest change under each component dates it.
      TStaticSet& list = *run.List->GetData();
      for (list.First(); !list.Eof(); list.Next()) {
        const Variant id = FieldValue(list, "ID");
        // A starting value below any real date. If it is still there after the walk, no dated row
        // belongs to the component and the list row keeps its dates.
        double latest = -1e18;
        for (r.First(); !r.Eof(); r.Next())
          if (FieldValue(r, "ComponentID") == id && !FieldValue(r, "UpdateDate").IsClear())
            latest = std::max(latest, FieldValue(r, "UpdateDate").AsDate());
        if (latest > -1e18) {
          list.Edit();
          SetIfField(list, "Дата", Variant::FromDate(std::floor(latest)));
          SetIfField(list, "ДатаВремя", Variant::FromDate(latest));
          list.Post();
          list.SetUpdateStatus(usUnmodified);
        }
      }
    }
    SaveAllRecordsToCtx(run);
  }

  // Only a call without a table goes on to the others. The nested calls get a table name, so this
  // does not recurse further.
  if (table.empty())
    for (const std::string& t : otherTables) {
      // A table that keeps no change date has nothing to show.
      if (!TableHasColumn(t, "UpdateDate")) continue;
      try {
        auto bag = NewParams();
        // The nested run writes into the same list and uses the same cache, so its rows join those
        // already found and opened layers are reused.
        bag->Set_Value("Слой", Variant(Ptr<IInterface>(run.List)));
        for (const char* k : {"НеПроверятьСлои", "ТипСлоев", "ПроставитьИДЗаголовка"})
          if (run.Params->CheckValue(k)) bag->Set_Value(k, run.Params->Get_Value(k));
        bag->Set_Value("ИмяТаблицы", Variant(t));
        bag->Set_Value("КэшСлоев", Variant(Ptr<IInterface>(run.Cache)));
        Perform(bag.get());
      } catch (const std::exception& e) {
        const std::string text =
            std::string(kViewerWho) + ": ошибка при открытии дополнительной таблицы " + t + "\r\n" + e.what();
        if (ControllerRegistered("Платформа.Подсказки.ПоказатьПредупреждение")) {
          try {
            auto bag = NewParams({{"Текст", Variant(text)}});
            CreateController("Платформа.Подсказки.ПоказатьПредупреждение")->Perform(bag.get());
          } catch (...) {
            LogEvent(text, llWarning);
          }
        } else {
          LogEvent(text, llWarning);
        }
      }
    }
}

// Lists registry entries changed in the range, from the branches named in the list's context or,
// when none are named, from the standard set below. Without a project or registry the list stays
// as it is.
void TOpenComponentsChanges::LoadRegistryChanges(TRun& run) {
  Ptr<IProject> project = GetProjectItf();
  Ptr<IRegistry> registry = project ? project->Registry() : nullptr;
  if (!registry) return;
  Ptr<IVariables> ctx = run.List->GetContextParams();
  const std::string op = OperatorOf(*ctx);
  const TChangeRange range = ChangeRangeOf(op, ctx->Value("$Layer.Дата"), kViewerWho);
  std::vector<std::string> branches;
  if (ctx->Has("$Layer.ВетвьРеестра")) branches = Split(TextOf(ctx->Value("$Layer.ВетвьРеестра")), ',', true, true);
  if (branches.empty())
    branches = {"%root%\\Объекты\\Контроллеры", "%root%\\Объекты\\Настройки", "%root%\\Ресурсы\\библиотеки",
                "%root%\\Ресурсы\\Макросы", "%root%\\Конфигурация"};
  for (const std::string& b : branches) CheckRegNode(run, b, range);
}

// Walks a branch with its own stack instead of recursion, adding a list row for each entry whose
// change time lies in the range. A branch that cannot be opened is skipped.
void TOpenComponentsChanges::CheckRegNode(TRun& run, const std::string& branch, const TChangeRange& range) {
  Ptr<IRegistry> registry = GetProjectItf()->Registry();
  Ptr<IRegistryNode> top = registry->OpenNode(ReplaceRegRoot(branch), false);
  if (!top) return;
  TStaticSet& list = *run.List->GetData();
  // Depth first, parents before children, children in index order.
  std::vector<std::pair<Ptr<IRegistryNode>, int>> stack;
  stack.reserve(128);
  stack.emplace_back(top, -1);
  while (!stack.empty()) {
    Ptr<IRegistryNode> node = stack.back().first;
    // The number beside a node is -1 until its entries are listed and afterwards the index of the
    // next child to visit. This way a node's entries are handled once, although the loop returns
    // to it after each child.
    if (stack.back().second == -1) {
      stack.back().second = 0;
      const int n = node->EntryCount();
      if (n > 0) {
        const std::string rel = GetRelativePath(branch, node->Path()) + "\\";
        for (int i = 0; i < n; ++i) {
          Ptr<IRegistryEntry> e = node->EntryAt(i);
          if (!e) continue;
          const double t = e->ChangeTime();
          if (t < range.From || t > range.To) continue;
          list.Append();
          list.FieldByName("ID")->SetValue(Variant(static_cast<long long>(e->ID())));
          SetIfField(list, "СлойКомпонента", Variant(branch));
          // The key is the path below the branch plus the entry's name: entry "Main" in node
          // "Forms" gives "Forms\Main". Directly in the branch the prefix would be a lone
          // backslash, so it is left out.
          SetIfField(list, "НК", Variant((rel == "\\" ? std::string() : rel) + e->Name()));
          SetIfField(list, "Тип", Variant(std::string("Реестр")));
          SetIfField(list, "Дата", Variant::FromDate(std::floor(t)));
          SetIfField(list, "ДатаВремя", Variant::FromDate(t));
          SetIfField(list, "UpdateDate", Variant::FromDate(t));
          // A creation time of 0 leaves "CreateDate" empty instead of showing a date made from
          // zero.
          if (e->CreateTime() != 0) SetIfField(list, "CreateDate", Variant::FromDate(e->CreateTime()));
          SetIfField(list, "CreaterUser", Variant(e->Creator()));
          SetIfField(list, "UpdaterUser", Variant(e->Writer()));
          list.Post();
          list.SetUpdateStatus(usUnmodified);
        }
      }
    }
    const int pos = stack.back().second;
    if (pos < node->NodeCount()) {
      // The next index is stored before the child is pushed, because after that stack.back() is
      // the child and no longer this node.
      stack.back().second = pos + 1;
      Ptr<IRegistryNode> child = node->NodeAt(pos);
      if (child) stack.emplace_back(child, -1);
    } else {
      stack.pop_back();
    }
  }
}

}  // namespace vt
