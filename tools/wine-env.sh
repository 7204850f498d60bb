# Sourced by the test scripts: one private, quiet, fixed-locale Wine for every
# test program, so results do not depend on the machine or the user's ~/.wine.
# $1 is the prefix folder (inside the build tree).
WINEPREFIX=$(mkdir -p "$1" && cd "$1" && pwd)
WINEDEBUG=-all
WINEARCH=win32
# Keeps wineboot from offering to download Mono and Gecko.
WINEDLLOVERRIDES="mscoree,mshtml="
LC_ALL=C.UTF-8
LANG=C.UTF-8
TZ=UTC
export WINEPREFIX WINEDEBUG WINEARCH WINEDLLOVERRIDES LC_ALL LANG TZ
