# Makes the Windows zip (run with cmake -P by packaging/windows/CMakeLists.txt):
# PROGRAM, README and LICENSE in, STAGING a scratch folder, ZIP the result.

# A level-two section of README.md, heading included, up to the next one.
function(readme_section markdown heading result)
  string(FIND "${markdown}" "\n## ${heading}\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "README.md has no section \"## ${heading}\"")
  endif()
  math(EXPR start "${start} + 1")
  string(SUBSTRING "${markdown}" ${start} -1 rest)
  string(FIND "${rest}" "\n## " end)
  string(SUBSTRING "${rest}" 0 ${end} section)
  set(${result} "${section}" PARENT_SCOPE)
endfunction()

# Windows line ends, for Notepad on older Windows.
function(write_windows_text path text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${path}" "${text}")
endfunction()

file(READ "${README}" markdown)
readme_section("${markdown}" "Windows" windows)
readme_section("${markdown}" "Wiring" wiring)
file(READ "${LICENSE}" licence)

file(REMOVE_RECURSE "${STAGING}")
file(MAKE_DIRECTORY "${STAGING}/Veldrin")
file(COPY "${PROGRAM}" DESTINATION "${STAGING}/Veldrin")
write_windows_text("${STAGING}/Veldrin/README.txt" "# Veldrin\n\n${windows}\n${wiring}")
write_windows_text("${STAGING}/Veldrin/LICENSE.txt" "${licence}")

# CMake's own archiver writes the zip: no zip program is needed.
file(REMOVE "${ZIP}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf "${ZIP}" --format=zip
          Veldrin/veldrin.exe Veldrin/README.txt Veldrin/LICENSE.txt
  WORKING_DIRECTORY "${STAGING}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake -E tar could not make ${ZIP}")
endif()
