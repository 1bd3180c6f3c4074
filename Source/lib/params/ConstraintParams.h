#pragma once
// The constraint-parameter model: TParamDescription, one parameter (value,
// kind, mask, pick list, named values, switches, child parameters), and
// TConstraintParams, a named collection of parameters kept in an object
// cache. Both are evented objects: the controllers connected to their
// events by the descriptions give them their behaviour.
//
// Events of a parameter: "УстановитьЗначение", "ПолучитьЗначение",
// "ДоИнициализации", "ПослеИнициализации", "ВызватьСправочник",
// "ПолучитьВладелца" (so spelled), "ПолучитьСостояниеЧек",
// "УстановитьСостояниеЧек", "ПолучитьРезультат", "СвернутьРазвернутьПараметры",
// "ДобавлениеПодчиненногоПараметра", "УдалениеПодчиненногоПараметра",
// "РаскрытьСписок", "ПередДобавлениемПодчиненногоПараметра".
// Events of a collection: "ДоИнициализации", "ПослеИнициализации",
// "ДобавлениеПараметра", "УдалениеПараметра".

#include <string>
#include <vector>

#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ParamBaseItf.h"
#include "platform/itf/Controller.h"
#include "platform/itf/EventedObject.h"

namespace vt {

struct IParamDescriptionDef;
struct IConstraintParamsDef;
class TGetOwnerParamListener;

inline constexpr const char* kInitConstraintParamsControllerName =
    "Платформа.ПараметрыОграничений.ИнициализацияПараметров";
inline constexpr const char* kDelParamFromPCControllerName = "Платформа.ПараметрыОграничений.УдалитьПараметрПоИмени";

class TParamDescription : public TEventedObject, public virtual IParamDescription {
 public:
  // A bare parameter: empty name, unassigned value, active, editable.
  TParamDescription();
  ~TParamDescription() override;
  // A parameter from its description (the bag is not used); the
  // description's handler connections are made on it.
  static Ptr<TParamDescription> Create(IParamDescriptionDef* def, IParamValues* params);

  std::string Get_Name() override { return name_; }
  void Set_Name(const std::string& v) override { name_ = v; }
  std::string Get_DisplayName() override { return displayName_; }
  void Set_DisplayName(const std::string& v) override { displayName_ = v; }
  int Get_ValueType() override { return valueType_; }
  void Set_ValueType(int v) override { valueType_ = v; }
  std::string Get_Mask() override { return mask_; }
  void Set_Mask(const std::string& v) override { mask_ = v; }
  int Get_Level() override { return level_; }
  void Set_Level(int v) override { level_ = v; }
  int Get_Position() override { return position_; }
  void Set_Position(int v) override { position_ = v; }
  bool Get_ActiveParam() override { return active_; }
  void Set_ActiveParam(bool v) override { active_ = v; }
  bool Get_ReadOnly() override { return readOnly_; }
  void Set_ReadOnly(bool v) override { readOnly_ = v; }
  std::string Get_PickList() override { return pickList_; }
  void Set_PickList(const std::string& v) override;
  Variant Get_Value() override { return value_; }
  void Set_Value(const Variant& v) override;
  bool Get_IsHandBook() override { return isHandBook_; }
  bool Get_IsPickList() override { return isPickList_; }
  Ptr<IVariables> Get_Context() override;
  Ptr<IStringKeyMap> Get_ChildParams() override { return childMap_; }
  Ptr<IList> Get_ChildParamsList() override { return childList_; }
  int Get_CheckState() override { return checkState_; }
  void Set_CheckState(int v) override { checkState_ = v; }
  Variant Get_PropertyValue(const std::string& name) override { return Get_PropValue(name); }
  void Set_PropertyValue(const std::string& name, const Variant& value) override { Set_PropValue(name, value); }
  bool Get_Expandable() override { return expandable_; }
  void Set_Expandable(bool v) override { expandable_ = v; }
  Ptr<IParamDescription> CreateChildParam(const std::string& name) override;
  Ptr<IParamDescription> AddChildParam(const Ptr<IParamDescription>& child) override;
  Ptr<IParamDescription> DeleteChildParam(const Ptr<IParamDescription>& child) override;
  Ptr<IParamDescription> GetOwnerParam() override;
  void ClearChildParamsList() override;
  void Init(IParamValues* params) override;
  Ptr<IVariables> GetResult() override;
  bool Get_SyncLock() override { return syncLock_; }
  void Set_SyncLock(bool v) override { syncLock_ = v; }
  Ptr<IVariables> Get_ParamsSet() override;
  void Set_ParamInSet(const std::string& name, const Variant& value) override;

  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
  Ptr<IList> EnumConnectionPoints() override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  void load(IParamDescriptionDef* def);
  Ptr<TGetOwnerParamListener> ownerListener();
  void detachOwnerListener(const Ptr<IParamDescription>& child);

  std::string name_, displayName_, mask_, pickList_;
  int valueType_ = 0, level_ = 0, position_ = 0, checkState_ = 0;
  bool active_ = true, readOnly_ = false, isHandBook_ = false, isPickList_ = false;
  bool expandable_ = false, syncLock_ = false;
  Variant value_;
  Ptr<IVariables> context_, paramsSet_;
  Ptr<IStringKeyMap> childMap_;
  Ptr<IList> childList_;
  Ptr<TGetOwnerParamListener> ownerListener_;
  Ptr<IList> inner_;  // connections made from the description
};

class TConstraintParams : public TEventedObject, public virtual IConstraintParams {
 public:
  TConstraintParams();
  ~TConstraintParams() override;
  // A collection from its description (nil: an empty collection); the
  // entries of the bag (nil: none) go into the cache first.
  static Ptr<TConstraintParams> Create(IConstraintParamsDef* def, IParamValues* initialObjects);

  Variant Get_PropertyValue(const std::string& name) override { return Get_PropValue(name); }
  void Set_PropertyValue(const std::string& name, const Variant& value) override { Set_PropValue(name, value); }
  void AddParam(const Ptr<IParamDescription>& param) override;
  void DeleteParam(const std::string& name) override;
  void Init(IParamValues* params) override;
  Ptr<IVariables> GetResult() override;

  Ptr<IObjectCache> Cache() const { return cache_; }

  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
  Ptr<IList> EnumConnectionPoints() override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  void build(IConstraintParamsDef* def);
  // The live parameter under the name; nil when none.
  Ptr<IParamDescription> liveParam(const std::string& name);

  Ptr<IObjectCache> cache_;
  Ptr<IList> inner_;
};

// Answers "Владелец" = its parameter to the children's "ПолучитьВладелца".
// The parameter is not counted (it holds its children, whose events hold
// the listener); it detaches itself before it goes.
class TGetOwnerParamListener : public TBaseObject, public virtual IController {
 public:
  explicit TGetOwnerParamListener(IParamDescription* owner) : owner_(owner) {}
  void Perform(IParamValues* params) override;
  void Detach() { owner_ = nullptr; }

 private:
  IParamDescription* owner_;
};

// "Платформа.ПараметрыОграничений.УдалитьПараметрПоИмени": {"ИмяПараметра",
// "Параметры"}.
class TDelParamFromPCController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "a.b.c" gives the prefix b and the name c; a name without a dot leaves
// the prefix as it was.
void GetParamNameAndPrefix(const std::string& fullName, std::string& prefix, std::string& name);
// The objects of a cache in the order of its names (removed entries and
// values that are not objects are passed over).
Ptr<IList> ConvertObjectCasheToList(IObjectCache* cache);
// The parameter of the component name, made through the object factory and
// added to the collection; nil when no description bears the name.
Ptr<IParamDescription> CreateAndCustomizeParam(IConstraintParams* collection, const std::string& componentName);

}  // namespace vt
