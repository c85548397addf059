#!/usr/bin/env bash
# Starts and stops a Firebird server for the server tests, without systemd.
#
#   firebird-server.sh start        prints the server's state folder on stdout
#   firebird-server.sh stop FOLDER  stops the server of that state folder and removes it
#
# The server is Debian's firebird3.0-server binary run as the firebird user, listening on
# the default port on loopback only (RemoteBindAddress = localhost in the packaged
# configuration). Before it starts, the SYSDBA password of the security database is set to a
# fresh random one, kept in FOLDER/sysdba-password, readable by root only; the tests are
# told the file's path (UPDATETAX_SERVER_PASSWORD_FILE), never the password itself.
# The server gets a lock folder of its own: lock files that embedded connections made as
# root in the shared one would be unreadable to it. The database files themselves stay
# protected by the file locks the engines take on them.
set -euo pipefail

server=/usr/sbin/firebird
security_db=/var/lib/firebird/3.0/system/security3.fdb
port=3050

log() { echo "firebird-server: $*" >&2; }

# The address the tool itself connects to.
port_open() { (exec 3<>/dev/tcp/localhost/$port) 2>/dev/null; }

start() {
    [ "$(id -u)" -eq 0 ] || { log "must run as root"; exit 1; }
    [ -x "$server" ] || { log "$server missing (scripts/setup.sh --tests installs it)"; exit 1; }
    if port_open; then
        log "port $port is already taken; another Firebird server may be running"
        exit 1
    fi

    local state
    state=$(mktemp -d /tmp/updatetax-fbserver.XXXXXX)
    chmod 0711 "$state"
    mkdir "$state/lock"
    chown firebird:firebird "$state/lock"
    chmod 0700 "$state/lock"

    (umask 077 && head -c 30 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20 \
        >"$state/sysdba-password")
    local password
    password=$(cat "$state/sysdba-password")

    # Embedded, as the firebird user, so that the security database and its lock files
    # keep their owner. printf is a builtin: the password shows in no process list.
    printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s';\nCOMMIT;\n" "$password" |
        setpriv --reuid=firebird --regid=firebird --init-groups \
            env FIREBIRD_LOCK="$state/lock" isql-fb -q -bail -user SYSDBA "$security_db" \
            >"$state/setup.log" 2>&1 || {
        log "could not set the SYSDBA password:"
        cat "$state/setup.log" >&2
        rm -rf "$state"
        exit 1
    }
    unset password

    setsid setpriv --reuid=firebird --regid=firebird --init-groups \
        env FIREBIRD_LOCK="$state/lock" "$server" </dev/null >"$state/server.log" 2>&1 &
    echo $! >"$state/pid"

    for _ in $(seq 1 100); do
        if port_open; then
            echo "$state"
            return 0
        fi
        if ! kill -0 "$(cat "$state/pid")" 2>/dev/null; then
            break
        fi
        sleep 0.2
    done
    log "the server did not start:"
    cat "$state/server.log" >&2
    stop "$state"
    exit 1
}

stop() {
    local state=${1:?state folder}
    [ -f "$state/pid" ] || { log "no server recorded in $state"; exit 1; }
    local pid
    pid=$(cat "$state/pid")
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid"
        for _ in $(seq 1 75); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.2
        done
        if kill -0 "$pid" 2>/dev/null; then
            log "server $pid did not stop; killing it"
            kill -KILL "$pid"
        fi
    fi
    rm -rf "$state"
}

case "${1:-}" in
start) start ;;
stop) stop "${2:-}" ;;
*)
    echo "usage: $0 start | stop FOLDER" >&2
    exit 2
    ;;
esac
