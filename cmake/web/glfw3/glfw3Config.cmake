# GLFW on the web: emscripten's built-in GLFW 3 emulation (no library to find).
if(NOT TARGET glfw)
  add_library(glfw INTERFACE IMPORTED GLOBAL)
  target_link_options(glfw INTERFACE "-sUSE_GLFW=3")
endif()
