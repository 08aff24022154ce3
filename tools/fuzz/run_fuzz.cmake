# Builds the fuzz project (incrementally) and runs it for a bounded number of inputs.
# cmake -DSOURCE_DIR=tools/fuzz -DBUILD_DIR=... -DCLANGXX=clang++ -DRUNS=20000 -P run_fuzz.cmake
foreach(var SOURCE_DIR BUILD_DIR CLANGXX RUNS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_fuzz.cmake needs -D${var}=...")
  endif()
endforeach()

if(NOT EXISTS ${BUILD_DIR}/CMakeCache.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -DCMAKE_CXX_COMPILER=${CLANGXX}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring the fuzz project failed")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} -j4 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the fuzz project failed")
endif()

# New inputs go to a scratch folder; the seed corpus in the source tree stays as it is.
file(REMOVE_RECURSE ${BUILD_DIR}/work)
file(MAKE_DIRECTORY ${BUILD_DIR}/work)
execute_process(COMMAND ${BUILD_DIR}/fuzz_scene_loader -runs=${RUNS} -seed=1 -max_len=4096
                        -dict=${SOURCE_DIR}/scene.dict -artifact_prefix=${BUILD_DIR}/
                        ${BUILD_DIR}/work ${SOURCE_DIR}/corpus
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fuzz target found a fault (exit ${rc}); the input is in ${BUILD_DIR}/crash-*")
endif()
