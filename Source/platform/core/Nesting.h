#pragma once
// Depth limit shared by the readers of texts (filters, formulas, condition
// texts, registry files). Chains of the same operator ("a or b or c ...")
// are read in loops and do not count; every bracket, unary operator, call or
// nested element does. A text deeper than the limit is refused with
// kTooDeepNestingText instead of exhausting the stack.

namespace vt {

inline constexpr int kMaxTextNesting = 256;
inline constexpr const char* kTooDeepNestingText = "слишком глубокая вложенность";

// Counts one level while it lives.
class TNestingGuard {
 public:
  explicit TNestingGuard(int& depth) noexcept : depth_(depth) { ++depth_; }
  ~TNestingGuard() { --depth_; }
  TNestingGuard(const TNestingGuard&) = delete;
  TNestingGuard& operator=(const TNestingGuard&) = delete;
  bool TooDeep() const noexcept { return depth_ > kMaxTextNesting; }

 private:
  int& depth_;
};

}  // namespace vt
