// The least page that does the converter's job, for the benchmark's
// yardstick of memory: the editor the page uses with nothing of the page's
// around it (no pieces, no undo kept), the clipboard's text read and written
// whole, and the merge's module in a worker, the text handed over whole each
// way. What it needs at each step is the browser's and the editor's share of
// the page's figures. (A plain textarea is no floor: at 10 MB its layout
// alone holds more than the page does at 100 MB.) The module is served
// beside it as orvane.mjs.
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';

const status = document.getElementById('status');
const view = new EditorView({ parent: document.getElementById('box'), state: EditorState.create({}) });
const setText = (text) => view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });

const source = `import OrvaneMerge from '${location.origin}/orvane.mjs';
const ready = OrvaneMerge();
onmessage = async ({ data }) => {
  const module = await ready;
  const result = module.merge(new TextEncoder().encode(data), 65001, true);
  postMessage(new TextDecoder().decode(result.bytes));
};`;
let worker = null;

// The steps the benchmark drives; each says it is done in the status line.
window.floor = {
  async open(url) {
    setText(await (await fetch(url)).text());
    status.textContent = `opened ${view.state.doc.length}`;
  },
  execute() {
    // A fresh worker each time: a module's memory only grows.
    worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })), { type: 'module' });
    worker.onmessage = ({ data }) => {
      worker.terminate();
      worker = null;
      setText(data);
      status.textContent = `merged ${data.length}`;
    };
    worker.postMessage(view.state.doc.toString());
  },
  async copy() {
    await navigator.clipboard.writeText(view.state.doc.toString());
    status.textContent = `copied ${view.state.doc.length}`;
  },
  save() {
    const url = URL.createObjectURL(new Blob([view.state.doc.toString()]));
    status.textContent = `saved ${url.length}`;
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  },
  async paste() {
    setText(await navigator.clipboard.readText());
    status.textContent = `pasted ${view.state.doc.length}`;
  },
};
