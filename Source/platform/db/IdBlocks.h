#pragma once
// Identifiers of new records drawn from a database generator in blocks. One
// draw of a step of n reserves n consecutive values in the database for
// this connection alone (every other connection and program draws past
// them), and they are then handed out one by one without a round trip.
// Values a process does not use are left as gaps. The blocks grow while a
// connection keeps appending (a single new record costs one small block,
// thousands of rows a handful of draws).

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vt {

class TIdBlocks {
 public:
  static constexpr int kFirstBlock = 8;
  static constexpr int kLargestBlock = 1024;

  // Reserves count consecutive values of the generator and answers the last.
  using TDraw = std::function<std::int64_t(int count)>;

  // The next value of the generator (name compared ignoring case): from the
  // block at hand, else from a new block reserved by draw. A failed draw
  // raises its error and hands out nothing.
  std::int64_t Next(const std::string& generator, const TDraw& draw);
  // Forgets the blocks at hand (their values stay unused).
  void Clear();

 private:
  struct TBlock {
    std::int64_t next = 0, last = -1;
    int size = kFirstBlock;
  };
  std::mutex mu_;
  std::unordered_map<std::string, TBlock> blocks_;
};

}  // namespace vt
