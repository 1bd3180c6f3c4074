#include "lib/exchange/FormatXml.h"

#include "platform/core/Exceptions.h"
#include "platform/xml/XmlText.h"

namespace vt {

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kDeclarationData = "version=\"1.0\" encoding=\"windows-1251\"";

// Puts a line break before every child element and after the last child,
// in the element and every element below it (walked without recursion: a
// deep tree read from outside must not exhaust the stack).
void InsertText(const Ptr<IXmlElement>& top) {
  try {
    InsertTextAroundChildElements(*top, kCrLf);
  } catch (const std::exception& e) {
    throw Exception(std::string("InsertText.Ошибка вставки текста новой строки. ") + e.what());
  }
}

}  // namespace

namespace {

bool Format(Ptr<IXmlDocument>& document, std::string* text) {
  if (!document) return false;
  try {
    Ptr<IXmlElement> root = document->DocumentElement();
    if (!root) return false;
    InsertText(root);
    // The formatted tree goes into a new document behind the declaration.
    Ptr<IXmlDocument> formatted = NewXmlDocument();
    formatted->SetPreserveWhiteSpace(true);
    formatted->AppendChild(formatted->ImportNode(root, true));
    formatted->InsertBefore(formatted->CreateProcessingInstruction("xml", kDeclarationData), formatted->FirstChild());
    if (text) text->assign(std::string("<?xml ") + kDeclarationData + "?>" + kCrLf + formatted->DocumentElement()->Xml());
    document = formatted;
    return true;
  } catch (const std::exception&) {
    if (text) text->clear();
    return false;
  }
}

}  // namespace

void FormatXMLDocument(Ptr<IXmlDocument>& document, std::string& text) { Format(document, &text); }

bool FormatXMLDocument(Ptr<IXmlDocument>& document) { return Format(document, nullptr); }

bool FormattedXMLBytes(const Ptr<IXmlDocument>& document, std::string& bytes) {
  bytes.clear();
  Ptr<IXmlElement> root;
  try {
    root = document ? document->DocumentElement() : nullptr;
    if (!root) return false;
    InsertText(root);
  } catch (const std::exception&) {
    return false;
  }
  bytes = SaveElementToText(*root);
  return true;
}

}  // namespace vt
