// Requests of the amendments table: appended with their first operations,
// accepted through their document workflow, the edit lock of their blocks,
// deleted, moved left or right by priority; the request dialog with its
// account check, and the confirmation of an action that discards unsaved
// edits.

#include <QApplication>
#include <QPointer>
#include <vector>

#include "lib/amendments/TruncTable.h"
#include "lib/amendments/TruncTableEdit.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/StateItf.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/workflow/StatefulDocuments.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/DateUtils.h"
#include "platform/host/Dialogs.h"
#include "platform/host/ParamsPanel.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Layer of operation types that OperationDescriptionLayer creates by this alias and searches by
// code.
constexpr const char* kOperationTypesAliasTruncEditReq = "Платформа.Поправки.Операции.Типы";
constexpr const char* kAcceptQuestionTruncEditReq =
    "Перед принятием поправки убедитесь в принятости необходимых заявок на изменение данных!! Продолжить?";

Ptr<ILayer> layerParamTruncEditReq(IParamValues* params, const char* name) {
  return ItfCast<ILayer>(params->Get_Value(name), "ILayer");
}

// Raises when the layer has no description or no fields, so callers use the result without a test.
// TruncColumnIds treats the same case differently and returns its initial ids.
Ptr<ILayerFieldsDescription> fieldsOfTruncEditReq(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> f = d ? d->GetFieldsDescription() : nullptr;
  if (!f) throw Exception("uTruncTable: у слоя " + layer.GetAlias() + " нет описания полей");
  return f;
}

// The type codes of the operations to create: a list object (of texts or
// numbers), a string list or a text of lines or comma items.
std::vector<std::string> typeListTruncEditReq(const Variant& value) {
  // Interfaces are tried first, IList before IStrings, and an object that is neither raises. An
  // empty value gives an empty list, from which a request without operations is made. In a text,
  // line breaks are turned into commas, so "2\n5" and "2,5" give the same two items.
  std::vector<std::string> out;
  if (value.IsInterface()) {
    if (auto list = value.AsItf<IList>()) {
      for (int i = 0; i < list->Count(); ++i) out.push_back(list->Get(i).AsString());
      return out;
    }
    if (auto strings = value.AsItf<IStrings>()) {
      for (int i = 0; i < strings->Count(); ++i) out.push_back(strings->Item(i));
      return out;
    }
    throw EVariantTypeCast("", "", "TAppendModificationInTruncTable: \"СписокПоправок\" не является списком строк");
  }
  if (value.IsClear()) return out;
  for (const std::string& line : Split(ReplaceAll(value.AsString(), "\n", ","), ',', true, true)) out.push_back(line);
  return out;
}

// The whole number of a type code; raises for any other text.
int typeCodeTruncEditReq(const std::string& text) {
  // stoi stops at the first character that is no digit, so the length it used is compared with the
  // whole text: "12x" uses 2 of 3 characters and is refused. Text without a number and numbers too
  // large for int throw inside and leave 0 used. The empty text needs its own test, as 0 would
  // equal its length.
  const std::string t = Trim(text);
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(t, &used);
  } catch (...) {
    used = 0;
  }
  if (t.empty() || used != t.size())
    throw Exception("TAppendModificationInTruncTable.Perform: \"" + text + "\" не является кодом типа операции");
  return value;
}

// Appends one operation to the detail (nothing without a binding of the
// type to the alias).
void appendOperationTruncEditReq(ILayer& operations, ILayer& bindings, const std::string& alias,
                                 const std::string& name, int type, int number, Ptr<ILayer>& types) {
  std::string source;
  // The search ignores case. A type without a binding is skipped, but its number is already spent
  // by the caller: for types 2, 9, 4 with no binding for 9 the operations get the numbers 1 and 3.
  if (!LocateOperationBinding(bindings, type, alias, source, loCaseInsensitive)) return;
  TStaticSet& ops = *operations.GetData();
  ops.Append();
  ops.FieldByName("НомерОперации")->SetValue(Variant(number));
  ops.FieldByName("ТипОперации")->SetValue(Variant(type));
  ops.FieldByName("Слой_Алиас")->SetValue(Variant(source));
  // The search above has left the bindings on the matching record, so the type is read from there.
  // Nothing may move that cursor in between.
  const int bindingType = static_cast<int>(bindings.GetData()->FieldByName("ТипОперации")->AsInteger());
  // This lookup can raise while the appended record is not yet posted; the caller's cleanup
  // cancels it.
  ops.FieldByName("СлойОписания")
      ->SetValue(Variant(OperationDescriptionLayer(types, bindingType, source, "TAppendModificationInTruncTable")));
  ops.FieldByName("ИмяОперации")->SetValue(Variant(name));
  ops.Post();
}

// Creates a request from values already in the parameters; no dialog is shown here. The request is
// posted first, so that its detail can take the operations, and one commit on the requests ends
// the work.
class TAppendModificationInTruncTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TAppendModificationInTruncTable", params,
                        {kTruncRequestsParam, kTruncBindingsParam, kTruncTableParam, "СписокПоправок", "ИмяПоправки",
                         "ПроставитьЛС", "ИмяОперации", "ЛСЗаявки"});
    Ptr<ILayer> requests = layerParamTruncEditReq(params, kTruncRequestsParam);
    Ptr<ILayer> bindings = layerParamTruncEditReq(params, kTruncBindingsParam);
    Ptr<ILayer> table = layerParamTruncEditReq(params, kTruncTableParam);
    const std::vector<std::string> typeTexts = typeListTruncEditReq(params->Get_Value("СписокПоправок"));
    // The codes are read before anything changes.
    std::vector<int> types;
    for (const std::string& t : typeTexts) types.push_back(typeCodeTruncEditReq(t));
    const std::string alias = table->GetAlias();
    TStaticSet& reqs = *requests->GetData();
    reqs.CheckBrowseMode();

    // The next number is one past the last in the order of numbers, or 1 when there are no
    // requests: 3 and 7 give 8. The sort is changed only for this and then set back to what the
    // requests had.
    int number = 1;
    {
      const std::string order = reqs.IndexFieldNames();
      reqs.SetIndexFieldNames("Номер");
      if (!reqs.IsEmpty()) {
        reqs.Last();
        number = static_cast<int>(reqs.FieldByName("Номер")->AsInteger()) + 1;
      }
      reqs.SetIndexFieldNames(order);
    }

    // The request and its operations are saved together: a failure on the
    // way leaves neither.
    reqs.Append();
    reqs.FieldByName("Номер")->SetValue(Variant(number));
    reqs.FieldByName("Основание")->SetValue(params->Get_Value("ИмяПоправки"));
    // Today's date goes through two forms, from an integer date to a day number and from there to
    // a date value for the field.
    reqs.FieldByName("ДатаСоздания")->SetValue(Variant::FromDate(IntDateToDayNumber(TodayIntDate())));
    TField* account = reqs.FieldByName("FacialAccCls");
    // The account is filled in when the field demands one, whatever the flag says; otherwise only
    // when the caller asks for it. In the remaining case the field is left as Append made it.
    if (account->Required() || params->Get_Value("ПроставитьЛС").AsBool())
      account->SetValue(params->Get_Value("ЛСЗаявки"));
    reqs.Post();
    // Kept so that the cleanup can find this request again even if the cursor has moved.
    const TRecordBuffer created = reqs.CurrentBuffer();
    Ptr<ILayer> operations;
    try {
      operations = requests->GetDetail("Операции");
      if (!operations || !operations->GetData())
        throw Exception("TAppendModificationInTruncTable: у заявок нет детали Операции");
      const std::string name = params->Get_Value("ИмяОперации").AsString();
      // Shared by the loop's calls: the first one that needs the layer of operation types opens it
      // and the later ones use it again.
      Ptr<ILayer> typesLayer;
      for (std::size_t k = 0; k < types.size(); ++k)
        appendOperationTruncEditReq(*operations, *bindings, alias, name, types[k], static_cast<int>(k) + 1, typesLayer);
      requests->Commit(false);
    } catch (...) {
      try {
        if (operations) {
          // The record still being filled in is cancelled first, then the posted operations are
          // rolled back, and only then is the request they belong to deleted.
          operations->GetData()->Cancel();
          operations->Rollback(true);
        }
        if (reqs.SetCurrentBuffer(created)) reqs.Delete();
      } catch (...) {
        // The first error is the one the caller gets.
      }
      throw;
    }
  }
};

// Runs the action on the current request as a stateful document over its
// DocStateRef, then saves the requests.
void runActionTruncEditReq(const Ptr<ILayer>& requests, const Variant& actionValue) {
  // The action gets a list with one document, built over the requests layer, so the caller must
  // have the right request current. If the action raises, the commit is not reached.
  Ptr<IAction> action = ItfCast<IAction>(actionValue, "IAction");
  auto document = Make<TLayerStatefulDocument>("DocStateRef", requests);
  auto list = Make<TArrayList>();
  list->Add(Variant(Ptr<IInterface>(Ptr<IStatefulDocument>(document))));
  action->MakeMultiple(list.get());
  requests->Commit(false);
}

// Acts on the request that is current in the layer; no search by column is made. The question is
// asked only when the new value is true. An answer other than Yes ends the call quietly, and so
// does a missing action parameter, with nothing saved.
class TAcceptModificationInTruncTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TAcceptModificationInTruncTable", params,
                        {kTruncRequestsParam, kTruncTableParam, "ТекущееПоле", "Значение"});
    Ptr<ILayer> requests = layerParamTruncEditReq(params, kTruncRequestsParam);
    if (params->Get_Value("Значение").AsBool() &&
        Dialogs()->MessageDlg(kAcceptQuestionTruncEditReq, TMsgDlgType::Confirmation, mbYesNo) != mrYes)
      return;
    if (ParamPresent(params, "ДействиеУтвердить")) runActionTruncEditReq(requests, params->Get_Value("ДействиеУтвердить"));
  }
};

// Answers with the opposite of the block's read-only flag: true for a locked block, false for an
// open one. The flag itself is not changed here. For a column outside a request the result
// parameter is not written.
class TAcceptModifLockEditing : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TAcceptModifLockEditing", params, {"Слой", "ИмяПоля"});
    Ptr<ILayer> table = layerParamTruncEditReq(params, "Слой");
    Ptr<ILayerFieldsDescription> fields = fieldsOfTruncEditReq(*table);
    if (GetModifIDByColumnName(*fields, params->Get_Value("ИмяПоля").AsString()) == -1) return;
    // The flag is that of the block's title, where the lookup of the request id has left the
    // description; another lookup in between would make it read a different field.
    params->Set_Value("Результат", Variant(!fields->GetReadOnly()));
  }
};

// A column that belongs to no request is passed over, but an id that the requests do not hold
// raises. The deletion is committed at once.
class TDeleteModificationInTruncTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TDeleteModificationInTruncTable", params, {kTruncRequestsParam, kTruncTableParam, "ИмяПоля"});
    Ptr<ILayer> requests = layerParamTruncEditReq(params, kTruncRequestsParam);
    Ptr<ILayer> table = layerParamTruncEditReq(params, kTruncTableParam);
    Ptr<ILayerFieldsDescription> fields = fieldsOfTruncEditReq(*table);
    const std::int64_t id = GetModifIDByColumnName(*fields, params->Get_Value("ИмяПоля").AsString());
    if (id == -1) return;
    TStaticSet* reqs = requests->GetData();
    if (!reqs || !reqs->Locate("ИД", Variant(id)))
      throw Exception("TDeleteModificationInTruncTable: не найдена поправка: ИД=" + std::to_string(id));
    reqs->Delete();
    requests->Commit(false);
  }
};

// True when the current request has operations on the alias (the inner
// filter of its operations is left on the alias).
bool hasOperationsTruncEditReq(ILayer& requests, const std::string& alias) {
  // The detail follows the current request, so the caller must make the request current before
  // asking. The filter is set before the data are read, which makes an empty set mean that there
  // are no operations on this layer. Without the detail the answer is false.
  Ptr<ILayer> operations = requests.GetDetail("Операции");
  if (!operations) return false;
  // The alias is turned into the text of a filter value first and is not pasted in as it is.
  operations->SetInnerFilter("Слой_Алиас = " + GetFilterValueText(Variant(alias)));
  TStaticSet* ops = operations->GetData();
  return ops && !ops->IsEmpty();
}

// Order is kept by the priority field, and both directions are reduced to one routine,
// SetPriotity, which moves a request one place to the left. A move to the right is made by moving
// the next request with operations on this layer to the left, past the chosen one.
class TMoveModificationInTruncTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TMoveModificationInTruncTable", params,
                        {kTruncRequestsParam, kTruncTableParam, "ИмяПоля", "Смещение"});
    Ptr<ILayer> requests = layerParamTruncEditReq(params, kTruncRequestsParam);
    Ptr<ILayer> table = layerParamTruncEditReq(params, kTruncTableParam);
    const int offset = params->Get_Value("Смещение").AsInt();
    Ptr<ILayerFieldsDescription> fields = fieldsOfTruncEditReq(*table);
    const std::int64_t id = GetModifIDByColumnName(*fields, params->Get_Value("ИмяПоля").AsString());
    if (offset == 0 || id == -1) return;
    TStaticSet& reqs = *requests->GetData();
    reqs.CheckBrowseMode();
    const std::string alias = table->GetAlias();
    // Controls are switched off because the search and the exchange move the cursor many times.
    // They are switched on again on both ways out, before the commit.
    reqs.DisableControls();
    try {
      if (offset == -1) {
        SetPriotity(*requests, reqs, id, alias);
      } else {
        std::int64_t target = id;
        // The search steps on from the current request and passes over those without operations on
        // this layer, as they have no place among its columns.
        for (reqs.Next(); !reqs.Eof(); reqs.Next())
          if (hasOperationsTruncEditReq(*requests, alias)) {
            target = reqs.FieldByName("ИД")->AsInteger();
            break;
          }
        SetPriotity(*requests, reqs, target, alias);
      }
    } catch (...) {
      reqs.EnableControls();
      throw;
    }
    reqs.EnableControls();
    requests->Commit(false);
  }
};

// ---- the request dialog ------------------------------------------------------------

class TInitFormAppendModificationInTruncTable : public TBaseObject, public virtual IController {
 public:
  // Fills in the parameters that the creation of a request reads: account, operation types and the
  // two names. Cancel, an unknown account or an empty name raises, so the caller must not go on to
  // create anything after a failure.
  void Perform(IParamValues* params) override {
    if (!accounts_) {
      if (!ObjectFactory().CreateObjectGetItf<ILayer>(kFacialAccountsAlias, accounts_) || !accounts_)
        throw Exception(std::string("TInitFormAppendModificationInTruncTable: внутренняя ошибка: не удалось получить слой ") +
                        kFacialAccountsAlias);
      if (Ptr<ILayerCustomizer> customizer = accounts_->GetCustomizer())
        customizer->SetEditMode(static_cast<TLayerEditMode>(0));
      Ptr<IVariables> vars = CoVariables::Create();
      // The variables have to be set before Open, which receives them; the layer is then kept for
      // later calls, so changes here do not reach an accounts layer that is already open.
      vars->SetValue("$Layer.DATECLOSE", Variant("1"));
      vars->SetValue("$Layer.DATECLOSE.Ограничение", Variant("null"));
      accounts_->Open(vars, false);
    }
    TAppendModificationForm form(accounts_);
    if (form.ShowModal() != mrOk) throw Exception("Создание заявки отменено.");
    // displayText gives the text with its mask, so separators and unfilled places are still in it;
    // FacialAccCodeOfText is made to read that form.
    const std::int64_t code = FacialAccCodeOfText(form.facEdit->displayText().toStdString());
    // Written before the check, so the parameter holds the entered code even when ValidateFAC
    // raises.
    params->Set_Value("ЛСЗаявки", Variant(code));
    ValidateFAC(*accounts_, code);
    // A request made through this dialog starts with a single operation type. The code is stored
    // as text in a list, which typeListTruncEditReq reads through IList and typeCodeTruncEditReq
    // turns into a number.
    auto types = Make<TArrayList>();
    types->Add(Variant("2"));
    params->Set_Value("СписокПоправок", Variant(Ptr<IInterface>(Ptr<IList>(types))));
    if (form.ZaEdit->Caption().empty()) throw Exception("Создание заявки отменено: не указано имя заявки.");
    if (form.OpEdit->Caption().empty()) throw Exception("Создание заявки отменено: не указано имя операции.");
    params->Set_Value("ИмяПоправки", Variant(form.ZaEdit->Caption()));
    params->Set_Value("ИмяОперации", Variant(form.OpEdit->Caption()));
  }

 protected:
  void DoFinalize() override {
    // The accounts layer is let go before the base class finishes its own work.
    accounts_ = nullptr;
    TBaseObject::DoFinalize();
  }

 private:
  // Created and opened on the first call and then shared with each dialog this controller shows,
  // until it is finalized.
  Ptr<ILayer> accounts_;
};

// Accepts the request of an action column without asking. Unlike the controller for deleting, it
// returns quietly when the id is not among the requests. Locate makes the request current, which
// is what the action then runs on.
class TAcceptActionModifInTruncTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TAcceptActionModifInTruncTable", params, {"Заявки", kTruncTableParam, "ТекущееПоле", "Значение"});
    Ptr<ILayer> requests = layerParamTruncEditReq(params, "Заявки");
    Ptr<ILayer> table = layerParamTruncEditReq(params, kTruncTableParam);
    const std::int64_t id = GetActionModifIDByColumnName(*table, params->Get_Value("ТекущееПоле").AsString());
    if (id == -1) return;
    TStaticSet* reqs = requests->GetData();
    if (!reqs || !reqs->Locate("ИД", Variant(id))) return;
    if (ParamPresent(params, "ДействиеУтвердить")) runActionTruncEditReq(requests, params->Get_Value("ДействиеУтвердить"));
  }
};

// Has three outcomes. Without pending changes it returns and leaves the result parameter alone; OK
// sets it to true; any other way of closing the dialog raises, which stops the action that asked.
class TRequestUserAgreementController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TRequestUserAgreementController", params, {kTruncTableParam});
    Ptr<ILayer> table = layerParamTruncEditReq(params, kTruncTableParam);
    if (!table->GetUpdatesPending()) return;
    // Set before the dialog, so that the parameter already says false when the exception leaves
    // this method.
    params->Set_Value("Результат", Variant(false));
    TForm form;
    form.SetBorderStyle(bsToolWindow);
    form.SetPosition(poScreenCenter);
    form.SetClientSize(280, 95);
    form.SetCaption("  Внимание!");
    auto* first = NewControl<TLabel>(&form, "Label1");
    first->SetCaption("При выполнении этого действия несохраненные");
    first->SetBounds(10, 10, 260, 15);
    auto* second = NewControl<TLabel>(&form, "Label2");
    second->SetCaption("данные будут утеряны. Продолжить?");
    second->SetBounds(10, 35, 260, 15);
    auto* ok = NewControl<TButton>(&form, "OKButton");
    ok->SetCaption("OK");
    ok->SetModalResult(mrOk);
    ok->SetBounds(10, 60, 125, 25);
    auto* cancel = NewControl<TButton>(&form, "CancelButton");
    cancel->SetCaption("Cancel");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetBounds(145, 60, 125, 25);
    if (form.ShowModal() != mrOk) throw Exception("Сохраните данные и повторите прерванную операцию.");
    params->Set_Value("Результат", Variant(true));
  }
};

}  // namespace

// ---- routines ----------------------------------------------------------------------

void SetPriotity(ILayer& requests, TStaticSet& data, std::int64_t requestId, const std::string& alias) {
  // Exchanges the request's priority with that of the nearest earlier request that has operations
  // on the alias. With A at 7 and the request at 5, it gets 7 and A gets 5. Requests without such
  // operations are stepped over and keep their priority. An unknown id changes nothing; saving is
  // left to the caller.
  int k = data.RecordCount();
  if (!data.Locate("ИД", Variant(requestId))) return;
  const TRecordBuffer x = data.CurrentBuffer();
  TField* priority = data.FieldByName("Приоритет");
  // The priority is taken now, because the loop needs the old value after other records have been
  // edited.
  const Variant p = priority->Value();
  // The order is taken first: priorities move the records in the view.
  std::vector<TRecordBuffer> order;
  for (data.First(); !data.Eof(); data.Next()) order.push_back(data.CurrentBuffer());
  // Does nothing when the buffer can no longer be made current. Otherwise the record stays current
  // after the call.
  auto setPriority = [&](TRecordBuffer buffer, const Variant& value) {
    if (!data.SetCurrentBuffer(buffer)) return;
    data.Edit();
    priority->SetValue(value);
    data.Post();
  };
  try {
    Variant prevPri(0);
    TRecordBuffer prev = NoBuffer;
    for (TRecordBuffer buffer : order) {
      // Counted down before the test, so requests that are skipped use up a value too. Earlier
      // requests thus get higher numbers than later ones.
      const int counter = k--;
      // The order of the two tests matters: the buffer is made current first, since
      // hasOperationsTruncEditReq looks at the current request. If the chosen request itself has
      // no operations on the alias, it is skipped here as well and no exchange takes place.
      if (!data.SetCurrentBuffer(buffer) || !hasOperationsTruncEditReq(requests, alias)) continue;
      if (buffer == x) {
        if (prev != NoBuffer) setPriority(prev, p);
        setPriority(x, prevPri);
        break;
      }
      prevPri = priority->Value();
      prev = buffer;
      // A request without a priority gets its counter on the way, so that there is something to
      // exchange. With A, B and the chosen X all at 0, A becomes 3 and B 2; then B takes X's 0 and
      // X takes 2, which gives A 3, X 2, B 0.
      if (prevPri.IsClear() || prevPri.AsInt() == 0) {
        setPriority(buffer, Variant(counter));
        prevPri = Variant(counter);
      }
    }
  } catch (...) {
    data.SetCurrentBuffer(x);
    throw;
  }
  // Whether the loop ends or raises, the requests are left on the chosen record and not on the
  // last one visited.
  data.SetCurrentBuffer(x);
}

std::string OperationDescriptionLayer(Ptr<ILayer>& types, int type, const std::string& sourceAlias, const char* place) {
  // The layer of types is opened on the first call and handed back through the reference; a caller
  // that passes the same pointer again saves the reopening.
  if (!types) {
    if (!ObjectFactory().CreateObjectGetItf<ILayer>(kOperationTypesAliasTruncEditReq, types) || !types)
      throw Exception(std::string(place) + ": внутренняя ошибка: не удалось получить слой " +
                      kOperationTypesAliasTruncEditReq);
    types->Open(nullptr, false);
  }
  if (!types->GetData() || !types->GetData()->Locate("Код", Variant(type)))
    throw Exception(std::string(place) + ": внутренняя ошибка: не найден тип операции " + std::to_string(type));
  // The bindings are taken after the type has been located, as they are the detail of that type.
  // The result is the description layer for this pair of type and source; a missing type or pair
  // raises with the caller's name in front.
  Ptr<ILayer> typeBindings = types->GetDetail("ПривязкаКСлоям");
  TStaticSet* tb = typeBindings ? typeBindings->GetData() : nullptr;
  if (!tb || !tb->Locate("АлиасСлоя", Variant(sourceAlias)))
    throw Exception(std::string(place) + ": внутренняя ошибка: слой " + sourceAlias + " не найден в описании операции");
  return tb->FieldByName("СлойОписания")->AsString();
}

void ValidateFAC(ILayer& accounts, std::int64_t code) {
  // Returns quietly when the account is known and leaves the accounts on it; an accounts layer
  // without data counts as not found.
  TStaticSet* data = accounts.GetData();
  if (!data || !data->Locate("Код", Variant(code)))
    throw Exception("Лицевой счет с кодом " + std::to_string(code) + " отсутствует в справочнике");
}

std::int64_t FacialAccCodeOfText(const std::string& text) {
  // Reads the text of the masked field. Dots are dropped, and a blank or underscore, the sign of
  // an unfilled place, counts as 0: "012.3_.456.7" becomes 012304567 and then 12304567. Other
  // characters raise.
  std::string digits;
  for (char c : text) {
    if (c == '.') continue;
    if (c == ' ' || c == '_') {
      digits += '0';
    } else if (c >= '0' && c <= '9') {
      digits += c;
    } else {
      throw Exception("Лицевой счет \"" + text + "\" не соответствует маске " + kRequestFacialAccMask);
    }
  }
  const std::size_t first = digits.find_first_not_of('0');
  // Nothing but zeros, or no digits at all, gives code 0. No error is raised here; whether such an
  // account exists is for ValidateFAC to say.
  if (first == std::string::npos) return 0;
  // Leading zeros do not count towards the limit. Eighteen digits always fit into 64 bits, so
  // stoll below cannot overflow.
  if (digits.size() - first > 18)
    throw Exception("Лицевой счет \"" + text + "\" не соответствует маске " + kRequestFacialAccMask);
  return std::stoll(digits.substr(first));
}

std::string FacialAccTextOfCode(TField& code) {
  // The code's digits fill the mask from the right, so that the text reads
  // back as the same code; a value that is no code keeps its display text.
  const Variant v = code.Value();
  if (!v.IsNumeric()) return code.DisplayText();
  const std::int64_t n = v.AsInt64();
  // Nine digits are what the groups below can hold. The check also keeps the padding length from
  // going below zero.
  if (n < 0 || n > 999999999) return code.DisplayText();
  std::string digits = std::to_string(n);
  digits.insert(0, 9 - digits.size(), '0');
  return digits.substr(0, 3) + "." + digits.substr(3, 2) + "." + digits.substr(5, 3) + "." + digits.substr(8, 1);
}

std::int64_t GetActionModifIDByColumnName(ILayer& table, const std::string& columnName) {
  // Gets the request id from the name of a block's title field. The column gives its position, the
  // position leads to the title, and the digits in the title's name are the id. Any step that does
  // not fit gives -1, except a layer without a description of its fields, which raises.
  Ptr<ILayerFieldsDescription> fields = fieldsOfTruncEditReq(table);
  if (!fields->Find(columnName)) return -1;
  const int position = fields->GetFieldPosition();
  if (position / kTruncBlockStep % 100 < 1) return -1;
  // Dividing and multiplying by the step cuts the position down to the start of its block, where
  // the title stands. With a step of 100, for illustration, position 1234 would lead to 1200.
  // After this the description stands on the title, so the name read next is the title's.
  if (!fields->Locate("FieldPosition", Variant(position / kTruncBlockStep * kTruncBlockStep))) return -1;
  const std::string name = fields->GetFieldName();
  if (name.size() <= 4) return -1;
  // The first four characters are cut off without being compared with anything; a name such as
  // "abcd57" gives 57. The rest must be digits only, at most 18 of them, so that stoll cannot fail
  // or overflow.
  const std::string number = name.substr(4);
  if (number.empty() || number.size() > 18 || number.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(number);
}

// ---- the request dialog's form -------------------------------------------------------------

TAppendModificationForm::TAppendModificationForm(Ptr<ILayer> accounts) : accounts_(std::move(accounts)) {
  SetName("AppendModificationForm");
  SetBorderStyle(bsToolWindow);
  SetPosition(poScreenCenter);
  SetClientSize(220, 170);
  SetCaption("Создание заявки");
  auto label = [this](const char* name, const char* text, int top) {
    auto* l = NewControl<TLabel>(this, name);
    l->SetAutoSize(false);
    l->SetCaption(text);
    l->SetBounds(10, top, 200, 15);
  };
  label("ZaLabel", "Основание заявки", 10);
  ZaEdit = NewControl<TEdit>(this, "ZaEdit");
  ZaEdit->SetBounds(10, 25, 200, 20);
  label("OpLabel", "Имя операции", 50);
  OpEdit = NewControl<TEdit>(this, "OpEdit");
  OpEdit->SetBounds(10, 65, 200, 20);
  label("facLabel", "Лицевой счет заявки", 90);
  facEdit = NewControl<TEdit>(this, "facEdit");
  // The mask is set before the text, so that the initial text is fitted into its places.
  facEdit->setInputMask(QString::fromUtf8(kRequestFacialAccMask));
  facEdit->setText(QString::fromUtf8(kRequestFacialAccInitial));
  facEdit->SetBounds(10, 105, 180, 20);
  ChooseButton = NewControl<TButton>(this, "ChooseButton");
  ChooseButton->SetCaption("...");
  ChooseButton->SetBounds(190, 105, 20, 20);
  ChooseButton->OnClick = [this](TControl*) { ChooseFACClick(); };
  auto* ok = NewControl<TButton>(this, "OKButton");
  ok->SetCaption("OK");
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  ok->SetBounds(10, 135, 75, 25);
  auto* cancel = NewControl<TButton>(this, "CancelButton");
  cancel->SetCaption("Cancel");
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  cancel->SetBounds(135, 135, 75, 25);
  OnCloseQuery = [this](TControl*, bool&) {
    // The scripted service's OK takes pushed texts for the base, the
    // operation name and the account, in this order.
    if (ModalResult() != mrOk || Query<IModalRunner>(Dialogs())) return;
    std::string pushed;
    // Each text is optional: once nothing more was pushed, the remaining fields keep what they
    // hold. This happens while the form closes, so the caller reads the replaced values.
    if (DialogTexts::Pop(pushed)) ZaEdit->SetCaption(pushed);
    if (DialogTexts::Pop(pushed)) OpEdit->SetCaption(pushed);
    if (DialogTexts::Pop(pushed)) facEdit->setText(QString::fromStdString(pushed));
  };
}

TAppendModificationForm::~TAppendModificationForm() = default;

// Lets the user pick an account from the handbook and writes its code into the masked field.
// Closing the handbook any other way than with OK leaves the field unchanged, and without an
// accounts layer the click has no effect.
void TAppendModificationForm::ChooseFACClick() {
  if (!accounts_) return;
  // QPointer becomes null by itself if the widget is destroyed while the handbook is open, so the
  // focus is only given back to a widget that still exists.
  QPointer<QWidget> focused = QApplication::focusWidget();
  Ptr<ILayerHandbookForm> handbook;
  // Shared by the normal and the failing way out: the handbook is finalized before its pointer is
  // dropped, and the focus goes back last.
  auto restore = [&] {
    if (auto o = Query<IObject>(handbook)) o->Finalize();
    handbook = nullptr;
    if (focused) focused->setFocus();
  };
  try {
    Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kLayerHandbookFormClass);
    if (factory) handbook = Query<ILayerHandbookForm>(factory->CreateObject(kLayerHandbookFormClass, nullptr));
    if (!handbook)
      throw Exception("TInitFormAppendModificationInTruncTable.ChooseFACClick: форма справочника не зарегистрирована");
    // The handbook works on the same accounts layer, so after OK the chosen account is the layer's
    // current record and its code is read from there.
    if (handbook->ShowHandbookEx(*accounts_, "", nullptr) == mrOk)
      facEdit->setText(QString::fromStdString(FacialAccTextOfCode(*accounts_->GetData()->FieldByName("Код"))));
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

namespace {
// As with the operations, the value itself does not matter: initializing it registers the eight
// request controllers under the names by which they are created.
const bool kTruncEditReqClasses =
    (SetTruncTableControllerClass("TAppendModificationInTruncTable",
                                  [] { return Ptr<IController>(Make<TAppendModificationInTruncTable>()); }),
     SetTruncTableControllerClass("TAcceptModificationInTruncTable",
                                  [] { return Ptr<IController>(Make<TAcceptModificationInTruncTable>()); }),
     SetTruncTableControllerClass("TAcceptModifLockEditing",
                                  [] { return Ptr<IController>(Make<TAcceptModifLockEditing>()); }),
     SetTruncTableControllerClass("TDeleteModificationInTruncTable",
                                  [] { return Ptr<IController>(Make<TDeleteModificationInTruncTable>()); }),
     SetTruncTableControllerClass("TMoveModificationInTruncTable",
                                  [] { return Ptr<IController>(Make<TMoveModificationInTruncTable>()); }),
     SetTruncTableControllerClass("TInitFormAppendModificationInTruncTable",
                                  [] { return Ptr<IController>(Make<TInitFormAppendModificationInTruncTable>()); }),
     SetTruncTableControllerClass("TAcceptActionModifInTruncTable",
                                  [] { return Ptr<IController>(Make<TAcceptActionModifInTruncTable>()); }),
     SetTruncTableControllerClass("TRequestUserAgreementController",
                                  [] { return Ptr<IController>(Make<TRequestUserAgreementController>()); }),
     true);
}  // namespace

}  // namespace vt
