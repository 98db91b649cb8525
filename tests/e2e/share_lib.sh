# A folder shared by two workstations, on one machine: a file server of its
# own on 127.0.0.1 (configuration, keys or passwords, state and log in a
# scratch folder) serves SHARE_ROOT/served, and its client mounts it twice
# with FUSE, at SHARE_ROOT/one and SHARE_ROOT/two. The server is an sshd
# mounted with sshfs, or an smbd (Samba) mounted with smbnetfs: this kernel
# may have no CIFS module, and smbnetfs needs none. Sourced; the caller owns
# SHARE_ROOT and calls share_stop before removing it.
#
#   share_start SHARE_ROOT [sshfs|smb]   0 when both mounts are up; else 1,
#                            with the reason in share_reason and nothing
#                            left running
#   share_stop               unmounts both and ends the clients and the server
#
# Once started, share_one and share_two name the served folder as each
# mount shows it, and share_served the folder itself.

share_pids=""
share_mounts=""
share_reason=""
share_one=""
share_two=""
share_served=""

share_fail() {
  share_reason=$1
  share_stop
  return 1
}

share_start() {
  share_root=$1
  share_kind=${2:-sshfs}
  fusermount=$(command -v fusermount3 || command -v fusermount) || {
    share_reason="fusermount is not installed (fuse3)"
    return 1
  }
  [ -r /dev/fuse ] && [ -w /dev/fuse ] || {
    share_reason="/dev/fuse cannot be opened by $(id -un)"
    return 1
  }
  share_served=$share_root/served
  mkdir -p "$share_served" "$share_root/one" "$share_root/two"
  case $share_kind in
    sshfs) share_start_sshfs ;;
    smb) share_start_smb ;;
    *) share_reason="no share of the kind '$share_kind'" && return 1 ;;
  esac
}

# A free port's number, drawn at random among the unprivileged ones.
share_random_port() {
  echo $((20000 + $(od -An -N2 -tu2 /dev/urandom) % 40000))
}

# Waits until the server PID, just started, is up (CHECK, a command, is
# true); 1 where it ends first or is not up in 10 s, and then it is ended.
share_server_up() {  # pid, check...
  server_pid=$1
  shift
  for _ in $(seq 200); do
    "$@" && kill -0 "$server_pid" 2>/dev/null && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
  return 1
}

# Waits until MOUNT is a FUSE mount of the client PID; 1 where it is not.
share_wait_for_mount() {  # mount, pid
  for _ in $(seq 200); do
    grep -qs " $1 fuse" /proc/mounts && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

share_start_sshfs() {
  for tool in /usr/sbin/sshd sshfs ssh-keygen; do
    command -v "$tool" >/dev/null 2>&1 || {
      share_reason="$tool is not installed (openssh-server, sshfs)"
      return 1
    }
  done
  mkdir -p "$share_root/ssh"
  chmod 700 "$share_root/ssh"
  ssh-keygen -q -t ed25519 -N '' -f "$share_root/ssh/host_key" || return 1
  ssh-keygen -q -t ed25519 -N '' -f "$share_root/ssh/client_key" || return 1
  cp "$share_root/ssh/client_key.pub" "$share_root/ssh/authorized_keys"
  # The privilege-separation folder that a root sshd insists on.
  [ "$(id -u)" != 0 ] || mkdir -p /run/sshd
  share_user=$(id -un)
  share_port=""
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    port=$(share_random_port)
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
    if share_server_up "$sshd_pid" grep -q "Server listening" "$share_root/ssh/sshd.log"; then
      share_pids="$sshd_pid"
      share_port=$port
      break
    fi
  done
  [ -n "$share_port" ] || share_fail "sshd does not start: $(tail -n 1 "$share_root/ssh/sshd.log")" || return 1
  for mount in one two; do
    sshfs -f -p "$share_port" -o IdentityFile="$share_root/ssh/client_key" \
      -o UserKnownHostsFile=/dev/null -o StrictHostKeyChecking=no -o BatchMode=yes \
      -o LogLevel=ERROR "$share_user@127.0.0.1:$share_served" "$share_root/$mount" \
      2>"$share_root/ssh/sshfs-$mount.log" &
    share_pids="$share_pids $!"
    share_mounts="$share_mounts $share_root/$mount"
    share_wait_for_mount "$share_root/$mount" $! ||
      share_fail "sshfs does not mount: $(tail -n 1 "$share_root/ssh/sshfs-$mount.log")" || return 1
  done
  share_one=$share_root/one
  share_two=$share_root/two
}

# True when something listens on 127.0.0.1 at the port (/proc/net/tcp: the
# local address and port in hexadecimal, state 0A).
share_listens() {  # port
  grep -qi "^ *[0-9]*: 0100007F:$(printf '%04X' "$1") [0-9A-F:]* 0A " /proc/net/tcp
}

share_start_smb() {
  for tool in smbd smbpasswd smbnetfs; do
    command -v "$tool" >/dev/null 2>&1 || {
      share_reason="$tool is not installed (samba, samba-common-bin, smbnetfs)"
      return 1
    }
  done
  # smbd serves each client as the account it logs in as, which takes root.
  [ "$(id -u)" = 0 ] || {
    share_reason="smbd serves its clients' accounts only as root, not as $(id -un)"
    return 1
  }
  smb=$share_root/smb
  mkdir -p "$smb/lock" "$smb/state" "$smb/cache" "$smb/pid" "$smb/private" "$smb/ncalrpc" \
    "$smb/log" "$smb/home/.smb"
  chmod 700 "$smb/private" "$smb/home/.smb"
  share_user=$(id -un)
  share_password=$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')
  share_port=""
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    port=$(share_random_port)
    share_listens "$port" && continue
    # posix locking (the default) maps the clients' byte-range locks to
    # record locks on the served files, which the programs' saves there meet.
    cat >"$smb/smb.conf" <<EOF
[global]
  server role = standalone server
  interfaces = 127.0.0.1
  bind interfaces only = yes
  smb ports = $port
  disable netbios = yes
  server min protocol = SMB2
  lock directory = $smb/lock
  state directory = $smb/state
  cache directory = $smb/cache
  pid directory = $smb/pid
  private dir = $smb/private
  ncalrpc dir = $smb/ncalrpc
  log file = $smb/log/smbd.log
  passdb backend = tdbsam:$smb/private/passdb.tdb
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
  posix locking = yes
[office]
  path = $share_served
  read only = no
EOF
    printf '%s\n%s\n' "$share_password" "$share_password" |
      smbpasswd -c "$smb/smb.conf" -s -a "$share_user" >"$smb/log/smbpasswd.log" 2>&1 ||
      share_fail "smbpasswd does not add $share_user: $(tail -n 1 "$smb/log/smbpasswd.log")" ||
      return 1
    # In a process group of its own (no --no-process-group), for as it ends
    # it signals its whole group.
    smbd --foreground --configfile="$smb/smb.conf" --debug-stdout \
      >"$smb/log/smbd.out" 2>&1 &
    smbd_pid=$!
    if share_server_up "$smbd_pid" share_listens "$port"; then
      share_pids="$smbd_pid"
      share_port=$port
      break
    fi
  done
  [ -n "$share_port" ] || share_fail "smbd does not start: $(tail -n 1 "$smb/log/smbd.out")" || return 1
  # smbnetfs reads its configuration and libsmbclient's from $HOME/.smb. A
  # server's folder is named as the host, and a host with a port reaches
  # that port. An invalid name (a colon) makes the client refuse the whole
  # server for its negative cache's 3 s, so nothing here looks one up.
  cat >"$smb/home/.smb/smb.conf" <<EOF
[global]
  client min protocol = SMB2
EOF
  cat >"$smb/home/.smb/smbnetfs.conf" <<EOF
auth "$share_user" "$share_password"
smb_query_browsers "false"
use_libsecret "false"
EOF
  chmod 600 "$smb/home/.smb/smbnetfs.conf"
  for mount in one two; do
    HOME=$smb/home smbnetfs "$share_root/$mount" -f -o log_file="$smb/log/smbnetfs-$mount.log" \
      >"$smb/log/smbnetfs-$mount.out" 2>&1 &
    share_pids="$share_pids $!"
    share_mounts="$share_mounts $share_root/$mount"
    share_wait_for_mount "$share_root/$mount" $! ||
      share_fail "smbnetfs does not mount: $(tail -n 1 "$smb/log/smbnetfs-$mount.out")" || return 1
    office=$share_root/$mount/127.0.0.1:$share_port/office
    for _ in $(seq 200); do
      [ -d "$office" ] && ls "$office" >/dev/null 2>&1 && break
      sleep 0.05
    done
    ls "$office" >/dev/null 2>&1 ||
      share_fail "smbnetfs does not reach the share: $(tail -n 1 "$smb/log/smbnetfs-$mount.log")" ||
      return 1
    if [ "$mount" = one ]; then share_one=$office; else share_two=$office; fi
  done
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
