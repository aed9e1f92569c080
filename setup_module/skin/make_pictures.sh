#!/bin/sh
# Draws the setup module's pictures with ImageMagick (no picture is kept in
# the source tree):
#   make_pictures.sh CONVERT SKIN_OUT ICONS_OUT
# SKIN_OUT gets banner.bmp, banner_small.bmp and the four tooltip corners;
# ICONS_OUT gets the tray animation frames install1.ico .. install12.ico.
set -eu
convert=$1
skin=$2
icons=$3
mkdir -p "$skin" "$icons"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

accent='#1E6FD9'
accent_light='#D6E6FB'
border='#E0A4A4'

# Page banners: the accent colour as a soft left-to-right gradient, two
# faint rings on the right, and the product mark (a speech bubble) where the
# title bar shows it.
banner() {  # width height out
  w=$1; h=$2; out=$3
  "$convert" -size "${h}x${w}" gradient:'#3C8CF2'-'#1A63C9' -rotate 90 \
    -fill none -stroke 'rgba(255,255,255,0.10)' -strokewidth 28 \
    -draw "circle $((w - 70)),$((h - 20)) $((w - 70)),$((h - 150))" \
    -stroke 'rgba(255,255,255,0.07)' -strokewidth 14 \
    -draw "circle $((w - 10)),20 $((w - 10)),110" \
    -stroke none -fill white \
    -draw "roundrectangle 16,13 35,28 5,5" \
    -draw "polygon 20,27 20,33 26,27" \
    -fill "$accent" -draw "circle 21,20 21,21.6" -draw "circle 25.5,20 25.5,21.6" -draw "circle 30,20 30,21.6" \
    -alpha off -type TrueColor "BMP3:$out"
}
banner 540 196 "$skin/banner.bmp"
banner 540 152 "$skin/banner_small.bmp"

# Tooltip pointers, 21x11: white triangle with the balloon's border on its
# two slanted edges; magenta is transparent. The open side overlaps the
# balloon's frame line and hides it under the pointer.
"$convert" -size 21x11 xc:'#FF00FF' -fill white -stroke none -draw 'polygon 0,10 10,0 20,10' \
  -stroke "$border" -draw 'line 0,10 10,0' -draw 'line 10,0 20,10' \
  -alpha off -type TrueColor "$tmp/up.png"
"$convert" "$tmp/up.png" -flip "$tmp/down.png"
for pair in lt:up rt:up lb:down rb:down; do
  corner=${pair%%:*}; shape=${pair#*:}
  "$convert" "$tmp/$shape.png" -alpha off -type TrueColor "BMP3:$skin/tooltip_${corner}_bg.bmp"
done

# Tray frames: a ring with an accent arc that turns 30 degrees a frame.
k=1
while [ $k -le 12 ]; do
  a=$(( (k - 1) * 30 - 90 ))
  b=$(( a + 100 ))
  "$convert" -size 64x64 xc:none -fill none \
    -stroke "$accent_light" -strokewidth 9 -draw 'circle 32,32 32,9' \
    -stroke "$accent" -strokewidth 9 -draw "ellipse 32,32 23,23 $a,$b" \
    -stroke none -fill "$accent" -draw 'circle 32,32 32,25' \
    "$tmp/frame$k.png"
  "$convert" "$tmp/frame$k.png" -define icon:auto-resize=32,16 "$icons/install$k.ico"
  k=$((k + 1))
done
