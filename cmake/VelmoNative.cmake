# The native code image: native/nativecode.s assembled by velmo-as into raw bytes, embedded into
# velmo_core as the array `nativecode` (memory/nativecode.h).
file(GLOB velmo_native_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/native/*.s
     ${CMAKE_SOURCE_DIR}/native/*.inc)
set(VELMO_NATIVE_BIN ${CMAKE_BINARY_DIR}/generated/nativecode.bin)
set(VELMO_NATIVE_CPP ${CMAKE_BINARY_DIR}/generated/nativecode.cpp)
add_custom_command(
  OUTPUT ${VELMO_NATIVE_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND velmo-as --raw -o ${VELMO_NATIVE_BIN} ${CMAKE_SOURCE_DIR}/native/nativecode.s
  COMMAND ${CMAKE_COMMAND} -DIN=${VELMO_NATIVE_BIN} -DOUT=${VELMO_NATIVE_CPP}
          -P ${CMAKE_SOURCE_DIR}/cmake/VelmoEmbed.cmake
  DEPENDS velmo-as ${velmo_native_srcs} ${CMAKE_SOURCE_DIR}/cmake/VelmoEmbed.cmake
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/native
  COMMENT "Assembling the native code image"
  VERBATIM)
target_sources(velmo_core PRIVATE ${VELMO_NATIVE_CPP})
