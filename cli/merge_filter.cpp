#include "cli/merge_filter.h"

#include <langinfo.h>

#include <clocale>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cli/checks.h"
#include "cli/io.h"
#include "cli/options.h"
#include "core/code_page.h"
#include "core/memory.h"
#include "core/merge.h"

#ifndef ORVANE_VERSION
#define ORVANE_VERSION "0"
#endif

namespace orvane::cli {
namespace {

constexpr const char* kProgram = "orvane-merge";

// Bit k set when block[k] is a line feed, for the 64 bytes from `block`
// (fewer at the end of the input).
std::uint64_t LineFeedMask(const char* block, std::size_t byte_count) noexcept {
  std::uint64_t mask = 0;
#if defined(__SSE2__)
  if (byte_count >= 64) {
    const __m128i line_feed = _mm_set1_epi8('\n');
    for (int k = 0; k < 4; ++k) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
      const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feed)));
      mask |= std::uint64_t{bits} << (16 * k);
    }
    return mask;
  }
#endif
  for (std::size_t k = 0; k < byte_count && k < 64; ++k) {
    if (block[k] == '\n') mask |= std::uint64_t{1} << k;
  }
  return mask;
}

// The input's lines: a line ends at LF, and a CR just before that LF belongs
// to the line break. A final line break does not begin an empty line.
class BufferLines {
public:
  /// `crlf`: the output's line break, which plain runs must already have.
  BufferLines(std::string_view bytes, bool crlf) noexcept
      : begin_(bytes.data()), at_(begin_), end_(begin_ + bytes.size()), tags_(bytes), crlf_(crlf) {
    mask_ = LineFeedMask(begin_, bytes.size());
    // The last line begins after the line feed that ends the one before it.
    std::string_view before_last = bytes;
    if (!before_last.empty() && before_last.back() == '\n') before_last.remove_suffix(1);
    const std::size_t line_feed = before_last.rfind('\n');
    last_line_start_ = line_feed == std::string_view::npos ? begin_ : begin_ + line_feed + 1;
  }

  [[nodiscard]] bool HasNext() const noexcept { return at_ < end_; }
  [[nodiscard]] std::string_view Next() noexcept {
    const char* const start = at_;
    const char* const line_feed = NextLineFeed();
    const char* content_end = line_feed == nullptr ? end_ : line_feed;
    if (line_feed != nullptr && content_end > start && content_end[-1] == '\r') --content_end;
    at_ = line_feed == nullptr ? end_ : line_feed + 1;
    ++taken_;
    return {start, static_cast<std::size_t>(content_end - start)};
  }
  [[nodiscard]] std::size_t taken() const noexcept { return taken_; }

  // Lines are asked about in order, so one forward scan for the next raw
  // "<text>" answers for every line before it.
  [[nodiscard]] bool MayHoldTextTag(std::string_view line) noexcept { return tags_.MayHold(line); }

  struct PlainRun {
    std::string_view bytes;
    std::size_t line_count = 0;
  };

  /// The whole lines from here, up to the line that holds the next "<text>"
  /// byte sequence and never the last line, that already end with the
  /// output's line break: written out as they stand, they are exactly what
  /// the merge makes of them.
  [[nodiscard]] PlainRun TakePlainRun() noexcept {
    const char* limit = last_line_start_;
    if (const char* tag = tags_.NextFrom(at_); tag != nullptr && tag < limit) limit = tag;
    const char* const start = at_;
    PlainRun run;
    for (const char* line_feed; (line_feed = PeekLineFeed()) != nullptr && line_feed < limit;) {
      const bool ends_in_crlf = line_feed > at_ && line_feed[-1] == '\r';
      if (ends_in_crlf != crlf_) break;
      PopLineFeed();
      at_ = line_feed + 1;
      ++run.line_count;
    }
    taken_ += run.line_count;
    run.bytes = {start, static_cast<std::size_t>(at_ - start)};
    return run;
  }

private:
  // Line feeds are found 64 bytes at a time: lines are short, and a call per
  // line would cost more than the search.
  const char* PeekLineFeed() noexcept {
    const auto total = static_cast<std::size_t>(end_ - begin_);
    while (mask_ == 0) {
      if (block_offset_ + 64 >= total) return nullptr;
      block_offset_ += 64;
      mask_ = LineFeedMask(begin_ + block_offset_, total - block_offset_);
    }
    return begin_ + block_offset_ + static_cast<std::size_t>(__builtin_ctzll(mask_));
  }
  void PopLineFeed() noexcept { mask_ &= mask_ - 1; }
  const char* NextLineFeed() noexcept {
    const char* line_feed = PeekLineFeed();
    if (line_feed != nullptr) PopLineFeed();
    return line_feed;
  }

  const char* begin_;
  const char* at_;
  const char* end_;
  TextTagScan tags_;
  const char* last_line_start_;
  bool crlf_;
  std::size_t block_offset_ = 0;
  std::uint64_t mask_ = 0;  // line feeds not yet taken in the block at block_offset_
  std::size_t taken_ = 0;
};

// Looks for the first byte that is not UTF-8 on a thread of its own, so the
// check costs no time beside the merge on a machine with a second core.
class Utf8Check {
public:
  explicit Utf8Check(std::string_view bytes) : bytes_(bytes) {
    try {
      thread_ = std::thread([this] { first_invalid_ = FirstInvalidUtf8(bytes_); });
    } catch (const std::system_error&) {
      first_invalid_ = FirstInvalidUtf8(bytes_);
    }
  }
  ~Utf8Check() {
    if (thread_.joinable()) thread_.join();
  }
  Utf8Check(const Utf8Check&) = delete;
  Utf8Check& operator=(const Utf8Check&) = delete;

  [[nodiscard]] std::optional<std::size_t> FirstInvalid() {
    if (thread_.joinable()) thread_.join();
    return first_invalid_;
  }

private:
  std::string_view bytes_;
  std::optional<std::size_t> first_invalid_;
  std::thread thread_;
};

// Warnings in the GNU form. The UTF-8 warning, when there is one, comes
// before all others.
class Diagnostics {
public:
  Diagnostics(std::string file_name, bool quiet, std::string_view input, Utf8Check* utf8_check)
      : file_name_(std::move(file_name)), quiet_(quiet), input_(input), utf8_check_(utf8_check) {}

  void Warn(std::size_t line_number, const std::string& text) {
    ReportUtf8();
    Emit(line_number, text);
  }
  /// Call once the pass is over.
  void Finish() { ReportUtf8(); }
  [[nodiscard]] std::size_t warnings() const noexcept { return warnings_; }

private:
  void Emit(std::size_t line_number, const std::string& text) {
    ++warnings_;
    if (quiet_) return;
    std::fprintf(stderr, "%s:%zu: warning: %s\n", file_name_.c_str(), line_number, text.c_str());
  }

  void ReportUtf8() {
    if (utf8_check_ == nullptr) return;
    const std::optional<std::size_t> bad = utf8_check_->FirstInvalid();
    utf8_check_ = nullptr;
    if (!bad) return;
    const std::string_view before = input_.substr(0, *bad);
    std::size_t line_number = 1;
    std::size_t line_start = 0;
    for (std::size_t at = before.find('\n'); at != std::string_view::npos; at = before.find('\n', at + 1)) {
      ++line_number;
      line_start = at + 1;
    }
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(input_[*bad])));
    Emit(line_number, "the input is not valid UTF-8 (byte " + std::string(byte) + " at column " +
                          std::to_string(*bad - line_start + 1) +
                          "); name its encoding with --encoding, for instance --encoding=cp932 for Shift_JIS");
  }

  std::string file_name_;
  bool quiet_;
  std::string_view input_;
  Utf8Check* utf8_check_;
  std::size_t warnings_ = 0;
};

// Joins the merged lines with the input's own line break and reports what
// the merge did that the user may not have meant.
class FilterSink {
public:
  FilterSink(Output& out, std::string_view line_break, bool final_line_break, const CodePage& code_page,
             Diagnostics& diagnostics) noexcept
      : out_(out), line_break_(line_break), final_line_break_(final_line_break), code_page_(code_page),
        diagnostics_(diagnostics) {}

  void Merged(const MergeEvent& event) {
    const auto line_number = static_cast<std::size_t>(event.line_index) + 1;
    const auto translation_number = static_cast<std::size_t>(event.translation_index) + 1;
    if (event.outcome.replacements == 0) {
      ++not_applied_;
      const char* reason = event.outcome.untranslated.empty()
                               ? "this line has no text to replace"
                               : "the text to replace could not be located in this line "
                                 "(markup before \"<text>\" or after its closing tag?)";
      diagnostics_.Warn(line_number, "translation on line " + std::to_string(translation_number) +
                                         " was not applied: " + reason);
      return;
    }
    ++merged_;
    const std::string translation_line = std::to_string(translation_number);
    // Both of these lose the line's own text without touching its tags.
    if (event.translation.empty()) {
      diagnostics_.Warn(line_number, "line " + translation_line +
                                         " is blank, so it was taken as an empty translation and the text of "
                                         "this line was removed");
    } else if (!HasClosingTag(event)) {
      diagnostics_.Warn(line_number, "this line has no closing tag, so line " + translation_line +
                                         " replaced everything after \"<text>\" (does the entry go on over "
                                         "several lines?)");
    }
    if (!MarkupStands(event, code_page_)) {
      diagnostics_.Warn(line_number, "merging line " + translation_line + " changed the markup of this line");
    }
  }

  void PlainRun(std::string_view bytes, std::size_t /*line_count*/) { out_.Write(bytes); }

  void Line(std::string_view text, bool is_last) {
    if (!is_last || final_line_break_) {
      out_.WriteLine(text, line_break_);
    } else {
      out_.Write(text);
    }
  }

  // Whether a "<" follows the line's "<text>". Usually the replaced text
  // ends right at one, which answers without a search.
  [[nodiscard]] bool HasClosingTag(const MergeEvent& event) const {
    const std::string_view line = event.original;
    const auto after = static_cast<std::size_t>(event.outcome.first_offset) + event.outcome.untranslated.size();
    if (after < line.size() && line[after] == '<' &&
        (code_page_.is_single_byte() || IsCharBoundary(line, after, code_page_))) {
      return true;
    }
    const std::ptrdiff_t tag = FindBytes(line, "<text>", code_page_);
    return tag >= 0 && FindCharByte(line.substr(static_cast<std::size_t>(tag) + 6), '<', code_page_) >= 0;
  }

  [[nodiscard]] static bool MarkupStands(const MergeEvent& event, const CodePage& code_page) {
    const MergeOutcome& outcome = event.outcome;
    if (outcome.replacements == 1) {
      return TagsStandAfterOneReplacement(event.original, static_cast<std::size_t>(outcome.first_offset),
                                          outcome.untranslated, event.translation, outcome.merged, code_page);
    }
    return TagsStand(event.original, outcome.merged, code_page);
  }

  [[nodiscard]] std::size_t merged() const noexcept { return merged_; }
  [[nodiscard]] std::size_t not_applied() const noexcept { return not_applied_; }

private:
  Output& out_;
  std::string_view line_break_;
  bool final_line_break_;
  const CodePage& code_page_;
  Diagnostics& diagnostics_;
  std::size_t merged_ = 0;
  std::size_t not_applied_ = 0;
};

unsigned LocaleCodePage() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return CodePageForName(codeset == nullptr ? "" : codeset).value_or(1252);
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return 2;
}

int Merge(const Options& options) {
  const bool from_stdin = options.input_path == "-";
  const std::string file_name = from_stdin ? "<stdin>" : options.input_path;
  const CodePage code_page = CodePage::FromNumber(options.code_page ? *options.code_page : LocaleCodePage());

  InputBytes input(options.input_path, file_name);
  const std::string_view bytes = input.bytes();
  Output out(options.output_path);

  std::optional<Utf8Check> utf8_check;
  if (code_page.number() == 65001) utf8_check.emplace(bytes);
  Diagnostics diagnostics(file_name, options.quiet, bytes, utf8_check ? &*utf8_check : nullptr);

  const std::size_t first_line_feed = bytes.find('\n');
  const bool crlf = first_line_feed != std::string_view::npos && first_line_feed > 0 &&
                    bytes[first_line_feed - 1] == '\r';
  const bool final_line_break = !bytes.empty() && bytes.back() == '\n';

  BufferLines lines(bytes, crlf);
  FilterSink sink(out, crlf ? "\r\n" : "\n", final_line_break, code_page, diagnostics);
  try {
    MergeScratch scratch;
    RunMergePass(lines, code_page, sink, scratch);
  } catch (const std::bad_alloc&) {
    throw IoError(file_name + ": Out of memory.");
  }
  out.Commit();
  diagnostics.Finish();

  if (options.verbose) {
    std::fprintf(stderr, "%s: %zu lines read, %zu translations merged, %zu not applied\n", file_name.c_str(),
                 lines.taken(), sink.merged(), sink.not_applied());
  }
  return options.check && diagnostics.warnings() > 0 ? 1 : 0;
}

} // namespace

int Run(int argc, char** argv) {
  // A closed pipe is reported like any other failed write.
  std::signal(SIGPIPE, SIG_IGN);
  static char error_buffer[1 << 16];
  std::setvbuf(stderr, error_buffer, _IOFBF, sizeof error_buffer);

  try {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const ParseResult parsed = ParseOptions(arguments);
    if (!parsed.error.empty()) return Fail(parsed.error);
    if (parsed.options.show_help) {
      std::fputs(HelpText(), stdout);
      return std::fflush(stdout) == 0 ? 0 : Fail(Describe("<stdout>", errno));
    }
    if (parsed.options.show_version) {
      std::printf("%s %s\n", kProgram, ORVANE_VERSION);
      return std::fflush(stdout) == 0 ? 0 : Fail(Describe("<stdout>", errno));
    }
    const int status = Merge(parsed.options);
    std::fflush(stderr);
    return status;
  } catch (const IoError& error) {
    return Fail(error.what());
  } catch (const std::bad_alloc&) {
    return Fail("Out of memory.");
  }
}

} // namespace orvane::cli
