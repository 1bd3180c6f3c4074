// Entry points of the Vantor library through which the host program shows
// and edits the data of an amendments table.

#include "lib/amendments/TruncTableDataEntry.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lib/amendments/TruncTable.h"
#include "lib/amendments/TruncTableData.h"
#include "lib/amendments/TruncTableEdit.h"
#include "lib/amendments/TruncTableEntry.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/behaviour/LayerCustomizer.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/LinkedFields.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"

// Three C entry points let a host list, edit and extend the data of an amendments table. Each
// checks its arguments, then works inside the callback of WithHostLayersManager, where
// OpenDataEntryTable prepares the table, opens the bindings and has a controller lay the
// operations' data in. Listing only reads and sends text to a sink; editing changes matching rows
// and commits the table, then the requests; inserting appends one row, lets controllers move it
// into the operations, and commits the requests. Exceptions derived from the two caught bases end
// as error text and a return code, with 0 meaning success.
#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

constexpr const char* kDataEntryBindingsAlias = "Платформа.Поправки.Операции.ПривязкаКСлоям";

// The screen's binding of the save-query controller to the table's save:
// the event's bag with the requests, the bindings and the shown sums.
class TDataEntrySaveBinding : public TBaseObject, public virtual IController {
 public:
  TDataEntrySaveBinding(Ptr<ILayer> requests, Ptr<ILayer> bindings, std::string shown)
      : requests_(std::move(requests)), bindings_(std::move(bindings)), shown_(std::move(shown)) {}
  // Adds its three entries to the bag the event passed in and hands on that same bag, so whatever
  // the save controller puts there is visible to the raiser of the event.
  void Perform(IParamValues* params) override {
    params->Set_Value(kTruncRequestsParam, Variant(Ptr<IInterface>(requests_)));
    params->Set_Value(kTruncBindingsParam, Variant(Ptr<IInterface>(bindings_)));
    params->Set_Value(kTruncShownSumsParam, Variant(shown_));
    CreateController(kCreateModifyQueryForTruncTableName)->Perform(params);
  }

 protected:
  // Drops the two layer references; a Perform after this would put null layers into the bag.
  void DoFinalize() override {
    requests_ = nullptr;
    bindings_ = nullptr;
  }

 private:
  // Held from the moment the binding is connected until the table's commit, because the event's
  // bag doesn't bring these layers along.
  Ptr<ILayer> requests_, bindings_;
  std::string shown_;
};

// The table prepared for the amendment with its operations' data laid in.
struct TDataEntryTable {
  TTruncEntryTable Prepared;
  // Kept beside the prepared table because later steps need it again: the save binding when
  // editing, the operation iterator when inserting.
  Ptr<ILayer> Bindings;
};

// Preparation has to come first, since its requests, table and list of shown sums fill the bag of
// the apply controller. The editable flag affects only that preparation; the bindings are opened
// and the data laid in the same way for both modes.
TDataEntryTable OpenDataEntryTable(TLayersManager& manager, const std::string& alias, std::int64_t amendment,
                                   const std::string& sums, bool editable) {
  TDataEntryTable out;
  out.Prepared = PrepareTruncTableForEntry(manager, alias, amendment, sums, editable);
  manager.CreateLayer(Variant(std::string(kDataEntryBindingsAlias)), 0, out.Bindings);
  // CreateLayer hands its result back through the out parameter, so a null there is turned into an
  // exception before Open dereferences it.
  if (!out.Bindings) throw Exception("не удалось создать слой " + std::string(kDataEntryBindingsAlias));
  out.Bindings->Open(CoVariables::Create(), false);
  Ptr<IParamValues> bag = NewParams({{kTruncRequestsParam, Variant(Ptr<IInterface>(out.Prepared.Requests))},
                                     {kTruncTableParam, Variant(Ptr<IInterface>(out.Prepared.Table))},
                                     {kTruncBindingsParam, Variant(Ptr<IInterface>(out.Bindings))},
                                     {kTruncShownSumsParam, Variant(out.Prepared.Shown)},
                                     {kTruncHiddenFieldsParam, Variant(std::string())}});
  CreateController(kApplyOperationsInTruncTableName)->Perform(bag.get());
  return out;
}

// The columns shown: the layer's own fields, then the generated columns
// that hold values (not the titles, not the hidden running sums).
std::vector<std::pair<TField*, std::string>> DataEntryColumns(ILayer& table) {
  struct TCol {
    int position;
    TField* field;
    std::string header;
  };
  std::vector<TCol> cols;
  // The returned field pointers belong to this dataset, so callers may use them only while the
  // table's data stay alive.
  TStaticSet& data = *table.GetData();
  Ptr<ILayerFieldsDescription> f = table.GetDescription()->GetFieldsDescription();
  for (f->First(); !f->GetEOF(); f->Next()) {
    const std::string name = f->GetFieldName();
    TField* field = data.FindField(name);
    // Drops description entries without a dataset column, two field types and negative roles,
    // whichever side of kTruncBase they lie on.
    if (!field || f->GetFieldType() == 14 || f->GetFieldType() == 19 || f->GetFieldRole() < 0) continue;
    // The position tells the two kinds of column apart: below kTruncBase lie the layer's own
    // fields, which may carry a display label; from kTruncBase upwards lie the generated ones,
    // headed by their field name.
    if (f->GetFieldPosition() < kTruncBase) {
      if (f->GetId() < 0 || f->GetHidden() || f->GetHiddenColumn()) continue;
      cols.push_back({f->GetFieldPosition(), field, f->GetDisplayLabel().empty() ? name : f->GetDisplayLabel()});
    } else {
      // rfind with start 0 can match only at the beginning, so this is a prefix test: "_mod_5" is
      // left out, while "S_mod" passes it.
      if (name == kTruncTitleField || name.rfind("_mod", 0) == 0 || f->GetHidden() || f->GetHiddenColumn()) continue;
      cols.push_back({f->GetFieldPosition(), field, name});
    }
  }
  // Stable, so columns with equal positions keep the order of the description.
  std::stable_sort(cols.begin(), cols.end(), [](const TCol& a, const TCol& b) { return a.position < b.position; });
  std::vector<std::pair<TField*, std::string>> out;
  for (auto& c : cols) out.emplace_back(c.field, c.header);
  return out;
}

// The net change of every request (its sum title columns) computed for the
// rows shown, as the grid computes it when it draws them.
void DataEntryNetChanges(ILayer& table) {
  // Without a customizer of this type there are no linked fields to compute from, and the rows
  // stay as they were laid in.
  auto* customizer = dynamic_cast<TLayerCustomizer*>(table.GetCustomizer().get());
  if (!customizer) return;
  TStaticSet& data = *table.GetData();
  for (const auto& [name, info] : customizer->GetLinkedFieldsList()) {
    TField* parent = data.FindField(name);
    // Only parents whose name starts with "_oper_title" and that have at least one link are
    // computed; the first link alone supplies the child.
    if (!info || !parent || info->Links().empty() || name.rfind("_oper_title", 0) != 0) continue;
    for (data.First(); !data.Eof(); data.Next()) {
      const std::string text = info->GetParentValueByChild(data, *info->Links().front());
      // The result is stored in the row itself, one Edit and Post per row and parent. The cursor
      // ends past the last row, so a caller has to start again with First.
      data.Edit();
      SetStoredText(*parent, text);
      data.Post();
    }
  }
}

// True when every named field of the current row equals its text; the two lists run in parallel.
// An empty text matches only null, and any other text must equal AsString exactly, not the display
// text. For texts "" and "5" the first field must be null and the second must read "5". An empty
// name list matches any row.
bool DataEntryMatches(TStaticSet& data, const std::vector<std::string>& names, const std::vector<std::string>& texts) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    TField* f = data.FieldByName(names[i]);
    if (texts[i].empty() ? !f->IsNull() : (f->IsNull() || f->AsString() != texts[i])) return false;
  }
  return true;
}

}  // namespace
}  // namespace vt

// The sink gets kind 0 for each header, kind 1 for each cell and kind 2 at the end of each row.
// Two columns and three rows give 2 + 6 + 3 = 11 calls. A cell's text lives only during its call,
// so the receiver must copy what it keeps.
VT_EXPORT int VtAmendmentTableOpen(void* project, int edition, const char* alias, long long amendment,
                                   const char* sums, VtLayerRowSink sink, void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) throw Exception("не задан алиас слоя");
    if (!sink) throw Exception("не задан приёмник строк");
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      TDataEntryTable t = OpenDataEntryTable(m, alias, amendment, sums ? sums : "", false);
      // Must precede the row loop, which reads the stored values; the computed texts stay in
      // memory, as this entry commits nothing.
      DataEntryNetChanges(*t.Prepared.Table);
      const auto columns = DataEntryColumns(*t.Prepared.Table);
      for (const auto& [field, header] : columns) sink(0, header.c_str(), context);
      TStaticSet& data = *t.Prepared.Table->GetData();
      for (data.First(); !data.Eof(); data.Next()) {
        for (const auto& [field, header] : columns) {
          const std::string text = field->IsNull() ? std::string() : field->DisplayText();
          sink(1, text.c_str(), context);
        }
        sink(2, "", context);
      }
    });
    return 0;
  } catch (const EBaseException& e) {
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

// On success changed receives the number of matching rows, including those that already held the
// new values; on failure it is left untouched.
VT_EXPORT int VtAmendmentTableEdit(void* project, int edition, const char* alias, long long amendment,
                                   const char* sums, const char* const* fields, const char* const* values,
                                   int whereCount, const char* const* setFields, const char* const* setValues,
                                   int setCount, int* changed, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) throw Exception("не задан алиас слоя");
    if (BadEntryFieldList(fields, values, whereCount, error, errorSize)) return 1;
    // The count is tested first, so the list check never sees a count of zero or less. The next
    // line then tells the two failures apart: a bad count writes its own message, while a bad list
    // returns 1 after the check was given the error buffer.
    if (setCount <= 0 || BadEntryFieldList(setFields, setValues, setCount, error, errorSize))
      return setCount <= 0 ? CopyEntryError(error, errorSize, "не заданы значения колонок") : 1;
    const std::vector<std::string> whereNames = EntryTexts(fields, whereCount);
    const std::vector<std::string> whereTexts = EntryTexts(values, whereCount);
    const std::vector<std::string> setNames = EntryTexts(setFields, setCount);
    const std::vector<std::string> setTexts = EntryTexts(setValues, setCount);
    int found = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      TDataEntryTable t = OpenDataEntryTable(m, alias, amendment, sums ? sums : "", true);
      ILayer& table = *t.Prepared.Table;
      TStaticSet& data = *table.GetData();
      Ptr<ILayerFieldsDescription> description = table.GetDescription()->GetFieldsDescription();
      // Unknown names are refused here, before any row is visited, because DataEntryMatches looks
      // the fields up without a test of its own.
      for (const std::string& n : whereNames)
        if (!data.FindField(n)) throw Exception("в таблице поправок нет поля " + n);
      // Resolved completely before the row loop, so one bad column name stops the call with no row
      // changed. The index of a target is also the index of its text in setTexts.
      std::vector<TField*> targets;
      for (const std::string& n : setNames) {
        // Only the operations' data are written here; the table's own
        // fields and the computed columns are not.
        TField* f = data.FindField(n);
        if (!f || GetOperIDByColumnName(*description, n) < 0)
          throw Exception("колонка " + n + " не является колонкой данных операции таблицы поправок");
        if (f->ReadOnly()) throw Exception("колонка " + n + " только для чтения: операцию нельзя изменять");
        targets.push_back(f);
      }
      for (data.First(); !data.Eof(); data.Next()) {
        // The row is tested before it is written, so a column may serve both as condition and as
        // target.
        if (!DataEntryMatches(data, whereNames, whereTexts)) continue;
        ++found;
        data.Edit();
        for (std::size_t i = 0; i < targets.size(); ++i) {
          // An empty text means null, the same convention as in the conditions.
          if (setTexts[i].empty()) targets[i]->Clear();
          else targets[i]->SetAsString(setTexts[i]);
        }
        data.Post();
      }
      // With no match neither commit runs, and the entry still returns 0 with a count of zero.
      if (found == 0) return;
      auto binding = Make<TDataEntrySaveBinding>(t.Prepared.Requests, t.Bindings, t.Prepared.Shown);
      // Both query events must lead to the binding before Commit, so that the save goes through
      // the operations' data. The requests are committed last, and an exception from the table's
      // commit keeps them from being committed at all.
      table.ConnectController(kInsertQueriesEvent, Ptr<IController>(binding));
      table.ConnectController(kModifyQueriesEvent, Ptr<IController>(binding));
      table.Commit(false);
      t.Prepared.Requests->Commit(false);
    });
    if (changed) *changed = found;
    return 0;
  } catch (const EBaseException& e) {
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

// Appends a single record built from the given fields. The sink is optional and gets one kind 3
// line for each operation whose data gained rows. Those lines go out before the commit, so they
// are final only if the entry returns 0.
VT_EXPORT int VtAmendmentTableInsert(void* project, int edition, const char* alias, long long amendment,
                                     const char* sums, const char* const* setFields, const char* const* setValues,
                                     int setCount, VtInfoSink sink, void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) throw Exception("не задан алиас слоя");
    if (setCount <= 0 || BadEntryFieldList(setFields, setValues, setCount, error, errorSize))
      return setCount <= 0 ? CopyEntryError(error, errorSize, "не заданы значения полей") : 1;
    const std::vector<std::string> setNames = EntryTexts(setFields, setCount);
    const std::vector<std::string> setTexts = EntryTexts(setValues, setCount);
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      TDataEntryTable t = OpenDataEntryTable(m, alias, amendment, sums ? sums : "", true);
      Ptr<ILayer> table = t.Prepared.Table;
      TStaticSet& data = *table->GetData();
      Ptr<ILayerFieldsDescription> description = table->GetDescription()->GetFieldsDescription();
      std::vector<TField*> targets;
      for (const std::string& n : setNames) {
        // The layer's own fields (the keys of the record) and the operation
        // data columns; the computed columns are not typed into.
        TField* f = data.FindField(n);
        // Find moves the description to the field, and the position and id read after it belong to
        // that field; the order of these conditions therefore matters.
        const bool own = f && description->Find(n) && description->GetFieldPosition() < kTruncBase &&
                         description->GetId() >= 0;
        if (!f || (!own && GetOperIDByColumnName(*description, n) < 0))
          throw Exception("поле " + n + " не является полем слоя или колонкой данных операции таблицы поправок");
        targets.push_back(f);
      }
      // One bag serves all five controllers below; the grid entry is empty because no grid takes
      // part here.
      Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(table))},
                                         {kTruncRequestsParam, Variant(Ptr<IInterface>(t.Prepared.Requests))},
                                         {kTruncBindingsParam, Variant(Ptr<IInterface>(t.Bindings))},
                                         {"Грид", Variant()}});
      CreateController(kTruncAllowInsertDeleteName)->Perform(bag.get());
      CreateController(kTruncUnlockAllFieldsName)->Perform(bag.get());
      // The rows each operation's data hold before the move.
      std::vector<std::pair<std::int64_t, int>> before;
      // Builds a new iterator on each call, so it can be run before and after the move. An
      // operation without a layer, detail or dataset counts as 0 rows but still takes its place in
      // the list, which keeps the positions comparable.
      auto counts = [&] {
        std::vector<std::pair<std::int64_t, int>> out;
        auto it = Make<TTruncTableOperIterator>(table, t.Prepared.Requests, t.Bindings);
        while (it->HasNext()) {
          Ptr<ITruncTableOperInfo> info = it->Next().AsItf<ITruncTableOperInfo>();
          Ptr<ILayer> op = info->GetOperation();
          Ptr<ILayer> rows = op ? op->GetDetail("ОписаниеОперации") : nullptr;
          out.emplace_back(info->GetOperID(), rows && rows->GetData() ? rows->GetData()->RecordCount() : 0);
        }
        return out;
      };
      before = counts();
      data.Append();
      try {
        for (std::size_t i = 0; i < targets.size(); ++i) {
          if (setTexts[i].empty()) targets[i]->Clear();
          else targets[i]->SetAsString(setTexts[i]);
        }
        // Runs while the new row is still being inserted, after its values are set and before Post
        // closes it.
        CreateController(kTruncMarkInsertedName)->Perform(bag.get());
        data.Post();
      } catch (...) {
        // Cancel applies only while the row is still in insert state; if Post had already ended
        // that state there is nothing to cancel. The rethrow skips the move and the commit.
        if (data.State() == TDataSetState::dsInsert) data.Cancel();
        throw;
      }
      // Stands between Post and the move, so an exception from the key check leaves the
      // operations' data without the new record.
      CreateController(kTruncCheckNaturalKeysName)->Perform(bag.get());
      CreateController(kTruncInsertRecordsName)->Perform(bag.get());
      const auto after = counts();
      // Pairs the two counts by position. With (7, 2) and (9, 0) before and (7, 3) and (9, 0)
      // after, only operation 7 is reported.
      for (std::size_t i = 0; i < after.size() && i < before.size(); ++i)
        if (after[i].second > before[i].second && sink) {
          const std::string line = "операция " + std::to_string(after[i].first);
          sink(3, line.c_str(), context);
        }
      // Only the requests are committed here, not the table: the record has been moved into the
      // operations' data by then.
      t.Prepared.Requests->Commit(false);
    });
    return 0;
  } catch (const EBaseException& e) {
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
