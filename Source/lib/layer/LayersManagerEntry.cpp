#include "lib/layer/LayersManagerEntry.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "lib/layer/LayerCustomizer.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/core/UserErrors.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {

std::string EntryValueText(const Variant& v) {
  if (v.IsNull()) return "NULL";
  if (v.IsEmpty()) return "(unassigned)";
  return v.AsString();
}

std::vector<std::string> EntryKeyFields(ILayer& layer) {
  TStaticSet& rows = *layer.GetData();
  std::vector<std::string> keys;
  Ptr<ILayerFieldsDescription> fields = layer.GetDescription()->GetFieldsDescription();
  for (fields->First(); !fields->GetEOF(); fields->Next())
    if (fields->GetFieldRole() == 1 && rows.FindField(fields->GetFieldName())) keys.push_back(fields->GetFieldName());
  return keys;
}

// A message the user reads in other words (UserErrorMessage) goes to the
// log as the code gave it (--log-level 3), once.
static void LogReplacedMessage(const std::string& message) {
  thread_local std::string logged;
  const std::string line = OneLineMessage(message);
  if (line == logged || UserErrorMessage(message) == line) return;
  logged = line;
  LogEvent(line, llDebug);
}

// A job that fails after a question got the safe answer for want of one
// given (a cascade the save would make, say) says how to give it.
// The note of a job that failed inside the layers manager, taken before its
// end clears the dialogs' journal.
static std::string& KeptQuestionNote() {
  thread_local std::string note;
  return note;
}

static std::string UnansweredQuestionNote() {
  if (std::string kept = std::exchange(KeptQuestionNote(), std::string()); !kept.empty()) return kept;
  Ptr<IScriptedDialogs> dialogs = ScriptedDialogs();
  if (!dialogs) return {};
  for (const TDialogRecord& r : dialogs->Journal())
    if (!r.scripted && r.type == TMsgDlgType::Confirmation && (r.buttons & mbYes) && r.answer != mrYes)
      return " (the question \"" + OneLineMessage(r.text) + "\" was answered " + (r.answer == mrNo ? "No" : "Cancel") +
             " for want of an answer: --answer yes agrees)";
  return {};
}

void PrintEntryRows(TStaticSet& rows, const std::vector<std::string>& keys,
                    const std::function<void(const std::string&)>& line) {
  line("rows: " + std::to_string(rows.RecordCount()));
  // A record in edit is posted by the first move, with its events.
  if (rows.State() != TDataSetState::dsBrowse || !CursorMovesUnheard(rows)) {
    // A handler hears every move and may change the rows or their fields:
    // each row is read as it leaves them.
    for (rows.First(); !rows.Eof(); rows.Next()) {
      std::string text;
      for (const std::string& k : keys) text += (text.empty() ? "" : "; ") + k + "=" + rows.FieldByName(k)->AsString();
      line("row: " + text);
    }
    return;
  }
  // No one hears the moves: the fields are found once and the cursor walks
  // with its events off.
  if (rows.IsEmpty()) return;
  std::vector<std::pair<std::string, TField*>> fields;
  fields.reserve(keys.size());
  for (const std::string& k : keys) fields.emplace_back(k + "=", rows.FieldByName(k));
  struct TQuiet {
    TStaticSet& rows;
    explicit TQuiet(TStaticSet& r) : rows(r) { rows.DisableEvents({ekOperation, ekCursorMove}); }
    ~TQuiet() { rows.EnableEvents({ekOperation, ekCursorMove}); }
  } quiet(rows);
  std::string text;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    text.assign("row: ");
    for (const auto& [name, field] : fields) {
      if (text.size() > 5) text += "; ";
      text += name;
      text += field->AsString();
    }
    line(text);
  }
}

bool BadEntryFieldList(const char* const* fields, const char* const* values, int count, char* error, int errorSize) {
  if (count >= 0 && (count == 0 || (fields && values))) return false;
  CopyEntryError(error, errorSize, "bad field list");
  return true;
}

int CopyEntryError(char* error, int errorSize, const std::string& message) {
  // In the user's words; the message as the code gave it goes to the log.
  std::string text = UserErrorMessage(message);
  LogReplacedMessage(message);
  text += UnansweredQuestionNote();
  if (error && errorSize > 0) {
    std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(errorSize - 1));
    std::memcpy(error, text.data(), n);
    error[n] = '\0';
  }
  return 1;
}

std::vector<std::string> EntryTexts(const char* const* items, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.emplace_back(items && items[i] ? items[i] : "");
  return out;
}

void WithHostLayersManager(void* project, int edition, const std::function<void(TLayersManager&)>& fn,
                           bool listing) {
  if (edition < 0 || edition > 3) throw Exception("unknown edition " + std::to_string(edition));
  if (edition > 0 && !FindLayersManager()) SetSystemType(static_cast<std::uint8_t>(edition));
  Ptr<IProject> p(static_cast<IProject*>(project));
  Ptr<TLayersManager> m = GetLayersManager(p, listing ? TManagerStart::Listing : TManagerStart::Full);
  m->UseManager();
  try {
    fn(*m);
  } catch (const std::exception& e) {
    // What the code said goes to the log while the manager's log is still
    // the host's; the error line says it in the user's words.
    LogReplacedMessage(e.what());
    KeptQuestionNote() = UnansweredQuestionNote();
    m->FreeManager();
    throw;
  } catch (...) {
    m->FreeManager();
    throw;
  }
  m->FreeManager();
}

}  // namespace vt

VT_EXPORT int VtLayersManagerAliases(void* project, int edition, VtLayerAliasSink sink, void* context, char* error,
                                     int errorSize) {
  using namespace vt;
  try {
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      if (!sink) return;
      sink(0, SystemTypeName(GetSystemType()).c_str(), context);
      for (const std::string& alias : m.LayerAliases()) sink(1, alias.c_str(), context);
      if (LayersManagerHooks().RegisterLayerAliases) {
        std::vector<std::string> registers = LayersManagerHooks().RegisterLayerAliases();
        std::sort(registers.begin(), registers.end(),
                  [](const std::string& a, const std::string& b) { return UpperCase(a) < UpperCase(b); });
        for (const std::string& alias : registers) sink(2, alias.c_str(), context);
      }
    }, true);
    return 0;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

VT_EXPORT int VtLayersManagerInfo(void* project, int edition, VtLayerAliasSink sink, void* context, char* error,
                                  int errorSize) {
  using namespace vt;
  try {
    WithHostLayersManager(project, edition, [&](TLayersManager&) {
      if (!sink) return;
      sink(0, SystemTypeName(GetSystemType()).c_str(), context);
      sink(4, std::to_string(LayerLogLevel()).c_str(), context);
      for (const std::string& name : ObjectFactory().GetFactoryNames()) sink(1, name.c_str(), context);
      for (const std::string& name : ObjectFactory().GetObjectNames()) sink(2, name.c_str(), context);
      // A unit whose subsystem is not built yet ran its empty place holder.
      std::vector<std::string> empty;
      for (const TModuleInitEntry& e : ModuleInitTable())
        if (e.Placeholder && e.Name != kLayersFactoryRow) empty.push_back(e.Name);
      for (const std::string& name : LastModuleInitRun()) {
        const bool placeholder = std::find(empty.begin(), empty.end(), name) != empty.end();
        const std::string text = placeholder ? name + " (empty)" : name;
        sink(3, text.c_str(), context);
      }
      // The current user as the users-and-groups service knows him.
      Ptr<IUserAndGroupsManager> users =
          ObjectFactory().GetObjectAs<IUserAndGroupsManager>(kUserAndGroupsManagerName);
      try {
        if (!users) throw Exception("Менеджер пользователей и групп не зарегистрирован как сервис");
        const std::string login = users->GetCurrentUserLogin();
        Ptr<IUserDef> user;
        Ptr<ILayerEntityListEx> list = SystemEntityList(kUsersAlias);
        const std::string name =
            list && list->FindEntityAs<IUserDef>("ЛогинПользователя", {Variant(login)}, user) ? user->Get_Name() : "";
        Ptr<IList> groups = users->FindGroupsForUser(login);
        sink(5, login.c_str(), context);
        sink(6, name.c_str(), context);
        for (int i = 0; groups && i < groups->Count(); ++i) sink(7, BoxedText(groups->Get(i)).c_str(), context);
      } catch (const std::exception& e) {
        sink(8, OneLineMessage(e.what()).c_str(), context);
      }
      // The registered names by kind.
      for (const std::string& factory : ObjectFactory().GetFactoryNames()) {
        auto names = Query<TDynamicObjectFactory>(ObjectFactory().GetFactory(factory));
        if (!names) continue;
        for (const TDynamicObjectFactory::TRegisteredName& n : names->GetRegisteredNames()) {
          std::string kind = n.Kind;
          if (kind == "TControl")
            kind = n.Name == n.ClassName ? "control class" : n.Name.rfind('_', 0) == 0 ? "\"_\" control" : "control";
          else if (kind == "TControlView") kind = "view";
          else if (kind == "instance") kind = "shared instance";
          else if (kind == "class") kind = "class per request";
          else if (kind == "prototype") kind = "prototype per request";
          const std::string text = factory + "\t" + kind + "\t" + n.Name + "\t" + n.ClassName;
          sink(9, text.c_str(), context);
        }
      }
      for (const std::string& name : ObjectFactory().GetObjectNames()) {
        const std::string text = "\tnamed object\t" + name + "\t" + ClassNameOf(ObjectFactory().GetObject(name).get());
        sink(9, text.c_str(), context);
      }
    });
    return 0;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
