/*
 * Fills and colours the cells that a grid shows beside or over its layer's data, through
 * controllers that take their input from named parameters. NewGridTotalsController hands them out
 * by class name. The totals group works in order: one controller copies the totals layer's records
 * into the columns' fixed rows, another later rewrites a single cell by record number, and a third
 * switches the rows off. The others sum the selected records, join their values into text, or hook
 * the columns' drawing to colour cells by change status.
 */
#include "lib/handbooks/GridTotals.h"

#include <string>
#include <vector>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LayerUtils.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Layout.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr unsigned kTotalsOption = cgoFixedRows;      // bit 28
constexpr unsigned kSelectionOption = cgoBottomTitles;  // bit 23
// The status is a field of the layer's dataset, while the history data is a variable of a layer's
// context; highlighting needs both.
constexpr const char* kHistoryStatus = "_History_UpdateStatus";
constexpr const char* kHistoryData = "$LayerDocChanges.Data";

// The grid of a view entry; with objectToo, also the grid object itself.
TCoolGrid* GridOf(const Variant& v, bool objectToo = false) {
  // An interface that offers a view or layout control decides the result alone: when its control
  // is not a grid the answer is null, even with objectToo. Only other values go on to the object
  // reference, and a failed conversion counts as no grid.
  if (v.IsClear()) return nullptr;
  if (v.IsInterface()) {
    if (auto vc = Query<IViewControl>(v.AsInterface())) return dynamic_cast<TCoolGrid*>(vc->Get_Control());
    if (auto lc = Query<ILayoutControl>(v.AsInterface())) return dynamic_cast<TCoolGrid*>(lc->Get_Control());
    if (!objectToo) return nullptr;
  }
  if (!objectToo) return nullptr;
  try {
    return ObjectOf<TCoolGrid>(v);
  } catch (const std::exception&) {
    return nullptr;
  }
}

TCoolGrid& NeedGrid(IParamValues* params, const char* place) {
  TCoolGrid* grid = GridOf(params->Get_Value("Грид"));
  if (!grid) throw EBaseException(place, "Perform", "параметр \"Грид\" не содержит грида");
  return *grid;
}

Ptr<ILayer> NeedLayer(IParamValues* params, const char* entry, const char* place) {
  Ptr<ILayer> layer = params->Get_Value(entry).AsItf<ILayer>();
  // The dataset is required too, so callers may dereference GetData() without a check of their
  // own.
  if (!layer || !layer->GetData())
    throw EBaseException(place, "Perform", std::string("параметр \"") + entry + "\" не содержит слоя");
  return layer;
}

// Pairs BeginLayout with EndLayout, so the grid's layout is released on an early return or an
// exception as well.
struct TLayoutBracket {
  explicit TLayoutBracket(TCoolGrid& g) : grid(g) { grid.BeginLayout(); }
  ~TLayoutBracket() { grid.EndLayout(); }
  TCoolGrid& grid;
};

// ---- totals ---------------------------------------------------------------------------

class TShowTotalsLayerInGrid : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TShowTotalsLayerInGrid", params, {"Слой", "Грид"});
    TCoolGrid& grid = NeedGrid(params, "TShowTotalsLayerInGrid");
    Ptr<ILayer> totals = NeedLayer(params, "Слой", "TShowTotalsLayerInGrid");
    grid.SetOptions(grid.Options() | kTotalsOption);
    TLayoutBracket bracket(grid);
    TStaticSet& data = *totals->GetData();
    Ptr<ILayerDescription> d = totals->GetDescription();
    Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
    TStaticSet* rows = fields ? fields->GetData() : nullptr;
    if (!rows || !rows->Active()) return;
    std::vector<std::string> names;
    // The names are gathered before the totals are walked; only fields of type 4 whose aggregate
    // is "sum", compared without case or outer blanks, get totals.
    for (rows->First(); !rows->Eof(); rows->Next())
      if (fields->GetFieldType() == 4 && LowerCase(Trim(fields->GetAggregateFunc())) == "sum")
        names.push_back(fields->GetFieldName());
    // Filling moves the totals dataset's cursor through the records once per column, so its place
    // is kept here and restored at the end.
    const TBookmark mark = data.Active() ? data.GetBookmark() : NoBuffer;
    for (const std::string& name : names) {
      TColumn* column = grid.ColumnByFieldName(name);
      TField* field = data.Active() ? data.FindField(name) : nullptr;
      if (!column || !field) continue;
      // Old rows go first, so running this again replaces the totals rather than adding to them.
      column->FixedRows.clear();
      for (data.First(); !data.Eof(); data.Next()) {
        TColumnFixedRow row;
        row.Text = field->IsNull() ? std::string() : field->DisplayText();
        row.Alignment = 1;
        row.FontStyle = fsBold;
        // The first total row keeps the default colours; the second and later ones are
        // highlighted.
        if (!column->FixedRows.empty()) {
          row.Color = clHighlight;
          row.FontColor = clHighlightText;
        }
        column->FixedRows.push_back(row);
      }
    }
    if (mark != NoBuffer && data.BookmarkValid(mark)) data.GotoBookmark(mark);
  }
};

class TUpdateTotalInGrid : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TUpdateTotalInGrid", params, {"Слой", "Грид", "Поле"});
    TCoolGrid& grid = NeedGrid(params, "TUpdateTotalInGrid");
    Ptr<ILayer> totals = NeedLayer(params, "Слой", "TUpdateTotalInGrid");
    TStaticSet& data = *totals->GetData();
    // The field comes by its name.
    TField* field = data.Active() ? data.FindField(params->Get_Value("Поле").AsString()) : nullptr;
    if (!field) return;
    TColumn* column = grid.ColumnByFieldName(field->FieldName());
    // Record numbers start at 1 and rows at 0, so record 2 updates FixedRows[1]. This relies on
    // the rows having been filled in the dataset's present order; a record without a row is passed
    // over.
    const int r = data.RecNo();
    if (!column || r < 1 || static_cast<int>(column->FixedRows.size()) < r) return;
    grid.BeginUpdate();
    column->FixedRows[static_cast<std::size_t>(r - 1)].Text = field->IsNull() ? std::string() : field->DisplayText();
    grid.EndUpdate();
  }
};

class TClearTotalsInGrid : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    // Only the option is cleared; the columns keep their FixedRows. A missing grid is no error
    // here, unlike in the other totals controllers.
    if (!params || !params->CheckValue("Грид")) return;
    if (TCoolGrid* grid = GridOf(params->Get_Value("Грид"))) grid->SetOptions(grid->Options() & ~kTotalsOption);
  }
};

// ---- selection -------------------------------------------------------------------------

bool NumericField(TField* f) {
  if (!f) return false;
  switch (f->DataType()) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: return true;
    default: return false;
  }
}

class TCoolGridCalcSelectionSumms : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TCoolGridCalcSelectionSumms", params, {"Грид", "Таблица"});
    TCoolGrid& grid = NeedGrid(params, "TCoolGridCalcSelectionSumms");
    // Without a selection the bottom titles are switched off and no sum is computed.
    if (!grid.HasSelection()) {
      grid.SetOptions(grid.Options() & ~kSelectionOption);
      return;
    }
    Ptr<ILayer> layer = NeedLayer(params, "Таблица", "TCoolGridCalcSelectionSumms");
    TCalcSumms sums(layer->GetData());
    {
      TLayoutBracket bracket(grid);
      std::vector<TColumn*> summed;
      for (TColumn* c : grid.ActiveColumns())
        if (c->BottomTitle.Visible && NumericField(c->Field())) {
          sums.AddField(c->FieldName);
          summed.push_back(c);
        }
      if (summed.empty()) return;
      if (Ptr<IParamValues> result = sums.CalcBySelectedRecords(grid.SelectedBookmarks()))
        for (TColumn* c : summed)
          if (result->CheckValue(c->FieldName))
            c->BottomTitle.Caption = FormatGridNumber(result->Get_Value(c->FieldName).AsDouble(), ",0.00");
    }
    grid.SetOptions(grid.Options() | kSelectionOption);
  }
};

class TGetSelectionValuesInGrid : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TGetSelectionValuesInGrid", params, {"Грид", "Поля"});
    TCoolGrid* grid = GridOf(params->Get_Value("Грид"));
    if (!grid) throw Exception("TGetSelectionValuesInGrid: в параметре Грид передан нулевой указатель");
    std::vector<std::string> names;
    for (const std::string& n : Split(params->Get_Value("Поля").AsString(), ',', true, true)) names.push_back(n);
    // An absent or clear separator becomes a comma, for rows as well as for fields.
    auto text = [&](const char* entry) {
      return params->CheckValue(entry) && !params->Get_Value(entry).IsClear() ? params->Get_Value(entry).AsString()
                                                                              : std::string(",");
    };
    const std::string fieldSep = text("РазделительПолей"), rowSep = text("РазделительСтрок");
    TStaticSet* data = grid->DataSet();
    std::vector<std::string> rows;
    auto readRow = [&](TStaticSet& ds) {
      std::vector<std::string> values;
      for (const std::string& name : names) {
        TField* f = ds.FindField(name);
        std::string v = f && !f->IsNull() ? f->AsString() : std::string();
        // Values holding a separator or a space are put in quotes: with commas, a b and 5 are
        // joined as "a b",5. A null or unknown field gives an empty value, so the later ones keep
        // their place.
        const bool quote = (!rowSep.empty() && v.find(rowSep) != std::string::npos) ||
                           (!fieldSep.empty() && v.find(fieldSep) != std::string::npos) ||
                           v.find(' ') != std::string::npos;
        values.push_back(quote ? "\"" + v + "\"" : v);
      }
      rows.push_back(Join(values, fieldSep));
    };
    if (data && data->Active()) {
      // Without a selection the current record alone is read; an empty dataset adds no row.
      if (grid->HasSelection()) grid->ForSelection(readRow);
      else if (!data->IsEmpty()) readRow(*data);
    }
    params->Set_Value("результат", Variant(Join(rows, rowSep)));
  }
};

// ---- change highlighting ---------------------------------------------------------------

class THighlightChangesInGrid : public TBaseObject, public virtual IController {
 public:
  Ptr<IObject> Clone() override { return Make<THighlightChangesInGrid>(); }
  void Perform(IParamValues* params) override {
    CheckRequiredParams("Применение стиля в соответствии с изменениями", params, {"Грид", "Слой"});
    const Variant g = params->Get_Value("Грид");
    if (g.IsClear()) return;
    TCoolGrid* grid = GridOf(g, true);
    Ptr<ILayer> layer = params->Get_Value("Слой").AsItf<ILayer>();
    if (!grid || !layer) return;
    // The stub is kept in place of the layer because the column handlers can outlive it; Check
    // asks LayerGone before reaching for the layer.
    stub_ = layer->GetLayerStub();
    TStaticSet* data = layer->GetData();
    if (!data || !data->FindField(kHistoryStatus)) return;
    hasStatus_ = true;
    Ptr<THighlightChangesInGrid> self(this);
    for (TColumn* c : grid->ActiveColumns()) {
      // The former handler is kept and runs first, so its drawing stays and the status colour goes
      // over it. The captured Ptr keeps this controller alive as long as the column holds the
      // handler.
      auto previous = c->OnGetDrawInfo;
      c->OnGetDrawInfo = [self, previous](TColumn* column, TCellDrawInfo& info) {
        if (previous) previous(column, info);
        self->Check(column, info);
      };
    }
  }

 private:
  void Check(TColumn*, TCellDrawInfo& info) {
    if (!hasStatus_ || !stub_ || stub_->LayerGone()) return;
    Ptr<ILayer> shown = stub_->GetLayer();
    bool history = false;
    // The history variable may sit in the context of the layer or of a layer above it, so the
    // search climbs by GetCaption and stops at the first hit.
    for (Ptr<ILayer> level = shown; level && !history; level = level->GetCaption()) {
      Ptr<IVariables> context = level->GetContextParams();
      history = context && context->Has(kHistoryData);
    }
    TField* status = shown && shown->GetData() ? shown->GetData()->FindField(kHistoryStatus) : nullptr;
    if (!history || !status || status->IsNull()) return;
    const int colour = ChangeStatusColor(status->AsInteger());
    // Negative means no colour, and the cell keeps the one it had.
    if (colour >= 0) info.Color = colour;
  }

  Ptr<ILayerStub> stub_;
  bool hasStatus_ = false;
};

}  // namespace

int ChangeStatusColor(int status) {
  switch (status) {
    case 1: return 0x9EEDEF;
    case 2: return 0x89EB7F;
    case 3: return 0x88AAF4;
    case 5: return 0x4040FF;
    default: return -1;
  }
}

Ptr<IController> NewGridTotalsController(const char* className) {
  // A null name is treated as empty and raises like an unknown one. The classes are local to this
  // unit, so a new one can be had from outside only through a line here.
  const std::string c = className ? className : "";
  if (c == "TShowTotalsLayerInGrid") return Make<TShowTotalsLayerInGrid>();
  if (c == "TUpdateTotalInGrid") return Make<TUpdateTotalInGrid>();
  if (c == "TClearTotalsInGrid") return Make<TClearTotalsInGrid>();
  if (c == "TCoolGridCalcSelectionSumms") return Make<TCoolGridCalcSelectionSumms>();
  if (c == "TGetSelectionValuesInGrid") return Make<TGetSelectionValuesInGrid>();
  if (c == "THighlightChangesInGrid") return Make<THighlightChangesInGrid>();
  throw EClassNotSupported(c);
}

}  // namespace vt
