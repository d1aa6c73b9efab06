/*
 * Turns the command line into one run of the merge and its exit status. Every overload of Run ends
 * in the one taking a vector, which parses the arguments and either prints a text or calls Merge.
 * Merge settles the code page first, from the option, the locale or a guess from the first bytes,
 * since the pipeline settings depend on it. It then checks the output against the input, opens it,
 * runs the pipeline and commits.
 */
#include "cli/filter.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "cli/diagnostics.h"
#include "cli/io.h"
#include "cli/options.h"
#include "cli/pipeline.h"
#include "core/code_page.h"
#include "core/encoding_guess.h"
#include "i18n/about.h"
#include "i18n/messages.h"

namespace orvane::cli {
namespace {

using i18n::Format;
using i18n::Translate;

constexpr const char* kProgram = "orvane-merge";

int Fail(const std::string& message) { return FailCommand(kProgram, message); }

// The merge is most of the work: a worker per core, up to the point where
// reading and writing are what the run waits for and more workers only wait
// longer, which three workers reach (docs/benchmarks.md).
unsigned WorkerThreads() { return std::clamp(UsableCores(), 1U, 3U); }

int Merge(const Options& options) {
  const bool from_stdin = options.input_path == "-";
  PipelineSettings settings;
  settings.file_name = from_stdin ? "<stdin>" : QuoteName(options.input_path);
  settings.quiet = options.quiet;
  settings.worker_threads = WorkerThreads();

  Input input(options.input_path, settings.file_name);
  // Counted even when quiet hides the text, so that the exit status under check does not depend on
  // quiet.
  std::size_t early_warnings = 0;
  std::string start;  // read ahead to guess the encoding from, and merged first
  unsigned code_page = 0;
  if (options.code_page) {
    code_page = *options.code_page;
  } else {
    std::string not_installed;
    const std::string codeset = LocaleCodeset(not_installed);
    // Unknown codesets have no lead bytes this program knows of.
    const unsigned system_code_page = CodePageForName(codeset).value_or(1252);
    code_page = system_code_page;
    if (options.guess_encoding) {
      start.resize(kGuessBytes);
      // Read stops short only at the end of the input, so fewer than kGuessBytes here means that
      // the guess sees the whole text. These bytes cannot be read again from a pipe, which is why
      // they are handed on to RunPipeline.
      start.resize(input.Read(start.data(), start.size()));
      const EncodingGuess guess = GuessEncoding(start, start.size() < kGuessBytes, system_code_page);
      if (guess.evidence == EncodingEvidence::kUtf16ByteOrderMark) {
        throw IoError(settings.file_name + ": " +
                      Translate("the text is UTF-16 (it begins with the byte-order mark FF FE or FE FF), which "
                                "cannot be merged as it is; save it as UTF-8"));
      }
      code_page = guess.code_page;
      // Set only when the guess overrules the locale: 65001 over 1252 names the encoding passed
      // over, while 65001 on a UTF-8 system leaves the field alone.
      if (code_page == 65001 && system_code_page != 65001) {
        const KnownEncoding* fallback = FindKnownEncoding(system_code_page);
        settings.utf8_guessed_over = fallback != nullptr ? std::string(fallback->name) : codeset;
      }
    }
    // A missing locale matters only if its code page is the one used: with 1252 from the locale, a
    // guess of 65001 drops the warning and a guess of 1252 keeps it.
    if (!not_installed.empty() && code_page == system_code_page) {
      ++early_warnings;
      if (!options.quiet) {
        WriteToStandardError(std::string(kProgram) + ": warning: " +
                             Format(Translate("the locale %1 is not installed, so the text is read as single bytes; "
                                              "name its encoding with --encoding, for instance --encoding=utf-8"),
                                    {QuoteName(not_installed)}) +
                             "\n");
      }
    }
  }
  settings.code_page = CodePage::FromNumber(code_page);
  settings.check_utf8 = code_page == 65001;

  const std::string output_name = options.output_path.empty() ? "<stdout>" : QuoteName(options.output_path);
  // The input may be replaced as a whole at the end, as sed -i replaces it,
  // but never written into while it is read.
  const std::optional<FileIdentity> inputs[] = {input.identity()};
  // Must come before Output is constructed, which may truncate a file it writes directly.
  if (const OutputMatch match = MatchOutput(options.output_path, inputs, output_name);
      match.input >= 0 && match.way != OutputMatch::Way::kReplaced) {
    throw IoError(output_name + ": " +
                  Format(Translate("this output is the input %1, which writing into it while it is read would "
                                   "destroy; name the file with -o to have it replaced"),
                         {settings.file_name}));
  }
  Output output(options.output_path, output_name, inputs);
  const PipelineReport report = RunPipeline(input, output, settings, std::move(start));
  // Until this call a replaced file keeps its old content; if RunPipeline throws, the destructor
  // of Output deletes the temporary file instead.
  output.Commit();

  if (options.verbose) {
    WriteToStandardError(settings.file_name + ": " + SummaryText(report.lines, report.merged, report.not_applied) +
                         "\n");
  }
  // Without check, warnings leave the status at 0; with it, a single early warning and none from
  // the pipeline give 1.
  return options.check && report.warnings + early_warnings > 0 ? 1 : 0;
}

int WriteToStandardOutput(const std::string& text) {
  WriteMessageToStandardOutput(text);
  return 0;
}

}  // namespace

// Skips the program's name, so argc must be at least 1.
int Run(int argc, char** argv) { return Run(std::vector<std::string>(argv + 1, argv + argc)); }

#ifdef _WIN32
int Run(int argc, wchar_t** argv) { return Run(ArgumentsFromWide(argc, argv)); }
#endif

int Run(const std::vector<std::string>& arguments) {
  return RunCommand(kProgram, [&] {
    const ParseResult parsed = ParseOptions(arguments);
    if (!parsed.error.empty()) return Fail(parsed.error);
    if (parsed.options.show_help) return WriteToStandardOutput(HelpText());
    if (parsed.options.show_version) return WriteToStandardOutput(i18n::VersionText(kProgram));
    return Merge(parsed.options);
  });
}

}  // namespace orvane::cli
