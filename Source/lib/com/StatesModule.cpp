/*
 * Lets scripts work with document workflow: a static table declares types and members, and a call
 * comes back as a type code and a member id. InvokeMethod picks the handler for the type code; the
 * handler casts the script's object to the matching interface, calls it and leaves any answer in
 * the call context. A false result means the pair is unknown here, while an object or argument of
 * the wrong kind raises EIntfCastError. The module class adds no fields, so whatever lasts between
 * calls lives in the workflow objects themselves.
 */
#include "lib/com/StatesModule.h"

#include "lib/com/CoreBaseModule.h"
#include "lib/com/LayerAdapters.h"
#include "lib/foundation/StateItf.h"
#include "lib/workflow/StatefulDocuments.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"

namespace vt {

namespace {
// A type of another module is named by the module number in the high 16 bits and the type code in
// the low 16, so cbList has to stay below 65536 for the two parts not to mix.
constexpr int kCoreBaseListStatesModule = kCoreBaseModule * 65536 + cbList;

// Callers use the result without a test, because a failed query leaves by exception. The what text
// serves the message alone and must be kept in step with T by hand.
template <class T>
Ptr<T> needStatesModule(const Ptr<IInterface>& p, const char* what) {
  Ptr<T> r = Query<T>(p);
  if (!r) throw EIntfCastError("States", "", std::string("объект не поддерживает интерфейс ") + what);
  return r;
}
// InvokeMethod runs CheckObjectExist first, so a missing object gets the message naming type and
// member; the cast error here is left for an object of the wrong kind.
template <class T>
Ptr<T> selfStatesModule(IDravoCallContext& c, const char* what) {
  return needStatesModule<T>(Ptr<IInterface>(c.SelfObject()), what);
}
// A number, a text or Null as the argument gives nullptr instead of an error here, which leaves
// the choice of message to the caller.
Ptr<IInterface> variantArgStatesModule(IDravoCallContext& c, int index) {
  const Variant v = c.Param(index);
  return v.IsInterface() ? v.AsInterface() : nullptr;
}
// A null pointer becomes a Null variant, so the script sees "no value" and not a variant wrapping
// an empty interface.
template <class T>
Variant objectStatesModule(const Ptr<T>& p) {
  return p ? Variant(Ptr<IInterface>(p)) : Variant::Null();
}
}  // namespace

// The ids and codes here are the same numbers the handlers switch on, so a row and its case label
// must change together. Parameter order matters too: the handlers read arguments by position.
// DravoArgCounts(3, 3) stands for 3 * 256 + 3 = 771, three required out of three. The table is
// built on the first call and lives until the program ends, so the returned reference stays valid.
const std::vector<TDravoTypeRow>& StatesDeclaration() {
  constexpr int I = dtInteger, S = dtString, O = dtObject, V = dtVariant, H = dtHostObject;
  constexpr int L = kCoreBaseListStatesModule;
  static const std::vector<TDravoTypeRow> d = {
      {"", 0, -1, {{1, "СоздатьАдаптерДокумента", O, DravoArgCounts(2, 2), {{"Слой", H}, {"Схема", H}}}}},
      {"Документ",
       stDocument,
       -1,
       {
           {1, "ПолучитьСостояние", I, 0, {}},
           {2, "ЗадатьСостояние", V, DravoArgCounts(1, 1), {{"Состояние", I}}},
           {3, "ПолучитьИмяКлассаДокумента", S, 0, {}},
       }},
      {"ОшибкаОбработкиДокумента",
       stError,
       -1,
       {
           {1, "ПолучитьТекст", S, 0, {}},
           {2, "ПолучитьФлагИгнорирования", I, 0, {}},
           {3, "ЗадатьФлагИгнорирования", V, DravoArgCounts(1, 1), {{"Значение", I}}},
           {4, "ПолучитьУровеньОшибки", I, 0, {}},
       }},
      {"КонтекстДокумента",
       stDocContext,
       -1,
       {
           {1, "ПолучитьДокумент", stDocument, 0, {}},
           {2, "ПолучитьСписокОшибок", O, 0, {}},
           {3, "ДобавитьОшибку", V, DravoArgCounts(3, 3), {{"Текст", S}, {"Игнорировать", I}, {"Уровень", I}}},
           {4, "НетОшибок", I, 0, {}},
       }},
      {"СхемаСостояний",
       stWorkflow,
       -1,
       {
           {1, "Имя", S, 0, {}},
           {2, "Состояния", L, 0, {}},
           {3, "Действия", L, 0, {}},
           {4, "Переходы", L, 0, {}},
       }},
      {"СостояниеДокумента",
       stState,
       -1,
       {
           {1, "Имя", S, 0, {}},
           {2, "Код", I, 0, {}},
       }},
      {"ДействиеНаПереходСостояния",
       stAction,
       -1,
       {
           {1, "Имя", S, 0, {}},
           {2, "Переходы", L, 0, {}},
           {3, "ДоступныеПереходы", L, 0, {}},
           // The bare code of "Список" of CoreBase, as the scripts know it.
           {4, "Выполнить", V, DravoArgCounts(1, 1), {{"Документы", cbList}}},
       }},
      {"ПереходСостояния",
       stJump,
       -1,
       {
           {1, "Имя", S, 0, {}},
           {2, "НачальноеСостояние", stState, 0, {}},
           {3, "КонечноеСостояние", stState, 0, {}},
           {4, "ПереходДоступен", I, 0, {}},
       }},
  };
  return d;
}

void TStatesImpl::RegIdentifiers(IDravoRegistrar& registrar) { DeclareDravoTypes(registrar, StatesDeclaration()); }

// Type code 0 means a global function, which has no object to check. The argument count is ignored
// because no method declared here has optional arguments; adding one would mean passing the count
// on to the handler.
bool TStatesImpl::InvokeMethod(IDravoCallContext& c, int id, int typeCode, int) {
  if (typeCode == 0) return global(c, id);
  switch (typeCode) {
    case stDocument: CheckObjectExist(c, id, typeCode); return document(c, id);
    case stError: CheckObjectExist(c, id, typeCode); return error(c, id);
    case stDocContext: CheckObjectExist(c, id, typeCode); return docContext(c, id);
    case stWorkflow: CheckObjectExist(c, id, typeCode); return workflow(c, id);
    case stState: CheckObjectExist(c, id, typeCode); return state(c, id);
    case stAction: CheckObjectExist(c, id, typeCode); return action(c, id);
    case stJump: CheckObjectExist(c, id, typeCode); return jump(c, id);
    default: return false;
  }
}

bool TStatesImpl::global(IDravoCallContext& c, int id) {
  if (id != 1) return false;
  // Both arguments are checked before the document is made.
  Ptr<IInterface> layerArg = variantArgStatesModule(c, 0);
  // A non-interface argument and an interface that holds no layer both end as a null layer, so one
  // test below covers them.
  Ptr<ILayer> layer = layerArg ? vz::UnwrapLayer(layerArg.get()) : nullptr;
  if (!layer) throw EIntfCastError("States", "", "объект не поддерживает интерфейс ILayer");
  // The local pointer keeps the scheme alive while its raw pointer is used in the next call.
  Ptr<IStateWorkflow> scheme = needStatesModule<IStateWorkflow>(variantArgStatesModule(c, 1), "IStateWorkflow");
  c.SetValue(objectStatesModule(GetStatefulDocumentForLayer(layer, scheme.get())));
  return true;
}

bool TStatesImpl::document(IDravoCallContext& c, int id) {
  Ptr<IStatefulDocument> d = selfStatesModule<IStatefulDocument>(c, "IStatefulDocument");
  switch (id) {
    case 1: c.SetValueInteger(d->GetState()); return true;
    // Sets no value in the context; an exception from SetState passes on to the caller.
    case 2: d->SetState(c.ParamAsInteger(0)); return true;
    case 3: c.SetValueString(d->GetDocClassName()); return true;
    default: return false;
  }
}

bool TStatesImpl::error(IDravoCallContext& c, int id) {
  Ptr<IStateError> e = selfStatesModule<IStateError>(c, "IStateError");
  switch (id) {
    case 1: c.SetValueString(e->GetText()); return true;
    case 2: c.SetValueInteger(e->GetIgnore() ? 1 : 0); return true;
    // Flags cross to scripts as integers: a nonzero number, say 5, sets the flag, and reading
    // gives just 0 or 1.
    case 3: e->SetIgnore(c.ParamAsInteger(0) != 0); return true;
    case 4: c.SetValueInteger(e->GetLevel()); return true;
    default: return false;
  }
}

bool TStatesImpl::docContext(IDravoCallContext& c, int id) {
  Ptr<IDocContext> x = selfStatesModule<IDocContext>(c, "IDocContext");
  switch (id) {
    case 1: c.SetValue(objectStatesModule(x->GetDocument())); return true;
    case 2: c.SetValue(objectStatesModule(x->GetErrorList())); return true;
    // Positions follow the declaration: text, ignore flag, level. Swapping the last two would
    // still compile, since both are read as integers.
    case 3: x->AddError(c.ParamAsString(0), c.ParamAsInteger(1) != 0, c.ParamAsInteger(2)); return true;
    case 4: c.SetValueInteger(x->HasNoErrors() ? 1 : 0); return true;
    default: return false;
  }
}

bool TStatesImpl::workflow(IDravoCallContext& c, int id) {
  Ptr<IStateWorkflow> w = selfStatesModule<IStateWorkflow>(c, "IStateWorkflow");
  switch (id) {
    case 1: c.SetValueString(w->GetName()); return true;
    case 2: c.SetValue(objectStatesModule(w->GetStates())); return true;
    case 3: c.SetValue(objectStatesModule(w->GetActions())); return true;
    case 4: c.SetValue(objectStatesModule(w->GetJumps())); return true;
    default: return false;
  }
}

bool TStatesImpl::state(IDravoCallContext& c, int id) {
  Ptr<IState> s = selfStatesModule<IState>(c, "IState");
  switch (id) {
    case 1: c.SetValueString(s->GetName()); return true;
    case 2: c.SetValueInteger(s->Code()); return true;
    default: return false;
  }
}

bool TStatesImpl::action(IDravoCallContext& c, int id) {
  Ptr<IAction> a = selfStatesModule<IAction>(c, "IAction");
  switch (id) {
    case 1: c.SetValueString(a->GetName()); return true;
    case 2: c.SetValue(objectStatesModule(a->GetJumps())); return true;
    case 3: c.SetValue(objectStatesModule(a->GetAvailableJumps())); return true;
    case 4: {
      // The list is checked before the action starts, so a wrong argument raises with no document
      // touched by this call.
      Ptr<IList> documents = needStatesModule<IList>(variantArgStatesModule(c, 0), "IList");
      a->MakeMultiple(documents.get());
      return true;
    }
    default: return false;
  }
}

bool TStatesImpl::jump(IDravoCallContext& c, int id) {
  Ptr<IJump> j = selfStatesModule<IJump>(c, "IJump");
  switch (id) {
    case 1: c.SetValueString(j->GetName()); return true;
    case 2: c.SetValue(objectStatesModule(j->GetStartState())); return true;
    case 3: c.SetValue(objectStatesModule(j->GetFinalState())); return true;
    // Availability is asked of the jump at the moment of the call; nothing is cached here.
    case 4: c.SetValueInteger(j->IsAvailable() ? 1 : 0); return true;
    default: return false;
  }
}

// Finds the script type for an object by trying the interfaces in turn. The first match wins, so
// for an object with several of them the order of the tests decides. Null and objects of other
// kinds give 0.
int TStatesImpl::DravoTypeOf(IInterface* object) {
  if (!object) return 0;
  if (dynamic_cast<IStatefulDocument*>(object)) return stDocument;
  if (dynamic_cast<IStateError*>(object)) return stError;
  if (dynamic_cast<IDocContext*>(object)) return stDocContext;
  if (dynamic_cast<IStateWorkflow*>(object)) return stWorkflow;
  if (dynamic_cast<IState*>(object)) return stState;
  if (dynamic_cast<IAction*>(object)) return stAction;
  if (dynamic_cast<IJump*>(object)) return stJump;
  return 0;
}

// Registers the class twice: in the class registry under its class id, and by name as a script
// module. Both factories build a new instance on each call.
void RegisterStatesModule() {
  TClassInfo c;
  c.serverName = "Vozadi";
  c.className = "States";
  c.clsid = kClsidStates;
  c.description = "";
  c.threading = ThreadingModel::Single;
  c.kind = FactoryKind::Plain;
  c.multipleInstances = true;
  // The cast to IDravoModule picks the base through which IInterface is reached. The temporary
  // from Make lives to the end of the expression, so the raw pointer is still valid while the new
  // Ptr is built from it.
  c.create = [] { return Ptr<IInterface>(static_cast<IDravoModule*>(Make<TStatesImpl>().get())); };
  // The record is moved from here and must not be read afterwards.
  ClassRegistry().Register(std::move(c));
  RegisterDravoModuleClass("States", [] { return Ptr<IDravoModule>(Make<TStatesImpl>()); });
}

}  // namespace vt
