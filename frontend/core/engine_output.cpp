#include "frontend/core/engine_output.h"

#include "common/text.h"

namespace {

// The engine's progress lines in both of its languages. Engine and front end
// share no code, so the openings are repeated here; the gui suite runs the
// real engine to keep them honest.
constexpr std::string_view kFolderLines[] = {"Scanning: ", "스캔: "};
constexpr std::string_view kTotalLines[] = {
    "Scan complete. Total files found: ", "검색 완료. 총 발견된 파일 수: "};
// "Thumbnails: 120/2040": made so far, then how many in all.
constexpr std::string_view kThumbnailLines[] = {"Thumbnails: ", "썸네일: "};
// How the engine opens what it writes on its error stream, which arrives
// in the same pipe as its log.
constexpr std::string_view kReasonOpening = "vistrane: ";
// A reason longer than this is cut: a message box is no place for a page
// of text, and a path deep enough could make one.
constexpr size_t kLongestReason = 300;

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
  // Looked for in the raw line: the error stream has no time stamp, and a
  // log line that happens to start so after its stamp is no reason. It is
  // kept apart, so the log's own last word stays what it was.
  if (StartsWith(raw, kReasonOpening)) {
    output->last_reason.assign(TrimSpaces(raw.substr(kReasonOpening.size())));
    return;
  }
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
  for (std::string_view opening : kThumbnailLines) {
    if (!StartsWith(line, opening)) continue;
    std::string_view counts = line.substr(opening.size());
    const std::string_view done = SplitOff(&counts, '/');
    if (done.empty() || counts.empty()) continue;
    output->thumbnails_done = ReadInteger(done);
    output->thumbnails_total = ReadInteger(counts);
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

std::string EngineReasonLine(const EngineOutput& output) {
  const std::u32string reason =
      DecodeUtf8(TerminalSafeText(output.last_reason));
  if (reason.size() <= kLongestReason) return EncodeUtf8(reason);
  return EncodeUtf8(std::u32string_view(reason).substr(0, kLongestReason - 1)) +
         "\u2026";
}
