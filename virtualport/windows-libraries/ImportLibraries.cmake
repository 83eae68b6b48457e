# Makes the import libraries of one emulated port library (run with cmake -P
# by CMakeLists.txt beside it), from EXPORTS, the .def file that the linker
# wrote of the DLL's exports: for each routine its exported name and, on
# 32-bit Windows, the __stdcall name the compiler gives its callers
# (Out32 = Out32@8). The import libraries map the caller's name to the
# exported one, so a program that includes the header links to the DLL as
# it is:
#   GNU_LIBRARY   libNAME.a for mingw-w64, made by DLLTOOL
#   MS_LIBRARY    NAME.lib for Microsoft's linker, made by LLVM_DLLTOOL in the
#                 format Microsoft's own tools write
# DLL is the DLL's file name, MACHINE i386 or i386:x86-64.

file(STRINGS "${EXPORTS}" lines)
set(def "LIBRARY ${DLL}\nEXPORTS\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]+[A-Za-z0-9_]+ = ([A-Za-z0-9_@]+)")
    string(APPEND def "${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^[ \t]+([A-Za-z0-9_]+)[ \t]+@")
    string(APPEND def "${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(NOT def MATCHES "\n[A-Za-z]")
  message(FATAL_ERROR "${EXPORTS} names no routine")
endif()
get_filename_component(folder "${EXPORTS}" DIRECTORY)
set(callers_def "${folder}/${DLL}.callers.def")
file(WRITE "${callers_def}" "${def}")

# -k: the import's name is the caller's without its @N, as the DLL exports it.
execute_process(COMMAND "${DLLTOOL}" -k -m ${MACHINE} -d "${callers_def}" -l "${GNU_LIBRARY}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${DLLTOOL} could not make ${GNU_LIBRARY}")
endif()
execute_process(COMMAND "${LLVM_DLLTOOL}" -k -m ${MACHINE} -d "${callers_def}" -l "${MS_LIBRARY}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${LLVM_DLLTOOL} could not make ${MS_LIBRARY}")
endif()
