/*
 * Keeps one process-wide translation function pointer in an atomic and fills numbered places in a
 * pattern. MessageText reads the pointer on each call, translates the English text when a
 * translation is installed, and then hands the result to FillPlaces.
 */
#include "lookup/message_text.h"

#include <atomic>

namespace brenvik {
namespace {

std::atomic<MessageTranslation> installed{nullptr};

}  // namespace

void SetMessageTranslation(MessageTranslation translation) { installed.store(translation); }

std::string MessageText(std::string_view english, std::initializer_list<std::string_view> values) {
  const MessageTranslation translation = installed.load();
  return FillPlaces(translation != nullptr ? translation(english) : english, values);
}

std::string FillPlaces(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A place is exactly three bytes: '{', one digit from 1 to 9, and '}'. With values {"a","b"},
    // "{2}" becomes index 1 and gives "b". "{2}" with only one value is copied byte by byte, and
    // so is "{10}", because its third byte is not '}'.
    const bool place = pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 1] >= '1' &&
                       pattern[i + 1] <= '9' && pattern[i + 2] == '}';
    const std::size_t index = place ? static_cast<std::size_t>(pattern[i + 1] - '1') : 0;
    if (place && index < values.size()) {
      out += values.begin()[index];
      i += 2;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace brenvik
