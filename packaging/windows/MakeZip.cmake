# Makes the Windows zip (run with cmake -P by packaging/windows/CMakeLists.txt):
# PROGRAMS (veldrin.exe and veldrin-sim.exe), LIBRARIES (the emulated port
# libraries and what programs need to call them), LIBRARIES_NOTE, PICTURE,
# the pages WINDOWS_PAGE, CABLES_PAGE and TROUBLES_PAGE (docs/) and LICENSE
# in, STAGING a scratch folder, ZIP the result. Unpacked into a folder, the
# programs stand in it.

# The part of `text` that begins with `opening` at the start of a line, up
# to the first `closing` after it; `what` names it for the error when the
# page lacks it.
function(text_from text opening closing what result)
  string(FIND "${text}" "\n${opening}" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${what} is missing from the page it is taken from")
  endif()
  math(EXPR start "${start} + 1")
  string(SUBSTRING "${text}" ${start} -1 rest)
  string(FIND "${rest}" "${closing}" end)
  string(SUBSTRING "${rest}" 0 ${end} found)
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

# A section (## heading) of a page, heading included, up to the next one.
function(page_section markdown heading result)
  text_from("${markdown}" "## ${heading}\n" "\n## " "section \"## ${heading}\"" section)
  set(${result} "${section}" PARENT_SCOPE)
endfunction()

# The text with one section (## heading) of it left out.
function(without_section text heading result)
  page_section("${text}" "${heading}" section)
  string(REPLACE "\n${section}" "" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# The text with the paragraph that begins with `opening` left out.
function(without_paragraph text opening result)
  text_from("${text}" "${opening}" "\n\n" "paragraph \"${opening}...\"" found)
  string(REPLACE "${found}" "" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# A link to another page as the name of the part of README.txt it leads to.
function(links_as_names text result)
  string(REGEX REPLACE "\\[Troubleshooting\\]\\(troubleshooting\\.md\\)" "\"The module's troubles\" below"
         text "${text}")
  string(REGEX REPLACE "\\[([^]]*)\\]\\([a-z-]+\\.md[^)]*\\)" "\"\\1\"" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# A paragraph of the text that begins with `opening`.
function(paragraph text opening result)
  text_from("${text}" "${opening}" "\n\n" "paragraph \"${opening}...\"" found)
  set(${result} "${found}\n" PARENT_SCOPE)
endfunction()

# Windows line ends, for Notepad on older Windows.
function(write_windows_text path text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${path}" "${text}")
endfunction()

file(READ "${WINDOWS_PAGE}" windows)
# For a Windows user: no build steps, the picture as the file beside the text.
without_section("${windows}" "Getting veldrin.exe" windows)
string(REGEX REPLACE "!\\[[^]\n]*\\]\\([^)\n]*\\)" "veldrin.png, in this folder, shows the panel beside the emulated module."
       windows "${windows}")
file(READ "${CABLES_PAGE}" cables)
page_section("${cables}" "Wiring" wiring)
page_section("${cables}" "Other programs' cables" other_cables)
# Which device names Linux programs reach the port by is no Windows user's.
without_paragraph("${other_cables}" "A program over ppdev" other_cables)
file(READ "${TROUBLES_PAGE}" troubleshooting)
set(module_troubles "## The module's troubles\n\n")
foreach(opening "**Line one shows a row of blocks" "**Both lines are blocks" "**Garbage")
  paragraph("${troubleshooting}" "${opening}" found)
  # On Windows the port's place is its address, not a device's number.
  string(REPLACE "(see \"A second port on an add-in card\" below)" "(see \"The port's address\")"
         found "${found}")
  string(APPEND module_troubles "${found}\n")
endforeach()
links_as_names("${windows}\n${wiring}\n${other_cables}\n${module_troubles}" readme)
file(READ "${LICENSE}" licence)
file(READ "${LIBRARIES_NOTE}" note)

file(REMOVE_RECURSE "${STAGING}")
file(MAKE_DIRECTORY "${STAGING}/emulated-port-libraries")
file(COPY ${PROGRAMS} DESTINATION "${STAGING}")
file(COPY ${LIBRARIES} DESTINATION "${STAGING}/emulated-port-libraries")
file(COPY_FILE "${PICTURE}" "${STAGING}/veldrin.png")
write_windows_text("${STAGING}/README.txt" "${readme}")
write_windows_text("${STAGING}/LICENSE.txt" "${licence}")
write_windows_text("${STAGING}/emulated-port-libraries/README.txt" "${note}")

# CMake's own archiver writes the zip: no zip program is needed.
file(REMOVE "${ZIP}")
file(GLOB_RECURSE entries RELATIVE "${STAGING}" "${STAGING}/*")
list(SORT entries)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf "${ZIP}" --format=zip ${entries}
  WORKING_DIRECTORY "${STAGING}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake -E tar could not make ${ZIP}")
endif()
