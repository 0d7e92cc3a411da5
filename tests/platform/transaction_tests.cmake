add_plain_test(money SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_money.cpp LIBS platform)
