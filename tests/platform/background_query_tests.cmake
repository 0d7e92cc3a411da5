add_db_test(background_query SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_background_query.cpp LIBS platform)
