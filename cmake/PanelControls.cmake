# The shell's table of the panel's control places (tests/e2e/WritePanelControls.cpp),
# made at build time into ${VELDRIN_PANEL_CONTROLS} for the scripts that click
# the panel; they find it through the environment variable of that name. In the
# Windows build the program runs under Wine.
set(VELDRIN_PANEL_CONTROLS ${PROJECT_BINARY_DIR}/tests/panel-controls.sh)
add_executable(write-panel-controls ${PROJECT_SOURCE_DIR}/tests/e2e/WritePanelControls.cpp)
target_link_libraries(write-panel-controls PRIVATE veldrin_panel_core)
add_custom_command(OUTPUT ${VELDRIN_PANEL_CONTROLS}
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:write-panel-controls>
          > ${VELDRIN_PANEL_CONTROLS}.new
  COMMAND ${CMAKE_COMMAND} -E rename ${VELDRIN_PANEL_CONTROLS}.new ${VELDRIN_PANEL_CONTROLS}
  DEPENDS write-panel-controls
  COMMENT "The panel's control places for the tests' clicks"
  VERBATIM)
add_custom_target(panel-controls ALL DEPENDS ${VELDRIN_PANEL_CONTROLS})
