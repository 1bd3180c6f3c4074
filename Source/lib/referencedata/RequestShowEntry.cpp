/*
 * Two C entry points open request headers by field values and put the result into a newly made
 * layer view for the host. Both follow the same path: check the arguments, work inside
 * WithHostLayersManager, open the header layer, derive the layer to show, connect the controller
 * that dresses its grid, build the view, optionally report the visible rows as text, and hand the
 * view to the callback. One derives the handbook of the first header with its request applied, the
 * other a comparison built from the whole set found. Failures come back as -1 with a text in the
 * error buffer.
 */
#include "lib/referencedata/RequestShowEntry.h"

#include <exception>
#include <string>

#include "lib/foundation/LayerItf.h"
#include "lib/handbooks/LayerView.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/referencedata/EventedParamValues.h"
#include "lib/referencedata/LoadRequest.h"
#include "lib/referencedata/NormativeReferenceInfo.h"
#include "lib/referencedata/RecordStatus.h"
#include "lib/referencedata/RequestAdministrator.h"
#include "platform/core/Collections.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

// C linkage keeps the names unmangled and default visibility keeps them exported, so the host can
// look the functions up by name.
#define VT_EXPORT extern "C" __attribute__((visibility("default")))

VT_EXPORT int VtShowRequest(void* project, int edition, const char* headerAlias, const char* const* whereFields,
                            const char* const* whereValues, int whereCount, VtViewCallback callback,
                            void (*lines)(const char* line, void* context), void* context, char* error,
                            int errorSize) {
  using namespace vt;
  try {
    // The null test has to come first, as SameText is then reached only with a real string. A
    // wrong alias is answered directly, before the layers manager is touched.
    if (!headerAlias || !SameText(headerAlias, kNciHeaderLayer)) {
      CopyEntryError(error, errorSize, std::string("the request's layer is ") + kNciHeaderLayer);
      return -1;
    }
    if (BadEntryFieldList(whereFields, whereValues, whereCount, error, errorSize)) return -1;
    // Set from inside the lambda through the reference capture, because the callback's answer has
    // to outlive the call to WithHostLayersManager.
    int rc = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& manager) {
      Ptr<ILayer> header = OpenLayerWhere(manager, kNciHeaderLayer, EntryTexts(whereFields, whereCount),
                                          EntryTexts(whereValues, whereCount));
      TStaticSet* hd = header->GetData();
      if (!hd || !hd->Active() || hd->IsEmpty()) throw Exception("Заявка не найдена");
      // Several headers may match; the detail taken below belongs to the current one, so this
      // picks the first.
      hd->First();
      // Every kind of change shown; the screen's check boxes would write
      // these options.
      Ptr<TEventedParamValues> options = CloneEventedParamValues();
      // The options must be in the header's context before the filter controller runs further
      // down, since it is given only the handbook and gets no options through its parameters.
      for (const char* name : {kNciShowDeletedOption, kNciShowModifiedOption, kNciShowAddedOption,
                               kNciShowUnchangedOption})
        options->Inner()->SetAsBoolean(name, true);
      header->GetContextParams()->SetValue(kNciFilterOptionsVar, Variant(Ptr<IInterface>(options)));
      Ptr<ILayer> handbook = header->GetDetail(kNciEditorDetail);
      if (!handbook) throw Exception("У заявки нет справочника");
      Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(handbook))}});
      // A prepared editor has the request laid on as its data was formed.
      Ptr<IVariables> editorContext = handbook->GetContextParams();
      // The history variable in the handbook's context is the sign that the request has already
      // been applied. Loading is skipped then, so that it is not laid on a second time; a handbook
      // without a context is loaded too.
      if (!editorContext || !editorContext->Has(kNciHistoryVar))
        CreateController(kNciLoadRequestController)->Perform(bag.get());
      // The colours come with every set-up of the grid, as a layer
      // description connects them.
      handbook->ConnectController("ПослеНастройкиГрида", CreateController(kNciRecordColoursController));
      // The view is made after the colour controller is connected, so a grid set-up during Init
      // already finds it.
      auto* view = new TfLayerView();
      view->Init(handbook, 0);
      CreateController(kNciFilterRecordsController)->Perform(bag.get());
      if (lines) {
        TStaticSet& d = *handbook->GetData();
        for (int r = 0; r < d.VisibleCount(); ++r) {
          // A field the handbook lacks and a field without a value both read as "0", so a line
          // keeps its three values. A record with key 15 and neither status nor control result
          // gives "record: 15 status 0 control 0".
          auto text = [&](const char* name) {
            const Variant v = d.FindField(name) ? d.Value(r, name) : Variant::Null();
            return v.IsClear() ? std::string("0") : v.AsString();
          };
          const std::string line = "record: " + text(kNciRecordKeyField) + " status " + text(kNciUpdateStatusField) +
                                   " control " + text(kNciControlResultField);
          // The text belongs to this pass of the loop, so the receiver has to copy whatever it
          // wants to keep.
          lines(line.c_str(), context);
        }
      }
      // The host parents the frame into its window and frees it with it.
      rc = callback ? callback(static_cast<TControl*>(view), "request", context) : 0;
      // Without a callback nobody takes the frame over, so it is freed here and the answer is 0.
      if (!callback) delete view;
    });
    return rc;
  } catch (const EBaseException& e) {
    CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.what());
    return -1;
  } catch (const std::exception& e) {
    CopyEntryError(error, errorSize, e.what());
    return -1;
  }
}

VT_EXPORT int VtShowRequestComparison(void* project, int edition, const char* headerAlias,
                                      const char* const* whereFields, const char* const* whereValues, int whereCount,
                                      VtViewCallback callback, void (*lines)(const char* line, void* context),
                                      void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!headerAlias || !SameText(headerAlias, kNciHeaderLayer)) {
      CopyEntryError(error, errorSize, std::string("the request's layer is ") + kNciHeaderLayer);
      return -1;
    }
    if (BadEntryFieldList(whereFields, whereValues, whereCount, error, errorSize)) return -1;
    int rc = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& manager) {
      // The cursor is not moved to the first header here: the whole set found goes into the
      // comparison.
      Ptr<ILayer> found = OpenLayerWhere(manager, kNciHeaderLayer, EntryTexts(whereFields, whereCount),
                                         EntryTexts(whereValues, whereCount));
      TStaticSet* fd = found->GetData();
      if (!fd || !fd->Active() || fd->IsEmpty()) throw Exception("Заявка не найдена");
      // The headers found are the administrator's selection.
      Ptr<ILayer> comparison = NciBuildComparison(Variant(Ptr<IInterface>(found)));
      // The grid is dressed with every set-up, as the screen connects it.
      comparison->ConnectController("ПослеНастройкиГрида", CreateController(kNciAdminViewController));
      auto* view = new TfLayerView();
      view->Init(comparison, 0);
      if (lines) {
        TStaticSet& d = *comparison->GetData();
        for (int r = 0; r < d.VisibleCount(); ++r) {
          // Here an absent field or value reads as "-", unlike the "0" used when a single request
          // is shown.
          auto text = [&](const char* name) {
            const Variant v = d.FindField(name) ? d.Value(r, name) : Variant::Null();
            return v.IsClear() ? std::string("-") : v.AsString();
          };
          // The accept mark is tested for null before AsBool, so a row without a choice reports 0
          // just like one with a false choice.
          const std::string line = "row: " + text(kNciRecordKeyField) + " kind " + text(kNciChangeKindField) +
                                   " request " + text(kNciRequestNumberField) + " status " +
                                   text(kNciUpdateStatusField) + " choice " +
                                   (d.Value(r, kNciChoiceField).IsClear() || !d.Value(r, kNciChoiceField).AsBool() ? "0" : "1");
          lines(line.c_str(), context);
        }
      }
      rc = callback ? callback(static_cast<TControl*>(view), "requests-compare", context) : 0;
      if (!callback) delete view;
    });
    return rc;
  } catch (const EBaseException& e) {
    // The bare message is preferred; what() stands in only when it is empty, so the host still
    // gets a text.
    CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
    return -1;
  } catch (const std::exception& e) {
    CopyEntryError(error, errorSize, e.what());
    return -1;
  }
}
