#!/usr/bin/env bash
# A throwaway PostgreSQL server for the lab tests, in a folder of its own on a free loopback port.
#
#   throwaway-server.sh start DIR   makes DIR/data, starts the server, writes DIR/env (the
#                                   COURSEBOOK_LAB_* variables the lab tests read)
#   throwaway-server.sh stop DIR    stops it (the data stay until DIR is removed)
#   throwaway-server.sh resume DIR  starts a stopped one again on the same port
#   throwaway-server.sh network DIR ROLE CIDR  lets ROLE log in with its password from the
#                                   loopback addresses CIDR (a lab's PCs, each its own address)
#   throwaway-server.sh trust DIR ROLE  lets ROLE log in from 127.0.0.1 without its password, as
#                                   a lab's pg_hba.conf lets its storing role in from the lab's
#                                   network (see the README's "Lab mode")
#
# It speaks Russian (lc_messages), as a lab's server does. As root the server runs as the postgres
# system user. Its socket lies in DIR, and it listens on 127.0.0.1 only; its superuser logs in with
# a password made for this run.
set -euo pipefail

command=${1:?start, stop or resume}
dir=${2:?folder}
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$pgbin" ] || pgbin=$(dirname "$(command -v pg_ctl)")

as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

free_port() {
    local port
    for _ in $(seq 1 50); do
        port=$((20000 + RANDOM % 20000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

case "$command" in
start)
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
    password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
    as_server bash -c "umask 077; printf '%s\n' '$password' > '$dir/pwfile'"
    as_server "$pgbin/initdb" -D "$dir/data" -U labadmin --auth=scram-sha-256 --pwfile="$dir/pwfile" \
        -E UTF8 --locale=C.UTF-8 > "$dir/initdb.log" 2>&1
    rm -f "$dir/pwfile"
    port=$(free_port)
    echo "$port" > "$dir/port"
    as_server "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
        -o "-p $port -k '$dir' -c listen_addresses=127.0.0.1 -c max_connections=200 -c fsync=off -c lc_messages=ru_RU.UTF-8" start \
        > /dev/null
    cat > "$dir/env" <<ENV
export COURSEBOOK_LAB_HOST=127.0.0.1
export COURSEBOOK_LAB_PORT=$port
export COURSEBOOK_LAB_ADMIN=labadmin
export COURSEBOOK_LAB_ADMIN_PASSWORD=$password
export COURSEBOOK_LAB_SERVER_DIR=$dir
export COURSEBOOK_LAB_SERVER_SCRIPT=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
ENV
    chmod 600 "$dir/env"
    ;;
stop)
    [ -d "$dir/data" ] && as_server "$pgbin/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop > /dev/null || true
    ;;
resume)
    port=$(cat "$dir/port")
    as_server "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
        -o "-p $port -k '$dir' -c listen_addresses=127.0.0.1 -c max_connections=200 -c fsync=off -c lc_messages=ru_RU.UTF-8" start \
        > /dev/null
    ;;
trust)
    role=${3:?role}
    [[ "$role" =~ ^[a-z0-9_]+$ ]] || { echo "role names: a-z, 0-9, _" >&2; exit 2; }
    # Several test programs may add their lines at once; the first matching line wins, so the
    # trust line goes above the password lines.
    as_server bash -c "exec 9>'$dir/hba.lock'; flock 9; sed -i '1i host all $role 127.0.0.1/32 trust' '$dir/data/pg_hba.conf'"
    as_server "$pgbin/pg_ctl" -D "$dir/data" reload > /dev/null
    ;;
network)
    role=${3:?role}
    cidr=${4:?addresses, such as 127.0.0.0/8}
    [[ "$role" =~ ^[a-z0-9_]+$ ]] || { echo "role names: a-z, 0-9, _" >&2; exit 2; }
    [[ "$cidr" =~ ^127\.[0-9.]+/[0-9]+$ ]] || { echo "loopback addresses only" >&2; exit 2; }
    # After the trust lines: from these addresses the role logs in with its password.
    as_server bash -c "exec 9>'$dir/hba.lock'; flock 9; echo 'host all $role $cidr scram-sha-256' >> '$dir/data/pg_hba.conf'"
    as_server "$pgbin/pg_ctl" -D "$dir/data" reload > /dev/null
    ;;
*)
    echo "usage: $0 start|stop|resume|trust|network DIR [ROLE [ADDRESSES]]" >&2
    exit 2
    ;;
esac
