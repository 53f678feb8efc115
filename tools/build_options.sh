# The options of the application's build (tools/run.sh, in build/) and the CMake presets of
# the test command's builds (build-test/, build-asan/, build-tsan/), sourced by tools/run.sh,
# tools/test.sh, tools/fuzz.sh and tools/build_time.sh so that they all build alike. The
# folders differ, so that running one command after the other rebuilds nothing. Their options are in CMakePresets.json
# (test, test-asan, test-tsan; an editor or a debugger takes them from there too); why they
# are what they are:
#
# The sanitizer builds' debug information is line tables only (-g1): enough for every report
# and backtrace, at a fifth less compile time and much less link time than full information.
# The normal build reports nothing that needs it and has none: debug information cost a
# third of its test code's compile time. Its test code (not the libraries under test) is
# compiled at -O0 (QM_TEST_CODE_OPT), a fifth less compile time than -O1, and so is the
# AddressSanitizer build's; the ThreadSanitizer build keeps -O1 there, where unoptimized
# code runs much slower, and its libraries are at -O1 too: a quarter to a third less compile
# time than -O2.
#
# A test process takes about a second of processor time to load and map before its first
# case in a sanitizer build, and a third of a second in the normal build (its libraries,
# GTK's among them). Every label's cases but the host's pass run a suite to a process
# (QM_SUITE_PROCESS_LABELS), so each suite runs in one process (the cases that own the X
# display as one more process per suite, taking turns; the few suites of
# QM_CASE_PROCESS_SUITES a case to a process). The host's cases keep a process each: run a
# suite at a time, cases that drive JACK saw what earlier cases had left behind, and failed.
#
# A test binary's files compile as one unit (QM_UNITY_TEST_BATCH=0; from nothing, a fifth to
# two fifths less processor time than eight files to a unit; a developer's build keeps
# eight, which rebuilds less after a change). A library's files compile as one unit too
# (QM_UNITY_BATCH=0): a tenth less processor time for the libraries than units of sixteen
# files (a developer's build keeps sixteen).
#
# The code's own checks (QM_CHECKS: QM_ASSERT, thread roles) run in every build: a
# wrong-thread call stops its test in the optimized builds too.
#
# The AddressSanitizer build is clang's at -O1, with line tables and the checks of a debug
# build (no NDEBUG), instrumented for coverage: the libFuzzer targets build in it too
# (tools/fuzz.sh), so one build of the libraries serves the sanitizer tests and the fuzzing.
# At -O1 its tests take about a quarter less processor time than at -O0.
# The application's build is optimized as the test build is, without debug information (a
# third of the compile time, and most of the binary's size), without the tests (QM_TESTS: no
# GoogleTest needed) and without any of the test builds' options: each is given here, so
# that a build folder once configured otherwise takes the application's options again.
# shellcheck disable=SC2034
app_options=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG"
  -DQM_TESTS=OFF -DQM_BENCH=OFF -DQM_WERROR=OFF -DQM_CHECKS=OFF -DQM_SANITIZE=OFF -DQM_TSAN=OFF -DQM_FUZZ=OFF -DQM_ALL_SOURCES=OFF
  -DQM_UNITY=ON -DQM_UNITY_BATCH=16)
normal_options=(--preset test)
asan_options=(--preset test-asan)
tsan_options=(--preset test-tsan)
