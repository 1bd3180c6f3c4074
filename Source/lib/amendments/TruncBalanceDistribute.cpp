// Distribution of an amount over the rows of an operation's data; forming,
// recalculating and binding operation data of the balancing table.

#include "lib/amendments/TruncBalanceDistribute.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "lib/amendments/TruncBalance.h"
#include "lib/foundation/GeneralUtils.h"
#include "lib/layer/MoneyRounding.h"
#include "lib/modifications/ModificationHelpers.h"
#include "platform/automation/HostAdapters.h"
#include "platform/controls/ControlViews.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/ControlAdapters.h"
#include "platform/grid/Grid.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kOperDataDetailDistr = "ОписаниеОперации";
constexpr const char* kOperPropsDetailDistr = "Свойства";
// Put before the name of a sum field to name its weight field, so each sum of the mapping has a
// weight of its own.
constexpr const char* kWeightPrefix = "Вес";
constexpr double kCent = 0.01;
// Passes of proportional correction before the remainder goes cent by cent.
constexpr int kProportionalPasses = 32;

// A field that is absent counts as 0 just like a null one, so callers may pass the result of
// FindField unchecked.
double valueOf(TField* f) { return !f || f->IsNull() ? 0.0 : f->AsFloat(); }

// Keeps the first name of each mapping pair, in the order of the mapping.
std::vector<std::string> namesDistr(const std::string& mapping) {
  std::vector<std::string> out;
  for (const auto& item : BalanceMappingItems(mapping)) out.push_back(item.first);
  return out;
}

std::string joinDistr(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
  return out;
}

Ptr<ILayer> layerDistr(IParamValues* params, const char* name) {
  return ItfCast<ILayer>(params->Get_Value(name), "ILayer");
}

// Refuses a layer without a dataset but does not look at whether the dataset is open; callers that
// need rows test Active themselves.
TStaticSet& dataDistr(ILayer* layer, const char* place, const char* what) {
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  if (!data) throw EStaticSetExpected(place, "Perform", what);
  return *data;
}

Ptr<ITruncBalanceManItf> managerDistr(IParamValues* params) {
  return ItfCast<ITruncBalanceManItf>(params->Get_Value("МенеджерТаблицы"), "ITruncBalanceManItf");
}

// Adds to the present value, with null counting as 0, so repeated passes accumulate. The row must
// already be in edit state.
void addTo(TField* f, double step) { f->SetValue(Variant(valueOf(f) + step)); }

// Cents of an amount, as an integer.
std::int64_t centsOf(double amount) { return static_cast<std::int64_t>(std::llround(RoundSumma(amount) * 100.0)); }

// One update bracket, controls off, around a walk that edits rows in place
// (no field of the order changes).
struct TEditWalk {
  TStaticSet& data;
  explicit TEditWalk(TStaticSet& d) : data(d) {
    data.DisableControls();
    data.BeginUpdate();
  }
  // Runs on an exception as well. The steps undo the constructor in reverse, so the update bracket
  // is closed before the controls come back.
  ~TEditWalk() {
    data.EndUpdate();
    data.EnableControls();
  }
};

// A new in-memory copy of a dataset: its fields and its rows, unchanged.
Ptr<TStaticSet> copyOf(TStaticSet& source) {
  auto copy = Make<TStaticSet>();
  copy->AssignFields(source);
  copy->Open();
  copy->PumpData(source);
  return copy;
}

// Rewrites the rows of a dataset in the order of another: every row goes
// (a saved one as a deletion), then one row per row of the source with the
// named fields copied by name.
void rewriteRows(TStaticSet& target, TStaticSet& source, const std::vector<std::string>& fields) {
  // The target takes over the source's current index order. Fields outside the given list are not
  // carried over from the deleted rows, and a name absent on either side is skipped.
  target.DisableControls();
  try {
    // Goes back to the first row before each deletion, so the loop does not depend on where Delete
    // leaves the cursor.
    while (!target.IsEmpty()) {
      target.First();
      target.Delete();
    }
    for (source.First(); !source.Eof(); source.Next()) {
      target.Append();
      for (const std::string& n : fields)
        if (TField* to = target.FindField(n))
          if (TField* from = source.FindField(n)) to->SetValue(from->AsVariant());
      target.Post();
    }
  } catch (...) {
    // A half-filled row is cancelled before the error goes on, so the dataset is not left in
    // insert state.
    if (target.State() == TDataSetState::dsInsert || target.State() == TDataSetState::dsEdit) target.Cancel();
    target.EnableControls();
    throw;
  }
  target.EnableControls();
}

// ---- Distribution ----------------------------------------------------------------

// The property row of the name (exact match) of the operation's properties.
bool findProp(TStaticSet& props, const char* name, Variant& value) {
  // True means that the row exists; its value may still be null, which the caller has to handle.
  // With duplicate names the first row wins.
  for (props.First(); !props.Eof(); props.Next()) {
    if (props.FieldByName("Имя")->AsString() != name) continue;
    value = props.FieldByName("Значение")->AsVariant();
    return true;
  }
  return false;
}

// Spreads the three yearly amounts of an operation over its rows, evenly or by weights taken from
// the table. All the work is done in the buffer B, and the operation data are rewritten as the
// last step, so a missing property or an unknown algorithm leaves them as they were.
class TDistributionSumOperController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    static const char* const kClass = "TDistributionSumOperController";
    CheckRequiredParams(kClass, params, {"МенеджерТаблицы", "СписокОпераций", "Таблица"});
    Ptr<ITruncBalanceManItf> man = managerDistr(params);
    Ptr<ILayer> list = layerDistr(params, "СписокОпераций");
    // The weight table is held for this call only.
    Ptr<ILayer> table = layerDistr(params, "Таблица");
    const std::string keysMapping = man->Get_KeysMapping();
    const std::vector<std::string> keys = namesDistr(keysMapping);
    const std::vector<std::string> sums = namesDistr(man->Get_SumMapping());
    Ptr<ILayer> dataLayer = list->GetDetail(kOperDataDetailDistr);
    TStaticSet& d = dataDistr(dataLayer.get(), kClass, "ОписаниеОперации");
    // A new operation has neither rows nor properties yet: nothing to do.
    if (!d.Active() || d.IsEmpty()) return;
    Ptr<TStaticSet> b = PrepareDataBuf(d, sums);

    // The properties, every one checked before the data are touched.
    Ptr<ILayer> propsLayer = list->GetDetail(kOperPropsDetailDistr);
    TStaticSet& props = dataDistr(propsLayer.get(), kClass, "Свойства");
    double amounts[3] = {0, 0, 0};
    const char* amountNames[3] = {"Сумма", "Сумма1", "Сумма2"};
    Variant v;
    // All three amount rows must exist even when fewer sums are mapped. An existing row without a
    // value counts as 0.
    for (int i = 0; i < 3; ++i) {
      if (!findProp(props, amountNames[i], v)) throw Exception("в свойствах операции не найдена распределяемая сумма");
      amounts[i] = v.IsNull() || v.IsClear() ? 0.0 : v.AsDouble();
    }
    if (!findProp(props, "Алгоритм", v)) throw Exception("в свойствах операции не найден алгоритм распределения сумм");
    const std::string algorithm = v.IsNull() || v.IsClear() ? std::string() : v.AsString();
    // The name part of the algorithm property has to be a number; the value part is used only in
    // the error text below.
    const int code = Variant(Trim(GetStrName(algorithm))).AsInt();
    if (!findProp(props, "ТипСуммы", v))
      throw Exception("в свойствах операции не задан тип суммы по которому будет вестись распределение");
    // Chooses which columns of the table give the weights: for a sum field X the format yields
    // XEnd with end sums and plain X with any other text.
    const bool endSums = SameText(Trim(v.IsNull() || v.IsClear() ? std::string() : v.AsString()), "Конечные суммы");
    const std::string format = endSums ? "%sEnd" : "%s";
    // Only the low byte selects the algorithm, so code 257 (0x101) is kind 1 and code 256 is kind
    // 0.
    const int kind = code & 0xFF;
    if (kind != 0 && kind != 1)
      throw Exception("не известный алгоритм распределения, Наименование алгоритма:" + GetStrValue(algorithm, false));

    // There are three amounts, so no more than the first three sums of the mapping receive one.
    const std::size_t years = std::min<std::size_t>(sums.size(), 3);
    if (kind == 0) {
      // The even shares are added to what the rows already hold, since B was filled from the
      // operation data. The proportional branch starts without old sums, because CalcFldWeight
      // refills B.
      for (std::size_t i = 0; i < years; ++i) TFieldSumDistributor::EvenBalanceSum(*b, sums[i], amounts[i]);
    } else {
      // The table's dataset is demanded only here, so an even distribution does not fail for lack
      // of it.
      TStaticSet& t = dataDistr(table.get(), kClass, "Таблица");
      const std::vector<double> totals = CalcGeneralSum(*b, t, keys, sums, format);
      CalcFldWeight(*b, t, keysMapping, keys, sums, format, totals);
      for (std::size_t i = 0; i < years; ++i) {
        // Descending weight order, so the corrections of the distributor reach the heaviest rows
        // first. The walk edits the sum and not the weight, so rows keep their places. The index
        // of the last year stays set and decides the order in which the rows are written back.
        b->SetIndexFieldNames("-" + std::string(kWeightPrefix) + sums[i]);
        TFieldSumDistributor::ProportionalBalanceSum(*b, sums[i], kWeightPrefix + sums[i], amounts[i]);
      }
    }

    // The weights are not in this list and so stay behind in the buffer.
    std::vector<std::string> fields = keys;
    fields.insert(fields.end(), sums.begin(), sums.end());
    rewriteRows(d, *b, fields);
  }

 private:
  // B: the operation's rows with one weight field per sum.
  static Ptr<TStaticSet> PrepareDataBuf(TStaticSet& d, const std::vector<std::string>& sums) {
    // The fields are completed before Open, and a weight field the operation data already have is
    // not added twice.
    auto b = Make<TStaticSet>();
    b->AssignFields(d);
    for (const std::string& s : sums) {
      if (b->FindField(kWeightPrefix + s)) continue;
      auto f = CreateFieldOfType(TFieldType::ftFloat);
      f->SetFieldName(kWeightPrefix + s);
      b->AddField(std::move(f));
    }
    b->Open();
    if (d.Active()) b->PumpData(d);
    return b;
  }

  // The totals of the table's values over all rows of the operation data,
  // per sum.
  static std::vector<double> CalcGeneralSum(TStaticSet& b, TStaticSet& table, const std::vector<std::string>& keys,
                                            const std::vector<std::string>& sums, const std::string& format) {
    // Grouping runs on a copy, so the buffer keeps its rows as they are. Insert=false keeps table
    // keys that the operation does not have from making rows, so the totals cover the operation's
    // rows alone.
    Ptr<TStaticSet> t = copyOf(b);
    std::vector<std::string> items;
    // For a sum X with end sums the item reads "X=Sum(XEnd)".
    for (const std::string& s : sums) items.push_back(s + "=Sum(" + ReplaceAll(format, "%s", s) + ")");
    t->GroupData(&table, "Insert=false;default=false;keys=" + joinDistr(keys, ",") + ";" + joinDistr(items, ";"));
    std::vector<double> totals(sums.size(), 0.0);
    for (t->First(); !t->Eof(); t->Next())
      for (std::size_t i = 0; i < sums.size(); ++i) totals[i] += valueOf(t->FindField(sums[i]));
    return totals;
  }

  // The weights: each row's value in the table over the total; B refilled
  // with the keys and the weights only.
  static void CalcFldWeight(TStaticSet& b, TStaticSet& table, const std::string& keysMapping,
                            const std::vector<std::string>& keys, const std::vector<std::string>& sums,
                            const std::string& format, const std::vector<double>& totals) {
    Ptr<TStaticSet> c = copyOf(b);
    std::vector<std::string> items;
    // The same items without Sum: each row takes the table's value for its keys, such as "X=XEnd".
    for (const std::string& s : sums) items.push_back(s + "=" + ReplaceAll(format, "%s", s));
    c->GroupData(&table, "Insert=false;default=false;keys=" + joinDistr(keys, ",") + ";" + joinDistr(items, ";"));
    for (c->First(); !c->Eof(); c->Next()) {
      c->Edit();
      for (std::size_t i = 0; i < sums.size(); ++i) {
        // Values of 30 and 70 give a total of 100 and weights of 0.3 and 0.7. A total of 0 gives
        // every row weight 0 instead of a division by zero, and the distributor then hands out
        // nothing for that sum.
        const double total = totals[i];
        c->FieldByName(kWeightPrefix + sums[i])
            ->SetValue(Variant(total == 0.0 ? 0.0 : valueOf(c->FindField(sums[i])) / total));
      }
      c->Post();
    }
    std::string mapping = keysMapping;
    // The weight fields are mapped onto themselves, because the closing "*=-" leaves out whatever
    // the mapping does not name.
    for (const std::string& s : sums) mapping += "," + std::string(kWeightPrefix) + s + "=" + kWeightPrefix + s;
    mapping += ",*=-";
    b.Close();
    b.Open();
    b.PumpMappedData(*c, mapping, -1, usUnmodified);
  }
};

// ---- Forming operation data ------------------------------------------------------

class TGenerateOperDataForSelectionBasis : public TBaseObject, public virtual IController {
 public:
  // Groups the rows selected in the grid into the operation data, one row per combination of the
  // mapped keys. With "Формировать" off it returns before any other parameter is used.
  void Perform(IParamValues* params) override {
    static const char* const kClass = "TGenerateOperDataForSelectionBasis";
    CheckRequiredParams(kClass, params, {"Представление", "СписокОпераций", "Формировать"});
    if (!params->Get_Value("Формировать").AsBool()) return;
    Ptr<ILayer> list = layerDistr(params, "СписокОпераций");
    Ptr<ILayer> dataLayer = list->GetDetail(kOperDataDetailDistr);
    TStaticSet& d = dataDistr(dataLayer.get(), kClass, "ОписаниеОперации");
    // The manager's mapping takes precedence over the one passed as text; having neither is an
    // error.
    std::string mapping;
    if (ParamPresent(params, "МенеджерТаблицы"))
      mapping = managerDistr(params)->Get_KeysMapping();
    else if (ParamPresent(params, "МаппингКлючи"))
      mapping = params->Get_Value("МаппингКлючи").AsString();
    else
      throw Exception(std::string(kClass) + " не задан маппнг ключейдля группировки данных в данные операции");
    const std::string keys = joinDistr(namesDistr(mapping), ",");

    const Variant v = params->Get_Value("Представление");
    auto view = Query<IViewControl>(v.IsInterface() ? v.AsInterface() : nullptr);
    auto* grid = view ? dynamic_cast<TCoolGrid*>(view->Get_Control()) : nullptr;
    if (!grid)
      throw EIntfCastError(kClass, "Perform", "параметр \"Представление\" не является сеткой");
    // The grid may hold its dataset directly or through a data source; the direct one is
    // preferred.
    TStaticSet* g = grid->DataSet() ? grid->DataSet() : (grid->DataSource() ? grid->DataSource()->DataSet() : nullptr);
    if (!g) throw EStaticSetExpected(kClass, "Perform", "Представление");

    // The grid's dataset as it was on every way out.
    struct TRestoreGrid {
      TStaticSet& g;
      std::string index;
      TBookmark mark;
      // The index and the bookmark are read before the index is cleared, as both describe the
      // state to come back to.
      TRestoreGrid(TStaticSet& data) : g(data), index(data.IndexFieldNames()), mark(data.GetBookmark()) {
        g.DisableControls();
        g.SetIndexFieldNames("");
      }
      // The index is put back before the bookmark is followed. Errors are swallowed because a
      // destructor that throws, possibly during unwinding, would end the program; the controls are
      // enabled in either case.
      ~TRestoreGrid() {
        try {
          g.SetIndexFieldNames(index);
          if (g.BookmarkValid(mark)) g.GotoBookmark(mark);
        } catch (...) {
        }
        g.EnableControls();
      }
    } restore(*g);

    if (!grid->HasSelection()) throw Exception(std::string(kClass) + ".Perform: нет выделенных записей");
    Ptr<IDispatch> adapter = GetControlAdapter(grid);
    // The dataset below is a plain pointer obtained from this adapter, so the adapter is held in a
    // local until the grouping has read it.
    Ptr<IDispatch> rows = Query<IGridAdapter>(adapter)->GetSelectedRecords(keys);
    TStaticSet* s = DataSetOfAdapter(rows.get());
    if (!s) throw Exception(std::string(kClass) + ".Perform: адаптер сетки не дал выделенных записей");
    // A mapping "A=B,C=D" becomes "default=false;keys=A,C;A=B;C=D". Insert=false is not given
    // here, unlike in the weight calculation.
    d.GroupData(s, "default=false;keys=" + keys + ";" + ReplaceAll(mapping, ",", ";"));
  }
};

// ---- Recalculating operation data ------------------------------------------------

// The operation's rows stripped to their keys, in memory: every row goes
// (a saved one as a deletion, saved with the rows that replace it), and one
// new row per old one with only the mapped fields.
void PrepareOperData(const std::string& keysMapping, ILayer& operData) {
  TStaticSet& x = dataDistr(&operData, "PrepareOperData", "ОписаниеОперации");
  auto c = Make<TStaticSet>();
  c->AssignFields(x);
  c->Open();
  // The keys are copied out before the first deletion, since the loop below empties the dataset
  // they come from.
  c->PumpMappedData(x, keysMapping + ",*=-", -1, usUnmodified);
  x.DisableControls();
  try {
    while (!x.IsEmpty()) {
      x.First();
      x.Delete();
    }
    for (c->First(); !c->Eof(); c->Next()) {
      x.Append();
      for (int i = 0; i < c->FieldCount(); ++i) {
        TField* from = c->Fields(i);
        // Fields that were not mapped are null in the copy and are skipped, so the new row keeps
        // whatever Append put there.
        if (from->IsNull()) continue;
        if (TField* to = x.FindField(from->FieldName())) to->SetValue(from->AsVariant());
      }
      x.Post();
    }
  } catch (...) {
    if (x.State() == TDataSetState::dsInsert || x.State() == TDataSetState::dsEdit) x.Cancel();
    x.EnableControls();
    throw;
  }
  x.EnableControls();
}

// The unsaved state of a dataset's rows: after CancelUpdates the rows that
// were inserted are appended again and the changed ones take their values
// again (found by "ID").
class TRowsSnapshot {
 public:
  // Without pending updates the snapshot stays empty and Restore does nothing. Only inserted and
  // changed rows are recorded, and the cursor returns to its row afterwards.
  explicit TRowsSnapshot(TStaticSet& x) {
    if (!x.Active() || !x.UpdatesPending()) return;
    TBookmark mark = x.GetBookmark();
    for (x.First(); !x.Eof(); x.Next()) {
      const int status = x.UpdateStatus();
      if (status != usInserted && status != usModified) continue;
      TRow row{status, {}};
      for (int i = 0; i < x.FieldCount(); ++i) {
        TField* f = x.Fields(i);
        if (f->Sector()) row.values.emplace_back(f->FieldName(), f->AsVariant());
      }
      rows_.push_back(std::move(row));
    }
    if (x.BookmarkValid(mark)) x.GotoBookmark(mark);
  }
  // Meant to run right after CancelUpdates, when inserted rows are gone and changed ones show
  // their stored values again.
  void Restore(TStaticSet& x) {
    for (const TRow& row : rows_) {
      try {
        if (row.status == usInserted) {
          x.Append();
        } else {
          const Variant id = valueNamed(row, "ID");
          // A changed row that can no longer be found by its ID is passed over.
          if (id.IsNull() || !x.Locate("ID", id)) continue;
          x.Edit();
        }
        // Null values are not written, and ID is left to the step below so that an identifier
        // already present in the row is not overwritten.
        for (const auto& [name, value] : row.values)
          if (TField* f = x.FindField(name); f && !value.IsNull() && !SameText(name, "ID")) SetStoredValue(*f, value);
        // The old ID is used only when the appended row did not get one by itself.
        if (row.status == usInserted)
          if (TField* f = x.FindField("ID"); f && f->IsNull()) SetStoredValue(*f, valueNamed(row, "ID"));
        x.Post();
      } catch (...) {
        // A row that cannot be restored is dropped, and the loop goes on with the rest.
        if (x.State() == TDataSetState::dsInsert || x.State() == TDataSetState::dsEdit) x.Cancel();
      }
    }
  }

 private:
  struct TRow {
    int status;
    std::vector<std::pair<std::string, Variant>> values;
  };
  // Answers Null for a name that was not recorded, which Restore treats as a row without an ID.
  static Variant valueNamed(const TRow& row, const char* name) {
    for (const auto& [n, v] : row.values)
      if (SameText(n, name)) return v;
    return Variant::Null();
  }
  std::vector<TRow> rows_;
};

// Strips the current operation to its keys, lets the handler named by its subtype fill the data
// again, and commits. Any failure on the way brings back the unsaved rows and is passed on to the
// caller.
class TRecalcOperDataController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    static const char* const kClass = "TRecalcOperDataController";
    CheckRequiredParams(kClass, params, {"МенеджерТаблицы", "СписокОпераций", "Таблица", "ПодТипыОпераций"});
    Ptr<ITruncBalanceManItf> man = managerDistr(params);
    Ptr<ILayer> list = layerDistr(params, "СписокОпераций");
    Ptr<ILayer> subtypes = layerDistr(params, "ПодТипыОпераций");
    TStaticSet& ol = dataDistr(list.get(), kClass, "СписокОпераций");
    TStaticSet& st = dataDistr(subtypes.get(), kClass, "ПодТипыОпераций");
    const Variant subtype = ol.FieldByName("ПодТипОперации")->AsVariant();
    // Remembered because it is the means of finding the operation again, both before the handler
    // runs and after a failure.
    const Variant number = ol.FieldByName("НомерОперации")->AsVariant();
    // A null subtype is not looked up at all and ends in the same error as an unknown one.
    const bool found = !subtype.IsNull() && st.Locate("Код", subtype);
    if (!found)
      throw Exception("Попытка пересчитать операцию:" + (number.IsNull() ? std::string() : number.AsString()) +
                      " не известный тип операции " + (subtype.IsNull() ? std::string() : subtype.AsString()));
    // A subtype without a handler is not an error: its data stay as they are.
    const std::string handlerName = Trim(st.FieldByName("ОбработчикДанных")->AsString());
    if (handlerName.empty()) return;
    // The handler first: a name nobody registered leaves the data as they are.
    Ptr<IController> handler = CreateController(handlerName);
    Ptr<ILayer> dataLayer = list->GetDetail(kOperDataDetailDistr);
    TStaticSet& x = dataDistr(dataLayer.get(), kClass, "ОписаниеОперации");
    // Taken before PrepareOperData, which deletes the rows the snapshot has to record.
    TRowsSnapshot before(x);
    try {
      PrepareOperData(man->Get_KeysMapping(), *dataLayer);
      // The handler receives the list and gets the operation's rows through it, so the list is put
      // on this operation first.
      if (!number.IsNull()) ol.Locate("НомерОперации", number);
      // These are the three parameters TDistributionSumOperController requires; another handler
      // has to manage with the same set.
      Ptr<IParamValues> bag = NewParams({{"СписокОпераций", Variant(Ptr<IInterface>(list))},
                                         {"Таблица", params->Get_Value("Таблица")},
                                         {"МенеджерТаблицы", params->Get_Value("МенеджерТаблицы")}});
      handler->Perform(bag.get());
      // The detail is asked for again in case the handler left the list with another layer; the
      // earlier one serves when there is none.
      Ptr<ILayer> target = list->GetDetail(kOperDataDetailDistr);
      (target ? target : dataLayer)->Commit(false);
    } catch (...) {
      // The rows as they were before the recalculation.
      if (!number.IsNull()) ol.Locate("НомерОперации", number);
      // The order matters: an open edit is closed, then all pending changes are dropped, including
      // those made before the recalculation, and only then are the earlier ones put back from the
      // snapshot.
      if (x.State() == TDataSetState::dsInsert || x.State() == TDataSetState::dsEdit) x.Cancel();
      x.CancelUpdates();
      before.Restore(x);
      throw;
    }
  }
};

// ---- Binding operation data to the basis -----------------------------------------

class TConnectBasisToOperData : public TBaseObject, public virtual IController {
 public:
  // Binds the basis view to the operation data in place of the basis model, but only when the
  // descriptions name the current operation's data layer as the storage for this view. In every
  // other case it returns quietly and the bind is not touched.
  void Perform(IParamValues* params) override {
    static const char* const kClass = "TConnectBasisToOperData";
    CheckRequiredParams(kClass, params, {"Представление", "Модель", "Связь", "СписокОпераций", "МенеджерТаблицы"});
    Ptr<ILayer> view = layerDistr(params, "Представление");
    Ptr<ILayer> model = layerDistr(params, "Модель");
    Ptr<ILayer> list = layerDistr(params, "СписокОпераций");
    Ptr<IObjectsBind> bind = ItfCast<IObjectsBind>(params->Get_Value("Связь"), "IObjectsBind");
    Ptr<ITruncBalanceManItf> man = managerDistr(params);
    TStaticSet* m = model->GetData();
    // The model serves as a condition only: with no open, filled basis there is nothing to bind.
    // The object put into the bind below is the operation data.
    if (!m || !m->Active() || m->IsEmpty()) return;
    Ptr<ILayer> od = list->GetDetail(kOperDataDetailDistr);
    if (!od) return;
    Ptr<ILayer> descriptions = man->Get_OpersDescription();
    const std::string storage = descriptions ? GetLayerAliasStoregeOpers(*descriptions, view->GetAlias()) : "";
    TStaticSet* ol = list->GetData();
    // An empty storage alias means that the descriptions have no entry for this view. The list
    // must also have an operation to stand on.
    if (storage.empty() || !SameText(storage, od->GetAlias()) || !ol || !ol->Active() || ol->IsEmpty()) return;
    bind->Set_Obj("Представление", Ptr<IInterface>(view));
    bind->Set_Obj("Модель", Ptr<IInterface>(od));
    bind->Connect();
  }
};

}  // namespace

// ---- The distributor -------------------------------------------------------------

void TFieldSumDistributor::EvenBalanceSum(TStaticSet& data, const std::string& field, double amount) {
  // With no rows there is nothing to divide by, and the amount is not placed anywhere.
  const int n = data.RecordCount();
  if (n <= 0) return;
  TField* x = data.FieldByName(field);
  TEditWalk walk(data);
  // 100 over three rows gives 33.33 each and 99.99 together, so the first row gets a cent more.
  // 100 over six gives 16.67 each and 100.02 together, so the first two rows lose a cent.
  const double share = RoundSumma(amount / n);
  double acc = 0;
  for (data.First(); !data.Eof(); data.Next()) {
    data.Edit();
    addTo(x, share);
    data.Post();
    acc = RoundSumma(acc + share);
  }
  // CorrectFraction: the cents left over (or taken) on the first rows.
  if (SummaIsZero(acc - amount)) return;
  // One walk is enough, because rounding shifts each share by half a cent at most, so the cents to
  // correct never outnumber the rows.
  const double step = amount > acc ? kCent : -kCent;
  for (data.First(); !data.Eof(); data.Next()) {
    data.Edit();
    addTo(x, step);
    data.Post();
    acc = RoundSumma(acc + step);
    if (SummaIsZero(acc - amount)) break;
  }
}

// Weights are expected as fractions of 1, as CalcFldWeight makes them. The rows are visited in the
// dataset's current order, so the caller sets the descending weight index beforehand.
void TFieldSumDistributor::ProportionalBalanceSum(TStaticSet& data, const std::string& field,
                                                  const std::string& weightField, double amount) {
  TField* x = data.FieldByName(field);
  TField* w = data.FieldByName(weightField);
  TEditWalk walk(data);
  double acc = 0;
  bool anyWeight = false;
  for (data.First(); !data.Eof(); data.Next()) {
    const double weight = valueOf(w);
    // Noted apart from the sums, since small shares may all round to 0 although there are weighted
    // rows to take the remainder.
    if (weight != 0.0) anyWeight = true;
    const double share = RoundSumma(amount * weight);
    data.Edit();
    addTo(x, share);
    data.Post();
    acc = RoundSumma(acc + share);
  }
  // Nothing to correct, or nowhere to put it: every weight is 0.
  if (SummaIsZero(acc - amount) || !anyWeight) return;

  // CorrectFraction: passes over the remainder, the largest weights first.
  // A row of weight 0 never changes; a pass that moves nothing (or too many
  // passes) hands the remainder out cent by cent.
  for (int pass = 0; pass < kProportionalPasses && !SummaIsZero(acc - amount); ++pass) {
    // The remainder is fixed for the whole pass, so each part is measured against the same amount
    // while acc follows what was really given.
    const double rest = amount - acc;
    const double sign = amount > acc ? kCent : -kCent;
    const double before = acc;
    for (data.First(); !data.Eof(); data.Next()) {
      const double weight = valueOf(w);
      if (weight == 0.0) continue;
      const double part = RoundSumma(rest * weight);
      // A part that rounds to 0 still moves one cent. 100 with three weights of 1/3 leaves 0.01
      // after 33.33 each; the part 0.0033 rounds to 0, so the first row gets the cent and the
      // method ends.
      const double step = part != 0.0 ? part : sign;
      data.Edit();
      addTo(x, step);
      data.Post();
      acc = RoundSumma(acc + step);
      if (SummaIsZero(acc - amount)) return;
    }
    // Steps that cancel each other out would repeat in the next pass, so the loop gives up here.
    if (SummaIsZero(acc - before)) break;
  }
  if (SummaIsZero(acc - amount)) return;
  // The remaining cents spread over the weighted rows in order: each gets
  // its even part, the first ones a cent more.
  std::int64_t cents = centsOf(amount - acc);
  // The sign is taken off so that division and remainder work on a non-negative count; it returns
  // when the cents are added.
  const int sign = cents > 0 ? 1 : -1;
  cents = cents * sign;
  std::int64_t rows = 0;
  for (data.First(); !data.Eof(); data.Next())
    if (valueOf(w) != 0.0) ++rows;
  if (rows == 0) return;
  // Seven cents over three weighted rows give 2 each with 1 extra, so the rows get 3, 2 and 2.
  const std::int64_t each = cents / rows;
  std::int64_t extra = cents % rows;
  for (data.First(); !data.Eof(); data.Next()) {
    if (valueOf(w) == 0.0) continue;
    const std::int64_t mine = each + (extra > 0 ? 1 : 0);
    if (extra > 0) --extra;
    // A share of 0 means that the even part is 0 and the extra cents are used up, so no later row
    // would get anything either.
    if (mine == 0) break;
    data.Edit();
    addTo(x, sign * static_cast<double>(mine) * kCent);
    data.Post();
  }
}

// The first row with exactly this alias decides. An empty answer stands for closed descriptions,
// no such row or no storage given, and TConnectBasisToOperData then binds nothing. The
// descriptions are left on the row they stood on.
std::string GetLayerAliasStoregeOpers(ILayer& descriptions, const std::string& basisAlias) {
  TStaticSet* d = descriptions.GetData();
  if (!d || !d->Active()) return {};
  TBookmark mark = d->GetBookmark();
  std::string out;
  for (d->First(); !d->Eof(); d->Next()) {
    TField* alias = d->FindField("АлиасСлоя");
    if (alias && alias->AsString() == basisAlias) {
      if (TField* storage = d->FindField("СлойОписания")) out = storage->AsString();
      break;
    }
  }
  if (d->BookmarkValid(mark)) d->GotoBookmark(mark);
  return out;
}

// Names are compared exactly, case included, and each call makes a new controller. An unknown name
// gives null, so the caller can go on looking elsewhere.
Ptr<IController> MakeTruncBalanceDistributeController(const std::string& className) {
  if (className == "TDistributionSumOperController") return Make<TDistributionSumOperController>();
  if (className == "TGenerateOperDataForSelectionBasis") return Make<TGenerateOperDataForSelectionBasis>();
  if (className == "TRecalcOperDataController") return Make<TRecalcOperDataController>();
  if (className == "TConnectBasisToOperData") return Make<TConnectBasisToOperData>();
  return nullptr;
}

}  // namespace vt
