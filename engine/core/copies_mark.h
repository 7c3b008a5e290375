// What tells a folder of copies the engine made from any other folder. The
// scan asks it so that no such folder is ever a source of pictures,
// whichever page made it; the thumbnail stage asks it before it writes or
// removes anything there.
#pragma once

#include <string_view>

#include "platform/file_system.h"

// The folder of a page's copies is named "<page>_files".
inline constexpr std::string_view kCopiesFolderSuffix = "_files";
// The file in the folder that says it is the engine's and which copies
// each page in place names. Not hidden: a reader who opens the folder
// learns from it what the folder is.
inline constexpr std::string_view kCopiesMarkerName = "vistrane-copies.txt";
// The file whose lock runs on the folder take turns by.
inline constexpr std::string_view kCopiesLockName = "vistrane-copies.lock";

// True for the name of a copy: "g" or "v", 16 lower-case hex digits, ".jpg".
bool IsCopyName(std::string_view name);

// What a folder's listing says of its maker.
enum class CopiesFolderKind {
  kMarked,      // it holds the engine's marker
  kOnlyCopies,  // files of the copies' naming and nothing else (an
                // unmarked folder from before markers, or an empty one)
  kOther,       // anything else: not the engine's
};
CopiesFolderKind KindOfCopiesFolder(const FolderListing& listing);

// True for a folder the scan leaves out: named as a folder of copies, and
// marked, or holding copies and nothing else; or reached by a link of
// another name (`is_link`) and marked.
bool IsCopiesFolder(std::string_view name, bool is_link,
                    const FolderListing& listing);
