#pragma once
// The layers manager's user options and small services: the options of the
// section "Vozadi" of the application's INI file by code (1 to 15), their
// publication as system properties, the manager's named values and the
// rights test of the budgets list.
//
//   TUserOptions options;                     // owned by the layers manager
//   bool showKey = options.GetUserOption(2).AsBool();
//   options.Set_VariableValue("Период", 2024);
//
// The INI object is opened on the first option read (GetAppIniFile unless
// another opener is given) and kept until Refresh. The options
// "GatherAllErrors" (11) and "SolverStack" (14) are read once per process
// and read again only after LoadSystemProperties (or FreeGlobalVars).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Interface.h"
#include "platform/host/Project.h"
#include "platform/core/Variant.h"

namespace vt {

struct IIniFile;
struct IVariables;
struct IRightInfo;

// Codes of the user options.
enum TUserOptionCode : int {
  uoShowDocStateRef = 1,
  uoShowNaturalKey = 2,
  uoShowAcceptDate = 3,
  uoShowRejectDate = 4,
  uoShowHiddenColumns = 5,
  uoShowFacialAcc = 6,
  uoSenderSaveXML = 7,
  uoInterfaceProperties = 8,
  uoShowUpdateGroupIndex = 9,
  uoShowBudgetRef = 10,
  uoGatherAllErrors = 11,
  uoShowRVersion = 12,
  uoEDSSaveXML = 13,
  uoSolverStack = 14,
  uoLayerCommitProgress = 15,
};

// Registry option read by SetProject into the suppress-commit-progress flag.
inline constexpr const char* kSuppressCommitProgressOption = "SuppressCommitProgress";
// System property that LoadSystemProperties sets from option 7.
inline constexpr const char* kSenderSaveXMLProperty = "Debug.SenderSaveXML";

class TUserOptions {
 public:
  using TIniOpener = std::function<Ptr<IIniFile>()>;
  // Without opener the application's INI file is used.
  explicit TUserOptions(TIniOpener opener = {});
  ~TUserOptions();
  TUserOptions(const TUserOptions&) = delete;
  TUserOptions& operator=(const TUserOptions&) = delete;

  // The option of a code, Null for unknown codes and (mostly) when no INI
  // object can be had:
  //   1-6, 9, 10, 12  the boolean key, default false
  //   7               "1" when the text is set (not blank, not exactly "0"), else ""
  //   8, 13           true when the text is set
  //   11              the text is set (read once per process; false without INI)
  //   14              the boolean (read once per process; false without INI)
  //   15              whether a save shows the commit progress: false unless the
  //                   system type is 1 or 2; param -1 false, param 1 true;
  //                   otherwise false while commit progress is suppressed, else
  //                   the key "LayerCommitProgress" (default true; true without INI)
  Variant GetUserOption(int code, const Variant& param = Variant());

  // The INI object, opened when missing; nil when it cannot be had.
  Ptr<IIniFile> IniFile();
  // Forgets the INI object and the named values (the manager's RefreshCache).
  void Refresh();

  // The manager's suppress-commit-progress flag.
  bool SuppressCommitProgress() const { return suppressCommitProgress_; }
  void SetSuppressCommitProgress(bool on) { suppressCommitProgress_ = on; }
  // Reads the flag from the user's registry option "SuppressCommitProgress".
  void ReadSuppressCommitProgress();

  // Publishes option 7 as "Debug.SenderSaveXML" and makes options 11 and 14
  // read the INI file again.
  void LoadSystemProperties();

  // Named values of the manager. Get answers Null without values; an empty
  // name answers the names joined with ",".
  Variant Get_VariableValue(const std::string& name);
  void Set_VariableValue(const std::string& name, const Variant& value);
  bool CheckVariable(const std::string& name);
  Ptr<IVariables> Variables() const;  // nil before the first write

 private:
  TIniOpener opener_;
  Ptr<IIniFile> ini_;
  Ptr<IVariables> variables_;
  bool suppressCommitProgress_ = false;
};

// Makes options 11 and 14 read the INI file again.
void ResetCachedUserOptions();

// ---- Rights of the budgets list -----------------------------------------------

// The right and the class the host's rights query is asked about.
inline constexpr int kBudgetRight = 4;
inline constexpr std::int64_t kBudgetClassID = 13000000;

// The logins that see every budget without a rights query are the host's
// administrator logins (BudgetAdminLogins, platform/host/Project.h).

// True when the user sees every budget: an administrator login, or the
// right on the whole budget class. Raises "GetBudgetsList.GetRightInfo: не
// могу получить интерфейс IRightInfo" for nil.
bool AllBudgetsAllowed(IRightInfo* rightInfo);
// The right on one budget.
bool BudgetAllowed(IRightInfo* rightInfo, std::int64_t budgetID);

}  // namespace vt
