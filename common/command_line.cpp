/*
 * Cuts a command line into tokens in one pass, choosing between two quoting rules by the first
 * character of each token.
 */
#include "common/command_line.h"

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> tokens;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    while (i < n && line[i] == ' ') ++i;
    if (i >= n) break;
    std::string token;
    if (line[i] == '"') {
      size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) close = n;
      // A missing closing quote takes the rest of the line, and "" gives an empty token.
      token.assign(line.substr(i + 1, close - i - 1));
      // Whatever follows the closing quote starts the next token, even
      // without a space in between.
      i = close < n ? close + 1 : n;
    } else {
      bool quoted = false;
      while (i < n) {
        char c = line[i];
        if (c == '"') {
          // Quotes inside a token only switch whether spaces split: d" e"f is the single token "d
          // ef".
          quoted = !quoted;
          ++i;
          continue;
        }
        if (c == ' ' && !quoted) break;
        token.push_back(c);
        ++i;
      }
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}
