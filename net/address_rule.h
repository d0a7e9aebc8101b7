// Which IP addresses are on the user's own side: loopback, private networks, link-local,
// unique-local and multicast. Downloads that a site steers (redirects, the pictures a page
// names) may not connect to these unless the configured origin is on one itself. Pure
// functions, callable from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace brenvik {

// `address` is 4 bytes (IPv4) or 16 bytes (IPv6), in network order. True for:
//   IPv4  0/8 (this network), 10/8, 100.64/10 (shared), 127/8, 169.254/16, 172.16/12,
//         192.168/16, 224/4 (multicast), 240/4 and the broadcast address;
//   IPv6  :: and ::1, fe80::/10 (link-local), fec0::/10 (old site-local), fc00::/7
//         (unique-local), ff00::/8 (multicast);
//   an IPv4 address embedded in IPv6 (mapped ::ffff:a.b.c.d, compatible ::a.b.c.d, NAT64
//         64:ff9b::a.b.c.d) by the rule for its IPv4 address.
// Any other length counts as local (refused).
[[nodiscard]] bool IsLocalNetworkAddress(const unsigned char* address, std::size_t length);

// The same for an address in text ("10.1.2.3", "::ffff:192.168.0.1"); nothing when the text
// is neither a dotted-quad IPv4 nor an IPv6 address.
[[nodiscard]] std::optional<bool> IsLocalNetworkAddress(std::string_view text);

// Whether `text` is an IPv6 address in its text form (no brackets, no zone).
[[nodiscard]] bool IsIpv6Address(std::string_view text);
// Whether `text` is an IPv4 address in dotted-quad form.
[[nodiscard]] bool IsIpv4Address(std::string_view text);

}  // namespace brenvik
