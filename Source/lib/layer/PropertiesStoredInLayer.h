#pragma once
// Properties kept in layers.
//
// The system layer "Платформа.Свойства" holds named properties of the
// installation as key/value rows ("Ключ", "Значение"). Its entity list,
// TPropertiesStoredInLayer, also answers a small property store: read a
// property by key (with a default) and set one in memory.
//
// A settings layer (named by a block descriptor) holds key/value rows with
// an optional context ("Контекст"); TLayerContextualPropertiesSource serves
// them to the process's contextual properties (ContextualProperties in
// ObjectFactory.h).

#include <map>
#include <string>

#include "lib/foundation/EntityLists.h"

namespace vt {

class TField;

// Named by LayersManager.h and PropertiesStoredInLayer.h alike: one
// definition, from whichever comes first.
#ifndef VT_PROPERTIES_LAYER_ALIAS_DEFINED
#define VT_PROPERTIES_LAYER_ALIAS_DEFINED
inline constexpr const char* kPropertiesLayerAlias = "Платформа.Свойства";
#endif
inline constexpr const char* kPropertyKeyField = "Ключ";
inline constexpr const char* kPropertyValueField = "Значение";
inline constexpr const char* kPropertyContextField = "Контекст";

// A store of text properties by key.
struct IPropertyStore : virtual IInterface {
  // The value of the key; "" when absent.
  virtual std::string getProperty(const std::string& key) = 0;
  // The value of the key; defaultValue when absent.
  virtual std::string getProperty(const std::string& key, const std::string& defaultValue) = 0;
  // Replaces the value of the key, or adds a record for a new key. The
  // change stays in memory: the layer's save never writes it.
  virtual void setProperty(const std::string& key, const std::string& value) = 0;
};

// The entity list of "Платформа.Свойства": indexed on the layer's key
// fields (field role 1), so a property is found by FindKey with its key.
class TPropertiesStoredInLayer : public TIndexedLayerEntityList, public virtual IPropertyStore {
 public:
  using TIndexedLayerEntityList::TIndexedLayerEntityList;

  std::string getProperty(const std::string& key) override { return getProperty(key, std::string()); }
  std::string getProperty(const std::string& key, const std::string& defaultValue) override;
  void setProperty(const std::string& key, const std::string& value) override;

 protected:
  void InitSectors(const std::string& alias) override;

 private:
  TField* keyField();
  TField* valueField();
};

// Rows of a settings layer as contextual properties: a value by key and
// context name, falling back to the rows without context. Read through
// SystemLayersEntityManager() on first use and kept until Refresh.
class TLayerContextualPropertiesSource : public TBaseObject, public virtual IContextualPropertiesSource {
 public:
  explicit TLayerContextualPropertiesSource(std::string settingsLayerAlias) : alias_(std::move(settingsLayerAlias)) {}

  // context: the context name as text (empty or absent: the rows without
  // context only).
  bool Lookup(const std::string& name, const Variant& context, Variant& value) override;
  // The rows without context, overlaid by those of the context's name.
  TContextualValues List(const Variant& context) override;
  void Refresh() override { built_ = false; properties_.reset(); }

  // Context name -> (key -> value as a string value object); the rows
  // without context under "" (absent when there are none). Nil when the
  // layer lacks "Ключ" or "Значение" (the user is told).
  Ptr<IStringKeyMap> GetPropertiesWithContext();
  const std::string& Alias() const { return alias_; }

 private:
  std::string alias_;
  bool built_ = false;
  Ptr<IStringKeyMap> properties_;
};

// The registration routine of the unit: registers TPropertiesStoredInLayer
// under "Платформа.Свойства" in "Vozadi.EntityListFactory".
void InitModule_PropertiesStoredInLayer();

}  // namespace vt
