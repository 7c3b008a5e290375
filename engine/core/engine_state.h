// Everything one run of the engine holds from start-up to exit. One value of
// this record is made in main and handed down; nothing else is global.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/version.h"
#include "engine/core/catalogue.h"
#include "engine/core/libraries.h"
#include "engine/core/options.h"
#include "platform/image_codec.h"
#include "platform/platform.h"
#include "platform/video_codec.h"

// An image as its path relative to the source folder, folders joined by the
// platform separator, no leading separator. Kept in scan order, never sorted.
using ImageEntry = std::string;

// The small copies made of one image for the page, each a path from the
// page's folder with the platform separator; empty where the original
// itself serves (no copies made, or the picture could not be decoded).
struct ImageCopies {
  std::string grid;    // the thumbnail the gallery shows
  std::string viewer;  // a copy browsers can show, for the viewer
  // Videos only: the length in whole seconds as read from the file when
  // its poster frame was made (grid), -1 when unknown (no copies made, or
  // the file could not be read); the page then lets the browser read it.
  int64_t durationSeconds = -1;
  // The same thumbnail at a higher density, for screens of more than two
  // device pixels per CSS pixel; empty where none was made.
  std::string gridDense = {};
};

// What the scan notes for the check that the page takes the place of no
// image: the page's file as it was before the scan, and the images that
// may be another name of it (links, and files whose listed index is the
// page's), so the check asks the system about those only.
struct OutputWatch {
  bool active = false;
  FileIdentity target;
  std::vector<size_t> suspects;  // places in EngineState::images, ascending
};

struct EngineState {
  Platform* platform = nullptr;
  EngineOptions options;
  MessageCatalogue catalogue;
  bool languageAutoDetected = false;
  std::vector<ImageEntry> images;
  OutputWatch outputWatch;
  std::unordered_set<std::string> extensions;  // lower-cased, without dot
  LibraryTexts libraries;
  // One per image, in the same order, when copies were made; else empty.
  std::vector<ImageCopies> copies;
  // Makes the system's picture codec; only a run that makes copies calls
  // it, so a run without them never starts the codec library.
  std::function<std::unique_ptr<ImageCodec>()> makeImageCodec;
  // The same for the system's video decoders, for the videos' posters.
  std::function<std::unique_ptr<VideoCodec>()> makeVideoCodec;

  char Separator() const { return platform->Separator(); }
  const std::string& Text(Msg key) const { return catalogue[key]; }
};
