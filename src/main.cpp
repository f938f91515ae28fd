// Tarvolin: writes a message-area control file from the echo areas of a
// mail tool's configuration.
#include "conversion/run_sequence.h"

int main(int argc, char** argv) { return RunSequence(argc, argv); }
