# Benchmarks: programs run on demand by bench/run.sh, never part of the test suite.
find_package(benchmark REQUIRED)

# The report format, and the tests' faulty line in front of the simulated unit for the line-rate
# figures (with its requests paced).
include(${PROJECT_SOURCE_DIR}/tests/support/faulty_line.cmake)
add_library(ccu_bench_support INTERFACE bench_report.h)
target_include_directories(ccu_bench_support INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(ccu_bench_support INTERFACE ccu_faulty_line)

function(ccu_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ccu_bench_support ${B_LIBS})
  ccu_target_defaults(${name})
endfunction()

ccu_add_bench(bench_tick SOURCES bench_tick.cpp LIBS ccu_ops ccu_link_qt benchmark::benchmark Qt6::Core)
ccu_add_bench(bench_line_rate SOURCES bench_line_rate.cpp LIBS ccu_ops ccu_link_qt Qt6::Core)
ccu_add_bench(bench_ini SOURCES bench_ini.cpp LIBS ccu_ops ccu_config)
ccu_add_bench(bench_presets SOURCES bench_presets.cpp LIBS ccu_dialogs Qt6::Widgets)

# The yardstick for the start-up and idle figures, and the harness that runs the tool as a process.
add_executable(minimal_window minimal_window.cpp)
target_link_libraries(minimal_window PRIVATE Qt6::Widgets)
ccu_target_defaults(minimal_window)
ccu_add_bench(bench_apps SOURCES bench_apps.cpp)
ccu_add_bench(bench_batch SOURCES bench_batch.cpp LIBS ccu_sim)
# A read through ser2net (RFC 2217 and raw TCP) beside the same read on a local pty.
ccu_add_bench(bench_network SOURCES bench_network.cpp LIBS ccu_ops ccu_link_qt Qt6::Core)
# ccu-cli's read under hostile servers on the loopback beside a normal read through ser2net.
ccu_add_bench(bench_hostile SOURCES bench_hostile.cpp LIBS ccu_sim ccu_link)
# 128 units through ser2net on socket:// ports, and batch --check over 16.
ccu_add_bench(bench_fleet SOURCES bench_fleet.cpp LIBS ccu_sim)
