// The three library texts every page carries inline: jQuery, the Magnific
// Popup script and its style sheet.
#pragma once

#include <cstddef>
#include <string>

struct EmbeddedBlock {
  const unsigned char* data = nullptr;
  size_t size = 0;
};

struct LibraryBlocks {
  EmbeddedBlock jquery;
  EmbeddedBlock popupScript;
  EmbeddedBlock popupStyle;
};

struct LibraryTexts {
  std::string jquery;
  std::string popupScript;
  std::string popupStyle;
};

// The blocks compiled into this program.
LibraryBlocks BuiltInLibraryBlocks();

// Empty for a missing or empty block; the bytes up to a first NUL otherwise.
std::string DecodeEmbeddedText(const unsigned char* data, size_t size);

// True when all three texts came out non-empty.
bool PrepareEmbeddedLibraries(const LibraryBlocks& blocks, LibraryTexts* out);
