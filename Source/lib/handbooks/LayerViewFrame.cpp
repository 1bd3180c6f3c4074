/*
 * Puts the layer view frame and the layers' filter builder behind interfaces and registers both
 * with the object factory. A frame object owns its view until a parent control destroys the Qt
 * widget under it; the guard notices this, and the interface methods then do nothing or answer
 * null. The filter builder is registered as one ready object, while the frame class gets a
 * function that makes a new object per call.
 */
#include "lib/handbooks/LayerViewFrame.h"

#include <QPointer>
#include <QWidget>

#include "lib/foundation/LayerFormServicesItf.h"
#include "lib/handbooks/LayerView.h"
#include "lib/layer/Layer.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/BaseObject.h"
#include "platform/core/ObjectFactory.h"
#include "platform/grid/Grid.h"

namespace vt {

namespace {

// The frame behind the interface. A frame put into a control goes with
// that control: the object then holds nothing.
class TLayerViewFrameObject : public TBaseObject, public virtual ILayerViewFrame {
 public:
  TLayerViewFrameObject() : frame_(new TfLayerView()), guard_(frame_->Widget()) {}
  ~TLayerViewFrameObject() override { release(); }

  TPanel* Frame() override { return alive(); }
  TCoolGrid* Grid() override { return alive() ? frame_->cgLayerView : nullptr; }
  void SetParentControl(TWinControl* control) override {
    if (alive()) frame_->SetParentControl(control);
  }
  void Init(const Ptr<ILayer>& layer, unsigned options) override {
    if (alive()) frame_->Init(layer, options);
  }
  Ptr<ILayer> Layer() override { return alive() ? frame_->Layer() : nullptr; }
  void Refresh() override {
    if (alive()) frame_->Refresh();
  }
  void SaveLayerRegNode() override {
    if (alive()) frame_->miSaveRegClick();
  }
  void DeleteLayerRegNode() override {
    if (alive()) frame_->miDelRegClick();
  }

 protected:
  void DoFinalize() override {
    release();
    TBaseObject::DoFinalize();
  }

 private:
  // The guard is tested rather than frame_, because frame_ keeps its old address after the widget
  // has been destroyed.
  TfLayerView* alive() const { return guard_ ? frame_ : nullptr; }
  void release() {
    if (alive()) {
      // The layer is detached first, with the options unchanged, so that the view no longer holds
      // it when it is deleted.
      frame_->Init(nullptr, frame_->Options());
      delete frame_;
    }
    // Both DoFinalize and the destructor come here; with the pointers cleared, the second call
    // finds nothing to free.
    frame_ = nullptr;
    guard_ = nullptr;
  }
  // Declared before guard_, because members are initialised in this order and guard_ is built from
  // frame_->Widget().
  TfLayerView* frame_;
  QPointer<QWidget> guard_;
};

class TLayerQueryFilterBuilder : public TBaseObject, public virtual ILayerQueryFilterBuilder {
 public:
  std::string BuildQueryFilter(const Ptr<ILayer>& layer, const Ptr<IVariables>& context,
                               std::vector<std::pair<std::string, Variant>>& params) override {
    params.clear();
    // A null layer, or one that is not a TLayer, gives an empty filter text and, after the clear
    // above, no parameters.
    auto* own = dynamic_cast<TLayer*>(layer.get());
    if (!own) return {};
    TSqlCondition joins, filter;
    own->BuildQueryFilter(context, joins, filter);
    params = filter.params;
    return filter.text;
  }
};

}  // namespace

void RegisterLayerViewFrame() {
  ObjectFactory().RegisterObject(kLayerQueryFilterBuilderName, Make<TLayerQueryFilterBuilder>(), true);
  auto factory = Make<TDynamicObjectFactory>();
  factory->RegisterClass(kLayerViewFrameClass,
                         [](IParamValues*) -> Ptr<IInterface> { return Ptr<IInterface>(Make<TLayerViewFrameObject>()); });
  ObjectFactory().RegisterFactory(kLayerViewFrameClass, factory, "Рамка слоя");
}

}  // namespace vt
