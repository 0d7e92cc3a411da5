add_db_test(lists SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_lists.cpp LIBS platform)
