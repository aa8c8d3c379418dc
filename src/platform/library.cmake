# Sound devices go through PortAudio.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
target_link_libraries(orvanta_platform PRIVATE PkgConfig::PORTAUDIO)
# Global hotkeys grab keys on the X server through xcb.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms xcb-xkb)
target_link_libraries(orvanta_platform PRIVATE PkgConfig::XCB)
# Mail goes over TLS through OpenSSL, the server checked against the system's certificates.
find_package(OpenSSL REQUIRED)
target_link_libraries(orvanta_platform PRIVATE OpenSSL::SSL)
# FTP, FTPS and SFTP go through libcurl.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(orvanta_platform PRIVATE PkgConfig::CURL)
# VEC USB pedals are found through hidapi's hidraw backend.
pkg_check_modules(HIDAPI REQUIRED IMPORTED_TARGET hidapi-hidraw)
target_link_libraries(orvanta_platform PRIVATE PkgConfig::HIDAPI)
# Audio formats beyond the own codecs are decoded by FFmpeg's libraries.
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)
target_link_libraries(orvanta_platform PRIVATE PkgConfig::FFMPEG)
# The recording lines and level are the sound server's source ports and volume (libpulse).
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
target_link_libraries(orvanta_platform PRIVATE PkgConfig::PULSE)
# Without a sound server, the recording lines and level are the card's ALSA capture controls.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
target_link_libraries(orvanta_platform PRIVATE PkgConfig::ALSA)
