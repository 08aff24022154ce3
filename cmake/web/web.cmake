# The browser build (scripts/web runs it with emcmake): included right after project(), so
# the engine's own CMake files find their libraries here unchanged:
#   - Bullet and Recast compiled for the web by scripts/web into BUZZLINE_WEB_DEPS;
#   - GLFW and WebGL 2 from emscripten itself;
#   - nlohmann-json and stb as Debian's headers, through folders that hold only them.
# At the end of the configure step, the program is linked as buzzline.js + .wasm + .data into
# BUZZLINE_WEB_OUT beside our own index.html.
include_guard(GLOBAL)

if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "cmake/web/web.cmake is for the emscripten build (scripts/web)")
endif()
if(NOT BUZZLINE_WEB_DEPS OR NOT EXISTS "${BUZZLINE_WEB_DEPS}/lib/libBulletDynamics.a")
  message(FATAL_ERROR "BUZZLINE_WEB_DEPS must name the folder where scripts/web built Bullet and Recast")
endif()
if(NOT BUZZLINE_WEB_OUT)
  set(BUZZLINE_WEB_OUT "${CMAKE_BINARY_DIR}/out")
endif()
set(bz_deps "${BUZZLINE_WEB_DEPS}")

# Compile and link flags every web object shares. Exceptions are on (the JSON parser reports
# bad files by throwing); wasm exceptions give the smaller build.
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
# Optimised for size: the program is most of what a phone downloads before the first frame.
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-Os")
add_link_options(-fwasm-exceptions "-L${BUZZLINE_WEB_DEPS}/lib")
# The small stand-ins for what this toolchain's C++ library lacks (cmake/web/compat).
include_directories(BEFORE SYSTEM "${CMAKE_CURRENT_LIST_DIR}/compat")

# Debian's header-only libraries, each in a folder of its own.
set(BZ_WEB_INCLUDE "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${BZ_WEB_INCLUDE}")
foreach(dir nlohmann stb)
  if(NOT EXISTS "${BZ_WEB_INCLUDE}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${BZ_WEB_INCLUDE}/${dir}" SYMBOLIC)
  endif()
endforeach()
set(nlohmann_json_DIR "${CMAKE_CURRENT_LIST_DIR}/nlohmann_json" CACHE PATH "" FORCE)
set(glfw3_DIR "${CMAKE_CURRENT_LIST_DIR}/glfw3" CACHE PATH "" FORCE)

# WebGL comes with the program's own JavaScript: nothing to link.
add_library(OpenGL::GL INTERFACE IMPORTED GLOBAL)

# pkg-config files for Bullet, stb and OpenAL, found before emscripten's own folder.
set(bz_pc "${CMAKE_BINARY_DIR}/web-pkgconfig")
file(WRITE "${bz_pc}/bullet.pc"
  "Name: bullet\nDescription: Bullet built for the web\nVersion: 3.24\n"
  "Libs: -L${bz_deps}/lib -lBulletDynamics -lBulletCollision -lLinearMath\n"
  "Cflags: -I${bz_deps}/src/bullet/src\n")
file(WRITE "${bz_pc}/stb.pc"
  "Name: stb\nDescription: Debian's stb headers\nVersion: 0.0\nLibs:\n"
  "Cflags: -I${BZ_WEB_INCLUDE}/stb\n")
# OpenAL is emscripten's own (on Web Audio), headers in its sysroot.
file(WRITE "${bz_pc}/openal.pc"
  "Name: openal\nDescription: emscripten's OpenAL\nVersion: 1.1\nLibs: -lopenal\nCflags:\n")
set(ENV{PKG_CONFIG_PATH} "${bz_pc}")

# Recast, Detour and DetourCrowd as the targets engine/nav links by name. Their headers come
# first on the command line (a folder's include list starts every target's), ahead of the
# host's older ones that engine/nav names.
foreach(lib Recast Detour DetourCrowd)
  add_library(${lib} STATIC IMPORTED GLOBAL)
  set_target_properties(${lib} PROPERTIES IMPORTED_LOCATION "${bz_deps}/lib/lib${lib}.a")
endforeach()
set(bz_recast "${bz_deps}/src/recastnavigation")
include_directories(BEFORE "${bz_recast}/Recast/Include" "${bz_recast}/Detour/Include" "${bz_recast}/DetourCrowd/Include")

# stb's implementations, which the desktop build takes from Debian's libstb.
file(WRITE "${CMAKE_BINARY_DIR}/web-stb.cpp"
  "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n"
  "#define STB_PERLIN_IMPLEMENTATION\n#include <stb_perlin.h>\n")
add_library(bz_web_stb STATIC "${CMAKE_BINARY_DIR}/web-stb.cpp")
target_include_directories(bz_web_stb PRIVATE "${BZ_WEB_INCLUDE}/stb")
target_compile_options(bz_web_stb PRIVATE -w)

# The page around the program: the program is linked to .js (emscripten's own .html output is
# not used), with the assets and the two fonts packed into buzzline.data. The fonts are cut
# down to the letters the game shows (subset_fonts.py, with fonttools) and packed where the
# program looks for Debian's.
function(bz_web_program)
  if(NOT TARGET buzzline)
    return()
  endif()
  set(fonts /usr/share/fonts/truetype/dejavu)
  set(subset "${CMAKE_BINARY_DIR}/web-fonts")
  find_program(BZ_PYFTSUBSET pyftsubset REQUIRED)
  find_program(BZ_PYTHON3 python3 REQUIRED)
  file(GLOB_RECURSE shown_texts CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/*.json"
       "${PROJECT_SOURCE_DIR}/game/*.cpp" "${PROJECT_SOURCE_DIR}/game/*.h" "${PROJECT_SOURCE_DIR}/engine/ui/*.cpp"
       "${PROJECT_SOURCE_DIR}/engine/text/*.cpp" "${PROJECT_SOURCE_DIR}/app/*.cpp")
  add_custom_command(OUTPUT "${subset}/DejaVuSans.ttf" "${subset}/DejaVuSans-Bold.ttf"
    COMMAND "${BZ_PYTHON3}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/subset_fonts.py" "${PROJECT_SOURCE_DIR}" "${subset}"
            "${fonts}/DejaVuSans.ttf" "${fonts}/DejaVuSans-Bold.ttf"
    DEPENDS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/subset_fonts.py" ${shown_texts}
    COMMENT "Cutting the fonts down to the game's letters" VERBATIM)
  add_custom_target(bz_web_fonts DEPENDS "${subset}/DejaVuSans.ttf" "${subset}/DejaVuSans-Bold.ttf")
  add_dependencies(buzzline bz_web_fonts)
  set_target_properties(buzzline PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${BUZZLINE_WEB_OUT}")
  target_link_libraries(buzzline PRIVATE bz_web_stb)
  # clang 14 takes a routine that starts a fresh copy of itself for endless recursion (after
  # the folders' -Wall, so that it holds).
  if(TARGET game)
    target_compile_options(game PRIVATE -Wno-infinite-recursion)
  endif()
  target_link_options(buzzline PRIVATE
    -sUSE_GLFW=3 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=67108864 -sEXIT_RUNTIME=0
    "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free','_bz_page_state']"
    "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString','stringToUTF8','lengthBytesUTF8']"
    "--preload-file=${PROJECT_SOURCE_DIR}/assets@/assets"
    "--preload-file=${subset}/DejaVuSans.ttf@${fonts}/DejaVuSans.ttf"
    "--preload-file=${subset}/DejaVuSans-Bold.ttf@${fonts}/DejaVuSans-Bold.ttf"
    "--pre-js=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pre.js")
  set_property(TARGET buzzline APPEND PROPERTY LINK_DEPENDS
    "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pre.js" "${subset}/DejaVuSans.ttf" "${subset}/DejaVuSans-Bold.ttf")
  # Assets change without a relink: pack them again on every build.
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/*")
  set_property(TARGET buzzline APPEND PROPERTY LINK_DEPENDS ${assets})
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/index.html" "${BUZZLINE_WEB_OUT}/index.html" COPYONLY)
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL bz_web_program)
