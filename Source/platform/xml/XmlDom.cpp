/*
 * Keeps an XML document as a pugixml tree and hands out reference-counted wrappers for its nodes.
 * A wrapper keeps the document alive and remembers its generation, so use after another load
 * raises an error. Nodes made or removed wait in a hidden place of the same tree until Place moves
 * them. Loading decodes to UTF-8, then runs CheckXmlText, pugixml and the search for repeated
 * attributes. Saving prints the tree, runs the same check and encodes to windows-1251, with
 * references for characters the code page lacks.
 */
#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlText.h"

#include <pugixml.hpp>

#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Nodes taken out of the tree, and those made but not placed yet, wait
// under this top-level element of the document; the document's own faces
// (children, markup, selection) never show it.
constexpr const char* kLimboName = "vt-detached-nodes";

class TXmlDocument;

Ptr<IXmlNode> Wrap(TXmlDocument* doc, pugi::xml_node node);

// The UTF-8 text of a document as Save writes it: checked as a reader
// checks it, then in windows-1251.
std::string SavedBytes(const std::string& text);

std::string XmlError(const std::string& method, const std::string& message) {
  return EBaseException::Compose("TXmlDocument", method, message);
}

// Name/value pairs of a declaration's data: version="1.0" encoding='x'.
std::vector<std::pair<std::string, std::string>> DeclarationItems(std::string_view data) {
  // Stops quietly at the first piece that is not a name, "=" and a quoted value, and keeps the
  // pairs read so far. Values are taken as they stand; references in them are not resolved.
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t i = 0;
  while (i < data.size()) {
    while (i < data.size() && std::strchr(" \t\r\n", data[i])) ++i;
    const std::size_t nameStart = i;
    while (i < data.size() && data[i] != '=' && !std::strchr(" \t\r\n", data[i])) ++i;
    const std::string name(data.substr(nameStart, i - nameStart));
    while (i < data.size() && std::strchr(" \t\r\n", data[i])) ++i;
    if (name.empty() || i >= data.size() || data[i] != '=') break;
    ++i;
    while (i < data.size() && std::strchr(" \t\r\n", data[i])) ++i;
    if (i >= data.size() || (data[i] != '"' && data[i] != '\'')) break;
    const char quote = data[i++];
    const std::size_t valueEnd = data.find(quote, i);
    if (valueEnd == std::string_view::npos) break;
    out.emplace_back(name, std::string(data.substr(i, valueEnd - i)));
    i = valueEnd + 1;
  }
  return out;
}

// The counterpart of DeclarationItems: the pairs in their order with one blank between them.
// pugixml keeps a declaration's data as attributes, so the text has to be put together.
std::string DeclarationData(pugi::xml_node decl) {
  std::string out;
  for (pugi::xml_attribute a : decl.attributes()) {
    if (!out.empty()) out += ' ';
    out += std::string(a.name()) + "=\"" + a.value() + "\"";
  }
  return out;
}

// The text of the descendants in document order (no recursion: a deep
// tree read from outside must not exhaust the stack).
void CollectText(pugi::xml_node node, std::string& out) {
  pugi::xml_node c = node.first_child();
  // Goes down through first children, then to the next sibling, climbing until an ancestor has
  // one. The tests against node keep the walk from running on into the siblings of the start.
  while (c) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
    if (c.type() == pugi::node_element && c.first_child()) {
      c = c.first_child();
      continue;
    }
    while (c != node && !c.next_sibling()) c = c.parent();
    if (c == node) break;
    c = c.next_sibling();
  }
}

// The code point of the UTF-8 sequence at s[i] and its length; -1 and 1
// for a byte that starts no well-formed sequence (overlong forms and
// surrogates included).
// Asked for every character of a document written: inlined.
[[gnu::always_inline]] inline std::pair<long, std::size_t> DecodeUtf8(std::string_view s, std::size_t i) {
  // Ж, D0 96, gives 0x10 from its first byte and 0x16 from the second: 0x10 << 6 | 0x16 = 0x416. A
  // length of 1 on failure lets a caller step on by a single byte and look at the next one afresh.
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return {c, 1};
  std::size_t len = 0;
  long cp = 0, min = 0;
  // C0, C1 and F5 to FF start no valid sequence. min catches the longer overlong forms: E0 80 AF
  // would decode to 0x2F, below 0x800.
  if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07, min = 0x10000;
  else return {-1, 1};
  if (i + len > s.size()) return {-1, 1};
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return {-1, 1};
    cp = (cp << 6) | (t & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {-1, 1};
  return {cp, len};
}

// Of the control characters below 0x20 just tab, line feed and carriage return pass; surrogates,
// U+FFFE and U+FFFF do not.
bool IsXmlChar(long cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0x10FFFF);
}

// " (строка L, столбец C)" of a byte offset of UTF-8 text; the column
// counts characters.
std::string LineAndColumn(std::string_view s, std::size_t at) {
  // Lines are counted by line feeds, so a CR LF pair counts once. Both numbers start at 1, and an
  // offset past the end means the end.
  at = std::min(at, s.size());
  std::size_t line = 1, lineStart = 0;
  for (std::size_t i = 0; i < at; ++i)
    if (s[i] == '\n') ++line, lineStart = i + 1;
  std::size_t column = 1;
  for (std::size_t i = lineStart; i < at; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++column;
  return " (строка " + std::to_string(line) + ", столбец " + std::to_string(column) + ")";
}

// What the parser below lets pass and a document must not hold, with the
// offset of the first: a character XML forbids (raw or by reference), a
// byte that is no UTF-8, an entity other than the five predefined ones (no
// declared entity is read), a bare "&", "<" in an attribute value, text or
// a second element beside the root. One pass over the text; the parser
// itself tells the faults of structure.
struct TTextFault {
  // Whether a fault was found is told by Why, which stays empty for a clean pass; At has a meaning
  // just together with it.
  std::size_t At = std::string_view::npos;
  std::string Why;
};

// Bytes that pass at once in an attribute value: printable ASCII but the
// quotes, "<" and "&" (the other quote than the value's takes the way of
// every character, and passes there).
constexpr std::array<bool, 256> kPlainInValue = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[c] = c != '"' && c != '\'' && c != '<' && c != '&';
  return t;
}();
// Latin letters and digits.
constexpr std::array<bool, 256> kNameLetter = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return t;
}();

// brokenUtf8: a byte that is no UTF-8 passes (the writer turns it into a
// character reference of U+FFFD).
TTextFault CheckXmlText(std::string_view s, bool brokenUtf8 = false) {
  // The lambdas below report through f and the main loop stops once f.Why is filled, so the first
  // fault is the one returned.
  const std::size_t n = s.size();
  auto charAt = [&](std::size_t i, TTextFault& f) -> std::size_t {  // length; 0 with f set when forbidden
    // Printable ASCII and every two-byte sequence (U+0080 to U+07FF) are
    // characters XML allows.
    if (const unsigned char c = static_cast<unsigned char>(s[i]); c >= 0x20 && c < 0x80) return 1;
    else if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) return 2;
    // What is left for the full decoder: control characters, sequences of three and four bytes,
    // and malformed bytes.
    const auto [cp, len] = DecodeUtf8(s, i);
    if (cp < 0 && brokenUtf8) return 1;
    if (cp < 0) {
      f = {i, "байт " + std::to_string(static_cast<unsigned char>(s[i])) + " не является символом UTF-8"};
      return 0;
    }
    if (!IsXmlChar(cp)) {
      f = {i, "недопустимый символ с кодом " + std::to_string(cp)};
      return 0;
    }
    return len;
  };
  // Characters up to the end mark (or the end of the text); answers the
  // offset after the mark.
  auto passTo = [&](std::size_t i, std::string_view end, TTextFault& f) -> std::size_t {
    // Used where markup has no meaning (comments, CDATA, instructions), so "<", "&" and quotes
    // pass as plain characters. If the end mark is missing the answer is n without a fault; the
    // unclosed piece is left to the parser.
    while (i < n) {
      if (s.compare(i, end.size(), end) == 0) return i + end.size();
      const std::size_t len = charAt(i, f);
      if (!len) return n;
      i += len;
    }
    return n;
  };
  // A reference at s[i] == '&'; answers its length, 0 with f set.
  auto reference = [&](std::size_t i, TTextFault& f) -> std::size_t {
    // The ";" counts only if no markup character, quote or blank comes before it: in "a & b;" the
    // blank comes first, so the "&" is bare.
    const std::size_t semi = s.find(';', i + 1);
    const std::size_t stop = s.find_first_of("<>&\"' \t\r\n", i + 1);
    if (semi == std::string_view::npos || (stop != std::string_view::npos && stop < semi)) {
      f = {i, "символ & не начинает ссылку (ожидается &amp;)"};
      return 0;
    }
    const std::string_view body = s.substr(i + 1, semi - i - 1);
    if (body == "lt" || body == "gt" || body == "amp" || body == "apos" || body == "quot") return semi - i + 1;
    if (body.size() > 1 && body[0] == '#') {
      // Only a small x marks a hexadecimal number, while its digits may be of either case: &#x416;
      // and &#1046; are the same letter.
      const bool hex = body[1] == 'x';
      const std::string_view digits = body.substr(hex ? 2 : 1);
      long cp = 0;
      bool ok = !digits.empty() && digits.size() <= 8;
      for (char d : digits) {
        int v = d >= '0' && d <= '9' ? d - '0' : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                                                : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
        if (v < 0) ok = false;
        else cp = cp * (hex ? 16 : 10) + v;
      }
      if (ok && IsXmlChar(cp)) return semi - i + 1;
      f = {i, "ссылка &" + std::string(body.substr(0, 20)) + "; не указывает на допустимый символ"};
      return 0;
    }
    f = {i, "сущность &" + std::string(body.substr(0, 40)) + "; не определена"};
    return 0;
  };

  // depth counts the open elements and rootSeen stays set after the first tag. Names of opening
  // and closing tags are not compared here; that is the parser's part.
  TTextFault f;
  std::size_t i = 0;
  int depth = 0;
  bool rootSeen = false;
  while (i < n && f.Why.empty()) {
    const char c = s[i];
    if (c == '<') {
      if (s.compare(i, 4, "<!--") == 0) {
        const std::size_t start = i + 4;
        i = passTo(start, "-->", f);
        // The piece searched ends with the closing mark, whose own dashes stand 3 before its end
        // and must not count. "ab-->" has length 5 and the hit at 2, and 5 < 5 is no fault;
        // "a--b-->" has length 7 and the hit at 1, and 4 < 7 is one.
        const std::size_t dashes = s.substr(start, i - start).find("--");
        if (f.Why.empty() && dashes != std::string_view::npos && dashes + 3 < i - start)
          f = {start + dashes, "два дефиса подряд внутри комментария"};
      } else if (s.compare(i, 9, "<![CDATA[") == 0) {
        i = passTo(i + 9, "]]>", f);
      } else if (s.compare(i, 2, "<?") == 0) {
        i = passTo(i + 2, "?>", f);
      } else if (s.compare(i, 2, "<!") == 0) {
        // A document type: its internal subset up to "]", then ">".
        const std::size_t gt = s.find('>', i), open = s.find('[', i);
        // A ">" inside the brackets belongs to a declaration there, so the search for the closing
        // ">" starts behind the "]".
        i = open != std::string_view::npos && open < gt ? passTo(passTo(i + 2, "]", f), ">", f) : passTo(i + 2, ">", f);
      } else {
        // A tag: attribute values are checked as text; "<" is refused in them.
        const bool closing = i + 1 < n && s[i + 1] == '/';
        // An opening tag at depth 0 starts a root, and a document may have one.
        if (!closing && depth == 0 && rootSeen) f = {i, "второй корневой элемент"};
        ++i;
        // quote holds the quote an attribute value was opened with, or 0 outside values. last is
        // the latest mark outside them that is no blank; a "/" there when the tag ends means an
        // empty element.
        char quote = 0, last = 0;
        while (i < n && f.Why.empty()) {
          if (quote) {
            // A run of printable ASCII but the quote, "<" and "&", and of
            // two-byte sequences (U+0080 to U+07FF, all characters XML
            // allows: the Cyrillic of the values), at once.
            while (i < n) {
              const unsigned char u = static_cast<unsigned char>(s[i]);
              if (u >= 0xC2 && u <= 0xDF) {
                if (i + 1 < n && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
                  i += 2;
                  continue;
                }
                break;
              }
              if (!kPlainInValue[u]) break;
              ++i;
            }
            // The text ended inside a value: the parser reports the open tag.
            if (i >= n) break;
          }
          const char t = s[i];
          // Inside a value just the same quote ends it. A ">" there is plain text, which is why
          // the test for the tag's end stands below this branch.
          if (quote) {
            if (t == quote) quote = 0, ++i;
            else if (t == '<') f = {i, "символ < в значении атрибута"};
            else if (t == '&') i += reference(i, f);
            else if (const std::size_t len = charAt(i, f)) i += len;
            continue;
          }
          if (t == '>') break;
          // A name's run of letters, digits and two-byte sequences at once
          // (none of them is "/", the only mark the tag's end looks at).
          const std::size_t nameStart = i;
          while (i < n) {
            const unsigned char u = static_cast<unsigned char>(s[i]);
            if (u >= 0xC2 && u <= 0xDF && i + 1 < n && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
              i += 2;
              continue;
            }
            if (!kNameLetter[u]) break;
            ++i;
          }
          if (i != nameStart) {
            // Stands for the whole run; what matters is that it is not "/".
            last = 'a';
            continue;
          }
          if (t == '"' || t == '\'') quote = t;
          else if (t != ' ' && t != '\t' && t != '\r' && t != '\n') last = t;
          if (const std::size_t len = charAt(i, f)) i += len;
        }
        // The loop stopped on ">", which is stepped over here. For <a><b/></a> depth goes to 1,
        // stays there for b, whose last mark is "/", and returns to 0.
        if (i < n && f.Why.empty()) {
          ++i;
          rootSeen = rootSeen || !closing;
          if (closing) --depth;
          else if (last != '/') ++depth;
        }
      }
    } else if (c == '&') {
      i += reference(i, f);
    } else {
      // A byte order mark counts as blank at the very start only; charAt then takes its three
      // bytes in one step.
      const bool blank =
          c == ' ' || c == '\t' || c == '\r' || c == '\n' || (i == 0 && s.compare(0, 3, "\xEF\xBB\xBF") == 0);
      // Outside the root just blanks may stand; rootSeen tells which side of it the stray text is
      // on.
      if (depth <= 0 && !blank) f = {i, rootSeen ? "текст после корневого элемента" : "текст до корневого элемента"};
      else if (const std::size_t len = charAt(i, f)) i += len;
    }
  }
  return f;
}

// Printed markup goes straight into a string.
class TStringWriter : public pugi::xml_writer {
 public:
  // Keeps a reference, so the string must outlive the writer.
  explicit TStringWriter(std::string& out) : out_(out) {}
  void write(const void* data, std::size_t size) override { out_.append(static_cast<const char*>(data), size); }

 private:
  std::string& out_;
};

void AppendPrinted(std::string& out, pugi::xml_node node) {
  TStringWriter writer(out);
  // Raw format adds no indents or line breaks, so the white space printed is that of the tree
  // itself.
  node.print(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
}

std::string PrintNode(pugi::xml_node node) {
  std::string out;
  AppendPrinted(out, node);
  return out;
}

// Owns the tree and the bookkeeping that hides parts of it. The limbo is kept as the last
// top-level node: what is added at the end of the document goes in front of it. Code that walks
// the top level must ask Hidden, or the limbo and unplaced declarations would show.
class TXmlDocument : public TInterfacedObject, public virtual IXmlDocument {
 public:
  TXmlDocument() { reset(); }

  pugi::xml_document& Doc() { return doc_; }
  pugi::xml_node Limbo() { return limbo_; }
  unsigned Generation() const { return generation_; }

  // Climbs from the node to the top, so the cost is the node's depth. Select asks it once for its
  // start node.
  bool InLimbo(pugi::xml_node node) const {
    for (pugi::xml_node n = node; n; n = n.parent())
      if (n == limbo_ || Pending(n)) return true;
    return false;
  }
  // A top-level node that is not part of the document's own face: the
  // limbo and declarations made but not placed.
  bool Pending(pugi::xml_node n) const {
    for (const pugi::xml_node& p : pending_)
      if (p == n) return true;
    return false;
  }
  bool Hidden(pugi::xml_node n) const { return n == limbo_ || Pending(n); }
  // Keeps a node in the list at most once; taking out one that is not listed changes nothing, so
  // Place can call this for nodes of every type.
  void SetPending(pugi::xml_node n, bool pending) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it)
      if (*it == n) {
        if (!pending) pending_.erase(it);
        return;
      }
    if (pending) pending_.push_back(n);
  }
  // A new node of the type waiting in the limbo.
  pugi::xml_node MakeNode(pugi::xml_node_type type) { return limbo_.append_child(type); }

  // -- IXmlNode
  TXmlNodeType NodeType() override { return TXmlNodeType::Document; }
  std::string NodeName() override { return "#document"; }
  std::string NodeValue() override { return {}; }
  void SetNodeValue(const std::string&) override {}
  std::string Text() override {
    std::string out;
    // The document's text is that of its root element, and empty without one.
    if (Ptr<IXmlElement> e = DocumentElement()) out = e->Text();
    return out;
  }
  void SetText(const std::string&) override {
    throw EIllegalArgumentException("TXmlDocument", "SetText", "документ не содержит текста");
  }
  std::string Xml() override {
    std::string out;
    for (pugi::xml_node c : doc_.children())
      if (!Hidden(c)) out += c.type() == pugi::node_declaration ? "<?xml " + DeclarationData(c) + "?>" : PrintNode(c);
    return out;
  }
  Ptr<IXmlDocument> OwnerDocument() override { return nullptr; }
  Ptr<IXmlNode> ParentNode() override { return nullptr; }
  std::vector<Ptr<IXmlNode>> ChildNodes() override {
    std::vector<Ptr<IXmlNode>> out;
    for (pugi::xml_node c : doc_.children())
      if (!Hidden(c)) out.push_back(Wrap(this, c));
    return out;
  }
  int ChildCount() override { return static_cast<int>(ChildNodes().size()); }
  Ptr<IXmlNode> FirstChild() override {
    for (pugi::xml_node c : doc_.children())
      if (!Hidden(c)) return Wrap(this, c);
    return nullptr;
  }
  Ptr<IXmlNode> LastChild() override {
    // Goes backwards because the last top-level node is the limbo, which has to be passed over.
    for (pugi::xml_node c = doc_.last_child(); c; c = c.previous_sibling())
      if (!Hidden(c)) return Wrap(this, c);
    return nullptr;
  }
  Ptr<IXmlNode> NextSibling() override { return nullptr; }
  Ptr<IXmlNode> PreviousSibling() override { return nullptr; }
  Ptr<IXmlNode> AppendChild(const Ptr<IXmlNode>& node) override { return InsertBefore(node, nullptr); }
  Ptr<IXmlNode> InsertBefore(const Ptr<IXmlNode>& node, const Ptr<IXmlNode>& ref) override;
  Ptr<IXmlNode> RemoveChild(const Ptr<IXmlNode>& child) override;
  std::vector<Ptr<IXmlNode>> SelectNodes(const std::string& xpath) override;
  Ptr<IXmlNode> SelectSingleNode(const std::string& xpath) override {
    std::vector<Ptr<IXmlNode>> all = SelectNodes(xpath);
    return all.empty() ? nullptr : all.front();
  }
  bool IsSameNode(const Ptr<IXmlNode>& other) override {
    return other && dynamic_cast<TXmlDocument*>(other.get()) == this;
  }

  // -- IXmlDocument
  bool LoadXML(const std::string& text) override { return parse(text); }
  bool Load(const std::string& path) override;
  std::string ParseError() override { return error_; }
  void Save(const std::string& path) override {
    // The text is made and checked before the file is opened, because opening empties it: a
    // document that cannot be written leaves the old file as it was.
    const std::string bytes = SaveToText();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw Exception(XmlError("Save", "файл \"" + path + "\" не открыт для записи"));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the test after it also sees a failure of the last
    // write.
    out.close();
    if (!out) throw Exception(XmlError("Save", "файл \"" + path + "\" не записан"));
  }
  std::string SaveToText() override;
  bool PreserveWhiteSpace() override { return preserve_; }
  // Takes effect at the next load; a tree already read is not changed.
  void SetPreserveWhiteSpace(bool value) override { preserve_ = value; }

  Ptr<IXmlElement> DocumentElement() override {
    // The limbo is an element as well and must not be taken for the root.
    for (pugi::xml_node c : doc_.children())
      if (c.type() == pugi::node_element && c != limbo_) return Query<IXmlElement>(Wrap(this, c));
    return nullptr;
  }
  // The new element belongs to the document from the start but is out of sight until it is
  // inserted. If that never happens it stays in the limbo until the next load or the end of the
  // document.
  Ptr<IXmlElement> CreateElement(const std::string& name) override {
    if (!IsXmlName(name))
      throw EIllegalArgumentException("TXmlDocument", "CreateElement", "\"" + name + "\" не может быть именем элемента");
    pugi::xml_node n = MakeNode(pugi::node_element);
    n.set_name(name.c_str());
    return Query<IXmlElement>(Wrap(this, n));
  }
  Ptr<IXmlNode> CreateTextNode(const std::string& text) override { return makeValued(pugi::node_pcdata, text); }
  Ptr<IXmlNode> CreateCDataSection(const std::string& text) override { return makeValued(pugi::node_cdata, text); }
  Ptr<IXmlNode> CreateComment(const std::string& text) override { return makeValued(pugi::node_comment, text); }
  Ptr<IXmlNode> ImportNode(const Ptr<IXmlNode>& node, bool deep) override;
  Ptr<IXmlNode> CreateProcessingInstruction(const std::string& target, const std::string& data) override {
    // The target is compared ignoring case, so "XML" makes a declaration too.
    if (SameText(target, "xml")) {
      // A declaration lives only at the top: it waits there, unseen, until
      // it is placed.
      pugi::xml_node n = doc_.insert_child_before(pugi::node_declaration, limbo_);
      pending_.push_back(n);
      // pugixml keeps a declaration's content as attributes, so the data is split into pairs
      // instead of being set as one value.
      for (const auto& [name, value] : DeclarationItems(data)) n.append_attribute(name.c_str()) = value.c_str();
      return Wrap(this, n);
    }
    pugi::xml_node n = MakeNode(pugi::node_pi);
    n.set_name(target.c_str());
    n.set_value(data.c_str());
    return Wrap(this, n);
  }

 private:
  Ptr<IXmlNode> makeValued(pugi::xml_node_type type, const std::string& text) {
    pugi::xml_node n = MakeNode(type);
    n.set_value(text.c_str());
    return Wrap(this, n);
  }
  // Empties the document: handles in pending_ would point into the tree being freed, so they go
  // first; then a fresh limbo is made. The raised generation makes wrappers handed out before fail
  // their check instead of reading freed nodes.
  void reset() {
    pending_.clear();
    doc_.reset();
    limbo_ = doc_.append_child(kLimboName);
    ++generation_;
  }
  // Reads UTF-8 text.
  bool parse(std::string_view text) {
    // The default options skip comments, instructions and the declaration, which a DOM has to
    // show. Text of white space alone is dropped unless preserve_ is set.
    unsigned options = pugi::parse_default | pugi::parse_declaration | pugi::parse_pi | pugi::parse_comments;
    if (preserve_) options |= pugi::parse_ws_pcdata;
    // Raised before the tree is replaced, so that older wrappers stop working after a successful
    // load as well, where reset is not called.
    ++generation_;
    pending_.clear();
    if (const TTextFault f = CheckXmlText(text); !f.Why.empty()) {
      error_ = f.Why + LineAndColumn(text, f.At);
      reset();
      return false;
    }
    // pugixml copies the buffer, so text has to live just through this call. The encoding is given
    // outright; what the declaration names plays no part here.
    pugi::xml_parse_result res = doc_.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
    // The load has thrown away the old limbo and the new one is not made yet, so an element found
    // here is one from the text.
    if (!res || !hasElement()) {
      error_ = res ? std::string("нет корневого элемента")
                   : std::string(res.description()) + LineAndColumn(text, static_cast<std::size_t>(res.offset));
      reset();
      return false;
    }
    if (const auto [dup, name] = duplicateAttribute(doc_); dup) {
      error_ = "атрибут \"" + std::string(name) + "\" задан в элементе дважды";
      // The element's place: its name stands just after its "<".
      if (const std::ptrdiff_t at = dup.offset_debug(); at > 0)
        error_ += LineAndColumn(text, static_cast<std::size_t>(at - 1));
      // Comes after the message is built, because dup and name point into the tree this frees.
      reset();
      return false;
    }
    error_.clear();
    // Loading replaced the whole tree, the limbo with it.
    limbo_ = doc_.append_child(kLimboName);
    return true;
  }
  // The first element of the tree that carries an attribute name twice,
  // and the name. Few attributes are compared in place, many
  // through a set: each name is looked at once.
  static std::pair<pugi::xml_node, std::string_view> duplicateAttribute(pugi::xml_node root) {
    // Elements still to be looked at are kept in a vector and not in recursion, so the depth of
    // the text cannot exhaust the stack.
    std::vector<pugi::xml_node> stack{root};
    std::vector<std::string_view> names;
    std::unordered_set<std::string_view> seen;
    while (!stack.empty()) {
      pugi::xml_node n = stack.back();
      stack.pop_back();
      names.clear();
      seen.clear();
      for (pugi::xml_attribute a : n.attributes()) {
        // A view of the tree's own string, valid as long as the tree is not changed.
        const std::string_view name = a.name();
        bool twice = false;
        if (names.size() < 16) {
          for (std::string_view s : names) twice = twice || s == name;
          names.push_back(name);
          // At the sixteenth name the set takes over. It is filled once with the names so far, so
          // the seventeenth is compared with all before it.
          if (names.size() == 16) seen.insert(names.begin(), names.end());
        } else {
          twice = !seen.insert(name).second;
        }
        if (twice) return {n, name};
      }
      for (pugi::xml_node c : n.children())
        if (c.type() == pugi::node_element) stack.push_back(c);
    }
    return {pugi::xml_node(), {}};
  }
  bool hasElement() {
    for (pugi::xml_node c : doc_.children())
      if (c.type() == pugi::node_element) return true;
    return false;
  }

  pugi::xml_document doc_;
  // Parent of the nodes that are out of the document. It exists after the constructor, after reset
  // and after a successful parse; functions that make or remove nodes count on it.
  pugi::xml_node limbo_;
  // Declarations made or taken out but not placed. They stand at the top level, since pugixml
  // allows a declaration nowhere else, and are hidden through this list.
  std::vector<pugi::xml_node> pending_;
  // Raised at every load and reset; a wrapper with another number belongs to a tree that is gone.
  unsigned generation_ = 0;
  bool preserve_ = false;
  // Why the last load failed, with the place where one is known; empty after a load that
  // succeeded.
  std::string error_;
};

// A node of the document (not the document itself, not an attribute).
class TXmlNodeImpl : public TInterfacedObject, public virtual IXmlNode {
 public:
  // Notes the generation the handle belongs to. Several wrappers may stand for one node, so nodes
  // are compared with IsSameNode and not by pointer.
  TXmlNodeImpl(TXmlDocument* doc, pugi::xml_node node)
      : doc_(doc), keep_(static_cast<IXmlDocument*>(doc)), node_(node), generation_(doc->Generation()) {}

  // The way to the handle for the methods here: after a reload node_ points to freed memory, and
  // check raises before it is touched. New methods should use this and not node_.
  pugi::xml_node Node() {
    check();
    return node_;
  }
  TXmlDocument* Document() const { return doc_; }

  TXmlNodeType NodeType() override {
    switch (Node().type()) {
      case pugi::node_element: return TXmlNodeType::Element;
      case pugi::node_pcdata: return TXmlNodeType::Text;
      case pugi::node_cdata: return TXmlNodeType::CData;
      case pugi::node_comment: return TXmlNodeType::Comment;
      default: return TXmlNodeType::ProcessingInstruction;
    }
  }
  std::string NodeName() override {
    pugi::xml_node n = Node();
    switch (n.type()) {
      case pugi::node_pcdata: return "#text";
      case pugi::node_cdata: return "#cdata-section";
      case pugi::node_comment: return "#comment";
      case pugi::node_declaration: return "xml";
      default: return n.name();
    }
  }
  std::string NodeValue() override {
    pugi::xml_node n = Node();
    // An element has no value of its own; its text is had through Text.
    if (n.type() == pugi::node_element) return {};
    if (n.type() == pugi::node_declaration) return DeclarationData(n);
    return n.value();
  }
  void SetNodeValue(const std::string& value) override {
    pugi::xml_node n = Node();
    if (n.type() == pugi::node_element) return;
    // The attributes are removed and built again from the new text; what DeclarationItems cannot
    // read is lost.
    if (n.type() == pugi::node_declaration) {
      while (n.first_attribute()) n.remove_attribute(n.first_attribute());
      for (const auto& [name, v] : DeclarationItems(value)) n.append_attribute(name.c_str()) = v.c_str();
      return;
    }
    n.set_value(value.c_str());
  }
  std::string Text() override {
    pugi::xml_node n = Node();
    if (n.type() != pugi::node_element) return n.type() == pugi::node_declaration ? DeclarationData(n) : n.value();
    std::string out;
    CollectText(n, out);
    return out;
  }
  // Old children of an element are moved to the limbo and not deleted: wrappers of them may still
  // be held, and the generation does not change here, so their check could not notice freed nodes.
  // An empty text leaves the element without children.
  void SetText(const std::string& text) override {
    pugi::xml_node n = Node();
    if (n.type() != pugi::node_element) return SetNodeValue(text);
    while (pugi::xml_node c = n.first_child()) doc_->Limbo().append_move(c);
    if (!text.empty()) n.append_child(pugi::node_pcdata).set_value(text.c_str());
  }
  std::string Xml() override {
    pugi::xml_node n = Node();
    if (n.type() == pugi::node_declaration) return "<?xml " + DeclarationData(n) + "?>";
    return PrintNode(n);
  }
  Ptr<IXmlDocument> OwnerDocument() override {
    check();
    return Ptr<IXmlDocument>(doc_);
  }
  Ptr<IXmlNode> ParentNode() override {
    pugi::xml_node n = Node();
    pugi::xml_node p = n.parent();
    // A detached node has a parent in the tree, the limbo or the document, but to the caller it
    // has none.
    if (!p || p == doc_->Limbo() || doc_->Hidden(n)) return nullptr;
    return Wrap(doc_, p);
  }
  std::vector<Ptr<IXmlNode>> ChildNodes() override {
    std::vector<Ptr<IXmlNode>> out;
    // No test for hidden nodes is needed here: the limbo and pending declarations stand at the top
    // level only.
    for (pugi::xml_node c : Node().children()) out.push_back(Wrap(doc_, c));
    return out;
  }
  int ChildCount() override {
    int n = 0;
    for (pugi::xml_node c : Node().children()) (void)c, ++n;
    return n;
  }
  Ptr<IXmlNode> FirstChild() override { return wrapOrNil(Node().first_child()); }
  Ptr<IXmlNode> LastChild() override { return wrapOrNil(Node().last_child()); }
  Ptr<IXmlNode> NextSibling() override {
    pugi::xml_node n = Node();
    // Neighbours in the limbo have nothing to do with each other and must not show as siblings.
    if (n.parent() == doc_->Limbo()) return nullptr;
    if (doc_->Hidden(n)) return nullptr;
    // At the top level the limbo or a waiting declaration may follow; these are passed over, so
    // the last visible node answers null.
    pugi::xml_node s = n.next_sibling();
    while (s && doc_->Hidden(s)) s = s.next_sibling();
    return wrapOrNil(s);
  }
  Ptr<IXmlNode> PreviousSibling() override {
    pugi::xml_node n = Node();
    if (n.parent() == doc_->Limbo() || doc_->Hidden(n)) return nullptr;
    pugi::xml_node s = n.previous_sibling();
    while (s && doc_->Hidden(s)) s = s.previous_sibling();
    return wrapOrNil(s);
  }
  Ptr<IXmlNode> AppendChild(const Ptr<IXmlNode>& node) override { return InsertBefore(node, nullptr); }
  Ptr<IXmlNode> InsertBefore(const Ptr<IXmlNode>& node, const Ptr<IXmlNode>& ref) override;
  Ptr<IXmlNode> RemoveChild(const Ptr<IXmlNode>& child) override;
  std::vector<Ptr<IXmlNode>> SelectNodes(const std::string& xpath) override;
  Ptr<IXmlNode> SelectSingleNode(const std::string& xpath) override {
    // Runs the whole selection and wraps every hit before taking the first, so on a large tree it
    // costs as much as SelectNodes.
    std::vector<Ptr<IXmlNode>> all = SelectNodes(xpath);
    return all.empty() ? nullptr : all.front();
  }
  bool IsSameNode(const Ptr<IXmlNode>& other) override {
    // An attribute or the document itself gives null here and so is never the same as a node. Both
    // handles pass their check, so a wrapper from before a reload raises.
    auto* o = dynamic_cast<TXmlNodeImpl*>(other.get());
    return o && o->doc_ == doc_ && o->Node() == Node();
  }

 protected:
  void check() {
    if (generation_ != doc_->Generation())
      throw Exception(XmlError("Node", "узел принадлежал прежнему содержимому документа (документ загружен заново)"));
  }
  Ptr<IXmlNode> wrapOrNil(pugi::xml_node n) { return n ? Wrap(doc_, n) : nullptr; }

  // Gives the methods of the concrete class; the reference that keeps the document alive is keep_.
  TXmlDocument* doc_;
  Ptr<IXmlDocument> keep_;  // the document lives as long as its nodes
  pugi::xml_node node_;
  unsigned generation_;
};

// Adds attributes and the search for child elements by name. Mind the difference: attribute names
// must match exactly, while ChildElements and ChildElement compare through SameXmlName, which
// ignores case.
class TXmlElementImpl : public TXmlNodeImpl, public virtual IXmlElement {
 public:
  using TXmlNodeImpl::TXmlNodeImpl;

  bool HasAttribute(const std::string& name) override { return static_cast<bool>(Node().attribute(name.c_str())); }
  // A missing attribute gives an empty text; HasAttribute tells it from one that is empty.
  std::string GetAttribute(const std::string& name) override { return Node().attribute(name.c_str()).value(); }
  // The name is checked before the tree is touched. An attribute already there keeps its place and
  // gets the new value; a new one goes to the end.
  void SetAttribute(const std::string& name, const std::string& value) override {
    if (!IsXmlName(name))
      throw EIllegalArgumentException("TXmlElement", "SetAttribute", "\"" + name + "\" не может быть именем атрибута");
    pugi::xml_node n = Node();
    pugi::xml_attribute a = n.attribute(name.c_str());
    if (!a) a = n.append_attribute(name.c_str());
    a.set_value(value.c_str());
  }
  bool RemoveAttribute(const std::string& name) override { return Node().remove_attribute(name.c_str()); }
  int AttributeCount() override {
    int n = 0;
    for (pugi::xml_attribute a : Node().attributes()) (void)a, ++n;
    return n;
  }
  std::string AttributeName(int index) override { return attributeAt(index).name(); }
  std::string AttributeValue(int index) override { return attributeAt(index).value(); }
  // An empty name asks for all child elements. In ChildElement an empty name has no such meaning.
  std::vector<Ptr<IXmlElement>> ChildElements(const std::string& name) override {
    std::vector<Ptr<IXmlElement>> out;
    for (pugi::xml_node c : Node().children())
      if (c.type() == pugi::node_element && (name.empty() || SameXmlName(c.name(), name)))
        out.push_back(Query<IXmlElement>(Wrap(doc_, c)));
    return out;
  }
  Ptr<IXmlElement> ChildElement(const std::string& name) override {
    for (pugi::xml_node c : Node().children())
      if (c.type() == pugi::node_element && SameXmlName(c.name(), name)) return Query<IXmlElement>(Wrap(doc_, c));
    return nullptr;
  }

 private:
  // Counts from the first attribute at every call, so a loop over all indexes grows with the
  // square of their number. A negative index matches nothing and raises like one too large.
  pugi::xml_attribute attributeAt(int index) {
    int i = 0;
    for (pugi::xml_attribute a : Node().attributes())
      if (i++ == index) return a;
    throw EIndexOutOfBoundsException("TXmlElement", "Attribute", "нет атрибута с номером " + std::to_string(index));
  }
};

// An attribute selected by XPath.
class TXmlAttributeImpl : public TInterfacedObject, public virtual IXmlNode {
 public:
  // Holds the element through a wrapper of its own, which keeps the document alive and brings the
  // reload check that attr() relies on.
  TXmlAttributeImpl(TXmlDocument* doc, pugi::xml_node owner, pugi::xml_attribute attr)
      : owner_(Query<TXmlNodeImpl>(Wrap(doc, owner))), attr_(attr) {}

  TXmlNodeType NodeType() override { return TXmlNodeType::Attribute; }
  std::string NodeName() override { return attr().name(); }
  std::string NodeValue() override { return attr().value(); }
  void SetNodeValue(const std::string& value) override { attr().set_value(value.c_str()); }
  std::string Text() override { return NodeValue(); }
  void SetText(const std::string& text) override { SetNodeValue(text); }
  // Lets pugixml escape the value by printing a throwaway element with this one attribute, then
  // cuts three characters in front and two behind: <a id="1"/> has 11 characters, and the 6 from
  // offset 3 are id="1".
  std::string Xml() override {
    pugi::xml_document tmp;
    pugi::xml_node n = tmp.append_child("a");
    n.append_attribute(attr().name()) = attr().value();
    const std::string all = PrintNode(n);  // <a name="value"/>
    return all.size() > 5 ? all.substr(3, all.size() - 5) : all;
  }
  Ptr<IXmlDocument> OwnerDocument() override { return owner_->OwnerDocument(); }
  Ptr<IXmlNode> ParentNode() override { return nullptr; }
  std::vector<Ptr<IXmlNode>> ChildNodes() override { return {}; }
  int ChildCount() override { return 0; }
  Ptr<IXmlNode> FirstChild() override { return nullptr; }
  Ptr<IXmlNode> LastChild() override { return nullptr; }
  Ptr<IXmlNode> NextSibling() override { return nullptr; }
  Ptr<IXmlNode> PreviousSibling() override { return nullptr; }
  Ptr<IXmlNode> AppendChild(const Ptr<IXmlNode>&) override { return refuse("AppendChild"); }
  Ptr<IXmlNode> InsertBefore(const Ptr<IXmlNode>&, const Ptr<IXmlNode>&) override { return refuse("InsertBefore"); }
  Ptr<IXmlNode> RemoveChild(const Ptr<IXmlNode>&) override { return refuse("RemoveChild"); }
  std::vector<Ptr<IXmlNode>> SelectNodes(const std::string&) override { return {}; }
  Ptr<IXmlNode> SelectSingleNode(const std::string&) override { return nullptr; }
  bool IsSameNode(const Ptr<IXmlNode>& other) override {
    auto* o = dynamic_cast<TXmlAttributeImpl*>(other.get());
    return o && o->attr() == attr();
  }

 private:
  pugi::xml_attribute attr() {
    owner_->Node();  // raises for a reloaded document
    return attr_;
  }
  [[noreturn]] Ptr<IXmlNode> refuse(const char* method) {
    throw EIllegalArgumentException("TXmlAttribute", method, "у атрибута нет дочерних узлов");
  }
  Ptr<TXmlNodeImpl> owner_;
  pugi::xml_attribute attr_;
};

// Makes a new wrapper at each call; just the document's own handle gives the existing object back.
// An empty handle gives null, which callers pass on as "no such node".
Ptr<IXmlNode> Wrap(TXmlDocument* doc, pugi::xml_node node) {
  if (!node) return nullptr;
  if (node.type() == pugi::node_document) return Ptr<IXmlNode>(static_cast<IXmlDocument*>(doc));
  if (node.type() == pugi::node_element) return Ptr<IXmlNode>(static_cast<IXmlElement*>(new TXmlElementImpl(doc, node)));
  return Ptr<IXmlNode>(new TXmlNodeImpl(doc, node));
}

// The model node behind an interface of the document, checked.
pugi::xml_node NodeOf(TXmlDocument* doc, const Ptr<IXmlNode>& node, const char* method) {
  // The cast refuses null, attributes and the document itself. A node of another document has to
  // be brought over with ImportNode first, since pugixml moves nodes within one tree only.
  auto* impl = dynamic_cast<TXmlNodeImpl*>(node.get());
  if (!impl) throw EIllegalArgumentException("TXmlNode", method, "узел не является узлом элемента, текста или комментария");
  if (impl->Document() != doc) throw EIllegalArgumentException("TXmlNode", method, "узел принадлежит другому документу");
  return impl->Node();
}

pugi::xml_node Place(TXmlDocument* doc, pugi::xml_node parent, const Ptr<IXmlNode>& node, const Ptr<IXmlNode>& ref,
                     const char* method) {
  // The checks come before the move, so a refused call leaves the tree as it was. n may come from
  // the limbo, from the waiting declarations or from elsewhere in the tree; in the last case it is
  // moved, not copied.
  pugi::xml_node n = NodeOf(doc, node, method);
  // Only a node with children can be an ancestor of another.
  if (n == parent || n.first_child())
    for (pugi::xml_node p = parent; p; p = p.parent())
      if (p == n) throw EIllegalArgumentException("TXmlNode", method, "узел нельзя вставить в самого себя или в свой потомок");
  pugi::xml_node before;
  if (ref) {
    before = NodeOf(doc, ref, method);
    if (before.parent() != parent) throw EIllegalArgumentException("TXmlNode", method, "опорный узел не является дочерним");
    // Putting a node before itself changes nothing.
    if (before == n) return n;
  } else if (parent == doc->Doc()) {
    // Without a reference node the new one goes to the end of what can be seen, which at the top
    // level is just before the limbo.
    before = doc->Limbo();
  }
  pugi::xml_node moved = before ? parent.insert_move_before(n, before) : parent.append_move(n);
  // pugixml refuses some pairs and gives an empty handle, for example a declaration inside an
  // element or a child under a text node.
  if (!moved) throw EIllegalArgumentException("TXmlNode", method, "узел такого вида нельзя вставить сюда");
  // A declaration has its place now and may be seen.
  doc->SetPending(moved, false);
  return moved;
}

pugi::xml_node Unplace(TXmlDocument* doc, pugi::xml_node parent, const Ptr<IXmlNode>& child, const char* method) {
  pugi::xml_node n = NodeOf(doc, child, method);
  // A waiting declaration has the document as its parent too, so the parent alone does not prove
  // that it is a visible child.
  if (n.parent() != parent || doc->Hidden(n))
    throw EIllegalArgumentException("TXmlNode", method, "узел не является дочерним");
  // A declaration cannot stand under an element such as the limbo, so it stays where it is and is
  // hidden through the list. Both ways keep the node, and wrappers of it go on working.
  if (n.type() == pugi::node_declaration) doc->SetPending(n, true);
  else doc->Limbo().append_move(n);
  return n;
}

// XPath runs over the whole pugixml tree, hidden parts included, so hits out of the tree are
// dropped afterwards. A query that starts at a detached node keeps them, or it would find nothing
// in its own fragment.
std::vector<Ptr<IXmlNode>> Select(TXmlDocument* doc, pugi::xml_node from, const std::string& xpath) {
  std::vector<Ptr<IXmlNode>> out;
  pugi::xpath_node_set found;
  try {
    found = from.select_nodes(xpath.c_str());
  } catch (const pugi::xpath_exception& e) {
    throw EIllegalArgumentException("TXmlNode", "SelectNodes", "выражение \"" + xpath + "\": " + e.what());
  }
  const bool fromLimbo = doc->InLimbo(from);
  // Whether a node is out of the tree, remembered along the way so that a
  // deep tree costs one walk.
  std::unordered_map<pugi::xml_node_struct*, bool> hidden;
  // Climbs until it meets a node already judged or a top-level one, then notes the answer for
  // every node passed on the way. For a second hit under the same parent the walk ends after one
  // step.
  auto outOfTree = [&](pugi::xml_node n) {
    std::vector<pugi::xml_node_struct*> path;
    bool result = false;
    for (; n; n = n.parent()) {
      if (auto it = hidden.find(n.internal_object()); it != hidden.end()) {
        result = it->second;
        break;
      }
      path.push_back(n.internal_object());
      if (n.parent() == doc->Doc()) {
        result = doc->Hidden(n);
        break;
      }
    }
    for (pugi::xml_node_struct* p : path) hidden[p] = result;
    return result;
  };
  for (const pugi::xpath_node& x : found) {
    // For an attribute, parent() is the element that carries it, and that element decides whether
    // the hit is in the tree.
    pugi::xml_node owner = x.attribute() ? x.parent() : x.node();
    if (!fromLimbo && owner != doc->Doc() && outOfTree(owner)) continue;
    if (x.attribute()) out.push_back(Ptr<IXmlNode>(new TXmlAttributeImpl(doc, owner, x.attribute())));
    else out.push_back(Wrap(doc, x.node()));
  }
  return out;
}

// Copies into this document's limbo, so the result still has to be inserted. A document given as
// the node stands for its root element, and a declaration is rebuilt from its data because the
// limbo cannot hold it.
Ptr<IXmlNode> TXmlDocument::ImportNode(const Ptr<IXmlNode>& node, bool deep) {
  if (!node) throw EIllegalArgumentException("TXmlDocument", "ImportNode", "узел не задан");
  if (auto* d = dynamic_cast<TXmlDocument*>(node.get())) {
    Ptr<IXmlElement> e = d->DocumentElement();
    if (!e) throw EIllegalArgumentException("TXmlDocument", "ImportNode", "у документа нет корневого элемента");
    return ImportNode(e, deep);
  }
  auto* impl = dynamic_cast<TXmlNodeImpl*>(node.get());
  if (!impl) throw EIllegalArgumentException("TXmlDocument", "ImportNode", "узел такого вида не копируется");
  pugi::xml_node source = impl->Node();
  if (source.type() == pugi::node_declaration)
    return CreateProcessingInstruction("xml", DeclarationData(source));
  // The copy takes attributes and the whole subtree. For a shallow one the children are then
  // deleted for good, which harms no one: no wrapper of them exists yet.
  pugi::xml_node copy = limbo_.append_copy(source);
  if (!deep)
    while (pugi::xml_node c = copy.first_child()) copy.remove_child(c);
  return Wrap(this, copy);
}

Ptr<IXmlNode> TXmlDocument::InsertBefore(const Ptr<IXmlNode>& node, const Ptr<IXmlNode>& ref) {
  return Wrap(this, Place(this, doc_, node, ref, "InsertBefore"));
}
Ptr<IXmlNode> TXmlDocument::RemoveChild(const Ptr<IXmlNode>& child) {
  return Wrap(this, Unplace(this, doc_, child, "RemoveChild"));
}
std::vector<Ptr<IXmlNode>> TXmlDocument::SelectNodes(const std::string& xpath) { return Select(this, doc_, xpath); }

Ptr<IXmlNode> TXmlNodeImpl::InsertBefore(const Ptr<IXmlNode>& node, const Ptr<IXmlNode>& ref) {
  return Wrap(doc_, Place(doc_, Node(), node, ref, "InsertBefore"));
}
Ptr<IXmlNode> TXmlNodeImpl::RemoveChild(const Ptr<IXmlNode>& child) {
  return Wrap(doc_, Unplace(doc_, Node(), child, "RemoveChild"));
}
std::vector<Ptr<IXmlNode>> TXmlNodeImpl::SelectNodes(const std::string& xpath) { return Select(doc_, Node(), xpath); }

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Writes 0x416 as D0 96: 0xC0 | 0x10 and 0x80 | 0x16. The value is not checked, so the callers
// must pass a real code point and no surrogate.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-16 bytes (after the byte order mark) as UTF-8; false for an odd
// length or an unpaired surrogate.
bool Utf16ToUtf8(std::string_view bytes, bool littleEndian, std::string& out) {
  if (bytes.size() % 2 != 0) return false;
  // Joins the bytes at i and i + 1. The length is even, so the second one exists for every even i
  // below the size.
  auto unit = [&](std::size_t i) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return littleEndian ? (b << 8 | a) : (a << 8 | b);
  };
  out.clear();
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    std::uint32_t cp = unit(i);
    // A low surrogate with no high one before it.
    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 2 >= bytes.size()) return false;
      const std::uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      // Each half brings ten bits: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
      // second unit is used up as well, hence the extra step of i.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    AppendUtf8(out, cp);
  }
  return true;
}

// The encoding the declaration at the start of the bytes names ("" when
// none).
std::string DeclaredEncoding(const std::string& bytes) {
  // The 5 is the length of "<?xml"; the data between it and "?>" is read as pairs. The value comes
  // back in small letters, so Load can compare it with one spelling.
  if (bytes.compare(0, 5, "<?xml") != 0) return {};
  const std::size_t end = bytes.find("?>");
  if (end == std::string::npos) return {};
  for (const auto& [name, value] : DeclarationItems(std::string_view(bytes).substr(5, end - 5)))
    if (name == "encoding") return LowerAscii(value);
  return {};
}

// A byte order mark decides the encoding before the declaration is looked at; without either the
// file is taken as UTF-8. The text reaches parse as UTF-8 in every case. The declaration in it may
// still name the old encoding, which parse does not use. A failure at any point leaves an empty
// document and its reason in ParseError.
bool TXmlDocument::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error_ = "файл \"" + path + "\" не открыт для чтения";
    reset();
    return false;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  const std::string bytes = buf.str();
  auto fail = [&](const std::string& why) {
    error_ = why;
    reset();
    return false;
  };
  // No separate UTF-8 check here: CheckXmlText inside parse refuses a malformed byte and names its
  // place.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return parse(std::string_view(bytes).substr(3));
  if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) {
    std::string utf8;
    if (!Utf16ToUtf8(std::string_view(bytes).substr(2), bytes[0] == '\xFF', utf8))
      return fail("файл \"" + path + "\" не в кодировке UTF-16");
    return parse(utf8);
  }
  // The declaration can be read from the raw bytes because the encodings accepted below agree with
  // ASCII.
  const std::string encoding = DeclaredEncoding(bytes);
  if (encoding.empty() || encoding == "utf-8" || encoding == "utf8") {
    if (!IsValidUtf8(bytes)) return fail("файл \"" + path + "\" не в кодировке UTF-8");
    return parse(bytes);
  }
  if (encoding == "windows-1251" || encoding == "cp1251") {
    std::string utf8;
    if (!Cp1251ToUtf8(bytes, utf8)) return fail("файл \"" + path + "\" не в кодировке windows-1251");
    return parse(utf8);
  }
  if (encoding == "iso-8859-1" || encoding == "latin1") {
    std::string utf8;
    utf8.reserve(bytes.size());
    // In this encoding the value of a byte is its code point, so each can be written straight as
    // UTF-8.
    for (const char b : bytes) AppendUtf8(utf8, static_cast<unsigned char>(b));
    return parse(utf8);
  }
  return fail("кодировка \"" + encoding + "\" файла \"" + path + "\" не поддерживается");
}

// Writes one declaration, the visible nodes and the final bytes. A declaration that stands first
// keeps its attributes, but its encoding is replaced or added, since the output is windows-1251
// whatever was read. Without one a standard declaration is used.
std::string TXmlDocument::SaveToText() {
  std::string text;
  pugi::xml_node first;
  for (pugi::xml_node c : doc_.children())
    if (!Hidden(c)) {
      first = c;
      break;
    }
  std::string decl = "version=\"1.0\" encoding=\"windows-1251\"";
  // In an empty document first is an empty handle, whose type is no declaration, so the default
  // stays.
  if (first.type() == pugi::node_declaration) {
    decl.clear();
    bool encodingSeen = false;
    for (pugi::xml_attribute a : first.attributes()) {
      std::string value = a.value();
      if (std::string(a.name()) == "encoding") {
        value = "windows-1251";
        encodingSeen = true;
      }
      decl += (decl.empty() ? "" : " ") + std::string(a.name()) + "=\"" + value + "\"";
    }
    if (!encodingSeen) decl += std::string(decl.empty() ? "" : " ") + "encoding=\"windows-1251\"";
  }
  text = "<?xml " + decl + "?>\r\n";
  // Declarations are left out here because the one that counts has been written above.
  for (pugi::xml_node c : doc_.children())
    if (!Hidden(c) && c.type() != pugi::node_declaration) AppendPrinted(text, c);
  return SavedBytes(text);
}

std::string SavedBytes(const std::string& text) {
  // Nothing is written that a reader refuses: the text passes the reader's
  // own check first.
  if (const TTextFault f = CheckXmlText(text, true); !f.Why.empty())
    throw Exception(XmlError("Save", "документ не записан: " + f.Why + LineAndColumn(text, f.At)));
  // Runs after the check because from here on the text is no longer UTF-8, which is what
  // CheckXmlText and LineAndColumn read.
  return Utf8ToCp1251WithReferences(text);
}

}  // namespace

Ptr<IXmlDocument> NewXmlDocument() { return Ptr<IXmlDocument>(new TXmlDocument()); }

bool SameXmlName(std::string_view a, std::string_view b) { return a == b || SameText(a, b); }

// Asks two things: the characters must be ones XML allows in a name, and the name must fit
// windows-1251, because saving turns other characters into references.
bool IsXmlName(std::string_view name) {
  auto start = [](long c) {
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
  };
  auto rest = [&](long c) {
    return start(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
           (c >= 0x203F && c <= 0x2040);
  };
  if (name.empty()) return false;
  // Latin and the Russian alphabet are all in the document's code page.
  bool inCodePage = true;
  // The first character has the stricter rule: "a1" is a name, "1a" is not.
  for (std::size_t i = 0; i < name.size();) {
    const auto [cp, len] = DecodeUtf8(name, i);
    if (cp < 0 || !(i == 0 ? start(cp) : rest(cp))) return false;
    // Saves the conversion at the end for the usual names; one other character is enough to need
    // it.
    inCodePage = inCodePage && (cp < 0x80 || (cp >= 0x410 && cp <= 0x44F) || cp == 0x401 || cp == 0x451);
    i += len;
  }
  if (inCodePage) return true;
  // A character reference is no part of a name.
  std::string ansi;
  return Utf8ToCp1251(name, ansi);
}

namespace {

// Reaches the pugixml handle behind the interface, with the reload check of Node(). An
// implementation of the interface from elsewhere is refused.
pugi::xml_node ElementNode(IXmlElement& element, const char* method) {
  auto* impl = dynamic_cast<TXmlNodeImpl*>(&element);
  if (!impl) throw EIllegalArgumentException("TXmlNode", method, "узел не является узлом элемента");
  return impl->Node();
}

}  // namespace

// Puts text before each child element and once at the end of the parent, at every level below top:
// with T, <a><b/><c/></a> becomes <a>T<b/>T<c/>T</a>. With a line break as the text this sets
// elements on lines of their own. A second call would add the text again.
void InsertTextAroundChildElements(IXmlElement& top, const std::string& text) {
  std::vector<pugi::xml_node> pending{ElementNode(top, "InsertTextAroundChildElements")};
  while (!pending.empty()) {
    pugi::xml_node node = pending.back();
    pending.pop_back();
    pugi::xml_node first = node.first_child();
    // An element without children, or with a single text in it, stays as it is, so values do not
    // gain white space.
    if (!first) continue;
    if (!first.next_sibling() && first.type() == pugi::node_pcdata) continue;
    for (pugi::xml_node child = first; child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      pending.push_back(child);
      // Goes in before child, so the step to the next sibling does not meet the new text.
      node.insert_child_before(pugi::node_pcdata, child).set_value(text.c_str());
    }
    node.append_child(pugi::node_pcdata).set_value(text.c_str());
  }
}

// Writes the element as a document of its own, with the same check and code page as SaveToText. It
// reads the node alone, so a detached element can be written too.
std::string SaveElementToText(IXmlElement& element) {
  pugi::xml_node node = ElementNode(element, "SaveElementToText");
  std::string text = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n";
  AppendPrinted(text, node);
  return SavedBytes(text);
}

// Does not look for an attribute of that name and does not check the name, unlike SetAttribute.
// The caller must know that the name is valid and new: a document with the attribute twice is
// refused when it is loaded.
void AppendNewAttribute(IXmlElement& element, const std::string& name, const std::string& value) {
  ElementNode(element, "AppendNewAttribute").append_attribute(name.c_str()).set_value(value.c_str());
}

void TNewAttributes::Append(const std::string& name, const std::string& value) {
  // The cast is done for the first attribute and its result kept, so the ones that follow do
  // without it.
  if (!node_) {
    auto* impl = dynamic_cast<TXmlNodeImpl*>(&element_);
    if (!impl) throw EIllegalArgumentException("TXmlNode", "AppendNewAttribute", "узел не является узлом элемента");
    node_ = impl;
  }
  // The node's own check (a document loaded again) at every attribute.
  static_cast<TXmlNodeImpl*>(node_)->Node().append_attribute(name.c_str()).set_value(value.c_str());
}

// Compares names exactly, unlike ChildElements, and makes no wrappers.
int CountChildElements(IXmlElement& parent, std::string_view name) {
  int count = 0;
  for (pugi::xml_node c : ElementNode(parent, "CountChildElements").children())
    if (c.type() == pugi::node_element && name == c.name()) ++count;
  return count;
}

// Tries the whole text in one conversion, which is enough when every character is in the code
// page. Otherwise it starts over character by character and writes a decimal reference for each
// one that does not convert.
std::string Utf8ToCp1251WithReferences(std::string_view utf8) {
  std::string out, piece;
  if (Utf8ToCp1251(utf8, out)) return out;
  out.clear();
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A byte that starts no well-formed sequence is U+FFFD on its own:
    // what follows it is read again, so that no markup is swallowed.
    const auto [cp, len] = DecodeUtf8(utf8, i);
    // The character 中, U+4E2D, has no place in the code page and becomes &#20013;. For a malformed
    // byte len is 1, so just that byte is replaced.
    if (cp < 0 || !Utf8ToCp1251(utf8.substr(i, len), piece)) out += "&#" + std::to_string(cp < 0 ? 0xFFFD : cp) + ";";
    else out += piece;
    i += len;
  }
  return out;
}

}  // namespace vt
