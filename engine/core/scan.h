// The image scan: depth-first, pre-order, in listing order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine_state.h"

// True when the folder can be listed. With `listing`, the folder is listed
// as `path` names it, separator included, and the listing kept there for
// ScanImages, so a large top folder is not listed twice.
bool SourceDirExists(EngineState& engine, std::string_view path,
                     FolderListing* listing = nullptr);

// Fills engine.extensions (cleared first); returns the items added.
int ParseExtensionList(EngineState& engine, std::string_view list);

// Text after the last "." of a name, empty when the dot is first or a space
// follows it.
std::string_view ExtensionOf(std::string_view name);

// Walks engine.options.sourceDir + relative_folder and appends every image
// to engine.images, logging one "Scanning: " line per folder that holds
// images directly. A folder reached again through a link (same identity) is
// not scanned again. False when the top folder cannot be listed.
// `top_listing`, when given, is the top folder's listing just made by the
// caller (taken over): a folder of 100,000 files costs one listing, not two.
bool ScanImages(EngineState& engine, std::string_view relative_folder,
                FolderListing* top_listing = nullptr);

// "png: 12, jpg: 3 (Total:  15)" in order of first appearance.
std::string ExtensionStatistics(EngineState& engine,
                                const std::vector<ImageEntry>& images);
