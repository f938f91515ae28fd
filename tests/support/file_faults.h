// File services for tests: the real system calls, each one logged with the
// path it works on, with one chosen call made to fail or with every read
// and write made short.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

/// One call to a file service: which service, and the path it worked on
/// (the path opened, or the path behind the descriptor).
struct FileCall {
  std::string service;
  std::string path;
};

struct FaultPlan {
  /// The number (from 1) of the call that fails; 0 for none.
  size_t failCall = 0;
  /// When not 0, each read and write moves at most this many bytes.
  size_t shortChunk = 0;
  /// When not 0, a write that is asked for bytes moves none this many times
  /// in a row before it fails with EIO.
  int stalledWrites = 0;
};

/// Every call made since the services were installed, in order.
extern std::vector<FileCall> FileCalls;

/// Puts the logging services in place of the real ones, with `plan`, and
/// empties the log.
void installFileFaults(const FaultPlan& plan);

/// Puts the real services back.
void removeFileFaults();

/// The error a failing call of `service` gives: ENOSPC for a write, EACCES
/// for an open, a rename or an unlink, EIO for the others.
int faultError(const std::string& service);

/// The number of open file descriptors of this process.
int openDescriptors();
