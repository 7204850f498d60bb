# Sourced by the test scripts: one private, quiet, fixed-locale Wine for every
# test program, so results do not depend on the machine or the user's ~/.wine.
# $1 is the prefix folder (inside the build tree).
WINEPREFIX=$(mkdir -p "$1" && cd "$1" && pwd)
WINEDEBUG=-all
WINEARCH=win32
# Keeps wineboot from offering to download Mono and Gecko.
WINEDLLOVERRIDES="mscoree,mshtml="
# The tests of another code page name its locale in SCRIVET_LOCALE.
LC_ALL=${SCRIVET_LOCALE:-C.UTF-8}
LANG=$LC_ALL
TZ=UTC
export WINEPREFIX WINEDEBUG WINEARCH WINEDLLOVERRIDES LC_ALL LANG TZ
