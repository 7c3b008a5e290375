// The page's output: one buffer in front of the platform's output file,
// handed out in large chunks. Everything is appended straight into the
// buffer, escaping included, so a line per image costs no temporary string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

inline constexpr size_t kPageFlushSize = 64 * 1024;

struct PageStream {
  OutputFile* file = nullptr;
  std::string buffer;
  // Reused by section writers for per-image values that need building
  // before they are escaped (web path, trimmed and full directory).
  std::string scratch;
  std::string fullPathScratch;
  // A name as the reader sees it, when the file system's bytes are not
  // UTF-8.
  std::string displayScratch;
  // Put before every image address so that it leads from the page's
  // folder to the source folder; empty when they are the same folder.
  std::string imageBase;
  // False from the first failed write on; the page must then not be moved
  // into place.
  bool ok = true;
};

void StartPageStream(PageStream* out, OutputFile* file);
// Hands what is buffered to the file. False once any write has failed.
bool FlushPageStream(PageStream& out);

void PutText(PageStream& out, std::string_view text);
void EndLine(PageStream& out);
// The text followed by CR LF.
void PutLine(PageStream& out, std::string_view text);
void PutNumber(PageStream& out, int64_t value);
void PutHtmlEscaped(PageStream& out, std::string_view text);
void PutScriptEscaped(PageStream& out, std::string_view text);
// A stored script fragment (LF or CR LF lines): every line followed by
// CR LF.
void PutFragmentLines(PageStream& out, std::string_view fragment);
// A one-line fragment without its line end, for lines that carry a tag
// written by the page writer after or before it.
void PutFragmentText(PageStream& out, std::string_view fragment);
