// Where the files that travel with the program may be: beside it in a build tree, under its
// prefix (the folder above the program's own) installed.
//
// Thread: any.
#pragma once

#include <filesystem>
#include <vector>

namespace brenvik {

// The program's folder joined with `besideProgram`, then the prefix joined with `underPrefix`;
// none when the program's own path cannot be read.
[[nodiscard]] std::vector<std::filesystem::path> ProgramFilePlaces(const std::filesystem::path& besideProgram,
                                                                   const std::filesystem::path& underPrefix);

}  // namespace brenvik
