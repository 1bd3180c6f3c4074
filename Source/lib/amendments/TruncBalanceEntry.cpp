// Entry point of the Vantor library through which the host program shows a
// basis of the amendment balancing table.

#include "lib/amendments/TruncBalanceEntry.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lib/amendments/TruncBalance.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

// C linkage keeps the exported name unmangled for a lookup by name, and default visibility exports
// it even when the rest of the library is built hidden.
#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

constexpr const char* kBalanceEntryRequests = "РеестрПоправок.ПоправкиКЗакону.Заявки";
constexpr const char* kBalanceEntryBindings = "Платформа.Поправки.Операции.ПривязкаКСлоям";

// Each call opens the layer with its own variable set. Without a name the set stays empty and the
// value is ignored.
Ptr<ILayer> BalanceEntryOpen(TLayersManager& m, const std::string& alias, const std::string& name = {},
                             const Variant& value = {}) {
  Ptr<ILayer> layer;
  m.CreateLayer(Variant(alias), 0, layer);
  Ptr<IVariables> vars = CoVariables::Create();
  if (!name.empty()) vars->SetValue(name, value);
  layer->Open(vars, false);
  return layer;
}

// The columns of a prepared basis: its keys, then per sum the sum and its
// family (before, current request, after, distributed, not distributed),
// then "Count" and "ЗаписьВставлена"; each with its header (a generated
// column's name, since it shares the sum's label).
std::vector<std::pair<std::string, TField*>> BalanceEntryColumns(ILayer& basis, const std::string& keys,
                                                                  const std::string& sums) {
  std::vector<std::pair<std::string, TField*>> cols;
  TStaticSet& data = *basis.GetData();
  // A column the data lacks is skipped without an error, so the result lists what this basis
  // really has. The header falls back to the name when the label is empty.
  auto add = [&](const std::string& name, bool generated) {
    if (TField* f = data.FindField(name))
      cols.emplace_back(generated || f->DisplayLabel().empty() ? name : f->DisplayLabel(), f);
  };
  // Takes the left-hand names of a mapping whose items are parted by commas or semicolons: "A=B;C"
  // gives A and C. An item without "=" is taken whole.
  auto names = [](const std::string& mapping) {
    std::vector<std::string> out;
    for (const std::string& item : Split(ReplaceAll(mapping, ";", ","), ',', true, true)) {
      const std::string name = Trim(item.substr(0, item.find('=')));
      if (!name.empty()) out.push_back(name);
    }
    return out;
  };
  for (const std::string& k : names(keys)) add(k, false);
  for (const std::string& s : names(sums)) {
    add(s, false);
    // For a sum X this tries XUpdBefore, XEndBefore and so on to XNotDist, in this order.
    for (const char* suffix : {"UpdBefore", "EndBefore", "Upd", "End", "UpdAfter", "EndAfter", "Dist", "NotDist"})
      add(s + suffix, true);
  }
  add("Count", true);
  add("ЗаписьВставлена", true);
  return cols;
}

// The columns must be fields of this same data, since their values follow its current row. A null
// cell is still sent, as empty text, so each row has as many cells as there are headers.
void SendBalanceRows(TStaticSet& data, const std::vector<std::pair<std::string, TField*>>& cols,
                     VtLayerRowSink sink, void* context) {
  for (const auto& c : cols) sink(0, c.first.c_str(), context);
  for (data.First(); !data.Eof(); data.Next()) {
    for (const auto& c : cols) {
      // The text lives for one turn of the loop, so the sink must copy what it wants to keep.
      const std::string text = c.second->IsNull() ? std::string() : c.second->DisplayText();
      sink(1, text.c_str(), context);
    }
    sink(2, "", context);
  }
}

}  // namespace
}  // namespace vt

// Exceptions end here as an error text, because they must not cross the C boundary. Whatever the
// sink received before a failure stays sent, so its data is complete only when the answer is 0.
VT_EXPORT int VtBalancingTableOpen(void* project, int edition, const char* basis, long long request,
                                   VtLayerRowSink sink, void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!basis || !*basis) throw Exception("не задан алиас базиса");
    if (!sink) throw Exception("не задан приёмник строк");
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      // The basis type of the chain that holds the basis.
      Ptr<ILayer> chains = BalanceEntryOpen(m, kBasisesCursorLayer);
      TStaticSet& rows = *chains->GetData();
      std::vector<std::string> aliases;
      // A negative number stands for "not found yet", so the first chain row that matches decides
      // the type. The aliases are gathered once each, for the error message alone.
      int basisType = -1;
      for (rows.First(); !rows.Eof(); rows.Next()) {
        const std::string alias = rows.FieldByName("СлойАлиас")->AsString();
        if (basisType < 0 && SameText(alias, basis)) basisType = rows.FieldByName("ТипБазиса")->AsInteger();
        if (std::find(aliases.begin(), aliases.end(), alias) == aliases.end()) aliases.push_back(alias);
      }
      if (basisType < 0) {
        std::string list;
        for (const std::string& a : aliases) list += (list.empty() ? "" : ", ") + a;
        throw Exception(std::string("слой ") + basis + " не входит ни в одну цепочку базисов таблицы балансировки" +
                        (list.empty() ? std::string(" (цепочек нет)") : "; базисы цепочек: " + list));
      }
      Ptr<ILayer> requests = BalanceEntryOpen(m, kBalanceEntryRequests, "$Layer.ИД", Variant(std::int64_t{request}));
      // Opening with the request's number does not prove that the request exists, so it is looked
      // up before the layer goes to the manager.
      if (!requests->GetData()->LocateInt("ИД", request))
        throw Exception("заявка " + std::to_string(request) + " не найдена в реестре поправок");
      Ptr<ITruncBalanceManItf> itf;
      if (!CreateTruncBalanceObject(kTruncBalanceManName, nullptr, itf))
        throw Exception(std::string("не удалось создать объект ") + kTruncBalanceManName);
      // Finalizes the manager on every way out, thrown errors included. The guard is declared
      // after the requests layer, so Finalize runs while that layer is still held here.
      struct TFinalizeMan {
        Ptr<ITruncBalanceManItf> man;
        ~TFinalizeMan() { man->Finalize(); }
      } guard{itf};
      itf->Set_PropValue("Поправка", Variant(Ptr<IInterface>(requests)));
      itf->Set_PropValue("ОперацииПоСлоям", Variant(Ptr<IInterface>(BalanceEntryOpen(m, kBalanceEntryBindings))));
      itf->Set_PropValue("ТипБазиса", Variant(basisType));
      Ptr<ILayer> current = itf->Get_PropValue("ТекущийБазис").AsItf<ILayer>();
      // Each turn reads the property once to step one basis down the chain. The walk ends at the
      // wanted basis, or at nil when the chain runs out.
      while (current && !SameText(current->GetAlias(), basis))
        current = itf->Get_PropValue("СледующийБазис").AsItf<ILayer>();
      if (!current) throw Exception(std::string("базис ") + basis + " не достигнут в своей цепочке");

      // The chain, the current basis marked.
      auto* man = dynamic_cast<TTruncBalanceMan*>(itf.get());
      // The marking below needs the cursor's own layer and index, which are read from the concrete
      // classes behind the interfaces.
      auto* cursor = dynamic_cast<TBasisesCursorMan*>(man->Get_BasisesCursor().get());
      TStaticSet& chain = *cursor->CursorLayer()->GetData();
      int index = 0;
      // The index counts rows from 0 in step with the chain, to be compared with the cursor's
      // position. This walk moves the row of the cursor's own layer, so it comes after the
      // descent.
      for (chain.First(); !chain.Eof(); chain.Next(), ++index) {
        auto text = [&](const char* f) {
          // An empty value is shown as "-" so that every label in the line is followed by
          // something: a basis without hidden keys ends in "hidden -".
          const std::string v = chain.FieldByName(f)->AsString();
          return v.empty() ? std::string("-") : v;
        };
        const std::string line = std::string(index == cursor->Index() ? "* " : "  ") + text("Уровень") + " " +
                                 text("СлойАлиас") + "  keys " + text("МаппингКлючей") + "  sums " +
                                 text("МаппингСумм") + "  hidden " + text("СкрытыеКлючи");
        sink(3, line.c_str(), context);
      }
      // Both mappings go out under the same kind, so the receiver can tell them apart by order
      // alone: keys first, then sums.
      sink(4, man->Get_KeysMapping().c_str(), context);
      sink(4, man->Get_SumMapping().c_str(), context);
      SendBalanceRows(*current->GetData(),
                      BalanceEntryColumns(*current, man->Get_KeysMapping(), man->Get_SumMapping()), sink, context);
    });
    return 0;
  } catch (const EBaseException& e) {
    // Handlers are tried in order, so the more specific one stands first. The bare message is
    // preferred, with the full text used when it is empty.
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
