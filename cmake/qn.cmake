# Shared build rules for every module of the project.

set(QN_ROOT ${CMAKE_CURRENT_SOURCE_DIR})
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Determinism: no contraction of float expressions, no fast-math, no host tuning.
include(${CMAKE_CURRENT_LIST_DIR}/float.cmake)
set(QN_COMPILE_OPTIONS -Wall -Wextra -ffp-contract=off -fno-fast-math ${QN_FLOAT_OPTIONS})
if(QN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QN_FUZZ needs clang (CXX=clang++)")
  endif()
  set(QN_SANITIZE ON)
  # Coverage for libFuzzer in every library; the targets link the driver.
  list(APPEND QN_COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
endif()
if(QN_SANITIZE)
  list(APPEND QN_COMPILE_OPTIONS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(qn_apply_options target)
  target_compile_options(${target} PRIVATE ${QN_COMPILE_OPTIONS})
  target_include_directories(${target} PUBLIC ${QN_ROOT} ${CMAKE_BINARY_DIR}/generated)
endfunction()

# Adds every folder under ROOT that has a CMakeLists.txt, in sorted order.
function(qn_add_modules root)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE ${QN_ROOT} ${QN_ROOT}/${root}/*/CMakeLists.txt)
  if(EXISTS ${QN_ROOT}/${root}/CMakeLists.txt)
    list(APPEND lists ${root}/CMakeLists.txt)
  endif()
  list(SORT lists)
  foreach(l IN LISTS lists)
    get_filename_component(dir ${l} DIRECTORY)
    add_subdirectory(${QN_ROOT}/${dir} ${CMAKE_BINARY_DIR}/modules/${dir})
  endforeach()
endfunction()

# qn_module(NAME target [DEPS libs...] [SOURCES extra...])
# A static library of the *.cpp files in the current folder. Its name's first
# word (engine, vector_art, shooter) picks the aggregate library it joins.
function(qn_module)
  cmake_parse_arguments(M "" "NAME" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(APPEND srcs ${M_SOURCES})
  if(srcs)
    add_library(${M_NAME} STATIC ${srcs})
    qn_apply_options(${M_NAME})
    target_link_libraries(${M_NAME} PUBLIC ${M_DEPS})
  else()
    add_library(${M_NAME} INTERFACE)
    target_include_directories(${M_NAME} INTERFACE ${QN_ROOT} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${M_NAME} INTERFACE ${M_DEPS})
  endif()
  foreach(agg engine vector_art shooter)
    string(FIND "${M_NAME}" "${agg}" pos)
    if(pos EQUAL 0 AND NOT M_NAME STREQUAL agg)
      set_property(GLOBAL APPEND PROPERTY QN_AGG_${agg} ${M_NAME})
    endif()
  endforeach()
endfunction()

# qn_test(NAME target LABEL label [DEPS libs...])
# One GoogleTest executable of the *.cpp files in the current folder.
function(qn_test)
  cmake_parse_arguments(T "" "NAME;LABEL" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${T_NAME} ${srcs})
  qn_apply_options(${T_NAME})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "QN_SOURCE_DIR=${QN_ROOT};QN_BUILD_DIR=${CMAKE_BINARY_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# qn_test_by_hand(target label filter): runs the filtered cases of a test
# binary as a developer would by hand, from another folder and without the
# folders CTest names in the environment.
function(qn_test_by_hand target label filter)
  add_test(NAME ${target}.by_hand
           COMMAND ${CMAKE_COMMAND} -E env --unset=QN_SOURCE_DIR --unset=QN_BUILD_DIR
                   $<TARGET_FILE:${target}> --gtest_filter=${filter}
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${target}.by_hand PROPERTIES LABELS ${label})
endfunction()

# qn_tool(NAME exe [DEPS libs...] [SOURCES ...]): a developer tool in build/tools.
function(qn_tool)
  cmake_parse_arguments(T "" "NAME" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(APPEND srcs ${T_SOURCES})
  add_executable(${T_NAME} ${srcs})
  qn_apply_options(${T_NAME})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS})
endfunction()

function(qn_finish_aggregates)
  foreach(agg engine vector_art shooter)
    if(NOT TARGET ${agg})
      get_property(mods GLOBAL PROPERTY QN_AGG_${agg})
      add_library(${agg} INTERFACE)
      target_link_libraries(${agg} INTERFACE ${mods})
    endif()
  endforeach()
endfunction()
