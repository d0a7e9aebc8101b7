// Whether this build runs under AddressSanitizer or ThreadSanitizer (GCC's macros, clang's
// feature test), and what the tests' time bounds allow for it: a sanitizer slows every step
// down, so there a bound only keeps its order of magnitude. Memory figures mean nothing
// there either: the sanitizer holds freed memory back on purpose.
#pragma once

namespace brenvik::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// The factor the tests' time bounds are multiplied by.
inline constexpr int kSlowdown = kSanitized ? 10 : 1;

}  // namespace brenvik::testing
