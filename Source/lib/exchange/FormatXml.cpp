#include "lib/exchange/FormatXml.h"

#include "platform/core/Exceptions.h"

namespace vt {

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kDeclarationData = "version=\"1.0\" encoding=\"windows-1251\"";

// Puts a line break before every child element and after the last child,
// in the element and every element below it (walked without recursion: a
// deep tree read from outside must not exhaust the stack).
void InsertText(IXmlDocument& doc, const Ptr<IXmlNode>& top) {
  try {
    std::vector<Ptr<IXmlNode>> pending{top};
    while (!pending.empty()) {
      Ptr<IXmlNode> node = pending.back();
      pending.pop_back();
      const std::vector<Ptr<IXmlNode>> children = node->ChildNodes();
      if (children.empty()) continue;
      if (children.size() == 1 && children[0]->NodeType() == TXmlNodeType::Text) continue;
      for (const Ptr<IXmlNode>& child : children) {
        if (child->NodeType() != TXmlNodeType::Element) continue;
        pending.push_back(child);
        node->InsertBefore(doc.CreateTextNode(kCrLf), child);
      }
      node->AppendChild(doc.CreateTextNode(kCrLf));
    }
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
    InsertText(*document, root);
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

}  // namespace vt
