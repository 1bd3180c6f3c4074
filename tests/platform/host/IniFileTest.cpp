/*
 * Exercises the INI reader and writer on real files in a temporary directory. Values are written
 * through one object and read back through a new one, which shows that they reached the disk and
 * not just memory. Beyond the typed reads, the tests pin what a write must preserve: foreign
 * lines, line ends, letter case of names and the file's encoding. The application's own INI file
 * is found from the program path, a process-wide value that FreeGlobalVars resets.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "platform/core/GlobalState.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/IniFile.h"

namespace vt {
namespace {

using IniFile = test::TempDirTest;

// A failed read is reported as a non-fatal failure, so the caller's comparison still runs on
// whatever the string holds.
std::string ReadFile(const std::string& path) {
  std::string s;
  EXPECT_TRUE(ReadWholeFile(path, s));
  return s;
}

TEST_F(IniFile, MissingFileAndNoFileNameGiveDefaults) {
  // An object with an empty file name must behave just like one whose file is absent, so both go
  // through the same checks.
  for (const std::string& name : {Path("нет.ini"), std::string()}) {
    Ptr<IIniFile> ini = NewIniFile(name);
    EXPECT_FALSE(ini->SectionExists(kVozadiIniSection));
    EXPECT_EQ(ini->ReadString("Vozadi", "SenderSaveXML", "умолч"), "умолч");
    EXPECT_EQ(ini->ReadInteger("Vozadi", "X", 42), 42);
    EXPECT_TRUE(ini->ReadBool("Vozadi", "LayerCommitProgress", true));
    EXPECT_DOUBLE_EQ(ini->ReadFloat("Vozadi", "X", 1.5), 1.5);
  }
  EXPECT_TRUE(Files().empty());  // reading creates no file
}

TEST_F(IniFile, RoundTripIgnoresCaseAndKeepsOtherLines) {
  std::string file = Path("prog.ini");
  { std::ofstream(file) << "; заметка\r\n[Other]\r\nA = 1 \r\n\r\n[Vozadi]\r\nShowNaturalKey=1\r\n"; }
  {
    // The inner scope releases the writing object before the file is opened again below.
    Ptr<IIniFile> ini = NewIniFile(file);
    EXPECT_TRUE(ini->ReadBool("vozadi", "shownaturalkey", false));
    EXPECT_EQ(ini->ReadString("OTHER", "a", ""), "1");
    ini->WriteBool("Vozadi", "GatherAllErrors", true);
    ini->WriteString("Vozadi", "Комментарий", "Бюджет 2024");
    // Replaces a value in place: the line "A = 1 " becomes "A=-7", losing its spaces, while the
    // comment and the blank line around it stay.
    ini->WriteInteger("Other", "A", -7);
    ini->WriteFloat("Новая", "K", 2.25);
  }
  Ptr<IIniFile> ini = NewIniFile(file);
  EXPECT_TRUE(ini->ReadBool("Vozadi", "GatherAllErrors", false));
  EXPECT_EQ(ini->ReadString("Vozadi", "комментарий", ""), "Бюджет 2024");
  EXPECT_EQ(ini->ReadInteger("Other", "A", 0), -7);
  EXPECT_DOUBLE_EQ(ini->ReadFloat("новая", "k", 0), 2.25);
  // Names come back in file order and in the spelling first written, although the lookups above
  // ignore case.
  EXPECT_EQ(ini->ReadSections(), (std::vector<std::string>{"Other", "Vozadi", "Новая"}));
  EXPECT_EQ(ini->ReadSection("Vozadi"), (std::vector<std::string>{"ShowNaturalKey", "GatherAllErrors", "Комментарий"}));
  std::string text = ReadFile(file);
  // rfind with position 0 tests for a prefix, so the check covers the start of the file and leaves
  // the later lines free.
  EXPECT_EQ(text.rfind("; заметка\r\n[Other]\r\nA=-7\r\n\r\n[Vozadi]", 0), 0u) << text;

  ini->DeleteKey("Vozadi", "ShowNaturalKey");
  ini->EraseSection("новая");
  // No UpdateFile call is needed before this second object sees the deletions, because saving is
  // automatic by default.
  Ptr<IIniFile> again = NewIniFile(file);
  EXPECT_FALSE(again->ValueExists("Vozadi", "ShowNaturalKey"));
  EXPECT_FALSE(again->SectionExists("Новая"));
}

TEST_F(IniFile, TypedReadsOfTexts) {
  std::string file = Path("t.ini");
  {
    // The stream is a temporary destroyed at the end of the statement, so the file is flushed and
    // closed before it is opened for reading.
    std::ofstream(file) << "[S]\nb1=1\nb0=0\nbt=True\nbn=no\nbx=abc\ni=12\nh=0x1F\nf=1,5\nbad=1x\n";
  }
  Ptr<IIniFile> ini = NewIniFile(file);
  // The key bx holds "abc", which is neither true nor false, so it is tried with both defaults and
  // must return each of them.
  struct BoolCase {
    const char* key;
    bool def, expected;
  } bools[] = {{"b1", false, true}, {"b0", true, false}, {"bt", false, true},
               {"bn", true, false}, {"bx", true, true},  {"bx", false, false}};
  for (auto& c : bools) EXPECT_EQ(ini->ReadBool("S", c.key, c.def), c.expected) << c.key;
  EXPECT_EQ(ini->ReadInteger("S", "i", 0), 12);
  // Hexadecimal text is accepted: 0x1F is 1 * 16 + 15 = 31.
  EXPECT_EQ(ini->ReadInteger("S", "h", 0), 31);
  // The whole text must be a number; "1x" gives the default -1, not the leading 1.
  EXPECT_EQ(ini->ReadInteger("S", "bad", -1), -1);
  // A comma serves as the decimal separator too, so "1,5" reads as 1.5.
  EXPECT_DOUBLE_EQ(ini->ReadFloat("S", "f", 0), 1.5);
}

TEST_F(IniFile, Windows1251FileIsReadAndWrittenBackInItsEncoding) {
  std::string file = Path("ansi.ini");
  // "[Vozadi]\r\nИмя=Тест\r\n" in windows-1251.
  { std::ofstream(file, std::ios::binary) << "[Vozadi]\r\n\xC8\xEC\xFF=\xD2\xE5\xF1\xF2\r\n"; }
  Ptr<IIniFile> ini = NewIniFile(file);
  // Callers see UTF-8 whatever the file holds, and case is ignored for Cyrillic keys as well.
  EXPECT_EQ(ini->ReadString("Vozadi", "имя", ""), "Тест");
  ini->WriteString("Vozadi", "Имя", "Да");
  // The key keeps its bytes and the new value is stored as two single-byte letters, so the file
  // does not turn into a mix of encodings.
  EXPECT_EQ(ReadFile(file), "[Vozadi]\r\n\xC8\xEC\xFF=\xC4\xE0\r\n");
  // A value windows-1251 cannot hold is refused, the file is kept.
  EXPECT_THROW(ini->WriteString("Vozadi", "X", "漢字"), EIniFileError);
  EXPECT_EQ(ReadFile(file), "[Vozadi]\r\n\xC8\xEC\xFF=\xC4\xE0\r\n");
}

TEST_F(IniFile, WritesRefuseLineBreaksAndEmptyNames) {
  Ptr<IIniFile> ini = NewIniFile(Path("w.ini"));
  // Written as it stands, this value would end its line and open a section [Other] on the next
  // read. The other cases would likewise be read back as a different key or section.
  EXPECT_THROW(ini->WriteString("Vozadi", "A", "1\r\n[Other]"), EIniFileError);
  EXPECT_THROW(ini->WriteString("Vozadi", "A=B", "1"), EIniFileError);
  EXPECT_THROW(ini->WriteString("", "A", "1"), EIniFileError);
  EXPECT_THROW(ini->WriteString("Vo]zadi", "A", "1"), EIniFileError);
  EXPECT_FALSE(ini->SectionExists("Other"));
}

TEST_F(IniFile, AutoSaveOffWritesOnUpdate) {
  std::string file = Path("a.ini");
  Ptr<IIniFile> ini = NewIniFile(file);
  ini->SetAutoSave(false);
  ini->WriteInteger("Vozadi", "SolverStack", 1);
  // With automatic saving off the value lives in memory only, and the file appears with
  // UpdateFile.
  EXPECT_FALSE(FileExists(file));
  ini->UpdateFile();
  EXPECT_EQ(NewIniFile(file)->ReadInteger("Vozadi", "SolverStack", 0), 1);
  ini->WriteInteger("Vozadi", "SolverStack", 0);
  ini->Reload();  // unsaved change dropped
  EXPECT_EQ(ini->ReadInteger("Vozadi", "SolverStack", -1), 1);
}

TEST_F(IniFile, AppIniFileFollowsProgramPath) {
  SetProgramFilePath(Path("host.exe"));
  // The INI name is the program path with its extension replaced: host.exe gives host.ini.
  EXPECT_EQ(AppIniFileName(), Path("host.ini"));
  Ptr<IIniFile> none = GetAppIniFile();
  ASSERT_TRUE(none);
  EXPECT_EQ(none->FileName(), "");  // no file yet: an object without name
  { std::ofstream(Path("host.ini")) << "[Vozadi]\nShowBudgetRef=1\n"; }
  // The file is looked for on each call, so the one created just above is picked up without a
  // restart.
  Ptr<IIniFile> ini = GetAppIniFile();
  EXPECT_EQ(ini->FileName(), Path("host.ini"));
  EXPECT_TRUE(ini->ReadBool(kVozadiIniSection, VozadiOptionKey(10), false));
  FreeGlobalVars();
  // The program path is global; resetting it keeps the temporary directory out of later tests.
  EXPECT_NE(ProgramFilePath(), Path("host.exe"));
}

TEST(VozadiOptions, KeysAndTextFlags) {
  EXPECT_STREQ(VozadiOptionKey(1), "ShowDocStateRef");
  EXPECT_STREQ(VozadiOptionKey(11), "GatherAllErrors");
  EXPECT_STREQ(VozadiOptionKey(15), "LayerCommitProgress");
  EXPECT_STREQ(VozadiOptionKey(0), "");
  // Numbers outside the key list give an empty string, not a null pointer, so the result can be
  // compared directly.
  EXPECT_STREQ(VozadiOptionKey(16), "");
  // Blank text and an exact "0" count as unset. The comparison does not trim, so " 0" with a
  // leading space is set.
  struct {
    const char* text;
    bool set;
  } cases[] = {{"", false}, {"  ", false}, {"0", false}, {" 0", true}, {"1", true}, {"abc", true}};
  for (auto& c : cases) EXPECT_EQ(IniTextIsSet(c.text), c.set) << '"' << c.text << '"';
}

}  // namespace
}  // namespace vt
