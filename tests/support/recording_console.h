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
  /// When set, writes to that stream are refused and recorded nowhere.
  bool outputFails = false;
  bool errorFails = false;

  void clear() override { ++clears; }
  void tone(int hz, int ms) override { tones.emplace_back(hz, ms); }
  void pause(int) override {}
  bool writeOut(std::string_view s) override {
    if (outputFails) return false;
    text += s;
    return true;
  }
  bool writeError(std::string_view s) override {
    if (errorFails) return false;
    errors += s;
    return true;
  }
  void readLine() override { ++linesRead; }
};
