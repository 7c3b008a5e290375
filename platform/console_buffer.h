// Console text gathered until a flush, so each line reaches the console in
// one system call however many pieces it was written in.
#pragma once

#include <string>
#include <string_view>

class ConsoleBuffer {
 public:
  void Append(std::string_view text) { pending_.append(text); }
  // Hands everything gathered to `write` (a callable taking a
  // std::string_view) and empties the buffer; nothing when it is empty.
  template <typename Write>
  void Flush(Write&& write) {
    if (pending_.empty()) return;
    write(std::string_view(pending_));
    pending_.clear();
  }

 private:
  std::string pending_;
};
