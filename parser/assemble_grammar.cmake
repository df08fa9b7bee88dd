# Writes one grammar file from declarations, extra declarations and rules.
#
#   cmake -DDECLARATIONS=<declarations.y> -DEXTRA=<more declarations>
#         -DRULES=<rule files, ;-separated> -DOUTPUT=<grammar.y> -P assemble_grammar.cmake
#
# The extra declarations go in front of the "%%" that ends DECLARATIONS, so
# that the rule files keep their order and every rule its number.

file(READ ${DECLARATIONS} text)
string(REGEX REPLACE "\n%%[ \t\r\n]*$" "\n" text "${text}")
file(READ ${EXTRA} extra)
string(APPEND text "${extra}" "\n%%\n")
foreach(rules IN LISTS RULES)
  file(READ ${rules} part)
  string(APPEND text "${part}")
endforeach()
file(WRITE ${OUTPUT}.tmp "${text}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
