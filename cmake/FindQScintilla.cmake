# Finds QScintilla built against Qt 6 and defines the target QScintilla::QScintilla.
#
# Debian and Ubuntu (libqscintilla2-qt6-dev) install it next to Qt's own
# headers and libraries, with no CMake or pkg-config file, so it is looked for
# there. For another build, such as one of QScintilla made with the official
# Qt for Windows, point CMake at it:
#
#   cmake -DQScintilla_ROOT=C:/QScintilla-2.13 ...
#     (headers in <root>/include/Qsci, library in <root>/lib), or
#   cmake -DQSCINTILLA_INCLUDE_DIR=<folder holding Qsci/> -DQSCINTILLA_LIBRARY=<qscintilla2_qt6.lib> ...
#
# On Windows QScintilla's headers must be told that they import from its DLL;
# set QSCINTILLA_STATIC=ON when linking a static build instead.

# A build that installed its own CMake package (the Windows SDK prefix's),
# whose target names Qt6::PrintSupport.
find_package(Qt6 QUIET COMPONENTS Widgets PrintSupport)
find_package(QScintilla CONFIG QUIET)
if(TARGET QScintilla::qscintilla2_qt6)
  if(NOT TARGET QScintilla::QScintilla)
    add_library(QScintilla::QScintilla INTERFACE IMPORTED)
    target_link_libraries(QScintilla::QScintilla INTERFACE QScintilla::qscintilla2_qt6)
    if(WIN32 AND NOT QSCINTILLA_STATIC)
      target_compile_definitions(QScintilla::QScintilla INTERFACE QSCINTILLA_DLL)
    endif()
  endif()
  get_target_property(_qsci_includes QScintilla::qscintilla2_qt6 INTERFACE_INCLUDE_DIRECTORIES)
  file(STRINGS "${_qsci_includes}/Qsci/qsciglobal.h" _qsci_version REGEX "define QSCINTILLA_VERSION_STR")
  string(REGEX REPLACE ".*\"(.*)\".*" "\\1" QScintilla_VERSION "${_qsci_version}")
  set(QScintilla_FOUND TRUE)
  return()
endif()

find_package(Qt6 QUIET COMPONENTS Core)
set(_qsci_hints)
if(TARGET Qt6::Core)
  get_target_property(_qt_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
  foreach(dir IN LISTS _qt_includes)
    list(APPEND _qsci_hints "${dir}" "${dir}/..")
  endforeach()
endif()

find_path(QSCINTILLA_INCLUDE_DIR Qsci/qsciscintilla.h
  HINTS ${_qsci_hints}
  PATH_SUFFIXES qt6 x86_64-linux-gnu/qt6 include include/qt6)
find_library(QSCINTILLA_LIBRARY
  NAMES qscintilla2_qt6 qscintilla2_qt6d libqscintilla2_qt6
  PATH_SUFFIXES lib lib64)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QScintilla REQUIRED_VARS QSCINTILLA_LIBRARY QSCINTILLA_INCLUDE_DIR)

if(QScintilla_FOUND AND NOT TARGET QScintilla::QScintilla)
  add_library(QScintilla::QScintilla UNKNOWN IMPORTED)
  set_target_properties(QScintilla::QScintilla PROPERTIES
    IMPORTED_LOCATION "${QSCINTILLA_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QSCINTILLA_INCLUDE_DIR}")
  if(WIN32 AND NOT QSCINTILLA_STATIC)
    set_property(TARGET QScintilla::QScintilla APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS QSCINTILLA_DLL)
  endif()
endif()
mark_as_advanced(QSCINTILLA_INCLUDE_DIR QSCINTILLA_LIBRARY)
