// The operation types of the amendments table, the operation information
// object, the iterator over the operations shown and the end-column store.

#include <cstdio>

#include "lib/amendments/TruncTable.h"
#include "lib/behaviour/LayerCustomizer.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/handbooks/GroupingManager.h"
#include "lib/layer/LinkedFields.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Turns the generated column names and positions of the amendments table back into requests and
// operations, and supplies what differs between the two operation types. The iterator steps
// through the description by position, cuts the request and operation numbers out of the names and
// hands them to an information object. That object finds the request, then the operation in its
// detail, then the binding, by moving the current record of layers it shares with its callers. The
// end-column store remembers where the running sum of each request stops, in block order. The
// maker kept here starts empty and is filled through SetBalanceSumInTruncTableMaker.
TBalanceSumInTruncTableMaker& balanceSumMakerTruncOps() {
  static TBalanceSumInTruncTableMaker maker;
  return maker;
}

// The integer a text holds from its start (as the column names carry it);
// false when it holds none or more than an integer.
bool wholeIntTruncOps(const std::string& text, std::int64_t& value) {
  if (text.empty()) return false;
  std::size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (std::size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  // Eighteen digits always fit into 64 bits, so the conversion below cannot overflow; "-12" gives
  // -12, while "-" alone and "12a" were refused above.
  if (text.size() - i > 18) return false;
  value = std::stoll(text);
  return true;
}

Ptr<ILayerFieldsDescription> fieldsOfTruncOps(ILayer* layer) {
  if (!layer) return nullptr;
  Ptr<ILayerDescription> d = layer->GetDescription();
  return d ? d->GetFieldsDescription() : nullptr;
}

// A successful call leaves the found field current, and the callers read its name straight
// afterwards.
bool locatePositionTruncOps(ILayerFieldsDescription& fields, int position) {
  return fields.Locate("FieldPosition", Variant(position));
}

}  // namespace

// ---- operation types -------------------------------------------------------

void TAddOperationType::GetLinkedTypes(std::string& sourceRole, std::string& dataRole, std::string& handlerKind) {
  // The source role goes to the column the chain has reached so far, the data role to the
  // operation's own column. Both are links into the new running-sum column, which takes the
  // handler kind.
  sourceRole = "Value1";
  dataRole = "Value2";
  handlerKind = "ActiveSum";
}

Ptr<IController> TAddOperationType::GetGroupSumHandler(ITruncTableOperInfo* info, ILayer* table) {
  if (!info) throw EIllegalArgumentException("TAddOperationType", "GetGroupSumHandler", "не задана операция");
  Ptr<TLinkedFieldInfo> calculator = info->GetSummaCalculator();
  if (!calculator || calculator->Links().empty())
    throw Exception("TAddOperationType.GetGroupSumHandler: у колонки " + info->GetSummaColumnName() +
                    " нет связанного поля");
  // The first link of the running sum names the field handed to the maker, so a calculator without
  // links is refused before front() is called.
  const std::string field = calculator->Links().front()->FieldName;
  if (!balanceSumMakerTruncOps())
    throw ENotImplemented("TAddOperationType", "GetGroupSumHandler", "TBalanceSumInTruncTable");
  return balanceSumMakerTruncOps()(info, table, field);
}

void TPercentOperationType::GetLinkedTypes(std::string& sourceRole, std::string& dataRole,
                                           std::string& handlerKind) {
  sourceRole = "Value";
  dataRole = "Percent";
  handlerKind = "PercentValueWithNull";
}

Ptr<IController> TPercentOperationType::GetGroupSumHandler(ITruncTableOperInfo*, ILayer*) {
  return Make<TSetValueInFictiveRecord>();
}

// Codes other than 1 and 2 give null, and the preparation turns that null into an error naming the
// code.
Ptr<ITruncTableOperationType> OperationType(int typeCode) {
  if (typeCode == 2) return Make<TAddOperationType>();
  if (typeCode == 1) return Make<TPercentOperationType>();
  return nullptr;
}

void SetBalanceSumInTruncTableMaker(TBalanceSumInTruncTableMaker maker) {
  balanceSumMakerTruncOps() = std::move(maker);
}

// ---- operation information ----------------------------------------------------

TTruncTableOperInfo::TTruncTableOperInfo(Ptr<ILayer> table, Ptr<ILayer> requests, Ptr<ILayer> bindings,
                                         std::int64_t requestId, std::int64_t operationId)
    : table_(std::move(table)),
      requests_(std::move(requests)),
      bindings_(std::move(bindings)),
      requestId_(requestId),
      operationId_(operationId) {}

void TTruncTableOperInfo::DoFinalize() {
  table_ = nullptr;
  requests_ = nullptr;
  bindings_ = nullptr;
  TBaseObject::DoFinalize();
}

// The answer is the shared layer itself, moved to the request, not a copy. Another information
// object over the same layer moves the same current record, so read the values before asking for a
// different request.
Ptr<ILayer> TTruncTableOperInfo::GetModification() {
  if (!requests_) throw Exception("TTruncTableOperInfo.GetModification: не задан слой поправок");
  TStaticSet* data = requests_->GetData();
  if (!data || !data->Locate("ИД", Variant(requestId_)))
    throw Exception("TTruncTableOperInfo.GetModification: не найдена поправка ИД=" + std::to_string(requestId_));
  return requests_;
}

// The request is located first because the operation is sought in that request's detail. A request
// without the detail and a detail without the operation end in the same exception.
Ptr<ILayer> TTruncTableOperInfo::GetOperation() {
  Ptr<ILayer> operations = GetModification()->GetDetail("Операции");
  TStaticSet* data = operations ? operations->GetData() : nullptr;
  if (!data || !data->Locate("ИД", Variant(operationId_)))
    throw Exception("TTruncTableOperInfo.GetOperation: не найдена операция ИД=" + std::to_string(operationId_));
  return operations;
}

Ptr<ILayer> TTruncTableOperInfo::GetOperationDef() {
  if (!bindings_) throw Exception("TTruncTableOperInfo.GetOperationDef: не задан слой описаний операций");
  Ptr<ILayer> operation = GetOperation();
  // The binding key is the pair of operation type and table alias, compared without regard to
  // case. Without a table the alias is empty.
  const Variant type = operation->GetData()->FieldByName("ТипОперации")->Value();
  const std::string alias = table_ ? table_->GetAlias() : std::string();
  TStaticSet* data = bindings_->GetData();
  if (!data || !data->Locate("ТипОперации;АлиасСлоя", std::vector<Variant>{type, Variant(alias)}, loCaseInsensitive))
    throw Exception("TTruncTableOperInfo.GetOperationDef: не найдено описание операции для слоя");
  return bindings_;
}

std::string TTruncTableOperInfo::GetOperDataColumnName() {
  // For sum "S" and operation 15 this gives "S_opd_15". The preparation builds the same text, and
  // the lookups cut the number out after "_opd_", so the form must change in all these places
  // together.
  return currentSum_ + "_opd_" + std::to_string(operationId_);
}

std::string TTruncTableOperInfo::GetSummaColumnName() {
  // For sum "S" and operation 15 this gives "_op_sumS_15", the name under which the preparation
  // appends the running-sum column.
  return "_op_sum" + currentSum_ + "_" + std::to_string(operationId_);
}

// Null means that the customizer is of another class or holds no link under the column's name;
// only an absent table throws.
Ptr<TLinkedFieldInfo> TTruncTableOperInfo::GetSummaCalculator() {
  if (!table_) throw Exception("TTruncTableOperInfo.GetSummaCalculator: не задан слой таблицы");
  const std::string name = GetSummaColumnName();
  Ptr<ILayerCustomizer> customizer = table_->GetCustomizer();
  auto* full = dynamic_cast<TLayerCustomizer*>(customizer.get());
  if (!full) return nullptr;
  for (const auto& [field, info] : full->GetLinkedFieldsList())
    if (SameText(field, name)) return info;
  return nullptr;
}

// The definition is located first, so that its parameters are the ones searched. A parameter that
// is not set is an error, not an empty answer.
std::string TTruncTableOperInfo::GetOperationParam(const std::string& name) {
  Ptr<ILayer> def = GetOperationDef();
  Ptr<ILayer> params = def->GetDetail("Параметры");
  TStaticSet* data = params ? params->GetData() : nullptr;
  if (data && data->Locate("ИмяПараметра", Variant(name), loCaseInsensitive))
    return data->FieldByName("ЗначениеПараметра")->AsString();
  const std::int64_t type = def->GetData()->FieldByName("ТипОперации")->AsInteger();
  throw Exception("В описании операции " + std::to_string(type) + " для слоя \"" +
                  (table_ ? table_->GetAlias() : std::string()) + "\" не задан параметр \"" + name + "\"");
}

Ptr<ITruncTableOperationType> TTruncTableOperInfo::GetOperationType() {
  Ptr<ILayer> operation = GetOperation();
  return OperationType(static_cast<int>(operation->GetData()->FieldByName("ТипОперации")->AsInteger()));
}

// ---- iterator -----------------------------------------------------------------

TTruncTableOperIterator::TTruncTableOperIterator(Ptr<ILayer> table, Ptr<ILayer> requests, Ptr<ILayer> bindings)
    : table_(std::move(table)), requests_(std::move(requests)), bindings_(std::move(bindings)) {}

void TTruncTableOperIterator::DoFinalize() {
  table_ = nullptr;
  requests_ = nullptr;
  bindings_ = nullptr;
  TBaseObject::DoFinalize();
}

Ptr<ILayerFieldsDescription> TTruncTableOperIterator::fields() {
  Ptr<ILayerFieldsDescription> f = fieldsOfTruncOps(table_.get());
  if (!f) throw Exception("TTruncTableOperIterator: у слоя таблицы нет описания полей");
  return f;
}

// This call also moves the iterator: when the current block has no column at the next slot, it
// enters the following block and starts again at slot 1. Repeating it without Next changes nothing
// further. Positions are taken from the first shown sum only, so an operation with columns under
// several sums is visited once.
bool TTruncTableOperIterator::HasNext() {
  Ptr<ILayerFieldsDescription> f = fields();
  const int first = kTruncBase + kTruncSumStep;
  if (block_ > 0 && locatePositionTruncOps(*f, first + block_ * kTruncBlockStep + slot_ * kTruncOperStep))
    return true;
  // Blocks are numbered from 1 without gaps, so the first block title not found ends the walk.
  if (!locatePositionTruncOps(*f, kTruncBase + (block_ + 1) * kTruncBlockStep)) return false;
  std::int64_t id = 0;
  const std::string name = f->GetFieldName();
  // The title is named "_mod" and the request number: "_mod27" gives 27. The state below changes
  // only after the number was read.
  if (name.size() < 4 || !wholeIntTruncOps(name.substr(4), id)) return false;
  ++block_;
  slot_ = 1;
  requestId_ = id;
  return locatePositionTruncOps(*f, first + block_ * kTruncBlockStep + kTruncOperStep);
}

// HasNext has to enter a block before this call; with block 0, or past the last operation of a
// block, the position check throws.
Variant TTruncTableOperIterator::Next() {
  Ptr<ILayerFieldsDescription> f = fields();
  const int position = kTruncBase + kTruncSumStep + block_ * kTruncBlockStep + slot_ * kTruncOperStep;
  if (block_ == 0 || !locatePositionTruncOps(*f, position))
    throw Exception("TTruncTableOperIterator.Next: внутренняя ошибка итератора");
  const std::string name = f->GetFieldName();
  const std::size_t at = name.find("_opd_");
  std::int64_t operation = 0;
  if (at == std::string::npos || !wholeIntTruncOps(name.substr(at + 5), operation))
    throw Exception("TTruncTableOperIterator.Next: внутренняя ошибка итератора");
  // The slot advances only after the name was read, so a call that throws leaves the iterator
  // where it was.
  ++slot_;
  auto info = Make<TTruncTableOperInfo>(table_, requests_, bindings_, requestId_, operation);
  return Variant(Ptr<IInterface>(Ptr<ITruncTableOperInfo>(info)));
}

void TTruncTableOperIterator::Remove() { throw ENotImplemented("TTruncTableOperIterator", "Remove", "Remove"); }

// ---- end-column store ----------------------------------------------------------

void TTruncTableSumsHelper::AddEndSumms(std::int64_t requestId, const std::string& sumField,
                                        const std::string& column) {
  const std::string key = std::to_string(requestId);
  // The request must already have its entry, which the preparation adds before it builds the
  // request's chains. A sum added twice keeps both pairs, and EndColumn answers the first.
  for (TTruncEndColumns& item : list_)
    if (item.RequestId == key) {
      item.Items.emplace_back(sumField, column);
      return;
    }
  throw Exception("TTruncTableSumsHelper.AddEndSumms: заявка " + key + " не найдена в списке");
}

// The index counts blocks from 0 in the order they were built. An index past the end or an unknown
// sum gives an empty name.
std::string TTruncTableSumsHelper::EndColumn(std::size_t index, const std::string& sumField) const {
  if (index >= list_.size()) return {};
  for (const auto& [sum, column] : list_[index].Items)
    if (SameText(sum, sumField)) return column;
  return {};
}

// ---- lookups -----------------------------------------------------------------------

std::int64_t GetModifIDByColumnName(ILayerFieldsDescription& fields, const std::string& columnName) {
  // The common title stands over all blocks and belongs to no request, so it is answered before
  // any search.
  if (columnName == kTruncTitleField) return -1;
  if (!fields.Find(columnName)) return -1;
  const int position = fields.GetFieldPosition();
  if (position / 10000000 != 99) return -1;
  // Integer division drops the sum and operation parts of the position, which leaves the position
  // of the block's title; the request number is then read from that title's name. The
  // description's current field has moved when this returns.
  if (!locatePositionTruncOps(fields, position / kTruncBlockStep * kTruncBlockStep)) return -1;
  const std::string name = fields.GetFieldName();
  std::int64_t id = 0;
  if (name.size() < 4 || !wholeIntTruncOps(name.substr(4), id)) return -1;
  return id;
}

std::int64_t GetOperIDByColumnName(ILayerFieldsDescription& fields, const std::string& columnName) {
  if (!fields.Find(columnName)) return -1;
  // Block titles and running sums carry no "_opd_" and so give -1, as does a column the
  // description does not know.
  const std::size_t at = columnName.find("_opd_");
  std::int64_t id = 0;
  if (at == std::string::npos || !wholeIntTruncOps(columnName.substr(at + 5), id)) return -1;
  return id;
}

}  // namespace vt
