// A fresh directory under the system's temporary directory, removed with everything in it
// when the object goes, and a configuration file written there for the programs to read; and
// the bytes of a file the test wrote or the program did.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace brenvik::testing {

// The variable naming the folder a user's configuration lives in, and the folder of ours in it.
#ifdef _WIN32
inline constexpr const char* kConfigHomeVariable = "APPDATA";
inline constexpr const char* kConfigFolder = "Brenvik";
#else
inline constexpr const char* kConfigHomeVariable = "XDG_CONFIG_HOME";
inline constexpr const char* kConfigFolder = "brenvik";
#endif

// The whole file's bytes; "" for a file that cannot be read.
inline std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TempDirectory {
 public:
  TempDirectory() {
    // create_directory is false for a name that is taken, so a new name is drawn until one
    // is free (on every system, where mkdtemp is POSIX only).
    std::random_device seed;
    std::mt19937_64 draw(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const auto candidate = std::filesystem::temp_directory_path() / ("brenvik-test-" + std::to_string(draw()));
      if (std::filesystem::create_directory(candidate)) {
        path_ = candidate;
        return;
      }
    }
    throw std::runtime_error("no free temporary directory name");
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // Writes the configuration file below the directory, as kConfigHomeVariable would hold it,
  // and gives its path.
  std::string WriteConfig(const std::string& contents) const {
    std::filesystem::create_directories(path_ / kConfigFolder);
    const std::filesystem::path file = path_ / kConfigFolder / "brenvik.conf";
    std::ofstream(file, std::ios::binary) << contents;
    return file.string();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace brenvik::testing
