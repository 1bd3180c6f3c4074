# Run at CTest time (a TEST_INCLUDE_FILES entry of the test's directory):
# lists the suites of one GoogleTest executable and adds one test a suite,
# run in its own process with --gtest_filter=<Suite>.*
# In: exe (the executable), list (where the suite names are kept between
# runs), workdir (the tests' working directory), target (for names).
cmake_policy(PUSH)
cmake_policy(SET CMP0057 NEW)
if(NOT EXISTS "${exe}")
  add_test("${target}_NOT_BUILT" "${target}_NOT_BUILT")
else()
  if(NOT EXISTS "${list}" OR "${exe}" IS_NEWER_THAN "${list}")
    execute_process(COMMAND "${exe}" --gtest_list_tests
                    WORKING_DIRECTORY "${workdir}"
                    OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "${exe} --gtest_list_tests failed (${_rc}):\n${_out}\n${_err}")
    endif()
    # Suite lines start in the first column and end with a dot (before an
    # optional "  # TypeParam = ..." note); test lines are indented. Matched
    # in the whole text: the notes of test lines may hold brackets and
    # semicolons that a list of lines would not survive.
    string(REGEX MATCHALL "(^|\n)[A-Za-z_0-9/]+\\." _found "${_out}")
    set(_suites "")
    foreach(_m IN LISTS _found)
      string(REGEX REPLACE "^\n?([A-Za-z_0-9/]+)\\.$" "\\1" _m "${_m}")
      list(APPEND _suites "${_m}")
    endforeach()
    list(REMOVE_DUPLICATES _suites)
    string(REPLACE ";" "\n" _text "${_suites}")
    file(WRITE "${list}" "${_text}\n")
  endif()
  file(STRINGS "${list}" _suites)
  foreach(_suite IN LISTS _suites)
    set(_name "${_suite}")
    # One name is one test: a suite name used by two executables gets the
    # executable's name in front.
    if(_name IN_LIST VANTOR_SUITE_NAMES)
      set(_name "${target}.${_suite}")
    endif()
    list(APPEND VANTOR_SUITE_NAMES "${_name}")
    add_test("${_name}" "${exe}" "--gtest_filter=${_suite}.*")
    set_tests_properties("${_name}" PROPERTIES WORKING_DIRECTORY "${workdir}")
  endforeach()
endif()
cmake_policy(POP)
