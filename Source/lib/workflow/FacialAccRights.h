#pragma once
// Personal-account rights: a user limited to some personal accounts (rows
// of "Платформа.Права.ПраваПользователейНаЛицевыеСчета") sees only the
// records without an account or with an account inside one of his ranges,
// and may not save a changed or inserted record outside them. An account
// code covers its classifier subtree (GetFacialUpperValue). Layers listed
// in "Платформа.СлоиСОбобщеннымиЛицевымиСчетами" also admit the
// generalized account of each allowed account, found in
// "Платформа.СправочникЛицевыхСчетов" by the algorithm of the system
// property kFacialAccAlgorithmProperty ("1": the account rounded down to a
// multiple of 1000000; "2": the managing body's account when above 0, else
// the account itself).
//
// Only an account 0 among the user's own rows grants every account; a
// generalized account 0 (an account missing from the handbook, or one
// below 1000000 under "1") adds nothing.

#include <string>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/FacialAccRightsItf.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;

inline constexpr const char* kFacialAccAlgorithmProperty =
    "ПлатформаКельв.Синхронизация.СлоиСОбобщеннымиЛицевымиСчетами.АлгоритмПолученияОбобщенногоЛС";
inline constexpr const char* kFacialAccRightsConditionClass = "TGetFacialAccRightsConditionController";

// "FacialAccsRightInfoProvider". The cache is built on the first question
// from the three system layers and kept until Refresh; the current user's
// list is kept once found.
class TFacialAccsRightInfoProvider : public TBaseObject,
                                     public virtual IRefreshable,
                                     public virtual IFacialAccsRightInfoProvider {
 public:
  Ptr<IList> GetUserRightInfo(const std::string& login) override;
  Ptr<IList> GetCurrentUserRightInfo() override;
  void SetLayerGeneralizeRightInfo(const Ptr<IList>& list, const std::string& layerAlias) override;
  void Refresh() override;

 protected:
  void DoFinalize() override;

 private:
  void BuildCache();
  void BuildGeneralizedLayers();
  void BuildGeneralized();

  Ptr<IStringKeyMap> cache_;           // login -> IList of boxed accounts
  Ptr<IList> currentUser_;             // the current user's entry once found
  Ptr<IStringKeyMap> generalizedLayers_;  // aliases of layers with generalized accounts
  Ptr<IStringKeyMap> generalized_;     // account in decimal -> boxed generalized account
  Ptr<IInterface> rightsRows_;         // the rights layer the cache was read from
};

// Answers "ПолучениеОграниченийДляСлоя": records with no account or with an
// account inside one of the current user's ranges; no condition for an
// unlimited user, for the rights layer and when "$FacialAccRights.Disable"
// is set on the layer.
class TGetFacialAccRightsConditionController : public TConditionController {
 public:
  void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) override;
};

// "Платформа.Права.ПроверитьПраваНаЛицевыеСчета", connected to
// "ДоСохраненияИзменений": refuses a changed or inserted record of "Слой"
// whose account lies outside the current user's ranges (the layer's
// generalized accounts included, as the condition has them). Deleted and
// unchanged records pass; the dataset's view and position are restored.
class TFacialAccRightsCheckController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The ranges of the accounts as a dataset filter text: "(FACIALACCCLS is
// NULL)" or'ed with one "between" per account; "0" when an account is 0
// (every account allowed).
std::string FacialAccRangesFilter(IList* accounts);

void InitModule_uFacialAccRights();

}  // namespace vt
