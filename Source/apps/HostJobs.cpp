/*
 * Turns the parsed command line into database settings and a project configuration, tells the jobs
 * that only read from those that may write, and holds a run's user and edition against what the
 * database keeps. It also creates the demo databases and prints the project summary and plain
 * tables. DbSettingsOf feeds both ProjectConfigOf and CheckBinding, and CreateDemoDatabase stores
 * the edition word that CheckBinding later compares. The queries with parameters share one list on
 * the TQueryManager: CheckParamData fills it in the order of the question marks, ProcessQuery uses
 * it, and ResetParams must empty it before the next statement.
 */
#include "apps/HostJobs.h"

#include "platform/servers/DemoSecondDatabase.h"

#include <iostream>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <vector>

#include "apps/DemoScripts.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/FirebirdEnv.h"
#include "platform/db/QueryManager.h"
#include "platform/db/SqlDialect.h"
#include "platform/host/HostQueryManager.h"
#include "platform/host/Registry.h"
#include "platform/text/Text.h"

namespace vt::host {

namespace {

// Characters of a UTF-8 text (for aligned columns).
std::size_t charCount(const std::string& s) {
  // Counts the bytes that do not continue a UTF-8 sequence (10xxxxxx), so "Ключ" with its eight
  // bytes gives 4.
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// A cell as a terminal may show it: control characters (escape sequences
// included) and bytes that are no UTF-8 are written as escapes, so a value
// can neither move the cursor nor change the colours of what follows.
std::string printable(const std::string& s) {
  static const char* hex = "0123456789abcdef";
  auto escape = [](std::string& out, unsigned char c) {
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 15];
  };
  std::string out;
  // The loop has no step of its own: each branch must move i past what it wrote, or the loop would
  // not end.
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\t') out += "\\t", ++i;
    else if (c == '\n') out += "\\n", ++i;
    else if (c == '\r') out += "\\r", ++i;
    else if (c < 0x20 || c == 0x7f) escape(out, c), ++i;
    else if (c < 0x80) out += static_cast<char>(c), ++i;
    else {
      // The lead byte tells the length: 0xD0 gives 2, 0xE2 gives 3. A byte from 0x80 to 0xBF
      // cannot lead a sequence, so it gets 1 and is escaped below.
      const std::size_t len = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
      // The length is tested before the bytes are looked at, so a sequence cut off at the end is
      // not read past it. Only one byte is escaped at a time, so reading resumes at the next byte
      // and valid text after a broken one survives.
      if (len == 1 || i + len > s.size() || !IsValidUtf8(std::string_view(s).substr(i, len))) {
        escape(out, c), ++i;
      } else if (c == 0xc2 && static_cast<unsigned char>(s[i + 1]) < 0xa0) {
        // C1 controls (U+0080..U+009F; U+009B starts a sequence too).
        out += "\\u00";
        out += hex[static_cast<unsigned char>(s[i + 1]) >> 4];
        out += hex[static_cast<unsigned char>(s[i + 1]) & 15];
        i += 2;
      } else {
        out.append(s, i, len), i += len;
      }
    }
  }
  return out;
}

// A text that fills the column or exceeds it is not cut but gets one space, so that neighbouring
// columns stay apart.
std::string pad(const std::string& s, std::size_t width) {
  std::size_t n = charCount(s);
  return n >= width ? s + " " : s + std::string(width - n, ' ');
}

Ptr<TStaticSet> openSet(const Ptr<TQueryManager>& qm, const std::string& sql) {
  auto ds = Make<TStaticSet>();
  ds->SetQueryManager(qm);
  ds->SetSQL(sql);
  ds->Open();
  ds->First();
  return ds;
}

}  // namespace

TDbSettings DbSettingsOf(const HostOptions& o) {
  // Each source writes over the ones before it, so the order of these steps is the order of
  // precedence.
  TDbSettings s = TDbSettings::FromSystemProperties();
  if (!o.config.empty()) {
    Ptr<IRegistry> reg = NewRegistry(o.config);
    // An entry that is missing or empty leaves the value found so far, so the registry file cannot
    // blank out a setting.
    auto take = [&](const char* name, std::string& into) {
      std::string v = reg->ReadString("Database", name);
      if (!v.empty()) into = v;
    };
    take("Path", s.Database);
    take("User", s.User);
    take("Role", s.Role);
    take("CharSet", s.CharSet);
    std::string dialect = reg->ReadString("Database", "Dialect");
    if (!dialect.empty()) s.Dialect = ParseSqlDialect(dialect);
    std::string lockTimeout = reg->ReadString("Database", "LockTimeout");
    if (!lockTimeout.empty()) s.LockTimeout = ParseLockTimeout(lockTimeout);
  }
  s.ApplyEnvironment();
  if (!o.database.empty()) s.Database = o.database;
  return s;
}

// The answer becomes TDbSettings::ReadOnly in ProjectConfigOf. A command not named here counts as
// writing, so a new job that only reads must be added to get a connection for reading.
bool IsReadOnlyJob(const HostOptions& o) {
  const std::string command = o.command.empty() ? "info" : o.command;
  // calc, formulas and pool compute and list in memory: they save nothing
  // (calc --save refills a summary form and saves it).
  if (command == "calc") return !o.save;
  for (const char* c : {"info", "layers", "open", "fields", "enums", "entities", "links", "formulas", "pool"})
    if (command == c) return true;
  // Only the plain list of versions reads; copying an assembly or registering an alias needs a
  // connection that may write.
  if (command == "versions") return o.copyAssembly.empty() && o.registerAlias.empty();
  // A window the user works in may save; a picture or a control tree not.
  if (command == "show") return o.tree || !o.png.empty();
  return false;
}

namespace {

// The "ID" of the login's user; 0 for a login the users layer does not
// know, -1 when the database keeps no users at all.
std::int64_t LookUpLogin(TQueryManager& qm, const std::string& login) {
  try {
    // The columns come back as C0, C1 and so on in the order they are asked for, beside "ID".
    Ptr<TStaticSet> users = LayerColumns(qm, "Платформа.Права.Пользователи", {"ЛогинПользователя"});
    // CheckBinding depends on -1 and 0 staying apart: it refuses a login only at 0, so a database
    // without users accepts any --user.
    if (!users || users->RecordCount() == 0) return -1;
    // Logins compare ignoring letter case; the first user of the login wins.
    for (int i = 0; i < users->RecordCount(); ++i)
      if (SameText(users->Value(i, "C0").AsString(), login)) return users->Value(i, "ID").AsInt64();
    return 0;
  } catch (const std::exception&) {
    // A store without users knows no login.
    qm.ResetParams();
  }
  return -1;
}

// Where the database keeps its edition (HostSettings of the whole database).
constexpr std::int64_t kDatabaseSettingsObject = -1;
constexpr std::int64_t kEditionSetting = 100;

// These words are stored in HostSettings and compared again by CheckBinding. Changing one would
// make databases that keep the old word refuse their own edition.
const char* EditionName(int edition) {
  switch (edition) {
    case 2: return "kelv";
    case 3: return "server";
    default: return "tolvar";
  }
}

}  // namespace

std::int64_t UserIDOfLogin(TQueryManager& qm, const std::string& login) {
  if (login.empty()) return 0;
  // Both "unknown login" (0) and "no users at all" (-1) become 0 for the callers outside.
  return std::max<std::int64_t>(0, LookUpLogin(qm, login));
}

std::string CheckBinding(const HostOptions& o) {
  // With neither a user nor an edition given there is nothing to compare, so no connection is
  // opened.
  if (o.user.empty() && o.edition == 0) return {};
  TDbSettings settings = DbSettingsOf(o);
  if (settings.Database.empty()) return {};
  settings.ReadOnly = true;
  try {
    auto db = Make<TDatabase>(settings);
    db->Open();
    auto qm = Make<TQueryManager>(db);
    std::string refusal;
    if (!o.user.empty() && LookUpLogin(*qm, o.user) == 0)
      refusal = "--user " + o.user + ": the database has no such user";
    // Listing what the engine is made of (info, layers) reads no rows: any
    // edition may be shown.
    const std::string command = o.command.empty() ? "info" : o.command;
    // The edition is looked at only when the user passed, so a run gets one reason at a time.
    if (refusal.empty() && o.edition != 0 && command != "info" && command != "layers") {
      qm->ResetParams();
      qm->CheckParamData("Object", TDbFieldType::Integer, 4, static_cast<long long>(kDatabaseSettingsObject));
      qm->CheckParamData("No", TDbFieldType::Integer, 4, static_cast<long long>(kEditionSetting));
      qm->ProcessQuery(true, "select SettingValue from HostSettings where ObjectID = ? and SettingNo = ?");
      Ptr<TStaticSet> r = qm->GetSource();
      qm->ResetParams();
      // A database without the row, or with a blank value, accepts every edition. If it keeps
      // "server" and the run asks for 2, "kelv" differs and the run is refused.
      if (r && r->RecordCount() > 0) {
        const std::string kept = Trim(r->Value(0, "SettingValue").AsString());
        if (!kept.empty() && !SameText(kept, EditionName(o.edition)))
          refusal = std::string("--edition ") + EditionName(o.edition) + ": the database belongs to the edition " + kept;
      }
    }
    db->Close();
    return refusal;
  } catch (const std::exception&) {
    // The job itself says why the database cannot be used.
    return {};
  }
}

std::vector<TRightGrant> RightGrantsOfLogin(TQueryManager& qm, const std::string& login) {
  std::vector<TRightGrant> grants;
  if (login.empty()) return grants;
  try {
    Ptr<TStaticSet> rows =
        LayerColumns(qm, kUserRightsOnObjectsAlias, {"ЛогинПользователя", "Право", "Класс", "Объект"});
    for (int i = 0; rows && i < rows->RecordCount(); ++i) {
      // Rows of other logins are passed over, as are rows that lack the right or the class, since
      // those could not say what they grant.
      if (!SameText(rows->Value(i, "C0").AsString(), login) || rows->Value(i, "C1").IsNull() ||
          rows->Value(i, "C2").IsNull())
        continue;
      const Variant object = rows->Value(i, "C3");
      grants.push_back({static_cast<int>(rows->Value(i, "C1").AsInt64()), rows->Value(i, "C2").AsInt64(),
                        object.IsNull() ? 0 : object.AsInt64()});
    }
  } catch (const std::exception&) {
    // A store without the layer grants nothing.
    qm.ResetParams();
    // Drops the grants gathered before the failure, so that a broken read gives no rights instead
    // of some of them.
    grants.clear();
  }
  return grants;
}

TProjectConfig ProjectConfigOf(const HostOptions& o) {
  TProjectConfig c;
  c.Database = DbSettingsOf(o);
  c.Database.ReadOnly = IsReadOnlyJob(o);
  c.UserLogin = o.user;
  // Only the function's address is handed over here; no user is looked up, so a configuration can
  // be built even when no database is named.
  c.UserIDOfLogin = &UserIDOfLogin;
  c.RightGrantsOfLogin = &RightGrantsOfLogin;
  c.DatabaseRights = true;
  c.RegistryFile = o.config;
  c.ProjectName = "Vantor";
  return c;
}

void CreateDemoDatabase(const TDbSettings& settings, int edition, std::ostream& out) {
  // Two files, whole or not at all: a failure or an interruption after the
  // first file is made takes both away, so that a rerun can begin again.
  const bool terminal = isatty(STDERR_FILENO) != 0;
  // Progress goes to standard error, and only to a terminal, so redirected output holds just the
  // result lines.
  if (terminal) std::cerr << "creating the demo database " << settings.Database << " ..." << std::flush;
  // The schema comes first because the demo rows need its tables; the line break keeps the two
  // scripts from running into each other.
  std::string script = std::string(kSchemaScript) + "\n" + kDemoScript;
  // Stands before the try on purpose: when the database exists already this call throws, and the
  // clean-up below must not delete a database this run did not make.
  auto db = TDatabase::CreateFromScript(settings, script);
  try {
    auto qm = Make<TQueryManager>(db);
    // The edition belongs to the database: a run may not take another one.
    qm->ResetParams();
    qm->CheckParamData("Object", TDbFieldType::Integer, 4, static_cast<long long>(kDatabaseSettingsObject));
    qm->CheckParamData("No", TDbFieldType::Integer, 4, static_cast<long long>(kEditionSetting));
    qm->CheckParamData("Value", TDbFieldType::String, 255, std::string(EditionName(edition)));
    qm->BeginUpdates();
    qm->ProcessQuery(false, "insert into HostSettings (ObjectID, SettingNo, SettingValue) values (?, ?, ?)");
    qm->EndUpdates();
    qm->ResetParams();
    // Two counts selected from Single come back as one row: the layers in column 0, the data rows
    // in column 1.
    qm->ProcessQuery(true, "select (select count(*) from Vozadi), (select count(*) from LayerData) from Single");
    auto r = qm->GetSource();
    const std::int64_t layers = r->Value(0, 0).AsInt64(), rows = r->Value(0, 1).AsInt64();
    qm = nullptr;
    db->Close();
    if (terminal) std::cerr << " the second database ..." << std::flush;
    // The second database of the multi-database pool, beside the first.
    const std::string second = CreateSecondDemoDatabase(settings, kSchemaScript, kDemoSecondScript);
    // The signature database, beside the first too.
    const std::string sign = CreateSignDemoDatabase(settings, kSignSchemaScript);
    if (terminal) std::cerr << " done\n";
    // The result lines are written only after all three databases exist, so a failure while
    // creating them reports no success.
    out << "demo database created: " << settings.Database << " (" << layers << " layers, " << rows
        << " data rows)\n";
    out << "second database created: " << second << "\n";
    out << "signature database created: " << sign << "\n";
  } catch (...) {
    if (terminal) std::cerr << " failed\n";
    // The engine is asked to drop the database first; if closing or dropping throws, the file is
    // removed directly.
    try {
      db->Close();
      DropFirebirdDatabase(settings);
    } catch (...) {
      std::error_code ignored;
      std::filesystem::remove(settings.Database, ignored);
    }
    // The error_code form of remove does not throw for a missing or locked file, so the first
    // failure is the one passed on by the rethrow.
    std::error_code ignored;
    std::filesystem::remove(SecondDemoDatabasePath(settings.Database), ignored);
    std::filesystem::remove(SignDemoDatabasePath(settings.Database), ignored);
    throw;
  }
}

void PrintProjectSummary(IProject& project, std::ostream& out) {
  Ptr<TQueryManager> qm = ProjectQueryManager(&project);
  if (!qm) throw EDatabaseError("", "PrintProjectSummary", "the project has no database");
  out << "database: " << qm->Database()->Settings().Database << " (" << SqlDialectName(qm->GetDialect())
      << ")\n";
  out << "user: " << project.CurrentUserLogin() << "\n";

  // Fields per layer.
  std::map<std::int64_t, std::int64_t> fieldCounts;
  // One grouped query counts the fields of all layers. A layer without fields has no row in it and
  // is printed with 0 further down.
  for (auto ds = openSet(qm, "select RecordIndex, count(*) N from LayerFields group by RecordIndex"); !ds->Eof();
       ds->Next())
    fieldCounts[ds->FieldByName("RecordIndex")->AsLargeInt()] = ds->FieldByName("N")->AsLargeInt();

  auto layers = openSet(qm, "select ID, Alias, Name, TableName from Vozadi order by ID");
  out << "layers: " << layers->RecordCount() << "\n";
  out << "  " << pad("ID", 10) << pad("Alias", 28) << pad("Name", 28) << pad("Table", 12) << pad("Fields", 8)
      << "Rows\n";
  for (; !layers->Eof(); layers->Next()) {
    const std::int64_t id = layers->FieldByName("ID")->AsLargeInt();
    const std::string tableName = layers->FieldByName("TableName")->AsString();
    TLayerStore store = LayerStoreOf(tableName, id);
    // The question mark stays when LayerStoreOf finds no valid store for the layer's table name.
    std::string rows = "?";
    if (store.Valid) {
      qm->ResetParams();
      // Firebird keeps unquoted names in its system tables in upper case, so the name must be
      // raised to match.
      qm->CheckParamData("Table", TDbFieldType::String, 31, UpperCase(store.Table));
      qm->ProcessQuery(true,
                       "select count(*), sum(case when rdb$field_name = 'LAYERREF' then 1 else 0 end) "
                       "from rdb$relation_fields where rdb$relation_name = ?");
      auto cols = qm->GetSource();
      // No columns means that the table does not exist. This is tested first, because the sum over
      // no rows is null and the count on the table itself would fail.
      if (cols->Value(0, 0).AsInt64() == 0) {
        rows = "no table";
      } else {
        qm->ResetParams();
        // A table with a LayerRef column can hold rows of several layers, so only those with this
        // layer's criterion are counted; without that column the whole table is.
        if (cols->Value(0, 1).AsInt64() > 0) {
          qm->CheckParamData("LayerRef", TDbFieldType::Integer, 4, static_cast<long long>(store.Criterion));
          qm->ProcessQuery(true, "select count(*) from " + store.Table + " where LayerRef = ?");
        } else {
          qm->ProcessQuery(true, "select count(*) from " + store.Table);
        }
        rows = std::to_string(qm->GetSource()->Value(0, 0).AsInt64());
      }
      qm->ResetParams();
    }
    auto fc = fieldCounts.find(id);
    out << "  " << pad(std::to_string(id), 10) << pad(layers->FieldByName("Alias")->AsString(), 28)
        << pad(layers->FieldByName("Name")->AsString(), 28) << pad(tableName, 12)
        << pad(std::to_string(fc == fieldCounts.end() ? 0 : fc->second), 8) << rows << "\n";
  }

  // Installation properties: the rows of the layer "Платформа.Свойства",
  // read through the columns its fields "Ключ" and "Значение" name.
  qm->ResetParams();
  qm->CheckParamData("Alias", TDbFieldType::String, 255, "ПЛАТФОРМА.СВОЙСТВА");
  qm->ProcessQuery(true, "select ID, TableName from Vozadi where upper(Alias) = ?");
  auto props = qm->GetSource();
  qm->ResetParams();
  if (props->RecordCount() == 0) return;
  const std::int64_t propsID = props->Value(0, "ID").AsInt64();
  TLayerStore store = LayerStoreOf(props->Value(0, "TableName").AsString(), propsID);
  qm->CheckParamData("Layer", TDbFieldType::Integer, 4, static_cast<long long>(propsID));
  qm->ProcessQuery(true, "select FieldName, DBName from LayerFields where RecordIndex = ?");
  auto fields = qm->GetSource();
  qm->ResetParams();
  std::string keyColumn, valueColumn;
  for (int i = 0; i < fields->RecordCount(); ++i) {
    const std::string name = fields->Value(i, "FieldName").AsString();
    const std::string column = fields->Value(i, "DBName").AsString();
    if (name == "Ключ") keyColumn = column;
    else if (name == "Значение") valueColumn = column;
  }
  // The column names are data from LayerFields and are joined into the SQL text below, where no
  // parameter can stand for a name, so they must pass as identifiers first.
  if (!store.Valid || !IsSqlIdentifier(keyColumn) || !IsSqlIdentifier(valueColumn)) return;
  qm->CheckParamData("LayerRef", TDbFieldType::Integer, 4, static_cast<long long>(store.Criterion));
  qm->ProcessQuery(true, "select " + keyColumn + " K, " + valueColumn + " V from " + store.Table +
                             " where LayerRef = ? order by ID");
  auto values = qm->GetSource();
  qm->ResetParams();
  out << "properties: " << values->RecordCount() << "\n";
  for (int i = 0; i < values->RecordCount(); ++i)
    out << "  " << values->Value(i, "K").AsString() << " = " << values->Value(i, "V").AsString() << "\n";
}

void PrintTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows,
                std::ostream& out) {
  std::vector<std::size_t> widths(header.size(), 0);
  auto measure = [&](const std::vector<std::string>& line) {
    // Widths are measured on the escaped form that is printed: a tab takes two characters. Cells
    // beyond the header are ignored.
    for (std::size_t i = 0; i < line.size() && i < widths.size(); ++i)
      widths[i] = std::max(widths[i], charCount(printable(line[i])));
  };
  measure(header);
  for (const auto& r : rows) measure(r);
  auto print = [&](const std::vector<std::string>& line) {
    std::string text;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      const std::string cell = i < line.size() ? printable(line[i]) : std::string();
      // The last column is not padded; the others get one space beyond their widest cell.
      text += i + 1 < widths.size() ? pad(cell, widths[i] + 1) : cell;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out << text << "\n";
  };
  print(header);
  std::size_t total = 0;
  for (std::size_t w : widths) total += w + 1;
  // Widths 4 and 6 add up to 5 + 7 = 12, and the rule is 11 long: both columns and the space
  // between. An empty header gives 0 instead of wrapping below zero.
  out << std::string(total > 0 ? total - 1 : 0, '-') << "\n";
  for (const auto& r : rows) print(r);
  out << "rows: " << rows.size() << "\n";
}

WhereArgs::WhereArgs(const std::vector<std::pair<std::string, std::string>>& pairs) {
  for (const auto& [f, v] : pairs) {
    // Keeps pointers into the caller's strings, not copies: the pairs must outlive this object and
    // stay unchanged.
    fields.push_back(f.c_str());
    values.push_back(v.c_str());
  }
}

bool NeedAliasAndDatabase(const HostOptions& o, const char* job, TProjectConfig& config) {
  if (o.args.size() != 1) {
    std::cerr << "vantor: " << job << " needs one argument, the layer alias\nTry 'vantor --help'.\n";
    return false;
  }
  // config is filled before the database test, so it is already set when that test fails, but
  // untouched when the argument is wrong.
  config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: " << job << " needs a database (use --db PATH)\n";
    return false;
  }
  return true;
}

}  // namespace vt::host
