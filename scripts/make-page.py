#!/usr/bin/env python3
"""Writes a large wiki page of string-table entries for timing runs.

usage: make-page.py OUT SIZE_MB [utf-8|cp932]

Most entries carry a translation line below their <text> line, some do not,
and the texts vary in length the way item names and descriptions do.
"""
import random
import sys

WORDS = ("lantern storm rifle scope barrel mount cartridge armour plate helmet "
         "medkit bandage battery detector anomaly artefact stalker zone bunker "
         "radio filter respirator canteen ration compass").split()
JAPANESE = ("防風ランタン 照準器 銃身 弾薬 装甲板 ヘルメット 救急キット 包帯 電池 "
            "探知機 アノマリー アーティファクト ストーカー ゾーン 地下壕 無線機 "
            "フィルター 呼吸器 水筒 携帯食 方位磁石 この装置は 手動で駆動する").split()


def main() -> None:
    out_path, size_mb = sys.argv[1], float(sys.argv[2])
    encoding = sys.argv[3] if len(sys.argv) > 3 else "utf-8"
    rng = random.Random(1234)
    target = int(size_mb * 1024 * 1024)
    written = 0
    chunks = []
    serial = 0
    with open(out_path, "wb") as out:
        out.write('<?xml version="1.0" encoding="utf-8"?>\n<string_table>\n'.encode(encoding))
        while written < target:
            serial += 1
            english = " ".join(rng.choice(WORDS) for _ in range(rng.choice((2, 3, 6, 14, 40))))
            entry = f'  <string id="st_item_{serial}">\n    <text>{english}</text>\n'
            if rng.random() < 0.85:
                japanese = "".join(rng.choice(JAPANESE) for _ in range(rng.choice((1, 2, 5, 12, 30))))
                entry += f"    {japanese}\n"
            entry += "  </string>\n"
            data = entry.encode(encoding)
            chunks.append(data)
            written += len(data)
            if len(chunks) >= 4096:
                out.write(b"".join(chunks))
                chunks.clear()
        chunks.append("</string_table>\n".encode(encoding))
        out.write(b"".join(chunks))


if __name__ == "__main__":
    main()
