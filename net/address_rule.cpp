/*
 * Parses IPv4 and IPv6 text strictly into network-order bytes and classifies those bytes as local
 * or not. The text form of IsLocalNetworkAddress tries the dotted-quad parser first and the IPv6
 * parser second. It then applies the same IsLocalIpv4 or IsLocalIpv6 rule as the byte form.
 * IsLocalIpv6 checks the mapped, compatible and NAT64 prefixes first and judges the embedded IPv4
 * address by the IPv4 rule.
 */
#include "net/address_rule.h"

#include <array>
#include <cstdint>

namespace brenvik {
namespace {

using Ipv4 = std::array<unsigned char, 4>;
using Ipv6 = std::array<unsigned char, 16>;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four decimal parts of 0-255 without leading zeros, as inet_pton reads them.
std::optional<Ipv4> ParseIpv4(std::string_view text) {
  Ipv4 out{};
  std::size_t part = 0;
  std::size_t at = 0;
  while (true) {
    std::size_t digits = 0;
    int value = 0;
    // Reading stops after four digits, so a longer run is rejected by the digit count below
    // instead of letting value grow without bound.
    while (at < text.size() && IsDigit(text[at]) && digits < 4) {
      value = value * 10 + (text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || digits > 3 || value > 255) return std::nullopt;
    // A part of more than one digit may not begin with 0: "0" passes, while "01" and "00" fail.
    if (digits > 1 && text[at - digits] == '0') return std::nullopt;
    out[part++] = static_cast<unsigned char>(value);
    if (part == 4) break;
    if (at >= text.size() || text[at] != '.') return std::nullopt;
    ++at;
  }
  if (at != text.size()) return std::nullopt;
  return out;
}

// Groups of one to four hexadecimal digits, at most one "::", and an optional IPv4 tail in
// the last 32 bits.
std::optional<Ipv6> ParseIpv6(std::string_view text) {
  std::array<std::uint16_t, 8> groups{};
  std::size_t count = 0;
  std::optional<std::size_t> gap;  // where "::" stands
  std::size_t at = 0;
  if (text.substr(0, 2) == "::") {
    gap = 0;
    at = 2;
  } else if (!text.empty() && text[0] == ':') {
    return std::nullopt;
  }
  while (at < text.size()) {
    // An IPv4 tail: the last group holds a dot.
    const std::string_view rest = text.substr(at);
    if (rest.find(':') == std::string_view::npos && rest.find('.') != std::string_view::npos) {
      const std::optional<Ipv4> tail = ParseIpv4(rest);
      // The tail fills two groups, so at most six groups may come before it.
      if (!tail || count > 6) return std::nullopt;
      groups[count++] = static_cast<std::uint16_t>((*tail)[0] << 8 | (*tail)[1]);
      groups[count++] = static_cast<std::uint16_t>((*tail)[2] << 8 | (*tail)[3]);
      at = text.size();
      break;
    }
    std::size_t digits = 0;
    unsigned value = 0;
    while (at < text.size() && HexValue(text[at]) >= 0) {
      if (++digits > 4) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(HexValue(text[at]));
      ++at;
    }
    // Checking count == 8 refuses a ninth group before it would be written past the end of groups.
    if (digits == 0 || count == 8) return std::nullopt;
    groups[count++] = static_cast<std::uint16_t>(value);
    if (at == text.size()) break;
    if (text[at] != ':') return std::nullopt;
    ++at;
    if (at < text.size() && text[at] == ':') {
      if (gap) return std::nullopt;  // a second "::"
      gap = count;
      ++at;
    } else if (at == text.size()) {
      return std::nullopt;  // a single final colon
    }
  }
  // A "::" stands for at least one zero group, so with a gap at most seven groups are allowed, and
  // without one exactly eight are needed. "::" alone gives count 0 and all zeros.
  if (gap ? count > 7 : count != 8) return std::nullopt;
  Ipv6 out{};
  const std::size_t shift = 8 - count;
  for (std::size_t i = 0; i < count; ++i) {
    // Groups from the gap on move right by 8 - count slots. Example "1::2": groups are [1, 2], gap
    // is 1 and shift is 6, so 1 goes to slot 0 and 2 to slot 7, giving bytes 00 01, then zeros,
    // then 00 02.
    const std::size_t slot = gap && i >= *gap ? i + shift : i;
    out[2 * slot] = static_cast<unsigned char>(groups[i] >> 8);
    out[2 * slot + 1] = static_cast<unsigned char>(groups[i] & 0xFF);
  }
  return out;
}

bool IsLocalIpv4(const unsigned char* a) {
  switch (a[0]) {
    case 0:    // "this network"; 0.0.0.0 reaches the machine itself
    case 10:   // private
    case 127:  // loopback
      return true;
    case 100:
      // Masking with 0xC0 and comparing with 64 holds for second bytes 64 to 127.
      return (a[1] & 0xC0) == 64;  // 100.64/10, shared address space behind a carrier's NAT
    case 169:
      return a[1] == 254;  // link-local
    case 172:
      return (a[1] & 0xF0) == 16;  // 172.16/12
    case 192:
      return a[1] == 168;  // 192.168/16
    default:
      return a[0] >= 224;  // multicast 224/4, reserved 240/4, broadcast
  }
}

bool IsLocalIpv6(const unsigned char* a) {
  bool zeroHead = true;  // the first 80 bits
  for (int i = 0; i < 10; ++i) zeroHead = zeroHead && a[i] == 0;
  if (zeroHead && a[10] == 0xFF && a[11] == 0xFF) return IsLocalIpv4(a + 12);  // ::ffff:a.b.c.d
  if (zeroHead && a[10] == 0 && a[11] == 0) {
    // :: and ::1, and the old compatible form ::a.b.c.d by its IPv4 address.
    return IsLocalIpv4(a + 12) || (a[12] == 0 && a[13] == 0 && a[14] == 0);
  }
  static constexpr unsigned char kNat64[12] = {0x00, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};
  bool nat64 = true;
  // This matches the twelve-byte 64:ff9b::/96 prefix and leaves the last four bytes as the IPv4
  // address.
  for (int i = 0; i < 12; ++i) nat64 = nat64 && a[i] == kNat64[i];
  if (nat64) return IsLocalIpv4(a + 12);
  if (a[0] == 0xFF) return true;                   // multicast
  if ((a[0] & 0xFE) == 0xFC) return true;          // unique-local fc00::/7
  if (a[0] == 0xFE && (a[1] & 0xC0) == 0x80) return true;  // link-local fe80::/10
  if (a[0] == 0xFE && (a[1] & 0xC0) == 0xC0) return true;  // site-local fec0::/10
  return false;
}

}  // namespace

bool IsLocalNetworkAddress(const unsigned char* address, std::size_t length) {
  if (length == 4) return IsLocalIpv4(address);
  if (length == 16) return IsLocalIpv6(address);
  return true;
}

std::optional<bool> IsLocalNetworkAddress(std::string_view text) {
  if (const auto v4 = ParseIpv4(text)) return IsLocalIpv4(v4->data());
  if (const auto v6 = ParseIpv6(text)) return IsLocalIpv6(v6->data());
  return std::nullopt;
}

bool IsIpv6Address(std::string_view text) { return ParseIpv6(text).has_value(); }
bool IsIpv4Address(std::string_view text) { return ParseIpv4(text).has_value(); }

}  // namespace brenvik
