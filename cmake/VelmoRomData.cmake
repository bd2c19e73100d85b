# The built-in ROM data (RomMmp::romdata, RomGaiji::gaijidata) is made at build time from the text
# pictures under data/rom by velmo-romgen, which checks them against the device's ROM map.
set(VELMO_ROM_DIR ${CMAKE_SOURCE_DIR}/data/rom)

add_library(velmo_romgen STATIC
  ${VELMO_ROM_DIR}/romgen/textpicture.cpp
  ${VELMO_ROM_DIR}/romgen/romlayout.cpp
  ${VELMO_ROM_DIR}/romgen/rompacker.cpp)
target_include_directories(velmo_romgen PUBLIC ${VELMO_ROM_DIR}/romgen)

add_executable(velmo-romgen ${VELMO_ROM_DIR}/romgen/main.cpp)
target_link_libraries(velmo-romgen PRIVATE velmo_romgen)

file(GLOB velmo_rom_pictures CONFIGURE_DEPENDS
  ${VELMO_ROM_DIR}/mmp/*.txt ${VELMO_ROM_DIR}/gaiji/*.txt)
set(VELMO_ROMDATA ${CMAKE_BINARY_DIR}/generated/romdata.cpp)
add_custom_command(
  OUTPUT ${VELMO_ROMDATA}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND velmo-romgen ${VELMO_ROM_DIR} ${VELMO_ROMDATA}
  DEPENDS velmo-romgen ${velmo_rom_pictures}
  COMMENT "Making the ROM data from data/rom"
  VERBATIM)
target_sources(velmo_core PRIVATE ${VELMO_ROMDATA})

# velmo-docshots draws the artwork and text samples for docs/ (run by hand; see docs/README.md).
if(VELMO_HOST)
  add_executable(velmo-docshots ${CMAKE_SOURCE_DIR}/docs/tools/docshots.cpp)
  target_link_libraries(velmo-docshots PRIVATE velmo_romgen velmo_host velmo_core)
endif()
