# velmo_library(NAME "DIR;..." [DEPS lib...]): a static library of every .cpp below the folders
# (names relative to src/). A library must have sources.
function(velmo_library name dirs)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(srcs)
  foreach(dir ${dirs})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    message(FATAL_ERROR "${name}: no sources in ${dirs}")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# velmo_driver_code(TARGET): code that drives the device libraries rather than being driven by
# the tests (the tests themselves, the tools' command lines) compiles unoptimised in the
# sanitizer and fuzz builds. The optimiser's time on GoogleTest's and CLI11's templates was most
# of the sanitizer build, and the tests' speed comes from the libraries, which keep -O1.
function(velmo_driver_code target)
  if(VELMO_SANITIZE OR VELMO_FUZZ)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# velmo_driver_sources(FILE...): the same for single files of a library (command-line parsing).
function(velmo_driver_sources)
  if(VELMO_SANITIZE OR VELMO_FUZZ)
    set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS -O0)
  endif()
endfunction()
