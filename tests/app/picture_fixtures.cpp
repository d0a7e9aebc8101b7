/*
 * Builds small image files as byte vectors for tests. PNG goes through Qt's own writer and JPEG
 * through the demo encoder. ICO/CUR, OS/2 core BMP, GIF89a and PCX files are assembled field by
 * field from little-endian Word and Dword appends. Icon encodes every image before writing the
 * directory, so each entry can record its image's size and offset, and the images then follow in
 * the same order. Both PCX writers share PcxHeader and RunLength.
 */
#include "tests/app/picture_fixtures.h"

#include <QBuffer>

#include "demo/jpeg_writer.h"
#include "tests/support/gif_image_data.h"

namespace brenvik::testing {
namespace {

// Appends the low 16 bits, least significant byte first, and drops higher bits: 0x12345 gives 45
// 23.
void Word(Bytes& out, unsigned v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}

// Low word then high word, so 40 becomes 28 00 00 00.
void Dword(Bytes& out, unsigned v) {
  Word(out, v & 0xFFFF);
  Word(out, v >> 16);
}

// Copies the characters without the terminating null, so "BM" is two bytes.
Bytes Ascii(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

}  // namespace

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Writes into memory through a QBuffer; if save writes nothing, the returned vector is empty.
Bytes SavedByQt(const QImage& image, const char* format) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return Bytes(data.begin(), data.end());
}

Bytes Jpeg(const QImage& image, int acBands) {
  // RGB888 gives three bytes per pixel, and bytesPerLine passes the padded row stride to the
  // encoder.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  return brenvik::demo::EncodeJpeg(rgb.constBits(), rgb.width(), rgb.height(), static_cast<std::size_t>(rgb.bytesPerLine()),
                         {.quality = 95, .progressiveAcBands = acBands});
}

Bytes Icon(const std::vector<IconEntry>& entries, int type) {
  std::vector<Bytes> images;
  for (const IconEntry& e : entries) {
    QImage image(e.size, e.size, QImage::Format_ARGB32);
    image.fill(e.colour);
    if (e.png) {
      images.push_back(SavedByQt(image, "PNG"));
      continue;
    }
    Bytes dib;
    // Rows of the 1-bit mask are padded to 32 bits: size 16 gives 4 bytes, size 33 gives 8.
    const unsigned maskRow = (e.size + 31) / 32 * 4;
    Dword(dib, 40);
    Dword(dib, e.size);
    // The DIB height counts colour rows and mask rows together, hence twice the size.
    Dword(dib, 2 * e.size);
    Word(dib, 1);
    Word(dib, 32);
    // Compression, image size, two resolutions and two colour counts are all zero, completing the
    // 40-byte header.
    for (int i = 0; i < 6; ++i) Dword(dib, 0);
    // Rows go out top first although DIBs are bottom-up; with a single fill colour the order makes
    // no difference, and alpha is forced to 255.
    for (int i = 0; i < e.size * e.size; ++i) {
      const QRgb p = image.pixel(i % e.size, i / e.size);
      dib.insert(dib.end(), {std::uint8_t(qBlue(p)), std::uint8_t(qGreen(p)), std::uint8_t(qRed(p)), 255});
    }
    dib.resize(dib.size() + maskRow * e.size, 0);
    images.push_back(dib);
  }
  Bytes file;
  Word(file, 0);
  Word(file, type);
  Word(file, entries.size());
  // Image data starts after the 6-byte header and one 16-byte entry per image; with two entries
  // the first offset is 38.
  unsigned offset = 6 + 16 * entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // A size of 256 wraps to 0, which an ICO directory reads as 256.
    file.push_back(entries[i].size & 0xFF);
    file.push_back(entries[i].size & 0xFF);
    file.push_back(entries[i].colourByte);
    file.push_back(0);
    Word(file, 1);
    Word(file, 32);
    Dword(file, images[i].size());
    Dword(file, offset);
    offset += images[i].size();
  }
  for (const Bytes& image : images) file.insert(file.end(), image.begin(), image.end());
  return file;
}

Bytes CoreBmp(int width, int height, QColor colour) {
  // Each row of 3-byte pixels is padded to a multiple of 4: width 5 gives 15, rounded to 16.
  const std::size_t rowBytes = (std::size_t(width) * 3 + 3) / 4 * 4;
  const std::size_t size = 14 + 12 + rowBytes * std::size_t(height);
  Bytes file = Ascii("BM");
  Word(file, size & 0xFFFF);
  Word(file, size >> 16);
  // Two reserved words, then the pixel offset 26 (14 + 12) and the core header size 12.
  file.insert(file.end(), {0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0});
  // The core header stores width and height as 16-bit words, so larger values are truncated.
  Word(file, static_cast<unsigned>(width));
  Word(file, static_cast<unsigned>(height));
  Word(file, 1);
  Word(file, 24);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      file.insert(file.end(), {std::uint8_t(colour.blue()), std::uint8_t(colour.green()), std::uint8_t(colour.red())});
    }
    file.resize(file.size() + rowBytes - std::size_t(width) * 3, 0);
  }
  return file;
}

Bytes Gif(QSize size, const std::vector<QColor>& palette, const std::vector<GifFrame>& frames, bool loopForEver) {
  Bytes file = Ascii("GIF89a");
  Word(file, size.width());
  Word(file, size.height());
  file.insert(file.end(), {0xF1, 0, 0});  // global table of 4 entries
  for (int i = 0; i < 4; ++i) {
    // Missing entries become black, and palette colours past the fourth are ignored.
    const QColor c = i < static_cast<int>(palette.size()) ? palette[i] : QColor(Qt::black);
    file.insert(file.end(), {std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())});
  }
  // Loop sub-block: length 3, id 1, a loop count of 0 meaning endless, then the block terminator.
  const Bytes loop = Concat({{0x21, 0xFF, 11}, Ascii("NETSCAPE2.0"), {3, 1, 0, 0, 0}});
  if (loopForEver) file.insert(file.end(), loop.begin(), loop.end());
  for (const GifFrame& frame : frames) {
    const bool transparent = frame.transparentIndex >= 0;
    // Graphic control packed byte: 0x04 sets disposal method 1, and 0x05 also sets the
    // transparency flag.
    file.insert(file.end(), {0x21, 0xF9, 4, std::uint8_t(transparent ? 0x05 : 0x04)});
    Word(file, frame.delay);
    file.insert(file.end(), {std::uint8_t(transparent ? frame.transparentIndex : 0), 0});
    // The image descriptor covers the whole screen from origin 0,0, and its packed byte 0 means no
    // local table.
    file.push_back(0x2C);
    Word(file, 0);
    Word(file, 0);
    Word(file, size.width());
    Word(file, size.height());
    file.push_back(0);
    AppendGifImageData(file, frame.indices);
  }
  file.push_back(0x3B);
  return file;
}

namespace {

// Bytes 8 to 11 hold the last coordinates, which are inclusive, so width 10 stores 9; byte 2 marks
// run-length encoding and byte 65 one plane.
Bytes PcxHeader(int version, int bitsPerPixel, int width, int height, int bytesPerLine) {
  Bytes h(128, 0);
  h[0] = 0x0A;
  h[1] = version;
  h[2] = 1;
  h[3] = bitsPerPixel;
  h[8] = (width - 1) & 0xFF;
  h[9] = (width - 1) >> 8;
  h[10] = (height - 1) & 0xFF;
  h[11] = (height - 1) >> 8;
  h[65] = 1;
  h[66] = bytesPerLine & 0xFF;
  h[67] = bytesPerLine >> 8;
  return h;
}

// Runs of equal bytes become a count byte and the value; a single byte below 0xC0 stays.
Bytes RunLength(const Bytes& data) {
  Bytes out;
  for (std::size_t at = 0; at < data.size();) {
    std::size_t run = 1;
    while (at + run < data.size() && data[at + run] == data[at] && run < 63) ++run;
    // The count is capped at 63 to fit the low six bits. A lone byte of 0xC0 or more would read as
    // a count, so it gets a count of 1: 0xC5 becomes C1 C5.
    if (run > 1 || data[at] >= 0xC0) out.push_back(0xC0 | run);
    out.push_back(data[at]);
    at += run;
  }
  return out;
}

}  // namespace

Bytes Pcx8(int width, int height, const std::vector<std::uint8_t>& indices, const std::vector<QColor>& palette) {
  // Lines must have an even byte count, so width 5 gives 6, padded with index 0.
  const int bytesPerLine = (width + 1) / 2 * 2;
  Bytes data;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < bytesPerLine; ++x) data.push_back(x < width ? indices[y * width + x] : 0);
  }
  // The 0x0C marker introduces the 256-entry palette; missing entries become black.
  Bytes tail{0x0C};
  for (int i = 0; i < 256; ++i) {
    const QColor c = i < static_cast<int>(palette.size()) ? palette[i] : QColor(Qt::black);
    tail.insert(tail.end(), {std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())});
  }
  return Concat({PcxHeader(5, 8, width, height, bytesPerLine), RunLength(data), tail});
}

Bytes Pcx1(int width, int height, const std::vector<std::uint8_t>& bits) {
  // Rounded up to whole 16-bit words: width 17 gives 4 bytes.
  const int bytesPerLine = (width + 15) / 16 * 2;
  Bytes data(std::size_t(bytesPerLine) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The leftmost pixel takes the most significant bit, and any nonzero value sets it.
      if (bits[y * width + x]) data[y * bytesPerLine + x / 8] |= 0x80 >> (x % 8);
    }
  }
  return Concat({PcxHeader(3, 1, width, height, bytesPerLine), RunLength(data)});
}

}  // namespace brenvik::testing
