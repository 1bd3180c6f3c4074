#pragma once
// The limits of one interface of the hierarchical form: the description of
// its restriction parameters (from the configuration registry, the
// interface's settings merged with the user's) and the default
// restrictions the user's rights give — the users whose data he sees, the
// budgets, the classifier types and the document states he may not see.
//
//   TLimitInfo limits(project, 8770001, "Заявки");
//   limits.Limits();            // ParamTab, FieldName, Required, Visible ...
//   limits.VisibleUsers();      // "" when he sees everyone's
//
// Registry entries: "<document class>_<interface>" or "<document class>"
// under the two paths below, each a packed dataset stream (VTDATASET 1)
// of the parameter rows.

#include <cstdint>
#include <string>

#include "platform/core/BaseObject.h"
#include "platform/core/Interface.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

namespace vt {
struct IProject;
}

namespace vt::la {

inline constexpr const char* kLimitSettingsPath = "Толвар\\Объекты\\Интерфейсы\\Настройки\\Настройки ограничений";
inline constexpr const char* kUserLimitSettingsPath =
    "Толвар\\Объекты\\Интерфейсы\\Настройки\\Пользовательские настройки ограничений";
inline constexpr const char* kAdditionalLimitParams = "ДополнительныеПараметры";

class TLimitInfo : public TBaseObject {
 public:
  // formObject: the form's automation object (nil: the project's current
  // interface). A failure raises and leaves nothing built.
  TLimitInfo(Ptr<IInterface> project, int docClass, const std::string& interfaceName,
             Ptr<IInterface> formObject = nullptr);
  TStaticSet& Limits() { return *limits_; }
  int DocClass() const noexcept { return docClass_; }
  const Ptr<IInterface>& FormObject() const noexcept { return formObject_; }
  // The parameter values (the host's variables object, made on first use).
  Ptr<IVariables> GetParams();
  void SetValue(const std::string& name, const Variant& value);

  const std::string& VisibleUsers() const noexcept { return visibleUsers_; }
  const std::string& BudgetIDs() const noexcept { return budgetIDs_; }
  const std::string& ClsTypes() const noexcept { return clsTypes_; }
  const std::string& DeniedDocStates() const noexcept { return deniedDocStates_; }
  const std::string& AdditionalParams() const noexcept { return additionalParams_; }
  bool StateLimit() const noexcept { return stateLimit_; }
  int Mode() const noexcept { return mode_; }
  int FirstFlag() const noexcept { return firstFlag_; }
  void SetFirstFlag(int v) noexcept { firstFlag_ = v; }

 protected:
  void DoFinalize() override;

 private:
  void GetDefaultLimitValues();
  void EnableAdditionalUserParams();

  Ptr<TStaticSet> limits_;
  int docClass_;
  Ptr<IInterface> project_;
  Ptr<IInterface> itf1_, itf2_;
  int mode_ = 3;
  Ptr<IInterface> itf3_;
  Ptr<IVariables> params_;
  Ptr<IInterface> formObject_;
  std::string visibleUsers_, budgetIDs_, clsTypes_, deniedDocStates_, additionalParams_;
  std::vector<std::string> sorted_, strings_;
  int firstFlag_ = 1;
  bool stateLimit_ = false;
  int flag2_ = 1, flag3_ = 1;
};

// Reads the entry of the document class (and name, when that entry exists)
// under the path into the dataset, indexed by "ParamTab"; false when none.
bool GetLimitsDataSet(IProject& project, int docClass, const std::string& name, const std::string& path,
                      TStaticSet& dataset);
// Budgets the user may work with ("-1" when none), classifier types 0..2
// he has right 4 on ("-1" when none), document states he may not see.
std::string GetLimitBudgetIDs(IProject& project);
std::string GetLimitClsTypes(IProject& project);
std::string GetLimitDeniedDocStates(IProject& project, int docClass);
// All users and those whose data the user sees (one name a line, sorted).
void GetLimitVisibleUsers(IProject& project, int docClass, std::string& allUsers, std::string& visibleUsers);
bool CheckLimitRight(IProject& project, std::int64_t object, std::int64_t objectClass, int docClass);
bool NeedDocStateLimit(IProject& project, int docClass);

}  // namespace vt::la
