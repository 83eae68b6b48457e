# Sourced by the tests that run what the documentation shows: the pages'
# code blocks are indented by four spaces.
#
#   doc_block PAGE START   prints the first block of PAGE whose first line
#                          begins with START, without its indent, and fails
#                          when the page has none

doc_block() {
    awk -v start="    $2" '
        !inside && !done && index($0, start) == 1 { inside = 1 }
        inside && /^(    |$)/ { lines[++count] = substr($0, 5); next }
        inside { inside = 0; done = 1 }
        END {
            while (count > 0 && lines[count] == "") count--
            for (i = 1; i <= count; i++) print lines[i]
            exit count == 0
        }' "$1"
}
