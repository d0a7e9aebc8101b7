// The catalogs built into brenvik-lookup, made from cli/po/*.po at build time
// (cli/po/make_catalogs.cmake writes catalogs.cpp). Use cli/messages.h.
#pragma once

#include <span>
#include <string_view>

namespace brenvik::cli::detail {

struct CatalogEntry {
  std::string_view english;     // msgid
  std::string_view translation; // msgstr
};

struct Catalog {
  std::string_view name;  // the .po file's name without ".po": "zh_CN"
  std::span<const CatalogEntry> entries;
};

// In the order of the files' names.
extern const std::span<const Catalog> kCatalogs;

}  // namespace brenvik::cli::detail
