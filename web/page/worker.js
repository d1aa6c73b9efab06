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

// A table as UTF-8: how to read it is orvane-page's rule, in the module;
// the page only decodes. { bytes, codePage } or { refused }.
function tableAsUtf8(module, { name, bytes }, encodings, fallback) {
  const how = module.readTableBytes(bytes, fallback.codePage);
  if (how.refused === 'utf16') return { refused: { kind: 'utf16', name } };
  if (how.refused) return { refused: { kind: 'invalid', name, encoding: fallback.name } };
  const encoding = encodings.find((e) => e.codePage === how.codePage);
  const body = bytes.subarray(how.skip);
  try {
    const text = new TextDecoder(encoding.label, { fatal: true, ignoreBOM: true }).decode(body);
    return { bytes: how.codePage === 65001 ? body : new TextEncoder().encode(text), codePage: how.codePage };
  } catch (error) {
    // Bytes not of the encoding, or an encoding the browser lacks.
    if (!(error instanceof TypeError || error instanceof RangeError)) throw error;
    return { refused: { kind: 'invalid', name, encoding: encoding.name } };
  }
}

// The page of the English table, with the translations of the other, in
// UTF-8: { blob, summary, notes, noteCountText } (the notes packed
// as the warnings are) or { refused } or { error }.
async function makePage({ english, translations, oldEnglish, fallback }) {
  try {
    const module = await started;
    const encodings = module.encodings();
    const fallbackEncoding = encodings.find((e) => e.name === fallback) ?? encodings[0];
    const given = [english, translations, oldEnglish];
    const read = [];
    for (const table of given) {
      if (!table) {
        read.push(null);
        continue;
      }
      const one = tableAsUtf8(module, table, encodings, fallbackEncoding);
      if (one.refused) return one;
      read.push(one);
    }
    const page = module.makePage(read[0].bytes, read[1]?.bytes ?? null, read[2]?.bytes ?? null, read[0].codePage);
    if (page.outOfMemory) return { error: T.outOfMemory() };
    if (page.refused) return { refused: { ...page.refused, name: given[page.refused.table].name } };
    const { bytes, summary, noteCountText } = page;
    // The page reads the blob a piece at a time, as a merge's result, and
    // keeps it for Save and Execute.
    return { blob: new Blob([bytes]), summary, notes: packWarnings(page.notes), noteCountText };
  } catch (error) {
    return { error: describe(error) };
  }
}

// The box's text as the page sends it, a piece a message, for the merge or
// Save that follows: for a merge, each piece as UTF-8 bytes, encoded as it
// comes (the string let go of), else the strings.
let pieces = [];
let encodePieces = false;
// Why a piece could not be encoded (out of memory, say): the merge fails so.
let piecesError = null;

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

// The buffers of packed warnings, moved to the page rather than copied, and
// those of `bytes` when given.
function transferables(packed, bytes = null) {
  return [packed.lines.buffer, packed.outputLines.buffer, packed.starts.buffer, ...(bytes ? [bytes.buffer] : [])];
}

// The merge of the blob in `data`, or else of the pieces, each written
// straight into the module's memory: no copy of the whole input stands
// beside it. Null when the module has no memory for the input.
async function mergeInModule(module, data) {
  let buffer;
  if (data.blob) {
    buffer = module.inputBuffer(data.blob.size);
    if (!buffer) return null;
    // As the browser streams it (a slice of a blob held in memory is a copy
    // there); nothing calls into the module meanwhile, which would move its
    // memory.
    const reader = data.blob.stream().getReader();
    for (let at = 0, chunk = await reader.read(); !chunk.done; chunk = await reader.read()) {
      buffer.set(chunk.value, at);
      at += chunk.value.length;
    }
  } else {
    const parts = pieces;
    pieces = [];
    if (piecesError) throw piecesError;
    buffer = module.inputBuffer(parts.reduce((sum, part) => sum + part.length, 0));
    if (!buffer) return null;
    let at = 0;
    for (let k = 0; k < parts.length; ++k) {
      buffer.set(parts[k], at);
      at += parts[k].length;
      parts[k] = null;
    }
  }
  return module.mergeInput(data.codePage, data.asBox);
}

onmessage = async ({ data }) => {
  if (data.kind === 'pieces') {
    pieces = [];
    encodePieces = Boolean(data.encoded);
    piecesError = null;
    return;
  }
  if (data.kind === 'piece') {
    try {
      pieces.push(encodePieces ? new TextEncoder().encode(data.piece) : data.piece);
    } catch (error) {
      piecesError ??= error;
    }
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
    const made = await makePage(data);
    postMessage({ kind: 'made', id: data.id, ...made }, made.notes ? transferables(made.notes) : []);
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
    const result = await mergeInModule(module, data);
    if (!result || result.outOfMemory) {
      postMessage({ kind: 'result', id: data.id, error: T.outOfMemory() });
      return;
    }
    const warnings = packWarnings(result.warnings);
    // The merged bytes, copied once out of the module's memory, which the
    // page reads a piece at a time: a file's as a blob, which it keeps for
    // Save and the next merge; the box's as bytes, which it lets go of once
    // read (memory of its own, which its collector sees and soon gives back).
    const merged = data.asBox ? { bytes: module.outputBytes().slice() } : { blob: new Blob([module.outputBytes()]) };
    postMessage({
      kind: 'result',
      id: data.id,
      ...merged,
      summary: result.summary,
      warningCount: result.warningCount,
      warningCountText: result.warningCountText,
      warnings,
    }, transferables(warnings, merged.bytes));
  } catch (error) {
    postMessage({ kind: 'result', id: data.id, error: describe(error) });
  }
};
