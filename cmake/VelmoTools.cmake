# tools/<name>.cpp is the command-line program <name>.
file(GLOB tool_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/*.cpp)
foreach(src ${tool_srcs})
  get_filename_component(tool ${src} NAME_WE)
  add_executable(${tool} ${src})
  target_link_libraries(${tool} PRIVATE velmo_isa)
  target_compile_definitions(${tool} PRIVATE VELMO_VERSION="${PROJECT_VERSION}")
  velmo_driver_code(${tool})
endforeach()
