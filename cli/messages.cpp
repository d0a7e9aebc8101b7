/*
 * Maps locale names to the catalogs built into the program and keeps the chosen catalog in one
 * atomic pointer that every translation reads. LanguageOfLocale normalises a locale string and
 * picks an exact catalog, else one of the same language. UserLanguage feeds it the Windows UI
 * language or the environment. SetLanguage stores the catalog and installs Translate as the core's
 * hook, or removes the hook for English. Lookups scan a catalog's entries in order and fall back
 * to the English text.
 */
#include "cli/messages.h"

#include <atomic>

#include "cli/catalog.h"
#include "lookup/message_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace brenvik::cli {
namespace {

// Set once before other threads start, read by any: an atomic costs nothing and keeps
// ThreadSanitizer's word.
std::atomic<const detail::Catalog*> current{nullptr};

const detail::Catalog* FindCatalog(std::string_view name) {
  for (const detail::Catalog& catalog : detail::kCatalogs) {
    if (catalog.name == name) return &catalog;
  }
  return nullptr;
}

std::optional<std::string_view> Find(const detail::Catalog* catalog, std::string_view english) {
  if (catalog == nullptr) return std::nullopt;
  for (const detail::CatalogEntry& entry : catalog->entries) {
    if (entry.english == english) return entry.translation;
  }
  return std::nullopt;
}

}  // namespace

Language LanguageOfLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier], or Windows' language-territory.
  locale = locale.substr(0, locale.find_first_of(".@"));
  std::string name(locale);
  // Windows writes "zh-HK"; this turns it into "zh_HK" so that it can match catalog names written
  // with an underscore.
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  const std::string language = name.substr(0, name.find('_'));
  if (language.empty() || language == "C" || language == "POSIX") return {};
  for (const detail::Catalog& catalog : detail::kCatalogs) {
    if (catalog.name == name) return {catalog.name};
  }
  // Second pass for a territory without its own catalog: "zh_HK" matches no catalog exactly, so
  // its language "zh" takes the first catalog named "zh" or starting "zh_". The appended
  // underscore keeps a language such as "z" from matching "zh_CN".
  for (const detail::Catalog& catalog : detail::kCatalogs) {
    if (catalog.name == language || catalog.name.starts_with(language + "_")) return {catalog.name};
  }
  return {};
}

Language LanguageFromEnvironment(const Environment& environment) {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = environment(variable);
    // An empty variable is skipped, but the first non-empty one decides alone: an unknown locale
    // there gives English without looking at the later variables.
    if (value != nullptr && *value != '\0') return LanguageOfLocale(value);
  }
  return {};
}

Language UserLanguage() {
#ifdef _WIN32
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  // A zero return means the conversion failed, and the user then gets English.
  if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) > 0) {
    // "zh-CN": ASCII letters and "-" only.
    std::string ascii;
    for (const wchar_t* c = name; *c != L'\0'; ++c) ascii += static_cast<char>(*c);
    return LanguageOfLocale(ascii);
  }
  return {};
#else
  return LanguageFromEnvironment(ProcessEnvironment());
#endif
}

namespace {

// The core's hook: the current catalog's text, or the English.
std::string_view Translate(std::string_view english) { return Find(current.load(), english).value_or(english); }

}  // namespace

void SetLanguage(Language language) {
  // A name with no catalog stores null, so Find returns nothing and every text stays English.
  current.store(FindCatalog(language.catalog));
  SetMessageTranslation(language.English() ? nullptr : &Translate);
}

Language CurrentLanguage() {
  const detail::Catalog* catalog = current.load();
  // The language is read back from the stored catalog, so an unknown name given to SetLanguage
  // reads back as English.
  return catalog != nullptr ? Language{catalog->name} : Language{};
}

std::optional<std::string_view> Translation(std::string_view catalog, std::string_view english) {
  return Find(FindCatalog(catalog), english);
}

std::string Tr(std::string_view english, std::initializer_list<std::string_view> values) {
  return MessageText(english, values);
}

}  // namespace brenvik::cli
