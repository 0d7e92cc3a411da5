add_db_test(transactions SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_transactions.cpp LIBS platform)
add_db_test(concurrent_writes SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_concurrent_writes.cpp LIBS platform)
add_plain_test(money SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_money.cpp LIBS platform)

add_executable(posting_worker ${CMAKE_CURRENT_LIST_DIR}/posting_worker.cpp)
target_link_libraries(posting_worker PRIVATE platform)
freight_test_target(transactions target)
freight_path_definitions(${CMAKE_CURRENT_LIST_DIR}/test_transactions.cpp POSTING_WORKER $<TARGET_FILE:posting_worker>)
add_dependencies(${target} posting_worker)
