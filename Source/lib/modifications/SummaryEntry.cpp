/*
 * Lets the host program fill a summary form, or check a form or one of its source layers, through
 * two C functions. Each runs inside an error guard, opens the layer by alias and conditions within
 * the host's layers manager, and passes it in a parameter bag to a controller created by name. The
 * controllers do the work and leave their results in the bag or in the open layer, whose rows then
 * go to the sink if there is one. They must be registered under those names before either function
 * is called.
 */
#include "lib/modifications/SummaryEntry.h"

#include <string>
#include <vector>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/modifications/SummaryLayers.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

// extern "C" keeps the names unmangled and default visibility exports them, so the host can look
// them up by name.
#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// The identifier, then the form's own fields in description order.
std::vector<TField*> SummaryEntryColumns(ILayer& layer, const std::vector<std::string>& extra) {
  TStaticSet& data = *layer.GetData();
  std::vector<TField*> columns;
  AddFieldColumn(data, columns, "ID");
  if (Ptr<ILayerDescription> d = layer.GetDescription()) {
    Ptr<ILayerFieldsDescription> fields = d->GetFieldsDescription()->CloneDescription();
    for (fields->First(); !fields->GetEOF(); fields->Next())
      if (!fields->GetHidden() && fields->GetFieldRole() > 0) AddFieldColumn(data, columns, fields->GetFieldName());
  }
  for (const std::string& name : extra) AddFieldColumn(data, columns, name);
  return columns;
}

Ptr<IInterface> SummaryEntryList(const std::vector<Ptr<ILayer>>& layers) {
  auto list = Make<TArrayList>();
  for (const Ptr<ILayer>& l : layers) list->Add(Variant(Ptr<IInterface>(l)));
  return Ptr<IInterface>(list);
}

void SummaryEntryRun(const char* name, IParamValues* bag) { CreateController(name)->Perform(bag); }

// Exceptions must not cross into the C caller, so each kind caught here becomes text in error and
// the code that CopyEntryError returns. An empty bare message is replaced by what().
template <class Fn>
int SummaryEntryGuard(char* error, int errorSize, Fn fn) {
  try {
    return fn();
  } catch (const EBaseException& e) {
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

}  // namespace
}  // namespace vt

VT_EXPORT int VtSummaryCalculate(void* project, int edition, const char* alias, const char* const* fields,
                                 const char* const* values, int whereCount, int save, const char* source,
                                 VtLayerRowSink sink, void* context, char* error, int errorSize) {
  using namespace vt;
  return SummaryEntryGuard(error, errorSize, [&]() -> int {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (BadEntryFieldList(fields, values, whereCount, error, errorSize)) return 1;
    // Set by the callback and returned after it, since a return inside the callback ends only the
    // callback.
    int rc = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      if (!FindSummaryInfo(alias)) {
        rc = 2;
        return;
      }
      Ptr<ILayer> form =
          OpenWhere(m, alias, EntryTexts(fields, whereCount), EntryTexts(values, whereCount), nullptr, TOpenRows::Stored);
      const std::string from = source ? Trim(source) : std::string();
      if (!save) {
        Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(form))}});
        SummaryEntryRun(kSummaryCalcDataName, bag.get());
      } else if (from.empty()) {
        Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(form))}});
        SummaryEntryRun(kSummaryUpdateName, bag.get());
        // The controller leaves the refilled rows unsaved, so they are committed here; an
        // exception in the run skips this.
        form->Commit(false);
      } else {
        if (SummaryFormOfLayer(from) != alias && !FindSummarySource(alias, from))
          throw Exception("слой " + from + " не является источником сводной формы " + alias);
        // The caller's conditions apply to the form alone; the source is opened without any.
        Ptr<ILayer> sourceLayer = OpenWhere(m, from, {}, {}, nullptr, TOpenRows::Stored);
        // The controller looks for the form to refill in this list and throws without it. The
        // source layer is listed too, so that the refill can use the one just opened.
        Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(sourceLayer))},
                                           {"Источники", Variant(SummaryEntryList({form, sourceLayer}))}});
        SummaryEntryRun(kSummaryUpdateFromLayerName, bag.get());
        form->Commit(false);
      }
      if (sink) SendFieldRows(*form->GetData(), SummaryEntryColumns(*form, {}), sink, context);
    });
    return rc;
  });
}

VT_EXPORT int VtSummaryCheck(void* project, int edition, const char* alias, const char* const* fields,
                             const char* const* values, int whereCount, int showForm, int* passed,
                             VtLayerRowSink sink, void* context, char* error, int errorSize) {
  using namespace vt;
  return SummaryEntryGuard(error, errorSize, [&]() -> int {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (BadEntryFieldList(fields, values, whereCount, error, errorSize)) return 1;
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      const bool isForm = FindSummaryInfo(alias) != nullptr;
      // Refused here with an error, before a controller would show a message box for such a layer.
      if (!isForm && SummaryFormOfLayer(alias).empty())
        throw Exception("слой " + std::string(alias) + " не является сводной формой и не связан ни с одной из них");
      Ptr<ILayer> layer = OpenWhere(m, alias, EntryTexts(fields, whereCount), EntryTexts(values, whereCount));
      TStaticSet& data = *layer->GetData();
      // The outcome of each row is read from these two columns, so a layer without them is refused
      // before the run.
      for (const char* name : {"ControlResult", "ControlMessage"})
        if (!data.FindField(name))
          throw Exception(std::string("у слоя ") + alias + " нет поля " + name + ": его записи не проверить");
      Ptr<IParamValues> bag = NewParams(
          {{"Слой", Variant(Ptr<IInterface>(layer))}, {"ПоказыватьФорму", Variant(showForm != 0)}});
      SummaryEntryRun(isForm ? kSummaryControlName : kSummaryControlSourceName, bag.get());
      // A run that sets no verdict counts as not passed.
      if (passed) *passed = bag->CheckValue("Результат") && bag->Get_Value("Результат").AsBool() ? 1 : 0;
      if (sink) SendFieldRows(data, SummaryEntryColumns(*layer, {"ControlResult", "ControlMessage"}), sink, context);
    });
    return 0;
  });
}
