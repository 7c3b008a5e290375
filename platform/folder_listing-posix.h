// Reading one folder's entries on POSIX: descriptor-relative, so a walk
// opens each folder from its parent and a tree deeper than PATH_MAX costs
// one step per folder.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

// Lists the folder `name` inside `parent` (opened by `path` when there is
// no parent, or the parent cannot open more), "." and ".." left out, in the
// file system's order. The listing keeps its folder open as its anchor when
// it holds folders, for the listings of those. False when the folder cannot
// be opened.
bool ReadPosixFolder(const FolderAnchor* parent, std::string_view name,
                     const std::string& path, FolderListing* out);
