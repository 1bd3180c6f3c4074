#pragma once
// The script module "CoreBase" (module 20000): lists, maps and iterators,
// entities of layers with their attributes, system and contextual
// properties, the current user's login, named controllers and values along
// dotted object paths, for scripts.

#include <string>
#include <vector>

#include "lib/com/ScriptModuleBase.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "platform/itf/Controller.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/Guid.h"
#include "platform/core/Collections.h"

namespace vt {

inline constexpr int kCoreBaseModule = 20000;
inline constexpr TGuid kClsidCoreBase = TGuid::Parse("{D71BB1BE-B2D2-4DB8-9F93-7FE1EA339A08}");

// Type codes of the module.
enum TCoreBaseType : int {
  cbIterator = 2010,
  cbListIterator = 2011,
  cbStringIterator = 2041,
  cbCollection = 2020,
  cbList = 2021,
  cbEntity = 3010,
  cbObjectMap = 2030,
  cbStringMap = 2040,
  cbImplementator = 1040,
  cbObjectExtensions = 1050,
  cbContextConstants = 2050,
};


// An iterator that takes the element it returned last out of the
// collection (or the key out of the map) it walks; every iterator the
// module hands out is one.
struct IRemovingIterator : virtual IIterator {
  virtual void Remove() = 0;  // the element returned last
};

// A list iterator: the position between two elements of a list.
struct IListIterator : virtual IRemovingIterator {
  virtual void Insert(const Variant& v) = 0;
  virtual bool HasPrevious() = 0;
  virtual Variant Previous() = 0;
  virtual int NextIndex() = 0;
  virtual int PreviousIndex() = 0;
  virtual void Set(const Variant& v) = 0;  // replaces the element returned last
};
Ptr<IListIterator> NewListIterator(Ptr<IList> list, int start = 0);

// The declaration of the module, in order.
const std::vector<TDravoTypeRow>& CoreBaseDeclaration();

class TMainImpl : public TBaseImpl,
                  public virtual IDravoObjectTypes,
                  public virtual IDravoPropertyPuts,
                  public virtual IDravoInlineCalls {
 public:
  // "ВызватьКонтроллер" with a script's own "Параметры" may be served in
  // the script's engine: a name that found one plain script controller
  // (the same shared one on two calls, nothing of what the call depends on
  // changed since) runs that controller's macro as the executor would find
  // it, untraced, over the caller's entries.
  bool MayInline(int id) override { return id == 11; }
  std::uint64_t InlineEpoch() override;
  bool InlineCall(int id, const std::string& first, IInterface* caller, const void* owner,
                  TDravoInlineCall& call) override;
  // The module's type of an object a script receives without a declared
  // type: list iterators, iterators, lists, other collections, entities,
  // maps by their keys and the contextual-properties service.
  int DravoTypeOf(IInterface* object) override;
  // An entity's attribute assigned as a property is written as "Атрибут"
  // writes it: the user's edit of the record.
  bool PutProperty(IInterface* object, int typeCode, const std::string& name, const Variant& value) override;

 protected:
  std::uint16_t GetModuleID() override { return kCoreBaseModule; }
  void RegIdentifiers(IDravoRegistrar& registrar) override;
  bool InvokeMethod(IDravoCallContext& context, int id, int typeCode, int argCount) override;
  bool setProperty(IDravoCallContext& context, int id, int typeCode, int argCount) override;

 private:
  bool global(IDravoCallContext& c, int id, int argCount);
  bool iterator(IDravoCallContext& c, int id, bool strings);
  bool listIterator(IDravoCallContext& c, int id);
  bool collection(IDravoCallContext& c, int id);
  bool list(IDravoCallContext& c, int id, int argCount);
  bool entity(IDravoCallContext& c, int id);
  bool objectMap(IDravoCallContext& c, int id);
  bool stringMap(IDravoCallContext& c, int id);
  bool implementator(IDravoCallContext& c, int id);
  bool extensions(IDravoCallContext& c, int id, int argCount);
  bool contextConstants(IDravoCallContext& c, int id, int argCount);
  // Notes what "ВызватьКонтроллер" found for the name (see InlineCall).
  void noteFound(const std::string& name, const Ptr<IController>& controller);
};

// Registers "Vozadi.CoreBase" (plain factory, single-threaded, a new module
// per creation) and the module class for the script executors.
void RegisterCoreBaseModule();

}  // namespace vt

