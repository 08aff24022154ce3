# nlohmann-json on the web: Debian's header-only library, through a folder that holds only
# its headers (adding /usr/include itself would put the host's C library before emscripten's).
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${BZ_WEB_INCLUDE}")
endif()
