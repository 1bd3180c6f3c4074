/*
 * Sums the money fields of a layer and shows the totals in a window laid out like the layer
 * itself. CalcSumLayer has to run first: it rebuilds result_ with one field per visible money
 * field and pumps the sums into it. MakeSumsForm then clones the layer, lets ProcessLayer hide the
 * other columns and load result_ into the clone, and binds the clone to a view frame. The source
 * layer's field description is left as it was, though its cursors move. ShowModal wraps the form
 * and releases the binding afterwards.
 */
#include "lib/handbooks/LayerCalculator.h"

#include <map>
#include <vector>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/handbooks/LayerView.h"
#include "lib/layer/LayerFieldTypes.h"
#include "platform/controls/Forms.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"

namespace vt {

namespace {

// A field takes part in the sums when its type equals this and it is not hidden; both the
// calculation and the display test it.
constexpr int kMoneyType = 4;
constexpr int kSummedRole = 3;

Ptr<ILayerFieldsDescription> fieldsOf(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  return d ? d->GetFieldsDescription() : nullptr;
}

// The display label of every field position of a description.
std::map<int, std::string> labelsByPosition(ILayerFieldsDescription& fields) {
  // emplace keeps the first label when two fields share a position. The walk moves the
  // description's cursor, so it must be finished before another loop over the same fields starts.
  std::map<int, std::string> labels;
  for (fields.First(); !fields.GetEOF(); fields.Next()) labels.emplace(fields.GetFieldPosition(), fields.GetDisplayLabel());
  return labels;
}

}  // namespace

TLayerCalculator::TLayerCalculator(Ptr<ILayer> layer) : layer_(std::move(layer)), result_(Make<TStaticSet>()) {}

TLayerCalculator::~TLayerCalculator() = default;

// Finds the position of the enclosing column group by zeroing the lowest digit group that is not
// zero. 1201503 gives 1201500, then 1201000, then 1200000, then 0. For 0 and multiples of 10000000
// the result is -1, so a climb that continues while the result is above 0 always ends.
int TLayerCalculator::GetGeneralFieldPosition(int p) {
  for (int unit : {10, 1000, 100000, 10000000})
    if (p % unit != 0) return p / unit * unit;
  return -1;
}

// result_ is emptied first, so a repeated calculation does not pile up fields. If the field
// description is missing or closed, result_ stays without fields.
void TLayerCalculator::InitDataSetSumData(TCalcSumms& sums) {
  result_->Close();
  result_->ClearFields();
  Ptr<ILayerFieldsDescription> fields = fieldsOf(*layer_);
  TStaticSet* fds = fields ? fields->GetData() : nullptr;
  if (!fds || !fds->Active()) return;
  const std::map<int, std::string> labels = labelsByPosition(*fields);
  for (fds->First(); !fds->Eof(); fds->Next()) {
    TLayerFieldAttrs attrs = ReadLayerFieldAttrs(*fds);
    if (attrs.FieldType != kMoneyType || attrs.Hidden) continue;
    TField* f = CreateLayerField(*result_, attrs);
    // fds is the description's own data, so moving it also moves what GetFieldPosition reads.
    const int general = GetGeneralFieldPosition(fields->GetFieldPosition());
    // Position 0 is no column group.
    if (general > 0)
      if (auto it = labels.find(general); it != labels.end()) f->SetDisplayLabel(it->second + "/" + f->DisplayLabel());
    sums.AddField(attrs.FieldName);
  }
}

void TLayerCalculator::CalcSumLayer(const std::string& idList) {
  TStaticSet* data = layer_ ? layer_->GetData() : nullptr;
  if (!data) return;
  TCalcSumms sums(data);
  InitDataSetSumData(sums);
  sums.StartCalc();
  // Commas on both sides make the search match whole identifiers: ",2," is not found in ",12,20,".
  // An empty list means all records; with a list but no ID field, none are summed.
  const std::string list = idList.empty() ? std::string() : "," + idList + ",";
  TField* id = data->FindField("ID");
  for (data->First(); !data->Eof(); data->Next()) {
    if (!list.empty() && (!id || list.find("," + id->AsString() + ",") == std::string::npos)) continue;
    sums.ProcessRecord();
  }
  if (!data->IsEmpty() && sums.Summing()) sums.PumpCalcSummsToDataSet(*result_);
  sums.EndCalc();
}

// Works on the clone, since it changes roles and visibility for good.
void TLayerCalculator::ProcessLayer(ILayer& copy) {
  if (!dynamic_cast<TStaticSet*>(copy.GetData()))
    throw EBaseException("", "", "TLayerCalculator.ProcessLayer: в Layer.Data требуется TStaticSet");
  Ptr<ILayerFieldsDescription> fields = fieldsOf(copy);
  if (fields) {
    // Which fields show: the summed ones and their column groups up the chain.
    std::vector<int> positions;
    std::vector<bool> shown;
    for (fields->First(); !fields->GetEOF(); fields->Next()) {
      positions.push_back(fields->GetFieldPosition());
      shown.push_back(fields->GetFieldType() == kMoneyType && !fields->GetHidden());
    }
    std::vector<bool> kept = shown;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (!shown[i]) continue;
      // Climbs from each summed field to its outer groups, so that the header columns above it
      // stay visible even if they were hidden before.
      for (int g = GetGeneralFieldPosition(positions[i]); g > 0; g = GetGeneralFieldPosition(g))
        for (std::size_t j = 0; j < positions.size(); ++j)
          if (positions[j] == g) kept[j] = true;
    }
    // The second walk follows the same order as the first, so i matches the flags gathered there.
    std::size_t i = 0;
    for (fields->First(); !fields->GetEOF(); fields->Next(), ++i) {
      if (kept[i]) {
        fields->SetFieldRole(kSummedRole);
        fields->SetHidden(false);
      } else {
        fields->SetHidden(true);
      }
    }
  }
  // The copy is opened without records and then takes the totals, marked unmodified so that they
  // do not look like pending changes.
  copy.OpenEmpty();
  if (result_->Active()) copy.GetData()->PumpData(*result_, usUnmodified);
}

// Returns null when there is no layer or no calculated record, and frame is then null too. The
// frame is a child of the form, so use it only while the form lives.
std::unique_ptr<TForm> TLayerCalculator::MakeSumsForm(const std::string& caption, TfLayerView*& frame) {
  frame = nullptr;
  if (!layer_ || !result_->Active() || result_->IsEmpty()) return nullptr;
  auto form = std::make_unique<TForm>();
  form->SetClientSize(656, 326);
  form->SetBounds(180, 195, 664, 353);
  form->SetCaption(caption);
  auto* view = new TfLayerView();
  view->SetParentControl(form.get());
  view->SetVisible(true);
  Ptr<ICloneable> cloneable = Query<ICloneable>(layer_);
  Ptr<ILayer> copy = cloneable ? Query<ILayer>(cloneable->Clone()) : nullptr;
  if (!copy) throw EBaseException("", "", "TLayerCalculator.ProcessLayer: в Layer.Data требуется TStaticSet");
  ProcessLayer(*copy);
  // The clone gets the context values of the source, so that it is shown under the same
  // parameters.
  if (Ptr<IVariables> source = layer_->GetContextParams())
    if (Ptr<IVariables> target = copy->GetContextParams()) target->Assign(source.get());
  shown_ = copy;
  view->Init(copy, 0);
  if (result_->RecordCount() == 1) {
    view->cgLayerView->SetPlaneView();
    view->gtbRotation->SetDown(true);  // the view switch shows the plane view
  }
  frame = view;
  return form;
}

int TLayerCalculator::ShowModal(const std::string& caption) {
  TfLayerView* frame = nullptr;
  std::unique_ptr<TForm> form = MakeSumsForm(caption, frame);
  if (!form) {
    ShowMessage("Нет данных");
    return -1;
  }
  // Declared after form and so destroyed before it: the frame lets go of the copy while it still
  // exists, and shown_ is cleared whether ShowModal returns or throws.
  struct TRelease {
    TLayerCalculator* self;
    TfLayerView* frame;
    ~TRelease() {
      frame->Init(nullptr, 0);
      self->shown_ = nullptr;
    }
  } release{this, frame};
  return form->ShowModal();
}

// ---------------------------------------------------------------------------

void RegisterLayerCalculator() {
  auto factory = Make<TDynamicObjectFactory>();
  // The calculator cannot work without a layer, so missing parameters or a missing layer give a
  // null object instead of an exception.
  factory->RegisterClass(kLayerCalculatorClass, [](IParamValues* params) -> Ptr<IInterface> {
    Ptr<ILayer> layer = params ? params->Get_Value(kLayerCalculatorLayerParam).AsItf<ILayer>() : nullptr;
    if (!layer) return nullptr;
    return Ptr<IInterface>(Make<TLayerCalculator>(layer));
  });
  ObjectFactory().RegisterFactory(kLayerCalculatorClass, factory, "Калькулятор слоя");
}

}  // namespace vt
