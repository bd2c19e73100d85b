find_package(benchmark REQUIRED)

# bench/<name>.cpp is the Google Benchmark program velmo-bench-<name>.
file(GLOB bench_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(src ${bench_srcs})
  get_filename_component(name ${src} NAME_WE)
  add_executable(velmo-bench-${name} ${src})
  target_link_libraries(velmo-bench-${name} PRIVATE velmo_core benchmark::benchmark)
  if(TARGET velmo_host)
    target_link_libraries(velmo-bench-${name} PRIVATE velmo_host)
  endif()
endforeach()
