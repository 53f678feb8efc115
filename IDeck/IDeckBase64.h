// Base64 (RFC 4648, the standard alphabet with '=' padding) for the preset blobs that hosts
// keep as text: IPluginBase writes and reads them with these.
#pragma once

#include <cstdint>

#include "IDeck/IDeckByteChunk.h"
#include "KIT/KIT_String.h"

namespace ideck {

// size bytes of data as Base64 text, padded to a multiple of four characters.
void EncodeBase64(const uint8_t* data, int size, KIT_String& out);

// Base64 text into bytes. Padding is optional and ends the text; any other character outside
// the alphabet (white space included) makes it false, with out holding what came before.
bool DecodeBase64(const char* text, IByteChunk& out);

}  // namespace ideck
