// The merge's warnings as a list box that draws only the rows in view: a
// real page gives thousands, and laying out one element each froze the page
// for a second. Every warning is there to scroll to and to reach with the
// keys (arrows, Page Up/Down, Home, End; Enter or a click picks one).

// Rows drawn beyond each edge of the view, so that a quick scroll shows no gap.
const OVERSCAN_ROWS = 8;

/// A list in `element` (a focusable role="listbox"); `onPick(warning)` when
/// one is clicked or chosen with Enter; `lineText(n)` names line n.
export function createWarningList(element, { onPick, lineText }) {
  let warnings = [];
  let active = -1;
  let rowHeight = 0;
  let drawn = null;
  const rows = new Map();  // the rows drawn, by index
  const spacer = document.createElement('div');
  spacer.className = 'spacer';
  element.append(spacer);

  function measureRow() {
    const probe = row(0, { line: 1, text: 'M' });
    probe.style.visibility = 'hidden';
    spacer.append(probe);
    rowHeight = probe.getBoundingClientRect().height || 20;
    probe.remove();
  }

  function row(index, warning) {
    const item = document.createElement('div');
    item.id = `warning-${index}`;
    item.setAttribute('role', 'option');
    item.setAttribute('aria-posinset', String(index + 1));
    item.setAttribute('aria-setsize', String(warnings.length));
    item.setAttribute('aria-selected', String(index === active));
    item.dataset.index = String(index);
    item.style.top = `${index * rowHeight}px`;
    const line = document.createElement('span');
    line.className = 'line';
    line.textContent = lineText(warning.line);
    item.append(line, warning.text);
    item.title = warning.text;
    return item;
  }

  // The rows in view, and the active one wherever it is (the list names it
  // as its active descendant). A row still in view is kept as it is: a
  // click on it must find it there when the button comes up.
  function draw() {
    drawn = null;
    const wanted = new Set();
    if (warnings.length) {
      if (!rowHeight) measureRow();
      const first = Math.max(0, Math.floor(element.scrollTop / rowHeight) - OVERSCAN_ROWS);
      const last = Math.min(warnings.length, Math.ceil((element.scrollTop + element.clientHeight) / rowHeight) + OVERSCAN_ROWS);
      for (let k = first; k < last; ++k) wanted.add(k);
      if (active >= 0) wanted.add(active);
    }
    for (const [k, item] of rows) {
      if (!wanted.has(k)) {
        item.remove();
        rows.delete(k);
      }
    }
    for (const k of wanted) {
      let item = rows.get(k);
      if (!item) {
        item = row(k, warnings.at(k));
        rows.set(k, item);
        spacer.append(item);
      }
      item.setAttribute('aria-selected', String(k === active));
    }
    if (active >= 0) element.setAttribute('aria-activedescendant', `warning-${active}`);
    else element.removeAttribute('aria-activedescendant');
  }

  function drawSoon() {
    drawn ??= requestAnimationFrame(draw);
  }

  function activate(index, { scroll = true } = {}) {
    if (!warnings.length) return;
    active = Math.max(0, Math.min(index, warnings.length - 1));
    if (scroll) {
      const top = active * rowHeight;
      if (top < element.scrollTop) element.scrollTop = top;
      else if (top + rowHeight > element.scrollTop + element.clientHeight) {
        element.scrollTop = top + rowHeight - element.clientHeight;
      }
    }
    draw();
  }

  element.addEventListener('scroll', drawSoon);
  new ResizeObserver(drawSoon).observe(element);
  element.addEventListener('click', (event) => {
    const item = event.target.closest('[role="option"]');
    if (!item) return;
    activate(Number(item.dataset.index), { scroll: false });
    onPick(warnings.at(active));
  });
  element.addEventListener('focus', () => {
    if (active < 0) activate(0);
  });
  element.addEventListener('keydown', (event) => {
    const page = Math.max(1, Math.floor(element.clientHeight / rowHeight) - 1);
    const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page };
    if (event.key in moves) activate(active + moves[event.key]);
    else if (event.key === 'Home') activate(0);
    else if (event.key === 'End') activate(warnings.length - 1);
    else if (event.key === 'Enter' && active >= 0) {
      // The Enter would go on to the box, which has the focus by then, and
      // replace the selected line with a line break.
      onPick(warnings.at(active));
    } else return;
    event.preventDefault();
  });

  return {
    /// Shows `list` from its top: its `length`, and `at(k)` the warning k
    /// (from 0) as { line, outputLine, text }.
    show(list) {
      warnings = list;
      active = -1;
      for (const item of rows.values()) item.remove();
      rows.clear();
      element.hidden = list.length === 0;
      if (list.length && !rowHeight) measureRow();
      spacer.style.height = `${list.length * rowHeight}px`;
      element.scrollTop = 0;
      draw();
    },
    get length() { return warnings.length; },
  };
}
