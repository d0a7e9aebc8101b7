#include "lookup/site.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "lookup/message_text.h"
#include "net/address_rule.h"
#include "text/utf8.h"

namespace brenvik {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLabelChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}

// The longest host name DNS carries, and the longest label in it.
constexpr std::size_t kHostNameLimit = 253;
constexpr std::size_t kLabelLimit = 63;

// Whether a label reads as a number to an address parser: decimal digits, or "0x" and
// hexadecimal digits ("0x7f000001" is 127.0.0.1 to libcurl and to browsers).
bool IsNumberLabel(std::string_view label) {
  if (label.size() >= 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X')) {
    return std::all_of(label.begin() + 2, label.end(), [](char c) {
      return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
  }
  return !label.empty() && std::all_of(label.begin(), label.end(), IsDigit);
}

// Dot-separated labels of 1 to 63 characters, 253 in all; when the last label is a number
// (IsNumberLabel), an IPv4 address in dotted-quad form: a name cannot end in one, and
// "1.2.3", "127.1" or "0x7f000001" would be read as an address by some resolvers and as a
// name by others.
bool IsHostName(std::string_view host) {
  if (host.empty() || host.size() > kHostNameLimit) return false;
  std::size_t label = 0;
  for (const char c : host) {
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
    } else if (IsLabelChar(c)) {
      if (++label > kLabelLimit) return false;
    } else {
      return false;
    }
  }
  if (label == 0) return false;
  return !IsNumberLabel(host.substr(host.size() - label)) || IsIpv4Address(host);
}

// "[...]" holding an IPv6 address (no zone).
bool IsBracketedAddress(std::string_view host) {
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
  return IsIpv6Address(host.substr(1, host.size() - 2));
}

bool IsPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  int value = 0;
  for (const char c : port) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

// One origin: its option, else its variable, else the file's setting, else the default.
std::optional<Text> ChooseOrigin(const std::optional<std::string>& option, const char* optionName,
                                 const char* variable, const Environment& environment,
                                 const std::optional<std::string>& setting, std::string& error,
                                 bool* defaulted = nullptr) {
  std::string_view value;
  std::string source = optionName;
  if (option) {
    value = *option;
  } else if (const char* set = environment(variable); set != nullptr && *set != '\0') {
    value = set;
    source = variable;
  } else if (setting) {
    value = *setting;
    source = MessageText("setting {1} of the configuration file", {optionName + 2});
  } else {
    if (defaulted != nullptr) *defaulted = true;
    return DefaultOrigin();
  }
  std::optional<Text> origin = ParseOrigin(value);
  if (!origin) {
    error = MessageText("bad {1} {2}: an origin is http:// or https://, a host and an optional port",
                        {source, QuotedValue(value)});
  }
  return origin;
}

}  // namespace

std::string QuotedValue(std::string_view value, std::size_t most) {
  std::string out = "\"";
  std::size_t characters = 0;
  for (std::size_t at = 0; at < value.size(); ++characters) {
    if (characters == most) return out + "\"...";
    const auto next = NextCodePoint(value, at);
    const std::size_t length = next ? next->second : 1;
    if (next && next->first == '\t') {
      out += "\\x09";  // on one line of a message, the tab too
    } else if (next && (next->first == '"' || next->first == '\\')) {
      out += '\\';
      out += value[at];
    } else {
      out += EscapeControls(value.substr(at, length));
    }
    at += length;
  }
  return out + "\"";
}

Text DefaultOrigin() { return "http://127.0.0.1:" + std::to_string(kSampleSitePort); }

Site SiteAt(const Text& statsOrigin, const Text& imageOrigin) {
  return Site{statsOrigin, ConcatText(imageOrigin, kPromoPath)};
}

Site DefaultSite() {
  Site site = SiteAt(DefaultOrigin(), DefaultOrigin());
  site.statsOriginDefault = true;
  return site;
}

std::optional<Text> ParseOrigin(std::string_view text) {
  std::string scheme;
  for (const std::string_view candidate : {"http://", "https://"}) {
    if (text.size() < candidate.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < candidate.size(); ++i) {
      const char c = text[i];
      const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      if (lower != candidate[i]) same = false;
    }
    if (same) scheme = candidate;
  }
  if (scheme.empty()) return std::nullopt;
  std::string_view rest = text.substr(scheme.size());
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);

  // The port's colon is the last one after a bracketed address, or the only one otherwise.
  std::string_view host = rest;
  const std::size_t bracket = rest.rfind(']');
  const std::size_t colon = rest.rfind(':');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = rest.substr(0, colon);
    if (!IsPort(rest.substr(colon + 1))) return std::nullopt;
  }
  if (!IsHostName(host) && !IsBracketedAddress(host)) return std::nullopt;
  return scheme + std::string(rest);
}

Environment ProcessEnvironment() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

SiteChoice ChooseSite(const OriginOptions& options, const Environment& environment, const OriginOptions& file) {
  SiteChoice choice;
  bool statsDefault = false;
  const std::optional<Text> stats = ChooseOrigin(options.statsOrigin, "--stats-origin", kStatsOriginVariable,
                                                 environment, file.statsOrigin, choice.error, &statsDefault);
  if (!stats) return choice;
  const std::optional<Text> image = ChooseOrigin(options.imageOrigin, "--image-origin", kImageOriginVariable,
                                                 environment, file.imageOrigin, choice.error);
  if (!image) return choice;
  choice.site = SiteAt(*stats, *image);
  choice.site->statsOriginDefault = statsDefault;
  return choice;
}

}  // namespace brenvik
