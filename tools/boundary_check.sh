#!/usr/bin/env bash
# The one door to the operating system: only platform/ includes the headers of GTK, GDK,
# GLib (GObject, GIO), ATK, cairo, Pango, fontconfig, EGL, GLES, libcurl or X11. Several of
# them are on the default include path, so the compiler would not stop a slip; this does.
#
# Besides platform/, only these may include them (tests/, never the application):
# - tests/common/cairo_canvas.h: cairo, which the toolkit's tests draw references with;
# - tests/common/x11_client_message.h, tests/e2e/ and tests/sash/xinput/: X11, in programs
#   that stand for another application on the test display.
# A header of platform/ that includes one of them is included from platform/ only, so that
# none of them reaches other code through it. The host (IDeck/APP/) does not include the
# toolkit (ICanvas/).
set -euo pipefail
cd "$(dirname "$0")/.."
libs='(gtk|gdk|gdk-pixbuf|glib|gio|gobject|atk|cairo|pango|fontconfig|EGL|GLES[0-9]*|KHR|curl|X11)'
include_re="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]${libs}[/.-]"
allowed='^(platform/|tests/common/cairo_canvas\.h:|tests/common/x11_client_message\.h:|tests/e2e/|tests/sash/xinput/)'
sources() { git ls-files --cached --others --exclude-standard -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp'; }

failed=0
offenders=$(sources | xargs grep -nE "$include_re" /dev/null | grep -vE "$allowed" || true)
if [ -n "$offenders" ]; then
  echo "only platform/ includes these libraries' headers:"
  echo "$offenders"
  failed=1
fi
for header in $(sources | grep '^platform/.*\.h$' | xargs grep -lE "$include_re" /dev/null || true); do
  users=$(sources | grep -v '^platform/' | xargs grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"${header//./\\.}\"" /dev/null || true)
  if [ -n "$users" ]; then
    echo "$header includes a platform library's header and is for platform/ only:"
    echo "$users"
    failed=1
  fi
done
# The host reaches the toolkit only through the plug-in object (its editor delegate): no
# file of IDeck/APP/ includes the toolkit's headers.
toolkit=$(sources | grep '^IDeck/APP/' | xargs grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"ICanvas/' /dev/null || true)
if [ -n "$toolkit" ]; then
  echo "the host (IDeck/APP/) does not include the toolkit (ICanvas/):"
  echo "$toolkit"
  failed=1
fi
[ $failed -eq 0 ] && echo "boundary check: only platform/ includes the platform libraries; the host does not include the toolkit"
exit $failed
