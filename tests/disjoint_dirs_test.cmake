# The configure-time refusal of nested input and output directories, plain paths and name-node
# URIs mixed. Each case configures in its own cmake process, since a refusal is a fatal error.
#   cmake -DSOURCE=<source dir> -P disjoint_dirs_test.cmake
if(DEFINED CHECK_IN)
  include(${SOURCE}/cmake/OstrinPaths.cmake)
  ostrin_check_disjoint_dirs("${CHECK_IN}" "${CHECK_OUT}")
  return()
endif()

set(nn "hdfs://namenode:9000")
# input | output | refused (1) or accepted (0)
set(cases
  "/d/in|/d/in/out|1"
  "/d/a|/d/b|0"
  "${nn}/d/in|/d/in/out|1"
  "/d/in|${nn}/d/in/|1"
  "hdfs:///d/in|${nn}/d|1"
  "${nn}/d/in|/d/in2|0"
  "${nn}/d/a|${nn}/d/b|0")
set(failed 0)
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" fields "${c}")
  list(GET fields 0 in)
  list(GET fields 1 out)
  list(GET fields 2 refused)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${SOURCE} -DCHECK_IN=${in} -DCHECK_OUT=${out}
                          -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    set(got 0)
  else()
    set(got 1)
  endif()
  if(NOT got EQUAL refused)
    message(SEND_ERROR "input ${in}, output ${out}: refused ${got}, expected ${refused}")
    set(failed 1)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "the directory check refused or accepted the wrong cases")
endif()
