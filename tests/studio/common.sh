# Shared by the studio's scripted tests (sourced by sh).

# True while process $1 runs (an ended child not yet waited for is a zombie,
# which kill -0 still finds).
studio_alive() {
    _state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
    [ "${_state#Z}" = "$_state" ]
}

# Escape to window $1 of studio $2, then the studio's exit status; 124 when
# it has not ended within 10 s (it is killed then). The studio ends on the
# key's press and may take its window with it before xdotool sends the
# release, so xdotool's complaint about the gone window is no failure: the
# studio's ending is what is checked.
end_studio() {
    xdotool key --window "$1" Escape 2>/dev/null || true
    _i=0
    while studio_alive "$2"; do
        _i=$((_i + 1))
        if [ $_i -gt 100 ]; then
            echo "the studio did not end on Escape; killed" >&2
            kill -9 "$2" 2>/dev/null
            wait "$2" 2>/dev/null
            return 124
        fi
        sleep 0.1
    done
    wait "$2"
}
