/*
 * Exercises the script executor through its interface: native routines are registered under a path
 * or a bare name, a script and an argument array are chosen, and Run or Exec calls the matching
 * routine. Arguments travel both ways, so a routine may answer by its return value, by writing
 * into a slot, or through an object it was handed. The fixture gives each of its tests a new
 * executor with two routines. The same object also offers a journal interface that lists runs and
 * edit requests, and the last test checks that journal alone.
 */
#include <gtest/gtest.h>

#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

class ScriptExecutor : public ::testing::Test {
 protected:
  void SetUp() override {
    exec_ = NewDravoScriptExecutor();
    exec_->RegisterRoutine("Толвар\\Ресурсы\\Макросы\\Сложить", [](Variant& args) {
      // Slots 1 and 2 are the operands and slot 0 takes the answer: {0, 2, 3} becomes {5, 2, 3}.
      Variant sum = args.At(1).AsInt() + args.At(2).AsInt();
      args.SetAt(0, sum);  // the answer also goes back into the arguments
      return sum;
    });
    exec_->RegisterRoutine("Приветствие", [](Variant& args) { return Variant("Привет, " + args.At(0).AsString()); });
  }
  Ptr<IDravoScriptExecutor2> exec_;
};

TEST_F(ScriptExecutor, RunsByFolderAndNameAndHandsBackArguments) {
  exec_->SetParams(Variant::ArrayOf({0, 2, 3}));
  // Letter case differs from the registration in both folder and name, so the lookup must join the
  // two with a backslash and fold Cyrillic case.
  exec_->SetScript("толвар\\РЕСУРСЫ\\Макросы", "сложить");
  // Entry 1 of the table has to equal dravoRunNormal, because the journal check on the first run
  // below compares against that constant.
  EXPECT_EQ(exec_->Run(DravoRunModes[1]).AsInt(), 5);
  EXPECT_EQ(exec_->Result().AsInt(), 5);
  EXPECT_EQ(exec_->GetParams().At(0).AsInt(), 5);

  // A routine registered under the bare name answers any folder.
  exec_->Reset(Variant::ArrayOf({"мир"}));
  exec_->SetScript("Кельв\\Другая папка", "Приветствие");
  EXPECT_EQ(exec_->Run(dravoRunDebug).AsString(), "Привет, мир");
  // Only the name changes here; the arguments given to Reset stay in force, which is why the
  // greeting still finds its word in slot 0.
  exec_->SelectScript("ПРИВЕТСТВИЕ");
  EXPECT_EQ(exec_->Run(dravoRunNormal).AsString(), "Привет, мир");

  auto journal = exec_.as<IDravoScriptJournal>();
  ASSERT_TRUE(journal);
  ASSERT_EQ(journal->Runs().size(), 3u);
  EXPECT_EQ(journal->Runs()[0].mode, dravoRunNormal);
  EXPECT_EQ(journal->Runs()[1].mode, dravoRunDebug);
}

TEST_F(ScriptExecutor, SecondVersionExecutesByFullName) {
  Ptr<IVariables> answers = CoVariables::Create();
  exec_->RegisterRoutine("Толвар\\Заполнить", [](Variant& args) {
    // The answer goes into the collection the test itself holds, so nothing has to be copied back
    // and the returned value can stay empty.
    args.At(1).AsItf<IVariables>()->SetValue("Итог", 42);
    return Variant();
  });
  // Exec takes path and arguments in one call, with no SetScript or SetParams before it.
  exec_->Exec("Толвар\\Заполнить", Variant::ArrayOf({0, Variant(answers)}), 4096);
  EXPECT_EQ(answers->Value("итог").AsInt(), 42);
  EXPECT_EQ(exec_->Exec("Толвар\\Ресурсы\\Макросы\\Сложить", Variant::ArrayOf({0, 1, 1}), 4096).AsInt(), 2);
}

TEST_F(ScriptExecutor, UnknownScriptsAndErrors) {
  exec_->SetScript("Толвар", "Нет");
  try {
    exec_->Run(dravoRunNormal);
    FAIL() << "no error";
  } catch (const EDravoScriptNotFound& e) {
    EXPECT_NE(std::string(e.what()).find("Толвар\\Нет"), std::string::npos) << e.what();
  }
  EXPECT_THROW(exec_->Exec("Нет", Variant(), 4096), EDravoScriptNotFound);
  exec_->Reset(Variant());
  EXPECT_THROW(exec_->Run(dravoRunNormal), EDravoScriptNotFound);  // nothing chosen
  EXPECT_THROW(exec_->EditScript(1), EDravoScriptNotFound);
  exec_->SetScriptText("Сообщить(1)");
  EXPECT_THROW(exec_->Run(dravoRunNormal), EDravoScriptNotFound);  // no text runner

  // The routine's own error reaches the caller unchanged.
  exec_->RegisterRoutine("Сбой", [](Variant&) -> Variant { throw EIllegalArgumentException("Скрипт", "", "ошибка"); });
  EXPECT_THROW(exec_->Exec("Сбой", Variant(), 4096), EIllegalArgumentException);

  EXPECT_TRUE(exec_->UnregisterRoutine("сбой"));
  EXPECT_FALSE(exec_->HasRoutine("Сбой"));
  EXPECT_THROW(exec_->RegisterRoutine(" ", [](Variant&) { return Variant(); }), EIllegalArgumentException);
}

TEST_F(ScriptExecutor, TextScriptsAndEditing) {
  exec_->SetTextRoutine([](const std::string& text, Variant& args) {
    // Slot 1 starts as an empty string and ends as "рез:А+Б".
    args.SetAt(1, Variant("рез:" + text));
    return Variant();
  });
  exec_->SetParams(Variant::ArrayOf({"Поле", ""}));
  exec_->SetScriptText("А+Б");
  exec_->Run(DravoRunModes[1]);
  EXPECT_EQ(exec_->GetParams().At(1).AsString(), "рез:А+Б");

  auto journal = exec_.as<IDravoScriptJournal>();
  std::string edited;
  // The editor gets folder and name apart, while the journal keeps them joined by a backslash.
  journal->SetEditor([&](const std::string& folder, const std::string& name, int how) { edited = folder + "|" + name; });
  exec_->SetScript("Толвар\\Макросы", "Новый");
  exec_->EditScript(1);
  EXPECT_EQ(edited, "Толвар\\Макросы|Новый");
  EXPECT_EQ(journal->EditRequests(), std::vector<std::string>{"Толвар\\Макросы\\Новый"});
}


// Runs noted many at once leave the journal as as many runs noted one by one
// do: the latest runs, the older half dropped whenever it is full.
class TNotingExecutor : public TDravoScriptExecutor {
 public:
  using TDravoScriptExecutor::NoteRun;
};

TEST(ScriptExecutorJournal, RunsNotedManyAtOnceLeaveWhatSingleRunsLeave) {
  Ptr<TNotingExecutor> many = Make<TNotingExecutor>(), single = Make<TNotingExecutor>();
  // Running totals are 1, 999, 1000, 2500, 2500, 2503, 6599 and 7098. The batch of 0 must add
  // nothing, since the single-step loop does not run for it.
  const std::vector<std::pair<std::string, int>> batches = {{"а", 1},  {"б", 998}, {"в", 1},  {"г", 1500},
                                                            {"д", 0},  {"е", 3},   {"ж", 4096}, {"з", 499}};
  int mode = dravoRunNormal;
  for (const auto& [name, count] : batches) {
    SCOPED_TRACE(name);
    many->NoteRun(name, mode, count);
    for (int i = 0; i < count; ++i) single->NoteRun(name, mode);
    // Switching the mode per batch, along with its own name, makes entries kept from the wrong
    // batch show up in the comparison.
    mode = mode == dravoRunNormal ? dravoRunDebug : dravoRunNormal;
    const std::vector<TScriptRun>&a = many->Runs(), &b = single->Runs();
    // Equal sizes must be certain before the loop, which indexes b by the length of a.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
      ASSERT_TRUE(a[i].script == b[i].script && a[i].mode == b[i].mode) << i;
  }
}

}  // namespace
}  // namespace vt
