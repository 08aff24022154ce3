# The engine's modules, in dependency order: the library engine_<name> of each is built from
# the sources its engine/<name>/CMakeLists.txt names. This is the one list: the game links
# every module but the platform, and the program (with the tests and benchmarks that run the
# real level) links them all, through BUZZLINE_ENGINE_LIBRARIES; app/modules.cpp (the library
# buzzline_modules) registers the types of those that have any, for the program, the tests
# and the benchmarks alike. The fuzz project (tools/fuzz) builds the modules its targets
# read from the same list and the same module files, instrumented.
include_guard(GLOBAL)

find_package(nlohmann_json 3 REQUIRED)
find_package(PkgConfig REQUIRED)

set(BUZZLINE_ENGINE_MODULES math core services input io physics nav anim spline text ui render fx audio slicing platform)
# The inspector is a desktop tool (Dear ImGui from Debian): the web build leaves it out.
if(NOT EMSCRIPTEN)
  list(APPEND BUZZLINE_ENGINE_MODULES inspect)
endif()
set(BUZZLINE_ENGINE_LIBRARIES "")
foreach(module IN LISTS BUZZLINE_ENGINE_MODULES)
  list(APPEND BUZZLINE_ENGINE_LIBRARIES engine_${module})
endforeach()

# The folder that holds engine/, game/ and app/ (include paths are relative to it).
get_filename_component(BUZZLINE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
