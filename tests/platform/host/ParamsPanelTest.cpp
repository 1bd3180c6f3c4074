// The host's parameter panel and its modal-form service: parameters by
// name and place, the named inspector properties and pick lists as the
// inspector shows them, the events fired to advised sinks (by-reference
// values written back, a failing sink's error reaching the caller), the
// user's typing and button through the inspector's rows, and forms made by
// class name or identifier.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/automation/ConnectionPoints.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Forms.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Inspector.h"
#include "platform/host/Dialogs.h"
#include "platform/host/ModalForms.h"
#include "platform/host/ParamsPanel.h"
#include "platform/host/Project.h"

namespace vt {
namespace {

const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// A sink that logs every event and upper-cases the values set.
Ptr<IDispatch> LoggingSink(std::vector<std::string>& log) {
  return NewEventSink(ParamEventsItf(), [&log](DispId id, std::span<AutoVariant> args) {
    auto p = args[0].AsItf<IParam>();
    std::string line = std::to_string(id) + ":" + (p ? p->Get_Name() : "?");
    if (id == peSetValue) {
      const std::string t = args[1].Deref().AsString();
      line += "=" + t;
      if (t == "boom") throw Exception("значение отвергнуто");
      std::string up = t;
      for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      args[1].Deref() = AutoVariant(up);
    } else if (id == peGetResult) {
      args[1].Deref() = AutoVariant("result of " + args[1].Deref().AsString());
    } else if (id == peGetCheckState) {
      args[1].Deref() = AutoVariant(7);
    }
    log.push_back(line);
  });
}

class ParamsPanelTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }
};

TEST_F(ParamsPanelTest, ParametersByNameAndPlace) {
  Ptr<IParamsCollection> panel = NewParamsPanel();
  ASSERT_EQ(panel->Count(), 4);
  const char* host[] = {"СлоиТип", "ТипДатыУнивер", "НачальнаяДата", "КонечнаяДата"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(panel->ParamAt(i)->Get_Name(), host[i]);
  EXPECT_EQ(panel->ParamByName("НачальнаяДата")->Get_EditorKind(), 130);
  EXPECT_EQ(NewParamsPanel(false)->Count(), 0);

  Ptr<IParam> a = panel->InsertParam(1);
  a->Set_Name("Сумма");
  Ptr<IParam> b = panel->InsertParam(99);  // clamped to the end
  b->Set_Name("Последний");
  EXPECT_EQ(a->Get_Index(), 1);
  EXPECT_EQ(b->Get_Index(), 5);
  EXPECT_TRUE(panel->Exists("сумма"));  // names ignore case
  EXPECT_EQ(panel->ParamByName("СУММА"), a);
  a->Set_Value("12");
  EXPECT_EQ(panel->ValueByName("Сумма").AsString(), "12");
  EXPECT_TRUE(panel->ValueByName("Нет").IsNull());
  EXPECT_EQ(a->Get_Collection(), panel);
  panel->DeleteParam("Сумма");
  EXPECT_FALSE(panel->Exists("Сумма"));
  EXPECT_EQ(a->Get_Index(), -1);
  EXPECT_FALSE(a->Get_Collection());
  a->Set_Value("after");  // a deleted parameter is still an object
  EXPECT_EQ(a->Get_Value(), "after");
  EXPECT_THROW(panel->DeleteParam("Сумма"), EParamsPanelError);
  EXPECT_THROW(panel->ParamAt(99), EParamsPanelError);
  EXPECT_EQ(b->Get_Index(), 4);
}

TEST_F(ParamsPanelTest, PropertiesAndPickListsReachTheInspector) {
  Ptr<IParamsCollection> panel = NewParamsPanel(false);
  Ptr<IParam> p = panel->InsertParam(0);
  p->Set_Name("Вид");
  p->Set_Caption("Вид документа");
  p->Set_Level(2);
  p->Set_EditorKind(2);
  p->Set_Property("Options", Variant("+poPickListNames"));
  p->Set_Property("Options", Variant("+poPickListNames"));  // a set keeps one of each
  p->Set_Property("NameStyle", Variant("+fsBold"));
  p->Set_Property("ValueType", Variant(1));
  p->Get_PickList()->Add("Первый=1");
  p->Get_PickList()->Add("Второй=2");
  EXPECT_EQ(p->Get_Property("Options").AsString(), "poPickListNames");
  EXPECT_EQ(p->Get_Property("ValueType").AsInt(), 1);
  EXPECT_TRUE(p->Get_Property("Нет").IsEmpty());
  EXPECT_EQ(p->Get_PickList()->Count(), 2);
  EXPECT_EQ(p->Get_PickList()->Item(1), "Второй=2");
  EXPECT_THROW(p->Get_PickList()->Item(2), EParamsPanelError);
  TProperty* row = panel->Inspector()->Properties().Items(0);
  EXPECT_EQ(row->Tab, "Вид");
  EXPECT_EQ(row->Name, "Вид документа");
  EXPECT_EQ(row->Level, 2);
  EXPECT_EQ(row->PickItems.size(), 2u);
  EXPECT_TRUE(row->Options & poPickListNames);
  EXPECT_EQ(row->ValueKind, 1);
  EXPECT_EQ(row->NameFontStyle, static_cast<unsigned>(fsBold));
  p->Set_Visible(false);
  EXPECT_FALSE(row->Visible);
  p->Set_EditorKind(0);
  EXPECT_TRUE(row->ReadOnly);
  p->Get_PickList()->Clear();
  EXPECT_TRUE(row->PickItems.empty());
  EXPECT_EQ(PickName("a=b=c"), "a");
  EXPECT_EQ(PickValue("a=b=c"), "b=c");
  EXPECT_EQ(PickValue("plain"), "");
}

TEST_F(ParamsPanelTest, EventsGoToAdvisedSinks) {
  Ptr<IParamsCollection> panel = NewParamsPanel(false);
  Ptr<IParam> p = panel->InsertParam(0);
  p->Set_Name("Имя");
  std::vector<std::string> log;
  // Without a sink the values pass as they are.
  p->Set_Value("plain");
  EXPECT_EQ(p->Get_Result(), "plain");
  ConnectSink(p.get(), kParamEventsIid, LoggingSink(log));
  p->Set_Value("abc");
  EXPECT_EQ(p->Get_Value(), "ABC");
  EXPECT_EQ(p->Get_Result(), "result of ABC");
  p->Set_Checked(true);
  EXPECT_TRUE(p->Get_Checked());
  EXPECT_EQ(p->GetCheckState(), 7);
  p->EditButtonClick();
  EXPECT_EQ(log, (std::vector<std::string>{"1:Имя=abc", "2:Имя", "4:Имя", "6:Имя", "7:Имя", "3:Имя"}));
  // A sink's failure reaches the caller; the value stays.
  try {
    p->Set_Value("boom");
    FAIL() << "no error";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Description(), "значение отвергнуто");
  }
  EXPECT_EQ(p->Get_Value(), "ABC");
  // What the user types and presses comes through the inspector's row.
  log.clear();
  TProperty* row = panel->Inspector()->Properties().Items(0);
  row->SetValue("typed");
  EXPECT_EQ(row->Value(), "TYPED");
  EXPECT_EQ(p->Get_Value(), "TYPED");
  row->ClickButton();
  EXPECT_EQ(row->GetResult(), "result of TYPED");
  EXPECT_EQ(log.front(), "1:Имя=typed");
  EXPECT_NE(std::find(log.begin(), log.end(), "3:Имя"), log.end());
  // A sink that does not serve the events interface is refused.
  EXPECT_THROW(ConnectSink(p.get(), kParamEventsIid, Ptr<IInterface>(NewParamsPanel(false))), EOleException);
}

TEST_F(ParamsPanelTest, ModalFormsByClassNameOrIdentifier) {
  Ptr<IProject> project = NewEmptyProject();
  OfferModalForms(*project);
  Ptr<IModalFormX> forms = project->GetServiceAs<IModalFormX>(kModalFormService);
  ASSERT_TRUE(forms);
  // The layer handbook is a form of the layer-administration library:
  // without it neither edition's constant names a form.
  EXPECT_THROW(forms->CreateForm(Class_fLayerHandbook_Tolvar), EModalFormError);
  EXPECT_THROW(forms->CreateForm(Class_fLayerHandbook_Kelv), EModalFormError);
  // The user handbook: its users are read on Refresh (or action 1).
  Ptr<IModalForm> users = forms->CreateForm(Class_fUserHandbook_Tolvar);
  Ptr<IModalForm> byName = forms->CreateFormByName("fUserHandbook_Tolvar");
  EXPECT_EQ(users->Form()->Name(), "fUserHandbook_Tolvar");
  EXPECT_EQ(byName->Form()->Name(), "fUserHandbook_Tolvar");
  ASSERT_TRUE(users->DataSet("ssCaption"));
  EXPECT_FALSE(users->DataSet("ssCaption")->Active());
  EXPECT_FALSE(users->DataSet("ssDetail"));
  EXPECT_THROW(users->Refresh(), EModalFormError);
  EXPECT_THROW(users->PerformAction(1, 0), EModalFormError);
  EXPECT_THROW(forms->CreateFormByName("fNoSuchForm"), EModalFormError);
  EXPECT_THROW(forms->CreateForm(TGuid::Parse("{00000000-0000-0000-0000-000000000001}")), EModalFormError);
  // Shown through the dialog service; the hook sees the form first.
  std::string seen;
  forms->SetBeforeShow([&](IModalForm& f) { seen = f.Caption(); });
  Ptr<IModalForm> f = forms->CreateForm(Class_fUserHandbook_Tolvar);
  f->SetCaption("Выбор");
  // The form reads its users before it shows: without a database that is
  // an error, after the hook has seen the form.
  EXPECT_THROW(f->ShowModal(), EModalFormError);
  EXPECT_EQ(seen, "Выбор");
  project->SetService(kModalFormService, nullptr);
}

}  // namespace
}  // namespace vt
