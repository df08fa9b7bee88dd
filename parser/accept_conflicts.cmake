# Writes a grammar's list of conflict places from its state report, after
# review of a change that moved them (`make accept-conflicts`).
#
#   cmake -DREPORT=<report> -DCONFLICTS=<places> -DNAME=<grammar> -P accept_conflicts.cmake

include(${CMAKE_CURRENT_LIST_DIR}/conflict_places.cmake)
if(NOT EXISTS ${REPORT})
  message(FATAL_ERROR "no state report ${REPORT}: build first")
endif()
qv_conflict_places(${REPORT} places)
file(WRITE ${CONFLICTS}
"# The conflicts of the ${NAME} grammar, where bison's state report puts them:
# each conflicted state by its items, and per look-ahead token the action
# taken and the one passed over.  The build fails when they differ; after
# review, `make accept-conflicts` rewrites this file.  Why each is wanted is
# told beside the pinned counts in the grammar's declarations.

${places}")
message(STATUS "wrote ${CONFLICTS}")
