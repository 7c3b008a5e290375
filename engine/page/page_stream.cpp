/*
 * Gathers the page's bytes in one fixed buffer and passes them to the output file in large chunks.
 * StartPageStream must run before the first append because it allocates the buffer, and
 * FlushPageStream after the last, or the tail stays unwritten. After a failed write, text is still
 * accepted but dropped, so callers need to check only the final flush.
 */
#include "engine/page/page_stream.h"

#include <charconv>

#include "engine/page/page_escape.h"

void PageStream::AppendPastEnd(const char* bytes, size_t size) {
  FlushPageStream(*this);
  // With 65,000 bytes buffered, a 1,000-byte text exceeds the 536 left, so it starts the emptied
  // buffer.
  if (size >= kPageFlushSize) {
    if (ok) ok = file->Write(std::string_view(bytes, size));
    return;
  }
  std::memcpy(data.get(), bytes, size);
  used = size;
}

void StartPageStream(PageStream* out, OutputFile* file) {
  out->file = file;
  out->ok = file != nullptr;
  out->data = std::make_unique<char[]>(kPageFlushSize);
  out->used = 0;
}

bool FlushPageStream(PageStream& out) {
  if (out.ok && out.used > 0) {
    out.ok = out.file->Write(std::string_view(out.data.get(), out.used));
  }
  // Reset even after a failure, so later appends still find room.
  out.used = 0;
  return out.ok;
}

void PutNumber(PageStream& out, int64_t value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.Append(digits, static_cast<size_t>(result.ptr - digits));
}

void PutHtmlEscaped(PageStream& out, std::string_view text) {
  EscapeHtmlInto(out, text);
}

void PutScriptEscaped(PageStream& out, std::string_view text) {
  EscapeScriptInto(out, text);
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
