#!/bin/sh
# Builds the editor's condensed demi-bold face, Resources/fonts/VelmorantCondensedSemiBold.ttf,
# from Debian's fonts-noto-extra (Noto Sans Condensed SemiBold, SIL Open Font License 1.1):
#  - the infinity sign the gate floor shows is taken from Noto Sans Mono Condensed SemiBold
#    (same family, weight and licence), with side bearings to sit in proportional text;
#  - the character set is cut down to Latin (Basic, Latin-1, Extended-A), general
#    punctuation and the few symbols the editor and typed values can use; hinting is
#    dropped (the plug-in draws outlines);
#  - ascent and descent keep their sum (so every text keeps its size and width) but are
#    split so that the capital height sits in the middle of the line: text centred in a
#    box then looks centred;
#  - the family is renamed, as a modified font should be.
# Needs: fonts-noto-extra, python3-fonttools (installed here if missing; the build and the
# tests need neither, since the face this makes is committed).
set -eu

for pkg in fonts-noto-extra python3-fonttools; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        sudo=""
        if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
        $sudo apt-get install -y -qq --no-install-recommends "$pkg"
    fi
done

root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/Resources/fonts/VelmorantCondensedSemiBold.ttf"
noto=/usr/share/fonts/truetype/noto

mkdir -p "$(dirname "$out")"

# Debian's python3-fonttools lives with the system interpreter.
/usr/bin/python3 - "$noto/NotoSans-CondensedSemiBold.ttf" "$noto/NotoSansMono-CondensedSemiBold.ttf" "$out" <<'EOF'
import sys
from fontTools.ttLib import TTFont
from fontTools import subset

sans_path, mono_path, out_path = sys.argv[1:4]
sans = TTFont(sans_path, recalcTimestamp=False)
mono = TTFont(mono_path)

INFINITY = 0x221E
BEARING = 36  # font units added on each side of the borrowed glyph

# Borrow the infinity sign.
mono_name = mono.getBestCmap()[INFINITY]
glyph = mono["glyf"][mono_name]
assert not glyph.isComposite()
glyph.coordinates.translate((BEARING, 0))
glyph.recalcBounds(mono["glyf"])
advance, lsb = mono["hmtx"][mono_name]

name = "infinity"
assert name not in sans.getGlyphOrder()
sans.setGlyphOrder(sans.getGlyphOrder() + [name])
sans["glyf"][name] = glyph
sans["hmtx"][name] = (advance + 2 * BEARING, lsb + BEARING)
for table in sans["cmap"].tables:
    if table.isUnicode():
        table.cmap[INFINITY] = name

# Keep what the editor and typed values can use.
unicodes = (list(range(0x20, 0x7F)) + list(range(0xA0, 0x180))
            + list(range(0x2010, 0x2028)) + list(range(0x2030, 0x203B))
            + [0x20AC, 0x2122, INFINITY])
options = subset.Options()
options.hinting = False
options.desubroutinize = True
options.name_IDs = ["*"]
options.name_languages = ["*"]
options.notdef_outline = True
options.layout_features = ["kern", "liga", "locl"]
subsetter = subset.Subsetter(options)
subsetter.populate(unicodes=unicodes)
subsetter.subset(sans)

# Centre the capital height in the line, keeping the line's height.
os2 = sans["OS/2"]
hhea = sans["hhea"]
total = hhea.ascent - hhea.descent
ascent = (total + os2.sCapHeight + 1) // 2
descent = total - ascent
hhea.ascent, hhea.descent = ascent, -descent
os2.sTypoAscender, os2.sTypoDescender = ascent, -descent
os2.usWinAscent, os2.usWinDescent = ascent, descent

# A modified font gets its own name.
family, style = "Velmorant Condensed", "SemiBold"
full = family + " " + style
postscript = "VelmorantCondensed-SemiBold"
names = sans["name"]
for record in list(names.names):
    if record.nameID in (1, 2, 3, 4, 6, 16, 17, 21, 22):
        names.removeNames(nameID=record.nameID)
for nameID, text in ((1, family), (2, "Regular"), (3, postscript), (4, full), (6, postscript),
                     (16, family), (17, style)):
    names.setName(text, nameID, 3, 1, 0x409)
    names.setName(text, nameID, 1, 0, 0)
version = names.getDebugName(5) or ""
names.setName(version + "; modified for Velmorant Fuzz from Noto Sans Condensed SemiBold", 5, 3, 1, 0x409)

sans["head"].modified = sans["head"].created  # the same bytes on every run
sans.save(out_path, reorderTables=True)
print(out_path, "ascent", ascent, "descent", descent, "glyphs", len(sans.getGlyphOrder()))
EOF

ls -l "$out"
