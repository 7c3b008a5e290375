#include "frontend/core/engine_output.h"

#include "common/text.h"

namespace {

// The engine's progress lines in both of its languages. Engine and front end
// share no code, so the openings are repeated here; the gui suite runs the
// real engine to keep them honest.
constexpr std::string_view kFolderLines[] = {"Scanning: ", "스캔: "};
constexpr std::string_view kTotalLines[] = {
    "Scan complete. Total files found: ", "검색 완료. 총 발견된 파일 수: "};

// A pending line longer than this is not a line we could use; only its end
// is kept, so output without line ends cannot grow without bound.
constexpr size_t kLongestLine = 4096;

// "[2024-05-01 14:03:59] " at the start of every logged line.
std::string_view WithoutTimeStamp(std::string_view line) {
  constexpr size_t kStampLength = 22;  // "[yyyy-mm-dd hh:ii:ss] "
  if (line.size() >= kStampLength && line[0] == '[' && line[11] == ' ' &&
      line[20] == ']' && line[21] == ' ') {
    return line.substr(kStampLength);
  }
  return line;
}

bool OpensWithTag(std::string_view line) {
  const size_t close = line.find(']');
  return line.size() > 2 && line[0] == '[' && close != std::string_view::npos &&
         close > 1;
}

void TakeLine(EngineOutput* output, std::string_view raw) {
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  const std::string_view line = TrimSpaces(WithoutTimeStamp(raw));
  if (line.empty()) return;
  output->last_line.assign(line);
  if (OpensWithTag(line)) output->last_tagged.assign(line);
  for (std::string_view opening : kFolderLines) {
    if (StartsWith(line, opening)) ++output->folders;
  }
  for (std::string_view opening : kTotalLines) {
    if (StartsWith(line, opening)) {
      output->images = ReadInteger(line.substr(opening.size()));
    }
  }
}

}  // namespace

void FeedEngineOutput(EngineOutput* output, std::string_view bytes) {
  for (;;) {
    const size_t end = bytes.find('\n');
    if (end == std::string_view::npos) break;
    if (output->pending.empty()) {
      TakeLine(output, bytes.substr(0, end));
    } else {
      output->pending.append(bytes.substr(0, end));
      TakeLine(output, output->pending);
      output->pending.clear();
    }
    bytes.remove_prefix(end + 1);
  }
  output->pending.append(bytes);
  if (output->pending.size() > kLongestLine) {
    output->pending.erase(0, output->pending.size() - kLongestLine);
  }
}

void FinishEngineOutput(EngineOutput* output) {
  if (output->pending.empty()) return;
  const std::string rest = std::move(output->pending);
  output->pending.clear();
  TakeLine(output, rest);
}

std::string EngineErrorLine(const EngineOutput& output) {
  return output.last_tagged.empty() ? output.last_line : output.last_tagged;
}
