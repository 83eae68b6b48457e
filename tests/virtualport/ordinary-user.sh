# Sourced by the tests that run programs on the emulated module as an
# ordinary user: `copy_for_ordinary_user SIM LIBRARY LIBRARY-DIR` puts
# veldrin-sim into $work/bin and its port library where it looks for it
# (LIBRARY-DIR from the folder above bin/), so that the user reaches them
# wherever the build lies, and a scratch $work/tmp for the link's socket.
# `as_user` runs a command as nobody when the tests run as root, else as the
# caller. The caller makes $work and removes it.

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

copy_for_ordinary_user() {
    chmod 755 "$work"
    mkdir -p "$work/bin" "$work/$3" "$work/tmp"
    chmod 1777 "$work/tmp"
    cp "$1" "$work/bin/veldrin-sim"
    cp "$2" "$work/$3/"
    chmod -R a+rX "$work"
    export QT_QPA_PLATFORM=offscreen TMPDIR=$work/tmp
}
