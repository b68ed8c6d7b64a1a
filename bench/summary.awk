# The figures of bench/ratios.txt from the benchmark JSON files, for machines without python3.
# Reads Google Benchmark's JSON line by line (one field a line, as it writes it).
#   awk -v ratios=bench/ratios.txt -f bench/summary.awk RESULTS/*.json
function num(s) { sub(/^[^:]*: */, "", s); sub(/,$/, "", s); return s + 0 }
function str(s) { sub(/^[^:]*: *"/, "", s); sub(/",?$/, "", s); return s }
function scale(u) { return u == "us" ? 1e3 : u == "ms" ? 1e6 : u == "s" ? 1e9 : 1 }

FNR == 1 { inlist = 0 }
/"benchmarks": \[/ { inlist = 1; next }
!inlist { next }
/^ *"name": / { name = str($0); runname = name; rt = ""; unit = "ns"; agg = ""; kind = "";
                err = 0; delete c; next }
/^ *"run_name": / { runname = str($0); next }
/^ *"run_type": / { kind = str($0); next }
/^ *"aggregate_name": / { agg = str($0); next }
/^ *"error_occurred": true/ { err = 1; next }
/^ *"real_time": / { rt = num($0); next }
/^ *"time_unit": / { unit = str($0); next }
/^ *"line_ms_115200": / { c["line_ms_115200"] = num($0); next }
/^ *},?$/ {
    if (name == "" || err || rt == "") { name = ""; next }
    if (kind == "aggregate" && agg != "median") { name = ""; next }
    if (kind == "aggregate" || !(runname in median)) {
        t[runname] = rt * scale(unit)
        if ("line_ms_115200" in c) line[runname] = c["line_ms_115200"]
        if (kind == "aggregate") median[runname] = 1
    }
    name = ""
    next
}

END {
    print "| figure | measured | goal | |"
    print "|---|---:|---:|---|"
    FS = "|"
    while ((getline row < ratios) > 0) {
        if (row ~ /^#/ || row ~ /^[ \t]*$/) continue
        n = split(row, f, "|")
        if (n < 5) continue
        value = ""
        if (f[1] == "ratio" && (f[3] in t) && (f[4] in t) && t[f[4]] > 0) {
            value = t[f[3]] / t[f[4]]; shown = sprintf("%.2fx", value); g = "<= " f[5] "x"
        } else if (f[1] == "share" && (f[3] in line)) {
            value = 100 * t[f[3]] / (line[f[3]] * 1e6); shown = sprintf("%.4f %%", value)
            g = "<= " f[5] " %"
        } else {
            shown = "missing"; g = "<= " f[5] (f[1] == "ratio" ? "x" : " %")
        }
        if (f[5] == "-") { verdict = "information"; g = "-" }
        else if (value == "") verdict = "missing"
        else verdict = (value <= f[5] + 0) ? "met" : "NOT MET"
        printf "| %s | %s | %s | %s |\n", f[2], shown, g, verdict
    }
}
