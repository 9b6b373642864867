# How the tree is compiled quickly: the Qt, GoogleTest, JSON and standard
# headers are parsed once into a few precompiled headers that every library
# and test program reuses, and gold links. Nothing here changes what is
# built, only how.

option(TOLVI_PRECOMPILED_HEADERS "Share precompiled Qt, GoogleTest and standard headers" ON)

# gold links the large test executables in about half the time of the
# default linker; it ships with binutils.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=gold TOLVI_LINKER_GOLD)
if(TOLVI_LINKER_GOLD)
  add_link_options(-fuse-ld=gold)
endif()

set(_tolvi_pch_std <algorithm> <chrono> <cmath> <cstdint> <functional> <limits> <memory>
  <optional> <string> <utility> <vector>)
set(_tolvi_pch_core <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo>
  <QHash> <QList> <QLoggingCategory> <QObject> <QPointer> <QString> <QStringList> <QTimer>
  <nlohmann/json.hpp>)
set(_tolvi_pch_gui <QAccessible> <QColor> <QEvent> <QFontMetricsF> <QGuiApplication> <QImage>
  <QPainter> <QPainterPath>)
set(_tolvi_pch_widgets <QAccessibleWidget> <QVBoxLayout> <QWidget>)
# QtTest's own headers stay out: they test macros whose values differ from one
# test program to the next (QT_TESTCASE_BUILDDIR).
set(_tolvi_pch_test <gtest/gtest.h> <QElapsedTimer> <QProcess> <QTemporaryDir>)

# A target that only compiles one precompiled header for others to reuse. GCC
# accepts it only with the same code-generation flags (position-independent
# or not, sanitizers) and where each macro defined for the header is defined
# alike for its user, so a host is of the same kind as its users and links no
# more than the Qt modules every one of them compiles with.
function(_tolvi_pch_host name kind)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
  set(_dir "${CMAKE_BINARY_DIR}/pch")
  # C++ only: a user's generated C sources (Wayland protocols) get the same
  # header compiled as C, which then holds nothing.
  list(TRANSFORM ARG_HEADERS PREPEND "#include ")
  list(JOIN ARG_HEADERS "\n" _includes)
  file(WRITE "${_dir}/${name}.h" "#ifdef __cplusplus\n${_includes}\n#endif\n")
  file(WRITE "${_dir}/${name}.c" "")
  if(kind STREQUAL "EXECUTABLE")
    file(WRITE "${_dir}/${name}.cpp" "int main() { return 0; }\n")
    add_executable(${name} "${_dir}/${name}.cpp" "${_dir}/${name}.c")
  else()
    file(WRITE "${_dir}/${name}.cpp" "")
    add_library(${name} STATIC "${_dir}/${name}.cpp" "${_dir}/${name}.c")
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_precompile_headers(${name} PRIVATE "${_dir}/${name}.h")
endfunction()

# The highest Qt layer whose headers a target compiles with (CORE, GUI or
# WIDGETS), through its own links and what its libraries pass on, and whether
# it compiles with GoogleTest. A library whose flags define _REENTRANT
# (PulseAudio's) differs from every header in that macro, so it is marked odd.
function(_tolvi_reach target level_out gtest_out odd_out)
  get_target_property(_queue ${target} LINK_LIBRARIES)
  set(_seen)
  set(_level CORE)
  set(_gtest FALSE)
  set(_odd FALSE)
  while(_queue)
    list(POP_FRONT _queue _t)
    # GTest's targets are imported in the tests' folder only, out of sight here.
    if(_t MATCHES "^GTest::")
      set(_gtest TRUE)
    endif()
    # So are pkg-config's: their flags are kept in the cache.
    if(_t MATCHES "^PkgConfig::(.+)$")
      if("${${CMAKE_MATCH_1}_CFLAGS_OTHER}" MATCHES "_REENTRANT|-pthread")
        set(_odd TRUE)
      endif()
    endif()
    if(_t IN_LIST _seen OR NOT TARGET ${_t})
      continue()
    endif()
    list(APPEND _seen ${_t})
    if(_t STREQUAL "Qt6::Widgets")
      set(_level WIDGETS)
    elseif(_t STREQUAL "Qt6::Gui" AND _level STREQUAL "CORE")
      set(_level GUI)
    endif()
    get_target_property(_aliased ${_t} ALIASED_TARGET)
    if(_aliased)
      list(APPEND _queue ${_aliased})
    endif()
    get_target_property(_interface ${_t} INTERFACE_LINK_LIBRARIES)
    if(_interface)
      list(APPEND _queue ${_interface})
    endif()
    get_target_property(_options ${_t} INTERFACE_COMPILE_OPTIONS)
    get_target_property(_definitions ${_t} INTERFACE_COMPILE_DEFINITIONS)
    if("${_options};${_definitions}" MATCHES "_REENTRANT|-pthread")
      set(_odd TRUE)
    endif()
  endwhile()
  set(${level_out} ${_level} PARENT_SCOPE)
  set(${gtest_out} ${_gtest} PARENT_SCOPE)
  set(${odd_out} ${_odd} PARENT_SCOPE)
endfunction()

# Every static library and test program declared under the given folders
# reuses the header that fits it: a library without Qt Gui never sees the
# widget headers, and only test programs see the test headers. Called once
# all targets are declared, so that it sees every library they link.
function(tolvi_precompile_headers)
  if(NOT TOLVI_PRECOMPILED_HEADERS)
    return()
  endif()
  set(_headers_CORE ${_tolvi_pch_std} ${_tolvi_pch_core})
  set(_headers_GUI ${_headers_CORE} ${_tolvi_pch_gui})
  set(_headers_WIDGETS ${_headers_GUI} ${_tolvi_pch_widgets})
  set(_qt_CORE Qt6::Core)
  set(_qt_GUI Qt6::Core Qt6::Gui)
  set(_qt_WIDGETS Qt6::Core Qt6::Gui Qt6::Widgets)
  set(_dirs ${ARGN})
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_subdirs DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_subdirs})
    get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_t IN LISTS _targets)
      get_target_property(_type ${_t} TYPE)
      if(_t MATCHES "^tolvi_pch_" OR _t MATCHES "_resources_[0-9]+$")
        continue()
      endif()
      _tolvi_reach(${_t} _level _gtest _odd)
      if(_odd)
        continue()
      endif()
      string(TOLOWER ${_level} _lower)
      if(_type STREQUAL "STATIC_LIBRARY" AND NOT _gtest)
        set(_host tolvi_pch_library_${_lower})
        if(NOT TARGET ${_host})
          _tolvi_pch_host(${_host} STATIC HEADERS ${_headers_${_level}}
            LIBS ${_qt_${_level}} nlohmann_json::nlohmann_json)
        endif()
      elseif(_type STREQUAL "EXECUTABLE" AND _gtest)
        set(_host tolvi_pch_test_${_lower})
        if(NOT TARGET ${_host})
          find_package(GTest REQUIRED)
          _tolvi_pch_host(${_host} EXECUTABLE HEADERS ${_headers_${_level}} ${_tolvi_pch_test}
            LIBS ${_qt_${_level}} nlohmann_json::nlohmann_json GTest::gtest)
        endif()
      else()
        continue()
      endif()
      target_precompile_headers(${_t} REUSE_FROM ${_host})
    endforeach()
  endwhile()
endfunction()
