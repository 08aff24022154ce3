#!/usr/bin/env bash
# scripts/setup installs by job: playing needs no web toolchain, browser or test tools, and the
# test job installs what every other job does. Checked on the job lists (--list), which
# install nothing.
set -uo pipefail
setup="$1/scripts/setup"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

list() { "$setup" --list "$1"; }
has() { grep -qx -- "$2" <<<"$1"; }

play=$(list play) || fail "setup --list play failed"
web=$(list web) || fail "setup --list web failed"
package=$(list package) || fail "setup --list package failed"
all=$(list test) || fail "setup --list test failed"

# job | package | should the job install it (yes/no)
while read -r job pkg want; do
  [[ -z "$job" || "$job" == \#* ]] && continue
  case "$job" in play) l=$play ;; web) l=$web ;; package) l=$package ;; test) l=$all ;; esac
  if has "$l" "$pkg"; then got=yes; else got=no; fi
  [[ $got == "$want" ]] || fail "job $job: $pkg installed=$got, expected $want"
done <<'CASES'
play     cmake              yes
play     libbullet-dev      yes
play     fonts-dejavu-core  yes
play     emscripten         no
play     chromium           no
play     nodejs             no
play     npm                no
play     libgtest-dev       no
play     xvfb               no
web      emscripten         yes
web      fonttools          yes
web      brotli             yes
web      chromium           no
web      libgtest-dev       no
package  dpkg               yes
package  emscripten         no
test     chromium           yes
test     npm                yes
test     libgtest-dev       yes
CASES

# Whatever any job installs, the test job installs too.
for p in $play $web $package; do
  has "$all" "$p" || fail "job test lacks $p, which another job installs"
done

"$setup" --list nonsense >/dev/null 2>&1
[[ $? -eq 2 ]] || fail "an unknown job is not refused with exit code 2"

[[ $failed -eq 0 ]] && echo "setup jobs: all cases hold"
exit $failed
