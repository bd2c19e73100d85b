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
