// The in-memory dataset: cursor, editing, cached updates, order, filter,
// views and the SQL seam.

#include "platform/dataset/StaticSet.h"

#include "platform/text/SqlScan.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <sys/mman.h>

#include "platform/expr/Expression.h"
#include "platform/text/Text.h"

namespace vt {

namespace {
// Distance between the order numbers of neighbouring rows. Inserting before the same record halves
// the gap each time, so 16 such inserts fit between two rows; the 17th finds a gap of 1 and makes
// insertNatural number the rows afresh.
constexpr std::int64_t kSeqStep = std::int64_t(1) << 16;

bool isTextSector(const TSector* s) {
  return s && (s->DataType() == sdtString || s->DataType() == sdtMemo || s->DataType() == sdtBlob);
}
}  // namespace

// One entry of the stack kept by PushView and PopView. PushView fills it by position, so a field
// added or moved here has to be added or moved in that list as well.
struct TStaticSet::ViewState {
  std::string indexText;
  std::string filterText;
  bool filtered = false;
  bool hasRange = false;
  std::vector<Variant> lo, hi;
  int recordTypes = rtAllButDeleted;
};

// Simple filters (comparisons of stored fields with constants, null tests,
// lists of constants, joined by and / or / not) are evaluated straight over
// the columns; the result is the one the general evaluator gives. Any other
// filter goes through the evaluator.
namespace {
// Three-valued logic. False and true must stay 0 and 1, because the chunk evaluation negates with
// an exclusive or by 1; null is kept out of that step.
enum Tri : std::uint8_t { triFalse = 0, triTrue = 1, triNull = 2 };

// One node of a compiled simple filter. Nodes live in one growing vector and name their operands
// by index, since a pointer to a node would break when the vector moves. Operands are pushed
// before the node that uses them, which leaves the root last.
struct FastNode {
  enum Kind : std::uint8_t { CmpInt, CmpReal, CmpText, IsNull, InInt, InText, Not, And, Or } kind;
  std::uint8_t op = 0;  // 0 =, 1 <>, 2 <, 3 >, 4 <=, 5 >=
  bool negate = false;
  bool currency = false;  // money: compared as the variant of the stored value would be
  const TSector* sector = nullptr;
  std::int64_t i = 0;
  double d = 0;
  std::string t;
  std::vector<std::int64_t> ints;
  std::vector<std::string> texts;
  int a = -1;             // Not: the operand
  std::vector<int> kids;  // And, Or: the operands, any number
};

// Here c is the sign of a three-way comparison. The numbering of op is shared with the table of
// swapped operators in compare and with the switch in cmpLoop, so the three change together.
inline bool holds(std::uint8_t op, int c) {
  switch (op) {
    case 0: return c == 0;
    case 1: return c != 0;
    case 2: return c < 0;
    case 3: return c > 0;
    case 4: return c <= 0;
    default: return c >= 0;
  }
}

// A text read as a number the way the evaluator reads one beside a number
// (an integer, or a float written without a comma); false when it holds none.
bool TextNumber(const std::string& text, double& out) {
  // The integer reading is tried first. A text that fails it and holds a comma is refused, so
  // "2,5" gives false and the comparison is left to the general evaluator.
  const std::string t = Trim(text);
  if (t.empty()) return false;
  std::int64_t i;
  if (TryTextToInt64(t, i)) {
    out = static_cast<double>(i);
    return true;
  }
  return t.find(',') == std::string::npos && TryTextToFloat(t, out);
}

class FastFilter {
 public:
  // False when the filter is not simple enough.
  bool Compile(const TExprNodeInfo& root, const std::vector<TField*>& fields) {
    // The field list is read only while the nodes are being made; afterwards the nodes hold sector
    // pointers. A compiled filter therefore has to be dropped before one of its sectors goes away,
    // as ExtractField and ClearFields do. An index of -1 from add, at whatever depth, makes the
    // whole compilation fail.
    fields_ = &fields;
    root_ = add(root);
    return root_ >= 0;
  }
  // Null counts as not passing, the same as false.
  bool Passes(TRecordBuffer b) const { return eval(root_, b) == triTrue; }

  // Rows are tested in chunks, one node of the tree at a time over a chunk.
  static constexpr std::size_t kChunk = 1024;
  // out[i] = triTrue when bufs[i] passes (n <= kChunk).
  void EvalChunk(const TRecordBuffer* bufs, std::size_t n, std::uint8_t* out) const {
    // There is one scratch column per node index, so a nested And or Or cannot overwrite the one
    // its parent is using. They are shared by the calls on one filter, so chunks of the same
    // filter must not be evaluated on two threads at once.
    if (scratch_.size() < nodes_.size()) scratch_.resize(nodes_.size());
    evalBulk(root_, bufs, n, out);
  }

 private:
  template <class Get, class Test>
  static void leafLoop(const TSector& s, const TRecordBuffer* bufs, std::size_t n, std::uint8_t* out, Get get, Test test) {
    // The null test comes first, so the stored value behind a null is neither read nor compared.
    for (std::size_t i = 0; i < n; ++i) {
      const TRecordBuffer b = bufs[i];
      out[i] = s.NullAt(b) ? triNull : (test(get(b)) ? triTrue : triFalse);
    }
  }
  template <class Get, class T>
  static void cmpLoop(const TSector& s, const TRecordBuffer* bufs, std::size_t n, std::uint8_t* out, Get get, T c,
                      std::uint8_t op) {
    // The tests are written with < and > alone so that a NaN falls where eval puts it: neither
    // less nor greater, hence equal. With a plain == the chunk path and the row path would
    // disagree on such a value.
    switch (op) {
      case 0: leafLoop(s, bufs, n, out, get, [c](T x) { return !(x < c) && !(x > c); }); break;
      case 1: leafLoop(s, bufs, n, out, get, [c](T x) { return x < c || x > c; }); break;
      case 2: leafLoop(s, bufs, n, out, get, [c](T x) { return x < c; }); break;
      case 3: leafLoop(s, bufs, n, out, get, [c](T x) { return x > c; }); break;
      case 4: leafLoop(s, bufs, n, out, get, [c](T x) { return !(x > c); }); break;
      default: leafLoop(s, bufs, n, out, get, [c](T x) { return !(x < c); }); break;
    }
  }
  void evalBulk(int at, const TRecordBuffer* bufs, std::size_t n, std::uint8_t* out) const {
    const FastNode& nd = nodes_[static_cast<std::size_t>(at)];
    const TSector* s = nd.sector;
    switch (nd.kind) {
      case FastNode::CmpInt:
        if (s->StorageKind() == TSector::Store::Bool)
          cmpLoop(*s, bufs, n, out, [s](TRecordBuffer b) { return std::int64_t(s->BoolAt(b) ? 1 : 0); }, nd.i, nd.op);
        else
          cmpLoop(*s, bufs, n, out, [s](TRecordBuffer b) { return s->IntAt(b); }, nd.i, nd.op);
        return;
      case FastNode::CmpReal:
        // The difference decides, as in the evaluator: x - c against 0.
        if (s->StorageKind() == TSector::Store::Int) {
          const double c = nd.d;
          cmpLoop(*s, bufs, n, out, [s, c](TRecordBuffer b) { return static_cast<double>(s->IntAt(b)) - c; }, 0.0, nd.op);
        } else if (nd.currency) {
          // Money is rounded to four decimals before the comparison: a stored 1.23456 becomes
          // 12345.6, rounds to 12346 and is compared as 1.2346. The row path in eval rounds in the
          // same way.
          const double c = nd.d;
          cmpLoop(*s, bufs, n, out,
                  [s, c](TRecordBuffer b) { return static_cast<double>(std::llround(s->RealAt(b) * 10000.0)) / 10000.0 - c; },
                  0.0, nd.op);
        } else {
          const double c = nd.d;
          cmpLoop(*s, bufs, n, out, [s, c](TRecordBuffer b) { return s->RealAt(b) - c; }, 0.0, nd.op);
        }
        return;
      case FastNode::Not: {
        evalBulk(nd.a, bufs, n, out);
        // Null stays null under "not"; 0 and 1 change places.
        for (std::size_t i = 0; i < n; ++i) out[i] = out[i] == triNull ? std::uint8_t{triNull} : static_cast<std::uint8_t>(out[i] ^ 1);
        return;
      }
      case FastNode::And:
      case FastNode::Or: {
        // The reference stays good through the recursion below because EvalChunk has already sized
        // the outer vector for the whole tree. Resizing it here would move the columns that outer
        // nodes are working in.
        auto& tmp = scratch_[static_cast<std::size_t>(at)];
        tmp.resize(kChunk);
        // The dominant value settles the result whatever the other operand is. For "and", false
        // with null gives false, while true with null gives null. If neither side is dominant or
        // null, both hold the same remaining value, so x can stand for the pair. Unlike eval, this
        // evaluates each operand over the whole chunk.
        const std::uint8_t dominant = nd.kind == FastNode::And ? triFalse : triTrue;
        evalBulk(nd.kids[0], bufs, n, out);
        for (std::size_t k = 1; k < nd.kids.size(); ++k) {
          evalBulk(nd.kids[k], bufs, n, tmp.data());
          for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t x = out[i], y = tmp[i];
            out[i] = (x == dominant || y == dominant) ? dominant
                                                      : ((x == triNull || y == triNull) ? std::uint8_t{triNull} : x);
          }
        }
        return;
      }
      default:
        // The null test, both list tests and the text comparison have no column loop and go row by
        // row through eval.
        for (std::size_t i = 0; i < n; ++i) out[i] = eval(at, bufs[i]);
        return;
    }
  }

  const TSector* sectorOf(const TExprNodeInfo& n) const {
    // The identifier number is an index into the field list that compileFilter fills in the order
    // of the expression's identifiers. A field without a sector, or one that is not a data field,
    // gives null here, which sends the whole filter to the general evaluator.
    if (n.kind != TExprNodeInfo::Ident) return nullptr;
    TField* f = (*fields_)[static_cast<std::size_t>(n.ident)];
    TSector* s = f->Sector();
    if (!s || f->FieldKind() != TFieldKind::fkData) return nullptr;
    return s;
  }
  // The comparison of a column with a constant as the evaluator does it:
  // false when it would take another way (texts read as numbers ...).
  static bool constFor(const TSector& s, const Variant& c, FastNode& n) {
    const VarType ct = c.type();
    // The storage of the column picks the way and the type of the constant then decides whether it
    // is allowed. On success the kind and the constant of n are set; the sector and the operator
    // are the caller's business.
    switch (s.StorageKind()) {
      case TSector::Store::Int:
      case TSector::Store::Bool:
        if (ct == VarType::Integer || ct == VarType::Boolean) {
          n.kind = FastNode::CmpInt;
          // A boolean constant beside an integer column, or the other way round, is compared as 1
          // or 0.
          n.i = ct == VarType::Boolean ? (c.AsBool() ? 1 : 0) : c.AsInt64();
          return true;
        }
        if (ct == VarType::Float && s.StorageKind() == TSector::Store::Int) {
          n.kind = FastNode::CmpReal;
          n.d = c.AsDouble();
          return true;
        }
        // A number against a text holding a number: by the difference, as
        // the evaluator compares them (a column of flags is left to it).
        if (ct == VarType::String && s.StorageKind() == TSector::Store::Int) {
          if (!TextNumber(c.StringRef(), n.d)) return false;
          n.kind = FastNode::CmpReal;
          return true;
        }
        return false;
      case TSector::Store::Real:
        if (ct == VarType::Integer || ct == VarType::Boolean || ct == VarType::Float) {
          n.kind = FastNode::CmpReal;
          n.d = ct == VarType::Boolean ? (c.AsBool() ? 1.0 : 0.0) : c.AsDouble();
          n.currency = s.DataType() == sdtCurrency;
          return true;
        }
        if (ct == VarType::String && s.DataType() != sdtDate) {
          if (!TextNumber(c.StringRef(), n.d)) return false;
          n.kind = FastNode::CmpReal;
          n.currency = s.DataType() == sdtCurrency;
          return true;
        }
        // A text beside a date column has to read as a date and is then compared as its day
        // number. A text that does not read so makes the filter leave the fast path instead of
        // raising an error here.
        if (ct == VarType::String && s.DataType() == sdtDate) {
          double day;
          if (!TryTextToDate(Trim(c.StringRef()), day)) return false;
          n.kind = FastNode::CmpReal;
          n.d = day;
          return true;
        }
        return false;
      case TSector::Store::Text:
        if (ct != VarType::String || s.DataType() == sdtBlob) return false;
        n.kind = FastNode::CmpText;
        n.t = c.StringRef();
        return true;
      default: return false;
    }
  }
  int push(FastNode n) {
    nodes_.push_back(std::move(n));
    return static_cast<int>(nodes_.size()) - 1;
  }
  int compare(const TExprNodeInfo& l, const TExprNodeInfo& r, int op) {
    // Turns the operator round when the constant stands on the left: "5 < F" is operator 2 and
    // becomes "F > 5", operator 3. Equality and inequality map to themselves.
    static const int swapped[] = {0, 1, 3, 2, 5, 4};
    const TExprNodeInfo* col = &l;
    const TExprNodeInfo* cst = &r;
    if (l.kind == TExprNodeInfo::Const) {
      std::swap(col, cst);
      op = swapped[op];
    }
    const TSector* s = sectorOf(*col);
    // A comparison of two constants, of two columns or with a null constant is left to the
    // evaluator. With two constants the swap above leaves a constant as the column, for which
    // sectorOf gives null.
    if (!s || cst->kind != TExprNodeInfo::Const || cst->value.IsClear()) return -1;
    FastNode n{};
    n.sector = s;
    n.op = static_cast<std::uint8_t>(op);
    if (!constFor(*s, cst->value, n)) return -1;
    return push(std::move(n));
  }
  int add(const TExprNodeInfo& e) {
    switch (e.kind) {
      case TExprNodeInfo::Compare:
        if (e.op < 0 || e.op > 5) return -1;
        return compare(e.kids[0], e.kids[1], e.op);
      case TExprNodeInfo::IsNull: {
        const TSector* s = sectorOf(e.kids[0]);
        if (!s) return -1;
        FastNode n{};
        n.kind = FastNode::IsNull;
        n.sector = s;
        n.negate = e.negate;
        return push(std::move(n));
      }
      case TExprNodeInfo::Between: {
        // "F between 1 and 5" becomes F >= 1 (operator 5) and F <= 5 (operator 4), joined by an
        // And node. The negated form wraps that in Not, so a null field still gives null and the
        // row does not pass.
        int lo = compare(e.kids[0], e.kids[1], 5), hi = compare(e.kids[0], e.kids[2], 4);
        if (lo < 0 || hi < 0) return -1;
        FastNode n{};
        n.kind = FastNode::And;
        n.kids = {lo, hi};
        int both = push(std::move(n));
        if (!e.negate) return both;
        FastNode neg{};
        neg.kind = FastNode::Not;
        neg.a = both;
        return push(std::move(neg));
      }
      case TExprNodeInfo::InList: {
        const TSector* s = sectorOf(e.kids[0]);
        if (!s || e.kids.size() < 2) return -1;
        FastNode n{};
        n.sector = s;
        n.negate = e.negate;
        for (std::size_t k = 1; k < e.kids.size(); ++k) {
          const TExprNodeInfo& item = e.kids[k];
          if (item.kind != TExprNodeInfo::Const || item.value.IsClear()) return -1;
          // Each item goes through constFor as if it were compared alone, which settles its type
          // and converts it. Items must come out as all integers or all texts; a fractional item
          // in a list over an integer column comes out as CmpReal and makes the compilation fail.
          FastNode probe{};
          if (!constFor(*s, item.value, probe)) return -1;
          if (probe.kind == FastNode::CmpInt) {
            if (!n.texts.empty()) return -1;
            n.kind = FastNode::InInt;
            n.ints.push_back(probe.i);
          } else if (probe.kind == FastNode::CmpText) {
            if (!n.ints.empty()) return -1;
            n.kind = FastNode::InText;
            n.texts.push_back(probe.t);
          } else {
            return -1;
          }
        }
        return push(std::move(n));
      }
      case TExprNodeInfo::Not: {
        int a = add(e.kids[0]);
        if (a < 0) return -1;
        FastNode n{};
        n.kind = FastNode::Not;
        n.a = a;
        return push(std::move(n));
      }
      case TExprNodeInfo::And:
      case TExprNodeInfo::Or: {
        FastNode n{};
        n.kind = e.kind == TExprNodeInfo::And ? FastNode::And : FastNode::Or;
        for (const TExprNodeInfo& k : e.kids) {
          int at = add(k);
          if (at < 0) return -1;
          n.kids.push_back(at);
        }
        return push(std::move(n));
      }
      default: return -1;
    }
  }
  Tri eval(int at, TRecordBuffer b) const {
    // Evaluates one row, for Passes and for the nodes that have no column loop. Where evalBulk has
    // its own loop for a kind, the two have to give the same answer, because rebuildView picks
    // between them by whether a range or a filter hook is set.
    const FastNode& n = nodes_[static_cast<std::size_t>(at)];
    switch (n.kind) {
      case FastNode::CmpInt: {
        if (n.sector->NullAt(b)) return triNull;
        std::int64_t x = n.sector->StorageKind() == TSector::Store::Bool ? (n.sector->BoolAt(b) ? 1 : 0) : n.sector->IntAt(b);
        return holds(n.op, x < n.i ? -1 : (x > n.i ? 1 : 0)) ? triTrue : triFalse;
      }
      case FastNode::CmpReal: {
        if (n.sector->NullAt(b)) return triNull;
        double x = n.sector->StorageKind() == TSector::Store::Int ? static_cast<double>(n.sector->IntAt(b)) : n.sector->RealAt(b);
        if (n.currency) x = static_cast<double>(std::llround(x * 10000.0)) / 10000.0;
        const double diff = x - n.d;
        // A NaN difference is neither below nor above 0 and so counts as equal, which the loops
        // over chunks reproduce.
        return holds(n.op, diff < 0 ? -1 : (diff > 0 ? 1 : 0)) ? triTrue : triFalse;
      }
      case FastNode::CmpText: {
        if (n.sector->NullAt(b)) return triNull;
        const std::string_view x = n.sector->TextAt(b);
        // Identical texts skip the locale comparison, which is needed just for the order of
        // different ones.
        const int c = x == n.t ? 0 : CompareLocale(x, n.t);
        return holds(n.op, c) ? triTrue : triFalse;
      }
      case FastNode::IsNull: return n.sector->NullAt(b) != n.negate ? triTrue : triFalse;
      case FastNode::InInt: {
        if (n.sector->NullAt(b)) return triNull;
        std::int64_t x = n.sector->StorageKind() == TSector::Store::Bool ? (n.sector->BoolAt(b) ? 1 : 0) : n.sector->IntAt(b);
        bool found = std::find(n.ints.begin(), n.ints.end(), x) != n.ints.end();
        // With negate set, "not in" passes when nothing was found. A null field has already
        // returned null above and does not pass in either form.
        return found != n.negate ? triTrue : triFalse;
      }
      case FastNode::InText: {
        if (n.sector->NullAt(b)) return triNull;
        std::string_view x = n.sector->TextAt(b);
        bool found = false;
        for (const auto& t : n.texts)
          if (x == t) {
            found = true;
            break;
          }
        return found != n.negate ? triTrue : triFalse;
      }
      case FastNode::Not: {
        Tri a = eval(n.a, b);
        return a == triNull ? triNull : (a == triTrue ? triFalse : triTrue);
      }
      case FastNode::And:
      case FastNode::Or: {
        // false decides "and", true decides "or"; else any null gives null.
        const Tri dominant = n.kind == FastNode::And ? triFalse : triTrue;
        bool sawNull = false;
        for (int k : n.kids) {
          const Tri x = eval(k, b);
          if (x == dominant) return dominant;
          if (x == triNull) sawNull = true;
        }
        // No operand was dominant here, so without a null they all hold the other value: true for
        // "and", false for "or".
        return sawNull ? triNull : (dominant == triFalse ? triTrue : triFalse);
      }
    }
    return triNull;
  }

  const std::vector<TField*>* fields_ = nullptr;
  std::vector<FastNode> nodes_;
  int root_ = -1;
  mutable std::vector<std::vector<std::uint8_t>> scratch_;
};
}  // namespace

// The compiled filter of a dataset. The field at position i belongs to identifier i of the
// expression, and both ways of evaluating rely on that pairing. The fast form is null when the
// filter is not simple enough.
struct TStaticSet::FilterState {
  std::shared_ptr<const TCompiledExpr> expr;
  std::vector<TField*> fields;
  std::unique_ptr<FastFilter> fast;
};

TStaticSet::TStaticSet() : relation_(std::make_unique<TRelation>(*this)) {}

// Defined here because the nested state structs are complete in this file, which their owning
// pointers need in order to destroy them.
TStaticSet::~TStaticSet() = default;

int TStaticSet::ViewDepth() const noexcept { return static_cast<int>(views_.size()); }

void TStaticSet::DoFinalize() {
  // An exception raised while closing, for instance by a hook, ends here so that the releases
  // below still happen. The hooks are dropped after Close and can therefore still hear of it.
  try {
    Close();
  } catch (...) {
  }
  onOperation_ = nullptr;
  onCursorMove_ = nullptr;
  onPump_ = nullptr;
  onCreate_ = nullptr;
  onCompare_ = nullptr;
  onFieldChange_ = nullptr;
  onFilter_ = nullptr;
  applyHandler_ = nullptr;
  queryManager_.reset();
  sqlParams_.reset();
}

void TStaticSet::Fail(const std::string& method, const std::string& message) const {
  throw EDataSetError("TStaticSet", method, message);
}

void TStaticSet::CheckActive(const char* method) const {
  if (!Active()) Fail(method, "Cannot perform this operation on a closed dataset");
}

// ---------------------------------------------------------------------------
// buffers

TRecordBuffer TStaticSet::newBuffer() {
  // The status, the old image and the order number of a record live in arrays beside the record
  // store, indexed by buffer. They grow together with its capacity and are reset for the buffer
  // handed out. Since they may be reallocated, no reference into them may be held across this
  // call.
  TRecordBuffer b = relation_->AllocBuffer();
  std::size_t cap = relation_->Capacity();
  if (status_.size() < cap) {
    // As many as the record store has slots (no doubling on top of its growth).
    status_.reserve(cap);
    oldBuf_.reserve(cap);
    seq_.reserve(cap);
    status_.resize(cap, usUnmodified);
    oldBuf_.resize(cap, NoBuffer);
    seq_.resize(cap, 0);
  }
  status_[b] = usUnmodified;
  oldBuf_[b] = NoBuffer;
  seq_[b] = 0;
  return b;
}

void TStaticSet::freeBuffer(TRecordBuffer b) {
  // Gives back the buffer together with its old image. It does not look into the order, the view
  // or the list of changes, so the caller must have taken the buffer out of those first; removeRow
  // and removeMarked do it in that order.
  if (b == NoBuffer) return;
  if (oldBuf_[b] != NoBuffer) {
    relation_->FreeBuffer(oldBuf_[b]);
    oldBuf_[b] = NoBuffer;
  }
  status_[b] = usUnmodified;
  relation_->FreeBuffer(b);
}

void TStaticSet::rememberOld(TRecordBuffer b) {
  // The first image wins. A row edited three times keeps the values from before the first edit,
  // and those are what CancelUpdates and RevertRecord bring back.
  if (oldBuf_[b] != NoBuffer) return;
  TRecordBuffer o = newBuffer();
  relation_->CopyBuffer(b, o);
  oldBuf_[b] = o;
}

// Membership of changed_ is kept per buffer, so marking a row changed costs
// the same whether ten rows or a million are pending.
void TStaticSet::addChanged(TRecordBuffer b) {
  const auto i = static_cast<std::size_t>(b);
  if (i < inChanged_.size() && inChanged_[i]) return;
  // Growing to the capacity of the record store at once avoids a resize for each further row that
  // gets marked.
  if (i >= inChanged_.size()) inChanged_.resize(std::max(i + 1, relation_->Capacity()), 0);
  inChanged_[i] = 1;
  changed_.push_back(b);
}

void TStaticSet::dropChanged(TRecordBuffer b) {
  const auto i = static_cast<std::size_t>(b);
  if (i >= inChanged_.size() || !inChanged_[i]) return;
  inChanged_[i] = 0;
  // The latest changes are the likeliest to be dropped: search from the end.
  auto it = std::find(changed_.rbegin(), changed_.rend(), b);
  // The base of a reverse iterator points one element past the one it names, so it is advanced by
  // one before the conversion to hit b itself.
  if (it != changed_.rend()) changed_.erase(std::next(it).base());
}

void TStaticSet::clearChanged() {
  // Resets just the flags of the listed buffers, so the cost follows the number of pending rows
  // and not the size of the dataset.
  for (TRecordBuffer b : changed_) inChanged_[static_cast<std::size_t>(b)] = 0;
  changed_.clear();
}

void TStaticSet::clearRows() {
  // ClearAll ends the life of all buffers at once, including the edit, key and range buffers, so
  // the members that hold buffer numbers are reset with it. A number left behind would later name
  // some other record.
  relation_->Touch();
  relation_->ClearAll();
  status_.clear();
  oldBuf_.clear();
  seq_.clear();
  changed_.clear();
  inChanged_.clear();
  order_.clear();
  sorted_.clear();
  pendingSorted_.clear();
  view_.clear();
  sortedValid_ = false;
  viewUnsorted_ = false;
  ghost_ = editBuf_ = keyBuf_ = rangeLoBuf_ = rangeHiBuf_ = insertBefore_ = NoBuffer;
  cur_ = 0;
  bof_ = eof_ = true;
  modified_ = false;
  // The range itself outlives the rows, but its bounds were held in two of the cleared buffers and
  // have to be written again.
  if (hasRange_) writeRangeBuffers();
}

// ---------------------------------------------------------------------------
// fields

void TStaticSet::AddFieldDef(const std::string& name, TFieldType type, int size, bool required) {
  fieldDefs_.push_back({name, type, size, required});
}

TField* TStaticSet::Fields(int index) const {
  if (index < 0 || index >= FieldCount())
    throw EIndexOutOfBoundsException("TStaticSet", "Fields", "index " + std::to_string(index) + " out of bounds");
  return fields_[index].get();
}

int TStaticSet::fieldIndexOf(std::string_view name) const {
  // The exact spelling is tried before folding, so the usual lookup folds nothing. If it fails,
  // the folded name is compared with fieldKeys_, which must stay parallel to fields_.
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i]->FieldName() == name) return static_cast<int>(i);
  std::string key = FoldCase(name);
  for (std::size_t i = 0; i < fieldKeys_.size(); ++i)
    if (fieldKeys_[i] == key) return static_cast<int>(i);
  return -1;
}

TField* TStaticSet::FindField(std::string_view name) const {
  int i = fieldIndexOf(name);
  return i < 0 ? nullptr : fields_[i].get();
}

TField* TStaticSet::FieldByName(std::string_view name) const {
  int i = fieldIndexOf(name);
  if (i < 0) Fail("FieldByName", "Field '" + std::string(name) + "' not found");
  return fields_[i].get();
}

std::vector<std::string> TStaticSet::FieldNames() const {
  std::vector<std::string> out;
  for (const auto& f : fields_) out.push_back(f->FieldName());
  return out;
}

std::vector<TField*> TStaticSet::fieldList(const std::string& names, const char* method) const {
  // Turns a list separated by ";" into fields. An unknown name raises in FieldByName and an empty
  // list raises here, so callers can count on at least one field.
  std::vector<TField*> out;
  for (auto& n : Split(names, ';', true, true)) out.push_back(FieldByName(n));
  if (out.empty()) Fail(method, "No fields given");
  return out;
}

TField* TStaticSet::AddField(std::unique_ptr<TField> field) {
  // The checks come before anything is changed, so a refused field leaves the dataset as it was.
  // On success the dataset owns the field, and the returned pointer is good until the field is
  // extracted or removed.
  if (!field) Fail("AddField", "field = nil");
  if (field->dataSet_) Fail("AddField", "Field '" + field->FieldName() + "' already belongs to a dataset");
  if (field->FieldName().empty()) Fail("AddField", "Field name is empty");
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
    Fail("AddField", "Dataset in edit or insert mode");
  if (fieldIndexOf(field->FieldName()) >= 0) Fail("AddField", "Duplicate field name '" + field->FieldName() + "'");
  TField* f = field.get();
  f->dataSet_ = this;
  f->index_ = FieldCount();
  // The lookup tables and the remembered field list of Locate were made for the previous set of
  // fields.
  lookups_.clear();
  locateFields_.clear();
  if (f->NeedsSector()) f->sector_ = &relation_->AddSector(f->FieldName(), SectorDataTypeOf(f->DataType()));
  fields_.push_back(std::move(field));
  fieldKeys_.push_back(FoldCase(f->FieldName()));
  return f;
}

TField* TStaticSet::AddField(std::unique_ptr<TField> field, int position) {
  // Appends first and then turns the tail round: with A, B, C, adding D at position 1 gives A, B,
  // C, D and then A, D, B, C. The folded names are rotated in the same way, and the fields get new
  // indexes. A position out of range is clamped.
  TField* f = AddField(std::move(field));
  const int last = FieldCount() - 1;
  position = std::clamp(position, 0, last);
  if (position == last) return f;
  std::rotate(fields_.begin() + position, fields_.end() - 1, fields_.end());
  std::rotate(fieldKeys_.begin() + position, fieldKeys_.end() - 1, fieldKeys_.end());
  for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i]->index_ = static_cast<int>(i);
  return f;
}

std::unique_ptr<TField> TStaticSet::ExtractField(TField* field) {
  // Takes the field out and hands its ownership to the caller; a field of another dataset gives
  // null. The order of the steps matters, since compiled filters, lookup tables and index keys
  // hold pointers to the field or its sector.
  auto it = std::find_if(fields_.begin(), fields_.end(), [&](const auto& p) { return p.get() == field; });
  if (it == fields_.end()) return nullptr;
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
    Fail("ExtractField", "Dataset in edit or insert mode");
  // An order that uses the field is dropped as a whole, and the range with it, because a range has
  // a meaning only over the keys of its order.
  for (const auto& k : index_)
    if (k.field == field) {
      index_.clear();
      indexText_.clear();
      hasRange_ = false;
      sortedValid_ = false;
      break;
    }
  // The compiled filter points at fields and sectors. Its text stays, and rebuildView compiles it
  // again when filtering is on.
  filter_.reset();
  if (field->sector_) relation_->RemoveSector(field->sector_->Index());
  lookups_.clear();
  locateFields_.clear();
  std::unique_ptr<TField> owned = std::move(*it);
  std::size_t pos = it - fields_.begin();
  fields_.erase(it);
  fieldKeys_.erase(fieldKeys_.begin() + pos);
  for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i]->index_ = static_cast<int>(i);
  owned->dataSet_ = nullptr;
  owned->sector_ = nullptr;
  owned->index_ = -1;
  if (Active()) rebuildView(CurrentBuffer());
  return owned;
}

void TStaticSet::RemoveField(TField* field) {
  auto it = std::find_if(fields_.begin(), fields_.end(), [&](const auto& p) { return p.get() == field; });
  if (it == fields_.end()) return;
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
    Fail("RemoveField", "Dataset in edit or insert mode");
  // Taken out as ExtractField takes it, then dropped.
  ExtractField(field);
}

void TStaticSet::ClearFields() {
  // Refused on an open dataset, since the sectors that hold the rows are removed along with the
  // fields.
  if (Active()) Fail("ClearFields", "Cannot perform this operation on an open dataset");
  lookups_.clear();
  locateFields_.clear();
  index_.clear();
  filter_.reset();
  fields_.clear();
  fieldKeys_.clear();
  while (relation_->SectorCount() > 0) relation_->RemoveSector(relation_->SectorCount() - 1);
}

void TStaticSet::AssignFields(const TStaticSet& source, const std::string& fieldList) {
  // Closes this dataset and replaces its definitions and fields by copies of the source's, without
  // any rows. The names may be separated by "," or ";", and a blank list takes the whole set.
  // Assigning a dataset to itself does nothing, as clearing it first would lose the fields to
  // copy.
  if (&source == this) return;
  Close();
  ClearFields();
  fieldDefs_.clear();
  std::vector<const TField*> src;
  if (Trim(fieldList).empty()) {
    for (const auto& f : source.fields_) src.push_back(f.get());
  } else {
    std::string list = ReplaceAll(fieldList, ",", ";");
    for (auto& n : Split(list, ';', true, true)) src.push_back(source.FieldByName(n));
  }
  for (const TField* f : src) {
    fieldDefs_.push_back({f->FieldName(), f->DataType(), f->Size(), f->Required()});
    AddField(f->CloneDef());
  }
}

void TStaticSet::createFieldsFromDefs() {
  // Fields that already exist win over the definitions, so on a second Open the definitions are
  // not turned into fields again.
  if (!fields_.empty()) return;
  for (const auto& d : fieldDefs_) {
    auto f = CreateFieldOfType(d.DataType);
    f->SetFieldName(d.Name);
    if (d.Size > 0) f->SetSize(d.Size);
    f->SetRequired(d.Required);
    AddField(std::move(f));
  }
}

// ---------------------------------------------------------------------------
// state

void TStaticSet::Open() {
  if (Active()) return;
  // The hook runs before the fields are made from the definitions.
  FireOperation(dsoOpen, false);
  createFieldsFromDefs();
  clearRows();
  // The state turns to browse before the loading, because AppendBuffer and other calls refuse a
  // closed dataset.
  state_ = TDataSetState::dsBrowse;
  try {
    // An order set while there were no fields was kept as text alone and is parsed now.
    if (!indexText_.empty() && index_.empty()) parseIndex(indexText_);
    LoadData();
    if (filtered_ && !filter_ && !Trim(filterText_).empty()) compileFilter();
  } catch (...) {
    // After a failed load no partial rows stay: the dataset is closed again and the error goes on
    // to the caller. The closing hook for opening is not fired then.
    clearRows();
    state_ = TDataSetState::dsInactive;
    throw;
  }
  // The loaded rows came in without being sorted, so the order is built once, here. The cursor
  // then stands on the first row with bof_ set; eof_ is set as well when nothing is shown.
  sortedValid_ = false;
  rebuildView(NoBuffer);
  cur_ = 0;
  bof_ = true;
  eof_ = view_.empty();
  FireOperation(dsoOpen, true);
}

void TStaticSet::Close() {
  if (!Active()) return;
  FireOperation(dsoClose, false);
  // An open edit and pending cached updates go away with the rows, with no attempt to post or
  // apply them. The fields, the order and the filter text stay for the next Open.
  clearRows();
  state_ = TDataSetState::dsInactive;
  FireOperation(dsoClose, true);
}

void TStaticSet::Reopen() {
  Close();
  Open();
}

void TStaticSet::LoadData() {
  // Without a loader behind the query manager the dataset simply opens empty. Otherwise the SQL
  // text runs first, either as a script with sections or as one statement, and then the selects of
  // the attached script. The event for loaded data fires once after them, and not when nothing was
  // run.
  auto loader = queryManager_.as<IDataLoader>();
  if (!loader) return;
  bool loaded = false;
  std::string sql = ExpandSQL();
  if (IsSectionedScript(sql)) {
    // The SQL text itself is a script: its "[PumpData] {select}" sections
    // run, with the optional parts of the parameters that are set.
    auto isSet = [this](const std::string& name) {
      // A parameter counts as set when it exists and its text is not empty, so an empty string
      // drops the optional part just as a missing value does.
      if (!sqlParams_ || !sqlParams_->CheckValue(name)) return false;
      const Variant v = sqlParams_->Get_Value(name);
      return !v.IsNull() && !v.IsEmpty() && !v.AsString().empty();
    };
    for (const auto& select : ExtractPumpDataSelects(KeepSetParts(sql, isSet))) {
      loader->LoadInto(*this, select, GetSQLParams().get());
      loaded = true;
    }
  } else if (!Trim(sql).empty()) {
    loader->LoadInto(*this, sql, GetSQLParams().get());
    loaded = true;
  }
  for (const auto& select : PumpDataSelects()) {
    loader->LoadInto(*this, select, GetSQLParams().get());
    loaded = true;
  }
  if (loaded) FireOperation(dsoDataLoaded, true);
}

// ---------------------------------------------------------------------------
// order and view machinery

bool TStaticSet::statusVisible(int status) const {
  // Whatever is not unmodified, modified or inserted is tested against the bit for deleted rows.
  int bit = status == usUnmodified ? rtUnmodified
            : status == usModified ? rtModified
            : status == usInserted ? rtInserted
                                   : rtDeleted;
  return (recordTypes_ & bit) != 0;
}

int TStaticSet::compareKeys(TRecordBuffer a, TRecordBuffer b, std::size_t nkeys) const {
  // Compares by the first nkeys keys of the order. Key searches and ranges pass fewer keys than
  // the order has, and zero keys make all rows equal. A descending key turns the sign round, so
  // "less" means "comes earlier in the order".
  std::size_t n = std::min(nkeys, index_.size());
  for (std::size_t i = 0; i < n; ++i) {
    const IndexKey& k = index_[i];
    int r = k.field->Sector()->Compare(a, b);
    if (r) return k.desc ? -r : r;
  }
  return 0;
}

int TStaticSet::compareRows(TRecordBuffer a, TRecordBuffer b) const {
  // The natural order number breaks ties, which makes the order total. Rows with equal keys keep
  // their natural order although std::sort is not stable, and a binary search can find one
  // particular row among equal ones. Without index keys this is the natural order itself.
  int r = compareKeys(a, b, index_.size());
  if (r) return r;
  return seq_[a] < seq_[b] ? -1 : (seq_[a] > seq_[b] ? 1 : 0);
}

bool TStaticSet::inRange(TRecordBuffer b) const {
  if (!hasRange_) return true;
  // Both bounds are inclusive and are compared by as many keys as were given. With the order "A;B"
  // and the bounds (5) and (5), all rows with A = 5 are in range whatever B holds. An empty bound
  // compares equal and so leaves that side open.
  if (compareKeys(b, rangeLoBuf_, rangeLo_.size()) < 0) return false;
  return compareKeys(b, rangeHiBuf_, rangeHi_.size()) <= 0;
}

bool TStaticSet::visible(TRecordBuffer b) const {
  // The filter comes last because it is the dearest test and may call a hook.
  if (!statusVisible(status_[b])) return false;
  if (!inRange(b)) return false;
  if (filtered_ && !RecordPasses(b)) return false;
  return true;
}

void TStaticSet::ensureSorted() {
  // Without index keys the natural order is used directly and no sorted copy is kept.
  if (index_.empty()) {
    sorted_.clear();
    pendingSorted_.clear();
    sortedValid_ = false;
    return;
  }
  auto less = [this](TRecordBuffer a, TRecordBuffer b) { return compareRows(a, b) < 0; };
  if (!sortedValid_) {
    sorted_ = order_;
    std::sort(sorted_.begin(), sorted_.end(), less);
    pendingSorted_.clear();
    sortedValid_ = true;
    return;
  }
  if (!pendingSorted_.empty()) {
    // Rows appended to a valid order are sorted alone and merged in, so 10 new rows beside 100000
    // sorted ones do not cost a full sort. The merge needs sorted_ to be in order still, which is
    // why a change of existing values has to clear sortedValid_.
    std::sort(pendingSorted_.begin(), pendingSorted_.end(), less);
    std::size_t mid = sorted_.size();
    sorted_.insert(sorted_.end(), pendingSorted_.begin(), pendingSorted_.end());
    std::inplace_merge(sorted_.begin(), sorted_.begin() + mid, sorted_.end(), less);
    pendingSorted_.clear();
  }
}

void TStaticSet::rebuildView(TRecordBuffer keep) {
  // Makes the list of shown rows anew from the natural or the sorted order. The cursor goes to
  // keep when that row is still shown; otherwise it stays at its old position, clamped to the new
  // length. The old current row is read first, since its position means nothing once the view is
  // refilled.
  relation_->Touch();
  TRecordBuffer from = CurrentBuffer();
  if (filtered_ && !filter_ && !Trim(filterText_).empty()) compileFilter();
  ensureSorted();
  const auto& src = index_.empty() ? order_ : sorted_;
  view_.clear();
  view_.reserve(src.size());
  // The visibility of the four statuses is worked out once and then looked up per row.
  bool shown[4];
  for (int st = 0; st < 4; ++st) shown[st] = statusVisible(st);
  // The chunk path applies when the filter alone decides besides the status. A filter hook or a
  // range needs the row by row test in visible.
  if (filtered_ && filter_ && filter_->fast && !onFilter_ && !hasRange_) {
    const FastFilter& ff = *filter_->fast;
    std::uint8_t mask[FastFilter::kChunk];
    for (std::size_t at = 0; at < src.size(); at += FastFilter::kChunk) {
      const std::size_t n = std::min(FastFilter::kChunk, src.size() - at);
      const TRecordBuffer* bufs = src.data() + at;
      ff.EvalChunk(bufs, n, mask);
      for (std::size_t i = 0; i < n; ++i)
        if (mask[i] == triTrue && shown[status_[bufs[i]]]) view_.push_back(bufs[i]);
    }
  } else if (!filtered_ && !hasRange_) {
    for (TRecordBuffer b : src)
      if (shown[status_[b]]) view_.push_back(b);
  } else {
    for (TRecordBuffer b : src)
      if (visible(b)) view_.push_back(b);
  }
  viewUnsorted_ = false;
  // The new view holds no hidden deleted row, so no ghost is left in it.
  ghost_ = NoBuffer;
  int pos = keep != NoBuffer ? positionOf(keep) : -1;
  if (pos < 0) pos = std::min<int>(cur_, static_cast<int>(view_.size()) - 1);
  cur_ = std::max(0, pos);
  if (view_.empty()) bof_ = eof_ = true;
  else eof_ = bof_ = false;
  // The move is reported only if there was a current row before and another one, or none, is
  // current now.
  if (from != CurrentBuffer() && from != NoBuffer) notifyMoved();
}

int TStaticSet::positionOf(TRecordBuffer buf) const {
  // The cheap guesses come first: the row under the cursor and the last row, which is where an
  // appended row lands. Then a binary search runs if the view is in order. The plain search behind
  // it still finds a row whose values no longer match its place; -1 means the row is not shown.
  if (buf == NoBuffer) return -1;
  const int n = static_cast<int>(view_.size());
  if (cur_ < n && view_[cur_] == buf) return cur_;
  if (n > 0 && view_[n - 1] == buf) return n - 1;
  if (!viewUnsorted_) {
    auto it = std::lower_bound(view_.begin(), view_.end(), buf,
                               [this](TRecordBuffer x, TRecordBuffer b) { return compareRows(x, b) < 0; });
    if (it != view_.end() && *it == buf) return static_cast<int>(it - view_.begin());
  }
  auto it = std::find(view_.begin(), view_.end(), buf);
  return it == view_.end() ? -1 : static_cast<int>(it - view_.begin());
}

void TStaticSet::insertNatural(TRecordBuffer b, TRecordBuffer before) {
  // Gives b its number in the natural order and puts it into order_; the sorted order and the view
  // are the work of place, which must come afterwards because it compares by this number. Without
  // a usable record to go before, b goes to the end.
  if (before == NoBuffer || !relation_->BufferInUse(before) || order_.empty()) {
    seq_[b] = order_.empty() ? 0 : seq_[order_.back()] + kSeqStep;
    order_.push_back(b);
    return;
  }
  auto bySeq = [this](TRecordBuffer x, TRecordBuffer y) { return seq_[x] < seq_[y]; };
  auto it = std::lower_bound(order_.begin(), order_.end(), before, bySeq);
  if (it == order_.end() || *it != before) {
    seq_[b] = seq_[order_.back()] + kSeqStep;
    order_.push_back(b);
    return;
  }
  std::size_t idx = it - order_.begin();
  auto bounds = [&](std::int64_t& lo, std::int64_t& hi) {
    hi = seq_[before];
    // Before the first row there is no lower neighbour, so one is made up two steps down. If the
    // first row has number 0, the bounds are -131072 and 0, and the new row gets -65536.
    lo = idx > 0 ? seq_[order_[idx - 1]] : hi - 2 * kSeqStep;
  };
  std::int64_t lo, hi;
  bounds(lo, hi);
  if (hi - lo < 2) {
    // No whole number is left between the neighbours. Numbering all rows afresh keeps their
    // relative order, so the sorted order stays valid and idx still points at the same place; just
    // the bounds have to be read again.
    for (std::size_t i = 0; i < order_.size(); ++i) seq_[order_[i]] = static_cast<std::int64_t>(i) * kSeqStep;
    bounds(lo, hi);
  }
  // Between the numbers 65536 and 131072 the new row gets 98304.
  seq_[b] = lo + (hi - lo) / 2;
  order_.insert(order_.begin() + idx, b);
}

int TStaticSet::unplace(TRecordBuffer b) {
  // Takes b out of the sorted order and the view but leaves it in the natural order. It has to run
  // while b still holds its old key values, because the binary searches look for it by them. The
  // answer is its former view position or -1, which callers use to settle the cursor.
  relation_->Touch();
  if (!index_.empty()) {
    if (sortedValid_) {
      auto it = std::lower_bound(sorted_.begin(), sorted_.end(), b,
                                 [this](TRecordBuffer x, TRecordBuffer y) { return compareRows(x, y) < 0; });
      if (it == sorted_.end() || *it != b) it = std::find(sorted_.begin(), sorted_.end(), b);
      if (it != sorted_.end()) sorted_.erase(it);
    }
    auto p = std::find(pendingSorted_.begin(), pendingSorted_.end(), b);
    if (p != pendingSorted_.end()) pendingSorted_.erase(p);
  }
  int vp = positionOf(b);
  if (vp >= 0) {
    view_.erase(view_.begin() + vp);
    // A row removed above the cursor shifts the current record up by one, and the cursor follows
    // it.
    if (vp < cur_) --cur_;
  }
  if (ghost_ == b) ghost_ = NoBuffer;
  return vp;
}

int TStaticSet::place(TRecordBuffer b) {
  // Puts b into the sorted order and the view; its values, status and natural order number must be
  // final by now. The answer is the view position, or -1 when the row is not shown.
  relation_->Touch();
  auto less = [this](TRecordBuffer x, TRecordBuffer y) { return compareRows(x, y) < 0; };
  if (!index_.empty()) {
    // An order built afresh here already holds b (it is in the natural
    // order by now): b goes in once.
    ensureSorted();
    auto [first, last] = std::equal_range(sorted_.begin(), sorted_.end(), b, less);
    if (std::find(first, last, b) == last) sorted_.insert(last, b);
  }
  // In a view known to be out of order a binary search would mislead, so the view is built again,
  // and that takes b in as well.
  if (viewUnsorted_) {
    rebuildView(CurrentBuffer());
    return positionOf(b);
  }
  if (!visible(b)) return -1;
  auto it = std::lower_bound(view_.begin(), view_.end(), b, less);
  int pos = static_cast<int>(it - view_.begin());
  bool hadRows = !view_.empty();
  view_.insert(it, b);
  // The cursor stays on the record it was on. In a view that was empty it remains at 0, which is
  // now b.
  if (hadRows && pos <= cur_) ++cur_;
  return pos;
}

void TStaticSet::removeRow(TRecordBuffer b) {
  // The order of the steps matters: unplace compares by the values and the order number of b, so
  // the buffer is freed last. Afterwards the next record has moved under the cursor, or the last
  // one if b was at the end.
  auto bySeq = [this](TRecordBuffer x, TRecordBuffer y) { return seq_[x] < seq_[y]; };
  auto it = std::lower_bound(order_.begin(), order_.end(), b, bySeq);
  if (it == order_.end() || *it != b) it = std::find(order_.begin(), order_.end(), b);
  if (it != order_.end()) order_.erase(it);
  unplace(b);
  dropChanged(b);
  freeBuffer(b);
  const int n = static_cast<int>(view_.size());
  if (cur_ >= n) cur_ = std::max(0, n - 1);
  if (n == 0) bof_ = eof_ = true;
}

void TStaticSet::removeMarked(const std::vector<std::uint8_t>& mark) {
  // Removes many rows in one pass per list, where calling removeRow for each would search and
  // shift the lists again and again. The mark is indexed by buffer number, and a buffer beyond its
  // end counts as not marked.
  relation_->Touch();
  auto marked = [&](TRecordBuffer b) { return static_cast<std::size_t>(b) < mark.size() && mark[b]; };
  TRecordBuffer from = CurrentBuffer();
  std::erase_if(order_, marked);
  std::erase_if(sorted_, marked);
  std::erase_if(pendingSorted_, marked);
  std::erase_if(changed_, [&](TRecordBuffer b) {
    if (!marked(b)) return false;
    inChanged_[static_cast<std::size_t>(b)] = 0;
    return true;
  });
  int removedBefore = 0;
  std::vector<TRecordBuffer> nv;
  nv.reserve(view_.size());
  for (int i = 0; i < static_cast<int>(view_.size()); ++i) {
    if (marked(view_[i])) {
      if (i < cur_) ++removedBefore;
    } else {
      nv.push_back(view_[i]);
    }
  }
  view_.swap(nv);
  // With the cursor at 5 and the rows 1 and 3 removed, it moves to 3 and stays on its record. If
  // the current row itself is removed, the next one that is left takes its place.
  cur_ -= removedBefore;
  if (ghost_ != NoBuffer && marked(ghost_)) ghost_ = NoBuffer;
  // The buffers are freed once no list names them any more.
  for (std::size_t b = 0; b < mark.size(); ++b)
    if (mark[b]) freeBuffer(static_cast<TRecordBuffer>(b));
  const int n = static_cast<int>(view_.size());
  if (cur_ >= n) cur_ = std::max(0, n - 1);
  if (n == 0) bof_ = eof_ = true;
  if (from != NoBuffer && from != CurrentBuffer()) notifyMoved();
}

void TStaticSet::dropGhost() {
  // The ghost is a row marked deleted that stays in the view under the cursor although deleted
  // rows are hidden. Once it is erased, the following row has its position; if it was the last
  // one, cur_ points past the end until the caller moves it.
  if (ghost_ == NoBuffer) return;
  TRecordBuffer g = ghost_;
  relation_->Touch();
  ghost_ = NoBuffer;
  int p = (cur_ < static_cast<int>(view_.size()) && view_[cur_] == g)
              ? cur_
              : static_cast<int>(std::find(view_.begin(), view_.end(), g) - view_.begin());
  if (p < static_cast<int>(view_.size())) {
    view_.erase(view_.begin() + p);
    if (p < cur_) --cur_;
  }
}

void TStaticSet::notifyMoved() {
  FireOperation(dsoScroll, true);
  if (onCursorMove_ && disabled_[ekCursorMove] == 0) onCursorMove_(*this);
}

void TStaticSet::moveTo(TRecordBuffer from, int target) {
  // Callers read from before they drop a ghost or change the view, since afterwards the old
  // current record can no longer be told from cur_. The target is clamped, so a wild position ends
  // at the first or the last row.
  const int n = static_cast<int>(view_.size());
  if (n == 0) {
    cur_ = 0;
    return;
  }
  target = std::clamp(target, 0, n - 1);
  // A lookup table gives the buffer with the position: no need to read it.
  TRecordBuffer to = foundBuf_ != NoBuffer ? foundBuf_ : view_[target];
  // The buffer from the table serves one move. Left in place it would be taken for the target of
  // the next one.
  foundBuf_ = NoBuffer;
  // The event before the scroll fires while the cursor is still on the old row, the one after it
  // when the new row is current. A move to the same record fires neither.
  if (to != from && from != NoBuffer) FireOperation(dsoScroll, false);
  cur_ = target;
  if (to != from) notifyMoved();
}

// ---------------------------------------------------------------------------
// navigation

TRecordBuffer TStaticSet::CurrentBuffer() const {
  if (!Active() || cur_ < 0 || cur_ >= static_cast<int>(view_.size())) return NoBuffer;
  return view_[cur_];
}

TRecordBuffer TStaticSet::ActiveBuffer() const {
  // The row under test in a filter hook comes first, then the edit buffer, then the current row. A
  // handler that reads through this sees the row it is asked about, even while another row is
  // being edited.
  if (probeBuf_ != NoBuffer) return probeBuf_;
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return editBuf_;
  return CurrentBuffer();
}

void TStaticSet::First() {
  CheckActive("First");
  CheckBrowseMode();
  TRecordBuffer from = CurrentBuffer();
  dropGhost();
  moveTo(from, 0);
  bof_ = true;
  eof_ = view_.empty();
}

void TStaticSet::Last() {
  CheckActive("Last");
  CheckBrowseMode();
  TRecordBuffer from = CurrentBuffer();
  dropGhost();
  moveTo(from, static_cast<int>(view_.size()) - 1);
  eof_ = true;
  bof_ = view_.empty();
}

void TStaticSet::Next() { MoveBy(1); }
void TStaticSet::Prior() { MoveBy(-1); }

int TStaticSet::MoveBy(int distance) {
  CheckActive("MoveBy");
  // An open edit is posted or dropped before the move. This can raise, and then the cursor has not
  // moved.
  CheckBrowseMode();
  TRecordBuffer from = CurrentBuffer();
  bool hadGhost = ghost_ != NoBuffer;
  dropGhost();
  const int n = static_cast<int>(view_.size());
  if (n == 0) {
    bof_ = eof_ = true;
    return 0;
  }
  int start = cur_;
  int target = cur_ + distance;
  // Example: the rows are A, B, C and B is the ghost at position 1. Dropping it leaves A, C with C
  // already at position 1, so a step forward stays there, and the answer adds the 1 again. A step
  // back goes to A as usual.
  if (hadGhost && distance > 0) --target;  // the record after the deleted one is already under the cursor
  if (target >= n) {
    // The cursor stays on the last row and eof_ tells that the step went past it. On the last of
    // three rows a step forward gives 0 as the distance moved.
    eof_ = true;
    target = n - 1;
  } else {
    eof_ = false;
  }
  if (target < 0) {
    bof_ = true;
    target = 0;
  } else if (distance != 0) {
    bof_ = false;
  }
  moveTo(from, target);
  return target - start + (hadGhost && distance > 0 ? 1 : 0);
}

int TStaticSet::RecNo() const {
  if (!Active() || view_.empty()) return 0;
  // Counts from 1; 0 means that there is no row.
  return cur_ + 1;
}

void TStaticSet::SetRecNo(int recNo) {
  CheckActive("SetRecNo");
  CheckBrowseMode();
  TRecordBuffer from = CurrentBuffer();
  dropGhost();
  moveTo(from, recNo - 1);
  bof_ = eof_ = view_.empty();
}

int TStaticSet::RecordCount() const {
  if (!Active()) return 0;
  // The ghost is still in view_ but no longer counts as a record.
  return static_cast<int>(view_.size()) - (ghost_ != NoBuffer ? 1 : 0);
}

TBookmark TStaticSet::GetBookmark() const { return CurrentBuffer(); }

bool TStaticSet::BookmarkValid(TBookmark bm) const { return Active() && relation_->BufferInUse(bm) && positionOf(bm) >= 0; }

bool TStaticSet::GotoBookmark(TBookmark bm) {
  CheckActive("GotoBookmark");
  CheckBrowseMode();
  if (!relation_->BufferInUse(bm)) return false;
  return SetCurrentBuffer(bm);
}

Variant TStaticSet::Value(int row, int field) const {
  TField* f = Fields(field);
  return f->GetBufValue(rowBuffer(row));
}

Variant TStaticSet::Value(int row, std::string_view fieldName) const {
  TField* f = FieldByName(fieldName);
  return f->GetBufValue(rowBuffer(row));
}

TRecordBuffer TStaticSet::rowBuffer(int row) const {
  CheckActive("Value");
  // Rows count from 0 here, unlike RecNo, and a row outside the count raises an error.
  if (row < 0 || row >= RecordCount()) Fail("Value", "no row " + std::to_string(row));
  return VisibleBuffer(row);
}

TRecordBuffer TStaticSet::VisibleBuffer(int position) const {
  if (position < 0 || position >= static_cast<int>(view_.size())) return NoBuffer;
  return view_[position];
}

bool TStaticSet::SetCurrentBuffer(TRecordBuffer buf) {
  if (!Active() || !relation_->BufferInUse(buf)) return false;
  TRecordBuffer from = CurrentBuffer();
  if (from == buf) return true;
  // The ghost goes before the position is looked up, since its removal shifts the rows behind it.
  // A buffer that is not in the view gives false.
  if (ghost_ != NoBuffer && ghost_ != buf) dropGhost();
  int pos = positionOf(buf);
  if (pos < 0) return false;
  moveTo(from, pos);
  bof_ = eof_ = false;
  return true;
}

// ---------------------------------------------------------------------------
// editing

void TStaticSet::Edit() {
  CheckActive("Edit");
  if (readOnly_) Fail("Edit", "Cannot modify a read-only dataset");
  // A second Edit during an edit or an insert does nothing and keeps what was typed so far.
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
  TRecordBuffer row = CurrentBuffer();
  if (row == NoBuffer) Fail("Edit", "Cannot perform this operation on an empty dataset");
  if (status_[row] == usDeleted) Fail("Edit", "Record is deleted");
  FireOperation(dsoEdit, false);
  // The edit works on a copy. The row keeps its values and its place in the order until Post, so
  // Cancel has nothing to restore.
  editBuf_ = newBuffer();
  relation_->CopyBuffer(row, editBuf_);
  state_ = TDataSetState::dsEdit;
  modified_ = false;
  FireOperation(dsoEdit, true);
}

void TStaticSet::beginInsert(bool append) {
  CheckActive(append ? "Append" : "Insert");
  if (readOnly_) Fail(append ? "Append" : "Insert", "Cannot modify a read-only dataset");
  CheckBrowseMode();
  FireOperation(dsoInsert, false);
  dropGhost();
  // Remembered now and used by Post for the natural order. The ghost has been dropped before this,
  // so the new record goes before a live row and not before the deleted one.
  insertBefore_ = append ? NoBuffer : CurrentBuffer();
  editBuf_ = newBuffer();
  state_ = TDataSetState::dsInsert;
  modified_ = false;
  FireOperation(dsoInsert, true);
}

void TStaticSet::Append() { beginInsert(true); }
void TStaticSet::Insert() { beginInsert(false); }

void TStaticSet::Post() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  // The check comes before the hook and before any change: a missing value raises and leaves the
  // edit open, so the caller can fill it in and post again.
  for (const auto& f : fields_)
    if (f->Required() && f->FieldKind() == TFieldKind::fkData && f->GetBufValue(editBuf_).IsClear())
      Fail("Post", "Field '" + f->FieldName() + "' must have a value");
  FireOperation(dsoPost, false);
  TRecordBuffer from = CurrentBuffer();
  if (state_ == TDataSetState::dsInsert) {
    TRecordBuffer b = editBuf_;
    // From here on the buffer is an ordinary row. It has to leave the edit state before the
    // placing, which may call the filter hook and the move events.
    editBuf_ = NoBuffer;
    state_ = TDataSetState::dsBrowse;
    status_[b] = cached_ ? usInserted : usUnmodified;
    if (cached_) addChanged(b);
    // The natural order number is given before place compares by it.
    insertNatural(b, insertBefore_);
    insertBefore_ = NoBuffer;
    int pos = place(b);
    // If the new record is not shown, the cursor stays where it is. The old current row is
    // reported as left only when it is still in the view.
    if (pos >= 0) moveTo(positionOf(from) >= 0 ? from : NoBuffer, pos);
    bof_ = eof_ = false;
  } else {
    TRecordBuffer row = CurrentBuffer();
    // An edit that wrote nothing just gives up its buffer: the row gets no new status and no old
    // image.
    if (modified_) {
      // The old image is taken before the new values are copied over the row. Rows that are
      // inserted or modified already keep the status they have, so an inserted row remains an
      // insert however often it is edited.
      if (cached_ && status_[row] == usUnmodified) {
        rememberOld(row);
        status_[row] = usModified;
        addChanged(row);
      }
      // A record whose order keys did not change keeps its place in the
      // order and in the view: it is written in place, not taken out of
      // both and put back (each of which costs the rows of the dataset).
      const int at = viewUnsorted_ ? -1 : positionOf(row);
      // Equal keys mean an equal place, as the order number does not change in an edit. A view out
      // of order gives -1 above and takes the slower way.
      if (at >= 0 && compareKeys(row, editBuf_, index_.size()) == 0) {
        relation_->Touch();
        relation_->CopyBuffer(editBuf_, row);
        if (!visible(row)) {
          // It left the view (a filter, a range or the shown statuses).
          view_.erase(view_.begin() + at);
          if (ghost_ == row) ghost_ = NoBuffer;
        }
        cur_ = std::clamp(at, 0, std::max(0, static_cast<int>(view_.size()) - 1));
      } else {
        // The row is taken out by its old keys, then written, then put in by its new ones. Writing
        // first would make the searches in unplace look in the wrong place.
        int vp = unplace(row);
        relation_->CopyBuffer(editBuf_, row);
        int pos = place(row);
        if (pos >= 0)
          cur_ = pos;
        else
          cur_ = std::clamp(vp, 0, std::max(0, static_cast<int>(view_.size()) - 1));
      }
    }
    freeBuffer(editBuf_);
    editBuf_ = NoBuffer;
    state_ = TDataSetState::dsBrowse;
    if (from != CurrentBuffer()) notifyMoved();
  }
  modified_ = false;
  FireOperation(dsoPost, true);
}

void TStaticSet::Cancel() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  FireOperation(dsoCancel, false);
  // The copy is all that was changed, so freeing it undoes the edit or the insert. Outside both
  // states the call does nothing.
  freeBuffer(editBuf_);
  editBuf_ = NoBuffer;
  insertBefore_ = NoBuffer;
  state_ = TDataSetState::dsBrowse;
  modified_ = false;
  FireOperation(dsoCancel, true);
}

void TStaticSet::CheckBrowseMode() {
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) {
    // Changed values are posted and an untouched edit is dropped. Methods that move the cursor or
    // rebuild the view call this first, so each of them can raise an error from Post.
    if (modified_)
      Post();
    else
      Cancel();
  }
}

void TStaticSet::Delete() {
  CheckActive("Delete");
  if (readOnly_) Fail("Delete", "Cannot modify a read-only dataset");
  // An unposted record is not in the view yet, so deleting it means giving up the insert.
  if (state_ == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (state_ == TDataSetState::dsEdit) Cancel();
  TRecordBuffer row = CurrentBuffer();
  if (row == NoBuffer) Fail("Delete", "Cannot perform this operation on an empty dataset");
  if (status_[row] == usDeleted) Fail("Delete", "Record is already deleted");
  FireOperation(dsoDelete, false);
  if (cached_ && status_[row] != usInserted) {
    // A read record stays under the cursor, marked deleted, until the cursor moves.
    status_[row] = usDeleted;
    addChanged(row);
    // The view is left as it is and the row becomes the ghost; dropGhost removes it later. If
    // deleted rows are shown, it simply stays as a normal row of the view.
    if (!statusVisible(usDeleted)) ghost_ = row;
  } else {
    // A record inserted in the cache (or any record without cached updates)
    // vanishes; the cursor is on the next record.
    removeRow(row);
    if (CurrentBuffer() != NoBuffer) notifyMoved();
  }
  FireOperation(dsoDelete, true);
}

void TStaticSet::AppendRecord(const std::vector<Variant>& values) {
  Append();
  try {
    // Values go to the fields by position. A field without a sector is skipped but still uses up
    // its value, and surplus values are ignored.
    std::size_t n = std::min(values.size(), fields_.size());
    for (std::size_t i = 0; i < n; ++i) {
      TField* f = fields_[i].get();
      if (!f->Sector()) continue;
      f->Sector()->SetBufVariant(editBuf_, f->Convert(values[i]));
    }
    modified_ = true;
    Post();
  } catch (...) {
    // Gives up the half-filled record and passes the error on. If Post had already left the insert
    // state, this Cancel does nothing.
    Cancel();
    throw;
  }
}

void TStaticSet::valueWritten(TField& f, TRecordBuffer buf) {
  // Writes into other buffers do not count as part of the open edit, but they are reported like
  // the rest. The handler of the field runs before that of the dataset.
  if (buf == editBuf_) modified_ = true;
  if (disabled_[ekFieldChange] == 0) {
    if (f.OnChange) f.OnChange(f);
    if (onFieldChange_) onFieldChange_(f);
  }
}

// ---------------------------------------------------------------------------
// cached updates

void TStaticSet::SetCachedUpdates(bool v) {
  if (v == cached_) return;
  // Switching the cache off accepts the pending changes as they stand. It sends nothing to a
  // database, so ApplyUpdates has to come first where that is wanted.
  if (!v && UpdatesPending()) CommitUpdates();
  cached_ = v;
}

int TStaticSet::UpdateStatusOf(TRecordBuffer buf) const {
  if (buf < 0 || static_cast<std::size_t>(buf) >= status_.size()) return usUnmodified;
  return status_[buf];
}

int TStaticSet::UpdateStatus() const { return UpdateStatusOf(CurrentBuffer()); }

void TStaticSet::SetUpdateStatus(int status) {
  TRecordBuffer b = CurrentBuffer();
  if (b == NoBuffer) Fail("SetUpdateStatus", "No current record");
  SetUpdateStatus(b, status);
}

void TStaticSet::SetUpdateStatus(TRecordBuffer buf, int status) {
  // Keeps the old image and the list of changes in step with the status. Unmodified and inserted
  // rows have no image, and a row that turns from unmodified to modified gets one of its present
  // values. The view is not rebuilt here, so a row whose new status is hidden stays in it until
  // the next rebuild.
  if (!relation_->BufferInUse(buf)) Fail("SetUpdateStatus", "Invalid record buffer");
  if (status < usUnmodified || status > usDeleted) Fail("SetUpdateStatus", "Invalid update status " + std::to_string(status));
  if (status_[buf] == status) return;
  if (status == usUnmodified) {
    if (oldBuf_[buf] != NoBuffer) {
      relation_->FreeBuffer(oldBuf_[buf]);
      oldBuf_[buf] = NoBuffer;
    }
    dropChanged(buf);
  } else {
    if (status == usInserted && oldBuf_[buf] != NoBuffer) {
      relation_->FreeBuffer(oldBuf_[buf]);
      oldBuf_[buf] = NoBuffer;
    }
    if (status == usModified && status_[buf] == usUnmodified) rememberOld(buf);
    addChanged(buf);
  }
  status_[buf] = static_cast<std::uint8_t>(status);
}

void TStaticSet::SetUpdateRecordTypes(int types) {
  types &= rtAll;
  if (types == recordTypes_) return;
  recordTypes_ = types;
  if (Active()) {
    CheckBrowseMode();
    rebuildView(CurrentBuffer());
  }
}

bool TStaticSet::UpdatesPending() const { return !changed_.empty(); }

void TStaticSet::CommitUpdates() {
  if (!Active()) return;
  // An open edit is posted first and becomes part of what is accepted.
  CheckBrowseMode();
  std::vector<std::uint8_t> mark(relation_->Capacity(), 0);
  bool any = false;
  for (TRecordBuffer b : changed_) {
    if (status_[b] == usDeleted) {
      mark[b] = 1;
      any = true;
    } else {
      // Without its old image the row can no longer be reverted: the present values are the new
      // starting point.
      if (oldBuf_[b] != NoBuffer) {
        relation_->FreeBuffer(oldBuf_[b]);
        oldBuf_[b] = NoBuffer;
      }
      status_[b] = usUnmodified;
    }
  }
  clearChanged();
  if (any) removeMarked(mark);
  // When all statuses are shown, the change to unmodified hides and reveals nothing. Otherwise a
  // row may have entered or left the shown kinds.
  if (recordTypes_ != rtAll) rebuildView(CurrentBuffer());
}

void TStaticSet::CancelUpdates() {
  if (!Active()) return;
  // The open edit is dropped and not posted, since its changes are to be undone too.
  Cancel();
  std::vector<std::uint8_t> mark(relation_->Capacity(), 0);
  bool any = false;
  for (TRecordBuffer b : changed_) {
    if (status_[b] == usInserted) {
      // A row inserted in the cache has no earlier state to go back to, so it is removed.
      mark[b] = 1;
      any = true;
      continue;
    }
    // A row deleted without being changed before has no image. Its values are untouched, and
    // resetting the status is enough.
    if (oldBuf_[b] != NoBuffer) {
      relation_->CopyBuffer(oldBuf_[b], b);
      relation_->FreeBuffer(oldBuf_[b]);
      oldBuf_[b] = NoBuffer;
    }
    status_[b] = usUnmodified;
  }
  clearChanged();
  if (any) removeMarked(mark);
  // The restored values may include index keys, so the order is sorted afresh.
  sortedValid_ = false;
  rebuildView(CurrentBuffer());
}

void TStaticSet::ApplyUpdates(bool commit) {
  if (!Active()) return;
  CheckBrowseMode();
  // A handler set on the dataset comes before the query manager. If either raises, the commit is
  // not reached and the rows stay pending for another attempt.
  if (applyHandler_) {
    applyHandler_(*this);
  } else if (auto applier = queryManager_.as<IUpdatesApplier>()) {
    applier->ApplyUpdates(*this);
  }
  if (commit) CommitUpdates();
}

void TStaticSet::RevertRecord() {
  CheckActive("RevertRecord");
  Cancel();
  TRecordBuffer b = CurrentBuffer();
  if (b == NoBuffer || status_[b] == usUnmodified) return;
  FireOperation(dsoRevert, false);
  if (status_[b] == usInserted) {
    removeRow(b);
    if (CurrentBuffer() != NoBuffer) notifyMoved();
  } else {
    // The same order as in Post: out by the present keys, restore, in by the old ones. If the row
    // is no longer shown, the cursor stays near its former position.
    int vp = unplace(b);
    if (oldBuf_[b] != NoBuffer) {
      relation_->CopyBuffer(oldBuf_[b], b);
      relation_->FreeBuffer(oldBuf_[b]);
      oldBuf_[b] = NoBuffer;
    }
    status_[b] = usUnmodified;
    dropChanged(b);
    int pos = place(b);
    cur_ = pos >= 0 ? pos : std::clamp(vp, 0, std::max(0, static_cast<int>(view_.size()) - 1));
  }
  FireOperation(dsoRevert, true);
}

Variant TStaticSet::GetCacheValue(const TField* field) const { return GetCacheValue(field, CurrentBuffer()); }
Variant TStaticSet::GetCacheValue(std::string_view fieldName) const {
  return GetCacheValue(FieldByName(fieldName), CurrentBuffer());
}

TRecordBuffer TStaticSet::AppendBuffer(int updateStatus) {
  CheckActive("AppendBuffer");
  // The quick way to add rows: no edit state, no hooks, no sorting. The caller writes the values
  // after it has the buffer, so neither the place in the order nor the filter can be decided yet;
  // a later rebuild does that.
  relation_->Touch();
  TRecordBuffer b = newBuffer();
  seq_[b] = order_.empty() ? 0 : seq_[order_.back()] + kSeqStep;
  order_.push_back(b);
  status_[b] = static_cast<std::uint8_t>(std::clamp(updateStatus, 0, 3));
  if (status_[b] != usUnmodified) addChanged(b);
  // A valid order takes the row in by a merge later. If the order is invalid, the next full sort
  // starts from order_ and finds the row there.
  if (!index_.empty() && sortedValid_) pendingSorted_.push_back(b);
  view_.push_back(b);
  // Without an order, a filter or a range the end of the view is the right place, because the row
  // has the highest order number. Otherwise the view is marked and gets rebuilt before a search
  // relies on it.
  if (!index_.empty() || filtered_ || hasRange_ || !statusVisible(status_[b])) viewUnsorted_ = true;
  return b;
}

void TStaticSet::BeginBufferChange(TRecordBuffer buf) {
  // To be called before the values are written, as the old image is copied here. The flags then
  // make later reads of the order sort again; a filter or a range alone needs just a new view, not
  // a new sort.
  if (!relation_->BufferInUse(buf)) return;
  if (cached_ && status_[buf] == usUnmodified) {
    rememberOld(buf);
    status_[buf] = usModified;
    addChanged(buf);
  }
  if (!index_.empty()) {
    sortedValid_ = false;
    viewUnsorted_ = true;
  } else if (filtered_ || hasRange_) {
    viewUnsorted_ = true;
  }
}

// ---------------------------------------------------------------------------
// order, lookups and ranges

void TStaticSet::parseIndex(const std::string& names) {
  // Reads a list such as "Region;-Amount", where "-" means descending and "+" ascending. The keys
  // are collected aside, so an unknown field or one without a sector raises and leaves the present
  // order untouched.
  std::vector<IndexKey> keys;
  for (auto& item : Split(names, ';', true, true)) {
    bool desc = false;
    std::string n = item;
    if (!n.empty() && n[0] == '-') {
      desc = true;
      n = Trim(n.substr(1));
    } else if (!n.empty() && n[0] == '+') {
      n = Trim(n.substr(1));
    }
    TField* f = FieldByName(n);
    if (!f->Sector()) Fail("SetIndexFieldNames", "Field '" + f->FieldName() + "' cannot be indexed");
    keys.push_back({f->Sector()->Index(), desc, f});
  }
  index_ = std::move(keys);
}

void TStaticSet::SetIndexFieldNames(const std::string& names) {
  if (Active()) CheckBrowseMode();
  // Parsing comes before the text is stored, so a failed call changes neither. Without fields just
  // the text is kept, and Open parses it.
  if (FieldCount() > 0 || Active())
    parseIndex(names);
  else
    index_.clear();
  indexText_ = names;
  sortedValid_ = false;
  pendingSorted_.clear();
  // The bounds of a range are values of the old keys and mean nothing under a new order.
  hasRange_ = false;
  rangeLo_.clear();
  rangeHi_.clear();
  if (Active()) rebuildView(CurrentBuffer());
}

void TStaticSet::writeRangeBuffers() {
  // The bounds are kept as two extra records, so a row can be tested with the same sector
  // comparison as in sorting. They are in no order list and are not shown. inRange reads just the
  // keys that were given.
  if (rangeLoBuf_ == NoBuffer) rangeLoBuf_ = newBuffer();
  if (rangeHiBuf_ == NoBuffer) rangeHiBuf_ = newBuffer();
  relation_->ClearBuffer(rangeLoBuf_);
  relation_->ClearBuffer(rangeHiBuf_);
  for (std::size_t i = 0; i < rangeLo_.size() && i < index_.size(); ++i)
    index_[i].field->Sector()->SetBufVariant(rangeLoBuf_, index_[i].field->Convert(rangeLo_[i]));
  for (std::size_t i = 0; i < rangeHi_.size() && i < index_.size(); ++i)
    index_[i].field->Sector()->SetBufVariant(rangeHiBuf_, index_[i].field->Convert(rangeHi_[i]));
}

void TStaticSet::SetRange(const std::vector<Variant>& start, const std::vector<Variant>& end) {
  CheckActive("SetRange");
  if (index_.empty()) Fail("SetRange", "No index field names set");
  // Fewer values than index keys are allowed; the remaining keys are then not compared.
  if (start.size() > index_.size() || end.size() > index_.size()) Fail("SetRange", "Too many key values");
  CheckBrowseMode();
  rangeLo_ = start;
  rangeHi_ = end;
  hasRange_ = true;
  writeRangeBuffers();
  rebuildView(CurrentBuffer());
}

void TStaticSet::CancelRange() {
  if (!hasRange_) return;
  hasRange_ = false;
  rangeLo_.clear();
  rangeHi_.clear();
  if (Active()) {
    CheckBrowseMode();
    rebuildView(CurrentBuffer());
  }
}

bool TStaticSet::CheckDataOrder() {
  if (!Active()) return true;
  // The answer is whether the order was right before the call. Besides the flags it compares the
  // neighbours in the view, which also finds values written without BeginBufferChange, and it
  // repairs the order when something is wrong.
  bool ok = !viewUnsorted_ && (index_.empty() || (sortedValid_ && pendingSorted_.empty()));
  for (std::size_t i = 1; ok && i < view_.size(); ++i)
    if (compareRows(view_[i - 1], view_[i]) > 0) ok = false;
  if (!ok) {
    sortedValid_ = false;
    rebuildView(CurrentBuffer());
  }
  return ok;
}

void TStaticSet::RefreshView() {
  if (!Active()) return;
  CheckBrowseMode();
  FireOperation(dsoRefresh, false);
  sortedValid_ = false;
  rebuildView(CurrentBuffer());
  FireOperation(dsoRefresh, true);
}

// The key buffer is scratch: writing it changes no record, and the callers
// write every sector that their comparisons read.
TRecordBuffer TStaticSet::keyBuffer() {
  if (keyBuf_ == NoBuffer) {
    // Allocating the buffer may raise the change stamp. It is put back because no record changed,
    // and a new stamp would throw away the lookup tables.
    const std::uint64_t stamp = relation_->stamp_;
    keyBuf_ = newBuffer();
    relation_->stamp_ = stamp;
  }
  return keyBuf_;
}

std::pair<int, int> TStaticSet::keyRange(std::size_t nkeys) const {
  // The answer is the half-open span of view positions whose first nkeys keys equal the key
  // buffer. With the keys 1, 3, 3, 7, the key 3 gives {1, 3} and the key 5 gives {3, 3}: an empty
  // span at the first greater row, which FindNearest uses. The view has to be in order, so
  // prepareLookup comes first.
  TRecordBuffer kb = keyBuf_;
  auto lo = std::lower_bound(view_.begin(), view_.end(), kb,
                             [&](TRecordBuffer x, TRecordBuffer k) { return compareKeys(x, k, nkeys) < 0; });
  auto hi = std::upper_bound(lo, view_.end(), kb,
                             [&](TRecordBuffer k, TRecordBuffer x) { return compareKeys(x, k, nkeys) > 0; });
  return {static_cast<int>(lo - view_.begin()), static_cast<int>(hi - view_.begin())};
}

void TStaticSet::prepareLookup() {
  // Brings the view into a state that can be searched: no open edit, no ghost, no rows waiting for
  // their place. It may rebuild the view, so positions read before the call no longer hold.
  CheckBrowseMode();
  dropGhost();
  if (viewUnsorted_ || (!index_.empty() && !pendingSorted_.empty())) rebuildView(CurrentBuffer());
}

// ---------------------------------------------------------------------------
// Lookup tables. A lookup that is repeated over an unchanged view (the same
// fields, the same kind of comparison) is answered from a hash table of the
// first view position of every distinct key. The table is built once the
// searches done without it have cost about as much as building it, so a
// lookup between two changes never pays more than a small multiple of the
// plain search. Equality is that of the search it replaces: the sectors' own
// order for index lookups; for Locate, texts by content (null reads as empty)
// or by folded content when letter case is ignored.

namespace {
enum LookupMode : int { lmIndex = 0, lmText = 1, lmFold = 2 };
constexpr std::uint64_t kNullHash = 0x9e3779b97f4a7c15ULL;
// Below this many rows a plain search is cheap and no table is kept.
constexpr std::size_t kMinTableRows = 32;

inline std::uint64_t mix64(std::uint64_t x) {
  // The tables pick a slot by the low bits of the hash, so the high bits of the input have to
  // reach them.
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

inline bool textLike(const TSector& s, int mode) {
  return mode != lmIndex && s.StorageKind() == TSector::Store::Text;
}

std::uint64_t textHash(std::string_view t) { return std::hash<std::string_view>{}(t); }

// Hash of one cell (texts of Locate are hashed by the caller's key text).
// A null text hashes as the empty text, which it equals in every mode.
std::uint64_t cellHash(const TSector& s, TRecordBuffer b, int mode, std::string& tmp) {
  if (s.StorageKind() == TSector::Store::Text) {
    std::string_view t = s.NullAt(b) ? std::string_view() : s.TextAt(b);
    if (mode == lmFold) {
      FoldCaseInto(t, tmp);
      t = tmp;
    }
    return textHash(t);
  }
  if (s.NullAt(b)) return kNullHash;
  switch (s.StorageKind()) {
    case TSector::Store::Int: return mix64(static_cast<std::uint64_t>(s.IntAt(b)));
    case TSector::Store::Real: {
      double d = s.RealAt(b);
      if (d == 0) d = 0;  // -0 equals 0
      std::uint64_t bits;
      // Copies the bits of the number, since its hash is taken over them.
      std::memcpy(&bits, &d, sizeof bits);
      return mix64(bits);
    }
    case TSector::Store::Bool: return mix64(s.BoolAt(b) ? 2 : 1);
    default: return 0;
  }
}

// Depends on the order of the cells, so the keys (1, 2) and (2, 1) get different hashes in
// general.
inline std::uint64_t combine(std::uint64_t h, std::uint64_t c) { return (h ^ c) * 0x100000001b3ULL + (h >> 29); }

bool hashable(const std::vector<const TSector*>& sectors) {
  for (const TSector* s : sectors)
    if (!s || s->StorageKind() == TSector::Store::Var) return false;
  return true;
}
}  // namespace

// One table with open addressing and linear probing. lookupEntry finds or makes the entry,
// noteSearch adds up the cost of searches and builds it, and find answers from it. The contents
// hold for one change stamp; a table of another stamp must not be read.
struct TStaticSet::LookupCache {
  std::vector<const TSector*> sectors;
  int mode = lmIndex;
  std::uint64_t stamp = 0;
  std::size_t cost = 0;  // searches without the table since stamp, in row visits
  bool built = false;
  // One integer column: slots keep the value itself (no record is read to
  // confirm a hit) and the first record with a null key is kept apart.
  bool intKey = false;
  int nullPos = -1;
  TRecordBuffer nullBuf = NoBuffer;
  struct Slot {
    std::uint64_t key;  // the value (intKey) or the full hash
    std::int32_t pos;   // -1: empty
    TRecordBuffer buf;
  };
  // Slots live in one block; large tables ask for huge pages, which spares
  // a lookup the page-table walk of a cold page.
  struct FreeBlock {
    void operator()(Slot* p) const noexcept { std::free(p); }
  };
  std::unique_ptr<Slot[], FreeBlock> slots;
  std::size_t slotCount = 0;
  std::size_t mask = 0;
  std::string tmp, tmp2;

  void allocate(std::size_t count) {
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    std::size_t bytes = count * sizeof(Slot);
    void* p = nullptr;
    if (bytes >= kHuge) {
      // aligned_alloc wants a size that is a multiple of the alignment, so 3 MiB become 4 MiB. The
      // block is given back with std::free like one from malloc, and the advice about huge pages
      // is a hint whose failure does no harm.
      bytes = (bytes + kHuge - 1) / kHuge * kHuge;
      p = std::aligned_alloc(kHuge, bytes);
#ifdef MADV_HUGEPAGE
      if (p) madvise(p, bytes, MADV_HUGEPAGE);
#endif
    } else {
      p = std::malloc(bytes);
    }
    if (!p) throw std::bad_alloc();
    slots.reset(static_cast<Slot*>(p));
    slotCount = count;
    for (std::size_t i = 0; i < count; ++i) slots[i] = Slot{0, -1, NoBuffer};
  }
  // Gives the memory back but keeps the stamp and the cost. lookupEntry resets both when the entry
  // is next used under a newer stamp.
  void release() {
    slots.reset();
    slotCount = 0;
    built = false;
  }

  std::uint64_t rowHash(TRecordBuffer b) {
    std::uint64_t h = 0;
    for (const TSector* s : sectors) h = combine(h, cellHash(*s, b, mode, tmp));
    return mix64(h);
  }
  // Has to give the same hash as rowHash for a row that matches the key. Texts of a Locate come
  // from keys, which the caller has already folded in lmFold mode; the other cells are read from
  // the key buffer.
  std::uint64_t keyHash(TRecordBuffer kb, const std::vector<std::string>* keys) {
    std::uint64_t h = 0;
    for (std::size_t i = 0; i < sectors.size(); ++i)
      h = combine(h, textLike(*sectors[i], mode) ? textHash((*keys)[i]) : cellHash(*sectors[i], kb, mode, tmp));
    return mix64(h);
  }
  std::string_view text(const TSector& s, TRecordBuffer b, std::string& into) const {
    std::string_view t = s.NullAt(b) ? std::string_view() : s.TextAt(b);
    if (mode != lmFold) return t;
    FoldCaseInto(t, into);
    return into;
  }
  // Two scratch strings are needed, because in lmFold mode text returns a view into the string it
  // was given, and one string for both sides would compare the second text with itself.
  bool rowsEqual(TRecordBuffer a, TRecordBuffer b) {
    for (const TSector* s : sectors) {
      if (textLike(*s, mode)) {
        if (text(*s, a, tmp) != text(*s, b, tmp2)) return false;
      } else if (s->CompareOwn(a, b) != 0) {
        return false;
      }
    }
    return true;
  }
  bool keyEquals(TRecordBuffer b, TRecordBuffer kb, const std::vector<std::string>* keys) {
    for (std::size_t i = 0; i < sectors.size(); ++i) {
      const TSector& s = *sectors[i];
      if (textLike(s, mode)) {
        if (text(s, b, tmp) != (*keys)[i]) return false;
      } else if (s.CompareOwn(b, kb) != 0) {
        return false;
      }
    }
    return true;
  }
  void build(const std::vector<TRecordBuffer>& view) {
    // The size is a power of two and at least one and a half times the rows, so 1000 rows get 2048
    // slots. At most two thirds are filled; there is always an empty slot, and that is what ends
    // the probing for an unknown key.
    std::size_t size = 64;
    while (size < view.size() * 3 / 2) size <<= 1;
    allocate(size);
    mask = size - 1;
    intKey = sectors.size() == 1 && sectors[0]->StorageKind() == TSector::Store::Int;
    nullPos = -1;
    nullBuf = NoBuffer;
    for (std::size_t pos = 0; pos < view.size(); ++pos) {
      const TRecordBuffer b = view[pos];
      std::uint64_t key, h;
      if (intKey) {
        if (sectors[0]->NullAt(b)) {
          if (nullPos < 0) {
            nullPos = static_cast<int>(pos);
            nullBuf = b;
          }
          continue;
        }
        key = static_cast<std::uint64_t>(sectors[0]->IntAt(b));
        h = mix64(key);
      } else {
        key = h = rowHash(b);
      }
      for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        Slot& sl = slots[i];
        if (sl.pos < 0) {
          sl = Slot{key, static_cast<std::int32_t>(pos), b};
          break;
        }
        // Rows go in by view position, so the slot keeps the first one with its key, the row a
        // plain search would reach. For integer keys equal values settle it; otherwise equal
        // hashes are confirmed by comparing the rows.
        if (sl.key == key && (intKey || rowsEqual(sl.buf, b))) break;  // a later record of a known key
      }
    }
    built = true;
  }
  // First view position of a (not null) integer key of an intKey table
  // (-1 when none), and its buffer.
  int findInt(std::int64_t value, TRecordBuffer& buf) const noexcept {
    const Slot* sl = intSlot(value);
    buf = sl ? sl->buf : NoBuffer;
    return sl ? sl->pos : -1;
  }
  int findInt(std::int64_t value) const noexcept {
    const Slot* sl = intSlot(value);
    return sl ? sl->pos : -1;
  }
  const Slot* intSlot(std::int64_t value) const noexcept {
    // Must be called on a built table alone, since it probes until it meets the value or an empty
    // slot.
    const auto key = static_cast<std::uint64_t>(value);
    for (std::size_t i = mix64(key) & mask;; i = (i + 1) & mask) {
      const Slot& sl = slots[i];
      if (sl.pos < 0) return nullptr;
      if (sl.key == key) return &sl;
    }
  }
  // First view position of the key (-1 when none), and its buffer.
  int find(TRecordBuffer kb, const std::vector<std::string>* keys, TRecordBuffer& buf) {
    if (intKey) {
      // Null integer keys have no slot; their first row is kept apart.
      if (sectors[0]->NullAt(kb)) {
        buf = nullBuf;
        return nullPos;
      }
      return findInt(sectors[0]->IntAt(kb), buf);
    }
    const std::uint64_t key = keyHash(kb, keys), h = key;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot& sl = slots[i];
      // The buffer is left as it was when nothing matches, so callers go by the position.
      if (sl.pos < 0) return -1;
      if (sl.key == key && keyEquals(sl.buf, kb, keys)) {
        buf = sl.buf;
        return sl.pos;
      }
    }
  }
  // First view position of one text key in a table of one text column
  // (-1 when none): hashed and compared as find hashes and compares a key
  // buffer holding the text (lmIndex) or the key text (lmText, and lmFold
  // with the key folded).
  int findText(std::string_view key) {
    const TSector& s = *sectors[0];
    // The same steps as rowHash with one column: start from 0, combine, mix. Any difference here
    // would make keys unfindable.
    const std::uint64_t h = mix64(combine(0, textHash(key)));
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot& sl = slots[i];
      if (sl.pos < 0) return -1;
      if (sl.key == h && (mode == lmIndex ? s.CompareOwnText(sl.buf, key) == 0 : text(s, sl.buf, tmp) == key)) return sl.pos;
    }
  }
  std::size_t memory() const { return slotCount * sizeof(Slot); }
};

TStaticSet::LookupCache* TStaticSet::lookupEntry(const std::vector<const TSector*>& sectors, int mode) {
  // A custom comparison may call values equal whose hashes differ, so no table is used while such
  // a hook is set. The same goes for small views and for columns that cannot be hashed; callers
  // take null as "search without a table".
  if (onCompare_ || view_.size() < kMinTableRows || !hashable(sectors)) return nullptr;
  const std::uint64_t stamp = relation_->ChangeStamp();
  LookupCache* lc = nullptr;
  for (std::size_t i = 0; i < lookups_.size(); ++i) {
    LookupCache* c = lookups_[i].get();
    if (c->mode == mode && c->sectors == sectors) {
      lc = c;
      if (i > 0) std::swap(lookups_[i], lookups_[0]);  // most recent first
      break;
    }
  }
  if (!lc) {
    // At most four entries are kept, and the last one makes room.
    if (lookups_.size() >= 4) lookups_.pop_back();
    auto fresh = std::make_unique<LookupCache>();
    fresh->sectors = sectors;
    fresh->mode = mode;
    fresh->stamp = stamp;
    lc = fresh.get();
    lookups_.insert(lookups_.begin(), std::move(fresh));
  }
  // Records changed since the last use, so the table and the count of search costs start again.
  if (lc->stamp != stamp) {
    lc->stamp = stamp;
    lc->cost = 0;
    lc->release();
  }
  // Tables of other lookups that went stale give their memory back.
  for (std::size_t i = 1; i < lookups_.size(); ++i)
    if (lookups_[i]->stamp != stamp && lookups_[i]->built) lookups_[i]->release();
  return lc;
}

void TStaticSet::noteSearch(LookupCache* lc, std::size_t cost, const std::vector<std::string>* keys) {
  (void)keys;
  if (!lc || lc->built) return;
  // Cost is counted in rows visited. In a view of 1000 rows, two exact scans that each stop at the
  // 500th row add up to 1000 and the table is built after the second one; the third lookup reads
  // it. With folded texts it takes 3000.
  lc->cost += cost;
  // Folding texts makes a table dearer to build.
  const std::size_t buildCost = view_.size() * (lc->mode == lmFold ? 3 : 1);
  if (lc->cost >= buildCost) lc->build(view_);
}

int TStaticSet::findInIndex(std::size_t nkeys) {
  // Expects the first nkeys keys in the key buffer. The list of sectors is a member, so repeated
  // lookups reuse its memory.
  std::vector<const TSector*>& sectors = lookupSectors_;
  sectors.clear();
  for (std::size_t i = 0; i < nkeys; ++i) sectors.push_back(index_[i].field->Sector());
  LookupCache* lc = lookupEntry(sectors, lmIndex);
  if (lc && lc->built) return lc->find(keyBuf_, nullptr, foundBuf_);
  auto [lo, hi] = keyRange(nkeys);
  if (lc) {
    // For 1000 rows this counts 10 steps, a cost of 40, so the 25th search under one stamp builds
    // the table.
    std::size_t steps = 1;
    for (std::size_t n = view_.size(); n > 1; n >>= 1) ++steps;
    noteSearch(lc, 4 * steps, nullptr);  // a step of a binary search misses the cache
  }
  return lo < hi ? lo : -1;
}

// The table of one sector's lookups in mode that answers right now: built
// over the unchanged view, in a state where prepareLookup would do nothing.
TStaticSet::LookupCache* TStaticSet::readyTable(const TSector* s, int mode) const noexcept {
  // Checks the state and changes nothing, so a caller that gets null can still take the general
  // way with its checks and errors. An open edit, a ghost or rows not yet placed rule the table
  // out, as prepareLookup would have to act on them first.
  if (!Active() || onCompare_ || view_.size() < kMinTableRows || ghost_ != NoBuffer || viewUnsorted_ || (!index_.empty() && !pendingSorted_.empty()) ||
      state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
    return nullptr;
  const std::uint64_t stamp = relation_->ChangeStamp();
  for (const auto& c : lookups_) {
    LookupCache* lc = c.get();
    if (lc->mode == mode && lc->sectors.size() == 1 && lc->sectors[0] == s)
      return lc->built && lc->stamp == stamp ? lc : nullptr;
  }
  return nullptr;
}

// The ready table for one integer key on field, for a key that the field's
// own conversion keeps as it is.
TStaticSet::LookupCache* TStaticSet::readyIntTable(const TField& field, std::int64_t key, int mode) const noexcept {
  const TSector* s = field.Sector();
  if (!s || s->StorageKind() != TSector::Store::Int) return nullptr;
  if (field.DataType() == TFieldType::ftInteger) {
    // A key outside 32 bits goes the general way, where the conversion of the field deals with it.
    if (key < std::numeric_limits<std::int32_t>::min() || key > std::numeric_limits<std::int32_t>::max()) return nullptr;
  } else if (field.DataType() != TFieldType::ftLargeint) {
    return nullptr;
  }
  LookupCache* lc = readyTable(s, mode);
  return lc && lc->intKey ? lc : nullptr;
}

// The ready table for one text key on a text field: the field's conversion
// keeps a text as it is, and an index lookup writes it unchanged into the
// key buffer.
TStaticSet::LookupCache* TStaticSet::readyTextTable(const TField& field, int mode) const noexcept {
  const TSector* s = field.Sector();
  if (!s || s->StorageKind() != TSector::Store::Text) return nullptr;
  const TFieldType t = field.DataType();
  if (t != TFieldType::ftString && t != TFieldType::ftMemo && t != TFieldType::ftBlob) return nullptr;
  return readyTable(s, mode);
}

// The table the general search of Locate over one field would use: the
// index's for its leading field (texts only when compared exactly), else
// the one of exact Locate; -1 for partial keys, which have none.
int TStaticSet::locateMode(const TField& field, bool text, unsigned options) const noexcept {
  // This has to agree with the choice made in findIndexed and findLinear; otherwise the quick way
  // would look for a table that the general search does not build.
  if (!index_.empty() && index_[0].field == &field && !(text && (options & (loCaseInsensitive | loPartialKey)))) return lmIndex;
  if (options & loPartialKey) return -1;
  return (options & loCaseInsensitive) ? lmFold : lmText;
}

// Moves to the position a ready table gave. The view is the one the table
// was built over, so positions stand for buffers: moveTo's comparison of
// buffers is a comparison of positions here (no view entry is read).
bool TStaticSet::foundAt(int pos) {
  foundBuf_ = NoBuffer;
  if (pos < 0) return false;
  const bool onRecord = cur_ >= 0 && cur_ < static_cast<int>(view_.size());
  // The events follow moveTo: none when the cursor is already on the row, and no event before the
  // move when there was no current row.
  if (!onRecord || pos != cur_) {
    if (onRecord) FireOperation(dsoScroll, false);
    cur_ = pos;
    notifyMoved();
  }
  bof_ = eof_ = false;
  return true;
}

bool TStaticSet::FindKeyInt(std::int64_t key) {
  // Goes straight to the table when one is ready. Otherwise findKey searches, raises the errors
  // and counts the cost that leads to a table.
  if (!index_.empty())
    if (LookupCache* lc = readyIntTable(*index_[0].field, key, lmIndex)) return foundAt(lc->findInt(key));
  const Variant v(static_cast<long long>(key));
  return findKey({&v, 1});
}

bool TStaticSet::LocateInt(const std::string& field, std::int64_t key, unsigned options) {
  // On a closed dataset the quick way is skipped, and locateValues raises the error.
  if (Active()) {
    const std::vector<TField*>& fl = locateFields(field, "Locate");
    if (fl.size() == 1) {
      const int mode = locateMode(*fl[0], false, options);
      if (mode >= 0)
        if (LookupCache* lc = readyIntTable(*fl[0], key, mode)) return foundAt(lc->findInt(key));
    }
  }
  const Variant v(static_cast<long long>(key));
  return locateValues(field, {&v, 1}, options);
}

bool TStaticSet::findKeyTextReady(std::string_view key, bool& found) {
  // The return value tells whether a ready table gave the answer, and found holds that answer.
  // False means that nothing was searched or moved and the caller must search itself.
  if (index_.empty()) return false;
  LookupCache* lc = readyTextTable(*index_[0].field, lmIndex);
  if (!lc) return false;
  found = foundAt(lc->findText(key));
  return true;
}

bool TStaticSet::locateTextReady(const std::string& field, std::string_view key, unsigned options, bool& found) {
  if (!Active()) return false;
  const std::vector<TField*>& fl = locateFields(field, "Locate");
  if (fl.size() != 1) return false;
  const int mode = locateMode(*fl[0], true, options);
  if (mode < 0) return false;
  LookupCache* lc = readyTextTable(*fl[0], mode);
  if (!lc) return false;
  // A table in this mode hashes and compares folded texts, so the key is folded in the same way.
  // The result lives in a member, which keeps the view on it valid and its memory reusable.
  if (mode == lmFold) {
    FoldCaseInto(key, foldedKey_);
    key = foldedKey_;
  }
  found = foundAt(lc->findText(key));
  return true;
}

bool TStaticSet::FindKeyText(std::string_view key) {
  bool found = false;
  if (findKeyTextReady(key, found)) return found;
  const Variant v(key);
  return findKey({&v, 1});
}

bool TStaticSet::LocateText(const std::string& field, std::string_view key, unsigned options) {
  bool found = false;
  if (locateTextReady(field, key, options, found)) return found;
  const Variant v(key);
  return locateValues(field, {&v, 1}, options);
}

bool TStaticSet::FindKey(const std::vector<Variant>& keys) { return findKey(keys); }

bool TStaticSet::findKey(std::span<const Variant> keys) {
  // One integer or text key: the table FindKeyInt or FindKeyText reads,
  // when it is ready.
  if (keys.size() == 1 && !index_.empty()) {
    if (keys[0].type() == VarType::Integer) {
      if (LookupCache* lc = readyIntTable(*index_[0].field, keys[0].AsInt64(), lmIndex))
        return foundAt(lc->findInt(keys[0].AsInt64()));
    } else if (keys[0].IsString()) {
      bool found = false;
      if (findKeyTextReady(keys[0].StringRef(), found)) return found;
    }
  }
  // A buffer left from an earlier lookup would be taken by moveTo for the new target.
  foundBuf_ = NoBuffer;
  CheckActive("FindKey");
  if (index_.empty()) Fail("FindKey", "No index field names set");
  if (keys.empty() || keys.size() > index_.size()) Fail("FindKey", "Wrong number of key values");
  prepareLookup();
  TRecordBuffer kb = keyBuffer();
  // Writing the scratch record may raise the change stamp, which would make the lookup tables
  // stale on each search. The stamp is read after prepareLookup and keyBuffer, so that a real
  // change made there still counts.
  const std::uint64_t stamp = relation_->stamp_;
  for (std::size_t i = 0; i < keys.size(); ++i)
    index_[i].field->Sector()->SetBufVariant(kb, index_[i].field->Convert(keys[i]));
  relation_->stamp_ = stamp;
  int pos = findInIndex(keys.size());
  if (pos < 0) return false;
  moveTo(CurrentBuffer(), pos);
  bof_ = eof_ = false;
  return true;
}

void TStaticSet::FindNearest(const std::vector<Variant>& keys) {
  CheckActive("FindNearest");
  if (index_.empty()) Fail("FindNearest", "No index field names set");
  if (keys.empty() || keys.size() > index_.size()) Fail("FindNearest", "Wrong number of key values");
  prepareLookup();
  TRecordBuffer kb = keyBuffer();
  const std::uint64_t stamp = relation_->stamp_;
  for (std::size_t i = 0; i < keys.size(); ++i)
    index_[i].field->Sector()->SetBufVariant(kb, index_[i].field->Convert(keys[i]));
  relation_->stamp_ = stamp;
  // Goes to the first row that does not come before the key. If the key lies behind all rows, the
  // position is past the end and moveTo clamps it to the last row.
  auto [lo, hi] = keyRange(keys.size());
  (void)hi;
  moveTo(CurrentBuffer(), lo);
  bof_ = eof_ = view_.empty();
}

int TStaticSet::findIndexed(const std::vector<TField*>& fl, std::span<const Variant> values, unsigned options) {
  // The answer -2 means that the order cannot serve this search and findLinear has to; -1 means
  // that the order was searched and has no such row.
  if (index_.empty() || fl.size() > index_.size()) return -2;
  for (TField* f : fl)
    if ((options & (loCaseInsensitive | loPartialKey)) && isTextSector(f->Sector())) return -2;
  // The located fields must be the leading index fields (in any order).
  std::vector<int> valueOf(fl.size(), -1);
  for (std::size_t i = 0; i < fl.size(); ++i) {
    int found = -1;
    for (std::size_t k = 0; k < fl.size(); ++k)
      if (index_[k].field == fl[i]) found = static_cast<int>(k);
    // Example: the order is "A;B" and the located fields are "B;A" with the values (2, 1). Then
    // valueOf is {1, 0}, so A takes the value 1 and B the value 2. A field outside the leading
    // keys, or one named twice, gives up the index.
    if (found < 0 || valueOf[found] >= 0) return -2;
    valueOf[found] = static_cast<int>(i);
  }
  TRecordBuffer kb = keyBuffer();
  const std::uint64_t stamp = relation_->stamp_;
  for (std::size_t k = 0; k < fl.size(); ++k)
    index_[k].field->Sector()->SetBufVariant(kb, index_[k].field->Convert(values[valueOf[k]]));
  relation_->stamp_ = stamp;
  return findInIndex(fl.size());
}

int TStaticSet::findLinear(const std::vector<TField*>& fl, std::span<const Variant> values, unsigned options) {
  const bool ci = options & loCaseInsensitive, partial = options & loPartialKey;
  // What one field is compared with. Texts are compared by content with key, other stored values
  // through the scratch key record, and fields without a sector by their computed value.
  struct Probe {
    TField* field;
    TSector* sector;
    bool text;
    bool null;
    std::string key;
    Variant value;
  };
  std::vector<Probe> probes;
  TRecordBuffer kb = keyBuffer();
  const std::uint64_t stamp = relation_->stamp_;
  for (std::size_t i = 0; i < fl.size(); ++i) {
    Probe p{fl[i], fl[i]->Sector(), isTextSector(fl[i]->Sector()), values[i].IsClear(), {}, values[i]};
    if (p.text) {
      p.key = values[i].AsString();
      if (ci) p.key = FoldCase(p.key);
    } else if (p.sector) {
      p.sector->SetBufVariant(kb, p.null ? Variant::Null() : fl[i]->Convert(values[i]));
    }
    probes.push_back(std::move(p));
  }
  relation_->stamp_ = stamp;
  LookupCache* lc = nullptr;
  std::vector<std::string> keys;
  // A partial key has no table, because a hash of whole texts says nothing about their beginnings.
  if (!partial) {
    std::vector<const TSector*> sectors;
    for (const auto& p : probes) {
      sectors.push_back(p.sector);
      keys.push_back(p.key);
    }
    lc = lookupEntry(sectors, ci ? lmFold : lmText);
    if (lc && lc->built) return lc->find(kb, &keys, foundBuf_);
  }
  std::string tmp;
  const int n = static_cast<int>(view_.size());
  for (int pos = 0; pos < n; ++pos) {
    TRecordBuffer b = view_[pos];
    bool ok = true;
    for (auto& p : probes) {
      if (p.text) {
        std::string_view t = p.sector->GetBufStringView(b);
        // A null value finds empty texts as well as null ones.
        if (p.null) {
          ok = t.empty();
        } else if (!ci) {
          ok = partial ? StartsWith(t, p.key) : t == p.key;
        } else {
          // Saves folding a text that is much too short: it takes folding to make a text at most
          // three times as long. With a key of 12 bytes, a text of 3 bytes is passed over at once.
          if (!partial && t.size() * 3 < p.key.size()) {
            ok = false;
          } else {
            FoldCaseInto(t, tmp);
            ok = partial ? StartsWith(tmp, p.key) : tmp == p.key;
          }
        }
      } else if (p.sector) {
        // Null matches null alone here; a key with a value does not match a null field.
        ok = p.null ? p.sector->BufIsNull(b) : (!p.sector->BufIsNull(b) && p.sector->Compare(b, kb) == 0);
      } else {
        Variant v = p.field->GetBufValue(b);
        ok = p.null ? v.IsClear() : v == p.value;
      }
      if (!ok) break;
    }
    if (ok) {
      // The rows visited count towards building a table, which the next search like this one can
      // use.
      noteSearch(lc, static_cast<std::size_t>(pos) + 1, &keys);
      return pos;
    }
  }
  noteSearch(lc, static_cast<std::size_t>(n), &keys);
  return -1;
}

const std::vector<TField*>& TStaticSet::locateFields(const std::string& names, const char* method) {
  // Remembers the last list of names, so a Locate repeated in a loop does not parse it again. The
  // new list is made before the old one is replaced, and an unknown name leaves the old one in
  // place. The reference holds until a call with other names or a change of the fields.
  if (locateFields_.empty() || names != locateText_) {
    auto fl = fieldList(names, method);
    locateFields_ = std::move(fl);
    locateText_ = names;
  }
  return locateFields_;
}

bool TStaticSet::Locate(const std::string& fields, const std::vector<Variant>& values, unsigned options) {
  return locateValues(fields, values, options);
}

bool TStaticSet::locateValues(const std::string& fields, std::span<const Variant> values, unsigned options) {
  foundBuf_ = NoBuffer;
  CheckActive("Locate");
  const std::vector<TField*>& fl = locateFields(fields, "Locate");
  if (values.size() != fl.size()) Fail("Locate", "Wrong number of values for '" + fields + "'");
  prepareLookup();
  // The order is tried first; -2 hands over to the scan, which may still answer from a table.
  int pos = findIndexed(fl, values, options);
  if (pos == -2) pos = findLinear(fl, values, options);
  if (pos < 0) return false;
  moveTo(CurrentBuffer(), pos);
  bof_ = eof_ = false;
  return true;
}

bool TStaticSet::Locate(const std::string& fields, const Variant& values, unsigned options) {
  // One integer or text value takes the way of LocateInt or LocateText
  // (their ready tables, else the general search with the same value).
  if (values.type() == VarType::Integer) return LocateInt(fields, values.AsInt64(), options);
  if (values.IsString()) {
    bool found = false;
    if (locateTextReady(fields, values.StringRef(), options, found)) return found;
  }
  if (!values.IsArray()) return locateValues(fields, {&values, 1}, options);
  // An array gives one value per field, between its own bounds. The number has to match the
  // fields, or locateValues raises an error.
  std::vector<Variant> v;
  for (int i = values.ArrayLow(); i <= values.ArrayHigh(); ++i) v.push_back(values.At(i));
  return locateValues(fields, v, options);
}

Variant TStaticSet::Lookup(const std::string& keyFields, const std::vector<Variant>& values, const std::string& resultField) {
  foundBuf_ = NoBuffer;
  CheckActive("Lookup");
  const std::vector<TField*>& fl = locateFields(keyFields, "Lookup");
  if (values.size() != fl.size()) Fail("Lookup", "Wrong number of values for '" + keyFields + "'");
  auto rl = fieldList(resultField, "Lookup");
  // The cursor is not sent to the row found, but an open edit is still posted or dropped here, as
  // for Locate.
  prepareLookup();
  int pos = findIndexed(fl, values, 0);
  if (pos == -2) pos = findLinear(fl, values, 0);
  // No move follows that would use up the buffer from the table.
  foundBuf_ = NoBuffer;
  if (pos < 0) return Variant::Null();
  TRecordBuffer b = view_[pos];
  // One result field gives its value, several give an array in the order named. No match gives
  // null, which for one field looks the same as a null value in the row found.
  if (rl.size() == 1) return rl[0]->GetBufValue(b);
  std::vector<Variant> out;
  for (TField* f : rl) out.push_back(f->GetBufValue(b));
  return Variant::ArrayOf(std::move(out));
}

// ---------------------------------------------------------------------------
// filter

void TStaticSet::compileFilter() {
  if (Trim(filterText_).empty()) {
    filter_.reset();
    return;
  }
  // Everything is built aside and installed at the end, so a syntax error or an unknown field
  // leaves the previous compiled filter in place.
  auto st = std::make_unique<FilterState>();
  st->expr = CompileFilter(filterText_);
  for (const auto& id : st->expr->Identifiers()) {
    TField* f = FindField(id);
    if (!f) Fail("SetFilter", "Field '" + id + "' not found");
    st->fields.push_back(f);
  }
  auto fast = std::make_unique<FastFilter>();
  if (fast->Compile(st->expr->Shape(), st->fields)) st->fast = std::move(fast);
  filter_ = std::move(st);
}

void TStaticSet::SetFilter(const std::string& text) {
  // The same text is not compiled twice. It does go on when the text is there but its compiled
  // form is not and the dataset has fields.
  if (text == filterText_ && (filter_ || Trim(text).empty() || FieldCount() == 0)) return;
  FireOperation(dsoFilter, false);
  std::string old = filterText_;
  filterText_ = text;
  if (FieldCount() > 0) {
    try {
      compileFilter();
    } catch (...) {
      // A bad filter puts the old text back and compiles it again, then the error goes on. If the
      // old text does not compile either, the dataset is left without a compiled filter.
      filterText_ = old;
      try {
        compileFilter();
      } catch (...) {
        filter_.reset();
      }
      throw;
    }
  } else {
    filter_.reset();
  }
  if (filtered_ && Active()) {
    CheckBrowseMode();
    rebuildView(CurrentBuffer());
  }
  FireOperation(dsoFilter, true);
}

void TStaticSet::SetFiltered(bool v) {
  if (v == filtered_) return;
  FireOperation(dsoFilter, false);
  // Compiled before the flag is set, so a filter that fails leaves filtering off.
  if (v && !filter_ && FieldCount() > 0) compileFilter();
  filtered_ = v;
  if (Active()) {
    CheckBrowseMode();
    rebuildView(CurrentBuffer());
  }
  FireOperation(dsoFilter, true);
}

void TStaticSet::SetOnFilterRecord(TFilterRecordHook hook) {
  onFilter_ = std::move(hook);
  if (filtered_ && Active()) rebuildView(CurrentBuffer());
}

bool TStaticSet::filterPasses(TRecordBuffer buf) const {
  // Both ways have to give the same result; the general one fetches the value of each identifier
  // by its number.
  if (filter_->fast) return filter_->fast->Passes(buf);
  const auto& fields = filter_->fields;
  return filter_->expr->Test([&](int i) { return fields[i]->GetBufValue(buf); });
}

bool TStaticSet::RecordPasses(TRecordBuffer buf) const {
  // The row has to pass the compiled filter and the hook, when they are there. The hook is asked
  // last and not at all for rows the filter has refused.
  if (filter_ && !filterPasses(buf)) return false;
  if (onFilter_) {
    // While the hook runs, ActiveBuffer answers the row under test. The former value is put back
    // even if the hook raises, and since it is saved and not just cleared, a nested test works
    // too.
    TRecordBuffer saved = probeBuf_;
    probeBuf_ = buf;
    bool ok;
    try {
      ok = onFilter_(const_cast<TStaticSet&>(*this), buf);
    } catch (...) {
      probeBuf_ = saved;
      throw;
    }
    probeBuf_ = saved;
    if (!ok) return false;
  }
  return true;
}

void TStaticSet::Clear() {
  CheckActive("Clear");
  CheckBrowseMode();
  // Removes the rows shown at the moment; rows hidden by a filter, a range or their status stay.
  // They vanish without a deleted status, so they are not pending and cannot be reverted.
  // EmptyDataSet is the call that drops all rows.
  std::vector<std::uint8_t> mark(relation_->Capacity(), 0);
  for (TRecordBuffer b : view_) mark[b] = 1;
  removeMarked(mark);
}

void TStaticSet::ClearHide() {
  CheckActive("ClearHide");
  CheckBrowseMode();
  if (!filtered_ || (!filter_ && !onFilter_)) return;
  std::vector<std::uint8_t> mark(relation_->Capacity(), 0);
  bool any = false;
  // Goes through the natural order, so rows outside the range or with hidden statuses are tested
  // as well. It does nothing while filtering is off or there is neither a filter nor a hook.
  for (TRecordBuffer b : order_)
    if (!RecordPasses(b)) {
      mark[b] = 1;
      any = true;
    }
  if (any) removeMarked(mark);
}

void TStaticSet::EmptyDataSet() {
  CheckActive("EmptyDataSet");
  Cancel();
  TRecordBuffer from = CurrentBuffer();
  clearRows();
  if (from != NoBuffer) notifyMoved();
}

// ---------------------------------------------------------------------------
// views

void TStaticSet::PushView() {
  // Saves the settings and not the rows, and leaves the view as it is. Each call needs a PopView
  // to match.
  views_.push_back({indexText_, filterText_, filtered_, hasRange_, rangeLo_, rangeHi_, recordTypes_});
}

void TStaticSet::ResetView(int flags) {
  if (Active()) CheckBrowseMode();
  if (flags & vrOrder) {
    index_.clear();
    indexText_.clear();
    sortedValid_ = false;
    pendingSorted_.clear();
    // A range cannot stand without the order it belongs to, so resetting the order drops it too.
    hasRange_ = false;
    rangeLo_.clear();
    rangeHi_.clear();
  }
  // The filter text and its compiled form stay, and SetFiltered can switch them on again.
  if (flags & vrFilter) filtered_ = false;
  if (flags & vrRange) {
    hasRange_ = false;
    rangeLo_.clear();
    rangeHi_.clear();
  }
  if (flags & vrUpdateKinds) recordTypes_ = rtAllButDeleted;
  if (Active()) rebuildView(CurrentBuffer());
}

void TStaticSet::PopView() {
  if (views_.empty()) Fail("PopView", "No saved view");
  ViewState st = std::move(views_.back());
  views_.pop_back();
  if (Active()) CheckBrowseMode();
  // The second condition covers an order that has its text but no parsed keys. An order that did
  // not change keeps its sorted list, so no sort is needed.
  if (st.indexText != indexText_ || (index_.empty() && !st.indexText.empty())) {
    indexText_ = st.indexText;
    if (FieldCount() > 0)
      parseIndex(indexText_);
    else
      index_.clear();
    sortedValid_ = false;
    pendingSorted_.clear();
  }
  if (st.filterText != filterText_) {
    filterText_ = st.filterText;
    filter_.reset();
    if (FieldCount() > 0) compileFilter();
  }
  filtered_ = st.filtered;
  recordTypes_ = st.recordTypes;
  hasRange_ = st.hasRange && !index_.empty();
  rangeLo_ = std::move(st.lo);
  rangeHi_ = std::move(st.hi);
  // The bounds are written through the fields of the order, so the order has to be restored before
  // this.
  if (hasRange_ && Active()) writeRangeBuffers();
  if (Active()) rebuildView(CurrentBuffer());
}

// ---------------------------------------------------------------------------
// update brackets, events and hooks

void TStaticSet::BeginUpdate() { ++updateCount_; }

void TStaticSet::EndUpdate() {
  if (updateCount_ == 0) return;
  // Brackets may be nested and the outermost end does the work. An end without a begin is ignored.
  if (--updateCount_ > 0 || !Active()) return;
  if (!index_.empty()) {
    ensureSorted();
    // Values may have been changed inside the bracket without notice, so the neighbours are
    // compared. One pair out of order leads to a full sort in rebuildView; otherwise the sorted
    // list is used as it is.
    for (std::size_t i = 1; i < sorted_.size(); ++i)
      if (compareRows(sorted_[i - 1], sorted_[i]) > 0) {
        sortedValid_ = false;
        break;
      }
  }
  rebuildView(CurrentBuffer());
}

void TStaticSet::DisableEvents(std::initializer_list<int> kinds) {
  // Counts instead of switching, so nested calls work and each one needs its EnableEvents. Numbers
  // outside 1 to 5 are ignored here and count as enabled in EventsEnabled.
  for (int k : kinds)
    if (k >= 1 && k <= 5) ++disabled_[k];
}

void TStaticSet::EnableEvents(std::initializer_list<int> kinds) {
  for (int k : kinds)
    if (k >= 1 && k <= 5 && disabled_[k] > 0) --disabled_[k];
}

bool TStaticSet::EventsEnabled(int kind) const { return kind < 1 || kind > 5 || disabled_[kind] == 0; }

// These setters hand back the previous hook, so a caller can put it back or call it from its own.
TOperationHook TStaticSet::SetOnOperation(TOperationHook hook) { return std::exchange(onOperation_, std::move(hook)); }
TCursorMoveHook TStaticSet::SetOnCursorMove(TCursorMoveHook hook) { return std::exchange(onCursorMove_, std::move(hook)); }
TPumpRecordHook TStaticSet::SetOnPumpRecord(TPumpRecordHook hook) { return std::exchange(onPump_, std::move(hook)); }
TCreateRecordHandler TStaticSet::SetOnCreateRecord(TCreateRecordHandler handler) {
  return std::exchange(onCreate_, std::move(handler));
}
TCompareSectorsHook TStaticSet::SetOnCompareSectors(TCompareSectorsHook hook) {
  auto old = std::exchange(onCompare_, std::move(hook));
  // The sorted order and the lookup tables rest on the old comparison, so both are declared stale.
  relation_->Touch();
  sortedValid_ = false;
  return old;
}
TFieldChangeHook TStaticSet::SetOnFieldChange(TFieldChangeHook hook) { return std::exchange(onFieldChange_, std::move(hook)); }

void TStaticSet::FireOperation(int operation, bool after) {
  if (onOperation_ && disabled_[ekOperation] == 0) onOperation_(*this, operation, after);
}

void TStaticSet::FirePumpRecord(TRecordBuffer buf) {
  if (onPump_ && disabled_[ekPumpRecord] == 0) onPump_(*this, buf);
}

void TStaticSet::FireCreateRecord(TStaticSet* source, TRecordBuffer buf) {
  if (onCreate_ && disabled_[ekCreateRecord] == 0) onCreate_(*this, source, buf);
}

// ---------------------------------------------------------------------------
// SQL seam

void TStaticSet::SetSQL(const std::string& text, int status, int index) {
  // There is one text per pair of status and index; setting it again replaces the text.
  for (auto& s : sql_)
    if (s.status == status && s.index == index) {
      s.text = text;
      return;
    }
  sql_.push_back({status, index, text});
}

std::string TStaticSet::GetSQL(int status, int index) const {
  for (const auto& s : sql_)
    if (s.status == status && s.index == index) return s.text;
  return {};
}

// "@name" texts and "~name" values live in one bag (GetSQLParams): what the
// dataset expands and what the loader binds are the same entries.
void TStaticSet::SetParam(const std::string& name, const std::string& text) {
  GetSQLParams()->Set_Value(name, Variant(text));
}

std::string TStaticSet::GetParam(const std::string& name) const {
  if (!sqlParams_ || !sqlParams_->CheckValue(name)) return {};
  return sqlParams_->Get_Value(name).AsString();
}

void TStaticSet::ClearParams() {
  if (sqlParams_) sqlParams_->Clear();
}

std::string TStaticSet::ExpandSQL(int status, int index) const {
  std::string text = GetSQL(status, index);
  // Without parameters or without an "@" the text is returned without scanning it.
  if (!sqlParams_ || sqlParams_->GetCount() == 0 || text.find('@') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  // "@name" is looked for in code only: quoted texts and comments stay.
  ScanSqlText(text, [&](const TSqlPiece& piece) {
    if (piece.kind != TSqlPiece::Code) {
      out.append(piece.text);
      return;
    }
    const std::string_view code = piece.text;
    for (std::size_t i = 0; i < code.size();) {
      if (code[i] == '@') {
        // The whole run of name characters is taken as the name. With "tab" set to ORDERS, "from
        // @tab" becomes "from ORDERS", while "@table" is another name and stays as it is. Inserted
        // text is not searched again for further names.
        std::size_t j = i + 1;
        while (j < code.size() && IsSqlNameChar(static_cast<unsigned char>(code[j]))) ++j;
        const std::string name(code.substr(i + 1, j - i - 1));
        if (!name.empty() && sqlParams_->CheckValue(name)) {
          out += sqlParams_->Get_Value(name).AsString();
          i = j;
          continue;
        }
      }
      out += code[i++];
    }
  });
  return out;
}

Ptr<IParamValues> TStaticSet::GetSQLParams() {
  // Made on first use. The reading methods test sqlParams_ itself, so asking for a parameter does
  // not create the bag.
  if (!sqlParams_) sqlParams_ = NewParams();
  return sqlParams_;
}

std::vector<std::string> TStaticSet::PumpDataSelects() const { return ExtractPumpDataSelects(Join(script_, "\n")); }

namespace {

struct TSectionTag {
  std::string_view lower;  // as it is looked for (letter case ignored)
  std::string_view shown;  // as messages name it
  TScriptSection section;
};
constexpr TSectionTag kSectionTags[] = {
    {"[pumpdata]", "[PumpData]", TScriptSection::PumpData},
    {"[insertdata]", "[InsertData]", TScriptSection::InsertData},
    {"[modifydata]", "[ModifyData]", TScriptSection::ModifyData},
    {"[deletedata]", "[DeleteData]", TScriptSection::DeleteData},
    {"[groupdata]", "[GroupData]", TScriptSection::GroupData},
};

const TSectionTag* TagAt(std::string_view code, std::size_t i) {
  // The index must lie within code. The test for "[" spares the comparison with the tags at almost
  // all positions.
  if (code[i] != '[') return nullptr;
  for (const TSectionTag& t : kSectionTags)
    if (code.size() - i >= t.lower.size() && SameText(code.substr(i, t.lower.size()), t.lower)) return &t;
  return nullptr;
}

}  // namespace

std::vector<TScriptStatement> ExtractScriptSections(const std::string& all) {
  // Marks and braces count in code only (ScanSqlText): a brace or a mark
  // inside a quoted text or a comment neither opens, closes nor cuts. After
  // a mark come one or more statements in braces; the next mark (or any
  // other code) ends the section.
  std::vector<TScriptStatement> out;
  // After a tag a "{" has to follow. Inside a statement braces are counted, and after its end the
  // section stays open for more. In "[PumpData] {a} {b} x {c}" the statements a and b belong to
  // the section, x ends it, and {c} is passed over.
  enum { Outside, AfterTag, InSection, Inside } state = Outside;
  int depth = 0;
  std::size_t bodyStart = 0, tagAt = 0;
  const TSectionTag* tag = nullptr;
  ScanSqlText(all, [&](const TSqlPiece& piece) {
    if (piece.kind != TSqlPiece::Code) return;
    const std::string_view code = piece.text;
    for (std::size_t i = 0; i < code.size(); ++i) {
      const char c = code[i];
      if (state == Outside || state == InSection) {
        if (const TSectionTag* t = TagAt(code, i)) {
          tag = t;
          state = AfterTag;
          tagAt = piece.offset + i;
          // Leaves i on the closing bracket of the tag, and the loop then goes on behind it.
          i += t->lower.size() - 1;
        } else if (state == InSection && c == '{') {
          state = Inside;
          depth = 1;
          bodyStart = piece.offset + i + 1;
        } else if (state == InSection && !std::isspace(static_cast<unsigned char>(c))) {
          state = Outside;
        }
      } else if (state == AfterTag) {
        if (c == '{') {
          state = Inside;
          depth = 1;
          bodyStart = piece.offset + i + 1;
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
          throw EDataSetError("", "ExtractScriptSections",
                              "после " + std::string(tag->shown) + " ожидается \"{\" (позиция " +
                                  std::to_string(tagAt + 1) + ")");
        }
      } else if (c == '{') {
        ++depth;
      } else if (c == '}' && --depth == 0) {
        // The statement is cut from the full text and not put together from the pieces, so its
        // quoted texts and comments stay in it. A blank one is dropped.
        std::string text = Trim(std::string_view(all).substr(bodyStart, piece.offset + i - bodyStart));
        if (!text.empty()) out.push_back({tag->section, std::move(text)});
        state = InSection;
      }
    }
  });
  // The text ended after a tag or within a statement. The position in the message is that of the
  // last tag, counted from 1.
  if (state == AfterTag || state == Inside)
    throw EDataSetError("", "ExtractScriptSections",
                        "раздел " + std::string(tag->shown) + " не закрыт (позиция " + std::to_string(tagAt + 1) + ")");
  return out;
}

std::vector<std::string> ScriptSectionStatements(const std::string& text, TScriptSection section) {
  std::vector<std::string> out;
  for (TScriptStatement& s : ExtractScriptSections(text))
    if (s.Section == section) out.push_back(std::move(s.Text));
  return out;
}

bool IsSectionedScript(const std::string& text) {
  bool found = false;
  ScanSqlText(text, [&](const TSqlPiece& piece) {
    if (found || piece.kind != TSqlPiece::Code) return;
    for (std::size_t i = 0; i < piece.text.size() && !found; ++i) found = TagAt(piece.text, i) != nullptr;
  });
  return found;
}

std::vector<std::string> ExtractPumpDataSelects(const std::string& all) {
  return ScriptSectionStatements(all, TScriptSection::PumpData);
}

std::string KeepSetParts(const std::string& text, const std::function<bool(const std::string&)>& isSet) {
  std::string out;
  out.reserve(text.size());
  // One entry per open part: whether its text is kept.
  std::vector<bool> open;
  std::size_t lastAt = 0;
  // Just the innermost part has to be asked, because a part opened inside a dropped one is entered
  // as dropped.
  auto keeping = [&] { return open.empty() || open.back(); };
  ScanSqlText(text, [&](const TSqlPiece& piece) {
    if (piece.kind != TSqlPiece::Code) {
      if (keeping()) out.append(piece.text);
      return;
    }
    const std::string_view code = piece.text;
    for (std::size_t i = 0; i < code.size(); ++i) {
      const char c = code[i];
      if (c == '[' && i + 1 < code.size() && code[i + 1] == '$') {
        std::size_t j = i + 2;
        while (j < code.size() && IsSqlNameChar(static_cast<unsigned char>(code[j])) && code[j] != '$') ++j;
        const std::string name(code.substr(i + 2, j - i - 2));
        if (name.empty())
          throw EDataSetError("", "KeepSetParts",
                              "после \"[$\" ожидается имя параметра (позиция " + std::to_string(piece.offset + i + 1) + ")");
        // With d set, "where 1=1 [$d and x = ~d]" becomes "where 1=1  and x = ~d"; without it, the
        // part from "[" to "]" goes away. isSet is not asked inside a part that is already
        // dropped.
        open.push_back(keeping() && isSet(name));
        lastAt = piece.offset + i;
        i = j - 1;
      } else if (c == ']' && !open.empty()) {
        open.pop_back();
      } else if (keeping()) {
        out += c;
      }
    }
  });
  if (!open.empty())
    throw EDataSetError("", "KeepSetParts", "часть \"[$\" не закрыта (позиция " + std::to_string(lastAt + 1) + ")");
  return out;
}

// ---------------------------------------------------------------------------

std::size_t TStaticSet::MemoryUsage() const {
  // Counts what is reserved and not what is used, since that is the memory held.
  std::size_t tables = 0;
  for (const auto& lc : lookups_) tables += lc->memory();
  return tables + relation_->MemoryUsage() + status_.capacity() + oldBuf_.capacity() * sizeof(TRecordBuffer) +
         seq_.capacity() * sizeof(std::int64_t) + inChanged_.capacity() +
         (order_.capacity() + sorted_.capacity() + view_.capacity() + changed_.capacity()) * sizeof(TRecordBuffer);
}

Ptr<IObject> TStaticSet::Clone() {
  Ptr<TStaticSet> c = Make<TStaticSet>();
  // Copies the set-up first: fields, SQL texts, script, and parameters in a bag of their own. The
  // rows follow only if this dataset is open, together with their statuses and old images, so the
  // copy has the same updates pending.
  c->AssignFields(*this);
  c->fieldDefs_ = fieldDefs_;
  c->cached_ = cached_;
  c->options_ = options_;
  c->sql_ = sql_;
  c->sqlParams_ = sqlParams_ ? sqlParams_->CloneBag() : nullptr;
  c->script_ = script_;
  c->queryManager_ = queryManager_;
  c->onCompare_ = onCompare_;
  if (Active()) {
    // The query manager is taken away while the copy opens, so that LoadData finds no loader and
    // the rows come from this dataset alone. It is put back right after.
    Ptr<IInterface> qm = std::move(c->queryManager_);
    c->Open();
    c->queryManager_ = std::move(qm);
    for (TRecordBuffer b : order_) {
      // A status other than unmodified also enters the row into the copy's list of changes.
      TRecordBuffer nb = c->AppendBuffer(status_[b]);
      for (int s = 0; s < relation_->SectorCount(); ++s) relation_->Sector(s).CopyTo(b, c->relation_->Sector(s), nb);
      if (oldBuf_[b] != NoBuffer) {
        // The old image gets a buffer of its own in the copy and no place in its order, just as
        // rememberOld would store it.
        TRecordBuffer o = c->newBuffer();
        for (int s = 0; s < relation_->SectorCount(); ++s)
          relation_->Sector(s).CopyTo(oldBuf_[b], c->relation_->Sector(s), o);
        c->oldBuf_[nb] = o;
      }
    }
    c->recordTypes_ = recordTypes_;
    // The order and the filter are set once all rows are in, so nothing is sorted or tested per
    // row.
    c->SetIndexFieldNames(indexText_);
    c->filterText_ = filterText_;
    c->filtered_ = filtered_;
    c->onFilter_ = onFilter_;
    if (filtered_) c->compileFilter();
    c->RefreshView();
    c->First();
  }
  return c;
}

}  // namespace vt
