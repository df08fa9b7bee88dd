# Installs the build into a fresh prefix, checks what landed there, then
# builds and runs a consumer against that prefix alone: once through
# find_package, once through pkg-config.
#   cmake -DBUILD_DIR= -DSOURCE_DIR= -DWORK= -DCXX= -DNM= -DOBJDUMP= -DPKG_CONFIG= -DVERSION= -DLIBDIR= [-DMANPAGE=] [-DCXX_FLAGS=]
#         [-DPYTHON= -DPYTHON_EXT_SUFFIX= [-DPYTHON_PRELOAD=]] -P install_test.cmake

function(run)
  cmake_parse_arguments(R "" "OUT;ERR;STATUS" "COMMAND;ENV" ${ARGN})
  if(R_ENV)
    set(R_COMMAND ${CMAKE_COMMAND} -E env ${R_ENV} ${R_COMMAND})
  endif()
  execute_process(COMMAND ${R_COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(R_STATUS)
    set(${R_STATUS} ${status} PARENT_SCOPE)
  elseif(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${R_COMMAND}\n${out}\n${err}")
  endif()
  if(R_OUT)
    set(${R_OUT} "${out}" PARENT_SCOPE)
  endif()
  if(R_ERR)
    set(${R_ERR} "${err}" PARENT_SCOPE)
  endif()
endfunction()

set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
run(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The layout a consumer relies on.
set(libdir ${prefix}/${LIBDIR})
foreach(f bin/quilvane bin/quilvane-merge-reports include/quilvane/quilvane.h ${LIBDIR}/libquilvane.a
          ${LIBDIR}/libquilvane.so ${LIBDIR}/pkgconfig/quilvane.pc
          ${LIBDIR}/cmake/Quilvane/QuilvaneConfig.cmake
          ${LIBDIR}/cmake/Quilvane/QuilvaneConfigVersion.cmake
          ${LIBDIR}/quilvane/quilvane-xml.so share/quilvane/quilvane.rng)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
if(MANPAGE AND NOT EXISTS ${prefix}/${MANPAGE})
  message(FATAL_ERROR "not installed: ${MANPAGE}")
endif()
file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/*)
if(NOT headers STREQUAL "quilvane/options.h;quilvane/quilvane.h")
  message(FATAL_ERROR "installed headers other than the public two: ${headers}")
endif()

# The shared library names its major version and exports the interface only.
run(COMMAND ${OBJDUMP} -p ${libdir}/libquilvane.so OUT dynamic)
string(REGEX REPLACE "\\..*" "" major "${VERSION}")
string(REGEX MATCH "SONAME +([^\n]+)" _ "${dynamic}")
if(NOT CMAKE_MATCH_1 STREQUAL "libquilvane.so.${major}")
  message(FATAL_ERROR "soname '${CMAKE_MATCH_1}', expected libquilvane.so.${major}")
endif()
run(COMMAND ${NM} -D -C --defined-only ${libdir}/libquilvane.so OUT symbols)
string(REPLACE "\n" ";" symbols "${symbols}")
set(exported 0)
foreach(line IN LISTS symbols)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "^[0-9a-f]* *[A-Za-z] " "" name "${line}")
  if(NOT name MATCHES "^((typeinfo|typeinfo name|vtable) for )?quilvane::")
    message(FATAL_ERROR "the shared library exports '${name}'")
  endif()
  math(EXPR exported "${exported} + 1")
endforeach()
if(exported LESS 4)
  message(FATAL_ERROR "the shared library exports ${exported} symbols of quilvane::")
endif()

# The tool tells the library's version.
run(COMMAND ${prefix}/bin/quilvane --version OUT tool_version)
if(NOT tool_version MATCHES "^quilvane ${VERSION}\n")
  message(FATAL_ERROR "the installed tool's --version does not say ${VERSION}:\n${tool_version}")
endif()

set(fixture ${CMAKE_CURRENT_LIST_DIR}/error.vb)
run(COMMAND ${prefix}/bin/quilvane --stdout ${fixture} OUT tool_document STATUS ignored)
if(NOT tool_document MATCHES "^<SourceFile ")
  message(FATAL_ERROR "the installed tool gave no document:\n${tool_document}")
endif()
# The installed tool finds the installed schema.
run(COMMAND ${prefix}/bin/quilvane --validate --stdout ${SOURCE_DIR}/examples/sample.vb OUT ignored)
# The installed merge of shard reports runs on its own and keeps the record.
run(COMMAND ${prefix}/bin/quilvane -q --report ${WORK}/shard.jsonl -o ${WORK}/merged-out ${fixture} STATUS ignored)
run(COMMAND ${prefix}/bin/quilvane-merge-reports -o ${WORK}/merged.jsonl ${WORK}/shard.jsonl STATUS merge_status ERR merge_err)
file(READ ${WORK}/merged.jsonl merged)
if(NOT merge_status EQUAL 0 OR NOT merged MATCHES "\"path\":\"[^\"]*error.vb\"" OR NOT merge_err MATCHES "1 syntax error")
  message(FATAL_ERROR "the installed quilvane-merge-reports (${merge_status}):\n${merged}\n${merge_err}")
endif()

# Each consumer gives the tool's document and reports the one syntax error.
# The shared library finds the schema installed beside it.
function(check_consumer exe schema)
  run(COMMAND ${exe} ${fixture} ENV ${ARGN} OUT document ERR report)
  if(NOT document STREQUAL tool_document)
    message(FATAL_ERROR "${exe}: the document differs from the tool's:\n${document}")
  endif()
  string(REGEX REPLACE "\\." "\\\\." v "${VERSION}")
  if(NOT report MATCHES "^line 3: [^\n]+ at '='\nversion ${v}, 7 lines, 1 errors, 1 reports\nschema ([^\n]+)\n$")
    message(FATAL_ERROR "${exe}: unexpected report:\n${report}")
  endif()
  if(schema STREQUAL "installed" AND NOT CMAKE_MATCH_1 STREQUAL "${prefix}/share/quilvane/quilvane.rng")
    message(FATAL_ERROR "${exe}: the schema is not the installed one: ${CMAKE_MATCH_1}")
  endif()
endfunction()

set(flags)
if(CXX_FLAGS)
  set(flags -DCMAKE_CXX_FLAGS=${CXX_FLAGS})
endif()
run(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/consumer -B ${WORK}/cmake -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix} ${flags})
run(COMMAND ${CMAKE_COMMAND} --build ${WORK}/cmake)
check_consumer(${WORK}/cmake/consumer installed)
check_consumer(${WORK}/cmake/consumer_static any)

set(pc_env PKG_CONFIG_PATH=${libdir}/pkgconfig)
run(COMMAND ${PKG_CONFIG} --cflags --libs quilvane ENV ${pc_env} OUT pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(extra UNIX_COMMAND "${CXX_FLAGS}")
run(COMMAND ${CXX} -std=c++20 ${extra} ${SOURCE_DIR}/examples/consumer/consumer.cpp ${pc_flags}
            -o ${WORK}/consumer_pc)
check_consumer(${WORK}/consumer_pc installed LD_LIBRARY_PATH=${libdir})

# The Python package lies in the prefix's site packages with the schema, and
# imported from there alone it gives the tool's document and finds its schema.
if(PYTHON)
  file(GLOB_RECURSE inits ${prefix}/*/__init__.py)
  list(FILTER inits INCLUDE REGEX "/quilvane/__init__\\.py$")
  list(LENGTH inits count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one Python package quilvane under ${prefix}, found: ${inits}")
  endif()
  get_filename_component(package ${inits} DIRECTORY)
  get_filename_component(site ${package} DIRECTORY)
  foreach(f quilvane.rng quilvane${PYTHON_EXT_SUFFIX})
    if(NOT EXISTS ${package}/${f})
      message(FATAL_ERROR "not installed: ${package}/${f}")
    endif()
  endforeach()
  set(script [=[
import sys
sys.path.insert(0, sys.argv[1])
import quilvane
t = quilvane.translate_file(sys.argv[2])
sys.stderr.write(quilvane.__file__ + "\n" + quilvane.default_schema_path() + "\n" + quilvane.validate(t.document) + "\n")
sys.stdout.write(t.document)
# A part loaded late must come from the prefix too, not from the build tree.
for line in open("/proc/self/maps"):
    fields = line.split(None, 5)
    mapped = fields[5].strip() if len(fields) == 6 else ""
    if mapped.startswith(sys.argv[4] + "/") and not mapped.startswith(sys.argv[3] + "/"):
        sys.exit("maps a file of the build tree: " + mapped)
]=])
  set(py_env)
  if(PYTHON_PRELOAD)
    set(py_env LD_PRELOAD=${PYTHON_PRELOAD} ASAN_OPTIONS=detect_leaks=0:abort_on_error=1)
  endif()
  # -I: neither the environment's PYTHON* variables nor the user's site reach it.
  run(COMMAND ${PYTHON} -I -c "${script}" ${site} ${fixture} ${prefix} ${BUILD_DIR} ENV ${py_env} OUT py_document ERR py_report)
  if(NOT py_report STREQUAL "${package}/__init__.py\n${package}/quilvane.rng\n\n")
    message(FATAL_ERROR "the installed package is not the one imported, or it finds another schema or the document is not valid:\n${py_report}")
  endif()
  if(NOT py_document STREQUAL tool_document)
    message(FATAL_ERROR "the installed Python package's document differs from the tool's:\n${py_document}")
  endif()
endif()
