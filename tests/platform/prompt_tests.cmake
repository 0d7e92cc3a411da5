add_plain_test(promptservice SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_prompt_service.cpp LIBS platform)
