#!/usr/bin/env python3
"""Hand-made mutants of the checks, each applied alone to the source tree,
built in the debug preset and run against the unit suites (core_tests,
cli_unit_tests). A mutant the suites pass is a fault they would let through.

usage: scripts/mutants.py [--build DIR] [NAME...]   (default: every mutant)

A mutant that does not build counts as killed (by the compiler). Nothing
else may build from the tree while it runs: it would take a mutant in. The tree
is restored after each mutant, also on Ctrl+C. Exits 1 when a mutant
survives, 2 when a mutant's text is no longer in its file.
"""
import argparse
import pathlib
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent

MARKUP_ROW = ("    {WarningKind::kMarkupChanged, [](const Replacement& r) noexcept { return !r.markup_stands; },\n"
              "     [](const Replacement& r, const CodePage&) { return !r.markup_stands; }},\n")

AMPERSAND_ROW = ("    {WarningKind::kBareAmpersand,\n"
                 "     [](const Replacement& r) noexcept { return r.translation.find('&') != std::string_view::npos; },\n"
                 "     [](const Replacement& r, const CodePage&) { return HoldsBareAmpersand(r.translation); }},\n")

# name, file, text, its replacement; or name and a list of (file, text,
# replacement), made in turn. Each text must stand exactly once.
MUTANTS = [
    ("utf8: third byte checked after four-byte leads only", "core/src/utf8_block_check.inc",
     "Lanes::Splat(0xE0 - 0x80)", "Lanes::Splat(0xF0 - 0x80)"),
    ("utf8: a three-byte lead second last is not left open", "core/src/utf8_check.cpp",
     "0xF0 - 1, 0xE0 - 1, 0xC0 - 1}", "0xF0 - 1, 0xE0, 0xC0 - 1}"),
    ("utf8: surrogates let through by the lookups", "core/src/utf8_check.cpp",
     "kTooLarge1000 | kSurrogate,\n", "kTooLarge1000,\n"),
    ("utf8: the byte-by-byte rest starts two bytes back", "core/src/utf8_check.cpp",
     "good >= 3 ? good - 3 : 0", "good >= 2 ? good - 2 : 0"),
    ("utf8: byte by byte, the first surrogate taken", "core/src/utf8_check.cpp",
     "lead == 0xED ? 0x9F : 0xBF", "lead == 0xED ? 0xA0 : 0xBF"),
    ("utf8: 32-byte blocks take the wrong lane before", "core/src/utf8_check.cpp",
     "_mm256_permute2x128_si256(previous, block, 0x21)", "_mm256_permute2x128_si256(previous, block, 0x20)"),
    ("utf8: 64-byte blocks take the wrong lane before", "core/src/utf8_check.cpp",
     "block, previous, 6);", "block, previous, 4);"),
    ("utf8: later blocks of a group lined up with the group before", "core/src/utf8_block_check.inc",
     "BlockErrors(blocks[k], blocks[k - 1])", "BlockErrors(blocks[k], previous)"),
    ("guess: a two-byte lead needs one byte", "core/src/encoding_guess.cpp",
     "lead >= 0xC2 && lead <= 0xDF ? 2", "lead >= 0xC2 && lead <= 0xDF ? 1"),
    ("codes: %Lf forgotten", "cli/src/game_codes.cpp", '"hlzjtL"', '"hlzjt"'),
    ("codes: the SSE2 tail scan skips a byte", "cli/src/game_codes.cpp",
     "code_bytes(last) >> (at - last)", "code_bytes(last) >> (at - last + 1)"),
    ("tags: any tag of the same length stands", "cli/src/markup_checks.cpp",
     "if (candidate == tag) break;", "if (candidate.size() == tag.size()) break;"),
    ("markup: the early answer for several replacements", "cli/src/markup_checks.cpp",
     "if (outcome.replacements == 1 && !HoldsAngleBracket(event.translation))",
     "if (outcome.replacements >= 1 && !HoldsAngleBracket(event.translation))"),
    ("judge: review mark before markup", [
        ("cli/include/cli/diagnostics.h", MARKUP_ROW, ""),
        ("cli/include/cli/diagnostics.h", "    // A blank translation has lost every code",
         MARKUP_ROW + "    // A blank translation has lost every code")]),
    ("judge: codes compared on a blank translation", "cli/include/cli/diagnostics.h",
     "return (!r.translation.empty() || r.block) && GameCodesDiffer", "return GameCodesDiffer"),
    ("lean judge: the hit's code bytes alone decide", "cli/include/cli/diagnostics.h",
     "if (MayDeserveWarning(replacement)) JudgeReplacement", "if (replacement.code_bytes) JudgeReplacement"),
    ("lean judge: the glance blind to a bare &", "cli/include/cli/diagnostics.h",
     "return r.translation.find('&') != std::string_view::npos;", "return r.translation.starts_with('&');"),
    # A warning added outside the rules: the usual hit's shortcut never sees it.
    ("judge: a warning judged outside the rules", [
        ("cli/include/cli/diagnostics.h", AMPERSAND_ROW, ""),
        ("cli/src/diagnostics.cpp", "  for (const ReplacementRule& rule : kReplacementRules) {\n    if (!rule.possible(replacement)",
         "  for (const ReplacementRule& rule : kReplacementRules) {\n"
         "    if (rule.kind == WarningKind::kCopiedEnglish && HoldsBareAmpersand(replacement.translation)) {\n"
         "      warnings.Add(WarningKind::kBareAmpersand, line_index, below);\n"
         "    }\n"
         "    if (!rule.possible(replacement)")]),
]

SUITES = ["tests/core/core_tests", "tests/cli/cli_unit_tests"]


def run(command, cwd):
    return subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build" / "debug"))
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    build = pathlib.Path(args.build)
    chosen = [m for m in MUTANTS if not args.names or m[0] in args.names]
    targets = ["core_tests", "cli_unit_tests"]
    if run(["cmake", "--build", str(build), "-j4", "--target", *targets], ROOT).returncode != 0:
        sys.exit("the unmutated tree does not build")
    survivors, gone = [], []
    for name, *rest in chosen:
        edits = rest[0] if len(rest) == 1 else [tuple(rest)]
        originals = {relative: (ROOT / relative).read_text() for relative, _, _ in edits}
        mutated = dict(originals)
        missing = None
        for relative, text, replacement in edits:
            if mutated[relative].count(text) != 1:
                missing = f"its text stands {mutated[relative].count(text)} times in {relative}"
                break
            mutated[relative] = mutated[relative].replace(text, replacement)
        if missing:
            print(f"GONE      {name}: {missing}")
            gone.append(name)
            continue
        started = time.monotonic()
        try:
            for relative, text in mutated.items():
                (ROOT / relative).write_text(text)
            built = run(["cmake", "--build", str(build), "-j4", "--target", *targets], ROOT)
            if built.returncode != 0:
                verdict = "NO BUILD"
            else:
                failed = [s for s in SUITES if run([str(build / s), "--gtest_brief=1"], build).returncode != 0]
                verdict = "killed" if failed else "SURVIVED"
                if failed:
                    verdict += " by " + ", ".join(pathlib.Path(s).name for s in failed)
                else:
                    survivors.append(name)
        finally:
            for relative, text in originals.items():
                (ROOT / relative).write_text(text)
        print(f"{verdict:<9} {name} ({time.monotonic() - started:.0f} s)", flush=True)
    run(["cmake", "--build", str(build), "-j4", "--target", *targets], ROOT)
    print(f"{len(chosen) - len(survivors) - len(gone)} of {len(chosen)} killed; "
          f"{len(survivors)} survived, {len(gone)} no longer apply")
    sys.exit(2 if gone else 1 if survivors else 0)


if __name__ == "__main__":
    main()
