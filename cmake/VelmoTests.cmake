find_package(GTest REQUIRED)
include(GoogleTest)

# tests/<folder>/*.cpp is the GoogleTest program test_<folder>, linked with the folder's library.
file(GLOB test_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*)
foreach(dir ${test_dirs})
  if(NOT IS_DIRECTORY ${dir})
    continue()
  endif()
  get_filename_component(folder ${dir} NAME)
  if(folder STREQUAL "qt")
    continue() # below: it needs its own main()
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    continue()
  endif()
  add_executable(test_${folder} ${srcs})
  set_target_properties(test_${folder} PROPERTIES UNITY_BUILD OFF)
  target_include_directories(test_${folder} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set(kind core)
  if(folder STREQUAL "host" OR folder STREQUAL "e2e" OR folder STREQUAL "ravuz")
    target_link_libraries(test_${folder} PRIVATE velmo_host velmo_core)
    set(kind host)
  elseif(folder STREQUAL "headless")
    target_link_libraries(test_${folder} PRIVATE velmo_headless)
    set(kind host)
  elseif(folder STREQUAL "romgen")
    target_link_libraries(test_${folder} PRIVATE velmo_romgen)
  else()
    target_link_libraries(test_${folder} PRIVATE velmo_core)
  endif()
  target_link_libraries(test_${folder} PRIVATE GTest::gtest_main GTest::gmock)
  velmo_driver_code(test_${folder})
  # GoogleTest's headers, parsed once for the suites of each kind: the host libraries bring
  # their own definitions (SDL's _REENTRANT), with which a header precompiled without them
  # cannot be used.
  if(NOT velmo_pch_${kind})
    set(velmo_pch_${kind} test_${folder})
    target_precompile_headers(test_${folder} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  else()
    target_precompile_headers(test_${folder} REUSE_FROM ${velmo_pch_${kind}})
  endif()
  target_compile_definitions(test_${folder} PRIVATE
    VELMO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VELMO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(test_${folder} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endforeach()

# The desktop's tests run on Qt's offscreen platform, with a main() that makes the application.
if(TARGET velmo_qt)
  file(GLOB_RECURSE qt_test_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/qt/*.cpp)
  if(qt_test_srcs)
    add_executable(test_qt ${qt_test_srcs})
    set_target_properties(test_qt PROPERTIES UNITY_BUILD OFF)
    target_include_directories(test_qt PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    set_target_properties(test_qt PROPERTIES AUTOMOC ON)
    target_link_libraries(test_qt PRIVATE velmo_qt GTest::gtest GTest::gmock)
    velmo_driver_code(test_qt)
    # Qt's headers are most of what each of its files parses.
    target_precompile_headers(test_qt PRIVATE <gtest/gtest.h> <gmock/gmock.h> <QtWidgets>)
    target_compile_definitions(test_qt PRIVATE
      VELMO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VELMO_BINARY_DIR="${CMAKE_BINARY_DIR}")
    add_dependencies(test_qt velmo velmo-headless velmo_examples)
    gtest_discover_tests(test_qt DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endif()

# The end-to-end tests run velmo-headless on the assembled examples.
if(TARGET test_e2e)
  add_dependencies(test_e2e velmo-headless velmo_examples)
  if(TARGET velmo_example_suite)
    add_dependencies(test_e2e velmo_example_suite)
  endif()
endif()

# The tool tests run the command-line programs.
if(TARGET test_isa)
  add_dependencies(test_isa velmo-as velmo-dis)
endif()

# Checks of the tree itself.
add_test(NAME check_includes COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-includes ${CMAKE_SOURCE_DIR}/src)
add_test(NAME check_includes_layering
         COMMAND ${CMAKE_SOURCE_DIR}/tests/tree/check-includes-layering ${CMAKE_SOURCE_DIR})
add_test(NAME check_format COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-format)

# Installing: the desktop files and man pages pass the distributions' checkers, the man pages
# list the programs' own options, and an installed tree runs from outside the build tree.
add_test(NAME install_desktop_files
         COMMAND ${CMAKE_SOURCE_DIR}/tests/install/check-desktop-files ${CMAKE_SOURCE_DIR})
if(TARGET velmo-headless)
  add_test(NAME install_man_options COMMAND ${CMAKE_SOURCE_DIR}/tests/install/check-man-options
                                            ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  add_test(NAME install_tree COMMAND ${CMAKE_SOURCE_DIR}/tests/install/check-install
                                     ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
endif()
