#!/bin/bash
# A video export on a Slurm cluster: one array task per part, each running
# vesperlume-capture --part K/N on any node, and a join job that waits for
# all of them (afterok) and joins the parts without new encoding, checking
# the frame count and the length of the sound, into the final file.
#
#   scripts/slurm-export.sh [--parts N] [--wait] [--capture PROGRAM] [--sbatch OPTION]... -- CAPTURE-ARGS
#
# CAPTURE-ARGS are vesperlume-capture's own and must hold --video FILE; the
# file's folder must be shared by every node (the parts and their logs are
# written there, as .FILE.part-K-of-N.mp4 and .log, removed after the join).
# --sbatch passes an option to both sbatch calls (a partition, an account,
# --time). A part that fails is tried once more in its task; a part that
# fails twice is named with its log, and the join then does not run.
# --wait waits for the join and exits with its outcome.
set -u
parts=4 wait=0 capture=vesperlume-capture
sbatch_opts=()
while [ $# -gt 0 ]; do
    case "$1" in
        --parts) parts=${2:?--parts needs a number}; shift ;;
        --parts=*) parts=${1#--parts=} ;;
        --wait) wait=1 ;;
        --capture) capture=${2:?--capture needs a program}; shift ;;
        --sbatch) sbatch_opts+=("${2:?--sbatch needs an option}"); shift ;;
        --) shift; break ;;
        -h | --help) sed -n '2,17p' "$0"; exit 0 ;;
        *) echo "slurm-export.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
    esac
    shift
done
case "$parts" in '' | *[!0-9]*) echo "slurm-export.sh: --parts takes a number" >&2; exit 2 ;; esac
[ "$parts" -ge 1 ] || { echo "slurm-export.sh: --parts takes 1 or more" >&2; exit 2; }
args=("$@")
video=
for ((i = 0; i < ${#args[@]}; i++)); do
    case "${args[i]}" in
        --video) video=${args[i + 1]:-} ;;
        --video=*) video=${args[i]#--video=} ;;
    esac
done
[ -n "$video" ] || { echo "slurm-export.sh: the capture arguments need --video FILE" >&2; exit 2; }
case "$video" in /*) ;; *) video=$PWD/$video ;; esac
dir=$(dirname "$video") base=$(basename "$video")
capture_path=$(command -v "$capture") || { echo "slurm-export.sh: $capture not found" >&2; exit 2; }
# The capture arguments without --video: each job names its own file.
rest=()
for ((i = 0; i < ${#args[@]}; i++)); do
    case "${args[i]}" in
        --video) i=$((i + 1)) ;;
        --video=*) ;;
        *) rest+=("${args[i]}") ;;
    esac
done
part_file() { echo "$dir/.$base.part-$1-of-$parts.mp4"; }
quoted=$(printf '%q ' "${rest[@]}")
# The array task: its part, tried once more when it fails.
task=$(cat <<EOF
#!/bin/bash
k=\$SLURM_ARRAY_TASK_ID
out="$dir/.$base.part-\$k-of-$parts.mp4"
log="\$out.log"
for try in 1 2; do
    echo "part \$k of $parts, try \$try on \$(hostname)" >>"\$log"
    if $(printf '%q' "$capture_path") $quoted --part "\$k/$parts" --video "\$out" >>"\$log" 2>&1; then
        exit 0
    fi
done
echo "part \$k of $parts failed twice" >>"\$log"
exit 1
EOF
)
files=()
for ((k = 1; k <= parts; k++)); do files+=("$(part_file "$k")"); done
join=$(cat <<EOF
#!/bin/bash
$(printf '%q' "$capture_path") $quoted --video $(printf '%q' "$video") --join $(printf '%q ' "${files[@]}") || exit 1
rm -f $(printf '%q ' "${files[@]}") $(printf '%q.log ' "${files[@]}")
EOF
)
array=$(echo "$task" | sbatch --parsable "${sbatch_opts[@]}" --job-name=vl-export-parts --array=1-"$parts" \
    --output=/dev/null --chdir="$dir") || { echo "slurm-export.sh: sbatch refused the parts" >&2; exit 1; }
array=${array%%;*}
joinjob=$(echo "$join" | sbatch --parsable "${sbatch_opts[@]}" --job-name=vl-export-join \
    --dependency=afterok:"$array" --kill-on-invalid-dep=yes --output="$dir/.$base.join.log" --chdir="$dir") ||
    { echo "slurm-export.sh: sbatch refused the join" >&2; scancel "$array"; exit 1; }
joinjob=${joinjob%%;*}
echo "slurm-export.sh: parts in job $array (array 1-$parts), the join in job $joinjob, into $video"
[ "$wait" = 1 ] || exit 0

# Waiting: until the join has ended or can no longer run (slurmctld keeps
# an ended job's state for MinJobAge, 300 s by default).
state=
while :; do
    state=$(scontrol show job -o "$joinjob" 2>/dev/null | grep -o 'JobState=[A-Z_]*' | cut -d= -f2)
    case "$state" in
        PENDING | RUNNING | CONFIGURING | COMPLETING) ;;
        *) break ;;
    esac
    # A part that failed twice: the join will not run.
    for ((k = 1; k <= parts; k++)); do
        if grep -q "failed twice" "$(part_file "$k").log" 2>/dev/null; then
            echo "slurm-export.sh: part $k of $parts failed twice; nothing joined. Its log:" >&2
            cat "$(part_file "$k").log" >&2
            scancel "$joinjob" 2>/dev/null
            exit 1
        fi
    done
    sleep 1
done
if [ "$state" = COMPLETED ] && [ -s "$video" ]; then
    cat "$dir/.$base.join.log"
    rm -f "$dir/.$base.join.log"
    echo "slurm-export.sh: wrote $video"
    exit 0
fi
echo "slurm-export.sh: the join failed (job $joinjob, state ${state:-unknown}); its log:" >&2
cat "$dir/.$base.join.log" >&2 2>/dev/null
exit 1
