// What the page writer reads of a run: the settings, the texts in the run's
// language, the library texts, where the images are from the page's folder,
// and the platform that writes the file. The run sequence fills it; the
// page code sees nothing else of the engine.
#pragma once

#include <string>

#include "engine/core/engine_state.h"

struct PageInput {
  const EngineOptions& options;
  const MessageCatalogue& catalogue;
  const LibraryTexts& libraries;
  Platform& platform;
  // The images' copies, one per image, or empty: the originals serve.
  const std::vector<ImageCopies>& copies;
  // Leads from the page's folder to the source folder ("../Photos/", a
  // file: URL); empty when the page lies in the source folder. The writer
  // fills it from the output path.
  std::string imageBase;
  // The same for the copies' paths, which lead from the folder the page
  // lands in: empty unless the page is reached through a link that
  // leads elsewhere.
  std::string copiesBase;
  // Whether any image is a video: only then does the page carry the video
  // cells, player and styles, so a page of pictures stays as it was.
  bool hasVideos = false;

  char Separator() const { return platform.Separator(); }
  const std::string& Text(Msg key) const { return catalogue[key]; }
};

// The run's record as the page writer's input; the image base and whether
// any image is a video are the writer's to find, from where the page goes
// and from the list it is handed.
inline PageInput PageInputOf(EngineState& engine) {
  return PageInput{
      engine.options, engine.catalogue, engine.libraries, *engine.platform,
      engine.copies,  std::string(),    std::string(),    false};
}
