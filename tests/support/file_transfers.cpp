// Whole transfers through the file seam.
#include "support/file_transfers.h"

#include <gtest/gtest.h>

// Both helpers advance by the count the file reports, not the count they asked for, so short
// transfers are simply continued.
tarvolin::Status writeAll(tarvolin::File& file, std::string_view bytes, size_t limit) {
  while (!bytes.empty()) {
    size_t put = 0;
    if (tarvolin::Status e = file.write(bytes.data(), bytes.size(), put); !e.ok()) return e;
    EXPECT_GE(put, 1u);
    if (limit != 0) {
      EXPECT_LE(put, limit);
    }
    bytes.remove_prefix(put);
  }
  return {};
}

std::string readRest(tarvolin::File& file, size_t limit) {
  std::string all;
  char buffer[5000];
  size_t got = 0;
  // A read that gives 0 bytes marks the end, so even an empty file is read once.
  do {
    EXPECT_TRUE(file.read(buffer, sizeof buffer, got).ok());
    if (limit != 0) {
      EXPECT_LE(got, limit);
    }
    all.append(buffer, got);
  } while (got != 0);
  return all;
}
