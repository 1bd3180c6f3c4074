// Wraps the 8-bit interface of PCRE2 in an object holding one compiled pattern, a copy of the
// subject and the offsets of the last match. SetExpression compiles, Exec stores a subject and
// searches it, and ExecNext and ExecPos search that copy again. The Match methods read the shared
// match data, so each search replaces what they report. PCRE2 counts in bytes, and two helpers
// convert to and from characters. The width macro must be defined before pcre2.h is included.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "platform/text/RegExpr.h"

#include <pcre2.h>

#include "platform/core/Exceptions.h"

namespace vt {

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): the first 2 bytes of "аб"
// give 1, all 4 give 2.
std::size_t CharsIn(std::string_view s, std::size_t bytes) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < bytes && i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++n;
  return n;
}

// The position just after the last character is valid: for "аб" 2 gives 4, the size, while 3 gives
// npos.
std::size_t BytesOfChars(std::string_view s, std::size_t chars) {
  std::size_t i = 0, n = 0;
  while (i < s.size() && n < chars) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    ++n;
  }
  return n < chars ? std::string_view::npos : i;
}

std::string PcreMessage(int code) {
  PCRE2_UCHAR buf[256];
  int n = pcre2_get_error_message(code, buf, sizeof buf);
  // A negative result means an unknown code or a buffer too small, and then the bare number is
  // reported.
  if (n < 0) return "error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buf), std::size_t(n));
}

}  // namespace

struct TRegExpr::Impl {
  std::string expression;
  bool ignoreCase = false;
  pcre2_code* code = nullptr;
  pcre2_match_data* md = nullptr;
  std::string subject;
  bool matched = false;
  bool haveSubject = false;

  ~Impl() { release(); }
  // Clears matched too, because the offsets go away with the match data and group must not read
  // them.
  void release() {
    if (md) pcre2_match_data_free(md);
    if (code) pcre2_code_free(code);
    md = nullptr;
    code = nullptr;
    matched = false;
  }

  void compile(const char* method) {
    // The old pattern is released first, so after a bad expression the object has none and Exec
    // raises until a good one is set.
    release();
    int err = 0;
    PCRE2_SIZE off = 0;
    uint32_t opts = PCRE2_UTF | PCRE2_UCP | (ignoreCase ? PCRE2_CASELESS : 0);
    code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(), opts, &err, &off,
                         nullptr);
    if (!code)
      throw EBaseException("TRegExpr", method,
                           "неверное регулярное выражение \"" + expression + "\": " + PcreMessage(err) +
                               " (позиция " + std::to_string(CharsIn(expression, off)) + ")");
    // Sized from the pattern, the match data has room for the whole match and every group.
    md = pcre2_match_data_create_from_pattern(code, nullptr);
  }

  void needCode(const char* method) const {
    if (!code) throw EBaseException("TRegExpr", method, "не задано регулярное выражение");
  }

  // Match from a byte offset of the subject.
  bool run(std::size_t byteOffset, const char* method) {
    needCode(method);
    matched = false;
    // An offset equal to the size is allowed, since an empty match can lie at the very end.
    if (byteOffset > subject.size()) return false;
    // The whole subject is passed along with an offset, not a cut text, so lookbehind and "^"
    // still see what stands before the start.
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), byteOffset, 0, md,
                         nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc < 0) throw EBaseException("TRegExpr", method, "ошибка сопоставления: " + PcreMessage(rc));
    matched = true;
    return true;
  }

  // Gives the byte range [b, e) of a group, and false without a match, for a number out of range
  // or for a group that took no part. On false b and e are left unset.
  bool group(int i, std::size_t& b, std::size_t& e) const {
    if (!matched || i < 0) return false;
    if (uint32_t(i) >= pcre2_get_ovector_count(md)) return false;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    if (ov[2 * i] == PCRE2_UNSET) return false;
    b = ov[2 * i];
    e = ov[2 * i + 1];
    return true;
  }
};

TRegExpr::TRegExpr() : impl_(std::make_unique<Impl>()) {}
TRegExpr::TRegExpr(std::string_view expression, bool ignoreCase) : impl_(std::make_unique<Impl>()) {
  // Set before the expression, so that the one compilation already uses it.
  impl_->ignoreCase = ignoreCase;
  SetExpression(expression);
}
TRegExpr::~TRegExpr() = default;
// A moved-from object has no Impl, so it may only be destroyed or assigned to.
TRegExpr::TRegExpr(TRegExpr&&) noexcept = default;
TRegExpr& TRegExpr::operator=(TRegExpr&&) noexcept = default;

void TRegExpr::SetExpression(std::string_view expression) {
  impl_->expression.assign(expression);
  impl_->compile("SetExpression");
}

const std::string& TRegExpr::Expression() const { return impl_->expression; }

bool TRegExpr::ModifierI() const { return impl_->ignoreCase; }

void TRegExpr::SetModifierI(bool value) {
  if (impl_->ignoreCase == value) return;
  impl_->ignoreCase = value;
  // Without a compiled pattern only the flag is kept, and the next SetExpression applies it.
  if (impl_->code) impl_->compile("SetModifierI");
}

bool TRegExpr::Exec(std::string_view text) {
  impl_->needCode("Exec");
  impl_->subject.assign(text);
  impl_->haveSubject = true;
  return impl_->run(0, "Exec");
}

bool TRegExpr::ExecNext() {
  std::size_t b, e;
  // A failed search or a recompilation clears the match, so this returns false until Exec or
  // ExecPos finds one again.
  if (!impl_->haveSubject || !impl_->group(0, b, e)) return false;
  if (e == b) {
    // An empty match: step over one character to avoid finding it again.
    if (e >= impl_->subject.size()) {
      impl_->matched = false;
      return false;
    }
    // With "a*" over "ba", the empty match at 0 moves the start to 1, where "a" is found.
    // Continuation bytes are skipped because PCRE2 needs an offset at the start of a character.
    ++e;
    while (e < impl_->subject.size() && (static_cast<unsigned char>(impl_->subject[e]) & 0xC0) == 0x80) ++e;
  }
  return impl_->run(e, "ExecNext");
}

bool TRegExpr::ExecPos(std::size_t charOffset) {
  if (!impl_->haveSubject) throw EBaseException("TRegExpr", "ExecPos", "не задан текст (нужен вызов Exec)");
  std::size_t b = BytesOfChars(impl_->subject, charOffset);
  if (b == std::string_view::npos) {
    impl_->matched = false;
    return false;
  }
  return impl_->run(b, "ExecPos");
}

int TRegExpr::SubExprMatchCount() const {
  if (!impl_->code) return 0;
  uint32_t n = 0;
  pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &n);
  return int(n);
}

std::string TRegExpr::Match(int i) const {
  std::size_t b, e;
  if (!impl_->group(i, b, e)) return {};
  return impl_->subject.substr(b, e - b);
}

std::size_t TRegExpr::MatchPos(int i) const {
  std::size_t b, e;
  if (!impl_->group(i, b, e)) return npos;
  return CharsIn(impl_->subject, b);
}

std::size_t TRegExpr::MatchLen(int i) const {
  std::size_t b, e;
  if (!impl_->group(i, b, e)) return 0;
  return CharsIn(std::string_view(impl_->subject).substr(b), e - b);
}

std::size_t TRegExpr::MatchPosBytes(int i) const {
  std::size_t b, e;
  return impl_->group(i, b, e) ? b : npos;
}

std::size_t TRegExpr::MatchLenBytes(int i) const {
  std::size_t b, e;
  return impl_->group(i, b, e) ? e - b : 0;
}

std::string TRegExpr::Replace(std::string_view text, std::string_view replacement, bool useSubstitution) {
  impl_->needCode("Replace");
  // The overflow option makes PCRE2 report the length it needs when the buffer is too small, so
  // the second attempt fits. Groups that took no part are replaced by nothing instead of raising
  // an error.
  uint32_t opts = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | PCRE2_SUBSTITUTE_UNSET_EMPTY;
  if (!useSubstitution) opts |= PCRE2_SUBSTITUTE_LITERAL;
  std::string out(text.size() + replacement.size() + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    PCRE2_SIZE len = out.size();
    int rc = pcre2_substitute(impl_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, opts, nullptr,
                              nullptr, reinterpret_cast<PCRE2_SPTR>(replacement.data()), replacement.size(),
                              reinterpret_cast<PCRE2_UCHAR*>(out.data()), &len);
    if (rc == PCRE2_ERROR_NOMEMORY) {
      out.assign(len + 1, '\0');
      continue;
    }
    if (rc < 0) throw EBaseException("TRegExpr", "Replace", "ошибка замены: " + PcreMessage(rc));
    // On success len leaves out the terminating zero, so this cuts the spare room.
    out.resize(len);
    return out;
  }
  throw EBaseException("TRegExpr", "Replace", "ошибка замены: недостаточно памяти");
}

bool TRegExpr::ExecRegExpr(std::string_view expression, std::string_view text, bool ignoreCase) {
  TRegExpr r(expression, ignoreCase);
  return r.Exec(text);
}

std::string TRegExpr::ReplaceRegExpr(std::string_view expression, std::string_view text,
                                     std::string_view replacement, bool useSubstitution, bool ignoreCase) {
  TRegExpr r(expression, ignoreCase);
  return r.Replace(text, replacement, useSubstitution);
}

}  // namespace vt
