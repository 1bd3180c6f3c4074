#pragma once
// Block descriptors ("Платформа.ДескрипторыБлоков") and what a block does to
// components of other blocks without touching them: component replacements
// ("…ЗаменыКомпонентов": a request for one component yields another) and
// component extensions ("…РасширенияКомпонентов": property values, handler
// connections, aspects and initialization controllers applied after the
// component is built). Replacements and extensions apply to the current
// system by their property conditions (system properties that must read
// the value, or be unset), the extension's system type and the switch
// "Отключить" ("1" switches off).
//
// The copies made here outlive the entity lists; the layers manager's
// component-replacement service builds its maps from them.

#include <string>

#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/ObjectsBindDef.h"
#include "platform/core/LayerBackedFactory.h"

namespace vt {

inline constexpr const char* kBlockDescriptorDefAlias = "Платформа.ДескрипторыБлоков";
inline constexpr const char* kComponentReplacementDefAlias = "Платформа.ДескрипторыБлоков.ЗаменыКомпонентов";
inline constexpr const char* kComponentExtensionDefAlias = "Платформа.ДескрипторыБлоков.РасширенияКомпонентов";
inline constexpr const char* kBlockDependencyDefAlias = "Платформа.ДескрипторыБлоков.Зависимости";
inline constexpr const char* kBlockDefAlias = "Платформа.СтруктураСистемы";
inline constexpr const char* kBlockDescriptorsFactoryName = "System.BlockDescriptorDefs";
inline constexpr const char* kComponentInitPoint = "ИнициализацияКомпонента";

struct IBlockDescriptorDef : virtual IInterface {
  virtual std::string Get_ID() = 0;
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  virtual std::string Get_Version() = 0;
  virtual Ptr<IList> Get_Replacements() = 0;
  virtual Ptr<IList> Get_Extensions() = 0;
  virtual Ptr<IList> Get_Dependencies() = 0;
  virtual Ptr<IList> Get_Blocks() = 0;
  // The alias of the block's settings layer ("" without the column).
  virtual std::string Get_PropertiesClass() = 0;
};

// The common part of replacements and extensions: their conditions.
struct IFilteredComponentDef : virtual IInterface {
  virtual Ptr<IList> Get_PropertyValues() = 0;
};

struct IComponentReplacementDef : virtual IFilteredComponentDef {
  virtual std::string Get_ComponentToReplace() = 0;
  virtual std::string Get_ReplacingComponent() = 0;
  virtual bool Get_UseOldConnections() = 0;
};

struct IComponentExtensionFilterDef : virtual IFilteredComponentDef {
  // 0 when empty.
  virtual int Get_SystemType() = 0;
};

struct IComponentExtensionDef : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  virtual Ptr<IList> Get_ConnectionPoints() = 0;
  virtual Ptr<IList> Get_Properties() = 0;
  virtual Ptr<IEventedObjectDef> Get_TypeSettings() = 0;
};

struct IBlockDependencyDef : virtual IInterface {
  virtual Ptr<IBlockDescriptorDef> Get_WhoDepends() = 0;
  virtual Ptr<IBlockDescriptorDef> Get_OnWhoDepends() = 0;
  virtual std::string Get_FirstVersion() = 0;
  virtual std::string Get_LastVersion() = 0;
};

struct IBlockDef : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  virtual int Get_Code() = 0;
  virtual std::string Get_Namespace() = 0;
  virtual std::string Get_Description() = 0;
  virtual Ptr<IBlockDescriptorDef> Get_Descriptor() = 0;
};

// The copy of a replacement kept by the service.
struct IComponentReplacementInfo : virtual IInterface {
  virtual std::string Get_ReplacingComponent() = 0;
  virtual bool Get_UseOldConnections() = 0;
  // Property name -> value text (TStringValue).
  virtual Ptr<IStringKeyMap> Get_PropertyValues() = 0;
};

struct IComponentInitDef : virtual IInterface {
  virtual Ptr<IList> GetInitContollersDef() = 0;
};

class TComponentReplacementDefImpl : public TBaseObject, public virtual IComponentReplacementInfo {
 public:
  explicit TComponentReplacementDefImpl(IComponentReplacementDef* source);
  std::string Get_ReplacingComponent() override { return replacing_; }
  bool Get_UseOldConnections() override { return useOld_; }
  Ptr<IStringKeyMap> Get_PropertyValues() override { return values_; }

 private:
  std::string replacing_;
  bool useOld_ = false;
  Ptr<IStringKeyMap> values_;
};

class TComponentExtensionDefImpl : public TBaseObject,
                                   public virtual IComponentInitDef,
                                   public virtual IEventedObjectDef,
                                   public virtual IComponentExtensionDef {
 public:
  // Switched-off connections are skipped, "ИнициализацияКомпонента"
  // connections become initialization controllers, disconnected aspects
  // are skipped.
  TComponentExtensionDefImpl(IComponentExtensionDef* extension, IEventedObjectDef* description);

  Ptr<IList> GetInitContollersDef() override { return init_; }
  Ptr<IList> Get_Listeners() override { return points_; }
  Ptr<IList> Get_PropValues() override { return values_; }
  Ptr<IList> Get_AspectList() override { return aspects_; }
  Ptr<IList> Get_ExtConnectionPoints() override { return nullptr; }
  std::string Get_Name() override { return name_; }
  void Set_Name(const std::string& v) override { name_ = v; }
  Ptr<IList> Get_ConnectionPoints() override { return points_; }
  Ptr<IList> Get_Properties() override { return Ptr<IList>(Make<TArrayList>()); }
  Ptr<IEventedObjectDef> Get_TypeSettings() override { return Ptr<IEventedObjectDef>(this); }

 private:
  std::string name_;
  Ptr<IList> points_, aspects_, values_, init_;
};

// The entities of a list that apply to the current system, in list order.
Ptr<IList> FilterByPropValues(IList* entities);
// Whether property conditions and a system type (a value of Variant(): no
// system-type condition) let an entity apply. With the system-type
// condition in force, it alone decides.
bool CheckPropValues(IList* propValues, const Variant& systemType);
// Removes the property values whose system property already reads their
// value (ignoring case), last to first.
void DeleteFilterProperties(IList* propValues);
// ComponentToReplace -> TComponentReplacementDefImpl.
Ptr<IStringKeyMap> CreateIMapOfReplacementDefImpl(IList* replacements);
// Extension name -> list of TComponentExtensionDefImpl.
Ptr<IStringKeyMap> CreateIMapOfComponentSettings(IList* extensions);
// Property name -> value text.
Ptr<IStringKeyMap> CreateIMapOfPropertyValues(IList* propValues);
// Appends to the list under the key (made when absent).
void AddElement(IStringKeyMap* map, const std::string& key, const Variant& description);

// "System.BlockDescriptorDefs": a descriptor by its "Имя".
class TBlockDescriptorsFactory : public TDynamicObjectFactory, public virtual ILayerBackedFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
  std::string GetComponentClassName() override { return kBlockDescriptorDefAlias; }
  std::string GetComponentNameAttribute() override { return "Имя"; }
};

void InitModule_uBlockDescriptorsDefImpl();

}  // namespace vt
