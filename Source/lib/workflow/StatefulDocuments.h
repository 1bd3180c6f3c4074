#pragma once
// Stateful documents and the workflow factory. A document over a layer
// record keeps its state in the record's field DocStateRef and names its
// layer's alias as its class; a document in memory is a class name and a
// state code. "System.Workflows" hands out a new scheme object per request
// by the scheme's name ("Название" of "Платформа.Состояния.СхемыДокументооборота").

#include <string>
#include <vector>

#include "lib/foundation/EntityLists.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/StateItf.h"
#include "platform/core/LayerBackedFactory.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

class TField;

inline constexpr const char* kWorkflowsFactoryName = "System.Workflows";
inline constexpr const char* kWorkflowsFactoryCaption = "СхемыДокументооборота";

// A record of a layer's dataset as a document: the record current when the
// document is made (the record being inserted, in insert state). The
// document stays bound to that record whatever the cursor does later.
class TLayerStatefulDocument : public TRecordAdapter, public virtual IStatefulDocument {
 public:
  // Binds the state field by name (a missing field raises the dataset's
  // error) and holds the layer.
  TLayerStatefulDocument(const std::string& stateFieldName, Ptr<ILayer> layer);

  // -1 without a bound record or for a null state.
  int GetState() override;
  // Writes the code through the dataset: on the current record (edit
  // unless already editing or inserting; posted unless inserting), or
  // after locating the bound record by "ID" inside an update bracket
  // ("Не удалось перейти к записи [ID=n] для изменения состояния" when it
  // is gone). Nothing reaches the database before the layer is committed.
  void SetState(int state) override;
  // The alias of the layer's description.
  std::string GetDocClassName() override;

  Ptr<IObject> Clone() override { return Ptr<IObject>(this); }
  ILayer* Get_SourceObject() override { return layer_.get(); }

 protected:
  void DoFinalize() override;

 private:
  TField* stateField_ = nullptr;
  std::string stateFieldName_;
  std::string createdId_;
  Ptr<ILayer> layer_;
};

class TMemoryLayerStatefulDocument : public TBaseObject, public virtual IStatefulDocument {
 public:
  TMemoryLayerStatefulDocument(std::string docClassName, int state)
      : docClassName_(std::move(docClassName)), state_(state) {}
  int GetState() override { return state_; }
  void SetState(int state) override { state_ = state; }
  std::string GetDocClassName() override { return docClassName_; }

 private:
  std::string docClassName_;
  int state_;
};

// The state field of documents over a layer: always DocStateRef (both
// arguments are ignored).
std::string GetStateNameForLayer(const std::string& name, IStateWorkflow* scheme);
// A document over the layer's current record (the scheme is not used).
Ptr<IStatefulDocument> GetStatefulDocumentForLayer(const Ptr<ILayer>& layer, IStateWorkflow* scheme);
// One document per record of the layer's dataset, in dataset order; the
// dataset's events of kinds 1 and 2 and its controls are suspended during
// the walk, which leaves the cursor past the last record.
Ptr<IList> GetAllStatefulDocumentsForLayer(const Ptr<ILayer>& layer, IStateWorkflow* scheme);

// "System.Workflows". ClassSupported answers also for the described scheme
// names (the object factory then makes the scheme by its name).
class TStatesWorkflowFactory : public TDynamicObjectFactory, public virtual ILayerBackedFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  // The base's names, then every scheme's name in list order, each once.
  std::vector<std::string> GetSupportedClassNames() override;
  // A single-object factory of a new scheme object; raises "Схема
  // состояний под названием X отсутствует" for a name no record has.
  Ptr<IInterface> GetChild(const std::string& name) override;
  std::string GetComponentClassName() override;
  std::string GetComponentNameAttribute() override;
};

// A new scheme object by name through "System.Workflows" (its errors for
// a missing scheme; the factory must be registered).
Ptr<IStateWorkflow> GetStateWorkflow(const std::string& name);

// The scheme object "System.Workflows" made last for the name (letter case
// ignored) while it is alive, else null. A layer whose binds make its
// scheme and hook it (rights, locks, signatures) hands that object to a job
// that opened the layer.
Ptr<IStateWorkflow> LastStateWorkflow(const std::string& name);

// The stateful documents unit's registration: "System.Workflows".
void InitModule_uStateForLayers();

}  // namespace vt
