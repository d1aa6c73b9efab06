// Runs the merge off the page's thread, so that the page stays responsive
// however long the text is.
import OrvaneMerge from './orvane.mjs';

const ready = OrvaneMerge();

function describe(error) {
  if (error instanceof RangeError) return 'Out of memory.';
  return String(error && error.message ? error.message : error);
}

ready.then(
  (module) => postMessage({ kind: 'ready', encodings: module.encodings() }),
  (error) => postMessage({ kind: 'failed', reason: describe(error) }));

onmessage = async ({ data }) => {
  let module;
  try {
    module = await ready;
  } catch (error) {
    postMessage({ kind: 'result', id: data.id, error: describe(error) });
    return;
  }
  try {
    const input = data.bytes ?? new TextEncoder().encode(data.text);
    const result = module.merge(input, data.codePage, data.asBox);
    if (result.error) {
      postMessage({ kind: 'result', id: data.id, error: result.error });
      return;
    }
    const text = new TextDecoder(data.label).decode(result.bytes);
    postMessage({
      kind: 'result',
      id: data.id,
      text,
      bytes: result.bytes,
      lines: result.lines,
      merged: result.merged,
      notApplied: result.notApplied,
      warningCount: result.warningCount,
      warnings: result.warnings,
    }, [result.bytes.buffer]);
  } catch (error) {
    postMessage({ kind: 'result', id: data.id, error: describe(error) });
  }
};
