/*
 * Turns one C call into a run of one of two link controllers and streams the table that comes back
 * to a callback. The flag records picks the branch: zero asks for the links by alias alone, any
 * other value first opens the layer by field and value pairs and asks for the records that refer
 * to its rows. Both branches fill the same parameter bag and end in sendTable, and errors thrown
 * on the way become text in the caller's buffer.
 */
#include "lib/dataaccess/LayerLinksEntry.h"

#include "lib/layer/LayerLinkEntry.h"

#include <string>
#include <vector>

#include "lib/dataaccess/LayerLinks.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// A column of the result and the head a user reads over it.
struct TLinkColumn {
  std::string Column, Head;
};

// The labels go out even without an adapter, so an empty answer still has its headings. Two
// columns and two rows give the kinds 0 0, 1 1 2, 1 1 2. Each text lives in a local string, so a
// sink that needs it later must copy it.
void sendTable(TDataSetAdapter* adapter, const std::vector<TLinkColumn>& columns, VtLayerRowSink sink, void* context) {
  if (!sink) return;
  for (const TLinkColumn& c : columns) sink(0, c.Head.c_str(), context);
  if (!adapter) return;
  for (int row = 0; row < adapter->RecordCount(); ++row) {
    for (const TLinkColumn& l : columns) {
      const std::string& c = l.Column;
      const Variant v = adapter->Value(row, c);
      const std::string text = v.IsClear() ? std::string() : v.AsString();
      sink(1, text.c_str(), context);
    }
    sink(2, "", context);
  }
}

}  // namespace
}  // namespace vt

VT_EXPORT int VtLayerLinks(void* project, int edition, const char* alias, const char* fields, int records,
                           int currentOnly, const char* const* whereFields, const char* const* whereValues,
                           int whereCount, VtLayerRowSink sink, void* context, char* error, int errorSize) {
  using namespace vt;
  // Rows already handed to the sink before a failure are not taken back; the caller has to look at
  // the return code before using them.
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    // The two arrays may be null as long as whereCount is 0.
    if (whereCount < 0 || (whereCount > 0 && (!whereFields || !whereValues)))
      return CopyEntryError(error, errorSize, "bad field values");
    const std::string fieldList = fields ? fields : "";
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      auto bag = NewParams();
      if (!fieldList.empty()) bag->Set_Value("Поля", Variant(fieldList));
      if (!records) {
        bag->Set_Value("Алиас", Variant(std::string(alias)));
        CreateController(kEnumLayerLinksController)->Perform(bag.get());
        sendTable(bag->AsItf<TDataSetAdapter>("Ссылки").get(), {{"LayerID", "ID слоя"}, {"Alias", "Слой"}, {"FieldNameSrc", "Поле"}, {"LinkedName", "Ссылается на поле"}},
                  sink, context);
        return;
      }
      std::vector<std::string> names, texts;
      // A null entry becomes an empty text rather than being dropped, which keeps names and texts
      // paired by index.
      for (int i = 0; i < whereCount; ++i) {
        names.emplace_back(whereFields[i] ? whereFields[i] : "");
        texts.emplace_back(whereValues[i] ? whereValues[i] : "");
      }
      Ptr<ILayer> layer = OpenLayerWhere(m, alias, names, texts);
      // The parameter set below limits the search to the current record, so the cursor is put on
      // the first row beforehand.
      if (currentOnly) layer->GetData()->First();
      bag->Set_Value("Слой", Variant(layer));
      bag->Set_Value("ТолькоТекущаяЗапись", Variant(currentOnly != 0));
      CreateController(kFetchLinkedRecordsController)->Perform(bag.get());
      // A missing entry is a valid answer: the null adapter makes sendTable send the labels alone.
      Ptr<TDataSetAdapter> result = bag->CheckValue("результат") ? bag->AsItf<TDataSetAdapter>("результат") : nullptr;
      sendTable(result.get(), {{"RecordID", "ID записи"}, {"RefID", "ID ссылающейся записи"}, {"RefLayer", "ID слоя"},
                   {"RefLayerAlias", "Слой"}, {"RefLayerTable", "Таблица"}}, sink, context);
    });
    return 0;
  } catch (const EBaseException& e) {
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
