// The data service: serves the embedded database its address names as
// record sets. Criteria come as condition text and are parsed by the
// condition constructor (every literal bound, anything else refused);
// tables by name are identifiers; a table by SELECT runs one SELECT only,
// in a transaction that is rolled back.

#include "platform/automation/ClassRegistry.h"
#include "platform/automation/DispatchBinding.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/servers/DataSetStream.h"
#include "platform/servers/Servers.h"
#include "platform/text/Text.h"

namespace vt {
// The automation face of the data service. Failures come back as text instead of exceptions:
// Connect answers an empty string on success, and the methods that answer record sets give either
// a stream object or a message string, so a caller must check which one it got.
struct IQuillWrapper : virtual IDispatch {
  virtual bool Connected() = 0;
  virtual std::string Connect(const std::string& address, int a, int b, int c, bool flag) = 0;
  virtual void Disconnect() = 0;
  virtual AutoVariant GetObjectRecordset(const std::string& table, const std::string& criteria) = 0;
  virtual void CloseService() = 0;
  virtual AutoVariant GetDataSourcesInfo() = 0;
  virtual AutoVariant GetTable(const std::string& sql) = 0;
};
}  // namespace vt

VT_INTERFACE_ID(vt::IQuillWrapper, "{D87BA47F-0A2F-4DE4-A23C-8F8285E937FB}")

namespace vt {

namespace {

// Declared ahead because the constructor of the class below needs the description before its
// definition.
const DispInterface& QuillWrapperInterface();

// The table name is put into the SQL as it stands, so only plain names of 1 to 63 characters pass:
// "rdb$relations" does, "1abc" and "a b" do not.
bool isIdentifier(const std::string& s) {
  if (s.empty() || s.size() > 63) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!(letter || (i > 0 && ((c >= '0' && c <= '9') || c == '$')))) return false;
  }
  return true;
}

// "*" is the wildcard of like patterns in the service's criteria.
std::string likeWildcards(const std::string& text) {
  // Only the literal that follows the word like is changed: name like 'Iv*' and code = 'A*'
  // becomes name like 'Iv%' and code = 'A*'.
  std::string out;
  bool afterLike = false;
  std::string word;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') {
      std::string lit(1, c);
      for (++i; i < text.size(); ++i) {
        lit += text[i];
        if (text[i] == '\'') {
          // A doubled quote belongs to the literal, so 'O''N*' is read as one piece and not as
          // two.
          if (i + 1 < text.size() && text[i + 1] == '\'') {
            lit += text[++i];
            continue;
          }
          break;
        }
      }
      out += afterLike ? ReplaceAll(lit, "*", "%") : lit;
      afterLike = false;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(c))) {
      word += c;
    } else {
      // A word is judged when the first non-letter ends it. Further spaces find the word empty and
      // leave the flag alone, so several blanks may stand between like and its pattern.
      if (!word.empty()) afterLike = SameText(word, "like");
      word.clear();
    }
    out += c;
  }
  return out;
}


class TQuillWrapper : public TBaseObject, public TDispatchImpl, public virtual IQuillWrapper {
 public:
  TQuillWrapper() : TDispatchImpl(QuillWrapperInterface()) {}
  ~TQuillWrapper() override {
    try {
      // An exception must not leave a destructor, so a failing close is swallowed.
      Disconnect();
    } catch (...) {
    }
  }

  bool Connected() override { return static_cast<bool>(qm_); }
  std::string Connect(const std::string& address, int, int, int, bool) override {
    // An object holds one connection at a time; the old one is gone even if the new one then fails
    // to open.
    Disconnect();
    try {
      TDbSettings settings;
      settings.Database = address;
      auto db = Make<TDatabase>(settings);
      db->Open();
      // The members are set only after Open succeeded, since qm_ is what Connected and run take as
      // the sign of a connection.
      db_ = db;
      qm_ = Make<TQueryManager>(db);
      return {};
    } catch (const std::exception& e) {
      db_ = nullptr;
      qm_ = nullptr;
      return e.what();
    }
  }
  void Disconnect() override {
    // The query manager works on the database, so it is finalized before the database is closed.
    // With nothing connected both steps are skipped, which makes repeated calls harmless.
    if (qm_) qm_->Finalize();
    qm_ = nullptr;
    if (db_) db_->Close();
    db_ = nullptr;
  }
  AutoVariant GetObjectRecordset(const std::string& table, const std::string& criteria) override {
    if (!isIdentifier(table)) return AutoVariant("Недопустимое имя таблицы \"" + table + "\"");
    std::string sql = "select * from " + table;
    std::vector<Variant> values;
    if (!Trim(criteria).empty()) {
      TSqlCondition where;
      try {
        Ptr<IAdvancedConditionConstructor> cc = NewConditionConstructor();
        TSqlOptions options;
        // Values are asked for by position, to match the way run binds them: in order and without
        // names.
        options.positional = true;
        where = cc->GetSQL(cc->ParseCondition(likeWildcards(criteria)).get(), options);
      } catch (const std::exception& e) {
        return AutoVariant(std::string("Недопустимое условие отбора: ") + e.what());
      }
      sql += " where " + where.text;
      // The order of the parameters must be kept, as it is all that ties a value to its place in
      // the condition.
      for (const auto& p : where.params) values.push_back(p.second);
    }
    return run(sql, values, false);
  }
  void CloseService() override { Disconnect(); }
  AutoVariant GetDataSourcesInfo() override {
    // System tables store names padded with blanks, hence the trim; a null system flag counts as
    // 0, a user's relation. Views are listed along with tables.
    return run(
        "select trim(rdb$relation_name) as NAME from rdb$relations where coalesce(rdb$system_flag, 0) = 0 "
        "order by 1",
        {}, false);
  }
  AutoVariant GetTable(const std::string& sql) override {
    std::string text = Trim(sql);
    while (!text.empty() && text.back() == ';') text = Trim(text.substr(0, text.size() - 1));
    bool quoted = false;
    for (char c : text) {
      // A doubled quote flips the flag twice and so changes nothing. "select 'a;b' from t" passes,
      // "select 1; delete from t" is refused, and semicolons at the very end were cut off above.
      if (c == '\'') quoted = !quoted;
      if (c == ';' && !quoted) return AutoVariant(std::string("Допускается только один запрос SELECT"));
    }
    // Without white space the search finds nothing and the whole text is taken as the first word.
    const auto first = text.find_first_of(" \t\r\n");
    if (!SameText(text.substr(0, first), "select"))
      return AutoVariant(std::string("Допускается только один запрос SELECT"));
    return run(text, {}, true);
  }

 protected:
  std::string ErrorSource() override { return kDataServiceProgId; }

 private:
  // Runs one statement and answers its rows as a stream, or a message on failure. With discard set
  // it opens a transaction itself and rolls it back once the rows are loaded, so nothing the
  // statement changed is kept.
  AutoVariant run(const std::string& sql, const std::vector<Variant>& values, bool discard) {
    if (!qm_) return AutoVariant(std::string("Сервис данных не подключён"));
    auto rows = Make<TStaticSet>();
    rows->Open();
    TDataSetLoader loader(*rows);
    try {
      // Parameters are cleared before and after each run, on failure as well, so that values of
      // one statement never reach the next.
      qm_->ResetParams();
      for (const Variant& v : values) qm_->CheckParamData("", TDbFieldType::Unknown, 0, v);
      if (discard) db_->StartTransaction();
      qm_->ProcessQuery(sql, loader);
      loader.Finish();
      if (discard) db_->Rollback();
      qm_->ResetParams();
    } catch (const std::exception& e) {
      // The failure may have come before a transaction was started or while one was open, so the
      // state is asked and not derived from discard.
      if (db_->InTransaction()) db_->Rollback();
      qm_->ResetParams();
      return AutoVariant(std::string(e.what()));
    }
    return AutoVariant(NewDataStream(DataSetStreamText(loader.LoadedColumns(), *rows)));
  }

  Ptr<TDatabase> db_;
  Ptr<TQueryManager> qm_;
};

const DispInterface& QuillWrapperInterface() {
  // Built on the first call and shared by the wrappers and the class registration. The numbers
  // have gaps (3, 6, 18) and are part of the interface: callers may bind by them, so existing ones
  // must stay.
  static const DispInterface d = DescribeInterfaceWithHelp<IQuillWrapper>(
      "IQuillWrapper", "Data service",
      Method("Connected", 1, &IQuillWrapper::Connected),
      Method("Connect", 2, &IQuillWrapper::Connect,
             {Arg("Address"), Opt("A", 0), Opt("B", 0), Opt("C", 1), Opt("Flag", true)}),
      Method("Disconnect", 3, &IQuillWrapper::Disconnect),
      Method("GetObjectRecordset", 6, &IQuillWrapper::GetObjectRecordset, {Arg("Table"), Opt("Criteria", "")}),
      Method("CloseService", 18, &IQuillWrapper::CloseService),
      Method("GetDataSourcesInfo", 19, &IQuillWrapper::GetDataSourcesInfo),
      Method("GetTable", 20, &IQuillWrapper::GetTable, {Arg("SQL")}));
  return d;
}

}  // namespace

void RegisterDataService() {
  TClassInfo c;
  c.serverName = "Quill";
  c.className = "QuillWrapper";
  c.clsid = kClsidDataService;
  c.description = "Data service";
  c.threading = ThreadingModel::Apartment;
  c.kind = FactoryKind::Automation;
  c.interfaces = {&QuillWrapperInterface()};
  // Each call makes a new wrapper, which starts unconnected and keeps its own database.
  c.create = [] { return Ptr<IInterface>(static_cast<IQuillWrapper*>(new TQuillWrapper())); };
  ClassRegistry().Register(std::move(c));
}

}  // namespace vt
