add_plain_test(datagrid SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_data_grid.cpp LIBS platform testsupport)
add_plain_test(gridprinter SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_grid_printer.cpp LIBS platform testsupport)
add_plain_test(gridcheckbox SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_grid_check_box.cpp LIBS platform testsupport)
