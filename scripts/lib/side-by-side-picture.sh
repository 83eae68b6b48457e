# Sourced by the screenshot makers: lays the panel and the module window out
# side by side on the virtual X server and writes the picture of both.
# The caller sets `work` (a scratch directory) and runs the server without a
# window manager, so windows have no frames and X windows are client areas.

# Usage: picture_side_by_side PANEL-WINDOW MODULE-WINDOW OUTPUT.png
picture_side_by_side() {
    local panel=$1 module_window=$2 output=$3
    # A margin around and between the windows; the black background around
    # them is filled with a calm grey in the picture.
    local margin=24
    window_size() { xdotool getwindowgeometry --shell "$1" | awk -F= '/^WIDTH=/ {w = $2} /^HEIGHT=/ {h = $2} END {print w, h}'; }
    local panel_width panel_height module_width module_height
    read -r panel_width panel_height < <(window_size "$panel")
    read -r module_width module_height < <(window_size "$module_window")
    local tallest=$((panel_height > module_height ? panel_height : module_height))
    xdotool windowmove --sync "$panel" "$margin" $((margin + (tallest - panel_height) / 2))
    xdotool windowmove --sync "$module_window" $((2 * margin + panel_width)) \
        $((margin + (tallest - module_height) / 2))
    # Let both windows repaint at their new places before the grab.
    sleep 1

    local width=$((3 * margin + panel_width + module_width))
    local height=$((2 * margin + tallest))
    xwd -root -silent >"$work/screen.xwd"
    convert "$work/screen.xwd" -crop "${width}x${height}+0+0" +repage \
        -fill '#5a6470' -draw 'color 0,0 floodfill' -alpha off -strip "$output"
    echo "wrote $output (${width}x${height})"
}
