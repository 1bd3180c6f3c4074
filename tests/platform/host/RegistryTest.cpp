/*
 * Exercises the registry, a tree of named nodes holding typed entries that is addressed by
 * backslash-separated paths and stored as XML. The file tests write through one object and read
 * through another, and check that failed loads and saves lose neither the tree in memory nor the
 * file on disk. The in-memory tests cover defaults for absent paths, path matching, conversion
 * between entry kinds, enumeration and deletion. The last ones cover repeated names in large files
 * and the identifiers, authors and times kept with entries.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "platform/core/Nesting.h"
#include "platform/host/Registry.h"

namespace vt {
namespace {

using RegistryFile = test::TempDirTest;

const std::string kUser = "Толвар\\Пользователи\\иванов";

TEST_F(RegistryFile, RoundTripKeepsTreeKindsAndCyrillicNames) {
  std::string file = Path("реестр.xml");
  // The explicit length matters: the data starts with a zero byte, so building the string without
  // it would give an empty one. The control bytes and the invalid UTF-8 cannot stand in XML as
  // plain text, and the line break would be normalised by a parser.
  std::string binary("\x00\x01\r\n\xFF\xD0", 6);
  {
    Ptr<IRegistry> r = NewRegistry(file);
    r->WriteInteger(kUser, "ТекущийБюджет", 2024);
    r->WriteFloat(kUser, "Коэффициент", 0.1);
    r->WriteString(kUser, "Контекст", "Бюджет <2024> & \"кавычки\"");
    r->WriteBool(kUser, "РежимСовместимостиБД", true);
    r->WriteBool(kUser, "ПодсказкиБлокировок", false);
    r->WriteData("Толвар\\Ресурсы\\Наборы картинок\\Грид", "Кнопка", binary);
    r->WriteMacro("Толвар\\Макросы", "Открыть", "Процедура Открыть()\n\tКонецПроцедуры");
    // A value made of blanks alone is easily dropped as formatting by an XML reader, so it has its
    // own check.
    r->WriteData("Толвар\\Тексты", "Пробел", "   ", rkText);
    r->WriteString("Толвар\\Тексты", "Пусто", "");
    // The second argument creates the missing nodes on the path; the last one stays empty and must
    // still be written.
    r->OpenNode("Кельв\\Пустой узел", true);
    r->Save();
  }
  Ptr<IRegistry> r = NewRegistry(file);
  EXPECT_EQ(r->ReadInteger(kUser, "ТекущийБюджет"), 2024);
  EXPECT_DOUBLE_EQ(r->ReadFloat(kUser, "Коэффициент"), 0.1);
  EXPECT_EQ(r->ReadString(kUser, "Контекст"), "Бюджет <2024> & \"кавычки\"");
  EXPECT_TRUE(r->ReadBool(kUser, "РежимСовместимостиБД"));
  // The default is true, so a false result can only come from the stored entry.
  EXPECT_FALSE(r->ReadBool(kUser, "ПодсказкиБлокировок", true));
  auto pic = r->GetEntry("Толвар\\Ресурсы\\Наборы картинок\\Грид", "Кнопка");
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Kind(), rkStream);
  EXPECT_EQ(pic->Data(), binary);
  auto macro = r->GetEntry("Толвар\\Макросы", "Открыть");
  ASSERT_TRUE(macro);
  EXPECT_EQ(macro->Kind(), rkMacro);
  EXPECT_EQ(macro->AsString(), "Процедура Открыть()\n\tКонецПроцедуры");
  EXPECT_EQ(r->ReadString("Толвар\\Тексты", "Пробел"), "   ");
  // Checked by existence, because ReadString would give an empty string for a missing entry too.
  EXPECT_TRUE(r->EntryExists("Толвар\\Тексты", "Пусто"));
  EXPECT_TRUE(r->NodeExists("Кельв\\Пустой узел"));
  // Kinds as stored.
  auto kinds = r->OpenNode(kUser);
  ASSERT_TRUE(kinds);
  std::vector<int> got;
  // Collects the kinds in entry order, which shows both that the file keeps the type of each value
  // and that entries return in the order they were written.
  for (int i = 0; i < kinds->EntryCount(); ++i) got.push_back(kinds->EntryAt(i)->Kind());
  EXPECT_EQ(got, (std::vector<int>{rkInteger, rkFloat, rkString, rkBoolean, rkBoolean}));
  // No temporary file is left beside the registry.
  EXPECT_EQ(Files(), std::vector<std::string>{"реестр.xml"});
}

TEST_F(RegistryFile, MissingFileIsEmptyAndMalformedFileRaisesWithoutLoss) {
  Ptr<IRegistry> r = NewRegistry(Path("нет.xml"));
  // A file that does not exist is no error: the registry starts empty and may create it on Save.
  EXPECT_EQ(r->Root()->NodeCount(), 0);

  std::string bad = Path("bad.xml");
  { std::ofstream(bad) << "<registry><node name='x'>"; }
  // The elements are left open, so this is not well-formed XML; the next case is well-formed but
  // has the wrong root element.
  EXPECT_THROW(NewRegistry(bad), ERegistryError);
  { std::ofstream(bad) << "<other/>"; }
  EXPECT_THROW(NewRegistry(bad), ERegistryError);

  // A failed reload keeps the tree already in memory.
  r->WriteInteger("A", "B", 1);
  // Changing the name reads nothing by itself; the file is opened by the Load below.
  r->SetFileName(bad);
  EXPECT_THROW(r->Load(), ERegistryError);
  EXPECT_EQ(r->ReadInteger("A", "B"), 1);
}

// Files and paths nested deeper than any registry the system writes are
// refused with the nesting error, not read until the stack runs out.
TEST_F(RegistryFile, DeepNestingIsRefusedByName) {
  std::string deep = Path("deep.xml");
  {
    std::ofstream out(deep);
    out << "<registry>";
    for (int i = 0; i < 30000; ++i) out << "<node name='n'>";
    for (int i = 0; i < 30000; ++i) out << "</node>";
    out << "</registry>";
  }
  try {
    NewRegistry(deep);
    FAIL() << "no error";
  } catch (const ERegistryError& e) {
    // The type alone would not tell this error from any other parse failure, so the message is
    // checked for the nesting text.
    EXPECT_NE(std::string(e.what()).find(kTooDeepNestingText), std::string::npos) << e.what();
  }
  Ptr<IRegistry> r = NewRegistry(Path("r.xml"));
  std::string path;
  // Each "n\" adds one level. The limit has to hold for paths as well, or a write could build a
  // tree that is too deep to save and load.
  for (int i = 0; i < 30000; ++i) path += "n\\";
  EXPECT_THROW(r->WriteInteger(path, "X", 1), ERegistryError);
  // Nesting the system uses still reads back.
  std::string ok;
  // Fifty levels lie within the limit and must survive both writing and reading.
  for (int i = 0; i < 50; ++i) ok += "n\\";
  r->WriteInteger(ok, "X", 7);
  r->Save();
  EXPECT_EQ(NewRegistry(Path("r.xml"))->ReadInteger(ok, "X"), 7);
}

TEST_F(RegistryFile, SaveFailureLeavesOldFile) {
  std::string file = Path("r.xml");
  Ptr<IRegistry> r = NewRegistry(file);
  r->WriteString("A", "B", "old");
  r->Save();
  r->WriteString("A", "B", "new");
  // The directory in this path does not exist, so the save cannot create its file.
  r->SetFileName(Path("нет каталога/r.xml"));
  EXPECT_THROW(r->Save(), ERegistryError);
  // The registry in memory holds "new", but the last successful save wrote "old", and that is what
  // the first file must still contain.
  EXPECT_EQ(NewRegistry(file)->ReadString("A", "B"), "old");
}

TEST(Registry, MissingPathsAnswerDefaults) {
  Ptr<IRegistry> r = NewRegistry();
  // Without the create flag OpenNode returns null for a missing path, so callers must test the
  // result before using it.
  EXPECT_FALSE(r->OpenNode("Толвар\\Нет"));
  EXPECT_FALSE(r->NodeExists("Толвар"));
  EXPECT_FALSE(r->GetEntry("Толвар\\Нет", "X"));
  EXPECT_FALSE(r->Root()->GetEntry("X"));
  EXPECT_EQ(r->ReadString("Нет", "X", "умолч"), "умолч");
  EXPECT_EQ(r->ReadInteger("Нет", "X", -1), -1);
  EXPECT_TRUE(r->ReadBool("Нет", "X", true));
  EXPECT_TRUE(r->ReadValue("Нет", "X").IsNull());
  // Indexes outside the range, negative ones included, answer null instead of raising an error.
  EXPECT_FALSE(r->Root()->NodeAt(0));
  EXPECT_FALSE(r->Root()->EntryAt(-1));
  EXPECT_FALSE(r->Root()->DeleteNode("Нет"));
  EXPECT_FALSE(r->NodeExists("Толвар"));  // reads create nothing
}

TEST(Registry, PathsIgnoreCaseAndExtraSeparators) {
  Ptr<IRegistry> r = NewRegistry();
  r->WriteInteger("\\Толвар\\Пользователи\\", "УровеньЛога", 3);
  // Empty parts of a path are skipped, so doubled, leading and trailing separators all lead to the
  // same node.
  EXPECT_EQ(r->ReadInteger("ТОЛВАР\\\\пользователи", "уровеньлога"), 3);
  auto n = r->OpenNode("толвар\\ПОЛЬЗОВАТЕЛИ");
  ASSERT_TRUE(n);
  // The lookup ignores case, but the node keeps the spelling it was created with.
  EXPECT_EQ(n->Name(), "Пользователи");
  EXPECT_EQ(n->Path(), "Толвар\\Пользователи");
  EXPECT_EQ(n->Parent()->Name(), "Толвар");
  // The root has an empty path, and paths of other nodes do not begin with a separator.
  EXPECT_EQ(r->Root()->Path(), "");
}

TEST(Registry, EntryConversionsByKind) {
  Ptr<IRegistry> r = NewRegistry();
  // The create flag makes the entry at once, still without a kind or a value; the first SetValue
  // takes the kind from the variant.
  auto e = r->GetEntry("N", "E", true);
  EXPECT_EQ(e->Kind(), rkNone);
  EXPECT_TRUE(e->Value().IsEmpty());
  e->SetValue(Variant(7));
  EXPECT_EQ(e->Kind(), rkInteger);
  e->SetKind(rkString);  // content kept, read by the new kind
  EXPECT_EQ(e->Value().AsString(), "7");
  e->SetKind(rkBoolean);
  // The stored text is still "7"; read as a boolean, a nonzero number is true.
  EXPECT_TRUE(e->Value().AsBool());
  e->SetBoolean(true);
  // True reads as the integer -1, not 1, so code must compare with zero and not with one.
  EXPECT_EQ(e->AsInteger(), -1);
  e->SetString("не число");
  // Text that is not a number converts to zero or false without an error.
  EXPECT_EQ(e->AsInteger(), 0);
  EXPECT_DOUBLE_EQ(e->AsFloat(), 0.0);
  EXPECT_FALSE(e->AsBoolean());
  e->SetKind(rkInteger);
  // Changing the kind does not check the content: the entry is now an integer whose text cannot be
  // read as one, and its value is 0.
  EXPECT_EQ(e->Value().AsInt64(), 0);
  // An array has no matching entry kind, so it is refused.
  EXPECT_THROW(e->SetValue(Variant::ArrayOf({1, 2})), ERegistryError);
  // An empty name could not be addressed later, so creating such an entry raises an error.
  EXPECT_THROW(r->Root()->GetEntry("", true), ERegistryError);
}

TEST(Registry, EnumerationDeletionAndDetachedNodes) {
  Ptr<IRegistry> r = NewRegistry();
  auto folder = r->OpenNode("Толвар\\Макросы", true);
  folder->GetEntry("Т1", true)->SetString("a");
  folder->GetEntry("М1", true)->SetKind(rkMacro);
  folder->GetEntry("Т2", true)->SetString("b");
  folder->GetEntry("М2", true)->SetKind(rkMacro);
  // Macros are picked out of a mixed folder by kind; they keep their relative order, and the
  // entries between them do not disturb it.
  std::vector<std::string> macros;
  for (int i = 0; i < folder->EntryCount(); ++i)
    if (folder->EntryAt(i)->Kind() == rkMacro) macros.push_back(folder->EntryAt(i)->Name());
  EXPECT_EQ(macros, (std::vector<std::string>{"М1", "М2"}));
  EXPECT_EQ(folder->EntryNames(), (std::vector<std::string>{"Т1", "М1", "Т2", "М2"}));

  folder->OpenNode("Под", true);
  EXPECT_EQ(folder->NodeNames(), std::vector<std::string>{"Под"});
  EXPECT_TRUE(folder->DeleteEntry("т1"));
  EXPECT_EQ(folder->EntryCount(), 3);

  // A node held by a caller survives the deletion of its branch, detached.
  auto sub = r->OpenNode("Толвар\\Макросы\\Под");
  // Gives up the test's own reference to the folder, so that sub is the only node of the branch
  // still held from outside.
  folder = nullptr;
  EXPECT_TRUE(r->OpenNode("Толвар")->DeleteNode("макросы"));
  EXPECT_FALSE(r->NodeExists("Толвар\\Макросы"));
  // Before the deletion the path was "Толвар\Макросы\Под". A detached node has no parent, so its
  // path shrinks to its own name.
  EXPECT_EQ(sub->Path(), "Под");
  EXPECT_FALSE(sub->Parent());
  sub->GetEntry("X", true)->SetInteger(1);  // harmless
  // The write above landed in the detached node and must not bring the deleted branch back into
  // the tree.
  EXPECT_FALSE(r->NodeExists("Толвар\\Макросы\\Под"));
}

// Many siblings: each name is found by lookup, not by walking the ones
// before it. A repeated name (in any letter case) replaces the entry or
// joins the node read before, in its place; the lookup stays right after
// deletions and additions.
TEST_F(RegistryFile, ManySiblingEntriesAndNodesReadInOnePass) {
  // Large enough for a scan of all earlier siblings per name to show: for 4000 entries that would
  // be about 8 million comparisons, and as many again for the nodes.
  const int count = 4000;
  std::string text = "<registry version=\"1\">";
  for (int i = 0; i < count; ++i) {
    text += "<entry name=\"e" + std::to_string(i) + "\" kind=\"1\">" + std::to_string(i) + "</entry>";
    text += "<node name=\"n" + std::to_string(i) + "\"><entry name=\"a\" kind=\"1\">" + std::to_string(i) +
            "</entry></node>";
  }
  // Repeats e7 and n7 in capitals. The value "seven" is not an integer in spite of kind 1, and
  // loading must accept it.
  text += "<entry name=\"E7\" kind=\"1\">seven</entry><node name=\"N7\"><entry name=\"b\" kind=\"1\">x</entry></node>";
  text += "</registry>";
  const std::string file = Path("many.xml");
  { std::ofstream(file) << text; }
  Ptr<IRegistry> r = NewRegistry(file);
  Ptr<IRegistryNode> root = r->Root();
  EXPECT_EQ(root->EntryCount(), count);
  EXPECT_EQ(root->NodeCount(), count);
  // The later entry takes over slot 7 with its own spelling, so the count stays at 4000 and
  // nothing is added at the end.
  EXPECT_EQ(root->EntryAt(7)->Name(), "E7");
  EXPECT_EQ(r->ReadString("", "e7"), "seven");
  // The two n7 nodes are merged: "a" comes from the first and "b" from the second.
  EXPECT_EQ(r->ReadString("n7", "a"), "7");
  EXPECT_EQ(r->ReadString("N7", "b"), "x");
  EXPECT_EQ(r->ReadString("n3999", "a"), "3999");
  // Removing the first sibling moves the index of every later one down by one, so a lookup that
  // kept old positions would now miss e3999 or return its neighbour.
  EXPECT_TRUE(root->DeleteEntry("e0"));
  EXPECT_TRUE(root->DeleteNode("N0"));
  EXPECT_EQ(r->ReadString("", "E3999"), "3999");
  EXPECT_EQ(r->ReadString("", "e0", "none"), "none");
  EXPECT_FALSE(r->NodeExists("n0"));
  r->WriteString("", "e0", "again");
  r->WriteString("n0", "a", "again");
  // A name added again after deletion goes to the end, not back to its old place: 4000 less one
  // plus one puts it at index 3999.
  EXPECT_EQ(root->EntryAt(count - 1)->Name(), "e0");
  EXPECT_EQ(r->ReadString("", "E0"), "again");
  EXPECT_EQ(r->ReadString("N0", "A"), "again");
  EXPECT_EQ(root->NodeAt(count - 1)->Name(), "n0");
}

TEST_F(RegistryFile, LoadReplacesTreeAndKeepsRoot) {
  std::string file = Path("r.xml");
  Ptr<IRegistry> r = NewRegistry(file);
  r->WriteString("A", "X", "saved");
  r->Save();
  // Held across the Load, to show that callers may keep the root pointer while the tree under it
  // is replaced.
  auto root = r->Root();
  r->WriteString("B", "Y", "unsaved");
  r->Load();
  EXPECT_EQ(root.get(), r->Root().get());
  EXPECT_EQ(r->ReadString("A", "X"), "saved");
  // Load replaces the tree and does not merge into it, so the node that was never saved is gone.
  EXPECT_FALSE(r->NodeExists("B"));
}

// Entries keep who made and last wrote them and when; a file written
// without those (or with unreadable ones) still loads, its entries taking
// fresh identifiers, unknown authors and times 0.
TEST_F(RegistryFile, EntryBookkeepingSurvivesTheFileAndOddAttributes) {
  // The three entries differ on purpose: one has no bookkeeping, one has a negative identifier and
  // impossible dates, and one is complete.
  std::string file = Path("учёт.xml");
  {
    std::ofstream out(file);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><registry version=\"1\"><node name=\"А\">"
           "<entry name=\"старый\" kind=\"3\">x</entry>"
           "<entry name=\"кривой\" kind=\"3\" id=\"-5\" created=\"31.02.2020\" changed=\"2020-13-01 25:00:00\" "
           "creator=\"&lt;b&gt;\">y</entry>"
           "<entry name=\"свой\" kind=\"3\" id=\"900000000\" creator=\"петров\" writer=\"сидорова\" "
           "created=\"2020-02-01 10:00:00.000\" changed=\"2020-02-03 11:30:00.250\">z</entry>"
           "</node></registry>";
  }
  Ptr<IRegistry> r = NewRegistry(file);
  auto old = r->GetEntry("А", "старый");
  auto odd = r->GetEntry("А", "кривой");
  auto own = r->GetEntry("А", "свой");
  ASSERT_TRUE(old && odd && own);
  EXPECT_GT(old->ID(), 0);
  // The negative identifier from the file is discarded and a positive one is assigned, different
  // from that of the other repaired entry.
  EXPECT_GT(odd->ID(), 0);
  EXPECT_NE(old->ID(), odd->ID());
  EXPECT_EQ(old->CreateTime(), 0);
  EXPECT_EQ(odd->CreateTime(), 0);
  EXPECT_EQ(odd->ChangeTime(), 0);
  // The unusual creator name is kept as text, with its XML escapes decoded.
  EXPECT_EQ(odd->Creator(), "<b>");
  EXPECT_EQ(own->ID(), 900000000);
  EXPECT_EQ(own->Creator(), "петров");
  EXPECT_EQ(own->Writer(), "сидорова");
  EXPECT_DOUBLE_EQ(own->CreateTime(), EncodeDateTime(2020, 2, 1, 10, 0, 0));
  // The fraction .250 in the file is read as 250 milliseconds.
  EXPECT_DOUBLE_EQ(own->ChangeTime(), EncodeDateTime(2020, 2, 3, 11, 30, 0, 250));
  // A new entry never takes an identifier read from a file; a write names
  // the registry's user and keeps the creator.
  SetRegistryUser("иванов");
  r->WriteString("А", "новый", "n");
  // The file brought in the identifier 900000000, so numbering has to go on above it, or two
  // entries could end up with the same one.
  EXPECT_GT(r->GetEntry("А", "новый")->ID(), 900000000);
  r->WriteString("А", "свой", "w");
  EXPECT_EQ(own->Creator(), "петров");
  // The pointer was taken before the write, so the entry was updated in place and not replaced by
  // a new object.
  EXPECT_EQ(own->Writer(), "иванов");
  // The file gave 3 February 2020; a time after 4 February shows that the write stamped the
  // current one.
  EXPECT_GT(own->ChangeTime(), EncodeDate(2020, 2, 4));
  // The user name is set by a free function and not on this registry, so it is cleared to keep it
  // out of other tests.
  SetRegistryUser("");
  r->Save();
  Ptr<IRegistry> back = NewRegistry(file);
  // Reading through a new object shows that the writer and the identifier were saved too.
  EXPECT_EQ(back->GetEntry("А", "свой")->Writer(), "иванов");
  EXPECT_EQ(back->GetEntry("А", "свой")->ID(), 900000000);
}

}  // namespace
}  // namespace vt
