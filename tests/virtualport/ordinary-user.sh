# Sourced by the tests that run programs on the emulated module as an
# ordinary user: `copy_for_ordinary_user SIM LIBRARY LIBRARY-DIR` makes the
# scratch folder $work, puts veldrin-sim into $work/bin and its port library
# where it looks for it (LIBRARY-DIR from the folder above bin/), so that the
# user reaches them wherever the build lies, and a scratch $work/tmp for the
# link's socket; `copy_programs FILE-OR-FOLDER...` puts programs (a folder's
# files) into $work/programs. `as_user` runs a command as nobody when the
# tests run as root, else as the caller.
#
# At the script's end, whatever ends it, `end_run_and_scratch` kills a
# veldrin-sim left in the background ($pid) and removes $work; a script
# with more to end sets its own EXIT trap and calls it from there.

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

pid=
end_run_and_scratch() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fi
    if [ -n "${work:-}" ]; then rm -rf "$work"; fi
}
trap end_run_and_scratch EXIT

copy_for_ordinary_user() {
    work=$(mktemp -d)
    chmod 755 "$work"
    mkdir -p "$work/bin" "$work/$3" "$work/tmp"
    chmod 1777 "$work/tmp"
    cp "$1" "$work/bin/veldrin-sim"
    cp "$2" "$work/$3/"
    chmod -R a+rX "$work"
    export QT_QPA_PLATFORM=offscreen TMPDIR=$work/tmp
}

copy_programs() {
    local from
    mkdir -p "$work/programs"
    for from in "$@"; do
        if [ -d "$from" ]; then cp "$from"/* "$work/programs/"; else cp "$from" "$work/programs/"; fi
    done
    chmod -R a+rX "$work/programs"
}
