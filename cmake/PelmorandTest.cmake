# pelmorand_add_test(NAME <name> SOURCES <files…> LIBS <targets…> [LABELS <labels…>])
# One line registers a GoogleTest program with CTest; it links the libraries it tests.
#
# GoogleTest comes from the system when it has one for the target; a cross build (MinGW for
# Windows) builds it from source instead: Debian's googletest package ships it in
# /usr/src/googletest, and PELMORAND_GTEST_SOURCE names another copy.
set(PELMORAND_GTEST_SOURCE "/usr/src/googletest" CACHE PATH
    "GoogleTest sources, built along when the system has no GoogleTest for the target")
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest QUIET)
endif()
if(NOT GTest_FOUND AND NOT TARGET GTest::gtest)
  if(NOT EXISTS ${PELMORAND_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest for this target: install it, or set PELMORAND_GTEST_SOURCE "
                        "to its sources")
  endif()
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${PELMORAND_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
include(GoogleTest)

function(pelmorand_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_NAME OR NOT T_SOURCES)
    message(FATAL_ERROR "pelmorand_add_test needs NAME and SOURCES")
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  if(CMAKE_CROSSCOMPILING)
    # Through an emulator (Wine) every start costs a second or more: one test per program, not
    # one per test case.
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES LABELS "unit;${T_LABELS}" TIMEOUT 300)
  else()
    gtest_discover_tests(${T_NAME} PROPERTIES LABELS "unit;${T_LABELS}" DISCOVERY_TIMEOUT 30)
  endif()
endfunction()
