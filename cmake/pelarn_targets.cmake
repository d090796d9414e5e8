# Helpers that keep the build files free of per-file lists: sources are found by
# folder, so adding a class never means editing CMake.

# Folders whose code needs a display (windows, GL views, the application object).
set(PELARN_GUI_PATH_REGEX "/(ui|controls|commands|model_editors|uv_editors)/|/python/gui/|_app\\.cpp$")

# Unity builds: most of a translation unit's time goes into the same Boost, wx and
# standard headers, so several sources are compiled as one. The batch size trades
# that saving against parallelism: on two cores a few large units win, on eight
# there are still enough units to keep every core busy. Most of a unit's time is what
# every unit repeats (the precompiled header, the inline Boost, pybind11 and gtest code
# each one instantiates, optimises and describes), so 16 sources a unit build about a
# fifth faster than 8, while an edited source's unit takes only about half as long
# again. Sources keep their file-local helpers in named namespaces or with distinct
# names so that they can share a unit.
set(PELARN_UNITY_BATCH 16 CACHE STRING "Sources per unity translation unit (0: no unity build)")
function(pelarn_unity target)
  if(PELARN_UNITY_BATCH GREATER 0)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${PELARN_UNITY_BATCH})
  endif()
endfunction()

# An executable of a leak-checked build carries the checker's exceptions for the
# libraries' own memory (src/leak_suppressions.cpp); other builds carry none.
function(pelarn_leak_checked target)
  if(TARGET pelarn_leak_suppressions)
    target_link_libraries(${target} PRIVATE pelarn_leak_suppressions)
  endif()
endfunction()

# Test and benchmark code is compiled lighter than the program: most of a test unit's
# time goes into optimising and describing gtest's expanded macros, which gain nothing
# from -O2. The library the tests call keeps -O2, so renderer tests run at the
# program's speed. Line tables still name the failing line.
set(PELARN_TEST_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo>:-O1 -g1>)
set(PELARN_BENCH_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo>:-g1>)

# The command that runs ARGN under an Xvfb of its own, 1600 x 1200, into `out`. Each
# starts its search for a free display number at a number of its own: several
# xvfb-run -a starting at once would otherwise race for one.
function(pelarn_window_command out)
  get_property(display GLOBAL PROPERTY pelarn_next_display)
  if(NOT display)
    set(display 100)
  endif()
  math(EXPR next "${display} + 10")
  set_property(GLOBAL PROPERTY pelarn_next_display ${next})
  set(${out} ${XVFB_RUN} -a -n ${display} -s "-screen 0 1600x1200x24" ${ARGN} PARENT_SCOPE)
endfunction()

# One test executable per folder of *_test.cpp files. A program's tests run in a few
# processes (gtest shards), not one process per test: starting the large shared
# libraries is what used to take the time. A failing shard's output names the failing
# tests. Window test programs run each shard under its own Xvfb.
set(PELARN_TESTS_PER_SHARD 60 CACHE STRING "About how many tests one CTest entry runs")
function(pelarn_add_test_folder dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_test.cpp ${dir}/*_fixture.cpp)
  if(NOT sources)
    return()
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${dir})
  string(REPLACE "/" "_" name "test_${rel}")
  add_executable(${name} ${sources})
  pelarn_unity(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    PELARN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    PELARN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${PELARN_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM pelarn_test_pch)
  pelarn_leak_checked(${name})

  # Count the tests from the sources, so sharding needs no run of the program at
  # build time. A rough count is enough: it only sets how many shards there are.
  set(count 0)
  foreach(src IN LISTS sources)
    file(STRINGS ${src} lines REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    list(LENGTH lines n)
    math(EXPR count "${count} + ${n}")
  endforeach()
  math(EXPR shards "(${count} + ${PELARN_TESTS_PER_SHARD} - 1) / ${PELARN_TESTS_PER_SHARD}")
  if(shards LESS 1)
    set(shards 1)
  endif()

  if("/${rel}/" MATCHES "${PELARN_GUI_PATH_REGEX}")
    target_link_libraries(${name} PRIVATE pelarn_gui pelarn_gui_test_support GTest::gmock)
    set(label gui)
  else()
    target_link_libraries(${name} PRIVATE pelarn_headless pelarn_test_support GTest::gmock)
    set(label headless)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    if(shards EQUAL 1)
      set(test_name ${name})
    else()
      math(EXPR number "${i} + 1")
      set(test_name "${name}.${number}of${shards}")
    endif()
    if(label STREQUAL "gui")
      pelarn_window_command(command $<TARGET_FILE:${name}>)
      add_test(NAME ${test_name} COMMAND ${command})
    else()
      add_test(NAME ${test_name} COMMAND $<TARGET_FILE:${name}>)
    endif()
    set_tests_properties(${test_name} PROPERTIES
      LABELS ${label} TIMEOUT 900
      ENVIRONMENT "LANG=C.UTF-8;PYTHONDONTWRITEBYTECODE=1;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()
