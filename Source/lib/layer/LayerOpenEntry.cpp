#include "lib/layer/LayerOpenEntry.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/SolveContext.h"
#include "lib/layer/SystemFields.h"
#include "lib/layer/UserEdits.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/DateUtils.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// A value given as text in the type of the layer's field.
Variant TypedValue(TField& field, const std::string& text) {
  auto fail = [&] {
    return Exception("значение \"" + text + "\" не подходит для поля " + field.FieldName());
  };
  const std::string t = Trim(text);
  switch (field.DataType()) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
      // As shown: blanks between digit groups are allowed.
      std::int64_t v = 0;
      if (!TryShownTextToInt64(t, v)) throw fail();
      return Variant(static_cast<long long>(v));
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: {
      // As shown ("1 234,50"); NaN and the infinities are refused.
      double v = 0;
      if (!TryShownTextToFloat(t, v)) throw fail();
      return Variant(v);
    }
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: {
      // As shown: dd.mm.yyyy. The field takes the text itself.
      int day = 0;
      double moment = 0;
      if (field.DataType() == TFieldType::ftDate ? !TryStringToDateEx(t, day) : !TryTextToDate(t, moment))
        throw Exception("значение \"" + text + "\" поля " + field.FieldName() + " не является датой (dd.mm.yyyy)");
      return Variant(text);
    }
    default:
      if (!IsValidUtf8(text)) throw Exception("значение поля " + field.FieldName() + " не является текстом UTF-8");
      return Variant(text);
  }
}

// The caption a user sees for a field: the column head `open` prints.
std::string FieldCaption(ILayer& layer, ILayerFieldsDescription& fields) {
  if (TField* f = layer.GetData()->FindField(fields.GetFieldName())) return f->DisplayLabel();
  return fields.GetDisplayLabel();
}

// Positions the description on the data field (role 0..2, with a dataset
// field) a user names: by its name, else by its caption as `open` heads its
// column. An unknown name is refused with the layer's fields (name and
// caption); a caption that several fields share, with those fields.
void FindUserField(ILayer& layer, ILayerFieldsDescription* fields, const std::string& alias, const std::string& name) {
  auto usable = [&] {
    return fields->GetFieldRole() >= 0 && fields->GetFieldRole() <= 2 &&
           layer.GetData()->FindField(fields->GetFieldName()) != nullptr;
  };
  if (fields && !name.empty() && fields->Find(name) && usable()) return;
  // The list names the layer's own fields; the system fields every layer
  // has are left out of it.
  auto systemField = [](const std::string& field) {
    for (const TSystemFieldSpec& spec : SystemFieldsFor(true, true, true))
      if (SameText(spec.Name, field)) return true;
    return false;
  };
  std::vector<std::string> known, byCaption;
  if (fields)
    for (fields->First(); !fields->GetEOF(); fields->Next()) {
      if (!usable()) continue;
      const std::string field = fields->GetFieldName(), caption = FieldCaption(layer, *fields);
      if (!systemField(field)) known.push_back(caption.empty() || caption == field ? field : field + " (" + caption + ")");
      if (!name.empty() && SameText(Trim(caption), name)) byCaption.push_back(field);
    }
  if (byCaption.size() == 1 && fields->Find(byCaption[0])) return;
  if (byCaption.size() > 1)
    throw Exception("в слое " + alias + " подпись \"" + name + "\" у нескольких полей: " + Join(byCaption, ", ") +
                    "; назовите поле по имени");
  throw Exception("в слое " + alias + " нет поля " + name + "; поля слоя: " + Join(known, ", "));
}

struct TColumn {
  TField* Field;
  std::string Label;
};

// The shown columns: the description's fields that are not hidden and have
// a dataset field, in the description's order.
std::vector<TColumn> ShownColumns(ILayer& layer) {
  std::vector<TColumn> out;
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  TStaticSet* data = layer.GetData();
  if (!fields || !data) return out;
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    if (fields->GetHidden() || fields->GetFieldRole() < 0) continue;
    // A detail is a layer of its own, shown after the caption's rows.
    if (fields->GetFieldType() == 14 || fields->GetFieldType() == 19) continue;
    if (TField* f = data->FindField(fields->GetFieldName())) out.push_back({f, f->DisplayLabel()});
  }
  return out;
}

}  // namespace

Ptr<ILayer> OpenWhere(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
                      const std::vector<std::string>& texts, IVariables* extra, TOpenRows rows) {
  Ptr<ILayer> layer;
  manager.CreateLayer(Variant(alias), 0, layer);
  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;

  Ptr<IVariables> context = CoVariables::Create();
  std::vector<std::string> given;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string name = Trim(names[i]);
    FindUserField(*layer, fields.get(), alias, name);
    const std::string stored = fields->GetFieldName();
    TField* field = layer->GetData()->FindField(stored);
    for (const std::string& g : given)
      if (SameText(g, stored)) throw Exception("поле " + stored + " слоя " + alias + " задано в условии дважды");
    given.push_back(stored);
    const std::string valueName = std::string(kLayerParamPrefix) + stored;
    if (Trim(texts[i]).empty()) {
      // An empty value selects the rows where the field has none; it never
      // drops the restriction (which would select every row of the layer).
      context->SetValue(valueName, Variant("null"));
      context->SetValue(valueName + ".Ограничение", Variant("NULL"));
    } else {
      context->SetValue(valueName, TypedValue(*field, texts[i]));
    }
  }
  // Context values the caller gives (data versions and the like).
  if (extra) context->Assign(extra);
  // The layer's own field conditions (connected by the manager) turn the
  // values into the filter, and restrict a layer of a shared table to its
  // own rows through "$Layer.LayerRef". The rows are formed as a screen
  // opening the layer forms them; a calculated layer is computed by its
  // caller, with the sources it has.
  if (rows == TOpenRows::Formed)
    OpenFormed(*layer, context);
  else
    layer->Open(context, false);
  return layer;
}

void OpenFormed(ILayer& layer, const Ptr<IVariables>& context) {
  // The rows of every version keep their stored form: their recalculation
  // version group by version group needs each group's assembly to hold one
  // version of the layer.
  const bool everyVersion = context && context->Has("$Version.ВыбратьБезОграничений");
  layer.Open(context ? context : CoVariables::Create(), !layer.IsCalculatedLayer() && !everyVersion);
}

namespace {

// The stored field of the layer named name (a data field of role 0..2).
TField& StoredField(ILayer& layer, const std::string& alias, const std::string& name) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  FindUserField(layer, fields.get(), alias, Trim(name));
  return *layer.GetData()->FindField(fields->GetFieldName());
}

void SendRows(ILayer& layer, VtLayerRowSink sink, void* sinkContext) {
  std::vector<TColumn> columns = ShownColumns(layer);
  for (const TColumn& c : columns) sink(0, c.Label.c_str(), sinkContext);
  // Enumeration values are shown by name.
  auto shown = Make<TStaticSet>();
  if (auto* live = dynamic_cast<TLayer*>(&layer)) {
    live->CalcEnums(shown.get());
    for (TColumn& c : columns)
      if (TField* f = shown->FindField(c.Field->FieldName())) c.Field = f;
  }
  TStaticSet& data = shown->Active() ? *shown : *layer.GetData();
  for (data.First(); !data.Eof(); data.Next()) {
    for (const TColumn& c : columns) {
      const std::string text = c.Field->IsNull() ? std::string() : c.Field->DisplayText();
      sink(1, text.c_str(), sinkContext);
    }
    sink(2, "", sinkContext);
  }
}

void OpenRows(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
              const std::vector<std::string>& texts, VtLayerRowSink sink, void* sinkContext,
              IVariables* extra = nullptr, TOpenRows rows = TOpenRows::Formed) {
  Ptr<ILayer> layer = OpenWhere(manager, alias, names, texts, extra, rows);
  if (!sink) return;
  SendRows(*layer, sink, sinkContext);
  // Then the details of every row, each as a section of its own.
  const std::vector<std::string> details = layer->GetDetailsNames();
  if (details.empty()) return;
  Ptr<ILayerDescription> d = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  TStaticSet& data = *layer->GetData();
  for (data.First(); !data.Eof(); data.Next()) {
    const std::string row = RecordTitle(*layer);
    for (const std::string& name : details) {
      std::string label = name;
      if (fields && fields->Find(name) && !Trim(fields->GetDisplayLabel()).empty()) label = fields->GetDisplayLabel();
      Ptr<ILayer> detail = layer->GetDetail(name);
      if (!detail) continue;
      const std::string title = label + " [" + row + "]";
      sink(3, title.c_str(), sinkContext);
      SendRows(*detail, sink, sinkContext);
    }
  }
}

// Sets the fields of every opened row and saves the layer; the number of
// rows changed.
int EditRows(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
             const std::vector<std::string>& texts, const std::vector<std::string>& setNames,
             const std::vector<std::string>& setTexts) {
  Ptr<ILayer> layer = OpenWhere(manager, alias, names, texts);
  // The lines of a fixed-line layer come from its formulas, saved or not.
  if (IsFixedLineLayer(*layer) && !layer->GetCalculated()) layer->Calculate();
  TStaticSet& data = *layer->GetData();
  std::vector<std::pair<TField*, Variant>> changes;
  for (std::size_t i = 0; i < setNames.size(); ++i) {
    TField& field = StoredField(*layer, alias, setNames[i]);  // by name or caption
    CheckSettableField(*layer, alias, field.FieldName());
    changes.emplace_back(&field, setTexts[i].empty() ? Variant::Null() : TypedValue(field, setTexts[i]));
  }
  int count = 0;
  for (data.First(); !data.Eof(); data.Next()) {
    // Checked and written as every road writes for a user: a refusal
    // changes nothing.
    WriteUserRecord(*layer, alias, changes);
    ++count;
  }
  if (count > 0) layer->Commit(false);
  return count;
}

// Appends one record with the fields set and saves the layer; the new
// record's identifier. The customizer gives it its identifier, layer
// reference, lock marks, owner and defaults.
std::int64_t AppendRow(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& setNames,
                       const std::vector<std::string>& setTexts) {
  // Opened over no rows (no record has an empty identifier).
  Ptr<ILayer> layer = OpenWhere(manager, alias, {"ID"}, {""});
  // The layer's own question, as a grid asks it before an insert.
  if (Ptr<ILayerCustomizerServices> services = Query<ILayerCustomizerServices>(layer->GetCustomizer()))
    if (!services->CanInsertRecords()) throw Exception("в слой " + alias + " добавлять записи нельзя");
  TStaticSet& data = *layer->GetData();
  std::vector<std::pair<TField*, Variant>> changes;
  for (std::size_t i = 0; i < setNames.size(); ++i) {
    TField& field = StoredField(*layer, alias, setNames[i]);  // by name or caption
    CheckSettableField(*layer, alias, field.FieldName());
    changes.emplace_back(&field, setTexts[i].empty() ? Variant::Null() : TypedValue(field, setTexts[i]));
  }
  data.Append();
  try {
    for (auto& [field, value] : changes) SetStoredValue(*field, value);
    data.Post();
  } catch (...) {
    if (data.State() == TDataSetState::dsInsert) data.Cancel();
    throw;
  }
  TField* id = data.FindField("ID");
  const std::int64_t newId = id && !id->IsNull() ? id->AsLargeInt() : 0;
  layer->Commit(false);
  return newId;
}

// Deletes every row found when the layer allows it for each of them, then
// saves the layer; the number of rows deleted.
int DeleteRows(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
               const std::vector<std::string>& texts) {
  Ptr<ILayer> layer = OpenWhere(manager, alias, names, texts);
  const bool fixedLine = IsFixedLineLayer(*layer);
  if (fixedLine && !layer->GetCalculated()) layer->Calculate();
  TStaticSet& data = *layer->GetData();
  // Every row is asked before any goes: a refusal deletes nothing.
  for (data.First(); !data.Eof(); data.Next()) CheckUserRecordDelete(*layer, alias);
  int count = 0;
  data.First();
  while (!data.IsEmpty() && !data.Eof()) {
    // A line the calculation made and nobody saved is only dropped.
    if (fixedLine && IsUnsavedLine(data)) data.SetUpdateStatus(usInserted);
    data.Delete();
    ++count;
  }
  if (count > 0) layer->Commit(false);
  return count;
}

}  // namespace

Ptr<ILayer> OpenLayerWhere(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
                           const std::vector<std::string>& texts) {
  return OpenWhere(manager, alias, names, texts);
}

void AddFieldColumn(TStaticSet& data, std::vector<TField*>& columns, const std::string& name) {
  TField* f = data.FindField(name);
  if (f && std::find(columns.begin(), columns.end(), f) == columns.end()) columns.push_back(f);
}

void SendFieldRows(TStaticSet& data, const std::vector<TField*>& columns, VtLayerRowSink sink, void* context) {
  for (TField* f : columns) {
    const std::string label = f->DisplayLabel().empty() ? f->FieldName() : f->DisplayLabel();
    sink(0, label.c_str(), context);
  }
  for (data.First(); !data.Eof(); data.Next()) {
    for (TField* f : columns) {
      const std::string text = f->IsNull() ? std::string() : f->DisplayText();
      sink(1, text.c_str(), context);
    }
    sink(2, "", context);
  }
}

}  // namespace vt

VT_EXPORT int VtLayerEditRecords(void* project, int edition, const char* alias, const char* const* fields,
                                 const char* const* values, int whereCount, const char* const* setFields,
                                 const char* const* setValues, int setCount, int* changed, char* error,
                                 int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (whereCount < 0 || (whereCount > 0 && (!fields || !values)))
      return CopyEntryError(error, errorSize, "bad field values");
    if (setCount <= 0 || !setFields || !setValues) return CopyEntryError(error, errorSize, "no field values to set");
    int count = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      count = EditRows(m, alias, EntryTexts(fields, whereCount), EntryTexts(values, whereCount),
                       EntryTexts(setFields, setCount), EntryTexts(setValues, setCount));
    });
    if (changed) *changed = count;
    return 0;
  } catch (const EBaseException& e) {
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

VT_EXPORT int VtLayerDeleteRecords(void* project, int edition, const char* alias, const char* const* fields,
                                   const char* const* values, int whereCount, int* deleted, char* error,
                                   int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (whereCount < 0 || (whereCount > 0 && (!fields || !values)))
      return CopyEntryError(error, errorSize, "bad field values");
    int count = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      count = DeleteRows(m, alias, EntryTexts(fields, whereCount), EntryTexts(values, whereCount));
    });
    if (deleted) *deleted = count;
    return 0;
  } catch (const EBaseException& e) {
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

VT_EXPORT int VtLayerAppendRecord(void* project, int edition, const char* alias, const char* const* setFields,
                                  const char* const* setValues, int setCount, long long* newId, char* error,
                                  int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (setCount <= 0 || !setFields || !setValues) return CopyEntryError(error, errorSize, "no field values to set");
    std::int64_t id = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      id = AppendRow(m, alias, EntryTexts(setFields, setCount), EntryTexts(setValues, setCount));
    });
    if (newId) *newId = id;
    return 0;
  } catch (const EBaseException& e) {
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

VT_EXPORT int VtLayerOpenRows(void* project, int edition, const char* alias, const char* const* fields,
                              const char* const* values, int whereCount, VtLayerRowSink sink, void* context,
                              char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (whereCount < 0 || (whereCount > 0 && (!fields || !values)))
      return CopyEntryError(error, errorSize, "bad field values");
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      OpenRows(m, alias, EntryTexts(fields, whereCount), EntryTexts(values, whereCount), sink, context);
    });
    return 0;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

namespace {

int OpenRowsInContext(void* project, int edition, const char* alias, const char* const* fields,
                      const char* const* values, int whereCount, const char* const* contextNames,
                      const char* const* contextValues, int contextCount, VtLayerRowSink sink, void* context,
                      char* error, int errorSize, vt::TOpenRows rows) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (whereCount < 0 || (whereCount > 0 && (!fields || !values)))
      return CopyEntryError(error, errorSize, "bad field values");
    if (contextCount < 0 || (contextCount > 0 && (!contextNames || !contextValues)))
      return CopyEntryError(error, errorSize, "bad context values");
    Ptr<IVariables> extra = CoVariables::Create();
    for (int i = 0; i < contextCount; ++i) {
      const std::string text = contextValues[i] ? contextValues[i] : "";
      std::int64_t n = 0;
      extra->SetValue(contextNames[i] ? contextNames[i] : "",
                      TryTextToInt64(Trim(text), n) ? Variant(static_cast<long long>(n)) : Variant(text));
    }
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      OpenRows(m, alias, EntryTexts(fields, whereCount), EntryTexts(values, whereCount), sink, context, extra.get(),
               rows);
    });
    return 0;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

}  // namespace

VT_EXPORT int VtLayerOpenRowsInContext(void* project, int edition, const char* alias, const char* const* fields,
                                       const char* const* values, int whereCount, const char* const* contextNames,
                                       const char* const* contextValues, int contextCount, VtLayerRowSink sink,
                                       void* context, char* error, int errorSize) {
  return OpenRowsInContext(project, edition, alias, fields, values, whereCount, contextNames, contextValues,
                           contextCount, sink, context, error, errorSize, vt::TOpenRows::Formed);
}

VT_EXPORT int VtLayerOpenStoredRows(void* project, int edition, const char* alias, const char* const* fields,
                                    const char* const* values, int whereCount, const char* const* contextNames,
                                    const char* const* contextValues, int contextCount, VtLayerRowSink sink,
                                    void* context, char* error, int errorSize) {
  return OpenRowsInContext(project, edition, alias, fields, values, whereCount, contextNames, contextValues,
                           contextCount, sink, context, error, errorSize, vt::TOpenRows::Stored);
}
