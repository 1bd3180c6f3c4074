// The parameter-event handler objects by their ProgIDs, called as the host's
// parameter panel calls them, with parameters of the host's panel.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/com/ParamEventsHandlers.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/foundation/ProjectUtils.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/controls/Controls.h"
#include "platform/core/Exceptions.h"
#include "platform/controls/Forms.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/expr/ClsMasks.h"
#include "platform/host/DbProject.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/ModalForms.h"
#include "platform/host/Registry.h"
#include "platform/host/Project.h"
#include "platform/host/ParamsPanel.h"
#include "platform/servers/OleQueryManager.h"

namespace vt {
namespace {

using vz::IParamEventsHandler;

// Runs during static initialization, before main and so before Qt reads the variable when the
// application object is built. The overwrite argument 0 leaves a platform already set in the
// environment alone; the comma expression just gives the constant a value.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// One demo database serves the whole suite, while each test gets a new panel and opens its project
// on demand. Tests create handlers by ProgID and call them late-bound through Call and ErrorOf, or
// attach them to parameters and let the panel raise the events.
class ParamEventsHandlersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("paramhandlers"); }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }
  void SetUp() override {
    EnsureApplication();
    // Runs before every test, so the registration has to bear being repeated within one process.
    vz::RegisterParamEventsHandlers();
    panel_ = NewParamsPanel(false);
  }
  // Does not reset the process-wide project: a test that calls SetProjectItf has to clear it
  // itself before the project is finalized here.
  void TearDown() override {
    panel_ = nullptr;
    if (project_)
      if (auto o = Query<IObject>(project_)) o->Finalize();
    project_ = nullptr;
  }
  // Opened at the first call and cached, so a handler made by Handler() and the test body work
  // with the same project object. Tests that never ask for it open no database.
  Ptr<IProject> Project() {
    if (!project_) {
      TProjectConfig config;
      config.Database = dbtest::SettingsFor(path_);
      config.UserLogin = "ivanov";
      project_ = OpenDatabaseProject(config);
    }
    return project_;
  }
  // A handler by ProgID, initialized with the demo project.
  Ptr<IDispatch> Handler(const std::string& coclass) {
    Ptr<IDispatch> h = Query<IDispatch>(ClassRegistry().CreateObject("Vozadi." + coclass));
    EXPECT_TRUE(h) << coclass;
    DispCall(h.get(), "Init", {AutoVariant::Unknown(Project().get())});
    return h;
  }
  // Count() as the index appends the parameter behind those already on the panel, so creation
  // order is panel order.
  Ptr<IParam> Param(const std::string& name) {
    Ptr<IParam> p = panel_->InsertParam(panel_->Count());
    p->Set_Name(name);
    return p;
  }
  // Passes value by reference, so a handler can rewrite it, and returns its text after the call.
  // "<empty>" marks a variant still holding nothing, which tells "not written" from "set to an
  // empty string".
  static std::string Call(IDispatch* h, const char* event, IParam* p, AutoVariant& value) {
    DispCall(h, event, {AutoVariant(Query<IDispatch>(Ptr<IInterface>(p))), AutoVariant::ByRef(&value)});
    return value.IsEmpty() ? std::string("<empty>") : value.AsString();
  }
  // Gives the description carried by the late-bound call's exception, or "no error" when the call
  // returns. Exceptions of other classes are not caught and fail the test.
  static std::string ErrorOf(IDispatch* h, const std::string& member, std::vector<AutoVariant> args) {
    try {
      DispCall(h, member, std::move(args));
    } catch (const EOleException& e) {
      return e.Description();
    }
    return "no error";
  }

  static inline std::string path_;
  Ptr<IProject> project_;
  Ptr<IParamsCollection> panel_;
};

TEST_F(ParamEventsHandlersTest, InitBindsTheProjectsQueryManagerOrFails) {
  for (const char* coclass : {"MaskParamEventsHandler", "StrMaskParamEventsHandler", "EnumParamEventsHandler",
                              "PickListValParamEventsHandler", "UserParamEventHandler", "DravoParamEventsHandler"}) {
    SCOPED_TRACE(coclass);
    Ptr<IDispatch> h = Query<IDispatch>(ClassRegistry().CreateObject(std::string("Vozadi.") + coclass));
    ASSERT_TRUE(h);
    EXPECT_TRUE(Query<IParamEventsHandler>(h));
    // An empty variant and a project offering no query manager have to end in the same message,
    // whichever handler class is asked, since Init is common to them.
    const std::string failure = "TParamEventsHandler.Init: Не могу получить интерфейс IQueryManager";
    EXPECT_EQ(ErrorOf(h.get(), "Init", {AutoVariant()}), failure);
    Ptr<IProject> bare = NewEmptyProject();
    EXPECT_EQ(ErrorOf(h.get(), "Init", {AutoVariant::Unknown(bare.get())}), failure);
    // Reuses the object whose Init has just failed twice: a failed Init must not keep a later one
    // from succeeding.
    DispCall(h.get(), "Init", {AutoVariant::Unknown(Project().get())});
    // The query manager is not reached through dispatch here, so the test casts to the
    // implementing class.
    auto* handler = dynamic_cast<vz::TParamEventsHandler*>(h.get());
    ASSERT_TRUE(handler);
    EXPECT_TRUE(dynamic_cast<TOleQueryManager*>(handler->QueryManager()));
    // The base's reading of values: the value text.
    Ptr<IParam> p = Param(std::string("П") + coclass);
    p->Set_Value("x");
    AutoVariant text;
    EXPECT_EQ(Call(h.get(), "OnGetValue", p.get(), text), "x");
    // The fixture finalizes only its own project_, so this one is finalized at the end of each
    // pass.
    if (auto o = Query<IObject>(bare)) o->Finalize();
  }
}

TEST_F(ParamEventsHandlersTest, MaskHandlerFormatsBareNumbersOnly) {
  Ptr<IDispatch> h = Handler("MaskParamEventsHandler");
  Ptr<IParam> p = Param("Код");
  // Digits fill the mask from the right and missing ones become zeros: 10203 is taken as 010203
  // and shown as 01.02.03.
  p->Set_EditMask("99.99.99");
  struct Case {
    const char* typed;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"1.2", "1.2"},            // typed with a point: as typed
      {"10203", "01.02.03"},     // a bare number: by the mask
      {"7", "00.00.07"},
      {"abc", "00.00.00"},       // no number: 0
      {"1;drop", "00.00.00"},
      {"", ""},                  // empty: as typed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new variant for each case, because the call overwrites it through the reference.
    AutoVariant text(std::string(c.typed));
    EXPECT_EQ(Call(h.get(), "OnSetValue", p.get(), text), c.expected);
  }
  // Without a mask nothing is formatted.
  Ptr<IParam> plain = Param("Без");
  AutoVariant text(std::string("12"));
  EXPECT_EQ(Call(h.get(), "OnSetValue", plain.get(), text), "12");

  // The result: the integer of the code; for an empty value what the host passed.
  p->Set_Value("01.02.03");
  // Filled beforehand to show whether the handler writes the result. With a value it does:
  // 01.02.03 loses its points, becomes 010203 and is returned as the number 10203.
  AutoVariant result(std::string("как было"));
  Call(h.get(), "OnGetResult", p.get(), result);
  EXPECT_EQ(result.AsInt(), 10203);
  Ptr<IParam> empty = Param("Пусто");
  // The mask is set but the value is not, so it is the empty value, not a missing mask, that
  // leaves the result untouched.
  empty->Set_EditMask("99.99");
  result = AutoVariant(std::string("как было"));
  EXPECT_EQ(Call(h.get(), "OnGetResult", empty.get(), result), "как было");
}

TEST_F(ParamEventsHandlersTest, StrMaskHandlerTurnsBlanksIntoUnderscores) {
  Ptr<IDispatch> h = Handler("StrMaskParamEventsHandler");
  Ptr<IParam> p = Param("Текст");
  AutoVariant text(std::string(" a b  c "));
  // Blanks are replaced one for one, including the leading, trailing and doubled ones: eight
  // characters go in and eight come out.
  EXPECT_EQ(Call(h.get(), "OnSetValue", p.get(), text), "_a_b__c_");
}

TEST_F(ParamEventsHandlersTest, EnumHandlerChecksExactlyTheNamedMembers) {
  Ptr<IDispatch> h = Handler("EnumParamEventsHandler");
  Ptr<IParam> p = Param("Виды");
  // The part before "=" is the code typed by the user; the member parameter is named after the
  // list parameter, a point and that code, such as "Виды.ab". The code "ab" is there to expose a
  // search by substring, which would check "a" and "b" as well.
  for (const char* item : {"a=Первый", "b=Второй", "c=Третий", "ab=Четвёртый"}) p->Get_PickList()->Add(item);
  int tag = 1;
  for (const char* m : {"a", "b", "c", "ab"}) {
    Ptr<IParam> member = Param(std::string("Виды.") + m);
    // Tags run from 1 to 4 in the order a, b, c, ab; the expected results are lists of these tags,
    // not of codes.
    member->Set_Tag(tag++);
  }
  struct Case {
    const char* typed;
    const char* checked;  // members checked afterwards
    const char* result;
  };
  // All cases use the same parameters, so each also proves that members checked by the case before
  // are unchecked. "b,,x,a" skips the blank and the unknown code and gives "1,2": the result
  // follows the order of the members, not of typing.
  const std::vector<Case> cases = {
      {"a,c", "a c", "1,3"},
      {"ab", "ab", "4"},
      {"b,,x,a", "a b", "1,2"},
      {"", "", ""},
      {"a, c", "a", "1"},  // " c" names no member
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    AutoVariant text(std::string(c.typed));
    // The typed list moves into the members' check marks and the group's own text becomes an empty
    // string.
    EXPECT_EQ(Call(h.get(), "OnSetValue", p.get(), text), "");
    std::string checked;
    for (const char* m : {"a", "b", "c", "ab"})
      if (panel_->ParamByName(std::string("Виды.") + m)->Get_Checked()) checked += (checked.empty() ? "" : " ") + std::string(m);
    EXPECT_EQ(checked, c.checked);
    AutoVariant result;
    // With nothing checked the handler must still write an empty string; an untouched variant
    // would come back as "<empty>".
    EXPECT_EQ(Call(h.get(), "OnGetResult", p.get(), result), c.result[0] ? c.result : "");
  }
}

TEST_F(ParamEventsHandlersTest, PickListHandlerMapsValuesThatEndAnItem) {
  Ptr<IDispatch> h = Handler("PickListValParamEventsHandler");
  Ptr<IParam> p = Param("Признак");
  // A typed value matches an item that ends with "=" and that value. "0" finds "Нет=0" but not
  // "Всего=10", and "b" finds "Формула=a=b", leaving everything before the matched ending,
  // "Формула=a", as the caption.
  for (const char* item : {"Да=1", "Нет=0", "Всего=10", "Формула=a=b"}) p->Get_PickList()->Add(item);
  struct Case {
    const char* typed;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"1", "Да"}, {"0", "Нет"}, {"10", "Всего"}, {"b", "Формула=a"},
      {"5", "5"},                // no item ends with "=5"
      {"Да", "Да"},              // a caption stays
      {"=1", "=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    AutoVariant text(std::string(c.typed));
    EXPECT_EQ(Call(h.get(), "OnSetValue", p.get(), text), c.expected);
  }
  // The way back from caption to value ignores case, for Cyrillic letters too: "ВСЕГО" finds
  // "Всего=10". A caption that is not in the list gives an empty string.
  for (const auto& [value, result] : std::vector<std::pair<const char*, const char*>>{
           {"нет", "0"}, {"ВСЕГО", "10"}, {"Прочее", ""}}) {
    SCOPED_TRACE(value);
    p->Set_Value(value);
    AutoVariant r;
    EXPECT_EQ(Call(h.get(), "OnGetResult", p.get(), r), result);
  }
}

TEST_F(ParamEventsHandlersTest, UserHandlerClearsAndNeedsTheModalForms) {
  Ptr<IDispatch> h = Handler("UserParamEventHandler");
  Ptr<IParam> p = Param("Пользователь");
  // The tag holds the identifier of the chosen user and is what OnGetResult returns; the value
  // holds just the displayed text.
  p->Set_Tag(7);
  AutoVariant r;
  Call(h.get(), "OnGetResult", p.get(), r);
  EXPECT_EQ(r.AsInt(), 7);
  AutoVariant text(std::string("Иванов"));
  // Ordinary text passes through and leaves the tag alone, so typing a name does not choose a
  // user.
  EXPECT_EQ(Call(h.get(), "OnSetValue", p.get(), text), "Иванов");
  EXPECT_EQ(p->Get_Tag(), 7);
  text = AutoVariant(std::string("Очистить"));
  EXPECT_EQ(Call(h.get(), "OnSetValue", p.get(), text), "");
  // -1 stands for "no user": the next OnGetResult replaces even the prefilled "x" with an empty
  // string.
  EXPECT_EQ(p->Get_Tag(), -1);
  r = AutoVariant(std::string("x"));
  EXPECT_EQ(Call(h.get(), "OnGetResult", p.get(), r), "");

  // No modal forms in the project: the error, and the focus is back.
  QLineEdit edit;
  edit.show();
  // QApplication::focusWidget() looks at the active window, so the edit's window is made active
  // before the focus is recorded.
  QApplication::setActiveWindow(&edit);
  edit.setFocus();
  QWidget* before = QApplication::focusWidget();
  EXPECT_EQ(ErrorOf(h.get(), "OnEditButtonClick", {AutoVariant(Query<IDispatch>(Ptr<IInterface>(p)))}),
            "TUserParamEventsHandler.EditButtonClick: Не могу получить IModalFormX");
  EXPECT_EQ(QApplication::focusWidget(), before);
}

TEST_F(ParamEventsHandlersTest, UserHandlerChoosesAUserOfTheHandbook) {
  Ptr<IProject> project = Project();
  // Puts the modal form service into this project; the test above shows the button failing without
  // it.
  OfferModalForms(*project);
  Ptr<IModalFormX> forms = project->GetServiceAs<IModalFormX>(kModalFormService);
  Ptr<IDispatch> h = Handler("UserParamEventHandler");
  Ptr<IParam> p = Param("Пользователь");
  // From here on the parameter's own Set_Value, Get_Result and EditButtonClick go through the
  // handler, without the Call helper.
  p->SetEventsHandler(h);
  p->Set_Value("Очистить");
  EXPECT_EQ(p->Get_Result(), "");
  // The form the handler shows: its caption and the demo's users.
  std::string caption;
  std::vector<std::string> users;
  // Runs inside EditButtonClick, before the form is answered, and writes to locals by reference;
  // it is therefore removed before the later clicks.
  forms->SetBeforeShow([&](IModalForm& f) {
    caption = f.Caption();
    TStaticSet* ss = f.DataSet("ssCaption");
    ASSERT_TRUE(ss && ss->Active());
    users.clear();
    for (ss->First(); !ss->Eof(); ss->Next())
      users.push_back(ss->FieldByName("ID")->AsString() + " " + ss->FieldByName("FullName")->AsString() + "|" +
                      ss->FieldByName("OrgName")->AsString());
    // The loop above leaves the data set at its end. Locate moves it to the row that the OK answer
    // then takes as the choice.
    ASSERT_TRUE(ss->Locate("ID", Variant(8780102)));
  });
  // The answer is queued before the click, because the click shows the form and returns only once
  // it is answered.
  ScriptedDialogs()->PushAnswer(mrOk);
  p->EditButtonClick();
  EXPECT_EQ(caption, "Выбор пользователя");
  // Nothing follows the bar because the organization name is empty for these users.
  EXPECT_EQ(users, (std::vector<std::string>{"8780101 Иванов Иван Иванович|", "8780102 Петров Пётр Петрович|",
                                             "8780103 Сидорова Анна Павловна|"}));
  EXPECT_EQ(p->Get_Value(), "Петров Пётр Петрович");
  EXPECT_EQ(p->Get_Tag(), 8780102);
  EXPECT_EQ(p->Get_Result(), "8780102");
  forms->SetBeforeShow(nullptr);
  // Cancelled: nothing changes.
  ScriptedDialogs()->PushAnswer(mrCancel);
  p->EditButtonClick();
  EXPECT_EQ(p->Get_Tag(), 8780102);
  // A pushed identifier chooses without a window; one of no user is an error
  // and changes nothing.
  DialogPicks::Push(8780103);
  ScriptedDialogs()->PushAnswer(mrOk);
  p->EditButtonClick();
  EXPECT_EQ(p->Get_Value(), "Сидорова Анна Павловна");
  EXPECT_EQ(p->Get_Result(), "8780103");
  DialogPicks::Push(1);
  ScriptedDialogs()->PushAnswer(mrOk);
  try {
    p->EditButtonClick();
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Выбор пользователя: нет пользователя с ID=1"), std::string::npos) << e.what();
  }
  // The failed choice leaves the user of the previous successful one in place.
  EXPECT_EQ(p->Get_Tag(), 8780103);
  // Drops answers and picks that are still queued, so that they cannot answer a dialog of a later
  // test.
  ScriptedDialogs()->Reset();
  DialogPicks::Clear();
  // "Очистить" after a choice: the empty result.
  p->Set_Value("Очистить");
  EXPECT_EQ(p->Get_Value(), "");
  EXPECT_EQ(p->Get_Result(), "");
  // Undoes what the test attached to the parameter and the project before TearDown finalizes the
  // project.
  p->SetEventsHandler(nullptr);
  project->SetService(kModalFormService, nullptr);
}

TEST_F(ParamEventsHandlersTest, ScriptHandlerRefusesPathsOutsideTheMacroRoot) {
  Ptr<IDispatch> h = Handler("DravoParamEventsHandler");
  // Covers a climb at the start, a drive, a rooted path, a climb hidden behind a folder and one
  // behind the root prefix. "Папка\..\..\x" goes one level down and two up, so it ends above the
  // root.
  for (const char* path : {"..\\Чужое", "C:\\Windows", "\\Абсолютный", "Папка\\..\\..\\x", "%root%\\..\\x"}) {
    SCOPED_TRACE(path);
    EXPECT_NE(ErrorOf(h.get(), "InitPath", {AutoVariant(std::string(path))}).find("недопустимый путь сценариев"),
              std::string::npos);
  }
  // Without InitPath (or a refused one) the handler is the base.
  Ptr<IParam> p = Param("Скрипт");
  p->Set_Value("значение");
  AutoVariant text(std::string("набрано"));
  // The refused paths leave no script folder behind: typed text is kept as it is and the result is
  // the parameter's value.
  EXPECT_EQ(Call(h.get(), "OnSetValue", p.get(), text), "набрано");
  AutoVariant r;
  EXPECT_EQ(Call(h.get(), "OnGetResult", p.get(), r), "значение");
}

TEST_F(ParamEventsHandlersTest, ThePanelRoutesAParametersEventsToItsHandler) {
  Ptr<IParam> code = Param("Код");
  code->Set_EditMask("99.99.99");
  code->SetEventsHandler(Handler("MaskParamEventsHandler"));
  // One assignment runs the whole chain: "7" is formatted to "00.00.07" by the set event, and the
  // result event turns that back into 7.
  code->Set_Value("7");
  EXPECT_EQ(code->Get_Value(), "00.00.07");
  EXPECT_EQ(code->Get_Result(), "7");
  Ptr<IParam> sign = Param("Признак");
  for (const char* item : {"Да=1", "Нет=0"}) sign->Get_PickList()->Add(item);
  sign->SetEventsHandler(Handler("PickListValParamEventsHandler"));
  sign->Set_Value("0");
  EXPECT_EQ(sign->Get_Value(), "Нет");
  EXPECT_EQ(sign->Get_Result(), "0");
  // Another parameter keeps its own events.
  Ptr<IParam> other = Param("Прочее");
  other->Set_Value("7");
  EXPECT_EQ(other->Get_Value(), "7");
  // The user handler's failure reaches the one who pressed the button.
  Ptr<IParam> user = Param("Пользователь");
  user->SetEventsHandler(Handler("UserParamEventHandler"));
  try {
    // The project has no modal form service in this test, so the click is bound to fail.
    user->EditButtonClick();
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Не могу получить IModalFormX"), std::string::npos) << e.what();
  }
  user->SetEventsHandler(nullptr);
  // With the handler detached "Очистить" is ordinary text again; its clearing effect belongs to
  // the handler, not to the panel.
  user->Set_Value("Очистить");
  EXPECT_EQ(user->Get_Value(), "Очистить");
}

TEST_F(ParamEventsHandlersTest, ScriptHandlerRunsTheScriptsOfItsFoldersAndPassesTheRest) {
  SetProcessCommandLine("/opt/host/tolvar.exe");
  Ptr<IProject> project = Project();
  // Makes the project the process's own for the script runs; it is cleared again at the end of the
  // test.
  SetProjectItf(project);
  // Only a get-result script below the folder.
  project->Registry()->WriteMacro("Толвар\\Обработчики\\Итоги\\ПолучениеРезультата", "Итог",
                                  "Результат = 'из скрипта: ' + Результат + ' ' + typeof Параметр;");
  // The last folder names the event, here the setting of a value, and the macro in it has a name
  // of its own. InitPath is given the path without the leading "Толвар" and without the event
  // folder.
  project->Registry()->WriteMacro("Толвар\\Обработчики\\Сбой\\УстановкаЗначения", "Сбой",
                                  "throw new Error('значение отвергнуто');");
  Ptr<IDispatch> h = Handler("DravoParamEventsHandler");
  DispCall(h.get(), "InitPath", {AutoVariant(std::string("Обработчики\\Итоги"))});
  Ptr<IParam> p = Param("Скрипт");
  p->Set_Value("значение");
  AutoVariant r;
  // r goes in empty, yet the script reads "значение" from Результат: the base's result is computed
  // first and the script then changes it. The trailing "object" is the typeof of the parameter
  // handed to the script.
  EXPECT_EQ(Call(h.get(), "OnGetResult", p.get(), r), "из скрипта: значение object");
  // The other events pass through.
  AutoVariant text(std::string("набрано"));
  EXPECT_EQ(Call(h.get(), "OnSetValue", p.get(), text), "набрано");
  text = AutoVariant();
  EXPECT_EQ(Call(h.get(), "OnGetValue", p.get(), text), "значение");
  AutoVariant check(1);
  EXPECT_EQ(Call(h.get(), "OnSetCheckState", p.get(), check), "1");
  // A button click without a script for it is no failure.
  EXPECT_EQ(ErrorOf(h.get(), "OnEditButtonClick", {AutoVariant(Query<IDispatch>(Ptr<IInterface>(p)))}), "no error");
  // A script that fails fails the event with its message.
  DispCall(h.get(), "InitPath", {AutoVariant(std::string("%root%\\Обработчики\\Сбой"))});
  // The second InitPath on the same handler has replaced the folder: setting a value passed
  // through before and now meets the failing script. The path with the %root% prefix leads to the
  // same place as one without it.
  text = AutoVariant(std::string("x"));
  EXPECT_NE(ErrorOf(h.get(), "OnSetValue", {AutoVariant(Query<IDispatch>(Ptr<IInterface>(p))), AutoVariant::ByRef(&text)})
                .find("значение отвергнуто"),
            std::string::npos);
  SetProjectItf(nullptr);
}

TEST_F(ParamEventsHandlersTest, TheHostMakesHandlersByProgIdForItsPanel) {
  // A dispatch object that is no handler: a parameter of the panel.
  TClassInfo info;
  info.serverName = "Тест";
  info.className = "НеОбработчик";
  // The object supports dispatch, so it gets past creation and is refused for lacking the handler
  // interface.
  info.create = [] { return Ptr<IInterface>(NewParamsPanel(false)->InsertParam(0)); };
  ClassRegistry().Register(std::move(info));
  struct Case {
    const char* progId;
    const char* path;
    const char* error;  // part of the failure; "" for none
  };
  // An empty path asks for no script folder. A path given to a handler that takes none is an
  // error, not ignored, as the "StrMask" case shows.
  const std::vector<Case> cases = {
      {"Vozadi.MaskParamEventsHandler", "", ""},
      {"Vozadi.DravoParamEventsHandler", "Обработчики\\Итоги", ""},
      {"Vozadi.Нет", "", "не зарегистрирован"},
      {"Тест.НеОбработчик", "", "не является обработчиком событий параметра"},
      {"Vozadi.StrMaskParamEventsHandler", "Обработчики", "не принимает папку сценариев"},
      {"Vozadi.DravoParamEventsHandler", "..\\Чужое", "недопустимый путь сценариев"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progId + std::string(" ") + c.path);
    std::string error;
    Ptr<IDispatch> h;
    try {
      h = NewParamEventsHandler(c.progId, c.path, Project().get());
    } catch (const EOleException& e) {
      // Errors of late-bound calls carry their text in Description(), the host's own in what();
      // both end in one string to be searched.
      error = e.Description();
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (!*c.error) {
      EXPECT_EQ(error, "");
      auto* handler = dynamic_cast<vz::TParamEventsHandler*>(h.get());
      ASSERT_TRUE(handler);
      EXPECT_TRUE(handler->QueryManager());  // Init was called
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  // Without a project Init fails as the handler says.
  try {
    // A null project goes as far as the handler's Init, whose message must come out unchanged.
    NewParamEventsHandler("Vozadi.MaskParamEventsHandler", "", nullptr);
    ADD_FAILURE() << "no error";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Description(), "TParamEventsHandler.Init: Не могу получить интерфейс IQueryManager");
  }
  // The panel keeps the assignments by name, in order; nil removes one.
  Ptr<IParamsHandlers> assigned = Query<IParamsHandlers>(panel_);
  ASSERT_TRUE(assigned);
  Ptr<IDispatch> a = Handler("MaskParamEventsHandler"), b = Handler("StrMaskParamEventsHandler");
  assigned->AssignEventsHandler("Код", a);
  assigned->AssignEventsHandler("Имя", a);
  // Names are compared without case, so this replaces the handler of "Код". The entry keeps its
  // place and its first spelling, and the list still has two entries. The panel has no parameters
  // of these names, so an assignment does not depend on one existing.
  assigned->AssignEventsHandler("КОД", b);
  auto list = assigned->AssignedEventsHandlers();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].first, "Код");
  EXPECT_EQ(list[0].second.get(), b.get());
  assigned->AssignEventsHandler("имя", nullptr);
  EXPECT_EQ(assigned->AssignedEventsHandlers().size(), 1u);
}

TEST_F(ParamEventsHandlersTest, ScriptHandlerFindsItsScriptsInTheProjectOfInit) {
  // No project is the process's yet: InitPath looks in the project given to
  // Init, and leaves the process without one.
  SetProcessCommandLine("/opt/host/tolvar.exe");
  // Project() opens the project without making it the process's own, which is the state the test
  // needs.
  Project()->Registry()->WriteMacro("Толвар\\Обработчики\\Свои\\УстановкаЗначения", "Свой",
                                    "Текст = '[' + Текст + ']';");
  // Holds only if the tests run earlier in this process have cleared the project they set.
  ASSERT_FALSE(GetProjectItf());
  Ptr<IDispatch> h = Handler("DravoParamEventsHandler");
  DispCall(h.get(), "InitPath", {AutoVariant(std::string("Обработчики\\Свои"))});
  EXPECT_FALSE(GetProjectItf());
  // Set after InitPath, once the lookup has been shown not to need it, and before the script is
  // run.
  SetProjectItf(Project());
  Ptr<IParam> p = Param("Скрипт");
  AutoVariant text(std::string("a"));
  // The script's assignment to Текст comes back through the by-reference argument, turning "a"
  // into "[a]".
  EXPECT_EQ(Call(h.get(), "OnSetValue", p.get(), text), "[a]");
  SetProjectItf(nullptr);
}

}  // namespace
}  // namespace vt
