# Reliability: faults on the line and pulled cables end to end over a pty against the simulated
# unit; crashes, full disks and bad files against the real program; the soak in a short form.
set(_rel ${CMAKE_CURRENT_LIST_DIR})

ccu_add_test(reliability_line_tests
  SOURCES ${_rel}/reliability_line_test.cpp ${_rel}/reliability_cable_test.cpp
  LIBS ccu_ops ccu_link_qt ccu_sim)
