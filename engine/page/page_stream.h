// The page's output: one fixed buffer in front of the platform's output
// file, handed out in large chunks. Everything is appended straight into
// the buffer, escaping included, so a line per image costs no temporary
// string, and the fixed texts around the values are plain copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

inline constexpr size_t kPageFlushSize = 64 * 1024;

struct PageStream {
  OutputFile* file = nullptr;
  std::unique_ptr<char[]> data;
  size_t used = 0;
  // False from the first failed write on; the page must then not be moved
  // into place.
  bool ok = true;

  void Append(const char* bytes, size_t size) {
    if (size <= kPageFlushSize - used) {
      std::memcpy(data.get() + used, bytes, size);
      used += size;
      return;
    }
    AppendPastEnd(bytes, size);
  }
  // Hands the full buffer to the file first; a text larger than the buffer
  // (the library texts) goes to the file directly.
  void AppendPastEnd(const char* bytes, size_t size);
};

void StartPageStream(PageStream* out, OutputFile* file);
// Hands what is buffered to the file. False once any write has failed.
bool FlushPageStream(PageStream& out);

inline void PutText(PageStream& out, std::string_view text) {
  out.Append(text.data(), text.size());
}
inline void EndLine(PageStream& out) { out.Append("\r\n", 2); }
// The text followed by CR LF.
inline void PutLine(PageStream& out, std::string_view text) {
  PutText(out, text);
  EndLine(out);
}
void PutNumber(PageStream& out, int64_t value);
void PutHtmlEscaped(PageStream& out, std::string_view text);
void PutScriptEscaped(PageStream& out, std::string_view text);
// A stored script fragment (LF or CR LF lines): every line followed by
// CR LF.
void PutFragmentLines(PageStream& out, std::string_view fragment);
// A one-line fragment without its line end, for lines that carry a tag
// written by the page writer after or before it.
void PutFragmentText(PageStream& out, std::string_view fragment);
