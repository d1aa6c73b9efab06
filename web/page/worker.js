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

onmessage = async ({ data }) => {
  if (data.kind === 'start') {
    start(data.language);
    return;
  }
  if (data.kind === 'encode') {
    try {
      const text = data.pieces.join('');
      let result = encode(text, data.label);
      // A character the encoding cannot hold: UTF-8 holds them all.
      if (!result.bytes) result = { bytes: encode(text, 'utf-8').bytes, fellBack: result };
      postMessage({ kind: 'encoded', id: data.id, ...result }, [result.bytes.buffer]);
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
    const input = data.bytes ?? new TextEncoder().encode(data.pieces.join(''));
    const result = module.merge(input, data.codePage, data.asBox);
    if (result.outOfMemory) {
      postMessage({ kind: 'result', id: data.id, error: T.outOfMemory() });
      return;
    }
    const text = new TextDecoder(data.label).decode(result.bytes);
    postMessage({
      kind: 'result',
      id: data.id,
      text,
      bytes: result.bytes,
      summary: result.summary,
      warningCount: result.warningCount,
      warnings: result.warnings,
    }, [result.bytes.buffer]);
  } catch (error) {
    postMessage({ kind: 'result', id: data.id, error: describe(error) });
  }
};
