/*
 * Exercises the project object, which hands out the host's services, and some of the services it
 * carries. The tests check which services a new project has and which stay null, how services are
 * replaced or removed by name, and how the current user follows the installed rights object. The
 * rights object and the identifier generators are also tested on their own. An empty project still
 * answers with dialogs, taken from the process-wide service.
 */
#include <gtest/gtest.h>

#include "platform/host/Dialogs.h"
#include "platform/host/IniFile.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

TEST(Project, DefaultsAndServices) {
  Ptr<IProject> p = NewProject();
  EXPECT_TRUE(p->Registry());
  EXPECT_TRUE(p->IniFile());
  EXPECT_TRUE(p->ScriptExecutor().as<IDravoScriptExecutor2>());
  EXPECT_TRUE(p->Dialogs());
  EXPECT_FALSE(p->Alerts());
  EXPECT_FALSE(p->Generator());
  EXPECT_FALSE(p->QueryManager());
  EXPECT_FALSE(p->RightInfo());
  EXPECT_EQ(p->CurrentUserLogin(), "");
  EXPECT_EQ(p->CurrentUserID(), 0);
  // The default is -1, so a project without a chosen budget can be told from one whose budget is
  // 0.
  EXPECT_EQ(p->CurrentBudget(), -1);
  EXPECT_EQ(p->DatabaseKind(), 0);

  Ptr<IProject> empty = NewEmptyProject();
  EXPECT_FALSE(empty->Registry());
  EXPECT_FALSE(empty->ScriptExecutor());

  // The query manager is any object; the project only holds it.
  Ptr<IVariables> qm = CoVariables::Create();
  p->SetQueryManager(Ptr<IInterface>(qm));
  // Compares addresses: the project must return the very object it was given, not a wrapper.
  EXPECT_EQ(p->QueryManager().get(), static_cast<IInterface*>(qm.get()));
  p->SetService("МодальныеФормы", Ptr<IInterface>(qm));
  // Service names ignore case, Cyrillic included; setting null below removes the service.
  EXPECT_TRUE(p->GetServiceAs<IVariables>("модальныеформы"));
  p->SetService("МодальныеФормы", nullptr);
  EXPECT_FALSE(p->GetService("МодальныеФормы"));
  p->SetCurrentBudget(17);
  EXPECT_EQ(p->CurrentBudget(), 17);
}

TEST(Project, RightInfoOfTheCurrentUser) {
  Ptr<IProject> p = NewProject();
  Ptr<IRightInfoSetup> r = NewRightInfo("ivanov", 12);
  r->SetGroups({"Экономисты"});
  p->SetRightInfo(Ptr<IRightInfo>(r));
  EXPECT_EQ(p->CurrentUserLogin(), "ivanov");
  EXPECT_EQ(p->CurrentUserID(), 12);
  EXPECT_FALSE(r->IsAdmin());
  EXPECT_EQ(r->Groups(), std::vector<std::string>{"Экономисты"});

  EXPECT_FALSE(r->CheckRight(4, Variant::Null(), 0, 13000000, 0));
  // Grants right 4 on class 13000000 for record 5 only. CheckRight takes the record before the
  // class, the reverse of Grant.
  r->Grant(4, 13000000, 5);
  EXPECT_TRUE(r->CheckRight(4, Variant::Null(), 5, 13000000, 0));
  EXPECT_FALSE(r->CheckRight(4, Variant::Null(), 6, 13000000, 0));
  EXPECT_FALSE(r->CheckRight(4, Variant::Null(), 0, 13000000, 0));  // one record is not the class
  // Without a record the grant covers the whole class, so record 6 now passes.
  r->Grant(4, 13000000);
  EXPECT_TRUE(r->CheckRight(4, Variant::Null(), 6, 13000000, 0));
  r->Revoke(4, 13000000);
  EXPECT_FALSE(r->CheckRight(4, Variant::Null(), 6, 13000000, 0));
  r->SetAdmin(true);
  EXPECT_TRUE(r->CheckRight(9, Variant::Null(), 1, 1, 0));
  // An installed check replaces the built-in rules, administrator included: it allows right 1
  // only, so right 9 is refused.
  r->SetRightCheck([](int right, const Variant&, std::int64_t, std::int64_t, int) { return right == 1; });
  EXPECT_FALSE(r->CheckRight(9, Variant::Null(), 1, 1, 0));
}

TEST(Project, Generators) {
  // The start value counts as already used: the first call gives 101, and the next, for three
  // numbers, ends in 104.
  Ptr<IGEN> g = NewMemoryGenerator(100);
  Variant a = g->Gen("G_Shared", 1);
  ASSERT_TRUE(a.IsArray());
  EXPECT_EQ(a.At(a.ArrayHigh()).AsInt64(), 101);
  Variant b = g->Gen("g_shared", 3);
  EXPECT_EQ(b.ArrayCount(), 3);
  EXPECT_EQ(b.At(b.ArrayHigh()).AsInt64(), 104);
  // Each name has its own counter, so a new name starts at 101 again, while G_Shared and g_shared
  // count as one.
  EXPECT_EQ(g->Gen("Другой", 1).At(0).AsInt64(), 101);
  // A count of zero raises an error instead of returning an empty array.
  EXPECT_THROW(g->Gen("G_Shared", 0), EIllegalArgumentException);

  std::string asked;
  Ptr<IGEN> f = NewGenerator([&](const std::string& name, int count) {
    asked = name;
    return Variant::ArrayOf({Variant(7)});
  });
  EXPECT_EQ(f->Gen("G_Shared", 1).At(0).AsInt(), 7);
  EXPECT_EQ(asked, "G_Shared");
  EXPECT_THROW(NewGenerator(nullptr), EIllegalArgumentException);
}

TEST(Project, DialogsFallBackToTheProcessService) {
  Ptr<IProject> p = NewEmptyProject();
  // Nothing was set on this project, so it passes on the process service itself, not a copy.
  EXPECT_EQ(p->Dialogs().get(), Dialogs().get());
  Ptr<IScriptedDialogs> own = NewScriptedDialogs();
  p->SetDialogs(Ptr<IDialogs>(own));
  own->PushAnswer(mrYes);
  EXPECT_TRUE(p->Dialogs()->Confirm("?"));
  Ptr<IAlertJournal> alerts = NewAlertJournal();
  p->SetAlerts(Ptr<IAlertService>(alerts));
  p->Alerts()->ShowAlert("x", 0, 5000);
  EXPECT_EQ(alerts->Alerts().size(), 1u);
}

}  // namespace
}  // namespace vt
