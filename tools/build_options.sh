# The CMake options of the test command's builds, sourced by tools/test.sh, tools/fuzz.sh and
# tools/build_time.sh so that all three build alike.
#
# The sanitizer builds' debug information is line tables only (-g1): enough for every report
# and backtrace, at a fifth less compile time and much less link time than full information.
# The normal build reports nothing that needs it and has none: debug information cost a
# third of its test code's compile time.
# shellcheck disable=SC2034
qm_opt="-O2 -g1 -DNDEBUG"
qm_plain="-O2 -g0 -DNDEBUG"
normal_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$qm_plain"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$qm_plain" -DQM_WERROR=ON)
# A sanitizer build's test process takes about a second of processor time to load and map
# before its first case (a tenth of that in the normal build). The engine's, the framework's
# and the containers' cases touch no display and no JACK server and pass run whole in one
# process, so there each suite runs in one process (about 750 cases in 125 processes).
# Every other case keeps a process of its own: run a suite at a time, cases that drive the
# real display and JACK saw what earlier cases had left behind, and failed that way.
qm_sanitized=(-DQM_BENCH=OFF "-DQM_SUITE_PROCESS_LABELS=kit;ideck;engine")
asan_options=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
  -DQM_SANITIZE=ON "${qm_sanitized[@]}")
tsan_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$qm_opt"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$qm_opt" -DQM_TSAN=ON "${qm_sanitized[@]}")
# Fuzzing at -O1 with line tables, as fuzzing is usually built: a fast build, fast enough
# runs, and every crash report with its lines.
qm_fuzz_opt="-O1 -g1 -DNDEBUG"
fuzz_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$qm_fuzz_opt"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$qm_fuzz_opt" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  -DQM_FUZZ=ON -DQM_SANITIZE=ON -DQM_BENCH=OFF)
