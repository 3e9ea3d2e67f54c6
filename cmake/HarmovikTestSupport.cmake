# What the tests and the measurements share: the program runner of
# tests/support and the private sound server of tests/sound. Included from
# tests/ and bench/ alike, so that neither reaches into the other's CMake;
# each target is defined once, by whichever includes this first.
if(WIN32)
  return()
endif()

if(NOT TARGET harmovik_test_support)
  add_library(harmovik_test_support STATIC
    ${PROJECT_SOURCE_DIR}/tests/support/program_run.cpp)
  target_include_directories(harmovik_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
endif()

# A PulseAudio server with a null sink, a recorder of its monitor and the
# reading of what it recorded.
if(NOT TARGET harmovik_private_sound_server)
  add_library(harmovik_private_sound_server STATIC
    ${PROJECT_SOURCE_DIR}/tests/sound/private_sound_server.cpp
    ${PROJECT_SOURCE_DIR}/tests/sound/recording_analysis.cpp)
  target_include_directories(harmovik_private_sound_server PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  # The server's command line lives in the shell helper alone.
  target_compile_definitions(harmovik_private_sound_server PRIVATE
    HARMOVIK_PRIVATE_SOUND_SERVER_SCRIPT="${PROJECT_SOURCE_DIR}/tests/sound/private_sound_server.sh")
endif()
