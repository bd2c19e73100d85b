# examples/<name>.s is assembled by velmo-as into ${CMAKE_BINARY_DIR}/examples/<name>.exf.
file(GLOB example_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.s)
file(GLOB example_includes CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/include/*.inc)
set(example_outputs)
foreach(src ${example_srcs})
  get_filename_component(name ${src} NAME_WE)
  set(out ${CMAKE_BINARY_DIR}/examples/${name}.exf)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/examples
    COMMAND velmo-as -o ${out} ${src}
    DEPENDS velmo-as ${src} ${example_includes}
    COMMENT "Assembling ${name}.s"
    VERBATIM)
  list(APPEND example_outputs ${out})
endforeach()
if(example_outputs)
  add_custom_target(velmo_examples ALL DEPENDS ${example_outputs})
endif()

# The example suite (velmo-headless --suite) runs from the build's examples folder, where its
# cases find the assembled programs as ../../NAME.exf.
file(GLOB_RECURSE example_suite_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/suite/*)
if(example_suite_files)
  set(suite_stamp ${CMAKE_BINARY_DIR}/examples/suite.stamp)
  add_custom_command(
    OUTPUT ${suite_stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/examples/suite
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/examples/suite
            ${CMAKE_BINARY_DIR}/examples/suite
    COMMAND ${CMAKE_COMMAND} -E touch ${suite_stamp}
    DEPENDS ${example_suite_files}
    COMMENT "Copying the example suite"
    VERBATIM)
  add_custom_target(velmo_example_suite ALL DEPENDS ${suite_stamp})
  if(TARGET velmo_examples)
    add_dependencies(velmo_example_suite velmo_examples)
  endif()
endif()
