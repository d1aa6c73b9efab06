// The converter page: the dialog's button and box, with files, encodings
// and the filter's warnings around them. The merge itself runs in a worker.
import {
  LONGEST_STRING, PIECE_UNITS, blobToText, decodeToText, nextTask, takeLines, takeText, textBlob, textOf,
} from './box_text.js';
import { Compartment, EditorState } from '@codemirror/state';
import { undo, redo } from '@codemirror/commands';
import { EditorView, lineNumbers, placeholder } from '@codemirror/view';
import { createBox, pasteText, relayout, selectAll, selectLine as selectBoxLine, setText } from './editor.js';
import { T, pickLanguage, useLanguage } from './texts.js';
import { createWarningList } from './warning_list.js';

const $ = (id) => document.getElementById(id);
const executeButton = $('execute');
const copyButton = $('copy');
const openButton = $('open');
const fileInput = $('file');
const encodingSelect = $('encoding');
const saveButton = $('save');
const progress = $('progress');
const statusLine = $('status');
const summary = $('summary');
const warningCount = $('warning-count');
const wrapBox = $('wrap');
const tablesButton = $('from-tables');
const tablesDialog = $('tables');
const englishInput = $('english-table');
const translatedInput = $('translated-table');
const oldEnglishInput = $('old-english-table');
const makePageButton = $('make-page');

const language = pickLanguage(navigator.languages?.length ? navigator.languages : [navigator.language || 'en']);
useLanguage(language);
document.documentElement.lang = language;
openButton.textContent = T.open();
copyButton.textContent = T.copy();
saveButton.textContent = T.save();
$('encoding-label').textContent = T.encoding();
$('report').setAttribute('aria-label', T.report());
tablesButton.textContent = T.fromTables();
$('tables-title').textContent = T.tablesTitle();
$('english-label').textContent = T.englishTable();
$('translated-label').textContent = T.translatedTable();
$('old-english-label').textContent = T.oldEnglishTable();
makePageButton.textContent = T.makePage();
$('cancel-tables').textContent = T.cancel();
$('wrap-label').textContent = T.wrap();
const helpButton = $('help');
const helpDialog = $('help-dialog');
helpButton.textContent = T.help();
$('close-help').textContent = T.close();
helpButton.addEventListener('click', () => helpDialog.showModal());
$('close-help').addEventListener('click', () => helpDialog.close());

// Tests lower the engine's limit, to try files past it that are small, and
// the size of the pieces the box's text is taken in and out in.
const longestString = globalThis.orvaneTesting?.longestString ?? LONGEST_STRING;
const pieceUnits = globalThis.orvaneTesting?.pieceUnits ?? PIECE_UNITS;

const UTF8 = { codePage: 65001, name: 'utf-8', label: 'utf-8' };
const STORED_ENCODING = 'orvane.encoding';
const STORED_WRAP = 'orvane.wrap';
// The box's text across a reload of the tab, while it fits.
const KEPT_TEXT = 'orvane.box';
// Chromium and Firefox hold 5 M characters or so a site in sessionStorage.
const KEPT_UNITS = globalThis.orvaneTesting?.keptUnits ?? 4 << 20;
// Where a file that does not decode may have come from, most likely first.
const SUGGESTION_ORDER = ['utf-8', 'cp932', 'cp936', 'cp949', 'cp950', 'windows-1252'];

let encodings = [UTF8];
// The file the box came from: its name, its bytes as opened, its bytes now
// (merged or not; null once the box is edited), each as a Blob, and how
// they are read.
let file = null;
let busy = false;
let nextId = 0;
// The worker's answer awaited: { id, file } of a merge, { id, save } of a
// text being encoded for Save, { id, answer } of a question.
let pending = null;
// Whether the box holds text the user edited or a merge gave that was
// neither saved nor copied since: leaving the page asks first.
let unsaved = false;
// The box's whole text before the page's last change of all of it (Execute,
// an opened file, a page made from tables) for Ctrl+Z past the box's own
// history, and the text that undo replaced, for Ctrl+Y: each { blob, label }
// (bytes, which the browser holds off the page's heap, where a Text takes
// two bytes a character and more; a file's own bytes cost nothing more)
// or { doc }, a Text kept as it is: a short one, one UTF-8 cannot hold, and
// the box's text a merge replaced, which the page holds anyway while it
// merges. Null when there is none.
let wholeUndo = null;
let wholeRedo = null;
// Where the focus was when the page went busy: disabling a button throws
// its focus to the page's body, where Ctrl+Z reaches nothing.
let focusBefore = null;

function stored(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    // No storage here (a private window, say): the choice lasts for the visit.
    return null;
  }
}

function store(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch {
    // The choice lasts for the visit.
  }
}

const readOnly = new Compartment();
const wrapping = new Compartment();
const wrapExtension = (on) => (on ? EditorView.lineWrapping : []);
wrapBox.checked = stored(STORED_WRAP) === 'on';
const box = createBox($('box'), {
  extensions: [readOnly.of(EditorState.readOnly.of(false)), wrapping.of(wrapExtension(wrapBox.checked)),
               lineNumbers(), placeholder(T.hint())],
  label: T.boxName(),
  // An edited box no longer shows the file's bytes: it is merged as text,
  // like a paste, and saved in the file's encoding when that can hold it.
  onEdit: () => {
    if (file) file.current = null;
    unsaved = true;
    // An edit makes a new future: what redo would have brought back is gone.
    wholeRedo = null;
  },
  largePaste: pieceUnits,
  onLargePaste: pasteInPieces,
  onPaste: pasteFromClipboard,
  onUndoPast: () => bringBackWhole(true),
  onRedoPast: () => bringBackWhole(false),
});
wrapBox.addEventListener('change', () => {
  relayout(box, wrapping.reconfigure(wrapExtension(wrapBox.checked)));
  store(STORED_WRAP, wrapBox.checked ? 'on' : 'off');
});
// The box has the focus when the page opens, ready for a paste.
box.focus();
if (globalThis.orvaneTesting) globalThis.orvaneTesting.box = box;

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

function setBusy(value, message = T.merging()) {
  if (value && !busy) focusBefore = document.activeElement;
  const wasBusy = busy;
  busy = value;
  for (const control of [executeButton, openButton, tablesButton, copyButton, saveButton, encodingSelect]) {
    control.disabled = value;
  }
  // Typing into the box while it merges would be lost when the result lands.
  box.dispatch({ effects: readOnly.reconfigure(EditorState.readOnly.of(value)) });
  progress.hidden = !value;
  if (value) showStatus(message);
  if (!value && wasBusy) giveFocusBack();
}

function giveFocusBack() {
  const before = focusBefore;
  focusBefore = null;
  const lost = !document.activeElement || document.activeElement === document.body;
  if (!lost || !before || !before.isConnected || tablesDialog.open) return;
  if (box.contentDOM.contains(before)) box.focus();
  else before.focus();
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
    } else if (data.kind === 'made' && pending && data.id === pending.id) {
      const done = pending;
      pending = null;
      showPage(done.tables, data);
    } else if (data.kind === 'encoded' && pending && data.id === pending.id) {
      const done = pending;
      pending = null;
      setBusy(false);
      saveEncoded(done.save, data);
      if (data.blob) freshWorkerAfter(data.blob.size);
    } else if (data.kind === 'answer' && pending && data.id === pending.id) {
      const done = pending;
      pending = null;
      done.answer(data);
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
  const selected = encodingSelect.value || stored(STORED_ENCODING) || 'utf-8';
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

let worker = startWorker();

// A WebAssembly module's memory only grows: after a merge this large the
// worker is replaced by a fresh one, which gives the memory back.
const FRESH_WORKER_BYTES = 16 << 20;
function freshWorkerAfter(byteLength) {
  if (byteLength < FRESH_WORKER_BYTES || pending) return;
  worker.terminate();
  worker = startWorker();
}

// The box's text as `take(doc, pieceUnits)` takes it, in pieces, with the
// page busy meanwhile. UTF-8 cannot hold half of a surrogate pair, and
// TextEncoder would make it U+FFFD without a word: text with one is neither
// merged, copied nor saved, and its line is selected for mending. Null then.
async function takeBoxText(refusal, take) {
  setBusy(true, '');
  const taken = await take(box.state.doc, pieceUnits);
  if (!taken.lone) return taken;
  setBusy(false);
  showStatus(refusal(taken.lone.line, taken.lone.unit), true);
  selectLine(taken.lone.line);
  return null;
}

async function execute() {
  if (busy) return;
  let message;
  const asFile = file?.current ? file : null;
  // What Ctrl+Z brings back: the file's bytes merged, or the box's Text as
  // it is. (A blob of it would stand beside the Text, and the merge's
  // memory, at the merge's peak, and the Text go only when the page's
  // garbage is collected.)
  let before;
  if (asFile) {
    message = { blob: asFile.current, codePage: asFile.encoding.codePage, asBox: false };
    before = { blob: asFile.current, label: asFile.encoding.label };
  } else {
    before = { doc: box.state.doc };
    if (!await sendBoxText(T.halfCharacterMerge, true)) return;
    message = { codePage: UTF8.codePage, asBox: true };
  }
  message.kind = 'merge';
  message.id = ++nextId;
  pending = { id: message.id, file: asFile, label: asFile ? asFile.encoding.label : UTF8.label, before };
  setBusy(true);
  worker.postMessage(message);
}

// The box's text to the worker a piece at a time, each in a message of its
// own: one message of the whole would copy it in one task. False when it
// holds half of a character (and the worker drops what it was sent).
async function sendBoxText(refusal, forMerge = false) {
  worker.postMessage({ kind: 'pieces', encoded: forMerge });
  const each = (piece) => worker.postMessage({ kind: 'piece', piece });
  return Boolean(await takeBoxText(refusal, (doc, units) => takeText(doc, units, each)));
}

/// Calls `then` once the next frame has been drawn.
function afterDrawn(then) {
  requestAnimationFrame(() => setTimeout(then, 0));
}

// A result's bytes or blob read as `label` a piece at a time, as the box's
// Text; or, when they cannot be, null with the page no longer busy and
// `failed(reason)` said.
async function resultText({ bytes, blob }, label, failed) {
  let doc;
  try {
    const options = { longest: longestString, pieceUnits };
    doc = await (bytes ? decodeToText(bytes, label, options) : blobToText(blob, { ...options, label, fatal: true }));
  } catch (error) {
    doc = error;
  }
  if (doc !== null && !(doc instanceof Error)) return doc;
  setBusy(false);
  showStatus(failed(doc ? String(doc.message || doc) : T.resultTooLong(longestString.toLocaleString('en'))), true);
  return null;
}

async function finish(done, result) {
  if (result.error) {
    setBusy(false);
    showStatus(T.failed(result.error), true);
    return;
  }
  // The worker's memory is given back before the result is read into the
  // box, not after: the two together were the page's largest moment.
  freshWorkerAfter(result.bytes?.length ?? result.blob.size);
  const doc = await resultText(result, done.label, T.failed);
  if (!doc) return;
  replaceWhole(doc, done.before);
  // Merged, the file is no longer read again in another encoding.
  if (done.file && done.file === file) Object.assign(file, { current: result.blob, original: null });
  unsaved = true;
  showStatus('');
  // The summary is a live region: a screen reader reads it out.
  summary.textContent = result.summary;
  warningCount.textContent = result.warningCountText;
  warnings.show(packedWarnings(result.warnings));
  // Drawing a large result freezes the page for a while after this; a click
  // meanwhile would merge the result again.
  afterDrawn(() => setBusy(false));
}

// The warnings as the worker packs them: one string of their texts, and
// where each starts in it.
function packedWarnings({ lines, outputLines, starts, texts }) {
  return {
    length: lines.length,
    at: (k) => ({ line: lines[k], outputLine: outputLines[k], text: texts.slice(starts[k], starts[k + 1]) }),
  };
}

const warnings = createWarningList($('warnings'), {
  onPick: (warning) => selectLine(warning.outputLine),
  lineText: (n) => T.line(n),
});

function clearWarnings() {
  summary.textContent = '';
  warningCount.textContent = '';
  warnings.show([]);
}

function selectLine(number) {
  selectBoxLine(box, number);
}

// Shows the bytes of `blob` in the box, read as the chosen encoding. Bytes
// that are not valid there leave the box as it was and say which encoding
// would do; a binary file leaves it too.
async function openBlob(name, blob) {
  if (busy) return;
  const encoding = chosenEncoding();
  let doc;
  setBusy(true, '');
  const inspected = await ask({ kind: 'inspect', blob });
  if (inspected.binary || inspected.error) {
    setBusy(false);
    showStatus(inspected.binary ? T.notText(name) : T.readFailed(name, inspected.error), true);
    return;
  }
  try {
    doc = await blobToText(blob, { label: encoding.label, fatal: true, longest: longestString, pieceUnits });
  } catch (error) {
    if (!(error instanceof TypeError)) {
      setBusy(false);
      showStatus(T.readFailed(name, error instanceof RangeError ? T.outOfMemory() : String(error?.message || error)), true);
      return;
    }
    // The first other encoding the bytes are valid in, which the worker
    // looks for.
    const candidates = SUGGESTION_ORDER.map((n) => encodings.find((e) => e.name === n))
      .filter((e) => e && e.name !== encoding.name);
    const { found } = await ask({ kind: 'suggest', blob, labels: candidates.map((e) => e.label) });
    const better = found === undefined || found < 0 ? null : candidates[found];
    setBusy(false);
    showStatus(`${T.notInEncoding(name, shownName(encoding))} ${better ? '' : T.noSuggestion()}`, true,
               better && {
                 label: T.tryInstead(shownName(better)),
                 run: () => {
                   chooseEncoding(better.name);
                   openBlob(name, blob);
                 },
               });
    return;
  }
  if (doc === null) {
    setBusy(false);
    showStatus(T.tooLong(name, longestString.toLocaleString('en')), true);
    return;
  }
  const before = await keptText(box.state.doc);
  file = { name, original: blob, current: blob, encoding };
  replaceWhole(doc, before);
  unsaved = false;
  clearWarnings();
  afterDrawn(() => {
    setBusy(false);
    showStatus(T.opened(name, shownName(encoding)));
  });
}

// `doc` kept for undo: as UTF-8 bytes, taken a piece at a time, unless it is
// short or holds half of a character, which UTF-8 cannot hold.
async function keptText(doc) {
  if (doc.length <= pieceUnits) return { doc };
  const taken = await textBlob(doc, pieceUnits);
  return taken.lone ? { doc } : { blob: taken.blob, label: UTF8.label };
}

// Puts `doc` in the box as the page's change of all of it, `before` (as
// keptText keeps it) to come back on Ctrl+Z.
function replaceWhole(doc, before) {
  setText(box, doc);
  wholeUndo = before;
  wholeRedo = null;
}

// Ctrl+Z (`back`) or Ctrl+Y past the box's history: the whole text kept
// for it brought back, the box's text kept for the other way. False when
// there is none, or the page is busy.
function bringBackWhole(back) {
  const kept = back ? wholeUndo : wholeRedo;
  if (!kept || busy) return false;
  swapWhole(kept, back);
  return true;
}

async function swapWhole(kept, back) {
  setBusy(true, '');
  const doc = kept.doc ?? await resultText(kept, kept.label, T.undoFailed);
  if (!doc) return;
  const now = await keptText(box.state.doc);
  setText(box, doc);
  // Undone, redone, there is no text before or after the one kept.
  if (back) [wholeUndo, wholeRedo] = [null, now];
  else [wholeUndo, wholeRedo] = [now, null];
  // The box no longer shows a file's bytes as they are: it is merged and
  // saved as text, as an edit of the user's is.
  if (file) file.current = null;
  unsaved = true;
  showStatus('');
  afterDrawn(() => setBusy(false));
}

// Asks the worker `message`; its answer.
function ask(message) {
  return new Promise((resolve) => {
    const id = ++nextId;
    pending = { id, answer: resolve };
    worker.postMessage({ ...message, id });
  });
}

// A paste too long to split into lines in one task: split a piece at a
// time, with the page busy meanwhile, then put in as one edit.
async function pasteInPieces(text) {
  if (busy) return;
  setBusy(true, '');
  const doc = await textOf(text, pieceUnits);
  setBusy(false);
  pastePieces(doc);
}

// Where the page may read the clipboard itself, a paste is read from it as a
// blob, which the browser fills off the page's thread: the paste event's
// own text comes whole, in one task as long as it is large. Elsewhere the
// event's text is taken, in pieces past a size.
let clipboardReadable = false;
navigator.permissions?.query({ name: 'clipboard-read' }).then((status) => {
  const note = () => { clipboardReadable = status.state === 'granted'; };
  note();
  status.addEventListener('change', note);
}, () => {});

function pasteFromClipboard(event) {
  // A paste made up by a script is not the clipboard's.
  if (!clipboardReadable || busy || !event.isTrusted || !event.clipboardData?.types.includes('text/plain')) return false;
  pasteBlob();
  return true;
}

async function pasteBlob() {
  setBusy(true, '');
  let doc;
  try {
    const items = await navigator.clipboard.read();
    const item = items.find((i) => i.types.includes('text/plain'));
    doc = item ? await blobToText(await item.getType('text/plain'), { longest: longestString, pieceUnits }) : null;
  } catch (error) {
    setBusy(false);
    showStatus(T.pasteFailed(error?.message || String(error)), true);
    return;
  }
  setBusy(false);
  if (doc === null) {
    showStatus(T.pasteTooLong(longestString.toLocaleString('en')), true);
    return;
  }
  pastePieces(doc);
}

// A paste over more than a piece of the box is undone to the text it
// replaced, which the box's history holds (a blob of it would be one more
// the browser holds until the page's garbage is collected), and no further.
function pastePieces(doc) {
  const { from, to } = box.state.selection.main;
  const afresh = to - from > pieceUnits;
  pasteText(box, doc, afresh);
  if (afresh) wholeUndo = wholeRedo = null;
}

// A file is kept as the browser's blob of it, read a piece at a time: its
// bytes never stand whole on the page's thread.
function openFile(picked) {
  if (!picked || busy) return;
  openBlob(picked.name, picked);
}

function chooseEncoding(name) {
  encodingSelect.value = name;
  store(STORED_ENCODING, name);
}

encodingSelect.addEventListener('change', () => {
  chooseEncoding(encodingSelect.value);
  // The open file, unchanged so far, is read again in the new encoding.
  if (file && file.current === file.original) openBlob(file.name, file.original);
});

// Save writes the bytes of the box: an opened file's own while it shows
// them; else the text, in the opened file's encoding when that holds every
// character, in UTF-8 otherwise. The worker encodes it.
async function save() {
  if (busy) return;
  if (file?.current) {
    download(file.name, file.current);
    unsaved = false;
    showStatus(T.saved(file.name));
    return;
  }
  const encoding = file ? file.encoding : UTF8;
  const name = file ? file.name : 'orvane.txt';
  // UTF-8 is what a blob makes of strings: the text is never joined.
  if (encoding.codePage === UTF8.codePage) {
    const taken = await takeBoxText(T.halfCharacterSave, textBlob);
    if (!taken) return;
    setBusy(false);
    saveEncoded({ name, encoding }, taken);
    return;
  }
  if (!await sendBoxText(T.halfCharacterSave)) return;
  const id = ++nextId;
  pending = { id, save: { name, encoding } };
  worker.postMessage({ kind: 'encode', id, label: encoding.label });
}

function saveEncoded(save, result) {
  if (result.error) {
    showStatus(T.saveFailed(save.name, result.error), true);
    return;
  }
  download(save.name, result.blob);
  unsaved = false;
  if (result.fellBack) {
    showStatus(T.savedUtf8(save.name, shownName(save.encoding), result.fellBack.line, result.fellBack.character));
  } else {
    showStatus(save.encoding === UTF8 ? T.saved(save.name) : T.savedAs(save.name, shownName(save.encoding)));
  }
}

// `data`: bytes, or a Blob of them.
function download(name, data) {
  const blob = data instanceof Blob ? data : new Blob([data]);
  const url = URL.createObjectURL(blob.slice(0, blob.size, 'application/octet-stream'));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

// The whole text, with its own line breaks, on the clipboard, as the one
// string writeText takes: its lines gathered a piece at a time, joined and
// handed over in tasks of their own. (A blob of it, which the clipboard
// takes too, holds less at once, but the browser reads it back on the page's
// thread in one task, as long as the text is large.)
async function copy() {
  if (busy) return;
  const taken = await takeBoxText(T.halfCharacterCopy, takeLines);
  if (!taken) return;
  const text = taken.lines.join('\n');
  taken.lines = null;
  await nextTask();
  try {
    await navigator.clipboard.writeText(text);
  } catch (error) {
    showStatus(T.copyFailed(error?.message || String(error)), true);
    return;
  } finally {
    setBusy(false);
  }
  unsaved = false;
  showStatus(T.copied(text.length.toLocaleString(language)));
}

// A page made from the game's tables, as orvane-page makes it: the English
// table's lines, each translation of the other table below its <text> line.
tablesButton.addEventListener('click', () => {
  if (busy) return;
  englishInput.value = '';
  translatedInput.value = '';
  oldEnglishInput.value = '';
  makePageButton.disabled = true;
  tablesDialog.showModal();
});
englishInput.addEventListener('change', () => { makePageButton.disabled = !englishInput.files.length; });
$('cancel-tables').addEventListener('click', () => tablesDialog.close());
makePageButton.addEventListener('click', async () => {
  const [english] = englishInput.files;
  const [translated] = translatedInput.files;
  const [oldEnglish] = oldEnglishInput.files;
  if (!english || busy) return;
  tablesDialog.close();
  setBusy(true, T.makingPage());
  // English, translations, old English; null for a table not given.
  const tables = [];
  for (const picked of [english, translated, oldEnglish]) {
    if (!picked) {
      tables.push(null);
      continue;
    }
    try {
      tables.push({ name: picked.name, bytes: new Uint8Array(await picked.arrayBuffer()) });
    } catch (error) {
      setBusy(false);
      showStatus(T.readFailed(picked.name, error?.message || String(error)), true);
      return;
    }
  }
  const id = ++nextId;
  pending = { id, tables };
  worker.postMessage({ kind: 'makePage', id, english: tables[0], translations: tables[1], oldEnglish: tables[2],
                       fallback: chosenEncoding().name });
});

async function showPage(tables, result) {
  if (result.refused || result.error) {
    setBusy(false);
    const { refused } = result;
    if (!refused) showStatus(T.pageFailed(result.error), true);
    else if (refused.kind === 'utf16') showStatus(T.tableUtf16(refused.name), true);
    else if (refused.kind === 'crOnly') showStatus(T.tableCrOnly(refused.name), true);
    else if (refused.kind === 'noEntries') showStatus(T.tableNoEntries(refused.name), true);
    else if (refused.kind === 'unreadable') showStatus(T.tableUnreadable(refused.name, refused.line, refused.text), true);
    else showStatus(T.notInEncoding(refused.name, shownName({ name: refused.encoding })), true);
    tablesButton.focus();
    return;
  }
  const name = tables[0].name;
  freshWorkerAfter(result.blob.size);
  const doc = await resultText(result, UTF8.label, T.pageFailed);
  if (!doc) return;
  replaceWhole(doc, await keptText(box.state.doc));
  // Saved as the page of that table, and merged as a file until it is
  // edited; it is no file to read again in another encoding.
  file = { name: `${name.replace(/\.[^.]*$/, '')}-page.txt`, original: null, current: result.blob, encoding: UTF8 };
  // What orvane-page says of its entries (left out, marked for review), as
  // it says it, each to be clicked to its line.
  summary.textContent = `${name}: ${result.summary}`;
  warningCount.textContent = result.notes.lines.length ? result.noteCountText : '';
  warnings.show(packedWarnings(result.notes));
  afterDrawn(() => {
    setBusy(false);
    showStatus(T.pageMade(name));
    box.focus();
  });
}

executeButton.addEventListener('click', execute);
openButton.addEventListener('click', () => fileInput.click());
fileInput.addEventListener('change', () => {
  openFile(fileInput.files[0]);
  fileInput.value = '';
});
saveButton.addEventListener('click', save);
copyButton.addEventListener('click', copy);

// A file dropped anywhere on the page opens it.
// While the tables are being chosen, a file dropped on their fields is
// theirs.
document.addEventListener('dragover', (event) => {
  if (tablesDialog.open || !event.dataTransfer?.types.includes('Files')) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
  document.body.classList.add('drop-target');
});
document.addEventListener('dragleave', (event) => {
  if (event.relatedTarget === null) document.body.classList.remove('drop-target');
});
document.addEventListener('drop', (event) => {
  document.body.classList.remove('drop-target');
  if (tablesDialog.open || !event.dataTransfer?.files.length) return;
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

// Ctrl+Z and Ctrl+Y (Ctrl+Shift+Z) from a button of the page undo and redo
// in the box, as in the dialog, where the box is the one thing to undo.
document.addEventListener('keydown', (event) => {
  if (!(event.ctrlKey || event.metaKey) || busy || tablesDialog.open || helpDialog.open) return;
  if (!event.target.closest?.('button, [role="listbox"]') && event.target !== document.body) return;
  const command = event.code === 'KeyY' || (event.code === 'KeyZ' && event.shiftKey) ? redo
    : event.code === 'KeyZ' ? undo : null;
  if (!command) return;
  event.preventDefault();
  if (!command(box)) bringBackWhole(command === undo);
});

// Leaving the page with text that is neither saved nor copied asks first.
// A reload brings the box's text back, when it fits in the tab's storage
// (some megabytes); past that the status says it was not kept.
addEventListener('beforeunload', (event) => {
  if (!unsaved) return;
  event.preventDefault();
  event.returnValue = '';
});
addEventListener('pagehide', () => {
  try {
    sessionStorage.removeItem(KEPT_TEXT);
    if (!unsaved) return;
    const { doc } = box.state;
    if (doc.length > KEPT_UNITS) {
      sessionStorage.setItem(KEPT_TEXT, JSON.stringify({ tooLong: doc.length }));
      return;
    }
    sessionStorage.setItem(KEPT_TEXT, JSON.stringify({ text: doc.toString() }));
  } catch {
    // Past the storage's limit: nothing is kept, and the reload says so.
    try {
      sessionStorage.setItem(KEPT_TEXT, JSON.stringify({ tooLong: box.state.doc.length }));
    } catch {
      // No storage at all here.
    }
  }
});

function bringBackKept() {
  let kept = null;
  try {
    kept = JSON.parse(sessionStorage.getItem(KEPT_TEXT) ?? 'null');
    sessionStorage.removeItem(KEPT_TEXT);
  } catch {
    return;
  }
  if (!kept) return;
  if (kept.tooLong) {
    showStatus(T.notKept(kept.tooLong.toLocaleString(language)), true);
    return;
  }
  box.dispatch({ changes: { from: 0, insert: kept.text } });
  unsaved = true;
  showStatus(T.kept());
}
bringBackKept();

// From an address (not a file), the page can be installed and opens offline
// once it has been seen: its manifest and its service worker stand beside it.
if (/^https?:$/.test(location.protocol) && 'serviceWorker' in navigator) {
  const manifest = document.createElement('link');
  manifest.rel = 'manifest';
  manifest.href = 'manifest.webmanifest';
  document.head.append(manifest);
  navigator.serviceWorker.register('sw.js').catch(() => {
    // Without it the page works as before, online.
  });
}

// Ctrl+A anywhere selects the whole box with the caret at its end, as in the
// dialog; Shift and Alt are not looked at. Cmd+A does the same on a Mac.
document.addEventListener('keydown', (event) => {
  if (!(event.ctrlKey || event.metaKey) || event.code !== 'KeyA' || tablesDialog.open || helpDialog.open) return;
  event.preventDefault();
  event.stopPropagation();
  selectAll(box);
}, true);
