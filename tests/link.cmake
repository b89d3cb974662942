# Serial link: fast tests over the fake device, and the Qt backend over pseudo-terminals.
set(_link ${CMAKE_CURRENT_LIST_DIR})

ccu_add_test(link_test
  SOURCES ${_link}/link_serial_port_test.cpp ${_link}/link_frame_test.cpp ${_link}/link_send_queue_test.cpp
    ${_link}/link_telnet_codec_test.cpp ${_link}/link_win32_failure_test.cpp
  LIBS ccu_link)

if(CCU_QT_TESTS)
  # Replaces malloc to count allocations, so it gets an executable of its own.
  ccu_add_test(link_alloc_test SOURCES ${_link}/link_alloc_test.cpp LIBS ccu_ops ccu_link_qt util)

  ccu_add_test(link_qt_serial_device_test SOURCES ${_link}/link_qt_serial_device_test.cpp LIBS ccu_link_qt util)
  ccu_add_test(link_port_names_test SOURCES ${_link}/link_port_names_test.cpp LIBS ccu_link_qt)
endif()

if(CCU_QT_TESTS)
  ccu_add_test(link_network_device_test SOURCES ${_link}/link_network_device_test.cpp LIBS ccu_link_qt Qt6::Network)
endif()

if(WIN32)
  # port_names.cpp for the box's sort; it needs nothing of Qt.
  ccu_add_test(link_win32_serial_device_test
    SOURCES ${_link}/link_win32_serial_device_test.cpp ${PROJECT_SOURCE_DIR}/link/qt/port_names.cpp LIBS ccu_link)
  ccu_add_test(link_port_names_test
    SOURCES ${_link}/link_port_names_test.cpp ${PROJECT_SOURCE_DIR}/link/qt/port_names.cpp LIBS ccu_link)
endif()
