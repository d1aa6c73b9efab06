// The page's own words, each written once here in English and looked up in
// the catalogue of the page's language: po/LANG.po, compiled into the page
// at build time as catalogues.js. The caption and "Execute" stay as the
// desktop dialog has them, in every language, so they are not here.
import { CATALOGUES } from './catalogues.js';

let catalogue = {};

/// The first of the browser's languages the page speaks; English otherwise.
export function pickLanguage(languages) {
  for (const language of languages) {
    const primary = String(language).toLowerCase().split('-')[0];
    if (primary === 'en' || Object.hasOwn(CATALOGUES, primary)) return primary;
  }
  return 'en';
}

/// Texts in `language` from now on; English where its catalogue has none.
export function useLanguage(language) {
  catalogue = Object.hasOwn(CATALOGUES, language) ? CATALOGUES[language] : {};
}

/// `english` in the language in use, with %1 to %9 replaced by `values` in
/// order, as orvane::i18n::Format does: a number with no value stays.
export function Translate(english, ...values) {
  const pattern = Object.hasOwn(catalogue, english) ? catalogue[english] : english;
  return pattern.replace(/%([1-9])/g, (placeholder, digit) =>
    (digit <= values.length ? String(values[digit - 1]) : placeholder));
}

// "xgettext:qt-format" marks a text with %1 for msgfmt --check, which holds
// its translations to the same numbers (xgettext's --flag does not reach
// JavaScript).
export const T = {
  open: () => Translate('Open…'),
  save: () => Translate('Save'),
  copy: () => Translate('Copy'),
  boxName: () => Translate('Page text'),
  report: () => Translate('Warnings of the merge'),
  encoding: () => Translate('Encoding of files:'),
  merging: () => Translate('Merging…'),
  // xgettext:qt-format
  line: (n) => Translate('line %1', n),
  wrap: () => Translate('Wrap long lines'),
  help: () => Translate('Help'),
  close: () => Translate('Close'),
  hint: () => Translate('Paste a wiki page here, or open its file, and press Execute: each translation written below a <text> line takes the place of that line\'s text.'),
  // xgettext:qt-format
  notText: (name) => Translate('%1 is not a text file (it holds NUL bytes); nothing was changed.', name),
  kept: () => Translate('The box\'s text was kept across the reload.'),
  // xgettext:qt-format
  notKept: (length) => Translate('The box held %1 characters, too many to keep across a reload; save or copy such a text before leaving.', length),
  // xgettext:qt-format
  opened: (name, encoding) => Translate('%1 opened as %2.', name, encoding),
  // xgettext:qt-format
  notInEncoding: (name, encoding) => Translate('%1 is not valid %2; nothing was changed.', name, encoding),
  // xgettext:qt-format
  tryInstead: (encoding) => Translate('Open as %1', encoding),
  noSuggestion: () => Translate('Pick the encoding it was saved in.'),
  // xgettext:qt-format
  readFailed: (name, reason) => Translate('%1 could not be read (%2); nothing was changed.', name, reason),
  tooLong: (name, longest) =>
    // xgettext:qt-format
    Translate('%1 is too long for this browser, which holds at most %2 characters in a text; nothing was changed.', name, longest),
  // xgettext:qt-format
  manyDropped: (count) => Translate('%1 files were dropped at once; drop one at a time. Nothing was opened.', count),
  halfCharacterMerge: (line, unit) =>
    // xgettext:qt-format
    Translate('Line %1 holds half of a character (%2), which UTF-8 cannot represent, so the text cannot be merged. Nothing was changed.', line, unit),
  halfCharacterSave: (line, unit) =>
    // xgettext:qt-format
    Translate('Line %1 holds half of a character (%2), which UTF-8 cannot represent, so the text cannot be saved. Nothing was saved.', line, unit),
  halfCharacterCopy: (line, unit) =>
    // xgettext:qt-format
    Translate('Line %1 holds half of a character (%2), which would not reach the clipboard as it is, so nothing was copied.', line, unit),
  // xgettext:qt-format
  saved: (name) => Translate('Saved %1.', name),
  // xgettext:qt-format
  savedAs: (name, encoding) => Translate('Saved %1 as %2.', name, encoding),
  savedUtf8: (name, encoding, line, character) =>
    // xgettext:qt-format
    Translate('Saved %1 as UTF-8: line %3 holds "%4", which %2 cannot hold.', name, encoding, line, character),
  // xgettext:qt-format
  saveFailed: (name, reason) => Translate('%1 could not be saved (%2).', name, reason),
  // xgettext:qt-format
  copied: (length) => Translate('Copied the whole text (%1 characters) to the clipboard.', length),
  // xgettext:qt-format
  copyFailed: (reason) => Translate('The text could not be copied to the clipboard (%1).', reason),
  // xgettext:qt-format
  failed: (reason) => Translate('The merge failed: %1 The box was left as it was.', reason),
  // xgettext:qt-format
  undoFailed: (reason) => Translate('The text before could not be brought back: %1 The box was left as it was.', reason),
  // xgettext:qt-format
  noWorker: (reason) => Translate('The converter could not start (%1).', reason),
  fromTables: () => Translate('Page from tables…'),
  tablesTitle: () => Translate('A page from the game\'s tables'),
  englishTable: () => Translate('English table:'),
  translatedTable: () => Translate('Translated table (optional):'),
  oldEnglishTable: () => Translate('English table the translations were made from, after a game update (optional):'),
  makePage: () => Translate('Make the page'),
  cancel: () => Translate('Cancel'),
  makingPage: () => Translate('Making the page…'),
  // xgettext:qt-format
  pageMade: (name) => Translate('Made the page of %1.', name),
  // xgettext:qt-format
  pageFailed: (reason) => Translate('The page could not be made: %1 The box was left as it was.', reason),
  // xgettext:qt-format
  tableCrOnly: (name) => Translate('The lines of %1 end in CR alone; save it with LF or CR LF line ends. Nothing was changed.', name),
  // xgettext:qt-format
  tableNoEntries: (name) => Translate('%1 has no entry (<string id="..."> with a <text>); is it a text table? Nothing was changed.', name),
  // xgettext:qt-format
  tableUnreadable: (name, line, reason) => Translate('%1, line %2: %3. Nothing was changed.', name, line, reason),
  // xgettext:qt-format
  tableUtf16: (name) => Translate('%1 is UTF-16, which this page does not read; save it as UTF-8. Nothing was changed.', name),
  // xgettext:qt-format
  resultTooLong: (longest) => Translate('the result is longer than this browser holds in a text (%1 characters).', longest),
  // xgettext:qt-format
  pasteFailed: (reason) => Translate('The clipboard could not be read (%1); nothing was pasted.', reason),
  // xgettext:qt-format
  pasteTooLong: (longest) => Translate('The clipboard holds more than this browser holds in a text (%1 characters); nothing was pasted.', longest),
  outOfMemory: () => Translate('Out of memory.'),
  workerStopped: () => Translate('The converter stopped.'),
};
