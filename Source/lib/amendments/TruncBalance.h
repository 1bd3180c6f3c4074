#pragma once
// The amendment balancing table's model: the basis cursor (the chain of bases
// of one basis type, made by the named object "КурсорПоБазисам") and the
// table manager of one basis type (the named object
// "МенеджерИнтерфейсаВводаИБалансировки"). Both named objects build only
// through their factories' CreateObjectGetItf (CreateTruncBalanceObject
// below); asked with CreateObject they raise ECreateObjectNotSupported.
//
//   Ptr<ITruncBalanceManItf> man;
//   CreateTruncBalanceObject(kTruncBalanceManName, nullptr, man);
//   man->Set_PropValue("Поправка", requests);      // positioned on the request
//   man->Set_PropValue("ОперацииПоСлоям", bindings);
//   man->Set_PropValue("ТипБазиса", Variant(0));   // builds the cursor
//   Variant basis = man->Get_PropValue("ТекущийБазис");

#include <functional>
#include <string>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectCache.h"
#include "platform/automation/Dispatch.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ObjectFactoryByItf.h"
#include "platform/itf/EventedObject.h"
#include "platform/itf/ObjectsBind.h"

namespace vt {

inline constexpr const char* kTruncBalancePrefix = "РеестрПоправок.ТаблицаБалансировкиПоправок.";
inline constexpr const char* kBasisesCursorName = "КурсорПоБазисам";
inline constexpr const char* kTruncBalanceManName = "МенеджерИнтерфейсаВводаИБалансировки";
inline constexpr const char* kBasisesCursorLayer = "РеестрПоправок.ТаблицаБалансировкиПоправок.КурсорПоБазисам";
inline constexpr const char* kBasisTypeEnum = "РеестрПоправок.ТаблицаБалансировкиПоправок.Типбазиса";
inline constexpr const char* kBasisesLinkName =
    "РеестрПоправок.ТаблицаБалансировкиПоправок.СвязьВерхнегоБазисаСНижнимБазисом";

// The chain of bases of one basis type and a position in it.
struct IBasisesCursor : virtual IObject {
  // Up one level: the basis above the current one (the index moves); nil at
  // the first basis.
  virtual Ptr<ILayer> GetPreviousBasis() = 0;
  virtual Ptr<ILayer> GetCurrentBasis() = 0;
  // The basis below the current one (moving there when move is set); nil
  // at the last basis.
  virtual Ptr<ILayer> GetNextBasis(bool move) = 0;
  virtual bool HasNextBasis() = 0;
  virtual bool HasPreviosBasis() = 0;
};

struct ITruncBalanceManItf : virtual IObject {
  virtual Ptr<ILayer> Get_Correction() = 0;
  virtual Ptr<ILayer> Get_OpersList() = 0;
  virtual Ptr<ILayer> Get_BasisCurrent() = 0;
  virtual std::string Get_KeysMapping() = 0;
  virtual std::string Get_SumMapping() = 0;
  virtual std::string Get_HiddenKeyFields() = 0;
  virtual Ptr<ILayer> Get_OpersDescription() = 0;
  virtual std::string Get_KeysMappingForGroup() = 0;
  virtual std::string Get_SumsMappingForGroup() = 0;
  virtual bool Get_IsUseFacialAccClsCondition() = 0;
  virtual bool Get_IsCombineAfterBeforeAction() = 0;
};

class TBasisesCursorMan : public TEventedObject, public virtual IBasisesCursor {
 public:
  // Creates (without opening) one basis per record of the opened cursor
  // layer, in the order of "Уровень".
  explicit TBasisesCursorMan(Ptr<ILayer> cursorLayer);

  Ptr<ILayer> GetPreviousBasis() override;
  Ptr<ILayer> GetCurrentBasis() override;
  Ptr<ILayer> GetNextBasis(bool move) override;
  bool HasNextBasis() override;
  bool HasPreviosBasis() override;

  int Index() const { return index_; }
  int Count() const { return static_cast<int>(bases_.size()); }
  const Ptr<ILayer>& CursorLayer() const { return layer_; }

  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  // Lists the neighbours without moving to them.
  Ptr<IList> EnumProps() override;

 protected:
  void DoFinalize() override;

 private:
  // The current basis's record of the cursor layer; false when none.
  bool locateCurrent();
  std::string currentField(const char* field);
  Ptr<ILayer> layer_;
  std::vector<Ptr<ILayer>> bases_;
  int index_ = -1;
};

class TBasisesCursorFactory : public TBaseObject, public virtual IObjectFactory, public virtual IObjectFactoryByItf {
 public:
  // Its own name only: the object factory asks every factory about a name
  // nobody registered, and this one cannot build through CreateObject.
  bool ClassSupported(const std::string& className) override;
  // Raises ECreateObjectNotSupported: the cursor is built only through
  // CreateObjectGetItf.
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override { return {kBasisesCursorName}; }
  Ptr<IInterface> GetChild(const std::string&) override { return nullptr; }
  // Opens the cursor layer for the bag's "ТипБазиса" and builds a cursor
  // over it.
  Ptr<IInterface> CreateObjectGetItf(const std::string& className, IParamValues* params) override;
};

class TTruncBalanceMan : public TEventedObject, public virtual ITruncBalanceManItf {
 public:
  // Let go by its screen, the manager finalizes itself: its link's
  // connection to the lower basis holds the link, which holds the bases,
  // and only the disconnection breaks that ring.
  ~TTruncBalanceMan() override;
  Ptr<ILayer> Get_Correction() override { return correction_; }
  Ptr<ILayer> Get_OpersList() override;
  Ptr<ILayer> Get_BasisCurrent() override { return basisCurrent_; }
  std::string Get_KeysMapping() override { return keysMapping_; }
  std::string Get_SumMapping() override { return sumMapping_; }
  std::string Get_HiddenKeyFields() override { return hiddenKeyFields_; }
  Ptr<ILayer> Get_OpersDescription() override { return opersDescription_; }
  std::string Get_KeysMappingForGroup() override { return keysMappingForGroup_; }
  std::string Get_SumsMappingForGroup() override { return sumsMappingForGroup_; }
  bool Get_IsUseFacialAccClsCondition() override { return useFacialAccCls_; }
  bool Get_IsCombineAfterBeforeAction() override { return combineAfterBefore_; }

  // Further state the preparation and the controllers read.
  Ptr<IBasisesCursor> Get_BasisesCursor() const { return cursor_; }
  int Get_BasisType() const { return basisType_; }
  bool Get_EnableAfterBeforeAction() const { return enableAfterBefore_; }
  bool Get_InterfaceFilter() const { return interfaceFilter_; }
  Ptr<IObjectCache> Get_Cache();
  Ptr<IObjectsBind> Get_Link() const { return link_; }
  // The amendment register layer, opened once by the preparation and kept.
  Ptr<ILayer> Get_AmendmentsLayer() const { return amendments_; }
  void Set_AmendmentsLayer(Ptr<ILayer> layer) { amendments_ = std::move(layer); }
  // The build and the amendment the kept amendments layer was opened for.
  std::int64_t Get_AmendmentsBuild() const { return amendmentsBuild_; }
  std::int64_t Get_AmendmentsFor() const { return amendmentsFor_; }
  void Set_AmendmentsKey(std::int64_t build, std::int64_t amendment) {
    amendmentsBuild_ = build;
    amendmentsFor_ = amendment;
  }

  // The value of the parameter of the description of (operation type,
  // alias) in the descriptions layer: "Маппинг.Ключи" prefers
  // "Маппинг.КлючиБазиса"; any name but the two mappings gives "".
  static std::string GetFieldMapping(ILayer* descriptions, const std::string& alias, const std::string& paramName,
                                     int operationType);
  void SetFieldMapping(ILayer* descriptions);
  // Ties the lower basis to its upper basis through the link (made on first
  // use from its description).
  void ConnectBasises(const Ptr<ILayer>& lower, const Ptr<ILayer>& upper, const std::string& keysMapping,
                      const std::string& sumsMapping);

  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  // Lists the neighbours as Null, moving and preparing nothing.
  Ptr<IList> EnumProps() override;
  Ptr<IList> EnumConnectionPoints() override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  void init();
  void filterOpersList(bool controls);
  void prepare(const Ptr<ILayer>& basis);
  Ptr<ILayer> readCurrent();
  Ptr<ILayer> readNext();
  Ptr<ILayer> readPrevious();
  std::string cursorText(const char* name);

  Ptr<ILayer> correction_, amendments_, opersList_, basisCurrent_, opersDescription_;
  Ptr<IBasisesCursor> cursor_;
  std::string keysMapping_, sumMapping_, keysMappingForGroup_, sumsMappingForGroup_, hiddenKeyFields_;
  int basisType_ = 0;
  std::int64_t amendmentsBuild_ = 0, amendmentsFor_ = 0;
  Ptr<IObjectsBind> link_;
  Ptr<IObjectCache> cache_;
  bool enableAfterBefore_ = false, combineAfterBefore_ = false, useFacialAccCls_ = false, interfaceFilter_ = false;
};

class TTruncBalanceManFactory : public TBaseObject, public virtual IObjectFactory, public virtual IObjectFactoryByItf {
 public:
  bool ClassSupported(const std::string& className) override;  // its own name
  // Raises ECreateObjectNotSupported.
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override { return {kTruncBalanceManName}; }
  Ptr<IInterface> GetChild(const std::string&) override { return nullptr; }
  // A new manager per request; the bag is not read.
  Ptr<IInterface> CreateObjectGetItf(const std::string& className, IParamValues* params) override;
};

// Builds the named object through its factory's CreateObjectGetItf; false
// (out nil) when the name has no such factory or the object lacks T.
Ptr<IInterface> CreateTruncBalanceObjectItf(const std::string& name, IParamValues* params);
template <class T>
bool CreateTruncBalanceObject(const std::string& name, IParamValues* params, Ptr<T>& out) {
  out = Query<T>(CreateTruncBalanceObjectItf(name, params));
  return static_cast<bool>(out);
}

// The preparation of a basis, run on every read of the manager's current,
// next or previous basis. The default opens an unopened basis plainly
// (without the amendments and columns of the table); the table's
// preparation puts its own routine in. Nil puts the default back.
using TPrepareBasisRoutine = std::function<void(TTruncBalanceMan& manager, const Ptr<ILayer>& basis)>;
void SetPrepareBasisRoutine(TPrepareBasisRoutine routine);

// ---- Basis preparation and its option strings ----------------------------------
// Mappings are comma lists of A=B items (semicolons count as commas).

// The items of a mapping as (name, value) pairs, trimmed; an item without
// "=" names itself.
std::vector<std::pair<std::string, std::string>> BalanceMappingItems(const std::string& mapping);
// The right sides of the key items joined by ","; then ";H=V" per hidden
// key item ("A=B,C=D" -> "B,D").
std::string ParsingKeys(const std::string& keysMapping, const std::string& hiddenKeys = {});
// "A=B,C=D" -> "A=Sum(B);C=Sum(D)".
std::string ParsingSums(const std::string& sumMapping);
// The names of the key items that are not hidden, joined by ","; then per
// key item ";" + the item, or + the hidden item of its name.
std::string GetKeysGroupMapping(const std::string& keysMapping, const std::string& hiddenKeys);
// Items of a mapping: kind 0 names each followed by sep, kind 1
// "N=Sum(N);", kind 2 "N=Sum(V);"; the last character dropped; any other
// kind gives "".
std::string GenerateMap(const std::vector<std::pair<std::string, std::string>>& items, int kind,
                        const std::string& separator = ",");
// "NUpd=Sum(V)" per sum item N=V, joined by ";".
std::string PrepareSumMapping(const std::string& sumMapping);
// Per sum name N: Format(nameFormat, N) + "=Sum(" + Format(valueFormat, N) + ")", joined by ";".
std::string PrepareSumMappingEx(const std::string& mapping, const std::string& nameFormat,
                                const std::string& valueFormat);
// The keys and the End, EndBefore, EndAfter (and with a lower basis
// NotDist) items of the grouping that recomputes a basis's end columns.
std::string GetGroupMapping(const std::string& keysMapping, const std::string& sumMapping, bool hasLowerBasis);

// The grouping of other requests' rows into the suffixed sum columns
// ("UpdBefore", "UpdAfter") of a basis.
std::string ActionGroupOptions(const std::string& keysMapping, const std::string& hiddenKeys,
                               const std::string& sumMapping, const std::string& suffix);
// The grouping of one operation's data into the Upd columns of a basis.
std::string OperDataGroupOptions(const std::string& keysMapping, const std::string& hiddenKeys,
                                 const std::string& sumMapping);
// The grouping of a lower basis's end sums into the Dist columns (the
// group key mapping when given, else the key mapping).
std::string LowerBasisGroupOptions(const std::string& keysMapping, const std::string& keysMappingForGroup,
                                   const std::string& sumsMappingForGroup);

// The manager's preparation of a basis (installed by the unit's start-up as
// the manager's preparation routine): a basis whose dataset is open is left
// alone.
void PrepareBasis(TTruncBalanceMan& manager, const Ptr<ILayer>& basis);
// Merges the shown operations' data of the current request into the
// manager's current basis and, with a lower basis, the lower basis's end
// sums into its Dist columns.
void RecalcSums(ITruncBalanceManItf& manager, bool withLowerBasis);
// Recomputes the End columns of a prepared basis.
void RecalcAllCalcSummsByGroup(ILayer& basis, const std::string& keysMapping, const std::string& sumMapping,
                               bool hasLowerBasis);

// The shared instances of "ПодготовитьСлой" and
// "ГруппироватьДанныеОперацииКБазису" by class name; nil for any other.
Ptr<IController> MakeTruncBalancePrepareController(const std::string& className);

// Registers the unit's controllers (those whose classes exist) and the two
// named objects.
void RegisterTruncBalanceNames();

}  // namespace vt

VT_INTERFACE_ID(vt::IBasisesCursor, "{DEC89A57-D6B9-4E51-BCEF-17B06EEADAD2}")
VT_INTERFACE_ID(vt::ITruncBalanceManItf, "{E1039D68-6019-470B-8F1C-B766AB664CC3}")
