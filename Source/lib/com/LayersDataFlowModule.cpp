/*
 * Gives scripts the layers manager as an object and runs its transaction, statement, table and
 * lock methods on a connection chosen per call. A script first calls the global function (type
 * code 0) to get the manager, then calls methods on that object under kVetritsaType.
 * LayersDataFlowDeclaration names the ids on which InvokeMethod and setProperty dispatch, so the
 * table and the dispatch must change together. The connection is looked up anew by GetQueryManager
 * in each call, so the module holds no connection state of its own.
 */
#include "lib/com/LayersDataFlowModule.h"

#include "lib/foundation/LayerDataAccessItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/HostAdapters.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/QueryManager.h"
#include "platform/host/HostQueryManager.h"
#include "platform/host/Project.h"
#include "platform/servers/AppServer.h"
#include "platform/servers/OleQueryManager.h"

namespace vt {

namespace {
constexpr int ILayersDataFlowModule = dtInteger, SLayersDataFlowModule = dtString, OLayersDataFlowModule = dtObject;
// First line of the error for a refused lock; InvokeMethod adds the database's own text after a
// line break, so the script sees both.
constexpr const char* kLockedMessage = "Одна или несколько записей уже заблокированы для изменения другим пользователем";

// The object of a call arrives untyped, so the cast proves that it is the manager; a nil object or
// one of another class raises here, before a method touches it.
TLayersManager& managerOf(IDravoCallContext& c) {
  auto* m = dynamic_cast<TLayersManager*>(c.SelfObject());
  if (!m) throw EIntfCastError("LayersDataFlow", "", "объект не является менеджером слоёв (Ветрица)");
  return *m;
}
}  // namespace

// The first number of a method is its id, not its position: 6 and 5 stand before 3, so a new
// method needs an unused number wherever its row goes. Brackets in an argument's name mark it as
// optional and agree with DravoArgCounts, as in (1, 2) for a statement with an optional alias.
const std::vector<TDravoTypeRow>& LayersDataFlowDeclaration() {
  static const std::vector<TDravoTypeRow> d = {
      {"", 0, -1, {{1, "ПолучитьВетрицу", kVetritsaType, 0, {}}}},
      {"Ветрица",
       kVetritsaType,
       -1,
       {
           {1, "НачатьИзменения", ILayersDataFlowModule, DravoArgCounts(0, 1), {{"[АлиасПодключения]", SLayersDataFlowModule}}},
           {2, "ЗавершитьИзменения", ILayersDataFlowModule, DravoArgCounts(0, 1), {{"[АлиасПодключения]", SLayersDataFlowModule}}},
           {6, "ОтменитьИзменения", ILayersDataFlowModule, DravoArgCounts(0, 1), {{"[АлиасПодключения]", SLayersDataFlowModule}}},
           {5, "ЕстьОшибкиВТранзакции", ILayersDataFlowModule, DravoArgCounts(0, 1), {{"[АлиасПодключения]", SLayersDataFlowModule}}, dravoAssignable},
           {3, "ОработатьЗапрос", ILayersDataFlowModule, DravoArgCounts(1, 2), {{"ТекстЗапроса", SLayersDataFlowModule}, {"[АлиасПодключения]", SLayersDataFlowModule}}},
           {4, "СоздатьТаблицу", OLayersDataFlowModule, DravoArgCounts(0, 1), {{"[АлиасПодключения]", SLayersDataFlowModule}}},
           {7, "ЗаблокироватьЗаписи", OLayersDataFlowModule, DravoArgCounts(2, 3),
            {{"ТаблицаБД", SLayersDataFlowModule}, {"ПереченьID", SLayersDataFlowModule}, {"[АлиасПодключения]", SLayersDataFlowModule}}},
       }},
  };
  return d;
}

void TLayersTransactionsManagerImpl::RegIdentifiers(IDravoRegistrar& registrar) {
  DeclareDravoTypes(registrar, LayersDataFlowDeclaration());
}

// An alias counts as passed when argCount > aliasIndex: with aliasIndex 1 and one argument, 1 > 1
// is false and the parameter is not read. An alias that names no database raises instead of
// falling back to the project's connection.
TImplQueryManager& TLayersTransactionsManagerImpl::GetQueryManager(TLayersManager& manager, IDravoCallContext& c,
                                                                   int argCount, int aliasIndex) {
  Ptr<IInterface> qm;
  const std::string alias = argCount > aliasIndex ? c.ParamAsString(aliasIndex) : std::string();
  if (!alias.empty()) {
    ILayerDataAccess* access = manager.GetDataAccess(alias);
    if (!access) throw Exception("Не удалось получить объект доступа к БД для подключения " + alias);
    qm = access->GetQueryManager();
  } else {
    qm = manager.GetQueryManager();
  }
  // A nil manager and one of another class end in the same error. The result is a plain reference
  // and qm gives up its count on return, so a caller that needs the object longer takes its own
  // count, as method 4 does.
  auto* result = dynamic_cast<TImplQueryManager*>(qm.get());
  if (!result) throw Exception("Отсутствует объект менеджера запросов");
  return *result;
}

// False means that the id or type is not handled here; failures raise. Type code 0 is answered
// before CheckObjectExist because the script has no object yet at that point.
bool TLayersTransactionsManagerImpl::InvokeMethod(IDravoCallContext& c, int id, int typeCode, int argCount) {
  if (typeCode == 0) {
    if (id != 1) return false;
    Ptr<TLayersManager> manager = GetLayersManager();
    c.SetValueObject(manager.get());
    return true;
  }
  CheckObjectExist(c, id, typeCode);
  if (typeCode != kVetritsaType) return false;
  TLayersManager& manager = managerOf(c);
  switch (id) {
    case 1: c.SetValue(Variant(GetQueryManager(manager, c, argCount, 0).BeginUpdates())); return true;
    case 2: c.SetValue(Variant(GetQueryManager(manager, c, argCount, 0).EndUpdates())); return true;
    case 6:
      GetQueryManager(manager, c, argCount, 0).Rollback();
      c.SetValue(Variant(true));
      return true;
    // Answered as 1 or 0 to fit the integer type in the declaration.
    case 5: c.SetValueInteger(GetQueryManager(manager, c, argCount, 0).GetUpdateError() ? 1 : 0); return true;
    case 3: {
      TImplQueryManager& qm = GetQueryManager(manager, c, argCount, 1);
      // The query manager outlives the call, so parameters set on it earlier are cleared before
      // this statement runs. Argument 0 is the text here, which moves the alias to index 1.
      qm.ResetParams();
      c.SetValue(Variant(qm.ProcessQuery(false, c.ParamAsString(0))));
      return true;
    }
    case 4: {
      TImplQueryManager& qm = GetQueryManager(manager, c, argCount, 0);
      // The table goes out unopened and without fields; only its connection is set.
      auto data = Make<TStaticSet>();
      data->SetQueryManager(Ptr<IInterface>(&qm));
      Ptr<IProject> project = manager.Project();
      c.SetValue(Variant(Ptr<IInterface>(NewDataSetAdapter(data, nullptr, true, Ptr<IInterface>(project)))));
      return true;
    }
    case 7: {
      // Locking is a service of the server behind the connection, so the kind of query manager
      // decides where to ask for it. The number ending the error tells which test failed: 1 for
      // another kind of connection, 2 or 3 for a known kind whose server has no IRecordLocker.
      TImplQueryManager& qm = GetQueryManager(manager, c, argCount, 2);
      Ptr<IRecordLocker> locker;
      if (auto* ole = dynamic_cast<TOleQueryManager*>(&qm)) {
        locker = Query<IRecordLocker>(ole->Server());
        if (!locker) throw Exception("Тип подключения не поддерживает данный метод (3)");
      } else if (auto* midas = dynamic_cast<TMidasQueryManager*>(&qm)) {
        locker = Query<IRecordLocker>(midas->AppServer());
        if (!locker) throw Exception("Тип подключения не поддерживает данный метод (2)");
      } else {
        throw Exception("Тип подключения не поддерживает данный метод (1)");
      }
      try {
        locker->LockRecords(c.ParamAsString(0), c.ParamAsString(1), "ID", "UpdateDate");
      } catch (const EDatabaseError& e) {
        // The database refused the lock. A table or list refused before any
        // statement, or a call outside a transaction, is no lock conflict
        // and passes as it is.
        throw Exception(std::string(kLockedMessage) + "\r\n" + e.what());
      }
      return true;
    }
    default: return false;
  }
}

// Only id 5 can be assigned. Any nonzero value sets the flag, so 1 and -1 act alike, and 0 clears
// it.
bool TLayersTransactionsManagerImpl::setProperty(IDravoCallContext& c, int id, int typeCode, int argCount) {
  if (typeCode == 0) return false;
  CheckObjectExist(c, id, typeCode);
  if (typeCode != kVetritsaType || id != 5) return false;
  // The flag of the connection the assignment names (the project's without
  // an alias).
  GetQueryManager(managerOf(c), c, argCount, 0).SetUpdateError(c.ValueAsInteger() != 0);
  return true;
}

void RegisterLayersDataFlowModule() {
  TClassInfo c;
  c.serverName = "Vozadi";
  c.className = "LayersDataFlow";
  c.clsid = kClsidLayersDataFlow;
  c.description = "";
  c.threading = ThreadingModel::Single;
  c.kind = FactoryKind::Plain;
  c.multipleInstances = true;
  // The temporary from Make lives until the end of the full expression, so the Ptr has taken its
  // own count before the temporary lets go. Each creation gives a new module object.
  c.create = [] { return Ptr<IInterface>(static_cast<IDravoModule*>(Make<TLayersTransactionsManagerImpl>().get())); };
  ClassRegistry().Register(std::move(c));
  RegisterDravoModuleClass("LayersDataFlow", [] { return Ptr<IDravoModule>(Make<TLayersTransactionsManagerImpl>()); });
}

}  // namespace vt
