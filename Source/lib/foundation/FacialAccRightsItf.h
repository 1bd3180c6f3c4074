#pragma once
// Personal-account rights: the service "FacialAccsRightInfoProvider" that
// gives the personal accounts a user is limited to, with the generalized
// accounts that some layers carry instead of the account itself. The
// service is registered by the personal-account rights unit at start-up
// (not in the server edition); the constraint parameters read the current
// user's accounts through it.

#include <cstdint>
#include <string>

#include "platform/automation/Dispatch.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Collections.h"
#include "platform/core/Interface.h"
#include "platform/core/Variant.h"
#include "platform/text/Text.h"

namespace vt {

inline constexpr const char* kFacialAccsRightInfoProviderName = "FacialAccsRightInfoProvider";
inline constexpr const char* kFacialAccRightsAlias = "Платформа.Права.ПраваПользователейНаЛицевыеСчета";
inline constexpr const char* kFacialAccHandbookAlias = "Платформа.СправочникЛицевыхСчетов";
// Context variable of a layer: any value switches the account filter off.
inline constexpr const char* kFacialAccRightsDisableParam = "$FacialAccRights.Disable";

struct IFacialAccsRightInfoProvider : virtual IObject {
  // The login's accounts (boxed integers, TIntegerValue) in the order of
  // the rights layer; nil when the login has no rows.
  virtual Ptr<IList> GetUserRightInfo(const std::string& login) = 0;
  // GetUserRightInfo of the current user of "UserAndGroupsManager".
  virtual Ptr<IList> GetCurrentUserRightInfo() = 0;
  // Appends to list the generalized accounts of its accounts when the
  // layer carries generalized accounts; changes the list it is given.
  virtual void SetLayerGeneralizeRightInfo(const Ptr<IList>& list, const std::string& layerAlias) = 0;
};

// The last code of the classifier subtree of an account code (the code has
// four levels, "999.99.999.9"): a multiple of 1000000 covers 999999 more
// codes, of 10000 9999 more, of 10 9 more; any other code only itself.
inline std::int64_t GetFacialUpperValue(std::int64_t code) {
  if (code % 1000000 == 0) return code + 999999;
  if (code % 10000 == 0) return code + 9999;
  if (code % 10 == 0) return code + 9;
  return code;
}

// The account of an item of a rights list: a boxed integer, a number or an
// integer text; false for anything else (such an item limits nothing).
inline bool FacialAccountOf(const Variant& v, std::int64_t& out) {
  if (v.IsClear()) return false;
  if (v.IsInterface()) {
    Ptr<TIntegerValue> boxed = Query<TIntegerValue>(v.AsInterface());
    if (!boxed) return false;
    out = boxed->Value();
    return true;
  }
  if (v.IsNumeric()) {
    out = v.AsInt64();
    return true;
  }
  return TryTextToInt64(Trim(v.AsString()), out);
}

}  // namespace vt

VT_INTERFACE_ID(vt::IFacialAccsRightInfoProvider, "{3C1B7E54-9A2D-4F60-8B13-5D7E2A9C4F11}")
