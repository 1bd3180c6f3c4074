// Entry point of the Vantor library through which the host program shows
// the column layout of an amendments table: the layer prepared in memory
// for the requests of one amendment (nothing is written).

#include "lib/amendments/TruncTableEntry.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lib/amendments/TruncTable.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/layer/NearestAliases.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

// Keeps the plain C name and exports it even when the library is built with hidden symbols, so the
// host can look the function up by name and call it through VtAmendmentTableFieldsFn.
#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

constexpr const char* kEntryAmendmentsAlias = "РеестрПоправок.ПоправкиКЗакону.Поправки";
constexpr const char* kEntryRequestsAlias = "РеестрПоправок.ПоправкиКЗакону.Заявки";
constexpr const char* kEntryAllSums = "Сумма,Сумма1,Сумма2";

// The requests' caption: the amendment they belong to.
class TEntryRequestsCaption : public TBaseObject, public virtual IController {
 public:
  explicit TEntryRequestsCaption(Ptr<ILayer> amendment) : amendment_(std::move(amendment)) {}
  // Passes on the amendment layer that PrepareTruncTableForEntry has already opened, so the
  // caption does not need a second copy of it.
  void Perform(IParamValues* params) override { params->Set_Value("Заголовок", Variant(Ptr<IInterface>(amendment_))); }

 private:
  Ptr<ILayer> amendment_;
};

// Opens a layer with at most one variable in its context: field "ИД" with value 57 becomes
// "$Layer.ИД" = 57. An empty field leaves the context bare and the value unused, which is how the
// table itself is opened.
Ptr<ILayer> openEntryLayer(TLayersManager& manager, const std::string& alias, const std::string& field,
                           std::int64_t value) {
  Ptr<ILayer> layer;
  manager.CreateLayer(Variant(alias), 0, layer);
  Ptr<IVariables> context = CoVariables::Create();
  if (!field.empty()) context->SetValue("$Layer." + field, Variant(value));
  layer->Open(context, false);
  return layer;
}

}  // namespace

// The order of steps matters: the amendment and its requests are opened, the caption controller is
// connected, the table is opened, and then the controller named by kPrepareTruncTableName works on
// it. That controller gets the same layer that is returned in out.Table, so the caller sees its
// changes there.
TTruncEntryTable PrepareTruncTableForEntry(TLayersManager& manager, const std::string& alias, std::int64_t amendment,
                                           const std::string& sums, bool editable) {
  if (manager.GetLayerIDByAlias(alias, true) == -1)
    throw Exception("Слой не найден: " + alias + NearestAliasesNote(manager, alias));
  TTruncEntryTable out;
  out.Amendment = openEntryLayer(manager, kEntryAmendmentsAlias, "ИД", amendment);
  // An unknown amendment shows up as an opened layer without rows, so it is caught here, before
  // any requests are opened for it.
  if (out.Amendment->GetData()->IsEmpty()) throw Exception("поправка " + std::to_string(amendment) + " не найдена");
  Ptr<ILayer> requests = openEntryLayer(manager, kEntryRequestsAlias, "Поправка_ИД", amendment);
  out.Requests = requests;
  if (editable) {
    // Opened for editing as the screen opens them: what the rights and
    // locks allow of the operations and their data becomes editable.
    TStaticSet& r = *requests->GetData();
    // GetDetail gives the operations of the request the cursor stands on, so the requests have to
    // be walked row by row, and the operations within them likewise. A request without the detail
    // is passed over. The walk leaves the cursors at the end of their data.
    for (r.First(); !r.Eof(); r.Next()) {
      Ptr<ILayer> ops = requests->GetDetail("Операции");
      if (!ops) continue;
      ops->GetCustomizer()->SetEditMode(1);
      for (ops->GetData()->First(); !ops->GetData()->Eof(); ops->GetData()->Next())
        if (Ptr<ILayer> data = ops->GetDetail("ОписаниеОперации")) data->GetCustomizer()->SetEditMode(1);
    }
  }
  auto caption = Make<TEntryRequestsCaption>(out.Amendment);
  requests->ConnectController("ПолучитьСлойЗаголовка", Ptr<IController>(caption));
  Ptr<ILayer> table = openEntryLayer(manager, alias, "", 0);
  out.Table = table;
  // The shown sums: the given ones, else the plan years the table has.
  std::string shown = sums;
  // With sums empty, a table that has Сумма and Сумма2 but no Сумма1 gives "Сумма,Сумма2". A list
  // that names fields is passed on as it stands, without a check that the table has them.
  if (Trim(shown).empty()) {
    for (const std::string& s : Split(kEntryAllSums, ','))
      if (table->GetData()->FindField(s)) shown += (shown.empty() ? "" : ",") + s;
  }
  out.Shown = shown;
  Ptr<IParamValues> bag = NewParams({{kTruncRequestsParam, Variant(Ptr<IInterface>(requests))},
                                     {kTruncTableParam, Variant(Ptr<IInterface>(table))},
                                     {kTruncShownSumsParam, Variant(shown)},
                                     {kTruncAllSumsParam, Variant(std::string(kEntryAllSums))}});
  // The caption controller stays connected just for this call. On failure it is taken off too
  // before the exception goes on, since the requests layer would otherwise keep a controller that
  // holds the amendment.
  try {
    CreateController(kPrepareTruncTableName)->Perform(bag.get());
  } catch (...) {
    requests->DisconnectController("ПолучитьСлойЗаголовка", Ptr<IController>(caption));
    throw;
  }
  requests->DisconnectController("ПолучитьСлойЗаголовка", Ptr<IController>(caption));
  return out;
}

namespace {

// Talks to the sink by codes: 0 for a heading, 1 for a cell, 2 for the end of a row, 3 for the
// closing note. The cell and note texts belong to local strings, so a sink that wants to keep them
// must copy them during the call.
void listTruncTable(TLayersManager& manager, const std::string& alias, std::int64_t amendment,
                    const std::string& sums, const VtInfoSink sink, void* ctx) {
  Ptr<ILayer> table = PrepareTruncTableForEntry(manager, alias, amendment, sums, false).Table;

  struct TLine {
    int position;
    std::vector<std::string> cells;
  };
  std::vector<TLine> lines;
  Ptr<ILayerFieldsDescription> f = table->GetDescription()->GetFieldsDescription();
  int blocks = 0;
  for (f->First(); !f->GetEOF(); f->Next()) {
    if (f->GetFieldType() == 14 || f->GetFieldType() == 19 || f->GetFieldRole() < 0) continue;
    // The system fields every layer has (negative identifiers below the
    // generated columns) are no columns of the table.
    if (f->GetId() < 0 && f->GetFieldPosition() < kTruncBase) continue;
    const std::string name = f->GetFieldName();
    // rfind with start 0 is a prefix test. Fields skipped above never reach this count, and the
    // title field is excepted by name.
    if (name.rfind("_mod", 0) == 0 && name != kTruncTitleField) ++blocks;
    const std::string linked = f->GetLinkedField() != 0 ? std::to_string(f->GetLinkedField()) : "";
    // The nine cells follow the order of the nine headings sent below, so a new cell needs its
    // heading at the same place. A linked field of 0 becomes an empty cell.
    lines.push_back({f->GetFieldPosition(),
                     {name, std::to_string(f->GetFieldPosition()), std::to_string(f->GetId()), f->GetDisplayLabel(),
                      std::to_string(f->GetFieldRole()), f->GetReadOnly() ? "да" : "нет", linked, f->GetLinkedName(),
                      f->GetHandlerName()}});
  }
  // Fields that share a position keep the order of the description, which a plain sort would not
  // promise.
  std::stable_sort(lines.begin(), lines.end(), [](const TLine& a, const TLine& b) { return a.position < b.position; });
  for (const char* h : {"Поле", "Позиция", "ИД", "Заголовок", "Роль", "Только чтение", "Связь", "Имя связи",
                        "Обработчик"})
    sink(0, h, ctx);
  for (const TLine& l : lines) {
    for (const std::string& c : l.cells) sink(1, c.c_str(), ctx);
    sink(2, "", ctx);
  }
  const std::string note = "заявок с операциями: " + std::to_string(blocks) + "; строк: " +
                           std::to_string(table->GetData()->RecordCount());
  sink(3, note.c_str(), ctx);
}

}  // namespace
}  // namespace vt

// Turns failures into a return code and a text, because the host calls through a C interface. A
// null or empty alias and a null sink are refused before the layers manager is asked for.
VT_EXPORT int VtAmendmentTableFields(void* project, int edition, const char* alias, long long amendment,
                                     const char* sums, VtInfoSink sink, void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) throw Exception("не задан алиас слоя");
    if (!sink) throw Exception("не задан приёмник строк");
    // The listing runs wholly inside the callback and hands nothing back, so no layer is carried
    // out of it.
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      listTruncTable(m, alias, amendment, sums ? sums : "", sink, context);
    });
    return 0;
  } catch (const EBaseException& e) {
    // The bare message is preferred, with what() as the fallback when it is empty. This handler
    // has to stand before the one for std::exception, which would catch the error first if
    // EBaseException derives from it.
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
