#!/bin/sh
# Times rsvg-convert (librsvg on cairo, one thread) drawing the art sources
# (art/sprites/**/*.svg) in the cells the contact sheet of qn-render gives
# them, at the same size, and qn-render drawing its whole contact sheet, in
# the same run.
#   tools/rsvg_sheet.sh [BUILD_DIR] [WxH] [RUNS]
# Installs librsvg2-bin with apt-get when rsvg-convert is missing.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
size=${2:-1280x720}
runs=${3:-20}
w=${size%x*}
h=${size#*x}
if ! command -v rsvg-convert >/dev/null 2>&1; then
  apt-get install -y -o DPkg::Lock::Timeout=600 librsvg2-bin >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -n "${QN_RSVG_KEEP:-}" ] && trap - EXIT && echo "work folder $work"
"$build/tools/qn-render" --contact-sheet --size "$size" --sheet-layout > "$work/layout.txt"
python3 - "$root/art/sprites" "$work/layout.txt" "$w" "$h" > "$work/sheet.svg" <<'PY'
import os, re, sys
sprites, layout, w, h = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
out = ['<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:qn="urn:quenvar-plus:art" '
       'width="%s" height="%s" viewBox="0 0 %s %s">' % (w, h, w, h),
       '<rect width="%s" height="%s" fill="#14242c"/>' % (w, h)]
for n, line in enumerate(open(layout)):
    name, k, tx, ty = line.split()
    path = os.path.join(sprites, name + '.svg')
    if not os.path.isfile(path):
        continue  # glyphs come from the fonts, not from SVG sources
    text = open(path).read()
    root = re.search(r'<svg\b[^>]*>', text)
    vb = re.search(r'viewBox="([^"]+)"', root.group(0)).group(1)
    inner = text[root.end():text.rindex('</svg>')]
    # Ids are per file: make them unique in the sheet.
    inner = re.sub(r'id="([^"]+)"', r'id="s%d_\1"' % n, inner)
    inner = re.sub(r'url\(#([^)]+)\)', r'url(#s%d_\1)' % n, inner)
    inner = re.sub(r'href="#([^"]+)"', r'href="#s%d_\1"' % n, inner)
    x, y, vw, vh = vb.split()
    # The nested viewport maps the source's units 1:1 onto the sprite's.
    out.append('<g transform="matrix(%s 0 0 %s %s %s)"><svg x="%s" y="%s" width="%s" height="%s" viewBox="%s" '
               'overflow="visible">%s</svg></g>' % (k, k, tx, ty, x, y, vw, vh, vb, inner))
out.append('</svg>')
print('\n'.join(out))
PY
sources=$(grep -c '<g transform="matrix' "$work/sheet.svg")
printf '<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s"><rect width="%s" height="%s" fill="#14242c"/></svg>\n' \
  "$w" "$h" "$w" "$h" > "$work/empty.svg"
python3 - "$work" "$w" "$h" "$runs" <<'PY'
import statistics, subprocess, sys, time
work, w, h, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
def median_ms(svg):
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        subprocess.run(['rsvg-convert', '-w', w, '-h', h, '-o', svg + '.png', svg], check=True)
        times.append((time.perf_counter() - t0) * 1000)
    return statistics.median(times)
sheet, empty = median_ms(work + '/sheet.svg'), median_ms(work + '/empty.svg')
print('rsvg-convert %sx%s: median %.1f ms a sheet, %.1f ms an empty one (process, PNG), so %.1f ms drawing; %d runs' %
      (w, h, sheet, empty, sheet - empty, runs))
PY
echo "($sources SVG sources drawn by rsvg-convert)"
"$build/tools/qn-render" --contact-sheet --size "$size" --bench 2 --cache on | tail -1
