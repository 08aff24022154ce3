# cmake -DPROGRAM=... -DOUT=... -DWIDTH=... -DHEIGHT=... -DXVFB=... -P check_png_size.cmake
# Runs `buzzline --screenshot` under Xvfb on a one-scene assets folder of its own (so the
# game's scene files being mid-edit cannot fail it) and checks the PNG's size from its header.
file(REMOVE "${OUT}")
set(assets "${DATA_DIR}/assets")
file(WRITE "${assets}/scenes/index.json" "[{\"name\": \"Shot\", \"file\": \"scenes/shot.json\"}]\n")
file(WRITE "${assets}/scenes/shot.json" "{\"objects\": [{\"name\": \"Camera\", \"position\": [0, 1, -5],
  \"components\": [{\"type\": \"Camera\"}]}]}\n")
# A random first server number, so parallel Xvfb runs rarely race for the same one.
string(RANDOM LENGTH 3 ALPHABET 0123456789 server)
math(EXPR server "1000 + ${server}")
execute_process(COMMAND ${XVFB} -a -n ${server} -s "-screen 0 1280x1024x24" "${PROGRAM}" --screenshot "${OUT}" --at 0.25
                        --size ${WIDTH}x${HEIGHT} --data-dir "${DATA_DIR}" --assets "${assets}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "buzzline --screenshot exited ${rc}: ${out}${err}")
endif()
if(NOT EXISTS "${OUT}")
  message(FATAL_ERROR "no file at ${OUT}")
endif()
file(READ "${OUT}" head LIMIT 24 HEX)
string(SUBSTRING "${head}" 0 16 signature)
string(SUBSTRING "${head}" 32 8 w)
string(SUBSTRING "${head}" 40 8 h)
math(EXPR w "0x${w}")
math(EXPR h "0x${h}")
if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT w EQUAL ${WIDTH} OR NOT h EQUAL ${HEIGHT})
  message(FATAL_ERROR "expected a ${WIDTH}x${HEIGHT} PNG, got signature ${signature} and ${w}x${h}")
endif()
file(REMOVE "${OUT}")
