# What `cmake --install` puts under the prefix, and the Debian package CPack makes of it. The
# tests, benchmarks and fuzz targets stay in the build tree.
include(GNUInstallDirs)

set(ORVANTA_RESOURCES ${PROJECT_SOURCE_DIR}/resources)
set(ORVANTA_APPSTREAM_ID org.brannoch.orvanta)
set(ORVANTA_ICON_SIZES 16 32 48 64 128 256)

# Manual pages and the changelog go in compressed, as Debian's policy asks; gzip -n leaves out
# the name and time, so the same text always gives the same package.
set(ORVANTA_COMPRESSED_DIR ${PROJECT_BINARY_DIR}/compressed)
file(MAKE_DIRECTORY ${ORVANTA_COMPRESSED_DIR})
set(compressed)
foreach(text orvanta.1 orvanta-cli.1 changelog)
    set(output ${ORVANTA_COMPRESSED_DIR}/${text}.gz)
    add_custom_command(OUTPUT ${output}
                       COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${ORVANTA_RESOURCES}/${text} ${output}
                       DEPENDS ${ORVANTA_RESOURCES}/${text} VERBATIM)
    list(APPEND compressed ${output})
endforeach()
add_custom_target(orvanta-compressed ALL DEPENDS ${compressed})

install(TARGETS orvanta-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET orvanta)
    install(TARGETS orvanta RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${ORVANTA_RESOURCES}/orvanta.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${ORVANTA_RESOURCES}/orvanta.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
            RENAME ${ORVANTA_APPSTREAM_ID}.metainfo.xml)
    install(FILES ${ORVANTA_COMPRESSED_DIR}/orvanta.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    foreach(size ${ORVANTA_ICON_SIZES})
        install(FILES ${ORVANTA_RESOURCES}/icons/orvanta-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME orvanta.png)
    endforeach()
    install(FILES ${ORVANTA_RESOURCES}/icons/orvanta.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
install(FILES ${ORVANTA_RESOURCES}/orvanta-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME orvanta.xml)
install(FILES ${ORVANTA_COMPRESSED_DIR}/orvanta-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ORVANTA_COMPRESSED_DIR}/changelog.gz ${ORVANTA_RESOURCES}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvanta)
# udev reads rules under the prefix's lib, never under a multiarch libdir.
install(FILES ${ORVANTA_RESOURCES}/70-orvanta-pedals.rules DESTINATION lib/udev/rules.d)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Brannoch Orvanta maintainers <orvanta@brannoch.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "transcription player for typists")
# Debian shows the description as lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Orvanta receives dictations (its own .dct containers and common audio
files), keeps them in a list and plays them slow or fast without a change
of pitch, with audible rewind and fast forward, under foot pedals,
system-wide hotkeys and the keyboard. The typed work goes back to the
author by email. orvanta-cli does the same from the command line.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the binaries link come from dpkg-shlibdeps; the programs Orvanta runs are
# named here: xdg-utils for the desktop's file types and mail program, the decoders that loads
# fall back on.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "vorbis-tools, flac, faad")
include(CPack)

# The packaging checks install what was built: into a folder, and as a .deb into this machine
# (as root only; exit code 77 skips). They carry the label "package"; the .deb's runs alone, as
# it installs into the system the other tests run on.
if(TARGET orvanta)
    add_test(NAME PackageInstallTree
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/install-tree.sh
                     ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
    add_test(NAME PackageDeb
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/deb-package.sh ${PROJECT_BINARY_DIR})
    set_tests_properties(PackageInstallTree PackageDeb PROPERTIES LABELS package
                         SKIP_RETURN_CODE 77)
    set_tests_properties(PackageDeb PROPERTIES RUN_SERIAL TRUE)
endif()
