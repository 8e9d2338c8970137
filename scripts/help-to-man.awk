# Turns the --help text of quillmont-scan into its man page (roff), so the two never differ:
#   quillmont-scan --help | awk -v version=X -f help-to-man.awk > quillmont-scan.1
# The usage lines become the synopsis, the first paragraph the description, every line that
# starts with two blanks and a dash an option (its continuation lines its text), a line ending
# in a colon a subsection, and any other paragraph plain text.
function esc(s) {
    gsub(/\\/, "\\e", s)
    gsub(/-/, "\\-", s)
    if (s ~ /^[.']/) s = "\\&" s
    return s
}
function flush() {
    if (para != "") { print ".PP"; print esc(para); para = "" }
}
BEGIN {
    print ".TH QUILLMONT-SCAN 1 \"\" \"quillmont-scan " version "\" \"User Commands\""
    print ".SH NAME"
    print "quillmont-scan \\- the unit tree of a Delphi or Lazarus project, without a window"
    print ".SH SYNOPSIS"
    print ".nf"
    state = "usage"
}
state == "usage" {
    if ($0 == "") { print ".fi"; print ".SH DESCRIPTION"; state = "text"; next }
    line = $0
    sub(/^usage: /, "", line)
    sub(/^ +/, "", line)
    print esc(line)
    next
}
/^  -/ {
    flush()
    if (state != "options") { print ".SH OPTIONS"; state = "options" }
    line = $0
    sub(/^  /, "", line)
    # The option and its argument end at the first run of two blanks.
    split(line, parts, /  +/)
    print ".TP"
    print "\\fB" esc(parts[1]) "\\fR"
    rest = substr(line, length(parts[1]) + 1)
    sub(/^ +/, "", rest)
    if (rest != "") print esc(rest)
    next
}
/^                        / {
    line = $0
    sub(/^ +/, "", line)
    if (state == "options") { print esc(line); next }
}
/^$/ { flush(); next }
/:$/ { flush(); print ".SS " esc($0); next }
{ para = para (para == "" ? "" : "\n") $0 }
END { flush() }
