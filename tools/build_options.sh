# The CMake options of the test command's builds, sourced by tools/test.sh, tools/fuzz.sh and
# tools/build_time.sh so that all three build alike.
#
# The sanitizer builds' debug information is line tables only (-g1): enough for every report
# and backtrace, at a fifth less compile time and much less link time than full information.
# The normal build reports nothing that needs it and has none: debug information cost a
# third of its test code's compile time. Its test code (not the libraries under test) is
# compiled at -O0, a fifth less compile time than -O1, and so is the AddressSanitizer build's;
# the ThreadSanitizer build keeps -O1 there, where unoptimized code runs much slower.
# shellcheck disable=SC2034
qm_opt="-O2 -g1 -DNDEBUG"
qm_plain="-O2 -g0 -DNDEBUG"
# A test process takes about a second of processor time to load and map before its first
# case in a sanitizer build, and a third of a second in the normal build (its libraries,
# GTK's among them). Every label's cases but the host's pass run a suite to a process, so
# each suite runs in one process (the cases that own the X display as one more process per
# suite, taking turns; the few suites of QM_CASE_PROCESS_SUITES a case to a process). The
# host's cases keep a process each: run a suite at a time, cases that drive JACK saw what
# earlier cases had left behind, and failed.
qm_tests=("-DQM_SUITE_PROCESS_LABELS=kit;ideck;engine;sash;icanvas;vellum;gpu;platform;canvas;controls")
# A test binary's files compile as one unit (from nothing, a fifth to two fifths less
# processor time than eight files to a unit; a developer's build keeps eight, which rebuilds
# less after a change).
qm_tests+=(-DQM_UNITY_TEST_BATCH=0)
# A library's files compile as one unit too: a tenth less processor time for the libraries
# than units of sixteen files (a developer's build keeps sixteen).
qm_tests+=(-DQM_UNITY_BATCH=0)
normal_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$qm_plain"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$qm_plain" -DQM_WERROR=ON "${qm_tests[@]}" -DQM_TEST_CODE_OPT=-O0)
qm_sanitized=(-DQM_BENCH=OFF "${qm_tests[@]}")
# The AddressSanitizer build is clang's at -O1, with line tables and the checks of a debug
# build (no NDEBUG), instrumented for coverage: the libFuzzer targets build in it too
# (tools/fuzz.sh), so one build of the libraries serves the sanitizer tests and the fuzzing.
# At -O1 its tests take about a quarter less processor time than at -O0.
qm_asan_opt="-O1 -g1"
asan_options=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=$qm_asan_opt" "-DCMAKE_C_FLAGS_DEBUG=$qm_asan_opt"
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQM_SANITIZE=ON -DQM_FUZZ=ON "${qm_sanitized[@]}" -DQM_TEST_CODE_OPT=-O0)
tsan_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$qm_opt"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$qm_opt" -DQM_TSAN=ON "${qm_sanitized[@]}")
