#include "engine/page/page_stream.h"

#include <charconv>

#include "engine/page/page_escape.h"

namespace {

void FlushIfFull(PageStream& out) {
  if (out.buffer.size() >= kPageFlushSize) FlushPageStream(out);
}

}  // namespace

void StartPageStream(PageStream* out, OutputFile* file) {
  out->file = file;
  out->ok = file != nullptr;
  out->buffer.clear();
  out->buffer.reserve(kPageFlushSize + 4096);
}

bool FlushPageStream(PageStream& out) {
  if (out.ok && !out.buffer.empty()) out.ok = out.file->Write(out.buffer);
  out.buffer.clear();
  return out.ok;
}

void PutText(PageStream& out, std::string_view text) {
  if (text.size() >= kPageFlushSize) {
    // Library texts: no point copying them through the buffer.
    FlushPageStream(out);
    if (out.ok) out.ok = out.file->Write(text);
    return;
  }
  out.buffer.append(text);
  FlushIfFull(out);
}

void EndLine(PageStream& out) {
  out.buffer.append("\r\n", 2);
  FlushIfFull(out);
}

void PutLine(PageStream& out, std::string_view text) {
  PutText(out, text);
  EndLine(out);
}

void PutNumber(PageStream& out, int64_t value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.buffer.append(digits, static_cast<size_t>(result.ptr - digits));
}

void PutHtmlEscaped(PageStream& out, std::string_view text) {
  AppendHtmlEscaped(&out.buffer, text);
  FlushIfFull(out);
}

void PutScriptEscaped(PageStream& out, std::string_view text) {
  AppendScriptEscaped(&out.buffer, text);
  FlushIfFull(out);
}

void PutFragmentLines(PageStream& out, std::string_view fragment) {
  while (!fragment.empty()) {
    size_t end = fragment.find('\n');
    std::string_view line = fragment.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    PutLine(out, line);
    if (end == std::string_view::npos) break;
    fragment.remove_prefix(end + 1);
  }
}

void PutFragmentText(PageStream& out, std::string_view fragment) {
  while (!fragment.empty() &&
         (fragment.back() == '\n' || fragment.back() == '\r')) {
    fragment.remove_suffix(1);
  }
  PutText(out, fragment);
}
