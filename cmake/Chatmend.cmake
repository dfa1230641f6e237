# Build options and the small functions every folder uses.

if(CHATMEND_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(CHATMEND_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(CHATMEND_FUZZ)
  # Libraries carry coverage for libFuzzer; only fuzz targets link its main.
  # A UBSan report aborts like an ASan one, so libFuzzer keeps the input.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzz_all)
endif()
add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# The environment every test runs in: UTC, UTF-8, no display.
set(CHATMEND_TEST_ENV
  TZ=UTC
  LANG=C.UTF-8
  LC_ALL=C.UTF-8
  QT_QPA_PLATFORM=offscreen
  # No sound server unless a test starts its own: a client must not start or
  # reach the machine's one.
  PULSE_SERVER=unix:${CMAKE_BINARY_DIR}/no-sound-server
  CHATMEND_SOURCE_DIR=${CMAKE_SOURCE_DIR}
  CHATMEND_BIN_DIR=${CHATMEND_BIN_DIR}
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  TSAN_OPTIONS=halt_on_error=1:ignore_noninstrumented_modules=1:suppressions=${CMAKE_SOURCE_DIR}/scripts/tsan.supp
  LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp
)

# chatmend_test(NAME LABELS l1 [l2] SOURCES ... [LIBS ...] [GUI] [XVFB] [TIMEOUT s])
#   A GoogleTest or QtTest program in bin/, registered with CTest under its labels.
#   GUI links the QApplication test main, otherwise the QCoreApplication one
#   (QTEST programs bring their own main and pass QTEST).
#   XVFB runs it under xvfb-run (OpenGL, real windows).
function(chatmend_test name)
  cmake_parse_arguments(T "GUI;XVFB;QTEST" "TIMEOUT" "LABELS;SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  if(T_QTEST)
    target_link_libraries(${name} PRIVATE Qt5::Test Qt5::Widgets)
  elseif(T_GUI)
    target_link_libraries(${name} PRIVATE chatmend_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE chatmend_test_main_core)
  endif()
  # Every test runs with a HOME, XDG folders and TMPDIR of its own.
  set(isolated ${CMAKE_SOURCE_DIR}/tests/support/isolated.sh)
  if(T_XVFB)
    add_test(NAME ${name} COMMAND ${isolated} xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
    set(env ${CHATMEND_TEST_ENV})
    list(REMOVE_ITEM env QT_QPA_PLATFORM=offscreen)
    list(APPEND env QT_QPA_PLATFORM=xcb)
  else()
    add_test(NAME ${name} COMMAND ${isolated} $<TARGET_FILE:${name}>)
    set(env ${CHATMEND_TEST_ENV})
  endif()
  if(T_GUI OR T_QTEST OR T_XVFB)
    # The platform plugins' leaks are suppressed by library name, which needs
    # the full allocation stacks that only the slow unwinder gives.
    list(TRANSFORM env REPLACE "^ASAN_OPTIONS=.*" "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
endfunction()

# chatmend_bench(NAME SOURCES ... [LIBS ...]): a benchmark program in bin/,
# run by scripts/bench; prints "name: ratio" lines.
function(chatmend_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT CHATMEND_BENCH)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS})
endfunction()

# chatmend_fuzz(NAME SOURCES ... [LIBS ...]): a libFuzzer target, built only
# with CHATMEND_FUZZ (clang); scripts/fuzz runs every fuzz_* program it finds.
function(chatmend_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT CHATMEND_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_dependencies(fuzz_all ${name})
endfunction()

# chatmend_fuzz_seeds(NAME COMMAND cmd [args...] [DEPENDS ...]): seeds of the
# fuzz target NAME made at build time by the project's own code. The command
# is run with the seed folder, ${CMAKE_BINARY_DIR}/seeds/NAME, as its last
# argument; scripts/fuzz hands that folder to the target with fuzz/seeds/NAME.
function(chatmend_fuzz_seeds name)
  cmake_parse_arguments(S "" "" "COMMAND;DEPENDS" ${ARGN})
  if(NOT CHATMEND_FUZZ)
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/seeds/${name})
  add_custom_target(${name}_seeds
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${S_COMMAND} ${dir}
    DEPENDS ${S_DEPENDS}
    VERBATIM)
  add_dependencies(fuzz_all ${name}_seeds)
endfunction()
