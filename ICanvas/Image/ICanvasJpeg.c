/* JPEG decoding with libjpeg-turbo; see ICanvasJpeg.h. Errors and warnings leave through a
 * long jump back to QmDecodeJpeg, which frees what it made and refuses the image. */
#include "ICanvas/Image/ICanvasJpeg.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>

/* A progressive image has at most a few dozen scans (a first and refining scans for each
 * band of each component); a file of many more is made to keep the decoder busy. */
#define QM_JPEG_MAX_SCANS 256
/* The library's working memory (coefficients of a progressive image, buffers) is bounded. */
#define QM_JPEG_MAX_MEMORY (512L * 1024 * 1024)

struct QmJpegErrors
{
  struct jpeg_error_mgr mgr; /* first: the library sees only this part */
  jmp_buf jump;
};

static void QmJpegFail(j_common_ptr cinfo)
{
  struct QmJpegErrors* errors = (struct QmJpegErrors*)cinfo->err;
  longjmp(errors->jump, 1);
}

/* A warning (level -1) means damaged data that the library would paper over: refused. Trace
 * messages (levels 0 and up) are dropped, and nothing is printed. */
static void QmJpegMessage(j_common_ptr cinfo, int level)
{
  if (level < 0) QmJpegFail(cinfo);
}

static void QmJpegProgress(j_common_ptr cinfo)
{
  if (cinfo->is_decompressor && ((j_decompress_ptr)cinfo)->input_scan_number > QM_JPEG_MAX_SCANS)
    QmJpegFail(cinfo);
}

int QmDecodeJpeg(const unsigned char* data, size_t size, int maxSide, size_t maxPixels, unsigned char** rgba,
                 int* width, int* height)
{
  struct jpeg_decompress_struct cinfo;
  struct QmJpegErrors errors;
  struct jpeg_progress_mgr progress;
  unsigned char* volatile pixels = NULL;

  *rgba = NULL;
  *width = *height = 0;
  if (!data || size == 0 || size > (size_t)0xFFFFFFFFu) return 0;
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = QmJpegFail;
  errors.mgr.emit_message = QmJpegMessage;
  if (setjmp(errors.jump))
  {
    jpeg_destroy_decompress(&cinfo);
    free(pixels);
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = QM_JPEG_MAX_MEMORY;
  progress.progress_monitor = QmJpegProgress;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data, (unsigned long)size);
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) QmJpegFail((j_common_ptr)&cinfo);
  if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > (JDIMENSION)maxSide ||
      cinfo.image_height > (JDIMENSION)maxSide ||
      (size_t)cinfo.image_width * (size_t)cinfo.image_height > maxPixels)
    QmJpegFail((j_common_ptr)&cinfo);
  cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  const size_t stride = (size_t)cinfo.output_width * 4;
  pixels = (unsigned char*)malloc(stride * cinfo.output_height);
  if (!pixels) QmJpegFail((j_common_ptr)&cinfo);
  while (cinfo.output_scanline < cinfo.output_height)
  {
    JSAMPROW row = pixels + stride * cinfo.output_scanline;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) QmJpegFail((j_common_ptr)&cinfo);
  }
  jpeg_finish_decompress(&cinfo);
  *width = (int)cinfo.output_width;
  *height = (int)cinfo.output_height;
  jpeg_destroy_decompress(&cinfo);
  *rgba = pixels;
  return 1;
}
