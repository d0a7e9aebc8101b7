/*
 * Finds the running program's folder through the /proc/self/exe link and derives two candidate
 * paths from it.
 */
#include "app/program_files.h"

#include <system_error>

namespace brenvik {

std::vector<std::filesystem::path> ProgramFilePlaces(const std::filesystem::path& besideProgram,
                                                     const std::filesystem::path& underPrefix) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path dir = program.parent_path();
  // For a program at /p/bin/app with "data" and "share/app": /p/bin/data, then /p/share/app.
  return {dir / besideProgram, dir.parent_path() / underPrefix};
}

}  // namespace brenvik
