// The macro archives through their registered names over the demo macros
// layer: the combined file byte for byte, the packed folders and what is
// left out, the unpacker's checks on hostile archives (short, truncated,
// unknown blocks, names that would leave the target), the temporary
// folders, and the archive kept in the layer's BLOB field across a save.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/admin/KelvFileArchive.h"
#include "lib/foundation/FileUtils.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// The comma expression makes the setenv call part of initializing a constant, so it runs at
// program start, before any fixture starts an engine. The last argument 0 keeps a platform that is
// already set in the environment.
const bool kOffscreenMacroArchives = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Least significant byte first, whatever the byte order of the machine: U32(1) is 01 00 00 00, and
// the signature 0xAAF0DDAA is stored as AA DD F0 AA.
std::string U32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}
const std::string kHeader = U32(0xAAF0DDAA) + U32(0);
// One entry of a combined file; the name in windows-1251.
std::string Entry(const std::string& utf8Name, const std::string& data) {
  std::string ansi;
  EXPECT_TRUE(Utf8ToCp1251(utf8Name, ansi));
  // The length counts the windows-1251 bytes without the closing zero byte, so each entry costs 13
  // bytes besides its name and data. "Шаблоны\a.txt" has length 13 here, although its UTF-8 form
  // is 20 bytes long.
  return U32(0xAAF0DD01) + U32(static_cast<std::uint32_t>(ansi.size())) + ansi + std::string(1, '\0') +
         U32(static_cast<std::uint32_t>(data.size())) + data;
}

void Write(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of the statement and the
  // file is complete when the function returns.
  std::ofstream(p, std::ios::binary) << content;
}
std::string Read(const fs::path& p) {
  std::string s;
  EXPECT_TRUE(ReadWholeFile(p.string(), s)) << p;
  return s;
}
// Lists folders as well as files, relative to the root. The sort is needed because directory
// iteration has no defined order; a root that does not exist gives an empty list.
std::vector<std::string> Listing(const fs::path& root) {
  std::vector<std::string> out;
  if (!fs::exists(root)) return out;
  for (auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root).string());
  std::sort(out.begin(), out.end());
  return out;
}

// Each test drives the controllers through one layer, opened on demand by Record and kept in
// layer_. The controllers get no alias, only the layer, so they work on its current record: Record
// has to run before a bag is built. All files stay under work_, including the temporary ones,
// because TMPDIR points there while a test runs.
class MacroArchivesDb : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("macro_archives"); }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }

  void SetUp() override {
    // Taken before TMPDIR is changed below, since temp_directory_path reads that variable. The
    // process id keeps parallel runs apart, and remove_all drops what an earlier process with the
    // same id may have left.
    work_ = fs::temp_directory_path() / ("macro-archives-" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_ / "tmp");
    const char* old = std::getenv("TMPDIR");
    // Copied at once, because the pointer from getenv may not outlive the setenv below. hadTmp_
    // tells an unset variable from an empty one, so that TearDown restores the right state.
    oldTmp_ = old ? old : "";
    hadTmp_ = old != nullptr;
    setenv("TMPDIR", (work_ / "tmp").c_str(), 1);
    Start(OwnCopy(path_), "");
  }
  void TearDown() override {
    // The layer is finalized and released before the base class tears down the engine it came
    // from.
    if (layer_)
      if (Ptr<IObject> o = Query<IObject>(layer_)) o->Finalize();
    layer_ = nullptr;
    TDemoManagerCase::TearDown();
    if (hadTmp_)
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    fs::remove_all(work_);
  }

  // The macros layer on the record of the alias.
  TStaticSet& Record(const std::string& alias) {
    // Opened once and reused, so edits that were not saved stay visible to later calls. Setting
    // layer_ to null makes the next call open a fresh layer.
    if (!layer_) {
      layer_ = Layer("Платформа.Контроллеры.Макросы");
      layer_->Open(CoVariables::Create(), true);
    }
    TStaticSet& ds = *layer_->GetData();
    // The located row becomes the current one, which is what the controllers and the callers then
    // read. A missing alias marks the test as failed but does not stop it.
    EXPECT_TRUE(ds.Locate("Алиас", Variant(alias))) << alias;
    return ds;
  }
  Ptr<IParamValues> Bag(std::initializer_list<std::pair<std::string, Variant>> more = {}) {
    // The layer is taken as it is now: before the first Record call this would pass a null one.
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer_))}});
    for (const auto& [n, v] : more) bag->Set_Value(n, v);
    return bag;
  }
  std::string Pack(const std::string& alias, const fs::path& root) {
    TStaticSet& ds = Record(alias);
    Ptr<IParamValues> bag = Bag({{"Директория", Variant(root.string())}});
    CreateController(kPackArchiveController)->Perform(bag.get());
    TField* f = ds.FieldByName("Кельв");
    // A null field and an empty value both come back as "", so a caller that must tell them apart
    // has to ask the field itself.
    return f->IsNull() ? std::string() : f->Value().AsString();
  }
  // Puts bytes into the record's field (in memory).
  void Put(const std::string& alias, const std::string& bytes) {
    TStaticSet& ds = Record(alias);
    ds.Edit();
    ds.FieldByName("Кельв")->SetValue(Variant(bytes));
    ds.Post();
  }
  // Unpacks the record into target; answers the error ("" when none).
  std::string Unpack(const std::string& alias, const fs::path& target) {
    // Called only for its effect: it opens the layer if needed and moves it to the record.
    Record(alias);
    Ptr<IParamValues> bag = Bag({{"Директория", Variant(target.string())}});
    try {
      CreateController(kUnpackArchiveController)->Perform(bag.get());
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }
  std::vector<std::string> TempBatches() {
    std::vector<std::string> out;
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    for (auto& e : fs::directory_iterator(work_ / "tmp"))
      if (e.path().filename().string().rfind(kCombinedFilePrefix, 0) == 0) out.push_back(e.path().string());
    return out;
  }

  static inline std::string path_;
  fs::path work_;
  std::string oldTmp_;
  bool hadTmp_ = false;
  Ptr<ILayer> layer_;
};

const std::string kPackage = "Демо.Кельв.Пакет";

TEST_F(MacroArchivesDb, RowsOfTheEditorsUnitAreRegistered) {
  // A name still in the pending list would mean that a row of this unit has no registration; the
  // message names it.
  for (const auto& n : PendingNames()) EXPECT_NE(n.Unit, "uLayersInterfaceControllers") << n.Name;
  EXPECT_TRUE(ControllerRegistered(kPackArchiveController));
  EXPECT_TRUE(ControllerRegistered(kUnpackArchiveController));
}

TEST_F(MacroArchivesDb, PacksTheThreeFoldersByteForByte) {
  const fs::path root = work_ / "root";
  // One file of 3 bytes: 8 + 4 + 4 + 14 + 4 + 3 = 37 bytes.
  Write(root / "Шаблоны" / "a.txt", "abc");
  std::string bytes = Pack(kPackage, root);
  EXPECT_EQ(bytes.size(), 37u);
  EXPECT_EQ(bytes, kHeader + Entry("Шаблоны\\a.txt", "abc"));
  EXPECT_TRUE(TempBatches().empty());

  // The order of the folders, depth first; an empty file travels as S = 0;
  // hidden entries, and a link back up the tree, are left out.
  Write(root / "Файлы_Кельв" / "x.bin", std::string("\0\xAA\xFF", 3));
  Write(root / "Kelv_OCX" / "b" / "c.ocx", "c");
  Write(root / "Kelv_OCX" / "a.ocx", "");
  // A hidden file and a visible file inside a hidden folder: the second shows that hidden folders
  // are not entered at all.
  Write(root / "Шаблоны" / ".hidden", "h");
  Write(root / "Шаблоны" / ".git" / "d.txt", "d");
  // Following this link would reach the root again and pack its files a second time under
  // "Шаблоны\loop", without end.
  fs::create_directory_symlink(root, root / "Шаблоны" / "loop");
  // Makes a name of 7 + 200 * 2 + 9 = 416 bytes in windows-1251, so its length does not fit in one
  // byte and a 260-character path limit would show.
  std::string deep = "Шаблоны";
  for (int i = 0; i < 200; ++i) deep += "/d";
  Write(root / deep / "deep.txt", "z");
  std::string deepName = deep;
  // Entries use backslashes. Replacing byte by byte is correct in UTF-8, where a slash never
  // occurs inside a longer character.
  for (char& c : deepName)
    if (c == '/') c = '\\';
  bytes = Pack(kPackage, root);
  // The expected order differs from the order of creation above: Kelv_OCX, Шаблоны, Файлы_Кельв,
  // and by name within a folder.
  EXPECT_EQ(bytes, kHeader + Entry("Kelv_OCX\\a.ocx", "") + Entry("Kelv_OCX\\b\\c.ocx", "c") +
                       Entry("Шаблоны\\a.txt", "abc") + Entry(deepName + "\\deep.txt", "z") +
                       Entry("Файлы_Кельв\\x.bin", std::string("\0\xAA\xFF", 3)));

  // Nothing to pack clears the field.
  fs::remove_all(root);
  // A folder without files yields no entry, so this counts as nothing to pack.
  fs::create_directories(root / "Шаблоны" / "empty");
  EXPECT_EQ(Pack(kPackage, root), "");
  EXPECT_TRUE(Record(kPackage).FieldByName("Кельв")->IsNull());
}

TEST_F(MacroArchivesDb, AFailedPackLeavesTheFieldAndNoTemporaryFile) {
  const std::string before = Record(kPackage).FieldByName("Кельв")->Value().AsString();
  const fs::path root = work_ / "root";
  Write(root / "Шаблоны" / "a.txt", "abc");
  // A file of 4 GiB and one byte (sparse) records a size of 1: more bytes
  // come than recorded.
  {
    std::ofstream(root / "Шаблоны" / "z.big");
  }
  // Only the low 32 bits fit the size word: 4294967297 becomes 1. The small a.txt sorts first, so
  // the failure comes with packing already under way.
  fs::resize_file(root / "Шаблоны" / "z.big", (1ull << 32) + 1);
  try {
    Pack(kPackage, root);
    // FAIL returns from the test, so the checks below run only after the expected exception.
    FAIL() << "packed a file longer than its recorded size";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Ошибка при чтении файла Шаблоны\\z.big");
  }
  EXPECT_TRUE(TempBatches().empty());
  EXPECT_EQ(Record(kPackage).FieldByName("Кельв")->Value().AsString(), before);
  // A name the code page cannot write.
  fs::remove(root / "Шаблоны" / "z.big");
  // The big file is removed first, so that this name is the only thing left that can make the pack
  // fail.
  Write(root / "Шаблоны" / "日本.txt", "j");
  EXPECT_THROW(Pack(kPackage, root), std::exception);
  EXPECT_TRUE(TempBatches().empty());
}

TEST_F(MacroArchivesDb, TheArchiveSurvivesTheSaveAndUnpacksIntoAnyFolder) {
  const fs::path root = work_ / "root";
  std::string binary;
  // All 256 byte values, zero included, so that a text conversion or a cut at a zero byte anywhere
  // on the way would show.
  for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
  Write(root / "Kelv_OCX" / "all.bin", binary);
  Write(root / "Шаблоны" / "Отчёты" / "Форма1.xls", "форма");
  const std::string bytes = Pack(kPackage, root);
  // After the commit the layer is dropped and the engine restarted, so the comparison below reads
  // the saved field and not the copy in memory.
  layer_->Commit(false);
  if (Ptr<IObject> o = Query<IObject>(layer_)) o->Finalize();
  layer_ = nullptr;
  Restart();
  EXPECT_EQ(Record(kPackage).FieldByName("Кельв")->Value().AsString(), bytes);

  // An existing file of the same name is replaced.
  const fs::path target = work_ / "target";
  Write(target / "Kelv_OCX" / "all.bin", "old");
  EXPECT_EQ(Unpack(kPackage, target), "");
  EXPECT_EQ(Read(target / "Kelv_OCX" / "all.bin"), binary);
  EXPECT_EQ(Read(target / "Шаблоны" / "Отчёты" / "Форма1.xls"), "форма");

  // Without a folder: a new temporary one, named in "Директория".
  fs::create_directories(work_ / "tmp" / "LayersKelvUnpack");
  // Both the bare name and number 000 are now taken, so the next free folder is 001; once the
  // unpacker has made that one, CreateTemporaryDir answers 002.
  fs::create_directories(work_ / "tmp" / "LayersKelvUnpack000");
  Ptr<IParamValues> bag = Bag();
  CreateController(kUnpackArchiveController)->Perform(bag.get());
  ASSERT_TRUE(bag->CheckValue("Директория"));
  EXPECT_EQ(bag->Get_Value("Директория").AsString(), (work_ / "tmp" / "LayersKelvUnpack001").string());
  EXPECT_EQ(Read(work_ / "tmp" / "LayersKelvUnpack001" / "Kelv_OCX" / "all.bin"), binary);
  EXPECT_EQ(CreateTemporaryDir(), (work_ / "tmp" / "LayersKelvUnpack002").string());

  // An empty field: nothing happens, no folder is named.
  Put(kPackage, "");
  {
    // Put leaves an empty string in the field; Clear then makes it null.
    TStaticSet& ds = Record(kPackage);
    ds.Edit();
    ds.FieldByName("Кельв")->Clear();
    ds.Post();
  }
  // A new bag is needed, because the previous one already holds the folder name the controller
  // wrote into it.
  bag = Bag();
  CreateController(kUnpackArchiveController)->Perform(bag.get());
  EXPECT_FALSE(bag->CheckValue("Директория"));
}

TEST_F(MacroArchivesDb, HostileArchivesStopWithTheirMessages) {
  const std::string u = "TUnpackUpdaterFilesFromBlob: ";
  const std::string full = kHeader + Entry("Шаблоны\\a.txt", "abc");
  // The length claims 4294967295 bytes where one follows. In 32 bits, adding the closing zero byte
  // would wrap it to 0 and pass a careless bounds check.
  std::string hugeName = kHeader + U32(0xAAF0DD01) + U32(0xFFFFFFFF) + "a";
  // The recorded length is 3 and covers a, a zero byte and b; the name ends at the first zero, yet
  // reading goes on after all 3 bytes and the closing zero, at the data size.
  std::string nulName = kHeader + U32(0xAAF0DD01) + U32(3) + std::string("a\0b\0", 4) + U32(1) + "n";
  // The error is compared as a whole and files with the full Listing, folders included. A failure
  // does not undo earlier work: the truncated entry still leaves its file, and a good entry before
  // a bad one stays unpacked.
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;  // "" for none
    std::vector<std::string> files;
  } cases[] = {
      {"header alone", kHeader, "", {}},
      {"three bytes", kHeader.substr(0, 3), u + "Передан пустой BLOB", {}},
      {"truncated data", full.substr(0, full.size() - 1), u + "неожиданное завершение потока данных", {"Шаблоны", "Шаблоны/a.txt"}},
      {"truncated header", kHeader.substr(0, 6), u + "неожиданное завершение потока данных", {}},
      {"huge name length", hugeName, u + "неожиданное завершение потока данных", {}},
      {"wrong signature", U32(0xAAF0DDAB) + U32(0), u + "Переданы данные в неизвестном формате", {}},
      {"wrong marker", kHeader + U32(0xAAF0DD02) + U32(1), u + "массив данных повреждён или используется устаревший распаковщик, встретился неизвестный блок данных", {}},
      {"empty name", kHeader + U32(0xAAF0DD01) + U32(0) + std::string(1, '\0') + U32(0), "Отсутствует имя файла", {}},
      {"zero byte ends the name", nulName, "", {"a"}},
      {"empty file", kHeader + Entry("Файлы_Кельв\\e", ""), "", {"Файлы_Кельв", "Файлы_Кельв/e"}},
      {"parent part", kHeader + Entry("..\\x", "evil"), u + "недопустимое имя файла в архиве: ..\\x", {}},
      {"deeper parent part", kHeader + Entry("Шаблоны\\..\\..\\x", "evil"), u + "недопустимое имя файла в архиве: Шаблоны\\..\\..\\x", {}},
      {"absolute", kHeader + Entry("\\tmp\\x", "evil"), u + "недопустимое имя файла в архиве: \\tmp\\x", {}},
      {"slash absolute", kHeader + Entry("/tmp/x", "evil"), u + "недопустимое имя файла в архиве: /tmp/x", {}},
      {"drive", kHeader + Entry("C:\\x", "evil"), u + "недопустимое имя файла в архиве: C:\\x", {}},
      {"control character", kHeader + Entry("a\tb", "evil"), u + "недопустимое имя файла в архиве: a?b", {}},
      {"a good entry, then a bad one", full + Entry("..\\y", "evil"), u + "недопустимое имя файла в архиве: ..\\y", {"Шаблоны", "Шаблоны/a.txt"}},
  };
  int i = 0;
  for (const Case& c : cases) {
    const fs::path box = work_ / ("box" + std::to_string(++i));
    // The target sits one level inside a box of its own, so "..\x" and "Шаблоны\..\..\x" would
    // both land in the box, where the check below would find them.
    const fs::path target = box / "in";
    fs::create_directories(target);
    Put(kPackage, c.bytes);
    EXPECT_EQ(Unpack(kPackage, target), c.error) << c.what;
    EXPECT_EQ(Listing(target), c.files) << c.what;
    // Nothing beside the target.
    std::vector<std::string> beside;
    for (auto& e : fs::directory_iterator(box)) beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, (std::vector<std::string>{"in"})) << c.what;
  }
  // These lie two levels above the target, for a name that climbs further than the box.
  EXPECT_FALSE(fs::exists(work_ / "x"));
  EXPECT_FALSE(fs::exists(work_ / "y"));
}

TEST_F(MacroArchivesDb, BigFilesAreWrittenInChunksOfAMebibyte) {
  // One byte more than 1048576, so the data needs a second chunk of size 1.
  const std::string data(1048577, 'q');
  std::vector<std::size_t> chunks;
  UnpackCombinedFile(kHeader + Entry("Kelv_OCX\\big", data), (work_ / "t").string(),
                     [&](const std::string&, std::size_t size) { chunks.push_back(size); });
  EXPECT_EQ(chunks, (std::vector<std::size_t>{1048576, 1}));
  EXPECT_EQ(fs::file_size(work_ / "t" / "Kelv_OCX" / "big"), 1048577u);
  // Packing reads 16384 bytes at a time: a file of exactly that size and
  // one just above it travel whole.
  int handle = -1;
  // The handle -1 and the empty name ask the first call to create the combined file; it fills in
  // both, and the second call appends through them. Closing the handle and removing the file is
  // left to the caller.
  std::string temp;
  Write(work_ / "p" / "Kelv_OCX" / "16k", std::string(16384, 'a'));
  Write(work_ / "p" / "Kelv_OCX" / "16k1", std::string(16385, 'b'));
  PutFileToCombinedFile((work_ / "p" / "Kelv_OCX" / "16k").string(), (work_ / "p" / "Kelv_OCX").string(), handle, temp);
  PutFileToCombinedFile((work_ / "p" / "Kelv_OCX" / "16k1").string(), (work_ / "p" / "Kelv_OCX").string(), handle, temp);
  ::close(handle);
  // There is one header for both calls, and each name starts with the last part of the folder
  // given as the second argument.
  EXPECT_EQ(Read(temp), kHeader + Entry("Kelv_OCX\\16k", std::string(16384, 'a')) +
                            Entry("Kelv_OCX\\16k1", std::string(16385, 'b')));
  EXPECT_EQ(fs::path(temp).filename().string().rfind(kCombinedFilePrefix, 0), 0u);
  fs::remove(temp);
}

TEST_F(MacroArchivesDb, TheFilesIteratorListsDepthFirstAndRemoves) {
  const fs::path root = work_ / "it";
  Write(root / "b.txt", "b");
  Write(root / "a" / "x.txt", "x");
  Write(root / "a" / "y" / "z.txt", "z");
  fs::create_directories(root / "empty");
  Write(root / ".hidden", "h");
  auto it = Make<TFilesIterator>(root.string(), true);
  std::vector<std::string> seen;
  while (it->HasNext()) seen.push_back(fs::relative(it->Next().AsString(), root).string());
  EXPECT_EQ(seen, (std::vector<std::string>{"a/x.txt", "a/y/z.txt", "b.txt"}));
  // Past the end, Next answers an empty string instead of throwing.
  EXPECT_EQ(it->Next().AsString(), "");
  auto flat = Make<TFilesIterator>(root.string(), false);
  ASSERT_TRUE(flat->HasNext());
  // Without recursion b.txt is the only item, and Remove deletes it although Next was not called,
  // only HasNext.
  flat->Remove();
  EXPECT_FALSE(fs::exists(root / "b.txt"));
  // A root that does not exist is an empty list, not an error.
  auto none = Make<TFilesIterator>((root / "missing").string(), true);
  EXPECT_FALSE(none->HasNext());
}

}  // namespace
}  // namespace vt
