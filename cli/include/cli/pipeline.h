// The merge of a whole input, in pieces that are merged side by side and
// written in order.
#pragma once

#include <cstddef>
#include <string>

#include "cli/io.h"
#include "core/code_page.h"

namespace orvane::cli {

struct PipelineSettings {
  CodePage code_page;
  bool check_utf8 = false;        // warn at the first byte that is not UTF-8
  std::string utf8_guessed_over;  // the page UTF-8 was guessed in place of ("cp932"), if it was
  bool quiet = false;             // count warnings without printing them
  std::string file_name;          // as messages show it
  unsigned worker_threads = 1;    // pieces merged side by side; the calling thread is one of them
};

struct PipelineReport {
  std::size_t lines = 0;
  std::size_t merged = 0;
  std::size_t not_applied = 0;
  std::size_t warnings = 0;
};

/// Size of the pieces the input is read in. Each piece costs a hand-over
/// between workers, which smaller pieces pay more often than their better
/// use of the cache saves (docs/benchmarks.md).
inline constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

/// How much of the input --encoding=auto looks at.
inline constexpr std::size_t kGuessBytes = std::size_t{2048} << 10;

/// How far into a line "<text>" may stand. Up to here a line is held until
/// it is known whether it holds "<text>"; a longer line without it is
/// passed through as it streams, and a "<text>" further into such a line
/// is an error: the start of the line has gone out already.
inline constexpr std::size_t kLongLineBytes = std::size_t{8} << 20;

/// Merges all of `input` into `output` and prints the warnings. Every piece
/// starts at a line the merge takes as a fresh current line (one below a
/// line without "<text>", one that begins with "<", or failing both, one
/// that LastFreshLineStart finds by following the pairing), so the pieces can
/// be merged on several threads and give exactly what one pass over the
/// whole input gives. Threads that cannot be started leave their share to
/// the others. Throws IoError, ClosedPipe and OutOfMemory; nothing is
/// committed then. `start` holds the first bytes of the input when they
/// were read already.
PipelineReport RunPipeline(Input& input, Output& output, const PipelineSettings& settings, std::string start = {});

}  // namespace orvane::cli
