/*
 * Lets a host program, through a C interface, list the links to one document record and show them
 * in a modal window. The document is opened by field values, and its first row goes to the find
 * controller. The resulting list is written line by line to the sink and then handed unchanged to
 * the show controller. Errors come back as text together with -1.
 */
#include "lib/controllers/DocLinksEntry.h"

#include <exception>
#include <string>
#include <vector>

#include "lib/controllers/DocumentLinks.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Controller.h"

// C linkage keeps the exported name unmangled, and default visibility keeps it findable when the
// library hides its other symbols.
#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr const char* kLinksInterface = kDocLinksInterface;
constexpr const char* kModalForm = "Платформа.Интерфейсы.ИнтерфейсМодальногоОкна";
}  // namespace

VT_EXPORT int VtShowDocLinks(void* project, int edition, const char* layerAlias, const char* const* whereFields,
                             const char* const* whereValues, int whereCount, VtLineSink sink, void* context,
                             int* modalResult, char* error, int errorSize) {
  using namespace vt;
  try {
    // Cleared first, so that failures and a search without links also report 0.
    if (modalResult) *modalResult = 0;
    if (!layerAlias || !*layerAlias) {
      CopyEntryError(error, errorSize, "no layer alias given");
      return -1;
    }
    if (BadEntryFieldList(whereFields, whereValues, whereCount, error, errorSize)) return -1;
    WithHostLayersManager(project, edition, [&](TLayersManager& manager) {
      Ptr<ILayer> doc =
          OpenLayerWhere(manager, layerAlias, EntryTexts(whereFields, whereCount), EntryTexts(whereValues, whereCount));
      TStaticSet* data = doc ? doc->GetData() : nullptr;
      if (!data || data->RecordCount() == 0) throw Exception(std::string("нет записи документа в слое ") + layerAlias);
      // The find controller takes the layer's current record as the document, so the layer must
      // stand on a row.
      data->First();
      Ptr<IParamValues> find = NewParams({{"Документ", Variant(Ptr<IInterface>(doc))}});
      CreateController(kFindLinksController)->Perform(find.get());
      const Variant links = find->Get_Value("Линки");
      Ptr<IList> list = links.AsItf<IList>();
      const int count = list ? list->Count() : 0;
      auto line = [&](const std::string& text) {
        if (sink) sink(text.c_str(), context);
      };
      line("links: " + std::to_string(count));
      for (int i = 0; i < count; ++i) {
        Ptr<IDocLinkInfo> l = list->Get(i).AsItf<IDocLinkInfo>();
        line(std::to_string(l->Get_LinkCode()) + "  " + l->Get_LayerAlias() + "  " + std::to_string(l->Get_RecordID()) +
             "  " + l->Get_DocPath());
      }
      // Leaves the lambda, not the function: no links is a success and still answers 0.
      if (count == 0) return;
      Ptr<IParamValues> show = NewParams({{"ИмяИнтерфейса", Variant(std::string(kLinksInterface))},
                                          {"ИмяФормы", Variant(std::string(kModalForm))},
                                          {"Линки", links}});
      CreateController(kShowLinksController)->Perform(show.get());
      // The result is absent when the controller showed no window; the 0 set at the start then
      // stands.
      if (modalResult && show->CheckValue("Результат")) *modalResult = show->Get_Value("Результат").AsInt();
    });
    return 0;
  } catch (const EBaseException& e) {
    CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.what());
    return -1;
  } catch (const std::exception& e) {
    CopyEntryError(error, errorSize, e.what());
    return -1;
  }
}
