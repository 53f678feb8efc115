/* JPEG decoding with libjpeg-turbo, a C unit of its own because the library reports errors
 * by a long jump, which must not cross C++ frames. Called by DecodeImage only. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Decodes a whole JPEG (data starting at its start-of-image marker) into straight RGBA
 * bytes, rows top to bottom, in memory from malloc that the caller frees. Refused (0, and
 * *rgba null) for anything damaged, including data the library would only warn about (a
 * cut file, a bad code), an image wider or higher than maxSide or of more than maxPixels,
 * and a progressive image of more scans than an image needs. 1 on success. */
int QmDecodeJpeg(const unsigned char* data, size_t size, int maxSide, size_t maxPixels, unsigned char** rgba,
                 int* width, int* height);

#ifdef __cplusplus
}
#endif
