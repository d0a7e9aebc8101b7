// A fresh directory under the system's temporary directory, removed with everything in it
// when the object goes, and a configuration file written there for the programs to read.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace brenvik::testing {

class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brenvik-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // Writes brenvik/brenvik.conf below the directory, as XDG_CONFIG_HOME would hold it, and
  // gives its path.
  std::string WriteConfig(const std::string& contents) const {
    std::filesystem::create_directories(path_ / "brenvik");
    const std::filesystem::path file = path_ / "brenvik" / "brenvik.conf";
    std::ofstream(file, std::ios::binary) << contents;
    return file.string();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace brenvik::testing
