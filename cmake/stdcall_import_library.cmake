# Rebuilds the import library of a DLL whose __stdcall functions are exported
# undecorated (linked with --kill-at). The linker's own import library then
# holds only the undecorated names, so a program that includes the header
# (and so refers to _ENopen@12) cannot link against it. From the module
# definition that the linker wrote (lines "ENopen = ENopen@12 @41"), this
# makes a library whose symbols carry the @N suffix while the entries it
# imports are the undecorated names (dlltool --kill-at).
#
#   cmake -DDLLTOOL=<dlltool> -DDEF=<linker .def> -DDLL_NAME=<x.dll>
#         -DIMPORT_LIB=<import library to replace> -P stdcall_import_library.cmake
foreach(var DLLTOOL DEF DLL_NAME IMPORT_LIB)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "stdcall_import_library: ${var} is not set")
  endif()
endforeach()

file(STRINGS "${DEF}" lines)
set(decorated "LIBRARY ${DLL_NAME}\nEXPORTS\n")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*=[ \t]*([A-Za-z_][A-Za-z0-9_]*@[0-9]+)")
    string(APPEND decorated "    ${CMAKE_MATCH_1}\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "stdcall_import_library: no decorated export in ${DEF}")
endif()

set(decorated_def "${DEF}.decorated")
file(WRITE "${decorated_def}" "${decorated}")
execute_process(COMMAND "${DLLTOOL}" --kill-at -d "${decorated_def}" -l "${IMPORT_LIB}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "stdcall_import_library: ${DLLTOOL} failed (${rc})")
endif()
