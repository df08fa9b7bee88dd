# Computes parse tables with bison and checks the grammar's conflicts.
#
#   cmake -DBISON=<bison> -DSKELETON=<skeleton.m4> -DGRAMMAR=<grammar.y>
#         -DOUTPUT=<tables.cpp> -DREPORT=<report> -P run_bison.cmake
#
# The generator takes an expected reduce/reduce count only for GLR parsers,
# so the grammar states its conflicts in a comment of the form
# "expect N shift/reduce, M reduce/reduce", and the counts in the state
# report must equal them.  When the grammar states more than one (a base
# with extension rules appended), the last statement counts.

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
