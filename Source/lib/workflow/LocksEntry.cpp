/*
 * Turns two C calls into jobs on a layers manager: printing lock schemas, and toggling user locks
 * on the rows a filter finds. Each entry point turns its C arguments into strings and runs a
 * helper inside the WithHostLayersManager callback. The helpers report through a line callback
 * that forwards text to the caller's sink, and signal failure by throwing. The entry points catch
 * those exceptions and copy the text into the caller's error buffer, so a helper needs no error
 * codes of its own.
 */
#include "lib/workflow/LocksEntry.h"

#include <functional>
#include <string>

#include "lib/foundation/ControllersDef.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/workflow/LockDefs.h"
#include "lib/workflow/Locks.h"
#include "lib/workflow/UserLocks.h"
#include "platform/dataset/StaticSet.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"

// C linkage keeps the exported names unmangled, and default visibility exports them even when the
// library is built with hidden symbols.
#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// A value outside the three cases is still printed with its number, so an unexpected entry shows
// up in the listing instead of stopping it.
std::string LockTypeText(int type) {
  switch (type) {
    case kLockTypeLock: return "lock";
    case kLockTypeUnlock: return "unlock";
    case kLockTypeNotSet: return "not set";
  }
  return "type " + std::to_string(type);
}

std::string LayerActionText(int action) {
  switch (action) {
    case kLayerActionInsert: return "insert";
    case kLayerActionDelete: return "delete";
    case kLayerActionAll: return "every operation";
    case kLayerActionModify: return "change of fields";
  }
  return "action " + std::to_string(action);
}

// The schema of the name, as every caller gets it: the child of
// "System.LockSchemas" (its failure names a missing schema).
// The lock unit does not register in the server edition.
Ptr<IObjectFactory> SchemasFactory() {
  Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kLockSchemasFactoryName);
  if (!factory) throw Exception("фабрика " + std::string(kLockSchemasFactoryName) + " не зарегистрирована");
  return factory;
}

Ptr<ILockSchema> SchemaByName(const std::string& name) {
  Ptr<IObjectFactory> factory = SchemasFactory();
  Ptr<IObjectFactory> child = Query<IObjectFactory>(factory->GetChild(name));
  // A null child and an object that is not an ILockSchema both end in the exception below, so
  // callers may use the result without a null check.
  Ptr<ILockSchema> schema = child ? Query<ILockSchema>(child->CreateObject(name, nullptr)) : nullptr;
  if (!schema) throw Exception("не удалось получить схему блокировок " + name);
  return schema;
}

void ListSchemas(const std::function<void(const std::string&)>& line) {
  // The result is dropped on purpose: the call matters for its exception, which ends the job
  // before a count is printed when the factory is not registered.
  SchemasFactory();
  Ptr<ILayerEntityListEx> list = SystemEntityList(kLockSchemaDefsAlias);
  const int count = list ? list->Count() : 0;
  line("lock schemas: " + std::to_string(count));
  for (int i = 0; i < count; ++i)
    if (auto rec = list->Get(i).AsItf<ILockSchemaMetaRec>()) {
      Ptr<IList> rows = rec->GetLocksDef();
      line("  " + rec->GetName() + " (" + std::to_string(rows ? rows->Count() : 0) + " locks)");
    }
}

void ShowSchema(const std::string& name, const std::function<void(const std::string&)>& line) {
  Ptr<ILockSchema> schema = SchemaByName(name);
  // The order a schema sorts by is handed over when the lock is added and may differ from the
  // lock's own. A lock whose GetOrder is 10 but which was added with 50 is printed with 50; other
  // schema classes fall back to GetOrder.
  auto* own = dynamic_cast<TEntityBasedLockSchema*>(schema.get());
  line("schema: " + name);
  // For a TEntityBasedLockSchema this first question runs the deferred set-up steps, so the locks
  // they add are counted. A step that raises does so here, after the schema line has already gone
  // out.
  line("locks: " + std::to_string(schema->GetLockCount()));
  for (int i = 0; i < schema->GetLockCount(); ++i) {
    Ptr<ILockInfo> lock = schema->GetLock(i);
    const int order = own ? own->OrderAt(i) : lock->GetOrder();
    const std::string alias = lock->GetAlias();
    line("  " + std::to_string(order) + " " + lock->GetName() + " (alias: " + (alias.empty() ? "any" : alias) + ")");
    for (int f = 0; f < lock->GetFieldCount(); ++f) {
      Ptr<IFieldInfo> field = lock->GetField(f);
      line("    field " + field->GetFieldName() + ": " + LockTypeText(field->GetLockType()));
    }
    for (int a = 0; a < lock->GetActionCount(); ++a) {
      Ptr<IActionInfo> action = lock->GetAction(a);
      line("    action " + LayerActionText(action->GetLayerAction()) + " on \"" + action->GetPath() +
           "\": " + LockTypeText(action->GetLockType()));
    }
  }
}

// Toggles the lock of every row found and saves the layer: the rows as the
// layer's dataset holds them, each toggled in turn for the current user; a
// refused row stops the job before anything is saved.
void ToggleLocks(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
                 const std::vector<std::string>& texts, int status,
                 const std::function<void(const std::string&)>& line) {
  Ptr<ILayer> layer = OpenWhere(manager, alias, names, texts);
  // Only a layer that answers from its locks keeps them.
  if (!SupportsUserLocks(*layer)) throw Exception(NoUserLocksMessage(alias));
  // The job edits the layer: its edit checks decide the right to lock.
  layer->SetEditMode(1);
  TStaticSet& data = *layer->GetData();
  // Checked before the loop, so a layer lacking the field is refused before a row is toggled.
  if (!data.FindField("LockStatus")) throw Exception("у слоя " + alias + " нет пользовательских блокировок (поля LockStatus)");
  line("layer: " + alias);
  int count = 0;
  for (data.First(); !data.Eof(); data.Next()) {
    // An exception here leaves the function before Commit. Lines already sent for earlier rows
    // then describe toggles that were not saved.
    ToggleUserLock(*layer, status);
    TField* id = data.FindField("ID");
    TField* st = data.FieldByName("LockStatus");
    // Read after the toggle, so the line shows the new state; null counts as 0, unlocked.
    const int now = st->IsNull() ? 0 : static_cast<int>(st->AsLargeInt());
    const std::string who = data.FieldByName("LockInfo")->AsString();
    // Without an ID field the row's position is shown: count grows only after the line, so the
    // third row has count 2 and prints 3.
    line("  " + (id ? id->AsString() : std::to_string(count + 1)) + ": " +
         (now == 0 ? std::string("unlocked") : (now == 2 ? "locked with details by " : "locked by ") + who));
    ++count;
  }
  if (count > 0) layer->Commit(false);
  line("toggled rows: " + std::to_string(count));
}

}  // namespace
}  // namespace vt

VT_EXPORT int VtLockSchemas(void* project, int edition, const char* schema, VtLayerRowSink sink, void* context,
                            char* error, int errorSize) {
  using namespace vt;
  try {
    const std::string name = schema ? schema : "";
    auto line = [&](const std::string& text) {
      // A null sink is allowed and the job then runs silently. The text pointer is good only
      // during the call, so a sink that keeps it must copy it.
      if (sink) sink(3, text.c_str(), context);
    };
    WithHostLayersManager(project, edition, [&](TLayersManager&) {
      if (name.empty())
        ListSchemas(line);
      else
        ShowSchema(name, line);
    });
    return 0;
  } catch (const EBaseException& e) {
    // The bare message is preferred; what() fills in when it is empty.
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

VT_EXPORT int VtLockToggle(void* project, int edition, const char* alias, const char* const* fields,
                           const char* const* values, int whereCount, int withDetails, VtLayerRowSink sink,
                           void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    // At least one field and value pair is required; the call returns before the layers manager is
    // requested.
    if (whereCount <= 0 || !fields || !values) return CopyEntryError(error, errorSize, "no rows chosen (--where)");
    std::vector<std::string> names, texts;
    for (int i = 0; i < whereCount; ++i) {
      // A null entry becomes an empty string, since building std::string from null is undefined.
      // Both lists grow together, so names[i] still belongs to texts[i].
      names.emplace_back(fields[i] ? fields[i] : "");
      texts.emplace_back(values[i] ? values[i] : "");
    }
    auto line = [&](const std::string& text) {
      if (sink) sink(3, text.c_str(), context);
    };
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      // This one controller stands for the registration of user locks as a whole; without it the
      // job ends before the layer is opened.
      if (!ControllerRegistered(userlocks::kCanDelete))
        throw Exception("пользовательские блокировки не зарегистрированы (серверная редакция)");
      // Any non-zero withDetails asks for status 2, zero for status 1.
      ToggleLocks(m, alias, names, texts, withDetails ? 2 : 1, line);
    });
    return 0;
  } catch (const EBaseException& e) {
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
