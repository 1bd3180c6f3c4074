#pragma once
// The demo balancing screen "Демо.ТаблицаБалансировки" over request 8671150
// as the balancing suites open it: an engine on the suite's copy of the demo
// database with the save path, the condition constructor and scripted
// dialogs; the screen made by the object factory; its expenditure manager
// and the manager's operations list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/amendments/TruncBalance.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "support/DemoManagerCase.h"

namespace vt::balancetest {

class TBalancingScreenCase : public layertest::TDemoManagerCase {
 protected:
  // Starts the engine on a copy of templ; the statements run on it first,
  // and the engine is started again to read what they wrote.
  void StartEngine(const std::string& templ, const std::vector<const char*>& sql = {}) {
    EnsureApplication();
    Start(OwnCopy(templ), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
    if (!sql.empty()) {
      for (const char* text : sql) {
        auto qm = manager_->GetQueryManager();
        qm->ResetParams();
        qm->ProcessQuery(false, text);
      }
      Restart();
    }
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
  }
  void TearDown() override {
    if (ui_) ui_->Finalize();
    ui_ = nullptr;
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
    TDemoManagerCase::TearDown();
  }
  // The demo screen for the request; the expenditure manager and its
  // operations list.
  void OpenScreen() {
    requests_ = Layer("РеестрПоправок.ПоправкиКЗакону.Заявки");
    Ptr<IVariables> vars = CoVariables::Create();
    vars->SetValue("$Layer.ИД", Variant(8671150));
    requests_->Open(vars, false);
    Ptr<IParamValues> init = NewParams({{"Слой", Variant(Ptr<IInterface>(requests_))}});
    ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IUserInterface>("Демо.ТаблицаБалансировки", ui_, init.get()));
    man_ = Query<ITruncBalanceManItf>(ui_->Get_PropertyValue("Расходы").AsInterface());
    ASSERT_TRUE(man_);
    list_ = man_->Get_OpersList();
    ASSERT_TRUE(list_ && list_->GetData());
  }

  Ptr<IUserInterface> ui_;
  Ptr<ILayer> requests_, list_;
  Ptr<ITruncBalanceManItf> man_;
};

}  // namespace vt::balancetest
