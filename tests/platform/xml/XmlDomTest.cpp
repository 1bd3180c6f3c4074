/*
 * Exercises the XML document tree from reading to writing. The first tests build, move, select and
 * import nodes in memory; the next feed it malformed, very wide and very deep texts; the file
 * tests save and load through a temporary directory to check encodings and character references. A
 * closing random test makes documents from awkward pieces, writes them and compares what is read
 * back with a model of the expected result. Parse supplies a loaded document to the tests that
 * need valid input, while tests of refused input call LoadXML themselves and look at ParseError.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "TempDir.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"

namespace vt {
namespace {

// A failed load is recorded with the parser's reason but does not stop the caller, because EXPECT,
// unlike ASSERT, lets the function go on and return the document.
Ptr<IXmlDocument> Parse(const std::string& text) {
  Ptr<IXmlDocument> doc = NewXmlDocument();
  EXPECT_TRUE(doc->LoadXML(text)) << doc->ParseError();
  return doc;
}

// Reads the names by index, so comparing the result checks the order of the attributes as well as
// their presence.
std::vector<std::string> AttributeNames(const Ptr<IXmlElement>& e) {
  std::vector<std::string> out;
  for (int i = 0; i < e->AttributeCount(); ++i) out.push_back(e->AttributeName(i));
  return out;
}

// Binary mode keeps CR LF pairs as they are on Windows, where text mode would turn them into a
// single line feed and break the byte comparisons.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

TEST(XmlDomTree, AttributesKeepOrderAndMoveLastOnlyWhenRemovedAndSetAgain) {
  Ptr<IXmlDocument> doc = Parse("<Объект Б=\"1\" А=\"2\" Internal_NullFields=\"X\" В=\"3\"/>");
  Ptr<IXmlElement> e = doc->DocumentElement();
  EXPECT_EQ(AttributeNames(e), (std::vector<std::string>{"Б", "А", "Internal_NullFields", "В"}));
  e->SetAttribute("А", "20");  // an existing one keeps its place
  EXPECT_EQ(AttributeNames(e), (std::vector<std::string>{"Б", "А", "Internal_NullFields", "В"}));
  EXPECT_EQ(e->GetAttribute("А"), "20");
  // The value is read before the removal, since afterwards there is nothing left to put back.
  // Setting the name again then adds it as a new attribute, at the end.
  const std::string v = e->GetAttribute("Internal_NullFields");
  EXPECT_TRUE(e->RemoveAttribute("Internal_NullFields"));
  e->SetAttribute("Internal_NullFields", v);
  EXPECT_EQ(AttributeNames(e), (std::vector<std::string>{"Б", "А", "В", "Internal_NullFields"}));
  EXPECT_FALSE(e->RemoveAttribute("Нет"));
  EXPECT_EQ(e->GetAttribute("Нет"), "");
  EXPECT_FALSE(e->HasAttribute("б"));  // attribute names are compared exactly
  // The element has four attributes, so 9 is past the end. A missing name gives an empty string,
  // but a bad index throws.
  EXPECT_THROW(e->AttributeName(9), EIndexOutOfBoundsException);
}

TEST(XmlDomTree, ElementNamesOfReadersIgnoreCase) {
  Ptr<IXmlDocument> doc = Parse("<Компонент><ОБЪЕКТ a=\"1\"/><Коллекция/><объект a=\"2\"/></Компонент>");
  // Both spellings match, in document order, and the element between them is left out. The call
  // without a name below counts it too and gives 3.
  std::vector<Ptr<IXmlElement>> found = doc->DocumentElement()->ChildElements("Объект");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->GetAttribute("a"), "1");
  EXPECT_EQ(found[1]->GetAttribute("a"), "2");
  EXPECT_EQ(doc->DocumentElement()->ChildElements().size(), 3u);
  EXPECT_TRUE(doc->DocumentElement()->ChildElement("коллекция"));
  EXPECT_FALSE(doc->DocumentElement()->ChildElement("Документы"));
  EXPECT_TRUE(SameXmlName("Объект", "оБЪЕКТ"));
}

TEST(XmlDomTree, XPathSelectsElementsAndAttributes) {
  Ptr<IXmlDocument> doc = Parse(
      "<Компонент Класс=\"А\"><Объект/><Строки Класс=\"Б\"><Объект/><Объект/></Строки></Компонент>");
  EXPECT_EQ(doc->SelectNodes("//Объект").size(), 3u);
  std::vector<Ptr<IXmlNode>> classes = doc->SelectNodes("//@Класс");
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(classes[0]->NodeType(), TXmlNodeType::Attribute);
  EXPECT_EQ(classes[0]->NodeName(), "Класс");
  EXPECT_EQ(classes[1]->NodeValue(), "Б");
  classes[1]->SetNodeValue("В");
  // The position is in bytes: "<" is 1, the six Cyrillic letters of the element name take 12 in
  // UTF-8 and the blank 1, which makes 14. It also shows that the new value went into the tree
  // through the selected attribute node.
  EXPECT_EQ(doc->SelectSingleNode("//Строки")->Xml().find("Класс=\"В\""), 14u);
  Ptr<IXmlNode> lines = doc->SelectSingleNode("//Строки");
  // A relative path starts at the node it is called on, so it finds the two children here and not
  // the third element under the root.
  EXPECT_EQ(lines->SelectNodes("Объект").size(), 2u);
  EXPECT_THROW(doc->SelectNodes("//["), EIllegalArgumentException);
  // Nodes taken out of the tree are not selected.
  Ptr<IXmlNode> removed = doc->DocumentElement()->RemoveChild(lines);
  // Removal splits the three elements: one stays in the document and two go with the removed
  // branch, which can still be searched on its own.
  EXPECT_EQ(doc->SelectNodes("//Объект").size(), 1u);
  EXPECT_EQ(removed->SelectNodes("Объект").size(), 2u);
}

TEST(XmlDomTree, NodesMadeRemovedAndMovedStayUsable) {
  Ptr<IXmlDocument> doc = Parse("<a/>");
  Ptr<IXmlElement> root = doc->DocumentElement();
  Ptr<IXmlElement> b = doc->CreateElement("b");
  b->SetAttribute("x", "1");  // filled before it is placed
  EXPECT_FALSE(b->ParentNode());
  root->AppendChild(b);
  Ptr<IXmlElement> c = doc->CreateElement("c");
  root->InsertBefore(c, b);
  EXPECT_EQ(root->Xml(), "<a><c/><b x=\"1\"/></a>");
  // The removed node is the same one that b refers to, not a copy. That is why b sees its new
  // parent after the append to c below.
  Ptr<IXmlNode> gone = root->RemoveChild(b);
  EXPECT_EQ(root->Xml(), "<a><c/></a>");
  EXPECT_FALSE(gone->ParentNode());
  c->AppendChild(gone);
  EXPECT_EQ(root->Xml(), "<a><c><b x=\"1\"/></c></a>");
  EXPECT_TRUE(c->FirstChild()->IsSameNode(b));
  EXPECT_TRUE(b->ParentNode()->IsSameNode(c));
  // By now b lies inside c, so this append would close a loop in the tree. It has to be refused
  // rather than carried out.
  EXPECT_THROW(b->AppendChild(c), EIllegalArgumentException);      // into its own child
  EXPECT_THROW(root->RemoveChild(b), EIllegalArgumentException);   // not a child of root
  Ptr<IXmlDocument> other = Parse("<z/>");
  // A node belongs to the document that created it. To bring one over from another document, copy
  // it with ImportNode first.
  EXPECT_THROW(root->AppendChild(other->CreateElement("y")), EIllegalArgumentException);
  // The document's own face shows only its tree.
  EXPECT_EQ(doc->Xml(), "<a><c><b x=\"1\"/></c></a>");
  EXPECT_EQ(doc->ChildCount(), 1);
}

TEST(XmlDomTree, ImportNodeCopiesFromAnotherDocument) {
  Ptr<IXmlDocument> from = Parse("<a x=\"1\"><b>т</b></a>");
  Ptr<IXmlDocument> to = NewXmlDocument();
  // The document itself is passed here, not its root element. Once the result is appended, the
  // target holds the same tree as the source.
  Ptr<IXmlNode> deep = to->ImportNode(from, true);
  EXPECT_FALSE(deep->ParentNode());
  to->AppendChild(deep);
  EXPECT_EQ(to->Xml(), "<a x=\"1\"><b>т</b></a>");
  // Without the deep flag the attributes are still copied, but the child element and its text are
  // not.
  Ptr<IXmlNode> shallow = to->ImportNode(from->DocumentElement(), false);
  EXPECT_EQ(shallow->Xml(), "<a x=\"1\"/>");
  from->DocumentElement()->SetAttribute("x", "2");  // the copy stands alone
  EXPECT_EQ(to->DocumentElement()->GetAttribute("x"), "1");
}

TEST(XmlDomTree, TextInAndOut) {
  Ptr<IXmlDocument> doc = Parse("<a>один<b>два</b><!--к--><![CDATA[<три>]]></a>");
  Ptr<IXmlElement> a = doc->DocumentElement();
  // The text of the nested element and of the CDATA section is joined in document order, and the
  // comment adds nothing. The count of 4 below is made up of the text, the element, the comment
  // and the CDATA section.
  EXPECT_EQ(a->Text(), "одиндва<три>");
  EXPECT_EQ(a->ChildCount(), 4);
  // Setting the text replaces the four children with one text node. On output "<" and "&" are
  // escaped, while the quotes stay as they are because they need no escape outside an attribute.
  a->SetText("x < y & \"z\"");
  EXPECT_EQ(a->Xml(), "<a>x &lt; y &amp; \"z\"</a>");
  Ptr<IXmlNode> t = doc->CreateTextNode("\r\n");
  a->AppendChild(t);
  EXPECT_EQ(a->LastChild()->NodeName(), "#text");
  // The appended text stays a node of its own beside the first one; neighbouring text nodes are
  // not merged.
  EXPECT_EQ(a->FirstChild()->NextSibling()->NodeValue(), "\r\n");
}

TEST(XmlDomTree, WhiteSpaceBetweenElementsKeptOnlyWhenAsked) {
  const std::string text = "<a>\n  <b> x </b>\n</a>";
  Ptr<IXmlDocument> dropped = Parse(text);
  // Only the blank runs between tags are dropped. The blanks around "x" belong to a text that has
  // other characters, so they stay.
  EXPECT_EQ(dropped->DocumentElement()->ChildCount(), 1);
  EXPECT_EQ(dropped->Xml(), "<a><b> x </b></a>");
  Ptr<IXmlDocument> kept = NewXmlDocument();
  kept->SetPreserveWhiteSpace(true);
  ASSERT_TRUE(kept->LoadXML(text));
  // The three children are the line break with its indent, the element and the last line break.
  EXPECT_EQ(kept->DocumentElement()->ChildCount(), 3);
  EXPECT_EQ(kept->Xml(), text);
}

TEST(XmlDomTree, DeclarationAsProcessingInstruction) {
  Ptr<IXmlDocument> doc = Parse("<?xml version=\"1.0\" encoding=\"windows-1251\"?><Компонент></Компонент>");
  Ptr<IXmlNode> first = doc->FirstChild();
  EXPECT_EQ(first->NodeType(), TXmlNodeType::ProcessingInstruction);
  EXPECT_EQ(first->NodeName(), "xml");
  EXPECT_EQ(first->NodeValue(), "version=\"1.0\" encoding=\"windows-1251\"");
  // The declaration names windows-1251, yet the text handed to LoadXML is UTF-8 and the Cyrillic
  // name reads correctly, so the declared encoding does not lead to a second conversion here.
  EXPECT_EQ(doc->DocumentElement()->NodeName(), "Компонент");
  Ptr<IXmlDocument> bare = Parse("<r/>");
  bare->InsertBefore(bare->CreateProcessingInstruction("xml", "version=\"1.0\" encoding='windows-1251'"),
                     bare->FirstChild());
  // The encoding was given in single quotes and comes out in double ones: the declaration is
  // written anew, not copied character by character.
  EXPECT_EQ(bare->Xml(), "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r/>");
}

// Reading outside text: every bad input gives false with a reason and an
// empty document, never a crash.
TEST(XmlDomTree, HostileTextsAreRefused) {
  const char* texts[] = {"", "<", "<a>", "<a></b>", "text only", "<a x=\"1\" x=\"2\"/>", "<?xml version=\"1.0\"?>",
                         "<a\x01/>", "<!-- only a comment -->"};
  for (const char* t : texts) {
    Ptr<IXmlDocument> doc = NewXmlDocument();
    EXPECT_FALSE(doc->LoadXML(t)) << t;
    EXPECT_FALSE(doc->ParseError().empty()) << t;
    EXPECT_FALSE(doc->DocumentElement()) << t;
  }
}

// Malformed documents are refused with where they break: the line and the
// column (in characters) of the fault. None of them leaves a value cut
// short or an entity kept as text.
TEST(XmlDomTree, MalformedDocumentsAreRefusedWithLineAndColumn) {
  // The text is a std::string so that one case can hold a NUL. Columns start at 1 and count
  // characters: "<Объект>" is 8 characters but 14 bytes, so the entity after it stands in column
  // 9.
  struct Case {
    std::string text;
    const char* where;
  } cases[] = {
      {"<a/>\n<b/>", "строка 2, столбец 1"},                        // two root elements
      {"<a/>\nтекст", "строка 2, столбец 1"},                       // text after the root
      {"<a>\n  x\x01</a>", "строка 2, столбец 4"},                  // a raw control character
      {"<a v=\"x\x1F\"/>", "строка 1, столбец 8"},                  // ... in an attribute
      {"<!-- \x02 --><a/>", "строка 1, столбец 6"},                 // ... in a comment
      {std::string("<a>я\0</a>", 10), "строка 1, столбец 5"},       // NUL
      {"<a v=\"&#0;\"/>", "строка 1, столбец 7"},                   // a reference to NUL
      {"<a>\n&#x1;</a>", "строка 2, столбец 1"},                    // ... to a control character
      {"<a>&#xD800;</a>", "строка 1, столбец 4"},                   // ... to a surrogate
      {"<a>&#1114112;</a>", "строка 1, столбец 4"},                 // ... beyond Unicode
      {"<a>&#xFFFE;</a>", "строка 1, столбец 4"},                   // ... to a non-character
      {"<a>&#12</a>", "строка 1, столбец 4"},                       // a reference not closed
      {"<Объект>&nbsp;</Объект>", "строка 1, столбец 9"},           // an undefined entity
      {"<a v=\"&x;\"/>", "строка 1, столбец 7"},                    // ... in an attribute
      {"<a>AT&T</a>", "строка 1, столбец 6"},                       // a bare ampersand
      {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", "строка 1, столбец 34"},  // declared entities are not read
      {"<a v=\"<!--\" w=\"&#0;\" z=\"-->\"/>", "строка 1, столбец 7"},          // "<" in an attribute value
      {"<a>\xC0\xAF</a>", "строка 1, столбец 4"},                   // an overlong UTF-8 sequence
      {"<a>\xED\xA0\x80</a>", "строка 1, столбец 4"},               // a surrogate in UTF-8
      {"<a>\n<b></a>", "строка 2"},                                  // the parser's own faults have a place too
      {"<a x=\"1\" x=\"2\"/>", "строка 1, столбец 1"},              // an attribute twice
  };
  for (const Case& c : cases) {
    Ptr<IXmlDocument> doc = NewXmlDocument();
    EXPECT_FALSE(doc->LoadXML(c.text)) << c.text;
    // The place is looked for inside the message, so the wording around it may change. The
    // mismatched closing tag names only the line, as no column is expected of it.
    EXPECT_NE(doc->ParseError().find(c.where), std::string::npos) << c.text << ": " << doc->ParseError();
    EXPECT_FALSE(doc->DocumentElement()) << c.text;
  }
  // What only looks like them is read.
  Ptr<IXmlDocument> doc = Parse(
      "<?xml version=\"1.0\"?>\n<!-- & &#0; -->\n<?pi & ?><a v=\"&lt;&#x41F;&#1103;\">&amp;&quot;&apos;&gt;"
      "<![CDATA[&nbsp; <b>]]>\t\r\n</a>\n<!-- after -->\n");
  // The three references stand for "<", "П" (hexadecimal 41F) and "я" (decimal 1103).
  EXPECT_EQ(doc->DocumentElement()->GetAttribute("v"), "<Пя");
  // In a comment, a processing instruction or a CDATA section an ampersand is an ordinary
  // character, so "&nbsp;" survives as text. The tab and line break after the CDATA section are
  // white space alone and are dropped.
  EXPECT_EQ(doc->DocumentElement()->Text(), "&\"'>&nbsp; <b>");
}

// One element of many attributes: each name is compared once, not with
// every other.
TEST(XmlDomTree, ManyAttributesOfOneElementAreReadOnce) {
  // Comparing each name with those before it would take about 200 million comparisons for 20000
  // attributes, which would show as a very slow test.
  std::string text = "<a";
  for (int i = 0; i < 20000; ++i) text += " n" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  Ptr<IXmlDocument> doc = Parse(text + "/>");
  EXPECT_EQ(doc->DocumentElement()->AttributeCount(), 20000);
  // The repeated name is the last of the 20000, so the check has to cover the whole list, and the
  // message must say which name it was.
  EXPECT_FALSE(doc->LoadXML(text + " n19999=\"x\"/>"));
  EXPECT_NE(doc->ParseError().find("\"n19999\""), std::string::npos) << doc->ParseError();
}

TEST(XmlDomTree, DeepTreesFromOutsideDoNotExhaustTheStack) {
  // Code that called itself once per level would need 200000 nested calls. Reading, collecting
  // text, selecting and writing are each tried at this depth below.
  const int depth = 200000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  text += "x";
  for (int i = 0; i < depth; ++i) text += "</a>";
  Ptr<IXmlDocument> doc = Parse(text);
  EXPECT_EQ(doc->DocumentElement()->Text(), "x");
  EXPECT_EQ(doc->SelectNodes("//a").size(), static_cast<std::size_t>(depth));
  // Equal sizes mean that the writer added no indentation and shortened no element.
  EXPECT_EQ(doc->Xml().size(), text.size());
}

TEST(XmlDomTree, ReloadEndsTheOldNodes) {
  Ptr<IXmlDocument> doc = Parse("<a><b/></a>");
  Ptr<IXmlNode> b = doc->DocumentElement()->FirstChild();
  ASSERT_TRUE(doc->LoadXML("<c/>"));
  // The handle b outlives the tree it pointed into. Using it after the reload must raise an error
  // instead of reading the old node, so callers have to fetch their nodes again after LoadXML.
  EXPECT_THROW(b->NodeName(), Exception);
  EXPECT_EQ(doc->DocumentElement()->NodeName(), "c");
}

using XmlDomFiles = test::TempDirTest;

TEST_F(XmlDomFiles, SavedInWindows1251WithCharacterReferences) {
  Ptr<IXmlDocument> doc = Parse("<Компонент Имя=\"Я ё €\" Знак=\"中✓\">Текст\t1</Компонент>");
  const std::string path = Path("out.xml");
  doc->Save(path);
  const std::string bytes = ReadBytes(path);
  // The declaration takes 45 bytes and the line break 2, which makes 47. The parsed text had no
  // declaration, so Save supplies it.
  EXPECT_EQ(bytes.substr(0, 47), "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n");
  // "Я" is 0xDF, "ё" 0xB8 and "€" 0x88 in windows-1251.
  EXPECT_NE(bytes.find("\xDF \xB8 \x88"), std::string::npos);
  // The code page has neither character, so they are written as decimal references: U+4E2D is
  // 20013 and U+2713 is 10003.
  EXPECT_NE(bytes.find("&#20013;&#10003;"), std::string::npos);
  Ptr<IXmlDocument> back = NewXmlDocument();
  ASSERT_TRUE(back->Load(path)) << back->ParseError();
  EXPECT_EQ(back->DocumentElement()->GetAttribute("Имя"), "Я ё €");
  EXPECT_EQ(back->DocumentElement()->GetAttribute("Знак"), "中✓");
  EXPECT_EQ(back->DocumentElement()->Text(), "Текст\t1");
  // Save and SaveToText must give the same bytes, so the checks made on the file hold for the text
  // in memory too.
  EXPECT_EQ(bytes, doc->SaveToText());
}

TEST_F(XmlDomFiles, TabLineFeedAndCarriageReturnInAttributesSurviveAFile) {
  Ptr<IXmlDocument> doc = Parse("<a/>");
  // An XML reader turns a raw tab or line break in an attribute into a blank. These characters can
  // come back unchanged only if the writer puts them out as character references.
  doc->DocumentElement()->SetAttribute("v", "1\t2\n3\r4");
  doc->Save(Path("a.xml"));
  Ptr<IXmlDocument> back = NewXmlDocument();
  ASSERT_TRUE(back->Load(Path("a.xml")));
  EXPECT_EQ(back->DocumentElement()->GetAttribute("v"), "1\t2\n3\r4");
}

TEST_F(XmlDomFiles, ReadInTheDeclaredEncoding) {
  // The bytes are kept in a std::string because the UTF-16 case contains zero bytes. Its length of
  // 22 is the two-byte mark plus ten characters of two bytes, and "П" (U+041F) is stored low byte
  // first as 1F 04.
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    const char* value;
  } cases[] = {
      {"windows-1251", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a v=\"\xCF\xF0\xE8\xE2\xE5\xF2\"/>", true,
       "Привет"},
      {"WINDOWS-1251 upper", "<?xml version='1.0' encoding='WINDOWS-1251'?><a v=\"\xDF\"/>", true, "Я"},
      {"utf-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a v=\"Привет\"/>", true, "Привет"},
      {"no declaration", "<a v=\"Привет\"/>", true, "Привет"},
      {"utf-8 bom", "\xEF\xBB\xBF<a v=\"Привет\"/>", true, "Привет"},
      {"utf-16le bom", std::string("\xFF\xFE<\0a\0 \0v\0=\0\"\0\x1F\x04\"\0/\0>\0", 22), true, "П"},
      {"latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"\xE9\"/>", true, "é"},
      {"cp1251 bytes named utf-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a v=\"\xCF\"/>", false, ""},
      {"byte 0x98 is no windows-1251 character", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a v=\"\x98\"/>",
       false, ""},
      {"unknown encoding", "<?xml version=\"1.0\" encoding=\"koi8-r\"?><a/>", false, ""},
      {"empty file", "", false, ""},
      {"cut short", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a v=\"", false, ""},
  };
  for (const Case& c : cases) {
    WriteBytes(Path("in.xml"), c.bytes);
    Ptr<IXmlDocument> doc = NewXmlDocument();
    EXPECT_EQ(doc->Load(Path("in.xml")), c.ok) << c.name << ": " << doc->ParseError();
    // The root is tested again because a failed EXPECT does not stop the loop, and a null element
    // must not be used.
    if (c.ok && doc->DocumentElement()) {
      EXPECT_EQ(doc->DocumentElement()->GetAttribute("v"), c.value) << c.name;
    }
    if (!c.ok) {
      EXPECT_FALSE(doc->ParseError().empty()) << c.name;
    }
  }
  Ptr<IXmlDocument> doc = NewXmlDocument();
  // Reading a missing file is reported by the result, while a save that cannot create its file
  // throws. Callers need to handle the two differently.
  EXPECT_FALSE(doc->Load(Path("missing.xml")));
  EXPECT_THROW(doc->Save(Path("no/such/dir/x.xml")), Exception);
}

TEST(XmlDomText, CharacterReferencesOnlyForWhatTheCodePageLacks) {
  EXPECT_EQ(Utf8ToCp1251WithReferences("abc"), "abc");
  EXPECT_EQ(Utf8ToCp1251WithReferences("Ая"), "\xC0\xFF");
  // One character gives one reference even when it takes four bytes in UTF-8: U+1F600 becomes
  // 128512.
  EXPECT_EQ(Utf8ToCp1251WithReferences("a中b😀"), "a&#20013;b&#128512;");
  EXPECT_EQ(Utf8ToCp1251WithReferences("\xD0"), "&#65533;");  // a broken sequence
  // What follows a broken sequence is kept: markup stays markup.
  EXPECT_EQ(Utf8ToCp1251WithReferences("\xD0\"/>"), "&#65533;\"/>");
  // Each byte of a broken sequence gets its own replacement: E2 82 lacks a third byte and gives
  // two, and the "<" after it is left alone.
  EXPECT_EQ(Utf8ToCp1251WithReferences("a\xE2\x82<b"), "a&#65533;&#65533;<b");
  // F0 9F 98 is cut off by "x" and gives three replacements. FF and the stray 80 add one each,
  // which makes five in total.
  EXPECT_EQ(Utf8ToCp1251WithReferences("\xF0\x9F\x98x\xFF\x80"), "&#65533;&#65533;&#65533;x&#65533;&#65533;");
}


// The writer and the reader agree, on documents made of hostile names and
// texts (fixed seed, bounded sizes): a name XML does not allow is refused
// when the node is made; a document holding a character XML forbids is
// refused when written; every document written reads back with its names
// and texts, a byte that is no UTF-8 as U+FFFD. And whatever the reader
// takes from mangled bytes it writes back and takes again.
TEST(XmlDomFuzz, WrittenDocumentsReadBackAndAcceptedOnesWriteBack) {
  // With a fixed seed a failing round comes up again on the next run. The engine's sequence is set
  // by the C++ standard, and taking a remainder instead of a library distribution keeps the draws
  // the same across standard libraries.
  std::mt19937 rng(20261216);
  // Gives 0 to n - 1, so n must be above zero.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::vector<std::string> pieces = {"a", "Я", "ё", "中", "😀", "€", " ", "\t", "\n", "\r", "&", "<", ">", "\"",
                                           "'", "]]>", "--", "&#0;", "&amp;", "\x01", "\x1F", "\x7F", "\xD0", "\xFF",
                                           "\xE2\x82", "\xC0\xAF", "-", ".", "1", ":", "_", "?>", "\xEF\xBF\xBE"};
  // Joins at most max - 1 pieces and may return an empty string.
  auto text = [&](int max) {
    std::string t;
    for (int k = pick(max); k > 0; --k) t += pieces[static_cast<std::size_t>(pick(static_cast<int>(pieces.size())))];
    return t;
  };
  // What a text reads back as: U+FFFD for a byte that is no UTF-8.
  auto readBack = [](const std::string& t) {
    std::string out;
    for (std::size_t i = 0; i < t.size();) {
      const unsigned char c = static_cast<unsigned char>(t[i]);
      // The lead byte fixes the length. Stray continuation bytes, C0, C1 and values above F4 give
      // 0 and so count as broken.
      std::size_t len = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
      bool ok = len > 0 && i + len <= t.size();
      for (std::size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(t[i + k]) & 0xC0) == 0x80;
      if (ok && len == 2 && c == 0xC0) ok = false;
      // The second byte narrows some ranges further: after E0 and F0 a low one would make an
      // overlong form, after ED a high one a surrogate, and after F4 a high one a value beyond
      // U+10FFFF.
      if (ok && len == 3 && c == 0xE0 && static_cast<unsigned char>(t[i + 1]) < 0xA0) ok = false;
      if (ok && len == 3 && c == 0xED && static_cast<unsigned char>(t[i + 1]) >= 0xA0) ok = false;
      if (ok && len == 4 && c == 0xF0 && static_cast<unsigned char>(t[i + 1]) < 0x90) ok = false;
      if (ok && len == 4 && c == 0xF4 && static_cast<unsigned char>(t[i + 1]) >= 0x90) ok = false;
      out += ok ? t.substr(i, len) : std::string("\xEF\xBF\xBD");
      // After a broken byte the scan moves on by one, not by the expected length, so E2 82 without
      // its third byte becomes two U+FFFD.
      i += ok ? len : 1;
    }
    return out;
  };
  // Tells whether the writer should refuse a text: it holds a control character below 0x20 other
  // than tab, line feed and carriage return, or it holds U+FFFE. The byte 7F is allowed.
  auto forbidden = [](const std::string& t) {
    for (const char ch : t) {
      const unsigned char c = static_cast<unsigned char>(ch);
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
    }
    return t.find("\xEF\xBF\xBE") != std::string::npos;
  };
  int written = 0, refusedNames = 0, refusedTexts = 0;
  for (int round = 0; round < 600; ++round) {
    Ptr<IXmlDocument> doc = NewXmlDocument();
    ASSERT_TRUE(doc->LoadXML("<Компонент/>"));
    Ptr<IXmlElement> root = doc->DocumentElement();
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string body;
    bool bad = false;
    // Counts down to zero inclusive, so a round tries one to four names.
    for (int k = pick(4); k >= 0; --k) {
      const std::string name = text(3), value = text(6);
      if (!IsXmlName(name)) {
        EXPECT_THROW(root->SetAttribute(name, value), EIllegalArgumentException) << name;
        EXPECT_THROW(doc->CreateElement(name), EIllegalArgumentException) << name;
        ++refusedNames;
        continue;
      }
      // Setting a name twice would overwrite the value in place, and the list kept for the
      // comparison would then hold one entry too many.
      if (root->HasAttribute(name)) continue;
      root->SetAttribute(name, value);
      attributes.emplace_back(name, value);
      bad = bad || forbidden(value);
      Ptr<IXmlElement> child = doc->CreateElement(name);
      const std::string inner = text(6);
      child->SetText(inner);
      root->AppendChild(child);
      // The root's text joins the texts of its children in order, so the expected body is built in
      // the same order.
      body += inner;
      bad = bad || forbidden(inner);
    }
    std::string bytes;
    try {
      bytes = doc->SaveToText();
    } catch (const Exception&) {
      // Together with the ASSERT after the try block this demands refusal exactly when a forbidden
      // character went in: a throw without one fails, and so does a successful write with one.
      EXPECT_TRUE(bad) << doc->Xml();
      ++refusedTexts;
      continue;
    }
    ASSERT_FALSE(bad) << doc->Xml();
    ++written;
    const std::string path = ::testing::TempDir() + "vt-xml-fuzz.xml";
    WriteBytes(path, bytes);
    Ptr<IXmlDocument> back = NewXmlDocument();
    // A child may hold nothing but blanks. Without this setting its text would be dropped on
    // reading and the comparison of the body would fail.
    back->SetPreserveWhiteSpace(true);
    ASSERT_TRUE(back->Load(path)) << back->ParseError() << "\n" << doc->Xml();
    Ptr<IXmlElement> e = back->DocumentElement();
    ASSERT_EQ(e->AttributeCount(), static_cast<int>(attributes.size()));
    for (std::size_t k = 0; k < attributes.size(); ++k) {
      EXPECT_EQ(e->AttributeName(static_cast<int>(k)), attributes[k].first);
      // Attribute values must come back with their line breaks as they were, so only broken bytes
      // are replaced in the expected value.
      EXPECT_EQ(e->AttributeValue(static_cast<int>(k)), readBack(attributes[k].second)) << doc->Xml();
    }
    // Text nodes: a line break read back is a line feed.
    std::string want = ReplaceAll(ReplaceAll(readBack(body), "\r\n", "\n"), "\r", "\n");
    EXPECT_EQ(e->Text(), want) << doc->Xml();
    std::remove(path.c_str());
  }
  // These lower limits keep the test meaningful: if a change to the pieces made almost every round
  // end early, the checks above would pass without testing much.
  EXPECT_GT(written, 100) << refusedNames << " " << refusedTexts;
  EXPECT_GT(refusedNames, 50);
  EXPECT_GT(refusedTexts, 20);

  // Mangled bytes: accepted or refused, never a crash; what is accepted is
  // written and read again.
  const std::string seed =
      "<?xml version=\"1.0\"?>\n<Компонент Класс=\"А\" v=\"&lt;&#1103;\"><!-- к --><Объект a=\"1\">т&amp;x"
      "<![CDATA[<c>]]></Объект><?pi d?></Компонент>";
  int accepted = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string mangled = seed;
    for (int k = pick(3); k >= 0; --k) {
      // The position is a byte offset, so an edit may cut a UTF-8 character in two. At most three
      // edits remove at most nine bytes, so the text never becomes empty and pick gets a valid
      // range.
      const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(mangled.size())));
      switch (pick(3)) {
        case 0: mangled.erase(at, 1 + pick(3)); break;
        case 1: mangled.insert(at, pieces[static_cast<std::size_t>(pick(static_cast<int>(pieces.size())))]); break;
        default: mangled.insert(at, mangled.substr(static_cast<std::size_t>(pick(static_cast<int>(mangled.size()))), 4));
      }
    }
    Ptr<IXmlDocument> doc = NewXmlDocument();
    if (!doc->LoadXML(mangled)) {
      EXPECT_FALSE(doc->ParseError().empty());
      continue;
    }
    ++accepted;
    std::string utf8;
    ASSERT_NO_THROW(utf8 = doc->Xml()) << mangled;
    Ptr<IXmlDocument> again = NewXmlDocument();
    // Whatever was accepted must be written in a form that the reader accepts too.
    EXPECT_TRUE(again->LoadXML(utf8)) << again->ParseError() << "\n" << mangled;
    EXPECT_NO_THROW(doc->SaveToText()) << mangled;
  }
  EXPECT_GT(accepted, 100);
}

}  // namespace
}  // namespace vt
