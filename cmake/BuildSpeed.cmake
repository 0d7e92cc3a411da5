# Compiler cache, one precompiled Qt header and a fast linker: a from-scratch build spends
# most of its time parsing Qt's headers and linking debug information, and a rebuild of
# unchanged files in a new clone should cost next to nothing.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT FREIGHT_NO_CCACHE)
  set(FREIGHT_CCACHE ON)
  # Paths relative to the checkout and no hashing of the build folder, so two clones (or
  # work trees) share cache entries; the sloppiness settings are what precompiled headers need.
  # ccache's default 5 GB holds little more than two builds of every configuration, so
  # a second clone evicted the first clone's objects before it could use them.
  # The precompiled header is some 200 MB: hashing it for every source cost a second each,
  # so ccache reads the checksum written beside it instead (see freight_pch_sum below).
  # Qt's test module defines the test's source and build folders for finding test data,
  # which no test does; left in the hash they would make every test source of one clone
  # miss in the next.
  set(_ccache ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_MAXSIZE=12G
      CCACHE_NOHASHDIR=1
      CCACHE_PCH_EXTSUM=1
      "CCACHE_IGNOREOPTIONS=-DQT_TESTCASE_SOURCEDIR=* -DQT_TESTCASE_BUILDDIR=*"
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_ccache})
  message(STATUS "Compiler cache: ${CCACHE_PROGRAM}")
endif()

# lld links the test programs with their debug information five times faster than ld.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld FREIGHT_HAVE_LLD)
if(FREIGHT_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

set(FREIGHT_PCH_HEADERS
  <QtCore/QByteArray> <QtCore/QDateTime> <QtCore/QHash> <QtCore/QList> <QtCore/QObject>
  <QtCore/QPointer> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QDir>
  <QtGui/QColor> <QtGui/QFont> <QtGui/QPainter> <QtGui/QKeyEvent>
  <QtWidgets/QWidget> <QtWidgets/QDialog> <QtWidgets/QLabel> <QtWidgets/QLineEdit>
  <QtWidgets/QPushButton> <QtWidgets/QBoxLayout> <QtWidgets/QFormLayout>
  <QtWidgets/QDialogButtonBox> <QtWidgets/QComboBox> <QtWidgets/QTableView>
  <functional> <memory> <vector>)

# One precompiled header for the whole tree, built once by a target of its own (cmake/pch).
# GCC uses it only where every macro defined when it was built is defined too, so it is built
# with the fewest Qt modules (Widgets and what that brings); further modules' defines do not
# occur in its headers.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/pch ${CMAKE_BINARY_DIR}/pch)

function(freight_precompile target)
  if(FREIGHT_CCACHE)
    target_compile_options(${target} PRIVATE -fpch-preprocess)
    add_dependencies(${target} freight_pch_sum)
  endif()
  target_precompile_headers(${target} REUSE_FROM freight_pch)
endfunction()

# Applied to every target of the tree with enough sources to repay the header.
function(freight_precompile_all dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if((type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "EXECUTABLE") AND NOT t STREQUAL "freight_pch")
      get_target_property(sources ${t} SOURCES)
      list(FILTER sources INCLUDE REGEX "\\.cpp$")
      list(LENGTH sources n)
      if(n GREATER_EQUAL 4)
        freight_precompile(${t})
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(s ${subdirs})
    freight_precompile_all(${s})
  endforeach()
endfunction()
