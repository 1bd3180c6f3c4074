#pragma once
// What the exchange suites share: controllers made of a function, a
// manager from the registered prototype with the root name answered, and
// the documents it hands over.

#include <functional>
#include <string>
#include <vector>

#include "lib/exchange/SynchronizationDef.h"
#include "lib/exchange/SynchronizationManager.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/ObjectFactory.h"
#include "platform/itf/Controller.h"
#include "platform/xml/XmlDom.h"

namespace vt::exchangetest {

class TFnController : public TBaseObject, public virtual IController {
 public:
  explicit TFnController(std::function<void(IParamValues*)> fn) : fn_(std::move(fn)) {}
  void Perform(IParamValues* params) override { fn_(params); }

 private:
  std::function<void(IParamValues*)> fn_;
};

inline Ptr<IController> Fn(std::function<void(IParamValues*)> fn) { return Make<TFnController>(std::move(fn)); }

// A document handed over by "ЭкспортХМЛДокумента".
struct THandedOver {
  Ptr<IXmlDocument> Doc;
  std::string Key;
  bool HasKey = false;
};

// A fresh manager from the prototype; the root name answered (counting the
// questions), the documents and the end of each export recorded.
struct TExportRun {
  Ptr<ISynchronizationManager> Manager;
  std::vector<THandedOver> Docs;
  int RootNameAsked = 0;
  std::vector<std::pair<bool, std::string>> After;  // "Статус", "СообщениеОбОшибке"
  std::vector<std::string> Notes;                     // "Замечания" of each export

  explicit TExportRun(const std::string& rootName = "Компонент") {
    ObjectFactory().CreateObjectGetItf(kSynchronizationManagerName, Manager);
    if (!Manager) return;
    Manager->ConnectController("ПолучениеПараметра", Fn([this, rootName](IParamValues* p) {
      if (p->AsString("ИмяПараметра") == "ИмяКорневогоЭлемента") ++RootNameAsked;
      p->SetAsString("ИмяКорневогоЭлемента", rootName);
      CreateController(kRootNameControllerName)->Perform(p);
    }));
    Manager->ConnectController("ЭкспортХМЛДокумента", Fn([this](IParamValues* p) {
      THandedOver h;
      h.Doc = p->AsItf<IXmlDocument>("ХМЛДокумент");
      h.HasKey = p->CheckValue("НатуральныйКлюч");
      if (h.HasKey) h.Key = p->AsString("НатуральныйКлюч");
      Docs.push_back(h);
    }));
    Manager->ConnectController("ПослеЭкспорта", Fn([this](IParamValues* p) {
      After.emplace_back(p->AsBoolean("Статус"), p->AsString("СообщениеОбОшибке"));
      Notes.push_back(p->CheckValue("Замечания") ? p->AsString("Замечания") : std::string("<none>"));
    }));
  }
  // The field list answered as given.
  void Fields(const std::string& list) {
    Manager->ConnectController("ПолучитьСписокПолей", Fn([list](IParamValues* p) { p->SetAsString("Поля", list); }));
  }
  void Export(const Ptr<ILayer>& layer, std::vector<std::pair<std::string, Variant>> extra = {}) {
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(static_cast<IInterface*>(layer.get()))}});
    for (auto& [n, v] : extra) bag->Set_Value(n, v);
    Manager->ExportData(bag.get());
  }
  // Markup of the n-th document's root.
  std::string Root(std::size_t n = 0) const {
    return n < Docs.size() && Docs[n].Doc && Docs[n].Doc->DocumentElement() ? Docs[n].Doc->DocumentElement()->Xml()
                                                                            : std::string("<none>");
  }
};

}  // namespace vt::exchangetest
