#!/usr/bin/env python3
"""The converter in a real window: an X server of its own (Xvfb), a window
manager (openbox), keys from xdotool and the clipboard through xclip.

Pastes a page, presses Execute, selects all, copies, and compares what the
clipboard then holds with the merge the page was built for; checks the
caption, the window's class the desktop entry names, and that the dialog
opens centred on the screen.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

CAPTION = 'ORVANE WIKI テキスト変換機'
SCREEN_W, SCREEN_H = 1280, 1024


def page_and_merge(entries):
    """A page of `entries` strings, most with a translation, and its merge.
    Lines end in LF, as the X clipboard carries them."""
    page = ['<string_table>']
    merged = ['<string_table>']
    for i in range(entries):
        page += [f'  <string id="st_item_{i}">', f'    <text>Item number {i}</text>']
        merged += [f'  <string id="st_item_{i}">']
        if i % 7 == 3:
            merged += [f'    <text>Item number {i}</text>']
        else:
            page += [f'    品目 {i} 番']
            merged += [f'    <text>品目 {i} 番</text>']
        page += ['  </string>']
        merged += ['  </string>']
    page += ['</string_table>']
    merged += ['</string_table>']
    return '\n'.join(page), '\n'.join(merged)


class Session:
    def __init__(self, work):
        self.work = work
        self.processes = []
        self.env = dict(os.environ, LANG='C.UTF-8', LC_ALL='C.UTF-8', XDG_RUNTIME_DIR=work,
                        QT_QPA_PLATFORM='xcb', QT_XCB_GL_INTEGRATION='none', HOME=work)
        self.env.pop('WAYLAND_DISPLAY', None)

    def start(self, args, **kwargs):
        process = subprocess.Popen(args, env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=kwargs.pop('stderr', subprocess.DEVNULL), **kwargs)
        self.processes.append(process)
        return process

    def run(self, args, input_text=None, check=True, timeout=10):
        result = subprocess.run(args, env=self.env, input=input_text, capture_output=True, text=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(f'{args[0]} failed: {result.stderr.strip()}')
        return result

    def set_clipboard(self, text):
        # xclip forks a process that keeps serving the selection; it must not
        # hold our pipes open.
        subprocess.run(['xclip', '-selection', 'clipboard', '-i'], input=text.encode('utf-8'), env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10, check=True)

    def clipboard(self, timeout=10):
        result = self.run(['xclip', '-selection', 'clipboard', '-o'], check=False, timeout=timeout)
        return result.stdout if result.returncode == 0 else None

    def wait_for_window(self, name, what):
        return wait_for(lambda: self.run(['xdotool', 'search', '--onlyvisible', '--name', name],
                                         check=False).stdout.split(), 20, what)[0]

    def start_display(self):
        read_fd, write_fd = os.pipe()
        self.start(['Xvfb', '-displayfd', str(write_fd), '-screen', '0', f'{SCREEN_W}x{SCREEN_H}x24', '-nolisten',
                    'tcp'], pass_fds=(write_fd,))
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError('Xvfb did not start')
        self.env['DISPLAY'] = ':' + number

    def start_window_manager(self):
        self.start(['openbox', '--sm-disable'])
        wait_for(lambda: self.run(['xdotool', 'get_num_desktops'], check=False).returncode == 0, 10,
                 'the window manager to start')

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise RuntimeError(f'timed out waiting for {what}')


def main():
    if len(sys.argv) != 2:
        print('usage: real_window_test.py PATH_TO_ORVANE_CONVERTER', file=sys.stderr)
        return 2
    program = sys.argv[1]
    for tool in ('Xvfb', 'openbox', 'xdotool', 'xclip', 'xprop', 'xwininfo'):
        if shutil.which(tool) is None:
            print(f'{tool} is not installed (scripts/packages.txt lists it)', file=sys.stderr)
            return 1
    page, expected = page_and_merge(6000)
    started = time.monotonic()
    with tempfile.TemporaryDirectory() as work:
        session = Session(work)
        try:
            session.start_display()
            session.start_window_manager()

            session.set_clipboard(page)
            stderr = open(os.path.join(work, 'converter.log'), 'w')
            converter = session.start([program], stderr=stderr)

            window = session.wait_for_window('ORVANE WIKI', 'the converter window')
            name = session.run(['xdotool', 'getwindowname', window]).stdout.strip()
            assert name == CAPTION, f'caption is {name!r}'
            # The desktop matches the window to net.orvane.converter.desktop
            # (its StartupWMClass) by the class of WM_CLASS.
            wm_class = session.run(['xprop', '-id', window, 'WM_CLASS']).stdout.strip()
            assert wm_class == 'WM_CLASS(STRING) = "orvane-converter", "net.orvane.converter"', wm_class

            check_centred(session, window)

            session.run(['xdotool', 'windowactivate', '--sync', window], check=False)
            # The first focus is on Execute: Tab to the box, paste, back to
            # the button, Execute, select all from the button, then into the
            # box (which keeps its selection) to copy.
            keys = ['Tab', 'ctrl+v', 'shift+Tab', 'Return', 'ctrl+a', 'Tab', 'ctrl+c']
            for key in keys:
                session.run(['xdotool', 'key', '--clearmodifiers', key])
                time.sleep(0.05)

            def clipboard_changed():
                text = session.clipboard(timeout=20)
                return text if text != page else None

            copied = wait_for(clipboard_changed, 30, 'the merged text on the clipboard')
            if copied != expected:
                first = next((i for i, (a, b) in enumerate(zip(copied, expected)) if a != b),
                             min(len(copied), len(expected)))
                print(f'clipboard differs from the expected merge at character {first}:\n'
                      f'  got      {copied[first - 40:first + 40]!r}\n'
                      f'  expected {expected[first - 40:first + 40]!r}', file=sys.stderr)
                return 1

            session.run(['xdotool', 'key', 'Escape'])
            wait_for(lambda: converter.poll() is not None, 10, 'the converter to end after Esc')
            if converter.returncode != 0:
                raise RuntimeError(f'the converter exited with {converter.returncode}')
        except (RuntimeError, AssertionError, subprocess.TimeoutExpired) as error:
            print(f'FAILED: {error}', file=sys.stderr)
            log = os.path.join(work, 'converter.log')
            if os.path.exists(log):
                sys.stderr.write(open(log).read())
            return 1
        finally:
            session.stop()
    print(f'real-window test passed in {time.monotonic() - started:.1f} s')
    return 0


def check_centred(session, window):
    """The framed window stands in the middle of the screen, within a pixel
    or two of rounding."""
    def framed():
        # xwininfo gives the client area's place on the screen (xdotool's
        # position is off by the frame for reparented windows).
        info = session.run(['xwininfo', '-id', window]).stdout
        fields = dict(line.strip().split(':', 1) for line in info.splitlines() if ':' in line)
        extents = session.run(['xprop', '-id', window, '_NET_FRAME_EXTENTS'], check=False).stdout
        if '=' not in extents:
            return None
        left, right, top, bottom = (int(v) for v in extents.split('=', 1)[1].split(','))
        x, y = int(fields['Absolute upper-left X']), int(fields['Absolute upper-left Y'])
        w, h = int(fields['Width']), int(fields['Height'])
        return x - left, y - top, w + left + right, h + top + bottom

    def settled():
        first = framed()
        if first is None:
            return None
        time.sleep(0.5)  # the dialog re-centres once its frame is known
        second = framed()
        return second if second == first else None

    x, y, w, h = wait_for(settled, 10, 'the window to be framed')
    dx = abs((x + w / 2) - SCREEN_W / 2)
    dy = abs((y + h / 2) - SCREEN_H / 2)
    assert dx <= 1 and dy <= 1, f'window frame {w}x{h} at {x},{y} is not centred on {SCREEN_W}x{SCREEN_H}'


if __name__ == '__main__':
    sys.exit(main())
