# Counted checks for the shell tests: source it, call check/ok/fail, and end
# with finish, which reports and gives the exit status.
failures=0

ok() { echo "ok: $*"; }
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# check <what> <command ...>: passes when the command succeeds.
check() {
    local what=$1
    shift
    if "$@"; then ok "$what"; else fail "$what"; fi
}
finish() {
    echo "$failures failure(s)"
    [ "$failures" -eq 0 ]
}
