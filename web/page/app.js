// The converter page: the dialog's button and box, with files, encodings
// and the filter's warnings around them. The merge itself runs in a worker.
import { LONGEST_STRING, decodeAll, loneSurrogate } from './box_text.js';
import { T, pickLanguage, useLanguage } from './texts.js';

const $ = (id) => document.getElementById(id);
const box = $('box');
const executeButton = $('execute');
const openButton = $('open');
const fileInput = $('file');
const encodingSelect = $('encoding');
const saveButton = $('save');
const progress = $('progress');
const statusLine = $('status');
const summary = $('summary');
const warningList = $('warnings');

const language = pickLanguage(navigator.languages?.length ? navigator.languages : [navigator.language || 'en']);
useLanguage(language);
document.documentElement.lang = language;
openButton.textContent = T.open();
saveButton.textContent = T.save();
$('encoding-label').textContent = T.encoding();

// Tests lower the engine's limit, to try files past it that are small.
const longestString = globalThis.orvaneTesting?.longestString ?? LONGEST_STRING;

const UTF8 = { codePage: 65001, name: 'utf-8', label: 'utf-8' };
const STORED_ENCODING = 'orvane.encoding';
// Where a file that does not decode may have come from, most likely first.
const SUGGESTION_ORDER = ['utf-8', 'cp932', 'cp936', 'cp949', 'cp950', 'windows-1252'];

let encodings = [UTF8];
// The file the box shows, while the box still shows it: its name, its bytes
// as opened, its bytes now (merged or not) and how they are read.
let file = null;
let busy = false;
let nextId = 0;
let pending = null;

// Every control starts as the dialog's: Execute has the focus.
executeButton.focus();

function showStatus(message, isError = false, action = null) {
  statusLine.textContent = message;
  statusLine.classList.toggle('error', isError);
  if (action) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = action.label;
    button.addEventListener('click', action.run);
    statusLine.append(button);
  }
}

function setBusy(value) {
  busy = value;
  executeButton.disabled = value;
  openButton.disabled = value;
  saveButton.disabled = value;
  encodingSelect.disabled = value;
  // Typing into the box while it merges would be lost when the result lands.
  box.readOnly = value;
  progress.hidden = !value;
  if (value) showStatus(T.merging());
}

// The worker is made from a blob of its own source, which the page carries:
// file:// pages may neither fetch nor start workers from files. It is a
// classic script, the one kind chromium starts from a blob there.
function startWorker() {
  const source = $('worker-source').textContent;
  const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  const worker = new Worker(url);
  // Its first message: the warnings and failures come back in this language.
  worker.postMessage({ kind: 'start', language });
  worker.onmessage = ({ data }) => {
    if (data.kind === 'ready') {
      setEncodings(data.encodings);
    } else if (data.kind === 'failed') {
      showStatus(T.noWorker(data.reason), true);
    } else if (data.kind === 'result' && pending && data.id === pending.id) {
      const done = pending;
      pending = null;
      finish(done, data);
    }
  };
  worker.onerror = (event) => {
    event.preventDefault();
    const reason = event.message || T.workerStopped();
    if (pending) {
      pending = null;
      setBusy(false);
      showStatus(T.failed(reason), true);
    } else {
      showStatus(T.noWorker(reason), true);
    }
  };
  return worker;
}

function decoderFor(encoding) {
  try {
    new TextDecoder(encoding.label);
    return true;
  } catch {
    return false;
  }
}

function setEncodings(known) {
  encodings = known.filter(decoderFor);
  let stored = null;
  try {
    stored = localStorage.getItem(STORED_ENCODING);
  } catch {
    // No storage here (a private window, say): the choice lasts for the visit.
  }
  const selected = encodingSelect.value || stored || 'utf-8';
  encodingSelect.replaceChildren(...encodings.map((encoding) => {
    const option = document.createElement('option');
    option.value = encoding.name;
    option.textContent = encoding.name === 'cp932' ? 'Shift_JIS (cp932)' : encoding.name;
    return option;
  }));
  encodingSelect.value = encodings.some((e) => e.name === selected) ? selected : 'utf-8';
}

function chosenEncoding() {
  return encodings.find((e) => e.name === encodingSelect.value) ?? UTF8;
}

function shownName(encoding) {
  return encoding.name === 'cp932' ? 'Shift_JIS (cp932)' : encoding.name;
}

const worker = startWorker();

// UTF-8 cannot hold half of a surrogate pair, and TextEncoder would make it
// U+FFFD without a word: text with one is neither merged nor saved, and its
// line is selected for mending.
function refuseHalfCharacter(text, message) {
  const half = loneSurrogate(text);
  if (!half) return false;
  showStatus(message(half.line, half.unit), true);
  selectLine(half.line);
  return true;
}

function execute() {
  if (busy) return;
  let message;
  if (file) {
    message = { bytes: file.current, codePage: file.encoding.codePage, label: file.encoding.label, asBox: false };
  } else {
    const text = box.value;
    if (refuseHalfCharacter(text, T.halfCharacterMerge)) return;
    message = { text, codePage: UTF8.codePage, label: UTF8.label, asBox: true };
  }
  message.id = ++nextId;
  pending = { id: message.id, file };
  setBusy(true);
  worker.postMessage(message);
}

/// Calls `then` once the next frame has been drawn.
function afterDrawn(then) {
  requestAnimationFrame(() => setTimeout(then, 0));
}

function finish(done, result) {
  if (result.error) {
    setBusy(false);
    showStatus(T.failed(result.error), true);
    return;
  }
  box.value = result.text;
  if (done.file && done.file === file) file.current = result.bytes;
  showStatus('');
  summary.textContent = T.summary(result.lines, result.merged, result.notApplied);
  showWarnings(result.warnings, result.warningCount);
  // Drawing a large result freezes the page for a while after this; a click
  // meanwhile would merge the result again.
  afterDrawn(() => setBusy(false));
}

function showWarnings(warnings, count) {
  const items = warnings.map((warning) => {
    const item = document.createElement('li');
    item.tabIndex = 0;
    item.dataset.line = String(warning.outputLine);
    const line = document.createElement('span');
    line.className = 'line';
    line.textContent = T.line(warning.line);
    item.append(line, warning.text);
    return item;
  });
  if (count > warnings.length) {
    const more = document.createElement('li');
    more.textContent = T.moreWarnings(count - warnings.length);
    items.push(more);
  }
  warningList.replaceChildren(...items);
}

// Selects line `number` (from 1) of the box and scrolls it into view.
function selectLine(number) {
  const text = box.value;
  let start = 0;
  for (let k = 1; k < number; ++k) {
    const lineFeed = text.indexOf('\n', start);
    if (lineFeed < 0) break;
    start = lineFeed + 1;
  }
  let end = text.indexOf('\n', start);
  if (end < 0) end = text.length;
  box.focus();
  box.setSelectionRange(start, end);
  const lineHeight = parseFloat(getComputedStyle(box).lineHeight) || 16;
  box.scrollTop = Math.max(0, (number - 1) * lineHeight - box.clientHeight / 2);
  box.scrollLeft = 0;
}

warningList.addEventListener('click', (event) => {
  const item = event.target.closest('li[data-line]');
  if (item) selectLine(Number(item.dataset.line));
});
warningList.addEventListener('keydown', (event) => {
  const item = event.target.closest('li[data-line]');
  if (item && event.key === 'Enter') selectLine(Number(item.dataset.line));
});

// The suggestion for bytes that `tried` could not read: the first other
// encoding they are valid in.
function suggestionFor(bytes, tried) {
  for (const name of SUGGESTION_ORDER) {
    const encoding = encodings.find((e) => e.name === name);
    if (!encoding || encoding.name === tried.name) continue;
    try {
      new TextDecoder(encoding.label, { fatal: true }).decode(bytes);
      return encoding;
    } catch {
      // not this one either
    }
  }
  return null;
}

// Shows `bytes` in the box, read as the chosen encoding. Bytes that are not
// valid there leave the box as it was and say which encoding would do.
function openBytes(name, bytes) {
  const encoding = chosenEncoding();
  let text;
  try {
    text = decodeAll(bytes, encoding.label, longestString);
  } catch {
    const better = suggestionFor(bytes, encoding);
    showStatus(`${T.notInEncoding(name, shownName(encoding))} ${better ? '' : T.noSuggestion()}`, true,
               better && {
                 label: T.tryInstead(shownName(better)),
                 run: () => {
                   chooseEncoding(better.name);
                   openBytes(name, bytes);
                 },
               });
    return;
  }
  if (text === null) {
    showStatus(T.tooLong(name, longestString.toLocaleString('en')), true);
    return;
  }
  file = { name, original: bytes, current: bytes, encoding };
  box.value = text;
  summary.textContent = '';
  warningList.replaceChildren();
  showStatus(T.opened(name, shownName(encoding)));
}

async function openFile(picked) {
  if (!picked || busy) return;
  let bytes;
  try {
    bytes = new Uint8Array(await picked.arrayBuffer());
  } catch (error) {
    showStatus(T.readFailed(picked.name, error?.message || String(error)), true);
    return;
  }
  openBytes(picked.name, bytes);
}

function chooseEncoding(name) {
  encodingSelect.value = name;
  try {
    localStorage.setItem(STORED_ENCODING, name);
  } catch {
    // The choice lasts for the visit.
  }
}

encodingSelect.addEventListener('change', () => {
  chooseEncoding(encodingSelect.value);
  // The open file, unchanged so far, is read again in the new encoding.
  if (file && file.current === file.original) openBytes(file.name, file.original);
});

// Once the box is edited it no longer shows the file's bytes: from then on
// it is merged and saved as text, like a paste.
box.addEventListener('input', () => {
  file = null;
});

function save() {
  if (busy) return;
  let bytes;
  let name;
  if (file) {
    bytes = file.current;
    name = file.name;
    showStatus(T.saved(name));
  } else {
    const text = box.value;
    if (refuseHalfCharacter(text, T.halfCharacterSave)) return;
    bytes = new TextEncoder().encode(text);
    name = lastFileName ?? 'orvane.txt';
    showStatus(lastFileName ? T.savedUtf8(name) : T.saved(name));
  }
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

let lastFileName = null;
const rememberName = () => {
  if (file) lastFileName = file.name;
};
box.addEventListener('beforeinput', rememberName);

executeButton.addEventListener('click', execute);
openButton.addEventListener('click', () => fileInput.click());
fileInput.addEventListener('change', () => {
  openFile(fileInput.files[0]);
  fileInput.value = '';
});
saveButton.addEventListener('click', save);

// A file dropped anywhere on the page opens it.
document.addEventListener('dragover', (event) => {
  if (!event.dataTransfer?.types.includes('Files')) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
  document.body.classList.add('drop-target');
});
document.addEventListener('dragleave', (event) => {
  if (event.relatedTarget === null) document.body.classList.remove('drop-target');
});
document.addEventListener('drop', (event) => {
  document.body.classList.remove('drop-target');
  if (!event.dataTransfer?.files.length) return;
  event.preventDefault();
  openDropped(event.dataTransfer.files);
});

// The box holds one file, and which of several dropped together was meant
// is anybody's guess: none of them is opened.
function openDropped(files) {
  if (files.length > 1) {
    if (!busy) showStatus(T.manyDropped(files.length), true);
    return;
  }
  openFile(files[0]);
}

// Ctrl+A anywhere selects the whole box with the caret at its end, as in the
// dialog; Shift and Alt are not looked at. Cmd+A does the same on a Mac.
document.addEventListener('keydown', (event) => {
  if (!(event.ctrlKey || event.metaKey) || event.code !== 'KeyA') return;
  event.preventDefault();
  event.stopPropagation();
  box.focus();
  box.setSelectionRange(0, box.value.length, 'forward');
  box.scrollTop = box.scrollHeight;
}, true);
