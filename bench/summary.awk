# The figures of bench/ratios.txt from the benchmark JSON files, for machines without python3.
# Reads Google Benchmark's JSON, paced_cycle.json, dead_unit.json and the <name>_peer-<round>.json
# files line by line (one field a line, as they are written).
#   awk -v ratios=bench/ratios.txt -f bench/summary.awk RESULTS/*.json
function num(s) { sub(/^[^:]*: */, "", s); sub(/,$/, "", s); return s + 0 }
function str(s) { sub(/^[^:]*: *"/, "", s); sub(/",?$/, "", s); return s }
function scale(u) { return u == "us" ? 1e3 : u == "ms" ? 1e6 : u == "s" ? 1e9 : 1 }
# A benchmark that failed in any of its repetitions has no figures, whatever the others gave.
function usable(n) { return !(n in failed) }

FNR == 1 { inlist = 0 }
# paced_cycle.json: each configuration's name, then its ratio.
FILENAME ~ /paced_cycle\.json$/ {
    if ($0 ~ /^ *"name": /) pname = str($0)
    else if ($0 ~ /^ *"ratio": /) paced[pname] = num($0)
    next
}
# dead_unit.json: its top-level figures, indented by four spaces (the rounds' by more).
FILENAME ~ /dead_unit\.json$/ {
    if ($0 ~ /^    "[a-z_]+": [0-9]/) {
        key = $0; sub(/^ *"/, "", key); sub(/".*/, "", key)
        dead[key] = num($0)
    }
    next
}
# <name>-<round>.json of modbus_peer and hostlink_peer: one "key": value a line.
FILENAME ~ /_peer-[0-9]+\.json$/ {
    side = FILENAME ~ /hostlink_peer-[0-9]+\.json$/ ? "ours" : "modbus"
    round = FILENAME; sub(/.*_peer-/, "", round); sub(/\.json$/, "", round)
    rounds[round] = 1
    if ($0 ~ /^ *"[a-z_]+": /) {
        key = $0; sub(/^ *"/, "", key); sub(/".*/, "", key)
        peer[side, round, key] = num($0)
    }
    next
}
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
/^ *"(line_ms_115200|slowdown|machine|driver)": / {
    key = $0; sub(/^ *"/, "", key); sub(/".*/, "", key); c[key] = num($0); next
}
/^ *},?$/ {
    if (name != "" && err) failed[runname] = 1
    if (name == "" || err || rt == "") { name = ""; next }
    if (kind == "aggregate" && agg != "median") { name = ""; next }
    if (kind == "aggregate" || !(runname in median)) {
        t[runname] = rt * scale(unit)
        if ("line_ms_115200" in c) line[runname] = c["line_ms_115200"]
        for (key in c) counter[runname, key] = c[key]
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
        if (f[1] == "paced") {
            if (f[3] in paced) {
                value = paced[f[3]]; shown = sprintf("%.4f", value)
                d = value - 1; if (d < 0) d = -d
                verdict = d <= f[5] + 0 ? "met" : "NOT MET"
            } else { shown = "missing"; verdict = "missing" }
            printf "| %s | %s | 1 +- %s | %s |\n", f[2], shown, f[5], verdict
            continue
        }
        if (f[1] == "dead") {
            if (f[3] in dead) {
                value = dead[f[3]]; shown = sprintf("%.1f %%", 100 * value)
                verdict = f[5] == "-" ? "information" : value >= f[5] + 0 ? "met" : "NOT MET"
            } else { shown = "missing"; verdict = "missing" }
            printf "| %s | %s | %s | %s |\n", f[2], shown,
                   (f[5] == "-" ? "-" : ">= " 100 * f[5] " %"), verdict
            continue
        }
        if (f[1] == "peer") {
            n = 0; delete q
            for (r in rounds)
                if ((("ours", r, f[3]) in peer) && (("modbus", r, f[3]) in peer) &&
                    peer["modbus", r, f[3]] > 0)
                    q[++n] = peer["ours", r, f[3]] / peer["modbus", r, f[3]]
            for (i = 2; i <= n; i++)      # insertion sort, then the median
                for (j = i; j > 1 && q[j - 1] > q[j]; j--) { x = q[j]; q[j] = q[j - 1]; q[j - 1] = x }
            if (n) {
                value = n % 2 ? q[(n + 1) / 2] : (q[n / 2] + q[n / 2 + 1]) / 2
                shown = sprintf("%.3fx", value)
                verdict = (f[4] == "min" ? value >= f[5] + 0 : value <= f[5] + 0) ? "met" : "NOT MET"
            } else { shown = "missing"; verdict = "missing" }
            printf "| %s | %s | %s %sx | %s |\n", f[2], shown, (f[4] == "min" ? ">=" : "<="), f[5], verdict
            continue
        }
        if (f[1] == "ratio" && (f[3] in t) && (f[4] in t) && t[f[4]] > 0 && usable(f[3]) &&
            usable(f[4])) {
            value = t[f[3]] / t[f[4]]; shown = sprintf("%.2fx", value); g = "<= " f[5] "x"
        } else if (f[1] == "counter" && ((f[3], f[4]) in counter) && usable(f[3])) {
            value = counter[f[3], f[4]]; shown = sprintf("%.2fx", value); g = "<= " f[5] "x"
        } else if (f[1] == "share" && (f[3] in line) && usable(f[3])) {
            value = 100 * t[f[3]] / (line[f[3]] * 1e6); shown = sprintf("%.4f %%", value)
            g = "<= " f[5] " %"
        } else {
            shown = "missing"; g = "<= " f[5] (f[1] == "share" ? " %" : "x")
        }
        if (f[5] == "-") { verdict = "information"; g = "-" }
        else if (value == "") verdict = "missing"
        else verdict = (value <= f[5] + 0) ? "met" : "NOT MET"
        printf "| %s | %s | %s | %s |\n", f[2], shown, g, verdict
    }
}
