// General limits of the amendments table and the small limits grid with its
// two toolbar buttons (show or hide, refresh) on the table's screen.

#include "lib/amendments/TruncTableLimits.h"

#include <QPointer>
#include <QWidget>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib/amendments/TruncTable.h"
#include "lib/amendments/TruncTableData.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "lib/modifications/ModificationHelpers.h"
#include "lib/screens/ButtonViews.h"
#include "lib/screens/GridViews.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Layout.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

// The add controller sets these names and the delete controller searches by them, so both sides
// have to share the constants. The column hider also recognises its grid by kLimitsGridName.
constexpr const char* kLimitsGridName = "CoolGridLimits";
constexpr const char* kLimitsButtonName = "buttonLimits";
constexpr const char* kRefreshButtonName = "buttonRefresh";
constexpr const char* kLimitsArea = "ОстаткиОбласть";
constexpr const char* kButtonsArea = "ОбластьКнопок";
constexpr const char* kClickEvent = "Клик";

// Makes a new, still unopened layer for the alias. A failed creation and a null result both throw,
// so callers use the returned pointer without testing it.
Ptr<ILayer> layerByAliasLimits(const std::string& alias) {
  Ptr<ILayer> layer;
  if (!ObjectFactory().CreateObjectGetItf<ILayer>(alias, layer) || !layer)
    throw Exception("TTruncTableLimitManager: слой не найден: " + alias);
  return layer;
}

// The plan year of a contextual property in the layer's extended context.
std::string planYearLimits(ILayer& layer, const std::string& property) {
  // The property goes in as a placeholder in angle brackets, and ReplaceConstsInText rewrites the
  // string in place. The function returns whatever text stands there afterwards.
  std::string text = "<" + property + ">";
  Ptr<IVariables> context;
  if (auto* l = dynamic_cast<TLayer*>(&layer)) context = l->GetExtendedContext();
  // Only a TLayer has an extended context. Other layers, or a TLayer whose extended context is
  // null, fall back to the plain context parameters.
  if (!context) context = layer.GetContextParams();
  ReplaceConstsInText(text, Variant(Ptr<IInterface>(context)));
  return text;
}

// A year as a constant of the grouping's expression: a number as it
// stands, anything else as quoted text (never as an expression).
std::string yearConstLimits(const std::string& year) {
  // At most nine characters, all digits, pass as a number: 2025 stays 2025. Empty text becomes ''
  // and "2025 г" becomes '2025 г'.
  bool digits = !year.empty() && year.size() < 10;
  for (char c : year) digits = digits && c >= '0' && c <= '9';
  if (digits) return year;
  std::string q = "'";
  // Doubling inner quotes keeps the text inside one literal: a'b becomes 'a''b'.
  for (char c : year) q += c == '\'' ? std::string("''") : std::string(1, c);
  return q + "'";
}

}  // namespace

// ---- the limit manager -----------------------------------------------------------

TTruncTableLimitManager::TTruncTableLimitManager(Ptr<ILayer> table, Ptr<ILayer> requests, Ptr<ILayer> limits,
                                                 Ptr<ILayer> operationsDef) {
  // The basis cursor lists layer aliases with their basis types. The table's own row gives the
  // type of this manager, and the other rows give the layers that go with it. A table missing from
  // the list is an error.
  Ptr<ILayer> cursor = layerByAliasLimits(kBasisCursorAlias);
  cursor->Open(nullptr, false);
  TStaticSet& c = *cursor->GetData();
  const std::string alias = table->GetAlias();
  if (!c.Locate("СлойАлиас", Variant(alias)))
    throw Exception("Не могу найти слой в списке курсора по базисам: " + alias);
  modifs_ = std::move(requests);
  // The type must be read before byType runs, because byType moves the same cursor away from the
  // table's row.
  type_ = c.FieldByName("ТипБазиса")->AsInteger();
  // Returns null when the cursor has no row of that type. The layer is only created here; opened()
  // opens it when a getter first asks for it.
  auto byType = [&](int type) -> Ptr<ILayer> {
    if (!c.LocateInt("ТипБазиса", type)) return nullptr;
    return layerByAliasLimits(c.FieldByName("СлойАлиас")->AsString());
  };
  // A missing context, a missing entry and an empty value all give 0, which opened() takes as "no
  // version to pass".
  auto versionOf = [&]() {
    Ptr<IVariables> ctx = table->GetContextParams();
    const Variant v = ctx && ctx->Has("$Version.Сборка") ? ctx->Value("$Version.Сборка") : Variant::Null();
    return v.IsClear() ? 0 : v.AsInt();
  };
  // The table takes the slot of its own type, and the two other slots are filled from the cursor.
  // For types other than 0 and 2 only the requests and the type are stored, so the calculation has
  // no expense, result or operations layer to work with.
  if (type_ == 0) {
    result_ = std::move(limits);
    expence_ = table;
    opersDef_ = std::move(operationsDef);
    receiving_ = byType(1);
    source_ = byType(2);
    version_ = versionOf();
  } else if (type_ == 2) {
    result_ = std::move(limits);
    source_ = table;
    opersDef_ = std::move(operationsDef);
    expence_ = byType(0);
    receiving_ = byType(1);
    version_ = versionOf();
  }
}

void TTruncTableLimitManager::DoFinalize() {
  modifs_ = result_ = opersDef_ = expence_ = receiving_ = source_ = nullptr;
  TBaseObject::DoFinalize();
}

// Opens a layer on first use and applies the accepted requests to it. A layer with active data
// comes back as it is, so later calls do not apply the same requests again. A null layer is
// returned as null.
Ptr<ILayer> TTruncTableLimitManager::opened(Ptr<ILayer>& layer) {
  if (!layer || (layer->GetData() && layer->GetData()->Active())) return layer;
  Ptr<IVariables> vars = CoVariables::Create();
  if (version_ != 0) vars->SetValue("$Version.Сборка", Variant(version_));
  layer->Open(vars, false);
  ApplyModifsToLayer(layer);
  return layer;
}

// In each of these getters the layer whose type matches the table's is returned untouched: it is
// the table on the screen, with its own data and state. The others pass through opened().
Ptr<ILayer> TTruncTableLimitManager::GetExpence() { return type_ == 0 ? expence_ : opened(expence_); }
Ptr<ILayer> TTruncTableLimitManager::GetReceiving() { return type_ == 1 ? receiving_ : opened(receiving_); }
Ptr<ILayer> TTruncTableLimitManager::GetSource() { return type_ == 2 ? source_ : opened(source_); }

// Collects the accepted requests of one project and has the apply controller work them into the
// layer. Without a requests layer, or with its data inactive, the layer stays as it was opened.
void TTruncTableLimitManager::ApplyModifsToLayer(const Ptr<ILayer>& layer) {
  if (!modifs_ || !layer) return;
  TStaticSet* m = modifs_->GetData();
  if (!m || !m->Active()) return;
  // The project: the requests' own "Проект_ИД"; requests that do not carry
  // it take the project of their amendment ("Поправка_ИД") in the register.
  TField* projectField = m->FindField("Проект_ИД");
  // Searched for only when the direct project field is missing, so at most one of the two pointers
  // is set, and projectOfCurrent picks its way by them.
  TField* amendmentField = projectField ? nullptr : m->FindField("Поправка_ИД");
  // Filled once from the register, so that the loop over the requests needs only a map lookup per
  // row.
  std::map<std::string, Variant> projectOfAmendment;
  if (amendmentField) {
    Ptr<ILayer> amendments = layerByAliasLimits("РеестрПоправок.ПоправкиКЗакону.Поправки");
    amendments->Open(nullptr, false);
    TStaticSet& a = *amendments->GetData();
    for (a.First(); !a.Eof(); a.Next())
      projectOfAmendment[a.FieldByName("ИД")->AsString()] = a.FieldByName("Проект_ИД")->Value();
  }
  // Reads the row the requests cursor stands on at the time of the call. A request whose amendment
  // is not in the register has a null project.
  auto projectOfCurrent = [&]() -> Variant {
    if (projectField) return projectField->Value();
    if (!amendmentField) return Variant::Null();
    auto it = projectOfAmendment.find(amendmentField->AsString());
    return it == projectOfAmendment.end() ? Variant::Null() : it->second;
  };
  // The project is read from the current row next, so there has to be one.
  if (m->IsEmpty()) return;
  // The row current on entry decides the project, so this must be read before the loop moves the
  // cursor.
  const Variant project = projectOfCurrent();
  // Without a project there is nothing of it to apply.
  if (project.IsClear()) return;
  std::vector<std::string> ids;
  // The requests may be shown on the screen, so bound controls are switched off during the scan
  // and the cursor is put back afterwards. Both exits, normal and by exception, must restore the
  // two.
  m->DisableControls();
  const TBookmark back = m->IsEmpty() ? TBookmark() : m->GetBookmark();
  try {
    TField* accept = m->FindField("AcceptDate");
    TField* id = m->FindField("ИД");
    for (m->First(); !m->Eof(); m->Next()) {
      // For example, with project 7 current, an accepted request of project 8 is passed over, and
      // so is a request of project 7 without an accept date.
      if (!(projectOfCurrent() == project)) continue;
      // A set without the accept date or the identifier field yields no identifiers, and the
      // method then ends without applying anything.
      if (accept && id && !accept->IsNull()) ids.push_back(id->AsString());
    }
  } catch (...) {
    if (!m->IsEmpty()) m->GotoBookmark(back);
    m->EnableControls();
    throw;
  }
  if (!m->IsEmpty()) m->GotoBookmark(back);
  m->EnableControls();
  // Returning here means the apply controller is needed only when there is something to apply.
  if (ids.empty()) return;
  Ptr<IController> apply = CreateController(kApplyAcceptedModificationsName);
  if (!apply) throw Exception("TTruncTableLimitManager.ApplyModifsToLayer: нет контроллера " +
                              std::string(kApplyAcceptedModificationsName));
  // The identifiers are requests: they go as the requests' list.
  Ptr<IParamValues> bag = NewParams({{"Документ.ИД", project},
                                     {"Слой", Variant(Ptr<IInterface>(layer))},
                                     {"Заявки.Список", Variant(Join(ids, ","))}});
  apply->Perform(bag.get());
}

// ---- general limits ----------------------------------------------------------------

void TCalcGeneralLimitsController::DoFinalize() {
  manager_ = nullptr;
  TBaseObject::DoFinalize();
}

// Rebuilds the limits from nothing: each plan year gets its totals of income, sources and
// expenses, and the remainder is then worked out row by row. Without a manager the call does
// nothing.
void TCalcGeneralLimitsController::Perform(IParamValues*) {
  if (!manager_) return;
  // Tested before the getters are called, since they open layers and apply requests.
  if (manager_->BasisType() == 1)
    throw Exception("TCalcGeneralLimitsController.Perform: общие остатки не считаются для таблицы базиса типа 1 "
                    "(доходы)");
  Ptr<ILayer> opersDef = manager_->GetOpersDef(), modifs = manager_->GetModifs();
  Ptr<ILayer> expence = manager_->GetExpence(), receiving = manager_->GetReceiving();
  Ptr<ILayer> source = manager_->GetSource(), result = manager_->GetResult();
  // Income and sources are not required: a missing one is skipped when grouping, and its total
  // counts as zero in the remainder.
  if (!expence || !result || !opersDef)
    throw Exception("TCalcGeneralLimitsController.Perform: не заданы слои расходов, остатков или описаний операций");
  // Turns a missing layer or missing data into an exception that names the place, so the code
  // below can work with references.
  auto dataOf = [](const Ptr<ILayer>& l, const char* what) -> TStaticSet& {
    TStaticSet* d = l ? l->GetData() : nullptr;
    if (!d) throw EStaticSetExpected("TCalcGeneralLimitsController", "Perform", std::string("в ") + what + " требуется TStaticSet");
    return *d;
  };
  TStaticSet& e = dataOf(expence, "Table.Data");
  TStaticSet& r = dataOf(result, "Result.Data");
  // Years and sum fields are paired by index: years[1] belongs to "Сумма1". The order of both
  // arrays must stay the same.
  const std::string years[3] = {planYearLimits(*expence, "Квилл.ПлановыйГод"),
                                planYearLimits(*expence, "Квилл.ПлановыйГод1"),
                                planYearLimits(*expence, "Квилл.ПлановыйГод2")};
  const char* sums[3] = {"Сумма", "Сумма1", "Сумма2"};
  // Clears the rows of the previous calculation, so that a refresh does not group on top of them.
  r.EmptyDataSet();
  // Every way out from here on must reach EndUpdates, which is why it stands both in the catch
  // block and at the end.
  expence->BeginUpdates();
  try {
    // The sums mapping of the expense layer.
    TStaticSet& defs = dataOf(opersDef, "OpersDef.Data");
    std::string mapping;
    bool found = false;
    if (defs.Locate("АлиасСлоя", Variant(expence->GetAlias()))) {
      // The parameters are a detail of the operations layer, so they are fetched after the cursor
      // has found the row of the expense layer.
      Ptr<ILayer> params = opersDef->GetDetail("Параметры");
      TStaticSet* p = params ? params->GetData() : nullptr;
      if (p && p->Locate("ИмяПараметра", Variant(std::string("Маппинг.Параметры")))) {
        mapping = p->FieldByName("ЗначениеПараметра")->AsString();
        // The flag tells a missing parameter from an empty one. A missing one throws, while an
        // empty mapping goes on with no items and leaves the result without rows.
        found = true;
      }
    }
    if (!found) throw Exception("не могу получить маппинг полей сумм для слоя: " + expence->GetAlias());
    // The last operation of the table's blocks (0: none).
    std::int64_t last = 0;
    // Runs through all operations just to keep the identifier of the last one, which is part of
    // the name of the running-sum columns.
    auto it = Make<TTruncTableOperIterator>(expence, modifs, opersDef);
    while (it->HasNext()) last = it->Next().AsItf<ITruncTableOperInfo>()->GetOperID();
    it->Finalize();
    // Pairs of an expense column and a year index; the index -1 marks a column to leave out.
    std::vector<std::pair<std::string, int>> items;
    int place = 0;
    // The part left of "=" is the field name. With no operations, "Сумма=a, Сумма1=b" gives
    // (Сумма, 0) and (Сумма1, 1).
    for (const std::string& raw : Split(mapping, ',')) {
      const std::string item = Trim(raw);
      if (item.empty()) continue;
      const std::size_t eq = item.find('=');
      const std::string f = Trim(eq == std::string::npos ? item : item.substr(0, eq));
      // Every non-empty item takes a place, even if its column is left out later, so the following
      // items keep their years. Empty items take none: in "A,,B" the field B has place 1.
      const int i = place++;
      if (last == 0) {
        items.emplace_back(f, i);
      } else {
        // With the last operation 15, the field "Сумма" is looked up as "_op_sumСумма_15". If the
        // expense data lacks that column, the item is marked -1 instead of falling back to the
        // plain field.
        const std::string running = "_op_sum" + f + "_" + std::to_string(last);
        if (e.FindField(running)) items.emplace_back(running, i);
        else items.emplace_back(f, -1);
      }
    }
    for (const auto& [column, i] : items) {
      // Only three years are known, so a fourth mapped field is ignored. For a skipped item,
      // income and sources are not grouped either.
      if (i < 0 || i > 2) continue;
      const std::string y = "Год=" + yearConstLimits(years[i]);
      auto group = [&](ILayer* from, const std::string& target, const std::string& field) {
        TStaticSet* d = from ? from->GetData() : nullptr;
        // Only fields of the source are summed: a mapping's name is never
        // taken as an expression.
        if (!d || !d->Active() || !d->FindField(field)) return;
        // For the year 2026 and index 1 the income description reads
        // "default=false;keys=Год;Год=2026;Доходы=Sum(Сумма1)". All three calls for a year give
        // the same key, because the remainder below needs the three totals in one row.
        r.GroupData(d, "default=false;keys=Год;" + y + ";" + target + "=Sum(" + field + ")");
      };
      // Income and sources are read from the fixed sum fields, while expenses use the mapped
      // column, which may be a running sum of the last operation.
      group(receiving.get(), "Доходы", sums[i]);
      group(source.get(), "Источники", sums[i]);
      group(expence.get(), "Расходы", column);
    }
    if (!items.empty()) {
      for (r.First(); !r.Eof(); r.Next()) {
        // A missing or null total counts as zero. Income 100, sources 20 and expenses 90 leave 30;
        // without the income the result is -70, and negative remainders are stored as they are.
        auto num = [&](const char* n) {
          TField* f = r.FindField(n);
          return f && !f->IsNull() ? f->AsFloat() : 0.0;
        };
        r.Edit();
        r.FieldByName("Остаток")->SetAsFloat(num("Доходы") + num("Источники") - num("Расходы"));
        r.Post();
      }
      r.First();
    }
  } catch (...) {
    expence->EndUpdates();
    throw;
  }
  expence->EndUpdates();
}

namespace {

// ---- the limits grid on the screen ----------------------------------------------------

// The control of a control view.
template <class C>
C* controlOfLimits(const Ptr<IView>& view) {
  // Gives null both for a view that has no control and for a control of another class, so callers
  // have to test the result.
  auto vc = Query<IViewControl>(Ptr<IInterface>(view));
  return vc ? dynamic_cast<C*>(vc->Get_Control()) : nullptr;
}

// Holds the grid's view and the button itself, not the button's view: the
// view's click delegate holds this controller, and a reference back would
// keep both alive when the screen goes without removing the grid.
class TShowHideLimitsGridController : public TBaseObject, public virtual IController {
 public:
  TShowHideLimitsGridController(Ptr<IView> grid, const Ptr<IView>& button)
      : grid_(std::move(grid)), button_(widgetOfLimits(button)) {}
  // The height of the grid's area is the only state of the toggle: below 2 counts as hidden and
  // opens to 90, anything else closes to 0. No separate flag has to be kept in step.
  void Perform(IParamValues*) override {
    auto* grid = controlOfLimits<TControl>(grid_);
    // The button may be gone before the grid. The QPointer is then null, and the area still
    // toggles without the picture being changed.
    auto* button = button_ ? dynamic_cast<TToolButton*>(TControl::ExactOf(button_.data())) : nullptr;
    if (!grid) return;
    // The height is set on the parent, so the place around the grid collapses too. A grid without
    // a parent is resized itself.
    TControl* area = grid->Parent() ? static_cast<TControl*>(grid->Parent()) : grid;
    if (area->Height() < 2) {
      area->SetHeight(90);
      grid->SetWidth(465);
      if (button) button->SetImageIndex(0);
    } else {
      area->SetHeight(0);
      // Picture 2 goes with the hidden state and 0 with the shown one; the button is created with
      // 2 to match.
      if (button) button->SetImageIndex(2);
    }
  }

 protected:
  void DoFinalize() override {
    grid_ = nullptr;
    button_ = nullptr;
    TBaseObject::DoFinalize();
  }

 private:
  // A QPointer turns null by itself when Qt destroys the widget, so the controller never holds a
  // dangling button.
  static QPointer<QWidget> widgetOfLimits(const Ptr<IView>& view) {
    auto* c = controlOfLimits<TControl>(view);
    return QPointer<QWidget>(c ? c->Widget() : nullptr);
  }
  Ptr<IView> grid_;
  QPointer<QWidget> button_;
};

// Three faces of the one view passed in the parameters. The owner is a plain pointer that keeps
// nothing alive, and it is null if the view's control is not a TWinControl.
struct TLimitsViewParts {
  Ptr<ICompositeView> views;
  Ptr<ILayoutContainer> layout;
  TWinControl* owner = nullptr;
};

TLimitsViewParts partsOfLimitsView(IParamValues* params) {
  const Variant v = params->Get_Value("Представление");
  TLimitsViewParts p;
  p.views = ItfCast<ICompositeView>(v, "ICompositeView");
  p.layout = ItfCast<ILayoutContainer>(v, "ILayoutContainer");
  p.owner = dynamic_cast<TWinControl*>(ItfCast<IViewControl>(v, "IViewControl")->Get_Control());
  return p;
}

// The sender is passed along only so that the error carries the class name of the calling
// controller.
Ptr<ILayoutControl> layoutOfLimits(const Ptr<IView>& view, IObject* sender, const char* what) {
  auto lc = Query<ILayoutControl>(Ptr<IInterface>(view));
  if (!lc)
    throw EBaseException(ClassNameOf(sender), "Perform",
                         std::string("Не удалось получить интерфейс ILayoutControl от ") + what);
  return lc;
}

Ptr<IView> appendButtonLimits(TLimitsViewParts& p, IObject* sender, const char* name, TToolButtonStyle style,
                              int image, const char* hint, const Ptr<IController>& click) {
  auto* button = NewControl<TToolButton>(p.owner);
  // A caption too: the picture alone says nothing without the screen's
  // image list.
  button->SetCaption("Обновить остатки");
  button->SetName(name);
  // The width comes from the size hint, so the caption has to be set before this line.
  button->SetWidth(button->Widget()->sizeHint().width());
  button->SetStyle(style);
  button->SetHint(hint);
  button->SetShowHint(true);
  button->SetImageIndex(image);
  Ptr<IView> view = Make<TToolButtonView>(button, true);
  view->Set_Name(name);
  p.views->AddView(view);
  Ptr<ILayoutControl> lc = layoutOfLimits(view, sender, "toolButtonView");
  // The click is connected before the button is placed in the layout, so it already has its
  // handler when it appears there.
  view->Get_EventedObject()->ConnectController(kClickEvent, click);
  p.layout->AddControl(lc, kButtonsArea);
  return view;
}

// AppendButtonShowLimits and AppendButtonRefreshLimits.
Ptr<IView> AppendButtonShowLimits(TLimitsViewParts& p, IObject* sender, const Ptr<IView>& grid) {
  // The controller needs the button's view, made first.
  auto* button = NewControl<TToolButton>(p.owner);
  button->SetCaption("Остатки");
  button->SetName(kLimitsButtonName);
  button->SetWidth(button->Widget()->sizeHint().width());
  button->SetStyle(tbsCheck);
  button->SetHint("показать/скрыть остатки");
  button->SetShowHint(true);
  button->SetImageIndex(2);
  Ptr<IView> view = Make<TToolButtonView>(button, true);
  view->Set_Name(kLimitsButtonName);
  p.views->AddView(view);
  Ptr<ILayoutControl> lc = layoutOfLimits(view, sender, "toolButtonView");
  // The controller takes the button's widget out of the view in its constructor, so it cannot be
  // made before the view, as the shared helper would require.
  view->Get_EventedObject()->ConnectController(kClickEvent, Make<TShowHideLimitsGridController>(grid, view));
  p.layout->AddControl(lc, kButtonsArea);
  return view;
}

// The click controller keeps the manager, so repeated refreshes work with the same layers,
// including those the manager has already opened.
Ptr<IView> AppendButtonRefreshLimits(TLimitsViewParts& p, IObject* sender, Ptr<TTruncTableLimitManager> manager) {
  return appendButtonLimits(p, sender, kRefreshButtonName, tbsButton, 1, "обновить остатки",
                            Make<TCalcGeneralLimitsController>(std::move(manager)));
}

// The limits grid shows the years and their limits: each set-up of the
// limits layer's grid hides the control result that the set-up adds to
// every layer. Other grids of the layer keep it.
class THideLimitsControlColumn : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    auto* grid = params ? ObjectOf<TCoolGrid>(params->Get_Value("Грид")) : nullptr;
    if (!grid || grid->Name() != kLimitsGridName) return;
    if (TColumn* c = grid->ColumnByFieldName("ControlMessage")) {
      c->SetVisible(false);
      grid->ColumnsChanged();
    }
  }
};

class TAddLimitsGridController : public TBaseObject, public virtual IController {
 public:
  // The order matters: the grid's view comes first because the show button's controller needs it,
  // and the manager comes before the refresh button that uses it.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TAddLimitsGridController", params,
                        {"Представление", kTruncRequestsParam, kTruncTableParam, "ОбщиеОстатки", "Операции"});
    TLimitsViewParts p = partsOfLimitsView(params);
    auto* grid = NewControl<TCoolGrid>(p.owner, kLimitsGridName);
    Ptr<IView> gridView = Make<TCoolGridView>(grid, true);
    gridView->Set_Name(kLimitsGridName);
    p.views->AddView(gridView);
    Ptr<ILayoutControl> lc = layoutOfLimits(gridView, this, "cgLimitsView");
    p.layout->AddControl(lc, kLimitsArea);
    // Hands the new view back to the caller through the parameters. The delete controller later
    // looks for an entry of the same name among its references.
    params->Set_Value("ОстаткиГрид", Variant(Ptr<IInterface>(gridView)));
    AppendButtonShowLimits(p, this, gridView);
    // The order is table, requests, limits, operations. All four have the same type, so the
    // compiler would not notice two of them swapped.
    auto manager = Make<TTruncTableLimitManager>(
        ItfCast<ILayer>(params->Get_Value(kTruncTableParam), "ILayer"),
        ItfCast<ILayer>(params->Get_Value(kTruncRequestsParam), "ILayer"),
        ItfCast<ILayer>(params->Get_Value("ОбщиеОстатки"), "ILayer"),
        ItfCast<ILayer>(params->Get_Value("Операции"), "ILayer"));
    AppendButtonRefreshLimits(p, this, manager);
    // The event belongs to the limits layer, not to the grid, which is why the handler has to
    // check which grid it was called for.
    ItfCast<ILayer>(params->Get_Value("ОбщиеОстатки"), "ILayer")
        ->ConnectController("ПослеНастройкиГрида", Make<THideLimitsControlColumn>());
  }
};

class TDeleteLimitsGridController : public TBaseObject, public virtual IController {
 public:
  // Takes down what the add controller built: first the two buttons with their click controllers,
  // then the grid, and last the objects kept under the reference entries.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TDeleteLimitsGridController", params, {"Представление", "СсылкаНаИнтерфейс"});
    TLimitsViewParts p = partsOfLimitsView(params);
    // The class name picks out the click listener to remove. It is compared as text, so renaming a
    // controller class means changing these strings as well.
    removeView(p, kLimitsButtonName, "TShowHideLimitsGridController");
    removeView(p, kRefreshButtonName, "TCalcGeneralLimitsController");
    removeView(p, kLimitsGridName, "");
    Ptr<IObject> refs = ItfCast<IObject>(params->Get_Value("СсылкаНаИнтерфейс"), "IObject");
    for (const char* entry : {"СвязьОбщиеОстатки", "ОстаткиГрид"}) {
      // A missing entry has nothing to finalize.
      if (refs->MapPropName(entry) < 0) continue;
      const Variant v = refs->Get_PropValue(entry);
      // The entry is cleared before the object is finalized, so nobody can fetch a finalized
      // object from it. The local variant keeps the object alive until then; a value that is not
      // an interface is only cleared.
      refs->Set_PropValue(entry, Variant::Null());
      if (auto obj = v.IsInterface() ? Query<IObject>(v.AsInterface()) : nullptr) obj->Finalize();
    }
  }

 private:
  static void removeView(TLimitsViewParts& p, const char* name, const std::string& controllerClass) {
    Ptr<IView> view = p.views->FindView(name);
    // A view that is not found is skipped, so removing a grid that was never added, or only
    // partly, raises no error here.
    if (!view) return;
    if (!controllerClass.empty()) {
      if (Ptr<IEventedObject> ev = view->Get_EventedObject()) {
        if (Ptr<IControllerDelegate> d = ev->GetDelegate(kClickEvent)) {
          for (int i = 0; i < d->ListenerCount(); ++i) {
            Ptr<IController> c = d->GetListener(i);
            if (ClassNameOf(c.get()) != controllerClass) continue;
            d->RemoveListener(c);
            // Finalizing makes the controller drop its references, to the grid's view or to the
            // limit manager. The local pointer keeps it alive after its removal from the list.
            if (auto obj = Query<IObject>(Ptr<IInterface>(c))) obj->Finalize();
            // The removal has shifted the list, so the loop must not go on with the old index. One
            // listener of the class is taken out per call.
            break;
          }
        }
      }
    }
    p.views->RemoveView(view);
    // The local pointer still holds the view after it has left the collection, so its layout entry
    // can be removed too.
    if (auto lc = Query<ILayoutControl>(Ptr<IInterface>(view))) p.layout->RemoveControl(lc);
  }
};

// The maker captures nothing and creates a new controller on every call, so no state is shared
// between screens.
template <class T>
TTruncTableControllerMaker makerTruncLimits() {
  return [] { return Ptr<IController>(Make<T>()); };
}

// The comma expression exists for its side effect: both makers are registered under their names
// while static objects are initialised, and the value itself is just true. The names are lookup
// keys and must match what callers ask for.
const bool kRegisteredTruncLimits =
    (SetTruncTableControllerClass("TAddLimitsGridController", makerTruncLimits<TAddLimitsGridController>()),
     SetTruncTableControllerClass("TDeleteLimitsGridController", makerTruncLimits<TDeleteLimitsGridController>()),
     true);

}  // namespace
}  // namespace vt
