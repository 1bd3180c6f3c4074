// Operations on a basis of the amendment balancing table: the operations
// list's controllers, the data handlers of the operation subtypes and the
// operation buttons with their click.

#include "lib/amendments/TruncBalanceOpers.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "lib/amendments/TruncBalance.h"
#include "lib/amendments/TruncTableOperationForm.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/modifications/ModificationHelpers.h"
#include "lib/screens/ButtonViews.h"
#include "lib/screens/GridViews.h"
#include "lib/screens/PictureCollections.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Layout.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kOperNumberField = "НомерОперации";
constexpr const char* kOperDataDetail = "ОписаниеОперации";
constexpr const char* kOperPropsDetail = "Свойства";
constexpr const char* kCursorMoveEvent = "СмещениеКурсора";
constexpr const char* kButtonsArea = "ОбластьКнопок";
// Cache key under which TAddOpersButtonsController leaves the number of pictures it added, and
// from which TDeleteOpersButtonsController learns how many to take away.
constexpr const char* kPictureCountItem = "КолКартинокДляКнопокОпераций";
// Tells a cancelled dialog from an empty entry: the click ends quietly on this text but raises an
// error on an empty name.
constexpr const char* kCancelledName = "@%#$?";
// The same type that TTruncBalanceMan::SetFieldMapping asks for, so an operation and its mappings
// rest on description rows of one type.
constexpr int kBasisOperationType = 2;


std::string joinOpers(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
  return out;
}

// Keeps the first part of each mapping pair, in the order of the mapping. TOperDataHandler uses
// these names as fields both of its working set and of the operation's data.
std::vector<std::string> namesOpers(const std::string& mapping) {
  std::vector<std::string> out;
  for (const auto& item : BalanceMappingItems(mapping)) out.push_back(item.first);
  return out;
}

Ptr<ILayer> layerOpers(IParamValues* params, const char* name) {
  return ItfCast<ILayer>(params->Get_Value(name), "ILayer");
}

// The sender serves only to name the class in the error.
TStaticSet& dataOpers(ILayer& layer, const char* what, IObject* sender) {
  TStaticSet* data = layer.GetData();
  if (!data) throw EStaticSetExpected(ClassNameOf(sender), "Perform", what);
  return *data;
}

// The argument of the cursor move event; TInsertOpersController reads its list under the same
// name, "Слой".
Ptr<IParamValues> listBag(const Ptr<ILayer>& list) { return NewParams({{"Слой", Variant(Ptr<IInterface>(list))}}); }

// Ends an update of a dataset on every way out.
struct TUpdateOpers {
  // A reference, so the dataset has to outlive the guard.
  TStaticSet& data;
  explicit TUpdateOpers(TStaticSet& d) : data(d) { data.BeginUpdate(); }
  ~TUpdateOpers() { data.EndUpdate(); }
};

// ---- Adding an operation ---------------------------------------------------------

// The steps of TAddOperationController, shared with the plus/minus handler.
void AppendBasisOperation(IParamValues* params, const char* place) {
  // The place is used only in error messages, so that each controller reports under its own name.
  CheckRequiredParams(place, params,
                      {"Поправка", "СписокОпераций", "ИмяОперации", "ОписанияОпераций", "Таблица", "КодОперации"});
  Ptr<ILayer> request = layerOpers(params, "Поправка");
  Ptr<ILayer> list = layerOpers(params, "СписокОпераций");
  Ptr<ILayer> descriptions = layerOpers(params, "ОписанияОпераций");
  Ptr<ILayer> basis = layerOpers(params, "Таблица");
  const std::string alias = basis->GetAlias();
  TStaticSet& ol = *list->GetData();
  TStaticSet& descr = *descriptions->GetData();
  int number = 0;
  {
    TUpdateOpers update(ol);
    if (!ol.IsEmpty()) {
      // The number continues from the last row the list currently shows: after a last number 4
      // comes 5, and an empty list starts at 0.
      ol.Last();
      number = ol.FieldByName(kOperNumberField)->AsInteger() + 1;
    }
    ol.Append();
    ol.FieldByName("Заявка_ИД")->SetValue(request->GetData()->FieldByName("ИД")->AsVariant());
    ol.FieldByName(kOperNumberField)->SetValue(Variant(number));
    ol.FieldByName("ТипОперации")->SetValue(Variant(kBasisOperationType));
    ol.FieldByName("Слой_Алиас")->SetValue(Variant(alias));
    ol.FieldByName("Показать_Скрыть")->SetValue(Variant(1));
    ol.FieldByName("ИмяОперации")->SetValue(Variant(params->Get_Value("ИмяОперации").AsString()));
    ol.FieldByName("ПодТипОперации")->SetValue(Variant(params->Get_Value("КодОперации").AsInt()));
    // The search runs while the new row is still being filled. If it fails during a button click,
    // the click's revert() cancels that pending row.
    if (!descr.Locate("ТипОперации;АлиасСлоя", std::vector<Variant>{Variant(kBasisOperationType), Variant(alias)},
                      loCaseInsensitive))
      // The appended row stays unposted.
      throw EBaseException(place, "Perform",
                           "внутренняя ошибка: нет описания операции типа 2 для слоя " + alias);
    // The operation keeps its data in the layer its description names.
    TField* dataLayer = ol.FindField("СлойОписания");
    TField* described = descr.FindField("СлойОписания");
    // Copied only when both layers have the field and the row's own is still Null, so a value that
    // is already there is kept.
    if (dataLayer && described && dataLayer->IsNull()) dataLayer->SetValue(described->AsVariant());
    ol.Post();
  }
  // Comes after the update guard has closed, so the list stands on the new row when the event
  // below announces the move.
  ol.LocateInt(kOperNumberField, number);
  Ptr<IParamValues> bag = listBag(list);
  list->FireEvent(kCursorMoveEvent, bag.get());
}

class TAddOperationController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override { AppendBasisOperation(params, "TAddOperationController"); }
};

// Does the same as TAddOperationController and differs only in the name it reports in errors.
class TPlusMinusOperController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override { AppendBasisOperation(params, "TPlusMinusOperController"); }
};

// ---- The operations list ---------------------------------------------------------

class TInsertOpersController : public TBaseObject, public virtual IController {
 public:
  // Fires the cursor move event for the row the list stands on, then goes back to that row, since
  // the event's handlers may move the list.
  void Perform(IParamValues* params) override {
    Ptr<ILayer> list = layerOpers(params, "Слой");
    TStaticSet& ol = dataOpers(*list, "Слой", this);
    TField* numberField = ol.FieldByName(kOperNumberField);
    // A row without a number cannot be found again, so in that case the list is left where the
    // handlers put it.
    const bool has = !numberField->IsNull();
    const std::int64_t number = has ? numberField->AsLargeInt() : 0;
    auto relocate = [&] {
      if (has) ol.LocateInt(kOperNumberField, number);
    };
    try {
      Ptr<IParamValues> bag = listBag(list);
      list->FireEvent(kCursorMoveEvent, bag.get());
    } catch (...) {
      // The place is restored on an error too, and the error then goes on unchanged.
      relocate();
      throw;
    }
    relocate();
  }
};

// Brings the form in line with the list: the buttons need both permission and a row, and the
// properties grid is connected again to the details of the current operation.
class TCustomizeOpersViewController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TCustomizeOpersViewController", params, {"СписокОпераций", "Представление"});
    Ptr<ILayer> list = layerOpers(params, "СписокОпераций");
    Ptr<IViewControl> view = ItfCast<IViewControl>(params->Get_Value("Представление"), "IViewControl");
    auto* form = dynamic_cast<TTruncTableOperationForm*>(view->Get_Control());
    if (!form)
      throw EBaseException(this, "Perform", "представление не содержит формы списка операций");
    TStaticSet& ol = dataOpers(*list, "СписокОпераций", this);
    const bool rows = !ol.IsEmpty();
    // The permission is asked first, so its event is fired even when the list is empty.
    const bool allowed = CanModifyOperationName(*list) && rows;
    for (TToolButton* b : {form->btnUpOper, form->btnDownOper, form->btnDelOper, form->btnRecalcOper})
      b->SetEnabled(allowed);
    const Ptr<IObjectsBind>& link = form->PropertiesLink();
    if (!rows) {
      // Without an operation there are no properties to show, so the link is only cut.
      if (link) link->Disconnect();
      return;
    }
    if (!link) return;
    Ptr<ILayer> props = list->GetDetail(kOperPropsDetail);
    // The model and the view are replaced while the link is disconnected.
    link->Disconnect();
    link->Set_Obj("Модель", Ptr<IInterface>(props));
    link->Set_Obj("Представление", Ptr<IInterface>(Query<IInterface>(Ptr<IInterface>(form->PropertiesView()))));
    link->Connect();
    // Runs after Connect(), on the columns active by then. The property's name is locked, its
    // value keeps its own read-only setting, and all other columns are hidden.
    for (TColumn* c : form->cgOpersProperties->ActiveColumns()) {
      if (SameText(c->FieldName, "Имя")) {
        c->ReadOnly = true;
        c->Width = 90;
      } else if (SameText(c->FieldName, "Значение")) {
        c->Width = 100;
      } else {
        c->SetVisible(false);
      }
    }
  }
};

// The index dialog: three edits, OK and Cancel.
bool ShowIndexesDialog(std::string texts[3]) {
  // The texts are written only when the answer is OK; on any other way out the caller's strings
  // stay as they were. They are returned as typed, and the caller turns them into numbers.
  TForm form;
  form.SetBorderStyle(bsToolWindow);
  form.SetPosition(poScreenCenter);
  form.SetClientSize(200, 67);
  form.SetCaption("Заполение имени операции");
  TButtonEdit* edits[3];
  for (int i = 0; i < 3; ++i) {
    edits[i] = NewControl<TButtonEdit>(&form, "Index" + std::to_string(i + 1));
    edits[i]->SetBounds(0, i == 0 ? 0 : (i == 1 ? 23 : 45), 60, 21);
  }
  auto* ok = NewControl<TButton>(&form, "OKButton");
  ok->SetCaption("OK");
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  ok->SetBounds(80, 8, 75, 25);
  auto* cancel = NewControl<TButton>(&form, "CancelButton");
  cancel->SetCaption("Cancel");
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  cancel->SetBounds(80, 34, 75, 25);
  form.OnCloseQuery = [&](TControl*, bool&) {
    // The scripted service's OK takes the pushed texts for the indexes.
    if (form.ModalResult() != mrOk || Query<IModalRunner>(Dialogs())) return;
    for (TButtonEdit* e : edits) {
      std::string pushed;
      // With fewer than three pushed texts the first edits are filled and the rest keep what they
      // hold.
      if (!DialogTexts::Pop(pushed)) break;
      e->SetCaption(pushed);
    }
  };
  if (form.ShowModal() != mrOk) return false;
  for (int i = 0; i < 3; ++i) texts[i] = edits[i]->Caption();
  return true;
}

// Asks for three indexes and stores them as property rows of the current operation. Cancelling
// drops the operation and then raises an error, which also keeps a click from going on to its data
// handler.
class TShowIndexesFormController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TShowIndexesFormController", params, {"СписокОпераций"});
    Ptr<ILayer> list = layerOpers(params, "СписокОпераций");
    TStaticSet& ol = dataOpers(*list, "СписокОпераций", this);
    std::string texts[3];
    if (!ShowIndexesDialog(texts)) {
      // Only the operation being created is dropped; the list's other
      // pending edits stay.
      if (ol.State() == TDataSetState::dsInsert || ol.State() == TDataSetState::dsEdit) ol.Cancel();
      // An operation that was already posted is no longer pending, so Cancel() does not remove it.
      // Its inserted status shows that it is new, and only then is it reverted; an older row
      // stays.
      if (!ol.IsEmpty() && ol.UpdateStatus() == usInserted) ol.RevertRecord();
      throw EBaseException(this, "Perform", "Индексы  не былии введены, создание операции отменено");
    }
    Ptr<ILayer> props = list->GetDetail(kOperPropsDetail);
    TStaticSet& p = dataOpers(*props, "Свойства", this);
    // The calculation by years looks up "Индекс1" and "Индекс2" with an exact comparison in
    // PropValueOpers, so these spellings must stay the same in both places.
    const char* names[3] = {"Индекс", "Индекс1", "Индекс2"};
    for (int i = 0; i < 3; ++i) {
      // A row that already exists is edited instead of added a second time, so entering the
      // indexes again leaves one row for each name.
      if (p.LocateText("Имя", names[i]))
        p.Edit();
      else {
        p.Append();
        p.FieldByName("Имя")->SetValue(Variant(std::string(names[i])));
      }
      try {
        // The typed text becomes an integer here. If that or the assignment throws, the row's
        // pending edit is cancelled, while rows posted earlier in the loop remain.
        p.FieldByName("Значение")->SetValue(Variant(Variant(texts[i]).AsInt()));
      } catch (...) {
        p.Cancel();
        throw;
      }
      p.Post();
    }
  }
};

// Cuts the given link, but only when the list's current row has the deleted status; for an empty
// list or any other status nothing happens.
class TDisconnectBindByDeleteOper : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TDisconnectBindByDeleteOper", params, {"СписокОпераций", "Связь"});
    Ptr<ILayer> list = layerOpers(params, "СписокОпераций");
    TStaticSet& ol = dataOpers(*list, "СписокОпераций", this);
    if (ol.IsEmpty() || ol.UpdateStatus() != usDeleted) return;
    Ptr<IParamValues> bag = NewParams({{"Связь", params->Get_Value("Связь")}});
    CreateController("Платформа.Компоненты.Соединения.РазорватьСоединение")->Perform(bag.get());
  }
};

// ---- Data handlers ---------------------------------------------------------------

enum TDataHandlerKind { dhIndexing = 0, dhByYears = 1, dhEqualize = 2 };

// The value of the property row of the name (exact match), or false.
bool PropValueOpers(TStaticSet* props, const std::string& name, double& value) {
  // Walks the rows from the start and so moves the cursor of the set. The first row with the name
  // decides: if its value is empty, the answer is false and the output is left untouched.
  if (!props || !props->Active()) return false;
  for (props->First(); !props->Eof(); props->Next()) {
    if (props->FieldByName("Имя")->AsString() != name) continue;
    const Variant v = props->FieldByName("Значение")->AsVariant();
    if (v.IsNull() || v.IsClear()) return false;
    value = v.AsDouble();
    return true;
  }
  return false;
}

// The index is a percentage of the amount: 2000 with index 105 gives 2000 / 100 * 105 = 2100. A
// Null amount stays Null instead of turning into 0.
Variant ScaledOpers(const Variant& amount, double index) {
  if (amount.IsNull() || amount.IsClear()) return Variant::Null();
  return Variant(amount.AsDouble() / 100.0 * index);
}

// One procedure for the three calculations. It copies the operation's data into a working set,
// merges in the sums of the basis and, except when equalizing, of the earlier operations, computes
// the new amounts there and finally writes them back in place of the old rows.
class TOperDataHandler : public TBaseObject, public virtual IController {
 public:
  TOperDataHandler(const char* className, TDataHandlerKind kind) : class_(className), kind_(kind) {}

  void Perform(IParamValues* params) override {
    CheckRequiredParams(class_, params, {"МенеджерТаблицы", "СписокОпераций", "Таблица"});
    Ptr<ITruncBalanceManItf> man = ItfCast<ITruncBalanceManItf>(params->Get_Value("МенеджерТаблицы"),
                                                                "ITruncBalanceManItf");
    Ptr<ILayer> list = layerOpers(params, "СписокОпераций");
    Ptr<ILayer> basis = layerOpers(params, "Таблица");
    if (kind_ == dhEqualize) {
      // The cursor is reached through the concrete manager class, so a manager of another class is
      // treated like one without a next basis. The test comes before any data is touched.
      auto* own = dynamic_cast<TTruncBalanceMan*>(man.get());
      Ptr<IBasisesCursor> cursor = own ? own->Get_BasisesCursor() : nullptr;
      if (!cursor || !cursor->HasNextBasis())
        throw EBaseException(class_, "Perform", "Отсутствует детализация для выравнивания сумм.");
    }
    const std::string keys = man->Get_KeysMapping(), sums = man->Get_SumMapping();
    const std::vector<std::string> keyNames = namesOpers(keys), sumNames = namesOpers(sums);
    TStaticSet& ol = dataOpers(*list, "СписокОпераций", this);
    // Remembered because addEarlierOperations walks the list, and the details read later depend on
    // the operation it stands on.
    const Variant current = ol.FieldByName(kOperNumberField)->AsVariant();
    Ptr<ILayer> dataLayer = list->GetDetail(kOperDataDetail);
    if (!dataLayer || !dataLayer->GetData())
      throw EStaticSetExpected(class_, "Perform", "ОписаниеОперации");
    TStaticSet& opData = *dataLayer->GetData();
    // All computing happens in this copy, so an error while merging or calculating leaves the
    // operation's own rows as they were.
    auto work = Make<TStaticSet>();
    work->AssignFields(opData);
    work->Open();
    work->PumpData(opData);
    Ptr<ILayer> propsLayer = list->GetDetail(kOperPropsDetail);
    TStaticSet* props = propsLayer ? propsLayer->GetData() : nullptr;

    // The basis merged in with its events 4, 5 and 2 suspended.
    TStaticSet& b = dataOpers(*basis, "Таблица", this);
    b.DisableEvents({4, 5, 2});
    b.DisableControls();
    try {
      work->GroupData(&b, BaseMergeOptions(kind_, keys, sums));
    } catch (...) {
      // The same three events must be switched on again on both ways out, or the basis would stay
      // silent after an error.
      b.EnableEvents({4, 5, 2});
      b.EnableControls();
      throw;
    }
    b.EnableEvents({4, 5, 2});
    b.EnableControls();

    // Equalizing starts from the "NotDist" columns of the basis alone, so it leaves the earlier
    // operations out.
    if (kind_ != dhEqualize) addEarlierOperations(*list, ol, current, *work, keys, sums);

    // Compute.
    for (work->First(); !work->Eof(); work->Next()) {
      work->Edit();
      if (kind_ == dhIndexing) {
        for (const std::string& n : sumNames) {
          // A sum in the mapping for which the working set has no field is passed over.
          TField* f = work->FindField(n);
          if (!f) continue;
          // The property row carries the name of the sum field itself: with a row "Сумма1" of 110,
          // an amount of 500 in that field becomes 550.
          double index = 0;
          // A sum without an index gets no change.
          f->SetValue(PropValueOpers(props, n, index) ? ScaledOpers(f->AsVariant(), index) : Variant::Null());
        }
      } else if (kind_ == dhByYears) {
        // Both years start from this one amount and are not chained. With "Сумма" 1000, "Индекс1"
        // 105 and "Индекс2" 110, the results are "Сумма1" 1050 and "Сумма2" 1100.
        const Variant first = work->FindField("Сумма") ? work->FieldByName("Сумма")->AsVariant() : Variant::Null();
        const std::pair<const char*, const char*> years[] = {{"Сумма1", "Индекс1"}, {"Сумма2", "Индекс2"}};
        for (const auto& [field, name] : years) {
          TField* f = work->FindField(field);
          if (!f) continue;
          double index = 0;
          f->SetValue(PropValueOpers(props, name, index) ? ScaledOpers(first, index) : Variant::Null());
        }
      } else {
        // The sign is turned so that the change cancels the amount: 300 becomes -300, and Null
        // stays Null.
        for (const std::string& n : sumNames)
          if (TField* f = work->FindField(n); f && !f->IsNull()) f->SetValue(Variant(-f->AsVariant().AsDouble()));
      }
      work->Post();
    }

    // The operation's data rewritten once.
    if (!current.IsNull()) ol.Locate(kOperNumberField, current);
    // Asked for again now that the list is back on the operation being computed, since the walk
    // over earlier operations had moved it.
    Ptr<ILayer> target = list->GetDetail(kOperDataDetail);
    TStaticSet& out = *target->GetData();
    out.DisableControls();
    try {
      // The old rows all go before the new ones are added, so running the calculation again
      // replaces the result instead of adding to it.
      while (!out.IsEmpty()) {
        out.First();
        out.Delete();
      }
      for (work->First(); !work->Eof(); work->Next()) {
        out.Append();
        // A key is copied only when both the target and the working set have the field.
        for (const std::string& k : keyNames)
          if (TField* to = out.FindField(k); to && work->FindField(k)) to->SetValue(work->FieldByName(k)->AsVariant());
        for (const std::string& n : sumNames) {
          // "Сумма" served only as the base for the two years here, so it is not written as a
          // change of its own.
          if (kind_ == dhByYears && SameText(n, "Сумма")) continue;
          if (TField* to = out.FindField(n); to && work->FindField(n)) to->SetValue(work->FieldByName(n)->AsVariant());
        }
        out.Post();
      }
    } catch (...) {
      // Cancels a half-filled row, so the dataset is not left in an edit state when the error goes
      // on.
      if (out.State() == TDataSetState::dsInsert || out.State() == TDataSetState::dsEdit) out.Cancel();
      out.EnableControls();
      throw;
    }
    out.EnableControls();
  }

 private:
  // Every operation listed before the current one merged into Work (its
  // sums add to Work's amounts).
  void addEarlierOperations(ILayer& list, TStaticSet& ol, const Variant& current, TStaticSet& work,
                            const std::string& keys, const std::string& sums) {
    // The options are the same for all the operations, so they are built once before the loop.
    const std::string options = EarlierOperationsOptions(keys, sums);
    TUpdateOpers update(ol);
    for (ol.First(); !ol.Eof(); ol.Next()) {
      // Stops at the current operation, so neither it nor the ones after it count. A current
      // number of Null stops nowhere, and every listed operation is merged.
      if (!current.IsNull() && ol.FieldByName(kOperNumberField)->AsVariant() == current) break;
      // Taken again for each row, because the details belong to the operation the list stands on.
      Ptr<ILayer> rows = list.GetDetail(kOperDataDetail);
      TStaticSet* d = rows ? rows->GetData() : nullptr;
      if (d && d->Active() && !d->IsEmpty()) work.GroupData(d, options);
    }
  }

  // Only the pointer is kept, so the text must outlive the controller;
  // MakeTruncBalanceOperController passes string literals.
  const char* class_;
  TDataHandlerKind kind_;
};

// ---- Buttons ------------------------------------------------------------------

// The image list a tool bar owns when it had none.
class TOperButtonImages : public QObject {
 public:
  // The parent widget deletes this object, and the pictures go with it. The tool bar itself gets
  // only a plain pointer to the list.
  TOperButtonImages(QObject* parent, int width, int height)
      : QObject(parent), images(std::make_unique<TImageList>(width, height)) {}
  std::unique_ptr<TImageList> images;
};

// The search begins with the control itself and goes up through its parents. It gives null when
// there is no tool bar above or no control at all.
TToolBar* BarOfOpers(TControl* control) {
  for (TControl* c = control; c; c = c->Parent())
    if (auto* bar = dynamic_cast<TToolBar*>(c)) return bar;
  return nullptr;
}

// Drops the last count pictures of a list (the list keeps its handle).
void DropLastImages(TImageList& list, int count) {
  if (count <= 0) return;
  // With 20 pictures and a count of 8 the first 12 stay, in their order, so the indexes that other
  // buttons use remain valid. A count larger than the list empties it.
  const int keep = std::max(0, list.Count() - count);
  std::vector<QIcon> kept;
  for (int i = 0; i < keep; ++i) kept.push_back(list.Icon(i));
  list.Clear();
  for (const QIcon& icon : kept) list.Add(icon);
}

std::string NowTextOpers() {
  return QDateTime::currentDateTime().toString("dd.MM.yyyy hh:mm:ss").toStdString();
}

// The name of a new operation: code 1 needs no dialog; "@%#$?" when the
// dialog was cancelled.
std::string GetOperationName(int code) {
  if (code == 1) return "Операция Плюс/Минус " + NowTextOpers();
  TForm form;
  form.SetBorderStyle(bsToolWindow);
  form.SetPosition(poScreenCenter);
  form.SetClientSize(300, 48);
  form.SetCaption("Заполнение имени операции");
  auto* edit = NewControl<TEdit>(&form, "OpEdit");
  edit->SetBounds(0, 0, 299, 21);
  auto* ok = NewControl<TButton>(&form, "OKButton");
  ok->SetCaption("OK");
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  ok->SetBounds(0, 22, 75, 25);
  auto* cancel = NewControl<TButton>(&form, "CancelButton");
  cancel->SetCaption("Cancel");
  cancel->SetModalResult(mrCancel);
  cancel->SetBounds(200, 22, 75, 25);
  // A pushed text is taken only when the dialog closes with OK and the dialog service has no modal
  // runner; otherwise the edit keeps what it holds.
  form.OnCloseQuery = [&](TControl*, bool&) {
    if (form.ModalResult() != mrOk || Query<IModalRunner>(Dialogs())) return;
    std::string pushed;
    if (DialogTexts::Pop(pushed)) edit->SetCaption(pushed);
  };
  return form.ShowModal() == mrOk ? edit->Caption() : std::string(kCancelledName);
}

// Handles the click on an operation button: it asks for a name, appends the operation, lets the
// subtype's handler accept or refuse it and then runs the data handler that computes its rows. If
// a step after the name fails, the new operation is removed again.
class TReDirectButtonClickController : public TBaseObject, public virtual IController {
 public:
  TReDirectButtonClickController(Ptr<ITruncBalanceManItf> manager, std::string handler, std::string dataHandler,
                                 int code, Ptr<IView> view)
      : manager_(std::move(manager)),
        handler_(std::move(handler)),
        dataHandler_(std::move(dataHandler)),
        code_(code),
        view_(view.get()) {
    // When the view has no control, viewWidget_ stays empty, and viewOf() then answers null.
    if (auto vc = Query<IViewControl>(Ptr<IInterface>(view)))
      if (TControl* c = vc->Get_Control()) viewWidget_ = c->Widget();
  }

  void Perform(IParamValues*) override {
    // The manager is released in DoFinalize, and a click that comes after that does nothing.
    if (!manager_) return;
    Ptr<ILayer> list = manager_->Get_OpersList();
    if (!list || !list->GetData())
      throw EStaticSetExpected("TReDirectButtonClickController", "Perform", "СписокОпераций");
    // Tested before the dialog, so nobody types a name for an operation that cannot be added. A
    // customizer without this service does not stop the click.
    Ptr<ILayerCustomizerServices> services = Query<ILayerCustomizerServices>(list->GetCustomizer());
    if (services && !services->CanInsertRecords())
      throw EBaseException(this, "Perform", "Невозможно добавить операцию в утвержденной поправке");
    const std::string name = GetOperationName(code_);
    if (name.empty()) throw EBaseException(this, "Perform", "Введите имя операции");
    // Cancelling ends the click before anything has been appended, so there is nothing to revert.
    if (SameText(name, kCancelledName)) return;
    TStaticSet& ol = *list->GetData();
    // Until the append has returned there is no bookmark to go by, and revert() can then do no
    // more than cancel a pending row.
    bool appended = false;
    TBookmark added{};
    // Only the operation this click appended goes (a handler may have
    // dropped it already).
    auto revert = [&] {
      // A pending edit is cancelled first, and only then does the list move to the bookmark. The
      // status is read after the move because it belongs to the current row, and a row that is not
      // newly inserted is left alone.
      if (ol.State() == TDataSetState::dsInsert || ol.State() == TDataSetState::dsEdit) ol.Cancel();
      if (appended && ol.BookmarkValid(added) && ol.GotoBookmark(added) && ol.UpdateStatus() == usInserted)
        ol.RevertRecord();
    };
    try {
      // The same bag serves the append and then the subtype's handler, which is why it also
      // carries the manager and the view that the append does not require.
      Ptr<IParamValues> bag = NewParams({{"Поправка", Variant(Ptr<IInterface>(manager_->Get_Correction()))},
                                         {"СписокОпераций", Variant(Ptr<IInterface>(list))},
                                         {"ИмяОперации", Variant(name)},
                                         {"ОписанияОпераций", Variant(Ptr<IInterface>(manager_->Get_OpersDescription()))},
                                         {"Таблица", Variant(Ptr<IInterface>(manager_->Get_BasisCurrent()))},
                                         {"КодОперации", Variant(code_)},
                                         {"МенеджерТаблицы", Variant(Ptr<IInterface>(manager_))},
                                         {"Представление", Variant(Ptr<IInterface>(viewOf()))}});
      AppendBasisOperation(bag.get(), "TAddOperationController");
      // AppendBasisOperation locates the new row before it returns, and the bookmark marks that
      // row for revert().
      added = ol.GetBookmark();
      appended = true;
      bool ok = true;
      if (!handler_.empty()) {
        // Set to true beforehand, so a handler that leaves "Рез" alone accepts the operation.
        // False or an empty answer removes the operation and skips the data handler without
        // raising an error.
        bag->Set_Value("Рез", Variant(true));
        CreateController(handler_)->Perform(bag.get());
        const Variant answer = bag->Get_Value("Рез");
        ok = !(answer.IsNull() || answer.IsClear()) && answer.AsBool();
        if (!ok) revert();
      }
      if (ok && !dataHandler_.empty()) {
        // The list and the basis are asked for again after the handler has run; Get_OpersList also
        // sets the filter for the current basis anew.
        Ptr<IParamValues> data = NewParams({{"СписокОпераций", Variant(Ptr<IInterface>(manager_->Get_OpersList()))},
                                            {"Таблица", Variant(Ptr<IInterface>(manager_->Get_BasisCurrent()))},
                                            {"МенеджерТаблицы", Variant(Ptr<IInterface>(manager_))}});
        CreateController(dataHandler_)->Perform(data.get());
      }
    } catch (...) {
      // The new operation goes; the error that happened is raised.
      revert();
      throw;
    }
  }

 protected:
  // Gives up the counted reference to the manager, so a button that is still around no longer
  // keeps it alive.
  void DoFinalize() override {
    manager_ = nullptr;
    view_ = nullptr;
  }

 private:
  // The view that holds the buttons, while its control lives.
  Ptr<IView> viewOf() const { return viewWidget_ ? Ptr<IView>(view_) : nullptr; }

  Ptr<ITruncBalanceManItf> manager_;
  std::string handler_, dataHandler_;
  int code_;
  // Not counted: the view holds the button, whose click holds this
  // controller.
  IView* view_ = nullptr;
  // Qt clears this pointer when the widget is destroyed. viewOf() relies on that to decide whether
  // the uncounted view_ may still be used.
  QPointer<QWidget> viewWidget_;
};

struct TButtonsPlaceOpers {
  Ptr<ICompositeView> views;
  Ptr<ILayoutContainer> layout;
  TWinControl* owner = nullptr;
};

// The layout and the owner can come out null, and the code that uses them tests for it.
TButtonsPlaceOpers placeOpers(IParamValues* params) {
  const Variant v = params->Get_Value("Представление");
  TButtonsPlaceOpers p;
  p.views = ItfCast<ICompositeView>(v, "ICompositeView");
  p.layout = Query<ILayoutContainer>(v.AsInterface());
  p.owner = dynamic_cast<TWinControl*>(ItfCast<IViewControl>(v, "IViewControl")->Get_Control());
  return p;
}

void PutIntoButtonsArea(TButtonsPlaceOpers& p, const Ptr<ILayoutControl>& lc) {
  if (!p.layout) return;
  // A layout manager that knows areas gets the control directly with the area's name; otherwise
  // the container takes it under the same name.
  Ptr<ILayoutManager> manager = p.layout->Get_LayoutManager();
  if (manager && Query<IAreaLayoutManager>(manager))
    manager->AddLayoutControl(lc, kButtonsArea);
  else
    p.layout->AddControl(lc, kButtonsArea);
}

class TAddOpersButtonsController : public TBaseObject, public virtual IController {
 public:
  // Creates one tool button for each operation subtype: the button is wrapped in a view, its click
  // is connected, it is put into the buttons area and last it gets its picture.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TAddOpersButtonsController", params,
                        {"Модель", "Представление", "ПанельКнопок", "ПодТипыОпераций", "ПутьККартинкам", "Кэш"});
    const std::string path = params->Get_Value("ПутьККартинкам").AsString();
    TPictureResource* pictures = nullptr;
    // A failure to load counts the same as a missing collection, so the caller sees one error that
    // names the path.
    try {
      pictures = PictureCollection(path);
      if (pictures) pictures->CheckLoaded();
    } catch (const std::exception&) {
      pictures = nullptr;
    }
    if (!pictures)
      throw EBaseException(this, "Perform", "Не удалось получить коллекцию картинок из ветки реестра : " + path);
    Ptr<ITruncBalanceManItf> man = ItfCast<ITruncBalanceManItf>(params->Get_Value("Модель"), "ITruncBalanceManItf");
    Ptr<IObjectCache> cache = ItfCast<IObjectCache>(params->Get_Value("Кэш"), "IObjectCache");
    Ptr<ILayer> subtypes = layerOpers(params, "ПодТипыОпераций");
    TStaticSet& st = dataOpers(*subtypes, "ПодТипыОпераций", this);
    if (auto panel = Query<IViewControl>(params->Get_Value("ПанельКнопок").AsInterface()))
      if (TControl* c = panel->Get_Control()) c->SetAlign(alRight);
    TButtonsPlaceOpers p = placeOpers(params);
    if (!p.owner) throw EBaseException(this, "Perform", "представление кнопок не содержит панели");
    // The buttons are created in the order of the rows, so this index decides their sequence on
    // the panel.
    st.SetIndexFieldNames("Порядок");
    bool first = true;
    for (st.First(); !st.Eof(); st.Next()) {
      const int code = st.FieldByName("Код")->AsInteger();
      auto* button = NewControl<TToolButton>(p.owner);
      button->SetStyle(tbsButton);
      button->SetHint(st.FieldByName("Name")->AsString());
      button->SetShowHint(true);
      // TDeleteOpersButtonsController finds the button by the same name, for example "button3" for
      // code 3, so both places must build it alike.
      const std::string name = "button" + std::to_string(code);
      button->SetName(name);
      Ptr<IView> view = Make<TToolButtonView>(button, true);
      view->Set_Name(name);
      p.views->AddView(view);
      Ptr<ILayoutControl> lc = Query<ILayoutControl>(Ptr<IInterface>(view));
      if (!lc) throw EBaseException(this, "Perform", "Не удалось получить интерфейс ILayoutControl от toolButtonView");
      // The click gets copies of the code and the handler names, so it does not depend on where
      // the subtypes layer stands later.
      view->Get_EventedObject()->ConnectController(
          "Клик", MakeRedirectButtonClick(man, st.FieldByName("Обработчик")->AsString(),
                                          st.FieldByName("ОбработчикДанных")->AsString(), code,
                                          Query<IView>(params->Get_Value("Представление").AsInterface())));
      PutIntoButtonsArea(p, lc);
      // The tool bar is searched among the button's parents, so the button has to be in its area
      // first.
      TToolBar* bar = BarOfOpers(button);
      TImageList* from = pictures->Images();
      const int collection = from ? from->Count() : 0;
      // The whole collection is added once, with the first button, and all the buttons share it.
      // Its size goes into the cache so that exactly as many pictures can be removed later.
      if (first) {
        cache->Put(kPictureCountItem, Variant(collection), false);
        if (bar) {
          if (!bar->Images()) {
            // Owned by the tool bar's widget, which is why nothing here deletes it. Without a
            // source list the pictures are taken to be 16 by 16.
            auto* holder = new TOperButtonImages(bar->Widget(), from ? from->Width() : 16, from ? from->Height() : 16);
            bar->SetImages(holder->images.get());
          }
          for (int i = 0; i < collection; ++i) bar->Images()->Add(from->Icon(i));
          bar->SetImages(bar->Images());
        }
        first = false;
      }
      const int index = pictures->GetImageIndexByName(st.FieldByName("КартинкаИмя")->AsString());
      // The collection's pictures are the last ones in the bar's list, so an index is counted from
      // where they begin: with 10 older pictures and 6 new ones, index 2 becomes 2 + 16 - 6 = 12.
      const int listCount = bar && bar->Images() ? bar->Images()->Count() : 0;
      // A picture the collection lacks leaves the button without one.
      button->SetImageIndex(index < 0 ? -1 : index + listCount - collection);
    }
  }
};

class TDeleteOpersButtonsController : public TBaseObject, public virtual IController {
 public:
  // Takes back what TAddOpersButtonsController built, going by the same subtype rows and the
  // picture count in the cache.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TDeleteOpersButtonsController", params, {"Представление", "ПодТипыОпераций", "Кэш"});
    Ptr<ILayer> subtypes = layerOpers(params, "ПодТипыОпераций");
    TStaticSet& st = dataOpers(*subtypes, "ПодТипыОпераций", this);
    Ptr<IObjectCache> cache = ItfCast<IObjectCache>(params->Get_Value("Кэш"), "IObjectCache");
    TButtonsPlaceOpers p = placeOpers(params);
    st.SetIndexFieldNames("Порядок");
    // The hook is taken off so that walking through the subtypes does not set it off; the guard
    // below puts it back on every way out.
    TCursorMoveHook hook = st.SetOnCursorMove(nullptr);
    struct TRestore {
      TStaticSet& st;
      // Refers to the local hook, which is declared before the guard and therefore still exists
      // when the guard's destructor runs.
      TCursorMoveHook& hook;
      ~TRestore() { st.SetOnCursorMove(hook); }
    } restore{st, hook};
    // Without the cache entry the count is 0, and DropLastImages then leaves the pictures alone.
    const int count = cache->Contains(kPictureCountItem) ? cache->Get(kPictureCountItem).AsInt() : 0;
    bool first = true;
    for (st.First(); !st.Eof(); st.Next()) {
      Ptr<IView> child = p.views->FindView("button" + std::to_string(st.FieldByName("Код")->AsInteger()));
      Ptr<IViewControl> vc = Query<IViewControl>(Ptr<IInterface>(child));
      TControl* control = vc ? vc->Get_Control() : nullptr;
      // The pictures are dropped once, while the first button is still in place, because the tool
      // bar can only be found through the button's parents.
      if (first && child) {
        if (TToolBar* bar = BarOfOpers(control))
          if (bar->Images()) DropLastImages(*bar->Images(), count);
      }
      first = false;
      if (!child) continue;
      // The view leaves the composite and the layout before it is finalized, and the widget is
      // deleted last, when neither refers to it any more. The control was fetched earlier for that
      // reason.
      p.views->RemoveView(child);
      if (auto lc = Query<ILayoutControl>(Ptr<IInterface>(child)); lc && p.layout) p.layout->RemoveControl(lc);
      if (auto obj = Query<IObject>(Ptr<IInterface>(child))) obj->Finalize();
      if (control && p.owner) delete control->Widget();
    }
  }
};

// Does nothing when performed; it gives MakeTruncBalanceOperController an object for this name,
// where an unknown name would yield null.
class TEnableButtonShowOperList : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues*) override {}
};

}  // namespace

// ---- Option strings ---------------------------------------------------------------

std::string GetSumBeforeEndMap(const std::string& sumMapping) {
  // For the names "Сумма1" and "Сумма2" the result is
  // "Сумма1=Sum(Сумма1EndBefore);Сумма2=Sum(Сумма2EndBefore)".
  std::vector<std::string> parts;
  for (const std::string& n : namesOpers(sumMapping)) parts.push_back(n + "=Sum(" + n + "EndBefore)");
  return joinOpers(parts, ";");
}

std::string EqualizeMapItems(const std::string& mapping, const std::string& nameFormat,
                             const std::string& valueFormat) {
  std::vector<std::string> parts;
  // Semicolons become commas before the mapping is split, and commas become semicolons again at
  // the end. With the formats "%s" and "%sNotDist" the name "Сумма" gives "Сумма=СуммаNotDist".
  for (const std::string& n : namesOpers(ReplaceAll(mapping, ";", ",")))
    parts.push_back(ReplaceAll(nameFormat, "%s", n) + "=" + ReplaceAll(valueFormat, "%s", n));
  return ReplaceAll(joinOpers(parts, ";"), ",", ";");
}

std::string BaseMergeOptions(int kind, const std::string& keysMapping, const std::string& sumMapping) {
  // The kind decides where the sums come from: indexing totals the "EndBefore" columns, the
  // calculation by years takes the mapping as it stands, and equalizing reads the "NotDist"
  // columns.
  std::string items;
  if (kind == dhIndexing)
    items = GetSumBeforeEndMap(sumMapping);
  else if (kind == dhByYears)
    items = ReplaceAll(sumMapping, ",", ";");
  else
    items = EqualizeMapItems(sumMapping, "%s", "%sNotDist");
  // The key names are joined with commas to stay within one option, while the key mapping itself
  // is split into separate items by semicolons.
  return "default=false;Insert=false;keys=" + joinOpers(namesOpers(keysMapping), ",") + ";" +
         ReplaceAll(keysMapping, ",", ";") + ";" + items;
}

std::string EarlierOperationsOptions(const std::string& keysMapping, const std::string& sumMapping) {
  // The key mapping is left out here, unlike in BaseMergeOptions: the rows of earlier operations
  // come from the same detail as the working set, so their keys already have the same names.
  return "default=false;Insert=false;keys=" + joinOpers(namesOpers(keysMapping), ",") + ";" +
         GenerateMap(BalanceMappingItems(sumMapping), 1, ";");
}

Ptr<IController> MakeAddOperationController() { return Make<TAddOperationController>(); }

Ptr<IController> MakeRedirectButtonClick(Ptr<ITruncBalanceManItf> manager, const std::string& handler,
                                         const std::string& dataHandler, int code, Ptr<IView> view) {
  return Make<TReDirectButtonClickController>(std::move(manager), handler, dataHandler, code, std::move(view));
}

bool CanModifyOperationName(ILayer& opersList) {
  // The decision is left to whoever handles the event, and the answer is read back from the same
  // bag. If nobody sets "Результат", the name may not be changed.
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(&opersList))},
                                     {"ИмяПоля", Variant(std::string("ИмяОперации"))},
                                     {"ЭтоТекущаяЗапись", Variant(true)}});
  opersList.FireEvent("МожноРедактироватьПоле", bag.get());
  if (!ParamPresent(bag.get(), "Результат")) return false;
  return bag->Get_Value("Результат").AsBool();
}

Ptr<IController> MakeTruncBalanceOperController(const std::string& className) {
  // The names are compared exactly, including case, and an unknown one gives null, so the caller
  // has to test the result.
  if (className == "TPlusMinusOperController") return Make<TPlusMinusOperController>();
  if (className == "TIndexingOperController") return Make<TOperDataHandler>("TIndexingOperController", dhIndexing);
  if (className == "TIndexingForYearOperController")
    return Make<TOperDataHandler>("TIndexingForYearOperController", dhByYears);
  if (className == "TEqualizeForDetailOperController")
    return Make<TOperDataHandler>("TEqualizeForDetailOperController", dhEqualize);
  if (className == "TInsertOpersController") return Make<TInsertOpersController>();
  if (className == "TCustomizeOpersViewController") return Make<TCustomizeOpersViewController>();
  if (className == "TShowIndexesFormController") return Make<TShowIndexesFormController>();
  if (className == "TDisconnectBindByDeleteOper") return Make<TDisconnectBindByDeleteOper>();
  if (className == "TAddOpersButtonsController") return Make<TAddOpersButtonsController>();
  if (className == "TDeleteOpersButtonsController") return Make<TDeleteOpersButtonsController>();
  if (className == "TEnableButtonShowOperList") return Make<TEnableButtonShowOperList>();
  return nullptr;
}

}  // namespace vt
