// Everything one run of the engine holds from start-up to exit. One value of
// this record is made in main and handed down; nothing else is global.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "common/version.h"
#include "engine/core/catalogue.h"
#include "engine/core/libraries.h"
#include "engine/core/options.h"
#include "platform/platform.h"

// An image as its path relative to the source folder, folders joined by the
// platform separator, no leading separator. Kept in scan order, never sorted.
using ImageEntry = std::string;

struct EngineState {
  Platform* platform = nullptr;
  EngineOptions options;
  MessageCatalogue catalogue;
  bool languageAutoDetected = false;
  std::vector<ImageEntry> images;
  std::unordered_set<std::string> extensions;  // lower-cased, without dot
  LibraryTexts libraries;

  char Separator() const { return platform->Separator(); }
  const std::string& Text(Msg key) const { return catalogue[key]; }
};
