# A folder shared by two workstations, on one machine: an sshd of its own on
# 127.0.0.1 (keys, configuration and log in a scratch folder) serves
# SHARE_ROOT/served, and sshfs mounts it twice, at SHARE_ROOT/one and
# SHARE_ROOT/two. Sourced; the caller owns SHARE_ROOT and calls share_stop
# before removing it.
#
#   share_start SHARE_ROOT   0 when both mounts are up; else 1, with the
#                            reason in share_reason and nothing left running
#   share_stop               unmounts both and ends sshfs and sshd

share_pids=""
share_mounts=""
share_reason=""

share_fail() {
  share_reason=$1
  share_stop
  return 1
}

share_start() {
  share_root=$1
  for tool in /usr/sbin/sshd sshfs ssh-keygen; do
    command -v "$tool" >/dev/null 2>&1 || {
      share_reason="$tool is not installed (openssh-server, sshfs)"
      return 1
    }
  done
  fusermount=$(command -v fusermount3 || command -v fusermount) || {
    share_reason="fusermount is not installed (fuse3)"
    return 1
  }
  [ -r /dev/fuse ] && [ -w /dev/fuse ] || {
    share_reason="/dev/fuse cannot be opened by $(id -un)"
    return 1
  }
  mkdir -p "$share_root/ssh" "$share_root/served" "$share_root/one" "$share_root/two"
  chmod 700 "$share_root/ssh"
  ssh-keygen -q -t ed25519 -N '' -f "$share_root/ssh/host_key" || return 1
  ssh-keygen -q -t ed25519 -N '' -f "$share_root/ssh/client_key" || return 1
  cp "$share_root/ssh/client_key.pub" "$share_root/ssh/authorized_keys"
  # The privilege-separation folder that a root sshd insists on.
  [ "$(id -u)" != 0 ] || mkdir -p /run/sshd
  share_user=$(id -un)
  share_port=""
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    port=$((20000 + $(od -An -N2 -tu2 /dev/urandom) % 40000))
    cat >"$share_root/ssh/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $share_root/ssh/host_key
AuthorizedKeysFile $share_root/ssh/authorized_keys
PidFile none
UsePAM no
StrictModes no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
AllowUsers $share_user
Subsystem sftp internal-sftp
EOF
    /usr/sbin/sshd -D -e -f "$share_root/ssh/sshd_config" 2>"$share_root/ssh/sshd.log" &
    sshd_pid=$!
    for _ in $(seq 100); do
      grep -q "Server listening" "$share_root/ssh/sshd.log" && break
      kill -0 "$sshd_pid" 2>/dev/null || break
      sleep 0.05
    done
    if grep -q "Server listening" "$share_root/ssh/sshd.log"; then
      share_pids="$sshd_pid"
      share_port=$port
      break
    fi
    kill "$sshd_pid" 2>/dev/null
    wait "$sshd_pid" 2>/dev/null
  done
  [ -n "$share_port" ] || share_fail "sshd does not start: $(tail -n 1 "$share_root/ssh/sshd.log")" || return 1
  for mount in one two; do
    sshfs -f -p "$share_port" -o IdentityFile="$share_root/ssh/client_key" \
      -o UserKnownHostsFile=/dev/null -o StrictHostKeyChecking=no -o BatchMode=yes \
      -o LogLevel=ERROR "$share_user@127.0.0.1:$share_root/served" "$share_root/$mount" \
      2>"$share_root/ssh/sshfs-$mount.log" &
    share_pids="$share_pids $!"
    share_mounts="$share_mounts $share_root/$mount"
    for _ in $(seq 200); do
      grep -qs " $share_root/$mount fuse" /proc/mounts && break
      kill -0 $! 2>/dev/null || break
      sleep 0.05
    done
    grep -qs " $share_root/$mount fuse" /proc/mounts ||
      share_fail "sshfs does not mount: $(tail -n 1 "$share_root/ssh/sshfs-$mount.log")" || return 1
  done
  return 0
}

share_stop() {
  for mount in $share_mounts; do
    if grep -qs " $mount fuse" /proc/mounts; then
      "$fusermount" -u "$mount" 2>/dev/null || "$fusermount" -uz "$mount" 2>/dev/null || true
    fi
  done
  for pid in $share_pids; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  share_pids=""
  share_mounts=""
}
