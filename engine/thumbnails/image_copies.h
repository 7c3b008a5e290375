// The thumbnail stage, between the scan and the page writer: which images
// need copies, their names in the folder beside the page, and the worker
// pool that makes them through the platform's codec. Whose folder it is
// and which copies may go is copies_folder's.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/thumbnails/copies_folder.h"
#include "platform/image_codec.h"

// How the copies are asked of the codec: the grid's cells are squares of
// the thumbnail size, filled edge to edge (the page's "object-fit: cover"),
// drawn at twice the pixel density (what a desktop loads, sharp on most
// laptops) and, where that is larger, at three times it for phones, which
// the page offers through srcset; the viewer's copy fits a 2560 px box.
ScaledImageRequest GridCopyRequest(int64_t thumb_size);
// The grid's copies, densest last: GridCopyRequest's, then the phones' one
// where it differs.
std::vector<ScaledImageRequest> GridCopyRequests(int64_t thumb_size);
ScaledImageRequest ViewerCopyRequest();

// Why the stage stopped: the folder could not be made or a copy could not
// be written into it (a full disk). The page is then not written.
struct CopyFailure {
  std::string path;
  int errorCode = 0;
};

// Makes the system's codec; called only when some copy is to be made.
using ImageCodecMaker = std::function<std::unique_ptr<ImageCodec>()>;

// Fills engine.copies, one per image, making what is missing in the
// folder with SharedWorkerLimit() workers. A picture that cannot be decoded
// gets a warning line and keeps its original; so do the pictures of a
// format the codec has no decoder for (one line for all of them). False on
// an output failure, described in *failure. *in_use gets the names of the
// copies the page will name, for the handover once the page is in place
// (the copies no page names go only then: until then the old page shows
// them).
bool MakeImageCopies(EngineState& engine, const ImageCodecMaker& make_codec,
                     CopiesFolder& folder, CopyFailure* failure,
                     CopyNameSet* in_use);

// Drops from engine.images the copies an earlier run left in the folder
// beside the page, when that folder lies inside the source folder: they
// are the page's own parts, not pictures of the folder.
void DropOwnCopies(EngineState& engine, std::string_view output_path);
