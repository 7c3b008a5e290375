// A codec's failure in the words of the catalogue's language: "decoding:
// damaged image (0x88982F60)". The system's or the library's own words
// stay as they were given.
#pragma once

#include <string>

#include "engine/core/catalogue.h"
#include "platform/codec_failure.h"

std::string CodecFailureWords(const MessageCatalogue& texts,
                              const CodecFailure& failure);
