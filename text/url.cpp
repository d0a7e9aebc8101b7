#include "text/url.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/codepage.h"
#include "text/codepage_detail.h"

namespace brenvik {
namespace {

// Digit values as the decoder reads them: 0-15 for hexadecimal digits of either case, -2 for
// every other byte. (A byte past the end of the text counts 0; the caller handles that.)
constexpr std::array<int, 256> MakeDigitTable() {
  std::array<int, 256> table{};
  for (int& value : table) value = -2;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = c - '0';
  for (int c = 'A'; c <= 'F'; ++c) table[static_cast<std::size_t>(c)] = c - 'A' + 10;
  for (int c = 'a'; c <= 'f'; ++c) table[static_cast<std::size_t>(c)] = c - 'a' + 10;
  return table;
}
constexpr std::array<int, 256> kDigitValue = MakeDigitTable();

constexpr bool IsKept(unsigned char b) {
  return b == '-' || b == '.' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// The value of the escape whose "%" is at `i`: the two bytes after it whatever they are, a
// byte past the end counting 0.
unsigned char EscapeValue(const unsigned char* p, std::size_t i, std::size_t n) {
  const int high = i + 1 < n ? kDigitValue[p[i + 1]] : 0;
  const int low = i + 2 < n ? kDigitValue[p[i + 2]] : 0;
  return static_cast<unsigned char>((16 * high + low) & 0xFF);
}

// The characters of a byte string read as GBK, counted the way the code-page conversion
// counts them to size its buffer: a lead byte 81-FE takes a following trail byte (40-7E,
// 80-FE) into one character, every other byte is a character of its own.
class GbkReading {
 public:
  void Ascii(unsigned char first, std::size_t count) {
    if (lead_) {
      lead_ = false;
      chars_ += first >= 0x40 && first != 0x7F ? 1 : 2;  // a trail byte, or a lone lead and a byte of its own
      --count;
    }
    chars_ += count;
  }
  void High(unsigned char b) {
    if (lead_) {
      lead_ = false;
      chars_ += b == 0xFF ? 2 : 1;
    } else if (b >= 0x81 && b <= 0xFE) {
      lead_ = true;
    } else {
      ++chars_;
    }
  }
  // Sequences of three bytes 81-FE each (three-byte UTF-8 sequences without the byte 80):
  // they pair up with each other and with a lead before them.
  void LeadsAndTrails3(std::size_t sequences = 1) {
    chars_ += sequences + (lead_ ? (sequences + 1) / 2 : sequences / 2);
    lead_ = lead_ != ((sequences & 1) != 0);
  }
  // The bytes of a three-byte UTF-8 sequence.
  void Sequence3(unsigned char c0, unsigned char c1, unsigned char c2) {
    if (c1 != 0x80 && c2 != 0x80) {
      LeadsAndTrails3();
    } else {
      High(c0);
      High(c1);
      High(c2);
    }
  }
  // The units the buffer has room for: every character and the terminator.
  [[nodiscard]] std::size_t Room() const { return chars_ + (lead_ ? 1 : 0) + 1; }

 private:
  bool lead_ = false;
  std::size_t chars_ = 0;
};

// Bytes 01-7F but "%": copied as they are, 1 unit and 1 GBK character each.
constexpr bool Plain(unsigned char b) { return b != 0 && b != '%' && b < 0x80; }

// The first byte at or after `at` and before `end` that is not Plain, or `end`.
std::size_t PlainEnd(const unsigned char* p, std::size_t at, std::size_t end) {
#if defined(__SSE2__)
  const __m128i percent = _mm_set1_epi8('%');
  const __m128i zero = _mm_setzero_si128();
  for (; at + 16 <= end; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const int stop = _mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, percent)) |
                     _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero));
    if (stop != 0) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(stop)));
  }
#endif
  while (at < end && Plain(p[at])) ++at;
  return at;
}

// Percent-decoding, reading the result as UTF-8 and converting it to GBK in one pass over
// the text. Runs of plain ASCII are copied sixteen bytes at a time, runs of well-formed
// sequences of raw bytes are read in a loop of their own, and anything else (escapes,
// ill-formed UTF-8) byte by decoded byte. The decoded text ends at its first zero byte, as a
// Text does. Ill-formed UTF-8 is read as the conversion reads it: each maximal ill-formed
// part (a lead byte and the continuation bytes that still fit it, or a lone byte) is one
// U+FFFD.
//
// The conversion's UTF-16 buffer is sized by the GBK reading of the same bytes; well-formed
// UTF-8 always fits it, but ill-formed input that needs more units than that reading has
// characters is cut after the units that fit. So the GBK reading is counted only from the
// first ill-formed part on (the bytes before it counted then, once). Only the end of the text
// tells whether the cut applies and where, so the pass notes now and then where it stands
// (between two characters: input offset, units, output bytes); when the cut applies, the
// output is taken back to the last note before it and the text decoded again from there up
// to the last unit that fits.
class Utf8PageDecoder {
 public:
  explicit Utf8PageDecoder(Text& out)
      : out_(out),
        codes_(detail::GbkCodes::ForThread()),
        bmp_(codes_.Bmp()),
        replacement_(codes_.Code(0xFFFD)) {}

  void Decode(std::string_view text) {
    p_ = reinterpret_cast<const unsigned char*>(text.data());
    n_ = text.size();
    out_.clear();
    out_.reserve(n_);  // a code point never takes more GBK bytes than UTF-8 bytes
    Run();
    if (counting_ && units_ > reading_.Room()) CutAfter(reading_.Room());
  }

 private:
  static constexpr std::size_t kBuffer = 16 * 1024;
  static constexpr std::size_t kNoteEvery = 2 * 1024;  // units

  struct Note {
    std::size_t at;     // input offset of the next character
    std::size_t units;  // units before it
    std::size_t bytes;  // output bytes before it
  };

  void Run() {
    while (i_ < n_ && units_ < limit_) {
      if (counting_) {
        FastRun<true>();
      } else {
        FastRun<false>();
      }
      if (i_ >= n_ || p_[i_] == 0 || units_ >= limit_) break;
      DecodedSequence();
    }
    Flush();
  }

  // The output of the first `room` units: the same bytes as far as the last note at or
  // before them, then the rest decoded again.
  void CutAfter(std::size_t room) {
    auto note = std::upper_bound(notes_.begin(), notes_.end(), room,
                                 [](std::size_t units, const Note& n) { return units < n.units; });
    --note;  // the first note is at the start, before any unit
    out_.resize(note->bytes);
    i_ = note->at;
    units_ = note->units;
    limit_ = room;
    nextNote_ = static_cast<std::size_t>(-1);
    Run();
  }

  // The kept GBK code of a well-formed three-byte sequence, or 0 for anything else (not
  // such a sequence, or a code point that DecodedSequence has to convert).
  [[gnu::always_inline]] std::uint16_t Code3(unsigned char c0, unsigned char c1, unsigned char c2,
                                             const std::uint16_t* bmp) {
    const auto cp = static_cast<char32_t>((c0 & 0x0F) << 12 | (c1 & 0x3F) << 6 | (c2 & 0x3F));
    // A lead E0-EF, two continuation bytes, no overlong form, no surrogate.
    const bool bad = (((c0 & 0xF0) | (c1 & 0xC0) >> 4 | (c2 & 0xC0) >> 6) != 0xEA) | (cp < 0x800) |
                     ((cp & 0xF800) == 0xD800);
    if (bad) return 0;
    std::uint16_t code = bmp[cp];
    if (code == 0) code = codes_.Code(cp);
    return code < detail::GbkCodes::kNotKept ? code : 0;
  }

#if defined(__SSE2__)
  // Four well-formed three-byte sequences at `s` (16 bytes readable) whose codes are all two
  // bytes the table holds: their eight GBK bytes as they are stored; 0 for anything else.
  [[gnu::always_inline]] static std::uint64_t Codes3x4(const unsigned char* s, const std::uint16_t* bmp) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i mask = _mm_setr_epi8(-16, -64, -64, -16, -64, -64, -16, -64, -64, -16, -64, -64, 0, 0, 0, 0);
    const __m128i want = _mm_setr_epi8(-32, -128, -128, -32, -128, -128, -32, -128, -128, -32, -128, -128, 0, 0, 0, 0);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, mask), want)) != 0xFFFF) return 0;
    // Each sequence in a 32-bit lane of its own (lead, continuation, continuation, any byte),
    // then its code point: no overlong form, no surrogate.
    std::uint32_t w[4];
    for (int k = 0; k < 4; ++k) std::memcpy(&w[k], s + 3 * k, 4);
    const __m128i x = _mm_setr_epi32(static_cast<int>(w[0]), static_cast<int>(w[1]), static_cast<int>(w[2]),
                                     static_cast<int>(w[3]));
    const __m128i cp = _mm_or_si128(
        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(x, _mm_set1_epi32(0x0F)), 12),
                     _mm_srli_epi32(_mm_and_si128(x, _mm_set1_epi32(0x3F00)), 2)),
        _mm_and_si128(_mm_srli_epi32(x, 16), _mm_set1_epi32(0x3F)));
    const __m128i fine = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(cp, _mm_set1_epi32(0xF800)), _mm_set1_epi32(0xD800)),
                                          _mm_cmpgt_epi32(cp, _mm_set1_epi32(0x7FF)));
    if (_mm_movemask_epi8(fine) != 0xFFFF) return 0;
    // Their codes: each two bytes (so not 0, not learnt yet), lead byte first.
    const std::uint64_t codes = std::uint64_t{bmp[_mm_extract_epi16(cp, 0)]} |
                                std::uint64_t{bmp[_mm_extract_epi16(cp, 2)]} << 16 |
                                std::uint64_t{bmp[_mm_extract_epi16(cp, 4)]} << 32 |
                                std::uint64_t{bmp[_mm_extract_epi16(cp, 6)]} << 48;
    const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&codes));
    const __m128i biased = _mm_xor_si128(c, _mm_set1_epi16(-0x8000));  // unsigned order as signed
    const __m128i two = _mm_and_si128(_mm_cmpgt_epi16(biased, _mm_set1_epi16(0x100 - 0x8000 - 1)),
                                      _mm_cmpgt_epi16(_mm_set1_epi16(detail::GbkCodes::kNotKept - 0x8000), biased));
    if ((_mm_movemask_epi8(two) & 0xFF) != 0xFF) return 0;
    std::uint64_t packed = 0;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&packed), _mm_or_si128(_mm_slli_epi16(c, 8), _mm_srli_epi16(c, 8)));
    return packed;
  }
#endif

  // A kept code into the buffer at `used`, which has room for it; the buffer's new fill.
  [[gnu::always_inline]] std::size_t PutCode(std::uint16_t code, std::size_t used) {
    gbk_[used] = static_cast<char>(code >> 8);  // overwritten by the one byte of a short code
    gbk_[used + (code >= 0x100 ? 1 : 0)] = static_cast<char>(code & 0xFF);
    return used + (code >= 0x100 ? 2 : 1);
  }

  // The common characters of a page, as many as follow one another: runs of plain ASCII
  // (sixteen bytes at a time), the escapes that make one character by themselves, and
  // well-formed raw two- and three-byte sequences. Returns at anything else, which
  // DecodedSequence reads. The state lives in locals here: the output buffer holds chars,
  // which may alias any member, so members would be read again after every byte written.
  template <bool kCounting>
  void FastRun() {
    const unsigned char* const p = p_;
    const std::size_t n = n_;
    const std::size_t limit = limit_;
    const std::uint16_t* const bmp = bmp_;
    std::size_t i = i_;
    std::size_t units = units_;
    std::size_t used = used_;
    std::size_t nextNote = nextNote_;
    GbkReading reading = reading_;
    for (;;) {
      if (used > kBuffer - 16) {
        out_.append(gbk_, used);
        used = 0;
      }
      if (units >= nextNote) {
        notes_.push_back({i, units, out_.size() + used});
        nextNote = units + kNoteEvery;
      }
      if (i >= n || units >= limit) break;
      const unsigned char c = p[i];
      if (c >= 0x80) {
        std::uint16_t code = 0;
        if ((c & 0xF0) == 0xE0) {
          // A run of three-byte sequences (most of a Chinese text) in a loop of its own, bounded
          // so that it needs no other check: the text's end, the unit limit, the buffer's room
          // and the next note.
          std::size_t count = std::min({(n - i) / 3, limit - units, (kBuffer - used) / 2, nextNote - units});
          // Counted at the end: a run without the byte 80 is leads and trails all through.
          const std::size_t first = i;
          bool has80 = false;
#if defined(__SSE2__)
          // Four at a time while all four are two-byte codes the table holds.
          for (; count >= 4 && i + 16 <= n; count -= 4) {
            const std::uint64_t packed = Codes3x4(p + i, bmp);
            if (packed == 0) break;
            std::memcpy(gbk_ + used, &packed, 8);
            if constexpr (kCounting) {
              const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
              has80 |= (_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0x80)))) & 0xFFF) != 0;
            }
            used += 8;
            i += 12;
          }
#endif
          for (; count > 0; --count) {
            const std::uint16_t code3 = Code3(p[i], p[i + 1], p[i + 2], bmp);
            if (code3 == 0) break;
            if constexpr (kCounting) has80 |= (p[i + 1] == 0x80) | (p[i + 2] == 0x80);
            used = PutCode(code3, used);
            i += 3;
          }
          if (i == first) break;
          if constexpr (kCounting) {
            if (has80) {
              for (std::size_t at = first; at < i; at += 3) reading.Sequence3(p[at], p[at + 1], p[at + 2]);
            } else {
              reading.LeadsAndTrails3((i - first) / 3);
            }
          }
          units += (i - first) / 3;
          continue;
        }
        if (c >= 0xC2 && c <= 0xDF && i + 1 < n) {
          const unsigned char c1 = p[i + 1];
          if ((c1 & 0xC0) != 0x80) break;
          const auto cp = static_cast<char32_t>((c & 0x1F) << 6 | (c1 & 0x3F));
          code = bmp[cp];
          if (code == 0) code = codes_.Code(cp);
          if (code >= detail::GbkCodes::kNotKept) break;
          if constexpr (kCounting) {
            reading.High(c);
            reading.High(c1);
          }
          i += 2;
        } else {
          break;
        }
        used = PutCode(code, used);
        ++units;
        continue;
      }
      if (c == '%') {
        // An escape that is a character by itself: worth 0 (nothing), an ASCII byte, or a
        // byte 80-FF followed by a plain byte, which no UTF-8 sequence continues with (the
        // "%</" of "52.3%</td>"): one U+FFFD. The first such U+FFFD is left to
        // DecodedSequence, which starts the counting.
        const unsigned char value = EscapeValue(p, i, n);
        if (value >= 0x80 && i + 8 < n && p[i + 3] == '%' && p[i + 6] == '%') {
          // Three escapes that make a three-byte sequence (an address's Chinese text).
          const unsigned char v1 = EscapeValue(p, i + 3, n);
          const unsigned char v2 = EscapeValue(p, i + 6, n);
          const std::uint16_t code3 = Code3(value, v1, v2, bmp);
          if (code3 == 0) break;
          if constexpr (kCounting) reading.Sequence3(value, v1, v2);
          used = PutCode(code3, used);
          ++units;
          i += 9;
          continue;
        }
        if (value >= 0x80) {
          if (!kCounting || i + 3 >= n || !Plain(p[i + 3]) || replacement_ >= 0x100) break;
          reading.High(value);
          gbk_[used++] = static_cast<char>(replacement_);
          ++units;
        } else if (value != 0) {
          if constexpr (kCounting) reading.Ascii(value, 1);
          gbk_[used++] = static_cast<char>(value);
          ++units;
        }
        i = std::min(i + 3, n);
        continue;
      }
      if (c == 0) break;
      // A run of plain bytes, no further than the unit limit. With SSE2 the escapes that
      // make one U+FFFD between plain bytes (a rate's "%</") are read without leaving it.
      std::size_t start = i;
      std::size_t end = limit - units < n - i ? i + (limit - units) : n;
#if defined(__SSE2__)
      const __m128i percent = _mm_set1_epi8('%');
      const __m128i zero = _mm_setzero_si128();
      while (i + 16 <= end) {
        if (used > kBuffer - 16) {
          out_.append(gbk_, used);
          used = 0;
        }
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(gbk_ + used), v);
        const int stop = _mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, percent)) |
                         _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero));
        if (stop == 0) {
          used += 16;
          i += 16;
          continue;
        }
        const auto k = static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(stop)));
        used += k;
        i += k;
        if (!kCounting || p[i] != '%' || i + 3 >= n || !Plain(p[i + 3]) || replacement_ >= 0x100) break;
        const unsigned char value = EscapeValue(p, i, n);
        if (value < 0x80) break;
        if constexpr (kCounting) reading.Ascii(p[start], i - start);  // the run so far, never empty
        units += i - start + 1;
        reading.High(value);
        gbk_[used++] = static_cast<char>(replacement_);
        i += 3;
        start = i;
        end = limit - units < n - i ? i + (limit - units) : n;  // i itself once the limit is reached
      }
#endif
      while (i < end && Plain(p[i])) {
        if (used == kBuffer) {
          out_.append(gbk_, used);
          used = 0;
        }
        gbk_[used++] = static_cast<char>(p[i++]);
      }
      if (i != start) {
        if constexpr (kCounting) reading.Ascii(p[start], i - start);
        units += i - start;
      }
    }
    i_ = i;
    units_ = units;
    used_ = used;
    nextNote_ = nextNote;
    reading_ = reading;
  }

  // The decoded byte at `at` (escapes worth 0 append nothing), or -1 at the end of the
  // text; `after` is where the next one begins.
  int Peek(std::size_t at, std::size_t& after) const {
    while (at < n_) {
      const unsigned char c = p_[at];
      if (c == 0) break;
      if (c != '%') {
        after = at + 1;
        return c;
      }
      const unsigned char value = EscapeValue(p_, at, n_);
      at += 3;
      if (value != 0) {
        after = at;
        return value;
      }
    }
    after = n_;
    return -1;
  }

  // One character read byte by decoded byte: an escaped byte, a sequence with escapes in
  // it, one that is not well-formed.
  void DecodedSequence() {
    std::size_t after = 0;
    const int lead = Peek(i_, after);
    i_ = after;
    if (lead < 0) return;
    if (lead < 0x80) {
      Put(static_cast<char32_t>(lead));
      if (counting_) reading_.Ascii(static_cast<unsigned char>(lead), 1);
      ++units_;
      return;
    }
    // The well-formed sequences: the first continuation byte's range depends on the lead
    // (no overlong forms, no surrogates, nothing above U+10FFFF).
    int more = -1;  // not a lead byte
    char32_t cp = 0;
    int low = 0x80;
    int high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
      cp = static_cast<char32_t>(lead & 0x1F);
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      cp = static_cast<char32_t>(lead & 0x0F);
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      cp = static_cast<char32_t>(lead & 0x07);
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (counting_) reading_.High(static_cast<unsigned char>(lead));
    for (; more > 0; --more) {
      const int c = Peek(i_, after);
      if (c < low || c > high) break;  // not taken: it begins what comes next
      i_ = after;
      if (counting_) reading_.High(static_cast<unsigned char>(c));
      cp = (cp << 6) | static_cast<char32_t>(c & 0x3F);
      low = 0x80;
      high = 0xBF;
    }
    if (more != 0) {
      cp = 0xFFFD;
      if (!counting_) CountFromStart();
    }
    if (cp >= 0x10000 && units_ + 2 > limit_) {
      // The cut falls between the two units of a supplementary character: its lead
      // surrogate alone is converted.
      ++units_;
      PutRest(0xD800 + ((cp - 0x10000) >> 10), detail::GbkCodes::kNotKept);
      return;
    }
    units_ += cp >= 0x10000 ? 2 : 1;
    Put(cp);
  }

  // The GBK reading of the decoded bytes before i_, from then on counted as they come.
  [[gnu::noinline]] void CountFromStart() {
    counting_ = true;
    for (std::size_t at = 0; at < i_;) {
      const std::size_t plain = PlainEnd(p_, at, i_);
      if (plain != at) {
        reading_.Ascii(p_[at], plain - at);
        at = plain;
        continue;
      }
      std::size_t after = 0;
      const int c = Peek(at, after);  // no zero byte comes before i_
      at = after;
      if (c < 0) break;
      if (c < 0x80) {
        reading_.Ascii(static_cast<unsigned char>(c), 1);
      } else {
        reading_.High(static_cast<unsigned char>(c));
      }
    }
  }

  // The common case inline: a kept code and room for it.
  [[gnu::always_inline]] void Put(char32_t cp) {
    const std::uint16_t code = cp < 0x80 ? static_cast<std::uint16_t>(cp) : codes_.Code(cp);
    if (used_ + 2 <= kBuffer && code < detail::GbkCodes::kNotKept) {
      gbk_[used_] = static_cast<char>(code >> 8);  // overwritten by the one byte of a short code
      gbk_[used_ + (code >= 0x100 ? 1 : 0)] = static_cast<char>(code & 0xFF);
      used_ += code >= 0x100 ? 2 : 1;
      return;
    }
    PutRest(cp, code);
  }

  [[gnu::noinline]] void PutRest(char32_t cp, std::uint16_t code) {
    Flush();
    if (code < 0x100) {
      gbk_[used_++] = static_cast<char>(code);
    } else if (code < detail::GbkCodes::kNotKept) {
      gbk_[used_++] = static_cast<char>(code >> 8);
      gbk_[used_++] = static_cast<char>(code & 0xFF);
    } else if (code == detail::GbkCodes::kNotKept) {
      out_ += codes_.Converted(cp);
    }
  }

  void Flush() {
    out_.append(gbk_, used_);
    used_ = 0;
  }

  Text& out_;
  detail::GbkCodes& codes_;
  const std::uint16_t* const bmp_;  // the codes' table of the Basic Multilingual Plane
  const std::uint16_t replacement_;  // the code of U+FFFD
  const unsigned char* p_ = nullptr;
  std::size_t n_ = 0;
  std::size_t i_ = 0;
  bool counting_ = false;  // the GBK reading is counted: an ill-formed part came
  GbkReading reading_;
  std::size_t units_ = 0;  // UTF-16 units of the UTF-8 reading
  std::size_t limit_ = static_cast<std::size_t>(-1);  // units the output may hold
  std::vector<Note> notes_;
  std::size_t nextNote_ = 0;
  char gbk_[kBuffer];  // GBK not yet appended to the result
  std::size_t used_ = 0;
};

}  // namespace

Text UrlEncode(const Text& text, bool keepUnreserved, bool asUtf8) {
  if (text.empty()) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  const Text source = asUtf8 ? AnsiToUtf8(text) : text;
  Text out;
  out.reserve(source.size() * 3);
  for (const char ch : source) {
    const auto b = static_cast<unsigned char>(ch);
    if (keepUnreserved && IsKept(b)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
  return out;
}

namespace {

void DecodeFromUtf8(std::string_view text, Text& out) { Utf8PageDecoder(out).Decode(text); }

}  // namespace

namespace detail {

void UrlDecodeBytesFromUtf8(const Bytes& bytes, Text& out) {
  const auto* data = reinterpret_cast<const char*>(bytes.data());
  const void* zero = bytes.empty() ? nullptr : std::memchr(data, 0, bytes.size());
  DecodeFromUtf8(
      std::string_view(data, zero == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(zero) - data)),
      out);
}

}  // namespace detail

Text UrlDecode(const Text& text, bool fromUtf8) {
  if (fromUtf8) {
    Text out;
    DecodeFromUtf8(text, out);
    return out;
  }
  const std::size_t n = text.size();
  const char* data = text.data();
  Text out;
  out.resize(n);  // decoding never lengthens the text
  char* dst = out.data();
  std::size_t i = 0;
  while (i < n) {
    // Copy the run up to the next "%" in one go.
    const void* hit = std::memchr(data + i, '%', n - i);
    const std::size_t stop = hit == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    std::memcpy(dst, data + i, stop - i);
    dst += stop - i;
    i = stop;
    if (i >= n) break;
    const int high = i + 1 < n ? kDigitValue[static_cast<unsigned char>(data[i + 1])] : 0;
    const int low = i + 2 < n ? kDigitValue[static_cast<unsigned char>(data[i + 2])] : 0;
    const auto value = static_cast<unsigned char>((16 * high + low) & 0xFF);
    if (value != 0) *dst++ = static_cast<char>(value);
    i += 3;
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return out;
}

}  // namespace brenvik
