// The box: a CodeMirror view, which lays out only the lines in sight, so
// that a page of any size opens, merges and saves without freezing.
//
// Its text is the result's text to the byte: lines are split at LF only,
// and a CR before an LF stays in the line as the end of its break, hidden.
// Edits keep each CR LF whole: the cursor never stands between the two, a
// deletion that would split them takes both, and Enter makes the break of
// the line it is on.
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { Annotation, Compartment, EditorSelection, EditorState, Prec, Transaction } from '@codemirror/state';
import {
  Decoration, EditorView, ViewPlugin, WidgetType, drawSelection, highlightSpecialChars, keymap,
} from '@codemirror/view';

// CodeMirror's own special characters, less CR, which breakEnds shows. It
// looks for them with lastIndex, which only a global expression has.
export const SPECIAL_CHARACTERS =
  /[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f\u00ad\u061c\u200b\u200e\u200f\u2028\u2029\u202d\u202e\u2066\u2067\u2069\ufeff\ufff9-\ufffc]/g;

/// Marks the changes the page makes itself (an opened file, a merge's
/// result), which are not edits of the user's.
export const byPage = Annotation.define();

// The undo history, which the page's own changes start afresh.
const undoHistory = new Compartment();

/// Whether `position` of `doc` falls between the CR and the LF of a break.
export function insideBreak(doc, position) {
  if (position <= 0 || position >= doc.length) return false;
  return doc.sliceString(position - 1, position + 1) === '\r\n';
}

/// The changes of `transaction` moved off the middle of a CR LF: an
/// insertion there goes before the CR, a deletion from or to there takes the
/// whole break. Null when none needs moving.
function changesKeepingBreaks(transaction) {
  const doc = transaction.startState.doc;
  const changes = [];
  let moved = false;
  transaction.changes.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
    let from = fromA;
    let to = toA;
    if (from === to) {
      if (insideBreak(doc, from)) from = to = from - 1;
    } else {
      if (insideBreak(doc, from)) --from;
      if (insideBreak(doc, to)) ++to;
    }
    moved ||= from !== fromA || to !== toA;
    changes.push({ from, to, insert: inserted });
  });
  return moved ? changes : null;
}

// A cursor between a CR and its LF is moved before the CR, where the line
// ends to the eye; or, when it came from there, on past the LF, as a step
// right from the end of a line goes.
function selectionOffBreaks(selection, doc, before) {
  let moved = false;
  const ranges = selection.ranges.map((range, k) => {
    if (!range.empty || !insideBreak(doc, range.head)) return range;
    moved = true;
    const from = before.ranges[k];
    const onward = from && from.empty && from.head === range.head - 1;
    return onward ? EditorSelection.cursor(range.head + 1, -1) : EditorSelection.cursor(range.head - 1, 1);
  });
  return moved ? EditorSelection.create(ranges, selection.mainIndex) : null;
}

const keepBreaksWhole = EditorState.transactionFilter.of((transaction) => {
  let changes = transaction.changes;
  let selection = transaction.newSelection;
  let rewritten = null;
  const moved = transaction.docChanged ? changesKeepingBreaks(transaction) : null;
  if (moved) {
    changes = transaction.startState.changes(moved);
    selection = transaction.startState.selection.map(changes, 1);
    rewritten = { changes, selection };
  }
  const doc = transaction.docChanged ? changes.apply(transaction.startState.doc) : transaction.startState.doc;
  const fixed = selectionOffBreaks(selection, doc, transaction.docChanged ? { ranges: [] } : transaction.startState.selection);
  if (!rewritten && !fixed) return transaction;
  return {
    changes,
    selection: fixed ?? selection,
    scrollIntoView: transaction.scrollIntoView,
    effects: transaction.effects,
    annotations: transaction.annotation(byPage) ? [byPage.of(true)] : [],
    userEvent: transaction.annotation(Transaction.userEvent),
  };
});

// Enter breaks the line with the break it ends with: CR LF in a CR LF line,
// LF otherwise. No indentation is added: the box is plain text.
function insertBreak(view) {
  const { state } = view;
  view.dispatch(state.changeByRange((range) => {
    const line = state.doc.lineAt(range.from);
    const lineBreak = line.text.endsWith('\r') && line.number < state.doc.lines ? '\r\n' : '\n';
    return {
      changes: { from: range.from, to: range.to, insert: lineBreak },
      range: EditorSelection.cursor(range.from + lineBreak.length),
    };
  }), { scrollIntoView: true, userEvent: 'input' });
  return true;
}

class CarriageReturnWidget extends WidgetType {
  eq() { return true; }
  toDOM() {
    const mark = document.createElement('span');
    mark.className = 'cm-carriage-return';
    mark.textContent = '\\r';
    mark.title = 'U+000D';
    return mark;
  }
}
const hiddenBreakEnd = Decoration.replace({});
const shownCarriageReturn = Decoration.replace({ widget: new CarriageReturnWidget() });

// A CR that ends a break is hidden; one anywhere else is shown as \r.
function carriageReturns(view) {
  const found = [];
  const { doc } = view.state;
  for (const { from, to } of view.visibleRanges) {
    for (let position = from; position <= to;) {
      const line = doc.lineAt(position);
      for (let at = line.text.indexOf('\r'); at >= 0; at = line.text.indexOf('\r', at + 1)) {
        const ends = at === line.text.length - 1 && line.number < doc.lines;
        found.push((ends ? hiddenBreakEnd : shownCarriageReturn).range(line.from + at, line.from + at + 1));
      }
      position = line.to + 1;
    }
  }
  return Decoration.set(found);
}
const breakEnds = ViewPlugin.fromClass(class {
  constructor(view) { this.decorations = carriageReturns(view); }
  update(update) {
    if (update.docChanged || update.viewportChanged) this.decorations = carriageReturns(update.view);
  }
}, { decorations: (plugin) => plugin.decorations });

// Where a move up or down starts from: `start` itself, unless it stands out
// of sight behind the move (above what is in sight for a move down, below
// it for a move up). The editor would then go through the lines between
// one at a time, each laid out by guess, which is a long freeze on a page
// of millions of lines; instead the move starts on the line at that edge of
// the sight, keeping the column, so the cursor comes to where the user looks.
function startInSight(view, start, forward) {
  const sight = view.scrollDOM.getBoundingClientRect();
  const line = view.lineBlockAt(start.head);
  const top = line.top + view.documentTop;
  const behind = forward ? top + line.height <= sight.top : top >= sight.bottom;
  if (!behind) return start;
  const edge = view.lineBlockAtHeight((forward ? sight.top : sight.bottom - 1) - view.documentTop);
  const column = start.goalColumn
    ?? (view.coordsAtPos(start.head)?.left ?? view.contentDOM.getBoundingClientRect().left)
       - view.contentDOM.getBoundingClientRect().left;
  return EditorSelection.cursor(forward ? edge.from : edge.to, forward ? 1 : -1, undefined, column);
}

// The view, with the moves up and down (arrows, Page Up and Down, with
// Shift or not) taken from the sight when the cursor is out of it.
class BoxView extends EditorView {
  moveVertically(start, forward, distance) {
    return super.moveVertically(startInSight(this, start, forward), forward, distance);
  }
}

// Page Down and Page Up with the cursor out of sight behind them turn the
// page from what is in sight, the cursor on the new page's first (last)
// line, as they do with the cursor in sight.
function pageFromSight(forward) {
  return (view) => {
    const { main } = view.state.selection;
    if (!main.empty || startInSight(view, main, forward) === main) return false;
    const height = Math.max(view.defaultLineHeight, view.scrollDOM.clientHeight - 5);
    const moved = view.moveVertically(main, forward, height);
    view.dispatch({
      selection: moved,
      effects: EditorView.scrollIntoView(moved.head, { y: forward ? 'start' : 'end' }),
      userEvent: 'select',
    });
    return true;
  };
}

/// A box in `parent` named `label`, with `extensions` of the page's;
/// `onEdit` is called after each change the user makes. A paste goes to
/// `onPaste(event)` first, which takes it when it answers true; one longer
/// than `largePaste` code units goes to `onLargePaste(text)`, to be put in
/// a piece at a time. Undo and redo past what the box's history holds go to
/// `onUndoPast()` and `onRedoPast()`, which answer whether they took them.
export function createBox(parent, { label, onEdit, onPaste = () => false, onLargePaste, largePaste = Infinity,
                                    onUndoPast = () => false, onRedoPast = () => false, extensions = [] }) {
  return new BoxView({
    parent,
    state: EditorState.create({
      extensions: [
        extensions,
        EditorState.lineSeparator.of('\n'),
        keepBreaksWhole,
        Prec.high(keymap.of([{ key: 'PageDown', run: pageFromSight(true) },
                             { key: 'PageUp', run: pageFromSight(false) }])),
        breakEnds,
        highlightSpecialChars({ specialChars: SPECIAL_CHARACTERS }),
        undoHistory.of(history()),
        drawSelection(),
        Prec.highest(keymap.of([{ key: 'Enter', run: insertBreak }])),
        keymap.of([...defaultKeymap, ...historyKeymap,
                   { key: 'Mod-z', run: onUndoPast, preventDefault: true },
                   { key: 'Mod-y', mac: 'Mod-Shift-z', run: onRedoPast, preventDefault: true },
                   { linux: 'Mod-Shift-z', run: onRedoPast, preventDefault: true }]),
        // In the tab order as any text field is, and so seen as one by
        // checkers of scrolled regions.
        EditorView.contentAttributes.of({ 'aria-label': label, tabindex: '0', spellcheck: 'false', autocorrect: 'off',
                                          autocapitalize: 'off', translate: 'no' }),
        // Dropped files are the page's to open, not text to insert.
        EditorView.domEventHandlers({
          drop: (event) => Boolean(event.dataTransfer?.files.length),
          paste: (event, view) => {
            if (view.state.readOnly) return false;
            if (onPaste(event)) {
              event.preventDefault();
              return true;
            }
            const text = event.clipboardData?.getData('text/plain');
            if (!text || text.length <= largePaste || view.state.readOnly) return false;
            event.preventDefault();
            onLargePaste(text);
            return true;
          },
        }),
        EditorView.updateListener.of((update) => {
          if (update.docChanged && !update.transactions.some((t) => t.annotation(byPage))) onEdit();
        }),
      ],
    }),
  });
}

/// Puts `text` (a string or a Text) in the box as the page's own change,
/// with the cursor at the start. The box's history starts afresh and holds
/// nothing of the text before: a whole text there stays in memory as the
/// box's own (a page of 100 MB is some 200 MB), so the page keeps what is
/// to come back on undo itself, in a form of its choosing.
export function setText(view, text) {
  startHistoryAfresh(view);
  view.dispatch({
    changes: { from: 0, to: view.state.doc.length, insert: text },
    selection: EditorSelection.cursor(0),
    scrollIntoView: true,
    annotations: [byPage.of(true), Transaction.addToHistory.of(false)],
  });
}

// The history from here on: what it held, whole texts among it, is let go of.
function startHistoryAfresh(view) {
  view.dispatch({ effects: undoHistory.reconfigure([]) });
  view.dispatch({ effects: undoHistory.reconfigure(history()) });
}

/// Puts `text` (a Text) in place of the selection, as a paste of the user's.
/// `afresh`, it starts the undo history afresh, as setText does: undo
/// brings back the text it replaced, and no further.
export function pasteText(view, text, afresh = false) {
  const { from, to } = view.state.selection.main;
  if (afresh) startHistoryAfresh(view);
  view.dispatch({
    changes: { from, to, insert: text },
    selection: EditorSelection.cursor(from + text.length),
    scrollIntoView: true,
    userEvent: 'input.paste',
  });
}

/// Dispatches `effects`, which change how the lines are laid out (wrapping
/// them, say), with the text at the top of the box kept there: every height
/// above it changes, and the box would otherwise keep its scroll offset, or
/// less when it grows shorter, showing other lines.
export function relayout(view, effects) {
  const { top } = view.scrollDOM.getBoundingClientRect();
  const at = view.posAtCoords({ x: view.contentDOM.getBoundingClientRect().left + 1, y: top + 1 }, false);
  view.dispatch({ effects: [effects, EditorView.scrollIntoView(at, { y: 'start', yMargin: 0 })] });
}

/// Selects line `number` (from 1) without its break and brings it to the
/// middle of the view.
export function selectLine(view, number) {
  const { doc } = view.state;
  const line = doc.line(Math.max(1, Math.min(number, doc.lines)));
  const end = line.text.endsWith('\r') && line.number < doc.lines ? line.to - 1 : line.to;
  view.focus();
  view.dispatch({
    selection: EditorSelection.range(line.from, end),
    effects: EditorView.scrollIntoView(line.from, { y: 'center', x: 'start' }),
  });
}

/// Selects the whole box with the cursor at its end.
export function selectAll(view) {
  view.focus();
  view.dispatch({
    selection: EditorSelection.range(0, view.state.doc.length),
    effects: EditorView.scrollIntoView(view.state.doc.length),
  });
}
