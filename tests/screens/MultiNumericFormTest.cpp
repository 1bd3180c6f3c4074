// The multi-numeric input dialog: the text it opens with decides the mode,
// OK gives the canonical text of the chosen mode, the dialog service
// answers for the user.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <set>

#include "lib/screens/MultiNumericForm.h"
#include "platform/controls/Controls.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"

namespace vt {
namespace {

// Runs during static initialisation, so the platform is chosen before a test body creates a
// control. The last argument 0 keeps a platform already set in the environment, and the comma
// makes the constant true whatever setenv returns.
const bool kOffscreenMultiNumericFormTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

class MultiNumericForm : public ::testing::Test {
 protected:
  // The scripted answers and the journal live in a service shared by the tests. It is reset on
  // both sides, so a leftover answer or journal entry cannot change what the next test sees.
  void SetUp() override { ScriptedDialogs()->Reset(); }
  void TearDown() override { ScriptedDialogs()->Reset(); }
};

// Walks the set with its own cursor and leaves it at Eof. A caller that works on the current row
// has to position the set again afterwards. An empty set gives an empty text.
std::string Rows(TStaticSet& ds) {
  std::string out;
  for (ds.First(); !ds.Eof(); ds.Next()) out += "[" + ds.FieldByName("Value")->AsString() + "]";
  return out;
}

TEST_F(MultiNumericForm, TheTextDecidesTheModeAndOkGivesTheCanonicalText) {
  // A range also seeds the list with its first bound: "3-7" shows the row [3] but still returns
  // "3-7". Equal bounds collapse, so "4-4" returns "4". Blanks around numbers are dropped, and an
  // empty text is a valid single value that stays empty.
  struct Case {
    const char* text;
    TfMultiNumericForm::TMode mode;
    const char* rows;
    const char* result;
  } cases[] = {
      {"5", TfMultiNumericForm::mdSingle, "", "5"},
      {"3-7", TfMultiNumericForm::mdRange, "[3]", "3-7"},
      {"4-4", TfMultiNumericForm::mdRange, "[4]", "4"},
      {"1, 4,9", TfMultiNumericForm::mdMulti, "[1][4][9]", "1,4,9"},
      {"", TfMultiNumericForm::mdSingle, "", ""},
      {" 12 ", TfMultiNumericForm::mdSingle, "", "12"},
  };
  for (const auto& c : cases) {
    TfMultiNumericForm form;
    std::string text = c.text;
    TfMultiNumericForm::TMode seen{};
    std::string rows;
    // The answerer runs while the form is open, after EditValue has parsed the text and before OK
    // is handled. The mode and the rows are therefore those the text produced, not those left
    // after closing.
    ScriptedDialogs()->SetAnswerer([&](const TDialogRecord&) {
      seen = form.Mode();
      rows = Rows(*form.ssMulti);
      return static_cast<int>(mrOk);
    });
    EXPECT_EQ(form.EditValue(text, {}), mrOk) << c.text;
    EXPECT_EQ(seen, c.mode) << c.text;
    EXPECT_EQ(rows, c.rows) << c.text;
    EXPECT_EQ(text, c.result) << c.text;
  }
}

TEST_F(MultiNumericForm, CancelLeavesTheText) {
  TfMultiNumericForm form;
  std::string text = "3-7";
  // No answer was queued, so the scripted service falls back to Cancel.
  EXPECT_EQ(form.EditValue(text, {}), mrCancel) << "the batch default";
  EXPECT_EQ(text, "3-7");
}

TEST_F(MultiNumericForm, BadTextsFailBeforeTheFormIsShown) {
  struct Case {
    const char* text;
    const char* allowed;  // nullptr: the digits
  } cases[] = {{"1 4", nullptr}, {"a", nullptr}, {"1,x", nullptr}, {"5", "abc"}};
  for (const auto& c : cases) {
    TfMultiNumericForm form;
    TByteSet allowed;
    // An empty set stands for the digits. A given set replaces them instead of adding to them,
    // which is why "5" fails when "abc" is allowed.
    if (c.allowed)
      for (const char* p = c.allowed; *p; ++p) allowed.set(static_cast<unsigned char>(*p));
    std::string text = c.text;
    try {
      form.EditValue(text, allowed);
      // ADD_FAILURE does not leave the function as FAIL would, so the journal and the text are
      // still checked and the remaining cases still run.
      ADD_FAILURE() << c.text;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Неверный формат строки: ") + c.text);
    }
    // The text is parsed before the dialog opens, so a bad one leaves no journal entry and the
    // caller's string is unchanged.
    EXPECT_TRUE(ScriptedDialogs()->Journal().empty()) << "nothing shown";
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(MultiNumericForm, RangeWithoutABoundAsksForTheBoundsAndStays) {
  TfMultiNumericForm form;
  std::string text = "-5";
  // Answers are taken in the order they were pushed. The first presses OK on the form, the missing
  // bound raises the message box, the second closes that box, and the form stays open until the
  // default Cancel ends it.
  ScriptedDialogs()->PushAnswer(mrOk);  // OK on the form
  ScriptedDialogs()->PushAnswer(mrOk);  // the message box
  // Then nothing left: Cancel.
  EXPECT_EQ(form.EditValue(text, {}), mrCancel);
  // Entry 0 is the form and entry 1 the message box. The size is a lower bound because the form,
  // asked again, may add entries of its own.
  ASSERT_GE(ScriptedDialogs()->Journal().size(), 2u);
  EXPECT_EQ(ScriptedDialogs()->Journal()[1].text, "Необходимо задать границы диапазона");
  EXPECT_EQ(text, "-5");
}

TEST_F(MultiNumericForm, UpDownStepsWholeNumbersAboveZeroOnly) {
  // The condition is on the number before the step: 1 may go down to 0, but 0 is not above zero,
  // so even a step up leaves it. "9" going up to "10" shows that the text may grow by a digit.
  struct Case {
    const char* from;
    bool up;
    const char* to;
  } cases[] = {{"5", true, "6"}, {"5", false, "4"}, {"1", false, "0"}, {"0", true, "0"}, {"", true, ""}, {"9", true, "10"}};
  for (const auto& c : cases) {
    TfMultiNumericForm form;
    form.edSingle->SetCaption(c.from);
    form.UpDownButtonClick(form.edSingle, c.up);
    EXPECT_EQ(form.edSingle->Caption(), c.to) << c.from << c.up;
  }
  // A step whose text holds a character outside the set does nothing.
  TfMultiNumericForm form;
  // With '9' as the whole set the start text is valid, but the step would give "10", whose two
  // characters are both outside the set.
  TByteSet nine;
  nine.set('9');
  std::string text = "9";
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord&) {
    // The step is made inside the answerer because the allowed set passed to EditValue applies to
    // the form by then.
    form.UpDownButtonClick(form.edSingle, true);
    return static_cast<int>(mrOk);
  });
  form.EditValue(text, nine);
  EXPECT_EQ(text, "9");
}

TEST_F(MultiNumericForm, ListButtonsWorkInEnumerationModeOnly) {
  TfMultiNumericForm form;
  std::string text = "1,2,3";
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord&) {
    TStaticSet& ds = *form.ssMulti;
    ds.First();
    form.ListUp();  // the first row: nothing
    EXPECT_EQ(Rows(ds), "[1][2][3]");
    ds.First();
    // Swaps 1 and 2 to give [2][1][3]. The cursor follows the moved row, so it stands on record 2.
    form.ListDown();
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Last();
    form.ListDown();  // the last row: nothing
    EXPECT_EQ(Rows(ds), "[2][1][3]");
    ds.Last();
    // Moves 1 above 3 to give [2][3][1], with the cursor again on the moved row. The preceding
    // Last is needed because Rows left the set at its end.
    form.ListUp();
    EXPECT_EQ(ds.RecNo(), 2);
    form.ListAdd();  // an empty row, dropped from the result
    // The first delete takes the empty row just added, the second takes 3, and [2][1] remains.
    form.ListDelete();
    form.ListDelete();
    form.ListAdd();
    // Posts the row ListAdd left in editing, so OK meets a stored empty row and has to skip it.
    ds.Post();
    return static_cast<int>(mrOk);
  });
  EXPECT_EQ(form.EditValue(text, {}), mrOk);
  EXPECT_EQ(text, "2,1");
  // Outside enumeration mode the buttons do nothing.
  TfMultiNumericForm single;
  text = "7";
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord&) {
    single.ListAdd();
    return static_cast<int>(mrOk);
  });
  single.EditValue(text, {});
  EXPECT_EQ(single.ssMulti->RecordCount(), 0);
  EXPECT_EQ(text, "7");
}

TEST_F(MultiNumericForm, ValuesWithCharactersOutsideTheSetAreRefused) {
  TfMultiNumericForm form;
  EXPECT_NO_THROW(form.CheckNewVal(""));
  EXPECT_NO_THROW(form.CheckNewVal("0123"));
  try {
    form.CheckNewVal("1a");
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Значение содержит недопустимые символы");
  }
  // Append opens a new row, since a field can be written only while its set is being edited. The
  // write then meets the same character check as CheckNewVal.
  form.ssMulti->Append();
  EXPECT_THROW(form.ssMulti->FieldByName("Value")->SetAsString("x"), std::exception);
}

TEST_F(MultiNumericForm, ComponentsInTheirOrder) {
  TfMultiNumericForm form;
  EXPECT_EQ(form.Caption(), "Ввод числовых значений");
  EXPECT_EQ(form.Label1->Caption(), "C") << "a Latin capital letter";
  EXPECT_EQ(form.btnOK->Caption(), "ОК") << "Cyrillic";
  EXPECT_EQ(form.btnCancel->ModalResult(), mrCancel);
  const std::string tree = ControlTreeText(&form);
  const char* order[] = {"rbSingle", "edSingle", "Panel1", "rbRange", "Label1", "edRangeFirst", "Label2",
                         "edRangeLast", "Panel2", "rbMulti", "cgMulti", "btnUp", "btnAdd", "btnDel", "btnDown",
                         "Panel3", "btnOK", "btnCancel"};
  std::size_t at = 0;
  // Each search starts where the last name was found, so the names must occur in this order. The
  // blanks around a name keep it from matching part of a longer one.
  for (const char* name : order) {
    const std::size_t found = tree.find(std::string(" ") + name + " ", at);
    ASSERT_NE(found, std::string::npos) << name << " after position " << at << "\n" << tree;
    at = found;
  }
  // Drawn, not one flat colour.
  const std::string png = ::testing::TempDir() + "multi-numeric.png";
  ASSERT_TRUE(form.SaveToPng(png));
  QImage img(QString::fromStdString(png));
  // Every second pixel in both directions is sampled. An image that failed to load has no pixels
  // and gives no colours, so the count below catches that too.
  std::set<QRgb> colours;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) colours.insert(img.pixel(x, y));
  EXPECT_GE(colours.size(), 16u);
  EXPECT_EQ(img.width(), 280);
}

}  // namespace
}  // namespace vt
