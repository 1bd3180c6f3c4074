/*
 * Copies rows of a source layer into a target layer by way of a TLayerBuffer built for the target.
 * Perform resolves or creates the target, fills the buffer, tests its keys for duplicates, merges
 * it and commits on request. The order matters: the duplicate test sees only the buffer, so a
 * failure there comes before any row of the target is touched. The controller is registered by a
 * module routine that is set during static initialization.
 */
#include "lib/controllers/BufferControllers.h"

#include <set>

#include "lib/behaviour/LayerBuffer.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

namespace vt {

namespace {

// A parameter that is given but clear counts as absent, so the defaults in Perform apply to it
// too.
bool Present(IParamValues* params, const char* name) {
  return params->CheckValue(name) && !params->Get_Value(name).IsClear();
}
bool BoolOf(IParamValues* params, const char* name, bool absent) {
  return Present(params, name) ? params->Get_Value(name).AsBool() : absent;
}

// Restores the view of a dataset in every case.
class TSavedView {
 public:
  explicit TSavedView(TStaticSet& ds) : ds_(ds) { ds_.PushView(); }
  ~TSavedView() {
    try {
      // The destructor may run while another exception unwinds the stack; letting a second one out
      // would end the process.
      ds_.PopView();
    } catch (...) {
    }
  }
  TSavedView(const TSavedView&) = delete;
  TSavedView& operator=(const TSavedView&) = delete;

 private:
  TStaticSet& ds_;
};

// Whether two records of the buffer that are no deletions agree on the
// buffer's key fields (a record grouped without a delete mark has none: its
// "_DeleteRecord_" is empty, not 0).
bool HasDuplicateKeys(TLayerBuffer& buffer) {
  TStaticSet& data = *buffer.GetStaticSet();
  std::vector<TField*> keys;
  for (const std::string& name : buffer.KeyNames())
    if (TField* f = data.FindField(name)) keys.push_back(f);
  // Without key fields every row would build the same empty key and the second would count as a
  // duplicate.
  if (keys.empty()) return false;
  TField* deleted = data.FindField("_DeleteRecord_");
  TSavedView view(data);
  data.ResetView(vrAll);
  std::set<std::string> seen;
  for (data.First(); !data.Eof(); data.Next()) {
    if (deleted && !deleted->IsNull() && deleted->AsInteger() != 0) continue;
    std::string key;
    // The closing \x02 keeps ("ab", "c") apart from ("a", "bc"), and \x01 keeps a null apart from
    // an empty text: "A" and null give "A\x02\x01\x02".
    for (TField* f : keys) key += (f->IsNull() ? std::string("\x01") : f->AsString()) + '\x02';
    if (!seen.insert(key).second) return true;
  }
  return false;
}

std::string LayerName(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  return d ? d->GetLayerName() : layer.GetAlias();
}

}  // namespace

void TGroupDataAndSaveController::Perform(IParamValues* params) {
  CheckRequiredParams("TGroupDataAndSaveController", params, {"Слой", "Приемник"});
  Ptr<ILayer> source = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
  const Variant targetValue = params->Get_Value("Приемник");
  Ptr<ILayer> target;
  if (targetValue.IsString()) {
    const std::string alias = targetValue.AsString();
    if (!ObjectFactory().CreateObjectGetItf(alias, target))
      throw Exception("TGroupDataAndSaveController: не удалось создать слой " + alias);
    Ptr<IVariables> context;
    if (params->CheckValue("МаппингКонтекста")) {
      context = CoVariables::Create();
      AssignContextByMapping(source->GetContextParams().get(), context.get(),
                             params->Get_Value("МаппингКонтекста").AsString());
    }
    // Without a context mapping, context is still null here and the layer is opened with no
    // context.
    target->Open(context, true);
  } else {
    target = ItfCast<ILayer>(targetValue, "ILayer");
  }
  const std::string mapping = Present(params, "Маппинг") ? params->Get_Value("Маппинг").AsString() : "keys=*;";

  Ptr<TLayerBuffer> buffer = Make<TLayerBuffer>(target, 0);
  Ptr<IInterface> sourceItf = Query<IInterface>(source);
  if (BoolOf(params, "ИгнорироватьСтатус", false)) {
    buffer->GroupData(sourceItf, mapping);
  } else {
    TStaticSet* data = source->GetData();
    if (!data) throw Exception("TGroupDataAndSaveController: у слоя " + LayerName(*source) + " нет данных");
    TSavedView view(*data);
    data->ResetView(vrAll);
    // RecordCount is read after each change of the visible kinds, so it decides whether that group
    // has any rows. Deleted rows need a pass of their own because only they get the delete mark in
    // the mapping. The source's view is restored at the end of this block, also when the duplicate
    // error is thrown.
    data->SetUpdateRecordTypes(rtDeleted);
    if (data->RecordCount() > 0) buffer->GroupData(sourceItf, mapping + "; _DeleteRecord_=1; __IsSrc__=1;");
    data->SetUpdateRecordTypes(rtModified | rtInserted);
    if (data->RecordCount() > 0) buffer->GroupData(sourceItf, mapping);
    if (HasDuplicateKeys(*buffer))
      throw Exception("TGroupDataAndSaveController: В данных слоя " + LayerName(*source) + " есть дубликаты");
  }
  int flags = Present(params, "ФлагиСопоставления") ? params->Get_Value("ФлагиСопоставления").AsInt() : 0;
  // Adds the bit to the given flags and never removes it: false here does not undo lbmById set
  // through the flags parameter.
  if (BoolOf(params, "СопоставитьПоID", false)) flags |= lbmById;
  if (BoolOf(params, "ОчищатьПоля", true)) buffer->ClearFields("*", false, 2);
  buffer->GroupDataFromBuffer(target, flags);
  if (BoolOf(params, "СохранитьВБД", false)) target->Commit(false);
}

void InitModule_uBufferControllers() {
  RegisterController(kGroupDataAndSaveController, Make<TGroupDataAndSaveController>());
}

namespace {
// The comma expression makes the call and yields true, which gives the constant a value to hold.
const bool kRoutineSet = (SetModuleInitRoutine("uBufferControllers", &InitModule_uBufferControllers), true);
}  // namespace

}  // namespace vt
