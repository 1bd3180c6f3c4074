// Preparation of the amendments table ("РеестрПоправок.ТаблицаПоправок.
// ПодготовитьСлой"): the table's field descriptions are rewritten with one
// column block per live request that has operations on the table, the
// running sums are chained through the blocks and the table reopens with
// its own rows. Also the unit's start-up and the next-version lookup.

#include <algorithm>
#include <map>
#include <set>

#include "lib/amendments/TruncTable.h"
#include "lib/behaviour/LayerCustomizer.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/VersionsDef.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerFieldsDescription.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LinkedFields.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/modifications/ModificationHelpers.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Rebuilds the amendments table so that its sums run through the operations of the requests, one
// block of columns after another. Perform first asks everything that may refuse the work, then
// saves the rows and descriptions, closes the dataset, rewrites the descriptions, customizes the
// table and pumps the saved rows back. Within build, the column where one request's chain ends is
// the start of the next request's chain, and the store carries these ends on to the difference
// columns. A failure after the saving puts descriptions and rows back. The rest finds the
// counterpart of an assembly and registers the unit's controllers by name.
constexpr const char* kPrepareClass = "TPrepareTruncTable";
constexpr const char* kBindingsAlias = "Платформа.Поправки.Операции.ПривязкаКСлоям";
constexpr const char* kNextVersionAlias = "КвиллБА.ФормыВвода.СводнаяФорма";
constexpr const char* kNextVersionSwitch = "КвиллБА.ПоказыватьПорезаннуюВерсию";
// One below the first generated position, so the read-only pass over the table's own fields stops
// short of the blocks.
constexpr int kOwnFieldsTop = 989999999;

std::vector<std::string> commaItemsTruncPrepare(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& item : Split(text, ',', true, true)) out.push_back(item);
  return out;
}

Ptr<ILayerFieldsDescription> fieldsOfTruncPrepare(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> f = d ? d->GetFieldsDescription() : nullptr;
  if (!f) throw Exception(std::string(kPrepareClass) + ".Perform: у слоя " + layer.GetAlias() + " нет описания полей");
  return f;
}

// The label of a field, empty when the description has none.
std::string labelOfTruncPrepare(ILayerFieldsDescription& fields, const std::string& name) {
  return fields.Find(name) ? fields.GetDisplayLabel() : std::string();
}

// What a layer's customizer allows (true when it says nothing).
bool canModifyTruncPrepare(ILayer* layer, const std::string& field) {
  if (!layer) return true;
  auto services = Query<ILayerCustomizerServices>(Ptr<IInterface>(layer->GetCustomizer()));
  return !services || services->CanModifyField(field, layer->GetData(), false);
}
bool canInsertTruncPrepare(ILayer* layer) {
  if (!layer) return true;
  auto services = Query<ILayerCustomizerServices>(Ptr<IInterface>(layer->GetCustomizer()));
  return !services || services->CanInsertRecords();
}

// The name is put in angle brackets and given to the constant replacement, which works on the text
// in place. The extended context of a TLayer is preferred, and the plain context parameters serve
// when there is none.
std::string contextTextTruncPrepare(ILayer& table, const std::string& name) {
  std::string text = "<" + name + ">";
  Ptr<IVariables> context;
  if (auto* layer = dynamic_cast<TLayer*>(&table)) context = layer->GetExtendedContext();
  if (!context) context = table.GetContextParams();
  ReplaceConstsInText(text, Variant(Ptr<IInterface>(context)));
  return text;
}

// A column appended when the description has no field of the name.
struct TColumnSpec {
  int Id = 0;
  std::string Name;
  std::string Label;
  int Type = 4;
  int Role = 4;
  int Position = 0;
  int Width = 100;
  bool ReadOnly = true;
  int ReadOnlyManual = -1;  // -1: left as the read-only flag made it
  // Running sums start with a hidden column; build later uncovers the one that ends each request's
  // chain.
  bool HiddenColumn = false;
  std::string Handler;
  std::string Aggregate;
  // Zero means no link, which works because generated columns are linked by their negative
  // identifiers.
  int LinkedField = 0;
  std::string LinkedName;
};

// A column whose name already exists is left exactly as it is and the answer is false. On both
// ways out the current field has changed, so callers must find their own field again before
// editing it.
bool appendColumnTruncPrepare(ILayerFieldsDescription& fields, const TColumnSpec& c) {
  if (fields.Find(c.Name)) return false;
  fields.Append();
  fields.SetID(c.Id);
  fields.SetFieldName(c.Name);
  fields.SetDisplayLabel(c.Label);
  fields.SetFieldType(c.Type);
  fields.SetFieldRole(c.Role);
  fields.SetRequired(false);
  fields.SetReadOnly(c.ReadOnly);
  // Set after the read-only flag, so that a value of 0 or 1 has the last word over what that flag
  // made of it.
  if (c.ReadOnlyManual >= 0) fields.SetReadOnlyManual(c.ReadOnlyManual != 0);
  fields.SetHidden(false);
  fields.SetHiddenColumn(c.HiddenColumn);
  fields.SetFieldPosition(c.Position);
  fields.SetWidth(c.Width);
  if (!c.Handler.empty()) fields.SetHandlerName(c.Handler);
  if (!c.Aggregate.empty()) fields.SetAggregateFunc(c.Aggregate);
  if (c.LinkedField != 0) {
    fields.SetLinkedField(c.LinkedField);
    fields.SetLinkedName(c.LinkedName);
  }
  fields.Post();
  return true;
}

// Deletes the generated descriptions: every field at 990000000 or above but
// the references and details.
void deleteModifFieldsTruncPrepare(ILayerFieldsDescription& fields) {
  TStaticSet* data = fields.GetData();
  if (!data) throw Exception("DeleteModifFields: в Fields.Data требуется TStaticSet");
  // The filter sits on the description's own dataset. Left on, it would hide the table's own
  // fields from the passes that follow, so it is taken off after success and failure alike.
  auto restore = [&] {
    data->SetFiltered(false);
    data->SetFilter("");
  };
  try {
    data->SetFilter("((FieldType <> 13) and (FieldType <> 14)) and (FieldPosition >=" + std::to_string(kTruncBase) +
                    ")");
    data->SetFiltered(true);
    // There is no call of Next: a deletion makes the following row current, and the loop runs
    // until the filtered set is empty.
    fields.First();
    while (!fields.GetEOF()) fields.Delete();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Clears the link of the fields the list names (whole items, ignoring case).
void brokeLinkTruncPrepare(ILayerFieldsDescription& fields, const std::string& list) {
  std::set<std::string> names;
  for (const std::string& item : commaItemsTruncPrepare(list)) names.insert(UpperCase(item));
  for (fields.First(); !fields.GetEOF(); fields.Next()) {
    // Whole names are compared, so a list with "S1" does not touch a field "S10".
    if (!names.count(UpperCase(fields.GetFieldName()))) continue;
    TField* linked = fields.FindField("LinkedField");
    // Fields without a link are passed over, so only rows that really change are edited and
    // posted.
    if (!linked || linked->IsNull()) continue;
    fields.Edit();
    linked->SetValue(Variant::Null());
    fields.Post();
  }
}

void setColumnsNotRequiredTruncPrepare(ILayerFieldsDescription& fields) {
  for (fields.First(); !fields.GetEOF(); fields.Next())
    if (fields.GetRequired()) {
      fields.Edit();
      fields.SetRequired(false);
      fields.Post();
    }
}

void setColumnsReadonlyTruncPrepare(ILayerFieldsDescription& fields, int low, int high) {
  for (fields.First(); !fields.GetEOF(); fields.Next()) {
    const int role = fields.GetFieldRole();
    const int position = fields.GetFieldPosition();
    const int type = fields.GetFieldType();
    // Both bounds belong to the range. Fields with role 0 or -1 and fields of types 13 and 14 keep
    // their flag wherever they stand.
    if (role == 0 || role == -1 || position < low || position > high || type == 13 || type == 14) continue;
    fields.Edit();
    fields.SetReadOnly(true);
    fields.Post();
  }
}

// The index names that are fields of the dataset, joined by ";".
std::string checkIndexFieldNamesTruncPrepare(const std::string& names, TStaticSet& data) {
  std::string out;
  // Semicolons and commas both separate names on the way in, and the result uses semicolons. A
  // name the reopened dataset no longer has, such as a column of an earlier block, drops out and
  // the rest keep their order.
  for (const std::string& n : Split(ReplaceAll(names, ";", ","), ',', true, true)) {
    if (!data.FindField(n)) continue;
    if (!out.empty()) out += ";";
    out += n;
  }
  return out;
}

// The operations' data columns and running-sum column of the current
// operation at position a; answers the running-sum column.
std::string appendColumnForOperDataTruncPrepare(ILayerFieldsDescription& fields, ILayer& operations, int a,
                                                const std::string& sum, const std::string& current,
                                                ILayer* operationData) {
  TStaticSet& ops = *operations.GetData();
  const std::string label = labelOfTruncPrepare(fields, sum);
  const int code = static_cast<int>(ops.FieldByName("ТипОперации")->AsInteger());
  Ptr<ITruncTableOperationType> type = OperationType(code);
  // The plan has already refused unknown types, but this check also protects the call below from a
  // null type.
  if (!type) throw Exception("В таблице резанья не поддерживается тип операции: " + std::to_string(code));
  std::string sourceRole, dataRole, handler;
  type->GetLinkedTypes(sourceRole, dataRole, handler);
  const std::string id = ops.FieldByName("ИД")->AsString();
  // Whether the operation's data may be changed in this sum decides the running column's read-only
  // state and the manual flag of both columns.
  const bool dataEditable = canModifyTruncPrepare(operationData, sum);

  TColumnSpec running;
  // The data column takes position a with identifier -a-1, the running sum position a+1 with
  // identifier -a. The links below point to -a, so the identifier must stay even when build moves
  // the running column elsewhere.
  running.Id = -a;
  running.Name = "_op_sum" + sum + "_" + id;
  running.Label = label;
  running.ReadOnly = !dataEditable;
  running.ReadOnlyManual = dataEditable ? 0 : 1;
  running.HiddenColumn = true;
  running.Position = a + 1;
  running.Handler = handler;
  running.Aggregate = "sum";
  appendColumnTruncPrepare(fields, running);

  TColumnSpec data;
  data.Id = -a - 1;
  data.Name = sum + "_opd_" + id;
  data.Label = ops.FieldByName("ИмяОперации")->AsString();
  data.Type = type->GetFieldType();
  // This flag follows the right to change the operation's number, while the manual flag on the
  // next line follows the right to change its data.
  data.ReadOnly = !canModifyTruncPrepare(&operations, "НомерОперации");
  data.ReadOnlyManual = dataEditable ? 0 : 1;
  data.Position = a;
  data.LinkedField = -a;
  data.LinkedName = dataRole;
  data.Aggregate = type->GetAggregateFunc();
  appendColumnTruncPrepare(fields, data);

  // The column the chain has reached becomes the source of the new running sum. With operations 15
  // and 16 on sum S, the first call links S to "_op_sumS_15" and the second links "_op_sumS_15" to
  // "_op_sumS_16".
  const std::string& sought = SameText(current, sum) ? sum : current;
  // Appending the two columns moved the current field, so the source is sought again before it is
  // edited.
  if (!fields.Find(sought)) throw Exception("uTruncTable.AppendColumnForOperData: не найдено поле " + sought);
  fields.Edit();
  fields.SetLinkedField(-a);
  fields.SetLinkedName(sourceRole);
  fields.Post();
  return running.Name;
}

// The sum title columns of S: the difference of each block's end column
// and its chain start, as linked fields of the table's customizer.
void createLinkedFieldForDiffTruncPrepare(ILayer& table, const std::string& sum, TTruncTableSumsHelper& store) {
  Ptr<ILayerCustomizer> customizer = table.GetCustomizer();
  auto* full = dynamic_cast<TLayerCustomizer*>(customizer.get());
  // With a customizer of another class no difference columns are linked, and the table is
  // otherwise prepared as usual.
  if (!full) return;
  TLayerLinkedFields& linked = full->LinkedFields();
  // The list is taken, extended and put back as a whole, so links that were already there stay.
  auto list = linked.List();
  for (std::size_t k = 0; k < store.GetList().size(); ++k) {
    Ptr<TLinkedFieldInfo> info = linked.Factory().CreateLinkedFieldInfo("ActiveSub");
    if (!info) throw Exception("uTruncTable.CreateLinkedFieldForDiff: вид связанного поля ActiveSub не найден");
    // The name has to equal that of the title column build appended for this sum and request,
    // since the link is attached by name.
    const std::string name = "_oper_title" + sum + "_" + store.GetList()[k].RequestId;
    info->SetParentField(name);
    info->AddLinkedField("Value1", store.EndColumn(k, sum), lfActive);
    // The first block is measured against the sum itself, later ones against the end of the block
    // before. With S = 100 and block ends of 120 and 110, the two titles show 20 and -10.
    info->AddLinkedField("Value2", k == 0 ? sum : store.EndColumn(k - 1, sum), lfActive);
    list.emplace_back(name, info);
  }
  linked.ReplaceList(std::move(list));
}

// One request with a block: its ИД and the number of operations shown.
struct TBlockPlan {
  std::int64_t RequestId = 0;
  int Operations = 0;
};

// The rows of the fields description, to put back after a failure.
class TFieldsSnapshot {
 public:
  explicit TFieldsSnapshot(ILayerFieldsDescription& fields) : fields_(fields) {
    TStaticSet* data = fields.GetData();
    copy_->AssignFields(*data);
    copy_->Open();
    // The view is reset for the copying, so rows hidden by a filter are copied too, and then put
    // back as it was.
    data->PushView();
    data->ResetView();
    copy_->PumpData(*data, usUnmodified);
    data->PopView();
  }
  void Restore() {
    TStaticSet* data = fields_.GetData();
    // The failure may have come between an edit and its post, so the dataset is brought back to
    // browsing before its rows are replaced.
    data->CheckBrowseMode();
    data->SetFiltered(false);
    data->SetFilter("");
    auto* own = dynamic_cast<TLayerFieldsDescription*>(&fields_);
    // The entities go before the rows they belong to, and the name index is rebuilt after the old
    // rows are back, so that searches by name fit the restored rows.
    if (own) own->ClearEntities();
    data->EmptyDataSet();
    data->PumpData(*copy_, usUnmodified);
    if (own) own->RebuildNameIndex();
  }

 private:
  // Held by reference: the description has to outlive the snapshot.
  ILayerFieldsDescription& fields_;
  Ptr<TStaticSet> copy_ = Make<TStaticSet>();
};

// The class declares no fields of its own; whatever a run needs lives in the local variables of
// Perform and is passed on by reference.
class TPrepareTruncTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

 private:
  Ptr<ILayer> openBindings(ILayer& table, std::string& sourceAlias);
  std::vector<TBlockPlan> plan(ILayer& requests, ILayer& table, const std::string& sourceAlias,
                               const std::vector<std::string>& shown);
  void build(ILayer& requests, ILayer& table, const std::string& sourceAlias, const std::vector<std::string>& shown,
             TTruncTableSumsHelper& store, std::vector<std::string>& runningColumns);
  void appendNextVersionColumns(ILayer& table, ILayerFieldsDescription& fields);
};

constexpr const char* kAmendmentsAlias = "РеестрПоправок.ПоправкиКЗакону.Поправки";

// The amendment's name over the request blocks: the "ИмяПоправки" of the
// requests' caption. Requests opened on their own (by their amendment's
// identifier, without the amendment as caption) read it from the
// register's amendment they all belong to; requests of several amendments
// get no name.
std::string amendmentNameTruncPrepare(ILayer& requests) {
  // A caption with an open, filled dataset and the name field settles the answer, even when that
  // name is empty.
  if (Ptr<ILayer> caption = requests.GetCaption())
    if (TStaticSet* c = caption->GetData(); c && c->Active() && !c->IsEmpty())
      if (TField* name = c->FindField("ИмяПоправки")) return name->AsString();
  TStaticSet* r = requests.GetData();
  TField* owner = r && r->Active() && !r->IsEmpty() ? r->FindField("Поправка_ИД") : nullptr;
  if (!owner) return {};
  std::int64_t id = 0;
  bool one = false;
  {
    // The walk moves the current request, so its place is marked and restored before the name is
    // looked up.
    const TBookmark mark = r->GetBookmark();
    for (r->First(); !r->Eof(); r->Next()) {
      if (owner->IsNull()) continue;
      // Owners 5, empty, 5 give amendment 5; owners 5, 5, 8 clear the flag at the third row and
      // give no name.
      if (one && owner->AsLargeInt() != id) {
        one = false;
        break;
      }
      id = owner->AsLargeInt();
      one = true;
    }
    r->GotoBookmark(mark);
  }
  if (!one) return {};
  Ptr<ILayer> amendments;
  // The name is only a heading, so a layer that cannot be created gives an empty text instead of
  // stopping the preparation.
  if (!ObjectFactory().CreateObjectGetItf<ILayer>(kAmendmentsAlias, amendments) || !amendments) return {};
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Layer.ИД", Variant(id));
  amendments->Open(context, false);
  std::string name;
  if (TStaticSet* a = amendments->GetData(); a && a->Active() && a->RecordCount() == 1) {
    a->First();
    if (TField* f = a->FindField("ИмяПоправки")) name = f->AsString();
  }
  return name;
}

// Plan and build both filter with this text. They must go on sharing it, or the limits would be
// checked on a different set of operations than the one that gets columns.
std::string operationsFilterTruncPrepare(const std::string& sourceAlias) {
  return "(Слой_Алиас = " + GetFilterValueText(Variant(sourceAlias)) + ") and (ТипОперации <> 4)";
}

Ptr<ILayer> TPrepareTruncTable::openBindings(ILayer& table, std::string& sourceAlias) {
  Ptr<ILayer> bindings;
  if (!ObjectFactory().CreateObjectGetItf<ILayer>(kBindingsAlias, bindings) || !bindings)
    throw Exception(std::string(kPrepareClass) + ".Perform: внутренняя ошибка: не удалось получить слой " +
                    kBindingsAlias);
  bindings->Open(nullptr, false);
  TStaticSet* data = bindings->GetData();
  const std::string alias = table.GetAlias();
  // A binding for type 2 is required of the table even when its requests hold operations of other
  // types.
  if (!data || !data->Locate("ТипОперации;АлиасСлоя", std::vector<Variant>{Variant(2), Variant(alias)}))
    throw Exception(std::string(kPrepareClass) + ".Perform: не найдена привязка операций к слою " + alias);
  // The operations are sought under the table's own alias unless the binding's parameter names
  // another source layer.
  sourceAlias = alias;
  Ptr<ILayer> params = bindings->GetDetail("Параметры");
  if (TStaticSet* p = params ? params->GetData() : nullptr)
    if (p->Locate("ИмяПараметра", Variant("Данные.Источник")))
      sourceAlias = p->FieldByName("ЗначениеПараметра")->AsString();
  return bindings;
}

// Counts the blocks before anything changes: the limits of the position
// scheme, the operation types and the sum fields are checked here.
std::vector<TBlockPlan> TPrepareTruncTable::plan(ILayer& requests, ILayer& table, const std::string& sourceAlias,
                                                 const std::vector<std::string>& shown) {
  std::vector<TBlockPlan> blocks;
  // Without shown sums there are no columns to place, so the requests are not even walked.
  if (shown.empty()) return blocks;
  if (shown.size() > static_cast<std::size_t>(kTruncMaxShownSums))
    throw Exception(std::string(kPrepareClass) + ".Perform: показано сумм " + std::to_string(shown.size()) +
                    ", таблица поправок вмещает не более " + std::to_string(kTruncMaxShownSums));
  TStaticSet& reqs = *requests.GetData();
  for (reqs.First(); !reqs.Eof(); reqs.Next()) {
    Ptr<ILayer> operations = requests.GetDetail("Операции");
    if (!operations) continue;
    // Each way out of this step has to take the filter off again: the end of the count, an
    // unsupported type and any other exception.
    operations->SetInnerFilter(operationsFilterTruncPrepare(sourceAlias));
    TStaticSet& ops = *operations->GetData();
    int count = 0;
    try {
      for (ops.First(); !ops.Eof(); ops.Next()) {
        const int code = static_cast<int>(ops.FieldByName("ТипОперации")->AsInteger());
        if (!OperationType(code))
          throw Exception("В таблице резанья не поддерживается тип операции: " + std::to_string(code));
        ++count;
      }
    } catch (...) {
      operations->SetInnerFilter("");
      throw;
    }
    operations->SetInnerFilter("");
    // A request without matching operations gets no block and does not count towards the limit.
    if (count == 0) continue;
    const std::int64_t id = reqs.FieldByName("ИД")->AsInteger();
    // Operations and sums are coded as steps inside one position number; more than the limit would
    // run into the positions of a neighbouring sum or block.
    if (count > kTruncMaxOperations)
      throw Exception(std::string(kPrepareClass) + ".Perform: у заявки " + std::to_string(id) + " " +
                      std::to_string(count) + " операций, таблица поправок вмещает не более " +
                      std::to_string(kTruncMaxOperations));
    blocks.push_back({id, count});
  }
  if (blocks.size() > static_cast<std::size_t>(kTruncMaxBlocks))
    throw Exception(std::string(kPrepareClass) + ".Perform: заявок с операциями " + std::to_string(blocks.size()) +
                    ", таблица поправок вмещает не более " + std::to_string(kTruncMaxBlocks));
  // Sum fields matter only when there is a block to build, so an unknown sum passes when no
  // request has operations.
  if (!blocks.empty()) {
    Ptr<ILayerFieldsDescription> fields = fieldsOfTruncPrepare(table);
    for (const std::string& s : shown)
      if (!fields->Find(s)) throw Exception("uTruncTable.AppendColumnForOperData: не найдено поле " + s);
  }
  return blocks;
}

void TPrepareTruncTable::build(ILayer& requests, ILayer& table, const std::string& sourceAlias,
                               const std::vector<std::string>& shown, TTruncTableSumsHelper& store,
                               std::vector<std::string>& runningColumns) {
  Ptr<ILayerFieldsDescription> fields = fieldsOfTruncPrepare(table);
  // Blocks count from 1, because the base position itself is kept for the common title.
  int block = 1;
  TStaticSet& reqs = *requests.GetData();
  for (reqs.First(); !reqs.Eof(); reqs.Next()) {
    std::vector<std::string> endColumns;
    Ptr<ILayer> operations = requests.GetDetail("Операции");
    if (!operations) continue;
    operations->SetInnerFilter(operationsFilterTruncPrepare(sourceAlias));
    int j = 1;
    try {
      TStaticSet& ops = *operations->GetData();
      const std::int64_t requestId = reqs.FieldByName("ИД")->AsInteger();
      if (!ops.IsEmpty()) {
        // The entry comes before the chains: AddEndSumms looks it up by request, and the previous
        // block is found as the last entry but one.
        store.GetList().push_back({std::to_string(requestId), {}});
        // The operation number fixes the order of the chain, and so which running sum each
        // operation starts from.
        ops.SetIndexFieldNames("НомерОперации");
        for (std::size_t q = 0; q < shown.size(); ++q) {
          const std::string& sum = shown[q];
          // Restarted for each sum, so the operations of every sum take the same slots; after the
          // loop it is one more than the number of operations.
          j = 1;
          std::string current = sum;
          ops.First();
          // With two entries in the store this reads entry 0, so the second request goes on from
          // where the first one ended. The first request starts from the sum field itself.
          if (store.GetList().size() > 1) current = store.EndColumn(store.GetList().size() - 2, sum);
          // The sum index is raised by one so that the first sum does not fall on the position of
          // the block's title.
          const int sumBase = kTruncBase + block * kTruncBlockStep + static_cast<int>(q + 1) * kTruncSumStep;
          for (; !ops.Eof(); ops.Next()) {
            Ptr<ILayer> data = operations->GetDetail("ОписаниеОперации");
            current = appendColumnForOperDataTruncPrepare(*fields, *operations, sumBase + j * kTruncOperStep, sum,
                                                          current, data.get());
            // Hidden intermediate sums are collected as well, because each link in the chain has
            // to be made active later, not only the last.
            runningColumns.push_back(current);
            ++j;
          }
          store.AddEndSumms(requestId, sum, current);
          endColumns.push_back(current);
          TColumnSpec title;
          title.Id = -sumBase - 1000;
          title.Name = "_oper_title" + sum + "_" + std::to_string(requestId);
          title.Label = labelOfTruncPrepare(*fields, sum);
          title.Role = 5;
          // The difference stands at the start of its sum's range, ahead of the operation columns,
          // which begin one operation step further on.
          title.Position = sumBase;
          appendColumnTruncPrepare(*fields, title);
        }
      }
      operations->SetInnerFilter("");
    } catch (...) {
      operations->SetInnerFilter("");
      throw;
    }
    // The counter is above 1 only when at least one operation column was placed, so a request
    // without operations or without shown sums gets no title.
    if (j > 1) {
      const int position = kTruncBase + block * kTruncBlockStep;
      TColumnSpec title;
      title.Id = -position;
      // The prefix must stay four characters long, since the iterator and the request lookup cut
      // the number out from the fifth character.
      title.Name = "_mod" + reqs.FieldByName("ИД")->AsString();
      std::string label = "Заявка №" + reqs.FieldByName("Номер")->AsString();
      // An accepted request number 12 is headed "Заявка №12 (Утверждена); Основание: " and then
      // its grounds.
      if (!reqs.FieldByName("AcceptDate")->IsNull()) label += " (Утверждена)";
      label += "; Основание: " + reqs.FieldByName("Основание")->AsString();
      title.Label = label;
      title.Type = 1;
      title.Role = 5;
      title.ReadOnly = !canInsertTruncPrepare(operations.get());
      title.Position = position;
      appendColumnTruncPrepare(*fields, title);
      for (std::size_t k = 0; k < endColumns.size(); ++k) {
        // The last running sum of each chain becomes visible and moves to the range of end
        // columns. Only its position changes; its name and identifier stay, so the links through
        // the chain still hold.
        if (!fields->Find(endColumns[k])) continue;
        fields->Edit();
        fields->SetHidden(false);
        fields->SetHiddenColumn(false);
        fields->SetFieldPosition(kTruncEndBase + block * kTruncBlockStep + static_cast<int>(k) * kTruncSumStep);
        fields->SetWidth(120);
        fields->Post();
      }
      // Raised only for requests that got columns, which keeps the block numbers without gaps as
      // the iterator needs them.
      ++block;
    }
  }
  // The common title is added only when at least one block was built.
  if (block > 1) {
    TColumnSpec title;
    title.Id = -kTruncBase;
    title.Name = kTruncTitleField;
    title.Label = amendmentNameTruncPrepare(requests);
    title.Type = 1;
    title.Role = 5;
    title.Position = kTruncBase;
    appendColumnTruncPrepare(*fields, title);
  }
}

void TPrepareTruncTable::appendNextVersionColumns(ILayer& table, ILayerFieldsDescription& fields) {
  // The columns are meant for one table alias only, and only with the switch resolved to "да".
  if (contextTextTruncPrepare(table, kNextVersionSwitch) != "да" || table.GetAlias() != kNextVersionAlias) return;
  Ptr<IVariables> context = table.GetContextParams();
  if (!context || !context->Has("$Version.Сборка")) return;
  const Variant assemblyValue = context->Value("$Version.Сборка");
  if (assemblyValue.IsClear()) return;
  Ptr<IAssemblyDef> next = GetNextAssembly(static_cast<int>(assemblyValue.AsInt64()));
  if (!next) return;
  // The word in the headings comes from the assembly found, not from the one the table is open
  // with.
  const bool need = next->Get_Context().find("ТипДанных=Потребность") != std::string::npos;
  const std::string kind = need ? "Потребность" : "Распределение";
  // Names and headings are paired by index, so both lists must keep the same length and order. The
  // positions lie above the base of the generated range, so the next preparation deletes these
  // columns together with the blocks.
  const std::pair<const char*, int> columns[] = {
      {"__Сумма", 1000000000},     {"__СуммаПопр", 2000000000},  {"_Сумма", 1010000000},
      {"_Сумма1", 1020000000},     {"_Сумма2", 1030000000},      {"_СуммаПопр", 2010000000},
      {"_Сумма1Попр", 2020000000}, {"_Сумма2Попр", 2030000000}};
  const std::string labels[] = {kind,
                                kind + " c поправками",
                                "<Квилл.ПлановыйГод> год",
                                "<Квилл.ПлановыйГод1> год",
                                "<Квилл.ПлановыйГод2> год",
                                "<Квилл.ПлановыйГод> год",
                                "<Квилл.ПлановыйГод1> год",
                                "<Квилл.ПлановыйГод2> год"};
  for (std::size_t n = 0; n < std::size(columns); ++n) {
    TColumnSpec c;
    // The largest position, 2030000000, and its negated identifier still fit a 32-bit integer;
    // there is little room above it.
    c.Id = -columns[n].second - 1;
    c.Name = columns[n].first;
    c.Label = labels[n];
    c.ReadOnly = true;
    c.ReadOnlyManual = 0;
    c.Position = columns[n].second;
    c.Aggregate = "sum";
    appendColumnTruncPrepare(fields, c);
  }
}

void TPrepareTruncTable::Perform(IParamValues* params) {
  CheckRequiredParams(kPrepareClass, params,
                      {kTruncRequestsParam, kTruncTableParam, kTruncShownSumsParam, kTruncAllSumsParam});
  Ptr<ILayer> requests = ItfCast<ILayer>(params->Get_Value(kTruncRequestsParam), "ILayer");
  Ptr<ILayer> table = ItfCast<ILayer>(params->Get_Value(kTruncTableParam), "ILayer");
  TStaticSet* data = table->GetData();
  if (!data) throw EStaticSetExpected(kPrepareClass, "Perform", "в Table.Data требуется TStaticSet");
  const std::vector<std::string> shown = commaItemsTruncPrepare(params->Get_Value(kTruncShownSumsParam).AsString());
  const std::string allSums = params->Get_Value(kTruncAllSumsParam).AsString();
  Ptr<ILayerFieldsDescription> fields = fieldsOfTruncPrepare(*table);

  // Everything that may refuse the preparation is asked before the table
  // is touched: the binding, the operation types, the limits of the
  // position scheme and the sum fields.
  std::string sourceAlias;
  Ptr<ILayer> bindings = openBindings(*table, sourceAlias);
  // Rejected requests are filtered out for both the plan and the build, so they get neither a
  // block nor a part in the running sums.
  requests->SetInnerFilter("RejectDate is null");
  TStaticSet& reqs = *requests->GetData();
  const std::string requestsOrder = reqs.IndexFieldNames();
  auto endRequests = [&] {
    requests->SetInnerFilter("");
  };
  std::vector<TBlockPlan> blocks;
  try {
    // This order decides the sequence of the blocks, and with it the request each chain continues
    // from. Build walks the requests in the same order.
    reqs.SetIndexFieldNames("-Приоритет;Номер");
    blocks = plan(*requests, *table, sourceAlias, shown);
  } catch (...) {
    endRequests();
    throw;
  }

  auto store = Make<TTruncTableSumsHelper>();
  std::vector<std::string> runningColumns;
  auto saved = Make<TStaticSet>();
  // Taken before the first description is deleted, so a failure can bring back the generated
  // columns of the previous preparation as well.
  TFieldsSnapshot snapshot(*fields);
  const std::string indexNames = data->IndexFieldNames();
  const std::string filterText = data->Filter();
  const bool filtered = data->Filtered();
  const TLayerOptions options = table->GetLayerOptions();
  // Tells the failure branch whether the dataset was already closed and therefore has to be
  // customized and filled again.
  bool closed = false;

  // Reopens the table's dataset with the saved rows, without a reload.
  auto reopen = [&](TStaticSet& ds) {
    // The query manager is detached while the dataset opens, so the rows come from the saved copy.
    // It is put back after a failed opening too, or the dataset would be left without one.
    const Ptr<IInterface> qm = ds.QueryManager();
    ds.SetQueryManager(nullptr);
    try {
      ds.Open();
    } catch (...) {
      ds.SetQueryManager(qm);
      throw;
    }
    ds.SetQueryManager(qm);
    ds.PumpData(*saved, usUnmodified);
    ds.SetIndexFieldNames(checkIndexFieldNamesTruncPrepare(indexNames, ds));
  };

  try {
    saved->AssignFields(*data);
    saved->Open();
    // The filter goes before the copying, so that rows it hid are saved and come back with the
    // others.
    data->SetFilter("");
    saved->PumpData(*data, usUnmodified);
    data->Close();
    closed = true;

    deleteModifFieldsTruncPrepare(*fields);
    // All sums are unlinked, not only the shown ones: a sum shown last time may still point to a
    // running column that was just deleted.
    brokeLinkTruncPrepare(*fields, allSums);
    setColumnsNotRequiredTruncPrepare(*fields);
    // Done before build, so the generated columns keep the flags they are given there.
    setColumnsReadonlyTruncPrepare(*fields, 0, kOwnFieldsTop);

    build(*requests, *table, sourceAlias, shown, *store, runningColumns);

    // Find makes the system field current and Delete then removes that very row; a field the table
    // lacks is passed over.
    for (const char* system : {"Author", "CreaterUser", "CreateDate", "UpdaterUser", "UpdateDate"})
      if (fields->Find(system)) fields->Delete();
    appendNextVersionColumns(*table, *fields);

    table->Customize(options);
    // The dataset is asked for again after customizing instead of trusting the pointer taken
    // before it.
    data = table->GetData();
    // The old order may name columns that are gone. It is cleared before opening, and the names
    // that still exist are set again once the rows are in.
    data->SetIndexFieldNames("");
    for (const std::string& s : shown) {
      // Links are activated only now, because customizing had to create them from the new
      // descriptions first.
      SetLinkActive(*table, s);
      createLinkedFieldForDiffTruncPrepare(*table, s, *store);
    }
    for (const std::string& c : runningColumns) SetLinkActive(*table, c);
    // The running sums and the differences are written by their links: the
    // user is kept out of them by their descriptions, not by their fields.
    for (const std::string& c : runningColumns)
      if (TField* f = data->FindField(c)) f->SetReadOnly(false);
    for (const TTruncEndColumns& request : store->GetList())
      for (const std::string& s : shown)
        if (TField* f = data->FindField("_oper_title" + s + "_" + request.RequestId)) f->SetReadOnly(false);
    reopen(*data);
    if (Ptr<ILayerCustomizer> customizer = table->GetCustomizer()) customizer->SetEditMode(2);
  } catch (...) {
    // The table gets its descriptions and its rows back.
    try {
      // The descriptions come back first, since the customizing below builds the table from them.
      snapshot.Restore();
      if (closed) {
        table->Customize(options);
        TStaticSet* ds = table->GetData();
        ds->Close();
        reopen(*ds);
        // Filter text and state return last, after all saved rows are in place.
        ds->SetFilter(filterText);
        ds->SetFiltered(filtered);
      }
    } catch (...) {
      // The first error is the one the caller gets.
    }
    // The order is put back while the filter on rejected requests is still on; the filter goes
    // next, and then the first error is passed on.
    reqs.SetIndexFieldNames(requestsOrder);
    endRequests();
    throw;
  }
  endRequests();
}

}  // namespace

// ---- next version -------------------------------------------------------------

Ptr<IAssemblyDef> GetNextAssembly(int assemblyCode) {
  Ptr<ILayersEntityManager> manager = ObjectFactory().GetObjectAs<ILayersEntityManager>("LayersEntityManager");
  Ptr<ILayerEntityListEx> assemblies = manager ? manager->GetEntities(kAssembliesAlias) : nullptr;
  if (!assemblies) return nullptr;
  int base = 0;
  // Codes are grouped by thousands: 50000000 to 50000999 serve as the base themselves.
  if (assemblyCode / 1000 == 50000) {
    base = assemblyCode;
  } else if (assemblyCode / 1000 == 40000) {
    Ptr<IAssemblyDef> own;
    assemblies->FindByKeyAs<IAssemblyDef>({Variant(assemblyCode)}, own);
    Ptr<IList> children = own ? own->Get_Childs() : nullptr;
    for (int n = 0; children && n < children->Count(); ++n) {
      auto link = children->Get(n).AsItf<IAssemblyTreeDef>();
      Ptr<IAssemblyDef> child = link ? link->Get_Child() : nullptr;
      // For a code from 40000000 to 40000999 the base is a child in the 50000 group; with several
      // such children the last one wins.
      if (child && child->Get_Code() / 1000 == 50000) base = child->Get_Code();
    }
  }
  if (base == 0) return nullptr;
  Ptr<IAssemblyDef> baseDef;
  assemblies->FindByKeyAs<IAssemblyDef>({Variant(base)}, baseDef);
  if (!baseDef) return nullptr;
  const std::string context = baseDef->Get_Context();
  std::string wanted;
  // The counterpart has the opposite data kind. A context naming neither kind has no counterpart,
  // and one naming both counts as "Распределение".
  if (context.find("ТипДанных=Распределение") != std::string::npos)
    wanted = "ТипДанных=Потребность";
  else if (context.find("ТипДанных=Потребность") != std::string::npos)
    wanted = "ТипДанных=Распределение";
  else
    return nullptr;
  Ptr<IAssemblyDef> answer;
  for (int n = 0; n < assemblies->Count(); ++n) {
    auto a = assemblies->Get(n).AsItf<IAssemblyDef>();
    // Another assembly of the same group is wanted, so the base itself is skipped. The loop does
    // not stop at a match, so the last fitting assembly is the answer.
    if (!a || a->Get_Code() / 1000 != 50000 || a->Get_Code() == base) continue;
    if (a->Get_Context().find(wanted) != std::string::npos) answer = a;
  }
  return answer;
}

// ---- start-up ----------------------------------------------------------------------

namespace {

struct TTruncTableName {
  const char* Name;
  const char* ClassName;
};

// The unit's names in the order it registers them (all but one under
// "РеестрПоправок.ТаблицаПоправок.").
const TTruncTableName kTruncTableNames[] = {
    {"ПодготовитьСлой", "TPrepareTruncTable"},
    {"ПрименитьПоправки", "TApplyOperationsInTruncTable"},
    {"ДобавитьПоправку", "TAppendModificationInTruncTable"},
    {"СформироватьЗапросНаСохранениеОпераций", "TCreateModifyQueryForTruncTable"},
    {"ПересчитатьВычислимыеСуммы", "TRecalcSummsInTruncTable"},
    {"ПодключитьОбработчикиГруппировки", "TConnectGroupHandlersForTruncTable"},
    {"УстановитьПринятиеПоправки", "TAcceptModificationInTruncTable"},
    {"УстановитьПринятиеЗаявки", "TAcceptActionModifInTruncTable"},
    {"БлокировкаПринятыхПоправок", "TAcceptModifLockEditing"},
    {"УдалитьПоправку", "TDeleteModificationInTruncTable"},
    {"ДобавитьОперацию", "TAppendOperationInTruncTable"},
    {"ДобавитьОперациюИндексации", "TAppendIndexingOperationInTruncTable"},
    {"ВычислитьСуммыОперацииИндексации", "TCalcIndexingOperationInTruncTableController"},
    {"ИнициализироватьДиалогДобавлениеПоправки", "TInitFormAppendModificationInTruncTable"},
    {"УдалитьОперацию", "TDeleteOperationInTruncTable"},
    {"ПереместитьОперацию", "TMoveOperationInTruncTable"},
    {"ПодготовитьГрид", "TPrepareColumnsInTruncTable"},
    {"ОбновитьКнопки", "TRefreshButtonsInTruncTable"},
    {"ПереместитьПоправку", "TMoveModificationInTruncTable"},
    {"УстановитьПодсветкуИтогов", "TCheckDrawInfoForTotals"},
    {"ДетализацияВниз", "TDetailDownTruncTable"},
    {"ДетализацияВверх", "TDetailUpTruncTable"},
    {"ПолучитьИДВыделенныхЗаписей", "TGetIDListForSelectedRecords"},
    {"УстановитьСелекторГода", "TSetUpYearSelector"},
    {"УстановитьГод", "TSetYear"},
    {"Платформа.Интерфейсы.ДанныеЛинейно.ПересчитатьИтоговыеСуммы", "TRecalcSummsInLinearData"},
    {"ДобавитьГрилПоОстаткам", "TAddLimitsGridController"},
    {"УдалитьОбщиеОстатки", "TDeleteLimitsGridController"},
    {"ЗапроситьПодтверждениеДействийПользователей", "TRequestUserAgreementController"},
    {"ПолучитьИДЗаявкиИДОперацииПоИмениТекщегоПоля", "TGetModifIDOperIDByFieldName"},
    {"РазблокироватьКлючи", "TUnlockKeyFields"},
    {"ОткрытьВставкуУдаление", "TAllowInsertDelete"},
    {"РазблокироватьВсеПоля", "TUnlockAllFieldsByDescription"},
    {"РазблокироватьПоляПоправок", "TUnlockModificationFields"},
    {"МожноРедактироватьКлючи", "TCanModifyKeyFields"},
    {"РазблокироватьВставкуВБазис", "TUnlockInsertion"},
    {"ВключитьВыключитьРежимВставки", "TOnOffInsertionMode"},
    {"ВставитьЗаписиВОперации", "TInsertRecordsToOperations"},
    {"ЗаполнитьПолеПривязкиКОперации", "TFillUpdateGroupIndexField"},
    {"ПроверитьУникальностьНатуральныхКлючей", "TCheckUniqueNaturalKeyValues"},
    {"КонтрольИзмененияЗаписейВставленныхПоправками", "TCheckFictiveRecordsEdititing"},
    {"ПрименитьПоправкиДо", "TApplyModificationsBeforeInTruncTable"},
    // Ours: the step between creating an indexing operation and computing
    // it, which gives the operation the rows selected in the grid.
    {"ДобавитьВыделенныеЗаписиВОперациюИндексации", "TAddSelectedRecordsToIndexingOperation"},
};

// "ПодготовитьСлой" becomes "РеестрПоправок.ТаблицаПоправок.ПодготовитьСлой", while a name that
// already starts with "Платформа." stays whole.
std::string fullNameTruncPrepare(const char* name) {
  const std::string n = name;
  return n.rfind("Платформа.", 0) == 0 ? n : std::string("РеестрПоправок.ТаблицаПоправок.") + n;
}

std::map<std::string, TTruncTableControllerMaker>& truncTableClasses() {
  // Created on first use, so other units can add their classes from their own static
  // initialisation, whatever order the units start in.
  static std::map<std::string, TTruncTableControllerMaker> classes;
  return classes;
}

// The classes written so far, by class name.
Ptr<IController> makeTruncTableController(const std::string& className) {
  // The class of this unit is asked first, so a maker stored under its name is not consulted. An
  // unknown name or an empty maker gives null.
  if (className == "TPrepareTruncTable") return Make<TPrepareTruncTable>();
  auto it = truncTableClasses().find(className);
  return it != truncTableClasses().end() && it->second ? it->second() : nullptr;
}

}  // namespace

// A second maker for a class replaces the first. It has to be set before the unit's initialisation
// runs, which asks for each class once and registers what it gets.
void SetTruncTableControllerClass(const std::string& className, TTruncTableControllerMaker maker) {
  truncTableClasses()[className] = std::move(maker);
}

// Lists the whole table of names, including those whose class has no maker yet.
std::vector<std::pair<std::string, std::string>> TruncTableNames() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const TTruncTableName& n : kTruncTableNames) out.emplace_back(fullNameTruncPrepare(n.Name), n.ClassName);
  return out;
}

// A name whose class cannot be made is skipped without an error; the pending list below reports it
// instead.
void InitModule_uTruncTable() {
  for (const TTruncTableName& n : kTruncTableNames)
    if (Ptr<IController> c = makeTruncTableController(n.ClassName)) RegisterController(fullNameTruncPrepare(n.Name), c);
}

namespace {
// The constant exists for its initialiser: the comma expression hands over both routines while
// static objects are set up, and its value true carries no meaning.
const bool kRoutineSetTruncTable =
    (SetModuleInitRoutine(kTruncTableUnit, &InitModule_uTruncTable),
     SetPendingNamesSource(kTruncTableUnit,
                           [] {
                             // Worked out anew at each call, so classes added after start-up no
                             // longer show as pending.
                             std::vector<TPendingName> r;
                             for (const TTruncTableName& n : kTruncTableNames)
                               if (!makeTruncTableController(n.ClassName))
                                 r.push_back({kTruncTableUnit, fullNameTruncPrepare(n.Name), n.ClassName});
                             return r;
                           }),
     true);
}  // namespace

}  // namespace vt
