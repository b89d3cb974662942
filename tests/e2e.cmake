# The controller against the simulated unit over a real pseudo-terminal and the Qt serial backend.
ccu_add_test(e2e_tests
  SOURCES e2e_transfer_test.cpp e2e_memory_test.cpp
  LIBS ccu_ops ccu_link_qt ccu_sim ccu_faulty_line)

# Through Debian's ser2net (RFC 2217 and raw TCP), with ccu-cli as a process.
ccu_add_test(e2e_network_tests SOURCES e2e_network_test.cpp LIBS ccu_ops ccu_link_qt ccu_sim util)
add_dependencies(e2e_network_tests ccu-cli)
