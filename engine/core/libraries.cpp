/*
 * Turns the byte blocks built into the program into the strings of LibraryTexts:
 * BuiltInLibraryBlocks pairs each block with its size, and PrepareEmbeddedLibraries decodes them
 * one by one.
 */
#include "engine/core/libraries.h"

#include <cstring>

#include "engine/resources/embedded.h"

VISTRANE_EMBEDDED(lib_jquery)
VISTRANE_EMBEDDED(lib_popup_script)
VISTRANE_EMBEDDED(lib_popup_style)

LibraryBlocks BuiltInLibraryBlocks() {
  LibraryBlocks blocks;
  blocks.jquery = {lib_jquery_data, lib_jquery_size};
  blocks.popupScript = {lib_popup_script_data, lib_popup_script_size};
  blocks.popupStyle = {lib_popup_style_data, lib_popup_style_size};
  return blocks;
}

std::string DecodeEmbeddedText(const unsigned char* data, size_t size) {
  if (data == nullptr || size == 0) return std::string();
  // The texts are plain ASCII; a stray NUL ends the text as it would for a
  // zero-terminated copy.
  const char* chars = reinterpret_cast<const char*>(data);
  // For the four bytes 'a', 'b', 0, 'c' the difference is 2 and "ab" comes back; without a NUL the
  // size alone bounds the text.
  const void* nul = std::memchr(chars, 0, size);
  size_t length =
      nul ? static_cast<size_t>(static_cast<const char*>(nul) - chars) : size;
  return std::string(chars, length);
}

bool PrepareEmbeddedLibraries(const LibraryBlocks& blocks, LibraryTexts* out) {
  out->jquery = DecodeEmbeddedText(blocks.jquery.data, blocks.jquery.size);
  out->popupScript =
      DecodeEmbeddedText(blocks.popupScript.data, blocks.popupScript.size);
  out->popupStyle =
      DecodeEmbeddedText(blocks.popupStyle.data, blocks.popupStyle.size);
  // Checked after all three are decoded, so on false `out` still holds whichever texts came out.
  return !out->jquery.empty() && !out->popupScript.empty() &&
         !out->popupStyle.empty();
}
