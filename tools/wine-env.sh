# Sourced by the test scripts: one private, quiet, fixed-locale Wine for every
# test program, so results do not depend on the machine or the user's ~/.wine.
# The caller names the prefix folder (inside the build tree) in
# scrivet_prefix: a sourced file gets no arguments of its own in every shell
# (dash hands it the caller's).
WINEPREFIX=$(mkdir -p "$scrivet_prefix" && cd "$scrivet_prefix" && pwd)
WINEDEBUG=-all
WINEARCH=win32
# Keeps wineboot from offering to download Mono and Gecko, and Wine from
# writing menu entries outside the prefix.
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The tests of another code page name its locale in SCRIVET_LOCALE.
LC_ALL=${SCRIVET_LOCALE:-C.UTF-8}
LANG=$LC_ALL
TZ=UTC
export WINEPREFIX WINEDEBUG WINEARCH WINEDLLOVERRIDES LC_ALL LANG TZ
