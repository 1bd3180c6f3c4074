# vantor_library(name SOURCES ... DEPS ...): one static library per area.
function(vantor_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/Source)
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# vantor_test(name SOURCES ... DEPS ...): one test executable registered with CTest.
function(vantor_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main)
  if(VANTOR_TESTS_PER_SUITE)
    # One CTest entry a suite: each suite runs in a process of its own, its
    # cases one after another (a process a case costs more than most cases).
    set(_inc "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
    file(GENERATE OUTPUT "${_inc}" CONTENT
"set(target \"${name}\")
set(exe \"$<TARGET_FILE:${name}>\")
set(list \"${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.txt\")
set(workdir \"${PROJECT_BINARY_DIR}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_inc}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  endif()
endfunction()

# vantor_subsystem(name DEPS ...): the static library of one subsystem, made of
# every source file in its directory. It stands on the shared platform
# library, so the deliverables and the host share one copy of the platform.
function(vantor_subsystem name)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/Source)
  target_link_libraries(${name} PUBLIC vtplatform ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  vantor_selective_archive(${name})
  set_property(GLOBAL APPEND PROPERTY VANTOR_SUBSYSTEMS ${name})
endfunction()

# vantor_subsystem_tests(name DEPS ...): one test executable of every test
# source in the directory.
function(vantor_subsystem_tests name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _src)
    return()
  endif()
  foreach(d ${A_DEPS})
    if(NOT TARGET ${d})
      return()
    endif()
  endforeach()
  vantor_test(${name} SOURCES ${_src} DEPS ${A_DEPS})
endfunction()

# vantor_selective_archive(target): a subsystem archive that programs link
# piece by piece (the tests take only the objects they need, and with them
# the registrations those objects make). Its sources are compiled in batches
# like the rest, so a program that needs one file of a batch takes the whole
# batch, registrations included: a test must not count on a form or a view
# being absent because its file is not linked. The headers most of them read
# come from one precompiled header shared by all such archives.
set(VANTOR_PCH_HEADERS
    <algorithm> <functional> <map> <memory> <set> <string> <unordered_map> <vector>
    "${PROJECT_SOURCE_DIR}/Source/platform/core/Exceptions.h"
    "${PROJECT_SOURCE_DIR}/Source/platform/core/Collections.h"
    "${PROJECT_SOURCE_DIR}/Source/platform/core/ObjectFactory.h"
    "${PROJECT_SOURCE_DIR}/Source/platform/core/ParamValues.h"
    "${PROJECT_SOURCE_DIR}/Source/platform/text/Text.h"
    "${PROJECT_SOURCE_DIR}/Source/platform/dataset/StaticSet.h"
    "${PROJECT_SOURCE_DIR}/Source/platform/host/Variables.h"
    "${PROJECT_SOURCE_DIR}/Source/platform/host/Project.h"
    "${PROJECT_SOURCE_DIR}/Source/platform/itf/Controller.h")
option(VANTOR_PRECOMPILED_HEADERS "A precompiled header for the subsystem archives" ON)
function(vantor_selective_archive target)
  if(NOT VANTOR_PRECOMPILED_HEADERS)
    return()
  endif()
  get_property(_owner GLOBAL PROPERTY VANTOR_PCH_OWNER)
  if(_owner)
    target_precompile_headers(${target} REUSE_FROM ${_owner})
  else()
    target_precompile_headers(${target} PRIVATE ${VANTOR_PCH_HEADERS})
    set_property(GLOBAL PROPERTY VANTOR_PCH_OWNER ${target})
  endif()
endfunction()

# vantor_link_lock_unit(target): a test program that makes demo layers
# through the manager with the behaviour unit's customizer gets the workflow
# unit whole, so its registration routines (the lock unit's among them) run
# at the manager's start as in the engine: a layer bound to a lock schema
# (the requests) is prepared by the lock unit's controllers when customized.
function(vantor_link_lock_unit target)
  if(TARGET ${target} AND TARGET workflow)
    target_link_libraries(${target} PRIVATE -Wl,--whole-archive workflow -Wl,--no-whole-archive)
  endif()
endfunction()
