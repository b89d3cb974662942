# The faulty line between the tool and the simulated unit: the reliability and end-to-end tests put
# faults on it, the line-rate benchmark its pacing.
if(NOT TARGET ccu_faulty_line)
  add_library(ccu_faulty_line STATIC ${CMAKE_CURRENT_LIST_DIR}/faulty_line.cpp ${CMAKE_CURRENT_LIST_DIR}/faulty_line.h)
  target_include_directories(ccu_faulty_line PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(ccu_faulty_line PUBLIC ccu_sim)
  ccu_target_defaults(ccu_faulty_line)
endif()
