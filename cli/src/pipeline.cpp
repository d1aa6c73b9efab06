#include "cli/pipeline.h"

#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "cli/diagnostics.h"
#include "core/byte_walk.h"
#include "core/line_cursor.h"
#include "core/memory.h"
#include "core/merge.h"
#include "core/utf8_check.h"
#include "i18n/messages.h"

namespace orvane::cli {
namespace {

enum class PieceKind {
  kLines,           // whole lines, the first of them a fresh current line
  kPartOfLongLine,  // the start of a line too long to hold, known to hold no "<text>" so far
  kTagTooFarIn,     // the rest of such a line turned out to hold "<text>"
};

struct Utf8Problem {
  std::size_t line_index;  // from the start of the piece
  std::size_t column;      // from 1
  unsigned char byte;
};

struct Piece {
  Piece() = default;
  Piece(const Piece&) = delete;
  Piece& operator=(const Piece&) = delete;
  ~Piece() { std::free(data); }

  [[nodiscard]] std::string_view bytes() const noexcept { return {data, size}; }

  // What was read.
  char* data = nullptr;
  std::size_t capacity = 0;
  std::size_t size = 0;
  PieceKind kind = PieceKind::kLines;
  std::size_t column_at_start = 0;  // bytes of its first line that earlier pieces hold

  // What the merge made of it.
  std::string out;
  WarningList warnings;
  std::size_t line_feeds = 0;
  std::size_t merged = 0;
  std::size_t not_applied = 0;
  std::optional<Utf8Problem> utf8_problem;
  std::exception_ptr error;
};

void Reserve(Piece& piece, std::size_t byte_capacity) {
  if (piece.capacity >= byte_capacity) return;
  void* grown = std::realloc(piece.data, byte_capacity);
  if (grown == nullptr) throw OutOfMemory();
  piece.data = static_cast<char*>(grown);
  piece.capacity = byte_capacity;
}

// A buffer that grew for one long line goes back to the usual size.
void Release(Piece& piece) noexcept {
  if (piece.capacity > 4 * kChunkBytes) {
    std::free(piece.data);
    piece.data = nullptr;
    piece.capacity = 0;
  }
  if (piece.out.capacity() > 4 * kChunkBytes) std::string().swap(piece.out);
}

// Whether the line at `at` is exactly `text`, its break aside.
bool LineIs(std::string_view bytes, std::size_t at, std::string_view text) noexcept {
  const std::string_view rest = bytes.substr(at);
  if (!rest.starts_with(text)) return false;
  const std::string_view after = rest.substr(text.size());
  return after.empty() || after.front() == '\n' || after.starts_with("\r\n");
}

std::size_t LineStartBefore(std::string_view bytes, std::size_t at) noexcept {
  const std::ptrdiff_t before = ReverseFindByte(bytes.substr(0, at), '\n');
  return before < 0 ? 0 : static_cast<std::size_t>(before) + 1;
}

// The starts of the lines that are exactly `text`, in order; with
// `after_closing_tag`, only those below a line that holds "</text>". Pieces
// without them (most) cost one search for the three bytes.
std::vector<std::size_t> LinesThatAre(std::string_view bytes, std::string_view text, bool after_closing_tag) {
  std::vector<std::size_t> found;
  for (std::size_t from = 0;;) {
    const std::ptrdiff_t hit = FindByteSequence(bytes.substr(from), text);
    if (hit < 0) return found;
    const std::size_t at = from + static_cast<std::size_t>(hit);
    from = at + 1;
    if (at == 0 || bytes[at - 1] != '\n' || !LineIs(bytes, at, text)) continue;
    const std::size_t above = LineStartBefore(bytes, at - 1);
    if (!after_closing_tag || FindByteSequence(bytes.substr(above, at - above), "</text>") >= 0) found.push_back(at);
  }
}

// Whether the line at `cut` begins with `text` after `skip_white_space`,
// or may once the rest of it is read: the last line of what was read so
// far is cut short.
bool MayBegin(std::string_view bytes, std::size_t cut, std::string_view text, bool skip_white_space) noexcept {
  std::string_view rest = bytes.substr(cut);
  if (skip_white_space) rest = TrimLeftBytes(rest);
  if (rest.starts_with(text)) return true;
  return rest.find('\n') == std::string_view::npos && text.starts_with(rest);
}

// Answers, for cuts asked about from the end of a piece backwards, whether
// an element that takes a block, as the merge pass finds them, runs over
// the cut. The piece begins at a fresh current line, and what an element
// and its block can take is bounded (kBlockBytes, line breaks counted as
// the filter reads them), so nothing further back can reach a cut. Each
// stretch of the piece is searched once, however many cuts are asked about.
class BlockSpans {
public:
  BlockSpans(std::string_view bytes, const CodePage& code_page)
      : bytes_(bytes), code_page_(code_page), openings_(LinesThatAre(bytes, kBlockOpen, true)),
        closings_(LinesThatAre(bytes, kBlockClose, false)) {}

  /// For the cut at the start of a line whose line above begins at `above`.
  [[nodiscard]] bool Outside(std::size_t above, std::size_t cut) {
    if (MayBegin(bytes_, cut, kBlockOpen, false)) return false;
    // A block still open: the last "<<<" has no ">>>" line after it (one
    // that closed it closed every block before it too).
    while (!openings_.empty() && openings_.back() >= cut) openings_.pop_back();
    while (!closings_.empty() && closings_.back() >= cut) closings_.pop_back();
    if (!openings_.empty() && cut - openings_.back() <= kBlockBytes &&
        (closings_.empty() || closings_.back() < openings_.back())) {
      return false;
    }
    // An element still open: the nearest line above the cut that holds a
    // "<" is a "<text>" line with nothing closing it on the line.
    if (marked_start_ == kUnknown || above < marked_start_) FindMarkedLine(above);
    if (marked_start_ == kNone || cut - marked_start_ > kBlockBytes) return true;
    if (FindElementEnd(bytes_.substr(marked_start_, marked_end_ - marked_start_), code_page_).kind !=
        ElementEnd::Kind::kOpen) {
      return true;
    }
    // When that line is the one above the cut, the cut line must not close it.
    return marked_start_ == above && !MayBegin(bytes_, cut, "</text>", true);
  }

private:
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
  static constexpr std::size_t kNone = static_cast<std::size_t>(-2);

  // The nearest line at or above the one that begins at `line_start` with
  // a "<" at a character boundary.
  void FindMarkedLine(std::size_t line_start) {
    std::size_t end = bytes_.find('\n', line_start);
    if (end == std::string_view::npos) end = bytes_.size();
    for (;;) {
      const std::ptrdiff_t found = ReverseFindByte(bytes_.substr(0, end), '<');
      if (found < 0) {
        marked_start_ = kNone;
        return;
      }
      const auto at = static_cast<std::size_t>(found);
      const std::size_t start = LineStartBefore(bytes_, at);
      std::size_t line_end = bytes_.find('\n', at);
      if (line_end == std::string_view::npos) line_end = bytes_.size();
      if (FindCharByte(bytes_.substr(start, line_end - start), '<', code_page_) >= 0) {
        marked_start_ = start;
        marked_end_ = line_end;
        return;
      }
      end = start;
    }
  }

  std::string_view bytes_;
  const CodePage& code_page_;
  std::vector<std::size_t> openings_;
  std::vector<std::size_t> closings_;
  std::size_t marked_start_ = kUnknown;
  std::size_t marked_end_ = 0;
};

// Where a piece may end: just past a line feed, before a line that the merge
// takes as a fresh current line whatever came before it, because the line
// above holds no "<text>" bytes or because it begins with "<" and so is no
// translation, and that no element with a block runs over. 0 when there is
// no such place.
std::size_t SafeCut(std::string_view bytes, const CodePage& code_page) {
  BlockSpans spans(bytes, code_page);
  std::size_t end = bytes.size();
  while (end > 0) {
    const std::ptrdiff_t found = ReverseFindByte(bytes.substr(0, end), '\n');
    if (found < 0) return 0;
    const auto line_feed = static_cast<std::size_t>(found);
    const std::size_t line_start = LineStartBefore(bytes, line_feed);
    const std::size_t cut = line_feed + 1;
    bool fresh = FindByteSequence(bytes.substr(line_start, line_feed - line_start), "<text>") < 0;
    if (!fresh) {
      std::size_t at = cut;
      while (at < bytes.size() && bytes[at] != '\n' && IsWhiteSpace(bytes[at])) ++at;
      fresh = at < bytes.size() && bytes[at] == '<';
    }
    if (fresh && spans.Outside(line_start, cut)) return cut;
    end = line_feed;
  }
  return 0;
}

// Cuts the input into pieces, reading it in blocks.
class Reader {
public:
  Reader(Input& input, bool utf8, const CodePage& code_page, std::string start) noexcept
      : input_(input), utf8_(utf8), code_page_(code_page), carry_(std::move(start)) {}

  /// Fills `piece` with the next piece; false when the input is over.
  bool Fill(Piece& piece) {
    if (done_) return false;
    Reserve(piece, carry_.size() + kChunkBytes);
    std::memcpy(piece.data, carry_.data(), carry_.size());
    piece.size = carry_.size();
    carry_.clear();
    piece.column_at_start = in_long_line_ ? long_line_column_ : 0;
    for (;;) {
      if (!at_end_) {
        const std::size_t wanted = piece.capacity - piece.size;
        const std::size_t got = input_.Read(piece.data + piece.size, wanted);
        piece.size += got;
        at_end_ = got < wanted;
      }
      const std::string_view bytes = piece.bytes();
      if (in_long_line_) {
        const void* line_feed = std::memchr(bytes.data(), '\n', bytes.size());
        const std::size_t line_end = line_feed == nullptr
                                         ? bytes.size()
                                         : static_cast<std::size_t>(static_cast<const char*>(line_feed) - bytes.data());
        if (HoldsTextTag(bytes.substr(0, line_end))) {
          piece.kind = PieceKind::kTagTooFarIn;
          done_ = true;
          return true;
        }
        if (line_feed == nullptr) {
          piece.kind = PieceKind::kPartOfLongLine;
          if (at_end_) {
            done_ = true;
          } else {
            KeepTail(piece);
            long_line_column_ += piece.size;
          }
          return true;
        }
        in_long_line_ = false;
      }
      piece.kind = PieceKind::kLines;
      if (at_end_) {
        done_ = true;
        return true;
      }
      // Most pages have a line without "<text>" near the end of a block;
      // a page of nothing but "<text>" lines is cut where its pairing says.
      if (std::size_t cut = SafeCut(bytes, code_page_); cut > 0 || (cut = LastFreshLineStart(bytes, code_page_)) > 0) {
        carry_.assign(bytes.substr(cut));
        piece.size = cut;
        return true;
      }
      if (bytes.size() >= kLongLineBytes && std::memchr(bytes.data(), '\n', bytes.size()) == nullptr &&
          !HoldsTextTag(bytes)) {
        // A line this long that has shown no "<text>" streams through.
        in_long_line_ = true;
        piece.kind = PieceKind::kPartOfLongLine;
        KeepTail(piece);
        long_line_column_ = piece.size;
        return true;
      }
      // Lines the merge must hold whole: read on. The buffer stops at the
      // long-line length once, so that a line that long is seen as one.
      const std::size_t grown = piece.capacity * 2;
      Reserve(piece, piece.capacity < kLongLineBytes && grown > kLongLineBytes ? kLongLineBytes : grown);
    }
  }

private:
  // Whether `bytes`, which begin at a character boundary, hold "<text>"
  // there: bytes that stand for it inside double-byte characters do not.
  [[nodiscard]] bool HoldsTextTag(std::string_view bytes) const {
    return FindByteSequence(bytes, "<text>") >= 0 && FindBytes(bytes, "<text>", code_page_) >= 0;
  }

  // Keeps the last bytes of a piece of a long line for the next piece, so
  // that a "<text>" across the cut is seen there, and no character is split
  // between two pieces: the next piece begins at a character boundary.
  void KeepTail(Piece& piece) {
    std::size_t split = piece.size - 5;
    for (int k = 0; k < 3 && utf8_ && split > 0 && (static_cast<unsigned char>(piece.data[split]) & 0xC0) == 0x80;
         ++k) {
      --split;
    }
    // A double-byte character is two bytes at most: one back is a boundary.
    if (!code_page_.is_single_byte() && !IsCharBoundary(piece.bytes(), split, code_page_)) --split;
    carry_.assign(piece.data + split, piece.size - split);
    piece.size = split;
  }

  Input& input_;
  bool utf8_;
  const CodePage& code_page_;
  std::string carry_;  // the start of the next piece
  bool at_end_ = false;
  bool done_ = false;
  bool in_long_line_ = false;
  std::size_t long_line_column_ = 0;
};

// The UTF-8 check follows the merge through the piece in blocks of about
// this size, each checked while the merge has it in cache: small enough to
// stay in the second-level cache of any x86-64 core, large enough that the
// hand-over between merge and check costs nothing beside the check.
constexpr std::size_t kUtf8BlockBytes = std::size_t{64} << 10;

// Finds the first byte of the piece that is not UTF-8, a block at a time.
// Blocks end just after a line feed, which no UTF-8 sequence runs over, so
// the blocks' first problem is the piece's.
class Utf8Follower {
public:
  Utf8Follower(std::string_view bytes, bool enabled) noexcept
      : begin_(bytes.data()), end_(bytes.data() + bytes.size()), checked_(enabled ? begin_ : end_) {}

  /// The bytes before `line_end`, the end of a line break in the piece, have
  /// been merged.
  void MergedUpTo(const char* line_end) noexcept {
    if (line_end - checked_ >= static_cast<std::ptrdiff_t>(kUtf8BlockBytes)) CheckUpTo(line_end);
  }

  /// Checks the rest of the piece: the offset of its first byte that is not
  /// UTF-8.
  [[nodiscard]] std::optional<std::size_t> Finish() noexcept {
    CheckUpTo(end_);
    return problem_;
  }

private:
  void CheckUpTo(const char* end) noexcept {
    if (checked_ >= end) return;
    const std::optional<std::size_t> bad = FirstInvalidUtf8({checked_, static_cast<std::size_t>(end - checked_)});
    if (bad) {
      problem_ = static_cast<std::size_t>(checked_ - begin_) + *bad;
      // Nothing after the first problem is looked at.
      end = end_;
    }
    checked_ = end;
  }

  const char* begin_;
  const char* end_;
  const char* checked_;  // the bytes before it are checked, or past the first problem
  std::optional<std::size_t> problem_;
};

struct PieceSink {
  Piece& piece;
  const CodePage& code_page;
  Utf8Follower& utf8;
  void Merged(const MergeEvent& event) {
    if (JudgeMerge(event, code_page, piece.warnings)) {
      ++piece.merged;
    } else {
      ++piece.not_applied;
    }
  }
  void Line(SourceLine line, bool /*is_last*/) {
    if (!line.line_break.empty()) utf8.MergedUpTo(line.line_break.data() + line.line_break.size());
    // A line that passes through has its break right after it: one copy
    // rather than two.
    if (line.text.data() + line.text.size() == line.line_break.data()) {
      piece.out.append(line.text.data(), line.text.size() + line.line_break.size());
      return;
    }
    piece.out.append(line.text);
    if (line.line_break.size() == 1) {
      piece.out.push_back(line.line_break.front());
    } else {
      piece.out.append(line.line_break);
    }
  }
  void PlainRun(PlainRun run) {
    piece.out.append(run.bytes);
    utf8.MergedUpTo(run.bytes.data() + run.bytes.size());
  }
  void BlockNotClosed(std::ptrdiff_t open_index, std::ptrdiff_t /*output_offset*/) {
    JudgeBlockNotClosed(static_cast<std::size_t>(open_index), piece.warnings);
  }
  void SpacedBlockMark(std::ptrdiff_t mark_index, std::ptrdiff_t /*output_offset*/, std::ptrdiff_t open_index) {
    JudgeSpacedBlockMark(static_cast<std::size_t>(mark_index), open_index, piece.warnings);
  }
  void ElementMerged(const ElementHit& hit, std::ptrdiff_t line_index, bool /*is_last*/) {
    if (!hit.line_break.empty()) utf8.MergedUpTo(hit.line_break.data() + hit.line_break.size());
    JudgeElementHit(hit, static_cast<std::size_t>(line_index), code_page, piece.warnings);
    ++piece.merged;
    piece.out.append(hit.line.data(), hit.text_offset);
    piece.out.append(hit.translation);
    piece.out.append("</text>", 7);
    piece.out.append(hit.line_break);
  }
};

void MergePiece(Piece& piece, const PipelineSettings& settings, MergeScratch& scratch) noexcept {
  piece.out.clear();
  piece.warnings.clear();
  piece.line_feeds = 0;
  piece.merged = 0;
  piece.not_applied = 0;
  piece.utf8_problem.reset();
  piece.error = nullptr;
  try {
    const std::string_view bytes = piece.bytes();
    Utf8Follower utf8(bytes, settings.check_utf8);
    if (piece.kind == PieceKind::kLines) {
      piece.out.reserve(bytes.size());
      BufferLineCursor lines(bytes);
      PieceSink sink{piece, settings.code_page, utf8};
      RunMergePass(lines, settings.code_page, sink, scratch);
      piece.line_feeds = lines.taken() - (bytes.empty() || bytes.back() == '\n' ? 0 : 1);
    }
    if (settings.check_utf8) {
      if (const std::optional<std::size_t> bad = utf8.Finish()) {
        const std::string_view before = bytes.substr(0, *bad);
        const std::size_t line_feed = before.rfind('\n');
        const std::size_t column =
            line_feed == std::string_view::npos ? piece.column_at_start + *bad : *bad - (line_feed + 1);
        piece.utf8_problem = Utf8Problem{CountLineFeeds(before), column + 1, static_cast<unsigned char>(bytes[*bad])};
      }
    }
  } catch (...) {
    piece.error = std::current_exception();
  }
}

// Writes the merged pieces in order and prints their warnings. The UTF-8
// warning comes before all others: until the input is known to be UTF-8 or
// not, the other warnings are held (up to a limit, past which they go out in
// line order).
class Writer {
public:
  Writer(Output& output, const PipelineSettings& settings) noexcept
      : output_(output), settings_(settings), holding_(settings.check_utf8) {}

  void Write(const Piece& piece) {
    if (piece.error) std::rethrow_exception(piece.error);
    if (piece.kind == PieceKind::kTagTooFarIn) {
      throw IoError(settings_.file_name + ":" + std::to_string(base_line_ + 1) + ": " +
                    i18n::Format(i18n::Translate("\"<text>\" stands more than %1 MiB into this line, too far in to "
                                                 "merge it"),
                                 {std::to_string(kLongLineBytes >> 20)}));
    }
    output_.Write(piece.kind == PieceKind::kLines ? std::string_view(piece.out) : piece.bytes());
    if (piece.size > 0) ends_with_line_feed_ = piece.data[piece.size - 1] == '\n';

    std::string text;
    if (piece.utf8_problem && !utf8_reported_) {
      utf8_reported_ = true;
      ++report_.warnings;
      const Utf8Problem& problem = *piece.utf8_problem;
      text += FormatUtf8Warning(settings_.file_name, base_line_ + problem.line_index + 1, problem.column, problem.byte,
                                settings_.utf8_guessed_over);
      text += held_;
      held_.clear();
      holding_ = false;
    }
    for (const Warning& warning : piece.warnings) {
      ++report_.warnings;
      if (!settings_.quiet) text += FormatWarning(settings_.file_name, base_line_ + warning.line_index + 1, warning);
    }
    Emit(text);
    report_.merged += piece.merged;
    report_.not_applied += piece.not_applied;
    base_line_ += piece.line_feeds;
  }

  PipelineReport Finish() {
    Emit({});
    if (!held_.empty()) WriteToStandardError(held_);
    held_.clear();
    report_.lines = base_line_ + (ends_with_line_feed_ ? 0 : 1);
    return report_;
  }

private:
  static constexpr std::size_t kHeldBytes = std::size_t{1} << 20;

  void Emit(const std::string& text) {
    if (settings_.quiet || text.empty()) return;
    if (holding_) {
      held_ += text;
      if (held_.size() <= kHeldBytes) return;
      holding_ = false;
      WriteToStandardError(held_);
      held_.clear();
      return;
    }
    WriteToStandardError(text);
  }

  Output& output_;
  const PipelineSettings& settings_;
  PipelineReport report_;
  std::size_t base_line_ = 0;        // line feeds before the piece being written
  bool ends_with_line_feed_ = true;  // no line is left open (none is before the first byte)
  bool holding_;
  bool utf8_reported_ = false;
  std::string held_;
};

// Each worker reads a piece (one at a time, in order), merges it, and writes
// it when every piece before it has been written, so that a piece stays on
// the core that read it until it is out. The calling thread is a worker
// too: when no thread can be started, it does all the work itself.
class Crew {
public:
  Crew(Input& input, Output& output, const PipelineSettings& settings, std::string start)
      : reader_(input, settings.check_utf8, settings.code_page, std::move(start)), writer_(output, settings),
        settings_(settings) {}

  PipelineReport Run() {
    std::vector<std::thread> threads;
    for (unsigned k = 1; k < settings_.worker_threads; ++k) {
      try {
        threads.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;  // the workers there are will do
      }
    }
    Work();
    for (std::thread& thread : threads) thread.join();
    if (failure_) std::rethrow_exception(failure_);
    return writer_.Finish();
  }

private:
  void Work() noexcept {
    Piece piece;
    MergeScratch scratch;
    for (;;) {
      std::size_t sequence = 0;
      {
        std::lock_guard lock(read_mutex_);
        if (stopping()) return;
        try {
          if (!reader_.Fill(piece)) return;
        } catch (...) {
          Fail(std::current_exception());
          return;
        }
        sequence = next_sequence_++;
      }
      MergePiece(piece, settings_, scratch);
      {
        std::unique_lock lock(write_mutex_);
        turn_changed_.wait(lock, [&] { return stop_ || write_turn_ == sequence; });
        if (stop_) return;
        try {
          writer_.Write(piece);
        } catch (...) {
          failure_ = std::current_exception();
          stop_ = true;
          lock.unlock();
          turn_changed_.notify_all();
          return;
        }
        ++write_turn_;
      }
      turn_changed_.notify_all();
      Release(piece);
    }
  }

  bool stopping() {
    std::lock_guard lock(write_mutex_);
    return stop_;
  }

  void Fail(std::exception_ptr error) {
    {
      std::lock_guard lock(write_mutex_);
      if (!failure_) failure_ = std::move(error);
      stop_ = true;
    }
    turn_changed_.notify_all();
  }

  Reader reader_;
  Writer writer_;
  const PipelineSettings& settings_;

  std::mutex read_mutex_;  // the reader, and the order pieces are read in
  std::size_t next_sequence_ = 0;

  std::mutex write_mutex_;  // the writer, whose turn it is, and failures
  std::condition_variable turn_changed_;
  std::size_t write_turn_ = 0;
  bool stop_ = false;
  std::exception_ptr failure_;
};

}  // namespace

PipelineReport RunPipeline(Input& input, Output& output, const PipelineSettings& settings, std::string start) {
  Crew crew(input, output, settings, std::move(start));
  return crew.Run();
}

}  // namespace orvane::cli
