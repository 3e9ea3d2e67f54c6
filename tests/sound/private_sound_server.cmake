# The private sound server and monitor recorder shared by the real sound
# tests and the rhythm measurement. Included from both; defined once.
if(NOT TARGET harmovik_private_sound_server)
  add_library(harmovik_private_sound_server STATIC
    ${CMAKE_CURRENT_LIST_DIR}/private_sound_server.cpp)
  target_include_directories(harmovik_private_sound_server PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
  # The server's command line lives in the shell helper alone.
  target_compile_definitions(harmovik_private_sound_server PRIVATE
    HARMOVIK_PRIVATE_SOUND_SERVER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/private_sound_server.sh")
endif()
