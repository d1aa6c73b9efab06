// Preloaded into orvane-merge by the tests to give it the surroundings it
// must survive: threads that cannot be started, and an input file that
// shrinks while it is read. Each is switched on by an environment variable.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

template <class Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Cuts the file named by ORVANE_TEST_SHRINK_INPUT to a tenth of its size
// the first time the program reads it.
void ShrinkOnce(int fd) {
  static bool done = false;
  const char* path = std::getenv("ORVANE_TEST_SHRINK_INPUT");
  if (done || path == nullptr) return;
  struct stat named {
  }, opened{};
  if (::stat(path, &named) != 0 || ::fstat(fd, &opened) != 0) return;
  if (named.st_ino != opened.st_ino || named.st_dev != opened.st_dev) return;
  done = true;
  (void)::truncate(path, named.st_size / 10);
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
  if (std::getenv("ORVANE_TEST_NO_THREADS") != nullptr) return EAGAIN;
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  return Next<Create>("pthread_create")(thread, attributes, start, argument);
}

extern "C" ssize_t read(int fd, void* buffer, size_t byte_count) {
  using Read = ssize_t (*)(int, void*, size_t);
  static const Read real = Next<Read>("read");
  const ssize_t got = real(fd, buffer, byte_count);
  ShrinkOnce(fd);
  return got;
}
