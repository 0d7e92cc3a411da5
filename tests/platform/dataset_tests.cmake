add_db_test(dataset SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_dataset.cpp LIBS platform)
add_db_test(database SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_database.cpp LIBS platform)
add_plain_test(memtable SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_memtable.cpp LIBS platform)
