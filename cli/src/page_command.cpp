/*
 * Makes a wiki page from an English text table, with translations from a second table and,
 * optionally, the older English they were made from. RunPage parses the arguments into PageOptions
 * and answers help and version requests itself; otherwise it calls MakePageFile. That function
 * first refuses an output that is one of the inputs, then reads each table into memory as UTF-8,
 * and only then opens the output. MakePage hands the page over in pieces to a PageWriter, which
 * converts them to the page's encoding. The output is committed only after the last piece has been
 * converted and written, and the report on standard error follows that.
 */
#include "cli/page_command.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cli/diagnostics.h"
#include "cli/io.h"
#include "cli/options.h"
#include "cli/page.h"
#include "cli/transcode.h"
#include "core/code_page.h"
#include "core/utf8_check.h"
#include "i18n/about.h"
#include "i18n/messages.h"

namespace orvane::cli {
namespace {

using i18n::Format;
using i18n::Translate;

constexpr const char* kProgram = "orvane-page";

// The page's default encoding: the locale's on Linux, as for every text
// there; UTF-8 on Windows, where a page goes to a browser.
#ifdef _WIN32
constexpr bool kPageInLocaleCodeset = false;
#else
constexpr bool kPageInLocaleCodeset = true;
#endif

// A table named on the command line and the code page it is read in
// (nullopt: found from its bytes).
struct TableOption {
  // "-" stands for standard input, which messages show as <stdin>.
  std::string path;
  std::optional<unsigned> code_page;
  const char* encoding_option;  // the option that names its code page
};

// The code pages of the two optional tables are kept apart from their paths because the options
// may come in either order. ParsePageOptions joins them once all arguments are seen.
struct PageOptions {
  TableOption english{"", std::nullopt, "--english-encoding"};
  std::optional<TableOption> translations;
  std::optional<TableOption> old_english;
  std::optional<unsigned> translations_code_page;
  std::optional<unsigned> old_english_code_page;
  // Empty means standard output; a "-" given by the user is turned into an empty path while
  // parsing.
  std::string output_path;
  // Without a value, PageCodePage picks the encoding when the page is made.
  std::optional<unsigned> page_code_page;
  bool check = false;
  bool quiet = false;
  bool show_help = false;
  bool show_version = false;
};

// When `error` is not empty, the options are only partly filled in and must not be acted on.
struct PageParse {
  PageOptions options;
  std::string error;
};

// The values travel through the option table as plain ints and are cast back in ParsePageOptions,
// so a new entry needs both a row in kPageOptions and a case in that switch.
enum class PageId : int {
  kCheck,
  kEncoding,
  kEnglishEncoding,
  kHelp,
  kOldEnglish,
  kOldEnglishEncoding,
  kOutput,
  kQuiet,
  kTranslations,
  kTranslationsEncoding,
  kVersion,
};

// The value kinds must agree with what the parser accepts: the page's own encoding has to be a
// real name, while the three table encodings may also be "auto".
constexpr KnownOption kPageOptions[] = {
    {"check", '\0', false, static_cast<int>(PageId::kCheck)},
    {"encoding", '\0', true, static_cast<int>(PageId::kEncoding), ValueKind::kEncoding},
    {"english-encoding", '\0', true, static_cast<int>(PageId::kEnglishEncoding), ValueKind::kEncodingOrAuto},
    {"help", 'h', false, static_cast<int>(PageId::kHelp)},
    {"old-english", '\0', true, static_cast<int>(PageId::kOldEnglish)},
    {"old-english-encoding", '\0', true, static_cast<int>(PageId::kOldEnglishEncoding), ValueKind::kEncodingOrAuto},
    {"output", 'o', true, static_cast<int>(PageId::kOutput)},
    {"quiet", 'q', false, static_cast<int>(PageId::kQuiet)},
    {"translations", '\0', true, static_cast<int>(PageId::kTranslations)},
    {"translations-encoding", '\0', true, static_cast<int>(PageId::kTranslationsEncoding), ValueKind::kEncodingOrAuto},
    {"version", '\0', false, static_cast<int>(PageId::kVersion)},
};

}  // namespace

// The span refers to a constant array with static storage, so it stays valid for the whole run.
std::span<const KnownOption> PageOptionTable() noexcept { return kPageOptions; }

namespace {

// Paths of the optional tables are first gathered in local strings, and checks that involve
// several options wait until the walk over the arguments is over. The callbacks return an empty
// string for success and a message for an error.
PageParse ParsePageOptions(const std::vector<std::string>& arguments) {
  PageParse result;
  PageOptions& options = result.options;
  bool have_english = false;
  std::string translations_path;
  std::string old_english_path;

  // Applies one option; `spelled` is how the user wrote it, for messages.
  const auto apply = [&](int id, std::string_view spelled, const std::optional<std::string>& value) {
    const auto file = [&](std::string& path) {
      // An empty name is refused here, so that further down an empty path can only mean that the
      // option was not given.
      if (!value || value->empty()) return NeedsFileNameMessage(spelled);
      path = *value;
      return std::string();
    };
    // The page's own encoding is named; a table's may be "auto".
    const auto encoding = [&](std::optional<unsigned>& code_page, std::string_view name, bool allow_auto) {
      if (!value) {
        return Format(Translate("option '%1' needs the name of an encoding, for instance %1=utf-8"), {name});
      }
      // "auto" stores nullopt, so it also undoes a name given earlier: with
      // --english-encoding=utf-8 followed by --english-encoding=auto, the table's encoding is
      // found from its bytes again.
      code_page = *value == "auto" ? std::nullopt : CodePageForName(*value);
      // At this point nullopt can mean either "auto" or a name that was not recognised. Only
      // "auto" where it is allowed gets through, so --encoding=auto is reported as an unknown
      // encoding.
      if (!code_page && !(allow_auto && *value == "auto")) return UnknownEncodingMessage(*value, allow_auto);
      return std::string();
    };
    switch (static_cast<PageId>(id)) {
    case PageId::kCheck: options.check = true; break;
    case PageId::kHelp: options.show_help = true; break;
    case PageId::kQuiet: options.quiet = true; break;
    case PageId::kVersion: options.show_version = true; break;
    case PageId::kOutput: {
      // The result is kept until the path has been adjusted, because an empty path after "-" is no
      // error while an empty name from the user is.
      std::string error = file(options.output_path);
      // "-" is standard output, as for orvane-merge.
      if (options.output_path == "-") options.output_path.clear();
      return error;
    }
    case PageId::kTranslations: return file(translations_path);
    case PageId::kOldEnglish: return file(old_english_path);
    case PageId::kEncoding: return encoding(options.page_code_page, "--encoding", false);
    case PageId::kEnglishEncoding: return encoding(options.english.code_page, "--english-encoding", true);
    case PageId::kTranslationsEncoding:
      return encoding(options.translations_code_page, "--translations-encoding", true);
    case PageId::kOldEnglishEncoding: return encoding(options.old_english_code_page, "--old-english-encoding", true);
    }
    return std::string();
  };
  // Takes the argument that is not an option. A flag records that a table was given, so the test
  // for a second one does not depend on what the first path holds.
  const auto english = [&](const std::string& argument) {
    if (have_english) {
      return Format(Translate("only one ENGLISH_TABLE may be given (got '%1' and '%2')"),
                    {options.english.path, argument});
    }
    options.english.path = argument;
    have_english = true;
    return std::string();
  };
  // Returns a copy of the result with the message set; the options keep whatever was parsed up to
  // then.
  auto fail = [&result](std::string message) {
    result.error = std::move(message);
    return result;
  };
  if (std::string error = WalkArguments(arguments, kPageOptions, apply, english); !error.empty()) {
    return fail(std::move(error));
  }
  // Help and version requests need no table, so they are let through without one.
  if (!options.show_help && !options.show_version && !have_english) {
    return fail(Translate("no ENGLISH_TABLE given (see --help)"));
  }
  // Built only now, so that --translations-encoding counts even when it stands before
  // --translations. Without a translations path, its encoding has no effect.
  if (!translations_path.empty()) {
    options.translations = TableOption{translations_path, options.translations_code_page, "--translations-encoding"};
  }
  // An old English table serves only to compare with the text behind existing translations, so
  // alone it is an error. A help or version request still goes through, since RunPage answers it
  // before any table is used.
  if (!old_english_path.empty() && translations_path.empty() && !options.show_help && !options.show_version) {
    return fail(Translate("--old-english needs --translations: it tells which of their translations to mark"));
  }
  if (!old_english_path.empty()) {
    options.old_english = TableOption{old_english_path, options.old_english_code_page, "--old-english-encoding"};
  }
  return result;
}

// The text is translated in separate parts because the line on the default encoding differs by
// platform and has to be chosen between them.
std::string PageHelpText() {
  std::string help = Translate("Usage: orvane-page [OPTIONS] ENGLISH_TABLE\n"
                               "Write the wiki page of a text table: every line of ENGLISH_TABLE as it\n"
                               "stands, and below each \"<text>\" line the translation of the same string id,\n"
                               "ready to be folded back with orvane-merge.\n"
                               "\n"
                               "Options:\n"
                               "      --translations=TABLE  the translated table to take translations from\n"
                               "      --old-english=TABLE   the English table the translations were made from:\n"
                               "                            a translation whose English text has changed\n"
                               "                            since is written after the mark (fuzzy), which\n"
                               "                            orvane-merge warns about until it is removed\n"
                               "  -o, --output=OUT          write the page to OUT instead of standard output;\n"
                               "                            OUT is replaced only when all went well\n"
                               "      --encoding=NAME       the encoding of the page (names as orvane-merge\n"
                               "                            --help lists them)\n");
  help += kPageInLocaleCodeset ? Translate("                            Default: the codeset of the locale\n")
                               : Translate("                            Default: utf-8\n");
  help += Translate("      --english-encoding=NAME, --translations-encoding=NAME,\n"
                    "      --old-english-encoding=NAME\n"
                    "                            the encoding of each table. Default: auto, that is\n"
                    "                            UTF-8 when the table is valid UTF-8 (a byte-order\n"
                    "                            mark is dropped), else the encoding its XML\n"
                    "                            declaration names. The page's declaration names\n"
                    "                            the page's encoding\n"
                    "      --check               exit with status 1 when any entry is new or changed\n"
                    "  -q, --quiet               do not print the summary and the lines before it\n"
                    "  -h, --help                show this help and exit\n"
                    "      --version             show the version and exit\n"
                    "\n"
                    "A translation that the line below its \"<text>\" line would not give back\n"
                    "exactly, one over several lines among them, goes in a block after the line\n"
                    "that closes the entry's text: a line \"<<<\", its lines as they stand, and\n"
                    "a line \">>>\".\n"
                    "\n"
                    "A summary goes to standard error: the entries of ENGLISH_TABLE; the\n"
                    "translations carried over; those changed, marked for review; the new\n"
                    "entries, without a translation or with their English as one; the\n"
                    "translations gone from ENGLISH_TABLE; and those left out, sharing a line\n"
                    "with another entry, to be written by hand. Each one marked or left out is\n"
                    "named in a line before it.\n"
                    "\n"
                    "Exit status: 0 when all went well, 1 when --check found new or changed\n"
                    "entries, 2 on an error (bad option, unreadable table, a character the\n"
                    "page's encoding lacks, failed write).\n");
  help += "\n" + i18n::BugReportText();
  return help;
}

// Going through u8string makes the path library read the bytes as UTF-8. A path built from a plain
// string would be taken in the system's narrow encoding on Windows, and names outside ASCII could
// point to other files.
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// A file's bytes. Its size, where the system knows it, is taken at once,
// so that the buffer is no larger than the file (and a byte).
std::string ReadWhole(const std::string& path, const std::string& display_name) {
  Input input(path, display_name);
  std::string bytes;
  std::error_code error;
  // Standard input has no size to ask for and counts as 0. A failed query sets `error` instead of
  // throwing; in both cases the loop below grows the buffer as it reads.
  const std::uintmax_t known = path == "-" ? 0 : std::filesystem::file_size(PathOf(path), error);
  // The upper limit keeps the cast to size_t and the added byte from overflowing where size_t is
  // narrower than the file size type.
  if (!error && known > 0 && known < std::numeric_limits<std::size_t>::max() / 2) {
    // The spare byte leaves room for the read that finds the end. For a file of 1000 bytes the
    // buffer holds 1001: after 1000 bytes it is not full, so the next read can return 0 without
    // the buffer growing by another MiB.
    bytes.resize(static_cast<std::size_t>(known) + 1);
  }
  std::size_t size = 0;
  for (;;) {
    // Growing a full buffer before the read also keeps the request from being zero bytes long,
    // which would look like the end of the input. This is the path for input of unknown size and
    // for a file that grew since its size was taken.
    if (size == bytes.size()) bytes.resize(size + (std::size_t{1} << 20));
    const std::size_t got = input.Read(bytes.data() + size, bytes.size() - size);
    size += got;
    if (got == 0) break;
  }
  bytes.resize(size);
  return bytes;
}

// A table read from its file, as UTF-8, and the code page it was read in.
struct TableText {
  std::string text;
  // 65001 is UTF-8. MakePageFile compares this value with the page's code page to decide whether
  // the XML declaration must change.
  unsigned code_page = 65001;
  TableRead read;  // of `text`, which keeps its bytes where they are when moved
};

// A table as UTF-8, from its own encoding, or an error saying why it is
// no table to make a page from.
TableText ReadTableFile(const TableOption& table) {
  // This name opens each message about the table, so errors read as name, line and reason.
  const std::string name = table.path == "-" ? "<stdin>" : QuoteName(table.path);
  std::string bytes = ReadWhole(table.path, name);
  // A code page named by the user is passed along; without one the choice rests on the bytes. The
  // kinds that cannot be read end in an exception that names the option to use.
  const TableBytes how = ClassifyTableBytes(bytes, table.code_page, std::nullopt);
  switch (how.kind) {
  case TableBytes::Kind::kRead: break;
  case TableBytes::Kind::kUtf16:
    throw IoError(name + ": " +
                  Format(Translate("the table is UTF-16, which this program does not read; save it as "
                                   "UTF-8, or name its encoding with %1=NAME"),
                         {table.encoding_option}));
  case TableBytes::Kind::kNoEncoding:
    throw IoError(name + ": " +
                  Format(Translate("the table is not UTF-8 and its XML declaration names no other "
                                   "encoding this program knows; name it with %1=NAME"),
                         {table.encoding_option}));
  }
  // The leading bytes to skip must go before the conversion, or they would end up in the text of
  // the first line.
  bytes.erase(0, how.skip);
  Transcoded utf8;
  // A table found valid UTF-8 needs no copy, the others are converted or
  // checked.
  if (how.code_page == 65001 && !table.code_page && how.skip == 0) {
    // UTF-8 that the user named takes the other branch instead, because there the conversion from
    // UTF-8 to UTF-8 serves as the check that finds a bad line.
    utf8.text = std::move(bytes);
  } else {
    utf8 = Transcode(bytes, how.code_page, 65001);
  }
  if (utf8.bad_line_index) {
    const KnownEncoding* known = FindKnownEncoding(how.code_page);
    throw IoError(name + ":" + std::to_string(*utf8.bad_line_index + 1) + ": " +
                  Format(Translate("this line is not valid %1; name the table's encoding with %2=NAME"),
                         {known != nullptr ? known->name : std::string_view("?"), table.encoding_option}));
  }
  TableText read_table{std::move(utf8.text), how.code_page, {}};
  read_table.read = ReadTable(read_table.text);
  const TableRead& read = read_table.read;
  // Refusals that concern the table as a whole are reported without a line. An unterminated entry
  // is located by the last fault of the read, which relies on that refusal coming with at least
  // one fault.
  switch (RefusalOf(read_table.text, read)) {
  case TableRefusal::kNone: break;
  case TableRefusal::kCrOnly:
  case TableRefusal::kNoEntries:
  case TableRefusal::kTooLarge: throw IoError(name + ": " + TableRefusalText(RefusalOf(read_table.text, read)));
  case TableRefusal::kUnterminated:
    throw IoError(name + ":" + std::to_string(read.faults.back().line_index + 1) + ": " +
                  TableFaultText(read.faults.back()));
  }
  return read_table;
}

// The user's choice comes first, then UTF-8 on Windows, then the locale's codeset. A codeset that
// has no known code page falls back to UTF-8 rather than failing.
unsigned PageCodePage(const PageOptions& options) {
  if (options.page_code_page) return *options.page_code_page;
  if (!kPageInLocaleCodeset) return 65001;
  std::string not_installed;
  return CodePageForName(LocaleCodeset(not_installed)).value_or(65001);
}

// Writing the page over one of its tables would lose that table, whatever
// names them: a path, a link, standard input, standard output.
void RefuseOutputOverATable(const PageOptions& options) {
  // The order matters: the identities are collected in the same order, and the index that
  // MatchOutput returns is used to look up the table here.
  std::vector<const TableOption*> tables = {&options.english};
  if (options.translations) tables.push_back(&*options.translations);
  if (options.old_english) tables.push_back(&*options.old_english);
  std::vector<std::optional<FileIdentity>> identities;
  for (const TableOption* table : tables) identities.push_back(InputIdentity(table->path));
  const std::string output_name = options.output_path.empty() ? "<stdout>" : QuoteName(options.output_path);
  const OutputMatch match = MatchOutput(options.output_path, identities, output_name);
  // A negative index means that the output is none of the inputs.
  if (match.input < 0) return;
  const std::string& table = tables[static_cast<std::size_t>(match.input)]->path;
  throw IoError(output_name + ": " +
                Format(Translate("the page would replace the table %1 it is made from; write it to another file"),
                       {table == "-" ? std::string("<stdin>") : QuoteName(table)}));
}

// The page in its encoding, taken a piece at a time and written in blocks,
// so that it is never held whole (but on standard output in another
// encoding than UTF-8: there it is checked whole before a byte goes out).
// Throws IoError naming the first line the page's encoding cannot hold.
class PageWriter {
public:
  // The output and its name are kept by reference and must outlive the writer. With `hold`,
  // converted text is collected until Finish instead of being written block by block.
  PageWriter(unsigned code_page, Output& output, const std::string& output_name, bool hold)
      : code_page_(code_page), output_(output), output_name_(output_name), hold_(hold) {}

  // Blocks are cut wherever a piece ends, and each is converted on its own. For a page not in
  // UTF-8, a piece must therefore not end inside a character; ending inside a line is fine.
  void Add(std::string_view piece) {
    buffer_.append(piece);
    if (buffer_.size() >= kFlushBytes) Flush();
  }
  // Must be called once after the last piece, or the rest of the buffer is lost. Held text goes
  // out only after the final block has converted, so a character that does not fit leaves standard
  // output untouched.
  void Finish() {
    Flush();
    if (hold_) output_.Write(held_);
  }

private:
  static constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

  void Flush() {
    if (code_page_ == 65001) {
      output_.Write(buffer_);
    } else {
      const Transcoded encoded = Transcode(buffer_, 65001, code_page_);
      if (encoded.bad_line_index) {
        const KnownEncoding* known = FindKnownEncoding(code_page_);
        throw IoError(output_name_ + ":" + std::to_string(lines_before_ + *encoded.bad_line_index + 1) + ": " +
                      Format(Translate("this line of the page holds a character that %1 lacks; choose another "
                                       "encoding for the page, for instance --encoding=utf-8"),
                             {known != nullptr ? known->name : std::string_view("?")}));
      }
      // Counted only after the message above has had its chance, so that the sum covers just the
      // blocks before the current one. Line feeds are counted, not lines, so a line split between
      // two blocks is not counted twice.
      lines_before_ += static_cast<std::size_t>(std::count(buffer_.begin(), buffer_.end(), '\n'));
      if (hold_) {
        held_ += encoded.text;
      } else {
        output_.Write(encoded.text);
      }
    }
    buffer_.clear();
  }

  unsigned code_page_;
  Output& output_;
  const std::string& output_name_;
  bool hold_;
  std::string buffer_;
  std::string held_;
  std::size_t lines_before_ = 0;
};

// Returns the exit status, 0 or 1; errors leave as exceptions.
int MakePageFile(const PageOptions& options) {
  // This has to come before the output is opened, and the tables are read before that as well, so
  // an unreadable table ends the run with the output not yet touched.
  RefuseOutputOverATable(options);
  const TableText english = ReadTableFile(options.english);
  std::optional<TableText> translations;
  if (options.translations) translations = ReadTableFile(*options.translations);
  std::optional<TableText> old_english;
  if (options.old_english) old_english = ReadTableFile(*options.old_english);
  // The result points at the read inside the optional, so the tables must stay in place until
  // MakePage has returned.
  const auto read = [](const std::optional<TableText>& table) {
    return table ? std::optional<ReadTableText>({table->text, &table->read}) : std::nullopt;
  };
  const unsigned code_page = PageCodePage(options);
  const std::string output_name = options.output_path.empty() ? "<stdout>" : QuoteName(options.output_path);
  Output output(options.output_path, output_name);
  // Only standard output needs holding, because what is written there cannot be taken back. A file
  // is replaced only by Commit, so its blocks can be written as they come.
  PageWriter writer(code_page, output, output_name, options.output_path.empty() && code_page != 65001);
  PageOutput page_output;
  page_output.write = [&writer](std::string_view piece) { writer.Add(piece); };
  // The merged table is read by XML tools too: its declaration names the
  // encoding it is in.
  if (code_page != english.code_page) {
    // For a code page without a known name no new declaration is set.
    if (const KnownEncoding* known = FindKnownEncoding(code_page))
      page_output.declared_encoding = known->converter_name;
  }
  // The page is written during this call, through the callback; what comes back is the summary,
  // faults and notes for the report.
  const Page page = MakePage({english.text, &english.read}, read(translations), read(old_english), page_output);
  // Finish can still throw on the last block, so it has to come before Commit: the old file then
  // stays as it was.
  writer.Finish();
  output.Commit();

  const PageSummary& summary = page.summary;
  // Quiet silences the report only; the exit status below is the same.
  if (!options.quiet) {
    const auto table_name = [](const TableOption& table) {
      return table.path == "-" ? std::string("<stdin>") : QuoteName(table.path);
    };
    std::string said;
    for (const auto& [role, fault] : page.faults) {
      // The optional tables are dereferenced without a test, which relies on a fault carrying the
      // role of a table that was actually given.
      const TableOption& table = role == TableRole::kEnglish        ? options.english
                                 : role == TableRole::kTranslations ? *options.translations
                                                                    : *options.old_english;
      said += table_name(table) + ":" + std::to_string(fault.line_index + 1) + ": " + TableFaultText(fault) + "\n";
    }
    // Where the translator finds each entry: its line in the page.
    for (const PageNote& note : page.notes) {
      said += output_name + ":" + std::to_string(note.page_line_index + 1) + ": " + PageNoteText(note) + "\n";
    }
    said += table_name(options.english) + ": " + PageSummaryText(summary) + "\n";
    WriteToStandardError(said);
  }
  // The sum is compared before the check flag is applied: with 0 changed and 2 new entries the
  // status is 1 under --check and 0 without it.
  return options.check && summary.changed + summary.new_entries > 0 ? 1 : 0;
}

int Fail(const std::string& message) { return FailCommand(kProgram, message); }

}  // namespace

// Drops the program name, so argc must be at least 1.
int RunPage(int argc, char** argv) { return RunPage(std::vector<std::string>(argv + 1, argv + argc)); }

#ifdef _WIN32
int RunPage(int argc, wchar_t** argv) { return RunPage(ArgumentsFromWide(argc, argv)); }
#endif

// The other overloads end here. Nothing in the callback catches the exceptions of MakePageFile;
// they are left to RunCommand.
int RunPage(const std::vector<std::string>& arguments) {
  return RunCommand(kProgram, [&] {
    const PageParse parsed = ParsePageOptions(arguments);
    // A parse error wins even over --help, and when both are asked for, help wins over the
    // version.
    if (!parsed.error.empty()) return Fail(parsed.error);
    if (parsed.options.show_help) {
      WriteMessageToStandardOutput(PageHelpText());
      return 0;
    }
    if (parsed.options.show_version) {
      WriteMessageToStandardOutput(i18n::VersionText(kProgram));
      return 0;
    }
    return MakePageFile(parsed.options);
  });
}

}  // namespace orvane::cli
