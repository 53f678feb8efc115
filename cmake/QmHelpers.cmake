# qm_library(name DIR dir [RECURSE] DEPS ...): a static library from every source in a folder.
function(qm_library name)
  cmake_parse_arguments(A "RECURSE" "DIR" "DEPS;PUBLIC_INCLUDES" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(A_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${A_DIR}/*.cpp" "${A_DIR}/*.c")
  else()
    file(GLOB srcs CONFIGURE_DEPENDS "${A_DIR}/*.cpp" "${A_DIR}/*.c")
  endif()
  if(NOT srcs)
    # A folder whose code is still all in headers.
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${stub}" "namespace { [[maybe_unused]] int ${name}_empty; }\n")
    set(srcs "${stub}")
  endif()
  add_library(${name} STATIC ${srcs})
  qm_unity(${name})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}" "${QM_GENERATED_DIR}" ${A_PUBLIC_INCLUDES})
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# qm_unity(target): compiles the target's sources in batches, each batch as one unit, when
# QM_UNITY is on: a library's files share most of their headers, parsed once a batch then.
# File-local names stay unique within a library: any two of its files may share a unit
# (QM_UNITY_BATCH=0 puts each library's files into one unit, which shows every clash).
function(qm_unity target)
  if(QM_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QM_UNITY_BATCH})
  endif()
endfunction()

# qm_unity_tests(target): a test binary's files compiled in batches too (QM_UNITY_TEST_BATCH
# of them to a unit): each test file spends most of its compile parsing GoogleTest's and the
# project's headers, which a unit parses once. Like a library's, a test binary's file-local
# names stay unique within the binary.
function(qm_unity_tests target)
  if(QM_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QM_UNITY_TEST_BATCH})
    # A unit includes its files, and GCC then takes every test class derived from a fixture
    # in a file's anonymous namespace for a header's type with an internal base.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# qm_own_unit(files...): files that compile a single-header library's implementation (its
# macros set before the include) stay out of the unity units: there an earlier file would
# already have read that header without them.
function(qm_own_unit)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# qm_test_dir(label DEPS ...): one GoogleTest binary for every tests/<label>/*.cpp,
# each test case registered with CTest under the subsystem's label.
# qm_threaded_test_sources(VAR sources...): the test sources that the ThreadSanitizer run
# needs: a file goes when each of its suites is one that starts no thread of ours
# (tests/tsan_single_thread.txt), as the run leaves those out anyway. A file with no suite of
# its own (helpers) stays.
function(qm_threaded_test_sources var)
  set(list_file "${CMAKE_SOURCE_DIR}/tests/tsan_single_thread.txt")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list_file}")
  file(STRINGS "${list_file}" single REGEX "^[^#]")
  set(kept)
  foreach(src ${ARGN})
    qm_source_suites(suites "${src}")
    set(keep NO)
    if(NOT suites)
      set(keep YES)
    endif()
    foreach(suite ${suites})
      if(NOT suite IN_LIST single)
        set(keep YES)
      endif()
    endforeach()
    if(keep)
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# The suite names a test source defines, as CTest knows them: "Suite" for TEST and TEST_F,
# "Prefix/Suite" for each instantiation of a TEST_P suite found in the same file.
function(qm_source_suites var src)
  file(STRINGS "${src}" lines REGEX "^[ ]*(TEST|TEST_F|TEST_P|TYPED_TEST|INSTANTIATE_TEST_SUITE_P)[ ]*[(]")
  set(names)
  foreach(line ${lines})
    if(line MATCHES "^[ ]*INSTANTIATE_TEST_SUITE_P[ ]*[(][ ]*([A-Za-z0-9_]+)[ ]*,[ ]*([A-Za-z0-9_]+)")
      list(APPEND names "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
    elseif(line MATCHES "^[ ]*TEST_P[ ]*[(][ ]*([A-Za-z0-9_]+)")
      # Its instantiations name it; one instantiated elsewhere is not known here.
      string(FIND "${lines}" ", ${CMAKE_MATCH_1}," found)
      if(found EQUAL -1)
        list(APPEND names "?")
      endif()
    elseif(line MATCHES "^[ ]*[A-Z_]+[ ]*[(][ ]*([A-Za-z0-9_]+)")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${var} ${names} PARENT_SCOPE)
endfunction()

function(qm_test_dir label)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${label}/*.cpp")
  if(QM_TSAN)
    qm_threaded_test_sources(srcs ${srcs})
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${label} ${srcs} "${CMAKE_SOURCE_DIR}/tests/common/leak_check_at_end.cpp")
  target_link_libraries(test_${label} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock pthread)
  target_include_directories(test_${label} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  target_compile_definitions(test_${label} PRIVATE
    QM_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    QM_BINARY_DIR="${CMAKE_BINARY_DIR}"
    QM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  qm_discover_tests(test_${label} ${label})
endfunction()

# qm_bench(name sources DEPS ...): a Google Benchmark program, built but not run by the tests.
function(qm_bench name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  add_executable(${name} ${A_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark pthread)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
endfunction()

# qm_test_needs(targets... LABEL label): what the tests of a label run besides their own
# binaries (the application, tools, modules they load). `cmake --build DIR --target qm_tests`
# builds all of it and no more; `--target qm_tests_<label>` what that label's tests need
# (tools/test.sh --only).
function(qm_test_needs)
  cmake_parse_arguments(A "" "LABEL" "" ${ARGN})
  if(NOT A_LABEL)
    message(FATAL_ERROR "qm_test_needs(${ARGN}): which label's tests need them (LABEL)?")
  endif()
  set_property(GLOBAL APPEND PROPERTY QM_TEST_TARGETS ${A_UNPARSED_ARGUMENTS})
  set_property(GLOBAL APPEND PROPERTY QM_TEST_TARGETS_${A_LABEL} ${A_UNPARSED_ARGUMENTS})
  set_property(GLOBAL APPEND PROPERTY QM_TEST_NEEDS_LABELS ${A_LABEL})
endfunction()

# Registers every test case of a GoogleTest binary with CTest under a label (and, with a
# third argument, a resource lock its tests hold while they run). Tests run with a
# home and settings folders of their own inside the build tree, never the user's. Leak
# checks pass over the font libraries' process-lifetime caches (tests/lsan-gui.supp).
function(qm_discover_tests target label)
  qm_test_needs(${target} LABEL ${label})
  qm_unity_tests(${target})
  # Test code itself is compiled at QM_TEST_CODE_OPT (by default -O1 in optimized builds):
  # GoogleTest's macros make large functions whose -O2 compile cost a third of the build,
  # while the code under test (the libraries) keeps the build's own level.
  if(QM_TEST_CODE_OPT)
    target_compile_options(${target} PRIVATE ${QM_TEST_CODE_OPT})
  else()
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O1>)
  endif()
  # Test binaries link at a fixed address: each test runs in a process of its own, and a
  # sanitizer build's position-independent binary spent two fifths of its start-up relocating
  # itself. The application stays position-independent.
  target_link_options(${target} PRIVATE -no-pie)
  set(home "${CMAKE_BINARY_DIR}/test-home")
  file(MAKE_DIRECTORY "${home}")
  # The environment goes in through env(1) as the tests' launcher: a list given to the
  # ENVIRONMENT property of discovered tests is split into separate properties, and only
  # its first variable would reach the test.
  # The leak checker does not follow the dynamic TLS blocks it learns of through
  # __tls_get_addr: its guess of a block's bounds reads a header that a block from the
  # sanitizer's heap does not have, and scanning that range crashed the check in processes
  # whose heap happened to place a block there (the GPU driver's threads have such blocks).
  # The blocks stay roots as the dynamic linker's allocations.
  set(launcher env "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config" "XDG_DATA_HOME=${home}/.local/share"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan-gui.supp:intercept_tls_get_addr=0")
  # The host's tests start JACK servers, and a machine runs only a few at once: each takes
  # a slot of the "jack" resource (tests/resources.json, given to ctest by the test command).
  # Each runs with a /dev/shm of its own (tests/common/private_shm.sh says why).
  set(extra)
  if(label STREQUAL "host")
    set(extra RESOURCE_GROUPS "jack:1")
    list(PREPEND launcher sh "${CMAKE_SOURCE_DIR}/tests/common/private_shm.sh")
  endif()
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${launcher})
  if(QM_TEST_PER_SUITE OR label IN_LIST QM_SUITE_PROCESS_LABELS)
    set(lock "")
    if(ARGC GREATER 2)
      set(lock ${ARGV2})
    endif()
    qm_discover_suites(${target} ${label} "${extra}" "${lock}")
    return()
  endif()
  # Tests that inject real input through XTEST share one pointer and keyboard focus on the
  # test display: a third argument "xinput" makes them take turns.
  if(ARGC GREATER 2)
    list(APPEND extra RESOURCE_LOCK ${ARGV2})
    gtest_discover_tests(${target} PROPERTIES LABELS ${label} ${extra} DISCOVERY_TIMEOUT 60)
    return()
  endif()
  # In other binaries, the cases that read the X server's screen or send real input
  # (QM_X_DISPLAY_CASES) take the same turns; the rest run freely.
  gtest_discover_tests(${target}
    TEST_FILTER "-${QM_X_DISPLAY_CASES}"
    PROPERTIES LABELS ${label} ${extra}
    DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${target}
    TEST_FILTER "${QM_X_DISPLAY_CASES}"
    PROPERTIES LABELS ${label} ${extra} RESOURCE_LOCK xinput
    DISCOVERY_TIMEOUT 60)
endfunction()

# Test cases (a GoogleTest filter) that own the X display while they run: their windows
# are read back as the server shows them or take real input (every test of the control
# gallery opens its window on the input display).
set(QM_X_DISPLAY_CASES "*X11*:SashRealWindow.*:EditorWindow.*:*OnTheXServer*:*Gallery*")
# Suites whose cases keep a process each where the others run a suite to a process: run
# together, the real file and colour choosers' library threads left a cache the leak
# checker reports.
set(QM_CASE_PROCESS_SUITES "SashDialogsX11")

# qm_discover_suites(target label extra lock): one CTest test per GoogleTest suite of a
# binary (cmake/QmSuiteTests.cmake writes them after each build). The sanitizer builds start
# about a second of loading and mapping per process: run per case, that start-up was most
# of their test time on a small machine.
function(qm_discover_suites target label extra lock)
  set(jack "")
  if(extra MATCHES "RESOURCE_GROUPS;([^;]+)")
    set(jack "${CMAKE_MATCH_1}")
  endif()
  get_property(launcher TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  set(ctest_file "${dir}/tests.cmake")
  file(GENERATE OUTPUT "${dir}/args.cmake" CONTENT "set(EXE [==[$<TARGET_FILE:${target}>]==])
set(LAUNCHER [==[${launcher}]==])
set(LABEL [==[${label}]==])
set(LOCK [==[${lock}]==])
set(JACK [==[${jack}]==])
set(X_CASES [==[${QM_X_DISPLAY_CASES}]==])
set(CASE_SUITES [==[${QM_CASE_PROCESS_SUITES}]==])
set(CTEST_FILE [==[${ctest_file}]==])
")
  # A new list or script relinks the binary, which writes its tests again.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${dir}/args.cmake" "${QM_SUITE_TESTS_SCRIPT}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "ARGS_FILE=${dir}/args.cmake" -P "${QM_SUITE_TESTS_SCRIPT}"
    BYPRODUCTS "${ctest_file}"
    VERBATIM)
  # CTest reads the written file; before the first build a placeholder test says so.
  file(WRITE "${dir}/include.cmake" "if(EXISTS [==[${ctest_file}]==])
  include([==[${ctest_file}]==])
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${dir}/include.cmake")
endfunction()
set(QM_SUITE_TESTS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/QmSuiteTests.cmake")
