# Builds the fuzz project (incrementally) or runs one of its targets for a bounded number of
# inputs, from a fresh scratch corpus seeded with corpus/<target>.
#   cmake -DSOURCE_DIR=tools/fuzz -DBUILD_DIR=... -DCLANGXX=clang++ -DBUILD_ONLY=1 -P run_fuzz.cmake
#   cmake -DSOURCE_DIR=tools/fuzz -DBUILD_DIR=... -DTARGET=scene_loader -DRUNS=20000 -P run_fuzz.cmake
foreach(var SOURCE_DIR BUILD_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_fuzz.cmake needs -D${var}=...")
  endif()
endforeach()

if(BUILD_ONLY)
  if(NOT DEFINED CLANGXX)
    message(FATAL_ERROR "run_fuzz.cmake needs -DCLANGXX=... to build")
  endif()
  if(NOT EXISTS ${BUILD_DIR}/CMakeCache.txt)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -DCMAKE_CXX_COMPILER=${CLANGXX}
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "configuring the fuzz project failed")
    endif()
  endif()
  # As many jobs as the caller says (scripts/test sets CMAKE_BUILD_PARALLEL_LEVEL to the cores
  # it may use), else 4.
  set(jobs -j4)
  if(DEFINED ENV{CMAKE_BUILD_PARALLEL_LEVEL})
    set(jobs -j$ENV{CMAKE_BUILD_PARALLEL_LEVEL})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} ${jobs} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building the fuzz project failed")
  endif()
  return()
endif()

foreach(var TARGET RUNS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_fuzz.cmake needs -D${var}=...")
  endif()
endforeach()
set(dict)
if(EXISTS ${SOURCE_DIR}/${TARGET}.dict)
  set(dict -dict=${SOURCE_DIR}/${TARGET}.dict)
endif()
# New inputs go to a scratch folder; the seed corpus in the source tree stays as it is.
set(work ${BUILD_DIR}/work/${TARGET})
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
execute_process(COMMAND ${BUILD_DIR}/fuzz_${TARGET} -runs=${RUNS} -seed=1 -max_len=4096 -timeout=10 ${dict}
                        -artifact_prefix=${BUILD_DIR}/${TARGET}- ${work} ${SOURCE_DIR}/corpus/${TARGET}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fuzz_${TARGET} found a fault (exit ${rc}); the input is in ${BUILD_DIR}/${TARGET}-*")
endif()
