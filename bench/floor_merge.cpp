// floor_merge [FILE]: the simplest sensible merge, without any check, as a
// yardstick for orvane-merge's speed: 1 MiB blocks read and written with
// read() and write(), lines found with memchr, "<text>" with memchr and
// memcmp, and a "<text>" line whose line below does not begin with "<"
// written as its start up to the text, the line below and "</text>". It gives orvane-merge's
// output on the usual entries (not on those the filter warns about, such as
// an empty element or one over several lines) and does nothing else: no code
// pages, no warnings, no threads, no care for a full disk.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

struct Buffer {
  char* data = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;
  void Append(const char* bytes, std::size_t count) {
    if (size + count > capacity) {
      capacity = (size + count) * 2;
      data = static_cast<char*>(std::realloc(data, capacity));
      if (data == nullptr) std::exit(2);
    }
    std::memcpy(data + size, bytes, count);
    size += count;
  }
};

Buffer g_out;

void Flush() {
  std::size_t done = 0;
  while (done < g_out.size) {
    const ssize_t put = ::write(1, g_out.data + done, g_out.size - done);
    if (put <= 0) std::exit(2);
    done += static_cast<std::size_t>(put);
  }
  g_out.size = 0;
}

void Put(const char* bytes, std::size_t count) {
  g_out.Append(bytes, count);
  if (g_out.size >= kBlockBytes) Flush();
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The first "<text>" in the bytes, or null: memchr for its "<", memcmp for the rest.
const char* FindTextTag(const char* bytes, std::size_t length) {
  const char* const end = bytes + length;
  for (const char* at = bytes; end - at >= 6;) {
    at = static_cast<const char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at) - 5));
    if (at == nullptr) return nullptr;
    if (std::memcmp(at + 1, "text>", 5) == 0) return at;
    ++at;
  }
  return nullptr;
}

// The length of a line's text without its break.
std::size_t TextLength(const char* line, std::size_t length) {
  if (length > 0 && line[length - 1] == '\n') --length;
  if (length > 0 && line[length - 1] == '\r') --length;
  return length;
}

Buffer g_pending;  // a "<text>" line, break included, waiting for the line below
bool g_have_pending = false;

void Line(const char* line, std::size_t length) {
  if (g_have_pending) {
    g_have_pending = false;
    std::size_t first = 0;
    const std::size_t text = TextLength(line, length);
    while (first < text && IsSpace(line[first])) ++first;
    if (first == text || line[first] != '<') {
      const char* tag = FindTextTag(g_pending.data, g_pending.size);
      std::size_t start = static_cast<std::size_t>(tag - g_pending.data) + 6;
      while (start < g_pending.size && IsSpace(g_pending.data[start])) ++start;
      Put(g_pending.data, start);
      Put(line + first, text - first);
      Put("</text>", 7);
      Put(line + text, length - text);
      return;
    }
    Put(g_pending.data, g_pending.size);
  }
  if (FindTextTag(line, length) != nullptr) {
    g_pending.size = 0;
    g_pending.Append(line, length);
    g_have_pending = true;
    return;
  }
  Put(line, length);
}

}  // namespace

int main(int argc, char** argv) {
  const int in = argc > 1 ? ::open(argv[1], O_RDONLY) : 0;
  if (in < 0) return 2;
  Buffer block;
  std::size_t kept = 0;  // the start of an unfinished line, at the front of the block
  for (;;) {
    if (block.capacity < kept + kBlockBytes) {
      block.capacity = kept + kBlockBytes;
      block.data = static_cast<char*>(std::realloc(block.data, block.capacity));
      if (block.data == nullptr) return 2;
    }
    const ssize_t got = ::read(in, block.data + kept, block.capacity - kept);
    if (got < 0) return 2;
    const std::size_t size = kept + static_cast<std::size_t>(got);
    std::size_t at = 0;
    while (at < size) {
      const char* feed = static_cast<const char*>(std::memchr(block.data + at, '\n', size - at));
      if (feed == nullptr) break;
      const std::size_t end = static_cast<std::size_t>(feed - block.data) + 1;
      Line(block.data + at, end - at);
      at = end;
    }
    kept = size - at;
    std::memmove(block.data, block.data + at, kept);
    if (got == 0) break;
  }
  if (kept > 0) Line(block.data, kept);
  if (g_have_pending) Put(g_pending.data, g_pending.size);
  Flush();
  return 0;
}
