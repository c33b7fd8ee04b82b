#!/bin/sh
# The progress line on a Windows console. Wine gives a console program that
# starts on a terminal a console there, so script(1) records what the
# command draws on it. The script goes to a pipe that, once its first byte
# has come, is left unread for a second, so the run lasts long enough to
# draw the line however long Wine took to start.
#
#   windows_console_progress.sh WINE COMMAND.exe FOLDER
set -eu
wine=$1
command=$2
folder=$3
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder"
awk 'BEGIN { printf "#VRML V2.0 utf8\n"; for (i = 0; i < 300000; i++) printf "  point [\n        0.123456 0.654321 -0.5\n" }' >large.wrl

on_console() {
  script -qec "'$wine' '$command' $* large.wrl | (dd bs=1 count=1 2>/dev/null; sleep 1; cat) > out.txt" /dev/null >tty.txt
  tr -d '\000' <tty.txt
}

drawn=$(on_console)
for part in '%  ' ' MB/s  ' ' left'; do
  case "$drawn" in
    *"$part"*) ;;
    *) echo "no \"$part\" on the console: $drawn" | cat -v; exit 1 ;;
  esac
done
# Erased at the end: a carriage return comes after the last of it.
case "${drawn##* left}" in
  *"$(printf '\r')"*) ;;
  *) echo "the line was not erased: $drawn" | cat -v; exit 1 ;;
esac
[ "$(wc -c <out.txt)" -gt 1000000 ] || { echo "the script did not come through"; exit 1; }

quiet=$(on_console --quiet)
case "$quiet" in
  *' left'*) echo "--quiet drew a progress line: $quiet" | cat -v; exit 1 ;;
esac
echo "the progress line is drawn on the console and erased; --quiet draws none"
