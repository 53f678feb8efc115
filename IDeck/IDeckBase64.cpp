// Base64 encoding and decoding of preset blobs.
#include "IDeck/IDeckBase64.h"

#include <cstring>

namespace ideck {

namespace {

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int B64Value(char c)
{
  // The test for NUL is needed because strchr also finds the string's terminator, which would give
  // 64 instead of -1.
  const char* p = c ? strchr(kB64, c) : nullptr;
  return p ? (int)(p - kB64) : -1;
}

}  // namespace

// Each group of three bytes becomes four characters, with missing bytes taken as zero. The single
// byte 0x4D gives the indexes 19 and 16, so "TQ==".
void EncodeBase64(const uint8_t* data, int size, KIT_String& out)
{
  out.Set("");
  for (int i = 0; i < size; i += 3)
  {
    const uint32_t b0 = data[i];
    const uint32_t b1 = i + 1 < size ? data[i + 1] : 0;
    const uint32_t b2 = i + 2 < size ? data[i + 2] : 0;
    const uint32_t v = (b0 << 16) | (b1 << 8) | b2;
    char q[5] = {kB64[(v >> 18) & 63], kB64[(v >> 12) & 63], i + 1 < size ? kB64[(v >> 6) & 63] : '=',
                 i + 2 < size ? kB64[v & 63] : '=', 0};
    out.Append(q);
  }
}

bool DecodeBase64(const char* text, IByteChunk& out)
{
  out.Clear();
  uint32_t acc = 0;
  int bits = 0;
  for (const char* p = text; *p && *p != '='; ++p)
  {
    const int v = B64Value(*p);
    if (v < 0) return false;
    // Old high bits fall off the unsigned accumulator harmlessly, as fewer than eight unread bits
    // are ever carried over. For "TQ" it holds 1232 with 12 bits; shifted right by 4 that is 0x4D,
    // and the four left over are dropped.
    acc = (acc << 6) | (uint32_t)v;
    bits += 6;
    if (bits >= 8)
    {
      bits -= 8;
      const uint8_t b = (uint8_t)(acc >> bits);
      out.PutBytes(&b, 1);
    }
  }
  return true;
}

}  // namespace ideck
