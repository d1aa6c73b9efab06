"""What the tests of orvane-merge.exe under wine do alike with its process."""
import contextlib
import os


def read_what_is_there(stream):
    # Without waiting for the end of the stream: a wine server started by
    # the run may hold it open for a while after the program has ended.
    os.set_blocking(stream.fileno(), False)
    return stream.read() or b''


@contextlib.contextmanager
def ended_at_exit(process):
    """`process`, killed on leaving the block if it is still running."""
    try:
        yield process
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
