// The page's own words in Japanese and English. The caption and "Execute"
// stay as the desktop dialog has them, in every language.
export const TEXTS = {
  en: {
    open: 'Open…',
    save: 'Save',
    encoding: 'Encoding of files:',
    merging: 'Merging…',
    summary: (lines, merged, notApplied) =>
      `${lines} lines, ${merged} translations merged, ${notApplied} not applied`,
    line: (n) => `line ${n}`,
    moreWarnings: (n) => `… and ${n} more warnings`,
    opened: (name, encoding) => `${name} opened as ${encoding}.`,
    notInEncoding: (name, encoding) => `${name} is not valid ${encoding}; nothing was changed.`,
    tryInstead: (encoding) => `Open as ${encoding}`,
    noSuggestion: 'Pick the encoding it was saved in.',
    readFailed: (name, reason) => `${name} could not be read (${reason}); nothing was changed.`,
    saved: (name) => `Saved ${name}.`,
    savedUtf8: (name) => `Saved ${name} as UTF-8: the box was edited after the file was opened.`,
    failed: (reason) => `The merge failed: ${reason} The box was left as it was.`,
    noWorker: (reason) => `The converter could not start (${reason}).`,
    unsupported: 'not readable by this browser',
  },
  ja: {
    open: '開く…',
    save: '保存',
    encoding: 'ファイルの文字コード:',
    merging: '変換中…',
    summary: (lines, merged, notApplied) =>
      `${lines} 行、訳文 ${merged} 件を反映、${notApplied} 件は反映されず`,
    line: (n) => `${n} 行目`,
    moreWarnings: (n) => `…ほか ${n} 件の警告`,
    opened: (name, encoding) => `${name} を ${encoding} として開きました。`,
    notInEncoding: (name, encoding) => `${name} は ${encoding} として正しくありません。何も変更していません。`,
    tryInstead: (encoding) => `${encoding} として開く`,
    noSuggestion: '保存されたときの文字コードを選んでください。',
    readFailed: (name, reason) => `${name} を読み込めませんでした (${reason})。何も変更していません。`,
    saved: (name) => `${name} を保存しました。`,
    savedUtf8: (name) => `${name} を UTF-8 で保存しました (ファイルを開いた後にボックスが編集されたため)。`,
    failed: (reason) => `変換できませんでした: ${reason} ボックスの内容はそのままです。`,
    noWorker: (reason) => `変換機を起動できませんでした (${reason})。`,
    unsupported: 'このブラウザでは読めません',
  },
};

/// The first of the browser's languages the page speaks; English otherwise.
export function pickLanguage(languages) {
  for (const language of languages) {
    const primary = String(language).toLowerCase().split('-')[0];
    if (primary in TEXTS) return primary;
  }
  return 'en';
}
