# FIFO task scheduler.
add_library(obscheduler STATIC ${CMAKE_CURRENT_LIST_DIR}/ob_fifo_scheduler.cpp)
target_include_directories(obscheduler PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obscheduler PUBLIC obsystem Threads::Threads)
if(WIN32)
  tamboro_add_welkara(obscheduler)
endif()
