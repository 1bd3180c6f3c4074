#pragma once
// Query managers of external databases that are not reached by SQL: the
// script workplace ("ZoreZediv.WorkplaceAutoObject": a SELECT runs the
// workplace's macro named by the table) and the data service port (the
// QuillWrapper data service: a SELECT fetches a record set by table and
// criteria). Both read the table and the WHERE condition out of the SELECT
// and fill their source from the answer. Neither writes: an insert, update
// or delete raises naming the connection, so a save through them fails
// and nothing is reported as saved.

#include <string>

#include "platform/automation/AutoVariant.h"
#include "platform/automation/Dispatch.h"
#include "platform/db/QueryManager.h"

namespace vt {

// Common ground of the two: parameters, brackets that do nothing, selects
// answered by ExecuteSelect, writes refused.
class TServiceQueryManagerBase : public TImplQueryManager {
 public:
  explicit TServiceQueryManagerBase(std::string connection) : connection_(std::move(connection)) {}
  std::string ConnectionName() const override { return connection_; }

  // Open false: a write, refused. Open true: the select's rows in GetSource.
  bool ProcessQuery(bool openResult, const std::string& text) override;
  bool ProcessQuery(const std::string& text, TRowSink& sink) override;
  // A save opens an update bracket: refused naming the connection.
  bool BeginUpdates() override;
  bool EndUpdates() override;

 protected:
  // Hands the rows of a select (table and criteria already read out of it)
  // to sink; the statement text has its values written in as literals.
  virtual void Select(const std::string& sql, TRowSink& sink) = 0;
  [[noreturn]] void refuseWrite(const std::string& text) const;

 private:
  std::string connection_;
};

// The data service port.
class TWebServiceQManager : public TServiceQueryManagerBase {
 public:
  using TServiceQueryManagerBase::TServiceQueryManagerBase;
  // The record set of a table (or of "GetTable(...)", "GetObjectDataTable(...)",
  // "GetDataSourcesInfo(...)") under the criteria.
  virtual AutoVariant ExecuteSelect(const std::string& sql, const std::string& tableName,
                                    const std::string& criteria) = 0;

 protected:
  void Select(const std::string& sql, TRowSink& sink) override;
};

class TServicePortQManager : public TWebServiceQManager {
 public:
  // connection: the database's name; address: its "ПараметрыБД".
  TServicePortQManager(std::string connection, std::string address);
  ~TServicePortQManager() override;
  AutoVariant ExecuteSelect(const std::string& sql, const std::string& tableName,
                            const std::string& criteria) override;
  const std::string& Address() const { return address_; }

 protected:
  void DoFinalize() override;

 private:
  Ptr<IDispatch> wrapper();
  std::string address_;
  Ptr<IDispatch> wrapper_;
};

// Checks an answer of the data service: Null raises "Запрашиваемый метод
// <name> вернул NULL", a text "... вернул сообщение \r\n<text>"; anything
// else is the record set.
AutoVariant CheckServiceAnswer(const AutoVariant& answer, const std::string& method);

// The script workplace.
class TDravoQManager : public TServiceQueryManagerBase {
 public:
  explicit TDravoQManager(std::string connection) : TServiceQueryManagerBase(std::move(connection)) {}
  ~TDravoQManager() override;

  void SetLoginBase(std::string v) { loginBase_ = std::move(v); }
  void SetUserName(std::string v) { user_ = std::move(v); }
  // Kept only until Connect.
  void SetPassword(std::string v) { password_ = std::move(v); }
  // Creates the workplace object and logs in; does nothing when connected.
  // A failed login leaves the manager unconnected and raises its message.
  void Connect();
  bool IsConnected() const { return connected_; }
  // Runs the macro named by the table ("name:resource" passes the resource
  // as "ИмяРесурса") with the criteria's items as variables and answers
  // the rows of its "Данные" to sink; false when the macro left none.
  bool ExecuteSelect(const std::string& tableName, const std::string& criteria, TRowSink& sink);

 protected:
  void Select(const std::string& sql, TRowSink& sink) override;
  void DoFinalize() override;

 private:
  std::string loginBase_, user_, password_;
  bool connected_ = false;
  Ptr<IDispatch> workplace_;
};

// The data of a "Данные" value: a stream object of the data-set stream
// format, or the name of a file inside the workplace's data folder (no
// "..", no absolute path). Anything else raises "Недопустимое значение
// параметра".
std::string Var2StreamText(const AutoVariant& value, const std::string& dataFolder);

}  // namespace vt
