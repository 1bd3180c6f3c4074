#pragma once
// The formatting every XML document of the system passes before it is
// written to a file or signed: each element on a line of its own (CR LF
// before every child element and after the last child, no indentation; an
// element holding only text stays on one line) and the declaration fixed
// to windows-1251.

#include <string>

#include "platform/xml/XmlDom.h"

namespace vt {

// On success document is replaced by a new document holding the formatted
// tree (the line breaks are put into the tree passed in too) and text is
// the declaration "<?xml version="1.0" encoding="windows-1251"?>", CR LF
// and the markup of the document element. Raises nothing: on failure text
// is empty and document stays as it was. A document without a document
// element (or none) leaves both untouched.
void FormatXMLDocument(Ptr<IXmlDocument>& document, std::string& text);
// The same without the text (for a caller that saves the document itself):
// true when the document was formatted.
bool FormatXMLDocument(Ptr<IXmlDocument>& document);
// The bytes Save writes for the document FormatXMLDocument makes (the
// declaration, CR LF, the formatted document element, in windows-1251),
// made without the new document; the line breaks go into the tree passed
// in. False with bytes empty when there is no document element or the tree
// cannot be formatted; raises as Save does for what no reader takes.
bool FormattedXMLBytes(const Ptr<IXmlDocument>& document, std::string& bytes);

}  // namespace vt
