// The general balances and the balances on limits of the amendment
// balancing table: making, computing, drawing and binding them.

#include "lib/amendments/TruncBalanceBalances.h"

#include <charconv>
#include <functional>
#include <vector>

#include "lib/amendments/TruncBalance.h"
#include "lib/amendments/TruncBalanceView.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "lib/workflow/RightSystemInfo.h"
#include "lib/layer/LayersManager.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Controls.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/text/Text.h"

namespace vt {
namespace truncbalance {

namespace {

// Computes two balance tables with a row per plan year, the general one and the one on limits, and
// keeps them in step with edits of the basis rows. The calculating controllers empty a result set,
// group the End-after columns of revenues, sources and expenditures into it by year, then derive
// Остаток. The flip controllers instead add a single row's change while that row is still being
// edited, so both paths must use the same columns and formulas. Other controllers create the
// layer, dress the grid and screen, and bind the objects. All of them take their input by name
// from the parameter bag.
constexpr const char* kYear = "Год";
constexpr const char* kRest = "Остаток";
// The result column of each plan year, in the order of the years.
const char* const kEndAfter[3] = {"СуммаEndAfter", "Сумма1EndAfter", "Сумма2EndAfter"};

// Runs a clean-up on every way out.
struct TFinally {
  // Guards declared in one scope run in reverse order of declaration, which the users of several
  // guards here depend on. The function must not throw, because an exception leaving a destructor
  // ends the program.
  std::function<void()> fn;
  ~TFinally() {
    if (fn) fn();
  }
};

// A text as an integer; anything else is the conversion error.
long long integerOf(const std::string& text, const char* place) {
  // The whole trimmed text must be consumed: " 12 " gives 12, while "12a", an empty text, "+5" and
  // a number too large for long long all raise. The error quotes the untrimmed text.
  const std::string t = Trim(text);
  long long value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size())
    throw EBaseException(place, "Perform", "'" + text + "' is not a valid integer value");
  return value;
}

Ptr<ILayer> layerOf(IParamValues* params, const char* entry) {
  return ItfCast<ILayer>(params->Get_Value(entry), "ILayer");
}

// Turns a layer without a dataset into an error that names the bag entry, so the user learns which
// input was not opened.
TStaticSet& dataOfLayer(ILayer& layer, const char* place, const char* entry) {
  TStaticSet* data = layer.GetData();
  if (!data) throw EBaseException(place, "Perform", std::string("слой \"") + entry + "\" не открыт");
  return *data;
}

// A missing field counts as 0 just like a null one, so the balance formulas also work on a row
// where one of the sums was never filled.
double floatOf(TStaticSet& data, const char* name) {
  TField* f = data.FindField(name);
  return !f || f->IsNull() ? 0.0 : f->AsFloat();
}

// Counts the source's column of each year into the target field of the
// year's row (made when missing); a source without the column gives
// nothing for that year.
void groupYears(TStaticSet& target, TStaticSet& source, const std::vector<std::string>& years, const char* field) {
  // The position in years selects the column: the first year takes СуммаEndAfter, the second
  // Сумма1EndAfter, the third Сумма2EndAfter. For years 2024 and 2025 and the field Доходы, the
  // second pass groups with "Год=2025;Доходы=Sum(Сумма1EndAfter)". Years beyond the third are
  // ignored, and fewer years just end the loop early.
  for (std::size_t i = 0; i < 3 && i < years.size(); ++i)
    if (source.FindField(kEndAfter[i])) GroupSums(target, source, kYear, "Год=" + years[i] + ";" + field + "=Sum(" + kEndAfter[i] + ")");
}

// Callers run this before grouping so that a new calculation does not build on the rows of the
// previous one.
void reopenEmpty(TStaticSet& data) {
  data.Close();
  data.Open();
}

class TCreateDataSetForGeneralBalanceController : public TBaseObject, public virtual IController {
 public:
  // Creates the layer named by the bag's ИмяСлоя, opens it without data and puts it back into the
  // bag under ОбщиеОстатки, the entry name from which FlipChangeBasisToGeneralBalance takes its
  // balance table.
  void Perform(IParamValues* params) override {
    const std::string alias = params->Get_Value("ИмяСлоя").AsString();
    Ptr<TLayersManager> manager = FindLayersManager();
    Ptr<ILayer> layer;
    if (manager) {
      // A failed creation is turned into a nil layer, so a missing manager and an alias that
      // cannot be created end in the same error naming the alias.
      try {
        layer = manager->CreateSystemLayer(alias);
      } catch (const std::exception&) {
        layer = nullptr;
      }
    }
    if (!layer) throw EBaseException("TCreateDataSetForGeneralBalanceController", "Perform", "Не могу создать слой: Алиас =" + alias);
    layer->OpenEmpty();
    if (TStaticSet* data = layer->GetData()) data->SetCachedUpdates(false);
    params->Set_Value("ОбщиеОстатки", Variant(Ptr<IInterface>(layer)));
  }
};

class TCalcGeneralBalanceController : public TBaseObject, public virtual IController {
 public:
  // Rebuilds the general balance from nothing: three groupings fill Доходы, Источники and Расходы
  // in shared year rows, and only then is Остаток computed, since it needs all three.
  void Perform(IParamValues* params) override {
    constexpr const char* kClass = "TCalcGeneralBalanceController";
    CheckRequiredParams(kClass, params, {"Доходы", "Расходы", "Источники", "Результат"});
    Ptr<ILayer> revenues = layerOf(params, "Доходы");
    Ptr<ILayer> expenses = layerOf(params, "Расходы");
    Ptr<ILayer> sources = layerOf(params, "Источники");
    Ptr<ILayer> result = layerOf(params, "Результат");
    // All four datasets are checked before the result is emptied, so an input that is not open
    // raises while the old balance is still there.
    TStaticSet& d = dataOfLayer(*revenues, kClass, "Доходы");
    TStaticSet& e = dataOfLayer(*expenses, kClass, "Расходы");
    TStaticSet& s = dataOfLayer(*sources, kClass, "Источники");
    TStaticSet& r = dataOfLayer(*result, kClass, "Результат");
    // The years come from the expenditure layer alone and are used for revenues and sources too,
    // so a column of the same position means the same year in all three.
    const std::vector<std::string> years = GetQuillYears(expenses.get());
    reopenEmpty(r);
    expenses->BeginUpdates();
    // Ends the update block also when a grouping raises, so BeginUpdates is always paired.
    TFinally end{[&] { expenses->EndUpdates(); }};
    groupYears(r, d, years, "Доходы");
    groupYears(r, s, years, "Источники");
    groupYears(r, e, years, "Расходы");
    CalcBalanceSum(r, true);
    params->Set_Value("Результат", Variant(Ptr<IInterface>(result)));
  }
};

// The key values of the current row of from equal to the row's of to, by
// the fields of names (null matching null).
bool locateByKeys(TStaticSet& to, TStaticSet& from, const std::vector<std::string>& names) {
  // Without key fields there is nothing to identify a row by, so the answer is "not found" rather
  // than whichever row happens to be current.
  if (names.empty()) return false;
  std::vector<Variant> values;
  std::string joined;
  for (const std::string& n : names) {
    // Field names must be the same in both datasets: the value is read from one by the name under
    // which the other is searched. Names A and B become the search list "A;B" with two values in
    // the same order.
    values.push_back(from.FieldByName(n)->Value());
    joined += (joined.empty() ? "" : ";") + n;
  }
  return to.Locate(joined, values);
}

// Takes the left sides of a mapping, so "A=B,C=D" gives A and C; an item with an empty name is
// skipped.
std::vector<std::string> mappingNames(const std::string& mapping) {
  std::vector<std::string> names;
  for (const auto& item : BalanceMappingItems(mapping))
    if (!item.first.empty()) names.push_back(item.first);
  return names;
}

class TCalcBalanceOnLimitsController : public TBaseObject, public virtual IController {
 public:
  // Works in two modes. With a basis above the current one, the table shows the limits for the
  // current expenditure row alone; at the top of the chain it shows the totals of all rows, and
  // then only when Пересчитать asks for it.
  void Perform(IParamValues* params) override {
    constexpr const char* kClass = "TCalcBalanceOnLimitsController";
    CheckRequiredParams(kClass, params, {"Доходы", "Источники", "Расходы", "результат", "МенеджерТаблицы", "Пересчитать"});
    auto manager = ItfCast<ITruncBalanceManItf>(params->Get_Value("МенеджерТаблицы"), "ITruncBalanceManItf");
    auto cursor = ItfCast<IBasisesCursor>(manager->Get_PropValue(kBasisesCursorName), "IBasisesCursor");
    Ptr<ILayer> result = layerOf(params, "результат");
    Ptr<ILayer> expenses = layerOf(params, "Расходы");
    TStaticSet& r = dataOfLayer(*result, kClass, "результат");
    const std::vector<std::string> years = GetQuillYears(expenses.get());
    // Shown in a hidden view: left as it is.
    if (Ptr<IVariables> context = result->GetContextParams(); context && context->Has("Представление")) {
      auto view = Query<IViewControl>(context->Value("Представление").IsInterface()
                                          ? context->Value("Представление").AsInterface()
                                          : nullptr);
      // This return comes before DisableControls and before anything is emptied, so a hidden table
      // keeps its rows. Without a view, or with a view that has no control, the calculation goes
      // on.
      if (view && view->Get_Control() && !view->Get_Control()->Visible()) return;
    }
    r.DisableControls();
    TFinally enable{[&] { r.EnableControls(); }};
    // In this mode Пересчитать is not looked at: the result depends on the current row, so it is
    // computed on each call.
    if (cursor->HasPreviosBasis()) {
      forCurrentRow(r, *expenses, *cursor, *manager, years);
      return;
    }
    // Any non-zero number recomputes.
    if (integerOf(params->Get_Value("Пересчитать").AsString(), kClass) == 0) return;
    // Emptying comes after the zero test, so a call that does not ask for recalculation leaves the
    // earlier totals in place. Revenues and sources then both add to Лимит, while expenditures go
    // to Сумма.
    reopenEmpty(r);
    groupYears(r, dataOfLayer(*layerOf(params, "Доходы"), kClass, "Доходы"), years, "Лимит");
    groupYears(r, dataOfLayer(*layerOf(params, "Источники"), kClass, "Источники"), years, "Лимит");
    groupYears(r, dataOfLayer(*expenses, kClass, "Расходы"), years, "Сумма");
    CalcBalanceSum(r, false);
  }

 private:
  // Sets the spending of the current row's keys against the limit held by the matching row one
  // basis higher. It moves the shared cursor and the expenditure position on the way, and the
  // guards put both back, also after an early return or an exception.
  static void forCurrentRow(TStaticSet& r, ILayer& expenses, IBasisesCursor& cursor, ITruncBalanceManItf& manager,
                            const std::vector<std::string>& years) {
    constexpr const char* kClass = "TCalcBalanceOnLimitsController";
    reopenEmpty(r);
    TStaticSet& e = dataOfLayer(expenses, kClass, "Расходы");
    // GetPreviousBasis moves the cursor, it does not just look. The caller has checked
    // HasPreviosBasis, so there is a level to move to, and the guard below steps down again.
    Ptr<ILayer> upper = cursor.GetPreviousBasis();
    TFinally back{[&] { cursor.GetNextBasis(true); }};
    if (!upper || !upper->GetData()) return;
    TStaticSet& p = *upper->GetData();
    e.BeginUpdate();
    TFinally endUpdate{[&] { e.EndUpdate(); }};
    const TBookmark here = e.GetBookmark();
    // Declared after endUpdate, so it runs first: the position is restored while the update block
    // is still open.
    TFinally home{[&] { e.GotoBookmark(here); }};
    // The expenditure rows sharing the current row's keys.
    auto copy = Make<TStaticSet>();
    // The filter is put on a private copy, so the expenditure dataset that the screen works with
    // keeps its own filter.
    copy->AssignFields(e);
    copy->Open();
    copy->PumpData(e);
    // Pumping reads through the expenditure rows, so the position has to be restored before the
    // filter is built from the current row's key values; otherwise the filter would describe
    // another row.
    e.GotoBookmark(here);
    copy->SetFilter(GetFilterForRecords(e, manager.Get_KeysMapping()));
    copy->SetFiltered(true);
    groupYears(r, *copy, years, "Сумма");
    // The upper row of the same keys.
    const std::vector<std::string> keys = mappingNames(
        TTruncBalanceMan::GetFieldMapping(manager.Get_OpersDescription().get(), upper->GetAlias(), "Маппинг.Ключи", 2));
    // Both datasets must stand on the right row here: the expenditure set on the user's row, the
    // upper set on the one found by its keys.
    if (locateByKeys(p, e, keys)) {
      for (std::size_t i = 0; i < 3 && i < years.size(); ++i) {
        // Only years that the grouping above has given a row receive a limit; others are passed
        // over.
        if (!r.Locate(kYear, Variant(years[i]))) continue;
        r.Edit();
        r.FieldByName("Лимит")->SetValue(Variant(floatOf(p, kEndAfter[i])));
        // Лимит is written first because the difference reads it back from the same row. An upper
        // СуммаEndAfter of 500 and a Сумма of 320 leave an Остаток of 180.
        r.FieldByName(kRest)->SetValue(Variant(floatOf(r, "Лимит") - floatOf(r, "Сумма")));
        r.Post();
      }
      r.CommitUpdates();
      return;
    }
    // No upper row of these keys: the limits of another row would be
    // wrong, so an empty table gets the years without a limit.
    if (!r.IsEmpty()) return;
    for (std::size_t i = 0; i < 3 && i < years.size(); ++i) {
      r.Append();
      r.FieldByName(kYear)->SetValue(Variant(integerOf(years[i], kClass)));
      r.Post();
    }
    r.CommitUpdates();
  }
};

class TPrepareBalanceGridController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TPrepareBalanceGridController", params, {"Грид"});
    const Variant v = params->Get_Value("Грид");
    auto view = Query<IViewControl>(v.IsInterface() ? v.AsInterface() : nullptr);
    if (!view)
      throw EIntfCastError("TPrepareBalanceGridController", "Perform", "параметр \"Грид\" не является представлением");
    // A view whose control is some other kind of grid is left alone without an error, unlike a
    // parameter that is no view at all, which raises.
    auto* grid = dynamic_cast<TCoolGrid*>(view->Get_Control());
    if (!grid) return;
    // A balance table is computed in memory: the authorship and the
    // control result of its layer's rows mean nothing to the user.
    bool hidden = false;
    for (const char* system : {"ControlMessage", "Author", "CreaterUser", "CreateDate", "UpdaterUser", "UpdateDate"})
      if (TColumn* c = grid->ColumnByFieldName(system); c && c->Visible()) {
        // Only columns still visible are touched, so a second run over the same grid finds nothing
        // to hide and does not announce a column change.
        c->Options |= coHidden;
        hidden = true;
      }
    if (hidden) grid->ColumnsChanged();
    TColumn* column = grid->ColumnByFieldName(kRest);
    if (!column) return;
    // The column is passed in as an argument and nothing is captured, so the handler holds no
    // reference to the grid or the view.
    column->OnGetDrawInfo = [](TColumn* c, TCellDrawInfo& info) {
      info.Color = clBtnFace;
      info.FontStyle = 0;
      if (!SameText(c->FieldName, kRest)) return;
      TField* f = c->Field();
      const double value = !f || f->IsNull() ? 0.0 : f->AsFloat();
      // Zero and a missing value count as non-negative and are drawn green; only a real deficit,
      // such as -0.01, is red.
      info.TextColor = value >= 0 ? clGreen : clRed;
    };
  }
};

class TConnectBalanceForLimitToBasis : public TBaseObject, public virtual IController {
 public:
  // Passes six objects to the link under the same names they have in the bag, and connects last,
  // when all of them have been set. An entry that holds no object is passed as nil.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TConnectBalanceForLimitToBasis", params,
                        {"Доходы", "Источники", "Расходы", "Связь", "МенеджерТаблицы", "Базис", "ОстаткиПоЛимитам"});
    auto bind = ItfCast<IObjectsBind>(params->Get_Value("Связь"), "IObjectsBind");
    for (const char* name : {"Доходы", "Источники", "Расходы", "МенеджерТаблицы", "Базис", "ОстаткиПоЛимитам"}) {
      const Variant v = params->Get_Value(name);
      bind->Set_Obj(name, v.IsInterface() ? v.AsInterface() : nullptr);
    }
    bind->Connect();
  }
};

// ---- Flips of a posted basis row ---------------------------------------------------

// The value of the field in the record before the edit in progress.
Variant oldValue(TStaticSet& data, const std::string& name) {
  // Makes sense only while the row is being inserted or edited, so the flip controllers have to
  // run before the post is complete.
  return data.FieldByName(name)->GetBufValue(data.CurrentBuffer());
}

double asFloat(const Variant& v) { return v.IsClear() ? 0.0 : v.AsDouble(); }

void addTo(TStaticSet& data, const std::string& name, double amount) {
  TField* f = data.FieldByName(name);
  // Adds to what the field already holds, a null counting as 0, so a second call for the same
  // change would count it twice.
  SetStoredValue(*f, Variant(asFloat(f->Value()) + amount));
}

void addInt(TStaticSet& data, const char* name, int amount) {
  TField* f = data.FieldByName(name);
  SetStoredValue(*f, Variant((f->IsNull() ? 0 : f->AsInteger()) + amount));
}

std::string textOf(const Variant& v) {
  // An object that does not offer IObject falls through to the plain text conversion of the value.
  if (v.IsInterface())
    if (auto object = Query<IObject>(v.AsInterface())) return object->ToString();
  return v.AsString();
}

// The names of a mapping given as a text or as an object whose text form
// is the mapping; semicolons count as commas when sums is set.
std::vector<std::string> mappingNamesOf(const Variant& v, bool sums) {
  std::string text = textOf(v);
  if (sums)
    for (char& c : text)
      if (c == ';') c = ',';
  return mappingNames(text);
}

class FlipChangeToPrevBasisController : public TBaseObject, public virtual IController {
 public:
  // Carries a change of a lower basis row into the upper row with the same keys. The lower
  // dataset's state picks the way: insert adds the full sums, edit adds differences, and in any
  // other state nothing happens.
  void Perform(IParamValues* params) override {
    constexpr const char* kClass = "FlipChangeToPrevBasisController";
    CheckRequiredParams(kClass, params, {"Базис", "ВерхнийБазис", "МаппингКлючи", "МаппингПараметры"});
    TStaticSet& l = dataOfLayer(*layerOf(params, "Базис"), kClass, "Базис");
    TStaticSet& u = dataOfLayer(*layerOf(params, "ВерхнийБазис"), kClass, "ВерхнийБазис");
    const std::vector<std::string> keys = mappingNamesOf(params->Get_Value("МаппингКлючи"), false);
    const std::vector<std::string> sums = mappingNamesOf(params->Get_Value("МаппингПараметры"), true);
    if (l.State() == TDataSetState::dsInsert)
      InsertData(l, u, keys, sums);
    else if (l.State() == TDataSetState::dsEdit)
      UpdateData(l, u, keys, sums);
  }

  // A new lower row either joins an existing upper row or makes one with the same key values. Its
  // End sums are added to the Dist columns in full, because no earlier amount of this row is
  // included there yet.
  static void InsertData(TStaticSet& l, TStaticSet& u, const std::vector<std::string>& keys,
                         const std::vector<std::string>& sums) {
    if (locateByKeys(u, l, keys)) {
      u.Edit();
    } else {
      u.Append();
      for (const std::string& k : keys) SetStoredValue(*u.FieldByName(k), l.FieldByName(k)->Value());
    }
    for (const std::string& n : sums) addTo(u, n + "Dist", asFloat(l.FieldByName(n + "End")->Value()));
    // Both counters go up together; UpdateData lowers them together again and uses Count to decide
    // when the upper row may go.
    addInt(u, "Count", 1);
    addInt(u, "CntRecFromNextBasis", 1);
    u.Post();
  }

  static void UpdateData(TStaticSet& l, TStaticSet& u, const std::vector<std::string>& keys,
                         const std::vector<std::string>& sums) {
    // Without an upper row there is no Dist to correct, and none is made here; only InsertData
    // appends.
    if (!locateByKeys(u, l, keys)) return;
    const Variant oldCount = oldValue(l, "Count");
    const int now = l.FieldByName("Count")->IsNull() ? 0 : l.FieldByName("Count")->AsInteger();
    // An absent old count is taken as 0, so an edit that first gives the row a count of 1 is seen
    // as an increase.
    const int before = oldCount.IsClear() ? 0 : oldCount.AsInt();
    u.Edit();
    // Only the difference moves up: an End edited from 100 to 130 adds 30 to Dist, and one edited
    // from 100 to 70 takes 30 away.
    for (const std::string& n : sums)
      addTo(u, n + "Dist", asFloat(l.FieldByName(n + "End")->Value()) - asFloat(oldValue(l, n + "End")));
    // The direction of the change matters, not its size: any drop takes exactly 1 from the upper
    // counters. With an upper Count of 3 the row stays with 2.
    if (now < before) {
      addInt(u, "Count", -1);
      addInt(u, "CntRecFromNextBasis", -1);
      u.Post();
      // Posted first, then tested: an upper row whose Count went from 1 to 0 has nothing left
      // below it and is deleted.
      if (!u.FieldByName("Count")->IsNull() && u.FieldByName("Count")->AsInteger() == 0) u.Delete();
      return;
    }
    if (now > before) {
      addInt(u, "Count", 1);
      addInt(u, "CntRecFromNextBasis", 1);
    }
    u.Post();
  }
};

// The end column of each plan year, in the order of the years.
const char* const kEnd[3] = {"СуммаEnd", "Сумма1End", "Сумма2End"};

// Carries the posted basis row's change of each year's end column into the
// target column of the balance row of that year; rest computes Остаток.
void flipIntoBalance(ILayer& basis, TStaticSet& g, const std::string& target,
                     const std::function<double(TStaticSet&)>& rest) {
  TStaticSet& b = dataOfLayer(basis, "FlipChangeBasis", "Базис");
  const std::vector<std::string> years = GetQuillYears(&basis);
  // A row that the dataset's own filter rejects is not carried into the balance.
  if (const TFilterRecordHook& accepted = b.OnFilterRecord(); accepted && !accepted(b, b.ActiveBuffer())) return;
  const bool inserting = b.State() == TDataSetState::dsInsert;
  for (std::size_t i = 0; i < 3 && i < years.size(); ++i) {
    // A year without an end column in the basis, or without a row in the balance table, is
    // skipped; no year row is made here.
    if (!b.FindField(kEnd[i]) || !g.Locate(kYear, Variant(years[i]))) continue;
    const double now = asFloat(b.FieldByName(kEnd[i])->Value());
    g.Edit();
    // A new row counts in full, an edited one by its difference. With СуммаEnd going from 100 to
    // 130, a Расходы of 400 becomes 430.
    addTo(g, target, inserting ? now : now - asFloat(oldValue(b, kEnd[i])));
    // Computed after the target was changed, since the formula reads the row's fresh values:
    // revenues 500, no sources and expenditures 430 give 70.
    SetStoredValue(*g.FieldByName(kRest), Variant(rest(g)));
    g.Post();
  }
}

int basisType(IParamValues* params) { return static_cast<int>(params->Get_Value("ТипБазиса").AsInt64()); }

class FlipChangeBasisToGeneralBalance : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    constexpr const char* kClass = "FlipChangeBasisToGeneralBalance";
    CheckRequiredParams(kClass, params, {"Базис", "ОбщиеОстатки", "ТипБазиса"});
    // The type is also the index into the target names: 0 goes to Расходы, 1 to Доходы, 2 to
    // Источники. The range test therefore has to come before the array is used.
    const int type = basisType(params);
    static const char* const kTargets[3] = {"Расходы", "Доходы", "Источники"};
    if (type < 0 || type > 2)
      throw EBaseException(kClass, "Perform",
                           "Попытка внести изменения в общие остатки: не известный тип базиса: " + std::to_string(type));
    flipIntoBalance(*layerOf(params, "Базис"), dataOfLayer(*layerOf(params, "ОбщиеОстатки"), kClass, "ОбщиеОстатки"),
                    kTargets[type], [](TStaticSet& g) {
                      return floatOf(g, "Доходы") + floatOf(g, "Источники") - floatOf(g, "Расходы");
                    });
  }
};

class FlipChangeBasisToBalanceForLimits : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    constexpr const char* kClass = "FlipChangeBasisToBalanceForLimits";
    CheckRequiredParams(kClass, params, {"Базис", "ОстаткиПоЛимитам", "ТипБазиса"});
    // Type 0 changes Сумма, types 1 and 2 both change Лимит, matching the way
    // TCalcBalanceOnLimitsController groups revenues and sources into one column.
    const int type = basisType(params);
    if (type < 0 || type > 2)
      throw EBaseException(kClass, "Perform",
                           "Попытка внести изменения в остатки по лимитам: не известный тип базиса: " + std::to_string(type));
    flipIntoBalance(*layerOf(params, "Базис"),
                    dataOfLayer(*layerOf(params, "ОстаткиПоЛимитам"), kClass, "ОстаткиПоЛимитам"),
                    type == 0 ? "Сумма" : "Лимит",
                    [](TStaticSet& g) { return floatOf(g, "Лимит") - floatOf(g, "Сумма"); });
  }
};

// ---- The screen dressed by the user's rights on the bases ------------------------

// The control of the view's element at the path; nil when there is none or
// it is no view control.
TControl* elementOf(const Ptr<IInterface>& view, const std::string& path) {
  // A path that cannot be resolved is treated like a missing element, so a screen without some
  // button or panel can still be dressed.
  try {
    const Variant v = FindValueInObjects(Variant(view), path);
    auto control = Query<IViewControl>(v.IsInterface() ? v.AsInterface() : nullptr);
    return control ? control->Get_Control() : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

class TCustomizeObjectsItfByRightInfo : public TBaseObject, public virtual IController {
 public:
  // Checks the right to change the current basis of expenditures, revenues and sources in turn,
  // and removes the tab of each one that is closed to the user. It raises when none of the three
  // is left.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TCustomizeObjectsItfByRightInfo", params, {"Представление", "Расходы", "Доходы", "Источники"});
    Ptr<IRightSystemInfoManager> rights =
        ObjectFactory().GetObjectAs<IRightSystemInfoManager>(kRightSystemInfoManagerName);
    if (!rights) throw EBaseException(this, "Perform", "Не зарегестирован классRightSystemInfoManager");
    Ptr<IUserAndGroupsManager> users = ObjectFactory().GetObjectAs<IUserAndGroupsManager>(kUserAndGroupsManagerName);
    if (!users) throw EBaseException("", "GenerateRestrictionsByRights", kNoUserAndGroupsManagerMessage);
    // As the saving of a layer decides: a layer that no right row names,
    // or a run for a login the users layer does not know, restricts nothing.
    std::string login;
    // The login is filled by the first call, so the order of the two conditions matters.
    const bool known = CurrentRightsUser("GenerateRestrictionsByRights", login) && users->UserExists(login);
    auto mayChange = [&](const Ptr<ILayer>& layer) {
      // A missing layer counts as closed, whereas a layer the rights say nothing about counts as
      // open.
      if (!layer) return false;
      const Variant object(static_cast<IInterface*>(layer.get()));
      if (!known || !rights->Supports("Слой", object)) return true;
      return rights->CheckRights("Слой", object, login, "Изменение");
    };
    auto manager = [&](const char* name) {
      return ItfCast<ITruncBalanceManItf>(params->Get_Value(name), "ITruncBalanceManItf");
    };
    auto current = [](const Ptr<ITruncBalanceManItf>& m) { return m->Get_PropValue("ТекущийБазис").AsItf<ILayer>(); };
    const Variant viewValue = params->Get_Value("Представление");
    const Ptr<IInterface> view = viewValue.IsInterface() ? viewValue.AsInterface() : nullptr;
    auto* tabs = dynamic_cast<TTabControl*>(elementOf(view, "Элемент[ПанельЗакладок]"));
    auto removeTab = [&](int fromEnd) {
      // Tabs are counted from the end so that removals on the left do not shift the rest. Of three
      // tabs, removing 3, then 2, then 1 from the end deletes index 0 each time. This holds only
      // while the removals go from left to right: expenditures, revenues, sources.
      if (tabs) tabs->DeleteTab(static_cast<int>(tabs->Tabs().size()) - fromEnd);
    };

    // Expenditures: closed above, the level below may still be open.
    Ptr<ITruncBalanceManItf> expenses = manager("Расходы");
    bool e = mayChange(current(expenses));
    if (!e) {
      Ptr<IBasisesCursor> cursor;
      try {
        cursor = expenses->Get_PropValue(kBasisesCursorName).AsItf<IBasisesCursor>();
      } catch (const std::exception&) {
        cursor = nullptr;
      }
      if (!cursor) throw EBaseException(this, "Perform", "Не могу получить курсор по базисам");
      if (Ptr<ILayer> lower = cursor->GetNextBasis(true)) {
        // The cursor is back on its old level when this block ends, before the Down button is
        // clicked below, so the click starts from the level the screen is showing. Nothing has to
        // be undone when there is no lower basis, as the guard is then not made.
        TFinally back{[&] { cursor->GetPreviousBasis(); }};
        e = mayChange(lower);
      }
      if (e) {
        if (TControl* down = elementOf(view, "Элемент[Кнопка_УровеньВниз]")) down->Click();
        // The upper level is closed to this user, so the way back to it is switched off once the
        // screen has gone down.
        if (TControl* up = elementOf(view, "Элемент[Кнопка_УровеньВверх]")) up->SetEnabled(false);
      } else {
        removeTab(3);
      }
    }
    const bool r = mayChange(current(manager("Доходы")));
    if (!r) removeTab(2);
    const bool s = mayChange(current(manager("Источники")));
    if (!s) removeTab(1);
    // With neither revenues nor sources open to the user, the general balance grid is hidden as
    // well.
    if (!r && !s)
      if (TControl* grid = elementOf(view, "Элемент[Остатки].Элемент[ОбщиеОстаткиГрид]")) grid->SetVisible(false);
    // Needed only when the expenditure tab was removed and another remains. If the index is
    // already 0 there is no change of index to make, so the handler is called directly to bring
    // the screen in line with the new first tab.
    if (tabs && !e && (r || s)) {
      // The first tab left is chosen, and the screen follows it.
      if (tabs->TabIndex() != 0)
        tabs->SetTabIndex(0);
      else if (tabs->OnChange)
        tabs->OnChange(tabs);
    }
    if (!e && !r && !s)
      throw EBaseException(this, "Perform", "Нельзя работать с таблицей балансировки. Нет прав ни на один базис!");
  }
};

}  // namespace

// Builds the option text, for example "default=false;keys=Год;Год=2024;Доходы=Sum(СуммаEndAfter)":
// the key field, its fixed value for this pass, and the sum to add.
void GroupSums(TStaticSet& target, TStaticSet& source, const std::string& keyField, const std::string& item) {
  target.GroupData(&source, "default=false;keys=" + keyField + ";" + item);
}

// Walks all rows and leaves the dataset past the last one, so a caller that needs its position
// must keep it. In the general form, sources 50, revenues 100 and expenditures 120 give 30; in the
// other form it is limit minus sum.
void CalcBalanceSum(TStaticSet& data, bool general) {
  for (data.First(); !data.Eof(); data.Next()) {
    const double rest = general ? floatOf(data, "Источники") + floatOf(data, "Доходы") - floatOf(data, "Расходы")
                                : floatOf(data, "Лимит") - floatOf(data, "Сумма");
    data.Edit();
    data.FieldByName(kRest)->SetValue(Variant(rest));
    data.Post();
  }
}

// Describes the current row by the left-side names of the mapping, so the dataset must already
// stand on the wanted row. A row with A=1 and a null B gives " (A=1) and (B is null) ".
std::string GetFilterForRecords(TStaticSet& data, const std::string& mapping) {
  std::string filter;
  for (const std::string& name : mappingNames(mapping)) {
    TField* f = data.FieldByName(name);
    const bool text = f->DataType() == TFieldType::ftString || f->DataType() == TFieldType::ftMemo;
    // A text without a value is tested for null as well: the datasets keep
    // a null text apart from an empty one.
    if (f->IsNull())
      filter += " (" + name + " is null) and";
    else
      filter += " (" + name + "=" + GetFilterValueText(text ? Variant(f->AsString()) : f->Value()) + ") and";
  }
  // Cuts the "and" left behind by the last item. An empty mapping never enters the loop and gives
  // an empty filter.
  if (filter.size() > 3) filter.resize(filter.size() - 3);
  return filter;
}

}  // namespace truncbalance

// Makes a new controller on each call. The comparison is exact, including case, and an unknown
// name gives nil instead of an error. A new controller class of this unit needs its own line here,
// since the classes are hidden in the unnamed namespace.
Ptr<IController> MakeTruncBalanceBalancesController(const std::string& className) {
  using namespace truncbalance;
  if (className == "TCreateDataSetForGeneralBalanceController") return Make<TCreateDataSetForGeneralBalanceController>();
  if (className == "TCalcGeneralBalanceController") return Make<TCalcGeneralBalanceController>();
  if (className == "TCalcBalanceOnLimitsController") return Make<TCalcBalanceOnLimitsController>();
  if (className == "TPrepareBalanceGridController") return Make<TPrepareBalanceGridController>();
  if (className == "TConnectBalanceForLimitToBasis") return Make<TConnectBalanceForLimitToBasis>();
  if (className == "FlipChangeToPrevBasisController") return Make<FlipChangeToPrevBasisController>();
  if (className == "FlipChangeBasisToGeneralBalance") return Make<FlipChangeBasisToGeneralBalance>();
  if (className == "FlipChangeBasisToBalanceForLimits") return Make<FlipChangeBasisToBalanceForLimits>();
  if (className == "TCustomizeObjectsItfByRightInfo") return Make<TCustomizeObjectsItfByRightInfo>();
  return nullptr;
}

}  // namespace vt
