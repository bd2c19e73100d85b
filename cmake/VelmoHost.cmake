find_package(PkgConfig REQUIRED)
pkg_check_modules(VELMO_HOSTLIBS REQUIRED IMPORTED_TARGET freetype2 fontconfig libpng sdl2 zlib)

velmo_library(velmo_host host/common DEPS velmo_core PkgConfig::VELMO_HOSTLIBS)
# The front ends' command lines (CLI11).
velmo_driver_sources(${CMAKE_SOURCE_DIR}/src/host/common/configoptions.cpp
                     ${CMAKE_SOURCE_DIR}/src/host/headless/headlessoptions.cpp
                     ${CMAKE_SOURCE_DIR}/src/host/qt/desktopoptions.cpp)

# The headless runner: everything but its main() is a library, so the tests reach it.
file(GLOB headless_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/host/headless/*.cpp)
list(FILTER headless_srcs EXCLUDE REGEX "/main\\.cpp$")
add_library(velmo_headless STATIC ${headless_srcs})
target_link_libraries(velmo_headless PUBLIC velmo_host velmo_core)
target_compile_definitions(velmo_headless PUBLIC VELMO_VERSION="${PROJECT_VERSION}")
if(EXISTS ${CMAKE_SOURCE_DIR}/src/host/headless/main.cpp)
  add_executable(velmo-headless ${CMAKE_SOURCE_DIR}/src/host/headless/main.cpp)
  target_link_libraries(velmo-headless PRIVATE velmo_headless)
endif()

# The desktop: everything but its main() is a library, so the tests reach it.
file(GLOB qt_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/host/qt/*.cpp)
list(FILTER qt_srcs EXCLUDE REGEX "/main\\.cpp$")
if(qt_srcs)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Svg)
  find_package(GIF REQUIRED) # giflib: the display recorded as an animated GIF
  add_library(velmo_qt STATIC ${qt_srcs} ${CMAKE_SOURCE_DIR}/src/host/qt/velmo.qrc)
  # One file at a time: the window's files keep many helpers of file scope with shared names.
  set_target_properties(velmo_qt PROPERTIES AUTOMOC ON AUTORCC ON UNITY_BUILD OFF)
  # Device headers use Qt's keywords (slots, emit) as names.
  target_compile_definitions(velmo_qt PUBLIC VELMO_VERSION="${PROJECT_VERSION}" QT_NO_KEYWORDS)
  target_link_libraries(velmo_qt PUBLIC Qt6::Widgets Qt6::Svg GIF::GIF velmo_host velmo_core)
  add_executable(velmo ${CMAKE_SOURCE_DIR}/src/host/qt/main.cpp)
  target_link_libraries(velmo PRIVATE velmo_qt)
endif()
