# Compiler cache and precompiled Qt headers: a from-scratch build spends most of its time
# parsing Qt's headers, and a rebuild of unchanged files should cost nothing.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT FREIGHT_NO_CCACHE)
  # Paths relative to the checkout and no hashing of the build folder, so two clones (or
  # work trees) share cache entries; the sloppiness settings are what precompiled headers need.
  # ccache's default 5 GB holds little more than two builds of every configuration, so
  # a second clone evicted the first clone's objects before it could use them.
  set(_ccache ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_MAXSIZE=12G
      CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_ccache})
  message(STATUS "Compiler cache: ${CCACHE_PROGRAM}")
endif()

set(FREIGHT_PCH_HEADERS
  <QtCore/QByteArray> <QtCore/QDateTime> <QtCore/QHash> <QtCore/QList> <QtCore/QObject>
  <QtCore/QPointer> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QDir>
  <QtGui/QColor> <QtGui/QFont> <QtGui/QPainter> <QtGui/QKeyEvent>
  <QtWidgets/QWidget> <QtWidgets/QDialog> <QtWidgets/QLabel> <QtWidgets/QLineEdit>
  <QtWidgets/QPushButton> <QtWidgets/QBoxLayout> <QtWidgets/QFormLayout>
  <QtWidgets/QDialogButtonBox> <QtWidgets/QComboBox> <QtWidgets/QTableView>
  <functional> <memory> <vector>)

# Every library and program of the project gets the same precompiled Qt headers; each target
# builds its own because Qt's module defines differ between targets.
function(freight_precompile target)
  if(CCACHE_PROGRAM AND NOT FREIGHT_NO_CCACHE)
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
  target_precompile_headers(${target} PRIVATE ${FREIGHT_PCH_HEADERS})
endfunction()

# Applied to every target of the tree with enough sources to repay building the header once.
function(freight_precompile_all dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "EXECUTABLE")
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
