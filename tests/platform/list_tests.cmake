add_db_test(lists SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_lists.cpp LIBS platform)
add_plain_test(rowcodec SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_row_codec.cpp LIBS platform)
