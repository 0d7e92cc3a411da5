add_plain_test(record_filter SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_record_filter.cpp LIBS platform)
