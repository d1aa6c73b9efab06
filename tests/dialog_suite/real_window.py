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
import os
import struct
import subprocess
import sys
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


_ICONS = '/usr/share/icons'
_STILL_THEME = 'orvane-still-wait'


def _installed_wait_cursor():
    """The wait cursor's file of the theme X programs take by default."""
    theme, seen = 'default', set()
    while theme and theme not in seen:
        seen.add(theme)
        path = os.path.join(_ICONS, theme, 'cursors', 'watch')
        if os.path.isfile(path):
            return path
        inherits = None
        index = os.path.join(_ICONS, theme, 'index.theme')
        if os.path.isfile(index):
            with open(index, encoding='utf-8', errors='replace') as f:
                inherits = next((line.split('=', 1)[1].strip().split(',')[0] for line in f
                                 if line.startswith('Inherits=')), None)
        theme = inherits
    raise RuntimeError(f'no cursor theme in {_ICONS} has a wait cursor (scripts/packages.txt lists adwaita-icon-theme)')


def still_wait_cursor_environment(directory):
    """A cursor theme in `directory` that is the default one but for a wait
    cursor of its first frame alone, and the variables that have X programs
    take it. An animated wait cursor carries its name only until the first
    frame replaces it, some tens of milliseconds, which a watch run late on
    a loaded machine misses; a still one is named as long as it shows."""
    with open(_installed_wait_cursor(), 'rb') as f:
        data = f.read()
    magic, header_length, version, entries = struct.unpack_from('<4sIII', data, 0)
    if magic != b'Xcur':
        raise RuntimeError('the wait cursor is no Xcursor file')
    firsts = {}  # nominal size: the image chunk of its first frame
    for i in range(entries):
        kind, size, position = struct.unpack_from('<III', data, header_length + 12 * i)
        if kind == 0xFFFD0002 and size not in firsts:
            chunk_length, _, _, _, width, height = struct.unpack_from('<IIIIII', data, position)
            firsts[size] = data[position:position + chunk_length + 4 * width * height]
    cursors = os.path.join(directory, _STILL_THEME, 'cursors')
    os.makedirs(cursors)
    position = 16 + 12 * len(firsts)
    toc, chunks = b'', b''
    for size, chunk in firsts.items():
        toc += struct.pack('<III', 0xFFFD0002, size, position + len(chunks))
        chunks += chunk
    with open(os.path.join(cursors, 'watch'), 'wb') as f:
        f.write(struct.pack('<4sIII', b'Xcur', 16, version, len(firsts)) + toc + chunks)
    os.symlink('watch', os.path.join(cursors, 'wait'))
    with open(os.path.join(directory, _STILL_THEME, 'index.theme'), 'w', encoding='utf-8') as f:
        f.write('[Icon Theme]\nInherits=default\n')
    return {'XCURSOR_PATH': f'{directory}:{_ICONS}:/usr/share/pixmaps', 'XCURSOR_THEME': _STILL_THEME}


class _CursorImage(ctypes.Structure):
    _fields_ = [('x', ctypes.c_short), ('y', ctypes.c_short), ('width', ctypes.c_ushort), ('height', ctypes.c_ushort),
                ('xhot', ctypes.c_ushort), ('yhot', ctypes.c_ushort), ('cursor_serial', ctypes.c_ulong),
                ('pixels', ctypes.c_void_p), ('atom', ctypes.c_ulong), ('name', ctypes.c_char_p)]


class _CursorNotify(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('subtype', ctypes.c_int),
                ('cursor_serial', ctypes.c_ulong), ('timestamp', ctypes.c_ulong), ('cursor_name', ctypes.c_ulong)]


_X_EVENT_LONGS = 24  # sizeof(XEvent) in longs
_DISPLAY_CURSOR_NOTIFY_MASK = 1
_CURSOR_NOTIFY = 1  # after the extension's first event


class CursorWatch:
    """Names of the pointer's cursors on `display` while the watch runs (the
    wait cursor is named "watch" or "wait" by the cursor themes). The X
    server tells of every change of the cursor shown (XFixes), and keeps the
    news until it is read: a loaded machine that runs the watch late loses
    none, as reading the cursor now and then would."""

    def __init__(self, display):
        x11_name, xfixes_name = ctypes.util.find_library('X11'), ctypes.util.find_library('Xfixes')
        if x11_name is None or xfixes_name is None:
            raise RuntimeError('libX11 or libXfixes is not installed (scripts/packages.txt lists libxfixes3)')
        self._x11, self._xfixes = ctypes.CDLL(x11_name), ctypes.CDLL(xfixes_name)
        self._x11.XOpenDisplay.restype = ctypes.c_void_p
        self._x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self._x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._x11.XFree.argtypes = [ctypes.c_void_p]
        self._x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self._x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self._x11.XPending.argtypes = [ctypes.c_void_p]
        self._x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self._x11.XFlush.argtypes = [ctypes.c_void_p]
        self._x11.XGetAtomName.restype = ctypes.c_void_p
        self._x11.XGetAtomName.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self._xfixes.XFixesQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                      ctypes.POINTER(ctypes.c_int)]
        self._xfixes.XFixesSelectCursorInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
        self._xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
        self._xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        self._display = self._x11.XOpenDisplay(display.encode())
        if not self._display:
            raise RuntimeError(f'cannot open the display {display} to watch the cursor')
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not self._xfixes.XFixesQueryExtension(self._display, ctypes.byref(event_base), ctypes.byref(error_base)):
            self._x11.XCloseDisplay(self._display)
            raise RuntimeError(f'the display {display} has no XFixes extension to watch the cursor with')
        self._cursor_notify = event_base.value + _CURSOR_NOTIFY
        self._xfixes.XFixesSelectCursorInput(self._display, self._x11.XDefaultRootWindow(self._display),
                                             _DISPLAY_CURSOR_NOTIFY_MASK)
        self.names = []
        image = self._xfixes.XFixesGetCursorImage(self._display)
        if image:
            self._add((image.contents.name or b'').decode(errors='replace'))
            self._x11.XFree(image)
        self._x11.XFlush(self._display)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()

    def _add(self, name):
        if not self.names or self.names[-1] != name:
            self.names.append(name)

    def _read_news(self):
        event = (ctypes.c_long * _X_EVENT_LONGS)()
        while self._x11.XPending(self._display) > 0:
            self._x11.XNextEvent(self._display, event)
            notify = ctypes.cast(event, ctypes.POINTER(_CursorNotify)).contents
            if notify.type != self._cursor_notify:
                continue
            name = ''
            if notify.cursor_name:
                text = self._x11.XGetAtomName(self._display, notify.cursor_name)
                if text:
                    name = ctypes.string_at(text).decode(errors='replace')
                    self._x11.XFree(text)
            self._add(name)

    def _watch(self):
        while not self._stop.is_set():
            self._read_news()
            time.sleep(0.01)

    def stop(self):
        self._stop.set()
        self._thread.join()
        self._read_news()
        self._x11.XCloseDisplay(self._display)
        return self.names

    def saw_wait_cursor(self):
        return any(name in ('watch', 'wait') for name in self.names)


class Session:
    """Programs started on the display of `env`, stopped at the end."""

    def __init__(self, env):
        self.env = env
        self.processes = []
        self._copies = 0

    def start(self, args, env=None, stderr=subprocess.DEVNULL, **kwargs):
        process = subprocess.Popen(args, env=env or self.env, stdout=subprocess.DEVNULL, stderr=stderr, **kwargs)
        self.processes.append(process)
        return process

    def run(self, args, check=True, timeout=60):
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

    def activate(self, window):
        """Raises `window` and waits until the window manager has given it
        the focus, so that the keys that follow go to it."""
        def focused():
            self.run(['xdotool', 'windowactivate', '--sync', window], check=False)
            return self.output(['xdotool', 'getactivewindow'], check=False) == window
        wait_for(focused, 60, f'window {window} to take the focus')

    def set_clipboard(self, text):
        # xclip forks a process that keeps serving the selection; it must not
        # hold our pipes open.
        subprocess.run(['xclip', '-selection', 'clipboard', '-i'], input=text.encode('utf-8'), env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=True)

    def clipboard(self):
        """The clipboard's text, or None while its owner does not answer: one
        that has just taken it, or is slow to hand over a large text, is
        asked again. Only as UTF-8: xclip would otherwise take a refusal for
        a Latin-1 copy, every Japanese character a "?"."""
        try:
            result = self.run(['xclip', '-selection', 'clipboard', '-o', '-t', 'UTF8_STRING'], check=False,
                              timeout=60)
        except subprocess.TimeoutExpired:
            return None
        return result.stdout.decode('utf-8', errors='replace') if result.returncode == 0 else None

    def windows(self, name):
        return self.output(['xdotool', 'search', '--onlyvisible', '--name', name], check=False).split()

    def copy_box(self, window):
        """Clicks into the box, selects it all and copies it, once, and returns
        what the clipboard then holds. Pressed right after Execute, while it
        still runs, the keys and the click wait for it and copy its result.
        The clipboard holds a text no box does until the copy replaces it;
        the copy is read until two readings agree, as a transfer cut short
        by a loaded machine would not."""
        self._copies += 1
        placeholder = f'(the box is not copied yet: copy {self._copies})'
        self.set_clipboard(placeholder)
        readings = []

        def copied():
            text = self.clipboard()
            if text is None or text == placeholder:
                return None
            readings.append(text)
            return text if readings[-2:] == [text, text] else None

        # Under load wine now and then misses that another program took the
        # clipboard, and a Ctrl+C then changes nothing: while the clipboard
        # still holds the placeholder, the copy is pressed again (it edits
        # nothing, so pressing it twice cannot change what is checked).
        deadline = time.monotonic() + 240
        patience = 20
        while True:
            # The box fills the window below the button.
            self.run(['xdotool', 'mousemove', '--window', window, '240', '300', 'click', '1'])
            self.key('ctrl+a', 'ctrl+c', pause=0.02)
            try:
                return wait_for(copied, min(patience, max(deadline - time.monotonic(), 1)),
                                'the box text on the clipboard')
            except RuntimeError:
                if readings or time.monotonic() >= deadline:
                    return wait_for(copied, max(deadline - time.monotonic(), 1), 'the box text on the clipboard')
            print(f'copy {self._copies}: the clipboard did not change in {patience} s; pressed again', file=sys.stderr)
            patience = min(patience * 2, 80)

    def paste(self, window, page):
        """Selects the box's text and pastes `page` over it with Ctrl+V, then
        copies the box out until it holds the page. A Ctrl+V that comes before
        the program has taken in the new clipboard (wine takes in a new owner
        a moment after it comes) pastes what the program last had, and a
        transfer the program gave up on under load pastes nothing: it is
        pressed again. Leaves the focus in the box."""
        deadline = time.monotonic() + 180
        settle = 0.05  # between the new clipboard and Ctrl+V, longer each time the paste missed it
        while True:
            self.set_clipboard(page)
            time.sleep(settle)
            self.key('ctrl+a', 'ctrl+v', pause=0.05)
            held = self.copy_box(window)
            if held == page:
                return
            if time.monotonic() > deadline:
                raise RuntimeError(f'the box never held the page pasted into it: it holds {held[:80]!r}, '
                                   f'{len(held)} characters of {len(page)}')
            settle = min(settle * 4, 5)

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
