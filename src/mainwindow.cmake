# The main window: its own library above every subsystem, built from the
# top level because its sources sit in src/ itself.
tarvo_library(tarvo-mainwindow NO_GLOB
  SOURCES ${CMAKE_SOURCE_DIR}/src/tarvomainwindow.cpp ${CMAKE_SOURCE_DIR}/src/tarvomainwindow.h
  DEPS tarvo-dialog tarvo-preferences-dialog tarvo-skin-legacy tarvo-widget tarvo-library-features tarvo-library
  tarvo-mixer tarvo-recording tarvo-broadcast tarvo-vinylcontrol tarvo-controllers-manager
  tarvo-controllers-keyboard tarvo-effects tarvo-engine tarvo-soundio-devices tarvo-sources
  tarvo-waveform-widgets tarvo-waveform tarvo-util-db tarvo-track tarvo-control tarvo-preferences tarvo-util
  Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Sql)

# The application object and the start-up that every program shares.
tarvo_library(tarvo-application NO_GLOB
  SOURCES ${CMAKE_SOURCE_DIR}/src/tarvoapplication.cpp ${CMAKE_SOURCE_DIR}/src/tarvoapplication.h
  DEPS tarvo-sources tarvo-soundio tarvo-library-crate tarvo-track tarvo-util Qt5::Core Qt5::Widgets)

# The program a user starts, beside the test programs in the build folder,
# with the built-in resources (res/tarvo.qrc) compiled in.
add_executable(tarvo ${CMAKE_SOURCE_DIR}/src/main.cpp ${CMAKE_SOURCE_DIR}/res/tarvo.qrc)
target_compile_options(tarvo PRIVATE ${TARVO_WARNINGS})
target_link_libraries(tarvo PRIVATE tarvo-mainwindow tarvo-application)
set_target_properties(tarvo PROPERTIES AUTOMOC ON AUTORCC ON
  AUTORCC_OPTIONS "--format-version;2"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
tarvo_use_pch(tarvo)
tarvo_sanitize(tarvo)
tarvo_tsan_ordering(tarvo)
# The skin script extensions and the analyzers' plug-ins in <build>/plugins.
add_dependencies(tarvo tarvominimal)
