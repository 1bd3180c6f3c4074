#pragma once
// The object cache: named working objects of a screen, a parameter panel or
// a bind (layers, lists, constants, objects taken from parameters or from
// the object factory). Values put in as internal objects are finalized by
// the cache when their name is removed or overwritten and when the cache is
// cleared. Names are properties of the cache, so object paths reach into it.
//
// The filler (TObjectCacheFiller, created directly by its users) fills a
// cache from a list of inner-object descriptions (IObjectCompositionDef):
// bag {"Кэш", "Описание", "ЗаменятьСуществующие"} -> "ПодключенияОбработчиков".
// "Платформа.ИнициализироватьКэш" puts a new cache at "ПутьККэшу" under
// "Владелец".

#include <string>

#include "lib/foundation/CoreEntities.h"
#include "platform/core/ParamValues.h"

namespace vt {

inline constexpr const char* kInitCacheControllerName = "Платформа.ИнициализироватьКэш";

struct IObjectCache : virtual IObject {
  virtual void Put(const std::string& name, const Variant& value, bool registerInternal) = 0;
  virtual void PutAll(IParamValues* values) = 0;
  virtual Variant Get(const std::string& name) = 0;
  virtual bool Contains(const std::string& name) = 0;
  virtual void Remove(const std::string& name) = 0;
  virtual void Clear() = 0;
  virtual Ptr<IParamValues> GetValues() = 0;
  virtual Ptr<IObject> Get_Objects(int index) = 0;
  virtual int Get_Count() = 0;
  virtual Ptr<IList> GetInternalObjects() = 0;
  virtual std::string GetInternalObjectsName() = 0;
};

class TObjectCache : public TBaseObject, public virtual IObjectCache, public virtual IRefreshable {
 public:
  TObjectCache();
  ~TObjectCache() override;

  void Put(const std::string& name, const Variant& value, bool registerInternal) override;
  void PutAll(IParamValues* values) override;
  Variant Get(const std::string& name) override;
  bool Contains(const std::string& name) override;
  void Remove(const std::string& name) override;
  void Clear() override;
  Ptr<IParamValues> GetValues() override { return values_; }
  Ptr<IObject> Get_Objects(int index) override;
  int Get_Count() override { return internal_ ? internal_->Count() : 0; }
  Ptr<IList> GetInternalObjects() override { return internal_; }
  std::string GetInternalObjectsName() override;
  void Refresh() override { Clear(); }

  // The object that owns the cache, answered under name without being
  // counted (the owner holds the cache; counting it back would keep both
  // alive for ever). The owner forgets itself before it goes; putting or
  // removing the name, and clearing, drop the entry. Its place among the
  // names is kept in the values bag (as Null there).
  void PutOwner(const std::string& name, IInterface* owner);
  void ForgetOwner(IInterface* owner);

  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;

 protected:
  void DoFinalize() override;

 private:
  bool isOwnerName(const std::string& name) const;

  Ptr<IParamValues> values_;
  Ptr<IList> internal_;  // IObject, newest first; made on first need
  std::string ownerName_;
  IInterface* owner_ = nullptr;  // uncounted; valid while set
};

class TObjectCacheFiller : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TInitCache : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Registers "Платформа.ИнициализироватьКэш".
void InitModule_uObjectCache();

}  // namespace vt
