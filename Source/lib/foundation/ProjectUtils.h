#pragma once
// Services of the host workplace used by the whole system: the host's
// project, the edition, identifiers, scripts, user options in the host's
// registry and the application's INI file (GetAppIniFile, IniFile.h).
//
// Registry conventions: the edition root is "Кельв" in the remote-workplace
// edition and "Толвар" otherwise; the user's options live in
// "<root>\Пользователи\<login>". "%root%" in script and macro paths stands
// for the edition root; "%ПРОЕКТ%", "%ОПЦИИ%" and "%НАСТРОЙКИ%" in paths
// given to GetValueFromRegistry stand for the root, the options folder and
// "<root>\Настройки".
//
// Paths built from names never leave their root: a path or a name with a
// ".." segment, or an absolute one (drive letter, "/" or "\\" prefix), is
// refused.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/BaseObject.h"
#include "platform/core/Collections.h"
#include "platform/core/Interface.h"
#include "platform/core/Variant.h"
#include "platform/host/Progress.h"

namespace vt {

struct IProject;
struct IRegistryEntry;
struct IRegistryNode;
struct IController;
class TQueryManager;

// ---- Project and edition ------------------------------------------------------

// The host project of the process: the one bound by the layers manager
// (SetProject); nil before.
Ptr<IProject> GetProjectItf();
void SetProjectItf(Ptr<IProject> project);

// The query manager of the layers manager: the one set, else the project's
// own (ProjectQueryManager); nil when neither.
Ptr<TQueryManager> GetProjectQueryManager();
void SetProjectQueryManager(Ptr<TQueryManager> queryManager);

// Name of the project's progress service, and the service (nil without a
// project or when it offers none); its face is IProgress.
inline constexpr const char* kProjectProgressService = kProgressService;
Ptr<IInterface> GetProjectProgress();

// True in the remote-workplace edition: the process's command line,
// upper-cased, contains "QWARTA.EXE". The one edition test of the system;
// every other routine of that name calls this one.
bool IsKelv();

// System property holding the system type's name.
inline constexpr const char* kSystemTypeProperty = "ТипСистемы";

// True when the system property "ТипСистемы" is exactly "СерверКельв".
bool IsServerKelv();

// System type: 0 until decided, 1 the own edition ("Толвар"), 2 the remote
// workplace ("Кельв"), 3 its server ("СерверКельв"); 4 is tested in places.
// Process-wide; it survives the layers manager and FreeGlobalVars (only
// ResetProcessSettings puts it back to 0).
enum TSystemType : std::uint8_t {
  stUndecided = 0,
  stTolvar = 1,
  stKelv = 2,
  stServerKelv = 3,
};
void SetSystemType(std::uint8_t type);
std::uint8_t GetSystemType();
// Decides the type once: while it is 0 it becomes 2 when IsKelv, else 1
// (a host that set the edition itself keeps it). Answers the type.
std::uint8_t DecideSystemType();
// "Толвар", "Кельв", "СерверКельв" for 1 to 3; empty otherwise.
std::string SystemTypeName(std::uint8_t type);

// The edition root of the registry, and a path with its first "%root%"
// (any letter case) replaced by it.
std::string GetRemoteReestrRootName();
std::string ReplaceRegRoot(const std::string& path);

// True when the project reports the database kind 1 (Oracle); false for nil.
bool IsProjectDatabaseOracle(IProject* project);

// True while the Control key is held down.
bool CtrlDown();

// The login name of the process's user; empty when the system gives none
// or it is longer than 63 characters (the host's buffer holds 64 with the
// terminator).
std::string GetWindowsLoginName();

// A new identifier from the generator G_Shared. In the remote-workplace
// edition "select Gen_Id(G_Shared, 1) Gen from Single" runs through the
// query manager (exactly one row expected); otherwise the project's IGEN is
// asked for one value of "G_Shared". Every failure is raised as
// "uProjectUtils.GenerateIdentifier: ошибка получения значения генератора
// G_Shared. <reason>".
std::int64_t GenerateIdentifier();

// ---- Paths --------------------------------------------------------------------

// A folder path that stays under its root: no ".." segment, no drive
// letter, no "/" or "\\" prefix (one leading "\" is allowed: registry paths
// start at the root anyway).
bool IsSafeRegistryPath(std::string_view path);
// An item name (a relative path of one or more names): non-empty after
// trimming, no ".." segment, nothing absolute, no leading separator.
bool IsSafeRegistryName(std::string_view name);

// ---- Scripts and macros -------------------------------------------------------

// Name of the bag entry that carries the new macro item to the controller
// of CheckMacrosInReg.
inline constexpr const char* kDravoItemParam = "ДравоЭлемент";

// Runs the script "<path with %root% replaced>\<name>" through the project's
// second-version script executor with the argument array [0, args...] and
// the mode 4096, or 4864 when debugging (asked, or Shift and Control held
// down). Answers the script's result. Raises EIllegalArgumentException for
// a path or name that would leave the root.
Variant ExecDravo(const std::string& path, const std::string& name, const Variant& args, bool debug);

// Opens a macro for editing (the full path is not used). A blank name does
// nothing. With create the macro item is made first when missing.
void EditDravoMacros(const std::string& path, const std::string& name, const std::string& fullPath,
                     IController* controller, bool create);

// The macro item (kind 7) of the folder at path, created with its folder
// when missing; a new item is handed to the controller (when given) under
// "ДравоЭлемент" to be filled.
Ptr<IRegistryEntry> CheckMacrosInReg(const std::string& path, const std::string& name, IController* controller);

// Stores the content as the macro (kind 7) name of the folder at path.
void SaveMacroToRegistry(const std::string& path, const std::string& name, const std::string& content);

// Walks the macros (items of kind 7) of a registry folder; Next answers the
// item's name as a text. A folder that does not exist (or a path leaving
// the root) gives nothing. HasNext may be asked any number of times.
class TDravoScriptIterator : public TBaseObject, public virtual IIterator {
 public:
  explicit TDravoScriptIterator(const std::string& path);
  bool HasNext() override;
  // Raises EIndexOutOfBoundsException when no macro is left.
  Variant Next() override;
  [[noreturn]] void Remove();

 protected:
  void DoFinalize() override;

 private:
  int findNext();
  Ptr<IRegistryNode> folder_;
  int index_ = -1;
};

// ---- Texts --------------------------------------------------------------------

// Replaces every "<name>" whose name is a contextual property (looked up
// with the context) by its value; other brackets stay. True when the text
// holds a "<".
bool ReplaceConstsInText(std::string& text, const Variant& context);

// ---- User options -------------------------------------------------------------

// "<root>\Пользователи\<login>"; empty when the login is empty or no safe
// folder name (the options are then neither read nor written).
std::string GetRegistryOptionsPath();

// The item name of the user options folder (or of its subfolder): nil
// without registry, folder or (unless create) item.
Ptr<IRegistryEntry> GetRegistryUserOption(const std::string& name, const std::string& subfolder = "",
                                          bool create = false);

std::string GetContextForCurrentUser();
void SetContextForCurrentUser(const std::string& context);

// The option "ТекущийБюджет", -1 when missing.
std::int64_t GetBudgetForCurrentUser();
// Stores the option, sets the system properties "Платформа.ТекущийБюджет"
// and "Платформа.ТекущийБюджетВнешнийИД" and tells the handler (the layers
// manager's UpdateCurrentBudget) when one is set.
void SetBudgetForCurrentUser(std::int64_t budget, std::int64_t externalID);
using TBudgetChangedHandler = std::function<void(std::int64_t budget)>;
void SetBudgetChangedHandler(TBudgetChangedHandler handler);

bool IsDBCompatibilityOn();  // "РежимСовместимостиБД"
bool IsLockHintsOn();        // "ПодсказкиБлокировок"
// "УровеньЛога" (0 when missing); showParams from "УровеньЛогаПоказатьПараметры".
int GetLogLevelForCurrentUser(bool& showParams);

bool GetUserOptionFromRegistryBool(const std::string& name, const std::string& subfolder = "");
// Written as -1 (true) or 0; the options folder is made when missing.
void SetUserOptionInRegistryBool(const std::string& name, bool value, const std::string& subfolder = "");

// The value of the item name of the folder at path (placeholders replaced,
// see above), read by its kind: integer, float, text, boolean; Null for any
// other kind and whenever something is missing.
Variant GetValueFromRegistry(const std::string& path, const std::string& name);

}  // namespace vt
