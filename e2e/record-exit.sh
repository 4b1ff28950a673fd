#!/bin/sh
# Runs a program and records its process id and exit status, which the
# WebDriver server that starts it does not report.
#   record-exit.sh STATUS_FILE PROGRAM [ARG...]
status_file=$1
shift
"$@" &
echo $! > "$status_file.pid"
wait $!
echo $? > "$status_file"
