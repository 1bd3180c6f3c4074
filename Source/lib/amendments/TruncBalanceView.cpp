// The amendment balancing table's screen pieces: the basis grid's title
// columns, the plan years of captions, the detail of a sum read from the
// amendment register's storage, the tabs of the basis types, the screen's
// object binds, the side picture of a basis row and the filter of the lower
// basis by the rows selected in the upper one.

#include "lib/amendments/TruncBalanceView.h"

#include <algorithm>
#include <map>
#include <set>

#include "lib/amendments/TruncBalance.h"
#include "lib/amendments/TruncBalanceGrid.h"
#include "lib/foundation/GeneralUtils.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/EnumStore.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/modifications/ModificationHelpers.h"
#include "platform/automation/HostAdapters.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/QueryManager.h"
#include "platform/grid/ControlAdapters.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Progress.h"
#include "platform/host/Variables.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/text/Text.h"

namespace vt {
namespace truncbalance {

namespace {

// Line break of the produced texts: title cells, the result parameter and the detail all use it.
// The memo of the detail window gets a copy with plain "\n" instead.
constexpr const char* kCrLf = "\r\n";
// Aliases of the register's layers. storageOf resolves them to tables and columns, and selectByIds
// binds them again as the value that picks the layer's rows out of the table.
constexpr const char* kRequestsAlias = "РеестрПоправок.ПоправкиКЗакону.Заявки";
constexpr const char* kOperationsAlias = "РеестрПоправок.ПоправкиКЗакону.Операции";
constexpr const char* kAmendmentsAlias = "РеестрПоправок.ПоправкиКЗакону.Поправки";
constexpr const char* kParamsAlias = "Платформа.Поправки.Операции.ПараметрыПоСлоям";
// Property behind the year placeholders. The bare name stands for the first plan year, and the
// same name with "1" or "2" appended for the next two.
constexpr const char* kYearProperty = "Квилл.ПлановыйГод";

// The title columns and the formats of their family columns.
const std::vector<std::pair<const char*, const char*>>& titleFormats() {
  // The formats are not printf formats: ReplaceAll puts a sum's name in place of "%s", so "%sEnd"
  // gives "СуммаEnd", "Сумма1End" and "Сумма2End". The bare "%s" of "Заголовок1" gives the plain
  // sum fields themselves.
  static const std::vector<std::pair<const char*, const char*>> rows = {
      {"Заголовок1", "%s"},
      {"ИзменениеСуммы", "%sUpd"},
      {"КонечнаяСумма", "%sEnd"},
      {"РаспредСумма", "%sDist"},
      {"НеРаспредСумма", "%sNotDist"},
      {"КонечнаяСуммаДо", "%sEndBefore"},
      {"КонечнаяСуммаПосле", "%sEndAfter"},
      {"ИзменениеСуммыДо", "%sUpdBefore"},
      {"ИзменениеСуммыПосле", "%sUpdAfter"},
  };
  return rows;
}

// Compares by text, and a null result is how AllSumGetText learns that a column is not a title
// column and leaves its text alone.
const char* formatOfTitle(const std::string& field) {
  for (const auto& [name, format] : titleFormats())
    if (field == name) return format;
  return nullptr;
}

// An entry that holds no interface, or an interface without IViewControl, ends in the same cast
// error, so callers get a control from a real view or an exception. The place argument is the
// class name shown in the error.
TControl* controlEntry(IParamValues* params, const char* entry, const char* place) {
  const Variant v = params->Get_Value(entry);
  auto view = Query<IViewControl>(v.IsInterface() ? v.AsInterface() : nullptr);
  if (!view)
    throw EIntfCastError(place, "Perform", std::string("параметр \"") + entry + "\" не является представлением");
  return view->Get_Control();
}

TCoolGrid* gridEntry(IParamValues* params, const char* entry, const char* place) {
  auto* grid = dynamic_cast<TCoolGrid*>(controlEntry(params, entry, place));
  if (!grid) throw EIntfCastError(place, "Perform", std::string("параметр \"") + entry + "\" не является сеткой");
  return grid;
}

TTabControl* tabsEntry(IParamValues* params, const char* place) {
  auto* tabs = dynamic_cast<TTabControl*>(controlEntry(params, "ПанельЗакладок", place));
  if (!tabs)
    throw EIntfCastError(place, "Perform", "параметр \"ПанельЗакладок\" не является панелью закладок");
  return tabs;
}

// The grid's own dataset wins over the one behind its data source. Null is a normal answer, which
// callers must test before reading fields.
TStaticSet* activeData(TCoolGrid* grid) {
  if (!grid) return nullptr;
  if (TStaticSet* d = grid->DataSet()) return d;
  return grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
}

// Turns any value that is not an interface into null, so optional entries can be handed to a bind
// without a check of their own.
Ptr<IInterface> itfOf(const Variant& v) { return v.IsInterface() ? v.AsInterface() : nullptr; }

Ptr<IObjectsBind> bindEntry(IParamValues* params, const char* entry) {
  return ItfCast<IObjectsBind>(params->Get_Value(entry), "IObjectsBind");
}

// Items A=B of a mapping (semicolons count as commas).
std::vector<std::pair<std::string, std::string>> mappingItems(const std::string& mapping) {
  // Pairs keep the order of the text, which matters for the sums, where position decides which
  // three are shown. For example "A=X; B=Y" becomes (A, X), (B, Y), with blanks around names and
  // values dropped.
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& raw : Split(ReplaceAll(mapping, ";", ","), ',', true, true)) {
    const std::string item = Trim(raw);
    if (item.empty()) continue;
    // An item without "=" uses its whole text as the second half, so a name that is the same on
    // both sides need not be written twice.
    out.emplace_back(Trim(GetStrName(item)), Trim(item.find('=') == std::string::npos ? item : GetStrValue(item, false)));
  }
  return out;
}

std::string joinText(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
  return out;
}

// Throws instead of returning null, so the callers below can dereference the result directly.
Ptr<TLayersManager> viewManager() {
  Ptr<TLayersManager> m = FindLayersManager();
  if (!m) throw Exception("uTruncBalanceTable: нет менеджера слоёв");
  return m;
}

Ptr<ILayer> createLayer(const std::string& alias) {
  Ptr<ILayer> layer;
  viewManager()->CreateLayer(Variant(alias), 0, layer);
  if (!layer) throw Exception("не удалось создать слой " + alias);
  return layer;
}

// Ends a layer the detail opened for itself.
struct TLayerEnd {
  Ptr<ILayer> layer;
  // Works as a scope guard, so the layer is finalized on a normal end, on a continue of the
  // operations loop and on an exception. Errors of Finalize are swallowed because a destructor
  // that throws, above all while another exception unwinds, would terminate the program.
  ~TLayerEnd() {
    if (auto o = Query<IObject>(layer)) {
      try {
        o->Finalize();
      } catch (...) {
      }
    }
  }
};

// ---- the register's storage -------------------------------------------------

// One layer of the register as its storage table holds it: the table and
// the columns of the fields asked for (plain identifiers only).
struct TStorage {
  std::string table;
  std::map<std::string, std::string> columns;
};

// Translates field names of a layer into the column names its table uses. Table and column names
// are concatenated into the SQL text, as identifiers cannot be bound like values, so each one must
// pass the plain identifier check or the call throws. The result is keyed by field name, and
// callers read it with at().
TStorage storageOf(const char* alias, std::initializer_list<const char*> names, const char* place) {
  Ptr<ILayer> proto = viewManager()->GetLayerPrototype(Variant(alias));
  Ptr<ILayerDescription> description = proto ? proto->GetDescription() : nullptr;
  if (!description) throw Exception(std::string(place) + ": нет описания слоя " + alias);
  TStorage s;
  s.table = description->GetTableName();
  if (!IsPlainSqlIdentifier(s.table))
    throw Exception(std::string(place) + ": недопустимое имя таблицы \"" + s.table + "\" слоя " + alias);
  // The search runs on a clone, so the description held by the shared prototype keeps its own
  // position. Find selects the field whose column GetDbName then returns, so the two calls belong
  // together in this order.
  Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription()->CloneDescription();
  for (const char* name : names) {
    // A field the description lacks is the table's own column of that name.
    std::string column = fields->Find(name) ? fields->GetDbName() : std::string(name);
    if (column.empty() || !IsPlainSqlIdentifier(column))
      throw Exception(std::string(place) + ": поле " + name + " слоя " + alias + " не хранится в столбце таблицы");
    s.columns[name] = column;
  }
  return s;
}

// Collects the rows of one query in memory. Column descriptions are ignored because the callers
// list the selected columns themselves and read each row by position.
struct TRowsSink : TImplQueryManager::TRowSink {
  std::vector<std::vector<Variant>> rows;
  void Columns(const std::vector<TDbColumn>&) override {}
  void Row(const std::vector<Variant>& row) override { rows.push_back(row); }
};

// Identifiers of a comma text; a non-number is refused.
std::vector<std::int64_t> idsOfText(const std::string& text, const char* place) {
  // Blank items are skipped, so "12, 7," gives 12 and 7, and an empty text gives an empty list.
  // Order and repeats are kept.
  std::vector<std::int64_t> out;
  for (const std::string& raw : Split(text, ',', true, true)) {
    const std::string item = Trim(raw);
    if (item.empty()) continue;
    std::size_t used = 0;
    long long v = 0;
    try {
      v = std::stoll(item, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // Comparing the consumed length with the item's length refuses a number with a tail: "12a" is
    // read as 12 with two characters used out of three. A failed or overflowing conversion leaves
    // zero used, which cannot match a non-empty item, so it is refused here too.
    if (used != item.size()) throw Exception(std::string(place) + ": в списке идентификаторов не число \"" + item + "\"");
    out.push_back(v);
  }
  return out;
}

// Runs "select COLS from TABLE where (LayerRef = id of alias) and (COL in
// (ids)) EXTRA" in slices of 255 identifiers, every value bound.
std::vector<std::vector<Variant>> selectByIds(const TStorage& s, const char* alias,
                                              const std::vector<std::string>& columns, const std::string& inColumn,
                                              const std::vector<std::int64_t>& ids, const std::string& extra,
                                              const std::vector<Variant>& extraValues) {
  // The extra condition must start with " and " and hold as many "?" marks as there are extra
  // values. An empty identifier list runs no query and returns no rows. The statement has no
  // "order by", so callers that need an order sort the result themselves.
  std::vector<std::vector<Variant>> out;
  Ptr<TQueryManager> qm = viewManager()->GetQueryManager();
  if (!qm) throw Exception("GetBaseSumm: нет менеджера запросов");
  constexpr std::size_t kSlice = 255;
  // With 600 identifiers the slices are 255, 255 and 90. The statement is rebuilt for each slice
  // because the number of marks changes with the last one.
  for (std::size_t from = 0; from < ids.size(); from += kSlice) {
    const std::size_t n = std::min(kSlice, ids.size() - from);
    std::string marks;
    for (std::size_t i = 0; i < n; ++i) marks += i ? ",?" : "?";
    const std::string sql = "select " + joinText(columns, ",") + " from " + s.table +
                            " where (LayerRef = (select ID from Vozadi where Alias = ?)) and (" + inColumn + " in (" +
                            marks + "))" + extra;
    // Parameters start anew for each slice; otherwise the names bound for a full slice would
    // remain when a shorter one follows. They are then added in the order of the "?" marks in the
    // text: the alias first, the identifiers next, the extra values last.
    qm->ResetParams();
    qm->CheckParamData("Alias", TDbFieldType::String, 255, Variant(std::string(alias)));
    for (std::size_t i = 0; i < n; ++i)
      qm->CheckParamData("ID" + std::to_string(i), TDbFieldType::Integer, 0, Variant(ids[from + i]));
    for (std::size_t i = 0; i < extraValues.size(); ++i)
      qm->CheckParamData("P" + std::to_string(i), TDbFieldType::Integer, 0, extraValues[i]);
    TRowsSink sink;
    qm->ProcessQuery(sql, sink);
    for (auto& r : sink.rows) out.push_back(std::move(r));
  }
  return out;
}

// An empty database value counts as 0, so a request or operation without a number sorts first and
// is shown as number 0.
std::int64_t intOf(const Variant& v) { return v.IsClear() ? 0 : v.AsInt64(); }

// A missing field, a null and an empty text are all shown as "0", so a line of sums has no gaps.
std::string valueText(TField* f) {
  if (!f || f->IsNull()) return "0";
  const std::string t = f->AsString();
  return t.empty() ? "0" : t;
}

// "caption = value" of the first three sum fields of a layer's first row.
std::string sumsLine(ILayer& layer, const std::vector<std::string>& names) {
  // The dataset is moved to its first record and stays there, so pass a layer whose current record
  // nobody else relies on. An empty or absent dataset still yields a full line, such as "Сумма = 0
  // Сумма1 = 0     Сумма2 = 0".
  TStaticSet* data = layer.GetData();
  std::vector<std::string> parts;
  if (data) data->First();
  for (std::size_t i = 0; i < 3 && i < names.size(); ++i) {
    TField* f = data ? data->FindField(names[i]) : nullptr;
    // The field's display label may carry a year placeholder, which InsertYear fills from the same
    // layer. Without a field or a label the mapped name serves as caption.
    const std::string caption = f && !f->DisplayLabel().empty() ? f->DisplayLabel() : names[i];
    parts.push_back(InsertYear(caption, &layer) + " = " + (data && !data->IsEmpty() ? valueText(f) : "0"));
  }
  return joinText(parts, "     ");
}

}  // namespace

// ---- plan years -------------------------------------------------------------------

namespace {
// Finds a property by letting the text substitution work on "<name>" and checking whether the text
// changed. An unchanged token means the property is unknown, and then the result is empty and
// found is false. A layer that is not a TLayer, or a null one, is looked up without a context.
std::string propertyOf(ILayer* layer, const std::string& name, bool& found) {
  Ptr<IVariables> context;
  if (auto* l = dynamic_cast<TLayer*>(layer)) context = l->GetExtendedContext();
  const std::string token = "<" + name + ">";
  std::string text = token;
  ReplaceConstsInText(text, context ? Variant(Ptr<IInterface>(context)) : Variant());
  found = text != token;
  return found ? text : std::string();
}
}  // namespace

std::vector<std::string> GetQuillYears(ILayer* layer) {
  std::vector<std::string> out;
  // The result has three entries in plan-year order whatever is found; a year without a property
  // is an empty string, so positions stay meaningful.
  for (const char* suffix : {"", "1", "2"}) {
    bool found = false;
    out.push_back(propertyOf(layer, std::string(kYearProperty) + suffix, found));
  }
  return out;
}

std::string InsertYear(const std::string& caption, ILayer* layer) {
  const std::string lead = std::string("<") + kYearProperty;
  // Looks for the opening part without the closing bracket, so one search covers the bare
  // placeholder and those with a suffix. A caption that ends right after it has no character left
  // to inspect and is returned unchanged.
  const std::size_t at = caption.find(lead);
  if (at == std::string::npos || at + lead.size() >= caption.size()) return caption;
  const char c = caption[at + lead.size()];
  // The character after the name decides the property: ">" closes the bare one, anything else is
  // taken as a one-character suffix. So "<Квилл.ПлановыйГод1>" asks for "Квилл.ПлановыйГод1", and
  // all occurrences of that same placeholder are replaced by its value.
  const std::string property = c == '>' ? std::string(kYearProperty) : std::string(kYearProperty) + c;
  bool found = false;
  const std::string year = propertyOf(layer, property, found);
  if (!found) return caption;
  return ReplaceAll(caption, "<" + property + ">", year);
}

// ---- the basis grid ----------------------------------------------------------------

void TPrepareBasisGridController::AllSumGetText(TColumn* column, std::string& text) {
  // Builds the cell of a title column from three fields of the current row, one line per plan
  // year. For "КонечнаяСумма" the lines come from "СуммаEnd", "Сумма1End" and "Сумма2End". Columns
  // outside the title list keep the text they came with.
  if (!column || !column->Grid()) return;
  const char* format = formatOfTitle(column->FieldName);
  if (!format) return;
  TCoolGrid* grid = column->Grid();
  TStaticSet* data = activeData(grid);
  std::string out;
  const char* sums[] = {"Сумма", "Сумма1", "Сумма2"};
  for (int i = 0; i < 3; ++i) {
    TField* f = data ? data->FindField(ReplaceAll(format, "%s", sums[i])) : nullptr;
    // A year is printed only when the grid also has the plain sum column of that year. Otherwise
    // its line stays blank, but the line break is still added, so the remaining years keep their
    // places. A null sum is printed as zero.
    if (f && grid->ColumnByFieldName(sums[i])) out += FormatGridNumber(f->IsNull() ? 0.0 : f->AsFloat(), ",0.00");
    if (i < 2) out += kCrLf;
  }
  text = out;
}

void TPrepareBasisGridController::Perform(IParamValues* params) {
  constexpr const char* kClass = "TPrepareBasisGridController";
  CheckRequiredParams(kClass, params, {"Грид"});
  TCoolGrid* grid = gridEntry(params, "Грид", kClass);
  // Layout stays suspended while columns and options change. The guard below resumes it on every
  // way out, including an exception, so the grid cannot be left frozen.
  grid->BeginLayout();
  struct TEnd {
    TCoolGrid* g;
    ~TEnd() { g->EndLayout(); }
  } end{grid};
  if (TColumn* acc = grid->ColumnByFieldName("FacialAccCls")) acc->Options |= coHidden;
  grid->SetOptions(grid->Options() & ~static_cast<unsigned>(cgoMultiAssign));
  // Operations are formed from the rows the user selects.
  grid->SetOptions(grid->Options() | cgoMultiSelect);
  grid->SetFlags(grid->Flags() & ~static_cast<unsigned>(cgfFocusFrame | cgfSelectedTitle));
  TStaticSet* data = activeData(grid);
  for (const auto& [name, format] : titleFormats()) {
    (void)format;
    // A title column is set up only if both the dataset has its field and the grid has its column,
    // so one controller serves basis tables with different sets of title columns.
    if (!data || !data->FindField(name)) continue;
    TColumn* c = grid->ColumnByFieldName(name);
    if (!c) continue;
    c->Title.Options &= ~static_cast<unsigned>(ctoFieldColumn);
    // Replaces the stored value of the title field by the three-line text. Word wrap goes with it,
    // since the text contains line breaks.
    c->OnGetText = &TPrepareBasisGridController::AllSumGetText;
    c->OnGetDrawInfo = &TPrepareBasisGridController::StdCheckDrawInfo;
    c->WordWrap = true;
    // Only the change of the sum starts expanded; the other title columns start collapsed. The
    // names are compared as std::string because comparing the const char pointers would compare
    // addresses.
    if (std::string(name) != "ИзменениеСуммы") c->Title.Collapsed = true;
    if (std::string(name) == "Заголовок1") c->Alignment = 1;
  }
  // The flag is cleared on the active columns as well, not just on the title columns handled
  // above.
  for (TColumn* c : grid->ActiveColumns()) c->Title.Options &= ~static_cast<unsigned>(ctoFieldColumn);
  // Display: a title column and the family columns of a sum are as wide as
  // the plain sum column, and a row is high enough for the three plan-year
  // lines of a title cell.
  bool stacked = false;
  for (const auto& [name, format] : titleFormats()) {
    TColumn* c = data && data->FindField(name) ? grid->ColumnByFieldName(name) : nullptr;
    TColumn* plain = grid->ColumnByFieldName("Сумма");
    if (!c) continue;
    stacked = true;
    if (!plain) continue;
    c->Width = plain->Width;
    // Widths are copied to the family columns of all three years. For the "%s" format the first
    // member is the plain sum column itself, which is why it is compared with plain before the
    // assignment.
    for (const char* sum : {"Сумма", "Сумма1", "Сумма2"})
      if (TColumn* member = grid->ColumnByFieldName(ReplaceAll(format, "%s", sum)); member && member != plain)
        member->Width = plain->Width;
  }
  // Three text lines and 4 pixels to spare: a font height of 16 gives 3 * 16 + 4 = 52. Grids
  // without a title column keep their row height.
  if (stacked) grid->SetRowHeight(3 * grid->fontMetrics().height() + 4);
  grid->ColumnsChanged();
}

// ---- the detail of a sum -------------------------------------------------------------

std::vector<std::string> DetailSummItems(bool separate) {
  // These texts are both what the user picks and what DetailSummText compares against, so a change
  // of wording must be made in both places or the choice ends in its exception.
  if (separate) return {"Исходная сумма", "Сумма заявок ДО", "Сумма заявок ПОСЛЕ", "Конечная сумма"};
  return {"Исходная сумма", "Сумма заявок ДО и ПОСЛЕ", "Конечная сумма"};
}

// Builds the detail for the current record of data, whose key fields select the rows shown. The
// steps narrow down from amendments to requests, then to operations, then to the operations that
// have rows for these keys. An empty result means that nothing contributed, and callers turn it
// into their own message, so no heading may be written before the first contributing operation.
std::string GetBaseSumm(TStaticSet& data, const TBaseSummQuery& query) {
  constexpr const char* kPlace = "GetBaseSumm";
  const std::vector<std::int64_t> amendments = idsOfText(query.Amendments, kPlace);
  if (amendments.empty()) return {};
  // Base mode is the absence of the three flags. It alone restricts requests to accepted ones and
  // puts the basis's own sums in front of the operations.
  const bool base = !query.Current && !query.After && !query.Before;

  // 1. The requests of the amendments in the build (accepted ones in base mode).
  const TStorage rq = storageOf(kRequestsAlias, {"ИД", "Номер", "Поправка_ИД", "Сборка_Код", "AcceptDate", "RejectDate"}, kPlace);
  std::string extra = " and (" + rq.columns.at("RejectDate") + " is null)";
  if (base) extra += " and (" + rq.columns.at("AcceptDate") + " is not null)";
  // This is the only "?" of the extra condition and is filled by the single extra value, the
  // build. Rejected requests are dropped in all modes.
  extra += " and (" + rq.columns.at("Сборка_Код") + " = ?)";
  auto requestRows = selectByIds(rq, kRequestsAlias,
                                 {rq.columns.at("ИД"), rq.columns.at("Номер"), rq.columns.at("Поправка_ИД")},
                                 rq.columns.at("Поправка_ИД"), amendments, extra, {Variant(query.Build)});
  struct TRequest {
    std::int64_t id, number, amendment;
  };
  std::vector<TRequest> requests;
  for (const auto& r : requestRows) requests.push_back({intOf(r[0]), intOf(r[1]), intOf(r[2])});
  // The "before" and "after" modes cut this list at the given request, so it must be ordered by
  // request number first. The stable sort keeps requests with equal numbers in the order the query
  // gave.
  std::stable_sort(requests.begin(), requests.end(),
                   [](const TRequest& a, const TRequest& b) { return a.number < b.number; });

  // 2. The requests whose operations count.
  std::vector<TRequest> chosen;
  const auto given = std::find_if(requests.begin(), requests.end(),
                                  [&](const TRequest& r) { return r.id == query.Request; });
  // Take requests numbered 1, 2 and 3 with 2 as the given one. Current chooses 2, Before chooses
  // 1, After chooses 3, and Before together with After chooses 1 and 3. Without a request
  // identifier, the modes other than Current choose all of them.
  if (query.Current) {
    if (given != requests.end()) chosen.push_back(*given);
  } else if (query.Request == 0 || (query.Before && query.After) || base) {
    for (const TRequest& r : requests)
      if (r.id != query.Request) chosen.push_back(r);
  } else if (query.Before) {
    chosen.assign(requests.begin(), given);
  } else {
    // When the given request is not in the list, given is the end iterator and given + 1 would be
    // invalid, so the whole list is taken. The Before branch needs no such check, as a range up to
    // the end is already the whole list.
    chosen.assign(given == requests.end() ? requests.begin() : given + 1, requests.end());
  }
  if (chosen.empty()) return {};

  // The amendments' numbers.
  const TStorage am = storageOf(kAmendmentsAlias, {"ИД", "Номер"}, kPlace);
  // Maps the amendment's identifier to its number, because a request row carries only the
  // identifier while the heading shows the number.
  std::map<std::int64_t, std::int64_t> amendmentNumbers;
  for (const auto& r : selectByIds(am, kAmendmentsAlias, {am.columns.at("ИД"), am.columns.at("Номер")},
                                   am.columns.at("ИД"), amendments, "", {}))
    amendmentNumbers[intOf(r[0])] = intOf(r[1]);

  // 3. Their operations, request by request in the order chosen.
  const TStorage op = storageOf(kOperationsAlias, {"ИД", "НомерОперации", "Заявка_ИД", "Слой_Алиас", "СлойОписания", "RejectDate"}, kPlace);
  // Operations are fetched by the identifiers of the chosen requests, so the choice of mode above
  // fully decides which operations are considered. Rejected operations are left out by the extra
  // condition.
  std::vector<std::int64_t> requestIds;
  for (const TRequest& r : chosen) requestIds.push_back(r.id);
  auto opRows = selectByIds(op, kOperationsAlias,
                            {op.columns.at("ИД"), op.columns.at("НомерОперации"), op.columns.at("Заявка_ИД"),
                             op.columns.at("Слой_Алиас"), op.columns.at("СлойОписания")},
                            op.columns.at("Заявка_ИД"), requestIds,
                            " and (" + op.columns.at("RejectDate") + " is null)", {});
  // Gives the position of a request in the chosen list, or the list's size for an unknown one,
  // which puts such rows last.
  auto orderOf = [&](std::int64_t request) {
    for (std::size_t i = 0; i < chosen.size(); ++i)
      if (chosen[i].id == request) return i;
    return chosen.size();
  };
  // Restores one order over all slices: the requests as chosen, and within a request the operation
  // number. The headings of the text follow this order.
  std::stable_sort(opRows.begin(), opRows.end(), [&](const auto& a, const auto& b) {
    const std::size_t oa = orderOf(intOf(a[2])), ob = orderOf(intOf(b[2]));
    return oa != ob ? oa < ob : intOf(a[1]) < intOf(b[1]);
  });

  // 4. The parameters of the bindings.
  Ptr<ILayer> parameters = createLayer(kParamsAlias);
  TLayerEnd endParameters{parameters};
  {
    Ptr<IVariables> vars = CoVariables::Create();
    vars->SetValue("$Layer.Привязка_ТипОперации", Variant(2));
    parameters->Open(vars, false);
  }
  // Scans the parameter layer from the start for each lookup. The parameter name must match
  // exactly, while the layer alias is compared without regard to case. The found flag separates a
  // missing parameter from one whose value is empty.
  auto parameterOf = [&](const std::string& name, const std::string& alias, bool& found) {
    TStaticSet& p = *parameters->GetData();
    for (p.First(); !p.Eof(); p.Next())
      if (p.FieldByName("ИмяПараметра")->AsString() == name && SameText(p.FieldByName("Привязка_АлиасСлоя")->AsString(), alias)) {
        found = true;
        return p.FieldByName("ЗначениеПараметра")->AsString();
      }
    found = false;
    return std::string();
  };

  Ptr<IProgress> progress = GetProjectProgress().as<IProgress>();
  if (progress) {
    progress->Start("Детализация исходной суммы");
    progress->SetPosition(0, 100);
  }
  // Closes the progress display on every exit from here on, including the exceptions thrown inside
  // the loop.
  struct TFinish {
    IProgress* p;
    ~TFinish() {
      if (p) p->Finish();
    }
  } finish{progress.get()};

  // 5. Each operation that has rows for the row's keys.
  std::string text;
  bool first = true;
  std::size_t done = 0;
  for (const auto& o : opRows) {
    // Advances the progress when an iteration ends, so operations skipped by continue are counted
    // as well. With 8 operations, the end of the third gives 3 * 100 / 8 = 37. The total cannot be
    // zero, because the loop body runs only when there is an operation.
    struct TStep {
      IProgress* p;
      std::size_t& done;
      std::size_t total;
      ~TStep() {
        ++done;
        if (p) p->SetPosition(static_cast<std::int64_t>(done * 100 / total), 100);
      }
    } step{progress.get(), done, opRows.size()};
    const std::string basisAlias = o[3].AsString();
    const std::string rowsAlias = o[4].AsString();
    bool hasKeys = false, hasSums = false;
    const std::string keys = parameterOf("Маппинг.Ключи", basisAlias, hasKeys);
    const std::string sums = parameterOf("Маппинг.Параметры", basisAlias, hasSums);
    // An operation without its binding's parameters is left out.
    if (!hasKeys || !hasSums || rowsAlias.empty()) continue;
    // The first half of each pair names the sum in the basis layer, the second half names it in
    // the operation's rows layer. At least three pairs are required, one for each sum sumsLine
    // prints, and fewer is treated as a setup error and stops the whole detail.
    const auto sumItems = mappingItems(sums);
    if (sumItems.size() < 3)
      throw Exception(std::string(kPlace) + ": в параметре \"Маппинг.Параметры\" базиса " + basisAlias +
                      " меньше трёх сумм");
    std::vector<std::pair<std::string, std::string>> keyValues;
    bool missing = false;
    // Pairs each key name used when opening the layers with the current record's value of the
    // matching field. If the record lacks a key field, the operation is skipped; the flag is
    // needed because a continue here would act on this inner loop only.
    for (const auto& [a, b] : mappingItems(keys)) {
      TField* f = data.FindField(a);
      if (!f) {
        missing = true;
        break;
      }
      keyValues.emplace_back(b, f->AsString());
    }
    if (missing) continue;
    Ptr<ILayer> rows = createLayer(rowsAlias);
    TLayerEnd endRows{rows};
    Ptr<IVariables> vars = CoVariables::Create();
    // Opens the operation's rows narrowed by the operation's identifier, the build and the key
    // values, so what remains is what this operation does to the one basis row being examined.
    vars->SetValue("$Layer.UpdateGroupIndex", Variant(intOf(o[0])));
    vars->SetValue("$Layer.UpdateGroupIndex.Ограничение", Variant("in"));
    vars->SetValue("$Version.Сборка", Variant(query.Build));
    for (const auto& [b, v] : keyValues) vars->SetValue("$Layer." + b, Variant(v));
    rows->Open(vars, false);
    // Operations without rows leave before the first flag is touched, so the opening lines belong
    // to the first operation that really contributes.
    if (!rows->GetData() || rows->GetData()->IsEmpty()) continue;
    if (first) {
      first = false;
      if (base) {
        // The basis row's own sums are read once, through the basis of the first contributing
        // operation and with the same keys and build. The guard ends this layer before the rows of
        // the operation are printed.
        Ptr<ILayer> basis = createLayer(basisAlias);
        TLayerEnd endBasis{basis};
        Ptr<IVariables> bv = CoVariables::Create();
        for (const auto& [b, v] : keyValues) bv->SetValue("$Layer." + b, Variant(v));
        bv->SetValue("$Version.Сборка", Variant(query.Build));
        basis->Open(bv, false);
        std::vector<std::string> names;
        for (const auto& item : sumItems) names.push_back(item.first);
        text += "Исходные суммы: " + sumsLine(*basis, names) + kCrLf;
      }
      if (!query.Title.empty()) text += kCrLf + query.Title + ":" + kCrLf;
    }
    const std::int64_t requestId = intOf(o[2]);
    const auto req = std::find_if(chosen.begin(), chosen.end(), [&](const TRequest& r) { return r.id == requestId; });
    // An amendment without a number in the map is shown as 0, since the lookup adds a zero entry
    // for an unknown identifier.
    const std::int64_t amendmentNumber = req != chosen.end() ? amendmentNumbers[req->amendment] : 0;
    std::vector<std::string> names;
    for (const auto& item : sumItems) names.push_back(item.second);
    // Each operation adds a block such as "Поправка №5:Заявка №2:Операция №1" on a new line,
    // followed by its line of sums. There is no break at the end; the next block brings its own at
    // the start.
    text += std::string(kCrLf) + "Поправка №" + std::to_string(amendmentNumber) + ":" + "Заявка №" +
            std::to_string(req != chosen.end() ? req->number : 0) + ":" + "Операция №" + std::to_string(intOf(o[1])) +
            kCrLf + sumsLine(*rows, names);
  }
  return text;
}

// Maps the chosen item to one or more runs of GetBaseSumm. The initial sum is collected over the
// whole list of amendments, the request sums over the single amendment only. The final sum is the
// initial block followed by the request blocks and the current request.
std::string DetailSummText(TStaticSet& data, const std::string& item, const std::string& amendments,
                           const std::string& amendment, std::int64_t request, bool combined, std::int64_t build) {
  auto block = [&](const std::string& list, const std::string& title, bool current, bool before, bool after,
                   std::int64_t req) {
    TBaseSummQuery q;
    q.Amendments = list;
    q.Build = build;
    q.Title = title;
    q.Current = current;
    q.Before = before;
    q.After = after;
    q.Request = req;
    return GetBaseSumm(data, q);
  };
  // Replaces an empty block by a sentence, so a sum without operations is still mentioned: an
  // empty "Сумма заявок ДО" becomes the line "Сумма заявок ДО равна нулю".
  auto orZero = [](const std::string& text, const std::string& title) {
    return text.empty() ? std::string(kCrLf) + title + " равна нулю" + kCrLf : text;
  };
  // The text is returned as it is, possibly empty; TGetDetailSummController supplies the message
  // for that case.
  if (item == "Исходная сумма") return block(amendments, "", false, false, false, 0);
  if (item == "Сумма заявок ДО") return orZero(block(amendment, "", false, true, false, request), item);
  if (item == "Сумма заявок ПОСЛЕ") return orZero(block(amendment, "", false, false, true, request), item);
  if (item == "Сумма заявок ДО и ПОСЛЕ") return orZero(block(amendment, "", false, true, true, request), item);
  if (item != "Конечная сумма") throw Exception("TGetDetailSummController: нет суммы для детализации \"" + item + "\"");
  std::string text = block(amendments, "", false, false, false, 0);
  if (text.empty()) text = "Исходные суммы равны нулю";
  // The title is passed twice on purpose: as the heading inside the block when there are
  // operations, and as the subject of the zero sentence when there are none.
  auto add = [&](const std::string& title, bool current, bool before, bool after) {
    text += kCrLf + orZero(block(amendment, title, current, before, after, request), title);
  };
  // Mirrors the choice list: when the requests before and after are combined there is one block
  // for both, otherwise one for each.
  if (!combined) {
    add("Сумма заявок ДО", false, true, false);
    add("Сумма заявок ПОСЛЕ", false, false, true);
  } else {
    add("Сумма заявок ДО и ПОСЛЕ", false, true, true);
  }
  add("Сумма текущей заявки", true, false, false);
  return text;
}

namespace {

// Asks which sum to explain, stores the text under "Результат" and shows it in a window. The table
// must have a current record, since its key fields drive the whole detail.
class TGetDetailSummController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    constexpr const char* kClass = "TGetDetailSummController";
    CheckRequiredParams(kClass, params, {"Таблица", "ПоправкиИД", "ПоправкаИД", "ЗаявкаИД", "ДоИПосле", "КодСборки"});
    TStaticSet* data = activeData(gridEntry(params, "Таблица", kClass));
    if (!data || !data->Active() || data->IsEmpty())
      throw Exception(std::string(kClass) + ".Perform: в таблице базиса нет текущей записи");
    // An empty value counts as false, which offers the requests before and after as separate
    // items.
    const Variant combinedValue = params->Get_Value("ДоИПосле");
    const bool combined = !combinedValue.IsClear() && combinedValue.AsBool();
    // An empty request text means 0, that is, no given request. If the text lists several
    // identifiers, the first one is used.
    const std::int64_t request = idsOfText(params->Get_Value("ЗаявкаИД").AsString(), kClass).empty()
                                     ? 0
                                     : idsOfText(params->Get_Value("ЗаявкаИД").AsString(), kClass).front();
    const std::string buildText = Trim(params->Get_Value("КодСборки").AsString());
    const std::vector<std::int64_t> build = idsOfText(buildText, kClass);

    const std::vector<std::string> items = DetailSummItems(!combined);
    TForm choice;
    choice.SetName("DetailSummChoice");
    choice.SetBorderStyle(bsDialog);
    choice.SetPosition(poScreenCenter);
    choice.SetClientSize(250, 200);
    choice.SetCaption("Выберите сумму для детализации");
    auto* box = NewControl<TComboBox>(&choice, "cbSumm");
    box->SetStyle(csDropDownList);
    box->SetBounds(20, 8, 210, 24);
    box->SetItems(items);
    box->SetItemIndex(0);
    auto* ok = NewControl<TButton>(&choice, "btnOk");
    ok->SetCaption("OK");
    ok->SetBounds(20, 170, 75, 25);
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    auto* cancel = NewControl<TButton>(&choice, "btnCancel");
    cancel->SetCaption("Отмена");
    cancel->SetBounds(155, 170, 75, 25);
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    // A run without a screen chooses the item by the next dialog text.
    std::string wanted;
    // The scripted text must equal one of the listed items, otherwise the run stops with an
    // exception instead of going on with the default choice. The dialog is still shown afterwards
    // with the item preselected.
    if (ScriptedDialogs() && DialogTexts::Pending() > 0 && DialogTexts::Pop(wanted)) {
      const auto at = std::find(items.begin(), items.end(), wanted);
      if (at == items.end()) throw Exception(std::string(kClass) + ".Perform: нет суммы для детализации \"" + wanted + "\"");
      box->SetItemIndex(static_cast<int>(at - items.begin()));
    }
    // Cancelling leaves before anything is computed, so "Результат" keeps whatever value it had.
    if (choice.ShowModal() != mrOk || box->ItemIndex() < 0) return;
    const std::string item = items[static_cast<std::size_t>(box->ItemIndex())];

    std::string text =
        DetailSummText(*data, item, params->Get_Value("ПоправкиИД").AsString(),
                       params->Get_Value("ПоправкаИД").AsString(), request, combined, build.empty() ? 0 : build.front());
    if (text.empty()) text = "К исходным суммам не применяется ни одна утвержденная операция";
    // The result is stored before the window opens and keeps its "\r\n" breaks; only the copy for
    // the memo is converted.
    params->Set_Value("Результат", Variant(text));

    TForm window;
    window.SetName("DetailSummText");
    window.SetBorderStyle(bsDialog);
    window.SetPosition(poScreenCenter);
    window.SetClientSize(800, 600);
    window.SetCaption("Детализация: " + item);
    auto* memo = NewControl<TMemo>(&window, "mmDetail");
    memo->SetAlign(alClient);
    // Without wrapping, a line with three sums stays on one line and is reached by scrolling
    // sideways.
    memo->SetWordWrap(false);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setTabChangesFocus(false);
    memo->SetCaption(ReplaceAll(text, kCrLf, "\n"));
    memo->SetReadOnly(true);
    window.ShowModal();
  }
};

// ---- tabs, binds, side pictures -----------------------------------------------------

class TPrepareTruncBalanceViewController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    constexpr const char* kClass = "TPrepareTruncBalanceViewController";
    CheckRequiredParams(kClass, params, {"ПанельЗакладок"});
    TTabControl* tabs = tabsEntry(params, kClass);
    // The enumeration supplies the tabs: its names become captions and its values are attached to
    // the tabs, where TConnectViewToTruncBalMan reads the value of the selected tab to choose the
    // model.
    Ptr<TStaticSet> values = viewManager()->GetEnumStore().GetEnum(std::string(kBasisTypeEnum));
    int position = 0;
    if (values)
      for (values->First(); !values->Eof(); values->Next(), ++position) {
        const std::string name = values->FieldByName("Name")->AsString();
        const std::vector<std::string> present = tabs->Tabs();
        if (std::find(present.begin(), present.end(), name) == present.end())
          tabs->InsertTab(position, name, Variant(values->FieldByName("Val")->AsInteger()));
      }
    tabs->SetTabWidth(90);
  }
};

class TConnectViewToTruncBalMan : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    constexpr const char* kClass = "TConnectViewToTruncBalMan";
    CheckRequiredParams(kClass, params,
                        {"ПанельЗакладок", "Расходы", "Доходы", "Источники", "Связь", "Представление", "СвязьБазис",
                         "СвязьСпискаОпераций", "СвязьДанныеОперации", "СвязьДанныеОперацийСБазисом", "Операции",
                         "СвязьМодельСоСписком", "ПодТипыОпераций", "СхемаБоковыхКартинок"});
    TTabControl* tabs = tabsEntry(params, kClass);
    const Variant object = tabs->TabIndex() >= 0 ? tabs->TabObject(tabs->TabIndex()) : Variant();
    // Value 1 selects "Доходы", 2 selects "Источники", and anything else, including no selected
    // tab or a tab without a number, falls back to "Расходы".
    const int type = object.IsNumeric() ? object.AsInt() : 0;
    const char* model = type == 1 ? "Доходы" : type == 2 ? "Источники" : "Расходы";
    Ptr<IObjectsBind> bind = bindEntry(params, "Связь");
    bind->Set_Obj("Модель", itfOf(params->Get_Value(model)));
    // Some of these names, such as "АспектГруппировки", are not in the required list above. An
    // entry that holds no interface is bound as null. The objects are all set before Connect is
    // called.
    for (const char* name : {"Расходы", "Доходы", "Источники", "Представление", "СвязьБазис", "СвязьСпискаОпераций",
                             "АспектГруппировки", "СвязьДанныеОперации", "СвязьДанныеОперацийСБазисом", "Операции",
                             "СвязьМодельСоСписком", "ПодТипыОпераций", "СхемаБоковыхКартинок",
                             "СвязьОбщиеОстаткиСБазисом", "СвязьОстаткиПоЛимитамСБазисом"})
      bind->Set_Obj(name, itfOf(params->Get_Value(name)));
    bind->Connect();
  }
};

class TConnectOpersListToDataOpers : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TConnectOpersListToDataOpers", params,
                        {"Связь", "СвязьДанныеОперации", "СписокОпераций", "ПредставлениеДанныеОпераций", "Базис",
                         "СвязьДанныеОперацийСБазисом", "Операции", "Поправка"});
    Ptr<IObjectsBind> bind = bindEntry(params, "Связь");
    // "МенеджерТаблицы" is the one name here that is not required; it is bound as null when its
    // entry holds no interface.
    for (const char* name : {"СвязьДанныеОперации", "СписокОпераций", "ПредставлениеДанныеОпераций", "Базис",
                             "СвязьДанныеОперацийСБазисом", "Операции", "Поправка", "МенеджерТаблицы"})
      bind->Set_Obj(name, itfOf(params->Get_Value(name)));
    bind->Connect();
  }
};

class TConnectViewToOperData : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TConnectViewToOperData", params, {"Представление", "Модель", "Связь", "СписокОпераций"});
    Ptr<ILayer> opers = ItfCast<ILayer>(params->Get_Value("СписокОпераций"), "ILayer");
    // Without a current operation the bind is left untouched: nothing is set and Connect is not
    // called.
    if (!opers->GetData() || !opers->GetData()->Active() || opers->GetData()->IsEmpty()) return;
    Ptr<ILayer> model = ItfCast<ILayer>(params->Get_Value("Модель"), "ILayer");
    Ptr<IObjectsBind> bind = bindEntry(params, "Связь");
    const Ptr<IInterface> view = itfOf(params->Get_Value("Представление"));
    bind->Set_Obj("Представление", view);
    // The view is bound to the detail "ОписаниеОперации" of the model, not to the model itself.
    bind->Set_Obj("Модель", model->GetDetail("ОписаниеОперации"));
    bind->Connect();
    // A grid shows the operation data as the basis grid shows its rows:
    // without the authorship columns that the basis preparation removes.
    auto control = Query<IViewControl>(view);
    // A view whose control is not a grid is just as valid and needs no further work.
    if (auto* grid = control ? dynamic_cast<TCoolGrid*>(control->Get_Control()) : nullptr) {
      bool hidden = false;
      for (const char* system : {"Author", "CreaterUser", "CreateDate", "UpdaterUser", "UpdateDate"})
        if (TColumn* c = grid->ColumnByFieldName(system); c && c->Visible()) {
          c->Options |= coHidden;
          hidden = true;
        }
      if (hidden) grid->ColumnsChanged();
    }
  }
};

class TGetIndexSidePictureForBasis : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TGetIndexSidePictureForBasis", params, {"КоллекцияКартинок", "Слой"});
    // Sets "Индекс" and "Хинт" for the current row. A row that meets neither condition leaves both
    // parameters unset here, so the caller sees them as they were.
    Ptr<ILayer> basis = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
    TStaticSet* data = basis->GetData();
    if (!data || !data->Active() || data->IsEmpty()) return;
    TField* count = data->FindField("Count");
    TField* lower = data->FindField("CntRecFromNextBasis");
    auto number = [](TField* f) { return f && !f->IsNull() ? f->AsFloat() : 0.0; };
    // Compares the number of records that came from the lower basis with the row's total. With
    // "Count" 3 and "CntRecFromNextBasis" 3 the row gets picture 1; with 2 out of 3 the next test
    // decides. A null counter is read as 0, and a dataset without the second field does not
    // qualify.
    const bool fromLower = lower && number(lower) >= number(count);
    TField* id = data->FindField("ID");
    TField* inserted = data->FindField("ЗаписьВставлена");
    const bool stored = id && !id->IsNull();
    auto answer = [&](int index, const char* hint) {
      params->Set_Value("Индекс", Variant(index));
      params->Set_Value("Хинт", Variant(std::string(hint)));
    };
    if (fromLower)
      answer(1, "Запись вставлена из нижнего базиса");
    else if (!stored || (inserted && !inserted->IsNull() && inserted->AsInteger() == 1))
      answer(0, "Запись вставлена операцией");
  }
};

// ---- the selection filter --------------------------------------------------------------

// The names of a mapping's items joined by ",".
std::string GetFieldList(const std::string& mapping) {
  // Takes the first halves only: "A=X;B=Y" gives "A,B". These are the same names
  // TFilterRecordQueryEx uses as keys, so the selected records carry the fields it needs.
  std::vector<std::string> names;
  for (const auto& item : mappingItems(mapping)) names.push_back(item.first);
  return joinText(names, ",");
}

bool selectionFilterRecord(TStaticSet& ds, TRecordBuffer buffer);

// The record filter of a dataset that had one before the selection's.
struct TSelectionFilterChain {
  TFilterRecordHook before;
  bool operator()(TStaticSet& ds, TRecordBuffer buffer) const {
    // The earlier filter is asked first, and a record must pass both. A record it rejects is not
    // looked up in the selection at all.
    return (!before || before(ds, buffer)) && selectionFilterRecord(ds, buffer);
  }
};

void installSelectionFilter(TStaticSet& data) {
  const TFilterRecordHook& hook = data.OnFilterRecord();
  using TFn = bool (*)(TStaticSet&, TRecordBuffer);
  if (!hook) {
    data.SetOnFilterRecord(&selectionFilterRecord);
    return;
  }
  // Both checks make the installation repeatable. Without them each run would wrap the hook once
  // more, and the chain of calls made for every record would keep growing.
  if (const TFn* fn = hook.target<TFn>(); fn && *fn == &selectionFilterRecord) return;
  if (hook.target<TSelectionFilterChain>()) return;
  // The hook is a reference to the dataset's own filter, so it is copied into the chain before the
  // setter replaces it.
  data.SetOnFilterRecord(TSelectionFilterChain{hook});
}

}  // namespace

// The filter of records by a selection: a copy of the selected records and
// their keys.
class TFilterRecordQueryEx : public TBaseObject {
 public:
  TFilterRecordQueryEx(const std::string& keysMapping, TStaticSet& selection) : mapping_(keysMapping) {
    copy_ = Make<TStaticSet>();
    // Copies the structure and the records, so the filter goes on working after the grid's
    // selection changes. The keys are gathered in a set at the same time, so testing a record is a
    // lookup instead of a scan.
    for (int i = 0; i < selection.FieldCount(); ++i) {
      TField* f = selection.Fields(i);
      copy_->AddFieldDef(f->FieldName(), f->DataType(), f->Size());
    }
    copy_->Open();
    for (const auto& item : mappingItems(keysMapping)) names_.push_back(item.first);
    slots_.assign(names_.size(), Variant());
    // Walks the given dataset to its end, so its current record is lost; pass a dataset that is
    // there for this purpose.
    for (selection.First(); !selection.Eof(); selection.Next()) {
      copy_->Append();
      for (int i = 0; i < selection.FieldCount(); ++i) copy_->Fields(i)->SetValue(selection.Fields(i)->Value());
      copy_->Post();
      std::string key;
      for (const std::string& n : names_) {
        TField* f = selection.FindField(n);
        // The separator after each value keeps different splits apart: the values "1" and "23"
        // give another key than "12" and "3". A missing field counts as an empty value.
        key += (f ? f->AsString() : std::string()) + '\x1f';
      }
      keys_.insert(key);
    }
  }
  const std::string& KeysMapping() const { return mapping_; }
  std::string KeyNames() const { return joinText(names_, ";"); }
  TStaticSet& Selection() const { return *copy_; }
  // Whether the dataset's record has the keys of a selected record; every
  // record passes when the mapping has no keys.
  bool Passes(TStaticSet& ds, TRecordBuffer buffer) {
    if (names_.empty()) return true;
    // The key must be built exactly as in the constructor: same names, same order, same separator,
    // and empty text for a missing field. A difference on one side would make no record match.
    std::string key;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      TField* f = ds.FindField(names_[i]);
      // Reads from the buffer handed to the filter, because the record under test need not be the
      // dataset's current one.
      slots_[i] = f ? f->GetBufValue(buffer) : Variant();
      key += (slots_[i].IsClear() ? std::string() : slots_[i].AsString()) + '\x1f';
    }
    return keys_.count(key) > 0;
  }

 protected:
  void DoFinalize() override {
    // Releases the copied records. Selection() dereferences this pointer and must not be used
    // afterwards, while Passes relies only on the names and the key set.
    copy_ = nullptr;
    TBaseObject::DoFinalize();
  }

 private:
  std::string mapping_;
  std::vector<std::string> names_;
  std::vector<Variant> slots_;
  Ptr<TStaticSet> copy_;
  std::set<std::string> keys_;
};

namespace {

bool selectionFilterRecord(TStaticSet& ds, TRecordBuffer buffer) {
  // The selection travels as the dataset's tag object, so the hook itself has no state and one
  // function serves all datasets. A tag that is absent or of another class lets every record
  // through.
  auto* filter = dynamic_cast<TFilterRecordQueryEx*>(ds.TagObject().get());
  return !filter || filter->Passes(ds, buffer);
}

class TGetFilterRecordController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    constexpr const char* kClass = "TGetFilterRecordController";
    CheckRequiredParams(kClass, params, {"Грид", "МаппингКлючи", "СледующийБазис"});
    TCoolGrid* grid = gridEntry(params, "Грид", kClass);
    Ptr<ILayer> lower = ItfCast<ILayer>(params->Get_Value("СледующийБазис"), "ILayer");
    TStaticSet* target = lower->GetData();
    if (!target) throw EStaticSetExpected(kClass, "Perform", "в СледующийБазис.Data требуется TStaticSet");
    // Filtering is switched off while the tag and the hook change, and switched on again at the
    // end, so records are tested only against the completed setup.
    target->SetFiltered(false);
    int remove = 0;
    if (params->CheckValue("УдалитьФильтр")) {
      const std::string text = Trim(params->Get_Value("УдалитьФильтр").AsString());
      std::size_t used = 0;
      try {
        remove = std::stoi(text, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      // The empty text needs its own test: the conversion fails with zero characters used, which
      // would equal the length of an empty text and pass as a number.
      if (text.empty() || used != text.size())
        throw Exception(std::string(kClass) + ".Perform: \"УдалитьФильтр\" не целое число: \"" + text + "\"");
    }
    TStaticSet* upper = activeData(grid);
    const std::string mapping = params->Get_Value("МаппингКлючи").AsString();
    if (remove != 0) {
      if (upper) upper->SetTagObject(nullptr);
    } else if (grid->HasSelection()) {
      const std::string fields = GetFieldList(mapping);
      Ptr<IDispatch> adapter = GetControlAdapter(grid);
      auto rows = Query<IGridAdapter>(adapter)->GetSelectedRecords(fields);
      // The field list uses commas for the adapter and semicolons for the index, so "A,B" becomes
      // "A;B". The selected records are thereby ordered by the keys.
      DispPut(rows.get(), "IndexFieldNames", AutoVariant(ReplaceAll(fields, ",", ";")));
      TStaticSet* selected = DataSetOfAdapter(rows.get());
      if (!selected) throw Exception(std::string(kClass) + ".Perform: адаптер сетки не дал выделенных записей");
      // The dataset's tag becomes the owner of the filter. The temporary from Make lives until the
      // end of the statement, so the new pointer holds the object before the temporary lets go.
      target->SetTagObject(Ptr<IInterface>(static_cast<IObject*>(Make<TFilterRecordQueryEx>(mapping, *selected).get())));
    } else if (upper && upper->TagObject()) {
      // Without a selection of its own, the upper grid hands its filter on. A selection made
      // higher up thus keeps narrowing the bases further down.
      target->SetTagObject(upper->TagObject());
    }
    installSelectionFilter(*target);
    target->SetFiltered(true);
  }
};

class TGetNextBasisController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues*) override {}
};

}  // namespace
}  // namespace truncbalance

// Names are matched exactly, with case, and each call creates a new controller. Null means that
// the name does not belong to this group, so the caller must check the result.
Ptr<IController> MakeTruncBalanceViewController(const std::string& className) {
  using namespace truncbalance;
  if (className == "TPrepareBasisGridController") return Make<truncbalance::TPrepareBasisGridController>();
  if (className == "TGetDetailSummController") return Make<TGetDetailSummController>();
  if (className == "TPrepareTruncBalanceViewController") return Make<TPrepareTruncBalanceViewController>();
  if (className == "TConnectViewToTruncBalMan") return Make<TConnectViewToTruncBalMan>();
  if (className == "TConnectOpersListToDataOpers") return Make<TConnectOpersListToDataOpers>();
  if (className == "TConnectViewToOperData") return Make<TConnectViewToOperData>();
  if (className == "TGetIndexSidePictureForBasis") return Make<TGetIndexSidePictureForBasis>();
  if (className == "TGetFilterRecordController") return Make<TGetFilterRecordController>();
  if (className == "TGetNextBasisController") return Make<TGetNextBasisController>();
  return nullptr;
}

}  // namespace vt
