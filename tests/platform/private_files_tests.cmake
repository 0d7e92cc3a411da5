add_plain_test(private_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_private_files.cpp LIBS platform)
