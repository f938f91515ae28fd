// Large, well-formed configurations for measuring the converter: twenty
// groups, areas spread over them, and the comments and other statements of
// a real mail tool's configuration between them.
#pragma once

#include <cstdint>
#include <string>

/// Writes a configuration of at least `bytes` bytes (it ends after the first
/// complete line that reaches the size) to `path`. The same `seed` gives the
/// same bytes. False when the file cannot be written.
bool writeConfiguration(const std::string& path, uint64_t bytes, uint32_t seed = 1);

/// writeConfiguration without a finding: every area of a group with a
/// ";Group" line, with an access flag and a tag of its own; ";Group" lines
/// in the host's words.
bool writeCleanConfiguration(const std::string& path, uint64_t bytes, uint32_t seed = 1);

/// writeConfiguration for --native: the mail tool's own statements as real
/// configurations write them, without ";EchoSpec" lines. Areas in 26 groups
/// (-$g), half of them with a ";Group" line; descriptions (-$n), aligned
/// columns, tabs, link lists of up to some hundred characters,
/// pass-through, *.MSG and local areas among them.
bool writeNativeConfiguration(const std::string& path, uint64_t bytes, uint32_t seed = 1);
