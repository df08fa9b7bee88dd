# Computes parse tables with bison and checks the grammar's conflicts.
#
#   cmake -DBISON=<bison> -DSKELETON=<skeleton.m4> -DGRAMMAR=<grammar.y>
#         -DOUTPUT=<tables.cpp> -DREPORT=<report> -DCONFLICTS=<places>
#         -P run_bison.cmake
#
# The generator takes an expected reduce/reduce count only for GLR parsers,
# so the grammar states its conflicts in a comment of the form
# "expect N shift/reduce, M reduce/reduce", and the counts in the state
# report must equal them.  When the grammar states more than one (a base
# with extension rules appended), the last statement counts.
#
# The places of the conflicts (their states, rules and look-ahead tokens)
# must also be those that the CONFLICTS file lists, so that a new rule cannot
# move a conflict unnoticed; after review, `make accept-conflicts` writes the
# file from the report.

execute_process(
  COMMAND ${BISON} -Wall -Wno-other -Wno-conflicts-sr -Wno-conflicts-rr
          --skeleton=${SKELETON} --report=state --report-file=${REPORT}
          -o ${OUTPUT} ${GRAMMAR}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE messages
  ERROR_VARIABLE messages)
if(messages)
  message("${messages}")
endif()
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "bison failed on ${GRAMMAR}")
endif()

file(STRINGS ${GRAMMAR} stated REGEX "expect [0-9]+ shift/reduce, [0-9]+ reduce/reduce")
set(last_stated "")
if(stated)
  list(POP_BACK stated last_stated)
endif()
if(NOT last_stated MATCHES "expect ([0-9]+) shift/reduce, ([0-9]+) reduce/reduce")
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${GRAMMAR} states no conflict counts")
endif()
set(expected_sr ${CMAKE_MATCH_1})
set(expected_rr ${CMAKE_MATCH_2})

set(found_sr 0)
set(found_rr 0)
file(STRINGS ${REPORT} conflicts REGEX "^State [0-9]+ conflicts:")
foreach(line IN LISTS conflicts)
  if(line MATCHES "([0-9]+) shift/reduce")
    math(EXPR found_sr "${found_sr} + ${CMAKE_MATCH_1}")
  endif()
  if(line MATCHES "([0-9]+) reduce/reduce")
    math(EXPR found_rr "${found_rr} + ${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT found_sr EQUAL expected_sr OR NOT found_rr EQUAL expected_rr)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${GRAMMAR}: ${found_sr} shift/reduce and ${found_rr} reduce/reduce "
                      "conflicts, expected ${expected_sr} and ${expected_rr} (see ${REPORT})")
endif()

if(NOT CONFLICTS)
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/conflict_places.cmake)
qv_conflict_places(${REPORT} found_places)
set(expected_places "")
if(EXISTS ${CONFLICTS})
  file(READ ${CONFLICTS} listed)
  string(REGEX REPLACE "(^|\n)#[^\n]*" "" listed "${listed}")
  string(STRIP "${listed}" expected_places)
endif()
string(STRIP "${found_places}" found_stripped)
if(NOT found_stripped STREQUAL expected_places)
  # The states whose conflicts differ, both ways.
  string(REPLACE "\n\n" ";" found_blocks "${found_stripped}")
  string(REPLACE "\n\n" ";" listed_blocks "${expected_places}")
  set(new_blocks ${found_blocks})
  set(gone_blocks ${listed_blocks})
  if(listed_blocks)
    list(REMOVE_ITEM new_blocks ${listed_blocks})
  endif()
  if(found_blocks)
    list(REMOVE_ITEM gone_blocks ${found_blocks})
  endif()
  list(JOIN new_blocks "\n\n" new_text)
  list(JOIN gone_blocks "\n\n" gone_text)
  file(REMOVE ${OUTPUT})
  file(WRITE ${REPORT}.places "${found_places}")
  message(FATAL_ERROR "${GRAMMAR}: the conflicts are not where ${CONFLICTS} lists them.\n"
                      "In the report, not in the list:\n${new_text}\n"
                      "In the list, not in the report:\n${gone_text}\n"
                      "(all found: ${REPORT}.places).  After review, `make accept-conflicts` "
                      "writes the lists from the reports.")
endif()
