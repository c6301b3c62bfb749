#!/usr/bin/env bash
# A single-node Slurm cluster on this machine for tests: munged, slurmctld and
# slurmd started by hand (no systemd), every file under one folder, both
# daemons on 127.0.0.1 only.
#
#   scripts/slurm-cluster.sh start DIR   starts the cluster; prints the SLURM_CONF to export
#   scripts/slurm-cluster.sh stop DIR    stops it (scontrol shutdown, munged by its process id)
#
# Needs Debian's slurmctld, slurmd, slurm-client and munge.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
conf="$dir/slurm.conf"

# Waits up to $1 tenths of a second for the command that follows to succeed.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

stop() {
  if [ -f "$conf" ]; then
    SLURM_CONF="$conf" timeout 10 scontrol shutdown >/dev/null 2>&1 || true
  fi
  # Whatever did not end by itself is ended by its process id.
  for pidfile in "$dir/slurmctld.pid" "$dir/slurmd.pid" "$dir/munged.pid"; do
    if [ -f "$pidfile" ]; then
      pid=$(cat "$pidfile" 2>/dev/null) || continue
      for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        [ "$pidfile" = "$dir/munged.pid" ] && kill "$pid" 2>/dev/null || true
        sleep 0.1
      done
      kill -9 "$pid" 2>/dev/null || true
      rm -f "$pidfile"
    fi
  done
}

start() {
  for tool in munged slurmctld slurmd sbatch squeue scontrol; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 77; }
  done
  mkdir -p "$dir/munge" "$dir/state" "$dir/spool" "$dir/log"
  chmod 700 "$dir"
  chmod 755 "$dir/munge"  # munged wants its socket folder readable by all
  local user
  user=$(id -un)

  # munge: a fresh key, the socket in the cluster's folder.
  head -c 1024 /dev/urandom >"$dir/munge.key"
  chmod 400 "$dir/munge.key"
  munged --socket="$dir/munge/munge.socket" --key-file="$dir/munge.key" \
    --pid-file="$dir/munged.pid" --log-file="$dir/log/munged.log" \
    --seed-file="$dir/munge.seed" --force --group-update-time=-1
  wait_for 50 test -S "$dir/munge/munge.socket" || { echo "munged did not start" >&2; exit 1; }
  echo "munged started after ${SECONDS}s" >>"$dir/log/timing"

  local mem cpus ctld_port d_port
  mem=$(awk '/MemAvailable/ { print int($2 / 1024 * 0.9) }' /proc/meminfo)
  cpus=$(nproc)
  ctld_port=$(free_port)
  d_port=$(free_port)
  cat >"$conf" <<CONF
ClusterName=nuvtest
SlurmctldHost=$(hostname)(127.0.0.1)
MailProg=/bin/true
SlurmctldPort=$ctld_port
SlurmdPort=$d_port
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
AuthInfo=socket=$dir/munge/munge.socket
CredType=cred/munge
CommunicationParameters=NoInAddrAny,NoCtldInAddrAny
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$dir/log/jobcomp.txt
SchedulerType=sched/builtin
SchedulerParameters=batch_sched_delay=0
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MpiDefault=none
SlurmctldTimeout=30
SlurmdTimeout=30
InactiveLimit=0
MinJobAge=300
KillWait=5
Waittime=0
NodeName=nuvnode NodeAddr=127.0.0.1 NodeHostname=$(hostname) CPUs=$cpus RealMemory=$mem State=UNKNOWN
PartitionName=nuv Nodes=nuvnode Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF="$conf"
  slurmctld -f "$conf" -i
  echo "slurmctld started after ${SECONDS}s" >>"$dir/log/timing"
  wait_for 100 scontrol ping || { echo "slurmctld did not start; see $dir/log/slurmctld.log" >&2; stop; exit 1; }
  echo "slurmctld answers after ${SECONDS}s" >>"$dir/log/timing"
  slurmd -f "$conf" -N nuvnode
  wait_for 150 bash -c "sinfo -h -n nuvnode -o %T | grep -qE '^(idle|mixed|allocated)'" || {
    echo "slurmd did not come up; see $dir/log/slurmd.log" >&2
    stop
    exit 1
  }
  echo "node idle after ${SECONDS}s" >>"$dir/log/timing"
  echo "export SLURM_CONF=$conf"
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
