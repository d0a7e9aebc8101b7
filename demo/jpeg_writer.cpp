/*
 * Encodes an RGB image as a JPEG held in memory, using libjpeg with a destination that appends to
 * a vector and an error manager that longjmps instead of exiting. EncodeJpeg first builds the
 * optional progressive scan script and the comment bytes, then wires up both managers and calls
 * Compress. Compress sets the jump point and drives libjpeg from creation to finish. Afterwards
 * the compression struct is destroyed either way, and a failed run returns an empty vector.
 */
#include "demo/jpeg_writer.h"

#include <csetjmp>
#include <cstdio>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace brenvik::demo {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back
// to the set-up in Compress. Warnings are not printed.
struct ErrorManager {
  // This must stay the first member: cinfo->err points at it, and JumpOut casts that pointer back
  // to the whole ErrorManager to reach `jump`.
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void JumpOut(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void Silent(j_common_ptr) {}

// The compressed bytes go straight into a vector, a block at a time.
struct VectorDestination {
  // This must stay the first member so that cinfo->dest can be cast back to VectorDestination.
  jpeg_destination_mgr base;
  std::vector<std::uint8_t>* out;
  JOCTET block[4096];
};

void StartBlock(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  dest->base.next_output_byte = dest->block;
  dest->base.free_in_buffer = sizeof dest->block;
}

boolean FlushBlock(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  try {
    // libjpeg calls this only when the block is full, so all 4096 bytes are appended. A failed
    // allocation is turned into libjpeg's fatal error, which jumps back to Compress instead of
    // letting the exception run through libjpeg's C frames.
    dest->out->insert(dest->out->end(), dest->block, dest->block + sizeof dest->block);
  } catch (...) {
    ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  }
  StartBlock(cinfo);
  return TRUE;
}

void FinishBlocks(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  // At the finish the block is usually only partly filled, so only the bytes written since the
  // last flush are appended.
  const std::size_t used = sizeof dest->block - dest->base.free_in_buffer;
  try {
    dest->out->insert(dest->out->end(), dest->block, dest->block + used);
  } catch (...) {
    ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  }
}

// Everything that may end in error_exit. Only plain values live in this frame, so that the
// jump back skips no destructor and reads nothing it changed.
bool Compress(jpeg_compress_struct& cinfo, ErrorManager& err, VectorDestination& dest, const std::uint8_t* rgb,
              int width, int height, std::size_t stride, const JpegOptions& options,
              std::vector<jpeg_scan_info>& script, const std::vector<JOCTET>& comment) {
  // setjmp returns non-zero when JumpOut jumps back here, so a fatal error anywhere from creation
  // to the finish makes Compress return false.
  if (setjmp(err.jump) != 0) return false;
  jpeg_create_compress(&cinfo);
  cinfo.dest = &dest.base;
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  cinfo.optimize_coding = options.optimizeCoding ? TRUE : FALSE;
  cinfo.write_JFIF_header = TRUE;
  cinfo.JFIF_major_version = 1;
  cinfo.JFIF_minor_version = 1;
  cinfo.density_unit = static_cast<UINT8>(options.densityUnit);
  cinfo.X_density = static_cast<UINT16>(options.xDensity);
  cinfo.Y_density = static_cast<UINT16>(options.yDensity);
  // An empty script leaves the scans jpeg_set_defaults chose, giving a sequential JPEG.
  if (!script.empty()) {
    cinfo.scan_info = script.data();
    cinfo.num_scans = static_cast<int>(script.size());
  }
  jpeg_start_compress(&cinfo, TRUE);
  // The comment marker is written after jpeg_start_compress, once the headers are out and before
  // any scanline data.
  if (options.commentBytes >= 4) jpeg_write_marker(&cinfo, JPEG_COM, comment.data(), static_cast<unsigned>(comment.size()));
  while (cinfo.next_scanline < cinfo.image_height) {
    // The const_cast is needed because libjpeg takes non-const rows; each row starts `stride`
    // bytes after the one above it.
    auto* row = const_cast<JSAMPLE*>(rgb + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const std::uint8_t* rgb, int width, int height, std::size_t stride,
                                    const JpegOptions& options) {
  std::vector<std::uint8_t> out;
  std::vector<jpeg_scan_info> script;
  if (options.progressiveAcBands > 0) {
    // The first scan carries the DC coefficients of all three components together (Ss = Se = 0, no
    // successive approximation).
    script.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
    for (int band = 1; band <= options.progressiveAcBands; ++band) {
      // Each band is an AC scan per component, and the last band takes everything up to 63. With 3
      // bands the bands are 1-1, 2-2 and 3-63, which with the DC scan makes 1 + 3 × 3 = 10 scans.
      const int last = band == options.progressiveAcBands ? 63 : band;
      for (int c = 0; c < 3; ++c) script.push_back({1, {c, 0, 0, 0}, band, last, 0, 0});
    }
  }
  std::vector<JOCTET> comment;
  if (options.commentBytes >= 4) {
    // With commentBytes 20 the payload is 16 bytes: "Brenvik" followed by nine spaces. Below 4 no
    // comment is written, and a payload shorter than seven bytes cuts the text.
    comment.assign(options.commentBytes - 4, ' ');  // the marker and the length take four
    const char text[] = "Brenvik";
    for (std::size_t i = 0; i < sizeof text - 1 && i < comment.size(); ++i) comment[i] = text[i];
  }

  jpeg_compress_struct cinfo{};
  ErrorManager err{};
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = JumpOut;
  err.base.output_message = Silent;
  VectorDestination dest{};
  dest.base.init_destination = StartBlock;
  dest.base.empty_output_buffer = FlushBlock;
  dest.base.term_destination = FinishBlocks;
  dest.out = &out;
  const bool ok = Compress(cinfo, err, dest, rgb, width, height, stride, options, script, comment);
  // The struct is destroyed on both paths, after Compress's frame is gone, so a longjmp has no
  // locals of its own left to clean up.
  jpeg_destroy_compress(&cinfo);
  // A failed run may already have flushed whole blocks, so the partial bytes are discarded.
  if (!ok) out.clear();
  return out;
}

}  // namespace brenvik::demo
