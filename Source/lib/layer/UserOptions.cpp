/*
 * Answers user options by number from one INI section, and holds the manager's named values and
 * two budget rights tests. The INI object is opened on first need and kept by the TUserOptions
 * object, while two options are cached for the whole process. Refresh drops the INI object and the
 * named values but not those two caches; ResetCachedUserOptions and the global reset clear them.
 * The rights tests use none of this state and put their question to the IRightInfo they are given.
 */
#include "lib/layer/UserOptions.h"

#include <atomic>
#include <mutex>

#include "lib/foundation/ProjectUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/host/IniFile.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Process-wide caches of options 11 and 14: -1 not read, else 0 or 1.
struct Caches {
  std::atomic<int> gatherAllErrors{-1};
  std::atomic<int> solverStack{-1};
};

Caches& caches() {
  // Allocated on first use and not freed, so the pointer held by the reset callback stays valid.
  // The static initializer runs once even when several threads arrive together, so the callback is
  // registered once.
  static Caches* c = [] {
    auto* p = new Caches;
    RegisterGlobalReset([p] {
      p->gatherAllErrors = -1;
      p->solverStack = -1;
    });
    return p;
  }();
  return *c;
}

}  // namespace

TUserOptions::TUserOptions(TIniOpener opener) : opener_(std::move(opener)) {
  // Calling an empty std::function would throw, so a missing opener is replaced here.
  if (!opener_) opener_ = [] { return GetAppIniFile(); };
}

TUserOptions::~TUserOptions() = default;

Ptr<IIniFile> TUserOptions::IniFile() {
  // A failed opening is not remembered: ini_ stays null and the next option read tries again.
  if (!ini_) {
    try {
      ini_ = opener_();
    } catch (const std::exception&) {
      ini_ = nullptr;  // a file that cannot be opened leaves every option at its default
    }
  }
  return ini_;
}

void TUserOptions::Refresh() {
  ini_ = nullptr;
  variables_ = nullptr;
}

Variant TUserOptions::GetUserOption(int code, const Variant& param) {
  const char* key = VozadiOptionKey(code);
  const std::string section = kVozadiIniSection;
  switch (code) {
    case uoShowDocStateRef:
    case uoShowNaturalKey:
    case uoShowAcceptDate:
    case uoShowRejectDate:
    case uoShowHiddenColumns:
    case uoShowFacialAcc:
    case uoShowUpdateGroupIndex:
    case uoShowBudgetRef:
    case uoShowRVersion: {
      Ptr<IIniFile> ini = IniFile();
      // Null means that no INI object could be had, which a caller can tell from false, a key that
      // is off or absent.
      return ini ? Variant(ini->ReadBool(section, key, false)) : Variant::Null();
    }
    case uoSenderSaveXML: {
      Ptr<IIniFile> ini = IniFile();
      if (!ini) return Variant::Null();
      // The answer is text and not a boolean because LoadSystemProperties publishes it as a string
      // property.
      return Variant(IniTextIsSet(ini->ReadString(section, key, "")) ? "1" : "");
    }
    case uoInterfaceProperties:
    case uoEDSSaveXML: {
      Ptr<IIniFile> ini = IniFile();
      return ini ? Variant(IniTextIsSet(ini->ReadString(section, key, ""))) : Variant::Null();
    }
    case uoGatherAllErrors: {
      auto& c = caches();
      // The first object to ask settles the answer for the process. A missing INI is stored as 0
      // as well, so a file that appears later is noticed only after a reset. Two threads may both
      // read the key here; each stores a complete value.
      if (c.gatherAllErrors < 0) {
        Ptr<IIniFile> ini = IniFile();
        c.gatherAllErrors = ini && IniTextIsSet(ini->ReadString(section, key, "")) ? 1 : 0;
      }
      return Variant(c.gatherAllErrors > 0);
    }
    case uoSolverStack: {
      auto& c = caches();
      if (c.solverStack < 0) {
        Ptr<IIniFile> ini = IniFile();
        c.solverStack = ini && ini->ReadBool(section, key, false) ? 1 : 0;
      }
      return Variant(c.solverStack > 0);
    }
    case uoLayerCommitProgress: {
      std::uint8_t type = GetSystemType();
      // The tests run by precedence: system type, param, the suppress flag, then the key. So param
      // 1 answers true even while progress is suppressed, but not under another system type.
      if (type != stTolvar && type != stKelv) return Variant(false);
      if (param == Variant(-1)) return Variant(false);
      if (param == Variant(1)) return Variant(true);
      if (suppressCommitProgress_) return Variant(false);
      Ptr<IIniFile> ini = IniFile();
      return Variant(ini ? ini->ReadBool(section, key, true) : true);
    }
    default:
      return Variant::Null();
  }
}

void TUserOptions::ReadSuppressCommitProgress() {
  suppressCommitProgress_ = GetUserOptionFromRegistryBool(kSuppressCommitProgressOption);
}

void TUserOptions::LoadSystemProperties() {
  SystemProperties::Set(kSenderSaveXMLProperty, GetUserOption(uoSenderSaveXML).AsString());
  // Only the caches are cleared. The next read of the two options goes through the INI object
  // already held, unless Refresh was called.
  ResetCachedUserOptions();
}

Variant TUserOptions::Get_VariableValue(const std::string& name) {
  if (!variables_) return Variant::Null();
  if (!name.empty()) return variables_->Value(name);
  std::vector<std::string> names;
  for (int i = 0; i < variables_->Count(); ++i) names.push_back(variables_->NameAt(i));
  return Variant(Join(names, ","));
}

void TUserOptions::Set_VariableValue(const std::string& name, const Variant& value) {
  // Created on the first write, so until then reads answer Null and CheckVariable answers false.
  if (!variables_) variables_ = CoVariables::Create();
  variables_->SetValue(name, value);
}

Ptr<IVariables> TUserOptions::Variables() const { return variables_; }

bool TUserOptions::CheckVariable(const std::string& name) { return variables_ && variables_->Has(name); }

void ResetCachedUserOptions() {
  auto& c = caches();
  c.gatherAllErrors = -1;
  c.solverStack = -1;
}

// ---- Rights of the budgets list -----------------------------------------------

bool AllBudgetsAllowed(IRightInfo* rightInfo) {
  if (!rightInfo) throw Exception("GetBudgetsList.GetRightInfo: не могу получить интерфейс IRightInfo");
  std::string login = rightInfo->Login();
  for (const auto& admin : BudgetAdminLogins())
    if (!admin.empty() && admin == login) return true;
  // Budget 0 puts the question for the class as a whole; BudgetAllowed passes a real budget in the
  // same place.
  return rightInfo->CheckRight(kBudgetRight, Variant::Null(), 0, kBudgetClassID, 0);
}

bool BudgetAllowed(IRightInfo* rightInfo, std::int64_t budgetID) {
  if (!rightInfo) throw Exception("GetBudgetsList.GetRightInfo: не могу получить интерфейс IRightInfo");
  return rightInfo->CheckRight(kBudgetRight, Variant::Null(), budgetID, kBudgetClassID, 0);
}

}  // namespace vt
