# finish_demo [SECONDS]: waits for $demo_pid (at most SECONDS, 30 by default;
# killed after that) and sets $status to its exit status. Sourced by the
# desktop and the Wayland test libraries.
finish_demo() {
    local i
    for i in $(seq $((${1:-30} * 10))); do
        kill -0 "$demo_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$demo_pid" 2>/dev/null; then
        echo "demo did not end" >&2
        kill -KILL "$demo_pid"
    fi
    wait "$demo_pid"
    status=$?
    demo_pid=
}
