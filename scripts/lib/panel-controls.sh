# Sourced by the tests that click the panel with real X events: where each of
# its controls stands (left, top, width, height in client pixels at 96 dpi,
# the panel's fixed layout), and the point in its middle.

declare -A panel_control=(
    [Text1]="24 48 337 19"
    [Send]="376 40 73 33"
    [Initialize]="24 88 73 33"
    [Home]="112 88 73 33"
    [Clear]="200 88 73 33"
    [NewLine]="288 88 73 33"
    [TimeDate]="376 88 73 33"
)

# Prints "X Y", the middle of CONTROL in the panel's client area.
# Usage: panel_control_centre CONTROL
panel_control_centre() {
    local left top width height
    read -r left top width height <<<"${panel_control[$1]}"
    echo "$((left + width / 2)) $((top + height / 2))"
}
