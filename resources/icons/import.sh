#!/bin/bash
# Copies the program's icons out of Debian's oxygen-icon-theme package into this folder and
# makes the two derived images. The build never runs this: the copied files are kept in the
# repository so the program looks the same whatever icon theme the desktop has. Run it again
# only to change the set (needs apt-get download and ImageMagick's convert).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && apt-get download oxygen-icon-theme >/dev/null)
dpkg-deb -x "$work"/oxygen-icon-theme_*.deb "$work/x"
base="$work/x/usr/share/icons/oxygen/base"
cp "$work/x/usr/share/doc/oxygen-icon-theme/copyright" "$here/COPYRIGHT.oxygen"
cp /usr/share/common-licenses/LGPL-3 "$here/LICENSE.LGPL-3"
cp /usr/share/common-licenses/GPL-3 "$here/LICENSE.GPL-3"

# The names the image table in src/core/imagelist.cpp uses.
names=(
  network-server-database server-database im-user im-ban-user insert-table system-users view-process-users object-locked
  document-export document-import document-open-data text-x-sql text-x-script view-form
  network-connect network-disconnect dialog-ok-apply document-revert edit-undo edit-cut document-open document-save-as
  edit-copy edit-paste edit-find system-search window-duplicate view-split-top-bottom
  view-split-left-right system-run edit-delete view-form-table dialog-password document-preview
  code-context code-function quickopen-function security-medium drive-harddisk folder
  view-list-tree view-sidetree view-pim-notes user-properties code-class
  document-new-from-template text-plain view-list-details view-multiple-objects document-print
  document-print-preview view-process-all view-grid utilities-system-monitor emblem-new
  document-swap help-hint resource-group view-file-columns accessories-text-editor configure
  network-server folder-sync arrow-up arrow-down edit-table-insert-row-above edit-table-delete-row
  edit-find-replace go-down-search go-up-search edit-clear edit-redo format-justify-left code-block edit-select-all select-rectangular format-indent-more format-indent-less
  media-playback-start media-record media-playback-stop go-jump go-jump-definition zoom-out format-font-size-less format-font-size-more zoom-in document-save
  dialog-information dialog-warning dialog-error
  go-previous go-next arrow-left arrow-right arrow-left-double arrow-right-double go-top go-bottom
  application-exit application-vnd.ms-excel text-csv go-jump go-next-view go-previous-view
  object-flip-horizontal view-history view-process-tree view-statistics view-filter edit-clear-list
  list-add debug-step-over debug-step-into debug-step-out
)
sizes=(16 22 32 48)
for s in "${sizes[@]}"; do
  rm -rf "${here:?}/$s"
  mkdir -p "$here/$s"
  for n in "${names[@]}"; do
    f=$(ls "$base/${s}x${s}"/*/"$n.png" 2>/dev/null | head -n 1 || true)
    [ -n "$f" ] && cp "$f" "$here/$s/$n.png"
  done
  # The login database: the database drum with a star in its corner.
  e=$((s * 9 / 16))
  convert "$base/${s}x${s}/places/server-database.png" \
    \( "$base/${s}x${s}/actions/rating.png" -resize "${e}x${e}" \) \
    -gravity SouthEast -composite "$here/$s/server-database-login.png"
  # The invisible index: the index's key, faded to a little over half.
  convert "$base/${s}x${s}/status/dialog-password.png" -channel A -evaluate multiply 0.55 +channel \
    "$here/$s/dialog-password-hidden.png"
  # The set has no question icon: the information icon's disc with a question mark.
  convert "$base/${s}x${s}/status/dialog-information.png" -channel RGB -fuzz 35% \
    -fill 'rgb(40,100,180)' -opaque white +channel \
    -font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf -pointsize $((s * 3 / 4)) \
    -fill white -gravity center -annotate +0+0 '?' "$here/$s/dialog-question.png"
done

# A few pictures exist in the theme at some sizes only: scale the nearest size held (a larger
# one first), so every picture has every size and Qt never draws a small one in a large slot.
for n in "${names[@]}"; do
  for s in "${sizes[@]}"; do
    [ -f "$here/$s/$n.png" ] && continue
    src=""
    for t in "${sizes[@]}"; do
      [ -f "$here/$t/$n.png" ] || continue
      src=$t
      [ "$t" -gt "$s" ] && break
    done
    convert "$here/$src/$n.png" -filter Lanczos -resize "${s}x${s}" "$here/$s/$n.png"
  done
done

# The resource list: every copied file.
{
  echo '<!DOCTYPE RCC><RCC version="1.0">'
  echo '<qresource prefix="/icons">'
  (cd "$here" && find "${sizes[@]}" -name '*.png' | sort | sed 's|.*|    <file>&</file>|')
  echo '</qresource>'
  echo '</RCC>'
} >"$here/icons.qrc"
