// Where the page's copies of its pictures live and what they are called.
// A copy's name is a hash of everything it is made from, so a later run
// finds it again when nothing changed and never mistakes a stale one for
// it; the form of the names is what tells this program's files in the
// folder from anything else there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/copies_mark.h"  // IsCopyName, kCopiesFolderSuffix
#include "platform/file_system.h"
#include "platform/image_codec.h"

// The folder beside the page: the page's path without its ".html" (in any
// letter case) and with "_files" added, the way browsers save a page with
// its parts and Windows Explorer moves, copies and deletes the two
// together. "gallery.htm" gives "gallery.htm_files".
std::string CopiesFolderOf(std::string_view output_path);

enum class CopyKind {
  kGrid,    // the gallery's thumbnail
  kViewer,  // what the viewer shows of a picture browsers cannot show
  kPoster,  // a video's frame, shown in its grid cell
};

// "g", "v" or "p" (poster), 16 lower-case hex digits (IsCopyName) of the
// hash of the picture's path relative to the source folder, its size and
// modification time, the request and the form of the copies, then ".jpg".
std::string CopyName(CopyKind kind, std::string_view relative_path,
                     const FileStatus& status,
                     const ScaledImageRequest& request);
// The same in two steps, so that the hash, which costs the most, can be
// taken on another thread and kept in eight bytes.
uint64_t CopyNameHash(CopyKind kind, std::string_view relative_path,
                      const FileStatus& status,
                      const ScaledImageRequest& request);
std::string CopyNameOf(CopyKind kind, uint64_t hash);
