#!/bin/bash
# A one-node Slurm cluster of its own (munged, slurmctld and slurmd from
# Debian's packages, private ports, sockets and state under WORK), stopped
# at the end; on it scripts/slurm-export.sh --parts 4 --wait must make the
# video one process makes: the same frame count, every frame within 35 dB,
# the same length of sound. Then a part that always fails: it is tried
# twice, named with its log, and nothing is joined. No X server anywhere.
#   export_cluster.sh SOURCE_DIR STAGE_DIR CAPTURE_TOOL WORK
set -u
src=$1 stage=$2 tool=$3 work=$4
[ "$(id -u)" = 0 ] || { echo "skipped: slurmd runs jobs as their users only when started by root"; exit 77; }
for p in munged slurmctld slurmd sbatch; do
    command -v $p >/dev/null || { echo "skipped: $p is missing (scripts/deps.sh test installs it)"; exit 77; }
done
unset DISPLAY
rm -rf "$work"
mkdir -p "$work/state" "$work/spool" "$work/out"
cd "$work" || exit 1
pids=()
stop() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null
    done
}
trap stop EXIT

# Three free ports above 20000, kept by nobody until the daemons take them.
read -r ctld_port slurmd_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
host=$(hostname -s)
cpus=$(nproc)
dd if=/dev/urandom of="$work/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge.key"
munged --force --socket="$work/munge.sock" --key-file="$work/munge.key" --pid-file="$work/munged.pid" \
    --log-file="$work/munged.log" --seed-file="$work/munged.seed" -F >"$work/munged.out" 2>&1 &
pids+=($!)
cat >"$work/slurm.conf" <<EOF
ClusterName=vltest
SlurmctldHost=$host
SlurmUser=root
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$work/munge.sock
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
ReturnToService=2
NodeName=$host CPUs=$cpus State=UNKNOWN
PartitionName=main Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$work/slurm.conf
for _ in $(seq 50); do [ -S "$work/munge.sock" ] && break; sleep 0.1; done
slurmctld -D -i -f "$SLURM_CONF" >"$work/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" -N "$host" >"$work/slurmd.out" 2>&1 &
pids+=($!)
up=0
for _ in $(seq 150); do
    if sinfo -h -o %T 2>/dev/null | grep -qE '^idle'; then up=1; break; fi
    sleep 0.2
done
if [ $up = 0 ]; then
    echo "the cluster did not come up:"
    tail -n 20 "$work"/slurmctld.log "$work"/slurmd.log "$work"/slurmctld.out "$work"/slurmd.out 2>/dev/null
    exit 1
fi
echo "cluster up: node $host, $cpus CPUs, slurmctld on port $ctld_port"
failed=0
cd "$stage" || exit 1
# VL_SLURM_RANGE (capture arguments) times another range, for figures.
read -r -a range <<<"${VL_SLURM_RANGE:---size 64x48 --from 229 --to 231 --fps 30 --quality draft}"
seconds_since() { python3 -c "import sys; print(round(float(sys.argv[1]) - float(sys.argv[2]), 1))" "$(date +%s.%N)" "$1"; }
start=$(date +%s.%N)
"$tool" "${range[@]}" --video "$work/out/one.mp4" >/dev/null 2>&1 || { echo "FAIL: the one-process export"; exit 1; }
echo "one process: $(seconds_since "$start") s"
start=$(date +%s.%N)
"$src/scripts/slurm-export.sh" --parts 4 --wait --capture "$tool" -- "${range[@]}" --video "$work/out/farm.mp4"
status=$?
echo "the 4-part export on the cluster: status $status after $(seconds_since "$start") s"
[ $status = 0 ] || failed=1
count() { ffprobe -v error -count_packets -select_streams "$2" -show_entries stream=nb_read_packets -of csv=p=0 "$1"; }
length() { ffprobe -v error -select_streams a -show_entries stream=duration -of csv=p=0 "$1"; }
[ "$(count "$work/out/farm.mp4" v)" = "$(count "$work/out/one.mp4" v)" ] ||
    { echo "FAIL: $(count "$work/out/farm.mp4" v) frames against $(count "$work/out/one.mp4" v)"; failed=1; }
python3 -c "import sys; a, b = float(sys.argv[1]), float(sys.argv[2]); sys.exit(abs(a - b) > 0.005)" \
    "$(length "$work/out/farm.mp4")" "$(length "$work/out/one.mp4")" ||
    { echo "FAIL: sound of $(length "$work/out/farm.mp4") s against $(length "$work/out/one.mp4") s"; failed=1; }
worst=$(ffmpeg -hide_banner -i "$work/out/farm.mp4" -i "$work/out/one.mp4" -lavfi psnr=stats_file=- -f null - 2>/dev/null |
    sed -n 's/.*psnr_avg:\([0-9.inf]*\).*/\1/p' | sort -g | head -n 1)
echo "worst frame PSNR against one process: $worst dB"
python3 -c "import sys; sys.exit(not float(sys.argv[1]) >= 35)" "${worst:-0}" || { echo "FAIL: PSNR below 35 dB"; failed=1; }
ls -A "$work/out" | grep -q '^\.' && { echo "FAIL: parts or logs left: $(ls -A "$work/out")"; failed=1; }

# Timing another range is all a figures' run wants.
[ -n "${VL_SLURM_RANGE:-}" ] && exit $failed

# A part that always fails (a capture tool that refuses part 3): named with
# its log, tried twice, nothing joined.
cat >"$work/failing-capture" <<EOF
#!/bin/bash
case " \$* " in *" --part 3/4 "*) echo "part 3 cannot draw here"; exit 1 ;; esac
exec "$tool" "\$@"
EOF
chmod +x "$work/failing-capture"
"$src/scripts/slurm-export.sh" --parts 4 --wait --capture "$work/failing-capture" -- "${range[@]}" \
    --video "$work/out/bad.mp4" 2>"$work/bad.err"
status=$?
[ $status != 0 ] || { echo "FAIL: a failed part reported as success"; failed=1; }
grep -q "part 3 of 4 failed twice" "$work/bad.err" || { echo "FAIL: the failed part is not named: $(cat "$work/bad.err")"; failed=1; }
[ "$(grep -c "part 3 cannot draw here" "$work/bad.err")" = 2 ] || { echo "FAIL: not tried twice: $(cat "$work/bad.err")"; failed=1; }
[ -e "$work/out/bad.mp4" ] && { echo "FAIL: something was joined"; failed=1; }
exit $failed
