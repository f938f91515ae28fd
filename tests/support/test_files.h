// Scratch directories and exact-byte files for tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

/// A path given as UTF-8 text, as the program takes file names.
std::filesystem::path fromUtf8(const std::string& text);
/// A path as UTF-8 text.
std::string toUtf8(const std::filesystem::path& path);

/// A new empty directory, removed with everything in it at the end of scope.
struct ScratchDir {
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  /// The path of `name` inside the directory.
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

void writeFile(const std::string& path, const std::string& bytes);
/// The file's bytes; empty when it cannot be read.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
/// Names in `dir`, without "." and "..", sorted.
std::vector<std::string> listDir(const std::string& dir);
/// The name of the lock file that a run on the control file named
/// `control` leaves beside it.
inline std::string lockFileOf(const std::string& control) { return "." + control + ".lock"; }
/// The options that the fixture case in `caseDir` is converted with: the
/// lines of its file `options`, one option each; none without that file.
std::vector<std::string> caseOptions(const std::string& caseDir);
