// Writes the fuzz targets' page-sized seeds, which are too big to keep in the repository:
// pages of long most-played lists and of big cells and values, each in the input form of its
// target. tests/fuzz/run.sh runs it into the scratch corpus before fuzzing.
//   make_fuzz_seeds DIR   writes DIR/<target>/<seed>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "text/codepage.h"
#include "demo/pages.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kOrigin = "http://img.test";

bool Write(const fs::path& dir, const char* target, const char* name, const std::string& bytes) {
  fs::create_directories(dir / target);
  std::ofstream out(dir / target / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A found player's page whose first table cell and level hold `size` bytes each.
std::string BigCellsPage(std::size_t size) {
  std::string page = brenvik::demo::HeroListPage(3, kOrigin);
  const std::string big(size, 'x');
  page.replace(page.find("<td>") + 4, 0, big);
  page.replace(page.find("<em>") + 4, 0, std::string(size, '7'));
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
    return 2;
  }
  const fs::path dir = argv[1];
  const std::string heroes = brenvik::demo::HeroListPage(5000, kOrigin);  // about 550 KB
  const std::string cells = BigCellsPage(300 * 1024);
  // The query target: the page, then each download's answer after FF FE (none here).
  const std::string separator = "\xFF\xFE";
  // The all-texts-between target: two marker selectors (2: the hero start, 3: its end), a
  // count byte (0: every value), then the page, as GBK.
  const std::string gbkHeroes = brenvik::Utf8ToAnsi(heroes);
  bool ok = Write(dir, "fuzz_query", "heroes-5000", heroes + separator + separator) &&
            Write(dir, "fuzz_query", "big-cells", cells + separator) &&
            Write(dir, "fuzz_between", "heroes-5000", gbkHeroes) &&
            Write(dir, "fuzz_between", "big-cells", brenvik::Utf8ToAnsi(cells)) &&
            Write(dir, "fuzz_between_literal", "heroes-5000", std::string("\x02\x03\x00", 3) + gbkHeroes) &&
            Write(dir, "fuzz_between_literal", "big-cells", std::string("\x00\x01\x00", 3) + brenvik::Utf8ToAnsi(cells)) &&
            Write(dir, "fuzz_url", "heroes-5000", heroes) &&
            Write(dir, "fuzz_regex", "heroes-5000", brenvik::Utf8ToAnsi("点击查看相关比赛\"  title=\"\n\"></a></li>\n") + gbkHeroes);
  return ok ? 0 : 1;
}
