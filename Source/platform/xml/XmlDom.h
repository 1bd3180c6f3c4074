#pragma once
// The XML document object model of the system: documents and their nodes as
// counted interfaces, so that they travel in parameter bags ("ХМЛДокумент",
// "ХМЛЭлемент"). Built over pugixml.
//
//   Ptr<IXmlDocument> doc = NewXmlDocument();
//   doc->LoadXML("<?xml version=\"1.0\" encoding=\"windows-1251\"?><Компонент></Компонент>");
//   Ptr<IXmlElement> root = doc->DocumentElement();
//   root->SetAttribute("Класс", "НСИ.ВидыРасходов");
//   Ptr<IXmlElement> obj = doc->CreateElement("Объект");
//   root->AppendChild(obj);
//   doc->Save("out.xml");                       // windows-1251
//
// Texts in and out of the model are UTF-8. Attributes keep their order;
// setting an attribute that exists changes its value in place, one removed
// and set again goes last. A node made by a document (CreateElement ...)
// belongs to it from the start and may be appended anywhere in it; a node
// removed from the tree stays usable and may be put back. Reloading a
// document ends its old nodes: using one raises.
//
// Files are read in the encoding their declaration names (UTF-8 when none;
// UTF-8 and UTF-16 with a byte order mark; windows-1251; ISO-8859-1) and
// written in windows-1251 with a declaration saying so: a character the
// code page lacks is written as a character reference (&#N;), never lost.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Interface.h"

namespace vt {

enum class TXmlNodeType : int {
  Element = 1,
  Attribute = 2,
  Text = 3,
  CData = 4,
  ProcessingInstruction = 7,  // the declaration too (named "xml")
  Comment = 8,
  Document = 9,
};

struct IXmlDocument;
struct IXmlElement;

struct IXmlNode : virtual IInterface {
  virtual TXmlNodeType NodeType() = 0;
  // Element and attribute names, "#text", "#cdata-section", "#comment",
  // "#document", the target of a processing instruction ("xml").
  virtual std::string NodeName() = 0;
  // Text, CDATA, comment and attribute values, the data of a processing
  // instruction; empty for elements and documents.
  virtual std::string NodeValue() = 0;
  virtual void SetNodeValue(const std::string& value) = 0;
  // The text of the node and its descendants, joined.
  virtual std::string Text() = 0;
  // Replaces the children by one text node (an attribute: its value).
  virtual void SetText(const std::string& text) = 0;
  // The node's markup as it stands (no formatting added; UTF-8).
  virtual std::string Xml() = 0;

  virtual Ptr<IXmlDocument> OwnerDocument() = 0;
  // Nil for a document, a node out of the tree and an attribute.
  virtual Ptr<IXmlNode> ParentNode() = 0;
  virtual std::vector<Ptr<IXmlNode>> ChildNodes() = 0;
  virtual int ChildCount() = 0;
  virtual Ptr<IXmlNode> FirstChild() = 0;
  virtual Ptr<IXmlNode> LastChild() = 0;
  virtual Ptr<IXmlNode> NextSibling() = 0;
  virtual Ptr<IXmlNode> PreviousSibling() = 0;
  // Moves the node (made by or taken from the same document) to the end
  // of the children; answers it. A node of another document, the node
  // itself or one of its ancestors raises.
  virtual Ptr<IXmlNode> AppendChild(const Ptr<IXmlNode>& node) = 0;
  // Before ref (a child of this node; nil: at the end).
  virtual Ptr<IXmlNode> InsertBefore(const Ptr<IXmlNode>& node, const Ptr<IXmlNode>& ref) = 0;
  // Takes a child out of the tree; answers it (still usable).
  virtual Ptr<IXmlNode> RemoveChild(const Ptr<IXmlNode>& child) = 0;
  // XPath 1.0 from this node ("//Объект", "Коллекция/Объект", "//@Класс");
  // attributes selected come as attribute nodes. A bad expression raises.
  virtual std::vector<Ptr<IXmlNode>> SelectNodes(const std::string& xpath) = 0;
  virtual Ptr<IXmlNode> SelectSingleNode(const std::string& xpath) = 0;
  // True when both stand for one node of the model.
  virtual bool IsSameNode(const Ptr<IXmlNode>& other) = 0;
};

struct IXmlElement : virtual IXmlNode {
  virtual bool HasAttribute(const std::string& name) = 0;  // names compared exactly
  virtual std::string GetAttribute(const std::string& name) = 0;  // "" when absent
  virtual void SetAttribute(const std::string& name, const std::string& value) = 0;
  virtual bool RemoveAttribute(const std::string& name) = 0;
  virtual int AttributeCount() = 0;
  virtual std::string AttributeName(int index) = 0;
  virtual std::string AttributeValue(int index) = 0;
  // Child elements whose name equals name ignoring letter case (every
  // child element for an empty name), in order.
  virtual std::vector<Ptr<IXmlElement>> ChildElements(const std::string& name = "") = 0;
  virtual Ptr<IXmlElement> ChildElement(const std::string& name) = 0;  // the first; nil
};

struct IXmlDocument : virtual IXmlNode {
  // Replaces the content by the text (UTF-8; the declaration's encoding is
  // not applied to it). False when it is no well-formed XML: the document
  // is then empty and ParseError tells why and where ("(строка L, столбец
  // C)", the column in characters). Refused besides what breaks the
  // structure: a character XML forbids, raw or by reference (&#0;), an
  // entity other than the five predefined ones, a second root element or
  // text beside the root, an attribute given twice.
  virtual bool LoadXML(const std::string& text) = 0;
  // Reads a file in its declared encoding; false as LoadXML.
  virtual bool Load(const std::string& path) = 0;
  virtual std::string ParseError() = 0;
  // Writes the document in windows-1251 (see above); raises when the file
  // cannot be written or the document holds what no reader takes (a
  // character XML forbids, a second root), writing nothing then. A byte
  // that is no UTF-8 is written as U+FFFD.
  virtual void Save(const std::string& path) = 0;
  // The bytes Save writes.
  virtual std::string SaveToText() = 0;
  // White space between elements is kept by loading when on (off: text
  // nodes of white space only are dropped). Off at creation.
  virtual bool PreserveWhiteSpace() = 0;
  virtual void SetPreserveWhiteSpace(bool value) = 0;

  virtual Ptr<IXmlElement> DocumentElement() = 0;
  virtual Ptr<IXmlElement> CreateElement(const std::string& name) = 0;
  virtual Ptr<IXmlNode> CreateTextNode(const std::string& text) = 0;
  virtual Ptr<IXmlNode> CreateCDataSection(const std::string& text) = 0;
  virtual Ptr<IXmlNode> CreateComment(const std::string& text) = 0;
  // A copy of a node of any document (with its descendants when deep),
  // made by this document and not yet placed. A document copies as its
  // document element.
  virtual Ptr<IXmlNode> ImportNode(const Ptr<IXmlNode>& node, bool deep) = 0;
  // Target "xml" makes the declaration; data as in the declaration
  // (version="1.0" encoding="windows-1251").
  virtual Ptr<IXmlNode> CreateProcessingInstruction(const std::string& target, const std::string& data) = 0;
};

Ptr<IXmlDocument> NewXmlDocument();

// Element names as readers compare them: ignoring letter case.
bool SameXmlName(std::string_view a, std::string_view b);

// Whether the UTF-8 text is a name of XML 1.0 (Cyrillic letters included;
// no blank, no leading digit) that a file in windows-1251 can hold (a name
// cannot be written as character references). CreateElement and
// SetAttribute raise for any other name.
bool IsXmlName(std::string_view name);

// UTF-8 text as windows-1251 bytes, a character the code page lacks as a
// character reference (&#N;).
std::string Utf8ToCp1251WithReferences(std::string_view utf8);

}  // namespace vt
