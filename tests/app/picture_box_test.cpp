// Picture boxes: the bytes they keep, the files they show and how they draw them, and the
// pictures the program carries.
#include <QApplication>
#include <QPainter>
#include <QtTest>

#include <ctime>

#include "app/picture_box.h"
#include "pictures/format.h"
#include "pictures/embedded.h"
#include "lookup/not_found_picture.h"
#include "tests/app/picture_fixtures.h"
#include "tests/support/sanitizers.h"

// Registers Bytes with Qt's meta-type system, so the data slots can declare Bytes columns and the
// test slots can read them back with QFETCH.
Q_DECLARE_METATYPE(brenvik::Bytes)

namespace brenvik {
namespace {

using namespace brenvik::testing;

// The Button colour given to every box. The tests expect any pixel no picture covers to read
// exactly this colour, and AllBackground compares with it without tolerance.
const QColor kBackground(212, 208, 200);
// Three saturated colours far apart in every channel, so Near's default tolerance of 40 still
// tells them apart after JPEG loss or scaling.
const QColor kRed(230, 20, 20), kGreen(20, 200, 20), kBlue(20, 20, 230);

// The bytes of a zero-terminated string, without the terminator.
Bytes Ascii(const char* s) { return Bytes(s, s + std::strlen(s)); }

// The JPEG test picture, 100 x 50: red top-left 16 x 16, green to x = 50, blue beyond.
QImage Blocks() {
  QImage image(100, 50, QImage::Format_RGB32);
  image.fill(kBlue);
  QPainter p(&image);
  // Order matters: blue fills everything, green then covers x below 50, and red, painted last,
  // sits on top in the corner. Swapping the last two fills would hide the red.
  p.fillRect(0, 0, 50, 50, kGreen);
  p.fillRect(0, 0, 16, 16, kRed);
  return image;
}

// A sanitizer slows every step down; there the bounds only keep their order of magnitude.
using brenvik::testing::kSlowdown;

// Each box is made unshown, except where a test calls show(). grab() still paints it, so the tests
// see what the box would draw.
std::unique_ptr<PictureBox> Box(PictureBox::Mode mode, QSize size) {
  auto box = std::make_unique<PictureBox>(mode);
  QPalette palette = box->palette();
  palette.setColor(QPalette::Button, kBackground);
  box->setPalette(palette);
  box->resize(size);
  return box;
}

// Converted to RGB32 so pixelColor gives opaque colours that compare with kBackground whatever
// format grab() returned.
QImage Grab(PictureBox& box) { return box.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Per-channel tolerance. For example, (230,20,20) against (200,40,30) differs by 30, 20 and 10,
// all within 40, so it counts as red. The animation checks pass 5, because their colours are not
// blended.
bool Near(QColor a, QColor b, int tolerance = 40) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

QString Describe(QColor c) { return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

// A macro rather than a function, because QVERIFY2 must return from the test slot itself. A
// failure prints, for example, "pixel 1,1 is (20,20,230), expected (230,20,20)".
#define VERIFY_PIXEL(image, x, y, expected)                                                          \
  QVERIFY2(Near((image).pixelColor((x), (y)), (expected)),                                         \
           qPrintable(QStringLiteral("pixel %1,%2 is %3, expected %4")                             \
                          .arg(x).arg(y).arg(Describe((image).pixelColor((x), (y))), Describe(expected))))

// Exact equality: a single pixel of anything drawn, even one close to the background, makes this
// false.
bool AllBackground(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) != kBackground) return false;
    }
  }
  return true;
}

// Takes its copy by value. It sets `count` bytes from `from` and stops at the end, so a range past
// the end changes only what exists. For example, Corrupt(pcx, 8, 4, 0xFF) sets bytes 8 to 11.
Bytes Corrupt(Bytes bytes, std::size_t from, std::size_t count, std::uint8_t value) {
  for (std::size_t i = from; i < from + count && i < bytes.size(); ++i) bytes[i] = value;
  return bytes;
}

// The first `size` bytes, or the whole file when `size` is larger.
Bytes Cut(const Bytes& bytes, std::size_t size) { return Bytes(bytes.begin(), bytes.begin() + std::min(size, bytes.size())); }

// Little-endian reads with no bounds check; the callers pass offsets inside the file. Bytes 0x34,
// 0x12 give 0x1234.
unsigned Word(const Bytes& b, std::size_t at) { return b[at] | (unsigned{b[at + 1]} << 8); }
unsigned Dword(const Bytes& b, std::size_t at) { return Word(b, at) | (Word(b, at + 2) << 16); }

}  // namespace

// QTEST_MAIN runs each private slot in turn. A slot ending in _data fills the table of rows that
// the slot of the same name then runs once per row.
class PictureBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void recognisesFormatsByTheFirstSixBytes_data();
  void recognisesFormatsByTheFirstSixBytes();
  void keepsExactBytesOfWhatItCannotShow_data();
  void keepsExactBytesOfWhatItCannotShow();
  void showsEveryDecodableFormat_data();
  void showsEveryDecodableFormat();
  void drawsJpegTopLeftAndStretched_data();
  void drawsJpegTopLeftAndStretched();
  void choosesTheIconImage_data();
  void choosesTheIconImage();
  void drawsIconsWithTransparency();
  void playsGifFramesWithoutBlocking_data();
  void playsGifFramesWithoutBlocking();
  void aHugeScreenOfTinyFramesCostsItsFrames();
  void keepsEarlierGifFramesUnderTransparentPixels();
  void decodesPcxPixels();
  void leavesBrokenFilesBlank_data();
  void leavesBrokenFilesBlank();
  void aNewWriteReplacesTheShownPicture();
  void embeddedPicturesHaveTheirFormatsAndSizes();
  void reportsLeftButtonPresses();
};

// Each row gives six leading bytes and the format expected. The _qba literals carry their length,
// so embedded zero bytes stay part of the data.
void PictureBoxTest::recognisesFormatsByTheFirstSixBytes_data() {
  QTest::addColumn<QByteArray>("start");
  QTest::addColumn<int>("format");
  const auto row = [](const char* name, QByteArray start, PictureFormat format) {
    QTest::newRow(name) << start << static_cast<int>(format);
  };
  row("BMP", "BM\0\0\0\0"_qba, PictureFormat::Bmp);
  row("JPEG", "\xFF\xD8\xFF\xE0\0\x10"_qba, PictureFormat::Jpeg);
  // The type word (1 or 2) and the image count set ICO and CUR apart. A count of 0 and a type of 3
  // are both refused.
  row("ICO with one image", "\0\0\1\0\1\0"_qba, PictureFormat::Ico);
  row("ICO of no images", "\0\0\1\0\0\0"_qba, PictureFormat::None);
  row("CUR", "\0\0\2\0\3\0"_qba, PictureFormat::Cur);
  row("type word 3", "\0\0\3\0\1\0"_qba, PictureFormat::None);
  row("GIF87a", "GIF87a"_qba, PictureFormat::Gif);
  row("GIF89a", "GIF89a"_qba, PictureFormat::Gif);
  // Only the two GIF versions are accepted, and a five-byte start is not enough.
  row("GIF88a", "GIF88a"_qba, PictureFormat::None);
  row("GIF89 alone", "GIF89"_qba, PictureFormat::None);
  // PCX needs 0x0A, then a version, then run-length encoding 1 and a bit depth. These rows accept
  // 8 bits only at version 5 and 1 bit only at version 3.
  row("PCX 8-bit version 5", "\x0A\x05\x01\x08\0\0"_qba, PictureFormat::Pcx8);
  row("PCX 8-bit version 6", "\x0A\x06\x01\x08\0\0"_qba, PictureFormat::None);
  row("PCX 1-bit version 3", "\x0A\x03\x01\x01\0\0"_qba, PictureFormat::Pcx1);
  row("PCX 1-bit version 5", "\x0A\x05\x01\x01\0\0"_qba, PictureFormat::None);
  row("PCX not run-length", "\x0A\x05\x00\x08\0\0"_qba, PictureFormat::None);
  row("PNG", "\x89PNG\r\n"_qba, PictureFormat::None);
  row("HTML", "<html>"_qba, PictureFormat::None);
}

void PictureBoxTest::recognisesFormatsByTheFirstSixBytes() {
  QFETCH(QByteArray, start);
  QFETCH(int, format);
  // The QByteArray row is copied into Bytes, the type RecognisePictureFormat takes.
  QCOMPARE(static_cast<int>(RecognisePictureFormat(Bytes(start.begin(), start.end()))), format);
}

void PictureBoxTest::keepsExactBytesOfWhatItCannotShow_data() {
  QTest::addColumn<Bytes>("bytes");
  QImage png(8, 8, QImage::Format_RGB32);
  png.fill(kRed);
  QTest::newRow("empty") << Bytes{};
  QTest::newRow("HTML error page") << Ascii("<html><body>404 Not Found</body></html>\r\n");
  QTest::newRow("PNG") << SavedByQt(png, "PNG");
  QTest::newRow("five bytes of a GIF signature") << Ascii("GIF89");
  QTest::newRow("zero bytes and high bytes") << Bytes{0, 0xFF, 0, 0x80, 0, 0};
}

void PictureBoxTest::keepsExactBytesOfWhatItCannotShow() {
  QFETCH(Bytes, bytes);
  auto box = Box(PictureBox::Mode::Stretch, QSize(20, 20));
  // A picture is shown first, so the slot also checks that an unshowable write clears it.
  box->SetPicture(Jpeg(Blocks()));
  QVERIFY(box->HasShownPicture());
  box->SetPicture(bytes);
  // Read twice, to check that reading neither changes nor consumes the stored bytes.
  QCOMPARE(box->Picture(), bytes);
  QCOMPARE(box->Picture(), bytes);
  QVERIFY(!box->HasShownPicture());
  QVERIFY(AllBackground(Grab(*box)));
}

// Each row gives a file and the colour expected at pixel 1,1 when it is drawn at natural size.
void PictureBoxTest::showsEveryDecodableFormat_data() {
  QTest::addColumn<Bytes>("bytes");
  QTest::addColumn<QColor>("colour");
  QImage image(6, 4, QImage::Format_RGB32);
  image.fill(kGreen);
  QTest::newRow("JPEG") << Jpeg(Blocks()) << kRed;
  QTest::newRow("progressive JPEG of 7 scans") << Jpeg(Blocks(), 2) << kRed;
  QTest::newRow("progressive JPEG of 100 scans") << Jpeg(Blocks(), 33) << kRed;
  QTest::newRow("JPEG by Qt") << SavedByQt(Blocks(), "JPG") << kRed;
  QTest::newRow("BMP") << SavedByQt(image, "BMP") << kGreen;
  QTest::newRow("BMP with the 12-byte header") << CoreBmp(6, 4, kGreen) << kGreen;
  QTest::newRow("ICO") << Icon({{16, 0, kBlue}}) << kBlue;
  QTest::newRow("ICO with a PNG image") << Icon({{16, 0, kBlue, true}}) << kBlue;
  QTest::newRow("CUR") << Icon({{16, 0, kGreen}}, 2) << kGreen;
  QTest::newRow("GIF of one frame") << Gif(QSize(2, 2), {kRed, kBlue}, {{{0, 0, 0, 0}, 0}}) << kRed;
  // All nine pixels use index 7, and only palette entry 7 is blue, so blue at 1,1 shows the
  // palette at the file's end was used.
  QTest::newRow("PCX 8-bit") << Pcx8(3, 3, std::vector<std::uint8_t>(9, 7), {{}, {}, {}, {}, {}, {}, {}, kBlue}) << kBlue;
  QTest::newRow("PCX 1-bit") << Pcx1(3, 3, std::vector<std::uint8_t>(9, 1)) << QColor(Qt::white);
}

// Each file decodes, is drawn, and its bytes come back unchanged.
void PictureBoxTest::showsEveryDecodableFormat() {
  QFETCH(Bytes, bytes);
  QFETCH(QColor, colour);
  // A 120 x 60 box is larger than every picture here, so its far corner must stay background in
  // top-left mode.
  auto box = Box(PictureBox::Mode::TopLeft, QSize(120, 60));
  box->SetPicture(bytes);
  QVERIFY(box->HasShownPicture());
  QCOMPARE(box->Picture(), bytes);
  const QImage grab = Grab(*box);
  VERIFY_PIXEL(grab, 1, 1, colour);
  VERIFY_PIXEL(grab, 119, 59, kBackground);
}

// Mode goes through the table as int, because the enum is not registered as a meta-type.
void PictureBoxTest::drawsJpegTopLeftAndStretched_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<QSize>("size");
  QTest::addColumn<QPoint>("point");
  QTest::addColumn<QColor>("colour");
  const int topLeft = static_cast<int>(PictureBox::Mode::TopLeft);
  const int stretch = static_cast<int>(PictureBox::Mode::Stretch);
  // Top-left at natural size, cut at 24 x 24: only red and green show.
  QTest::newRow("top-left 24: red corner") << topLeft << QSize(24, 24) << QPoint(4, 4) << kRed;
  // Red ends at x 16 and green runs to x 50, so x 21 of the 24-wide cut is green.
  QTest::newRow("top-left 24: green right of it") << topLeft << QSize(24, 24) << QPoint(21, 4) << kGreen;
  QTest::newRow("top-left 24: green below it") << topLeft << QSize(24, 24) << QPoint(4, 21) << kGreen;
  QTest::newRow("top-left 24: green far corner") << topLeft << QSize(24, 24) << QPoint(23, 23) << kGreen;
  // In a larger box the rest shows the background.
  QTest::newRow("top-left 120x60: blue inside") << topLeft << QSize(120, 60) << QPoint(95, 45) << kBlue;
  // x 110 lies past the picture's width of 100, and y 55 (the next row) lies past its height of
  // 50.
  QTest::newRow("top-left 120x60: background right") << topLeft << QSize(120, 60) << QPoint(110, 10) << kBackground;
  QTest::newRow("top-left 120x60: background below") << topLeft << QSize(120, 60) << QPoint(10, 55) << kBackground;
  // Stretched to 60 x 60: 0.6 across, 1.2 down, reaching every edge.
  QTest::newRow("stretch 60: red corner") << stretch << QSize(60, 60) << QPoint(4, 4) << kRed;
  // Red's 16 rows times 1.2 give 19.2, so y 16 is still red and y 24 is green.
  QTest::newRow("stretch 60: red is 19 tall") << stretch << QSize(60, 60) << QPoint(3, 16) << kRed;
  QTest::newRow("stretch 60: green below red") << stretch << QSize(60, 60) << QPoint(4, 24) << kGreen;
  // Green's edge at x 50 times 0.6 falls at x 30, so x 26 is green and x 34 blue.
  QTest::newRow("stretch 60: green to x 30") << stretch << QSize(60, 60) << QPoint(26, 30) << kGreen;
  QTest::newRow("stretch 60: blue from x 30") << stretch << QSize(60, 60) << QPoint(34, 30) << kBlue;
  QTest::newRow("stretch 60: blue far corner") << stretch << QSize(60, 60) << QPoint(59, 59) << kBlue;
  // y 59 maps back to about row 49 and x 0 to column 0, which is in the green half.
  QTest::newRow("stretch 60: green bottom left") << stretch << QSize(60, 60) << QPoint(0, 59) << kGreen;
}

void PictureBoxTest::drawsJpegTopLeftAndStretched() {
  QFETCH(int, mode);
  QFETCH(QSize, size);
  QFETCH(QPoint, point);
  QFETCH(QColor, colour);
  auto box = Box(static_cast<PictureBox::Mode>(mode), size);
  box->SetPicture(Jpeg(Blocks()));
  const QImage grab = Grab(*box);
  // In both modes the grab is the box's size, not the picture's.
  QCOMPARE(grab.size(), size);
  VERIFY_PIXEL(grab, point.x(), point.y(), colour);
}

// Each row gives an icon file, the entry ChooseIconImage must pick, that entry's pixel size and
// its colour.
void PictureBoxTest::choosesTheIconImage_data() {
  QTest::addColumn<Bytes>("file");
  QTest::addColumn<int>("index");
  QTest::addColumn<int>("size");
  QTest::addColumn<QColor>("colour");
  // The 32 of 16 colours wins over the 48 whose count is 0 and over the later 16.
  QTest::newRow("48 then 32 of 16 colours: the 32") << Icon({{48, 0, kRed}, {32, 16, kGreen}, {16, 16, kBlue}}) << 1
                                                    << 32 << kGreen;
  QTest::newRow("cursor: the same choice") << Icon({{48, 0, kRed}, {32, 16, kGreen}, {16, 16, kBlue}}, 2) << 1 << 32
                                           << kGreen;
  // A count of 8 is passed over, in favour of the later 16 of 16 colours.
  QTest::newRow("32 of 8 colours does not count") << Icon({{32, 8, kRed}, {16, 16, kGreen}}) << 1 << 16 << kGreen;
  QTest::newRow("colour counts 0 only: the last, whatever its size")
      << Icon({{16, 0, kRed}, {32, 0, kGreen}, {48, 0, kBlue}}) << 2 << 48 << kBlue;
  // A PNG entry can be the one chosen, and is decoded like the others.
  QTest::newRow("the last is a PNG") << Icon({{32, 0, kRed}, {24, 0, kBlue, true}}) << 1 << 24 << kBlue;
}

void PictureBoxTest::choosesTheIconImage() {
  QFETCH(Bytes, file);
  QFETCH(int, index);
  QFETCH(int, size);
  QFETCH(QColor, colour);
  QCOMPARE(ChooseIconImage(file), index);
  auto box = Box(PictureBox::Mode::TopLeft, QSize(60, 60));
  box->SetPicture(file);
  QVERIFY(box->HasShownPicture());
  const QImage grab = Grab(*box);
  // Drawn top-left at natural size, the chosen image covers pixel size-1 but not pixel size, which
  // checks its size as well as its colour.
  VERIFY_PIXEL(grab, size - 1, size - 1, colour);
  VERIFY_PIXEL(grab, size, size, kBackground);
}

// The link icon's corners are transparent: stretched to 24 x 24 they show the background.
void PictureBoxTest::drawsIconsWithTransparency() {
  auto box = Box(PictureBox::Mode::Stretch, QSize(24, 24));
  box->SetPicture(LinkIcon());
  QVERIFY(box->HasShownPicture());
  const QImage grab = Grab(*box);
  // The bottom-left corner of the stretched icon shows the background; the next check proves the
  // icon drew something elsewhere.
  VERIFY_PIXEL(grab, 0, 23, kBackground);
  QVERIFY(!AllBackground(grab));

  // A GIF's transparent index shows the background too.
  box->SetPicture(Gif(QSize(2, 2), {kRed, kBlue}, {{{0, 1, 1, 1}, 0, 1}}));
  QVERIFY(box->HasShownPicture());
  const QImage gif = Grab(*box);
  VERIFY_PIXEL(gif, 2, 2, kRed);
  VERIFY_PIXEL(gif, 20, 20, kBackground);
}

void PictureBoxTest::playsGifFramesWithoutBlocking_data() {
  QTest::addColumn<bool>("loopForEver");
  QTest::newRow("file asks for endless looping") << true;
  QTest::newRow("file asks for one pass") << false;
}

// Red for 50 ms, then blue, then red again, over and over whatever the file asks: the event
// loop keeps running while the frames change, and the stored bytes stay as written.
void PictureBoxTest::playsGifFramesWithoutBlocking() {
  QFETCH(bool, loopForEver);
  // Two 4 x 4 frames, all index 0 then all index 1, with a delay of 5.
  const Bytes gif = Gif(QSize(4, 4), {kRed, kBlue},
                        {{std::vector<std::uint8_t>(16, 0), 5}, {std::vector<std::uint8_t>(16, 1), 5}}, loopForEver);
  auto box = Box(PictureBox::Mode::Stretch, QSize(10, 10));
  QElapsedTimer timer;
  timer.start();
  box->SetPicture(gif);
  // SetPicture returns in under 40 ms, less than one frame's delay, so frames are not played
  // inside the call.
  QVERIFY(timer.elapsed() < 40);
  QVERIFY(box->HasShownPicture());
  bool sawRed = false, sawBlue = false;
  // The lambda runs again on each retry. The two flags outlive the retries, so red and blue may be
  // seen on different polls.
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        const QColor c = Grab(*box).pixelColor(5, 5);
        sawRed = sawRed || Near(c, kRed, 5);
        sawBlue = sawBlue || Near(c, kBlue, 5);
        return sawRed && sawBlue;
      }(),
      3000);
  // It goes on: back to red, and to blue again.
  QTRY_VERIFY_WITH_TIMEOUT(Near(Grab(*box).pixelColor(5, 5), kRed, 5), 3000);
  QTRY_VERIFY_WITH_TIMEOUT(Near(Grab(*box).pixelColor(5, 5), kBlue, 5), 3000);
  QCOMPARE(box->Picture(), gif);
}

// 66 bytes: a 4096 x 4096 screen and two 1 x 1 frames, red then blue, 20 ms each. Composed
// on a screen-sized image, every frame cost a copy of 64 MB (2.1 s of CPU in 3 s); now the
// canvas is the one pixel the frames cover.
void PictureBoxTest::aHugeScreenOfTinyFramesCostsItsFrames() {
  // Builds one frame's bytes; the two frames differ only in the byte passed in.
  const auto frame = [](std::uint8_t lzwFirst) {
    return Bytes{0x21, 0xF9, 4, 0x04, 2, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, lzwFirst, 0x01, 0};
  };
  const Bytes gif = Concat({{'G', 'I', 'F', '8', '9', 'a', 0x00, 0x10, 0x00, 0x10, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF},
                            frame(0x44), frame(0x4C), {0x3B}});
  // 19 bytes of header, 23 for each frame and the one trailer byte make 66.
  QCOMPARE(gif.size(), std::size_t{66});
  for (const PictureBox::Mode mode : {PictureBox::Mode::Stretch, PictureBox::Mode::TopLeft}) {
    auto box = Box(mode, QSize(60, 60));
    // Shown and exposed, so that the frames are painted as on screen rather than only when
    // grabbed.
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    // CLOCK_THREAD_CPUTIME_ID counts only this thread's CPU time, which here is the GUI thread's.
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    box->SetPicture(gif);
    QVERIFY(box->HasShownPicture());
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer ticks;
    // Ticks due every 10 ms. The longest gap between two ticks is the longest time the event loop
    // was kept from running.
    connect(&ticks, &QTimer::timeout, [&] {
      longest = std::max(longest, clock.elapsed() - last);
      last = clock.elapsed();
    });
    ticks.start(10);
    bool sawRed = false, sawBlue = false;
    while (clock.elapsed() < 3000) {
      QTest::qWait(100);
      const QColor c = box->grab().toImage().pixelColor(0, 0);
      sawRed = sawRed || Near(c, QColor(255, 0, 0), 5);
      sawBlue = sawBlue || Near(c, QColor(0, 0, 255), 5);
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    // Seconds of CPU: a start of 1.90 s and an end of 2.05 s give 0.15.
    const double cpu = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
    qInfo("4096 x 4096 GIF of 1 x 1 frames, %s: %.3f s of the GUI thread's CPU in 3 s, longest wait %lld ms",
          mode == PictureBox::Mode::Stretch ? "stretched" : "top-left", cpu, longest);
    // It plays (stretched to 60 x 60, its one pixel is too small to draw).
    if (mode == PictureBox::Mode::TopLeft) QVERIFY(sawRed && sawBlue);
    // At most 0.3 s of CPU over the 3 s, and no gap in the event loop over 60 ms, each scaled by
    // kSlowdown.
    QVERIFY2(cpu <= 0.3 * kSlowdown, qPrintable(QString::number(cpu)));
    QVERIFY2(longest <= 60 * kSlowdown, qPrintable(QString::number(longest)));
  }
}

// The second frame is transparent but for its top-left pixel; the first is kept under it
// (disposal: leave in place), and the box never shows its background through.
void PictureBoxTest::keepsEarlierGifFramesUnderTransparentPixels() {
  // Every pixel of the second frame uses index 2 except the first, which uses index 1 (blue).
  std::vector<std::uint8_t> second(16, 2);
  second[0] = 1;
  auto box = Box(PictureBox::Mode::Stretch, QSize(8, 8));
  box->SetPicture(Gif(QSize(4, 4), {kRed, kBlue, kGreen}, {{std::vector<std::uint8_t>(16, 0), 5}, {second, 5, 2}}));
  // Waits until the second frame's blue pixel shows, so the second frame is on screen.
  QTRY_VERIFY_WITH_TIMEOUT(Near(Grab(*box).pixelColor(0, 0), kBlue, 5), 3000);
  const QImage grab = Grab(*box);
  // In the 8 x 8 stretch of a 4 x 4 picture, pixels 6,6 and 6,0 come from source pixels 3,3 and
  // 3,0. Both are transparent in the second frame, so they show the first frame's red.
  VERIFY_PIXEL(grab, 6, 6, kRed);
  VERIFY_PIXEL(grab, 6, 0, kRed);
}

void PictureBoxTest::decodesPcxPixels() {
  // 8-bit, 5 x 3 (an odd width, so each line has a pad byte), runs crossing the line ends.
  const std::vector<std::uint8_t> indices{1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 0xC5, 0xC5, 1, 2};
  // Every unused entry is black, so a wrong index would show black rather than the expected
  // colour.
  std::vector<QColor> palette(256, Qt::black);
  palette[1] = kRed;
  palette[2] = kGreen;
  palette[3] = kBlue;
  palette[0xC5] = QColor(250, 250, 0);
  auto box = Box(PictureBox::Mode::TopLeft, QSize(8, 8));
  box->SetPicture(Pcx8(5, 3, indices, palette));
  QVERIFY(box->HasShownPicture());
  QImage grab = Grab(*box);
  // Pixel i is at x = i % 5, y = i / 5. For example, i = 7 is pixel 2,1 with index 2, green.
  for (int i = 0; i < 15; ++i) VERIFY_PIXEL(grab, i % 5, i / 5, palette[indices[i]]);
  // x 5 is just past the 5-pixel width, and y 3 just past the 3 lines.
  VERIFY_PIXEL(grab, 5, 0, kBackground);
  VERIFY_PIXEL(grab, 0, 3, kBackground);

  // 1-bit, 10 x 2 (two bytes a line): 1 is white, 0 black.
  const std::vector<std::uint8_t> bits{1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
  box->SetPicture(Pcx1(10, 2, bits));
  QVERIFY(box->HasShownPicture());
  grab = Grab(*box);
  for (int i = 0; i < 16; ++i) {
    if (i % 10 < 8) VERIFY_PIXEL(grab, i % 10, i / 10, bits[i] ? QColor(Qt::white) : QColor(Qt::black));
  }
}

void PictureBoxTest::leavesBrokenFilesBlank_data() {
  QTest::addColumn<Bytes>("bytes");
  const Bytes jpeg = Jpeg(Blocks());
  QImage small(40, 30, QImage::Format_RGB32);
  small.fill(kGreen);
  const Bytes bmp = SavedByQt(small, "BMP");
  const Bytes ico = Icon({{32, 0, kRed}, {16, 0, kBlue}});
  const Bytes gif = Gif(QSize(4, 4), {kRed, kBlue}, {{std::vector<std::uint8_t>(16, 0), 5}, {std::vector<std::uint8_t>(16, 1), 5}});
  // A 20 x 20 picture of index 1, with a palette of two red entries.
  const Bytes pcx = Pcx8(20, 20, std::vector<std::uint8_t>(400, 1), {kRed, kRed});
  const Bytes pcx1 = Pcx1(20, 20, std::vector<std::uint8_t>(400, 1));

  QTest::newRow("JPEG cut in half") << Cut(jpeg, jpeg.size() / 2);
  QTest::newRow("JPEG of its first six bytes") << Cut(jpeg, 6);
  QTest::newRow("JPEG with its scan data overwritten") << Corrupt(jpeg, jpeg.size() - 400, 200, 0xFF);
  QTest::newRow("JPEG of 101 scans") << Jpeg(Blocks(), 34);
  {
    // The frame header claims 65,000 x 65,000 pixels.
    Bytes huge = jpeg;
    // Looks for the baseline frame header marker FF C0. The height and width fields four and six
    // bytes after it are set to FD E8, big-endian 65000.
    for (std::size_t i = 0; i + 8 < huge.size(); ++i) {
      if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
        huge[i + 5] = huge[i + 7] = 0xFD;
        huge[i + 6] = huge[i + 8] = 0xE8;
        break;
      }
    }
    QTest::newRow("JPEG claiming 65000 x 65000") << huge;
  }
  QTest::newRow("BMP cut in half") << Cut(bmp, bmp.size() / 2);
  QTest::newRow("BMP of its file header only") << Cut(bmp, 14);
  // Offset 18 is the info header's width: 0x7F7F7F7F once all four bytes are 0x7F.
  QTest::newRow("BMP claiming a huge width") << Corrupt(bmp, 18, 4, 0x7F);
  // Offset 28 is the bit count field, set to 0.
  QTest::newRow("BMP with a bit count of 0") << Corrupt(bmp, 28, 2, 0);
  // 2049 x 1024 is 2,098,176 pixels, just over 2 x 1024 x 1024 = 2,097,152.
  QTest::newRow("BMP above 2 megapixels") << SavedByQt(QImage(2049, 1024, QImage::Format_RGB32), "BMP");
  {
    // The 12-byte header keeps the same bounds.
    const Bytes core = CoreBmp(40, 30, kGreen);
    QTest::newRow("12-byte-header BMP cut by a byte") << Cut(core, core.size() - 1);
    // The 12-byte header's width and height are 16-bit, so four 0xFF bytes from offset 18 make
    // both 65535.
    QTest::newRow("12-byte-header BMP claiming 65535 x 65535") << Corrupt(core, 18, 4, 0xFF);
    QTest::newRow("12-byte-header BMP above 2 megapixels") << CoreBmp(2049, 1024, kGreen);
  }
  {
    // Run-length data claiming 20,000 x 20,000 pixels in a file of a few bytes.
    Bytes rle = Cut(SavedByQt(small.convertToFormat(QImage::Format_Indexed8), "BMP"), 54 + 1024);
    // 0x4E20 little-endian is 20000, written to both width and height.
    rle[18] = rle[22] = 0x20;
    rle[19] = rle[23] = 0x4E;
    // Compression 1 is 8-bit run-length. The two bytes appended are its end-of-bitmap code.
    rle[30] = 1;
    rle.insert(rle.end(), {0, 1});
    QTest::newRow("run-length BMP claiming 20000 x 20000") << rle;
  }
  // The 6-byte directory header and the first 16-byte entry only.
  QTest::newRow("ICO directory cut short") << Cut(ico, 6 + 16);
  QTest::newRow("ICO image cut short") << Cut(ico, ico.size() - 100);
  // 6 + 16 + 12 is the second entry's image offset. With both colour counts 0, that second entry
  // is the one the choice rule picks.
  QTest::newRow("ICO image offset past the end") << Corrupt(ico, 6 + 16 + 12, 4, 0x7F);
  QTest::newRow("ICO image header overwritten") << Corrupt(ico, Dword(ico, 6 + 16 + 12), 40, 0xFF);
  // Byte 7 of the image header is the width field's top byte: 0x40 there gives 2^30.
  QTest::newRow("ICO image claiming 2^30 pixels wide") << Corrupt(ico, Dword(ico, 6 + 16 + 12) + 7, 1, 0x40);
  // 13 bytes: the 6-byte signature and the 7-byte screen descriptor.
  QTest::newRow("GIF signature and screen only") << Cut(gif, 13);
  QTest::newRow("GIF cut in its first frame") << Cut(gif, 13 + 12 + 19 + 8 + 10 + 4);
  QTest::newRow("GIF with its first frame overwritten") << Corrupt(gif, 13 + 12 + 19 + 8, 20, 0xFF);
  // PCX's 128-byte header alone.
  QTest::newRow("PCX header only") << Cut(pcx, 128);
  // 769 bytes are the palette's marker byte and its 256 x 3 colour bytes.
  QTest::newRow("PCX without the palette") << Cut(pcx, pcx.size() - 769);
  QTest::newRow("PCX palette marker overwritten") << Corrupt(pcx, pcx.size() - 769, 1, 0);
  // Bytes 8 to 11 are the header's two 16-bit far-corner coordinates, here set to 0xFFFF.
  QTest::newRow("PCX claiming 65536 x 65536") << Corrupt(pcx, 8, 4, 0xFF);
  QTest::newRow("PCX with bytes per line below the width") << Corrupt(pcx, 66, 2, 1);
  QTest::newRow("PCX 1-bit data cut short") << Cut(pcx1, pcx1.size() - 2);
  // Offset 65 is the plane count, set to 4.
  QTest::newRow("PCX 1-bit of four planes") << Corrupt(pcx1, 65, 1, 4);
}

// Every broken file is stored as written and shows nothing (and, under the sanitizers, reads
// nothing out of bounds).
void PictureBoxTest::leavesBrokenFilesBlank() {
  QFETCH(Bytes, bytes);
  // A box larger than nothing drawn: it must stay pure background.
  auto box = Box(PictureBox::Mode::Stretch, QSize(30, 30));
  box->SetPicture(bytes);
  QCOMPARE(box->Picture(), bytes);
  QVERIFY(!box->HasShownPicture());
  QVERIFY(AllBackground(Grab(*box)));
  // A moment of event loop, in case anything plays.
  QTest::qWait(20);
  QVERIFY(AllBackground(Grab(*box)));
}

// A still picture after a playing GIF, and a broken file after a picture, leave nothing of
// the earlier one behind.
void PictureBoxTest::aNewWriteReplacesTheShownPicture() {
  auto box = Box(PictureBox::Mode::Stretch, QSize(10, 10));
  box->SetPicture(Gif(QSize(4, 4), {kRed, kBlue}, {{std::vector<std::uint8_t>(16, 0), 2}, {std::vector<std::uint8_t>(16, 1), 2}}));
  // A 1-bit PCX replaces the GIF while it is still playing.
  box->SetPicture(Pcx1(4, 4, std::vector<std::uint8_t>(16, 1)));
  // 60 ms is longer than the GIF's frame delay, so an animation still running would have repainted
  // over the white by now.
  QTest::qWait(60);
  VERIFY_PIXEL(Grab(*box), 5, 5, QColor(Qt::white));
  // The first 200 bytes of a JPEG: recognised by its start, but cut short.
  box->SetPicture(Cut(Jpeg(Blocks()), 200));
  QVERIFY(!box->HasShownPicture());
  QVERIFY(AllBackground(Grab(*box)));
}

void PictureBoxTest::embeddedPicturesHaveTheirFormatsAndSizes() {
  // The not-found picture: baseline JFIF 1.01 at 96 dpi, three components, 255 x 153.
  const Bytes& jpeg = NotFoundPicture();
  QCOMPARE(jpeg.size(), std::size_t{6528});
  QCOMPARE(RecognisePictureFormat(jpeg), PictureFormat::Jpeg);
  QCOMPARE(Bytes(jpeg.begin() + 2, jpeg.begin() + 4), (Bytes{0xFF, 0xE0}));
  QCOMPARE(Bytes(jpeg.begin() + 6, jpeg.begin() + 11), (Bytes{'J', 'F', 'I', 'F', 0}));
  QCOMPARE(int(jpeg[11]), 1);  // major version
  QCOMPARE(int(jpeg[12]), 1);  // minor version
  QCOMPARE(int(jpeg[13]), 1);  // density in dots per inch
  QCOMPARE((jpeg[14] << 8) | jpeg[15], 96);
  QCOMPARE((jpeg[16] << 8) | jpeg[17], 96);
  bool sawFrame = false;
  // Walks the marker segments from offset 2. Each starts with FF and a marker, then a big-endian
  // length that counts its own two bytes, so the next segment starts 2 + length further on.
  for (std::size_t at = 2; at + 4 <= jpeg.size() && !sawFrame;) {
    QCOMPARE(int(jpeg[at]), 0xFF);
    const std::uint8_t marker = jpeg[at + 1];
    // C1 and C2 frame markers mean an extended or progressive JPEG.
    QVERIFY2(marker != 0xC2 && marker != 0xC1, "not baseline");
    const unsigned length = (jpeg[at + 2] << 8) | jpeg[at + 3];
    if (marker == 0xC0) {
      // The frame header holds the height, then the width, then the component count.
      QCOMPARE((jpeg[at + 5] << 8) | jpeg[at + 6], 153);
      QCOMPARE((jpeg[at + 7] << 8) | jpeg[at + 8], 255);
      QCOMPARE(int(jpeg[at + 9]), 3);
      sawFrame = true;
    }
    at += 2 + length;
  }
  QVERIFY(sawFrame);
  // Ends with the end-of-image marker.
  QCOMPARE(Bytes(jpeg.end() - 2, jpeg.end()), (Bytes{0xFF, 0xD9}));
  auto box = Box(PictureBox::Mode::Stretch, QSize(60, 60));
  box->SetPicture(jpeg);
  QVERIFY(box->HasShownPicture());

  // The two icons: seven 32-bit DIBs with masks, 48 32 16 256 24 64 128; the 128 is shown.
  for (const Bytes* ico : {&LinkIcon(), &ProgramIcon()}) {
    QCOMPARE(ico->size(), std::size_t{372526});
    QCOMPARE(RecognisePictureFormat(*ico), PictureFormat::Ico);
    // The image count word at offset 4.
    QCOMPARE(Word(*ico, 4), 7u);
    const unsigned sizes[] = {48, 32, 16, 256, 24, 64, 128};
    for (unsigned i = 0; i < 7; ++i) {
      const std::size_t entry = 6 + 16 * i;
      // Width and height are stored as one byte each, so 256 is written as 0, hence the & 0xFF.
      QCOMPARE(unsigned((*ico)[entry]), sizes[i] & 0xFF);
      QCOMPARE(unsigned((*ico)[entry + 1]), sizes[i] & 0xFF);
      QCOMPARE(Word(*ico, entry + 6), 32u);
      const std::size_t header = Dword(*ico, entry + 12);
      QCOMPARE(Dword(*ico, header), 40u);
      QCOMPARE(Dword(*ico, header + 4), sizes[i]);
      // The DIB height is doubled, to cover both the colour rows and the mask rows.
      QCOMPARE(Dword(*ico, header + 8), 2 * sizes[i]);
      QCOMPARE(Word(*ico, header + 14), 32u);
      // Entry size: 40 header bytes, 4 bytes per pixel, and mask rows padded to 32 bits. For 48:
      // 40 + 9216 + 2 x 4 x 48 = 9640.
      QCOMPARE(Dword(*ico, entry + 8), 40 + sizes[i] * sizes[i] * 4 + (sizes[i] + 31) / 32 * 4 * sizes[i]);
    }
    // Index 6 is the 128 entry, the one shown.
    QCOMPARE(ChooseIconImage(*ico), 6);
    QCOMPARE(IconFromIcoFile(*ico).availableSizes().size(), 7);
  }
  // Same size and layout, but different bytes.
  QVERIFY(LinkIcon() != ProgramIcon());
}

void PictureBoxTest::reportsLeftButtonPresses() {
  auto box = Box(PictureBox::Mode::Stretch, QSize(24, 24));
  QSignalSpy spy(box.get(), &PictureBox::LeftButtonPressed);
  // A left press counts even with Ctrl held; the right press does not count; so two signals are
  // expected.
  QTest::mousePress(box.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(3, 3));
  QTest::mousePress(box.get(), Qt::RightButton, {}, QPoint(3, 3));
  QTest::mousePress(box.get(), Qt::LeftButton, {}, QPoint(20, 20));
  QCOMPARE(spy.count(), 2);
}

}  // namespace brenvik

// Creates the QApplication the boxes need and runs every slot of the class.
QTEST_MAIN(brenvik::PictureBoxTest)
#include "picture_box_test.moc"
