# The main window: its own library above every subsystem, built from the
# top level because its sources sit in src/ itself.
tarvo_library(tarvo-mainwindow NO_GLOB
  SOURCES ${CMAKE_SOURCE_DIR}/src/tarvomainwindow.cpp ${CMAKE_SOURCE_DIR}/src/tarvomainwindow.h
  DEPS tarvo-dialog tarvo-preferences-dialog tarvo-skin-legacy tarvo-widget tarvo-library-features tarvo-library
  tarvo-mixer tarvo-recording tarvo-broadcast tarvo-vinylcontrol tarvo-controllers-manager
  tarvo-controllers-keyboard tarvo-effects tarvo-engine tarvo-soundio-devices tarvo-sources
  tarvo-waveform-widgets tarvo-waveform tarvo-util-db tarvo-track tarvo-control tarvo-preferences tarvo-util
  Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Sql)
