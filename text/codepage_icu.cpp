// The code-page conversions on ICU's converters (Linux). GBK is ICU's "windows-936" table,
// Windows code page 936.
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/ustring.h>

#include "text/codepage.h"
#include "text/codepage_platform.h"

namespace brenvik {
namespace {

// Every character GBK lacks, and every unpaired surrogate, becomes one "?". ICU's own
// substitute callback would drop the default-ignorable ones (U+00AD, U+200B, U+FEFF, the
// variation selectors ...) without a trace; a name holding a zero-width space keeps a "?"
// where it stood.
void QuestionMarkForEveryCharacter(const void* /*context*/, UConverterFromUnicodeArgs* args,
                                   const UChar* /*units*/, int32_t /*length*/, UChar32 /*codePoint*/,
                                   UConverterCallbackReason reason, UErrorCode* status) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
  *status = U_ZERO_ERROR;
  ucnv_cbFromUWriteBytes(args, "?", 1, 0, status);
}

// One pair of converters per thread, opened on first use and kept: opening an ICU
// converter costs far more than a short conversion.
class Converters {
 public:
  Converters() {
    UErrorCode status = U_ZERO_ERROR;
    gbk_ = ucnv_open("windows-936", &status);
    if (U_SUCCESS(status)) {
      status = U_ZERO_ERROR;
      ucnv_setSubstChars(gbk_, "?", 1, &status);
      status = U_ZERO_ERROR;
      ucnv_setFromUCallBack(gbk_, QuestionMarkForEveryCharacter, nullptr, nullptr, nullptr, &status);
    }
    status = U_ZERO_ERROR;
    utf8_ = ucnv_open("UTF-8", &status);
  }
  ~Converters() {
    if (gbk_ != nullptr) ucnv_close(gbk_);
    if (utf8_ != nullptr) ucnv_close(utf8_);
  }
  Converters(const Converters&) = delete;
  Converters& operator=(const Converters&) = delete;

  UConverter* For(int codePage) const { return codePage == kCodePageUtf8 ? utf8_ : gbk_; }

 private:
  UConverter* gbk_ = nullptr;
  UConverter* utf8_ = nullptr;
};

// ucnv_fromUChars and ucnv_toUChars reset the direction they convert in before they start,
// so a converter needs no reset of ours between conversions.
UConverter* ConverterFor(int codePage) {
  thread_local Converters converters;
  return converters.For(codePage);
}

// The UTF-16 units of `bytes` read in `codePage`; no terminator.
std::u16string Decode(std::string_view bytes, int codePage, int32_t* substitutions) {
  std::u16string out;
  if (substitutions != nullptr) *substitutions = 0;
  if (bytes.empty()) return out;
  if (codePage == kCodePageUtf8) {
    // ICU's own UTF-8 reader: each ill-formed sequence becomes one U+FFFD.
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    out.resize(bytes.size());  // UTF-8 never needs more units than bytes
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, bytes.data(),
                         static_cast<int32_t>(bytes.size()), 0xFFFD, substitutions, &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return out;
  }
  UConverter* conv = ConverterFor(codePage);
  if (conv == nullptr) return out;
  out.resize(bytes.size());  // a GBK reading never needs more units than bytes
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucnv_toUChars(conv, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                       static_cast<int32_t>(bytes.size()), &status);
  out.resize(U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING ? static_cast<std::size_t>(length) : 0);
  return out;
}

// `units` in `codePage`; what a code page lacks becomes its substitute ("?" for GBK).
std::string Encode(std::u16string_view units, int codePage) {
  std::string out;
  if (units.empty()) return out;
  UConverter* conv = ConverterFor(codePage);
  if (conv == nullptr) return out;
  // At most two bytes a unit in GBK, three in UTF-8; ask ICU for the size if that is ever wrong.
  out.resize(units.size() * (codePage == kCodePageUtf8 ? 3 : 2) + 1);
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()), units.data(),
                                   static_cast<int32_t>(units.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<std::size_t>(length) + 1);
    status = U_ZERO_ERROR;
    length = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()), units.data(),
                             static_cast<int32_t>(units.size()), &status);
  }
  out.resize(U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING ? static_cast<std::size_t>(length) : 0);
  return out;
}

bool IsCombiningMark(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0; }

}  // namespace

namespace codepage {

std::u16string ComposeMarks(std::u16string_view units) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || nfc == nullptr) return std::u16string(units);
  const icu::UnicodeString source(false, units.data(), static_cast<int32_t>(units.size()));  // read-only alias
  // Every mark that composes with something is a "maybe" of NFC's quick check, so a text
  // that passes it whole has nothing to compose.
  const int32_t done = nfc->spanQuickCheckYes(source, status);
  if (U_FAILURE(status) || done == source.length()) return std::u16string(units);

  std::u16string out(units.substr(0, static_cast<std::size_t>(done)));
  out.reserve(units.size());
  UChar32 last = U_SENTINEL;  // the last character written: the base a mark may compose with
  std::size_t lastStart = out.size();
  if (done > 0) {
    int32_t at = done;
    U16_PREV(out.data(), 0, at, last);
    lastStart = static_cast<std::size_t>(at);
  }
  const auto length = static_cast<int32_t>(units.size());
  for (int32_t i = done; i < length;) {
    UChar32 c = 0;
    U16_NEXT(units.data(), i, length, c);
    if (last != U_SENTINEL && IsCombiningMark(c)) {
      const UChar32 composite = nfc->composePair(last, c);
      if (composite >= 0) {
        out.resize(lastStart);
        c = composite;
      }
    }
    last = c;
    lastStart = out.size();
    if (U_IS_BMP(c)) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      out.push_back(U16_LEAD(c));
      out.push_back(U16_TRAIL(c));
    }
  }
  return out;
}

std::u16string DecodeGbk(std::string_view bytes) { return Decode(bytes, kCodePageGbk, nullptr); }

std::optional<std::u16string> DecodeSystemAnsi(std::string_view) { return std::nullopt; }

std::u16string DecodeUtf8(std::string_view bytes, std::int32_t* substitutions) {
  return Decode(bytes, kCodePageUtf8, substitutions);
}

std::string EncodeGbk(std::u16string_view units) { return Encode(units, kCodePageGbk); }

std::string EncodeUtf8(std::u16string_view units) { return Encode(units, kCodePageUtf8); }

}  // namespace codepage
}  // namespace brenvik
