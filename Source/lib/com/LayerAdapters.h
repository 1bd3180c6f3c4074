#pragma once
// The adapters of the type library "Vozadi": dispatch faces over the
// framework's layers, descriptions, fields descriptions, customizers and
// the enum store. Every adapter keeps a weak link to the LayersMan on whose
// behalf it was made (Manager answers nil once that LayersMan is gone) and
// hands the link on to the adapters it makes.
//
// Wrapping goes both ways: a layer adapter answers a query for the
// framework's ILayer (by GUID) with the wrapped layer, and its
// implementator interface gives the wrapped layer (GetObject) and its own
// dispatch face (GetImplementator).
//
// Addresses never cross the boundary: InnerObject and LinkedFieldsList
// answer a handle of the process's handle registry, which resolves only
// while the adapter that gave it lives.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "lib/com/VozadiTypeLib.h"
#include "lib/foundation/Implementator.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayerServicesItf.h"
#include "platform/core/BaseObject.h"
#include "platform/host/Variables.h"

namespace vt {
class TEnumStore;
// The framework's side of an accounting register: a layer that also imports
// data from another layer and reads its current data for a context.
struct ILayerRegisterInternal : virtual IInterface {
  virtual bool ImportData(const Ptr<ILayer>& layer, int importType) = 0;
  virtual void GetCurrentData(const Ptr<IVariables>& context, int flags) = 0;
};

}  // namespace vt

VT_INTERFACE_ID(vt::ILayer, "{17F91095-2E90-42B1-BCBD-FE45209D8B55}")
VT_INTERFACE_ID(vt::ILayerRegisterInternal, "{AEADE699-62BD-4B14-9B00-D2B7BC635ABB}")
VT_INTERFACE_ID(vt::IImplementator, "{2FD2B359-9672-4525-9AF6-B1496E9A19A8}")

namespace vt::vz {

// The weak link from adapters to their LayersMan: the LayersMan clears it
// when it goes.
struct TOwnerLink {
  std::mutex lock;
  ILayersMan* man = nullptr;  // uncounted; valid while set
  Ptr<ILayersMan> Get() {
    std::lock_guard<std::mutex> g(lock);
    return Ptr<ILayersMan>(man);
  }
  void Clear() {
    std::lock_guard<std::mutex> g(lock);
    man = nullptr;
  }
};
using TOwner = std::shared_ptr<TOwnerLink>;

// Checked handles of objects held by living adapters.
namespace Handles {
// A new handle for obj, valid until Drop(holder).
int Register(const void* holder, IInterface* obj);
// Drops every handle of a holder.
void Drop(const void* holder);
// The object of a handle; nil when the handle is unknown or its holder is gone.
Ptr<IInterface> Resolve(int handle);
}  // namespace Handles

// Raised by members whose service is not built into this process.
[[noreturn]] void FailMissing(const std::string& member, const std::string& service);

// Runs the control layers of controlAlias over the layer through the layers
// manager's checker (LayerSolverHooks().ControlLayerData, mode 2): the
// aliases of a comma list (an unknown one gives -1), or "*" for the control
// layers the layer's description registers. The results of every control
// are gathered by record ("ID": the worst "ControlResult", the messages
// joined) and written back into the layer's dataset; the answer is False
// when a record has the result 3. sources: the layers the controls read
// (by name). showForm other than 0 shows the control form, 2 with every
// row. Without the checker the call fails naming it (member names the
// caller).
bool RunLayerControls(vt::ILayer& layer, const std::string& controlAlias, int showForm,
                      const std::vector<std::pair<std::string, Ptr<vt::ILayer>>>& sources, const std::string& member);

// Base of the adapters: the owner link, ownership of the wrapped object.
class TLayersAdapter : public TBaseObject, public TDispatchImpl {
 public:
  const TOwner& Owner() const noexcept { return owner_; }
  Ptr<ILayersMan> OwnerManager() const { return owner_ ? owner_->Get() : nullptr; }

 protected:
  TLayersAdapter(TOwner owner, const DispInterface& itf, bool owns, std::vector<const DispInterface*> more = {})
      : TDispatchImpl(itf, std::move(more)), owner_(std::move(owner)), owns_(owns) {}
  ~TLayersAdapter() override { Handles::Drop(this); }
  TOwner owner_;
  bool owns_;
};

// A new adapter over a layer: a register adapter when the layer is an
// accounting register, else a layer adapter. Nil for a nil layer.
Ptr<ILayer> WrapLayer(const TOwner& owner, const Ptr<vt::ILayer>& layer, bool allowRegister = false);
Ptr<ILayerRegister> WrapRegister(const TOwner& owner, const Ptr<IInterface>& reg);
Ptr<ILayerDescription> WrapDescription(const TOwner& owner, const Ptr<vt::ILayerDescription>& d);
Ptr<ILayerFieldsDescription> WrapFields(const TOwner& owner, const Ptr<vt::ILayerFieldsDescription>& f);
Ptr<ILayerCustomizer> WrapCustomizer(const TOwner& owner, const Ptr<vt::ILayerCustomizer>& c);
// A calculator adapter that owns the calculator (nil for nil).
Ptr<ILayerCalculator> NewCalculatorAdapter(const TOwner& owner, const Ptr<ILayerSumCalculator>& calc);
// The enum-store adapter over the store of the owner's layers manager (not
// counted: members reach the store through the owner and fail naming it
// once the LayersMan, its manager or that store is gone).
Ptr<IEnumStore> NewEnumStoreAdapter(const TOwner& owner, const TEnumStore* store);

// The framework layer behind a value: a layer adapter (through its
// implementator interface), a framework layer, nil otherwise.
Ptr<vt::ILayer> UnwrapLayer(IInterface* obj);
// The framework description behind a description adapter; raises the
// interface-cast error for anything else.
Ptr<vt::ILayerDescription> UnwrapDescription(IInterface* obj);
// The framework fields description behind a fields adapter; raises the
// interface-cast error for anything else.
Ptr<vt::ILayerFieldsDescription> UnwrapFields(IInterface* obj);

// The layer buffer's services, put in by the layer behaviour when its
// library loads. Unset: the buffer members of the layer adapter fail naming
// the buffer.
struct TLayerBufferServices {
  // A new buffer over the layer with the copy flags (1 copy the rows, 2
  // number them and keep their keys, 4 keep the constraints).
  std::function<Ptr<ILayerBuffer>(const Ptr<vt::ILayer>& layer, int copyFlags)> NewBuffer;
  // Collapses the layer's records that agree on the mapping's keys.
  std::function<void(const Ptr<vt::ILayer>& layer, const std::string& mapping)> GroupDataInternal;
};
TLayerBufferServices& LayerBufferServices();

// Variables object -> new variables object of a layer's cache as Algorithm
// of the solver cache: names with "." turned into ",", "Нет данных" unless
// the value is an object with an automation face.
Ptr<IVariables> CacheForScripts(IVariables* cache);

}  // namespace vt::vz
