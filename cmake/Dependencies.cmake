# Every library the system calls comes from the Debian packages that
# tools/install-deps installs.
find_package(Qt5 5.15 REQUIRED COMPONENTS
  Core Gui Widgets Network OpenGL Script ScriptTools Sql Svg Xml Concurrent Test)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(Threads REQUIRED)
find_package(Protobuf REQUIRED)
# Fixed-function OpenGL of the OpenGL waveform layers (libGL through glvnd).
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED)

pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET flac)
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis vorbisfile vorbisenc)
pkg_check_modules(OPUSFILE REQUIRED IMPORTED_TARGET opusfile opus)
pkg_check_modules(MAD REQUIRED IMPORTED_TARGET mad)
pkg_check_modules(ID3TAG REQUIRED IMPORTED_TARGET id3tag)
pkg_check_modules(TAGLIB REQUIRED IMPORTED_TARGET taglib)
pkg_check_modules(EBUR128 REQUIRED IMPORTED_TARGET libebur128)
pkg_check_modules(CHROMAPRINT REQUIRED IMPORTED_TARGET libchromaprint)
pkg_check_modules(FFTW3 REQUIRED IMPORTED_TARGET fftw3 fftw3f)
pkg_check_modules(RUBBERBAND REQUIRED IMPORTED_TARGET rubberband)
pkg_check_modules(SOUNDTOUCH REQUIRED IMPORTED_TARGET soundtouch)
pkg_check_modules(VAMPHOST REQUIRED IMPORTED_TARGET vamp-hostsdk)
pkg_check_modules(VAMPSDK REQUIRED IMPORTED_TARGET vamp-sdk)
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
# The sound-device tests' own client on the JACK server.
pkg_check_modules(JACK REQUIRED IMPORTED_TARGET jack)
pkg_check_modules(HIDAPI REQUIRED IMPORTED_TARGET hidapi-libusb)
pkg_check_modules(SHOUT REQUIRED IMPORTED_TARGET shout)
# The secret-service tests close their private session bus through GIO.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
find_library(PORTMIDI_LIBRARY portmidi REQUIRED)
find_path(PORTMIDI_INCLUDE_DIR portmidi.h REQUIRED)
