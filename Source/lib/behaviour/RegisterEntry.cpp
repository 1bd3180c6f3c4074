/*
 * Runs one action on an accounting register for a caller behind a C interface and reports through
 * a callback. The arguments are checked before the layers manager is opened, then the alias is
 * resolved to a register. An import opens the source rows, applies them to the totals, streams the
 * resulting rows and commits only when asked, so the caller sees the rows even without saving.
 * Renumbering the indexes reports just a count. Failures become error text and a result code,
 * because a C++ exception must not leave a C entry point.
 */
#include "lib/behaviour/RegisterEntry.h"

#include <string>
#include <vector>

#include "lib/behaviour/LayerRegister.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/DateUtils.h"
#include "platform/text/Text.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

void Note(VtLayerRowSink sink, void* context, const std::string& text) {
  if (sink) sink(3, text.c_str(), context);
}

// A layer that is not a register ends in an exception, so callers never receive nil; its text
// reaches the host through the handlers in VtRegisterRun.
Ptr<TLayer_Register> RegisterOf(TLayersManager& m, const std::string& alias) {
  Ptr<ILayer> layer;
  m.CreateLayer(Variant(alias), 0, layer);
  auto reg = Query<TLayer_Register>(layer);
  if (!reg) throw Exception(alias + " не является учётным регистром");
  return reg;
}

// The totals the import changed, with their state of change.
void SendChanges(TLayer_Register& reg, VtLayerRowSink sink, void* context) {
  if (!sink) return;
  TStaticSet& data = *reg.GetData();
  std::vector<TField*> columns;
  for (const std::string& name : {"REG_DATE", "DocStateRef"}) AddFieldColumn(data, columns, name);
  for (const std::string& name : CommaTextToStrings(reg.GetRegDescription()->Get_DimensionKeyFields("", false)))
    AddFieldColumn(data, columns, name);
  for (const std::string& name : CommaTextToStrings(reg.GetRegDescription()->Get_SumFields()))
    AddFieldColumn(data, columns, Trim(name));
  // The day of a change is an integer yyyymmdd: shown as the date it is.
  for (TField* f : columns) sink(0, (f->DisplayLabel().empty() ? f->FieldName() : f->DisplayLabel()).c_str(), context);
  for (data.First(); !data.Eof(); data.Next()) {
    for (TField* f : columns) {
      std::string text = f->IsNull() ? std::string() : f->DisplayText();
      // REG_DATE 20240315, for example, is passed to DateToStringEx as that integer. An empty
      // answer or an exception keeps the field's own display text, so one odd day does not stop
      // the listing.
      if (!f->IsNull() && SameText(f->FieldName(), "REG_DATE")) {
        try {
          if (const std::string shown = DateToStringEx(f->AsInteger()); !shown.empty()) text = shown;
        } catch (const std::exception&) {
          // No valid date: the number as it is.
        }
      }
      // The pointer refers to a local string that dies with this pass, so a sink that keeps the
      // text must copy it. Nulls are sent as empty text to keep the cells aligned with the
      // headers.
      sink(1, text.c_str(), context);
    }
    sink(2, "", context);
  }
}

}  // namespace
}  // namespace vt

VT_EXPORT int VtRegisterRun(void* project, int edition, const char* action, const char* alias, const char* source,
                            const char* const* fields, const char* const* values, int whereCount, int importType,
                            int save, VtLayerRowSink sink, void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    const std::string what = action ? action : "";
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no register alias given");
    // Null arrays are accepted when the count is 0, which means no field restricts the source.
    if (whereCount < 0 || (whereCount > 0 && (!fields || !values)))
      return CopyEntryError(error, errorSize, "bad field values");
    if (what == "import") {
      if (!source || !*source) return CopyEntryError(error, errorSize, "no source layer given");
      if (importType < 0 || importType > 7) return CopyEntryError(error, errorSize, "import type must be 0 to 7");
    } else if (what != "recalc-indexes") {
      return CopyEntryError(error, errorSize, "unknown register action \"" + what + "\"");
    }
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      Ptr<TLayer_Register> reg = RegisterOf(m, alias);
      if (what == "recalc-indexes") {
        Note(sink, context, "indexes changed: " + std::to_string(reg->RecalculateIndexes()));
        return;
      }
      Ptr<ILayer> from = OpenWhere(m, source, EntryTexts(fields, whereCount), EntryTexts(values, whereCount));
      const bool pending = reg->ImportData(from, importType);
      SendChanges(*reg, sink, context);
      if (!save) {
        Note(sink, context, pending ? "changes not saved (--save stores them)" : "nothing to save");
        return;
      }
      // The count is read after the commit, from the storage layer's dataset; a dataset that is
      // closed by then counts as 0.
      const int stored = [&] {
        TStaticSet& st = *reg->StorageLayer()->GetData();
        reg->Commit(false);
        return st.Active() ? st.RecordCount() : 0;
      }();
      Note(sink, context, "saved: " + std::to_string(stored) + " delta records");
    });
    return 0;
  } catch (const EBaseException& e) {
    // The bare message is preferred; what() stands in when it is empty, so the caller still gets a
    // text.
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
