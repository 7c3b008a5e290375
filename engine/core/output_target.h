// Checks on where the page goes, and what is said when it cannot go there.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/engine_state.h"

// Before the scan: notes who the file at `path` is, so the scan can mark
// the images that may be it (NoteListedImage).
void WatchOutput(EngineState& engine, std::string_view path);

// During the scan, for the image about to be added at `image` in
// engine.images, entry `entry` of `listing`.
void NoteListedImage(EngineState& engine, const FolderListing& listing,
                     size_t entry, size_t image);

// True when writing to `path` would overwrite one of the images: the same
// file, whatever name, letter case or link leads to it. Asks the system
// only about images whose name is one of the file's names (in any case)
// and those the scan marked; without a watch from before the scan, about
// every image when the file has names it cannot list.
bool OutputIsAnImage(EngineState& engine, std::string_view path,
                     const std::vector<ImageEntry>& images);

// One line on the standard error stream with the system's reason (nothing
// with -q); the console line stays the catalogue's. Returns false, for the
// caller to return.
bool ReportOutputFailure(EngineState& engine, std::string_view path,
                         std::string_view reason, int code);
