# add_plain_test(name SOURCES ... LIBS ...): one Qt Test executable, one ctest entry.
# add_db_test(name SOURCES ... LIBS ...): one executable, registered once per database
# as name_sqlite and name_postgresql; the harness reads TEST_DB to pick the backend.
function(_make_test_exe name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
endfunction()

function(add_plain_test name)
  _make_test_exe(${name} ${ARGN})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()

function(add_db_test name)
  _make_test_exe(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE testsupport)
  foreach(db sqlite postgresql)
    add_test(NAME ${name}_${db} COMMAND ${name})
    set_tests_properties(${name}_${db} PROPERTIES
      ENVIRONMENT "TEST_DB=${db};QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
  endforeach()
endfunction()
