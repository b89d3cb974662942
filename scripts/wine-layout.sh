# Sourced first by the scripts that run Wine: runs the script again with a fixed address layout
# (setarch -R), which every program it starts inherits. Wine 8 now and then fails to start a
# program when address randomisation has put something where the Windows shared page belongs: it
# exits 1 after printing "failed to map the shared user data: c0000018" (hidden by WINEDEBUG=-all),
# about once in 5000 starts here. With the layout fixed it starts every time.
if [ -z "${CCU_FIXED_LAYOUT:-}" ] && setarch -R true 2>/dev/null; then
  export CCU_FIXED_LAYOUT=1
  exec setarch -R "$0" "$@"
fi
