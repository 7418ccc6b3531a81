#!/usr/bin/env python3
"""Makes the page's Japanese font: IPAGothic cut down to the characters the
game can draw (printable ASCII and every other character in the texts of
game/, ui/, shell/ and kit/), hinting kept, so that the page downloads some
kilobytes instead of six megabytes and draws the same pixels.

IPA's licence asks a changed font to carry another name: the cut is named
Velsora Gothic Subset, and README-font.txt beside it says what it was made
from and how to put the original back.

    subset_font.py ORIGINAL.ttf REPOSITORY-ROOT OUTPUT.ttf
"""
import pathlib
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

NEW_FAMILY = "Velsora Gothic Subset"


def characters(root):
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for folder in ("game", "ui", "shell", "kit"):
        for path in sorted((root / folder).rglob("*.cpp")):
            chars.update(c for c in path.read_text(encoding="utf-8") if ord(c) > 0x7F)
    return chars


def main():
    original, root, output = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3]
    font = TTFont(original)
    options = subset.Options()
    options.hinting = True
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="".join(sorted(characters(root))))
    subsetter.subset(font)
    names = font["name"]
    for record in names.names:
        if record.nameID in (1, 4, 16, 21):
            record.string = NEW_FAMILY
        elif record.nameID == 3:
            record.string = NEW_FAMILY + " (cut from IPAGothic 003.03)"
        elif record.nameID == 6:
            record.string = NEW_FAMILY.replace(" ", "")
    font.save(output)


if __name__ == "__main__":
    main()
