# Tests are grouped into one executable per test folder (a suite, "tests_<folder>"), so that
# linking does not dominate the build; each test class stays its own ctest entry and
# process, run as "<suite> <stem of its first source>".
#   add_plain_test(name SOURCES ... LIBS ...)  one ctest entry
#   add_db_test(name SOURCES ... LIBS ...)     one entry per database, name_sqlite and
#                                              name_postgresql; the harness reads TEST_DB
# STANDALONE gives the test an executable of its own named `name` (a main of its own, or a
# test that moves installed files away for a while and needs its own folder).
# freight_test_target(name var) sets var to the executable that holds the test.
# freight_path_definitions(source NAME path ...) defines NAME as the quoted path for that one
# source: an absolute path defined for a whole suite would make each of its sources compile
# differently in every clone and miss the compiler cache.

function(_freight_test_executable name standalone sources libs out)
  if(standalone)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE Qt6::Test ${libs})
    set(target ${name})
  else()
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(target tests_${folder})
    if(NOT TARGET ${target})
      add_executable(${target})
      target_link_libraries(${target} PRIVATE testmain)
    endif()
    target_sources(${target} PRIVATE ${sources})
    target_link_libraries(${target} PRIVATE ${libs})
  endif()
  set_property(GLOBAL PROPERTY FREIGHT_TEST_TARGET_${name} ${target})
  set(${out} ${target} PARENT_SCOPE)
endfunction()

function(_freight_test_command name standalone sources out)
  freight_test_target(${name} target)
  if(standalone)
    set(${out} ${target} PARENT_SCOPE)
  else()
    list(GET sources 0 first)
    get_filename_component(stem ${first} NAME_WE)
    set(${out} ${target} ${stem} PARENT_SCOPE)
  endif()
endfunction()

function(freight_path_definitions source)
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args name path)
    set_property(SOURCE ${source} APPEND PROPERTY COMPILE_DEFINITIONS "${name}=\"${path}\"")
  endwhile()
endfunction()

function(freight_test_target name out)
  get_property(target GLOBAL PROPERTY FREIGHT_TEST_TARGET_${name})
  set(${out} ${target} PARENT_SCOPE)
endfunction()

function(add_plain_test name)
  cmake_parse_arguments(T "STANDALONE" "" "SOURCES;LIBS" ${ARGN})
  _freight_test_executable(${name} "${T_STANDALONE}" "${T_SOURCES}" "${T_LIBS}" target)
  _freight_test_command(${name} "${T_STANDALONE}" "${T_SOURCES}" command)
  add_test(NAME ${name} COMMAND ${command})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()

function(add_db_test name)
  cmake_parse_arguments(T "STANDALONE" "" "SOURCES;LIBS" ${ARGN})
  _freight_test_executable(${name} "${T_STANDALONE}" "${T_SOURCES}" "${T_LIBS};testsupport" target)
  _freight_test_command(${name} "${T_STANDALONE}" "${T_SOURCES}" command)
  foreach(db sqlite postgresql)
    add_test(NAME ${name}_${db} COMMAND ${command})
    set_tests_properties(${name}_${db} PROPERTIES
      ENVIRONMENT "TEST_DB=${db};QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
  endforeach()
endfunction()
