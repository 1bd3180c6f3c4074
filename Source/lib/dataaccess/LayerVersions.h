#pragma once
// Data versions of layers. A layer that uses versions keeps the rows of
// several data versions in one table (column LayerVersion); opened for work
// it shows the rows of one version, chosen from its context. Two schemes
// live side by side and the system property
// "Системные.Версии.ИспользоватьНовуюВерсионность" chooses between them,
// read anew on every use:
//
//   new scheme ("да", any letter case): the context values "$Version.*",
//   the version descriptions and assemblies (VersionsHelper.h);
//   old scheme (anything else, or no property): "СлоиВерсия",
//   "НеОграничиватьПоВерсии", "ВерсияЗадачи" and the greatest version
//   present in the layer's table.
//
// ConnectVersionSystemToLayer connects the listeners of the scheme in force
// when a layer is created: a version condition on the layer's database
// query, the passing of versions to the layers it opens on its behalf
// (sources, handbooks, details, checks), the version of a new record, and
// the version controllers (context of the version, extended context of its
// assembly, no edits while all versions are shown). InitModule_uLayerVersions
// registers the locker "VersionLocker" and three controllers by name.

#include <string>

#include "lib/dataaccess/VersionsHelper.h"
#include "lib/foundation/ConditionEvents.h"
#include "platform/itf/Controller.h"

namespace vt {

struct IVariables;
struct ILayer;
class TStaticSet;

inline constexpr const char* kNewVersionsProperty = "Системные.Версии.ИспользоватьНовуюВерсионность";

// Context values of the new scheme.
inline constexpr const char* kVerDataVersion = "$Version.ВерсияДанных";
inline constexpr const char* kVerSelectAll = "$Version.ВыбратьБезОграничений";
inline constexpr const char* kVerAssembly = "$Version.Сборка";
inline constexpr const char* kVerOnlyFromAssembly = "$Version.Сборка.ТолькоИзСборки";
inline constexpr const char* kVerWithChildren = "$Version.Сборка.ВклПодчиненные";
inline constexpr const char* kVerNotInAssembly = "$Version.Сборка.СлойНеНайденВСборке";
inline constexpr const char* kVerDontStamp = "$Version.НеПроставлятьВерсию";
inline constexpr const char* kVerTaskVersion = "$Version.ВерсияЗадачи";
inline constexpr const char* kVerContext = "$Version.Контекст";
// Context values of the old scheme.
inline constexpr const char* kOldVersion = "СлоиВерсия";
inline constexpr const char* kOldNoRestrict = "НеОграничиватьПоВерсии";
inline constexpr const char* kOldTaskVersion = "ВерсияЗадачи";

// Registered names.
inline constexpr const char* kSetVersionControllerName = "Платформа.Версионность.ПроставитьВерсиюВСлоеИзКонтекста";
inline constexpr const char* kMultiVersionsCalcControllerName =
    "Платформа.Версионность.ВычислитьДанныеСлояДляНесколькихВерсий";
inline constexpr const char* kRegLayerInVersioningName = "Платформа.Версионность.ЗарегистрироватьСлойВВерсионности";

// The scheme switch.
bool UseNewVersions();
// "$Version.ВерсияДанных" / "СлоиВерсия" and "$Version.ВыбратьБезОграничений"
// / "НеОграничиватьПоВерсии" by the scheme in force.
std::string paramVersion();
std::string paramSelectAllVer();
// Writes the version (not -1) under paramVersion.
void SetVersionParam(IVariables* dest, int version);
// Resolves the layer's data version into the context: an explicit version
// stands; all versions remove it; else the version of the assembly (only
// the assembly's own entry with "…ТолькоИзСборки"), else the current one.
void PrepareVersionParams(ILayer& layer, IVariables& context);

// The group filter of the multi-version calculation over the saved rows:
// "(LayerVersion in [5])", with " or  (LayerVersion is null)" appended for
// NULL versions; empty for none.
std::string MultiVersionGroupFilter(const std::string& versions, bool withNull);

// --- condition listeners and the new record --------------------------------

class TLayerVersionConditionListener : public TConditionController {
 public:
  void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) override;
};

class TLayerOldVersionConditionListener : public TConditionController {
 public:
  void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) override;
};

class TInitVersionController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// --- passing versions to related layers -------------------------------------

class TLayerVersionAssignParamsListener : public TAssignParamsController {
 public:
  // Nil: the default strategy.
  explicit TLayerVersionAssignParamsListener(Ptr<ISelectVersionStrategy> strategy = nullptr);
  void AssignParams(IAssignParamsEvent* event) override;

 private:
  void forSource(IAssignParamsEvent* event, ILayer& layer, int kind);
  void forControl(IAssignParamsEvent* event, ILayer& layer);
  void forConstraint(IAssignParamsEvent* event, ILayer& layer);
  Ptr<ISelectVersionStrategy> strategy_;
};

class TSelfLayerVersionAssignParamsListener : public TAssignParamsController {
 public:
  void AssignParams(IAssignParamsEvent* event) override;
};

class TLayerOldVersionAssignParamsListener : public TAssignParamsController {
 public:
  void AssignParams(IAssignParamsEvent* event) override;
};

// --- version controllers ---------------------------------------------------

class TSetVersionController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Bag: "Layer", "ConsistAnalizeMode", "ControlSource", "SourceLayers";
// "ControlSourceUsed" becomes true when a group's calculation used the
// control source (the data-forming pipeline reads it back).
class TMultiVersionsCalcController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

 private:
  void calculate(ILayer& layer, IParamValues* params, int assembly);
};

class TGetExtendedVersionContext : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TGetATContextForVersion : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCanModifyFldForSelectAllVerController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCanInsertForSelectAllVerController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// --- registering a layer in versioning --------------------------------------

// Gives a layer the versions of a base layer: every version description of
// the base layer is repeated for the layer, and every assembly holding a
// version of the base layer holds the same version of the layer. Aliases
// are compared as values, ignoring case; the base layer's stored spelling
// is used. The whole registration runs in one update bracket: written whole
// or not at all.
class TRegLayerInVersioning : public TBaseObject, public virtual IController {
 public:
  explicit TRegLayerInVersioning(std::string baseAlias = {}) : baseAlias_(std::move(baseAlias)) {}
  // "АлиасИсточника" (optional), "АлиасСлоя" (one layer) or "Слой" (the
  // layer descriptions: every changed multi-version description).
  void Perform(IParamValues* params) override;
  void DoRegLayer(const std::string& alias, const std::string& baseAlias);

 private:
  std::string baseAlias_;
};

// --- wiring ------------------------------------------------------------------

void ConnectVersionSystemToLayer(ILayer& layer);
// "VersionLocker", the three controllers, the layer-handler routine and the
// layer cache's version step.
void InitModule_uLayerVersions();

}  // namespace vt
