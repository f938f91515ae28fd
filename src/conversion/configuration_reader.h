// The reading of the configuration that a run chooses once from its command
// line: the annotated lines (";Group", ";EchoSpec", "Echoarea"), or with
// --native the mail tool's own statements. Each finds its divisions, writes
// the control file with one pass over the configuration per division,
// tells its findings and closes its files; the run and --check know no more
// of either.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/area_naming.h"
#include "conversion/findings.h"
#include "conversion/native_options.h"
#include "seams/file_system.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

namespace tarvolin {

/// Why an included file is not read.
enum class IncludeRefusal {
  /// It is missing, or cannot be opened.
  CannotBeOpened,
  /// It is a directory, a FIFO, a socket or a device; it was not opened.
  NotRegularFile,
  /// The run is root's, the configuration another user's, and that user
  /// could not read the file (or it is missing: which, is not told).
  NotReadableByOwner,
  /// It is larger than MaxFileSize.
  TooLarge,
  /// With it the configuration's files would be larger than MaxFileSize
  /// together.
  TooLargeTogether,
  /// It would be one more than MaxIncludedFiles.
  TooMany,
  /// It is the control file that the run replaces.
  IsControlFile,
};

/// The most files that a configuration may include, each counted once.
inline constexpr size_t MaxIncludedFiles = 1000;

/// An Include line whose file is not read, and why.
struct IncludeFailure {
  /// The file that holds the Include line, and the line.
  std::string file;
  uint64_t line = 0;
  /// The included file's path, as resolved.
  std::string path;
  IncludeRefusal reason = IncludeRefusal::CannotBeOpened;
};

/// What the first pass found.
struct Discovery {
  enum class Outcome {
    /// Divisions to write.
    Ready,
    /// No ";Group" line: a control file without a division would replace
    /// a good one with nothing the host can use.
    NoGroup,
    /// More ";Group" lines than a control file holds divisions.
    TooManyGroups,
    /// No area statement that the mail tool keeps on this system.
    NoArea,
    /// An Include line whose file is not read: `include` says which, and
    /// why.
    IncludeRefused,
  };
  Outcome outcome = Outcome::Ready;
  IncludeFailure include;
  /// With NoGroup: whether the configuration holds area statements of the
  /// mail tool's own (a line whose first word is EchoArea, capitals
  /// ignored), which --native reads.
  bool echoAreaStatements = false;
};

class ConfigurationReader {
 public:
  virtual ~ConfigurationReader() = default;

  /// The first pass: finds the divisions and their order.
  virtual Discovery discoverDivisions() = 0;
  /// Writes the whole control file to `control`: the header, then each
  /// division with its areas, named by `naming`. A file changed since it
  /// was opened, or a failing file operation, throws IoFailure.
  virtual void writeControlFile(LineWriter& control, AreaNaming& naming) = 0;
  /// Throws IoFailure when any file read so far has changed since it was
  /// opened.
  virtual void checkUnchanged() = 0;
  /// Reads the configuration once more and hands each finding to `sink` in
  /// the order of the lines; gives the totals of the conversion.
  virtual ConversionTotals findProblems(const FindingSink& sink) = 0;
  /// The identities of the files open for the reading: the configuration
  /// and the files it includes.
  virtual std::vector<FileIdentity> inputs() const = 0;
  /// Closes every file, the configuration too.
  virtual void close() = 0;
};

/// The annotated reading of the open `config`, given as `path`.
std::unique_ptr<ConfigurationReader> makeAnnotatedReading(LineReader& config,
                                                         std::string_view path);

/// The native reading of the open `config`, given as `path`; included files
/// are opened through `files`. `options` gives the groups of the areas that
/// name none, and the echo lists that describe them. `controlPath`, when not
/// empty, is the control file that the run replaces, which no included file
/// may be.
std::unique_ptr<ConfigurationReader> makeNativeReading(LineReader& config, std::string_view path,
                                                      FileSystem& files, NativeOptions options,
                                                      std::string_view controlPath = {});

}  // namespace tarvolin
