#!/usr/bin/env bash
# Starts and stops a private Firebird server for the server tests. It never touches the
# machine's own Firebird server, its service or its security database.
#
#   firebird-server.sh start        prints the server's state folder on stdout
#   firebird-server.sh stop FOLDER  stops the server of that state folder and removes it
#
# The server is Debian's /usr/sbin/firebird run as a private instance: FIREBIRD names the
# state folder, which holds a firebird.conf of its own (a free port on 127.0.0.1 only, and a
# copy of the package's security database) and links to the package's plugins, intl, UDF,
# lib and firebird.msg; FIREBIRD_LOCK names a lock folder of its own. The SYSDBA password
# of that copy (and of a QORDBA user, the Varnel 7 login) is set to a fresh random one
# through the embedded engine with the same FIREBIRD, and kept in FOLDER/sysdba-password,
# readable by its owner only; the tests are told the folder (UPDATETAX_SERVER), never the
# password itself.
#
# Run as root, the server runs as the firebird user, as the packaged one does: files only
# root may open are then out of its reach. Run as anyone else, it runs as that user.
#
# FOLDER holds:  port  sysdba-password  pid  server.log  (and the instance's own files)
set -euo pipefail

server=/usr/sbin/firebird

log() { echo "firebird-server: $*" >&2; }

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The folder of the package's engine files: the one holding plugins/libEngine12.so.
package_root() {
    local engine
    engine=$(dpkg -L firebird3.0-server-core 2>/dev/null | grep '/plugins/libEngine12\.so$' |
        head -n1 || true)
    if [ -z "$engine" ]; then
        engine=$(ls /usr/lib/*/firebird/3.0/plugins/libEngine12.so 2>/dev/null | head -n1 || true)
    fi
    [ -n "$engine" ] || return 1
    dirname "$(dirname "$engine")"
}

package_security_db() {
    local db
    for db in /var/lib/firebird/3.0/system/security3.fdb "$1/security3.fdb"; do
        [ -r "$db" ] && { echo "$db"; return 0; }
    done
    return 1
}

free_port() {
    local port
    for _ in $(seq 1 200); do
        port=$((20000 + RANDOM % 20000))
        port_open "$port" || { echo "$port"; return 0; }
    done
    return 1
}

# Runs a command in place of the shell, as the account the server runs as and in the
# instance's environment.
exec_as_server() {
    if [ -n "$account" ]; then
        exec setpriv --reuid="$account" --regid="$account" --init-groups \
            env FIREBIRD="$state" FIREBIRD_LOCK="$state/lock" "$@"
    fi
    exec env FIREBIRD="$state" FIREBIRD_LOCK="$state/lock" "$@"
}

start() {
    [ -x "$server" ] || { log "$server missing (scripts/setup.sh --tests installs it)"; exit 1; }
    local root security port
    root=$(package_root) || { log "the Firebird engine files were not found"; exit 1; }
    security=$(package_security_db "$root") || {
        log "the package's security database was not found"
        exit 1
    }
    port=$(free_port) || { log "no free port found"; exit 1; }

    account=
    if [ "$(id -u)" -eq 0 ]; then
        account=firebird
        id "$account" >/dev/null 2>&1 || { log "no $account account"; exit 1; }
    fi

    state=$(mktemp -d "${TMPDIR:-/tmp}/updatetax-fbserver.XXXXXX")
    chmod 0711 "$state"
    for entry in plugins intl UDF lib firebird.msg; do
        ln -s "$root/$entry" "$state/$entry"
    done
    cp "$security" "$state/security3.fdb"
    mkdir "$state/lock"
    cat >"$state/firebird.conf" <<EOF
# A private test instance: its own port on loopback, its own security database.
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $state/security3.fdb
UdfAccess = None
EOF
    : >"$state/databases.conf"
    : >"$state/plugins.conf"
    echo "$port" >"$state/port"
    if [ -n "$account" ]; then
        chown "$account:$account" "$state/security3.fdb" "$state/lock"
    fi
    chmod 0600 "$state/security3.fdb"
    chmod 0700 "$state/lock"

    (umask 077 && head -c 30 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20 \
        >"$state/sysdba-password")
    local password
    password=$(cat "$state/sysdba-password")

    # SYSDBA for Varnel 8, QORDBA for Varnel 7, both with the one password. printf is a
    # builtin: the password shows in no process list.
    {
        printf "CREATE OR ALTER USER %s PASSWORD '%s';\n" SYSDBA "$password" QORDBA "$password"
        echo "COMMIT;"
    } |
        (exec_as_server isql-fb -q -bail -user SYSDBA "$state/security3.fdb") \
            >"$state/setup.log" 2>&1 || {
        log "could not set the users' password:"
        cat "$state/setup.log" >&2
        rm -rf "$state"
        exit 1
    }
    unset password

    # The subshell becomes the server, so that $! is the server's own process.
    (exec_as_server setsid "$server") </dev/null >"$state/server.log" 2>&1 &
    echo $! >"$state/pid"

    for _ in $(seq 1 100); do
        if port_open "$port"; then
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
    [ -f "$state/pid" ] && [ -f "$state/firebird.conf" ] || {
        log "no server recorded in $state"
        exit 1
    }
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
