// Transcripts of the console dialogue.
#include "support/transcript.h"

#include "conversion/version.h"

// Builds the exact text expected of a run from its single lines. crlf does the joining, and the
// transcripts differ in how far the dialogue gets before it ends. The banner and the header
// comment come from the program's own constants, so the expected text follows them when they
// change.
std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  // An empty entry gives a bare line end: {"a", ""} becomes "a\r\n\r\n", and an empty list gives
  // an empty string.
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

std::string banner() { return std::string(tarvolin::Banner); }

std::string usageText() {
  return crlf({banner(), "", "Error reading command line parameters! Correct syntax is:", "",
               "TARVOLIN c:\\squish\\squish.cfg c:\\max\\msgarea.ctl", "",
               "Any legal path or file name can be used.", ""});
}

std::string transcriptUpToTheConversion(const std::string& input, const std::string& output) {
  return crlf({banner(), "", "Reading " + input, "", Dots, "", "Writing " + output, "", Dots, ""});
}

std::string successTranscript(const std::string& input, const std::string& output) {
  // The first part ends with its own empty line, so the closing word is line eleven.
  return transcriptUpToTheConversion(input, output) + crlf({"Finished!"});
}

std::string notFoundTranscript(const std::string& input) {
  // No dots here: the message stands where their first row would.
  return crlf({banner(), "", "Reading " + input, "", input + " not found. Aborting..."});
}

std::string stoppedAtWriting(const std::string& input, const std::string& output,
                             const std::string& message) {
  // One row of dots only; the message takes the place of the second.
  return crlf({banner(), "", "Reading " + input, "", Dots, "", "Writing " + output, "", message});
}

std::string cannotBeWrittenTranscript(const std::string& input, const std::string& output) {
  return stoppedAtWriting(input, output, output + " cannot be written. Aborting...");
}

std::string notRegularFileTranscript(const std::string& input, const std::string& output) {
  return stoppedAtWriting(input, output, output + " is not a regular file. Aborting...");
}

std::string lineEndUnknownTranscript(const std::string& input, const std::string& output) {
  return stoppedAtWriting(input, output,
                          output +
                              " cannot be read for its line ends; give --line-end=lf or "
                              "--line-end=crlf. Aborting...");
}

std::string headerComment() { return std::string(tarvolin::HeaderComment); }
