// Scratch directories and exact-byte files for tests, on std::filesystem
// alone, so that the tests built for Windows use them as well. Paths are
// UTF-8 strings, as the program's own.
#include "support/test_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace {

namespace fs = std::filesystem;

}  // namespace

ScratchDir::ScratchDir() {
  const fs::path base = fs::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = base / ("tarvolin-test-" + std::to_string(random() % 1000000000));
    std::error_code error;
    // False, with no error, when the name is taken.
    if (fs::create_directory(candidate, error)) {
      // Only the owner may enter, as with mkdtemp.
      fs::permissions(candidate, fs::perms::owner_all, error);
      path = toUtf8(candidate);
      return;
    }
    if (error) break;
  }
  throw std::runtime_error("cannot make a scratch directory in " + toUtf8(base));
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // What a test made read-only must be writable to be removed: directories
  // on POSIX, files with the read-only attribute on Windows. Links are left
  // as they are, and whatever they point to too.
  const fs::path root = fromUtf8(path);
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(root, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(root, ignored);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(fromUtf8(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream in(fromUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(fromUtf8(path), ignored));
}

std::vector<std::string> listDir(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (auto it = fs::directory_iterator(fromUtf8(dir), error);
       !error && it != fs::directory_iterator(); it.increment(error)) {
    names.push_back(toUtf8(it->path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> caseOptions(const std::string& caseDir) {
  std::vector<std::string> options;
  std::istringstream lines(readFile(caseDir + "/options"));
  for (std::string option; std::getline(lines, option);) {
    if (!option.empty() && option.back() == '\r') option.pop_back();
    if (!option.empty()) options.push_back(option);
  }
  return options;
}

std::filesystem::path fromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string toUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
