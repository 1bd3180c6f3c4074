/*
 * Exercises the dialog service that answers message boxes without a user. A reply comes first from
 * a queue of pushed answers, then from a callback, and last from a cautious choice worked out from
 * the offered buttons; the tests read the outcome back from a journal. One test uses the
 * process-wide service and keyboard state, which FreeGlobalVars returns to a fresh state. Alerts
 * are collected in a separate journal.
 */
#include <gtest/gtest.h>

#include "platform/core/GlobalState.h"
#include "platform/host/Dialogs.h"

namespace vt {
namespace {

TEST(Dialogs, SafeAnswerWithoutScript) {
  // A lone button is its own answer, so mbYes alone gives mrYes. With several, a cancelling or
  // declining one wins; mbYes with mbYesToAll offers neither, and the result is mrCancel although
  // no such button was shown.
  struct {
    unsigned buttons;
    int answer;
  } cases[] = {
      {mbYesNoCancel, mrCancel}, {mbYesNo, mrNo},   {mbOKCancel, mrCancel}, {mbAbort | mbRetry | mbIgnore, mrAbort},
      {mbOK, mrOk},              {mbYes, mrYes},     {mbRetry, mrRetry},     {mbYes | mbYesToAll, mrCancel},
      {mbYes | mbNoToAll, mrNoToAll},
  };
  for (auto& c : cases) EXPECT_EQ(SafeAnswer(c.buttons), c.answer) << c.buttons;

  Ptr<IScriptedDialogs> d = NewScriptedDialogs();
  EXPECT_FALSE(d->Confirm("Удалить запись?"));
  EXPECT_EQ(d->MessageDlg("Сохранить?", TMsgDlgType::Confirmation, mbYesNoCancel), mrCancel);
  ASSERT_EQ(d->Journal().size(), 2u);
  EXPECT_EQ(d->Journal()[0].text, "Удалить запись?");
  EXPECT_EQ(d->Journal()[0].answer, mrNo);
  EXPECT_FALSE(d->Journal()[0].scripted);
}

TEST(Dialogs, ScriptedAnswersInOrderThenAnswererThenSafe) {
  Ptr<IScriptedDialogs> d = NewScriptedDialogs();
  d->PushAnswer(mrYes);
  d->PushAnswer(mrNo);
  EXPECT_TRUE(d->Confirm("1"));
  EXPECT_FALSE(d->Confirm("2"));
  EXPECT_EQ(d->PendingAnswers(), 0);
  // The queue is empty by now, so the callback decides; it sees the record with its text before an
  // answer is chosen.
  d->SetAnswerer([](const TDialogRecord& r) { return r.text == "да?" ? mrYes : mrNo; });
  EXPECT_TRUE(d->Confirm("да?"));
  EXPECT_FALSE(d->Confirm("нет?"));
  d->SetAnswerer(nullptr);
  EXPECT_EQ(d->MessageDlg("x", TMsgDlgType::Warning, mbOKCancel), mrCancel);
  EXPECT_TRUE(d->Journal()[0].scripted);
  EXPECT_FALSE(d->Journal().back().scripted);
}

TEST(Dialogs, ScriptedAnswerMustFitTheButtons) {
  Ptr<IScriptedDialogs> d = NewScriptedDialogs();
  // Confirm does not offer OK, so the pushed mrOk raises an error instead of being taken as a yes
  // or a no.
  d->PushAnswer(mrOk);
  EXPECT_THROW(d->Confirm("Удалить?"), EDialogScriptError);
  d->SetAnswerer([](const TDialogRecord&) { return mrRetry; });
  EXPECT_THROW(d->MessageDlg("x", TMsgDlgType::Error, mbYesNo), EDialogScriptError);
  d->Reset();
  // Reset also drops the callback: mrRetry would throw again here, but the safe mrNo comes back.
  EXPECT_EQ(d->MessageDlg("x", TMsgDlgType::Error, mbYesNo), mrNo);
  d->ShowMessage("Готово");
  EXPECT_EQ(d->Journal().back().text, "Готово");
  EXPECT_EQ(d->Journal().back().answer, mrOk);
}

TEST(Dialogs, ProcessServiceAndKeyStateResetWithGlobals) {
  ASSERT_TRUE(ScriptedDialogs());
  ScriptedDialogs()->PushAnswer(mrYes);
  EXPECT_EQ(MessageDlg("Продолжить?", TMsgDlgType::Confirmation, mbYesNo), mrYes);
  ShowMessage("Сообщение");
  EXPECT_EQ(ScriptedDialogs()->Journal().size(), 2u);

  KeyboardState::Set(true, false);
  EXPECT_TRUE(KeyboardState::ShiftDown());
  EXPECT_FALSE(KeyboardState::CtrlDown());

  FreeGlobalVars();
  EXPECT_TRUE(ScriptedDialogs()->Journal().empty());
  EXPECT_FALSE(KeyboardState::ShiftDown());

  Ptr<IScriptedDialogs> own = NewScriptedDialogs();
  SetDialogs(own);
  ShowMessage("в свой");
  EXPECT_EQ(own->Journal().size(), 1u);
  // Drops the test's own service so that later tests in the process do not write into it.
  FreeGlobalVars();
}

TEST(Alerts, JournalKeepsAlerts) {
  Ptr<IAlertJournal> a = NewAlertJournal();
  a->ShowAlert("Поле заблокировано", 0, 5000);
  ASSERT_EQ(a->Alerts().size(), 1u);
  EXPECT_EQ(a->Alerts()[0].message, "Поле заблокировано");
  EXPECT_EQ(a->Alerts()[0].timeMs, 5000);
  a->Clear();
  EXPECT_TRUE(a->Alerts().empty());
}

}  // namespace
}  // namespace vt
