#pragma once
// The demo database with test schemes beside the demo's one, the state
// units of the process registered, and helpers to obtain schemes and make
// documents. Test rows use the identifiers 8899000-8899999.
//
//   "Т.Цепочка":  А -> Б ("АБ", and a second record "АБ2"), Б -> В ("БВ").
//   "Т.Кольцо":   1 -> 2 -> 3 -> 1.
//   "Т.Двое":     two states, no jump.
//   "Т.Действия": С1 -> С2 "Первый", С2 -> С3 "Второй", С1 -> С3 "Прямой",
//                 С3 -> С4 "Последний"; per-layer objects of "Первый" for
//                 "Т.СлойА" and "Т.СлойБ"; actions in button order
//                 "Развилка" (Первый, Прямой), "Пустое" (no link),
//                 "Вперёд" (Первый, Второй), "Чужое" (a jump of
//                 "Т.Цепочка", and Последний). Handler connections: the
//                 controller "Т.Журнал.Переход" at "ДоПерехода" of
//                 "Первый", "Т.Журнал.СлойА" and "Т.Журнал.СлойБ" at
//                 "ДоПерехода" of its per-layer objects, "Т.Журнал.Действие"
//                 at "ДоДействия" of "Вперёд".
//   Faulty schemes: "Т.ЧужоеСостояние" (a jump to a state of
//   "Т.Цепочка"), "Т.НетСостояния" (a jump to a missing state),
//   "Т.НетСвязиСлоя" (a per-layer record of a missing layer link),
//   "Т.БитоеДействие" (an action linked to a missing jump).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../controllers/DemoDbSuite.h"
#include "../platform/itf/ItfTestSupport.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/StateItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/workflow/NotadexSupport.h"
#include "lib/workflow/LockDefs.h"
#include "lib/workflow/StateDefs.h"
#include "lib/workflow/StateWorkflow.h"
#include "lib/workflow/StatefulDocuments.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"

namespace vt::wftest {

// State codes of the test schemes.
inline constexpr int kA = 8899111, kB = 8899112, kC = 8899113;
inline constexpr int kS1 = 8899161, kS2 = 8899162, kS3 = 8899163, kS4 = 8899164;
// The demo scheme.
inline constexpr const char* kDemoScheme = "Демо.СогласованиеЗаявок";
inline constexpr int kDraft = 8890201, kReview = 8890202, kApproved = 8890203, kRejected = 8890204;

// What the journal controllers saw: "tag:class:state" per call.
inline std::vector<std::string>& Journal() {
  static std::vector<std::string> log;
  return log;
}

class WorkflowDbSuite : public demotest::DemoDbSuite {
 protected:
  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    for (const std::string& sql : TestRows()) Exec(sql);
    // The demo's signatures on the requests' jumps need a signature
    // database and keys: their own suite connects them, the others move
    // requests without.
    Exec("DELETE FROM LayerData WHERE ID = 8755010");
  }

  void SetUp() override {
    eds::SharedSignDocument()->Disconnect();
    // The state units are part of the process: their routines run at
    // start-up (the locks' too, for the lock descriptions of jumps).
    SetModuleInitRoutine("uStateDef", &InitModule_uStateDef);
    SetModuleInitRoutine("uStateForLayers", &InitModule_uStateForLayers);
    SetModuleInitRoutine("ULocks", &InitModule_ULocks);
    // Layers are saved: the save builders and the update run.
    InstallLayerSaveAccess();
    SetModuleInitRoutine("uLayerDataAccess", &InitModule_uLayerDataAccess);
    DemoDbSuite::SetUp();
    Journal().clear();
    for (const char* tag : {"Переход", "СлойА", "СлойБ", "Действие"})
      RegisterController(std::string("Т.Журнал.") + tag, test::Func([tag](IParamValues* p) {
                           std::string line = tag;
                           if (auto d = p->Get_Value(kWfDocumentParam).AsItf<IStatefulDocument>())
                             line += ":" + d->GetDocClassName() + ":" + std::to_string(d->GetState());
                           if (auto docs = p->Get_Value(kWfDocumentsParam).AsItf<IList>())
                             line += ":" + std::to_string(docs->Count());
                           Journal().push_back(line);
                         }));
  }
  void TearDown() override {
    Journal().clear();
    DemoDbSuite::TearDown();
  }

  // A new scheme object by name through "System.Workflows".
  static Ptr<IStateWorkflow> Scheme(const std::string& name) { return GetStateWorkflow(name); }
  static TStateWorkflow& Own(const Ptr<IStateWorkflow>& scheme) { return *dynamic_cast<TStateWorkflow*>(scheme.get()); }

  static Ptr<IStatefulDocument> Doc(const std::string& docClass, int state) {
    return Ptr<IStatefulDocument>(Make<TMemoryLayerStatefulDocument>(docClass, state));
  }
  static Ptr<IList> ListOf(std::initializer_list<Ptr<IStatefulDocument>> docs) {
    auto list = Make<TArrayList>();
    for (const auto& d : docs) list->Add(Variant(static_cast<IInterface*>(d.get())));
    return Ptr<IList>(list);
  }
  static Ptr<IJump> JumpNamed(const Ptr<IStateWorkflow>& scheme, const std::string& name) {
    Ptr<IList> jumps = scheme->GetJumps();
    for (int i = 0; i < jumps->Count(); ++i)
      if (auto j = jumps->Get(i).AsItf<IJump>(); j && j->GetName() == name) return j;
    return nullptr;
  }
  static std::vector<std::string> Names(const Ptr<IList>& list) {
    std::vector<std::string> out;
    for (int i = 0; list && i < list->Count(); ++i) {
      const Variant v = list->Get(i);
      if (auto j = v.AsItf<IJump>()) out.push_back(j->GetName());
      else if (auto a = v.AsItf<IAction>()) out.push_back(a->GetName());
      else if (auto s = v.AsItf<IState>()) out.push_back(s->GetName());
      else out.push_back("?");
    }
    return out;
  }
  static std::string MessageOf(const std::function<void()>& run) {
    try {
      run();
    } catch (const EBaseException& e) {
      return e.BareMessage();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no failure)";
  }
  // Connects a function to an event of an evented object.
  static void On(IInterface* target, const std::string& event, std::function<void(IParamValues*)> fn) {
    Query<IConnectionPoints>(target)->ConnectController(event, test::Func(std::move(fn)));
  }

 private:
  static std::vector<std::string> TestRows() {
    std::vector<std::string> rows;
    auto scheme = [&](int id, const char* name) {
      rows.push_back("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (" + std::to_string(id) +
                     ", 8890000, " + std::to_string(id) + ", '" + name + "')");
    };
    auto state = [&](int id, int schemeId, const char* name) {
      rows.push_back("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01) VALUES (" +
                     std::to_string(id) + ", 8890010, " + std::to_string(id) + ", " + std::to_string(schemeId) + ", '" +
                     name + "', 'Картинка" + name + "')");
    };
    auto jump = [&](int id, int from, int to, int schemeId, const char* name) {
      rows.push_back(
          "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00) VALUES (" +
          std::to_string(id) + ", 8890020, " + std::to_string(id) + ", " + std::to_string(from) + ", " +
          std::to_string(to) + ", " + std::to_string(schemeId) + ", '" + name + "')");
    };
    auto action = [&](int id, int position, int schemeId, const char* name) {
      rows.push_back(
          "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, IntField05, "
          "StrField00, StrField01, StrField02) VALUES (" +
          std::to_string(id) + ", 8890040, " + std::to_string(id) + ", " + std::to_string(position) + ", 0, 0, 0, " +
          std::to_string(schemeId) + ", '" + name + "', 'Примечание " + name + "', 'Иконка" + name + "')");
    };
    auto link = [&](int id, int actionId, int jumpId) {
      rows.push_back("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (" + std::to_string(id) +
                     ", 8890050, " + std::to_string(actionId) + ", " + std::to_string(jumpId) + ")");
    };
    auto inLayer = [&](int id, int schemeId, const char* alias) {
      rows.push_back("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01) VALUES (" +
                     std::to_string(id) + ", 8890030, " + std::to_string(id) + ", " + std::to_string(schemeId) + ", '" +
                     alias + "', 'DocStateRef')");
    };
    auto jumpForLayer = [&](int id, int linkId, int jumpId) {
      rows.push_back("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02) VALUES (" +
                     std::to_string(id) + ", 8890060, " + std::to_string(id) + ", " + std::to_string(linkId) + ", " +
                     std::to_string(jumpId) + ")");
    };
    auto lockOnJump = [&](int id, int lockId, const char* order, int headerId) {
      rows.push_back("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03) VALUES (" +
                     std::to_string(id) + ", 8890070, " + std::to_string(id) + ", " + std::to_string(lockId) + ", " +
                     order + ", " + std::to_string(headerId) + ")");
    };
    auto controller = [&](int id, const char* name) {
      rows.push_back("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02) VALUES (" +
                     std::to_string(id) + ", 99000300, " + std::to_string(id) + ", '" + name + "', 0, 0)");
    };
    auto connect = [&](int id, int headerId, const char* event, int controllerId) {
      rows.push_back(
          "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02) VALUES (" +
          std::to_string(id) + ", 8150000, " + std::to_string(id) + ", " + std::to_string(headerId) + ", '', '" +
          event + "', " + std::to_string(controllerId) + ")");
    };

    scheme(8899101, "Т.Цепочка");
    state(kA, 8899101, "А");
    state(kB, 8899101, "Б");
    state(kC, 8899101, "В");
    jump(8899121, kA, kB, 8899101, "АБ");
    jump(8899122, kB, kC, 8899101, "БВ");
    jump(8899123, kA, kB, 8899101, "АБ2");

    scheme(8899102, "Т.Кольцо");
    state(8899131, 8899102, "1");
    state(8899132, 8899102, "2");
    state(8899133, 8899102, "3");
    jump(8899141, 8899131, 8899132, 8899102, "12");
    jump(8899142, 8899132, 8899133, 8899102, "23");
    jump(8899143, 8899133, 8899131, 8899102, "31");

    scheme(8899103, "Т.Двое");
    state(8899151, 8899103, "Один");
    state(8899152, 8899103, "Другой");

    scheme(8899104, "Т.Действия");
    state(kS1, 8899104, "С1");
    state(kS2, 8899104, "С2");
    state(kS3, 8899104, "С3");
    state(kS4, 8899104, "С4");
    jump(8899171, kS1, kS2, 8899104, "Первый");
    jump(8899172, kS2, kS3, 8899104, "Второй");
    jump(8899173, kS1, kS3, 8899104, "Прямой");
    jump(8899174, kS3, kS4, 8899104, "Последний");
    action(8899181, 30, 8899104, "Вперёд");
    action(8899182, 10, 8899104, "Развилка");
    action(8899183, 20, 8899104, "Пустое");
    action(8899184, 40, 8899104, "Чужое");
    link(8899185, 8899181, 8899171);
    link(8899186, 8899181, 8899172);
    link(8899187, 8899182, 8899171);
    link(8899188, 8899182, 8899173);
    link(8899189, 8899184, 8899121);
    link(8899190, 8899184, 8899174);
    inLayer(8899191, 8899104, "Т.СлойА");
    inLayer(8899192, 8899104, "Т.СлойБ");
    jumpForLayer(8899195, 8899191, 8899171);
    jumpForLayer(8899196, 8899192, 8899171);
    lockOnJump(8899261, 8810103, "7", 8899171);
    lockOnJump(8899262, 8819999, "NULL", 8899171);
    lockOnJump(8899263, 8810104, "NULL", 8899171);
    controller(8899301, "Т.Журнал.Переход");
    controller(8899302, "Т.Журнал.СлойА");
    controller(8899303, "Т.Журнал.СлойБ");
    controller(8899304, "Т.Журнал.Действие");
    connect(8899311, 8899171, "ДоПерехода", 8899301);
    connect(8899312, 8899195, "ДоПерехода", 8899302);
    connect(8899313, 8899196, "ДоПерехода", 8899303);
    connect(8899314, 8899181, "ДоДействия", 8899304);

    scheme(8899105, "Т.ЧужоеСостояние");
    state(8899201, 8899105, "Свой");
    jump(8899211, 8899201, kA, 8899105, "Наружу");

    scheme(8899106, "Т.НетСостояния");
    state(8899221, 8899106, "Есть");
    jump(8899231, 8899221, 8899999, 8899106, "Вникуда");

    scheme(8899107, "Т.НетСвязиСлоя");
    state(8899241, 8899107, "П");
    state(8899242, 8899107, "Р");
    jump(8899251, 8899241, 8899242, 8899107, "ПР");
    jumpForLayer(8899255, 8899998, 8899251);

    // Records whose references are missing, outside every scheme.
    jump(8899233, 8899996, 8899221, 0, "БезНачала");
    inLayer(8899193, 8899995, "Т.СлойБезСхемы");
    link(8899283, 8899994, 8899251);
    jumpForLayer(8899256, 8899191, 8899993);

    scheme(8899108, "Т.БитоеДействие");
    state(8899271, 8899108, "Х");
    action(8899281, 10, 8899108, "Битое");
    link(8899282, 8899281, 8899997);
    return rows;
  }
};

}  // namespace vt::wftest
