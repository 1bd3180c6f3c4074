#pragma once
// Whole-tree work on a document of the model done in one walk of its own
// nodes, for the writers of large documents (an export of many records):
// the same result as the node-by-node calls, without a wrapper a node.

#include <string>
#include <string_view>

#include "platform/xml/XmlDom.h"

namespace vt {

// Puts a text node of text before every child element and after the last
// child, in the element and in every element below it; an element without
// children or with one text node alone is left as it is.
void InsertTextAroundChildElements(IXmlElement& top, const std::string& text);

// The bytes Save writes for a document of the declaration (version="1.0"
// encoding="windows-1251") and a copy of the element alone; raises as Save
// does for what no reader takes.
std::string SaveElementToText(IXmlElement& element);

// SetAttribute of an attribute the element has not got, under a name the
// caller has found to be an XML name (IsXmlName): neither is looked for
// again.
void AppendNewAttribute(IXmlElement& element, const std::string& name, const std::string& value);

// AppendNewAttribute for the attributes of one element, found as the
// element's node once, at the first; used while the element lives.
class TNewAttributes {
 public:
  explicit TNewAttributes(IXmlElement& element) : element_(element) {}
  void Append(const std::string& name, const std::string& value);

 private:
  IXmlElement& element_;
  void* node_ = nullptr;  // the element's node object, once found
};

// How many child elements of the element are named exactly name.
int CountChildElements(IXmlElement& parent, std::string_view name);

}  // namespace vt
