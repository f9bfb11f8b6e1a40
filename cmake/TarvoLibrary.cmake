# tarvo_library(<name> [SOURCES files...] [DEPS targets...] [NO_GLOB])
# Declares the static library of one subsystem folder. Without NO_GLOB it
# takes every .cpp and .h of the folder (not of sub-folders).
set(TARVO_WARNINGS -Wall -Wextra)

function(tarvo_sanitize target)
  if(TARVO_FUZZ)
    # Coverage for libFuzzer everywhere; only the fuzz programs link its main.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  elseif(TARVO_ASAN)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  elseif(TARVO_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=thread)
  endif()
endfunction()

# One precompiled header for every target: built once, reused by all.
function(tarvo_use_pch target)
  if(NOT TARGET tarvo-pch)
    file(WRITE ${CMAKE_BINARY_DIR}/tarvo-pch.cpp "// the shared precompiled header's own unit\n")
    add_library(tarvo-pch STATIC ${CMAKE_BINARY_DIR}/tarvo-pch.cpp)
    target_link_libraries(tarvo-pch PUBLIC Qt5::Core)
    target_compile_options(tarvo-pch PRIVATE ${TARVO_WARNINGS})
    target_precompile_headers(tarvo-pch PRIVATE ${CMAKE_SOURCE_DIR}/src/tarvo_pch.h)
    tarvo_sanitize(tarvo-pch)
  endif()
  target_precompile_headers(${target} REUSE_FROM tarvo-pch)
endfunction()

function(tarvo_library name)
  cmake_parse_arguments(ARG "NO_GLOB" "" "SOURCES;DEPS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(NOT ARG_NO_GLOB)
    file(GLOB globbed CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(APPEND sources ${globbed})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)
  target_compile_options(${name} PRIVATE ${TARVO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  tarvo_use_pch(${name})
  tarvo_sanitize(${name})
  set_property(GLOBAL APPEND PROPERTY TARVO_LIBRARIES ${name})
endfunction()

# Thread-sanitizer builds: the model of Qt's hand-offs defines Qt's own
# calls, so it must be part of the program itself.
function(tarvo_tsan_ordering target)
  if(TARVO_TSAN)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src/tsanqtordering.cpp)
    target_include_directories(${target} PRIVATE ${Qt5Core_PRIVATE_INCLUDE_DIRS})
    target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  endif()
endfunction()
