/*
 * Runs one named action on the requests or operations of an amendments table for a host that calls
 * through a C interface. The action's name is looked up in a fixed table giving the controller,
 * the move offset and whether a column is needed. The table layer is then prepared, the bindings
 * layer is opened, and both go with the requests into one parameter bag. The controller works from
 * that bag and leaves its answers there, so they are read back only after it has run. Caught
 * exceptions end up as the error text.
 */
#include "lib/amendments/TruncTableEditEntry.h"

#include <map>
#include <string>

#include "lib/amendments/TruncTable.h"
#include "lib/amendments/TruncTableEdit.h"
#include "lib/amendments/TruncTableEntry.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

constexpr const char* kBindingsAliasTruncEditEntry = "Платформа.Поправки.Операции.ПривязкаКСлоям";

struct TTruncEditEntryAction {
  const char* Controller;
  int Offset;  // "Смещение" of the moves (0: none)
  bool Column;  // needs the column
};

// Left and right moves share a controller and differ only in the offset, -1 or 1. A new action
// needs an entry here; extra parameters or answers are handled by name in VtAmendmentTableAction.
const std::map<std::string, TTruncEditEntryAction>& actionsTruncEditEntry() {
  static const std::map<std::string, TTruncEditEntryAction> actions = {
      {"ids", {kTruncColumnIdsName, 0, true}},
      {"append-operation", {kTruncAppendOperationName, 0, true}},
      {"delete-operation", {kTruncDeleteOperationName, 0, true}},
      {"move-operation-left", {kTruncMoveOperationName, -1, true}},
      {"move-operation-right", {kTruncMoveOperationName, 1, true}},
      {"append-request", {kTruncAppendModificationName, 0, false}},
      {"delete-request", {kTruncDeleteModificationName, 0, true}},
      {"move-request-left", {kTruncMoveModificationName, -1, true}},
      {"move-request-right", {kTruncMoveModificationName, 1, true}},
  };
  return actions;
}

}  // namespace
}  // namespace vt

VT_EXPORT int VtAmendmentTableAction(void* project, int edition, const char* alias, long long amendment,
                                     const char* sums, const char* action, const char* column, VtInfoSink sink,
                                     void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    // The arguments are checked before the layers manager is set up, so an unknown action or a
    // missing column costs no layer work.
    if (!alias || !*alias) throw Exception("не задан алиас слоя");
    const std::string name = action ? action : "";
    auto found = actionsTruncEditEntry().find(name);
    if (found == actionsTruncEditEntry().end()) throw Exception("неизвестное действие таблицы поправок: " + name);
    const TTruncEditEntryAction& act = found->second;
    const std::string col = column ? column : "";
    if (act.Column && col.empty()) throw Exception("действию " + name + " нужна колонка таблицы поправок");
    auto line = [&](const std::string& text) {
      if (sink) sink(3, text.c_str(), context);
    };
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      TTruncEntryTable t = PrepareTruncTableForEntry(m, alias, amendment, sums ? sums : "", true);
      Ptr<ILayer> bindings;
      m.CreateLayer(Variant(std::string(kBindingsAliasTruncEditEntry)), 0, bindings);
      if (!bindings) throw Exception(std::string("не удалось создать слой ") + kBindingsAliasTruncEditEntry);
      bindings->Open(CoVariables::Create(), false);
      // The column can be checked only now, because the request and operation columns belong to
      // the prepared table.
      if (act.Column && !t.Table->GetData()->FindField(col))
        throw Exception("в таблице поправок нет колонки " + col);
      Ptr<IParamValues> bag = NewParams({{kTruncRequestsParam, Variant(Ptr<IInterface>(t.Requests))},
                                         {kTruncBindingsParam, Variant(Ptr<IInterface>(bindings))},
                                         {kTruncTableParam, Variant(Ptr<IInterface>(t.Table))},
                                         {"ИмяПоля", Variant(col)},
                                         {"ТипОперации", Variant(2)}});
      // Only the moves carry an offset; for the other actions the parameter stays absent from the
      // bag.
      if (act.Offset != 0) bag->Set_Value("Смещение", Variant(act.Offset));
      if (name == "move-request-right") {
        // The move to the right starts from the requests' current record:
        // the request of the column, as the grid leaves it.
        const std::int64_t id = GetModifIDByColumnName(*t.Table->GetDescription()->GetFieldsDescription(), col);
        // An id of -1 means the column lies in no request block; the current record is then left
        // as it is.
        if (id != -1) t.Requests->GetData()->Locate("ИД", Variant(id));
      }
      if (name == "append-request") {
        // The screen shows the requests as the amendment's detail, which
        // ties a new request to it; here the requests are opened alone.
        Ptr<ILayerFieldsDescription> fields = t.Requests->GetDescription()->GetFieldsDescription();
        // The default has to be in place before the append controller creates the record, which
        // then takes the amendment's id from it.
        if (fields->Find("Поправка_ИД")) {
          fields->Edit();
          fields->SetDefaultValue(std::to_string(amendment));
          fields->Post();
        }
        // The dialog's initialisation runs first and on the same bag, so whatever it puts there is
        // available to the append controller.
        CreateController(kTruncInitAppendDialogName)->Perform(bag.get());
        bag->Set_Value("ПроставитьЛС", Variant(true));
      }
      CreateController(act.Controller)->Perform(bag.get());
      if (name == "ids") {
        line("ОперИД=" + bag->Get_Value("ОперИД").AsString());
        line("ЗаявкаИД=" + bag->Get_Value("ЗаявкаИД").AsString());
      } else if (name == "append-request") {
        line("ИмяПоправки=" + bag->Get_Value("ИмяПоправки").AsString());
        line("ЛСЗаявки=" + bag->Get_Value("ЛСЗаявки").AsString());
      }
    });
    return 0;
  } catch (const EBaseException& e) {
    // The bare message is preferred; when it is empty, what() is used so that the host still gets
    // a text.
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
