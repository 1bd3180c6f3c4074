// The grid of the amendments table: title options and hints of the request
// and operation columns, the enabled state of the toolbar buttons for the
// current column, bold and highlighted totals, the identifiers of the
// selected records, the stack of detail levels, and the year selector that
// chooses the shown sum fields.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib/amendments/TruncTable.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/modifications/ModificationHelpers.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/ControlAdapters.h"
#include "platform/grid/Grid.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

// The grid of a "Грид" entry: a control view of the grid, the grid's
// adapter or the grid itself.
TCoolGrid* gridTruncGrid(IParamValues* params, const char* entry) {
  // The forms are tried in turn: the control of a view, the grid of an adapter, then the grid
  // object itself. A view that holds some other control is no error yet, it just falls through to
  // the next form. When none fits, the exception names the entry.
  const Variant v = params->Get_Value(entry);
  if (v.IsInterface()) {
    if (auto vc = Query<IViewControl>(v.AsInterface()))
      if (auto* g = dynamic_cast<TCoolGrid*>(vc->Get_Control())) return g;
    if (TCoolGrid* g = GridOfAdapter(v.AsInterface().get())) return g;
  }
  if (TCoolGrid* g = ObjectOf<TCoolGrid>(v)) return g;
  throw EBaseException("TCoolGrid", entry, "Invalid class typecast");
}

// The control of a control-view entry, of class C.
template <class C>
C* controlTruncGrid(const Variant& v, const char* what) {
  Ptr<IViewControl> vc = ItfCast<IViewControl>(v, "IViewControl");
  // A missing control and one of another class both give null here and raise below, so callers may
  // use the result without a test.
  auto* c = dynamic_cast<C*>(vc->Get_Control());
  if (!c) throw EBaseException(what, "", "Invalid class typecast");
  return c;
}

Ptr<ILayer> layerTruncGrid(IParamValues* params, const char* entry) {
  return ItfCast<ILayer>(params->Get_Value(entry), "ILayer");
}

// Never returns null: a layer without a description, or with one that has no fields part, raises
// with its alias. The result works like a cursor: Find, First and Next choose the field that the
// getters then read, so a getter's answer depends on the last move.
Ptr<ILayerFieldsDescription> fieldsTruncGrid(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> f = d ? d->GetFieldsDescription() : nullptr;
  if (!f) throw Exception("uTruncTable: у слоя " + layer.GetAlias() + " нет описания полей");
  return f;
}

// The result may be null, when the customizer does not offer these services; the two functions
// below rely on that case.
Ptr<ILayerCustomizerServices> servicesTruncGrid(ILayer& layer) {
  return Query<ILayerCustomizerServices>(Ptr<IInterface>(layer.GetCustomizer()));
}
// A layer that offers no customizer services is taken as allowing the insertion; a refusal has to
// come from the services themselves. Deletion below follows the same rule.
bool canInsertTruncGrid(ILayer& layer) {
  auto s = servicesTruncGrid(layer);
  return !s || s->CanInsertRecords();
}
bool canDeleteTruncGrid(ILayer& layer) {
  auto s = servicesTruncGrid(layer);
  return !s || s->CanDeleteRecords();
}

// The hint of a request or operation record: author and date of creation,
// of the last change, the note and the comment, lines joined by CR LF.
std::string recordHintTruncGrid(TStaticSet& data) {
  std::string out;
  // An absent field and a null one both read as an empty text, so the same code serves records
  // that lack some of these fields.
  auto text = [&](const char* name) -> std::string {
    TField* f = data.FindField(name);
    return f && !f->IsNull() ? f->DisplayText() : std::string();
  };
  auto line = [&](const std::string& s) { out += s + "\r\n"; };
  // The date depends on the author: a record with a creation date but no creator shows neither
  // line. The change date below is tied to its author in the same way.
  if (!text("CreaterUser").empty()) {
    line("Автор: " + text("CreaterUser"));
    line("Дата создания: " + text("CreateDate"));
  }
  if (!text("UpdaterUser").empty()) {
    line("Автор последних изменений: " + text("UpdaterUser"));
    line("Дата последнего изменения: " + text("UpdateDate"));
  }
  if (!text("Примечание").empty()) line("Примечание: " + text("Примечание"));
  if (!text("Комментарий").empty()) line("Комментарий: " + text("Комментарий"));
  // Drops the last CR LF, two characters. The test for an empty text is needed because size() is
  // unsigned and 0 - 2 would ask for a huge string.
  if (!out.empty()) out.resize(out.size() - 2);
  return out;
}

// ---- columns -------------------------------------------------------------------

class TPrepareColumnsInTruncTable : public TBaseObject, public virtual IController {
 public:
  // Dresses columns that are already in the grid and creates none. They are found by names built
  // from the shown sums and the identifiers the iterator yields: for sum "Сумма", request 3 and
  // operation 7 these are "Сумма_opd_7", "_oper_titleСумма_3" and "_mod3". A column the grid lacks
  // is skipped.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TPrepareColumnsInTruncTable", params,
                        {"Грид", kTruncTableParam, kTruncRequestsParam, kTruncBindingsParam, kTruncShownSumsParam});
    TCoolGrid* grid = gridTruncGrid(params, "Грид");
    Ptr<ILayer> table = layerTruncGrid(params, kTruncTableParam);
    Ptr<ILayer> requests = layerTruncGrid(params, kTruncRequestsParam);
    Ptr<ILayer> bindings = layerTruncGrid(params, kTruncBindingsParam);
    const std::vector<std::string> shown = Split(params->Get_Value(kTruncShownSumsParam).AsString(), ',');
    // The generated columns keep the widths they are described with, in
    // pixels: read as characters, as the grid reads a layer's own fields,
    // every block would be several screens wide.
    Ptr<ILayerFieldsDescription> fields = fieldsTruncGrid(*table);
    // Find puts the description on the column's field, and the two getters then read that field.
    // Fields below kTruncBase and those without a positive width keep the width the grid gave
    // them.
    for (TColumn* c : grid->ActiveColumns())
      if (fields->Find(c->FieldName) && fields->GetFieldPosition() >= kTruncBase && fields->GetWidth() > 0)
        c->Width = fields->GetWidth();
    auto it = Make<TTruncTableOperIterator>(table, requests, bindings);
    // lastRequest and first let the request column be set up once for a run of operations of the
    // same request. The separate flag is needed because an identifier of -1 would otherwise look
    // like a request already handled.
    std::int64_t lastRequest = -1;
    bool first = true;
    while (it->HasNext()) {
      Ptr<ITruncTableOperInfo> info = it->Next().AsItf<ITruncTableOperInfo>();
      for (const std::string& raw : shown) {
        const std::string f = Trim(raw);
        if (f.empty()) continue;
        if (TColumn* c = grid->ColumnByFieldName(f + "_opd_" + std::to_string(info->GetOperID()))) {
          // The three kinds of column get different title options: operation columns gain
          // wrapping, filtering and the field-column mark; the operation titles gain the first two
          // and lose the mark; request columns keep the mark and lose the other two. Automatic
          // width goes off for all three, in line with the described widths set above.
          c->Title.Options |= ctoWordWrap | ctoFiltered | ctoFieldColumn;
          c->Options &= ~static_cast<unsigned>(coAutoWidth);
          Ptr<ILayer> op = info->GetOperation();
          // Without data the hint is set to an empty text, so a hint from an earlier run does not
          // stay on the column.
          c->Title.Hint = op && op->GetData() ? recordHintTruncGrid(*op->GetData()) : std::string();
        }
        if (TColumn* c = grid->ColumnByFieldName("_oper_title" + f + "_" + std::to_string(info->GetModifID()))) {
          c->Title.Options = (c->Title.Options | ctoWordWrap | ctoFiltered) & ~static_cast<unsigned>(ctoFieldColumn);
          c->Options &= ~static_cast<unsigned>(coAutoWidth);
        }
      }
      if (first || info->GetModifID() != lastRequest) {
        if (TColumn* c = grid->ColumnByFieldName("_mod" + std::to_string(info->GetModifID()))) {
          c->Title.Options = (c->Title.Options | ctoFieldColumn) & ~static_cast<unsigned>(ctoWordWrap | ctoFiltered);
          c->Options &= ~static_cast<unsigned>(coAutoWidth);
          Ptr<ILayer> r = info->GetModification();
          c->Title.Hint = r && r->GetData() ? recordHintTruncGrid(*r->GetData()) : std::string();
        }
      }
      first = false;
      lastRequest = info->GetModifID();
    }
    // The table shows its rows, the request blocks and their sums; the
    // control result the grid set-up adds to every layer is not one of them.
    if (TColumn* c = grid->ColumnByFieldName("ControlMessage")) c->SetVisible(false);
    // The columns were changed directly, one by one, so the grid is told once after the last
    // change.
    grid->ColumnsChanged();
  }
};

// ---- buttons ---------------------------------------------------------------------

class TRefreshButtonsInTruncTable : public TBaseObject, public virtual IController {
 public:
  // Works in three stages: find the request R and operation O of the current column, collect the
  // rights from the document version, then turn both into one enabled state per button. The
  // version is optional; without it the buttons for adding and deleting stay disabled.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TRefreshButtonsInTruncTable", params, {kTruncTableParam, "ИмяПоля"});
    Ptr<ILayer> table = layerTruncGrid(params, kTruncTableParam);
    Ptr<ILayerFieldsDescription> fields = fieldsTruncGrid(*table);
    if (!fields->GetData())
      throw EStaticSetExpected("TRefreshButtonsInTruncTable", "Perform", "в FieldsDef.Data требуется TStaticSet");
    const int level = ParamPresent(params, "Уровень") ? params->Get_Value("Уровень").AsInt() : 0;
    const bool hasDetail = ParamPresent(params, "ЕстьДетализация") && params->Get_Value("ЕстьДетализация").AsBool();
    const std::string column = params->Get_Value("ИмяПоля").AsString();

    // Read-only flags by position (the description's data keyed by position).
    std::map<int, bool> byPosition;
    // emplace keeps the first field met at a position and ignores later ones. The loop runs the
    // description to its end, so it has to come before the lookups below, which place it on a
    // field again.
    for (fields->First(); !fields->GetEOF(); fields->Next())
      byPosition.emplace(fields->GetFieldPosition(), fields->GetReadOnly());

    int posO = 0, posR = 0;
    bool roO = false, roR = false;
    // The lookup leaves the description on the column it found, so position and read-only flag
    // must be taken before the next lookup moves it. For -1 they keep their starting values, 0 and
    // false.
    const std::int64_t O = GetOperIDByColumnName(*fields, column);
    if (O != -1) {
      posO = fields->GetFieldPosition();
      roO = fields->GetReadOnly();
    }
    const std::int64_t R = GetModifIDByColumnName(*fields, column);
    if (R != -1) {
      posR = fields->GetFieldPosition();
      roR = fields->GetReadOnly();
    }

    Ptr<ILayer> version = ParamPresent(params, "ВерсияДокумента") ? layerTruncGrid(params, "ВерсияДокумента") : nullptr;
    bool insV = version && canInsertTruncGrid(*version);
    bool accepted = false;
    // The version counts as accepted when its caption record has an AcceptDate. A missing caption,
    // closed or empty data, a missing field and a null date all count as not accepted.
    if (version) {
      Ptr<ILayer> caption = version->GetCaption();
      TStaticSet* cd = caption ? caption->GetData() : nullptr;
      TField* f = cd && cd->Active() && !cd->IsEmpty() ? cd->FindField("AcceptDate") : nullptr;
      accepted = f && !f->IsNull();
    }
    bool delV = false, insOp = false, delOp = false;
    // LocateInt stands last in the condition because it moves the version's cursor. From here on
    // the cursor is on request R, so the rights are asked, and the operations fetched, for that
    // request. If any part fails, delV, insOp and delOp stay false.
    if (R != -1 && O != -1 && version && version->GetData() && version->GetData()->LocateInt("ИД", R)) {
      delV = canDeleteTruncGrid(*version);
      insV = canInsertTruncGrid(*version);
      if (Ptr<ILayer> ops = version->GetDetail("Операции")) {
        // Deleting needs the operation to be found among those of the request, while adding needs
        // just the operations layer.
        if (ops->GetData() && ops->GetData()->LocateInt("ИД", O)) delOp = canDeleteTruncGrid(*ops);
        insOp = canInsertTruncGrid(*ops);
      }
    }
    auto exists = [&](int position) { return byPosition.count(position) > 0; };
    // exists has to be tested first: operator[] would add a missing position to the map with the
    // value false, which reads as writable.
    const bool prevWritable = exists(posO - kTruncOperStep) && !byPosition[posO - kTruncOperStep];
    const bool hasRecords = table->GetData() && table->GetData()->Active() && !table->GetData()->IsEmpty();
    const bool r = R != -1, o = O != -1;

    // Dividing a position by its step and taking the remainder by 100 gives the number of the
    // block, or of the operation in it. Moving left needs a number of at least 2: number 1 has
    // nothing before it, so the button is off, and number 2 turns it on. Moving right asks instead
    // whether a field exists one step further. Moving an operation also needs the request and the
    // operation to be writable.
    const std::pair<const char*, bool> rules[] = {
        {"Кнопка_ДобавитьПоправку", insV && !accepted},
        {"Кнопка_УдалитьПоправку", r && delV},
        {"Кнопка_ПоправкаВлево", r && (posR / kTruncBlockStep) % 100 > 1},
        {"Кнопка_ПоправкаВправо", r && exists(posR + kTruncBlockStep)},
        {"Кнопка_ПринятьПоправку", r},
        {"Кнопка_ОтменитьПоправку", r},
        {"Кнопка_ДобавитьОперацию", o && insOp},
        {"Кнопка_ДобавитьОперациюИндексации", o && insOp},
        {"Кнопка_ОперацияИндексации", o && insOp},
        {"Кнопка_УдалитьОперацию", o && delOp},
        {"Кнопка_ОперацияВлево", o && (posO / kTruncOperStep) % 100 >= 2 && !roR && !roO && prevWritable},
        {"Кнопка_ОперацияВправо", o && exists(posO + kTruncOperStep) && !roR && !roO},
        {"Кнопка_ОбновитьДанныеОперации", o && !roR && !roO},
        {"Кнопка_ДетализацияВниз", hasDetail && hasRecords},
        {"Кнопка_ДетализацияВверх", level > 0},
        {"Кнопка_ПринятьЗаявку", r && !roR},
        {"Кнопка_ОтменитьЗаявку", r},
    };
    // A button the caller did not pass is skipped, so a toolbar may have any part of this set. An
    // entry that is passed but holds another control raises.
    for (const auto& [name, enabled] : rules) {
      if (!ParamPresent(params, name)) continue;
      controlTruncGrid<TToolButton>(params->Get_Value(name), "TToolButton")->SetEnabled(enabled);
    }
  }
};

// ---- totals ------------------------------------------------------------------------

class TCheckDrawInfoForTotals : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TCheckDrawInfoForTotals", params, {"Грид"});
    TCoolGrid* grid = gridTruncGrid(params, "Грид");
    // The handler is a static function without state, so the columns do not depend on this
    // controller still existing when cells are drawn.
    for (TColumn* c : grid->ActiveColumns()) c->OnGetDrawInfo = &CheckDrawInfo;
    grid->ColumnsChanged();
  }

  // Per cell, the dataset standing on the drawn row.
  static void CheckDrawInfo(TColumn* column, TCellDrawInfo& info) {
    // Empty cells return early and keep their normal look, even in a highlighted row. Other cells
    // turn bold in whatever row they stand; the colours are added where _total_type is 2, and a
    // dataset without that field gets bold alone.
    TField* f = column->Field();
    if (!f || f->IsNull()) return;
    info.FontStyle |= fsBold;
    TField* total = f->DataSet() ? f->DataSet()->FindField("_total_type") : nullptr;
    if (total && !total->IsNull() && total->AsInteger() == 2) {
      info.Color = clHighlight;
      info.TextColor = clHighlightText;
    }
  }
};

// ---- selection ---------------------------------------------------------------------

class TGetIDListForSelectedRecords : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TGetIDListForSelectedRecords", params, {"Грид"});
    TCoolGrid* grid = gridTruncGrid(params, "Грид");
    std::vector<std::string> ids;
    // With no open data or no rows the walk is skipped and "СписокИД" is set to an empty text, so
    // the caller finds an answer in either case.
    if (grid->DataSet() && grid->DataSet()->Active() && !grid->DataSet()->IsEmpty())
      grid->ForSelection([&](TStaticSet& ds) { BMGetSelectionRecordID(ds, ids); });
    params->Set_Value("СписокИД", Variant(Join(ids, ",")));
  }

  static bool BMGetSelectionRecordID(TStaticSet& ds, std::vector<std::string>& ids) {
    TField* f = ds.FindField("ID");
    // A record without an identifier still adds an empty entry, so the list keeps one place per
    // visited record: 5, null and 9 give "5,,9".
    ids.push_back(f && !f->IsNull() ? f->AsString() : std::string());
    return true;
  }
};

// ---- detail levels -------------------------------------------------------------------

Ptr<IObject> cacheTruncGrid(IParamValues* params) {
  return ItfCast<IObject>(params->Get_Value("КэшСлоев"), "IObject");
}

// Goes one detail level down. The cache serves as a stack: "Модель" holds the layer now shown, and
// "Уровень0", "Уровень1" and so on hold the layers left above it. TDetailUpTruncTable takes them
// off again. The current depth is kept in the "Уровень" parameter, which the caller must carry
// from call to call.
class TDetailDownTruncTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TDetailDownTruncTable", params, {"КэшСлоев", "Уровень", "ИмяДетализации"});
    Ptr<IObject> cache = cacheTruncGrid(params);
    const int n = params->Get_Value("Уровень").AsInt();
    const std::string name = params->Get_Value("ИмяДетализации").AsString();
    Ptr<ILayer> model = ItfCast<ILayer>(cache->Get_PropValue("Модель"), "ILayer");
    // The detail is made before the cache is touched, so if it is missing the exception leaves the
    // stack as it was.
    Ptr<ILayer> detail = newDetail(*model, name);
    const std::string heads =
        ParamPresent(params, "СписокИДЗаголовков") ? Trim(params->Get_Value("СписокИДЗаголовков").AsString()) : "";
    // From the top level, a list of heading identifiers gathers the details of several records
    // into one layer. At deeper levels, or with an empty list, the detail of the current record is
    // used.
    if (n == 0 && !heads.empty()) {
      TStaticSet& d = *detail->GetData();
      // Rows the detail already holds are dropped first, so that what remains comes from the
      // listed records alone.
      d.EmptyDataSet();
      TStaticSet& m = *model->GetData();
      // LocateInt moves the model's cursor for each identifier, so the place is remembered here
      // and restored after the loop. The user's row is then still current when this layer is shown
      // again.
      const TBookmark back = m.GetBookmark();
      for (const std::string& raw : Split(heads, ',')) {
        std::int64_t id = 0;
        // Entries that are no whole number and identifiers the model does not have are passed over
        // silently: of "5,x,9" the 5 and the 9 are looked up. The cursor must stand on the found
        // record before newDetail, which reads the detail from there.
        if (!WholeInt(Trim(raw), id) || !m.LocateInt("ID", id)) continue;
        Ptr<ILayer> part = newDetail(*model, name);
        d.PumpData(*part->GetData(), usUnmodified);
      }
      m.GotoBookmark(back);
    }
    // From level 0 this stores the model as "Уровень0", makes the detail the new "Модель" and
    // returns level 1. The old model has to be stored under its level, or the way back up would be
    // lost.
    cache->Set_PropValue("Уровень" + std::to_string(n), Variant(Ptr<IInterface>(model)));
    cache->Set_PropValue("Модель", Variant(Ptr<IInterface>(detail)));
    params->Set_Value("Уровень", Variant(n + 1));
  }

 private:
  // A TLayer is asked through its longer GetDetail, other layers through the plain one. A null
  // result becomes an exception naming the layer and the detail, so callers can use the returned
  // layer at once.
  static Ptr<ILayer> newDetail(ILayer& model, const std::string& name) {
    auto* layer = dynamic_cast<TLayer*>(&model);
    Ptr<ILayer> d = layer ? layer->GetDetail(name, 2, false) : model.GetDetail(name);
    if (!d) throw Exception("TDetailDownTruncTable.Perform: у слоя " + model.GetAlias() + " нет детализации " + name);
    return d;
  }
  // Takes an optional minus and digits, at most 18 characters in all. Eighteen digits fit into 64
  // bits, so stoll cannot overflow; a lone minus is refused before it gets there.
  static bool WholeInt(const std::string& s, std::int64_t& out) {
    if (s.empty() || s.size() > 18) return false;
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (std::size_t k = i; k < s.size(); ++k)
      if (s[k] < '0' || s[k] > '9') return false;
    out = std::stoll(s);
    return true;
  }
};

// Undoes one step down. The level must be at least 1, which is also when
// TRefreshButtonsInTruncTable enables the up button.
class TDetailUpTruncTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TDetailUpTruncTable", params, {"КэшСлоев", "Уровень"});
    Ptr<IObject> cache = cacheTruncGrid(params);
    const int n = params->Get_Value("Уровень").AsInt();
    const std::string key = "Уровень" + std::to_string(n - 1);
    // The stored layer is read before its slot is cleared. From level 1 the layer in "Уровень0"
    // becomes "Модель" again, the slot turns null and the level returns to 0, so the detail that
    // was shown is no longer held by the cache.
    const Variant upper = cache->Get_PropValue(key);
    cache->Set_PropValue(key, Variant::Null());
    cache->Set_PropValue("Модель", upper);
    params->Set_Value("Уровень", Variant(n - 1));
  }
};

// ---- linear data -------------------------------------------------------------------------

class TRecalcSummsInLinearData : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    // Missing parameters are still reported, although nothing is recalculated afterwards.
    CheckRequiredParams("TRecalcSummsInLinearData", params, {kTruncTableParam, "Грид"});
    Ptr<ILayer> table = layerTruncGrid(params, kTruncTableParam);
    TCoolGrid* grid = gridTruncGrid(params, "Грид");
    RecalcOnInsertDeleted(*table, *grid);
  }

 private:
  // The linear data keeps no totals of its own to recalculate.
  static void RecalcOnInsertDeleted(ILayer&, TCoolGrid&) {}
};

// ---- year selector -------------------------------------------------------------------------

class TSetUpYearSelector : public TBaseObject, public virtual IController {
 public:
  // Fills the selector with the sum fields the layer really has and starts with all of them
  // chosen. TSetYear later reads the numbers written here, so both must be given the same list of
  // all sums in the same order.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetUpYearSelector", params,
                        {"БазовыйГод", "КоличествоЛетПланирования", "ГодПланирования", "ОбъектВыбора", "Слой",
                         kTruncAllSumsParam});
    TButtonEdit* edit = controlTruncGrid<TButtonEdit>(params->Get_Value("ОбъектВыбора"), "TButtonEdit");
    Ptr<ILayerFieldsDescription> fields = fieldsTruncGrid(*layerTruncGrid(params, "Слой"));
    const std::vector<std::string> all = Split(params->Get_Value(kTruncAllSumsParam).AsString(), ',');
    std::vector<std::string> found;
    for (std::size_t i = 0; i < all.size(); ++i) {
      const std::string f = Trim(all[i]);
      // The name is compared once more after Find, so a field is accepted on an exact match alone.
      if (f.empty() || !fields->Find(f) || fields->GetFieldName() != f) continue;
      // The number is the place in the full list, not among the fields found. With
      // "Сумма,Сумма1,Сумма2" and no Сумма1 in the layer, the items end in =1 and =3, and the
      // shown sums are "Сумма,Сумма2".
      edit->Items.push_back(fields->GetDisplayLabel() + "=" + std::to_string(i + 1));
      found.push_back(f);
    }
    edit->SetText(Join(edit->Items, ","));
    params->Set_Value(kTruncShownSumsParam, Variant(Join(found, ",")));
  }
};

class TSetYear : public TBaseObject, public virtual IController {
 public:
  // Turns the selector's text back into field names. With "Сумма,Сумма1,Сумма2" as all sums, a
  // text whose pieces end in =3 and =1 gives the values 3 and 1 and the result "Сумма,Сумма2".
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetYear", params, {"ОбъектВыбора", "Слой", kTruncAllSumsParam});
    TButtonEdit* edit = controlTruncGrid<TButtonEdit>(params->Get_Value("ОбъектВыбора"), "TButtonEdit");
    const std::vector<std::string> all = Split(params->Get_Value(kTruncAllSumsParam).AsString(), ',');
    std::vector<std::string> chosen;
    for (const std::string& c : Split(edit->Text(), ','))
      if (!c.empty()) chosen.push_back(c);
    std::vector<int> values;
    for (const std::string& c : chosen) {
      // The last equals sign is taken, so a label may contain one itself. A piece without the sign
      // is read as a number as a whole.
      const std::size_t eq = c.rfind('=');
      const std::string v = Trim(eq == std::string::npos ? c : c.substr(eq + 1));
      std::int64_t n = 0;
      // Raised before any parameter is written, so a bad entry leaves the earlier choice of sums
      // in place.
      if (!wholeTruncYear(v, n)) throw Exception("TSetYear.Perform: \"" + v + "\" не целое число");
      values.push_back(static_cast<int>(n));
    }
    std::vector<std::string> result;
    // The outer loop runs over all sums, so the result follows their order and not the order of
    // choice. Numbers start at 1; one that is 0 or beyond the list matches no field and drops out.
    for (std::size_t i = 0; i < all.size(); ++i)
      for (int v : values)
        if (v == static_cast<int>(i) + 1) result.push_back(Trim(all[i]));
    params->Set_Value(kTruncShownSumsParam, Variant(Join(result, ",")));
    params->Set_Value("Текст", Variant(Join(chosen, ",")));
    params->Set_Value("Обработано", Variant(true));
  }

 private:
  // Nine digits at most, so the largest value, 999999999, still fits the int the caller casts it
  // to. Signs are refused.
  static bool wholeTruncYear(const std::string& s, std::int64_t& out) {
    if (s.empty() || s.size() > 9) return false;
    for (char ch : s)
      if (ch < '0' || ch > '9') return false;
    out = std::stoll(s);
    return true;
  }
};

// The returned maker captures nothing and creates a new controller on each call, so no state is
// shared between uses.
template <class T>
TTruncTableControllerMaker makerTruncGrid() {
  return [] { return Ptr<IController>(Make<T>()); };
}

// Registration runs while static objects are initialised: the comma operator makes the calls in
// order and the last operand supplies the value. The constant exists for this effect, so a new
// controller of this kind needs its line here to be found by name.
const bool kRegisteredTruncGrid =
    (SetTruncTableControllerClass("TPrepareColumnsInTruncTable", makerTruncGrid<TPrepareColumnsInTruncTable>()),
     SetTruncTableControllerClass("TRefreshButtonsInTruncTable", makerTruncGrid<TRefreshButtonsInTruncTable>()),
     SetTruncTableControllerClass("TCheckDrawInfoForTotals", makerTruncGrid<TCheckDrawInfoForTotals>()),
     SetTruncTableControllerClass("TGetIDListForSelectedRecords", makerTruncGrid<TGetIDListForSelectedRecords>()),
     SetTruncTableControllerClass("TDetailDownTruncTable", makerTruncGrid<TDetailDownTruncTable>()),
     SetTruncTableControllerClass("TDetailUpTruncTable", makerTruncGrid<TDetailUpTruncTable>()),
     SetTruncTableControllerClass("TRecalcSummsInLinearData", makerTruncGrid<TRecalcSummsInLinearData>()),
     SetTruncTableControllerClass("TSetUpYearSelector", makerTruncGrid<TSetUpYearSelector>()),
     SetTruncTableControllerClass("TSetYear", makerTruncGrid<TSetYear>()), true);

}  // namespace
}  // namespace vt
