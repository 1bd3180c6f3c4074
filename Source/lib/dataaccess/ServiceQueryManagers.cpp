#include "lib/dataaccess/ServiceQueryManagers.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/dataaccess/ServiceQueryText.h"
#include "lib/foundation/ConditionEvents.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/servers/DataSetStream.h"
#include "platform/servers/Servers.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

const char* kindName(int kind) {
  switch (kind) {
    case 0: return "select";
    case 1: return "update";
    case 2: return "delete";
    case 3: return "insert";
    default: return "?";
  }
}

// The process-wide data service object (shared by every service port).
Ptr<IDispatch>& sharedWrapper() {
  static Ptr<IDispatch> wrapper;
  return wrapper;
}

}  // namespace

// ---------------------------------------------------------------------------
// TServiceQueryManagerBase

void TServiceQueryManagerBase::refuseWrite(const std::string& text) const {
  const TParsedServiceQuery q = ParseServiceQuery(text);
  throw Exception("Подключение \"" + connection_ + "\" только читает данные: " + kindName(q.Kind) +
                  (q.Table.empty() ? std::string() : " " + q.Table) + " не выполняется");
}

bool TServiceQueryManagerBase::ProcessQuery(bool openResult, const std::string& text) {
  if (!openResult || ParseServiceQuery(text).Kind != 0) {
    if (updatesLevel_ > 0) updateError_ = true;
    refuseWrite(text);
  }
  const TBoundStatement st = BindStatement(text);
  ReadResult([&](TRowSink& sink) { Select(RenderLiterals(st.Text, st.Values), sink); });
  rowsAffected_ = 0;
  return true;
}

bool TServiceQueryManagerBase::ProcessQuery(const std::string& text, TRowSink& sink) {
  if (ParseServiceQuery(text).Kind != 0) refuseWrite(text);
  const TBoundStatement st = BindStatement(text);
  Select(RenderLiterals(st.Text, st.Values), sink);
  return true;
}

bool TServiceQueryManagerBase::BeginUpdates() {
  // An update bracket is opened only to write: refused before any check
  // of the save reaches the service.
  throw Exception("Подключение \"" + connection_ + "\" только читает данные: сохранение не выполняется");
}

bool TServiceQueryManagerBase::EndUpdates() {
  if (updatesLevel_ == 0) throw EDatabaseError("TServiceQueryManager", "EndUpdates", "no update bracket is open");
  if (--updatesLevel_ > 0) return !updateError_;
  const bool failed = updateError_;
  updateError_ = false;
  return !failed;
}

// ---------------------------------------------------------------------------
// Data service port

AutoVariant CheckServiceAnswer(const AutoVariant& answer, const std::string& method) {
  if (answer.IsNull()) throw Exception("Запрашиваемый метод " + method + " вернул NULL");
  if (answer.type() == AutoType::Text)
    throw Exception("Запрашиваемый метод " + method + " вернул сообщение \r\n" + answer.AsString());
  return answer;
}

void TWebServiceQManager::Select(const std::string& sql, TRowSink& sink) {
  const TParsedServiceQuery q = ParseServiceQuery(sql);
  if (q.Table.empty()) throw Exception("Подключение \"" + ConnectionName() + "\": в запросе не найдена таблица");
  const AutoVariant data = ExecuteSelect(sql, q.Table, WebServiceCriteria(sql));
  Ptr<IDataStream> stream = data.IsInterface() ? data.AsItf<IDataStream>() : nullptr;
  if (!stream) throw Exception("Подключение \"" + ConnectionName() + "\": сервис не вернул набор записей для " + q.Table);
  ReadDataSetStream(stream->ReadAll(), sink);
}

TServicePortQManager::TServicePortQManager(std::string connection, std::string address)
    : TWebServiceQManager(std::move(connection)), address_(std::move(address)) {}

TServicePortQManager::~TServicePortQManager() {
  try {
    DoFinalize();
  } catch (...) {
  }
}

void TServicePortQManager::DoFinalize() {
  if (!wrapper_) return;
  Ptr<IDispatch> w = std::move(wrapper_);
  wrapper_ = nullptr;
  if (DispCall(w.get(), "Connected").AsBool()) {
    DispCall(w.get(), "Disconnect");
    DispCall(w.get(), "CloseService");
  }
}

Ptr<IDispatch> TServicePortQManager::wrapper() {
  if (wrapper_) return wrapper_;
  Ptr<IDispatch>& shared = sharedWrapper();
  if (!shared) shared = Query<IDispatch>(ClassRegistry().CreateObject(kClsidDataService));
  if (!shared) throw Exception("Сервис данных не поддерживает IDispatch");
  const std::string error =
      DispCall(shared.get(), "Connect", {AutoVariant(address_), AutoVariant(0), AutoVariant(0), AutoVariant(1),
                                         AutoVariant(true)})
          .AsString();
  if (!error.empty())
    throw Exception("Ошибка при попытке подключения к \"" + address_ + "\":\r\n" + error);
  wrapper_ = shared;
  return wrapper_;
}

AutoVariant TServicePortQManager::ExecuteSelect(const std::string& sql, const std::string& tableName,
                                                const std::string& criteria) {
  Ptr<IDispatch> w = wrapper();
  const auto open = tableName.find('(');
  if (open == std::string::npos)
    return CheckServiceAnswer(DispCall(w.get(), "GetObjectRecordset", {AutoVariant(tableName), AutoVariant(criteria)}),
                              "GetObjectRecordset{default}");
  const std::string function = tableName.substr(0, open);
  const std::string argument = tableName.substr(open + 1);
  if (SameText(function, "GetObjectDataTable"))
    return CheckServiceAnswer(DispCall(w.get(), "GetObjectRecordset", {AutoVariant(argument), AutoVariant(criteria)}),
                              "GetObjectDataTable");
  if (SameText(function, "GetTable")) {
    std::string text = sql;
    const auto at = text.find(tableName);
    if (at != std::string::npos) text.replace(at, tableName.size(), ReplaceAll(argument, ".", "_"));
    return CheckServiceAnswer(DispCall(w.get(), "GetTable", {AutoVariant(text)}), "GetTable");
  }
  if (SameText(function, "GetDataSourcesInfo"))
    return CheckServiceAnswer(DispCall(w.get(), "GetDataSourcesInfo"), "GetDataSourcesInfo");
  return AutoVariant();
}

// ---------------------------------------------------------------------------
// Script workplace

TDravoQManager::~TDravoQManager() {
  try {
    DoFinalize();
  } catch (...) {
  }
}

void TDravoQManager::DoFinalize() {
  workplace_ = nullptr;
  connected_ = false;
}

void TDravoQManager::Connect() {
  if (connected_) return;
  std::string password = std::move(password_);
  password_.clear();
  try {
    workplace_ = ClassRegistry().CreateDispatch(kWorkplaceProgId);
    DispCall(workplace_.get(), "Login", {AutoVariant(loginBase_), AutoVariant(user_), AutoVariant(password)});
  } catch (const std::exception& e) {
    workplace_ = nullptr;
    throw Exception(e.what());
  }
  connected_ = true;
}

void TDravoQManager::Select(const std::string& sql, TRowSink& sink) {
  const TParsedServiceQuery q = ParseServiceQuery(sql);
  if (q.Table.empty()) throw Exception("Подключение \"" + ConnectionName() + "\": в запросе не найдена таблица");
  if (!ExecuteSelect(q.Table, DravoCriteria(sql), sink))
    throw Exception("TDravoQManager.ProcessQueryResult: получить источник данных не удалось!");
}

bool TDravoQManager::ExecuteSelect(const std::string& tableName, const std::string& criteria, TRowSink& sink) {
  if (!connected_ || !workplace_) throw Exception("TDravoQManager: вход в рабочее место не выполнен");
  Ptr<IParamValues> vars = NewParams();
  for (const std::string& item : CommaTextToStrings(criteria)) {
    const auto eq = item.find('=');
    if (eq == std::string::npos) {
      vars->Set_Value("", Variant(std::string()));
      continue;
    }
    std::string value = item.substr(eq + 1);
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    vars->Set_Value(item.substr(0, eq), Variant(value));
  }
  vars->Set_Value("Критерии", Variant(criteria));
  std::string script = tableName;
  if (const auto colon = tableName.find(':'); colon != std::string::npos) {
    script = tableName.substr(0, colon);
    vars->Set_Value("ИмяРесурса", Variant(tableName.substr(colon + 1)));
  }
  AutoVariant name(script), flags(0), result, error;
  const int rc = DispCall(workplace_.get(), "ExecScript",
                          {AutoVariant::ByRef(&name), ParamsToAutoVariant(vars.get()), AutoVariant(true),
                           AutoVariant::ByRef(&flags), AutoVariant::ByRef(&result), AutoVariant::ByRef(&error)})
                     .AsInt();
  if (rc != 0) throw Exception(error.AsString());
  Ptr<IParamValues> back = AutoVariantToParams(result);
  if (!back->HasValue("Данные")) return false;
  const std::string folder = std::filesystem::path(loginBase_).parent_path().string();
  ReadDataSetStream(Var2StreamText(ToAutoVariant(back->Get_Value("Данные")), folder), sink);
  return true;
}

std::string Var2StreamText(const AutoVariant& value, const std::string& dataFolder) {
  const std::string kBad = "Недопустимое значение параметра";
  if (value.IsInterface()) {
    Ptr<IInterface> p = value.AsInterface();
    if (!p) throw Exception(kBad);
    Ptr<IDataStream> stream = Query<IDataStream>(p);
    if (!stream) throw EIntfCastError("Var2IStream", "", "объект не является потоком данных");
    return stream->ReadAll();
  }
  if (value.type() == AutoType::Text) {
    const std::filesystem::path name(value.AsString());
    bool safe = !name.empty() && name.is_relative() && !name.has_root_name() && !dataFolder.empty();
    for (const auto& part : name)
      if (part == ".." || part == ".") safe = false;
    if (!safe) throw Exception(kBad);
    std::ifstream in(std::filesystem::path(dataFolder) / name, std::ios::binary);
    if (!in) throw Exception("Не удалось открыть файл данных \"" + name.string() + "\"");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  throw Exception(kBad);
}

}  // namespace vt
