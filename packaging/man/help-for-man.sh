#!/bin/sh
# Runs PROGRAM with the arguments that follow; its --help is laid out as help2man reads it: the
# usage lines as "Usage:" and "or:" lines (their notes left to the description), and the rows of
# commands that start at the margin indented under a heading of their own, as the options are;
# options that follow the description at once get the heading "Options:".
#   help-for-man.sh PROGRAM --help|--version
program="$1"
shift
if [ "$1" != "--help" ]; then
  exec "$program" "$@"
fi
"$program" --help | awk '
  /^Usage:[ \t]*$/ { usage = 1; first = 1; next }
  usage && /^  [^ ]/ {
    sub(/^  /, "")
    sub(/   +[^ ].*$/, "")
    if (first) { print "Usage: " $0; first = 0 } else { print "  or:  " $0 }
    next
  }
  { usage = 0 }
  /^[A-Z].*:$/ { headed = 1 }
  # Options straight after the description: help2man finds them under a heading.
  /^  -/ && !headed { print "Options:"; headed = 1 }
  /^[a-z-][^ ]*( [^ ]+)?  +[^ ]/ {
    heading = substr($0, 1, 1) == "-" ? "More on the options:" : "Commands:"
    if (!commands && heading != last) { print ""; print heading; last = heading }
    commands = 1
    print "  " $0
    next
  }
  commands && /^ / { print "  " $0; next }
  { commands = 0; print }
'
