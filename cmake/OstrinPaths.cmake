# Refuses an input and an output directory that are equal or nested, compared as absolute paths;
# a name-node URI (hdfs://host:9000/dir) by its path, as the run's own check compares it.
function(ostrin_check_disjoint_dirs in out)
  string(REGEX REPLACE "^[A-Za-z][A-Za-z0-9+.-]*:(//[^/]*)?" "" in "${in}")
  string(REGEX REPLACE "^[A-Za-z][A-Za-z0-9+.-]*:(//[^/]*)?" "" out "${out}")
  get_filename_component(in_abs "${in}" ABSOLUTE)
  get_filename_component(out_abs "${out}" ABSOLUTE)
  file(REAL_PATH "${in_abs}" in_abs)
  file(REAL_PATH "${out_abs}" out_abs)
  string(REGEX REPLACE "/+$" "" in_abs "${in_abs}")
  string(REGEX REPLACE "/+$" "" out_abs "${out_abs}")
  if(in_abs STREQUAL out_abs)
    message(FATAL_ERROR "OSTRIN_REACH_INPUT_DIR and OSTRIN_REACH_OUTPUT_DIR name the same directory "
                        "(${in_abs}); every run deletes the output directory")
  endif()
  string(FIND "${out_abs}/" "${in_abs}/" out_in_in)
  string(FIND "${in_abs}/" "${out_abs}/" in_in_out)
  if(out_in_in EQUAL 0 OR in_in_out EQUAL 0)
    message(FATAL_ERROR "OSTRIN_REACH_INPUT_DIR (${in_abs}) and OSTRIN_REACH_OUTPUT_DIR (${out_abs}) "
                        "lie one inside the other; every run deletes the output directory")
  endif()
endfunction()
