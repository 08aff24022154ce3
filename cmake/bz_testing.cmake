# Helpers shared by tests/ and bench/.
include_guard(GLOBAL)

# bz_add_subfolders([RECURSE]): add every folder below the calling one that has a
# CMakeLists.txt of its own (direct sub-folders only, unless RECURSE), in sorted order.
# With BUZZLINE_ONLY set, a folder is kept only when its first name, after an optional
# "engine/", is in the list (engine/physics/... -> physics, game/ui -> game).
function(bz_add_subfolders)
  cmake_parse_arguments(S "RECURSE" "" "" ${ARGN})
  if(S_RECURSE)
    file(GLOB_RECURSE lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  else()
    file(GLOB lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  endif()
  list(SORT lists)
  foreach(list_file IN LISTS lists)
    get_filename_component(dir ${list_file} DIRECTORY)
    if(BUZZLINE_ONLY)
      string(REGEX REPLACE "^engine/" "" rest "${dir}")
      string(REGEX REPLACE "/.*$" "" first "${rest}")
      # support/ (helpers every test may use) is always kept.
      if(NOT first IN_LIST BUZZLINE_ONLY AND NOT first STREQUAL "support")
        continue()
      endif()
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# bz_link_all_modules(target [DEFINES...]): link `target` against the one module list
# (buzzline_modules, app/modules.cpp) and the platform, so it installs the same module set as
# the program. DEFINES are added as compile definitions.
function(bz_link_all_modules target)
  if(ARGN)
    target_compile_definitions(${target} PRIVATE ${ARGN})
  endif()
  target_link_libraries(${target} PRIVATE buzzline_modules engine_platform)
endfunction()

# bz_gl_program(target): a program that needs a GL display (a gl test, a picture tool). With
# BUZZLINE_GL_PROGRAMS off (the sanitizer pass, which runs none of them) it is not built.
function(bz_gl_program target)
  if(DEFINED BUZZLINE_GL_PROGRAMS AND NOT BUZZLINE_GL_PROGRAMS)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

find_program(BZ_XVFB_RUN xvfb-run)
# Mesa's software driver, the one Xvfb's GLX loads.
find_file(BZ_MESA_SWRAST swrast_dri.so PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri /usr/lib64/dri /usr/lib/dri
          NO_DEFAULT_PATH)

# bz_add_gl_test(NAME target): a test that runs the GoogleTest program `target` on a real
# GL context: under its own Xvfb server when xvfb-run is installed, else directly (the
# program then skips its cases when no display can be opened, and ctest reports it skipped).
# Labelled "gl", so the suite
# can run these one at a time.
# Leak checking stays on. Mesa unloads its driver when the display closes, leaving a few
# blocks the leak checker can then neither reach nor name; preloading the driver keeps it
# (and what it holds) until the process ends, and tests/lsan.supp suppresses whatever the
# GL, driver and LLVM libraries themselves still keep. verify_asan_link_order=0 lets the
# sanitizer runtime follow the preloaded driver.
function(bz_add_gl_test name target)
  bz_gl_program(${target})
  if(DEFINED BUZZLINE_GL_PROGRAMS AND NOT BUZZLINE_GL_PROGRAMS)
    return()
  endif()
  set(run ${CMAKE_COMMAND} -E env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
  if(BZ_MESA_SWRAST)
    list(APPEND run "LD_PRELOAD=${BZ_MESA_SWRAST}" "ASAN_OPTIONS=verify_asan_link_order=0")
  endif()
  if(BZ_XVFB_RUN)
    # Under its own Xvfb a context must open: the program fails instead of skipping.
    add_test(NAME ${name} COMMAND ${BZ_XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${run} BZ_GL_REQUIRED=1
                                  $<TARGET_FILE:${target}>)
  else()
    add_test(NAME ${name} COMMAND ${run} $<TARGET_FILE:${target}>)
  endif()
  # A program whose cases skipped (no display) counts as skipped, not passed.
  set_tests_properties(${name} PROPERTIES LABELS "gl" TIMEOUT 300 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
