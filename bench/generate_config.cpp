// Writes a large well-formed configuration for measurements, with --native
// one of the mail tool's own statements:
//   generate_config [--native] SIZE_MIB OUTPUT [SEED]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config_generator.h"

int main(int argc, char** argv) {
  const bool native = argc > 1 && std::string(argv[1]) == "--native";
  if (native) {
    --argc;
    ++argv;
  }
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: generate_config [--native] SIZE_MIB OUTPUT [SEED]\n");
    return 2;
  }
  char* end = nullptr;
  const double mib = std::strtod(argv[1], &end);
  if (end == argv[1] || *end != '\0' || mib < 0) {
    std::fprintf(stderr, "generate_config: the size must be a number of MiB\n");
    return 2;
  }
  const uint32_t seed = argc == 4 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 1;
  const uint64_t bytes = static_cast<uint64_t>(mib * 1024 * 1024);
  if (!(native ? writeNativeConfiguration(argv[2], bytes, seed)
               : writeConfiguration(argv[2], bytes, seed))) {
    std::fprintf(stderr, "generate_config: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
