// The arguments and the output as they come: the terminal's own encoding is UTF-8.
#include "cli/console.h"

namespace brenvik::cli {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

bool WriteText(std::FILE* to, std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), to) == text.size();
  return std::fflush(to) == 0 && written;
}

}  // namespace brenvik::cli
