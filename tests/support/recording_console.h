// A console for tests: records what the run writes and which tones it
// sounds, and never sleeps. A plain value: each run gets its own.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "seams/console.h"

struct RecordingConsole final : tarvolin::Console {
  /// Everything written on standard output, line ends as written.
  std::string text;
  /// Everything written on standard error.
  std::string errors;
  /// Each tone as (frequency, duration), in order.
  std::vector<std::pair<int, int>> tones;
  /// Number of lines the run asked the user for.
  int linesRead = 0;
  /// Number of times the run cleared the screen.
  int clears = 0;
  /// Writes so far, to either stream.
  int writes = 0;
  /// The write (from 1, counted over both streams) that is refused and
  /// recorded nowhere; 0 for none.
  int failingWrite = 0;
  /// When set, every write to that stream is refused and recorded nowhere.
  bool outputFails = false;
  /// The line end of the findings, as on a POSIX system unless set.
  std::string_view lineEnd = "\n";

  void clear() override { ++clears; }
  void tone(int hz, int ms) override { tones.emplace_back(hz, ms); }
  void pause(int) override {}
  bool writeOut(std::string_view s) override {
    if (refuses() || outputFails) return false;
    text += s;
    return true;
  }
  bool writeError(std::string_view s) override {
    if (refuses()) return false;
    errors += s;
    return true;
  }
  /// Counts a write and tells whether it is the one to refuse.
  bool refuses() { return ++writes == failingWrite; }
  void readLine() override { ++linesRead; }
  std::string_view textLineEnd() const override { return lineEnd; }
};
