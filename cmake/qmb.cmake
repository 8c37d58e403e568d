# qmb_add_tests(<name> LIBS <libs...>): one GoogleTest executable from the folder's tests/*.cpp.
function(qmb_add_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  qmb_include_root(${name} root)
  target_include_directories(${name} PRIVATE ${root})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QMB_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QMB_BINARY_DIR="${CMAKE_BINARY_DIR}"
    QMB_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# qmb_glob_library(<name> DIRS <dir>... [LINK <libs>...]): a static library from the .cpp files of
# the given folders (relative to the current source folder); headers are included as
# "folder/file.h" from the repository root.
function(qmb_glob_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINK" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  qmb_include_root(${name} root)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# qmb_include_root(<name> <out-var>): the include root through which a library shows its own
# folder, and only that, as "folder/file.h" from the repository root: a directory in the build
# tree holding one link to the library's source folder. A library sees the headers of the
# libraries it links and nothing else, so a layer that reaches for one above it does not build.
function(qmb_include_root name out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${rel} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${rel} SYMBOLIC)
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# qmb_embed_text(<target> <file> <header> <symbol>): the bytes of <file> as a constant
# `std::string_view <symbol>` in the generated header <header> (included as written), so a program
# carries the default files it gives a fresh working directory. Editing the file re-runs CMake.
function(qmb_embed_text target file header symbol)
  set(root ${CMAKE_BINARY_DIR}/generated/${target})
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR bytes "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  file(CONFIGURE OUTPUT ${root}/${header} CONTENT
"#pragma once
// Generated from ${file}; do not edit.
#include <string_view>
inline constexpr std::string_view ${symbol}{\"${escaped}\", ${bytes}};
")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  target_include_directories(${target} PRIVATE ${root})
endfunction()

# The sanitizer build (QMB_SANITIZE, and QMB_FUZZ which implies it): every file of the project
# under AddressSanitizer and UndefinedBehaviorSanitizer, each report fatal, so that a test or a
# fuzz input that provokes one fails instead of printing a warning nobody reads; leaks are
# reported at exit (see qmb_sanitizer_defaults). With QMB_FUZZ every file also carries
# libFuzzer's coverage instrumentation (the tests link without the fuzzer, whose hooks the
# sanitizer runtime stubs).
macro(qmb_sanitizers)
  if(QMB_FUZZ)
    set(QMB_SANITIZE ON)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      message(FATAL_ERROR "QMB_FUZZ needs clang (libFuzzer): configure with CXX=clang++ CC=clang")
    endif()
  endif()
  if(QMB_SANITIZE)
    include(CheckCXXCompilerFlag)
    set(QMB_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                           -fno-omit-frame-pointer)
    # Float-to-integer conversions out of range are undefined; GCC leaves the check out of
    # "undefined", clang has it there. Asked for by name wherever the compiler knows it.
    check_cxx_compiler_flag(-fsanitize=float-cast-overflow QMB_HAS_FLOAT_CAST_OVERFLOW)
    if(QMB_HAS_FLOAT_CAST_OVERFLOW)
      list(APPEND QMB_SANITIZE_FLAGS -fsanitize=float-cast-overflow)
    endif()
    add_compile_options(${QMB_SANITIZE_FLAGS})
    add_link_options(${QMB_SANITIZE_FLAGS})
    # What the sanitizers' reports need is line tables; full debug information at -O2 would
    # more than double the build's time in CI for nothing they print. (After the build type's
    # flags on the command line, so these win.)
    add_compile_options(-O1 -gline-tables-only)
    if(QMB_FUZZ)
      add_compile_options(-fsanitize=fuzzer-no-link)
    endif()
  endif()
endmacro()

# In the sanitizer build every executable carries the sanitizers' default options (fatal first
# report, leak check against fuzz/lsan.supp), so a test run by hand reports as one run by ctest.
# Called once at the end of the top CMakeLists, when every executable exists.
function(qmb_sanitizer_defaults)
  if(NOT QMB_SANITIZE)
    return()
  endif()
  set(QMB_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/fuzz/lsan.supp)
  set(source ${CMAKE_BINARY_DIR}/sanitizer_defaults.cpp)
  configure_file(${CMAKE_SOURCE_DIR}/fuzz/sanitizer_defaults.cpp.in ${source} @ONLY)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_sources(${target} PRIVATE ${source})
      endif()
    endforeach()
  endwhile()
endfunction()
