#!/bin/sh
# Installs the tools into a fresh prefix, checks what lands where, and builds
# a program against the installed header and library.
# Usage: check_install.sh BUILD_DIR C_COMPILER [C_FLAGS]
set -eu
build=$1
cc=$2
flags=${3:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" --component tools >/dev/null
for prog in cmdrelay cmdrelayd semkick wwanflare haltflare homeflare xsniff wmsniff glowdial; do
  [ -x "$prefix/bin/$prog" ] || { echo "bin/$prog not installed"; exit 1; }
done
[ -f "$prefix/include/voltrim.h" ] || { echo "include/voltrim.h not installed"; exit 1; }
[ -e "$prefix/lib/libvoltrim.so" ] || { echo "lib/libvoltrim.so not installed"; exit 1; }

cat > "$prefix/probe.c" <<'PROBE'
#include <voltrim.h>
int main(void)
{
    int online = 7;
    if (init_acpi_m() != 0)
        return 1;
    /* The folder is empty: no AC adapter to read. */
    return ACPI_GetACState(&online) == -1 && online == 7 ? 0 : 1;
}
PROBE
# shellcheck disable=SC2086
"$cc" $flags -I"$prefix/include" "$prefix/probe.c" -L"$prefix/lib" -lvoltrim -Wl,-rpath,"$prefix/lib" -o "$prefix/probe"
mkdir "$prefix/acpi"
VOLTRIM_ACPI_ROOT="$prefix/acpi" "$prefix/probe" || { echo "probe against the installed library failed"; exit 1; }
echo "installed: $(cd "$prefix" && find bin lib include -type f -o -type l | sort | tr '\n' ' ')"
