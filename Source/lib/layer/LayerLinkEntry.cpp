/*
 * Exports C entry points that pick records of one layer by field and value pairs, then link them,
 * list their links, expand a text or paint them. Each function checks its arguments first, then
 * runs its work in a callback of WithHostLayersManager, where OpenLayerWhere gives the layer with
 * the chosen records. Results leave through a count or through a line sink, and standard
 * exceptions are turned into error text and a return code at the boundary.
 */
#include "lib/layer/LayerLinkEntry.h"

#include <climits>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerPainter.h"
#include "lib/layer/LayerRecordLinks.h"
#include "platform/automation/Dispatch.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// A null array or a null element becomes an empty string, so the result keeps the length of count
// and names stay paired with their values by index. A count of zero or less gives an empty list.
std::vector<std::string> texts(const char* const* items, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.emplace_back(items && items[i] ? items[i] : "");
  return out;
}

// The link and text methods are called on the concrete TLayer, hence the cast; a nil layer fails
// it too and raises. The reference is borrowed, so the caller must hold its Ptr while using it.
TLayer& asLayer(const Ptr<ILayer>& layer) {
  auto* t = dynamic_cast<TLayer*>(layer.get());
  if (!t) throw Exception("слой не поддерживает связи записей");
  return *t;
}

// Prefers the bare message of a platform exception; an empty one, or another exception type, falls
// back to what().
int entryError(char* error, int errorSize, const std::exception& e) {
  if (const auto* b = dynamic_cast<const EBaseException*>(&e); b && !b->BareMessage().empty())
    return CopyEntryError(error, errorSize, b->BareMessage());
  return CopyEntryError(error, errorSize, e.what());
}

int layerIdOf(TLayersManager& manager, const std::string& alias) {
  Ptr<ILayer> layer;
  manager.CreateLayer(Variant(alias), 0, layer);
  if (!layer) throw Exception("нет слоя " + alias);
  return layer->GetLayerID();
}

// Falls back to the id text when the id is not a number (std::stoi throws), or the layer cannot be
// created, so one unresolvable layer does not stop a listing.
std::string aliasOf(TLayersManager& manager, const std::string& id) {
  try {
    Ptr<ILayer> layer;
    manager.CreateLayer(Variant(std::stoi(id)), 0, layer);
    if (layer) return layer->GetAlias();
  } catch (const std::exception&) {
  }
  return id;
}

}  // namespace
}  // namespace vt

// The count is of found records whose LinkRecord call returned true, not of the identifiers in
// ids: three found records and two identifiers give at most 3.
VT_EXPORT int VtLayerLinkRecords(void* project, int edition, const char* alias, const char* const* fields,
                                 const char* const* values, int whereCount, const char* otherAlias, const char* ids,
                                 int linkType, int flags, int* linked, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias || !otherAlias || !*otherAlias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (!ids || !*ids) return CopyEntryError(error, errorSize, "no record identifiers given");
    // The range also keeps the later cast to an 8-bit value lossless.
    if (flags < 0 || flags > 7) return CopyEntryError(error, errorSize, "link flags must lie in 0..7");
    int count = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      // Checked before a layer is created, because the list is passed on below as one text value.
      CheckIntegerList(ids, "идентификатор");
      const int otherId = layerIdOf(m, otherAlias);
      Ptr<ILayer> layer = OpenLayerWhere(m, alias, texts(fields, whereCount), texts(values, whereCount));
      TLayer& t = asLayer(layer);
      TStaticSet& data = *layer->GetData();
      for (data.First(); !data.Eof(); data.Next()) {
        // A new variable set for each record, so nothing carries over from the previous call.
        Ptr<IVariables> other = CoVariables::Create();
        other->SetValue("RightID", Variant(std::string(ids)));
        other->SetValue("RightLayer", Variant(otherId));
        if (t.LinkRecord(other, linkType, static_cast<std::uint8_t>(flags), "")) ++count;
      }
      // Runs once after the loop; an exception from a LinkRecord call skips it.
      layer->Commit(false);
    });
    // Written only after the callback has finished, so a failure leaves the caller's value
    // untouched.
    if (linked) *linked = count;
    return 0;
  } catch (const std::exception& e) {
    return entryError(error, errorSize, e);
  }
}

VT_EXPORT int VtLayerRecordLinkLines(void* project, int edition, const char* alias, const char* const* fields,
                                     const char* const* values, int whereCount, VtLineSink sink, void* context,
                                     char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      Ptr<ILayer> layer = OpenLayerWhere(m, alias, texts(fields, whereCount), texts(values, whereCount));
      TLayer& t = asLayer(layer);
      TStaticSet& data = *layer->GetData();
      const std::string own = std::to_string(layer->GetLayerID());
      std::vector<std::string> found;
      // Kept as text because the link rows are compared as text below.
      for (data.First(); !data.Eof(); data.Next()) found.push_back(data.FieldByName("ID")->AsString());
      Ptr<ILayer> links = t.GetRecordLinks(true);
      // Leaves only the callback; the function still returns 0, with no lines sent.
      if (!links || !sink) return;
      TStaticSet& l = *links->GetData();
      auto f = [&](const char* n) { return l.FieldByName(n)->AsString(); };
      // The record id alone is not enough, since different layers can use the same number. With
      // own layer 7 and found record 15, the end 15 in layer 7 matches and 15 in layer 8 does not.
      auto isFound = [&](const std::string& id, const std::string& layerId) {
        if (layerId != own) return false;
        for (const auto& x : found)
          if (x == id) return true;
        return false;
      };
      for (l.First(); !l.Eof(); l.Next()) {
        // Either end may match, and a link between two found records is still listed once, as the
        // test is per link row.
        if (!isFound(f("LeftID"), f("LeftLayer")) && !isFound(f("RightID"), f("RightLayer"))) continue;
        const std::string line = f("LeftID") + "/" + aliasOf(m, f("LeftLayer")) + " -> " + f("RightID") + "/" +
                                 aliasOf(m, f("RightLayer")) + " type " + f("LinkType");
        sink(line.c_str(), context);
      }
    });
    return 0;
  } catch (const std::exception& e) {
    return entryError(error, errorSize, e);
  }
}

VT_EXPORT int VtLayerExpandText(void* project, int edition, const char* alias, const char* const* fields,
                                const char* const* values, int whereCount, const char* text, VtLineSink sink,
                                void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      Ptr<ILayer> layer = OpenLayerWhere(m, alias, texts(fields, whereCount), texts(values, whereCount));
      const std::string out = asLayer(layer).ReplaceConstsInText(text ? text : "");
      // The whole text goes out in one call, even when it has several lines. The pointer is valid
      // only during that call, so the sink must copy what it keeps.
      if (sink) sink(out.c_str(), context);
    });
    return 0;
  } catch (const std::exception& e) {
    return entryError(error, errorSize, e);
  }
}

VT_EXPORT int VtLayerPaint(void* project, int edition, const char* alias, const char* const* fields,
                           const char* const* values, int whereCount, const char* paintFields, const char* bg,
                           const char* color, const char* font, const char* style, VtLineSink sink, void* context,
                           char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (!paintFields || !*paintFields) return CopyEntryError(error, errorSize, "no fields to paint given");
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      Ptr<ILayer> layer = OpenLayerWhere(m, alias, texts(fields, whereCount), texts(values, whereCount));
      Ptr<IDispatch> painter = layer->GetPainterObj().as<IDispatch>();
      if (!painter) throw Exception("у слоя нет раскраски");
      // Accepts signed and unsigned 32-bit notation and folds both into one int: 4294967295
      // becomes -1, while 4294967296 is refused.
      auto number = [](const char* text, const char* what) {
        std::int64_t v = 0;
        if (!TryTextToInt64(text, v) || v < INT32_MIN || v > UINT32_MAX)
          throw Exception(std::string(what) + ": нужно целое число, задано \"" + text + "\"");
        return static_cast<int>(static_cast<std::int32_t>(v));
      };
      AutoVariant props = DispCall(painter.get(), "PropsNew", {});
      Ptr<IDispatch> p = props.AsItf<IDispatch>();
      // A null argument leaves its property unset, which differs from passing a value of 0.
      if (bg) DispPut(p.get(), "BgColor", number(bg, "--bg"));
      if (color) DispPut(p.get(), "TextColor", number(color, "--color"));
      if (font) DispPut(p.get(), "TextFont", std::string(font));
      if (style) DispPut(p.get(), "TextOptions", std::string(style));
      TStaticSet& data = *layer->GetData();
      // The ids are gathered first, so the painting calls do not depend on the dataset's cursor
      // staying in place.
      std::vector<int> ids;
      for (data.First(); !data.Eof(); data.Next()) ids.push_back(data.FieldByName("ID")->AsInteger());
      for (int id : ids) DispCall(painter.get(), "Write", {id, std::string(paintFields), props});
      // Painting above needs only the dispatch interface, but reading the tables back needs the
      // concrete painter. With another painter the call succeeds without output.
      auto* t = dynamic_cast<TLayerPainter*>(layer->GetPainterObj().get());
      if (!t || !sink) return;
      TStaticSet& rows = t->PaintTable();
      TStaticSet& list = t->FieldList();
      // Walks the whole paint table without filtering by ids, so rows that were there before this
      // call are listed too.
      for (rows.First(); !rows.Eof(); rows.Next()) {
        auto v = [&](const char* n) {
          return rows.FieldByName(n)->IsNull() ? std::string("-") : rows.FieldByName(n)->AsString();
        };
        std::string name = v("FieldID");
        // Shows the field's name when its id is in the field list, otherwise the raw id.
        if (list.Locate("ID", rows.FieldByName("FieldID")->Value())) name = list.FieldByName("FieldName")->AsString();
        std::string face = "-";
        // The row holds a font id, looked up here for its face; a null or unknown id leaves "-".
        if (!rows.FieldByName("TextFont")->IsNull() && t->FontTable().Locate("FontID", rows.FieldByName("TextFont")->Value()))
          face = t->FontTable().FieldByName("FontFace")->AsString();
        const std::string line = v("RecordID") + " " + name + " bg=" + v("BgColor") + " color=" + v("TextColor") +
                                 " font=" + face + " style=" + v("TextOptions");
        sink(line.c_str(), context);
      }
    });
    return 0;
  } catch (const std::exception& e) {
    return entryError(error, errorSize, e);
  }
}
