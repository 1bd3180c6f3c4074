#pragma once
// TRegExpr: Perl-compatible regular expressions over UTF-8 texts.
//
// Positions and lengths reported by MatchPos/MatchLen count characters (code
// points) and are 0-based; MatchPosBytes/MatchLenBytes give the same in
// bytes. A group that took no part in the match has position npos and an
// empty text.
//
// Replacement texts of Replace may refer to groups as $1, ${1}, ${name};
// $$ stands for a dollar sign, $0 for the whole match.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vt {

class TRegExpr {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  TRegExpr();
  explicit TRegExpr(std::string_view expression, bool ignoreCase = false);
  ~TRegExpr();
  TRegExpr(TRegExpr&&) noexcept;
  TRegExpr& operator=(TRegExpr&&) noexcept;
  TRegExpr(const TRegExpr&) = delete;
  TRegExpr& operator=(const TRegExpr&) = delete;

  // Compiles the expression at once: a bad pattern raises EBaseException
  // naming the position (in characters) and the reason.
  void SetExpression(std::string_view expression);
  const std::string& Expression() const;

  // Case-insensitive matching (Cyrillic included). Changing it recompiles.
  bool ModifierI() const;
  void SetModifierI(bool value);

  // Searches the text from its start; true when a match is found. The text is
  // kept by the object for ExecNext and Match. Invalid UTF-8 raises.
  bool Exec(std::string_view text);
  // Searches again after the previous match (an empty match moves on by one
  // character); false when there are no more matches or no Exec before.
  bool ExecNext();
  // Searches from a character position of the text last given to Exec.
  bool ExecPos(std::size_t charOffset);

  // Number of capturing groups of the expression.
  int SubExprMatchCount() const;
  // Text of group i (0 = the whole match); empty when it did not take part.
  std::string Match(int i) const;
  std::size_t MatchPos(int i) const;  // characters, 0-based; npos when unmatched
  std::size_t MatchLen(int i) const;  // characters; 0 when unmatched
  std::size_t MatchPosBytes(int i) const;
  std::size_t MatchLenBytes(int i) const;

  // Every match in text replaced by replacement (with group references when
  // useSubstitution, else taken literally).
  std::string Replace(std::string_view text, std::string_view replacement, bool useSubstitution = true);

  // One-call helpers.
  static bool ExecRegExpr(std::string_view expression, std::string_view text, bool ignoreCase = false);
  static std::string ReplaceRegExpr(std::string_view expression, std::string_view text, std::string_view replacement,
                                    bool useSubstitution = true, bool ignoreCase = false);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vt
