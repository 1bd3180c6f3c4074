/*
 * Keeps a tree of named nodes and entries in memory and stores it as an XML file. The registry
 * object owns a root node, nodes own their child nodes and entries, and paths split at backslashes
 * are walked from node to node by case-folded name. Loading parses into a separate tree and then
 * moves its children under the existing root, while saving writes the tree to text and replaces
 * the file. Import and export reuse the same XML form to merge trees. Changes to nodes and entries
 * raise one process-wide change counter, and entries draw their identifiers from another.
 */
#include "platform/host/Registry.h"
#include "platform/host/RegistryExchange.h"

#include <pugixml.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/core/BaseObject.h"
#include "platform/core/Nesting.h"
#include "platform/host/HostEnvironment.h"
#include "platform/text/Text.h"

namespace vt {

namespace {
// One counter serves all registries of the process, so a rise says that something changed
// somewhere, not where. Relaxed order is enough because the number publishes no other data.
std::atomic<std::uint64_t> g_registryChanges{0};
void changed() { g_registryChanges.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

std::uint64_t RegistryChangeCount() { return g_registryChanges.load(std::memory_order_relaxed); }

namespace {
std::atomic<std::int64_t> g_nextEntryID{1};
std::int64_t newEntryID() { return g_nextEntryID.fetch_add(1, std::memory_order_relaxed); }
// An identifier read from a file is never given again.
void seenEntryID(std::int64_t id) {
  // Raises the next identifier past the given one. A failed exchange reloads next, so the loop
  // ends either when this thread has stored id + 1 or when another has already gone beyond id.
  // With next at 5, reading 41 makes it 42, and reading 3 leaves it alone.
  std::int64_t next = g_nextEntryID.load(std::memory_order_relaxed);
  while (id >= next && !g_nextEntryID.compare_exchange_weak(next, id + 1, std::memory_order_relaxed)) {
  }
}
// Guards g_user only. An empty g_user means that no user was set and the operating system's login
// is answered.
std::mutex g_userLock;
std::string g_user;

double nowDayNumber() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  // time_t keeps whole seconds here, so the milliseconds are taken from the same clock reading.
  // The rest of the value is local time.
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
}

// "yyyy-mm-dd hh:nn:ss.zzz"; "" for 0.
std::string timeText(double day) {
  if (day == 0) return {};
  int y, m, d, h, n, s, ms;
  DecodeDate(day, y, m, d);
  DecodeTime(day, h, n, s, ms);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d, h, n, s, ms);
  return buf;
}

// Reads timeText's form; 0 for anything else.
double timeOf(const std::string& text) {
  int y, m, d, h = 0, n = 0, s = 0, ms = 0;
  // Three fields are enough, so a bare date such as "2024-03-05" reads as midnight because the
  // time parts start at 0. Fewer than three give 0, the value that also stands for no time.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d", &y, &m, &d, &h, &n, &s, &ms) < 3) return 0;
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31 || h > 23 || n > 59 || s > 59 || ms > 999 || h < 0 ||
      n < 0 || s < 0 || ms < 0)
    return 0;
  // The range check above lets a day such as 31 February through. If EncodeDateTime raises on the
  // parts, the time counts as absent and does not stop the loading of the whole file.
  try {
    return EncodeDateTime(y, m, d, h, n, s, ms);
  } catch (...) {
    return 0;
  }
}
}  // namespace

std::string RegistryUser() {
  {
    // The lock is held only while the set name is copied, and it is released before the system is
    // asked for the login.
    std::lock_guard<std::mutex> g(g_userLock);
    if (!g_user.empty()) return g_user;
  }
  return OsLoginName();
}

void SetRegistryUser(const std::string& user) {
  std::lock_guard<std::mutex> g(g_userLock);
  g_user = user;
}

std::vector<std::string> SplitRegistryPath(const std::string& path) {
  return Split(path, '\\', false, true);
}

std::string JoinRegistryPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  // Exactly one separator is left at the seam: "A\" with "\B", "A" with "\B" and "A" with "B" all
  // give "A\B". An empty side adds no separator at all.
  bool aSep = a.back() == '\\', bSep = b.front() == '\\';
  if (aSep && bSep) return a + b.substr(1);
  if (aSep || bSep) return a + b;
  return a + "\\" + b;
}

namespace {

// ---- base64 for content that XML text cannot carry ----

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Turns each three bytes into four characters. The reserve rounds up to whole groups: 4 bytes give
// (4 + 2) / 3 * 4 = 8 characters. The casts to unsigned char keep bytes above 127 from spreading
// their sign into the other bits.
std::string toBase64(const std::string& in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += kB64[v & 63];
  }
  // One or two bytes are left over, and the group is filled up with '='. The single byte "M" (77)
  // gives indexes 19 and 16 and so becomes "TQ==", while two bytes give three characters and one
  // '='.
  if (i < in.size()) {
    unsigned v = (unsigned char)in[i] << 16;
    if (i + 1 < in.size()) v |= (unsigned char)in[i + 1] << 8;
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += i + 1 < in.size() ? kB64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Decodes by collecting six bits per character and giving out a byte as soon as eight are there.
// White space and '=' are skipped, so wrapped text reads as well. Any other character answers
// false, and out then holds only what was decoded so far.
bool fromBase64(std::string_view in, std::string& out) {
  out.clear();
  unsigned acc = 0;
  int bits = 0;
  for (char c : in) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else if (c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    else return false;
    acc = (acc << 6) | unsigned(v);
    bits += 6;
    // For "TQ==" the two values 19 and 16 make 1232 in 12 bits, so 1232 >> 4 = 77 is given out and
    // the 4 filler bits are never used. Older bits may run off the top of acc, as they have
    // already been written.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return true;
}

// Content that survives as XML text unchanged: valid UTF-8, no control
// characters but tab and line feed, not blank (blank text is dropped by the
// parser).
bool plainTextSafe(const std::string& s) {
  if (s.empty()) return true;
  if (!IsValidUtf8(s)) return false;
  bool blank = true;
  for (unsigned char c : s) {
    // A carriage return is refused too, since an XML parser turns line ends into a single line
    // feed. "a\r\nb" therefore goes out as base64 and comes back with both characters.
    if (c < 0x20 && c != '\t' && c != '\n') return false;
    if (c != ' ' && c != '\t' && c != '\n') blank = false;
  }
  return !blank;
}

// ---- entries ----

class TRegistryEntry : public TBaseObject, public virtual IRegistryEntry {
 public:
  // A new entry: created now by the registry's user.
  explicit TRegistryEntry(std::string name)
      : name_(std::move(name)), key_(FoldCase(name_)), kind_(rkNone), id_(newEntryID()) {
    creator_ = writer_ = RegistryUser();
    created_ = changed_ = nowDayNumber();
  }
  // An entry as a file keeps it (identifier 0: none was kept).
  TRegistryEntry(std::string name, int kind, std::string data, std::int64_t id, std::string creator,
                 std::string writer, double created, double changedAt)
      : name_(std::move(name)),
        key_(FoldCase(name_)),
        kind_(kind),
        data_(std::move(data)),
        id_(id > 0 ? id : newEntryID()),
        keepID_(id > 0),
        creator_(std::move(creator)),
        writer_(std::move(writer)),
        created_(created),
        changed_(changedAt) {
    // Moves the counter past an identifier that came from a file, so entries created later cannot
    // receive the same one.
    if (id > 0) seenEntryID(id);
  }
  // Passes 0 when the identifier was never kept, so the copy gets a number of its own in memory
  // and is also written without one. Creator, writer and times are carried over unchanged, and the
  // change counter is not raised.
  Ptr<TRegistryEntry> Copy() const {
    return Make<TRegistryEntry>(name_, kind_, data_, keepID_ ? id_ : 0, creator_, writer_, created_, changed_);
  }

  std::int64_t ID() override { return id_; }
  std::string Creator() override { return creator_; }
  std::string Writer() override { return writer_; }
  double CreateTime() override { return created_; }
  double ChangeTime() override { return changed_; }
  // An entry read from a file that kept no identifier is written back as
  // it was until it changes: a file only read and saved stays the same.
  void WriteMeta(pugi::xml_node x) const {
    if (keepID_) x.append_attribute("id") = static_cast<long long>(id_);
    if (!creator_.empty()) x.append_attribute("creator") = creator_.c_str();
    if (!writer_.empty()) x.append_attribute("writer") = writer_.c_str();
    if (created_ != 0) x.append_attribute("created") = timeText(created_).c_str();
    if (changed_ != 0) x.append_attribute("changed") = timeText(changed_).c_str();
  }

  const std::string& Key() const { return key_; }
  const std::string& RawData() const { return data_; }

  std::string Name() override { return name_; }
  int Kind() override { return kind_; }
  void SetKind(int kind) override {
    kind_ = kind;
    touched();
  }

  // The kind decides how the stored text is read. An entry of no kind answers an empty Variant
  // whatever its data, and string, stream and unknown kinds answer the text itself.
  Variant Value() override {
    switch (kind_) {
      case rkNone: return Variant();
      case rkInteger: return Variant(static_cast<long long>(AsInteger()));
      case rkFloat: return Variant(AsFloat());
      case rkBoolean: return Variant(AsBoolean());
      default: return Variant(data_);
    }
  }

  // An entry that already has a kind keeps it and the value is converted to that kind; only an
  // entry without one takes its kind from the value. Writing the text "12" to an integer entry
  // thus leaves it an integer entry. Interfaces and arrays are refused because they have no stored
  // text form.
  void SetValue(const Variant& value) override {
    if (value.IsInterface() || value.IsArray())
      throw ERegistryError("TRegistryEntry", "SetValue",
                           "значение типа " + std::string(VarTypeName(value.type())) + " нельзя сохранить в реестре");
    int kind = kind_;
    if (kind == rkNone) {
      switch (value.type()) {
        case VarType::Integer: kind = rkInteger; break;
        case VarType::Float:
        case VarType::Currency: kind = rkFloat; break;
        case VarType::Boolean: kind = rkBoolean; break;
        default: kind = rkString; break;
      }
    }
    // The text is built in a local first, so a conversion that raises leaves kind, data and change
    // time as they were.
    std::string data;
    switch (kind) {
      case rkInteger: data = std::to_string(value.AsInt64()); break;
      case rkFloat: data = FloatToText(value.AsDouble()); break;
      case rkBoolean: data = value.AsBool() ? "-1" : "0"; break;
      default: data = value.AsString(); break;
    }
    kind_ = kind;
    data_ = std::move(data);
    touched();
  }

  std::string AsString() override { return data_; }

  std::int64_t AsInteger() override {
    std::string t = Trim(data_);
    std::int64_t i;
    if (TryTextToInt64(t, i)) return i;
    double d;
    // Text that is no whole number is read as a float and cut towards zero, so 3.7 gives 3. The
    // bound of 9.2e18 lies just below the largest 64-bit integer (about 9.223e18), which keeps the
    // cast defined; infinities and NaN fall through to 0.
    if (TryTextToFloat(t, d) && std::isfinite(d) && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
    // True is -1 here, matching the text that SetBoolean stores, so a boolean reads the same as a
    // word or as a number.
    if (SameText(t, "true") || SameText(t, "yes")) return -1;
    return 0;
  }

  double AsFloat() override {
    double d;
    return TryTextToFloat(Trim(data_), d) ? d : 0.0;
  }

  bool AsBoolean() override {
    std::string t = Trim(data_);
    if (SameText(t, "true") || SameText(t, "yes")) return true;
    // Any number other than zero is true, which covers the stored "-1". Text that is neither a
    // number nor one of the two words is false.
    double d;
    return TryTextToFloat(t, d) && d != 0.0;
  }

  void SetString(const std::string& value) override {
    kind_ = rkString;
    data_ = value;
    touched();
  }
  void SetInteger(std::int64_t value) override {
    kind_ = rkInteger;
    data_ = std::to_string(value);
    touched();
  }
  void SetFloat(double value) override {
    kind_ = rkFloat;
    data_ = FloatToText(value);
    touched();
  }
  void SetBoolean(bool value) override {
    kind_ = rkBoolean;
    data_ = value ? "-1" : "0";
    touched();
  }

  std::string Data() override { return data_; }
  // Gives the stream kind only to an entry that has none, so bytes can be put into an entry of
  // another kind without changing how it is read.
  void SetData(const std::string& bytes) override {
    if (kind_ == rkNone) kind_ = rkStream;
    data_ = bytes;
    touched();
  }

 private:
  // Every setter ends here. From the first change on the identifier counts as kept and will be
  // written to the file, the current user becomes the writer, and the process-wide counter rises.
  // A new setter must call it too, or readers that watch the counter would miss the change.
  void touched() {
    keepID_ = true;
    writer_ = RegistryUser();
    changed_ = nowDayNumber();
    changed();
  }

  // name_ must stay declared before key_, because members are initialised in this order and key_
  // is folded from name_. The key serves look-ups, while name_ keeps the spelling for display and
  // for the file.
  std::string name_, key_;
  int kind_;
  // The value is held as text or raw bytes for every kind; kind_ only says how to read it.
  std::string data_;
  std::int64_t id_;
  bool keepID_ = true;
  std::string creator_, writer_;
  double created_ = 0, changed_ = 0;
};

// ---- nodes ----

class TRegistryNode : public TBaseObject, public virtual IRegistryNode {
 public:
  explicit TRegistryNode(std::string name, TRegistryNode* parent = nullptr)
      : name_(std::move(name)), key_(FoldCase(name_)), parent_(parent) {}
  // A child may outlive this node when a caller still holds it, so its bare pointer back to the
  // parent is cleared first.
  ~TRegistryNode() override { detachChildren(); }

  const std::string& Key() const { return key_; }

  std::string Name() override { return name_; }

  // Climbs to the top collecting names and joins them in reverse. A node that was deleted from its
  // tree has no parent any more, so its path starts at its own name.
  std::string Path() override {
    std::vector<const std::string*> parts;
    for (TRegistryNode* n = this; n; n = n->parent_)
      if (!n->name_.empty()) parts.push_back(&n->name_);  // the root has no name
    std::string p;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
      if (!p.empty()) p += '\\';
      p += **it;
    }
    return p;
  }

  Ptr<IRegistryNode> Parent() override { return Ptr<IRegistryNode>(parent_); }

  Ptr<IRegistryNode> OpenNode(const std::string& path, bool create) override {
    TRegistryNode* n = walk(path, create);
    return Ptr<IRegistryNode>(n);
  }

  bool NodeExists(const std::string& path) override { return walk(path, false) != nullptr; }
  int NodeCount() override { return static_cast<int>(nodes_.size()); }
  Ptr<IRegistryNode> NodeAt(int index) override {
    if (index < 0 || index >= NodeCount()) return nullptr;
    return Ptr<IRegistryNode>(nodes_[index].get());
  }
  std::vector<std::string> NodeNames() override {
    std::vector<std::string> r;
    for (auto& n : nodes_) r.push_back(n->name_);
    return r;
  }
  // Takes the name of a direct child, not a path. Answers false and changes nothing when there is
  // no such child.
  bool DeleteNode(const std::string& name) override {
    const auto found = nodeIndex_.find(FoldCase(name));
    if (found == nodeIndex_.end()) return false;
    // The parent pointer is cleared before the erase because someone may still hold the node. The
    // erase moves later children down by one, so their stored positions are wrong until reindex
    // has run.
    const auto it = nodes_.begin() + static_cast<std::ptrdiff_t>(found->second);
    (*it)->parent_ = nullptr;
    nodes_.erase(it);
    reindex(nodeIndex_, nodes_);
    changed();
    return true;
  }

  Ptr<IRegistryEntry> GetEntry(const std::string& name, bool create) override {
    // An existing entry is found whatever the letter case and keeps its first spelling. An empty
    // name is an error only when an entry would have to be created; a plain look-up answers nil.
    if (TRegistryEntry* e = findEntry(FoldCase(name))) return Ptr<IRegistryEntry>(e);
    if (!create) return nullptr;
    if (name.empty()) throw ERegistryError("TRegistryNode", "GetEntry", "пустое имя элемента в узле \"" + Path() + "\"");
    entries_.push_back(Make<TRegistryEntry>(name));
    entryIndex_.emplace(entries_.back()->Key(), entries_.size() - 1);
    changed();
    return Ptr<IRegistryEntry>(entries_.back().get());
  }
  bool EntryExists(const std::string& name) override { return findEntry(FoldCase(name)) != nullptr; }
  int EntryCount() override { return static_cast<int>(entries_.size()); }
  Ptr<IRegistryEntry> EntryAt(int index) override {
    if (index < 0 || index >= EntryCount()) return nullptr;
    return Ptr<IRegistryEntry>(entries_[index].get());
  }
  std::vector<std::string> EntryNames() override {
    std::vector<std::string> r;
    for (auto& e : entries_) r.push_back(e->Name());
    return r;
  }
  bool DeleteEntry(const std::string& name) override {
    const auto found = entryIndex_.find(FoldCase(name));
    if (found == entryIndex_.end()) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(found->second));
    reindex(entryIndex_, entries_);
    changed();
    return true;
  }
  // Detaches the children before releasing them, for those that are still held elsewhere. Both
  // indexes are emptied along with the lists, since they hold positions in them.
  void Clear() override {
    detachChildren();
    nodes_.clear();
    entries_.clear();
    nodeIndex_.clear();
    entryIndex_.clear();
    changed();
  }

  // Takes over the children of another node (used when a file is loaded).
  void TakeChildren(TRegistryNode& from) {
    Clear();
    nodes_ = std::move(from.nodes_);
    entries_ = std::move(from.entries_);
    nodeIndex_ = std::move(from.nodeIndex_);
    entryIndex_ = std::move(from.entryIndex_);
    // Moving leaves the source containers in an unspecified state, so they are emptied explicitly.
    // Otherwise the source's destructor could clear the parent pointers that are set to this node
    // just below.
    from.nodes_.clear();
    from.entries_.clear();
    from.nodeIndex_.clear();
    from.entryIndex_.clear();
    for (auto& n : nodes_) n->parent_ = this;
    changed();
  }

  // Expects a key that is already folded; a name in its original spelling may not be found.
  TRegistryNode* child(const std::string& key) {
    const auto found = nodeIndex_.find(key);
    return found == nodeIndex_.end() ? nullptr : nodes_[found->second].get();
  }
  // Does not look for a child of the same name, so callers must have tried child() first. A
  // duplicate would enter the list, but the index would go on pointing to the first one.
  TRegistryNode* addChild(const std::string& name) {
    nodes_.push_back(Make<TRegistryNode>(name, this));
    nodeIndex_.emplace(nodes_.back()->key_, nodes_.size() - 1);
    changed();
    return nodes_.back().get();
  }
  TRegistryEntry* findEntry(const std::string& key) {
    const auto found = entryIndex_.find(key);
    return found == entryIndex_.end() ? nullptr : entries_[found->second].get();
  }
  void putEntry(Ptr<TRegistryEntry> e) {
    // The position is worked out before the push: with three entries, a new key gets index 3,
    // which is where push_back then puts it. A known key is not added again; its entry is replaced
    // in place and the order stays the same.
    const auto [at, added] = entryIndex_.emplace(e->Key(), entries_.size());
    if (added) entries_.push_back(std::move(e));
    else entries_[at->second] = std::move(e);
    changed();
  }

  // Writes the entries first and then each child node recursively. Data that XML would alter is
  // marked with an encoding attribute, which ReadXml checks; empty data gets no text at all and
  // reads back as empty.
  void WriteXml(pugi::xml_node xml) const {
    for (auto& e : entries_) {
      pugi::xml_node x = xml.append_child("entry");
      x.append_attribute("name") = e->Name().c_str();
      x.append_attribute("kind") = e->Kind();
      e->WriteMeta(x);
      const std::string& d = e->RawData();
      if (plainTextSafe(d)) {
        if (!d.empty()) x.append_child(pugi::node_pcdata).set_value(d.c_str());
      } else {
        x.append_attribute("encoding") = "base64";
        x.append_child(pugi::node_pcdata).set_value(toBase64(d).c_str());
      }
    }
    for (auto& n : nodes_) {
      pugi::xml_node x = xml.append_child("node");
      x.append_attribute("name") = n->name_.c_str();
      n->WriteXml(x);
    }
  }

  // Merges into what is already there: nodes of the same folded name are reused, entries of the
  // same name are replaced, and others stay. Elements without a name and unknown tags are skipped.
  // An error part way leaves the earlier items in place, so files are read into a fresh tree
  // first.
  void ReadXml(pugi::xml_node xml, const std::string& fileName, int depth = 0) {
    // Each nested node costs one level of recursion, so the depth is limited to keep a deeply
    // nested file from exhausting the stack.
    if (depth > kMaxTextNesting)
      throw ERegistryError("TRegistry", "Load", "файл \"" + fileName + "\": " + kTooDeepNestingText);
    for (pugi::xml_node x : xml.children()) {
      std::string tag = x.name();
      std::string name = x.attribute("name").as_string();
      if (name.empty()) continue;
      if (tag == "node") {
        TRegistryNode* n = child(FoldCase(name));
        if (!n) n = addChild(name);
        n->ReadXml(x, fileName, depth + 1);
      } else if (tag == "entry") {
        std::string data = x.text().as_string();
        if (std::string(x.attribute("encoding").as_string()) == "base64") {
          std::string bytes;
          if (!fromBase64(data, bytes))
            throw ERegistryError("TRegistry", "Load",
                                 "файл \"" + fileName + "\": неверное содержимое элемента \"" + name + "\"");
          data = std::move(bytes);
        }
        putEntry(Make<TRegistryEntry>(name, x.attribute("kind").as_int(rkNone), std::move(data),
                                      x.attribute("id").as_llong(0), x.attribute("creator").as_string(),
                                      x.attribute("writer").as_string(), timeOf(x.attribute("created").as_string()),
                                      timeOf(x.attribute("changed").as_string())));
      }
    }
  }

 private:
  // Follows the path one part at a time, starting from this node. Without create the first missing
  // part answers null; with create the missing parts are added, so the result is never null. The
  // length limit raises in both cases and matches the one ReadXml applies, so a path created from
  // the root can be loaded again.
  TRegistryNode* walk(const std::string& path, bool create) {
    TRegistryNode* n = this;
    const std::vector<std::string> parts = SplitRegistryPath(path);
    if (parts.size() > static_cast<std::size_t>(kMaxTextNesting))
      throw ERegistryError("TRegistry", "OpenKey", std::string("путь \"") + path.substr(0, 100) + "...\": " +
                                                      kTooDeepNestingText);
    for (const std::string& part : parts) {
      TRegistryNode* c = n->child(FoldCase(part));
      if (!c) {
        if (!create) return nullptr;
        c = n->addChild(part);
      }
      n = c;
    }
    return n;
  }

  void detachChildren() {
    for (auto& n : nodes_) n->parent_ = nullptr;
  }

  // The position of each child by its folded name; remade after a
  // deletion (which moves the ones after it anyway).
  template <class T>
  static void reindex(std::unordered_map<std::string, std::size_t>& index, const std::vector<Ptr<T>>& items) {
    index.clear();
    for (std::size_t i = 0; i < items.size(); ++i) index.emplace(items[i]->Key(), i);
  }

  std::string name_, key_;
  // A bare pointer that does not own: parents own their children through nodes_, and an owning
  // pointer back would form a cycle that is never released.
  TRegistryNode* parent_;
  std::vector<Ptr<TRegistryNode>> nodes_;
  std::vector<Ptr<TRegistryEntry>> entries_;
  // Folded name to position in the lists above. The lists keep the order for the file and for
  // access by index, and every insertion or removal must update both sides.
  std::unordered_map<std::string, std::size_t> nodeIndex_, entryIndex_;
};

// ---- the registry ----

class TRegistry : public TBaseObject, public virtual IRegistry {
 public:
  explicit TRegistry(std::string fileName) : root_(Make<TRegistryNode>("")), fileName_(std::move(fileName)) {
    changed();  // what was read from another registry at the same address no longer holds
  }

  Ptr<IRegistryNode> Root() override { return Ptr<IRegistryNode>(root_.get()); }
  std::string FileName() override { return fileName_; }
  void SetFileName(const std::string& fileName) override { fileName_ = fileName; }

  // Without a file name the tree stays as it is, whereas a named file that does not exist empties
  // it. A file that cannot be parsed raises before the current tree is touched.
  void Load() override {
    if (fileName_.empty()) return;
    auto fresh = Make<TRegistryNode>("");
    if (FileExists(fileName_)) {
      pugi::xml_document doc;
      pugi::xml_parse_result res = doc.load_file(fileName_.c_str(), pugi::parse_default, pugi::encoding_utf8);
      if (!res)
        throw ERegistryError("TRegistry", "Load",
                             "файл \"" + fileName_ + "\" не прочитан: " + res.description() + " (позиция " +
                                 std::to_string(res.offset) + ")");
      pugi::xml_node top = doc.child("registry");
      if (!top) throw ERegistryError("TRegistry", "Load", "файл \"" + fileName_ + "\" не является файлом реестра");
      fresh->ReadXml(top, fileName_);
    }
    // The root object itself stays, so a Root() that a caller already holds shows the loaded
    // content. Child nodes taken earlier are detached and no longer belong to the tree.
    root_->TakeChildren(*fresh);
  }

  void Save() override {
    if (fileName_.empty()) return;
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node top = doc.append_child("registry");
    top.append_attribute("version") = 1;
    root_->WriteXml(top);
    // The whole text is built in memory before the file is touched. Without a file name nothing is
    // written and no error is raised.
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    try {
      WriteFileAtomically(fileName_, out.str());
    } catch (const Exception& e) {
      throw ERegistryError("TRegistry", "Save", e.Message());
    }
  }

 protected:
  // Empties the tree when the registry is finalized, which also clears the parent pointers of
  // nodes still held by others.
  void DoFinalize() override { root_->Clear(); }

 private:
  Ptr<TRegistryNode> root_;
  std::string fileName_;
};

// ---- data exchange ----

// The registry's own file form of a tree: the one writer and reader.
std::string treeXml(const TRegistryNode& tree) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node top = doc.append_child("registry");
  top.append_attribute("version") = 1;
  tree.WriteXml(top);
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

// Reads a registry text into a fresh tree; raises on a text that is not one.
Ptr<TRegistryNode> readTree(const std::string& text, const std::string& source) {
  pugi::xml_document doc;
  pugi::xml_parse_result res = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!res)
    throw ERegistryError("TRegistryDataExchange", "Import",
                         source + " не прочитан: " + res.description() + " (позиция " + std::to_string(res.offset) + ")");
  pugi::xml_node top = doc.child("registry");
  if (!top) throw ERegistryError("TRegistryDataExchange", "Import", source + " не является файлом реестра");
  auto tree = Make<TRegistryNode>("");
  tree->ReadXml(top, source);
  return tree;
}

// Merges one tree into another through the file form.
void mergeTree(TRegistryNode& into, const TRegistryNode& from, const std::string& source) {
  // Going through XML gives the target its own entry objects, not shared ones, and applies the
  // merge rules of ReadXml. Kept identifiers, users and times travel along, with times cut to the
  // milliseconds of the text form.
  pugi::xml_document doc;
  pugi::xml_node top = doc.append_child("registry");
  from.WriteXml(top);
  into.ReadXml(top, source);
}

std::string readWholeFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw ERegistryError("TRegistryDataExchange", "ImportFromFile", "файл \"" + fileName + "\" не открыт");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class TRegistryDataExchange : public TBaseObject, public virtual IRegistryDataExchange {
 public:
  explicit TRegistryDataExchange(Ptr<IRegistry> registry) : registry_(std::move(registry)) {}

  void ImportFromStream(const std::string& xml) override { merge(xml, "поток"); }
  void ImportFromFile(const std::string& fileName) override {
    merge(readWholeFile(fileName), "файл \"" + fileName + "\"");
  }

  // Builds the whole output tree in memory and writes it at the end, so an unknown node or entry
  // raises before the file changes. Only remAddNode keeps what the file already holds; the other
  // two modes replace it.
  void ExportToFile(const std::string& fileName, const std::string& keyPath, const std::string& valueName,
                    int mode) override {
    if (mode != remNewFile && mode != remAddNode && mode != remEntry)
      throw ERegistryError("TRegistryDataExchange", "ExportToFile", "неизвестный режим выгрузки " + std::to_string(mode));
    if (fileName.empty()) throw ERegistryError("TRegistryDataExchange", "ExportToFile", "не задано имя файла");
    // The cast reaches the node class of this code, whose data the export needs directly. The bare
    // pointer outlives the temporary because the registry's tree still owns the node.
    auto* source = dynamic_cast<TRegistryNode*>(registry_->Root()->OpenNode(keyPath).get());
    if (!source) throw ERegistryError("TRegistryDataExchange", "ExportToFile", "не найден узел реестра " + keyPath);
    auto out = Make<TRegistryNode>("");
    if (mode == remAddNode && FileExists(fileName))
      mergeTree(*out, *readTree(readWholeFile(fileName), "файл \"" + fileName + "\""), fileName);
    // The node is placed under its full path and not at the top: exporting "A\B" writes node A
    // containing B. An import merges from the root and so finds the same place again.
    auto* at = dynamic_cast<TRegistryNode*>(out->OpenNode(source->Path(), true).get());
    if (mode == remEntry) {
      TRegistryEntry* e = source->findEntry(FoldCase(valueName));
      if (!e)
        throw ERegistryError("TRegistryDataExchange", "ExportToFile",
                             "не найден элемент " + valueName + " в узле реестра " + keyPath);
      at->putEntry(e->Copy());
    } else {
      mergeTree(*at, *source, fileName);
    }
    try {
      WriteFileAtomically(fileName, treeXml(*out));
    } catch (const Exception& e) {
      throw ERegistryError("TRegistryDataExchange", "ExportToFile", e.Message());
    }
  }

 private:
  void merge(const std::string& text, const std::string& source) {
    // The text is parsed completely into its own tree first, so a broken file raises before the
    // registry changes. Only after the merge is the registry saved.
    Ptr<TRegistryNode> tree = readTree(text, source);
    auto* root = dynamic_cast<TRegistryNode*>(registry_->Root().get());
    if (!root) throw ERegistryError("TRegistryDataExchange", "Import", "реестр не поддерживает обмен данными");
    mergeTree(*root, *tree, source);
    registry_->Save();
  }

  Ptr<IRegistry> registry_;
};

}  // namespace

// ---- path helpers of IRegistry ----

Ptr<IRegistryEntry> IRegistry::GetEntry(const std::string& path, const std::string& name, bool create) {
  // A missing node answers nil unless create is set, in which case the whole path is made along
  // with the entry.
  Ptr<IRegistryNode> n = OpenNode(path, create);
  return n ? n->GetEntry(name, create) : nullptr;
}

bool IRegistry::EntryExists(const std::string& path, const std::string& name) {
  return static_cast<bool>(GetEntry(path, name));
}

std::string IRegistry::ReadString(const std::string& path, const std::string& name, const std::string& def) {
  auto e = GetEntry(path, name);
  return e ? e->AsString() : def;
}

std::int64_t IRegistry::ReadInteger(const std::string& path, const std::string& name, std::int64_t def) {
  auto e = GetEntry(path, name);
  // The default stands only for a missing entry. One that exists but holds text such as "abc"
  // answers 0, not def; ReadFloat and ReadBool behave alike with 0.0 and false.
  return e ? e->AsInteger() : def;
}

double IRegistry::ReadFloat(const std::string& path, const std::string& name, double def) {
  auto e = GetEntry(path, name);
  return e ? e->AsFloat() : def;
}

bool IRegistry::ReadBool(const std::string& path, const std::string& name, bool def) {
  auto e = GetEntry(path, name);
  return e ? e->AsBoolean() : def;
}

Variant IRegistry::ReadValue(const std::string& path, const std::string& name) {
  auto e = GetEntry(path, name);
  // A missing entry answers Null, while an existing entry of no kind answers an empty Variant, so
  // the two can be told apart.
  return e ? e->Value() : Variant::Null();
}

void IRegistry::WriteString(const std::string& path, const std::string& name, const std::string& value) {
  // With create set the entry is made or an error is raised, as for an empty name, so the result
  // is used without a check. These writers also replace the kind of an existing entry, unlike
  // SetValue.
  GetEntry(path, name, true)->SetString(value);
}

void IRegistry::WriteInteger(const std::string& path, const std::string& name, std::int64_t value) {
  GetEntry(path, name, true)->SetInteger(value);
}

void IRegistry::WriteFloat(const std::string& path, const std::string& name, double value) {
  GetEntry(path, name, true)->SetFloat(value);
}

void IRegistry::WriteBool(const std::string& path, const std::string& name, bool value) {
  GetEntry(path, name, true)->SetBoolean(value);
}

void IRegistry::WriteData(const std::string& path, const std::string& name, const std::string& bytes, int kind) {
  auto e = GetEntry(path, name, true);
  // The kind goes first because SetData turns an entry of no kind into a stream. Passing rkNone
  // therefore ends as a stream too.
  e->SetKind(kind);
  e->SetData(bytes);
}

Ptr<IRegistryDataExchange> NewRegistryDataExchange(Ptr<IRegistry> registry) {
  if (!registry) return nullptr;
  return Ptr<IRegistryDataExchange>(Make<TRegistryDataExchange>(std::move(registry)));
}

Ptr<IRegistry> NewRegistry(const std::string& fileName) {
  auto r = Make<TRegistry>(fileName);
  // The file is read before the registry is handed out, so an unreadable file raises here and the
  // caller gets no half-filled object. A missing file or an empty name gives an empty registry.
  r->Load();
  return Ptr<IRegistry>(r);
}

}  // namespace vt
