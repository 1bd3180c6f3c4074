// Edit rules and row markers of amended data: which fields of an amendment
// row may be edited, whether an inserted row collides with a base row by its
// keys, and the picture that marks a row by its amendment kind.

#include "lib/modifications/ModificationHelpers.h"

#include <vector>

#include "lib/dataaccess/LayerVersions.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/VariablesUtils.h"
#include "lib/layer/LayerHandlers.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

Ptr<ILayer> EditRulesLayerOf(IParamValues* params, const char* cls) {
  Ptr<ILayer> layer = params->Get_Value(kModLayerParam).AsItf<ILayer>();
  if (!layer) throw EBaseException(cls, "Perform", "не задан слой");
  return layer;
}

// The amendment kind of the current record (the one being edited or
// inserted, also into an empty dataset): 0 for a base row, a dataset without
// the field or no record.
int EditRulesStatusOf(TStaticSet* data) {
  if (!data || !data->Active() || data->ActiveBuffer() == NoBuffer) return 0;
  TField* f = data->FindField(kUpdateStatusField);
  if (!f || f->IsNull()) return 0;
  return f->Value().AsInt();
}

// Keeps the position of a fields description over a lookup.
class TEditRulesKeepPosition {
 public:
  explicit TEditRulesKeepPosition(ILayerFieldsDescription* f) : ds_(f ? f->GetData() : nullptr) {
    if (ds_ && ds_->Active()) mark_ = ds_->GetBookmark();
  }
  ~TEditRulesKeepPosition() {
    if (ds_ && ds_->Active() && mark_ != NoBuffer && ds_->BookmarkValid(mark_)) ds_->GotoBookmark(mark_);
  }
  TEditRulesKeepPosition(const TEditRulesKeepPosition&) = delete;
  TEditRulesKeepPosition& operator=(const TEditRulesKeepPosition&) = delete;

 private:
  TStaticSet* ds_;
  TBookmark mark_ = NoBuffer;
};

Ptr<ILayerFieldsDescription> EditRulesFieldsOf(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> f = d ? d->GetFieldsDescription() : nullptr;
  return f && f->GetData() && f->GetData()->Active() ? f : nullptr;
}

}  // namespace

void TModificationCanModifyField::Perform(IParamValues* params) {
  constexpr const char* cls = "TModificationCanModifyField";
  CheckRequiredParams(cls, params, {kModLayerParam, "ИмяПоля"});
  Ptr<ILayer> layer = EditRulesLayerOf(params, cls);
  const std::string name = params->Get_Value("ИмяПоля").AsString();
  bool answer = false;
  if (Ptr<ILayerFieldsDescription> fields = EditRulesFieldsOf(*layer)) {
    int role = 0;
    bool found = false;
    {
      TEditRulesKeepPosition keep(fields.get());
      found = fields->Locate("FieldName", Variant(name), loCaseInsensitive);
      if (found) role = fields->GetFieldRole();
    }
    if (found) {
      const int status = EditRulesStatusOf(layer->GetData());
      if (role != 2 && status != 2)
        answer = false;
      else if (SameText(name, "LayerVersion"))
        answer = false;
      else
        answer = status != 3;
    }
  }
  params->Set_Value("Результат", Variant(answer));
}

void TModificationCheckUniqueKeys::Perform(IParamValues* params) {
  constexpr const char* cls = "TModificationCheckUniqueKeys";
  CheckRequiredParams(cls, params, {kModLayerParam});
  Ptr<ILayer> layer = EditRulesLayerOf(params, cls);
  TStaticSet* data = layer->GetData();
  if (!data || !data->Active() || data->ActiveBuffer() == NoBuffer) return;
  const int status = EditRulesStatusOf(data);
  // A new row of an operation (also the first one posted into an empty
  // dataset), or a deletion marker being taken back.
  const TRecordBuffer current = data->CurrentBuffer();
  if (!(status == 2 || (status == 3 && current != NoBuffer && data->UpdateStatusOf(current) == usDeleted))) return;

  Ptr<IVariables> context = CoVariables::Create();
  if (Ptr<ILayerFieldsDescription> fields = EditRulesFieldsOf(*layer)) {
    std::vector<std::string> keys;
    {
      TEditRulesKeepPosition keep(fields.get());
      for (fields->First(); !fields->GetEOF(); fields->Next())
        if (fields->GetFieldRole() == 1) keys.push_back(fields->GetFieldName());
    }
    for (const std::string& key : keys) {
      TField* f = data->FindField(key);
      context->SetValue("$Layer." + key, f ? f->Value() : Variant());
      context->SetValue("$Layer." + key + kFieldRestrictionSuffix, Variant("="));
    }
  }
  Ptr<IObject> object = Query<IObject>(layer);
  Ptr<ILayer> copy = object ? Query<ILayer>(object->Clone()) : nullptr;
  if (!copy) throw EBaseException(cls, "Perform", "копия слоя не создана");
  // The copy reads the version the layer shows.
  Ptr<IVariables> source = layer->GetContextParams();
  if (!source) source = CoVariables::Create();
  auto event = Make<TAssignParamsEvent>(Query<IObject>(copy), source, context, 0);
  Make<TSelfLayerVersionAssignParamsListener>()->AssignParams(event.get());
  // Its default condition keeps it to base rows.
  copy->Open(context, true);
  TStaticSet* found = copy->GetData();
  if (found && found->Active() && found->RecordCount() > 0) throw Exception(kDuplicateKeysMessage);
}

void TGetImageIndexForModification::Perform(IParamValues* params) {
  constexpr const char* cls = "TGetImageIndexForModification";
  CheckRequiredParams(cls, params, {kModLayerParam});
  Ptr<ILayer> layer = EditRulesLayerOf(params, cls);
  TStaticSet* data = layer->GetData();
  if (!data || !data->FindField(kUpdateStatusField)) return;
  struct TMark {
    int Index;
    const char* Hint;
  };
  static const TMark marks[] = {
      {5, "Запись была изменена"}, {6, "Запись была добавлена"}, {7, "Запись была удалена"}};
  const int status = EditRulesStatusOf(data);
  if (status < 1 || status > 3) return;
  params->Set_Value("Индекс", Variant(marks[status - 1].Index));
  params->Set_Value("Хинт", Variant(std::string(marks[status - 1].Hint)));
}

}  // namespace vt
