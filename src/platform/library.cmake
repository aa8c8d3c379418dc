# Sound devices go through PortAudio.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
target_link_libraries(orvanta_platform PRIVATE PkgConfig::PORTAUDIO)
