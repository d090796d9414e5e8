# Helpers that keep the build files free of per-file lists: sources are found by
# folder, so adding a class never means editing CMake.

# Folders whose code needs a display (windows, GL views, the application object).
set(PELARN_GUI_PATH_REGEX "/(ui|controls|commands|model_editors|uv_editors)/|/python/gui/|_app\\.cpp$")

# One test executable per folder of *_test.cpp files. Headless tests are listed
# case by case; a folder that needs a display runs as one test under Xvfb.
function(pelarn_add_test_folder dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_test.cpp ${dir}/*_fixture.cpp)
  if(NOT sources)
    return()
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${dir})
  string(REPLACE "/" "_" name "test_${rel}")
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    PELARN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    PELARN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if("/${rel}/" MATCHES "${PELARN_GUI_PATH_REGEX}")
    target_link_libraries(${name} PRIVATE pelarn_gui pelarn_gui_test_support GTest::gmock)
    add_test(NAME ${name}
      COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1200x24" $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS gui ENVIRONMENT "LANG=C.UTF-8" TIMEOUT 600)
  else()
    target_link_libraries(${name} PRIVATE pelarn_headless pelarn_test_support GTest::gmock)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS headless ENVIRONMENT "LANG=C.UTF-8" TIMEOUT 600)
  endif()
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <boost/any.hpp> <string> <vector>)
endfunction()
