#pragma once
// The save of a handbook under requests. Its insert, modify and delete
// queries are replaced by one query whose processor writes no table: each
// saved record becomes a change record in the change layer that the
// handbook's context holds under "ИсторияИзменений" (with one field row per
// changed field in its detail "Детализация"), and the handbook record keeps
// only its bookkeeping ("UpdateStatus", the caption key and context).
//
// TCreateCommitQueryForLayer is connected to the handbook's three
// query-forming events after the layer's standard builders
// (ConnectHandBookCommitBuilders), so that it replaces what they built.

#include <cstdint>
#include <string>

#include "lib/dataaccess/UpdateQuery.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;
struct ILayerStub;

// Modes of the query: the kind of change it serves.
enum TNciCommitMode : std::uint8_t {
  ncmModify = 1,  // "ФормированиеЗапросовНаИзменение"
  ncmInsert = 2,  // "ФормированиеЗапросовНаВставку"
  ncmDelete = 3,  // "ФормированиеЗапросовНаУдаление"
};

// Messages of the save.
inline constexpr const char* kNciLayerGoneMessage = "Слой источник не может быть nil";
inline constexpr const char* kNciNoHistoryMessage = "Слой заявок не может быть nil";
inline constexpr const char* kNciDuplicateKeyMessage = "Нарушена уникальность натурального ключа в слое ";

// {BF74E6CC-DC78-43E4-A430-37B8C4AD6E95}: the table-record-fields query
// followed by the mode's setter and getter.
struct INCIRecordFieldsUpdateQuery : virtual ITableRecordFieldsUpdateQuery {
  virtual void Set_Mode(std::uint8_t mode) = 0;
  virtual std::uint8_t Get_Mode() = 0;
};

// The query: no table (nothing is sent to a database) and its mode.
class TNCIRecordFieldsUpdateQuery : public TTableRecordFieldsUpdateQuery, public virtual INCIRecordFieldsUpdateQuery {
 public:
  explicit TNCIRecordFieldsUpdateQuery(std::string tableName = "")
      : TTableRecordFieldsUpdateQuery(std::move(tableName)) {}
  void Set_Mode(std::uint8_t mode) override { mode_ = mode; }
  std::uint8_t Get_Mode() override { return mode_; }

 private:
  std::uint8_t mode_ = 0;
};

// {63BBE212-6E88-4AB3-AAD6-888212A7A96D}: the processor that writes a
// record's change record and field rows. Holds the handbook through its
// stub only: once the layer is gone it raises "Слой источник не может быть
// nil". Raises "Слой заявок не может быть nil" when the handbook's context
// holds no change layer, and "Нарушена уникальность натурального ключа в
// слое "A":\r\nK" when an inserted record's key already has a change record
// in the request.
class THandBookLayerCommitProcessor : public TBaseObject, public virtual IUpdateQueryProcessor {
 public:
  explicit THandBookLayerCommitProcessor(Ptr<ILayerStub> stub);
  bool ProcessQuery(IUpdateQuery* query, TQueryRecordBuffer newData, TQueryRecordBuffer oldData) override;

 protected:
  void DoFinalize() override;

 private:
  Ptr<ILayerStub> stub_;
};

// The builder: on a query-forming event ("Слой", "Запросы") replaces the
// layer's queries by the request query of its mode, keeping the query that
// fills a new record's natural key. In modes 1 and 2 the natural-key
// uniqueness check of the layer guards the query unless the layer's
// options switch it off (bit 0x40).
class TCreateCommitQueryForLayer : public TBaseObject, public virtual IController {
 public:
  explicit TCreateCommitQueryForLayer(std::uint8_t mode) : mode_(mode) {}
  void Perform(IParamValues* params) override;
  std::uint8_t Mode() const { return mode_; }

 private:
  std::uint8_t mode_;
};

// Connects one builder of each mode to the layer's three query-forming
// events (after the handlers already connected).
void ConnectHandBookCommitBuilders(ILayer* layer);

}  // namespace vt
