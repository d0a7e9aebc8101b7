// The local-network rule over a table of addresses: each range at its edges, in IPv4, IPv6
// and IPv4 embedded in IPv6, and the text forms that are no address at all.
#include "net/address_rule.h"

#include <gtest/gtest.h>

namespace brenvik {
namespace {

TEST(AddressRule, EachRangeAtItsEdges) {
  struct Case {
    const char* address;
    bool local;
  } cases[] = {
      // IPv4
      {"0.0.0.0", true},            // this network: reaches the machine itself
      {"0.255.255.255", true},
      {"1.0.0.0", false},
      {"9.255.255.255", false},
      {"10.0.0.0", true},
      {"10.255.255.255", true},
      {"11.0.0.0", false},
      {"100.63.255.255", false},
      {"100.64.0.0", true},         // shared (carrier NAT)
      {"100.127.255.255", true},
      {"100.128.0.0", false},
      {"126.255.255.255", false},
      {"127.0.0.1", true},
      {"127.255.255.254", true},
      {"128.0.0.0", false},
      {"169.253.255.255", false},
      {"169.254.0.0", true},        // link-local
      {"169.254.169.254", true},    // the cloud metadata address
      {"169.255.0.0", false},
      {"172.15.255.255", false},
      {"172.16.0.0", true},
      {"172.31.255.255", true},
      {"172.32.0.0", false},
      {"192.167.255.255", false},
      {"192.168.0.1", true},
      {"192.168.255.255", true},
      {"192.169.0.0", false},
      {"8.8.8.8", false},
      {"203.0.113.9", false},
      {"223.255.255.255", false},
      {"224.0.0.1", true},          // multicast
      {"239.255.255.250", true},
      {"240.0.0.1", true},          // reserved
      {"255.255.255.255", true},    // broadcast
      // IPv6
      {"::", true},
      {"::1", true},
      {"::2", true},
      {"2001:db8::1", false},
      {"2606:4700::1111", false},
      {"fbff:ffff::1", false},
      {"fc00::", true},             // unique-local
      {"fdff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", true},
      {"fe7f::1", false},
      {"fe80::", true},             // link-local
      {"febf:ffff::1", true},
      {"fec0::1", true},            // site-local, deprecated
      {"ff00::", true},             // multicast
      {"ff02::1", true},
      {"FF0E::1", true},
      // IPv4 inside IPv6: by the rule of the IPv4 address
      {"::ffff:127.0.0.1", true},
      {"::ffff:7f00:1", true},
      {"::ffff:10.1.2.3", true},
      {"::ffff:192.168.1.1", true},
      {"::ffff:169.254.1.1", true},
      {"::ffff:0.0.0.0", true},
      {"::ffff:8.8.8.8", false},
      {"::ffff:0808:0808", false},
      {"::127.0.0.1", true},        // the old compatible form
      {"::8.8.8.8", false},
      {"64:ff9b::10.0.0.1", true},  // NAT64
      {"64:ff9b::8.8.8.8", false},
      {"0:0:0:0:0:ffff:192.168.0.1", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLocalNetworkAddress(c.address), std::optional<bool>(c.local)) << c.address;
  }
}

TEST(AddressRule, BytesOfEitherLengthAndNoOther) {
  const unsigned char v4[4] = {192, 168, 0, 1};
  const unsigned char publicV4[4] = {93, 184, 216, 34};
  unsigned char mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1};
  EXPECT_TRUE(IsLocalNetworkAddress(v4, 4));
  EXPECT_FALSE(IsLocalNetworkAddress(publicV4, 4));
  EXPECT_TRUE(IsLocalNetworkAddress(mapped, 16));
  mapped[12] = 93;
  EXPECT_FALSE(IsLocalNetworkAddress(mapped, 16));
  EXPECT_TRUE(IsLocalNetworkAddress(publicV4, 3));  // not an address: refused
}

TEST(AddressRule, TextThatIsNoAddress) {
  for (const char* text : {"", ":::", "::1::", "1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7", "1::2::3", "12345::", "g::1",
                           ":1::", "1:", "[::1]", "fe80::1%eth0", "1.2.3", "1.2.3.4.5", "256.0.0.1", "01.2.3.4",
                           "1.2.3.4 ", "::ffff:1.2.3", "1:2:3:4:5:6:7:1.2.3.4", "localhost"}) {
    EXPECT_EQ(IsLocalNetworkAddress(text), std::nullopt) << '"' << text << '"';
    EXPECT_FALSE(IsIpv6Address(text)) << '"' << text << '"';
  }
  for (const char* text : {"::", "::1", "1::", "1:2:3:4:5:6:7:8", "1:2:3:4:5:6::8", "::ffff:1.2.3.4",
                           "1:2:3:4:5:6:1.2.3.4", "ABCD:ef01::"}) {
    EXPECT_TRUE(IsIpv6Address(text)) << text;
  }
  EXPECT_TRUE(IsIpv4Address("255.255.255.255"));
  EXPECT_FALSE(IsIpv4Address("::1"));
}

}  // namespace
}  // namespace brenvik
