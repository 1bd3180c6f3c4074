// Operations of a request in the amendments table: appended after the
// operation of the current column, deleted, moved left or right, and the
// request and operation a column belongs to. Changes are saved at once.

#include <vector>

#include "lib/amendments/TruncTable.h"
#include "lib/amendments/TruncTableEdit.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/modifications/ModificationHelpers.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"
#include "platform/itf/Controller.h"

namespace vt {

namespace {

// Name of the detail of the requests layer that holds the operations; both ways of reaching it in
// this code, the shared lookup below and the move controller, go through this constant.
constexpr const char* kOperationsDetailTruncEditOps = "Операции";
constexpr const char* kOperationNameCancelledTruncEditOps = "Добавление операции отменено: не указано имя операции.";

Ptr<ILayer> layerParamTruncEditOps(IParamValues* params, const char* name) {
  return ItfCast<ILayer>(params->Get_Value(name), "ILayer");
}

// The operation-name dialog; an empty name (also after Cancel) fails.
std::string getOperationNameTruncEditOps() {
  TForm form;
  form.SetBorderStyle(bsToolWindow);
  form.SetPosition(poScreenCenter);
  form.SetClientSize(220, 75);
  form.SetCaption("Введите имя операции");
  auto* edit = NewControl<TEdit>(&form, "OpEdit");
  edit->SetBounds(10, 10, 200, 20);
  auto* ok = NewControl<TButton>(&form, "OKButton");
  ok->SetCaption("OK");
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  ok->SetBounds(10, 40, 75, 25);
  auto* cancel = NewControl<TButton>(&form, "CancelButton");
  cancel->SetCaption("Cancel");
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  cancel->SetBounds(135, 40, 75, 25);
  form.OnCloseQuery = [&](TControl*, bool&) {
    // The scripted service's OK takes a pushed text for the name.
    if (form.ModalResult() != mrOk || Query<IModalRunner>(Dialogs())) return;
    // Pop gives false when no text was pushed, and then the caption stays as typed. The
    // replacement is made while the form closes, so the caption read after ShowModal already has
    // it.
    std::string pushed;
    if (DialogTexts::Pop(pushed)) edit->SetCaption(pushed);
  };
  const int result = form.ShowModal();
  // A result other than mrOk is turned into an empty name, so Cancel and an OK on an empty field
  // end in the same exception.
  const std::string name = result == mrOk ? edit->Caption() : std::string();
  if (name.empty()) throw Exception(kOperationNameCancelledTruncEditOps);
  return name;
}

// Locates the request and its operation; the operations detail of the
// request, positioned on the operation.
Ptr<ILayer> locateOperationTruncEditOps(ILayer& requests, const TTruncColumnIds& ids, const char* place) {
  // The request has to be located first, because the detail taken below is read for the current
  // request. A missing request or operation raises with the caller's class name in front, and the
  // pointer to the data stays valid for callers, which dereference GetData of the result without a
  // check.
  TStaticSet* reqs = requests.GetData();
  if (!reqs || !reqs->Locate("ИД", Variant(ids.Request)))
    throw Exception(std::string(place) + ": не найдена поправка: ИД=" + std::to_string(ids.Request));
  Ptr<ILayer> operations = requests.GetDetail(kOperationsDetailTruncEditOps);
  TStaticSet* ops = operations ? operations->GetData() : nullptr;
  if (!ops || !ops->Locate("ИД", Variant(ids.Operation)))
    throw Exception(std::string(place) + ": не найдена операция: ИД=" + std::to_string(ids.Operation));
  return operations;
}

// Works in two stages. Up to the location of the operation it only looks things up and asks for
// the name, so a missing binding, a cancelled dialog or an unknown type raises with the operations
// unchanged. From the renumbering on it changes the detail, and the commit comes last.
class TAppendOperationInTruncTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    static constexpr const char* kClass = "TAppendOperationInTruncTable";
    CheckRequiredParams(kClass, params,
                        {kTruncRequestsParam, kTruncBindingsParam, kTruncTableParam, "ИмяПоля", "ТипОперации"});
    Ptr<ILayer> requests = layerParamTruncEditOps(params, kTruncRequestsParam);
    Ptr<ILayer> bindings = layerParamTruncEditOps(params, kTruncBindingsParam);
    Ptr<ILayer> table = layerParamTruncEditOps(params, kTruncTableParam);
    if (!bindings->GetData())
      throw EStaticSetExpected(kClass, "Perform", "OpersDef.Data (ОписанияОпераций)");
    const TTruncColumnIds ids = TruncColumnIds(*table, params->Get_Value("ИмяПоля").AsString());
    // A column without an operation or request, or one in a locked block, is not an error: the
    // call ends quietly, before any dialog is shown.
    if (ids.Operation == -1 || ids.Request == -1 || ids.Locked) return;
    const int type = params->Get_Value("ТипОперации").AsInt();
    std::string alias = table->GetAlias();
    std::string source;
    // Options 0 are passed here, while the creation of a request passes loCaseInsensitive for the
    // same search. On success source holds the layer the new operation will work on, which may
    // differ from alias.
    if (!LocateOperationBinding(*bindings, type, alias, source, 0))
      throw Exception(std::string(kClass) + ": не найдена привязка операций к слою " + alias);
    const std::string name = getOperationNameTruncEditOps();
    // The operation's data detail opens over the layer its type describes.
    Ptr<ILayer> types;
    // types starts out null and is opened inside the call; it is kept in a local variable only
    // because the routine hands the opened layer back for reuse.
    const std::string descriptionLayer = OperationDescriptionLayer(types, type, source, kClass);
    Ptr<ILayer> operations = locateOperationTruncEditOps(*requests, ids, kClass);
    TStaticSet& ops = *operations->GetData();
    // The new number is one past the highest. Numbers 1, 2, 5 give 6, and the renumbering then
    // makes the old ones 1, 2, 3. Passing the number on as the free one matters when numbers
    // repeat: 1, 1, 2 give 3, and the old records become 1, 2, 4, which leaves 3 to the new
    // record.
    const int number = NextOperationNumber(ops);
    RenumberRecords(ops, "НомерОперации", number);
    ops.Append();
    ops.FieldByName("НомерОперации")->SetValue(Variant(number));
    ops.FieldByName("ТипОперации")->SetValue(Variant(type));
    ops.FieldByName("Слой_Алиас")->SetValue(Variant(source));
    ops.FieldByName("СлойОписания")->SetValue(Variant(descriptionLayer));
    ops.FieldByName("ИмяОперации")->SetValue(Variant(name));
    ops.Post();
    operations->Commit(false);
  }
};

// Deletes the operation the lookup has left current, then closes the gap in the numbers. The steps
// cannot be swapped: renumbering walks through the records and would move the cursor off the one
// to delete.
class TDeleteOperationInTruncTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    static constexpr const char* kClass = "TDeleteOperationInTruncTable";
    CheckRequiredParams(kClass, params, {kTruncRequestsParam, kTruncTableParam, "ИмяПоля"});
    Ptr<ILayer> requests = layerParamTruncEditOps(params, kTruncRequestsParam);
    Ptr<ILayer> table = layerParamTruncEditOps(params, kTruncTableParam);
    const TTruncColumnIds ids = TruncColumnIds(*table, params->Get_Value("ИмяПоля").AsString());
    if (ids.Operation == -1 || ids.Request == -1 || ids.Locked) return;
    Ptr<ILayer> operations = locateOperationTruncEditOps(*requests, ids, kClass);
    TStaticSet& ops = *operations->GetData();
    ops.Delete();
    // -1 asks for no free number, since a gap is only left for numbers from 2 up. After deleting
    // the second of 1, 2, 3 the rest become 1, 2.
    RenumberRecords(ops, "НомерОперации", -1);
    operations->Commit(false);
  }
};

// Does not position the operation itself: it locates the request, takes its detail and leaves the
// search by id and the exchange of numbers to MoveRecordByNumber. A negative offset moves to the
// left, a positive one to the right, and the size is the number of places.
class TMoveOperationInTruncTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    static constexpr const char* kClass = "TMoveOperationInTruncTable";
    CheckRequiredParams(kClass, params, {kTruncRequestsParam, kTruncTableParam, "ИмяПоля", "Смещение"});
    Ptr<ILayer> requests = layerParamTruncEditOps(params, kTruncRequestsParam);
    Ptr<ILayer> table = layerParamTruncEditOps(params, kTruncTableParam);
    const int offset = params->Get_Value("Смещение").AsInt();
    const TTruncColumnIds ids = TruncColumnIds(*table, params->Get_Value("ИмяПоля").AsString());
    if (offset == 0 || ids.Operation == -1 || ids.Request == -1 || ids.Locked) return;
    TStaticSet* reqs = requests->GetData();
    if (!reqs || !reqs->Locate("ИД", Variant(ids.Request)))
      throw Exception(std::string(kClass) + ": не найдена поправка: ИД=" + std::to_string(ids.Request));
    Ptr<ILayer> operations = requests->GetDetail(kOperationsDetailTruncEditOps);
    if (!operations) throw Exception(std::string(kClass) + ": у заявок нет детали " + kOperationsDetailTruncEditOps);
    MoveRecordByNumber(*operations, ids.Operation, "НомерОперации", offset);
    operations->Commit(false);
  }
};

// Only reads: both ids are written back into the parameters as found. Unlike the controllers that
// edit, it does not stop at -1, so the caller has to test for it.
class TGetModifIDOperIDByFieldName : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TGetModifIDOperIDByFieldName", params, {"ИмяПоля", kTruncTableParam});
    Ptr<ILayer> table = layerParamTruncEditOps(params, kTruncTableParam);
    const TTruncColumnIds ids = TruncColumnIds(*table, params->Get_Value("ИмяПоля").AsString());
    params->Set_Value("ОперИД", Variant(ids.Operation));
    params->Set_Value("ЗаявкаИД", Variant(ids.Request));
  }
};

// The records of the view in their order, as buffers.
std::vector<TRecordBuffer> buffersTruncEditOps(TStaticSet& data) {
  // Walks the view from first to last and leaves the cursor past the end, so callers must choose a
  // current record again before they read or edit.
  std::vector<TRecordBuffer> out;
  for (data.First(); !data.Eof(); data.Next()) out.push_back(data.CurrentBuffer());
  return out;
}

}  // namespace

// ---- shared routines ------------------------------------------------------------------

TTruncColumnIds TruncColumnIds(ILayer& table, const std::string& columnName) {
  // The operation is looked up before the request because the second lookup decides where the
  // description is left standing, and Locked is read from that place. Without a description of the
  // fields the ids come back with their initial values.
  TTruncColumnIds ids;
  Ptr<ILayerDescription> d = table.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  if (!fields) return ids;
  ids.Operation = GetOperIDByColumnName(*fields, columnName);
  ids.Request = GetModifIDByColumnName(*fields, columnName);
  // The lookup of the request leaves the description on the block's title.
  if (ids.Request != -1) ids.Locked = fields->GetReadOnly();
  return ids;
}

// Gives one past the highest number. Null numbers are passed over and an empty detail gives 1;
// numbers 4, 2 and a null give 5. The cursor is left at the end of the detail.
int NextOperationNumber(TStaticSet& operations) {
  // The highest number, whatever order a move left the detail in (a move
  // to the left leaves it descending).
  operations.CheckBrowseMode();
  int highest = 0;
  for (operations.First(); !operations.Eof(); operations.Next()) {
    TField* number = operations.FieldByName("НомерОперации");
    if (!number->IsNull() && number->AsInteger() > highest) highest = static_cast<int>(number->AsInteger());
  }
  return highest + 1;
}

// Finds the binding of an operation type to a layer and the layer its data come from. That is the
// alias itself unless the binding has a parameter record naming another source. On false
// sourceAlias is unchanged; on true the bindings stay on the record found, which a caller may go
// on reading.
bool LocateOperationBinding(ILayer& bindings, int type, const std::string& alias, std::string& sourceAlias,
                            unsigned options) {
  TStaticSet* data = bindings.GetData();
  if (!data || !data->Locate("ТипОперации;АлиасСлоя", std::vector<Variant>{Variant(type), Variant(alias)}, options))
    return false;
  sourceAlias = alias;
  Ptr<ILayer> params = bindings.GetDetail("Параметры");
  if (TStaticSet* p = params ? params->GetData() : nullptr)
    if (p->Locate("ИмяПараметра", Variant("Данные.Источник")))
      sourceAlias = p->FieldByName("ЗначениеПараметра")->AsString();
  return true;
}

// Numbers the records from 1 in their present order and can leave one number out for a record
// still to come. With numbers 2, 3, 7 and free number 2 the first becomes 1, the second keeps 3
// and the third becomes 4. A free number below 2 or above the record count leaves no gap.
void RenumberRecords(TStaticSet& data, const std::string& numberField, int freeNumber) {
  data.CheckBrowseMode();
  // The update types and the index set below are only for this pass; PopView runs on both the
  // normal and the failing way out, so the caller gets its own view back.
  data.PushView();
  try {
    data.SetUpdateRecordTypes(rtModified | rtInserted | rtUnmodified);
    data.SetIndexFieldNames(numberField);
    // The order is taken first: numbering moves the records in the view.
    const std::vector<TRecordBuffer> order = buffersTruncEditOps(data);
    const int n = static_cast<int>(order.size());
    int number = 1;
    for (TRecordBuffer buffer : order) {
      if (number == freeNumber && freeNumber >= 2 && freeNumber <= n) ++number;
      if (data.SetCurrentBuffer(buffer)) {
        TField* field = data.FieldByName(numberField);
        // Only a number that differs is written, so records already in place are not edited and do
        // not take part in the next save for nothing.
        if (field->IsNull() || field->AsInteger() != number) {
          data.Edit();
          field->SetValue(Variant(number));
          data.Post();
        }
      }
      // Counted even when the buffer could not be made current, so a skipped record still uses up
      // its number.
      ++number;
    }
  } catch (...) {
    data.PopView();
    throw;
  }
  data.PopView();
}

// Moves a record by exchanging its number with one neighbour at a time. With A1, B2, C3 and offset
// -2 for C, the first round gives B3 and C2, the second A2 and C1, so the order becomes C, A, B.
// Saving is left to the caller.
void MoveRecordByNumber(ILayer& layer, std::int64_t recordId, const std::string& numberField, int offset) {
  TStaticSet* data = layer.GetData();
  if (!data) throw Exception("MoveRecordByNumber: в Layer.Data требуется TStaticSet");
  data->CheckBrowseMode();
  // The sort follows the direction of the move, so Next reaches the right neighbour either way.
  // This order is not put back on return.
  data->SetIndexFieldNames(offset > 0 ? numberField : "-" + numberField);
  if (!data->Locate("ИД", Variant(recordId)))
    throw Exception("MoveRecordByNumber: не найдена перемещаемая запись: ИД=" + std::to_string(recordId));
  const TRecordBuffer moving = data->CurrentBuffer();
  TField* number = data->FieldByName(numberField);
  const int steps = offset < 0 ? -offset : offset;
  for (int k = 0; k < steps; ++k) {
    if (!data->SetCurrentBuffer(moving)) break;
    data->Next();
    // At the edge the move just ends, so an offset larger than the places left takes the record to
    // the first or last position without an error.
    if (data->Eof()) break;
    const TRecordBuffer neighbour = data->CurrentBuffer();
    // Both numbers are taken before either record is edited. The moving record's number is read
    // through its buffer, as the cursor stands on the neighbour at this point.
    const Variant own = number->GetBufValue(moving);
    const Variant theirs = number->Value();
    data->Edit();
    number->SetValue(own);
    data->Post();
    // Posting a new number can shift records in the sorted view, so the moving record is chosen by
    // its buffer and not by stepping back.
    data->SetCurrentBuffer(moving);
    data->Edit();
    number->SetValue(theirs);
    data->Post();
    (void)neighbour;
  }
  data->SetCurrentBuffer(moving);
}

namespace {
// The constant exists for its initializer: the comma expression runs the four registrations in
// turn when the program starts, and its value is the final true. A new controller class of this
// kind needs its own entry here to be found by name.
const bool kTruncEditOpsClasses =
    (SetTruncTableControllerClass("TAppendOperationInTruncTable",
                                  [] { return Ptr<IController>(Make<TAppendOperationInTruncTable>()); }),
     SetTruncTableControllerClass("TDeleteOperationInTruncTable",
                                  [] { return Ptr<IController>(Make<TDeleteOperationInTruncTable>()); }),
     SetTruncTableControllerClass("TMoveOperationInTruncTable",
                                  [] { return Ptr<IController>(Make<TMoveOperationInTruncTable>()); }),
     SetTruncTableControllerClass("TGetModifIDOperIDByFieldName",
                                  [] { return Ptr<IController>(Make<TGetModifIDOperIDByFieldName>()); }),
     true);
}  // namespace

}  // namespace vt
