"""What both real-window tests share: a session on an X display (programs,
keys from xdotool, the clipboard through xclip), and the pages they paste
into the converter with the merge each must copy out, so that the Linux
dialog and the Windows one are held to the same text.

A weapons page is shaped as the game's English weapons table is: entries
indented with tabs, descriptions over several lines with colour codes and
"\\n" escapes, U+2022 between the colour codes of each characteristic and an
U+2013 dash, which code page 932 cannot hold; the translations keep the
bullets. Lines end in LF, as the X clipboard carries them.
"""

import ctypes
import ctypes.util
import subprocess
import tempfile
import threading
import time

BULLET = '\u2022'
DASH = '\u2013'


def page_and_merge(entries, english, japanese):
    """A page of `entries` strings, most with a translation, and its merge."""
    page = ['<string_table>']
    merged = ['<string_table>']
    for i in range(entries):
        page += [f'  <string id="st_item_{i}">', f'    <text>{english} {i}</text>']
        merged += [f'  <string id="st_item_{i}">']
        if i % 7 == 3:
            merged += [f'    <text>{english} {i}</text>']
        else:
            page += [f'    {japanese} {i} 番']
            merged += [f'    <text>{japanese} {i} 番</text>']
        page += ['  </string>']
        merged += ['  </string>']
    page += ['</string_table>']
    merged += ['</string_table>']
    return '\n'.join(page), '\n'.join(merged)


def weapons_page_and_merge(entries):
    page = ['<?xml version="1.0" encoding="utf-8"?>', '', '<string_table>']
    merged = list(page)
    for i in range(entries):
        name = [f'\t<string id="wpn_item_{i}">', f'\t\t<text>Rifle model {i}</text>']
        page += name + [f'\t\tライフル {i} 型', '\t</string>']
        merged += [name[0], f'\t\t<text>ライフル {i} 型</text>', '\t</string>']
        english = (f'\t\t<text>A rifle of the {i}th series {DASH} kept in the Zone.\\n \\n',
                   f'\t\t%c[ui_gray_2]CHARACTERISTICS:\\n%c[d_cyan] {BULLET} %c[ui_gray_2] calibre {i}\\n'
                   f'%c[d_cyan] {BULLET} %c[ui_gray_2] weight {i % 9} kg</text>')
        japanese = (f'\t\t第 {i} 系列の小銃 {DASH} ゾーンで使われる。\\n \\n'
                    f'%c[ui_gray_2]特性:\\n%c[d_cyan] {BULLET} %c[ui_gray_2] 口径 {i}\\n'
                    f'%c[d_cyan] {BULLET} %c[ui_gray_2] 重量 {i % 9} kg')
        description = f'\t<string id="wpn_item_{i}_descr">'
        if i % 5 == 2:
            # Not yet translated: the description stays as it is.
            whole = english[0] + english[1].lstrip('\t')
            page += [description, whole, '\t</string>']
            merged += [description, whole, '\t</string>']
        else:
            # The translation replaces the text of the line above it; the
            # first line of a description is that "<text>" line.
            page += [description, english[0] + '</text>', japanese, '\t</string>']
            merged += [description, '\t\t<text>' + japanese.lstrip('\t') + '</text>', '\t</string>']
    page.append('</string_table>')
    merged.append('</string_table>')
    return '\n'.join(page), '\n'.join(merged)


def spaced_page_and_merge(entries):
    """A page with a blank line after each entry, as wiki pages often have,
    and its merge. Merged twice, each blank line would become an empty
    translation."""
    page, merged = [], []
    for i in range(entries):
        page += [f'<text>Item number {i}</text>', f'品目 {i} 番', '']
        merged += [f'<text>品目 {i} 番</text>', '']
    return '\n'.join(page), '\n'.join(merged)


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise RuntimeError(f'timed out waiting for {what}')


def check_equal(copied, expected, what):
    """Compares the text copied out of the box, as bytes, with its merge."""
    if copied.encode('utf-8') != expected.encode('utf-8'):
        first = next((i for i, (a, b) in enumerate(zip(copied, expected)) if a != b),
                     min(len(copied), len(expected)))
        raise AssertionError(f'{what}: the copied text differs at character {first} '
                             f'(lengths {len(copied)} and {len(expected)}):\n'
                             f'  got      {copied[max(first - 40, 0):first + 40]!r}\n'
                             f'  expected {expected[max(first - 40, 0):first + 40]!r}')


class _CursorImage(ctypes.Structure):
    _fields_ = [('x', ctypes.c_short), ('y', ctypes.c_short), ('width', ctypes.c_ushort), ('height', ctypes.c_ushort),
                ('xhot', ctypes.c_ushort), ('yhot', ctypes.c_ushort), ('cursor_serial', ctypes.c_ulong),
                ('pixels', ctypes.c_void_p), ('atom', ctypes.c_ulong), ('name', ctypes.c_char_p)]


class CursorWatch:
    """Names of the pointer's cursors on `display` while the watch runs,
    read every 10 ms through the XFixes extension (the wait cursor is named
    "watch" or "wait" by the cursor themes)."""

    def __init__(self, display):
        x11_name, xfixes_name = ctypes.util.find_library('X11'), ctypes.util.find_library('Xfixes')
        if x11_name is None or xfixes_name is None:
            raise RuntimeError('libX11 or libXfixes is not installed (scripts/packages.txt lists libxfixes3)')
        self._x11, self._xfixes = ctypes.CDLL(x11_name), ctypes.CDLL(xfixes_name)
        self._x11.XOpenDisplay.restype = ctypes.c_void_p
        self._x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self._x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._x11.XFree.argtypes = [ctypes.c_void_p]
        self._xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
        self._xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        self._display = self._x11.XOpenDisplay(display.encode())
        if not self._display:
            raise RuntimeError(f'cannot open the display {display} to watch the cursor')
        self.names = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()

    def _watch(self):
        while not self._stop.is_set():
            image = self._xfixes.XFixesGetCursorImage(self._display)
            if image:
                name = (image.contents.name or b'').decode(errors='replace')
                if not self.names or self.names[-1] != name:
                    self.names.append(name)
                self._x11.XFree(image)
            time.sleep(0.01)

    def stop(self):
        self._stop.set()
        self._thread.join()
        self._x11.XCloseDisplay(self._display)
        return self.names

    def saw_wait_cursor(self):
        return any(name in ('watch', 'wait') for name in self.names)


class Session:
    """Programs started on the display of `env`, stopped at the end."""

    def __init__(self, env):
        self.env = env
        self.processes = []

    def start(self, args, env=None, stderr=subprocess.DEVNULL, **kwargs):
        process = subprocess.Popen(args, env=env or self.env, stdout=subprocess.DEVNULL, stderr=stderr, **kwargs)
        self.processes.append(process)
        return process

    def run(self, args, check=True, timeout=20):
        result = subprocess.run(args, env=self.env, capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(f'{args[0]} failed: {result.stderr.decode(errors="replace").strip()}')
        return result

    def output(self, args, check=True):
        return self.run(args, check=check).stdout.decode(errors='replace').strip()

    def start_window_manager(self):
        # On a loaded machine openbox can be slow to come up, or end before
        # it does: wait longer, start it again if it ended, and say what it
        # said when it never comes up.
        said = tempfile.TemporaryFile()
        self.start(['openbox', '--sm-disable'], stderr=said)
        deadline = time.monotonic() + 60
        while self.run(['xdotool', 'get_num_desktops'], check=False).returncode != 0:
            if time.monotonic() > deadline:
                said.seek(0)
                raise RuntimeError('timed out waiting for the window manager to start: ' +
                                   said.read().decode(errors='replace').strip())
            if self.processes[-1].poll() is not None:
                self.processes.pop()
                self.start(['openbox', '--sm-disable'], stderr=said)
            time.sleep(0.1)

    def key(self, *keys, pause=0.1):
        for key in keys:
            self.run(['xdotool', 'key', '--clearmodifiers', key])
            time.sleep(pause)

    def set_clipboard(self, text):
        # xclip forks a process that keeps serving the selection; it must not
        # hold our pipes open.
        subprocess.run(['xclip', '-selection', 'clipboard', '-i'], input=text.encode('utf-8'), env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10, check=True)

    def clipboard(self):
        result = self.run(['xclip', '-selection', 'clipboard', '-o'], check=False)
        return result.stdout.decode('utf-8', errors='replace') if result.returncode == 0 else None

    def windows(self, name):
        return self.output(['xdotool', 'search', '--onlyvisible', '--name', name], check=False).split()

    def copy_box(self, window, old):
        """Clicks into the box, selects it all and copies it, once, and waits
        until the clipboard holds something other than `old`. Pressed right
        after Execute, while it still runs, the keys and the click wait for it
        and copy its result."""
        # The box fills the window below the button.
        self.run(['xdotool', 'mousemove', '--window', window, '240', '300', 'click', '1'])
        self.key('ctrl+a', 'ctrl+c', pause=0.02)

        def copied():
            text = self.clipboard()
            return text if text is not None and text != old else None
        return wait_for(copied, 60, 'the box text on the clipboard')

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
