// Poster frames of videos: one JPEG per video, made by the system's video
// decoders, that also carries the video's length, so that a later run
// that finds the poster already made knows the length without opening the
// video again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/image_codec.h"
#include "platform/video_codec.h"

// Asks `codec` for the poster of `source` and puts the length into the
// JPEG's bytes. False with why in *failure.
bool MakePoster(VideoCodec& codec, std::string_view source,
                const ScaledImageRequest& request, std::string* jpeg,
                int64_t* seconds, CodecFailure* failure);

// The JPEG with a comment segment naming the length, right after its
// start marker, where a reader finds it in the first bytes.
std::string WithLength(std::string_view jpeg, int64_t seconds);

// The length a poster made by MakePoster carries; -1 in any other file.
int64_t LengthInPoster(std::string_view jpeg);
