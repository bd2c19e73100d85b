# cmake --install: the programs, the desktop integration, the man pages and the documentation;
# cpack (make package): the same as a .deb. The programs need nothing from the build tree: the
# ROM data and the native image are compiled in, the fonts come through fontconfig.
include(GNUInstallDirs)

set(VELMO_APP_ID org.velmo.Velmo)
set(VELMO_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/data/desktop)

foreach(program velmo velmo-headless velmo-as velmo-dis)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(FILES ${VELMO_DESKTOP_DIR}/${VELMO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELMO_DESKTOP_DIR}/${VELMO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VELMO_DESKTOP_DIR}/${VELMO_APP_ID}.mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${VELMO_APP_ID}.xml)
install(FILES ${VELMO_DESKTOP_DIR}/icons/${VELMO_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${VELMO_DESKTOP_DIR}/icons/${VELMO_APP_ID}-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${VELMO_APP_ID}.png)
endforeach()

# Man pages and the changelog are installed compressed, as Debian's policy wants them.
find_program(VELMO_GZIP gzip REQUIRED)
set(velmo_compressed)
file(GLOB velmo_man_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1)
foreach(page ${velmo_man_pages} ${CMAKE_SOURCE_DIR}/data/package/changelog)
  get_filename_component(name ${page} NAME)
  # The man pages take their version from project().
  set(source ${CMAKE_BINARY_DIR}/versioned/${name})
  configure_file(${page} ${source} @ONLY)
  set(out ${CMAKE_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/compressed
    COMMAND ${VELMO_GZIP} -9nc ${source} > ${out}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND velmo_compressed ${out})
  if(name STREQUAL "changelog")
    install(FILES ${out} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  else()
    install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
add_custom_target(velmo_compressed ALL DEPENDS ${velmo_compressed})

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/programming.md
              ${CMAKE_SOURCE_DIR}/data/package/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(GLOB velmo_example_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.s)
install(FILES ${velmo_example_sources} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/include DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The .deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Velmo developers")
set(CPACK_PACKAGE_CONTACT "The Velmo developers <velmo@velmo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "emulator of the Taviko wrist computer")
set(CPACK_PACKAGE_DESCRIPTION
    "Velmo emulates the Taviko, a wrist-worn pocket computer with an MN10200\n\
CPU, a 102 x 64-dot display, a joystick with four buttons, a buzzer, a\n\
calendar clock and DOS-like files. It runs device programs (.exf) in a\n\
desktop window or, for scripts and continuous integration, with no\n\
window. An assembler and a disassembler for device programs come with it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found at run time, not linked: the fonts the display's text is drawn with (Debian's policy has
# X font packages recommended, never depended on) and Qt's SVG plugin for the palette's icons.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xfonts-shinonome")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velmo.example/")
# Directories the package shares with the system keep their usual modes.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
