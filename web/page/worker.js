// Runs the merge off the page's thread, so that the page stays responsive
// however long the text is.
import OrvaneMerge from './orvane.mjs';
import { encode } from './encoder.js';
import { T, useLanguage } from './texts.js';

const ready = OrvaneMerge();
// The module in the page's language, once the page has named it in its
// first message.
let started = null;

function describe(error) {
  if (error instanceof RangeError) return T.outOfMemory();
  return String(error && error.message ? error.message : error);
}

function start(language) {
  useLanguage(language);
  started = ready.then((module) => {
    module.setLanguage(language);
    return module;
  });
  started.then(
    (module) => postMessage({ kind: 'ready', encodings: module.encodings() }),
    (error) => postMessage({ kind: 'failed', reason: describe(error) }));
}

const UTF8_DECODER = new TextDecoder('utf-8', { fatal: true });

// The encoding an XML declaration at the start of `bytes` names, when it is
// one of `encodings`.
function declaredEncoding(bytes, encodings) {
  const head = new TextDecoder('latin1').decode(bytes.subarray(0, 200));
  const name = /^<\?xml[^>]*?\sencoding\s*=\s*["']([^"']+)["']/.exec(head)?.[1];
  if (!name) return null;
  let canonical;
  try {
    canonical = new TextDecoder(name).encoding;
  } catch {
    return null;
  }
  return encodings.find((e) => {
    try {
      return new TextDecoder(e.label).encoding === canonical;
    } catch {
      return false;
    }
  }) ?? null;
}

// A table as UTF-8, read as orvane-page reads it: UTF-8 when it is valid
// UTF-8 (a byte-order mark dropped), else what its XML declaration names,
// else `fallback`, the encoding chosen for files. { bytes } or { refused }.
function tableAsUtf8({ name, bytes }, encodings, fallback) {
  if ((bytes[0] === 0xff && bytes[1] === 0xfe) || (bytes[0] === 0xfe && bytes[1] === 0xff)) {
    return { refused: { kind: 'utf16', name } };
  }
  const bom = bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf;
  const body = bom ? bytes.subarray(3) : bytes;
  try {
    UTF8_DECODER.decode(body);
    return { bytes: body };
  } catch {
    // not UTF-8: another encoding, below
  }
  const encoding = bom ? null : declaredEncoding(body, encodings) ?? fallback;
  try {
    if (!encoding) throw new TypeError();
    return { bytes: new TextEncoder().encode(new TextDecoder(encoding.label, { fatal: true }).decode(body)) };
  } catch (error) {
    if (!(error instanceof TypeError)) throw error;
    return { refused: { kind: 'invalid', name, encoding: encoding?.name ?? 'utf-8' } };
  }
}

// The page of the English table, with the translations of the other, in
// UTF-8: { text, bytes, summary } or { refused } or { error }.
async function makePage({ english, translations, fallback }) {
  try {
    const module = await started;
    const encodings = module.encodings();
    const tables = [];
    for (const table of [english, translations]) {
      if (!table) {
        tables.push(null);
        continue;
      }
      const read = tableAsUtf8(table, encodings, encodings.find((e) => e.name === fallback));
      if (read.refused) return read;
      // As orvane-page: a table of CR-ended lines, or one without an entry
      // (an empty file, another kind of file), would give a page with
      // nothing to fold back.
      if (!read.bytes.includes(0x0a) && read.bytes.includes(0x0d)) return { refused: { kind: 'crOnly', name: table.name } };
      if (!module.hasEntries(read.bytes)) return { refused: { kind: 'noEntries', name: table.name } };
      tables.push(read.bytes);
    }
    const page = module.makePage(tables[0], tables[1], null);
    if (page.outOfMemory) return { error: T.outOfMemory() };
    const { bytes, summary } = page;
    return { text: new TextDecoder().decode(bytes), bytes, summary };
  } catch (error) {
    return { error: describe(error) };
  }
}

// The box's text as the page sends it, a piece a message, for the merge or
// Save that follows.
let pieces = [];

// The warnings packed for the page: their texts as one string, where each
// starts in it, and their lines; a list of objects would take the page's
// thread long to receive.
function packWarnings(warnings) {
  const lines = new Float64Array(warnings.length);
  const outputLines = new Float64Array(warnings.length);
  const starts = new Float64Array(warnings.length + 1);
  const texts = [];
  let at = 0;
  warnings.forEach((warning, k) => {
    lines[k] = warning.line;
    outputLines[k] = warning.outputLine;
    starts[k] = at;
    texts.push(warning.text);
    at += warning.text.length;
  });
  starts[warnings.length] = at;
  return { lines, outputLines, starts, texts: texts.join('') };
}

// The pieces as one UTF-8 buffer.
function piecesAsUtf8() {
  const encoder = new TextEncoder();
  const encoded = pieces.map((piece) => encoder.encode(piece));
  pieces = [];
  const bytes = new Uint8Array(encoded.reduce((sum, piece) => sum + piece.length, 0));
  let at = 0;
  for (const piece of encoded) {
    bytes.set(piece, at);
    at += piece.length;
  }
  return bytes;
}

onmessage = async ({ data }) => {
  if (data.kind === 'pieces') {
    pieces = [];
    return;
  }
  if (data.kind === 'piece') {
    pieces.push(data.piece);
    return;
  }
  if (data.kind === 'start') {
    start(data.language);
    return;
  }
  if (data.kind === 'inspect') {
    // Whether an opened file is text at all, from its first bytes.
    try {
      const module = await started;
      const head = new Uint8Array(await data.blob.slice(0, module.textSniffBytes).arrayBuffer());
      postMessage({ kind: 'answer', id: data.id, binary: module.looksBinary(head) });
    } catch (error) {
      postMessage({ kind: 'answer', id: data.id, error: describe(error) });
    }
    return;
  }
  if (data.kind === 'suggest') {
    // The first of `labels` the file's bytes are all valid in: its index, or -1.
    let found = -1;
    try {
      const bytes = new Uint8Array(await data.blob.arrayBuffer());
      found = data.labels.findIndex((label) => {
        try {
          new TextDecoder(label, { fatal: true }).decode(bytes);
          return true;
        } catch {
          return false;
        }
      });
    } catch {
      // unreadable: no suggestion
    }
    postMessage({ kind: 'answer', id: data.id, found });
    return;
  }
  if (data.kind === 'makePage') {
    postMessage({ kind: 'made', id: data.id, ...await makePage(data) });
    return;
  }
  if (data.kind === 'encode') {
    try {
      const text = pieces.join('');
      pieces = [];
      let result = encode(text, data.label);
      // A character the encoding cannot hold: UTF-8 holds them all.
      if (!result.bytes) result = { bytes: encode(text, 'utf-8').bytes, fellBack: result };
      // A blob, which the page hands on without copying on its own thread.
      const { bytes, ...rest } = result;
      postMessage({ kind: 'encoded', id: data.id, ...rest, blob: new Blob([bytes]) });
    } catch (error) {
      postMessage({ kind: 'encoded', id: data.id, error: describe(error) });
    }
    return;
  }
  let module;
  try {
    module = await started;
  } catch (error) {
    postMessage({ kind: 'result', id: data.id, error: describe(error) });
    return;
  }
  try {
    const input = data.blob ? new Uint8Array(await data.blob.arrayBuffer()) : piecesAsUtf8();
    const result = module.merge(input, data.codePage, data.asBox);
    if (result.outOfMemory) {
      postMessage({ kind: 'result', id: data.id, error: T.outOfMemory() });
      return;
    }
    const warnings = packWarnings(result.warnings);
    postMessage({
      kind: 'result',
      id: data.id,
      bytes: result.bytes,
      // A file's merged bytes stay with the page as a blob, for Save and
      // the next merge, which need not copy them on the page's thread.
      blob: data.asBox ? null : new Blob([result.bytes]),
      summary: result.summary,
      warningCount: result.warningCount,
      warningCountText: result.warningCountText,
      warnings,
    }, [result.bytes.buffer, warnings.lines.buffer, warnings.outputLines.buffer, warnings.starts.buffer]);
  } catch (error) {
    postMessage({ kind: 'result', id: data.id, error: describe(error) });
  }
};
