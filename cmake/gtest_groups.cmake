# CTest registration of the GoogleTest programs: every case is a test of its
# own (`ctest -N` lists them, `-R` picks them), but each suite runs as one
# group in one Wine process, since starting a process per case would about
# double the suite's run time. The cases of a suite require their group as a
# fixture, so `ctest -R WaveLoading` runs that group once and then reports
# each of its cases from the group's XML report.
#
# Used three ways:
#   - included by CTest (a TEST_INCLUDE_FILES file written by add_module_test
#     sets GTEST_* first): lists the program's cases and adds the tests;
#   - cmake -DMODE=group ... -P: runs one suite, writes its XML report;
#   - cmake -DMODE=case ... -P: one case's result from that report.

cmake_policy(VERSION 3.20)

if(MODE STREQUAL "group")
  # EXE FILTER XML WINE
  file(REMOVE "${XML}")
  execute_process(COMMAND "${WINE}" "${EXE}" "--gtest_filter=${FILTER}" "--gtest_output=xml:Z:${XML}"
                  RESULT_VARIABLE status)
  if(NOT EXISTS "${XML}")
    message(FATAL_ERROR "the program stopped before it finished the group (exit status ${status})")
  endif()
  if(NOT status EQUAL 0)
    file(READ "${XML}" report)
    string(FIND "${report}" "<failure" failure)
    if(failure EQUAL -1)
      message(FATAL_ERROR "exit status ${status}, yet no case reports a failure")
    endif()
    message("failed cases are reported by their own tests")
  endif()
  return()
endif()

if(MODE STREQUAL "case")
  # XML CASE
  if(NOT EXISTS "${XML}")
    message(FATAL_ERROR "no report: the group of this case did not run to its end")
  endif()
  file(READ "${XML}" report)
  string(FIND "${report}" "<testcase name=\"${CASE}\" " start)
  if(start EQUAL -1)
    message(FATAL_ERROR "the group's report has no case ${CASE}")
  endif()
  string(SUBSTRING "${report}" ${start} -1 report)
  string(FIND "${report}" ">" tag_end)
  math(EXPR before_end "${tag_end} - 1")
  string(SUBSTRING "${report}" ${before_end} 1 closing)
  string(SUBSTRING "${report}" 0 ${tag_end} tag)
  if(NOT tag MATCHES "status=\"run\"")
    message(FATAL_ERROR "not run: ${tag}")
  endif()
  if(closing STREQUAL "/")
    return()  # no failures, nothing inside
  endif()
  string(FIND "${report}" "</testcase>" body_end)
  string(SUBSTRING "${report}" 0 ${body_end} body)
  string(FIND "${body}" "<failure" failure)
  if(failure EQUAL -1)
    return()
  endif()
  # Each failure's text is in a CDATA section.
  set(text "")
  while(TRUE)
    string(FIND "${body}" "<![CDATA[" open)
    if(open EQUAL -1)
      break()
    endif()
    math(EXPR open "${open} + 9")
    string(SUBSTRING "${body}" ${open} -1 body)
    string(FIND "${body}" "]]>" close)
    string(SUBSTRING "${body}" 0 ${close} piece)
    string(REPLACE "\r" "" piece "${piece}")
    string(APPEND text "${piece}\n")
    string(SUBSTRING "${body}" ${close} -1 body)
  endwhile()
  message(FATAL_ERROR "${text}")
endif()

# ---- CTest time: list the program's cases and add the tests ----------------
# GTEST_PROGRAM GTEST_EXE GTEST_WORK GTEST_ENV GTEST_WINE GTEST_TIMEOUT GTEST_CMAKE GTEST_SCRIPT
set(listing "${GTEST_WORK}/cases.txt")
if(NOT EXISTS "${GTEST_EXE}")
  # Not built: one test that says so when it runs.
  add_test("${GTEST_PROGRAM}" "${GTEST_WINE}" "${GTEST_EXE}")
  set_tests_properties("${GTEST_PROGRAM}" PROPERTIES ENVIRONMENT "${GTEST_ENV}")
  return()
endif()
if(NOT EXISTS "${listing}" OR "${GTEST_EXE}" IS_NEWER_THAN "${listing}")
  file(MAKE_DIRECTORY "${GTEST_WORK}")
  execute_process(COMMAND "${GTEST_CMAKE}" -E env ${GTEST_ENV} "${GTEST_WINE}" "${GTEST_EXE}" --gtest_list_tests
                  OUTPUT_VARIABLE cases RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    # Cannot list: run the program whole, so its failure shows.
    add_test("${GTEST_PROGRAM}" "${GTEST_WINE}" "${GTEST_EXE}")
    set_tests_properties("${GTEST_PROGRAM}" PROPERTIES ENVIRONMENT "${GTEST_ENV}")
    return()
  endif()
  file(WRITE "${listing}" "${cases}")
endif()
file(STRINGS "${listing}" lines)
set(suite "")
foreach(line IN LISTS lines)
  string(REPLACE "\r" "" line "${line}")
  string(REGEX REPLACE " *#.*$" "" line "${line}")  # parameter comments
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    set(group "${GTEST_PROGRAM}:${suite}")
    string(REPLACE "/" "_" report_name "${suite}")  # parameterised suites carry a prefix/
    set(xml "${GTEST_WORK}/${report_name}.xml")
    add_test("${group}" "${GTEST_CMAKE}" -DMODE=group "-DEXE=${GTEST_EXE}" "-DFILTER=${suite}.*"
             "-DXML=${xml}" "-DWINE=${GTEST_WINE}" -P "${GTEST_SCRIPT}")
    set_tests_properties("${group}" PROPERTIES ENVIRONMENT "${GTEST_ENV}" TIMEOUT ${GTEST_TIMEOUT}
                         FIXTURES_SETUP "${group}")
  elseif(suite AND line MATCHES "^  ([^ ]+)$")
    set(case "${CMAKE_MATCH_1}")
    add_test("${suite}.${case}" "${GTEST_CMAKE}" -DMODE=case "-DXML=${xml}" "-DCASE=${case}"
             -P "${GTEST_SCRIPT}")
    set_tests_properties("${suite}.${case}" PROPERTIES FIXTURES_REQUIRED "${group}")
  endif()
endforeach()
