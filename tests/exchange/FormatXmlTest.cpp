#include <gtest/gtest.h>

#include "lib/exchange/FormatXml.h"

namespace vt {
namespace {

constexpr const char* kDecl = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n";

TEST(FormatXMLDocument, EveryElementOnALineOfItsOwn) {
  struct Case {
    const char* name;
    const char* in;
    const char* out;
  } cases[] = {
      {"element with text and an empty one: four lines", "<a><b>x</b><c/></a>", "<a>\r\n<b>x</b>\r\n<c/>\r\n</a>"},
      {"mixed content: a break before the element only", "<a>t<b/></a>", "<a>t\r\n<b/>\r\n</a>"},
      {"nested", "<a><b><c/></b></a>", "<a>\r\n<b>\r\n<c/>\r\n</b>\r\n</a>"},
      {"only text stays on one line", "<a>текст</a>", "<a>текст</a>"},
      {"empty root", "<Компонент Класс=\"X\"/>", "<Компонент Класс=\"X\"/>"},
      {"comment gets nothing before it", "<a><!--к--><b/></a>", "<a><!--к-->\r\n<b/>\r\n</a>"},
      {"a declaration of another encoding is replaced",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><b/></a>", "<a>\r\n<b/>\r\n</a>"},
  };
  for (const Case& c : cases) {
    // The bytes alone, made without the new document, are what it saves.
    Ptr<IXmlDocument> alone = NewXmlDocument();
    ASSERT_TRUE(alone->LoadXML(c.in)) << c.name;
    std::string bytes;
    ASSERT_TRUE(FormattedXMLBytes(alone, bytes)) << c.name;
    EXPECT_EQ(bytes, Utf8ToCp1251WithReferences(std::string(kDecl) + c.out)) << c.name;
    EXPECT_EQ(alone->DocumentElement()->Xml(), c.out) << c.name;

    Ptr<IXmlDocument> doc = NewXmlDocument();
    ASSERT_TRUE(doc->LoadXML(c.in)) << c.name;
    Ptr<IXmlDocument> given = doc;
    std::string text = "old";
    FormatXMLDocument(doc, text);
    EXPECT_EQ(text, std::string(kDecl) + c.out) << c.name;
    EXPECT_FALSE(doc.get() == given.get()) << c.name;  // a new document
    EXPECT_EQ(doc->Xml(), std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?>") + c.out) << c.name;
    // The tree passed in got the line breaks too.
    EXPECT_EQ(given->DocumentElement()->Xml(), c.out) << c.name;
    // Saving writes the declaration and the lines as they are.
    EXPECT_EQ(doc->SaveToText(), Utf8ToCp1251WithReferences(text)) << c.name;
  }
}

TEST(FormatXMLDocument, DeepTree) {
  const int depth = 20000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  Ptr<IXmlDocument> doc = NewXmlDocument();
  ASSERT_TRUE(doc->LoadXML(text));
  std::string out;
  FormatXMLDocument(doc, out);
  // Every element but the innermost gets a break before its child and
  // after it; the innermost closes itself ("<a/>").
  EXPECT_EQ(out.size(), std::string(kDecl).size() + text.size() - 3 + 4 * (depth - 1));
}

TEST(FormatXMLDocument, NoDocumentElementLeavesBothUntouched) {
  Ptr<IXmlDocument> doc = NewXmlDocument();
  Ptr<IXmlDocument> given = doc;
  std::string text = "kept";
  FormatXMLDocument(doc, text);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(doc.get(), given.get());
  Ptr<IXmlDocument> none;
  FormatXMLDocument(none, text);
  EXPECT_EQ(text, "kept");
  EXPECT_FALSE(none);
  std::string bytes = "old";
  EXPECT_FALSE(FormattedXMLBytes(doc, bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(FormattedXMLBytes(none, bytes));
}

// What no reader takes is refused by the bytes as by saving.
TEST(FormatXMLDocument, BytesRefuseWhatSavingRefuses) {
  Ptr<IXmlDocument> doc = NewXmlDocument();
  ASSERT_TRUE(doc->LoadXML("<a><b/></a>"));
  doc->DocumentElement()->SetAttribute("x", std::string("a\x01b", 3));
  std::string saved, bytes;
  try {
    doc->SaveToText();
  } catch (const std::exception& e) {
    saved = e.what();
  }
  try {
    FormattedXMLBytes(doc, bytes);
  } catch (const std::exception& e) {
    bytes = e.what();
  }
  EXPECT_NE(saved, "");
  EXPECT_EQ(bytes, saved);
}

}  // namespace
}  // namespace vt
