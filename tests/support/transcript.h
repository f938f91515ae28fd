// What the console and the control file must hold, built from their lines:
// the dialogue of each way a run ends, and text with CR LF line ends.
#pragma once

#include <string>
#include <vector>

/// The lines, each followed by CR LF.
std::string crlf(const std::vector<std::string>& lines);

/// The banner line, with the program's version.
std::string banner();

/// An old control file as an earlier version of the program wrote it, with
/// no area: a run over it keeps none of its lines beside the new one. Its
/// one line ends with `lineEnd`.
inline std::string previousControl(const std::string& lineEnd = "\n") {
  return ";  Created by Tarvolin 0.1, the previous control file" + lineEnd;
}

/// A row of progress dots.
inline const std::string Dots = ".....";

/// The usage text: banner, three lines of help, each with an empty line.
std::string usageText();

/// The dialogue of a run that reads `input` and writes `output`, up to the
/// empty line after the second row of dots.
std::string transcriptUpToTheConversion(const std::string& input, const std::string& output);

/// The dialogue of a run whose configuration `input` cannot be opened.
std::string notFoundTranscript(const std::string& input);

/// The dialogue of a run that stops with `message` once it names the
/// control file `output` it is writing.
std::string stoppedAtWriting(const std::string& input, const std::string& output,
                             const std::string& message);

/// The dialogue of a run whose control file `output` cannot be written.
std::string cannotBeWrittenTranscript(const std::string& input, const std::string& output);

/// The dialogue of a run whose control file `output` is no regular file.
std::string notRegularFileTranscript(const std::string& input, const std::string& output);

/// The dialogue of a run that cannot read the old control file `output`
/// for its line ends.
std::string lineEndUnknownTranscript(const std::string& input, const std::string& output);

/// The first line of every control file.
std::string headerComment();

/// The whole dialogue of a successful run.
std::string successTranscript(const std::string& input, const std::string& output);
